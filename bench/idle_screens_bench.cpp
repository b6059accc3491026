// The screens with animations, and some without, left alone for ten seconds
// on a copy of the demo set: the share of one core taken by the program's own
// threads (the main loop, the movie workers, rain, music, SDL's timer) and by
// the whole process (with the display library's threads, such as a software
// GL renderer's), and the display updates per second against the frames per
// second of the screen's fastest animation, with the client's 100 ms tick
// running. Each screen runs at 8 bits on 640 x 480 and at 32 bits on
// 1024 x 768 (argument 8 or 32), on the display SDL finds: tools/idle-cpu.sh
// starts a private Xvfb for each depth. A thread is the display library's
// when its name is one of those its renderers give their workers
// (idlemeasure::kDisplayThreads). Also the cost of one display update of two
// small rectangles, as two rectangles in one call against their bounding
// rectangle.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <algorithm>
#include <string>

#include "benchmain.h"
#include "common/scriptinput.h"
#include "frontend/frontend.h"
#include "gfx/graphics.h"
#include "gfx/sdlinit.h"
#include "idlemeasure.h"
#include "military/military.h"
#include "online/online.h"
#include "platform/prefs.h"
#include "platform/system.h"
#include "realm/realm.h"
#include "town/town.h"

namespace {

constexpr int kSettleMs = 2000, kWaitMs = 10000;

void Click(const char *layout, const char *code)
{
    const auto spots = vektest::GadgetCentres((std::string("./Data/screendat/") + layout).c_str());
    const auto it = spots.find(code);
    if (it != spots.end()) vektest::PushClick(it->second.first, it->second.second);
}

struct Screenplay {
    LONG (*screen)();
    void (*before)();  // state the screen needs, input pushed before it starts
    void (*leave)();   // input that ends it
    double fastestFps; // the fastest animation it plays (0: none)
};

void Escape() { vektest::PushEscape(); }
void Nothing() {}

void Run(benchmark::State &state, const Screenplay &play)
{
    const int depth = (int)state.range(0);
    const int w = depth == 8 ? 640 : 1024, h = depth == 8 ? 480 : 768;
    for (auto _ : state) {
        idlemeasure::Stage stage(depth, w, h);
        if (!stage.Ok()) {
            state.SkipWithError("no display");
            return;
        }
        // The client's 100 ms tick, which the screens' loops wait on as well.
        SDL_InitSubSystem(SDL_INIT_TIMER);
        const SDL_TimerID tick = SDL_AddTimer(100, GETKEY_TIMEVAL_TimerCallback, nullptr);
        ULONG id = 0;
        CheckPrefsRead(9, &id);
        PlayerInfo.SpielerID = id;
        PlayerInfo.AktStadtID = 0;
        play.before();
        const idlemeasure::Cost cost = idlemeasure::Watch(play.screen, play.leave, kSettleMs, kWaitMs, true);
        SDL_RemoveTimer(tick);
        state.counters["own_percent"] = cost.ownPercent;
        state.counters["process_percent"] = cost.processPercent;
        state.counters["presents_per_s"] = cost.presentsPerSecond;
        state.counters["fastest_fps"] = play.fastestFps;
    }
}

#define IDLE_SCREEN(name, ...)                                                                            \
    void BM_Idle_##name(benchmark::State &state) { Run(state, Screenplay{__VA_ARGS__}); }                 \
    BENCHMARK(BM_Idle_##name)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The update download offline: two torches at 10 frames per second.
IDLE_SCREEN(UpdateDownload, LagerScreen, [] { UserSystem.VekFlags &= ~VEKFLAG_ONLINE; }, Escape, 10)
// The credits for a newcomer: the upper-half movie at 10, a new pair of names now and then.
IDLE_SCREEN(Credits, CreditScreen, [] { CheckPrefs(0, PREFS_WRITE, 0); }, Escape, 10)
// The demo town's building screen: its first building at 8.
IDLE_SCREEN(Building, BauScreen, Nothing, Escape, 8)
// The barracks: smith and smoke at 4, the waterfall at 2.
IDLE_SCREEN(Barracks, [] { return (LONG)KaserneScreen(); }, Nothing, Escape, 4)
// Research: its movie at 5, rain in bad weather.
IDLE_SCREEN(Research, ForschungScreen, Nothing, [] { Click("Forschung.dat", "EXIT"); }, 5)
// The town: three movies at 2 and 4, rain, at 8 bits the darkening clock.
IDLE_SCREEN(Town, StadtScreen, Nothing, Escape, 4)
// Screens without animations.
IDLE_SCREEN(Options, OptionScreen, Nothing, [] { Click("Optionen0.dat", "EXIT"); }, 0)
IDLE_SCREEN(Granary, KornlagerScreen, Nothing, Escape, 0)

// One display update of two 216 x 200 rectangles far apart (two animations'
// frames): both in one call, or their bounding rectangle. The pair ends at the
// right edge of the 640 x 480 display.
void BM_UpdateTwoRects(benchmark::State &state)
{
    const int depth = (int)state.range(0);
    const bool bounding = state.range(1) != 0;
    vektest::SdlScreen display(depth, depth == 8 ? 640 : 1024, depth == 8 ? 480 : 768);
    if (!display.Ok()) {
        state.SkipWithError("no display");
        return;
    }
    UpdateRectangleRecorder = nullptr;
    SDL_Rect r[2] = {{72, 61, 216, 200}, {424, 53, 216, 200}};
    const int left = std::min(r[0].x, r[1].x), top = std::min(r[0].y, r[1].y);
    const int right = std::max(r[0].x + r[0].w, r[1].x + r[1].w);
    const int bottom = std::max(r[0].y + r[0].h, r[1].y + r[1].h);
    // The display library cuts short or drops a rectangle that reaches past
    // the display, so such a run would not time the update it names; the
    // bounding rectangle lying inside puts both rectangles inside.
    if (left < 0 || top < 0 || right > SDLViewSurface->w || bottom > SDLViewSurface->h) {
        state.SkipWithError("rectangle outside the display");
        return;
    }
    for (auto _ : state) {
        if (bounding) SDL_UpdateRect(SDLViewSurface, left, top, right - left, bottom - top);
        else SDL_UpdateRects(SDLViewSurface, 2, r);
    }
}
BENCHMARK(BM_UpdateTwoRects)->ArgsProduct({{8, 32}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // The tests' display harness linked in chooses SDL's dummy drivers before
    // this runs, unless SDL_VIDEODRIVER names another: tools/idle-cpu.sh
    // names x11 to measure on its Xvfb.
    return RunBenchmarksQuietly(argc, argv);
}
