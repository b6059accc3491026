// Whole turns on loopback: the stand-in game server answers the demo realm
// through opensmtpd into dovecot's maildir (and once on "+GET"); the client
// fetches, applies, and sends its orders to the turn mailbox, where the
// stand-in checks each one.
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../net/nettest.h"
#include "common/killtrace.h"
#include "gameserver.h"
#include "mainloop.h"
#include "net/gamemail.h"
#include "net/net.h"
#include "platform/files.h"
#include "platform/gamevalues.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/system.h"
#include "store/store.h"
#include "ui/dialogs.h"
#include "transportfixture.h"

using namespace turntest;
using namespace nettest;
namespace fs = std::filesystem;

namespace {

const std::time_t START = 1167609599;  // Sun, 31 Dec 2006 23:59:59

struct MailSettings {
    OptionenPrefs op = UserSystem.OP;
    GameMailConfig cfg = GameMailCfg;
    MailSettings(int smtp, int pop)
    {
        std::snprintf(UserSystem.OP.InterSMTPName, 40, "127.0.0.1:%d", smtp);
        std::snprintf(UserSystem.OP.InterPOPName, 40, "127.0.0.1:%d", pop);
        std::snprintf(UserSystem.OP.InterUsername, 40, "player");
        std::snprintf(UserSystem.OP.InterPassword, 40, "secret");
        UserSystem.OP.SMTPUsername[0] = UserSystem.OP.SMTPPassword[0] = 0;
        std::snprintf(GameMailCfg.TurnMailbox, sizeof GameMailCfg.TurnMailbox, "turns@game.test");
        std::snprintf(GameMailCfg.ArchiveMailbox, sizeof GameMailCfg.ArchiveMailbox, "archive@game.test");
    }
    ~MailSettings()
    {
        UserSystem.OP = op;
        GameMailCfg = cfg;
        GameMailClock = [] { return std::time(nullptr); };
    }
};

ULONG PoolPlayer(const char *pool)
{
    auto *info = (st_INFO *)LoadChunk2Mem(ID_INFO, pool);
    ULONG id = info ? info->SpielerID : 0;
    FreeVec(info);
    return id;
}

UWORD PoolQuarter(const char *pool)
{
    auto *korn = (st_KORN *)LoadChunk2Mem(ID_KORN, pool);
    UWORD q = korn ? (UWORD)(korn->Jahr * 4 + korn->Quartal) : 0;
    FreeVec(korn);
    return q;
}

int Files(const std::string &dir)
{
    int n = 0;
    std::error_code ec;
    for (auto &e : fs::directory_iterator(dir, ec)) (void)e, ++n;
    return n;
}

}  // namespace

TEST(TurnCycle, ThreeQuartersOverRealMailServers)
{
    Rig rig;
    const int smtp = FreePort(), pop = FreePort();
    NET_START_OR_SKIP(rig, "dovecot", pop);
    NET_START_OR_SKIP(rig, "opensmtpd", smtp);
    vektest::ScratchDir dir;
    vektest::MakeDemoData(".");
    TurnSteps real = TurnStepHooks;
    Fakes fakes;
    // The realm's own routines where they exist; recorded stand-ins elsewhere.
    if (real.ChunkMachine) TurnStepHooks = real;
    MailSettings settings(smtp, pop);
    const ULONG player = PoolPlayer(POOL_IN);
    ASSERT_NE(player, 0u);
    PlayerInfo.SpielerID = player;
    CheckPrefsWrite(9, player);
    CheckPrefsWriteText(8, "player@game.test");
    GameServerStandIn server(rig.dir() + "/turns/Maildir");

    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::time_t when = START + 86400 * cycle;
        const UWORD before = PoolQuarter(POOL_IN);
        std::string answer = server.MakeAnswer(POOL_IN, player, when);
        if (cycle < 3) {
            // By mail: the first two fetch attempts of a run ask the mailbox.
            UserSystem.OP.TCPIP_Flags = TRANSPORT_MAIL;
            ASSERT_TRUE(server.MailAnswer(UserSystem.OP.InterSMTPName, answer));
            ASSERT_TRUE(vektest::WaitFor([&] { return Files(rig.Maildir() + "/new") > 0; },
                                         "opensmtpd to deliver the answer into the player's mailbox"));
        } else {
            // From the third attempt the game server is asked directly.
            UserSystem.OP.TCPIP_Flags = TRANSPORT_GAMESERVER;
            std::snprintf(NetCfg.GameServer, sizeof NetCfg.GameServer, "%s", server.ServePackets(answer, 2).c_str());
        }
        PlayerInfo.TryRecvTurn = (UWORD)(cycle - 1);
        ASSERT_TRUE(ResidenzDownload(nullptr, nullptr));
        EXPECT_EQ(PoolQuarter(POOL_IN), before + 1);
        EXPECT_EQ(CheckPrefs(31, PREFS_READ, 0), DateKeyOf(when));
        EXPECT_EQ(vektest::ReadBytes("Data/Statistikdaten.vek").size(), 10u + 40u * (9 + cycle));  // the demo holds nine
        EXPECT_FALSE(vektest::Exists(TURN_JOURNAL));
        EXPECT_EQ(Files(rig.Maildir() + "/new") + Files(rig.Maildir() + "/cur"), 0);  // fetched mails left the server

        // The orders go back: by SMTP to the turn mailbox, the third by "+PUT".
        const std::time_t sent = when + 3600;
        static std::time_t clock;
        clock = sent;
        GameMailClock = [] { return clock; };
        ASSERT_EQ(ResidenzUpload(), 1);
        EXPECT_FALSE(vektest::Exists("Data/POP3Out/" + std::string(8 - std::to_string(player).size(), '0') +
                                     std::to_string(player)));
        auto turns = server.TakeTurns();
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(GameServerStandIn::CheckTurn(turns[0], player, (ULONG)sent), "");
        server.StopPackets();
    }
    EXPECT_EQ(Files(rig.dir() + "/archive/Maildir/new"), 2);  // a copy of each mailed turn
    EXPECT_EQ(CheckPrefs(15, PREFS_READ, 0), 1u);  // counted since the last answer
}

