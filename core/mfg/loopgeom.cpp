// Geometry of loops: the signed area of a chain, the winding test of a point
// against the loops of a section tree, and rectangles as item chains.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemshapes.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

zcoord_tag startof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.startx, asline(it)->geom.starty};
  return asbezier(it)->p[0];
}

zcoord_tag endof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.endx, asline(it)->geom.endy};
  return asbezier(it)->p[3];
}

bool joins(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f;
}

// --- winding test

struct zwindingpiece {
  float t, x, y, angle;
};

struct zwindingstate {
  zcoord_tag point;
  float* total;
  float box[4];  // x - tol, y - tol, x + tol, y + tol
  float tol;
  zitem* first;
  zitem* last;
  uint8_t broken;
  uint8_t onboundary;
  zcurveseg curve;
  zwindingpiece pieces[6];
  int16_t count;
};

bool separated(const zsize_tag& e, const float* box) {
  return e.xmin > box[2] || box[0] > e.xmax || e.ymin > box[3] || box[1] > e.ymax;
}

float angleof(const zwindingstate& st, zcoord_tag q) {
  double dx = (double)q.x - st.point.x, dy = (double)q.y - st.point.y;
  if (std::sqrt(dx * dx + dy * dy) < 1e-6) return HALFPI_F;
  float a = (float)std::atan2(dy, dx);
  if (a < 0) a += TWOPI_F;
  return a;
}

float wrap(float d) {
  d = d - std::trunc(d / TWOPI_F) * TWOPI_F;
  if (d <= -PI_F) return d + TWOPI_F;
  if (d > PI_F) return d - TWOPI_F;
  return d;
}

void appendwindingitem(zitem* item, zwindingstate* st) {
  item->next = nullptr;
  if (st->first == nullptr) {
    st->first = st->last = item;
    return;
  }
  st->last->next = item;
  if (!joins(startof(item), endof(st->last))) st->broken = 1;
  st->last = item;
}

void collectnearitems(zitemtree* node, zwindingstate* st) {
  while (node != nullptr && !separated(node->extent, st->box)) {
    if (node->kind == TREE_LEAF) {
      if (node->item != nullptr) appendwindingitem(icopyitem_impl(node->item), st);
      return;
    }
    if (node->left != nullptr) collectnearitems(node->left, st);
    node = node->right;
  }
  if (node == nullptr) return;
  zitemtree* first = node;
  while (first != nullptr && first->kind != TREE_LEAF) first = first->left;
  zitemtree* last = node;
  while (last != nullptr && last->kind != TREE_LEAF) last = last->right != nullptr ? last->right : last->left;
  if (first == nullptr || last == nullptr || first->item == nullptr || last->item == nullptr) return;
  zcoord_tag a = startof(first->item), b = endof(last->item);
  if (joins(a, b)) return;
  appendwindingitem(newlineitem(&a, &b), st);
}

void evalcurve(const zcurveseg& c, float t, zcoord_tag* out) { curvepoint(&c, t, out); }

void addcurvepoint(float t, zwindingstate* st) {
  zcoord_tag p;
  evalcurve(st->curve, t, &p);
  int i = 1;
  while (i < st->count && st->pieces[i].t <= t) ++i;
  if (i >= st->count) i = st->count - 1;
  if (joins(p, {st->pieces[i].x, st->pieces[i].y}) ||
      joins(p, {st->pieces[i - 1].x, st->pieces[i - 1].y}))
    return;
  if (st->count >= 6) return;
  for (int k = st->count; k > i; --k) st->pieces[k] = st->pieces[k - 1];
  st->pieces[i] = {t, p.x, p.y, angleof(*st, p)};
  ++st->count;
}

float chorddist(zcoord_tag s, zcoord_tag e, float len, zcoord_tag p) {
  return ((e.y - s.y) * (p.x - s.x) - (e.x - s.x) * (p.y - s.y)) / len;
}

