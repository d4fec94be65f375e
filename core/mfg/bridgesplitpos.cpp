/*
 * Finds where a rule can be split so that a bridge or nick of a new width gets a piece of its own.
 * The path runs from the nearest existing element to the free stretch around the point, then to
 * two split positions inside that stretch, and last to a check that moves each split off the
 * elements of the other kind. Nearly all decisions are made on distances along the rule, with
 * points projected onto it first. Gap codes 1, 2 and 3 tell which ends of the stretch are bounded
 * by an element, and the code decides which outputs are meaningful.
 */
#include "core/mfg/bridgesplitpos.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/points.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"

namespace {

// The expanded record is big: one on the heap per use, with explicit
// bridge centres for the item's length.
std::unique_ptr<zbridgedata> explicitbridges(const zitem* item) {
  auto rec = std::make_unique<zbridgedata>();
  expandbridges(item, rec.get());
  return rec;
}

bool isline(const zitem* item) { return item != nullptr && item->type == ITEM_LINE; }

const zgeomline& geomof(const zitem* item) { return static_cast<const zlineitem*>(item)->geom; }

// Reduces a point to its distance along the rule, the inverse of pointat for a point on the rule.
float along(const zgeomline& g, zcoord_tag p) {
  zcoord_tag foot{};
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(p, &g, &foot, &pos, &sd);
  return pos;
}

zcoord_tag pointat(const zgeomline& g, float d) {
  zcoord_tag p{};
  ipointonline_impl(&g, d, &p);
  return p;
}

// Brings a point back onto the rule; the midpoint of two points on an arc lies off the arc.
zcoord_tag projected(const zgeomline& g, zcoord_tag p) { return pointat(g, along(g, p)); }

zcoord_tag midpoint(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// These are rule type codes; 253 and 254 are unrelated to the bridge counts of the same value in
// encodeendbridges.
bool iscrease(int code) {
  switch (code) {
    case 2: case 5: case 6: case 15: case 223: case 224: case 253: case 254: case 255: return true;
    default: return false;
  }
}

// The result counts from 1 over the whole list, skipped elements included, so callers can index
// the centres with it less one. 0 doubles as "nothing yet", and the strict comparison keeps the
// first of equals.
template <class Skip>
int nearestcentre(const zgeomline& g, const float* centres, int count, zcoord_tag point, zcoord_tag* found,
                  Skip skip) {
  int best = 0;
  float bestdist = 0.0f;
  zcoord_tag bestpoint{};
  for (int i = 0; i < count; ++i) {
    if (skip(i)) continue;
    const zcoord_tag c = pointat(g, centres[i]);
    const float d = pointdistance(c, point);
    if (best == 0 || d < bestdist) {
      best = i + 1;
      bestdist = d;
      bestpoint = c;
    }
  }
  if (best != 0 && found != nullptr) *found = bestpoint;
  return best;
}

// The free stretch around the point between the elements at the centres
// (count of them, nearest the given one) with half width w.
int gaparound(const zgeomline& g, const float* centres, int count, int nearest, float w, zcoord_tag point,
              zcoord_tag* gapstart, zcoord_tag* gapend) {
  if (nearest <= 0) return 0;
  const int b = nearest - 1;
  const zcoord_tag centre = pointat(g, centres[b]);
  // Centres 20, 50 and 80 with half width 1: a point at 60 is beyond its nearest centre 50 and
  // gets 51 to 79, code 3. At 45 it gets 21 to 49. At 90 only the start 81 is set, code 1, and at
  // 10 only the end 19, code 2. The open side is left as the caller set it.
  if (liesbeyond(&g, centre, {g.startx, g.starty}, point)) {
    if (gapstart != nullptr) *gapstart = pointat(g, centres[b] + w);
    if (b == count - 1) return 1;
    if (gapend != nullptr) *gapend = pointat(g, centres[b + 1] - w);
    return 3;
  }
  if (gapend != nullptr) *gapend = pointat(g, centres[b] - w);
  if (b == 0) return 2;
  if (gapstart != nullptr) *gapstart = pointat(g, centres[b - 1] + w);
  return 3;
}

int addsplitpos(int kind, const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                zcoord_tag* position2) {
  if (!isline(item)) return 0;
  auto rec = explicitbridges(item);
  const bool bridge = kind == 1;
  const int count = bridge ? rec->count : rec->nickcount;
  const float existing = bridge ? rec->width : rec->nickwidth;
  // An element of the same width can join the existing record, so no split is proposed.
  if (count <= 0 || std::fabs(existing - width) < 0.005f) return 0;
  zcoord_tag g1{}, g2{};
  const int code = bridge ? bridgegap(item, point, &g1, &g2) : nickgap(item, point, &g1, &g2);
  if (code == 0) return 0;
  return calcsplitpos(kind, position1, position2, point, g1, g2, item, code, width);
}

}  // namespace

int igetnearestbridge_impl(const zitem* item, zcoord_tag point, zcoord_tag* found) {
  if (!isline(item)) return 0;
  auto rec = explicitbridges(item);
  const int count = std::min<int>(rec->count, kMaxBridges);
  return nearestcentre(geomof(item), rec->centres, count, point, found, [](int) { return false; });
}

int igetnearestnick_impl(const zitem* item, zcoord_tag point, zcoord_tag* found, int all) {
  if (!isline(item)) return 0;
  auto rec = explicitbridges(item);
  const int count = std::min<int>(rec->nickcount, kMaxNicks);
  const zgeomline& g = geomof(item);
  // Only the nearest-nick query with all at 0 passes over end nicks, and only on these rule types.
  const bool ends = all == 0 && iscrease(static_cast<const zitemhdr*>(item)->typecode);
  const zbridgedata* r = rec.get();
  return nearestcentre(g, r->nickcentres, count, point, found, [&](int i) {
    if (!ends) return false;
    const float half = (r->varying != 0 ? r->nickwidths[i] : r->nickwidth) / 2.0f;
    // A nick of width 2 counts as standing on the start when its centre is below 1.005; the last
    // nick is tested the same way against the rule's end.
    if (i == 0 && r->nickcentres[i] < half + 0.005f) return true;
    return i == count - 1 && r->nickcentres[i] > g.length - half - 0.005f;
  });
}

bool liesbeyond(const zgeomline* g, zcoord_tag reference, zcoord_tag start, zcoord_tag point) {
  const float a = along(*g, reference), s = along(*g, start), p = along(*g, point);
  // Equal distances do not count as beyond, so a point exactly on a centre is treated as lying
  // before it.
  return std::fabs(s - p) > std::fabs(s - a);
}

int bridgegap(const zitem* item, zcoord_tag point, zcoord_tag* gapstart, zcoord_tag* gapend) {
  if (!isline(item)) return 0;
  const int b = igetnearestbridge_impl(item, point, nullptr);
  if (b == 0) return 0;
  auto rec = explicitbridges(item);
  return gaparound(geomof(item), rec->centres, std::min<int>(rec->count, kMaxBridges), b, rec->width / 2.0f, point,
                   gapstart, gapend);
}

int nickgap(const zitem* item, zcoord_tag point, zcoord_tag* gapstart, zcoord_tag* gapend) {
  if (!isline(item)) return 0;
  // End nicks are included here, even on a crease, because they bound the free stretch like the
  // others.
  const int b = igetnearestnick_impl(item, point, nullptr, 1);
  if (b == 0) return 0;
  auto rec = explicitbridges(item);
  return gaparound(geomof(item), rec->nickcentres, std::min<int>(rec->nickcount, kMaxNicks), b,
                   rec->nickwidth / 2.0f, point, gapstart, gapend);
}

void placesplitpos(zcoord_tag* position, int* code, zcoord_tag rangestart, zcoord_tag rangeend, int kind,
                   const zitem* item) {
  if (position == nullptr || code == nullptr || !isline(item)) return;
  const zgeomline& g = geomof(item);
  // Preset to the rule's ends, since the gap functions leave the open side of a stretch untouched.
  zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  const int gap = kind == 1 ? nickgap(item, *position, &s, &e) : bridgegap(item, *position, &s, &e);
  if (gap == 0) return;
  auto rec = explicitbridges(item);
  // a is the clearance a split needs and b the half width of the elements to avoid. For nicks they
  // are equal; for bridges the clearance is only an eighth of the width.
  const float a = kind == 1 ? rec->nickwidth / 2.0f : rec->width / 8.0f;
  const float b = kind == 1 ? rec->nickwidth / 2.0f : rec->width / 2.0f;
  const float x = along(g, *position);
  // Already clear of the neighbours on both sides, so the position is kept as proposed.
  if (x >= along(g, s) + a && x <= along(g, e) - a) return;
  // The stretches between the other kind's elements, within the range.
  const float r1 = along(g, rangestart), r2 = along(g, rangeend);
  // The range may be given in either direction, so its ends are sorted.
  const float lo = std::fmin(r1, r2), hi = std::fmax(r1, r2);
  const float* centres = kind == 1 ? rec->nickcentres : rec->centres;
  const int n = kind == 1 ? std::min<int>(rec->nickcount, kMaxNicks) : std::min<int>(rec->count, kMaxBridges);
  bool have = false;
  float best = 0.0f;
  // n elements leave n + 1 stretches, cut to the range. With nicks of width 2 at 30 and 50, range
  // 20 to 60 and a split at 30.5, the middles are 24.5, 40 and 55.5; 24.5 is nearest and is taken.
  for (int k = 0; k <= n; ++k) {
    float from = k == 0 ? lo : centres[k - 1] + b;
    float to = k == n ? hi : centres[k] - b;
    from = std::fmax(from, lo);
    to = std::fmin(to, hi);
    if (!(to - from > 2.0f * a)) continue;
    const float mid = (from + to) / 2.0f;
    if (!have || std::fabs(mid - x) < std::fabs(best - x)) {
      have = true;
      best = mid;
    }
  }
  if (have && std::fabs(best - x) < hi - lo) {
    *position = pointat(g, best);
  } else {
    *code = -1;
  }
}

int calcsplitpos(int kind, zcoord_tag* position1, zcoord_tag* position2, zcoord_tag point, zcoord_tag gapstart,
                 zcoord_tag gapend, const zitem* item, int gapcode, float width) {
  if (position1 == nullptr || position2 == nullptr || !isline(item)) return -1;
  const zgeomline& g = geomof(item);
  *position1 = {g.startx, g.starty};
  *position2 = {g.endx, g.endy};
  // Until here the positions are the rule's ends; with code 1 or 2 the side without a neighbour
  // keeps that value.
  auto rec = explicitbridges(item);
  const bool bridge = kind == 1;
  // m1 is the margin kept from the existing elements, m2 the one kept from the new element: an
  // eighth of a bridge's width or half a nick's.
  const float m1 = bridge ? rec->width / 8.0f : rec->nickwidth / 2.0f;
  const float m2 = bridge ? width / 8.0f : width / 2.0f;
  const float dq = along(g, point);
  const zcoord_tag p1 = pointat(g, dq - width / 2.0f), p2 = pointat(g, dq + width / 2.0f);
  const float d1 = dq - width / 2.0f, d2 = dq + width / 2.0f;
  const bool first = gapcode == 1 || gapcode == 3, second = gapcode == 2 || gapcode == 3;
  // On an open side nothing is split, so the new element itself has to end at least its margin
  // before the rule's end; code 2 tests the start likewise.
  if (gapcode == 1 && d2 >= g.length - m2) return -1;
  if (gapcode == 2 && d1 <= m2) return -1;
  if (first) *position1 = projected(g, midpoint(gapstart, p1));
  if (second) *position2 = projected(g, midpoint(gapend, p2));
  if (gapcode == 3) {
    // The nearer split mirrored about the point, so the new element's
    // piece lies centred on it.
    const float e1 = dq - along(g, *position1), e2 = along(g, *position2) - dq;
    // Free stretch 21 to 79, point 40 and width 4 give first splits at 29.5 and 60.5. The nearer
    // is 10.5 away, so the second becomes 50.5 and the piece is centred on 40.
    if (e1 < e2) *position2 = pointat(g, along(g, *position1) + 2.0f * e1);
    if (e1 > e2) *position1 = pointat(g, along(g, *position2) - 2.0f * e2);
  }
  if (first) {
    const float at = along(g, *position1);
    // The split must lie strictly between the neighbour and the new element with both margins
    // kept. On failure the positions hold provisional values, so the code has to be checked before
    // they are used.
    if (!(at > along(g, gapstart) + m1 && at < d1 - m2)) return -1;
  }
  if (second) {
    const float at = along(g, *position2);
    if (!(at > d2 + m2 && at < along(g, gapend) - m1)) return -1;
  }
  int code = gapcode;
  // The range stops at the new element's edge, so avoiding the other kind cannot push a split into
  // it. A split moved here is not mirrored again, and the piece may then be off centre.
  if (first) placesplitpos(position1, &code, gapstart, p1, kind, item);
  // Skipped once the first split has failed, as the result is -1 either way.
  if (second && code != -1) placesplitpos(position2, &code, p2, gapend, kind, item);
  return code;
}

int iGetAddBridgeSplitPos_impl(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                               zcoord_tag* position2) {
  // Kind 1 works on the bridges and treats nicks as the obstacles.
  return addsplitpos(1, item, point, width, position1, position2);
}

int iGetAddNickSplitPos_impl(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                             zcoord_tag* position2) {
  // Kind 2 swaps the roles: the free stretch lies between nicks and the splits are kept off the
  // bridges.
  return addsplitpos(2, item, point, width, position1, position2);
}
