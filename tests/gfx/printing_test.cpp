// Text in boxes: PrintText placement by mode bits, status boxes, and the
// line breaking of multi-line texts, read back from the drawn pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/fontfixture.h"
#include "common/sdlharness.h"
#include "common/testutil.h"
#include "gfx/printing.h"
#include "platform/system.h"

using namespace vektest;

namespace {

// Paper differs from the ink, back and pen 0 colours, so a mark in any of them counts as drawn.
constexpr ULONG kPaper = 99;
constexpr UBYTE kInk = 7;
constexpr UBYTE kBack = 4;

// Every test gets a fresh 600 x 200 bitmap filled with paper and a RastPort bound to it; TearDown
// closes the font before freeing the bitmap and the screen.
class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<SdlScreen>(8);
        // An ASSERT in SetUp stops the test before any bitmap is made if the screen could not
        // open.
        ASSERT_TRUE(screen->Ok());
        bmp = AllocBitMap(600, 200, 8, 1, nullptr);
        FillBitMap(bmp, kPaper);
        InitRastPort(&rp);
        rp.BitMap = bmp;
    }
    void TearDown() override
    {
        CloseFont(font);
        FreeBitMap(bmp);
        screen.reset();
    }
    void UseFont(const FontSpec &spec)
    {
        // Closes the previous font so that calling UseFont twice in one test leaves only the
        // newest one open.
        CloseFont(font);
        WriteBytes("print.fnt", BuildFont(spec));
        font = OpenDiskFont("print.fnt");
        ASSERT_NE(font, nullptr);
        SetFont(&rp, font);
    }
    // Every character a solid 6 x 12 block, baseline 9.
    void UseBlockFont()
    {
        FontSpec spec;
        spec.lo = 'A';
        spec.hi = 'Z';
        spec.ysize = 12;
        spec.baseline = 9;
        spec.proportional = false;
        // Only 'A' gets a glyph, and the tests print nothing else; twelve rows of six set pixels
        // make the 6 x 12 block.
        spec.glyphs = {{'A', std::vector<std::string>(12, "XXXXXX")}};
        UseFont(spec);
    }

    ScratchDir dir;
    std::unique_ptr<SdlScreen> screen;
    BitMap *bmp = nullptr;
    RastPort rp;
    TextFont *font = nullptr;
};

// Each row gives a mode and where Text put its pen, with y as the baseline, so the ink's top row
// is y - 9. Centred: 100 + (201 - 60) / 2 = 170.5, drawn at 170. Right: 300 - 60 = 240, so ink
// spans 240..299. Mode 0 puts the baseline at y0 = 50, so ink rows 41..52 rise above the box.
TEST_F(Printing, PrintTextPlacesTheLineByModeBits)
{
    UseBlockFont();
    const char *text = "AAAAAAAAAA";  // 60 pixels wide
    struct Row {
        UWORD mode;
        LONG x, y;  // where Text put its pen: left edge and baseline
    };
    const Row rows[] = {
        {0x000, 100, 50},  {0x001, 170, 50},  {0x002, 240, 50},  {0x003, 240, 50},
        {0x021, 170, 55},  {0x025, 170, 64},  {0x010, 100, 59},  {0x014, 100, 68},
        {0x040, 100, 70},  {0x050, 100, 70},  {0x060, 100, 55},  {0x030, 100, 55},
        {0x0C0, 100, 67},  {0x080, 100, 47},  {0x0C9, 170, 67},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        FillBitMap(bmp, kPaper);
        rp.DrawMode = JAM2;
        EXPECT_EQ(PrintText(&rp, 100, 50, 300, 70, text, kBack, kInk, r.mode), 1);
        // Text starts at the pen's left edge; with baseline 9 its top row is pen y - 9.
        EXPECT_EQ(BoundsOf(bmp, kInk), (Rect{r.x, r.y - 9, 60, 12}));
        // PrintText ends with the port in JAM1 and the text pen set, even though it was entered in
        // JAM2.
        EXPECT_EQ(rp.DrawMode, JAM1);
        EXPECT_EQ(rp.FgPen, kInk);
        if (r.mode & PT_FILL) {
            // The fill covers the inclusive box: 300 - 100 + 1 = 201 wide, 70 - 50 + 1 = 21 high.
            EXPECT_EQ(BoundsOf(bmp, kBack), (Rect{100, 50, 201, 21}));
        } else {
            // Without the fill bit, only the 60 x 12 block differs from paper.
            EXPECT_EQ(CountOther(bmp, kPaper), 60 * 12);
        }
    }
}

