// The gadget state machine (press, release, drag off, auto-repeat), the
// pseudo-gadgets of escape and typed keys, and the hover pictures with the
// screen saved under them.
#include "ui/gadgets.h"

#include <cstdio>

#include "platform/memfile.h"
#include "gfx/gfx_local.h"
#include "ui/input.h"
#include "gfx/printing.h"
#include "platform/system.h"

// Slot i holds the saved display area under the hover picture of gadget i of the region last
// passed to DrawOnMouseGadget; after that call returns, at most the slot of the gadget under the
// mouse still holds one.
GadgetCacheSlot GadgetCacheArray[GADGET_CACHE_SLOTS];
// The picture blits and the screen save and restore come from the picture
// code; until start-up sets them, gadgets react but draw nothing.
GadgetPainter GadgetPaint = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FreeKavorBitMap};

namespace {

// Position after the region's offset, with width and height taken as X1 - X0 and Y1 - Y0.
struct Box {
    LONG X, Y, W, H;
};

// Gadget coordinates after the region's shift, kept to 16 bits.
UWORD Shift(UWORD v, LONG offset) { return (UWORD)(v + offset); }

// The size comes from the unshifted corners, so the offset moves the box without resizing it: X0
// 10, X1 50 and offset 100 give X 110 and W 40.
Box GadgetBox(const ScreenRegion *r, const GadgetData *g)
{
    const LONG xo = r->GlobalGadget.GadgetXOffset, yo = r->GlobalGadget.GadgetYOffset;
    return {Shift(g->X0, xo), Shift(g->Y0, yo), (LONG)g->X1 - g->X0, (LONG)g->Y1 - g->Y0};
}

// MouseInBox is strict on every edge, so the border pixels are outside: X0 10 and X1 50 accept
// mouse X 11 to 49 only.
bool MouseOver(const ScreenRegion *r, const GadgetData *g)
{
    const LONG xo = r->GlobalGadget.GadgetXOffset, yo = r->GlobalGadget.GadgetYOffset;
    return MouseInBox(Shift(g->X0, xo), Shift(g->X1, xo), Shift(g->Y0, yo), Shift(g->Y1, yo));
}

// The rectangle a hover gadget shows its picture in; false without one.
bool HoverBox(const ScreenRegion *r, const GadgetData *g, Box *box)
{
    const auto *rect = (const Rechteck *)g->Link;
    if (!rect) return false;
    const LONG xo = r->GlobalGadget.GadgetXOffset, yo = r->GlobalGadget.GadgetYOffset;
    *box = {Shift(rect->X0, xo), Shift(rect->Y0, yo), (LONG)rect->X1 - rect->X0, (LONG)rect->Y1 - rect->Y0};
    return true;
}

// One of four blit services is chosen by GADGET_TEXT and GADGET_MASKED; a missing service draws
// nothing, and a text gadget without a title prints an empty text on its picture. The mask key
// passed is 0.
void DrawGadget(RastPort *rp, ScreenRegion *r, GadgetData *g, UWORD gfx)
{
    // The pseudo-gadget of keys has no picture.
    if (!r || !g || (g->Flags & GADGET_HIDDEN) || g == &r->GlobalGadget.KeyAsGadget) return;
    if (!rp) rp = VekDisplay.RastPort_;
    const Box b = GadgetBox(r, g);
    const char *text = nullptr;
    if (g->Flags & GADGET_TEXT) {
        const auto *title = (const TitleBar *)g->Link;
        text = title && title->Title ? title->Title : "";
    }
    const bool masked = g->Flags & GADGET_MASKED;
    const GadgetPainter &p = GadgetPaint;
    if (text && masked) {
        if (p.BlitTextObjektMask) p.BlitTextObjektMask(rp, gfx, text, b.X, b.Y, b.W, b.H, 0);
    } else if (text) {
        if (p.BlitTextObjekt) p.BlitTextObjekt(rp, gfx, text, b.X, b.Y, b.W, b.H);
    } else if (masked) {
        if (p.BlitObjektMask) p.BlitObjektMask(rp, gfx, 0, b.X, b.Y, b.W, b.H);
    } else if (p.BlitObjekt) {
        p.BlitObjekt(rp, gfx, b.X, b.Y, b.W, b.H);
    }
}

// The slot is emptied in both branches, so a saved area is never put back or freed twice.
void RestoreSlot(GadgetCacheSlot &s)
{
    if (!s.Saved) return;
    if (GadgetPaint.ScreenRestoreClip) GadgetPaint.ScreenRestoreClip(s.Saved, s.X, s.Y, s.W, s.H);
    else if (GadgetPaint.FreeKavorBitMap) GadgetPaint.FreeKavorBitMap(s.Saved);
    s = {};
}

}  // namespace

void GadgetDown(RastPort *rp, ScreenRegion *region, GadgetData *gadget)
{
    if (gadget) DrawGadget(rp, region, gadget, gadget->GfxDown_ID);
}

