#include "core/mfg/wastechop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/geom/primitives.h"
#include "core/geom/segmentarcs.h"
#include "core/mfg/offsets.h"
#include "core/mfg/chop.h"
#include "core/mfg/cornercuts.h"
#include "core/mfg/crossingscan.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

struct vertex {
  float x, y;
  int16_t rule;  // of the item starting here
};

float width(const zsize_tag& e) { return e.xmax - e.xmin; }
float height(const zsize_tag& e) { return e.ymax - e.ymin; }

// unionextent, made here: the turns call it for every item of a boundary.
inline void unionbox(const zsize_tag& s, zsize_tag* d) {
  if (s.xmin < d->xmin) d->xmin = s.xmin;
  if (s.xmax > d->xmax) d->xmax = s.xmax;
  if (s.ymin < d->ymin) d->ymin = s.ymin;
  if (s.ymax > d->ymax) d->ymax = s.ymax;
}

// iitemextent_impl's box of an item, a straight one's worked out here.
inline void boxof(const zitem* i, zsize_tag* b) {
  if (i->type == ITEM_LINE && asline(i)->geom.radius <= 0.0f) {
    const zgeomline& g = asline(i)->geom;
    zsize_tag r{g.startx, g.startx, g.starty, g.starty};
    if (g.endx < r.xmin) r.xmin = g.endx;
    if (g.endx > r.xmax) r.xmax = g.endx;
    if (g.endy < r.ymin) r.ymin = g.endy;
    if (g.endy > r.ymax) r.ymax = g.endy;
    *b = r;
    return;
  }
  clearextent(b);
  iitemextent_impl(i, b);
}

// itemlistextent of a chain.
void chainextent(const zitem* chain, zsize_tag* dest) {
  clearextent(dest);
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zsize_tag e;
    boxof(i, &e);
    unionbox(e, dest);
  }
}

void ringinto(const zitem* chain, std::vector<vertex>* v) {
  v->clear();
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) v->push_back({asline(i)->geom.startx, asline(i)->geom.starty, asline(i)->typecode});
}

std::vector<vertex> ringof(const zitem* chain) {
  std::vector<vertex> v;
  ringinto(chain, &v);
  return v;
}

zitem* chainof(const std::vector<vertex>& v, bool closed, size_t* count = nullptr) {
  if (count != nullptr) *count = 0;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const size_t n = v.size();
  for (size_t k = 0; k + (closed ? 0 : 1) < n; ++k) {
    const vertex& a = v[k];
    const vertex& b = v[(k + 1) % n];
    if (std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f) continue;
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = a.rule;
    appenditemtail(l, &head, &tail);
    if (count != nullptr) ++*count;
  }
  return head;
}

// The items of a boundary being split, for the pieces to take over those
// they would make again as they are: the ring's place k is items[k].
struct zreuse {
  const std::vector<const zitem*>* items = nullptr;
  // Every item of the boundary was made by chainof from its ring, or by a
  // split from its own: each is newlinexy's line from its start to its end.
  bool made = false;
  // Each item runs from its ring vertex to the next one exactly (the ring
  // is the chain's, from the split that made it).
  bool chainring = false;
  std::vector<char> taken;
  std::vector<zitem*> fresh;  // the pieces' items made anew
  // Each piece's items in chain order and the boundary's place each was
  // taken over from, or -1.
  std::vector<const zitem*> pieceitems[2];
  std::vector<int32_t> origin[2];
  // A piece's ring, when it is its chain's ring (no edge of it came to
  // nothing).
  std::vector<vertex> rings[2];
  void start(const std::vector<const zitem*>* boundary, bool bysplit) {
    items = boundary;
    made = bysplit;
    taken.assign(boundary->size(), 0);
    fresh.clear();
    for (int k = 0; k < 2; ++k) {
      pieceitems[k].clear();
      origin[k].clear();
      rings[k].clear();
    }
  }
};

inline uint32_t bitsof(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The item is what newlinexy would make from a to b with a's rule.
bool makesagain(const zitem* i, const vertex& a, const vertex& b) {
  if (i->type != ITEM_LINE) return false;
  const zlineitem* l = asline(i);
  if (l->itemnum != 0 || l->typecode != a.rule || l->pointage != 0 || l->bridgeset != 0 || l->bridgekind != 0 ||
      l->bridge != nullptr)
    return false;
  const zgeomline& h = l->geom;
  constexpr uint32_t straight = std::bit_cast<uint32_t>(-1.0f);
  if (bitsof(h.startx) != bitsof(a.x) || bitsof(h.starty) != bitsof(a.y) || bitsof(h.endx) != bitsof(b.x) ||
      bitsof(h.endy) != bitsof(b.y) || bitsof(h.radius) != straight || bitsof(h.centrex) != 0 ||
      bitsof(h.centrey) != 0 || bitsof(h.sweep) != 0)
    return false;
  zgeomline g = h;
  calcgeomlength(&g);
  return bitsof(g.length) == bitsof(h.length);
}

// chainof, taking over the boundary's item for an edge between two of its
// ring's vertices in a row (from gives each vertex's place, or -1) when it
// is the item chainof would make.
// extent gets the chain's, as chainextent gives it.
zitem* chainofreusing(const std::vector<vertex>& v, const std::vector<int32_t>& from, zreuse* reuse, int piece,
                      size_t* count, zsize_tag* extent) {
  std::vector<const zitem*>& listed = reuse->pieceitems[piece];
  std::vector<int32_t>& origin = reuse->origin[piece];
  *count = 0;
  clearextent(extent);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const size_t n = v.size();
  const int32_t m = static_cast<int32_t>(reuse->items->size());
  const zitem* const* items = reuse->items->data();
  char* taken = reuse->taken.data();
  listed.reserve(listed.size() + n);
  origin.reserve(origin.size() + n);
  for (size_t k = 0; k < n; ++k) {
    const size_t next = k + 1 < n ? k + 1 : 0;
    const vertex& a = v[k];
    const vertex& b = v[next];
    if (std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f) continue;
    const int32_t f = from[k], t = from[next];
    zitem* l = nullptr;
    int32_t took = -1;
    if (f >= 0 && t >= 0 && t == (f + 1 == m ? 0 : f + 1) && !taken[f]) {
      zitem* old = const_cast<zitem*>(items[f]);
      const bool same = reuse->chainring ||
                        (reuse->made ? bitsof(asline(old)->geom.endx) == bitsof(b.x) &&
                                           bitsof(asline(old)->geom.endy) == bitsof(b.y)
                                     : makesagain(old, a, b));
      if (same) {
        taken[f] = 1;
        l = old;
        took = f;
      }
    }
    if (l == nullptr) {
      zlineitem* made = newlinexy(a.x, a.y, b.x, b.y);
      made->typecode = a.rule;
      l = made;
      reuse->fresh.push_back(l);
    }
    // appenditemtail, the tail always known; an item taken over after its
    // neighbour on the old chain is linked to it already.
    if (tail == nullptr) head = l;
    else if (tail->next != l) tail->next = l;
    tail = l;
    listed.push_back(l);
    origin.push_back(took);
    ++*count;
    // boxof of the item, which runs from a to b (taken over or made).
    zsize_tag box{a.x, a.x, a.y, a.y};
    if (b.x < box.xmin) box.xmin = b.x;
    if (b.x > box.xmax) box.xmax = b.x;
    if (b.y < box.ymin) box.ymin = b.y;
    if (b.y > box.ymax) box.ymax = b.y;
    unionbox(box, extent);
  }
  if (tail != nullptr) tail->next = nullptr;
  return head;
}

// The pieces made with reuse given up: their new items freed, the
// boundary's chain linked up again.
void dropreusedsplit(zreuse* reuse, zitem** pa, zitem** pb) {
  for (zitem*& i : reuse->fresh) ideleteitem_impl(&i);
  reuse->fresh.clear();
  const std::vector<const zitem*>& items = *reuse->items;
  for (size_t k = 0; k < items.size(); ++k)
    const_cast<zitem*>(items[k])->next = k + 1 < items.size() ? const_cast<zitem*>(items[k + 1]) : nullptr;
  std::fill(reuse->taken.begin(), reuse->taken.end(), 0);
  *pa = *pb = nullptr;
}

// The boundary's items the pieces did not take over freed: the boundary's
// chain is gone.
void freeuntaken(zreuse* reuse) {
  const std::vector<const zitem*>& items = *reuse->items;
  for (size_t k = 0; k < items.size(); ++k)
    if (!reuse->taken[k]) {
      zitem* i = const_cast<zitem*>(items[k]);
      ideleteitem_impl(&i);
    }
  reuse->items = nullptr;
}

// The distance from the point to its foot on the edge from a to b, and the
// fraction along it; -1 for an edge of no length.
inline float footdistance(const vertex& a, const vertex& b, zcoord_tag p, float* u) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float l2 = dx * dx + dy * dy;
  if (l2 <= 0) return -1;
  *u = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f);
  const float ex = a.x + *u * dx - p.x, ey = a.y + *u * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// Where the point lies on the ring: the edge and the fraction along it.
// bound, when not negative, is at least the largest |x| plus the largest
// |y| of the ring's vertices: an edge whose box lies farther off than any
// edge's margin can be is passed over without working its own out.
// locate's search: the edges tried in ascending order, each against its
// own margin.
struct zlocating {
  zcoord_tag p;
  float pm, cap;
  float best = 0.01f;
  bool found = false;
  size_t* edge;
  float* t;
  zlocating(zcoord_tag q, float bound, size_t* e, float* u) : p(q), edge(e), t(u) {
    pm = std::fabs(p.x) + std::fabs(p.y);
    // Every margin below is 0.0101 + 1e-6 times a float sum of at most pm +
    // 2 * bound; the sum's rounding stays far inside the factor.
    cap = bound >= 0 && std::isfinite(pm) ? (0.0101f + 1e-6f * (pm + 2 * bound)) * 1.0001f + 1e-6f : 1e30f;
  }
  // Whether every edge with both ends in the box lies beyond the cap.
  bool beyond(const zsize_tag& b) const {
    return std::max(b.xmin - p.x, p.x - b.xmax) > cap || std::max(b.ymin - p.y, p.y - b.ymax) > cap;
  }
  void consider(const vertex& a, const vertex& b, size_t k) {
    // The foot lies in the edge's box but for a rounding: an edge whose box
    // is clearly over 0.01 from the point cannot be the nearest within it.
    const float gx = std::max(std::min(a.x, b.x) - p.x, p.x - std::max(a.x, b.x));
    const float gy = std::max(std::min(a.y, b.y) - p.y, p.y - std::max(a.y, b.y));
    if (gx > cap || gy > cap) return;
    const float margin =
        0.0101f + 1e-6f * (pm + std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y));
    if (gx > margin || gy > margin) return;
    float u = 0;
    const float d = footdistance(a, b, p, &u);
    if (d < 0) return;
    if (d < best) {
      best = d;
      *edge = k;
      *t = u;
      found = true;
    }
  }
};

bool locate(const std::vector<vertex>& v, zcoord_tag p, size_t* edge, float* t, float bound = -1) {
  zlocating l(p, bound, edge, t);
  const size_t n = v.size();
  for (size_t k = 0; k < n; ++k) l.consider(v[k], v[k + 1 < n ? k + 1 : 0], k);
  return l.found;
}

// The ring of one boundary kept while its candidate cuts are weighed, with
// its edges in the cells of a grid for locating the cuts' ends.
struct zringcache {
  const zitem* boundary = nullptr;
  std::vector<vertex> ring;
  zcelllists cells;
  std::vector<uint32_t> seen;
  uint32_t stamp = 0;
  float x0 = 0, y0 = 0, size = 1;
  int nx = 0, ny = 0;
  // The largest |x| plus the largest |y| of the ring's vertices (finite).
  float bound = -1;
  // The cells are filled only once a few points were located by walking
  // the ring: most turns locate no more than the ends of a cut or two.
  bool filled = false;
  int walks = 0;
  // Before the cells are filled, a boundary grid standing over the same
  // chain hands over the edges near a point (1), when the chain's straight
  // items are its ring's edges but for a gap at their ends (0 not known
  // yet, -1 not so).
  int bygrid = 0;
  float gap = 0;
  // The ring came from the split that made the chain: item k runs from
  // vertex k to vertex k + 1 exactly, every one a straight line.
  bool chainring = false;
  std::vector<uint32_t> near;
  int cellx(float x) const { return gridcell(x, x0, size, nx); }
  int celly(float y) const { return gridcell(y, y0, size, ny); }
  // Running sums over the ring's edges (edge k runs from vertex k to k + 1)
  // and a tree of the vertices' extents, for measuring a split's pieces
  // without walking them.
  std::vector<double> plen, pcross;
  std::vector<uint32_t> pdegen;
  std::vector<zsize_tag> tree;
  size_t leaves = 0;
  double ox = 0, oy = 0;
  // Emptied for another boundary, keeping the room its arrays took. The
  // running sums and the tree keep their sizes too: the next index writes
  // every place it reads, and filling them anew each turn cost as much as
  // building them.
  void recycle() {
    std::vector<vertex> r = std::move(ring);
    zcelllists l = std::move(cells);
    std::vector<uint32_t> s = std::move(seen), d = std::move(pdegen);
    std::vector<double> pl = std::move(plen), pc = std::move(pcross);
    std::vector<zsize_tag> t = std::move(tree);
    std::vector<uint32_t> nr = std::move(near);
    *this = zringcache{};
    nr.clear();
    near = std::move(nr);
    r.clear();
    s.clear();
    ring = std::move(r);
    cells = std::move(l);
    seen = std::move(s);
    pdegen = std::move(d);
    plen = std::move(pl);
    pcross = std::move(pc);
    tree = std::move(t);
  }
  // The running sums and the tree stand (a finite ring of 64 vertices or
  // more).
  bool indexed() const { return leaves != 0; }
};

zringcache* gringcache = nullptr;
bool gshortcuts = true;

bool degenerate(const vertex& a, const vertex& b) {
  return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
}

void growextent(zsize_tag* e, float x, float y) {
  if (x < e->xmin) e->xmin = x;
  if (x > e->xmax) e->xmax = x;
  if (y < e->ymin) e->ymin = y;
  if (y > e->ymax) e->ymax = y;
}

