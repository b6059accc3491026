// One answer is applied as one transaction: before its first step every file
// of ./Data and ./Map and the mail itself are copied into a journal; the
// journal goes only after the last step has advanced pref 31 and deleted the
// mail (and, for the download's last answer, after the sent letters left and
// pref 15 went back to 0). An apply whose write fails (a full disk) puts the
// files back at once and keeps the mail for the next download; the start
// does the same with an apply a crash cut off, before anything reads the
// realm, so that a half-applied realm is never shown, played or sent. A
// journal the start could not take back is put back and applied again by
// the next download. Until its commit, none of the journal's copies changes;
// only a roll-back, after which the journal goes, moves them back out, so
// that it needs no room on a disk the apply filled.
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
std::string StateFile() { return std::string(TURN_JOURNAL) + "/state"; }
std::string ListFile() { return std::string(TURN_JOURNAL) + "/list"; }

// A failure noted under its file's name; its reason back.
int Noted(const std::string &name, int error)
{
    NoteWriteFailure(name.c_str(), error);
    return error;
}

// The journal lives while its state file is there: a journal is renamed into
// place with it, and its drop removes it first, so that a drop needs no room
// on the disk (a rename to a new name may need some). 1 when one lives; what
// a begin or a drop left half way goes.
bool JournalLives()
{
    std::error_code ec;
    fs::remove_all(JournalNew(), ec);
    fs::remove_all(JournalOld(), ec);  // the drop of an older client
    if (!fs::is_directory(TURN_JOURNAL, ec)) return false;
    if (::access(StateFile().c_str(), F_OK) == 0 || errno != ENOENT) return true;
    fs::remove_all(TURN_JOURNAL, ec);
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

// The folders up to dir, made where missing: 0, or the reason the mkdir
// that failed gave. Where one was made, the folders above it go into dirs,
// to be flushed.
[[nodiscard]] int MakeFolders(const fs::path &dir, std::set<std::string> *dirs = nullptr)
{
    std::error_code ec;
    if (fs::create_directories(dir, ec) && dirs)
        for (fs::path d = dir.parent_path();; d = d.parent_path()) {
            dirs->insert(d.empty() ? "." : d.string());
            if (d.empty() || d == "." || d == d.parent_path()) break;
        }
    return ec.value();
}

// A whole file read: 0, or the reason.
[[nodiscard]] int ReadWhole(const std::string &name, std::string &out)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    out.clear();
    char buf[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        out.append(buf, (size_t)n);
    }
    ::close(fd);
    return error;
}

// bytes as the file name, put in place whole: 0, or the reason.
[[nodiscard]] int PutWhole(const std::string &name, const std::string &bytes, mode_t mode)
{
    const int written = WriteFileAtomic(name.c_str(), bytes.data(), (ULONG)bytes.size(), (int)mode);
    return written == (int)bytes.size() ? 0 : (errno ? errno : EIO);
}

// A byte copy with the file's permission bits put in place whole, its folder
// made where missing: 0, or the noted reason.
[[nodiscard]] int CopyWhole(const std::string &from, const std::string &to, std::set<std::string> &dirs)
{
    const fs::path folder = fs::path(to).parent_path();
    if (const int error = MakeFolders(folder, &dirs)) return Noted(folder.string(), error);
    if (!CopyFile(from.c_str(), to.c_str(), 0)) return Noted(to, errno ? errno : EIO);
    dirs.insert(folder.string());
    return 0;
}

// A preference file's saved bytes written over it in place, as its own
// writers do, so that a full disk, where the file's blocks are still its
// own, does not stop it. On the disk before the call returns: the put-back's
// next change (another file, the journal's drop) must not reach the disk
// without it. Cut off half way, the journal writes it again. 0, or the noted
// reason.
[[nodiscard]] int OverwriteInPlace(const std::string &from, const std::string &to)
{
    struct stat st;
    std::string bytes;
    if (stat(from.c_str(), &st) != 0) return Noted(to, errno);
    if (const int error = ReadWhole(from, bytes)) return Noted(to, error);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, st.st_mode & 0777);
    int error = fd < 0 ? errno : 0;
    for (size_t done = 0; !error && done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        else done += (size_t)n;
    }
    if (!error && (::ftruncate(fd, (off_t)bytes.size()) != 0 || ::fdatasync(fd) != 0)) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
    return error ? Noted(to, error) : 0;
}

