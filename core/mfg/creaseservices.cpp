// Geometric services of the counter-plate and channel code: shortening
// creases, bending a chain of items onto a path, the gap between two rules
// along a direction, a half-circle item and the closed loops of a section's
// line items.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/rangesel.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Largest difference allowed on each axis by itself, so points 0.005 apart in both x and y, about
// 0.007 in distance, still count as one. The same value decides whether a line lies level with a
// probe, which closed chains are too thin to be loops, and what the loop former treats as joined,
// so a change here moves all of these together.
constexpr float kSame = 0.005f;

bool samexy(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

zcoord_tag startof(const zitem* it) {
  zcoord_tag p{0, 0};
  itemstartpt(it, &p);
  return p;
}

zcoord_tag endof(const zitem* it) {
  zcoord_tag p{0, 0};
  itemendpt(it, &p);
  return p;
}

bool iscrease(int16_t t) { return t == 2 || t == 223 || t == 224; }

}  // namespace

// Takes the length a off both ends in place. A null item, another item type, a negative a, or an
// item shorter than 2a is left as it is. An item of exactly 2a passes the test and shrinks to a
// point.
void trimitemends(zitem* item, float a) {
  if (item != nullptr && item->type == ITEM_BEZIER) {
    // A curve keeps the middle of its parameter range.
    const float len = itemlength(item);
    if (!(a >= 0) || !(len > 0) || 2 * a > len) return;
    zcurveseg seg{};
    itemgeom(item, &seg);
    // The cut is made in the curve's parameter, not in measured length: with length 10 and a = 1
    // the range 0.1 to 0.9 is kept. The length taken off each end therefore equals a only where
    // the parameter runs evenly along the curve.
    curvetoitem(&seg, item, a / len, 1 - a / len);
    return;
  }
  if (item == nullptr || item->type != ITEM_LINE) return;
  zgeomline& g = asline(item)->geom;
  const float len = g.length;
  if (!(a >= 0) || 2 * a > len) return;
  // Both new ends are worked out before the geometry is touched, because the second call still
  // measures along the original item.
  zcoord_tag s{0, 0}, e{0, 0};
  ipointonline_impl(&g, a, &s);
  ipointonline_impl(&g, len - a, &e);
  // An arc's sweep has to shrink with its ends, and its sign, which holds the turning direction,
  // is kept. With radius 10, length 20 and a = 2 the new sweep is 16 / 10 = 1.6 radians.
  if (g.radius > 0) {
    const float sweep = (len - 2 * a) / g.radius;
    g.sweep = g.sweep < 0 ? -sweep : sweep;
  }
  g.startx = s.x;
  g.starty = s.y;
  g.endx = e.x;
  g.endy = e.y;
  calcgeomlength(&g);
}

