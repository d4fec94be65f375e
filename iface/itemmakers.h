// Exported helpers that make or read single items for the front end's
// tools: two joined lines, the inflections of a Bezier, the text colour of
// a view, and the document of an included design.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zview_tag;

// Straight lines a to b and b to c, the second linked after the first.
void imaketwolines(zcoord_tag a, zcoord_tag b, zcoord_tag c, zitem** out);
// The inflection points of a Bezier item strictly between its ends (at
// most four) into out; their number, 0 for any other item.
int igetBezierInflectC(const zitem* bezier, zcoord_tag* out);
// The screen colour the view's pen map gives texts.
int32_t igettextcolor(zview_tag* view);
// The direction (radians, 0 to 2 pi) at its end of the last line, arc or
// Bezier of the document's current overlay; 0 when there is none.
float igetcurrentangle(zdoc_tag* doc);
// The document of included design n of a layout (named by
// "LAY.FIL<n>.NAME$"); none when the name is missing or empty.
zdoc_tag* iLAYGetEmbDocData(zdoc_tag* layout, int n);
// A new text item (the caller frees it) of the text at the point: the size
// and angle (radians) given, the justification code (0..8; others give 6),
// rule type code 20, width factor 1, measured with the current document's
// font 20 (in character units without one). None for a null text.
zitem* imakedeftextitem(zcoord_tag point, float size, float angle, int16_t justify, const char* text);
