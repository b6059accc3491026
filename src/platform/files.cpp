// Whole-file and directory services on the system library.
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Guards failure and failureNoted. NoteWriteFailure and TakeWriteFailure both hold it, so a note
// and a take from different threads never interleave.
std::mutex failureLock;
// Holds the first failure noted since the last take. Later ones are dropped until TakeWriteFailure
// clears failureNoted.
WriteFailure failure{};
bool failureNoted = false;
// Nesting depth of WriteFailuresUntold on this thread. While it is above zero, NoteWriteFailure
// records nothing, not even in notedHere.
thread_local int untold = 0;
thread_local unsigned notedHere = 0;  // told failures noted by this thread, kept or not

}  // namespace

// Keeps the first failure only. A second call with one already held still counts in notedHere but
// leaves Name and Error as they were. A null name is stored as an empty name, and a longer one is
// cut to fit Name.
void NoteWriteFailure(const char *name, int error)
{
    if (untold) return;
    // Incremented without the lock: notedHere is per thread, so no other thread touches it.
    ++notedHere;
    std::lock_guard<std::mutex> hold(failureLock);
    if (failureNoted) return;
    std::snprintf(failure.Name, sizeof failure.Name, "%s", name ? name : "");
    failure.Error = error;
    failureNoted = true;
}

// Returns 1 and copies the held failure to out when one is held, 0 when none is. A null out still
// clears the held failure.
int TakeWriteFailure(WriteFailure *out)
{
    std::lock_guard<std::mutex> hold(failureLock);
    if (!failureNoted) return 0;
    if (out) *out = failure;
    failureNoted = false;
    return 1;
}

// Only grows on this thread, so two readings taken around a call differ exactly when this thread
// noted a told failure in between.
unsigned WriteFailuresNotedHere() { return notedHere; }

// Nested instances stack because untold is a depth, not a flag: the inner destructor leaves the
// outer scope still silent.
WriteFailuresUntold::WriteFailuresUntold() { ++untold; }
WriteFailuresUntold::~WriteFailuresUntold() { --untold; }

// 0 stands both for a null name or failed stat and for an empty file. Sizes above 0xFFFFFFFF are
// clamped to that value instead of wrapping.
ULONG GetFileSize(const char *name)
{
    if (!name) {
        std::printf("GeFileSize: Parameter nicht valid!\n");
        return 0;
    }
    struct stat st;
    if (stat(name, &st) != 0) {
        std::printf("GetFileSize: Konnte die Datei <%s> nicht \366ffnen\n", name);
        return 0;
    }
    // E.g. a 5,000,000,000-byte file returns 4294967295, which LoadFile2Mem then refuses as over
    // 0x7FFFFFFF.
    return st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (ULONG)st.st_size;
}

