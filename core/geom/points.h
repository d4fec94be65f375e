// Points, vectors, angles and geometric lines: the small single-precision
// operations the whole geometry kernel stands on.
//
// Everything is 32-bit float in world units and radians; square roots and
// trigonometry run in double and are rounded back to float, so results are
// the same on every platform. Results go to caller-supplied outputs.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

// Two points are equal when both |dx| and |dy| are below this (strict).
constexpr float GEOMTOL = 0.005f;
// Half of GEOMTOL: an end point counts as lying on another line.
constexpr float TOUCHTOL = 0.0025f;
// A vector shorter than this has no direction (its angle is pi/2).
constexpr double ZEROLEN = 1e-6;
// Equal angles; a direction component counted as zero.
constexpr float ANGTOL = 1e-5f;

// The single-precision values of pi, 2 pi and pi/2. Where a double is
// compared, these widened values are used, never the exact double constants.
constexpr float PI_F = 3.1415927f;
constexpr float TWOPI_F = 6.2831855f;
constexpr float HALFPI_F = 1.5707964f;
// Exact double values, used only where the double twins say so.
constexpr double PI_D = 3.14159265358979323846;
constexpr double TWOPI_D = 6.28318530717958647692;

float realabs(float v);
float realsqrt(float v);                  // double sqrt, rounded
float ratan2(float y, float x);           // double atan2, rounded

// Distance rule: a difference below about a millionth of the other (plus a
// small floor) is ignored, so axis-parallel distances are exact.
float pointdistance(zcoord_tag a, zcoord_tag b);
bool withindist(zcoord_tag a, zcoord_tag b, float limit);  // limit > distance
bool samepoint(zcoord_tag a, zcoord_tag b);
// Unit vector from `from` to `to` and their distance; zero vector under 0.005.
void unitvecdist(zcoord_tag from, zcoord_tag to, zcoord_tag* unit, float* dist);
void makevector(zcoord_tag from, zcoord_tag to, zcoord_tag* out);  // to - from
float dotprod(zcoord_tag a, zcoord_tag b);
float icross_prod_impl(zcoord_tag a, zcoord_tag b);  // x1 y2 - y1 x2

// Length of (dx, dy) and its angle in [0, 2 pi); pi/2 under 1e-6.
void igetdistangle_impl(double dx, double dy, float* length, float* angle);
void distangle(zcoord_tag from, zcoord_tag to, float* dist, float* angle);
// The angle normalised to (-pi, pi].
float normangle(double a);
void angletovec(float angle, zcoord_tag* out);
void scalevec(float factor, float x, float y, zcoord_tag* out);
// Snaps an almost axis-parallel direction onto the axis (x tested first).
void snapaxisvec(float* x, float* y);
bool sameangle(float a, float b);         // within 1e-5 modulo 2 pi
bool sameangledeg(float a, float b);      // within 0.1 modulo 360
// point + length * (vx, vy)
void pointbyvec(zcoord_tag p, float vx, float vy, float length, zcoord_tag* out);
// point + dist * (cos, sin)(angle)
void icoordbyang_impl(zcoord_tag p, float dist, float angle, zcoord_tag* out);
// The point at distance d from the start along the line or arc (not clamped).
void ipointonline_impl(const zgeomline* line, float d, zcoord_tag* out);
// The point at distance d along a chain of line items, moved sideways by
// offset (positive: to the left of the direction of travel).
void pointalongoffset(const zitem* list, zcoord_tag* out, float d, float offset);
// Projection onto the unbounded line or full circle: nearest point, position
// along the line from its start, signed distance (left / outside positive).
void iprojpoint_impl(zcoord_tag p, const zgeomline* line, zcoord_tag* nearest, float* position,
                     float* sdist);
// Recomputes the sweep from the ends and centre; clockwise when direction < 0.
void calcarcangles(float direction, zgeomline* line);
// Radius, sweep and length of a line item's arc recomputed from ends and centre.
void refitarc(zitem* lineitem);
// Where the end tangents of an arc meet; the start of a straight line.
void tangentapex(const zgeomline* line, zcoord_tag* out);
// Points in the order p0, q0, p1, q1: lines p0-p1 and q0-q1; p0 when parallel.
void lineintersect(const zcoord_tag pts[4], zcoord_tag* out);
// 1 and the ends for lines, arrows, dimensions and Beziers; 0 otherwise
// (outputs untouched).
int itemendpts(const zitem* item, zcoord_tag* start, zcoord_tag* end);
// Start of the first item and end of the last item of a list.
void listendpoints(const zitem* list, zcoord_tag* start, zcoord_tag* end);
// Two reference points for labels of an item.
void itemlabelpoints(const zitem* item, zcoord_tag* first, zcoord_tag* second);

// Double-precision twins.
double dnormangle(double a);
void dunitvecdist(zdcoord_tag from, zdcoord_tag to, zdcoord_tag* unit, double* dist);
void dmakevector(zdcoord_tag from, zdcoord_tag to, zdcoord_tag* out);
double ddotprod(zdcoord_tag a, zdcoord_tag b);
bool dsamepoint(zdcoord_tag a, zdcoord_tag b);
void ddistangle(zdcoord_tag from, zdcoord_tag to, double* dist, double* angle);
void dpointbyvec(zdcoord_tag p, zdcoord_tag v, double s, zdcoord_tag* out);
