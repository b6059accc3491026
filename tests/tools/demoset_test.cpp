// The demo data set as the program writes it: the same bytes on every run,
// preferences read back through the client's own routines, and every other
// file read back against its format's rules (the client's own loaders of
// those formats are not built yet) and against the shared tables.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <chrono>
#include <filesystem>

#include "common/testutil.h"
#include "formats.h"
#include "common/shareddemo.h"
#include "kit.h"
#include "platform/memfile.h"
#include "platform/datakit.h"
#include "platform/gamevalues.h"
#include "platform/prefs.h"

using namespace datakit;
using vektest::Bytes;
using vektest::ReadBytes;

namespace fs = std::filesystem;

namespace {

// Fixture whose demo set directory and picture index are shared by all of its tests;
// SetUpTestSuite fills both once, before the first test of the suite runs.
class DemoSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = SharedDemoSet();
        // An empty string from ReadIndex means no error; the tests below address the record of
        // picture number n as index[n - 1].
        ASSERT_EQ(formats::ReadIndex(dir, "Data/Path", index), "");
    }
    static std::string dir;
    static std::vector<formats::IndexRecord> index;
};

std::string DemoSet::dir;
std::vector<formats::IndexRecord> DemoSet::index;

// Paths come back relative to root and sorted, so two trees can be compared as plain lists
// whatever order the directory walk yields; directories themselves are left out.
std::vector<std::string> FilesBelow(const std::string &root)
{
    std::vector<std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Generates the set a second time into a scratch directory, then compares the file lists and every
// file's bytes with the shared set, and also bounds the generation time and the total size.
TEST_F(DemoSet, SameBytesOnEveryRunSmallAndQuick)
{
    vektest::ScratchDir scratch;
    const std::string again = scratch.path() + "/again";
    const auto start = std::chrono::steady_clock::now();
    vektest::MakeDemoData(again);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<std::string> a = FilesBelow(dir), b = FilesBelow(again);
    // The shared set holds a ".complete" marker that the fresh generation does not write, so it is
    // dropped before the two lists must be equal.
    a.erase(std::remove(a.begin(), a.end(), ".complete"), a.end());
    ASSERT_EQ(a, b);
    uint64_t total = 0;
    for (const std::string &f : a) {
        const Bytes x = ReadBytes(dir + "/" + f);
        ASSERT_EQ(x, ReadBytes(again + "/" + f)) << f;
        total += x.size();
    }
    std::printf("demo set: %zu files, %.1f MB, written in %.2f s\n", a.size(), total / 1048576.0, seconds);
    EXPECT_LT(seconds, *VEK_LAUNCHER ? 60.0 : 30.0);  // a guard against a generator gone slow, also under the sanitizers on a loaded machine
    // 28 << 20 is 29,360,128 bytes, the limit for the sum of all file sizes.
    EXPECT_LT(total, 28u << 20);
}

TEST_F(DemoSet, PreferencesReadBackThroughTheClient)
{
    // The preference readers work relative to the current directory, so the old one is saved, the
    // set's directory becomes current for the reads, and the old one is restored afterwards.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    const struct {
        UWORD id;
        ULONG value;
    } rows[] = {{0, 2}, {2, 1}, {3, 1}, {9, 7}, {16, 1}, {24, 0}, {27, 50}, {28, 9}, {30, 18}, {38, 119}, {39, 59}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        ULONG v = 0;
        // Each row pairs a preference ID with the value that CheckPrefsRead must return for it.
        ASSERT_TRUE(CheckPrefsRead(r.id, &v));
        EXPECT_EQ(v, r.value);
    }
    char *name = CheckPrefsReadText(10), *mail = CheckPrefsReadText(8);
    ASSERT_TRUE(name && mail);
    EXPECT_STREQ(name, "Demoland");
    EXPECT_STREQ(mail, OPTIONEN_EMAIL_PLATZHALTER);
    // Both texts come from the readers as allocations and are given back with FreeVec.
    FreeVec(name);
    FreeVec(mail);
    ULONG story = 0;
    EXPECT_TRUE(RoredIdezPrefsRead(0, &story));
    EXPECT_EQ(story, 13u);
    fs::current_path(cwd);
    // These two checks run after the directory is restored, so their paths are built from dir.
    EXPECT_EQ(ReadBytes(dir + "/Data/Prefs.vek").size(), PREFS_FILE_SIZE);
    EXPECT_EQ(ReadBytes(dir + "/Data/BTPrefs.vek").size(), BTPREFS_FILE_SIZE);
}

