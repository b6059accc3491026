// The journal of a screen's Ok: a directory with one entry per file, named
// "<n>-<kept>-<path in hex>": a second name of the old file when it was kept,
// an empty file when it was missing. The names carry everything, so only the
// directory needs flushing; written as ./OkJournal.new and renamed into place
// once whole on disk.
#include "world/okjournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/memfile.h"

namespace fs = std::filesystem;

BOOL (*OkJournalStepHook)(ULONG Schritt) = nullptr;

namespace {

std::string JournalNew() { return std::string(OK_JOURNAL) + ".new"; }
std::string JournalOld() { return std::string(OK_JOURNAL) + ".old"; }

std::string FolderOf(const std::string &path)
{
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Why the last roll-back failed, for the player's word.
int restoreError = 0;

struct Eintrag {
    unsigned nummer;
    bool gesichert;
    std::string pfad;
    std::string name;  // in the journal
};

std::string Hex(const std::string &t)
{
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : t) h += d[c >> 4], h += d[c & 15];
    return h;
}

bool Unhex(const std::string &h, std::string *t)
{
    if (h.empty() || h.size() % 2) return false;
    auto nib = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    t->clear();
    for (size_t i = 0; i < h.size(); i += 2) {
        const int a = nib(h[i]), b = nib(h[i + 1]);
        if (a < 0 || b < 0 || (a == 0 && b == 0)) return false;
        *t += (char)(a * 16 + b);
    }
    return true;
}

// The entries of a journal by number; *error EINVAL when a name is not one
// of ours, the listing's errno when it could not be read, else 0.
std::vector<Eintrag> LeseListe(const std::string &dir, int *error)
{
    std::vector<Eintrag> out;
    std::error_code ec;
    *error = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        unsigned n = 0, k = 0;
        int used = 0;
        Eintrag e;
        if (std::sscanf(name.c_str(), "%u-%u-%n", &n, &k, &used) != 2 || used <= 0 || k > 1 ||
            !Unhex(name.substr((size_t)used), &e.pfad)) {
            *error = EINVAL;
            continue;
        }
        e.nummer = n, e.gesichert = k == 1, e.name = name;
        out.push_back(e);
    }
    if (ec) *error = ec.value();
    std::sort(out.begin(), out.end(), [](const Eintrag &a, const Eintrag &b) { return a.nummer < b.nummer; });
    return out;
}

// Puts one kept file back: the journal's own second name is renamed over the
// file, which needs no room on the disk, so that a change the disk's end cut
// off can always be taken back. The entry leaves the journal with it, so a
// roll-back cut off half way finds only what is still to do. Only a journal
// on another file system than the file (a link could not keep it, so it
// holds a copy) writes a new copy, which needs room. 0, or the errno of the
// call that failed.
int PutBack(const std::string &from, const std::string &to)
{
    // Still one file: the change never replaced it.
    if (SameFile(from.c_str(), to.c_str())) return 0;
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    const int error = errno;
    if (error != EXDEV) return error;
    return CopyFile(from.c_str(), to.c_str(), 0) ? 0 : (errno ? errno : EIO);
}

// A file the change made where there was none goes again.
int RemoveMade(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// Drops a journal whose files are all back on the disk, entry by entry and
// then itself: removals need no room. What a kill half way leaves is
// harmless: an entry still there is a file the change never replaced, or
// one missing before that is missing again. 0, or the errno of the call
// that failed.
int DropInPlace()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(OK_JOURNAL, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().string());
    if (ec) return ec.value();
    for (const std::string &name : names)
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) return errno;
    if (::rmdir(OK_JOURNAL) != 0) return errno;
    // The files are back and their folders flushed: a journal that a power
    // cut brings back holds only harmless entries and goes at the next start.
    if (const int error = SyncFolder("."))
        std::printf("OkJournal: Konnte das Verzeichnis nicht sichern (%s)\n", std::strerror(error));
    return 0;
}

BOOL RestoreFailed(int error, const char *what, const std::string &file)
{
    restoreError = error ? error : EIO;
    std::printf("OkJournalRestore: Konnte %s nicht %s (%s)!\n", file.c_str(), what, std::strerror(restoreError));
    return 0;
}

}  // namespace

