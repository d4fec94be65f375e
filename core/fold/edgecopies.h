// The copies of a design that a panel added along an edge is repeated into:
// the designs of the same master standing over the edge.
#pragma once

#include "core/fold/panelgeometry.h"

struct zdoc_tag;
struct ztransform_tag;

// For every other design of the edge design's master whose face at the
// same place holds the edge: both its 3D ends within 1.5 x caliper + 1.5 of
// that face's plane and in or on its outline. Each gives the 2D transform
// from the edge's face into that face, at most kMaxEdgeCopies of them. The
// count.
int edgecopies(zdoc_tag* doc, const zpaneledge& edge, ztransform_tag transforms[kMaxEdgeCopies]);
