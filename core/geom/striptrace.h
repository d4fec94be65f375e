// Tracing a strip rule across the die: from a point at an angle among the
// lines of rule types 1, 19, 93, 94 and 96, where the rule starts and ends
// and where it continues beyond its end.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;

// False when no bounds are found (the caller keeps its own piece).
bool tracestriprule(zdoc_tag* doc, int mode, const zsize_tag* area, zcoord_tag start, float angle, float gridlength,
                    zcoord_tag* startout, zcoord_tag* endout, zcoord_tag* continuation);
