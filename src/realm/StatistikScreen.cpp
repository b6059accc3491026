// Screen 41: the realm's quarterly figures as line graphs. The player moves
// categories from the list on the left to the chosen list on the right,
// switches each chosen curve on or off and picks the averaging period; a
// legend names the colours. The screen reads only.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/gfxnumber.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/printing.h"
#include "gfx/screen.h"
#include "media/sound.h"
#include "platform/memfile.h"
#include "platform/strings.h"
#include "realm/realm.h"
#include "realm/statistik.h"
#include "turn/turn.h"
#include "ui/dialogs.h"
#include "ui/gadgets.h"
#include "ui/input.h"
#include "ui/requester.h"
#include "ui/screendat.h"

namespace {

// All screen state lives in one LokaleDatenStatistik on StatistikScreen's stack, and every helper
// receives it. KategorieListe1 holds the categories still on offer and KategorieListe2 the chosen
// ones. After each change, BuildLists rewrites both requester buffers from these vectors.
// ZeichneStatistik then repaints the graph area from the clean copy saved at start-up and draws
// the curves that DrawStatistikGfx returns. StatistikScreen loads the figures, picture, fonts and
// layout, whose rectangles 0 to 4 are the left list, its slider, the right list, its slider and
// the graph; it then runs the gadget loop, and LegendeStatistikScreen runs a second loop over the
// same state.
constexpr const char *kPath = "./Data/Path";
constexpr ULONG kPicture = 41, kLegendGfx = 379;

// A category as the lists hold it.
struct StatistikListEntry {
    // At most 20 characters plus the terminator; CopyBounded cuts longer catalog texts.
    char Name[21];
    // 1 draws the curve and 0 hides it. MoveEntry resets it to 0 on every move, and the right list
    // shows it as X or O.
    ULONG On;
    // Index into kKategorieNamen, handed to DrawStatistikGfx as the category to plot.
    ULONG Typ;
};

// Shared by the screen and its legend. StatistikScreen zero-initialises it, so every pointer is
// null until its resource is opened.
struct LokaleDatenStatistik {
    TextFont *FontA, *FontB, *FontC;  // title, 11 and 9 points
    ScreenRegion *ScreenRegionPtr;
    // Saved before anything is drawn into the graph area, then blitted back before every redraw to
    // wipe the previous curves and period label.
    BitMap *StatistikGfx;             // the clean graph area
    VekRequester *Requester1, *Requester2;
    // REQ_LINE_SIZE bytes per list line, always at least one line; BuildLists rebuilds them after
    // every change.
    std::vector<char> RequesterBuffer1, RequesterBuffer2;
    std::vector<StatistikListEntry> KategorieListe1, KategorieListe2;
    // Filled by ReadStatistikDaten together with Daten, and passed to DrawStatistikGfx unchanged.
    ULONG AnzStatistikDaten;
    StatistikDaten *Daten;
    UWORD LastQuartal;
    // RechterReqMarker is the index of the marked line in KategorieListe2, or -1 when no line is
    // marked.
    LONG LinkerReqMarker, RechterReqMarker;
    // Index into Text and kPeriodenNamen; NextPeriod cycles it.
    ULONG GfxEinstellung;
    // The period names, copied once at start-up and cut to 19 characters.
    char Text[STATISTIK_PERIODEN][20];
};

// Indexed by StatistikListEntry::Typ; the left list is filled in this order.
const LocStr *const kKategorieNamen[STATISTIK_KATEGORIEN] = {
    &_VEK_STATISTIK_KORN,       &_VEK_STATISTIK_GOLD,        &_VEK_STATISTIK_VOLK,        &_VEK_STATISTIK_EINWANDERER,
    &_VEK_STATISTIK_AUSWANDERER, &_VEK_STATISTIK_GEBORENE,    &_VEK_STATISTIK_GESTORBENE,  &_VEK_STATISTIK_ANZPFLANZHQ,
    &_VEK_STATISTIK_ANZTIERHQ,  &_VEK_STATISTIK_ANZMINERALHQ};
const LocStr *const kPeriodenNamen[STATISTIK_PERIODEN] = {&_VEK_STATISTIK_QUARTAL, &_VEK_STATISTIK_HALBJAHR,
                                                          &_VEK_STATISTIK_JAHR, &_VEK_STATISTIK_5_JAHRE,
                                                          &_VEK_STATISTIK_10_JAHRE};

// Catalog texts may be longer than the record's fields.
template <size_t N> void CopyBounded(char (&to)[N], const char *from)
{
    // snprintf always terminates within N bytes, and a null text becomes an empty string.
    std::snprintf(to, N, "%s", from ? from : "");
}

// Callers rely on StatistikScreen having checked that the layout holds at least five rectangles.
const Rechteck &Rect(const LokaleDatenStatistik *ld, int i) { return ld->ScreenRegionPtr->Rechteck[i]; }

void FillLine(std::vector<char> &buffer, size_t line, const std::string &text)
{
    // Line i starts at i times REQ_LINE_SIZE; snprintf truncates, so a long text never runs into
    // the next line.
    std::snprintf(&buffer[line * REQ_LINE_SIZE], REQ_LINE_SIZE, "%s", text.c_str());
}

VekRequester *MakeList(LokaleDatenStatistik *ld, std::vector<char> &buffer, ULONG n, int area, int slider)
{
    const Rechteck &a = Rect(ld, area), &s = Rect(ld, slider);
    // The requester shows n lines of the buffer inside rectangle area, sized by that rectangle's X
    // and Y spans.
    VekRequester *req = InitRequesterBox(600, (UWORD)n, ld->FontB, buffer.data(), a.X0, a.Y0, (UWORD)(a.X1 - a.X0),
                                         (UWORD)(a.Y1 - a.Y0), 11, 7);
    // The slider is set up only when the requester exists; a null result tells BuildLists that
    // construction failed.
    if (req) InitSlider(req, (UWORD)(s.X1 - s.X0), (UWORD)(s.Y1 - s.Y0), 26, 22, 25, 24, s.X0, s.Y0);
    return req;
}

BOOL BuildLists(LokaleDatenStatistik *ld)
{
    // The old requesters are cleared before their buffers are reassigned, since each was built
    // over its buffer's storage.
    ClearRequester(ld->Requester1);
    ClearRequester(ld->Requester2);
    // An empty list still gets one line, which carries the placeholder text, so neither buffer is
    // ever empty.
    const size_t n1 = std::max<size_t>(ld->KategorieListe1.size(), 1), n2 = std::max<size_t>(ld->KategorieListe2.size(), 1);
    ld->RequesterBuffer1.assign(n1 * REQ_LINE_SIZE, 0);
    ld->RequesterBuffer2.assign(n2 * REQ_LINE_SIZE, 0);
    if (ld->KategorieListe1.empty()) FillLine(ld->RequesterBuffer1, 0, std::string(16, ' ') + "Keine Kategorien vorhanden");
    for (size_t i = 0; i < ld->KategorieListe1.size(); ++i) FillLine(ld->RequesterBuffer1, i, ld->KategorieListe1[i].Name);
    if (ld->KategorieListe2.empty())
        FillLine(ld->RequesterBuffer2, 0, std::string(20, ' ') + "Keine Kategorien ausgew\xE4hlt");
    for (size_t i = 0; i < ld->KategorieListe2.size(); ++i) {
        const StatistikListEntry &e = ld->KategorieListe2[i];
        // Example: an entry with On 1 named "Gold" becomes "   X   Gold".
        FillLine(ld->RequesterBuffer2, i, std::string("   ") + (e.On ? "X" : "O") + "   " + e.Name);
    }
    ld->Requester1 = MakeList(ld, ld->RequesterBuffer1, (ULONG)n1, 0, 1);
    ld->Requester2 = MakeList(ld, ld->RequesterBuffer2, (ULONG)n2, 2, 3);
    // The rebuilt requester starts without a highlight, so the marked right line is highlighted
    // again.
    if (ld->Requester2 && ld->RechterReqMarker >= 0) SetStringHighLite(ld->Requester2, 1, (UWORD)ld->RechterReqMarker, 7, 8);
    // FALSE when either requester could not be made. StatistikScreen then gives up, while Switch
    // and the gadget handlers ignore the result.
    return ld->Requester1 && ld->Requester2;
}

void PrintPeriod(LokaleDatenStatistik *ld)
{
    RastPort *rp = DisplayRastPort();
    const Rechteck &g = Rect(ld, 4);
    SetFont(rp, ld->FontB);
    SetAPen(rp, 1);
    SetDrMd(rp, JAM1);
    Move(rp, g.X0 + 30, g.Y0 + 20);
    // The period label is drawn in pen 1, 30 pixels right of and 20 below the graph rectangle's
    // corner.
    Text(rp, ld->Text[ld->GfxEinstellung], (ULONG)std::strlen(ld->Text[ld->GfxEinstellung]));
}

void ZeichneStatistik(LokaleDatenStatistik *ld)
{
    std::printf("AnzStatistikDaten %u\n", (unsigned)ld->AnzStatistikDaten);
    RastPort *rp = DisplayRastPort();
    const Rechteck &g = Rect(ld, 4);
    if (ld->StatistikGfx)
        BltBitMapRastPort(ld->StatistikGfx, 0, 0, rp, g.X0, g.Y0, g.X1 - g.X0, g.Y1 - g.Y0, 0xC0);
    std::vector<StatistikWahl> wahl;
    // Every chosen entry is passed in list order with its On flag, so hidden categories still
    // reach DrawStatistikGfx.
    for (const StatistikListEntry &e : ld->KategorieListe2) wahl.push_back({e.Typ, (BOOL)e.On});
    const StatistikGrafik grafik = DrawStatistikGfx(ld->Daten, ld->AnzStatistikDaten, wahl.data(), (ULONG)wahl.size(),
                                                    ld->GfxEinstellung, g.X0, g.Y0, g.X1, g.Y1);
    // When the figures cannot be plotted, a centred notice is printed in the graph area; any
    // curves returned are still drawn below.
    if (!grafik.Darstellbar) {
        SetFont(rp, ld->FontB);
        PrintText(rp, (UWORD)(g.X0 + 100), (UWORD)(g.Y0 + 50), (UWORD)(g.X0 + 400), (UWORD)(g.Y0 + 65),
                  GetString(&_VEK_STATISTIK_KEINE_DARSTELLUNG), 0, 1, PT_CENTER | PT_BASELINE | PT_VCENTER);
    }
    for (const StatistikKurve &c : grafik.Kurven) {
        SetAPen(rp, c.Pen);
        // Each curve is a polyline: the pen moves to the first point, then draws through every
        // point, the first one included.
        Move(rp, c.Punkte[0].x, c.Punkte[0].y);
        for (const StatistikPunkt &p : c.Punkte) Draw(rp, p.x, p.y);
    }
    PrintPeriod(ld);
    // Width and height here count both edge pixels, one more than the blit above.
    PresentRect(rp->BitMap, g.X0, g.Y0, g.X1 - g.X0 + 1, g.Y1 - g.Y0 + 1);
}

// Moves entry i of from to the end of to, switched off.
void MoveEntry(std::vector<StatistikListEntry> &from, size_t i, std::vector<StatistikListEntry> &to)
{
    // The entry is copied before the erase, which would otherwise leave the reference dangling; i
    // must be below from.size().
    StatistikListEntry e = from[i];
    e.On = 0;
    from.erase(from.begin() + (long)i);
    to.push_back(e);
}

LONG ClickedLine(VekRequester *req, size_t count)
{
    // With no requester, or an empty list showing only its placeholder line, there is nothing to
    // click.
    if (!req || count == 0) return -1;
    // The highlight call gets the mouse Y, clamped to 0, and its result is taken as the line under
    // the pointer; results outside the list become -1.
    const LONG line = SetStringHighLite(req, 0, (UWORD)(GetMouseY() > 0 ? GetMouseY() : 0), 7, 8);
    return line >= 0 && (size_t)line < count ? line : -1;
}

// The marked category on (1) or off (0).
void Switch(LokaleDatenStatistik *ld, ULONG on)
{
    const LONG m = ld->RechterReqMarker;
    // Nothing happens without a valid mark, or when the flag already has the wanted value; this
    // spares a rebuild and redraw.
    if (m < 0 || (size_t)m >= ld->KategorieListe2.size() || ld->KategorieListe2[(size_t)m].On == on) return;
    ld->KategorieListe2[(size_t)m].On = on;
    // The rebuild updates the X/O column, and the redraw shows or hides the curve.
    BuildLists(ld);
    ZeichneStatistik(ld);
}

void NextPeriod(LokaleDatenStatistik *ld)
{
    // After the last period it wraps back to 0. The graph is redrawn because DrawStatistikGfx
    // takes the period.
    ld->GfxEinstellung = (ld->GfxEinstellung + 1) % STATISTIK_PERIODEN;
    ZeichneStatistik(ld);
}

void MarkRight(LokaleDatenStatistik *ld)
{
    const LONG line = ClickedLine(ld->Requester2, ld->KategorieListe2.size());
    // A click on the placeholder or below the list keeps the previous mark.
    if (line >= 0) ld->RechterReqMarker = line;
}

// The legend over the screen; TRUE when its EXIT also leaves the screen.
BOOL LegendeStatistikScreen(LokaleDatenStatistik *ld)
{
    // The legend has its own layout; its rectangle 0 is the area the legend covers.
    ScreenRegion *r = GetScreenRegion("./Data/screendat/StatistikLegende.dat", SR_TITLEBAR | SR_GADGETDATA | SR_RECHTECK);
    if (!r) {
        std::printf("StatistiScreen(Legende):Konnte die Externen Daten nicht Laden!\n");
        return FALSE;
    }
    const Rechteck a = r->Rechteck[0];
    const LONG w = a.X1 - a.X0, h = a.Y1 - a.Y0;
    // The screen under the legend, put back when the legend closes.
    BitMap *saved = ScreenSaveClip(a.X0, a.Y0, w, h);
    if (!saved) {
        std::printf("StaistikScreen(legende):Konnte den Hintergrund icht retten!\n");
        ClearScreenRegion(r);
        return FALSE;
    }
    // Each failure undoes, in reverse order, what was set up before it, and returns FALSE so the
    // statistics screen stays open.
    if (OpenKavorGfx(kPath, kLegendGfx) != 1) {
        std::printf("StatistikScreen(Legende):Konnte die GFX Nicht \xF6" "ffnen!\n");
        ScreenRestoreClip(saved, a.X0, a.Y0, w, h);
        ClearScreenRegion(r);
        return FALSE;
    }
    // Builds the legend in an off-screen copy of its area and shows it in one piece. It returns
    // false when no RastPort could be had, and that also ends the loop.
    auto draw = [&]() {
        BitMap *copy = ScreenSaveClip(a.X0, a.Y0, w, h);
        RastPort *rp = copy ? ScreenMakeClipRP(copy) : nullptr;
        if (!rp) {
            std::printf("StatistikScreen(Legende):Konnte keinen Speicher fuer den RastPort  bekommen!\n");
            if (copy) FreeKavorBitMap(copy);
            return false;
        }
        BlitObjekt(rp, kLegendGfx, 0, 0, w, h);
        SetFont(rp, ld->FontA);
        // FontA is used for the title and FontC for the entries.
        PrintText(rp, 0, 4, (UWORD)w, 24, GetString(&_VEK_STATISTIK_LEGENDE), 0, 1, PT_CENTER | PT_BASELINE | PT_VCENTER);
        SetFont(rp, ld->FontC);
        SetDrMd(rp, JAM1);
        if (ld->KategorieListe2.empty()) {
            SetAPen(rp, 1);
            Move(rp, 50, 33);
            Text(rp, "Keine Legende vorhanden!", 24);
        }
        for (size_t i = 0; i < ld->KategorieListe2.size(); ++i) {
            // One row per chosen category, 10 pixels apart from y 33: a 30-pixel line in the
            // entry's pen, then its name. Example: the third entry (i 2) sits at y 53 with pen
            // STATISTIK_STIFT + 2.
            const LONG y = 33 + 10 * (LONG)i;
            SetAPen(rp, (STATISTIK_STIFT + i) % 256);
            Move(rp, 20, y);
            Draw(rp, 50, y);
            Move(rp, 60, y + 2);
            Text(rp, ld->KategorieListe2[i].Name, (ULONG)std::strlen(ld->KategorieListe2[i].Name));
        }
        ScreenRestoreClip(copy, a.X0, a.Y0, w, h);
        PresentRect(DisplayRastPort()->BitMap, a.X0, a.Y0, w, h);
        FreeVec(rp);
        // The legend's own gadgets are drawn on top after it is shown.
        DrawAllGadgets(DisplayRastPort(), r);
        return true;
    };
    BOOL leave = FALSE;
    bool open = draw();
    while (open) {
        const ULONG code = GetKey(GETKEY_TICKS);
        // Timer ticks are ignored, and Escape closes only the legend.
        if (code == EVENT_TICK) continue;
        if (code == KEY_ESCAPE) break;
        GadgetData *g = CheckGadgets(DisplayRastPort(), r, code);
        if (!g) {
            // Clicks outside the legend's gadgets go to the screen's own gadgets. Only its right
            // list reacts, so a category can be marked and then switched while the legend is open.
            GadgetData *m = CheckGadgets(DisplayRastPort(), ld->ScreenRegionPtr, code);
            if (m && m->ReturnID == MakeGadgetID("LS02")) MarkRight(ld);
            continue;
        }
        const ULONG id = g->ReturnID;
        // EXLG closes only the legend; GADGET_EXIT also closes the screen, through the TRUE
        // returned.
        if (id == MakeGadgetID("EXLG")) {
            break;
        } else if (id == GADGET_EXIT) {
            leave = TRUE;
            break;
        } else if (id == MakeGadgetID("FORW") || id == MakeGadgetID("OK01") || id == MakeGadgetID("XX01")) {
            // The graph behind changes; the legend is laid over it again.
            if (id == MakeGadgetID("FORW"))
                NextPeriod(ld);
            else
                Switch(ld, id == MakeGadgetID("OK01"));
            // If the legend cannot be drawn again, the loop ends.
            open = draw();
        }
    }
    // Setup is undone in reverse order on every way out of the loop.
    ScreenRestoreClip(saved, a.X0, a.Y0, w, h);
    CloseKavorGfx(kLegendGfx);
    ClearScreenRegion(r);
    return leave;
}

// Releases what the state owns. StatistikScreen calls it on every path, including before the fonts
// and layout are opened.
void FreeStatistik(LokaleDatenStatistik *ld)
{
    ClearRequester(ld->Requester1);
    ClearRequester(ld->Requester2);
    if (ld->StatistikGfx) FreeKavorBitMap(ld->StatistikGfx);
    FreeVec(ld->Daten);
    ClearScreenRegion(ld->ScreenRegionPtr);
    CloseFont(ld->FontA);
    CloseFont(ld->FontB);
    CloseFont(ld->FontC);
}

}  // namespace

