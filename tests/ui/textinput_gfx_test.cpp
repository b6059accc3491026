// Text entry, the cursor and hover titles drawn for real on the headless
// display at 8, 16 and 32 bits, read back with a font whose glyphs spell
// their own character codes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fontfixture.h"
#include "common/sdlharness.h"
#include "common/testutil.h"
#include "gfx/font.h"
#include "ui/gadgets.h"
#include "ui/input.h"
#include "gfx/pixfmt.h"
#include "platform/system.h"

using namespace vektest;

namespace {

// Palette pens: kBright for text and the cursor, kDark for the background filled in SetUp,
// kTitleBack for the title background.
constexpr UWORD kBright = 7, kDark = 2, kTitleBack = 6;

// Turns a pen into the pixel value at a depth: the pen itself at 8 bits, otherwise ChunkyPixel's
// 16-bit RGB or 32-bit ARGB colour.
ULONG Ink(int depth, UBYTE pen)
{
    if (depth == 8) return pen;
    return ChunkyPixel(depth == 16 ? PIXFMT_RGB16 : PIXFMT_ARGB32, pen);
}

// Each test runs once at each depth given to INSTANTIATE_TEST_SUITE_P.
class DrawnInputTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // Opens the screen, loads the test palette and the barcode font written to the scratch
        // directory, fills the whole 640x480 view with the dark pen and clears the cursor record.
        screen_ = std::make_unique<SdlScreen>(GetParam());
        ASSERT_TRUE(screen_->Ok());
        SetTestPalette();
        WriteBytes("barcode.fnt", BuildFont(BarcodeFontSpec()));
        font_ = OpenDiskFont("barcode.fnt");
        ASSERT_NE(font_, nullptr);
        rp_ = VekDisplay.RastPort_;
        ASSERT_NE(rp_, nullptr);
        SetFont(rp_, font_);
        SetAPen(rp_, kDark);
        RectFill(rp_, 0, 0, 639, 479);
        VekCursorStruktur = {};
    }
    void TearDown() override
    {
        // The cursor is cleared and the port's font pointer dropped before the font closes, so
        // nothing refers to the font when the screen goes.
        ClearCursor(&VekCursorStruktur);
        if (rp_) rp_->Font = nullptr;
        CloseFont(font_);
        screen_.reset();
    }
    // The colour of a pixel: at 32 bits single pixels are written without the
    // alpha byte that fills and text carry, which the display ignores.
    ULONG At(LONG x, LONG y) { return PixelAt(rp_->BitMap, x, y) & (GetParam() == 32 ? 0xFFFFFFu : ~0u); }
    // Masked the same way as At, so that comparisons at 32 bits ignore the alpha byte.
    ULONG Colour(UBYTE pen) { return Ink(GetParam(), pen) & (GetParam() == 32 ? 0xFFFFFFu : ~0u); }
    // Reads the barcode glyphs drawn in the bright pen, starting at x with their top row at top.
    std::string Line(LONG x, LONG top) { return ReadBarcode(rp_->BitMap, x, top, Ink(GetParam(), kBright)); }

    ScratchDir dir_;
    std::unique_ptr<SdlScreen> screen_;
    TextFont *font_ = nullptr;
    RastPort *rp_ = nullptr;
};

TEST_P(DrawnInputTest, TypedTextWrapsOnTheDisplay)
{
    // Cells are 2 pixels wide: five characters to a 10-pixel line; lines 9 rows apart.
    char text[32] = {};
    UBYTE widths[32] = {};
    SetNewCursor(100, 50, 100, 50, 8, kBright, kDark);
    // The space before a word that would overflow the five-cell line becomes a line break, with
    // width 0 in widths.
    for (char c : std::string("ab cdefg")) StringInput((UBYTE)c, text, widths, &VekCursorStruktur, 30, 10, 3);
    EXPECT_STREQ(text, "ab\ncdefg");
    EXPECT_EQ(widths[0], 2);
    EXPECT_EQ(widths[2], 0);
    EXPECT_EQ(Line(100, 50), "ab");
    EXPECT_EQ(Line(100, 59), "cdefg");
    // After "cdefg" the cursor sits at 100 + 5 * 2 = 110 on the second line, at row 50 + 9 = 59.
    EXPECT_EQ(VekCursorStruktur.X, 110);
    EXPECT_EQ(VekCursorStruktur.Y, 59);
    // Backspace twice and a new letter redraw the line.
    KeyExtended = 0;
    StringInput(KEY_BACKSPACE, text, widths, &VekCursorStruktur, 30, 10, 3);
    StringInput(KEY_BACKSPACE, text, widths, &VekCursorStruktur, 30, 10, 3);
    StringInput('z', text, widths, &VekCursorStruktur, 30, 10, 3);
    // Two backspaces drop "fg" and 'z' gives "cdez"; x 108, the cell just past it, shows the dark
    // background again.
    EXPECT_EQ(Line(100, 59), "cdez");
    EXPECT_EQ(At(108, 59), Colour(kDark));
}

TEST_P(DrawnInputTest, CursorBlinksAndLeavesNoTrace)
{
    const ULONG dark = Colour(kDark), bright = Colour(kBright);
    SetNewCursor(100, 50, 120, 50, 8, kBright, kDark);
    // SetNewCursor saves what lies under the cursor, and Back[0] holds a palette index, not a
    // pixel value.
    EXPECT_EQ(VekCursorStruktur.Back[0], kDark);  // read back as a palette index at every depth
    // After two draws the cursor shows as an 8-row bright bar at x 120, rows 50 to 57, with row 58
    // still dark; the third draw puts the dark back.
    DrawCursor();
    DrawCursor();
    for (LONG y = 50; y < 58; ++y) EXPECT_EQ(At(120, y), bright) << y;
    EXPECT_EQ(At(120, 58), dark);
    DrawCursor();
    for (LONG y = 50; y < 58; ++y) EXPECT_EQ(At(120, y), dark) << y;
    DrawCursor();
    SetCursor(130, 50, 8, kBright, kDark);  // moving puts back what was under it
    for (LONG y = 50; y < 58; ++y) EXPECT_EQ(At(120, y), dark) << y;
}

