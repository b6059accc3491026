// Screen 32: a player without a realm signs up. The form (or the easy
// registration) fills the sign-up record, the record travels to the game
// server as a game mail, and the server's answer - the first realm or a
// refusal - is fetched, kept until the realm is set up, and set up.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "frontend/signup.h"
#include "gfx/font.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/printing.h"
#include "gfx/screen.h"
#include "net/gamemail.h"
#include "net/net.h"
#include "platform/files.h"
#include "platform/gamevalues.h"
#include "platform/prefs.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/lists.h"
#include "store/store.h"
#include "turn/gameinit.h"
#include "turn/turn.h"
#include "ui/dialogs.h"
#include "ui/input.h"

namespace {

constexpr const char *kPath = "./Data/Path";
constexpr ULONG kPic = 32;
// The picture and the place that every message, question and input box of this screen opens with;
// only the hints of the active box use a place of their own (kHintX).
constexpr UWORD kBoxPic = 66, kBoxX = 168, kBoxY = 180;
constexpr UWORD kTextPen = 7, kFieldPen = 44, kButtonPen = 40;
// One-line boxes have their label from x 25 up to kInputX - 4 = 128 and their field from x 132,
// each kInputH = 15 pixels high at the box's LabelY row.
constexpr LONG kLabelX = 25, kLabelW = 309, kLabelH = 19, kInputX = 132, kInputH = 15;
// The hint opens at x 336 beside the box's row, but never with its top below kHintBottom - 120 =
// 320, so it stays above the buttons.
constexpr LONG kHintX = 336, kHintBottom = 440;
// All buttons share one row, 130 x 20 from y 455: get mail at 198..327, register at 336..465,
// cancel at 474..603.
constexpr LONG kButtonY = 455, kButtonW = 130, kButtonH = 20;
constexpr LONG kCancelX = 474, kRegisterX = 336, kGetMailX = 198;
// The multi-line remark box is drawn and hit-tested in this rectangle (25..331, 407..454), not at
// its LabelY row, which holds only its label.
constexpr LONG kRemarkX = 25, kRemarkY = 407, kRemarkW = 307, kRemarkH = 48;

// One input box of the form: its field in the record and where it lies.
struct FormBox {
    UWORD Nummer;
    const LocStr *Label, *Hinweis;
    LONG LabelY, Pixels;
    size_t Offset, Breite;  // the record field; Breite - 1 characters fit
    // Lines of the box; above 1 only for the remark, and that value picks the remark's drawing,
    // hit-testing, label width and Return handling.
    UWORD Zeilen;
};

// The order here is the Tab order and the index kept in InitDaten::Active. Offset and Breite must
// match the st_INIT field, since loading writes a terminator at Offset + Breite - 1.
const FormBox kBoxes[] = {
    {1, &_VEK_REG_FIRSTNAME, &_VEK_INITANLEITUNG_TEXT1, 40, 200, offsetof(st_INIT, Vorname), 40, 1},
    {2, &_VEK_REG_LASTNAME, &_VEK_INITANLEITUNG_TEXT2, 60, 200, offsetof(st_INIT, Nachname), 40, 1},
    {3, &_VEK_REG_STREET, &_VEK_INITANLEITUNG_TEXT3, 80, 200, offsetof(st_INIT, Strasse), 80, 1},
    {4, &_VEK_REG_POSTALNUMBER, &_VEK_INITANLEITUNG_TEXT4, 100, 100, offsetof(st_INIT, PLZ), 10, 1},
    {5, &_VEK_REG_TOWN, &_VEK_INITANLEITUNG_TEXT5, 120, 200, offsetof(st_INIT, Ort), 40, 1},
    {6, &_VEK_REG_COUNTRY, &_VEK_INITANLEITUNG_TEXT6, 140, 200, offsetof(st_INIT, Land), 40, 1},
    {7, &_VEK_REG_PHONENUMBER, &_VEK_INITANLEITUNG_TEXT7, 160, 200, offsetof(st_INIT, Telefon), 20, 1},
    {8, &_VEK_REG_NICKNAME, &_VEK_INITANLEITUNG_TEXT8, 180, 200, offsetof(st_INIT, SpielName), 40, 1},
    {9, &_VEK_REG_EMAILADR, &_VEK_INITANLEITUNG_TEXT9, 200, 200, offsetof(st_INIT, Email), 40, 1},
    {14, &_VEK_REG_EMAILADR2, &_VEK_INITANLEITUNG_TEXT10, 320, 200, offsetof(st_INIT, SecondEmail), 40, 1},
    {15, &_VEK_REG_HANDY, &_VEK_INITANLEITUNG_TEXT11, 340, 200, offsetof(st_INIT, Handy), 40, 1},
    {16, &_VEK_REG_REMARK, &_VEK_INITANLEITUNG_TEXT12, 388, kRemarkW, offsetof(st_INIT, Anmerkung), 256, 4},
};
// Twelve boxes.
constexpr int kBoxCount = sizeof kBoxes / sizeof kBoxes[0];
// Activate compares against this index to offer the preset postbox, so it must follow the e-mail
// entry if kBoxes is reordered.
constexpr int kEmailBox = 8;  // box 9

// Replies of the mail server after which the player may fill in what is missing.
const char *const kRetryCodes[] = {"421", "451", "501", "521", "530", "535", "550", "553", "554"};

// The screen's state, allocated cleared in InitScreen and freed with its record and fonts by
// Release.
struct InitDaten {
    // Owned by this struct; TypeKey edits its text fields in place through FieldOf.
    st_INIT *Rec;
    TextFont *Font, *Font1;
    int Active;                 // index into kBoxes, -1 none
    ChiefStruktur1 *Hint;       // the instruction of the active box
    bool GetMail;               // the "get mail" button is shown
};

// The declaration carries the printf format attribute so the compiler checks every call's
// arguments against its format.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 1024-byte buffer; longer results are cut to 1023 characters by vsnprintf.
std::string Format(const char *format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// A preference that cannot be read counts as 0, so Pref(11) == 0 means no sign-up id yet and
// Pref(0) == 0 means no sign-up sent.
ULONG Pref(UWORD id)
{
    ULONG v = 0;
    return CheckPrefsRead(id, &v) ? v : 0;
}

// Only meaningful for entries of kBoxes, whose offsets point at char arrays of st_INIT.
char *FieldOf(st_INIT *rec, const FormBox &b) { return reinterpret_cast<char *>(rec) + b.Offset; }

// The sign-up id padded to seven digits: id 42 gives "./Data/I0000042.vek".
std::string SignupFile(ULONG id) { return Format("./Data/I%7.7u.vek", (unsigned)id); }

void Message(const char *text) { ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OK, text, kTextPen); }
// 0 Ok, 1 Cancel.
LONG Ask(const char *text) { return ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OKCANCEL, text, kTextPen); }

