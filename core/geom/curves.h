// One parametric view of lines, arcs and cubic Beziers, and the conversions
// between arcs and Bezier items.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

// Curve segment. v[] by kind:
//  0 straight P(t) = O + t D: O.x, O.y, D.x, D.y, length, (unset), unit dir x, y
//  1 arc P(t) = C + r (cos, sin)(a0 + t s): C.x, C.y, a0, r, s
//  2 cubic P(t) = A + t (B + t (G + t E)): A.x, A.y, E.x, E.y, G.x, G.y, B.x, B.y
struct zcurveseg {
  int16_t kind;
  float v[8];
};

struct zcurvepoint {
  float t;
  float x, y;
  float tx, ty;    // unit tangent, (0, 0) when the speed vanishes
  float speed;
};

void itemgeom(const zitem* item, zcurveseg* seg);
void curvepoint(const zcurveseg* seg, float t, zcoord_tag* out);
void curvepointtan(const zcurveseg* seg, float t, zcurvepoint* out);
// The item's geometry becomes the part of the segment from t0 to t1 (a Bezier
// for kind 2, a line item otherwise); its type is not changed.
void curvetoitem(const zcurveseg* seg, zitem* item, float t0, float t1);
// Nearest point of a Bezier item; returns the squared distance.
float projpointbezier(const zcoord_tag* p, float tol, const zitem* bezier, float* t,
                      zcoord_tag* out);
// Unit tangent at the start (param 0) or the end (param 1).
void itemtangentat(const zitem* item, int param, zcoord_tag* out);
// out[0] = P0, out[n] = P3, curve points at i/n between.
void iBezierPoints_impl(const zitem* bezier, int n, zcoord_tag* out);
// Inner control points of a cubic following the line or arc.
void ifitbezier1_impl(const zgeomline* g, zcoord_tag* p1, zcoord_tag* p2);
void ilinebezier_impl(const zitem* line, zitem* bezier);
void chaintobezier(const zitem* chain, zitem* bezier);
// Every arc of the list becomes Bezier items, straight cubics line items.
void arcstobeziers(zitem** list);
// Appends n Bezier items following the arc, then frees the arc.
void arctobeziers(zitem* arc, int n, zitem** list);
// A new straight line item when the cubic is straight, else none.
zitem* flatbeziertoline(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2,
                        const zcoord_tag* p3, int rulecode, int flag, int pointage);
// Closed chain of four Bezier items, counter-clockwise from the left middle.
zitem* ellipsebeziers(float xmin, float ymin, float xmax, float ymax, int rulecode);
void iellipsedt_impl(float scale, float extent, float a, float b, float tol, float* step,
                     int* count);
