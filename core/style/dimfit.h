// Whether a dimension's text fits between its arrowheads, how long the
// visible pieces of its dimension line are, which way its text runs, and
// the text turned back to horizontal after a transform when it still fits.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zdimitem;

// The pieces of a line or arc (radius < 0: straight) that lie outside a box
// of the given centre, width (along dir, a unit vector) and height, in order
// from the line's start; pieces under 0.005 are dropped. A piece is inside
// when its midpoint lies within half the width + 0.005 along and half the
// height + 0.005 across. Returns the count; lengths[0..2] the first three.
int linecrossbox(const zgeomline* line, zcoord_tag centre, float width, float height, zcoord_tag dir,
                 float lengths[3]);

// The shown text (at most kDimTextMax characters) measured with the
// dimension's font: width and height; false (and a message) when the text
// cannot be built.
bool measureshowndimtext(zdoc_tag* doc, zdimitem* dim, float* width, float* height);
// The text built and measured into the dimension's cell.
void remeasuredimtext(zdoc_tag* doc, zdimitem* dim);

// 1 when the text does not fit. radius < 0: straight line P1-P2; else an arc
// about centre from angle1 to angle2. Mode 2 leaves no message; otherwise
// "UITOVL" or "UIAOVL" may be left. Writes ext1 and ext2.
int textfitcheck(zdoc_tag* doc, zdimitem* dim, int mode, zcoord_tag centre, float radius, float angle1,
                 float angle2);
// How far the text box reaches from its centre along the direction.
float textboxreach(zcoord_tag direction, const zdimitem* dim);
void dimtextdir(const zdimitem* dim, zcoord_tag* direction);
// The text direction kept readable, in [0, 2 pi).
float readabledimangle(const zdimitem* dim);
// After a transform: the text back to angle 0 when it still fits; never
// leaves a message.
void leveldimtext(zdoc_tag* doc, zdimitem* dim);