// One input box; the entered text goes into dest (width bytes, NUL kept).
// 0 when the player cancelled.
BOOL AskText(const LocStr *prompt, char *dest, size_t width, ULONG flags)
{
    // The box opens with the field's current text; a text longer than EINGABE_MAX is cut to fit
    // the buffer.
    char buffer[EINGABE_MAX + 1] = {};
    std::snprintf(buffer, sizeof buffer, "%s", dest);
    if (!EingabeBox(buffer, kBoxX, kBoxY, GetString(prompt), nullptr, flags)) return 0;
    SetSignupField(dest, width, buffer);
    return 1;
}

// Only the first three characters count: "535 auth failed" matches "535".
bool StartsWithRetryCode(const char *reply)
{
    for (const char *c : kRetryCodes)
        if (std::strncmp(reply, c, 3) == 0) return true;
    return false;
}

// ---- drawing ----------------------------------------------------------------

void Present(LONG x, LONG y, LONG w, LONG h) { UpdateRectangle(x, y, w, h); }

// Repaints one box and presents only its area; the active box shows a trailing "_" as its caret.
void DrawField(InitDaten *ld, int i)
{
    RastPort *rp = DisplayRastPort();
    const FormBox &b = kBoxes[i];
    const char *text = FieldOf(ld->Rec, b);
    SetFont(rp, ld->Font1);
    SetDrMd(rp, JAM1);
    if (b.Zeilen > 1) {
        SetAPen(rp, kFieldPen);
        RectFill(rp, kRemarkX, kRemarkY, kRemarkX + kRemarkW - 1, kRemarkY + kRemarkH - 1);
        SetAPen(rp, kTextPen);
        std::string shown = text;
        if (ld->Active == i) shown += "_";
        PrintStringWrapInput(rp, shown.c_str(), kRemarkX + 2, kRemarkY + 1, 257, b.Zeilen, kRemarkW - 4);
        Present(kRemarkX, kRemarkY, kRemarkW, kRemarkH);
        return;
    }
    std::string shown = text;
    if (ld->Active == i) shown += "_";
    PrintText(rp, (UWORD)kInputX, (UWORD)b.LabelY, (UWORD)(kInputX + b.Pixels - 1), (UWORD)(b.LabelY + kInputH - 1),
              shown.c_str(), kFieldPen, kTextPen, PT_FILL | PT_VCENTER | PT_BASELINE);
    Present(kInputX, b.LabelY, b.Pixels, kInputH);
}

void DrawButton(InitDaten *ld, LONG x, const LocStr *label)
{
    RastPort *rp = DisplayRastPort();
    SetFont(rp, ld->Font);
    SetDrMd(rp, JAM1);
    PrintText(rp, (UWORD)x, (UWORD)kButtonY, (UWORD)(x + kButtonW - 1), (UWORD)(kButtonY + kButtonH - 1),
              GetString(label), kButtonPen, kTextPen, PT_FILL | PT_CENTER | PT_VCENTER | PT_BASELINE);
    Present(x, kButtonY, kButtonW, kButtonH);
}

