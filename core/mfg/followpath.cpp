// The path follower: a pen walk over the lines and arcs of a section. The
// walk state is one module-level record (one walk at a time); the near items
// are copies gathered over a cached box a few units wider than the current
// item, so a walk through a dense drawing searches the tree only when it
// leaves that box.
#include "core/mfg/followpath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemshapes.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/mfg/looppools.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "korvid/viewmarkers.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;

struct zcross {
  zcoord_tag pa;  // on the current item
  float posa;
  zcoord_tag pb;  // on the candidate
  float posb;
};

// The crossings of two items: at most six are ever listed (two
// intersections, four ends within reach) before they are cut to two, so
// they live in place, without a vector's growth check and call on each.
struct zcrosses {
  static constexpr size_t kMost = 8;
  zcross v[kMost];
  size_t n = 0;
  void clear() { n = 0; }
  void push_back(const zcross& c) {
    if (n < kMost) v[n++] = c;
  }
  void assign(std::initializer_list<zcross> l) {
    n = 0;
    for (const zcross& c : l) push_back(c);
  }
  size_t size() const { return n; }
  zcross& operator[](size_t k) { return v[k]; }
  zcross& front() { return v[0]; }
  zcross& back() { return v[n - 1]; }
  zcross* begin() { return v; }
  zcross* end() { return v + n; }
  const zcross* begin() const { return v; }
  const zcross* end() const { return v + n; }
};

struct zjunction {
  zgeomline g;          // the candidate's geometry (a flat arc as its chord)
  const zlineitem* src;  // its near copy (attributes and bridges)
  zcoord_tag oncur;
  float poscur;
  zcoord_tag oncand;
  float poscand;
};

struct zpathstate {
  zenviron env;
  const zseldata* filter;
  int side, mode;
  float tol;
  zcoord_tag end;
  zcoord_tag startdir;
  std::vector<zlineitem*> nearitems;  // owned copies
  // The rank in the table of near items of each plain line among them, -1
  // for the others (pieces of Beziers, stand-ins, items found by a search).
  std::vector<int64_t> nearrank;
  std::vector<const zlineitem*> cons;  // those standing in for construction items
  // The near items' candidate geometries with their extents and kinds, in
  // their order, made for the near items of generation boxedgen: a window
  // holds more items the denser the drawing, and the junction search passes
  // over those that cannot meet the current item by their boxes alone, then
  // reads the others from here side by side rather than from each copy.
  struct zcandidate {
    zsize_tag box;
    zgeomline g;
    bool con;
  };
  std::vector<zcandidate> nearcands;
  // The boxes again, packed: every step tests each of them against its
  // reach, and few pass in a dense window.
  std::vector<zsize_tag> nearboxes;
  uint64_t neargen = 0, boxedgen = 0;
  // Scratch of the gathering, kept from window to window.
  std::vector<zitem*> handed;
  std::vector<int64_t> handedrank;
  std::vector<zlineitem*> blocked;
  std::vector<int64_t> blockedrank;
  std::vector<size_t> blockstart;
  zsize_tag cache;
  bool cached;
  int searches;  // window searches of this walk
  uint64_t walked;  // nodes those searches walked
  float direction;
  // The search circle of the step in hand, if any.
  bool circle;
  zcoord_tag circlecentre;
  float circleradius;
  const zitem* circleon;   // the result item it starts on
  float circleonpos;       // and where along it
  const zitem* result;     // the result list so far
  // The result list's items in order, extended as the walk appends: the
  // list only grows during a walk, so each search circle reads it from the
  // end without a pass over the whole path.
  std::vector<const zitem*> pathitems;
  // The same items by the cells of a grid their boxes cover (items over
  // many cells kept apart), so that a point is tested against the few path
  // items near it; indexed up to pathindexed. Each entry keeps its item's
  // box widened past what the test can accept, so that a point outside it
  // is passed over without reading the item.
  struct zpathentry {
    zsize_tag near;
    const zitem* item;
  };
  std::unordered_map<uint64_t, std::vector<zpathentry>> pathcells;
  std::vector<const zitem*> pathwide;
  size_t pathindexed = 0;
  float pathcell = 1.0f;
  // The current item stands in for a construction item, whose whole
  // geometry it keeps.
  bool curcon;
  zgeomline conwhole;
};

zpathstate ps;

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }
zcoord_tag gstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag gend(const zgeomline& g) { return {g.endx, g.endy}; }
bool isarc(const zgeomline& g) { return g.radius > 0.0f; }
bool closedcircle(const zgeomline& g, float tol) { return isarc(g) && g.length + tol > kTwoPi * g.radius; }

float wrapangle(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a <= -kPi) a += kTwoPi;
  return a;
}

zcoord_tag pointat(const zgeomline& g, float d) {
  zcoord_tag p;
  ipointonline_impl(&g, d, &p);
  return p;
}

// atan2 of an arc's start about its centre. The junction search measures
// many points against one arc (a search circle against every candidate
// near it), so the last answer is kept for the same arguments, bit for bit.
float startangle(float y, float x) {
  static uint32_t lasty = 0, lastx = 0;
  static float last = 0.0f;
  static bool held = false;
  uint32_t by, bx;
  std::memcpy(&by, &y, sizeof by);
  std::memcpy(&bx, &x, sizeof bx);
  if (!held || by != lasty || bx != lastx) {
    last = std::atan2(y, x);
    lasty = by;
    lastx = bx;
    held = true;
  }
  return last;
}

// Distance of a point from an arc's circle, as posalong gives it: a test
// that rejects by it alone, before the angle, rejects exactly what posalong
// would.
float arcoffset(const zgeomline& g, zcoord_tag p) { return std::fabs(dist(p, {g.centrex, g.centrey}) - g.radius); }

// Position along the line or arc (arc length from the start in the sweep's
// sense) of a point's projection, with its distance from the geometry.
float posalong(const zgeomline& g, zcoord_tag p, float* d = nullptr) {
  if (!isarc(g)) {
    if (!(g.length > 0.0f)) {
      if (d != nullptr) *d = dist(p, gstart(g));
      return 0.0f;
    }
    const float ux = (g.endx - g.startx) / g.length, uy = (g.endy - g.starty) / g.length;
    const float dx = p.x - g.startx, dy = p.y - g.starty;
    if (d != nullptr) *d = std::fabs(dx * uy - dy * ux);
    return dx * ux + dy * uy;
  }
  const float a0 = startangle(g.starty - g.centrey, g.startx - g.centrex);
  const float a = std::atan2(p.y - g.centrey, p.x - g.centrex);
  float delta = g.sweep >= 0.0f ? a - a0 : a0 - a;
  delta = std::fmod(delta, kTwoPi);
  if (delta < 0.0f) delta += kTwoPi;
  if (delta * g.radius > kTwoPi * g.radius - 1e-4f) delta = 0.0f;
  if (d != nullptr) *d = arcoffset(g, p);
  return delta * g.radius;
}

zcoord_tag tangent(const zgeomline& g, zcoord_tag p) {
  float x, y;
  if (!isarc(g)) {
    if (!(g.length > 1e-6f)) return {0.0f, 1.0f};
    x = (g.endx - g.startx) / g.length;
    y = (g.endy - g.starty) / g.length;
  } else {
    x = (g.centrey - p.y) / g.radius;
    y = (p.x - g.centrex) / g.radius;
    if (g.sweep < 0.0f) {
      x = -x;
      y = -y;
    }
  }
  const float n = std::hypot(x, y);
  if (n < 1e-6f) return {0.0f, 1.0f};
  return {x / n, y / n};
}

float angleof(zcoord_tag t) {
  float a = std::atan2(t.y, t.x);
  if (a < 0.0f) a += kTwoPi;
  return a;
}

// The part of the geometry between two positions (d0 < d1).
zgeomline subgeom(const zgeomline& g, float d0, float d1) {
  zgeomline r = g;
  const zcoord_tag a = pointat(g, d0), b = pointat(g, d1);
  r.startx = a.x;
  r.starty = a.y;
  r.endx = b.x;
  r.endy = b.y;
  r.length = d1 - d0;
  if (isarc(g)) r.sweep = std::copysign(r.length / g.radius, g.sweep);
  return r;
}

zgeomline reversedgeom(const zgeomline& g) {
  zgeomline r = g;
  std::swap(r.startx, r.endx);
  std::swap(r.starty, r.endy);
  r.sweep = -g.sweep;
  return r;
}

// A full circle of the geometry's circle from the point.
zgeomline circlefrom(const zgeomline& g, zcoord_tag p, bool backwards) {
  zgeomline r = g;
  r.startx = r.endx = p.x;
  r.starty = r.endy = p.y;
  r.length = kTwoPi * g.radius;
  r.sweep = (backwards ? -1.0f : 1.0f) * std::copysign(kTwoPi, g.sweep);
  return r;
}

// The candidate geometry walked from the position: forwards to its end,
// backwards to its start.
zgeomline walkfrom(const zgeomline& g, float pos, bool backwards, float tol) {
  if (closedcircle(g, tol)) return circlefrom(g, pointat(g, pos), backwards);
  if (!backwards) return subgeom(g, pos, g.length);
  return reversedgeom(subgeom(g, 0.0f, pos));
}

// Flat or tiny arcs are taken as their chord.
zgeomline candidategeom(const zgeomline& g) {
  if (!isarc(g)) return g;
  const float sag = g.length * g.length / (8.0f * g.radius);
  if (g.radius < kSame || (sag < kSame + 0.000005f * g.radius && std::fabs(g.sweep) < kPi)) {
    zgeomline r = g;
    r.radius = -1.0f;
    r.centrex = r.centrey = r.sweep = 0.0f;
    r.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return r;
  }
  return g;
}

void setgeom(zlineitem* l, const zgeomline& g) { l->geom = g; }

float curvature(const zgeomline& g) {
  if (!isarc(g)) return 0.0f;
  const float r = g.radius;
  const float k = r <= 1.0f ? 2.0f - r : 1.0f / r;
  return g.sweep < 0.0f ? -k : k;
}

float pseudoangle(float x, float y) {
  if (y >= 0.0f) return x >= 0.0f ? 1.0f + y - x : 3.0f - y - x;
  return x <= 0.0f ? 5.0f - y + x : 7.0f + y + x;
}

float turnvalue(zcoord_tag t, zcoord_tag u, int side) {
  const float cross = t.x * u.y - t.y * u.x, dot = t.x * u.x + t.y * u.y;
  return side == 0 ? pseudoangle(-dot, cross) : pseudoangle(-dot, -cross);
}

// ------------------------------------------------------------ near items

void sparecopy(zlineitem* l, int64_t rank);

void freenear() {
  const bool ranked = ps.nearrank.size() == ps.nearitems.size();
  for (size_t k = 0; k < ps.nearitems.size(); ++k) {
    zitem* it = ps.nearitems[k];
    if (ranked && ps.nearrank[k] >= 0) sparecopy(ps.nearitems[k], ps.nearrank[k]);
    else ideleteitem_impl(&it);
  }
  ps.nearitems.clear();
  ps.nearrank.clear();
  ++ps.neargen;
  ps.cons.clear();
  ps.cached = false;
}

bool iscon(const zlineitem* l) { return std::find(ps.cons.begin(), ps.cons.end(), l) != ps.cons.end(); }

// A construction line or circle as a line item the walk can cut: a circle
// whole, a line across the drawing and the searched box (it has no ends
// of its own). It carries the current drawing rule type.
zlineitem* constandin(const zconitem* c) {
  const zconline cl = conlineofitem(c);
  zgeomline g{};
  icongeomline_impl(&cl, &g);
  if (!std::isfinite(g.startx) || !std::isfinite(g.starty) || !std::isfinite(g.length)) return nullptr;
  if (cl.kind != 0) {
    if (!(g.radius >= kSame) || !std::isfinite(g.radius)) return nullptr;
  } else {
    const float vl = std::hypot(cl.vector.x, cl.vector.y);
    if (!(vl > 1e-6f)) return nullptr;
    const zcoord_tag v{cl.vector.x / vl, cl.vector.y / vl};
    zsize_tag box = ps.cache;
    if (ps.env.node != nullptr && ps.env.node->extent.xmin < UNSETEXTENT) {
      zsize_tag e = ps.env.node->extent;
      if (ps.env.hastransform) {
        const zsize_tag raw = e;
        itransextent_impl(&ps.env.transform, &raw, &e);
      }
      box = {std::min(box.xmin, e.xmin), std::max(box.xmax, e.xmax), std::min(box.ymin, e.ymin),
             std::max(box.ymax, e.ymax)};
    }
    float lo = 1e30f, hi = -1e30f;
    const zcoord_tag corners[4] = {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmax, box.ymax}, {box.xmin, box.ymax}};
    for (const zcoord_tag& k : corners) {
      const float t = (k.x - cl.point.x) * v.x + (k.y - cl.point.y) * v.y;
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    lo -= 10.0f;
    hi += 10.0f;
    const zcoord_tag a{cl.point.x + lo * v.x, cl.point.y + lo * v.y}, b{cl.point.x + hi * v.x, cl.point.y + hi * v.y};
    makegeomline(&a, &b, &g);
  }
  const zcoord_tag a = gstart(g), b = gend(g);
  zlineitem* l = newlineitem(&a, &b);
  l->geom = g;
  l->next = nullptr;
  const zdoc_tag* doc = getcurdoc();
  l->typecode = doc != nullptr ? doc->drawdefaults.linetype : 1;
  l->pointage = doc != nullptr ? doc->drawdefaults.pointage : 2;
  l->itemnum = 0;
  return l;
}

