// A game set up from the server's first pool and a game ended: which files
// come, which go, where the dungeon lands, and the question at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/gamefixture.h"
#include "common/killtrace.h"
#include "common/testutil.h"
#include "world/cultivation.h"
#include "world/hex.h"
#include "world/mapinfo.h"
#include "platform/gamevalues.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/system.h"
#include "store/store.h"
#include "turn/gameinit.h"
#include "transportfixture.h"
#include "ui/dialogfixture.h"

namespace {

using vektest::Bytes;

// The player's id: SetUp puts it in PlayerInfo.SpielerID, Hex makes it the default owner, and the
// first test expects it as the origin of every stock entry.
constexpr ULONG ICH = 7;
// The terrain kinds the pools are built from. In the dungeon cases below, a grass neighbour is a
// fit place and a water or city neighbour is not.
constexpr UWORD WASSER = 23, STADT = 1, GRAS = 12;

// The record is zeroed first, so every field not set here starts at zero, Spezial included. That
// is why the dungeon mark read back later can only come from the set-up.
MapEntry Hex(LONG x, LONG y, UWORD art, ULONG besitzer = ICH)
{
    MapEntry e;
    std::memset(&e, 0, sizeof e);
    e.X = (ULONG)x, e.Y = (ULONG)y, e.Art = art, e.BesitzerID = besitzer;
    return e;
}

// The record is taken by value, so the caller's copy keeps its head. The length in the head counts
// the body only: the record's size less its chunk head.
template <class T> void Chunk(ULONG num, T record)
{
    record.Head = {ChunkIDOf(num), VERSION_V001, (ULONG)(sizeof(T) - sizeof(st_ChunkHead))};
    vektest::InsPool(&record, POOL_IN);
}

// The buffer is zeroed and one byte longer than head plus records. The head's length counts the
// records alone; for the default start that is seven records, the capital and its six neighbours.
void Pmap(const std::vector<MapEntry> &hexe)
{
    Bytes b(sizeof(st_ChunkHead) + hexe.size() * sizeof(MapEntry) + 1, 0);
    st_ChunkHead h{ID_PMAP, VERSION_V001, (ULONG)(hexe.size() * sizeof(MapEntry))};
    std::memcpy(b.data(), &h, sizeof h);
    // The records travel little-endian, as the tile files keep them.
    std::memcpy(b.data() + sizeof h, hexe.data(), hexe.size() * sizeof(MapEntry));
    // The swap works on the buffer's copy, so hexe itself keeps host order.
    WendeMapEntries(b.data() + sizeof h, (ULONG)hexe.size());
    vektest::InsPool(b.data(), POOL_IN);
}

// One map with one extension record. The head's length is the two bytes from AnzKarten on plus the
// extension; three raw bytes follow the header and the rest stays zero.
void Bmap()
{
    Bytes b(sizeof(st_BMAP) + sizeof(st_BMAP_EXT) + 1, 0);
    st_BMAP m;
    m.Head = {ID_BMAP, VERSION_V001, (ULONG)(2 + sizeof(st_BMAP_EXT))};
    m.AnzKarten = 1;
    std::memcpy(b.data(), &m, sizeof m);
    b[sizeof m] = 1, b[sizeof m + 1] = 1, b[sizeof m + 2] = 0xFF;
    vektest::InsPool(b.data(), POOL_IN);
}

// The six neighbours of a capital in the order the dungeon looks at them.
std::vector<HexPos> Nachbarn(HexPos c)
{
    std::vector<HexPos> v;
    // Indexes into Erststart::nachbarn and into a case's moeglich set refer to this order of
    // directions.
    for (int r : {HEX_NO, HEX_SO, HEX_S, HEX_SW, HEX_NW, HEX_N}) v.push_back(WeltNachbar(c, r));
    return v;
}

// By default the capital is at 120,60 with an IMAP, and the only grass neighbour is index 4
// (HEX_NW).
struct Erststart {
    HexPos capital = {120, 60};
    bool imap = true;
    std::vector<UWORD> nachbarn = {WASSER, WASSER, WASSER, WASSER, GRAS, WASSER};
    std::vector<HexPos> weitere;  // more grass hexes of the world, nobody's
};

// Puts a whole first pool into POOL_IN: the optional IMAP with world size and capital, the PMAP,
// the BMAP, an empty GEBA and a LAND chunk. GameInit then reads them back.
void ErstenZugSchreiben(const Erststart &s)
{
    st_IMAP imap;
    std::memset(&imap, 0, sizeof imap);
    imap.SizeX = 12800, imap.SizeY = 6400, imap.X_Capital = (ULONG)s.capital.x, imap.Y_Capital = (ULONG)s.capital.y;
    // Leaving imap false drops the world chunk; WithoutAWorldTheTilesStay uses this to make
    // GameInit fail.
    if (s.imap) Chunk(CN_IMAP, imap);
    std::vector<MapEntry> hexe = {Hex(s.capital.x, s.capital.y, STADT)};
    const auto n = Nachbarn(s.capital);
    // s.nachbarn needs at least six entries, one per direction from Nachbarn.
    for (size_t i = 0; i < n.size(); ++i) hexe.push_back(Hex(n[i].x, n[i].y, s.nachbarn[i]));
    for (HexPos w : s.weitere) hexe.push_back(Hex(w.x, w.y, GRAS, 0));
    Pmap(hexe);
    Bmap();
    st_GEBA g;
    std::memset(&g, 0, sizeof g);
    Chunk(CN_GEBA, g);
    const st_LAND land = vektest::LandChunk(10000, 5, 0);
    vektest::InsPool(&land, POOL_IN);
}

// Each test runs with the game's folders, player ICH, dice seeded with 4 and the game name in
// preference 10. The PlayerInfo seen at construction is kept in alt, and TearDown puts it back.
class Spielstart : public testing::Test {
protected:
    vektest::ScratchDir dir;
    st_PlayerInfo alt = PlayerInfo;
    void SetUp() override
    {
        for (const char *d : {"Data/POP3In", "Data/POP3Out", "Data/MailIn", "Data/MailOut", "Data/Cities", "Map"})
            vektest::MakeDirs(d);
        PlayerInfo.SpielerID = ICH;
        WuerfelSeed(4);
        ASSERT_TRUE(CheckPrefsWriteText(10, "Neuland"));
    }
    void TearDown() override { PlayerInfo = alt; }
    // A missing preference fails the test and reads as 0.
    ULONG Pref(UWORD id)
    {
        ULONG v = 0;
        EXPECT_TRUE(CheckPrefsRead(id, &v));
        return v;
    }
};

TEST_F(Spielstart, FirstPoolBecomesAPlayableStart)
{
    // Leftovers of an earlier game.
    for (const char *f : {"Map/M_5_5.map", "Map/B_5_5.map", "Data/Cities/Alt.vek", "Data/MailIn/1.smal",
                          "Data/MailOut/2.smal", "Data/IAnmeldung.vek", "Data/HiScore.dat", "Data/Waren.dat",
                          "Data/BauScreenGeb.dat", "Data/WarenChunk.vek"})
        vektest::WriteBytes(f, Bytes(30, 1));
    // The default start, so one grass neighbour is there for the dungeon.
    ErstenZugSchreiben({});
    EXPECT_TRUE(GameInit(POOL_IN));
    // The same leftovers minus WarenChunk.vek: that file is not removed but rewritten with fresh
    // stock.
    for (const char *f : {"Map/M_5_5.map", "Map/B_5_5.map", "Data/Cities/Alt.vek", "Data/MailIn/1.smal",
                          "Data/MailOut/2.smal", "Data/IAnmeldung.vek", "Data/HiScore.dat", "Data/Waren.dat",
                          "Data/BauScreenGeb.dat"})
        EXPECT_FALSE(vektest::Exists(f)) << f;
    // The capital's position reaches MapPrefs.vek from the IMAP chunk.
    st_MREF *m = (st_MREF *)LoadChunk2Mem(ID_MREF, "./Data/MapPrefs.vek");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(+m->X_Capital, 120u);
    FreeVec(m);
    EXPECT_TRUE(vektest::Exists("Map/M_1_1.map"));
    EXPECT_TRUE(vektest::Exists("Map/B_1_1.map"));
    EXPECT_TRUE(vektest::Exists("Data/Gebaeude.dat"));
    // Exactly the four stock entries, whatever the file held.
    Bytes waren = vektest::ReadBytes("Data/WarenChunk.vek");
    // The 30 junk bytes are gone; the rewritten file has a fixed size.
    EXPECT_EQ(waren.size(), 158u);
    st_WARE *w = (st_WARE *)LoadChunk2Mem(ID_WARE, "./Data/WarenChunk.vek");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->AnzWaren, 4);
    st_WARE_EXT e[4];
    std::memcpy(e, (UBYTE *)w + sizeof(st_WARE), sizeof e);
    const ULONG typ[4][2] = {{98, 400}, {99, 250}, {12, 1000}, {78, 1000}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(+e[i].WarenTyp, typ[i][0]);
        EXPECT_EQ(+e[i].WarenAnzahl, typ[i][1]);
        EXPECT_EQ(+e[i].Info, 5);
        EXPECT_EQ(+e[i].Herkunft, ICH);
    }
    FreeVec(w);
    EXPECT_EQ(+PlayerInfo.AktStadtID, (ULONG)-2);
    EXPECT_STREQ(PlayerInfo.Spielname, "Neuland");
    // Preference 37 is 1 whenever the dungeon test finds a dungeon placed, and the default start
    // has one fit hex.
    EXPECT_EQ(Pref(37), 1u);
    EXPECT_EQ(Pref(PREF_ARBEITER), 1000u);  // no worked fields yet
}

