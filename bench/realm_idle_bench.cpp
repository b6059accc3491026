// The realm's reading screens waiting for the player: the share of one core
// the process uses over ten seconds of the reports screen with its
// waterfall and a report shown, the battle detail view counted out, and the
// statistics legend open. Runs on the display SDL finds (Xvfb at
// 1024 x 768 x 32 when DISPLAY names one), in a copy of the demo set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "benchmain.h"
#include "common/scriptinput.h"
#include "idlemeasure.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/system.h"
#include "realm/realm.h"

namespace {

constexpr int kSettleMs = 2000, kWaitMs = 10000;  // set up, drawn and counted out; then waiting

void Click(const char *file, const char *code)
{
    const auto c = vektest::GadgetCentres((std::string("./Data/screendat/") + file).c_str());
    const auto it = c.find(code);
    if (it != c.end()) vektest::PushClick(it->second.first, it->second.second);
}

// Runs screen after start() pushed its way into the waiting state; measures
// kWaitMs of waiting, then end() pushes its way out.
double IdleShare(LONG (*screen)(), void (*start)(), void (*end)())
{
    idlemeasure::Stage stage(32, 1024, 768);
    if (!stage.Ok()) return -1;
    // The player as start-up reads him.
    ULONG id = 0;
    CheckPrefsRead(9, &id);
    PlayerInfo.SpielerID = id;
    if (char *name = CheckPrefsReadText(10)) {
        std::snprintf(PlayerInfo.Spielname, sizeof PlayerInfo.Spielname, "%s", name);
        FreeVec(name);
    }
    // A script longer than SDL's queue goes through a feeder.
    vektest::ScriptFeeder feed;
    start();
    feed.Start();
    return idlemeasure::Watch(screen, end, kSettleMs, kWaitMs, false).processPercent;
}

void BM_ReportsWaiting(benchmark::State &state)
{
    for (auto _ : state)
        state.counters["core_percent"] = IdleShare(
            BerichteScreen, [] { Click("Berichte.dat", "BU00"); }, [] { Click("Berichte.dat", "EXIT"); });
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_ReportsWaiting)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BattleLetterWaiting(benchmark::State &state)
{
    for (auto _ : state)
        state.counters["core_percent"] = IdleShare(
            NachrichtenScreen,
            [] {
                Click("Nachrichten.dat", "BU02");
                Click("Nachrichten.dat", "FORW");
            },
            [] { vektest::PushEscape(); });
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_BattleLetterWaiting)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BattleDetailWaiting(benchmark::State &state)
{
    for (auto _ : state)
        state.counters["core_percent"] = IdleShare(
            NachrichtenScreen,
            [] {
                Click("Nachrichten.dat", "BU00");
                Click("Nachrichten.dat", "AUGE");
                for (int i = 0; i < 150; ++i) vektest::PushTick();
            },
            [] {
                vektest::PushEscape();
                vektest::PushEscape();
            });
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_BattleDetailWaiting)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StatisticsLegendWaiting(benchmark::State &state)
{
    for (auto _ : state)
        state.counters["core_percent"] = IdleShare(
            StatistikScreen,
            [] {
                // Corn and gold chosen and switched on, then the legend.
                for (LONG line : {0, 0}) vektest::PushClick(100, 66 + line);
                for (LONG y : {66, 78}) {
                    vektest::PushClick(400, y);
                    Click("Statistik.dat", "OK01");
                }
                Click("Statistik.dat", "INFB");
            },
            [] { Click("StatistikLegende.dat", "EXIT"); });
    state.counters["core_percent_limit"] = 1.0;
}
BENCHMARK(BM_StatisticsLegendWaiting)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) { return RunBenchmarksQuietly(argc, argv); }