// Vertices per leaf of the extent tree: a range's ends are read vertex by
// vertex within their blocks, the blocks between from the tree.
constexpr size_t kExtentBlock = 16;

// The running sums and the extent tree of the ring, and its extent; false
// (and nothing indexed) when a vertex is not finite.
bool buildringindex(zringcache* c, zsize_tag* extent) {
  const std::vector<vertex>& v = c->ring;
  const size_t n = v.size();
  c->ox = v[0].x;
  c->oy = v[0].y;
  c->plen.resize(n + 1);
  c->pcross.resize(n + 1);
  c->pdegen.resize(n + 1);
  const size_t blocks = (n + kExtentBlock - 1) / kExtentBlock;
  size_t leaves = 1;
  while (leaves < blocks) leaves *= 2;
  c->tree.resize(2 * leaves);
  double* plen = c->plen.data();
  double* pcross = c->pcross.data();
  uint32_t* pdegen = c->pdegen.data();
  zsize_tag* leaf = c->tree.data() + leaves;
  plen[0] = 0;
  pcross[0] = 0;
  pdegen[0] = 0;
  bool finite = true;
  for (size_t b = 0; b < blocks; ++b) {
    const size_t k0 = b * kExtentBlock, k1 = std::min(n, k0 + kExtentBlock);
    zsize_tag e{v[k0].x, v[k0].x, v[k0].y, v[k0].y};
    for (size_t k = k0; k < k1; ++k) {
      const vertex& a = v[k];
      const vertex& q = v[k + 1 < n ? k + 1 : 0];
      finite = finite && std::isfinite(a.x) && std::isfinite(a.y);
      growextent(&e, a.x, a.y);
      const double ax = a.x - c->ox, ay = a.y - c->oy, bx = q.x - c->ox, by = q.y - c->oy;
      // Within a rounding of the double hypot, far inside the bound the
      // measures allow for the float sums.
      const double dx = bx - ax, dy = by - ay;
      plen[k + 1] = plen[k] + std::sqrt(dx * dx + dy * dy);
      pcross[k + 1] = pcross[k] + (ax * by - ay * bx);
      pdegen[k + 1] = pdegen[k] + (degenerate(a, q) ? 1 : 0);
    }
    leaf[b] = e;
  }
  if (!finite) return false;
  zsize_tag empty;
  clearextent(&empty);
  for (size_t b = blocks; b < leaves; ++b) leaf[b] = empty;
  for (size_t k = leaves; k-- > 1;) {
    c->tree[k] = c->tree[2 * k];
    unionbox(c->tree[2 * k + 1], &c->tree[k]);
  }
  c->leaves = leaves;
  *extent = c->tree[1];
  return true;
}

// The extent of the vertices first .. first + count - 1 (round the ring).
void rangeextent(const zringcache* c, size_t first, size_t count, zsize_tag* e) {
  const size_t n = c->ring.size();
  const std::vector<vertex>& v = c->ring;
  auto span = [&](size_t lo, size_t hi) {  // [lo, hi)
    const size_t blo = (lo + kExtentBlock - 1) / kExtentBlock, bhi = hi / kExtentBlock;
    if (blo >= bhi) {
      for (size_t k = lo; k < hi; ++k) growextent(e, v[k].x, v[k].y);
      return;
    }
    for (size_t k = lo; k < blo * kExtentBlock; ++k) growextent(e, v[k].x, v[k].y);
    for (size_t k = bhi * kExtentBlock; k < hi; ++k) growextent(e, v[k].x, v[k].y);
    for (size_t l = blo + c->leaves, h = bhi + c->leaves; l < h; l /= 2, h /= 2) {
      if (l & 1) unionbox(c->tree[l++], e);
      if (h & 1) unionbox(c->tree[--h], e);
    }
  };
  if (count == 0) return;
  if (first + count <= n) {
    span(first, first + count);
  } else {
    span(first, n);
    span(0, first + count - n);
  }
}

// locate over the ring's extent tree: the blocks whose vertices, with the
// vertex after them, lie beyond the cap hold no edge locate would try, and
// the rest are tried in locate's order, so the answer is locate's.
bool locatebytree(const zringcache* c, zcoord_tag p, size_t* edge, float* t) {
  const std::vector<vertex>& v = c->ring;
  const size_t n = v.size();
  zlocating l(p, c->bound, edge, t);
  if (!(l.cap < 1e30f)) {
    for (size_t k = 0; k < n; ++k) l.consider(v[k], v[k + 1 < n ? k + 1 : 0], k);
    return l.found;
  }
  const size_t blocks = (n + kExtentBlock - 1) / kExtentBlock;
  // Nodes by their block ranges, taken left to right.
  struct znode {
    size_t at, lo, hi;
  };
  znode stack[64];
  size_t depth = 0;
  stack[depth++] = {1, 0, c->leaves};
  while (depth > 0) {
    const znode q = stack[--depth];
    if (q.lo >= blocks) continue;
    const size_t first = q.lo * kExtentBlock, last = std::min(q.hi * kExtentBlock, n);
    zsize_tag box = c->tree[q.at];
    const vertex& after = v[last < n ? last : 0];
    growextent(&box, after.x, after.y);
    if (l.beyond(box)) continue;
    if (q.at >= c->leaves) {
      for (size_t k = first; k < last; ++k) l.consider(v[k], v[k + 1 < n ? k + 1 : 0], k);
      continue;
    }
    const size_t mid = q.lo + (q.hi - q.lo) / 2;
    stack[depth++] = {2 * q.at + 1, mid, q.hi};
    stack[depth++] = {2 * q.at, q.lo, mid};
  }
  return l.found;
}

// Sums over the edges first .. first + count - 1 (round the ring).
template <typename T>
T rangesum(const std::vector<T>& prefix, size_t n, size_t first, size_t count) {
  if (count == 0) return 0;
  if (first + count <= n) return prefix[first + count] - prefix[first];
  return (prefix[n] - prefix[first]) + prefix[first + count - n];
}

// The bound, the cells' size, the running sums and the extent tree of the
// cache's ring, made already.
void setupring(zringcache* c) {
  const size_t n = c->ring.size();
  // A ring of 64 vertices or more gets its cells' size, running sums and
  // extent tree, and its extent from the same pass.
  zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
  bool finite = true;
  if (n >= 64) {
    finite = buildringindex(c, &box);
  } else {
    for (const vertex& v : c->ring) {
      finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
      box.xmin = std::min(box.xmin, v.x);
      box.xmax = std::max(box.xmax, v.x);
      box.ymin = std::min(box.ymin, v.y);
      box.ymax = std::max(box.ymax, v.y);
    }
  }
  const float xmin = box.xmin, xmax = box.xmax, ymin = box.ymin, ymax = box.ymax;
  if (finite) c->bound = std::max(std::fabs(xmin), std::fabs(xmax)) + std::max(std::fabs(ymin), std::fabs(ymax));
  if (finite && n >= 64) {
    const float w = std::max(xmax - xmin, 1e-3f), h = std::max(ymax - ymin, 1e-3f);
    c->size = std::max(std::sqrt(w * h / static_cast<float>(n)), std::max(w, h) / 1024);
    c->x0 = xmin;
    c->y0 = ymin;
    c->nx = std::max(1, static_cast<int>(std::ceil(w / c->size)));
    c->ny = std::max(1, static_cast<int>(std::ceil(h / c->size)));
  }
}

// While one lives, the splits of its boundary take the ring from it.
std::unique_ptr<zringcache> gsparering;

class zringscope {
 public:
  // items, when given, are the boundary's in chain order, gathered already;
  // ring, when given with items, its ring made already (taken over).
  explicit zringscope(const zitem* boundary, const std::vector<const zitem*>* items = nullptr,
                      std::vector<vertex>* ring = nullptr) {
    zringcache& c_ = *own_;
    c_.boundary = boundary;
    if (items != nullptr && ring != nullptr && ring->size() == items->size()) {
      c_.ring.swap(*ring);
      c_.chainring = true;
    } else if (items != nullptr) {
      c_.ring.clear();
      for (const zitem* i : *items)
        if (i->type == ITEM_LINE) c_.ring.push_back({asline(i)->geom.startx, asline(i)->geom.starty, asline(i)->typecode});
    } else {
      ringinto(boundary, &c_.ring);
    }
    setupring(&c_);
    gringcache = &c_;
  }
  ~zringscope() {
    gringcache = nullptr;
    own_->recycle();
    gsparering = std::move(own_);
  }
  zringscope(const zringscope&) = delete;
  zringscope& operator=(const zringscope&) = delete;

 private:
  // A chopping turn weighs one ring: the last one's memory is taken over.
  std::unique_ptr<zringcache> own_ = gsparering != nullptr ? std::move(gsparering) : std::make_unique<zringcache>();
};

// locate over the edges of the grid's cells near the point: the same
// edge (the first of the nearest) and fraction.
void fillringcells(zringcache* c) {
  const size_t n = c->ring.size();
  c->cells.build(static_cast<size_t>(c->nx) * c->ny, static_cast<uint32_t>(n), [&](uint32_t k, auto add) {
    const vertex& a = c->ring[k];
    const vertex& b = c->ring[k + 1 < n ? k + 1 : 0];
    for (int y = c->celly(std::min(a.y, b.y)); y <= c->celly(std::max(a.y, b.y)); ++y)
      for (int x = c->cellx(std::min(a.x, b.x)); x <= c->cellx(std::max(a.x, b.x)); ++x)
        add(static_cast<size_t>(y) * c->nx + x);
  });
  c->seen.assign(n, 0);
  c->filled = true;
}

// locate's answer among some of the ring's edges, which hold every edge
// within 0.01 of the point: the nearest, and of equally near the first.
struct znearestedge {
  float best = 0.01f;
  size_t bestk = 0;
  bool found = false;
  void consider(const std::vector<vertex>& v, uint32_t k, zcoord_tag p, size_t* edge, float* t) {
    float u = 0;
    const float d = footdistance(v[k], v[(k + 1) % v.size()], p, &u);
    if (d < 0) return;
    if (d < best || (found && d == best && k < bestk)) {
      best = d;
      bestk = k;
      *edge = k;
      *t = u;
      found = true;
    }
  }
};

// Whether the boundary's chain is its ring's edges, every item straight,
// and how far an item's end lies from the next one's start.
bool chainisring(zringcache* c) {
  if (c->chainring) {
    c->gap = 0;
    return true;
  }
  const std::vector<vertex>& v = c->ring;
  const size_t n = v.size();
  size_t k = 0;
  float gap = 0;
  for (const zitem* i = c->boundary; i != nullptr; i = i->next, ++k) {
    if (k >= n || i->type != ITEM_LINE || !(asline(i)->geom.radius < 0)) return false;
    const vertex& b = v[k + 1 < n ? k + 1 : 0];
    gap = std::max({gap, std::fabs(asline(i)->geom.endx - b.x), std::fabs(asline(i)->geom.endy - b.y)});
  }
  if (k != n || !(gap <= 1e-3f)) return false;
  c->gap = gap;
  return true;
}

// locate through the boundary grid of the same chain, when one stands.
// A reach round a point that holds every box within 0.01 of it, whatever
// the rounding of coordinates so large.
float nearreach(zcoord_tag p) { return 0.02f + 1e-5f * (std::fabs(p.x) + std::fabs(p.y)); }

bool locatebygrid(zringcache* c, zcoord_tag p, size_t* edge, float* t, bool* found) {
  if (c->bygrid < 0) return false;
  size_t count = 0;
  if (!boundarygridnear(c->boundary, p, nearreach(p) + c->gap, &c->near, &count)) return false;
  if (c->bygrid == 0) {
    c->bygrid = count == c->ring.size() && chainisring(c) ? 1 : -1;
    if (c->bygrid < 0) return false;
    // The gap known, the items near are gathered again.
    boundarygridnear(c->boundary, p, nearreach(p) + c->gap, &c->near, &count);
  }
  znearestedge ne;
  for (uint32_t k : c->near) ne.consider(c->ring, k, p, edge, t);
  *found = ne.found;
  return true;
}

bool locateingrid(zringcache* c, zcoord_tag p, size_t* edge, float* t) {
  const std::vector<vertex>& v = c->ring;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return locate(v, p, edge, t, c->bound);
  if (!c->filled) {
    bool found = false;
    if (gshortcuts && locatebygrid(c, p, edge, t, &found)) return found;
    // Filling the cells costs a walk over the whole ring each turn.
    if (gshortcuts && c->indexed()) return locatebytree(c, p, edge, t);
    if (++c->walks <= 8) return locate(v, p, edge, t, c->bound);
    fillringcells(c);
  }
  if (++c->stamp == 0) {
    std::fill(c->seen.begin(), c->seen.end(), 0);
    c->stamp = 1;
  }
  znearestedge ne;
  for (int y = c->celly(p.y - 0.02f); y <= c->celly(p.y + 0.02f); ++y)
    for (int x = c->cellx(p.x - 0.02f); x <= c->cellx(p.x + 0.02f); ++x)
      for (uint32_t k : c->cells[static_cast<size_t>(y) * c->nx + x]) {
        if (c->seen[k] == c->stamp) continue;
        c->seen[k] = c->stamp;
        ne.consider(v, k, p, edge, t);
      }
  return ne.found;
}

