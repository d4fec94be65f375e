// Repairs of automatic rubber pieces before they are stored: notches and
// short jogs at corners taken out, slim pieces dropped, split-edge corners
// rounded and, in board mode, pieces reaching out of the working area
// re-formed into loops.
#include "mfg/rubber/rubberpiecerepair.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/geom/chainpos.h"
#include "core/geom/projections.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/wasteregions.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbercodes.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::codeof;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

// The one distance tolerance of the corner repairs and of the loop forming below; a point nearer
// than this to a line counts as lying on it.
constexpr float kTol = 0.005f;
constexpr int kOutlineEdge = 220;
constexpr int kMarked = 99;

// A negative radius marks a straight line item; setstraight writes -1 for that reason.
bool straight(const zitem* it) { return it != nullptr && it->type == ITEM_LINE && asline(it)->geom.radius < 0; }
// Reads the stored length, so an item whose ends moved must have it calculated again first. Items
// that are not lines count as 0.
float lengthof(const zitem* it) { return it != nullptr && it->type == ITEM_LINE ? asline(it)->geom.length : 0; }

// The distance of p from the (unbounded) line of the item, and its foot.
float linedistance(const zitem* line, zcoord_tag p, zcoord_tag* foot) {
  const zcoord_tag a = startof(line), b = endof(line);
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float l2 = dx * dx + dy * dy;
  // An item without length has no direction; its start serves as the foot, which also avoids the
  // division by zero.
  if (l2 <= 0) {
    *foot = a;
    return laserpath::dist(a, p);
  }
  // t is not held to 0..1, so the foot may lie past either end. For a line from (0,0) to (10,0)
  // and p at (12,3), t is 120/100 = 1.2, the foot (12,0) and the distance 3.
  const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
  *foot = {a.x + t * dx, a.y + t * dy};
  return laserpath::dist(*foot, p);
}

// Changes the geometry in place; the item keeps its code and its place in the list. The length is
// calculated again because the next pass compares lengths through lengthof.
void setstraight(zitem* it, zcoord_tag a, zcoord_tag b) {
  zlineitem* l = asline(it);
  makegeomline(&a, &b, &l->geom);
  l->geom.radius = -1;
  calcgeomlength(&l->geom);
}

// The crossing of the two items' lines, when they are not parallel.
bool linecrossing(const zitem* a, const zitem* b, zcoord_tag* p) {
  const zcoord_tag a0 = startof(a), a1 = endof(a), b0 = startof(b), b1 = endof(b);
  const float d1x = a1.x - a0.x, d1y = a1.y - a0.y, d2x = b1.x - b0.x, d2y = b1.y - b0.y;
  const float den = d1x * d2y - d1y * d2x;
  // den is the product of both lengths and the sine of the angle between them, so the test refuses
  // a sine below about 1e-6 whatever the lengths. The small constant makes an item of zero length
  // fail too.
  if (std::fabs(den) < 1e-6f * (lengthof(a) * lengthof(b) + 1e-12f)) return false;
  // t runs along a and may exceed 1: the crossing may lie beyond the end of a, which is what
  // repairpass needs when it lengthens a.
  const float t = ((b0.x - a0.x) * d2y - (b0.y - a0.y) * d2x) / den;
  *p = {a0.x + t * d1x, a0.y + t * d1y};
  return true;
}