// Every record whose number has a PicRange is checked. Faces are compared with their FaceSpec,
// when there is one; every other role is compared with the range's width, total height and flags.
TEST_F(DemoSet, EveryPictureNumberHasItsRoleSizeAndFiles)
{
    ASSERT_EQ(index.size(), PICTURE_COUNT);
    for (const formats::IndexRecord &r : index) {
        SCOPED_TRACE(r.n);
        const PicRange *range = PictureRange((UWORD)r.n);
        if (!range) continue;
        if (range->role == PicRole::Face) {
            // A face shows a gadget's code at the gadget's size; the rest of the pool is spare.
            if (const vekdemo::FaceSpec *f = vekdemo::FindFace((UWORD)r.n)) {
                EXPECT_EQ(r.w, (uint32_t)f->w);
                EXPECT_EQ(r.h, (uint32_t)f->h);
            }
            continue;
        }
        EXPECT_EQ(r.w, range->width);
        // The record's height is the height of one frame times the number of frames; a range of
        // four frames 20 high, for example, needs a record 80 high.
        EXPECT_EQ(r.h, (uint32_t)range->height * range->frames);
        EXPECT_EQ(r.flags, range->flags);
    }
    // The goods table names its pictures by number; each must be a ware picture.
    for (int t = 0; t < WAREN_TYPES; ++t) {
        const LONG n = WarenWerte[t][WW_BILD];
        // A table value of 0 is accepted without a picture; any other value must name a picture of
        // the Ware role.
        EXPECT_TRUE(n == 0 || PictureRole((UWORD)n) == PicRole::Ware) << t;
    }
    // Raw tables: never converted, and graphic 31 in the state the map recognises.
    for (UWORD n : {31, 870, 1166}) EXPECT_EQ(index[n - 1].flags, FORMAT_RAW) << n;
    // index[30] is the record of graphic 31, by the rule of picture n at index n - 1; only its
    // first four bytes are compared with the first four of HEXMASK_MARK.
    const Bytes mask = ReadBytes(dir + "/" + index[30].file);
    EXPECT_EQ(Bytes(mask.begin(), mask.begin() + 4), Bytes(HEXMASK_MARK, HEXMASK_MARK + 4));
}

// Every index path is scanned for the cases the name rules must handle, and each case must occur
// at least once; any byte of 0x80 or above other than the two letters checked fails.
TEST_F(DemoSet, IndexPathsExerciseTheNameRules)
{
    bool sharp = false, umlaut = false, doubled = false, rawb = false;
    for (const formats::IndexRecord &r : index) {
        sharp = sharp || r.path.find('\xDF') != std::string::npos;
        umlaut = umlaut || r.path.find('\xFC') != std::string::npos;
        doubled = doubled || r.path.find("//") != std::string::npos;
        if (r.path.find("RAWB") != std::string::npos) {
            rawb = true;
            // A path containing RAWB must name a file whose last four characters are ".CHK".
            EXPECT_EQ(r.file.substr(r.file.size() - 4), ".CHK");
        }
        for (unsigned char c : r.path) EXPECT_TRUE(c < 0x80 || c == 0xDF || c == 0xFC) << r.path;
    }
    EXPECT_TRUE(sharp && umlaut && doubled && rawb);
    // The index paths carry these letters as single Latin-1 bytes, while the files on disk carry
    // them in UTF-8 form, two bytes each.
    EXPECT_TRUE(vektest::Exists(dir + "/Bobs/Waren/Ro\xC3\x9F" "schinder.chk"));
    EXPECT_TRUE(vektest::Exists(dir + "/Bobs/Waren/Lederr\xC3\xBC" "stung.chk"));
}

