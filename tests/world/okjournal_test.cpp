// The journal of a screen's Ok on a disk without room: the roll-back puts
// the kept files back by renaming the journal's own names over them, so it
// needs none; a roll-back cut off half way finishes at the next try; one that
// cannot finish is told as a change left half made, and a begin that fails
// names its own reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/killtrace.h"
#include "common/testutil.h"
#include "platform/files.h"
#include "ui/dialogs.h"
#include "world/okjournal.h"

namespace {

using vektest::Bytes;

const char *const kDateien[] = {"Data/a", "Data/b", "Data/c"};  // kept, kept, missing before

void Schreibe(const char *f, const char *text)
{
    ASSERT_EQ(WriteFileAtomic(f, text, (ULONG)std::strlen(text), -1), (int)std::strlen(text));
}

// Data/a and Data/b old, Data/c missing; the journal begun, then the change
// made as the screens make it (each file replaced whole by a rename), but
// Data/b removed when bEntfernt.
struct HalbeAenderung : vektest::ScratchDir {
    std::map<std::string, Bytes> vorher;
    explicit HalbeAenderung(bool bEntfernt = false) : vektest::ScratchDir(vektest::KillLoopParent())
    {
        vektest::MakeDirs("Data");
        Schreibe("Data/a", "alt a");
        Schreibe("Data/b", "alt b");
        vorher = vektest::FilesBelow(".");
        EXPECT_TRUE(OkJournalBegin(kDateien, 3));
        Schreibe("Data/a", "neu a");
        if (bEntfernt)
            EXPECT_EQ(::unlink("Data/b"), 0);
        else
            Schreibe("Data/b", "neu b");
        Schreibe("Data/c", "neu c");
        TakeWriteFailure(nullptr);
    }
};

std::string Text(const WriteFailure &f)
{
    char text[CHIEF_TEXT_SIZE];
    WriteFailureText(f, text, sizeof text);
    return text;
}

// The disk full from the roll-back's first call on (no new name, no byte
// written), and cut off by a kill at each of its renames and removals first:
// a second roll-back on the full disk finishes, every file as before.
TEST(OkJournalRollBack, NeedsNoRoomAndFinishesAfterAKillHalfWay)
{
    if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
    vektest::TracePlan voll;
    voll.failOn = vektest::KILL_DATA | vektest::KILL_NAMES;
    voll.failFrom = 1;
    const auto zurueck = [] {
        if (!OkJournalUndo()) return 10;
        return TakeWriteFailure(nullptr) ? 11 : 1;
    };
    constexpr unsigned kNamen = vektest::KILL_RENAMES | vektest::KILL_UNLINKS;
    int aenderungen = 0;
    {
        HalbeAenderung h;
        aenderungen = vektest::RunKilledAt(0, zurueck, kNamen).changes;
    }
    ASSERT_GE(aenderungen, 3) << "two renames back and one removal at least";
    std::vector<int> punkte = vektest::TraceKillPoints(aenderungen);
    punkte.insert(punkte.begin(), 0);  // not cut off
    for (int k : punkte) {
        SCOPED_TRACE(k);
        HalbeAenderung h;
        if (k) {
            ASSERT_FALSE(vektest::RunKilledAt(k, zurueck, kNamen).finished);
        }
        const vektest::KillResult r = vektest::RunTraced(voll, zurueck);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << "10 not rolled back, 11 a failure noted";
        EXPECT_EQ(vektest::FilesBelow("."), h.vorher);
        EXPECT_FALSE(vektest::Exists(OK_JOURNAL));
    }
}

// A roll-back that cannot finish: the journal stays, and the word the
// failed Ok noted (everything stays as it was) gives way to the truth with
// the reason of the call that failed. At the start or a download (Settle)
// a word already noted stays first.
TEST(OkJournalRollBack, ThatCannotFinishIsToldAsAChangeLeftHalfMade)
{
    if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
    const char *kOrdnung =
        "My Lord, your last order was only partly carried out, and it could not be taken back: the game's folder "
        "may not be written. No orders can be sent until it is; the next start or download tries again.";
    struct Fall {
        const char *name;
        bool bEntfernt;  // the change removed a kept file: putting it back makes a name
        unsigned failOn;
        int failError;
        bool settle;     // at the start or a download, not after a failed Ok
        bool notiert;    // a failed write noted before
        const char *text;
    } const faelle[] = {
        {"folder may not be written", false, vektest::KILL_ALL, EROFS, false, true, kOrdnung},
        {"a name on a full disk", true, vektest::KILL_DATA | vektest::KILL_NAMES, ENOSPC, false, true,
         "My Lord, your last order was only partly carried out, and it could not be taken back: the disk is full. "
         "No orders can be sent until it is; the next start or download tries again."},
        {"a folder's flush fails", false, vektest::KILL_SYNCS, EIO, false, true,
         "My Lord, your last order was only partly carried out, and it could not be taken back: the system reports: "
         "Input/output error. No orders can be sent until it is; the next start or download tries again."},
        {"at the start", false, vektest::KILL_ALL, EROFS, true, false, kOrdnung},
        {"at the start, after another word", false, vektest::KILL_ALL, EROFS, true, true,
         "My Lord, the realm's files could not be written: the disk is full. Everything stays as it was before."},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        HalbeAenderung h(f.bEntfernt);
        vektest::TracePlan plan;
        plan.failOn = f.failOn;
        plan.failFrom = 1;
        plan.failError = f.failError;
        static const Fall *fall;
        fall = &f;
        const vektest::KillResult r = vektest::RunTraced(plan, [] {
            if (fall->notiert) NoteWriteFailure("./Data/a", ENOSPC);
            if ((fall->settle ? OkJournalSettle() : OkJournalUndo()) != 0) return 10;
            WriteFailure failure;
            if (!TakeWriteFailure(&failure)) return 11;
            if (Text(failure) != fall->text) {
                std::fprintf(stderr, "%s\n", Text(failure).c_str());
                return 12;
            }
            return OkJournalPending() ? 1 : 13;
        });
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << "10 rolled back, 11 nothing told, 12 another text, 13 no journal";
        // With room and rights again, the next try takes the change back.
        EXPECT_TRUE(OkJournalRestore());
        EXPECT_EQ(vektest::FilesBelow("."), h.vorher);
        EXPECT_FALSE(OkJournalPending());
    }
}

// A begin that fails notes the reason of its own failure, never an errno a
// call before it left; and never under the journal's own name, since nothing
// was changed.
TEST(OkJournalBegin, AFailedBeginNotesItsOwnReason)
{
    vektest::ScratchDir dir;
    vektest::MakeDirs("Data");
    Schreibe("Data/a", "alt a");
    const std::string lang = "Data/" + std::string(120, 'x');
    struct Fall {
        const char *name;
        const char *zweite;
        int error;
    } const faelle[] = {
        {"empty name", "", EINVAL},
        {"no name", nullptr, EINVAL},
        {"name too long", lang.c_str(), ENAMETOOLONG},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        TakeWriteFailure(nullptr);
        const char *dateien[] = {"Data/a", f.zweite};
        errno = ENOSPC;
        EXPECT_FALSE(OkJournalBegin(dateien, 2));
        WriteFailure failure;
        ASSERT_TRUE(TakeWriteFailure(&failure));
        EXPECT_EQ(failure.Error, f.error);
        EXPECT_STRNE(failure.Name, OK_JOURNAL);
        EXPECT_FALSE(OkJournalPending());
        EXPECT_FALSE(vektest::Exists("OkJournal.new"));
    }
}

// A begin whose journal, or the folder it was renamed into, cannot be
// flushed is a failed begin: no journal is left that the change could rely
// on, and the reason is the flush's.
TEST(OkJournalBegin, AFlushThatFailsIsAFailedBegin)
{
    if (!vektest::KillTraceAvailable()) GTEST_SKIP() << "the system-call trace is written for x86-64 Linux";
    for (int flush : {1, 2}) {  // the journal's folder, then the working folder after the rename
        SCOPED_TRACE(flush);
        vektest::ScratchDir dir(vektest::KillLoopParent());
        vektest::MakeDirs("Data");
        Schreibe("Data/a", "alt a");
        vektest::TracePlan plan;
        plan.failOn = vektest::KILL_SYNCS;
        plan.failFrom = flush;
        plan.failCount = 1;
        plan.failError = EIO;
        const vektest::KillResult r = vektest::RunTraced(plan, [] {
            if (OkJournalBegin(kDateien, 3)) return 10;
            WriteFailure failure;
            if (!TakeWriteFailure(&failure)) return 11;
            return failure.Error == EIO && std::strcmp(failure.Name, OK_JOURNAL) != 0 ? 1 : 12;
        });
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << "10 begun, 11 nothing noted, 12 another reason or name";
        for (const char *j : {"OkJournal", "OkJournal.new"}) EXPECT_FALSE(vektest::Exists(j)) << j;
    }
}

}  // namespace
