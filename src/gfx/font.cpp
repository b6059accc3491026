// Loading ".fnt" fonts and drawing text with them. A font file is checked
// whole before use: every glyph must lie inside the bitmap, so drawing never
// reads past the font's data; glyph pixels are clipped to the target BitMap.
#include "gfx/font.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "gfx/gfx_local.h"
#include "gfx/pixfmt.h"
#include "platform/system.h"

namespace {

// Numbers in a font file are big-endian, so the first byte is the high one: the bytes 0x01 0x02
// give 258.
UWORD BigWord(const UBYTE *p) { return (UWORD)(p[0] << 8 | p[1]); }
ULONG BigLong(const UBYTE *p) { return (ULONG)p[0] << 24 | (ULONG)p[1] << 16 | (ULONG)p[2] << 8 | p[3]; }

// Bytes left in f from the current position.
long Remaining(BPTR f)
{
    // The position is saved, the file is measured by seeking to its end, and then the position is
    // restored, so the next Read continues where it was. The result is -1 when ftell or the seek
    // to the end fails.
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end < here ? -1 : end - here;
}

// A short read counts as a failure, so a truncated file is refused instead of leaving tables
// partly filled.
bool ReadExact(BPTR f, void *buffer, ULONG size)
{
    return Read(f, buffer, (LONG)size) == (LONG)size;
}

// Every error path after the file is opened ends here. It frees the tables loaded so far and
// closes the file, and it returns null so that a caller can write "return FailFont(...)". With a
// null font it only closes the file.
TextFont *FailFont(TextFont *font, BPTR f)
{
    if (font) {
        FreeVec(font->CharLoc);
        FreeVec(font->CharSpace);
        FreeVec(font->CharKern);
        FreeVec(font->Data);
        FreeVec(font);
    }
    Close(f);
    std::printf("Routine: OpenDiskFont end\n");
    return nullptr;
}

// Both ends are included. Only codes in this range have entries in the CharLoc, CharSpace and
// CharKern tables, at index c - Lochar.
bool InRange(const TextFont *font, UBYTE c) { return c >= font->Lochar && c <= font->Hichar; }

bool IsProportional(const TextFont *font) { return font->Size == FONT_SIZE_PROP; }

// Characters up to count or the end of the string.
ULONG TextCount(const char *text, ULONG count)
{
    // The count is cut at the first NUL within count bytes: "AB" followed by a NUL, with count 10,
    // gives 2.
    const void *end = std::memchr(text, 0, count);
    return end ? (ULONG)((const char *)end - text) : count;
}

// fg and bg are pixel values already converted to the target's format. With jam2, empty glyph
// pixels are painted in bg; without it they leave the target as it was.
struct GlyphInk {
    const ULONG *colours;  // a colour font's pixels by index, else null
    ULONG fg, bg;
    bool jam2;
};

// The columns left .. right - 1 and rows top .. bottom - 1 that text may
// write; inside the pixel memory.
struct TextClip {
    // left and top are included and right and bottom are not, matching the loops in DrawGlyph and
    // the rows computed in DrawText.
    LONG left, top, right, bottom;
};

// One glyph with its left column at gx and its top row at top, its rows
// row0 .. rows - 1 drawn and its columns clipped to clip.
template <int B>
void DrawGlyph(const PixelAccess &pa, const TextFont *font, CharLocEntry loc, LONG gx, LONG top, LONG row0, LONG rows,
               const TextClip &clip, const GlyphInk &ink)
{
    // c0 and c1 are the glyph's own columns that fall inside the clip. For gx = -3, clip.left = 0
    // and a width of 8, c0 is 3 and c1 is 8, so glyph columns 3..7 land at x 0..4.
    const LONG c0 = gx < clip.left ? clip.left - gx : 0;
    const LONG c1 = gx + loc.Width > clip.right ? clip.right - gx : loc.Width;
    if (c0 >= c1) return;
    // Locals, so that the stores through dst cannot make the compiler reload them.
    const ULONG fg = ink.fg, bg = ink.bg;
    const ULONG *colours = ink.colours;
    const bool jam2 = ink.jam2;
    // All glyphs share one bitmap of BitmapBreite bytes per row, and a glyph is the slice starting
    // at loc.Offset in every row.
    const size_t pitch = font->BitmapBreite;
    for (LONG row = row0; row < rows; row++) {
        // OpenDiskFont refused any glyph with Offset + Width beyond BitmapBreite, so src[col] with
        // col < Width stays inside this row.
        const UBYTE *__restrict src = font->Data + (size_t)row * pitch + loc.Offset;
        UBYTE *__restrict dst = PixelAt(pa, gx + c0, top + row);
        if (jam2 && !colours) {  // the common case, without branches per pixel
            for (LONG col = c0; col < c1; col++, dst += B) PutPixel<B>(dst, src[col] ? fg : bg);
            continue;
        }
        // In a colour font the glyph byte is a palette index looked up in colours; in a one-colour
        // font any nonzero byte is drawn in fg.
        for (LONG col = c0; col < c1; col++, dst += B) {
            const UBYTE b = src[col];
            if (b)
                PutPixel<B>(dst, colours ? colours[b] : fg);
            else if (jam2)
                PutPixel<B>(dst, bg);
        }
    }
}

}  // namespace

