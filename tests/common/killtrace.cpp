#include "common/killtrace.h"
#include "common/testutil.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__) && defined(__linux__)
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#define VEK_KILLTRACE 1
#endif

namespace vektest {

#ifdef VEK_KILLTRACE

namespace {

// Whether descriptor fd of process pid is a file (not a socket or a pipe:
// a loopback peer that happens to listen must not move the kill points).
bool IsFile(pid_t pid, unsigned long long fd)
{
    char link[64], target[16] = {};
    std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", (int)pid, fd);
    return readlink(link, target, sizeof target - 1) > 0 && target[0] == '/';
}

std::string PathArg(pid_t pid, unsigned long long at);

// A path a call names, relative to dirfd (AT_FDCWD: the working folder), as
// the tracer can reach it.
std::string ResolvedIn(pid_t pid, long long dirfd, const std::string &path)
{
    if (path.empty() || path[0] == '/') return path;
    char base[64];
    if (dirfd == AT_FDCWD)
        std::snprintf(base, sizeof base, "/proc/%d/cwd/", (int)pid);
    else
        std::snprintf(base, sizeof base, "/proc/%d/fd/%lld/", (int)pid, dirfd);
    return base + path;
}

// Whether the call about to run makes a new name (KILL_NAMES): the name it
// makes is not there yet.
bool MakesName(pid_t pid, const user_regs_struct &r)
{
    long long dirfd = AT_FDCWD;
    unsigned long long at = 0;
    switch (r.orig_rax) {
    case SYS_mkdir: case SYS_mkdirat: case SYS_symlink: case SYS_symlinkat: return true;
    case SYS_open: case SYS_creat:
        if (r.orig_rax == SYS_open && !(r.rsi & O_CREAT)) return false;
        at = r.rdi;
        break;
    case SYS_openat:
        if (!(r.rdx & O_CREAT)) return false;
        dirfd = (long long)(int)r.rdi, at = r.rsi;
        break;
    case SYS_rename: case SYS_link: at = r.rsi; break;
    case SYS_renameat: case SYS_renameat2: case SYS_linkat: dirfd = (long long)(int)r.rdx, at = r.r10; break;
    default: return false;
    }
    struct stat st;
    const std::string path = ResolvedIn(pid, dirfd, PathArg(pid, at));
    return !path.empty() && lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The kind of a system call that changes a file or a directory entry, 0 for
// any other; KILL_NAMES is looked for only with names (it takes a lookup).
unsigned KindOf(pid_t pid, const user_regs_struct &r, bool names)
{
    auto writable = [](unsigned long long flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; };
    const unsigned made = names && MakesName(pid, r) ? (unsigned)KILL_NAMES : 0u;
    switch (r.orig_rax) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2:
        // not the standard streams
        return r.rdi > 2 && IsFile(pid, r.rdi) ? (unsigned)(KILL_WRITES | KILL_DATA) : 0u;
    case SYS_open: return writable(r.rsi) ? (unsigned)KILL_WRITES | made : 0u;
    case SYS_openat: return writable(r.rdx) ? (unsigned)KILL_WRITES | made : 0u;
    case SYS_creat: return KILL_WRITES | made;
    case SYS_ftruncate: case SYS_truncate: case SYS_fchmod: case SYS_chmod: case SYS_fchmodat:
        return KILL_WRITES;
    case SYS_fsync: case SYS_fdatasync: case SYS_syncfs: return KILL_SYNCS;
    case SYS_rename: case SYS_renameat: case SYS_renameat2: case SYS_link: case SYS_linkat:
        return KILL_RENAMES | made;
    case SYS_unlink: case SYS_unlinkat: case SYS_rmdir: return KILL_UNLINKS;
    case SYS_mkdir: case SYS_mkdirat: case SYS_symlink: case SYS_symlinkat: return made;
    default: return 0;
    }
}

const long Watched[] = {SYS_write,    SYS_pwrite64, SYS_writev,    SYS_pwritev, SYS_pwritev2, SYS_open,
                        SYS_openat,   SYS_creat,    SYS_ftruncate, SYS_truncate, SYS_fchmod,  SYS_chmod,
                        SYS_fchmodat, SYS_fsync,    SYS_fdatasync, SYS_syncfs,   SYS_rename,  SYS_renameat,
                        SYS_renameat2, SYS_link,    SYS_linkat,    SYS_unlink,   SYS_unlinkat, SYS_rmdir,
                        SYS_mkdir,    SYS_mkdirat,  SYS_symlink,   SYS_symlinkat};

// Stops the child only at the calls above (a seccomp filter that hands them
// to the tracer), instead of at the entry and exit of every call: a run that
// prints a line per routine is otherwise traced a hundred times slower.
bool WatchFileCalls()
{
    std::vector<sock_filter> f;
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const unsigned n = sizeof Watched / sizeof Watched[0];
    for (unsigned i = 0; i < n; ++i)
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)Watched[i], (unsigned char)(n - i), 0));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
    sock_fprog prog = {(unsigned short)f.size(), f.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Whether this system lets a process install the filter (a container may
// forbid it); without it every call stops the child, which is only slower.
bool Filtered()
{
    static const bool works = [] {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) _exit(WatchFileCalls() ? 0 : 1);
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return works;
}

}  // namespace

bool KillTraceAvailable() { return true; }

namespace {

// A path a call names, read from the child's memory at address at.
std::string PathArg(pid_t pid, unsigned long long at)
{
    char target[512] = {};
    char mem[64];
    std::snprintf(mem, sizeof mem, "/proc/%d/mem", (int)pid);
    const int fd = open(mem, O_RDONLY);
    if (fd < 0) return "";
    const ssize_t n = pread(fd, target, sizeof target - 1, (off_t)at);
    close(fd);
    return n > 0 ? std::string(target, strnlen(target, (size_t)n)) : "";
}

// The file a call changes: the path it names, or its descriptor's file.
std::string TargetOf(pid_t pid, const user_regs_struct &r)
{
    char target[512] = {};
    unsigned long long at = 0;
    switch (r.orig_rax) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2:
    case SYS_ftruncate: case SYS_fchmod: case SYS_fsync: case SYS_fdatasync: case SYS_syncfs: {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", (int)pid, r.rdi);
        return readlink(link, target, sizeof target - 1) > 0 ? target : "";
    }
    case SYS_openat: case SYS_renameat: case SYS_renameat2: case SYS_linkat: case SYS_unlinkat: case SYS_fchmodat:
    case SYS_mkdirat: case SYS_symlink:
        at = r.rsi;
        break;
    case SYS_symlinkat: at = r.rdx; break;
    default: at = r.rdi;
    }
    return PathArg(pid, at);
}

// The bytes of every file the child wrote since its last flush, as they
// were then, for the power cut a kill makes (killtrace.h).
class Unflushed {
public:
    ~Unflushed()
    {
        for (auto &[key, f] : files_) ::close(f.fd);
    }

    // Before a call that changes the bytes of the file path leads to (a
    // write or a truncation): the first since the file's last flush keeps
    // what it holds now. A file not there yet is kept at its first write.
    void Keep(const std::string &path)
    {
        struct stat st;
        if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        if (files_.count({st.st_dev, st.st_ino})) return;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return;
        char name[512] = {};
        if (readlink(path.c_str(), name, sizeof name - 1) <= 0) std::snprintf(name, sizeof name, "%s", path.c_str());
        files_[{st.st_dev, st.st_ino}] = Kept{fd, Contents(fd), name, false};
    }

    // Before a call that changes the file path leads to (a file's bytes or an
    // open for writing; "" for a change of names: a rename, link or
    // removal): every other file written in place whose bytes are not on
    // the disk yet is named in out, once until its next flush. A file
    // written in place is one that held bytes before its first write since
    // its last flush; a new file is not one.
    void Changing(const std::string &path, const std::string &call, std::vector<std::string> &out)
    {
        struct stat st;
        const bool named = !path.empty() && stat(path.c_str(), &st) == 0;
        for (auto &[key, f] : files_) {
            if ((named && key == std::make_pair(st.st_dev, st.st_ino)) || f.bytes.empty() || f.told) continue;
            f.told = true;
            out.push_back(f.name + " before " + call);
        }
    }

    // A path a call names, relative to dirfd (AT_FDCWD: the working folder).
    static std::string Resolved(pid_t pid, long long dirfd, const std::string &path)
    {
        return ResolvedIn(pid, dirfd, path);
    }

    static std::string FdPath(pid_t pid, unsigned long long fd)
    {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", (int)pid, fd);
        return link;
    }

    // fsync or fdatasync of fd ran: its file is on the disk.
    void Flushed(pid_t pid, unsigned long long fd)
    {
        struct stat st;
        if (stat(FdPath(pid, fd).c_str(), &st) != 0) return;
        const auto it = files_.find({st.st_dev, st.st_ino});
        if (it == files_.end()) return;
        ::close(it->second.fd);
        files_.erase(it);
    }

    // syncfs ran: everything is.
    void AllFlushed()
    {
        for (auto &[key, f] : files_) ::close(f.fd);
        files_.clear();
    }

    // The cut, once the child is dead: every file back to its kept bytes.
    std::vector<std::string> Cut()
    {
        std::vector<std::string> names;
        for (auto &[key, f] : files_) {
            struct stat st;
            const bool same = fstat(f.fd, &st) == 0 && (size_t)st.st_size == f.bytes.size() &&
                              Contents(f.fd) == f.bytes;
            if (same) continue;
            if (pwrite(f.fd, f.bytes.data(), f.bytes.size(), 0) != (ssize_t)f.bytes.size() ||
                ftruncate(f.fd, (off_t)f.bytes.size()) != 0)
                names.push_back("(not set back) " + f.name);
            else
                names.push_back(f.name);
        }
        AllFlushed();
        return names;
    }

private:
    struct Kept {
        int fd;             // the tracer's own handle on the file
        std::string bytes;  // as of its last flush
        std::string name;
        bool told = false;  // named by Changing since then
    };

    static std::string Contents(int fd)
    {
        std::string out;
        char buf[65536];
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd, buf, sizeof buf, at);
            if (n <= 0) break;
            out.append(buf, (size_t)n);
            at += n;
        }
        return out;
    }

    std::map<std::pair<dev_t, ino_t>, Kept> files_;
};

