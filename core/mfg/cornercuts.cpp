#include "core/mfg/cornercuts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/chop.h"
#include "core/mfg/loops.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int16_t kCutRule = 96;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE && asline(i)->geom.radius < 0; }
bool isarc(const zitem* i) { return i != nullptr && i->type == ITEM_LINE && asline(i)->geom.radius >= 0; }
int16_t ruleof(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

zcoord_tag startof(const zitem* i) {
  zcoord_tag p;
  itemstartpt(i, &p);
  return p;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag p;
  itemendpt(i, &p);
  return p;
}

float dist(zcoord_tag a, zcoord_tag b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Unit tangent of a line or arc at its start (0) or end (1).
zcoord_tag tangent(const zitem* i, int atend) {
  const zgeomline& g = asline(i)->geom;
  if (g.radius < 0) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    if (l <= 0) return {1, 0};
    return {(g.endx - g.startx) / l, (g.endy - g.starty) / l};
  }
  const zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  const float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float r = std::hypot(rx, ry);
  if (r <= 0) return {1, 0};
  // Counter-clockwise travel for a positive sweep.
  return g.sweep >= 0 ? zcoord_tag{-ry / r, rx / r} : zcoord_tag{ry / r, -rx / r};
}

// The foot of the point on a straight item and its position along it.
zcoord_tag footonline(const zitem* i, zcoord_tag p, float* along) {
  const zgeomline& g = asline(i)->geom;
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0 ? ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l2 : 0;
  if (along != nullptr) *along = t * std::sqrt(l2);
  t = std::clamp(t, 0.0f, 1.0f);
  return {g.startx + t * dx, g.starty + t * dy};
}

// The straight items of one boundary in cells of a uniform grid, each
// item in every cell its box touches; the items keep their place in the
// chain, which settles ties as the walk along the chain would.
//
// A grid can be carried over to the larger piece of a split of its
// boundary: the items the piece took over keep their slots (and cells)
// with their new places, the others' slots are emptied (a null item), and
// the piece's new items get slots of their own, listed in cells of their
// own (extra). Until then slot and place are the same.
struct zgrid {
  const zitem* boundary = nullptr;
  bool edge = false;  // the boundary holds a sheet-edge item
  zsize_tag inner{1e30f, -1e30f, 1e30f, -1e30f};  // the box of the items off the sheet edge (or more)
  std::vector<const zitem*> items;  // by slot
  std::vector<zsize_tag> boxes;
  zcelllists cells;
  // Carried over: each slot's place in the chain, the slot at each place,
  // the new items' slots and their cells, the sheet-edge items and the
  // items in all.
  bool carried = false;
  std::vector<uint32_t> place, slotat, added;
  std::vector<char> sheetedge;
  zcelllists extra;
  size_t edges = 0, live = 0;
  uint32_t placeof(uint32_t k) const { return carried ? place[k] : k; }
  // Every item in the cell, once a slot.
  template <typename F>
  void eachincell(size_t c, F f) const {
    for (uint32_t k : cells[c])
      if (!carried || items[k] != nullptr) f(k);
    if (carried)
      for (uint32_t a : extra[c])
        if (items[added[a]] != nullptr) f(added[a]);
  }
  std::vector<uint32_t> seen;
  // Each item's first and last cell column and row, while the cells are
  // filled (the filling passes over the items twice).
  std::vector<int> spans;
  uint32_t stamp = 0;
  float x0 = 0, y0 = 0, size = 1;
  int nx = 0, ny = 0;
  // Bounds on the feet footonline can give on the items off the sheet
  // edge, made with the first search that asks for them.
  bool feetbound = false;
  float footxlo = 1e30f, footxhi = -1e30f, footylo = 1e30f, footyhi = -1e30f;
  void boundfeet();
  // An item off the sheet edge taken into the bounds.
  void addinner(const zsize_tag& b) {
    inner.xmin = std::min(inner.xmin, b.xmin);
    inner.xmax = std::max(inner.xmax, b.xmax);
    inner.ymin = std::min(inner.ymin, b.ymin);
    inner.ymax = std::max(inner.ymax, b.ymax);
  }
  void addfeet(const zgeomline& l);
  int cellx(float x) const { return gridcell(x, x0, size, nx); }
  int celly(float y) const { return gridcell(y, y0, size, ny); }
  // For a searched cell row (column) the next cell from a given one on
  // that holds an item, or nx (ny): a search far out steps over the empty
  // cells at once. Made with the first search that reaches so far.
  std::vector<int> rownext, colnext;
  bool empty(int x, int y) const {
    const size_t c = static_cast<size_t>(y) * nx + x;
    const zcelllists::range r = cells[c];
    if (r.b != r.e) return false;
    if (!carried) return true;
    const zcelllists::range e = extra[c];
    return e.b == e.e;
  }
  void makenext() {
    if (!rownext.empty()) return;
    rownext.assign(static_cast<size_t>(ny) * (nx + 1), nx);
    colnext.assign(static_cast<size_t>(nx) * (ny + 1), ny);
    for (int y = 0; y < ny; ++y) {
      int* row = &rownext[static_cast<size_t>(y) * (nx + 1)];
      for (int x = nx; x-- > 0;) row[x] = empty(x, y) ? row[x + 1] : x;
    }
    for (int x = 0; x < nx; ++x) {
      int* col = &colnext[static_cast<size_t>(x) * (ny + 1)];
      for (int y = ny; y-- > 0;) col[y] = empty(x, y) ? col[y + 1] : y;
    }
  }
  // The first cell of the row (column) from x (y) on holding an item.
  int nextinrow(int y, int x) const { return rownext[static_cast<size_t>(y) * (nx + 1) + x]; }
  int nextincol(int x, int y) const { return colnext[static_cast<size_t>(x) * (ny + 1) + y]; }
  // A new query: every item counted once.
  void next() {
    if (++stamp == 0) {
      std::fill(seen.begin(), seen.end(), 0);
      stamp = 1;
    }
  }
  bool first(uint32_t k) {
    if (seen[k] == stamp) return false;
    seen[k] = stamp;
    return true;
  }
  // Emptied for another boundary, keeping the room its arrays took.
  void recycle() {
    std::vector<const zitem*> i = std::move(items);
    std::vector<zsize_tag> b = std::move(boxes);
    std::vector<uint32_t> s = std::move(seen);
    std::vector<int> r = std::move(rownext), c = std::move(colnext), sp = std::move(spans);
    zcelllists l = std::move(cells), x = std::move(extra);
    std::vector<uint32_t> pl = std::move(place), sa = std::move(slotat), ad = std::move(added);
    std::vector<char> se = std::move(sheetedge);
    *this = zgrid{};
    spans = std::move(sp);
    extra = std::move(x);
    pl.clear();
    sa.clear();
    ad.clear();
    se.clear();
    place = std::move(pl);
    slotat = std::move(sa);
    added = std::move(ad);
    sheetedge = std::move(se);
    i.clear();
    b.clear();
    r.clear();
    c.clear();
    items = std::move(i);
    boxes = std::move(b);
    seen = std::move(s);
    rownext = std::move(r);
    colnext = std::move(c);
    cells = std::move(l);
  }
};

// A foot start + u * (end - start) with u in [0, 1], in float: between the
// start and start + (end - start), whichever way the item runs, as
// rounding keeps order.
void footrange(float start, float end, float* lo, float* hi) {
  const float far = start + (end - start);
  *lo = std::min(start, far);
  *hi = std::max(start, far);
}

void zgrid::addfeet(const zgeomline& l) {
  float lo, hi;
  footrange(l.startx, l.endx, &lo, &hi);
  footxlo = std::min(footxlo, lo);
  footxhi = std::max(footxhi, hi);
  footrange(l.starty, l.endy, &lo, &hi);
  footylo = std::min(footylo, lo);
  footyhi = std::max(footyhi, hi);
}

void zgrid::boundfeet() {
  if (feetbound) return;
  feetbound = true;
  for (const zitem* i : items)
    if (i != nullptr && ruleof(i) != 14) addfeet(asline(i)->geom);
}

zgrid* gactivegrid = nullptr;
// A grid carried over to a split's piece, waiting for its adoption.
std::unique_ptr<zgrid> gcarriedgrid;
// The last grid given up, kept for the next one: a chopping turn makes one
// for each boundary it searches, and taking fresh memory every time cost
// more than filling it.
std::unique_ptr<zgrid> gsparegrid;
// Far rings of a search step over empty cells and passed-over stretches
// (off: every cell visited, as a check).
bool gfarskips = true;
zcutfootprint* gfootprint = nullptr;

void noteused(const zitem* i) {
  if (gfootprint != nullptr && i != nullptr) gfootprint->used.push_back(i);
}
void notebox(float x0, float x1, float y0, float y1) {
  if (gfootprint != nullptr)
    gfootprint->boxes.push_back({std::min(x0, x1) - 0.02f, std::max(x0, x1) + 0.02f, std::min(y0, y1) - 0.02f,
                                 std::max(y0, y1) + 0.02f});
}
void notewhole() {
  if (gfootprint != nullptr) gfootprint->whole = true;
}
// Items next to each other in the chain keep their order when the chain
// is split and begun elsewhere, unless one is its last and the other its
// first.
bool chainneighbours(const zitem* a, const zitem* b) { return a->next == b || b->next == a; }
// A nearest item search's answer: the best item, those as near as it, and
// the disc that held them.
void notenearest(zcoord_tag p, const zitem* best, float d, const std::vector<const zitem*>& ties) {
  if (gfootprint == nullptr) return;
  if (best == nullptr || !std::isfinite(d)) {
    notewhole();
    return;
  }
  noteused(best);
  for (const zitem* t : ties) {
    if (t == best) continue;
    if (!chainneighbours(best, t)) notewhole();
    noteused(t);
  }
  notebox(p.x - d, p.x + d, p.y - d, p.y + d);
}

zgrid* gridfor(const zitem* boundary) {
  return gactivegrid != nullptr && gactivegrid->boundary == boundary && gactivegrid->nx > 0 ? gactivegrid : nullptr;
}

struct zanycell {
  bool operator()(float, float, float, float) const { return true; }
};

// The first of the items nearest to the point among those the filter
// passes (the filter sees the item and its foot), its distance, and every
// item as near. cellok(x0, x1, y0, y1) may pass over a cell when no item
// the filter passes can have its foot inside it.
template <typename Filter, typename CellOk = zanycell>
const zitem* nearestingrid(zgrid* g, zcoord_tag p, Filter pass, float* dist_out = nullptr,
                           std::vector<const zitem*>* ties = nullptr, CellOk cellok = CellOk()) {
  // No distance to such a point is below any other: none is nearest.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
  g->next();
  const zitem* best = nullptr;
  uint32_t bestk = 0;
  float bd = 1e30f;
  if (ties != nullptr) ties->clear();
  const int cx = g->cellx(p.x), cy = g->celly(p.y);
  std::vector<std::pair<int, int>> sa, sb, todo;
  auto visit = [&](int x, int y) {
    if (g->empty(x, y)) return;
    if (!cellok(g->x0 + x * g->size, g->x0 + (x + 1) * g->size, g->y0 + y * g->size, g->y0 + (y + 1) * g->size)) return;
    g->eachincell(static_cast<size_t>(y) * g->nx + x, [&](uint32_t k) {
      if (!g->first(k)) return;
      const zitem* i = g->items[k];
      const zcoord_tag foot = footonline(i, p, nullptr);
      if (!pass(i, foot)) return;
      const float d = dist(foot, p);
      if (ties != nullptr) {
        if (d < bd) ties->clear();
        if (d <= bd) ties->push_back(i);
      }
      const uint32_t at = g->placeof(k);
      if (d < bd || (d == bd && at < bestk)) {
        bd = d;
        best = i;
        bestk = at;
      }
    });
  };
  for (int ring = 0;; ++ring) {
    // Cells of this ring lie at least this far from the point.
    if (best != nullptr && ring > 0) {
      const float inx = std::min(p.x - (g->x0 + cx * g->size), g->x0 + (cx + 1) * g->size - p.x);
      const float iny = std::min(p.y - (g->y0 + cy * g->size), g->y0 + (cy + 1) * g->size - p.y);
      const float reach = (ring - 1) * g->size + std::max(0.0f, std::min(inx, iny));
      if (reach > bd * 1.001f + 0.001f) break;
    }
    if (ring == 0) {
      visit(cx, cy);
      continue;
    }
    // The rings before this one held the whole grid.
    if (cx - (ring - 1) <= 0 && cy - (ring - 1) <= 0 && cx + (ring - 1) >= g->nx - 1 && cy + (ring - 1) >= g->ny - 1)
      break;
    const int xlo = cx - ring, xhi = cx + ring, ylo = cy - ring, yhi = cy + ring;
    if constexpr (!std::is_same_v<CellOk, zanycell>) {
      // No cell from this ring outwards can hold a foot the filter passes:
      // the cells left lie in four blocks, and a block the test passes
      // over holds no cell it would take (the test is linear in the
      // corners, and a block's nearest corner is one of its cells').
      auto block = [&](int bx0, int bx1, int by0, int by1) {
        bx0 = std::max(bx0, 0);
        bx1 = std::min(bx1, g->nx - 1);
        by0 = std::max(by0, 0);
        by1 = std::min(by1, g->ny - 1);
        return bx0 > bx1 || by0 > by1 ||
               !cellok(g->x0 + bx0 * g->size, g->x0 + (bx1 + 1) * g->size, g->y0 + by0 * g->size,
                       g->y0 + (by1 + 1) * g->size);
      };
      if (block(0, g->nx - 1, 0, ylo) && block(0, g->nx - 1, yhi, g->ny - 1) && block(0, xlo, ylo + 1, yhi - 1) &&
          block(xhi, g->nx - 1, ylo + 1, yhi - 1))
        break;
    }
    const int x0 = std::max(xlo, 0), x1 = std::min(xhi, g->nx - 1);
    // Empty cells hold nothing to visit: far rings step over them (in
    // the same order for the cells that hold items).
    if (ring < 3 || !gfarskips) {
      if (ylo >= 0)
        for (int x = x0; x <= x1; ++x) visit(x, ylo);
      if (yhi < g->ny)
        for (int x = x0; x <= x1; ++x) visit(x, yhi);
      // Once the ring is wider than the grid it has no sides left in it.
      if (xlo >= 0 || xhi < g->nx)
        for (int y = std::max(ylo + 1, 0); y <= std::min(yhi - 1, g->ny - 1); ++y) {
          if (xlo >= 0) visit(xlo, y);
          if (xhi < g->nx) visit(xhi, y);
        }
      continue;
    }
    g->makenext();
    // A stretch of a side that the cell test passes over as a whole holds
    // no cell it would take (as for the blocks): sides are halved down to
    // short stretches or ones passed over, kept in order along the side.
    auto stretches = [&](bool row, int at, int a, int b, std::vector<std::pair<int, int>>* out) {
      out->clear();
      if (a > b) return;
      if constexpr (std::is_same_v<CellOk, zanycell>) {
        out->push_back({a, b});
      } else {
        todo.assign(1, {a, b});
        while (!todo.empty()) {
          const auto [lo, hi] = todo.back();
          todo.pop_back();
          const bool ok = row ? cellok(g->x0 + lo * g->size, g->x0 + (hi + 1) * g->size, g->y0 + at * g->size,
                                       g->y0 + (at + 1) * g->size)
                              : cellok(g->x0 + at * g->size, g->x0 + (at + 1) * g->size, g->y0 + lo * g->size,
                                       g->y0 + (hi + 1) * g->size);
          if (!ok) continue;
          if (hi - lo < 8) {
            out->push_back({lo, hi});
            continue;
          }
          const int mid = lo + (hi - lo) / 2;
          todo.push_back({mid + 1, hi});
          todo.push_back({lo, mid});
        }
      }
    };
    for (int y : {ylo, yhi}) {
      if (y < 0 || y >= g->ny) continue;
      stretches(true, y, x0, x1, &sa);
      for (const auto& [a, b] : sa)
        for (int x = g->nextinrow(y, a); x <= b; x = g->nextinrow(y, x + 1)) visit(x, y);
    }
    if (xlo >= 0 || xhi < g->nx) {
      const int y0 = std::max(ylo + 1, 0), y1 = std::min(yhi - 1, g->ny - 1);
      sa.clear();
      sb.clear();
      if (xlo >= 0) stretches(false, xlo, y0, y1, &sa);
      if (xhi < g->nx) stretches(false, xhi, y0, y1, &sb);
      // The cell holding an item from y on within the stretches, or none.
      auto nextfrom = [&](const std::vector<std::pair<int, int>>& st, size_t* i, int x, int y) {
        for (; *i < st.size(); ++*i) {
          if (st[*i].second < y) continue;
          const int n = g->nextincol(x, std::max(y, st[*i].first));
          if (n <= st[*i].second) return n;
        }
        return INT_MAX;
      };
      size_t ia = 0, ib = 0;
      for (int y = y0;;) {
        const int ya = nextfrom(sa, &ia, xlo, y), yb = nextfrom(sb, &ib, xhi, y);
        const int at = std::min(ya, yb);
        if (at > y1) break;
        if (ya == at) visit(xlo, at);
        if (yb == at) visit(xhi, at);
        y = at + 1;
      }
    }
  }
  if (dist_out != nullptr) *dist_out = bd;
  return best;
}

const zitem* nearestitem(const zitem* boundary, zcoord_tag p) {
  std::vector<const zitem*> ties;
  std::vector<const zitem*>* t = gfootprint != nullptr ? &ties : nullptr;
  const zitem* best = nullptr;
  float bd = 1e30f;
  if (zgrid* g = gridfor(boundary)) {
    best = nearestingrid(g, p, [](const zitem*, zcoord_tag) { return true; }, &bd, t);
  } else {
    for (const zitem* i = boundary; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      // The item's box farther off than the best so far: no nearer foot.
      const zgeomline& g = asline(i)->geom;
      const float bx = std::max({std::min(g.startx, g.endx) - p.x, p.x - std::max(g.startx, g.endx), 0.0f});
      const float by = std::max({std::min(g.starty, g.endy) - p.y, p.y - std::max(g.starty, g.endy), 0.0f});
      if (bx > bd || by > bd) continue;
      const float d = dist(footonline(i, p, nullptr), p);
      if (t != nullptr) {
        if (d < bd) t->clear();
        if (d <= bd) t->push_back(i);
      }
      if (d < bd) {
        bd = d;
        best = i;
      }
    }
  }
  notenearest(p, best, bd, ties);
  return best;
}

// Crossing of two straight segments as parameters of each.
bool crossing(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d, float* t, float* u) {
  const float rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const float den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-12f) return false;
  const float wx = c.x - a.x, wy = c.y - a.y;
  *t = (wx * sy - wy * sx) / den;
  *u = (wx * ry - wy * rx) / den;
  return true;
}

