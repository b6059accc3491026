// The labels of the demo set's screen descriptions: what a newcomer reads
// beside the gadgets and boxes of every screen. Each label's text comes from
// that screen's own part of the catalog, is a caption rather than a sentence
// or a message, fits its box in the font the screen prints it with, and the
// box lies in the game area clear of the picture's title, of every gadget and
// of the other labels. Screens that print no labels get none.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/sdlharness.h"
#include "common/shareddemo.h"
#include "common/testutil.h"
#include "formats.h"
#include "gfx/font.h"
#include "gfx/gfxnumber.h"
#include "gfx/screen.h"
#include "kit.h"
#include "platform/catalog.h"
#include "platform/datakit.h"
#include "rect.h"
#include "ui/gadgets.h"

using namespace datakit;
using vektest::Bytes;
using formats::Rect;
using formats::RectAt;
using vektest::ReadBytes;

namespace {

// Files with labels: how many of the first labels the screen prints in its
// large font (the rest in its text font), and the catalog groups their texts
// may come from. Every other description holds no label.
struct LabelledScreen {
    const char *file;
    size_t large;  // labels 0 .. large - 1 in KavorC1, the rest in XHelvetica11
    std::set<std::string> groups;
};

const LabelledScreen kScreens[] = {
    // The name box shows the building picked at the town's building site.
    {"Bau.dat", 0, {"Building screen", "Town screen"}},
    {"Diplomatie1.dat", 0, {"Diplomacy"}},
    {"Diplomatie2.dat", 0, {"Diplomacy"}},
    {"Diplomatie3.dat", 0, {"Diplomacy"}},
    {"Diplomatie5.dat", 0, {"Diplomacy"}},
    {"ForschungReq.dat", 1, {"Research"}},
    {"Goetter.dat", 0, {"Gods"}},
    // The harbour dialogs print their own texts, not their labels.
    {"HafenSchiffeReq.dat", 0, {"Harbour"}},
    {"HafenSchiffsRepReq.dat", 0, {"Harbour"}},
    {"Karte.dat", 2, {"Map", "Shared boxes and small words"}},
    {"Karte1024.dat", 2, {"Map", "Shared boxes and small words"}},
    {"KornLagerReq.dat", 0, {"Granary"}},
    // The luxury screen prints the map's word for the raw materials.
    {"Luxus.dat", 1, {"Luxury goods", "Map", "Shared boxes and small words"}},
    {"Nachrichten.dat", 3, {"Battle news"}},
    {"Spezialisten.dat", 0, {"Specialists"}},
    {"Stammbaum.dat", 0, {"Family tree, secret service (pages that are still being built)"}},
    {"Statistik.dat", 3, {"Statistics"}},
    {"SteuernReq1.dat", 1, {"Taxes"}},
    {"SteuernReq2.dat", 1, {"Taxes"}},
    {"SteuernReq3.dat", 1, {"Taxes"}},
    {"SteuernReq4.dat", 1, {"Taxes"}},
    {"SteuernReq5.dat", 1, {"Taxes"}},
    {"TaverneOffchatReq.dat", 1, {"Letters"}},
};

// What a screen draws by itself where no record of its description says so:
// a label there is painted over or covers it.
struct DrawnArea {
    const char *file;
    int x0, y0, x1, y1;  // edges included
    const char *what;
};
const DrawnArea kDrawnByTheScreen[] = {
    // The land tax requester puts its scale strip back under the moved pointer.
    {"SteuernReq4.dat", 196, 214, 452, 234, "the land tax's scale"},
    // The trade page prints its title in the large font over the player list,
    // its baseline 14 rows above the list.
    {"Diplomatie1.dat", 8, 40, 280, 76, "the trade page's title"},
};

// The catalog group of every text ID: the "# ---- <group> ---" heading above it
// in the string table.
std::map<uint32_t, std::string> GroupsOfTexts()
{
    std::map<uint32_t, std::string> out;
    std::ifstream in(std::string(VEK_SOURCE_DIR) + "/tools/strings/vek_strings.txt");
    std::string line, group;
    while (std::getline(in, line)) {
        if (line.rfind("# ---- ", 0) == 0) {
            group = line.substr(7);
            group = group.substr(0, group.find(" --"));
            continue;
        }
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;
        out[(uint32_t)std::stoul(line)] = group;
    }
    return out;
}

// A caption names a thing: a few words, no sentence and no message.
std::string WhyNoCaption(const std::string &t)
{
    if (t.empty()) return "empty";
    if (t.find_first_of(".!?\n") != std::string::npos) return "a sentence";
    if (std::count(t.begin(), t.end(), ' ') >= 5) return "more than five words";
    if (t.rfind("My Lord", 0) == 0 || t.rfind("Please", 0) == 0) return "a message";
    return "";
}

bool Overlap(const Rect &a, const Rect &b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }
std::string Show(const Rect &r)
{
    return "(" + std::to_string(r.x0) + "," + std::to_string(r.y0) + ")-(" + std::to_string(r.x1) + "," +
           std::to_string(r.y1) + ")";
}
std::string Code(uint32_t code) { return {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code}; }
class Fonts {
public:
    explicit Fonts(const std::string &dir)
        : large_(OpenDiskFont((dir + "/Fonts/KavorC1.fnt").c_str())),
          text_(OpenDiskFont((dir + "/Fonts/XHelvetica11.fnt").c_str()))
    {
    }
    ~Fonts()
    {
        CloseFont(large_);
        CloseFont(text_);
    }
    bool Ok() const { return large_ && text_; }
    TextFont *Get(bool large) const { return large ? large_ : text_; }

private:
    TextFont *large_, *text_;
};

}  // namespace

