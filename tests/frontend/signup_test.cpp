// The sign-up's rules: which entries are refused and with which text, the
// sign-up id, the sign-up file's bytes, the preset postboxes and the forum
// query; the first set-up from the server's answer on a full disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include "common/killtrace.h"
#include "common/shareddemo.h"
#include "common/testutil.h"
#include "frontend/signup.h"
#include "net/gamemail.h"
#include "net/net.h"
#include "platform/files.h"
#include "platform/gamevalues.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/store.h"
#include "turn/gameinit.h"
#include "ui/dialogs.h"

using namespace vektest;

namespace {

st_INIT Record(const char *name, const char *email, const char *second = "", const char *handy = "")
{
    // Starts from NewSignupRecord's defaults and sets only the four fields the refusal rules look
    // at, so every other field keeps its preset value in each row.
    st_INIT r = NewSignupRecord();
    SetSignupField(r.SpielName, name);
    SetSignupField(r.Email, email);
    SetSignupField(r.SecondEmail, second);
    SetSignupField(r.Handy, handy);
    return r;
}

TEST(Signup, EntriesAreRefusedWithTheirOwnText)
{
    // The refusal for a bad character is this text, then a space, then the whole name as entered:
    // "Karl1" gives the text followed by " Karl1".
    const std::string letters = std::string(GetString(&_VEK_INITSCREEN_NOT_ALLOWED_CHARS)) + " ";
    const std::string op = std::string("someone@") + GameMailCfg.OperatorDomain;
    const std::string nopop = std::string("me") + NetCfg.NoServiceDomains[1];
    const std::string ssl = std::string("me") + NetCfg.SslDomains[0];
    struct Row {
        const char *name, *email, *second, *handy;
        // 1 runs the full sign-up's checks, 0 the easy one. The easy one accepts "karl.x@example",
        // which the full one refuses.
        int full;
        std::string fault;
    } rows[] = {
        {"Karl", "karl@example.org", "", "", 1, ""},
        {"Lordian", "karl@example.org", "", "", 1, GetString(&_VEK_INIT_TITEL)},
        {"ErzBaron", "karl@example.org", "", "", 1, GetString(&_VEK_INIT_TITEL)},
        {"lordly", "karl@example.org", "", "", 1, ""},  // titles count with their capital
        {"", "karl@example.org", "", "", 1, "Bitte tragen einen Spielernamen ein!"},
        {"Al", "karl@example.org", "", "", 1, "Ein Spielername mu\337 mindestens \374ber 3 Buchstaben verf\374gen!"},
        {"Karl1", "karl@example.org", "", "", 1, letters + "Karl1"},
        {"Karl Der", "karl@example.org", "", "", 1, letters + "Karl Der"},
        {"Karl", "karl.x@example", "", "", 1, GetString(&_VEK_INIT_NOEMAIL)},
        {"Karl", "@example.org", "", "", 1, GetString(&_VEK_INIT_NOEMAIL)},
        {"Karl", "karl.example.org", "", "", 1, GetString(&_VEK_INIT_NOEMAIL)},
        {"Karl", "karl.x@example", "", "", 0, ""},  // the easy sign-up takes a preset postbox
        {"Karl", nopop.c_str(), "", "", 1, GetString(&_VEK_INITSCREEN_HOTMAIL)},
        {"Karl", ssl.c_str(), "", "", 1, GetString(&_VEK_INITSCREEN_GOOGLEMAIL)},
        {"Karl", "karl@example.org", op.c_str(), "", 1, GetString(&_VEK_INITANLEITUNG_TEXT34)},
        {"Karl", "karl@example.org", "karl@elsewhere.org", "0171", 1, ""},
        {"Karl", "karl@example.org", "", "0171a", 1, GetString(&_VEK_INITANLEITUNG_TEXT35)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.name) + " / " + r.email + " / " + r.second + " / " + r.handy);
        // An empty fault string means the entry is accepted.
        EXPECT_EQ(SignupFault(Record(r.name, r.email, r.second, r.handy), r.full), r.fault);
    }
}