// Splits the creases into their own section, takes out the picked items, trims them as loose items
// and puts them back. Failure is carried by the message state, so it is tested after each step
// that the next one relies on.
void shortencreases(const zenviron* env, float a) {
  if (env == nullptr || env->node == nullptr) return;
  splitcutsothers(env, 2, "CREASES");
  if (!msgok()) return;
  zenviron cenv;
  findsectionbyname("CREASES", 7, env, &cenv);
  if (!msgok()) return;
  if (cenv.node == nullptr) {
    setmsg("USNNOT");
    return;
  }
  zitemtree* picked = treeofcmditemsall(&cenv, kFreeValuesKey);
  if (!msgok() || picked == nullptr) {
    ideletetree_impl(&picked);
    return;
  }
  zitem* found = nullptr;
  gettreeitems(picked, &found);
  releasetree(&picked);
  zdoc_tag* doc = cenv.document != nullptr ? cenv.document : (env->document != nullptr ? env->document : getcurdoc());
  std::vector<int> numbers;
  zitem* kept = nullptr;
  for (zitem* it = found; it != nullptr;) {
    // The link is saved and cut first, since the item is then either appended to another list or
    // deleted.
    zitem* next = it->next;
    it->next = nullptr;
    const int n = getitemnumber(it);
    // The number is noted before the type test, so a picked item that is not a crease line or
    // Bezier leaves the section as well and is not put back.
    if (n > 0 && it->type != ITEM_SECTION && it->type != ITEM_SECEND) numbers.push_back(n);
    if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && iscrease(ashdr(it)->typecode)) {
      trimitemends(it, a);
      appenditem(&kept, it);
    } else {
      ideleteitem_impl(&it);
    }
    it = next;
  }
  // Only what the references picked leaves the section: a crease nobody
  // named is not the command's to drop. With no references that is every
  // item, and the creases come back numbered afresh.
  for (int n : numbers) {
    // The originals must go before the trimmed creases are inserted: these can still carry the
    // same numbers, and a later delete by number could hit them instead.
    zitemtree* node = nullptr;
    finditembynum(cenv.node, n, &node);
    if (node != nullptr && node->kind == TREE_LEAF) deleteitembynum(cenv.node, n);
  }
  // The room for new numbers is measured after the deletions, from the last item still in the
  // section. With nothing kept the test is skipped and an empty list is passed on.
  const int count = countlist(kept);
  int step = 0;
  if (count > 0 && itemnumberstep(lastitemnum(cenv.node), 29900, count, curviewitemstep(), &step) == 0) {
    // No room after the last item: each crease goes back under its own
    // number rather than being lost.
    clearmsg();
    while (kept != nullptr) {
      zitem* it = kept;
      kept = it->next;
      it->next = nullptr;
      additemnode(doc, it, cenv.node, nullptr);
    }
    return;
  }
  insertitems(doc, kept, cenv.node, 29900);
}

namespace {

// A place on the path, with the unit normal pointing to the left of the direction of travel.
struct zpathpoint {
  zcoord_tag point;
  zcoord_tag left;
};

// Finds the point at distance x along the path. A distance before the start or past the end is
// carried on along the first or last piece, following its line or circle.
zpathpoint mapalong(const zbendpath& path, float x) {
  zpathpoint out{{0, 0}, {0, 1}};
  // An empty path acts as the x axis with the normal pointing up, so bending on it only shifts
  // points by the offset.
  if (path.count <= 0) {
    out.point = zcoord_tag{x, 0};
    return out;
  }
  float acc = 0;
  int k = 0;
  // The last piece is left out of the search so that it takes whatever distance remains. With
  // pieces of length 10 and 20, x = 12 gives the second piece and u = 2, and x = 10 gives that
  // piece's start.
  for (; k < path.count - 1; ++k) {
    if (x < acc + path.pieces[k].length) break;
    acc += path.pieces[k].length;
  }
  const zgeomline& g = path.pieces[k];
  const float u = x - acc;
  if (g.radius < 0 || g.radius < 1e-6f) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::sqrt(dx * dx + dy * dy);
    const float f = l > 0 ? u / l : 0;
    out.point = zcoord_tag{g.startx + f * dx, g.starty + f * dy};
    out.left = l > 0 ? zcoord_tag{-dy / l, dx / l} : zcoord_tag{0, 1};
    return out;
  }
  const float sx = g.startx - g.centrex, sy = g.starty - g.centrey;
  // An arc whose start falls on its centre has no start angle, so a quarter turn is assumed.
  double a0 = (std::fabs(sx) < 1e-6f && std::fabs(sy) < 1e-6f) ? M_PI / 2 : std::atan2(sy, sx);
  const double sense = g.sweep < 0 ? -1.0 : 1.0;
  const double a = a0 + sense * u / g.radius;
  const double c = std::cos(a), s = std::sin(a);
  out.point = zcoord_tag{static_cast<float>(g.centrex + g.radius * c), static_cast<float>(g.centrey + g.radius * s)};
  // Left of travel is towards the centre on a counterclockwise arc and away from it on a clockwise
  // one. Counterclockwise from (10, 0) about the origin with radius 10, a quarter turn gives the
  // point (0, 10) and the normal (0, -1).
  out.left = zcoord_tag{static_cast<float>(-sense * c), static_cast<float>(-sense * s)};
  return out;
}