TEST_F(Spielstart, WithoutAWorldTheTilesStay)
{
    // The bytes all set to 3 let the test see any rewrite of these tiles.
    vektest::WriteBytes("Map/M_5_5.map", Bytes(TEIL_BYTES, 3));
    vektest::WriteBytes("Map/B_5_5.map", Bytes(400, 3));
    // Preference 37 starts at 0 and the MREF is written beforehand, so only the missing IMAP
    // differs from a good start.
    ASSERT_TRUE(CheckPrefsWrite(37, 0));
    Erststart s;
    s.imap = false;
    vektest::SchreibeMref(120, 60);
    ErstenZugSchreiben(s);
    EXPECT_FALSE(GameInit(POOL_IN));
    EXPECT_EQ(vektest::ReadBytes("Map/M_5_5.map"), Bytes(TEIL_BYTES, 3));
    EXPECT_EQ(vektest::ReadBytes("Map/B_5_5.map"), Bytes(400, 3));
    // The tile the PMAP records fall in (120 / 80 = 1, 60 / 40 = 1) is written before the failure.
    EXPECT_TRUE(vektest::Exists("Map/M_1_1.map"));  // what PMAP carries is written all the same
}

TEST_F(Spielstart, DungeonBesideTheCapital)
{
    const UWORD W = WASSER, S = STADT, G = GRAS;
    // Each case runs with dice seeds 1 to 3. Whichever neighbour is picked must be one of
    // moeglich.
    struct Fall {
        const char *name;
        HexPos capital;
        std::vector<UWORD> nachbarn;
        std::set<int> moeglich;  // indexes into the six neighbours; empty: none
    } faelle[] = {
        {"no fit hex", {120, 60}, {W, S, W, W, W, S}, {}},
        {"one fit hex", {120, 60}, {W, W, W, W, G, W}, {4}},
        {"one fit hex, odd column", {121, 60}, {W, G, W, W, W, W}, {1}},
        {"two fit hexes", {120, 60}, {G, W, W, G, W, W}, {0, 3}},
        {"capital at the world's corner", {0, 0}, {W, W, W, W, G, W}, {4}},
    };
    for (const Fall &f : faelle) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(f.name) + " seed " + std::to_string(seed));
            vektest::ScratchDir inner;
            // A fresh scratch folder per case and seed; SetUp runs again so folders, player and
            // preference file are new each time.
            SetUp();
            // Preferences 37 to 39 are set to a stale dungeon at 5,6, so the empty case checks
            // that the set-up clears them.
            ASSERT_TRUE(CheckPrefsWrite(37, 0) && CheckPrefsWrite(38, 5) && CheckPrefsWrite(39, 6));
            Erststart s;
            s.capital = f.capital, s.nachbarn = f.nachbarn;
            ErstenZugSchreiben(s);
            WuerfelSeed(seed);
            // The result is ignored; the case is judged by the preferences and the tile.
            GameInit(POOL_IN);
            const auto n = Nachbarn(f.capital);
            if (f.moeglich.empty()) {
                // A new game has no dungeon: nothing of an earlier one is left.
                EXPECT_EQ(Pref(37), 0u);
                EXPECT_EQ(Pref(38), 0u);
                EXPECT_EQ(Pref(39), 0u);
                continue;
            }
            EXPECT_EQ(Pref(37), 1u);
            // Stays -1 when 38/39 match no neighbour; moeglich never holds -1, so that fails.
            int gewaehlt = -1;
            for (int i = 0; i < 6; ++i)
                if (Pref(38) == (ULONG)n[(size_t)i].x && Pref(39) == (ULONG)n[(size_t)i].y) gewaehlt = i;
            EXPECT_TRUE(f.moeglich.count(gewaehlt)) << gewaehlt;
            // The tile holding it carries the mark.
            const HexPos d = n[(size_t)std::max(gewaehlt, 0)];
            // Tiles are 80 columns by 40 rows, e.g. a hex at 121,59 lies in M_1_1 at column 41,
            // row 19.
            Bytes teil = vektest::ReadBytes("Map/M_" + std::to_string(d.x / 80) + "_" + std::to_string(d.y / 40) + ".map");
            ASSERT_EQ(teil.size(), TEIL_BYTES);
            MapEntry e;
            // Each record takes 22 bytes and a row 1760 (80 × 22); for 121,59 that is 41 × 22 + 19
            // × 1760 = 34342. The record is stored swapped, so it is turned back before reading.
            std::memcpy(&e, teil.data() + (d.x % 80) * 22 + (d.y % 40) * 1760, sizeof e);
            WendeMapEntries(&e, 1);
            // Bit 2 of Spezial is the dungeon mark; Hex left it clear.
            EXPECT_EQ(e.Spezial & 2u, 2u);
        }
    }
}

