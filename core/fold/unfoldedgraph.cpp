// The planar graph of cut and fold items on which the outlines of pieces and
// faces are walked: items split where they meet, ends joined into nodes, and
// at every node the walk takes the sharpest left turn so that the face on
// its left is closed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// One tolerance serves throughout: items no longer than this are dropped, ends closer than this
// share a node, and a cut must lie further than this from both ends of its item.
constexpr float kJoin = 0.005f;
constexpr float kPi = 3.14159265f;

zcoord_tag startof(const zitem* i) {
  const zgeomline& g = asline(i)->geom;
  return {g.startx, g.starty};
}
zcoord_tag endof(const zitem* i) {
  const zgeomline& g = asline(i)->geom;
  return {g.endx, g.endy};
}

// The bound of 1e7 also keeps the cell numbers in range: with node cells of 0.01 they stay near
// 1e9 and fit the 32 bits each has in a key. A negative radius marks a straight item, whose centre
// and sweep are not looked at.
bool finite(const zgeomline& g) {
  return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         std::fabs(g.startx) < 1e7f && std::fabs(g.starty) < 1e7f && std::fabs(g.endx) < 1e7f &&
         std::fabs(g.endy) < 1e7f && std::isfinite(g.length) &&
         (g.radius < 0 || (std::isfinite(g.centrex) && std::isfinite(g.centrey) && std::isfinite(g.sweep)));
}

// Direction of travel at p on the item going forward.
zcoord_tag tangentat(const zgeomline& g, zcoord_tag p) {
  // A radius of 0 is treated as straight too, since the arc formula divides by it. An item without
  // length gets an arbitrary unit direction instead of a division by zero.
  if (g.radius < 0 || !(g.radius > 0)) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::hypot(dx, dy);
    if (!(l > 0)) return {1, 0};
    return {dx / l, dy / l};
  }
  // The radius vector turned a quarter left: with the centre at the origin, radius 1 and p at (1,
  // 0), this gives (0, 1), the counterclockwise direction. A negative sweep travels the other way
  // and flips it.
  zcoord_tag t{(g.centrey - p.y) / g.radius, (p.x - g.centrex) / g.radius};
  if (g.sweep < 0) t = {-t.x, -t.y};
  return t;
}

// Signed curvature at the ends (left turning positive) for tie-breaking.
float curvature(const zgeomline& g) {
  if (g.radius < 0 || !(g.radius > 0)) return 0.0f;
  return g.sweep < 0 ? -1.0f / g.radius : 1.0f / g.radius;
}

// The item cut at the sorted positions (distances along it from its start).
void splitat(zitem* item, std::vector<float> at, std::vector<zitem*>* out) {
  std::sort(at.begin(), at.end());
  // The item itself becomes the first piece and copies become the later ones, so every piece, in
  // order of travel, passes to the output list and nothing is freed here.
  zitem* rest = item;
  float done = 0.0f;
  for (float d : at) {
    zgeomline& g = asline(rest)->geom;
    // Positions are measured from the start of the uncut item, but rest begins at the last cut.
    // With cuts at 4 and 7 on an item of length 10, the second lies 3 along the remaining 6.
    const float local = d - done;
    // Drops cuts that would leave a sliver, including the same meeting point recorded twice: 4.001
    // after a cut at 4 is only 0.001 along the rest.
    if (local < kJoin || local > g.length - kJoin) continue;
    zcoord_tag p{};
    ipointonline_impl(&g, local, &p);
    // The copy must be taken while rest still reaches its old end. Only then is rest shortened to
    // p and the copy made to start there.
    zitem* second = icopyitem_impl(rest);
    setgeomlineend(1, &p, &g);
    setgeomlineend(2, &p, &asline(second)->geom);
    out->push_back(rest);
    rest = second;
    done = d;
  }
  out->push_back(rest);
}