// Draws every label and field, then the buttons; the get mail button only once a sign-up has been
// sent.
void DrawForm(InitDaten *ld)
{
    RastPort *rp = DisplayRastPort();
    for (int i = 0; i < kBoxCount; ++i) {
        const FormBox &b = kBoxes[i];
        SetFont(rp, ld->Font1);
        SetDrMd(rp, JAM1);
        // The remark's field lies below its label, so its label may use the whole label width.
        const LONG right = b.Zeilen > 1 ? kLabelX + kLabelW - 1 : kInputX - 4;
        PrintText(rp, (UWORD)kLabelX, (UWORD)b.LabelY, (UWORD)right, (UWORD)(b.LabelY + kLabelH - 1),
                  GetString(b.Label), 0, kTextPen, PT_VCENTER | PT_BASELINE);
        Present(kLabelX, b.LabelY, kLabelW, kLabelH);
        DrawField(ld, i);
    }
    DrawButton(ld, kCancelX, &_VEK_RESIBUTTON_CANCEL);
    DrawButton(ld, kRegisterX, &_VEK_RESIBUTTON_REGISTER);
    if (ld->GetMail) DrawButton(ld, kGetMailX, &_VEK_RESIBUTTON_GETMAIL);
}

// Clears the pointer after quitting so the same hint is not quit again through it.
void CloseHint(InitDaten *ld)
{
    QuitChiefMessage(ld->Hint);
    ld->Hint = nullptr;
}

// Makes box i the active one (-1 none); leaving the e-mail box offers the
// preset postbox first.
void Activate(InitDaten *ld, int i)
{
    // Active is set to -1 before the old box is redrawn, so it is drawn without its caret.
    const int before = ld->Active;
    CloseHint(ld);
    ld->Active = -1;
    if (before >= 0) DrawField(ld, before);
    // Leaving the e-mail box by any other choice, including none, runs SetKavorPostbox, which may
    // ask questions and rewrite the field; the field is redrawn after that.
    if (before == kEmailBox && i != kEmailBox) {
        SetKavorPostbox(ld->Rec);
        DrawField(ld, kEmailBox);
    }
    if (i < 0) return;
    ld->Active = i;
    DrawField(ld, i);
    LONG y = kBoxes[i].LabelY;
    // For the remark, LabelY 388 gives 388 + 120 > 440, so the hint opens at y 320.
    if (y + 120 > kHintBottom) y = kHintBottom - 120;
    ld->Hint = ChiefMessageOpen(kBoxPic, (UWORD)kHintX, (UWORD)y, 0, 0, 0, CHIEF_NONMODAL,
                                GetString(kBoxes[i].Hinweis), kTextPen);
}

// A typed key in the active box.
void TypeKey(InitDaten *ld, ULONG code)
{
    // Called only while a box is active (InitScreen checks Active >= 0).
    const int i = ld->Active;
    const FormBox &b = kBoxes[i];
    char *field = FieldOf(ld->Rec, b);
    const size_t len = strnlen(field, b.Breite);
    // Tab moves to the next box, wrapping from the remark (index 11) to the first name (index 0).
    if (code == 9) {
        Activate(ld, (i + 1) % kBoxCount);
        return;
    }
    if (code == KEY_BACKSPACE) {
        if (len) field[len - 1] = 0;
    } else if (code == KEY_RETURN) {
        int lines = 1;
        for (size_t k = 0; k < len; ++k) lines += field[k] == '\n';
        if (b.Zeilen == 1 || lines >= b.Zeilen) {
            Activate(ld, -1);
            return;
        }
        // Otherwise a newline is added only if it leaves room for the terminator.
        if (len + 1 < b.Breite) field[len] = '\n';
    } else if (code >= 32 && code <= 255 && code != 127 && len + 1 < b.Breite) {
        RastPort *rp = DisplayRastPort();
        SetFont(rp, ld->Font1);
        // The text is measured together with the caret, so the caret, too, stays inside Pixels -
        // 2.
        std::string next = std::string(field, len) + (char)code + "_";
        // One-line boxes end at their right edge; the remark wraps.
        if (b.Zeilen > 1 || TextLength(rp, next.c_str(), (ULONG)next.size()) <= (UWORD)(b.Pixels - 2))
            field[len] = (char)code;
    }
    DrawField(ld, i);
}

// The index of the box whose field holds the point, first match in kBoxes order; -1 outside every
// field.
int BoxAt(LONG x, LONG y)
{
    for (int i = 0; i < kBoxCount; ++i) {
        const FormBox &b = kBoxes[i];
        if (b.Zeilen > 1) {
            if (x >= kRemarkX && x < kRemarkX + kRemarkW && y >= kRemarkY && y < kRemarkY + kRemarkH) return i;
        } else if (x >= kInputX && x < kInputX + b.Pixels && y >= b.LabelY && y < b.LabelY + kInputH) {
            return i;
        }
    }
    return -1;
}

// Half-open bounds: x = bx + 130 is already outside the button.
bool OnButton(LONG x, LONG y, LONG bx) { return x >= bx && x < bx + kButtonW && y >= kButtonY && y < kButtonY + kButtonH; }