// Two fit hexes for the dungeon, and the hexes a half-written position of an
// earlier attempt points at: the world's corner and the top row above each
// neighbour of the capital.
Erststart ZweiMoeglichkeiten()
{
    Erststart s;
    // Grass at neighbour indexes 0 and 3, so the dice choose between two places.
    s.nachbarn = {GRAS, WASSER, WASSER, GRAS, WASSER, WASSER};
    s.weitere.push_back({0, 0});
    // Ownerless grass with y 0 above each neighbour, plus 0,0, so a position cut off halfway still
    // lands on a hex that could be marked.
    for (HexPos n : Nachbarn(s.capital)) s.weitere.push_back({n.x, 0});
    return s;
}

// A set-up killed at any file change (a power cut) and run again equals one
// uninterrupted set-up with the same dice: whatever dungeon the cut-off
// attempt chose, or half wrote, never shows in the new tiles.
TEST_F(Spielstart, KilledAtEveryWriteAndRunAgainEqualsOneSetUp)
{
    if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
    const Erststart s = ZweiMoeglichkeiten();
    // prepare brings back the same player, folders, pool and dice before each run.
    auto prepare = [&] {
        PlayerInfo = alt;
        SetUp();
        ErstenZugSchreiben(s);
        WuerfelSeed(2);
    };
    // Returns 1 whatever GameInit gives; the kill loop compares files, not results.
    auto run = [] {
        GameInit(POOL_IN);
        return 1;
    };
    std::vector<std::pair<std::string, std::string>> reference;
    {
        vektest::ScratchDir inner(vektest::KillLoopParent());
        prepare();
        ASSERT_TRUE(GameInit(POOL_IN));
        // The file tree of one uninterrupted set-up is what every later run must match.
        reference = turntest::Tree();
    }
    int total = 0;
    {
        vektest::ScratchDir inner(vektest::KillLoopParent());
        prepare();
        // Counted call by call, with no file changing while a preference
        // written before it is not yet on the disk.
        const vektest::KillResult whole = vektest::RunCheckingFlushes(run);
        ASSERT_TRUE(whole.finished);
        ASSERT_EQ(turntest::TreeDiff(reference, turntest::Tree()), "");
        EXPECT_EQ(whole.unflushed, std::vector<std::string>{});
        // The number of file changes the full run made gives the kill points below.
        total = whole.changes;
    }
    for (int k : vektest::TraceKillPoints(total)) {
        vektest::ScratchDir inner(vektest::KillLoopParent());
        prepare();
        // The killed run's files are left as they are; only the player and the dice are reset
        // before the retry.
        ASSERT_FALSE(vektest::RunKilledAt(k, run).finished) << "fewer file changes than counted";
        PlayerInfo = alt;
        PlayerInfo.SpielerID = ICH;
        WuerfelSeed(2);
        EXPECT_TRUE(GameInit(POOL_IN));
        ASSERT_EQ(turntest::TreeDiff(reference, turntest::Tree()), "") << "killed at file change " << k << " of " << total;
    }
    std::printf("a set-up killed at %d file changes\n", total);
}

