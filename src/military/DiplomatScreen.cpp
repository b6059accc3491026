// Screen 34, the diplomat's office: a main page and five pages over the
// contract rules (world/vertrag.h): the received contracts with their
// documents, trade offers made and accepted, vassalage offered and accepted,
// contracts cancelled, and letters to one ruler read and written.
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
#include "media/movie.h"
#include "media/sound.h"
#include "military/briefeditor.h"
#include "military/military.h"
#include "net/gamemail.h"
#include "platform/catalog.h"
#include "platform/files.h"
#include "platform/gamevalues.h"
#include "platform/memfile.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/converters.h"
#include "store/mapnames.h"
#include "store/store.h"
#include "turn/botschaft.h"
#include "ui/dialogs.h"
#include "ui/gadgets.h"
#include "ui/input.h"
#include "ui/requester.h"
#include "ui/screendat.h"
#include "world/towns.h"
#include "world/vertrag.h"

namespace {

// Directory handed to OpenKavorPic and OpenKavorGfx for every page picture and ware image; the
// sound path below is used only for the screen's one effect.
constexpr const char *kPath = "./Data/Path";
constexpr const char *kSfxPath = "./Data/SfxPath";
// The effect is opened once in DiplomatScreen and played on entry. It is stopped and closed on
// leaving only when opening it succeeded, which the sfx flag there records.
constexpr UWORD kSfx = 125;
// Building slots of the active town. The trade page opens only when both slots have their image
// set, as ReadDiplomatieScreenData checks.
constexpr UWORD kMarktSlot1 = 16, kMarktSlot2 = 25;

// One page of the screen: the picture number opened and closed around it, the region file with its
// gadgets and boxes, and the mask handed with that file to GetScreenRegion.
struct Seite {
    ULONG Bild;
    const char *Datei;
    ULONG Maske;
};
// The main page. SeiteSchliessen rebuilds it after every sub-page, so its picture and region are
// the ones left in place between pages.
constexpr Seite kHaupt{34, "./Data/screendat/DiplomatieMain.dat", 3};
constexpr Seite kAnsicht{273, "./Data/screendat/Diplomatie0.dat", 515};
constexpr Seite kHandel{274, "./Data/screendat/Diplomatie1.dat", 575};
constexpr Seite kAndere{275, "./Data/screendat/Diplomatie2.dat", 519};
constexpr Seite kKuendigen{276, "./Data/screendat/Diplomatie3.dat", 519};
// Shares picture 276 with the cancel page but loads its own region, so the two pages differ only
// in gadgets and boxes.
constexpr Seite kBotschaften{276, "./Data/screendat/Diplomatie5.dat", 519};

// The contract document box and the ware picture.
constexpr UWORD kDokX = 313, kDokY = 127, kDokW = 228, kDokH = 234;
// The document slider stands apart from the box: the box ends at 313 + 228 = 541, and the slider
// starts at 579.
constexpr UWORD kDokSliderX = 579, kDokSliderY = 149, kDokSliderW = 16, kDokSliderH = 211;
constexpr UWORD kWareX = 464, kWareY = 75, kWareW = 160, kWareH = 120;
// The ware list and its slider on the trade page. They are turned into the kWarenBox and
// kWarenRegler rectangles that Liste takes.
constexpr UWORD kWarenListeX = 311, kWarenListeY = 77, kWarenListeW = 115, kWarenListeH = 311;
constexpr UWORD kWarenSliderX = 436, kWarenSliderY = 108, kWarenSliderW = 16, kWarenSliderH = 250;
// Pen numbers. Lists are drawn on 6 with text in 7, letters on 215 in 1, and contract documents on
// 215 in 118.
constexpr UWORD kListBack = 6, kListText = 7, kBriefBack = 215, kBriefText = 1, kDokText = 118;
// Texts centred in their boxes: the baseline is added to the centred top
// row, so the whole text lies inside the box its fill clears.
constexpr UWORD kInDerBox = PT_CENTER | PT_BASELINE | PT_VCENTER;

// Turns a four-character gadget name into the ReturnID that CheckGadgets reports. It is constexpr
// because the switch in DiplomatScreen uses it for case labels.
constexpr ULONG Id(const char (&s)[5]) { return MakeGadgetID(s); }

// Lives for the whole screen, allocated zero-filled in DiplomatScreen. A page that stores a
// requester here clears it and sets the pointer to nullptr before leaving, so the next page starts
// without one.
struct LokalDataDiplomatieScreen {
    // Contract state kept by the world/vertrag rules: the player, contract and ware lists, the two
    // selections Auswahl1 and Auswahl2, Modus, and the terms being edited.
    VertragsDaten V;
    BOOL Fertig;
    // Set once by ReadDiplomatieScreenData. It decides whether CH01 opens the trade page or only
    // shows a message.
    BOOL Marktplatz;
    struct ScreenRegion *ScreenRegion;
    TextFont *VekFont4Ptr, *VekFont2Ptr, *VekFontPtr;
    VekRequester *SpielerReqPtr, *WarenReqPtr, *DokReqPtr;
    // VERTRAG_DOKUMENT bytes holding the text of the shown contract or letter. It is allocated on
    // first use and released only by FreeDok.
    char *DokListBuffer;
    // One-based position of the shown letter, printed in its header as "(pos/n)". It is reset to 0
    // whenever the letter list is built anew.
    WORD DokCount;
    // Letters are loaded on the first read on the letters page. The list is deleted when that page
    // closes, so every visit reads the mailbox again.
    ListHeader *SmalListPtr;
    // The node of SmalListPtr that is shown now. It is nullptr when there are no letters.
    ListNode *AktBrief;
    // Exists only while the trade page is open. Without it, ware pictures fall back to still
    // images.
    st_MovieBase *MovieBase;
    // The running ware animation. LeereWare unloads it before the picture box is cleared.
    st_Movie *Movie;
    BOOL Fehler;
};

// Asks for the display's rastport on each call, rather than keeping one.
RastPort *Rp() { return DisplayRastPort(); }

// Both go through VertragMeldungHook: a question passes 1 and returns the hook's answer, a message
// passes 0 and drops it.
LONG Frage(const char *text) { return VertragMeldungHook(text, 1); }
void Meldung(const char *text) { VertragMeldungHook(text, 0); }

// Gives nullptr when there is no region, when n is past CountRechteck, or when the rectangle has
// no area. For example {10,10,10,40} fails X1 > X0. Callers can then skip drawing, and Liste
// refuses to build a list.
const Rechteck *Rect(LokalDataDiplomatieScreen *d, ULONG n)
{
    if (!d->ScreenRegion || n >= d->ScreenRegion->CountRechteck) return nullptr;
    const Rechteck *r = &d->ScreenRegion->Rechteck[n];
    return r->X1 > r->X0 && r->Y1 > r->Y0 ? r : nullptr;
}

// Linear search by ReturnID that returns the first match. DruckeWert uses it to find the box of a
// number field.
const GadgetData *Gadget(LokalDataDiplomatieScreen *d, ULONG id)
{
    if (!d->ScreenRegion) return nullptr;
    for (ULONG i = 0; i < d->ScreenRegion->CountGadgetData; ++i)
        if (d->ScreenRegion->GadgetData[i].ReturnID == id) return &d->ScreenRegion->GadgetData[i];
    return nullptr;
}

// Frees every gadget and the old region before loading the new one, so only one page's gadgets can
// answer at a time. If the load fails, ScreenRegion stays null, which Rect, Gadget and the draw
// loops accept.
BOOL DiplomatScreenKonstruktor(LokalDataDiplomatieScreen *d, const Seite &s)
{
    FreeAllGadgets();
    ClearScreenRegion(d->ScreenRegion);
    d->ScreenRegion = GetScreenRegion(s.Datei, s.Maske);
    if (!d->ScreenRegion) {
        std::printf("DiplomatScreen: Kann TitelbarDaten nicht laden!\n");
        return 0;
    }
    RastPort *rp = Rp();
    SetAPen(rp, 7);
    SetDrMd(rp, 0);
    SetFont(rp, d->VekFont4Ptr);
    DrawAllGadgets(rp, d->ScreenRegion);
    // Only boxes with a LocaleID and a positive width get text, printed centred in their
    // rectangle.
    for (ULONG i = 0; i < d->ScreenRegion->CountLocaleTextBox; ++i) {
        const LocaleTextBox &t = d->ScreenRegion->LocaleTextBox[i];
        if (t.LocaleID && t.X1 > t.X0)
            PrintText(rp, t.X0, t.Y0, t.X1, t.Y1, t.LocaleID, 0, 7, kInDerBox);
    }
    return 1;
}

// Opens a page's picture and builds it; 0 when either fails.
BOOL SeiteOeffnen(LokalDataDiplomatieScreen *d, const Seite &s, const char *name)
{
    // The picture opens without a fade, and FadeIn comes only once the page is built, so the
    // player never sees a half-drawn page.
    if (OpenKavorPic(kPath, s.Bild, PIC_NOFADE) < 0) {
        std::printf("%s: Konnte Pic nicht \366ffnen!\n", name);
        return 0;
    }
    // On failure the picture stays open. Every caller then returns through SeiteSchliessen, which
    // closes it.
    if (!DiplomatScreenKonstruktor(d, s)) {
        std::printf("%s: Konnte Screen nicht kreieren !", name);
        return 0;
    }
    FadeIn();
    return 1;
}

// Back to the main page: -1 when it cannot be rebuilt.
LONG SeiteSchliessen(LokalDataDiplomatieScreen *d, ULONG bild, LONG result)
{
    // Closes the sub-page picture and reopens and rebuilds the main page. The page's result is
    // passed through unless the main page cannot be rebuilt, in which case it is -1, which
    // DiplomatScreen keeps as its own result.
    CloseKavorPic(bild, 1);
    if (OpenKavorPic(kPath, kHaupt.Bild, PIC_NOFADE) < 0) {
        std::printf("DiplomatScreenTradeContracts: Konnte Pic nicht \366ffnen!\n");
        return -1;
    }
    if (!DiplomatScreenKonstruktor(d, kHaupt)) {
        std::printf("DiplomatScreenTradeContracts: Konnte Screen nicht kreieren !");
        return -1;
    }
    FadeIn();
    return result;
}

// ---- list boxes ----

VekRequester *Liste(LokalDataDiplomatieScreen *d, VekRequester *alt, const char *zeilen, UWORD n, const Rechteck *box,
                    const Rechteck *regler)
{
    // The old requester always goes first, so the caller must store the returned pointer in place
    // of the one it passed. An empty list (n of 0), a missing box, or a failed build returns
    // nullptr and leaves no list.
    if (alt) {
        ClearRequester(alt);
        alt = nullptr;
    }
    if (!zeilen || !n || !box) return nullptr;
    SetFont(Rp(), d->VekFont4Ptr);
    // The list's width is both its line width and its box width, taken from the rectangle's edges.
    const UWORD w = (UWORD)(box->X1 - box->X0), h = (UWORD)(box->Y1 - box->Y0);
    VekRequester *req = InitRequesterBox(w, n, d->VekFont4Ptr, zeilen, box->X0, box->Y0, w, h, kListBack, kListText);
    if (!req) {
        std::printf("UpdateSpielerRequester: Konnte Spieler-Requester nicht \366ffnen !\n");
        return nullptr;
    }
    // A slider that cannot be made is only printed. The list is still returned, just without
    // scrolling by slider.
    if (regler && !InitSlider(req, (UWORD)(regler->X1 - regler->X0), (UWORD)(regler->Y1 - regler->Y0), 26, 22, 25,
                              24, regler->X0, regler->Y0))
        std::printf("UpdateSpielerRequester: Konnte Spieler-Requester nicht neu anlegen !\n");
    return req;
}

// Maps a list's down button, up button and slider track onto SetSlider; a click on the track uses
// the mouse Y, clamped at 0. Any other id returns before the redraw, so the page loops can pass
// every unmatched gadget to each of their lists.
void Schieben(VekRequester *req, ULONG id, ULONG down, ULONG up, ULONG slider)
{
    if (!req) return;  // a removed list has nothing to scroll
    if (id == down) SetSlider(req, SLIDER_DOWN10);
    else if (id == up) SetSlider(req, SLIDER_UP10);
    else if (id == slider) SetSlider(req, (UWORD)std::max<LONG>(GetMouseY(), 0));
    else return;
    SetRequesterBox(req, 0, 0);
}

// Highlights the line under the mouse, with mode 0 in SetStringHighLite, and returns what that
// call gives. Callers treat a negative answer as no line. With no list it is -1.
LONG Zeile(VekRequester *req, UWORD back = 7, UWORD text = 6)
{
    if (!req) return -1;
    return SetStringHighLite(req, 0, (UWORD)std::max<LONG>(GetMouseY(), 0), back, text);
}

// Highlights a line the program chose rather than one the mouse hit, for example the first offer
// after a contract line is picked. Negative lines are ignored.
void Markiere(VekRequester *req, LONG line)
{
    if (req && line >= 0) SetStringHighLite(req, 1, (UWORD)line, 7, 6);
}

// ---- documents ----

BOOL InitDokRequester(LokalDataDiplomatieScreen *d, const char *text)
{
    // The buffer is allocated once and reused. The text is copied into it cut to VERTRAG_DOKUMENT
    // - 1 bytes plus the terminator. An existing requester takes the new text; otherwise one is
    // built with its slider. The result is 0 when the buffer or the requester is missing.
    if (!d->DokListBuffer) {
        d->DokListBuffer = (char *)AllocVec(VERTRAG_DOKUMENT, MEMF_CLEAR);
        if (!d->DokListBuffer) {
            std::printf("InitDokRequester: Konnte Speicher f\374r WarenBuffer nicht allokieren...\n");
            return 0;
        }
    }
    std::snprintf(d->DokListBuffer, VERTRAG_DOKUMENT, "%s", text);
    SetFont(Rp(), d->VekFont2Ptr);
    if (d->DokReqPtr) {
        d->DokReqPtr = UpdateRequesterText(d->DokReqPtr, d->DokListBuffer, 0);
    } else {
        d->DokReqPtr = InitRequesterTextBox(kDokW, d->VekFont2Ptr, d->DokListBuffer, kDokX, kDokY, kDokW, kDokH,
                                            kBriefBack, kDokText, nullptr);
        if (d->DokReqPtr)
            InitSlider(d->DokReqPtr, kDokSliderW, kDokSliderH, 26, 22, 25, 24, kDokSliderX, kDokSliderY);
    }
    if (!d->DokReqPtr) {
        std::printf("InitDokRequester: Konnte Dokument-Requester nicht \366ffnen !\n");
        return 0;
    }
    return 1;
}

void ZeigeDokument(LokalDataDiplomatieScreen *d, LONG line)
{
    // A line without a contract, or a failed allocation, leaves the shown document as it was. The
    // temporary text is freed once InitDokRequester has copied it into DokListBuffer.
    const st_VERT_EXT *v = VertragAufZeile(&d->V, line);
    if (!v) return;
    char *text = (char *)AllocVec(VERTRAG_DOKUMENT, MEMF_CLEAR);
    if (!text) return;
    VertragDokument(v, text, VERTRAG_DOKUMENT);
    InitDokRequester(d, text);
    FreeVec(text);
}

void FreeDok(LokalDataDiplomatieScreen *d)
{
    // Both pointers are set to nullptr so that the next document or letter builds a fresh
    // requester and buffer.
    ClearRequester(d->DokReqPtr);
    d->DokReqPtr = nullptr;
    FreeVec(d->DokListBuffer);
    d->DokListBuffer = nullptr;
}

// ---- view contracts ----

LONG DiplomatScreenViewContracts(LokalDataDiplomatieScreen *d)
{
    const char *name = "DiplomatScreenViewContracts";
    // Contract list type 1. If the list cannot be allocated, the page still runs with result -1,
    // which is returned when the player leaves.
    if (!SeiteOeffnen(d, kAnsicht, name)) return SeiteSchliessen(d, kAnsicht.Bild, -1);
    LONG result = 0;
    if (!AllocVertragList(&d->V, 1)) {
        std::printf("DiplomatScreenViewContracts: Konnte SpielerListe nicht anlegen !\n");
        result = -1;
    }
    // This list is held only in a local variable, not in SpielerReqPtr, and is cleared here before
    // the page closes.
    VekRequester *req = Liste(d, nullptr, d->V.VertragListBuffer, d->V.VertragBufferCount, Rect(d, 0), Rect(d, 1));
    if (!req) std::printf("DiplomatScreenViewContracts: Konnte SpielerRequester nicht anlegen !\n");
    for (;;) {
        const ULONG code = GetKey(0x01);
        GadgetData *g = CheckGadgets(Rp(), d->ScreenRegion, code);
        if (!g) continue;
        const ULONG id = g->ReturnID;
        if (id == GADGET_EXIT) break;
        Schieben(req, id, Id("DO10"), Id("UP10"), Id("SL10"));
        // While DummyReqVertrag is set, clicks on the list show no document.
        if (id == Id("TX10") && !d->V.DummyReqVertrag) {
            const LONG line = Zeile(req);
            if (line >= 0) ZeigeDokument(d, line);
        }
    }
    // Document, list, then contract list. A failed release turns the page's result into -1.
    FreeDok(d);
    ClearRequester(req);
    if (!FreeVertragList(&d->V)) result = -1;
    return SeiteSchliessen(d, kAnsicht.Bild, result);
}

// A contract that could not be stored leaves the page and the game going:
// the lost write is told at the next wait for the player.
void Senden(LokalDataDiplomatieScreen *d, UWORD art)
{
    if (!SendVertrag(&d->V, art)) std::printf("DiplomatScreen: Der Vertrag wurde nicht gespeichert!\n");
}

// ---- trade contracts ----

void DruckeWert(LokalDataDiplomatieScreen *d, ULONG gadget, LONG value)
{
    // Clears the gadget's inside, one pixel in from its frame, and prints the value centred in it.
    // A missing gadget draws nothing. For example a value of -3 shows as "-3".
    const GadgetData *g = Gadget(d, gadget);
    if (!g) return;
    char text[24];
    std::snprintf(text, sizeof text, "%ld", (long)value);
    RastPort *rp = Rp();
    SetFont(rp, d->VekFont4Ptr);
    SetAPen(rp, kListBack);
    RectFill(rp, g->X0 + 1, g->Y0 + 1, g->X1 - 1, g->Y1 - 1);
    PrintText(rp, g->X0, g->Y0, g->X1, g->Y1, text, kListBack, kListText, kInDerBox);
}

void PrintDauer(LokalDataDiplomatieScreen *d, LONG value)
{
    // StelleDauer applies the step to V, and the field shows what V holds afterwards, not the
    // step. The same holds for amount and price below.
    StelleDauer(&d->V, value);
    DruckeWert(d, Id("ST20"), d->V.Dauer);
}
void PrintAnzahl(LokalDataDiplomatieScreen *d, LONG value)
{
    StelleAnzahl(&d->V, value);
    DruckeWert(d, Id("ST21"), d->V.Anzahl);
}
void PrintPreis(LokalDataDiplomatieScreen *d, LONG value)
{
    StellePreis(&d->V, value);
    DruckeWert(d, Id("ST22"), d->V.Preis);
}

// Takes an unsigned 64-bit value so that a product such as amount times duration fits. It prints
// into the region's first status box, and prints nothing on a region without one.
void DruckeStatus(LokalDataDiplomatieScreen *d, unsigned long long wert)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu", wert);
    RastPort *rp = Rp();
    SetFont(rp, d->VekFont4Ptr);
    if (d->ScreenRegion && d->ScreenRegion->CountDisplayStatusBox) {
        const DisplayStatusBox &s = d->ScreenRegion->DisplayStatusBox[0];
        SetAPen(rp, s.BGPen);
        RectFill(rp, s.X0, s.Y0, s.X1, s.Y1);
        PrintText(rp, s.X0, s.Y0, s.X1, s.Y1, text, s.BGPen, s.FGPen, kInDerBox);
    }
}