namespace {

TurnSteps realSteps;
int stepCalls = 0, killAt = -1;

// The realm's chunk machine, ended at one call; every answer starts its dice
// afresh, so a repeated answer rolls what the first attempt rolled.
BOOL KillingChunkMachine(const char *path, ULONG flags, ULONG mode)
{
    if (stepCalls++ == killAt) _exit(9);
    if (flags == ChunkBit(CN_INFO)) WuerfelSeed(4711);
    return realSteps.ChunkMachine(path, flags, mode);
}

void CopyRealm(const std::string &from)
{
    for (const char *d : {"Data", "Map"}) fs::copy(from + "/" + d, d, fs::copy_options::recursive);
}

}  // namespace

TEST(TurnCycle, DemoRealmKilledAtEveryStepEndsLikeAnUninterruptedRun)
{
    vektest::ScratchDir top;
    const std::string demo = top.path() + "/demo";
    vektest::MakeDemoData(demo);
    realSteps = TurnStepHooks;
    ASSERT_NE(realSteps.ChunkMachine, nullptr);
    // Two answers of the stand-in: the next quarter and the one after.
    std::string answer1, answer2;
    ULONG player;
    {
        std::error_code ec;
        fs::current_path(demo);
        player = PoolPlayer(POOL_IN);
        GameServerStandIn server(".");
        answer1 = server.MakeAnswer(POOL_IN, player, START + 86400);
        ASSERT_TRUE(DecrunchOneEmail((const UBYTE *)answer1.data(), (ULONG)answer1.size(), "../next.pool"));
        answer2 = server.MakeAnswer("../next.pool", player, START + 2 * 86400);
        fs::current_path(top.path());
    }
    auto run = [&](int kill) {
        std::string where = top.path() + "/run" + std::to_string(kill + 1);
        fs::create_directories(where);
        fs::current_path(where);
        CopyRealm(demo);
        vektest::WriteText("Data/POP3In/" + std::string(8 - std::to_string(player).size(), '0') + std::to_string(player) + ".email", answer1);
        vektest::WriteText("Data/POP3In/" + std::string(8 - std::to_string(player).size(), '0') + std::to_string(player) + ".email.1", answer2);
        Fakes fakes;
        TurnStepHooks = realSteps;
        TurnStepHooks.ChunkMachine = KillingChunkMachine;
        PlayerInfo.SpielerID = player;
        CheckPrefsWrite(9, player);
        stepCalls = 0;
        killAt = kill;
        int status = 0;
        if (kill >= 0) {
            std::fflush(stdout);
            pid_t child = fork();
            if (child == 0) {
                ResidenzDownload(nullptr, nullptr);
                _exit(0);
            }
            waitpid(child, &status, 0);
            killAt = -1;
        }
        if (kill < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 9)) ResidenzDownload(nullptr, nullptr);
        auto tree = Tree();
        fs::current_path(top.path());
        fs::remove_all(where);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, tree);
    };
    const auto reference = run(-1).second;
    ASSERT_FALSE(reference.empty());
    const int steps = stepCalls;
    EXPECT_EQ(steps, 24);
    // Every other chunk step of both answers (the recorded-step test kills at
    // each one; the slow builds take a sample of these); a kill past the last
    // step lets the run through.
    std::vector<int> points;
    for (int half : vektest::KillPoints(steps / 2)) points.push_back(2 * half);
    points.push_back(steps);
    int killed = 0;
    for (int step : points) {
        SCOPED_TRACE(step);
        auto [status, tree] = run(step);
        if (step == steps) {
            EXPECT_EQ(status, 0);
            break;
        }
        ASSERT_EQ(status, 9);
        ++killed;
        EXPECT_TRUE(tree == reference);
    }
    EXPECT_EQ(killed, (int)points.size() - 1);
}

