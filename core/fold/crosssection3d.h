// What the 3D state keeps of a cross section being drawn, given back when
// the section ends or the state goes.
#pragma once

struct z3dstate;

// The section lines, their undo copies and the panel lines freed, the drag
// line cleared and the section design forgotten (it stays in the design
// list); the designs thickened for the section keep their thickness.
void freecrosssection(z3dstate* state);

#include <cstdint>

#include "core/geom/geomtypes.h"

// The front end's record of a cross-section drag: its transform behind
// four leading words of its own.
struct zcsecdrag {
  int32_t words[4];
  ztransform_tag transform;
};
