// Save games: ./Game/<player name>/<year>_<quarter>/{Data,Map}, copies of
// ./Data and ./Map without the screen descriptions and the index files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "frontend/titelscreen.h"
#include "gfx/graphics.h"
#include "media/movie.h"
#include "media/sound.h"
#include "platform/files.h"
#include "platform/gamevalues.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/store.h"
#include "turn/turn.h"
#include "ui/dialogs.h"
#include "world/okjournal.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kGameDir = "./Game";
// A load is copied here first, so that a failed copy leaves the current game.
constexpr const char *kStageDir = "./Game/.laden";
// Once the copy stands whole on the disk this note, holding the screen mode
// to keep, decides the load: the moves that follow are finished by the next
// run when a crash cuts them off, so ./Data never stays half replaced.
constexpr const char *kStageReady = "./Game/.laden.bereit";
// Names the save a new game puts the realm into once the save stands whole:
// from then on the realm leaves, and a run cut off is finished by the next.
constexpr const char *kLeaveNote = "./Game/.neues.spiel";
constexpr const char *kPrefsFile = "./Data/Prefs.vek";
constexpr const char *kOptionsFile = "./Data/Optionen.prefs";
constexpr UWORD kBoxPic = 66, kBoxX = 168, kBoxY = 180;

bool DeepScreen() { return VekDisplay.VekScreen_Tiefe > 8; }

void PauseTitelAnim(LokaleDatenTitelScreen *ld, signed char status)
{
    if (ld && ld->Movie1) PauseMovie(ld->Movie1, status);
}

// The kept map screen goes before its files change and comes back after.
void MapScreenFlush()
{
    if (!DeepScreen()) return;
    if (TurnMapUnlockHook) TurnMapUnlockHook();
    if (TurnMapNewSetupHook) TurnMapNewSetupHook(0);
}

void MapScreenRebuild(LokaleDatenTitelScreen *ld)
{
    if (!DeepScreen() || !TurnMapNewSetupHook) return;
    PauseTitelAnim(ld, 1);
    TurnMapNewSetupHook(1);
    PauseTitelAnim(ld, 0);
}

// Notes the failure of a step with the errno of the call that failed (EIO
// when it gave none); false, for the caller to return.
bool Failed(const std::string &name, int error)
{
    NoteWriteFailure(name.c_str(), error ? error : EIO);
    std::printf("SaveGame : %s nicht geschrieben (%s)!\n", name.c_str(), std::strerror(error ? error : EIO));
    return false;
}

bool IsFolder(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder path where it is missing; made, when given, learns the
// folders this call made, for the caller to take back. false with the
// mkdir's own failure noted (on a full disk even a new name finds no room).
bool MakeFolder(const std::string &path, std::vector<std::string> *made = nullptr)
{
    if (IsFolder(path)) return true;
    if (::mkdir(path.c_str(), 0775) != 0) return Failed(path, errno);
    if (made) made->push_back(path);
    return true;
}

// Removes the folders a failed change made, the innermost first; one that
// is not empty (no longer ours alone) stays.
void DropFolders(const std::vector<std::string> &made)
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (::rmdir(it->c_str()) != 0)
            std::printf("SaveGame : Konnte Verzeichnis %s nicht entfernen (%s)!\n", it->c_str(), std::strerror(errno));
}

// Removes a hidden working folder with everything in it. false with the
// failure noted: a folder that stays would mix its old files into the new.
bool ClearFolder(const std::string &path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec || Failed(path, ec.value());
}

// Removes what a failed change left in a hidden folder; what stays is
// printed, the change's own failure is noted already.
void DropQuietly(const std::string &path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) std::printf("SaveGame : Konnte %s nicht entfernen (%s)!\n", path.c_str(), ec.message().c_str());
}

