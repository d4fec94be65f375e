// The THRough element reader of the construction commands, shared with the
// commands that turn a tangent construction into an item.
#pragma once

#include "core/geom/tangents.h"

// THRough n e1 e2 code: the solution number and the two elements (points or
// the geometry of item references); false with a message code otherwise.
bool readthroughelements(int* n, ztanelem elems[2]);
