/*
 * Works out how a drawing is divided into tiles, on two linked lists of extent records: the
 * occupied boxes and the tiles laid over them. Boxes are first joined in place; the tile steps
 * then read them without changing them. A new tile extent comes from clipping the boxes to a
 * region with tilecontentextent, which is how the grid, the cuts and the side adjustments all
 * shrink tiles to content. The order flags in the parameters must be set before the grid, the
 * margins or the sorting use them. No state is kept between calls; everything lives in the
 * caller's lists.
 */
#include "plot/tilelayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/model/extent.h"
#include "core/model/item.h"

namespace {

// Tolerance on lengths, so that a union or a drawing a rounding error larger than the tile still
// counts as fitting.
constexpr float kPageSlack = 0.005f;
constexpr double kEmptyShare = 0.15;
constexpr float kRounding = 1e-4f;

// Extents meet when they overlap or touch.
bool meets(const zsize_tag& a, const zsize_tag& b) {
  // The comparisons are closed, so boxes 0 to 10 and 10 to 20 meet at 10. An empty extent meets
  // nothing.
  return !isextentempty(&a) && !isextentempty(&b) && a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax &&
         b.ymin <= a.ymax;
}

bool inside(const zsize_tag& in, const zsize_tag& u) {
  return in.xmin >= u.xmin && in.xmax <= u.xmax && in.ymin >= u.ymin && in.ymax <= u.ymax;
}

// Computed in double, and 0 for an empty extent so that it adds nothing to a sum of areas.
double area(const zsize_tag& e) {
  if (isextentempty(&e)) return 0.0;
  return (static_cast<double>(e.xmax) - e.xmin) * (static_cast<double>(e.ymax) - e.ymin);
}

zsize_tag unite(const zsize_tag& a, const zsize_tag& b) {
  zsize_tag u = a;
  unionextent(&b, &u);
  return u;
}

zsize_tag& extentof(zitem* box) { return assection(box)->extent; }

// Unlinks and frees the item after prev (or the head when prev is null).
zitem* removeafter(zitem** list, zitem* prev, zitem* r) {
  zitem* next = r->next;
  if (prev == nullptr) *list = next;
  else prev->next = next;
  // Detached before the delete, so that the call is handed a single item and not the rest of the
  // chain; next was saved above for the caller to go on with.
  r->next = nullptr;
  ideleteitem_impl(&r);
  return next;
}

bool finite(const zsize_tag& e) {
  return std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax);
}

}  // namespace

zitem* newbox(const zsize_tag& extent) {
  zitem* box = newsectionitem();
  if (box != nullptr) extentof(box) = extent;
  return box;
}

const zsize_tag& boxextent(const zitem* box) { return assection(box)->extent; }

void freeboxes(zitem** list) {
  while (list != nullptr && *list != nullptr) {
    // The successor is read before the item is freed. The caller's pointer ends up null.
    zitem* next = (*list)->next;
    (*list)->next = nullptr;
    ideleteitem_impl(list);
    *list = next;
  }
}

// Later records are absorbed into q, which grows during its own scan, so a record already passed
// may meet it only afterwards. With x ranges 0 to 2, 5 to 7 and 2 to 5 at the same height, the
// first scan skips the second, absorbs the third to give 0 to 5, and the next pass takes in 5 to
// 7. Hence the repeat until a pass changes nothing.
void mergeoverlappingboxes(zitem** list) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (zitem* q = *list; q != nullptr; q = q->next) {
      zitem* prev = q;
      for (zitem* r = q->next; r != nullptr;) {
        if (meets(extentof(q), extentof(r))) {
          unionextent(&extentof(r), &extentof(q));
          // prev stays where it is, because the record after the removed one now follows it
          // directly.
          r = removeafter(list, prev, r);
          changed = true;
        } else {
          prev = r;
          r = r->next;
        }
      }
    }
  }
}

