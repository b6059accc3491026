// The barracks' files: the armies of the orders pool, the stock, the town
// and, on Ok, all four of figures, orders pool, stock and town as one
// journalled change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/catalog.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/converters.h"
#include "store/figures.h"
#include "store/lists.h"
#include "store/store.h"
#include "world/hex.h"
#include "world/kaserne.h"
#include "world/okjournal.h"
#include "world/towns.h"
#include "world/towns_local.h"
#include "world/warehouse.h"

namespace {

// Visits at most Elemente nodes and stops early at a null Next, so a count larger than the chain
// is harmless; a null list visits nothing.
template <class F> void ForEach(ListHeader *l, F fn)
{
    if (!l) return;
    ListNode *n = l->FirstNode;
    for (ULONG i = 0; i < l->Elemente && n; ++i, n = n->Next) fn(n);
}

ListNode *NeuerKnoten(const ListHeader *l, size_t bytes)
{
    // Each node gets the larger of the list's TypSize and the struct size, zero-filled, so fields
    // the caller does not set start at 0.
    return (ListNode *)AllocVec((ULONG)std::max<size_t>(l->TypSize, bytes), MEMF_CLEAR);
}

// The army list the converters take, in the order of the vector.
ListHeader *ArmeeListe(const std::vector<KaserneArmee> &armeen)
{
    ListHeader *l = CreateList(LISTE_ARMEEN);
    if (!l) return nullptr;
    for (const KaserneArmee &a : armeen) {
        auto *knoten = (ArmeeList *)NeuerKnoten(l, sizeof(ArmeeList));
        Armee kopf = a.Kopf;
        // The head's part count is taken from Teile, so the converters never see a count that
        // disagrees with the parts list.
        kopf.ArmeeTypAnzahl = (ULONG)a.Teile.size();
        knoten->Army = kopf;
        ListHeader *teile = CreateList(LISTE_ARMEETEILE);
        knoten->ArmyListEntryHeader = teile;
        InsertNode(l, (ListNode *)knoten, LIST_LAST, 0);
        for (const ArmeeEntry &t : a.Teile) {
            auto *tk = (ArmeeListEntry *)NeuerKnoten(teile, sizeof(ArmeeListEntry));
            tk->ArmyEntry = t;
            InsertNode(teile, (ListNode *)tk, LIST_LAST, 0);
        }
    }
    return l;
}

ListHeader *WarenListe(const std::vector<st_WARE_EXT> &waren)
{
    ListHeader *l = CreateList(LISTE_WAREN);
    if (!l) return nullptr;
    for (const st_WARE_EXT &w : waren) {
        auto *k = (WareListEntry *)NeuerKnoten(l, sizeof(WareListEntry));
        k->Ware = w;
        InsertNode(l, (ListNode *)k, LIST_LAST, 0);
    }
    return l;
}

// A MOVE chunk of the figures, for the number search.
std::vector<UBYTE> MoveChunk(const std::vector<st_MOVE_EXT> &figuren)
{
    // The block holds the header, every record and one extra zero byte. Length leaves out both the
    // chunk head and that byte; for 3 figures it is sizeof(st_MOVE) + 3 * sizeof(st_MOVE_EXT) -
    // sizeof(st_ChunkHead).
    std::vector<UBYTE> c(sizeof(st_MOVE) + figuren.size() * sizeof(st_MOVE_EXT) + 1, 0);
    st_MOVE kopf = {};
    kopf.Head.ChunkID = ID_MOVE;
    kopf.Head.Version = VERSION_V001;
    kopf.Head.Length = (ULONG)(c.size() - 1 - sizeof(st_ChunkHead));
    // AnzFiguren is a UWORD, so the count is capped at 0xFFFF.
    kopf.AnzFiguren = (UWORD)std::min<size_t>(figuren.size(), 0xFFFF);
    std::memcpy(c.data(), &kopf, sizeof kopf);
    if (!figuren.empty()) std::memcpy(c.data() + sizeof(st_MOVE), figuren.data(), figuren.size() * sizeof(st_MOVE_EXT));
    return c;
}

}  // namespace