// Preference 10 as a folder name: no path of its own, nothing outside ./Game.
bool PlayerFolder(std::string &out)
{
    char *name = CheckPrefsReadText(10);
    out = name ? name : "";
    FreeVec(name);
    if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos) {
        std::printf("SaveGame : Der Spielername <%s> taugt nicht als Verzeichnis!\n", out.c_str());
        return false;
    }
    return true;
}

// The visible subfolders of dir.
std::vector<std::string> SubDirs(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !it->is_directory(ec)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Lines of a choose box, REQ_LINE_SIZE bytes each.
std::vector<char> ChooseLines(const std::vector<std::string> &names)
{
    std::vector<char> lines(names.size() * REQ_LINE_SIZE, 0);
    for (size_t i = 0; i < names.size(); ++i)
        std::snprintf(&lines[i * REQ_LINE_SIZE], REQ_LINE_SIZE, "%s", names[i].c_str());
    return lines;
}

LONG Choose(const std::vector<std::string> &names, const LocStr &heading, const LocStr &info)
{
    const std::vector<char> lines = ChooseLines(names);
    return ChooseBox("./Data/screendat/ChooseBox.dat", 223, 130, (UWORD)names.size(), GetString(&heading),
                     lines.data(), GetString(&info));
}

// Moves every file below from into the same place below to. The load made
// every folder they go into before it was decided, so that this takes
// renames only; one still missing (a stage an older run decided) is made
// here. 0 when all were moved (a from that is gone has nothing left to move:
// an earlier run moved it and removed it), else the errno of the first call
// that failed; the other files are still moved.
int MoveTreeInto(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    if (!fs::exists(from, ec)) return ec.value();
    if (!IsFolder(to.string()) && ::mkdir(to.c_str(), 0775) != 0) return errno ? errno : EIO;
    int error = 0;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dest = to / it->path().filename();
        std::error_code kind;
        int failed = 0;
        if (it->is_directory(kind)) {
            failed = MoveTreeInto(it->path(), dest);
        } else if (::rename(it->path().c_str(), dest.c_str()) != 0) {
            failed = errno ? errno : EIO;
            std::printf("LoadGame: Konnte %s nicht ersetzen (%s)!\n", dest.c_str(), std::strerror(failed));
        }
        if (!error) error = failed;
    }
    return error ? error : ec.value();
}

// The renames in dir survive a power cut only once dir is on the disk. false
// with errno the reason.
bool FlushDir(const std::string &dir)
{
    errno = SyncFolder(dir.c_str());
    return errno == 0;
}

