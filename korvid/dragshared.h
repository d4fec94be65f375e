// What the drag solvers share with the point constructions they evaluate on
// every pointer move (core/geom/draghelpers.h): the drag tolerance, two
// result flags and an auxiliary point.
//
// The tolerance is 1.0 until a drag is set up, then 0.005 world units in the
// drag's scale. The constructions set the flags and never clear them; the
// drag solver clears them before it starts and reads them afterwards.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdragshared {
  float dragtol = 1.0f;
  uint8_t dragnosolution = 0;   // a construction found no exact solution
  uint8_t dragzeroradius = 0;   // a construction met a radius under the tolerance
  zcoord_tag dragauxpoint{0.0f, 0.0f};
};

extern zdragshared gdragshared;

// The drag set-up: the tolerance for a drag of the scale (drag units per
// world unit).
void setdragscale(float scale);
// Back to the state before any drag (start-up and tests).
void resetdragshared();
