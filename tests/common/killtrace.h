// Crash tests by system-call trace: an operation runs in a traced child that
// is killed on entry to its n-th file-changing system call (a write, fsync,
// rename, unlink, link, truncate or an open for writing). A loop over every
// such call shows what a power cut or a kill at that moment leaves behind.
//
// The kill is a power cut: what the child wrote into a file since that
// file's last fsync or fdatasync (or the last syncfs) goes back to the
// file's bytes as of then, so a file made since then and never flushed is
// empty. The kernel writes such bytes back up to half a minute late, and a
// cut loses them; a kill alone would keep them. The names (renames, links,
// removals) stay as the child left them: ext4 commits them in their order.
// So a client that flushes every write before anything that depends on it
// ends the same after either.
#pragma once
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace vektest {

// The kinds of calls a loop kills at.
enum KillOn : unsigned {
    KILL_WRITES = 1,    // write, open for writing, truncate, chmod
    KILL_SYNCS = 2,     // fsync, fdatasync, syncfs
    KILL_RENAMES = 4,   // rename, link
    KILL_UNLINKS = 8,   // unlink, rmdir
    KILL_ALL = 15,
    KILL_DATA = 16,     // of the writes, those of a file's bytes (write, pwrite, writev)
    // The calls that make a new name in a folder, which ext4 near its end
    // refuses for want of a block for the folder: mkdir, symlink, an open
    // that creates a file not there yet, a link or a rename to a name not
    // there yet (a rename over a name takes that name's place: no room).
    // No loop kills at them unless asked.
    KILL_NAMES = 32,
};

struct KillResult {
    bool finished = false;  // the child ran to its end before the kill point
    int status = -1;        // its exit status when it finished (op's result 1: 0, 0: 1, else the result)
    int changes = 0;        // calls of the chosen kinds seen
    // With killAt or failFrom 0, the file each of them changed (the path
    // named or the descriptor's file), in their order.
    std::vector<std::string> targets;
    // After a kill: the files whose bytes the power cut set back, by the
    // name they had when first written since their last flush.
    std::vector<std::string> cut;
    // With checkFlushed: each file written in place whose new bytes were not
    // yet on the disk when another file changed, as "<file> before <the
    // call's file>" (a power cut there would keep that change and lose them).
    std::vector<std::string> unflushed;
};

// True where the trace runs (x86-64 Linux); elsewhere RunKilledAt runs op
// untraced and a kill loop has nothing to visit.
bool KillTraceAvailable();

// Runs op in a traced child and kills it on entry to its killAt-th call of
// the kinds in on (never, for killAt 0: the result counts them all). The
// child's standard output goes to /dev/null.
KillResult RunKilledAt(int killAt, const std::function<int()> &op, unsigned on = KILL_ALL);

// Runs op in a traced child whose disk fills at its failFrom-th call of the
// kinds in on (by default the writes of a file's bytes: opening, renaming
// and removing still work on a full disk): that call and every later one of
// those kinds fails with ENOSPC instead of running (none for failFrom 0: the
// result counts them all). The result is as RunKilledAt's, finished unless
// the child crashed.
KillResult RunDiskFullFrom(int failFrom, const std::function<int()> &op, unsigned on = KILL_DATA);

// A traced run that may fill the disk and be killed in one: the disk fills
// at the failFrom-th call of the kinds in failOn, or at the first of them
// whose file's name holds failAt, and failCount calls from there fail with
// failError (0: every later one; a disk that a roll-back frees has room
// again after its first failure). The child is killed on entry to the killAt-th
// call of the kinds in killOn, or to the first of them whose file's name
// holds killAtName. The result counts the calls of killOn's kinds and, with
// record, names each one's file.
// With checkFlushed, the result names every file written in place whose
// bytes were not yet on the disk when another file changed (KillResult).
// With failShort, the first call that fails, when it is a write of more
// than one byte, writes half of them instead and succeeds, as ext4 does
// near its end: only the calls after it fail.
struct TracePlan {
    unsigned failOn = KILL_DATA;
    int failFrom = 0;
    std::string failAt;
    int failCount = 0;
    int failError = ENOSPC;  // EROFS: a folder that may not be written
    bool failShort = false;
    unsigned killOn = KILL_ALL;
    int killAt = 0;
    std::string killAtName;
    bool record = false;
    bool checkFlushed = false;
};
KillResult RunTraced(const TracePlan &plan, const std::function<int()> &op);

// op traced to its end with checkFlushed: the result counts its file-changing
// calls, as RunKilledAt(0, op) does, and names its unflushed writes in place.
KillResult RunCheckingFlushes(const std::function<int()> &op);

// Where a kill loop's scratch folders go: a memory file system when there is
// one, since a loop counts the calls and their order, and a few hundred runs
// that each wait for the disk at every flush cost minutes.
std::string KillLoopParent();

// The kill points a trace loop visits out of 1..total (a kill at the k-th
// file-changing call): those KillPoints (testutil.h) picks, so that slow
// runs (emulators, sanitizers) thin these loops like every other.
std::vector<int> TraceKillPoints(int total);

}  // namespace vektest
