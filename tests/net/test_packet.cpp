// The game server's packet protocol against a stand-in server that records
// every byte it receives and misbehaves on request.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

#include "common/testutil.h"
#include "nettest.h"
#include "net/netproto.h"
#include "platform/memfile.h"

using namespace nettest;
using vektest::ScratchDir;

namespace {

// A one-byte string holding a zero byte; the literal "\0" would convert to an empty string, so the
// commands and replies are built by appending this instead.
const std::string NUL(1, '\0');

// The stand-in: answers "+ACK" to every command, takes the blocks of +PUT and
// +MSG, serves a mail for +GET and letters for +MAL, and closes after +QUI.
struct StandIn {
    // Compared with the four-character command word, so "+PUT block" or "+MSG block" never matches
    // a command; for those the command is acknowledged and only the reply after the block becomes
    // "-ERR".
    std::string refuse;        // this command (or "+PUT block", "+MSG block") gets "-ERR"
    std::string silentAt;      // no answer at all to this command
    bool coalesce = false;     // a reply and its block in one write
    bool trickle = false;      // everything one byte at a time
    bool shortBlock = false;   // the +GET block stops short and the connection closes
    std::string getLength;     // announced length instead of the real one
    std::string mail = "game mail bytes";
    // Served in order for +MAL, each as a "+ACK <size>" reply with the letter as its block,
    // followed by "-END".
    std::vector<std::string> letters;
    // NUL by default; one test sends "\r\n" instead, so the client must accept either ending.
    std::string terminator = NUL;  // after each reply

    // Written by Serve on the peer's thread under the lock; RunJob copies it once the peer's scope
    // has closed.
    std::string received;      // every byte from the client
    std::mutex lock;