// The rings of the two pieces the cut makes of the boundary: the rest
// followed by the cut, and the part between the cut's ends followed by the
// cut reversed.
// ends, when given, gets the edges the cut's start and end lie on: the
// first piece's ring runs on from the end's edge, the second's from the
// start's.
// from, when given, gets for each vertex of the two rings the place on the
// boundary's ring it was taken from, or -1.
struct zringsources {
  std::vector<int32_t> a, b;
};
bool splitrings(const zitem* boundary, const zitem* cut, std::vector<vertex>* ra, std::vector<vertex>* rb,
                size_t* ends = nullptr, zringsources* from = nullptr) {
  zringcache* cache = gringcache != nullptr && gringcache->boundary == boundary ? gringcache : nullptr;
  std::vector<vertex> own;
  if (cache == nullptr) own = ringof(boundary);
  const std::vector<vertex>& ring = cache != nullptr ? cache->ring : own;
  auto find = [&](zcoord_tag p, size_t* edge, float* t) {
    return cache != nullptr && cache->nx > 0 ? locateingrid(cache, p, edge, t)
                                             : locate(ring, p, edge, t, cache != nullptr ? cache->bound : -1.0f);
  };
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  size_t es = 0, ee = 0;
  float ts = 0, te = 0;
  if (ring.size() < 3 || !find(s, &es, &ts) || !find(e, &ee, &te)) return false;
  if (es == ee && std::fabs(ts - te) < 1e-6f) return false;
  // Walk from the start point to the end point along the boundary.
  std::vector<int32_t> partfrom, restfrom;
  auto walk = [&](size_t from, zcoord_tag fp, size_t to, float tto, zcoord_tag tp, std::vector<int32_t>* src) {
    const float tfrom = from == es && fp.x == s.x && fp.y == s.y ? ts : te;
    // The vertices after from up to to, round the whole ring when both lie
    // on one edge the wrong way round, copied a run at a time.
    const size_t n = ring.size();
    size_t steps = from == to ? (tto > tfrom ? 0 : n) : (to + n - from) % n;
    std::vector<vertex> out;
    out.reserve(steps + 4);
    out.push_back({fp.x, fp.y, ring[from].rule});
    if (src != nullptr) {
      src->reserve(steps + 4);
      src->push_back(-1);
    }
    size_t k = from;
    while (steps > 0) {
      k = k + 1 == n ? 0 : k + 1;
      const size_t run = std::min(steps, n - k);
      out.insert(out.end(), ring.begin() + static_cast<ptrdiff_t>(k), ring.begin() + static_cast<ptrdiff_t>(k + run));
      if (src != nullptr)
        for (size_t j = 0; j < run; ++j) src->push_back(static_cast<int32_t>(k + j));
      k += run - 1;
      steps -= run;
    }
    out.push_back({tp.x, tp.y, 0});
    return out;
  };
  std::vector<vertex> part = walk(es, s, ee, te, e, from != nullptr ? &partfrom : nullptr);  // start to end
  std::vector<vertex> rest = walk(ee, e, es, ts, s, from != nullptr ? &restfrom : nullptr);  // end to start
  std::vector<vertex> cv;
  for (const zitem* i = cut; i != nullptr; i = i->next)
    cv.push_back({asline(i)->geom.startx, asline(i)->geom.starty, asline(i)->typecode});
  // A: rest (end .. start), then the cut (start .. end).
  std::vector<vertex> a = std::move(rest);
  a.pop_back();
  for (const vertex& c : cv) a.push_back(c);
  // B: part (start .. end), then the cut reversed (end .. start).
  std::vector<vertex> b = std::move(part);
  b.pop_back();
  const int16_t rule = cv.empty() ? 96 : cv.front().rule;
  b.push_back({e.x, e.y, rule});
  for (size_t k = cv.size(); k-- > 1;) b.push_back({cv[k].x, cv[k].y, rule});
  if (from != nullptr) {
    // Each ring's own vertices lead; the closing one and the cut's follow.
    partfrom.resize(b.size(), -1);
    restfrom.resize(a.size(), -1);
    from->a = std::move(restfrom);
    from->b = std::move(partfrom);
  }
  *ra = std::move(a);
  *rb = std::move(b);
  if (ends != nullptr) {
    ends[0] = es;
    ends[1] = ee;
  }
  return true;
}

// calcchainarea of the closed chain chainof makes of the ring, from the
// ring: the same terms in the same order.
float ringarea(const std::vector<vertex>& v) {
  const size_t n = v.size();
  bool first = true;
  zcoord_tag anchor{};
  double sum = 0;
  for (size_t k = 0; k < n; ++k) {
    const vertex& a = v[k];
    const vertex& b = v[k + 1 < n ? k + 1 : 0];
    if (std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f) continue;
    if (first) anchor = {a.x, a.y};
    first = false;
    const double px = static_cast<double>(a.x) - anchor.x, py = static_cast<double>(a.y) - anchor.y;
    const double qx = static_cast<double>(b.x) - anchor.x, qy = static_cast<double>(b.y) - anchor.y;
    sum += px * qy - py * qx;
  }
  return first ? 0.0f : static_cast<float>(sum * 0.5);
}

bool clearlyfull(const zitem* boundary, const zitem* cut, size_t count);

// counts, when given, gets the pieces' numbers of items.
// reuse, when given, holds the boundary's items (straight ones only), which
// the pieces may take over: the boundary's chain is then broken, to be
// freed by freeuntaken or mended by dropreusedsplit.
// extents, with reuse, get the pieces' extents.
bool splitbycut(const zitem* boundary, const zitem* cut, zitem** pa, zitem** pb, size_t* ends = nullptr,
                size_t* counts = nullptr, zreuse* reuse = nullptr, zsize_tag* extents = nullptr) {
  *pa = *pb = nullptr;
  std::vector<vertex> a, b;
  zringsources from;
  if (!splitrings(boundary, cut, &a, &b, ends, reuse != nullptr ? &from : nullptr)) return false;
  // calcchainarea of an empty chain is 0, as the ring's.
  if (!clearlyfull(boundary, cut, a.size() + b.size()) &&
      (std::fabs(ringarea(a)) < 1e-3f || std::fabs(ringarea(b)) < 1e-3f))
    return false;
  if (reuse != nullptr) {
    reuse->chainring = reuse->made && gringcache != nullptr && gringcache->boundary == boundary && gringcache->chainring;
    size_t na = 0, nb = 0;
    zsize_tag own[2];
    zsize_tag* e = extents != nullptr ? extents : own;
    *pa = chainofreusing(a, from.a, reuse, 0, &na, &e[0]);
    *pb = chainofreusing(b, from.b, reuse, 1, &nb, &e[1]);
    if (na == a.size()) reuse->rings[0] = std::move(a);
    if (nb == b.size()) reuse->rings[1] = std::move(b);
    if (counts != nullptr) {
      counts[0] = na;
      counts[1] = nb;
    }
    return true;
  }
  *pa = chainof(a, true, counts);
  *pb = chainof(b, true, counts != nullptr ? counts + 1 : nullptr);
  return true;
}

// The extent, length and area of the closed chain chainof would make of
// the ring, reckoned item by item as the chain's own measures are, without
// making it.
struct zringmeasure {
  zsize_tag extent;
  float length = 0;
  float area = 0;
};
zringmeasure measurering(const std::vector<vertex>& v) {
  zringmeasure m;
  clearextent(&m.extent);
  const size_t n = v.size();
  zlineitem l{};
  l.type = ITEM_LINE;
  bool first = true;
  zcoord_tag anchor{};
  double sum = 0;
  for (size_t k = 0; k < n; ++k) {
    const vertex& a = v[k];
    const vertex& b = v[(k + 1) % n];
    if (std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f) continue;
    const zcoord_tag p{a.x, a.y}, q{b.x, b.y};
    l.geom.radius = -1.0f;
    l.geom.startx = p.x;
    l.geom.starty = p.y;
    l.geom.endx = q.x;
    l.geom.endy = q.y;
    calcitemlength(&l);
    if (first) anchor = p;
    first = false;
    m.length += itemlength(&l);
    addlineareaterm(l.geom, anchor, &sum);
    zsize_tag e;
    clearextent(&e);
    iitemextent_impl(&l, &e);
    unionextent(&e, &m.extent);
  }
  m.area = first ? 0.0f : static_cast<float>(sum * 0.5);
  return m;
}

// splitbycut's answer and the pieces' measures, without the pieces.
bool measuresplit(const zitem* boundary, const zitem* cut, zringmeasure* ma, zringmeasure* mb) {
  std::vector<vertex> a, b;
  if (!splitrings(boundary, cut, &a, &b)) return false;
  *ma = measurering(a);
  *mb = measurering(b);
  return std::fabs(ma->area) >= 1e-3f && std::fabs(mb->area) >= 1e-3f;
}

// The pieces' measures from the ring's running sums: the extents exact,
// the length and area in double with a bound on how far the item by item
// float sums can stray from them.
struct zroughmeasure {
  zsize_tag extent;
  double length = 0, lengtherror = 0, area = 0;
};

// 1 measured, 0 the split fails, -1 too close to call (degenerate edges,
// a piece of almost no area): measuresplit must decide.
int roughmeasuresplit(zringcache* c, const zitem* cut, zroughmeasure* ma, zroughmeasure* mb) {
  const std::vector<vertex>& ring = c->ring;
  const size_t n = ring.size();
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(e.x) || !std::isfinite(e.y)) return -1;
  size_t es = 0, ee = 0;
  float ts = 0, te = 0;
  if (n < 3 || !locateingrid(c, s, &es, &ts) || !locateingrid(c, e, &ee, &te)) return 0;
  if (es == ee && std::fabs(ts - te) < 1e-6f) return 0;
  // How many ring vertices each walk of splitrings takes.
  const float restfrom = ee == es && e.x == s.x && e.y == s.y ? ts : te;
  const size_t part = es == ee ? (te > ts ? 0 : n) : (ee + n - es) % n;
  const size_t rest = es == ee ? (ts > restfrom ? 0 : n) : (es + n - ee) % n;
  std::vector<vertex> cv;
  for (const zitem* i = cut; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) return -1;
    cv.push_back({asline(i)->geom.startx, asline(i)->geom.starty, 0});
  }
  if (cv.empty()) return -1;
  auto measure = [&](const std::vector<vertex>& pre, size_t first, size_t count, const std::vector<vertex>& post,
                     zroughmeasure* m) {
    if (count >= 2 && rangesum(c->pdegen, n, first, count - 1) != 0) return false;
    std::vector<vertex> ex = pre;
    size_t inner = ex.size();  // the edge from ex[inner] to ex[inner + 1] runs along the ring
    if (count >= 1) ex.push_back(ring[first]);
    if (count >= 2) ex.push_back(ring[(first + count - 1) % n]);
    for (const vertex& v : post) ex.push_back(v);
    clearextent(&m->extent);
    size_t edges = 0, degen = 0;
    double len = 0, cross = 0;
    for (size_t k = 0; k < ex.size(); ++k) {
      const vertex& a = ex[k];
      const vertex& b = ex[(k + 1) % ex.size()];
      growextent(&m->extent, a.x, a.y);
      if (count >= 2 && k == inner) continue;
      if (degenerate(a, b)) {
        ++degen;
        continue;
      }
      const double ax = a.x - c->ox, ay = a.y - c->oy, bx = b.x - c->ox, by = b.y - c->oy;
      len += std::hypot(bx - ax, by - ay);
      cross += ax * by - ay * bx;
      ++edges;
    }
    if (degen > 1) return false;
    if (count >= 2) {
      len += rangesum(c->plen, n, first, count - 1);
      cross += rangesum(c->pcross, n, first, count - 1);
      edges += count - 1;
    }
    rangeextent(c, first, count, &m->extent);
    m->length = len;
    m->lengtherror = (static_cast<double>(edges) + 8) * 1.2e-7 * len + 1e-4;
    m->area = cross / 2;
    return std::fabs(m->area) >= 1.0;
  };
  // A: the rest (end .. start), then the cut; B: the part (start .. end),
  // then the cut reversed.
  std::vector<vertex> tailb{{e.x, e.y, 0}};
  for (size_t k = cv.size(); k-- > 1;) tailb.push_back(cv[k]);
  if (!measure({{e.x, e.y, 0}}, (ee + 1) % n, rest, cv, ma)) return -1;
  if (!measure({{s.x, s.y, 0}}, (es + 1) % n, part, tailb, mb)) return -1;
  return 1;
}

// Whether both pieces the cut makes of the boundary whose ring is being
// weighed have an area so far from nothing that ringarea must find them
// at least 1e-3 too: the running sums' areas, less a bound on how far two
// double sums of up to count terms of at most 4 B^2 each (B the largest
// |x| + |y| about) can stray from each other, and on what an edge of no
// length left out can change.
bool clearlyfull(const zitem* boundary, const zitem* cut, size_t count) {
  zringcache* c = gringcache;
  if (!gshortcuts || c == nullptr || c->boundary != boundary || c->nx == 0 || !c->indexed()) return false;
  double big = c->bound;
  for (const zitem* i = cut; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) return false;
    const zgeomline& g = asline(i)->geom;
    big = std::max({big, std::fabs(static_cast<double>(g.startx)) + std::fabs(static_cast<double>(g.starty)),
                    std::fabs(static_cast<double>(g.endx)) + std::fabs(static_cast<double>(g.endy))});
  }
  if (!std::isfinite(big)) return false;
  zroughmeasure ma, mb;
  if (roughmeasuresplit(c, cut, &ma, &mb) != 1) return false;
  const double terms = static_cast<double>(std::max(count, c->ring.size())) + 8;
  const double stray = 1e-15 * 3 * terms * terms * big * big + 1e-5 * big + 1e-9;
  return std::fabs(ma.area) > 2e-3 + stray && std::fabs(mb.area) > 2e-3 + stray;
}

// The extents of the two pieces splitbycut would make, and whether it
// would make them, without making them: from the running sums of the ring
// being weighed where they settle it, else measured item by item.
bool splitextents(const zitem* boundary, const zitem* cut, zsize_tag* ea, zsize_tag* eb) {
  zringcache* c = gringcache;
  if (c != nullptr && c->boundary == boundary && c->nx != 0 && c->indexed()) {
    zroughmeasure ra, rb;
    const int got = roughmeasuresplit(c, cut, &ra, &rb);
    if (got == 0) return false;
    if (got == 1) {
      *ea = ra.extent;
      *eb = rb.extent;
      return true;
    }
  }
  zringmeasure ma, mb;
  if (!measuresplit(boundary, cut, &ma, &mb)) return false;
  *ea = ma.extent;
  *eb = mb.extent;
  return true;
}

bool endsonsheet(const zitem* cut, const zsize_tag& sheet, bool havesheet) {
  if (!havesheet || cut == nullptr || cut->next != nullptr) return false;
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  return e.x <= sheet.xmin + 0.015f || e.x >= sheet.xmax - 0.015f || e.y <= sheet.ymin + 0.015f ||
         e.y >= sheet.ymax - 0.015f;
}

// extent, when given, is the chain's own, measured already.
void setboundary(zpathlist* r, zitem* chain, const zsize_tag* extent = nullptr) {
  freepathpieces(&r->pieces);
  if (r->tree != nullptr) {
    ideletetree_impl(&r->tree);
    r->items = nullptr;
  }
  idelitemlist_impl(&r->items);
  r->items = chain;
  if (extent != nullptr) r->extent = *extent;
  else chainextent(chain, &r->extent);
}

