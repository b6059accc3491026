// Screen 42: the realm's taxes for the next turn. The land tax on a scale,
// the level of justice, customs, the resource tax and the tithe, each in a
// requester with its forecast; the church leads to the gods. Leaving writes
// the TAXE order, also on the way to the gods.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/font.h"
#include "gfx/gfxnumber.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/printing.h"
#include "gfx/screen.h"
#include "media/sound.h"
#include "media/wetterregen.h"
#include "platform/gamevalues.h"
#include "platform/memfile.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/store.h"
#include "town/town.h"
#include "town/wirtschaft.h"
#include "ui/dialogs.h"
#include "ui/gadgets.h"
#include "ui/input.h"
#include "ui/requester.h"
#include "ui/screendat.h"
#include "world/steuern.h"

namespace {

// Directory argument for every picture and graphic opened on this screen; kSfxPath plays the same
// role for the sounds.
constexpr const char *kPath = "./Data/Path";
constexpr const char *kSfxPath = "./Data/SfxPath";
constexpr const char *kLayout = "./Data/screendat/Steuern.dat";
constexpr UWORD kPicture = 42;
// The main layout loads only title bar and gadgets. Requesters use kMaskeAnzeige, which adds text
// and status boxes, or kMaskeEingabe, which also adds the string input record that Tippen needs.
constexpr ULONG kMaske = SR_TITLEBAR | SR_GADGETDATA;  // 3
constexpr ULONG kMaskeAnzeige = SR_TITLEBAR | SR_GADGETDATA | SR_LOCALETEXTBOX | SR_DISPLAYSTATUSBOX;  // 39
constexpr ULONG kMaskeEingabe = kMaskeAnzeige | SR_STRINGINPUTINFO;                                     // 55
// The three graphics held open for the whole visit, in opening order. The count gfx in
// SteuernScreen says how many of them were opened, and only those are closed. kZeiger, kJustiz and
// kSkala name the same numbers.
constexpr UWORD kGfx[] = {354, 350, 349};
constexpr UWORD kZeiger = 354, kJustiz = 350, kSkala = 349;
// All four sounds are opened at entry and stopped and closed at exit.
constexpr UWORD kSfx[] = {17, 18, 19, REGEN_SFX};
// The place where Justizbild blits the justice picture.
constexpr LONG kJustizX = 270, kJustizY = 187, kJustizW = 215;
// kTitel is used when a requester is first filled; kWert, which adds PT_FILL, is used when a value
// is redrawn over one already shown.
constexpr UWORD kTitel = PT_CENTER | PT_BASELINE | PT_VCENTER;               // 37
constexpr UWORD kWert = PT_CENTER | PT_BASELINE | PT_FILL | PT_VCENTER;      // 45

// Areas the rain must not draw over: strips along the four screen edges plus three more
// rectangles. Each list below ends with the 0xFFFF marker.
#define VERSCHONT_SCREEN {0, 0, 639, 16}, {0, 0, 16, 480}, {623, 0, 639, 480}, {0, 463, 640, 480}, \
                         {170, 0, 470, 36}, {25, 414, 69, 455}, {569, 414, 612, 455}
Rechteck kVerschont[] = {VERSCHONT_SCREEN, {0xFFFF, 0, 0, 0}};
// The small requester's area is added here: 168..472 by 180..298, which covers the forms at
// 168,180 of size 304x119.
Rechteck kVerschontKlein[] = {VERSCHONT_SCREEN, {168, 180, 472, 298}, {0xFFFF, 0, 0, 0}};
Rechteck kVerschontGross[] = {VERSCHONT_SCREEN, {168, 129, 472, 352}, {0xFFFF, 0, 0, 0}};
Rechteck kVerschontInfo[] = {VERSCHONT_SCREEN, {66, 50, 573, 431}, {0xFFFF, 0, 0, 0}};
#undef VERSCHONT_SCREEN

// State of one visit. It is allocated on entry and deleted at exit. d is filled by
// ReadSteuernScreenData and saved by WriteSteuernScreenData.
struct SteuernDaten {
    LokalDataSteuernScreen d;
    ScreenRegion *Region = nullptr;
    TextFont *VekFont4Ptr = nullptr, *VekFontPtr = nullptr;
    WetterRegen Regen{};
};

// One open requester: its layout, the screen part under it.
struct Req {
    // r is null when no layout is loaded. unter is the saved screen part that Schliessen puts
    // back.
    ScreenRegion *r = nullptr;
    BitMap *unter = nullptr;
    LONG x = 0, y = 0, w = 0, h = 0;
};

// The order must match kFormen, which is indexed by this enum: Grund uses SteuernReq4, Justiz
// SteuernReq1, Zoll SteuernReq2, HQ SteuernReq3 and Zehnte SteuernReq5.
enum class Art { Grund, Justiz, Zoll, HQ, Zehnte };

struct ReqForm {
    const char *file;
    ULONG mask;
    UWORD bild;
    LONG x, y, w, h;
    Rechteck *verschont;
};
// Grund's picture 349 equals kSkala, so Oeffnen blits it straight from the graphic already held
// open instead of opening and closing it.
const ReqForm kFormen[] = {
    {"./Data/screendat/SteuernReq4.dat", kMaskeAnzeige, 349, 168, 180, 304, 119, kVerschontKlein},
    {"./Data/screendat/SteuernReq1.dat", kMaskeAnzeige, 346, 168, 180, 304, 119, kVerschontKlein},
    {"./Data/screendat/SteuernReq2.dat", kMaskeEingabe, 347, 168, 176, 304, 165, kVerschontGross},
    {"./Data/screendat/SteuernReq3.dat", kMaskeAnzeige, 348, 168, 129, 304, 223, kVerschontGross},
    {"./Data/screendat/SteuernReq5.dat", kMaskeEingabe, 347, 168, 176, 304, 165, kVerschontKlein},
};

// Formats v into a 24-byte buffer and prints it into status box box of q. It does nothing when q
// has no layout or box is past the box count. v is long long so that every "%lld" format matches.
void Zahl(SteuernDaten *st, Req &q, ULONG box, const char *format, long long v, UWORD modus = kTitel)
{
    if (!q.r || box >= q.r->CountDisplayStatusBox) return;
    const DisplayStatusBox &b = q.r->DisplayStatusBox[box];
    char t[24];
    std::snprintf(t, sizeof t, format, v);
    RastPort *rp = DisplayRastPort();
    SetFont(rp, st->VekFont4Ptr);
    SetDrMd(rp, JAM1);
    PrintTextClipped(rp, b.X0, b.Y0, b.X1, b.Y1, t, b.BGPen, b.FGPen, modus);
    UpdateRectangle(b.X0, b.Y0, b.X1 - b.X0 + 1, b.Y1 - b.Y0 + 1);
}

// Steps in order: spare the rain area, load the layout, save the screen part underneath, draw the
// picture, texts and gadgets. On a 0 result q may be partly filled; Schliessen undoes what was
// done.
BOOL Oeffnen(SteuernDaten *st, const ReqForm &f, Req &q)
{
    RegenVerschonen(&st->Regen, f.verschont);
    q.r = GetScreenRegion(f.file, f.mask);
    if (!q.r) return 0;
    q.x = f.x, q.y = f.y, q.w = f.w, q.h = f.h;
    q.unter = ScreenSaveClip(q.x, q.y, q.w, q.h);
    if (!q.unter) return 0;
    RastPort *rp = DisplayRastPort();
    // The land tax's graphic stays loaded for the whole visit (its scale strip).
    const bool eigen = f.bild != kSkala;
    if (!eigen || OpenKavorGfx(kPath, f.bild) == 1) {
        BlitObjekt(rp, f.bild, q.x, q.y, q.w, q.h);
        if (eigen) CloseKavorGfx(f.bild);
    }
    SetDrMd(rp, JAM1);
    for (ULONG i = 0; i < q.r->CountLocaleTextBox; ++i) {
        const LocaleTextBox &t = q.r->LocaleTextBox[i];
        // The first text box is the title, in VekFontPtr; the rest use VekFont4Ptr.
        SetFont(rp, i == 0 ? st->VekFontPtr : st->VekFont4Ptr);
        PrintTextClipped(rp, t.X0, t.Y0, t.X1, t.Y1, t.LocaleID ? t.LocaleID : "", 0, 7, kTitel);
    }
    DrawAllGadgets(rp, q.r);
    UpdateRectangle(q.x, q.y, q.w, q.h);
    return 1;
}

// Puts back the saved screen part, releases the layout, and empties q. It then returns the rain to
// the main screen's spared list.
void Schliessen(SteuernDaten *st, Req &q)
{
    if (q.unter) ScreenRestoreClip(q.unter, q.x, q.y, q.w, q.h);
    ClearScreenRegion(q.r);
    q = Req{};
    RegenVerschonen(&st->Regen, kVerschont);
}

// Copies the 257x21 strip at 28,34 of the scale graphic to 196,214, which erases the old pointer.
// It then masks the pointer on at the x given by the current land tax. This needs kSkala still
// open; a null entry skips the strip.
void Zeiger(SteuernDaten *st)
{
    RastPort *rp = DisplayRastPort();
    if (BitMap *skala = BitMapPtrArray[kSkala - 1]) BltBitMapRastPort(skala, 28, 34, rp, 196, 214, 257, 21, 0xC0);
    BlitObjektMask(rp, kZeiger, 0, GrundsteuerX(st->d.Taxe.Grundsteuer), 216, 0, 0);
    UpdateRectangle(196, 214, 257, 21);
}

// Typing a number over status box 0 at the input record; 1 with a value.
BOOL Tippen(SteuernDaten *st, Req &q, ULONG vorher, char *text)
{
    // Returns 0 when the layout has no input record or no status box. The old value is offered as
    // the decimal default.
    if (!q.r->CountStringInputInfo || !q.r->CountDisplayStatusBox) return 0;
    const DisplayStatusBox &b = q.r->DisplayStatusBox[0];
    char vorgabe[16];
    std::snprintf(vorgabe, sizeof vorgabe, "%u", (unsigned)vorher);
    return ZahlEingabe(DisplayRastPort(), st->VekFont4Ptr, q.r->StringInputInfo[0], b.X0, b.Y0, b.X1, b.Y1, 34,
                       vorgabe, text);
}

// Returns 0 when the chunk is absent or cannot be loaded. Otherwise it returns the total costs,
// read before the chunk memory is freed.
ULONG GebaeudeKosten()
{
    if (!IsChunkPresent(ChunkBit(CN_GEBA), POOL_IN)) return 0;
    auto *geba = (st_GEBA *)LoadChunk2Mem(ID_GEBA, POOL_IN);
    if (!geba) {
        std::printf("ReadSteuernScreenData : Konnte LandChunk nicht \366ffnen !\n");
        return 0;
    }
    const ULONG k = geba->Gesamtkosten;
    FreeVec(geba);
    return k;
}

void ZeigeZehnte(SteuernDaten *st, Req &q, LONG gewinn, UWORD modus)
{
    st_TAXE &t = st->d.Taxe;
    // Stores the payment in the tax record so that it is saved on leaving. Boxes 0 and 2 are
    // redrawn; box 1 keeps the profit.
    t.ZehnteAusgabe = ZehnteZahlung(t.ZehnteProzent, gewinn);
    Zahl(st, q, 0, "%lld", t.ZehnteProzent, modus);
    Zahl(st, q, 2, "%lld", t.ZehnteAusgabe, modus);
}

// One requester; 0 when it could not be opened.
BOOL Requester(SteuernDaten *st, Art art)
{
    const ReqForm &f = kFormen[(int)art];
    Req q;
    // Schliessen also runs after a failed open, undoing the parts Oeffnen had already done.
    if (!Oeffnen(st, f, q)) {
        std::printf("SteuernScreen: Konnte Requester nicht \366ffnen !\n");
        Schliessen(st, q);
        return 0;
    }
    LokalDataSteuernScreen &d = st->d;
    st_TAXE &t = d.Taxe;
    // Set only for the tithe and kept for recomputing the payment after each input.
    LONG gewinn = 0;
    switch (art) {
    case Art::Grund:
        Zeiger(st);
        Zahl(st, q, 0, "%lld", GrundsteuerErtrag(d.AnzVolk, t.Grundsteuer));
        break;
    case Art::Justiz:
        // The previous forecast is passed in as well as the population and justice level.
        d.VorrausJustizsteuer = JustizVorschau(d.AnzVolk, t.Justizia, d.VorrausJustizsteuer);
        Zahl(st, q, 0, "%lld", t.JustizLast);
        Zahl(st, q, 1, "%lld", d.VorrausJustizsteuer);
        break;
    case Art::Zoll:
        d.VorrausZollsteuer = ZollVorschau(d.AnzVolk, t.Zoll100);
        Zahl(st, q, 0, "%lld", t.Zoll100);
        Zahl(st, q, 1, "%lld", t.ZollLast);
        Zahl(st, q, 2, "%lld", d.VorrausZollsteuer);
        break;
    case Art::HQ:
        d.VorrausHQsteuer = HQVorschau(&d);
        Zahl(st, q, 0, "%lld", t.HQPflanzeGold);
        Zahl(st, q, 1, "%lld", t.HQTierGold);
        Zahl(st, q, 2, "%lld", t.HQMineralGold);
        Zahl(st, q, 3, "%lld", t.HQLast);
        Zahl(st, q, 4, "%lld", d.VorrausHQsteuer);
        break;
    case Art::Zehnte:
        gewinn = ZehnteGewinn(d.Piratengold, GebaeudeKosten(), &t);
        Zahl(st, q, 1, "%lld", gewinn);
        ZeigeZehnte(st, q, gewinn, kTitel);
        break;
    }
    // The press that opened the requester ends here: its release is no click on it.
    bool geoeffnet = true;
    // Escape or the exit gadget ends the loop. Anything else is either the scale click or a
    // gadget.
    for (;;) {
        CheckTitleBar(q.r->TitleBar, st->VekFontPtr, 6);
        const ULONG code = GetKey(0);
        if (code == KEY_ESCAPE) break;
        if (code == EVENT_LEFTDOWN) geoeffnet = false;
        if (code == EVENT_LEFTUP && geoeffnet) {
            geoeffnet = false;
            continue;
        }
        if (art == Art::Grund && code == EVENT_LEFTDOWN) {
            const LONG x = GetMouseX(), y = GetMouseY();
            // For the land tax, a left press on the scale strip, 220..230 high, sets the tax from
            // x, then moves the pointer and redraws the yield.
            if (x >= STEUER_SKALA_X0 && x <= STEUER_SKALA_X1 && y >= 220 && y <= 230) {
                t.Grundsteuer = GrundsteuerVonX(x);
                Zeiger(st);
                Zahl(st, q, 0, "%lld", GrundsteuerErtrag(d.AnzVolk, t.Grundsteuer), kWert);
                continue;
            }
        }
        GadgetData *g = CheckGadgets(DisplayRastPort(), q.r, code);
        if (!g) continue;
        if (g->ReturnID == GADGET_EXIT) break;
        // Only the INPU gadget of the customs and tithe forms takes input; other gadgets are
        // ignored.
        if (g->ReturnID != MakeGadgetID("INPU") || (art != Art::Zoll && art != Art::Zehnte)) continue;
        char text[16];
        if (art == Art::Zoll) {
            // If typing gives no value, the old rate stays, but the forecast and figures are still
            // recomputed and redrawn.
            if (Tippen(st, q, t.Zoll100, text)) t.Zoll100 = SteuerZahl(text);
            d.VorrausZollsteuer = ZollVorschau(d.AnzVolk, t.Zoll100);
            Zahl(st, q, 0, "%lld", t.Zoll100, kWert);
            Zahl(st, q, 2, "%lld", d.VorrausZollsteuer, kWert);
        } else {
            if (Tippen(st, q, t.ZehnteProzent, text)) t.ZehnteProzent = ZehnteProzentVon(text);
            ZeigeZehnte(st, q, gewinn, kWert);
        }
    }
    // Returns 1 however the loop ended, Escape included.
    Schliessen(st, q);
    return 1;
}

void Justizbild(SteuernDaten *st)
{
    const UWORD justizia = st->d.Taxe.Justizia;  // packed: read by value
    // The level is capped at 3, so the picture is 350..353; for example Justizia 5 shows 353.
    const UWORD bild = (UWORD)(kJustiz + std::min<UWORD>(justizia, 3));
    if (OpenKavorGfx(kPath, bild) == 1) {
        BlitObjekt(DisplayRastPort(), bild, kJustizX, kJustizY, kJustizW, 0);
        CloseKavorGfx(bild);
    }
}

// The small requester area is spared from rain while the message is shown, then the main list is
// restored.
void Melde(SteuernDaten *st, const LocStr &text)
{
    RegenVerschonen(&st->Regen, kVerschontKlein);
    WirtschaftDialogHooks.Meldung(GetString(&text));
    RegenVerschonen(&st->Regen, kVerschont);
}

// The church: 1 when the player chose the gods.
BOOL Kirche(SteuernDaten *st)
{
    // Without church points the player gets only the message and no choice.
    if (!st->d.Taxe.KirchenPunkte) {
        Melde(st, _VEK_STEUERN_KIRCHENSTEUER1);
        return 0;
    }
    // Three zero-filled lines of REQ_LINE_SIZE each. snprintf truncates a longer text to fit.
    std::vector<char> zeilen(3 * REQ_LINE_SIZE, 0);
    const LocStr *texte[3] = {&_VEK_STEUERN_GOETTER, &_VEK_STEUERN_KIRCHENSTEUER, &_VEK_KASREQX_TBAR_X};
    for (int i = 0; i < 3; ++i) std::snprintf(&zeilen[i * REQ_LINE_SIZE], REQ_LINE_SIZE, "%s", GetString(texte[i]));
    RegenVerschonen(&st->Regen, kVerschontKlein);
    const LONG wahl = WirtschaftDialogHooks.Wahl(3, zeilen.data());
    RegenVerschonen(&st->Regen, kVerschont);
    // Choice 1 leads to the gods and choice 2 shows the message; any other value just closes.
    if (wahl == 1) return 1;
    if (wahl == 2) Melde(st, _VEK_STEUERN_KIRCHENSTEUER1);
    return 0;
}

BOOL Schreiben(SteuernDaten *st)
{
    // Only the church path checks the result; the other exits leave even when the save failed.
    if (WriteSteuernScreenData(&st->d)) return 1;
    std::printf("WriteSteuernScreenData : Konnte Steuer-Daten nicht speichern !\n");
    return 0;
}

}  // namespace