// The sign-up keeps a set-up that failed for the player's next visit; run
// again then, with other dice, it equals one set-up with those dice.
TEST_F(Spielstart, AFailedSetUpRetriedEqualsOneSetUp)
{
    const Erststart s = ZweiMoeglichkeiten();
    // The failing attempt is seeded with 1 to 4, while both the reference and the retry use 7.
    for (unsigned erst = 1; erst <= 4; ++erst) {
        SCOPED_TRACE(erst);
        std::vector<std::pair<std::string, std::string>> reference;
        {
            vektest::ScratchDir inner;
            PlayerInfo = alt;
            SetUp();
            ErstenZugSchreiben(s);
            WuerfelSeed(7);
            ASSERT_TRUE(GameInit(POOL_IN));
            reference = turntest::Tree();
        }
        vektest::ScratchDir inner;
        PlayerInfo = alt;
        SetUp();
        ErstenZugSchreiben(s);
        // This nested folder makes GameInit fail; it is removed before the retry.
        vektest::MakeDirs("Data/Cities/Unterordner/tief");  // a folder the set-up cannot empty
        WuerfelSeed(erst);
        EXPECT_FALSE(GameInit(POOL_IN));
        std::filesystem::remove_all("Data/Cities/Unterordner");
        PlayerInfo = alt;
        PlayerInfo.SpielerID = ICH;
        WuerfelSeed(7);
        EXPECT_TRUE(GameInit(POOL_IN));
        EXPECT_EQ(turntest::TreeDiff(reference, turntest::Tree()), "");
    }
}