float bezierpiecesweep(zwindingstate* st, const zwindingpiece& pa, const zwindingpiece& pb) {
  zsize_tag box{std::fmin(pa.x, pb.x), std::fmax(pa.x, pb.x), std::fmin(pa.y, pb.y),
                std::fmax(pa.y, pb.y)};
  float z;
  const zcoord_tag p = st->point;
  if (separated(box, st->box)) {
    zcoord_tag s{pa.x, pa.y}, e{pb.x, pb.y};
    float len = pointdistance(s, e);
    float d = len > 0 ? chorddist(s, e, len, p) : 0.0f;
    z = d < 0 ? HALFPI_F : -HALFPI_F;
  } else {
    z = 0;
    float ta = pa.t, tb = pb.t;
    zcoord_tag a{pa.x, pa.y}, b{pb.x, pb.y};
    int sx = pb.x > pa.x ? 1 : -1, sy = pb.y > pa.y ? 1 : -1;
    // A piece that single precision cannot halve further counts as touching.
    for (int step = 0;; ++step) {
      if (step >= 64) {
        st->onboundary = 1;
        break;
      }
      float m = (ta + tb) * 0.5f;
      zcoord_tag mp;
      evalcurve(st->curve, m, &mp);
      int kx = mp.x < st->box[0] ? sx : (mp.x > st->box[2] ? -sx : 0);
      int ky = mp.y < st->box[1] ? sy : (mp.y > st->box[3] ? -sy : 0);
      int k = kx + ky;
      if (k == 0) {
        if (kx != 0 && kx == sx * sy) {
          z = -PI_F;
        } else if (kx != 0 && kx == -sx * sy) {
          z = PI_F;
        } else {
          st->onboundary = 1;
        }
        break;
      }
      if (k > 0) {
        ta = m;
        a = mp;
      } else {
        tb = m;
        b = mp;
      }
      if (std::fabs(a.x - b.x) < 0.005f) {
        if (kx == 0 || std::fabs(a.y - b.y) < 0.005f) {
          st->onboundary = 1;
          break;
        }
      } else if (std::fabs(a.y - b.y) < 0.005f) {
        if (ky == 0) {
          st->onboundary = 1;
          break;
        }
      }
    }
  }
  return wrap(pb.angle - pa.angle - z) + z;
}

void windingangle(zwindingstate* st) {
  const zcoord_tag p = st->point;
  const float tol = st->tol;
  zcoord_tag s = startof(st->first);
  float a0 = angleof(*st, s);
  for (zitem* it = st->first; it != nullptr && !st->onboundary; it = it->next) {
    zcoord_tag e = endof(it);
    float a1 = angleof(*st, e);
    float sweep = 0;
    if (it->type == ITEM_LINE) {
      const zgeomline& g = asline(it)->geom;
      float l = g.radius <= 0 ? g.length : pointdistance(s, e);
      float z = 0, d = 0;
      if (l >= 0.005f) d = chorddist(s, e, l, p);
      if (g.radius < 0) {
        zsize_tag box{std::fmin(s.x, e.x), std::fmax(s.x, e.x), std::fmin(s.y, e.y), std::fmax(s.y, e.y)};
        if (!(l < 0.005f || separated(box, st->box))) {
          if (d < -tol) {
            z = HALFPI_F;
          } else if (d > tol) {
            z = -HALFPI_F;
          } else {
            st->onboundary = 1;
          }
        }
      } else {
        float gg;
        if (l < 0.005f) {
          gg = std::fabs(g.sweep) < PI_F ? -1e10f : 1.0f;
        } else {
          gg = g.sweep < 0 ? -d : d;
        }
        if (gg < -tol) {
          z = g.sweep > 0 ? HALFPI_F : -HALFPI_F;
        } else {
          float r = pointdistance(p, {g.centrex, g.centrey});
          if (r < g.radius - tol) {
            z = g.sweep > 0 ? 3 * HALFPI_F : -3 * HALFPI_F;
          } else if (r > g.radius + tol) {
            z = g.sweep > 0 ? -HALFPI_F : HALFPI_F;
          } else {
            st->onboundary = 1;
          }
        }
      }
      sweep = wrap(a1 - a0 - z) + z;
    } else {
      itemgeom(it, &st->curve);
      st->pieces[0] = {0.0f, s.x, s.y, a0};
      st->pieces[1] = {1.0f, e.x, e.y, a1};
      st->count = 2;
      float ts[4];
      int n = curveextremes(&st->curve, ts);
      for (int k = 0; k < n; ++k) addcurvepoint(ts[k], st);
      for (int k = 0; k + 1 < st->count && !st->onboundary; ++k)
        sweep += bezierpiecesweep(st, st->pieces[k], st->pieces[k + 1]);
    }
    *st->total += sweep;
    s = e;
    a0 = a1;
  }
  idelitemlist_impl(&st->first);
  st->last = nullptr;
}

