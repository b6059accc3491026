// The hover titles of the screen descriptions: for each gadget the game
// string that says what the gadget does, as the screen acts on it. Where the
// game has no string for exactly that, the nearest one stands in.
#include <cstring>

#include "kit.h"
#include "platform/strings.h"

namespace vekdemo {

namespace {

// One row of the hint table, binding a screen description file and a gadget code to a game string.
// The string is held as a reference into VekStrings, so Pos can turn it back into the string's
// index. Rows with a file are consulted before the scroll-arrow check and before any row without a
// file, so a screen's own row always wins over both.
struct Hint {
    // Compared by exact strcmp against the name HintText received, after names beginning with
    // "Stadt" have been mapped to "Stadt.dat". A name with a folder in front of it, or in another
    // case, therefore matches no row of its own and falls through to the arrows and the rows
    // without a file.
    const char *file;   // null: any file that names no other string for the code
    // Matched with std::string == against the whole code, trailing spaces included. So "MAP " and
    // "TAX " in the residence rows need their space, and the empty code "" matches only a title
    // area whose code is the empty string.
    const char *code;   // the gadget's code, "#n" for numbered gadgets, "" for a title area
    const LocStr &text;
};

// Searched linearly, and the first row that matches wins. A second row for the same file and code
// would never be reached. The rows without a file sit at the top yet shadow nothing, because the
// first pass in HintText skips them. For example, Bau.dat's EXIT finds _VEK_SPEZIALISTEN_EXIT, and
// only Karte.dat, which has no EXIT row, gets the shared _VEK_STRING_EXIT. The option pages list
// their shared buttons once per file because, unlike the town, no prefix mapping folds Optionen0,
// 1 and 3 together.
const Hint kHints[] = {
    // Codes that do the same on every screen unless the screen says otherwise.
    {nullptr, "EXIT", _VEK_STRING_EXIT},
    {nullptr, "INFO", _VEK_STRING_INFO},
    {nullptr, "OKOK", _VEK_STRING_OKOK},
    {nullptr, "NEXT", _VEK_STRING_NEXT},
    {nullptr, "PREV", _VEK_STRING_PREV},

    {"BTTextBox.dat", "GAD1", _VEK_ROREDIDEZ_TBAR},
    {"BTTextBox.dat", "GAD2", _VEK_ROREDIDEZ_TBAR},
    {"BTTextBox.dat", "GAD3", _VEK_ROREDIDEZ_TBAR},
    {"BTTextBox.dat", "GAD4", _VEK_ROREDIDEZ_TBAR},
    {"BTTextBox.dat", "GAD5", _VEK_ROREDIDEZ_TBAR},
    {"BTTextBox.dat", "GAD6", _VEK_ROREDIDEZ_TBAR},

    // The building screen: UP01 scrolls the info text down.
    {"Bau.dat", "RE00", _VEK_STRING_NEXT},
    {"Bau.dat", "LE00", _VEK_STRING_PREV},
    {"Bau.dat", "OK00", _VEK_KARTE_BEFEHL},
    {"Bau.dat", "ABRI", _VEK_BAUSCREEN_ABRISS},
    {"Bau.dat", "BA00", _VEK_TOWN_BAUPLATZ},
    {"Bau.dat", "OKOK", _VEK_SPEZIALISTEN_OK},
    {"Bau.dat", "EXIT", _VEK_SPEZIALISTEN_EXIT},
    {"Bau.dat", "UP01", _VEK_STRING_DOWN},

    {"Berichte.dat", "BU00", _VEK_BERICHTE_LAND},
    {"Berichte.dat", "BU01", _VEK_BERICHTE_ERNTE},
    {"Berichte.dat", "BU02", _VEK_BERICHTE_GEBAEUDE},
    {"Berichte.dat", "BU03", _VEK_BERICHTE_STEUERN},
    {"Berichte.dat", "BU04", _VEK_BERICHTE_FORSCHUNG},
    {"Berichte.dat", "BU05", _VEK_BERICHTE_HANDEL},

    {"ChooseBox.dat", "EXIT", _VEK_STRING_CANCEL},

    // Trade contracts: the steppers of duration, amount and price; send the
    // offer, see the offers received, call for offers, start anew.
    {"Diplomatie1.dat", "BL01", _VEK_STRING_MINUS},
    {"Diplomatie1.dat", "BR01", _VEK_STRING_PLUS},
    {"Diplomatie1.dat", "BL02", _VEK_STRING_MINUS},
    {"Diplomatie1.dat", "BR02", _VEK_STRING_PLUS},
    {"Diplomatie1.dat", "BL03", _VEK_STRING_MINUS},
    {"Diplomatie1.dat", "BR03", _VEK_STRING_PLUS},
    {"Diplomatie1.dat", "BU20", _VEK_ONLINECHAT_SENDEN},
    {"Diplomatie1.dat", "BU21", _VEK_DIPLO2_ERHALTENE},
    {"Diplomatie1.dat", "BU22", _VEK_DIPLO2_BUSINESSCONTRACTS},
    {"Diplomatie1.dat", "BU23", _VEK_MAIL_AUSWAHL},
    {"Diplomatie2.dat", "BU30", _VEK_DIPLO3_LEHNSHERREN_2},
    {"Diplomatie2.dat", "BU31", _VEK_KASERNE_NOTAVAILABLE},
    {"Diplomatie2.dat", "BU32", _VEK_DIPLOMAIN_ANDERE},
    {"Diplomatie3.dat", "BU31", _VEK_DIPLOMAIN_KUENDIGEN},
    {"Diplomatie3.dat", "LE30", _VEK_STRING_PREV},
    {"Diplomatie3.dat", "RE30", _VEK_STRING_NEXT},
    // Messages: BU40 and BU41 act in the letter writer the page opens.
    {"Diplomatie5.dat", "LE40", _VEK_STRING_PREV},
    {"Diplomatie5.dat", "RE40", _VEK_STRING_NEXT},
    {"Diplomatie5.dat", "BU40", _VEK_MAIL_SENDEN},
    {"Diplomatie5.dat", "BU41", _VEK_MAIL_VERWERFEN},

    // The seven fields of research, in field order.
    {"Forschung.dat", "#0", _VEK_FORSCHUNG_ASTRONOMIE},
    {"Forschung.dat", "#1", _VEK_FORSCHUNG_CHEMIE},
    {"Forschung.dat", "#2", _VEK_FORSCHUNG_NATURKUNDE},
    {"Forschung.dat", "#3", _VEK_FORSCHUNG_THEOLOGIE},
    {"Forschung.dat", "#4", _VEK_FORSCHUNG_HEILKUNDE},
    {"Forschung.dat", "#5", _VEK_FORSCHUNG_KAMPFKUNST},
    {"Forschung.dat", "#6", _VEK_FORSCHUNG_TECHNIK},
    {"Forschung.dat", "EXIT", _VEK_STRING_RESIDENZ},
    {"ForschungReq.dat", "EXIT", _VEK_STRING_CANCEL},

    {"Geheim.dat", "EXIT", _VEK_GEHEIM_ZURUECK},

    {"Goetter.dat", "GOE0", _VEK_GOETTER_KRIEG},
    {"Goetter.dat", "GOE1", _VEK_GOETTER_FRIEDEN},
    {"Goetter.dat", "GOE2", _VEK_GOETTER_FRUCHTBARKEIT},
    {"Goetter.dat", "GOE3", _VEK_GOETTER_FEUER},
    {"Goetter.dat", "GOE4", _VEK_GOETTER_WASSER},
    {"Goetter.dat", "GOE5", _VEK_GOETTER_ERDE},
    {"Goetter.dat", "GOE6", _VEK_GOETTER_LUFT},
    {"Goetter.dat", "GOE7", _VEK_GOETTER_ACKERBAU},
    {"Goetter.dat", "GOE8", _VEK_GOETTER_VIEHZUCHT},
    {"Goetter.dat", "GOE9", _VEK_GOETTER_BERGBAU},
    {"Goetter.dat", "OKOK", _VEK_GOETTER_TBAR_OK},

    {"Hafen.dat", "KONT", _VEK_BAUSCREEN_KONTOR},
    {"Hafen.dat", "SCHI", _VEK_HAFENREQ_WERFT},
    {"Hafen.dat", "REPA", _VEK_HAFEN_REP_TITEL},
    {"Hafen.dat", "STAD", _VEK_STRING_TOWN},
    {"HafenSchiffeReq.dat", "OK00", _VEK_STRING_OKOK},
    {"HafenSchiffeReq.dat", "EXIT", _VEK_STRING_CANCEL},
    {"HafenSchiffsRepReq.dat", "L100", _VEK_STRING_MINUS},
    {"HafenSchiffsRepReq.dat", "R100", _VEK_STRING_PLUS},
    {"HafenSchiffsRepReq.dat", "OK00", _VEK_STRING_OKOK},
    {"HafenSchiffsRepReq.dat", "EXIT", _VEK_STRING_CANCEL},

    // The market: steppers of the purchase, the bid and the sale.
    {"Handel.dat", "LE00", _VEK_STRING_MINUS},
    {"Handel.dat", "RE00", _VEK_STRING_PLUS},
    {"Handel.dat", "LE10", _VEK_STRING_MINUS},
    {"Handel.dat", "RE10", _VEK_STRING_PLUS},
    {"Handel.dat", "LE11", _VEK_STRING_MINUS},
    {"Handel.dat", "RE11", _VEK_STRING_PLUS},
    {"Handel.dat", "LE20", _VEK_STRING_MINUS},
    {"Handel.dat", "RE20", _VEK_STRING_PLUS},
    {"Handel.dat", "LE21", _VEK_STRING_MINUS},
    {"Handel.dat", "RE21", _VEK_STRING_PLUS},
    {"Handel.dat", "OK00", _VEK_HANDELSSCREEN_EINKAUFEN},
    {"Handel.dat", "OK01", _VEK_HANDELSSCREEN_EINKAUFEN},
    {"Handel.dat", "OK20", _VEK_HANDELSSCREEN_VERKAUFEN},
    {"Handel.dat", "OKOK", _VEK_SPEZIALISTEN_OK},
    {"Handel.dat", "EXIT", _VEK_SPEZIALISTEN_EXIT},

    {"KarawaneReq.dat", "LEFT", _VEK_STRING_PREV},
    {"KarawaneReq.dat", "RIGH", _VEK_STRING_NEXT},

    // The map: the view moves, the figure lists by group, the map kinds.
    {"Karte.dat", "UPGO", _VEK_STRING_UP},
    {"Karte.dat", "DOWN", _VEK_STRING_DOWN},
    {"Karte.dat", "LEFT", _VEK_KARTE_BEFEHL_BEWEGEN},
    {"Karte.dat", "RIGH", _VEK_KARTE_BEFEHL_BEWEGEN},
    {"Karte.dat", "FORW", _VEK_KARTE_FIGURENLISTE},
    {"Karte.dat", "BUT1", _VEK_KARTE_ARMEE},
    {"Karte.dat", "BUT2", _VEK_KARTE_SCHIFF},
    {"Karte.dat", "BUT3", _VEK_KARTE_SIEDLER},
    {"Karte.dat", "BUT4", _VEK_KARTE_KUNDSCHAFTER},
    {"Karte.dat", "BUT5", _VEK_SPEZIALISTEN_TITEL},
    {"Karte.dat", "GREN", _VEK_KARTE_BESITZER},
    {"Karte.dat", "ROHS", _VEK_KARTE_WIRTSCHAFTSKARTE},
    {"Karte.dat", "SYMB", _VEK_STRING_NAME},
    {"Karte1024.dat", "UPGO", _VEK_STRING_UP},
    {"Karte1024.dat", "DOWN", _VEK_STRING_DOWN},
    {"Karte1024.dat", "LEFT", _VEK_KARTE_BEFEHL_BEWEGEN},
    {"Karte1024.dat", "RIGH", _VEK_KARTE_BEFEHL_BEWEGEN},
    {"Karte1024.dat", "FORW", _VEK_KARTE_FIGURENLISTE},
    {"Karte1024.dat", "BUT1", _VEK_KARTE_ARMEE},
    {"Karte1024.dat", "BUT2", _VEK_KARTE_SCHIFF},
    {"Karte1024.dat", "BUT3", _VEK_KARTE_SIEDLER},
    {"Karte1024.dat", "BUT4", _VEK_KARTE_KUNDSCHAFTER},
    {"Karte1024.dat", "BUT5", _VEK_SPEZIALISTEN_TITEL},
    {"Karte1024.dat", "GREN", _VEK_KARTE_BESITZER},
    {"Karte1024.dat", "ROHS", _VEK_KARTE_WIRTSCHAFTSKARTE},
    {"Karte1024.dat", "SYMB", _VEK_STRING_NAME},
    {"KarteMenu2.dat", "FORW", _VEK_KARTE_FIGURENLISTE},
    {"KarteMenu2.dat", "BUT1", _VEK_KARTE_ARMEE},
    {"KarteMenu2.dat", "BUT2", _VEK_KARTE_SCHIFF},
    {"KarteMenu2.dat", "BUT3", _VEK_KARTE_SIEDLER},
    {"KarteMenu2.dat", "BUT4", _VEK_KARTE_KUNDSCHAFTER},
    {"KarteMenu2.dat", "BUT5", _VEK_SPEZIALISTEN_TITEL},
    {"KarteArbeiterReq.dat", "AUTO", _VEK_ARBEITER_AUTOMATIK},
    {"KarteArbeiterReq1024.dat", "AUTO", _VEK_ARBEITER_AUTOMATIK},

    {"Kaserne.dat", "ARTI", _VEK_KASERNE_TBAR_ARTILLERIE},
    {"Kaserne.dat", "INFA", _VEK_KASERNE_TBAR_INFANTERIE},
    {"Kaserne.dat", "KAVA", _VEK_KASERNE_TBAR_KAVALLERIE},
    {"Kaserne.dat", "TRAI", _VEK_KASERNE_TBAR_ARMEETRAINIEREN},
    {"Kaserne.dat", "SCHM", _VEK_KASERNE_TBAR_SCHMIED},
    {"Kaserne.dat", "GEHE", _VEK_KASERNE_TBAR_GEHEIMDIENST},
    {"Kaserne.dat", "KART", _VEK_KASERNE_TBAR_KARTE},
    {"Kaserne.dat", "STAD", _VEK_KASERNE_TBAR_STADT},
    {"KaserneReq1.dat", "L100", _VEK_KASREQ1_TBAR_WENIGERPROZENT},
    {"KaserneReq1.dat", "R100", _VEK_KASREQ1_TBAR_MEHRPROZENT},
    {"KaserneReq1.dat", "L101", _VEK_KASREQ1_TBAR_WENIGEREINHEITEN},
    {"KaserneReq1.dat", "R101", _VEK_KASREQ1_TBAR_MEHREINHEITEN},
    {"KaserneReq1.dat", "B100", _VEK_KASREQ1_TBAR_NEW},
    {"KaserneReq1.dat", "B101", _VEK_KASREQ1_TBAR_SUBJOIN},
    {"KaserneReq1.dat", "B102", _VEK_KASREQ1_TBAR_JOIN},
    {"KaserneReq1.dat", "B103", _VEK_KASREQ1_TBAR_SPLIT},
    {"KaserneReq1.dat", "B104", _VEK_KASREQ1_TBAR_CLEAR},
    {"KaserneReq1.dat", "B105", _VEK_KASREQ1_TBAR_RAISEUP},
    {"KaserneReq1.dat", "B106", _VEK_KASREQ3_STAT_RENAME},
    {"KaserneReq1.dat", "INF1", _VEK_KASREQX_TBAR_INFO},
    {"KaserneReq1.dat", "OK01", _VEK_KASREQX_TBAR_OK},
    {"KaserneReq1.dat", "EXIT", _VEK_KASREQX_TBAR_X},
    {"KaserneReq2.dat", "L200", _VEK_KASREQ2_TBAR_WENIGERRUNDEN},
    {"KaserneReq2.dat", "R200", _VEK_KASREQ2_TBAR_MEHRRUNDEN},
    {"KaserneReq2.dat", "B200", _VEK_KASREQ2_TBAR_START},
    {"KaserneReq2.dat", "B201", _VEK_KASREQ2_TBAR_STOP},
    {"KaserneReq2.dat", "INF2", _VEK_KASREQX_TBAR_INFO},
    {"KaserneReq2.dat", "OK02", _VEK_KASREQX_TBAR_OK},
    {"KaserneReq2.dat", "EXIT", _VEK_KASREQX_TBAR_X},
    {"KaserneReq3.dat", "B100", _VEK_KASREQ3_TBAR_EINSETZEN},
    {"KaserneReq3.dat", "B101", _VEK_KASREQ3_TBAR_ENTFERNEN},
    {"KaserneReq3.dat", "CYCL", _VEK_KASREQ3_TBAR_WEITER},
    {"KaserneReq3.dat", "INF3", _VEK_KASREQX_TBAR_INFO},
    {"KaserneReq3.dat", "OK03", _VEK_KASREQX_TBAR_OK},
    {"KaserneReq3.dat", "EXIT", _VEK_KASREQX_TBAR_X},

    // The granary: a click on the title area opens the division.
    {"KornLager.dat", "", _VEK_KORNLAGER_TBAR_OEFFNEN},
    {"KornLager.dat", "EXIT", _VEK_KORNLAGER_TBAR_EXIT},
    {"KornLager.dat", "TOWN", _VEK_STRING_TOWN},
    {"KornLagerReq.dat", "UP00", _VEK_KORNLAGER_TBAR_SAATPLUS},
    {"KornLagerReq.dat", "DO00", _VEK_KORNLAGER_TBAR_SAATMINUS},
    {"KornLagerReq.dat", "UP01", _VEK_KORNLAGER_TBAR_LAGERPLUS},
    {"KornLagerReq.dat", "DO01", _VEK_KORNLAGER_TBAR_LAGERMINUS},
    {"KornLagerReq.dat", "UP02", _VEK_KORNLAGER_TBAR_VOLKPLUS},
    {"KornLagerReq.dat", "DO02", _VEK_KORNLAGER_TBAR_VOLKMINUS},
    {"KornLagerReq.dat", "OKOK", _VEK_KORNLAGER_TBAR_OK},
    {"KornLagerReq.dat", "EXIT", _VEK_STRING_CANCEL},

    {"Lager.dat", "EXIT", _VEK_LAGERSCREEN_EXIT},
    {"LagerReq.dat", "EXIT", _VEK_STRING_CANCEL},

    {"Luxus.dat", "LE00", _VEK_STRING_LESS},
    {"Luxus.dat", "RE00", _VEK_STRING_MORE},
    {"Luxus.dat", "OKOK", _VEK_SPEZIALISTEN_OK},
    {"Luxus.dat", "EXIT", _VEK_SPEZIALISTEN_EXIT},

    {"Nachrichten.dat", "BU00", _VEK_NACHRICHTEN_KRIEGE},
    {"Nachrichten.dat", "BU01", _VEK_NACHRICHTEN_STAEDTE},
    {"Nachrichten.dat", "BU02", _VEK_NACHRICHTEN_SCHIFFE},
    {"Nachrichten.dat", "FORW", _VEK_KAMPFSCREEN_NAECHSTER},
    {"Nachrichten.dat", "BACK", _VEK_KAMPFSCREEN_VORHERIGER},
    {"Nachrichten.dat", "AUGE", _VEK_KAMPFSCREEN_KAMPF},

    // The option pages: the switches (laid under the page's own faces in the
    // end, where they show no title), then the page buttons.
    {"Optionen0.dat", "BU00", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "BU01", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "BU02", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "BU03", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "BU04", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "BU05", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "BU06", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "BU07", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "BU10", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "BU11", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "BU12", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "BU13", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "BU14", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "BU18", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "BU19", _VEK_OPTHELP_SCHALTER},
    {"Optionen1.dat", "IRCP", _VEK_OPTHELP_SCHALTER},
    {"Optionen3.dat", "CURS", _VEK_OPTHELP_SCHALTER},
    {"Optionen0.dat", "INFO", _VEK_OPTHELP_INFO},
    {"Optionen0.dat", "NEXT", _VEK_OPTHELP_NEXT},
    {"Optionen0.dat", "PREV", _VEK_OPTHELP_PREV},
    {"Optionen0.dat", "OKOK", _VEK_OPTHELP_OK},
    {"Optionen0.dat", "EXIT", _VEK_OPTHELP_EXIT},
    {"Optionen1.dat", "INFO", _VEK_OPTHELP_INFO},
    {"Optionen1.dat", "NEXT", _VEK_OPTHELP_NEXT},
    {"Optionen1.dat", "PREV", _VEK_OPTHELP_PREV},
    {"Optionen1.dat", "OKOK", _VEK_OPTHELP_OK},
    {"Optionen1.dat", "EXIT", _VEK_OPTHELP_EXIT},
    {"Optionen3.dat", "INFO", _VEK_OPTHELP_INFO},
    {"Optionen3.dat", "NEXT", _VEK_OPTHELP_NEXT},
    {"Optionen3.dat", "PREV", _VEK_OPTHELP_PREV},
    {"Optionen3.dat", "OKOK", _VEK_OPTHELP_OK},
    {"Optionen3.dat", "EXIT", _VEK_OPTHELP_EXIT},

    // The residence: each gadget by the screen it opens.
    {"Residenz1.dat", "DIPL", _VEK_RESITBAR_DIPLOMATIE},
    {"Residenz1.dat", "DOWN", _VEK_RESI_DOWNLOAD},
    {"Residenz1.dat", "MAP ", _VEK_RESITBAR_KARTE},
    {"Residenz1.dat", "MESS", _VEK_RESITBAR_REPORT},
    {"Residenz1.dat", "OPTI", _VEK_RESITBAR_OPTIONS},
    {"Residenz1.dat", "REGI", _VEK_RESIBUTTON_REGISTER},
    {"Residenz1.dat", "REPO", _VEK_RESITBAR_NACHRICHTEN},
    {"Residenz1.dat", "RESA", _VEK_RESITBAR_FORSCHUNG},
    {"Residenz1.dat", "SPEC", _VEK_RESITBAR_SPEZIALISTEN},
    {"Residenz1.dat", "STAT", _VEK_RESITBAR_STATISTIK},
    {"Residenz1.dat", "TAX ", _VEK_RESITBAR_STEUERN},
    {"Residenz1.dat", "TOWN", _VEK_RESITBAR_STADT},
    {"Residenz1.dat", "TREE", _VEK_RESITBAR_STAMMBAUM},
    {"Residenz1.dat", "UPL ", _VEK_RESI_UPLOAD},

    {"RuneStone.dat", "RUN1", _VEK_RUNEN_RUNE1},
    {"RuneStone.dat", "RUN2", _VEK_RUNEN_RUNE2},
    {"RuneStone.dat", "RUN3", _VEK_RUNEN_RUNE3},
    {"RuneStone.dat", "RUN4", _VEK_RUNEN_RUNE4},
    {"RuneStone.dat", "RUN5", _VEK_RUNEN_RUNE5},
    {"RuneStone.dat", "RUN6", _VEK_RUNEN_RUNE6},
    {"RuneStone.dat", "RUN7", _VEK_RUNEN_RUNE7},
    {"RuneStone.dat", "RUN8", _VEK_RUNEN_RUNE8},
    {"RuneStone.dat", "RESE", _VEK_RUNEN_RESET},
    {"RuneStone.dat", "OKOK", _VEK_KASERNE_NOTAVAILABLE},

    {"Spezialisten.dat", "NEXT", _VEK_SPEZIALISTEN_EINSTELLEN},
    {"Spezialisten.dat", "LAST", _VEK_SPEZIALISTEN_ENTLASSEN},
    {"Spezialisten.dat", "OKOK", _VEK_SPEZIALISTEN_OK},
    {"Spezialisten.dat", "EXIT", _VEK_SPEZIALISTEN_EXIT},

    // The town, at every level: the buildings the gadgets lead into.
    {"Stadt.dat", "BAUS", _VEK_TOWN_BAUPLATZ},
    {"Stadt.dat", "EXIT", _VEK_STRING_RESIDENZ},
    {"Stadt.dat", "NAME", _VEK_TOWN_NAME},
    {"Stadt.dat", "HAFE", _VEK_TOWN_HAFEN},
    {"Stadt.dat", "HARE", _VEK_TOWN_LUXUS},
    {"Stadt.dat", "KASE", _VEK_TOWN_KASERNE},
    {"Stadt.dat", "KOLA", _VEK_TOWN_KORNLAGER},
    {"Stadt.dat", "MAPL", _VEK_TOWN_MARKT},
    {"Stadt.dat", "RESI", _VEK_TOWN_RESIDENZ},
    {"Stadt.dat", "TAVE", _VEK_TOWN_TAVERNE},

    {"Statistik.dat", "OK01", _VEK_STATISTIK_SELEKTIERUNG_EIN},
    {"Statistik.dat", "XX01", _VEK_STATISTIK_SELEKTIERUNG_AUS},
    {"Statistik.dat", "LAST", _VEK_STATISTIK_KATEGORIE_ENTFERNEN},
    {"Statistik.dat", "BACK", _VEK_STATISTIK_REMOVE_ALL},
    {"Statistik.dat", "FORW", _VEK_STATISTIK_TIMECALIBRATION},
    {"Statistik.dat", "INFB", _VEK_STATISTIK_LEGENDE},
    // The legend: EXLG closes it, EXIT leaves the statistics as well.
    {"StatistikLegende.dat", "EXIT", _VEK_STRING_RESIDENZ},
    {"StatistikLegende.dat", "EXLG", _VEK_STRING_EXIT},
    {"StatistikLegende.dat", "FORW", _VEK_STATISTIK_TIMECALIBRATION},
    {"StatistikLegende.dat", "OK01", _VEK_STATISTIK_SELEKTIERUNG_EIN},
    {"StatistikLegende.dat", "XX01", _VEK_STATISTIK_SELEKTIERUNG_AUS},

    // JUS1 steps the level of justice, JUS2 opens its requester.
    {"Steuern.dat", "GRUN", _VEK_STEUERN_TBAR_GRUND},
    {"Steuern.dat", "JUS1", _VEK_STEUERN_TBAR_JUSTIZ},
    {"Steuern.dat", "JUS2", _VEK_STEUERN_TBAR_JUSTIZ},
    {"Steuern.dat", "ZOLL", _VEK_STEUERN_TBAR_ZOLL},
    {"Steuern.dat", "HILF", _VEK_STEUERN_TBAR_HQ},
    {"Steuern.dat", "ZEHN", _VEK_STEUERN_TBAR_ZEHNT},
    {"Steuern.dat", "KIRC", _VEK_STEUERN_TBAR_KIRCHE},
    {"Steuern.dat", "EXIT", _VEK_STEUERN_TBAR_EXIT},
    // A tax requester keeps what was set in it when it closes.
    {"SteuernReq1.dat", "EXIT", _VEK_STRING_OKOK},
    {"SteuernReq2.dat", "EXIT", _VEK_STRING_OKOK},
    {"SteuernReq3.dat", "EXIT", _VEK_STRING_OKOK},
    {"SteuernReq4.dat", "EXIT", _VEK_STRING_OKOK},
    {"SteuernReq5.dat", "EXIT", _VEK_STRING_OKOK},

    // NETW: the screen puts the text of the way the network switches.
    {"Taverne.dat", "CHAT", _VEK_TAVERNEBAR_CHAT},
    {"Taverne.dat", "NETW", _VEK_TAVERNEBAR_NETWORKON},
    {"Taverne.dat", "STOR", _VEK_TAVERNEBAR_STORE},
    {"Taverne.dat", "TEST", _VEK_TAVERNEBAR_SCREENSHOTS},
    {"Taverne.dat", "TOWN", _VEK_TAVERNEBAR_TOWN},
    {"Taverne.dat", "WUER", _VEK_TAVERNEBAR_RUNEN},
    {"Taverne.dat", "EXIT", _VEK_TAVERNEBAR_EXIT},
    // The letters: the list's buttons; BU40 and BU41 act in the letter writer.
    {"TaverneOffchatReq.dat", "B000", _VEK_MAIL_LESEN},
    {"TaverneOffchatReq.dat", "B001", _VEK_MAIL_SCHREIBEN},
    {"TaverneOffchatReq.dat", "B002", _VEK_MAIL_SORTIEREN},
    {"TaverneOffchatReq.dat", "B003", _VEK_MAIL_AUSWAHL},
    {"TaverneOffchatReq.dat", "BU40", _VEK_MAIL_SENDEN},
    {"TaverneOffchatReq.dat", "BU41", _VEK_MAIL_VERWERFEN},
    {"TaverneOffchatReq.dat", "INF1", _VEK_STRING_INFO},
    {"TaverneOffchatReq.dat", "EXIT", _VEK_MAIL_EXIT},

    // The title screen as a newcomer sees it, before a realm exists.
    {"Titel.dat", "NEU0", _VEK_TITEL_NEU},
    {"Titel.dat", "LOAD", _VEK_TITEL_LADEN},
    {"Titel.dat", "SAVE", _VEK_TITEL_SPEICHERN},
    {"Titel.dat", "BATL", _VEK_TITELSCREEN_SLIDESHOW},
    {"Titel.dat", "NORM", _VEK_TITELSCREEN_CREDITS},
    {"Titel.dat", "OPTI", _VEK_RESITBAR_OPTIONS},
};

// Turns a table reference back into the string's index by pointer subtraction from VekStrings.
// This is only meaningful when s is an element of that very array, which holds for every row above
// since they all name its entries. The cast to uint32_t assumes the index fits in 32 bits.
uint32_t Pos(const LocStr &s) { return (uint32_t)(&s - VekStrings); }

}  // namespace

// Finds the string for one gadget in four steps, stopping at the first hit. These are: a row for
// the file itself, then the scroll arrow (1 up, 2 down, any other value none), then a row without
// a file, and otherwise 0. file must not be null, since it goes straight to strncmp. Worked
// example: "Bau.dat", "UP01", arrow 1 finds its own row and yields _VEK_STRING_DOWN, not UP,
// because file rows are checked before the arrow. By contrast, "Karte.dat", "EXIT", arrow 0 misses
// the first pass, skips the arrow, and gets _VEK_STRING_EXIT from the shared rows.
uint32_t HintText(const char *file, const std::string &code, int arrow)
{
    // The town's files at its higher levels describe the same screen.
    if (std::strncmp(file, "Stadt", 5) == 0 && std::strcmp(file, "Stadt.dat") != 0) file = "Stadt.dat";
    // First pass: only rows that name a file, compared after the town mapping above. Because of
    // that mapping, any name starting with "Stadt", for example "Stadt3.dat", takes the Stadt.dat
    // rows, so its EXIT yields _VEK_STRING_RESIDENZ rather than the shared _VEK_STRING_EXIT.
    for (const Hint &h : kHints)
        if (h.file && std::strcmp(h.file, file) == 0 && code == h.code) return Pos(h.text);
    // Scroll arrows scroll the list or text beside them.
    if (arrow == 1) return Pos(_VEK_STRING_UP);
    // The arrow test comes before the shared rows. So a gadget that is an arrow but whose code is,
    // for example, "NEXT" on a file with no row of its own gets UP or DOWN instead of the shared
    // NEXT string. A screen row for an arrow still overrides this, as with Bau.dat's UP01.
    if (arrow == 2) return Pos(_VEK_STRING_DOWN);
    // Second pass: only the rows without a file. These give the meaning a code has on every screen
    // that did not name its own string for it in the first pass.
    for (const Hint &h : kHints)
        if (!h.file && code == h.code) return Pos(h.text);
    // Reached when neither pass matched and arrow was neither 1 nor 2. Examples are an unknown
    // code such as "ZZZZ" with arrow 0, or a numbered gadget "#3" on any file other than
    // Forschung.dat.
    return 0;
}

}  // namespace vekdemo
