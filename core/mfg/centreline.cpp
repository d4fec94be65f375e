// The centre segment between two facing edges: a first guess through the
// edges' ends (and their meeting point when they meet), the stretch where
// both edges overlap along it, and a refined centre that must stay inside
// the outline, balanced between the edges.
#include "core/mfg/centreline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Shortest length or gap treated as real; it also serves as slack when supports barely touch and
// in the outline tests.
constexpr float kTol = 0.005f;

// Differences are kept in double so that subtracting two nearby float coordinates and squaring the
// result loses no further digits.
struct vec {
  double x, y;
};

vec operator-(zcoord_tag a, zcoord_tag b) { return {double(a.x) - b.x, double(a.y) - b.y}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y; }
double len(vec a) { return std::sqrt(dot(a, a)); }
zcoord_tag mid(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }
zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }

float pdist(zcoord_tag a, zcoord_tag b) { return pointdistance(a, b); }

// A chord shorter than kTol has no usable direction and gives the zero vector. Its dot product
// with anything is 0, so the direction check in centrelinebetween then rejects the edge.
vec unitchord(const zgeomline& g) {
  const vec c = endof(g) - startof(g);
  const double l = len(c);
  if (l < kTol) return {0, 0};
  return {c.x / l, c.y / l};
}

// The unit tangent of a line or arc at a point on it.
vec tangentat(const zgeomline& g, zcoord_tag p) {
  // A negative radius marks a straight line, whose tangent is the same everywhere, so the point is
  // not used.
  if (g.radius < 0) return unitchord(g);
  const double rx = double(p.x) - g.centrex, ry = double(p.y) - g.centrey;
  const double r = std::sqrt(rx * rx + ry * ry);
  if (r <= 0) return {0, 0};
  // A sweep of zero or more runs counter-clockwise: at the point straight to the right of the
  // centre the tangent is (0, 1), and for a negative sweep (0, -1).
  return g.sweep >= 0 ? vec{-ry / r, rx / r} : vec{ry / r, -rx / r};
}

// Keeps both ends and clears the arc fields. The length must be taken again, because that of an
// arc is longer than its chord.
void straighten(zgeomline* g) {
  g->radius = -1;
  g->sweep = 0;
  g->centrex = g->centrey = 0;
  g->length = pointdistance(startof(*g), endof(*g));
}

// The meeting points of the whole supporting lines or circles.
int supportsmeet(const zgeomline& a, const zgeomline& b, zcoord_tag out[2]) {
  auto lineparts = [](const zgeomline& g, double* px, double* py, double* dx, double* dy) {
    *px = g.startx, *py = g.starty;
    *dx = double(g.endx) - g.startx, *dy = double(g.endy) - g.starty;
  };
  const bool la = a.radius < 0, lb = b.radius < 0;
  if (la && lb) {
    double px, py, dx, dy, qx, qy, ex, ey;
    lineparts(a, &px, &py, &dx, &dy);
    lineparts(b, &qx, &qy, &ex, &ey);
    const double den = dx * ey - dy * ex;
    const double na = std::sqrt(dx * dx + dy * dy), nb = std::sqrt(ex * ex + ey * ey);
    // den is the product of both lengths and the sine of the angle between the lines, so dividing
    // the lengths out makes this a test of the angle alone, whatever the size of the edges.
    if (na < kTol || nb < kTol || std::fabs(den) < 1e-9 * na * nb) return 0;
    const double t = ((qx - px) * ey - (qy - py) * ex) / den;
    out[0] = {float(px + t * dx), float(py + t * dy)};
    return 1;
  }
  if (!la && !lb) {
    const double dx = double(b.centrex) - a.centrex, dy = double(b.centrey) - a.centrey;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double r0 = a.radius, r1 = b.radius;
    // No meeting for circles with a common centre, too far apart, or one within the other. Circles
    // that miss by less than kTol still count as touching, and the clamp on h below keeps their
    // square root real.
    if (d < 1e-9 || d > r0 + r1 + kTol || d < std::fabs(r0 - r1) - kTol) return 0;
    // aa is the distance from the first centre to the line through both meeting points, and h is
    // half the distance between those points. Radii 5 and 5 with centres 6 apart give aa = 36 / 12
    // = 3 and h = 4.
    const double aa = (r0 * r0 - r1 * r1 + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, r0 * r0 - aa * aa));
    const double mx = a.centrex + aa * dx / d, my = a.centrey + aa * dy / d;
    out[0] = {float(mx + h * dy / d), float(my - h * dx / d)};
    out[1] = {float(mx - h * dy / d), float(my + h * dx / d)};
    return h < 1e-9 ? 1 : 2;
  }
  const zgeomline& l = la ? a : b;
  const zgeomline& c = la ? b : a;
  double px, py, dx, dy;
  lineparts(l, &px, &py, &dx, &dy);
  const double n = std::sqrt(dx * dx + dy * dy);
  if (n < kTol) return 0;
  dx /= n, dy /= n;
  const double fx = px - c.centrex, fy = py - c.centrey;
  // With a unit direction the positions along the line are -bq plus or minus the root of bq * bq -
  // cq. For a line starting at (-10, 3) along x and a circle of radius 5 round the origin, bq =
  // -10 and cq = 84, so the positions are 14 and 6, at x = 4 and x = -4.
  const double bq = fx * dx + fy * dy;
  const double cq = fx * fx + fy * fy - double(c.radius) * c.radius;
  double disc = bq * bq - cq;
  // disc is a squared length, so the slack is scaled by the radius. A line that just misses the
  // circle is treated as touching it at one point.
  if (disc < -kTol * c.radius) return 0;
  disc = std::sqrt(std::max(0.0, disc));
  out[0] = {float(px + (-bq + disc) * dx), float(py + (-bq + disc) * dy)};
  out[1] = {float(px + (-bq - disc) * dx), float(py + (-bq - disc) * dy)};
  return disc < 1e-9 ? 1 : 2;
}

