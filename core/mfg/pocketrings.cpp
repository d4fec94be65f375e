// Pocket rings of a closed loop: the outline path and concentric rings one
// beam width less the overlap further inside, joined into one path from the
// innermost ring out to the outline; or only a lead-in from inside the loop.
// The corners of each new ring are moved so that its band reaches into the
// corners of the pocket.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemintersect.h"
#include "core/geom/mergechains.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using namespace laserpath;

namespace {

// Reaching this count empties the whole cache instead of evicting one entry, so memory stays
// bounded on rings with many different corners.
constexpr int kMaxCache = 30;

// The ring is null when the offset failed, so a failed distance is remembered too and not tried
// again.
struct zcacheentry {
  float distance;
  zitem* ring;
};

// The returned chain stays owned by the cache. It is valid until a later call flushes the cache or
// the caller frees the entries, so use it before asking for another distance.
zitem* cachedoffset(const zitem* ring, std::vector<zcacheentry>* cache, float d) {
  for (const zcacheentry& c : *cache)
    if (std::fabs(c.distance - d) <= kTol) return c.ring;
  if (static_cast<int>(cache->size()) >= kMaxCache) {
    for (zcacheentry& c : *cache) freechain(&c.ring);
    cache->clear();
  }
  zitem* off = copychain(ring);
  if (offsetchain(-d, 1, 1, &off) != 0) freechain(&off);
  clearpending();
  cache->push_back({d, off});
  return off;
}

// A negative radius marks a straight item, whose tangent is the same at both ends. On an arc the
// radius vector is turned a quarter: with positive sweep, a point right of the centre gives (0,
// 1). Zero-length input gives a zero vector, not a unit one.
zcoord_tag tangentat(const zitem* item, bool atend) {
  const zgeomline& g = asline(item)->geom;
  zcoord_tag t{};
  if (g.radius < 0) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    if (l > 0) t = {(g.endx - g.startx) / l, (g.endy - g.starty) / l};
    return t;
  }
  const zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  const float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float l = std::hypot(rx, ry);
  if (l > 0) t = g.sweep >= 0 ? zcoord_tag{-ry / l, rx / l} : zcoord_tag{ry / l, -rx / l};
  return t;
}

// With no projection found, the result is false, *d is 1e30 and *out is left unset, so callers
// must test the result first. On equal distances the earlier item wins.
bool nearestonlist(const zitem* list, zcoord_tag p, zcoord_tag* out, float* d) {
  bool found = false;
  *d = 1e30f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag n{};
    float pos = 0, dd = 0;
    if (!projpointitem(p, i, &n, &pos, &dd)) continue;
    const float ad = dist(p, n);
    if (ad < *d) {
      *d = ad;
      *out = n;
      found = true;
    }
  }
  return found;
}

// Arcs of half a turn or more are cut into equal pieces of at most about a quarter turn; shorter
// arcs stay whole. A sweep of 200 degrees gives ceil(2.22) = 3 pieces of 66.7 degrees.
void splitarcsbyquadrant(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    // Held by value, because the first piece overwrites the item itself while the later pieces
    // still need the original arc.
    zgeomline g = asline(i)->geom;
    if (g.radius < 0 || std::fabs(g.sweep) < M_PI) continue;
    // The small subtraction keeps a sweep of 270 degrees that rounds to 3.0000001 quarters at 3
    // pieces rather than 4.
    const int n = static_cast<int>(std::ceil(std::fabs(g.sweep) / (M_PI / 2) - 1e-6));
    if (n < 2) continue;
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double step = g.sweep / n;
    zitem* after = i->next;
    zitem* last = i;
    for (int k = 0; k < n; ++k) {
      zlineitem* piece = k == 0 ? asline(i) : asline(icopyitem_impl(i));
      const double s = a0 + k * step, e = a0 + (k + 1) * step;
      piece->geom.startx = static_cast<float>(g.centrex + g.radius * std::cos(s));
      piece->geom.starty = static_cast<float>(g.centrey + g.radius * std::sin(s));
      // The last piece takes the stored end point, not a computed one, so rounding cannot open a
      // gap to the next item.
      piece->geom.endx = k == n - 1 ? g.endx : static_cast<float>(g.centrex + g.radius * std::cos(e));
      piece->geom.endy = k == n - 1 ? g.endy : static_cast<float>(g.centrey + g.radius * std::sin(e));
      if (k == 0) {
        piece->geom.startx = g.startx;
        piece->geom.starty = g.starty;
      }
      piece->geom.sweep = static_cast<float>(step);
      piece->geom.length = static_cast<float>(std::fabs(step) * g.radius);
      if (k > 0) {
        last->next = piece;
        last = piece;
      }
    }
    last->next = after;
    // Continue behind the new pieces.
    i = last;
  }
}