BOOL OkJournalBegin(const char *const *Dateien, ULONG Anzahl)
{
    // What an earlier action wrote in place is on the disk before the change
    // starts (the flush notes its own failure).
    if (!FlushWritesInPlace()) return 0;
    std::error_code ec;
    const std::string tmp = JournalNew();
    fs::remove_all(tmp, ec);
    // A change a crash cut off is rolled back before a new one starts; one
    // that cannot be is told as such.
    if (fs::exists(OK_JOURNAL, ec) && !OkJournalSettle()) {
        std::printf("OkJournalBegin: Ein altes Journal liegt noch vor!\n");
        return 0;
    }
    fs::create_directories(tmp, ec);
    if (ec) {
        NoteWriteFailure(tmp.c_str(), ec.value());
        return 0;
    }
    // Never noted under the journal's own name: that tells of a change left
    // half made, and here nothing was changed.
    auto fail = [&](const char *what, int error) {
        NoteWriteFailure(what, error ? error : EIO);
        std::printf("OkJournalBegin: Konnte %s nicht sichern!\n", what);
        fs::remove_all(tmp, ec);
        return (BOOL)0;
    };
    for (ULONG i = 0; i < Anzahl; ++i) {
        const char *d = Dateien[i];
        if (!d || !*d) return fail(tmp.c_str(), EINVAL);
        if (std::strlen(d) > 100) return fail(d, ENAMETOOLONG);
        struct stat st;
        const bool da = ::stat(d, &st) == 0;
        if (!da && errno != ENOENT) return fail(d, errno);
        const std::string to = tmp + "/" + std::to_string(i) + (da ? "-1-" : "-0-") + Hex(d);
        if (da) {
            // Files are replaced by a rename, so a second name keeps the old bytes.
            if (::link(d, to.c_str()) != 0 && !CopyFileDurable(d, to.c_str())) return fail(d, errno);
        } else {
            const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::close(fd) != 0) return fail(d, errno);
        }
    }
    if (const int error = SyncFolder(tmp.c_str())) return fail(tmp.c_str(), error);
    if (::rename(tmp.c_str(), OK_JOURNAL) != 0) return fail(tmp.c_str(), errno);
    // On the disk before the first kept file is replaced. Nothing is changed
    // yet, so a journal not on the disk goes again, which needs no room.
    if (const int error = SyncFolder(".")) {
        if (const int dropError = DropInPlace())
            std::printf("OkJournalBegin: Konnte das Journal nicht entfernen (%s)\n", std::strerror(dropError));
        return fail(".", error);
    }
    return 1;
}

BOOL OkJournalCommit()
{
    // What the change wrote in place is on the disk before the journal that
    // could take it back goes.
    if (!FlushWritesInPlace()) return 0;
    std::error_code ec;
    const std::string old = JournalOld();
    fs::remove_all(old, ec);
    // Renamed first, so that a journal is never found half removed. The new
    // name may find no room on a full disk: the change then fails, and its
    // roll-back needs none.
    if (::rename(OK_JOURNAL, old.c_str()) != 0) {
        NoteWriteFailure(old.c_str(), errno);
        std::printf("OkJournalCommit: Konnte das Journal nicht abschlie\337en!\n");
        return 0;
    }
    // Flushed, so that a later change is never rolled back by a journal that
    // returns. Should the flush fail, a power cut could at worst bring the
    // journal back and the next start take this change back whole: all or
    // nothing still, so the change stands.
    if (const int error = SyncFolder("."))
        std::printf("OkJournalCommit: Konnte das Verzeichnis nicht sichern (%s)\n", std::strerror(error));
    fs::remove_all(old, ec);
    return 1;
}

BOOL OkJournalPending()
{
    std::error_code ec;
    return fs::is_directory(OK_JOURNAL, ec) ? 1 : 0;
}

BOOL OkJournalRestore()
{
    // Told by the caller as one failure: whatever a single file said, the
    // change is not taken back (OkJournalUndo).
    WriteFailuresUntold untold;
    restoreError = 0;
    std::error_code ec;
    // A journal still being written: nothing was changed yet; one being
    // dropped: the change was whole.
    fs::remove_all(JournalNew(), ec);
    fs::remove_all(JournalOld(), ec);
    if (!fs::is_directory(OK_JOURNAL, ec)) return 0;
    // Whatever waits is flushed first; a failure there is noted and does not
    // stop the roll-back, which writes nothing in place.
    (void)FlushWritesInPlace();
    std::printf("OkJournalRestore: Eine unterbrochene \304nderung wird zur\374ckgenommen...\n");
    int error = 0;
    const std::vector<Eintrag> liste = LeseListe(OK_JOURNAL, &error);
    // Every name is written before the journal is renamed into place, so a
    // name that is not one of ours was put there by something else.
    if (error) return RestoreFailed(error, "lesen", OK_JOURNAL);
    std::set<std::string> folders;
    for (const Eintrag &e : liste) {
        const std::string from = std::string(OK_JOURNAL) + "/" + e.name;
        if (e.gesichert && (error = PutBack(from, e.pfad))) return RestoreFailed(error, "zur\374ckholen", e.pfad);
        if (!e.gesichert && (error = RemoveMade(e.pfad))) return RestoreFailed(error, "l\366schen", e.pfad);
        folders.insert(FolderOf(e.pfad));
    }
    // Every file back on the disk before the journal that holds them goes;
    // every folder, since a roll-back cut off before its flush moved some
    // entries out of the journal already.
    for (const std::string &folder : folders)
        if ((error = SyncFolder(folder.c_str()))) return RestoreFailed(error, "sichern", folder);
    if ((error = DropInPlace())) return RestoreFailed(error, "entfernen", OK_JOURNAL);
    return 1;
}

BOOL OkJournalSettle()
{
    if (OkJournalRestore() || !OkJournalPending()) return 1;
    NoteWriteFailure(OK_JOURNAL, restoreError);
    return 0;
}

BOOL OkJournalUndo()
{
    if (OkJournalRestore() || !OkJournalPending()) return 1;
    // The failed change's own word, that everything stays as it was, is no
    // longer true: the journal's takes its place.
    TakeWriteFailure(nullptr);
    NoteWriteFailure(OK_JOURNAL, restoreError);
    return 0;
}