zitem* cutline(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = kCutRule;
  return l;
}

void setend(zitem* i, zcoord_tag p) {
  zlineitem* l = asline(i);
  l->geom.endx = p.x;
  l->geom.endy = p.y;
  calcitemlength(l);
}
void setstart(zitem* i, zcoord_tag p) {
  zlineitem* l = asline(i);
  l->geom.startx = p.x;
  l->geom.starty = p.y;
  calcitemlength(l);
}

zcoord_tag pointalong(const zitem* i, float d) {
  const zgeomline& g = asline(i)->geom;
  const float l = itemlength(i);
  const float f = l > 0 ? d / l : 0;
  return {g.startx + f * (g.endx - g.startx), g.starty + f * (g.endy - g.starty)};
}

const zitem* successor(const zitem* boundary, const zitem* i) { return i->next != nullptr ? i->next : boundary; }

bool edgeregion(const zitem* boundary) {
  if (gactivegrid != nullptr && gactivegrid->boundary == boundary) return gactivegrid->edge;
  for (const zitem* i = boundary; i != nullptr; i = i->next)
    if (ruleof(i) == 14) return true;
  return false;
}

}  // namespace

namespace {

// The straight items of the boundary with their boxes, the box of them
// all and whether every box is finite.
template <typename Each>
bool gridboxes(Each each, zgrid* g, zsize_tag* all) {
  bool finite = true;
  each([&](const zitem* i) {
    g->edge = g->edge || ruleof(i) == 14;
    if (!isline(i)) return;
    const zgeomline& l = asline(i)->geom;
    const zsize_tag b{std::min(l.startx, l.endx), std::max(l.startx, l.endx), std::min(l.starty, l.endy),
                      std::max(l.starty, l.endy)};
    finite = finite && std::isfinite(b.xmin) && std::isfinite(b.xmax) && std::isfinite(b.ymin) && std::isfinite(b.ymax);
    g->items.push_back(i);
    g->boxes.push_back(b);
    if (ruleof(i) != 14) g->addinner(b);
    all->xmin = std::min(all->xmin, b.xmin);
    all->xmax = std::max(all->xmax, b.xmax);
    all->ymin = std::min(all->ymin, b.ymin);
    all->ymax = std::max(all->ymax, b.ymax);
  });
  return finite;
}

// Short boundaries, and damaged ones, are walked as they are.
bool gridworthwhile(bool finite, size_t items) { return finite && items >= 64; }

template <typename Each>
bool suitsgrid(Each each) {
  zboundarygrid::zsuit s;
  each([&](const zitem* i) { s.add(i); });
  return s.suits();
}

// The boundary's items in chain order, from the chain or from a list of them.
auto chainwalk(const zitem* boundary) {
  return [boundary](auto f) {
    for (const zitem* i = boundary; i != nullptr; i = i->next) f(i);
  };
}
auto listwalk(const std::vector<const zitem*>& items) {
  return [&items](auto f) {
    for (const zitem* i : items) f(i);
  };
}

}  // namespace