// Rebuilt through its new ends and a middle point taken from the matching
// item of the untouched ring.
void rebuilditem(zitem* item, const zitem* match) {
  // The item's ends may already have been moved while its centre, sweep and length still describe
  // the old shape, so just the ends are read from it and the curve comes from the match.
  zgeomline& g = asline(item)->geom;
  const zgeomline& m = asline(match)->geom;
  const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  if (m.radius < 0) {
    makegeomline(&s, &e, &g);
    return;
  }
  const double a0 = std::atan2(m.starty - m.centrey, m.startx - m.centrex);
  // Angle of a point measured from the match's start in its running direction. The quarter turn of
  // slack lets an end moved slightly before the start stay a small negative angle. With a
  // counter-clockwise start at 170 degrees, a point at -170 gives -340, then 20.
  auto rel = [&](zcoord_tag p) {
    double a = std::atan2(p.y - m.centrey, p.x - m.centrex) - a0;
    if (m.sweep >= 0) {
      while (a < -M_PI / 2) a += 2 * M_PI;
    } else {
      while (a > M_PI / 2) a -= 2 * M_PI;
    }
    return a;
  };
  // Averaging both angles and both distances from the old centre puts the middle point between
  // ends that moved by different amounts.
  const double am = a0 + (rel(s) + rel(e)) / 2;
  const double rm = (std::hypot(s.x - m.centrex, s.y - m.centrey) + std::hypot(e.x - m.centrex, e.y - m.centrey)) / 2;
  const zcoord_tag mid{static_cast<float>(m.centrex + rm * std::cos(am)), static_cast<float>(m.centrey + rm * std::sin(am))};
  zgeomline out{};
  arc3points(&s, &mid, &e, &out);
  // An arc sweeping over a quarter turn more than its match has gone round the wrong way; a
  // straight line replaces it.
  if (out.radius >= 0 && std::fabs(out.sweep) > std::fabs(m.sweep) + M_PI / 2) makegeomline(&s, &e, &out);
  g = out;
}

zitem* firstgapitem(zitem* chain) { return firstchaingap(chain); }

// The extra loops of the new ring (its loops after the first) as groups; the
// new ring ends after its first loop.
zitemgroup* outerislands(const zitem* previous, zitem** ring, float offset) {
  // The loops cut off here are not reused: the fresh offset of the previous ring below supplies
  // them again, already grouped.
  if (zitem* gap = firstgapitem(*ring)) {
    zitem* rest = gap->next;
    gap->next = nullptr;
    freechain(&rest);
  }
  zitem* off = copychain(previous);
  offsetloopinward(&off, offset);
  clearpending();
  zitemgroup* kept = nullptr;
  // A longer total than the first loop alone means the offset fell into several loops.
  if (off != nullptr && listlength(off) > listlength(*ring) + kTol) {
    zitemgroup* groups = additemstosection(nullptr, off, 0, kTol);
    // The items now belong to the groups, so the final freechain must not see them.
    off = nullptr;
    zitemtree* ringtree = nullptr;
    zitem* rc = copychain(*ring);
    if (rc != nullptr) treeadditems(nullptr, rc, 1, &ringtree);
    while (groups != nullptr) {
      zitemgroup* g = groups;
      groups = g->next;
      g->next = nullptr;
      bool crosses = false;
      for (const zitem* a = g->items; !crosses && a != nullptr; a = a->next)
        for (const zitem* b = *ring; !crosses && b != nullptr; b = b->next) {
          int16_t n = 0;
          intentry e[kMaxIntEntries];
          intitems(a, b, kTol, &n, e);
          crosses = n > 0;
        }
      // A group that meets the first loop is dropped, as is a clockwise one, whose area is
      // negative. What remains are separate counter-clockwise loops that can carry rings of their
      // own.
      if (crosses || calcchainarea(g->items) < 0) dropgroup(&g);
      else appenditemgroup(g, &kept);
    }
    ideletetree_impl(&ringtree);
  }
  freechain(&off);
  return kept;
}

