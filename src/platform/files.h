// Whole-file and directory services and the system language.
#pragma once
#include "platform/memfile.h"

struct WIN32_FIND_DATA {
    char cFileName[255];
    unsigned long long nFileSizeLow;  // sizes are added to what the field holds
    UWORD dwFileAttributes;           // 16 directory, 0 otherwise
    char cDirName[1000];              // searched directory with its trailing "/"
};
using FindHandle = void *;            // a directory stream

constexpr UWORD FILE_ATTRIBUTE_DIRECTORY = 16;
constexpr int COPYDIR_EMPTY_DEST = 0x01;   // empty the destination first
constexpr int COPYDIR_FILES = 0x02;        // copy files, keep the destination's index files
constexpr int COPYDIR_MOVE = 0x04;         // delete each source file once copied (a destination
                                           // with the same bytes already stands as the copy)
// Write each file straight, without a flush of its own: only for a folder no
// one reads until the caller has flushed it with SyncTree and renamed it into
// place. A file that fails may be left half written there.
constexpr int COPYDIR_NOSYNC = 0x08;

ULONG GetFileSize(const char *name);                       // 0 when missing
int IsFilePresent(const char *name);                       // 1 when readable
APTR LoadFile2Mem(const char *name, ULONG memFlags);       // new buffer, or null (empty files too)
[[nodiscard]] int SaveMem2File(const char *name, const void *buffer, ULONG length);  // 1 when all written
[[nodiscard]] int CopyFile(const char *source, const char *dest, int failIfExists);  // 1, or 0 with errno the reason
[[nodiscard]] int MoveFile(const char *source, const char *dest);        // 1 or 0
int DeleteFile(const char *name);                          // 1 if removed
int SameFile(const char *a, const char *b);                // 1 when both names lead to one file
FindHandle FindFirstFile(const char *pattern, WIN32_FIND_DATA *record);  // null on failure
int FindNextFile(FindHandle handle, WIN32_FIND_DATA *record);           // 1 next entry, 0 end
void FindClose(FindHandle handle);
char *GetDirBuffer(const char *dir, ULONG n);              // n slots of 80 bytes, or null; caller frees
UWORD GetDirEntries(const char *dir);
int DeleteDir(const char *dir, const char *prefix);        // 1
int CopyDir(const char *source, const char *dest, int mode);  // 1, or 0 after a failure on the way
// Puts everything written below dir (and on the rest of its file system) on
// the disk in one go; 1 when that succeeded.
[[nodiscard]] int SyncTree(const char *dir);
const char *GetSysLanguage();                              // "German" or "-", asked once per run
void ForgetSysLanguage();                                  // tests: the next call asks again

// Creates the temporary file of a new version of name in name's directory as
// "." + base name + ".XXXXXX" (no reader's mask matches it), after removing
// those an interrupted write of the same target left. The open descriptor
// with the name in tmp, or -1.
[[nodiscard]] int CreateTempBeside(const char *name, char *tmp, ULONG tmpSize);

// Removes the temporary files that writes cut off by a kill left in dir and,
// with subfolders 1, in its visible subfolders (links are not followed, the
// screen descriptions are only read): regular files named as CreateTempBeside
// names them, "." + a name + "." + six letters or digits. A staged copy
// (".<name>.staged", below) is not one of them. Returns how many went.
int RemoveLeftoverTemps(const char *dir, int subfolders);

// Writes all size bytes of data to the descriptor, going on after a write
// that wrote part of them (a disk near its end does that, and fails the
// next one). 0 when all are written, else the reason: the failing call's
// errno, ENOSPC for a write that wrote nothing. written, when given, gets
// the number of bytes that were.
[[nodiscard]] int WriteAllTo(int fd, const void *data, size_t size, size_t *written = nullptr);

// Copies a file's bytes and permission bits into a new file to, on the disk
// when it returns 1; 0 with errno the reason, the copy perhaps left part
// written (the caller drops its folder).
[[nodiscard]] int CopyFileDurable(const char *from, const char *to);

// Flushes a folder's entries (new names, renames, removals) to the disk: 0,
// or the errno of the call that failed.
[[nodiscard]] int SyncFolder(const char *dir);

// Writes a complete new file beside the old one, flushes it and renames it
// over the old one: a crash leaves the old or the new file, never a mix.
// mode -1 keeps the old file's permissions (new files follow the umask).
// Returns length on success, -1 when nothing could be created, else the
// bytes written; a failure is noted, and errno is its reason.
[[nodiscard]] int WriteFileAtomic(const char *name, const void *buffer, ULONG length, int mode);

// A file with a second name (a journal's copy of it) becomes a file of its
// own, its bytes written whole beside it and renamed in, so that a write in
// place under this name leaves the other name's bytes as they were. 1 when
// name has one name now (or is not there), 0 after a noted failure.
[[nodiscard]] int UnshareFile(const char *name);

// Several files replaced as one change, so that a crash leaves all of them
// old or all new. Each target is first copied beside itself (StageFileBeside
// gives the copy's name, to be changed with the usual writers); then
// CommitFilesTogether writes the list of targets whole as the note, renames
// each copy over its target, and removes the note. A run that finds the note
// finishes the renames with FinishFilesTogether (1 when it finished one). A
// missing target gets no copy: one the caller writes becomes the new file.
// copies without a note never took effect and are overwritten by the next
// staging or removed by DropStagedFile.
[[nodiscard]] int StageFileBeside(const char *target, char *staged, ULONG size);
[[nodiscard]] int CommitFilesTogether(const char *note, const char *const *targets, int n);
int FinishFilesTogether(const char *note);
void DropStagedFile(const char *target);

// ---- Writes that did not happen ------------------------------------------
// Every writer here notes a write that failed, with its file and the system's
// reason, so that the player is told when the action returns instead of
// seeing a failure that looks like success (ui's wait for the player takes
// the note). The first failure since the last TakeWriteFailure is kept; any
// thread may note one. Writes whose loss costs the player nothing (the
// converted and town picture caches with the town's redraw mark and the
// note of whose picture mask is kept, the battle list) run inside a
// WriteFailuresUntold scope.
struct WriteFailure {
    char Name[256];   // the file that was not written, cut to fit
    int Error;        // errno of the failure; 0 when the system gave none
};
void NoteWriteFailure(const char *name, int error);
// 1 with the oldest untaken failure in *failure (which is then forgotten), 0 when none.
int TakeWriteFailure(WriteFailure *failure);
// How many failed writes the calling thread has noted so far, the first kept
// or not: a change of several files compares it before and after to learn
// that one of its own writes failed, whatever another thread or an earlier
// action left untaken.
unsigned WriteFailuresNotedHere();
// While one exists on a thread, that thread's failed writes are not noted.
struct WriteFailuresUntold {
    WriteFailuresUntold();
    ~WriteFailuresUntold();
    WriteFailuresUntold(const WriteFailuresUntold &) = delete;
    WriteFailuresUntold &operator=(const WriteFailuresUntold &) = delete;
};