// The file is read strictly in its layout order: the header, "CHAR", the location, spacing and
// kerning tables, "DATA" and the bitmap. Only then is every glyph checked against the bitmap
// width.
TextFont *OpenDiskFont(const char *filename)
{
    std::printf("Routine: OpenDiskFont\n");
    BPTR f = OpenToRead(filename);
    if (!f) {
        std::printf("OpenDiskFont: Konnte das File %s nicht \366ffnen!\n", filename ? filename : "(null)");
        return nullptr;
    }
    UBYTE head[sizeof(st_FontHead)];
    // Only the tag is read first, so a file that is not a font is refused before anything is
    // allocated.
    if (!ReadExact(f, head, 4)) {
        std::printf("OpenDiskFont: Konnte nicht aus dem File lesen!(Der File ist Korrupt)\n");
        Close(f);
        return nullptr;
    }
    if (std::memcmp(head, "FONT", 4) != 0) {
        std::printf("OpenDiskFont: Bei dem Uebergebene File handelt es sich nicht um einen Font!\n");
        Close(f);
        return nullptr;
    }
    // The font is cleared, so pointer fields not yet loaded are null when FailFont frees them.
    TextFont *font = (TextFont *)AllocVec(sizeof(TextFont), MEMF_PUBLIC | MEMF_CLEAR);
    if (!font) {
        std::printf("OpenDiskFont: Konnte keinen Speicher fuer die Font Struktur bekommen!\n");
        return FailFont(nullptr, f);
    }
    if (!ReadExact(f, head + 4, sizeof head - 4)) {
        std::printf("OpenDiskFont: Der Font-Kopf ist unvollstaendig!\n");
        return FailFont(font, f);
    }
    // The header is read as raw bytes at the packed struct's offsets, which keeps the parsing
    // independent of host byte order.
    font->Lochar = head[offsetof(st_FontHead, Lochar)];
    font->Hichar = head[offsetof(st_FontHead, Hichar)];
    font->BitmapBreite = BigWord(head + offsetof(st_FontHead, BitmapBreite));
    font->tf_YSize = BigWord(head + offsetof(st_FontHead, tf_YSize));
    font->tf_Baseline = BigWord(head + offsetof(st_FontHead, tf_Baseline));
    font->Typ = BigLong(head + offsetof(st_FontHead, Typ));
    font->Size = BigLong(head + offsetof(st_FontHead, Size));
    // Checked before n is computed, because Hichar - Lochar + 1 would otherwise wrap to a huge
    // count.
    if (font->Hichar < font->Lochar) {
        std::printf("OpenDiskFont: Hichar %u liegt unter Lochar %u!\n", font->Hichar, font->Lochar);
        return FailFont(font, f);
    }

    UBYTE tag[4];
    if (!ReadExact(f, tag, 4) || std::memcmp(tag, "CHAR", 4) != 0) {
        std::printf("OpenDiskFont: Fehler in Font Datei! 000\n");
        return FailFont(font, f);
    }
    // Both bounds are single bytes, so n is at most 256 and raw holds the largest table (4 bytes
    // per entry). Lochar 32 and Hichar 126 give n = 95.
    const ULONG n = (ULONG)font->Hichar - font->Lochar + 1;
    UBYTE raw[256 * 4];
    font->CharLoc = (CharLocEntry *)AllocVec(n * sizeof(CharLocEntry), MEMF_PUBLIC | MEMF_CLEAR);
    if (!font->CharLoc) {
        std::printf("OpenDiskFont: Konnte keinen Speicher fuer die Char Location Tabelle bekommen!\n");
        return FailFont(font, f);
    }
    if (!ReadExact(f, raw, 4 * n)) {
        std::printf("OpenDiskFont: Die Char Location Tabelle ist unvollstaendig!\n");
        return FailFont(font, f);
    }
    for (ULONG i = 0; i < n; i++) font->CharLoc[i] = {BigWord(raw + 4 * i), BigWord(raw + 4 * i + 2)};

    font->CharSpace = (UWORD *)AllocVec(n * sizeof(UWORD), MEMF_PUBLIC | MEMF_CLEAR);
    if (!font->CharSpace) {
        std::printf("OpenDiskFont: Konnte keinen Speicher fuer die Char Spacing Tabelle bekommen!\n");
        return FailFont(font, f);
    }
    if (!ReadExact(f, raw, 2 * n)) {
        std::printf("OpenDiskFont: Die Char Spacing Tabelle ist unvollstaendig!\n");
        return FailFont(font, f);
    }
    for (ULONG i = 0; i < n; i++) font->CharSpace[i] = BigWord(raw + 2 * i);

    font->CharKern = (WORD *)AllocVec(n * sizeof(WORD), MEMF_PUBLIC | MEMF_CLEAR);
    if (!font->CharKern) {
        std::printf("OpenDiskFont: Konnte keinen Speicher fuer die Char Kerning Tabelle bekommen!\n");
        return FailFont(font, f);
    }
    if (!ReadExact(f, raw, 2 * n)) {
        std::printf("OpenDiskFont: Die Char Kerning Tabelle ist unvollstaendig!\n");
        return FailFont(font, f);
    }
    // Kerning is signed in the file, so the 16 bits are reinterpreted as a WORD and may move a
    // glyph left.
    for (ULONG i = 0; i < n; i++) font->CharKern[i] = (WORD)BigWord(raw + 2 * i);

    if (!ReadExact(f, tag, 4) || std::memcmp(tag, "DATA", 4) != 0) {
        std::printf("OpenDiskFont: Fehler in Font Datei! 001\n");
        return FailFont(font, f);
    }
    // At most 65535 x 65535 bytes, which still fits in a ULONG. Zero is refused, because a font
    // without rows could draw nothing.
    const ULONG dataSize = (ULONG)font->BitmapBreite * font->tf_YSize;
    if (dataSize == 0) {
        std::printf("OpenDiskFont: Die Font-Bitmap ist leer!\n");
        return FailFont(font, f);
    }
    // Checked before allocating: a hostile size must not cost gigabytes.
    const long left = Remaining(f);
    if (left < 0 || (unsigned long)left < dataSize) {
        std::printf("OpenDiskFont: Die Font-Bitmap ist unvollstaendig!\n");
        return FailFont(font, f);
    }
    // The memory is not cleared, because the exact read below fills every byte or the font is
    // refused.
    font->Data = (UBYTE *)AllocVec(dataSize, MEMF_PUBLIC);
    if (!font->Data) {
        std::printf("OpenDiskFont: Konnter keinen Speicher fuer die eigentlichen Font Daten bekommen!\n");
        return FailFont(font, f);
    }
    if (!ReadExact(f, font->Data, dataSize)) {
        std::printf("OpenDiskFont: Die Font-Bitmap ist unvollstaendig!\n");
        return FailFont(font, f);
    }
    // This check is what lets DrawGlyph index the glyph rows without bounds tests. A glyph of
    // width 0 passes.
    for (ULONG i = 0; i < n; i++) {
        if ((ULONG)font->CharLoc[i].Offset + font->CharLoc[i].Width > font->BitmapBreite) {
            std::printf("OpenDiskFont: Zeichen %u liegt ausserhalb der Font-Bitmap!\n", (unsigned)(font->Lochar + i));
            return FailFont(font, f);
        }
    }
    Close(f);

    // A fixed-width font takes its advance from 'A', or from entry 0 (Lochar) when 'A' is outside
    // its range. With Lochar 32, 'A' is index 33.
    if (!IsProportional(font)) {
        const UBYTE a = InRange(font, 'A') ? (UBYTE)('A' - font->Lochar) : 0;
        font->tf_XSize = font->CharLoc[a].Width;
    }
    std::printf("Routine: OpenDiskFont end\n");
    return font;
}