// The geometric line through three points; a huge radius is taken straight.
void through(zcoord_tag p, zcoord_tag q, zcoord_tag r, float maxradius, zgeomline* out) {
  arc3points(&p, &q, &r, out);
  if (out->radius > maxradius) straighten(out);
}

// The item cut to the stretch between the projections of two points.
bool cutbetween(zgeomline* g, zcoord_tag from, zcoord_tag to) {
  zcoord_tag foot;
  float s = 0, e = 0, sd = 0;
  iprojpoint_impl(from, g, &foot, &s, &sd);
  iprojpoint_impl(to, g, &foot, &e, &sd);
  if (s < 0) s = 0;
  if (e > g->length) e = g->length;
  if (!(e > s)) return false;
  // Both points are taken before either end moves, since s and e are measured from the uncut
  // start.
  zcoord_tag ps, pe;
  ipointonline_impl(g, s, &ps);
  ipointonline_impl(g, e, &pe);
  setgeomlineend(1, &pe, g);
  setgeomlineend(2, &ps, g);
  calcgeomlength(g);
  return true;
}

// The distance function takes an item, so the bare geometry is wrapped in a temporary one on the
// stack.
float distanceto(zcoord_tag p, const zgeomline& g) {
  zlineitem probe{};
  probe.type = ITEM_LINE;
  probe.geom = g;
  return idistfromlines_impl(p, &probe);
}

zlineitem* segmentitem(zcoord_tag a, zcoord_tag b) { return newlinexy(a.x, a.y, b.x, b.y); }

// The segment item exists just for this query and is deleted before returning; the outline is not
// changed.
bool crossesoutline(zcoord_tag a, zcoord_tag b, zitemtree* outline, float margin) {
  zlineitem* s = segmentitem(a, b);
  const bool hit = crossesoutlineinside(s, outline, margin);
  zitem* i = s;
  ideleteitem_impl(&i);
  return hit;
}

}  // namespace

