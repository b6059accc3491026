// A rectangle of a screen description record as the tests read it back: four
// big-endian 16-bit edges, x0, y0, x1, y1, edges included.
#pragma once
#include <cstddef>

#include "formats.h"

namespace formats {

struct Rect {
    int x0, y0, x1, y1;
    bool operator==(const Rect &) const = default;
};

// The rectangle whose four edges start at byte at of record r.
inline Rect RectAt(const Bytes &r, size_t at)
{
    return {BE16(r, at), BE16(r, at + 2), BE16(r, at + 4), BE16(r, at + 6)};
}

}  // namespace formats
