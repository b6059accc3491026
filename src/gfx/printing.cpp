// Text placement in boxes and line breaking for multi-line texts.
#include "gfx/printing.h"

#include <cstdio>
#include <cstring>

#include "gfx/gfx_local.h"

namespace {

// Size of the line buffer; a maxChars outside 1 to 256 is read as 256, so a line can never pass
// the buffer.
constexpr LONG kMaxLineChars = 256;

bool IsWordEnd(char c) { return c == ' ' || c == '\n' || c == 0; }

// Breaks text into lines and prints them when draw is set; the number of lines.
LONG LayoutLines(RastPort *rp, const char *text, LONG x, LONG y, LONG maxChars, LONG maxLines, LONG maxPixels,
                 bool wrap, bool draw)
{
    if (!rp) rp = DisplayRastPort();
    if (!rp || !text || !*text) return 0;
    // For example, a maxChars of 0 or 1000 both become 256, so a line breaks at 256 characters at
    // most even without a line feed.
    if (maxChars < 1 || maxChars > kMaxLineChars) maxChars = kMaxLineChars;
    const char *p = text;
    LONG lines = 0;
    // A maxLines of 0 or less gives 0 lines, and text left over after maxLines lines is neither
    // drawn nor counted.
    while (*p && lines < maxLines) {
        char line[kMaxLineChars];
        LONG n = 0, width = 0;
        bool brokeAtWidth = false;
        while (*p) {
            // The line feed is used up here, so text ending in one finds the terminator next and
            // adds no empty line; two line feeds in a row still give an empty line.
            if (*p == '\n') {
                p++;
                break;
            }
            // Each character is measured alone and the widths are summed, so the width of a line
            // is built up one character at a time.
            const LONG cw = TextLength(rp, p, 1);
            bool fits = width + cw <= maxPixels && n < maxChars;
            const bool wordStart = *p != ' ' && (p == text || p[-1] == ' ' || p[-1] == '\n');
            // At the first character of a word, on a line that already holds something, the whole
            // word must fit in the pixels left. With maxPixels 100, width 60 and a word 50 pixels
            // wide, 110 > 100, so the line breaks before the word. Only the pixel limit is checked
            // for the whole word; maxChars is still checked per character.
            if (wrap && fits && n > 0 && wordStart) {
                ULONG len = 0;
                while (!IsWordEnd(p[len])) len++;
                fits = width + TextLength(rp, p, len) <= maxPixels;
            }
            // A line always takes one character, so that nothing too wide loops for ever.
            if (!fits && n > 0) {
                // This is set only for a break by width or count, so spaces before a line feed are
                // kept.
                brokeAtWidth = true;
                break;
            }
            // The buffer is never terminated; Text is given n.
            line[n++] = *p++;
            width += cw;
        }
        // Only here, at a break by width: trailing spaces leave the line and the spaces at the
        // start of the next one are skipped.
        if (wrap && brokeAtWidth) {
            while (n > 0 && line[n - 1] == ' ') n--;
            while (*p == ' ') p++;
        }
        lines++;
        if (draw) {
            Move(rp, x, y + rp->TxBaseline + (lines - 1) * (rp->TxHeight + 1));
            Text(rp, line, (ULONG)n);
        }
    }
    return lines;
}

}  // namespace