namespace {
// With `first` the walk ends at the first crossing found (whether there is
// one is all that is asked); else the point is that of the last item met.
bool innercrossing(const zitem* segment, zitemtree* outline, float margin, zcoord_tag* point, bool first) {
  if (segment == nullptr || segment->type != ITEM_LINE || outline == nullptr) return false;
  const zgeomline& g = asline(segment)->geom;
  // A crossing must lie more than the margin from both ends. When the two margins use up the whole
  // length, no place is left for one and the search is skipped.
  if (2 * margin >= g.length) return false;
  zsearch* state = nullptr;
  startnearsearchin(getcurdoc(), outline, segment, kTol, &identitytrans, &state);
  clearmsg();
  bool found = false;
  for (;;) {
    zitem* item = nullptr;
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    // Section items handed out by the search are deleted here, while line items belong to the
    // outline and must be left alone.
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
      ideleteitem_impl(&item);
      continue;
    }
    if (item == segment || item->type != ITEM_LINE || asline(item)->typecode == 99) continue;
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&g, &asline(item)->geom, &count, &p1, &p2);
    if (count <= 0) continue;
    auto inside = [&](zcoord_tag p, float* pos) {
      zcoord_tag foot;
      float sd = 0;
      iprojpoint_impl(p, &g, &foot, pos, &sd);
      return *pos > margin && *pos < g.length - margin;
    };
    float pos1 = 0, pos2 = 0;
    const bool firstcounts = inside(p1, &pos1);
    if (firstcounts) {
      *point = p1;
      found = true;
    }
    // The second point of this item, when it lies before its first or the
    // first did not count; what earlier items gave does not matter.
    if (count > 1 && inside(p2, &pos2) && (!firstcounts || pos2 < pos1)) {
      *point = p2;
      found = true;
    }
    if (found && first) break;
  }
  // Leaving the loop at the first crossing can leave the search open, so it has to be closed here.
  if (state != nullptr) endsearch(&state);
  clearmsg();
  return found;
}
}  // namespace

// The point is written only when a crossing counts; on a false return it keeps its earlier value.
bool findinnercrossing(const zitem* segment, zitemtree* outline, float margin, zcoord_tag* point) {
  return innercrossing(segment, outline, margin, point, false);
}


// True when the list leads from one item to the other, in either order, with every joint on the
// way closed and turning by no more than about 15 degrees. An item compared with itself has no
// joints and gives true.
bool smoothjoin(const zitem* p, const zitem* q) {
  if (p == nullptr || q == nullptr) return false;
  auto leads = [](const zitem* from, const zitem* to) {
    for (const zitem* i = from; i != nullptr; i = i->next)
      if (i == to) return true;
    return false;
  };
  if (!leads(p, q)) {
    if (!leads(q, p)) return false;
    std::swap(p, q);
  }
  // The angle is 15 degrees in radians, so unit tangents at a joint need a dot product of at least
  // about 0.966.
  const double limit = std::cos(0.2617993652820587);
  // The walk cannot run off the list, because leads has already shown that q is reached from p.
  for (const zitem* x = p; x != q; x = x->next) {
    const zitem* y = x->next;
    if (x->type != ITEM_LINE || y->type != ITEM_LINE) return false;
    const zgeomline& gx = asline(x)->geom;
    const zgeomline& gy = asline(y)->geom;
    if (std::fabs(gx.endx - gy.startx) > kTol || std::fabs(gx.endy - gy.starty) > kTol) return false;
    // An item too short to have a direction gives a zero tangent, so its joint counts as a corner.
    if (dot(tangentat(gx, endof(gx)), tangentat(gy, startof(gy))) < limit) return false;
  }
  return true;
}