// Replaces *path by an offset of the source with its gap items (rule 215 or 99) taken out. *path
// stays as it was when the source has no such items or when nothing is left after rebuilding.
void loopwithoutgaps(const zitem* source, bool bridgefree, float width, zitem** path) {
  zitem* copy = copychain(source);
  zitem* gaps = extractitemsbyrule(static_cast<int16_t>(bridgefree ? 215 : 99), &copy);
  if (gaps == nullptr) {
    freechain(&copy);
    return;
  }
  freechain(&gaps);
  zitemtree* tree = nullptr;
  if (copy != nullptr) treeadditems(nullptr, copy, 1, &tree);
  if (tree == nullptr) return;
  offsetlocalloops(-width / 2, 0.012f, 1, tree);
  clearpending();
  zitem* gapitems = nullptr;
  float area = 0, net = 0;
  int32_t open = 0;
  buildloops(0, 0.012f, tree, &gapitems, &area, &net, &open);
  clearpending();
  freechain(&gapitems);
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  // The list still belongs to the tree, which is deleted next, so a copy is needed.
  items = copychain(items);
  ideletetree_impl(&tree);
  // The old path is freed only once its replacement exists.
  if (items != nullptr) {
    freechain(path);
    *path = items;
  }
}

}  // namespace

// Upper bound on the number of rings, outline included. 1 means the outline alone, also for NaN
// input or no usable advance; 2 adds the one inner ring that yields the lead-in point. Beam 2,
// overlap 0.5 and twin width 20 give (8 - 2) / 1.5 = 4, so 5 rings.
int pocketringlimit(int fill, float beam, float overlap, float twinwidth) {
  const double t = static_cast<double>(beam) - overlap;
  if (!(t > kTol) || !std::isfinite(t) || !std::isfinite(overlap - beam / 2.0)) return 1;
  if (!fill) return 2;
  // Without a usable twin width, 200 is just a ceiling; the rings normally end when the loop gets
  // too narrow.
  if (!(twinwidth > beam)) return 200;
  const double n = (0.4 * twinwidth - beam) / t + 1e-4;
  // Testing against 198 before the cast keeps huge quotients out of the int conversion, and max
  // lifts negative ones to 1. The 1e-4 added above saves a ring when the quotient lands just below
  // a whole number.
  return n > 198 ? 200 : std::max(1, 1 + static_cast<int>(n));
}

// Returns the item before the first break, or null. The step from the last item back to the first
// is not tested, so an open but unbroken chain gives null as well.
zitem* firstchaingap(zitem* chain) {
  for (zitem* i = chain; i != nullptr && i->next != nullptr; i = i->next)
    if (dist(endof(i), startof(i->next)) >= 0.012f) return i;
  return nullptr;
}

