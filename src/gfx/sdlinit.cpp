// Opening and closing SDL: display, work surfaces, pointer, audio, timers;
// and the end when the X server goes away under the running program.
#include <SDL/SDL_net.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include "gfx/sdlinit.h"
#include "gfx/palette.h"
#include "platform/endsignal.h"
#include "platform/pointer.h"
#include "platform/system.h"

SDL_Surface *SDLViewSurface = nullptr;
SDL_Surface *PrimaryScreen = nullptr;
SDL_Surface *BobScreen = nullptr;
SDL_Surface *BobScreen2 = nullptr;
SDL_Surface *DBScreen = nullptr;
SDL_Surface *MousePointer = nullptr;
SDL_Surface *MousePointerCopy = nullptr;
SDL_Cursor *SystemCursor = nullptr;
SDL_TimerID TickTimer = nullptr;
SDL_TimerID CursorBlinkTimer = nullptr;

namespace {

bool sdlOpen = false;

// The X display that SDL's x11 driver opened. When its server goes (the
// player logs out, the server crashes, a remote display drops), Xlib calls
// its I/O error handler and then exit; everything that talks to X after that
// waits on the dead connection for ever. So the program installs its own
// handler: it says which display was lost and ends with status 1, its end
// leaving X alone. Files need no care: each is written beside and renamed.
// Xlib is whatever SDL loaded, found by name: no X headers, and nothing
// happens on another driver.
using XIOErrorHandler = int (*)(void *display);
using XSetIOErrorHandlerFn = XIOErrorHandler (*)(XIOErrorHandler handler);
using XDisplayStringFn = char *(*)(void *display);

// What the lost display's end may take, all of exit's handlers included.
constexpr double kDisplayLostSeconds = 1.5;

XDisplayStringFn displayString = nullptr;
std::atomic<int> displayGone{0};
pthread_t displayLostBy;

int OnDisplayLost(void *display)
{
    if (displayGone.exchange(1)) {
        // Called again from the end below, which touched X after all: end
        // now. Another thread that met the dead connection waits for the
        // first one's end.
        if (pthread_equal(pthread_self(), displayLostBy)) _exit(1);
        for (;;) pause();
    }
    displayLostBy = pthread_self();
    EndBegun(kDisplayLostSeconds);
    const char *name = displayString ? displayString(display) : nullptr;
    if (!name || !*name) name = std::getenv("DISPLAY");
    std::printf("Main: Verbindung zur Anzeige %s verloren, das Programm endet\n", name && *name ? name : "?");
    std::fflush(stdout);
    // The music stops at once instead of fading out for a second, which
    // the end would wait for.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr)) Mix_HaltMusic();
    std::exit(1);
}

void WatchDisplayConnection()
{
    char driver[16] = "";
    if (!SDL_VideoDriverName(driver, sizeof driver) || std::strcmp(driver, "x11") != 0) return;
    void *x11 = dlopen("libX11.so.6", RTLD_NOLOAD | RTLD_NOW);
    if (!x11) return;
    auto set = reinterpret_cast<XSetIOErrorHandlerFn>(dlsym(x11, "XSetIOErrorHandler"));
    displayString = reinterpret_cast<XDisplayStringFn>(dlsym(x11, "XDisplayString"));
    if (set) set(OnDisplayLost);
    // The library stays SDL's to unload; the next initSDL installs the
    // handler again.
    dlclose(x11);
}

struct Masks {
    Uint32 r, g, b;
};

Masks MasksFor(int depth)
{
    if (depth == 16) return {0xF800, 0x07E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

// A work surface of the display depth, converted to the display format.
SDL_Surface *WorkSurface(int w, int h, int depth)
{
    const Masks m = MasksFor(depth);
    SDL_Surface *raw = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, depth, m.r, m.g, m.b, 0);
    if (!raw) return nullptr;
    SDL_Surface *conv = SDL_DisplayFormat(raw);
    SDL_FreeSurface(raw);
    if (conv) SDL_SetPalette(conv, SDL_LOGPAL | SDL_PHYSPAL, KavoriaPalette, 0, 256);
    return conv;
}

void FreeSurface(SDL_Surface *&s)
{
    if (s) SDL_FreeSurface(s);
    s = nullptr;
}

}  // namespace

SDL_Surface *OpenVideoSurface(int w, int h, int depth, Uint32 flags)
{
    SDL_Surface *s = SDL_SetVideoMode(w, h, depth, flags);
    if (s) SDL_FillRect(s, nullptr, 0);
    return s;
}

Uint32 GETKEY_TIMEVAL_TimerCallback(Uint32 interval, void *)
{
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    ev.user.code = TICK_EVENT;
    SDL_PushEvent(&ev);
    return interval;
}

int initSDL()
{
    std::printf("InitalizeSDL(): start\n");
    std::printf("InitalizeSDL(): calling SDL_Init()\n");
    // Audio only when sound is wanted, and apart (below): a sound system that
    // cannot start leaves the game silent, it does not stop it.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_CDROM) < 0) {
        std::printf("SDL_Init() failed with: %s\n", SDL_GetError());
        std::exit(1);
    }
    sdlOpen = true;
    ExitSDLHook = exitSDL;
    std::printf("SDL_Init() done!\n");
    if (SDLNet_Init() < 0) {
        std::printf("SDL_Init() failed with: %s\n", SDLNet_GetError());
        return 0;
    }

    st_Display &d = VekDisplay;
    Uint32 flags = SDL_HWSURFACE | SDL_HWPALETTE | (d.VekScreen_Window ? 0 : SDL_FULLSCREEN);
    SDLViewSurface = OpenVideoSurface(d.VekScreen_Breite, d.VekScreen_Hoehe, d.VekScreen_Tiefe, flags);
    if (!SDLViewSurface) {
        std::printf("SDL_SetVideoMode() failed with: %s\n", SDL_GetError());
        return 0;
    }
    WatchDisplayConnection();