int sheetedgeitems(const zpathlist* r) {
  int n = 0;
  for (const zitem* i = r->items; i != nullptr; i = i->next)
    if (ashdr(const_cast<zitem*>(i))->typecode == 14) ++n;
  return n;
}

bool sameends(const zitem* a, const zitem* b) {
  zcoord_tag as, ae, bs, be;
  itemstartpt(a, &as);
  itemendpt(a, &ae);
  itemstartpt(b, &bs);
  itemendpt(b, &be);
  auto near = [](zcoord_tag p, zcoord_tag q) { return std::fabs(p.x - q.x) <= 0.005f && std::fabs(p.y - q.y) <= 0.005f; };
  return near(as, be) && near(ae, bs);
}


// The ring of the boundary without its item from a to b, running from b
// round to a; empty when the boundary has no such item.
std::vector<vertex> ringwithout(const zitem* chain, zcoord_tag a, zcoord_tag b) {
  std::vector<vertex> ring = ringof(chain);
  const size_t n = ring.size();
  size_t at = n;
  for (size_t k = 0; k < n; ++k) {
    const vertex& p = ring[k];
    const vertex& q = ring[(k + 1) % n];
    if (std::fabs(p.x - a.x) <= 0.005f && std::fabs(p.y - a.y) <= 0.005f && std::fabs(q.x - b.x) <= 0.005f &&
        std::fabs(q.y - b.y) <= 0.005f)
      at = k;
  }
  std::vector<vertex> out;
  if (at == n) return out;
  for (size_t k = 1; k <= n; ++k) out.push_back(ring[(at + k) % n]);
  return out;
}

// Two boundaries that share an item run both ways joined without it.
zitem* joinacross(const zitem* mine, const zitem* theirs, zcoord_tag a, zcoord_tag b) {
  std::vector<vertex> m = ringwithout(mine, a, b);
  std::vector<vertex> t = ringwithout(theirs, b, a);
  if (m.empty() || t.empty()) return nullptr;
  m.pop_back();
  t.pop_back();
  for (const vertex& q : t) m.push_back(q);
  return chainof(m, true);
}

void unlinkfree(zpathlist** regions, zpathlist* r) {
  zpathlist** link = regions;
  while (*link != nullptr && *link != r) link = &(*link)->next;
  if (*link == nullptr) return;
  *link = r->next;
  freepathnode(&r);
}

}  // namespace

void rejoinauxcuts(int turn, zpathlist** regions) {
  if (regions == nullptr) return;
  // One join or one mark a pass: the boundary walked may be replaced.
  auto pass = [&]() {
    for (zpathlist* r = *regions; r != nullptr; r = r->next)
      for (zitem* i = r->items; i != nullptr; i = i->next) {
        if (ashdr(i)->typecode != 99) continue;
        zpathlist* twin = nullptr;
        for (zpathlist* n = *regions; n != nullptr && twin == nullptr; n = n->next) {
          if (n == r) continue;
          for (const zitem* j = n->items; j != nullptr; j = j->next)
            if (ashdr(const_cast<zitem*>(j))->typecode == 99 && sameends(i, j)) {
              twin = n;
              break;
            }
        }
        zitem* chain = nullptr;
        if (twin != nullptr) {
          zcoord_tag a, b;
          itemstartpt(i, &a);
          itemendpt(i, &b);
          chain = joinacross(r->items, twin->items, a, b);
        }
        if (chain == nullptr) {
          ashdr(i)->typecode = 98;
          return true;
        }
        setboundary(r, chain);
        unlinkfree(regions, twin);
        return true;
      }
    return false;
  };
  for (int guard = 0; guard < 100000 && pass(); ++guard) {
  }
  if (turn <= 2)
    for (zpathlist* r = *regions; r != nullptr; r = r->next)
      for (zitem* i = r->items; i != nullptr; i = i->next)
        if (ashdr(i)->typecode == 98) ashdr(i)->typecode = 99;
}

namespace {

}  // namespace

namespace {

// The largest distance from a middle point of the cut's items to the
// nearest boundary item.
float cutdistancefromboundary(const zpathlist* region, const zitem* cut) {
  float m = 0;
  for (const zitem* i = cut; i != nullptr; i = i->next) {
    zcoord_tag mid;
    igetmidpt_impl(i, &mid);
    float nearest = 1e30f;
    for (const zitem* b = region->items; b != nullptr; b = b->next) {
      if (b->type != ITEM_LINE) continue;
      const zgeomline& gl = asline(b)->geom;
      const float dx = gl.endx - gl.startx, dy = gl.endy - gl.starty;
      const float l2 = dx * dx + dy * dy;
      const float t = l2 > 0 ? std::clamp(((mid.x - gl.startx) * dx + (mid.y - gl.starty) * dy) / l2, 0.0f, 1.0f) : 0;
      nearest = std::min(nearest, std::hypot(gl.startx + t * dx - mid.x, gl.starty + t * dy - mid.y));
    }
    m = std::max(m, nearest);
  }
  return m;
}

// The test on the pieces' extents: a piece under 0.8 of a step across a
// cut that spans most of the region.
bool narrowacross(const zchopparams& p, const zpathlist* region, const zitem* cut, const zsize_tag& ea,
                  const zsize_tag& eb) {
  zsize_tag ec;
  itemlistextent(cut, &ec);
  const bool wide = width(ec) > height(ec);
  const float d = wide ? p.stepy : p.stepx;
  const float f = wide ? height(ea) : width(ea);
  const float e = wide ? height(eb) : width(eb);
  const float g = wide ? width(region->extent) : height(region->extent);
  const float h = wide ? width(ec) : height(ec);
  return d * 0.8f > std::min(f, e) && h >= 0.6f * g;
}

// cutmakessliver from the running sums of the ring being weighed: 1 or 0
// when the bounds on the pieces' lengths settle it, -1 when they do not.
int roughsliver(const zchopparams& p, const zpathlist* region, const zitem* cut) {
  zringcache* c = gringcache;
  if (!gshortcuts || c == nullptr || c->boundary != region->items || c->nx == 0 || !c->indexed()) return -1;
  zroughmeasure ma, mb;
  const int got = roughmeasuresplit(c, cut, &ma, &mb);
  if (got <= 0) return got == 0 ? 1 : -1;
  if (narrowacross(p, region, cut, ma.extent, mb.extent)) return 1;
  const double cl = listlength(cut);
  const double lo = std::min(ma.length - ma.lengtherror, mb.length - mb.lengtherror) - cl;
  const double hi = std::min(ma.length + ma.lengtherror, mb.length + mb.lengtherror) - cl;
  // The float sums and comparisons round by a few units of their last place.
  const double slack = 1e-4 + 1e-6 * (std::fabs(cl) + std::max(ma.length, mb.length));
  if (cl + slack <= lo + 0.005) return 0;
  if (cl - slack <= hi + 0.005) return -1;
  const float m = cutdistancefromboundary(region, cut);
  if (!(m < 2 * p.corneroffset + 0.005f)) return 0;
  if (m + slack < 0.2 * lo) return 1;
  if (m - slack >= 0.2 * hi) return 0;
  return -1;
}

}  // namespace

bool cutmakessliver(const zchopparams& p, const zpathlist* region, const zitem* cut) {
  const int rough = roughsliver(p, region, cut);
  if (rough >= 0) return rough == 1;
  // Only the pieces' measures count: they are not built.
  zringmeasure ma, mb;
  if (!measuresplit(region->items, cut, &ma, &mb)) return true;
  bool reject = narrowacross(p, region, cut, ma.extent, mb.extent);
  if (!reject) {
    // The boundary between the cut's ends: the cut's own length is taken
    // off each piece's perimeter.
    const float cl = listlength(cut);
    const float along = std::min(ma.length, mb.length) - cl;
    if (cl > along + 0.005f) {
      const float m = cutdistancefromboundary(region, cut);
      reject = m < 0.2f * along && m < 2 * p.corneroffset + 0.005f;
    }
  }
  return reject;
}

