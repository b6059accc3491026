// What a screen costs while the player leaves it alone: the screen runs on a
// copy of the demo set while another thread lets it set up and draw, then
// takes over a wall interval the processor time of the whole process and of
// the display library's own threads (such as a software GL renderer's), and
// optionally the display updates, before it sends the input that ends the
// screen.
#pragma once
#include <SDL/SDL.h>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <time.h>

#include "common/sdlharness.h"
#include "common/shareddemo.h"
#include "common/testutil.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "ui/gadgets.h"

namespace idlemeasure {

// Name prefixes of the threads a display library starts for itself.
constexpr const char *kDisplayThreads[] = {"llvmpipe", "gallium", "gdrv", "glsl", "disk_cache", "lp:", "mesa"};

inline bool DisplayThread(const std::string &name)
{
    for (const char *p : kDisplayThreads)
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

// Seconds on a processor of all the process's threads, those ended included.
inline double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// Seconds on a processor of each living display-library thread, by id.
inline std::map<std::string, double> DisplayThreadSeconds()
{
    std::map<std::string, double> out;
    DIR *d = opendir("/proc/self/task");
    if (!d) return out;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + e->d_name;
        std::string name;
        std::ifstream(dir + "/comm") >> name;
        if (!DisplayThread(name)) continue;
        unsigned long long ns = 0;
        std::ifstream(dir + "/schedstat") >> ns;
        out[e->d_name] = ns / 1e9;
    }
    closedir(d);
    return out;
}

inline std::atomic<long> presents{0};
inline void CountPresent(LONG, LONG, LONG, LONG) { presents++; }

// A new scratch directory holding a copy of the demo set, made the working
// directory, and the display opened at depth, width x height, with the
// client's gadget painter and without fade delays; on leaving, the title's
// picture a screen left open is closed.
class Stage {
public:
    Stage(int depth, int width, int height) : display_(depth, width, height)
    {
        if (!display_.Ok()) return;
        UseKavorGadgetPainter();
        FadeDelayHook = [](ULONG) {};
    }
    ~Stage()
    {
        if (TitelScreenPtr) CloseKavorPic(0, 0);
        FadeDelayHook = nullptr;
    }
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    bool Ok() const { return display_.Ok(); }

private:
    // The copy comes first: the display opens in it.
    struct DemoCopy {
        vektest::ScratchDir dir;
        DemoCopy() { CopyDemoGameFiles("."); }
    } copy_;
    vektest::SdlScreen display_;
};

struct Cost {
    double processPercent = 0;   // share of one core taken by the whole process
    double ownPercent = 0;       // the same without the display library's threads
    double presentsPerSecond = 0;  // display updates, when counted
};

// Runs screen until leave's input ends it. Meanwhile another thread waits
// settleMs for the screen to set up and draw, measures over the next waitMs,
// then calls leave. With countPresents the display updates are counted in
// place of the recorder in force (the display harness's record of them).
inline Cost Watch(LONG (*screen)(), void (*leave)(), int settleMs, int waitMs, bool countPresents)
{
    Cost cost;
    void (*const recorder)(LONG, LONG, LONG, LONG) = UpdateRectangleRecorder;
    if (countPresents) UpdateRectangleRecorder = CountPresent;
    std::thread watch([&] {
        SDL_Delay(settleMs);
        const std::map<std::string, double> gl0 = DisplayThreadSeconds();
        const double cpu0 = ProcessSeconds();
        const long p0 = presents;
        const auto t0 = std::chrono::steady_clock::now();
        SDL_Delay(waitMs);
        const double cpu = ProcessSeconds() - cpu0;
        const long p = presents - p0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double gl = 0;
        for (const auto &[tid, s] : DisplayThreadSeconds()) {
            const auto before = gl0.find(tid);
            gl += s - (before == gl0.end() ? 0 : before->second);
        }
        cost.processPercent = 100.0 * cpu / wall;
        cost.ownPercent = 100.0 * (cpu - gl) / wall;
        cost.presentsPerSecond = p / wall;
        leave();
    });
    screen();
    watch.join();
    UpdateRectangleRecorder = recorder;
    return cost;
}

}  // namespace idlemeasure
