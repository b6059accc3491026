// The game server's packet protocol: NUL-terminated commands, each answered
// by a reply that begins "+ACK", and raw blocks of an announced length.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "net/netproto.h"
#include "platform/memfile.h"
#include "platform/files.h"

namespace {

const char *CommandWord(UWORD job)
{
    switch (job) {
    case PJ_SID: return "+SID";
    case PJ_PUT: return "+PUT";
    case PJ_MSG: return "+MSG";
    case PJ_GET: return "+GET";
    case PJ_MAL: return "+MAL";
    case PJ_QUIT: return "+QUI";
    default: return "+HEL";
    }
}

// Ends the dialogue: NETWANT_DONE makes NetRunDialog return, and Result is what RunJob hands back
// to its caller.
void Done(PacketMachine *m, BOOL result)
{
    m->Result = result;
    m->D.Want = NETWANT_DONE;
}

// A command goes out with its NUL.
void Command(PacketMachine *m, const char *text)
{
    // The +1 puts the terminating NUL on the wire, so "+SID 7" goes out as 7 bytes. When the
    // command does not fit into Out, NetOutBytes adds nothing and the job ends with 0.
    if (!NetOutBytes(&m->D, text, (ULONG)std::strlen(text) + 1)) {
        Done(m, 0);  // never half a command
        return;
    }
    m->D.Want = NETWANT_REPLY;
}

// Only the first four bytes are compared: "+ACK 120" and a bare "+ACK" both pass, and any reply
// shorter than four bytes fails.
BOOL IsAck(const NetInput *in) { return in->Length >= 4 && std::memcmp(in->Data, "+ACK", 4) == 0; }

BOOL StoreMail(PacketMachine *m)
{
    char name[512];
    // The name is Dir followed by SpielerID as at least eight digits, so 42 gives
    // "00000042.email". CheckPathName then moves to "….email.1", "….email.2" and so on when the
    // name is taken.
    std::snprintf(name, sizeof name, "%s%8.8u.email", m->Data->Dir, m->Data->SpielerID);
    if (!CheckPathName(name, sizeof name)) return 0;
    // A short write counts as a failure, just like a negative return.
    int written = WriteFileAtomic(name, m->Block, m->BlockLen, -1);
    if (written < 0 || (ULONG)written != m->BlockLen) {
        std::printf("SendPacket: Konnte %s nicht speichern\n", name);
        return 0;
    }
    return 1;
}

// A letter file keeps the bytes as received (big-endian like every letter).
// A block that holds less than the letter its head announces was cut by the
// server: stored, it would show a letter with its text cut off for good.
BOOL StoreLetter(PacketMachine *m)
{
    const UBYTE *b = m->Block;
    if (m->BlockLen < 284 || std::memcmp(b, "SMAL", 4) != 0) {
        std::printf("SendPacket: +MAL lieferte keinen Brief (%u Bytes)\n", m->BlockLen);
        return 0;
    }
    // Worked example: bytes 8..11 of 00 00 01 10 give 272, so the letter announces 284 bytes. The
    // sum is taken in 64 bits so adding 12 cannot wrap.
    const unsigned long long letterLen =
        12ull + ((ULONG)b[8] << 24 | (ULONG)b[9] << 16 | (ULONG)b[10] << 8 | b[11]);  // head and Length
    if (letterLen > m->BlockLen) {
        std::printf("SendPacket: +MAL lieferte einen abgeschnittenen Brief (%u von %llu Bytes)\n", m->BlockLen,
                    letterLen);
        return 0;
    }
    // The sender is read big-endian from bytes 276..279 and goes into the file name as seven hex
    // digits.
    ULONG sender = (ULONG)b[276] << 24 | (ULONG)b[277] << 16 | (ULONG)b[278] << 8 | b[279];
    char name[512];
    struct stat st;
    // Tries index 0, 1, 2, … until lstat finds no file of that name, so an earlier letter from the
    // same sender is not overwritten. It gives up after about 100000 tries.
    for (ULONG index = 0;; ++index) {
        std::snprintf(name, sizeof name, "%sE%7.7x_%2.2u.smal", m->Data->Dir, sender, index);
        if (lstat(name, &st) != 0) break;
        if (index > 100000) return 0;
    }
    // The whole block is written, including any bytes past the announced letter length.
    int written = WriteFileAtomic(name, b, m->BlockLen, -1);
    if (written < 0 || (ULONG)written != m->BlockLen) {
        std::printf("SendPacket: Konnte %s nicht speichern\n", name);
        return 0;
    }
    return 1;
}

// Frees any earlier block and allocates a zero-filled one of the announced length. NetRunDialog
// reads straight into it through BlockDest.
void WantBlock(PacketMachine *m, ULONG length)
{
    FreeVec(m->Block);
    m->Block = (UBYTE *)AllocVec(length, MEMF_CLEAR);
    m->BlockLen = length;
    m->D.BlockDest = m->Block;
    m->D.BlockLen = length;
    m->D.Want = NETWANT_BLOCK;
}

}  // namespace

