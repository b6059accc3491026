// Preference files and the options record: golden bytes in both directions,
// damaged files, ids and modes out of range.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/filelimit.h"
#include "common/killtrace.h"
#include "common/testutil.h"
#include "platform/files.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/system.h"

using vektest::Bytes;
using vektest::ReadBytes;
using vektest::ScratchDir;
using vektest::StdoutCapture;
using vektest::WriteBytes;

namespace {

// Paths are relative to the working directory, where SetUp makes Data before each test; the
// options file shares that directory with both preference files.
const char PREFS[] = "Data/Prefs.vek";
const char BTPREFS[] = "Data/BTPrefs.vek";
const char OPTIONEN[] = "Data/Optionen.prefs";

// A fresh file as the game writes it: magic, "V001", payload length, zeros.
Bytes StandardFile(const char *magic, uint32_t size)
{
    // The buffer starts all zero, so only the 12-byte header is filled: 4 magic bytes, the version
    // "V001", then the payload length. For size 250 the payload is 238 = 0xEE, giving EE 00 00 00
    // as in the golden header; for 200 it is 188.
    Bytes b(size, 0);
    std::memcpy(b.data(), magic, 4);
    std::memcpy(b.data() + 4, "V001", 4);
    const uint32_t payload = size - 12;
    // Shifts of 0, 8, 16 and 24 put the lowest byte first, so the length is stored little-endian
    // whatever the host's byte order.
    for (int i = 0; i < 4; ++i) b[8 + i] = (uint8_t)(payload >> (8 * i));
    return b;
}

// SetUp zeroes the global records and the hook set so no value or hook from an earlier test
// reaches the next one; dir is constructed before SetUp runs, so Data is made only after it.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vektest::MakeDirs("Data");
        std::memset(&UserSystem, 0, sizeof UserSystem);
        std::memset(&PlayerInfo, 0, sizeof PlayerInfo);
        SetupSystemHooks = {};
    }
    ScratchDir dir;
};

TEST_F(PrefsTest, FirstUseCreatesTheStandardFiles)
{
    // No file exists yet, so this read builds the standard file and returns the zero its fresh
    // payload holds at id 24.
    EXPECT_EQ(CheckPrefs(24, PREFS_READ, 0), 0u);
    const Bytes golden = {'P', 'R', 'E', 'F', 'V', '0', '0', '1', 0xEE, 0x00, 0x00, 0x00};
    Bytes prefs = ReadBytes(PREFS);
    // 250 bytes are the 12-byte header plus a 238-byte payload, which is the sum of all the slot
    // widths listed further down.
    ASSERT_EQ(prefs.size(), 250u);
    EXPECT_EQ(Bytes(prefs.begin(), prefs.begin() + 12), golden);
    EXPECT_EQ(prefs, StandardFile("PREF", 250));

    EXPECT_EQ(RoredIdezPrefs(1, PREFS_READ, 0), 0u);
    Bytes bt = ReadBytes(BTPREFS);
    ASSERT_EQ(bt.size(), 200u);
    // The story file's payload is 200 - 12 = 188, which fits in the first length byte.
    EXPECT_EQ(bt[8], 188);
    EXPECT_EQ(bt, StandardFile("BTPR", 200));
}

// A new file the disk has no room for is not there afterwards, neither
// empty nor cut short (the next start would call either damaged), and the
// failed write is noted for the player.
TEST_F(PrefsTest, FirstUseOnAFullDiskLeavesNoFile)
{
    struct Row {
        const char *name;
        const char *path;
        int (*read)(UWORD id, ULONG *value);
        // Passed to WithFileLimit; 0 lets no byte be written, 100 lets the write stop part way
        // through.
        unsigned long long limit;  // bytes a file may hold
    };
    const Row rows[] = {
        {"settings, no byte", PREFS, CheckPrefsRead, 0},
        {"settings, room for 100 bytes", PREFS, CheckPrefsRead, 100},
        {"story, no byte", BTPREFS, RoredIdezPrefsRead, 0},
        {"story, room for 100 bytes", BTPREFS, RoredIdezPrefsRead, 100},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string printed;
        // The lambda's return code tells which check failed, as the message below spells out;
        // printed receives what it wrote.
        const int child = vektest::WithFileLimit(row.limit, [&] {
            TakeWriteFailure(nullptr);
            ULONG v = 0;
            if (row.read(1, &v) != 0) return 1;
            WriteFailure noted{};
            if (!TakeWriteFailure(&noted)) return 2;
            // EFBIG is the error a write past the file size limit reports, so any other error or
            // another file's name gives 3.
            return std::strstr(noted.Name, row.path) && noted.Error == EFBIG ? 0 : 3;
        }, &printed);
        EXPECT_EQ(child, 0) << "1: the read succeeded, 2: nothing noted, 3: noted for another file or reason\n"
                            << printed;
        std::string left;
        // Each entry still in Data is listed with its size, so a failure shows which file was left
        // and how much of it was written.
        for (const auto &e : std::filesystem::directory_iterator("Data"))
            left += e.path().filename().string() + " (" + std::to_string(e.file_size()) + " bytes) ";
        EXPECT_EQ(left, "");
        // Data is emptied and made again so the next row starts without a file.
        std::filesystem::remove_all("Data");
        vektest::MakeDirs("Data");
    }
}

// offset counts from the start of the file, header included; readBack is the value once cut to the
// slot's width.
struct GoldenRow {
    const char *name;
    bool story;       // BTPrefs.vek rather than Prefs.vek
    UWORD id;
    ULONG value;
    size_t offset;
    Bytes bytes;      // what the file holds there afterwards
    ULONG readBack;
};

