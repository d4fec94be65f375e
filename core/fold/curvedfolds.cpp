// Curved folds on faces.
#include "core/fold/curvedfolds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;
// Once this many curved folds have been found on holes, curvedfoldsonface takes in no further
// curved fold of the face.
constexpr int kHoleLimit = 40;

bool iscrease(int code) { return code == 2 || code == 8 || code == 223 || code == 224; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A fold whose ends coincide gives a zero vector, so the dot products taken with it are 0 and pass
// no parallel test.
zcoord_tag unitdir(const zfold* f) {
  const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
  const float l = std::hypot(dx, dy);
  return l > 0.0f ? zcoord_tag{dx / l, dy / l} : zcoord_tag{0, 0};
}

// The unit tangent of a line item at the point nearest p.
zcoord_tag tangentnear(const zitem* i, zcoord_tag p) {
  // A negative radius marks a straight item. On an arc the tangent stands square to the radius
  // through p, on the side the sweep turns to: with the centre at the origin, p at (1, 0) and a
  // positive sweep it is (0, 1).
  const zgeomline& g = asline(i)->geom;
  if (g.radius < 0.0f) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0.0f ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{1, 0};
  }
  float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float r = std::hypot(rx, ry);
  if (!(r > 0.0f)) return {1, 0};
  rx /= r;
  ry /= r;
  return g.sweep >= 0.0f ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
}

// The point at distance d along a chain and the tangent of the item nearest it.
bool pointalongchain(const zitem* chain, float d, zcoord_tag* p, zcoord_tag* t) {
  float run = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (run + g.length >= d || i->next == nullptr) {
      // When the last item is a line it takes whatever distance is left, and the clamp keeps the
      // point on it, so a d slightly above the total length still gives the chain's end.
      ipointonline_impl(&g, std::min(std::max(d - run, 0.0f), g.length), p);
      *t = tangentnear(i, *p);
      return true;
    }
    run += g.length;
  }
  return false;
}

// True when the ray from p in direction u over length k crosses an outline
// item more than 0.5 from p.
bool rayhits(const std::vector<const zitem*>& outline, zcoord_tag p, zcoord_tag u, float k) {
  zgeomline ray{};
  ray.radius = -1.0f;
  ray.startx = p.x;
  ray.starty = p.y;
  ray.endx = p.x + u.x * k;
  ray.endy = p.y + u.y * k;
  ray.length = k;
  for (const zitem* i : outline) {
    int16_t n = 0;
    zcoord_tag a{}, b{};
    intwithin(&ray, &asline(i)->geom, 0.0005f, &n, &a, &b);
    for (int m = 0; m < n; ++m)
      if (dist(m == 0 ? a : b, p) > 0.5f) return true;
  }
  return false;
}

// From the points at 20 and 80 percent of the fold's length, rays along the tangent and at each
// quarter turn must all meet the outline within k. One ray that gets out is enough to fail the
// fold.
bool probepasses(const std::vector<const zitem*>& outline, const zfold* f, float k) {
  const float len = listlength(f->items);
  for (const float at : {0.2f, 0.8f}) {
    zcoord_tag p{}, t{};
    if (!pointalongchain(f->items, len * at, &p, &t)) return false;
    zcoord_tag u = t;
    for (int turn = 0; turn < 4; ++turn) {
      if (!rayhits(outline, p, u, k)) return false;
      u = {-u.y, u.x};
    }
  }
  return true;
}

