/*
 * Cuts rubber pieces whose outline is longer than the permitted length into shorter ones. For each
 * piece the outline edges are parted from the split edges, cut positions are planned as distances
 * along the outline, and each position becomes a thin rectangle across the strip that is
 * subtracted from the piece. The resulting loops take the piece's place in the list. Positions sit
 * in a fixed array in ascending order, and those placed early keep later ones away, so the order
 * of the planning steps decides which places win. Lists handed to a tree belong to it, hence the
 * many copies.
 */
#include "mfg/rubber/rubberlongpieces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/geom/chainpos.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loopform.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubbersplitspread.h"
#include "core/mfg/wasteregions.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberclassify.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::freechain;
using laserpath::startof;
using laserpath::endof;
using laserpath::dist;

namespace {

constexpr float kTol = 0.005f;
// These two codes are how a piece's edges are told apart here: 220 for its outline and 221 for its
// split side.
constexpr int kOutlineEdge = 220;
constexpr int kSplitEdge = 221;

// The copies keep the list order but need not join end to end: where edges of another code were
// left out, a gap remains.
zitem* copycode(const zitem* items, int code) {
  zitem* out = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (codeof(it) == code) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&out, c);
    }
  return out;
}

// Items of a type other than ITEM_LINE add nothing to the length.
float lengthof(const zitem* items) {
  float l = 0;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) l += asline(it)->geom.length;
  return l;
}

}  // namespace

// Returns whether more than one loop was kept, not whether one was dropped. The piece is rewritten
// only when a loop was dropped and at least one remains; otherwise its items are untouched.
bool dropThinSplitLoops(zitemgroup* piece) {
  if (piece == nullptr || piece->items == nullptr) return false;
  zitem* splits = copycode(piece->items, kSplitEdge);
  zitem* outline = copycode(piece->items, kOutlineEdge);
  float r = 7;
  // The distance from the split side to the outline stands for the strip width, capped at 7, and
  // scales the thinness test below.
  if (splits != nullptr && outline != nullptr) r = std::min(r, idistfromlines_impl(startof(splits), outline));
  // The outline copy moves into the splits list and that list into the tree, so neither is freed
  // on its own.
  laserpath::append(&splits, outline);
  if (splits == nullptr) return false;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, splits, 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  std::vector<zitem*> kept;
  bool dropped = false;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    bool allsplit = true;
    for (const zitem* it = l->items; it != nullptr && allsplit; it = it->next) allsplit = codeof(it) == kSplitEdge;
    // A loop is thin when its area is small for its length. With r = 7, a 40 by 1 loop has length
    // 82 and gives 103.3 against an area of 40, so it goes; a 20 by 20 loop gives 100.8 against
    // 400 and stays.
    if (allsplit && lengthof(l->items) * 0.18f * r > std::fabs(calcchainarea(l->items))) {
      dropped = true;
      continue;
    }
    kept.push_back(copychain(l->items));
  }
  CleanUpHoleSecStruct_impl(&loops);
  // Taken before the kept lists are handed to the piece or freed.
  const bool several = kept.size() > 1;
  if (dropped && !kept.empty()) {
    freechain(&piece->items);
    for (zitem* k : kept) laserpath::append(&piece->items, k);
    refreshedgegroup(piece);
  } else {
    for (zitem*& k : kept) freechain(&k);
  }
  return several;
}

// Items of code 99 mark a piece for this. When the piece is rewritten they disappear too, since
// only codes 220 and 221 are copied into the new loops.
void cleanMarkedPieces(zitemgroup* pieces) {
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    bool marked = false;
    for (const zitem* it = g->items; it != nullptr && !marked; it = it->next) marked = codeof(it) == 99;
    if (marked) dropThinSplitLoops(g);
  }
}

