/*
 * Turns die edges and a layout into rubber pieces: loose items are cut where they cross, chained
 * into groups, cut again at class changes, crossings and touches, classified, traced into
 * outlines, filled, and cut back to board and sheet. makeRegionRubber runs these steps in a fixed
 * order; the other functions edit item chains and group lists mostly in place. Lists own their
 * members, so an item or group is unlinked before it is passed on. Groups cache end points and
 * extent, so refreshedgegroup must follow a change to a chain before these are read.
 */
#include "mfg/rubber/rubberregion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/chaingroups.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/crossings.h"
#include "core/mfg/laserhelpers.h"
#include "core/geom/primitives.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberclassify.h"
#include "mfg/rubber/rubbercodes.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberfill.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubberrepair.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertrace.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

// Distance below which points, positions and widths count as equal in this code, unless a step
// names a wider limit of its own.
constexpr float kTol = 0.005f;

// Extents are started inverted, with the minimum at 1e11 and the maximum at -1e11, so one that has
// taken in nothing still has its minimum above its maximum.
bool isempty(const zsize_tag& e) { return e.xmin > e.xmax || e.ymin > e.ymax; }
void hold(zsize_tag* r, const zsize_tag& e) {
  if (isempty(e)) return;
  r->xmin = std::min(r->xmin, e.xmin);
  r->xmax = std::max(r->xmax, e.xmax);
  r->ymin = std::min(r->ymin, e.ymin);
  r->ymax = std::max(r->ymax, e.ymax);
}
// The margin m widens the test on both axes. With m at 0, extents that only share an edge still
// count as overlapping.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
bool creaseclass(int c) { return c == 6 || (c >= 21 && c <= 23); }
float lengthof(const zitemgroup* g) { return g->items != nullptr ? listlength(g->items) : 0; }
uint8_t offsetindex(const zitem* it) { return laserpath::markof(it); }
zitem* copyall(const zitem* l) { return laserpath::copychain(l); }
// The head is unlinked before it is dropped, and the caller's pointer ends up null. Both a null
// list and an empty one are accepted.
void freegroups(zitemgroup** list) {
  while (list != nullptr && *list != nullptr) {
    zitemgroup* g = *list;
    *list = g->next;
    laserpath::dropgroup(&g);
  }
}
void insertafter(zitemgroup* at, zitemgroup* g) {
  g->next = at->next;
  at->next = g;
}
// The chain cut at the position along it; the second part, or none.
zitem* cutatposition(zitemgroup* g, float pos) {
  // Walks the chain adding up lengths until the item holding pos is reached. If that item can't be
  // split there, the cut falls on a joint instead: before the item when pos is within 0.005 of its
  // start, otherwise after it. The result is null when one side of the cut would be empty or pos
  // lies past the end.
  float acc = 0;
  for (zitem* it = g->items; it != nullptr; it = it->next) {
    const float l = itemlength(it);
    if (acc + l >= pos) {
      zitem *h = nullptr, *t = nullptr;
      // The split only serves to find the point: both halves are freed, and the chain itself is
      // then cut at that point.
      if (laserpath::splititemat(it, pos - acc, &h, &t)) {
        const zcoord_tag p = endof(h);
        ideleteitem_impl(&h);
        ideleteitem_impl(&t);
        return cutchainatpoint(p, &g->items);
      }
      if (it->next == nullptr) return nullptr;
      zitem* rest = pos - acc <= kTol ? it : it->next;
      if (rest == g->items) return nullptr;
      zitem* before = g->items;
      while (before->next != rest) before = before->next;
      before->next = nullptr;
      return rest;
    }
    acc += l;
  }
  return nullptr;
}

}  // namespace

