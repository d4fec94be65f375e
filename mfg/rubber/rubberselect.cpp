/*
 * Matches an edge group, a chain of rule items, to the first rubber selection that accepts it, and
 * writes that selection's type and index into the group. Some selections serve just part of a
 * chain: the bridged, angled or slotted part. For these the items concerned are marked through
 * their pointage, or clipped against slot regions, and the chain is cut into runs. The first run
 * stays in the group and the others become new groups linked straight after it, so a split changes
 * the list even when the selection is then refused. The splitters return true when the part left
 * in the group is the one the selection wants. They replace or cut the group's items, so pointers
 * to items held across a call may no longer be valid.
 */
#include "mfg/rubber/rubberselect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"

using laserpath::chainend;
using laserpath::chainstart;
using laserpath::endof;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
// Marking adds this to an item's pointage, so 2 becomes 102. The marked items then differ from
// their neighbours in the very value runsof compares, and no separate flag is needed.
constexpr int16_t kMark = 100;

bool creaselike(int c) { return c == 6 || c == 10 || c == 11 || (c >= 21 && c <= 23); }

// Null for items that are neither line nor Bezier. Such items can't be marked, and pointage reads
// them as 0.
int16_t* pointageof(zitem* it) {
  if (it->type == ITEM_LINE) return &static_cast<zlineitem*>(it)->pointage;
  if (it->type == ITEM_BEZIER) return &static_cast<zbezieritem*>(it)->pointage;
  return nullptr;
}
int16_t pointage(const zitem* it) {
  if (it->type == ITEM_LINE) return static_cast<const zlineitem*>(it)->pointage;
  if (it->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(it)->pointage;
  return 0;
}
void mark(zitem* it) {
  if (int16_t* p = pointageof(it)) *p = static_cast<int16_t>(*p + kMark);
}
bool marked(const zitem* it) { return pointage(it) > 99; }

// Counts line items only; a Bezier adds nothing to the sum.
float listlen(const zitem* list) {
  float n = 0;
  for (const zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) n += static_cast<const zlineitem*>(it)->geom.length;
  return n;
}

// Consecutive runs of connected items with equal rule type and pointage.
std::vector<zitem*> runsof(zitem* list) {
  // The list is taken apart in place: each returned head owns its own run, and the list passed in
  // must not be walked as a whole afterwards. A null list gives no runs.
  std::vector<zitem*> runs;
  zitem* it = list;
  while (it != nullptr) {
    zitem* head = it;
    zitem* tail = it;
    // A joint counts only from the end of one item to the start of the next, so two touching items
    // that run in opposite directions fall into separate runs.
    while (tail->next != nullptr && laserpath::codeof(tail->next) == laserpath::codeof(tail) &&
           pointage(tail->next) == pointage(tail) && laserpath::same(endof(tail), startof(tail->next)))
      tail = tail->next;
    // The rest of the list is remembered before the link is cut, otherwise it would be lost.
    it = tail->next;
    tail->next = nullptr;
    runs.push_back(head);
  }
  return runs;
}

// Cuts the piece at the distance, keeping the piece itself (the caller's
// list may point at it) as the first part; the second part, or none.
zitem* cut(zitem* piece, float at) {
  zitem *head = nullptr, *tail = nullptr;
  // When the split fails the piece is left as it was, and the caller goes on with it whole.
  if (!laserpath::splititemat(piece, at, &head, &tail)) return nullptr;
  // Only the geometry of the first part is taken over. The piece keeps its address and other
  // fields, and the temporary head can go.
  static_cast<zlineitem*>(piece)->geom = static_cast<zlineitem*>(head)->geom;
  ideleteitem_impl(&head);
  return tail;
}

void insertafter(zitemgroup* group, zitemgroup* g) {
  g->next = group->next;
  group->next = g;
}

}  // namespace

zitemgroup* newedgegroup() {
  zitemgroup* g = allocitemgroup();
  // Clearing alone would leave 0 in the selection fields, which is a valid index, so these are set
  // to -1 for no choice.
  std::memset(g, 0, sizeof *g);
  g->typeCode = -1;
  g->selIndex = -1;
  g->otherSelIndex = -1;
  return g;
}