// One pass over a closed run of items; true when a corner was rebuilt.
bool repairpass(std::vector<zitem*>* run) {
  const size_t n = run->size();
  // With three items or more, a, b and the item after b are always three different ones.
  if (n < 3) return false;
  for (size_t k = 0; k < n; ++k) {
    zitem* a = (*run)[k];
    // The index wraps, so the corner between the last and the first item is looked at as well.
    zitem* b = (*run)[(k + 1) % n];
    if (codeof(a) == kMarked || codeof(b) == kMarked) continue;
    if (codeof(a) == kOutlineEdge && codeof(b) == kOutlineEdge) continue;
    if (!straight(a) || !straight(b) || !same(endof(a), startof(b))) continue;
    // A short item between two long straight ones meeting almost square:
    // the two long ones run on to their crossing and the short one goes.
    zitem* c = (*run)[(k + 2) % n];
    const float lb = lengthof(b);
    // With a of 10, b of 0.5 and c of 8, both long items exceed 6 * 0.5 = 3 and the corner
    // qualifies.
    if (lb < 1 && lengthof(a) > 6 * lb && straight(c) && codeof(c) != kMarked && lengthof(c) > 6 * lb &&
        same(endof(b), startof(c))) {
      zcoord_tag p{};
      // Both limits of 1 keep the corner local; lines meeting at a flat angle cross far away and
      // are refused. With a ending at (10,0) and c rising from (10.3,0.4), the crossing (10.3,0)
      // is 0.3 and 0.4 away, so it is taken.
      if (linecrossing(a, c, &p) && laserpath::dist(p, endof(a)) < 1 && laserpath::dist(p, startof(c)) < 1) {
        setstraight(a, startof(a), p);
        setstraight(c, p, endof(c));
        // Only the vector loses the item here. The next pointers of the chain still lead to it
        // until repairPieceCorners relinks the piece, so the list must not be walked in between.
        run->erase(run->begin() + static_cast<long>((k + 1) % n));
        ideleteitem_impl(&b);
        // One change ends the pass, since the indexes and lengths it worked with no longer hold;
        // the caller starts another pass.
        return true;
      }
      continue;
    }
    // A short jog off a long item's line: its far end brought onto it.
    const bool bshort = lengthof(b) < lengthof(a);
    zitem* shorter = bshort ? b : a;
    zitem* longer = bshort ? a : b;
    const zcoord_tag far = bshort ? endof(b) : startof(a);
    zcoord_tag foot{};
    const float d = linedistance(longer, far, &foot);
    const zcoord_tag mid{(startof(shorter).x + endof(shorter).x) / 2, (startof(shorter).y + endof(shorter).y) / 2};
    zcoord_tag midfoot{};
    if (d < kTol || d >= 1 || lengthof(longer) <= 6 * d || linedistance(longer, mid, &midfoot) >= 1) continue;
    if (isShallowNotch(longer, shorter)) continue;
    if (laserpath::dist(foot, far) < kTol) continue;
    // The joint moves onto the foot of the far end.
    setstraight(a, startof(a), foot);
    setstraight(b, foot, endof(b));
    return true;
  }
  return false;
}

}  // namespace

// False only when both ends of b are equally far from the unbounded line of a, within 0.005, and
// more than 0.4 away. Ends at 0.5 and 0.5 give false; ends at 0.3 and 0.3, or at 0 and 0.5, give
// true.
bool isShallowNotch(const zitem* a, const zitem* b) {
  zcoord_tag f{};
  const float d0 = linedistance(a, startof(b), &f);
  const float d1 = linedistance(a, endof(b), &f);
  return !(std::fabs(d0 - d1) < kTol && d0 > 0.4f);
}

// Walks by the address of the link, so the first piece is unlinked like the others. After a drop
// the slot already holds the next piece and is not moved on.
void dropSlimPieces(zitemgroup** pieces) {
  for (zitemgroup** slot = pieces; *slot != nullptr;) {
    zitemgroup* g = *slot;
    float length = 0;
    bool outline = false;
    for (const zitem* it = g->items; it != nullptr; it = it->next) {
      length += lengthof(it);
      outline = outline || codeof(it) == kOutlineEdge;
    }
    // An emptied piece (no outline left at all) goes too.
    const float area = g->items != nullptr ? outlinearea(g->items) : 0;
    // An empty piece has length 0 and meets the first test, so the division is not reached. Twice
    // the area over the outline length is about the width of a strip: 100 by 0.2 gives 40 / 200.2,
    // just under 0.2, and goes. Without an outline edge the piece needs more area: a 10 by 10
    // square stays (100 against 80), a 7 by 7 one goes (49 against 56).
    const bool slim = length < 0.25f || 2 * area / length < 0.25f || (!outline && area < 2 * length);
    if (slim) {
      *slot = g->next;
      // The piece is out of the list by now, so freeing it leaves no link to it.
      laserpath::dropgroup(&g);
      continue;
    }
    slot = &g->next;
  }
}