TEST(DemoLabels, EveryLabelNamesWhatStandsBesideIt)
{
    const std::string dir = SharedDemoSet();
    const std::map<uint32_t, std::string> groups = GroupsOfTexts();
    ASSERT_GT(groups.size(), 1500u);
    Fonts fonts(dir);
    ASSERT_TRUE(fonts.Ok());
    std::map<std::string, const LabelledScreen *> labelled;
    for (const LabelledScreen &s : kScreens) labelled[s.file] = &s;

    size_t checked = 0;
    for (const vekdemo::LayoutPlan &p : vekdemo::GetPlans().layouts) {
        const ScreenLayout &l = *p.layout;
        const std::string file = l.file;
        SCOPED_TRACE(file);
        formats::ScreenFile f;
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + file), f), "");
        const std::vector<Bytes> none, &labels = f.records.count(KIND_LOCALETEXTBOX) ? f.records[KIND_LOCALETEXTBOX]
                                                                                       : none;
        const auto it = labelled.find(file);
        if (it == labelled.end()) {
            EXPECT_TRUE(labels.empty()) << "the screen prints no labels, yet the file holds " << labels.size();
            continue;
        }
        const LabelledScreen &s = *it->second;
        ASSERT_FALSE(labels.empty()) << "the screen asks for labels";

        // The game area, and the picture's title where the layout lies on one.
        const bool high = file.find("1024") != std::string::npos;
        const Rect area{0, 0, high ? 1023 : 639, high ? 767 : 479};
        std::vector<Rect> title;
        vekdemo::Box t;
        if (l.picture && vekdemo::PictureTitleBox(l.picture, &t))
            title.push_back({l.originX + t.x0, l.originY + t.y0, l.originX + t.x1 - 1, l.originY + t.y1 - 1});
        // Gadgets on show in the game area; the map's last gadget is the whole view.
        std::vector<std::pair<std::string, Rect>> gadgets;
        const std::vector<Bytes> &g = f.records.at(KIND_GADGET);
        for (size_t i = 0; i < g.size(); ++i) {
            const Rect r = RectAt(g[i], 8);
            if ((l.flags & LAYOUT_FULL_AREA_LAST) && i + 1 == g.size()) continue;
            if (!Overlap(r, area)) continue;
            const uint32_t code = formats::BE32(g[i], 16);
            gadgets.push_back({Code(code), r});
        }

        // The boxes of the other records with one (input boxes, status boxes,
        // box infos, buttons, rectangles): a label may lie inside one (a list
        // or panel it heads) but not across its edge.
        std::vector<std::pair<std::string, Rect>> records;
        const std::pair<int, size_t> at[] = {{KIND_STRINGINPUTBOX, 0}, {KIND_STATUSBOX, 6}, {KIND_BOXINFO, 0},
                                             {KIND_BUTTONDATA, 0}, {KIND_RECHTECK, 0}};
        for (const auto &[kind, offset] : at)
            if (f.records.count(kind))
                for (size_t i = 0; i < f.records[kind].size(); ++i)
                    records.push_back({"record " + std::to_string(i) + " of kind " + std::to_string(kind),
                                       RectAt(f.records[kind][i], offset)});

        std::vector<Rect> seen;
        for (size_t i = 0; i < labels.size(); ++i) {
            const uint32_t id = formats::BE32(labels[i], 0);
            const Rect box = RectAt(labels[i], 4);
            const std::string text = GetStringFromID(id);
            SCOPED_TRACE("label " + std::to_string(i) + " \"" + text + "\" at " + Show(box));
            const auto group = groups.find(id);
            ASSERT_NE(group, groups.end()) << "text ID " << id;
            EXPECT_TRUE(s.groups.count(group->second)) << "its text belongs to \"" << group->second << "\"";
            EXPECT_EQ(WhyNoCaption(text), "");

            RastPort rp{};
            rp.Font = fonts.Get(i < s.large);
            EXPECT_LE(TextLength(&rp, text.c_str(), (ULONG)text.size()), box.x1 - box.x0 + 1) << "too wide";
            EXPECT_LE(rp.Font->tf_YSize, box.y1 - box.y0 + 1) << "too low for its font";

            EXPECT_TRUE(box.x0 >= area.x0 && box.y0 >= area.y0 && box.x1 <= area.x1 && box.y1 <= area.y1)
                << "outside the game area";
            for (const Rect &r : title) EXPECT_FALSE(Overlap(box, r)) << "over the title " << Show(r);
            for (const DrawnArea &d : kDrawnByTheScreen) {
                if (file != d.file) continue;
                EXPECT_FALSE(Overlap(box, {d.x0, d.y0, d.x1, d.y1})) << "over " << d.what;
            }
            for (const auto &[code, r] : gadgets) EXPECT_FALSE(Overlap(box, r)) << "over gadget " << code;
            for (const Rect &r : seen) EXPECT_FALSE(Overlap(box, r)) << "over the label at " << Show(r);
            for (const auto &[what, r] : records) {
                const bool inside = box.x0 >= r.x0 && box.y0 >= r.y0 && box.x1 <= r.x1 && box.y1 <= r.y1;
                EXPECT_TRUE(inside || !Overlap(box, r)) << "across the edge of " << what << " at " << Show(r);
            }
            seen.push_back(box);
            ++checked;
        }
    }
    EXPECT_GT(checked, 60u);
}