// Returns the next screen: 2 on leaving, 1085 for the gods, -1 when setup failed.
LONG SteuernScreen()
{
    std::printf("Routine: SteuernScreen\n");
    auto *st = new SteuernDaten{};
    if (IsCDReady(nullptr, 0) == 1) PlayCDTrack(nullptr, 0, 4, 4);
    // bild records whether the picture opened, so it is closed only then.
    const bool bild = OpenKavorPic(kPath, kPicture, PIC_NOFADE) >= 0;
    bool laeuft = false;
    // gfx counts the kGfx entries opened, and cleanup closes exactly those.
    int gfx = 0;
    if (!bild) {
        std::printf("SteuernScreen: Konnte Pic nicht \366ffnen!\n");
    } else if (!ReadSteuernScreenData(&st->d)) {
        std::printf("SteuernScreen: Konnte Land-Daten nicht laden !\n");
    } else if ([&] {
                   for (; gfx < 3; ++gfx)
                       if (OpenKavorGfx(kPath, kGfx[gfx]) != 1) return false;
                   return true;
               }() == false) {
        std::printf("LoadSteuernScreenGfx : Konnte Grafik nicht \366ffnen!\n");
        std::printf("SteuernScreen: Konnte Grafiken nicht laden !\n");
    } else {
        // A missing sound is only reported; the screen runs without it.
        for (UWORD s : kSfx)
            if (!OpenKavorSfx(kSfxPath, s)) std::printf("SteuernScreen: Konnte Sound-FX %u nicht laden\n", s);
        if (!(st->VekFont4Ptr = OpenDiskFont("Fonts/XHelvetica11.fnt"))) {
            std::printf("SteuernScreen: Konnte Font nicht laden!\n");
        } else if (!(st->VekFontPtr = OpenDiskFont("Fonts/KavorC1.fnt"))) {
            std::printf("SteuernScreen: Konnte Kavor-Font nicht \366ffnen !");
        } else if (!(st->Region = GetScreenRegion(kLayout, kMaske))) {
            std::printf("SteuernScreen: Kann TitelbarDaten nicht laden!\n");
        } else {
            laeuft = true;
        }
    }
    // Drawing and rain start only after every required resource loaded.
    if (laeuft) {
        RastPort *rp = DisplayRastPort();
        SetAPen(rp, 7);
        SetDrMd(rp, JAM1);
        SetFont(rp, st->VekFont4Ptr);
        Justizbild(st);
        DrawAllGadgets(rp, st->Region);
        for (ULONG i = 0; i < st->Region->CountLocaleTextBox; ++i) {
            const LocaleTextBox &t = st->Region->LocaleTextBox[i];
            PrintTextClipped(rp, t.X0, t.Y0, t.X1, t.Y1, t.LocaleID ? t.LocaleID : "", 0, 7, 5);
        }
        FadeIn();
        RegenStart(&st->Regen, kVerschont);
    }
    LONG next = -1;
    // The first ambient sound comes after 10 ticks. Each later one comes after a new random
    // interval of 20 plus a multiple of 20 ticks.
    ULONG klangTicks = 0, klangIntervall = 10;
    while (laeuft && next == -1) {
        CheckTitleBar(st->Region->TitleBar, st->VekFontPtr, 6);
        const ULONG code = GetKey(GETKEY_TICKS);
        if (code == EVENT_TICK) {
            if (++klangTicks >= klangIntervall) {
                klangIntervall = Wuerfel(5) * 20 + 20;
                SfxPlayer(kSfx[Wuerfel(2)], 0, 0);
                klangTicks = 0;
            }
            // The weather value is capped at 255 to fit the UBYTE argument.
            RegenTick(&st->Regen, (UBYTE)std::min<UWORD>(st->d.Wetter, 255));
            continue;
        }
        if (code == KEY_ESCAPE) {
            // Escape saves and leaves to screen 2, whatever the save gives.
            next = 2;
            Schreiben(st);
            break;
        }
        GadgetData *g = CheckGadgets(DisplayRastPort(), st->Region, code);
        if (!g) continue;
        const ULONG id = g->ReturnID;
        // Grund is only a default; req says whether a requester gadget matched.
        Art art = Art::Grund;
        bool req = true;
        if (id == MakeGadgetID("GRUN")) art = Art::Grund;
        else if (id == MakeGadgetID("JUS2")) art = Art::Justiz;
        else if (id == MakeGadgetID("ZOLL")) art = Art::Zoll;
        else if (id == MakeGadgetID("HILF")) art = Art::HQ;
        else if (id == MakeGadgetID("ZEHN")) art = Art::Zehnte;
        else req = false;
        if (req) {
            // The tithe requester opens only with a ZehnteID; otherwise a message is shown.
            if (art == Art::Zehnte && !st->d.Taxe.ZehnteID) {
                Melde(st, _VEK_STEUERN_ZEHNTENSTEUER);
            } else if (!Requester(st, art)) {
                // The visit's settings are kept, as on the way out.
                Schreiben(st);
                next = 2;
            }
        } else if (id == MakeGadgetID("JUS1")) {
            // Steps the justice level on and redraws its picture.
            st->d.Taxe.Justizia = NaechsteJustiz(st->d.Taxe.Justizia);
            Justizbild(st);
        } else if (id == MakeGadgetID("KIRC")) {
            // Whatever the player set on this visit goes with the way to the gods.
            if (Kirche(st) && Schreiben(st)) next = 1085;
        } else if (id == MakeGadgetID("INFO")) {
            // The info area is spared from rain while the text is shown.
            RegenVerschonen(&st->Regen, kVerschontInfo);
            WirtschaftDialogHooks.Text(GetString(&_VEK_STEUERN_INFOTEXT1));
            RegenVerschonen(&st->Regen, kVerschont);
        } else if (id == GADGET_EXIT) {
            Schreiben(st);
            next = 2;
        }
    }
    // Cleanup runs after every path, including a setup that failed partway.
    RegenEnde(&st->Regen);
    for (UWORD s : kSfx) {
        StopSfx(s);
        CloseKavorSfx(s);
    }
    FreeAllGadgets();
    ClearScreenRegion(st->Region);
    CloseFont(st->VekFont4Ptr);
    CloseFont(st->VekFontPtr);
    // Closes in reverse order only the graphics that were opened.
    for (int i = gfx - 1; i >= 0; --i) CloseKavorGfx(kGfx[i]);
    delete st;
    // The second argument tells whether the screen ran.
    if (bild) CloseKavorPic(kPicture, laeuft ? 1 : 0);
    return laeuft ? next : -1;
}
