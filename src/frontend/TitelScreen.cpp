// Screen 1: the title screen, the first screen of every run. From here the
// player starts playing, opens the options, starts a new game, saves and
// loads; a player without a realm is offered the slide show and credits.
#include <cstdio>
#include <string>

#include "frontend/frontend.h"
#include "frontend/titelscreen.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/printing.h"
#include "gfx/screen.h"
#include "world/cultivation.h"
#include "media/movie.h"
#include "media/sound.h"
#include "platform/files.h"
#include "platform/gamevalues.h"
#include "platform/memfile.h"
#include "platform/prefs.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/figures.h"
#include "store/lists.h"
#include "store/store.h"
#include "world/chunkmachine.h"
#include "world/towns.h"
#include "ui/dialogs.h"
#include "ui/gadgets.h"
#include "ui/input.h"
#include "ui/screendat.h"

namespace {

// Both the first load and the reload after the slide show open the picture from this same path, so
// the title picture comes back unchanged after the slide show.
constexpr const char *kPath = "./Data/Path";
// One sound effect handle is used for the whole screen: it is opened, played, stopped and closed
// under this number, and release only touches it once the sfx flag shows it was opened.
constexpr UWORD kSfx = 168;
// Every message box on this screen uses this picture and position, so all dialogs appear in the
// same place.
constexpr UWORD kBoxPic = 66, kBoxX = 168, kBoxY = 180;
constexpr UWORD kLabelPen = 37;

// A failed read of pref 0 counts as 0, so a missing pref means no realm; callers treat a value of
// 2 or more as having a realm.
ULONG RealmState()
{
    ULONG v = 0;
    return CheckPrefsRead(0, &v) ? v : 0;
}

// Any pref that cannot be read yields 0, so tests such as Pref(15) == 0 also fire when the pref is
// absent.
ULONG Pref(UWORD id)
{
    ULONG v = 0;
    return CheckPrefsRead(id, &v) ? v : 0;
}

// Callers pass 1 to pause and 0 to resume around dialogs; with no local data or no loaded movie
// this does nothing, so the pairs stay harmless when the waterfall animation failed to load.
void PauseAnim(LokaleDatenTitelScreen *ld, signed char status)
{
    if (ld && ld->Movie1) PauseMovie(ld->Movie1, status);
}

void PrintLabels(ScreenRegion *region, TextFont *font, bool realm)
{
    // Entry i is printed centred in the rectangle of gadget i, so this order must match the gadget
    // order in Titel.dat; entries 3 and 4 switch between battle arena and realm and slide show and
    // credits.
    const LocStr *labels[6] = {&_VEK_TITEL_NEU, &_VEK_TITEL_LADEN, &_VEK_TITEL_SPEICHERN,
                               realm ? &_VEK_TITEL_BATTLEARENA : &_VEK_TITELSCREEN_SLIDESHOW,
                               realm ? &_VEK_TITEL_EUERREICH : &_VEK_TITELSCREEN_CREDITS, &_VEK_RESITBAR_OPTIONS};
    RastPort *rp = DisplayRastPort();
    SetFont(rp, font);
    SetDrMd(rp, JAM1);
    // The loop stops at the smaller of six and the region's gadget count, so a data file with
    // fewer gadgets prints fewer labels and never reads past the label array.
    for (ULONG i = 0; i < 6 && i < region->CountGadgetData; ++i) {
        const GadgetData &g = region->GadgetData[i];
        PrintText(rp, g.X0, g.Y0, g.X1, g.Y1, GetString(labels[i]), 0, kLabelPen,
                  PT_CENTER | PT_VCENTER | PT_BASELINE);
    }
}

// Any worked field in the 3 x 3 blocks around the active town. -1 when the
// list could not be made.
int TownHasWorkedFields()
{
    // The town record is released right after its block coordinates are taken, so only bx and by
    // are used from here on.
    Stadt *town = GetActiveTown((LONG)PlayerInfo.AktStadtID);
    if (!town) return -1;
    // Integer division gives the block that holds the town; for example, with a block width of 32,
    // an XPos of 70 gives bx 2.
    const LONG bx = (LONG)(town->XPos / CULT_BLOCK_BREITE), by = (LONG)(town->YPos / CULT_BLOCK_HOEHE);
    FreeVec(town);
    ListHeader *list = CreateList(LISTE_MAPCULT);
    if (!list) return -1;
    int ok = 1;
    // Adding CULT_BLOCKS before the modulo keeps the index non-negative and wraps it, so bx 0 with
    // dx -1 scans block CULT_BLOCKS - 1; the loops stop at the first scan that fails.
    for (LONG dy = -1; dy <= 1 && ok; ++dy)
        for (LONG dx = -1; dx <= 1 && ok; ++dx)
            ok = ScanMapCult2List(list, (ULONG)((bx + dx + CULT_BLOCKS) % CULT_BLOCKS),
                                  (ULONG)((by + dy + CULT_BLOCKS) % CULT_BLOCKS));
    // The count is taken before the list is deleted, but it is returned only if all nine scans
    // succeeded; a failed scan yields -1 even when some fields were already collected.
    const int worked = list->Elemente > 0;
    DeleteList(list, 1);
    return ok ? worked : -1;
}

bool ActiveTownUnnamed()
{
    Stadt *town = GetActiveTown((LONG)PlayerInfo.AktStadtID);
    if (!town) return false;
    // The STADTEVENT_NEWTOWN bit marks a town without a name; when no active town is found the
    // result is false, so no reminder is given.
    const bool unnamed = town->Event & STADTEVENT_NEWTOWN;
    FreeVec(town);
    return unnamed;
}

// Scouts of the player that have not moved yet; -1 when the MOVE chunk cannot be read.
int UnmovedScouts()
{
    // The chunk holds an st_MOVE header followed directly by GetChunkEntryCount entries of
    // st_MOVE_EXT, which the next line steps over.
    st_MOVE *move = static_cast<st_MOVE *>(LoadChunk2Mem(ID_MOVE, MAPPREFS_FILE));
    if (!move) return -1;
    const ULONG n = GetChunkEntryCount(move);
    const auto *fig = reinterpret_cast<const st_MOVE_EXT *>(reinterpret_cast<const UBYTE *>(move) + sizeof(st_MOVE));
    int count = 0;
    for (ULONG i = 0; i < n; ++i)
        if (fig[i].SpielerID == PlayerInfo.SpielerID && fig[i].FigurArt == 0 && fig[i].Bewegungspunkte == 8) ++count;
    FreeVec(move);
    return count;
}

// Only tests whether the chunk can be loaded; the loaded data is freed at once.
bool InPool(ULONG id, const char *pool)
{
    APTR chunk = LoadChunk2Mem(id, pool);
    FreeVec(chunk);
    return chunk != nullptr;
}

// A directory that cannot be opened counts as empty; the search stops at the first entry other
// than "." and "..".
bool DirEmpty(const char *dir)
{
    WIN32_FIND_DATA rec{};
    FindHandle h = FindFirstFile((std::string(dir) + "/*").c_str(), &rec);
    if (!h) return true;
    bool empty = true;
    do {
        const std::string name = rec.cFileName;
        if (name != "." && name != "..") empty = false;
    } while (empty && FindNextFile(h, &rec));
    FindClose(h);
    return empty;
}

// This heading is put before the reminders only when at least one reminder was added.
constexpr const char *kMahnungKopf =
    "Mein Lord,\n\n Wir weisen Sie darauf hin, da\337 Sie folgende Dinge noch nicht erledigt haben und dies unser "
    "Reich gef\344hrden k\366nnte:\n\n";

}  // namespace