// Returns a new item that the caller owns, or null when the pair gives no acceptable centre. best
// holds the smallest separation accepted so far across calls; it is read as a filter and lowered
// only on success.
zitem* centrelinebetween(const zitem* a, const zitem* b, float w, float d, zitemtree* outline, float* best) {
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return nullptr;
  zgeomline ga = asline(a)->geom;
  zgeomline gb = asline(b)->geom;
  // Facing edges of an outline run in opposite directions. Turning the copy of b round makes start
  // pair with start and end with end in all that follows; the caller's items are not touched.
  reversegeomline(&gb);
  const double c = dot(unitchord(ga), unitchord(gb));
  // Directions more than about 72 degrees apart do not face each other. The negated form also
  // rejects a NaN.
  if (!(c >= 0.3)) return nullptr;

  // First guess.
  zcoord_tag m1 = mid(startof(ga), startof(gb));
  zcoord_tag m2 = mid(endof(ga), endof(gb));
  zgeomline guess{};
  bool usedmeet = false;
  zcoord_tag meet[2];
  const int n = supportsmeet(ga, gb, meet);
  if (n > 0) {
    zcoord_tag p = meet[0];
    // Circles can meet twice; the point with the smaller total distance to both end midpoints is
    // the one that belongs to this pair.
    if (n > 1 && pdist(meet[1], m1) + pdist(meet[1], m2) < pdist(p, m1) + pdist(p, m2)) p = meet[1];
    // A meeting point that coincides with an end midpoint leaves just two distinct points, too few
    // for an arc, so the guess then goes through the middle of the edges instead.
    if (pdist(p, m1) > kTol && pdist(p, m2) > kTol) {
      usedmeet = true;
      // The meeting point goes before m1 or after m2, whichever is nearer, so the guess still runs
      // from the start side to the end side and positions along it grow in that direction.
      if (pdist(p, m1) < pdist(p, m2)) through(p, m1, m2, 10000, &guess);
      else through(m1, m2, p, 10000, &guess);
    }
  }
  if (!usedmeet) {
    zcoord_tag ka, kb;
    ipointonline_impl(&ga, ga.length * 0.5f, &ka);
    ipointonline_impl(&gb, gb.length * 0.5f, &kb);
    through(m1, mid(ka, kb), m2, 10000, &guess);
  }
  if (!(guess.length > kTol)) return nullptr;

  // Overlap along the guess.
  auto project = [&](zcoord_tag p, float* pos, float* sd) {
    zcoord_tag foot;
    iprojpoint_impl(p, &guess, &foot, pos, sd);
  };
  float sa, sda, sb, sdb;
  project(startof(ga), &sa, &sda);
  project(startof(gb), &sb, &sdb);
  // The overlap runs from the later start to the earlier end: starts at 2 and 3 with ends at 9 and
  // 8 leave 3 to 8. Only the edge end that sets each limit is checked for its offset from the
  // guess.
  const float spos = std::max(sa, sb);
  if (std::fabs(sa >= sb ? sda : sdb) > d) return nullptr;
  float ea, eda, eb, edb;
  project(endof(ga), &ea, &eda);
  project(endof(gb), &eb, &edb);
  const float epos = std::min(ea, eb);
  if (std::fabs(ea <= eb ? eda : edb) > d) return nullptr;
  if (!(epos > spos + kTol)) return nullptr;
  zcoord_tag os, oe;
  ipointonline_impl(&guess, spos, &os);
  ipointonline_impl(&guess, epos, &oe);

  // Both edges cut to the overlap.
  if (!cutbetween(&ga, os, oe) || !cutbetween(&gb, os, oe)) return nullptr;
  // With both edges cut to the same stretch, these compare them at matching places rather than at
  // their original ends.
  const float d1 = pdist(startof(ga), startof(gb));
  const float d2 = pdist(endof(ga), endof(gb));
  const float sep = std::max(d1, d2);
  // A pair may be somewhat wider than the best so far: with a best of 4, separations up to 5 still
  // pass, provided they stay below d.
  if (!(sep < d) || !(*best >= 0.8f * sep)) return nullptr;

  // Refined centre.
  m1 = mid(startof(ga), startof(gb));
  m2 = mid(endof(ga), endof(gb));
  zcoord_tag ka, kb;
  ipointonline_impl(&ga, ga.length * 0.5f, &ka);
  ipointonline_impl(&gb, gb.length * 0.5f, &kb);
  const zcoord_tag k = mid(ka, kb);
  if (usedmeet) {
    const vec ta = tangentat(ga, ka), tb = tangentat(gb, kb);
    const vec s{ta.x + tb.x, ta.y + tb.y};
    const double ls = len(s);
    // The sum of two unit tangents has length 2 when they agree and shrinks as they oppose. Below
    // 0.4 the mean direction is too weak to align to.
    if (ls >= 0.4) {
      const vec nrm{-s.y / ls, s.x / ls};
      // Half the sideways offset between the midpoints is taken from each, so their chord follows
      // the mean direction. With that direction along x, (0, 0) and (10, 1) become (0, 0.5) and
      // (10, 0.5).
      const double shift = dot(m2 - m1, nrm) * 0.5;
      m1 = {float(m1.x + nrm.x * shift), float(m1.y + nrm.y * shift)};
      m2 = {float(m2.x - nrm.x * shift), float(m2.y - nrm.y * shift)};
    }
  }
  zgeomline centre{};
  through(m1, k, m2, 1000, &centre);
  if (centre.radius > 0 && std::fabs(centre.sweep) >= 2) return nullptr;
  if (!(centre.length > kTol)) return nullptr;

  const float h = (w + d) * 0.5f;
  // Pairs wider than halfway between w and d need a centre of some length: w = 4 and d = 6 give h
  // = 5, so a separation of 5.5 requires a length of at least 0.35.
  if (sep > h && 0.07f * h > centre.length) return nullptr;

  // The tests use points set in from the ends, because at a pointed end the centre's own end lies
  // on both edges.
  zcoord_tag q, r;
  ipointonline_impl(&centre, centre.length * 0.15f, &q);
  ipointonline_impl(&centre, centre.length * 0.85f, &r);
  if (outline != nullptr) {
    if (outlinepointtest(q, outline, kTol) == 2 || outlinepointtest(r, outline, kTol) == 2) return nullptr;
    // Each segment below ends on an edge of the outline, and the margin keeps that contact from
    // counting as a crossing.
    const float margin = 0.02f * w + kTol;
    if (crossesoutline(q, startof(ga), outline, margin) || crossesoutline(q, startof(gb), outline, margin) ||
        crossesoutline(r, endof(ga), outline, margin) || crossesoutline(r, endof(gb), outline, margin))
      return nullptr;
  }
  // Neither distance may exceed f times the other. Distances of 1 and 2.5 pass at the end side,
  // where f is 3, but fail at the start side, where it is 2.
  auto balanced = [](float x, float y, float f) { return !(x > f * y) && !(y > f * x); };
  if (!balanced(distanceto(q, ga), distanceto(q, gb), 2) || !balanced(distanceto(r, ga), distanceto(r, gb), 3))
    return nullptr;
  // Edges more than about 35 degrees off parallel that join smoothly along the list are parts of
  // one bend, not two facing sides.
  if (c < 0.82 && smoothjoin(a, b)) return nullptr;

  // A pointed end: the tool cannot reach into the tip.
  if (d1 <= kTol || d2 <= kTol) {
    // The tip loses 0.8 w, so asking for more than 1.3 w leaves at least half of w: with w = 10 a
    // centre must be longer than 13 and keeps more than 5.
    if (!(centre.length > 1.3f * w)) return nullptr;
    zcoord_tag p;
    if (d1 <= kTol) {
      ipointonline_impl(&centre, 0.8f * w, &p);
      setgeomlineend(2, &p, &centre);
    } else {
      ipointonline_impl(&centre, centre.length - 0.8f * w, &p);
      setgeomlineend(1, &p, &centre);
    }
    calcgeomlength(&centre);
  }

  // The copy takes over the other attributes of a. Its link is cleared so that it does not lead
  // into the list a belongs to.
  zitem* out = icopyitem_impl(a);
  out->next = nullptr;
  zlineitem* l = asline(out);
  l->geom = centre;
  l->typecode = 18;
  if (sep < *best) *best = sep;
  return out;
}