TEST_F(DemoSet, OnePaletteWithBlackAtZeroAndNoTwoEntriesAlike)
{
    const Bytes pal = ReadBytes(dir + "/Pics/Kavoria.cma");
    // 768 bytes: 256 entries of three bytes each.
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(pal[0] | pal[1] | pal[2], 0);
    std::set<uint32_t> colours;
    // Each entry is packed into one 24-bit number so the set collapses equal entries; 256 distinct
    // values therefore mean that no two entries match.
    for (int i = 0; i < 256; ++i) colours.insert((uint32_t)pal[3 * i] << 16 | pal[3 * i + 1] << 8 | pal[3 * i + 2]);
    EXPECT_EQ(colours.size(), 256u);
    for (const formats::IndexRecord &r : index)
        EXPECT_EQ(r.cmapFile, r.n == 470 ? "Pics/Regen.cma" : "Pics/Kavoria.cma") << r.n;
}

// For each file under 24BIT, the index record with the same stem is looked up, and the RGB data is
// checked point by point against the 8-bit picture through the shared palette. A Winter variant
// only has to keep the transparent shape.
TEST_F(DemoSet, HighColourVariantsHoldTheirPictureInRgb)
{
    const Bytes pal = ReadBytes(dir + "/Pics/Kavoria.cma");
    int found = 0;
    for (const std::string &f : FilesBelow(dir + "/24BIT")) {
        SCOPED_TRACE(f);
        std::string stem = f.substr(0, f.find('.'));
        const bool winter = stem.find("/Winter/") != std::string::npos;
        // "/Winter" is seven characters, so "a/Winter/b" becomes "a/b", the stem of the base
        // picture.
        if (winter) stem.erase(stem.find("/Winter"), 7);
        const formats::IndexRecord *r = nullptr;
        for (const formats::IndexRecord &x : index)
            if (x.file.substr(0, x.file.find('.')) == stem) r = &x;
        ASSERT_NE(r, nullptr);
        const Bytes rgb = ReadBytes(dir + "/24BIT/" + f), pic = ReadBytes(dir + "/" + r->file);
        // Three bytes per point: for example, a 10 by 10 picture needs 300 bytes.
        ASSERT_EQ(rgb.size(), 3u * r->w * r->h);
        for (size_t i = 0; i < pic.size(); ++i) {
            const bool black = rgb[3 * i] == 0 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 0;
            if (!winter) {
                // Pure black only where the picture is transparent.
                EXPECT_EQ(black, pic[i] == 0) << i;
                EXPECT_EQ(Bytes(rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3),
                          Bytes(pal.begin() + 3 * pic[i], pal.begin() + 3 * pic[i] + 3));
            } else {
                EXPECT_EQ(black, pic[i] == 0) << "the winter hex keeps the hex shape";
            }
            // Returns at the first failing point, so a bad file gives a single message instead of
            // one per point.
            if (HasFailure()) return;
        }
        ++found;
    }
    // Exactly four high-colour files are expected.
    EXPECT_EQ(found, 4);
}

TEST_F(DemoSet, StoryIndexHoldsItsTwoPictures)
{
    std::vector<formats::IndexRecord> story;
    ASSERT_EQ(formats::ReadIndex(dir, "Data/RoredIdezPath", story), "");
    EXPECT_EQ(story.size(), 2u);
}

TEST_F(DemoSet, EveryScreenFileHasWhatItsScreenActsOn)
{
    std::vector<formats::SoundRecord> sounds;
    // The number of sound records read is passed to CheckLayout with every screen file.
    ASSERT_EQ(formats::ReadSoundIndex(dir, 181, sounds), "");
    for (const ScreenLayout &l : ScreenLayouts) {
        SCOPED_TRACE(l.file);
        formats::ScreenFile f;
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + l.file), f), "");
        EXPECT_EQ(formats::CheckLayout(l.file, f, index, (uint32_t)sounds.size()), "");
    }
    // The file count equals SCREEN_LAYOUT_COUNT, so screendat holds no files beyond the layouts.
    EXPECT_EQ(FilesBelow(dir + "/Data/screendat").size(), SCREEN_LAYOUT_COUNT);
}