// Probes run inwards from the start and the middle of the items; for each probe the nearest hit
// counts, and the largest of these is returned. A 100 by 2 strip gives e = 400 / 204 = 1.96,
// probes 19.6 long, and a width of 2 from its long sides.
float loopwidth(const zitem* loop) {
  const float len = listlength(loop);
  if (!(len > 0)) return 0.0f;
  // Twice the area over the length approximates the width of a long strip. Its sign matters too:
  // negative for a clockwise loop, it turns the left-hand normals below inwards again.
  const float e = 2.0f * calcchainarea(loop) / len;
  float best = -1.0f;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    for (zcoord_tag p : {zcoord_tag{g.startx, g.starty}, mid}) {
      zcoord_tag n{};
      if (g.radius < 0) {
        if (g.length > 0) n = {-(g.endy - g.starty) / g.length, (g.endx - g.startx) / g.length};
      } else {
        const float dx = g.centrex - p.x, dy = g.centrey - p.y, l = std::hypot(dx, dy);
        if (l > 0) n = {dx / l, dy / l};
        // The direction to the centre is the left side of a counter-clockwise arc, so it is
        // reversed for a clockwise one to match the straight items.
        if (g.sweep < 0) n = {-n.x, -n.y};
      }
      const zcoord_tag q{p.x + 10 * e * n.x, p.y + 10 * e * n.y};
      zlineitem* test = newlineitem(&p, &q);
      float sample = 1e9f;
      for (const zitem* o = loop; o != nullptr; o = o->next) {
        if (o == i || !isline(o)) continue;
        // Neighbours touch this item at a corner and would report the corner instead of the
        // opposite side.
        if (same(endof(i), startof(o)) || same(endof(o), startof(i))) continue;
        int16_t cnt = 0;
        intentry en[kMaxIntEntries];
        intitems(test, o, kTol, &cnt, en);
        for (int k = 0; k < cnt; ++k) {
          const float d = dist(p, {en[k].x, en[k].y});
          if (d > kTol && d < sample) sample = d;
        }
      }
      zitem* t = test;
      ideleteitem_impl(&t);
      if (sample < 1e9f) best = std::max(best, sample);
    }
  }
  // With no hit at all the estimate is returned, which is negative for a clockwise loop.
  return best >= 0 ? best : e;
}

