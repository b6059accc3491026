// Tells the player of a write that did not happen. The writers note each
// failure (platform/files.h); the wait for the player shows the first one in
// the advisor's box, so that a screen's Ok, an order, a save or the options
// never fail while looking like a success, and no screen has to remember it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "ui/dialogs.h"

int WriteFailureDiskFull(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

namespace {

void ShowInAdvisorBox(const char *text) { ChiefMessage(66, 168, 180, 0, 0, 0, CHIEF_OK, text, 7); }

bool Contains(const char *name, const char *part) { return std::strstr(name, part) != nullptr; }

// What the player lost, named by the file that was not written.
const char *WhatWasNotKept(const char *name)
{
    // "./Game" itself, a folder of a save or a save's file.
    if (Contains(name, "Game/") || std::strcmp(name, "./Game") == 0 || std::strcmp(name, "Game") == 0)
        return "the saved game";
    if (Contains(name, "POP3Out")) return "your orders for this turn";
    if (Contains(name, "Optionen.prefs")) return "the options";
    if (Contains(name, "Prefs")) return "the game's settings";
    if (Contains(name, "Map/")) return "the map";
    if (Contains(name, "shot_")) return "the screenshot";
    return "the realm's files";
}

const char *WhyNot(int error)
{
    if (WriteFailureDiskFull(error)) return "the disk is full";
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return "the game's folder may not be written";
    default: return nullptr;
    }
}

}  // namespace

void (*WriteFailureMessageHook)(const char *text) = ShowInAdvisorBox;

std::string WriteFailureReason(int error)
{
    const char *why = WhyNot(error);
    return why ? why : std::string("the system reports: ") + std::strerror(error ? error : EIO);
}

namespace {

// Changes left half made, noted under the name of what keeps them: their
// word replaces "Everything stays as it was before", which would not hold.
struct HalfMade {
    const char *name;
    const char *text;  // one %s: the reason
};
const HalfMade halfMade[] = {
    // A turn a crash or a full disk cut off could not be taken back: the
    // realm is not as it was, and the orders wait.
    {"./TurnJournal", "My Lord, the last turn was only partly applied, and it could not be taken back: %s. No "
                      "orders can be sent until it is; the next start or download tries again."},
    // A screen's change failed half way and could not be undone.
    {"./OkJournal", "My Lord, your last order was only partly carried out, and it could not be taken back: %s. "
                    "No orders can be sent until it is; the next start or download tries again."},
    // A decided load could not finish: the realm is half the old one, half
    // the saved one.
    {"./Game/.laden.bereit", "My Lord, the saved game could not be loaded to its end: %s. It can be neither "
                             "played nor sent until it is; the next start tries again."},
};

}  // namespace

void WriteFailureText(const WriteFailure &failure, char *text, size_t size)
{
    const std::string why = WriteFailureReason(failure.Error);
    for (const HalfMade &h : halfMade) {
        if (std::strcmp(failure.Name, h.name) != 0) continue;
        std::snprintf(text, size, h.text, why.c_str());
        return;
    }
    std::snprintf(text, size, "My Lord, %s could not be written: %s. Everything stays as it was before.",
                  WhatWasNotKept(failure.Name), why.c_str());
}

int TellWriteFailure()
{
    static bool telling = false;  // the box's own wait must not tell again
    if (telling) return 0;
    WriteFailure failure;
    if (!TakeWriteFailure(&failure)) return 0;
    char text[CHIEF_TEXT_SIZE];
    WriteFailureText(failure, text, sizeof text);
    std::printf("TellWriteFailure: %s nicht geschrieben (%s)\n", failure.Name[0] ? failure.Name : "-",
                std::strerror(failure.Error ? failure.Error : EIO));
    telling = true;
    if (WriteFailureMessageHook) WriteFailureMessageHook(text);
    telling = false;
    return 1;
}