TEST_F(Printing, ShadowAndOutlineGoFirstInPenZero)
{
    UseBlockFont();
    EXPECT_EQ(PrintText(&rp, 10, 20, 100, 40, "AA", kBack, kInk, PT_SHADOW), 1);
    // Baseline 20 puts the ink top at 11; two blocks give 12 x 12.
    EXPECT_EQ(BoundsOf(bmp, kInk), (Rect{10, 11, 12, 12}));
    // The pen-0 shadow lies under the later ink except for its lowest row, 23, and it has no
    // sideways offset.
    EXPECT_EQ(BoundsOf(bmp, 0), (Rect{10, 23, 12, 1})) << "the shadow shows one row below";

    FillBitMap(bmp, kPaper);
    EXPECT_EQ(PrintText(&rp, 10, 20, 100, 40, "AA", kBack, kInk, PT_OUTLINE), 1);
    EXPECT_EQ(BoundsOf(bmp, kInk), (Rect{10, 11, 12, 12}));
    EXPECT_EQ(BoundsOf(bmp, 0), (Rect{9, 10, 14, 14}));
    // The pen-0 ring is one pixel around the ink, 14 x 14; since its corners stay paper, the
    // outline is stamped only at the four straight neighbours, not the diagonals.
    EXPECT_EQ(CountOther(bmp, kPaper), 14 * 14 - 4) << "the outline leaves the four corners";
}

TEST_F(Printing, WideTextCentredInANarrowBoxIsClipped)
{
    UseBlockFont();
    // 100 x 6 = 600 pixels; 0 + (41 - 600) / 2 = -279.5, so the line begins at -280.
    const std::string text(100, 'A');  // 600 pixels centred at x 20 start at -280
    EXPECT_EQ(PrintText(&rp, 0, 20, 40, 40, text.c_str(), kBack, kInk, PT_CENTER), 1);
    // Unclipped PrintText draws past the box's right edge; only the bitmap's left edge cuts it,
    // leaving x 0..319.
    EXPECT_EQ(BoundsOf(bmp, kInk), (Rect{0, 11, 320, 12}));
}

// Pixels of bmp outside the box (x0, y0)-(x1, y1) that are not paper.
long MarksOutside(BitMap *bmp, LONG x0, LONG y0, LONG x1, LONG y1)
{
    // Counts non-paper pixels outside the inclusive box, scanning the whole bitmap by its Breite
    // and Hoehe.
    long n = 0;
    for (LONG y = 0; y < (LONG)bmp->Hoehe; y++)
        for (LONG x = 0; x < (LONG)bmp->Breite; x++)
            if ((x < x0 || x > x1 || y < y0 || y > y1) && PixelAt(bmp, x, y) != kPaper) n++;
    return n;
}

TEST_F(Printing, ClippedTextThatFitsIsDrawnAsPrintTextDrawsIt)
{
    UseBlockFont();
    // A second port with the same font draws the unclipped reference on its own bitmap.
    BitMap *plain = AllocBitMap(600, 200, 8, 1, nullptr);
    RastPort plainRp;
    InitRastPort(&plainRp);
    plainRp.BitMap = plain;
    SetFont(&plainRp, font);
    for (UWORD mode : {0x010, 0x011, 0x012, 0x025, 0x02D, 0x0C9, 0x10D, 0x22D}) {
        SCOPED_TRACE(mode);
        FillBitMap(bmp, kPaper);
        FillBitMap(plain, kPaper);
        EXPECT_EQ(PrintTextClipped(&rp, 100, 50, 300, 80, "AAAAAAAAAA", kBack, kInk, mode), 1);
        PrintText(&plainRp, 100, 50, 300, 80, "AAAAAAAAAA", kBack, kInk, mode);
        // Equal counts are checked first; the pixel-by-pixel loop then stops at the first
        // difference.
        EXPECT_EQ(CountOther(bmp, kPaper), CountOther(plain, kPaper));
        bool same = true;
        for (LONG y = 0; y < 200 && same; y++)
            for (LONG x = 0; x < 600 && same; x++) same = PixelAt(bmp, x, y) == PixelAt(plain, x, y);
        EXPECT_TRUE(same);
    }
    FreeBitMap(plain);
}