TEST(Signup, FieldsKeepTheirTerminator)
{
    st_INIT r = NewSignupRecord();
    // Fourteen digits go in and nine come back, so SetSignupField cuts the value to fit and keeps
    // the terminator. Ort, still empty, shows that the extra digits did not reach it.
    SetSignupField(r.PLZ, "12345678901234");
    EXPECT_EQ(std::string(r.PLZ), "123456789");
    EXPECT_EQ(r.Ort[0], 0);
}

TEST(Signup, IdFromTheClockAndTheFields)
{
    st_INIT r = NewSignupRecord();
    SetSignupField(r.Vorname, "A");
    SetSignupField(r.Nachname, "B");
    SetSignupField(r.Telefon, "1");
    SetSignupField(r.SpielName, "Abc");
    // ((((1000 + 65) * 16 + 66) * 8 + 0) * 4 + 49) * 2 + 262
    EXPECT_EQ(GeneriereChecksumme(r, 1000), 1095144u);
    // The clock enters innermost and is multiplied by 16, 8, 4 and 2 on the way out, so one more
    // second adds 1024.
    EXPECT_EQ(GeneriereChecksumme(r, 1001), 1095144u + 16 * 8 * 4 * 2);
    // Even the largest clock value yields an id below 9999999.
    for (ULONG now : {0u, 9999999u, 0xFFFFFFFFu}) EXPECT_LT(GeneriereChecksumme(r, now), 9999999u);
}

TEST(Signup, FileBytes)
{
    ScratchDir dir;
    st_INIT r = Record("Karl", "karl@example.org", "k2@example.org", "0171");
    SetSignupField(r.Vorname, "Karl");
    SetSignupField(r.Anmerkung, "Hallo");
    r.DateInSec = 0x01020304;
    r.VekSystem = 2;
    std::memcpy(r.MacAdresse, "a1b2c3", 6);
    // SaveChunk2File returns 1 on success.
    ASSERT_EQ(SaveChunk2File("I0000001.vek", &r), 1);
    const Bytes b = ReadBytes("I0000001.vek");
    // 784 bytes is an 8-byte tag, a 4-byte length and 772 bytes of record.
    ASSERT_EQ(b.size(), 784u);
    auto text = [&](size_t at) { return std::string((const char *)&b[at]); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "INITV001");
    // The length field holds 772 (0x0304), which is 784 minus the 12-byte header, big-endian.
    EXPECT_EQ((Bytes{b[8], b[9], b[10], b[11]}), (Bytes{0, 0, 3, 4}));
    EXPECT_EQ(text(12), "Karl");
    EXPECT_EQ(text(282), "Karl");
    EXPECT_EQ(text(322), "karl@example.org");
    EXPECT_EQ(text(366), "Hallo");
    // DateInSec follows as four big-endian bytes, then VekSystem as two.
    EXPECT_EQ((Bytes{b[692], b[693], b[694], b[695], b[696], b[697]}), (Bytes{1, 2, 3, 4, 0, 2}));
    EXPECT_EQ(text(698), "k2@example.org");
    EXPECT_EQ(text(738), "0171");
    // MacAdresse takes the last six bytes, 778 to 784, with no terminator.
    EXPECT_EQ(std::string(b.begin() + 778, b.end()), "a1b2c3");
}

TEST(Signup, PresetPostboxes)
{
    std::set<ULONG> seen;
    // 40 seeds times 200 draws must hit every postbox from 1 to 50 and nothing outside that range.
    for (unsigned seed = 0; seed < 40; ++seed) {
        WuerfelSeed(seed);
        for (int i = 0; i < 200; ++i) seen.insert(PostboxNumber());
    }
    EXPECT_EQ(*seen.begin(), 1u);
    EXPECT_EQ(*seen.rbegin(), 50u);
    EXPECT_EQ(seen.size(), 50u);

    st_INIT r = NewSignupRecord();
    // Setting postbox 50 fills the sign-up's address and also UserSystem.OP's user names, servers
    // and passwords with the operator's presets.
    SetKavorPostboxNumber(&r, 50);
    const std::string address = std::string(GameMailCfg.PresetStem) + "50@" + GameMailCfg.OperatorDomain;
    EXPECT_EQ(std::string(r.Email), address);
    EXPECT_TRUE(IsOperatorAddress(r.Email));
    const OptionenPrefs &op = UserSystem.OP;
    for (const char *s : {op.SMTPUsername, op.InterUsername, op.EmailAdresse}) EXPECT_EQ(std::string(s), address);
    for (const char *s : {op.InterSMTPName, op.InterPOPName}) EXPECT_EQ(std::string(s), NetCfg.OperatorMailHost);
    for (const char *s : {op.SMTPPassword, op.InterPassword}) EXPECT_EQ(std::string(s), GameMailCfg.PresetStem);
}

