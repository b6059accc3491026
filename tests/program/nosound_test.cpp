// The program started without sound: by -nosound, or with an audio driver
// that cannot start (SDL's PulseAudio driver with no sound server to reach).
// Either way it reaches the title, silent, and ends in order with status 0.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/shareddemo.h"
#include "common/testutil.h"

using namespace vektest;

namespace {

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The client in work on SDL's dummy display and the PulseAudio driver, the
// server it is told to use a socket that is not there; ended as RunClient
// ends it. Its status (128 + signal when killed) and output.
RunResult RunWithoutSoundServer(const std::string &work, std::vector<std::string> args)
{
    const std::string out = work + "/client.log";
    // The last row's log goes first: read while the new client truncates it,
    // its lines would tell of a display open and end the client too soon.
    unlink(out.c_str());
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) _exit(126);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(124);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        setenv("PULSE_SERVER", ("unix:" + work + "/no-sound-server").c_str(), 1);
        // What the sound library would keep of its own stays in the scratch.
        setenv("HOME", work.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        alarm(240);  // room for an emulated run on two loaded cores
        ExecClient(args);
    }
    RunResult r;
    r.status = WaitClosingTheWindow(pid, out);
    const Bytes b = ReadBytes(out);
    r.output.assign(b.begin(), b.end());
    return r;
}

}  // namespace

TEST(WithoutSound, TheClientReachesTheTitleSilentAndEndsInOrder)
{
    struct Row {
        const char *name;
        std::vector<std::string> args;
        bool audioTried;  // sound wanted: the audio's failure is said
    } rows[] = {
        {"-nosound", {"-window", "-nosound"}, false},
        {"sound wanted, the audio cannot start", {"-window"}, true},
    };
    ScratchDir dir;
    const std::string work = dir.path() + "/satz";
    CopyDemoGameFiles(work);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const RunResult r = RunWithoutSoundServer(work, row.args);
        const std::string tail = r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        EXPECT_EQ(r.status, 0) << tail;
        EXPECT_TRUE(Has(r.output, "Routine: TitelScreen")) << tail;
        EXPECT_TRUE(Has(r.output, "Main: Signal 15, das Programm endet")) << tail;
        EXPECT_FALSE(Has(r.output, "SDL_Init() failed")) << tail;
        EXPECT_FALSE(Has(r.output, "Main: Konnte Sound nicht einrichten")) << tail;
        EXPECT_EQ(Has(r.output, "SDL_InitSubSystem(SDL_INIT_AUDIO) failed with: "), row.audioTried) << tail;
        // Silent: no audio device was asked for.
        EXPECT_FALSE(Has(r.output, "InitalizeSDL(): call Mix_AudioOpen()")) << tail;
    }
}