    if (SDL_Surface *icon = SDL_LoadBMP("./Pics/icon.chk")) {
        SDL_SetColorKey(icon, SDL_SRCCOLORKEY, SDL_MapRGB(icon->format, 0, 0, 0));
        SDL_WM_SetIcon(icon, nullptr);
        SDL_FreeSurface(icon);
    } else {
        std::printf("initSDL: Couldn't load %s!\n", "./Pics/icon.chk");
    }
    SDL_WM_SetCaption("Kavoria", "Kavoria");

    SDL_SetPalette(SDLViewSurface, SDL_LOGPAL | SDL_PHYSPAL, KavoriaPalette, 0, 256);
    BobScreen = SDLViewSurface;
    if ((SystemCursor = GetSDLMouse())) SDL_SetCursor(SystemCursor);

    if (d.VekScreen_Tiefe == 8) {
        d.VekScreen_ViewMode = 1;
        d.VekScreen_ScreenFormat = 1;
    } else {
        d.VekScreen_ViewMode = 2;
        d.VekScreen_ScreenFormat = d.VekScreen_Tiefe == 16 ? 32 : 2048;
    }
    d.VekScreen_GLMode = 0;
    d.VekScreen_Window = (SDLViewSurface->flags & SDL_FULLSCREEN) ? 0 : 1;

    if (d.VekScreen_Tiefe > 8) {
        PrimaryScreen = SDLViewSurface;
        BobScreen = WorkSurface(640, 480, d.VekScreen_Tiefe);
        BobScreen2 = BobScreen ? WorkSurface(640, 480, d.VekScreen_Tiefe) : nullptr;
        DBScreen = BobScreen2 ? WorkSurface(d.VekScreen_Breite, d.VekScreen_Hoehe, d.VekScreen_Tiefe) : nullptr;
        if (!BobScreen || !BobScreen2 || !DBScreen) {
            std::printf("InitializeSDL(): no work surface due to <%s>\n", SDL_GetError());
            return 0;
        }
    }

    SDL_Surface *pointer = SDL_LoadBMP("./Pics/CursorSDL.chk");
    if (pointer) {
        SDL_SetColorKey(pointer, SDL_SRCCOLORKEY, SDL_MapRGB(pointer->format, 255, 255, 255));
        MousePointer = SDL_DisplayFormatAlpha(pointer);
        if (MousePointer) {
            const Masks m = MasksFor(d.VekScreen_Tiefe);
            SDL_Surface *raw = SDL_CreateRGBSurface(SDL_SWSURFACE, MousePointer->w, MousePointer->h,
                                                    d.VekScreen_Tiefe, m.r, m.g, m.b, 0);
            if (raw) {
                MousePointerCopy = SDL_DisplayFormat(raw);
                SDL_FreeSurface(raw);
            }
        }
        SDL_FreeSurface(pointer);
    }
    if (!MousePointer || !MousePointerCopy) {
        std::printf("InitializeSDL(): no mouse surface due to <%s>\n", SDL_GetError());
        return 0;
    }

    SDL_WarpMouse(d.VekScreen_Breite / 2 - 16, d.VekScreen_Hoehe / 2 - 13);
    SDL_EnableKeyRepeat(500, 30);
    SDL_EnableUNICODE(1);

    UserSystem.SoundMask = 0;
    if (UserSystem.Sfx.IsEnabled && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        std::printf("SDL_InitSubSystem(SDL_INIT_AUDIO) failed with: %s\n", SDL_GetError());
    } else if (UserSystem.Sfx.IsEnabled) {
        std::printf("InitalizeSDL(): call Mix_AudioOpen()\n");
        if (Mix_OpenAudio(22050, AUDIO_S16LSB, 1, 2048) == 0) {
            std::printf("Mix_OpenAudio() is ok!\n");
            Mix_AllocateChannels(16);
            UserSystem.SoundMask |= 0x91;
        } else {
            std::printf("Mix_OpenAudio() failed with: %s\n", Mix_GetError());
        }
    }
    UserSystem.SoundStatus = UserSystem.SoundMask & UserSystem.OP.SoundBits;

    TickTimer = SDL_AddTimer(100, GETKEY_TIMEVAL_TimerCallback, nullptr);
    std::printf("InitalizeSDL(): End!\n");
    return 1;
}

void exitSDL()
{
    if (CursorBlinkTimer) SDL_RemoveTimer(CursorBlinkTimer);
    if (TickTimer) SDL_RemoveTimer(TickTimer);
    CursorBlinkTimer = TickTimer = nullptr;
    // With the display gone the cursor's memory stays: freeing it asks X.
    if (SystemCursor && !displayGone) SDL_FreeCursor(SystemCursor);
    SystemCursor = nullptr;
    FreeSurface(DBScreen);
    if (BobScreen == SDLViewSurface) BobScreen = nullptr;
    FreeSurface(BobScreen);
    FreeSurface(BobScreen2);
    FreeSurface(MousePointer);
    FreeSurface(MousePointerCopy);
    PrimaryScreen = SDLViewSurface = nullptr;
    if (ScreenSemaphoreExitHook) ScreenSemaphoreExitHook();
    if (!sdlOpen) return;
    sdlOpen = false;
    if (Mix_QuerySpec(nullptr, nullptr, nullptr)) Mix_CloseAudio();
    SDLNet_Quit();
    // SDL's end would wait for the dead display's events for ever.
    if (!displayGone) SDL_Quit();
}
