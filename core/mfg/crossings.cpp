/*
 * Walks two trees of items in step, box against box, and where two leaves meet computes the
 * crossings of their line or bezier items. Depending on the walk, the items are then cut at the
 * crossings, the points are collected in a table, or the walk stops at the first one. A cut keeps
 * the item as the first piece, links copies behind it in the item list and turns its leaf into an
 * inner node over the pieces, so list and tree change together while the walk goes on. The public
 * functions fill in a zwalk, which carries settings, counts and the pair index through the
 * recursion. Two list functions at the end work without trees: one swaps beziers for lines, the
 * other recodes bridge lines that run back over each other.
 */
#include "core/mfg/crossings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/pairwalks.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"

namespace {

// Two points count as the same when they differ by less than this in both x and y; it is also the
// shortest stretch kept at the ends of a cut line.
constexpr float kTol = 0.005f;

bool leaf(const zitemtree* n) { return n->kind == TREE_LEAF; }

// Width plus height rather than area, so the box of a level line still has a size: 10 by 0
// measures 10.
float measure(const zitemtree* n) { return (n->extent.xmax - n->extent.xmin) + (n->extent.ymax - n->extent.ymin); }

bool prunes(const zitemtree* a, const zitemtree* b, float margin) { return !walkboxesnear(a->extent, b->extent, margin); }

bool marked(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode >= kLoopMark; }

// Adding the mark keeps the original code recoverable by subtraction; a code at or above the limit
// is left as it is, which bounds repeated marking.
void markitem(zitem* it) {
  zitemhdr* h = ashdr(it);
  if (h->typecode < kLoopMarkLimit) h->typecode = static_cast<int16_t>(h->typecode + kLoopMark);
}

bool curveitem(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }

// A new leaf for the item, numbered like the node it comes from.
zitemtree* leaffor(zitem* item, const zitemtree* like) {
  zitemtree* n = newtreenode();
  n->kind = TREE_LEAF;
  n->item = item;
  n->firstnum = like->firstnum;
  n->lastnum = like->lastnum;
  itemextent(nullptr, item, 1, &n->extent);
  return n;
}

// Clearing first lets the box shrink as well as grow, since a union alone could only widen the old
// one.
void joinextents(zitemtree* n) {
  clearextent(&n->extent);
  if (n->left != nullptr) unionextent(&n->left->extent, &n->extent);
  if (n->right != nullptr) unionextent(&n->right->extent, &n->extent);
}

// A balanced subtree over the leaves [lo, hi) under the node.
void fillnode(zitemtree* node, std::vector<zitemtree*>& leaves, size_t lo, size_t hi) {
  const size_t mid = lo + (hi - lo + 1) / 2;
  auto side = [&](size_t a, size_t b) -> zitemtree* {
    if (b - a == 1) return leaves[a];
    zitemtree* inner = newtreenode();
    inner->kind = TREE_INNER;
    inner->firstnum = node->firstnum;
    inner->lastnum = node->lastnum;
    fillnode(inner, leaves, a, b);
    return inner;
  };
  node->left = side(lo, mid);
  node->right = side(mid, hi);
  node->left->parent = node;
  node->right->parent = node;
  joinextents(node);
}

// The leaf becomes an inner node over its item and the pieces after it.
void replaceleaf(zitemtree* node, const std::vector<zitem*>& items) {
  std::vector<zitemtree*> leaves;
  leaves.reserve(items.size());
  for (zitem* it : items) leaves.push_back(leaffor(it, node));
  node->kind = TREE_INNER;
  node->hasconstr = 0;
  node->left = nullptr;
  node->right = nullptr;
  fillnode(node, leaves, 0, leaves.size());
  updateancestors(node);
}

// A cut position: the parameter along the item, 0 at its start and 1 at its end, and the exact
// point the pieces on both sides will share.
struct zsplitpoint {
  float t;
  zcoord_tag p;
};

// The split table of the item from the crossings: its start, the crossings
// that fall away from its ends and from each other, its end.
void splittable(const zitem* item, const intentry* table, int count, std::vector<zsplitpoint>* out) {
  out->clear();
  zcoord_tag s, e;
  itemstartpt(item, &s);
  itemendpt(item, &e);
  out->push_back({0.0f, s});
  const bool lineitem = item->type == ITEM_LINE;
  const zgeomline* g = lineitem ? &asline(item)->geom : nullptr;
  auto offer = [&](float t, zcoord_tag p, bool crossing) {
    if (crossing && lineitem) {
      zcoord_tag foot;
      float pos = 0.0f, dist = 0.0f;
      iprojpoint_impl(p, g, &foot, &pos, &dist);
      // On a line the distance along it decides: with length 10, a crossing at 9.997 is dropped
      // because it would leave a piece shorter than 0.005.
      if (pos < kTol || pos > g->length - kTol) return;
    }
    zsplitpoint& last = out->back();
    // Repeated or falling parameters are dropped here, so each piece spans a positive range of t.
    if (!(t > last.t + 1e-6f) || t > 1.0f) return;
    if (std::fabs(p.x - last.p.x) < kTol && std::fabs(p.y - last.p.y) < kTol) {
      // The start never moves; a point near the end is taken by the end.
      if (t > 0.5f && out->size() > 1) last = {t, p};
      return;
    }
    out->push_back({t, p});
  };
  for (int i = 0; i < count; ++i) offer(table[i].t1, {table[i].x, table[i].y}, true);
  offer(1.0f, e, false);
}

// Cuts the item of the leaf at the table's points; returns the pieces (the
// first is the item itself) or only the item when nothing was cut.
void cutleaf(const intentry* table, int count, bool withbridges, zitemtree* node, std::vector<zitem*>* pieces) {
  pieces->clear();
  zitem* item = node->item;
  pieces->push_back(item);
  if (!curveitem(item)) return;
  std::vector<zsplitpoint> pts;
  splittable(item, table, count, &pts);
  if (pts.size() < 3) return;
  // Bridge data needs its own handling because its places refer to the whole line; the record is
  // brought up to date on the item before the copies are made from it.
  const bool bridged = withbridges && item->type == ITEM_LINE && asline(item)->bridge != nullptr;
  float uncut = 0.0f;
  if (bridged) {
    zlineitem* line = asline(item);
    zbridgedata rec{};
    copybridgedata(line->bridgekind, line->bridge, &rec);
    if (rec.count > 0 && rec.kind != 3) setbridgelength(&rec, line->geom.length);
    rec.varying = 0;
    setitembridges(&rec, item);
    uncut = line->geom.length;
  }
  // The geometry is saved before any piece is written, because the first piece is the item itself
  // and would overwrite the curve the others are cut from.
  zcurveseg seg;
  itemgeom(item, &seg);
  zitem* after = item->next;
  zitem* prev = item;
  const size_t n = pts.size() - 1;
  for (size_t k = 1; k < n; ++k) {
    zitem* copy = icopyitem_impl(item);
    prev->next = copy;
    prev = copy;
    pieces->push_back(copy);
  }
  prev->next = after;
  for (size_t k = 0; k < n; ++k) {
    zitem* p = (*pieces)[k];
    const float t0 = pts[k].t, t1 = pts[k + 1].t;
    // A middle piece loses a stretch at both ends, while one placement step handles a loss at one
    // end, so it is cut twice. For a line of length 10 cut at 3 and 7, the piece is first 0 to 7,
    // placed with mode 2 and length 10, then 3 to 7, placed with mode 3 and length 7.
    if (bridged && k > 0 && k + 1 < n) {
      curvetoitem(&seg, p, 0.0f, t1);
      setitemends(&pts[0].p, &pts[k + 1].p, p);
      placebridges(2, p, uncut);
      const float between = asline(p)->geom.length;
      curvetoitem(&seg, p, t0, t1);
      setitemends(&pts[k].p, &pts[k + 1].p, p);
      placebridges(3, p, between);
      continue;
    }
    curvetoitem(&seg, p, t0, t1);
    // Ends are set from the table rather than left as evaluated from the curve, so neighbouring
    // pieces meet in exactly the same point.
    setitemends(&pts[k].p, &pts[k + 1].p, p);
    // The first piece keeps the line's start and the last keeps its end, hence the two modes; both
    // are measured against the uncut length.
    if (bridged) placebridges(k == 0 ? 2 : 3, p, uncut);
  }
  replaceleaf(node, *pieces);
}

// --- walks

struct zwalk {
  // Used both for how far apart two boxes may be and as the tolerance given to the crossing test.
  float margin;
  int kind;          // 0 plain, 1 limit, 2 overlap, 3 typed, 4 cross test, 5 collect
  // 0 marks nothing, 1 marks the pieces and also an item that was met but not cut, 2 marks pieces
  // only when there was a cut.
  int markmode;
  int limit;
  int found;         // crossings found (counting walks)
  int type;          // typed walk
  bool stop;         // cross test: found one; collect: table full
  // The table and its count belong to the caller; points are appended after those already counted.
  zcoord_tag* table;
  int16_t* count;
  int maximum;
  // Set only while walk() runs, as the index lives on its stack.
  zpairindex* index;
};

bool countingwalk(const zwalk& w) { return w.kind == 1 || w.kind == 2 || w.kind == 4; }

// The crossings of two line items lying along each other: the ends of their
// common stretch.
int overlapentries(const zitem* a, const zitem* b, intentry* out) {
  if (a->type != ITEM_LINE || b->type != ITEM_LINE) return 0;
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  if (ga.length < kTol || gb.length < kTol) return 0;
  zcoord_tag foot;
  float f = 0.0f, g = 0.0f, df = 0.0f, dg = 0.0f;
  iprojpoint_impl({gb.startx, gb.starty}, &ga, &foot, &f, &df);
  iprojpoint_impl({gb.endx, gb.endy}, &ga, &foot, &g, &dg);
  if (!(std::fabs(df) < kTol && std::fabs(dg) < kTol)) return 0;
  if (f > g) std::swap(f, g);
  if (f < 0.0f) f = 0.0f;
  if (g > ga.length) g = ga.length;
  if (!(g >= f + kTol)) return 0;
  const float at[2] = {f, g};
  for (int k = 0; k < 2; ++k) {
    zcoord_tag p;
    ipointonline_impl(&ga, at[k], &p);
    float pos = 0.0f, d = 0.0f;
    iprojpoint_impl(p, &gb, &foot, &pos, &d);
    out[k] = {p.x, p.y, at[k] / ga.length, pos / gb.length};
  }
  return 2;
}

void cutcoded(const intentry* table, int count, bool codeflag, zitemtree* node) {
  std::vector<zitem*> pieces;
  cutleaf(table, count, false, node, &pieces);
  if (codeflag && pieces.size() > 1)
    for (zitem* p : pieces) {
      if (p->type == ITEM_LINE) asline(p)->pointage = 2;
      else if (p->type == ITEM_BEZIER) asbezier(p)->pointage = 2;
    }
}

bool typedwants(int type, const zitem* it) {
  const int code = ashdr(const_cast<zitem*>(it))->typecode;
  if (type == 1 || type == 2) return code == 1;
  return code == 1 || code == 14;
}

// Both items are handled from one table, so their pieces meet in the same points. The first is cut
// on t1, then the table is swapped so that t1 belongs to the second. The crossings are computed
// before either item changes.
void pairleaves(zwalk& w, zitemtree* a, zitemtree* b) {
  zitem* ia = a->item;
  zitem* ib = b->item;
  // The same item can meet itself when a tree is walked against itself.
  if (ia == nullptr || ib == nullptr || ia == ib || !curveitem(ia) || !curveitem(ib)) return;
  // In the limit walk, two short pieces that both carry the mark are not cut against each other
  // again.
  if (w.kind == 1 && marked(ia) && marked(ib) && itemlength(ia) < 0.1f && itemlength(ib) < 0.1f) return;
  intentry table[kMaxIntEntries];
  int16_t n = 0;
  intitems(ia, ib, w.margin, &n, table);
  // Lines lying along each other are looked at only when the ordinary test finds nothing.
  if (n <= 0 && w.kind == 2) n = static_cast<int16_t>(overlapentries(ia, ib, table));
  if (n <= 0) return;
  switch (w.kind) {
    case 4:
      w.stop = true;
      return;
    case 5:
      for (int i = 0; i < n; ++i) {
        // Two slots stay free in the table: with a maximum of 10, the last point is written at
        // count 7 and the count ends at 8 at most.
        if (*w.count > w.maximum - 3) {
          w.stop = true;
          return;
        }
        w.table[(*w.count)++] = {table[i].x, table[i].y};
      }
      return;
    case 3:
      if (w.type == 0) {
        cutcoded(table, n, false, a);
        swapcrossings(table, n);
        cutcoded(table, n, false, b);
      } else if (typedwants(w.type, ib)) {
        swapcrossings(table, n);
        cutcoded(table, n, w.type == 2 || w.type == 4, b);
      }
      return;
    default:
      break;
  }
  // Counts entries, including those at item ends that lead to no cut.
  w.found += n;
  splitleafitem(table, n, w.markmode, a);
  swapcrossings(table, n);
  splitleafitem(table, n, w.markmode, b);
}

// The cross test is kept out of the count check because its limit stays 0, and 0 found would
// already reach it.
bool stopped(const zwalk& w) { return w.stop || (countingwalk(w) && w.kind != 4 && w.found >= w.limit); }

// Which node of a pair the walk opens: the first unless it is a leaf or the
// larger of the two.
bool opensfirst(const zwalk& w, const zitemtree* a, const zitemtree* b, bool la, bool lb) {
  if (!la && lb) return true;
  if (la) return false;
  if (countingwalk(w)) return measure(b) <= measure(a);
  const float ma = measure(a), mb = measure(b);
  return a == b || std::fabs(ma - mb) < 0.001f || mb <= ma;
}

void cellwalk(zwalk& w, zitemtree* a, zitemtree* b, const zpaircell* given);

// Checks the index on every entry, so a walk begun plain goes over to cells as soon as the index
// is on.
void plainwalk(zwalk& w, zitemtree* a, zitemtree* b) {
  zpairindex& ix = *w.index;
  if (ix.on()) {
    cellwalk(w, a, b, nullptr);
    return;
  }
  if (a == nullptr || b == nullptr || w.stop) return;
  if (countingwalk(w) && w.kind != 4 && w.found >= w.limit) return;
  if (prunes(a, b, w.margin)) return;
  ix.visit();
  // Read on each entry and not handed down: an item cut against b's left child is an inner node by
  // the time b's right child is walked, and its pieces are then tested one by one.
  const bool la = leaf(a), lb = leaf(b);
  if (la && lb) {
    pairleaves(w, a, b);
    return;
  }
  // Children are read again after each step: a cut turns a leaf into an
  // inner node.
  if (opensfirst(w, a, b, la, lb)) {
    zpairindex::prefetchnode(a->right);
    plainwalk(w, a->left, b);
    if (stopped(w)) return;
    if (!leaf(a)) plainwalk(w, a->right, b);
  } else {
    zpairindex::prefetchnode(b->right);
    plainwalk(w, a, b->left);
    if (stopped(w)) return;
    if (!leaf(b)) plainwalk(w, a, b->right);
  }
}

// The node opened and the cells of its children, before the first child's
// walk: the second child's wait for memory overlaps it.
[[gnu::always_inline]] inline void prefetchchildren(const zpairindex& ix, const zitemtree* n, const zpaircell& first,
                                                    const zpaircell& second, int32_t count) {
  if (second.from < second.to) zpairindex::prefetchnode(n->right);
  ix.prefetchcell(first, count);
  ix.prefetchcell(second, count);
}

// The walk while the index is on: a pair of nodes with no listed pair of
// leaves below it has nothing to cut and is left out. A pair met by a walk
// begun before the index gets its cell listed anew.
void cellwalk(zwalk& w, zitemtree* a, zitemtree* b, const zpaircell* given) {
  if (a == nullptr || b == nullptr || w.stop) return;
  if (countingwalk(w) && w.kind != 4 && w.found >= w.limit) return;
  if (prunes(a, b, w.margin)) return;
  zpairindex& ix = *w.index;
  zpaircell own;
  const zpaircell* cell = given;
  struct zrelease {
    zpairindex& ix;
    const zpaircell* listed;
    ~zrelease() {
      if (listed != nullptr) ix.release(*listed);
    }
  } release{ix, nullptr};
  if (cell == nullptr) {
    // A failed listing has to leave the index off, since plainwalk would otherwise come straight
    // back here with the same pair.
    if (!ix.cellof(a, b, &own)) {
      plainwalk(w, a, b);
      return;
    }
    cell = &own;
    release.listed = &own;
  }
  if (cell->from == cell->to) return;
  zitemtree *pa = nullptr, *pb = nullptr;
  zpaircell leaves;
  // With a single pair of leaves left in the cell, the levels in between are skipped. The boxes
  // are tested again because the test above was on a and b, not on these leaves.
  if (ix.onlypair(*cell, &pa, &pb, &leaves)) {
    if (!prunes(pa, pb, w.margin)) {
      pairleaves(w, pa, pb);
      ix.checkleaves(pa, pb, leaves);
    }
    return;
  }
  const bool la = leaf(a), lb = leaf(b);
  if (la && lb) {
    pairleaves(w, a, b);
    // Comes after the cut, when either leaf may have become an inner node over new pieces.
    ix.checkleaves(a, b, *cell);
    return;
  }
  // A child left with no listed pair is not entered; once the index ends
  // the walk goes on plain.
  zpaircell first, second;
  const int32_t count = cell->to - cell->from;
  if (opensfirst(w, a, b, la, lb)) {
    if (!ix.splitfirst(a, *cell, &first, &second)) {
      plainwalk(w, a->left, b);
      if (!stopped(w) && !leaf(a)) plainwalk(w, a->right, b);
      return;
    }
    prefetchchildren(ix, a, first, second, count);
    if (first.from < first.to) cellwalk(w, a->left, b, &first);
    if (stopped(w) || leaf(a)) return;
    // The first child's walk may have ended the index, and the second cell then no longer counts,
    // even if it was empty.
    if (!ix.on()) plainwalk(w, a->right, b);
    else if (second.from < second.to) cellwalk(w, a->right, b, &second);
  } else {
    if (!ix.splitsecond(b, *cell, &first, &second)) {
      plainwalk(w, a, b->left);
      if (!stopped(w) && !leaf(b)) plainwalk(w, a, b->right);
      return;
    }
    prefetchchildren(ix, b, first, second, count);
    if (first.from < first.to) cellwalk(w, a, b->left, &first);
    if (stopped(w) || leaf(b)) return;
    if (!ix.on()) plainwalk(w, a, b->right);
    else if (second.from < second.to) cellwalk(w, a, b->right, &second);
  }
}

// Every walk runs with an index over its two trees.
void walk(zwalk& w, zitemtree* a, zitemtree* b) {
  zpairindex index(a, b, w.margin);
  w.index = &index;
  plainwalk(w, a, b);
  w.index = nullptr;
}

}  // namespace

