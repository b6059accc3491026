// The hover titles of the demo set's screen descriptions: each one says what
// its gadget does, read back from the files through the client's own string
// table, so that a newcomer's first look at each screen reads sensibly.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/shareddemo.h"
#include "common/testutil.h"
#include "formats.h"
#include "kit.h"
#include "platform/catalog.h"
#include "platform/datakit.h"
#include "rect.h"
#include "gfx/font.h"
#include "ui/gadgets.h"

using namespace datakit;
using vektest::Bytes;
using formats::Rect;
using formats::RectAt;
using vektest::ReadBytes;

namespace {

// What the title over each gadget must say, by screen file and return code
// ("#n" for the numbered gadget n, "" for the title that is a click area).
struct ScreenHints {
    // Name of a screen description under Data/screendat; it is matched as a string against each
    // plan's layout file, so a row for a file that no plan lists is reported only by the final
    // loop of the first test.
    const char *file;
    // Pairs of code label and expected text. The labels take the form CodeLabel produces: four
    // characters kept as they stand, trailing space included as in "MAP ". The pairs are loaded
    // into a map, so their order is free, and a repeated code in one file keeps only its last
    // text.
    std::vector<std::pair<std::string, std::string>> hints;
};

// Checked in both directions: each title must find its row here, and each row must be met by some
// title. Screens with identical gadgets, such as the four town files, need a row set each.
const ScreenHints kExpected[] = {
    {"BTTextBox.dat", {{"UP00", "scroll up"}, {"DO00", "scroll down"}, {"INFO", "help on this screen"},
        {"EXIT", "leave this screen"}, {"GAD1", "turn the page"}, {"GAD2", "turn the page"},
        {"GAD3", "turn the page"}, {"GAD4", "turn the page"}, {"GAD5", "turn the page"}, {"GAD6", "turn the page"}}},
    {"Bau.dat", {{"RE00", "next"}, {"LE00", "previous"}, {"OK00", "Order"}, {"ABRI", "demolition"},
        {"BA00", "building site"}, {"INFO", "help on this screen"}, {"OKOK", "keep the changes"},
        {"EXIT", "discard the changes"}, {"UP00", "scroll up"}, {"UP01", "scroll down"}}},
    {"Berichte.dat", {{"BU00", "country"}, {"BU01", "harvest"}, {"BU02", "buildings"}, {"BU03", "taxes"},
        {"BU04", "research"}, {"BU05", "trade"}, {"UP00", "scroll up"}, {"DO00", "scroll down"},
        {"EXIT", "leave this screen"}}},
    {"ChooseBox.dat", {{"UP00", "scroll up"}, {"DO00", "scroll down"}, {"INFO", "help on this screen"},
        {"OKOK", "accept"}, {"EXIT", "cancel"}}},
    {"Diplomatie0.dat", {{"DO10", "scroll down"}, {"UP10", "scroll up"}, {"EXIT", "leave this screen"}}},
    {"Diplomatie1.dat", {{"BL01", "decrease"}, {"BR01", "increase"}, {"BL02", "decrease"}, {"BR02", "increase"},
        {"BL03", "decrease"}, {"BR03", "increase"}, {"BU20", "send"}, {"BU21", "received offers"},
        {"BU22", "business contracts"}, {"BU23", "clear the selection"}, {"DO20", "scroll down"},
        {"UP20", "scroll up"}, {"DO21", "scroll down"}, {"UP21", "scroll up"}, {"EXIT", "leave this screen"}}},
    {"Diplomatie2.dat", {{"BU30", "Vassalshipcontract"}, {"BU31", "not available"},
        {"BU32", "other contracts"}, {"DO30", "scroll down"}, {"UP30", "scroll up"}, {"DO31", "scroll down"},
        {"UP31", "scroll up"}, {"EXIT", "leave this screen"}}},
    {"Diplomatie3.dat", {{"BU31", "cancel contracts"}, {"LE30", "previous"}, {"RE30", "next"},
        {"DO30", "scroll down"}, {"UP30", "scroll up"}, {"EXIT", "leave this screen"}}},
    {"Diplomatie5.dat", {{"LE40", "previous"}, {"RE40", "next"}, {"BU41", "discard the letter"},
        {"DO40", "scroll down"}, {"UP40", "scroll up"}, {"DO41", "scroll down"}, {"UP41", "scroll up"},
        {"EXIT", "leave this screen"}, {"BU40", "send the letter"}}},
    {"DiplomatieMain.dat", {{"EXIT", "leave this screen"}}},
    {"Forschung.dat", {{"#0", "astronomy"}, {"#1", "alchemy"}, {"#2", "biology"}, {"#3", "theology"},
        {"#4", "healing"}, {"#5", "art of battle"}, {"#6", "technics"}, {"EXIT", "back to the residence"}}},
    {"ForschungReq.dat", {{"UP00", "scroll up"}, {"DO00", "scroll down"}, {"INFO", "help on this screen"},
        {"OKOK", "accept"}, {"EXIT", "cancel"}}},
    {"Geheim.dat", {{"EXIT", "back to the barracks"}}},
    {"Goetter.dat", {{"GOE0", "god of war"}, {"GOE1", "god of peace"}, {"GOE2", "god of fecundity"},
        {"GOE3", "god of fire"}, {"GOE4", "god of water"}, {"GOE5", "god of earth"}, {"GOE6", "god of wind"},
        {"GOE7", "god of agriculture"}, {"GOE8", "god of animal husbandry"}, {"GOE9", "god of mining"},
        {"INFO", "help on this screen"}, {"UP00", "scroll up"}, {"DO00", "scroll down"},
        {"OKOK", "choose this god"}, {"EXIT", "leave this screen"}}},
    {"Hafen.dat", {{"KONT", "trade office"}, {"SCHI", "shipyard"}, {"REPA", "repair"}, {"STAD", "go to the town"}}},
    {"HafenSchiffeReq.dat", {{"D100", "scroll down"}, {"U100", "scroll up"}, {"D101", "scroll down"},
        {"U101", "scroll up"}, {"OK00", "accept"}, {"EXIT", "cancel"}}},
    {"HafenSchiffsRepReq.dat", {{"L100", "decrease"}, {"R100", "increase"}, {"OK00", "accept"},
        {"INFO", "help on this screen"}, {"D100", "scroll down"}, {"U100", "scroll up"}, {"EXIT", "cancel"}}},
    {"Handel.dat", {{"LE00", "decrease"}, {"RE00", "increase"}, {"LE10", "decrease"}, {"RE10", "increase"},
        {"LE11", "decrease"}, {"RE11", "increase"}, {"LE20", "decrease"}, {"RE20", "increase"}, {"LE21", "decrease"},
        {"RE21", "increase"}, {"OK00", "purchase"}, {"OK01", "purchase"}, {"OK20", "sell"}, {"UP00", "scroll up"},
        {"DO00", "scroll down"}, {"UP11", "scroll up"}, {"DO11", "scroll down"}, {"UP20", "scroll up"},
        {"DO20", "scroll down"}, {"OKOK", "keep the changes"}, {"EXIT", "discard the changes"}}},
    {"KarawaneReq.dat", {{"DO00", "scroll down"}, {"EXIT", "leave this screen"}, {"LEFT", "previous"},
        {"OKOK", "accept"}, {"RIGH", "next"}, {"UP00", "scroll up"}, {"INFO", "help on this screen"}}},
    {"Karte.dat", {{"UPGO", "scroll up"}, {"DOWN", "scroll down"}, {"LEFT", "move"}, {"RIGH", "move"},
        {"UPG1", "scroll up"}, {"DOW1", "scroll down"}, {"SLUP", "scroll up"}, {"SLDO", "scroll down"},
        {"FORW", "figure list"}, {"BUT1", "army"}, {"BUT2", "ship"}, {"BUT3", "settler"}, {"BUT4", "scout"},
        {"BUT5", "specialists"}, {"GREN", "Owner"}, {"ROHS", "raw materials"}, {"SYMB", "name"},
        {"INFO", "help on this screen"}, {"EXIT", "leave this screen"}}},
    {"Karte1024.dat", {{"UPGO", "scroll up"}, {"DOWN", "scroll down"}, {"LEFT", "move"}, {"RIGH", "move"},
        {"UPG1", "scroll up"}, {"DOW1", "scroll down"}, {"SLUP", "scroll up"}, {"SLDO", "scroll down"},
        {"FORW", "figure list"}, {"BUT1", "army"}, {"BUT2", "ship"}, {"BUT3", "settler"}, {"BUT4", "scout"},
        {"BUT5", "specialists"}, {"GREN", "Owner"}, {"ROHS", "raw materials"}, {"SYMB", "name"},
        {"INFO", "help on this screen"}, {"EXIT", "leave this screen"}}},
    {"KarteArbeiterReq.dat", {{"AUTO", "automatic"}, {"INFO", "help on this screen"}, {"EXIT", "leave this screen"}}},
    {"KarteArbeiterReq1024.dat", {{"AUTO", "automatic"}, {"INFO", "help on this screen"},
        {"EXIT", "leave this screen"}}},
    {"KarteMenu2.dat", {{"FORW", "figure list"}, {"UPG1", "scroll up"}, {"DOW1", "scroll down"},
        {"SLUP", "scroll up"}, {"SLDO", "scroll down"}, {"BUT1", "army"}, {"BUT2", "ship"}, {"BUT3", "settler"},
        {"BUT4", "scout"}, {"BUT5", "specialists"}}},
    {"Kaserne.dat", {{"ARTI", "check artillery"}, {"INFA", "check infantry"}, {"KAVA", "check cavalry"},
        {"TRAI", "train the army"}, {"SCHM", "weapons and armours"}, {"GEHE", "secret service"},
        {"KART", "study map"}, {"STAD", "go back to town"}}},
    {"KaserneReq1.dat", {{"L100", "decrease percentage"}, {"R100", "increase percentage"}, {"L101", "decrease units"},
        {"R101", "increase units"}, {"U100", "scroll up"}, {"D100", "scroll down"}, {"U101", "scroll up"},
        {"D101", "scroll down"}, {"B100", "found a new army"}, {"B101", "add an army part"},
        {"B102", "join two armies"}, {"B103", "split off a part"}, {"B104", "disband the army"},
        {"B105", "add recruits to a part"}, {"B106", "rename"}, {"INF1", "show info"}, {"OK01", "accept changes"},
        {"EXIT", "exit"}}},
    {"KaserneReq2.dat", {{"L200", "decrease rounds"}, {"R200", "increase rounds"}, {"B200", "start the training"},
        {"B201", "stop the training"}, {"U200", "scroll up"}, {"D200", "scroll down"}, {"U201", "scroll up"},
        {"D201", "scroll down"}, {"INF2", "show info"}, {"OK02", "accept changes"}, {"EXIT", "exit"}}},
    {"KaserneReq3.dat", {{"B100", "equip with this item"},
        {"B101", "take the item away"}, {"CYCL", "show the next value"}, {"U300", "scroll up"},
        {"D300", "scroll down"}, {"U301", "scroll up"}, {"D301", "scroll down"}, {"INF3", "show info"},
        {"OK03", "accept changes"}, {"EXIT", "exit"}}},
    {"KornLager.dat", {{"", "divide the grain"}, {"EXIT", "back to the town"}, {"TOWN", "go to the town"}}},
    {"KornLagerReq.dat", {{"UP00", "more seed"}, {"DO00", "less seed"}, {"UP01", "more grain in stock"},
        {"DO01", "less grain in stock"}, {"UP02", "more grain for people"}, {"DO02", "less grain for people"},
        {"INFO", "help on this screen"}, {"OKOK", "keep this division"}, {"EXIT", "cancel"}}},
    {"Lager.dat", {{"EXIT", "leave the store room"}}},
    {"LagerReq.dat", {{"OKOK", "accept"}, {"EXIT", "cancel"}}},
    {"Luxus.dat", {{"LE00", "less"}, {"RE00", "more"}, {"UP00", "scroll up"}, {"DO00", "scroll down"},
        {"OKOK", "keep the changes"}, {"EXIT", "discard the changes"}}},
    {"Nachrichten.dat", {{"BU00", "battles"}, {"BU01", "cities"}, {"BU02", "ships"}, {"FORW", "next fight"},
        {"BACK", "previous fight"}, {"AUGE", "battle"}, {"UP00", "scroll up"}, {"DO00", "scroll down"},
        {"INFO", "help on this screen"}, {"EXIT", "leave this screen"}}},
    {"Optionen0.dat", {{"INFO", "help on this page"}, {"NEXT", "next option page"}, {"PREV", "previous option page"},
        {"OKOK", "keep the settings"}, {"EXIT", "discard the settings"}}},
    {"Optionen1.dat", {{"INFO", "help on this page"}, {"NEXT", "next option page"}, {"PREV", "previous option page"},
        {"OKOK", "keep the settings"}, {"EXIT", "discard the settings"}}},
    {"Optionen3.dat", {{"INFO", "help on this page"}, {"NEXT", "next option page"}, {"PREV", "previous option page"},
        {"OKOK", "keep the settings"}, {"EXIT", "discard the settings"}}},
    {"Residenz1.dat", {{"DIPL", "diplomacy"}, {"DOWN", "fetch the new turn"}, {"EXIT", "leave this screen"},
        {"MAP ", "map of the realm"}, {"MESS", "report"}, {"OPTI", "options"}, {"REGI", "registration"},
        {"REPO", "battle news"}, {"RESA", "research"}, {"SPEC", "specialists"}, {"STAT", "statistics"},
        {"TAX ", "taxes"}, {"TOWN", "go to the town"}, {"TREE", "family tree"},
        {"UPL ", "send the orders"}}},
    {"RuneStone.dat", {{"RUN1", "rune of the sun"}, {"RUN2", "rune of the moon"}, {"RUN3", "rune of the tree"},
        {"RUN4", "rune of the river"}, {"RUN5", "rune of the mountain"}, {"RUN6", "rune of the fire"},
        {"RUN7", "rune of the wind"}, {"RUN8", "rune of the star"}, {"RESE", "clear this row"},
        {"OKOK", "not available"}, {"INFO", "help on this screen"},
        {"EXIT", "leave this screen"}}},
    {"Spezialisten.dat", {{"NEXT", "hire the specialist"}, {"LAST", "dismiss the specialist"},
        {"UP00", "scroll up"}, {"DO00", "scroll down"}, {"UP01", "scroll up"}, {"DO01", "scroll down"},
        {"OKOK", "keep the changes"}, {"EXIT", "discard the changes"}}},
    {"Stadt.dat", {{"BAUS", "building site"}, {"EXIT", "back to the residence"}, {"NAME", "choose another town"},
        {"HAFE", "port"}, {"HARE", "luxury goods"}, {"KASE", "barracks"}, {"KOLA", "granary"},
        {"MAPL", "market place"}, {"RESI", "residence"}, {"TAVE", "tavern"}}},
    {"Stadt2.dat", {{"BAUS", "building site"}, {"EXIT", "back to the residence"}, {"NAME", "choose another town"},
        {"HAFE", "port"}, {"HARE", "luxury goods"}, {"KASE", "barracks"}, {"KOLA", "granary"},
        {"MAPL", "market place"}, {"RESI", "residence"}, {"TAVE", "tavern"}}},
    {"Stadt3.dat", {{"BAUS", "building site"}, {"EXIT", "back to the residence"}, {"NAME", "choose another town"},
        {"HAFE", "port"}, {"HARE", "luxury goods"}, {"KASE", "barracks"}, {"KOLA", "granary"},
        {"MAPL", "market place"}, {"RESI", "residence"}, {"TAVE", "tavern"}}},
    {"Stadt4.dat", {{"BAUS", "building site"}, {"EXIT", "back to the residence"}, {"NAME", "choose another town"},
        {"HAFE", "port"}, {"HARE", "luxury goods"}, {"KASE", "barracks"}, {"KOLA", "granary"},
        {"MAPL", "market place"}, {"RESI", "residence"}, {"TAVE", "tavern"}}},
    {"Stammbaum.dat", {{"EXIT", "leave this screen"}}},
    {"Statistik.dat", {{"OK01", "selection enable"}, {"XX01", "selection disable"}, {"LAST", "category remove"},
        {"BACK", "remove all"}, {"FORW", "time calibration"}, {"INFB", "legend"}, {"INFO", "help on this screen"},
        {"EXIT", "leave this screen"}}},
    {"StatistikLegende.dat", {{"EXLG", "leave this screen"}, {"EXIT", "back to the residence"},
        {"FORW", "time calibration"}, {"OK01", "selection enable"}, {"XX01", "selection disable"}}},
    {"Steuern.dat", {{"GRUN", "land tax"}, {"JUS1", "level of justice"}, {"JUS2", "level of justice"},
        {"ZOLL", "customs"}, {"HILF", "tax on resources"}, {"ZEHN", "tithe"}, {"KIRC", "church"},
        {"INFO", "help on this screen"}, {"EXIT", "keep the taxes"}}},
    {"SteuernReq1.dat", {{"EXIT", "accept"}}},
    {"SteuernReq2.dat", {{"EXIT", "accept"}}},
    {"SteuernReq3.dat", {{"EXIT", "accept"}}},
    {"SteuernReq4.dat", {{"EXIT", "accept"}}},
    {"SteuernReq5.dat", {{"EXIT", "accept"}}},
    {"Taverne.dat", {{"CHAT", "chat and letters"}, {"NETW", "network (go online)"}, {"STOR", "store room (updates)"},
        {"TEST", "pictures of Kavoria"}, {"TOWN", "go back to town"}, {"WUER", "play rune stones"},
        {"EXIT", "leave the tavern"}}},
    {"TaverneOffchatReq.dat", {{"B000", "read the chosen letter"}, {"B001", "write a letter"},
        {"B002", "sort the letters"}, {"B003", "clear the selection"}, {"U000", "scroll up"},
        {"D000", "scroll down"}, {"INF1", "help on this screen"}, {"EXIT", "close the letters"},
        {"BU40", "send the letter"}, {"BU41", "discard the letter"}}},
    {"Titel.dat", {{"NEU0", "new"}, {"LOAD", "load"}, {"SAVE", "save"}, {"BATL", "slideshow"}, {"NORM", "credits"},
        {"OPTI", "options"}}},
};

// Turns a gadget's return code, read big-endian at byte 16 of its record, into the label used as
// key in kExpected.
std::string CodeLabel(uint32_t code)
{
    // A zero top byte marks a plain number rather than four letters, so code 5 becomes "#5", as in
    // the research screen's "#0" to "#6".
    if (code < 0x01000000u) return "#" + std::to_string(code);
    std::string s(4, ' ');
    // The most significant byte comes first: i = 0 shifts by 24 and i = 3 by 0, and the char cast
    // keeps the low byte. So 0x45584954 gives 'E', 'X', 'I', 'T', which is "EXIT".
    for (int i = 0; i < 4; ++i) s[(size_t)i] = (char)(code >> (24 - 8 * i));
    return s;
}

}  // namespace

