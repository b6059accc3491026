// The one place where rectangles of the view surface reach the display, and
// the screen semaphore that serialises it. The semaphore is made on first
// use and kept until exitSDL, so a thread may update the display whether or
// not a screen record exists at that moment. A thread that changes several
// rectangles in one go (the movie worker drawing the frames that fell due
// together, the rain's streaks of one step) collects them and presents their
// bounding rectangle once: every present pushes the whole window through the
// display library. A thread whose change can wait for the next present of an
// animation that runs anyway hands it over to that one.
#include <algorithm>
#include <mutex>

#include "gfx/gfx_local.h"
#include "gfx/screen.h"
#include "platform/system.h"

void (*UpdateRectangleRecorder)(LONG x, LONG y, LONG w, LONG h) = nullptr;

namespace {

std::mutex semaphoreGuard;
std::atomic<SDL_sem *> screenSemaphore{nullptr};

void DestroyScreenSemaphore()
{
    std::lock_guard<std::mutex> lock(semaphoreGuard);
    if (SDL_sem *s = screenSemaphore.exchange(nullptr)) SDL_DestroySemaphore(s);
    if (TitelScreenPtr) TitelScreenPtr->Mutex = nullptr;
}

// A bounding rectangle that grows by the rectangles added to it.
struct Box {
    bool any = false;
    LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void Add(LONG ax0, LONG ay0, LONG ax1, LONG ay1)
    {
        if (!any) {
            *this = {true, ax0, ay0, ax1, ay1};
            return;
        }
        x0 = std::min(x0, ax0);
        y0 = std::min(y0, ay0);
        x1 = std::max(x1, ax1);
        y1 = std::max(y1, ay1);
    }
};

// The rectangles a thread changed while it collects them (CollectUpdates):
// their bounding rectangle, presented once when it stops.
struct Collected {
    int depth = 0;
    Box box;
};
thread_local Collected collected;

// Adds a rectangle of the view (whole display for (0, 0, 0, 0)) to the collection.
void Collect(SDL_Surface *view, LONG x, LONG y, LONG w, LONG h)
{
    if (x == 0 && y == 0 && w == 0 && h == 0) {
        w = view->w;
        h = view->h;
    } else if (!ClipRect(view->w, view->h, &x, &y, &w, &h)) {
        return;
    }
    collected.box.Add(x, y, x + w, y + h);
}

// Ends this thread's outermost collection: what it gathered, if anything.
bool EndCollection(Box *out)
{
    Collected &c = collected;
    if (c.depth == 0 || --c.depth > 0 || !c.box.any) return false;
    *out = c.box;
    c.box = {};
    return true;
}

// What threads left to the next update of any thread (PresentWithNext),
// already clipped to the view.
std::mutex pendingGuard;
Box pending;

}  // namespace

void CollectUpdates() { ++collected.depth; }

void PresentWithNext()
{
    Box b;
    if (!EndCollection(&b)) return;
    std::lock_guard<std::mutex> lock(pendingGuard);
    pending.Add(b.x0, b.y0, b.x1, b.y1);
}

void PresentCollected()
{
    Box b;
    if (EndCollection(&b)) UpdateRectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
}

void PresentHandedOver()
{
    if (!SDLViewSurface) return;
    // Under the screen semaphore no other thread's update can take the
    // rectangle between the look and the present.
    const int locked = ScreenLock();
    Box b;
    {
        std::lock_guard<std::mutex> lock(pendingGuard);
        b = pending;
    }
    if (b.any) UpdateRectangleLocked(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    if (locked) ScreenUnlock();
}

SDL_sem *ScreenSemaphore()
{
    if (SDL_sem *s = screenSemaphore.load()) return s;
    std::lock_guard<std::mutex> lock(semaphoreGuard);
    if (!screenSemaphore.load()) {
        screenSemaphore = SDL_CreateSemaphore(1);
        ScreenSemaphoreExitHook = DestroyScreenSemaphore;
    }
    return screenSemaphore.load();
}

int ScreenLock()
{
    SDL_sem *s = ScreenSemaphore();
    return s && SDL_SemWait(s) == 0 ? 1 : 0;
}

void ScreenUnlock()
{
    if (SDL_sem *s = screenSemaphore.load()) SDL_SemPost(s);
}

int UpdateRectangleLocked(LONG x, LONG y, LONG w, LONG h)
{
    SDL_Surface *view = SDLViewSurface;
    if (!view) return 1;
    if (collected.depth) {
        Collect(view, x, y, w, h);
        return 1;
    }
    // SDL drops rectangles that pass the edge, and reads (0, 0, 0, 0) as the whole surface.
    const bool whole = x == 0 && y == 0 && w == 0 && h == 0;
    if (!whole && !ClipRect(view->w, view->h, &x, &y, &w, &h)) return 1;
    {
        std::lock_guard<std::mutex> lock(pendingGuard);
        if (pending.any && !whole) {
            pending.Add(x, y, x + w, y + h);
            x = pending.x0;
            y = pending.y0;
            w = pending.x1 - x;
            h = pending.y1 - y;
        }
        pending = {};
    }
    if (UpdateRectangleRecorder) UpdateRectangleRecorder(x, y, w, h);
    SDL_UpdateRect(view, x, y, (Uint32)w, (Uint32)h);
    return 1;
}

int UpdateRectangle(LONG x, LONG y, LONG w, LONG h)
{
    if (!SDLViewSurface) return 1;
    if (collected.depth) return UpdateRectangleLocked(x, y, w, h);
    const int locked = ScreenLock();
    UpdateRectangleLocked(x, y, w, h);
    if (locked) ScreenUnlock();
    return 1;
}
