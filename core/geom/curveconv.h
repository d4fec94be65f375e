// Curves turned into plain geometry for outputs and transforms.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

// A Bezier curve item as line items with the gap and bridge count of the
// conversion (the tolerance and bridge mode of expandbezier, for the current
// document); a new list in *out.
void listexpandbeziers(const zitem* bezier, float gap, int bridges, zitem** out);
// An arc item under a shearing transform as curves within the chord
// tolerance; a new list in *out.
void arcunderaffine(const ztransform_tag* transform, const zitem* arc, float tolerance, zitem** out);
