// The player's actions that end in a write, each with its write failing as on
// a full disk: an order into the pool (taxes, granary, building, barracks,
// harbour, market, the diplomat's offer and cancellation), a file of the
// realm (luxury goods, a letter), the options, a save and a new game from
// the title, the sign-up's files.
// Each row drives the real screen in a child process on its own copy of the
// demo set at 8 bits, with its input pushed. At the click that causes the
// write the child notes every file of the working folder and then may write
// no byte more; once the screen is left, the next wait for the player must
// tell the loss exactly once, and every file must be as it was at the click.
// Without the limit the same script writes and tells nothing, which shows
// that each row reaches its write. The caches a screen writes as it opens
// (the battle news, the town's picture) are the other side: their loss is
// told to no one.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "common/filelimit.h"
#include "common/scriptinput.h"
#include "common/sdlharness.h"
#include "common/shareddemo.h"
#include "common/testutil.h"
#include "frontend/frontend.h"
#include "frontend/signup.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "military/briefeditor.h"
#include "military/hafenscreen.h"
#include "military/kaserne.h"
#include "military/military.h"
#include "net/gamemail.h"
#include "net/net.h"
#include "net/netconn.h"
#include "online/online.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "platform/system.h"
#include "realm/realm.h"
#include "realm/schlacht.h"
#include "store/store.h"
#include "town/bauscreen.h"
#include "town/town.h"
#include "town/wirtschaft.h"
#include "ui/dialogs.h"
#include "ui/gadgets.h"
#include "ui/input.h"
#include "ui/screendat.h"
#include "world/handel.h"
#include "world/hafen.h"
#include "world/markt.h"
#include "world/vertrag.h"

using namespace vektest;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, Bytes>;

// Every file below the working folder by its path; a link (the demo set's
// shared folders) by where it points.
Files WorkingFiles()
{
    Files files;
    for (const auto &e : fs::recursive_directory_iterator(".")) {
        const std::string name = fs::relative(e.path(), ".").string();
        if (e.is_symlink()) {
            const std::string to = fs::read_symlink(e.path()).string();
            files[name] = Bytes(to.begin(), to.end());
        } else if (e.is_regular_file()) {
            files[name] = ReadBytes(e.path().string());
        }
    }
    return files;
}

// The names of the files that differ between two snapshots ("" when none).
std::string Differ(const Files &a, const Files &b)
{
    std::string names;
    for (const auto &[name, bytes] : a)
        if (!b.count(name)) names += name + " (gone) ";
        else if (b.at(name) != bytes) names += name + " ";
    for (const auto &[name, bytes] : b)
        if (!a.count(name)) names += name + " (new) ";
    return names;
}

// ---- the child's side --------------------------------------------------------

int gPushedClicks = 0;  // clicks the script has pushed so far
int gArmAt = 0;         // the click (from 1) that causes the write
int gPresses = 0;       // presses GetKey has taken
bool gFull = false;     // the disk is full from that click on
bool gArmed = false;
Files gAtClick;
std::vector<std::string> gTold;

void Click(LONG x, LONG y)
{
    ++gPushedClicks;
    PushClick(x, y);
}
void Click(const char *file, const char *code)
{
    const auto at = GadgetCentres((std::string("./Data/screendat/") + file).c_str());
    const auto it = at.find(code);
    if (it == at.end()) {
        std::printf("\n@@script no gadget %s in %s\n", code, file);
        return;
    }
    Click(it->second.first, it->second.second);
}
// The next click pushed is the one whose action ends in the write.
void TheWriteComesAtTheNextClick() { gArmAt = gPushedClicks + 1; }