namespace {

// A boundary item's geometry and rule, bit for bit.
struct zitemkey {
  float g[9];
  int16_t rule;
  bool operator==(const zitemkey& o) const { return std::memcmp(g, o.g, sizeof g) == 0 && rule == o.rule; }
};
static_assert(sizeof(zgeomline) == sizeof(float) * 9);

zitemkey keyof(const zitem* i) {
  zitemkey k{};
  std::memcpy(k.g, &asline(i)->geom, sizeof k.g);
  k.rule = ashdr(const_cast<zitem*>(i))->typecode;
  return k;
}

size_t hashfloats(const float* f, size_t n, size_t h) {
  for (size_t k = 0; k < n; ++k) {
    uint32_t b;
    std::memcpy(&b, &f[k], sizeof b);
    h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

struct zitemkeyhash {
  size_t operator()(const zitemkey& k) const {
    return hashfloats(k.g, 9, 1469598103934665603ull ^ static_cast<uint16_t>(k.rule));
  }
};

// A corner cut's own items: the item it is found after and the two
// following it.
struct zcornerkey {
  zitemkey k[3];
  size_t hash = 0;
  bool operator==(const zcornerkey& o) const { return k[0] == o.k[0] && k[1] == o.k[1] && k[2] == o.k[2]; }
};
struct zcornerkeyhash {
  size_t operator()(const zcornerkey& c) const { return c.hash; }
};

// The corner cut an item offered in an earlier turn of the same region,
// with what its searches looked at: it is offered again while its items
// and the used boundary items stay and no new item meets its boxes.
struct zcandidate {
  zitem* cut = nullptr;
  int thin = 0;
  float other = 0;
  float reach = 0;
  bool edge = false;
  // The cut's score in the turns' weighing, the same in every turn.
  float score = 0;
  bool onsheet = false;
  std::vector<zitemkey> used;
  std::vector<zsize_tag> boxes;
  std::vector<std::array<float, 4>> before;
  zsize_tag span{};
  zcandidate() = default;
  zcandidate(const zcandidate&) = delete;
  zcandidate& operator=(const zcandidate&) = delete;
  zcandidate(zcandidate&& o) noexcept { *this = std::move(o); }
  zcandidate& operator=(zcandidate&& o) noexcept {
    if (this != &o) {
      idelitemlist_impl(&cut);
      cut = o.cut;
      o.cut = nullptr;
      thin = o.thin;
      other = o.other;
      reach = o.reach;
      edge = o.edge;
      score = o.score;
      onsheet = o.onsheet;
      used = std::move(o.used);
      boxes = std::move(o.boxes);
      before = std::move(o.before);
      span = o.span;
    }
    return *this;
  }
  ~zcandidate() { idelitemlist_impl(&cut); }
};
// The candidates by corner key, with a dense list of what a split first
// asks of each (its span, whether it has half-planes): the split runs down
// the list instead of visiting every candidate where it lies.
class zcandidatemap {
 public:
  using map = std::unordered_map<zcornerkey, zcandidate, zcornerkeyhash>;
  using iterator = map::iterator;
  struct entry {
    zsize_tag span;
    bool before;
    zcandidate* c;
    const zcornerkey* key;
  };
  zcandidatemap() = default;
  zcandidatemap(const zcandidatemap&) = delete;
  zcandidatemap& operator=(const zcandidatemap&) = delete;
  zcandidatemap(zcandidatemap&&) = default;
  zcandidatemap& operator=(zcandidatemap&&) = default;
  iterator find(const zcornerkey& k) { return m_.find(k); }
  iterator end() { return m_.end(); }
  // The candidate stored under the key, in place of any there.
  zcandidate* assign(const zcornerkey& k, zcandidate&& c) {
    auto it = m_.find(k);
    if (it != m_.end()) {
      const size_t slot = slot_.at(&it->second);
      it->second = std::move(c);
      list_[slot] = entryof(it);
      return &it->second;
    }
    it = m_.emplace(k, std::move(c)).first;
    slot_[&it->second] = list_.size();
    list_.push_back(entryof(it));
    return &it->second;
  }
  void erase(iterator it) {
    auto s = slot_.find(&it->second);
    const size_t slot = s->second;
    slot_.erase(s);
    if (slot + 1 != list_.size()) {
      list_[slot] = list_.back();
      slot_[list_[slot].c] = slot;
    }
    list_.pop_back();
    m_.erase(it);
  }
  void clear() {
    m_.clear();
    list_.clear();
    slot_.clear();
  }
  const std::vector<entry>& list() const { return list_; }

 private:
  static entry entryof(iterator it) { return {it->second.span, !it->second.before.empty(), &it->second, &it->first}; }
  map m_;
  std::vector<entry> list_;
  std::unordered_map<const zcandidate*, size_t> slot_;
};

// What a turn's walk found at each corner of a boundary (by its place in
// the chain): none when the corner's own items allow no cut, known with the
// candidate its key finds in the region's map. The larger piece of a split
// takes it over for the corners whose three items came through unchanged,
// so its next turn neither pre-tests nor looks them up again.
// One word a corner: a turn writes and reads one for every corner of its
// boundary.
struct zcornermemo {
  enum : uint8_t { unknown, none, known };
  // 0 unknown, 1 none, else the known corner's candidate.
  uintptr_t bits = 0;
  uint8_t state() const { return bits == 0 ? unknown : bits == 1 ? none : known; }
  zcandidate* cand() const { return bits > 1 ? reinterpret_cast<zcandidate*>(bits) : nullptr; }
  static zcornermemo nocut() { return {1}; }
  static zcornermemo of(zcandidate* c) { return {reinterpret_cast<uintptr_t>(c)}; }
};
static_assert(alignof(zcandidate) > 1);
struct zwalkmemo {
  const zitem* head = nullptr;
  float reach = 0;
  bool edge = false;
  std::vector<zcornermemo> at;
};

// Candidates taken out of a region's map in a turn.
struct zgonecandidates {
  std::unordered_set<const zcandidate*> set;
  bool all = false;
  bool has(const zcandidate* c) const { return all || (!set.empty() && set.count(c) != 0); }
};

bool sameitem(const zitem* a, const zitem* b) {
  // A piece's item taken over from the boundary is itself.
  if (a == b) return a->type == ITEM_LINE;
  return a->type == ITEM_LINE && b->type == ITEM_LINE &&
         std::memcmp(&asline(a)->geom, &asline(b)->geom, sizeof(zgeomline)) == 0 &&
         ashdr(const_cast<zitem*>(a))->typecode == ashdr(const_cast<zitem*>(b))->typecode;
}

// The memo of the piece whose ring runs on from the old chain's item at
// from: item i of the piece is taken for the old item from + i (from + i +
// 1 when the cut ended on that item's end, so the piece's first item came
// to nothing), and a corner keeps its entry when its three items are
// those, unchanged, and its candidate is still in the map.
// listed, when given, holds the piece's items in chain order and origin the
// place on the old chain each was taken over from (or -1): an item taken
// over from the place it is compared with is itself.
void handonmemo(const std::vector<const zitem*>& old, const std::vector<zcornermemo>& walked, size_t from,
                const zitem* piece, const zgonecandidates& gone, zwalkmemo* out,
                const std::vector<const zitem*>* listed = nullptr, const std::vector<int32_t>* origin = nullptr) {
  out->head = piece;
  out->at.clear();
  const size_t n = old.size();
  if (gone.all || n == 0 || walked.size() != n) return;
  if (piece != nullptr && piece->next != nullptr && !sameitem(piece->next, old[(from + 1) % n]) &&
      sameitem(piece->next, old[(from + 2) % n]))
    from = (from + 1) % n;
  auto step = [n](size_t a) { return a + 1 == n ? 0 : a + 1; };
  // at runs round the old chain with the piece's items.
  size_t at = from % n;
  if (listed != nullptr && origin != nullptr && origin->size() == listed->size() && !listed->empty() &&
      (*listed)[0] == piece) {
    // One pass with the last three comparisons at hand: on the largest
    // region this runs over thousands of items every turn.
    const size_t m = listed->size();
    out->at.resize(m);
    if (m < 3 || m > n) return;
    const auto sameat = [&](size_t j, size_t a) {
      return (*origin)[j] == static_cast<int32_t>(a) || sameitem((*listed)[j], old[a]);
    };
    size_t a1 = step(at), a2 = step(a1);
    bool s0 = sameat(0, at), s1 = sameat(1, a1);
    for (size_t j = 0; j + 2 < m; ++j) {
      const bool s2 = sameat(j + 2, a2);
      if (s0 && s1 && s2) {
        const zcornermemo& w = walked[at];
        if (w.state() != zcornermemo::known || !gone.has(w.cand())) out->at[j] = w;
      }
      s0 = s1;
      s1 = s2;
      at = a1;
      a1 = a2;
      a2 = step(a2);
    }
    return;
  }
  std::vector<char> same;
  {
    for (const zitem* i = piece; i != nullptr; i = i->next) {
      same.push_back(sameitem(i, old[at]));
      at = step(at);
    }
  }
  const size_t m = same.size();
  out->at.resize(m);
  if (m < 3 || m > n) return;
  at = from % n;
  for (size_t j = 0; j < m; ++j, at = step(at)) {
    // The piece's corner j, whose items j + 1 and j + 2 must follow on
    // the old chain too: not across the piece's own wrap.
    if (j + 2 >= m || !same[j] || !same[j + 1] || !same[j + 2]) continue;
    const zcornermemo& w = walked[at];
    if (w.state() == zcornermemo::known && gone.has(w.cand())) continue;
    out->at[j] = w;
  }
}

// The keys of a boundary's straight items in chain order; false when it
// holds anything else.
bool chainkeys(const zitem* boundary, std::vector<zitemkey>* keys, std::vector<size_t>* hashes) {
  keys->clear();
  hashes->clear();
  const zitemkeyhash h;
  for (const zitem* i = boundary; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) return false;
    keys->push_back(keyof(i));
    hashes->push_back(h(keys->back()));
  }
  return !keys->empty();
}

// The corner key of the item at k of a chain of n.
zcornerkey cornerkeyat(const std::vector<zitemkey>& keys, const std::vector<size_t>& hashes, size_t k) {
  const size_t n = keys.size();
  zcornerkey c;
  c.k[0] = keys[k];
  c.k[1] = keys[(k + 1) % n];
  c.k[2] = keys[(k + 2) % n];
  c.hash = hashes[k] * 31 + hashes[(k + 1) % n] * 7 + hashes[(k + 2) % n];
  return c;
}

// The keys of a boundary's items made as they are asked for: a turn asks
// only for those of the corners that can offer a cut.
class zlazykeys {
 public:
  // False when the boundary holds anything but straight items, or nothing.
  bool start(const std::vector<const zitem*>& items, bool alllines) {
    if (!alllines) return false;
    items_ = &items;
    keys_.resize(items_->size());
    hashes_.resize(items_->size());
    made_.assign(items_->size(), 0);
    return !items_->empty();
  }
  size_t size() const { return items_ != nullptr ? items_->size() : 0; }
  // cornerkeyat over the keys chainkeys would give.
  zcornerkey cornerat(size_t k) {
    const size_t n = items_->size();
    zcornerkey c;
    for (size_t m = 0; m < 3; ++m) c.k[m] = key((k + m) % n);
    c.hash = hashes_[k] * 31 + hashes_[(k + 1) % n] * 7 + hashes_[(k + 2) % n];
    return c;
  }

 private:
  const zitemkey& key(size_t k) {
    if (!made_[k]) {
      keys_[k] = keyof((*items_)[k]);
      hashes_[k] = zitemkeyhash()(keys_[k]);
      made_[k] = 1;
    }
    return keys_[k];
  }
  // The boundary's items, gathered by the caller for the turn.
  const std::vector<const zitem*>* items_ = nullptr;
  std::vector<zitemkey> keys_;
  std::vector<size_t> hashes_;
  std::vector<char> made_;
};

bool boxesmeet(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// After a cut split a region in two, the candidates weighed on it that
// still hold on either piece. The region's items fall into those of each
// piece and the changed ones the cut's ends lie on; the new items are the
// cut's and the remainders of the changed ones, which lie inside those.
// Only the smaller piece's items are looked at one by one; the candidates
// of the larger stay in the map, checked only where they reach near the
// smaller piece or the new items.
//
// gone gets the candidates taken out of the map (their places may be taken
// by others), and all when the larger piece's map was emptied.
void splitcandidates(zcandidatemap* known, const std::vector<const zitem*>& old, const zitem* cut, const zitem* pa,
                     const zitem* pb, bool asmall, zcandidatemap* mapa, zcandidatemap* mapb, zgonecandidates* gone) {
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  // Either end of the cut near the item's box (the box made once).
  auto near = [&](const zitem* i) {
    zsize_tag b;
    boxof(i, &b);
    auto in = [&](zcoord_tag p) {
      return p.x >= b.xmin - 0.01f && p.x <= b.xmax + 0.01f && p.y >= b.ymin - 0.01f && p.y <= b.ymax + 0.01f;
    };
    return in(s) || in(e);
  };
  std::vector<zitemkey> keys;
  std::vector<size_t> hashes;
  std::unordered_set<zitemkey, zitemkeyhash> changed;
  std::vector<const zitem*> added;
  for (const zitem* i = cut; i != nullptr; i = i->next) added.push_back(i);
  const size_t n = old.size();
  // The items near the cut's ends, from the boundary grid when one stands
  // over the old chain, else all of them.
  std::vector<uint32_t> places, more;
  size_t gridded = 0;
  bool bygrid = n > 0 && boundarygridnear(old[0], s, nearreach(s), &places, &gridded) && gridded == n &&
                boundarygridnear(old[0], e, nearreach(e), &more, &gridded);
  if (bygrid) {
    places.insert(places.end(), more.begin(), more.end());
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
  }
  const size_t scan = bygrid ? places.size() : n;
  for (size_t at = 0; at < scan; ++at) {
    const size_t k = bygrid ? places[at] : at;
    if (!near(old[k])) continue;
    added.push_back(old[k]);
    changed.insert(keyof(old[k]));
    // The corners that hold the item are gone.
    if (n >= 3) {
      for (size_t d = 0; d < 3; ++d) {
        const size_t at = (k + n - d) % n;
        zcornerkey c;
        zitemkeyhash h;
        for (size_t m = 0; m < 3; ++m) c.k[m] = keyof(old[(at + m) % n]);
        c.hash = h(c.k[0]) * 31 + h(c.k[1]) * 7 + h(c.k[2]);
        auto f = known->find(c);
        if (f != known->end()) {
          gone->set.insert(&f->second);
          known->erase(f);
        }
      }
    }
  }
  zsize_tag addedspan;
  clearextent(&addedspan);
  std::vector<zsize_tag> addedboxes;
  for (const zitem* i : added) {
    zsize_tag b;
    iitemextent_impl(i, &b);
    addedboxes.push_back(b);
    unionextent(&b, &addedspan);
  }
  auto behind = [&](const std::array<float, 4>& h) {
    for (const zitem* i : added) {
      const zgeomline& g = asline(i)->geom;
      if ((g.startx - h[0]) * h[2] + (g.starty - h[1]) * h[3] < 0.01f ||
          (g.endx - h[0]) * h[2] + (g.endy - h[1]) * h[3] < 0.01f)
        return true;
    }
    return false;
  };
  auto meetsadded = [&](const zcandidate& c) {
    for (size_t h = 0; h < c.before.size(); ++h)
      if (behind(c.before[h])) return true;
    if (!boxesmeet(c.span, addedspan)) return false;
    for (const zsize_tag& a : addedboxes) {
      if (!boxesmeet(c.span, a)) continue;
      for (const zsize_tag& b : c.boxes)
        if (boxesmeet(a, b)) return true;
    }
    return false;
  };
  const zitem* small = asmall ? pa : pb;
  zcandidatemap* smallmap = asmall ? mapa : mapb;
  zcandidatemap* bigmap = asmall ? mapb : mapa;
  *bigmap = std::move(*known);
  known->clear();
  if (!chainkeys(small, &keys, &hashes)) {
    bigmap->clear();
    gone->all = true;
    return;
  }
  std::unordered_set<zitemkey, zitemkeyhash> smallkeys(keys.begin(), keys.end());
  zsize_tag smallspan = addedspan, smallextent;
  itemlistextent(small, &smallextent);
  unionextent(&smallextent, &smallspan);
  // The smaller piece's candidates: every used item is among its own.
  for (size_t k = 0; k < keys.size(); ++k) {
    auto it = bigmap->find(cornerkeyat(keys, hashes, k));
    if (it == bigmap->end()) continue;
    bool keep = !meetsadded(it->second);
    for (size_t u = 0; keep && u < it->second.used.size(); ++u) keep = smallkeys.count(it->second.used[u]) != 0;
    gone->set.insert(&it->second);
    if (keep) smallmap->assign(it->first, std::move(it->second));
    bigmap->erase(it);
  }
  // The larger piece's: no used item went to the smaller piece or changed.
  // Each candidate is looked at once: a dropped one's place in the list
  // takes the last one.
  for (size_t k = 0; k < bigmap->list().size();) {
    const zcandidatemap::entry& d = bigmap->list()[k];
    bool keep = true;
    if (d.before || boxesmeet(d.span, smallspan)) {
      const zcandidate& c = *d.c;
      keep = !meetsadded(c);
      for (size_t u = 0; keep && u < c.used.size(); ++u)
        keep = smallkeys.count(c.used[u]) == 0 && changed.count(c.used[u]) == 0;
    }
    if (keep) {
      ++k;
      continue;
    }
    gone->set.insert(d.c);
    bigmap->erase(bigmap->find(*d.key));
  }
}

}  // namespace

void setchopshortcuts(bool on) {
  gshortcuts = on;
  setgridfarskips(on);
}

namespace {

// The regions still to cut (kind 0) by their width plus height, widest
// first, and among equals in the order of the list: the list is labelled
// in order with room between the labels, a region split in two gets its
// new neighbour's label between its own and the next one's, and the whole
// list is labelled again when no room is left. A size that is not a
// number has no place in the order: while one is there the caller walks
// the list.
class zregionorder {
 public:
  explicit zregionorder(zpathlist** regions) : regions_(regions) { rebuild(); }
  void rebuild() {
    set_.clear();
    label_.clear();
    key_.clear();
    odd_ = 0;
    uint64_t l = 0;
    for (zpathlist* r = *regions_; r != nullptr; r = r->next) {
      label_[r] = l += gap;
      add(r);
    }
  }
  // The widest region to cut, or none; false when the list must be walked.
  bool pick(zpathlist** region) const {
    if (odd_ != 0) return false;
    *region = set_.empty() ? nullptr : std::get<2>(*set_.begin());
    return true;
  }
  // The region's kind or extent changed.
  void update(zpathlist* r) {
    drop(r);
    add(r);
  }
  // added was linked in after r.
  void inserted(zpathlist* r, zpathlist* added) {
    const uint64_t a = label_[r];
    const uint64_t b = added->next != nullptr ? label_[added->next] : a + 2 * gap;
    if (b - a < 2) {
      rebuild();
      return;
    }
    label_[added] = a + (b - a) / 2;
    add(added);
  }

 private:
  static constexpr uint64_t gap = uint64_t{1} << 40;
  using entry = std::tuple<float, uint64_t, zpathlist*>;
  void add(zpathlist* r) {
    if (r->kind != 0) return;
    const float w = width(r->extent) + height(r->extent);
    if (std::isnan(w)) {
      ++odd_;
      key_[r] = {0, 0, nullptr};
      return;
    }
    const entry e{-w, label_[r], r};
    set_.insert(e);
    key_[r] = e;
  }
  void drop(zpathlist* r) {
    auto it = key_.find(r);
    if (it == key_.end()) return;
    if (std::get<2>(it->second) == nullptr) --odd_;
    else set_.erase(it->second);
    key_.erase(it);
  }
  zpathlist** regions_;
  std::set<entry> set_;
  std::unordered_map<const zpathlist*, uint64_t> label_;
  std::unordered_map<const zpathlist*, entry> key_;
  int odd_ = 0;
};

// A candidate of the turn: its cut (the cache's, or its own).
struct zturncut {
  const zitem* cut;
  zitem* own;
  int thin;
  float other;
  float score;
  bool onsheet;
};

}  // namespace

zitemgroup* chopwasteregions(zdoc_tag* doc, const zchopparams& p, const float box[4], zpathlist** regions) {
  zitemgroup* cuts = nullptr;
  if (regions == nullptr) return cuts;
  const float unit = doc != nullptr ? doc->unitscale : 25.4f;
  const float xlimit = 2.51f * p.stepx;
  const float ylimit = p.atlength / unit > 0.005f ? 0.95f * p.stepy : 2.51f * p.stepy;
  const float penalty = 0.7f * std::min(p.stepx, p.stepy);
  zsize_tag sheet{};
  zitemtree* s = doc != nullptr && doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "SHEET") : nullptr;
  if (s != nullptr) sheet = s->extent;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) {
    r->kind = 0;
    chainextent(r->items, &r->extent);
  }
  int accepted = 0;
  // The candidates of each region's last turn: a turn weighs again only
  // those near the cut that split it.
  std::unordered_map<const zpathlist*, zcandidatemap> cache;
  // The walks handed on to the larger pieces, by region.
  std::unordered_map<const zpathlist*, zwalkmemo> memos;
  std::vector<zcornermemo> walked;
  zgonecandidates gone;
  // Kept from turn to turn for their memory.
  zlazykeys itemkeys;
  std::vector<const zitem*> chainitems;
  zreuse carried;
  // The regions whose boundaries the splits made.
  std::unordered_set<const zpathlist*> bysplit;
  bool auxleft = true;
  zitemgroup** cutstail = &cuts;
  std::optional<zregionorder> order;
  if (gshortcuts) order.emplace(regions);
  // The region whose boundary grid the last turn carried over.
  const zpathlist* carriedregion = nullptr;
  int carriedturn = 0, carriedpiece = 0;
  // Every accepted cut adds a region; the turns are bounded all the same.
  for (int turn = 1; turn < 100000; ++turn) {
    zpathlist* region = nullptr;
    if (!order || !order->pick(&region))
      for (zpathlist* r = *regions; r != nullptr; r = r->next)
        if (r->kind == 0 && (region == nullptr || width(r->extent) + height(r->extent) >
                                                      width(region->extent) + height(region->extent)))
          region = r;
    if (region == nullptr) break;
    zcandidatemap& known = cache[region];
    const float reach = std::min(1000.0f, (region->extent.xmax - region->extent.xmin) +
                                              (region->extent.ymax - region->extent.ymin));
    // Made before the first search: a turn whose candidates all come from
    // the turn before makes none. It stays for the split too.
    std::optional<zboundarygrid> grid;
    // A piece the last turn carried the grid over to comes with its items
    // listed, all of them finite straight lines.
    bool adopted = false;
    if (gshortcuts && carriedregion == region && carriedturn == turn - 1) {
      chainitems.swap(carried.pieceitems[carriedpiece]);
      grid.emplace(region->items, &chainitems, true);
      adopted = grid->adopted();
      if (!adopted) grid.reset();
    } else {
      zboundarygrid::dropcarried();
    }
    carriedregion = nullptr;
    bool alllines = true, edge = false, suits = false;
    if (adopted) {
      edge = grid->sheetedge();
      suits = grid->worthwhile();
    } else {
      // The boundary's items in one pass: whether they are all lines, one
      // is a sheet edge and they suit a grid.
      chainitems.clear();
      zboundarygrid::zsuit suit;
      for (const zitem* i = region->items; i != nullptr; i = i->next) {
        chainitems.push_back(i);
        alllines = alllines && i->type == ITEM_LINE;
        edge = edge || ashdr(const_cast<zitem*>(i))->typecode == 14;
        if (gshortcuts) suit.add(i);
      }
      suits = gshortcuts && suit.suits();
    }
    zitem* best = nullptr;
    float bestscore = 1e10f;
    int bestthin = 0;
    zitem* fallback = nullptr;
    float fallbackscore = 1e10f;
    bool prevonsheet = false;
    // The grid lives only while the boundary stands: a freed chain's
    // place may be taken by the next one. The ring stays for the split.
    std::optional<zringscope> ring;
    {
      // A piece with the grid carried over has its ring from the split too.
      ring.emplace(region->items, &chainitems, adopted ? &carried.rings[carriedpiece] : nullptr);
      const bool keyable = suits && itemkeys.start(chainitems, alllines);
      const zwalkmemo* memo = nullptr;
      if (keyable) {
        auto m = memos.find(region);
        if (m != memos.end() && m->second.head == region->items && m->second.reach == reach &&
            m->second.edge == edge && !m->second.at.empty())
          memo = &m->second;
      }
      walked.clear();
      if (keyable) walked.resize(itemkeys.size());
      if (memo != nullptr && memo->at.size() != walked.size()) memo = nullptr;
      gone.set.clear();
      gone.all = false;
      size_t index = 0;
      std::vector<zturncut> found;
      auto scoreof = [&](const zitem* cut, float other, bool* onsheet) {
        *onsheet = endsonsheet(cut, sheet, s != nullptr);
        float score = listlength(cut) - 0.01f * other;
        if (!*onsheet) score += penalty;
        return score;
      };
      bool anythin = false;
      for (; index < chainitems.size(); ++index) {
        const zitem* item = chainitems[index];
        // Most corners turn the wrong way or are too short for a cut: they
        // are passed over before their key is looked up.
        const zcornermemo* was = memo != nullptr ? &memo->at[index] : nullptr;
        if (was != nullptr && was->state() == zcornermemo::known && gone.has(was->cand())) was = nullptr;
        if (was != nullptr && was->state() == zcornermemo::none) {
          walked[index] = zcornermemo::nocut();
          continue;
        }
        const bool remembered = was != nullptr && was->state() == zcornermemo::known;
        if (gshortcuts && !remembered && !cornermayofferacut(p, region->items, item, 1)) {
          if (keyable) walked[index] = zcornermemo::nocut();
          continue;
        }
        int thin = 0;
        float other = 0;
        zcornerkey key;
        const bool keyed = keyable;
        zcandidate* known_c = nullptr;
        if (remembered) {
          known_c = was->cand();
        } else if (keyed) {
          key = itemkeys.cornerat(index);
          auto it = known.find(key);
          if (it != known.end() && it->second.reach == reach && it->second.edge == edge) known_c = &it->second;
        }
        if (known_c != nullptr) walked[index] = zcornermemo::of(known_c);
        zitem* own = nullptr;
        const zitem* cut = nullptr;
        float score = 0;
        bool onsheet = false;
        if (known_c != nullptr) {
          cut = known_c->cut;
          thin = known_c->thin;
          other = known_c->other;
          score = known_c->score;
          onsheet = known_c->onsheet;
        } else {
          zcutfootprint fp;
          {
            const zfootprintscope scope(keyed ? &fp : nullptr);
            if (!grid) grid.emplace(region->items, &chainitems);
            own = findcornercut(doc, p, 1000, region, item, 1, &thin, &other);
          }
          cut = own;
          if (cut != nullptr) score = scoreof(cut, other, &onsheet);
          if (keyed && !fp.whole) {
            zcandidate c;
            c.cut = own;
            own = nullptr;
            c.thin = thin;
            c.other = other;
            c.score = score;
            c.onsheet = onsheet;
            c.reach = reach;
            c.edge = edge;
            for (const zitem* u : fp.used) c.used.push_back(keyof(u));
            c.boxes = std::move(fp.boxes);
            c.before = std::move(fp.before);
            clearextent(&c.span);
            for (const zsize_tag& b : c.boxes) unionextent(&b, &c.span);
            walked[index] = zcornermemo::of(known.assign(key, std::move(c)));
          } else if (keyed) {
            auto it = known.find(key);
            if (it != known.end()) {
              gone.set.insert(&it->second);
              known.erase(it);
            }
          }
        }
        if (cut != nullptr) found.push_back({cut, own, thin, other, score, onsheet});
        anythin = anythin || (cut != nullptr && thin != 0);
      }
      auto takeit = [&](zturncut& c) {
        idelitemlist_impl(&best);
        best = c.own != nullptr ? c.own : icopyitemlist_impl(c.cut, nullptr);
        c.own = nullptr;
      };
      // Without thin cuts and past the fallback's turns the best cut is the
      // first of the lowest score that leaves no sliver: the candidates are
      // tested in that order until one passes.
      std::vector<std::pair<float, size_t>> order;
      bool ordered = gshortcuts && accepted >= 5 && !anythin;
      for (size_t k = 0; ordered && k < found.size(); ++k) {
        const float score = found[k].score;
        ordered = !std::isnan(score);
        order.push_back({score, k});
      }
      if (ordered) {
        // Lowest first; usually the first one or two pass.
        const auto later = [](const std::pair<float, size_t>& a, const std::pair<float, size_t>& b) { return b < a; };
        std::make_heap(order.begin(), order.end(), later);
        while (!order.empty()) {
          std::pop_heap(order.begin(), order.end(), later);
          const auto [score, k] = order.back();
          order.pop_back();
          if (!(score < bestscore)) break;
          if (cutmakessliver(p, region, found[k].cut)) continue;
          takeit(found[k]);
          break;
        }
      } else {
        for (zturncut& c : found) {
          if (c.thin == 0 && cutmakessliver(p, region, c.cut)) continue;
          const bool onsheet = c.onsheet;
          const float score = c.score;
          zsize_tag ce;
          itemlistextent(c.cut, &ce);
          if (accepted < 5 && width(ce) > height(ce) && score < fallbackscore) {
            idelitemlist_impl(&fallback);
            fallback = icopyitemlist_impl(c.cut, nullptr);
            fallbackscore = score;
          }
          bool take;
          if (c.thin == bestthin || prevonsheet)
            take = score < bestscore;
          else
            take = c.thin == 1;
          prevonsheet = onsheet;
          if (take) {
            takeit(c);
            bestscore = score;
            bestthin = c.thin;
          }
        }
      }
      for (zturncut& c : found) idelitemlist_impl(&c.own);
    }
    if (best != nullptr) {
      zsize_tag be;
      itemlistextent(best, &be);
      if (width(be) > xlimit || height(be) > ylimit) {
        idelitemlist_impl(&best);
        if (accepted < 5 && width(region->extent) > xlimit && height(region->extent) > ylimit) {
          best = fallback;
          fallback = nullptr;
        }
      }
    }
    idelitemlist_impl(&fallback);
    if (best == nullptr) {
      region->kind = 1;
      if (order) order->update(region);
      cache.erase(region);
      memos.erase(region);
      continue;
    }
    zitem* pa = nullptr;
    zitem* pb = nullptr;
    const float w = width(region->extent), h = height(region->extent);
    size_t ends[2] = {0, 0}, counts[2] = {0, 0};
    // The pieces take over the boundary's items they share with it.
    zreuse* reuse = nullptr;
    if (gshortcuts && alllines && region->tree == nullptr && !chainitems.empty()) {
      reuse = &carried;
      reuse->start(&chainitems, bysplit.count(region) != 0);
    }
    zsize_tag pieceboxes[2];
    const bool made = splitbycut(region->items, best, &pa, &pb, ends, counts, reuse, pieceboxes);
    bool reject = !made;
    ring.reset();
    zsize_tag ea, eb;
    if (!reject) {
      if (reuse != nullptr) {
        ea = pieceboxes[0];
        eb = pieceboxes[1];
      } else {
        chainextent(pa, &ea);
        chainextent(pb, &eb);
      }
      const bool strip = (w < p.thinlength && h < p.thinwidth) || (w < p.thinwidth && h < p.thinlength);
      const bool fullh = std::fabs(height(ea) - h) <= 0.005f || std::fabs(height(eb) - h) <= 0.005f;
      const bool fullw = std::fabs(width(ea) - w) <= 0.005f || std::fabs(width(eb) - w) <= 0.005f;
      reject = strip || (w <= p.stepx + 0.005f && fullh) || (h <= p.stepy + 0.005f && fullw);
    }
    if (reject) {
      grid.reset();
      if (reuse != nullptr && made) {
        dropreusedsplit(reuse, &pa, &pb);
      } else {
        idelitemlist_impl(&pa);
        idelitemlist_impl(&pb);
      }
      idelitemlist_impl(&best);
      region->kind = 1;
      if (order) order->update(region);
      cache.erase(region);
      memos.erase(region);
      continue;
    }
    zcandidatemap kept, other;
    // The larger piece takes the region's map, and the walk with it.
    const bool asmall = counts[0] <= counts[1];
    zwalkmemo handed;
    {
      const std::vector<const zitem*>& olditems = chainitems;
      zcandidatemap old = std::move(cache[region]);
      splitcandidates(&old, olditems, best, pa, pb, asmall, &other, &kept, &gone);
      if (!walked.empty()) {
        const int large = asmall ? 1 : 0;
        handonmemo(olditems, walked, asmall ? ends[0] : ends[1], asmall ? pb : pa, gone, &handed,
                   reuse != nullptr ? &reuse->pieceitems[large] : nullptr, reuse != nullptr ? &reuse->origin[large] : nullptr);
        handed.reach = reach;
        handed.edge = edge;
      }
    }
    // The larger piece takes the grid over.
    bool gridcarried = false;
    if (reuse != nullptr && grid && grid->active()) {
      const int large = asmall ? 1 : 0;
      gridcarried = zboundarygrid::carry(chainitems.size(), reuse->pieceitems[large], reuse->origin[large]);
    }
    // The grid's items are freed from here on.
    grid.reset();
    if (reuse != nullptr) {
      // The old chain's links are broken: its items go one by one.
      freeuntaken(reuse);
      region->items = nullptr;
    }
    setboundary(region, pb, &eb);
    region->kind = 0;
    zpathlist* added = newpathnode();
    setboundary(added, pa, &ea);
    if (reuse != nullptr) {
      bysplit.insert(region);
      bysplit.insert(added);
    }
    added->next = region->next;
    region->next = added;
    if (gridcarried) {
      carriedregion = asmall ? region : added;
      carriedturn = turn;
      carriedpiece = asmall ? 1 : 0;
    }
    if (order) {
      order->update(region);
      order->inserted(region, added);
    }
    cache[region] = std::move(kept);
    cache[added] = std::move(other);
    memos.erase(region);
    memos.erase(added);
    if (!handed.at.empty()) memos[asmall ? region : added] = std::move(handed);
    zitemgroup* g = allocitemgroup();
    g->items = best;
    // The first item's end snapped onto the sheet box where it meets the
    // sheet's sides.
    zlineitem* first = asline(best);
    if (s != nullptr && box != nullptr) {
      if (first->geom.endx <= sheet.xmin + 0.005f) first->geom.endx = box[0];
      if (first->geom.endx >= sheet.xmax - 0.005f) first->geom.endx = box[1];
      if (first->geom.endy <= sheet.ymin + 0.005f) first->geom.endy = box[2];
      if (first->geom.endy >= sheet.ymax - 0.005f) first->geom.endy = box[3];
      calcitemlength(first);
    }
    itemlistextent(g->items, &g->extent);
    // Appended at the tail kept: the list grows by a cut a turn.
    appenditemgroup(g, cutstail);
    while (*cutstail != nullptr) cutstail = &(*cutstail)->next;
    ++accepted;
    // From the third turn on an auxiliary item is joined or marked for
    // good, and splits make none: after one such call none is left.
    if (auxleft) {
      int count = 0;
      for (const zpathlist* r = *regions; r != nullptr; r = r->next) ++count;
      rejoinauxcuts(turn, regions);
      auxleft = turn <= 2;
      // A join replaces boundaries and frees a region: nothing weighed holds.
      for (const zpathlist* r = *regions; r != nullptr; r = r->next) --count;
      if (count != 0) cache.clear();
      // A freed region's place may be taken by a new one.
      bysplit.clear();
      // Its marks change items in place.
      memos.clear();
      zboundarygrid::dropcarried();
      carriedregion = nullptr;
      if (order) order->rebuild();
    }
  }
  zboundarygrid::dropcarried();
  return cuts;
}

