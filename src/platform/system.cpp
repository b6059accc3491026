// Global records, the start-up steps before SDL, system information and the
// orderly and fatal ends.
#include "platform/system.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/catalog.h"
#include "platform/catalog.h"
#include "platform/files.h"
#include "platform/pointer.h"

// Printed unchanged by PrintBanner and by the -version option of ParseArguments.
const char Version[] = "$VER: vekclient V0.58Z1 (Nov 26 2010/19:02:27)";

// The one system record; UserSystemPtr below is a fixed pointer to it.
PcSystem UserSystem;
PcSystem *const UserSystemPtr = &UserSystem;
// Screen settings; SetDefaults, ReadVekCfg and ParseArguments each write it, and whichever runs
// last wins for a field they share.
st_Display VekDisplay;
st_PlayerInfo PlayerInfo;
st_PlayerInfo *const PlayerInfoPtr = &PlayerInfo;
// Starting screen number; ParseArguments replaces it when -update is given.
LONG currentScreenID = 2;
// Set to 1 only by a fading=off line in the configuration; nothing here sets it back to 0.
ULONG bScreenFadeInDeactivate = 0;
VekChannel *GChannelPtr = nullptr;
const LocStr **GlobalRoredIdezTab = nullptr;
// Cached graphics and sound blocks, one pointer per slot; FreeCache frees them and sets each slot
// back to null.
APTR GfxCacheArray[GFX_CACHE_SLOTS];
APTR SfxCacheArray[SFX_CACHE_SLOTS];
// Shutdown hooks, null at start; ShutdownSystem and CloseLibraries call each one only when it is
// set.
void (*FreeMovieBaseHook)() = nullptr;
void (*ScreenSemaphoreExitHook)() = nullptr;
void (*ExitSDLHook)() = nullptr;
// Optional callbacks for SetupSystem; each member is tested before use, so an empty record skips
// those steps.
SetupHooks SetupSystemHooks{};

// Baseline before any configuration: 640x480 at 8 bit, full screen, with sound on. This is the one
// combination ValidateDisplay accepts at 8 bit. It also links the display record into UserSystem.
void SetDefaults()
{
    VekDisplay.VekScreen_Breite = 640;
    VekDisplay.VekScreen_Hoehe = 480;
    VekDisplay.VekScreen_Tiefe = 8;
    VekDisplay.VekScreen_Window = 0;
    UserSystem.Sfx.IsEnabled = 1;
    UserSystem.Display = &VekDisplay;
}

void PrintBanner()
{
    // A rule of 57 dashes above and below the version line.
    const std::string dashes(57, '-');
    std::printf("%s\n| Kavoria Version: %s (DEBUG)\n%s\n", dashes.c_str(), Version, dashes.c_str());
}

int CheckByteOrder()
{
    // Stored as DD EE on a big-endian machine and EE DD on a little-endian one, so the first byte
    // shows the running byte order. The build's byte order must match it, or 0 is returned after
    // the message.
    const UWORD probe = 0xDDEE;
    UBYTE first;
    std::memcpy(&first, &probe, 1);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if (first == 0xDD) return 1;
    std::printf("Kavoria kann nicht mit diesem Betriebssystem ausgefuehrt werden. Bitte starten Sie die Vek "
                "Little Endian Version.\n\nIt's not possible to start Vek with this operating system. Please "
                "start the Vek little endian version.\n");
#else
    if (first == 0xEE) return 1;
    std::printf("Kavoria kann nicht mit diesem Betriebssystem ausgefuehrt werden. Bitte starten Sie die Vek "
                "Big Endian Version.\n\nIt's not possible to start Vek with this operating system. Please "
                "start the Vek big endian version.\n");
#endif
    return 0;
}

