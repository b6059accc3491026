// The end signals: noted by the handler, carried out only on the thread that
// waits for the player and only once; a second SIGINT ends at once. And the
// watchdog of an end that hangs. Each case runs in a child, since the
// handlers and the note belong to the process.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/testutil.h"
#include "common/xvfb.h"
#include "platform/endsignal.h"

namespace {

int ends = 0;

void NoteEnd(int signal)
{
    ++ends;
    std::fprintf(stderr, "end %d after %d\n", signal, ends);
    EndIfRequested();  // the end's own waits do not start it again
    std::exit(ends == 1 ? 0 : 3);
}

// As a player's start has them, whatever started the tests.
void DefaultSignals()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

void CarriedOutOnTheWaitingThreadOnly(int sig)
{
    DefaultSignals();
    InstallEndSignals();
    EndIfRequested();  // nothing asked yet: nothing happens
    if (EndSignal() != 0) std::exit(4);
    raise(sig);
    if (EndSignal() != sig) std::exit(5);
    EndIfRequested();  // no hook yet: the request waits
    OrderlyEndHook = NoteEnd;
    std::thread([] { EndIfRequested(); }).join();  // a worker thread never ends the program
    raise(sig);        // the same request again, or another one: the first stands
    raise(SIGTERM);
    EndIfRequested();
    std::exit(6);
}

void SecondInterrupt()
{
    DefaultSignals();
    InstallEndSignals();
    raise(SIGINT);
    raise(SIGTERM);  // a further SIGTERM is only the same request again
    if (EndSignal() != SIGINT) std::exit(5);
    raise(SIGINT);   // the player insists, before or while the end runs
    std::exit(6);
}

}  // namespace

// SIGTERM as a desktop sends it, SIGHUP as a closed terminal does.
TEST(EndSignals, NotedAndCarriedOutOnceOnTheWaitingThread)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(CarriedOutOnTheWaitingThreadOnly(sig), ::testing::ExitedWithCode(0),
                    "end " + std::to_string(sig) + " after 1\n");
    }
}

// A client started in a script's background keeps the interrupt ignored, as
// the script's starter set it, and one started by nohup the hangup; SIGTERM
// still ends it in order.
void IgnoredByTheStarter(int sig)
{
    DefaultSignals();
    signal(sig, SIG_IGN);
    InstallEndSignals();
    OrderlyEndHook = NoteEnd;
    raise(sig);
    if (EndSignal() != 0) std::exit(5);
    raise(SIGTERM);
    EndIfRequested();
    std::exit(6);
}

TEST(EndSignals, ASignalIgnoredByTheStarterStaysIgnored)
{
    for (int sig : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(IgnoredByTheStarter(sig), ::testing::ExitedWithCode(0), "end 15 after 1\n");
    }
}

// The terminal closed under a client run through tee: the hangup ends it in
// order, and what its end prints into the pipe whose reader went with the
// terminal must not kill it on the way.
void HangupWithTheReaderGone()
{
    DefaultSignals();
    signal(SIGPIPE, SIG_DFL);
    int ends[2];
    if (pipe(ends) != 0) std::exit(7);
    close(ends[0]);
    InstallEndSignals();
    OrderlyEndHook = [](int signal) {
        std::printf("Main: Signal %d, das Programm endet\n", signal);
        std::fflush(stdout);
        std::fprintf(stderr, "ended in order\n");
        std::exit(0);
    };
    if (dup2(ends[1], 1) < 0) std::exit(8);
    raise(SIGHUP);
    EndIfRequested();
    std::exit(9);
}

TEST(EndSignals, AHangupEndsInOrderThoughItsOutputHasNoReader)
{
    EXPECT_EXIT(HangupWithTheReaderGone(), ::testing::ExitedWithCode(0), "ended in order\n");
}

TEST(EndSignals, ASecondInterruptEndsAtOnce)
{
    EXPECT_EXIT(SecondInterrupt(), ::testing::KilledBySignal(SIGINT), "");
}

namespace {

// An end that never finishes: a library call that waits for ever. It says
// so on standard output first, for the parent to know the end runs.
void Hang(int)
{
    const char line[] = "hung\n";
    if (write(1, line, sizeof line - 1) < 0) _exit(9);
    for (;;) pause();
}

void HungOrderlyEnd()
{
    InstallEndSignals();
    OrderlyEndHook = Hang;
    raise(SIGTERM);
    EndIfRequested();
}

// The last screen left, no signal asked for the end.
void HungNormalEnd()
{
    InstallEndSignals();
    EndBegun(OrderlyEndSeconds);
    Hang(0);
}

void HungWithShortBound()
{
    EndBegun(0.3);
    Hang(0);
}

// A later, longer bound does not put the first one off.
void HungWithShortBoundThenALongOne()
{
    EndBegun(0.3);
    EndBegun(600);
    Hang(0);
}

}  // namespace

// An end that hangs ends all the same: by an end signal within two seconds
// (a SIGINT after an end signal at once, by the signal), or by itself at its
// bound, with status 1 and a line saying so.
TEST(EndSignals, AHungEndStillEnds)
{
    struct Row {
        const char *name;
        void (*child)();
        int then;  // the signal sent once the end hangs, 0 for none
        int killedBy;  // 0: exits with status 1 and the watchdog's line
    } rows[] = {
        {"SIGTERM during an orderly end", HungOrderlyEnd, SIGTERM, 0},
        {"SIGHUP during an orderly end", HungOrderlyEnd, SIGHUP, 0},
        {"SIGINT during an orderly end", HungOrderlyEnd, SIGINT, SIGINT},
        {"SIGTERM during the end after the last screen", HungNormalEnd, SIGTERM, 0},
        {"SIGINT during the end after the last screen", HungNormalEnd, SIGINT, 0},
        {"no signal, a short bound", HungWithShortBound, 0, 0},
        {"no signal, a short bound then a longer one", HungWithShortBoundThenALongOne, 0, 0},
    };
    const double limit = 2.0 * vektest::SlowFactor();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(out[0]);
            dup2(out[1], 1);
            DefaultSignals();
            row.child();
            _exit(8);
        }
        close(out[1]);
        const std::string first = vektest::ReadLine(out[0], 30000 * vektest::SlowFactor());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(first, "hung");
        if (row.then) kill(pid, row.then);
        int st = 0;
        const bool ended = vektest::WaitFor([&] { return waitpid(pid, &st, WNOHANG) == pid; }, "the hung end", 60);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
        std::string rest;
        for (std::string line; !(line = vektest::ReadLine(out[0], 1000)).empty();) rest += line + "\n";
        close(out[0]);
        ASSERT_TRUE(ended);
        EXPECT_LT(seconds, limit);
        if (row.killedBy) {
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == row.killedBy) << st;
        } else {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
            EXPECT_EQ(rest, "Main: Das Ende dauert zu lange, das Programm bricht ab\n");
        }
    }
}