// The residence and the granary draw picture 1082 (32 x 37) at (16, 439):
// no gadget of theirs may lie under it.
TEST(DemoLabels, NoGadgetUnderThePictureAtTheLowerLeft)
{
    const std::string dir = SharedDemoSet();
    const Rect picture{16, 439, 16 + 32 - 1, 439 + 37 - 1};
    for (const char *file : {"Residenz1.dat", "KornLager.dat"}) {
        SCOPED_TRACE(file);
        formats::ScreenFile f;
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + file), f), "");
        for (const Bytes &g : f.records.at(KIND_GADGET)) {
            const uint32_t code = formats::BE32(g, 16);
            EXPECT_FALSE(Overlap(RectAt(g, 8), picture))
                << Code(code);
        }
    }
}

// The town's masked foreground lies over the band where the screen prints the
// town's name and the hover titles (from (183, 0)): nothing of it may show
// there, or a player reads pieces of its text beside those of the screen.
TEST(DemoLabels, TheTownsForegroundLeavesTheNameBandClear)
{
    vektest::ScratchDir dir;
    CopyDemoGameFiles(dir.path());
    vektest::SdlScreen screen(8, 640, 480);
    ASSERT_TRUE(screen.Ok());
    BitMap *view = screen.ViewBitMap();
    for (const PicRange &r : PictureRanges) {
        if (r.role != PicRole::TownPart || std::string(r.name) != "Vordergrund") continue;
        SCOPED_TRACE(r.first);
        vektest::StdoutCapture quiet;
        ASSERT_EQ(OpenKavorGfx("./Data/Path", r.first), 1);
        vektest::FillBitMap(view, 0);
        BlitObjektMask(nullptr, r.first, 0, 183, 0, 0, 0);
        CloseKavorGfx(r.first);
        quiet.Take();
        long shown = 0;
        for (LONG y = 0; y <= 40; ++y)
            for (ULONG v : vektest::RowOf(view, 183, y, 640 - 183)) shown += v != 0;
        EXPECT_EQ(shown, 0);
    }
}