TEST(Signup, ProviderPresets)
{
    // Providers[1] logs in with the local part only, Providers[0] with the whole address. The
    // asserts pin this so the expectations below hold.
    const auto &local = NetCfg.Providers[1], &whole = NetCfg.Providers[0];
    ASSERT_TRUE(local.LocalUser);
    ASSERT_FALSE(whole.LocalUser);
    OptionenPrefs &op = UserSystem.OP;
    const std::string a = std::string("karl") + local.Key, b = std::string("anna") + whole.Key;
    // With 1 the provider's SMTP server is set, with 0 its POP server and user name. An address
    // whose domain matches no provider returns 0.
    EXPECT_EQ(SetDefaultProviderServer(a.c_str(), 1), 1);
    EXPECT_EQ(std::string(op.InterSMTPName), local.Smtp);
    EXPECT_EQ(SetDefaultProviderServer(a.c_str(), 0), 1);
    EXPECT_EQ(std::string(op.InterPOPName), local.Pop);
    EXPECT_EQ(std::string(op.InterUsername), "karl");
    EXPECT_EQ(SetDefaultProviderServer(b.c_str(), 0), 1);
    EXPECT_EQ(std::string(op.InterUsername), b);
    EXPECT_EQ(SetDefaultProviderServer("karl@example.org", 1), 0);
}

TEST(Signup, ForumQueryEncodesItsValues)
{
    // '+' and '@' are percent-encoded with uppercase hex. A null password leaves out the password
    // parameter.
    EXPECT_EQ(ForumUserQuery("/forum/", "Karl", "k+1@x.org", nullptr),
              "/forum/check_user.php?username=Karl&email=k%2B1%40x.org");
    // The byte 0xFC is encoded as %FC, and a space as %20.
    EXPECT_EQ(ForumUserQuery("/forum/", "Karl", "k@x.org", "a&b =\374"),
              "/forum/check_user.php?username=Karl&email=k%40x.org&password=a%26b%20%3D%FC");
}

// The realm's files: ./Data and ./Map, hidden temporary files included.
std::map<std::string, Bytes> RealmFiles()
{
    // Keys are "Data/..." or "Map/...", so two snapshots can be compared file by file with Differ.
    std::map<std::string, Bytes> files;
    for (const char *part : {"Data", "Map"})
        for (auto &[name, bytes] : FilesBelow(part)) files[std::string(part) + "/" + name] = bytes;
    return files;
}

using vektest::Differ;

// The failure hook is a lambda without captures, so the child collects the player's text here
// before sending it through the pipe.
std::string gTold;

// The set-up in a traced child on a disk that fills as plan says, with the
// dice fixed; what the player is told at the next wait comes back in told.
vektest::KillResult SetUpTraced(const vektest::TracePlan &plan, std::string *told)
{
    int fds[2];
    // Without a pipe the result is a default KillResult.
    if (pipe(fds) != 0) return {};
    const vektest::KillResult run = vektest::RunTraced(plan, [&] {
        ::close(fds[0]);
        // Each failure box becomes one line, so the test can count the boxes by their newlines.
        WriteFailureMessageHook = [](const char *text) { gTold += std::string(text) + "\n"; };
        // A fixed seed makes every run draw the same dice, so runs can be compared byte for byte.
        WuerfelSeed(5);
        const int ok = GameInit(POOL_IN);
        // TellWriteFailure delivers what the next wait would show, so a failure noted but not yet
        // shown still reaches the text.
        TellWriteFailure();
        // A short write to the pipe turns the status into 99, so lost text cannot pass as success.
        return ::write(fds[1], gTold.data(), gTold.size()) == (ssize_t)gTold.size() ? ok : 99;
    });
    ::close(fds[1]);
    told->clear();
    char buf[4096];
    // Reads until end of file, which comes once the child's write end is closed.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) told->append(buf, (size_t)n);
    ::close(fds[0]);
    return run;
}