namespace {

// The boundary items of the regions by their start point, in cells of
// 0.01: a reversed twin (ends within 0.005) lies in the cell of the item's
// end point or one next to it. Items too far out for a cell are kept
// aside and always looked at.
class ztwinindex {
 public:
  struct entry {
    zpathlist* region;
    const zitem* item;
  };
  void add(zpathlist* r) {
    for (const zitem* i = r->items; i != nullptr; i = i->next) {
      int64_t key;
      if (keyof(startof(i), &key)) cells_[key].push_back({r, i});
      else aside_.push_back({r, i});
    }
  }
  void remove(const zpathlist* r) {
    for (const zitem* i = r->items; i != nullptr; i = i->next) {
      int64_t key;
      std::vector<entry>* v = &aside_;
      if (keyof(startof(i), &key)) {
        auto it = cells_.find(key);
        if (it == cells_.end()) continue;
        v = &it->second;
      }
      v->erase(std::remove_if(v->begin(), v->end(), [&](const entry& e) { return e.item == i; }), v->end());
    }
  }
  // Every entry that may start where the item ends.
  template <typename F>
  void near(const zitem* i, F visit) const {
    const zcoord_tag e = endof(i);
    int64_t key;
    if (keyof(e, &key)) {
      const int64_t cx = key >> 32, cy = static_cast<int32_t>(key & 0xffffffff);
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          auto it = cells_.find(pack(cx + dx, cy + dy));
          if (it != cells_.end())
            for (const entry& en : it->second) visit(en);
        }
    } else {
      // A point beyond the cells may still be within 0.005 of one inside.
      for (const auto& [k, v] : cells_)
        for (const entry& en : v) visit(en);
    }
    for (const entry& en : aside_) visit(en);
  }