// Even-odd count of the edges crossed to the right of q, with arcs taken as their chords. The
// comparison is strict on one side only, so a corner shared by two edges is not counted twice.
bool insideoutline(const std::vector<const zitem*>& outline, zcoord_tag q) {
  bool in = false;
  for (const zitem* i : outline) {
    const zgeomline& g = asline(i)->geom;
    const zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
    if ((a.y > q.y) != (b.y > q.y)) {
      const float x = (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x;
      if (q.x < x) in = !in;
    }
  }
  return in;
}

// The length of the segment a-b that lies inside the outline.
float clippedlength(const std::vector<const zitem*>& outline, zcoord_tag a, zcoord_tag b) {
  zgeomline seg{};
  seg.radius = -1.0f;
  seg.startx = a.x;
  seg.starty = a.y;
  seg.endx = b.x;
  seg.endy = b.y;
  seg.length = dist(a, b);
  if (!(seg.length > 0.0f)) return 0.0f;
  // Both ends are cuts as well, so a segment without crossings is one piece. Each piece counts by
  // its midpoint: a length of 10 crossed at 2 and 7 with both ends outside gives 5.
  std::vector<float> cuts{0.0f, seg.length};
  for (const zitem* i : outline) {
    int16_t n = 0;
    zcoord_tag p{}, q{};
    intwithin(&seg, &asline(i)->geom, 0.0005f, &n, &p, &q);
    for (int m = 0; m < n; ++m) cuts.push_back(dist(m == 0 ? p : q, a));
  }
  std::sort(cuts.begin(), cuts.end());
  float inside = 0.0f;
  for (size_t k = 1; k < cuts.size(); ++k) {
    const float m = (cuts[k - 1] + cuts[k]) * 0.5f;
    const zcoord_tag q{a.x + (b.x - a.x) * m / seg.length, a.y + (b.y - a.y) * m / seg.length};
    if (insideoutline(outline, q)) inside += cuts[k] - cuts[k - 1];
  }
  return inside;
}

// Brings an angle into the range above -pi up to and including pi.
float wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

}  // namespace

bool straightencurvedfold(zfold* f) {
  if (f == nullptr || f->items == nullptr) return false;
  // A short hook at an end would make a straight crease look curved.
  dropfoldhooks(&f->items);
  // The kind is stored again even when the fold then stays as it is, since dropping hooks may have
  // changed it.
  f->foldkind = static_cast<int16_t>(foldkindof(f->items));
  if (f->foldkind != 2) return false;
  if (!iscrease(asline(f->items)->typecode)) return false;
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  // With a chord of 10, a length of 10.05 is straightened because 10.1 exceeds it, while 10.2
  // stays curved.
  if (!(1.01f * dist(s, e) > listlength(f->items))) return true;
  f->foldkind = 0;
  // The first item is kept and reshaped, so the straight crease has its rule code. The chain's
  // ends were read above, before the other items go.
  idelitemlist_impl(&f->items->next);
  zgeomline& g = asline(f->items)->geom;
  g.radius = -1.0f;
  g.startx = s.x;
  g.starty = s.y;
  g.endx = e.x;
  g.endy = e.y;
  g.centrex = g.centrey = g.sweep = 0.0f;
  g.length = dist(s, e);
  // The second list is made again from the first so that both hold the straight line.
  idelitemlist_impl(&f->items2);
  zitem* tail = nullptr;
  f->items2 = icopyitemlist_impl(f->items, &tail);
  return false;
}

void trimchainends(zitem* chain) {
  if (chain == nullptr || chain->type != ITEM_LINE) return;
  zitem* last = chain;
  while (last->next != nullptr) last = last->next;
  // Copies, because in a chain of one item the first move would change what the second is measured
  // on: a line of length 10 must end at 8, not at 8.4.
  const zgeomline first = asline(chain)->geom;
  const zgeomline final = asline(last)->geom;
  zcoord_tag p{}, q{};
  ipointonline_impl(&first, first.length * 0.2f, &p);
  ipointonline_impl(&final, final.length * 0.8f, &q);
  setitemend(2, &p, chain);
  setitemend(1, &q, last);
}