// For a 100 by 100 tile the empty area may be 1500. Two 40 by 40 boxes side by side with a gap of
// 10 have a union of 90 by 40, 3600 less 3200 leaves 400, and they fit. Set diagonally, the union
// is 90 by 90, 8100 less 3200 leaves 4900, and they do not, although the size would.
bool fitsintile(const ztileparams& p, const zsize_tag& u, double boxesarea) {
  if (isextentempty(&u) || !finite(u)) return false;
  const double slack = kEmptyShare * static_cast<double>(p.width) * p.height;
  return static_cast<double>(u.xmax) - u.xmin <= static_cast<double>(p.width) + kPageSlack &&
         static_cast<double>(u.ymax) - u.ymin <= static_cast<double>(p.height) + kPageSlack &&
         area(u) - boxesarea <= slack;
}

namespace {

// Unlinks and frees the record wherever it is in the list.
void removebox(zitem** list, zitem* box) {
  // The box must be in the list; the walk finds its predecessor, which stays null when the box is
  // the head.
  zitem* before = nullptr;
  for (zitem* it = *list; it != nullptr && it != box; it = it->next) before = it;
  removeafter(list, before, box);
}

// One merge of a record q with a later neighbour; true when the list changed.
bool mergeone(const ztileparams& p, zitem** list) {
  // Returns right after a merge, since the removals leave r and the taken records dangling; the
  // caller starts again from the head.
  for (zitem* q = *list; q != nullptr; q = q->next) {
    const zsize_tag qe = extentof(q);
    // The margins are widened by a rounding's worth, so that boxes exactly a
    // margin apart are neighbours.
    const float mx = p.xoverlap + kRounding, my = p.yoverlap + kRounding;
    const zsize_tag widened{qe.xmin - mx, qe.xmax + mx, qe.ymin - my, qe.ymax + my};
    for (zitem* r = q->next; r != nullptr; r = r->next) {
      if (!meets(widened, extentof(r))) continue;
      zsize_tag u = unite(qe, extentof(r));
      double s = area(qe) + area(extentof(r));
      bool fits = fitsintile(p, u, s);
      // The union takes in every record it meets without holding it.
      std::vector<zitem*> taken;
      bool grew = true;
      while (fits && grew) {
        grew = false;
        for (zitem* o = *list; o != nullptr; o = o->next) {
          if (o == q || o == r || std::find(taken.begin(), taken.end(), o) != taken.end()) continue;
          // A record wholly inside the union does not enlarge it, so it is neither taken nor
          // counted here. It stays in the list, where a later merge can absorb it.
          if (meets(extentof(o), u) && !inside(extentof(o), u)) {
            unionextent(&extentof(o), &u);
            s += area(extentof(o));
            taken.push_back(o);
            grew = true;
          }
        }
        // Tested again after each round of growth, so a union that has become too large stops the
        // search early.
        if (grew) fits = fitsintile(p, u, s);
      }
      if (!fits) continue;
      // The list is changed only from here on, once the final union fits; a rejected candidate
      // leaves every record as it was.
      extentof(q) = u;
      for (zitem* o : taken) removebox(list, o);
      removebox(list, r);
      return true;
    }
  }
  return false;
}

}  // namespace

// Each round rescans from the head, because a grown record can become the neighbour of one that
// was out of reach before.
void mergenearboxes(const ztileparams& p, zitem** list) {
  // Every merge frees at least one record, so this ends.
  while (list != nullptr && mergeone(p, list)) {
  }
}

zsize_tag tilecontentextent(const zitem* boxes, const zsize_tag& tile) {
  zsize_tag out;
  clearextent(&out);
  for (const zitem* b = boxes; b != nullptr; b = b->next) {
    const zsize_tag& e = boxextent(b);
    if (isextentempty(&e) || !extentsoverlap(&e, &tile)) continue;
    // Only the part of the box within the tile counts: for a tile from 0 to 10, boxes 2 to 4 and 8
    // to 15 give 2 to 10.
    const zsize_tag part{std::max(e.xmin, tile.xmin), std::min(e.xmax, tile.xmax), std::max(e.ymin, tile.ymin),
                         std::min(e.ymax, tile.ymax)};
    unionextent(&part, &out);
  }
  return out;
}