// The first set-up from the server's answer on a disk that fills at each of
// its calls that takes room (a write's bytes, a new name), its first failing
// write written half, and stays full: it ends as with room, or tells once
// that the disk is full and leaves no temporary file behind; the set-up
// again with room (the sign-up keeps the answer for it) then ends as with
// room, byte for byte.
TEST(Signup, TheFirstSetUpOnAFullDiskIsToldAndDoneAgainWithRoom)
{
    if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
    namespace fs = std::filesystem;
    // A newcomer's folders with the server's first answer kept, the rest of
    // the demo set linked.
    auto newcomer = [] {
        const std::string demo = SharedDemoSet();
        for (const auto &e : fs::directory_iterator(demo)) {
            const std::string name = e.path().filename().string();
            // Data and Map come from the Newcomer folder as real copies, so the set-up writes none
            // of the shared set. Other names become links, and dot-names are skipped.
            if (name == "Data" || name == "Map")
                fs::copy(demo + "/Newcomer/" + name, name, fs::copy_options::recursive);
            else if (name[0] != '.')
                fs::create_directory_symlink(e.path(), name);
        }
        // The server's first answer becomes the incoming pool that GameInit(POOL_IN) reads.
        fs::copy_file(demo + "/Fresh/Data/POP3In/GameChunk.vek", POOL_IN);
        ASSERT_TRUE(CheckPrefsWrite(0, 1));
    };
    vektest::TracePlan count;
    // The counting run has room throughout and yields the number of calls that take room, which
    // sets the kill points.
    count.failOn = count.killOn = vektest::KILL_DATA | vektest::KILL_NAMES;
    std::map<std::string, Bytes> withRoom;
    int total = 0;
    std::string told;
    {
        ScratchDir dir(vektest::KillLoopParent());
        newcomer();
        const vektest::KillResult run = SetUpTraced(count, &told);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.status, 0) << told;
        ASSERT_EQ(told, "");
        withRoom = RealmFiles();
        // run.changes is that count.
        total = run.changes;
    }
    int same = 0, toldFull = 0;
    for (int k : vektest::TraceKillPoints(total)) {
        SCOPED_TRACE("full from call " + std::to_string(k));
        ScratchDir dir(vektest::KillLoopParent());
        newcomer();
        const auto before = RealmFiles();
        vektest::TracePlan plan;
        plan.failOn = count.failOn;
        // The disk fills from call k onward. failShort writes half of the first failing write.
        plan.failFrom = k;
        plan.failShort = true;
        const vektest::KillResult run = SetUpTraced(plan, &told);
        ASSERT_TRUE(run.finished);
        // An empty told means the set-up never hit the full disk, or got past it, and must then
        // equal the run with room.
        if (told.empty()) {
            EXPECT_EQ(run.status, 0);
            ASSERT_EQ(Differ(RealmFiles(), withRoom), "");
            ++same;
            continue;
        }
        EXPECT_NE(run.status, 0);
        ASSERT_NE(told.find(": the disk is full."), std::string::npos) << told;
        // Exactly one box, however many writes failed.
        ASSERT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        for (const auto &[name, bytes] : RealmFiles()) {
            // A file absent before and whose name starts with a dot is a temporary the failed
            // set-up left behind.
            ASSERT_TRUE(before.count(name) || fs::path(name).filename().string()[0] != '.') << name << " left behind";
        }
        // The retry uses the counting plan, which has room, and relies on the answer still lying
        // in POOL_IN.
        ASSERT_EQ(SetUpTraced(count, &told).status, 0) << told;  // with room again
        ASSERT_EQ(Differ(RealmFiles(), withRoom), "");
        ++toldFull;
    }
    // The tallies show how many kill points reached each outcome.
    std::printf("a set-up on a disk full from each of %d calls: %d times as with room, %d told\n", total, same,
                toldFull);
}

}  // namespace
