/*
 * Runs fn in a forked child whose file-size limit stands in for a full disk, optionally gathering
 * its standard output through a pipe, and returns its exit code or 128 plus the ending signal.
 */
#include "common/filelimit.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vektest {

int WithFileLimit(unsigned long long limit, const std::function<int()> &fn, std::string *printed)
{
    int fds[2] = {-1, -1};
    if (printed && pipe(fds) != 0) return -1;
    std::fflush(stdout);  // the child must not print the parent's pending output again
    const pid_t pid = fork();
    if (pid < 0) {
        if (printed) {
            close(fds[0]);
            close(fds[1]);
        }
        return -1;
    }
    if (pid == 0) {
        if (printed) {
            close(fds[0]);
            dup2(fds[1], 1);
            close(fds[1]);
        }
        // Ignored, so a write past the limit fails with an error instead of ending the child.
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit size = {(rlim_t)limit, (rlim_t)limit};
        setrlimit(RLIMIT_FSIZE, &size);
        const int result = fn();
        std::fflush(stdout);
        _exit(result);
    }
    if (printed) {
        // Without closing this copy of the write end, the read loop would never see end of file.
        close(fds[1]);
        char buf[4096];
        // Drained before waiting, so a child printing more than the pipe holds cannot block.
        for (;;) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            printed->append(buf, (size_t)n);
        }
        close(fds[0]);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace vektest