// Each mail directory is created when no read lock can be had; a failed creation is only printed
// and the screen carries on.
void InitImportantThings()
{
    static const char *const dirs[][2] = {{"./Data/POP3In", "POP3In"},
                                          {"./Data/POP3Out", "POP3Out"},
                                          {"./Data/MailIn", "MailIn"},
                                          {"./Data/MailOut", "MailOut"}};
    for (const auto &d : dirs)
        if (!Lock(d[0], ACCESS_READ) && !CreateDir(d[0]))
            std::printf("ResidenzScreen : Konnte Verzeichnis %s nicht anlegen !\n", d[1]);
}

// Acts only with a realm and PlayerInfo.Event equal to 2; it returns 1 only when the player
// accepts the repair and either chunk run returns 0. Event is reset in every case, so the offer is
// shown once.
int TitelScreenEvents(LokaleDatenTitelScreen *ld)
{
    if (RealmState() < 2 || PlayerInfo.Event != 2) return 0;
    PauseAnim(ld, 1);
    int failed = 0;
    // A return of 0 is taken as OK here, as in every OK/Cancel box on this screen.
    if (ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OKCANCEL, GetString(&_VEK_TITELSCREEN_REPAIR1), 7) == 0) {
        const int army = ChunkMachine(POOL_OUT, ChunkBit(CN_ARMY), 0);
        const int ship = ChunkMachine(POOL_OUT, ChunkBit(CN_SHIP), 0);
        failed = !(army && ship);
        ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OK,
                     GetString(failed ? &_VEK_TITELSCREEN_REPAIR2 : &_VEK_TITELSCREEN_REPAIR3), 7);
    }
    PlayerInfo.Event = 0;
    PauseAnim(ld, 0);
    return failed;
}