// Each piece is split into its closed runs, each run is repaired until a pass finds nothing, and
// the list is rebuilt from the runs. The slim test comes last so that it measures the pieces as
// repaired; it also removes those that came in empty.
void repairPieceCorners(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup** pieces) {
  if (pieces == nullptr) return;
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    // Closed runs one by one (a ring holds its loops one after another).
    std::vector<std::vector<zitem*>> runs(1);
    zcoord_tag first = startof(g->items);
    for (zitem* it = g->items; it != nullptr; it = it->next) {
      runs.back().push_back(it);
      // A run is complete when an item ends where the run began. The next item then starts a new
      // run, so a corner is never sought between two different loops.
      if (same(endof(it), first) && it->next != nullptr) {
        runs.emplace_back();
        first = startof(it->next);
      }
    }
    bool changed = false;
    for (auto& run : runs)
      for (int guard = 0; guard < 1000 && repairpass(&run); ++guard) changed = true;
    if (changed) {
      std::vector<zitem*> all;
      for (auto& run : runs) all.insert(all.end(), run.begin(), run.end());
      // The items taken out are already deleted, so the links must be set from the vectors before
      // anything walks the chain again.
      laserpath::relink(all, &g->items);
      mergeandclose(&g->items, 0.01f, 0);
      clearmsg();
      refreshedgegroup(g);
    }
    // Done for pieces without a repaired corner too, but only in modes below 2 and after the new
    // outline is in place.
    if (params != nullptr && params->mode < 2) checkSlotPiece(params, sels, count, *pieces, g);
  }
  dropSlimPieces(pieces);
}

void roundSplitCorners(zdoc_tag* doc, float radius, zitemgroup* pieces) {
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitemtree* tree = nullptr;
    treeadditems(nullptr, g->items, 1, &tree);
    // The tree has the items now; the group must not point at them while they are rounded and
    // later deleted with the tree.
    g->items = nullptr;
    roundRubberCorners(doc, radius, 2, tree);
    clearmsg();
    zitem* items = nullptr;
    gettreeitems(tree, &items);
    // The copy has to be made before the tree is deleted, so that the group's chain does not
    // depend on it.
    g->items = laserpath::copychain(items);
    ideletetree_impl(&tree);
    refreshedgegroup(g);
  }
}

void reformBorderPieces(const zrubbercontext* layout, zitemgroup* pieces) {
  if (layout == nullptr) return;
  const zsize_tag& w = layout->workextent;
  // Without a working area there is no border to compare with, and the pieces stay as they are.
  if (isextentempty(&w)) return;
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zsize_tag& e = g->extent;
    const bool meets = e.xmin <= w.xmax && e.xmax >= w.xmin && e.ymin <= w.ymax && e.ymax >= w.ymin;
    const bool beyond = e.xmin < w.xmin || e.xmax > w.xmax || e.ymin < w.ymin || e.ymax > w.ymax;
    // Only a piece that crosses the border goes on. With a working area of 0..100 in x, a piece at
    // 90..110 is taken, while one at 20..40 is not beyond it and one at 110..120 does not meet it.
    if (!meets || !beyond) continue;
    // A piece whose extent strictly encloses that of another piece is left alone. The extents
    // decide this, not the outlines.
    bool holds = false;
    for (const zitemgroup* o = pieces; o != nullptr && !holds; o = o->next)
      holds = o != g && o->items != nullptr && o->extent.xmin > e.xmin && o->extent.xmax < e.xmax &&
              o->extent.ymin > e.ymin && o->extent.ymax < e.ymax;
    if (holds) continue;
    zitemtree* tree = nullptr;
    // The loops are formed from a copy, so the piece still has its own outline if none comes out.
    treeadditems(nullptr, laserpath::copychain(g->items), 1, &tree);
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    formloops(3, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    clearmsg();
    idelitemlist_impl(&gaps);
    ideletetree_impl(&tree);
    // The items are copied out of the loops before the loop structure is freed.
    zitem* items = copyloopitems(loops);
    CleanUpHoleSecStruct_impl(&loops);
    // No loop formed: the old outline is kept, which is why it is freed only after this test.
    if (items == nullptr) continue;
    laserpath::freechain(&g->items);
    g->items = items;
    refreshedgegroup(g);
  }
}

namespace {

bool alongline(const zitem* shorter, const zitem* longer) {
  zcoord_tag a{}, b{};
  itemstartpt(shorter, &a);
  itemendpt(shorter, &b);
  return iperplinedist_impl(a, longer) < 0.005f && iperplinedist_impl(b, longer) < 0.005f;
}

// Tests one point found inside the items, not their whole outline. Callers compare the result with
// 1 for inside; the 2 returned when no tree was built therefore never counts as inside.
int insideloop(const zitem* loop, const zitem* items) {
  zcoord_tag p{};
  findinsidepointchain(items, &p);
  zitemtree* t = nullptr;
  treeadditems(nullptr, laserpath::copychain(loop), 1, &t);
  const int r = t != nullptr ? pointinloop(&p, t, 0.005f) : 2;
  ideletetree_impl(&t);
  clearmsg();
  return r;
}

}  // namespace

