// The "Ok" of a screen that replaces several files as one change: the files
// about to be replaced are kept in a journal first; if the program stops
// before the change is whole, the next start puts them all back. A step that
// fails puts them back at once. Files are always replaced whole (temp file
// and rename), so the journal keeps the old bytes by a second name.
#pragma once
#include "platform/types.h"

inline constexpr const char OK_JOURNAL[] = "./OkJournal";

// Keeps the named files (a missing one is recorded as missing). 1 when the
// journal is whole on disk; 0 leaves no journal, the failure noted.
[[nodiscard]] BOOL OkJournalBegin(const char *const *Dateien, ULONG Anzahl);
// The change is whole: drops the journal. 0 (noted) when it could not: the
// journal lives, and the change must be rolled back (OkJournalUndo).
[[nodiscard]] BOOL OkJournalCommit();
// Puts every journalled file back (a file missing before is removed) and
// drops the journal; none of it needs room on the disk (but for a journal
// that holds copies, on another file system). 1 when a journal was
// rolled back, 0 when there was none or it could not be (it then stays for
// the next start, download or upload, and OkJournalPending holds). Notes
// nothing: the callers below tell.
BOOL OkJournalRestore();
// 1 while a journal lives (./OkJournal is a directory): a change is only
// partly carried out, and nothing may build on the realm's files until a
// roll-back has finished.
BOOL OkJournalPending();
// A failed Ok's roll-back: OkJournalRestore, and when the journal stays, the
// Ok's own noted failure (which says everything stays as it was) is replaced
// by one under OK_JOURNAL with the roll-back's reason. 1 when no journal
// lives afterwards.
BOOL OkJournalUndo();
// The roll-back of a journal found at the start or a download: as
// OkJournalUndo, but what is already noted stays first.
BOOL OkJournalSettle();

// Test seam: called before each file of a journalled change is replaced
// (with its index) and before the commit (with the number of files); 0 fails
// the step, a hook that ends the process is a crash there. Null: go ahead.
extern BOOL (*OkJournalStepHook)(ULONG Schritt);
inline BOOL OkJournalBefore(ULONG Schritt) { return !OkJournalStepHook || OkJournalStepHook(Schritt); }