bool inside(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin >= b.xmin && a.xmax <= b.xmax && a.ymin >= b.ymin && a.ymax <= b.ymax;
}

// The items a window search over the section hands out, found again from a
// table of cells over their extents. A long walk over a big section asks for
// thousands of small windows, and the tree, ordered by item number, seldom
// lets a search skip much of it; the table answers each window from the few
// cells it covers. It stands in for the search only where the search comes
// down to one test per item: no includes (their placements and filters
// change from level to level), no graphics sections where the filter asks
// about graphics, parent links that match the children. Sub-sections the
// filter's classes or depth leave out are left out of the table. An item is
// handed out when the search would reach it (no node from it up to the
// section lies wholly apart from the window, construction items being never
// set apart), it passes the filter and, a line not lying within the window,
// it meets the window; in the search's order, as the same copies.
// The leaf lies within every node above it that the search may set apart
// from a window: a window then reaches it when it meets its extent.
constexpr uint8_t kLeafNested = 1;
constexpr uint8_t kLeafConstruction = 2;  // its node is never set apart

struct zneartable {
  bool tried = false;
  bool usable = false;
  zitemtree* root = nullptr;
  // The section's leaves in search order, with their extents and flags;
  // the items are read only for the leaves a window may reach.
  std::vector<zitemtree*> leaves;
  std::vector<const zitem*> items;
  std::vector<zsize_tag> boxes;
  std::vector<uint8_t> flags;
  std::vector<uint32_t> always;    // found in every window before the tests
  std::vector<uint32_t> wide;      // covering too many cells to be entered in each
  // Entries of cell c: cellentries[cellstart[c] .. cellstart[c + 1]), each
  // with its leaf's extent, so that a window passes over those it misses
  // without reading the leaf's records.
  struct zcellentry {
    zsize_tag box;
    uint32_t rank;
  };
  std::vector<uint32_t> cellstart;
  std::vector<zcellentry> cellentries;
  std::vector<uint32_t> seen;      // query stamp of each leaf
  std::vector<uint32_t> found;
  // The plain line copies of the window before, by leaf, kept until the
  // next window is gathered: a walk's windows overlap, and an item found
  // again is handed out as the copy it had (the section does not change
  // during a walk, nor is a near copy changed while held).
  std::vector<zlineitem*> spare;
  std::vector<uint32_t> spared;
  uint32_t stamp = 0;
  double x0 = 0.0, y0 = 0.0, cell = 1.0;
  int nx = 1, ny = 1;
};

zneartable table;

// Frees the copies kept from the window before and not found again.
void dropspares() {
  for (uint32_t r : table.spared) {
    if (r >= table.spare.size() || table.spare[r] == nullptr) continue;
    zitem* it = table.spare[r];
    ideleteitem_impl(&it);
    table.spare[r] = nullptr;
  }
  table.spared.clear();
}

void sparecopy(zlineitem* l, int64_t rank) {
  const uint64_t r = static_cast<uint64_t>(rank);
  if (!table.usable || r >= table.spare.size()) {
    zitem* it = l;
    ideleteitem_impl(&it);
    return;
  }
  if (table.spare[r] != nullptr) {
    zitem* old = table.spare[r];
    ideleteitem_impl(&old);
  }
  table.spare[r] = l;
  table.spared.push_back(static_cast<uint32_t>(r));
}

void dropneartable() {
  dropspares();
  table.tried = false;
  table.usable = false;
  table.root = nullptr;
  table.leaves.clear();
  table.items.clear();
  table.boxes.clear();
  table.flags.clear();
  table.always.clear();
  table.wide.clear();
  table.cellstart.clear();
  table.cellentries.clear();
  table.seen.clear();
  table.found.clear();
  table.spare.clear();
}

bool finitebox(const zsize_tag& e) {
  return std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax) &&
         e.xmin <= e.xmax && e.ymin <= e.ymax;
}

int cellof(double v, double origin, double cell, int count) {
  const double c = std::floor((v - origin) / cell);
  if (!(c >= 0.0)) return 0;  // below, and NaN
  if (c >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<int>(c);
}

bool inwindow(const zsize_tag& inner, const zsize_tag& outer) {
  return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
         inner.ymax <= outer.ymax;
}

// Fills the table from the section of the walk; false (the table unusable)
// where the search does more than test item by item.
bool buildneartable() {
  table.tried = true;
  zitemtree* root = ps.env.node;
  if (root == nullptr || root->kind == TREE_LEAF || root->left == nullptr) return false;
  if (root->header != nullptr && root->header->placement != nullptr) return false;
  if (ps.filter != nullptr && ps.filter->level < 0) return false;
  table.root = root;
  // The filter's graphics settings and depth as the search reads them.
  const int level = ps.filter != nullptr ? ps.filter->level : 0;
  const bool graphics = ps.filter != nullptr &&
                        (ps.filter->graphicsmode != 0 || findselblock(ps.filter, SELK_SWIDTHS) != nullptr ||
                         findselblock(ps.filter, SELK_GCLASSES) != nullptr);
  struct zentry {
    zitemtree* node;
    int sections;   // sections entered above it
    zsize_tag box;  // the intersection of the extents above it that count
  };
  std::vector<zentry> stack;
  const int rootsections = root->header != nullptr ? 1 : 0;
  // The walk goes down the first child, then the second: the second is
  // stacked first.
  auto children = [&](zitemtree* n, int sections, zsize_tag box) {
    if (n->left->parent != n || (n->right != nullptr && n->right->parent != n)) return false;
    if (!n->hasconstr) {
      const zsize_tag& e = n->extent;
      // A node with a NaN side meets no window: nothing below it lies
      // within the intersection.
      if (std::isnan(e.xmin) || std::isnan(e.xmax) || std::isnan(e.ymin) || std::isnan(e.ymax)) {
        constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
        box = {kNaN, kNaN, kNaN, kNaN};
      }
      box = {std::max(box.xmin, e.xmin), std::min(box.xmax, e.xmax), std::max(box.ymin, e.ymin),
             std::min(box.ymax, e.ymax)};
    }
    if (n->right != nullptr) stack.push_back({n->right, sections, box});
    stack.push_back({n->left, sections, box});
    return true;
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (!children(root, rootsections, {-kInf, kInf, -kInf, kInf})) return false;
  while (!stack.empty()) {
    const zentry e = stack.back();
    stack.pop_back();
    zitemtree* n = e.node;
    if (n->header != nullptr) {
      if (n->kind == TREE_LEAF || n->header->placement != nullptr) return false;
      const bool section = n->header->parentnode != nullptr;
      int sections = e.sections;
      if (section) {
        // Sections the filter's classes leave out are passed by whole.
        if (sections >= 1) {
          if (!sectionclasspasses(ps.filter, n)) continue;
          if (graphics && n->header->classcode >= 992 && n->header->classcode <= 1999) return false;
        }
        if (level != 0 && level <= sections) continue;
        ++sections;
      }
      if (n->left == nullptr) continue;
      if (!children(n, sections, e.box)) return false;
      continue;
    }
    if (n->kind == TREE_LEAF) {
      table.leaves.push_back(n);
      table.items.push_back(n->item);
      table.boxes.push_back(n->extent);
      // NaNs compare false: such a leaf is taken as not lying within.
      table.flags.push_back(n->hasconstr ? kLeafConstruction : inwindow(n->extent, e.box) ? kLeafNested : 0);
      continue;
    }
    // The search leaves an inner node without a first child at once.
    if (n->left == nullptr) continue;
    if (!children(n, e.sections, e.box)) return false;
  }
  const size_t count = table.leaves.size();
  if (count >= UINT32_MAX / 4) return false;
  double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
  size_t placed = 0;
  for (size_t r = 0; r < table.leaves.size(); ++r) {
    const zsize_tag& e = table.boxes[r];
    if ((table.flags[r] & kLeafConstruction) != 0 || !finitebox(e)) continue;
    if (placed++ == 0) {
      xmin = e.xmin, xmax = e.xmax, ymin = e.ymin, ymax = e.ymax;
    } else {
      xmin = std::min(xmin, double{e.xmin}), xmax = std::max(xmax, double{e.xmax});
      ymin = std::min(ymin, double{e.ymin}), ymax = std::max(ymax, double{e.ymax});
    }
  }
  // About one cell per item over the items' box.
  const double w = xmax - xmin, h = ymax - ymin;
  const double items = static_cast<double>(std::max<size_t>(placed, 1));
  double cell = w > 0.0 && h > 0.0 ? std::sqrt(w * h / items) : std::max(w, h) / items;
  if (!(cell > 0.0) || !std::isfinite(cell)) cell = 1.0;
  auto cells = [&](double span) { return std::min(std::floor(span / cell) + 1.0, 65536.0); };
  while (cells(w) * cells(h) > 4.0 * items + 16.0) cell *= 1.5;
  table.x0 = xmin;
  table.y0 = ymin;
  table.cell = cell;
  table.nx = static_cast<int>(cells(w));
  table.ny = static_cast<int>(cells(h));
  const size_t ncells = static_cast<size_t>(table.nx) * static_cast<size_t>(table.ny);
  constexpr long kMostCells = 256;
  struct zspan {
    int x0, x1, y0, y1;
  };
  std::vector<zspan> spans(count);
  table.cellstart.assign(ncells + 1, 0);
  for (size_t r = 0; r < count; ++r) {
    const zsize_tag& e = table.boxes[r];
    if ((table.flags[r] & kLeafConstruction) != 0 || !finitebox(e)) {
      table.always.push_back(static_cast<uint32_t>(r));
      spans[r] = {0, -1, 0, -1};
      continue;
    }
    zspan sp{cellof(e.xmin, table.x0, cell, table.nx), cellof(e.xmax, table.x0, cell, table.nx),
             cellof(e.ymin, table.y0, cell, table.ny), cellof(e.ymax, table.y0, cell, table.ny)};
    if (static_cast<long>(sp.x1 - sp.x0 + 1) * (sp.y1 - sp.y0 + 1) > kMostCells) {
      table.wide.push_back(static_cast<uint32_t>(r));
      sp = {0, -1, 0, -1};
    }
    spans[r] = sp;
    for (int y = sp.y0; y <= sp.y1; ++y)
      for (int x = sp.x0; x <= sp.x1; ++x) ++table.cellstart[static_cast<size_t>(y) * table.nx + x + 1];
  }
  for (size_t c = 0; c < ncells; ++c) table.cellstart[c + 1] += table.cellstart[c];
  table.cellentries.resize(table.cellstart[ncells]);
  std::vector<uint32_t> fill(table.cellstart.begin(), table.cellstart.end() - 1);
  for (size_t r = 0; r < count; ++r) {
    const zspan& sp = spans[r];
    for (int y = sp.y0; y <= sp.y1; ++y)
      for (int x = sp.x0; x <= sp.x1; ++x)
        table.cellentries[fill[static_cast<size_t>(y) * table.nx + x]++] = {table.boxes[r], static_cast<uint32_t>(r)};
  }
  table.seen.assign(count, 0);
  table.spare.assign(count, nullptr);
  table.stamp = 0;
  table.usable = true;
  return true;
}

// The copies the search started in s would hand out, from the table.
void tableitems(const zsearch* s, std::vector<zitem*>* out, std::vector<int64_t>* ranks) {
  if (stoprequested(gwork)) {
    setmsg("ZZSTOP");
    return;
  }
  const zfilterlevel* l = s->filterlevel;
  const zsize_tag& win = l->window;
  if (++table.stamp == 0) {
    std::fill(table.seen.begin(), table.seen.end(), 0u);
    table.stamp = 1;
  }
  std::vector<uint32_t>& found = table.found;
  found.clear();
  auto take = [&](uint32_t r) {
    if (table.seen[r] == table.stamp) return;
    table.seen[r] = table.stamp;
    found.push_back(r);
  };
  for (uint32_t r : table.always) take(r);
  for (uint32_t r : table.wide) take(r);
  // A window with a NaN side meets no extent.
  if (!std::isnan(win.xmin) && !std::isnan(win.xmax) && !std::isnan(win.ymin) && !std::isnan(win.ymax) &&
      !table.cellentries.empty()) {
    const int x0 = cellof(win.xmin, table.x0, table.cell, table.nx), x1 = cellof(win.xmax, table.x0, table.cell, table.nx);
    const int y0 = cellof(win.ymin, table.y0, table.cell, table.ny), y1 = cellof(win.ymax, table.y0, table.cell, table.ny);
    for (int y = y0; y <= y1; ++y) {
      const size_t row = static_cast<size_t>(y) * table.nx;
      // A leaf whose extent misses the window is never reached.
      for (uint32_t k = table.cellstart[row + x0]; k < table.cellstart[row + x1 + 1]; ++k)
        if (extentsoverlap(&table.cellentries[k].box, &win)) take(table.cellentries[k].rank);
    }
  }
  std::sort(found.begin(), found.end());
  constexpr size_t kAhead = 4;
  for (size_t k = 0; k < std::min(kAhead, found.size()); ++k) __builtin_prefetch(table.items[found[k]]);
  for (size_t k = 0; k < found.size(); ++k) {
    if (k + kAhead < found.size()) __builtin_prefetch(table.items[found[k + kAhead]]);
    const uint32_t r = found[k];
    zitemtree* leaf = table.leaves[r];
    if ((table.flags[r] & kLeafNested) != 0) {
      if (!extentsoverlap(&table.boxes[r], &win)) continue;
    } else {
      bool reached = true;
      for (const zitemtree* n = leaf;; n = n->parent) {
        if (!n->hasconstr && !extentsoverlap(&n->extent, &win)) {
          reached = false;
          break;
        }
        if (n == table.root) break;
      }
      if (!reached) continue;
    }
    const zitem* item = table.items[r];
    // Other kinds a walk passes over.
    if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER && item->type != ITEM_CONLINE))
      continue;
    if (!itempassesselfilter(s->filterdoc, l->selection, item)) continue;
    if (!inwindow(table.boxes[r], win) && item->type == ITEM_LINE) {
      const zgeomline& g = asline(item)->geom;
      if (!(g.radius < 0.0f ? segmentinextent(&g, &win) : segmentnearextent(&g, &win))) continue;
    }
    if (l->placementkind == 0 && table.spare[r] != nullptr) {
      out->push_back(table.spare[r]);
      ranks->push_back(item->type == ITEM_LINE ? static_cast<int64_t>(r) : -1);
      table.spare[r] = nullptr;
      continue;
    }
    zitem* copy = icopyitem_impl(item);
    copy->next = nullptr;
    if (l->placementkind != 0) {
      if (item->type == ITEM_LINE)
        placelineitem(asline(item), &l->transform, l->placementkind, true, asline(copy), l->scale);
      else
        itranspitem_impl(&l->transform, copy);
    }
    out->push_back(copy);
    ranks->push_back(item->type == ITEM_LINE && l->placementkind == 0 ? static_cast<int64_t>(r) : -1);
  }
}