void windrun(zitem* runfirst, zitem* runlast, zwindingstate* st) {
  zitem* after = runlast->next;
  runlast->next = nullptr;
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(runfirst, &tail);
  runlast->next = after;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), copy, 1, &tree);
  collectnearitems(tree, st);
  ideletetree_impl(&tree);
  if (st->first != nullptr) windingangle(st);
}

// The leaves of a tree are gathered as entries of a flat array: an inner
// node still to be opened, or, with the lowest bit set, the item of a leaf
// already found (records are aligned, so the bit is free). A leaf is read
// once, by the pass that opens its parent, and its item is carried on from
// there without reading the leaf again.
zitem* itemofentry(uintptr_t e) { return reinterpret_cast<zitem*>(e & ~uintptr_t{1}); }

// The entry for a child: the node itself when inner, its item when a leaf.
// The left child and a leaf's item share a field, so one load serves both.
uintptr_t childentry(const zitemtree* c) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(c->left);
  return c->kind == TREE_LEAF ? x | 1 : reinterpret_cast<uintptr_t>(c);
}

// Links items in the order given and notes the breaks: the items after
// which the next one does not start where it ends. It starts from a
// stand-in item that every first item breaks from, so that linking needs no
// test for the first item; the stand-in's break is dropped at the end. The
// walks work on a copy held in registers.
struct zlinker {
  zitem* tail;
  zcoord_tag lastend;
  std::vector<zitem*>* breaks;

  // A link that already holds (the usual case when a loop is tested
  // again) is not written, so the items' cache lines stay clean.
  [[gnu::always_inline]] void add(zitem* it) {
    if (it == nullptr) return;
    if (tail->next != it) tail->next = it;
    const zcoord_tag s = startof(it);
    // Both tests at once: one branch, taken only at a break.
    if (!((std::fabs(s.x - lastend.x) < 0.005f) & (std::fabs(s.y - lastend.y) < 0.005f))) {
      zitem* const t = tail;
      breaks->push_back(t);
    }
    tail = it;
    lastend = endof(it);
  }
};

// One level of a walk over a tree's leaves in tree order: each inner node
// is replaced by the entries of its children and a found item is carried
// as it is. The items found before the first node the pass leaves unopened
// come first in tree order: they are linked at once rather than carried,
// so the last pass links everything it finds and no pass over the found
// items follows. The tests stay branches: a mispredicted one costs less
// than making every store wait for the loads that decide it. Returns the
// size of the next level; `opened` and `unopened` count the inner nodes of
// this level and of the next.
[[gnu::always_inline]] inline size_t levelpass(const uintptr_t* a, size_t count, uintptr_t* b, zlinker& k,
                                               size_t* opened, size_t* unopened) {
  size_t m = 0, next = 0, inner = 0, i = 0;
  for (; i < count && next == 0; ++i) {
    const uintptr_t e = a[i];
    if ((e & 1) != 0) {
      k.add(itemofentry(e));
      continue;
    }
    ++inner;
    const zitemtree* n = reinterpret_cast<const zitemtree*>(e);
    const zitemtree* l = n->left;
    const zitemtree* r = n->right;
    if (l != nullptr) {
      const uintptr_t v = childentry(l);
      if ((v & 1) != 0) {
        k.add(itemofentry(v));
      } else {
        b[m++] = v;
        ++next;
      }
    }
    if (r != nullptr) {
      const uintptr_t v = childentry(r);
      if (next == 0 && (v & 1) != 0) {
        k.add(itemofentry(v));
      } else {
        b[m++] = v;
        next += (v & 1) ^ 1;
      }
    }
  }
  for (; i < count; ++i) {
    const uintptr_t e = a[i];
    if ((e & 1) != 0) {
      b[m++] = e;
      continue;
    }
    ++inner;
    const zitemtree* n = reinterpret_cast<const zitemtree*>(e);
    const zitemtree* l = n->left;
    const zitemtree* r = n->right;
    if (l != nullptr) {
      const uintptr_t v = childentry(l);
      b[m++] = v;
      next += (v & 1) ^ 1;
    }
    if (r != nullptr) {
      const uintptr_t v = childentry(r);
      b[m++] = v;
      next += (v & 1) ^ 1;
    }
  }
  *opened = inner;
  *unopened = next;
  return m;
}

// The work of a level walk so far, to tell a lopsided tree.
struct zwalkcount {
  size_t visits = 0;
  size_t seen = 1;
};