namespace {

// Longest line kept; further characters of an overlong line are dropped, and the shortened line is
// still applied.
constexpr size_t CFG_LINE_MAX = 498;

// Handles one configuration line after ReadVekCfg has removed its spaces, so "width = 800" arrives
// as "width=800". Keys match by prefix, and lines matching no key are ignored.
void ApplyCfgLine(const std::string &line)
{
    auto starts = [&](const char *key) { return line.compare(0, std::strlen(key), key) == 0; };
    auto rest = [&](const char *key) { return line.substr(std::strlen(key)); };
    if (starts("width=")) {
        std::string v = rest("width=");
        // strtol gives 0 for a value without digits, which ValidateDisplay then refuses. The cast
        // keeps only the low 16 bits, so 70000 becomes 4464.
        VekDisplay.VekScreen_Breite = (UWORD)std::strtol(v.c_str(), nullptr, 10);
        std::printf("Screen: Breite=%s\n", v.c_str());
    } else if (starts("height=")) {
        std::string v = rest("height=");
        VekDisplay.VekScreen_Hoehe = (UWORD)std::strtol(v.c_str(), nullptr, 10);
        std::printf("Screen: Hoehe=%s\n", v.c_str());
    } else if (starts("depth=")) {
        std::string v = rest("depth=");
        VekDisplay.VekScreen_Tiefe = (UWORD)std::strtol(v.c_str(), nullptr, 10);
        std::printf("Screen: Tiefe=%s\n", v.c_str());
    } else if (starts("window=")) {
        std::string v = rest("window=");
        std::printf("Screen: Window=%s\n", v.c_str());
        // Only the exact value on switches window mode on; any other value leaves the earlier
        // setting, so the file cannot switch it off.
        if (v == "on") VekDisplay.VekScreen_Window = 1;
    } else if (starts("fading=")) {
        std::string v = rest("fading=");
        std::printf("Screen: Fading=%s\n", v.c_str());
        // Likewise only the exact value off sets the flag.
        if (v == "off") bScreenFadeInDeactivate = 1;
    }
}

// Checks the final screen settings. At 8 bit only exactly 640x480 passes. At 16 or 32 bit both
// sides must reach the minimum, so 1024x576 fails on its height. Any other depth fails. Returns 1
// to accept, or 0 after printing the reason.
int ValidateDisplay()
{
    const UWORD w = VekDisplay.VekScreen_Breite, h = VekDisplay.VekScreen_Hoehe, d = VekDisplay.VekScreen_Tiefe;
    if (d == 8) {
        if (w == 640 && h == 480) return 1;
        std::printf("8Bit: Es wird leider nur die Aufloesung von 640x480 in 8 Bit unterstuetzt.\n"
                    "8Bit: Only 640x480 is supported.\n");
        return 0;
    }
    if (d == 16 || d == 32) {
        if (w >= 800 && h >= 600) return 1;
        std::printf("%iBit: Bitte verwenden Sie eine Aufl\366sung groesser/gleich 800x600.\n"
                    "%iBit: Please use a screen size equal or greater then 800x600.\n", d, d);
        return 0;
    }
    std::printf("Bitte verwenden Sie eine Farbtiefe von 8/16 oder 32 Bit.\n"
                "Please use a screen depth with 8/16 or 32 bit.\n");
    return 0;
}

void PrintUsage(const char *program)
{
    std::printf("Syntax:\n%s [-nosound] [-window]\n\n"
                "-help     prints this page\n"
                "-nosound  deactivates sounds\n"
                "-update   shows download screen\n"
                "-version  prints version information\n"
                "-window   enable window mode\n"
                "-w        same as -window\n\n",
                program);
}

}  // namespace

// Returns 1 without checking the display when the file cannot be opened, so the earlier settings
// stand. Otherwise each line ended by a line feed is applied as it is read, and the result is
// ValidateDisplay's verdict.
int ReadVekCfg(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return 1;
    std::printf("Main: ./vek.cfg ok\n");
    std::string line;
    // Reading byte by byte drops every space anywhere in a line, not only the spaces around the
    // equals sign.
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            ApplyCfgLine(line);
            line.clear();
        } else if (c != ' ' && line.size() < CFG_LINE_MAX) {
            line.push_back((char)c);
        }
    }
    std::fclose(f);  // a last line without a line feed is not a line
    return ValidateDisplay();
}