// Window searches a walk makes before it builds the table: a short walk
// never pays for one. Searches that walk many nodes each (a tree whose
// extents do not narrow them) bring the table on sooner: they may walk as
// many nodes a search made, and as many searches' worth more.
constexpr int kSearchesBeforeTable = 16;
constexpr uint64_t kNodesPerSearch = 128;

// The near items over the box (the cache), replacing those held.
void gatherbox(const zsize_tag& box, bool forcetable = false) {
  freenear();
  ps.cache = box;
  ps.cached = true;
  if (ps.env.node == nullptr) return;
  zmaskitem window{};
  window.type = ITEM_MASK;
  window.pos = {(ps.cache.xmin + ps.cache.xmax) * 0.5f, (ps.cache.ymin + ps.cache.ymax) * 0.5f};
  window.width = ps.cache.xmax - ps.cache.xmin;
  window.length = ps.cache.ymax - ps.cache.ymin;
  zsearch* s = nullptr;
  startnearsearch(&ps.env, &window, kSame, ps.filter, 0, &identitytrans, 1, &s);
  clearmsg();
  ++ps.searches;
  const bool costly = ps.walked > kNodesPerSearch * static_cast<uint64_t>(ps.searches + kSearchesBeforeTable);
  if (!table.tried && (forcetable || costly || ps.searches > kSearchesBeforeTable)) {
    if (!buildneartable()) {
      dropneartable();
      table.tried = true;
    }
  }
  std::vector<zitem*>& handed = ps.handed;
  std::vector<int64_t>& handedrank = ps.handedrank;
  handed.clear();
  handedrank.clear();
  if (table.usable && s != nullptr) {
    tableitems(s, &handed, &handedrank);
    endsearch(&s);
  } else {
    const uint64_t before = searchnodeswalked();
    zitem* it = nullptr;
    while (s != nullptr) {
      it = nullptr;
      nextnearitem(&s, &it);
      if (it == nullptr) break;
      handed.push_back(it);
    }
    ps.walked += searchnodeswalked() - before;
  }
  // Blocks in search order: a block per item handed out, the lines a Bezier
  // is cut into making one; block k is blocked[blockstart[k] .. blockstart[k + 1]).
  dropspares();
  if (handedrank.size() != handed.size()) handedrank.assign(handed.size(), -1);
  std::vector<zlineitem*>& blocked = ps.blocked;
  std::vector<int64_t>& blockedrank = ps.blockedrank;
  std::vector<size_t>& blockstart = ps.blockstart;
  blocked.clear();
  blockedrank.clear();
  blockstart.clear();
  uint16_t beziers = 0;  // pieces carry the number of their Bezier
  for (size_t h = 0; h < handed.size(); ++h) {
    zitem* it = handed[h];
    it->next = nullptr;
    if (it->type == ITEM_BEZIER) {
      zitem* pieces = it;
      expandbeziers(ps.env.node != nullptr && ps.env.node->header != nullptr ? ps.env.document : nullptr, &pieces);
      ++beziers;
      blockstart.push_back(blocked.size());
      while (pieces != nullptr) {
        zitem* p = pieces;
        pieces = p->next;
        p->next = nullptr;
        if (p->type == ITEM_LINE && asline(p)->geom.length > kSame) {
          asline(p)->itemnum = beziers;
          blocked.push_back(asline(p));
          blockedrank.push_back(-1);
        } else {
          ideleteitem_impl(&p);
        }
      }
      continue;
    }
    if (it->type == ITEM_CONLINE) {
      zlineitem* l = constandin(static_cast<const zconitem*>(it));
      ideleteitem_impl(&it);
      if (l != nullptr) {
        ps.cons.push_back(l);
        blockstart.push_back(blocked.size());
        blocked.push_back(l);
        blockedrank.push_back(-1);
      }
      continue;
    }
    if (it->type == ITEM_LINE && asline(it)->geom.length > kSame &&
        std::isfinite(asline(it)->geom.length)) {
      asline(it)->itemnum = 0;
      blockstart.push_back(blocked.size());
      blocked.push_back(asline(it));
      blockedrank.push_back(handedrank[h]);
      continue;
    }
    ideleteitem_impl(&it);
  }
  if (msgis("ZZSTOP")) clearmsg();
  // The list holds the copies in the reverse of the search order, the
  // pieces of one Bezier keeping theirs.
  ps.nearitems.clear();
  ps.nearrank.clear();
  ++ps.neargen;
  blockstart.push_back(blocked.size());
  for (size_t k = blockstart.size() - 1; k-- > 0;) {
    const auto from = static_cast<std::ptrdiff_t>(blockstart[k]), to = static_cast<std::ptrdiff_t>(blockstart[k + 1]);
    ps.nearitems.insert(ps.nearitems.end(), blocked.begin() + from, blocked.begin() + to);
    ps.nearrank.insert(ps.nearrank.end(), blockedrank.begin() + from, blockedrank.begin() + to);
  }
}

void gathernear(const zgeomline& g, float u) {
  zlineitem probe{};
  probe.type = ITEM_LINE;
  probe.geom = g;
  zsize_tag box;
  itemextent(nullptr, &probe, 1, &box);
  box = {box.xmin - u, box.xmax + u, box.ymin - u, box.ymax + u};
  if (ps.cached && !ps.nearitems.empty() && inside(box, ps.cache)) return;
  gatherbox({box.xmin - 4.0f, box.xmax + 4.0f, box.ymin - 4.0f, box.ymax + 4.0f});
}

// ------------------------------------------------------------ crossings

bool identical(const zgeomline& a, const zgeomline& b) {
  return same(gstart(a), gstart(b)) && same(gend(a), gend(b)) && std::fabs(a.radius - b.radius) < kSame &&
         (!isarc(a) || std::fabs(a.sweep - b.sweep) < 1e-5f);
}

void addcross(zcrosses& out, const zgeomline& a, const zgeomline& b, zcoord_tag pa, zcoord_tag pb) {
  out.push_back({pa, posalong(a, pa), pb, posalong(b, pb)});
}

// Two items meet (within kSame of both) only where their boxes come that
// near, and a straight item meets an arc only near the arc's circle: a walk
// with a wide tolerance meets many candidates that only its ends can reach.
// oneisarc: one of the two is an arc, the other straight.
bool crossingsapart(const zsize_tag& ea, const zsize_tag& eb, bool oneisarc, const zgeomline& a,
                    const zgeomline& b) {
  const float near = 2.0f * kSame + 0.01f +
                     1e-5f * (std::fabs(ea.xmin) + std::fabs(ea.xmax) + std::fabs(ea.ymin) + std::fabs(ea.ymax));
  if (eb.xmin > ea.xmax + near || eb.xmax < ea.xmin - near || eb.ymin > ea.ymax + near || eb.ymax < ea.ymin - near)
    return true;
  if (!oneisarc) return false;
  // A straight item wholly inside the circle of an arc, or wholly outside
  // it, by more than that: as a search circle around many items meets most
  // of them.
  const zgeomline& arc = isarc(a) ? a : b;
  const zgeomline& line = isarc(a) ? b : a;
  const double cx = arc.centrex, cy = arc.centrey, r = arc.radius;
  const double sx = line.startx - cx, sy = line.starty - cy, ex = line.endx - cx, ey = line.endy - cy;
  const double dx = ex - sx, dy = ey - sy, l2 = dx * dx + dy * dy;
  const double far = std::sqrt(std::max(sx * sx + sy * sy, ex * ex + ey * ey));
  const double u = l2 > 0.0 ? std::clamp(-(sx * dx + sy * dy) / l2, 0.0, 1.0) : 0.0;
  // No overflow to guard against in double: a plain root, the margin being
  // far wider than its last bit.
  const double cx1 = sx + u * dx, cy1 = sy + u * dy;
  const double close = std::sqrt(cx1 * cx1 + cy1 * cy1);
  const double m = near + 1e-5 * (std::fabs(cx) + std::fabs(cy) + r);
  return far < r - m || close > r + m;
}