// Where a dialog draws its list or slider itself, the gadget of its
// description must cover that place, or clicks land on the wrong gadget or on
// none; no other gadget and no rectangle may lie over it.
TEST_F(DemoSet, DialogGadgetsCoverWhatTheDialogDraws)
{
    struct Rect {
        int x0, y0, x1, y1;  // inclusive
        // Corners are inclusive, so boxes that share a single point overlap: (0,0)-(9,9) and
        // (9,9)-(20,20) meet at (9,9).
        bool Overlaps(const Rect &o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    };
    for (const DialogArea &d : DialogAreas) {
        SCOPED_TRACE(std::string(d.file) + " " + d.code);
        formats::ScreenFile f;
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + d.file), f), "");
        // Width and height become an inclusive far corner: an area 10 wide at x 5 ends at x 14.
        const Rect drawn{d.x, d.y, d.x + d.w - 1, d.y + d.h - 1};
        // The four characters are packed big-endian, the first in the top byte, so they can be
        // compared with the two 16-bit halves of each gadget record's code.
        const uint32_t code = (uint32_t)(uint8_t)d.code[0] << 24 | (uint32_t)(uint8_t)d.code[1] << 16 |
                              (uint32_t)(uint8_t)d.code[2] << 8 | (uint8_t)d.code[3];
        int covering = 0;
        for (const Bytes &g : f.records[KIND_GADGET]) {
            // Gadget record fields are read as big-endian 16-bit words, with the box at offsets 8
            // to 14 and the code halves at offsets 16 and 18.
            const Rect box{formats::BE16(g, 8), formats::BE16(g, 10), formats::BE16(g, 12), formats::BE16(g, 14)};
            const uint32_t c = (uint32_t)formats::BE16(g, 16) << 16 | formats::BE16(g, 18);
            if (c == code) {
                ++covering;
                EXPECT_TRUE(box.x0 <= drawn.x0 && box.y0 <= drawn.y0 && box.x1 >= drawn.x1 && box.y1 >= drawn.y1)
                    << box.x0 << "," << box.y0 << "-" << box.x1 << "," << box.y1;
            } else {
                EXPECT_FALSE(box.Overlaps(drawn)) << "gadget " << std::string((const char *)&g[16], 4);
            }
        }
        // Exactly one gadget may carry the dialog's code; none or two both fail.
        EXPECT_EQ(covering, 1);
        for (const Bytes &r : f.records[KIND_RECHTECK]) {
            const Rect box{formats::BE16(r, 0), formats::BE16(r, 2), formats::BE16(r, 4), formats::BE16(r, 6)};
            EXPECT_FALSE(box.Overlaps(drawn)) << "rectangle " << box.x0 << "," << box.y0 << "-" << box.x1 << "," << box.y1;
        }
    }
}

// The text box (picture 293 at 66, 50 of the display) closes on a click in
// (524, 370) to (546, 390) of the display, a button it draws only while it is
// pressed: its picture must show a raised button with a cross exactly there,
// and nothing of it beyond.
TEST_F(DemoSet, TextBoxPictureShowsItsCloseButtonWhereTheClickCloses)
{
    const formats::IndexRecord &r = index[293 - 1];
    // The largest x read below is 480 and the largest y is 339, so this guard keeps every read
    // inside the picture.
    ASSERT_TRUE(r.w >= 507 && r.h >= 381);
    const Bytes pic = ReadBytes(dir + "/" + r.file);
    ASSERT_GE(pic.size(), (size_t)r.w * r.h);
    auto at = [&](int x, int y) { return pic[(size_t)y * r.w + x]; };
    // The picture lies at 66, 50 of the display, so these are picture points: 458 to 479 across
    // and 320 to 339 down, that is 22 by 20.
    const int x0 = 524 - 66, y0 = 370 - 50, x1 = 545 - 66, y1 = 389 - 50;  // the button's 22 x 20 points
    // Bright edges run along the top and the left, shadow edges along the bottom and the right,
    // each offset by one; the corners (x1, y0) and (x0, y1) are not checked.
    for (int x = x0; x < x1; ++x) {
        EXPECT_EQ(at(x, y0), vekdemo::pen::Bright) << "top edge at " << x;
        EXPECT_EQ(at(x + 1, y1), vekdemo::pen::Shadow) << "bottom edge at " << x + 1;
    }
    for (int y = y0; y < y1; ++y) {
        EXPECT_EQ(at(x0, y), vekdemo::pen::Bright) << "left edge at " << y;
        EXPECT_EQ(at(x1, y + 1), vekdemo::pen::Shadow) << "right edge at " << y + 1;
    }
    // A cross of two diagonals of ten points on the button's face.
    const int cx = x0 + 6, cy = y0 + 5;
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(at(cx + k, cy + k), vekdemo::pen::White) << "falling stroke at " << k;
        EXPECT_EQ(at(cx + 9 - k, cy + k), vekdemo::pen::White) << "rising stroke at " << k;
    }
    // This point lies inside the edges and off both diagonals, so it must show the face colour.
    EXPECT_EQ(at(x0 + 2, y0 + 2), vekdemo::pen::Mid) << "the face around the cross";
    // Around it the box's paper.
    for (int y = y0; y <= y1; ++y) {
        EXPECT_EQ(at(x0 - 1, y), vekdemo::pen::Paper);
        EXPECT_EQ(at(x1 + 1, y), vekdemo::pen::Paper);
    }
}