TEST_F(PrefsTest, NumbersLieAtTheirOffsetsLittleEndian)
{
    // Rows cover both ends and the gap of each table. Writing 0xFFFFFFFF to one-byte id 4 stores
    // FF and reads back 255; 0x12345 in two-byte id 12 keeps 0x2345. In the story file flag 12
    // sits at 27 and flag 13 at 29, skipping 28.
    const GoldenRow rows[] = {
        {"sign-up state, 2 bytes first", false, 0, 0x0102, 12, {0x02, 0x01}, 0x0102},
        {"screen mode, 4 bytes", false, 1, 0x11223344, 14, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
        {"town shown last, -1 as one byte", false, 4, 0xFFFFFFFF, 26, {0xFF}, 255},
        {"player ID", false, 9, 0x01020304, 148, {0x04, 0x03, 0x02, 0x01}, 0x01020304},
        {"offers counted keeps the low bytes", false, 12, 0x12345, 196, {0x45, 0x23}, 0x2345},
        {"realm points", false, 13, 0xABCD, 198, {0xCD, 0xAB}, 0xABCD},
        {"run marker", false, 24, 1, 228, {0x01}, 1},
        {"mail date", false, 31, 0xDEADBEEF, 236, {0xEF, 0xBE, 0xAD, 0xDE}, 0xDEADBEEF},
        {"dungeon Y, the last bytes", false, 39, 0x1234, 248, {0x34, 0x12}, 0x1234},
        {"story to tell next", true, 0, 0x0A0B0C0D, 12, {0x0D, 0x0C, 0x0B, 0x0A}, 0x0A0B0C0D},
        {"bard's tale first", true, 1, 1, 16, {0x01}, 1},
        {"story flag 12 before the gap", true, 12, 7, 27, {0x07}, 7},
        {"story flag 13 after the gap", true, 13, 1, 29, {0x01}, 1},
        {"last story flag", true, 45, 9, 61, {0x09}, 9},
    };
    for (const GoldenRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Both files go so each row compares against a freshly built standard file holding only
        // this row's value.
        std::remove(PREFS);
        std::remove(BTPREFS);
        auto classic = row.story ? RoredIdezPrefs : CheckPrefs;
        // The three-argument write returns the value as passed, not the value cut to the slot.
        EXPECT_EQ(classic(row.id, PREFS_WRITE, row.value), row.value);
        Bytes expected = row.story ? StandardFile("BTPR", 200) : StandardFile("PREF", 250);
        // The expected image is the standard file with just this row's bytes laid over it.
        std::copy(row.bytes.begin(), row.bytes.end(), expected.begin() + (long)row.offset);
        EXPECT_EQ(ReadBytes(row.story ? BTPREFS : PREFS), expected);
        ULONG got = 0;
        // The two-argument read reports success as 1 and hands the value back through the pointer.
        EXPECT_EQ((row.story ? RoredIdezPrefsRead : CheckPrefsRead)(row.id, &got), 1);
        EXPECT_EQ(got, row.readBack);
        EXPECT_EQ(classic(row.id, PREFS_READ, 0), row.readBack);
    }
}

TEST_F(PrefsTest, EveryValueKeepsItsOwnBytes)
{
    // A distinct value in every slot shows any two slots that overlap.
    auto numberFor = [](UWORD id) { return 0x9E3779B1u * (id + 1u); };
    // Width 4 is taken whole because shifting 1u by 32 is undefined; for width 2 the mask is (1 <<
    // 16) - 1 = 0xFFFF.
    auto mask = [](ULONG v, int size) { return size == 4 ? v : v & ((1u << (8 * size)) - 1); };
    // Slot widths of the 40 ids, where 40 marks a text field. They add up to 238, the payload
    // length; the sum of ids 0 to 23 is 216, so id 24 starts at 12 + 216 = 228, the run marker's
    // offset.
    const int prefsSize[PREFS_COUNT] = {2, 4, 4, 4, 1, 1, 40, 40, 40, 4, 40, 4, 2, 2, 1, 1, 1, 1, 4, 4,
                                        4, 4, 4, 4, 1, 1, 2, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 2, 2};
    // Every slot is written before any is read, so a slot overlapping another would have
    // overwritten it by the time it is checked.
    for (UWORD id = 0; id < PREFS_COUNT; ++id) {
        if (prefsSize[id] == 40)
            ASSERT_EQ(CheckPrefsWriteText(id, ("text of " + std::to_string(id)).c_str()), 1);
        else
            ASSERT_EQ(CheckPrefsWrite(id, numberFor(id)), 1);
    }
    for (UWORD id = 0; id < PREFS_COUNT; ++id) {
        SCOPED_TRACE(id);
        if (prefsSize[id] == 40) {
            char *text = CheckPrefsReadText(id);
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, ("text of " + std::to_string(id)).c_str());
            FreeVec(text);
        } else {
            ULONG v = 0;
            ASSERT_EQ(CheckPrefsRead(id, &v), 1);
            EXPECT_EQ(v, mask(numberFor(id), prefsSize[id]));
        }
    }
    // Writing every slot leaves the file at its standard length.
    EXPECT_EQ(ReadBytes(PREFS).size(), 250u);

    // Story ids 0 to 45 are numbers, id 0 four bytes wide and the rest one byte; id 46 is the town
    // text.
    for (UWORD id = 0; id < 46; ++id) ASSERT_EQ(RoredIdezPrefsWrite(id, numberFor(id)), 1);
    ASSERT_EQ(RoredIdezPrefsWriteText(46, "Kavorsund"), 1);
    for (UWORD id = 0; id < 46; ++id) {
        SCOPED_TRACE(id);
        ULONG v = 0;
        ASSERT_EQ(RoredIdezPrefsRead(id, &v), 1);
        EXPECT_EQ(v, mask(numberFor(id), id == 0 ? 4 : 1));
    }
    Bytes bt = ReadBytes(BTPREFS);
    ASSERT_EQ(bt.size(), 200u);
    // Flag 12 is at 27 and flag 13 at 29, so byte 28 keeps the zero of the fresh file.
    EXPECT_EQ(bt[28], 0) << "the byte between flags 12 and 13 belongs to no value";
    // The 80-byte text field ends at 62 + 80 = 142; the bytes from there to 200 belong to no id
    // and stay zero.
    for (size_t i = 142; i < 200; ++i) EXPECT_EQ(bt[i], 0) << i;
}