// At most two crossings of the current geometry a with the candidate b,
// ends that stop short of or overshoot the other item within the walk
// tolerance counting as crossings; into out (emptied first), which a walk
// keeps from one call to the next. boxa and boxb, when given, are the
// items' extents (itemextent of each).
void tolerantintersectinto(zcrosses& out, const zgeomline& a, const zgeomline& b, float tol, bool acon,
                           bool bcon, const zsize_tag* boxa, const zsize_tag* boxb) {
  out.clear();
  if (identical(a, b)) {
    out.push_back({gstart(a), 0.0f, gstart(b), 0.0f});
    if (a.length >= tol) out.push_back({gend(a), a.length, gend(b), b.length});
    return;
  }
  if (a.length < kSame || b.length < kSame) return;
  const bool arcs = isarc(a) || isarc(b);
  const zcoord_tag as = gstart(a), ae = gend(a), bs = gstart(b), be = gend(b);
  bool shared = !acon && !bcon;  // construction items have no ends to share
  if (!shared) {
  } else if (same(bs, ae)) out.push_back({ae, a.length, bs, 0.0f});
  else if (same(be, ae)) out.push_back({ae, a.length, be, b.length});
  else if (same(bs, as)) out.push_back({as, 0.0f, bs, 0.0f});
  else if (same(be, as)) out.push_back({as, 0.0f, be, b.length});
  else shared = false;
  if (shared) {
    if (!arcs) return;
    const zgeomline& arc = isarc(a) ? a : b;
    const zgeomline& line = isarc(a) ? b : a;
    if (isarc(a) != isarc(b) && std::fabs(arc.sweep) < 2.45f) {
      const zcoord_tag p = out[0].pa;
      const zcoord_tag other = same(gstart(arc), p) ? gend(arc) : gstart(arc);
      const bool atlineend = same(gend(line), p);
      float dx = (line.endx - line.startx), dy = (line.endy - line.starty);
      if (!atlineend) {
        dx = -dx;
        dy = -dy;
      }
      if (dx * (other.x - p.x) + dy * (other.y - p.y) > 0.0f) return;
    }
    if (same(as, bs) && b.length > a.length && std::fabs(a.radius - b.radius) < kSame) {
      float d = 0.0f;
      const float pos = posalong(b, ae, &d);
      if (d < kSame && pos > kSame) {
        out[0] = {ae, a.length, ae, pos};
        return;
      }
    }
  } else {
    // The line items are made only for the extents not given and the
    // intersection search: most candidates of a dense window stop before.
    auto lineof = [](const zgeomline& g) {
      zlineitem l{};
      l.type = ITEM_LINE;
      l.geom = g;
      return l;
    };
    zsize_tag ea, eb;
    if (boxa != nullptr) {
      ea = *boxa;
    } else {
      const zlineitem ia = lineof(a);
      itemextent(nullptr, &ia, 1, &ea);
    }
    if (boxb != nullptr) {
      eb = *boxb;
    } else {
      const zlineitem ib = lineof(b);
      itemextent(nullptr, &ib, 1, &eb);
    }
    if (eb.xmin - kSame > ea.xmax + tol || eb.xmax + kSame < ea.xmin - tol || eb.ymin - kSame > ea.ymax + tol ||
        eb.ymax + kSame < ea.ymin - tol)
      return;
    const bool apart = crossingsapart(ea, eb, arcs && isarc(a) != isarc(b), a, b);
    if (!apart) {
      const zlineitem ia = lineof(a), ib = lineof(b);
      intentry table[kMaxIntEntries];
      int16_t n = 0;
      intitems(&ia, &ib, kSame, &n, table);
      clearmsg();
      for (int k = 0; k < n && k < 2; ++k) addcross(out, a, b, {table[k].x, table[k].y}, {table[k].x, table[k].y});
    } else {
      // Left as the intersection leaves it: no message.
      clearmsg();
    }
  }
  const size_t can = arcs ? 2 : 1;
  if ((out.size() < can || (arcs && !acon && !bcon)) && !ps.circle) {
    const size_t found = out.size();
    auto endon = [&](zcoord_tag p, const zgeomline& other, bool pisa) {
      // Most ends a wide tolerance brings near an arc lie off its circle:
      // known without the angle.
      if (isarc(other) && arcoffset(other, p) > tol) return;
      float d = 0.0f;
      const float pos = posalong(other, p, &d);
      if (d > tol || pos < -tol || pos > other.length + tol) return;
      const zcoord_tag q = pointat(other, std::clamp(pos, 0.0f, other.length));
      if (pisa) out.push_back({p, posalong(a, p), q, pos});
      else out.push_back({q, pos, p, posalong(b, p)});
    };
    if (!acon) {
      endon(as, b, true);
      endon(ae, b, true);
    }
    if (!bcon) {
      endon(bs, a, false);
      endon(be, a, false);
    }
    if (out.size() > 2) {
      // At most six: sorted in place, keeping the order of equal ones.
      for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j].posa < out[j - 1].posa; --j) std::swap(out[j], out[j - 1]);
      const zcross first = out.front(), last = out.back();
      float d = kSame;
      if (found > 0) {
        const zcoord_tag t1 = tangent(a, out[0].pa), t2 = tangent(b, out[0].pb);
        const float s = std::fabs(t1.x * t2.y - t1.y * t2.x);
        d = s < 1e-5f ? 1000.0f : 2.0f * kSame / s;
      }
      out.assign({first, last});
      if (std::fabs(first.posa - last.posa) < d || std::fabs(first.posb - last.posb) < d) {
        const zcross keep = dist(first.pa, first.pb) <= dist(last.pa, last.pb) ? first : last;
        out.assign({keep});
      }
    }
  }
  for (zcross& c : out) {
    if (!closedcircle(a, tol)) {
      c.posa = std::clamp(c.posa, 0.0f, a.length);
      if (c.posa == 0.0f) c.pa = as;
      if (c.posa == a.length) c.pa = ae;
    }
    if (!closedcircle(b, tol)) c.posb = std::clamp(c.posb, 0.0f, b.length);
  }
}

zcrosses tolerantintersect(const zgeomline& a, const zgeomline& b, float tol, bool acon = false, bool bcon = false) {
  zcrosses out;
  tolerantintersectinto(out, a, b, tol, acon, bcon, nullptr, nullptr);
  return out;
}

// ------------------------------------------------------------ junctions

// The point lies on the path walked so far: on the item the search circle
// starts on up to a little past the circle's start, or on an older item.
uint64_t pathcellkey(int64_t x, int64_t y) {
  return (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(y);
}

int64_t pathcellof(float v) {
  const double c = std::floor(static_cast<double>(v) / ps.pathcell);
  return static_cast<int64_t>(std::clamp(c, -1e15, 1e15));
}

// Brings the path's item list and its grid up to the result list: during a
// walk the list only grows at its end.
void syncpath() {
  std::vector<const zitem*>& path = ps.pathitems;
  if (!path.empty() && path.front() != ps.result) {
    path.clear();
    ps.pathcells.clear();
    ps.pathwide.clear();
    ps.pathindexed = 0;
  }
  for (const zitem* it = path.empty() ? ps.result : path.back()->next; it != nullptr; it = it->next) path.push_back(it);
  for (; ps.pathindexed < path.size(); ++ps.pathindexed) {
    const zitem* it = path[ps.pathindexed];
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    float x0 = std::min(g.startx, g.endx), x1 = std::max(g.startx, g.endx);
    float y0 = std::min(g.starty, g.endy), y1 = std::max(g.starty, g.endy);
    if (g.radius > 0.0f) {
      x0 = std::min(x0, g.centrex - g.radius);
      x1 = std::max(x1, g.centrex + g.radius);
      y0 = std::min(y0, g.centrey - g.radius);
      y1 = std::max(y1, g.centrey + g.radius);
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) {
      ps.pathwide.push_back(it);
      continue;
    }
    const int64_t cx0 = pathcellof(x0 - 2.0f * kSame), cx1 = pathcellof(x1 + 2.0f * kSame);
    const int64_t cy0 = pathcellof(y0 - 2.0f * kSame), cy1 = pathcellof(y1 + 2.0f * kSame);
    if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 64) {
      ps.pathwide.push_back(it);
      continue;
    }
    // A point the test accepts lies within kSame of the line or of the
    // arc's circle (the item's start and end being passed by kSame at
    // most); the rest of the margin covers the rounding of the test.
    const float m = 3.0f * kSame + 1e-5f * (std::fabs(x0) + std::fabs(x1) + std::fabs(y0) + std::fabs(y1)) +
                    1e-5f * ((x1 - x0) + (y1 - y0));
    const zpathstate::zpathentry e{{x0 - m, x1 + m, y0 - m, y1 + m}, it};
    for (int64_t cy = cy0; cy <= cy1; ++cy)
      for (int64_t cx = cx0; cx <= cx1; ++cx) ps.pathcells[pathcellkey(cx, cy)].push_back(e);
  }
}

bool onpathitem(const zitem* r, zcoord_tag p) {
  const zgeomline& g = asline(r)->geom;
  if (isarc(g) && arcoffset(g, p) >= kSame) return false;
  float d = 0.0f;
  const float pos = posalong(g, p, &d);
  if (d >= kSame) return false;
  if (r == ps.circleon) return pos >= -kSame && pos <= ps.circleonpos + 1.3f * ps.tol;
  return pos >= -kSame && pos <= g.length + kSame;
}

bool onfollowedpath(zcoord_tag p) {
  if (std::isfinite(p.x) && std::isfinite(p.y)) {
    syncpath();
    for (const zitem* r : ps.pathwide)
      if (onpathitem(r, p)) return true;
    const auto found = ps.pathcells.find(pathcellkey(pathcellof(p.x), pathcellof(p.y)));
    if (found == ps.pathcells.end()) return false;
    for (const zpathstate::zpathentry& e : found->second) {
      // The item the search circle starts on is accepted further along.
      if (e.item != ps.circleon &&
          (p.x < e.near.xmin || p.x > e.near.xmax || p.y < e.near.ymin || p.y > e.near.ymax))
        continue;
      if (onpathitem(e.item, p)) return true;
    }
    return false;
  }
  for (const zitem* r = ps.result; r != nullptr; r = r->next) {
    if (r->type != ITEM_LINE) continue;
    const zgeomline& g = asline(r)->geom;
    float d = 0.0f;
    const float pos = posalong(g, p, &d);
    if (d >= kSame) continue;
    if (r == ps.circleon) {
      if (pos >= -kSame && pos <= ps.circleonpos + 1.3f * ps.tol) return true;
    } else if (pos >= -kSame && pos <= g.length + kSame) {
      return true;
    }
  }
  return false;
}

// The junctions into js (emptied first), which a walk keeps from step to
// step: a wide tolerance over fine teeth meets dozens at each.
void findjunctions(const zgeomline& cur, float tol, zcoord_tag* jpoint, float* jpos, std::vector<zjunction>& js) {
  js.clear();
  float b = 1e11f;
  const bool circle = closedcircle(cur, tol);
  if (ps.boxedgen != ps.neargen || ps.nearcands.size() != ps.nearitems.size()) {
    ps.nearcands.resize(ps.nearitems.size());
    ps.nearboxes.resize(ps.nearitems.size());
    zlineitem ib{};
    ib.type = ITEM_LINE;
    for (size_t k = 0; k < ps.nearitems.size(); ++k) {
      zpathstate::zcandidate& c = ps.nearcands[k];
      c.g = candidategeom(ps.nearitems[k]->geom);
      ib.geom = c.g;
      itemextent(nullptr, &ib, 1, &c.box);
      c.con = iscon(ps.nearitems[k]);
      ps.nearboxes[k] = c.box;
    }
    ps.boxedgen = ps.neargen;
  }
  // A candidate whose box stays further than the tolerance (and a little
  // more) from the current item's box shares no end with it and is not
  // within reach of it: its crossings would be none.
  zsize_tag reach, curbox;
  {
    zlineitem ia{};
    ia.type = ITEM_LINE;
    ia.geom = cur;
    itemextent(nullptr, &ia, 1, &reach);
    curbox = reach;
    const float m = tol + 2.0f * kSame;
    reach = {reach.xmin - m, reach.xmax + m, reach.ymin - m, reach.ymax + m};
  }
  static zcrosses crossings;
  const bool curcon = ps.curcon && !ps.circle;
  const size_t ncand = ps.nearcands.size();
  const zsize_tag* boxes = ps.nearboxes.data();
  for (size_t k = 0; k < ncand; ++k) {
    const zsize_tag& nb = boxes[k];
    if (nb.xmin > reach.xmax || nb.xmax < reach.xmin || nb.ymin > reach.ymax || nb.ymax < reach.ymin) continue;
    const zpathstate::zcandidate& cand = ps.nearcands[k];
    const zlineitem* n = ps.nearitems[k];
    const zgeomline& cg = cand.g;
    tolerantintersectinto(crossings, cur, cg, tol, curcon, cand.con, &curbox, &nb);
    for (const zcross& c : crossings) {
      float p = c.posa;
      if (p <= kSame) {
        if (!circle) continue;
        p += cur.length;
        if (p <= kSame) continue;
      }
      if (ps.circle && p < b) {
        if (dist(c.pa, ps.circlecentre) < ps.circleradius - kSame) {
          js.push_back({cg, n, c.pa, p, c.pb, c.posb});
          continue;
        }
        // The walk meets its own path only after a full turn.
        if (onfollowedpath(c.pa)) {
          const float q = p + cur.length;
          if (b <= q) continue;
          js.clear();
          b = q;
          *jpoint = c.pa;
          js.push_back({cg, n, c.pa, q, c.pb, c.posb});
          continue;
        }
      }
      if (ps.mode == 3 && cg.length < cur.length && dist(c.pb, gend(cg)) < kSame) continue;
      if (p >= b + kSame) continue;
      if (p < b - kSame) {
        js.clear();
        b = p;
        *jpoint = c.pa;
      }
      js.push_back({cg, n, c.pa, p, c.pb, c.posb});
    }
  }
  *jpos = b;
}