// The items below the entries a[0..n) linked in tree order, found a level
// at a time. The nodes of a level are read without waiting for the node
// before them, so their loads overlap (a depth-first walk waits for each
// node and mispredicts about once per leaf). Once a level is wide enough to
// keep many loads in flight, it is walked on a part at a time, each part to
// its leaves, so that the arrays of a level stay in the first-level cache
// and the nodes read for a child's kind are still there when it is opened.
// Carrying items costs little in a balanced tree; a deep, lopsided one
// gives up (false) for the depth-first walk once the carried work outgrows
// the nodes seen. The arrays keep their size between calls (shrinking them
// would have the next call fill them again); each depth of parts has its
// own pair, so a part never writes over the level it was taken from.
bool linklevels(const uintptr_t* a, size_t n, int depth, zlinker* kp, zwalkcount* c) {
  constexpr size_t kWide = 1024, kPart = 64;
  // A part must grow sixteenfold before it is parted again, so a few
  // depths cover any tree that fits in memory.
  constexpr int kDepths = 12;
  thread_local std::vector<uintptr_t> scratch[kDepths][2];
  auto fits = [](std::vector<uintptr_t>* v, size_t size) {
    if (v->size() < size) v->resize(size);
  };
  std::vector<uintptr_t>* pa = &scratch[depth][0];
  std::vector<uintptr_t>* pb = &scratch[depth][1];
  zlinker k = *kp;
  size_t opened = 0, unopened = 0;
  while (n != 0) {
    if (n >= kWide && depth + 1 < kDepths) {
      *kp = k;
      for (size_t at = 0; at < n; at += kPart) {
        if (!linklevels(a + at, n - at < kPart ? n - at : kPart, depth + 1, kp, c)) return false;
      }
      return true;
    }
    fits(pb, 2 * n);
    const size_t m = levelpass(a, n, pb->data(), k, &opened, &unopened);
    c->visits += n;
    c->seen += 2 * opened;
    if (c->visits > 4 * c->seen + 64) return false;
    a = pb->data();
    std::swap(pa, pb);
    n = m;
  }
  *kp = k;
  return true;
}

// As linklevels, for trees too lopsided for the level passes.
void linkdepthfirst(zitemtree* tree, zlinker* kp) {
  zlinker k = *kp;
  thread_local std::vector<zitemtree*> stack;
  stack.clear();
  stack.push_back(tree);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF) {
      k.add(n->item);
      continue;
    }
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  *kp = k;
}

// The leaves' items linked in tree order (as flattentree links them), and
// the breaks.
void linkleaves(zitemtree* tree, zitem** headtail, std::vector<zitem*>* breaks) {
  if (tree == nullptr) return;
  zitem start{};
  const zlinker from{&start, {NAN, NAN}, breaks};
  zlinker k = from;
  const uintptr_t root = childentry(tree);
  zwalkcount count;
  if (!linklevels(&root, 1, 0, &k, &count)) {
    start.next = nullptr;
    breaks->clear();
    k = from;
    linkdepthfirst(tree, &k);
  }
  if (k.tail == &start) return;
  breaks->erase(breaks->begin());
  headtail[0] = start.next;
  headtail[1] = k.tail;
}

}  // namespace

void addlineareaterm(const zgeomline& g, zcoord_tag a, double* sum) {
  double& s = *sum;
  double px = (double)g.startx - a.x, py = (double)g.starty - a.y;
  double qx = (double)g.endx - a.x, qy = (double)g.endy - a.y;
  if (g.radius > 0) {
    double th = g.sweep;
    if (std::fabs(th) <= 0.17627823427319525) {
      s += px * qy - py * qx;
      s += (double)g.length * g.length * th / 6.0;
    } else {
      double cx = (double)g.centrex - a.x, cy = (double)g.centrey - a.y;
      double dx = (double)g.endx - g.startx, dy = (double)g.endy - g.starty;
      s += cx * dy - cy * dx;
      s += (double)g.radius * g.radius * th;
    }
  } else {
    s += px * qy - py * qx;
  }
}