// Parses "+ACK <digits>". For example, "+ACK 512 bytes" with max 1000 gives 512. "+ACK x" fails
// because no digit follows, and "+ACK 2000" fails as soon as the running value passes max, which
// also keeps v from overflowing on a long digit string.
BOOL PacketAckLength(const char *reply, ULONG replyLen, ULONG max, ULONG *length)
{
    if (replyLen < 6 || std::memcmp(reply, "+ACK ", 5) != 0) return 0;
    unsigned long long v = 0;
    ULONG i = 5;
    for (; i < replyLen && reply[i] >= '0' && reply[i] <= '9'; ++i) {
        v = v * 10 + (ULONG)(reply[i] - '0');
        if (v > max) return 0;
    }
    if (i == 5) return 0;  // whatever follows the number is commentary
    *length = (ULONG)v;
    return 1;
}

void PacketBegin(PacketMachine *m, Vek_TCPData *data, UWORD job)
{
    // Clears the whole machine, so Step, Stored, Result, Block and Out all start empty.
    std::memset(m, 0, sizeof *m);
    m->Data = data;
    m->Job = job;
    char text[64];
    switch (job) {
    case PJ_HELLO: Command(m, "+HEL"); break;
    case PJ_SID:
        std::snprintf(text, sizeof text, "+SID %d", (LONG)data->SpielerID);
        Command(m, text);
        break;
    case PJ_PUT:
    case PJ_MSG:
        // The announced length is 0 when there is no Buffer. BodyLen is set by the same rule in
        // PacketFeed, so the announcement and the bytes sent agree.
        std::snprintf(text, sizeof text, "%s %u", CommandWord(job), data->Buffer ? data->BufferLen : 0);
        Command(m, text);
        break;
    // The remaining jobs (GET, MAL, QUIT and any other) send their bare command word.
    default: Command(m, CommandWord(job)); break;
    }
}

// Frees only the last block; the caller frees the machine itself.
void PacketEnd(PacketMachine *m)
{
    FreeVec(m->Block);
    m->Block = nullptr;
}