struct zchoice {
  int index = -1;
  bool backwards = false;
  float value = 1e30f;
};

float sidevalue(const zgeomline& cur, float curterm, zcoord_tag jp, const zgeomline& cg, zcoord_tag at, bool back) {
  const zcoord_tag t = tangent(cur, jp);
  zcoord_tag u = tangent(cg, at);
  if (back) u = {-u.x, -u.y};
  float v = turnvalue(t, u, ps.side) + curterm;
  const float k = ps.side == 1 ? 0.1f * curvature(cg) : -0.1f * curvature(cg);
  v += back ? -k : k;
  float g = kSame / (isarc(cg) ? cg.radius : cg.length) + 1e-5f;
  if (g < 0.00013f) g = 0.00013f;
  if (v > g + 8.0f) v -= 8.0f;
  else if (v <= g) v += 8.0f;
  return v;
}

zcoord_tag referencedir(zcoord_tag jp) {
  if (ps.mode == 2) return ps.startdir;
  const float d = dist(jp, ps.end);
  if (d < kSame) return {0.0f, 0.0f};
  return {(ps.end.x - jp.x) / d, (ps.end.y - jp.y) / d};
}

float refvalue(zcoord_tag u, zcoord_tag ref) {
  const float cross = u.x * ref.y - u.y * ref.x, dot = u.x * ref.x + u.y * ref.y;
  return pseudoangle(dot, std::fabs(cross));
}

zchoice choosenext(const std::vector<zjunction>& js, const zgeomline& cur, zcoord_tag jp, float tol) {
  zchoice best, alt;
  zcoord_tag altpoint{};
  const float curterm = ps.side == 1 ? 0.1f * curvature(cur) : -0.1f * curvature(cur);
  for (int i = static_cast<int>(js.size()) - 1; i >= 0; --i) {
    const zjunction& j = js[static_cast<size_t>(i)];
    const bool circle = closedcircle(j.g, tol);
    const bool con = iscon(j.src);
    const bool canfwd = circle || con || dist(j.oncand, gend(j.g)) >= kSame;
    const bool canback = (con && !isarc(j.g)) || (ps.mode != 3 && (circle || j.poscand > kSame));
    for (int dir = 0; dir < 2; ++dir) {
      const bool back = dir == 1;
      if (back ? !canback : !canfwd) continue;
      float v;
      if (ps.side == 2) {
        zcoord_tag u = tangent(j.g, j.oncand);
        if (back) u = {-u.x, -u.y};
        v = refvalue(u, referencedir(jp));
        if (js.size() > 1 && cur.length >= kSame) {
          const zcoord_tag far = back ? gstart(j.g) : gend(j.g);
          float d = 0.0f;
          const float pos = posalong(cur, far, &d);
          if (d <= kSame && pos <= cur.length - kSame && pos >= -kSame) continue;
        }
      } else {
        v = sidevalue(cur, curterm, jp, j.g, j.oncand, back);
        if (ps.circle && dist(back ? gstart(j.g) : gend(j.g), ps.circlecentre) < ps.circleradius) v = 9.0f;
        if (dist(j.oncand, jp) >= kSame) {
          zcoord_tag nearest;
          float pos = 0.0f, sd = 0.0f;
          iprojpoint_impl(j.oncand, &cur, &nearest, &pos, &sd);
          if (isarc(cur) && cur.sweep > 0.0f) sd = -sd;
          const bool refused = ps.side == 0 ? sd <= -kSame : sd >= kSame;
          if (refused) {
            float d = 0.0f;
            const float p = posalong(j.g, gstart(cur), &d);
            const bool startonit = d < kSame && p > -kSame && p < j.g.length + kSame;
            if (v < alt.value && !startonit) {
              alt = {i, back, v};
              altpoint = j.oncand;
            }
            continue;
          }
        }
      }
      if (v < best.value) best = {i, back, v};
    }
  }
  if (best.index >= 0 && alt.index >= 0 && alt.value < best.value - 1e-5f) {
    const float d = dist(jp, altpoint);
    if (d > 0.0f) {
      const zcoord_tag t = tangent(cur, jp);
      const zcoord_tag u{(altpoint.x - jp.x) / d, (altpoint.y - jp.y) / d};
      const float v = turnvalue(t, u, ps.side) + curterm;
      if (v < best.value - 1e-5f) return alt;
    }
    return best;
  }
  if (best.index < 0) return alt;
  return best;
}

// ------------------------------------------------------------ items

zlineitem* copyline(const zlineitem* src) {
  zitem* c = icopyitem_impl(src);
  c->next = nullptr;
  return asline(c);
}

// The item cut to end at the position (its bridges re-placed).
void trimend(zlineitem* l, float pos) {
  if (pos >= l->geom.length - 1e-6f && !closedcircle(l->geom, 0.0f)) return;
  const float old = l->geom.length;
  setgeom(l, subgeom(l->geom, 0.0f, pos));
  placebridges(4, l, old);
}

void append(zitem** head, zitem** tail, zitem* it) {
  it->next = nullptr;
  if (*head == nullptr) *head = it;
  else (*tail)->next = it;
  *tail = it;
}

// Whether the newest item of the path walks an item of the path again, or
// the path ends in a long run of search circles. The path only grows while
// the walk goes on, and its items stay as they were appended: the items
// before the newest are kept in cells of their start points, each check
// looking at the cells about the newest item's start only.
class zrepeats {
 public:
  bool check(const zitem* head, const zitem* last) {
    for (const zitem* r = counted_ != nullptr ? counted_->next : head; counted_ != last && r != nullptr;
         r = r->next) {
      circles_ = asline(r)->typecode == kFollowSearchCircle ? circles_ + 1 : 0;
      counted_ = r;
    }
    if (circles_ > 10) return true;
    for (const zitem* r = kept_ != nullptr ? kept_->next : head; r != nullptr && r != last; r = r->next) {
      if (r->type == ITEM_LINE) add(r);
      kept_ = r;
    }
    const zgeomline& g = asline(last)->geom;
    const zcoord_tag s = gstart(g);
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return false;  // meets no point
    // Only the cells a point within the tolerance can lie in (with room
    // for the rounding of the float comparison): mostly one or two.
    const int64_t x0 = cellof(s.x, -kReach), x1 = cellof(s.x, kReach);
    const int64_t y0 = cellof(s.y, -kReach), y1 = cellof(s.y, kReach);
    for (int64_t cy = y0; cy <= y1; ++cy)
      for (int64_t cx = x0; cx <= x1; ++cx) {
        for (int32_t e = chainof(key(cx, cy)); e >= 0; e = entries_[static_cast<size_t>(e)].next) {
          const zgeomline& h = asline(entries_[static_cast<size_t>(e)].item)->geom;
          if (same(gstart(g), gstart(h)) && same(gend(g), gend(h)) && std::fabs(g.radius - h.radius) < kSame &&
              (!isarc(g) || std::fabs(g.sweep - h.sweep) < 1e-5f))
            return true;
        }
      }
    return false;
  }

 private:
  // Cells four times the tolerance wide: points within the tolerance lie in
  // the same or neighbouring cells whatever the rounding.
  static constexpr double kCell = 4.0 * kSame;
  static constexpr double kReach = 1.25 * kSame;
  static int64_t cellof(float v, double shift = 0.0) {
    const double c = std::floor((static_cast<double>(v) + shift) / kCell);
    return static_cast<int64_t>(std::clamp(c, -1e15, 1e15));
  }
  struct zcellkey {
    int64_t x, y;
    bool operator==(const zcellkey&) const = default;
  };
  static zcellkey key(int64_t x, int64_t y) { return {x, y}; }
  static size_t hash(const zcellkey& k) {
    // Neighbouring cells must not land in neighbouring slots: the bits are
    // mixed through.
    uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(k.y);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<size_t>(h);
  }
  // The slot of the cell, or the empty slot where it would go.
  size_t slot(const zcellkey& k) const {
    const size_t mask = slots_.size() - 1;
    size_t i = hash(k) & mask;
    while (slots_[i].first >= 0 && !(slots_[i].cell == k)) i = (i + 1) & mask;
    return i;
  }
  int32_t chainof(const zcellkey& k) const { return slots_.empty() ? -1 : slots_[slot(k)].first; }
  void add(const zitem* r) {
    const zcoord_tag s = gstart(asline(r)->geom);
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return;  // never the same as any point
    if (2 * (used_ + 1) > slots_.size()) grow();
    const zcellkey k = key(cellof(s.x), cellof(s.y));
    zslot& at = slots_[slot(k)];
    if (at.first < 0) {
      at.cell = k;
      ++used_;
    }
    entries_.push_back({r, at.first});
    at.first = static_cast<int32_t>(entries_.size() - 1);
  }
  void grow() {
    std::vector<zslot> old(std::max<size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const zslot& o : old)
      if (o.first >= 0) slots_[slot(o.cell)] = o;
  }

  // Open addressing over the cells met; each cell heads a chain of entries,
  // the newest first.
  struct zslot {
    zcellkey cell{};
    int32_t first = -1;
  };
  struct zentry {
    const zitem* item;
    int32_t next;
  };
  std::vector<zslot> slots_;
  std::vector<zentry> entries_;
  size_t used_ = 0;
  const zitem* counted_ = nullptr;  // the last item counted into the circle run
  const zitem* kept_ = nullptr;     // the last item kept in the cells
  int circles_ = 0;
};

// A search circle around the point starting where it crosses the path so
// far (the newest item crossed; of two crossings the one further along it).
bool makesearchcircle(zcoord_tag centre, const zitem* result, zgeomline* out) {
  const float r = 1.4f * ps.tol;
  zlineitem c{};
  c.type = ITEM_LINE;
  c.geom.radius = r;
  c.geom.centrex = centre.x;
  c.geom.centrey = centre.y;
  c.geom.startx = c.geom.endx = centre.x + r;
  c.geom.starty = c.geom.endy = centre.y;
  c.geom.sweep = ps.side == 1 ? kTwoPi : -kTwoPi;
  c.geom.length = kTwoPi * r;
  ps.result = result;
  syncpath();
  const std::vector<const zitem*>& path = ps.pathitems;
  for (size_t k = path.size(); k-- > 0;) {
    const zitem* it = path[k];
    if (it->type != ITEM_LINE || asline(it)->geom.length < kSame) continue;
    intentry table[kMaxIntEntries];
    int16_t n = 0;
    intitems(&c, it, kSame, &n, table);
    clearmsg();
    if (n <= 0) continue;
    float best = -1e30f;
    zcoord_tag at{};
    for (int i = 0; i < n && i < kMaxIntEntries; ++i) {
      const zcoord_tag p{table[i].x, table[i].y};
      const float pos = posalong(asline(it)->geom, p);
      if (pos > best) {
        best = pos;
        at = p;
      }
    }
    *out = c.geom;
    out->startx = out->endx = at.x;
    out->starty = out->endy = at.y;
    ps.circlecentre = centre;
    ps.circleradius = r;
    ps.circleon = it;
    ps.circleonpos = best;
    return true;
  }
  return false;
}