TextFont *OpenFont(const char *filename) { return OpenDiskFont(filename); }

// CloseFont frees the same five blocks as FailFont but has no file to close.
void CloseFont(TextFont *font)
{
    if (!font) return;
    FreeVec(font->CharLoc);
    FreeVec(font->CharSpace);
    FreeVec(font->CharKern);
    FreeVec(font->Data);
    FreeVec(font);
}

// A null port is reported and a null font is ignored. In both cases the port keeps its font,
// height and baseline.
void SetFont(RastPort *rp, TextFont *font)
{
    if (!rp) {
        std::printf("SetFont:Der angegebene RastPort ist nicht valid!\n");
        return;
    }
    if (!font) return;
    rp->Font = font;
    rp->TxHeight = font->tf_YSize;
    rp->TxBaseline = font->tf_Baseline;
}

// The result follows the same advance rules as DrawText. A fixed-width font counts every
// character, even codes outside its range. A proportional font adds kern + space for known
// characters only. The sum is cut to 16 bits by the cast.
UWORD TextLength(RastPort *rp, const char *text, ULONG count)
{
    std::printf("Routine: TextLength\n");
    if (!rp) return 0;
    const TextFont *font = rp->Font;
    if (!font) {
        std::printf("TextLength: RastPort besitzt keinen Font!\n");
        return 0;
    }
    if (!text) return 0;
    count = TextCount(text, count);
    if (!IsProportional(font)) return (UWORD)(count * font->tf_XSize);
    LONG width = 0;
    for (ULONG k = 0; k < count; k++) {
        const UBYTE c = (UBYTE)text[k];
        if (!InRange(font, c)) continue;
        const int i = c - font->Lochar;
        width += font->CharKern[i] + font->CharSpace[i];
    }
    return (UWORD)width;
}