// Every title of every description names its own gadget: the gadget on show
// that it lies over, else (the map's titles, parked off the display where its
// screens draw their own panels and read no titles; the granary's click area)
// the one the plan made it for. Every gadget on show has exactly one title.
TEST(DemoHints, EveryTitleSaysWhatItsGadgetDoes)
{
    // The screen files are read from Data/screendat below this directory.
    const std::string dir = SharedDemoSet();
    // Flattened to file, then code, then text, so that each title is a map lookup; duplicate rows
    // overwrite earlier ones.
    std::map<std::string, std::map<std::string, std::string>> expected;
    for (const ScreenHints &s : kExpected)
        for (const auto &[code, text] : s.hints) expected[s.file][code] = text;
    // Records which rows some title matched, so the last loop can report rows that no title
    // reached.
    std::set<std::pair<std::string, std::string>> used;
    // Counts titles whose text was compared; the floor at the end fails a run in which plans or
    // files came up empty and nothing was really checked.
    size_t checked = 0;
    for (const vekdemo::LayoutPlan &p : vekdemo::GetPlans().layouts) {
        const std::string file = p.layout->file;
        // Skipped before its file is read, so the slot template needs no row in kExpected.
        if (p.layout->mask & (1u << KIND_SLOTS)) continue;  // the town slot template holds slots only
        SCOPED_TRACE(file);
        formats::ScreenFile f;
        // ReadScreenFile returns an error text, empty on success; on failure the ASSERT ends the
        // whole test, not just this file.
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + file), f), "");
        // Both lists hold one kind of record each, in file order; index t of titles lines up with
        // p.titles[t].
        const std::vector<Bytes> &titles = f.records[KIND_TITLEBAR], &gadgets = f.records[KIND_GADGET];
        // The sizes must match, because p.titles[t] is read below for any title that lies over no
        // gadget.
        ASSERT_EQ(titles.size(), p.titles.size());
        // A gadget whose 16-bit flag word at byte 6 has bit 0x02 set is treated as not on show: it
        // is neither matched to titles nor required to have one.
        auto shown = [&](size_t g) { return !(formats::BE16(gadgets[g], 6) & 0x02); };
        // Counts, per gadget index, how many titles lie exactly over it; only shown gadgets are
        // checked after the loop.
        std::vector<int> titlesOver(gadgets.size(), 0);
        for (size_t t = 0; t < titles.size(); ++t) {
            // The text ID sits at byte 8 of the title record.
            const uint32_t id = formats::BE32(titles[t], 8);
            // These records are neither matched to a gadget nor counted in checked.
            if (id == 0 || id == vekdemo::TITLE_HEAD) continue;  // the records that end the list and name its band
            int g = -1;
            // Picks the first shown gadget whose rectangle (byte 8) equals the title's rectangle
            // (byte 0) exactly. Overlap is not enough, and the g < 0 condition stops the search at
            // the first hit.
            for (size_t k = 0; k < gadgets.size() && g < 0; ++k)
                if (shown(k) && RectAt(titles[t], 0) == RectAt(gadgets[k], 8)) g = (int)k;
            if (g >= 0) {
                ++titlesOver[(size_t)g];
            } else {
                // Falls back to the gadget the plan made this title for. That may be -1, meaning
                // no gadget, which yields the "" code of the granary's click area.
                g = p.titles[t].gadget;
                // Guards the index before gadgets[g] is read for its code.
                ASSERT_LT(g, (int)gadgets.size());
                // If the planned gadget is on show, the title should have matched it exactly
                // above; reaching this line means its rectangle drifted from the gadget's.
                EXPECT_FALSE(g >= 0 && shown((size_t)g)) << "title " << t << " lies off its gadget";
            }
            // Example: a title over the gadget with code 0x45584954 looks up "EXIT"; with g = -1
            // it looks up "".
            const std::string code = g < 0 ? "" : CodeLabel(formats::BE32(gadgets[(size_t)g], 16));
            SCOPED_TRACE("title " + std::to_string(t) + " for \"" + code + "\"");
            // operator[] creates an empty inner map for a file that has no row, so each title of
            // such a file fails below. The empty map adds no rows to the final check.
            const auto it = expected[file].find(code);
            if (it == expected[file].end()) {
                // The continue skips the text comparison and leaves used and checked untouched.
                ADD_FAILURE() << "a title no row expects";
                continue;
            }
            // The client's string table is compared exactly, case included, so "Order" and "order"
            // differ.
            EXPECT_EQ(std::string(GetStringFromID(id)), it->second) << "text ID " << id;
            used.insert({file, code});
            ++checked;
        }
        // Each gadget on show needs exactly one title over it: 0 leaves it without hover text, and
        // 2 means two titles share its rectangle.
        for (size_t g = 0; g < gadgets.size(); ++g) {
            if (!shown(g)) continue;
            EXPECT_EQ(titlesOver[g], 1) << "gadget " << CodeLabel(formats::BE32(gadgets[g], 16));
        }
    }
    // The reverse direction: a row whose file has no plan, or whose gadget never got a matching
    // title, is reported here with its expected text.
    for (const auto &[file, rows] : expected)
        for (const auto &[code, text] : rows)
            EXPECT_TRUE(used.count({file, code})) << file << " \"" << code << "\" (" << text << ") has no title";
    // Floor on compared titles; see checked above.
    EXPECT_GT(checked, 300u);
}