// Each reminder is added as its own paragraph followed by a blank line; the result is empty when
// nothing is due.
std::string TitelReminders()
{
    std::string text;
    auto add = [&](const char *line) {
        text += line;
        text += "\n\n";
    };
    st_KORN *korn = static_cast<st_KORN *>(LoadChunk2Mem(ID_KORN, POOL_OUT));
    if (korn) {
        if (korn->BevLager == 0)
            add("...sie haben kein Korn im Kornlager f\374r die Bev\366lkerung gelassen. Das f\374hrt dazu, da\337 "
                "unser Volk verhungern wird...");
        // The seed store reminder applies only when Quartal is 0, matching its spring wording,
        // while the empty people's store is reported in any quarter.
        if (korn->Saatlager == 0 && korn->Quartal == 0)
            add("...sie haben kein Korn im Saatlager gelassen, obwohl Fr\374hjahr ist und im Sommer die Erntezeit "
                "ansteht. In diesem Falle werden sie kein Korn im n\344chsten Jahr besitzen...");
        FreeVec(korn);
    }
    // A field list that cannot be read leaves its reminder out rather than
    // keeping the player in the game.
    if (TownHasWorkedFields() == 0)
        add("...sie haben den Feldern noch keine Arbeiter zugewiesen. Wir ben\366tigen mehr beacktere Felder, "
            "Fischfang, Holz aus den W\344ldern oder Stein f\374r die weitere Entwicklung unseres Reiches...");
    if (ActiveTownUnnamed())
        add("...sie haben Ihrer Stadt noch keinen Namen gegeben. Suchen Sie in der Residenz den Weg zu Ihrer "
            "Stadt...");
    // The taxes reminder needs the TAXE chunk to be missing from both pools; the buildings
    // reminder checks BAUE going out and GEBA coming in.
    if (!InPool(ID_TAXE, POOL_OUT) && !InPool(ID_TAXE, POOL_IN))
        add("...sie haben noch keine Steuern eingestellt. Ohne Steuern werden Sie das Reich nicht weiter entwickeln "
            "k\366nnen...");
    if (!InPool(ID_BAUE, POOL_OUT) && !InPool(ID_GEBA, POOL_IN))
        add("...sie haben noch nicht genug Geb\344ude in Auftrag gegeben. Wir ben\366tigen dringend einen "
            "Marktplatz, eine Schmide, ein S\344gewerk und mehr Kornlager und M\374hlen f\374r die Ernte...");
    // Pref 30 gates the later reminders: neighbours above 8, research above 11 and scouts above 7,
    // so at 9 the neighbour and scout checks run but research does not.
    const ULONG step = Pref(30);
    if (step > 8 && !InPool(ID_ANFR, POOL_OUT) && !IsFilePresent("./Data/SpielerList.vek"))
        add("...sie haben auf der Karte noch keine unbekannten Nachbarn entdeckt. Bitte suchen Sie Nachbarn damit "
            "wir m\366glichst bald mit Ihnen handeln k\366nnen ...");
    if (step > 11 && !InPool(ID_FORS, POOL_OUT) && !InPool(ID_FORS, POOL_IN))
        add("...sie haben noch keine Forschung in Auftrag gegeben. Forschung wird es uns erm\366glichen in den "
            "verschiedensten Gebieten Vorteile zu erlangen. F\374r einen Marktplatz z.B. sollten sie dringend auf "
            "dem Gebiet der Technik forschen...");
    if (step > 7) {
        const int scouts = UnmovedScouts();
        // On a failed read the count is -1, so the loop adds nothing and the failure is only
        // printed.
        if (scouts < 0) std::printf("CheckGameValues: Konnte MOVE-Chunk nicht in Speicher laden!\n");
        for (int i = 0; i < scouts; ++i)
            add("...sie haben Ihren Kundschafter noch nicht bewegt. Nur durch das erkunden neuer Landstriche k\366nnen "
                "Sie auch Ihre Nachbarn kennenlernen...");
    }
    // The welcome message reminder needs pref 33 to be 0 and nothing in the outgoing mail
    // directory.
    if (Pref(33) == 0 && DirEmpty("./Data/MailOut"))
        add("...sie haben in der Taverne noch keine Willkommensbotschaft geschrieben. H\366flichkeit ist "
            "Vorraussetzung f\374r ein freundliche Antwort Ihrer Nachbarn. Es w\344re von Vorteil dies "
            "nachzuholen...");
    return text.empty() ? text : kMahnungKopf + text;
}