// Die edge items that overlap an earlier one within 0.005 go.
void dropoverlappingitems(zitem** list) {
  std::vector<zitem*> v;
  for (zitem* it = *list; it != nullptr; it = it->next) v.push_back(it);
  std::vector<zsize_tag> ext(v.size());
  for (size_t k = 0; k < v.size(); ++k) iitemextent_impl(v[k], &ext[k]);
  std::vector<size_t> order(v.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Sorting by left edge lets the inner loop stop at the first item that starts to the right of a.
  // Earlier therefore means further left, not earlier in the list.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ext[a].xmin < ext[b].xmin; });
  std::vector<bool> gone(v.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    const size_t a = order[i];
    if (gone[a]) continue;
    for (size_t j = i + 1; j < order.size() && ext[order[j]].xmin <= ext[a].xmax + kTol; ++j) {
      const size_t b = order[j];
      if (gone[b] || !overlaps(ext[a], ext[b], kTol)) continue;
      // b lies on a: both ends and its middle.
      zcoord_tag m{};
      igetmidpt_impl(v[b], &m);
      // The middle is tested as well as the ends, since an arc and its chord share both ends
      // without lying on each other.
      const bool onA = iperplinedist_impl(startof(v[b]), v[a]) < kTol && iperplinedist_impl(endof(v[b]), v[a]) < kTol &&
                       iperplinedist_impl(m, v[a]) < kTol;
      // Only an item that is no longer than a goes. With a from 0 to 10 and b from 2 to 6 on the
      // same line, b has length 4 and is dropped.
      if (onA && itemlength(v[b]) <= itemlength(v[a]) + kTol) gone[b] = true;
    }
  }
  // The survivors are relinked in their original list order, not in the sorted one.
  std::vector<zitem*> keep;
  for (size_t k = 0; k < v.size(); ++k) {
    if (gone[k]) {
      zitem* x = v[k];
      x->next = nullptr;
      ideleteitem_impl(&x);
    } else {
      keep.push_back(v[k]);
    }
  }
  *list = keep.empty() ? nullptr : keep.front();
  for (size_t k = 0; k < keep.size(); ++k) keep[k]->next = k + 1 < keep.size() ? keep[k + 1] : nullptr;
}

// Chains the loose items into groups and resets their fields: the class comes from the first item,
// the selection and type indexes are -1 for none, and kind 9 marks a group that closeGroupGaps
// passes over. The items belong to the groups afterwards.
zitemgroup* chainedgroups(zdoc_tag* doc, zitem* items) {
  if (items == nullptr) return nullptr;
  zitemgroup* g = additemstosection(doc, items, 2, kTol);
  clearmsg();
  for (zitemgroup* x = g; x != nullptr; x = x->next) {
    x->edgeClass = x->items != nullptr ? codeof(x->items) : 0;
    x->selIndex = x->otherSelIndex = x->typeCode = -1;
    x->slotState = 0;
    x->edgeKind = 9;
    refreshedgegroup(x);
  }
  return g;
}


// Measures the items of code 2 and 3; without such an item the layout is left as it is. The tool
// extent grows by the result. The work extent is the union with the layout extent, drawn in by 2
// on each side: rules from 0 to 100 and a layout from 10 to 120 give 2 to 118.
void addToolRuleExtent(const zitem* edges, zrubbercontext* layout) {
  if (layout == nullptr) return;
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* it = edges; it != nullptr; it = it->next) {
    const int c = codeof(it);
    if (c != 2 && c != 3) continue;
    zsize_tag x;
    iitemextent_impl(it, &x);
    hold(&e, x);
  }
  if (isempty(e)) return;
  hold(&layout->toolextent, e);
  hold(&e, layout->layoutextent);
  layout->workextent = zsize_tag{e.xmin + 2, e.xmax - 2, e.ymin + 2, e.ymax - 2};
}

// Moves the crease items into a list of their own. The slot pointer makes removing the head no
// special case, and both lists keep their order.
zitem* extractCreaseItems(zitem** list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (zitem** slot = list; *slot != nullptr;) {
    zitem* it = *slot;
    if (creaseclass(codeof(it))) {
      *slot = it->next;
      it->next = nullptr;
      appenditemtail(it, &out, &tail);
    } else {
      slot = &it->next;
    }
  }
  return out;
}

// The counterpart of extractCreaseItems for chained edges: the group's class decides, not the
// codes of its single items.
zitemgroup* extractCreaseGroups(zitemgroup** list) {
  zitemgroup* out = nullptr;
  for (zitemgroup** slot = list; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (creaseclass(g->edgeClass)) {
      *slot = g->next;
      g->next = nullptr;
      appenditemgroup(g, &out);
    } else {
      slot = &g->next;
    }
  }
  return out;
}

void splitGroupsAtClassChange(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    listexpandbeziers(nullptr, &g->items);
    clearmsg();
    // Only the first change is cut here. The rest goes in right behind g, so the outer loop meets
    // it next and cuts it further: marks 1 1 2 2 1 end as three groups. The comparison uses the
    // items' marks, not their codes.
    for (zitem* it = g->items; it != nullptr && it->next != nullptr; it = it->next)
      if (offsetindex(it) != offsetindex(it->next)) {
        zitem* rest = it->next;
        it->next = nullptr;
        insertafter(g, copyedgegroup(g, rest));
        break;
      }
    refreshedgegroup(g);
  }
}

// Halves groups that nearly return to their start, so that their ends lie apart. Length 100 with
// ends 8 apart is cut at 50, since 8 is below a tenth of the length; ends 12 apart are left alone.
// A group that closes exactly is cut only when its class is 17.
void splitLongOpenGroups(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const float len = lengthof(g);
    const bool coincide = same(g->startPt, g->endPt);
    if (!(dist(g->startPt, g->endPt) < len / 10) || (coincide && g->edgeClass != 17)) continue;
    zitem* rest = cutatposition(g, len / 2);
    if (rest == nullptr) continue;
    refreshedgegroup(g);
    insertafter(g, copyedgegroup(g, rest));
    // Steps onto the new half, so that the loop does not test it for another cut.
    g = g->next;
  }
}