namespace {

const char TOLD[] =
    "My Lord, the new turn could not be stored: the disk is full. It is kept and will be applied when there is room.";
const char TOLD_HALF_APPLIED[] =
    "My Lord, the new turn could not be stored, and what was applied of it could not be taken back yet: the disk is "
    "full. No orders can be sent until it is; the next start or download tries again.";

// The journal's commit and drop begin with the removal of its state.
const std::string JOURNAL_STATE = std::string(TURN_JOURNAL) + "/state";

// The word that follows when a turn's journal stays, and the upload's refusal.
const char JOURNAL_STAYS[] =
    "My Lord, the last turn was only partly applied, and it could not be taken back: the disk is full. No orders can be sent until it is; the next start or download tries again.";
const char NOT_SENT[] = "My Lord, the orders were not sent: the last turn was only partly applied and could not be "
                        "taken back yet. The next start or download tries again.";

// The demo realm and the stand-in's answer for its next quarter; each
// download runs on a copy of them in a traced child of its own, so that no
// run's player record leads the next.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
        vektest::MakeDemoData(demo_);
        realSteps = TurnStepHooks;
        ASSERT_NE(realSteps.ChunkMachine, nullptr);
        fs::current_path(demo_);
        player_ = PoolPlayer(POOL_IN);
        GameServerStandIn server(".");
        answer_ = server.MakeAnswer(POOL_IN, player_, START + 86400);
        fs::current_path(top_.path());
        killAt = -1;
        InRealm([&] {
            const vektest::KillResult whole = vektest::RunDiskFullFrom(0, Download(false));
            ASSERT_TRUE(whole.finished);
            ASSERT_EQ(whole.status, 0);
            ASSERT_FALSE(vektest::Exists(TURN_JOURNAL));
            reference_ = Tree();
            writes_ = whole.targets;
        });
        ASSERT_GT(writes_.size(), 2u);
    }

    std::string Mail() const
    {
        return "Data/POP3In/" + std::string(8 - std::to_string(player_).size(), '0') + std::to_string(player_) + ".email";
    }

    // fn in a fresh copy of the realm with the answer in its mailbox.
    void InRealm(const std::function<void()> &fn)
    {
        const std::string where = top_.path() + "/run";
        fs::create_directories(where);
        fs::current_path(where);
        CopyRealm(demo_);
        vektest::WriteText(Mail(), answer_);
        {
            Fakes fakes;
            TurnStepHooks = realSteps;
            TurnStepHooks.ChunkMachine = KillingChunkMachine;  // killAt -1: seeds the dice only
            PlayerInfo.SpielerID = player_;
            CheckPrefsWrite(9, player_);
            fn();
        }
        fs::current_path(top_.path());
        fs::remove_all(where);
    }

    // A download for a child: 1 when it went as expected, else 10 and what
    // was wrong as bits (1 applied, 2 not told in the box, 4 left to tell).
    static std::function<int()> Download(bool full)
    {
        return [full] {
            const BOOL applied = ResidenzDownload(nullptr, nullptr);
            if (!full) return applied ? 1 : 2;
            const char *told = TurnJournalPending() ? TOLD_HALF_APPLIED : TOLD;
            const int wrong = (applied ? 1 : 0) | (Seen.texts.empty() || Seen.texts.back() != told ? 2 : 0) |
                              (TakeWriteFailure(nullptr) ? 4 : 0);
            return wrong ? 10 + wrong : 1;
        };
    }

    // A download for a child on a disk that fills: 1 when it was not
    // applied and the player was told why, 2 when it was applied (a failure
    // a second way round got past) with nothing to tell, else 10 and what
    // was wrong as bits: 1 applied, but a failure is left; 2 the box did not
    // say the disk is full; 4 a failure left to tell. A journal that stays
    // refuses the orders (else 16), and the start on the same disk takes it
    // back or says why not (else 8).
    static std::function<int()> DownloadOnAFullDisk()
    {
        return [] {
            const BOOL applied = ResidenzDownload(nullptr, nullptr);
            const bool left = TakeWriteFailure(nullptr);
            if (applied) return left ? 11 : 2;
            // A journal that stays is told as a turn half applied, not as one kept.
            const char *told = TurnJournalPending() ? TOLD_HALF_APPLIED : TOLD;
            int wrong = (Seen.texts.empty() || Seen.texts.back() != told ? 2 : 0) | (left ? 4 : 0);
            if (TurnJournalPending()) {
                Seen.texts.clear();
                if (ResidenzUpload() != 0 || Seen.texts != std::vector<std::string>{NOT_SENT}) wrong |= 16;
                WriteFailure failure;
                char text[CHIEF_TEXT_SIZE] = "";
                if (!SettleInterruptedChanges() && TakeWriteFailure(&failure))
                    WriteFailureText(failure, text, sizeof text);
                if (TurnJournalPending() && std::string(text) != JOURNAL_STAYS) wrong |= 8;
                if (!TurnJournalPending() && TakeWriteFailure(nullptr)) wrong |= 4;
            }
            return wrong ? 10 + wrong : 1;
        };
    }

    // The number of the first write to a file whose name holds part, in a
    // run of the same calls as targets.
    static int FirstTo(const std::vector<std::string> &targets, const std::string &part)
    {
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].find(part) != std::string::npos) return (int)i + 1;
        ADD_FAILURE() << "no write to " << part;
        return 1;
    }

    // The number of the first of targets that is exactly name; 0 when none.
    static int CallTo(const std::vector<std::string> &targets, const std::string &name, int from = 0)
    {
        for (size_t i = (size_t)from; i < targets.size(); ++i)
            if (targets[i] == name) return (int)i + 1;
        return 0;
    }

    // The call (of renames and removals) just after the download removed the
    // mail: the journal's commit, so a kill there leaves the journal without
    // the mail in the mailbox.
    int AfterMail()
    {
        std::vector<std::string> changes;
        InRealm([&] { changes = vektest::RunKilledAt(0, Download(false), RENAMES_AND_UNLINKS).targets; });
        for (size_t i = 0; i < changes.size(); ++i)
            if (changes[i].size() >= Mail().size() &&
                changes[i].compare(changes[i].size() - Mail().size(), Mail().size(), Mail()) == 0)
                return (int)i + 2;
        ADD_FAILURE() << "the mail was never removed";
        return 0;
    }

    void KillAfterMail(int afterMail)
    {
        ASSERT_FALSE(vektest::RunKilledAt(afterMail, Download(false), RENAMES_AND_UNLINKS).finished);
        ASSERT_FALSE(vektest::Exists(Mail()));
        ASSERT_TRUE(vektest::Exists(TURN_JOURNAL));
    }

    static constexpr unsigned RENAMES_AND_UNLINKS = vektest::KILL_RENAMES | vektest::KILL_UNLINKS;

    vektest::ScratchDir top_{vektest::KillLoopParent()};
    const std::string demo_ = top_.path() + "/demo";
    ULONG player_ = 0;
    std::string answer_;
    std::vector<std::pair<std::string, std::string>> reference_;  // the realm after an apply with room
    std::vector<std::string> writes_;                              // the files that apply wrote, in order
};

}  // namespace