// For a repeated apply, whose roll-back may still need the journal's copies:
// one journalled file back whole, the copy kept. A file that is replaced by
// renames gets the copy under a second name, renamed over it; a preference
// file is written in place. 0, or the noted reason.
[[nodiscard]] int CopyBack(const std::string &saved, const std::string &rel, std::set<std::string> &dirs)
{
    // One file still: untouched since the journal began.
    if (SameFile(saved.c_str(), rel.c_str())) return 0;
    if (WrittenInPlace(rel)) return OverwriteInPlace(saved, rel);
    const fs::path target(rel);
    if (const int error = MakeFolders(target.parent_path(), &dirs)) return Noted(target.parent_path().string(), error);
    const std::string second = (target.parent_path() / ("." + target.filename().string() + ".rstore")).string();
    ::unlink(second.c_str());
    if (::link(saved.c_str(), second.c_str()) == 0) {
        if (::rename(second.c_str(), rel.c_str()) == 0) {
            dirs.insert(target.parent_path().string());
            return 0;
        }
        ::unlink(second.c_str());
    }
    return CopyWhole(saved, rel, dirs);
}

// For a roll-back, after which the journal goes: the journal's own copy
// renamed over the file. That makes no new name (but for a file the apply
// removed), so a disk the apply filled, and that stays full, does not stop
// it. A copy no longer in the journal went back before a crash cut the
// roll-back off. A preference file whose rename is refused is written over
// in place from its copy, which stays. 0, or the noted reason.
[[nodiscard]] int MoveBack(const std::string &saved, const std::string &rel, std::set<std::string> &dirs)
{
    struct stat st;
    if (lstat(saved.c_str(), &st) != 0 && errno == ENOENT) return 0;
    if (SameFile(saved.c_str(), rel.c_str())) return 0;
    const fs::path target(rel);
    if (const int error = MakeFolders(target.parent_path(), &dirs)) return Noted(target.parent_path().string(), error);
    if (::rename(saved.c_str(), rel.c_str()) == 0) {
        dirs.insert(target.parent_path().string());
        return 0;
    }
    const int error = errno;
    if (WrittenInPlace(rel) && IsFilePresent(rel.c_str())) return OverwriteInPlace(saved, rel);
    return Noted(rel, error);
}

// Whether rel names a file below one of the roots, without a way out.
bool BelowTheRealm(const std::string &rel)
{
    const fs::path p(rel);
    if (p.is_absolute() || p.begin() == p.end()) return false;
    if (std::find(std::begin(Roots), std::end(Roots), p.begin()->string()) == std::end(Roots)) return false;
    for (const fs::path &part : p)
        if (part == ".." || part == ".") return false;
    return std::distance(p.begin(), p.end()) > 1;
}

// The realm's files the journal holds, as its list names them. A journal of
// an older client has no list: its files are all still in it, and for a
// roll-back (which moves them out) the list is written first. 0, or the
// noted reason.
[[nodiscard]] int JournalList(std::vector<std::string> &rels, bool forRollBack)
{
    rels.clear();
    std::string text;
    int error = ReadWhole(ListFile(), text);
    if (error == ENOENT) {
        rels = RealmFiles(std::string(TURN_JOURNAL) + "/files");
        if (!forRollBack) return 0;
        for (const std::string &rel : rels) text += rel + "\n";
        error = PutWhole(ListFile(), text, 0600);
        if (!error) error = SyncFolder(TURN_JOURNAL);
        return error ? Noted(ListFile(), error) : 0;
    }
    if (error) return Noted(ListFile(), error);
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end == at) continue;
        const std::string rel = text.substr(at, end - at);
        // The begin names only files below the realm's folders: a name that
        // leads elsewhere was not written by it, and nothing is moved.
        if (!BelowTheRealm(rel)) return Noted(ListFile(), EINVAL);
        rels.push_back(rel);
    }
    return 0;
}

// Whether a roll-back a crash cut off has moved some of the copies back.
bool MovedBackInPart(const std::vector<std::string> &rels)
{
    struct stat st;
    for (const std::string &rel : rels)
        if (lstat((std::string(TURN_JOURNAL) + "/files/" + rel).c_str(), &st) != 0 && errno == ENOENT) return true;
    return false;
}