// Returns 1 to go on starting. A return of 0 means stop now, with *exitStatus set to 0 for
// -version and -help, and to 1 for an unknown argument. Arguments apply left to right, and the
// first stopping argument ends the scan.
int ParseArguments(int argc, char **argv, int *exitStatus)
{
    // The scan starts at argv[0]; the i > 0 test below keeps the program name from counting as an
    // unknown argument.
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "-window") || !std::strcmp(a, "-w")) {
            VekDisplay.VekScreen_Window = 1;
        } else if (!std::strcmp(a, "-classic")) {
            // Resets the screen to 8-bit 640x480 in a window, overriding earlier width, height,
            // depth or window settings.
            VekDisplay.VekScreen_Breite = 640;
            VekDisplay.VekScreen_Hoehe = 480;
            VekDisplay.VekScreen_Tiefe = 8;
            VekDisplay.VekScreen_Window = 1;
        } else if (!std::strcmp(a, "-nosound")) {
            UserSystem.Sfx.IsEnabled = 0;
        } else if (!std::strcmp(a, "-version")) {
            std::printf("\n%s\n", Version);
            *exitStatus = 0;
            return 0;
        } else if (!std::strcmp(a, "-update")) {
            // Also forces the 640x480 8-bit window, so the configured screen size does not apply.
            currentScreenID = 61;
            VekDisplay.VekScreen_Breite = 640;
            VekDisplay.VekScreen_Hoehe = 480;
            VekDisplay.VekScreen_Tiefe = 8;
            VekDisplay.VekScreen_Window = 1;
        } else if (!std::strcmp(a, "-help")) {
            PrintUsage(argv[0]);
            *exitStatus = 0;
            return 0;
        } else if (i > 0) {
            PrintUsage(argv[0]);
            *exitStatus = 1;  // a wrong argument is a refusal, not a success
            return 0;
        }
    }
    return 1;
}

// Fills the system record's text fields with fixed strings chosen by the build's byte order, each
// cut by snprintf to its field size. It prints them with the linked SDL and SDL_mixer versions.
// Sound bits are added to SoundMask only while sound is enabled, so -nosound must be parsed before
// this call.
void CheckSystem()
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::snprintf(UserSystem.ProzIdentifier, sizeof UserSystem.ProzIdentifier, "BIGENDIAN");
    std::snprintf(UserSystem.ProzVendor, sizeof UserSystem.ProzVendor, "PPC");
#else
    std::snprintf(UserSystem.ProzIdentifier, sizeof UserSystem.ProzIdentifier, "LITTLEENDIAN");
    std::snprintf(UserSystem.ProzVendor, sizeof UserSystem.ProzVendor, "x86");
#endif
    std::snprintf(UserSystem.Version, sizeof UserSystem.Version, "Version LINUX");
    std::snprintf(UserSystem.WindowsTyp, sizeof UserSystem.WindowsTyp, "LINUX");
    std::snprintf(UserSystem.RegOrg, sizeof UserSystem.RegOrg, "UNKNOWN");
    std::snprintf(UserSystem.RegOwner, sizeof UserSystem.RegOwner, "UNKNOWN");
    std::printf("----------------------\nSystem\nProzessor    :   %s\nHersteller   :   %s\nOS\n"
                "Windows-Typ  :   %s\nSDL\n",
                UserSystem.ProzIdentifier, UserSystem.ProzVendor, UserSystem.WindowsTyp);
    if (const SDL_version *v = SDL_Linked_Version())
        std::printf("SDL          :   %u.%u.%u\n", v->major, v->minor, v->patch);
    if (const SDL_version *v = Mix_Linked_Version())
        std::printf("SDL_Mixer    :   %u.%u.%u\n", v->major, v->minor, v->patch);
    if (UserSystem.Sfx.IsEnabled) UserSystem.SoundMask |= 0x6D;
}

