// Construction geometry the front end's drawing tools ask for before they
// type a command: crossings of geometric lines, Bezier equivalents, redraw
// hints of item lists and the pick helper of the tools (the tangent
// constructions and trims are in core/geom/tangentcons.h, handle points in
// core/geom/handlepoints.h, the follow tool's services in core/geom/follow.h).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zplothints;
struct zpickresult;
struct zselitemref;

// Crossings of two geometric lines within 0.005 into up to two points.
void geomcrossing(const zgeomline* a, const zgeomline* b, zcoord_tag* points, int* count);
// A Bezier item following a line or arc item (a straight line gets its
// control points at 0.35 and 0.65 of its length).
zitem* bezierfromline(zitem* bezier, const zitem* line);
// Redraw hints of an item list (the areas the follow tool replots).
void icalchints_impl(zplothints* hints, const zitem* list);
// A copy of the item list for a detail.
zitem* idetailitemlist_impl(const zitem* list);
// The item nearest the point in the current view within the pick aperture:
// option1 the search kind, option2 snapping to special points, option3
// division points; within the tolerance in world units, the core's own
// aperture when it is 0 or less. "UIPNOC" without a current view.
void iprompt_select_impl(zcoord_tag point, int option1, int option2, int option3, zpickresult* result,
                         float tolerance = 0.0f);
// The same pick limited to the items the entries name: the nearest of them
// within the tolerance, its copy in design coordinates. With snap flags set
// a line's end within the tolerance takes the point (then *aligned is 1).
void iprompt_select_sel_impl(zcoord_tag point, float tolerance, const zselitemref* entries, int snapflags,
                             zpickresult* result, int* aligned);