// Returns 0 to keep the player on the title screen when pref 15 is 0 and the player cancels the
// no-turn warning; otherwise it returns 1, showing reminders only while pref 33 is at most 10.
int CheckGameValues(LokaleDatenTitelScreen *ld)
{
    std::printf("Routine: CheckGameValues\n");
    if (Pref(15) == 0) {
        PauseAnim(ld, 1);
        const LONG answer =
            ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OKCANCEL, GetString(&_VEK_TITELSCREEN_NOTURN), 7);
        PauseAnim(ld, 0);
        // A nonzero answer means cancel, so the caller stays in its loop.
        if (answer != 0) return 0;
    }
    if (Pref(33) > 10) return 1;
    const std::string text = TitelReminders();
    if (!text.empty()) {
        PauseAnim(ld, 1);
        TextBox(text.c_str());
        PauseAnim(ld, 0);
    }
    return 1;
}

LONG TitelScreen()
{
    std::printf("Routine: TitelScreen\n");
    // Each track argument is chosen by its own Wuerfel(1) call, so the two can differ.
    PlayCDTrack(nullptr, 0, Wuerfel(1) ? 13 : 2, Wuerfel(1) ? 13 : 2);
    InitImportantThings();
    bool realm = RealmState() >= 2;
    // This is the result when the sound or the font cannot be opened: 2 with a realm, 32 without.
    const LONG noSound = realm ? 2 : 32;
    if (OpenKavorPic(kPath, 1, 0) < 0) {
        std::printf("TitelScreen: Konnte Pic nicht laden!\n");
        CloseKavorPic(1, 0);
        return -1;
    }
    // MEMF_CLEAR leaves MovieBase and Movie1 null until they are set, which is what lets release
    // test them safely.
    auto *ld = static_cast<LokaleDatenTitelScreen *>(AllocVec(sizeof(LokaleDatenTitelScreen), MEMF_CLEAR));
    TextFont *font = nullptr;
    ScreenRegion *region = nullptr;
    bool sfx = false;
    // Every exit after the picture opened goes through here, so partly built state is undone step
    // by step, with each resource checked by pointer or flag; an error result closes the picture
    // with 0, any other result with 1.
    auto release = [&](LONG result) {
        ClearScreenRegion(region);
        if (font) {
            SetFont(DisplayRastPort(), nullptr);
            CloseFont(font);
        }
        if (sfx) {
            StopSfx(kSfx);
            CloseKavorSfx(kSfx);
        }
        if (ld) {
            if (ld->Movie1) UnloadMovie(ld->MovieBase, ld->Movie1);
            FreeMovieBase(ld->MovieBase);
        }
        FreeVec(ld);
        CloseKavorPic(1, result == -1 ? 0 : 1);
        // A result of 2 without a realm is turned into 32, so a player with no realm is not sent
        // on as if they had one.
        if (result == 2 && RealmState() < 2) result = 32;
        return result;
    };
    if (!ld) {
        std::printf("TitelScreen: Kein Speicher f\374r lokale Daten!\n");
        return release(-1);
    }
    while (Fade) SDL_Delay(20);
    ld->MovieBase = AllocMovieBase(TitelScreenPtr, (char)InitAnimGfx(), (char)InitAnimProz(), 0);
    if (!ld->MovieBase) {
        std::printf("TitelScreen: Konnte AnimBase nicht laden!\n");
        return release(-1);
    }
    ld->Movie1 = LoadMovie(ld->MovieBase, "./Anims/TitelWasserfall.cban", nullptr, nullptr);
    if (ld->Movie1)
        PlayMovie(ld->MovieBase, ld->Movie1, 432, 319, 68, 1);  // looping, scrambled, one frame a second
    else
        std::printf("TitelScreen: Konnte Anim nicht laden!\n");
    if (!OpenKavorSfx("./Data/SfxPath", kSfx)) {
        std::printf("LoadTitelScreenSfx : Konnte Sound-FX nicht \366ffnen!\n");
        std::printf("TitelScreen: Konnte Sfx nicht laden...\n");
        return release(noSound);
    }
    sfx = true;
    if (!(font = OpenDiskFont("Fonts/KavorC1.fnt"))) {
        std::printf("TitelScreen: Konnte Font nicht laden!\n");
        return release(noSound);
    }
    if (!(region = GetScreenRegion("./Data/screendat/Titel.dat", SR_TITLEBAR | SR_GADGETDATA))) {
        std::printf("TitelScreen: Konnte Screendaten nicht laden!\n");
        return release(-1);
    }
    RastPort *rp = DisplayRastPort();
    FadeIn();
    // Above 8 bits the fade puts the picture on the display afresh.
    PrintLabels(region, font, realm);
    ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OK, "Debug-Version!", 7);
    SfxPlayer(kSfx, 0, 1);
    TitelScreenEvents(ld);

    // Holds the result that the next left release, not taken by a staying gadget, will return; it
    // starts as 2.
    LONG pending = 2;
    for (;;) {
        const ULONG code = GetKey(GETKEY_TICKS);
        GadgetData *g = CheckGadgets(rp, region, code);
        // Without a realm the exit leaves at once with -1; with a realm, CheckGameValues may keep
        // the player here.
        if (g && g->ReturnID == GADGET_EXIT) {
            if (!realm || CheckGameValues(ld)) return release(-1);
            continue;
        }
        bool stays = false;
        if (g) {
            switch (g->ReturnID) {
            // With a realm this gadget only sets the result to 2; without one it runs the slide
            // show, which closes the picture, so the picture, gadgets, labels and sound must all
            // be restored afterwards.
            case MakeGadgetID("BATL"):
                if (realm) {
                    pending = 2;
                    break;
                }
                stays = true;
                {
                    PauseAnim(ld, 1);
                    const bool captions = ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OKCANCEL,
                                                       GetString(&_VEK_TAVERNE_TEXT1), 7) == 0;
                    StopSfx(kSfx);
                    CloseKavorPic(1, 1);
                    // Captions are on only when the box was answered with OK.
                    SlideShow(captions ? 1 : 0);
                    if (OpenKavorPic(kPath, 1, 0) < 0) {
                        std::printf("TitelScreen: Konnte Pic nicht laden!\n");
                        return release(-1);
                    }
                    DrawAllGadgets(rp, region);
                    PrintLabels(region, font, realm);
                    SfxPlayer(kSfx, 0, 1);
                    PauseAnim(ld, 0);
                }
                break;
            case MakeGadgetID("LOAD"):
                stays = true;
                PauseAnim(ld, 1);
                if (ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OKCANCEL,
                                 GetString(&_VEK_TITELSCREEN_LADENINFO), 7) == 0)
                    LoadGame(ld);
                PauseAnim(ld, 0);
                {
                    // The released gadget was drawn over its label; a load
                    // that changes the realm changes two labels as well.
                    const bool vorher = realm;
                    // A load can add or remove the realm, so the state is read again before the
                    // labels are redrawn.
                    realm = RealmState() >= 2;
                    if (realm != vorher) DrawAllGadgets(rp, region);
                    PrintLabels(region, font, realm);
                }
                break;
            case MakeGadgetID("NEU0"):
                PauseAnim(ld, 1);
                if (ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OKCANCEL,
                                 GetString(&_VEK_TITELSCREEN_NEUINFO), 7) == 0)
                    NewGame(ld);
                PauseAnim(ld, 0);
                break;
            // Sets only the result; the left release that follows ends the screen with it.
            case MakeGadgetID("NORM"): pending = realm ? 2 : 151; break;
            case MakeGadgetID("OPTI"): pending = 133; break;
            case MakeGadgetID("SAVE"):
                stays = true;
                // Saving keeps the screen open; the gadget sets stays so the release does not end
                // the screen.
                SaveGame(ld, 0);
                break;
            default: break;
            }
        }
        // A release that no staying gadget took ends the screen. Into the
        // game or the sign-up only once a load decided earlier is finished:
        // until then the realm is part the old one, part the saved one.
        if (code == EVENT_LEFTUP && !stays) {
            // Leaving with 2 first completes any unfinished load; if that fails, the player is
            // told, the labels are redrawn over the released gadget and the screen stays open.
            if (pending == 2 && !FinishUnfinishedLoad(ld)) {
                PauseAnim(ld, 1);
                TellWriteFailure();
                PauseAnim(ld, 0);
                PrintLabels(region, font, realm);
                continue;
            }
            // NEU0 and the default case do not set stays, so their release also ends the screen
            // with whatever result is pending.
            return release(pending);
        }
    }
}