BOOL KaserneLadeWaren(LokalDataKaserne *ld)
{
    // Everything is reset first, so a missing stock file leaves empty, writable lists and no
    // selected weapon.
    ld->WarenListe.clear();
    ld->WaffenListe.clear();
    ld->SelWaffe = -1;
    ld->WarenNurLesen = 0;
    // Having no stock file is not an error.
    if (!IsFilePresent(WAREN_FILE)) return 1;
    auto *ware = (st_WARE *)LoadChunk2Mem(ID_WARE, WAREN_FILE);
    ListHeader *wl = CreateList(LISTE_WAREN);
    ListHeader *fl = CreateList(LISTE_WAFFEN);
    BOOL ok = ware && wl && fl && ScanWare2List(wl, ware) && ConvertWare2Waffe(wl, fl);
    if (ok) {
        ForEach(wl, [&](ListNode *n) { ld->WarenListe.push_back(((WareListEntry *)n)->Ware); });
        ForEach(fl, [&](ListNode *n) { ld->WaffenListe.push_back(((WaffenListEntry *)n)->Waffe); });
    } else {
        std::printf("ReadKasernenData: Ware konnt nicht in eine Liste eingescannt werden...\n");
        // The stock stays shown but is marked read-only. WriteKasernenData then refuses to save if
        // the stock list differs from the snapshot.
        ld->WarenNurLesen = 1;
    }
    // The lists and the chunk are released on both paths.
    DeleteList(fl, 0);
    DeleteList(wl, 0);
    FreeVec(ware);
    return ok;
}

BOOL InitKasernenData(LokalDataKaserne *ld)
{
    // Volk and Vertrauen change only when the LAND chunk exists and loads; otherwise they keep
    // their earlier values.
    if (IsChunkPresent(ChunkBit(CN_LAND), POOL_IN)) {
        auto *land = (st_LAND *)LoadChunk2Mem(ID_LAND, POOL_IN);
        if (land) {
            ld->Volk = land->AnzVolk;
            ld->Vertrauen = land->Vertrauen;
            FreeVec(land);
        } else {
            std::printf("InitKasernenScreen : Konnte LandChunk nicht \366ffnen !\n");
        }
    }
    // Its result is not checked. A failed stock read only marks the stock read-only.
    KaserneLadeWaren(ld);
    // The town record is freed with FreeVec in FreeKasernenData. While it is null, reading and
    // writing return 0.
    ld->AktiveStadt = GetActiveTown((LONG)PlayerInfo.AktStadtID);
    if (!ld->AktiveStadt) {
        std::printf("ReadKasernenData: Konnte Stadt nicht laden! B\366ser Fehler !\n");
        return 0;
    }
    return 1;
}

void sortArmyList(LokalDataKaserne *ld)
{
    // Armies in the town come first, then the rest sort by the first 20 name bytes. stable_sort
    // keeps armies of equal rank in file order. For example, "B" in town comes before "A" outside.
    std::stable_sort(ld->Armeen.begin(), ld->Armeen.end(), [ld](const KaserneArmee &a, const KaserneArmee &b) {
        const bool ia = KaserneInDerStadt(ld, a.Kopf), ib = KaserneInDerStadt(ld, b.Kopf);
        if (ia != ib) return ia;
        return std::strncmp(a.Kopf.Name, b.Kopf.Name, 20) < 0;
    });
}

