// The handle points by which the front end's tools snap to an item, and the
// expression texts that name them.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zselitemref;
struct zview_tag;

// Handle indices: 1 start, 2 end, 3 midpoint and 4 centre of lines, arcs
// and Beziers; 18 to 26 the nine points of an item's box (HANDLEPT handles
// 1 to 9, row by row from the top left).
constexpr int kFirstBoxHandle = 18;

// The handle of the item (in the environment's section) nearest the point,
// with its index; the point itself and index 0 when the item has none.
zcoord_tag nearesthandle(const zenviron* env, const zitem* item, zcoord_tag point, int* index);
// The expression text of handle index of the item numbered number in the
// environment's section: "START(ref)", "END(ref)", "MIDPT(ref)",
// "CENTER(ref)" or "HANDLEPT(ref,h)" with ref "(path,number/100)"; text of
// size bytes, empty for index 0 or a text that does not fit.
void handletext(const zenviron* env, int number, int index, char* text, int size);

// The handle nearest the point of the item the reference's first range
// starts at. The out point starts as the point and the text (size bytes)
// as "COORD(x,y)" in document units; a section holding items above 100
// answers by its box, else by its item 100. True when a handle was found.
bool igetnearesthandlept(zdoc_tag* doc, zview_tag* view, const zselitemref* ref, zcoord_tag point,
                         zcoord_tag* out, char* text, int size);