// For every layout whose picture has the Screen role, the point one left of and one above each
// gadget box, moved by the layout's origin, must be drawn in the Outline pen, or in the Area pen
// for a hidden gadget.
TEST_F(DemoSet, BackgroundsOutlineTheGadgetsOfTheirScreen)
{
    for (const vekdemo::LayoutPlan &p : vekdemo::GetPlans().layouts) {
        const ScreenLayout &l = *p.layout;
        if (!l.picture || PictureRole(l.picture) != PicRole::Screen) continue;
        SCOPED_TRACE(l.file);
        const formats::IndexRecord &r = index[l.picture - 1];
        const Bytes pic = ReadBytes(dir + "/" + r.file);
        for (size_t i = 0; i < p.gadgets.size(); ++i) {
            const vekdemo::GadgetPlan &g = p.gadgets[i];
            // With LAYOUT_FULL_AREA_LAST set, the last gadget is not outlined and is skipped.
            if ((l.flags & LAYOUT_FULL_AREA_LAST) && i + 1 == p.gadgets.size()) continue;
            const int x = g.box.x0 - 1 - l.originX, y = g.box.y0 - 1 - l.originY;
            // A gadget of a panel not on show (the map's 8-bit figure panel)
            // lies wholly beyond the display, where no click reaches it.
            if (x >= (int)r.w && l.originX == 0 && g.box.x0 >= (int)r.w) continue;
            ASSERT_TRUE(x >= 0 && y >= 0 && x < (int)r.w && y < (int)r.h);
            EXPECT_EQ(pic[(size_t)y * r.w + x], g.hidden ? vekdemo::pen::Area : vekdemo::pen::Outline) << g.label;
        }
    }
}

TEST_F(DemoSet, FontsRenderEveryLatin1LetterTheGameShows)
{
    const struct {
        const char *name;
        int height;
        bool colour, proportional;
    } fonts[] = {
        {"KavorC1", 22, true, true},   {"KavorN", 12, false, true},  {"Times24", 24, false, true},
        {"Times30", 30, false, true},  {"Topaz", 8, false, false},   {"XHelvetica11", 11, false, true},
        {"XHelvetica13", 13, false, true}, {"XHelvetica9", 9, false, true}, {"Xen8", 8, false, true},
    };
    // The Fonts directory holds as many files as the table has rows, so there is no font beyond
    // these nine.
    EXPECT_EQ(FilesBelow(dir + "/Fonts").size(), std::size(fonts));
    for (const auto &want : fonts) {
        SCOPED_TRACE(want.name);
        formats::FontInfo f;
        ASSERT_EQ(formats::ReadFont(ReadBytes(dir + "/Fonts/" + want.name + ".fnt"), f), "");
        EXPECT_EQ(f.height, want.height);
        EXPECT_EQ(f.colour, want.colour);
        EXPECT_EQ(f.proportional, want.proportional);
        EXPECT_EQ(f.lo, 32);
        EXPECT_EQ(f.hi, 255);
        for (int c : {(int)'A', (int)'z', (int)'g', (int)'0', 0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xDF, 0xA7})
            EXPECT_TRUE(f.HasInk((uint8_t)c)) << c;
        // An umlaut is not its plain letter.
        auto glyph = [&](uint8_t c) {
            Bytes g;
            const int i = c - f.lo;
            for (int y = 0; y < f.height; ++y)
                for (int x = f.offset[i]; x < f.offset[i] + f.glyphWidth[i]; ++x) g.push_back(f.bitmap[(size_t)y * f.width + x]);
            return g;
        };
        EXPECT_NE(glyph(0xC4), glyph('A'));
        EXPECT_NE(glyph(0xFC), glyph('u'));
        EXPECT_GT(f.space[' ' - f.lo], 0);
        if (!want.proportional) {
            // In a fixed-width font a wide and a narrow letter must have the same width.
            EXPECT_EQ(f.glyphWidth['A' - f.lo], f.glyphWidth['i' - f.lo]);
        }
        std::set<uint8_t> inks(f.bitmap.begin(), f.bitmap.end());
        // A colour font must use more than two distinct values in its bitmap, and a plain font two
        // or fewer.
        EXPECT_EQ(inks.size() > 2, want.colour) << "a colour font shades its letters";
    }
}