// The hover titles print into a band of the top strip, the screen's own or
// the one every other screen shares, and fill it: a picture's name reaching
// into that band loses its end the first time a hover title shows.
TEST(DemoLabels, EveryScreensNameEndsLeftOfItsHoverTitles)
{
    const std::string dir = SharedDemoSet();
    const Rechteck shared = TitleBarArea(nullptr);
    size_t checked = 0;
    for (const vekdemo::LayoutPlan &p : vekdemo::GetPlans().layouts) {
        const ScreenLayout &l = *p.layout;
        vekdemo::Box t;
        if (!l.picture || !vekdemo::PictureTitleBox(l.picture, &t)) continue;
        SCOPED_TRACE(l.file);
        formats::ScreenFile f;
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + l.file), f), "");
        const std::vector<Bytes> none, &titles = f.records.count(KIND_TITLEBAR) ? f.records[KIND_TITLEBAR] : none;
        Rect band{shared.X0, shared.Y0, shared.X1, shared.Y1};
        if (!titles.empty() && formats::BE32(titles[0], 8) == vekdemo::TITLE_HEAD) band = RectAt(titles[0], 0);
        const Rect name{l.originX + t.x0, l.originY + t.y0, l.originX + t.x1 - 1, l.originY + t.y1 - 1};
        EXPECT_FALSE(Overlap(name, band)) << "the name " << Show(name) << " reaches the band " << Show(band);
        ++checked;
    }
    EXPECT_GT(checked, 50u);
}

// The title screen prints its labels in the large font into the boxes of its
// first six gadgets (the fourth and fifth name other things without a realm):
// each must fit its box, or it stands over the gadget's edges.
TEST(DemoLabels, TheTitleScreensLabelsFitTheirGadgets)
{
    const std::string dir = SharedDemoSet();
    const std::vector<std::vector<uint32_t>> texts = {{1454}, {1455}, {1456}, {1457, 1543}, {1458, 1544}, {26}};
    formats::ScreenFile f;
    ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/Titel.dat"), f), "");
    const std::vector<Bytes> &g = f.records.at(KIND_GADGET);
    ASSERT_GE(g.size(), texts.size());
    Fonts fonts(dir);
    ASSERT_TRUE(fonts.Ok());
    RastPort rp{};
    rp.Font = fonts.Get(true);
    for (size_t i = 0; i < texts.size(); ++i) {
        const Rect box = RectAt(g[i], 8);
        for (uint32_t id : texts[i]) {
            const std::string text = GetStringFromID(id);
            SCOPED_TRACE(Code(formats::BE32(g[i], 16)) + " \"" + text + "\" at " + Show(box));
            EXPECT_LE(TextLength(&rp, text.c_str(), (ULONG)text.size()), box.x1 - box.x0 + 1) << "too wide";
            EXPECT_LE(rp.Font->tf_YSize, box.y1 - box.y0 + 1) << "too low";
        }
    }
}