BOOL ReadKasernenData(LokalDataKaserne *ld, BOOL NewWaren)
{
    ld->Armeen.clear();
    // Old selections are indices into the vector being rebuilt, so they are dropped.
    ld->SelArmee = ld->SelTeil = -1;
    ld->ArmeenNurLesen = 0;
    if (!ld->AktiveStadt) {
        std::printf("ReadKasernenData: Konnte Stadt nicht laden! B\366ser Fehler !\n");
        return 0;
    }
    // With no ARMY chunk there are simply no armies, and they stay writable.
    if (IsChunkPresent(ChunkBit(CN_ARMY), POOL_OUT)) {
        auto *army = (st_ARMY *)LoadChunk2Mem(ID_ARMY, POOL_OUT);
        ListHeader *l = army ? ScanArmy2List(army) : nullptr;
        if (!l) {
            std::printf("ReadKasernenData: Konnte den Army Chunk nicht aus dem PoP3Out File lesen.\n");
            // If the chunk exists but cannot be read, the armies become read-only.
            // WriteKasernenData then leaves both the ARMY chunk and the figures alone.
            ld->ArmeenNurLesen = 1;
        }
        ForEach(l, [&](ListNode *n) {
            auto *k = (ArmeeList *)n;
            KaserneArmee a;
            a.Kopf = k->Army;
            a.Kopf.Name[KASERNE_NAME_MAX] = 0;   // a name sent without its end
            ForEach(k->ArmyListEntryHeader, [&](ListNode *p) { a.Teile.push_back(((ArmeeListEntry *)p)->ArmyEntry); });
            a.Kopf.ArmeeTypAnzahl = (ULONG)a.Teile.size();
            ld->Armeen.push_back(std::move(a));
        });
        DeleteArmyList(l);
        FreeVec(army);
    }
    // The list is sorted before the recruits are computed, and the stock is reloaded only when
    // asked.
    sortArmyList(ld);
    KaserneRekrutenBerechnen(ld);
    if (NewWaren) KaserneLadeWaren(ld);
    return 1;
}

void KaserneOeffnen(LokalDataKaserne *ld)
{
    ld->NewArmy = 0;
    // These are snapshots taken on opening; KaserneExit restores them. Unsaved changes to
    // ArmeeVolk, weapons and stock are discarded on exit.
    ld->MerkArmeeVolk = ld->AktiveStadt ? ld->AktiveStadt->ArmeeVolk : 0;
    ld->MerkWaffen = ld->WaffenListe;
    ld->MerkWaren = ld->WarenListe;
}

void KaserneExit(LokalDataKaserne *ld)
{
    if (ld->AktiveStadt) ld->AktiveStadt->ArmeeVolk = ld->MerkArmeeVolk;
    ld->WaffenListe = ld->MerkWaffen;
    ld->WarenListe = ld->MerkWaren;
    ld->Armeen.clear();
    ld->SelArmee = ld->SelTeil = ld->SelWaffe = -1;
    ld->NewArmy = 0;
}

void FreeKasernenData(LokalDataKaserne *ld)
{
    // The pointer is nulled after the town is freed, so later reads and writes return 0 instead of
    // using it.
    FreeVec(ld->AktiveStadt);
    ld->AktiveStadt = nullptr;
    ld->Armeen.clear();
    ld->WaffenListe.clear();
    ld->WarenListe.clear();
}