int SetupSystem()
{
    // The catalog is opened only for a German system language; ShutdownSystem calls
    // CloseGlobalCatalog either way.
    if (!std::strcmp(GetSysLanguage(), "German")) OpenGlobalCatalog();

    // Options: a missing or short file is rebuilt from the defaults and read back.
    UserSystem.VekFlags &= ~VEKFLAG_OPTIONS_REBUILT;
    if (!OptionenPrefsLoad()) {
        OptionPrefsDefault();
        // A disk without room for the file keeps the client from nothing: it
        // plays with the defaults in memory, and the player is told (the
        // failure is noted), and the next start makes the file again.
        if (!OptionenPrefsSave()) {
            std::printf("SetupSystem:000\n");
        } else if (!OptionenPrefsLoad()) {
            // The file was written but cannot be read back, so setup stops with 0.
            std::printf("SetupSystem:001\n");
            return 0;
        }
    }

    // Needs the options loaded above, since the cursor file depends on the ColorCursor option.
    GetMouse(UserSystem.OP.ColorCursor ? "./Pics/SDLCursor01.chk" : "./Pics/SDLCursor02.chk");

    // Narrowed to a char, so only the low 8 bits of the option survive.
    UserSystem.TCPIP_ID = (char)UserSystem.OP.TCPIP_ID;
    if (SetupSystemHooks.IsCD && SetupSystemHooks.IsCD()) UserSystem.SoundMask |= 4;

    ULONG value = 0;
    // Player ID from preference 9, or 0 when it cannot be read.
    PlayerInfo.SpielerID = CheckPrefsRead(9, &value) ? value : 0;

    // Runs the pool hook only when the hook is set and Lock returns nonzero for the received game
    // chunk.
    if (SetupSystemHooks.ReadReceivedPoolInfo && Lock("./Data/POP3In/GameChunk.vek", ACCESS_READ))
        SetupSystemHooks.ReadReceivedPoolInfo();
    // value is reused here for preference 0, and the town files are ensured only when it reads 2.
    if (SetupSystemHooks.EnsureTownFiles && CheckPrefsRead(0, &value) && value == 2)
        SetupSystemHooks.EnsureTownFiles();

    // Graphics and sound index into memory.
    ExitSystem();
    // ExitSystem above frees any index left from an earlier call before these loads. Sizes are
    // taken before loading, and a length is kept only when its file loaded, so a failed load
    // leaves both pointer and length at zero. CachePath is 1 only when both indexes are in memory.
    ULONG gfxLen = GetFileSize("./Data/Path"), sfxLen = GetFileSize("./Data/SfxPath");
    UserSystem.GfxPathPtr = (char *)LoadFile2Mem("./Data/Path", MEMF_CLEAR);
    UserSystem.SfxPathPtr = (char *)LoadFile2Mem("./Data/SfxPath", MEMF_CLEAR);
    UserSystem.GfxPathLength = UserSystem.GfxPathPtr ? gfxLen : 0;
    UserSystem.SfxPathLength = UserSystem.SfxPathPtr ? sfxLen : 0;
    UserSystem.CachePath = UserSystem.GfxPathPtr && UserSystem.SfxPathPtr;

    // Game name and e-mail address; the record's fields keep 39 characters and the NUL.
    int result = 1;
    // A missing game name sets the result to 0, but the e-mail address is still read; a missing
    // address returns 0 at once.
    char *text = CheckPrefsReadText(10);
    if (text) {
        std::snprintf(PlayerInfo.Spielname, sizeof PlayerInfo.Spielname, "%s", text);
        FreeVec(text);
    } else {
        std::printf("SetupSystem:002\n");
        result = 0;
    }
    text = CheckPrefsReadText(8);
    if (!text) {
        std::printf("SetupSystem:003\n");
        return 0;
    }
    std::snprintf(PlayerInfo.Email, sizeof PlayerInfo.Email, "%s", text);
    FreeVec(text);
    return result;
}

// Sets both pointers and lengths back to zero after freeing. Calling it again, as SetupSystem and
// ShutdownSystem both do, then never frees the same block twice.
void ExitSystem()
{
    FreeVec(UserSystem.GfxPathPtr);
    FreeVec(UserSystem.SfxPathPtr);
    UserSystem.GfxPathPtr = nullptr;
    UserSystem.SfxPathPtr = nullptr;
    UserSystem.GfxPathLength = UserSystem.SfxPathLength = 0;
    UserSystem.CachePath = 0;
}

// Size of the story table; only IDs 0 to 44 get a place.
constexpr int STORY_COUNT = 45;

// Builds an index from ID to string by scanning all of RoredIdezStrings for each ID. A later entry
// with the same ID replaces an earlier one. An ID without an entry keeps its cleared slot, and
// entries with ID 45 or more are not placed.
void MakeRoredIdezTab()
{
    GlobalRoredIdezTab = (const LocStr **)AllocVec(STORY_COUNT * sizeof(LocStr *), MEMF_CLEAR);
    for (int id = 0; id < STORY_COUNT; ++id)
        for (const LocStr &s : RoredIdezStrings)
            if (s.ID == id) GlobalRoredIdezTab[id] = &s;
}