// Typed entry of a term (ST20 duration, ST21 amount, ST22 price).
void DiplomatieInputBox(LokalDataDiplomatieScreen *d, int feld)
{
    char buffer[EINGABE_MAX + 1];
    // feld 0, 1 and 2 stand for duration, amount and price, matching ST20, ST21 and ST22. The box
    // opens with the current value as its text.
    const LONG alt = feld == 0 ? d->V.Dauer : feld == 1 ? d->V.Anzahl : d->V.Preis;
    std::snprintf(buffer, sizeof buffer, "%ld", (long)alt);
    // The typed text is parsed and stored only when EingabeBox returns nonzero.
    if (EingabeBox(buffer, 168, 180, "", "", EINGABE_DIGITS)) {
        buffer[15] = 0;  // at most 15 characters
        SetzeGetippt(&d->V, feld, DiplomatieZahl(buffer));
    }
    // All three fields are redrawn even after a cancelled entry, so the screen always shows what V
    // holds.
    DruckeWert(d, Id("ST20"), d->V.Dauer);
    DruckeWert(d, Id("ST21"), d->V.Anzahl);
    DruckeWert(d, Id("ST22"), d->V.Preis);
}

void LeereWare(LokalDataDiplomatieScreen *d)
{
    // The animation is unloaded first, so nothing draws into the box after it is filled. The fill
    // ends at 464 + 160 - 1 = 623 and 75 + 120 - 1 = 194, the last pixels of the box.
    if (d->Movie) {
        UnloadMovie(d->MovieBase, d->Movie);
        d->Movie = nullptr;
    }
    RastPort *rp = Rp();
    SetAPen(rp, 0);
    RectFill(rp, kWareX, kWareY, kWareX + kWareW - 1, kWareY + kWareH - 1);
}