void splitCurveGroups(zdoc_tag* doc, zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    if ((g->edgeClass != 10 && g->edgeClass != 11) || g->items == nullptr) continue;
    // The chains are sought on a copy, so a group that stays in one chain keeps its own items
    // untouched.
    zitem* copy = copyall(g->items);
    zitemgroup* chains = groupitemchains(doc, &copy, 1, 0.1f, kTol);
    clearmsg();
    laserpath::freechain(&copy);
    if (chains == nullptr || chains->next == nullptr) {
      freegroups(&chains);
      continue;
    }
    laserpath::freechain(&g->items);
    g->items = chains->items;
    // Clearing the pointer hands the items over to g; otherwise freegroups below would free them a
    // second time. The same holds for the further chains.
    chains->items = nullptr;
    refreshedgegroup(g);
    zitemgroup* after = g;
    for (zitemgroup* c = chains->next; c != nullptr; c = c->next) {
      zitemgroup* n = copyedgegroup(g, c->items);
      c->items = nullptr;
      insertafter(after, n);
      after = n;
    }
    freegroups(&chains);
    // Continues behind the inserted chains, which would otherwise be taken apart again.
    g = after;
  }
}

void splitCrossingGroups(zitemgroup** list) {
  auto inrange = [](int c) { return c >= 5 && c <= 11; };
  // A pass cuts a pair of groups at one crossing at most, and the parts cut off join the list only
  // after the walk. Further crossings are found in later passes, up to six, and the loop ends
  // early once a pass cuts nothing.
  for (int pass = 0; pass < 6; ++pass) {
    std::vector<zitemgroup*> pieces;
    for (zitemgroup* a = *list; a != nullptr; a = a->next)
      for (zitemgroup* b = a->next; b != nullptr; b = b->next) {
        if (!inrange(a->edgeClass) || !inrange(b->edgeClass) || a->items == nullptr || b->items == nullptr ||
            !overlaps(a->extent, b->extent, 0))
          continue;
        // Cutting rebuilds a group's chain, so the crossing is found first
        // and both groups are cut only once the walk over them is done.
        auto inside = [](zitemgroup* g, zcoord_tag p) {
          zcoord_tag f{};
          float pos = 0;
          nearestitem(g->items, p, &f, &pos);
          // A crossing within 0.1 of a group's end is treated as a joint, which keeps slivers from
          // being cut off.
          return pos > 0.1f && pos < lengthof(g) - 0.1f;
        };
        bool found = false;
        zcoord_tag at{};
        for (const zitem* x = a->items; x != nullptr && !found; x = x->next)
          for (const zitem* y = b->items; y != nullptr && !found; y = y->next) {
            if (x->type != ITEM_LINE || y->type != ITEM_LINE) continue;
            int16_t n = 0;
            zcoord_tag p1{}, p2{};
            iintersect_impl(&asline(x)->geom, &asline(y)->geom, &n, &p1, &p2);
            for (int k = 0; k < n && !found; ++k) {
              const zcoord_tag p = k == 0 ? p1 : p2;
              if (inside(a, p) || inside(b, p)) {
                found = true;
                at = p;
              }
            }
          }
        if (!found) continue;
        for (zitemgroup* g : {a, b}) {
          // Where one group merely ends on the other, only the one that runs through is cut. The
          // test is repeated here because a single inside hit was enough to record the crossing.
          if (!inside(g, at)) continue;
          zitem* rest = cutchainatpoint(at, &g->items);
          if (rest != nullptr && g->items != nullptr) {
            refreshedgegroup(g);
            pieces.push_back(copyedgegroup(g, rest));
          } else if (g->items == nullptr) {
            // The cut left nothing in front, so the whole chain goes back to the group.
            g->items = rest;
          } else {
            laserpath::freechain(&rest);
          }
        }
      }
    if (pieces.empty()) break;
    for (zitemgroup* p : pieces) appenditemgroup(p, list);
  }
}

// Ranks the entries: 3 for a plain type, 2 for a type with profil 2, 1 for a slot entry. Only a
// higher score replaces the best, so the first of equals wins. The result is -1 when no entry has
// a type of 0 or more.
int pickMainSelection(const zRubberTypeSelect* sels, int count, const zRubberType* types, int typecount) {
  int best = -1, score = 0;
  for (int k = 0; k < count && sels != nullptr; ++k) {
    const int t = sels[k].rubberType;
    if (t < 0) continue;
    const bool prof2 = types != nullptr && t < typecount && types[t].profil == 2;
    const int s = sels[k].slotOn ? 1 : (prof2 ? 2 : 3);
    if (s > score) {
      score = s;
      best = k;
    }
  }
  return best;
}

