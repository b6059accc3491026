// The turn upload: the pool's chunk order and stamp, the version gate, the
// send over a packet stand-in and what stays on disk in every outcome.
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <gtest/gtest.h>

#include "../net/nettest.h"
#include "common/killtrace.h"
#include "net/net.h"
#include "platform/files.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/strings.h"
#include "platform/catalog.h"
#include "platform/system.h"
#include "store/store.h"
#include "world/okjournal.h"
#include "transportfixture.h"

using namespace turntest;
using namespace nettest;
using vektest::ScratchDir;

namespace {

// A one-character string holding a zero byte; every command the game listener reads ends with it,
// and every reply it writes appends it.
const std::string NUL(1, '\0');
// The fixed time the mail clock returns while Servers is alive; the main test expects its four
// bytes, most significant first, at offset 30 of the unpacked turn.
const std::time_t NOW = 0x5A0B0C0D;

// The web script's answer to every query.
struct WebPeer {
    // Text sent after the reply headers; the tests put the version number here that the upload
    // checks, "59" to go on or "60" to refuse.
    std::string body;
    int queries = 0;
    // Serves one request per call: it reads up to the blank line that ends the request headers,
    // ignores anything after it and always answers 200 with body.
    void Serve(int fd)
    {
        ReadUntil(fd, "\r\n\r\n");
        ++queries;
        WriteAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
    }
};

// The game server taking one hand-in.
struct GamePeer {
    std::string block;
    // Loops over zero-terminated commands and acknowledges each one; a +PUT is followed by a raw
    // block of the announced length, which is kept and acknowledged a second time, and +QUI or a
    // closed connection ends the loop.
    void Serve(int fd)
    {
        for (;;) {
            std::string cmd = ReadUntil(fd, NUL);
            // An empty read, or one not ending in the terminator, means the connection closed
            // before a whole command arrived.
            if (cmd.empty() || cmd.back() != '\0') return;
            WriteAll(fd, "+ACK" + NUL);
            if (cmd.rfind("+PUT", 0) == 0) {
                // substr(5) skips "+PUT" and one separator character before the decimal count, so
                // "+PUT 1234" reads 1234 bytes; a later PUT would replace the kept block.
                block = ReadCount(fd, std::stoul(cmd.substr(5)));
                WriteAll(fd, "+ACK" + NUL);
            }
            if (cmd.rfind("+QUI", 0) == 0) return;
        }
    }
};

// A realm ready to send: both pools, map preferences, goods, one letter.
void Realm()
{
    // Builds what a successful upload needs: a KORN/LAND pair in the incoming pool, four chunks in
    // the outgoing pool, a MOVE chunk in the map preferences, one goods record, one 300-byte
    // letter and preference slots 8, 6, 7 and 15.
    PutKornLand(POOL_IN, 1203, 1);
    Put(MakeChunk(CN_BAUE, 2), POOL_OUT);
    Put(AllocChunk(CN_FORS, 0, 1), POOL_OUT);
    Put(MakeChunk(CN_INIT, sizeof(st_INIT) - 12), POOL_OUT);
    Put(MakeChunk(CN_SHIP, 4), POOL_OUT);
    Put(MakeChunk(CN_MOVE, 2), "./Data/MapPrefs.vek");
    PutWares({st_WARE_EXT{5, 0, 3, 10, 0, 0, 0, 0, 0, 0}});
    // The letter's name and byte size reappear in SENT_LETTERS_LIST after a sent turn, as
    // "000004d2_00.smal 300".
    vektest::WriteText("Data/MailOut/000004d2_00.smal", std::string(300, 'L'));
    CheckPrefsWriteText(8, "me@home.test");
    CheckPrefsWriteText(6, "Ada");
    CheckPrefsWriteText(7, "Lov");
    // Slot 15 starts at 4: a sent turn leaves 5, and every unsent outcome leaves 4.
    CheckPrefsWrite(15, 4);
    std::snprintf(PlayerInfo.ForumURL, sizeof PlayerInfo.ForumURL, "http://forum.test/");
}

// For its lifetime, points the web and game server strings at the test's listeners, selects the
// game-server transport and pins the mail clock to NOW; the destructor copies the saved strings
// back and restores std::time as the clock.
struct Servers {
    char web[64], game[256];
    Servers(const std::string &w, const std::string &g)
    {
        std::memcpy(web, NetCfg.WebServer, sizeof web);
        std::memcpy(game, NetCfg.GameServer, sizeof game);
        std::snprintf(NetCfg.WebServer, sizeof NetCfg.WebServer, "%s", w.c_str());
        std::snprintf(NetCfg.GameServer, sizeof NetCfg.GameServer, "%s", g.c_str());
        UserSystem.OP.TCPIP_Flags = TRANSPORT_GAMESERVER;
        GameMailClock = [] { return NOW; };
    }
    ~Servers()
    {
        std::memcpy(NetCfg.WebServer, web, sizeof web);
        std::memcpy(NetCfg.GameServer, game, sizeof game);
        GameMailClock = [] { return std::time(nullptr); };
    }
};

// True if any text shown during the run equals the localised string, compared as std::string
// against what GetString returns.
bool Said(const LocStr &s)
{
    for (const auto &t : Seen.texts)
        if (t == GetString(&s)) return true;
    return false;
}

}  // namespace