namespace {

float itemlen(const zitem* it) { return it != nullptr && it->type == ITEM_LINE ? asline(it)->geom.length : 0; }

zitemtree* treeofcopy(const zitem* items) {
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(nullptr, copychain(items), 1, &tree);
  return tree;
}

// The result is a copy, so it outlives the tree it came from.
zitem* treeitems(zitemtree* tree) {
  zitem* out = nullptr;
  if (tree != nullptr) gettreeitems(tree, &out);
  return copychain(out);
}

// Only the two ends of the list are compared. A chain with a gap somewhere inside still counts as
// closed, which is what rotateChainToGap works on.
bool closedchain(const zitem* chain) {
  return chain != nullptr && laserpath::same(startof(chain), laserpath::chainend(chain));
}

// Distance along the chain of the place nearest the point, or -1 when no item is found; callers
// must test for the negative value before using it.
float positionon(const zitem* chain, zcoord_tag p, zcoord_tag* at) {
  zcoord_tag q{};
  float pos = 0;
  if (nearestitem(const_cast<zitem*>(chain), p, &q, &pos) == nullptr) return -1;
  if (at != nullptr) *at = q;
  return pos;
}

// The reverse of positionon. Given an item from the middle of a chain, the distance counts from
// that item's start.
zcoord_tag pointat(const zitem* chain, float d) {
  zcoord_tag p{};
  pointalongchain(const_cast<zitem*>(chain), d, &p);
  return p;
}

// A point h after (or before) the joint, moved across the strip onto the
// outline from the split side.
zcoord_tag besidejoint(const zitem* outline, const zitem* splits, zcoord_tag p) {
  if (splits == nullptr) return p;
  zcoord_tag j{};
  positionon(splits, p, &j);
  zcoord_tag i{};
  positionon(outline, j, &i);
  // The trip to the split side and back gives a place facing that side. It is used only when it
  // lies no farther from the point than the split side does; otherwise the trip ended on another
  // stretch of the outline and the point stays.
  return dist(i, p) < dist(j, p) + kTol ? i : p;
}

// Loops of a tree cut by formloopclasses: every loop section a list of its
// own; a tree of plain items one list.
std::vector<zitem*> looplists(zitemtree* t) {
  std::vector<zitem*> parts;
  bool plainfirst = false, first = true;
  foreachsectionentry(t, [&](zitemtree* n) {
    if (first) plainfirst = n->header == nullptr;
    first = false;
    if (n->header != nullptr) {
      zitem* c = treeitems(n);
      if (c != nullptr) parts.push_back(c);
    }
  });
  // Parts already gathered are dropped before the whole tree is taken as one list, or their items
  // would be given out twice.
  if (plainfirst || (parts.empty() && t->kind != TREE_LEAF)) {
    for (zitem*& c : parts) freechain(&c);
    parts.clear();
    zitem* whole = treeitems(t);
    if (whole != nullptr) parts.push_back(whole);
  }
  return parts;
}

// The loop less the slot; false (the loop untouched) when the slot misses it.
bool cutloop(const zitem* loop, const zitem* slot, std::vector<zitem*>* parts) {
  zsize_tag a{}, b{};
  itemlistextent(loop, &a);
  itemlistextent(slot, &b);
  // Pieces far from the slot are turned away by their extents before any tree is built.
  if (!extentsoverlap(&a, &b)) return false;
  const float before = std::fabs(calcchainarea(loop));
  zitemtree* t = treeofcopy(loop);
  subtractitemtree(kTol, treeofcopy(slot), t);
  clearmsg();
  if (t == nullptr) return false;
  formloopclasses(kTol, t);
  clearmsg();
  std::vector<zitem*> got = looplists(t);
  ideletetree_impl(&t);
  float after = 0;
  for (const zitem* g : got) after += outlinearea(g);
  // The area must fall by more than the tolerance. A slot that merely touches the loop takes
  // nothing away and counts as a miss, so the caller can try its next loop.
  if (got.empty() || !(after < before - kTol)) {
    for (zitem*& g : got) freechain(&g);
    return false;
  }
  *parts = got;
  return true;
}

struct runcount {
  int outline = 0;
  int split = 0;
  bool marked = false;
};

// Runs are counted round the loop: the comparison starts from the last item's code. Codes 220 220
// 221 220 give one outline run and one split run, although the list starts in the middle of the
// outline.
runcount countruns(const zitem* items) {
  runcount r;
  std::vector<const zitem*> v;
  for (const zitem* it = items; it != nullptr; it = it->next) v.push_back(it);
  if (v.empty()) return r;
  int prev = codeof(v.back());
  for (const zitem* it : v) {
    const int c = codeof(it);
    if (c == 99) r.marked = true;
    if (c != prev) {
      if (c == kOutlineEdge) ++r.outline;
      if (c == kSplitEdge) ++r.split;
    }
    prev = c;
  }
  // One code all round is one run.
  if (r.outline == 0 && r.split == 0) {
    if (codeof(v.front()) == kOutlineEdge) r.outline = 1;
    if (codeof(v.front()) == kSplitEdge) r.split = 1;
  }
  return r;
}

bool ininneroneup(const zrubbercontext* layout, zcoord_tag p) {
  if (layout == nullptr) return false;
  return pointInLoops(p, layout->oneups, false) || pointInLoops(p, layout->oneupholes, false);
}

// The rectangle runs past both points by h and is 2h wide, so it cuts through both edges of the
// strip. From (0, 0) to (10, 0) with h = 1 the corners are (-1, -1), (11, -1), (11, 1) and (-1,
// 1). Its sides carry the split code, as they become the new split edges. Points closer than the
// tolerance give no direction and so no slot.
zitem* slotrect(zcoord_tag i, zcoord_tag j, float h) {
  const float l = dist(i, j);
  if (l < kTol) return nullptr;
  const float dx = (j.x - i.x) / l, dy = (j.y - i.y) / l;
  const float nx = -dy, ny = dx;
  const zcoord_tag a{i.x - h * dx - h * nx, i.y - h * dy - h * ny};
  const zcoord_tag b{j.x + h * dx - h * nx, j.y + h * dy - h * ny};
  const zcoord_tag c{j.x + h * dx + h * nx, j.y + h * dy + h * ny};
  const zcoord_tag d{i.x - h * dx + h * nx, i.y - h * dy + h * ny};
  zitem* out = nullptr;
  appendlineitem(kSplitEdge, a, b, &out);
  appendlineitem(kSplitEdge, b, c, &out);
  appendlineitem(kSplitEdge, c, d, &out);
  appendlineitem(kSplitEdge, d, a, &out);
  return out;
}

}  // namespace

