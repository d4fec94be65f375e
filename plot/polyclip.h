// Polygons and closed outlines of lines, arcs and cubics cut to a convex
// outline, for the parts of image outlines that a clip outline or a plot
// extent leaves.
#pragma once

#include <vector>

struct zitem;

struct zclippoint {
  double x, y;
};

// Positive for a counter-clockwise polygon.
double polygonarea(const std::vector<zclippoint>& polygon);
void counterclockwise(std::vector<zclippoint>* polygon);
// The subject polygon (any simple polygon) cut to a convex clipper given
// counter-clockwise; empty when nothing is left.
std::vector<zclippoint> clippolygon(std::vector<zclippoint> subject, const std::vector<zclippoint>& clipper);
// An outline (a chain of lines and Beziers) as a polygon: line ends, arcs
// and Beziers sampled; false unless it has three finite points.
bool outlinepolygon(const zitem* path, std::vector<zclippoint>* out);

// A closed outline kept as its curves: straight pieces, circular arcs and
// cubics, so that the part of a curved outline inside a piece of an image
// is still curved when it is written.
struct zclipcurve {
  int kind;             // 0 straight, 1 arc, 2 cubic
  zclippoint p[4];      // ends p[0] and p[3]; the handles of a cubic p[1], p[2]
  zclippoint centre;    // arc
  double radius, a0, sweep;  // arc: start angle and signed sweep (radians)
};
using zcurveloop = std::vector<zclipcurve>;

// An outline (lines, arcs and Beziers) as its loops, one wherever an item
// does not start where the one before it ended: outer loops
// counter-clockwise, holes clockwise; false unless every point is finite
// and one loop has three points.
bool outlinecurveloops(const zitem* path, std::vector<zcurveloop>* loops);
// The loop cut to a convex clipper given counter-clockwise: the pieces
// outside are left out and the stretch of the clipper's edge between
// leaving and coming back in closes the gap; empty when nothing is left.
zcurveloop clipcurveloop(zcurveloop loop, const std::vector<zclippoint>& clipper);
// The polygon as a loop of straight pieces.
zcurveloop polygonloop(const std::vector<zclippoint>& polygon);
// Signed area (counter-clockwise positive) and extent of a loop, the
// curves counted exactly.
double curvelooparea(const zcurveloop& loop);
void curveloopextent(const zcurveloop& loop, double* x0, double* y0, double* x1, double* y1);
// The loop as new line, arc and Bezier items, end to end.
zitem* curveloopitems(const zcurveloop& loop);
// The line, arc and Bezier items of a list as curves, in list order.
zcurveloop itemcurves(const zitem* list);