// The first die rule lying along the item gives the thickness; without one the item's own is used,
// and a null item gives 0.
float coincidentRuleThickness(zdoc_tag* doc, const zitem* dierules, const zitem* item) {
  if (item == nullptr) return 0;
  for (const zitem* d = dierules; d != nullptr; d = d->next) {
    if (d->type != ITEM_LINE || item->type != ITEM_LINE) continue;
    // The shorter of the two is measured against the longer. A hole side of 20 on a rule of 300 is
    // found by the ends of the side; the ends of the rule lie far past it.
    const bool itemshorter = itemlength(item) <= itemlength(d);
    if (itemshorter ? alongline(item, d) : alongline(d, item)) return getrulethickness(doc, d);
  }
  return getrulethickness(doc, item);
}

// For each hole of the one-up that fits a slot selection, a piece lying in it gets a new outline,
// the hole's own loop moved inward, and further pieces in the same hole are deleted. Holes with an
// edge group of class 2 or 3 in them are passed over.
void fillSlotHoles(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, const zrubbercontext* layout,
                   const zitemgroup* edges, zitemgroup** pieces) {
  if (sels == nullptr || layout == nullptr || pieces == nullptr) return;
  float m = 0;
  for (int k = 0; k < count; ++k)
    if (sels[k].slotOn != 0 && sels[k].inUse != 0) m = std::max(m, sels[k].slotWidth);
  // m serves only as a gate: without a selection in use that has a positive slot width, nothing is
  // fetched or changed.
  if (!(m > 0)) return;
  zitem* die = nullptr;
  bool diedone = false;
  for (const zpathlist* h = layout->oneupholes; h != nullptr; h = h->next) {
    if (h->items == nullptr) continue;
    int entry = -1;
    // The first selection that fits the hole wins, so the order of the selections matters where
    // several slot widths would do.
    for (int k = 0; k < count && entry < 0; ++k)
      if (sels[k].slotOn != 0 && sels[k].inUse != 0 && sels[k].slotWidth > 0 && isSlotSized(h->items, sels[k].slotWidth))
        entry = k;
    if (entry < 0) continue;
    zsize_tag he{};
    itemlistextent(h->items, &he);
    bool stripped = false;
    for (const zitemgroup* g = edges; g != nullptr && !stripped; g = g->next) {
      if ((g->edgeClass != 2 && g->edgeClass != 3) || g->items == nullptr || !extentsoverlap(&g->extent, &he)) continue;
      zcoord_tag mid{};
      float total = 0;
      for (const zitem* it = g->items; it != nullptr; it = it->next) total += itemlength(it);
      // The point halfway along the group's length stands for the whole group; if it lies inside
      // the hole, the hole is skipped.
      pointalongchain(g->items, total / 2, &mid);
      zitemtree* t = nullptr;
      treeadditems(nullptr, laserpath::copychain(h->items), 1, &t);
      stripped = t != nullptr && pointinloop(&mid, t, 0.005f) == 1;
      ideletetree_impl(&t);
      clearmsg();
    }
    if (stripped) continue;
    // The die rules are fetched once, for the first hole that needs them. The flag is needed
    // because an empty list is a valid answer; the list is freed at the end.
    if (!diedone) {
      die = getDieRuleItems(doc);
      clearmsg();
      diedone = true;
    }
    float r = 0;
    // The thickest rule round the hole sets one distance for all its sides, so the rubber clears
    // that one too.
    for (const zitem* it = h->items; it != nullptr; it = it->next) r = std::max(r, coincidentRuleThickness(doc, die, it));
    zitemgroup* taker = nullptr;
    for (zitemgroup** slot = pieces; *slot != nullptr;) {
      zitemgroup* g = *slot;
      if (g->items == nullptr || !extentsoverlap(&g->extent, &he) || insideloop(h->items, g->items) != 1) {
        slot = &g->next;
        continue;
      }
      // The hole already has its piece, so a second outline in it would lie on the first; this one
      // is unlinked and freed.
      if (taker != nullptr) {
        *slot = g->next;
        laserpath::freechain(&g->items);
        freeitemgroup(&g);
        continue;
      }
      zitem* loop = laserpath::copychain(h->items);
      // The sign of the offset below means inward only for one direction of travel, so a loop with
      // negative area is turned first.
      if (calcchainarea(loop) < 0) reverseitemlist(&loop);
      zitem* inner = nullptr;
      // Half the thickness is added because the offset starts from the hole's line. With a rule
      // offset of 1 and a thickness of 0.7 the loop moves in by 1.35.
      offsetchaininto(-(sels[entry].ruleOffset + r / 2), loop, &inner);
      clearmsg();
      laserpath::freechain(&loop);
      // Nothing is left of the hole at this distance: the piece keeps its outline and does not
      // count as the taker.
      if (inner == nullptr) {
        slot = &g->next;
        continue;
      }
      for (zitem* it = inner; it != nullptr; it = it->next)
        if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = 220;
      laserpath::freechain(&g->items);
      g->items = inner;
      g->selIndex = static_cast<int16_t>(entry);
      g->typeCode = static_cast<int16_t>(sels[entry].rubberType);
      refreshedgegroup(g);
      taker = g;
      slot = &g->next;
    }
  }
  laserpath::freechain(&die);
}