zitem* nthItem(zitem* list, int n) {
  if (n < 1) return nullptr;
  for (zitem* it = list; it != nullptr; it = it->next)
    if (--n == 0) return it;
  return nullptr;
}

// Moves the gap inside a chain to its ends, so that distances along it run without a jump. With a
// b c where the gap lies between b and c and c ends at the start of a, the result is c a b. With
// several gaps the last one is used.
void rotateChainToGap(zitem** chain) {
  if (chain == nullptr || !closedchain(*chain)) return;
  std::vector<zitem*> v = laserpath::itemsof(*chain);
  size_t after = v.size();
  for (size_t k = 0; k + 1 < v.size(); ++k)
    if (!laserpath::same(endof(v[k]), startof(v[k + 1]))) after = k + 1;
  if (after == v.size()) return;
  std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(after), v.end());
  laserpath::relink(v, chain);
}

// Gives a closed outline a starting point that does not depend on its list order. Of items
// starting equally near the lower left corner of the extent, the longest is put first.
void rotateToLowCorner(zitem** chain) {
  if (chain == nullptr || !closedchain(*chain)) return;
  zsize_tag e{};
  itemlistextent(*chain, &e);
  const zcoord_tag corner{e.xmin, e.ymin};
  std::vector<zitem*> v = laserpath::itemsof(*chain);
  float best = 1e30f;
  for (zitem* it : v) best = std::min(best, dist(startof(it), corner));
  size_t at = 0;
  float longest = -1;
  for (size_t k = 0; k < v.size(); ++k) {
    if (dist(startof(v[k]), corner) > best + kTol) continue;
    const float own = itemlen(v[k]);
    if (own > longest) {
      longest = own;
      at = k;
    }
  }
  if (at == 0) return;
  std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  laserpath::relink(v, chain);
}

// Keeps the array ascending and free of near duplicates. Since it is sorted, only the two
// neighbours need testing. A full array or a point with no place on the outline leaves it
// unchanged.
void addSplitPosition(zcoord_tag point, const zitem* outline, float* positions, int* count) {
  if (outline == nullptr || positions == nullptr || count == nullptr || *count >= kMaxSplitPositions) return;
  const float pos = positionon(outline, point, nullptr);
  if (pos < 0) return;
  int k = 0;
  while (k < *count && positions[k] < pos) ++k;
  if ((k < *count && positions[k] - pos <= kTol) || (k > 0 && pos - positions[k - 1] <= kTol)) return;
  for (int m = *count; m > k; --m) positions[m] = positions[m - 1];
  positions[k] = pos;
  ++*count;
}