TEST_F(DemoSet, CatalogsHoldGermanTextsAndStoryPages)
{
    std::map<uint32_t, std::string> game, stories;
    ASSERT_EQ(formats::ReadCatalog(ReadBytes(dir + "/catalogs/deutsch/VekBrowser.catalog"), 1581, game), "");
    ASSERT_EQ(formats::ReadCatalog(ReadBytes(dir + "/catalogs/deutsch/RoredIdez.catalog"), 45, stories), "");
    EXPECT_EQ(game.at(664), "K\xF6nig");
    EXPECT_EQ(game.at(1567), "Verlies") << "by table position, not by the swapped ID";
    ASSERT_EQ(stories.size(), 45u);
    // Keys 1 to 44 are checked for both page marks; key 0 is only counted by the size check.
    for (uint32_t k = 1; k < 45; ++k) {
        const std::string &s = stories.at(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(s.substr(s.size() - 2), "\xA7\xA7") << "the last page ends with the page mark";
        EXPECT_NE(s.find("\xA7($"), std::string::npos);
    }
    EXPECT_NE(stories.at(1).find("\xA7(#1,"), std::string::npos);
}

TEST_F(DemoSet, SoundIndexNamesASampleForEveryNumberInUse)
{
    std::vector<formats::SoundRecord> sounds;
    ASSERT_EQ(formats::ReadSoundIndex(dir, 181, sounds), "");
    std::set<uint32_t> rates;
    bool sharp = false, umlaut = false;
    for (const formats::SoundRecord &s : sounds) {
        rates.insert(s.rate);
        sharp = sharp || s.name.find('\xDF') != std::string::npos;
        umlaut = umlaut || s.name.find('\xFC') != std::string::npos;
        const Bytes sample = ReadBytes(dir + "/" + s.file);
        int16_t peak = 0;
        // Samples are read as big-endian signed 16-bit pairs; the peak starts at 0, so only
        // positive values raise it, and an odd last byte is ignored.
        for (size_t i = 0; i + 1 < sample.size(); i += 2) peak = std::max<int16_t>(peak, (int16_t)(sample[i] << 8 | sample[i + 1]));
        EXPECT_GT(peak, 1000) << s.file;
    }
    // The set of rates must be exactly these four, each used at least once.
    EXPECT_EQ(rates, (std::set<uint32_t>{11025, 16000, 22050, 44100}));
    EXPECT_TRUE(sharp && umlaut);
}

TEST_F(DemoSet, ModulesLoadThroughTheMixer)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // Mixer opened at 22,050 Hz, signed 16-bit little-endian, one channel, with a 2048-sample
    // buffer.
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 1, 2048), 0) << Mix_GetError();
    for (const char *name : {"Secret.xm", "VekMain.DBM", "VekMain.xm", "VekMain2.DBM", "VekMain2.xm"}) {
        Mix_Music *m = Mix_LoadMUS((dir + "/Mods/" + name).c_str());
        EXPECT_NE(m, nullptr) << name << ": " << Mix_GetError();
        if (m) Mix_FreeMusic(m);
    }
    Mix_CloseAudio();
    SDL_Quit();
}

TEST_F(DemoSet, CDTracksAreMonoMp3At22050Hz)
{
    // Frame header: sync and MPEG-2 layer III without CRC, 32 kbit/s at
    // 22,050 Hz, single channel. Sixteen tracks: the screens ask up to index 14.
    for (int n = 1; n <= 16; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/CD/track%02d.mp3", n);
        SCOPED_TRACE(name);
        const Bytes b = ReadBytes(dir + name);
        ASSERT_GT(b.size(), 1000u);
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[1], 0xF3);
        EXPECT_EQ(b[2] & 0xFC, 0x40);
        EXPECT_EQ(b[3] & 0xC0, 0xC0);
    }
    // No seventeenth track, so there are exactly the sixteen checked above.
    EXPECT_FALSE(fs::exists(dir + "/CD/track17.mp3"));
}

