// Construction geometry the front end's drawing tools ask for before they
// type a command: tangent arcs, trim kinds, crossings of geometric lines,
// Bezier equivalents, redraw hints of item lists, and the pick and follow
// helpers of the tools.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zplothints;
struct zpickresult;

// The arc of the radius tangent to the line nearest the point; the chosen
// solution into *solution; 1 when there is one.
int iarc_to_geomline_impl(zgeomline* arc, const zcoord_tag* point, float radius, int* solution);
// Crossings of two geometric lines within 0.005 into up to two points.
void geomcrossing(const zgeomline* a, const zgeomline* b, zcoord_tag* points, int* count);
// A Bezier item following a line or arc item (a straight line gets its
// control points at 0.35 and 0.65 of its length).
zitem* bezierfromline(zitem* bezier, const zitem* line);
// How two geometric lines trim each other at the points, with the texts of
// the trim for each.
int igettrimtype_impl(const zgeomline* a, const zgeomline* b, int mode, zcoord_tag p, zcoord_tag q, char* texta,
                      char* textb);
// The point of the geometric line at the angle.
zcoord_tag ipoint_at_angle_impl(const zgeomline* line, float angle, int first, int second);
// Where a line through the point touches the arc, on the side of the pick.
bool itangent_point_impl(zgeomline arc, float pickx, float picky, float x, float y, zcoord_tag* out);
// Redraw hints of an item list.
void icalchints_impl(zplothints* hints, const zitem* list);
// A copy of the item list for a detail.
zitem* idetailitemlist_impl(const zitem* list);
// The straight line of the follow tool appended to the chain, and the chain
// offset by the distance to the side into *out.
int idofollowdirect_impl(zcoord_tag start, zcoord_tag end, float length, float distance, int side, zitem** out,
                         zitem* chain, float* direction);
// The item nearest the point in the current view by the pick options.
void iprompt_select_impl(zcoord_tag point, int option1, int option2, int option3, zpickresult* result);
// The handle point of an item from its extent.
zcoord_tag ihandlepoint2_impl(const zitem* item, int code);