// The answer applied on a disk that fills part-way, at a spread of its
// writes from the journal's first to the key's: every file is as it was
// (the mail and the key with them), the player is told once why, nothing is
// left to tell, and the same mail applied with room then makes the realm
// that an apply with room from the start makes. The write where the room
// ends fails whole, or (as on ext4) writes part of its bytes first.
TEST_F(FullDisk, AnApplyThatRunsOutOfRoomKeepsTheTurnForTheNextDownload)
{
    EXPECT_NE(writes_.front().find(TURN_JOURNAL + 2), std::string::npos) << writes_.front();
    EXPECT_NE(writes_.back().find("Prefs.vek"), std::string::npos) << writes_.back();
    // The journal's first write, its copy of the mail, the unpacking of the
    // mail into the received pool (the apply's first large write), the first
    // of an early chunk step (the goods), of the fields and of the
    // statistics, the key's, and (but in the slow builds) a spread between.
    const int writes = (int)writes_.size();
    std::set<int> points = {1,
                            FirstTo(writes_, "TurnJournal.new/mail.email"),
                            FirstTo(writes_, "POP3In/.GameChunk"),
                            FirstTo(writes_, "WarenChunk"),
                            FirstTo(writes_, "Map/.C_"),
                            FirstTo(writes_, "Statistikdaten"),
                            writes};
    for (int i = 1; i < 5 && !vektest::SlowBuild(); ++i) points.insert(1 + (int)((long)i * (writes - 1) / 5));
    for (int k : points) {
        for (bool part : {false, true}) {
            SCOPED_TRACE(std::to_string(k) + (part ? ", written in part" : ", failed whole"));
            InRealm([&] {
                const auto before = Tree();
                vektest::TracePlan plan;
                plan.failFrom = k;
                plan.failShort = part;
                const vektest::KillResult full = vektest::RunTraced(plan, Download(true));
                ASSERT_TRUE(full.finished);
                EXPECT_EQ(full.status, 0) << "1 applied, 2 not told in the box, 4 left to tell";
                EXPECT_EQ(TreeDiff(before, Tree()), "") << "the disk filled at write " << k << " of " << writes;
                for (const char *left : {"TurnJournal.new", "TurnJournal.old"})
                    EXPECT_FALSE(vektest::Exists(left)) << left;
                EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
                EXPECT_EQ(TreeDiff(reference_, Tree()), "") << "applied with room after the disk filled at write " << k;
            });
        }
    }
    std::string at;
    for (int k : points) at += " " + std::to_string(k);
    std::printf("a download on a disk that filled at its writes%s of %d\n", at.c_str(), writes);
}

// A whole download, call by call: no file changes while a file written in
// place (the preferences) holds bytes that are not yet on the disk, so a
// power cut anywhere keeps no change without the values written before it.
TEST_F(FullDisk, EveryWriteInPlaceIsOnTheDiskBeforeAnotherFileChanges)
{
    InRealm([&] {
        const vektest::KillResult run = vektest::RunCheckingFlushes(Download(false));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 0);
        std::string unflushed;
        for (const std::string &u : run.unflushed) unflushed += "\n" + u;
        EXPECT_EQ(unflushed, "");
        EXPECT_EQ(TreeDiff(reference_, Tree()), "");
    });
}