// The table must rise in t1, with t1 running along this node's item. Nodes that are null, not
// leaves or without an item are left alone.
void splitleafitem(const intentry* table, int count, int markmode, zitemtree* node) {
  if (node == nullptr || !leaf(node) || node->item == nullptr) return;
  std::vector<zitem*> pieces;
  cutleaf(table, count, true, node, &pieces);
  if (markmode == 1 || (markmode == 2 && pieces.size() > 1))
    for (zitem* p : pieces) markitem(p);
}

void splitleafitemcoded(const intentry* table, int count, bool codeflag, zitemtree* node) {
  if (node == nullptr || !leaf(node) || node->item == nullptr) return;
  cutcoded(table, count, codeflag, node);
}

// Sorting again is needed because the order along one item may be the reverse along the other: t1,
// t2 pairs (0.4, 1) and (0.8, 0) become (0, 0.8) and (1, 0.4).
void swapcrossings(intentry* table, int count) {
  for (int i = 0; i < count; ++i) std::swap(table[i].t1, table[i].t2);
  std::stable_sort(table, table + count, [](const intentry& x, const intentry& y) { return x.t1 < y.t1; });
}

// Cuts the items of both trees and marks every item that had a crossing, cut or not.
void intersecttrees(zitemtree* a, zitemtree* b, float margin) {
  zwalk w{};
  w.margin = margin;
  w.markmode = 1;
  walk(w, a, b);
}

