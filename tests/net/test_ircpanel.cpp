// The chat panel: which lines are chat lines and how they are labelled, how
// a long message falls into pieces, the panel without its option, the queue
// of a hidden panel, the strip drawn at 8 and 32 bits on the demo set from a
// real ngircd, and the end of a panel at every wait of its connect, login
// and join with servers that never answer.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include <map>

#include "common/demoscreen.h"
#include "common/sdlharness.h"
#include "common/testutil.h"
#include "nettest.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "net/irc.h"
#include "net/net.h"
#include "net/netconn.h"
#include "platform/memfile.h"
#include "platform/system.h"

using namespace nettest;

namespace {

// Every host name resolves to the loopback address in network byte order, and the resolve always
// succeeds, so "irc.test:port" and "irc.game.test:port" reach the local peers.
BOOL ResolveLoopback(const char *, ULONG *address)
{
    *address = htonl(INADDR_LOOPBACK);
    return 1;
}

// Every character is measured at 8 pixels. In the last wrap row, the first piece of 30 characters
// is 240 plus the 40 of the label, 280 in all; a 31st character would make 288. The rows therefore
// pin the usable width between 280 and 287.
ULONG EightPixels(void *, UBYTE) { return 8; }

}  // namespace

// Only a PRIVMSG to the given channel counts. The channel is compared without case ("#orvel"
// passes) but whole ("#Orvelx" fails), and the prefix must read nick!user@host. A plain message
// gets "(nick)" with pen 7. A CTCP ACTION gets the bare nick with pen 3 and its text as the
// message. A long nick is cut to 18 characters inside the parentheses.
TEST(IrcPanelLines, OnlyChatLinesOfTheChannelWithTheirLabel)
{
    struct Row {
        const char *line;
        BOOL chat;
        const char *label, *message;
        UWORD pen;
    } rows[] = {
        {":Anna_Vek!~a@h PRIVMSG #Orvel :Hello\r", 1, "(Anna_Vek)", "Hello", 7},
        {":Bob!b@h PRIVMSG #Orvel :\001ACTION waves\001\r", 1, "Bob", "waves", 3},
        {":Averyveryverylongnickname!x@h PRIVMSG #Orvel :hi\r", 1, "(Averyveryverylongn)", "hi", 7},
        {":Bob!b@h PRIVMSG #orvel :case\r", 1, "(Bob)", "case", 7},
        {"Time is up", 0, "", "", 0},
        {":irc.test 353 me = #Orvel :a b\r", 0, "", "", 0},
        {":Bob!b@h PRIVMSG #Other :Hello\r", 0, "", "", 0},
        {":Bob!b@h PRIVMSG #Orvelx :Hello\r", 0, "", "", 0},
        {":Bob!b@h NOTICE #Orvel :Hello\r", 0, "", "", 0},
        {":Bob@h!b PRIVMSG #Orvel :Hello\r", 0, "", "", 0},
        {"", 0, "", "", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        // The buffer sizes are passed as the limits, so the 18-character nick plus parentheses and
        // NUL fits well inside 32.
        char label[32] = "", message[64] = "";
        UWORD pen = 0;
        ASSERT_EQ(IrcChatLine(r.line, "#Orvel", label, sizeof label, message, sizeof message, &pen), r.chat);
        // For rejected lines the outputs are not checked, only the result.
        if (!r.chat) continue;
        EXPECT_STREQ(label, r.label);
        EXPECT_STREQ(message, r.message);
        EXPECT_EQ(pen, r.pen);
    }
}

// The blank at a break belongs to neither piece: the second piece of the eight-word row starts
// after it. Without a blank the message is cut at the last character that still fits.
TEST(IrcPanelLines, ALongMessageBreaksAtBlanks)
{
    struct Row {
        const char *name;
        std::string message;
        ULONG labelWidth;
        std::vector<std::string> pieces;
    } rows[] = {
        {"fits", "abcd abcd", 40, {"abcd abcd"}},
        {"eight four-letter words after (Bob)", "abcd abcd abcd abcd abcd abcd abcd abcd", 40,
         {"abcd abcd abcd abcd abcd abcd", "abcd abcd"}},
        {"no blank: cut where it overflows", std::string(40, 'x'), 40,
         {std::string(30, 'x'), std::string(10, 'x')}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        IrcPiece pieces[16];
        const ULONG n = IrcWrapMessage(r.message.c_str(), r.labelWidth, EightPixels, nullptr, pieces, 16);
        std::vector<std::string> got;
        // The pieces are offsets and lengths into the message, turned back into substrings for
        // comparison.
        for (ULONG i = 0; i < n; ++i) got.push_back(r.message.substr(pieces[i].Start, pieces[i].Length));
        EXPECT_EQ(got, r.pieces);
    }
}

// With bit 0x10 clear (flags 0x01) no panel starts, and commands 0 to 2 all answer null. The
// global channel is cleared first and restored at the end.
TEST(IrcPanelStart, WithoutItsOptionNothingRunsAndNoCommandAnswers)
{
    const UBYTE saved = UserSystem.OP.TCPIP_Flags;
    UserSystem.OP.TCPIP_Flags = 0x01;
    VekChannel *old = GChannelPtr;
    GChannelPtr = nullptr;
    EXPECT_EQ(StartIRCPanel(), nullptr);
    for (int cmd = 0; cmd < 3; ++cmd) EXPECT_EQ(Send2IRCPanel(cmd), nullptr);
    // Unreachable net: the option is switched off.
    UserSystem.OP.TCPIP_Flags = 0x11;
    // A resolve that always fails stands for a net that cannot be reached.
    NetResolveHook = [](const char *, ULONG *) -> BOOL { return 0; };
    EXPECT_EQ(StartIRCPanel(), nullptr);
    // The failed start clears bit 0x10 itself, so later starts are not tried again.
    EXPECT_EQ(UserSystem.OP.TCPIP_Flags & 0x10, 0);
    NetResolveHook = nullptr;
    UserSystem.OP.TCPIP_Flags = saved;
    GChannelPtr = old;
}

// A hidden panel reads nothing: the reader keeps at most IRC_QUEUE_MAX of
// unread batches, the newest.
TEST(IrcPanelQueue, AHiddenPanelsQueueStaysBounded)
{
    // The server's login is the welcome (001) and the start and end of the message of the day
    // (375, 376).
    const std::string login = ":irc.test 001 me_Vek :Welcome\r\n:irc.test 375 me_Vek :-\r\n:irc.test 376 me_Vek :End\r\n";
    std::string flood;
    // 2000 messages of over 1000 bytes each make about 2 MB, sent while nobody reads the panel.
    // The last line marks the end of the flood.
    for (int i = 0; i < 2000; ++i)
        flood += ":bob!b@h PRIVMSG #Orvel :" + std::to_string(i) + " " + std::string(1000, 'q') + "\r\n";
    flood += ":bob!b@h PRIVMSG #Orvel :the last one\r\n";
    // The peer waits for USER before the login and for JOIN before confirming the join, the names
    // list and its end. It then floods and keeps reading from the client.
    LoopPeer peer([&](int fd) {
        ReadUntil(fd, "USER");
        WriteAll(fd, login);
        ReadUntil(fd, "JOIN");
        WriteAll(fd, ":me_Vek!m@h JOIN :#Orvel\r\n:irc.test 353 me_Vek = #Orvel :me_Vek bob\r\n"
                     ":irc.test 366 me_Vek #Orvel :End\r\n");
        WriteAll(fd, flood);
        ReadAll(fd, 20000);
    });
    NetResolveHook = ResolveLoopback;
    IrcWaitMs = 100;
    const std::string host = "irc.test:" + std::to_string(peer.port());
    VekChannel *c = InitIRC(host.c_str(), "#Orvel", "me_Vek", nullptr);
    ASSERT_NE(c, nullptr);
    // InitIRC returns only with the names list already complete, so the flood arrives after the
    // join.
    ASSERT_NE(c->Status & IRC_NAMESDONE, 0);
    // Until the last line has come in.
    std::string last;
    // The loop polls every 50 ms, up to 200 times (about ten seconds). Each pass checks the bound
    // and keeps the text of the last queued batch.
    for (int i = 0; i < 200 && last.find("the last one") == std::string::npos; ++i) {
        SDL_Delay(50);
        // The channel's message list and byte count are shared with the reader, so they are read
        // only while holding the semaphore, which is posted back afterwards.
        if (SDL_SemWait(c->Semaphore) == 0) {
            EXPECT_LE(c->QueuedBytes, IRC_QUEUE_MAX);
            last.clear();
            for (EavesMessage *e = c->SemaphoreMessage; e; e = e->eaves_Next)
                last.assign(e->eaves_MessageText, e->eaves_MessageLen);
            // NUL separators inside a batch become newlines so that find sees all of its text.
            for (char &ch : last)
                if (!ch) ch = '\n';
            SDL_SemPost(c->Semaphore);
        }
    }
    EXPECT_NE(last.find("the last one"), std::string::npos);
    EXPECT_LE(c->QueuedBytes, IRC_QUEUE_MAX);
    // More than half the bound still held shows the reader dropped the oldest batches rather than
    // emptying the queue.
    EXPECT_GT(c->QueuedBytes, IRC_QUEUE_MAX / 2);
    ExitIRC(c);
    IrcWaitMs = 1000;
    NetResolveHook = nullptr;
}

namespace {

class IrcPanelStrip : public vektest::DemoScreenTest {};

// Pixels of the display's strip area, and whether any has the pen's value.
bool StripHas(vektest::SdlScreen &screen, ULONG value)
{
    // The strip is rows 466 to 478 and columns 34 to 317 of the display's bitmap, read directly.
    // The screen argument is not used.
    BitMap *bmp = UserSystem.Display->RastPort_->BitMap;
    for (LONG y = 466; y < 479; ++y)
        for (LONG x = 34; x < 318; ++x)
            if (vektest::PixelAt(bmp, x, y) == value) return true;
    (void)screen;
    return false;
}

}  // namespace

TEST_P(IrcPanelStrip, AChatLineAppearsInTheStrip)
{
    Rig rig;
    const int port = FreePort();
    NET_START_OR_SKIP(rig, "ngircd", port);
    NetResolveHook = ResolveLoopback;
    const char savedServer[64] = {};
    (void)savedServer;
    char server[64];
    // The configured server is copied here and written back at the end of the test.
    std::snprintf(server, sizeof server, "%s", NetCfg.IrcServer);
    // This name reaches the local ngircd through the loopback resolve hook.
    std::snprintf(NetCfg.IrcServer, sizeof NetCfg.IrcServer, "irc.game.test:%d", port);
    const UBYTE saved = UserSystem.OP.TCPIP_Flags;
    UserSystem.OP.TCPIP_Flags = 0x11;
    std::snprintf(PlayerInfo.Spielname, sizeof PlayerInfo.Spielname, "Demoland");
    // The piece time is shortened for the test and reset to 3000 at the end.
    IRCPanelPieceMs = 300;
    VekChannel *panel = StartIRCPanel();
    ASSERT_NE(panel, nullptr);
    Send2IRCPanel(1);
    // Until the panel is online, then a player speaks.
    for (int i = 0; i < 200 && !(panel->IRCPanel.load() & IRCPANEL_ONLINE); ++i) SDL_Delay(50);
    ASSERT_NE(panel->IRCPanel.load() & IRCPANEL_ONLINE, 0);
    // A second client joins as Bob over a raw socket. It waits for the end of the message of the
    // day (376) before joining, and for the end of names (366) before speaking, so the channel
    // exists when Hello is sent.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, (sockaddr *)&a, sizeof a), 0);
    WriteAll(fd, "NICK Bob\r\nUSER Bob x x :B\r\n");
    ReadUntil(fd, " 376 ", 10000);
    WriteAll(fd, "JOIN #Orvel\r\n");
    ReadUntil(fd, " 366 ", 10000);
    WriteAll(fd, "PRIVMSG #Orvel :Hello\r\n");
    // The label's pen (3) shows in the strip once the panel drew the line.
    BitMap *bmp = UserSystem.Display->RastPort_->BitMap;
    const SDL_Color &pen3 = KavoriaPalette[3];
    // At 8 bits a pixel holds the pen index itself. At 32 bits it holds palette colour 3 mapped
    // through the surface's format.
    const ULONG labelPen = GetParam() == 8 ? 3 : SDL_MapRGB(bmp->Surface->format, pen3.r, pen3.g, pen3.b);
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        SDL_Delay(50);
        seen = StripHas(*screen_, labelPen);
    }
    EXPECT_TRUE(seen);
    close(fd);
    // Ending a panel that is online must take under two seconds.
    const auto t0 = std::chrono::steady_clock::now();
    EndIRCPanel(panel);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count(),
              2000);
    IRCPanelPieceMs = 3000;
    UserSystem.OP.TCPIP_Flags = saved;
    std::snprintf(NetCfg.IrcServer, sizeof NetCfg.IrcServer, "%s", server);
    NetResolveHook = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Depths, IrcPanelStrip, ::testing::Values(8, 32));