// ---- the sign-up file and the answer -------------------------------------------

bool WriteSignupFile(const st_INIT *rec, ULONG id)
{
    // SignupFile is built again for the message, with the same id.
    if (SaveChunk2File(SignupFile(id).c_str(), rec)) return true;
    std::printf("InitScreen: Konnte Anmeldung %s nicht speichern!\n", SignupFile(id).c_str());
    return false;
}

// Step 3: a new sign-up id, the record stamped and written, the preferences
// that the turns need. The new file comes first and the kept one goes last,
// so that a write that fails leaves the kept sign-up as it was.
bool MakeSignup(st_INIT *rec)
{
    // The id stored by an earlier sign-up, or 0 when there was none.
    const ULONG old = Pref(11);
    const ULONG now = (ULONG)GameMailClock();
    const ULONG id = GeneriereChecksumme(*rec, now);
    // Stamped with the same time the new id was made from, before the record is written.
    rec->DateInSec = now;
    rec->VekSystem = 2;
    if (!WriteSignupFile(rec, id)) return false;
    if (!CheckPrefsWrite(11, id)) {
        // When the new id equals the old one, the written file is the kept sign-up itself, so it
        // stays.
        if (id != old) DeleteFile(SignupFile(id).c_str());
        return false;
    }
    // Preferences 10, 6, 7 and 8 get the player name, first name, last name and e-mail address.
    CheckPrefsWriteText(10, rec->SpielName);
    CheckPrefsWriteText(6, rec->Vorname);
    CheckPrefsWriteText(7, rec->Nachname);
    CheckPrefsWriteText(8, rec->Email);
    // The old file goes only once preference 11 names the new id.
    if (old && old != id) DeleteFile(SignupFile(old).c_str());
    return true;
}

// The sign-up mail: "ok" or the server's reply; "" when it could not be made.
std::string SendSignupMail(st_INIT *rec)
{
    // Sends the file named by preference 11, so MakeSignup must have written it first; a null
    // reply becomes "".
    VekMailInfo info{};
    info.VekMailAbsender = rec->Email;
    info.VekMailAdressat = NetCfg.SignupMailbox;
    info.VekMailSMTPUserName = UserSystem.OP.SMTPUsername;
    info.VekMailSMTPPasswort = UserSystem.OP.SMTPPassword;
    info.VekMailVorname = rec->Vorname;
    info.VekMailNachnahme = rec->Nachname;
    const char *r = SendFileAsEmail(SignupFile(Pref(11)).c_str(), &info, 1);
    return r ? r : "";
}

// Unpacks the newest answer mail into the received pool and deletes the mail
// once the pool is whole; its date key goes to preference 31. 1 when one was
// taken.
bool TakeNewestAnswer()
{
    // Answer mails in ./Data/POP3In matching the pattern are listed; after DeleteNotNeededNodes
    // the first entry is taken.
    ListHeader *list = CreateList(EMAIL_LIST_TYPE);
    if (!list) return false;
    bool taken = false;
    if (ScanEmails2List(list, "./Data/POP3In", "I       .email") > 0) {
        DeleteNotNeededNodes(list);
        if (auto *e = (EmailListEntry *)GetNode(list, LIST_INDEX, 0)) {
            // Name and date are copied out because DeleteList frees the entry with its owned data.
            const std::string file = e->FileName;
            const ULONG key = e->DateInSecs;
            const ULONG size = GetFileSize(file.c_str());
            auto *raw = (UBYTE *)LoadFile2Mem(file.c_str(), 0);
            // The mail is deleted only when it unpacked, so a failed unpack leaves it for the next
            // attempt.
            if (raw && DecrunchOneEmail(raw, size, POOL_IN)) {
                CheckPrefsWrite(31, key);
                DeleteFile(file.c_str());
                taken = true;
            } else {
                std::printf("InitScreen: Konnte Antwort %s nicht entpacken!\n", file.c_str());
            }
            FreeVec(raw);
        }
    }
    DeleteList(list, LIST_FREE_OWNED);
    return taken;
}

bool PoolHoldsRealm()
{
    // The map chunks' bits are combined into one mask for a single check of the received pool.
    return IsChunkPresent(ChunkBit(CN_BMAP) | ChunkBit(CN_IMAP) | ChunkBit(CN_PMAP), POOL_IN);
}