// Every journalled file back in place (moved back for a roll-back, copied
// back for a repeated apply), and the files the apply made removed; the
// directories flushed. 0 when all of it was done, else the noted reason.
[[nodiscard]] int PutFilesBack(std::vector<std::string> saved, bool rollBack)
{
    const std::string base = std::string(TURN_JOURNAL) + "/files/";
    std::set<std::string> dirs;
    for (const std::string &rel : saved) {
        const int error = rollBack ? MoveBack(base + rel, rel, dirs) : CopyBack(base + rel, rel, dirs);
        if (error) {
            std::printf("TurnJournalRestore: Konnte %s nicht zur\374ckholen!\n", rel.c_str());
            return error;
        }
    }
    std::sort(saved.begin(), saved.end());
    for (const std::string &rel : RealmFiles(".")) {
        if (std::binary_search(saved.begin(), saved.end(), rel)) continue;
        std::error_code ec;
        if (fs::remove(rel, ec)) dirs.insert(fs::path(rel).parent_path().string());
        if (ec) return Noted(rel, ec.value());
    }
    for (const std::string &d : dirs)
        if (const int error = SyncFolder(d.c_str())) return Noted(d, error);
    return 0;
}

// The journal goes: its state first, which ends its life, then the rest.
// No call of it needs room on the disk. 0, or the reason.
[[nodiscard]] int Drop()
{
    if (::unlink(StateFile().c_str()) != 0 && errno != ENOENT) return errno;
    if (const int error = SyncFolder(TURN_JOURNAL)) return error;
    std::error_code ec;
    fs::remove_all(TURN_JOURNAL, ec);
    return 0;
}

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

// The roll-back itself: 0, or the reason of the call that failed.
[[nodiscard]] int RollBack()
{
    std::vector<std::string> saved;
    if (const int error = JournalList(saved, true)) return error;
    if (const int error = PutFilesBack(saved, true)) return error;
    // A repeated apply ran on the journal's copy of the mail: it goes back
    // where the next download looks for it before the journal goes. That
    // needs a new name, so on a disk that stays full the journal stays.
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
    std::error_code ec;
    if (!IsFilePresent(original.c_str()) && fs::exists(mail, ec)) {
        std::set<std::string> dirs;
        int error = 0;
        if (::link(mail.c_str(), original.c_str()) == 0)
            dirs.insert(fs::path(original).parent_path().string());
        else
            error = CopyWhole(mail, original, dirs);
        for (const std::string &d : dirs)
            if (!error) error = SyncFolder(d.c_str());
        if (error) {
            std::printf("TurnJournalRollBack: Konnte %s nicht zur\374ckholen!\n", original.c_str());
            return error;
        }
    }
    return Drop();
}

}  // namespace

