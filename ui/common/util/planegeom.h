// Plane geometry of the mouse-driven tools and prompts: distances, angles
// and construction points in world coordinates, all with the same
// tolerances so that every tool compares points and directions alike.
// Angles are radians; trigonometry is done in double and rounded back.
#pragma once

#include "app/worldtypes.h"

constexpr float kPointTolerance = 0.005f;
constexpr float kAngleTolerance = 0.00001f;
constexpr float kFineTolerance = 0.0001f;
constexpr float kAxisRatio = 0.000001f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalvesPi = 4.712389f;
constexpr float kFullTurn = 6.2831855f;

float Distance2D(const CCoord& p, const CCoord& q);
float Distance2DInt(const qb::winpoint& p, const qb::winpoint& q);
float DotProduct2D(const CCoord& u, const CCoord& v);
bool NearlyEqual(float a, float b);
bool NearlyEqualFine(float a, float b);
bool PointsEqual(const CCoord& p, const CCoord& q);
// The unit direction from p to q, (0, 0) for points closer than the
// point tolerance; length gets their distance.
CCoord UnitVector(const CCoord& p, const CCoord& q, float* length);

// Equal, or a full turn apart.
bool AnglesEqual(float a, float b);
// The direction from p to q in [0, 2 pi); nearly vertical and nearly
// horizontal directions snap to the axes. Equal points give half pi.
float VectorAngle(const CCoord& p, const CCoord& q);
float ReverseAngle(float a);
// In (-pi, pi].
float NormalizeAngleSigned(float a);
// In [0, 2 pi).
float NormalizeAngle(float a);

// Where the line through p at angle a meets the one through q at angle b;
// parallel lines set the flag and give p.
CCoord IntersectLinesByAngle(const CCoord& p, float a, const CCoord& q, float b, bool* parallel);
// The corner of a right-angled path from p1 to p2 whose second leg runs
// through p2 at the angle.
CCoord RightAngleCorner(const CCoord& p1, const CCoord& p2, float angle);
CCoord CirclePointAtDy(const CCoord& centre, float r, float dy, int side);
CCoord CirclePointAtDx(const CCoord& centre, float r, float dx, int side);
// Of the two points at distance d along the angle, the one nearer the
// reference (the minus one on a tie).
CCoord PointAlongNearer(const CCoord& p, float angle, float d, const CCoord& reference);
CCoord LinePointAtDx(const CCoord& p, float angle, float d);
CCoord LinePointAtDy(const CCoord& p, float angle, float d);
