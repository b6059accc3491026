// One client per working folder. A client started beside one that waits at
// its title refuses: its line on the console, status 1, and every file of the
// folder as it was, whether the player answers its advisor's box, ends it by
// a signal there, or it has no display to show the box on; the first one then
// ends in order. A client killed outright keeps no later start from its folder.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/scriptinput.h"
#include "common/shareddemo.h"
#include "common/testutil.h"
#include "mainloop.h"

namespace fs = std::filesystem;
using namespace vektest;
using Clock = std::chrono::steady_clock;

namespace {

struct Anzeige {
    int tiefe, breite, hoehe;
};

void SchreibeAnzeige(const std::string &arbeit, const Anzeige &a)
{
    WriteText(arbeit + "/vek.cfg", "width=" + std::to_string(a.breite) + "\nheight=" + std::to_string(a.hoehe) +
                                       "\ndepth=" + std::to_string(a.tiefe) + "\nwindow=on\n");
}

void GleicheDateien(const std::map<std::string, Bytes> &vorher, const std::map<std::string, Bytes> &nachher)
{
    for (const auto &[name, bytes] : vorher) {
        SCOPED_TRACE(name);
        const auto it = nachher.find(name);
        ASSERT_NE(it, nachher.end()) << "removed";
        EXPECT_TRUE(it->second == bytes) << "changed";
    }
    for (const auto &e : nachher) EXPECT_TRUE(vorher.count(e.first)) << e.first << " is new";
}

// A client process, its output in log (outside the working folder).
struct Kind {
    pid_t pid = -1;
    std::string log;
    int status = 0;
    bool geendet = false;