void GadgetUp(RastPort *rp, ScreenRegion *region, GadgetData *gadget)
{
    if (gadget) DrawGadget(rp, region, gadget, gadget->GfxUp_ID);
}

// Every gadget gets its released picture; hidden gadgets are left out by DrawGadget.
int DrawAllGadgets(RastPort *rp, ScreenRegion *region)
{
    if (!region) return 0;
    for (ULONG i = 0; i < region->CountGadgetData; ++i) GadgetUp(rp, region, &region->GadgetData[i]);
    return 1;
}

// AktGadget is reset first so a gadget from an earlier call never survives; where gadgets overlap,
// the first in array order wins.
GadgetData *CheckGadgetData(ScreenRegion *region)
{
    if (!region) return nullptr;
    region->AktGadget = nullptr;
    for (ULONG i = 0; i < region->CountGadgetData; ++i) {
        if (MouseOver(region, &region->GadgetData[i])) {
            region->AktGadget = &region->GadgetData[i];
            break;
        }
    }
    return region->AktGadget;
}

void DrawOnMouseGadget(RastPort *rp, ScreenRegion *region)
{
    if (!region) return;
    // The cache has one slot per gadget index, so a screen with more gadgets gets no hover
    // pictures and no restores at all.
    if (region->CountGadgetData > GADGET_CACHE_SLOTS) {
        std::printf("DrawOnMouseGadget: B\366ser Fehler! Mehr wie 40 Gadgets auf dem Bildschirm!\n");
        return;
    }
    if (!rp) rp = VekDisplay.RastPort_;
    LONG found = -1;
    // Only the first hover gadget under the mouse counts.
    for (ULONG i = 0; i < region->CountGadgetData && found < 0; ++i) {
        const GadgetData &g = region->GadgetData[i];
        if ((g.Flags & GADGET_HOVER) && g.Link && MouseOver(region, &g)) found = (LONG)i;
    }
    // A picture whose slot is already saved is not drawn again, so it is drawn once on entering.
    // Other slots are restored before the save so the saved area holds no other hover picture:
    // moving from hover gadget 3 to 5 restores slot 3, then saves and draws 5.
    if (found >= 0 && !GadgetCacheArray[found].Saved && GadgetPaint.ScreenSaveClip) {
        for (LONG i = 0; i < GADGET_CACHE_SLOTS; ++i)
            if (i != found) RestoreSlot(GadgetCacheArray[i]);
        GadgetData &g = region->GadgetData[found];
        Box b{};
        HoverBox(region, &g, &b);
        BitMap *saved = GadgetPaint.ScreenSaveClip(b.X, b.Y, b.W, b.H);
        if (saved) {
            GadgetCacheArray[found] = {saved, b.X, b.Y, b.W, b.H};
            // The hover picture is the gadget's released picture, drawn into the linked rectangle
            // rather than the gadget's own box.
            if (GadgetPaint.BlitObjekt) GadgetPaint.BlitObjekt(rp, g.GfxUp_ID, b.X, b.Y, b.W, b.H);
        } else {
            std::printf("DrawOnMouseGadget: Konnte Bereich f\374r OnMouseGadget nicht retten!\n");
        }
    }
    // With no hover gadget under the mouse found stays -1 and every slot is restored, which
    // removes the picture.
    for (LONG i = 0; i < GADGET_CACHE_SLOTS; ++i)
        if (i != found) RestoreSlot(GadgetCacheArray[i]);
}

// Saved areas are freed without being put back, so the display keeps what is drawn there now.
void FreeAllGadgets()
{
    for (GadgetCacheSlot &s : GadgetCacheArray) {
        if (s.Saved && GadgetPaint.FreeKavorBitMap) GadgetPaint.FreeKavorBitMap(s.Saved);
        s = {};
    }
}

