// Polygons cut to a convex outline, for the parts of image outlines that a
// clip outline or a plot extent leaves.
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
// An outline as its loops, one wherever an item does not start where the
// one before it ended: outer loops counter-clockwise, holes clockwise;
// false unless every point is finite and one loop has three points.
bool outlinerings(const zitem* path, std::vector<std::vector<zclippoint>>* rings);