// The file a call about to run changes, for Unflushed::Changing: its
// descriptor's or its path's, "" for a change of names.
std::string ChangedFile(pid_t pid, const user_regs_struct &r)
{
    switch (r.orig_rax) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2:
    case SYS_ftruncate: case SYS_fchmod:
        return Unflushed::FdPath(pid, r.rdi);
    case SYS_open: case SYS_creat: case SYS_truncate: case SYS_chmod:
        return Unflushed::Resolved(pid, AT_FDCWD, PathArg(pid, r.rdi));
    case SYS_openat: case SYS_fchmodat:
        return Unflushed::Resolved(pid, (long long)(int)r.rdi, PathArg(pid, r.rsi));
    default: return "";
    }
}

// What a call about to run does to the files the power cut sets back; with
// told, the files written in place it finds not yet on the disk.
void Unflush(Unflushed &unflushed, pid_t pid, const user_regs_struct &r, unsigned kind, std::vector<std::string> *told)
{
    const std::string file = ChangedFile(pid, r);
    if (told && (kind & (KILL_WRITES | KILL_RENAMES | KILL_UNLINKS))) unflushed.Changing(file, TargetOf(pid, r), *told);
    switch (r.orig_rax) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2: case SYS_ftruncate:
    case SYS_creat:
        unflushed.Keep(file);
        break;
    case SYS_open:
        if (r.rsi & O_TRUNC) unflushed.Keep(file);
        break;
    case SYS_openat:
        if (r.rdx & O_TRUNC) unflushed.Keep(file);
        break;
    case SYS_fsync: case SYS_fdatasync: unflushed.Flushed(pid, r.rdi); break;
    case SYS_syncfs: unflushed.AllFlushed(); break;
    default: break;
    }
}

