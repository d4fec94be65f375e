// A monotonic millisecond clock for the timing of interactive steps (view
// drags): it never goes back. Tests set it to step time by hand.
#pragma once

#include <cstdint>

namespace qb {

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t monotonicms();
// From now on monotonicms answers the given value (until cleared).
void setmonotonicms(uint32_t ms);
void clearmonotonicms();

}  // namespace qb
