// Building orders and demolition: tables, prices, the order checks, the
// demolition rule, and the building screen's reading and writing.
#include "world/bauen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/catalog.h"
#include "platform/files.h"
#include "platform/gamevalues.h"
#include "platform/memfile.h"
#include "platform/strings.h"
#include "platform/system.h"
#include "store/converters.h"
#include "store/lists.h"
#include "store/store.h"
#include "world/okjournal.h"
#include "world/townenv.h"
#include "world/towns.h"
#include "world/towns_local.h"
#include "world/warehouse.h"

// The dice that Tagespreis throws, kept as a pointer so another function with the same ULONG
// signature can stand in; it starts as Wuerfel.
ULONG (*BauWuerfel)(ULONG n) = Wuerfel;

// ROW writes out a row whose three strings share one key (the building's entry, its screen entry
// and that entry's info) and ends with the picture number; rows whose strings do not follow that
// pattern are spelled out in full.
#define ROW(slot, key, bild) {slot, &_VEK_GEBAEUDE_##key, &_VEK_BAUSCREEN_##key, &_VEK_BAUSCREEN_##key##_INFO, bild}
// Row index and slot differ: ld->Gebaeude and the price cache count rows, while records store the
// slot (GebaeudeID). The rows are not in slot order (96 comes before 57), so BauRowOfSlot searches
// them one by one.
const BaubaresGebaeude BaubareGebaeude[BAU_TYPEN] = {
    {0, &_VEK_TOWN_GRAINSTORAGE, &_VEK_BAUSCREEN_KORNLAGER, &_VEK_BAUSCREEN_KORNLAGER_INFO, 344},
    {1, &_VEK_BAUSCREEN_MILLS, &_VEK_BAUSCREEN_MUEHLE, &_VEK_BAUSCREEN_MUEHLEN_INFO, 345},
    ROW(2, BANK, 363),
    ROW(14, TAVERNE, 376),
    ROW(15, BUERGERHAUS, 364),
    ROW(16, HANDELSREGISTER, 367),
    ROW(17, SCHULE, 374),
    {19, &_VEK_GEBAEUDE_CAMP, &_VEK_BAUSCREEN_UEBUNGSPLATZ, &_VEK_BAUSCREEN_CAMP_INFO, 365},
    ROW(20, SCHMIEDE, 372),
    ROW(21, FRIEDHOF, 366),
    ROW(22, LAZARETT, 377),
    ROW(23, KAPELLE, 369),
    ROW(24, SCHREIN, 373),
    ROW(25, MARKTPLATZ, 370),
    ROW(26, SAEGEWERK, 371),
    ROW(27, STALLUNGEN, 375),
    ROW(47, HEILER, 368),
    ROW(48, BARACKE, 494),
    ROW(49, MARKTHALLE, 495),
    ROW(50, BIBLIOTHEK, 496),
    ROW(51, HAFEN, 497),
    ROW(55, RATHAUS, 565),
    ROW(96, KIRCHE, 783),
    ROW(57, APELLHOF, 773),
    ROW(98, KONTOR, 784),
    ROW(56, AKADEMIE, 772),
    ROW(78, CHARITE, 775),
    ROW(108, RESIDENZ, 785),
    ROW(95, KERKER, 782),
    ROW(91, GERICHT, 777),
    ROW(115, UNI, 787),
    ROW(139, BURG, 774),
    ROW(158, HANDELSHOF, 778),
    ROW(160, HOSPITAL, 779),
    ROW(163, DOM, 781),
    ROW(162, KASERNE, 780),
    ROW(195, CIRCUS, 776),
    ROW(231, SCHLOSS, 786),
};
#undef ROW

// Base values per row, at the same index as BaubareGebaeude. GetBuildingData passes price and
// running cost through Tagespreis and copies duration, wood and stone unchanged.
const GebaeudeGrunddaten GebaeudeGrunddatenTab[BAU_TYPEN] = {
    {3000, 2, 150, 20, 20},          {1500, 1, 250, 30, 10},         {10000, 4, 1500, 50, 150},
    {15000, 4, 0, 80, 100},          {35000, 6, 5500, 370, 120},     {20000, 4, 4500, 50, 120},
    {12500, 2, 2500, 100, 150},      {5000, 1, 750, 100, 0},         {17500, 3, 4000, 80, 80},
    {7000, 1, 50, 0, 45},            {21000, 5, 2300, 250, 425},     {49000, 10, 9500, 150, 925},
    {7500, 2, 400, 0, 15},           {2000, 1, 600, 0, 0},           {6500, 3, 1200, 110, 0},
    {4000, 2, 900, 250, 140},        {2500, 1, 300, 150, 0},         {10000, 3, 1500, 560, 50},
    {15000, 4, 2500, 230, 300},      {13000, 2, 1350, 510, 675},     {32000, 6, 3200, 725, 125},
    {43000, 8, 7200, 260, 745},      {75000, 14, 14100, 525, 3500},  {17600, 7, 4700, 450, 2200},
    {18500, 6, 4000, 700, 1850},     {56000, 12, 6100, 1000, 2500},  {33000, 7, 3900, 500, 950},
    {66000, 13, 9000, 1300, 1900},   {15900, 5, 2600, 525, 1740},    {43000, 9, 5200, 1200, 2800},
    {51000, 14, 5600, 2400, 5600},   {1350000, 35, 25000, 16000, 70000}, {65000, 8, 6900, 1600, 3200},
    {62000, 10, 7100, 1400, 3000},   {2500000, 80, 49000, 24000, 90000}, {36000, 11, 5600, 4250, 8800},
    {950000, 28, 34000, 13000, 38000}, {1750000, 56, 42000, 30000, 100000},
};