void tilegrid(const zsize_tag& extent, const ztileparams& p, const zitem* boxes, zitem** out) {
  if (out == nullptr || isextentempty(&extent) || !finite(extent)) return;
  if (!(p.width > 0) || !(p.height > 0) || !std::isfinite(p.width) || !std::isfinite(p.height)) return;
  // The slack is taken off before the division so that an exact multiple gets no extra column: 200
  // wide with tiles of 100 gives 1.99995, truncated to 1, plus 1 makes 2 columns. Without it the
  // quotient 2 would make 3.
  const double cw = (static_cast<double>(extent.xmax) - extent.xmin - kPageSlack) / p.width;
  const double rh = (static_cast<double>(extent.ymax) - extent.ymin - kPageSlack) / p.height;
  // A grid of more cells than a plot could ever page through is refused.
  if (!(cw < 1e6) || !(rh < 1e6) || (std::max(cw, 0.0) + 1) * (std::max(rh, 0.0) + 1) > 1e6) return;
  const int columns = static_cast<int>(std::trunc(cw)) + 1, rows = static_cast<int>(std::trunc(rh)) + 1;
  zitem** tail = out;
  while (*tail != nullptr) tail = &(*tail)->next;
  const int outer = p.rowsfirst ? rows : columns, inner = p.rowsfirst ? columns : rows;
  for (int i = 1; i <= outer; ++i)
    for (int j = 1; j <= inner; ++j) {
      // The outer and inner counters are mapped back to column and row, so the cell arithmetic
      // below is the same for both orders.
      const int c = p.rowsfirst ? j : i, r = p.rowsfirst ? i : j;
      zsize_tag cell;
      // Cells are anchored at the edge where the order begins. For an extent from 0 to 150 and a
      // width of 100, ascending gives 0 to 100 and 100 to 200; descending gives 50 to 150 and then
      // -50 to 50.
      if (p.xascending) {
        cell.xmin = extent.xmin + static_cast<float>(c - 1) * p.width;
        cell.xmax = extent.xmin + static_cast<float>(c) * p.width;
      } else {
        cell.xmin = extent.xmax - static_cast<float>(c) * p.width;
        cell.xmax = extent.xmax - static_cast<float>(c - 1) * p.width;
      }
      if (p.yascending) {
        cell.ymin = extent.ymin + static_cast<float>(r - 1) * p.height;
        cell.ymax = extent.ymin + static_cast<float>(r) * p.height;
      } else {
        cell.ymin = extent.ymax - static_cast<float>(r) * p.height;
        cell.ymax = extent.ymax - static_cast<float>(r - 1) * p.height;
      }
      const zsize_tag content = tilecontentextent(boxes, cell);
      if (isextentempty(&content)) continue;
      zitem* tile = boxes != nullptr ? icopyitem_impl(boxes) : newsectionitem();
      if (tile == nullptr) return;
      // The new tile must end the output list, so it may not carry a link from the record it was
      // copied from.
      tile->next = nullptr;
      extentof(tile) = content;
      *tail = tile;
      tail = &tile->next;
    }
}

// With boxes 0 to 3, 4 to 6 and 10 to 12, a reach of 1 and a cut at 0, the cut moves to 3, then to
// 6 because 4 is within reach, and stops there since 10 is beyond 7. The next start is 10.
void movetilecut(const zitem* boxes, bool xaxis, float reach, float* cut, bool* more, float* nextstart) {
  auto lo = [xaxis](const zsize_tag& e) { return xaxis ? e.xmin : e.ymin; };
  auto hi = [xaxis](const zsize_tag& e) { return xaxis ? e.xmax : e.ymax; };
  bool grew = true;
  while (grew) {
    grew = false;
    for (const zitem* b = boxes; b != nullptr; b = b->next) {
      const zsize_tag& e = boxextent(b);
      if (isextentempty(&e) || !finite(e)) continue;
      // The second condition makes every move a strict increase, so the loop ends; it repeats
      // because a box earlier in the list may come within reach of the moved cut.
      if (lo(e) <= *cut + reach && hi(e) > *cut) {
        *cut = hi(e);
        grew = true;
      }
    }
  }
  float next = 1e10f;
  for (const zitem* b = boxes; b != nullptr; b = b->next) {
    const zsize_tag& e = boxextent(b);
    if (isextentempty(&e) || !finite(e)) continue;
    if (lo(e) > *cut && lo(e) < next) next = lo(e);
  }
  *nextstart = next;
  *more = next < 1e10f;
}