// Takes over every field, slot state and edge data included, so a caller that needs other values
// sets them after the call. The items pass to the new group, which is linked to nothing yet.
zitemgroup* copyedgegroup(const zitemgroup* like, zitem* items) {
  zitemgroup* g = allocitemgroup();
  *g = *like;
  g->items = items;
  g->next = nullptr;
  refreshedgegroup(g);
  return g;
}

void refreshedgegroup(zitemgroup* group) {
  // The extent starts inside out so that the first item sets all four sides. With no items it
  // stays inside out, and the end points keep their former values.
  group->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  for (zitem* it = group->items; it != nullptr; it = it->next) {
    zsize_tag e;
    iitemextent_impl(it, &e);
    group->extent.xmin = std::min(group->extent.xmin, e.xmin);
    group->extent.xmax = std::max(group->extent.xmax, e.xmax);
    group->extent.ymin = std::min(group->extent.ymin, e.ymin);
    group->extent.ymax = std::max(group->extent.ymax, e.ymax);
  }
  if (group->items != nullptr) {
    group->startPt = chainstart(group->items);
    group->endPt = chainend(group->items);
  }
}

// Works on a copy of the chain and deletes the original items. Pointages 2, 102, 2 give three
// runs: the first stays in the group, two new groups follow, and the result is false because the
// first run was unmarked. Every line and Bezier then gets the saved pointage.
bool splitGroupByMark(zdoc_tag*, zitemgroup* group, int16_t saved) {
  if (group == nullptr || group->items == nullptr) return false;
  zitem* copy = icopyitemlist_impl(group->items, nullptr);
  idelitemlist_impl(&group->items);
  std::vector<zitem*> runs = runsof(copy);
  // Has to be read before the loop below writes the saved pointage over the marks.
  const bool first = marked(runs.front());
  for (zitem* r : runs)
    for (zitem* it = r; it != nullptr; it = it->next)
      if (int16_t* p = pointageof(it)) *p = saved;
  group->items = runs.front();
  zitemgroup* at = group;
  for (size_t k = 1; k < runs.size(); ++k) {
    zitemgroup* g = copyedgegroup(group, runs[k]);
    insertafter(at, g);
    // Moving the insertion point on keeps the new groups in chain order.
    at = g;
  }
  refreshedgegroup(group);
  return first;
}

// Cuts the line at both borders of the clear zone round each bridge and flags the pieces inside.
// For length 100, a bridge at 50 and a clearance of 5, the first cut at 45 leaves 45 and 55, the
// second leaves 45, 10 and 45, and the 10 in the middle is marked.
zitem* markBridgeSpans(zlineitem* line, const zbridgedata* bridge, const zRubberTypeSelect* sel) {
  zitem* successor = line->next;
  line->next = nullptr;
  const float length = line->geom.length;
  // The flags run parallel to the pieces, so every insertion has to be made in both at the same
  // index.
  std::vector<zitem*> pieces{line};
  std::vector<bool> flags{false};
  for (int b = 0; b < bridge->count; ++b) {
    const float p = bridgecentre(bridge, b, length);
    float from = p - sel->bridgeClear, to = p + sel->bridgeClear;
    // A border closer than the tolerance to an end of the line moves onto that end, so no sliver
    // is cut off there.
    if (from < kTol) from = 0;
    if (to > length - kTol) to = length;
    float run = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
      const float l = static_cast<zlineitem*>(pieces[k])->geom.length;
      const float a = run, e = run + l;
      if (from > a + kTol && from < e - kTol) {
        if (zitem* tail = cut(pieces[k], from - a)) {
          pieces.insert(pieces.begin() + static_cast<long>(k) + 1, tail);
          // The second part inherits the flag because this cut may fall inside a zone that an
          // earlier bridge has flagged.
          flags.insert(flags.begin() + static_cast<long>(k) + 1, flags[k]);
          // The loop goes on with the second part, which now begins at the border and is handled
          // by the test below.
          run = a + static_cast<zlineitem*>(pieces[k])->geom.length;
          continue;
        }
      }
      if (a >= from - kTol && a < to - kTol) {
        if (to < e - kTol && to > a + kTol) {
          if (zitem* tail = cut(pieces[k], to - a)) {
            pieces.insert(pieces.begin() + static_cast<long>(k) + 1, tail);
            flags.insert(flags.begin() + static_cast<long>(k) + 1, false);
          }
        }
        flags[k] = true;
      }
      run += static_cast<zlineitem*>(pieces[k])->geom.length;
    }
  }
  // In this mode the stretch between the first and last flagged piece is filled up: flags 0 1 0 1
  // 0 become 0 1 1 1 0. With nothing flagged, lo stays at the number of pieces and the loop does
  // nothing.
  if (sel->bridgeMode == 1) {
    size_t lo = pieces.size(), hi = 0;
    for (size_t k = 0; k < pieces.size(); ++k)
      if (flags[k]) {
        lo = std::min(lo, k);
        hi = k;
      }
    for (size_t k = lo; k < pieces.size() && k <= hi; ++k) flags[k] = true;
  }
  for (size_t k = 0; k < pieces.size(); ++k) {
    zlineitem* l = static_cast<zlineitem*>(pieces[k]);
    if (flags[k]) {
      mark(l);
    } else if (l->bridge != nullptr) {
      // Pieces outside the zones give up their reference to the bridge record, and the last one to
      // do so frees it.
      zbridgedata* b = l->bridge;
      l->bridge = nullptr;
      l->bridgekind = 0;
      if (--b->refcount <= 0) {
        b->refcount = 0;
        freebridgedata(b);
      }
    }
    if (k > 0) pieces[k - 1]->next = l;
  }
  // Neighbouring pieces left alike join again; bridged ones stay apart.
  mergechain(line, 0, kTol);
  // Searched from the line itself, since the merge may have joined away items that the vector
  // still points at.
  zitem* last = line;
  while (last->next != nullptr) last = last->next;
  last->next = successor;
  return last;
}