// Runs op traced as the plan says.
KillResult Trace(const TracePlan &plan, const std::function<int()> &op)
{
    const bool filtered = Filtered();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // the tracer waits for this group only
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        if (filtered && !WatchFileCalls()) _exit(120);
        const int ok = op();
        std::fflush(stdout);
        _exit(ok == 1 ? 0 : ok == 0 ? 1 : ok & 0xFF);
    }
    KillResult res;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, __WALL) != pid) return res;
    setpgid(pid, pid);
    // Threads the child starts are traced too: a filtered call of a thread
    // nobody traces would fail instead of running.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           (void *)(long)((filtered ? PTRACE_O_TRACESECCOMP : PTRACE_O_TRACESYSGOOD) | PTRACE_O_TRACECLONE |
                          PTRACE_O_EXITKILL));
    const int trap = filtered ? SIGTRAP | (PTRACE_EVENT_SECCOMP << 8) : SIGTRAP | 0x80;
    const auto resume = [filtered](pid_t tid, int sig) {
        ptrace(filtered ? PTRACE_CONT : PTRACE_SYSCALL, tid, nullptr, (void *)(long)sig);
    };
    const bool named = plan.record || !plan.failAt.empty() || !plan.killAtName.empty();
    const auto holds = [](const std::string &target, const std::string &part) {
        return !part.empty() && target.find(part) != std::string::npos;
    };
    int failSeen = 0, failed = 0;
    bool full = false, madeShort = false;
    // Only a run that may be killed, or that is checked, keeps what a power
    // cut would lose.
    const bool track = plan.killAt > 0 || !plan.killAtName.empty() || plan.checkFlushed;
    std::vector<std::string> *told = plan.checkFlushed ? &res.unflushed : nullptr;
    Unflushed unflushed;
    resume(pid, 0);
    std::set<pid_t> skipped;  // threads whose call was skipped: its return is set at the exit stop
    for (;;) {
        const pid_t tid = waitpid(-pid, &status, __WALL);
        if (tid < 0) {
            if (errno == EINTR) continue;
            return res;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid != pid) continue;  // a thread ended
            res.finished = true;
            res.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return res;
        }
        if (!WIFSTOPPED(status)) continue;
        int pass = 0;
        if (status >> 8 == trap) {
            // A seccomp stop comes before the call runs; a plain trace stops
            // at its entry and at its return.
            user_regs_struct regs;
            ptrace(PTRACE_GETREGS, tid, nullptr, &regs);
            const unsigned kind = skipped.count(tid) || !(filtered || (long long)regs.rax == -ENOSYS)
                                      ? 0u
                                      : KindOf(pid, regs, ((plan.failOn | plan.killOn) & KILL_NAMES) != 0);
            if (skipped.erase(tid)) {
                regs.rax = (unsigned long long)-plan.failError;
                ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
            } else if (kind & (plan.killOn | plan.failOn)) {
                const std::string target = named ? TargetOf(pid, regs) : std::string();
                if (kind & plan.killOn) {
                    ++res.changes;
                    if (plan.record) res.targets.push_back(target);
                    if (res.changes == plan.killAt || holds(target, plan.killAtName)) {
                        kill(pid, SIGKILL);
                        while (waitpid(-pid, &status, __WALL) > 0 || errno == EINTR) {
                        }
                        res.cut = unflushed.Cut();
                        return res;
                    }
                }
                bool runs = true;
                if (kind & plan.failOn) {
                    ++failSeen;
                    full = full || failSeen == plan.failFrom || holds(target, plan.failAt);
                    if (full && (plan.failCount == 0 || failed < plan.failCount)) {
                        ++failed;
                        const bool plainWrite = regs.orig_rax == SYS_write || regs.orig_rax == SYS_pwrite64;
                        if (plan.failShort && !madeShort && plainWrite && regs.rdx > 1) {
                            // The count is the third argument: half of it is written.
                            madeShort = true;
                            regs.rdx /= 2;
                        } else {
                            // Call number -1 skips the call; a seccomp stop takes the
                            // return value now, a plain trace at the call's exit.
                            regs.orig_rax = (unsigned long long)-1;
                            regs.rax = (unsigned long long)-plan.failError;
                            if (!filtered) skipped.insert(tid);
                            runs = false;
                        }
                        ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
                    }
                }
                if (runs && track) Unflush(unflushed, pid, regs, kind, told);
            } else if (kind && track) {
                Unflush(unflushed, pid, regs, kind, told);
            }
        } else if (WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP) {
            pass = WSTOPSIG(status);  // a signal for the child: hand it on
        }
        resume(tid, pass);
    }
}

}  // namespace