// Reads x plus the offset as distance along the path and y as height to its left, so a point with
// y = 0 lands on the path itself.
zcoord_tag bendpoint(const zbendpath& path, zcoord_tag p, float offset) {
  const zpathpoint m = mapalong(path, p.x + offset);
  return zcoord_tag{m.point.x + p.y * m.left.x, m.point.y + p.y * m.left.y};
}

}  // namespace

// Returns a bent copy that the caller owns; the given chain is not changed. Each line item becomes
// one curve through its mapped start, middle and end, so an item reaching over a change of path
// piece is only approximated. Items of other types stay in the copy unbent.
zitem* bendchainonpath(const zbendpath& path, const zitem* chain, float offset) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(chain, &tail);
  bool havestart = false;
  zcoord_tag start{0, 0};
  for (zitem* it = copy; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    setitembridges(nullptr, it);
    zgeomline& g = asline(it)->geom;
    zcoord_tag mid{0, 0};
    ipointonline_impl(&g, g.length / 2, &mid);
    // After the first line item, the start is the previous mapped end rather than the item's own
    // start. This keeps the bent chain free of rounding gaps, but also closes a gap that was there
    // in the flat chain.
    const zcoord_tag s = havestart ? start : bendpoint(path, zcoord_tag{g.startx, g.starty}, offset);
    const zcoord_tag m = bendpoint(path, mid, offset);
    const zcoord_tag e = bendpoint(path, zcoord_tag{g.endx, g.endy}, offset);
    arc3points(&s, &m, &e, &g);
    calcgeomlength(&g);
    start = e;
    havestart = true;
  }
  return copy;
}

namespace {

// Turns the plane so that d becomes the positive x axis; d must have unit length or distances are
// scaled. With d = (0, 1) the point (3, 4) becomes (4, -3).
zcoord_tag rot(zcoord_tag p, zcoord_tag d) { return zcoord_tag{p.x * d.x + p.y * d.y, -p.x * d.y + p.y * d.x}; }

// Length, radius and sweep are copied as they are, since a rotation does not change them.
zgeomline rotated(const zgeomline& g, zcoord_tag d) {
  zgeomline r = g;
  const zcoord_tag s = rot(zcoord_tag{g.startx, g.starty}, d);
  const zcoord_tag e = rot(zcoord_tag{g.endx, g.endy}, d);
  const zcoord_tag c = rot(zcoord_tag{g.centrex, g.centrey}, d);
  r.startx = s.x;
  r.starty = s.y;
  r.endx = e.x;
  r.endy = e.y;
  r.centrex = c.x;
  r.centrey = c.y;
  return r;
}

bool isarc(const zgeomline& g) { return g.radius > 0; }

zcoord_tag midof(const zgeomline& g) {
  zcoord_tag m{0, 0};
  ipointonline_impl(&g, g.length / 2, &m);
  return m;
}

// Where the probe at height y first meets the item; false when it does not.
bool probehit(const zgeomline& g, float y, float x0, float x1, zcoord_tag sample, bool ownsample, float* x) {
  // The sample is one of this item's own ends, so its x is taken directly. An intersection right
  // at a tip could be missed through rounding.
  if (ownsample) {
    *x = sample.x;
    return true;
  }
  // An item lying along the probe gives its end farther along it.
  if (!isarc(g) && std::fabs(g.starty - y) <= kSame && std::fabs(g.endy - y) <= kSame) {
    *x = std::max(g.startx, g.endx);
    return true;
  }
  zgeomline probe{};
  const zcoord_tag a{x0, y}, b{x1, y};
  makegeomline(&a, &b, &probe);
  int16_t count = 0;
  zcoord_tag p1{0, 0}, p2{0, 0};
  iintersect_impl(&probe, &g, &count, &p1, &p2);
  if (count <= 0) return false;
  *x = p1.x;
  return true;
}

}  // namespace