// False with the chain untouched when no line carries a bridge. Otherwise the chain is split, and
// the result says whether its first part is a bridged one.
bool splitChainAtBridges(zdoc_tag* doc, const zRubberTypeSelect* sel, zitemgroup* group) {
  if (group == nullptr || group->items == nullptr) return false;
  // Read before any marking, because it is the value that goes back into the items after the
  // split.
  const int16_t saved = pointage(group->items);
  int bridged = 0;
  zitem** slot = &group->items;
  while (*slot != nullptr) {
    zitem* it = *slot;
    if (it->type == ITEM_LINE && static_cast<zlineitem*>(it)->bridge != nullptr &&
        static_cast<zlineitem*>(it)->bridge->count > 0) {
      ++bridged;
      zlineitem* l = static_cast<zlineitem*>(it);
      if (sel->bridgeMode == 2) {
        mark(l);
        slot = &it->next;
      } else {
        // The bridges are read into a local record, since the line's own one may be released while
        // its pieces are being handled.
        zbridgedata expanded;
        igetbridgedata_impl(l, &expanded);
        zitem* last = markBridgeSpans(l, &expanded, sel);
        // Going on after the last piece keeps the new pieces, which still carry bridges, from
        // being split a second time.
        slot = &last->next;
      }
      continue;
    }
    slot = &it->next;
  }
  if (bridged == 0) return false;
  return splitGroupByMark(doc, group, saved);
}

bool splitChainByAngle(zdoc_tag* doc, int direction, float degrees, zitemgroup* group) {
  if (group == nullptr || group->items == nullptr) return false;
  // The lower limit keeps an angle of 0 usable: exactly upright or level lines still pass in spite
  // of rounding.
  const float angle = std::max(degrees * 0.01745329f, 0.001f);
  const float s = std::sin(angle), c = std::cos(angle);
  // Directions 0 and 1 test for vertical whatever the grain. Direction 2 means vertical unless the
  // grain is 2, and direction 3 means vertical only when it is 2.
  bool vertical = direction <= 1;
  if (direction > 1) {
    const int grain = getgrain(doc);
    vertical = grain == 2 ? direction == 3 : direction == 2;
  }
  const int16_t saved = pointage(group->items);
  int count = 0;
  for (zitem* it = group->items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<zlineitem*>(it)->geom;
    if (!(g.radius <= 0.0f || g.sweep == 0.0f)) continue;
    const float dx = std::fabs(g.endx - g.startx), dy = std::fabs(g.endy - g.starty);
    // Compares the slope without dividing, so dx or dy may be 0. For vertical at 10 degrees, dx 1
    // and dy 10 give 1.74 against 0.98 and pass; dx 2 gives 1.97 and fails.
    if (vertical ? dy * s >= dx * c : dx * s >= dy * c) {
      mark(it);
      ++count;
    }
  }
  if (count == 0) return false;
  return splitGroupByMark(doc, group, saved);
}