// Cuts a group where the end of another one touches its middle, so that groups afterwards meet at
// their ends. The end points are read from the cached fields, which is why the whole list is
// refreshed first.
void splitGroupsAtTouches(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) refreshedgegroup(g);
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    for (int end = 0; end < 2; ++end) {
      const zcoord_tag p = end == 0 ? g->startPt : g->endPt;
      for (zitemgroup* o = list; o != nullptr; o = o->next) {
        if (o == g || o->items == nullptr || !overlaps(o->extent, g->extent, 0.06f)) continue;
        zcoord_tag f{};
        float pos = 0;
        if (nearestitem(o->items, p, &f, &pos) == nullptr) continue;
        const float d = dist(f, p);
        const float len = lengthof(o);
        // The touch must be closer than 0.06 and clear of o's own ends by a margin that grows with
        // the gap: at a distance of 0.05 the position has to be more than 0.3 from either end.
        if (!(d < 0.06f) || !(pos > 2 * d + 0.2f && pos < len - 2 * d - 0.2f)) continue;
        zitem* rest = cutchainatpoint(f, &o->items);
        if (rest == nullptr || o->items == nullptr) {
          if (o->items == nullptr) o->items = rest;
          else laserpath::freechain(&rest);
          continue;
        }
        refreshedgegroup(o);
        insertafter(o, copyedgegroup(o, rest));
      }
    }
  }
}

void joinCollinearCreases(zitemgroup* edges, zitem* creases) {
  (void)edges;
  // Joins neighbours in the list only. A negative radius marks a straight line, so arcs are passed
  // over, as are lines that don't meet end to start.
  for (zitem* p = creases; p != nullptr && p->next != nullptr;) {
    zitem* q = p->next;
    if (p->type != ITEM_LINE || q->type != ITEM_LINE || asline(p)->geom.radius >= 0 || asline(q)->geom.radius >= 0 ||
        !same(endof(p), startof(q))) {
      p = q;
      continue;
    }
    zcoord_tag f{};
    float pos = 0, d = 0;
    projpointitemdist(p, endof(q), &f, &pos, &d);
    // q must end on p's line and beyond p's own end; a line that doubles back over p is not
    // joined.
    if (!(std::fabs(d) < kTol) || !(pos > itemlength(p))) {
      p = q;
      continue;
    }
    // Another crease crossing p near the joint blocks the join.
    const float e = std::min({itemlength(p) / 2, 2.0f, itemlength(q) / 2});
    bool blocked = false;
    for (zitem* o = creases; o != nullptr && !blocked; o = o->next) {
      if (o == p || o == q || o->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&asline(p)->geom, &asline(o)->geom, &n, &p1, &p2);
      for (int k = 0; k < n && !blocked; ++k) blocked = dist(k == 0 ? p1 : p2, endof(p)) < e;
    }
    if (blocked) {
      p = q;
      continue;
    }
    const zcoord_tag qe = endof(q);
    // p is stretched to q's end and q is freed. p stays the current item, so a row of several
    // collinear lines collapses into one.
    setitemend(1, &qe, p);
    p->next = q->next;
    q->next = nullptr;
    ideleteitem_impl(&q);
  }
}

// Collects the distinct widths of the slot entries in use, in entry order: 3.0, 3.002 and 4.0 give
// 3.0 and 4.0. It also changes its input, switching off the slot of an entry with neither class 0
// nor class 12, which later steps then see.
int slotWidths(zRubberTypeSelect* sels, int count, float* widths, int room) {
  int n = 0;
  for (int k = 0; k < count && sels != nullptr; ++k) {
    zRubberTypeSelect& s = sels[k];
    if (!s.slotOn || !s.inUse) continue;
    if (!s.classOn[0] && !s.classOn[12]) {
      s.slotOn = 0;
      continue;
    }
    bool known = false;
    for (int j = 0; j < n && !known; ++j) known = std::fabs(widths[j] - s.slotWidth) < kTol;
    if (!known && n < room) widths[n++] = s.slotWidth;
  }
  return n;
}