// Proper crossing of two straight items: the distance along a, or -1.
bool crossing(const zgeomline& a, const zgeomline& b, float* da, float* db) {
  const float rx = a.endx - a.startx, ry = a.endy - a.starty;
  const float sx = b.endx - b.startx, sy = b.endy - b.starty;
  const float den = rx * sy - ry * sx;
  // Parallel items have no single crossing; where they overlap, the end tests find the cuts.
  if (std::fabs(den) < 1e-9f) return false;
  const float qx = b.startx - a.startx, qy = b.starty - a.starty;
  const float t = (qx * sy - qy * sx) / den;
  const float u = (qx * ry - qy * rx) / den;
  // Touching at an end is left to the end tests. For a from (0, 0) to (10, 0) and b from (4, -3)
  // to (4, 5), den is 80, t is 0.4 and u is 0.375, so the cuts lie 4 along a and 3 along b.
  if (!(t > 0 && t < 1 && u > 0 && u < 1)) return false;
  *da = t * a.length;
  *db = u * b.length;
  return true;
}

}  // namespace

zplanargraph::~zplanargraph() {
  for (edge& e : edges) {
    zitem* i = e.item;
    idelitemlist_impl(&i);
  }
}

void zplanargraph::build(std::vector<zitem*> items, const std::vector<int>& foldof) {
  std::vector<int> tag;
  std::vector<zitem*> kept;
  for (size_t k = 0; k < items.size(); ++k) {
    zitem* i = items[k];
    if (i == nullptr) continue;
    // Taken out of any list, as the delete and extent calls work on whole lists and must see this
    // item alone.
    i->next = nullptr;
    if (i->type != ITEM_LINE || !finite(asline(i)->geom) || !(asline(i)->geom.length > kJoin)) {
      idelitemlist_impl(&i);
      continue;
    }
    kept.push_back(i);
    // Dropped items shift the positions, so the fold index is looked up by the input position and
    // stored beside the kept item. Items beyond the end of foldof lie on no fold.
    tag.push_back(k < foldof.size() ? foldof[k] : -1);
  }
  // Split points: ends on other items and crossings of straight items,
  // found through a grid of the items' extents.
  const size_t n = kept.size();
  std::vector<std::vector<float>> cuts(n);
  std::vector<zsize_tag> box(n);
  float span = 1.0f;
  for (size_t k = 0; k < n; ++k) {
    itemlistextent(kept[k], &box[k]);
    span = std::max(span, std::max(box[k].xmax - box[k].xmin, box[k].ymax - box[k].ymin));
  }
  float cell = 1.0f;
  {
    float total = 0.0f;
    for (size_t k = 0; k < n; ++k) total += std::max(box[k].xmax - box[k].xmin, box[k].ymax - box[k].ymin);
    // The mean larger extent, so that a typical item covers few cells: extents of 10, 2 and 3 give
    // cells of 5. The floor of 0.5 stops tiny items from making the grid too fine.
    cell = n > 0 ? std::max(0.5f, total / static_cast<float>(n)) : 1.0f;
  }
  std::unordered_map<int64_t, std::vector<int>, zcellhash> grid;
  // Sized for the items up front: rehashing while filling cost more than the lookups.
  grid.reserve(2 * n + 16);
  // The mask keeps a negative y, whose upper bits are all set, from disturbing the x half of the
  // key.
  auto key = [](int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); };
  for (size_t k = 0; k < n; ++k) {
    const int64_t x0 = static_cast<int64_t>(std::floor((box[k].xmin - kJoin) / cell));
    const int64_t x1 = static_cast<int64_t>(std::floor((box[k].xmax + kJoin) / cell));
    const int64_t y0 = static_cast<int64_t>(std::floor((box[k].ymin - kJoin) / cell));
    const int64_t y1 = static_cast<int64_t>(std::floor((box[k].ymax + kJoin) / cell));
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) continue;  // huge items are paired below by brute force
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) grid[key(x, y)].push_back(static_cast<int>(k));
  }
  // Works one way: it cuts a where b ends on it, so the ends of a on b need the call with the two
  // swapped. Crossings cut both items and are therefore recorded only for a < b.
  auto consider = [&](size_t a, size_t b) {
    if (a == b) return;
    const zsize_tag& A = box[a];
    const zsize_tag& B = box[b];
    if (A.xmin > B.xmax + kJoin || B.xmin > A.xmax + kJoin || A.ymin > B.ymax + kJoin || B.ymin > A.ymax + kJoin)
      return;
    // b's ends on a's interior.
    const zcoord_tag ends[2] = {startof(kept[b]), endof(kept[b])};
    const zgeomline& ga = asline(kept[a])->geom;
    for (const zcoord_tag& p : ends) {
      zcoord_tag near{};
      float pos = 0, dist = 1e10f;
      if (!projpointitem(p, kept[a], &near, &pos, &dist)) continue;
      // An end at (6, 0.002) cuts an item running from (0, 0) to (10, 0) at 6. An end that meets
      // the end of a needs no cut, as nodeat joins the two.
      if (std::fabs(dist) < kJoin && pos > kJoin && pos < ga.length - kJoin) cuts[a].push_back(pos);
    }
    if (a < b && ga.radius < 0 && asline(kept[b])->geom.radius < 0) {
      float da = 0, db = 0;
      if (crossing(ga, asline(kept[b])->geom, &da, &db)) {
        cuts[a].push_back(da);
        cuts[b].push_back(db);
      }
    }
  };
  // Holds the last a for which each b was handled. Items covering several shared cells turn up
  // repeatedly, and storing a instead of a flag saves clearing the list in each round.
  std::vector<int> seen(n, -1);
  for (size_t a = 0; a < n; ++a) {
    const int64_t x0 = static_cast<int64_t>(std::floor((box[a].xmin - kJoin) / cell));
    const int64_t x1 = static_cast<int64_t>(std::floor((box[a].xmax + kJoin) / cell));
    const int64_t y0 = static_cast<int64_t>(std::floor((box[a].ymin - kJoin) / cell));
    const int64_t y1 = static_cast<int64_t>(std::floor((box[a].ymax + kJoin) / cell));
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
      for (size_t b = 0; b < n; ++b) {
        consider(a, b);
        if (b < a) consider(b, a);
      }
      continue;
    }
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        auto it = grid.find(key(x, y));
        if (it == grid.end()) continue;
        for (int b : it->second) {
          if (seen[b] == static_cast<int>(a)) continue;
          seen[b] = static_cast<int>(a);
          consider(a, static_cast<size_t>(b));
          // The pair's crossing is found from the lower index only; the
          // other order's end test still needs a run.
          if (static_cast<size_t>(b) < a) {
            const zcoord_tag ends[2] = {startof(kept[a]), endof(kept[a])};
            const zgeomline& gb = asline(kept[b])->geom;
            for (const zcoord_tag& p : ends) {
              zcoord_tag near{};
              float pos = 0, dist = 1e10f;
              if (!projpointitem(p, kept[b], &near, &pos, &dist)) continue;
              if (std::fabs(dist) < kJoin && pos > kJoin && pos < gb.length - kJoin) cuts[b].push_back(pos);
            }
          }
        }
      }
  }
  // Pieces and nodes.
  std::unordered_map<int64_t, std::vector<int>, zcellhash> nodecells;
  nodecells.reserve(2 * n + 16);
  // Finds or adds the node of a point. The cells are twice the join distance wide, so a match may
  // lie across a border but never beyond the neighbouring cells. A node keeps the position of its
  // first point, and the items' own ends are not moved to it.
  auto nodeat = [&](zcoord_tag p) {
    const int64_t cx = static_cast<int64_t>(std::floor(p.x / 0.01f));
    const int64_t cy = static_cast<int64_t>(std::floor(p.y / 0.01f));
    for (int64_t x = cx - 1; x <= cx + 1; ++x)
      for (int64_t y = cy - 1; y <= cy + 1; ++y) {
        auto it = nodecells.find(key(x, y));
        if (it == nodecells.end()) continue;
        for (int m : it->second)
          if (std::fabs(nodes[m].x - p.x) < kJoin && std::fabs(nodes[m].y - p.y) < kJoin) return m;
      }
    nodes.push_back(p);
    // Has to grow together with nodes, as both are indexed by the node number.
    out.emplace_back();
    const int m = static_cast<int>(nodes.size()) - 1;
    nodecells[key(cx, cy)].push_back(m);
    return m;
  };
  for (size_t k = 0; k < n; ++k) {
    std::vector<zitem*> parts;
    splitat(kept[k], cuts[k], &parts);
    for (zitem* p : parts) {
      edge e;
      e.item = p;
      e.fold = tag[k];
      e.from = nodeat(startof(p));
      e.to = nodeat(endof(p));
      const int id = static_cast<int>(edges.size());
      edges.push_back(e);
      // Edge 3 is entered as half-edge 6 at its start and 7 at its end. A closed item has both at
      // the same node.
      out[e.from].push_back(2 * id);
      out[e.to].push_back(2 * id + 1);
    }
  }
}