float calcchainarea(const zitem* chain) {
  if (chain == nullptr) return 0.0f;
  zcoord_tag a = startof(chain);
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
      a = startof(it);
      break;
    }
  }
  double s = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type == ITEM_LINE) {
      addlineareaterm(asline(it)->geom, a, &s);
    } else if (it->type == ITEM_BEZIER) {
      const zcoord_tag* p = asbezier(it)->p;
      double cx = 3.0 * ((double)p[1].x - p[0].x), bx = 3.0 * ((double)p[2].x - p[1].x) - cx;
      double ax = (double)p[3].x - p[0].x - cx - bx;
      double cy = 3.0 * ((double)p[1].y - p[0].y), by = 3.0 * ((double)p[2].y - p[1].y) - cy;
      double ay = (double)p[3].y - p[0].y - cy - by;
      s += (ax + bx + cx) * ((double)a.y - p[0].y) + (ay + by + cy) * ((double)p[0].x - a.x) +
           (ay * bx - by * ax) * 0.2 + (ay * cx - cy * ax) * 0.5 + (by * cx - cy * bx) / 3.0;
    }
  }
  return (float)(s * 0.5);
}

int16_t pointinlooptest(const zcoord_tag* point, zitemtree* tree, float tol, float* total,
                        uint8_t* broken) {
  zwindingstate st{};
  st.point = *point;
  st.total = total;
  *total = 0;
  *broken = 0;
  st.tol = tol;
  st.box[0] = point->x - tol;
  st.box[1] = point->y - tol;
  st.box[2] = point->x + tol;
  st.box[3] = point->y + tol;
  if (tree == nullptr) return 3;
  zitem* headtail[2] = {nullptr, nullptr};
  // Scratch kept between calls: nothing the runs are wound with tests a
  // point again.
  thread_local std::vector<zitem*> breaks;
  breaks.clear();
  linkleaves(tree, headtail, &breaks);
  if (headtail[0] == nullptr) return 3;
  if (headtail[1]->next != nullptr) headtail[1]->next = nullptr;
  const bool anybreak = !breaks.empty();
  zitem* runfirst = headtail[0];
  for (size_t k = 0; k < breaks.size() && !st.onboundary; ++k) {
    zitem* prev = breaks[k];
    zitem* cur = prev->next;
    windrun(runfirst, prev, &st);
    runfirst = cur;
  }
  if (!st.onboundary) {
    if (anybreak) {
      windrun(runfirst, headtail[1], &st);
    } else {
      collectnearitems(tree, &st);
      if (st.first != nullptr) windingangle(&st);
    }
  }
  if (anybreak) st.broken = 1;
  *broken = st.broken;
  idelitemlist_impl(&st.first);
  if (st.onboundary) return 0;
  return std::fabs(*total) > PI_F ? 1 : 2;
}

int16_t pointinloop(const zcoord_tag* point, zitemtree* tree, float tol) {
  float total;
  uint8_t broken;
  return pointinlooptest(point, tree, tol, &total, &broken);
}

int pointinlooptest(zcoord_tag point, zitemtree* loops, float tolerance) {
  return pointinloop(&point, loops, tolerance);
}

int16_t pointinlooptestdefault(const zcoord_tag* point, zitemtree* tree, float* total, uint8_t* broken) {
  return pointinlooptest(point, tree, 0.005f, total, broken);
}

void setitemstart(const zcoord_tag* point, zitem* item) {
  if (item == nullptr) return;
  if (item->type == ITEM_BEZIER) {
    asbezier(item)->p[0] = *point;
    return;
  }
  if (item->type != ITEM_LINE) return;
  zgeomline& g = asline(item)->geom;
  g.startx = point->x;
  g.starty = point->y;
  if (g.radius < 0.0f) {
    g.length = pointdistance({g.startx, g.starty}, {g.endx, g.endy});
  } else if (joins(*point, {g.endx, g.endy})) {
    g.radius = -1.0f;
  } else {
    fixarccentre(&g);
  }
}

bool boxesoverlap(const zsize_tag* a, const zsize_tag* b, float margin) {
  return b->xmin < a->xmax + margin && a->xmin < b->xmax + margin && b->ymin < a->ymax + margin &&
         a->ymin < b->ymax + margin;
}

zitem* makerectitems(float x1, float y1, float x2, float y2, int rulecode) {
  const zcoord_tag c[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  zitem* list = nullptr;
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlineitem(&c[k], &c[(k + 1) & 3]);
    l->typecode = static_cast<int16_t>(rulecode);
    l->geom.radius = -1.0f;
    l->geom.length = (k & 1) == 0 ? x2 - x1 : y2 - y1;
    appenditem(&list, l);
  }
  return list;
}

zitem* makesizerect(const zsize_tag* e, int rulecode) {
  return makerectitems(e->xmin, e->ymin, e->xmax, e->ymax, rulecode);
}