// An ear is a small closed loop formed where the ring crosses itself. A split copy of the ring
// reveals the ears; the ring's own items are then reshaped in place into a spike from the crossing
// to the ear's farthest reach, so their number and order stay the same.
void flattenloopears(const zitem* reference, zitem** ring) {
  if (ring == nullptr || *ring == nullptr) return;
  zitem* copy = copychain(*ring);
  zitemtree* self = nullptr;
  treeadditems(nullptr, copy, 1, &self);
  intersecttrees(self, self, kTol);
  zitem* split = nullptr;
  gettreeitems(self, &split);
  split = copychain(split);
  ideletetree_impl(&self);
  unmarkitemtypes(split);
  zitemgroup* groups = split != nullptr ? additemstosection(nullptr, split, 0, kTol) : nullptr;
  std::vector<zitemgroup*> corners;
  bool open = false;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    if (same(chainstart(g->items), chainend(g->items)) && g->items->next != nullptr) corners.push_back(g);
    else open = true;
  }
  // Ears are recognised beside an open remainder of the ring. Without both kinds of group the ring
  // is left alone.
  if (!open || corners.empty()) {
    freeitemgroups(groups);
    return;
  }
  std::vector<zgeomline> saved;
  std::vector<zitem*> items;
  for (zitem* i = *ring; i != nullptr; i = i->next) {
    items.push_back(i);
    // Other item types get an empty placeholder so that saved and items keep the same indices.
    saved.push_back(isline(i) ? asline(i)->geom : zgeomline{});
  }
  zitemtree* reftree = nullptr;
  zitem* rc = copychain(reference);
  if (rc != nullptr) treeadditems(nullptr, rc, 1, &reftree);
  bool restore = false;
  const size_t n = items.size();
  for (zitemgroup* g : corners) {
    const zcoord_tag x = chainstart(g->items);
    std::vector<size_t> at;
    for (size_t k = 0; k < n; ++k) {
      if (!isline(items[k])) continue;
      zcoord_tag near{};
      float pos = 0, d = 0;
      if (projpointitem(x, items[k], &near, &pos, &d) && dist(near, x) < kTol) at.push_back(k);
    }
    // The crossing must lie on exactly two ring items; otherwise it is unclear which one enters
    // the ear.
    if (at.size() != 2) continue;
    const zcoord_tag ls = tangentat(g->items, false);
    auto dotat = [&](size_t k) {
      const zcoord_tag t = tangentat(items[k], true);
      return t.x * ls.x + t.y * ls.y;
    };
    // The ear's first piece is the continuation of the item that enters it, so the item whose
    // direction agrees better with the ear's start is the entering one.
    size_t in = at[0], out = at[1];
    if (dotat(at[1]) > dotat(at[0])) std::swap(in, out);
    setitemend(1, &x, items[in]);
    setitemend(2, &x, items[out]);
    const zcoord_tag ti = tangentat(items[in], true), to = tangentat(items[out], false);
    // The difference of the arriving and leaving directions points out of the corner along its
    // bisector, which is the way the spike goes.
    zcoord_tag dir{ti.x - to.x, ti.y - to.y};
    const float dl = std::hypot(dir.x, dir.y);
    if (dl < kTol) continue;
    dir = {dir.x / dl, dir.y / dl};
    float reach = 0;
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      const zcoord_tag e = endof(i);
      reach = std::max(reach, (e.x - x.x) * dir.x + (e.y - x.y) * dir.y);
    }
    const zcoord_tag apex{x.x + dir.x * reach, x.y + dir.y * reach};
    // One apex with this result puts the whole ring back, including ears already flattened.
    if (reftree != nullptr && pointinlooptest(apex, reftree, kTol) == 2) restore = true;
    std::vector<size_t> between;
    // The walk wraps past the end of the list, since an ear may span the ring's first item.
    for (size_t k = (in + 1) % n; k != out; k = (k + 1) % n) between.push_back(k);
    if (between.empty()) continue;
    for (size_t b = 0; b < between.size(); ++b) {
      zlineitem* l = asline(items[between[b]]);
      // The first item runs out to the apex and the last one back to the crossing; those between
      // shrink to a point at the apex.
      const zcoord_tag p = b == 0 ? x : apex;
      const zcoord_tag q = b + 1 == between.size() ? x : apex;
      if (between.size() == 1) {
        makegeomline(&x, &apex, &l->geom);
      } else {
        makegeomline(&p, &q, &l->geom);
      }
    }
  }
  if (restore)
    for (size_t k = 0; k < n; ++k)
      if (isline(items[k])) asline(items[k])->geom = saved[k];
  ideletetree_impl(&reftree);
  freeitemgroups(groups);
}