// Steps 8 and 9 on the received pool: 2 when the realm is set up, 0 otherwise.
LONG SetUpFromAnswer()
{
    // An EROR chunk is the server's refusal: its text is shown, the pool deleted and preference 0
    // set to 0, so the next visit starts at the form again.
    if (auto *eror = static_cast<st_ChunkHead *>(LoadChunk2Mem(ID_EROR, POOL_IN))) {
        // The server's text: at most the chunk's length, never past its end.
        const char *text = reinterpret_cast<const char *>(eror) + sizeof(st_ChunkHead);
        const std::string why(text, strnlen(text, eror->Length));
        FreeVec(eror);
        Message(GetString(&_VEK_INITSCREEN_REGREJECTED));
        TextBox(why.c_str());
        DeleteFile(POOL_IN);
        CheckPrefsWrite(0, 0);
        return 0;
    }
    // Neither refusal nor realm: the pool stays in place and 0 goes back.
    if (!PoolHoldsRealm()) {
        Message(GetString(&_VEK_INITSCREEN_NOEMAILS));
        return 0;
    }
    // GameInit clears the sign-up files with the rest of an earlier game; a
    // failed set-up must leave this one for the next attempt.
    const std::string file = SignupFile(Pref(11));
    // Read before GameInit, which may remove the sign-up file.
    auto *kept = static_cast<st_INIT *>(LoadChunk2Mem(ID_INIT, file.c_str()));
    // Only at more than 8 bits per pixel, and only when set, the map hooks run around GameInit.
    const bool deep = VekDisplay.VekScreen_Tiefe > 8;
    if (deep && TurnMapUnlockHook) TurnMapUnlockHook();
    const BOOL ok = GameInit(POOL_IN);
    if (deep && TurnMapNewSetupHook) TurnMapNewSetupHook(1);
    if (!ok) {
        // Written back only when the copy loaded and GameInit really removed the file.
        if (kept && !IsFilePresent(file.c_str()) && !SaveChunk2File(file.c_str(), kept))
            std::printf("InitScreen: Konnte Anmeldung %s nicht wieder anlegen!\n", file.c_str());
        FreeVec(kept);
        Message(GetString(&_VEK_INITSCREEN_VEKINITFAILED));
        return 0;
    }
    FreeVec(kept);
    // State 2 marks the realm as set up; the sign-up file and the outgoing pool are then deleted,
    // and the first turn download follows.
    CheckPrefsWrite(0, 2);
    Message(GetString(&_VEK_INITSCREEN_VEKINITOK));
    Message(GetString(&_VEK_INITSCREEN_NEUESPIELZUEGE));
    DeleteFile(file.c_str());
    DeleteFile(POOL_OUT);
    NeuerSpielzug();
    ResidenzDownload(nullptr, nullptr);
    return 2;
}

// Steps 6 to 10: fetch the answer and set up from it, or from the answer a
// former visit kept. 2 when the realm is set up.
LONG FetchAnswer()
{
    // The same "I" plus seven digits as the sign-up file's name, handed to the fetch.
    const std::string prefix = Format("I%7.7u", (unsigned)Pref(11));
    // Fetching needs a connection, but unpacking and set-up run either way, so an answer fetched
    // before is still used.
    if (GoOnline()) {
        ChiefStruktur1 *box = ChiefMessageOpen(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_NONMODAL,
                                               GetString(&_VEK_INIT_SCANPOSTFACH), kTextPen);
        const OptionenPrefs &op = UserSystem.OP;
        const char *r = GetEmail(op.InterPOPName, op.InterUsername, op.InterPassword, prefix.c_str(),
                                 "./Data/POP3In/", 0, 1);
        // A null or non-"ok" reply is shown in the progress box when it opened, waiting for the
        // player there, else in a message.
        if (!r || std::strcmp(r, "ok") != 0) {
            const std::string text = Format("%s : %s", GetString(&_VEK_INITSCREEN_FEHLERMELDUNG2), r ? r : "-");
            if (box) {
                SetChiefMessageText(box, text.c_str());
                ChiefMessageGetInput(box);
            } else {
                Message(text.c_str());
            }
        } else if (!OptionenPrefsSave()) {
            std::printf("InitScreen: Konnte OptionenPrefs nicht speichern!\n");
        }
        QuitChiefMessage(box);
    }
    TakeNewestAnswer();
    LONG result = 0;
    // The pool may also be one a former visit kept.
    if (IsFilePresent(POOL_IN)) result = SetUpFromAnswer();
    else Message(GetString(&_VEK_INITSCREEN_NOEMAILS));
    // Called even when GoOnline failed.
    GoOffline();
    return result;
}

// Asks for the data a refused send lacks; 0 when the player cancelled.
BOOL AskMissing(const char *reply)
{
    // 530 and 535 ask for the SMTP user and password; 550, 553 and 554 for the POP data of SMTP
    // after POP; the other retry codes (421, 451, 501, 521) for the SMTP server.
    if (!std::strncmp(reply, "530", 3) || !std::strncmp(reply, "535", 3)) return SMTPAuth();
    if (!std::strncmp(reply, "550", 3) || !std::strncmp(reply, "553", 3) || !std::strncmp(reply, "554", 3))
        return SMTPAfterPOP();
    return GetSMTPServer();
}