// Compares directions at the middle of the chain's longest line with the reference item lying
// there. The result tells whether the chain was reversed, so false covers both a chain that
// already ran the right way and one with no reference within 0.02.
bool orientAlongChain(const zitem* reference, bool opposite, zitem** chain) {
  if (reference == nullptr || chain == nullptr || *chain == nullptr) return false;
  const zitem* longest = nullptr;
  float best = -1;
  for (const zitem* it = *chain; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && static_cast<const zlineitem*>(it)->geom.length > best) {
      best = static_cast<const zlineitem*>(it)->geom.length;
      longest = it;
    }
  if (longest == nullptr) return false;
  const zgeomline& g = static_cast<const zlineitem*>(longest)->geom;
  zitem *head = nullptr, *tail = nullptr;
  zcoord_tag mid{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
  zcoord_tag tangent{g.endx - g.startx, g.endy - g.starty};
  // The split yields a midpoint on the curve itself; the chord values set above stay in use if it
  // fails.
  if (laserpath::splititemat(longest, g.length / 2, &head, &tail)) {
    mid = endof(head);
    const zgeomline& t = static_cast<zlineitem*>(tail)->geom;
    if (t.radius > 0 && t.sweep != 0) {
      const float sign = t.sweep > 0 ? 1.0f : -1.0f;
      // The tangent is the radius turned by 90 degrees, its sign following the sweep. With the
      // centre at 0,0, the middle at 1,0 and a positive sweep it points to 0,1.
      tangent = {-(mid.y - t.centrey) * sign, (mid.x - t.centrex) * sign};
    }
    ideleteitem_impl(&head);
    ideleteitem_impl(&tail);
  }
  const zitem* near = nullptr;
  float neard = 1e30f;
  for (const zitem* it = reference; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& r = static_cast<const zlineitem*>(it)->geom;
    // Distance to the straight or curved item.
    float d;
    if (r.radius > 0 && r.sweep != 0) {
      // For an arc only hit or miss is known. A miss counts as 1, which is beyond the limit of
      // 0.02 below.
      d = pointnearitem(mid, it, 0.02f) ? 0.0f : 1.0f;
    } else {
      const float vx = r.endx - r.startx, vy = r.endy - r.starty;
      const float l2 = vx * vx + vy * vy;
      float f = l2 > 0 ? ((mid.x - r.startx) * vx + (mid.y - r.starty) * vy) / l2 : 0;
      f = std::clamp(f, 0.0f, 1.0f);
      d = std::hypot(mid.x - (r.startx + f * vx), mid.y - (r.starty + f * vy));
    }
    if (d < neard) {
      neard = d;
      near = it;
    }
  }
  if (near == nullptr || neard >= 0.02f) return false;
  const zgeomline& r = static_cast<const zlineitem*>(near)->geom;
  zcoord_tag rt{r.endx - r.startx, r.endy - r.starty};
  if (r.radius > 0 && r.sweep != 0) {
    const float sign = r.sweep > 0 ? 1.0f : -1.0f;
    rt = {-(mid.y - r.centrey) * sign, (mid.x - r.centrex) * sign};
  }
  const float dot = rt.x * tangent.x + rt.y * tangent.y;
  const bool reverse = opposite ? dot >= 0 : dot < 0;
  if (reverse) reverseitemlist(chain);
  return reverse;
}

// Takes over the items: they end up in new groups or are deleted. Each run gives two groups, one
// in its own direction with slot state 1 and a reversed copy with slot state 2.
void addSlotOutlineGroups(zitemgroup* group, zitem* items) {
  if (group == nullptr || items == nullptr) return;
  joinitemchains(kTol, &items);
  std::vector<zitem*> runs;
  for (zitem* it = items; it != nullptr;) {
    zitem* head = it;
    zitem* tail = it;
    while (tail->next != nullptr && laserpath::same(endof(tail), startof(tail->next))) tail = tail->next;
    it = tail->next;
    tail->next = nullptr;
    runs.push_back(head);
  }
  // A run that is already an edge of the list, in either direction, makes
  // all of them redundant: the slot is rubbered from that edge.
  for (zitem* r : runs)
    for (const zitemgroup* g = group; g != nullptr; g = g->next)
      if (g->items != nullptr && samechain(g->items, r)) {
        for (zitem*& d : runs) idelitemlist_impl(&d);
        return;
      }
  std::vector<zitemgroup*> forward, backward;
  for (zitem* r : runs) {
    for (zitem* it = r; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) static_cast<zlineitem*>(it)->bridgeset = 101;
    zitemgroup* g = copyedgegroup(group, r);
    g->slotState = 1;
    g->edgeClass = 20;
    g->edgeFlag = 1;
    g->edgeKind = 4;
    zitem* back = icopyitemlist_impl(r, nullptr);
    reverseitemlist(&back);
    zitemgroup* b = copyedgegroup(group, back);
    b->slotState = 2;
    b->edgeKind = 4;
    forward.push_back(g);
    backward.push_back(b);
  }
  // The order becomes the group, the reversed runs, the forward runs, then whatever followed the
  // group before.
  zitemgroup* at = group;
  for (zitemgroup* b : backward) {
    insertafter(at, b);
    at = b;
  }
  for (zitemgroup* g : forward) {
    insertafter(at, g);
    at = g;
  }
}

// True when the chain left in the group lies in a slot region of this width. The first region that
// cuts the chain ends the search, so later regions are not tried on the pieces.
bool splitChainBySlots(const zrubberslots* slots, float width, zitemgroup* group) {
  if (slots == nullptr || group == nullptr || group->items == nullptr) return false;
  const zrubberslotregion* entry = nullptr;
  for (int k = 0; k < slots->count; ++k)
    if (std::fabs(slots->entries[k].width - width) < kTol) entry = &slots->entries[k];
  if (entry == nullptr) return false;
  refreshedgegroup(group);
  if (group->slotState == 1 || group->slotState == 2) {
    group->slotState = 1;
    return true;
  }
  // Read now because the group's items are deleted before the function ends; the copied slot
  // outline pieces take on this rule code.
  const int rule = laserpath::codeof(group->items);
  for (zholesec* region = entry->regions; region != nullptr; region = region->next) {
    zsize_tag e;
    loopextent(region, &e);
    const zsize_tag& g = group->extent;
    // Regions whose extents stay clear of the chain are skipped before any copying and clipping.
    if (e.xmin > g.xmax + kTol || g.xmin > e.xmax + kTol || e.ymin > g.ymax + kTol || g.ymin > e.ymax + kTol) continue;
    zitem* inside = icopyitemlist_impl(group->items, nullptr);
    clipitemsbyloops(region->items, 1, &inside);
    zitem* outside = icopyitemlist_impl(group->items, nullptr);
    clipitemsbyloops(region->items, 0, &outside);
    const float li = listlen(inside), lo = listlen(outside);
    // Either the chain runs partly inside and partly outside, or an edge of class 0 has nothing
    // left outside.
    if ((lo < 0.01f && group->edgeClass == 0) || (li >= 0.01f && lo >= 0.01f)) {
      group->edgeFlag = 1;
      group->slotState = 0;
      zitem* pieces = nullptr;
      for (const zitem* it = region->items; it != nullptr; it = it->next)
        if (laserpath::codeof(it) == 101) {
          zitem* c = icopyitem_impl(it);
          c->next = nullptr;
          static_cast<zitemhdr*>(c)->typecode = static_cast<int16_t>(rule);
          appenditem(&pieces, c);
        }
      // The outline pieces are offered while the group still holds its
      // chain; the runs then go in between the group and them.
      addSlotOutlineGroups(group, pieces);
      idelitemlist_impl(&group->items);
      const bool in = inside != nullptr && li >= 0.01f;
      // Whichever way this turns out, exactly one of the two parts is reversed, so inside and
      // outside end up running in opposite senses.
      if (in && !orientAlongChain(region->items, true, &inside)) reverseitemlist(&outside);
      if (!in) idelitemlist_impl(&inside);
      std::vector<zitem*> runs;
      // The inside part goes first, so that its first run is the one that stays in the group, as
      // the result claims.
      for (zitem* part : {inside, outside}) {
        if (part == nullptr) continue;
        joinitemchains(kTol, &part);
        for (zitem* it = part; it != nullptr;) {
          zitem* head = it;
          zitem* tail = it;
          while (tail->next != nullptr && laserpath::same(endof(tail), startof(tail->next))) tail = tail->next;
          it = tail->next;
          tail->next = nullptr;
          runs.push_back(head);
        }
      }
      if (!runs.empty()) {
        group->items = runs.front();
        zitemgroup* at = group;
        for (size_t k = 1; k < runs.size(); ++k) {
          zitemgroup* n = copyedgegroup(group, runs[k]);
          n->slotState = 0;
          insertafter(at, n);
          at = n;
        }
        refreshedgegroup(group);
      }
      return in;
    }
    idelitemlist_impl(&inside);
    idelitemlist_impl(&outside);
    const bool whole = lo < 0.01f;
    // A class 2 edge wholly inside becomes the forward slot edge itself and gets a reversed
    // partner. The partner is copied after the fields are set, so that it differs in slot state
    // only.
    if (whole && group->edgeClass == 2) {
      orientAlongChain(region->items, false, &group->items);
      refreshedgegroup(group);
      group->slotState = 1;
      group->edgeFlag = 1;
      group->edgeKind = 4;
      zitem* back = icopyitemlist_impl(group->items, nullptr);
      reverseitemlist(&back);
      zitemgroup* b = copyedgegroup(group, back);
      b->slotState = 2;
      insertafter(group, b);
    }
    if (whole) return true;
  }
  return false;
}

void pickRubberSelection(zdoc_tag* doc, const zrubbercontext* layout, const zRubberTypeSelect* sels, int count,
                         zitemgroup* group, const zrubberslots* slots, int sidemode) {
  if (group == nullptr) return;
  const int original = group->edgeClass;
  // Class 19 is matched as class 2, while the side test below still tells the two apart.
  const int c = original == 19 ? 2 : original;
  const int k = group->edgeKind;
  const bool crease = creaselike(c);
  const bool cover = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  int type = 0, index = 0;
  // With no selection table the group gets type 0 and index 0.
  if (sels != nullptr) {
    type = -1;
    index = -1;
    for (int e = 0; e < count; ++e) {
      const zRubberTypeSelect& s = sels[e];
      if (!s.inUse || c < 0 || c > 23) continue;
      const bool kindok = k >= 0 && k < kRubberEdgeKinds && s.kindOn[k];
      if (!s.classOn[c]) {
        // On a cover layout a crease may also be served by a selection made for class 0, provided
        // its kind fits where kinds are used.
        if (!(cover && crease && s.classOn[0])) continue;
        if (s.useKinds && !kindok) continue;
      }
      const bool kinded = c == 0 || c == 2 || c == 3 || c == 12 || c == 15 || c == 17 || crease;
      if (kinded && s.useKinds && !kindok && !(k == 1 && s.kindOn[8])) continue;
      if (s.sideCheck) {
        if (k == 0 || crease) {
          if (s.side != 0) continue;
        } else if (original == 19) {
          if (s.side != 1) continue;
        } else {
          if (s.side != 0 && k == 7) continue;
          // Side mode 1 accepts side 0 and side mode 2 accepts side 1.
          if ((sidemode == 1 || sidemode == 2) && s.side != sidemode - 1) continue;
        }
      }
      if (s.slotOn && s.classOn[0]) {
        if (slots == nullptr || crease) continue;
        if (group->slotState == 1 || group->slotState == 2) {
          if (group->slotState != 1) continue;
        } else if (!splitChainBySlots(slots, s.slotWidth, group)) {
          continue;
        }
      }
      // The splitting tests come after the plain ones because they alter the group for good. A
      // selection refused here leaves a shortened chain for the next selection to judge.
      if (s.bridgeCheck && (crease || !splitChainAtBridges(doc, &s, group))) continue;
      if (s.angleCheck && !splitChainByAngle(doc, s.angleDir, s.angleDeg, group)) continue;
      type = s.rubberType;
      index = e;
      break;
    }
    if (index < 0) return;
  }
  // Side mode 0 writes both indices, mode 1 only the first and mode 2 only the other one, except
  // that a group with a slot state gets its type and first index in mode 2 too.
  if (sidemode < 2 || group->slotState != 0) {
    group->typeCode = static_cast<int16_t>(type);
    group->selIndex = static_cast<int16_t>(index);
  }
  if (sidemode != 1) group->otherSelIndex = static_cast<int16_t>(index);
}