BOOL TurnJournalBegin(const char *mailFile, ULONG key, BOOL last)
{
    std::error_code ec;
    const std::string tmp = JournalNew();
    if (JournalLives()) {
        std::printf("TurnJournalBegin: Ein altes Journal liegt noch vor!\n");
        return 0;
    }
    auto fail = [&](const std::string &what, int error) {
        NoteWriteFailure(what.c_str(), error ? error : EIO);
        std::printf("TurnJournalBegin: Konnte %s nicht sichern!\n", what.c_str());
        fs::remove_all(tmp, ec);
        return (BOOL)0;
    };
    if (const int error = MakeFolders(tmp + "/files")) return fail(tmp + "/files", error);
    // The journal's own folder is flushed by the write of its state, the last
    // name made in it.
    std::set<std::string> dirs = {tmp + "/files"};
    std::string list;
    for (const std::string &rel : RealmFiles(".")) {
        const fs::path to = fs::path(tmp) / "files" / rel;
        if (const int error = MakeFolders(to.parent_path())) return fail(to.parent_path().string(), error);
        for (fs::path d = to.parent_path(); d.string().size() > tmp.size(); d = d.parent_path()) dirs.insert(d.string());
        list += rel + "\n";
        // Every file of the realm is replaced whole by a rename when it
        // changes, so a second name keeps its old bytes; only the preference
        // files are written in place and need a copy of their own.
        if (!WrittenInPlace(rel) && ::link(rel.c_str(), to.c_str()) == 0) continue;
        if (!CopyFileDurable(rel.c_str(), to.c_str())) return fail(rel, errno);
    }
    if (mailFile && !CopyFileDurable(mailFile, (tmp + "/mail.email").c_str())) return fail(mailFile, errno);
    // The list names the files to put back and, by those it does not name,
    // the files to remove, also after a roll-back that moved some out.
    if (const int error = PutWhole(tmp + "/list", list, 0600)) return fail("list", error);
    // The mail's own name follows, for a roll-back that must keep the mail
    // after a repeated apply had no room.
    char state[600];
    const int n = std::snprintf(state, sizeof state, "%u %u\n%s\n", (unsigned)key, (unsigned)(last ? 1 : 0),
                                mailFile && std::strlen(mailFile) < 500 ? mailFile : "");
    if (const int error = PutWhole(tmp + "/state", std::string(state, (size_t)n), 0600)) return fail("state", error);
    for (const std::string &d : dirs)
        if (const int error = SyncFolder(d.c_str())) return fail(d, error);
    fs::rename(tmp, TURN_JOURNAL, ec);
    if (ec) return fail(TURN_JOURNAL, ec.value());
    if (const int error = SyncFolder(".")) {
        // Not sure to be there after a power cut: nothing may change yet.
        fs::remove_all(TURN_JOURNAL, ec);
        return fail(TURN_JOURNAL, error);
    }
    return 1;
}

BOOL TurnJournalCommit()
{
    // The apply's last writes in place reach the disk before the journal
    // that could undo them goes.
    int error = FlushWritesInPlace() ? 0 : (errno ? errno : EIO);
    if (!error) error = Drop();
    if (!error) return 1;
    std::printf("TurnJournalCommit: Konnte das Journal nicht aufl\366sen!\n");
    return 0;
}

BOOL TurnJournalRestore(char *mailFile, ULONG size, ULONG *key, BOOL *last)
{
    if (mailFile && size) mailFile[0] = 0;
    if (!JournalLives()) return 0;
    std::vector<std::string> saved;
    int error = JournalList(saved, false);
    if (!error && MovedBackInPart(saved)) {
        // The turn was being taken back: that is finished, and the mail, back
        // in the mailbox, is applied as any other.
        std::printf("TurnJournalRestore: Eine unterbrochene R\374cknahme wird beendet...\n");
        TurnJournalRollBack();
        return 0;
    }
    std::printf("TurnJournalRestore: Unterbrochene \334bernahme eines Spielzugs wird wiederholt...\n");
    if (!error) error = PutFilesBack(saved, false);
    if (error) {
        // Told after the file's own failure: the realm is half applied, and
        // no orders leave until the journal is settled.
        NoteWriteFailure(TURN_JOURNAL, error);
        return 0;
    }
    const JournalState st = ReadState();
    if (key) *key = st.Key;
    if (last) *last = st.Last != 0;
    std::error_code ec;
    std::string mail = std::string(TURN_JOURNAL) + "/mail.email";
    if (mailFile && size && fs::exists(mail, ec)) std::snprintf(mailFile, size, "%s", mail.c_str());
    return 1;
}

BOOL TurnJournalRollBack()
{
    if (!JournalLives()) return 0;
    std::printf("TurnJournalRollBack: Der Spielzug wird zur\374ckgenommen...\n");
    int error = 0;
    {
        // Told below as one failure: whatever a single file said, the turn is not undone.
        WriteFailuresUntold untold;
        error = RollBack();
    }
    if (!error) return 1;
    std::printf("TurnJournalRollBack: Der Spielzug konnte nicht zur\374ckgenommen werden!\n");
    NoteWriteFailure(TURN_JOURNAL, error);
    return 0;
}

BOOL TurnJournalSettle()
{
    if (!JournalLives()) return 1;
    return TurnJournalRollBack();
}

BOOL TurnJournalPending()
{
    std::error_code ec;
    if (!fs::is_directory(TURN_JOURNAL, ec)) return 0;
    return ::access(StateFile().c_str(), F_OK) == 0 || errno != ENOENT ? 1 : 0;
}