// The first item: the near item the start lies on (within a growing reach)
// whose direction there is closest to the angle, cut to start there.
zlineitem* firstitem(zcoord_tag* start, float angle, bool keepnear = false) {
  const float reaches[3] = {0.005f, 0.015f, 0.04f};
  zgeomline probe{};
  probe.radius = -1.0f;
  probe.startx = probe.endx = start->x;
  probe.starty = probe.endy = start->y;
  for (float u : reaches) {
    if (!keepnear) {
      ps.cached = false;
      gathernear(probe, u);
    }
    if (ps.nearitems.empty()) continue;
    const zlineitem* win = nullptr;
    bool winback = false;
    float windiff = 1e30f, winpos = 0.0f;
    for (const zlineitem* n : ps.nearitems) {
      const zgeomline& g = n->geom;
      float d = 0.0f;
      const float pos = posalong(g, *start, &d);
      if (d > 4.0f * u) continue;
      const bool circle = closedcircle(g, ps.tol) || iscon(n);
      const bool fwd = circle || (pos > -kSame && pos < g.length - kSame);
      const bool back = ps.mode != 3 && (circle || (pos > kSame && pos < g.length + kSame));
      const zcoord_tag at = pointat(g, std::clamp(pos, 0.0f, g.length));
      for (int dir = 0; dir < 2; ++dir) {
        if (dir == 0 ? !fwd : !back) continue;
        zcoord_tag t = tangent(g, at);
        if (dir == 1) t = {-t.x, -t.y};
        const float diff = std::fabs(wrapangle(std::atan2(t.y, t.x) - angle));
        if (diff < windiff) {
          windiff = diff;
          win = n;
          winback = dir == 1;
          winpos = std::clamp(pos, 0.0f, g.length);
        }
      }
    }
    if (win == nullptr) {
      if (keepnear) continue;
      return nullptr;
    }
    ps.curcon = iscon(win);
    ps.conwhole = win->geom;
    zlineitem* first = copyline(win);
    const float old = first->geom.length;
    setgeom(first, walkfrom(win->geom, winpos, winback, ps.tol));
    placebridges(winback ? 5 : 4, first, old);
    const zcoord_tag p = gstart(first->geom);
    if (same(*start, ps.end)) ps.end = p;
    *start = p;
    return first;
  }
  return nullptr;
}

// Mode 1: the start moves right to the nearest item.
bool raystart(zcoord_tag* start) {
  zitemtree* node = ps.env.node;
  if (node == nullptr) return false;
  // Construction items reach beyond the drawing's extent: the probe then
  // runs on as far as they need.
  const bool unbounded = node->hasconstr != 0;
  const bool bounded = node->extent.xmin < UNSETEXTENT;
  if (!bounded && !unbounded) return false;
  float right = start->x;
  if (bounded) {
    zsize_tag e = node->extent;
    if (ps.env.hastransform) {
      const zsize_tag raw = e;
      itransextent_impl(&ps.env.transform, &raw, &e);
    }
    right = std::max(e.xmax, right);
  }
  zgeomline probe{};
  probe.radius = -1.0f;
  probe.startx = start->x;
  probe.starty = probe.endy = start->y;
  probe.endx = right + 1.0f;
  probe.length = probe.endx - probe.startx;
  ps.cached = false;
  freenear();
  gathernear(probe, ps.tol);
  if (unbounded) {
    // The ray is unbounded, but where it can meet a construction item is
    // known from the items themselves (every search hands them out): the
    // probe is made just long enough to reach the furthest such place.
    float reach = probe.endx;
    for (const zlineitem* c : ps.cons) {
      const zgeomline& g = c->geom;
      float x = -1e30f;
      if (isarc(g)) {
        x = g.centrex + g.radius;
      } else {
        const float dx = g.endx - g.startx, dy = g.endy - g.starty;
        if (std::fabs(dy) > 1e-6f * std::fabs(dx)) x = g.startx + (start->y - g.starty) * dx / dy;
      }
      if (std::isfinite(x) && x + 1.0f > reach) reach = x + 1.0f;
    }
    if (reach > probe.endx && std::isfinite(reach - probe.startx)) {
      probe.endx = reach;
      probe.length = probe.endx - probe.startx;
      freenear();
      gathernear(probe, ps.tol);
    }
  }
  float best = 1e30f;
  zcoord_tag hit{};
  for (const zlineitem* n : ps.nearitems)
    for (const zcross& c : tolerantintersect(probe, candidategeom(n->geom), ps.tol))
      if (c.posa < best) {
        best = c.posa;
        hit = c.pa;
      }
  freenear();
  if (best >= 1e29f) return false;
  *start = hit;
  return true;
}

// Gap lines go: P and S meet where they cross near their ends, else a
// connecting line with P's attributes takes the gap line's place.
void cleanupmarkers(zitem** list, float tol) {
  const float f = 0.2f * tol + kSame;
  zitem* q = nullptr;  // the item before p
  zitem* p = *list;
  while (p != nullptr && p->next != nullptr) {
    zitem* m = p->next;
    if (asline(m)->typecode <= 32763 || m->next == nullptr) {
      q = p;
      p = m;
      continue;
    }
    while (m->next != nullptr && m->next->next != nullptr && asline(m->next)->typecode > 32763) {
      zitem* x = m->next;
      m->next = x->next;
      ideleteitem_impl(&x);
    }
    zitem* s = m->next;
    zlineitem* pl = asline(p);
    zlineitem* sl = asline(s);
    bool joined = false;
    std::vector<zcoord_tag> crossings;
    if (pl->geom.length >= kSame && sl->geom.length >= kSame) {
      intentry table[kMaxIntEntries];
      int16_t n = 0;
      intitems(p, s, kSame, &n, table);
      clearmsg();
      for (int k = 0; k < n && k < kMaxIntEntries; ++k) crossings.push_back({table[k].x, table[k].y});
    }
    for (const zcoord_tag& x : crossings) {
      const float pp = posalong(pl->geom, x), sp = posalong(sl->geom, x);
      if (pp > pl->geom.length - f && pp < pl->geom.length + tol && sp > -tol && sp < f) {
        const zcoord_tag ps0 = gstart(pl->geom), se = gend(sl->geom);
        setitemends(&ps0, &x, p);
        setitemends(&x, &se, s);
        joined = true;
        break;
      }
    }
    // After a gap line, a piece that met the next one at both their starts
    // was walked the wrong way: turned round it ends at the crossing.
    if (!joined && !crossings.empty() && q != nullptr && asline(q)->typecode == kFollowGapLine) {
      for (const zcoord_tag& x : crossings) {
        const float pp = posalong(pl->geom, x), sp = posalong(sl->geom, x);
        if (pp < kSame && pp > -tol && sp < kSame && sp > -tol) {
          reverseline(pl);
          const zcoord_tag qs = gstart(asline(q)->geom), pstart = gstart(pl->geom), se = gend(sl->geom);
          setitemends(&qs, &pstart, q);
          setitemends(&pstart, &x, p);
          setitemends(&x, &se, s);
          joined = true;
          break;
        }
      }
    }
    if (joined) {
      p->next = s;
      ideleteitem_impl(&m);
      q = p;
      p = s;
      continue;
    }
    if (crossings.empty()) {
      // A piece lying back along the next one, within reach of its line, is
      // that item walked from the piece's start.
      float d0 = 0.0f, d1 = 0.0f;
      const float a0 = posalong(sl->geom, gstart(pl->geom), &d0);
      const float a1 = posalong(sl->geom, gend(pl->geom), &d1);
      if (d0 <= f && d1 <= f && a0 > a1) {
        const zcoord_tag ps0 = gstart(pl->geom), se = gend(sl->geom);
        setitemends(&ps0, &se, s);
        const float old = pl->geom.length;
        pl->geom = sl->geom;
        placebridges(1, p, old);
        p->next = s->next;
        ideleteitem_impl(&m);
        ideleteitem_impl(&s);
        continue;
      }
    } else if (s->next != nullptr && asline(s->next)->typecode > 32763 &&
               dist(gend(sl->geom), gend(pl->geom)) < dist(gstart(sl->geom), gend(pl->geom))) {
      reverseline(sl);
    }
    const zcoord_tag a = gend(pl->geom), b = gstart(sl->geom);
    zlineitem* c = copyline(pl);
    setitembridges(nullptr, c);
    c->bridgekind = 0;
    zgeomline g{};
    makegeomline(&a, &b, &g);
    setgeom(c, g);
    p->next = c;
    c->next = s;
    ideleteitem_impl(&m);
    q = c;
    p = s;
  }
}

void finishlist(zitem** list, float tol) {
  cleanupmarkers(list, tol);
  // A short last piece that does not follow on is what is left of a gap.
  zitem* before = nullptr;
  for (zitem* it = *list; it != nullptr && it->next != nullptr; it = it->next) before = it;
  if (before != nullptr) {
    zitem* last = before->next;
    if (!same(gstart(asline(last)->geom), gend(asline(before)->geom)) && asline(last)->geom.length <= tol + kSame) {
      before->next = nullptr;
      ideleteitem_impl(&last);
    }
  }
  for (zitem* it = *list; it != nullptr && it->next != nullptr;) {
    zitem* n = it->next;
    if (asline(n)->typecode > 32763) {
      asline(n)->typecode = asline(it)->typecode;
      asline(n)->pointage = asline(it)->pointage;
      asline(n)->bridgeset = asline(it)->bridgeset;
    }
    if (asline(n)->geom.length < kSame) {
      it->next = n->next;
      ideleteitem_impl(&n);
      continue;
    }
    it = n;
  }
  if (*list != nullptr && asline(*list)->typecode > 32763) asline(*list)->typecode = 1;
}

// Mode 1: a loop that started inside one item ends as that item again.
void mergeclosingpieces(zitem** list) {
  zitem* first = *list;
  if (first == nullptr || first->next == nullptr) return;
  zitem* before = first;
  while (before->next->next != nullptr) before = before->next;
  zitem* last = before->next;
  zgeomline& f = asline(first)->geom;
  const zgeomline& l = asline(last)->geom;
  if (std::fabs(f.radius - l.radius) >= kSame || !same(gend(l), gstart(f)) || same(gend(f), gstart(l))) return;
  if (isarc(f) != isarc(l)) return;
  if (isarc(f) && (dist({f.centrex, f.centrey}, {l.centrex, l.centrey}) >= kSame || (f.sweep > 0) != (l.sweep > 0)))
    return;
  zgeomline ext = f;
  ext.startx = l.startx;
  ext.starty = l.starty;
  ext.length = f.length + l.length;
  if (isarc(f)) ext.sweep = std::copysign(ext.length / f.radius, f.sweep);
  float d = 0.0f;
  const float pos = posalong(ext, gstart(f), &d);
  if (d > kSame || pos < 0.0f || pos > ext.length) return;
  const float old = f.length;
  f = ext;
  placebridges(4, first, old);
  before->next = nullptr;
  ideleteitem_impl(&last);
}

float chainlength(const zitem* list) {
  float s = 0.0f;
  for (const zitem* it = list; it != nullptr; it = it->next) s += asline(it)->geom.length;
  return s;
}

}  // namespace