// Steps 1 to 5, then the fetch. 2 when the realm is set up, 0 back to the form.
LONG Register(InitDaten *ld)
{
    st_INIT *rec = ld->Rec;
    if (!CheckStringsForFaults(rec, 1)) return 0;
    // State 1 means a sign-up was already sent; sending again needs the player's Ok.
    if (Pref(0) == 1 && Ask(GetString(&_VEK_INIT_SECONDINIT)) != 0) return 0;
    ChiefStruktur1 *box = ChiefMessageOpen(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_NONMODAL,
                                           GetString(&_VEK_INITSCREEN_BLOCKIEREN), kTextPen);
    // Closes the blocking box on each early return; the successful path closes it itself before
    // FetchAnswer opens boxes of its own.
    auto stop = [&](LONG result) {
        QuitChiefMessage(box);
        return result;
    };
    OptionenPrefs &op = UserSystem.OP;
    bool providerSmtp = false;
    // With the placeholder SMTP server the provider's server is tried from the address first;
    // providerSmtp has it called again with 0 once the mail went out.
    if (!std::strcmp(op.InterSMTPName, OPTIONEN_SMTP_PLATZHALTER)) {
        if (SetDefaultProviderServer(rec->Email, 1)) {
            providerSmtp = true;
        } else {
            Message(GetString(&_VEK_INITANLEITUNG_TEXT15));
            if (!GetSMTPServer()) {
                Message(GetString(&_VEK_INITANLEITUNG_TEXT18));
                return stop(0);
            }
        }
    }
    // The sign-up file is written before going online, and a forum refusal stops before any mail
    // is sent.
    if (!MakeSignup(rec)) return stop(0);
    if (!GoOnline()) return stop(0);
    if (!CheckPlayernameInForum(rec)) {
        GoOffline();
        return stop(0);
    }
    // A preset postbox that fails is not offered again: the form is the way on.
    bool presetUsed = IsOperatorAddress(rec->Email);
    for (;;) {
        const std::string reply = SendSignupMail(rec);
        if (reply == "ok") break;
        // Gives up when no mail was made, the reply is no retry code, or the preset postbox
        // already failed: "421 busy" from an own address is asked about, from a preset one it
        // ends.
        if (reply.empty() || !StartsWithRetryCode(reply.c_str()) || presetUsed) {
            Message(Format("%s : %s", GetString(&_VEK_INITSCREEN_FEHLERMELDUNG), reply.c_str()).c_str());
            GoOffline();
            return stop(0);
        }
        const std::string ask = Format("%s : %s  - %s", GetString(&_VEK_INITSCREEN_FEHLERMELDUNG), reply.c_str(),
                                       GetString(&_VEK_INIT_TRYAGAIN));
        // Ok asks for the missing data and sends again; Cancel switches to the preset postbox,
        // rewrites the sign-up under the same id and sends again.
        if (Ask(ask.c_str()) == 0) {
            if (!AskMissing(reply.c_str())) {
                GoOffline();
                return stop(0);
            }
        } else {
            SetKavorPostboxNumber(rec, PostboxNumber());
            presetUsed = true;
            // From here on the provider's server is not set again after the send.
            providerSmtp = false;
            CheckPrefsWriteText(8, rec->Email);
            if (!WriteSignupFile(rec, Pref(11))) {
                GoOffline();
                return stop(0);
            }
            DrawField(ld, kEmailBox);
        }
    }
    if (providerSmtp) SetDefaultProviderServer(rec->Email, 0);
    // State 1: the sign-up is out, and later visits go straight to fetching the answer.
    CheckPrefsWrite(0, 1);
    GoOffline();
    QuitChiefMessage(box);
    if (!ld->GetMail) {
        ld->GetMail = true;
        DrawButton(ld, kGetMailX, &_VEK_RESIBUTTON_GETMAIL);
    }
    return FetchAnswer();
}

// The easy registration: a player name, a preset postbox and, if wanted, a
// second address and a mobile number. 2 when the realm is set up, 0 back to
// the form.
LONG EasyRegistration(InitDaten *ld)
{
    // The name is asked for until the partial check (0) finds no fault; cancelling returns 0.
    st_INIT *rec = ld->Rec;
    for (;;) {
        if (!AskText(&_VEK_INIT_EASYREGISTRATION2, rec->SpielName, sizeof rec->SpielName, EINGABE_LETTERS)) return 0;
        if (CheckStringsForFaults(rec, 0)) break;
    }
    SetKavorPostboxNumber(rec, PostboxNumber());
    // Asked for only after Ok; the input repeats while the check finds a fault, and a fault left
    // after cancelling clears this field.
    auto offer = [&](const LocStr *question, const LocStr *prompt, char *field, size_t width, ULONG flags) {
        if (Ask(GetString(question)) != 0) return;
        while (AskText(prompt, field, width, flags) && !CheckStringsForFaults(rec, 0)) {
        }
        if (!SignupFault(*rec, 0).empty()) SetSignupField(field, width, "");
    };
    offer(&_VEK_INIT_EASYREGISTRATION3, &_VEK_INIT_EASYREGISTRATION5, rec->SecondEmail, sizeof rec->SecondEmail,
          EINGABE_ALNUM | EINGABE_MAILCHARS);
    offer(&_VEK_INIT_EASYREGISTRATION4, &_VEK_INIT_EASYREGISTRATION6, rec->Handy, sizeof rec->Handy, EINGABE_DIGITS);
    // The dialogs changed the record, so each field is drawn again before the form's registration
    // runs.
    for (int i = 0; i < kBoxCount; ++i) DrawField(ld, i);
    return Register(ld);
}