// ---- the end of a game ----

class Spielende : public vektest::DialogTest {
protected:
    // Besides the pictures and the dialog state, every game file is written with junk, and
    // preferences 1 and 30 plus the RoredIdez preference are set. The tests can then tell what
    // ending keeps.
    void SetUp() override
    {
        DialogTest::SetUp();
        AddPicture(66, 304, 122);
        AddPicture(153, 86, 16);
        AddPicture(154, 86, 16);
        AddPicture(77, 40, 40);
        Pattern();
        Remember();
        for (const char *d : {"Data/POP3In", "Data/POP3Out", "Data/MailIn", "Data/MailOut", "Data/Cities", "Map"})
            vektest::MakeDirs(d);
        for (const char *f : {"Data/MapPrefs.vek", "Data/SpielerList.vek", "Data/WarenChunk.vek",
                              "Data/Statistikdaten.vek", "Data/BauScreenGeb.dat", "Data/Gebaeude.dat", "Data/HiScore.dat",
                              "Data/Waren.dat", "Data/Luxus.dat", "Data/MapNames.dat", "Data/Optionen.prefs",
                              "Data/IAnmeldung.vek", "Map/M_1_1.map", "Map/B_1_1.map", "Map/C_3_3.vek",
                              "Data/Cities/Town.list", "Data/Cities/Demoburg.vek", "Data/MailIn/1.smal",
                              "Data/MailOut/2.smal", "Data/POP3In/GameChunk.vek", "Data/POP3Out/GameChunk.vek"})
            vektest::WriteBytes(f, Bytes(20, 1));
        ASSERT_TRUE(CheckPrefsWrite(1, 0x1234));
        ASSERT_TRUE(CheckPrefsWrite(30, 18));
        ASSERT_TRUE(RoredIdezPrefsWrite(0, 3));
    }
    // Every file left under Data and Map.
    std::set<std::string> Dateien()
    {
        std::set<std::string> s;
        for (const char *d : {"Data", "Map"})
            for (const auto &e : std::filesystem::recursive_directory_iterator(d))
                if (e.is_regular_file()) s.insert(e.path().string());
        return s;
    }
};

TEST_P(Spielende, OkKeepsTheOptionsAndTheScreenMode)
{
    // OK sits at 60,110 within a requester whose corner is at 168,180.
    Click(168 + 60, 180 + 110);
    EXPECT_TRUE(GameExit());
    ExpectUntouched();
    // Only the options file and a preference file remain. Preference 1 carries over, while
    // preference 30 is back to 0.
    EXPECT_EQ(Dateien(), (std::set<std::string>{"Data/Optionen.prefs", "Data/Prefs.vek"}));
    ULONG v = 0;
    EXPECT_TRUE(CheckPrefsRead(1, &v));
    EXPECT_EQ(v, 0x1234u);
    EXPECT_TRUE(CheckPrefsRead(30, &v));
    EXPECT_EQ(v, 0u);  // a fresh preference file otherwise
    EXPECT_FALSE(vektest::Exists("Data/Cities"));
}

TEST_P(Spielende, CancelKeepsNothing)
{
    // This button, at 220,110 within the requester, leaves no file at all under Data and Map.
    Click(168 + 220, 180 + 110);
    EXPECT_TRUE(GameExit());
    ExpectUntouched();
    EXPECT_EQ(Dateien(), std::set<std::string>{});
}

TEST_P(Spielende, AFolderThatCannotBeEmptiedFails)
{
    vektest::MakeDirs("Data/MailIn/Unterordner/tief");
    // Return is pressed in place of a click; the undeletable folder makes the exit fail.
    Return();
    EXPECT_FALSE(GameExit());
}

// Every Spielende test runs twice, with parameter 8 and with 32.
INSTANTIATE_TEST_SUITE_P(Depths, Spielende, ::testing::Values(8, 32));

}  // namespace