// Both items are turned so the direction runs along x, then level probes at chosen heights measure
// the second item's x minus the first's. The smallest difference is returned, negative when the
// second lies behind. Lines at x = 0 and x = 5 give 5 in direction (1, 0) and -5 in direction (-1,
// 0). Null items, other item types, a zero direction, or no height that meets both give 2e10.
float itemgapalong(const zitem* a, const zitem* b, zcoord_tag direction, bool flag, float* position) {
  const float big = 2e10f;
  if (position != nullptr) *position = big;
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return big;
  const float dl = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (!(dl > 0)) return big;
  const zcoord_tag d{direction.x / dl, direction.y / dl};
  const zgeomline ga = rotated(asline(a)->geom, d);
  const zgeomline gb = rotated(asline(b)->geom, d);
  struct zsample {
    zcoord_tag p;
    int owner;  // 0 first item, 1 second, -1 neither
  };
  // The order matters: entries 1 and 4 are the midpoints of the first and second item, and code
  // below replaces them by index.
  std::vector<zsample> samples = {{{ga.startx, ga.starty}, 0}, {midof(ga), 0}, {{ga.endx, ga.endy}, 0},
                                  {{gb.startx, gb.starty}, 1}, {midof(gb), 1}, {{gb.endx, gb.endy}, 1}};
  if (isarc(ga) && isarc(gb)) {
    const float across = std::fabs(gb.centrey - ga.centrey);
    // Circles whose height ranges do not overlap share no probe height, so the extra samples are
    // left out.
    if (across <= ga.radius + gb.radius - kSame) {
      const float dx = gb.centrex - ga.centrex, dy = gb.centrey - ga.centrey;
      const float dist = std::sqrt(dx * dx + dy * dy);
      if (dist > 0) {
        const zcoord_tag u{dx / dist, dy / dist};
        samples.push_back({{gb.centrex + gb.radius * u.x, gb.centrey + gb.radius * u.y}, -1});
        samples.push_back({{gb.centrex - gb.radius * u.x, gb.centrey - gb.radius * u.y}, -1});
        // Splitting the centre line in the ratio of the radii gives the height where the facing
        // sides have parallel tangents, and so the narrowest level gap between the circles. With
        // radii 10 and 5 and centres 9 apart in height, the probe runs 6 from the first centre and
        // 3 from the second, 0.6 of the radius in both cases.
        const float f = dist * ga.radius / (ga.radius + gb.radius);
        samples[1] = {{ga.centrex + f * u.x, ga.centrey + f * u.y}, -1};
      }
    }
  } else if (isarc(ga) != isarc(gb)) {
    const zgeomline& arc = isarc(ga) ? ga : gb;
    const zgeomline& line = isarc(ga) ? gb : ga;
    const float lx = line.endx - line.startx, ly = line.endy - line.starty;
    const float ll = std::sqrt(lx * lx + ly * ly);
    if (ll > 0) {
      const zcoord_tag p{arc.centrex - arc.radius * lx / ll, arc.centrey - arc.radius * ly / ll};
      const zcoord_tag q{arc.centrex + arc.radius * lx / ll, arc.centrey + arc.radius * ly / ll};
      zgeomline seg{};
      makegeomline(&p, &q, &seg);
      int16_t count = 0;
      zcoord_tag p1{0, 0}, p2{0, 0};
      iintersect_impl(&seg, &arc, &count, &p1, &p2);
      if (count > 0) samples[isarc(ga) ? 1 : 4] = {p1, -1};
    }
  }
  // The probe reaches 0.2 past both items, counting full circles for arcs, so that no crossing
  // falls on the probe's own end.
  const float x0 = std::min({ga.startx, ga.endx, gb.startx, gb.endx, ga.centrex - (isarc(ga) ? ga.radius : 0),
                             gb.centrex - (isarc(gb) ? gb.radius : 0)}) -
                   0.2f;
  const float x1 = std::max({ga.startx, ga.endx, gb.startx, gb.endx, ga.centrex + (isarc(ga) ? ga.radius : 0),
                             gb.centrex + (isarc(gb) ? gb.radius : 0)}) +
                   0.2f;
  float best = big;
  zcoord_tag besthit{0, 0};
  for (const zsample& s : samples) {
    const bool ownA = samexy(s.p, {ga.startx, ga.starty}) || samexy(s.p, {ga.endx, ga.endy});
    const bool ownB = samexy(s.p, {gb.startx, gb.starty}) || samexy(s.p, {gb.endx, gb.endy});
    float xa = 0, xb = 0;
    // A height counts only when both items are met there; a sample beyond the end of the shorter
    // one is dropped.
    if (!probehit(ga, s.p.y, x0, x1, s.p, ownA, &xa)) continue;
    if (!probehit(gb, s.p.y, x0, x1, s.p, ownB, &xb)) continue;
    const float gap = xb - xa;
    if (gap < best) {
      best = gap;
      besthit = zcoord_tag{xb, s.p.y};
    }
  }
  if (position != nullptr && best < big) {
    *position = best;
    // With the flag set, the position becomes the shortest distance from the hit on the second
    // item to the first, with the sign of the gap. It stays the gap along the direction if the
    // foot falls outside the first item, or if the hit is not outside the circle of a first item
    // that is an arc.
    if (flag) {
      zcoord_tag foot{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(besthit, &ga, &foot, &pos, &sd);
      bool inside = pos >= 0 && pos <= ga.length;
      if (inside && isarc(ga)) {
        const float dx = besthit.x - ga.centrex, dy = besthit.y - ga.centrey;
        inside = std::sqrt(dx * dx + dy * dy) > ga.radius;
      }
      if (inside) {
        const float dist = std::hypot(besthit.x - foot.x, besthit.y - foot.y);
        *position = best < 0 ? -dist : dist;
      }
    }
  }
  return best;
}

// The left half of a circle of radius a about the origin, for positive a running counterclockwise
// from top to bottom. The item starts as a straight line and is then given the arc through (-a,
// 0). The caller owns it.
zitem* makehalfcircle(float a) {
  const zcoord_tag top{0, a}, left{-a, 0}, bottom{0, -a};
  zlineitem* l = newlineitem(&top, &bottom);
  arc3points(&top, &left, &bottom, &l->geom);
  calcgeomlength(&l->geom);
  return l;
}

namespace {

// The chain put into connected order where its items join end to end.
void connectedorder(zitem** chain) {
  // Working on an array of pointers lets the order change freely; the links are rewritten only
  // once the order is settled.
  std::vector<zitem*> items;
  for (zitem* it = *chain; it != nullptr; it = it->next) items.push_back(it);
  if (items.size() < 2) return;
  std::vector<zitem*> out;
  std::vector<bool> used(items.size(), false);
  out.push_back(items[0]);
  used[0] = true;
  for (size_t k = 1; k < items.size(); ++k) {
    const zcoord_tag e = endof(out.back());
    // The array size stands for nothing found. An item starting at the current end is preferred;
    // failing that, one ending there is reversed. After (0,0)-(10,0), the items (0,0)-(10,10) and
    // (10,0)-(10,10) follow as the second one, then the first one reversed.
    size_t pick = items.size();
    for (size_t j = 0; j < items.size() && pick == items.size(); ++j)
      if (!used[j] && samexy(startof(items[j]), e)) pick = j;
    for (size_t j = 0; j < items.size() && pick == items.size(); ++j)
      if (!used[j] && samexy(endof(items[j]), e)) {
        reverselineitem(items[j]);
        pick = j;
      }
    if (pick == items.size()) {
      // When nothing joins, the first unused item is taken, so the chain may keep a gap but loses
      // no item.
      for (size_t j = 0; j < items.size(); ++j)
        if (!used[j]) {
          pick = j;
          break;
        }
    }
    used[pick] = true;
    out.push_back(items[pick]);
  }
  for (size_t k = 0; k + 1 < out.size(); ++k) out[k]->next = out[k + 1];
  out.back()->next = nullptr;
  *chain = out[0];
}

// Items the filter turns away are not met at all; anything else that is not
// a line ends the chain being gathered.
void leafitems(zdoc_tag* doc, zitemtree* n, const zseldata* filter, std::vector<std::vector<zitem*>>* runs) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && filter != nullptr && !itempassesselfilter(doc, *filter, n->item)) return;
    if (n->item != nullptr && n->item->type == ITEM_LINE) {
      runs->back().push_back(n->item);
    } else {
      runs->emplace_back();
    }
    return;
  }
  // An include is neither entered nor treated as a break, so lines on both sides of it can share a
  // run.
  if (n->kind == TREE_INCLUDE) return;
  const bool section = n->header != nullptr;
  // Breaking before and after a section keeps its lines from running on into those of its
  // neighbours.
  if (section) runs->emplace_back();
  leafitems(doc, n->left, filter, runs);
  leafitems(doc, n->right, filter, runs);
  if (section) runs->emplace_back();
}

}  // namespace