// Puts the flushed folder stage in place of dest in one rename; an older dest
// is swapped into stage's place, for the caller to remove. On a file system
// without the swap, the older folder steps aside under a hidden name first
// and goes once the new one stands. false with the failure noted under dest.
bool PutInPlace(const std::string &stage, const std::string &dest, const std::string &parent)
{
    std::string old;
    struct stat st;
    if (::lstat(dest.c_str(), &st) != 0) {
        // The first save of this quarter: a new name, which a full disk may refuse.
        if (std::rename(stage.c_str(), dest.c_str()) != 0) return Failed(dest, errno);
    } else if (renameat2(AT_FDCWD, stage.c_str(), AT_FDCWD, dest.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return Failed(dest, errno);
        old = stage + ".alt";
        if (!ClearFolder(old)) return false;
        if (std::rename(dest.c_str(), old.c_str()) != 0) return Failed(dest, errno);
        if (std::rename(stage.c_str(), dest.c_str()) != 0) {
            const int error = errno;
            if (std::rename(old.c_str(), dest.c_str()) != 0)
                std::printf("SaveGame : Der alte Spielstand liegt noch unter %s!\n", old.c_str());
            return Failed(dest, error);
        }
    }
    const bool flushed = FlushDir(parent);
    const int error = errno;
    if (!old.empty()) DropQuietly(old);
    return flushed || Failed(dest, error);
}

// The decided load's moves, then the screen mode kept across it and the town
// picture's mask dropped. The stage and its note go only once all that is on
// the disk; until then the realm is part the old one, part the saved one, and
// a later run tries again. 1 when the load is complete; 0 with the failure
// noted under the note's name (whose box says so) and its call's errno.
int FinishLoad(ULONG screenMode)
{
    auto fail = [](int error) {
        NoteWriteFailure(kStageReady, error ? error : EIO);
        std::printf("LoadGame: Das Laden konnte nicht beendet werden (%s)!\n", std::strerror(error ? error : EIO));
        return 0;
    };
    const std::string stage = kStageDir;
    std::error_code ec;
    if (fs::exists(stage, ec)) {
        int error = MoveTreeInto(stage + "/Data", "./Data");
        const int map = MoveTreeInto(stage + "/Map", "./Map");
        if (error || map) return fail(error ? error : map);
        // The options hold the mail password: owner-only, also when an older
        // save kept them readable by all.
        if (fs::exists(kOptionsFile, ec))
            fs::permissions(kOptionsFile, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ec);
        if (ec) return fail(ec.value());
        if (!SyncTree(".")) return fail(errno);  // the renames on the disk
    } else if (ec) {
        return fail(ec.value());
    }
    int error = 0;
    {
        // Told as the load's failure: the preferences' own note would say
        // that everything stays as it was.
        WriteFailuresUntold untold;
        errno = 0;
        if ((screenMode != PREFS_FAIL && !CheckPrefsWrite(1, screenMode)) || !CheckPrefsWrite(4, (ULONG)-1) ||
            !FlushWritesInPlace())
            error = errno ? errno : EIO;
    }
    if (error) return fail(error);
    fs::remove_all(stage, ec);
    if (ec) return fail(ec.value());
    if (!FlushDir(kGameDir)) return fail(errno);
    if (::unlink(kStageReady) != 0 && errno != ENOENT) return fail(errno);
    return FlushDir(kGameDir) ? 1 : fail(errno);
}

// Makes every folder of the stage's Data and Map that ./Data and ./Map lack
// (the towns' folder of a realm that fell), before the note decides the
// load: made afterwards, a folder could find no room on a full disk, and the
// load could go neither on nor back. made gets those it made, outer first.
// false with the failure noted.
bool MakeLoadFolders(const std::string &stage, std::vector<std::string> &made)
{
    for (const char *part : {"Data", "Map"}) {
        const std::string from = stage + "/" + part, to = std::string("./") + part;
        if (!MakeFolder(to, &made)) return false;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (it->is_directory(kind) && !MakeFolder(to + "/" + fs::relative(it->path(), from).string(), &made))
                return false;
        }
        if (ec) return Failed(from, ec.value());
    }
    return true;
}

// The realm leaves for its save turnDir. The preferences go first, and
// with them the realm: the title never offers a game on the files still
// left. Then every file the save holds byte for byte goes. 1 when all went;
// otherwise the note stays, and the next start goes on.
int LeaveForSave(const std::string &turnDir)
{
    std::error_code ec;
    if (fs::exists(kPrefsFile, ec) && !DeleteFile(kPrefsFile)) {
        std::printf("NewGame: Konnte %s nicht l\366schen!\n", kPrefsFile);
        return 0;
    }
    if (!FlushDir("./Data")) return 0;
    const int ok = CopyDir("./Data/", (turnDir + "/Data/").c_str(), COPYDIR_FILES | COPYDIR_MOVE) &
                   CopyDir("./Map/", (turnDir + "/Map/").c_str(), COPYDIR_FILES | COPYDIR_MOVE);
    if (!ok || !FlushDir("./Data") || !FlushDir("./Map")) return 0;
    if (::unlink(kLeaveNote) != 0 && errno != ENOENT) {
        std::printf("NewGame: Konnte %s nicht l\366schen (%s)!\n", kLeaveNote, std::strerror(errno));
        return 0;
    }
    return FlushDir(kGameDir) ? 1 : 0;
}

