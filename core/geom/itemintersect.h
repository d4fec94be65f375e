// Intersections of two design items of any geometric kind: line and arc
// items through the geometric-line intersection, Beziers (or a Bezier with a
// line or arc) through a subdivision search over curve segments.
//
// Results come as at most eight entries sorted by the parameter on the first
// item (0 at its start, 1 at its end); the caller supplies the array.
#pragma once

#include <cstdint>

#include "core/geom/curves.h"
#include "core/geom/geomtypes.h"

struct zitem;

constexpr int kMaxIntEntries = 8;

struct intentry {
  float x, y;
  float t1;   // parameter on the first item
  float t2;   // parameter on the second item
};

// The state of one intersection call (kept on the caller's stack).
struct zintcontext {
  const zitem* itema;
  const zitem* itemb;
  int16_t* count;
  intentry* entries;
  zcurveseg sega;
  zcurveseg segb;
  // What intnewton may report when it runs windowed (inside intrefine).
  float winlowa, winhigha;
  float winlowb, winhighb;
  bool clamp;   // parameters outside 0..1 snap to the item's end
  bool done;    // an overlap was found: the search stops
};

// One monotone piece of a curve: its parameter range, end points, unit end
// tangents and the box of its end points.
struct zintpiece {
  float t0, t1;
  zcoord_tag p0, p1;
  zcoord_tag tan0, tan1;
  zsize_tag box;
};

void intitems(const zitem* a, const zitem* b, float tolerance, int16_t* count, intentry* entries);
void intitemsdef(const zitem* a, const zitem* b, int16_t* count, intentry* entries);
// intitems on a copy of the first item extended to its full circle (arcs) or
// across the second item's extent (straight lines); the first parameters
// are relative to the given first item and may lie outside 0..1. A first
// item shorter than 0.005 gives no intersection.
void intitemsextended(const zitem* a, const zitem* b, int16_t* count, intentry* entries);
// One intersection point chosen by the selector (0 first, 1 to 5 last, 6 and
// above the entry at selector - 6); construction lines and circles are taken
// as lines. Returns the count; "UILCON" when there is none.
int intitemsel(const zitem* a, const zitem* b, int selector, zcoord_tag* out);

// --- The steps of the search (exposed for their callers and tests).
// Inserts the entry in parameter order; a point equal to its neighbour's is
// dropped, and of more than eight entries the last is dropped.
void addintentry(zcoord_tag point, zintcontext* context, float ta, float tb);
// Whether both curves meet at the two parameters; when they do the entry is
// added.
void coincideat(bool* flag, zintcontext* context, float ta, float tb);
// Real roots of a t^2 + b t + c strictly inside (1e-6, 0.999999) appended to
// list (room for two more); *count is raised by their number.
void quadroots(float a, float b, float c, float* list, int* count);
// The parameters where the curve turns through an axis direction.
void curvesplits(const zcurveseg* segment, int* count, float* list);
// Sorts the list and closes it with 1 (the count grows by one).
void sortsplits(int* count, float* list);
void intnewton(zintcontext* context, float sa, float sb, float loa, float hia, float lob, float hib,
               bool windowed);
void intrefine(zintcontext* context, const zintpiece* a, const zintpiece* b);
void intpieces(zintcontext* context, const zintpiece* a, const zintpiece* b, int depth);
