// Small geometry on the geometric lines of rule items that the special-rule
// code shares: points, tangents and left normals at a distance along a line
// or arc, parts of a line between two distances, and items made of them.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zitem;

zcoord_tag pointat(const zgeomline& g, float d);
// Unit tangent in the direction of travel at distance d.
zcoord_tag tangentat(const zgeomline& g, float d);
inline zcoord_tag leftof(zcoord_tag t) { return zcoord_tag{-t.y, t.x}; }
// The part of a line or arc between distances d0 and d1 from its start.
zgeomline partof(const zgeomline& g, float d0, float d1);
// A straight geometric line from a to b.
zgeomline straightline(zcoord_tag a, zcoord_tag b);
// The arc through a, m and b, or the straight line a-b when they are
// collinear.
zgeomline arcthrough(zcoord_tag a, zcoord_tag m, zcoord_tag b);
// The midpoint of a geometric line (an arc's point at half its sweep).
zcoord_tag midpointof(const zgeomline& g);
// A copy of a line item with the geometry, no bridges.
zitem* pieceof(const zitem* line, const zgeomline& g);

// A chain of line items seen as one axis: a point (x along, y to the left)
// maps to the point at distance x along the chain moved y along the left
// normal there; at the end of an item the next item's start tangent gives
// the normal.
class zchainmap {
 public:
  explicit zchainmap(const zitem* chain);
  float length() const { return total_; }
  zcoord_tag map(float x, float y) const;

 private:
  struct zpart {
    zgeomline g;
    float start;
  };
  std::vector<zpart> parts_;
  float total_ = 0.0f;
};