void RestartMusic()
{
    ExitSoundEnv();
    std::printf("SoundBits: 0x%lx\n", (unsigned long)UserSystem.OP.SoundBits);
    // The DBM modules of the game's own drive cannot be played here; the same
    // tunes come as XM files.
    const char *module = Wuerfel(1) ? "./Mods/VekMain2.xm" : "./Mods/VekMain.xm";
    if (!InitSoundEnv(0, module)) std::printf("LoadGame: InitSoundEnv() failed!\n");
}

// The load's own message, with the reason the failed write gave; a load
// decided but not finished is told in the words of its note's failure (a
// note that could not be written decided nothing, whatever its name says).
void TellNotLoaded(bool decided)
{
    WriteFailure failure;
    const bool noted = TakeWriteFailure(&failure);
    std::string text;
    if (noted && decided) {
        char told[CHIEF_TEXT_SIZE];
        WriteFailureText(failure, told, sizeof told);
        text = told;
    } else {
        const std::string why = noted ? ": " + WriteFailureReason(failure.Error) : std::string();
        text = "My Lord, the saved game could not be loaded" + why + ". The game stays as it was.";
    }
    if (WriteFailureMessageHook) WriteFailureMessageHook(text.c_str());
}

// A number of the preferences as CheckPrefs reads it, but 0 without making
// the file where a fallen realm left none (which would take room).
ULONG PrefNow(UWORD id)
{
    struct stat st;
    return ::stat(kPrefsFile, &st) == 0 ? CheckPrefs(id, PREFS_READ, 0) : 0;
}

// Whether a load is decided (its note stands, as the upload sees it), with
// the screen mode the note keeps: PREFS_FAIL when it names none, and the
// loaded preferences keep their own.
bool NotedScreenMode(ULONG *screenMode)
{
    struct stat st;
    if (::lstat(kStageReady, &st) != 0) return false;
    *screenMode = PREFS_FAIL;
    const ULONG size = GetFileSize(kStageReady);
    char *note = size ? static_cast<char *>(LoadFile2Mem(kStageReady, MEMF_CLEAR)) : nullptr;
    if (!note) return true;
    const std::string text(note, std::min<ULONG>(size, 15));
    FreeVec(note);
    char *end = nullptr;
    const unsigned long mode = std::strtoul(text.c_str(), &end, 10);
    if (end != text.c_str()) *screenMode = (ULONG)mode;
    return true;
}

// The decided part of a load: the program lets go of what it read of the
// files that change, and reads them again afterwards. 1 when the load is
// complete, 0 with its failure noted under the note's name.
int CompleteLoad(LokaleDatenTitelScreen *ld, ULONG screenMode)
{
    ExitSystem();
    MapScreenFlush();
    const int ok = FinishLoad(screenMode);
    if (!SetupSystem()) std::printf("LoadGame: SetupSystem() failed!\n");
    RestartMusic();
    MapScreenRebuild(ld);
    return ok;
}

}  // namespace

bool IsTurnFolderName(const char *name)
{
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 3 || n > 6 || name[n - 2] != '_') return false;
    for (size_t i = 0; i < n; ++i)
        if (i != n - 2 && (name[i] < '0' || name[i] > '9')) return false;
    return true;
}

std::vector<std::string> SortTurnFolders(const std::vector<std::string> &names)
{
    std::vector<std::string> valid;
    for (const std::string &n : names) {
        if (IsTurnFolderName(n.c_str()))
            valid.push_back(n);
        else
            std::printf("%s ist kein g\374ltiger Spielstand!\n", n.c_str());
    }
    auto key = [](const std::string &s) {
        return std::make_pair(std::strtoul(s.c_str(), nullptr, 10), s.back() - '0');
    };
    std::sort(valid.begin(), valid.end(), [&](const std::string &a, const std::string &b) { return key(a) > key(b); });
    return valid;
}