void zboundarygrid::zsuit::add(const zitem* i) {
  if (!isline(i)) return;
  const zgeomline& l = asline(i)->geom;
  finite_ = finite_ && std::isfinite(std::min(l.startx, l.endx)) && std::isfinite(std::max(l.startx, l.endx)) &&
            std::isfinite(std::min(l.starty, l.endy)) && std::isfinite(std::max(l.starty, l.endy));
  ++n_;
}
bool zboundarygrid::zsuit::suits() const { return gridworthwhile(finite_, n_); }

bool zboundarygrid::suits(const zitem* boundary) { return suitsgrid(chainwalk(boundary)); }
bool zboundarygrid::suits(const std::vector<const zitem*>& items) { return suitsgrid(listwalk(items)); }

namespace {

// The carried grid still lists the boundary's items in chain order.
bool carriedmatches(const zgrid* g, const zitem* boundary, const std::vector<const zitem*>& items) {
  if (g == nullptr || !g->carried || g->boundary != boundary || items.size() != g->live) return false;
  for (size_t j = 0; j < items.size(); ++j)
    if (g->items[g->slotat[j]] != items[j]) return false;
  return true;
}

void sparegrid(zgrid* g) {
  g->recycle();
  gsparegrid.reset(g);
}

}  // namespace