TEST_P(DrawnInputTest, HoverTitlesAppearAndGo)
{
    TitleBar list[] = {
        {10, 10, 100, 25, TITLEBAR_HEAD},  // the text area
        {200, 200, 250, 220, "hi"},
        {300, 200, 350, 220, "ho"},
        {0, 0, 0, 0, nullptr},
    };
    const ULONG back = Colour(kTitleBack);
    MousePosition = {210, 210};
    // The first check over a new title prints it; a second check with nothing changed reports
    // KEPT.
    EXPECT_EQ(CheckTitleBar(list, font_, kTitleBack), TITLEBAR_PRINTED);
    EXPECT_EQ(CheckTitleBar(list, font_, kTitleBack), TITLEBAR_KEPT) << "shown already";
    // Centred: the 4-pixel text in 10..100 starts at 10 + 45 - 2; vertically (15 - 8) / 2 + 1 rows down.
    EXPECT_EQ(ReadBarcode(rp_->BitMap, 53, 14, Ink(GetParam(), 0)), "hi");
    EXPECT_EQ(At(11, 11), back);
    MousePosition = {310, 210};
    EXPECT_EQ(CheckTitleBar(list, font_, kTitleBack), TITLEBAR_PRINTED);
    EXPECT_EQ(ReadBarcode(rp_->BitMap, 53, 14, Ink(GetParam(), 0)), "ho");
    MousePosition = {5, 5};
    // Leaving every area clears the text area to the title background. The area includes its
    // edges: (100,25) is cleared, while (101,25) and (100,26) keep the dark fill.
    EXPECT_EQ(CheckTitleBar(list, font_, kTitleBack), TITLEBAR_CLEARED);
    EXPECT_EQ(CheckTitleBar(list, font_, kTitleBack), TITLEBAR_KEPT) << "nothing shown";
    EXPECT_EQ(At(55, 16), back);
    EXPECT_EQ(At(100, 25), back);
    EXPECT_EQ(At(9, 10), Colour(kDark));
    EXPECT_EQ(At(101, 25), Colour(kDark));
    EXPECT_EQ(At(100, 26), Colour(kDark));
    // The port's font and pen are left as they were.
    EXPECT_EQ(rp_->Font, font_);
    EXPECT_EQ(GetAPen(rp_), kDark);
}

TEST_P(DrawnInputTest, LongTitleLeavesNoTraceOutsideItsArea)
{
    const std::string wide(70, 'w');  // 140 pixels for an area of 91
    TitleBar list[] = {
        {10, 10, 100, 25, TITLEBAR_HEAD},
        {200, 200, 250, 220, wide.c_str()},
        {300, 200, 350, 220, "ho"},
        {0, 0, 0, 0, nullptr},
    };
    // A picture with a different colour in every column and row.
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 200; ++x) {
            // Pen 8 + (x + 3y) mod 40 gives neighbouring columns and rows different colours.
            SetAPen(rp_, (UWORD)(8 + (x + 3 * y) % 40));
            WritePixel(rp_, x, y);
        }
    std::vector<ULONG> before;
    for (LONG y = 0; y < 480; ++y)
        for (LONG x = 0; x < 640; ++x) before.push_back(At(x, y));
    auto changedOutside = [&] {
        long n = 0;
        for (LONG y = 0; y < 480; ++y)
            for (LONG x = 0; x < 640; ++x)
                if ((x < 10 || x > 100 || y < 10 || y > 25) && At(x, y) != before[(size_t)y * 640 + x]) ++n;
        return n;
    };
    MousePosition = {210, 210};
    CheckTitleBar(list, font_, kTitleBack);
    // No pixel outside 10..100 by 10..25 changes.
    EXPECT_EQ(changedOutside(), 0);
    // 45 cells of 2 pixels make 90, which fits in the 91-pixel area.
    EXPECT_EQ(ReadBarcode(rp_->BitMap, 10, 14, Ink(GetParam(), 0), 45), wide.substr(0, 45))
        << "a title too wide for the area shows its beginning";
    MousePosition = {310, 210};
    CheckTitleBar(list, font_, kTitleBack);
    EXPECT_EQ(changedOutside(), 0);
    EXPECT_EQ(ReadBarcode(rp_->BitMap, 53, 14, Ink(GetParam(), 0)), "ho") << "a title that fits stays centred";
    MousePosition = {5, 5};
    CheckTitleBar(list, font_, kTitleBack);
    EXPECT_EQ(changedOutside(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, DrawnInputTest, ::testing::Values(8, 16, 32));

TEST(CheckTitleBar, NeedsTheDisplayPort)
{
    RastPort *saved = VekDisplay.RastPort_;
    VekDisplay.RastPort_ = nullptr;
    StdoutCapture cap;
    TitleBar list[] = {{0, 0, 10, 10, "x"}, {0, 0, 0, 0, nullptr}};
    // With no display port, CheckTitleBar prints its error message; the saved port is put back
    // afterwards.
    CheckTitleBar(list, nullptr, 0);
    EXPECT_NE(cap.Take().find("CheckTitleBar:Der \374bergebene RastPort war nicht VALID"), std::string::npos);
    VekDisplay.RastPort_ = saved;
}

}  // namespace