namespace {

// Text with its glyph pixels held inside the clip rectangle (x0, y0)-(x1, y1),
// both ends included, or inside the whole BitMap without one.
LONG DrawText(RastPort *rp, const char *text, ULONG count, const LONG *box)
{
    // The port's pen position is only read, so several calls at the same position overdraw each
    // other.
    std::printf("Routine: Text\n");
    if (!rp) rp = DisplayRastPort();
    if (!rp) {
        std::printf("Text: Der TitelScreenRastPort ist nicht valid !");
        return 0;
    }
    const TextFont *font = rp->Font;
    if (!font) {
        std::printf("Text: Der Font ist nicht valid !");
        return 0;
    }
    if (!text) return 0;
    count = TextCount(text, count);
    // Positions are 16-bit values, read as signed so text may start off the left edge.
    const LONG x0 = (WORD)rp->cp_x;
    const LONG baseline = (WORD)rp->cp_y;
    // The glyph's top row would lie above row 0, so nothing is drawn, yet the result is 1. For
    // example, cp_y 5 with a baseline of 9 draws nothing.
    if (baseline < font->tf_Baseline) return 1;
    const LONG top = baseline - font->tf_Baseline;

    PixelAccess pa;
    if (!LockBits(rp->BitMap, &pa)) {
        std::printf("Text: Konnte Speicher des Ziel-Surfaces nicht ermitteln!\n");
        return 0;
    }
    // The box ends are included, hence the + 1, and the box is clamped to the pixel memory: a box
    // of (10, 20, 99, 39) gives right 100 and bottom 40.
    TextClip clip{0, 0, pa.w, pa.h};
    if (box) {
        clip.left = std::max<LONG>(box[0], 0);
        clip.top = std::max<LONG>(box[1], 0);
        clip.right = std::min<LONG>(box[2] + 1, pa.w);
        clip.bottom = std::min<LONG>(box[3] + 1, pa.h);
    }
    GlyphInk ink = {nullptr, PenPixel(pa.bpp, rp->FgPen), PenPixel(pa.bpp, rp->BgPen), rp->DrawMode == JAM2};
    // There is one entry for every byte value, so any glyph byte indexes inside the table.
    ULONG colours[256];
    if (font->Typ == FONT_TYP_COLO) {
        for (int i = 0; i < 256; i++) colours[i] = PenPixel(pa.bpp, (UWORD)i);
        ink.colours = colours;
    }
    // For top 15, clip.top 20, a YSize of 12 and clip.bottom 40, row0 is 5 and rows is 12, so
    // glyph rows 5..11 are drawn.
    const LONG row0 = clip.top > top ? clip.top - top : 0;
    const LONG rows = font->tf_YSize < clip.bottom - top ? font->tf_YSize : clip.bottom - top;

    // left and right collect the horizontal extent of the drawn glyphs and the pen's travel, for
    // the rectangle presented afterwards.
    LONG x = x0, left = x0, right = x0;
    for (ULONG k = 0; k < count; k++) {
        const UBYTE c = (UBYTE)text[k];
        const bool known = InRange(font, c);
        const int i = known ? c - font->Lochar : 0;
        LONG gx = x;
        // In a proportional font an unknown character neither advances nor draws. Kerning shifts
        // the glyph, and the spacing advances from the shifted origin, as TextLength adds them.
        if (IsProportional(font)) {
            if (!known) continue;
            gx = x + font->CharKern[i];
            x = gx + font->CharSpace[i];
        } else {
            // A fixed-width font advances even for characters it lacks, keeping columns aligned.
            x += font->tf_XSize;
        }
        if (!known) continue;
        const CharLocEntry loc = font->CharLoc[i];
        if (loc.Width == 0) continue;
        if (gx < left) left = gx;
        if (gx + loc.Width > right) right = gx + loc.Width;
        // When the clip leaves no rows, the glyph still widens the extent but nothing is drawn.
        if (row0 >= rows) continue;
        switch (pa.bpp) {
        case 1: DrawGlyph<1>(pa, font, loc, gx, top, row0, rows, clip, ink); break;
        case 2: DrawGlyph<2>(pa, font, loc, gx, top, row0, rows, clip, ink); break;
        case 3: DrawGlyph<3>(pa, font, loc, gx, top, row0, rows, clip, ink); break;
        // The default case covers 4 bytes per pixel.
        default: DrawGlyph<4>(pa, font, loc, gx, top, row0, rows, clip, ink); break;
        }
    }
    // The pixels are unlocked before presenting.
    UnlockBits(&pa);
    // The final pen position is included, so a trailing advance or a negative kern widens the
    // presented rectangle.
    if (x < left) left = x;
    if (x > right) right = x;
    if (!box) {
        PresentRect(rp->BitMap, left, top, right - left, font->tf_YSize);
        return 1;
    }
    // Only what may have changed: the text's rectangle within the clip.
    const LONG pl = std::max(left, clip.left), pr = std::min(right, clip.right);
    const LONG pt = std::max(top, clip.top), pb = std::min<LONG>(top + font->tf_YSize, clip.bottom);
    // An empty intersection (text wholly outside the box) presents nothing.
    if (pl < pr && pt < pb) PresentRect(rp->BitMap, pl, pt, pr - pl, pb - pt);
    return 1;
}

}  // namespace

LONG Text(RastPort *rp, const char *text, ULONG count) { return DrawText(rp, text, count, nullptr); }

// The corners are packed in the order DrawText reads box[0..3].
LONG TextClipped(RastPort *rp, const char *text, ULONG count, LONG x0, LONG y0, LONG x1, LONG y1)
{
    const LONG box[4] = {x0, y0, x1, y1};
    return DrawText(rp, text, count, box);
}