namespace {

class IrcPanelEnd : public vektest::DemoScreenTest {};

// A port whose connections the system never completes: its listen queue
// (one place) is taken, and a new client's handshake goes unanswered.
struct DeafPort {
    int listenFd = socket(AF_INET, SOCK_STREAM, 0);
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    DeafPort()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listenFd, (sockaddr *)&a, sizeof a);
        listen(listenFd, 0);
        socklen_t len = sizeof a;
        getsockname(listenFd, (sockaddr *)&a, &len);
        port = ntohs(a.sin_port);
        connect(filler, (sockaddr *)&a, sizeof a);
    }
    ~DeafPort()
    {
        close(filler);
        close(listenFd);
    }
    // A connection to the port waits for its handshake (state 02).
    bool Waited() const
    {
        // Each line of /proc/net/tcp is scanned past the slot and local address to the remote port
        // and state, both in hex. The header line fails the scan. State 2 is SYN_SENT, a connect
        // still waiting for its handshake.
        FILE *f = std::fopen("/proc/net/tcp", "r");
        if (!f) return false;
        char line[512];
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) {
            unsigned remotePort = 0, state = 0;
            found = std::sscanf(line, " %*s %*s %*[0-9A-Fa-f]:%x %x", &remotePort, &state) == 2 &&
                    (int)remotePort == port && state == 2;
        }
        std::fclose(f);
        return found;
    }
};

}  // namespace