// Notes every file and, with a full disk, lets no byte more be written.
void Arm()
{
    gAtClick = WorkingFiles();
    gArmed = true;
    if (gFull) {
        const struct rlimit none = {0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
    }
}
// The screen's first writes come as it opens, before any click.
void TheWritesComeFromTheStart() { Arm(); }

// Runs when GetKey takes a press, before the screen sees it.
void AtPress()
{
    if (++gPresses == gArmAt) Arm();
}

// Line n of a list whose first line's top lies at y0, lines h rows high.
void ClickLine(LONG x0, LONG y0, int n, UWORD h) { Click(x0 + 4, y0 + n * h + h / 2); }

UWORD FontRows(const char *font, UWORD fallback)
{
    TextFont *f = OpenDiskFont(font);
    if (!f) return fallback;
    const UWORD rows = f->tf_YSize;
    CloseFont(f);
    return rows;
}

// A rectangle record of a screen description.
Rechteck RectangleOf(const char *file, ULONG index)
{
    Rechteck r{};
    ScreenRegion *region = GetScreenRegion((std::string("./Data/screendat/") + file).c_str(), SR_RECHTECK);
    if (region && region->CountRechteck > index) r = region->Rechteck[index];
    ClearScreenRegion(region);
    return r;
}

// Just below the top edge of a list gadget, shifted as the centres are.
void ClickFirstLineOf(const char *file, const char (&code)[5])
{
    const std::string path = std::string("./Data/screendat/") + file;
    ScreenRegion *r = GetScreenRegion(path.c_str(), SR_GADGETDATA);
    if (!r) return;
    for (ULONG i = 0; i < r->CountGadgetData; ++i) {
        const GadgetData &g = r->GadgetData[i];
        if (g.ReturnID == MakeGadgetID(code))
            Click((g.X0 + g.X1) / 2 + r->GlobalGadget.GadgetXOffset, g.Y0 + 4 + r->GlobalGadget.GadgetYOffset);
    }
    ClearScreenRegion(r);
}

void Say(const char *) {}
LONG SayOk(const char *) { return 0; }
LONG ShowText(const char *) { return 1; }
LONG AnswerOk(const char *, int) { return 0; }
ULONG DiceZero(ULONG) { return 0; }
std::time_t FixedClock() { return 1700000000; }

struct Row {
    const char *name;
    // Sets the stage and pushes the script; full says whether the write
    // will fail (a screen that keeps its page open after a failed Ok needs
    // one more way out then).
    std::function<void(bool full)> script;
    std::function<LONG()> screen;
    LONG leadsTo, leadsToWhenFull;
    const char *lost;  // what the advisor says could not be written
};

const Row kRows[] = {
    {"taxes: the order written on leaving",
     [](bool) {
         Click("Steuern.dat", "JUS1");
         TheWriteComesAtTheNextClick();
         Click("Steuern.dat", "EXIT");
     },
     SteuernScreen, 2, 2, "your orders for this turn"},
    {"granary: the requester's Ok",
     [](bool) {
         ScreenRegion *r = GetScreenRegion("./Data/screendat/KornLager.dat", SR_TITLEBAR | SR_GADGETDATA);
         if (r && r->CountTitleBar)
             Click((r->TitleBar[0].X_Pos1 + r->TitleBar[0].X_Pos2) / 2,
                   (r->TitleBar[0].Y_Pos1 + r->TitleBar[0].Y_Pos2) / 2);
         ClearScreenRegion(r);
         Click("KornLagerReq.dat", "UP00");
         TheWriteComesAtTheNextClick();
         Click("KornLagerReq.dat", "OKOK");
         Click("KornLager.dat", "EXIT");
     },
     KornlagerScreen, 39, 39, "your orders for this turn"},
    {"luxury goods: Ok",
     [](bool full) {
         Click(300, 60 + 6);  // the first line
         Click("Luxus.dat", "RE00");
         TheWriteComesAtTheNextClick();
         Click("Luxus.dat", "OKOK");
         if (full) Click("Luxus.dat", "EXIT");
     },
     LuxusScreen, 39, 39, "the realm's files"},
    {"building: an order and Ok",
     [](bool full) {
         Click("Bau.dat", "OK00");
         TheWriteComesAtTheNextClick();
         Click("Bau.dat", "OKOK");
         if (full) Click("Bau.dat", "EXIT");
     },
     BauScreen, 39, 39, "your orders for this turn"},
    {"barracks: training and Ok",
     [](bool full) {
         Click("Kaserne.dat", "TRAI");
         Click(150, 104);  // the guard's head line
         for (int i = 0; i < 3; ++i) Click("KaserneReq2.dat", "R200");
         Click("KaserneReq2.dat", "B200");
         TheWriteComesAtTheNextClick();
         Click("KaserneReq2.dat", "OK02");
         if (!full) PushEscape();  // a failed Ok leaves to the town by itself
     },
     [] { return (LONG)KaserneScreen(); }, 39, 39, "your orders for this turn"},
    {"harbour: a repair ordered",
     [](bool) {
         Click("Hafen.dat", "REPA");
         ClickFirstLineOf("HafenSchiffsRepReq.dat", "B100");
         Click("HafenSchiffsRepReq.dat", "R100");
         TheWriteComesAtTheNextClick();
         Click("HafenSchiffsRepReq.dat", "OK00");
         Click("Hafen.dat", "STAD");
     },
     HafenScreen, 39, 39, "the realm's files"},
    {"market: the own offer withdrawn and Ok",
     [](bool full) {
         ClickLine(271, 306, 0, FontRows("Fonts/XHelvetica9.fnt", 10));  // the demo's own offer
         Click("Handel.dat", "SX20");
         TheWriteComesAtTheNextClick();
         Click("Handel.dat", "OKOK");
         if (full) Click("Handel.dat", "EXIT");
     },
     HandelsScreen, 39, 39, "your orders for this turn"},
    {"diplomat: vassalage offered",
     [](bool) {
         Click("DiplomatieMain.dat", "CH02");
         const Rechteck r = RectangleOf("Diplomatie2.dat", 0);
         ClickLine(r.X0, r.Y0, 1, FontRows("Fonts/XHelvetica11.fnt", 12));  // Fremdland
         TheWriteComesAtTheNextClick();
         Click("Diplomatie2.dat", "BU30");
         PushEscape();
         PushEscape();
     },
     DiplomatScreen, 2, 2, "your orders for this turn"},
    {"diplomat: a contract cancelled",
     [](bool) {
         Click("DiplomatieMain.dat", "CH03");
         const Rechteck r = RectangleOf("Diplomatie3.dat", 0);
         ClickLine(r.X0, r.Y0, 0, FontRows("Fonts/XHelvetica11.fnt", 12));  // the neighbour's trade offer
         Click("Diplomatie3.dat", "LE30");  // wraps to the last line, the liege's affirmation
         TheWriteComesAtTheNextClick();
         Click("Diplomatie3.dat", "BU31");
         PushEscape();
         PushEscape();
     },
     DiplomatScreen, 2, 2, "your orders for this turn"},
    {"letters: a new letter sent from the tavern",
     [](bool) {
         Click("TaverneOffchatReq.dat", "B003");
         Click("TaverneOffchatReq.dat", "B001");
         PushText("Markttag");
         PushKey(SDLK_RETURN, 13);
         PushText("Kommt alle");
         TheWriteComesAtTheNextClick();
         Click("TaverneOffchatReq.dat", "BU40");
         Click("TaverneOffchatReq.dat", "EXIT");
     },
     [] { return (LONG)TaverneOfflineChat(); }, 0, 0, "the realm's files"},
    {"options: the pointer page's Ok",
     [](bool) {
         Click("Optionen3.dat", "CURS");
         TheWriteComesAtTheNextClick();
         Click("Optionen3.dat", "OKOK");
     },
     Option3Screen, 2, 2, "the options"},
    {"title: SAVE",
     [](bool) {
         PushKey(SDLK_RETURN, 13);  // the debug notice
         TheWriteComesAtTheNextClick();
         Click("Titel.dat", "SAVE");
         Click(20, 20);  // off the gadgets: on to the realm
     },
     TitelScreen, 2, 2, "the saved game"},
    {"title: a new game puts the realm away first",
     [](bool) {
         PushKey(SDLK_RETURN, 13);  // the debug notice
         TheWriteComesAtTheNextClick();
         Click("Titel.dat", "NEU0");
         PushKey(SDLK_RETURN, 13);  // yes, a new game
     },
     TitelScreen, 32, 2, "the saved game"},
    {"sign-up: a kept form sent again",
     [](bool) {
         st_INIT rec = NewSignupRecord();
         SetSignupField(rec.SpielName, "Karolus");
         SetSignupField(rec.Email, "karl@example.org");
         if (!SaveChunk2File("Data/I0004711.vek", &rec)) std::printf("\n@@script the kept form not written\n");
         CheckPrefsWrite(11, 4711);
         CheckPrefsWrite(0, 3);  // straight to the form
         TheWriteComesAtTheNextClick();
         Click(400, 465);  // register
         Click(530, 465);  // not online: the form again, which is left
     },
     InitScreen, 1, 1, "the realm's files"},
};

// What every screen of the rows expects of the program around it: the demo
// realm's player in his capital, offline, with a fixed clock and dice, and
// the screens' own boxes answered Ok without being shown.
void SetTheStage()
{
    UseKavorGadgetPainter();
    FadeDelayHook = [](ULONG) {};
    PlayerInfo.SpielerID = 7;
    PlayerInfo.AktStadtID = 0;
    PlayerInfo.Event = 0;
    PlayerInfo.ForumServer[0] = 0;
    WirtschaftDialogHooks = {Say, ShowText, [](ULONG, const char *) { return (LONG)0; }};
    BauDialogHooks = {Say, SayOk, ShowText, [](const char *, const char *, UWORD, const char *) { return (LONG)-1; },
                      [](char *, const char *, const char *) -> char * { return nullptr; }};
    KaserneDialogHooks = {Say, SayOk, [](char *, const char *, const char *, ULONG) -> char * { return nullptr; },
                          ShowText};
    HafenDialogHooks = {Say, SayOk, Say};
    HafenWuerfel = DiceZero;
    BauWuerfel = DiceZero;
    MarktWuerfelHook = DiceZero;
    HandelMeldungHook = AnswerOk;
    HandelUhrHook = FixedClock;
    VertragMeldungHook = AnswerOk;
    VertragUhrHook = FixedClock;
    BriefMeldungHook = Say;
    TaverneMeldungHook = Say;
    UserSystem.TCPIP_ID = 0;
    UserSystem.OP.TCPIP_Flags = TRANSPORT_MAIL;
    NetResolveHook = [](const char *, ULONG *) -> BOOL { return 0; };
    NetChiefMessageHook = nullptr;
    NetCfg.ProbeWaits = 1;
    NetCfg.ProbeWaitTicks = 1;
    GameMailClock = FixedClock;
    std::snprintf(UserSystem.OP.InterSMTPName, sizeof UserSystem.OP.InterSMTPName, "smtp.example.org");
}

// The child: runs the row, then waits for the player once as the next
// screen would, and prints what it found as "@@" lines. What it sets of the
// program's hooks and records ends with it.
int RunRow(const Row &row, bool full, int depth)
{
    alarm((unsigned)(120 * SlowFactor()));  // a script that misses a way out must not hang the test
    SdlScreen screen(depth);
    if (!screen.Ok()) return 2;
    TakeWriteFailure(nullptr);
    SetTheStage();
    gFull = full;
    WriteFailureMessageHook = [](const char *text) { gTold.push_back(text); };
    GetKeyClickHook = AtPress;
    row.script(full);
    const LONG next = row.screen();
    const ULONG left = GetKey(GETKEY_POLL);
    std::printf("\n@@next %ld\n@@armed %d\n@@left %lu\n", (long)next, gArmed ? 1 : 0, (unsigned long)left);
    for (const std::string &t : gTold) std::printf("\n@@told %s\n", t.c_str());
    if (gArmed) std::printf("\n@@changed %s\n", Differ(gAtClick, WorkingFiles()).c_str());
    return 0;
}

// ---- the parent's side -------------------------------------------------------

struct Outcome {
    int status = -1;
    long next = -1;
    bool armed = false;
    unsigned long left = 0;
    std::vector<std::string> told;
    std::string changed;
    std::string printed;
};

Outcome RunInChild(const Row &row, bool full, int depth = 8)
{
    ScratchDir dir;
    CopyDemoGameFiles(".");
    Outcome o;
    // The limit comes where the row's script puts it (its click, or the
    // screen's opening for the caches), not at the child's start: setting up
    // the display and entering a screen may write legitimately.
    o.status = WithFileLimit(RLIM_INFINITY, [&] { return RunRow(row, full, depth); }, &o.printed);
    std::istringstream lines(o.printed);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("@@", 0) != 0) continue;
        const size_t space = line.find(' ');
        const std::string key = line.substr(2, space - 2);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "next") o.next = std::stol(value);
        else if (key == "armed") o.armed = value == "1";
        else if (key == "left") o.left = std::stoul(value);
        else if (key == "told") o.told.push_back(value);
        else if (key == "changed") o.changed = value;
        else ADD_FAILURE() << "the script: " << value;
    }
    return o;
}