void SetWarenImage(LokalDataDiplomatieScreen *d, ULONG typ, unsigned long long status)
{
    LeereWare(d);
    // A type past WAREN_TYPES, or one without a picture, leaves the box empty. The animation is
    // tried first, and the still picture is blitted only when there is no movie base or no
    // animation. The picture is closed right after blitting.
    if (typ < (ULONG)WAREN_TYPES && WarenWerte[typ][WW_BILD]) {
        if (d->MovieBase) d->Movie = AnimateWare(d->MovieBase, nullptr, (UWORD)typ, kWareX, kWareY);
        if (!d->Movie) {
            const ULONG bild = (ULONG)WarenWerte[typ][WW_BILD];
            if (OpenKavorGfx(kPath, bild) == 1) {
                BlitObjekt(Rp(), bild, kWareX, kWareY, kWareW, kWareH);
                CloseKavorGfx(bild);
            }
        }
    }
    // The number under the picture is printed in every case, even when no picture was found.
    DruckeStatus(d, status);
}

void ZeigeEigeneWare(LokalDataDiplomatieScreen *d)
{
    ULONG typ = 0, verfuegbar = 0;
    UWORD zustand = 0;
    // Works on own offers: the ware at Auswahl2 gives the type and the available count. A line
    // without a ware changes nothing.
    if (!WareAufZeile(&d->V, d->V.Auswahl2, &typ, &verfuegbar, &zustand)) return;
    SetWarenImage(d, typ, verfuegbar);
    d->V.MaxAnzahl = verfuegbar;
    // A step of 0 makes StelleAnzahl and StelleDauer apply to the values already held now that
    // MaxAnzahl has changed, and redraws both fields.
    PrintAnzahl(d, 0);
    PrintDauer(d, 0);
}