    void Send(int fd, const std::string &bytes)
    {
        // WriteTrickle writes one byte at a time, so the client must assemble a reply across many
        // reads.
        if (trickle) WriteTrickle(fd, bytes, 0);
        else WriteAll(fd, bytes);
    }
    // With a block and no coalescing, the reply and the block go out as two writes 20 ms apart, so
    // the client usually sees them in separate reads; with coalescing it must split one read
    // itself.
    void Reply(int fd, const std::string &text, const std::string &block = "")
    {
        std::string r = text + terminator;
        if (block.empty()) {
            Send(fd, r);
        } else if (coalesce) {
            Send(fd, r + block);
        } else {
            Send(fd, r);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Send(fd, block);
        }
    }
    // Appends the client's bytes to received while holding the lock.
    void Record(const std::string &bytes)
    {
        std::lock_guard<std::mutex> g(lock);
        received += bytes;
    }
    // Reads NUL-terminated commands one at a time until a read ends without the NUL, a silent
    // command, a short +GET block or +QUI; the silent check runs before the refusal check, so a
    // command that is both gets no answer.
    void Serve(int fd)
    {
        for (;;) {
            std::string cmd = ReadUntil(fd, NUL);
            // An empty read or one without the final NUL means the client closed or stopped
            // mid-command, so serving ends.
            if (cmd.empty() || cmd.back() != '\0') return;
            Record(cmd);
            std::string word = cmd.substr(0, 4);
            if (word == silentAt) {
                // Takes whatever the client still sends and returns without any reply, leaving the
                // client to its receive timeout.
                ReadAll(fd, 3000);
                return;
            }
            if (word == refuse) {
                // No block is read after a refusal, so a refused +PUT expects the client to
                // withhold its block and go on to the next command.
                Reply(fd, "-ERR");
                continue;
            }
            if (word == "+PUT" || word == "+MSG") {
                Reply(fd, "+ACK");
                // The length follows "+PUT " or "+MSG "; for "+PUT 5\0" stoul reads "5" and stops
                // at the NUL.
                size_t n = std::stoul(cmd.substr(5));
                // Takes exactly n bytes, so the block needs no terminator and the next command may
                // follow right after it.
                std::string block = ReadCount(fd, n);
                Record(block);
                Reply(fd, refuse == word + " block" ? "-ERR" : "+ACK");
            } else if (word == "+GET") {
                // getLength, when set, replaces the real size in the +ACK, letting a test announce
                // a wrong, huge or non-numeric length.
                std::string len = getLength.empty() ? std::to_string(mail.size()) : getLength;
                if (shortBlock) {
                    // Half of the mail is sent and the return closes the connection, so the client
                    // never receives the announced count.
                    Reply(fd, "+ACK " + len, mail.substr(0, mail.size() / 2));
                    return;
                }
                Reply(fd, "+ACK " + len, mail);
            } else if (word == "+MAL") {
                for (const auto &l : letters) Reply(fd, "+ACK " + std::to_string(l.size()), l);
                Reply(fd, "-END");
            } else if (word == "+QUI") {
                Reply(fd, "+ACK");
                return;
            } else {
                Reply(fd, "+ACK");
            }
        }
    }
};

// Stores v big-endian at b[at..at+3]; for v = 0x12 the four bytes are 00 00 00 12.
void PutBE32(std::string &b, size_t at, ULONG v)
{
    b[at] = (char)(v >> 24);
    b[at + 1] = (char)(v >> 16);
    b[at + 2] = (char)(v >> 8);
    b[at + 3] = (char)v;
}

// A letter file as the client writes it: the SMAL head with its length, the
// record and the NUL-terminated text.
std::string Letter(ULONG sender, const std::string &text)
{
    // A zero-filled 284-byte head: the 8-byte magic, the length at offset 8 and the sender at
    // offset 276.
    std::string b(284, '\0');
    std::memcpy(&b[0], "SMALV001", 8);
    // The length counts every byte after the first 12; for "hi all" it is 272 + 6 + 1 = 279, and
    // the whole letter is 284 + 7 = 291 bytes.
    PutBE32(b, 8, (ULONG)(272 + text.size() + 1));
    PutBE32(b, 276, sender);
    return b + text + NUL;
}

struct JobRun {
    // Each step's result; a step that is never reached stays 0.
    BOOL connect = 0, sid = 0, job = 0, quit = 0;
    std::string received;
};

// One job as the callers run it: Connect, SetSID, the job, Quit.
JobRun RunJob(StandIn &server, BOOL (*job)(Vek_TCPData *), ULONG sid, const std::string &data = "")
{
    JobRun r;
    {
        LoopPeer peer([&server](int fd) { server.Serve(fd); });
        Vek_TCPData d{};
        std::snprintf(d.IPAdresse, sizeof d.IPAdresse, "%s", peer.server().c_str());
        d.SpielerID = sid;
        // An empty data string leaves Buffer null with BufferLen 0.
        d.Buffer = data.empty() ? nullptr : (APTR)data.data();
        d.BufferLen = (ULONG)data.size();
        std::snprintf(d.Dir, sizeof d.Dir, "in/");
        // SID and the job run only after a successful Connect, and the job only after a successful
        // SID; Quit runs whenever Connect succeeded, even if a later step failed.
        r.connect = SendPacket_Connect(&d);
        if (r.connect) {
            r.sid = SendPacket_SetSID(&d);
            if (r.sid) r.job = job(&d);
            r.quit = SendPacket_Quit(&d);
        }
        // Checked while the peer still exists: every path through the steps must leave the socket
        // closed.
        EXPECT_EQ(d.MainSocket, nullptr);  // closed in every case
    }
    r.received = server.received;
    return r;
}

size_t FileCount()
{
    size_t n = 0;
    // Counts the entries in "in" below the current directory, which each test sets up inside its
    // scratch directory.
    for (auto &e : std::filesystem::directory_iterator("in")) (void)e, ++n;
    return n;
}

std::string FileText(const std::string &path)
{
    auto b = vektest::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST(PacketAckLength, NumberBehindTheAcknowledgement)
{
    struct Row {
        const char *reply;
        bool ok;
        ULONG length;
    } rows[] = {
        {"+ACK 5", true, 5}, {"+ACK 12  ", true, 12}, {"+ACK 33554432", true, NET_MAIL_MAX},
        {"+ACK", false, 0}, {"+ACK ", false, 0}, {"+ACK x", false, 0}, {"+ACK 5x", true, 5}, {"+ACK 12 bytes follow", true, 12},
        {"+ACK 33554433", false, 0}, {"+ACK 99999999999999999999", false, 0}, {"-ERR 5", false, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.reply);
        // Preset to 77; the value is checked only on rows that succeed, so failing rows may leave
        // it as it is.
        ULONG len = 77;
        EXPECT_EQ(PacketAckLength(r.reply, (ULONG)std::strlen(r.reply), NET_MAIL_MAX, &len), r.ok ? 1 : 0);
        if (r.ok) {
            EXPECT_EQ(len, r.length);
        }
    }
}

TEST(PacketStandIn, HandInExactBytesWhateverTheServerTiming)
{
    // Each command ends in NUL, but the "hello" block goes out raw, with +QUI directly behind it.
    const std::string expect = "+HEL" + NUL + "+VER 0.01" + NUL + "+SID 1234" + NUL + "+PUT 5" + NUL + "hello" + "+QUI" + NUL;
    struct Row {
        const char *name;
        bool trickle, coalesce;
        std::string terminator;
    } rows[] = {
        {"replies ended by NUL", false, false, NUL},
        {"replies trickled byte by byte", true, false, NUL},
        {"replies ended by CR LF", false, true, "\r\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ScratchDir dir;
        StandIn server;
        server.trickle = r.trickle;
        server.coalesce = r.coalesce;
        server.terminator = r.terminator;
        JobRun run = RunJob(server, SendPacket_Put, 1234, "hello");
        // A sum of 4 requires all four steps to succeed.
        EXPECT_EQ(run.connect + run.sid + run.job + run.quit, 4);
        EXPECT_EQ(run.received, expect);
    }
}

TEST(PacketStandIn, LetterToEveryone)
{
    ScratchDir dir;
    StandIn server;
    std::string letter = Letter(0x12, "hi all");
    // SID 0xFFFFFFFF is sent as "+SID -1", the letter to everyone.
    JobRun run = RunJob(server, SendPacket_Msg, 0xFFFFFFFFu, letter);
    EXPECT_EQ(run.job, 1);
    EXPECT_EQ(run.received, "+HEL" + NUL + "+VER 0.01" + NUL + "+SID -1" + NUL + "+MSG " +
                                std::to_string(letter.size()) + NUL + letter + "+QUI" + NUL);
}

TEST(PacketStandIn, FetchTheGameMail)
{
    struct Row {
        const char *name;
        bool coalesce, trickle;
    } rows[] = {{"reply and block apart", false, false}, {"reply and block in one write", true, false},
                {"one byte at a time", false, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ScratchDir dir;
        vektest::MakeDirs("in");
        StandIn server;
        server.coalesce = r.coalesce;
        server.trickle = r.trickle;
        // The embedded NUL, CR LF and a fake "+ACK 3" (16 bytes, so the length must be given) plus
        // 3000 bytes force the client to take the block by count rather than by scanning for a
        // terminator.
        server.mail = std::string("\0\r\n+ACK 3\0binary", 16) + std::string(3000, 'm');
        JobRun run = RunJob(server, SendPacket_Get, 1234);
        EXPECT_EQ(run.job, 1);
        EXPECT_EQ(run.quit, 1);
        // The mail file is named after the SID, padded to eight digits: 1234 becomes 00001234.
        EXPECT_TRUE(FileText("in/00001234.email") == server.mail);
        EXPECT_EQ(run.received, "+HEL" + NUL + "+VER 0.01" + NUL + "+SID 1234" + NUL + "+GET" + NUL + "+QUI" + NUL);
    }
    // A second mail does not overwrite the first, still unprocessed one.
    ScratchDir dir;
    vektest::MakeDirs("in");
    vektest::WriteText("in/00001234.email", "older");
    StandIn server;
    // With the earlier file still present, the new mail goes to the same name plus ".1".
    EXPECT_EQ(RunJob(server, SendPacket_Get, 1234).job, 1);
    EXPECT_EQ(FileText("in/00001234.email"), "older");
    EXPECT_EQ(FileText("in/00001234.email.1"), server.mail);
}

TEST(PacketStandIn, BadMailTransfersStoreNothing)
{
    struct Row {
        const char *name;
        bool shortBlock;
        std::string length;
    } rows[] = {
        {"short block", true, ""},
        {"length of 4 GB", false, "4294967295"},
        {"length above the cap", false, std::to_string(NET_MAIL_MAX + 1)},
        {"length not a number", false, "lots"},
        {"length zero", false, "0"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ScratchDir dir;
        vektest::MakeDirs("in");
        StandIn server;
        server.shortBlock = r.shortBlock;
        server.getLength = r.length;
        JobRun run = RunJob(server, SendPacket_Get, 1234);
        // Each bad transfer fails the job and leaves no file behind, not even a partial one.
        EXPECT_EQ(run.job, 0);
        EXPECT_EQ(FileCount(), 0u);
    }
}

TEST(PacketStandIn, FetchLetters)
{
    ScratchDir dir;
    vektest::MakeDirs("in");
    StandIn server;
    server.letters = {Letter(0x12, "one"), Letter(0x12, "two"), Letter(0xABCDEF1, "three")};
    server.coalesce = true;
    JobRun run = RunJob(server, SendPacket_Mal, 1234);
    EXPECT_EQ(run.job, 1);
    // Letter files are "E", then the sender in seven lowercase hex digits, then a two-digit
    // counter per sender: the two letters from 0x12 become _00 and _01, and 0xABCDEF1 becomes
    // Eabcdef1_00.
    EXPECT_EQ(FileText("in/E0000012_00.smal"), server.letters[0]);
    EXPECT_EQ(FileText("in/E0000012_01.smal"), server.letters[1]);
    EXPECT_EQ(FileText("in/Eabcdef1_00.smal"), server.letters[2]);

    ScratchDir none;
    vektest::MakeDirs("in");
    StandIn empty;
    // The server answers "-END" at once; an empty mailbox still counts as success.
    EXPECT_EQ(RunJob(empty, SendPacket_Mal, 1234).job, 1);  // the end reply at once: done, no file
    EXPECT_EQ(FileCount(), 0u);
}

// A block that is no whole letter is refused and reported; the letters before
// and after it are stored all the same.
TEST(PacketStandIn, BlocksThatAreNoWholeLetterAreRefused)
{
    const std::string whole = Letter(0x22, std::string(299, 't'));  // 584 bytes, 572 after the head
    struct Row {
        const char *name;
        std::string block;
        bool stored;  // as received, under the sender's name
    } rows[] = {
        {"not a letter", std::string(300, 'x'), false},
        {"shorter than a letter record", "SMAL short", false},
        {"letter cut short by the server", whole.substr(0, 300), false},
        {"letter one byte short", whole.substr(0, whole.size() - 1), false},
        {"block one byte beyond its letter", whole + "z", true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ScratchDir dir;
        vektest::MakeDirs("in");
        StandIn server;
        // The odd block sits between two good letters from sender 0x12, so the test shows that a
        // refused block neither stops the loop nor uses up a counter for that sender.
        server.letters = {Letter(0x12, "before"), r.block, Letter(0x12, "after")};
        vektest::StdoutCapture cap;
        BOOL job = RunJob(server, SendPacket_Mal, 1234).job;
        std::string out = cap.Take();
        EXPECT_EQ(job, r.stored ? 1 : 0);
        // A refused block prints the client's "+MAL lieferte" line and makes the whole job return
        // 0.
        EXPECT_EQ(out.find("SendPacket: +MAL lieferte") != std::string::npos, !r.stored) << out;
        EXPECT_EQ(FileCount(), r.stored ? 3u : 2u);
        EXPECT_EQ(FileText("in/E0000012_00.smal"), server.letters[0]);
        EXPECT_EQ(FileText("in/E0000012_01.smal"), server.letters[2]);
        EXPECT_TRUE(FileText("in/E0000022_00.smal") == (r.stored ? r.block : ""));
    }
}

TEST(PacketStandIn, RefusalAtEachStep)
{
    struct Row {
        std::string refuse;
        BOOL (*job)(Vek_TCPData *);
        // The aggregate's received field is unused here; sent carries the expected bytes after the
        // +SID command.
        JobRun expect;      // connect, sid, job, quit
        std::string sent;   // commands after +SID
    } rows[] = {
        {"+HEL", SendPacket_Put, {0, 0, 0, 0, ""}, ""},
        {"+VER", SendPacket_Put, {0, 0, 0, 0, ""}, ""},
        {"+SID", SendPacket_Put, {1, 0, 0, 1, ""}, "+QUI" + NUL},
        {"+PUT", SendPacket_Put, {1, 1, 0, 1, ""}, "+PUT 5" + NUL + "+QUI" + NUL},
        {"+PUT block", SendPacket_Put, {1, 1, 0, 1, ""}, "+PUT 5" + NUL + "hello+QUI" + NUL},
        {"+MSG block", SendPacket_Msg, {1, 1, 0, 1, ""}, "+MSG 5" + NUL + "hello+QUI" + NUL},
        {"+GET", SendPacket_Get, {1, 1, 0, 1, ""}, "+GET" + NUL + "+QUI" + NUL},
        {"+QUI", SendPacket_Put, {1, 1, 1, 0, ""}, "+PUT 5" + NUL + "hello+QUI" + NUL},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.refuse);
        ScratchDir dir;
        vektest::MakeDirs("in");
        StandIn server;
        server.refuse = r.refuse;
        JobRun run = RunJob(server, r.job, 1234, "hello");
        EXPECT_EQ(run.connect, r.expect.connect);
        EXPECT_EQ(run.sid, r.expect.sid);
        EXPECT_EQ(run.job, r.expect.job);
        EXPECT_EQ(run.quit, r.expect.quit);
        std::string head = "+HEL" + NUL + "+VER 0.01" + NUL + "+SID 1234" + NUL;
        // Rows whose Connect fails stop before +SID, so the received bytes are compared only when
        // Connect is expected to succeed.
        if (r.expect.connect) {
            EXPECT_EQ(run.received, head + r.sent);
        }
    }
}

TEST(PacketStandIn, SilentServerAndNoServer)
{
    ScratchDir dir;
    StandIn server;
    server.silentAt = "+HEL";
    ULONG saved = NetCfg.ReceiveTimeoutMs;
    // Lowered so that the unanswered +HEL times out within 300 ms; it is restored before any check
    // runs.
    NetCfg.ReceiveTimeoutMs = 300;
    auto t0 = std::chrono::steady_clock::now();
    JobRun run = RunJob(server, SendPacket_Put, 1234, "hello");
    NetCfg.ReceiveTimeoutMs = saved;
    EXPECT_EQ(run.connect, 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count(),
              5000);

    Vek_TCPData d{};
    // FreePort supplies a port with nothing listening, so the connect attempt itself fails and
    // prints its message.
    std::snprintf(d.IPAdresse, sizeof d.IPAdresse, "127.0.0.1:%d", FreePort());
    vektest::StdoutCapture cap;
    EXPECT_EQ(SendPacket_Connect(&d), 0);
    EXPECT_EQ(cap.Take(), "SendPacket: Konnte nicht zum Server konnektieren\n");
    // A name under ".invalid" never resolves, so Connect fails on the lookup.
    std::snprintf(d.IPAdresse, sizeof d.IPAdresse, "gameserver.invalid");
    EXPECT_EQ(SendPacket_Connect(&d), 0);
    EXPECT_EQ(SendPacket_Quit(&d), 0);  // nothing open: nothing to do
}

// A server that acknowledges +PUT and then takes no data must not hold the
// client: the hand-in fails after the connection's time limit.
TEST(PacketLoopback, ServerThatStopsReadingFailsTheHandIn)
{
    // Set once the client is finished, so the peer stops waiting instead of sleeping for up to 10
    // s times SlowFactor.
    std::atomic<bool> over{false};
    LoopPeer peer([&over](int fd) {
        // Acknowledges the four commands and then reads nothing more.
        for (int i = 0; i < 4; ++i) {  // +HEL, +VER, +SID, +PUT
            ReadUntil(fd, NUL);
            WriteAll(fd, "+ACK" + NUL);
        }
        for (int i = 0; i < 1000 * vektest::SlowFactor() && !over; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // 64 MiB, much more than the socket buffers hold, so the client's writes block once the peer
    // stops reading.
    std::string mail(64u << 20, 'm');
    Vek_TCPData d{};
    std::snprintf(d.IPAdresse, sizeof d.IPAdresse, "%s", peer.server().c_str());
    d.SpielerID = 1;
    d.Buffer = mail.data();
    d.BufferLen = (ULONG)mail.size();
    ULONG saved = NetCfg.ReceiveTimeoutMs;
    NetCfg.ReceiveTimeoutMs = 300;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(SendPacket_Connect(&d), 1);
    EXPECT_EQ(SendPacket_SetSID(&d), 1);
    EXPECT_EQ(SendPacket_Put(&d), 0);
    // Measured before Quit, so only the failing hand-in is timed.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    SendPacket_Quit(&d);
    NetCfg.ReceiveTimeoutMs = saved;
    over = true;
    EXPECT_LT(ms, 3000 * vektest::SlowFactor());
}