// ---- The point test by runs
//
// The winding test links the outline's leaves in tree order and winds each
// run of connected items on its own, adding the turns. A closed run whose
// extent keeps clear of the point's box adds nothing, so only the runs near
// the point, and every open run (its closing chord adds a turn from afar),
// need winding; each is wound in a tree made as the test makes it.

struct outlinerunindex::impl {
  // One stretch of connected items, held as a tree of copies that the index's destructor deletes.
  struct run {
    zitemtree* tree = nullptr;
    zsize_tag extent{};
    bool closed = false;
  };
  // Borrowed, and compared by address to decide whether the index applies. The runs are copies, so
  // the outline must not change while the index is in use.
  zitemtree* outline = nullptr;
  std::vector<run> runs;
  std::vector<int> always;  // open runs and runs too wide for the grid
  std::unordered_map<uint64_t, std::vector<int>> grid;
  float cell = 1;
  // Candidate list kept between calls to save allocations; test overwrites it each time.
  std::vector<int> scratch;
  // The outline's items by the cells their boxes cover, for the crossing
  // test; none when an item lies beyond the reach of plain coordinates.
  bool crossindex = false;
  std::vector<zitem*> items;
  std::vector<zsize_tag> itemboxes;  // widened by 0.01
  std::unordered_map<uint64_t, std::vector<int>> itemcells;
  float icell = 1;

  int64_t icellof(float v) const { return static_cast<int64_t>(std::floor(double(v) / icell)); }