void ZeigeAngebot(LokalDataDiplomatieScreen *d)
{
    // Works on a received offer at Auswahl2, which must lie within Waren2Count.
    if (!d->V.Waren2Zeilen || d->V.Auswahl2 < 0 || d->V.Auswahl2 >= d->V.Waren2Count) return;
    const st_VERT_EXT &v = ((VertragListEntry *)d->V.Waren2Zeilen[d->V.Auswahl2])->Vertrag;
    // The total is computed in 64 bits. For example an amount of 1000 over a duration of 5 gives
    // 5000, which becomes MaxAnzahl, capped at 0xFFFFFFFF.
    const unsigned long long gesamt = (unsigned long long)v.Anzahl * v.Dauer;
    // Duration is at least 1. Price and amount are capped at 0x7FFFFFFF to fit LONG. The unary
    // plus gives a prvalue, so std::min, which takes references, binds to a temporary and not to
    // the member.
    d->V.Dauer = std::max<LONG>(v.Dauer, 1);
    d->V.Preis = (LONG)std::min<ULONG>(+v.Preis, 0x7FFFFFFF);
    d->V.Anzahl = (LONG)std::min<ULONG>(+v.Anzahl, 0x7FFFFFFF);
    d->V.MaxAnzahl = (ULONG)std::min<unsigned long long>(gesamt, 0xFFFFFFFFu);
    SetWarenImage(d, v.WarenTyp, gesamt);
    DruckeWert(d, Id("ST20"), d->V.Dauer);
    DruckeWert(d, Id("ST21"), d->V.Anzahl);
    DruckeWert(d, Id("ST22"), d->V.Preis);
}

void LeereRechts(LokalDataDiplomatieScreen *d)
{
    // Removes the ware list and fills its area up to 311 + 115 - 1 = 425 and 77 + 311 - 1 = 387,
    // the list box without its slider.
    ClearRequester(d->WarenReqPtr);
    d->WarenReqPtr = nullptr;
    RastPort *rp = Rp();
    SetAPen(rp, kListBack);
    RectFill(rp, kWarenListeX, kWarenListeY, 425, 387);
}

// Works out to 311,77 to 426,388 for the list and 436,108 to 452,358 for its slider.
const Rechteck kWarenBox{kWarenListeX, kWarenListeY, (UWORD)(kWarenListeX + kWarenListeW),
                         (UWORD)(kWarenListeY + kWarenListeH)};
const Rechteck kWarenRegler{kWarenSliderX, kWarenSliderY, (UWORD)(kWarenSliderX + kWarenSliderW),
                            (UWORD)(kWarenSliderY + kWarenSliderH)};

void ChangeTradeContractModus(LokalDataDiplomatieScreen *d)
{
    // Does nothing while there is no player list. Modus 0 means own offers with Meldungen 1; Modus
    // -1 means received offers with Meldungen 0.
    if (!d->SpielerReqPtr) return;
    LeereWare(d);
    if (!d->V.Modus) {
        std::printf("ChangeTradeContractModus : Liste Vertragsangebote...\n");
        // When switching to received offers, the terms are reset and the left list shows
        // contracts. The right list stays empty until a contract line is picked.
        d->V.Modus = -1;
        d->V.Meldungen = 0;
        ResetDaten(&d->V);
        d->SpielerReqPtr = Liste(d, d->SpielerReqPtr, d->V.VertragListBuffer, d->V.VertragBufferCount, Rect(d, 0),
                                 Rect(d, 1));
        LeereRechts(d);
    } else {
        std::printf("ChangeTradeContractModus : Liste eigene Angebote...\n");
        // When switching back, both selections are cleared and the own ware list is rebuilt on the
        // right.
        d->V.Modus = 0;
        d->V.Meldungen = 1;
        d->V.Auswahl1 = d->V.Auswahl2 = -1;
        d->SpielerReqPtr = Liste(d, d->SpielerReqPtr, d->V.SpielerListBuffer, d->V.SpielerBufferCount, Rect(d, 0),
                                 Rect(d, 1));
        LeereRechts(d);
        d->WarenReqPtr = Liste(d, nullptr, d->V.WarenListBuffer, d->V.WarenBufferCount, &kWarenBox, &kWarenRegler);
    }
    if (!d->SpielerReqPtr) std::printf("ChangeTradeContractModus : Konnte Spielerrequester nicht anlegen...\n");
}