// An apply killed after its mail left and repeated on a full disk: when the
// files cannot even be put back, the journal keeps them and the mail; when
// the repeated apply runs out of room, the files go back and the mail
// returns to the mailbox. Either way the player is told, and the next
// download with room makes the realm an uninterrupted apply makes.
TEST_F(FullDisk, ARepeatedApplyThatRunsOutOfRoomKeepsTheMail)
{
    const int afterMail = AfterMail();
    ASSERT_GT(afterMail, 0);
    std::vector<std::string> repeatWrites;
    InRealm([&] {
        KillAfterMail(afterMail);
        repeatWrites = vektest::RunDiskFullFrom(0, Download(false)).targets;
        EXPECT_EQ(TreeDiff(reference_, Tree()), "");
    });
    const struct {
        const char *name;
        int from;            // the repeated download's first write that fails
        bool journalStays;   // the files could not be put back
    } rows[] = {
        {"putting the preferences back", 1, true},
        {"the statistics", FirstTo(repeatWrites, "Statistikdaten"), false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        InRealm([&] {
            const auto before = Tree();
            KillAfterMail(afterMail);
            const vektest::KillResult full = vektest::RunDiskFullFrom(r.from, Download(true));
            ASSERT_TRUE(full.finished);
            EXPECT_EQ(full.status, 0) << "1 applied, 2 not told in the box, 4 left to tell";
            EXPECT_EQ(vektest::Exists(TURN_JOURNAL), r.journalStays);
            if (!r.journalStays) {
                EXPECT_EQ(TreeDiff(before, Tree()), "") << "the mail is not back where it was";
            }
            EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
            EXPECT_EQ(TreeDiff(reference_, Tree()), "");
        });
    }
}

// An answer applied, and one repeated after a kill once its mail left, on a
// disk that fills as ext4 near its end does: a write writes part of its
// bytes and the next fails, and a new name (a folder, a file, a link, a
// rename to a name not there yet) is refused. It fills at one call at a
// time: each of the journal's folders, its first link, the copies, the
// list, the state and the journal's rename, and a spread of the apply's
// files; and it stays full, or has room again after that call (as the
// roll-back freed it). The turn is not applied, the box says the disk is
// full, and the realm is as it was with the mail kept. An apply's roll-back
// needs no room; a repeated apply's may not finish (its mail needs a new
// name to go back, or its put-back had no room): then the journal stays, no
// orders leave, the start on the same disk says why, and a start with room
// takes the turn back. A refusal that a second way round got past (a link
// refused is copied) applies the turn as with room.
TEST_F(FullDisk, ADiskThatRefusesNewNamesTooKeepsTheTurnAndTellsWhy)
{
    constexpr unsigned FULL = vektest::KILL_DATA | vektest::KILL_NAMES;
    const int afterMail = AfterMail();
    ASSERT_GT(afterMail, 0);
    const std::string journalNew = std::string(TURN_JOURNAL) + ".new";
    const std::string copies = std::string(TURN_JOURNAL) + "/files/";
    for (const bool repeated : {false, true}) {
        std::vector<std::string> calls;
        InRealm([&] {
            if (repeated) KillAfterMail(afterMail);
            const vektest::KillResult whole = vektest::RunDiskFullFrom(0, Download(false), FULL);
            ASSERT_EQ(whole.status, 0);
            calls = whole.targets;
        });
        ASSERT_FALSE(calls.empty());
        auto first = [&](const std::function<bool(const std::string &)> &is, int from = 0) {
            for (int i = from; i < (int)calls.size(); ++i)
                if (is(calls[i])) return i + 1;
            ADD_FAILURE() << "no call found from " << from;
            return 1;
        };
        auto holds = [](const std::string &part) {
            return [part](const std::string &t) { return t.find(part) != std::string::npos; };
        };
        auto prefs = [](const std::string &t) {
            const std::string file = "/Data/Prefs.vek";
            return t.size() > file.size() && t.compare(t.size() - file.size(), file.size(), file) == 0 &&
                   t.find(TURN_JOURNAL + 2) == std::string::npos;
        };
        // A new file's places are its making and its first write.
        std::set<int> places;
        int applied = 0;  // the first call of the apply's own
        if (!repeated) {
            for (const char *folder : {"", "/files", "/files/Data", "/files/Data/POP3In", "/files/Data/POP3Out",
                                       "/files/Data/MailIn", "/files/Data/Cities", "/files/Map"})
                places.insert(first([&](const std::string &t) { return t == journalNew + folder; }));
            places.insert(first([&](const std::string &t) { return t.rfind("Data/", 0) == 0; }));  // a link
            for (const char *file : {"/files/Data/Prefs.vek", "/mail.email", "/.list.", "/.state."}) {
                const int at = first(holds(journalNew + file));
                places.insert({at, at + 1});
            }
            const int journalIn = CallTo(calls, journalNew, 1);
            places.insert(journalIn);
            applied = journalIn + 1;
        } else {
            // The put-back: a link of a journal's copy, the preferences in place.
            places.insert(first([&](const std::string &t) { return t.rfind(copies, 0) == 0; }));
            places.insert(first(prefs));
            applied = first(prefs) + 1;
        }
        for (const char *file : {"POP3In/.GameChunk", ".Statistikdaten"}) {
            const int at = first(holds(file), applied);
            places.insert({at, at + 1});
        }
        if (!repeated) places.insert({first(holds("MailIn/."), applied), first(holds("Map/.C_"), applied)});
        places.insert({first(prefs, applied), (int)calls.size()});  // the first and the last preference
        const std::vector<int> ordered(places.begin(), places.end());
        int kept = 0, stays = 0, got = 0;
        for (int i : vektest::KillPoints((int)ordered.size())) {
            const int k = ordered[i];
            for (const int failCount : {0, 1}) {
                SCOPED_TRACE(std::string(repeated ? "repeated" : "applied") + ", full at call " + std::to_string(k) +
                             " of " + std::to_string(calls.size()) + " (" + calls[k - 1] + ")" +
                             (failCount ? ", room again after it" : ", staying full"));
                InRealm([&] {
                    const auto before = Tree();
                    if (repeated) KillAfterMail(afterMail);
                    vektest::TracePlan plan;
                    plan.failOn = FULL;
                    plan.failFrom = k;
                    plan.failCount = failCount;
                    plan.failShort = failCount == 0;  // with room again, the rest of the write would follow
                    const vektest::KillResult full = vektest::RunTraced(plan, DownloadOnAFullDisk());
                    ASSERT_TRUE(full.finished);
                    if (full.status == 2) {
                        ++got;
                        EXPECT_EQ(failCount, 1) << "applied on a disk that stayed full";
                        EXPECT_EQ(TreeDiff(reference_, Tree()), "");
                        return;
                    }
                    EXPECT_EQ(full.status, 0) << "10 + 1 a failure left after an apply, 2 not told in the box, 4 left "
                                                 "to tell, 8 a journal the start left untold, 16 orders not refused";
                    if (vektest::Exists(TURN_JOURNAL)) {
                        ++stays;
                        EXPECT_TRUE(repeated) << "an apply's roll-back needs no room";
                        EXPECT_EQ(SettleInterruptedChanges(), 1);
                    } else {
                        ++kept;
                    }
                    EXPECT_EQ(TreeDiff(before, Tree()), "");
                    for (const char *left : {"TurnJournal.new", "TurnJournal.old"})
                        EXPECT_FALSE(vektest::Exists(left)) << left;
                });
            }
        }
        std::printf("%s on a disk full from %zu of its %zu calls: %d kept, %d journals stayed, %d applied\n",
                    repeated ? "a repeated apply" : "an apply", ordered.size(), calls.size(), kept, stays, got);
    }
}

// A preference file put back in place is on the disk before the put-back's
// next change. A roll-back whose rename of the journal's copy over it is
// refused writes it in place; a power cut comes at its next change, at the
// journal's drop and just after the drop. Without the flush the last would
// leave the old realm with the half-applied turn's quarter in the
// preferences and no journal to undo it, and the kept answer would be
// applied as an old quarter, its steps skipped. A repeated apply, whose
// put-back always writes it in place, is checked call by call.
TEST_F(FullDisk, APreferenceFilePutBackInPlaceIsOnTheDiskBeforeTheNextChange)
{
    const std::string prefsCopy = std::string(TURN_JOURNAL) + "/files/Data/Prefs.vek";
    auto cutOff = [] {
        vektest::TracePlan killed;
        killed.failOn = 0;
        killed.killAtName = "/.Statistikdaten";  // the step's new file, not the journal's link
        return !vektest::RunTraced(killed, Download(false)).finished && vektest::Exists(TURN_JOURNAL);
    };
    auto start = [] { return SettleInterruptedChanges(); };
    vektest::TracePlan refused;
    refused.failOn = vektest::KILL_RENAMES;
    refused.failAt = prefsCopy;
    refused.failCount = 1;
    refused.failError = EIO;
    std::vector<std::string> calls;
    InRealm([&] {
        ASSERT_TRUE(cutOff());
        vektest::TracePlan record = refused;
        record.record = true;
        calls = vektest::RunTraced(record, start).targets;
    });
    // The refused rename, then the calls of the write in place.
    const int rename = CallTo(calls, prefsCopy);
    int next = rename + 1;
    for (const std::string file = "Data/Prefs.vek"; next <= (int)calls.size(); ++next) {
        const std::string &t = calls[next - 1];
        if (t.size() < file.size() || t.compare(t.size() - file.size(), file.size(), file) != 0) break;
    }
    const int drop = CallTo(calls, JOURNAL_STATE, next);
    ASSERT_TRUE(rename > 0 && next > rename + 2 && drop > next) << rename << " " << next << " " << drop;
    for (int k : {next, drop, drop + 1}) {
        SCOPED_TRACE("a power cut at " + std::to_string(k) + " of " + std::to_string(calls.size()) + ": " +
                     calls[k - 1]);
        InRealm([&] {
            const auto before = Tree();
            ASSERT_TRUE(cutOff());
            vektest::TracePlan killed = refused;
            killed.killAt = k;
            ASSERT_FALSE(vektest::RunTraced(killed, start).finished);
            EXPECT_EQ(SettleInterruptedChanges(), 1);
            EXPECT_EQ(TreeDiff(before, Tree()), "") << "the realm is not as before the download";
            EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
            EXPECT_EQ(TreeDiff(reference_, Tree()), "");
        });
    }
    InRealm([&] {
        ASSERT_TRUE(cutOff());
        const vektest::KillResult repeated = vektest::RunCheckingFlushes(Download(false));
        EXPECT_EQ(repeated.status, 0);
        std::string unflushed;
        for (const std::string &u : repeated.unflushed) unflushed += "\n" + u;
        EXPECT_EQ(unflushed, "");
        EXPECT_EQ(TreeDiff(reference_, Tree()), "");
    });
}


namespace {

using Files_ = std::vector<std::pair<std::string, std::string>>;

// Where a realm the start settled stands: "" when every file is as before
// the download (the mail kept) or as after it, else how it differs from both.
std::string NotWhole(const Files_ &before, const Files_ &applied, const Files_ &now)
{
    if (now == before || now == applied) return "";
    Files_ realm;
    for (const auto &f : now)
        if (f.first.rfind("TurnJournal/", 0) != 0) realm.push_back(f);
    return std::string(realm.size() < now.size() ? "a journal is left; " : "") +
           "from the old realm:" + TreeDiff(before, realm) + "; from the new one:" + TreeDiff(applied, realm);
}

}  // namespace

// An apply killed at a spread of its calls, from the journal's first to the
// commit and on through the journal's drop to the download's last call, then
// the start as the client runs it: before anything reads the realm, every
// file is as before with the mail kept, or every file is new; nothing is
// left to tell, and a download then makes the realm that an uninterrupted
// one makes. The kill is a power cut (killtrace.h): after the commit, a
// preference written in place and not yet on the disk would come back old
// under a realm that is new, with the mail gone.
TEST_F(FullDisk, TheStartSettlesAnApplyAKillCutOff)
{
    std::vector<std::string> calls;
    InRealm([&] { calls = vektest::RunKilledAt(0, Download(false)).targets; });
    const int total = (int)calls.size();
    int begun = 0;
    for (int i = 0; i < total && !begun; ++i)
        if (calls[i].find("TurnJournal.new") != std::string::npos) begun = i + 1;
    const int journalIn = CallTo(calls, "./TurnJournal.new", begun);
    const int commit = CallTo(calls, JOURNAL_STATE, journalIn);
    ASSERT_TRUE(begun > 0 && journalIn > begun && commit > journalIn) << begun << " " << journalIn << " " << commit;
    std::set<int> points = {begun, journalIn, commit, commit + 1, (commit + total) / 2, total};
    const int spread = vektest::SlowBuild() ? 2 : 8;
    for (int i = 1; i <= spread; ++i) points.insert(journalIn + (int)((long)i * (commit - journalIn) / (spread + 1)));
    for (int k : points) {
        SCOPED_TRACE(std::to_string(k) + " of " + std::to_string(total) + ": " + calls[k - 1]);
        InRealm([&] {
            const auto before = Tree();
            ASSERT_FALSE(vektest::RunKilledAt(k, Download(false)).finished);
            EXPECT_EQ(SettleInterruptedChanges(), 1);
            const auto settled = Tree();
            EXPECT_EQ(NotWhole(before, reference_, settled), "");
            EXPECT_FALSE(TakeWriteFailure(nullptr));
            // The kept mail is applied now; after the commit there is none.
            EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, settled == before ? 0 : 2);
            EXPECT_EQ(TreeDiff(reference_, Tree()), "");
        });
    }
}