void FreeRoredIdezTab()
{
    FreeVec((APTR)GlobalRoredIdezTab);
    GlobalRoredIdezTab = nullptr;
}

// Bit 1 of mode frees the graphics slots and bit 2 the sound slots, so 3 empties both.
void FreeCache(int mode)
{
    if (mode & 1)
        for (APTR &slot : GfxCacheArray) {
            FreeVec(slot);
            slot = nullptr;
        }
    if (mode & 2)
        for (APTR &slot : SfxCacheArray) {
            FreeVec(slot);
            slot = nullptr;
        }
}

int Copy2SfxCache(int id, ULONG size, const void *address)
{
    // Copies are kept only when memory is plentiful (7 x free memory above 50,000,009 bytes).
    const unsigned long long avail = AvailMem(0);
    // id counts from one, so id 5 goes to slot 4, and only ids from 2 to SFX_CACHE_SLOTS are
    // taken. The 64-bit product cannot overflow. The test passes from 7,142,859 free bytes upward,
    // since 7,142,858 x 7 = 50,000,006 is not above the limit.
    if (id <= 1 || id > SFX_CACHE_SLOTS || !address || size == 0 || avail * 7ull <= 50000009ull) return 0;
    // Any earlier copy in the slot is freed before the new block replaces it.
    FreeVec(SfxCacheArray[id - 1]);
    SfxCacheArray[id - 1] = AllocVec(size, 0);
    CopyMem(address, SfxCacheArray[id - 1], size);
    return 0;
}

// Runs the movie hook first, then frees the path indexes, closes the catalog and closes the
// libraries, whose hook closes SDL. The allocation counters are printed last so they include the
// frees made here.
void ShutdownSystem()
{
    std::printf("%s\n", std::string(89, '#').c_str());
    std::printf("SHUTDOWN SHUTDOWN SHUTDOWN SHUTDOWN SHUTDOWN SHUTDOWN SHUTDOWN SHUTDOWN SHUTDOWN SHUTDOWN\n");
    if (FreeMovieBaseHook) FreeMovieBaseHook();
    ExitSystem();
    CloseGlobalCatalog();
    CloseLibraries();
    std::printf("MemAllocatedCounter %u\n", MemAllocatedCounter.load());
    std::printf("MemFreedCounter     %u\n", MemFreedCounter.load());
}

// Prints the formatted message, runs ShutdownSystem and ends the process with status 1, so it
// never returns. stdout is flushed before shutdown so the message is written even if shutdown
// stops the process.
void Error(const char *text, ...)
{
    std::printf("FATAL ERROR.");
    if (text) {
        std::printf(" ");
        va_list ap;
        va_start(ap, text);
        std::vprintf(text, ap);
        va_end(ap);
    }
    std::printf("\n");
    std::fflush(stdout);
    ShutdownSystem();
    std::fflush(stdout);
    std::exit(1);
}

void DOutput(const char *text)
{
    // Writes text as it is, with no formatting and no log file.
    if (text) std::fputs(text, stdout);
}

// The raw format string goes to stdout, while the formatted text and a CRLF are appended to
// Orvel.dbg. The file is opened and closed on each call, and when it cannot be opened only the
// stdout copy is made.
void Output(const char *text, ...)
{
    if (!text) return;
    std::fputs(text, stdout);
    std::FILE *f = std::fopen("Orvel.dbg", "ab");
    if (!f) return;
    va_list ap;
    va_start(ap, text);
    std::vfprintf(f, text, ap);
    va_end(ap);
    std::fputs("\r\n", f);
    std::fclose(f);
}

void InitDebugConsole() {}
void ExitDebugConsole() {}

// Prints that the screen is not available and hands back next, so the caller moves straight on to
// that screen.
LONG ScreenNotBuilt(const char *name, LONG next)
{
    std::printf("%s: noch nicht eingebaut\n", name);
    return next;
}

int OpenLibraries() { return 0; }

void CloseLibraries()
{
    if (ExitSDLHook) ExitSDLHook();  // idempotent: SDL is closed again at exit
}