TEST(ResidenzUpload, SentTurnInItsOrderStampedAndCounted)
{
    ScratchDir dir;
    Fakes fakes;
    Realm();
    // An old turn pool with a chunk withdrawn since: it must not go.
    Put(MakeChunk(CN_HERB, 4), "./Data/POP3Out/00001234");
    VekDisplay.VekScreen_Tiefe = 32;
    WebPeer web;
    web.body = "59";
    GamePeer game;
    int result;
    {
        // The listeners and Servers live only in this block, so they leave scope, restoring the
        // configuration and the clock, before any of the checks below run.
        LoopPeer wpeer([&](int fd) { web.Serve(fd); });
        LoopPeer gpeer([&](int fd) { game.Serve(fd); });
        Servers s(wpeer.server(), gpeer.server());
        result = ResidenzUpload();
    }
    // The web listener answers "59", so the version check lets the upload continue, and the game
    // listener keeps the block that was handed in.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(web.queries, 1);
    ASSERT_FALSE(game.block.empty());
    // The block is unpacked into the file "sent". The expected order puts LAND and KORN from the
    // incoming pool ahead of the outgoing chunks and places MOVE from the map preferences between
    // FORS and INIT. The old pool's HERB chunk is absent.
    ASSERT_TRUE(DecrunchOneEmail((const UBYTE *)game.block.data(), (ULONG)game.block.size(), "sent"));
    EXPECT_EQ(ChunkOrder("sent"),
              (std::vector<std::string>{"INFO", "MAIL", "LAND", "KORN", "BAUE", "FORS", "MOVE", "INIT", "SHIP", "WARE"}));
    auto b = vektest::ReadBytes("sent");
    // Bytes 30 to 33 of the unpacked pool hold NOW, most significant byte first.
    EXPECT_EQ(vektest::Bytes(b.begin() + 30, b.begin() + 34), (vektest::Bytes{0x5A, 0x0B, 0x0C, 0x0D}));
    // The first Subject header in the block is the one naming the old pool after "@", so that name
    // is the subject even though none of its chunks went.
    EXPECT_EQ(game.block.find("Subject: @00001234\r\n"), game.block.find("Subject: "));
    // After a successful send the old pool file is gone.
    EXPECT_FALSE(vektest::Exists("Data/POP3Out/00001234"));
    EXPECT_EQ(CheckPrefs(15, PREFS_READ, 0), 5u);
    // The first text shown carries the new count, 5.
    EXPECT_EQ(Seen.texts.front(), std::string(GetString(&_VEK_RESIDOWNLOAD_BEARBEITESPIELZUG)) + " 5");
    EXPECT_TRUE(Said(_VEK_NVC_MAILSEND));
    EXPECT_EQ(Seen.confirmed, 1);
    // Every box that opened also closed, and the map was unlocked and set up once each.
    EXPECT_EQ(Seen.opened, Seen.closed);
    EXPECT_EQ(Seen.mapUnlocks, 1);
    EXPECT_EQ(Seen.mapSetups, 1);
    // The sent-letters list holds one line: the letter's name and its size in bytes.
    auto list = vektest::ReadBytes(SENT_LETTERS_LIST);
    EXPECT_EQ(std::string(list.begin(), list.end()), "000004d2_00.smal 300\n");
}