// Each corner is moved by about half a beam, measured with offsets of the ring, and the items are
// then rebuilt through the new ends. The arcs must be split before the copy is taken, because
// items and copy are later matched by position.
void compensatecorners(const zitem* previous, zitem** ring, float beam, float overlap) {
  if (ring == nullptr || *ring == nullptr || previous == nullptr || !(beam > 0)) return;
  const float d = beam, h = d / 2.0f, s = overlap;
  splitarcsbyquadrant(*ring);
  zitem* edge = copychain(*ring);
  offsetclosedchain(-h, 1, &edge);
  clearpending();
  // An edge that vanished or shrank to 0.4 of the ring's length is no usable guide, so the corners
  // stay put.
  if (edge == nullptr || listlength(edge) <= 0.4f * listlength(*ring)) {
    freechain(&edge);
    return;
  }
  zitem* keep = copychain(*ring);
  std::vector<zcacheentry> cache;
  std::vector<zitem*> items;
  for (zitem* i = *ring; i != nullptr; i = i->next)
    if (isline(i)) items.push_back(i);
  const size_t n = items.size();
  for (size_t k = 0; k < n; ++k) {
    zitem* it = items[k];
    zitem* nx = items[(k + 1) % n];
    const zcoord_tag v = endof(it);
    const zcoord_tag t1 = tangentat(it, true), t2 = tangentat(nx, false);
    // The sine of the turn: negative is a right turn, which on a counter-clockwise loop is a
    // corner pointing into the area. A full reversal also gives about 0, but passes the next test
    // as a corner because its dot product is negative.
    const float cross = t1.x * t2.y - t1.y * t2.x;
    const bool right = cross < -0.001f;
    // Where the ring runs on without turning there is no corner to move.
    if (std::fabs(cross) <= 0.001f && t1.x * t2.x + t1.y * t2.y > 0) continue;
    zcoord_tag pe{};
    float de = 0;
    if (!nearestonlist(edge, v, &pe, &de)) continue;
    // Chosen so that a sharp corner moves by h: with h = 1 and a square corner, de is 1.414 and e
    // is 0.707, and the ring offset by 0.707 has its corner 0.707 * 1.414 = 1 away.
    const float e = de > 0 ? h * h / de : h;
    zcoord_tag nv = v;
    if (right) {
      zcoord_tag q{};
      float dq = 0;
      if (!nearestonlist(previous, v, &q, &dq)) continue;
      zcoord_tag u{0, 0};
      if (dq >= kTol) u = {(v.x - q.x) / dq, (v.y - q.y) / dq};
      // Distance kept from the previous ring, capped at the ring spacing. With beam 2, overlap 0.5
      // and e = 0.707 it is min(1.5, 1.707) = 1.5.
      const float m = std::min(d - s, e + h);
      nv = {q.x + u.x * m, q.y + u.y * m};
    } else if (de <= h + kTol) {
      nv = pe;
    } else {
      const zitem* ke = cachedoffset(keep, &cache, e);
      zcoord_tag pk{};
      float dk = 0;
      if (ke != nullptr && nearestonlist(ke, v, &pk, &dk)) {
        // A nearest point slightly beyond h is pulled back to h along the same direction; beyond
        // 1.3 h the corner is not moved.
        if (dk <= h + kTol) nv = pk;
        else if (dk <= 1.3f * h && dk > 0) nv = {v.x + (pk.x - v.x) / dk * h, v.y + (pk.y - v.y) / dk * h};
      }
    }
    // Both items get the same point, so the ring stays joined. Centre, sweep and length are out of
    // date until rebuilditem runs.
    asline(it)->geom.endx = nv.x;
    asline(it)->geom.endy = nv.y;
    asline(nx)->geom.startx = nv.x;
    asline(nx)->geom.starty = nv.y;
  }
  size_t idx = 0;
  for (zitem* m = keep; m != nullptr && idx < n; m = m->next, ++idx) rebuilditem(items[idx], m);
  freechain(&keep);
  freechain(&edge);
  for (zcacheentry& c : cache) freechain(&c.ring);
  flattenarcs(*ring);
  // Moved corners can make the ring cross itself, so the ears are looked for after the rebuild.
  flattenloopears(previous, ring);
  mergechain(*ring, 0, 0.01f);
}