// Runs that already close become loops directly; the rest are pooled and passed to the loop
// former, whose loops follow in the result. The loops are built from copies, so the tree is left
// alone, and the caller owns the list.
zholesec* gatherloops(zdoc_tag* doc, zitemtree* tree, const zseldata* filter) {
  // Noted on entry so that a message already pending is still there at the end.
  const bool wasok = msgok();
  std::vector<std::vector<zitem*>> runs(1);
  leafitems(doc, tree, filter, &runs);
  zholesec* result = nullptr;
  zholesec** tail = &result;
  zitem* open = nullptr;
  for (const auto& run : runs) {
    if (run.empty()) continue;
    zitem* chain = nullptr;
    for (const zitem* it : run) appenditem(&chain, icopyitem_impl(it));
    zitem* last = chain;
    while (last->next != nullptr) last = last->next;
    if (samexy(endof(last), startof(chain))) {
      connectedorder(&chain);
      last = chain;
      while (last->next != nullptr) last = last->next;
    }
    // Tested again because the reordering may have put a different item last. A chain that no
    // longer closes goes to the open pool.
    if (samexy(endof(last), startof(chain))) {
      const float area = calcchainarea(chain);
      // Drops closed chains that enclose next to nothing, such as a line drawn there and back. A
      // 10 by 0.004 rectangle has area 0.04 against a limit of about 0.1 and goes; a 10 by 10
      // square has 100 against 0.2 and stays.
      if (std::fabs(area) > kSame * listlength(chain)) {
        // Loops built here all leave with positive area, whichever way they were drawn.
        if (area < 0) reverseitemlist(&chain);
        zholesec* rec = nullptr;
        newloop(&rec);
        rec->items = chain;
        *tail = rec;
        tail = &rec->next;
      } else {
        idelitemlist_impl(&chain);
      }
      continue;
    }
    // Open runs are pooled across sections, so a contour whose parts lie in different sections can
    // still be joined.
    iappitemlist_impl(chain, &open);
  }
  if (open != nullptr) {
    zitemtree* work = nullptr;
    treeadditems(doc, open, 0, &work);
    if (work != nullptr) {
      zitem* gapitems = nullptr;
      float gross = 0, net = 0;
      int32_t openparts = 0;
      zholesec* loops = nullptr;
      int16_t count = 0, stroke = 0;
      zitemtree* source = work;
      formloops(2, kSame, &source, &gapitems, &gross, &net, &openparts, &loops, &count, &stroke);
      idelitemlist_impl(&gapitems);
      if (loops != nullptr) mergeloopgroups(loops);
      *tail = loops;
      ideletetree_impl(&work);
    }
  }
  // The loop former's own codes are no failure of the gathering.
  if (wasok) clearmsg();
  return result;
}