 private:
  static zcoord_tag startof(const zitem* i) {
    zcoord_tag p;
    itemstartpt(i, &p);
    return p;
  }
  static zcoord_tag endof(const zitem* i) {
    zcoord_tag p;
    itemendpt(i, &p);
    return p;
  }
  static int64_t pack(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
  static bool keyof(zcoord_tag p, int64_t* key) {
    if (!(std::fabs(p.x) < 1e5f) || !(std::fabs(p.y) < 1e5f)) return false;
    *key = pack(static_cast<int64_t>(std::floor(p.x / 0.01f)), static_cast<int64_t>(std::floor(p.y / 0.01f)));
    return true;
  }
  std::unordered_map<int64_t, std::vector<entry>> cells_;
  std::vector<entry> aside_;
};

}  // namespace

namespace {

// A cut is known by its first item: a lead-in that a merge finds shared
// stands for the cut it begins.
void firstitemends(const zitem* cut, zcoord_tag* s, zcoord_tag* e) {
  *s = *e = zcoord_tag{0, 0};
  if (cut == nullptr) return;
  itemstartpt(cut, s);
  itemendpt(cut, e);
}

// The cuts by the cell of their start point, with their place in the list:
// a merge looks for the first cut whose first item lies on the shared cut
// only among those starting in its box. Cuts whose start is beyond the
// cells are kept aside and always looked at.
class zcutstarts {
 public:
  struct entry {
    zitemgroup* group;
    zcoord_tag start, end;
    bool gone;
  };
  zcutstarts(zitemgroup* cuts, float cell) : cell_(cell) {
    for (zitemgroup* g = cuts; g != nullptr; g = g->next) {
      entry e{g, {}, {}, false};
      firstitemends(g->items, &e.start, &e.end);
      const uint32_t k = static_cast<uint32_t>(entries_.size());
      entries_.push_back(e);
      int64_t x, y;
      if (cellof(e.start.x, &x) && cellof(e.start.y, &y)) cells_[pack(x, y)].push_back(k);
      else aside_.push_back(k);
    }
  }
  // The first cut in list order with both ends on(), or none; false when
  // the box is too large or not finite for the cells (the caller walks the
  // list). on() is false for a finite point outside the box.
  template <typename On>
  bool first(const zsize_tag& box, On on, zitemgroup** found) {
    *found = nullptr;
    int64_t x0, x1, y0, y1;
    if (!cellof(box.xmin, &x0) || !cellof(box.xmax, &x1) || !cellof(box.ymin, &y0) || !cellof(box.ymax, &y1))
      return false;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) return false;
    uint32_t best = UINT32_MAX;
    auto visit = [&](uint32_t k) {
      entry& e = entries_[k];
      if (k < best && !e.gone && on(e.start) && on(e.end)) best = k;
    };
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        auto it = cells_.find(pack(x, y));
        if (it != cells_.end())
          for (uint32_t k : it->second) visit(k);
      }
    for (uint32_t k : aside_) visit(k);
    if (best != UINT32_MAX) {
      entries_[best].gone = true;
      *found = entries_[best].group;
    }
    return true;
  }
  // A cut taken out by the list walk.
  void remove(const zitemgroup* g) {
    for (entry& e : entries_)
      if (e.group == g) e.gone = true;
  }

 private:
  bool cellof(float v, int64_t* c) const {
    const float q = v / cell_;
    if (!(std::fabs(q) < 1e9f)) return false;
    *c = static_cast<int64_t>(std::floor(q));
    return true;
  }
  static int64_t pack(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
  float cell_;
  std::vector<entry> entries_;
  std::unordered_map<int64_t, std::vector<uint32_t>> cells_;
  std::vector<uint32_t> aside_;
};

}  // namespace

void mergesmallpieces(const zchopparams& p, zpathlist** regions, zitemgroup** cuts) {
  if (regions == nullptr) return;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) r->kind = pieceinthinregion(p, r) ? 9 : 0;
  // The twins of a candidate's cuts are looked up by their ends; among
  // several the regions are taken in the order of the list.
  ztwinindex twins;
  std::unordered_map<const zpathlist*, size_t> place;
  std::vector<zpathlist*> atplace;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) {
    place[r] = place.size();
    atplace.push_back(r);
    twins.add(r);
  }
  // The pieces still to try by their smaller side and their place: the
  // list only loses regions, so the first of the smallest in the list is
  // the set's first.
  std::set<std::pair<float, size_t>> bysize;
  std::vector<float> sizeat(atplace.size(), 0);
  std::vector<bool> inset(atplace.size(), false);
  auto refresh = [&](size_t k, bool stays) {
    if (inset[k]) bysize.erase({sizeat[k], k});
    inset[k] = false;
    const zpathlist* r = atplace[k];
    if (!stays || r->kind == 9) return;
    const float w = width(r->extent), h = height(r->extent);
    if (!(w < 0.9f * p.stepx || h < 0.9f * p.stepy)) return;
    const float m = std::min(w, h);
    if (!(m < 1e30f)) return;
    sizeat[k] = m;
    inset[k] = true;
    bysize.insert({m, k});
  };
  if (gshortcuts)
    for (size_t k = 0; k < atplace.size(); ++k) refresh(k, true);
  const float cell = std::isfinite(p.stepx) && p.stepx > 0.01f ? p.stepx : 25.0f;
  zcutstarts starts(gshortcuts && cuts != nullptr ? *cuts : nullptr, cell);
  for (int guard = 0; guard < 100000; ++guard) {
    zpathlist* cand = nullptr;
    if (gshortcuts) {
      if (!bysize.empty()) cand = atplace[bysize.begin()->second];
    } else {
      float smallest = 1e30f;
      for (zpathlist* r = *regions; r != nullptr; r = r->next) {
        if (r->kind == 9) continue;
        const float w = width(r->extent), h = height(r->extent);
        if (!(w < 0.9f * p.stepx || h < 0.9f * p.stepy)) continue;
        if (std::min(w, h) < smallest) {
          smallest = std::min(w, h);
          cand = r;
        }
      }
    }
    if (cand == nullptr) return;
    const size_t candplace = place[cand];
    const float v = width(cand->extent) * height(cand->extent);
    bool forbidden = false;
    for (const zitem* i = cand->items; i != nullptr; i = i->next)
      if (ashdr(const_cast<zitem*>(i))->typecode == 14 && itemlength(i) > 0.7f * p.stepx) forbidden = true;
    zpathlist* partner = nullptr;
    const zitem* shared = nullptr;
    float bestoverlap = 1e30f;
    std::vector<zpathlist*> found;
    for (const zitem* i = cand->items; i != nullptr && !forbidden; i = i->next) {
      if (ashdr(const_cast<zitem*>(i))->typecode != 96) continue;
      found.clear();
      twins.near(i, [&](const ztwinindex::entry& en) {
        if (en.region != cand && en.region->kind != 9 && sameends(i, en.item)) found.push_back(en.region);
      });
      std::sort(found.begin(), found.end(), [&](const zpathlist* a, const zpathlist* b) { return place[a] < place[b]; });
      for (zpathlist* n : found) {
        const float g = width(n->extent) * height(n->extent);
        const float ux = std::max(cand->extent.xmax, n->extent.xmax) - std::min(cand->extent.xmin, n->extent.xmin);
        const float uy = std::max(cand->extent.ymax, n->extent.ymax) - std::min(cand->extent.ymin, n->extent.ymin);
        const float extra = ux * uy - v - g;
        if (extra < bestoverlap && 2 * v > extra && 2 * g > extra) {
          bestoverlap = extra;
          partner = n;
          shared = i;
        }
      }
    }
    if (partner == nullptr) {
      cand->kind = 9;
      if (gshortcuts) refresh(candplace, false);
      continue;
    }
    zcoord_tag ss, se;
    itemstartpt(shared, &ss);
    itemendpt(shared, &se);
    zitem* joinedchain = joinacross(cand->items, partner->items, ss, se);
    if (joinedchain == nullptr) {
      cand->kind = 9;
      if (gshortcuts) refresh(candplace, false);
      continue;
    }
    // The cut between them leaves the cut list.
    if (cuts != nullptr) {
      zlineitem sharedline{};
      sharedline.type = ITEM_LINE;
      makegeomline(&ss, &se, &sharedline.geom);
      // A point within 0.005 of the shared cut lies in its box grown by
      // that, and by what the distance's rounding may add.
      const float m = 0.02f + 1e-6f * (std::fabs(ss.x) + std::fabs(ss.y) + std::fabs(se.x) + std::fabs(se.y));
      const zsize_tag near{std::min(ss.x, se.x) - m, std::max(ss.x, se.x) + m, std::min(ss.y, se.y) - m,
                           std::max(ss.y, se.y) + m};
      auto on = [&](zcoord_tag q) {
        if (q.x >= near.xmin && q.x <= near.xmax && q.y >= near.ymin && q.y <= near.ymax)
          return pointnearitem(q, &sharedline, 0.005f);
        // Outside, or not a number: only the measure itself can tell.
        if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(m)) return false;
        return pointnearitem(q, &sharedline, 0.005f);
      };
      zitemgroup* hit = nullptr;
      const bool indexed = gshortcuts && std::isfinite(m) && starts.first(near, on, &hit);
      for (zitemgroup* g = indexed ? nullptr : *cuts; g != nullptr; g = g->next) {
        zcoord_tag gs, ge;
        firstitemends(g->items, &gs, &ge);
        if (on(gs) && on(ge)) {
          hit = g;
          if (gshortcuts) starts.remove(g);
          break;
        }
      }
      if (hit != nullptr) {
        idelitemlist_impl(&hit->items);
        unlinkitemgroup(hit, cuts);
        freeitemgroup(&hit);
      }
    }
    twins.remove(cand);
    twins.remove(partner);
    if (gshortcuts) refresh(place[partner], false);
    place.erase(partner);
    setboundary(cand, joinedchain);
    unlinkfree(regions, partner);
    twins.add(cand);
    if (gshortcuts) refresh(candplace, true);
  }
}

void orderregions(zpathlist** regions) {
  if (regions == nullptr) return;
  std::vector<zpathlist*> v;
  std::vector<int> edges;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) {
    v.push_back(r);
    edges.push_back(sheetedgeitems(r));
  }
  // Neighbours change places only for a clear difference: widths within the
  // point tolerance keep their order, which a sort by plain comparison of
  // widths would not (that closeness is not transitive).
  auto before = [&](size_t a, size_t b) {
    if (edges[a] != edges[b]) return edges[a] < edges[b];
    return width(v[a]->extent) > width(v[b]->extent) + 0.005f;
  };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t k = 1; k < v.size(); ++k)
      if (before(k, k - 1)) {
        std::swap(v[k], v[k - 1]);
        std::swap(edges[k], edges[k - 1]);
        swapped = true;
      }
  }
  zpathlist** link = regions;
  for (zpathlist* r : v) {
    *link = r;
    link = &r->next;
  }
  *link = nullptr;
}

namespace {

std::vector<zcoord_tag> polyof(const zitem* chain) {
  std::vector<zcoord_tag> v;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag p;
    itemstartpt(i, &p);
    v.push_back(p);
  }
  return v;
}