namespace {

// A building slot and the slot of the building that stands above it.
struct Paar {
    UWORD slot, hoeher;
};
// Each slot appears once on the left, so HoeheresGebaeude's first match is the only one. For
// example, slot 15 cannot be demolished while the town has slot 108 (CheckDemolition). Slot 108 is
// the higher building for two slots.
constexpr Paar kHoehere[] = {{15, 108}, {55, 108}, {19, 48},  {22, 78},   {23, 96},  {25, 49},   {48, 57},
                             {50, 56},  {56, 115}, {57, 162}, {78, 160},  {96, 163}, {108, 139}, {139, 231}};

// KEIN_GLIED marks an empty position in a chain; callers skip those before comparing slots.
bool Mitglied(int kette, int pos) { return AusbauKetten[kette][pos] != KEIN_GLIED; }

// Clamps to what a UWORD field holds: 70000 becomes 65535.
ULONG Saettigen16(ULONG v) { return v > 0xFFFF ? 0xFFFF : v; }

// This turn's value of a base cost: made dearer or cheaper by trust, then one throw of the dice.
ULONG Tagespreis(ULONG basis, ULONG vertrauen)
{
    // Trust moves the divisor. Vertrauen 250 gives 250/5+50 = 100, so basis 3000 stays 3000.
    // Vertrauen 0 divides by 50 (6000), and 500 divides by 150 (2000).
    ULONG p = basis * 100 / (vertrauen / 5 + 50);
    // Adds one throw with bound p / 100 and takes off p / 200, half that bound. For p = 3000 this
    // is BauWuerfel(30) − 15. Since p/200 ≤ p, the unsigned sum cannot wrap.
    return p + BauWuerfel(p / 100) - p / 200;
}

// Cache fields are copied byte-wise, so records need no alignment; they keep the machine's own
// byte order.
void PutU32(UBYTE *p, ULONG v) { std::memcpy(p, &v, 4); }
ULONG GetU32(const UBYTE *p)
{
    ULONG v;
    std::memcpy(&v, p, 4);
    return v;
}

// The building records follow the st_GEBA header directly.
st_BAUE_EXT *GebaRecords(const st_GEBA *geba)
{
    return (st_BAUE_EXT *)((UBYTE *)geba + sizeof(st_GEBA));
}
// A null chunk counts as zero records, so loops over an absent buildings file do nothing.
ULONG GebaCount(const st_GEBA *geba) { return geba ? GetChunkEntryCount(geba) : 0; }


// False without an active town. Only the low 16 bits of StadtID are compared, since records hold a
// UWORD.
bool GleicheStadt(const st_BAUE_EXT &b, const LokalDataBauScreen *ld)
{
    return ld->AktiveStadt && b.Stadt == (UWORD)ld->AktiveStadt->StadtID;
}

// The own-stock record of a ware in the list, or null.
st_WARE_EXT *Lagerbestand(ListHeader *list, ULONG typ)
{
    // A missing list, or one without nodes, has no stock.
    if (!list || !list->FirstNode) return nullptr;
    ListNode *n = list->FirstNode;
    // Walks exactly Elemente nodes from FirstNode. Only entries marked BAU_WARE_LAGER count as own
    // stock, and the first matching one is returned.
    for (ULONG i = 0; i < list->Elemente; ++i, n = n->Next) {
        auto *w = &((WareListEntry *)n)->Ware;
        if (w->Info == BAU_WARE_LAGER && w->WarenTyp == typ) return w;
    }
    return nullptr;
}

// An unknown slot gives an empty name, so callers can append it without a check.
const char *ListName(UWORD slot)
{
    int row = BauRowOfSlot(slot);
    return row >= 0 ? GetString(BaubareGebaeude[row].ListName) : "";
}

// A formatted piece of text, never longer than its buffer.
template <class... A> std::string Fmt(const char *f, A... a)
{
    // Output longer than 599 characters is cut by snprintf, so the result never exceeds the
    // buffer.
    char buf[600];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

}  // namespace

// Returns −1 for a slot that has no row, for example slot 3.
int BauRowOfSlot(LONG slot)
{
    for (int r = 0; r < BAU_TYPEN; ++r)
        if (BaubareGebaeude[r].GebaeudeID == slot) return r;
    return -1;
}

// −1 when nothing stands above the slot.
int HoeheresGebaeude(UWORD slot)
{
    for (const Paar &p : kHoehere)
        if (p.slot == slot) return p.hoeher;
    return -1;
}

// The first chain that holds the slot at any of its four positions; empty positions are skipped.
int BauKetteOf(UWORD slot)
{
    for (int k = 0; k < AUSBAUKETTEN; ++k)
        for (int pos = 0; pos < 4; ++pos)
            if (Mitglied(k, pos) && AusbauKetten[k][pos] == slot) return k;
    return -1;
}

// Sets pointers to null without releasing them; FreeBauScreenData is the counterpart that
// releases. RowValid starts at 1, so a fresh screen accepts orders for its row.
void InitBauScreenData(LokalDataBauScreen *ld)
{
    ld->Gebaeude = ld->GebaeudeID = 0;
    ld->RowValid = 1;
    ld->Jahr = 0;
    ld->Quartal = 0;
    ld->Preis = ld->Dauer = ld->Betriebskosten = ld->Holz = ld->Steine = 0;
    ld->Gold = ld->Vertrauen = ld->AnzHolz = ld->AnzSteine = 0;
    ld->Baustellen.clear();
    ld->OldBaustellen.clear();
    ld->ForschungsChunkPtr = nullptr;
    ld->GebaeudeChunkPtr = nullptr;
    ld->WarenChunkPtr = nullptr;
    ld->WareListPtr = nullptr;
    ld->AktiveStadt = nullptr;
}

// Releases the three chunks, the ware list with the entries it owns and the town, then nulls them
// so a second call finds only nulls.
void FreeBauScreenData(LokalDataBauScreen *ld)
{
    FreeVec(ld->ForschungsChunkPtr);
    FreeVec(ld->GebaeudeChunkPtr);
    FreeVec(ld->WarenChunkPtr);
    DeleteList(ld->WareListPtr, LIST_FREE_OWNED);
    FreeVec(ld->AktiveStadt);
    ld->Baustellen.clear();
    ld->OldBaustellen.clear();
    ld->ForschungsChunkPtr = nullptr;
    ld->GebaeudeChunkPtr = nullptr;
    ld->WarenChunkPtr = nullptr;
    ld->WareListPtr = nullptr;
    ld->AktiveStadt = nullptr;
}

// This turn's prices are thrown once for all rows and kept in a cache file, so viewing a building
// again does not throw the dice again. The cache's record for row ld->Gebaeude is then copied into
// ld.
BOOL GetBuildingData(LokalDataBauScreen *ld)
{
    // The row is checked before it is used as an index into the cache.
    if (ld->Gebaeude < 0 || ld->Gebaeude >= BAU_TYPEN) return 0;
    // A cache of any other size is deleted and made anew rather than read in part.
    if (IsFilePresent(BAUSCREEN_CACHE_FILE) && GetFileSize(BAUSCREEN_CACHE_FILE) != BAU_CACHE_BYTES)
        DeleteFile(BAUSCREEN_CACHE_FILE);
    // Every row is priced with the trust value ld holds at this moment.
    if (!IsFilePresent(BAUSCREEN_CACHE_FILE)) {
        UBYTE cache[BAU_CACHE_BYTES];
        for (int r = 0; r < BAU_TYPEN; ++r) {
            const GebaeudeGrunddaten &g = GebaeudeGrunddatenTab[r];
            UBYTE *rec = cache + r * BAU_CACHE_RECORD;
            PutU32(rec, Tagespreis(g.Preis, ld->Vertrauen));
            PutU32(rec + 4, g.Dauer);
            // The running cost is saturated before storing, because order records keep it in 16
            // bits.
            PutU32(rec + 8, Saettigen16(Tagespreis(g.Betriebskosten, ld->Vertrauen)));
            PutU32(rec + 12, g.Holz);
            PutU32(rec + 16, g.Steine);
        }
        // Anything short of the full byte count is a failure, and no data is returned.
        if (WriteFileAtomic(BAUSCREEN_CACHE_FILE, cache, BAU_CACHE_BYTES, -1) != (int)BAU_CACHE_BYTES) {
            std::printf("GetBuildingData : Konnte Daten nicht anlegen...\n");
            return 0;
        }
    }
    // The size is checked again before loading, so a record is never read past the file's end.
    UBYTE *data = GetFileSize(BAUSCREEN_CACHE_FILE) == BAU_CACHE_BYTES
                      ? (UBYTE *)LoadFile2Mem(BAUSCREEN_CACHE_FILE, 0)
                      : nullptr;
    if (!data) {
        std::printf("GetBuildingData : Konnte Daten nicht anlegen...\n");
        return 0;
    }
    // Records lie BAU_CACHE_RECORD bytes apart, with five four-byte fields at offsets 0, 4, 8, 12
    // and 16.
    const UBYTE *rec = data + ld->Gebaeude * BAU_CACHE_RECORD;
    ld->Preis = GetU32(rec);
    ld->Dauer = GetU32(rec + 4);
    // Saturated again on reading, whatever the file holds.
    ld->Betriebskosten = Saettigen16(GetU32(rec + 8));
    ld->Holz = GetU32(rec + 12);
    ld->Steine = GetU32(rec + 16);
    FreeVec(data);
    return 1;
}

// Counts records of slot GebaeudeID in the active town across the built records, this turn's
// orders and the earlier orders. Demolition orders count as well, and the total stops at 0xFFFF.
UWORD CheckGebaeudeAnzahl(const LokalDataBauScreen *ld)
{
    if (!ld->AktiveStadt) return 0;
    ULONG n = 0;
    auto zaehle = [&](const st_BAUE_EXT &b) {
        if (b.GebID == (UWORD)ld->GebaeudeID && GleicheStadt(b, ld)) ++n;
    };
    const st_BAUE_EXT *g = ld->GebaeudeChunkPtr ? GebaRecords(ld->GebaeudeChunkPtr) : nullptr;
    for (ULONG i = 0; i < GebaCount(ld->GebaeudeChunkPtr); ++i) zaehle(g[i]);
    for (const st_BAUE_EXT &b : ld->Baustellen) zaehle(b);
    for (const st_BAUE_EXT &b : ld->OldBaustellen) zaehle(b);
    return (UWORD)std::min<ULONG>(n, 0xFFFF);
}

BOOL AddOneBaustelle(LokalDataBauScreen *ld, const st_BAUE_EXT *record)
{
    // The BAUE chunk counts its records in 16 bits.
    if (ld->Baustellen.size() >= 0xFFFF) return 0;
    // The record is copied, so the caller's record may be temporary.
    ld->Baustellen.push_back(*record);
    return 1;
}

// Checks run in this order: slot and row, queue room, the player's confirmation, resources, then
// the per-town limit. Nothing in ld changes until all of them pass. On success the order is
// queued, gold, wood and stone are taken, and the slot is flagged as built.
BOOL InitBaustellenData(LokalDataBauScreen *ld, const BauFragen *fragen)
{
    const LONG slot = ld->GebaeudeID;
    // Only a slot with a row of its own has a price; anything else was never offered.
    if (!ld->AktiveStadt || slot < 0 || slot > BAU_MAX_SLOT || BauRowOfSlot(slot) != ld->Gebaeude || !ld->RowValid)
        return 0;
    // Queued orders of both kinds share one limit, BAU_MAX_BAUSTELLEN.
    if (ld->Baustellen.size() + ld->OldBaustellen.size() >= BAU_MAX_BAUSTELLEN) {
        fragen->Message(GetString(&_VEK_BAUSCREEN_ZUVIELEGEBAEUDE));
        return 0;
    }
    // The player confirms before resources are checked; a refusal returns with nothing changed.
    if (!fragen->Confirm(GetString(&_VEK_BAUSCREEN_CHIEFMESSAGE))) return 0;
    // All three resources must cover the price. Being short of any one refuses the whole order.
    if (ld->Gold < ld->Preis || ld->AnzHolz < ld->Holz || ld->AnzSteine < ld->Steine) {
        fragen->Message(GetString(&_VEK_BAUSCREEN_MESSAGE_RUIN));
        return 0;
    }
    // An order is counted with the one it adds: at most 999 granaries or
    // mills and 19 trade offices per town, every other building once.
    const ULONG anzahl = CheckGebaeudeAnzahl(ld);
    // With 998 mills counted, 998+1 < 1000 allows the 999th. With 19 trade offices counted, 19+1 ≥
    // 20 refuses.
    if (slot == 0 || slot == 1 || slot == 98) {
        const ULONG grenze = slot == 98 ? 20 : 1000;
        if (anzahl + 1 >= grenze) {
            fragen->Message(GetString(&_VEK_BAUSCREEN_MESSAGE_MAX20MILLS));
            return 0;
        }
    } else if (anzahl != 0) {
        fragen->Message(GetString(&_VEK_BAUSCREEN_MESSAGE_ALREADYBUILD));
        return 0;
    }
    // Fields not set below stay zero.
    st_BAUE_EXT b{};
    b.GebID = (UWORD)slot;
    b.Jahr = (UWORD)ld->Jahr;
    b.Quartal = ld->Quartal;
    // Restbauzeit 0xFFFF would read as a demolition.
    b.Restbauzeit = (UWORD)std::min<ULONG>(ld->Dauer, 0xFFFE);
    b.Preis = ld->Preis;
    b.Betriebskosten = (UWORD)Saettigen16(ld->Betriebskosten);
    b.Stadt = (UWORD)ld->AktiveStadt->StadtID;
    // Fails only when the queue already holds 0xFFFF orders.
    if (!AddOneBaustelle(ld, &b)) {
        std::printf("InitBaustellenData : Konnte Speicher f\374r BaustellenData nicht allokieren...\n");
        return 0;
    }
    // Gold and wares are taken only after the order is stored, so a refused add costs nothing.
    ld->Gold -= ld->Preis;
    // Ware records are packed: their fields are read and written by value.
    auto nimm = [](st_WARE_EXT *w, ULONG menge) {
        if (!w) return;
        const ULONG da = w->WarenAnzahl;
        w->WarenAnzahl = da - std::min(da, menge);
    };
    nimm(Lagerbestand(ld->WareListPtr, BAU_WARE_HOLZ), ld->Holz);
    nimm(Lagerbestand(ld->WareListPtr, BAU_WARE_STEINE), ld->Steine);
    // The check above made AnzHolz ≥ Holz and AnzSteine ≥ Steine, so these subtractions stay at or
    // above zero.
    ld->AnzHolz -= ld->Holz;
    ld->AnzSteine -= ld->Steine;
    // Granaries and mills (slots 0 and 1) are not flagged. For other slots, CheckDemolition reads
    // GFX_THISISBUILD as a built dependent.
    if (slot > 1) ld->AktiveStadt->GebaeudeAbhaengigkeiten[slot].GfxBitfeld |= GFX_THISISBUILD;
    return 1;
}

// Returns 1 when the record's building may be demolished.
BOOL CheckDemolition(const LokalDataBauScreen *ld, const st_BAUE_EXT *record)
{
    const Stadt *t = ld->AktiveStadt;
    // Without a town, or for a slot beyond the table, demolition is refused.
    if (!t || record->GebID > BAU_MAX_SLOT) return 0;
    const UWORD typ = record->GebID;
    // BAU_ABRISS means demolition is already ordered.
    if (record->Restbauzeit == BAU_ABRISS) {
        std::printf("CheckDemolition: Geb\344ude ist Baustelle! Quit\n");
        return 0;
    }
    // In a capital, slots 14, 97, 166, 222 and 15 cannot be demolished.
    if (t->Hauptstadt && (typ == 14 || typ == 97 || typ == 166 || typ == 222 || typ == 15)) {
        std::printf("CheckDemolition: Geb\344ude ist Taverne oder B\374rgerhaus in Hauptstadt! Quit\n");
        return 0;
    }
    // Refused while the town's records hold the building that stands above this one.
    const int hoeher = HoeheresGebaeude(typ);
    if (hoeher >= 0 && CheckOtherBuilding(ld->GebaeudeChunkPtr, (UWORD)hoeher, (UWORD)t->StadtID)) {
        std::printf("CheckDemolition: Geb\344ude kann nicht abgerissen werden wegen h\366herem Geb\344ude %u  ...\n",
                    (unsigned)hoeher);
        return 0;
    }
    // L: a granary, mill or trade office matters only as the realm's last of its kind.
    bool letzte = true;
    // For these slots, chain dependents matter only when this is the last of its kind. The default
    // of true applies to every other slot.
    if (typ == 0 || typ == 1 || typ == 98 || typ == 167 || typ == 223) {
        letzte = false;
        const ULONG n = GebaCount(ld->GebaeudeChunkPtr);
        // With no records, or a record from another town, letzte stays false, so the chain check
        // below is skipped.
        if (n && GleicheStadt(*record, ld)) {
            const st_BAUE_EXT *g = GebaRecords(ld->GebaeudeChunkPtr);
            ULONG gleiche = 0;
            for (ULONG i = 0; i < n; ++i) {
                const UWORD id = g[i].GebID;
                const bool kontor = id == 98 || id == 167 || id == 223;
                // Mills and granaries count their own slot. Trade offices count any of 98, 167 and
                // 223. The count runs over every record, whatever its town. Two mills give gleiche
                // = 2, so the mill is not the last.
                if (typ <= 1 ? id == typ : kontor) ++gleiche;
            }
            letzte = gleiche == 1;
        }
    }
    const int kette = BauKetteOf(typ);
    // A building in no chain, or one that is not the last of its kind, may go.
    if (kette < 0 || !letzte) return 1;
    // Looks through the town's slots for a building whose requirements name a member of this
    // building's chain.
    for (int k = 0; k < STADT_SLOTS; ++k) {
        const GebaeudeAbhaengigkeiten &s = t->GebaeudeAbhaengigkeiten[k];
        const UWORD andere[7] = {s.AndereGebaeude.OtherID1, s.AndereGebaeude.OtherID2, s.AndereGebaeude.OtherID3,
                                 s.AndereGebaeude.OtherID4, s.AndereGebaeude.OtherID5, s.AndereGebaeude.OtherID6,
                                 s.AndereGebaeude.OtherID7};
        bool abhaengig = false;
        for (int pos = 0; pos < 4 && !abhaengig; ++pos) {
            if (!Mitglied(kette, pos)) continue;
            for (UWORD e : andere)
                if (e == AusbauKetten[kette][pos] + 1) abhaengig = true;
        }
        // Only a dependent whose picture is set or that has been ordered blocks demolition.
        if (!abhaengig || !(s.GfxBitfeld & (GFX_THISIMAGEISSET | GFX_THISISBUILD))) continue;
        // The first built dependent decides: only the building's own upgrade lets it go.
        for (int c = 0; c < AUSBAUKETTEN; ++c)
            if (AusbauKetten[c][0] == typ)
                for (int pos = 1; pos < 4; ++pos)
                    if (AusbauKetten[c][pos] == k) return 1;
        std::printf("CheckDemolition: Geb\344udeID %u verhindert das abreissen...\n", (unsigned)k);
        // The first dependent that blocks decides the result; later slots are not examined.
        return 0;
    }
    return 1;
}

// index counts records in the buildings chunk. A copy marked BAU_ABRISS joins this turn's orders.
BOOL OrderDemolition(LokalDataBauScreen *ld, ULONG index)
{
    if (index >= GebaCount(ld->GebaeudeChunkPtr)) return 0;
    st_BAUE_EXT *rec = &GebaRecords(ld->GebaeudeChunkPtr)[index];
    if (!GleicheStadt(*rec, ld) || !CheckDemolition(ld, rec)) return 0;
    st_BAUE_EXT copy = *rec;
    copy.Restbauzeit = BAU_ABRISS;
    if (!AddOneBaustelle(ld, &copy)) {
        std::printf("SendBuildingDemolition : Konnte Speicher f\374r BaustellenData nicht allokieren...\n");
        return 0;
    }
    // The stored record is marked only after the copy was queued, so a failed add leaves it
    // unmarked. Once marked, BuildAbrissListe and BulkDemolition skip it and CheckDemolition
    // refuses it.
    rec->Restbauzeit = BAU_ABRISS;
    return 1;
}

// Steps from Slot toward the first slot that ok accepts, wrapping at both ends. Slot
// BAU_MAX_SLOT+1 becomes 0, and −1 becomes BAU_MAX_SLOT. A direction of zero steps forward. If no
// slot is accepted, the slot where the steps stopped is returned.
WORD BauBrowse(LONG Slot, int richtung, BOOL (*ok)(UWORD slot, const void *ctx), const void *ctx)
{
    auto wrap = [](LONG s) -> LONG { return s > BAU_MAX_SLOT ? 0 : s < 0 ? BAU_MAX_SLOT : s; };
    LONG s = wrap(Slot);
    // BAU_MAX_SLOT steps after the start visit all BAU_MAX_SLOT+1 slots once.
    for (int schritt = 0; schritt < BAU_MAX_SLOT && !ok((UWORD)s, ctx); ++schritt) s = wrap(s + (richtung < 0 ? -1 : 1));
    return (WORD)s;
}

AbrissListe BuildAbrissListe(const LokalDataBauScreen *ld)
{
    // Granaries, mills and slot 98 are counted. Every other building gets its own line, and its
    // record index goes into Einzeln.
    AbrissListe a{};
    const ULONG n = GebaCount(ld->GebaeudeChunkPtr);
    const st_BAUE_EXT *g = n ? GebaRecords(ld->GebaeudeChunkPtr) : nullptr;
    // The town's unmarked records by slot, in stored order within a slot.
    std::vector<std::vector<ULONG>> proSlot(BAU_MAX_SLOT + 1);
    for (ULONG i = 0; i < n; ++i)
        if (g[i].GebID <= BAU_MAX_SLOT && GleicheStadt(g[i], ld) && g[i].Restbauzeit != BAU_ABRISS)
            proSlot[g[i].GebID].push_back(i);
    std::vector<std::string> einzeln;
    // Lines run from the highest slot down.
    for (int slot = BAU_MAX_SLOT; slot >= 0; --slot) {
        for (ULONG i : proSlot[slot]) {
            // Only buildings that CheckDemolition allows appear.
            if (!CheckDemolition(ld, &g[i])) continue;
            if (slot == 0)
                ++a.Kornlager;
            else if (slot == 1)
                ++a.Muehlen;
            else if (slot == 98)
                ++a.Kontore;
            else {
                // For example "Bank(150 GS)", using the stored running cost.
                std::string line = std::string(ListName((UWORD)slot)) + Fmt("(%u GS)", (unsigned)g[i].Betriebskosten);
                // Lines are cut to 79 characters.
                if (line.size() > 79) line.resize(79);
                einzeln.push_back(line);
                a.Einzeln.push_back(i);
            }
        }
    }
    auto zahl = [](ULONG count, const LocStr *s) {
        std::string line = Fmt("%u %s", (unsigned)count, GetString(s));
        if (line.size() > 79) line.resize(79);
        return line;
    };
    // The three count lines always come first, even at 0, so Zeilen[3 + j] belongs to Einzeln[j].
    a.Zeilen.push_back(zahl(a.Kornlager, &_VEK_BERICHTE_KORNLAGER_MORE));
    a.Zeilen.push_back(zahl(a.Muehlen, &_VEK_BERICHTE_MUEHLE_MORE));
    a.Zeilen.push_back(zahl(a.Kontore, &_VEK_BERICHTE_KONTOR_MORE));
    a.Zeilen.insert(a.Zeilen.end(), einzeln.begin(), einzeln.end());
    return a;
}

// Marks at most min(n, limit) of the town's unmarked records of slot, in stored order. Records
// that OrderDemolition refuses are skipped, so the result can be smaller.
ULONG BulkDemolition(LokalDataBauScreen *ld, UWORD slot, ULONG n, ULONG limit)
{
    const ULONG ziel = std::min(n, limit);
    ULONG markiert = 0;
    const ULONG count = GebaCount(ld->GebaeudeChunkPtr);
    for (ULONG i = 0; i < count && markiert < ziel; ++i) {
        const st_BAUE_EXT &r = GebaRecords(ld->GebaeudeChunkPtr)[i];
        if (r.GebID != slot || !GleicheStadt(r, ld) || r.Restbauzeit == BAU_ABRISS) continue;
        if (OrderDemolition(ld, i)) ++markiert;
    }
    return markiert;
}

BauEnde BaustellenEnde(const st_BAUE_EXT &order, ULONG jahr, UWORD quartal)
{
    // Time is counted in quarters as year × 4 + quarter, and Restbauzeit is in quarters.
    const unsigned long long f = (unsigned long long)order.Jahr * 4 + order.Quartal + order.Restbauzeit;
    const unsigned long long jetzt = (unsigned long long)jahr * 4 + quartal;
    BauEnde e{};
    // Each quarter left counts as 3 months, and an end already passed gives 0. An order from year
    // 10, quarter 1, with 6 quarters left gives f = 47. At year 10, quarter 3 (43), 12 months
    // remain, ending in quarter 3 of year 11.
    e.Monate = f > jetzt ? (ULONG)std::min<unsigned long long>(3 * (f - jetzt), 0xFFFFFFFFull) : 0;
    e.Jahreszeit = (UWORD)(f % 4);
    e.Jahr = (ULONG)(f / 4);
    return e;
}

std::string BaustellenZeile(const st_BAUE_EXT &order, ULONG jahr, UWORD quartal)
{
    // Every line describes a single order, hence the leading "1 ".
    std::string s = "1 ";
    if (order.GebID <= BAU_MAX_SLOT) s += ListName(order.GebID);
    // A demolition gets the demolition text instead of an end date.
    if (order.Restbauzeit == BAU_ABRISS) return s + "\n" + GetString(&_VEK_BAUSCREEN_REST_ABRISS);
    static const LocStr *const kJahreszeit[4] = {&_VEK_KORNLAGER_1QUARTAL, &_VEK_KORNLAGER_2QUARTAL,
                                                 &_VEK_KORNLAGER_3QUARTAL, &_VEK_KORNLAGER_4QUARTAL};
    const BauEnde e = BaustellenEnde(order, jahr, quartal);
    s += Fmt("\n%s : %u %s ", GetString(&_VEK_BAUSCREEN_REST_BAUZEIT1), (unsigned)e.Monate,
             GetString(&_VEK_BAUSCREEN_REST_BAUZEIT2));
    // f % 4 keeps the index within the four entries.
    s += GetString(kJahreszeit[e.Jahreszeit]);
    s += Fmt(" %s %u...\n\n", GetString(&_VEK_BAUSCREEN_REST_BAUZEIT3), (unsigned)e.Jahr);
    return s;
}

std::string BaustellenText(const LokalDataBauScreen *ld)
{
    // add drops any piece that would pass kMax, but a later, smaller piece may still fit.
    constexpr size_t kMax = 50000;
    if (ld->Baustellen.empty() && ld->OldBaustellen.empty()) return {};
    const std::string striche = std::string(64, '-') + "\n";
    std::string s = GetString(&_VEK_BAUSCREEN_MESSAGE_SHOWBUILD);
    auto add = [&](const std::string &teil) {
        if (s.size() + teil.size() <= kMax) s += teil;
    };
    add(GetString(&_VEK_BAUSCREEN_MESSAGE_THISTOWN));
    add(striche);
    // The first pass lists orders for the active town; the second adds the other-towns header and
    // their orders.
    for (int hier = 1; hier >= 0; --hier) {
        if (!hier) {
            add(GetString(&_VEK_BAUSCREEN_MESSAGE_OTHERTOWN));
            add(striche);
        }
        // In each pass, this turn's orders come before the earlier ones.
        for (const auto *liste : {&ld->Baustellen, &ld->OldBaustellen})
            for (const st_BAUE_EXT &b : *liste)
                if (GleicheStadt(b, ld) == (hier == 1)) add(BaustellenZeile(b, ld->Jahr, ld->Quartal));
    }
    // The opening text is added without the check, so the cut is made here.
    if (s.size() > kMax) s.resize(kMax);
    return s;
}

std::string BauInfoText(const LokalDataBauScreen *ld)
{
    const LONG slot = ld->GebaeudeID;
    // Empty without a town or for a slot outside the table.
    if (!ld->AktiveStadt || slot < 0 || slot > BAU_MAX_SLOT) return {};
    const GebaeudeAbhaengigkeiten &s = ld->AktiveStadt->GebaeudeAbhaengigkeiten[slot];
    std::string t = GetString(&_VEK_BAUSCREEN_NEEDEDRESEARCH);
    const struct {
        const LocStr *name;
        UBYTE stufe;
    } forschung[7] = {{&_VEK_FORSCHUNG_CHEMIE, s.GebaeudeForschung.Alchemie},
                      {&_VEK_FORSCHUNG_ASTRONOMIE, s.GebaeudeForschung.Astronomie},
                      {&_VEK_FORSCHUNG_KAMPFKUNST, s.GebaeudeForschung.Kampftechnik},
                      {&_VEK_FORSCHUNG_NATURKUNDE, s.GebaeudeForschung.Naturkunde},
                      {&_VEK_FORSCHUNG_HEILKUNDE, s.GebaeudeForschung.Medizin},
                      {&_VEK_FORSCHUNG_TECHNIK, s.GebaeudeForschung.Technik},
                      {&_VEK_FORSCHUNG_THEOLOGIE, s.GebaeudeForschung.Theologie}};
    // Seven research levels, with a blank line after the last one.
    for (int i = 0; i < 7; ++i)
        t += Fmt(i < 6 ? "%s: %u\n" : "%s: %u\n\n", GetString(forschung[i].name), (unsigned)forschung[i].stufe);
    t += Fmt("%s: %u\n", GetString(&_VEK_BAUSCREEN_NEEDEDPEOPLE), (unsigned)s.Volk);
    t += Fmt("%s: %u\n\n", GetString(&_VEK_BAUSCREEN_NEEDEDLEVEL), (unsigned)s.Stadtlevel);
    t += Fmt("%s:", GetString(&_VEK_BAUSCREEN_NEEDEDBUILDINGS));
    const UWORD andere[7] = {s.AndereGebaeude.OtherID1, s.AndereGebaeude.OtherID2, s.AndereGebaeude.OtherID3,
                             s.AndereGebaeude.OtherID4, s.AndereGebaeude.OtherID5, s.AndereGebaeude.OtherID6,
                             s.AndereGebaeude.OtherID7};
    int geschrieben = 0;
    auto name = [&](int row) {
        if (row < 0) return;
        t += Fmt(geschrieben ? ", %s" : " %s", GetString(BaubareGebaeude[row].Name));
        ++geschrieben;
    };
    // A field holds slot + 1, and 0 means no requirement.
    for (UWORD e : andere) {
        if (e == 0 || e - 1 > BAU_MAX_SLOT) continue;
        const int kette = BauKetteOf((UWORD)(e - 1));
        // A requirement inside a chain is named by the chain's first building.
        if (kette >= 0) name(BauRowOfSlot(AusbauKetten[kette][0]));
        // A requirement in no chain, or whose chain's first building has no row, is named itself,
        // but only while nothing has been written yet.
        if (!geschrieben) name(BauRowOfSlot(e - 1));
    }
    // The requirements line ends with " keine" when no building was named.
    if (!geschrieben) t += " keine";
    t += "\n\n";
    const int row = BauRowOfSlot(slot);
    if (row >= 0) t += GetString(BaubareGebaeude[row].Info);
    return t;
}

BOOL ReadBauScreenData(LokalDataBauScreen *ld)
{
    // The outgoing pool's land chunk is preferred to the incoming one. Without either, gold and
    // trust keep their values.
    const char *landPool = IsChunkPresent(ChunkBit(CN_LAND), POOL_OUT) ? POOL_OUT
                           : IsChunkPresent(ChunkBit(CN_LAND), POOL_IN) ? POOL_IN
                                                                         : nullptr;
    if (landPool) {
        auto *land = (st_LAND *)LoadChunk2Mem(ID_LAND, landPool);
        if (!land) {
            std::printf("ReadBauScreenData : Konnte LandChunk nicht \366ffnen \n");
            return 0;
        }
        ld->Gold = land->AnzGold;
        ld->Vertrauen = land->Vertrauen;
        FreeVec(land);
    }
    if (IsChunkPresent(ChunkBit(CN_KORN), POOL_IN)) {
        auto *korn = (st_KORN *)LoadChunk2Mem(ID_KORN, POOL_IN);
        if (!korn) {
            std::printf("ReadBauScreenData : Konnte KornChunk nicht \366ffnen \n");
            return 0;
        }
        ld->Jahr = korn->Jahr;
        ld->Quartal = korn->Quartal;
        FreeVec(korn);
    }
    // Orders from the outgoing pool become this turn's Baustellen, and those from the incoming
    // pool become OldBaustellen.
    for (const char *pool : {POOL_OUT, POOL_IN}) {
        if (!IsChunkPresent(ChunkBit(CN_BAUE), pool)) continue;
        auto *baue = (st_BAUE *)LoadChunk2Mem(ID_BAUE, pool);
        if (!baue) {
            std::printf("ReadBauScreenData : Konnte BAUE-Chunk nicht \366ffnen \n");
            return 0;
        }
        // A count beyond the chunk's length gives only the records it holds.
        const ULONG n = GetChunkEntryCount(baue);
        const auto *r = (const st_BAUE_EXT *)((const UBYTE *)baue + sizeof(st_BAUE));
        std::vector<st_BAUE_EXT> &ziel = pool == POOL_OUT ? ld->Baustellen : ld->OldBaustellen;
        // At most 0xFFFF records are copied, matching the chunk's 16-bit count.
        ziel.assign(r, r + std::min<ULONG>(n, 0xFFFF));
        FreeVec(baue);
    }
    if (IsChunkPresent(ChunkBit(CN_FORS), POOL_IN)) {
        ld->ForschungsChunkPtr = (st_FORS *)LoadChunk2Mem(ID_FORS, POOL_IN);
        if (!ld->ForschungsChunkPtr) return 0;
    }
    if (IsFilePresent(GEBAEUDE_FILE)) {
        ld->GebaeudeChunkPtr = (st_GEBA *)LoadChunk2Mem(ID_GEBA, GEBAEUDE_FILE);
        if (!ld->GebaeudeChunkPtr) return 0;
    }
    if (IsFilePresent(WAREN_FILE)) {
        ld->WarenChunkPtr = (st_WARE *)LoadChunk2Mem(ID_WARE, WAREN_FILE);
        if (!ld->WarenChunkPtr) return 0;
    }
    // The ware list is made even without a wares file, so Lagerbestand and WriteBauScreenData
    // always find a list.
    ld->WareListPtr = CreateList(LISTE_WAREN);
    if (!ld->WareListPtr) {
        std::printf("ReadBauScreenData: kein Speicher f\374r ListHeader vorhanden...\n");
        return 0;
    }
    if (ld->WarenChunkPtr && !ScanWare2List(ld->WareListPtr, ld->WarenChunkPtr)) {
        std::printf("ReadBauScreenData: Ware konnt nicht in eine Liste eingescannt werden...\n");
        return 0;
    }
    // Without an own-stock entry, wood or stone counts as 0.
    const st_WARE_EXT *holz = Lagerbestand(ld->WareListPtr, BAU_WARE_HOLZ);
    const st_WARE_EXT *steine = Lagerbestand(ld->WareListPtr, BAU_WARE_STEINE);
    ld->AnzHolz = holz ? holz->WarenAnzahl : 0;
    ld->AnzSteine = steine ? steine->WarenAnzahl : 0;
    return 1;
}

st_BAUE *MakeBaueChunk(const std::vector<st_BAUE_EXT> &orders)
{
    // Returns null for no orders or for more than a 16-bit count holds.
    if (orders.empty() || orders.size() > 0xFFFF) return nullptr;
    const ULONG bytes = (ULONG)(sizeof(st_BAUE) + orders.size() * sizeof(st_BAUE_EXT));
    // One extra zeroed byte is allocated beyond the chunk. Length leaves out the chunk head.
    auto *c = (st_BAUE *)AllocVec(bytes + 1, MEMF_CLEAR);
    if (!c) return nullptr;
    c->Head.ChunkID = ID_BAUE;
    c->Head.Version = VERSION_V001;
    c->Head.Length = bytes - (ULONG)sizeof(st_ChunkHead);
    c->AnzGeb = (UWORD)orders.size();
    std::memcpy((UBYTE *)c + sizeof(st_BAUE), orders.data(), orders.size() * sizeof(st_BAUE_EXT));
    return c;
}

// Every chunk is built before any file is touched, so a failure to allocate changes nothing on
// disk. The writes then run under the Ok journal in the order pool, town, wares, and any failure
// undoes them.
BOOL WriteBauScreenData(LokalDataBauScreen *ld)
{
    if (!ld->AktiveStadt) return 0;
    const char *landPool = IsChunkPresent(ChunkBit(CN_LAND), POOL_OUT) ? POOL_OUT
                           : IsChunkPresent(ChunkBit(CN_LAND), POOL_IN) ? POOL_IN
                                                                         : nullptr;
    if (!landPool) {
        std::printf("WriteBauScreenData: LandChunk nicht vorhanden !\n");
        return 0;
    }
    auto *land = (st_LAND *)LoadChunk2Mem(ID_LAND, landPool);
    if (!land) {
        std::printf("WriteBauScreenData: Konnte LandChunk nicht laden !\n");
        return 0;
    }
    // The gold after this screen's orders replaces the stored amount.
    land->AnzGold = ld->Gold;
    st_BAUE *baue = nullptr;
    if (!ld->Baustellen.empty() && !(baue = MakeBaueChunk(ld->Baustellen))) {
        // Without the orders the gold must not go either.
        std::printf("WriteBauScreenData: Konnte Speicher f\374r BAUE-Daten nicht allokieren...\n");
        FreeVec(land);
        return 0;
    }
    st_WARE *ware = nullptr;
    // The wares file is rewritten only when the list has entries, and only then does the journal
    // cover it.
    if (ld->WareListPtr && ld->WareListPtr->Elemente) {
        ware = MakeWareChunkFromList(ld->WareListPtr);
        if (!ware) {
            std::printf("WriteBauScreenData: Konnte WarenChunk nicht anlegen...\n");
            FreeVec(baue);
            FreeVec(land);
            return 0;
        }
    }
    char stadtPfad[160];
    if (!StadtDatei(stadtPfad, sizeof stadtPfad, ld->AktiveStadt->Stadtname, ".vek")) {
        std::printf("WriteBauScreenData : Konnte Stadtfile nicht abspeichern...\n");
        FreeVec(ware);
        FreeVec(baue);
        FreeVec(land);
        return 0;
    }
    // The journal's file list matches the write order: index 0 is the pool, 1 the town file and 2
    // the wares file.
    const char *dateien[3] = {POOL_OUT, stadtPfad, WAREN_FILE};
    const ULONG anzahl = ware ? 3 : 2;
    // OkJournalBefore(i) must succeed before file i is written. OkJournalBefore(anzahl) and
    // OkJournalCommit close the set.
    BOOL ok = OkJournalBegin(dateien, anzahl);
    if (!ok) std::printf("WriteBauScreenData: Konnte das Journal nicht anlegen !\n");
    if (ok) {
        const void *chunks[2] = {land, baue};
        // Land and orders go to the outgoing pool together; the orders are left out when none are
        // new.
        ok = OkJournalBefore(0) && AddChunksPool(chunks, baue ? 2 : 1, POOL_OUT);
        if (!ok) std::printf("WriteBauScreenData: Konnte den Pool nicht schreiben !\n");
    }
    if (ok) {
        ok = OkJournalBefore(1) && SpeichereStadt(ld->AktiveStadt);
        if (!ok) std::printf("WriteBauScreenData : Konnte Stadtfile nicht abspeichern...\n");
    }
    if (ok && ware) {
        ok = OkJournalBefore(2) && SaveChunk2File(WAREN_FILE, ware);
        if (!ok) std::printf("WriteBauScreenData: Konnte WarenChunk nicht speichern...\n");
    }
    if (ok) ok = OkJournalBefore(anzahl) && OkJournalCommit();
    // Any failed step undoes the journal, so the pool, town and wares return to their state before
    // this call.
    if (!ok) OkJournalUndo();
    FreeVec(ware);
    FreeVec(baue);
    FreeVec(land);
    return ok;
}