// Only the edge away from the start of the order moves. For 0 to 30 with an extension of 5 and a
// minimum of 50, ascending gives 0 to 50 and descending gives -20 to 30.
void tilemargins(const ztileparams& p, const zsize_tag& in, zsize_tag* out) {
  *out = in;
  if (p.xascending) out->xmax = std::max(in.xmax + p.xextension, in.xmin + p.xminimum);
  else out->xmin = std::min(in.xmin - p.xextension, in.xmax - p.xminimum);
  if (p.yascending) out->ymax = std::max(in.ymax + p.yextension, in.ymin + p.yminimum);
  else out->ymin = std::min(in.ymin - p.yextension, in.ymax - p.yminimum);
}

// Each copy is put at the front of *out, and the caller must free them. If a copy fails, the ones
// made so far stay in the list.
void boxesinextent(const zitem* list, const zsize_tag& extent, zitem** out) {
  for (const zitem* b = list; b != nullptr; b = b->next) {
    if (!meets(boxextent(b), extent)) continue;
    zitem* copy = icopyitem_impl(b);
    if (copy == nullptr) return;
    copy->next = *out;
    *out = copy;
  }
}

// Code 3, for example, goes along rows from the right, starting at the bottom; code 6 goes along
// columns from the top, starting at the left.
void settileorder(int code, ztileparams* p) {
  p->rowsfirst = code >= 1 && code <= 4;
  p->yascending = (code % 2) != 0;
  p->xascending = code == 1 || code == 2 || code == 5 || code == 6;
}

// Only b is grown by its margins. When the grown b stays clear of a, either order is accepted and
// the pair is left alone.
bool comparetiles(const ztileparams& p, const zsize_tag& a, const zsize_tag& b) {
  zsize_tag g;
  tilemargins(p, b, &g);
  if (!extentsoverlap(&g, &a)) return true;
  bool xo = g.xmax > a.xmin && a.xmax > g.xmin;
  bool yo = g.ymax > a.ymin && a.ymax > g.ymin;
  if (xo && yo) {
    // An overlap within the slack counts as mere touching: x ranges 0 to 100 and 99.998 to 200 no
    // longer share x, so the tiles are taken as side by side. If this does not settle it, the row
    // or column order decides.
    xo = a.xmax > g.xmin + kPageSlack && g.xmax > a.xmin + kPageSlack;
    yo = a.ymax > g.ymin + kPageSlack && g.ymax > a.ymin + kPageSlack;
    if (xo == yo) {
      yo = p.rowsfirst;
      xo = !p.rowsfirst;
    }
  }
  // Tiles sharing an x range are stacked, so their y decides; those sharing a y range are compared
  // by x.
  if (xo) return (a.ymax < b.ymax) == p.yascending;
  if (yo) return (a.xmax < b.xmax) == p.xascending;
  return true;
}

// Only the extents are exchanged and the items keep their places, so pointers to the list stay
// valid. The pairwise test is no total order, and the cap on passes ends the loop if pairs keep
// swapping.
void sorttiles(const ztileparams& p, zitem* tiles) {
  for (int pass = 0; pass < 10; ++pass) {
    bool swapped = false;
    for (zitem* a = tiles; a != nullptr; a = a->next)
      for (zitem* b = a->next; b != nullptr; b = b->next)
        if (!comparetiles(p, extentof(a), extentof(b))) {
          std::swap(extentof(a), extentof(b));
          swapped = true;
        }
    if (!swapped) break;
  }
}

