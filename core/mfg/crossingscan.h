// The first item of a chain that one of a list of straight segments
// crosses, as the plain scan (every item against every segment, in order)
// answers it, found without trying every pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zitem;

// A segment from its start by its run (end minus start).
struct zscanseg {
  float startx, starty, sx, sy;
};

class zsegindex;

// The segments, indexed once for any number of searches: first answers
// the first of the items from place from on (lines; others are passed
// over) that a segment crosses by the plain scan's float test, at the
// first such segment: its place and the crossing point on it; false when
// none does. Pairs the test cannot pass are skipped through a grid of the
// segments' boxes and a table of their directions; values the skipping
// cannot vouch for (not finite, or too large to square) are tried pair by
// pair, and so is everything when indexed is false (for comparing).
class zcrossingscan {
 public:
  zcrossingscan(const std::vector<zscanseg>& segs, bool indexed = true);
  ~zcrossingscan();
  zcrossingscan(const zcrossingscan&) = delete;
  zcrossingscan& operator=(const zcrossingscan&) = delete;
  bool first(const std::vector<const zitem*>& items, size_t from, size_t* place, zcoord_tag* joint);

 private:
  const std::vector<zscanseg>& segs_;
  zsegindex* index_ = nullptr;
  std::vector<uint32_t> near_;
};