namespace {

// The area between the run and its chord back to the start.
float areatochord(const std::vector<zitem*>& run) {
  zitem* c = nullptr;
  for (const zitem* it : run) {
    // Copies are chained, so the links of the run itself stay untouched.
    zitem* k = icopyitem_impl(it);
    k->next = nullptr;
    appenditem(&c, k);
  }
  zcoord_tag s{}, e{};
  itemstartpt(run.front(), &s);
  itemendpt(run.back(), &e);
  appendlineitem(220, e, s, &c);
  // The absolute value makes the direction of the run irrelevant. A run (0,0), (4,0), (4,3) closed
  // by its chord of 5 gives 6.
  const float a = std::fabs(calcchainarea(c));
  laserpath::freechain(&c);
  return a;
}

}  // namespace

// Replaces a run of split edges (221) between two outline edges (220) by one straight outline edge
// when it strays little from its chord. The list of an examined piece is relinked even without a
// replacement and may then start at another item.
void joinSplitRuns(float gap, zitemgroup* pieces) {
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    std::vector<zitem*> v = laserpath::itemsof(g->items);
    if (v.size() < 3) continue;
    // Start at an outline edge so that no run wraps round the list's end.
    size_t first = v.size();
    for (size_t k = 0; k < v.size(); ++k)
      if (laserpath::codeof(v[k]) == 220) {
        first = k;
        break;
      }
    if (first == v.size()) continue;
    std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(first), v.end());
    bool changed = false;
    std::vector<zitem*> out;
    for (size_t k = 0; k < v.size();) {
      // A run counts only if it directly follows an outline edge; other items are passed on one by
      // one.
      if (laserpath::codeof(v[k]) != 221 || k == 0 || laserpath::codeof(v[k - 1]) != 220) {
        out.push_back(v[k++]);
        continue;
      }
      size_t end = k;
      bool connected = true;
      while (end + 1 < v.size() && laserpath::codeof(v[end + 1]) == 221) {
        connected = connected && laserpath::same(laserpath::endof(v[end]), laserpath::startof(v[end + 1]));
        ++end;
      }
      // The wrap leads to the first item, which is an outline edge after the rotation, so a run at
      // the very end is judged like the others.
      const size_t after = (end + 1) % v.size();
      std::vector<zitem*> run(v.begin() + static_cast<std::ptrdiff_t>(k), v.begin() + static_cast<std::ptrdiff_t>(end + 1));
      const zcoord_tag s = laserpath::startof(run.front()), e = laserpath::endof(run.back());
      float runlen = 0;
      for (const zitem* it : run) runlen += itemlength(it);
      const float chord = laserpath::dist(s, e);
      // One end of the run must lie within the gap of the item at its other end, so the run is no
      // wider there than the gap.
      const bool near = iperplinedist_impl(s, run.back()) <= gap + 0.005f || iperplinedist_impl(e, run.front()) <= gap + 0.005f;
      const bool beforeoutline = laserpath::codeof(v[after]) == 220;
      // The area must stay below that of a band of the gap's width and the mean of both lengths.
      // For (0,0), (6,0), (6,1) and a gap of 2 that is 0.5 * (7 + 6.08) * 2 = 13.08 against 3, so
      // it is joined. A gap of 0 joins nothing.
      if (connected && beforeoutline && run.size() > 1 && chord > 0.005f && near &&
          0.5f * (runlen + chord) * gap > areatochord(run)) {
        zitem* straight = laserpath::straightcopy(run.front(), s, e);
        static_cast<zitemhdr*>(straight)->typecode = 220;
        out.push_back(straight);
        for (zitem* it : run) {
          // The link is cut first so that freechain takes this item alone and not the rest of the
          // chain.
          it->next = nullptr;
          laserpath::freechain(&it);
        }
        changed = true;
      } else {
        for (zitem* it : run) out.push_back(it);
      }
      k = end + 1;
    }
    laserpath::relink(out, &g->items);
    if (changed) refreshedgegroup(g);
  }
}