void splittiles(const zitem* boxes, bool xaxis, float margin, zitem* tiles) {
  for (zitem* t = tiles; t != nullptr; t = t->next) {
    zitem* inside = nullptr;
    // The copies are taken once, from the whole tile, and serve all parts cut from it. This local
    // list hides the helper function of the same name.
    boxesinextent(boxes, extentof(t), &inside);
    // Each cut leaves a part behind and moves on to a start beyond it, so
    // the cuts end after at most one per box.
    for (;;) {
      const zsize_tag e = extentof(t);
      float cut = xaxis ? e.xmin : e.ymin;
      bool more = false;
      float next = 0;
      movetilecut(inside, xaxis, margin, &cut, &more, &next);
      // A gap counts only if a box starts before the tile's far edge. A tile from 0 to 100 with
      // boxes 0 to 30 and 60 to 100 and a margin of 5 is cut at 30, and the second part starts at
      // 60.
      if (!more || !(next < (xaxis ? e.xmax : e.ymax))) break;
      zitem* second = icopyitem_impl(t);
      if (second == nullptr) break;
      zsize_tag first = e, rest = e;
      (xaxis ? first.xmax : first.ymax) = cut;
      (xaxis ? rest.xmin : rest.ymin) = next;
      extentof(t) = tilecontentextent(inside, first);
      extentof(second) = tilecontentextent(inside, rest);
      second->next = t->next;
      t->next = second;
      // Cutting goes on with the rest, and the outer loop then continues after the last part.
      t = second;
    }
    freeboxes(&inside);
  }
}

namespace {

bool fitspage(const ztileparams& p, const zsize_tag& u) {
  return !isextentempty(&u) && static_cast<double>(u.xmax) - u.xmin <= static_cast<double>(p.width) + kPageSlack &&
         static_cast<double>(u.ymax) - u.ymin <= static_cast<double>(p.height) + kPageSlack;
}

// The result has its edges crossed, minimum above maximum, when the two do not overlap.
zsize_tag meet(const zsize_tag& a, const zsize_tag& b) {
  return zsize_tag{std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
                   std::min(a.ymax, b.ymax)};
}

}  // namespace

// All checks come before the first write, so a refusal up to the grown content leaves the tile and
// the list untouched. The given tile itself is never removed, but other tiles may be freed, so
// callers must not hold pointers to them across a call.
bool canmergetile(const ztileparams& p, const zitem* boxes, zitem** tiles, int direction, const zsize_tag& neighbour,
                  zitem* tile) {
  if (direction < 1 || direction > 4 || tile == nullptr) return false;
  const bool horizontal = direction == 1 || direction == 3;
  const zsize_tag t = extentof(tile);
  zsize_tag u = unite(t, neighbour);
  // If the full union is too large, the tile keeps its own range across the direction and grows
  // only along it.
  if (!fitspage(p, u)) {
    if (horizontal) {
      u.ymin = t.ymin;
      u.ymax = t.ymax;
    } else {
      u.xmin = t.xmin;
      u.xmax = t.xmax;
    }
    if (!fitspage(p, u)) return false;
  }
  // The strip is the neighbour's part beyond the tile's edge: for direction 3, a tile from 0 to 50
  // and a neighbour from 40 to 70 give 50 to 70. A neighbour that does not reach past that edge
  // crosses the strip's edges and is refused below.
  zsize_tag strip = neighbour;
  switch (direction) {
    case 1: strip.xmax = t.xmin; break;
    case 2: strip.ymax = t.ymin; break;
    case 3: strip.xmin = t.xmax; break;
    default: strip.ymin = t.ymax; break;
  }
  if (strip.xmax < strip.xmin || strip.ymax < strip.ymin) return false;
  // Other tiles touching the strip widen it across the direction, so that the content they share
  // with it is weighed in the page test that follows.
  for (const zitem* o = *tiles; o != nullptr; o = o->next) {
    if (o == tile || !meets(boxextent(o), strip)) continue;
    const zsize_tag& oe = boxextent(o);
    if (horizontal) {
      strip.ymin = std::min(strip.ymin, oe.ymin);
      strip.ymax = std::max(strip.ymax, oe.ymax);
    } else {
      strip.xmin = std::min(strip.xmin, oe.xmin);
      strip.xmax = std::max(strip.xmax, oe.xmax);
    }
  }
  const zsize_tag content = tilecontentextent(boxes, strip);
  if (!isextentempty(&content)) unionextent(&content, &u);
  if (!fitspage(p, u)) return false;
  // Growth across the direction must not run into another tile beside this one. Tiles over the
  // strip itself are not tested for here unless they overlap this range, as they give way below.
  zsize_tag stretched = t;
  if (horizontal) {
    stretched.ymin = std::min(t.ymin, u.ymin);
    stretched.ymax = std::max(t.ymax, u.ymax);
  } else {
    stretched.xmin = std::min(t.xmin, u.xmin);
    stretched.xmax = std::max(t.xmax, u.xmax);
  }
  for (const zitem* o = *tiles; o != nullptr; o = o->next)
    if (o != tile && extentsoverlap(&boxextent(o), &stretched)) return false;
  const zsize_tag grown = tilecontentextent(boxes, u);
  if (isextentempty(&grown)) return false;
  const bool grew = !inside(grown, t);
  // Written whether or not the tile gained anything; without a gain the tile can still shrink to
  // its content.
  extentof(tile) = grown;
  if (grew) {
    // The tiles over the strip keep what lies beyond it along the direction.
    for (zitem* o = *tiles; o != nullptr;) {
      zitem* next = o->next;
      if (o != tile && meets(extentof(o), strip)) {
        // Example along x: a strip from 50 to 70 and a tile from 50 to 100 leave no width before
        // the strip, and 70 to 100 after it, which is then narrowed to its boxes.
        zsize_tag before = extentof(o), after = extentof(o);
        if (horizontal) {
          before.xmax = std::min(before.xmax, strip.xmin);
          after.xmin = std::max(after.xmin, strip.xmax);
        } else {
          before.ymax = std::min(before.ymax, strip.ymin);
          after.ymin = std::max(after.ymin, strip.ymax);
        }
        zsize_tag kept;
        clearextent(&kept);
        if (horizontal ? before.xmin < before.xmax : before.ymin < before.ymax) {
          const zsize_tag c = tilecontentextent(boxes, meet(before, extentof(o)));
          if (!isextentempty(&c)) unionextent(&c, &kept);
        }
        if (horizontal ? after.xmin < after.xmax : after.ymin < after.ymax) {
          const zsize_tag c = tilecontentextent(boxes, meet(after, extentof(o)));
          if (!isextentempty(&c)) unionextent(&c, &kept);
        }
        if (isextentempty(&kept)) removebox(tiles, o);
        else extentof(o) = kept;
      }
      o = next;
    }
  }
  return grew;
}