// An apply that runs out of room at the statistics, killed in its roll-back:
// at its first call, just after the preferences went back (the journal's
// copy renamed over them), at its first and last directory flush and at its
// commit. Each is followed by a second try, then by a download with room,
// which must make the realm an uninterrupted apply makes: the turn applied
// once, its quarter's steps included.
TEST_F(FullDisk, ARollBackAKillCutOffEndsWholeAfterASecondTry)
{
    vektest::TracePlan full;
    full.failAt = "Statistikdaten";
    std::vector<std::string> calls;
    InRealm([&] {
        vektest::TracePlan record = full;
        record.record = true;
        calls = vektest::RunTraced(record, Download(true)).targets;
    });
    int first = 0, prefs = 0, lastPutBack = 0;
    // The put-back renames name the journal's copy.
    const std::string copies = std::string(TURN_JOURNAL) + "/files/";
    for (int i = 0; i < (int)calls.size(); ++i) {
        if (calls[i].rfind(copies, 0) != 0) continue;
        first = first ? first : i + 1;
        lastPutBack = i + 1;
        if (calls[i] == copies + "Data/Prefs.vek") prefs = i + 2;  // the call after its rename
    }
    const int commit = CallTo(calls, JOURNAL_STATE, lastPutBack);
    // The flushes name their folder by its descriptor, as a full path.
    std::vector<int> flushes;
    for (int i = lastPutBack; i + 1 < commit; ++i)
        if (calls[i][0] == '/') flushes.push_back(i + 1);
    ASSERT_TRUE(first > 0 && prefs > first && !flushes.empty() && commit > flushes.back())
        << first << " " << prefs << " " << commit;
    const std::set<int> points = vektest::SlowBuild()
                                     ? std::set<int>{prefs, flushes.back(), commit}
                                     : std::set<int>{first, prefs, flushes.front(), flushes.back(), commit};
    enum Try { START_THEN_FULL, FULL_WITHOUT_START, KILLED_WITHOUT_START };
    const struct {
        const char *name;
        Try how;
    } tries[] = {
        {"the start, then a download on a full disk", START_THEN_FULL},
        // A journal a start could not take back is repeated by the download.
        {"a download on a full disk without a start", FULL_WITHOUT_START},
        {"a download killed at the statistics without a start, then the start", KILLED_WITHOUT_START},
    };
    for (int k : points) {
        for (const auto &t : tries) {
            SCOPED_TRACE(std::string(t.name) + ", after a kill at " + std::to_string(k) + ": " + calls[k - 1]);
            InRealm([&] {
                const auto before = Tree();
                vektest::TracePlan killed = full;
                killed.killAt = k;
                ASSERT_FALSE(vektest::RunTraced(killed, Download(true)).finished);
                ASSERT_TRUE(vektest::Exists(TURN_JOURNAL));
                if (t.how == START_THEN_FULL) {
                    EXPECT_EQ(SettleInterruptedChanges(), 1);
                }
                if (t.how == KILLED_WITHOUT_START) {
                    vektest::TracePlan again;
                    again.failOn = 0;
                    again.killAtName = "/.Statistikdaten";  // the step's new file, not the journal's link
                    ASSERT_FALSE(vektest::RunTraced(again, Download(false)).finished);
                    EXPECT_EQ(SettleInterruptedChanges(), 1);
                } else {
                    EXPECT_EQ(vektest::RunTraced(full, Download(true)).status, 0)
                        << "1 applied, 2 not told in the box, 4 left to tell";
                }
                EXPECT_EQ(TreeDiff(before, Tree()), "") << "the realm is not as before the download";
                EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
                EXPECT_EQ(TreeDiff(reference_, Tree()), "");
            });
        }
    }
}