void PacketFeed(void *machine, const NetInput *in)
{
    auto *m = (PacketMachine *)machine;
    // In the hello job the second reply answers "+VER", so the log lines name that command
    // instead.
    const char *word = m->Job == PJ_HELLO && m->Step == 1 ? "+VER" : CommandWord(m->Job);
    if (in->Kind == NETIN_BLOCK) {
        if (in->Length < m->BlockLen) {
            std::printf("SendPacket: Fehler bei %s. Daten nicht bekommen...\n", word);
            Done(m, 0);  // a cut block is no mail and no letter: nothing is stored
            return;
        }
        // A +GET carries one mail, so the job ends right after it and succeeds only when that mail
        // was stored.
        if (m->Job == PJ_GET) {
            if (StoreMail(m)) ++m->Stored;
            Done(m, m->Stored > 0);
            return;
        }
        // A letter that cannot be stored clears Result, but the session goes on. This way the
        // server's next reply, another letter or the non-ACK end of the list, is still read.
        if (StoreLetter(m)) ++m->Stored;
        else m->Result = 0;
        FreeVec(m->Block);
        m->Block = nullptr;
        m->D.Want = NETWANT_REPLY;  // the next letter or the end
        return;
    }
    if (in->Kind != NETIN_LINE) {
        std::printf("SendPacket: Fehler beim %s-Kommando\n", word);
        Done(m, 0);
        return;
    }
    if (!IsAck(in)) {
        // For +MAL a non-ACK reply ends the list. At Step 0 the mailbox was empty, which counts as
        // success; otherwise Result tells whether every letter was stored.
        if (m->Job == PJ_MAL) {
            Done(m, m->Step == 0 ? 1 : m->Result);  // the end of the letters, maybe at once
            return;
        }
        std::printf("SendPacket: Server meldet Fehler beim %s-Kommando\n", word);
        Done(m, 0);
        return;
    }
    switch (m->Job) {
    case PJ_HELLO:
        // Hello takes two rounds: the ACK of "+HEL" sends "+VER 0.01", and the ACK of that ends
        // the job with success.
        if (m->Step++ == 0) Command(m, "+VER 0.01");
        else Done(m, 1);
        return;
    case PJ_PUT:
    case PJ_MSG:
        // After the ACK of the length announcement, the buffer goes out as Body. The second ACK
        // confirms that it arrived.
        if (m->Step++ == 0) {
            m->D.Body = (const UBYTE *)m->Data->Buffer;
            m->D.BodyLen = m->Data->Buffer ? m->Data->BufferLen : 0;
            m->D.Want = NETWANT_REPLY;
        } else {
            Done(m, 1);
        }
        return;
    case PJ_GET:
    case PJ_MAL: {
        ULONG max = m->Job == PJ_GET ? NET_MAIL_MAX : NET_LETTER_MAX;
        ULONG length = 0;
        // Result becomes 1 at the first ACK. A +MAL list then ends with success unless StoreLetter
        // cleared it on the way.
        if (m->Step++ == 0) m->Result = 1;
        // A length of zero is refused just like an unparsable one. The log shows at most 40 bytes
        // of the reply.
        if (!PacketAckLength((const char *)in->Data, in->Length, max, &length) || length == 0) {
            std::printf("SendPacket: %s meldet eine unbrauchbare L\344nge: %.*s\n", word, (int)(in->Length > 40 ? 40 : in->Length),
                        (const char *)in->Data);
            Done(m, 0);
            return;
        }
        WantBlock(m, length);
        return;
    }
    default:
        Done(m, 1);
    }
}

namespace {

// Each job is its own dialogue on the already open MainSocket, with a fresh zero-filled machine
// that runs until Done. Without a connection the job returns 0 at once.
BOOL RunJob(Vek_TCPData *data, UWORD job)
{
    if (!data || !data->MainSocket) return 0;
    auto *m = (PacketMachine *)AllocVec(sizeof(PacketMachine), MEMF_CLEAR);
    PacketBegin(m, data, job);
    NetRunDialog(data->MainSocket, &m->D, PacketFeed, m);
    BOOL result = m->Result;
    PacketEnd(m);
    FreeVec(m);
    return result;
}

}  // namespace

BOOL SendPacket_Connect(Vek_TCPData *data)
{
    if (!data) return 0;
    char host[256];
    UWORD port = GAMESERVER_PORT;
    // why starts at 1, so a server string that NetSplitServer rejects is reported like an unknown
    // host.
    int why = 1;
    data->MainSocket = nullptr;
    if (NetSplitServer(data->IPAdresse, host, sizeof host, &port, GAMESERVER_PORT))
        data->MainSocket = NetConnect(host, port, &why);
    if (!data->MainSocket) {
        if (why == 1) std::printf("SendPacket: Konnte IP von Vek-Server nicht ermitteln\n");
        else std::printf("SendPacket: Konnte nicht zum Server konnektieren\n");
        return 0;
    }
    // When the hello exchange fails, the connection is closed and MainSocket cleared, so later
    // jobs return 0 at once.
    if (RunJob(data, PJ_HELLO)) return 1;
    NetClose(data->MainSocket);
    data->MainSocket = nullptr;
    return 0;
}

BOOL SendPacket_SetSID(Vek_TCPData *data) { return RunJob(data, PJ_SID); }
BOOL SendPacket_Put(Vek_TCPData *data) { return RunJob(data, PJ_PUT); }
BOOL SendPacket_Msg(Vek_TCPData *data) { return RunJob(data, PJ_MSG); }
BOOL SendPacket_Get(Vek_TCPData *data) { return RunJob(data, PJ_GET); }
BOOL SendPacket_Mal(Vek_TCPData *data) { return RunJob(data, PJ_MAL); }

BOOL SendPacket_Quit(Vek_TCPData *data)
{
    if (!data || !data->MainSocket) return 0;
    // The connection is closed whatever the reply. The result only reports the +QUI exchange.
    BOOL result = RunJob(data, PJ_QUIT);
    NetClose(data->MainSocket);
    data->MainSocket = nullptr;
    return result;
}