// Fills one entry for each slot width with the closed waste regions of slot size. The caller owns
// the result and gives it back through freeSlotWasteRegions; without slot widths the count is 0
// and the entries are null.
int buildSlotWasteRegions(zdoc_tag* doc, zRubberTypeSelect* sels, int count, int mainentry, zrubberslots* out) {
  out->count = 0;
  out->entries = nullptr;
  std::vector<float> widths(static_cast<size_t>(std::max(count, 1)));
  const int n = slotWidths(sels, count, widths.data(), count);
  if (n == 0) return 0;
  out->entries = new zrubberslotregion[static_cast<size_t>(n)]();
  const float mainw = mainentry >= 0 && mainentry < count ? sels[mainentry].stripWidth : 0;
  for (int k = 0; k < n; ++k) {
    const float w = widths[static_cast<size_t>(k)];
    zpathlist* regions = doc != nullptr ? getwasteregions(doc, 5, w) : nullptr;
    clearmsg();
    zholesec* kept = nullptr;
    zholesec** tail = &kept;
    std::vector<zitem*> chains;
    for (zpathlist* r = regions; r != nullptr; r = r->next) {
      if (r->items == nullptr || !issingleclosedchain(r->items)) continue;
      if (!isSlotSized(r->items, w)) continue;
      bool slotedge = false;
      for (const zitem* it = r->items; it != nullptr && !slotedge; it = it->next) slotedge = codeof(it) == 101;
      const float rw = r->extent.xmax - r->extent.xmin, rh = r->extent.ymax - r->extent.ymin;
      // A region with a 101 edge that is smaller than the main strip width in both directions is
      // left out.
      if (slotedge && mainw > rw && mainw > rh) continue;
      // A region that a region of the previous width already covers.
      bool covered = false;
      if (k > 0) {
        const float area = std::fabs(calcchainarea(r->items));
        // Previous means the entry before this one, and the widths are not sorted. A region counts
        // as covered when it holds an inner point of a previous region and has less than 1.3 times
        // its area: against 100, an area of 120 can be covered but 140 can't.
        for (const zholesec* prev = out->entries[k - 1].regions; prev != nullptr && !covered; prev = prev->next) {
          if (prev->items == nullptr) continue;
          zitemgroup pe{};
          pe.items = prev->items;
          refreshedgegroup(&pe);
          if (!overlaps(pe.extent, r->extent, 0) || !(1.3f * std::fabs(calcchainarea(prev->items)) > area)) continue;
          zcoord_tag in{};
          findinsidepointchain(prev->items, &in);
          zitemtree* tree = nullptr;
          // The tree is deleted with its items after the test, so it gets a copy of the region.
          treeadditems(nullptr, copyall(r->items), 1, &tree);
          covered = tree != nullptr && pointinloop(&in, tree, kTol) == 1;
          ideletetree_impl(&tree);
          clearmsg();
        }
      }
      if (covered) continue;
      // Copied because the regions are freed before the chains are united and stored.
      chains.push_back(copyall(r->items));
    }
    freepathlist(&regions);
    uniteSlotRegions(w, &chains);
    for (zitem* c : chains) {
      zholesec* h = allocholesec();
      h->items = c;
      *tail = h;
      tail = &h->next;
    }
    out->entries[k].width = w;
    out->entries[k].regions = kept;
  }
  out->count = n;
  return n;
}

namespace {

// Two items running the same way between the same points, one of them
// walked backwards.
bool runsback(const zitem* a, const zitem* b) {
  // Beyond swapped ends and lengths within 0.01, the middles must agree. This tells apart two arcs
  // of equal length that bulge to opposite sides.
  if (a->type != b->type || !same(startof(a), endof(b)) || !same(endof(a), startof(b))) return false;
  if (std::fabs(itemlength(a) - itemlength(b)) > 2 * kTol) return false;
  zcoord_tag ma{}, mb{};
  igetmidpt_impl(a, &ma);
  igetmidpt_impl(b, &mb);
  return same(ma, mb);
}

float slotedgelength(const zitem* chain) {
  float l = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (codeof(it) == 101) l += itemlength(it);
  return l;
}

// The closed chain opened at the item: the items after it, wrapping round,
// up to the one before it; the item itself is freed.
zitem* openat(zitem* chain, zitem* at) {
  // For a chain a b c d opened at b the result is c d a: it starts where b ended and ends where b
  // started, which lets two regions be joined at a shared edge.
  zitem* after = at->next;
  at->next = nullptr;
  zitem* before = nullptr;
  if (chain != at) {
    before = chain;
    zitem* last = chain;
    while (last->next != at) last = last->next;
    last->next = nullptr;
  }
  ideleteitem_impl(&at);
  laserpath::append(&after, before);
  return after;
}

zsize_tag chainextent(const zitem* chain) {
  zitemgroup g{};
  // The group on the stack only borrows the chain to have its extent worked out; nothing is freed
  // or changed through it.
  g.items = const_cast<zitem*>(chain);
  refreshedgegroup(&g);
  return g.extent;
}

}  // namespace

void uniteSlotRegions(float width, std::vector<zitem*>* regions) {
  if (regions == nullptr) return;
  std::vector<zitem*>& v = *regions;
  const size_t bound = v.size() * v.size() + 1;
  bool changed = true;
  // After a change the search starts over, since the region at i may now have a new outline and
  // extent. The bound caps the number of passes.
  for (size_t pass = 0; pass < bound && changed; ++pass) {
    changed = false;
    for (size_t i = 0; i < v.size() && !changed; ++i) {
      if (v[i] == nullptr) continue;
      const zsize_tag ea = chainextent(v[i]);
      for (size_t j = i + 1; j < v.size() && !changed; ++j) {
        if (v[j] == nullptr || !overlaps(ea, chainextent(v[j]), kTol)) continue;
        zitem* ia = nullptr;
        zitem* ib = nullptr;
        for (zitem* x = v[i]; x != nullptr && ia == nullptr; x = x->next)
          for (zitem* y = v[j]; y != nullptr && ia == nullptr; y = y->next)
            if (runsback(x, y)) {
              ia = x;
              ib = y;
            }
        if (ia == nullptr) continue;
        // Regions are merged when the shared edge has code 101 or both are slot sized. The edge
        // runs from P to Q in one and from Q to P in the other, so opened there one chain goes
        // from Q to P and the other from P to Q. Put one after the other, they close again without
        // the shared edge.
        if (codeof(ia) == 101 || (isSlotSized(v[i], width) && isSlotSized(v[j], width))) {
          zitem* ra = openat(v[i], ia);
          zitem* rb = openat(v[j], ib);
          laserpath::append(&ra, rb);
          v[i] = ra;
          v[j] = nullptr;
        } else if (slotedgelength(v[j]) > slotedgelength(v[i])) {
          idelitemlist_impl(&v[i]);
          v[i] = v[j];
          v[j] = nullptr;
        } else {
          idelitemlist_impl(&v[j]);
        }
        changed = true;
      }
    }
  }
  // Merged and dropped regions leave null entries behind, which are taken out only here so that
  // the indexes hold during the passes.
  v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
}