// A repeated apply (of a journal the start did not take back) killed at its
// commit: the journal still holds the mail, so the start takes the turn back
// with its mail, and the download applies it.
TEST_F(FullDisk, ARepeatCutOffAtItsCommitKeepsTheMail)
{
    const int afterMail = AfterMail();
    ASSERT_GT(afterMail, 0);
    int commit = 0;
    InRealm([&] {
        KillAfterMail(afterMail);
        const auto renames = vektest::RunKilledAt(0, Download(false), RENAMES_AND_UNLINKS).targets;
        for (int at = 0; (at = CallTo(renames, JOURNAL_STATE, at)) > 0;) commit = at;
    });
    ASSERT_GT(commit, 0);
    InRealm([&] {
        const auto before = Tree();
        KillAfterMail(afterMail);
        ASSERT_FALSE(vektest::RunKilledAt(commit, Download(false), RENAMES_AND_UNLINKS).finished);
        EXPECT_EQ(SettleInterruptedChanges(), 1);
        EXPECT_EQ(TreeDiff(before, Tree()), "") << "the turn is not kept as it was";
        EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
        EXPECT_EQ(TreeDiff(reference_, Tree()), "");
    });
}

// Two answers, and the disk runs out of room at the first one's statistics,
// then has room again, as its roll-back freed it: the second answer waits
// too (applied over the first, it would make the first outdated), the box
// says so, and the next download applies both.
TEST_F(FullDisk, AfterAnAnswerThatRanOutOfRoomTheLaterOnesWait)
{
    std::string second;
    for (const auto &[name, bytes] : reference_)
        if ("./" + name == POOL_IN) vektest::WriteText(top_.path() + "/next.pool", bytes);
    {
        GameServerStandIn server(top_.path());
        second = server.MakeAnswer(top_.path() + "/next.pool", player_, START + 2 * 86400);
    }
    ASSERT_FALSE(second.empty());
    Files_ both;
    InRealm([&] {
        vektest::WriteText(Mail() + ".1", second);
        ASSERT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
        both = Tree();
    });
    InRealm([&] {
        vektest::WriteText(Mail() + ".1", second);
        const auto before = Tree();
        vektest::TracePlan once;
        once.failAt = "Statistikdaten";
        once.failCount = 1;
        EXPECT_EQ(vektest::RunTraced(once, Download(true)).status, 0) << "1 applied, 2 not told in the box, 4 left to tell";
        EXPECT_EQ(TreeDiff(before, Tree()), "");
        EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
        EXPECT_EQ(TreeDiff(both, Tree()), "");
    });
}

