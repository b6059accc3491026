// The end signals: noted in the handler, carried out at the next wait; and
// the watchdog that bounds every end once it has begun.
#include "platform/endsignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t requested = 0;
pthread_t waiter;
bool installed = false;

// The watchdog's state is read and written in the signal handler too: plain
// flags and lock-free atomics only.
volatile std::sig_atomic_t ending = 0;
volatile std::sig_atomic_t watching = 0;  // the watchdog thread runs
std::atomic<int64_t> deadline{INT64_MAX};  // CLOCK_MONOTONIC, nanoseconds
static_assert(std::atomic<int64_t>::is_always_lock_free);
sem_t wake;  // posted when the deadline came nearer
pthread_mutex_t startGuard = PTHREAD_MUTEX_INITIALIZER;

const char kHung[] = "Main: Das Ende dauert zu lange, das Programm bricht ab\n";

int64_t Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// Moves the deadline to at most `at`; safe in a signal handler.
void NoLaterThan(int64_t at)
{
    int64_t was = deadline.load();
    while (at < was && !deadline.compare_exchange_weak(was, at)) {
    }
}

[[noreturn]] void Abort()
{
    // Nothing of the C library's buffers: another thread may hold them.
    ssize_t n = write(1, kHung, sizeof kHung - 1);
    (void)n;
    _exit(1);
}

void *Watch(void *)
{
    for (;;) {
        const int64_t due = deadline.load();
        if (Now() >= due) Abort();
        timespec at{(time_t)(due / 1000000000), (long)(due % 1000000000)};
        // Woken early (a nearer deadline) it looks again; a wait the system
        // refuses becomes a short sleep.
        if (sem_clockwait(&wake, CLOCK_MONOTONIC, &at) != 0 && errno != ETIMEDOUT && errno != EINTR) {
            const timespec pause{0, 50000000};
            nanosleep(&pause, nullptr);
        }
    }
}

void Hurry()
{
    NoLaterThan(Now() + (int64_t)(EndGraceSeconds * 1e9));
    if (!watching) Abort();  // no thread to carry it out: end now
    sem_post(&wake);
}

void OnSignal(int signal)
{
    if (signal == SIGINT && requested) {
        // The player insists: the default action ends the program at once,
        // and the parent sees the signal as the cause.
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    if (ending) {
        // The end is under way: it may finish in order, but not wait for ever.
        Hurry();
        return;
    }
    if (!requested) requested = signal;
}

}  // namespace

void (*OrderlyEndHook)(int signal) = nullptr;

void InstallEndSignals()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the network and file code sees no EINTR
    // where it need not.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal its starter set aside stays aside (the interrupt of a job a
        // script started in the background is not meant for it, nor the
        // hangup of one started by nohup).
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    // Output into a pipe whose reader went with the closed terminal (the
    // client run through tee) fails instead of killing the client in the
    // middle of its orderly end.
    signal(SIGPIPE, SIG_IGN);
    waiter = pthread_self();
    installed = true;
}

int EndSignal() { return (int)requested; }

void EndBegun(double seconds)
{
    pthread_mutex_lock(&startGuard);
    NoLaterThan(Now() + (int64_t)(seconds * 1e9));
    if (!watching && sem_init(&wake, 0, 0) == 0) {
        pthread_attr_t attr;
        pthread_t thread;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // The watchdog takes no signal: the handler's work is the other
        // threads', and its wait is not cut short by them.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        if (pthread_create(&thread, &attr, Watch, nullptr) == 0) watching = 1;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        pthread_attr_destroy(&attr);
    } else if (watching) {
        sem_post(&wake);
    }
    // Only now: a signal that sees the end under way finds the watchdog there.
    ending = 1;
    pthread_mutex_unlock(&startGuard);
}

void EndIfRequested()
{
    if (!requested || !installed || ending || !OrderlyEndHook || !pthread_equal(pthread_self(), waiter)) return;
    EndBegun(OrderlyEndSeconds);  // the end's own waits do not start it again
    OrderlyEndHook((int)requested);
}
