// Scripted input pushed as SDL events, in game coordinates.
#include "common/scriptinput.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <chrono>
#include <thread>

#include "platform/system.h"
#include "ui/input.h"
#include "ui/screendat.h"

namespace vektest {

namespace {

// While this is non-null, every Push call appends to the vector instead of reaching SDL's queue;
// ScriptFeeder points it at its own list until Start.
std::vector<SDL_Event> *recording = nullptr;

void Push(SDL_Event &ev)
{
    if (recording) {
        recording->push_back(ev);
        return;
    }
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
}

}  // namespace

void DisplayPosition(LONG x, LONG y, int *dx, int *dy)
{
    const st_Display &d = VekDisplay;
    // Example: on an 800 x 600 display with VekScreen not 3, game point (100, 100) lands at (100 +
    // 80, 100 + 60 - 30) = (180, 130); at 640 x 480 or smaller it passes unchanged.
    if ((d.VekScreen_Breite > 640 || d.VekScreen_Hoehe > 480) && d.VekScreen != 3) {
        *dx = (int)(x + (d.VekScreen_Breite - 640) / 2);
        *dy = (int)(y + (d.VekScreen_Hoehe - 480) / 2 - 30);
    } else {
        *dx = (int)x;
        *dy = (int)y;
    }
}

void PushMoveTo(LONG x, LONG y, bool leftHeld)
{
    SDL_Event ev{};
    int dx, dy;
    DisplayPosition(x, y, &dx, &dy);
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = (Uint16)dx;
    ev.motion.y = (Uint16)dy;
    ev.motion.state = leftHeld ? SDL_BUTTON(SDL_BUTTON_LEFT) : 0;
    Push(ev);
}

void PushPress(LONG x, LONG y)
{
    // The motion comes first, so the pointer is already at (x, y) when the button-down event is
    // read.
    PushMoveTo(x, y);
    SDL_Event ev{};
    int dx, dy;
    DisplayPosition(x, y, &dx, &dy);
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = SDL_PRESSED;
    ev.button.x = (Uint16)dx;
    ev.button.y = (Uint16)dy;
    Push(ev);
}

void PushRelease(LONG x, LONG y)
{
    // Moving with the left button held reports a drag to the release point before the button-up
    // event.
    PushMoveTo(x, y, true);
    SDL_Event ev{};
    int dx, dy;
    DisplayPosition(x, y, &dx, &dy);
    ev.type = SDL_MOUSEBUTTONUP;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = SDL_RELEASED;
    ev.button.x = (Uint16)dx;
    ev.button.y = (Uint16)dy;
    Push(ev);
}

void PushClick(LONG x, LONG y)
{
    PushPress(x, y);
    PushRelease(x, y);
}

void PushKey(int sym, int unicode)
{
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.sym = (SDLKey)sym;
    ev.key.keysym.unicode = (Uint16)unicode;
    Push(ev);
}

void PushTick()
{
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    ev.user.code = TICK_EVENT;
    Push(ev);
}

void PushText(const std::string &text)
{
    // Character 8 becomes the backspace key and any other the key a, with the character's byte as
    // unicode; the UBYTE cast keeps bytes above 127 from turning negative.
    for (char c : text) PushKey(c == 8 ? SDLK_BACKSPACE : SDLK_a, (UBYTE)c);
}

ScriptFeeder::ScriptFeeder() { recording = &events_; }

void ScriptFeeder::Start()
{
    recording = nullptr;
    // A push that fails is retried every millisecond, which waits out a full queue; events go in
    // recording order.
    thread_ = std::thread([this] {
        for (SDL_Event &ev : events_)
            while (SDL_PushEvent(&ev) != 0) SDL_Delay(1);
    });
}

ScriptFeeder::~ScriptFeeder()
{
    // Recording still points here only when Start was never called; the join waits until every
    // recorded event is pushed.
    if (recording == &events_) recording = nullptr;
    if (thread_.joinable()) thread_.join();
}

void PushEscape() { PushKey(SDLK_ESCAPE, 27); }

std::map<std::string, std::pair<LONG, LONG>> GadgetCentres(const char *file)
{
    std::map<std::string, std::pair<LONG, LONG>> at;
    ScreenRegion *r = GetScreenRegion(file, SR_GADGETDATA);
    if (!r) return at;
    const LONG xo = r->GlobalGadget.GadgetXOffset, yo = r->GlobalGadget.GadgetYOffset;
    for (ULONG i = 0; i < r->CountGadgetData; ++i) {
        const GadgetData &g = r->GadgetData[i];
        std::string code(4, ' ');
        // ReturnID holds four characters, the first in its top byte: shifts of 24, 16, 8 and 0
        // take them in order.
        for (int k = 0; k < 4; ++k) code[k] = (char)(g.ReturnID >> (24 - 8 * k));
        at[code] = {(g.X0 + g.X1) / 2 + xo, (g.Y0 + g.Y1) / 2 + yo};
    }
    ClearScreenRegion(r);
    return at;
}

namespace {

constexpr int kMarke = 4711;

bool MarkeWartet()
{
    SDL_Event ev[128];
    // Only user events are peeked, at most 128 of them, and none are removed from the queue.
    const int n = SDL_PeepEvents(ev, 128, SDL_PEEKEVENT, SDL_EVENTMASK(SDL_USEREVENT));
    for (int i = 0; i < n; ++i)
        if (ev[i].user.code == kMarke) return true;
    return false;
}

}  // namespace

bool BisZurWarte(int sekunden)
{
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    ev.user.code = kMarke;
    if (SDL_PushEvent(&ev) != 0) return false;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
    // Polls every 5 ms while the marker is still queued and time is left; the final check decides
    // the result.
    while (MarkeWartet() && std::chrono::steady_clock::now() < ende)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !MarkeWartet();
}

}  // namespace vektest