LONG DiplomatScreenTradeContracts(LokalDataDiplomatieScreen *d)
{
    const char *name = "DiplomatScreenTradeContracts";
    // Failed loads set result to -1, but the page still opens. A missing movie base costs only the
    // animations.
    if (!SeiteOeffnen(d, kHandel, name)) return SeiteSchliessen(d, kHandel.Bild, -1);
    LONG result = 0;
    d->V.Modus = 0;
    d->V.Meldungen = 1;
    d->V.DummyReqVertrag = d->V.DummyReqSpieler = 0;
    if (!SpielerListeLaden(&d->V)) {
        std::printf("DiplomatScreenTradeContracts: Konnte SpielerListe nicht anlegen !\n");
        result = -1;
    }
    if (!AllocVertragList(&d->V, 2)) {
        std::printf("DiplomatScreenTradeContracts: Konnte VertragListe nicht anlegen !\n");
        result = -1;
    }
    if (!(d->MovieBase = AllocMovieBase(TitelScreenPtr, 0, 0, 0)))
        std::printf("InitAllThingsDiplomatie : AllocMovieBase fehlgeschlagen...\n");
    InitVertragsWerte(&d->V);
    RastPort *rp = Rp();
    SetFont(rp, d->VekFontPtr);
    // The title is printed in the band from 14 to 2 pixels above the list box's top edge, clamped
    // at row 0.
    if (const Rechteck *r = Rect(d, 0))
        PrintText(rp, r->X0, (UWORD)std::max(0, r->Y0 - 14), r->X1, (UWORD)std::max(0, r->Y0 - 2),
                  GetString(&_VEK_DIPLO2_BUSINESSCONTRACTS), 0, 7, PT_CENTER);
    DruckeWert(d, Id("ST20"), d->V.Dauer);
    DruckeWert(d, Id("ST21"), d->V.Anzahl);
    DruckeWert(d, Id("ST22"), d->V.Preis);
    d->SpielerReqPtr = Liste(d, nullptr, d->V.SpielerListBuffer, d->V.SpielerBufferCount, Rect(d, 0), Rect(d, 1));
    if (!d->SpielerReqPtr) std::printf("DiplomatScreenTradeContracts: Konnte SpielerRequester nicht anlegen !\n");
    if (!WarenListeLaden(&d->V)) std::printf("InitWarenRequester : Konnte WarenListe nicht einscannen...\n");
    d->WarenReqPtr = Liste(d, nullptr, d->V.WarenListBuffer, d->V.WarenBufferCount, &kWarenBox, &kWarenRegler);
    // The counters start from zero on each visit. Tick events, asked for with GETKEY_TICKS,
    // advance them and then pass on to CheckGadgets like any other code.
    std::memset(&d->V.Zaehler, 0, sizeof d->V.Zaehler);

    for (;;) {
        const ULONG code = GetKey(0x01 | GETKEY_TICKS);
        if (code == EVENT_TICK) HaltZaehlerTick(&d->V.Zaehler);
        GadgetData *g = CheckGadgets(rp, d->ScreenRegion, code);
        if (!g) continue;
        const ULONG id = g->ReturnID;
        if (id == GADGET_EXIT) break;
        // The plus and minus buttons work only on own offers; BR adds 1 and BL subtracts 1.
        const bool eigen = d->V.Modus == 0;
        if (eigen && (id == Id("BL01") || id == Id("BR01"))) PrintDauer(d, id == Id("BR01") ? 1 : -1);
        else if (eigen && (id == Id("BL02") || id == Id("BR02"))) PrintAnzahl(d, id == Id("BR02") ? 1 : -1);
        else if (eigen && (id == Id("BL03") || id == Id("BR03"))) PrintPreis(d, id == Id("BR03") ? 1 : -1);
        else if (id == Id("ST20")) DiplomatieInputBox(d, 0);
        else if (id == Id("ST21")) DiplomatieInputBox(d, 1);
        else if (id == Id("ST22")) DiplomatieInputBox(d, 2);
        else if (id == Id("BU20")) {
            // In own mode BU20 sends the offer; in received mode it switches back to own offers.
            if (eigen) {
                Senden(d, VA_HANDELSANGEBOT);
            } else {
                ChangeTradeContractModus(d);
            }
        } else if (id == Id("BU21")) {
            // In own mode BU21 switches to received offers. In received mode it accepts, but only
            // when there is a real contract list and a picked offer, and when the question hook
            // answers 0.
            if (eigen) {
                ChangeTradeContractModus(d);
            } else if (!d->V.DummyReqVertrag && d->V.Auswahl2 >= 0 &&
                       Frage(GetString(&_VEK_DIPLO1_ACCEPTCONTRACT)) == 0) {
                Senden(d, VA_ANNAHME);
                LeereWare(d);
                // After accepting, the contract list is rebuilt. If the chosen contract still has
                // offers, they are listed again and its line is marked.
                d->SpielerReqPtr = Liste(d, d->SpielerReqPtr, d->V.VertragListBuffer, d->V.VertragBufferCount,
                                         Rect(d, 0), Rect(d, 1));
                LeereRechts(d);
                if (d->V.Auswahl1 >= 0 && d->V.Waren2Count) {
                    d->WarenReqPtr = Liste(d, nullptr, d->V.Waren2ListBuffer, d->V.Waren2Count, &kWarenBox,
                                           &kWarenRegler);
                    Markiere(d->SpielerReqPtr, d->V.Auswahl1);
                }
            }
        } else if (id == Id("BU22")) {
            // BU22 sends VA_WERBUNG in either mode.
            Senden(d, VA_WERBUNG);
        } else if (id == Id("BU23") && eigen) {
            // BU23 works only on own offers: it resets the terms, clears the picture and rebuilds
            // both lists.
            ResetDaten(&d->V);
            LeereWare(d);
            DruckeWert(d, Id("ST20"), d->V.Dauer);
            DruckeWert(d, Id("ST21"), d->V.Anzahl);
            DruckeWert(d, Id("ST22"), d->V.Preis);
            d->SpielerReqPtr = Liste(d, d->SpielerReqPtr, d->V.SpielerListBuffer, d->V.SpielerBufferCount,
                                     Rect(d, 0), Rect(d, 1));
            d->WarenReqPtr = Liste(d, d->WarenReqPtr, d->V.WarenListBuffer, d->V.WarenBufferCount, &kWarenBox,
                                   &kWarenRegler);
        } else if (id == Id("TX20")) {
            // Ignored while the flag of the list the current mode shows is set.
            if (eigen ? d->V.DummyReqSpieler : d->V.DummyReqVertrag) continue;
            const LONG line = Zeile(d->SpielerReqPtr);
            if (line < 0) continue;
            d->V.Auswahl1 = (WORD)line;
            // In received mode a new contract line empties the offers. If it has any, the first
            // one is selected, marked and shown; otherwise Auswahl2 stays -1.
            if (!eigen) {
                LeereRechts(d);
                d->V.Auswahl2 = -1;
                if (VertragAngebotsZeilen(&d->V, line)) {
                    d->WarenReqPtr = Liste(d, nullptr, d->V.Waren2ListBuffer, d->V.Waren2Count, &kWarenBox,
                                           &kWarenRegler);
                    d->V.Auswahl2 = 0;
                    Markiere(d->WarenReqPtr, 0);
                    ZeigeAngebot(d);
                }
            }
        } else if (id == Id("TX21")) {
            // A ware line counts only after a player or contract line has been chosen.
            if (d->V.Auswahl1 < 0) continue;
            const LONG line = Zeile(d->WarenReqPtr);
            if (line < 0) continue;
            d->V.Auswahl2 = (WORD)line;
            if (eigen) ZeigeEigeneWare(d);
            else ZeigeAngebot(d);
        } else {
            // Each unmatched gadget is offered to both lists. Their IDs differ, so at most one
            // list moves.
            Schieben(d->SpielerReqPtr, id, Id("DO20"), Id("UP20"), Id("SL20"));
            Schieben(d->WarenReqPtr, id, Id("DO21"), Id("UP21"), Id("SL21"));
        }
    }
    // Modus 0 makes the next visit start in own mode. LeereWare unloads the movie before the movie
    // base is freed, an order that is needed because the movie was loaded from that base.
    d->V.Modus = 0;
    d->V.Preis = d->V.Dauer = d->V.Anzahl = 0;
    LeereWare(d);
    ClearRequester(d->SpielerReqPtr);
    ClearRequester(d->WarenReqPtr);
    d->SpielerReqPtr = d->WarenReqPtr = nullptr;
    if (d->MovieBase) FreeMovieBase(d->MovieBase);
    d->MovieBase = nullptr;
    if (!FreeVertragList(&d->V)) result = -1;
    VertragsDatenFrei(&d->V);
    return SeiteSchliessen(d, kHandel.Bild, result);
}

// ---- other contracts ----

void AndereRechts(LokalDataDiplomatieScreen *d)
{
    // Fills the right list of the other-contracts page after clearing rectangle 2. Modus 0 gives a
    // one-line list with a fixed text; Modus -1 lists the offers of the chosen line; with no line
    // chosen, the box stays empty.
    ClearRequester(d->WarenReqPtr);
    d->WarenReqPtr = nullptr;
    const Rechteck *box = Rect(d, 2) ? Rect(d, 2) : nullptr;
    if (const Rechteck *r = box) {
        SetAPen(Rp(), kListBack);
        RectFill(Rp(), r->X0, r->Y0, r->X1, r->Y1);
    }
    if (!d->V.Modus) {
        // Static, so the line still exists after this call returns while the list shows it.
        static char zeile[VERTRAG_ZEILE];
        std::snprintf(zeile, sizeof zeile, "%s", GetString(&_VEK_DIPLO3_LEHNSHERREN_2));
        d->WarenReqPtr = Liste(d, nullptr, zeile, 1, box, Rect(d, 3));
    } else if (d->V.Auswahl1 >= 0 && VertragAngebotsZeilen(&d->V, d->V.Auswahl1)) {
        d->WarenReqPtr = Liste(d, nullptr, d->V.Waren2ListBuffer, d->V.Waren2Count, box, Rect(d, 3));
    }
}

void ChangeOtherContractModus(LokalDataDiplomatieScreen *d)
{
    // Toggles between 0, the players we can send to, and -1, the players who sent us contracts.
    // The left list is rebuilt to match.
    d->V.Modus = d->V.Modus ? 0 : -1;
    if (!d->V.Modus) {
        std::printf("ChangeOtherContractModus : Liste Spieler an die wir Vertr\344ge senden k\366nnen...\n");
        d->SpielerReqPtr = Liste(d, d->SpielerReqPtr, d->V.SpielerListBuffer, d->V.SpielerBufferCount, Rect(d, 0),
                                 Rect(d, 1));
    } else {
        std::printf("ChangeOtherContractModus : Liste Spieler von denen wir Vertr\344ge bekommen haben...\n");
        d->SpielerReqPtr = Liste(d, d->SpielerReqPtr, d->V.VertragListBuffer, d->V.VertragBufferCount, Rect(d, 0),
                                 Rect(d, 1));
    }
    if (!d->SpielerReqPtr) std::printf("ChangeOtherContractModus : Konnte Spielerrequester nicht anlegen...\n");
    // Both selections are dropped, since lines of the old list mean nothing in the new one.
    d->V.Auswahl1 = d->V.Auswahl2 = -1;
    AndereRechts(d);
}

