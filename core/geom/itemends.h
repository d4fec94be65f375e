// Ends, midpoints and lengths of items and item lists, reversal, and moving
// one end of an item while it stays a line, an arc, a Bezier or a dimension.
//
// List operations do not test item types: anything that is not a line item is
// read as a Bezier.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

struct zdoc_tag;

// Start of the first item and end of the last item (list not empty).
void chainends(const zitem* list, zcoord_tag* start, zcoord_tag* end);
// Start and end of the one item, whatever follows it in its list.
void itemends(const zitem* item, zcoord_tag* start, zcoord_tag* end);
void igetmidpt_impl(const zitem* item, zcoord_tag* out);
// Stored length of a line item; integrated length of a Bezier.
float itemlength(const zitem* item);
float listlength(const zitem* list);
// The longest item (first of equals); none for an empty list.
zitem* longestitem(zitem* list);
bool isfullcircle(const zitem* item);
// True when the chain encloses nearly the area of a circle of its length.
bool ischainround(const zitem* list);
// The point of a line or arc at a fraction of its length.
zcoord_tag fractionpoint(const zgeomline& g, float t);
// A copy of the line or arc between two fractions of its length, an arc
// staying an arc.
zitem* fractionpiece(const zitem* i, float t0, float t1);
// Direction of travel at the start of a line item, in (-pi, pi].
float itemstartangle(const zitem* item);

void reverseitem(zitem* item);
void reverselineorbezier(zitem* item);
void reverselineitem(zitem* item);
// Reverses the order of the list and each item in it.
void reverseitemlist(zitem** list);
void orientlinesleftright(zitem* list);
void sortlinesbyx(zitem** list);

// Mode 1 moves the end, any other mode the start; an arc keeps its sense, and
// a small arc whose ends cross by a hair becomes straight.
void setgeomlineend(int mode, const zcoord_tag* point, zgeomline* line);
// Modes 1 and 3 move the end, 2 and 4 the start, of a line or Bezier item.
void setitemend(int mode, const zcoord_tag* point, zitem* item);
// Moves the start of an item to the point (doc may be none).
void imovestpt_impl(zdoc_tag* doc, const zcoord_tag* point, zitem* item);
// Moves the second measured point of a dimension along its own line.
void movedimensionend(zdoc_tag* doc, float dx, float dy, zitem* dim);

// --- Services of the dimension code that the dimension moves above need.
struct zfont;
// The measured value times the factor, converted to the dimension's units
// (geomhelpers.cpp).
void scaledimvalue(zdimitem* dim, float factor);
// The dimension text with its formatted value; "UITBUF" beyond 132
// characters (core/lang/dimtext.cpp).
void dimensiontext(zdimitem* dim, char* text, int16_t* length);
// The font table (core/style/fonts.h) and the dimension layout
// (core/style/dimlayout.cpp): the text placed about its point, leaving
// "UITOVL" or "UIAOVL" when it does not fit; the fallback clears the code
// and lays the dimension out again from the point.
zfont* getfont(zdoc_tag* doc, int fontnum);
void placedimtext(zdimitem* dim, zdoc_tag* doc, zcoord_tag textpoint, int flags);
void placedimtextfallback(zdoc_tag* doc, zcoord_tag point, zdimitem* dim, int mode, int zero);