namespace {

// Places, updates and removes the figures of the armies in the town. 1 when
// the list changed; armies get the numbers of their new figures.
bool FigurenAbgleichen(LokalDataKaserne *ld, std::vector<st_MOVE_EXT> &figuren, ListHeader *armeen, bool *fehler)
{
    const Stadt *s = ld->AktiveStadt;
    const ULONG ich = PlayerInfo.SpielerID;
    bool geaendert = false;
    // A figure belongs to an army when it has the own player ID, stands on the army's position,
    // and its number equals ArmeeID.
    auto passt = [&](const st_MOVE_EXT &f, const Armee &a) {
        return f.SpielerID == ich && f.X_Pos == a.PosX && f.Y_Pos == a.PosY && f.FigurNummer == a.ArmeeID;
    };
    ListNode *n = armeen->FirstNode;
    // The vector and the node list are walked in step. This relies on armeen having been built
    // from ld->Armeen in the same order, as ArmeeListe does.
    for (size_t i = 0; i < ld->Armeen.size(); ++i, n = n->Next) {
        KaserneArmee &a = ld->Armeen[i];
        // Only armies in the town get figures; the others are skipped.
        if (!KaserneInDerStadt(ld, a.Kopf)) continue;
        const ULONG art = CheckTypeOfArmy((const ArmeeList *)n);
        auto f = std::find_if(figuren.begin(), figuren.end(), [&](const st_MOVE_EXT &x) { return passt(x, a.Kopf); });
        if (art == 0) {
            // An army of no known kind keeps its figure as it is and gets
            // none; the others go on.
            std::printf("WriteKasernenData : Konnte Typ der Armee nicht bestimmen...\n");
            continue;
        }
        if (f != figuren.end()) {
            // The share of movement left carries over to the new kind. Old allowance 10 with 5
            // left gives p = 50; a new allowance of 8 gives 4. An old allowance of 0 gives 0, and
            // the result is capped at 255.
            const ULONG alt = HoleBewegungspunkte(f->FigurArt), neu = HoleBewegungspunkte((UWORD)art);
            const ULONG p = alt ? (ULONG)f->Bewegungspunkte * 100 / alt : 0;
            const UBYTE rest = (UBYTE)std::min<ULONG>(neu * p / 100, 255);
            // Only a real difference counts as a change.
            if (f->FigurArt != art || f->Bewegungspunkte != rest) geaendert = true;
            f->FigurArt = (UWORD)art;
            f->Bewegungspunkte = rest;
            continue;
        }
        // The chunk is rebuilt for each new figure, so numbers handed out earlier in this loop are
        // in the block GetFigurID searches.
        const std::vector<UBYTE> chunk = MoveChunk(figuren);
        const UWORD nr = GetFigurID((const st_MOVE *)chunk.data());
        // Number 0 means none was found. fehler is set, which later stops every file from being
        // written.
        if (nr == 0) {
            std::printf("WriteKasernenData : Konnte keinen Speicher fuer MOVE_EXT bekommen!\n");
            *fehler = true;
            continue;
        }
        st_MOVE_EXT neu = {};
        neu.SpielerID = ich;
        neu.FigurArt = (UWORD)art;
        neu.FigurNummer = nr;
        neu.X_Pos = s->XPos;
        neu.Y_Pos = s->YPos;
        figuren.push_back(neu);
        // The number goes into both the vector and the node list, because the node list is what
        // becomes the ARMY chunk.
        a.Kopf.ArmeeID = nr;
        ((ArmeeList *)n)->Army.ArmeeID = nr;
        geaendert = true;
    }
    const size_t vorher = figuren.size();
    // This removes own figures of kind 1 to 9 on the town hex that match no army, such as a kind 3
    // figure numbered 7 when no army has ArmeeID 7. All other figures stay.
    figuren.erase(std::remove_if(figuren.begin(), figuren.end(),
                                 [&](const st_MOVE_EXT &f) {
                                     if (f.SpielerID != ich || f.X_Pos != s->XPos || f.Y_Pos != s->YPos ||
                                         f.FigurArt < 1 || f.FigurArt > 9)
                                         return false;
                                     for (const KaserneArmee &a : ld->Armeen)
                                         if (passt(f, a.Kopf)) return false;
                                     return true;
                                 }),
                  figuren.end());
    // Removals alone also count as a change.
    return geaendert || figuren.size() != vorher;
}

}  // namespace