void splitCurvedEdges(zitem** items) {
  if (items == nullptr) return;
  std::vector<zitem*> v = laserpath::itemsof(*items);
  std::vector<zitem*> out;
  for (zitem* it : v) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // beststraightend measures items only at their ends. Halving a curved edge adds its middle as
    // such a point, so its bulge is seen there. An edge that cannot be split stays whole.
    if (laserpath::codeof(it) == 221 && !straight(it) && laserpath::splititemat(it, lengthof(it) / 2, &head, &tail)) {
      it->next = nullptr;
      ideleteitem_impl(&it);
      out.push_back(head);
      out.push_back(tail);
    } else {
      out.push_back(it);
    }
  }
  laserpath::relink(out, items);
}

namespace {

constexpr int kSplitEdge = 221;
constexpr int kKeepPointage = 101;

// How far p lies on the loop's outer side of the line from a to b (negative
// on its inner side); the loop turns counter-clockwise when ccw is set.
float outerside(zcoord_tag a, zcoord_tag b, zcoord_tag p, bool ccw) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float l = std::hypot(dx, dy);
  if (l <= 0) return 0;
  // The cross product over the length is the distance to the left of the line, which is the inner
  // side of a counter-clockwise loop, hence the minus. For (0,0) to (10,0) and p at (5,-2) it is
  // -2, so p lies 2 outside.
  const float cross = (dx * (p.y - a.y) - dy * (p.x - a.x)) / l;
  return ccw ? -cross : cross;
}

// The items from..to of the loop straightened into one split edge when
// they keep to a band of the strip width outside the line and touch it
// often enough; the index of the last item replaced, or -1.
long beststraightend(const std::vector<zitem*>& v, size_t from, float w, bool ccw) {
  const zcoord_tag a = startof(v[from]);
  long best = -1;
  for (size_t j = from + 1; j < v.size() && codeof(v[j]) == kSplitEdge; ++j) {
    const size_t reference = best < 0 ? from : static_cast<size_t>(best);
    // The search goes on past a failed end, but stops five items after the last good one, or after
    // the start if there is none.
    if (j - reference >= 5) break;
    const zcoord_tag b = endof(v[j]);
    bool inband = true;
    int close = 0;
    for (size_t k = from; k <= j && inband; ++k) {
      const float ds = outerside(a, b, startof(v[k]), ccw);
      const float de = outerside(a, b, endof(v[k]), ccw);
      // One end outside the band, or one item with the keep mark, rules out this end; a longer run
      // holding that marked item fails as well.
      inband = ds >= -kTol && ds <= w && de >= -kTol && de <= w &&
               !(v[k]->type == ITEM_LINE && asline(v[k])->pointage == kKeepPointage);
      // The last end lies on the line by construction and is not counted as a touch.
      if (k < j && std::fabs(de) <= 0.02f) ++close;
    }
    const size_t n = j - from + 1;
    // At least one touch inside the run and one for every five items: seven items need two, as 5 *
    // 1 is less than 7.
    if (inband && close >= 1 && 5 * close >= static_cast<int>(n)) best = static_cast<long>(j);
  }
  // A run of fewer than four items is not worth replacing.
  if (best < 0 || static_cast<size_t>(best) - from + 1 < 4) return -1;
  // Not when the straight line gives up more area than the length it saves
  // is worth.
  std::vector<zitem*> run(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + best + 1);
  float runlen = 0;
  for (const zitem* it : run) runlen += lengthof(it);
  const float saved = runlen - laserpath::dist(a, endof(v[static_cast<size_t>(best)]));
  // Each unit of length saved may cost one strip width of area. A run of 12 over a chord of 10 at
  // width 3 may enclose up to 6.
  return areatochord(run) > saved * w ? -1 : best;
}