// Clearing the pointer and count makes a second call do nothing.
void freeSlotWasteRegions(zrubberslots* slots) {
  if (slots == nullptr || slots->entries == nullptr) return;
  for (int k = 0; k < slots->count; ++k) CleanUpHoleSecStruct_impl(&slots->entries[k].regions);
  delete[] slots->entries;
  slots->entries = nullptr;
  slots->count = 0;
}

// The direction of a group doesn't matter: a to b and b to a both count.
bool groupsShareEnds(zcoord_tag a, zcoord_tag b, const zitemgroup* list) {
  for (const zitemgroup* g = list; g != nullptr; g = g->next)
    if (g->items != nullptr &&
        ((same(g->startPt, a) && same(g->endPt, b)) || (same(g->startPt, b) && same(g->endPt, a))))
      return true;
  return false;
}

// Closes small gaps between open groups of kind below 5 or of kind 8, by stretching two lines to
// their meeting point or by adding a straight piece. Groups are turned round for the work and
// turned back afterwards, so their direction is kept.
void closeGroupGaps(zitemgroup* list) {
  auto eligible = [](const zitemgroup* g) {
    return g->items != nullptr && (g->edgeKind < 5 || g->edgeKind == 8) && !same(g->startPt, g->endPt);
  };
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    if (!eligible(g)) continue;
    for (int end = 0; end < 2; ++end) {
      // Closing the first end may have moved this group or joined it into a loop, so points and
      // eligibility are taken afresh for the second end.
      refreshedgegroup(g);
      if (!eligible(g)) break;
      const zcoord_tag p = end == 0 ? g->startPt : g->endPt;
      const zcoord_tag other = end == 0 ? g->endPt : g->startPt;
      int n = 0;
      zitemgroup* h = nullptr;
      bool hstart = false;
      float hd = 0;
      for (zitemgroup* o = list; o != nullptr; o = o->next) {
        if (o == g || !eligible(o)) continue;
        for (int oe = 0; oe < 2; ++oe) {
          // An end counts when it lies nearer this end than the group's
          // other end: a short group bridges to it as well as a long one.
          const zcoord_tag q = oe == 0 ? o->startPt : o->endPt;
          const float m = dist(p, q);
          if (m < 1.2f && m < dist(other, q)) {
            ++n;
            h = o;
            hstart = oe == 0;
            hd = m;
          }
        }
      }
      // With two or more candidates the partner is unclear, so the gap is bridged only for exactly
      // one. Ends within 0.005 already meet and need nothing.
      if (n != 1 || !(hd > kTol && hd < 1.2f)) continue;
      const zcoord_tag q = hstart ? h->startPt : h->endPt;
      // Skipped when a group already spans these two points, since another piece would double it.
      if (groupsShareEnds(p, q, list)) continue;
      // Orient: g ends at p, h starts at q.
      const bool flipg = end == 0, fliph = !hstart;
      if (flipg) reverseitemlist(&g->items);
      if (fliph) reverseitemlist(&h->items);
      zitem* last = laserpath::tailof(g->items);
      zitem* first = h->items;
      int16_t c = 0;
      zcoord_tag x1{}, x2{};
      if (last->type == ITEM_LINE && first->type == ITEM_LINE)
        intwithin(&asline(last)->geom, &asline(first)->geom, 1.2f, &c, &x1, &x2);
      // Two lines that stop 0.5 short of a square corner have ends about 0.71 apart; both are
      // moved to the corner. If no meeting point is found, or one of the items is not a line, the
      // straight piece from p to q fills the gap.
      if (c > 0) {
        setitemend(1, &x1, last);
        setitemend(2, &x1, first);
      } else {
        laserpath::append(&g->items, laserpath::straightcopy(last, p, q));
      }
      if (flipg) reverseitemlist(&g->items);
      if (fliph) reverseitemlist(&h->items);
      refreshedgegroup(g);
      refreshedgegroup(h);
    }
  }
}