LONG DiplomatScreenOtherContracts(LokalDataDiplomatieScreen *d)
{
    const char *name = "DiplomatScreenOtherContracts";
    if (!SeiteOeffnen(d, kAndere, name)) return SeiteSchliessen(d, kAndere.Bild, -1);
    LONG result = 0;
    d->V.Modus = 0;
    d->V.Auswahl1 = d->V.Auswahl2 = -1;
    if (!SpielerListeLaden(&d->V)) {
        std::printf("DiplomatScreenOtherContracts: Konnte SpielerListe nicht anlegen !\n");
        result = -1;
    }
    if (!AllocVertragList(&d->V, 3)) result = -1;
    d->SpielerReqPtr = Liste(d, nullptr, d->V.SpielerListBuffer, d->V.SpielerBufferCount, Rect(d, 0), Rect(d, 1));
    if (!d->SpielerReqPtr) std::printf("DiplomatScreenOtherContracts: Konnte SpielerRequester nicht anlegen !\n");
    AndereRechts(d);
    for (;;) {
        const ULONG code = GetKey(0x01);
        GadgetData *g = CheckGadgets(Rp(), d->ScreenRegion, code);
        if (!g) continue;
        const ULONG id = g->ReturnID;
        if (id == GADGET_EXIT) break;
        if (id == Id("BU30")) {
            // BU30 accepts vassalage in received mode and offers it in own mode.
            Senden(d, d->V.Modus ? VA_LEHNSANNAHME : VA_LEHNSANGEBOT);
        } else if (id == Id("BU31") || id == Id("BU32")) {
            // BU31 and BU32 only show a message.
            Meldung(GetString(&_VEK_ZUKUNFT_ERWEITERT));
        } else if ((id == Id("CH30") && d->V.Modus) || (id == Id("CH31") && !d->V.Modus)) {
            ChangeOtherContractModus(d);
        } else if (id == Id("TX30")) {
            if (d->V.Modus ? d->V.DummyReqVertrag : d->V.DummyReqSpieler) continue;
            const LONG line = Zeile(d->SpielerReqPtr);
            if (line < 0) continue;
            d->V.Auswahl1 = (WORD)line;
            d->V.Auswahl2 = -1;
            AndereRechts(d);
        } else if (id == Id("TX31")) {
            const LONG line = Zeile(d->WarenReqPtr);
            // A line on the right is kept only in received mode. In own mode that list holds just
            // the fixed text.
            if (line >= 0 && d->V.Modus) d->V.Auswahl2 = (WORD)line;
        } else {
            Schieben(d->SpielerReqPtr, id, Id("DO30"), Id("UP30"), Id("SL30"));
            Schieben(d->WarenReqPtr, id, Id("DO31"), Id("UP31"), Id("SL31"));
        }
    }
    ClearRequester(d->SpielerReqPtr);
    ClearRequester(d->WarenReqPtr);
    d->SpielerReqPtr = d->WarenReqPtr = nullptr;
    if (!FreeVertragList(&d->V)) result = -1;
    VertragsDatenFrei(&d->V);
    return SeiteSchliessen(d, kAndere.Bild, result);
}

// ---- cancel contracts ----

LONG DiplomatScreenDeleteContracts(LokalDataDiplomatieScreen *d)
{
    const char *name = "DiplomatScreenDeleteContracts";
    if (!SeiteOeffnen(d, kKuendigen, name)) return SeiteSchliessen(d, kKuendigen.Bild, -1);
    LONG result = 0;
    // Contract list type 4. gewaehlt is the selected line, with -1 meaning none.
    if (!AllocVertragList(&d->V, 4)) {
        std::printf("DiplomatScreenDeleteContracts: Konnte SpielerListe nicht anlegen !\n");
        result = -1;
    }
    d->SpielerReqPtr = Liste(d, nullptr, d->V.VertragListBuffer, d->V.VertragBufferCount, Rect(d, 0), Rect(d, 1));
    if (!d->SpielerReqPtr) std::printf("DiplomatScreenDeleteContracts: Konnte SpielerRequester nicht anlegen !\n");
    LONG gewaehlt = -1;
    for (;;) {
        const ULONG code = GetKey(0x01);
        GadgetData *g = CheckGadgets(Rp(), d->ScreenRegion, code);
        if (!g) continue;
        const ULONG id = g->ReturnID;
        if (id == GADGET_EXIT) break;
        // -2 means no new line this round. n is 0 while the list holds no contracts, which
        // disables browsing and picking.
        LONG neu = -2;
        const LONG n = d->V.DummyReqVertrag ? 0 : d->V.VertragBufferCount;
        if (id == Id("LE30") && gewaehlt >= 0 && n) neu = gewaehlt == 0 ? n - 1 : gewaehlt - 1;
        else if (id == Id("RE30") && gewaehlt >= 0 && n) neu = gewaehlt + 1 >= n ? 0 : gewaehlt + 1;
        else if (id == Id("TX30") && n) neu = Zeile(d->SpielerReqPtr);
        else if (id == Id("BU31") && gewaehlt >= 0) {
            // VertragKuendigen reports success and, separately, whether a contract was really
            // cancelled. Only the second makes the list change.
            BOOL gekuendigt = 0;
            if (!VertragKuendigen(&d->V, gewaehlt, &gekuendigt))
                std::printf("DiplomatScreenDeleteContracts: Konnte Vertrag nicht k\374ndigen !\n");
            if (gekuendigt) {
                // The list is rebuilt; after the last contract the box goes.
                ClearRequester(d->SpielerReqPtr);
                d->SpielerReqPtr = nullptr;
                if (const Rechteck *r = Rect(d, 0)) {
                    SetAPen(Rp(), 0);
                    RectFill(Rp(), r->X0, r->Y0, r->X1, r->Y1);
                }
                // After a rebuild the first line is chosen. n still holds the count from before,
                // which is at least 1 here, so neu = 0 passes the range check below.
                gewaehlt = -1;
                if (!d->V.DummyReqVertrag) {
                    d->SpielerReqPtr = Liste(d, nullptr, d->V.VertragListBuffer, d->V.VertragBufferCount,
                                             Rect(d, 0), Rect(d, 1));
                    neu = 0;
                } else {
                    // With the last contract gone, the document goes as well.
                    FreeDok(d);
                }
            }
        } else {
            Schieben(d->SpielerReqPtr, id, Id("DO30"), Id("UP30"), Id("SL30"));
        }
        // The range check also drops Zeile's negative answers and the -2 for no choice.
        if (neu >= 0 && neu < n) {
            gewaehlt = neu;
            Markiere(d->SpielerReqPtr, gewaehlt);
            ZeigeDokument(d, gewaehlt);
        }
    }
    FreeDok(d);
    ClearRequester(d->SpielerReqPtr);
    d->SpielerReqPtr = nullptr;
    if (!FreeVertragList(&d->V)) result = -1;
    VertragsDatenFrei(&d->V);
    return SeiteSchliessen(d, kKuendigen.Bild, result);
}

// ---- personal messages ----

std::vector<ListNode *> Briefe(ListHeader *l)
{
    // Copies the node pointers by following Next for Elemente steps, so that count and chain must
    // agree. An empty or missing list gives an empty vector.
    std::vector<ListNode *> out;
    if (!l || !l->FirstNode) return out;
    ListNode *n = l->FirstNode;
    for (ULONG i = 0; i < l->Elemente; ++i, n = n->Next) out.push_back(n);
    return out;
}

// The letter data carried by a list node.
SmalListEntry *Brief(ListNode *n) { return (SmalListEntry *)NodeData(n); }

void BriefKopfUndText(LokalDataDiplomatieScreen *d, const char *kopf, const char *text)
{
    // Rectangle 0 is the letter area, and its top 14 rows hold the header.
    const Rechteck *box = Rect(d, 0);
    if (!box) return;
    RastPort *rp = Rp();
    SetFont(rp, d->VekFont4Ptr);
    const UWORD kopfH = 14;
    SetAPen(rp, kBriefBack);
    RectFill(rp, box->X0, box->Y0, box->X1, box->Y0 + kopfH - 1);
    // With no text, the whole area is cleared and the requester removed. This is the display for a
    // mailbox without letters.
    if (!text) {
        RectFill(rp, box->X0, box->Y0, box->X1, box->Y1);
        ClearRequester(d->DokReqPtr);
        d->DokReqPtr = nullptr;
        return;
    }
    PrintText(rp, box->X0, box->Y0, box->X1, (UWORD)(box->Y0 + kopfH - 1), kopf, kBriefBack, kBriefText,
              PT_VCENTER | PT_BASELINE);
    if (!d->DokListBuffer) d->DokListBuffer = (char *)AllocVec(VERTRAG_DOKUMENT, MEMF_CLEAR);
    if (!d->DokListBuffer) return;
    // An empty letter is shown as a single space.
    std::snprintf(d->DokListBuffer, VERTRAG_DOKUMENT, "%s", text[0] ? text : " ");
    // The text box starts under the header, so its height is the box height minus 14.
    const UWORD w = (UWORD)(box->X1 - box->X0), h = (UWORD)(box->Y1 - box->Y0 - kopfH);
    if (d->DokReqPtr) {
        d->DokReqPtr = UpdateRequesterText(d->DokReqPtr, d->DokListBuffer, 0);
    } else {
        d->DokReqPtr = InitRequesterTextBox(w, d->VekFont4Ptr, d->DokListBuffer, box->X0, (UWORD)(box->Y0 + kopfH), w,
                                            h, kBriefBack, kBriefText, nullptr);
        if (!d->DokReqPtr) std::printf("DiplomatScreenBotschaften_Read : Konnte Requester nicht initalisieren!\n");
        else if (const Rechteck *r = Rect(d, 1))
            if (!InitSlider(d->DokReqPtr, (UWORD)(r->X1 - r->X0), (UWORD)(r->Y1 - r->Y0), 26, 22, 25, 24, r->X0,
                            r->Y0))
                std::printf("DiplomatScreenBotschaften_Read : Konnte Slider nicht initalisieren!\n");
    }
}