// A start that cannot take the turn back (its folder may not be written):
// the journal stays, the title's first wait tells why, and no turn leaves.
// A start that can then puts the realm back, and the download applies it.
TEST_F(FullDisk, AStartThatCannotTakeTheTurnBackTellsAndSendsNothing)
{
    InRealm([&] {
        const auto before = Tree();
        vektest::TracePlan killed;
        killed.failOn = 0;
        killed.killAtName = "/.Statistikdaten";  // the step's new file, not the journal's link
        ASSERT_FALSE(vektest::RunTraced(killed, Download(false)).finished);
        vektest::TracePlan readOnly;
        readOnly.failOn = vektest::KILL_ALL;
        readOnly.failFrom = 1;
        readOnly.failError = EROFS;
        const vektest::KillResult start = vektest::RunTraced(readOnly, [] {
            if (SettleInterruptedChanges() != 0) return 11;
            WriteFailure failure;
            char text[CHIEF_TEXT_SIZE];
            if (!TakeWriteFailure(&failure)) return 12;
            WriteFailureText(failure, text, sizeof text);
            if (std::string(text) != "My Lord, the last turn was only partly applied, and it could not be taken "
                                      "back: the game's folder may not be written. No orders can be "
                                      "sent until it is; the next start or download tries again.")
                return 13;
            return 1;
        });
        EXPECT_TRUE(start.finished);
        EXPECT_EQ(start.status, 0) << "11 settled, 12 nothing told, 13 another text";
        ASSERT_TRUE(vektest::Exists(TURN_JOURNAL));
        // The folder may be written again, but nothing took the turn back yet.
        const vektest::KillResult upload = vektest::RunKilledAt(0, [] {
            Seen.texts.clear();
            if (ResidenzUpload() != 0) return 14;
            if (Seen.texts != std::vector<std::string>{"My Lord, the orders were not sent: the last turn was only "
                                                       "partly applied and could not be taken back yet. The next "
                                                       "start or download tries again."})
                return 15;
            return 1;
        });
        EXPECT_EQ(upload.status, 0) << "14 sent, 15 another box";
        int orders = 0;
        for (const auto &f : upload.targets) orders += f.find("POP3Out") != std::string::npos;
        EXPECT_EQ(orders, 0) << "calls that wrote the orders";
        EXPECT_EQ(SettleInterruptedChanges(), 1);
        EXPECT_EQ(TreeDiff(before, Tree()), "");
        EXPECT_EQ(vektest::RunDiskFullFrom(0, Download(false)).status, 0);
        EXPECT_EQ(TreeDiff(reference_, Tree()), "");
    });
}

// The journal's list names the files a roll-back moves back into the realm:
// one that names a way out of it is not the begin's, and moves nothing.
std::string Inhalt(const std::string &path)
{
    const vektest::Bytes b = vektest::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

TEST(TurnJournal, AListThatLeadsOutOfTheRealmMovesNothing)
{
    vektest::ScratchDir top;
    fs::create_directories("realm/Data");
    fs::create_directories("realm/Map");
    vektest::WriteText("outside", "mine");
    fs::current_path("realm");
    vektest::WriteText("Data/Werte.dat", "old");
    ASSERT_TRUE(TurnJournalBegin(nullptr, 1, 0));
    // Replaced whole, as the client replaces a realm's file.
    ASSERT_TRUE(SaveMem2File("Data/Werte.dat", "new", 3));
    for (const char *list : {"Data/../../outside\n", "/etc/passwd\n", "Elsewhere/x\n", "Data\n"}) {
        SCOPED_TRACE(list);
        vektest::WriteText(std::string(TURN_JOURNAL) + "/list", list);
        TakeWriteFailure(nullptr);
        EXPECT_FALSE(TurnJournalRollBack());
        EXPECT_TRUE(TurnJournalPending()) << "the journal stays for a start that can read it";
        EXPECT_EQ(Inhalt("../outside"), "mine");
        EXPECT_EQ(Inhalt("Data/Werte.dat"), "new");
    }
    vektest::WriteText(std::string(TURN_JOURNAL) + "/list", "Data/Werte.dat\n");
    EXPECT_TRUE(TurnJournalRollBack());
    EXPECT_EQ(Inhalt("Data/Werte.dat"), "old");
    fs::current_path(top.path());
}
