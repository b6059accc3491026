// Memory, file and time services on the system library.
#include "platform/memfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/system.h"

// Counts AllocVec calls with a nonzero size; together with MemFreedCounter, which counts only
// non-null frees, the difference is the number of blocks still held.
std::atomic<ULONG> MemAllocatedCounter{0};
std::atomic<ULONG> MemFreedCounter{0};

APTR AllocVec(ULONG size, ULONG flags)
{
    // A zero size returns null before anything is counted, which is the only way AllocVec yields
    // null when exhaustion ends the run.
    if (size == 0) return nullptr;
    // Only MEMF_CLEAR changes anything: it gives zeroed memory through calloc, and every other
    // flag is ignored.
    void *block = (flags & MEMF_CLEAR) ? std::calloc(1, size) : std::malloc(size);
    if (!block) Error("AllocVec: Kein Speicher mehr (%u Bytes)", size);
    MemAllocatedCounter.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// Returns the pointer it was given, which is already freed and must not be used again.
APTR FreeVec(APTR block)
{
    if (block) {
        std::free(block);
        MemFreedCounter.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void CopyMem(const void *source, void *dest, ULONG size)
{
    // memmove, so the two ranges may overlap. Note that the source comes first, unlike memcpy.
    if (size) std::memmove(dest, source, size);
}

static ULONG SystemFreeMem()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    // Multiplied in 64 bits and then saturated: with 6 GiB free the product exceeds 0xFFFFFFFF and
    // 0xFFFFFFFF is returned. A failing sysinfo gives 0.
    unsigned long long bytes = (unsigned long long)info.freeram * info.mem_unit;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : (ULONG)bytes;
}

ULONG (*AvailMemHook)() = SystemFreeMem;

ULONG AvailMem(ULONG)
{
    // The flags are ignored, and a hook set to null falls back to the system's reading.
    return AvailMemHook ? AvailMemHook() : SystemFreeMem();
}

BPTR Open(const char *name, LONG mode)
{
    if (!name) return nullptr;
    // Every mode here writes: another file written in place goes to the disk
    // first (this one may wait on, its writer flushes it when it must).
    if (mode == MODE_READWRITE || mode == MODE_OLDFILE || mode == MODE_OLDFILE2 || mode == MODE_NEWFILE)
        if (!FlushWritesInPlace(name)) return nullptr;
    // Reached only after the waiting in-place writes of every other file have gone to the disk. A
    // failure of that flush returns null with its errno set and its failure noted.
    switch (mode) {
    case MODE_READWRITE:
    case MODE_OLDFILE:
    case MODE_OLDFILE2: {
        // A caller of these modes will write: a file it may not change
        // fails here instead of losing every change at its close.
        return std::fopen(name, "r+b");
    }
    case MODE_NEWFILE:
        // Creates the file or truncates it to zero length, open for both reading and writing.
        return std::fopen(name, "w+b");
    default:
        std::printf("Open:Unbekanntes Flag.\n");
        return nullptr;
    }
}

BPTR OpenToRead(const char *name)
{
    return name ? std::fopen(name, "rb") : nullptr;
}

LONG Close(BPTR file)
{
    if (file) std::fclose(file);
    return 1;
}

LONG Read(BPTR file, void *buffer, LONG size)
{
    // A null file or buffer, or a size of 0 or less, reads nothing and returns 0. A short read is
    // printed but still returns the count that was read.
    if (!file || !buffer || size <= 0) return 0;
    size_t got = std::fread(buffer, 1, (size_t)size, file);
    if (got < (size_t)size) std::printf("Read: Konnte die Anzahl der Bytes nicht einlesen...\n");
    return (LONG)got;
}

LONG Write(BPTR file, const void *buffer, LONG size)
{
    if (!buffer) {
        std::printf("Write: Fehler ! Kein Buffer... (%i,%i)\n", file ? fileno(file) : -1, size);
        return 0;
    }
    if (!file || size <= 0) return 0;
    size_t put = std::fwrite(buffer, 1, (size_t)size, file);
    if (put < (size_t)size) {
        std::printf("Write: Fehler ! Das File wurde nicht richtig abgespeichert... (%i,%p,%i)\n",
                    fileno(file), buffer, size);
    }
    return (LONG)put;
}

int FlushToDisk(BPTR file)
{
    if (!file) {
        errno = EBADF;
        return 0;
    }
    // fflush moves the stdio buffer into the kernel, and fdatasync then waits until the data and
    // size are on the disk. errno comes from whichever of the two failed.
    return std::fflush(file) == 0 && fdatasync(fileno(file)) == 0 ? 1 : 0;
}

namespace {

// A file written in place whose flush waits: the program's own handle on it
// (a duplicate, so the writer may close its own), found again by its inode.
struct WaitingFlush {
    // Device and inode identify the file whatever name it was opened under, so two opens of one
    // file share a single entry.
    dev_t dev;
    ino_t ino;
    // The duplicate handle, kept open until FlushWaiting syncs and closes it.
    int fd;
    // The path read from /proc. It is used in the failure note and in the folder match of
    // FlushWritesInPlaceBeside.
    std::string name;
};
// Guards waitingFlushes. waitingCount mirrors its size so that the flush calls can return at once
// without taking the lock.
std::mutex waitingLock;
std::vector<WaitingFlush> waitingFlushes;
std::atomic<int> waitingCount{0};

}  // namespace

int FlushLater(BPTR file)
{
    if (!file) {
        errno = EBADF;
        return 0;
    }
    struct stat st;
    // fflush here makes a write error, such as a full disk, show in this call rather than at the
    // later sync.
    if (std::fflush(file) != 0 || fstat(fileno(file), &st) != 0) return 0;
    std::lock_guard<std::mutex> hold(waitingLock);
    for (const WaitingFlush &w : waitingFlushes)
        if (w.dev == st.st_dev && w.ino == st.st_ino) return 1;
    // The duplicate is placed at descriptor 3 or above and is close-on-exec, so the writer may
    // close its own handle and started programs do not inherit it.
    const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
    // Without a handle to keep, the file cannot wait: it is flushed now.
    if (fd < 0) return fdatasync(fileno(file)) == 0 ? 1 : 0;
    char link[64], name[256] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // name is zeroed and readlink reads at most 255 bytes, so the path stays terminated. An
    // unreadable link is recorded as "?".
    if (readlink(link, name, sizeof name - 1) <= 0) std::snprintf(name, sizeof name, "?");
    // The program's orderly end flushes what still waits.
    static const bool atEnd = std::atexit([] { FlushWritesInPlace(); }) == 0;
    (void)atEnd;
    waitingFlushes.push_back({st.st_dev, st.st_ino, fd, name});
    waitingCount = (int)waitingFlushes.size();
    return 1;
}

namespace {

// Flushes every waiting file but the one own names (skip false: all) and
// those below the folder inside ("" none).
int FlushWaiting(bool skip, const struct stat &own, const std::string &inside = std::string())
{
    // The entries to flush are taken out under the lock, and fdatasync runs after it is released,
    // so a slow disk does not block other threads noting new waits.
    std::vector<WaitingFlush> now;
    {
        std::lock_guard<std::mutex> hold(waitingLock);
        std::vector<WaitingFlush> kept;
        for (WaitingFlush &w : waitingFlushes) {
            const bool spared = (skip && w.dev == own.st_dev && w.ino == own.st_ino) ||
                                (!inside.empty() && w.name.compare(0, inside.size(), inside) == 0);
            (spared ? kept : now).push_back(w);
        }
        waitingFlushes.swap(kept);
        waitingCount = (int)waitingFlushes.size();
    }
    int error = 0;
    std::string failed;
    for (const WaitingFlush &w : now) {
        // Every taken descriptor is closed even after a failure, but only the first failure's
        // errno and name are kept.
        if (fdatasync(w.fd) != 0 && !error) error = errno, failed = w.name;
        ::close(w.fd);
    }
    if (!error) return 1;
    NoteWriteFailure(failed.c_str(), error);
    errno = error;
    return 0;
}

}  // namespace

int FlushWritesInPlace(const char *except)
{
    if (waitingCount.load() == 0) return 1;
    struct stat own {};
    // When the named file cannot be stat'ed (for example it does not exist yet), nothing is spared
    // and every waiting file is flushed.
    return FlushWaiting(except && stat(except, &own) == 0, own);
}

int FlushWritesInPlaceBut(BPTR file)
{
    if (waitingCount.load() == 0) return 1;
    struct stat own {};
    return FlushWaiting(file && fstat(fileno(file), &own) == 0, own);
}

int FlushWritesInPlaceBeside(BPTR file)
{
    if (waitingCount.load() == 0) return 1;
    char link[64], name[PATH_MAX] = {};
    struct stat own {};
    const bool skip = file && fstat(fileno(file), &own) == 0;
    if (skip) std::snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(file));
    const std::string path = skip && readlink(link, name, sizeof name - 1) > 0 ? name : "";
    const size_t slash = path.rfind('/');
    // The folder is the link path up to its last slash: "/g/Data/Map/3.dat" gives "/g/Data/Map/",
    // sparing every waiting name that starts with it. If readlink fails, only the file itself is
    // spared, by its inode.
    return FlushWaiting(skip, own, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
}

int WritesInPlaceWaiting() { return waitingCount.load(); }

LONG Seek(BPTR file, LONG position, LONG mode)
{
    int whence;
    switch (mode) {
    case OFFSET_BEGINNING: whence = SEEK_SET; break;
    case OFFSET_CURRENT: whence = SEEK_CUR; break;
    case OFFSET_END: whence = SEEK_END; break;
    default:
        std::printf("Seek: Falscher Parameter.\n");
        return -1;
    }
    if (!file || std::fseek(file, position, whence) != 0) {
        std::printf("Seek: Konnte File-Pointer nicht einstellen...\n");
        return -1;
    }
    long pos = std::ftell(file);
    // A position that does not fit a LONG is reported as -1 even though the seek took place.
    if (pos < 0 || pos > 0x7FFFFFFFL) {
        std::printf("Seek: Konnte File-Pointer nicht einstellen...\n");
        return -1;
    }
    return (LONG)pos;
}

LONG Lock(const char *name, LONG mode)
{
    std::printf("Lock(%s): starting\n", name ? name : "");
    if (mode != SHARED_LOCK && mode != ACCESS_READ) {
        std::printf("Lock(): unbekannter AccessMode! I fail!\n");
        return 0;
    }
    struct stat st;
    if (!name || stat(name, &st) != 0) {
        std::printf("Lock(): stat() failed for <%s>\n", name ? name : "");
        return 0;
    }
    // Only tests existence and takes no real lock, so UnLock has nothing to release.
    return (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) ? 1 : 0;
}

void UnLock(LONG) {}

LONG CreateDir(const char *path)
{
    std::printf("CreateDir: %s\n", path ? path : "");
    // Earlier in-place writes reach the disk before the new folder's entry can.
    if (path && !FlushWritesInPlace()) return 0;
    mode_t old = umask(0);
    // umask is cleared so the folder gets exactly 0775, and it is restored right after.
    int rc = path ? mkdir(path, 0775) : -1;
    umask(old);
    if (rc != 0) {
        // An existing folder is not noted as a write failure, but the call still returns 0.
        if (path && errno != EEXIST) NoteWriteFailure(path, errno);
        std::printf("Konnte Verzeichnis %s nicht anlegen !\n", path ? path : "");
        return 0;
    }
    return 1;
}

void Delay(ULONG ticks)
{
    // 20 ms per tick: 50 ticks sleep one second.
    usleep((useconds_t)ticks * 20000u);
}

void GetSysTime(struct timeval *tv)
{
    if (!tv) {
        std::printf("GetSysTime: Der uebergebene timeval ptr ist nicht valid!\n");
        return;
    }
    gettimeofday(tv, nullptr);
}

void AddTime(struct timeval *dest, const struct timeval *source)
{
    if (!dest || !source) {
        std::printf("AddTime: Der uebergebene timeval ptr ist nicht valid!\n");
        return;
    }
    dest->tv_sec += source->tv_sec;
    dest->tv_usec += source->tv_usec;
    // A single carry is enough only when both tv_usec values are below 1000000.
    if (dest->tv_usec >= 1000000) {
        dest->tv_usec -= 1000000;
        dest->tv_sec += 1;
    }
}

void SubTime(struct timeval *dest, const struct timeval *source)
{
    if (!dest || !source) {
        std::printf("SubTime: Der uebergebene timeval ptr ist nicht valid!\n");
        return;
    }
    dest->tv_sec -= source->tv_sec;
    dest->tv_usec -= source->tv_usec;
    // A source later than dest leaves negative seconds.
    if (dest->tv_usec < 0) {
        dest->tv_usec += 1000000;
        dest->tv_sec -= 1;
    }
}

LONG CmpTime(const struct timeval *a, const struct timeval *b)
{
    if (!a || !b) {
        std::printf("CmpTime: Der uebergebene timeval ptr ist nicht valid!\n");
        return 0;
    }
    // Reversed from the usual sign: a later a gives -1.
    if (a->tv_sec != b->tv_sec) return a->tv_sec > b->tv_sec ? -1 : 1;
    if (a->tv_usec != b->tv_usec) return a->tv_usec > b->tv_usec ? -1 : 1;
    return 0;
}

// The bit number is taken modulo 32, so bit 33 acts as bit 1.
ULONG BitSet(ULONG value, UWORD bit) { return value | (1u << (bit % 32)); }
ULONG BitClear(ULONG value, UWORD bit) { return value & ~(1u << (bit % 32)); }
ULONG BitInvert(ULONG value, UWORD bit) { return value ^ (1u << (bit % 32)); }
ULONG BitTest(ULONG value, UWORD bit) { return (value >> (bit % 32)) & 1u; }