// A title is printed centred into the band of the top strip (the one the
// description's head entry names, else the one every screen shares) in the
// large font and cut at the band's ends: each must fit, or a newcomer reads
// half a sentence. The map's screens print no titles.
TEST(DemoHints, EveryTitleFitsItsBand)
{
    const std::string dir = SharedDemoSet();
    // The large font the titles print in; the test stops if it cannot be opened.
    TextFont *font = OpenDiskFont((dir + "/Fonts/KavorC1.fnt").c_str());
    ASSERT_NE(font, nullptr);
    // A zeroed RastPort with only Font set is enough for TextLength to measure text in that font.
    RastPort rp{};
    rp.Font = font;
    // The band every screen uses unless its description's head record names its own.
    const Rechteck shared = TitleBarArea(nullptr);
    size_t checked = 0;
    for (const vekdemo::LayoutPlan &p : vekdemo::GetPlans().layouts) {
        const std::string file = p.layout->file;
        // compare(0, 5, "Karte") is true for every file whose name starts with "Karte", which
        // takes in the map's request and menu files as well as both map screens.
        if (file.compare(0, 5, "Karte") == 0 || (p.layout->mask & (1u << KIND_SLOTS))) continue;
        SCOPED_TRACE(file);
        formats::ScreenFile f;
        ASSERT_EQ(formats::ReadScreenFile(ReadBytes(dir + "/Data/screendat/" + file), f), "");
        const std::vector<Bytes> &titles = f.records[KIND_TITLEBAR];
        // Required because titles[0] is read next to look for a head record.
        ASSERT_FALSE(titles.empty());
        // The edges are inclusive, so a band from x 10 to x 109 is 100 pixels wide.
        LONG width = shared.X1 - shared.X0 + 1;
        size_t first = 0;
        // A head record narrows the band to its own: its 16-bit x edges at bytes 0 and 4 give the
        // width, inclusive as above.
        if (formats::BE32(titles[0], 8) == vekdemo::TITLE_HEAD) {
            width = formats::BE16(titles[0], 4) - formats::BE16(titles[0], 0) + 1;
            // Starting at 1 keeps the head, which names the band rather than carrying a title,
            // from being measured.
            first = 1;
        }
        for (size_t t = first; t < titles.size(); ++t) {
            const uint32_t id = formats::BE32(titles[t], 8);
            // Zero-ID records carry no text and are skipped.
            if (id == 0) continue;
            const std::string text = GetStringFromID(id);
            // The pixel width of the whole string in the large font must not exceed the band,
            // because anything past its ends is cut.
            EXPECT_LE(TextLength(&rp, text.c_str(), (ULONG)text.size()), width) << "\"" << text << "\"";
            ++checked;
        }
    }
    // Closed only after every plan is measured, since the same RastPort font is used throughout.
    CloseFont(font);
    // Floor on measured titles, as in the first test.
    EXPECT_GT(checked, 300u);
}