void intersecttreesdefault(zitemtree* a, zitemtree* b) { intersecttrees(a, b, kTol); }

// The limit is tested between pairs, not within one, so the result can exceed it: with limit 1, a
// first pair crossing twice is cut at both points and gives 2. A limit of 0 or less walks nothing
// and returns 0.
int intersecttreeslimit(int limit, zitemtree* a, zitemtree* b) {
  zwalk w{};
  w.margin = kTol;
  w.kind = 1;
  w.markmode = 1;
  w.limit = limit;
  walk(w, a, b);
  return w.found;
}

// The limit also chooses the marking: up to 100, each item with a crossing is marked; above that,
// only items that were really cut.
int intersecttreesoverlap(int limit, zitemtree* a, zitemtree* b) {
  zwalk w{};
  w.margin = kTol;
  w.kind = 2;
  w.markmode = limit <= 100 ? 1 : 2;
  w.limit = limit;
  walk(w, a, b);
  return w.found;
}

// Type 0 cuts both trees. Types 1 and 2 cut only items of b with code 1, other types those with
// code 1 or 14; types 2 and 4 also set pointage 2 on the pieces. No marks are added and bridge
// data is not placed anew.
void intersecttreestyped(zitemtree* a, zitemtree* b, float margin, int type) {
  zwalk w{};
  w.margin = margin;
  w.kind = 3;
  w.type = type;
  walk(w, a, b);
}