TEST_F(PrefsTest, TextValues)
{
    const std::string sixty(60, 'k');
    // Id 11 is written first so the byte just after the text field, its lowest byte at 192, can
    // show that a too-long text does not run on.
    ASSERT_EQ(CheckPrefsWrite(11, 0x01020304), 1);
    // Sixty characters go into a 40-byte field at 152 to 191: the first 40 are kept, with no
    // terminator in the file.
    ASSERT_EQ(CheckPrefsWriteText(10, sixty.c_str()), 1);
    Bytes file = ReadBytes(PREFS);
    EXPECT_EQ(std::string(file.begin() + 152, file.begin() + 192), std::string(40, 'k')) << "no NUL in the file";
    EXPECT_EQ(file[192], 0x04) << "the next value is untouched";

    char *text = CheckPrefsReadText(10);
    ASSERT_NE(text, nullptr);
    // The read returns a new buffer with a NUL after the 40 characters; the caller frees it with
    // FreeVec.
    EXPECT_EQ(std::string(text), std::string(40, 'k')) << "terminated in memory";
    FreeVec(text);

    // A shorter text clears the rest of the field.
    ASSERT_EQ(CheckPrefsWriteText(10, "Nordmark"), 1);
    text = CheckPrefsReadText(10);
    EXPECT_STREQ(text, "Nordmark");
    FreeVec(text);
    file = ReadBytes(PREFS);
    // Nordmark takes 8 bytes, so everything from 160 to the end of the field must be zero again.
    for (int i = 152 + 8; i < 192; ++i) EXPECT_EQ(file[i], 0) << i;

    // The story town name: 80 bytes from offset 62, written from 40 characters.
    ASSERT_EQ(RoredIdezPrefsWriteText(46, sixty.c_str()), 1);
    Bytes bt = ReadBytes(BTPREFS);
    EXPECT_EQ(std::string(bt.begin() + 62, bt.begin() + 102), std::string(40, 'k'));
    for (int i = 102; i < 142; ++i) EXPECT_EQ(bt[i], 0) << i;
    // 120 is 62 + 58, so the z lands at index 58 of the text. The read returns all 80 bytes plus a
    // terminator, yet strlen stops at 40 because bytes 102 to 119 are still zero.
    bt[120] = 'z';  // a full 80-byte field as another writer may leave it
    WriteBytes(BTPREFS, bt);
    text = RoredIdezPrefsReadText(46);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 40u);
    EXPECT_EQ(text[58], 'z');
    EXPECT_EQ(text[80], 0);
    FreeVec(text);
}

TEST_F(PrefsTest, WrongKindOfCallIsRefused)
{
    StdoutCapture cap;
    // Ids 8 and 10 are text slots of width 40 and id 9 a number, so each call here uses the wrong
    // kind for its id; a null text is refused as well.
    EXPECT_EQ(CheckPrefs(10, PREFS_READ, 0), PREFS_FAIL) << "a text never travels as a 32-bit value";
    EXPECT_EQ(CheckPrefs(8, PREFS_WRITE, 0x1234), PREFS_FAIL);
    EXPECT_EQ(CheckPrefsReadText(9), nullptr);
    EXPECT_EQ(CheckPrefsWriteText(9, "x"), 0);
    EXPECT_EQ(CheckPrefsWriteText(10, nullptr), 0);
    // Story id 46 is the town text, so the numeric call refuses it.
    EXPECT_EQ(RoredIdezPrefs(46, PREFS_READ, 0), PREFS_FAIL);
    const std::string out = cap.Take();
    EXPECT_NE(out.find("CheckPrefs: Prefs-Wert 10 ist ein Text !"), std::string::npos) << out;
    EXPECT_NE(out.find("CheckPrefs: Prefs-Wert 9 ist kein Text !"), std::string::npos) << out;
    EXPECT_NE(out.find("CheckPrefs: Kein Text f\374r Prefs-Wert 10 !"), std::string::npos) << out;
}

