// Centre segments between facing edges of outlined strokes, for single-line
// etch and text paths, with the two probes the clean-up shares.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;

// The segment midway between the edges a and b of a stroke over the stretch
// where they overlap (a copy of a with the centre geometry and rule type
// 18), or none. w is the tool width, d the widest stroke handled; best is
// the smallest separation accepted so far for a, lowered by an accepted
// pair. With an outline tree the centre must stay inside the outline.
zitem* centrelinebetween(const zitem* a, const zitem* b, float w, float d, zitemtree* outline, float* best);
// True when an outline item crosses the segment more than the margin from
// both of its ends; the crossing point is given.
bool findinnercrossing(const zitem* segment, zitemtree* outline, float margin, zcoord_tag* point);
// True when the items run one into the other along their list, end to start
// within 0.005, turning by at most 15 degrees at every joint.
bool smoothjoin(const zitem* p, const zitem* q);