bool zboundarygrid::sheetedge() const { return gactivegrid != nullptr && gactivegrid->edge; }

// A carried grid holds nothing but finite straight items.
bool zboundarygrid::worthwhile() const {
  return gactivegrid != nullptr && gactivegrid->carried && gridworthwhile(true, gactivegrid->live);
}

void zboundarygrid::dropcarried() {
  if (gcarriedgrid != nullptr) sparegrid(gcarriedgrid.release());
}

bool zboundarygrid::carry(size_t count, const std::vector<const zitem*>& items, const std::vector<int32_t>& from) {
  zgrid* g = gactivegrid;
  if (g == nullptr || g->nx == 0 || items.size() != from.size() || items.empty()) return false;
  gactivegrid = nullptr;
  const size_t slots = g->items.size();
  bool ok = (g->carried ? g->live : slots) == count;
  if (ok && !g->carried) {
    g->place.resize(slots);
    g->slotat.resize(slots);
    g->sheetedge.resize(slots);
    for (uint32_t k = 0; k < slots; ++k) {
      g->place[k] = g->slotat[k] = k;
      g->sheetedge[k] = ruleof(g->items[k]) == 14;
    }
    g->added.clear();
    g->carried = true;
  }
  // Emptied slots slow every search down, and new items in cells of
  // their own the carrying: past an eighth a fresh grid is made.
  ok = ok && slots < items.size() + items.size() / 8 + 16 && g->added.size() < items.size() / 8 + 16;
  std::vector<uint32_t> slotat;
  if (ok) {
    for (size_t p = 0; p < count; ++p) g->items[g->slotat[p]] = nullptr;
    slotat.resize(items.size());
    g->edges = 0;
    const float xhi = g->x0 + g->nx * g->size, yhi = g->y0 + g->ny * g->size;
    for (size_t j = 0; j < items.size() && ok; ++j) {
      const int32_t f = from[j];
      uint32_t k;
      if (f >= 0) {
        ok = static_cast<size_t>(f) < count && g->items[g->slotat[f]] == nullptr;
        if (!ok) break;
        k = g->slotat[f];
        g->items[k] = items[j];
      } else {
        const zitem* i = items[j];
        ok = isline(i);
        if (!ok) break;
        const zgeomline& l = asline(i)->geom;
        const zsize_tag b{std::min(l.startx, l.endx), std::max(l.startx, l.endx), std::min(l.starty, l.endy),
                          std::max(l.starty, l.endy)};
        // Inside the grid's cells, as every item of a grid made afresh
        // (so finite too).
        ok = b.xmin >= g->x0 && b.xmax <= xhi && b.ymin >= g->y0 && b.ymax <= yhi;
        if (!ok) break;
        k = static_cast<uint32_t>(g->items.size());
        g->items.push_back(i);
        g->boxes.push_back(b);
        g->place.push_back(0);
        g->seen.push_back(0);
        const bool sheet = ruleof(i) == 14;
        g->sheetedge.push_back(sheet);
        g->added.push_back(k);
        if (!sheet) {
          g->addinner(b);
          if (g->feetbound) g->addfeet(l);
        }
      }
      g->place[k] = static_cast<uint32_t>(j);
      slotat[j] = k;
      g->edges += g->sheetedge[k];
    }
  }
  if (!ok) {
    sparegrid(g);
    return false;
  }
  g->slotat = std::move(slotat);
  g->live = items.size();
  g->boundary = items[0];
  g->edge = g->edges != 0;
  // The new items' cells; the steps over empty cells are made again.
  g->extra.build(static_cast<size_t>(g->nx) * g->ny, static_cast<uint32_t>(g->added.size()), [&](uint32_t a, auto add) {
    const zsize_tag& b = g->boxes[g->added[a]];
    for (int y = g->celly(b.ymin); y <= g->celly(b.ymax); ++y)
      for (int x = g->cellx(b.xmin); x <= g->cellx(b.xmax); ++x) add(static_cast<size_t>(y) * g->nx + x);
  });
  g->rownext.clear();
  g->colnext.clear();
  dropcarried();
  gcarriedgrid.reset(g);
  return true;
}