TEST(ResidenzUpload, OutcomesThatDoNotSend)
{
    // Each row is run on a fresh realm and must end without the turn reaching any game server.
    struct Row {
        const char *name;
        std::string body;      // the web script's version
        int flags;             // transport bits
        // offline points both probe hosts at a name under the reserved .invalid domain; noBox
        // makes the box opener return null; noLand drops LAND from the incoming pool; noAddress
        // empties slot 8.
        bool offline, noBox, noLand, noAddress;
        // The value ResidenzUpload must return: 0 for a too-old client, no box, no LAND or no
        // address, and 1 when there is no transport or no connection.
        int result;
        // Whether Data/POP3Out/00001234 survives; only the no-box and no-LAND rows lose it.
        bool poolStays;
        // When set, a text that must have been shown during the run.
        const LocStr *said;
    } rows[] = {
        {"client too old", "60", TRANSPORT_GAMESERVER, false, false, false, false, 0, true, &_VEK_RESIDENZ_CLIENT_ALT},
        {"no transport: not sent", "59", 0, false, false, false, false, 1, true, &_VEK_NVC_MAILNOTSEND},
        {"not online: kept for later", "59", TRANSPORT_GAMESERVER, true, false, false, false, 1, true, nullptr},
        {"no box", "59", TRANSPORT_GAMESERVER, false, true, false, false, 0, false, nullptr},
        {"no LAND in either pool", "59", TRANSPORT_GAMESERVER, false, false, true, false, 0, false, nullptr},
        {"no address", "59", TRANSPORT_GAMESERVER, false, false, false, true, 0, true, nullptr},
    };
    // The web listener answers with the row's version, and the game server address is a port from
    // FreePort on which the test starts no listener.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ScratchDir dir;
        Fakes fakes;
        Realm();
        if (r.noLand) RemChunkPool(ID_LAND, POOL_IN);
        if (r.noAddress) CheckPrefsWriteText(8, "");
        if (r.noBox) TurnBoxHooks.Open = [](const char *) -> APTR { return nullptr; };
        if (r.offline) {
            std::snprintf(NetCfg.ProbeHost1, sizeof NetCfg.ProbeHost1, "probe.invalid");
            std::snprintf(NetCfg.ProbeHost2, sizeof NetCfg.ProbeHost2, "probe.invalid");
            NetCfg.ProbeWaits = 1;
        }
        WebPeer web;
        web.body = r.body;
        GamePeer game;
        int result;
        {
            LoopPeer wpeer([&](int fd) { web.Serve(fd); });
            Servers s(wpeer.server(), "127.0.0.1:" + std::to_string(FreePort()));
            // Set after Servers, whose constructor always selects the game-server transport, so
            // that a row's own flags, 0 included, take effect.
            UserSystem.OP.TCPIP_Flags = (UBYTE)r.flags;
            result = ResidenzUpload();
        }
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(vektest::Exists("Data/POP3Out/00001234"), r.poolStays);
        // Without a send, the count in slot 15 stays at 4.
        EXPECT_EQ(CheckPrefs(15, PREFS_READ, 0), 4u);
        if (r.said) {
            EXPECT_TRUE(Said(*r.said));
        }
        // None of these outcomes writes the sent-letters list.
        EXPECT_FALSE(vektest::Exists(SENT_LETTERS_LIST));
        EXPECT_EQ(Seen.opened, Seen.closed);
    }
}

