// Small shape services on single items that the loop code leans on: where a
// curve turns in x or y, a nearly straight Bezier as a line, both ends of an
// item moved at once, and short items dropped from a list.
#pragma once

#include <cstdint>

#include "core/geom/curves.h"
#include "core/geom/geomtypes.h"

struct zitem;

// Parameters in (1e-6, 0.999999) where the cubic's x'(t), then y'(t), is
// zero (a quadratic with a leading coefficient below 1e-8 solved as a
// linear one); for an arc where its angle passes a multiple of pi/2; none
// for a straight line. At most four; returns the count.
int curveextremes(const zcurveseg* curve, float* params);
// A new straight line from the first to the fourth control point with the
// given codes when the ends are closer than 0.005 or both inner control
// points lie within 0.005 of the line through the ends; else none.
zitem* straightbezierline(const zcoord_tag* p, int rulecode, int subtype, int pointage);
// Both ends moved: a Bezier's first and fourth control points; a straight
// line's ends with its length again; an arc whose ends then meet becomes
// straight, any other arc is refitted to its chord.
void setitemends(const zcoord_tag* start, const zcoord_tag* end, zitem* item);
