// Line and arc primitives: start and end directions, tangents and normals,
// length and centre repair, conversions to and from construction records, and
// the constructors of geometric lines and line items.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

// Construction line or circle geometry (the body of a type 9 item).
// kind 0: infinite line (point on it, unit direction); 1: circle run
// counter-clockwise; any other value: circle run clockwise (point = centre,
// vector = centre to start).
struct zconline {
  int32_t lead;          // not used by the geometry
  int16_t kind;
  zcoord_tag point;
  zcoord_tag vector;
};

inline zconline conlineofitem(const zconitem* c) {
  zconline r{};
  r.kind = c->kind;
  r.point = c->point;
  r.vector = c->vector;
  return r;
}

// Direction of travel at the start / end, in (-pi, pi].
float iatang_impl(const zgeomline* g);
float ifinishang_impl(const zgeomline* g);
// Unit tangent in the direction of travel / unit normal to its right, at p.
void itangentvec_impl(const zgeomline* g, const zcoord_tag* p, zcoord_tag* out);
void normalvec(const zgeomline* g, const zcoord_tag* p, zcoord_tag* out);

// Ends of a line or arc, an arrow, a dimension (its points A and B) or a
// Bezier item (any other type).
void itemstartpt(const zitem* item, zcoord_tag* out);
void itemendpt(const zitem* item, zcoord_tag* out);
zcoord_tag itemstartpoint(const zitem* item);

// Length recomputed; an arc whose ends meet becomes a full circle, any other
// arc is refitted by fixarccentre.
void calcgeomlength(zgeomline* g);
void calcitemlength(zitem* lineitem);
// As calcgeomlength, but an arc whose ends meet becomes straight.
void closegeomline(zgeomline* g);
// Centre moved onto the chord's perpendicular bisector; radius, sweep (sense
// kept) and length recomputed.
void fixarccentre(zgeomline* g);

// Geometric line of an end-point arc record (type 4: start, end, sweep).
void curvetogeomline(const zarrowitem* arc, zgeomline* out);
void icongeomline_impl(const zconline* con, zgeomline* out);
void geomlinetocurve(const zgeomline* g, zconline* out);

void makegeomline(const zcoord_tag* p, const zcoord_tag* q, zgeomline* out);
void pointgeomline(const zcoord_tag* p, zgeomline* out);
zgeomline* circlegeomline(zgeomline* out, float cx, float cy, float r);

// New line items owned by the caller.
zlineitem* newlineitem(const zcoord_tag* p, const zcoord_tag* q);
zlineitem* newlinexy(float sx, float sy, float ex, float ey);
zlineitem* newplainline(const zcoord_tag* p, const zcoord_tag* q);
zlineitem* newcircle(const zcoord_tag* centre, float diameter, int rulecode);
void newruleline(const zcoord_tag* p, const zcoord_tag* q, int rulecode, int rulecode2,
                 zitem** out);
// Appends a new line item from p to q at the end of the list; returns 1.
int iadditemtolist_impl(zitem** list, const zcoord_tag* p, const zcoord_tag* q);