BOOL SaveGame(LokaleDatenTitelScreen *ld, int Move)
{
    std::printf("Routine: SaveGame\n");
    if (CheckPrefs(0, PREFS_READ, 0) < 2) return 0;
    // A realm part the old one, part a loaded save is saved only once the
    // load is finished.
    if (!FinishUnfinishedLoad(ld)) return 0;
    std::string player;
    if (!PlayerFolder(player)) return 0;
    st_KORN *korn = static_cast<st_KORN *>(LoadChunk2Mem(ID_KORN, POOL_IN));
    if (!korn) {
        std::printf("SaveGame : Kein KORN-Chunk im empfangenen Zug, es wurde nichts gespeichert!\n");
        return 0;
    }
    char turn[32];
    std::snprintf(turn, sizeof turn, "%u_%u", (unsigned)korn->Jahr, (unsigned)korn->Quartal);
    FreeVec(korn);

    ChiefStruktur1 *box =
        ChiefMessageOpen(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_NONMODAL, GetString(&_VEK_TITELSCREEN_DATASAVED), 7);
    MapScreenFlush();
    const std::string playerDir = std::string(kGameDir) + "/" + player, turnDir = playerDir + "/" + turn;
    // The copy grows in a hidden folder beside the turn's (no choose box lists
    // it), is flushed once and then takes the turn's place whole: a crash
    // leaves the old save or the new one, never a part of either.
    const std::string stage = playerDir + "/." + turn + ".neu";
    const unsigned noted = WriteFailuresNotedHere();
    std::vector<std::string> made;
    int ok = MakeFolder(kGameDir, &made) && MakeFolder(playerDir, &made) && ClearFolder(stage) && MakeFolder(stage) &&
             MakeFolder(stage + "/Data") && MakeFolder(stage + "/Map") &&
             CopyDir("./Data/", (stage + "/Data/").c_str(), COPYDIR_FILES | COPYDIR_NOSYNC) &&
             CopyDir("./Map/", (stage + "/Map/").c_str(), COPYDIR_FILES | COPYDIR_NOSYNC) &&
             (SyncTree(stage.c_str()) || Failed(stage, errno)) && PutInPlace(stage, turnDir, playerDir);
    DropQuietly(stage);  // a failed copy, or the save it replaced
    if (!ok) {
        DropFolders(made);
        // A file of the realm that could not be read is noted by no writer.
        if (WriteFailuresNotedHere() == noted) NoteWriteFailure(turnDir.c_str(), EIO);
    }
    // The game leaves its place only once every file of it has a copy on
    // the disk, and once the note says so: deleting file by file, a run
    // cut off would leave a realm with files missing. What the realm's
    // leaving cannot finish now, the next start finishes.
    if (ok && Move) {
        const std::string note = turnDir + "\n";
        ok = WriteFileAtomic(kLeaveNote, note.data(), (ULONG)note.size(), -1) == (int)note.size() &&
             LeaveForSave(turnDir);
    }
    if (!ok) std::printf("SaveGame : Konnte das Spiel nicht vollst\344ndig nach %s kopieren!\n", turnDir.c_str());
    MapScreenRebuild(ld);
    QuitChiefMessage(box);
    return ok ? 1 : 0;
}

BOOL FinishUnfinishedLoad(LokaleDatenTitelScreen *ld)
{
    ULONG screenMode = 0;
    if (!NotedScreenMode(&screenMode)) return 1;
    std::printf("LoadGame: Ein nicht beendetes Laden wird beendet.\n");
    return CompleteLoad(ld, screenMode) ? 1 : 0;
}