// Returns the finished pieces, which the caller owns. The out lists are optional: those asked for
// pass to the caller, the others are freed at the end. They are set to null before the inputs are
// checked, so they can be read after an early return. A null result does not mean they are empty,
// as the pieces may have been dropped while the lists were kept.
zitemgroup* makeRegionRubber(zdoc_tag* doc, const zRubberType* types, int typecount, const zRubberTypeSelect* sels,
                             int count, const zRubberParams* params, zrubbercontext* layout, float* table,
                             int* tablecount, zitem** creaseitems, zitem** curveitems, zitemgroup** edgesout,
                             zitemgroup** outlines, zitemgroup** hollows) {
  if (creaseitems != nullptr) *creaseitems = nullptr;
  if (curveitems != nullptr) *curveitems = nullptr;
  if (edgesout != nullptr) *edgesout = nullptr;
  if (outlines != nullptr) *outlines = nullptr;
  if (hollows != nullptr) *hollows = nullptr;
  if (typecount < 1 || count < 1 || sels == nullptr || layout == nullptr || table == nullptr || tablecount == nullptr)
    return nullptr;
  // The run's own entries: slot flags may be cleared for the rest of it.
  std::vector<zRubberTypeSelect> own(sels, sels + count);
  zRubberTypeSelect* entries = own.data();
  // 1-3.
  zitemgroup* extras = nullptr;
  zitem* die = getdieedges(doc, params, table, tablecount, &extras);
  clearmsg();
  if (*tablecount > kMaxRubberThicknesses) *tablecount = kMaxRubberThicknesses;
  // The strip rules are copied, so giving them code 19 and clearing their pointage leaves the
  // layout's own list as it was.
  zitem* extra = copyall(layout->striprules);
  for (zitem* it = extra; it != nullptr; it = it->next) {
    static_cast<zitemhdr*>(it)->typecode = 19;
    if (it->type == ITEM_LINE) asline(it)->pointage = 0;
  }
  laserpath::append(&die, extra);
  addToolRuleExtent(die, layout);
  // 4. Curve classes apart.
  zitem* curves = nullptr;
  // Curves are held apart while the other edges are cut at crossings and thinned of overlaps, and
  // rejoin them just before chaining.
  for (int cls : {10, 11})
    for (zitem** slot = &die; *slot != nullptr;) {
      zitem* it = *slot;
      if (codeof(it) == cls) {
        *slot = it->next;
        it->next = nullptr;
        laserpath::append(&curves, it);
      } else {
        slot = &it->next;
      }
    }
  // 5. Split at mutual crossings.
  if (die != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(nullptr, die, 1, &tree);
    // The tree has taken over the items, so the old pointer is dropped until they are read back.
    die = nullptr;
    if (tree != nullptr) {
      intersecttrees(tree, tree, 0.1f);
      // The tree owns the items until it is released without them.
      gettreeitems(tree, &die);
      releasetree(&tree);
    }
    clearmsg();
    unmarkitemtypes(die);
  }
  // 6, 7.
  const bool covermode = layout->covermode != 0 && layout->coverflag == 0;
  zitem* creases = covermode ? nullptr : extractCreaseItems(&die);
  dropoverlappingitems(&die);
  // 8, 9.
  if (curveitems != nullptr) *curveitems = copyall(curves);
  laserpath::append(&die, curves);
  zitemgroup* edges = chainedgroups(doc, die);
  // 10, 11.
  splitGroupsAtClassChange(edges);
  splitLongOpenGroups(edges);
  splitCurveGroups(doc, edges);
  splitCrossingGroups(&edges);
  const int mainentry = pickMainSelection(entries, count, types, typecount);
  splitGroupsAtTouches(edges);
  // 12, 13.
  zitemgroup* creasegroups = covermode ? extractCreaseGroups(&edges) : chainedgroups(doc, creases);
  zitem* creasecopy = nullptr;
  // The groups themselves go back into the edges below, so the crease list for the fill step and
  // the caller is built from copies. Joining collinear lines then doesn't alter the edges.
  for (zitemgroup* g = creasegroups; g != nullptr; g = g->next) laserpath::append(&creasecopy, copyall(g->items));
  joinCollinearCreases(edges, creasecopy);
  while (creasegroups != nullptr) {
    zitemgroup* n = creasegroups->next;
    creasegroups->next = nullptr;
    appenditemgroup(creasegroups, &edges);
    creasegroups = n;
  }
  // 14-17.
  zrubberslots slots{};
  // Has to run before classification, which takes both the regions and the entries whose slot flag
  // may have been cleared here.
  buildSlotWasteRegions(doc, entries, count, mainentry, &slots);
  prepareEdgeGroups(&edges, 0);
  classifyRubberEdges(doc, params, layout, entries, count, table, &slots, &edges);
  clearmsg();
  // Follows classification because chainedgroups leaves groups at kind 9, which would not be
  // eligible for closing.
  closeGroupGaps(edges);
  // 18-20.
  if ((params != nullptr && params->mode == 2) || hasWideSideEntry(entries, count))
    addSheetFrameEdges(params, layout, entries, count, &edges, table, tablecount);
  zitemgroup* traced = traceRubberOutlines(doc, entries, count, params, &edges);
  clipToSheet(doc, layout, &traced);
  // 21.
  zrubberfillinput in{};
  in.doc = doc;
  in.params = params;
  in.types = types;
  in.typecount = typecount;
  in.sels = entries;
  in.selcount = count;
  in.table = table;
  // Read only now, as adding the sheet frame edges gets the table and its count to change.
  in.tablecount = *tablecount;
  in.layout = layout;
  // The input only borrows the regions, so they are freed after the fill step and not before.
  in.slots = slots.entries;
  in.slotcount = slots.count;
  in.creaseitems = creasecopy;
  zitemgroup* filloutlines = nullptr;
  zitemgroup* fillhollows = nullptr;
  fillRubberOutlines(&in, &traced, &filloutlines, &fillhollows);
  clearmsg();
  // 22.
  freeSlotWasteRegions(&slots);
  // 23.
  // Any cover mode limits the rubber to the board, beside the one-ups or not.
  if (traced != nullptr && (layout->covermode != 0 || (params != nullptr && params->mode == 2)))
    limitToBoard(params, entries, count, layout, edges, table, &traced);
  if (traced != nullptr) clipToDieBoard(doc, params != nullptr && params->gripper != 0, entries, count, layout, &traced);
  clearmsg();
  // 24.
  if (extras != nullptr) {
    // The extra groups are finished against the hollows first and join that list only afterwards;
    // otherwise they would be their own obstacles.
    finishRubberGroups(doc, layout, fillhollows, 1, &extras);
    clearmsg();
    while (extras != nullptr) {
      zitemgroup* n = extras->next;
      extras->next = nullptr;
      appenditemgroup(extras, &fillhollows);
      extras = n;
    }
  }
  // Rubber never reaches beyond the sheet: pieces are cut back to it.
  const zsize_tag& sh = layout->sheetextent;
  // An empty sheet extent means there is no sheet to cut to, and the pieces stay as they are.
  if (!isempty(sh)) {
    const zcoord_tag c[4] = {{sh.xmin, sh.ymin}, {sh.xmax, sh.ymin}, {sh.xmax, sh.ymax}, {sh.xmin, sh.ymax}};
    for (zitemgroup* g = traced; g != nullptr;) {
      zitemgroup* next = g->next;
      refreshedgegroup(g);
      const zsize_tag& e = g->extent;
      if (g->items == nullptr ||
          (e.xmin >= sh.xmin && e.xmax <= sh.xmax && e.ymin >= sh.ymin && e.ymax <= sh.ymax)) {
        g = next;
        continue;
      }
      zitem* rect = nullptr;
      zitem* tail = nullptr;
      for (int k = 0; k < 4; ++k) {
        // The modulo leads the fourth line back to the first corner, which closes the rectangle.
        zlineitem* l = newlineitem(&c[k], &c[(k + 1) % 4]);
        l->typecode = 221;
        appenditemtail(l, &rect, &tail);
      }
      zholesec* result = nullptr;
      combineloops(rect, nullptr, g->items, nullptr, 0, &result);
      g->items = nullptr;
      clearmsg();
      laserpath::freechain(&rect);
      zitemgroup* after = g;
      for (zholesec* r = result; r != nullptr; r = r->next) {
        if (r->items == nullptr) continue;
        // The first loop stays in the group and further ones become groups right behind it, which
        // the walk then skips. If no loop remains, the group keeps no items and is dropped by the
        // last pass below.
        if (g->items == nullptr) {
          g->items = laserpath::copychain(r->items);
          refreshedgegroup(g);
          continue;
        }
        zitemgroup* n = copyedgegroup(g, laserpath::copychain(r->items));
        insertafter(after, n);
        after = n;
      }
      deletelooplist(&result);
      g = after->next;
    }
  }
  // Every piece closed (a ring holds its outer and inner loops one after
  // the other): pieces with a run that does not close are dropped.
  auto closedruns = [](const zitem* c) {
    const zitem* head = c;
    for (const zitem* it = c; it != nullptr; it = it->next) {
      // A break of more than 0.01 ends a run, which must then lead back to its own head. For an
      // outer loop a b c d followed by an inner loop e f, d is checked against a, e becomes the
      // new head, and f is checked against e. An empty chain does not count as closed.
      if (it->next != nullptr && same(endof(it), startof(it->next), 0.01f)) continue;
      if (!same(endof(it), startof(head), 0.01f)) return false;
      head = it->next;
    }
    return c != nullptr;
  };
  for (zitemgroup** slot = &traced; *slot != nullptr;) {
    zitemgroup* g = *slot;
    refreshedgegroup(g);
    if (g->items == nullptr || !closedruns(g->items)) {
      *slot = g->next;
      laserpath::dropgroup(&g);
    } else {
      slot = &g->next;
    }
  }
  if (creaseitems != nullptr) *creaseitems = creasecopy;
  else laserpath::freechain(&creasecopy);
  if (edgesout != nullptr) *edgesout = edges;
  else freegroups(&edges);
  if (outlines != nullptr) *outlines = filloutlines;
  else freegroups(&filloutlines);
  if (hollows != nullptr) *hollows = fillhollows;
  else freegroups(&fillhollows);
  return traced;
}