// The end of the program asks the panel to end wherever its connection is:
// the panel and its connection are gone within two seconds from any wait.
TEST_P(IrcPanelEnd, EveryWaitOfTheConnectionGivesUpAtTheEnd)
{
    // Refusing points the fallback at a free port nobody listens on. Silent points it at a second
    // peer that reads NICK and never answers. Deaf points it at a DeafPort.
    enum Fallback { Refusing, Silent, Deaf };
    // Each server script sets this once the panel sits in the wait under test.
    std::atomic<bool> reached{false};
    const std::string login = ":irc.test 001 Demoland_Vek :Welcome\r\n:irc.test 375 Demoland_Vek :-\r\n"
                              ":irc.test 376 Demoland_Vek :End\r\n";
    const std::string greeting = ":irc.test NOTICE * :*** Looking up your hostname\r\n";
    // Silent: the end comes in the wait for an answer to NICK.
    auto silent = [&](int fd) {
        ReadUntil(fd, "NICK", 60000);
        reached = true;
        ReadAll(fd, 60000);
    };
    auto closing = [&](int fd) { WriteAll(fd, greeting); };
    struct Row {
        const char *name;
        std::function<void(int)> server;
        Fallback fallback;
    } rows[] = {
        {"silent after taking the connection: in the login", silent, Refusing},
        {"the join never answered: in the JOIN tries",
         [&](int fd) {
             WriteAll(fd, greeting);
             ReadUntil(fd, "USER", 60000);
             WriteAll(fd, login);
             ReadUntil(fd, "JOIN", 60000);
             reached = true;
             ReadAll(fd, 60000);
         },
         Refusing},
        {"the names list never ends: in the wait for its end",
         [&](int fd) {
             WriteAll(fd, greeting);
             ReadUntil(fd, "USER", 60000);
             WriteAll(fd, login);
             ReadUntil(fd, "JOIN", 60000);
             WriteAll(fd, ":Demoland_Vek!d@h JOIN :#Orvel\r\n");
             ReadUntil(fd, "NAMES", 60000);
             reached = true;
             ReadAll(fd, 60000);
         },
         Refusing},
        {"closed after the greeting: in the fallback's login", closing, Silent},
        {"closed after the greeting: in the fallback's connect", closing, Deaf},
    };
    NetResolveHook = ResolveLoopback;
    const UBYTE saved = UserSystem.OP.TCPIP_Flags;
    const UWORD waits = NetCfg.ProbeWaits, ticks = NetCfg.ProbeWaitTicks;
    // 250 waits of one tick each give the probe many short chances to take its answer.
    NetCfg.ProbeWaits = 250;  // the probe's answer is taken within a tick
    NetCfg.ProbeWaitTicks = 1;
    char server[64], fallback[64];
    std::snprintf(server, sizeof server, "%s", NetCfg.IrcServer);
    std::snprintf(fallback, sizeof fallback, "%s", NetCfg.IrcFallback);
    std::snprintf(PlayerInfo.Spielname, sizeof PlayerInfo.Spielname, "Demoland");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        reached = false;
        LoopPeer primary(r.server);
        LoopPeer second(silent, r.fallback == Silent ? 1 : 0);
        DeafPort deaf;
        // Only the Silent row uses the second peer's port, and only the Deaf row uses the deaf
        // port.
        const int port = r.fallback == Silent ? second.port() : r.fallback == Deaf ? deaf.port : FreePort();
        std::snprintf(NetCfg.IrcServer, sizeof NetCfg.IrcServer, "irc.test:%d", primary.port());
        std::snprintf(NetCfg.IrcFallback, sizeof NetCfg.IrcFallback, "irc.test:%d", port);
        UserSystem.OP.TCPIP_Flags = 0x11;
        VekChannel *panel = StartIRCPanel();
        ASSERT_NE(panel, nullptr);
        // A Deaf row is reached as soon as the panel's connect to the deaf port is seen waiting
        // for its handshake.
        ASSERT_TRUE(vektest::WaitFor([&] { return reached.load() || (r.fallback == Deaf && deaf.Waited()); },
                                     r.name, 60));
        const auto t0 = std::chrono::steady_clock::now();
        EndIRCPanel(panel);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        // The two-second limit is scaled by the slow factor.
        EXPECT_LT(ms, 2000 * vektest::SlowFactor());
        // After the end the global channel pointer is cleared, whichever wait was interrupted.
        EXPECT_EQ(GChannelPtr, nullptr);
    }
    UserSystem.OP.TCPIP_Flags = saved;
    NetCfg.ProbeWaits = waits;
    NetCfg.ProbeWaitTicks = ticks;
    std::snprintf(NetCfg.IrcServer, sizeof NetCfg.IrcServer, "%s", server);
    std::snprintf(NetCfg.IrcFallback, sizeof NetCfg.IrcFallback, "%s", fallback);
    NetResolveHook = nullptr;
}

// These rows run at 8 bits only.
INSTANTIATE_TEST_SUITE_P(Depth, IrcPanelEnd, ::testing::Values(8));