zitem* followpath(zenviron env, const zseldata* filter, zcoord_tag* start, float angle, zcoord_tag* end, int side,
                  int mode, float tolerance) {
  if (start == nullptr || end == nullptr || !std::isfinite(start->x) || !std::isfinite(start->y) ||
      !std::isfinite(angle) || !(tolerance > 0.0f) || !std::isfinite(tolerance))
    return nullptr;
  ps.env = env;
  ps.filter = filter;
  ps.side = side < 0 || side > 2 ? 0 : side;
  ps.mode = mode < 0 || mode > 4 ? 0 : mode;
  ps.tol = tolerance;
  ps.cached = false;
  ps.pathitems.clear();
  ps.pathcells.clear();
  ps.pathwide.clear();
  ps.pathindexed = 0;
  ps.pathcell = std::max(1.0f, 4.0f * tolerance);
  freenear();
  // The table of near items holds the section's nodes: it lives for one walk.
  dropneartable();
  ps.searches = 0;
  ps.walked = 0;
  struct zwalkend {
    ~zwalkend() { dropneartable(); }
  } walkend;
  ps.curcon = false;
  angle = wrapangle(angle);
  ps.startdir = {std::cos(angle), std::sin(angle)};
  ps.end = *end;
  if (ps.mode == 4) ps.end = *start;
  if (ps.mode == 1) {
    if (!raystart(start)) return nullptr;
    ps.end = *start;
    angle = ps.side == 0 ? kPi / 2.0f : -kPi / 2.0f;
  }
  const zcoord_tag givenstart = *start;
  zlineitem* cur = firstitem(start, angle);
  if (ps.mode == 2 && cur != nullptr && cur->itemnum != 0) {
    // Gather again over the whole of the start's Bezier, so that every
    // piece of it is present, and choose the first piece anew.
    zsize_tag box = ps.cache;
    for (const zlineitem* n : ps.nearitems) {
      if (n->itemnum != cur->itemnum) continue;
      zsize_tag b;
      itemextent(nullptr, n, 1, &b);
      box = {std::min(box.xmin, b.xmin), std::max(box.xmax, b.xmax), std::min(box.ymin, b.ymin),
             std::max(box.ymax, b.ymax)};
    }
    zgeomline probe{};
    probe.radius = -1.0f;
    probe.startx = box.xmin;
    probe.starty = box.ymin;
    probe.endx = box.xmax;
    probe.endy = box.ymax;
    probe.length = std::hypot(box.xmax - box.xmin, box.ymax - box.ymin);
    ps.cached = false;
    gathernear(probe, 0.0f);
    zitem* old = cur;
    ideleteitem_impl(&old);
    *start = givenstart;
    cur = firstitem(start, angle, true);
  }
  if (ps.mode == 1 || ps.mode == 4) ps.end = *start;
  if (cur == nullptr) {
    freenear();
    return nullptr;
  }
  ps.direction = angle;
  if (gwork != nullptr) gwork->followendangle = angle;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  bool ok = false;
  const int startbez = cur->itemnum;
  zrepeats repeated;
  zitem* pending = nullptr;  // the current item until the step appends it
  std::vector<zjunction> js;
  for (int step = 0; step < kFollowStepLimit; ++step) {
    pending = nullptr;
    zgeomline g = cur->geom;
    gathernear(g, ps.tol);
    zcoord_tag jp{};
    float jpos = 0.0f;
    ps.circle = false;
    ps.result = head;
    findjunctions(g, ps.tol, &jp, &jpos, js);
    // A junction crowding the start: circle around it from where the circle
    // crosses the path so far, and take the branches in the order met.
    zgeomline circle{};
    const bool crowded = ps.side != 2 && !ps.curcon && jpos < 1.3f * ps.tol;
    if (!js.empty() && cur->typecode != kFollowSearchCircle && (crowded || cur->typecode == kFollowCircleAtStart) &&
        makesearchcircle(gstart(g), head, &circle)) {
      trimend(cur, jpos);
      append(&head, &tail, cur);
      zlineitem* c = copyline(cur);
      setitembridges(nullptr, c);
      c->bridgekind = 0;
      c->typecode = kFollowSearchCircle;
      setgeom(c, circle);
      cur = c;
      pending = cur;
      g = circle;
      ps.circle = true;
      ps.curcon = false;
      ps.result = head;
      gathernear(g, ps.tol * 0.5f);
      findjunctions(g, ps.tol * 0.5f, &jp, &jpos, js);
    }
    zlineitem* next = nullptr;
    zitem* bridged = nullptr;  // the current item when a gap line follows it
    bool failed = false;
    bool otherbez = false;
    bool nextcon = ps.curcon;  // going on along the current item keeps its kind
    zgeomline nextwhole = ps.conwhole;
    if (js.empty() && ps.curcon) {
      // A construction item that meets nothing is walked whole.
      zlineitem* w = copyline(cur);
      setgeom(w, ps.mode == 2 ? ps.conwhole : reversedgeom(ps.conwhole));
      w->typecode = kFollowWholeConstruction;
      zitem* dropped = cur;
      ideleteitem_impl(&dropped);
      cur = w;
      pending = cur;
      ps.curcon = false;
      continue;
    }
    if (js.empty()) {
      failed = true;
      append(&head, &tail, cur);
    } else {
      for (const zjunction& j : js)
        if (j.src->itemnum != startbez || startbez == 0) otherbez = true;
      zchoice ch = choosenext(js, g, jp, ps.tol);
      bool goon = false;
      if (ps.side != 2 && ch.index >= 0) {
        const float c = std::fabs(ps.side == 1 ? 0.1f * curvature(g) : -0.1f * curvature(g));
        const float term = ps.side == 1 ? 0.1f * curvature(g) : -0.1f * curvature(g);
        if (ps.curcon && ch.value > 4.0f - 2.0f * c - 1e-5f)
          goon = isarc(g) ? ch.value > 4.0f + term : ch.value > 4.0f;
        else if (ch.value > 4.0f - 2.0f * c - 1e-5f && jpos < g.length - kSame)
          goon = isarc(g) ? ch.value >= 4.0f + 2.0f * term : ch.value >= 4.0f;
      } else if (ps.side == 2 && dist(jp, gend(g)) >= ps.tol) {
        const float own = refvalue(tangent(g, jp), referencedir(jp));
        if (ch.index < 0 || ch.value >= own) goon = true;
      }
      if (goon && !closedcircle(g, ps.tol) && dist(jp, gend(g)) < 0.006f) goon = false;
      if (goon) {
        next = copyline(cur);
        const float old = g.length;
        setgeom(next, subgeom(g, jpos, g.length));
        placebridges(5, next, old);
        trimend(cur, jpos);
        append(&head, &tail, cur);
      } else {
        if (closedcircle(g, ps.tol)) {
          const float old = cur->geom.length;
          setgeom(cur, subgeom(g, 0.0f, jpos > g.length ? jpos - g.length : jpos));
          placebridges(4, cur, old);
        } else {
          trimend(cur, std::min(jpos, g.length));
        }
        append(&head, &tail, cur);
        if (ch.index >= 0) {
          const zjunction& j = js[static_cast<size_t>(ch.index)];
          zcoord_tag from = jp;
          if (dist(j.oncand, jp) >= kSame) {
            bridged = cur;
            zlineitem* gap = copyline(cur);
            setitembridges(nullptr, gap);
            gap->bridgekind = 0;
            gap->typecode = kFollowGapLine;
            zgeomline gg{};
            makegeomline(&jp, &j.oncand, &gg);
            setgeom(gap, gg);
            append(&head, &tail, gap);
            from = j.oncand;
          }
          next = copyline(j.src);
          next->itemnum = j.src->itemnum;
          nextcon = iscon(j.src);
          nextwhole = j.src->geom;
          const float old = j.src->geom.length;
          zgeomline ng = walkfrom(j.g, j.poscand, ch.backwards, ps.tol);
          ng.startx = from.x;
          ng.starty = from.y;
          if (closedcircle(j.g, ps.tol)) {
            ng.endx = from.x;
            ng.endy = from.y;
          }
          setgeom(next, ng);
          placebridges(ch.backwards ? 5 : 4, next, old);
        }
      }
    }
    // The end point reached on this item ends the walk. A gap bridged at
    // the item's end must not hide it: the walk may come back into the
    // item it started on across a gap at both of its ends.
    zitem* last = tail;
    if (bridged != nullptr && bridged->next == tail && ps.mode != 2) {
      float d = 0.0f;
      const float pos = posalong(asline(bridged)->geom, ps.end, &d);
      if (d < kSame && pos > kSame && pos < asline(bridged)->geom.length + kSame) {
        zitem* g = tail;
        bridged->next = nullptr;
        ideleteitem_impl(&g);
        tail = bridged;
        last = bridged;
      }
    }
    if (ps.mode != 2) {
      if (ps.mode == 3 && next == nullptr && !failed) {
        ok = true;
        break;
      }
      const zgeomline& lg = asline(last)->geom;
      float d = 0.0f;
      const float pos = posalong(lg, ps.end, &d);
      const int16_t code = last->type == ITEM_LINE ? asline(last)->typecode : 0;
      if (last->type == ITEM_LINE && (code <= 32763 || code == kFollowWholeConstruction) && d < kSame &&
          pos < lg.length + kSame && (closedcircle(lg, ps.tol) || pos > kSame)) {
        // An item already ending there keeps its length: a closed circle
        // reached at its own start is the whole circle, not a point.
        const bool trimmed = !same(gend(lg), ps.end) && pos < lg.length - 1e-6f;
        if (trimmed) trimend(asline(last), std::max(pos, 0.0f));
        const zgeomline& fg = (next != nullptr && !trimmed) ? next->geom : asline(last)->geom;
        ps.direction = angleof(tangent(fg, next != nullptr && !trimmed ? gstart(fg) : gend(fg)));
        if (gwork != nullptr) gwork->followendangle = ps.direction;
        if (next != nullptr) {
          zitem* n = next;
          ideleteitem_impl(&n);
        }
        ok = true;
        break;
      }
      if (repeated.check(head, last)) {
        const zcoord_tag repeatstart = gstart(asline(last)->geom);  // the retrace clean-up may free it
        if ((ps.mode == 0 || ps.mode == 1) && haskey(KEY_CHECK) && keyslot(KEY_CHECK).valuecount >= 2) {
          markretraces(&head);
          tail = head;
          while (tail != nullptr && tail->next != nullptr) tail = tail->next;
        }
        // Point the user at the repeat when no window program is watching.
        if ((ps.mode == 0 || ps.mode == 1) && getcurview() != nullptr && getguirunning() == 0)
          getcurview()->lastpoint = repeatstart;
        if (next != nullptr) {
          zitem* n = next;
          ideleteitem_impl(&n);
        }
        ok = ps.mode == 3;
        break;
      }
    } else if (!otherbez && next != nullptr && step > 0 && itemsretrace(last, next)) {
      zitem* n = next;
      ideleteitem_impl(&n);
      ok = true;
      break;
    }
    if (failed) break;
    if (next == nullptr) {
      ok = true;
      break;
    }
    if (ps.mode == 2 && otherbez) {
      zitem* n = next;
      ideleteitem_impl(&n);
      ok = true;
      break;
    }
    cur = next;
    next = nullptr;
    pending = cur;
    ps.curcon = nextcon;
    ps.conwhole = nextwhole;
  }
  freenear();
  // A walk cut off by the step bound still holds its next item.
  if (pending != nullptr && pending != tail) {
    zitem* p = pending;
    ideleteitem_impl(&p);
  }
  if (!ok) {
    idelitemlist_impl(&head);
    return nullptr;
  }
  if (ps.mode != 2) {
    if (ps.mode == 1) {
      zitem* lastitem = head;
      while (lastitem->next != nullptr) lastitem = lastitem->next;
      const bool closed = same(gstart(asline(head)->geom), gend(asline(lastitem)->geom));
          if (!closed || std::fabs(calcchainarea(head)) < 0.03f * chainlength(head)) {
        idelitemlist_impl(&head);
        return nullptr;
      }
    }
    finishlist(&head, ps.tol);
    if (ps.mode == 1) mergeclosingpieces(&head);
  }
  if (ps.mode == 1 || ps.mode == 4) *end = *start;
  if (head != nullptr) showitemend(head);
  return head;
}

void showitemend(const zitem* item) {
  if (item == nullptr) return;
  const zitem* last = item;
  while (last->next != nullptr) last = last->next;
  // Only a shown document in a view whose marker tracks the cursor: the
  // walk never switches the marker on by itself.
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || doc->displayed == 0) return;
  zscreenstate* s = view->screenstate;
  if (s == nullptr || s->wnd.shown == 0 || s->marker.on == 0) return;
  if (last->type == ITEM_LINE && asline(last)->typecode < 32764) {
    const zgeomline& g = asline(last)->geom;
    view->lastpoint = gend(g);
    view->lastangle = ifinishang_impl(&g);
    s->marker.newx = g.endx;
    s->marker.newy = g.endy;
    s->marker.newangle = view->lastangle;
  }
  updateviewcursor();
}

void markretraces(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  if (!haskey(KEY_CHECK) || keyslot(KEY_CHECK).valuecount < 2) {
    removeretraces(list);
    return;
  }
  const int first = keyslot(KEY_CHECK).firstvalue;
  const long minpairs = std::lround(cmdvalue(first));
  zdoc_tag* doc = getcurdoc();
  const float minlength = cmdvalue(first + 1) * (doc != nullptr ? doc->unitscale : 25.4f);
  // As removeretraces, noting where runs of removed pairs begin.
  std::vector<zitem*> kept{*list};
  std::vector<zcoord_tag> marks;
  bool inrun = false;
  long pairs = 0;
  float runlength = 0.0f;
  auto endrun = [&] {
    if (inrun && (pairs < minpairs || runlength < minlength) && !marks.empty()) marks.pop_back();
    inrun = false;
  };
  for (zitem* it = (*list)->next; it != nullptr;) {
    zitem* next = it->next;
    if (kept.size() >= 2 && itemsretrace(kept.back(), it)) {
      zitem* prev = kept.back();
      if (!inrun) {
        inrun = true;
        pairs = 0;
        runlength = 0.0f;
        if (marks.size() < 10 && prev->type == ITEM_LINE && asline(prev)->typecode < 90)
          marks.push_back(gend(asline(prev)->geom));
      }
      ++pairs;
      if (prev->type == ITEM_LINE) runlength += asline(prev)->geom.length;
      kept.pop_back();
      ideleteitem_impl(&prev);
      ideleteitem_impl(&it);
    } else {
      endrun();
      kept.push_back(it);
    }
    it = next;
  }
  endrun();
  for (size_t k = 0; k + 1 < kept.size(); ++k) kept[k]->next = kept[k + 1];
  kept.back()->next = nullptr;
  *list = kept.front();
  for (const zcoord_tag& m : marks) addshowtemppoint(m, 2);
}