// A market's Ok that put the orders pool in place and then found no room,
// and whose roll-back could not finish: the orders would carry the gold
// spent without the goods. No upload sends them while the journal lives,
// nor while a decided load is unfinished; once the journal can go back, the
// upload takes the change back first and sends the orders as they were.
TEST(ResidenzUpload, NothingLeavesWhileAChangeIsLeftHalfMade)
{
    // The traced run works only where KillTraceAvailable says so; on other systems the test is
    // skipped.
    if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
    ScratchDir dir;
    Fakes fakes;
    Realm();
    const char *dateien[] = {POOL_OUT, "./Data/WarenChunk.vek"};
    // The journal is opened over the orders pool and the goods file before the orders change, so a
    // roll-back puts back both files as they were at this point.
    ASSERT_TRUE(OkJournalBegin(dateien, 2));
    PutKornLand(POOL_OUT, 1203, 1, 450);  // the gold spent
    struct Fall {
        const char *name;
        const char *laden;  // the note of a decided load, when there is one
        int failError;      // the roll-back's first put-back refused with this, or 0
        const char *text;
    } const faelle[] = {
        {"a roll-back refused", nullptr, EROFS,
         "My Lord, the orders were not sent: your last order was only partly carried out and could not be taken back "
         "yet. The next start or download tries again."},
        {"a load not finished", "Game/.laden.bereit", 0,
         "My Lord, the orders were not sent: the saved game was not loaded to its end. The next start tries again."},
    };
    // Each case runs the upload inside RunTraced with every written path recorded; the journal is
    // left in place between cases.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.laden) {
            vektest::MakeDirs("Game");
            vektest::WriteText(f.laden, "");
            ASSERT_TRUE(vektest::Exists(f.laden));
        }
        vektest::TracePlan plan;
        // Failure is armed only for the refused roll-back case, where the first write under
        // OkJournal/ fails once with EROFS. The load case leaves failOn at 0 and counts on its
        // note file.
        plan.failOn = f.failError ? (unsigned)vektest::KILL_ALL : 0u;
        plan.failAt = "OkJournal/";
        plan.failCount = 1;
        plan.failError = f.failError ? f.failError : EROFS;
        plan.record = true;
        // The lambda passed to RunTraced captures nothing, so it reads the case's expected text
        // through this static.
        static const char *text;
        text = f.text;
        const vektest::KillResult r = vektest::RunTraced(plan, [] {
            Seen.texts.clear();
            // A nonzero return means the turn went out (status 11); any shown texts other than
            // exactly the one expected message give status 12.
            if (ResidenzUpload() != 0) return 11;
            return Seen.texts == std::vector<std::string>{text} ? 1 : 12;
        });
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << "11 sent, 12 another box";
        // No recorded write target names the orders pool file, so nothing was packed for sending.
        for (const std::string &t : r.targets) EXPECT_EQ(t.find("POP3Out/00001234"), std::string::npos) << t;
        EXPECT_TRUE(OkJournalPending());
        // The note is deleted so that neither the next case nor the final send finds an unfinished
        // load.
        if (f.laden) DeleteFile(f.laden);
    }
    WebPeer web;
    web.body = "59";
    GamePeer game;
    {
        LoopPeer wpeer([&](int fd) { web.Serve(fd); });
        LoopPeer gpeer([&](int fd) { game.Serve(fd); });
        Servers s(wpeer.server(), gpeer.server());
        // With no note and nothing refused, this upload takes the journal back before it packs and
        // sends.
        EXPECT_EQ(ResidenzUpload(), 1);
    }
    EXPECT_FALSE(OkJournalPending());
    ASSERT_TRUE(DecrunchOneEmail((const UBYTE *)game.block.data(), (ULONG)game.block.size(), "sent"));
    auto *land = (st_LAND *)LoadChunk2Mem(ID_LAND, "sent");
    ASSERT_NE(land, nullptr);
    const ULONG gold = land->AnzGold;  // a packed record's field: read, never bound
    // 500, and not the 450 put into the orders pool after the journal began, shows that the change
    // was undone before the orders were packed.
    EXPECT_EQ(gold, 500u);
    FreeVec(land);
}

namespace {

std::string killIn;  // the hook in which the child ends
// The step hooks as they were before run replaced them; the killing wrappers call through these.
BOOL (*harvestHook)();
BOOL (*mailHook)(const char *, const char *);
// Ends the process with status 9 before any harvest when killIn is "harvest"; otherwise it returns
// what the saved hook returns.
BOOL KillingHarvest()
{
    if (killIn == "harvest") _exit(9);
    return harvestHook();
}
// Lets the mail step run to its end and only then exits with status 9 when killIn is "letters", so
// the step's output is on disk but the upload never goes on.
BOOL KillingMailChunk(const char *pool, const char *dir)
{
    BOOL ok = mailHook(pool, dir);
    if (killIn == "letters") _exit(9);
    return ok;
}

}  // namespace

