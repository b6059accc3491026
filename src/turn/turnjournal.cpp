// One answer is applied as one transaction: before its first step every file
// of ./Data and ./Map and the mail itself are copied into a journal; the
// journal goes only after the last step has advanced pref 31 and deleted the
// mail (and, for the download's last answer, after the sent letters left and
// pref 15 went back to 0). An apply whose write fails (a full disk) puts the
// files back at once and keeps the mail for the next download; the start
// does the same with an apply a crash cut off, before anything reads the
// realm, so that a half-applied realm is never shown, played or sent. A
// journal the start could not take back is put back and applied again by
// the next download. Until its commit, none of the journal's copies changes.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/system.h"
#include "turn/turn.h"

namespace fs = std::filesystem;

namespace {

const char *const Roots[] = {"Data", "Map"};

std::string JournalNew() { return std::string(TURN_JOURNAL) + ".new"; }
std::string JournalOld() { return std::string(TURN_JOURNAL) + ".old"; }

// A journal still being written changed nothing yet, and one being dropped
// was applied whole: both go. 1 when a journal lives.
bool JournalLives()
{
    std::error_code ec;
    fs::remove_all(JournalNew(), ec);
    fs::remove_all(JournalOld(), ec);
    return fs::is_directory(TURN_JOURNAL, ec);
}

// Why the last put-back failed, for the player's word at the start.
int putBackError = 0;
bool PutBackFailed()
{
    putBackError = errno ? errno : EIO;
    return false;
}

// Received mails come and go on their own, and the program's own indexes and
// screen files never change with a turn: none of them is part of the realm.
bool Journalled(const std::string &rel)
{
    if (rel.rfind("Data/POP3In/", 0) == 0 && rel.find(".email") != std::string::npos) return false;
    if (rel.rfind("Data/screendat/", 0) == 0) return false;
    for (const char *index : {"Data/Path", "Data/SfxPath", "Data/RoredIdezPath"})
        if (rel == index) return false;
    return true;
}

// Every journalled file under the roots, as paths relative to the working directory.
std::vector<std::string> RealmFiles(const std::string &base)
{
    std::vector<std::string> out;
    for (const char *root : Roots) {
        std::error_code ec;
        fs::path top = fs::path(base) / root;
        if (!fs::is_directory(top, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string rel = fs::relative(it->path(), base, ec).generic_string();
            if (!ec && Journalled(rel)) out.push_back(rel);
        }
    }
    return out;
}

bool WrittenInPlace(const std::string &rel)
{
    return rel == "Data/Prefs.vek" || rel == "Data/BTPrefs.vek";
}

// Flushes one directory's entries (new names, renames) to the disk.
bool SyncDir(const std::string &dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A byte copy put in place whole.
bool CopyWhole(const std::string &from, const std::string &to)
{
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return false;
    ULONG size = GetFileSize(from.c_str());
    APTR data = size ? LoadFile2Mem(from.c_str(), 0) : nullptr;
    if (size && !data) return false;
    int written = WriteFileAtomic(to.c_str(), data ? data : "", size, (int)(st.st_mode & 0777));
    FreeVec(data);
    return written == (int)size;
}

// A preference file's saved bytes written over it in place, as its own
// writers do, so that a full disk, where the file's blocks are still its
// own, does not stop it. Cut off half way, the journal writes it again.
bool OverwriteInPlace(const std::string &from, const std::string &to)
{
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return false;
    const ULONG size = GetFileSize(from.c_str());
    auto *data = (const char *)(size ? LoadFile2Mem(from.c_str(), 0) : nullptr);
    if (size && !data) return false;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, st.st_mode & 0777);
    int error = fd < 0 ? errno : 0;
    for (ULONG done = 0; !error && done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        else done += (ULONG)n;
    }
    if (!error && (::ftruncate(fd, (off_t)size) != 0 || ::fdatasync(fd) != 0)) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
    FreeVec((APTR)data);
    if (error) NoteWriteFailure(to.c_str(), error);
    return !error;
}

// Puts one journalled file back whole. A file that is replaced by renames
// gets the journal's copy under a second name, renamed over it: that needs
// no room on the disk, so a disk the apply filled can still be put back. A
// preference file is written in place, so a repeated apply (shared 0) gets
// a copy of its own; a roll-back (shared 1) may link it, since the journal
// goes right after, and until then the preference writers never write in
// place into a file of two names.
bool PutBack(const std::string &saved, const std::string &rel, bool shared, std::set<std::string> &dirs)
{
    // One file still: untouched since the journal began, or put back by a
    // roll-back a crash cut off.
    if (SameFile(saved.c_str(), rel.c_str())) return true;
    if (shared || !WrittenInPlace(rel)) {
        const fs::path target(rel);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        const std::string second = (target.parent_path() / ("." + target.filename().string() + ".rstore")).string();
        ::unlink(second.c_str());
        if (::link(saved.c_str(), second.c_str()) == 0) {
            if (::rename(second.c_str(), rel.c_str()) == 0) {
                dirs.insert(target.parent_path().string());
                return true;
            }
            ::unlink(second.c_str());
        }
    }
    return (WrittenInPlace(rel) ? OverwriteInPlace(saved, rel) : CopyWhole(saved, rel)) || PutBackFailed();
}

// Every journalled file back in place, and the files the apply made removed;
// the directories flushed. 1 when all of it was done.
bool PutFilesBack(bool shared)
{
    const std::string base = std::string(TURN_JOURNAL) + "/files";
    std::vector<std::string> saved = RealmFiles(base);
    std::set<std::string> dirs;
    for (const std::string &rel : saved) {
        if (!PutBack(base + "/" + rel, rel, shared, dirs)) {
            std::printf("TurnJournalRestore: Konnte %s nicht zur\374ckholen!\n", rel.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::sort(saved.begin(), saved.end());
    for (const std::string &rel : RealmFiles("."))
        if (!std::binary_search(saved.begin(), saved.end(), rel) && fs::remove(rel, ec))
            dirs.insert(fs::path(rel).parent_path().string());
    bool ok = true;
    for (const std::string &d : dirs) ok = (SyncDir(d) || PutBackFailed()) && ok;
    return ok;
}

std::string StateFile() { return std::string(TURN_JOURNAL) + "/state"; }

// The journal's state: the mail's key and last mark on the first line, the
// received mail it was begun for on the second (only a name in
// ./Data/POP3In counts; older journals have none).
struct JournalState {
    unsigned Key = 0, Last = 0;
    std::string Mail;
};

JournalState ReadState()
{
    JournalState st;
    const std::string file = StateFile();
    const ULONG size = GetFileSize(file.c_str());
    auto *text = (char *)(size && size < 1024 ? LoadFile2Mem(file.c_str(), MEMF_CLEAR) : nullptr);
    if (!text) return st;
    const std::string state(text, size);
    FreeVec(text);
    if (std::sscanf(state.c_str(), "%u %u", &st.Key, &st.Last) != 2) st.Key = st.Last = 0;
    const size_t from = state.find('\n');
    if (from == std::string::npos) return st;
    const size_t to = state.find('\n', from + 1);
    const std::string name = state.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
    const std::string dir = "./Data/POP3In/";
    if (name.compare(0, dir.size(), dir) != 0 || name.size() == dir.size()) return st;
    const std::string base = name.substr(dir.size());
    if (base.find('/') == std::string::npos && base[0] != '.') st.Mail = name;
    return st;
}

}  // namespace

BOOL TurnJournalBegin(const char *mailFile, ULONG key, BOOL last)
{
    std::error_code ec;
    const std::string tmp = JournalNew();
    fs::remove_all(tmp, ec);
    if (fs::exists(TURN_JOURNAL, ec)) {
        std::printf("TurnJournalBegin: Ein altes Journal liegt noch vor!\n");
        return 0;
    }
    fs::create_directories(tmp + "/files", ec);
    if (ec) {
        NoteWriteFailure(tmp.c_str(), ec.value());
        return 0;
    }
    std::set<std::string> dirs = {tmp, tmp + "/files"};
    auto fail = [&](const std::string &what) {
        NoteWriteFailure(what.c_str(), errno);
        std::printf("TurnJournalBegin: Konnte %s nicht sichern!\n", what.c_str());
        fs::remove_all(tmp, ec);
        return (BOOL)0;
    };
    for (const std::string &rel : RealmFiles(".")) {
        fs::path to = fs::path(tmp) / "files" / rel;
        fs::create_directories(to.parent_path(), ec);
        for (fs::path d = to.parent_path(); d.string().size() > tmp.size(); d = d.parent_path()) dirs.insert(d.string());
        // Every file of the realm is replaced whole by a rename when it
        // changes, so a second name keeps its old bytes; only the preference
        // files are written in place and need a copy of their own.
        if (!WrittenInPlace(rel) && ::link(rel.c_str(), to.c_str()) == 0) continue;
        if (!CopyFileDurable(rel.c_str(), to.c_str())) return fail(rel);
    }
    if (mailFile && !CopyFileDurable(mailFile, (tmp + "/mail.email").c_str())) return fail(mailFile);
    // The mail's own name follows, for a roll-back that must keep the mail
    // after a repeated apply had no room.
    char state[600];
    int n = std::snprintf(state, sizeof state, "%u %u\n%s\n", (unsigned)key, (unsigned)(last ? 1 : 0),
                          mailFile && std::strlen(mailFile) < 500 ? mailFile : "");
    if (WriteFileAtomic((tmp + "/state").c_str(), state, (ULONG)n, -1) != n) return fail("state");
    for (const std::string &d : dirs)
        if (!SyncDir(d)) return fail(d);
    fs::rename(tmp, TURN_JOURNAL, ec);
    if (ec) {
        NoteWriteFailure(TURN_JOURNAL, ec.value());
        fs::remove_all(tmp, ec);
        return 0;
    }
    SyncDir(".");
    return 1;
}

BOOL TurnJournalCommit()
{
    std::error_code ec;
    fs::remove_all(JournalOld(), ec);
    fs::rename(TURN_JOURNAL, JournalOld(), ec);
    if (ec) return 0;
    SyncDir(".");
    fs::remove_all(JournalOld(), ec);
    return 1;
}

BOOL TurnJournalRestore(char *mailFile, ULONG size, ULONG *key, BOOL *last)
{
    std::error_code ec;
    if (mailFile && size) mailFile[0] = 0;
    if (!JournalLives()) return 0;
    std::printf("TurnJournalRestore: Unterbrochene \334bernahme eines Spielzugs wird wiederholt...\n");
    if (!PutFilesBack(false)) return 0;
    const JournalState st = ReadState();
    if (key) *key = st.Key;
    if (last) *last = st.Last != 0;
    std::string mail = std::string(TURN_JOURNAL) + "/mail.email";
    if (mailFile && size && fs::exists(mail, ec)) std::snprintf(mailFile, size, "%s", mail.c_str());
    return 1;
}

BOOL TurnJournalRollBack()
{
    std::error_code ec;
    if (!fs::is_directory(TURN_JOURNAL, ec)) return 0;
    std::printf("TurnJournalRollBack: Der Spielzug wird zur\374ckgenommen...\n");
    if (!PutFilesBack(true)) return 0;
    // A repeated apply ran on the journal's copy of the mail: it goes back
    // where the next download looks for it before the journal goes.
    std::string original = ReadState().Mail;
    const std::string mail = std::string(TURN_JOURNAL) + "/mail.email";
    if (original.empty()) {
        // A journal that names no mail: under a name the next scan finds. At
        // the start the player record is not read yet; the preferences, put
        // back just now, name the player too.
        ULONG player = PlayerInfo.SpielerID;
        if (!player && !CheckPrefsRead(9, &player)) player = 0;
        char name[64];
        std::snprintf(name, sizeof name, "./Data/POP3In/%8.8u.email.kept", (unsigned)player);
        original = name;
    }
    if (!IsFilePresent(original.c_str()) && fs::exists(mail, ec)) {
        if (::link(mail.c_str(), original.c_str()) != 0 && !CopyWhole(mail, original)) {
            PutBackFailed();
            std::printf("TurnJournalRollBack: Konnte %s nicht zur\374ckholen!\n", original.c_str());
            return 0;
        }
        SyncDir("./Data/POP3In");
    }
    return TurnJournalCommit() || PutBackFailed();
}

BOOL TurnJournalSettle()
{
    if (!JournalLives()) return 1;
    putBackError = 0;
    {
        // Told below as one failure: whatever a single file said, the turn is not undone.
        WriteFailuresUntold untold;
        if (TurnJournalRollBack()) return 1;
    }
    std::printf("TurnJournalSettle: Der unterbrochene Spielzug konnte nicht zur\374ckgenommen werden!\n");
    NoteWriteFailure(TURN_JOURNAL, putBackError ? putBackError : EIO);
    return 0;
}

BOOL TurnJournalPending()
{
    std::error_code ec;
    return fs::is_directory(TURN_JOURNAL, ec) ? 1 : 0;
}