BOOL WriteKasernenData(LokalDataKaserne *ld)
{
    if (!ld->AktiveStadt) return 0;
    // Items moved while the stock could not be read would be lost (or made)
    // when the armies are written without it.
    const auto gleich = [](const std::vector<st_WARE_EXT> &a, const std::vector<st_WARE_EXT> &b) {
        // The entries are compared byte for byte; two empty lists are equal without calling
        // memcmp.
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
    };
    if (ld->WarenNurLesen && !gleich(ld->WarenListe, ld->MerkWaren)) {
        std::printf("WriteKaserneData: Das Lager ist unlesbar, die Waffen koennen nicht zurueck!\n");
        return 0;
    }
    char stadtPfad[160];
    // The town path is built before anything is created. If it fails, nothing has been touched.
    if (!StadtDatei(stadtPfad, sizeof stadtPfad, ld->AktiveStadt->Stadtname, ".vek")) {
        std::printf("WriteKaserneData: Konnte Stadt nicht abspeichern!\n");
        return 0;
    }
    ListHeader *armeen = ArmeeListe(ld->Armeen);
    if (!armeen) return 0;

    // Everything is made before the first file changes.
    bool fehler = false, figurenSchreiben = false;
    ListHeader *figurListe = nullptr;
    // With read-only armies the figures are not touched.
    if (!ld->ArmeenNurLesen) {
        auto *move = (st_MOVE *)LoadChunk2Mem(ID_MOVE, MAPPREFS_FILE);
        // A missing MOVE chunk is only reported. fehler stays clear, so the armies are still saved
        // without figure updates.
        if (!move) {
            std::printf("WriteKasernenData: Konnte MOVE-Chunk nicht in Speicher laden!\n");
        } else {
            const ULONG n = GetChunkEntryCount(move);
            // The records start right after the st_MOVE header.
            const auto *r = (const st_MOVE_EXT *)((const UBYTE *)move + sizeof(st_MOVE));
            std::vector<st_MOVE_EXT> figuren(r, r + n);
            // The figure list is built, and the map preferences written, only when the figures
            // changed.
            if (FigurenAbgleichen(ld, figuren, armeen, &fehler)) {
                figurListe = CreateList(LISTE_FIGUREN);
                for (const st_MOVE_EXT &f : figuren) {
                    auto *k = (FigurListEntry *)NeuerKnoten(figurListe, sizeof(FigurListEntry));
                    k->Figur = f;
                    InsertNode(figurListe, (ListNode *)k, LIST_LAST, 0);
                }
                figurenSchreiben = true;
            }
            FreeVec(move);
        }
    }
    st_ARMY *army = nullptr;
    // With no armies, army stays null, and the ARMY chunk is later removed instead of written.
    if (!ld->ArmeenNurLesen && !ld->Armeen.empty() && !(army = MakeArmyChunkFromList(armeen))) {
        std::printf("WriteKaserneData: Konnte Chunk nicht anlegen!\n");
        fehler = true;
    }
    st_WARE *ware = nullptr;
    // The stock is written when it is readable and either has entries or its file already exists.
    // An empty stock with no file creates nothing.
    const bool warenSchreiben = !ld->WarenNurLesen && (!ld->WarenListe.empty() || IsFilePresent(WAREN_FILE));
    if (warenSchreiben) {
        ListHeader *wl = WarenListe(ld->WarenListe);
        ware = wl ? MakeWareChunkFromList(wl) : nullptr;
        DeleteList(wl, 0);
        if (!ware) fehler = true;
    }

    // Journal indices are 0 map preferences, 1 orders pool, 2 stock, 3 town. Each write is
    // preceded by OkJournalBefore with its index, and index 4 comes before the commit.
    const char *dateien[4] = {MAPPREFS_FILE, POOL_OUT, WAREN_FILE, stadtPfad};
    // Any failure while building means the journal is never begun and no file is written.
    BOOL ok = !fehler && OkJournalBegin(dateien, 4);
    if (ok && figurenSchreiben) {
        ok = OkJournalBefore(0) && WriteList2MapPrefs(figurListe);
        if (!ok) std::printf("WriteKaserneData: Konnte neue Map-Prefs nicht abspeichern!\n");
    }
    if (ok && !ld->ArmeenNurLesen) {
        ok = OkJournalBefore(1) && (army ? AddChunkPool(army, POOL_OUT) : RemChunkPool(ID_ARMY, POOL_OUT));
        if (!ok) std::printf("WriteKaserneData: Konnte die Armee Daten nicht Speichern!\n");
    }
    if (ok && ware) {
        ok = OkJournalBefore(2) && SaveChunk2File(WAREN_FILE, ware);
        if (!ok) std::printf("WriteKaserneData: Konnte die Waren nicht Speichern!\n");
    }
    if (ok) {
        ok = OkJournalBefore(3) && SpeichereStadt(ld->AktiveStadt);
        if (!ok) std::printf("WriteKaserneData: Konnte Stadt nicht abspeichern!\n");
    }
    if (ok) ok = OkJournalBefore(4) && OkJournalCommit();
    // When fehler is set the journal never began. Any other failure, including one of
    // OkJournalBegin itself, calls OkJournalUndo.
    if (!ok && !fehler) OkJournalUndo();
    // Every built chunk and list is released on every path.
    FreeVec(ware);
    FreeVec(army);
    DeleteList(figurListe, 0);
    DeleteArmyList(armeen);
    return ok;
}