  // Whether an outline item crosses the segment more than the margin from
  // both its ends (-1: not answered here). A crossing lies in the box of
  // its item and on the segment, within a quarter cell of one of the points
  // taken along it half a cell apart: the cells around those points hold
  // every item that can cross. Any crossing answers, so the walk stops at
  // the first.
  int crosses(const zgeomline& g, float margin) {
    if (!crossindex || !(g.length < 1e7f) || !(std::fabs(g.startx) < 1e9f) || !(std::fabs(g.starty) < 1e9f) ||
        !(std::fabs(g.endx) < 1e9f) || !(std::fabs(g.endy) < 1e9f))
      return -1;
    // Rounding up keeps the points at most half a cell apart: length 3 with cells of 1 gives 7
    // steps of about 0.43.
    const int steps = static_cast<int>(g.length / (icell * 0.5f)) + 1;
    if (steps > 100000) return -1;
    int64_t lastx = 0, lasty = 0;
    zsize_tag sb;
    segmentextent(&g, &sb);
    // Measures positions just as innercrossing does, strict limits included, so that both ways
    // give the same answer.
    auto inside = [&](zcoord_tag p) {
      zcoord_tag foot;
      float pos = 0, sd = 0;
      iprojpoint_impl(p, &g, &foot, &pos, &sd);
      return pos > margin && pos < g.length - margin;
    };
    for (int k = 0; k <= steps; ++k) {
      zcoord_tag p;
      ipointonline_impl(&g, g.length * float(k) / float(steps), &p);
      const int64_t cx = icellof(p.x), cy = icellof(p.y);
      // Cells met again are looked at again: harmless, and cheaper than
      // remembering them.
      if (k > 0 && cx == lastx && cy == lasty) continue;
      lastx = cx, lasty = cy;
      for (int64_t x = cx - 1; x <= cx + 1; ++x)
        for (int64_t y = cy - 1; y <= cy + 1; ++y) {
          const uint64_t c = key(x, y);
          auto it = itemcells.find(c);
          if (it == itemcells.end()) continue;
          for (int n : it->second) {
            const zsize_tag& b = itemboxes[size_t(n)];
            // The intersection keeps to both extents within 0.005.
            if (b.xmin > sb.xmax || b.xmax < sb.xmin || b.ymin > sb.ymax || b.ymax < sb.ymin) continue;
            const zitem* item = items[size_t(n)];
            if (item->type != ITEM_LINE || asline(item)->typecode == 99) continue;
            int16_t count = 0;
            zcoord_tag p1{}, p2{};
            iintersect_impl(&g, &asline(item)->geom, &count, &p1, &p2);
            if (count <= 0) continue;
            if (inside(p1) || (count > 1 && inside(p2))) return 1;
          }
        }
    }
    return 0;
  }

  // The cast to 32 bits keeps a negative y from overwriting the half that holds x. Cells very far
  // apart may share a key, which merely adds candidates that the box tests then drop.
  static uint64_t key(int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
  // Rounds down, not towards zero, so -0.5 falls in cell -1 and the cells on both sides of zero
  // have equal width.
  int64_t cellof(float v) const { return static_cast<int64_t>(std::floor(double(v) / cell)); }
  // The bound also keeps cell numbers within 64 bits, as cells are never smaller than 0.01.
  static bool finitebox(const zsize_tag& e) {
    return std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax) &&
           std::fabs(e.xmin) < 1e12f && std::fabs(e.xmax) < 1e12f && std::fabs(e.ymin) < 1e12f &&
           std::fabs(e.ymax) < 1e12f;
  }
  static bool joined(zcoord_tag a, zcoord_tag b) {
    return (std::fabs(a.x - b.x) < 0.005f) & (std::fabs(a.y - b.y) < 0.005f);
  }

  // Returns 0 as soon as a run reports 0, else 1 when the outline winds round the point and 2 when
  // it does not.
  int test(zcoord_tag p, float tol) {
    const float box[4] = {p.x - tol, p.y - tol, p.x + tol, p.y + tol};
    scratch = always;
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e12f && std::fabs(p.y) < 1e12f) {
      const int64_t x0 = cellof(box[0]), x1 = cellof(box[2]), y0 = cellof(box[1]), y1 = cellof(box[3]);
      // A box over more than 16 cells would cost more to look up than it saves, so every run
      // becomes a candidate.
      if ((x1 - x0 + 1) * (y1 - y0 + 1) <= 16) {
        for (int64_t x = x0; x <= x1; ++x)
          for (int64_t y = y0; y <= y1; ++y) {
            auto it = grid.find(key(x, y));
            if (it != grid.end()) scratch.insert(scratch.end(), it->second.begin(), it->second.end());
          }
      } else {
        for (size_t k = 0; k < runs.size(); ++k) scratch.push_back(static_cast<int>(k));
      }
    } else {
      return pointinlooptest(p, outline, tol);
    }
    // A run listed in several cells appears several times and would add its turns more than once.
    // Sorting also makes the sum follow tree order.
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    float total = 0;
    for (int k : scratch) {
      const run& r = runs[size_t(k)];
      const zsize_tag& e = r.extent;
      if (r.closed && (e.xmin > box[2] || box[0] > e.xmax || e.ymin > box[3] || box[1] > e.ymax)) continue;
      float t = 0;
      uint8_t broken = 0;
      const int16_t v = pointinlooptest(&p, r.tree, tol, &t, &broken);
      if (v == 0) return 0;
      // A run that answers 3 contributes no turns.
      if (v == 3) continue;
      total += t;
    }
    // One full turn is 2 pi and none is 0, so pi separates them despite rounding. A hole wound
    // against its surrounding loop cancels it: 2 pi - 2 pi = 0 gives 2.
    return std::fabs(total) > PI_F ? 1 : 2;
  }
};