TEST_F(PrefsTest, IdsAndModesOutOfRange)
{
    // The main table holds ids 0 to 39 and the story table ids 0 to 46, so 40 and 47 are the first
    // ids past each.
    struct Row {
        const char *name;
        bool story;
        UWORD id, mode;
        const char *message;
    };
    const Row rows[] = {
        {"first id past the table", false, 40, PREFS_READ, "CheckPrefs: Unbekannte Prefs-Nummer 40 !"},
        {"largest id", false, 0xFFFF, PREFS_WRITE, "CheckPrefs: Unbekannte Prefs-Nummer 65535 !"},
        {"mode 2", false, 0, 2, "CheckPrefs: Unbekannter Modus 2 !"},
        {"largest mode", false, 0, 0xFFFF, "CheckPrefs: Unbekannter Modus 65535 !"},
        {"story id past the table", true, 47, PREFS_READ, "RoredIdezPrefs: Unbekannte Prefs-Nummer 47 !"},
        {"story mode", true, 3, 7, "RoredIdezPrefs: Unbekannter Modus 7 !"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StdoutCapture cap;
        // The value 5 shows nothing is written, and the checks below show that a refused call
        // creates neither file.
        EXPECT_EQ((row.story ? RoredIdezPrefs : CheckPrefs)(row.id, row.mode, 5), PREFS_FAIL);
        EXPECT_NE(cap.Take().find(row.message), std::string::npos);
        EXPECT_FALSE(vektest::Exists(PREFS));
        EXPECT_FALSE(vektest::Exists(BTPREFS));
    }
    ULONG v = 7;
    // A refused read returns 0 and leaves the caller's variable at 7.
    EXPECT_EQ(CheckPrefsRead(40, &v), 0);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(CheckPrefsReadText(40), nullptr);
    EXPECT_EQ(RoredIdezPrefsWriteText(47, "x"), 0);
}

TEST_F(PrefsTest, AllBitsSetIsDataOnlyWhenTheCallSaysSo)
{
    // All bits set is stored as an ordinary value and read back as such, because success travels
    // in the separate return value.
    ASSERT_EQ(CheckPrefsWrite(1, 0xFFFFFFFF), 1);
    ULONG v = 0;
    EXPECT_EQ(CheckPrefsRead(1, &v), 1);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    // Without Data the file cannot be made: read and write both return 0, print the message and do
    // not create the directory.
    std::filesystem::remove_all("Data");
    StdoutCapture cap;
    EXPECT_EQ(CheckPrefsRead(1, &v), 0);
    EXPECT_EQ(CheckPrefsWrite(1, 3), 0);
    EXPECT_NE(cap.Take().find("CheckPrefs: Couldn\264t make Prefs-File !"), std::string::npos);
    EXPECT_FALSE(vektest::Exists("Data"));
}

// A good file with distinct values at the front and back of the payload.
Bytes FilledPrefs()
{
    // Values are placed at the front, middle and back of the payload: id 1 little-endian at 14 to
    // 17, id 9 at 148, id 39 at 248.
    Bytes b = StandardFile("PREF", 250);
    b[14] = 0x78;   // id 1 = 0x12345678
    b[15] = 0x56;
    b[16] = 0x34;
    b[17] = 0x12;
    b[148] = 0x2A;  // id 9 = 42
    b[248] = 0x07;  // id 39 = 7
    return b;
}

TEST_F(PrefsTest, DamagedFilesAreRewrittenAroundWhatTheyHold)
{
    struct Row {
        const char *name;
        Bytes start;
        ULONG id1, id9, id39;  // values read afterwards
        size_t sizeAfter;
        bool repairMessage;
    };
    Bytes wrongMagic = FilledPrefs();
    std::memcpy(wrongMagic.data(), "XXXX", 4);
    Bytes wrongVersion = FilledPrefs();
    wrongVersion[7] = '2';
    Bytes wrongLength = FilledPrefs();
    // 0xEF is one more than the correct length byte 0xEE.
    wrongLength[8] = 0xEF;
    const Bytes full = FilledPrefs();
    const Bytes shortFile(full.begin(), full.begin() + 100);
    const Bytes oneShort(full.begin(), full.begin() + 249);
    const Bytes headerOnly(full.begin(), full.begin() + 6);
    Bytes longFile = full;
    longFile.resize(300, 0xAB);

    // A short or badly headed file is rebuilt to 250 bytes, keeping the values whose bytes still
    // lie inside it. The 100-byte file keeps id 1 at 14 to 17 but not ids 9 or 39; six bytes keep
    // nothing. A longer file passes untouched and is not reported.
    const Row rows[] = {
        {"empty file", {}, 0, 0, 0, 250, true},
        {"half a header", headerOnly, 0, 0, 0, 250, true},
        {"short file keeps the values it holds", shortFile, 0x12345678, 0, 0, 250, true},
        {"one byte short", oneShort, 0x12345678, 42, 7, 250, true},
        {"wrong magic", wrongMagic, 0x12345678, 42, 7, 250, true},
        {"wrong version", wrongVersion, 0x12345678, 42, 7, 250, true},
        {"wrong payload length", wrongLength, 0x12345678, 42, 7, 250, true},
        {"longer file is used as it is", longFile, 0x12345678, 42, 7, 300, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(PREFS, row.start);
        StdoutCapture cap;
        ULONG v1 = 1, v9 = 1, v39 = 1;
        EXPECT_EQ(CheckPrefsRead(1, &v1), 1);
        EXPECT_EQ(CheckPrefsRead(9, &v9), 1);
        EXPECT_EQ(CheckPrefsRead(39, &v39), 1);
        const std::string out = cap.Take();
        EXPECT_EQ(v1, row.id1);
        EXPECT_EQ(v9, row.id9);
        EXPECT_EQ(v39, row.id39);
        Bytes after = ReadBytes(PREFS);
        ASSERT_EQ(after.size(), row.sizeAfter);
        // After a repair the header is the standard one again, whatever the damaged file held.
        EXPECT_EQ(Bytes(after.begin(), after.begin() + 12), Bytes(full.begin(), full.begin() + 12));
        if (row.sizeAfter > 250) {
            EXPECT_EQ(after[299], 0xAB) << "the tail is left alone";
        }
        // A repair is recognised by the printed message alone.
        const bool repaired = out.find("ist besch\344digt") != std::string::npos;
        EXPECT_EQ(repaired, row.repairMessage) << out;
        // Repaired once: the next call finds a sound file.
        StdoutCapture again;
        // A write after the repair must not report damage again, so the rebuilt file passes the
        // check.
        EXPECT_EQ(CheckPrefsWrite(39, 9), 1);
        EXPECT_EQ(again.Take().find("ist besch\344digt"), std::string::npos);
    }
}

// A preference file with a second name (a turn journal's copy, which a
// roll-back links back) changes under its own name only: a write or a repair
// makes it a file of its own first, a read leaves the two one file, and a
// disk without room for the new file fails the write and changes neither.
TEST_F(PrefsTest, AFileOfTwoNamesChangesUnderThisNameOnly)
{
    const char OTHER[] = "Data/other";
    Bytes damaged = FilledPrefs();
    damaged.resize(100);
    struct Row {
        const char *name;
        const char *path;
        Bytes start;
        int (*act)();
        bool own;  // the file has become one of its own
    };
    const Row rows[] = {
        {"a number written", PREFS, FilledPrefs(), [] { return CheckPrefsWrite(9, 77); }, true},
        {"a text written", PREFS, FilledPrefs(), [] { return CheckPrefsWriteText(8, "ada@home.test"); }, true},
        {"a story flag written", BTPREFS, StandardFile("BTPR", 200), [] { return RoredIdezPrefsWrite(2, 1); }, true},
        {"a damaged file read", PREFS, damaged, [] { ULONG v; return CheckPrefsRead(1, &v); }, true},
        {"a sound file read", PREFS, FilledPrefs(), [] { ULONG v; return CheckPrefsRead(1, &v); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(OTHER);
        WriteBytes(row.path, row.start);
        // link gives the same file a second name, the situation the comment above describes.
        ASSERT_EQ(link(row.path, OTHER), 0);
        EXPECT_EQ(row.act(), 1);
        // Whatever the call does, the other name must keep its starting bytes.
        EXPECT_EQ(ReadBytes(OTHER), row.start);
        // SameFile gives 1 while both names are still one file and 0 once this name has a file of
        // its own.
        EXPECT_EQ(SameFile(row.path, OTHER), row.own ? 0 : 1);
        if (row.own) {
            EXPECT_NE(ReadBytes(row.path), row.start);
        }
    }
    std::filesystem::remove(OTHER);
    WriteBytes(PREFS, FilledPrefs());
    ASSERT_EQ(link(PREFS, OTHER), 0);
    // With a size limit of 0 the separate copy cannot be written: the write returns 0, EFBIG is
    // noted, and both names keep their bytes as checked below.
    EXPECT_EQ(vektest::WithFileLimit(0, [] {
                  TakeWriteFailure(nullptr);
                  WriteFailure noted{};
                  return CheckPrefsWrite(9, 77) == 0 && TakeWriteFailure(&noted) && noted.Error == EFBIG ? 0 : 1;
              }),
              0);
    EXPECT_EQ(ReadBytes(OTHER), FilledPrefs());
    EXPECT_EQ(ReadBytes(PREFS), FilledPrefs());
}

TEST_F(PrefsTest, DamagedStoryFileIsRepairedToo)
{
    Bytes bt = StandardFile("BTPR", 200);
    // Flag 1 sits at 16, inside the 30 bytes kept, so it must survive the repair that grows the
    // file back to 200.
    bt[16] = 1;
    bt.resize(30);
    WriteBytes(BTPREFS, bt);
    ULONG v = 0;
    EXPECT_EQ(RoredIdezPrefsRead(1, &v), 1);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(ReadBytes(BTPREFS).size(), 200u);
}

TEST_F(PrefsTest, FileThatCannotBeOpenedFails)
{
    // Open fails on a directory, so every call below fails; the three-argument write reports it as
    // PREFS_FAIL, the others as 0 or nullptr.
    vektest::MakeDirs(PREFS);  // a directory where the file should be
    StdoutCapture cap;
    ULONG v = 0;
    EXPECT_EQ(CheckPrefsRead(0, &v), 0);
    EXPECT_EQ(CheckPrefs(0, PREFS_WRITE, 1), PREFS_FAIL);
    EXPECT_EQ(CheckPrefsReadText(10), nullptr);
    EXPECT_NE(cap.Take().find("CheckPrefs: Couldn\264t make Prefs-File !"), std::string::npos);
}

// A preference file the player may not change is read as it is, and a change
// fails instead of being dropped or rebuilding the file.
TEST_F(PrefsTest, ReadOnlyFileIsReadButNotChanged)
{
    // The value is written first so the file exists before its mode is changed.
    ASSERT_EQ(CheckPrefsWrite(1, 0x01020304), 1);
    const Bytes before = vektest::ReadBytes(PREFS);
    // The directories are opened to everyone, so only the file's own read-only mode can stop the
    // change made as the unprivileged user.
    chmod(".", 0777);
    chmod("Data", 0777);
    chmod(PREFS, 0444);
    EXPECT_EQ(vektest::AsUnprivileged([] {
                  ULONG v = 0;
                  if (CheckPrefsRead(1, &v) != 1 || v != 0x01020304) return 1;
                  StdoutCapture cap;
                  if (CheckPrefsWrite(1, 7) != 0) return 2;
                  // 1 the read failed or gave another value, 2 the write did not fail, 3 no
                  // read-only message.
                  return cap.Take().find("ist schreibgesch\374tzt") == std::string::npos ? 3 : 0;
              }),
              0);
    // The refused write must leave every byte of the file as it was.
    EXPECT_EQ(vektest::ReadBytes(PREFS), before);
}

TEST_F(PrefsTest, SaveStandardKeepsTheOldPayload)
{
    WriteBytes(PREFS, FilledPrefs());
    // An old file with content is handed over, and the content is kept rather than overwritten by
    // the standard image.
    BPTR f = Open(PREFS, MODE_OLDFILE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(SaveStandardCheckPrefs(f), 1);
    Close(f);
    EXPECT_EQ(ReadBytes(PREFS), FilledPrefs());

    // MODE_NEWFILE gives an empty file, which gets the full standard image.
    f = Open(PREFS, MODE_NEWFILE);
    EXPECT_EQ(SaveStandardCheckPrefs(f), 1);
    Close(f);
    EXPECT_EQ(ReadBytes(PREFS), StandardFile("PREF", 250));
    EXPECT_EQ(SaveStandardCheckPrefs(nullptr), 0);
    EXPECT_EQ(SaveStandardRoredIdezPrefs(nullptr), 0);
}

TEST_F(PrefsTest, RunMarker)
{
    struct Row {
        const char *name;
        // The marker is the byte at 228, id 24.
        int marker;  // -1: no preference file can be made
        int unclean;
        UWORD event;
    };
    const Row rows[] = {
        {"last run ended cleanly", 0, 0, 0},
        {"last run was killed", 1, 1, 2},
        {"any value counts", 200, 1, 2},
        {"no file: no event", -1, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all("Data");
        PlayerInfo.Event = 0;
        if (row.marker >= 0) {
            vektest::MakeDirs("Data");
            Bytes b = StandardFile("PREF", 250);
            // Any non-zero byte counts as an unclean end; 200 still fits in one byte.
            b[228] = (uint8_t)row.marker;
            WriteBytes(PREFS, b);
        }
        // SetRunMarker returns 1 and sets event 2 when the old byte was non-zero, and leaves the
        // byte at 1 for this run.
        EXPECT_EQ(SetRunMarker(), row.unclean);
        EXPECT_EQ(PlayerInfo.Event, row.event);
        if (row.marker >= 0) {
            EXPECT_EQ(ReadBytes(PREFS)[228], 1);
            // ClearRunMarker sets the byte back to 0 for the next start.
            ClearRunMarker();
            EXPECT_EQ(ReadBytes(PREFS)[228], 0);
        }
    }
}

// The options record.

std::string TextAt(const Bytes &b, size_t offset) { return std::string((const char *)b.data() + offset); }

// The options record is written in the host's byte order.
uint32_t HostU32At(const Bytes &b, size_t o)
{
    uint32_t v;
    // b.at(o + 3) throws if the last of the four bytes lies outside the record; memcpy then reads
    // the value in host order without assuming alignment.
    std::memcpy(&v, &b.at(o + 3) - 3, 4);
    return v;
}

uint16_t HostU16At(const Bytes &b, size_t o)
{
    uint16_t v;
    std::memcpy(&v, &b.at(o + 1) - 1, 2);
    return v;
}

TEST_F(PrefsTest, OptionDefaultsAtTheirOffsets)
{
    // Fields the defaults keep.
    std::strcpy(UserSystem.OP.ModemDialString, "ATDT555");
    // These fields are set before the defaults to show that OptionPrefsDefault leaves them as they
    // were.
    UserSystem.OP.Modem_io_BrkTime = 77;
    UserSystem.OP.Modem_io_SerFlag = 0x5A;
    UserSystem.OP.ColorCursor = 1;
    OptionPrefsDefault();
    ASSERT_EQ(OptionenPrefsSave(), 1);
    const Bytes b = ReadBytes(OPTIONEN);
    ASSERT_EQ(b.size(), 570u);
    // SoundMask is zero after SetUp, yet the file holds 0xFD.
    EXPECT_EQ(HostU32At(b, 0), 0xFDu) << "the full wanted set, whatever this run's mask";
    EXPECT_EQ(b[4], 4);
    EXPECT_EQ(b[5], 0x01);
    EXPECT_EQ(TextAt(b, 6), "nobody.device");
    EXPECT_EQ(HostU16At(b, 46), 1u);
    EXPECT_EQ(b[48] | b[49], 0);
    EXPECT_EQ(HostU32At(b, 50), 0xFFFFFFFFu);
    EXPECT_EQ(HostU32At(b, 54), 0x5654u);
    EXPECT_EQ(b[58], 50);
    EXPECT_EQ(b[59], 50);
    EXPECT_EQ(TextAt(b, 60), OPTIONEN_POP_PLATZHALTER);
    EXPECT_EQ(TextAt(b, 100), OPTIONEN_SMTP_PLATZHALTER);
    EXPECT_EQ(TextAt(b, 140), "username");
    EXPECT_EQ(TextAt(b, 180).size(), 8u);
    // The 8-character placeholder at 180 is repeated at 300.
    EXPECT_EQ(TextAt(b, 180), TextAt(b, 300)) << "both passwords get the same placeholder";
    EXPECT_EQ(TextAt(b, 220), OPTIONEN_EMAIL_PLATZHALTER);
    EXPECT_EQ(TextAt(b, 260), "username");
    EXPECT_EQ(TextAt(b, 340), "serial.device");
    EXPECT_EQ(HostU32At(b, 380), 1u);
    EXPECT_EQ(TextAt(b, 384), "AT&F");
    EXPECT_EQ(TextAt(b, 424), "ATDT555");
    EXPECT_EQ(HostU32At(b, 548), 22800u);
    EXPECT_EQ(HostU32At(b, 552), 77u);
    EXPECT_EQ(b[556] | b[557], 0);
    EXPECT_EQ(HostU16At(b, 558), 1u);
    EXPECT_EQ(b[560], 0);
    EXPECT_EQ(b[561], 1);
    EXPECT_EQ(b[565], 0x5A);
    EXPECT_EQ(HostU32At(b, 566), 1u);
    // Each text field is 40 bytes, and every byte after its text must be zero.
    for (size_t o : {6, 60, 100, 140, 180, 220, 260, 300, 340, 384})
        for (size_t i = o + TextAt(b, o).size(); i < o + 40; ++i) EXPECT_EQ(b[i], 0) << i;

    EXPECT_TRUE(UserSystem.VekFlags & VEKFLAG_OPTIONS_REBUILT);
    // With SoundMask zero the status is 0xC0.
    EXPECT_EQ(UserSystem.SoundStatus, 0xC0u) << "no sound device this run";
    struct stat st;
    ASSERT_EQ(stat(OPTIONEN, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds passwords";
}

TEST_F(PrefsTest, OptionDefaultsFollowTheDevicesOfThisRun)
{
    UserSystem.SoundMask = 0xFD;
    OptionPrefsDefault();
    EXPECT_EQ(+UserSystem.OP.SoundBits, 0xFDu);
    EXPECT_EQ(UserSystem.SoundStatus, 0xFDu);

    UserSystem.SoundMask = 0x91;
    // The CD hook adds bit 0x04 to the mask: 0x91 | 0x04 = 0x95. SoundBits stays 0xFD while the
    // status follows the mask.
    SetupSystemHooks.IsCD = [] { return 1; };
    OptionPrefsDefault();
    EXPECT_EQ(UserSystem.SoundMask, 0x95u);
    EXPECT_EQ(UserSystem.SoundStatus, 0x15u | 0xC0u);
    EXPECT_EQ(+UserSystem.OP.SoundBits, 0xFDu);
}

TEST_F(PrefsTest, OptionsRoundTripWithADistinctValueInEveryField)
{
    UBYTE *raw = (UBYTE *)&UserSystem.OP;
    // Byte i becomes (i * 7 + 1) mod 256, so neighbouring fields hold different bytes and a field
    // saved or loaded at a wrong offset shows.
    for (size_t i = 0; i < sizeof(OptionenPrefs); ++i) raw[i] = (UBYTE)(i * 7 + 1);
    const OptionenPrefs before = UserSystem.OP;
    ASSERT_EQ(OptionenPrefsSave(), 1);
    std::memset(&UserSystem.OP, 0, sizeof UserSystem.OP);
    ASSERT_EQ(OptionenPrefsLoad(), 1);
    EXPECT_EQ(+UserSystem.OP.SoundBits, +before.SoundBits);
    EXPECT_EQ(+UserSystem.OP.CDDeviceUnit, +before.CDDeviceUnit);
    EXPECT_EQ(+UserSystem.OP.AHI_Frequency, +before.AHI_Frequency);
    EXPECT_EQ(+UserSystem.OP.Modem_io_BrkTime, +before.Modem_io_BrkTime);
    EXPECT_EQ(+UserSystem.OP.ModemProtocol, +before.ModemProtocol);
    EXPECT_EQ(+UserSystem.OP.ColorCursor, +before.ColorCursor);
    EXPECT_EQ(std::memcmp(UserSystem.OP.InterPassword, before.InterPassword, 39), 0);
    // The file still holds the raw bytes, but loading puts a NUL in the last byte of each 40-byte
    // text.
    EXPECT_EQ(UserSystem.OP.InterPassword[39], 0) << "texts are terminated after loading";
    EXPECT_EQ(UserSystem.OP.ModemResetString[39], 0);

    // And the bytes: the file holds each field where the record has it.
    const Bytes b = ReadBytes(OPTIONEN);
    ASSERT_EQ(b.size(), 570u);
    // The file image is the record byte for byte, which ties the layout of OptionenPrefs to the
    // file format on this host.
    EXPECT_EQ(std::memcmp(b.data(), &before, 570), 0);
}

TEST_F(PrefsTest, OptionsFileSizes)
{
    OptionPrefsDefault();
    UserSystem.OP.ColorCursor = 1;
    std::strcpy(UserSystem.OP.ModemResetString, "ATZ");
    UBYTE image[OPTIONEN_PREFS_SIZE];
    // The encoded image of the defaults is the good file that each row cuts or extends.
    OptionenPrefsEncode(UserSystem.OP, image);
    const Bytes good(image, image + sizeof image);

    struct Row {
        const char *name;
        size_t size;
        int result;
        bool message;
        BOOL colorCursor;    // the last field, taken only when whole
        const char *reset;   // ModemResetString at 504
    };
    // Only 570 bytes or more load. A short file fails with a message, but fields lying wholly
    // inside it are still taken: 569 bytes keep the reset text at 504 to 543 and lose the
    // ColorCursor at 566 to 569, and 520 bytes end inside the text, so it stays empty.
    const Row rows[] = {
        {"whole record", 570, 1, false, 1, "ATZ"},
        {"longer file: its first 570 bytes", 600, 1, false, 1, "ATZ"},
        {"one byte short", 569, 0, true, 0, "ATZ"},
        {"cut inside a text", 520, 0, true, 0, ""},
        {"empty", 0, 0, true, 0, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Bytes file = good;
        // Bytes added past 570 are 0x33 and must be ignored.
        file.resize(row.size, 0x33);
        WriteBytes(OPTIONEN, file);
        std::memset(&UserSystem.OP, 0, sizeof UserSystem.OP);
        StdoutCapture cap;
        EXPECT_EQ(OptionenPrefsLoad(), row.result);
        const bool message =
            cap.Take().find("OptionenPrefsLoad: Ladefehler: Filegr\366\337e stimmt nicht!") != std::string::npos;
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(+UserSystem.OP.ColorCursor, row.colorCursor);
        EXPECT_STREQ(UserSystem.OP.ModemResetString, row.reset);
    }

    std::remove(OPTIONEN);
    StdoutCapture cap;
    EXPECT_EQ(OptionenPrefsLoad(), 0);
    // A missing file returns 0 without the load-error message, unlike a file of the wrong size.
    EXPECT_EQ(cap.Take().find("Ladefehler"), std::string::npos) << "a missing file is no load error";
}

TEST_F(PrefsTest, OptionsSaveFailsCleanly)
{
    std::filesystem::remove_all("Data");
    StdoutCapture cap;
    EXPECT_EQ(OptionenPrefsSave(), 0);
    const std::string out = cap.Take();
    // The message names the path as ./Data/Optionen.prefs.
    EXPECT_NE(out.find("OptionenPrefsSave: ./Data/Optionen.prefs"), std::string::npos);
    EXPECT_NE(out.find("OptionenPrefsSave: Konnte Prefs-File nicht \366ffnen!"), std::string::npos);
    // The failed save does not create Data.
    EXPECT_FALSE(vektest::Exists("Data"));
}

TEST_F(PrefsTest, OptionsSaveTightensAnOpenFile)
{
    WriteBytes(OPTIONEN, Bytes(570, 0));
    // The file starts readable by everyone; the save must bring it back to 0600.
    chmod(OPTIONEN, 0644);
    ASSERT_EQ(OptionenPrefsSave(), 1);
    struct stat st;
    ASSERT_EQ(stat(OPTIONEN, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The start-up steps that read the options and preferences.

class SetupSystemTest : public PrefsTest {
protected:
    // ExitSystem runs after each SetupSystem, so the next run starts again; the result is that of
    // SetupSystem and the output goes to out when asked.
    int Run(std::string *out = nullptr)
    {
        StdoutCapture cap;
        const int r = SetupSystem();
        const std::string text = cap.Take();
        if (out) *out = text;
        ExitSystem();
        return r;
    }
};

TEST_F(SetupSystemTest, FreshWorkingDirectory)
{
    std::string out;
    // In an empty Data both files are made and the options come from the defaults.
    EXPECT_EQ(Run(&out), 1) << out;
    EXPECT_EQ(ReadBytes(OPTIONEN).size(), 570u);
    EXPECT_EQ(ReadBytes(PREFS).size(), 250u);
    EXPECT_TRUE(UserSystem.VekFlags & VEKFLAG_OPTIONS_REBUILT);
    EXPECT_EQ(UserSystem.TCPIP_ID, 4);
    EXPECT_EQ(+UserSystem.OP.SoundBits, 0xFDu);
    // With ColorCursor zero the cursor file ends in 02; the run further down with ColorCursor 1
    // loads the one ending in 01.
    EXPECT_NE(out.find("Routine: GetMouse(./Pics/SDLCursor02.chk)"), std::string::npos) << out;
    EXPECT_EQ(out.find("Ladefehler"), std::string::npos) << "a missing options file is made silently";
    EXPECT_STREQ(PlayerInfo.Spielname, "");
}

// A disk without room for the options file does not keep the client from
// starting: it plays with the defaults, and the player is told why.
TEST_F(SetupSystemTest, NoRoomForTheOptionsStartsWithTheDefaultsAndTellsWhy)
{
    if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
    vektest::TracePlan full;
    // The plan makes one write naming Optionen fail, so the start must go on with the defaults and
    // note ENOSPC.
    full.failOn = vektest::KILL_DATA | vektest::KILL_NAMES;
    full.failAt = "Optionen";
    full.failCount = 1;
    const vektest::KillResult run = vektest::RunTraced(full, [this] {
        if (Run() != 1) return 2;
        WriteFailure failure;
        if (!TakeWriteFailure(&failure) || !std::strstr(failure.Name, "Optionen.prefs") || failure.Error != ENOSPC)
            return 3;
        return UserSystem.OP.SoundBits == 0xFD ? 1 : 4;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << "2 no start, 3 not told, 4 not the defaults";
    // The failed options file is not left behind.
    EXPECT_FALSE(vektest::Exists(OPTIONEN));
}

TEST_F(SetupSystemTest, ReadsThePlayerAndTheOptions)
{
    // Ids 9, 10 and 8 hold the player ID, the player's name and the mail address that SetupSystem
    // copies into PlayerInfo.
    ASSERT_EQ(CheckPrefsWrite(9, 4711), 1);
    ASSERT_EQ(CheckPrefsWriteText(10, "Nordmark"), 1);
    ASSERT_EQ(CheckPrefsWriteText(8, "ruler@example.org"), 1);
    OptionPrefsDefault();
    UserSystem.OP.ColorCursor = 1;
    UserSystem.OP.TCPIP_ID = 255;
    ASSERT_EQ(OptionenPrefsSave(), 1);
    std::memset(&UserSystem, 0, sizeof UserSystem);
    // The rebuilt flag is set beforehand to show that set-up clears it when the options load.
    UserSystem.VekFlags = VEKFLAG_OPTIONS_REBUILT;

    std::string out;
    EXPECT_EQ(Run(&out), 1) << out;
    EXPECT_FALSE(UserSystem.VekFlags & VEKFLAG_OPTIONS_REBUILT) << "cleared at each set-up";
    EXPECT_EQ((UBYTE)UserSystem.TCPIP_ID, 255);
    EXPECT_NE(out.find("Routine: GetMouse(./Pics/SDLCursor01.chk)"), std::string::npos) << out;
    EXPECT_EQ(PlayerInfo.SpielerID, 4711u);
    EXPECT_STREQ(PlayerInfo.Spielname, "Nordmark");
    EXPECT_STREQ(PlayerInfo.Email, "ruler@example.org");
}

TEST_F(SetupSystemTest, FullLengthNamesStayTerminated)
{
    // The file keeps 40 characters of each (45 are cut to 40), but the PlayerInfo copies keep 39
    // and a terminator.
    ASSERT_EQ(CheckPrefsWriteText(10, std::string(40, 'g').c_str()), 1);
    ASSERT_EQ(CheckPrefsWriteText(8, std::string(45, 'e').c_str()), 1);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(std::string(PlayerInfo.Spielname), std::string(39, 'g'));
    EXPECT_EQ(std::string(PlayerInfo.Email), std::string(39, 'e'));
}

TEST_F(SetupSystemTest, ShortOptionsFileIsRebuilt)
{
    // One byte short of 570 is a load error, so set-up prints it, rebuilds the file with the
    // defaults and sets the flag.
    WriteBytes(OPTIONEN, Bytes(569, 0));
    std::string out;
    EXPECT_EQ(Run(&out), 1);
    EXPECT_NE(out.find("OptionenPrefsLoad: Ladefehler: Filegr\366\337e stimmt nicht!"), std::string::npos) << out;
    EXPECT_TRUE(UserSystem.VekFlags & VEKFLAG_OPTIONS_REBUILT);
    const Bytes b = ReadBytes(OPTIONEN);
    ASSERT_EQ(b.size(), 570u);
    EXPECT_EQ(TextAt(b, 6), "nobody.device");
}

TEST_F(SetupSystemTest, Failures)
{
    struct Row {
        const char *name;
        void (*prepare)();
        int result;
        std::vector<std::string> lines;
    };
    // No Data gives code 000; a directory where the preference file belongs gives 002 and 003, and
    // both runs return 0.
    const Row rows[] = {
        {"no Data directory", [] { std::filesystem::remove_all("Data"); }, 0, {"SetupSystem:000"}},
        {"preferences cannot be read",
         [] {
             vektest::MakeDirs(PREFS);
         },
         0, {"SetupSystem:002", "SetupSystem:003"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all("Data");
        vektest::MakeDirs("Data");
        row.prepare();
        std::string out;
        EXPECT_EQ(Run(&out), row.result);
        // Each code must be followed by a newline, so a longer code starting the same way cannot
        // match.
        for (const std::string &line : row.lines) EXPECT_NE(out.find(line + "\n"), std::string::npos) << out;
    }
}

}  // namespace