bool inpoly(const std::vector<zcoord_tag>& poly, zcoord_tag p) {
  bool in = false;
  for (size_t k = 0, l = poly.size() - 1; k < poly.size(); l = k++) {
    const zcoord_tag& a = poly[k];
    const zcoord_tag& b = poly[l];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

// A point inside a closed chain: the middle between the first two
// crossings of a row through the middle of its extent.
bool pointinside(const zitem* chain, zcoord_tag* out) {
  const std::vector<zcoord_tag> poly = polyof(chain);
  if (poly.size() < 3) return false;
  zsize_tag e;
  itemlistextent(chain, &e);
  for (int attempt = 1; attempt < 8; ++attempt) {
    const float y = e.ymin + (e.ymax - e.ymin) * (attempt % 2 == 1 ? 0.5f : 0.5f - 0.07f * attempt);
    std::vector<float> xs;
    for (size_t k = 0, l = poly.size() - 1; k < poly.size(); l = k++) {
      const zcoord_tag& a = poly[k];
      const zcoord_tag& b = poly[l];
      if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2)
      if (xs[k + 1] - xs[k] > 1e-3f) {
        *out = {(xs[k] + xs[k + 1]) / 2, y};
        return true;
      }
  }
  return false;
}

bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

zcoord_tag midofitem(const zitem* i) {
  zcoord_tag m;
  igetmidpt_impl(i, &m);
  return m;
}

// A copy of the cut with its first item's end on the sheet box where it
// meets the sheet's sides, as a new group at the end of the list.
void appendcut(zdoc_tag* doc, const float box[4], const zitem* cut, zitemgroup** cuts) {
  zitemgroup* g = allocitemgroup();
  g->items = icopyitemlist_impl(cut, nullptr);
  zitemtree* s = doc != nullptr && doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "SHEET") : nullptr;
  if (s != nullptr && box != nullptr && g->items != nullptr && g->items->type == ITEM_LINE) {
    const zsize_tag sheet = s->extent;
    zlineitem* first = asline(g->items);
    if (first->geom.endx <= sheet.xmin + 0.005f) first->geom.endx = box[0];
    if (first->geom.endx >= sheet.xmax - 0.005f) first->geom.endx = box[1];
    if (first->geom.endy <= sheet.ymin + 0.005f) first->geom.endy = box[2];
    if (first->geom.endy >= sheet.ymax - 0.005f) first->geom.endy = box[3];
    calcitemlength(first);
  }
  itemlistextent(g->items, &g->extent);
  appenditemgroup(g, cuts);
}

// The cut, or none, that the neck search finds: the boundary opened by
// 10 inwards and grown back by 12.5 crosses the boundary at the mouths of
// the necks narrower than about 20; at each crossing the boundary item (or
// its neighbour where that is nearer) gets a cut from its corner.
zitem* neckcut(zdoc_tag* doc, const zchopparams& p, const zpathlist* region) {
  zitem* shrunk = offsetchaincopy(-10, 1, 1, region->items);
  if (shrunk == nullptr) return nullptr;
  zitem* opened = offsetchaincopy(12.5f, 1, 1, shrunk);
  idelitemlist_impl(&shrunk);
  if (opened == nullptr) return nullptr;
  segmentarcs(&opened, 0.0f, 0.5f);
  zitem* found = nullptr;
  std::vector<const zitem*> items;
  for (const zitem* i = region->items; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  // The opened outline's straight items side by side in one array.
  std::vector<zscanseg> segs;
  for (const zitem* o = opened; o != nullptr; o = o->next) {
    if (o->type != ITEM_LINE) continue;
    const zgeomline& og = asline(o)->geom;
    segs.push_back({og.startx, og.starty, og.endx - og.startx, og.endy - og.starty});
  }
  // The joint: where the opened outline crosses a boundary item.
  zcrossingscan scan(segs, gshortcuts);
  size_t k = 0;
  zcoord_tag joint{};
  for (size_t from = 0; found == nullptr && scan.first(items, from, &k, &joint); from = k + 1) {
    const zitem* b = items[k];
    const zitem* prev = items[(k + n - 1) % n];
    const zitem* next = items[(k + 1) % n];
    const zitem* take = b;
    float bd = 1e30f;
    for (const zitem* c : {prev, b, next}) {
      zcoord_tag s, e;
      itemstartpt(c, &s);
      itemendpt(c, &e);
      const float d = std::min(std::hypot(s.x - joint.x, s.y - joint.y), std::hypot(e.x - joint.x, e.y - joint.y));
      if (d < bd) {
        bd = d;
        take = c;
      }
    }
    size_t at = 0;
    while (items[at] != take) ++at;
    for (size_t step = 0; step < n && itemlength(items[at]) < p.smallradius + 0.005f; ++step) at = (at + 1) % n;
    int thin = 0;
    float other = 0;
    found = findcornercut(doc, p, 500, region, items[at], 3, &thin, &other);
  }
  idelitemlist_impl(&opened);
  return found;
}

}  // namespace

void findthinregions(zdoc_tag* doc, zchopparams* p) {
  freepathlist(&p->thin);
  const float w = p->thinwidth > 0.005f ? p->thinwidth + 0.005f : 19.055f;
  const float limit = std::max(p->thinlength, p->stepx + p->stepy);
  const bool wasok = msgok();
  zpathlist* regions = getwasteregions(doc, 1, w);
  if (wasok) clearmsg();
  zpathlist** tail = &p->thin;
  while (regions != nullptr) {
    zpathlist* r = regions;
    regions = r->next;
    r->next = nullptr;
    bool keep = width(r->extent) < limit && height(r->extent) < limit;
    const zitem* edge = nullptr;
    int edges = 0;
    for (const zitem* i = r->items; i != nullptr && keep; i = i->next)
      if (ashdr(const_cast<zitem*>(i))->typecode == 101) {
        edge = i;
        ++edges;
      }
    keep = keep && edges == 1 && itemlength(edge) < 1.2f * w;
    if (keep) {
      const zcoord_tag m = midofitem(edge);
      float reach = 0;
      for (const zitem* i = r->items; i != nullptr; i = i->next) {
        zcoord_tag s;
        itemstartpt(i, &s);
        const zcoord_tag c = midofitem(i);
        reach = std::max({reach, std::hypot(s.x - m.x, s.y - m.y), std::hypot(c.x - m.x, c.y - m.y)});
      }
      keep = reach > 0.5f * itemlength(edge) + 0.005f && reach < limit - 0.005f;
    }
    if (keep) {
      *tail = r;
      tail = &r->next;
    } else {
      freepathnode(&r);
    }
  }
}

bool pieceinthinregion(const zchopparams& p, const zpathlist* region) {
  if (region == nullptr || region->items == nullptr) return false;
  const std::vector<zcoord_tag> poly = polyof(region->items);
  if (poly.size() < 3) return false;
  for (const zpathlist* t = p.thin; t != nullptr; t = t->next) {
    if (!overlaps(t->extent, region->extent)) continue;
    zcoord_tag q;
    if (pointinside(t->items, &q) && inpoly(poly, q)) return true;
  }
  return false;
}

void cutnecks(zdoc_tag* doc, const zchopparams& p, const float box[4], zpathlist** regions, zitemgroup** cuts) {
  if (regions == nullptr) return;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) {
    mergechain(r->items, 0, 0.005f);
    for (zitem** link = &r->items; *link != nullptr;) {
      if (itemlength(*link) < 0.005f) {
        zitem* gone = *link;
        *link = gone->next;
        gone->next = nullptr;
        ideleteitem_impl(&gone);
      } else {
        link = &(*link)->next;
      }
    }
    itemlistextent(r->items, &r->extent);
    const float w = width(r->extent), h = height(r->extent);
    if (r->items == nullptr) continue;
    const bool thin = std::min(w, h) < p.thinwidth && std::max(w, h) < p.thinlength;
    if (thin) continue;
    zitem* best = nullptr;
    float bestscore = -1e30f;
    // The searches of every item's cut look the boundary up in a grid
    // while it stands (a region left whole by the chopping can be long).
    std::optional<zboundarygrid> grid;
    std::optional<zringscope> ring;
    if (gshortcuts) {
      grid.emplace(r->items);
      ring.emplace(r->items);
    }
    for (const zitem* item = r->items; item != nullptr; item = item->next) {
      int t = 0;
      float other = 0;
      zitem* cut = findcornercut(doc, p, 500, r, item, 2, &t, &other);
      if (cut == nullptr) continue;
      zitem* pa = nullptr;
      zitem* pb = nullptr;
      bool counts = false;
      float score = 0;
      zsize_tag ea, eb;
      if (gshortcuts ? splitextents(r->items, cut, &ea, &eb) : splitbycut(r->items, cut, &pa, &pb)) {
        if (!gshortcuts) {
          itemlistextent(pa, &ea);
          itemlistextent(pb, &eb);
        }
        const float v = std::min(width(ea), width(eb)), u = std::min(height(ea), height(eb));
        score = (h - u) * (w - v);
        const float len = listlength(cut);
        counts = (len < v / 2 || len < u / 2) && len < p.stepx / 2 && len < p.stepy / 2;
      }
      idelitemlist_impl(&pa);
      idelitemlist_impl(&pb);
      if (counts && score > bestscore) {
        idelitemlist_impl(&best);
        best = cut;
        bestscore = score;
      } else {
        idelitemlist_impl(&cut);
      }
    }
    if (best == nullptr || bestscore <= 0.4f * p.stepx * p.stepy) {
      idelitemlist_impl(&best);
      best = neckcut(doc, p, r);
    }
    grid.reset();
    if (best == nullptr) continue;
    zitem* pa = nullptr;
    zitem* pb = nullptr;
    bool take = splitbycut(r->items, best, &pa, &pb);
    ring.reset();
    if (take) {
      zsize_tag ea, eb;
      itemlistextent(pa, &ea);
      itemlistextent(pb, &eb);
      auto small = [&](const zsize_tag& e) { return width(e) < 0.6f * p.stepx && height(e) < 0.6f * p.stepy; };
      take = !small(ea) && !small(eb);
    }
    if (!take) {
      idelitemlist_impl(&pa);
      idelitemlist_impl(&pb);
      idelitemlist_impl(&best);
      continue;
    }
    setboundary(r, pb);
    zpathlist* added = newpathnode();
    setboundary(added, pa);
    added->next = r->next;
    r->next = added;
    appendcut(doc, box, best, cuts);
    idelitemlist_impl(&best);
    // The new region is visited next: a piece may have a neck of its own.
  }
}

zpathlist* copypathlist(const zpathlist* list) {
  zpathlist* head = nullptr;
  zpathlist** tail = &head;
  for (const zpathlist* r = list; r != nullptr; r = r->next) {
    zpathlist* n = newpathnode();
    n->kind = r->kind;
    n->mark = r->mark;
    n->items = icopyitemlist_impl(r->items, nullptr);
    n->extent = r->extent;
    *tail = n;
    tail = &n->next;
  }
  return head;
}

zitemgroup* rubbercuts(zdoc_tag* doc, const zchopparams& p, zpathlist* regions) {
  zitemgroup* cuts = nullptr;
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    itemlistextent(r->items, &r->extent);
    const std::vector<vertex> ring = ringof(r->items);
    if (ring.size() < 3) continue;
    // Positions along the boundary, for the distance between two points.
    std::vector<float> at(ring.size() + 1, 0);
    for (size_t k = 0; k < ring.size(); ++k) {
      const vertex& a = ring[k];
      const vertex& b = ring[(k + 1) % ring.size()];
      at[k + 1] = at[k] + std::hypot(b.x - a.x, b.y - a.y);
    }
    const float perimeter = at.back();
    auto position = [&](zcoord_tag q) {
      size_t e = 0;
      float t = 0;
      if (!locate(ring, q, &e, &t)) return -1.0f;
      return at[e] + t * (at[e + 1] - at[e]);
    };
    for (const zitem* item = r->items; item != nullptr; item = item->next) {
      int thin = 0;
      float other = 0;
      zitem* cut = findcornercut(doc, p, 25, r, item, 2, &thin, &other);
      if (cut == nullptr) continue;
      zcoord_tag s, e;
      chainends(cut, &s, &e);
      const float ps = position(s), pe = position(e);
      bool keep = ps >= 0 && pe >= 0;
      if (keep) {
        const float lo = std::min(ps, pe), hi = std::max(ps, pe);
        const float along = std::min(hi - lo, perimeter - (hi - lo));
        keep = std::hypot(e.x - s.x, e.y - s.y) * 12 <= along;
        if (!keep) {
          // A keyhole cut between the two ends lets it stand.
          for (size_t k = 0; k < ring.size() && !keep; ++k)
            if (ring[k].rule == 99) {
              const float m = (at[k] + at[k + 1]) / 2;
              const bool between = m > lo && m < hi;
              keep = (hi - lo <= perimeter - (hi - lo)) ? between : !between;
            }
        }
      }
      if (!keep) {
        idelitemlist_impl(&cut);
        continue;
      }
      zitemgroup* g = allocitemgroup();
      g->items = cut;
      itemlistextent(cut, &g->extent);
      appenditemgroup(g, &cuts);
    }
  }
  return cuts;
}

zitemgroup* chopforrubber(zdoc_tag* doc, const zpathlist* regions) {
  zchopparams p{};
  p.stepx = p.stepy = 20;
  p.thinwidth = 10;
  p.thinlength = 30;
  p.corneroffset = 0;
  p.smallradius = 5.1f;
  zpathlist* copy = copypathlist(regions);
  findthinregions(doc, &p);
  zitemgroup* cuts = rubbercuts(doc, p, copy);
  freepathlist(&p.thin);
  freepathlist(&copy);
  return cuts;
}

bool splitboundarybycut(const zitem* boundary, const zitem* cut, zitem** pa, zitem** pb) {
  return splitbycut(boundary, cut, pa, pb);
}

bool locateonring(const std::vector<zcoord_tag>& ring, zcoord_tag p, bool indexed, size_t* side, float* along) {
  zringcache c;
  for (const zcoord_tag& q : ring) c.ring.push_back({q.x, q.y, 0});
  if (c.ring.size() < 3) return false;
  setupring(&c);
  return indexed && c.indexed() ? locatebytree(&c, p, side, along) : locate(c.ring, p, side, along, c.bound);
}