BOOL LoadGame(LokaleDatenTitelScreen *ld)
{
    std::printf("Routine: LoadGame\n");
    // A load decided earlier is finished first: this one would drop its
    // note, and the realm stay part the old one, part that save. A screen's
    // Ok and a turn a crash cut off go back before another realm takes this
    // one's place: taken back later, they would be put back over the loaded one.
    if (!FinishUnfinishedLoad(ld)) {
        TellNotLoaded(true);
        return 0;
    }
    if (!OkJournalSettle() || !TurnJournalSettle()) {
        TellNotLoaded(false);
        return 0;
    }
    const std::vector<std::string> players = SubDirs(kGameDir);
    PauseTitelAnim(ld, 1);
    auto leave = [&](BOOL result) {
        PauseTitelAnim(ld, 0);
        return result;
    };
    if (players.empty()) {
        ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OK, GetString(&_VEK_TITELSCREEN_NOSCORE), 7);
        return leave(0);
    }
    const LONG p = Choose(players, _VEK_TITELSCREEN_CHOOSELORD, _VEK_TITELSCREEN_CHOOSELORD_INFO);
    if (p < 0 || p >= (LONG)players.size()) return leave(0);
    const std::string playerDir = std::string(kGameDir) + "/" + players[p];
    const std::vector<std::string> turns = SortTurnFolders(SubDirs(playerDir));
    if (turns.empty()) {
        ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OK, GetString(&_VEK_TITELSCREEN_NOSCOREOFPLAYER), 7);
        return leave(0);
    }
    const LONG t = Choose(turns, _VEK_TITELSCREEN_SPIELSTAND, _VEK_TITELSCREEN_SPIELSTAND_INFO);
    if (t < 0 || t >= (LONG)turns.size()) return leave(0);
    const std::string turnDir = playerDir + "/" + turns[t];

    ChiefStruktur1 *box =
        ChiefMessageOpen(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_NONMODAL, GetString(&_VEK_TITELSCREEN_DATALOAD), 7);
    const std::string stage = kStageDir;
    const unsigned noted = WriteFailuresNotedHere();
    std::vector<std::string> made;
    // A stage without its note decided nothing. Every folder the moves go
    // into stands before the note, so that finishing takes renames only.
    int ok = ClearFolder(stage) && MakeFolder(stage) && MakeFolder(stage + "/Data") && MakeFolder(stage + "/Map") &&
             CopyDir((turnDir + "/Data/").c_str(), (stage + "/Data/").c_str(), COPYDIR_FILES | COPYDIR_NOSYNC) &&
             CopyDir((turnDir + "/Map/").c_str(), (stage + "/Map/").c_str(), COPYDIR_FILES | COPYDIR_NOSYNC) &&
             MakeLoadFolders(stage, made) && (SyncTree(stage.c_str()) || Failed(stage, errno));
    // The note decides the load: without it the copy counts for nothing.
    const ULONG screenMode = PrefNow(1);
    const std::string note = std::to_string(screenMode) + "\n";
    if (ok) ok = WriteFileAtomic(kStageReady, note.data(), (ULONG)note.size(), -1) == (int)note.size();
    if (!ok) {
        // A note in place whose folder could not be flushed goes first.
        if (::unlink(kStageReady) != 0 && errno != ENOENT)
            std::printf("LoadGame: Konnte %s nicht entfernen (%s)!\n", kStageReady, std::strerror(errno));
        DropQuietly(stage);
        DropFolders(made);
        // A file of the save that could not be read is noted by no writer.
        if (WriteFailuresNotedHere() == noted) NoteWriteFailure(turnDir.c_str(), EIO);
        QuitChiefMessage(box);
        std::printf("LoadGame: Der Spielstand %s konnte nicht geladen werden, das Spiel bleibt wie es war!\n",
                    turnDir.c_str());
        TellNotLoaded(false);
        return leave(0);
    }
    ok = CompleteLoad(ld, screenMode);
    QuitChiefMessage(box);
    if (!ok) {
        std::printf("LoadGame: Der Spielstand %s wurde nicht vollst\344ndig geladen, der n\344chste Start l\344dt ihn "
                    "zu Ende!\n",
                    turnDir.c_str());
        TellNotLoaded(true);
    }
    return leave(ok ? 1 : 0);
}