// One loop of a merged piece: curved split edges halved, tiny split edges
// at outline edges made outline, then the zigzag runs of split edges left
// by the merged parts straightened.
zitem* straightenloop(zitem* loop, float w) {
  splitCurvedEdges(&loop);
  std::vector<zitem*> v = laserpath::itemsof(loop);
  const size_t n = v.size();
  size_t start = n;
  // Looks for an outline edge followed by a split edge longer than 0.1 and stops at the first.
  // Tiny split edges met on the way become outline, so the next step treats them as outline edges
  // and looks at what follows them.
  for (size_t k = 0; k < n && start == n; ++k) {
    if (codeof(v[k]) != kOutlineEdge) continue;
    zitem* next = v[(k + 1) % n];
    if (codeof(next) != kSplitEdge) continue;
    if (lengthof(next) > 0.1f) {
      start = k;
      continue;
    }
    static_cast<zitemhdr*>(next)->typecode = kOutlineEdge;
    zitem* after = v[(k + 2) % n];
    if (codeof(after) == kSplitEdge && lengthof(after) <= 0.1f)
      static_cast<zitemhdr*>(after)->typecode = kOutlineEdge;
  }
  if (start == n) return loop;
  // The loop now begins with an outline edge, so no run of split edges is cut in two by the end of
  // the vector.
  std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(start), v.end());
  // The chain is still linked in its old order here; its area must be read before items are
  // replaced and deleted.
  const bool ccw = calcchainarea(loop) >= 0;
  std::vector<zitem*> out;
  for (size_t k = 0; k < v.size();) {
    const long end = codeof(v[k]) == kSplitEdge && k + 1 < v.size() && codeof(v[k + 1]) == kSplitEdge
                         ? beststraightend(v, k, w, ccw)
                         : -1;
    if (end < 0) {
      out.push_back(v[k++]);
      continue;
    }
    // Made before the run is deleted, because it copies from the run's first item.
    zitem* line = laserpath::straightcopy(v[k], startof(v[k]), endof(v[static_cast<size_t>(end)]));
    static_cast<zitemhdr*>(line)->typecode = kSplitEdge;
    out.push_back(line);
    for (size_t j = k; j <= static_cast<size_t>(end); ++j) {
      v[j]->next = nullptr;
      ideleteitem_impl(&v[j]);
    }
    k = static_cast<size_t>(end) + 1;
  }
  laserpath::relink(out, &loop);
  return loop;
}

}  // namespace

// Joins the split runs of all pieces first, then re-forms those of more than three parts loop by
// loop, straightening each loop. A piece whose items are all marked 99 ends up empty but stays in
// the list.
void cleanSplitEdges(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup* pieces) {
  joinSplitRuns(params != nullptr ? params->separatorWidth : 0.0f, pieces);
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    // The merge leaves in the first user value how many parts a piece was
    // made of; only a piece of many parts has the zigzag split runs.
    if (g->items == nullptr || g->uservals[0] <= 3) continue;
    // Without a valid selection the width is 0, and the band in beststraightend shrinks to the
    // line and its tolerance.
    const float w = sels != nullptr && g->selIndex >= 0 && g->selIndex < count ? sels[g->selIndex].stripWidth : 0;
    zitem* kept = nullptr;
    for (zitem* it = g->items; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      if (codeof(it) == kMarked) ideleteitem_impl(&it);
      else appenditem(&kept, it);
      it = next;
    }
    g->items = nullptr;
    if (kept == nullptr) {
      refreshedgegroup(g);
      continue;
    }
    zitemtree* tree = nullptr;
    // The tree gets a copy, because the kept items are the fallback when no loop forms.
    treeadditems(nullptr, laserpath::copychain(kept), 1, &tree);
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t loopcount = 0, stroke = 0;
    formloops(8, kTol, &tree, &gaps, &gross, &net, &open, &loops, &loopcount, &stroke);
    clearmsg();
    idelitemlist_impl(&gaps);
    ideletetree_impl(&tree);
    zitem* items = nullptr;
    for (zholesec* l = loops; l != nullptr; l = l->next) {
      zitem* flat = l->items;
      if (l->tree != nullptr) gettreeitems(l->tree, &flat);
      zitem* loop = laserpath::copychain(flat);
      if (loop == nullptr) continue;
      loop = straightenloop(loop, w);
      // The keep mark has done its work in straightenloop, so it is cleared only after that call.
      for (zitem* it = loop; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE) asline(it)->pointage = 0;
      mergeandclose(&loop, kTol, 0);
      clearmsg();
      laserpath::append(&items, loop);
    }
    deletelooplist(&loops);
    // An outline that forms no loop is kept as it was.
    if (items == nullptr) {
      items = kept;
      kept = nullptr;
    }
    // After the fallback this pointer is null, so the chain handed to the piece is not freed.
    laserpath::freechain(&kept);
    for (zitem* it = items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) asline(it)->pointage = 0;
    g->items = items;
    refreshedgegroup(g);
  }
}