// Sorts the face's folds first: plain ones only give the longest length, curved ones go to the
// hole count or the table. The table is then filtered by the probe, and last a facing pair may be
// dropped. The early returns leave the count at zero.
int curvedfoldsonface(zfolddesign* d, zfoldface* face, zholesec* holes, zfold** table, int capacity, int* count) {
  int found = 0, onhole = 0;
  if (count != nullptr) *count = 0;
  if (d == nullptr || face == nullptr || table == nullptr || capacity <= 0) return 0;
  float longest = 0.0f;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface != face && f->secondface != face) continue;
    if (f->foldkind == 0 || f->foldkind == 1) {
      longest = std::max(longest, listlength(f->items));
    } else if (f->foldkind == 2 && onhole < kHoleLimit) {
      bool hole = false;
      const zcoord_tag s{f->start[0], f->start[1]};
      for (const zholesec* h = holes; h != nullptr && !hole; h = h->next)
        for (const zitem* i = h->items; i != nullptr && !hole; i = i->next)
          if (i->type == ITEM_LINE && nearestonitem(i, s, nullptr, nullptr) <= 0.005f) hole = true;
      if (hole) {
        ++onhole;
      } else if (found < capacity) {
        // The table is the caller's: folds beyond it are left out.
        table[found++] = f;
      }
    }
  }
  if (count != nullptr) *count = found;
  if (found == 0) return onhole;

  const zitem* source = face->savedoutline != nullptr ? face->savedoutline : face->outlineitems;
  std::vector<const zitem*> outline;
  zsize_tag box{1e10f, -1e10f, 1e10f, -1e10f};
  for (const zitem* i = source; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    outline.push_back(i);
    zsize_tag b{};
    iitemextent_impl(i, &b);
    box.xmin = std::min(box.xmin, b.xmin);
    box.xmax = std::max(box.xmax, b.xmax);
    box.ymin = std::min(box.ymin, b.ymin);
    box.ymax = std::max(box.ymax, b.ymax);
  }
  const float k = outline.empty() ? 0.0f : std::max(box.xmax - box.xmin, box.ymax - box.ymin);
  // If the longest plain fold is 100, a curved fold shorter than 20 gets a second chance after a
  // failed probe.
  const float limit = 0.2f * longest;
  const std::vector<zfold*> first(table, table + found);
  std::vector<zfold*> kept;
  for (zfold* f : first) {
    bool pass = probepasses(outline, f, k);
    if (!pass && listlength(f->items) < limit) {
      pass = true;
      const zcoord_tag u = unitdir(f);
      for (const zfold* g : first) {
        if (g == f) continue;
        const zcoord_tag v = unitdir(g);
        const float dx = g->refpoint[0] - f->refpoint[0], dy = g->refpoint[1] - f->refpoint[1];
        const float l = std::hypot(dx, dy);
        const float across = l > 0.0f ? std::fabs((dx * u.x + dy * u.y) / l) : 0.0f;
        // The short fold is refused when another curved fold is within about 30 degrees of
        // parallel and also lies ahead of or behind it along its own direction.
        if (std::fabs(u.x * v.x + u.y * v.y) > 0.86f && across > 0.86f) pass = false;
      }
    }
    if (pass) kept.push_back(f);
  }
  if (kept.size() == 2) {
    zfold* a = kept[0];
    zfold* b = kept[1];
    const zcoord_tag ra{a->refpoint[0], a->refpoint[1]}, rb{b->refpoint[0], b->refpoint[1]};
    const float g = dist(ra, rb);
    const float h = dist({a->start[0], a->start[1]}, {a->end[0], a->end[1]});
    const float n = dist({b->start[0], b->start[1]}, {b->end[0], b->end[1]});
    // Two folds can be a pair only if they lie further apart than their chords together and are of
    // similar size: chords of 10 and 7 pass, 10 and 6 do not.
    if (g > h + n && std::fabs(h - n) < 0.25f * (h + n)) {
      const zcoord_tag u = unitdir(a);
      zcoord_tag v = unitdir(b);
      // Turned to the same sense as u, so that both angles to the joining line can be compared.
      if (u.x * v.x + u.y * v.y < 0.0f) v = {-v.x, -v.y};
      const float line = std::atan2(rb.y - ra.y, rb.x - ra.x);
      const float fromu = wrap(line - std::atan2(u.y, u.x));
      const float fromv = wrap(line - std::atan2(v.y, v.x));
      // Tilts that mirror each other cancel: angles of 80 and 100 degrees add up with pi to a full
      // turn, which wraps to 0. Up to 20 degrees of mismatch is allowed.
      const float sum = wrap(fromu + fromv + kPi);
      const float deviation = std::fabs(std::fabs(fromu) - kPi * 0.5f) + std::fabs(std::fabs(fromv) - kPi * 0.5f);
      if (std::fabs(sum) < 0.3490658f && deviation < kPi * 0.5f && clippedlength(outline, ra, rb) > 0.9f * g)
        kept.clear();
    }
  }
  // The kept folds move to the front; entries past the new count keep their old pointers and must
  // not be read.
  for (size_t i = 0; i < kept.size(); ++i) table[i] = kept[i];
  if (count != nullptr) *count = static_cast<int>(kept.size());
  return onhole;
}