// Shows a letter: richtung 0 the current (CH40), -1 previous, 1 next.
void DiplomatScreenBotschaften_Read(LokalDataDiplomatieScreen *d, int richtung)
{
    // On the first read, letters are fetched from the game server when that transport is set, and
    // then read from the mailbox directory.
    if (!d->SmalListPtr) {
        if (UserSystem.OP.TCPIP_Flags & TRANSPORT_GAMESERVER) HoleBotschaftPerTCPIP();
        d->SmalListPtr = CreateList(LISTE_BRIEFE);
        if (!d->SmalListPtr) {
            std::printf("DiplomatScreenBotschaften_Read : kein Speicher f\374r ListHeader vorhanden...\n");
            return;
        }
        ScanSmals2List(d->SmalListPtr, MAILIN_DIR, "        _  .smal", 1);
        std::vector<ListNode *> nodes = Briefe(d->SmalListPtr);
        // Newest first. The stable sort keeps letters with equal dates in scan order.
        std::stable_sort(nodes.begin(), nodes.end(), [](ListNode *a, ListNode *b) { return Brief(a)->Date > Brief(b)->Date; });
        for (ListNode *n : nodes) {
            // Each node is only unlinked, not freed, and then appended again in sorted order. The
            // newest letter becomes the current one.
            d->SmalListPtr->ActNode = n;
            DeleteNode(d->SmalListPtr, LIST_ACT, 0, LIST_UNLINK_ONLY);
        }
        for (ListNode *n : nodes) InsertNode(d->SmalListPtr, n, LIST_LAST, 0);
        d->AktBrief = nodes.empty() ? nullptr : nodes[0];
        d->DokCount = 0;
    }
    std::vector<ListNode *> nodes = Briefe(d->SmalListPtr);
    // With no letters, the header and text area are cleared.
    if (nodes.empty() || !d->AktBrief) {
        BriefKopfUndText(d, "", nullptr);
        return;
    }
    const LONG n = (LONG)nodes.size();
    // Index of the current letter in list order, which is what BriefWeg counts in.
    const LONG aktuell = (LONG)(std::find(nodes.begin(), nodes.end(), d->AktBrief) - nodes.begin());
    std::vector<LONG> absender;
    for (ListNode *k : nodes) absender.push_back(+Brief(k)->AbsenderID);
    ULONG filter = 0;
    // The senders, the current index, the direction, and whether a player is chosen along with
    // that player's id all go to BriefWeg. Its answer indexes nodes.
    const bool mitFilter = GewaehlterSpieler(&d->V, &filter, nullptr, 0);
    const LONG pos = BriefWeg(absender.data(), n, aktuell, richtung, mitFilter, (LONG)filter);
    d->AktBrief = nodes[pos];
    // One-based, so the first letter of five shows "(1/5)".
    d->DokCount = (WORD)(pos + 1);
    SmalListEntry *b = Brief(d->AktBrief);
    char betreff[26];
    // The subject is cut to 25 characters.
    std::snprintf(betreff, sizeof betreff, "%.25s", b->Betreff);
    char kopf[200];
    std::snprintf(kopf, sizeof kopf, "%s %s (%u/%u)", GetString(&_VEK_OFFLINE_BETREFF), betreff, (unsigned)d->DokCount,
                  (unsigned)n);
    BriefKopfUndText(d, kopf, b->MailPtr ? b->MailPtr : "");
}

// BU41: deletes the shown letter's file when it is a plain name inside the
// mailbox, and drops it from the list.
void BriefLoeschen(LokalDataDiplomatieScreen *d)
{
    // The file must lie directly in MAILIN_DIR: the rest of the name must be non-empty, hold no
    // '/', and not start with '.'. Otherwise neither the file nor the list entry is removed.
    if (!d->SmalListPtr || !d->AktBrief) return;
    const char *datei = Brief(d->AktBrief)->ChunkFilename;
    const size_t n = std::strlen(MAILIN_DIR);
    const char *rest = std::strncmp(datei, MAILIN_DIR, n) == 0 ? datei + n : nullptr;
    if (!rest || !rest[0] || std::strchr(rest, '/') || rest[0] == '.') return;
    DeleteFile(datei);
    std::vector<ListNode *> nodes = Briefe(d->SmalListPtr);
    const LONG pos = (LONG)(std::find(nodes.begin(), nodes.end(), d->AktBrief) - nodes.begin());
    d->SmalListPtr->ActNode = d->AktBrief;
    // The node is freed together with its data. The next letter shown sits at the same position,
    // or is the new last one. For example, deleting position 2 of 3 leaves min(2, 1) = 1.
    DeleteNode(d->SmalListPtr, LIST_ACT, 0, LIST_FREE_OWNED);
    nodes.erase(nodes.begin() + pos);
    d->AktBrief = nodes.empty() ? nullptr : nodes[std::min<LONG>(pos, (LONG)nodes.size() - 1)];
}

void DiplomatScreenBotschaften_Write(LokalDataDiplomatieScreen *d)
{
    ULONG id = 0;
    char name[81];
    // Writing needs a chosen player. Without one, only a message is shown.
    if (!GewaehlterSpieler(&d->V, &id, name, sizeof name)) {
        Meldung(GetString(&_VEK_DIPLO_BOTSCHAFTEN));
        return;
    }
    // The editor draws into this screen's region, with letter pens and the title font. Its own
    // font is opened for the call and closed after it.
    auto *r = (LokalDataTaverneOfflineChat *)AllocVec(sizeof(LokalDataTaverneOfflineChat), MEMF_CLEAR);
    if (!r) {
        std::printf("DiplomatScreenBotschaften_Write: Kein Speicher f\374r lokale Variablen!\n");
        return;
    }
    r->ScreenRegion = d->ScreenRegion;
    r->BackgroundColor = kBriefBack;
    r->TextColor = kBriefText;
    r->TitleBarFontPtr = d->VekFontPtr;
    r->EmpfaengerName = name;
    r->EmpfaengerID = (LONG)id;
    r->CompleteHeader = 1;
    r->VekFont3Ptr = OpenDiskFont("Fonts/Xen8.fnt");
    if (!r->VekFont3Ptr) std::printf("DiplomatScreenBotschaften_Write: Konnte Kavor-Font nicht \366ffnen!\n");
    else TaverneOfflineWriteMail(r, nullptr);
    CloseFont(r->VekFont3Ptr);
    FreeVec(r);
}