GadgetData *CheckGadgets(RastPort *rp, ScreenRegion *region, ULONG code)
{
    if (!region) return nullptr;
    if (!rp) rp = VekDisplay.RastPort_;
    // Hover pictures follow every code, KEY_NONE included.
    DrawOnMouseGadget(rp, region);
    if (code == KEY_NONE) return nullptr;
    GlobalGadget &gg = region->GlobalGadget;

    // Escape presses gadget 0 when it is the EXIT gadget; otherwise the pseudo-gadget is used,
    // which DrawGadget never draws. Any gadget held is forgotten.
    if (code == KEY_ESCAPE) {
        GadgetData *chosen;
        if (region->CountGadgetData > 0 && region->GadgetData[0].ReturnID == GADGET_EXIT) {
            chosen = &region->GadgetData[0];
        } else {
            gg.KeyAsGadget = {};
            gg.KeyAsGadget.ReturnID = GADGET_EXIT;
            chosen = &gg.KeyAsGadget;
        }
        GadgetDown(rp, region, chosen);
        Delay(10);
        GadgetUp(rp, region, chosen);
        gg.PressedGadget = nullptr;
        return chosen;
    }
    // The key code is carried in Flags of the pseudo-gadget; each key overwrites it, so the
    // returned pointer holds the key only until the next call with a key.
    if (code >= 1 && code <= 255) {
        gg.KeyAsGadget = {};
        gg.KeyAsGadget.ReturnID = GADGET_KEY;
        gg.KeyAsGadget.Flags = (UWORD)code;
        return &gg.KeyAsGadget;
    }

    // The gadget under the mouse is looked up only on a press or while the button is held; after a
    // release, ticks and moves find nothing.
    GadgetData *under = (code == EVENT_LEFTDOWN || !gg.Released) ? CheckGadgetData(region) : nullptr;
    GadgetData *held = gg.PressedGadget;
    switch (code) {
    case EVENT_TICK:
        // Auto-repeat: only while the held gadget is still under the mouse.
        if (held && held == under && (held->Flags & GADGET_REPORTPRESS)) return held;
        return nullptr;
    case EVENT_LEFTUP:
        gg.Released = 1;
        if (!held) return nullptr;
        GadgetUp(rp, region, held);
        gg.PressedGadget = nullptr;
        // A release away from the gadget (the mouse left the game area while
        // held) is no choice.
        return (held->Flags & GADGET_REPORTPRESS) || held != under ? nullptr : held;
    // Motions with the left button held arrive as EVENT_LEFTDOWN too; a drag off the held gadget
    // redraws it up and drops it, and coming back does not press it again until a new press.
    case EVENT_LEFTDOWN:
        if (gg.Released && under) {
            gg.Released = 0;
            GadgetDown(rp, region, under);
            gg.PressedGadget = under;
            if (under->Flags & GADGET_REPORTPRESS) return under;
        } else if (held && held != under) {
            GadgetUp(rp, region, held);
            gg.PressedGadget = nullptr;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

namespace {

// Shared by every CheckTitleBar call; compared by pointer, not by text.
const char *CTOldTitleString = nullptr;   // the title shown now, or null
const TitleBar *CTOldTitleList = nullptr;  // the list it belongs to

}  // namespace

// A list starting with the TITLEBAR_HEAD entry names its own area.
Rechteck TitleBarArea(const TitleBar *list)
{
    if (list && list->Title == TITLEBAR_HEAD) return {list->X_Pos1, list->Y_Pos1, list->X_Pos2, list->Y_Pos2};
    return {200, 11, 442, 27};
}

// Entries run until a null Title and use the strict MouseInBox test. Font, height and baseline are
// put back by hand and the draw mode by SetDrMd, so the port's text state is as before.
int CheckTitleBar(const TitleBar *list, TextFont *font, UWORD pen)
{
    RastPort *rp = DisplayRastPort();
    if (!rp) {
        std::printf("CheckTitleBar:Der \374bergebene RastPort war nicht VALID\n");
        return TITLEBAR_KEPT;
    }
    if (!list) return TITLEBAR_KEPT;
    // A title shown for another list is not on this screen.
    if (list != CTOldTitleList) CTOldTitleString = nullptr;
    CTOldTitleList = list;

    const Rechteck area = TitleBarArea(list);
    const TitleBar *t = list;
    if (t->Title == TITLEBAR_HEAD) ++t;
    const ULONG pen0 = GetAPen(rp);
    int result = TITLEBAR_KEPT;
    bool over = false;
    for (; t->Title; ++t) {
        if (!MouseInBox(t->X_Pos1, t->X_Pos2, t->Y_Pos1, t->Y_Pos2)) continue;
        over = true;
        if (t->Title == CTOldTitleString) continue;
        TextFont *oldFont = rp->Font;
        const UWORD oldHeight = rp->TxHeight, oldBaseline = rp->TxBaseline;
        const UBYTE oldMode = rp->DrawMode;
        SetFont(rp, font);
        SetDrMd(rp, JAM1);
        PrintTextClipped(rp, area.X0, area.Y0, area.X1, area.Y1, t->Title, pen, 0,
                         PT_FILL | PT_CENTER | PT_BASELINE | PT_VCENTER);
        rp->Font = oldFont;
        rp->TxHeight = oldHeight;
        rp->TxBaseline = oldBaseline;
        SetDrMd(rp, oldMode);
        CTOldTitleString = t->Title;
        result = TITLEBAR_PRINTED;
    }
    // The area is cleared only when a title is shown and the mouse is over no entry, by filling it
    // in the given pen.
    if (!over && CTOldTitleString) {
        SetAPen(rp, pen);
        RectFill(rp, area.X0, area.Y0, area.X1, area.Y1);
        CTOldTitleString = nullptr;
        result = TITLEBAR_CLEARED;
    }
    // The port's A pen is put back whichever way the call went.
    SetAPen(rp, pen0);
    return result;
}
