// The title screen and the sign-up form waiting for the player: the share of
// one core the process uses over ten seconds of waiting (the title's
// waterfall plays meanwhile). Runs on the display SDL finds (Xvfb at
// 1024 x 768 x 32 when DISPLAY names one), in a copy of the demo set.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include "benchmain.h"
#include "common/scriptinput.h"
#include "frontend/frontend.h"
#include "idlemeasure.h"
#include "online/online.h"
#include "platform/prefs.h"

namespace {

constexpr int kSettleMs = 1000, kWaitMs = 10000;

// Runs screen in a newcomer's copy of the demo set with realm state `state`;
// after `returns` keys the screen waits, its CPU time over kWaitMs is
// measured, then Escape ends it.
double IdleShare(LONG (*screen)(), ULONG state, int returns, const char *clickLayout = nullptr,
                 const char *clickCode = nullptr)
{
    idlemeasure::Stage stage(32, 1024, 768);
    CheckPrefsWrite(0, state);
    CheckPrefsWrite(11, 0);
    if (!stage.Ok()) return -1;
    for (int i = 0; i < returns; ++i) vektest::PushKey(SDLK_RETURN, 13);
    // A click that leaves a text cursor blinking while the screen waits.
    if (clickLayout) {
        const auto spots = vektest::GadgetCentres(clickLayout);
        const auto it = spots.find(clickCode);
        if (it == spots.end()) return -1;
        vektest::PushClick(it->second.first, it->second.second);
    }
    return idlemeasure::Watch(screen, vektest::PushEscape, kSettleMs, kWaitMs, false).processPercent;
}

void BM_TitleWaiting(benchmark::State &state)
{
    for (auto _ : state) state.counters["core_percent"] = IdleShare(TitelScreen, 0, 1);  // past the notice
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_TitleWaiting)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SignupFormWaiting(benchmark::State &state)
{
    for (auto _ : state) state.counters["core_percent"] = IdleShare(InitScreen, 3, 0);
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_SignupFormWaiting)->Iterations(1)->Unit(benchmark::kSecond);

// The update store room with its two torches, offline: no barrels.
void BM_UpdateScreenWaiting(benchmark::State &state)
{
    for (auto _ : state) state.counters["core_percent"] = IdleShare(LagerScreen, 2, 0);
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_UpdateScreenWaiting)->Iterations(1)->Unit(benchmark::kSecond);

// The three option pages, the first two with a text cursor blinking.
void BM_SoundOptionsWaiting(benchmark::State &state)
{
    for (auto _ : state)
        state.counters["core_percent"] = IdleShare(OptionScreen, 2, 0, "Data/screendat/Optionen0.dat", "ST01");
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_SoundOptionsWaiting)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MailOptionsWaiting(benchmark::State &state)
{
    for (auto _ : state)
        state.counters["core_percent"] = IdleShare(Option1Screen, 2, 0, "Data/screendat/Optionen1.dat", "ST10");
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_MailOptionsWaiting)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PointerOptionsWaiting(benchmark::State &state)
{
    for (auto _ : state) state.counters["core_percent"] = IdleShare(Option3Screen, 2, 0);
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_PointerOptionsWaiting)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) { return RunBenchmarksQuietly(argc, argv); }
