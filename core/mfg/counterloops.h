// The neighbour crease loops of the counter mode of the loop offset: for
// every crease a zone outline at the channel half width and a channel
// outline at the crease offset with tapered ends; the sorting of doubled
// creases and crease ends on the way; and the variable offset of a counter
// outline measured against them point by point.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;
struct zcountertune;

struct zcreaseloop {
  zitem* crease;          // owned
  zitem* zone;            // zone outline, owned through zonetree
  zitemtree* zonetree;
  zitem* channel;         // channel outline, owned through channeltree
  zitemtree* channeltree;
  zsize_tag box;          // the channel tree's extent
  zcreaseloop* next;
};

// Sorts the creases (sortcreases), builds the neighbour crease loops into
// the settings and returns the crease items in *creases (copies; the
// entries own their own).
void makecreaseloops(zcountertune* t, zitem** items, zitem** creases);
// Doubled creases and crease ends sorted out of the items into the
// settings' lists; the extra crease items split at their crossings into
// *result.
void sortcreases(zcountertune* t, zitem** items, zitem** result);
// The first item and every item lying along its line within the
// tolerance, taken out of the list, turned to run with it and sorted along
// it.
zitem* collinearrun(zitem** list, float tolerance);
// A straight geometry made the shallow arc through its ends whose centre
// lies three chord lengths to the left of the chord.
void bulgeline3(zgeomline* g);
// Frees the entries with their creases and outlines.
void freeloopnodes(zcreaseloop** list);
// The zone and channel outlines of one crease (new item lists, closed and
// counter-clockwise); false when a side offset does not exist.
bool creaseoutlines(const zcountertune& t, const zitem* crease, zitem** zone, zitem** channel);

// ---- Counter offset points
struct zoffsetpoint {
  zcoord_tag point;
  float position;
  uint8_t limited;
  float clearance;
  float offset;
  zcoord_tag offsetpoint;
  const zitem* loop;
  const zitem* item;
  int32_t cls;            // 0 plain, 1 held at the minimum, 2 in a crease end zone
  zoffsetpoint* next;
};
zoffsetpoint* newoffsetpoint();
void freeoffsetpoints(zoffsetpoint** list);
int pooledoffsetpoints();
// Fills the record for the point at the position along the item.
void offsetpointat(const zcountertune& t, const zitem* loop, const zitem* item, float position, zoffsetpoint* p);
// The offset of one point for the inward normal.
void counteroffsetpoint(const zcountertune& t, const zitem* loop, const zitem* item, zoffsetpoint* p,
                        zcoord_tag normal);
// Points inserted between consecutive records until the offset varies
// slowly (a bounded number of halvings).
void refineoffsetpoints(const zcountertune& t, zoffsetpoint* first);
// The counter offset of one item: its pieces (rule types 102 and 103), a
// gap request and the offset end points.
zitem* counteritemoffset(const zcountertune& t, const zitem* loop, const zitem* item, uint8_t* gap,
                         zcoord_tag* start, zcoord_tag* end);
// Counter-clockwise angle at v from v->u to v->w in [0, 2 pi).
float angleat(zcoord_tag u, zcoord_tag v, zcoord_tag w);