    bool Lebt()
    {
        if (!geendet && waitpid(pid, &status, WNOHANG) == pid) geendet = true;
        return !geendet;
    }
    // Waits for the end, at most sekunden (then kills it); false on time out.
    bool Warte(int sekunden = 60)
    {
        const auto ende = Clock::now() + std::chrono::seconds(sekunden);
        while (Lebt() && Clock::now() < ende) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (geendet) return true;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        geendet = true;
        return false;
    }
    bool EndeteMit(int code) const { return geendet && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    std::string Text() const
    {
        const Bytes b = ReadBytes(log);
        return std::string(b.begin(), b.end());
    }
    // The end of the output, for a failure's message.
    std::string Ausgabe() const
    {
        const std::string s = Text();
        return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
    }
};

// The child's side of a start: the working folder, the output, the drivers
// and the signals as a player's start has them.
void RichteKindEin(const std::string &arbeit, const std::string &log, const char *videotreiber)
{
    if (chdir(arbeit.c_str()) != 0) _exit(125);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(124);
    setenv("SDL_VIDEODRIVER", videotreiber, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

// The program as a player starts it.
Kind StarteProgramm(const std::string &arbeit, const std::string &log, const char *videotreiber = "dummy")
{
    Kind k;
    k.log = log;
    std::fflush(stdout);
    k.pid = fork();
    if (k.pid == 0) {
        RichteKindEin(arbeit, log, videotreiber);
        ExecClient({"-window"});
    }
    return k;
}

// The program's body in a child, a thread of the child playing: the first
// client up to its title, where it waits ("Test: am Titel"); a refused one
// up to its advisor's box, which it answers (antwort) with Return once the
// box waits ("Test: Kasten wartet").
Kind StarteImKind(const std::string &arbeit, const std::string &log, bool (*weg)(ClientLog &),
                  const char *ziel, bool antwort)
{
    Kind k;
    k.log = log;
    std::fflush(stdout);
    k.pid = fork();
    if (k.pid == 0) {
        RichteKindEin(arbeit, log, "dummy");
        setvbuf(stdout, nullptr, _IOLBF, 0);
        std::thread([weg, log, ziel, antwort] {
            ClientLog clog(log);
            const bool da = weg(clog) && BisZurWarte();
            std::printf(da ? "Test: %s\n" : "Test: steckt fest\n", ziel);
            if (da && antwort) PushKey(SDLK_RETURN, 13);
        }).detach();
        char name[] = "vekclient", window[] = "-window";
        char *argv[] = {name, window, nullptr};
        std::exit(VekClientMain(2, argv));
    }
    return k;
}

bool ZumTitel(ClientLog &log) { return log.Warte("Routine: TitelScreen", 90); }

// The box draws its Ok button last.
bool ZumKasten(ClientLog &log) { return log.Warte("Routine: OpenKavorGfx ID 153", 90); }

const char kZeileDe[] = "Main: Im Ordner ";
const char kZeileEn[] = ", this one ends.";

struct Paar {
    const char *name;
    Anzeige erster, zweiter;  // the second's display: the player changed vek.cfg meanwhile
};
// The test's name shows the pair by its name rather than by its bytes.
void PrintTo(const Paar &p, std::ostream *os) { *os << p.name; }

class SecondClient : public ::testing::TestWithParam<Paar> {
protected:
    ScratchDir dir_;
    std::string arbeit_ = dir_.path() + "/satz";
};

}  // namespace

TEST_P(SecondClient, RefusesAndLeavesTheFirstOnesFilesAsTheyWere)
{
    CopyDemoGameFiles(arbeit_);
    SchreibeAnzeige(arbeit_, GetParam().erster);
    Kind erster = StarteImKind(arbeit_, dir_.path() + "/erster.log", ZumTitel, "am Titel", false);
    ClientLog log1(erster.log, [&] { return erster.Lebt(); });
    ASSERT_TRUE(log1.Warte("Test: am Titel", 120)) << erster.Ausgabe();
    // A display the first one has converted no picture for, so that any
    // picture the second one converts would be a new file.
    SchreibeAnzeige(arbeit_, GetParam().zweiter);
    const auto vorher = FilesBelow(arbeit_);

    enum Weg { OK, SIGNAL, OHNE_ANZEIGE };
    struct Row {
        const char *name;
        Weg weg;
    } rows[] = {
        {"Ok in the advisor's box", OK},
        {"an end signal while the box waits", SIGNAL},
        {"no display to show the box on", OHNE_ANZEIGE},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A log of its own: an earlier one's lines would be taken for its.
        const std::string log = dir_.path() + "/zweiter" + std::to_string(r.weg) + ".log";
        Kind zweiter = r.weg == OK ? StarteImKind(arbeit_, log, ZumKasten, "Kasten wartet", true)
                                   : StarteProgramm(arbeit_, log, r.weg == SIGNAL ? "dummy" : "keiner");
        ClientLog log2(log, [&] { return zweiter.Lebt(); });
        if (r.weg == OK) {
            ASSERT_TRUE(log2.Warte("Test: Kasten wartet", 120)) << zweiter.Ausgabe();
        }
        if (r.weg == SIGNAL) {
            ASSERT_TRUE(ZumKasten(log2)) << zweiter.Ausgabe();
            kill(zweiter.pid, SIGTERM);
        }
        ASSERT_TRUE(zweiter.Warte(120)) << "still running\n" << zweiter.Ausgabe();
        EXPECT_TRUE(zweiter.EndeteMit(1)) << zweiter.Ausgabe();
        const std::string aus = zweiter.Text();
        const std::string ordner = fs::canonical(arbeit_).string();
        EXPECT_NE(aus.find(kZeileDe + ordner + " l\344uft schon ein Client, dieser endet.\n"), std::string::npos)
            << zweiter.Ausgabe();
        EXPECT_NE(aus.find("Main: Another client is already running in " + ordner + kZeileEn), std::string::npos)
            << zweiter.Ausgabe();
        GleicheDateien(vorher, FilesBelow(arbeit_));
        ASSERT_TRUE(erster.Lebt()) << erster.Ausgabe();
    }

    kill(erster.pid, SIGTERM);
    ASSERT_TRUE(erster.Warte(60)) << erster.Ausgabe();
    EXPECT_TRUE(erster.EndeteMit(0)) << erster.Ausgabe();
    EXPECT_NE(erster.Text().find("Main: Signal 15, das Programm endet"), std::string::npos) << erster.Ausgabe();
}

INSTANTIATE_TEST_SUITE_P(Anzeigen, SecondClient,
                         ::testing::Values(Paar{"Classic", {8, 640, 480}, {8, 640, 480}},
                                           Paar{"HighColour", {32, 1024, 768}, {16, 1024, 768}}),
                         [](const ::testing::TestParamInfo<Paar> &i) { return std::string(i.param.name); });

TEST(KilledClient, DoesNotKeepTheNextStartFromItsFolder)
{
    ScratchDir dir;
    const std::string arbeit = dir.path() + "/satz";
    CopyDemoGameFiles(arbeit);
    SchreibeAnzeige(arbeit, {8, 640, 480});
    Kind erster = StarteProgramm(arbeit, dir.path() + "/erster.log");
    ClientLog log1(erster.log, [&] { return erster.Lebt(); });
    ASSERT_TRUE(log1.Warte("Routine: TitelScreen", 120)) << erster.Ausgabe();
    kill(erster.pid, SIGKILL);
    ASSERT_TRUE(erster.Warte());
    ASSERT_TRUE(WIFSIGNALED(erster.status));

    Kind naechster = StarteProgramm(arbeit, dir.path() + "/naechster.log");
    ClientLog log2(naechster.log, [&] { return naechster.Lebt(); });
    ASSERT_TRUE(log2.Warte("Routine: TitelScreen", 120)) << naechster.Ausgabe();
    EXPECT_EQ(naechster.Text().find(kZeileDe), std::string::npos);
    kill(naechster.pid, SIGTERM);
    ASSERT_TRUE(naechster.Warte(60)) << naechster.Ausgabe();
    EXPECT_TRUE(naechster.EndeteMit(0)) << naechster.Ausgabe();
}
