// TCP connections with one bounded, buffered reader each and sends bounded
// by the same time limit, the dialogue driver, and the send and receive
// helpers of the protocols.
#include "net/netconn.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/net.h"
#include "platform/memfile.h"

namespace {

// The system's sockets, waited on with poll: SDL_net's sends block without
// a time limit, so a peer that stops reading would hold the client for ever.
struct SockLink {
    int Fd;
    ULONG SendTimeoutMs;  // per wait for room to send
    int Errno;            // of the last failure
};

constexpr ULONG kConnectSliceMs = 50;  // a stoppable connect looks this often whether to give up

// Waits until fd is ready for events: 1 ready, 0 time-out, -1 error.
int WaitFd(int fd, short events, ULONG timeoutMs)
{
    // The start time is taken once, so a poll cut short by a signal resumes with only the time
    // left. For example, with a 1000 ms limit and an interruption after 300 ms, the next poll
    // waits 700 ms.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        long long left = (long long)timeoutMs - spent.count();
        if (left < 0) left = 0;
        struct pollfd p{fd, events, 0};
        // poll takes an int number of milliseconds, so larger ULONG limits are clamped to the int
        // maximum, about 24.8 days.
        int r = ::poll(&p, 1, (int)(left > 0x7FFFFFFF ? 0x7FFFFFFF : left));
        // Any reported event counts as ready, including POLLERR and POLLHUP, so the recv or send
        // that follows surfaces the actual error or end of stream.
        if (r > 0) return 1;
        if (r == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// Returns the bytes read, 0 when the peer closed in order (recv gave 0), NETPULL_TIMEOUT or
// NETPULL_ERROR; Fill and NetReadBlock turn these into NETERR_CLOSED, NETERR_TIMEOUT and
// NETERR_SOCKET.
int SockPull(void *ctx, UBYTE *buffer, ULONG max, ULONG timeoutMs)
{
    auto *l = (SockLink *)ctx;
    int w = WaitFd(l->Fd, POLLIN, timeoutMs);
    if (w == 0) return NETPULL_TIMEOUT;
    if (w < 0) {
        l->Errno = errno;
        return NETPULL_ERROR;
    }
    for (;;) {
        // The request is clamped so the byte count fits the int return value.
        ssize_t n = ::recv(l->Fd, buffer, max > 0x7FFFFFFF ? 0x7FFFFFFF : max, 0);
        if (n >= 0) return (int)n;
        if (errno == EINTR) continue;
        l->Errno = errno;
        return NETPULL_ERROR;
    }
}

// Sends what the peer takes, each wait for room bounded by the time limit.
int SockPush(void *ctx, const UBYTE *buffer, ULONG length)
{
    // Returns the bytes sent so far, a short count after an error, or NETPULL_TIMEOUT on a
    // time-out. NetWrite and VekNet::send use that value to tell NETERR_SENDTIMEOUT from
    // NETERR_SEND.
    auto *l = (SockLink *)ctx;
    ULONG done = 0;
    while (done < length) {
        int w = WaitFd(l->Fd, POLLOUT, l->SendTimeoutMs);
        if (w == 0) return NETPULL_TIMEOUT;  // the connection is of no further use
        if (w < 0) {
            l->Errno = errno;
            break;
        }
        ULONG part = length - done > 0x40000000 ? 0x40000000 : length - done;
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a
        // process-ending SIGPIPE. MSG_DONTWAIT keeps the send from blocking past the poll wait,
        // even though the socket itself is blocking after connect.
        ssize_t n = ::send(l->Fd, buffer + done, part, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            // Room reported by poll can be gone again, so EAGAIN simply waits once more.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            l->Errno = errno;
            break;
        }
        done += (ULONG)n;
    }
    return (int)done;
}

void SockClose(void *ctx)
{
    auto *l = (SockLink *)ctx;
    ::close(l->Fd);
    // Frees only the link made in NetConnectAddressUntil; NetClose frees the VekConn itself
    // afterwards.
    FreeVec(l);
}

const char *SockError(void *ctx)
{
    auto *l = (SockLink *)ctx;
    // Gives null while no failure has been recorded, and NetErrorText then falls back to its
    // generic words.
    return l->Errno ? std::strerror(l->Errno) : nullptr;
}

}  // namespace

const char *NetErrorWords(UWORD e)
{
    // NETERR_SOCKET and any unknown code share the generic default text.
    switch (e) {
    case NETERR_CLOSED: return "Verbindung vom Server geschlossen";
    case NETERR_TIMEOUT: return "Zeit\374berschreitung beim Empfang";
    case NETERR_TOOLONG: return "Antwort zu lang";
    case NETERR_SEND: return "Senden fehlgeschlagen";
    case NETERR_SENDTIMEOUT: return "Zeit\374berschreitung beim Senden";
    default: return "Socket-Fehler";
    }
}

namespace {

// Waits for more bytes behind the buffered ones; > 0 bytes added, else 0 with LastError.
int Fill(VekConn *c)
{
    // Unread bytes are moved to the front only when the buffer is full or fully consumed. With
    // Start 100 and End at NETCONN_BUFFER, End becomes NETCONN_BUFFER - 100 and Start 0, which is
    // why callers keep offsets relative to Start across Fill.
    if (c->Start > 0 && (c->End == NETCONN_BUFFER || c->Start == c->End)) {
        std::memmove(c->Buf, c->Buf + c->Start, c->End - c->Start);
        c->End -= c->Start;
        c->Start = 0;
    }
    // Reached only when Start is 0 and the buffer is full: one unconsumed run fills it, so nothing
    // more can be read behind it.
    if (c->End == NETCONN_BUFFER) {
        c->LastError = NETERR_TOOLONG;
        return 0;
    }
    int n = c->T.Pull(c->T.Ctx, c->Buf + c->End, NETCONN_BUFFER - c->End, c->TimeoutMs);
    if (n > 0) {
        c->End += (ULONG)n;
        return n;
    }
    c->LastError = n == 0 ? NETERR_CLOSED : n == NETPULL_TIMEOUT ? NETERR_TIMEOUT : NETERR_SOCKET;
    return 0;
}

// A LF left over from a packet reply that ended in CR.
BOOL DropPendingLF(VekConn *c)
{
    // Returns 1 at once when no LF is pending. If filling fails, the flag stays set and Fill's
    // LastError stands.
    if (!c->SkipLF) return 1;
    if (c->Start == c->End && !Fill(c)) return 0;
    // Only an LF is dropped; any other byte is the start of the next data and stays.
    if (c->Buf[c->Start] == '\n') c->Start++;
    c->SkipLF = 0;
    return 1;
}

}  // namespace

// When set, NetConnect uses this instead of NetResolveName.
BOOL (*NetResolveHook)(const char *host, ULONG *address) = nullptr;

// The resolver's thread-safe call, so that the probe thread and a protocol on
// the main thread may resolve at the same time.
BOOL NetResolveName(const char *host, ULONG *address)
{
    struct addrinfo hints{}, *res = nullptr;
    // Only IPv4 stream addresses are asked for, and the first result is taken.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // A null or empty host fails without a lookup.
    if (!host || !*host || getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return 0;
    *address = ((struct sockaddr_in *)res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return 1;
}

// "host:21" gives host "host" and port 21, while "host" alone gives defaultPort. "host:", ":21",
// "host:0", "host:2x" and "host:65536" all fail, and hostLen must be below hostMax so the
// terminator fits.
BOOL NetSplitServer(const char *server, char *host, ULONG hostMax, UWORD *port, UWORD defaultPort)
{
    if (!server || !host || hostMax == 0) return 0;
    const char *colon = std::strchr(server, ':');
    ULONG hostLen = colon ? (ULONG)(colon - server) : (ULONG)std::strlen(server);
    if (hostLen == 0 || hostLen >= hostMax) return 0;
    ULONG p = defaultPort;
    if (colon) {
        const char *d = colon + 1;
        if (!*d) return 0;
        p = 0;
        for (; *d; ++d) {
            if (*d < '0' || *d > '9') return 0;
            p = p * 10 + (ULONG)(*d - '0');
            // Checked after each digit, so a long digit string cannot overflow p.
            if (p > 65535) return 0;
        }
        if (p == 0) return 0;
    }
    std::memcpy(host, server, hostLen);
    host[hostLen] = 0;
    *port = (UWORD)p;
    return 1;
}

VekConn *NetConnOpen(const NetTransport &transport)
{
    // MEMF_CLEAR leaves Start, End, LastError and SkipLF at zero, so the buffer starts empty with
    // nothing pending.
    auto *c = (VekConn *)AllocVec(sizeof(VekConn), MEMF_CLEAR);
    c->T = transport;
    // A configured 0 means 120000 ms.
    c->TimeoutMs = NetCfg.ReceiveTimeoutMs ? NetCfg.ReceiveTimeoutMs : 120000;
    return c;
}

VekConn *NetConnect(const char *host, UWORD port, int *why)
{
    ULONG address = 0;
    // why is 1 for a failed lookup and 2 for a failed connect (set in NetConnectAddressUntil).
    if (!host || !(NetResolveHook ? NetResolveHook : NetResolveName)(host, &address)) {
        if (why) *why = 1;
        return nullptr;
    }
    return NetConnectAddress(address, port, why);
}

VekConn *NetConnectAddress(ULONG address, UWORD port, int *why)
{
    // Without a stop callback the connect blocks and is not stoppable.
    return NetConnectAddressUntil(address, port, why, nullptr, nullptr);
}

VekConn *NetConnectAddressUntil(ULONG address, UWORD port, int *why, BOOL (*stop)(void *ctx), void *ctx)
{
    struct sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;  // network order already
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Asked to give up, the handshake runs in the background and is looked
    // at in slices; the socket blocks again once it is through.
    const int flags = fd >= 0 && stop ? ::fcntl(fd, F_GETFL) : -1;
    // flags is non-negative only when stop is given and F_GETFL worked, and only then is the
    // socket made non-blocking.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = fd < 0 ? -1 : ::connect(fd, (const struct sockaddr *)&sa, sizeof sa);
    // The loop continues after a blocking connect interrupted by a signal, or after EINPROGRESS in
    // stoppable mode; any other errno ends it with r still non-zero.
    while (r != 0 && fd >= 0 && (errno == EINTR || (flags >= 0 && errno == EINPROGRESS))) {
        // The connect goes on in the background: wait for its outcome.
        int w = 0;
        if (flags >= 0) {
            // Waits in 50 ms slices and asks stop after each one. If stop says yes, w stays 0, so
            // r becomes -1 below.
            while ((w = WaitFd(fd, POLLOUT, kConnectSliceMs)) == 0)
                if (stop(ctx)) break;
        } else {
            w = WaitFd(fd, POLLOUT, 0x7FFFFFFF);
        }
        int err = 0;
        socklen_t len = sizeof err;
        // SO_ERROR carries the connect's outcome once the socket is writable.
        r = w > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && !err ? 0 : -1;
        // With no socket error (time-out or stop), ECONNREFUSED is set, and that errno ends the
        // loop at its condition.
        if (r != 0) errno = err ? err : ECONNREFUSED;
    }
    // The original flags come back only after success; a failed socket is closed anyway.
    if (r == 0 && flags >= 0) ::fcntl(fd, F_SETFL, flags);
    if (r != 0) {
        if (fd >= 0) ::close(fd);
        if (why) *why = 2;
        return nullptr;
    }
    int one = 1;
    // Turning off Nagle's delay sends short commands at once; a failure here is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto *l = (SockLink *)AllocVec(sizeof(SockLink), MEMF_CLEAR);
    l->Fd = fd;
    VekConn *c = NetConnOpen(NetTransport{SockPull, SockPush, SockClose, SockError, l});
    // The send limit starts equal to the receive limit.
    l->SendTimeoutMs = c->TimeoutMs;
    return c;
}

void NetSetTimeout(VekConn *conn, ULONG timeoutMs)
{
    if (!conn) return;
    conn->TimeoutMs = timeoutMs;
    // Only socket transports carry a SockLink, recognised by their Push function.
    if (conn->T.Push == SockPush) static_cast<SockLink *>(conn->T.Ctx)->SendTimeoutMs = timeoutMs;
}

void NetClose(VekConn *conn)
{
    if (!conn) return;
    // A transport without Close is allowed.
    if (conn->T.Close) conn->T.Close(conn->T.Ctx);
    FreeVec(conn);
}

const char *NetErrorText(VekConn *conn)
{
    if (!conn) return "keine Verbindung";
    // Specific codes get fixed words; for NETERR_SOCKET or NETERR_NONE the transport's own text,
    // such as strerror, is used.
    if (conn->LastError != NETERR_SOCKET && conn->LastError != NETERR_NONE) return NetErrorWords(conn->LastError);
    const char *t = conn->T.ErrorText ? conn->T.ErrorText(conn->T.Ctx) : nullptr;
    return t && *t ? t : "Socket-Fehler";
}

// The returned line points into Buf and stays valid only until the next read on c, because Fill
// may move the bytes. In packet mode the terminator is left out; in text mode the LF is part of
// the line.
BOOL NetReadLine(VekConn *c, UWORD mode, const UBYTE **line, ULONG *length)
{
    if (mode == NETLINE_PACKET) {
        // Stray terminators between replies belong to the previous reply.
        for (;;) {
            if (!DropPendingLF(c)) return 0;
            // Leading NUL, CR and LF bytes are skipped, so packet mode never returns an empty
            // line.
            while (c->Start < c->End && (c->Buf[c->Start] == 0 || c->Buf[c->Start] == '\r' ||
                                         c->Buf[c->Start] == '\n'))
                c->Start++;
            if (c->Start < c->End) break;
            if (!Fill(c)) return 0;
        }
        ULONG scanned = c->Start;
        for (;;) {
            for (; scanned < c->End; ++scanned) {
                UBYTE b = c->Buf[scanned];
                if (b == 0 || b == '\r' || b == '\n') {
                    *line = c->Buf + c->Start;
                    *length = scanned - c->Start;
                    c->Start = scanned + 1;
                    // A CR followed by LF consumes both. If the CR was the last buffered byte,
                    // SkipLF makes the next read drop a following LF, as for "250 OK\r" with its
                    // "\n" in the next packet.
                    if (b == '\r') {
                        if (c->Start < c->End) {
                            if (c->Buf[c->Start] == '\n') c->Start++;
                        } else {
                            c->SkipLF = 1;
                        }
                    }
                    return 1;
                }
            }
            // Bounds a reply whose terminator never comes, without waiting for the buffer itself
            // to fill.
            if (scanned - c->Start > NET_REPLY_MAX) {
                c->LastError = NETERR_TOOLONG;
                return 0;
            }
            ULONG offset = scanned - c->Start;
            if (!Fill(c)) return 0;
            scanned = c->Start + offset;  // Fill may have moved the bytes
        }
    }
    if (!DropPendingLF(c)) return 0;
    ULONG scanned = c->Start;
    for (;;) {
        // The search starts at scanned, so bytes already searched are not searched again after a
        // Fill.
        const void *lf = scanned < c->End ? std::memchr(c->Buf + scanned, '\n', c->End - scanned) : nullptr;
        if (lf) {
            ULONG end = (ULONG)((const UBYTE *)lf - c->Buf) + 1;
            *line = c->Buf + c->Start;
            *length = end - c->Start;
            c->Start = end;
            return 1;
        }
        // A buffer holding only an unterminated line is handed out whole as a piece, and later
        // calls return the rest of that line.
        if (c->Start == 0 && c->End == NETCONN_BUFFER) {  // a piece of a very long line
            *line = c->Buf;
            *length = c->End;
            c->Start = c->End;
            return 1;
        }
        ULONG offset = c->End - c->Start;
        if (!Fill(c)) {
            // On an orderly close the rest is returned as a last line; the next call then fails
            // with NETERR_CLOSED.
            if (c->LastError == NETERR_CLOSED && c->End > c->Start) {  // a last line without LF
                *line = c->Buf + c->Start;
                *length = c->End - c->Start;
                c->Start = c->End;
                return 1;
            }
            return 0;
        }
        scanned = c->Start + offset;
    }
}

ULONG NetReadBlock(VekConn *c, UBYTE *dest, ULONG length)
{
    // A short count means failure, with the reason in LastError.
    if (length == 0) return 0;
    if (!DropPendingLF(c)) return 0;
    ULONG got = 0;
    while (got < length) {
        if (c->Start == c->End) {
            // Large blocks go straight into the caller's memory.
            if (length - got >= NETCONN_BUFFER) {
                // Resetting is allowed because the buffer is empty here. Reading directly avoids
                // copying blocks of at least NETCONN_BUFFER bytes through Buf.
                c->Start = c->End = 0;
                int n = c->T.Pull(c->T.Ctx, dest + got, length - got, c->TimeoutMs);
                if (n <= 0) {
                    c->LastError = n == 0 ? NETERR_CLOSED : n == NETPULL_TIMEOUT ? NETERR_TIMEOUT : NETERR_SOCKET;
                    break;
                }
                got += (ULONG)n;
                continue;
            }
            if (!Fill(c)) break;
        }
        ULONG take = c->End - c->Start;
        if (take > length - got) take = length - got;
        std::memcpy(dest + got, c->Buf + c->Start, take);
        c->Start += take;
        got += take;
    }
    return got;
}

// Fills at most once and only when nothing is buffered, then hands over up to max buffered bytes;
// 0 means failure or close.
int NetReadPiece(VekConn *c, UBYTE *dest, ULONG max)
{
    if (max == 0) return 0;
    if (!DropPendingLF(c)) return 0;
    if (c->Start == c->End && !Fill(c)) return 0;
    ULONG take = c->End - c->Start;
    if (take > max) take = max;
    std::memcpy(dest, c->Buf + c->Start, take);
    c->Start += take;
    return (int)take;
}

BOOL NetWrite(VekConn *c, const void *data, ULONG length)
{
    if (length == 0) return 1;
    int n = c->T.Push(c->T.Ctx, (const UBYTE *)data, length);
    // A partly sent write also counts as failed.
    if (n < 0 || (ULONG)n != length) {
        c->LastError = n == NETPULL_TIMEOUT ? NETERR_SENDTIMEOUT : NETERR_SEND;
        return 0;
    }
    return 1;
}

BOOL NetOutBytes(NetDialog *d, const void *data, ULONG length)
{
    // Written as a subtraction so a large length cannot wrap the sum; this needs OutLen to be at
    // most NETDIALOG_OUT.
    if (length > NETDIALOG_OUT - d->OutLen) return 0;
    std::memcpy(d->Out + d->OutLen, data, length);
    d->OutLen += length;
    return 1;
}

BOOL NetOut(NetDialog *d, const char *format, ...)
{
    char text[NETDIALOG_OUT];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // Text that would be truncated is refused, not queued in part.
    if (n < 0 || (ULONG)n >= sizeof text) return 0;
    return NetOutBytes(d, text, (ULONG)n);
}

void NetRunDialog(VekConn *c, NetDialog *d, NetFeedFn feed, void *machine)
{
    // Every machine ends on a failure; the bound only guards against one that does not.
    int failures = 0;
    for (;;) {
        NetInput in{};
        // Out, Body and Tail go in that order. Body is skipped when BodyLen is 0, and an empty
        // Tail succeeds at once inside NetWrite.
        if (d->OutLen || d->BodyLen || d->TailLen) {
            BOOL ok = NetWrite(c, d->Out, d->OutLen) && (!d->BodyLen || NetWrite(c, d->Body, d->BodyLen)) &&
                      NetWrite(c, d->Tail, d->TailLen);
            // Queued output is cleared even after a failure, so it is never sent twice.
            d->OutLen = 0;
            d->BodyLen = 0;
            d->TailLen = 0;
            d->Body = nullptr;
            if (!ok) {
                in.Kind = NETIN_FAIL;
                in.Error = c->LastError;
                // Failures are counted over the whole dialogue; the ninth returns without feeding
                // the machine.
                if (++failures > 8) return;
                feed(machine, &in);
                continue;
            }
        }
        switch (d->Want) {
        case NETWANT_DONE:
            return;
        case NETWANT_LINE:
        case NETWANT_REPLY:
            if (NetReadLine(c, d->Want == NETWANT_LINE ? NETLINE_TEXT : NETLINE_PACKET, &in.Data, &in.Length)) {
                in.Kind = NETIN_LINE;
            } else {
                in.Kind = NETIN_FAIL;
                in.Error = c->LastError;
            }
            break;
        case NETWANT_BLOCK:
            in.Kind = NETIN_BLOCK;
            in.Length = NetReadBlock(c, d->BlockDest, d->BlockLen);
            in.Data = d->BlockDest;
            // A short block stays NETIN_BLOCK with the partial Length, and Error tells the machine
            // why it is short.
            if (in.Length < d->BlockLen) in.Error = c->LastError;
            break;
        case NETWANT_UNTIL_CLOSE: {
            if (!DropPendingLF(c) || (c->Start == c->End && !Fill(c))) {
                // An orderly close is the normal end here (NETIN_END); any other reason is a
                // failure.
                in.Kind = c->LastError == NETERR_CLOSED ? NETIN_END : NETIN_FAIL;
                in.Error = c->LastError;
                break;
            }
            in.Kind = NETIN_BLOCK;
            // Data points into Buf, valid only until the next read on c.
            in.Data = c->Buf + c->Start;
            in.Length = c->End - c->Start;
            c->Start = c->End;
            break;
        }
        default:
            // An unknown Want also ends the dialogue.
            return;
        }
        if (in.Kind == NETIN_FAIL && ++failures > 8) return;
        feed(machine, &in);
    }
}

// ---- The helpers of the protocol layer ------------------------------------

int VekNet::send(VekConn *socket, const void *buffer, int length, int)
{
    std::printf("Routine: send\n");
    // Returns -1 for bad arguments, 0 after an error or time-out with nothing counted, otherwise
    // the count sent. A short count also sets LastError.
    if (length <= 0 || !buffer || !socket) return -1;
    int n = socket->T.Push(socket->T.Ctx, (const UBYTE *)buffer, (ULONG)length);
    if (n < length) socket->LastError = n == NETPULL_TIMEOUT ? NETERR_SENDTIMEOUT : NETERR_SEND;
    return n < 0 ? 0 : n;
}

int VekNet::recv(VekConn *socket, void *buffer, int length, int)
{
    std::printf("Routine: recv (Len: %d)\n", length);
    if (length <= 0 || !buffer || !socket) return -1;
    // Returns what one read yields, up to length bytes, and 0 on close or failure.
    return NetReadPiece(socket, (UBYTE *)buffer, (ULONG)length);
}

namespace {

BOOL ReplyIO(VekConn *socket, ULONG timeoutMs, const void *io, ULONG ioLen, char **ret, BOOL recvReply)
{
    if (!socket) return 0;
    if (io && ioLen) {
        if (!NetWrite(socket, io, ioLen)) {
            std::printf("TCPIP_IO: konnte das File nicht komplett versenden : %u Bytes wurden gesendet\n", ioLen);
            return 0;
        }
    }
    if (!recvReply) return 1;
    if (!ret) return 0;
    ULONG saved = socket->TimeoutMs;
    // A timeoutMs of 0 keeps the connection's own limit. Either way the old limit is restored
    // after this single read.
    if (timeoutMs) socket->TimeoutMs = timeoutMs;
    UBYTE piece[NETCONN_BUFFER];
    // The reply is what one read yields, at most NETCONN_BUFFER bytes.
    int n = NetReadPiece(socket, piece, sizeof piece);
    socket->TimeoutMs = saved;
    if (n <= 0) return 0;
    // The extra zeroed byte terminates the copy. The caller owns *ret, which is allocated with
    // AllocVec.
    char *b = (char *)AllocVec((ULONG)n + 1, MEMF_CLEAR);
    std::memcpy(b, piece, (size_t)n);
    *ret = b;
    return 1;
}

}  // namespace

BOOL TCPIP_IO(APTR, VekConn *Socket, const void *IOBuffer, ULONG IOBufferLen, char **ReturnBuffer, BOOL Recv)
{
    return ReplyIO(Socket, 0, IOBuffer, IOBufferLen, ReturnBuffer, Recv);
}

BOOL TCPIP_IO_Timeout(APTR, VekConn *Socket, APTR, ULONG TimeOut, const void *IOBuffer, ULONG IOBufferLen,
                      char **ReturnBuffer, BOOL Recv)
{
    // A TimeOut of 0 becomes 1 ms, since 0 in ReplyIO means the connection's own limit.
    return ReplyIO(Socket, TimeOut ? TimeOut : 1, IOBuffer, IOBufferLen, ReturnBuffer, Recv);
}

ULONG TCPIP_RecvAll(APTR, VekConn *Socket, void *Buffer, ULONG BufferLen)
{
    // A null socket or buffer gives 0, and NetErrorText then reports that there is no connection.
    ULONG got = Socket && Buffer ? NetReadBlock(Socket, (UBYTE *)Buffer, BufferLen) : 0;
    if (got < BufferLen) {
        std::printf("TCPIP_RecvAll: Fehler beim Buffer empfangen... Empfangende Bytes %u\n", got);
        std::printf("TCPIP_RecvAll: Fehler! %s...\n", NetErrorText(Socket));
    }
    std::printf("TCPIP_RecvAll: CompleteBytes %u\n", got);
    return got;
}

// Both report 1 whatever the connection.
ULONG TCPIP_GetIOSize(APTR, VekConn *) { return 1; }
ULONG TCPIP_GetIOSizeTime(APTR, VekConn *, ULONG) { return 1; }
