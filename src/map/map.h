// The map screen: the view and its drawing, the figures and their steps, the
// map motion, and the screen's panels, menus and requesters. The hex world
// and its rules live in src/world.
#pragma once
#include "world/hex.h"
#include "world/mapinfo.h"
#include "platform/types.h"

// mode 1 with from = 1 builds the kept map screen, mode 0 tears it down,
// mode 1 otherwise shows it; returns the next screen number.
LONG KartenScreen(LONG from, LONG mode);
