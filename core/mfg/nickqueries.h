// Pointing at rules: the nick nearest to a point, the rule or whole path
// under a point, and the reference text of an item.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zview_tag;

// An item number held in hundredths as shown: "%4.2f" without trailing
// zeros or point (1200 "12", 1250 "12.5", 1234 "12.34").
void formatitemnumber(int number, char* buffer);
// "(" + the section's path (always from ":") + "," + the number + ")".
void itemreftext(const zenviron* env, int number, char* buffer, int size);

// The 1-based number of the nick nearest to the point within the radius
// on the rules of the view's sections (0 when none), its centre, the rule's
// reference text and 1 for an arc; with endnicks 0 the end nicks of crease
// kinds are not offered.
int igetnearestnick2_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float radius, zcoord_tag* nick,
                          char* text, int* arc, int endnicks);

// The rule under the point, or the whole path of its path section (class
// 1000) when the path flag is set and the section's rules join end to end:
// copies in sheet coordinates, the rule pieces between their bridges, the
// reference text, whether the point lies past the middle, the kind of the
// first rule that broke the path (1 a curve, 2 anything else) and whether
// the path was taken. Its length.
float iGetPathItem_impl(const zenviron* env, const zitem* item, zcoord_tag point, zdoc_tag* doc, int pathflag,
                        char* text, zitem** list, zitem** bridged, int* beyond, int* kind, int* whole);