// Neither tree is changed; the walk ends at the first pair with a crossing.
void treescross(zitemtree* a, zitemtree* b, bool* found) {
  zwalk w{};
  w.margin = kTol;
  w.kind = 4;
  walk(w, a, b);
  *found = w.stop;
}

// Adds to what the table already holds, so several calls can fill one table. Neither tree is cut,
// and a walk that runs out of room ends early without telling the caller.
void collectcrossings(int maximum, zitemtree* a, float margin, zitemtree* b, zcoord_tag* table, int16_t* count) {
  zwalk w{};
  w.margin = margin;
  w.kind = 5;
  w.table = table;
  w.count = count;
  w.maximum = maximum;
  if (*count > maximum - 3) return;
  walk(w, a, b);
}

void straightenbeziers(zitem** list) {
  // Walking by link rather than by item lets the head be replaced like any other; after a swap the
  // step goes on from the new line.
  for (zitem** link = list; *link != nullptr; link = &(*link)->next) {
    zitem* it = *link;
    if (it->type != ITEM_BEZIER) continue;
    const zbezieritem* bz = asbezier(it);
    zitem* line = straightbezierline(bz->p, bz->typecode, bz->flag, bz->pointage);
    // No line was made for this curve, so the bezier stays in the list.
    if (line == nullptr) continue;
    ashdr(line)->itemnum = bz->itemnum;
    // The rest of the list is taken over before the bezier is deleted.
    line->next = it->next;
    *link = line;
    ideleteitem_impl(&it);
  }
}

// Two bridge lines match when one starts where the other ends, at both ends: (0,0) to (5,0) with
// (5,0) to (0,0). Lines running the same way do not match each other. Each pair is compared, also
// after a match, so two equal lines and one running back all get the new code.
void markretracedbridges(zitem* list) {
  std::vector<zlineitem*> cand;
  for (zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && asline(it)->typecode == kHoleBridgeCode) cand.push_back(asline(it));
  auto same = [](float ax, float ay, float bx, float by) { return std::fabs(ax - bx) < kTol && std::fabs(ay - by) < kTol; };
  for (size_t i = 0; i < cand.size(); ++i) {
    for (size_t j = i + 1; j < cand.size(); ++j) {
      const zgeomline& a = cand[i]->geom;
      const zgeomline& b = cand[j]->geom;
      if (same(a.startx, a.starty, b.endx, b.endy) && same(a.endx, a.endy, b.startx, b.starty)) {
        cand[i]->typecode = kDoubledBridgeCode;
        cand[j]->typecode = kDoubledBridgeCode;
      }
    }
  }
}