// Each listed animation is decoded and compared frame by frame with the frames the generator
// builds from the same spec; its colours must equal the bytes of Kavoria.cma.
TEST_F(DemoSet, AnimationsDecodeToTheFramesTheyWereMadeOf)
{
    const Bytes pal = ReadBytes(dir + "/Pics/Kavoria.cma");
    size_t count = 0;
    for (const vekdemo::AnimSpec &a : vekdemo::AnimList()) {
        SCOPED_TRACE(a.name);
        formats::AnimResult r;
        ASSERT_EQ(formats::DecodeAnim(ReadBytes(dir + "/Anims/" + a.name), true, r), "");
        ASSERT_EQ(r.frames, a.frames);
        EXPECT_EQ(r.w, a.w);
        EXPECT_EQ(r.h, a.h);
        const std::vector<vekdemo::Canvas> frames = vekdemo::AnimFrames(a);
        for (int f = 0; f < a.frames; ++f) ASSERT_EQ(r.shown[f], frames[f].px) << "frame " << f;
        EXPECT_EQ(Bytes(r.colours.begin(), r.colours.end()), pal);
        ++count;
    }
    // The Anims directory holds no file beyond those in AnimList.
    EXPECT_EQ(FilesBelow(dir + "/Anims").size(), count);
    // Every name the building and ware tables and the screens play.
    for (const char *name : {"Anims/Lager.CBAN", "Anims/Festung.CBAN", "Anims/Ballista_gro\xC3\x9F.cban",
                             "Anims/Zweihaender.CBAN", "Anims/Luxus/Pflanzen.cban", "Anims/Kraut18.cban",
                             "Anims/FurtD-L4B.cban", "Anims/TitelWasserfall.cban", "Anims/RoredIdez-Laute.CBAN"})
        EXPECT_TRUE(vektest::Exists(dir + "/" + name)) << name;
}

TEST(AnimScramble, UnscramblingUndoesScramblingUnderEveryKey)
{
    // The pairs include the extremes 0 and 0xFFFFFFFF and a scrambled FORM identifier.
    const uint32_t pairs[][2] = {{AnimScrambledId(AnimFourCC("FORM")), 418}, {0x12345678, 0x9ABCDEF0}, {0, 1}, {0xFFFFFFFF, 0}};
    // Every key from 1 to 65,535 is tried; key 0 is not.
    for (uint32_t key = 1; key <= 0xFFFF; ++key)
        for (const auto &p : pairs) {
            uint32_t id = p[0], len = p[1];
            vekdemo::AnimScramble((uint16_t)key, id, len);
            AnimDecrypt2((uint16_t)key, id, len);
            // ASSERT stops the test at the first key that fails to round-trip.
            ASSERT_EQ(id, p[0]) << key;
            ASSERT_EQ(len, p[1]) << key;
        }
}

TEST_F(DemoSet, PointerAndIconAreBmpPictures)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Each file must pass the format reader's BMP check and load through SDL_LoadBMP as a 32 by 32
    // surface.
    for (const char *name : {"CursorSDL.chk", "icon.chk", "SDLCursor01.chk", "SDLCursor02.chk"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0;
        EXPECT_EQ(formats::CheckBmp(ReadBytes(dir + "/Pics/" + name), w, h), "");
        SDL_Surface *s = SDL_LoadBMP((dir + "/Pics/" + name).c_str());
        ASSERT_NE(s, nullptr) << SDL_GetError();
        EXPECT_EQ(s->w, 32);
        EXPECT_EQ(s->h, 32);
        SDL_FreeSurface(s);
    }
    SDL_Quit();
}

TEST_F(DemoSet, FoldersOfTheGameFilesExist)
{
    for (const char *d : {"Data/screendat", "Data/POP3In", "Data/POP3Out", "Data/MailIn", "Data/MailOut", "Data/Cities", "Map"})
        EXPECT_TRUE(fs::is_directory(dir + "/" + d)) << d;
    // The set ships no vek.cfg.
    EXPECT_FALSE(vektest::Exists(dir + "/vek.cfg"));
    EXPECT_FALSE(vektest::Exists(dir + "/Data/Optionen.prefs")) << "the client builds its own defaults";
}