KillResult RunTraced(const TracePlan &plan, const std::function<int()> &op) { return Trace(plan, op); }

KillResult RunKilledAt(int killAt, const std::function<int()> &op, unsigned on)
{
    TracePlan plan;
    plan.failOn = 0;
    plan.killOn = on;
    plan.killAt = killAt;
    plan.record = killAt == 0;
    return Trace(plan, op);
}

KillResult RunDiskFullFrom(int failFrom, const std::function<int()> &op, unsigned on)
{
    TracePlan plan;
    plan.failOn = plan.killOn = on;
    plan.failFrom = failFrom;
    plan.record = failFrom == 0;
    return Trace(plan, op);
}

#else

bool KillTraceAvailable() { return false; }

KillResult RunKilledAt(int, const std::function<int()> &op, unsigned)
{
    KillResult res;
    res.finished = true;
    const int ok = op();
    res.status = ok == 1 ? 0 : ok == 0 ? 1 : ok & 0xFF;
    return res;
}

KillResult RunDiskFullFrom(int failFrom, const std::function<int()> &op, unsigned on)
{
    return RunKilledAt(failFrom, op, on);
}

KillResult RunTraced(const TracePlan &, const std::function<int()> &op) { return RunKilledAt(0, op, KILL_ALL); }

#endif

KillResult RunCheckingFlushes(const std::function<int()> &op)
{
    TracePlan plan;
    plan.failOn = 0;
    plan.checkFlushed = true;
    return RunTraced(plan, op);
}

std::string KillLoopParent() { return ScratchParent(); }

std::vector<int> TraceKillPoints(int total)
{
    std::vector<int> points;
    for (int k : KillPoints(total)) points.push_back(k + 1);
    return points;
}

}  // namespace vektest
