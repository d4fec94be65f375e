// The nearest-item search: the distance of a point to every item kind, the
// nearest and second nearest items within a tolerance, and picking with its
// tie rules and snapping to ends, midpoints, centres, intersections and
// division points.
//
// Distances are measured on the items as placed (the searches hand out
// copies in top-level coordinates); squared distances are compared with the
// squared tolerance.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zenviron;
struct zseldata;
struct zpickresult;
struct zconline;
struct ztextcell;
struct zdimitem;
struct zmaskitem;
struct zimageitem;
struct zfilewinitem;

// The distance of an item that is not measured: types 0 and 2 and unknown.
constexpr float kFarDistance = 1e20f;

float pointlinedistsq(zcoord_tag p, const zgeomline* line);
float conlinedistsq(const zconline* con, zcoord_tag p);
// 0 inside the cell.
float textcelldistsq(zcoord_tag p, const ztextcell* cell, int justify);
float dimtextdistsq(zcoord_tag p, const zdimitem* dim);
float maskdistsq(zcoord_tag p, const zmaskitem* mask);
float pointsegdist(zcoord_tag p, zcoord_tag a, zcoord_tag b);
float imageedgedist(const zimageitem* image, zcoord_tag p);
float filewindowdist(const zfilewinitem* window, zcoord_tag p);
float iitemdistsq_impl(const zitem* item, zcoord_tag p);

// Which candidates a pick mode accepts: measured as geometric lines (and
// snapped) or by their own shape.
void pickclasses(int mode, int type, bool* line, bool* other);

// The nearest and second nearest items of the environment's section within
// the tolerance; with requiretwo a pick without a second is cleared, with
// rejectambiguous one whose two items are about equally near (unless one is
// a construction line: the other is kept).
void nearitemsearch(const zenviron* env, const zseldata* filter, zcoord_tag point, float tolerance,
                    int requiretwo, int rejectambiguous, zpickresult* result);
// The pick at the point (modes 0 to 15); 1 when an item was found.
int pickitemnear(const zenviron* root, const zseldata* filter, zcoord_tag point, int snap, int divmode,
                 int mode, float tolerance, zpickresult* result, int usedocoptions,
                 const zseldata* viewfilter);
// pickitemnear with the current view's pick filter, and the document's
// options while the current command is "PROmpt ... POINTSEL".
int finditemnear(const zenviron* root, const zseldata* filter, zcoord_tag point, int snap, int divmode,
                 int mode, float tolerance, zpickresult* result);
// 1 for the left, 0 for the right side of intersection k (0 first, 1 second)
// of the staged lines a (nearest) and b (second).
int intersectionside(int k, const zgeomline* a, const zgeomline* b);
// The group section (classes 1001 to 1999, filled) whose loops hold the
// point: its number and environment; group 0 when there is none.
void findgroupinsection(const zenviron* env, zcoord_tag point, zenviron* out, int* group);