// Present means openable for reading: a file that exists but cannot be opened counts as absent.
int IsFilePresent(const char *name)
{
    std::FILE *f = name ? std::fopen(name, "rb") : nullptr;
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

// Returns a buffer of exactly the file's size, or null. An empty file counts as a failure, since
// GetFileSize gives 0 for it as for a missing one.
APTR LoadFile2Mem(const char *name, ULONG memFlags)
{
    std::printf("Routine: LoadFile2Mem start\n");
    ULONG size = GetFileSize(name);
    // The upper bound keeps the size a positive LONG for the Read call and the comparison below.
    if (size > 0 && size <= 0x7FFFFFFFu) {
        if (BPTR f = OpenToRead(name)) {
            APTR buffer = AllocVec(size, memFlags);
            LONG got = Read(f, buffer, (LONG)size);
            Close(f);
            // A short read, e.g. a file that shrank after stat, frees the buffer instead of
            // returning partial data.
            if (got == (LONG)size) return buffer;
            FreeVec(buffer);
        }
    }
    std::printf("LoadFile2Mem: ERROR!!! Could not load \"%s\"!!!\n", name ? name : "");
    return nullptr;
}

namespace {

// The rename itself survives a power cut only once the directory is on disk.
// 0 with errno the reason when it is not.
int SyncDirectoryOf(const char *name)
{
    // E.g. "save/a.dat" gives "save", "/a.dat" gives "/", and "a.dat" gives ".".
    std::string dir = name;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
    // errno carries SyncFolder's result out, so a caller can read the reason right after a 0.
    errno = SyncFolder(dir.c_str());
    return errno ? 0 : 1;
}

}  // namespace

// Returns 0 or an errno value instead of setting errno. A failed open with errno 0 still reports
// EIO, so a failure is never read as success.
int SyncFolder(const char *dir)
{
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno ? errno : EIO;
    const int error = fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Returns the descriptor mkstemp opened, with its path in tmp, or -1. errno is EINVAL for bad
// arguments or a name ending in '/', and ENAMETOOLONG when the pattern does not fit.
int CreateTempBeside(const char *name, char *tmp, ULONG tmpSize)
{
    errno = EINVAL;
    if (!name || !tmp || tmpSize == 0) return -1;
    const char *slash = std::strrchr(name, '/');
    // dir keeps its trailing slash, so "save/a.dat" splits into "save/" and "a.dat", while a bare
    // name gives an empty dir.
    const std::string dir = slash ? std::string(name, (size_t)(slash - name) + 1) : std::string();
    const std::string base = slash ? slash + 1 : name;
    if (base.empty()) return -1;
    // A new file follows: what was written in place before it goes first.
    if (!FlushWritesInPlace(name)) return -1;
    errno = ENAMETOOLONG;
    // A leading "." hides the file from every reader's mask (*.email, *.vek ...).
    const std::string prefix = "." + base + ".";
    const std::string pattern = dir + prefix + "XXXXXX";
    // The >= leaves room for the terminating zero that memcpy copies below.
    if (pattern.size() >= tmpSize) return -1;
    // What an interrupted write of the same target left behind goes first.
    if (DIR *d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            // Matches only names of exactly the prefix's length plus six, the length mkstemp
            // leaves, e.g. ".a.dat.Xy12Zq" for "a.dat".
            if (std::strlen(e->d_name) == prefix.size() + 6 && std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                ::unlink((dir + e->d_name).c_str());
        }
        closedir(d);
    }
    std::memcpy(tmp, pattern.c_str(), pattern.size() + 1);
    // errno is cleared so that a failure reported from here comes from mkstemp alone.
    errno = 0;
    return mkstemp(tmp);
}

namespace {

// Accepts only ASCII letters and digits as the six random characters of a temporary name.
bool IsTempAlphabet(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

const char kStagedSuffix[] = "staged";

// "." + a target's name + "." + the six characters mkstemp put in.
bool IsTempName(const char *name)
{
    const size_t n = std::strlen(name);
    // n >= 9 means one target character at least: "." + name + "." + six. The dot before the six
    // sits at n - 7.
    if (n < 9 || name[0] != '.' || name[n - 7] != '.') return false;
    for (size_t i = n - 6; i < n; ++i)
        if (!IsTempAlphabet(name[i])) return false;
    // Excludes the fixed staged suffix, so staged copies waiting for CommitFilesTogether or
    // FinishFilesTogether survive this cleanup.
    return std::strcmp(name + n - 6, kStagedSuffix) != 0;
}

// Removes temporary-named regular files in dir and, with subfolders set, in folders up to eight
// levels down. It skips folders named screendat in any case and those starting with '.', and
// returns the number removed.
int RemoveTemps(const std::string &dir, int subfolders, int depth)
{
    DIR *d = opendir(dir.c_str());
    if (!d) return 0;
    int removed = 0;
    std::vector<std::string> below;
    while (struct dirent *e = readdir(d)) {
        const std::string path = dir + "/" + e->d_name;
        struct stat st;
        // lstat, not stat: a symbolic link to a folder is neither descended into nor, being no
        // regular file, removed.
        if (e->d_name[0] != '.' && subfolders && depth < 8 && strcasecmp(e->d_name, "screendat") != 0 &&
            lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Subfolders are collected and walked after closedir, so only one directory stream is
            // open at any time of the recursion.
            below.push_back(path);
        } else if (IsTempName(e->d_name) && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                   ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    closedir(d);
    for (const std::string &sub : below) removed += RemoveTemps(sub, subfolders, depth + 1);
    return removed;
}

}  // namespace

// A null or empty dir removes nothing and prints nothing.
int RemoveLeftoverTemps(const char *dir, int subfolders)
{
    if (!dir || !*dir) return 0;
    const int removed = RemoveTemps(dir, subfolders, 0);
    if (removed) std::printf("RemoveLeftoverTemps: %d liegengebliebene Zwischendateien in %s entfernt\n", removed, dir);
    return removed;
}

// Loops over short writes and retries on EINTR. A write of 0 bytes counts as ENOSPC so the loop
// cannot spin, and written receives the bytes that did land, even on failure.
int WriteAllTo(int fd, const void *data, size_t size, size_t *written)
{
    const char *p = (const char *)data;
    size_t done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno 0 after a negative result becomes EIO, so a failure never returns 0.
            error = n == 0 ? ENOSPC : errno ? errno : EIO;
            break;
        }
        done += (size_t)n;
    }
    if (written) *written = done;
    return error;
}

// Copies into to in place (O_TRUNC, no temporary) and syncs its data. Returns 1, or 0 with errno
// the first reason.
int CopyFileDurable(const char *from, const char *to)
{
    if (!FlushWritesInPlace()) return 0;
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat st;
    const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // When out did not open, error stops the loop before any read, and out >= 0 skips its close
    // below.
    int error = out < 0 ? errno : 0;
    // The copy keeps the file's permission bits for the day it goes back.
    if (!error && (fstat(in, &st) != 0 || fchmod(out, st.st_mode & 0777) != 0)) error = errno;
    char buf[65536];
    while (!error) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        // n == 0 is end of file; a negative n has already set error.
        if (n <= 0) break;
        error = WriteAllTo(out, buf, (size_t)n);
    }
    // fdatasync flushes the data, not necessarily the directory entry, which this function does
    // not sync.
    if (!error && fdatasync(out) != 0) error = errno;
    // A close failure counts only when nothing failed earlier, so the first reason is the one
    // returned.
    if (out >= 0 && ::close(out) != 0 && !error) error = errno;
    ::close(in);
    errno = error;
    return error ? 0 : 1;
}

// Writes to a temporary beside name, syncs it, renames it over name, then syncs the folder.
// Returns length on success. Otherwise it returns -1, or the bytes written when the write itself
// fell short, with errno set and the failure noted.
int WriteFileAtomic(const char *name, const void *buffer, ULONG length, int mode)
{
    char tmp[4096];
    int fd = CreateTempBeside(name, tmp, sizeof tmp);
    if (fd < 0) {
        const int error = errno ? errno : EIO;
        NoteWriteFailure(name, error);
        errno = error;
        return -1;
    }
    // mode < 0 keeps an existing file's bits, setuid and sticky included. A new file gets 0666
    // under the umask, e.g. umask 022 gives 0644.
    if (mode < 0) {
        struct stat st;
        if (stat(name, &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            // umask can only be read by setting it, so it is set to 0 and restored at once.
            mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
    }
    // The result is not checked; mkstemp created the file as 0600.
    fchmod(fd, (mode_t)mode);
    size_t written = 0;
    int error = WriteAllTo(fd, buffer, length, &written);
    // Synced before the rename, so the name never points at a file whose data has not reached the
    // disk.
    bool ok = !error && fsync(fd) == 0;
    if (!ok && !error) error = errno;
    if (::close(fd) != 0) {
        if (ok) error = errno;
        ok = false;
    }
    // rename replaces name in one step, so readers see either the old file or the whole new one.
    if (ok && std::rename(tmp, name) == 0) {
        if (SyncDirectoryOf(name)) return (int)length;
        // In place, but not sure to stay there: what depends on it must not follow.
        error = errno;
        NoteWriteFailure(name, error);
        errno = error;
        return -1;
    }
    // If ok still holds here, the rename is what failed and its errno is taken. Otherwise error
    // already holds the write, sync or close reason.
    if (ok) error = errno;  // the rename failed
    ::unlink(tmp);
    NoteWriteFailure(name, error);
    errno = error;
    // E.g. 100 of 400 bytes written before ENOSPC returns 100, while a full write that failed at
    // fsync, close or rename returns -1.
    return written < length ? (int)written : -1;
}

// 1 only when all length bytes reached the file. A null buffer is accepted only with length 0.
int SaveMem2File(const char *name, const void *buffer, ULONG length)
{
    if (!name || (!buffer && length)) return 0;
    int written = WriteFileAtomic(name, buffer, length, -1);
    if (written < 0) {
        std::printf("SaveMem2File:Konnte File %s nicht anlegen\n", name);
        return 0;
    }
    if ((ULONG)written != length) {
        std::printf("SaveMem2File:Konnte File (%s, %d/%d) nicht komplett schreiben!\n", name, written, (int)length);
        return 0;
    }
    return 1;
}

namespace {

// Reads a whole file; false when it cannot be opened or read completely.
bool ReadWhole(const char *name, std::string &out)
{
    // Reads until fread returns 0; ferror tells a read error from end of file.
    std::FILE *f = std::fopen(name, "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool IsRegularFile(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Reads a regular file of the size stat gives: a FIFO, a device or a file
// that changes size while read is refused instead of read until its end.
// mode, when given, receives its permission bits.
bool ReadRegular(const char *name, std::string &out, mode_t *mode = nullptr)
{
    // O_NONBLOCK keeps open from blocking on a FIFO with no writer, which fstat then refuses as
    // not regular.
    int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && mode) *mode = st.st_mode & 0777;
    if (ok) {
        out.resize((size_t)st.st_size);
        size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += (size_t)n;
        }
        char extra;
        // One more read must hit end of file, so a file that grew since fstat fails instead of
        // being cut short.
        ok = got == out.size() && ::read(fd, &extra, 1) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

// A file with several hard links is rewritten under this name, which gives the name a fresh inode
// and leaves the other links with the old content. Returns 1 when nothing needed doing or the
// rewrite succeeded.
int UnshareFile(const char *name)
{
    struct stat st;
    // A stat failure also returns 1: a missing file shares nothing.
    if (stat(name, &st) != 0 || st.st_nlink <= 1) return 1;
    std::string bytes;
    if (!ReadRegular(name, bytes)) {
        NoteWriteFailure(name, errno ? errno : EIO);
        return 0;
    }
    // The writer notes its own failure.
    return WriteFileAtomic(name, bytes.data(), (ULONG)bytes.size(), -1) == (int)bytes.size();
}

// Same device and inode: the same path, hard links, or symbolic links to one file. 0 when either
// cannot be stat'ed.
int SameFile(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Reads the source whole before touching dest and writes it through WriteFileAtomic, so a failed
// copy leaves dest as it was.
int CopyFile(const char *source, const char *dest, int failIfExists)
{
    std::printf("Routine: CopyFile\n");
    if (!source || !dest) return 0;
    if (failIfExists && IsFilePresent(dest)) return 0;
    std::string data;
    struct stat st;
    if (!ReadWhole(source, data) || stat(source, &st) != 0) return 0;  // the destination stays as it was
    if (SameFile(source, dest)) return 1;     // copying a file onto itself leaves it whole
    // A copy is open to no one the source keeps out (the options file holds
    // the mail password).
    if (WriteFileAtomic(dest, data.data(), (ULONG)data.size(), (int)(st.st_mode & 0777)) != (int)data.size()) return 0;
    std::printf("Routine: CopyFile end\n");
    // The size check looks at dest again after the write; a mismatch returns 0 with EIO.
    if (GetFileSize(dest) == (ULONG)data.size()) return 1;
    errno = EIO;
    return 0;
}

// Tries rename first. Where rename fails, e.g. across file systems, it copies and removes the
// source only after the copy returned 1.
int MoveFile(const char *source, const char *dest)
{
    std::printf("Routine: MoveFile\n");
    if (!source || !dest) return 0;
    // Returns 0 for a move onto itself. The copy-then-remove path would otherwise report the copy
    // done and then remove the only file.
    if (SameFile(source, dest)) return 0;
    if (!FlushWritesInPlace(source)) return 0;
    if (!IsRegularFile(source)) {
        std::printf("MoveFile: %s ist keine Datei\n", source);
        return 0;
    }
    if (std::rename(source, dest) == 0) return 1;
    if (CopyFile(source, dest, 0) != 1) return 0;
    return std::remove(source) == 0 ? 1 : 0;
}

int DeleteFile(const char *name)
{
    std::printf("Routine: DeleteFile\n");
    // 1 only when a name is given, the flush succeeded and remove did.
    return name && FlushWritesInPlace(name) && std::remove(name) == 0 ? 1 : 0;
}

namespace {

// A d_type of DT_DIR or DT_REG is trusted; any other, DT_UNKNOWN included, falls back to stat.
// cDirName must already end in a separator for full to be a path.
void FillEntry(WIN32_FIND_DATA *r, const struct dirent *e)
{
    std::memset(r->cFileName, 0, sizeof r->cFileName);
    // Copies at most size minus one bytes into the zeroed field, so the name stays terminated even
    // when cut.
    std::memcpy(r->cFileName, e->d_name, strnlen(e->d_name, sizeof r->cFileName - 1));
    std::string full = std::string(r->cDirName) + e->d_name;
    struct stat st;
    bool isDir = false;
    if (e->d_type == DT_DIR) {
        isDir = true;
    } else if (e->d_type != DT_REG) {
        if (stat(full.c_str(), &st) == 0) {
            std::printf("Stat.st_mode=%i\n", (int)st.st_mode);
            isDir = S_ISDIR(st.st_mode);
        }
    }
    if (stat(full.c_str(), &st) == 0) r->nFileSizeLow += (unsigned long long)st.st_size;
    r->dwFileAttributes = isDir ? FILE_ATTRIBUTE_DIRECTORY : 0;
}

}  // namespace

FindHandle FindFirstFile(const char *pattern, WIN32_FIND_DATA *record)
{
    if (!pattern || !*pattern || !record) return nullptr;
    std::string dir = pattern;
    size_t n = dir.size();
    if (n > 2 && dir[n - 1] == '*' && (dir[n - 2] == '/' || dir[n - 2] == '\\')) dir.resize(n - 1);
    DIR *d = opendir(dir.c_str());
    if (!d) return nullptr;
    if (struct dirent *e = readdir(d)) {
        std::snprintf(record->cDirName, sizeof record->cDirName, "%s", dir.c_str());
        FillEntry(record, e);
    }
    return d;
}

int FindNextFile(FindHandle handle, WIN32_FIND_DATA *record)
{
    if (!handle || !record) return 0;
    struct dirent *e = readdir((DIR *)handle);
    if (!e) return 0;
    size_t n = std::strlen(record->cDirName);
    // Drops a trailing '*' that cDirName may still hold, keeping it a plain prefix.
    if (n > 0 && record->cDirName[n - 1] == '*') record->cDirName[n - 1] = 0;
    FillEntry(record, e);
    std::printf("FindNextFile: %s%s - %i\n", record->cDirName, e->d_name, (int)e->d_type);
    return 1;
}

void FindClose(FindHandle handle)
{
    if (handle) closedir((DIR *)handle);
}

namespace {

bool IsDots(const char *name) { return !std::strcmp(name, ".") || !std::strcmp(name, ".."); }

bool IsDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Returns a zeroed block of n 80-byte slots for up to n entry names, skipping "." and "..". Each
// name is cut to 79 characters and so stays terminated.
char *GetDirBuffer(const char *dir, ULONG n)
{
    if (!dir || !IsDirectory(dir)) {
        std::printf("GetDirBuffer: Locken des Verzeichnisses klappt nicht !\n");
        return nullptr;
    }
    // n above 53,687,091 is rejected, since 53,687,092 x 80 exceeds 0xFFFFFFFF.
    if (n == 0 || n > 0xFFFFFFFFu / 80) return nullptr;  // n x 80 must not wrap round
    char *buffer = (char *)AllocVec(n * 80, MEMF_CLEAR);
    std::string pattern = std::string(dir) + "/*";
    std::printf("DeleteDir: Target dir is %s.\n", pattern.c_str());
    WIN32_FIND_DATA r{};
    FindHandle h = FindFirstFile(pattern.c_str(), &r);
    if (!h) {
        std::printf("DeleteDir: Invalid File Handle. GetLastError reports\n");
        return buffer;
    }
    ULONG slot = 0;
    // An empty first name means the folder yielded no entry, and the loop is skipped.
    if (r.cFileName[0]) {
        do {
            // slot advances only for kept names, and the loop stops once n slots are full, even
            // with entries left.
            if (!IsDots(r.cFileName)) std::memcpy(buffer + 80 * slot++, r.cFileName, strnlen(r.cFileName, 79));
        } while (slot < n && FindNextFile(h, &r));
    }
    FindClose(h);
    return buffer;
}

// Counts every entry but "." and "..", files and folders alike, reading the folder directly.
UWORD GetDirEntries(const char *dir)
{
    if (!dir || !IsDirectory(dir)) {
        std::printf("GetDirBuffer: Locken des Verzeichnisses klappt nicht !\n");
        return 0;
    }
    std::string pattern = std::string(dir) + "/*";
    std::printf("DeleteDir: Target dir is %s\n", pattern.c_str());
    UWORD count = 0;
    if (DIR *d = opendir(dir)) {
        while (struct dirent *e = readdir(d))
            if (!IsDots(e->d_name)) ++count;
        closedir(d);
    }
    std::printf("Anzahl %u\n", count);
    return count;
}

// Removes the folder's entries, or only those whose names start with prefix; the folder itself
// stays. Returns 1 in every case and only prints failures.
int DeleteDir(const char *dir, const char *prefix)
{
    if (!dir) return 1;
    std::string pattern = std::string(dir) + "/*";
    std::printf("DeleteDir: Target dir is %s.\n", pattern.c_str());
    DIR *d = opendir(dir);
    if (!d) {
        std::printf("DeleteDir: Invalid File Handle. GetLastError reports\n");
        return 1;
    }
    size_t plen = prefix ? std::strlen(prefix) : 0;
    FlushWritesInPlace();
    while (struct dirent *e = readdir(d)) {
        if (IsDots(e->d_name)) continue;
        if (prefix && std::strncmp(e->d_name, prefix, plen) != 0) continue;
        std::printf("DeleteDir: The file found is %s\n", e->d_name);
        std::printf("Routine: DeleteFile\n");
        std::string full = std::string(dir) + "/" + e->d_name;
        // remove also deletes empty subfolders. A non-empty one fails and is printed, as there is
        // no descent.
        if (std::remove(full.c_str()) != 0)
            std::printf("DeleteDir: Konnte das folgende File nicht l\366schen : %s\n", full.c_str());
    }
    closedir(d);
    return 1;
}

namespace {

// A copy with COPYDIR_EMPTY_DEST and COPYDIR_FILES keeps these destination files across the wipe,
// and no copy overwrites them. They are matched without case.
const char *const KeptIndexFiles[] = {"Path", "SfxPath", "RoredIdezPath"};

bool IsKeptIndexName(const char *name)
{
    for (const char *k : KeptIndexFiles)
        if (!strcasecmp(name, k)) return true;
    return false;
}

// A new file in a folder that is not yet in place: no temporary name and no
// flush, the caller flushes the whole folder once. false when it could not be
// written whole (what was written goes again).
bool WriteUnsynced(const char *name, const std::string &data, mode_t mode)
{
    // Writes in place are flushed before the new file is opened, as in the other writers here.
    if (!FlushWritesInPlace()) return false;
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        NoteWriteFailure(name, errno);
        return false;
    }
    // open applies mode only when it creates the file, and then under the umask; fchmod sets the
    // exact bits either way.
    if (fchmod(fd, mode) != 0) {  // an older file keeps its mode through the open
        NoteWriteFailure(name, errno);
        ::close(fd);
        ::unlink(name);
        return false;
    }
    int error = WriteAllTo(fd, data.data(), data.size());
    if (::close(fd) != 0 && !error) error = errno;
    const bool ok = !error;
    if (!ok) {
        ::unlink(name);
        NoteWriteFailure(name, error);
    }
    return ok;
}

// Strips trailing slashes but keeps a lone "/", e.g. "save//" gives "save".
std::string WithoutSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// source and dest must end in '/', as names are appended directly and the recursion passes from +
// "/". Returns 0 when any part failed, but an unopenable source returns 1.
int CopyDir(const char *source, const char *dest, int mode)
{
    if (!source || !dest) return 0;
    const std::string src = source, dst = dest;
    int result = 1;

    // The three index files are saved, dest's entries wiped, and the saved files written back, all
    // before anything is copied.
    if ((mode & COPYDIR_EMPTY_DEST) && (mode & COPYDIR_FILES)) {
        std::string kept[3];
        bool have[3] = {};
        for (int i = 0; i < 3; ++i) {
            std::string name = dst + KeptIndexFiles[i];
            std::printf("CopyDir: Lade File <%s>\n", name.c_str());
            have[i] = ReadWhole(name.c_str(), kept[i]);
        }
        std::printf("CopyDir: DIR <%s> soll gel\366scht werden!\n", WithoutSlash(dst).c_str());
        // DeleteDir does not descend: subfolders with content survive here and are emptied one by
        // one when met in the source below.
        DeleteDir(WithoutSlash(dst).c_str(), nullptr);
        for (int i = 0; i < 3; ++i)
            if (have[i]) {
                std::string name = dst + KeptIndexFiles[i];
                if (!SaveMem2File(name.c_str(), kept[i].data(), (ULONG)kept[i].size())) result = 0;
            }
    }

    std::printf("CopyDir: Quelldir is %s/*.\n", src.c_str());
    DIR *d = opendir(src.c_str());
    if (!d) {
        std::printf("CopyDir: Invalid File Handle. GetLastError reports\n");
        return 1;
    }
    while (struct dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        const std::string from = src + name, to = dst + name;
        if (IsDirectory(from.c_str())) {
            std::printf("CopyDir: DIR: <%s>\n", name.c_str());
            // Skips a source folder that dest lies inside, e.g. name "b" with source "a/" and dest
            // "a/b/", as copying it would walk into its own copy. It also skips screendat in any
            // case, and "." and "..".
            if (dst.compare(0, from.size(), from) == 0 || !strcasecmp(name.c_str(), "screendat") || IsDots(name.c_str())) {
                std::printf("CopyDir: DIR: <%s> wird nicht kopiert!\n", name.c_str());
                continue;
            }
            // A missing target folder is created. An existing one has its files removed when
            // COPYDIR_EMPTY_DEST is set.
            if (!IsDirectory(to.c_str())) {
                if (!CreateDir(to.c_str())) {
                    std::printf("CopyDir: Konnte Verzeichnis Map nicht anlegen !\n");
                    result = 0;
                    continue;
                }
            } else if (mode & COPYDIR_EMPTY_DEST) {
                std::printf("CopyDir: DIR: <%s> soll gel\366scht werden!\n", name.c_str());
                DeleteDir(to.c_str(), nullptr);
            }
            if (!CopyDir((from + "/").c_str(), (to + "/").c_str(), mode)) result = 0;
            continue;
        }
        std::printf("CopyDir: FILE: <%s>\n", name.c_str());
        // Index files are never copied over, even without COPYDIR_EMPTY_DEST.
        if (!(mode & COPYDIR_FILES) || IsKeptIndexName(name.c_str())) {
            std::printf("CopyDir: FILE: <%s> wird nicht kopiert!\n", name.c_str());
            continue;
        }
        if (!IsRegularFile(from.c_str())) {
            std::printf("CopyDir: FILE: <%s> ist keine Datei und wird nicht kopiert!\n", name.c_str());
            continue;
        }
        std::string data, there;
        mode_t bits = 0, thereBits = 0;
        if (!ReadRegular(from.c_str(), data, &bits)) {
            // A copy without it is no copy: told under the file's name and reason.
            NoteWriteFailure(from.c_str(), errno ? errno : EIO);
            result = 0;
            continue;
        }
        // Every copy keeps the source's permission bits: one open to more
        // people than the source would hand out what the source keeps in
        // (the options file holds the mail password).
        // A move after a flushed copy only has to delete: the copy is there.
        const bool copied = (mode & COPYDIR_MOVE) && ReadRegular(to.c_str(), there, &thereBits) && there == data &&
                            (thereBits == bits || chmod(to.c_str(), bits) == 0);
        if (!copied && ((mode & COPYDIR_NOSYNC) ? !WriteUnsynced(to.c_str(), data, bits)
                                                : WriteFileAtomic(to.c_str(), data.data(), (ULONG)data.size(),
                                                                  (int)bits) != (int)data.size())) {
            result = 0;  // never delete a source whose copy is not complete
            continue;
        }
        // Reached only after a complete copy or a matching target, so the source's bytes exist at
        // to.
        if ((mode & COPYDIR_MOVE) && std::remove(from.c_str()) != 0) {
            std::printf("CopyDir: Konnte das folgende File nicht l\366schen : %s\n", from.c_str());
            result = 0;
        }
    }
    closedir(d);
    return result;
}

// 1 when writes in place flushed, dir opened and the sync call succeeded.
int SyncTree(const char *dir)
{
    if (!dir) return 0;
    // Each file written in place goes by its own flush; syncfs would take
    // them too, but they would wait for the next writer all the same.
    if (!FlushWritesInPlace()) return 0;
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
#ifdef __linux__
    // One flush of the file system instead of one per file: a save of a few
    // hundred files otherwise waits for the disk a few hundred times.
    const bool ok = syncfs(fd) == 0;
#else
    // sync() starts the flush of every file system, then the folder itself is fsynced; only the
    // fsync's result counts.
    sync();
    const bool ok = fsync(fd) == 0;
#endif
    ::close(fd);
    return ok ? 1 : 0;
}

namespace {

// The language does not change under a running program: the shell is asked
// once. Null until then.
std::atomic<const char *> sysLanguage{nullptr};

// Runs set through the shell and reads its LANG line. Returns "German" when the value starts with
// de_, quoted or not, and "-" otherwise, also when the shell cannot be started.
const char *AskSysLanguage()
{
    std::FILE *p = popen("set | grep \"LANG\"", "r");
    if (!p) return "-";
    const char *result = "-";
    char line[1001];
    while (std::fgets(line, sizeof line, p)) {
        if (!std::strncmp(line, "LANG='de_", 9) || !std::strncmp(line, "LANG=de_", 8)) {
            std::printf("%s", line);
            result = "German";
            break;
        }
    }
    pclose(p);
    return result;
}

}  // namespace

// Cached after the first call. Both possible results are string literals, so the cached pointer
// stays valid for the program's life.
const char *GetSysLanguage()
{
    std::printf("Routine: GetSysLanguage\n");
    const char *known = sysLanguage.load();
    if (!known) {
        known = AskSysLanguage();
        sysLanguage.store(known);
    }
    return known;
}

// The next GetSysLanguage asks the shell again.
void ForgetSysLanguage() { sysLanguage.store(nullptr); }

// ---- Several files as one change ---------------------------------------------

namespace {

// E.g. "save/a.dat" gives "save/.a.dat.staged", and a name without '/' gives ".a.dat.staged" in
// the current folder.
std::string StagedName(const char *target)
{
    const std::string t(target);
    const size_t slash = t.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : t.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? t : t.substr(slash + 1);
    return dir + "." + base + "." + kStagedSuffix;
}

// Renames every staged copy the note names over its target; 1 when none is
// left over.
int RenameStaged(const std::vector<std::string> &targets)
{
    // A failed rename does not stop the others: every target gets its try, and ok turns 0 if any
    // failed.
    int ok = 1;
    for (const std::string &t : targets) {
        const std::string s = StagedName(t.c_str());
        // A missing staged copy counts as done, so a second run over the same list, as
        // FinishFilesTogether makes, goes on where the first stopped.
        if (::access(s.c_str(), F_OK) != 0) continue;  // renamed before the interruption
        if (std::rename(s.c_str(), t.c_str()) != 0 || !SyncDirectoryOf(t.c_str())) {
            NoteWriteFailure(t.c_str(), errno);
            std::printf("FilesTogether : Konnte %s nicht ersetzen\n", t.c_str());
            ok = 0;
            continue;
        }
    }
    return ok;
}

}  // namespace

// Puts target's staged copy in place, or for a missing target only removes any old one, and
// returns its path in staged. CommitFilesTogether later renames that path over target.
int StageFileBeside(const char *target, char *staged, ULONG size)
{
    if (!target || !*target || !staged || size == 0) return 0;
    const std::string s = StagedName(target);
    // size must hold the name and its terminating zero.
    if (s.size() + 1 > size) return 0;
    struct stat st;
    // Any stat failure but ENOENT goes on to the copy, which then fails on its own.
    if (::stat(target, &st) != 0 && errno == ENOENT) {
        // A missing target stays missing unless the caller writes its copy.
        ::unlink(s.c_str());
        std::memcpy(staged, s.c_str(), s.size() + 1);
        return 1;
    }
    ULONG laenge = GetFileSize(target);
    // An existing empty target cannot be staged: size 0 gives no buffer, and the call returns 0.
    void *daten = laenge ? LoadFile2Mem(target, 0) : nullptr;
    if (!daten) return 0;
    const int geschrieben = WriteFileAtomic(s.c_str(), daten, laenge, -1);
    FreeVec(daten);
    // A short or failed write returns 0; WriteFileAtomic has noted why.
    if (geschrieben != (int)laenge) return 0;
    std::memcpy(staged, s.c_str(), s.size() + 1);
    return 1;
}

void DropStagedFile(const char *target)
{
    if (target) ::unlink(StagedName(target).c_str());
}

// The note lists the targets one per line. Once it is synced in place the renames follow, and
// FinishFilesTogether completes a run cut short from the note. Returns 1 when every staged copy is
// in place.
int CommitFilesTogether(const char *note, const char *const *targets, int n)
{
    if (!note || !targets || n <= 0 || !FlushWritesInPlace()) return 0;
    std::string text;
    std::vector<std::string> liste;
    for (int i = 0; i < n; ++i) {
        // A newline would split the name in the note, so such a target is refused before anything
        // is written.
        if (!targets[i] || !*targets[i] || std::strchr(targets[i], '\n')) return 0;
        text += targets[i];
        text += '\n';
        liste.emplace_back(targets[i]);
    }
    // Until the note stands whole, the change has not happened.
    if (WriteFileAtomic(note, text.data(), (ULONG)text.size(), -1) != (int)text.size()) {
        // Without a note there is no change: the staged copies are dropped and the targets stay as
        // they were.
        for (const std::string &t : liste) DropStagedFile(t.c_str());
        return 0;
    }
    // On a partial failure the note stays, so FinishFilesTogether can retry the remaining renames.
    const int ok = RenameStaged(liste);
    if (ok) {
        // A note that a power cut brings back finds its renames done.
        ::unlink(note);
        (void)SyncDirectoryOf(note);
    }
    return ok;
}

// Completes a change whose note survived an interruption. Returns 0 when there is no note, it
// cannot be read, or a rename still fails, leaving the note for the next try.
int FinishFilesTogether(const char *note)
{
    if (!note) return 0;
    const ULONG laenge = GetFileSize(note);
    // Size 0 covers both a missing and an empty note. Only an oversized one is removed.
    if (laenge == 0 || laenge > 64 * 1024) {
        if (laenge) ::unlink(note);  // not a note of ours
        return 0;
    }
    char *daten = (char *)LoadFile2Mem(note, MEMF_CLEAR);
    if (!daten) return 0;
    const std::string text(daten, laenge);
    FreeVec(daten);
    std::vector<std::string> liste;
    for (size_t at = 0; at < text.size();) {
        const size_t ende = text.find('\n', at);
        // A last line without its newline is dropped, and empty lines are skipped.
        if (ende == std::string::npos) break;  // a note is written whole, ending in a newline
        if (ende > at) liste.push_back(text.substr(at, ende - at));
        at = ende + 1;
    }
    std::printf("FilesTogether : Eine unterbrochene \304nderung wird beendet.\n");
    if (!FlushWritesInPlace() || !RenameStaged(liste)) return 0;
    ::unlink(note);
    (void)SyncDirectoryOf(note);
    return 1;
}