TEST(ResidenzUpload, KilledAtEachStepSendsTheSameTurnWholeWhenRunAgain)
{
    struct Outcome {
        // Every path in the scratch directory, with its content, after the last upload, as Tree
        // lists it.
        std::vector<std::pair<std::string, std::string>> tree;
        std::vector<std::string> turns;  // unpacked pools the game server took
    };
    // Runs one scenario in a fresh directory. With an empty kill it uploads once. Otherwise a
    // forked child uploads and is cut off at the named step, and the parent then uploads again. It
    // returns the turns the listener accepted and the final directory tree.
    auto run = [](const std::string &kill) {
        ScratchDir dir;
        Fakes fakes;
        Realm();
        harvestHook = TurnStepHooks.GetHarvestFromMapCult;
        mailHook = TurnStepHooks.CreateMailChunk;
        TurnStepHooks.GetHarvestFromMapCult = KillingHarvest;
        TurnStepHooks.CreateMailChunk = KillingMailChunk;
        std::vector<std::string> blocks;
        std::mutex lock;
        // The child's pid, used only in the "send" case; it is set to -1 after the kill so that
        // the parent's later PUT is accepted normally.
        std::atomic<pid_t> child{0};
        auto serve = [&](int fd) {
            for (;;) {
                std::string cmd = ReadUntil(fd, NUL);
                if (cmd.empty() || cmd.back() != '\0') return;
                if (cmd.rfind("+PUT", 0) == 0) {
                    WriteAll(fd, "+ACK" + NUL);
                    std::string block = ReadCount(fd, std::stoul(cmd.substr(5)));
                    // In the "send" case the child is killed after its block has been read but
                    // before the second acknowledgement, and that block is dropped.
                    if (kill == "send" && child.load() > 0) {
                        ::kill(child.load(), SIGKILL);  // gone before the acknowledgement
                        child = -1;
                        return;
                    }
                    std::lock_guard<std::mutex> g(lock);
                    blocks.push_back(block);
                }
                WriteAll(fd, "+ACK" + NUL);
                if (cmd.rfind("+QUI", 0) == 0) return;
            }
        };
        Outcome out;
        {
            LoopPeer gpeer(serve, kill.empty() ? 1 : 2, false);
            Servers s("127.0.0.1:" + std::to_string(FreePort()), gpeer.server());
            if (!kill.empty()) {
                killIn = kill;
                // Flushing before fork leaves the child with no buffered output it could write a
                // second time.
                std::fflush(stdout);
                pid_t pid = fork();
                if (pid == 0) {
                    ResidenzUpload();
                    _exit(0);
                }
                // Only the "send" case needs the pid, because the listener kills the child itself
                // there; the other cases end through the wrappers' _exit(9).
                if (kill == "send") child = pid;
                gpeer.Serve();
                int status = 0;
                waitpid(pid, &status, 0);
                // Ended where the test ended it: a crash is no kill.
                if (kill == "send")
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << kill << " " << status;
                else
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << kill << " " << status;
                // killIn is still set in the parent after the fork, so it must be cleared before
                // the parent's own upload or the wrappers would end the test process.
                killIn.clear();
            }
            gpeer.Serve();
            // The rerun must succeed whatever the cut left behind.
            EXPECT_EQ(ResidenzUpload(), 1) << kill;
        }
        for (const auto &b : blocks) {
            EXPECT_TRUE(DecrunchOneEmail((const UBYTE *)b.data(), (ULONG)b.size(), "turn.out"));
            auto bytes = vektest::ReadBytes("turn.out");
            out.turns.push_back(std::string(bytes.begin(), bytes.end()));
            DeleteFile("turn.out");
        }
        out.tree = Tree();
        return out;
    };
    // The uncut run gives the turn and tree every cut run must match.
    const Outcome reference = run("");
    ASSERT_EQ(reference.turns.size(), 1u);
    for (const char *kill : {"harvest", "letters", "send"}) {
        SCOPED_TRACE(kill);
        Outcome o = run(kill);
        ASSERT_EQ(o.turns.size(), 1u);  // the cut hand-in was never acknowledged, so it does not count
        // The turn sent after any cut is byte for byte the uncut one, and the directory ends up
        // identical.
        EXPECT_TRUE(o.turns[0] == reference.turns[0]);
        EXPECT_TRUE(o.tree == reference.tree);
    }
}