int zplanargraph::nexthalf(int h) const {
  const edge& e = edges[h >> 1];
  const zgeomline& g = asline(e.item)->geom;
  const int at = halfto(h);
  // Direction of arrival.
  zcoord_tag din{};
  float kin = 0.0f;
  if (h & 1) {
    // A backward half-edge arrives at the item's start, so the forward tangent there is turned
    // round.
    zcoord_tag t = tangentat(g, {g.startx, g.starty});
    din = {-t.x, -t.y};
    kin = -curvature(g);
  } else {
    din = tangentat(g, {g.endx, g.endy});
    kin = curvature(g);
  }
  (void)kin;
  int best = -1;
  float bestturn = -10.0f, bestk = -1e30f;
  for (int o : out[at]) {
    // Only the opposite half is skipped. A closed item's own half-edge stays a candidate, so a
    // circle alone on its node is followed by itself.
    if ((o >> 1) == (h >> 1) && (o & 1) != (h & 1)) continue;  // straight back
    const zgeomline& go = asline(edges[o >> 1].item)->geom;
    zcoord_tag dout{};
    float kout = 0.0f;
    if (o & 1) {
      zcoord_tag t = tangentat(go, {go.endx, go.endy});
      dout = {-t.x, -t.y};
      kout = -curvature(go);
    } else {
      dout = tangentat(go, {go.startx, go.starty});
      kout = curvature(go);
    }
    // The signed angle from arrival to departure, left positive: arriving along (1, 0), leaving
    // along (0, 1) gives about 1.57, straight on 0 and (0, -1) about -1.57, so the first is taken.
    const float turn = std::atan2(din.x * dout.y - din.y * dout.x, din.x * dout.x + din.y * dout.y);
    // Items leaving in the same direction are told apart by their bend: a left arc of radius 5 has
    // curvature 0.2 and wins over a straight line with 0.
    if (turn > bestturn + 1e-5f || (std::fabs(turn - bestturn) <= 1e-5f && kout > bestk)) {
      best = o;
      bestturn = turn;
      bestk = kout;
    }
  }
  if (best < 0) return h ^ 1;  // a dead end: come back along the same item
  return best;
}