zboundarygrid::zboundarygrid(const zitem* boundary, const std::vector<const zitem*>* items, bool adopt) {
  if (adopt && items != nullptr && carriedmatches(gcarriedgrid.get(), boundary, *items)) {
    if (gactivegrid != nullptr) sparegrid(gactivegrid);
    gactivegrid = gcarriedgrid.release();
    active_ = adopted_ = true;
    return;
  }
  dropcarried();
  zgrid* g = gsparegrid != nullptr ? gsparegrid.release() : new zgrid;
  g->boundary = boundary;
  zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
  const bool finite = items != nullptr ? gridboxes(listwalk(*items), g, &all) : gridboxes(chainwalk(boundary), g, &all);
  const size_t n = g->items.size();
  if (gridworthwhile(finite, n)) {
    const float w = std::max(all.xmax - all.xmin, 1e-3f), h = std::max(all.ymax - all.ymin, 1e-3f);
    g->size = std::max(std::sqrt(w * h / static_cast<float>(n)), std::max(w, h) / 1024);
    g->x0 = all.xmin;
    g->y0 = all.ymin;
    g->nx = std::max(1, static_cast<int>(std::ceil(w / g->size)));
    g->ny = std::max(1, static_cast<int>(std::ceil(h / g->size)));
    g->spans.resize(4 * n);
    for (size_t k = 0; k < n; ++k) {
      const zsize_tag& b = g->boxes[k];
      int* sp = &g->spans[4 * k];
      sp[0] = g->cellx(b.xmin);
      sp[1] = g->cellx(b.xmax);
      sp[2] = g->celly(b.ymin);
      sp[3] = g->celly(b.ymax);
    }
    g->cells.build(static_cast<size_t>(g->nx) * g->ny, static_cast<uint32_t>(n), [&](uint32_t k, auto add) {
      const int* sp = &g->spans[4 * static_cast<size_t>(k)];
      for (int y = sp[2]; y <= sp[3]; ++y)
        for (int x = sp[0]; x <= sp[1]; ++x) add(static_cast<size_t>(y) * g->nx + x);
    });
    g->seen.assign(n, 0);
    active_ = true;
  }
  if (gactivegrid != nullptr) {
    gactivegrid->recycle();
    gsparegrid.reset(gactivegrid);
  }
  gactivegrid = g;
}