LONG StatistikScreen()
{
    std::printf("Routine: StatistikScreen\n");
    // Zero-initialised, so every pointer starts null and both lists start empty.
    LokaleDatenStatistik state{};
    LokaleDatenStatistik *ld = &state;
    // -1 means no line is marked.
    ld->LinkerReqMarker = ld->RechterReqMarker = -1;
    for (ULONG i = 0; i < STATISTIK_PERIODEN; ++i) CopyBounded(ld->Text[i], GetString(kPeriodenNamen[i]));
    // A damaged file leaves the screen without figures and without categories.
    if (ReadStatistikDaten(STATISTIK_FILE, &ld->Daten, &ld->AnzStatistikDaten, &ld->LastQuartal)) {
        // One entry per category, with its catalog name and its index as Typ, all switched off.
        for (ULONG t = 0; t < STATISTIK_KATEGORIEN; ++t) {
            StatistikListEntry e{};
            CopyBounded(e.Name, GetString(kKategorieNamen[t]));
            e.Typ = t;
            ld->KategorieListe1.push_back(e);
        }
    }
    if (IsCDReady(nullptr, 0) == 1) PlayCDTrack(nullptr, 0, 4, 4);
    // 255 is the result whenever set-up fails; result becomes 2 only when the screen is ready to
    // run.
    if (OpenKavorPic(kPath, kPicture, PIC_NOFADE) < 0) {
        std::printf("StatistikScreen: Konnte die Grafik fuer den StatistikScreen nicht laden!\n");
        CloseKavorPic(kPicture, 0);
        FreeStatistik(ld);
        return 255;
    }
    LONG result = 255;
    if (!(ld->FontA = OpenDiskFont("Fonts/KavorC1.fnt"))) {
        std::printf("StatistikScreen: Konnte Font A nicht Laden!\n");
    } else if (!(ld->FontB = OpenDiskFont("Fonts/XHelvetica11.fnt"))) {
        std::printf("StatistikScreen: Konnte Font B nicht Laden!\n");
    } else if (!(ld->FontC = OpenDiskFont("Fonts/XHelvetica9.fnt"))) {
        std::printf("StatistikScreen: Konnte Font C nicht Laden!\n");
    } else if (!(ld->ScreenRegionPtr = GetScreenRegion("./Data/screendat/Statistik.dat",
                                                       SR_TITLEBAR | SR_GADGETDATA | SR_LOCALETEXTBOX |
                                                           SR_RECHTECK)) ||
               ld->ScreenRegionPtr->CountRechteck < 5) {
        std::printf("StatistiScreen: Konnte die externen Daten nicht laden!\n");
    } else if (!BuildLists(ld)) {
        std::printf("StatistikScreen: Konnte die Requester nicht aufbauen!\n");
        std::printf("StatistiScreen: Konnte Screengfx nicht einrichten!\n");
    } else {
        const Rechteck &g = Rect(ld, 4);
        // Taken after the lists are built but before anything is drawn into the graph area, so it
        // holds the picture's clean background.
        if (!(ld->StatistikGfx = ScreenSaveClip(g.X0, g.Y0, g.X1 - g.X0, g.Y1 - g.Y0))) {
            std::printf("StatistikScreen:Konnte den Garfikausschnitt nicht retten!\n");
            std::printf("StatistiScreen: Konnte Screengfx nicht einrichten!\n");
        } else {
            result = 2;
        }
    }
    if (result == 2) {
        RastPort *rp = DisplayRastPort();
        PrintPeriod(ld);
        SetFont(rp, ld->FontA);
        ScreenRegion *r = ld->ScreenRegionPtr;
        // The layout's text boxes are printed centred in FontA; a null locale ID prints empty.
        for (ULONG i = 0; i < r->CountLocaleTextBox; ++i) {
            const LocaleTextBox &b = r->LocaleTextBox[i];
            PrintTextClipped(rp, b.X0, b.Y0, b.X1, b.Y1, b.LocaleID ? b.LocaleID : "", 0, 1,
                             PT_CENTER | PT_BASELINE | PT_VCENTER);
        }
        DrawAllGadgets(rp, ld->ScreenRegionPtr);
        ZeichneStatistik(ld);
        FadeIn();
        ScreenRegion *region = ld->ScreenRegionPtr;
        for (bool done = false; !done;) {
            // The title bar is checked on each pass, ticks included, before the key is read.
            CheckTitleBar(region->TitleBar, ld->FontA, 6);
            const ULONG code = GetKey(GETKEY_TICKS);
            if (code == EVENT_TICK) continue;
            // Escape leaves the screen just like EXIT.
            if (code == KEY_ESCAPE) break;
            GadgetData *gad = CheckGadgets(DisplayRastPort(), region, code);
            if (!gad) continue;
            const ULONG id = gad->ReturnID;
            if (id == MakeGadgetID("LS01")) {
                // A click on an offered category moves it to the end of the chosen list, hidden
                // until it is switched on.
                const LONG line = ClickedLine(ld->Requester1, ld->KategorieListe1.size());
                if (line >= 0) {
                    MoveEntry(ld->KategorieListe1, (size_t)line, ld->KategorieListe2);
                    BuildLists(ld);
                    ZeichneStatistik(ld);
                }
            } else if (id == MakeGadgetID("LS02")) {
                MarkRight(ld);
            } else if (id == MakeGadgetID("OK01") || id == MakeGadgetID("XX01")) {
                Switch(ld, id == MakeGadgetID("OK01"));
            } else if (id == MakeGadgetID("LAST")) {
                // LAST moves the marked chosen category back to the offered list and clears the
                // mark.
                const LONG m = ld->RechterReqMarker;
                if (m >= 0 && (size_t)m < ld->KategorieListe2.size()) {
                    MoveEntry(ld->KategorieListe2, (size_t)m, ld->KategorieListe1);
                    ld->RechterReqMarker = -1;
                    BuildLists(ld);
                    ZeichneStatistik(ld);
                }
            } else if (id == MakeGadgetID("BACK")) {
                // Taking entries from the end appends them to the offered list in reverse order:
                // chosen A, B, C arrive as C, B, A.
                while (!ld->KategorieListe2.empty())
                    MoveEntry(ld->KategorieListe2, ld->KategorieListe2.size() - 1, ld->KategorieListe1);
                ld->RechterReqMarker = -1;
                BuildLists(ld);
                ZeichneStatistik(ld);
            } else if (id == MakeGadgetID("FORW")) {
                NextPeriod(ld);
            } else if (id == MakeGadgetID("INFB")) {
                // TRUE only when EXIT was pressed inside the legend.
                done = LegendeStatistikScreen(ld);
            } else if (id == MakeGadgetID("INFO")) {
                TextBox(GetString(&_VEK_STATISTIK_INFORMATION));
            } else if (id == GADGET_EXIT) {
                done = true;
            }
        }
    }
    // Runs on every path, also when set-up failed.
    FreeAllGadgets();
    FreeStatistik(ld);
    CloseKavorPic(kPicture, result == 2 ? 1 : 0);
    return result;
}