namespace {
// The one index in force. Point and crossing tests find it here, so their callers need not pass it
// along.
outlinerunindex::impl* activeruns = nullptr;
}

outlinerunindex::outlinerunindex(zitemtree* outline) : impl_(nullptr) {
  // An index built while another is in force stays empty, and its destructor then does nothing.
  if (outline == nullptr || activeruns != nullptr) return;
  // The leaves in tree order.
  std::vector<zitem*> items;
  std::vector<zitemtree*> stack{outline};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) items.push_back(n->item);
      continue;
    }
    // The right branch is pushed first so that the left one is popped first, which yields the
    // leaves from left to right.
    stack.push_back(n->right);
    stack.push_back(n->left);
  }
  std::vector<size_t> starts;
  for (size_t k = 0; k < items.size(); ++k) {
    // A run begins at the first item, on either side of an item that is not a line, and wherever a
    // start does not meet the end before it.
    if (k == 0 || items[k]->type != ITEM_LINE || items[k - 1]->type != ITEM_LINE) {
      starts.push_back(k);
      continue;
    }
    const zgeomline& a = asline(items[k - 1])->geom;
    const zgeomline& b = asline(items[k])->geom;
    if (!impl::joined(startof(b), endof(a))) starts.push_back(k);
  }
  // One run is wound as the whole tree; nothing to gain.
  if (starts.size() < 2) return;
  // The code below reads the geometry of every item, so a single item of another type leaves the
  // index empty.
  for (zitem* i : items)
    if (i->type != ITEM_LINE) return;
  impl_ = new impl;
  impl_->outline = outline;
  // The closing entry lets run r span starts[r] up to starts[r + 1]: starts 0 and 4 of 7 items
  // become 0, 4, 7, giving items 0 to 3 and 4 to 6.
  starts.push_back(items.size());
  double area = 0;
  for (size_t r = 0; r + 1 < starts.size(); ++r) {
    zitem* copy = nullptr;
    zitem* tail = nullptr;
    for (size_t k = starts[r]; k < starts[r + 1]; ++k) {
      // Items are copied because their links are rewritten to chain the run; the outline's own
      // links stay as they are.
      zitem* c = icopyitem_impl(items[k]);
      c->next = nullptr;
      if (tail == nullptr) copy = c;
      else tail->next = c;
      tail = c;
    }
    impl::run run;
    treeadditems(getcurdoc(), copy, 1, &run.tree);
    run.extent = run.tree->extent;
    run.closed = impl::joined(startof(asline(items[starts[r]])->geom), endof(asline(items[starts[r + 1] - 1])->geom));
    if (impl::finitebox(run.extent))
      area += double(run.extent.xmax - run.extent.xmin + 0.01f) * double(run.extent.ymax - run.extent.ymin + 0.01f);
    impl_->runs.push_back(run);
  }
  // Cells are twice the side of an average run box: four runs with a total area of 100 give
  // sqrt(25) * 2 = 10. The lower limit prevents division by a zero cell size.
  impl_->cell = float(std::max(0.01, std::sqrt(area / double(impl_->runs.size())) * 2));
  for (size_t k = 0; k < impl_->runs.size(); ++k) {
    const impl::run& r = impl_->runs[k];
    const zsize_tag& e = r.extent;
    if (!r.closed || !impl::finitebox(e)) {
      impl_->always.push_back(static_cast<int>(k));
      continue;
    }
    const int64_t x0 = impl_->cellof(e.xmin), x1 = impl_->cellof(e.xmax);
    const int64_t y0 = impl_->cellof(e.ymin), y1 = impl_->cellof(e.ymax);
    // Listing a wide run in every cell it covers would swell the grid. As a standing candidate it
    // still gets the box test, since it is closed.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 16) {
      impl_->always.push_back(static_cast<int>(k));
      continue;
    }
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) impl_->grid[impl::key(x, y)].push_back(static_cast<int>(k));
  }
  // The items' grid, in cells of about the size of the runs.
  bool plain = true;
  for (zitem* i : items) {
    zsize_tag e;
    segmentextent(&asline(i)->geom, &e);
    if (!impl::finitebox(e) || std::fabs(e.xmin) > 1e8f || std::fabs(e.xmax) > 1e8f || std::fabs(e.ymin) > 1e8f ||
        std::fabs(e.ymax) > 1e8f)
      plain = false;
  }
  if (plain) {
    impl_->icell = std::max(impl_->cell * 0.5f, 0.01f);
    impl_->items = items;
    impl_->crossindex = true;
    for (size_t k = 0; k < items.size() && impl_->crossindex; ++k) {
      zsize_tag e;
      segmentextent(&asline(items[k])->geom, &e);
      e.xmin -= 0.01f, e.ymin -= 0.01f, e.xmax += 0.01f, e.ymax += 0.01f;
      impl_->itemboxes.push_back(e);
      const int64_t x0 = impl_->icellof(e.xmin), x1 = impl_->icellof(e.xmax);
      const int64_t y0 = impl_->icellof(e.ymin), y1 = impl_->icellof(e.ymax);
      // One item over too many cells gives up the crossing grid alone. crosses then answers -1 and
      // callers use the search, while the point test keeps its runs.
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) impl_->crossindex = false;
      for (int64_t x = x0; x <= x1 && impl_->crossindex; ++x)
        for (int64_t y = y0; y <= y1; ++y) impl_->itemcells[impl::key(x, y)].push_back(static_cast<int>(k));
    }
    if (!impl_->crossindex) impl_->itemcells.clear();
  }
  // Set last, once the runs and grids are complete.
  activeruns = impl_;
}