bool boundarygridnear(const zitem* boundary, zcoord_tag p, float r, std::vector<uint32_t>* places, size_t* count) {
  zgrid* g = gridfor(boundary);
  if (g == nullptr || !std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  places->clear();
  *count = g->carried ? g->live : g->items.size();
  g->next();
  for (int y = g->celly(p.y - r); y <= g->celly(p.y + r); ++y)
    for (int x = g->cellx(p.x - r); x <= g->cellx(p.x + r); ++x)
      g->eachincell(static_cast<size_t>(y) * g->nx + x, [&](uint32_t k) {
        if (g->first(k)) places->push_back(g->placeof(k));
      });
  return true;
}

zfootprintscope::zfootprintscope(zcutfootprint* footprint) { gfootprint = footprint; }
zfootprintscope::~zfootprintscope() { gfootprint = nullptr; }

void setgridfarskips(bool on) { gfarskips = on; }

zboundarygrid::~zboundarygrid() {
  if (gactivegrid != nullptr) {
    gactivegrid->recycle();
    gsparegrid.reset(gactivegrid);
  }
  gactivegrid = nullptr;
}

bool cutinthinregion(const zchopparams& params, const zitem* cut) {
  if (params.thin == nullptr || cut == nullptr) return false;
  const float half = listlength(cut) / 2;
  float along = 0;
  zcoord_tag mid = startof(cut);
  for (const zitem* i = cut; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    if (along + l >= half) {
      mid = pointalong(i, half - along);
      break;
    }
    along += l;
  }
  for (const zpathlist* t = params.thin; t != nullptr; t = t->next) {
    if (mid.x < t->extent.xmin - 0.005f || mid.x > t->extent.xmax + 0.005f || mid.y < t->extent.ymin - 0.005f ||
        mid.y > t->extent.ymax + 0.005f)
      continue;
    // Winding of the point against the closed chain.
    bool in = false;
    for (const zitem* i = t->items; i != nullptr; i = i->next) {
      const zcoord_tag a = startof(i), b = endof(i);
      if ((a.y > mid.y) != (b.y > mid.y) && mid.x < a.x + (mid.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    if (in) return true;
  }
  return false;
}


void snaptoaxis(zcoord_tag* d) {
  if (std::fabs(d->x) > std::fabs(d->y) - 0.00001f) {
    d->x = d->x >= 0 ? 1.0f : -1.0f;
    d->y = 0;
  } else {
    d->y = d->y >= 0 ? 1.0f : -1.0f;
    d->x = 0;
  }
}

// The cells of the segment's box in bands across its longer axis, from
// its start on, until the nearest crossing found lies before the next
// band: a long cut across a large region meets the boundary after a few
// cells, and the rest of its box cannot hold a nearer crossing. Gives the
// nearest crossing (and its item) the search over the whole box would;
// false when two items cross at that distance, whose order only the whole
// box's walk settles.
template <typename Consider>
bool marchtrim(zgrid* g, zcoord_tag a, zcoord_tag b, float len, float sx0, float sx1, float sy0, float sy1,
               Consider consider, float* best, const zitem** bestitem) {
  const bool alongx = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
  const float du = alongx ? b.x - a.x : b.y - a.y;
  if (!(std::fabs(du) > 0.0f) || !(len > 0.0f)) return false;
  const float au = alongx ? a.x : a.y, av = alongx ? a.y : a.x, bv = alongx ? b.y : b.x;
  const float u0 = alongx ? g->x0 : g->y0;
  const int nu = alongx ? g->nx : g->ny;
  const float ulo = alongx ? sx0 : sy0, uhi = alongx ? sx1 : sy1;
  const float vlo = alongx ? sy0 : sx0, vhi = alongx ? sy1 : sx1;
  auto ucell = [&](float u) { return alongx ? g->cellx(u) : g->celly(u); };
  auto vcell = [&](float v) { return alongx ? g->celly(v) : g->cellx(v); };
  // Room for the rounding of a crossing point, of an item's box and of the
  // cell a coordinate falls in.
  const float slack = 0.01f + 1e-3f * g->size +
                      1e-5f * (std::fabs(u0) + std::fabs(au) + std::fabs(av) + std::fabs(bv) + std::fabs(uhi) +
                               std::fabs(ulo) + static_cast<float>(nu) * g->size);
  const bool rising = du > 0.0f;
  const int first = rising ? ucell(ulo) : ucell(uhi), last = rising ? ucell(uhi) : ucell(ulo);
  const int from = rising ? std::max(first, ucell(au - slack)) : std::min(first, ucell(au + slack));
  int ties = 0;
  float tied = 1e30f;
  // consider keeps the first of equal distances: how many are as near.
  auto note = [&](const zitem* i) {
    const zitem* had = *bestitem;
    const float d = consider(i);
    if (*bestitem != had) {
      ties = 1;
      tied = *best;
    } else if (d == tied && d >= 0.0f) {
      ++ties;
    }
  };
  g->next();
  for (int c = from;; c += rising ? 1 : -1) {
    // The band's stretch of the longer axis, the shorter axis's stretch
    // the segment sweeps over it, and its cells.
    const float blo = c == 0 ? -1e30f : u0 + static_cast<float>(c) * g->size;
    const float bhi = c == nu - 1 ? 1e30f : u0 + static_cast<float>(c + 1) * g->size;
    const float p0 = std::max(blo - slack, ulo), p1 = std::min(bhi + slack, uhi);
    if (p0 <= p1) {
      const float t0 = (p0 - au) / du, t1 = (p1 - au) / du;
      const float w0 = av + (bv - av) * std::clamp(t0, 0.0f, 1.0f), w1 = av + (bv - av) * std::clamp(t1, 0.0f, 1.0f);
      const float q0 = std::max(std::min(w0, w1) - slack, vlo), q1 = std::min(std::max(w0, w1) + slack, vhi);
      if (q0 <= q1)
        for (int v = vcell(q0); v <= vcell(q1); ++v) {
          const size_t cell = alongx ? static_cast<size_t>(v) * g->nx + c : static_cast<size_t>(c) * g->nx + v;
          g->eachincell(cell, [&](uint32_t k) {
            if (g->first(k)) note(g->items[k]);
          });
        }
    }
    if (c == last) break;
    // A crossing not yet met lies beyond this band.
    const float edge = rising ? bhi - slack : blo + slack;
    const float reach = (edge - au) / du * len;
    if (*best < 1e30f && *best < reach * (1.0f - 1e-5f) - 1e-4f) break;
  }
  return ties <= 1;
}

bool trimcutatboundary(const zitem* boundary, zitem* segment) {
  const zcoord_tag a = startof(segment), b = endof(segment);
  const float len = dist(a, b);
  if (len <= 0) return false;
  float best = 1e30f;
  const zitem* bestitem = nullptr;
  const float sx0 = std::min(a.x, b.x) - 0.01f, sx1 = std::max(a.x, b.x) + 0.01f;
  const float sy0 = std::min(a.y, b.y) - 0.01f, sy1 = std::max(a.y, b.y) + 0.01f;
  // The distance of the item's crossing (-1 when none counts).
  auto consider = [&](const zitem* i) {
    const zgeomline& g = asline(i)->geom;
    if (std::max(g.startx, g.endx) < sx0 || std::min(g.startx, g.endx) > sx1 || std::max(g.starty, g.endy) < sy0 ||
        std::min(g.starty, g.endy) > sy1)
      return -1.0f;
    float t, u;
    if (!crossing(a, b, startof(i), endof(i), &t, &u)) return -1.0f;
    if (u < -1e-6f || u > 1 + 1e-6f || t < 0 || t > 1) return -1.0f;
    const float d = t * len;
    if (!(d > 0.005f)) return -1.0f;
    if (d < best) {
      best = d;
      bestitem = i;
    }
    return d;
  };
  zgrid* grid = gridfor(boundary);
  // Only a segment whose box covers few cells is worth the grid.
  if (grid != nullptr && std::isfinite(sx0) && std::isfinite(sx1) && std::isfinite(sy0) && std::isfinite(sy1) &&
      static_cast<double>(grid->cellx(sx1) - grid->cellx(sx0) + 1) * (grid->celly(sy1) - grid->celly(sy0) + 1) <
          static_cast<double>(grid->items.size())) {
    // Every cell of the segment's box, row by row: the order that settles
    // which of the items crossed at one distance is noted.
    auto wholebox = [&] {
      best = 1e30f;
      bestitem = nullptr;
      grid->next();
      for (int y = grid->celly(sy0); y <= grid->celly(sy1); ++y)
        for (int x = grid->cellx(sx0); x <= grid->cellx(sx1); ++x)
          grid->eachincell(static_cast<size_t>(y) * grid->nx + x, [&](uint32_t k) {
            if (grid->first(k)) consider(grid->items[k]);
          });
    };
    if (!gfarskips || !marchtrim(grid, a, b, len, sx0, sx1, sy0, sy1, consider, &best, &bestitem)) wholebox();
  } else {
    for (const zitem* i = boundary; i != nullptr; i = i->next)
      if (isline(i)) consider(i);
  }
  if (best >= len - 0.005f) {
    // A crossing anywhere along it would have trimmed it.
    notebox(a.x, b.x, a.y, b.y);
    return false;
  }
  const zcoord_tag end{a.x + (b.x - a.x) * best / len, a.y + (b.y - a.y) * best / len};
  setend(segment, end);
  noteused(bestitem);
  notebox(a.x, end.x, a.y, end.y);
  return true;
}

int slantcutend(const zchopparams& p, const zitem* boundary, int end, zitem** cut) {
  const float s = p.slant;
  if (s < 0.1f || cut == nullptr || *cut == nullptr) return 0;
  zitem* last = nullptr;
  lastitem(*cut, &last);
  zitem* c = end == 1 ? *cut : last;
  if (!isline(c)) return 0;
  const zcoord_tag at = end == 1 ? startof(c) : endof(c);
  const zitem* b = nearestitem(boundary, at);
  if (b == nullptr) return 0;
  const float m = std::max(std::sin(p.bend) * s + 0.005f, 0.1f);
  if (ruleof(b) == 14 || itemlength(c) <= 2 * s - 0.005f) return 0;
  // The boundary item moved by s into the region (to its left).
  const zcoord_tag t = tangent(b, 0);
  const zcoord_tag n{-t.y, t.x};
  const zcoord_tag o0{startof(b).x + n.x * s, startof(b).y + n.y * s};
  const zcoord_tag o1{endof(b).x + n.x * s, endof(b).y + n.y * s};
  float tc, uo;
  if (!crossing(startof(c), endof(c), o0, o1, &tc, &uo) || tc < 0 || tc > 1 || uo < 0 || uo > 1) return 2;
  const zcoord_tag q{startof(c).x + tc * (endof(c).x - startof(c).x), startof(c).y + tc * (endof(c).y - startof(c).y)};
  // The foot on the boundary (sheet edges left out) nearest to Q among
  // those lying before the moved item's start.
  zcoord_tag f{};
  float fd = 1e30f;
  auto before = [&](const zitem* i, zcoord_tag foot) {
    return ruleof(i) != 14 && (foot.x - o0.x) * t.x + (foot.y - o0.y) * t.y < 0;
  };
  std::vector<const zitem*> ties;
  std::vector<const zitem*>* tl = gfootprint != nullptr ? &ties : nullptr;
  const zitem* footitem = nullptr;
  zgrid* grid = gridfor(boundary);
  bool nonebefore = false;
  if (grid != nullptr) {
    // Every item off the sheet edge lies beyond the line: none is before
    // it, which the search would only learn by looking at them all.
    const zsize_tag& in = grid->inner;
    const float lo = std::min(t.x * (in.xmin - o0.x), t.x * (in.xmax - o0.x)) +
                     std::min(t.y * (in.ymin - o0.y), t.y * (in.ymax - o0.y));
    const float slack = 0.01f + 1e-6f * (std::fabs(o0.x) + std::fabs(o0.y) + std::fabs(in.xmin) + std::fabs(in.xmax) +
                                         std::fabs(in.ymin) + std::fabs(in.ymax));
    nonebefore = in.xmin <= in.xmax && lo >= slack;
    // Along an axis the test on a foot is exact: before the line means
    // below (or above) its coordinate, which no foot may reach. Items lying
    // on the line, as the sides of a row of one-ups do, pass the box test
    // above and would send the search along the whole line.
    if (!nonebefore && (t.x == 0 || t.y == 0) && std::fabs(t.x) + std::fabs(t.y) == 1) {
      grid->boundfeet();
      if (t.x == 1) nonebefore = grid->footxlo >= o0.x;
      else if (t.x == -1) nonebefore = grid->footxhi <= o0.x;
      else if (t.y == 1) nonebefore = grid->footylo >= o0.y;
      else nonebefore = grid->footyhi <= o0.y;
    }
  }
  if (nonebefore) {
    // fd stays 1e30: no foot.
  } else if (zgrid* g = grid) {
    float gd = 1e30f;
    // A foot before the line lies in a cell reaching before it.
    const float slack = 0.01f + 1e-6f * (std::fabs(o0.x) + std::fabs(o0.y)) + 1e-3f * g->size;
    auto reaches = [&](float x0, float x1, float y0, float y1) {
      x0 -= slack;
      x1 += slack;
      y0 -= slack;
      y1 += slack;
      const float lo = std::min(t.x * (x0 - o0.x), t.x * (x1 - o0.x)) + std::min(t.y * (y0 - o0.y), t.y * (y1 - o0.y));
      return lo < slack;
    };
    if (const zitem* i = nearestingrid(g, q, before, &gd, tl, reaches)) {
      f = footonline(i, q, nullptr);
      fd = dist(f, q);
      footitem = i;
    }
  } else {
    for (const zitem* i = boundary; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      const zcoord_tag foot = footonline(i, q, nullptr);
      if (!before(i, foot)) continue;
      const float d = dist(foot, q);
      if (tl != nullptr) {
        if (d < fd) tl->clear();
        if (d <= fd) tl->push_back(i);
      }
      if (d < fd) {
        fd = d;
        f = foot;
        footitem = i;
      }
    }
  }
  if (footitem == nullptr && gfootprint != nullptr) {
    // None lies before: only a new item reaching there can change that.
    gfootprint->before.push_back({o0.x, o0.y, t.x, t.y});
  } else {
    notenearest(q, footitem, fd, ties);
  }
  if (fd >= 1e30f) return 0;
  float along = 0;
  zlineitem tmp{};
  tmp.type = ITEM_LINE;
  tmp.geom = asline(c)->geom;
  const zcoord_tag onc = footonline(&tmp, f, &along);
  if (dist(f, onc) < m) return 0;
  if (end == 1) {
    setstart(c, q);
    zitem* slant = cutline(f, q);
    slant->next = *cut;
    *cut = slant;
  } else {
    setend(c, q);
    c->next = cutline(q, f);
  }
  for (zitem* i = *cut; i != nullptr; i = i->next) ashdr(i)->typecode = kCutRule;
  return 1;
}

zitem* makecutfrompoint(const zchopparams& p, const zpathlist* region, float reach, const zitem* item,
                        zcoord_tag point) {
  if (region == nullptr || item == nullptr || item->type != ITEM_LINE) return nullptr;
  const float l = std::min(reach, (region->extent.xmax - region->extent.xmin) + (region->extent.ymax - region->extent.ymin));
  const zgeomline& g = asline(item)->geom;
  zcoord_tag n;
  if (g.radius < 0) {
    const zcoord_tag t = tangent(item, 0);
    n = {-t.y, t.x};
  } else {
    const float rx = g.centrex - point.x, ry = g.centrey - point.y;
    const float r = std::hypot(rx, ry);
    if (r <= 0) return nullptr;
    n = g.sweep > 0 ? zcoord_tag{rx / r, ry / r} : zcoord_tag{-rx / r, -ry / r};
  }
  zcoord_tag a = n;
  snaptoaxis(&a);
  zitem* cut = nullptr;
  zcoord_tag start = point;
  if (p.slant > 0.1f && n.x * a.x + n.y * a.y < std::cos(p.bend)) {
    start = {point.x + p.slant * n.x, point.y + p.slant * n.y};
    cut = cutline(point, start);
  }
  zitem* main = cutline(start, {start.x + a.x * l, start.y + a.y * l});
  if (!trimcutatboundary(region->items, main)) {
    ideleteitem_impl(&main);
    idelitemlist_impl(&cut);
    return nullptr;
  }
  appenditem(&cut, main);
  if (slantcutend(p, region->items, 2, &cut) == 2) {
    idelitemlist_impl(&cut);
    return nullptr;
  }
  return cut;
}

bool cutendsoncut(const zitem* cut, const zitem* boundary) {
  if (cut == nullptr) return false;
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  const zitem* a = nearestitem(boundary, s);
  const zitem* b = nearestitem(boundary, e);
  return (a != nullptr && ruleof(a) == kCutRule) || (b != nullptr && ruleof(b) == kCutRule);
}

namespace {

// Which of a corner's two cuts the corner's own three items allow: from
// the first item (j), from the item after it (e), and the item the second
// one starts on.
struct zcornerchoice {
  bool canj = false, cane = false;
  const zitem* after = nullptr;
};

bool cornerallows(const zchopparams& p, const zitem* boundary, const zitem* a, int mode, zcornerchoice* c) {
  if (boundary == nullptr || a == nullptr || a->type != ITEM_LINE) return false;
  const zitem* a1 = successor(boundary, a);
  const zitem* a2 = successor(boundary, a1);
  if (a1->type != ITEM_LINE || a2->type != ITEM_LINE) return false;
  const float t = mode == 1 ? -0.5f : 0.01f;
  const float k = std::max(2 * p.corneroffset - 0.005f, 5.0f);
  const float r = p.smallradius + 0.005f;
  if (ruleof(a) == 98 || ruleof(a) == 99 || ruleof(a1) == 98 || ruleof(a1) == 99) return false;
  auto smallarc = [&](const zitem* i) { return isarc(i) && asline(i)->geom.radius < r; };
  auto fit = [&](const zitem* i) { return isline(i) || (isarc(i) && asline(i)->geom.radius >= r); };
  auto len = [](const zitem* i) { return itemlength(i); };
  auto turn = [](const zitem* x, const zitem* y) {
    const zcoord_tag u = tangent(x, 1), v = tangent(y, 0);
    return u.x * v.y - u.y * v.x;
  };
  // Two straight items whose directions' cross product (exact in double)
  // is not negative turn left or run on: their unit tangents' turn comes
  // out at no less than a rounding below zero, well above the main pass's
  // -0.5, without taking the square roots.
  auto leftof = [](const zitem* x, const zitem* y) {
    if (!isline(x) || !isline(y)) return false;
    const zgeomline& g = asline(x)->geom;
    const zgeomline& h = asline(y)->geom;
    const float ux = g.endx - g.startx, uy = g.endy - g.starty, vx = h.endx - h.startx, vy = h.endy - h.starty;
    if ((ux == 0 && uy == 0) || (vx == 0 && vy == 0)) return false;
    return static_cast<double>(ux) * vy - static_cast<double>(uy) * vx >= 0;
  };
  auto below = [&](const zitem* x, const zitem* y) { return !(mode == 1 && leftof(x, y)) && turn(x, y) < t; };
  const bool bypass = (len(a1) < r || smallarc(a1)) && len(a1) < len(a2) && ruleof(a2) == 1;
  bool canj = false, cane = false;
  const zitem* after = a1;
  if (below(a, a1)) {
    canj = fit(a) && len(a) > k;
    cane = fit(a1) && len(a1) > k;
    if (mode == 1 || mode == 2) {
      canj = canj && len(a1) > k && !smallarc(a1);
      cane = cane && len(a) > k && !smallarc(a);
    }
  }
  if (!canj && !cane) {
    if (smallarc(a) || !bypass || !below(a, a2)) return false;
    after = a2;
    canj = fit(a) && len(a) > k && len(a2) > k;
    cane = fit(a2) && len(a) > k && len(a2) > k;
    if (!canj && !cane) return false;
  }
  c->canj = canj;
  c->cane = cane;
  c->after = after;
  return true;
}

}  // namespace

bool cornermayofferacut(const zchopparams& params, const zitem* boundary, const zitem* item, int mode) {
  zcornerchoice c;
  return cornerallows(params, boundary, item, mode, &c);
}

zitem* findcornercut(zdoc_tag* doc, const zchopparams& p, float reach, const zpathlist* region, const zitem* a,
                     int mode, int* thin, float* other) {
  if (thin != nullptr) *thin = 0;
  if (other != nullptr) *other = 0;
  if (region == nullptr || a == nullptr || a->type != ITEM_LINE) return nullptr;
  const zitem* boundary = region->items;
  const float r = p.smallradius + 0.005f;
  const float g = std::min(p.stepx, p.stepy);
  zcornerchoice choice;
  if (!cornerallows(p, boundary, a, mode, &choice)) return nullptr;
  const bool edge = reach > 100 && edgeregion(boundary);
  const bool canj = choice.canj, cane = choice.cane;
  const zitem* after = choice.after;
  auto smallarc = [&](const zitem* i) { return isarc(i) && asline(i)->geom.radius < r; };
  auto len = [](const zitem* i) { return itemlength(i); };
  zitem* j = canj ? makecutfrompoint(p, region, reach, a, pointalong(a, len(a) - p.corneroffset)) : nullptr;
  zitem* e = cane ? makecutfrompoint(p, region, reach, after, pointalong(after, p.corneroffset)) : nullptr;
  if (reach >= 100) {
    if (j != nullptr && cutendsoncut(j, boundary)) idelitemlist_impl(&j);
    if (e != nullptr && cutendsoncut(e, boundary)) idelitemlist_impl(&e);
  }
  bool choosej = j != nullptr;
  if (j != nullptr && e != nullptr) {
    const bool thinj = edge && cutinthinregion(p, j), thine = edge && cutinthinregion(p, e);
    if (thinj != thine) {
      choosej = thine;
      if (thin != nullptr) *thin = 1;
    } else {
      const float d = listlength(e) - listlength(j);
      choosej = d > 0;
      if (std::fabs(d) <= g) {
        zsize_tag sheet{};
        const bool havesheet = doc != nullptr && doc->rootsection != nullptr;
        zitemtree* s = havesheet ? findsection(doc, doc->rootsection, "SHEET") : nullptr;
        if (s != nullptr) sheet = s->extent;
        auto onedge = [&](const zitem* cut) {
          if (s == nullptr) return false;
          zcoord_tag st, en;
          chainends(cut, &st, &en);
          return en.x <= sheet.xmin + 0.005f || en.x >= sheet.xmax - 0.005f || en.y <= sheet.ymin + 0.005f ||
                 en.y >= sheet.ymax - 0.005f;
        };
        const bool ej = onedge(j), ee = onedge(e);
        if (ej != ee) {
          choosej = ej;
        } else if (std::fabs(d) <= 0.3f * g) {
          const int nj = countlist(j), ne = countlist(e);
          if (nj == ne) {
            if (len(after) <= len(a) - 0.005f)
              choosej = true;
            else if (len(after) >= len(a) + 0.005f)
              choosej = false;
          } else {
            choosej = nj < ne;
          }
        }
      }
    }
  }
  zitem* chosen = choosej ? j : e;
  zitem* dropped = choosej ? e : j;
  idelitemlist_impl(&dropped);
  if (chosen != nullptr && other != nullptr) {
    const zitem* notstart = choosej ? after : a;
    *other = smallarc(notstart) ? 0.0f : len(notstart);
  }
  return chosen;
}