void removeretracesopt(zitem** chain) { markretraces(chain); }

zitem* followpath(zenviron* env, const zseldata* filter, zcoord_tag start, float angle, zcoord_tag target, int side,
                  int mode, float gap) {
  if (env == nullptr) return nullptr;
  return followpath(*env, filter, &start, angle, &target, side, mode, gap);
}

// ------------------------------------------------------------ variants

zitem* followpathdefault(zitemtree* node, zcoord_tag start, float angle, zcoord_tag end, int side, float tolerance) {
  zenviron env;
  initenviron(nullptr, node, &env);
  zseldata all;
  iinitseldata_impl(&all);
  return followpath(env, &all, &start, angle, &end, side, 0, tolerance);
}

zitem* followpathdir(zitemtree* node, zcoord_tag a, float angle, zcoord_tag b) {
  const float d = dist(a, b);
  if (d >= kSame) angle = std::atan2(b.y - a.y, b.x - a.x);
  zitem* r = followpathdefault(node, a, angle, b, 0, 0.001f);
  if (r == nullptr) r = followpathdefault(node, a, angle, b, 0, 0.01f);
  return r;
}

zitem* followitemloop(zitemtree* node, const zitem* item, int side) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return nullptr;
  zcoord_tag mid;
  igetmidpt_impl(item, &mid);
  // A Bezier's midpoint is its parameter's middle; its direction there is
  // the curve's own tangent at that parameter.
  zcoord_tag dir{0.0f, 1.0f};
  if (item->type == ITEM_LINE) {
    dir = tangent(asline(item)->geom, mid);
  } else {
    zcurveseg seg;
    itemgeom(item, &seg);
    zcurvepoint at{};
    curvepointtan(&seg, 0.5f, &at);
    if (at.tx != 0.0f || at.ty != 0.0f) dir = {at.tx, at.ty};
  }
  const float angle = std::atan2(dir.y, dir.x);
  const float tols[4] = {0.001f, 0.01f, 0.03f, 0.1f};
  zitem* r = nullptr;
  for (float t : tols) {
    zenviron env;
    initenviron(nullptr, node, &env);
    zseldata all;
    iinitseldata_impl(&all);
    zcoord_tag s = mid, e = mid;
    r = followpath(env, &all, &s, angle, &e, side, 0, t);
    if (r != nullptr) break;
  }
  if (r == nullptr) return nullptr;
  // A lone full circle is its own loop.
  if (r->next == nullptr) return r;
  zitem* first = r;
  zitem* rest = r->next;
  first->next = nullptr;
  zitem* last = rest;
  while (last->next != nullptr) last = last->next;
  last->next = first;
  mergechain(rest, 0, kSame);
  return rest;
}

zitem* followoutline(const zenviron* env, const zseldata* filter, float tolerance) {
  if (env == nullptr || env->node == nullptr || env->node->extent.xmin >= 1e10f) return nullptr;
  zsize_tag e = env->node->extent;
  if (env->hastransform) {
    const zsize_tag raw = e;
    itransextent_impl(&env->transform, &raw, &e);
  }
  if (filter != nullptr && (filter->blocks != nullptr || !seldataallkinds(filter))) {
    // The outline is that of what the filter lets through: the probe goes
    // at the right edge of those items, not of the whole section.
    clearextent(&e);
    zsearch* st = nullptr;
    startnearsearch(env, nullptr, 0.0f, filter, 0, &identitytrans, 1, &st);
    zitem* it = nullptr;
    while (st != nullptr) {
      it = nullptr;
      nextnearitem(&st, &it);
      if (it == nullptr) break;
      if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
        zsize_tag b;
        itemextent(nullptr, it, 0, &b);
        unionextent(&b, &e);
      }
      ideleteitem_impl(&it);
    }
    clearmsg();
    if (isextentempty(&e)) return nullptr;
  }
  zenviron copy = *env;
  ps.env = copy;
  ps.filter = filter;
  ps.tol = tolerance;
  ps.cached = false;
  freenear();
  dropneartable();
  ps.searches = 0;
  ps.walked = 0;
  // The items along a probe line, in search order: lines, arcs and Beziers
  // longer than 0.005.
  auto probed = [&](const zgeomline& g) {
    std::vector<zitem*> found;
    zlineitem probeitem{};
    probeitem.type = ITEM_LINE;
    probeitem.geom = g;
    zsearch* st = nullptr;
    startnearsearch(&copy, &probeitem, 0.01f, filter, 0, &identitytrans, 1, &st);
    clearmsg();
    zitem* it = nullptr;
    while (st != nullptr) {
      it = nullptr;
      nextnearitem(&st, &it);
      if (it == nullptr) break;
      it->next = nullptr;
      if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && itemlength(it) > kSame) found.push_back(it);
      else ideleteitem_impl(&it);
    }
    if (msgis("ZZSTOP")) clearmsg();
    return found;
  };
  // The start an item gives: the midpoint of a line or arc standing at the
  // right edge, else its crossing with the probe (taken as unbounded) of
  // greatest x; x stays at -1e11 when it gives none.
  const float reach = (e.xmax - e.xmin) + (e.ymax - e.ymin) + 10.0f;
  auto startof = [&](zitem* it, const zgeomline& probe) {
    zcoord_tag at{-1e11f, 0.0f};
    zitem* pieces = it;
    if (it->type == ITEM_BEZIER) {
      pieces = icopyitem_impl(it);
      pieces->next = nullptr;
      expandbeziers(copy.node != nullptr && copy.node->header != nullptr ? copy.document : nullptr, &pieces);
    }
    for (const zitem* p = pieces; p != nullptr; p = p->next) {
      if (p->type != ITEM_LINE) continue;
      const zgeomline& g = asline(p)->geom;
      const float edge = e.xmax - std::min(0.015f, 0.03f * g.length + kSame);
      if (g.startx >= edge && g.endx >= edge) {
        zcoord_tag mid;
        igetmidpt_impl(p, &mid);
        if (mid.x > at.x) at = mid;
        continue;
      }
      intstage.linea = g;
      intstage.lineb = probe;
      intstage.unbounda = 0;
      intstage.unboundb = 1;
      intstage.tol = 0.01f;
      intstaged();
      for (int k = 0; k < intstage.count && k < 2; ++k) {
        const zcoord_tag c = k == 0 ? intstage.pta1 : intstage.pta2;
        if (c.x > at.x) at = c;
      }
    }
    if (pieces != it) idelitemlist_impl(&pieces);
    return at;
  };
  zcoord_tag best{-1e11f, 0.0f};
  zgeomline probe{};
  probe.radius = -1.0f;
  probe.startx = probe.endx = e.xmax;
  probe.starty = e.ymin;
  probe.endy = e.ymax;
  probe.length = e.ymax - e.ymin;
  std::vector<zitem*> found = probed(probe);
  if (!found.empty()) {
    // Of the first nine the one spanning furthest in y, then the rest in
    // search order; the first that gives a start is taken.
    size_t tallest = 0;
    float span = -1.0f;
    for (size_t k = 0; k < found.size() && k < 9; ++k) {
      zcoord_tag a, b;
      itemstartpt(found[k], &a);
      itemendpt(found[k], &b);
      if (std::fabs(b.y - a.y) > span) {
        span = std::fabs(b.y - a.y);
        tallest = k;
      }
    }
    std::vector<zitem*> order{found[tallest]};
    for (size_t k = std::min<size_t>(found.size(), 9); k < found.size(); ++k) order.push_back(found[k]);
    zgeomline unbounded = probe;
    unbounded.starty = e.ymin - reach;
    unbounded.endy = e.ymax + reach;
    unbounded.length = unbounded.endy - unbounded.starty;
    for (zitem* it : order) {
      best = startof(it, unbounded);
      if (best.x > -1e10f) break;
    }
  } else {
    // Nothing at the right edge: across the whole width at middle height,
    // the crossing furthest right.
    zgeomline across{};
    across.radius = -1.0f;
    const float y = (e.ymin + e.ymax) * 0.5f;
    across.startx = e.xmin;
    across.endx = e.xmax;
    across.starty = across.endy = y;
    across.length = e.xmax - e.xmin;
    found = probed(across);
    zgeomline unbounded = across;
    unbounded.startx = e.xmin - reach;
    unbounded.endx = e.xmax + reach;
    unbounded.length = unbounded.endx - unbounded.startx;
    for (zitem* it : found) {
      const zcoord_tag at = startof(it, unbounded);
      if (at.x > best.x) best = at;
    }
  }
  for (zitem*& it : found) ideleteitem_impl(&it);
  freenear();
  if (best.x <= -1e10f) return nullptr;
  zcoord_tag s = best, t = best;
  return followpath(copy, filter, &s, kPi / 2.0f, &t, 1, 0, tolerance);
}

zitem* selectionoutline(zenviron* env, const zseldata* filter, float gap) { return followoutline(env, filter, gap); }

namespace {

zitem* closedpathwith(zitem** list, zcoord_tag point, const float* tols, int count) {
  if (list == nullptr || *list == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), *list, 0, &tree);
  *list = nullptr;
  zitem* r = nullptr;
  for (int k = 0; k < count && r == nullptr; ++k) {
    zenviron env;
    initenviron(nullptr, tree, &env);
    zseldata all;
    iinitseldata_impl(&all);
    zcoord_tag s = point, e = point;
    r = followpath(env, &all, &s, kPi / 2.0f, &e, 0, 1, tols[k]);
    if (r != nullptr && !(std::fabs(calcchainarea(r)) > 0.005f * chainlength(r))) idelitemlist_impl(&r);
  }
  ideletetree_impl(&tree);
  return r;
}

}  // namespace

zholesec* looparoundpointcore(zdoc_tag* doc, zcoord_tag point, const zseldata* filter) {
  if (doc == nullptr) return nullptr;
  zenviron env;
  icopyenviron_impl(&doc->workenv, &env);
  if (env.node == nullptr) initenviron(doc, doc->rootsection, &env);
  zseldata all;
  iinitseldata_impl(&all);
  const float tols[3] = {0.005f, 0.0127f, 0.127f};
  zitem* r = nullptr;
  for (float t : tols) {
    zcoord_tag s = point, e = point;
    r = followpath(env, filter != nullptr ? filter : &all, &s, kPi / 2.0f, &e, 0, 1, t);
    if (r != nullptr && std::fabs(calcchainarea(r)) > 0.005f * chainlength(r)) break;
    idelitemlist_impl(&r);
  }
  if (r == nullptr) return nullptr;
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = r;
  rec->cls = calcchainarea(r) > 0.0f ? 1 : 2;
  return rec;
}

zitem* followclosedpath(zitem** list, zcoord_tag point) {
  const float tols[8] = {0.005f, 0.0127f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f};
  return closedpathwith(list, point, tols, 8);
}

zitem* followclosedpathfine(zitem** list, zcoord_tag point) {
  const float tols[3] = {0.005f, 0.0127f, 0.127f};
  return closedpathwith(list, point, tols, 3);
}

zitem* followgathernear(const zenviron* env, const zseldata* filter, zsize_tag box, bool fromtable, bool* tabled) {
  ps.env = *env;
  ps.filter = filter;
  ps.cached = false;
  freenear();
  dropneartable();
  ps.searches = 0;
  ps.walked = 0;
  gatherbox(box, fromtable);
  if (tabled != nullptr) *tabled = table.usable;
  dropneartable();
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zlineitem* l : ps.nearitems) append(&head, &tail, l);
  ps.nearitems.clear();
  ps.nearrank.clear();
  ++ps.neargen;
  ps.cons.clear();
  ps.cached = false;
  return head;
}

void freefollowpools() {
  freenear();
  dropneartable();
  std::vector<zlineitem*>().swap(ps.nearitems);
  std::vector<int64_t>().swap(ps.nearrank);
  std::vector<zitem*>().swap(ps.handed);
  std::vector<int64_t>().swap(ps.handedrank);
  std::vector<zlineitem*>().swap(ps.blocked);
  std::vector<int64_t>().swap(ps.blockedrank);
  std::vector<size_t>().swap(ps.blockstart);
  table = zneartable{};
}
