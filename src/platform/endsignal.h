// SIGINT, SIGTERM and SIGHUP (the terminal the program was started from
// closed) ask the program to end in order. The handler only notes the
// request; the main thread carries it out where it waits for the player, so
// a file write or a turn's transaction under way is never cut short. A
// second SIGINT while the first waits ends the program at once (files are
// replaced by a rename and a preference is written in one call, so none is
// left half written).
// Every end, orderly or not, is bounded: from its start a watchdog ends the
// program with status 1 should the end hang in a library, and an end signal
// that comes while the end runs leaves it EndGraceSeconds at most.
#pragma once

// Installs the handlers (not for a signal the starter set to be ignored);
// call before SDL starts, which then leaves SIGINT and SIGTERM alone instead
// of turning them into a window close. The calling thread is the one that
// carries out the end.
void InstallEndSignals();
// The number of the signal that asked for the end, 0 while none did.
int EndSignal();
// The orderly end of the program (does not return); main sets it.
extern void (*OrderlyEndHook)(int signal);
// At a wait for the player: on the installing thread, with a request noted
// and a hook set, starts the end (EndBegun) and runs the hook. Elsewhere, or
// once an end has begun, it returns at once.
void EndIfRequested();

// The time an orderly end may take: it needs well under a second in a plain
// build, many times that under an emulator on a loaded machine.
constexpr double OrderlyEndSeconds = 20.0;
// What an end signal during the end leaves it.
constexpr double EndGraceSeconds = 1.5;
// An end of the program has begun (a signal carried out, the last screen
// left, exit called, the display lost): unless the process is gone within
// seconds, a watchdog thread prints a line and ends it with status 1.
// From now on an end signal shortens that to EndGraceSeconds (a SIGINT after
// an end signal still ends the program at once). A later call only ever
// shortens the time. Not for a signal handler.
void EndBegun(double seconds);