namespace {

// One line placed by the mode bits; with clip, no pixel outside the box
// changes, and a text that its placement would put past either end of the
// box starts at its left edge, so that its beginning shows.
LONG PlaceText(RastPort *rp, UWORD x0, UWORD y0, UWORD x1, UWORD y1, const char *text, UWORD backPen, UWORD textPen,
               UWORD mode, bool clip)
{
    std::printf("Routine: PrintText");
    if (!rp) rp = DisplayRastPort();
    if (!rp) {
        std::printf("PrintText: Kein RastPort vorhanden!\n");
        return 0;
    }
    if (!text) return 0;
    const ULONG len = (ULONG)std::strlen(text);
    const LONG width = TextLength(rp, text, len);

    LONG x = x0;
    // PT_RIGHT is tested first, so it wins over PT_CENTER. For x0 10, x1 110 and width 40,
    // centring gives 10 + 50 − 20 = 40.
    if (mode & PT_RIGHT)
        x = x1 - width;
    else if (mode & PT_CENTER)
        x = x0 + (x1 - x0) / 2 - width / 2;
    // x1 is part of the box, hence x1 + 1. For x0 10, x1 109 and width 120, centring gives −1, so
    // the text starts at 10.
    if (clip && (x < x0 || x + width > x1 + 1)) x = x0;
    LONG y = y0;
    // For y0 0, y1 20 and height 8, the result is 12 / 2 + 1 = 7.
    if (mode & PT_VCENTER)
        y = y0 + (y1 - y0 - rp->TxHeight) / 2 + 1;
    else if (mode & PT_BOTTOM)
        y = y1;
    else if (mode & PT_TOP)
        y = y0 + rp->TxBaseline;
    if (mode & PT_BASELINE) y += rp->TxBaseline;
    if (mode & PT_RAISE) y -= 3;

    auto print = [&](LONG px, LONG py) {
        Move(rp, px, py);
        return clip ? TextClipped(rp, text, len, x0, y0, x1, y1) : Text(rp, text, len);
    };
    // JAM1 changes only the glyph pixels; the background pen reaches the box only through PT_FILL.
    SetDrMd(rp, JAM1);
    if (mode & PT_FILL) {
        SetAPen(rp, backPen);
        RectFill(rp, x0, y0, x1, y1);
    }
    // The shadow and outline come before the text, so the text pen covers them where they overlap.
    if (mode & PT_SHADOW) {
        SetAPen(rp, 0);
        print(x, y + 1);
    }
    if (mode & PT_OUTLINE) {
        static const LONG around[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        SetAPen(rp, 0);
        for (const auto &d : around) print(x + d[0], y + d[1]);
    }
    SetAPen(rp, textPen);
    return print(x, y);
}

}  // namespace

LONG PrintText(RastPort *rp, UWORD x0, UWORD y0, UWORD x1, UWORD y1, const char *text, UWORD backPen,
               UWORD textPen, UWORD mode)
{
    return PlaceText(rp, x0, y0, x1, y1, text, backPen, textPen, mode, false);
}

LONG PrintTextClipped(RastPort *rp, UWORD x0, UWORD y0, UWORD x1, UWORD y1, const char *text, UWORD backPen,
                      UWORD textPen, UWORD mode)
{
    return PlaceText(rp, x0, y0, x1, y1, text, backPen, textPen, mode, true);
}

LONG PrintStatusBox(RastPort *rp, UWORD fgPen, UWORD bgPen, UWORD x0, UWORD y0, UWORD x1, UWORD y1,
                    const char *text)
{
    if (!rp) rp = DisplayRastPort();
    SetDrMd(rp, JAM1);
    const LONG result =
        PrintTextClipped(rp, x0, y0, x1, y1, text, bgPen, fgPen, PT_FILL | PT_CENTER | PT_BOTTOM | PT_RAISE);
    // PlaceText sets JAM1 itself; the caller gets JAM2 back whatever mode it had before.
    SetDrMd(rp, JAM2);
    return result;
}

LONG PrintStringInput(RastPort *rp, const char *text, LONG x, LONG y, LONG maxChars, LONG maxLines,
                      LONG maxPixels)
{
    return LayoutLines(rp, text, x, y, maxChars, maxLines, maxPixels, false, true);
}

LONG PrintStringWrapInput(RastPort *rp, const char *text, LONG x, LONG y, LONG maxChars, LONG maxLines,
                          LONG maxPixels)
{
    return LayoutLines(rp, text, x, y, maxChars, maxLines, maxPixels, true, true);
}

LONG GetStringInputLines(RastPort *rp, const char *text, LONG x, LONG y, LONG maxChars, LONG maxLines,
                         LONG maxPixels)
{
    // This takes the same path as the wrapping print, with draw off, so its count matches what
    // that print would draw.
    return LayoutLines(rp, text, x, y, maxChars, maxLines, maxPixels, true, false);
}

LONG InitStringInput(RastPort *rp, const char *master, char *text, UBYTE *widths)
{
    if (!rp) rp = DisplayRastPort();
    if (!text || !widths) return 0;
    // The text is cleared only up to its present length, and widths over the same count; bytes
    // beyond stay as they were.
    if (!master) {
        const size_t n = std::strlen(text);
        std::memset(text, 0, n);
        std::memset(widths, 0, n);
        return 1;
    }
    const size_t n = std::strlen(master);
    // memmove copies the terminator too and allows master and text to overlap.
    std::memmove(text, master, n + 1);
    for (size_t i = 0; i < n; i++)
        widths[i] = text[i] == '\n' ? 0 : (UBYTE)TextLength(rp, text + i, 1);
    // The 0 after the last width marks its end, just as the terminator ends text.
    widths[n] = 0;
    return 1;
}