// Also takes the half-built state of a failed start; the font is taken off the rast port before
// the fonts close.
void Release(InitDaten *ld)
{
    if (!ld) return;
    CloseHint(ld);
    RastPort *rp = DisplayRastPort();
    if (rp) SetFont(rp, nullptr);
    CloseFont(ld->Font);
    CloseFont(ld->Font1);
    FreeVec(ld->Rec);
    FreeVec(ld);
}

}  // namespace

// Shows the first fault SignupFault finds; Full picks the complete check (1) or the partial one
// (0).
BOOL CheckStringsForFaults(st_INIT *rec, int Full)
{
    const std::string fault = SignupFault(*rec, Full);
    if (fault.empty()) return 1;
    Message(fault.c_str());
    return 0;
}

void SetKavorPostbox(st_INIT *rec)
{
    // Only an own address entered brings the offer; the options' e-mail address then takes
    // whatever the record holds.
    if (rec->Email[0] && !IsOperatorAddress(rec->Email)) {
        TextBox(GetString(&_VEK_INIT_OWNEMAIL));
        if (Ask(GetString(&_VEK_INIT_VEKPOSTBOX)) == 0) SetKavorPostboxNumber(rec, PostboxNumber());
    }
    SetSignupField(UserSystem.OP.EmailAdresse, rec->Email);
}

BOOL CheckPlayernameInForum(st_INIT *rec)
{
    // Without the forum the name cannot be checked; the game server has the
    // last word on it anyway.
    if (!PlayerInfo.ForumServer[0]) {
        std::printf("CheckPlayernameInForum: Forum nicht erreichbar, Anmeldung geht weiter.\n");
        return 1;
    }
    ChiefStruktur1 *box = ChiefMessageOpen(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_NONMODAL,
                                           GetString(&_VEK_INITSCREEN_CHECKPLAYERNAME), kTextPen);
    // The number after the HTTP header's blank line; -1 without a reply or without that separator.
    auto query = [&](const char *password) {
        const std::string side = ForumUserQuery(PlayerInfo.ForumURL, rec->SpielName, rec->Email, password);
        char *reply = CallPHP(PlayerInfo.ForumServer, side.c_str());
        long number = -1;
        if (const char *body = reply ? std::strstr(reply, "\r\n\r\n") : nullptr) number = std::strtol(body + 4, nullptr, 10);
        FreeVec(reply);
        return number;
    };
    long answer = query(nullptr);
    QuitChiefMessage(box);
    // 401: the name is taken; the player may give its password, and a second 401 refuses.
    if (answer == 401) {
        if (Ask(GetString(&_VEK_INITSCREEN_USERRESERVED)) != 0) return 0;
        char password[40] = {};
        if (!AskText(&_VEK_INITSCREEN_GETPASSWORD, password, sizeof password, 0)) return 0;
        answer = query(password);
        if (answer == 401) {
            Message(GetString(&_VEK_INITANLEITUNG_TEXT21));
            return 0;
        }
    }
    // 403 and 409 refuse; every other number goes on.
    switch (answer) {
    case 403: Message(GetString(&_VEK_INITANLEITUNG_TEXT36)); return 0;
    case 409: Message(GetString(&_VEK_INITSCREEN_EMAILALREADYUSED)); return 0;
    default:
        // 200, and every answer that is no refusal (also no answer at all).
        if (answer != 200) std::printf("CheckPlayernameInForum: Forum antwortet %ld, Anmeldung geht weiter.\n", answer);
        return 1;
    }
}

BOOL SMTPAfterPOP()
{
    OptionenPrefs &op = UserSystem.OP;
    // Asked in order; the && stops at the first cancel, and answers already given stay written in
    // the options.
    return AskText(&_VEK_INITSCREEN_POPSERVER, op.InterPOPName, sizeof op.InterPOPName, EINGABE_NOSPACE) &&
           AskText(&_VEK_INITSCREEN_POPUSER, op.InterUsername, sizeof op.InterUsername, EINGABE_NOSPACE) &&
           AskText(&_VEK_INITSCREEN_POPPASSWORD, op.InterPassword, sizeof op.InterPassword, 0);
}

BOOL GetSMTPServer()
{
    OptionenPrefs &op = UserSystem.OP;
    return AskText(&_VEK_INITSCREEN_SMTPSERVER, op.InterSMTPName, sizeof op.InterSMTPName, EINGABE_NOSPACE);
}