// The end of what a child printed, for a failure's message.
std::string Tail(const std::string &printed)
{
    return printed.size() > 1500 ? printed.substr(printed.size() - 1500) : printed;
}

// Whether the child ran to its end past the row's write; a failure when not.
bool Reached(const Outcome &o)
{
    if (o.status == 0 && o.armed) return true;
    ADD_FAILURE() << "the child ended with " << o.status << (o.armed ? "" : " before the row's write") << "\n"
                  << Tail(o.printed);
    return false;
}

TEST(WriteFailures, EachActionTellsItsLostWriteOnceAndLeavesTheFilesAsTheyWere)
{
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name);
        for (bool full : {true, false}) {
            SCOPED_TRACE(full ? "the disk full at the click" : "room on the disk");
            const Outcome o = RunInChild(row, full);
            if (!Reached(o)) continue;
            EXPECT_EQ(o.next, full ? row.leadsToWhenFull : row.leadsTo) << Tail(o.printed);
            EXPECT_EQ(o.left, KEY_NOEVENT) << "input was left over";
            if (full) {
                EXPECT_EQ(o.told.size(), 1u) << ::testing::PrintToString(o.told) << "\n" << Tail(o.printed);
                for (const std::string &t : o.told)
                    EXPECT_EQ(t, std::string("My Lord, ") + row.lost +
                                     " could not be written: the disk is full. Everything stays as it was before.");
                EXPECT_EQ(o.changed, "") << "files changed although nothing could be written";
            } else {
                EXPECT_TRUE(o.told.empty()) << ::testing::PrintToString(o.told);
                EXPECT_NE(o.changed, "") << "the action wrote nothing";
            }
        }
    }
}