// Takes over the loop in *path and gives back the joined path in its place. With a null source or
// an empty path nothing changes.
void pocketrings(const zitem* source, int fill, float beam, float overlap, int leadin, float twinwidth,
                 zitem** path) {
  if (path == nullptr || *path == nullptr || source == nullptr) return;
  const float t = beam - overlap;
  const float o = overlap - beam / 2.0f;
  const int limit = pocketringlimit(fill, beam, overlap, twinwidth);
  const int code = codeof(source);
  loopwithoutgaps(source, code == 100 || code == 101, beam, path);
  std::vector<zitem*> rings;
  rings.push_back(*path);
  *path = nullptr;
  std::vector<zitem*> islands;
  for (int k = 1; k < limit; ++k) {
    zitem* next = copychain(rings[k - 1]);
    // A loop narrower than the ring spacing has no room for another ring.
    if (loopwidth(next) < t || limit < 2) {
      freechain(&next);
    } else {
      // Rings lie one beam width less the overlap apart, so that
      // neighbouring bands overlap by the overlap.
      offsetloopinward(&next, -t);
      clearpending();
      const float a = calcchainarea(next);
      // An offset pushed past the middle can turn a loop inside out; a larger or non-positive area
      // exposes that.
      if (next != nullptr && (a > calcchainarea(rings[k - 1]) || !(a > 0))) freechain(&next);
    }
    if (next != nullptr) {
      for (zitem* i = next; i != nullptr; i = i->next)
        if (i->type >= ITEM_LINE) ashdr(i)->typecode = static_cast<int16_t>(code);
      // When the pocket splits, the further loops wait in islands and this ring goes on with the
      // first one, without corner compensation.
      zitemgroup* more = outerislands(rings[k - 1], &next, -t);
      if (more != nullptr) {
        for (zitemgroup* g = more; g != nullptr; g = g->next) {
          islands.push_back(g->items);
          g->items = nullptr;
        }
        freeitemgroups(more);
      } else if (!(overlap < 0)) {
        compensatecorners(rings[k - 1], &next, beam, overlap);
      }
    } else if (!islands.empty()) {
      // The current area is used up, so a waiting loop takes the next place, and later rings are
      // offset from it. These loops count towards the limit too.
      next = islands.front();
      islands.erase(islands.begin());
    }
    if (next == nullptr) break;
    rings.push_back(next);
  }
  // Loops still waiting when the limit was reached.
  for (zitem*& i : islands) freechain(&i);
  bool marker = false;
  if (leadin && rings.size() == 1) {
    // With the outline alone, a marker stands in as the second ring to supply the entry point; it
    // is removed again before joining.
    rings.push_back(loopcentremarker(rings[0], o));
    marker = true;
  }
  const size_t r = rings.size();
  if (r >= 2 && rings[1] != nullptr) {
    zcoord_tag entry{};
    igetmidpt_impl(longestitem(rings[1]), &entry);
    zcoord_tag p{};
    float pos = 0;
    zitem* near = nearestitem(rings[0], entry, &p, &pos);
    if (near != nullptr) {
      // The lead runs from the inner ring to the nearest point of the outline, which is then
      // rotated to start there so that the two connect.
      zitem* lead = straightcopy(near, entry, p);
      rotatechainat(p, &rings[0]);
      lead->next = rings[0];
      rings[0] = lead;
    }
    if (fill) {
      // A closed ring starting at the entry point also ends there, exactly where the lead begins.
      rotatechainat(entry, &rings[1]);
      for (size_t k = 2; k < r; ++k) {
        const zcoord_tag prevstart = chainstart(rings[k - 1]);
        zcoord_tag q{};
        float qpos = 0;
        nearestlinepos(rings[k], prevstart, &q, &qpos);
        rotatechainat(q, &rings[k]);
        // The link is tested on a copy because clipping alters it. rings[k - 1] must still be the
        // bare loop at this point; its own link is put in front afterwards.
        zitem* test = straightcopy(rings[k], chainstart(rings[k]), prevstart);
        const float full = listlength(test);
        clipitemsbyloops(rings[k - 1], 1, &test);
        clearpending();
        const float inside = listlength(test);
        freechain(&test);
        // Only a link lying wholly inside the outer ring is used. Otherwise the two rings stay
        // unlinked.
        if (inside >= full - kTol) {
          zitem* conn = straightcopy(rings[k], chainstart(rings[k]), prevstart);
          conn->next = rings[k - 1];
          rings[k - 1] = conn;
        }
      }
    }
  }
  if (r >= 2 && (marker || !fill)) freechain(&rings[1]);
  // Appending from the last ring down puts the innermost first and the lead with the outline at
  // the end.
  for (size_t k = r; k-- > 0;) append(path, rings[k]);
}