// The records of kinds a screen does not ask for are only in its file so that
// a load asking for any kind finds one; the picture still outlines them, so
// they keep clear of what the screen prints and shows there: its gadgets,
// labels, status and input boxes, and the rectangles it draws into (but for
// panels over a quarter of its area, which the others lie on).
TEST(DemoLabels, UnusedRecordsLieClearOfWhatTheScreenShows)
{
    const std::string dir = SharedDemoSet();
    const std::pair<int, size_t> boxAt[] = {{KIND_GADGET, 8},    {KIND_LOCALETEXTBOX, 4}, {KIND_STRINGINPUTBOX, 0},
                                            {KIND_STATUSBOX, 6}, {KIND_BOXINFO, 0},       {KIND_BUTTONDATA, 0},
                                            {KIND_RECHTECK, 0}};
    auto shows = [](int kind) { return kind != KIND_BOXINFO; };
    for (const vekdemo::LayoutPlan &p : vekdemo::GetPlans().layouts) {
        const ScreenLayout &l = *p.layout;
        if (l.flags & LAYOUT_FULL_AREA_LAST) continue;  // the map's records lie on its panels
        SCOPED_TRACE(l.file);
        formats::ScreenFile f;
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + l.file), f), "");
        std::vector<std::pair<std::string, Rect>> used, unused;
        for (const auto &[kind, offset] : boxAt) {
            if (!f.records.count(kind)) continue;
            const bool asked = l.mask & (1u << kind);
            for (size_t i = 0; i < f.records[kind].size(); ++i) {
                const Bytes &r = f.records[kind][i];
                if (kind == KIND_GADGET && (formats::BE16(r, 6) & 0x02)) continue;  // hidden: an area under others
                if (asked && !shows(kind)) continue;
                const Rect box = RectAt(r, offset);
                if (asked && kind == KIND_RECHTECK &&
                    4 * (box.x1 - box.x0) * (box.y1 - box.y0) > p.area.w() * p.area.h())
                    continue;  // a panel
                (asked ? used : unused)
                    .push_back({"record " + std::to_string(i) + " of kind " + std::to_string(kind), RectAt(r, offset)});
            }
        }
        for (const auto &[what, r] : unused)
            for (const auto &[other, o] : used)
                EXPECT_FALSE(Overlap(r, o)) << "unused " << what << " at " << Show(r) << " over " << other << " at "
                                            << Show(o);
    }
}

// Where a screen draws over the top strip of its picture at once (the
// market's ware, the battle view's two parties), nothing of the picture's
// name or number may stand out beside what it draws: the strip there shows
// the picture's background alone.
TEST(DemoLabels, NoNameStandsOutBesideWhatAScreenDrawsOverIt)
{
    struct Covered {
        uint16_t picture;
        int x0, y0, x1, y1;  // what the screen draws, edges included
    };
    const Covered covered[] = {{108, 16, 16, 175, 135},
                               {472, 20, 20, 259, 59}, {472, 380, 20, 619, 59},
                               {498, 20, 20, 259, 59}, {498, 380, 20, 619, 59},
                               {837, 20, 20, 259, 59}, {837, 380, 20, 619, 59}};
    vektest::ScratchDir dir;
    CopyDemoGameFiles(dir.path());
    vektest::SdlScreen screen(8, 640, 480);
    ASSERT_TRUE(screen.Ok());
    BitMap *view = screen.ViewBitMap();
    for (uint16_t picture : {(uint16_t)108, (uint16_t)472, (uint16_t)498, (uint16_t)837}) {
        SCOPED_TRACE(picture);
        vektest::StdoutCapture quiet;
        ASSERT_GE(OpenKavorPic("./Data/Path", picture, PIC_NOFADE), 0);
        quiet.Take();
        // Colours in the strip outside what the screen draws: the strip's
        // own, and the record outlines' where records lie there.
        std::set<ULONG> colours;
        for (LONG y = 0; y < 40; ++y) {
            const std::vector<ULONG> row = vektest::RowOf(view, 0, y, 640);
            for (LONG x = 0; x < 640; ++x) {
                bool under = false;
                for (const Covered &c : covered)
                    under = under || (c.picture == picture && x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1);
                if (!under) colours.insert(row[(size_t)x]);
            }
        }
        EXPECT_LE(colours.size(), 2u) << "more than the strip and the outlines";
        CloseKavorPic(picture, 0);
    }
}