void addSpacedPosition(float spacing, zcoord_tag point, const zitem* outline, float* positions, int* count) {
  if (outline == nullptr || positions == nullptr || count == nullptr || *count >= kMaxSplitPositions) return;
  const float pos = positionon(outline, point, nullptr);
  if (pos < 0) return;
  int k = 0;
  while (k < *count && positions[k] < pos) ++k;
  const bool hasnext = k < *count, hasprev = k > 0;
  if (hasnext && positions[k] - pos < spacing / 2) return;
  if (hasprev && pos - positions[k - 1] < spacing / 2) return;
  // Two neighbours already within the spacing take nothing between them. With spacing 20, a point
  // at 10 between 0 and 20 is refused here, while one at 12 between 0 and 30 is added.
  if (hasnext && hasprev && positions[k] - positions[k - 1] <= spacing + kTol) return;
  addSplitPosition(point, outline, positions, count);
}

// Returns how many positions were written; the array needs room for kMaxSplitPositions. Distances
// count from the start of the outline as given, so the caller has to rotate it first.
int findSplitPositions(const zRubberParams* params, float maxlength, int corners, const zitem* dieedges,
                       const zitem* outline, const zitem* splits, const zsize_tag* extent, float* positions) {
  if (params == nullptr || outline == nullptr || positions == nullptr || !(maxlength > 0)) return 0;
  float b = maxlength;
  const float h = params->splitSlotWidth / 2;
  zsize_tag e{};
  if (extent != nullptr) e = *extent;
  else itemlistextent(outline, &e);
  const float total0 = lengthof(outline);
  // Nothing to cut when the piece is small both ways and short in total. With a limit of 100, a 60
  // by 40 outline has length 200, below 210, and returns here unless corners ask for cuts.
  if (e.xmax - e.xmin < b && e.ymax - e.ymin < b && total0 < 2.1f * b && corners == 0) return 0;
  zitem* chain = copychain(outline);
  joinitemchains(kTol, &chain);
  clearmsg();
  const float total = lengthof(chain);
  const bool closed = closedchain(chain);
  const zitem* longest = nullptr;
  float m = 1e30f;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (longest == nullptr || itemlen(it) > itemlen(longest)) longest = it;
    if (dieedges != nullptr && it->type == ITEM_LINE) {
      const zcoord_tag mid = pointat(it, itemlen(it) / 2);
      m = std::min(m, idistfromlines_impl(mid, dieedges));
    }
  }
  // One item making up about half the length or more: the search by items near the end is then
  // left out and the spreading alone fills the outline.
  const bool dominant = longest != nullptr && itemlen(longest) > total / 2 - 4;
  const float reach = m + 0.5f;
  int n = 0;
  // An open outline level at its ends: the middle of it.
  if (!closed && chain != nullptr) {
    const zcoord_tag a = startof(chain), z = laserpath::chainend(chain);
    if (std::fabs(a.y - z.y) < kTol) {
      // The middle item, the third of five, counts only if its midpoint lies halfway between the
      // ends in x, that is, when the outline looks symmetric there.
      zitem* mid = nthItem(chain, (countlist(chain) + 1) / 2);
      if (mid != nullptr) {
        const zcoord_tag p = pointat(mid, itemlen(mid) / 2);
        if (std::fabs(p.x - (a.x + z.x) / 2) < kTol) addSplitPosition(p, chain, positions, &n);
      }
    }
  }
  // Opposite the bridges of the knife.
  if (dieedges != nullptr && m < 1e29f) {
    zsize_tag grown = e;
    grown.xmin -= reach;
    grown.ymin -= reach;
    grown.xmax += reach;
    grown.ymax += reach;
    for (const zitem* d = dieedges; d != nullptr; d = d->next) {
      if (d->type != ITEM_LINE) continue;
      zsize_tag de{};
      itemextent(nullptr, d, 0, &de);
      if (!extentsoverlap(&de, &grown)) continue;
      const float dl = itemlen(d);
      if (params->splitMode == 2 && (dominant ? dl < b : dl < 1.5f * params->splitSpacing)) continue;
      zbridgedata rec{};
      if (igetbridgedata_impl(d, &rec) == 0) continue;
      zitem* one = icopyitem_impl(d);
      one->next = nullptr;
      for (int k = 0; k < rec.count && k < kMaxBridges; ++k) {
        zcoord_tag mp{}, tan{1, 0};
        pointtangentalonglist(nullptr, one, rec.centres[k], &mp, &tan);
        clearmsg();
        // The outline may pass on both sides of the knife, so it is searched from a point 0.1 to
        // either side. The second place is added only if it is more than 4 along the chain from
        // the first, which keeps one bridge from giving two cuts at one spot.
        const zcoord_tag nrm{-tan.y, tan.x};
        zcoord_tag q1{}, q2{};
        const float p1 = positionon(chain, {mp.x + 0.1f * nrm.x, mp.y + 0.1f * nrm.y}, &q1);
        const float p2 = positionon(chain, {mp.x - 0.1f * nrm.x, mp.y - 0.1f * nrm.y}, &q2);
        const bool first = p1 >= 0 && dist(q1, mp) < reach;
        if (first) addSplitPosition(q1, chain, positions, &n);
        if (p2 >= 0 && dist(q2, mp) < reach && (!first || std::fabs(p2 - p1) > 4)) addSplitPosition(q2, chain, positions, &n);
      }
      freechain(&one);
    }
  }
  // Near the corners.
  if (params->splitMode >= 2) {
    // A fifth of the limit, held between 15 and 25: 50 gives 15, 100 gives 20 and 200 gives 25.
    const float w = std::clamp(b * 0.2f, 15.0f, 25.0f);
    std::vector<const zitem*> v;
    for (const zitem* it = chain; it != nullptr; it = it->next) v.push_back(it);
    const size_t joints = closed ? v.size() : (v.empty() ? 0 : v.size() - 1);
    for (size_t k = 0; k < joints; ++k) {
      const zitem* prev = v[k];
      const zitem* next = v[(k + 1) % v.size()];
      if (prev == next || (itemlen(prev) <= w && itemlen(next) <= w)) continue;
      // The cut goes on the longer of the two items, half a slot from the joint, so the slot's
      // side falls on the corner instead of its middle.
      const zcoord_tag p = itemlen(next) > itemlen(prev) + kTol ? pointat(next, h) : pointat(prev, itemlen(prev) - h);
      const zcoord_tag q = besidejoint(chain, splits, p);
      const float pos = positionon(chain, q, nullptr);
      const float fromend = std::min(pos, total - pos);
      // The distance to the chain's nearer end must exceed the smaller of 25.4 and b / 2.5. With b
      // = 50 that is 20, with b = 100 it is 25.4.
      if (fromend > 25.4f || fromend > b / 2.5f) addSpacedPosition(w, q, chain, positions, &n);
    }
  }
  // From here on a short chain is spread by 0.9 of its own length: a limit of 100 and a total of
  // 150 give 135.
  if (total < 2.1f * b) b = 0.9f * total;
  if (params->splitMode >= 2)
    spreadsplitpositions(chain, b, params->splitSpacing, 1, total, h, closed, &n, positions);
  spreadsplitpositions(chain, b, params->splitSpacing, 0, total, h, closed, &n, positions);
  if (!dominant) {
    float limit = b;
    // Each pass accepts shorter items: with b = 100 the midpoint needs an item longer than 70,
    // then 49, then 34.3.
    for (int pass = 0; pass < 5; ++pass, limit *= 0.7f) {
      if (pass > 0) {
        // The short case is judged by maxlength, as b may have been replaced above, and stops once
        // there is a position. Otherwise the passes end when there are enough: a total of 500 with
        // b = 100 stops above 11.
        if (total < 2.1f * maxlength ? n != 0 : static_cast<int>(2.3f * total / b) < n) break;
      }
      for (const zitem* it = chain; it != nullptr; it = it->next) {
        const float l = itemlen(it);
        if (l > 0.7f * limit) addSpacedPosition(b, pointat(it, l / 2), chain, positions, &n);
        if (l > 30) {
          addSpacedPosition(b, besidejoint(chain, splits, pointat(it, h)), chain, positions, &n);
          addSpacedPosition(b, besidejoint(chain, splits, pointat(it, l - h)), chain, positions, &n);
        }
      }
    }
  }
  spreadsplitpositions(chain, b, params->splitSpacing, 0, total, h, closed, &n, positions);
  freechain(&chain);
  return n;
}

