// Nearest points of items and item lists, projections, the intersection of
// two lines through points, conservative box tests of items, the scale at
// which a turned extent fits another, the circle touching three lines and the
// arc of an arrow.
//
// Only line items (by their geometric line) and Bezier items (by their
// curve) are projected; items of other kinds in a list are passed over and
// add nothing to positions along it. A position along an item is a length
// from its start; along a list it adds the lengths of the items before.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

// Nearest point of a line or Bezier item, clamped to its ends: position 0 at
// or before the start (distance to the start), the item's length at or
// beyond its end (distance to the end). False, outputs untouched, for any
// other kind.
bool projpointitem(zcoord_tag p, const zitem* item, zcoord_tag* nearest, float* position,
                   float* distance);
// Unclamped: a line item gives the values of the projection onto its line or
// circle (signed distance); a Bezier the curve's nearest point (distance
// 1e10 and position 0 when no point was found). False for other kinds.
bool projpointitemdist(const zitem* item, zcoord_tag p, zcoord_tag* nearest, float* position,
                       float* distance);
// Least clamped distance from the point to the list's items; 1e11 when none.
float idistfromlines_impl(zcoord_tag p, const zitem* list);
// |distance| of projpointitem; 1e11 for an item that cannot be projected.
float iperplinedist_impl(zcoord_tag p, const zitem* item);
// The nearest item among those whose rule type code is not 0, its nearest
// point and the position along the list counted over those items only.
const zitem* nearestlinepos(const zitem* list, zcoord_tag p, zcoord_tag* nearest, float* position);
// The nearest item (first of equals), its nearest point and the position
// along the whole list. Outputs may be none.
zitem* nearestitem(zitem* list, zcoord_tag p, zcoord_tag* nearest, float* position);
// The nearest item, the nearest point and its position as a fraction of the
// item's length.
zitem* nearestchainitem(zitem* list, zcoord_tag p, float* fraction, zcoord_tag* nearest);

// The fraction of PQ at which R projects; 0 when P and Q are closer than
// 0.005.
float iscale3pts_impl(zcoord_tag p, zcoord_tag q, zcoord_tag r);
// The meeting point of the infinite lines P1P2 and Q1Q2; *found false (the
// point unwritten) for parallel lines or a line shorter than 0.005.
void lineintersect4pts(zcoord_tag p1, zcoord_tag p2, zcoord_tag q1, zcoord_tag q2, bool* found,
                       zcoord_tag* out);

// Strictly inside the extent grown by the margin.
bool pointinbox(zcoord_tag p, const zsize_tag* extent, float margin);
// A range along x (or y) that holds the whole line item, grown by the margin.
void itemxrange(const zitem* item, float margin, float* lo, float* hi);
void itemyrange(const zitem* item, float margin, float* lo, float* hi);
// Both ranges overlap the extent strictly.
bool itemoverlapsbox(const zitem* item, float margin, const zsize_tag* extent);
// The largest scale at which the inner extent, turned counter-clockwise by
// the angle, fits into the outer extent less the margin on every side.
float fitrotatedextent(const zsize_tag* outer, const zsize_tag* inner, float angle, float margin);

// The circle touching three straight lines. Flag bit 2 belongs to the first
// line, bit 1 to the second, bit 0 to the third: lines whose flags differ
// are taken with opposite senses. 1 with the circle, 0 (outputs untouched)
// when it cannot be formed.
int itouch3lines_impl(const zgeomline* a, const zgeomline* b, const zgeomline* c, int flags,
                      zcoord_tag* centre, float* radius);
// Radius and centre of the shaft of an arrow item (radius -1 for a straight
// shaft); 0 for any other kind.
int igetarrowradcen_impl(const zitem* arrow, float* radius, zcoord_tag* centre);