// Builds pieces by offsetting copies of edge groups: those of class 6, and others whose selection
// has a negative rubber type. They are finished as a list of their own and only then added to the
// hollows. The value table may grow on the way.
void addCreaseMaskPieces(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, float* table, int mainentry,
                         int* tablecount, const zitemgroup* edges, const zrubbercontext* layout,
                         zitemgroup** hollows) {
  if (sels == nullptr || table == nullptr || tablecount == nullptr || hollows == nullptr) return;
  constexpr int kCreaseClass = 6;
  zitemgroup* made = nullptr;
  for (const zitemgroup* g = edges; g != nullptr; g = g->next) {
    if (g->items == nullptr || g->edgeClass > 18) continue;
    const bool crease = g->edgeClass == kCreaseClass;
    // The group's own selection comes first, then its other one; a group of class 6 with neither
    // takes the main entry, while another group is skipped.
    int sel = g->selIndex >= 0 && g->selIndex < count ? g->selIndex
              : g->otherSelIndex >= 0 && g->otherSelIndex < count ? g->otherSelIndex
                                                                  : -1;
    if (crease && sel < 0) sel = mainentry;
    if (sel < 0 || sel >= count) continue;
    if (!crease && sels[sel].rubberType >= 0) continue;
    // The classifier cleared the items' offset indexes: the group's own
    // rule thickness says how far the rubber keeps from the rule.
    const int index = adddistinctvalue(g->edgeOffset, table, tablecount);
    zitem* chain = laserpath::copychain(g->items);
    for (zitem* it = chain; it != nullptr; it = it->next) {
      if (it->type < ITEM_LINE) continue;
      // On the copy the code now holds the selection's index and the pointage the index into the
      // value table; the edge group itself keeps its codes.
      static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(sel);
      if (it->type == ITEM_LINE) asline(it)->pointage = static_cast<int16_t>(index);
    }
    // An open chain is closed by running back over itself: (0,0) to (10,0) and back to (0,0). The
    // offset can then go round both sides of it.
    if (!laserpath::same(laserpath::chainstart(chain), laserpath::chainend(chain))) {
      zitem* back = laserpath::copychain(chain);
      reverseitemlist(&back);
      laserpath::append(&chain, back);
    }
    zRubberParams none{};
    float largest = 0;
    zitem* outline = offsetrubberedges(&none, sels, table, nullptr, nullptr, crease ? 0 : g->edgeClass, 1, chain,
                                       &largest, count);
    clearmsg();
    laserpath::freechain(&chain);
    if (outline == nullptr) continue;
    for (zitem* it = outline; it != nullptr; it = it->next)
      if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(crease ? 222 : 220);
    zitemgroup* p = newedgegroup();
    p->items = outline;
    p->selIndex = static_cast<int16_t>(sel);
    p->typeCode = static_cast<int16_t>(sels[sel].rubberType);
    p->edgeClass = g->edgeClass;
    refreshedgegroup(p);
    appenditemgroup(p, &made);
  }
  if (made == nullptr) return;
  // The new pieces are still separate from the hollows here, so the call gets both lists, each
  // without the other's groups.
  finishRubberGroups(doc, layout, *hollows, 1, &made);
  clearmsg();
  while (made != nullptr) {
    // The successor is saved before the link is cut, as each piece is appended on its own; their
    // order is kept.
    zitemgroup* n = made->next;
    made->next = nullptr;
    appenditemgroup(made, hollows);
    made = n;
  }
}