TEST_F(Printing, ClippedTextLeavesNoMarkOutsideItsBox)
{
    UseBlockFont();  // 6 x 12 blocks, baseline 9
    struct Row {
        const char *name;
        UWORD x0, y0, x1, y1;
        int chars;
        UWORD mode;
        // Too-wide rows all start at the left edge: 20 x 6 = 120 pixels in a 61-wide box leave 61
        // columns shown.
        Rect ink;  // what shows in the text pen
    } const rows[] = {
        // Too wide: the beginning shows from the left edge, cut at the right one.
        {"centred", 100, 50, 160, 70, 20, PT_CENTER | PT_VCENTER | PT_BASELINE, {100, 55, 61, 12}},
        {"right-aligned", 100, 50, 160, 70, 20, PT_RIGHT | PT_VCENTER | PT_BASELINE, {100, 55, 61, 12}},
        {"left", 100, 50, 160, 70, 20, PT_VCENTER | PT_BASELINE, {100, 55, 61, 12}},
        {"filled status line", 100, 50, 160, 70, 20, PT_FILL | PT_CENTER | PT_BOTTOM | PT_RAISE, {100, 58, 61, 12}},
        {"one pixel too wide", 100, 50, 158, 70, 10, PT_CENTER | PT_VCENTER | PT_BASELINE, {100, 55, 59, 12}},
        // Too low a box: the rows above and below it stay.
        {"baseline at the foot", 100, 50, 300, 56, 2, PT_CENTER | PT_BOTTOM, {194, 50, 12, 7}},
        {"top row", 100, 50, 300, 55, 2, PT_TOP, {100, 50, 12, 6}},
        // Shadow and outline stay inside too.
        {"outline at the edges", 100, 50, 111, 61, 2, PT_OUTLINE | PT_TOP, {100, 50, 12, 12}},
        {"shadow at the foot", 100, 50, 111, 61, 2, PT_SHADOW | PT_TOP, {100, 50, 12, 12}},
    };
    // Each row checks both where the ink lands and that no pixel, shadow or outline included,
    // leaks past the box.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FillBitMap(bmp, kPaper);
        const std::string text((size_t)r.chars, 'A');
        EXPECT_EQ(PrintTextClipped(&rp, r.x0, r.y0, r.x1, r.y1, text.c_str(), kBack, kInk, r.mode), 1);
        EXPECT_EQ(BoundsOf(bmp, kInk), r.ink);
        EXPECT_EQ(MarksOutside(bmp, r.x0, r.y0, r.x1, r.y1), 0);
    }
}

TEST_F(Printing, ClippedStatusBoxWipesALongTextWithTheNextOne)
{
    UseBlockFont();
    struct StatusBox {
        UWORD FGPen, BGPen, DrMd, X0, Y0, X1, Y1;
    };
    const StatusBox box = {kInk, kBack, 0, 100, 50, 160, 62};
    // The 120-pixel text must be cut at the box like PrintTextClipped.
    EXPECT_EQ(PrintDisplayStatus(&rp, &box, "AAAAAAAAAAAAAAAAAAAA"), 1);
    EXPECT_EQ(MarksOutside(bmp, 100, 50, 160, 62), 0);
    EXPECT_EQ(PrintDisplayStatus(&rp, &box, "AA"), 1);
    EXPECT_EQ(MarksOutside(bmp, 100, 50, 160, 62), 0);
    // The fill of the second call erases the first text; 100 + (61 - 12) / 2 = 124.5 centres "AA"
    // at 124, and its 12 rows fit rows 50..62.
    EXPECT_EQ(BoundsOf(bmp, kInk), (Rect{124, 50, 12, 12})) << "the long text wiped by the fill, the short one centred";
}