BOOL FinishInterruptedLoad()
{
    ULONG screenMode = 0;
    if (!NotedScreenMode(&screenMode)) {
        // A copy that never stood whole decided nothing: the game is as it was.
        std::error_code ec;
        if (fs::exists(kStageDir, ec)) DropQuietly(kStageDir);
        return 0;
    }
    std::printf("LoadGame: Ein unterbrochenes Laden wird beendet.\n");
    return FinishLoad(screenMode) ? 1 : 0;
}

BOOL FinishInterruptedNewGame()
{
    const ULONG size = GetFileSize(kLeaveNote);
    char *note = size ? static_cast<char *>(LoadFile2Mem(kLeaveNote, MEMF_CLEAR)) : nullptr;
    if (!note) return 0;
    std::string turnDir(note, strnlen(note, size));
    FreeVec(note);
    while (!turnDir.empty() && (turnDir.back() == '\n' || turnDir.back() == '\r')) turnDir.pop_back();
    // Only a turn folder of a player below ./Game that holds the save.
    const std::string prefix = std::string(kGameDir) + "/";
    const size_t slash = turnDir.rfind('/');
    const std::string player =
        slash != std::string::npos && slash > prefix.size() ? turnDir.substr(prefix.size(), slash - prefix.size()) : "";
    std::error_code ec;
    if (turnDir.compare(0, prefix.size(), prefix) != 0 || player.empty() || player == "." || player == ".." ||
        player.find('/') != std::string::npos || !IsTurnFolderName(turnDir.c_str() + slash + 1) ||
        !fs::is_directory(turnDir + "/Data", ec)) {
        std::printf("NewGame: Der Vermerk nennt keinen Spielstand (%s) und wird verworfen!\n", turnDir.c_str());
        if (::unlink(kLeaveNote) != 0)
            std::printf("NewGame: Konnte %s nicht l\366schen (%s)!\n", kLeaveNote, std::strerror(errno));
        return 0;
    }
    std::printf("NewGame: Das Wegr\344umen des alten Spiels nach %s wird beendet.\n", turnDir.c_str());
    return LeaveForSave(turnDir) ? 1 : 0;
}

BOOL NewGame(LokaleDatenTitelScreen *ld)
{
    std::printf("Routine: NewGame\n");
    // As for a load: a load decided earlier is finished, the realm put away
    // is whole, and no screen's Ok or turn's journal is left to be put back
    // over the new one. The failure is told at the next wait.
    if (!FinishUnfinishedLoad(ld) || !OkJournalSettle() || !TurnJournalSettle()) return 0;
    const ULONG realm = PrefNow(0);
    if (realm == 0) return 1;
    if (realm >= 2) {
        if (!SaveGame(ld, 1)) {
            if (PrefNow(0) >= 2) {
                std::printf("NewGame: Das Spiel konnte nicht gesichert werden, es bleibt bestehen!\n");
                return 0;
            }
            // Saved and decided: what could not go yet goes at the next start.
            std::printf("NewGame: Das alte Spiel wird beim n\344chsten Start zu Ende wegger\344umt.\n");
        }
    } else if (::unlink(kPrefsFile) != 0 && errno != ENOENT) {
        // Signed up, not yet set up: without the preferences the player begins anew.
        Failed(kPrefsFile, errno);
        return 0;
    }
    ExitSystem();
    {
        // The new realm's preferences begin afresh: a file that finds no room
        // now is made by the next reader, and the town picture's mask went
        // with the old realm's towns. The player loses nothing by either.
        WriteFailuresUntold fresh;
        if (!SetupSystem()) std::printf("NewGame: SetupSystem() failed!\n");
        if (!CheckPrefsWrite(4, (ULONG)-1)) std::printf("NewGame: Konnte die Preferences nicht schreiben!\n");
    }
    return 1;
}