// Floods from each node not yet numbered. Every edge is listed at both its ends, so its direction
// does not matter.
std::vector<int> zplanargraph::nodeparts(int* parts) const {
  std::vector<int> part(nodes.size(), -1);
  int n = 0;
  for (size_t k = 0; k < nodes.size(); ++k) {
    if (part[k] >= 0) continue;
    std::vector<int> stack{static_cast<int>(k)};
    part[k] = n;
    while (!stack.empty()) {
      const int m = stack.back();
      stack.pop_back();
      for (int o : out[m]) {
        const int t = halfto(o);
        if (part[t] < 0) {
          // Numbered when pushed, not when popped, so that no node is stacked twice.
          part[t] = n;
          stack.push_back(t);
        }
      }
    }
    ++n;
  }
  if (parts != nullptr) *parts = n;
  return part;
}

std::vector<int> zplanargraph::walkface(int h) const {
  std::vector<int> walk;
  // A walk can use each half-edge once, two per edge. A longer one has entered a loop that does
  // not contain h and would never end.
  const size_t limit = 2 * edges.size() + 2;
  int cur = h;
  do {
    walk.push_back(cur);
    if (walk.size() > limit) return {};
    cur = nexthalf(cur);
  } while (cur != h);
  return walk;
}

// The graph keeps its own items and the caller owns the copies. An empty walk gives a null chain,
// and a dead end appears twice, once in each direction.
zitem* zplanargraph::facechain(const std::vector<int>& walk) const {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int h : walk) {
    zitem* c = icopyitem_impl(edges[h >> 1].item);
    // Reversed so that each copy starts where the one before it ends.
    if (h & 1) reverseitem(c);
    appenditemtail(c, &head, &tail);
  }
  return head;
}
