// The working folder's lock, between processes: refused while another
// process holds it, free again once that one is gone, however it went, and
// not kept by a program the holder started. Every lock is taken in a child,
// so the test program itself never holds one.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

#include "common/testutil.h"
#include "platform/folderlock.h"

using namespace vektest;
namespace fs = std::filesystem;

namespace {

// LockWorkingFolder's answer in a child of its own; -1 when the child failed.
int LockInChild(const std::string &folder)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int got = LockWorkingFolder(folder.c_str());
        std::fflush(stdout);
        _exit(got);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A child that takes the lock (twice, as a second start-up step of its own
// would) and, when started is given, starts that program; it then reports
// through a pipe and waits to be killed (or ends at once with endsAfter).
struct Holder {
    pid_t pid = -1;
    pid_t program = -1;  // what the holder started, -1 none
    int answer = -1;     // the holder's two answers, 11 when both were 1

    Holder(const std::string &folder, const char *started, bool endsAfter)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::fflush(stdout);
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int first = LockWorkingFolder(folder.c_str());
            const int again = LockWorkingFolder(folder.c_str());
            pid_t child = -1;
            if (started) {
                // Until its exec the started program shares every descriptor;
                // the end of this pipe that the exec closes says it is past it.
                int exec[2];
                if (pipe2(exec, O_CLOEXEC) != 0) _exit(2);
                child = fork();
                if (child == 0) {
                    execl(started, started, "60", (char *)nullptr);
                    _exit(127);
                }
                close(exec[1]);
                char c;
                while (read(exec[0], &c, 1) < 0 && errno == EINTR) {
                }
                close(exec[0]);
            }
            const int report[2] = {first * 10 + again, (int)child};
            if (write(fds[1], report, sizeof report) != (ssize_t)sizeof report) _exit(2);
            if (endsAfter) _exit(0);
            for (;;) pause();
        }
        close(fds[1]);
        int report[2];
        if (pid > 0 && read(fds[0], report, sizeof report) == (ssize_t)sizeof report) {
            answer = report[0];
            program = (pid_t)report[1];
        }
        close(fds[0]);
    }
    // Ends the holder as a crash or a kill ends a client.
    void Kill()
    {
        if (pid > 0) kill(pid, SIGKILL);
        Reap();
    }
    void Reap()
    {
        if (pid > 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Holder()
    {
        if (program > 0) kill(program, SIGKILL);
        Kill();
    }
};

std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(FolderLock, RefusedWhileAnotherProcessHoldsItAndFreeOnceThatOneIsKilled)
{
    ScratchDir dir;
    const std::string folder = dir.path() + "/arbeit";
    MakeDirs(folder);
    WriteText(folder + "/Prefs.vek", "x");
    const auto before = Entries(folder);
    Holder holder(folder, nullptr, false);
    ASSERT_EQ(holder.answer, 11) << "the holder's own second call refused it";
    EXPECT_EQ(LockInChild(folder), 0);
    EXPECT_EQ(LockInChild(folder + "/."), 0) << "another name of the same folder";
    EXPECT_EQ(LockInChild(dir.path()), 1) << "the folder above is not locked";
    // The lock lives in the kernel only: no file marks it.
    EXPECT_EQ(Entries(folder), before);
    holder.Kill();
    EXPECT_EQ(LockInChild(folder), 1);
}

// The descriptor must not pass into a program the client starts: that
// program would hold the folder after the client ended.
TEST(FolderLock, AProgramTheHolderStartedDoesNotKeepIt)
{
    ScratchDir dir;
    Holder holder(dir.path(), "/bin/sleep", true);
    ASSERT_EQ(holder.answer, 11);
    ASSERT_GT(holder.program, 0);
    holder.Reap();
    EXPECT_EQ(LockInChild(dir.path()), 1);
}

// Where no lock can be had the client is not kept from its folder; a line
// says that nothing was checked.
TEST(FolderLock, AFolderThatCannotBeLockedDoesNotRefuse)
{
    ScratchDir dir;
    WriteText(dir.path() + "/datei", "x");
    struct Row {
        const char *name;
        std::string folder;
    } rows[] = {
        {"missing", dir.path() + "/fehlt"},
        {"a file", dir.path() + "/datei"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        StdoutCapture cap;
        const int got = LockInChild(r.folder);
        const std::string out = cap.Take();
        EXPECT_EQ(got, 1);
        EXPECT_NE(out.find("LockWorkingFolder: " + r.folder), std::string::npos) << out;
    }
}