// The caches a first visit writes only spare the next visit some work: on
// a full disk the screen is shown all the same, its way back returns and
// the player is told nothing. The battle news at 32 bits writes its
// converted pictures and the battle list; the town, whose picture the demo
// set has not drawn yet, draws it and keeps it in its .image file at either
// depth. With room the same visit writes them, which shows that
// the visit reaches them.
TEST(WriteFailures, ACacheAFirstVisitCannotWriteIsNotTold)
{
    const Row news = {"battle news: the converted pictures and the battle list",
                      [](bool) {
                          TheWritesComeFromTheStart();
                          Click("Nachrichten.dat", "EXIT");
                      },
                      NachrichtenScreen, 2, 2, nullptr};
    const Row town = {"town: the picture drawn and kept",
                      [](bool) {
                          TheWritesComeFromTheStart();
                          Click("Stadt.dat", "EXIT");
                      },
                      StadtScreen, 2, 2, nullptr};
    struct Visit {
        const Row &row;
        int depth;
        std::vector<std::string> written;  // what the visit with room makes
    };
    const Visit visits[] = {
        {news, 32, {".RAW (new)", std::string(ARMY_CSV) + " (new)"}},
        {town, 8, {".image (new)"}},
        {town, 32, {".image (new)"}},
    };
    for (const Visit &v : visits) {
        SCOPED_TRACE(std::string(v.row.name) + " at " + std::to_string(v.depth) + " bits");
        for (bool full : {true, false}) {
            SCOPED_TRACE(full ? "the disk full" : "room on the disk");
            const Outcome o = RunInChild(v.row, full, v.depth);
            if (!Reached(o)) continue;
            EXPECT_EQ(o.next, v.row.leadsTo) << Tail(o.printed);
            EXPECT_EQ(o.left, KEY_NOEVENT) << "input was left over";
            EXPECT_TRUE(o.told.empty()) << ::testing::PrintToString(o.told);
            if (full) {
                EXPECT_EQ(o.changed, "") << "files changed although nothing could be written";
            } else {
                for (const std::string &w : v.written)
                    EXPECT_NE(o.changed.find(w), std::string::npos) << "no " << w << " among " << o.changed;
            }
        }
    }
}

}  // namespace