LONG DiplomatScreenBotschaften(LokalDataDiplomatieScreen *d)
{
    const char *name = "DiplomatScreenBotschaften";
    if (!SeiteOeffnen(d, kBotschaften, name)) return SeiteSchliessen(d, kBotschaften.Bild, -1);
    LONG result = 0;
    d->V.Auswahl1 = -1;
    if (!SpielerListeLaden(&d->V)) result = -1;
    // Rectangles 2 and 3 hold the player list here, because 0 and 1 are the letter area and its
    // slider.
    d->SpielerReqPtr = Liste(d, nullptr, d->V.SpielerListBuffer, d->V.SpielerBufferCount, Rect(d, 2), Rect(d, 3));
    if (!d->SpielerReqPtr) std::printf("DiplomatScreenBotschaften_Read : Konnte Spielerrequester nicht anlegen...\n");
    for (;;) {
        const ULONG code = GetKey(0x01);
        GadgetData *g = CheckGadgets(Rp(), d->ScreenRegion, code);
        if (!g) continue;
        const ULONG id = g->ReturnID;
        if (id == GADGET_EXIT) break;
        if (id == Id("TX40")) {
            if (d->V.DummyReqSpieler) continue;
            const LONG line = Zeile(d->SpielerReqPtr);
            // Only stores the selection in V; no letter is shown until CH40, LE40 or RE40.
            if (line >= 0) d->V.Auswahl1 = (WORD)line;
        } else if (id == Id("CH40")) {
            DiplomatScreenBotschaften_Read(d, 0);
        } else if (id == Id("LE40")) {
            DiplomatScreenBotschaften_Read(d, -1);
        } else if (id == Id("RE40")) {
            DiplomatScreenBotschaften_Read(d, 1);
        } else if (id == Id("BU41")) {
            // A letter whose file is not removed stays in the list, and the redraw shows it again.
            BriefLoeschen(d);
            DiplomatScreenBotschaften_Read(d, 0);
        } else if (id == Id("CH41")) {
            DiplomatScreenBotschaften_Write(d);
        } else if (id == Id("CH42")) {
            Meldung(GetString(&_VEK_ZUKUNFT_ERWEITERT));
        } else {
            Schieben(d->SpielerReqPtr, id, Id("DO40"), Id("UP40"), Id("SL40"));
            // Letter text scrolls through the document requester.
            Schieben(d->DokReqPtr, id, Id("DO41"), Id("UP41"), Id("SL41"));
        }
    }
    // The whole letter list is deleted, so the next visit reads the mailbox again.
    DeleteList(d->SmalListPtr, 1);
    d->SmalListPtr = nullptr;
    d->AktBrief = nullptr;
    FreeDok(d);
    ClearRequester(d->SpielerReqPtr);
    d->SpielerReqPtr = nullptr;
    VertragsDatenFrei(&d->V);
    return SeiteSchliessen(d, kBotschaften.Bild, result);
}

// ---- the screen ----

BOOL ReadDiplomatieScreenData(LokalDataDiplomatieScreen *d)
{
    // Without a KORN chunk there is no corn to offer, and nothing else ends.
    const char *pool = IsChunkPresent(ChunkBit(CN_KORN), POOL_OUT) ? POOL_OUT : POOL_IN;
    // The stock stays 0 when no pool has the chunk or it cannot be loaded. POOL_OUT is read in
    // preference when it holds a KORN chunk.
    d->V.Korn = 0;
    if (IsChunkPresent(ChunkBit(CN_KORN), pool)) {
        auto *korn = (st_KORN *)LoadChunk2Mem(ID_KORN, pool);
        if (korn) d->V.Korn = korn->Kornlager;
        else std::printf("ReadHandelsScreenData : Konnte KornChunk nicht \366ffnen \n");
        FreeVec(korn);
    } else {
        std::printf("ReadHandelsScreenData : KornChunk nicht vorhanden !\n");
    }
    // The only failure is a missing active town. The copy is freed once the two market slots are
    // read.
    Stadt *t = GetActiveTown((LONG)PlayerInfo.AktStadtID);
    if (!t) {
        std::printf("ReadHandelsScreenData : Konnte Stadt nicht laden!\n");
        return 0;
    }
    // The marketplace needs the image set in both slots.
    d->Marktplatz = (t->GebaeudeAbhaengigkeiten[kMarktSlot1].GfxBitfeld & GFX_THISIMAGEISSET) &&
                    (t->GebaeudeAbhaengigkeiten[kMarktSlot2].GfxBitfeld & GFX_THISIMAGEISSET);
    FreeVec(t);
    return 1;
}

}  // namespace

// Returns 2 when everything loaded and no page failed, and -1 otherwise. The main loop runs until
// the exit gadget, and cleanup runs in every case.
LONG DiplomatScreen()
{
    std::printf("Routine: DiplomatScreen\n");
    if (IsCDReady(nullptr, 0) == 1) PlayCDTrack(nullptr, 0, 4, 4);
    if (OpenKavorPic(kPath, kHaupt.Bild, PIC_NOFADE) < 0) {
        std::printf("DiplomatScreen: Konnte Pic nicht \366ffnen!\n");
        return -1;
    }
    LONG result = 2;
    auto *d = (LokalDataDiplomatieScreen *)AllocVec(sizeof(LokalDataDiplomatieScreen), MEMF_CLEAR);
    bool sfx = false;
    if (!d) {
        std::printf("DiplomatScreen: Kein Speicher f\374r lokale Daten!\n");
        CloseKavorPic(kHaupt.Bild, 1);
        return -1;
    }
    d->V.Auswahl1 = d->V.Auswahl2 = -1;
    // The chain stops at the first failure. Fonts not reached stay null from the zero-filled
    // allocation.
    if (!(d->VekFont4Ptr = OpenDiskFont("Fonts/XHelvetica11.fnt"))) {
        std::printf("DiplomatScreen: Konnte Font nicht laden!\n");
        result = -1;
    } else if (!(d->VekFontPtr = OpenDiskFont("Fonts/KavorC1.fnt")) ||
               !(d->VekFont2Ptr = OpenDiskFont("Fonts/Topaz.fnt"))) {
        std::printf("DiplomatScreen: Konnte Kavor-Font nicht \366ffnen !\n");
        result = -1;
    } else if (!ReadDiplomatieScreenData(d)) {
        std::printf("DiplomatScreen: Kann lokale Daten nicht initialisieren !\n");
        result = -1;
    } else if (!OpenKavorSfx(kSfxPath, kSfx)) {
        std::printf("DiplomatScreenLoadSfx: Konnte Sound-FX nicht \366ffnen!\n");
        std::printf("DiplomatScreen: Kann Sfx nicht laden !\n");
        result = -1;
    } else {
        sfx = true;
        SfxPlayer(kSfx, 0, 1);
        if (!DiplomatScreenKonstruktor(d, kHaupt)) {
            std::printf("DiplomatScreen: Konnte Screen nicht kreieren !");
            result = -1;
        }
    }
    if (result != -1) {
        FadeIn();
        while (!d->Fertig) {
            // The title bar is checked on each pass before waiting for a key.
            if (d->ScreenRegion && d->ScreenRegion->TitleBar) CheckTitleBar(d->ScreenRegion->TitleBar, d->VekFontPtr, 16);
            const ULONG code = GetKey(0x01);
            GadgetData *g = CheckGadgets(Rp(), d->ScreenRegion, code);
            if (!g) continue;
            LONG seite = 0;
            switch (g->ReturnID) {
            case GADGET_EXIT: d->Fertig = 1; break;
            case Id("CH00"): seite = DiplomatScreenViewContracts(d); break;
            case Id("CH01"):
                if (d->Marktplatz) seite = DiplomatScreenTradeContracts(d);
                else Meldung(GetString(&_VEK_DIPLOMAIN_NOMARKETPLACE));
                break;
            case Id("CH02"): seite = DiplomatScreenOtherContracts(d); break;
            case Id("CH03"): seite = DiplomatScreenDeleteContracts(d); break;
            case Id("CH04"): seite = DiplomatScreenBotschaften(d); break;
            default: break;
            }
            // A failed page is remembered, but the player stays on the main page until leaving.
            if (seite == -1) result = -1;
        }
    }
    if (sfx) {
        StopSfx(kSfx);
        CloseKavorSfx(kSfx);
    }
    FreeAllGadgets();
    ClearScreenRegion(d->ScreenRegion);
    VertragsDatenFrei(&d->V);
    CloseFont(d->VekFont4Ptr);
    CloseFont(d->VekFontPtr);
    CloseFont(d->VekFont2Ptr);
    FreeVec(d);
    // The picture is closed with 0 after any failure and with 1 otherwise.
    CloseKavorPic(kHaupt.Bild, result == -1 ? 0 : 1);
    return result;
}