outlinerunindex::~outlinerunindex() {
  if (impl_ == nullptr) return;
  // Withdrawn before the memory goes, so later tests fall back to the whole outline.
  if (activeruns == impl_) activeruns = nullptr;
  for (impl::run& r : impl_->runs)
    if (r.tree != nullptr) ideletetree_impl(&r.tree);
  delete impl_;
}

int outlinepointtest(zcoord_tag p, zitemtree* outline, float tol) {
  if (activeruns != nullptr && activeruns->outline == outline && outline != nullptr) {
    const int v = activeruns->test(p, tol);
    // With QB_OUTLINERUNS_CHECK=1 every answer is checked against the
    // winding of the whole outline.
    static const bool check = std::getenv("QB_OUTLINERUNS_CHECK") != nullptr;
    if (check && v != pointinlooptest(p, outline, tol)) std::abort();
    return v;
  }
  return pointinlooptest(p, outline, tol);
}

// All or nothing: without an index for this outline, or with any run open or out of bounds, the
// list is emptied and false returned, so a caller never sees a partial set.
bool outlineclosedrunextents(zitemtree* outline, std::vector<zsize_tag>* out) {
  out->clear();
  if (activeruns == nullptr || activeruns->outline != outline || outline == nullptr) return false;
  for (const outlinerunindex::impl::run& r : activeruns->runs) {
    if (!r.closed || !outlinerunindex::impl::finitebox(r.extent)) {
      out->clear();
      return false;
    }
    out->push_back(r.extent);
  }
  return true;
}

// The variable is read once, on the first call; being set at all turns checking on, whatever its
// value.
bool outlinerunscheck() {
  static const bool check = std::getenv("QB_OUTLINERUNS_CHECK") != nullptr;
  return check;
}

bool crossesoutlineinside(const zitem* segment, zitemtree* outline, float margin) {
  zcoord_tag at;
  if (activeruns != nullptr && activeruns->outline == outline && outline != nullptr && segment != nullptr &&
      segment->type == ITEM_LINE) {
    const zgeomline& g = asline(segment)->geom;
    if (2 * margin >= g.length) return false;
    // A negative answer means the index could not decide, and control drops to the search below.
    const int v = activeruns->crosses(g, margin);
    if (v >= 0) {
      static const bool check = std::getenv("QB_OUTLINERUNS_CHECK") != nullptr;
      if (check && (v != 0) != innercrossing(segment, outline, margin, &at, true)) std::abort();
      return v != 0;
    }
  }
  return innercrossing(segment, outline, margin, &at, true);
}
