// The conversion of a B-spline of a drawing into core items: the core has
// no spline item. Degrees 2 and 3 give one cubic Bezier per knot span,
// degrees 4 to 7 a chain of arcs fitted to points of the curve, and spans
// that collapse to a point straight pieces.
#pragma once

struct zitem;

struct dxfsplinedata {
  int degree = 0;
  bool rational = false;
  int count = 0;              // control points
  const double* x = nullptr;  // control point coordinates, unscaled
  const double* y = nullptr;
  int nknots = 0;
  const double* knots = nullptr;
  int nweights = 0;           // 0, or count
  const double* weights = nullptr;
};

// Statuses left by convertSpline.
constexpr int kSplineHighDegree = 2;   // degree above 7: made, roughly
constexpr int kSplineRational = 3;     // rational: nothing made
constexpr int kSplineBadKnots = 4;     // knot count not degree + count + 1

// Appends the items (lines and arcs, or Beziers; rule codes and item
// numbers cleared) to the end of the list at *head. Returns the degree
// when items were made, else 0; *subdivisions is the arc fit's count (0
// unless it ran); *status is set to one of the codes above when it
// applies and left as it is otherwise.
//
// A rational spline is refused (status 3) unless weighted is set: then its
// points are taken on the rational curve and converted in the same way,
// for readers that have no other means of breaking it up.
int convertSpline(const dxfsplinedata& spline, float scale, zitem** head, int* subdivisions, int* status,
                  bool weighted = false);

// A spline of degree 1 is its control polygon: one straight line per knot
// span of non-zero length, between the span's two control points, appended
// to the list at *head (points that meet when scaled give none). Returns
// the number of lines made. Weights do not bend a polygon.
int explodelinearspline(const dxfsplinedata& spline, float scale, zitem** head);

// The group name of a spline's items before its counter: "SP" up to degree
// 3, else "S<degree - 1>A<subdivisions>C". out holds at least 32 bytes.
void splinegroupname(int result, int subdivisions, char* out);