BOOL SMTPAuth()
{
    OptionenPrefs &op = UserSystem.OP;
    return AskText(&_VEK_INITSCREEN_SMTPUSER, op.SMTPUsername, sizeof op.SMTPUsername, EINGABE_NOSPACE) &&
           AskText(&_VEK_INITSCREEN_SMTPPASSWORD, op.SMTPPassword, sizeof op.SMTPPassword, 0);
}

// -1 when the picture, memory or fonts are missing, 1 on Escape or Cancel, 2 when the realm is set
// up.
LONG InitScreen()
{
    std::printf("Routine: InitScreen\n");
    if (OpenKavorPic(kPath, kPic, 0) < 0) {
        std::printf("InitScreen: Konnte Pic nicht laden!\n");
        CloseKavorPic(kPic, 0);
        return -1;
    }
    auto *ld = static_cast<InitDaten *>(AllocVec(sizeof(InitDaten), MEMF_CLEAR));
    if (ld) {
        ld->Active = -1;
        ld->Rec = static_cast<st_INIT *>(AllocVec(sizeof(st_INIT), MEMF_CLEAR));
        ld->Font = OpenDiskFont("Fonts/KavorC1.fnt");
        ld->Font1 = OpenDiskFont("Fonts/XHelvetica11.fnt");
    }
    // One check covers every allocation; Release copes with ld itself being null.
    if (!ld || !ld->Rec || !ld->Font || !ld->Font1) {
        std::printf("InitScreen: Konnte Font oder Speicher nicht bekommen!\n");
        Release(ld);
        CloseKavorPic(kPic, 0);
        return -1;
    }
    auto leave = [&](LONG result) {
        Release(ld);
        CloseKavorPic(kPic, 1);
        return result;
    };
    st_INIT *rec = ld->Rec;
    const ULONG state = Pref(0);
    const ULONG id = Pref(11);
    // An earlier visit's record, if its file is still there, fills the form again.
    st_INIT *loaded = id ? static_cast<st_INIT *>(LoadChunk2Mem(ID_INIT, SignupFile(id).c_str())) : nullptr;
    if (loaded) {
        std::memcpy(rec, loaded, sizeof *rec);
        FreeVec(loaded);
        // Whatever the file held, every text keeps its terminator.
        for (const FormBox &b : kBoxes) FieldOf(rec, b)[b.Breite - 1] = 0;
    } else {
        *rec = NewSignupRecord();
    }
    OptionenPrefs &op = UserSystem.OP;
    // Only before any sign-up, and not with the placeholder address, the options' e-mail address
    // prefills the form.
    if (state == 0 && op.EmailAdresse[0] && std::strcmp(op.EmailAdresse, OPTIONEN_EMAIL_PLATZHALTER) != 0)
        SetSignupField(rec->Email, op.EmailAdresse);
    char mac[12];
    ULONG macLength = 0;
    // Copied only when the address could be read.
    if (GetMacAddress(mac, &macLength)) std::memcpy(rec->MacAdresse, mac, sizeof rec->MacAdresse);
    // The sign-up travels by mail: the game server's packet service knows no
    // player yet.
    if (op.TCPIP_Flags & TRANSPORT_GAMESERVER) op.TCPIP_Flags = (UBYTE)((op.TCPIP_Flags & ~TRANSPORT_GAMESERVER) | TRANSPORT_MAIL);
    // Once a sign-up was sent, the get mail button shows from the start.
    ld->GetMail = state != 0;

    while (Fade) SDL_Delay(20);
    FadeIn();
    DrawForm(ld);

    // State 0 shows the introduction and offers the easy registration; state 1 fetches at once;
    // any other state goes straight to the form.
    if (state == 0) {
        TextBox(GetString(&_VEK_INITSCREEN_TEXT1));
        TextBox(GetString(&_VEK_INITSCREEN_DISCLAIMER));
        if (Ask(GetString(&_VEK_INIT_EASYREGISTRATION)) == 0 && EasyRegistration(ld) == 2) return leave(2);
    } else if (state == 1) {
        if (FetchAnswer() == 2) return leave(2);
    }

    for (;;) {
        const ULONG code = GetKey(0);
        if (code == KEY_ESCAPE) return leave(1);
        // Key codes 1..255 go to the active box unless they are extended keys; with no box active
        // they are dropped.
        if (code >= 1 && code <= 255) {
            if (ld->Active >= 0 && !KeyExtended) TypeKey(ld, code);
            continue;
        }
        // Clicks act on release only.
        if (code != EVENT_LEFTUP) continue;
        const LONG x = MousePosition.X, y = MousePosition.Y;
        if (OnButton(x, y, kCancelX)) return leave(1);
        if (OnButton(x, y, kRegisterX)) {
            Activate(ld, -1);
            if (Register(ld) == 2) return leave(2);
            continue;
        }
        if (ld->GetMail && OnButton(x, y, kGetMailX)) {
            Activate(ld, -1);
            if (FetchAnswer() == 2) return leave(2);
            continue;
        }
        const int box = BoxAt(x, y);
        // A click on the active box or outside every field keeps the active box as it is.
        if (box >= 0 && box != ld->Active) Activate(ld, box);
    }
}