// Each box is held against the tiles it meets, and the first tile that can grow over it ends the
// search for that box. The tiles are counted once at the start, so the bound stays fixed while
// tiles are removed: 4 tiles allow 64 * 7 * 64 = 28672 visits.
void fixtilesplits(const ztileparams& p, const zitem* boxes, zitem** tiles) {
  int ntiles = 0;
  for (const zitem* t = *tiles; t != nullptr; t = t->next) ++ntiles;
  const zitem* lastchanged = nullptr;
  long visits = 0;
  // Every change grows a tile over a box or removes a tile; the visit bound
  // ends cycles of adjustments that undo each other.
  const long limit = 64L * (ntiles + 3) * 64;
  bool changedpass = true;
  while (changedpass && visits < limit) {
    changedpass = false;
    for (const zitem* b = boxes; b != nullptr && visits < limit; b = b->next) {
      ++visits;
      const zsize_tag be = boxextent(b);
      bool changed = false;
      for (zitem* t = *tiles; t != nullptr && !changed; t = t->next) {
        const zsize_tag te = extentof(t);
        if (!meets(be, te)) continue;
        // The order left, below, right, above matches direction codes 1 to 4, which is why d + 1
        // is passed.
        const bool beyond[4] = {be.xmin < te.xmin, be.ymin < te.ymin, be.xmax > te.xmax, be.ymax > te.ymax};
        for (int d = 0; d < 4 && !changed; ++d)
          if (beyond[d]) changed = canmergetile(p, boxes, tiles, d + 1, be, t);
      }
      if (changed) {
        lastchanged = b;
        // Coming back to the box that changed last with no change since means a whole round
        // brought nothing, which ends the work below. The visit count is a second way out.
        changedpass = true;
      } else if (b == lastchanged || visits > ntiles + 3L) {
        return;
      }
    }
  }
}