TEST_F(Printing, PrintTextWithoutTextOrPort)
{
    UseBlockFont();
    // A null text returns 0 and draws nothing, even with the fill bit set.
    EXPECT_EQ(PrintText(&rp, 0, 0, 10, 10, nullptr, kBack, kInk, PT_FILL), 0);
    EXPECT_EQ(CountOther(bmp, kPaper), 0);
    RastPort *saved = VekDisplay.RastPort_;
    // Clears the display's port so that neither the argument nor VekDisplay.RastPort_ supplies
    // one; it is restored afterwards for later tests.
    VekDisplay.RastPort_ = nullptr;
    EXPECT_EQ(PrintText(nullptr, 0, 0, 10, 10, "A", kBack, kInk, 0), 0);
    VekDisplay.RastPort_ = saved;
}

TEST_F(Printing, StatusBoxFillsCentresAndLeavesJam2)
{
    UseBlockFont();
    struct StatusBox {
        UWORD FGPen, BGPen, DrMd, X0, Y0, X1, Y1;
    };
    const StatusBox box = {kInk, kBack, 0, 100, 50, 300, 70};
    rp.DrawMode = JAM2;
    EXPECT_EQ(PrintDisplayStatus(&rp, &box, "AAAAAAAAAA"), 1);
    // Centred at 170 as in the PrintText table; baseline 67 puts the block on rows 58..69, inside
    // the box.
    EXPECT_EQ(BoundsOf(bmp, kInk), (Rect{170, 67 - 9, 60, 12}));
    EXPECT_EQ(BoundsOf(bmp, kBack), (Rect{100, 50, 201, 21}));
    // Unlike PrintText above, the status call ends with the port in JAM2.
    EXPECT_EQ(rp.DrawMode, JAM2);
    // The box type is the template argument, so a null box can be passed only by naming it.
    EXPECT_EQ(PrintDisplayStatus<StatusBox>(&rp, nullptr, "A"), 0);
}

// Lines as the barcode font reads them back: line n has its top row at y + (n - 1) x 9.
std::vector<std::string> ReadLines(BitMap *bmp, LONG x, LONG y, int count)
{
    std::vector<std::string> lines;
    // Lines sit 9 rows apart: the 8-high font plus one row.
    for (int n = 0; n < count; n++) lines.push_back(ReadBarcode(bmp, x, y + 9 * n, kInk));
    return lines;
}

