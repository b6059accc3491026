// A second client in one working folder would take the first one's run for
// a crashed one and repair its armies and ships under it; it refuses instead.
// The display is opened only to show the advisor's box over the title
// picture, and the pictures converted for it stay in memory.
#include "frontend/secondclient.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "gfx/gfxnumber.h"
#include "gfx/screen.h"
#include "gfx/sdlinit.h"
#include "platform/endsignal.h"
#include "platform/system.h"
#include "ui/dialogs.h"

namespace {

constexpr const char *kPath = "./Data/Path";
constexpr ULONG kTitelBild = 1;
constexpr UWORD kBoxPic = 66, kBoxX = 168, kBoxY = 180;

// An end signal while the box waits ends the refusal as its Ok does; the
// orderly end of a run would clear the other client's run marker.
void EndRefusal(int)
{
    exitSDL();
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

int RefuseSecondClient()
{
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) std::snprintf(folder, sizeof folder, ".");
    std::printf("Main: Im Ordner %s l\344uft schon ein Client, dieser endet.\n"
                "Main: Another client is already running in %s, this one ends.\n",
                folder, folder);
    OrderlyEndHook = EndRefusal;
    if (!initSDL()) {
        EndBegun(OrderlyEndSeconds);
        exitSDL();
        return 1;
    }
    GfxStoreConversions = 0;
    if (OpenKavorPic(kPath, kTitelBild, 0) == 0) {
        ChiefMessage(kBoxPic, kBoxX, kBoxY, 0, 0, 0, CHIEF_OK,
                     "My Lord, another client already runs in this folder. Two at once would damage each "
                     "other's files, so this one closes again.",
                     7);
        CloseKavorPic(kTitelBild, 0);
    }
    // The end is bounded as every end of the program is.
    EndBegun(OrderlyEndSeconds);
    FreeCache(1);
    exitSDL();
    return 1;
}