// Takes back the groups whose first point lies inside the piece. They are unlinked from the aside
// list and their items join the piece; the others stay in the list. The test tree is built
// beforehand, so items taken in do not affect later tests.
void keepPiecesInside(zitemgroup** aside, zitemgroup* piece) {
  if (aside == nullptr || piece == nullptr || piece->items == nullptr) return;
  zsize_tag pe{};
  itemlistextent(piece->items, &pe);
  zitemtree* t = treeofcopy(piece->items);
  for (zitemgroup** slot = aside; *slot != nullptr;) {
    zitemgroup* h = *slot;
    zsize_tag he{};
    itemlistextent(h->items, &he);
    const zcoord_tag p = h->items != nullptr ? startof(h->items) : zcoord_tag{};
    if (h->items == nullptr || t == nullptr || !extentsoverlap(&he, &pe) || pointinloop(&p, t, kTol) != 1) {
      slot = &h->next;
      continue;
    }
    *slot = h->next;
    h->next = nullptr;
    laserpath::append(&piece->items, h->items);
    // Cleared before the group is freed, because the items now belong to the piece.
    h->items = nullptr;
    freeitemgroup(&h);
  }
  clearmsg();
  ideletetree_impl(&t);
  refreshedgegroup(piece);
}

// Works on the list in place: a piece that is cut keeps its group for the first part, and the
// other parts follow it. With extraEdgeLines at 0 or no slot width nothing is done.
void splitLongPieces(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout,
                     const zRubberTypeSelect* sels, int count, const zRubberType* types, int typecount,
                     zitemgroup** pieces) {
  if (params == nullptr || pieces == nullptr || *pieces == nullptr || params->extraEdgeLines == 0) return;
  const float h = params->splitSlotWidth / 2;
  if (!(h > 0)) return;
  zitem* die = doc != nullptr ? getdieedges(doc, nullptr, nullptr, nullptr, nullptr) : nullptr;
  clearmsg();
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zcoord_tag inside{};
    findinsidepointchain(g->items, &inside);
    clearmsg();
    const bool inner = ininneroneup(layout, inside);
    runcount runs = countruns(g->items);
    bool marked = runs.marked || countbreaks(g->items) > 0;
    // From here marked means that more than one loop remains, so the edges have to be sorted by
    // loop instead of by code.
    if (marked) marked = dropThinSplitLoops(g);
    zitem* outline = nullptr;
    zitem* splits = nullptr;
    zitemgroup* aside = nullptr;
    const float w = sels != nullptr && g->selIndex >= 0 && g->selIndex < count ? sels[g->selIndex].stripWidth : 0;
    if (marked) {
      runs.outline = runs.split = 0;
      zitem* kept = nullptr;
      for (const zitem* it = g->items; it != nullptr; it = it->next)
        if (codeof(it) != 99) {
          zitem* c = icopyitem_impl(it);
          c->next = nullptr;
          appenditem(&kept, c);
        }
      zitemtree* tree = nullptr;
      if (kept != nullptr) treeadditems(nullptr, kept, 1, &tree);
      zitem* gaps = nullptr;
      float gross = 0, net = 0;
      int32_t open = 0;
      zholesec* loops = nullptr;
      int16_t lc = 0, stroke = 0;
      if (tree != nullptr) formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &lc, &stroke);
      clearmsg();
      idelitemlist_impl(&gaps);
      ideletetree_impl(&tree);
      for (zholesec* l = loops; l != nullptr; l = l->next) {
        if (l->items == nullptr) continue;
        if (l->cls != 2) {
          laserpath::append(&splits, copychain(l->items));
          ++runs.split;
          continue;
        }
        zsize_tag le{};
        itemlistextent(l->items, &le);
        bool allout = true;
        for (const zitem* it = l->items; it != nullptr && allout; it = it->next) allout = codeof(it) == kOutlineEdge;
        // Small loops made wholly of outline edges, under twice the strip width both ways, are
        // kept out of the planning; with w = 7 the bound is 14.1.
        if (allout && le.xmax - le.xmin < 2 * w + 0.1f && le.ymax - le.ymin < 2 * w + 0.1f) {
          zitemgroup* a = copyedgegroup(g, copychain(l->items));
          a->next = aside;
          aside = a;
          continue;
        }
        const float len = lengthof(l->items);
        // Twice the area over the length is about the width of a narrow loop. A 40 by 0.4 sliver
        // gives 0.396 and is left out of the outline.
        if (len > 0 && std::fabs(2 * calcchainarea(l->items) / len) > 0.5f) {
          laserpath::append(&outline, copychain(l->items));
          ++runs.outline;
        }
      }
      CleanUpHoleSecStruct_impl(&loops);
    } else {
      outline = copycode(g->items, kOutlineEdge);
      rotateChainToGap(&outline);
      splits = copycode(g->items, kSplitEdge);
      if (runs.split > 1 && codeof(g->items) == kSplitEdge && codeof(laserpath::tailof(g->items)) == kSplitEdge)
        --runs.split;
    }
    const float b = inner ? params->maxLengthInside : params->maxLengthOutside;
    const float d = lengthof(outline);
    int corners = 0;
    const bool bent = types == nullptr || g->typeCode < 0 || g->typeCode >= typecount || types[g->typeCode].profil != 2;
    if (runs.outline == 1 && runs.split == 1 && params->mode == 1 && bent) corners = treatrubbercorners(nullptr, g, 0);
    // A limit of 0 turns cutting off, even when there are corners.
    bool cut = b > 0 && (d > b + kTol || corners > 0);
    if (cut && runs.outline > 1) {
      cut = !marked && runs.outline == 2 && closedchain(outline);
      if (cut) rotateChainToGap(&outline);
    }
    std::vector<std::pair<zcoord_tag, zcoord_tag>> cuts;
    if (cut) {
      // Must come before the planning, since the positions are distances from the start of this
      // same chain and are turned back into points on it below.
      rotateToLowCorner(&outline);
      float positions[kMaxSplitPositions];
      const int n = findSplitPositions(params, b, corners, die, outline, splits, &g->extent, positions);
      for (int k = 0; k < n && splits != nullptr; ++k) {
        const zcoord_tag p = pointat(outline, positions[k]);
        zcoord_tag i{}, j{};
        positionon(outline, p, &i);
        const float jpos = positionon(splits, i, &j);
        if (dist(i, j) >= w + kTol) positionon(outline, j, &i);
        // Rejects a slot longer than twice the strip width, or one that moved too far from the
        // planned position. With w = 7 the move may be up to about 7.7.
        if (dist(i, j) > 2 * w + kTol || dist(i, p) > 1.1f * w + kTol) continue;
        if (dist(i, p) > kTol) {
          // The slot's two sides across from the split chain: the one
          // farther along from the position.
          zcoord_tag best_i = i, best_j = j;
          float far = -1;
          for (float s : {jpos + h, jpos - h}) {
            const zcoord_tag jj = pointat(splits, s);
            zcoord_tag ii{};
            positionon(outline, jj, &ii);
            if (dist(ii, p) > far) {
              far = dist(ii, p);
              best_i = ii;
              best_j = jj;
            }
          }
          i = best_i;
          j = best_j;
        }
        cuts.emplace_back(i, j);
      }
      // A piece of several loops needs two cuts, since a single cut opens a ring without dividing
      // it.
      if (static_cast<int>(cuts.size()) < (marked ? 2 : 1)) cuts.clear();
    }
    freechain(&outline);
    freechain(&splits);
    // The small holes were set aside only while the positions were planned:
    // the piece's own outline never lost them, and the cuts keep each in
    // the part around it.
    freeitemgroups(aside);
    aside = nullptr;
    if (cuts.empty()) continue;
    std::vector<zitem*> loops{copychain(g->items)};
    for (const auto& c : cuts) {
      zitem* slot = slotrect(c.first, c.second, h);
      if (slot == nullptr) continue;
      for (size_t k = 0; k < loops.size(); ++k) {
        std::vector<zitem*> parts;
        if (!cutloop(loops[k], slot, &parts)) continue;
        freechain(&loops[k]);
        loops.erase(loops.begin() + static_cast<std::ptrdiff_t>(k));
        // The parts go where the loop was, so later slots are tried on them too. Each slot cuts
        // just the first loop it changes.
        loops.insert(loops.begin() + static_cast<std::ptrdiff_t>(k), parts.begin(), parts.end());
        break;
      }
      freechain(&slot);
    }
    for (auto it = loops.begin(); it != loops.end();) {
      // Scraps with an area under 3 are dropped.
      if (outlinearea(*it) < 3) {
        freechain(&*it);
        it = loops.erase(it);
      } else {
        ++it;
      }
    }
    freechain(&g->items);
    zitemgroup* last = g;
    for (size_t k = 0; k < loops.size(); ++k) {
      zitemgroup* target = g;
      if (k == 0) {
        g->items = loops[0];
        refreshedgegroup(g);
      } else {
        target = copyedgegroup(g, loops[k]);
        target->next = last->next;
        last->next = target;
        last = target;
      }
    }
    // Skips the parts just inserted, so they are not planned and cut again.
    g = last;
  }
  freechain(&die);
}