TEST_F(Printing, LinesBreakAtTheWidthOrAtWords)
{
    // maxPixels 12 leaves room for six characters, so "one two" breaks after "one tw"; maxPixels 8
    // gives four.
    UseFont(BarcodeFontSpec());  // every character 2 pixels wide, 8 high
    rp.FgPen = kInk;
    rp.DrawMode = JAM1;
    struct Row {
        const char *name;
        std::string text;
        bool wrap;
        LONG maxChars, maxLines, maxPixels;
        std::vector<std::string> lines;
    };
    const std::string longLine(300, 'x');
    const Row rows[] = {
        {"at the width", "one two", false, 80, 9, 12, {"one tw", "o"}},
        {"at words", "one two", true, 80, 9, 12, {"one", "two"}},
        {"spaces at the break are dropped", "one   two", true, 80, 9, 12, {"one", "two"}},
        {"spaces inside a line stay", "a  b", true, 80, 9, 12, {"a  b"}},
        {"one line only", "one two", true, 80, 1, 12, {"one"}},
        {"line feeds end lines", "ab\n\ncd", false, 80, 9, 100, {"ab", "", "cd"}},
        {"a final line feed adds no line", "abc\n", true, 80, 9, 100, {"abc"}},
        {"at most maxChars", "abcdefg", false, 3, 9, 100, {"abc", "def", "g"}},
        {"maxChars with words", "ab cd ef", true, 5, 9, 100, {"ab cd", "ef"}},
        {"a word longer than the line", "abcdefghij", true, 80, 9, 8, {"abcd", "efgh", "ij"}},
        {"a long word after a short one", "aa bbbbbbbb cc", true, 80, 9, 8, {"aa", "bbbb", "bbbb", "cc"}},
        {"a character wider than the line", "abc", true, 80, 9, 1, {"a", "b", "c"}},
        {"no line passes 256 characters", longLine, false, 1000, 9, 10000,
         {std::string(256, 'x'), std::string(44, 'x')}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FillBitMap(bmp, kPaper);
        // Counting runs at 0,0 before printing, so any pixel it drew would show up in the check
        // below.
        const LONG counted = GetStringInputLines(&rp, r.text.c_str(), 0, 0, r.maxChars, r.maxLines, r.maxPixels);
        EXPECT_EQ(CountOther(bmp, kPaper), 0) << "counting draws nothing";
        // Printing at 3,4 is read back from the same origin.
        const LONG printed = r.wrap ? PrintStringWrapInput(&rp, r.text.c_str(), 3, 4, r.maxChars, r.maxLines,
                                                           r.maxPixels)
                                    : PrintStringInput(&rp, r.text.c_str(), 3, 4, r.maxChars, r.maxLines,
                                                       r.maxPixels);
        EXPECT_EQ(printed, (LONG)r.lines.size());
        if (r.wrap) {
            // The count is compared only for the word-wrapping printer; for the plain one the two
            // may differ.
            EXPECT_EQ(counted, printed);
        }
        std::vector<std::string> want = r.lines;
        // An extra empty line proves nothing was drawn below the last expected one.
        want.push_back("");  // and nothing below
        EXPECT_EQ(ReadLines(bmp, 3, 4, (int)want.size()), want);
    }
    // An empty text and a null one both yield zero lines.
    EXPECT_EQ(PrintStringInput(&rp, "", 0, 0, 80, 9, 100), 0);
    EXPECT_EQ(PrintStringWrapInput(&rp, nullptr, 0, 0, 80, 9, 100), 0);
    EXPECT_EQ(GetStringInputLines(&rp, nullptr, 0, 0, 80, 9, 100), 0);
}

TEST_F(Printing, InitStringInputFillsTheWidthBuffer)
{
    FontSpec spec;
    spec.lo = 'A';
    spec.hi = 'B';
    spec.baseline = 2;
    spec.glyphs = {{'A', {"X.X"}, 4, 0}, {'B', {"XX"}, 3, -1}};
    UseFont(spec);
    char text[16];
    UBYTE widths[16];
    // The 0xEE fill shows which entries InitStringInput writes: four characters plus the
    // terminator, leaving index 5 alone.
    std::memset(widths, 0xEE, sizeof widths);
    EXPECT_EQ(InitStringInput(&rp, "AB\nA", text, widths), 1);
    EXPECT_STREQ(text, "AB\nA");
    // B's entry is 2, not the 3 in its spec, so the -1 beside it changes the stored width; the
    // line feed and the terminator get 0.
    EXPECT_EQ(std::vector<UBYTE>(widths, widths + 6), (std::vector<UBYTE>{4, 2, 0, 4, 0, 0xEE}));

    EXPECT_EQ(InitStringInput(&rp, nullptr, text, widths), 1);
    // A null text gives an empty string and zeroes the first five widths written by the call
    // before.
    EXPECT_EQ(std::string(text, 5), std::string(5, '\0'));
    EXPECT_EQ(std::vector<UBYTE>(widths, widths + 6), (std::vector<UBYTE>{0, 0, 0, 0, 0, 0xEE}));

    // A null text or width buffer returns 0.
    EXPECT_EQ(InitStringInput(&rp, "A", nullptr, widths), 0);
    EXPECT_EQ(InitStringInput(&rp, "A", text, nullptr), 0);
}

}  // namespace
