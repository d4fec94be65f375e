/*
 * Joins rubber edge groups into directed outlines, each following one side of its edges with one
 * selection and rubber type, then bounds the outlines by the sheet, the die board and a ring along
 * the board. The tracing works on copies and marks on the edges which directions are used up, so
 * an edge can serve two outlines, one per side. The clipping functions change the outline list in
 * place and put further pieces of a cut outline right behind it. The sheet frame is added to the
 * edge list instead, so it counts only for a trace run afterwards. Chains and groups are owned
 * lists freed by hand, and a group's extent, startPt and endPt must be refreshed after its items
 * change, because most tests here read those fields.
 */
#include "mfg/rubber/rubbertrace.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberlayoutrects.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/rulekinds.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberfill.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubberrepair.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;
using laserpath::boxoutline;

namespace {

// Distance under which a point counts as lying on a chain; also the slack for equal edge offsets
// and for the sheet test of start edges.
constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;

// Boxes here start as 1e11, -1e11 so that min and max can grow them; one that received nothing is
// still inverted and counts as empty. A box of zero width or height is not empty.
bool isempty(const zsize_tag& e) { return e.xmin > e.xmax || e.ymin > e.ymax; }
// Boxes that just touch overlap when m is 0; a positive m also lets boxes up to m apart count.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
// Shared borders count as within when m is 0, so an outline running exactly along the box is not
// clipped.
bool within(const zsize_tag& inner, const zsize_tag& outer, float m) {
  return inner.xmin >= outer.xmin - m && inner.xmax <= outer.xmax + m && inner.ymin >= outer.ymin - m &&
         inner.ymax <= outer.ymax + m;
}
bool creaseclass(int c) { return c == 6 || (c >= 21 && c <= 23); }
bool endsmeet(const zitem* c) { return c != nullptr && same(laserpath::chainstart(c), laserpath::chainend(c)); }
// The source chain stays as it is; the caller owns the copy.
zitem* reversedcopy(const zitem* c) {
  zitem* r = laserpath::copychain(c);
  reverseitemlist(&r);
  return r;
}
float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
zcoord_tag neg(zcoord_tag a) { return {-a.x, -a.y}; }
// This and enddir are used as directions of travel along the chain, so a walk against the chain
// has to negate them.
zcoord_tag startdir(const zitem* c) {
  zcoord_tag d{};
  endTangent(c, false, &d);
  return d;
}
zcoord_tag enddir(const zitem* c) {
  zcoord_tag d{};
  endTangent(laserpath::tailof(const_cast<zitem*>(c)), true, &d);
  return d;
}
int codeofitem(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }
// The second item, following on from the first, turns back along it: the
// far end of the shorter of the two lies within 0.005 of the longer.
bool runsback(const zitem* first, const zitem* second) {
  if (!same(endof(first), startof(second))) return false;
  const bool firstshorter = itemlength(first) <= itemlength(second);
  // The test needs the one item alone, so a copy is cut loose from its successors and the chain
  // keeps its links. With a first item 10 long and a second 4 long coming back over it, the first
  // is the longer and the end of the second is the point tested.
  zitem* longer = icopyitem_impl(firstshorter ? second : first);
  longer->next = nullptr;
  const zcoord_tag far = firstshorter ? startof(first) : endof(second);
  const bool on = idistfromlines_impl(far, longer) < kTol;
  ideleteitem_impl(&longer);
  return on;
}

// Without a selection table everything is type 0, so types do not keep edges apart. An index
// outside the table gives -1, which the tracing treats as no type.
int typeofsel(const zRubberTypeSelect* sels, int count, int sel) {
  if (sels == nullptr || count <= 0) return 0;
  if (sel < 0 || sel >= count) return -1;
  return sels[sel].rubberType;
}

}  // namespace

// Picks out kind 7 edges of class 0 or 5 that enclose practically no area and returns the short
// ones that hang on a long one by exactly one end, as chains running out and back. The remaining
// ones go back to the tail of the edge list, so the list order changes. The caller owns the
// result.
zitemgroup* takeClosedLoops(zitemgroup** edges) {
  std::vector<zitemgroup*> shortl, longl;
  for (zitemgroup** slot = edges; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (g->items == nullptr || g->edgeKind != 7 || (g->edgeClass != 0 && g->edgeClass != 5)) {
      slot = &g->next;
      continue;
    }
    const float len = listlength(g->items);
    const bool closed = endsmeet(g->items);
    // A closed chain is a real loop when its area reaches 0.005 of its length: one 20 long must
    // enclose at least 0.1. Below that it is a line walked there and back and is taken out like an
    // open one.
    if (closed && std::fabs(calcchainarea(g->items)) >= 0.005f * len) {
      slot = &g->next;
      continue;
    }
    *slot = g->next;
    // A flat closed chain covers its line twice, so its limit of 12 stands for the same 6 of line
    // as the limit for an open chain.
    g->next = nullptr;
    (len < (closed ? 12.0f : 6.0f) ? shortl : longl).push_back(g);
  }
  auto onlong = [&](zcoord_tag p) {
    for (zitemgroup* l : longl)
      if (idistfromlines_impl(p, l->items) < kTol) return true;
    return false;
  };
  std::vector<zitemgroup*> kept;
  for (zitemgroup* g : shortl) {
    const bool s = onlong(g->startPt), e = onlong(g->endPt);
    // With both ends on long edges, or neither, the group is an ordinary edge and returns to the
    // list.
    if (s == e) {
      appenditemgroup(g, edges);
      continue;
    }
    if (endsmeet(g->items)) {
      int n = 0;
      for (zitem* it = g->items; it != nullptr; it = it->next) ++n;
      zitem* it = g->items;
      for (int k = 1; k < std::max(1, n / 2); ++k) it = it->next;
      laserpath::freechain(&it->next);
    }
    refreshedgegroup(g);
    // After this a kept group runs from its free end to the long edge, whichever way it was drawn.
    if (s) {
      reverseitemlist(&g->items);
      refreshedgegroup(g);
    }
    kept.push_back(g);
  }
  zitemgroup* result = nullptr;
  for (size_t i = 0; i < kept.size(); ++i) {
    bool dup = false;
    for (size_t j = 0; j < i && !dup; ++j)
      dup = kept[j] != nullptr && same(kept[j]->startPt, kept[i]->startPt) && same(kept[j]->endPt, kept[i]->endPt);
    if (dup) {
      laserpath::dropgroup(&kept[i]);
      continue;
    }
    // The way back is added to the way out, so the slit is closed at its free end and has twice
    // the length and no area.
    laserpath::append(&kept[i]->items, reversedcopy(kept[i]->items));
    refreshedgegroup(kept[i]);
    appenditemgroup(kept[i], &result);
  }
  for (zitemgroup* g : longl) appenditemgroup(g, edges);
  return result;
}

// Tells whether another group ends at p and goes its own way from the given one. A group whose
// half way point lies on the given group runs along it and does not count as a neighbour.
bool endMeetsGroup(const zitemgroup* group, zcoord_tag p, const zitemgroup* list) {
  for (const zitemgroup* o = list; o != nullptr; o = o->next) {
    if (o == group || o->items == nullptr || !(same(o->startPt, p) || same(o->endPt, p))) continue;
    // The point half way along the other group.
    const float half = listlength(o->items) / 2;
    float acc = 0;
    zcoord_tag mid = o->startPt;
    for (const zitem* it = o->items; it != nullptr; it = it->next) {
      const float l = itemlength(it);
      // The item holding the half way point is split there. With items 4 and 6 long, half is 5:
      // the first is passed with acc 4, the second is split at 1.
      if (acc + l >= half) {
        zitem *h = nullptr, *t = nullptr;
        if (laserpath::splititemat(it, half - acc, &h, &t)) {
          mid = endof(h);
          ideleteitem_impl(&h);
          ideleteitem_impl(&t);
        } else {
          mid = startof(it);
        }
        break;
      }
      acc += l;
    }
    if (idistfromlines_impl(mid, group->items) >= kTol) return true;
  }
  return false;
}

// Takes at most one item under 0.05 from each end of an outline. An end where another outline
// meets is kept, since shortening it would break the contact, and an outline never loses its last
// item.
void trimShortEnds(zitemgroup* outlines) {
  for (zitemgroup* g = outlines; g != nullptr; g = g->next) {
    if (g->items == nullptr || g->items->next == nullptr) continue;
    refreshedgegroup(g);
    if (itemlength(g->items) < 0.05f && !endMeetsGroup(g, g->startPt, outlines)) {
      delfirstitem(&g->items);
      refreshedgegroup(g);
    }
    // The check for a second item is repeated because the cut at the start may have left a single
    // one.
    if (g->items != nullptr && g->items->next != nullptr && itemlength(laserpath::tailof(g->items)) < 0.05f &&
        !endMeetsGroup(g, g->endPt, outlines)) {
      dellastitem(&g->items);
      refreshedgegroup(g);
    }
  }
}

// Groups without items or without a selection go in either mode; mode 1 also drops those with a
// negative type. Mode 0 therefore keeps an outline whose selection is valid but has no type.
void dropUnassignedGroups(int mode, zitemgroup** groups) {
  for (zitemgroup** slot = groups; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (g->items == nullptr || g->selIndex < 0 || (mode == 1 && g->typeCode < 0)) {
      *slot = g->next;
      laserpath::dropgroup(&g);
    } else {
      slot = &g->next;
    }
  }
}

// One matching entry is enough. The width has to exceed 24, so exactly 24 does not count, and a
// null table gives false.
bool hasWideSideEntry(const zRubberTypeSelect* sels, int count) {
  for (int k = 0; k < count && sels != nullptr; ++k) {
    const zRubberTypeSelect& s = sels[k];
    if (s.sideCheck && s.side == 1 && !s.slotOn && !s.useKinds && s.stripWidth > 24) return true;
  }
  return false;
}

// Every edge can be walked twice: forwards it serves selIndex, backwards otherSelIndex. Each round
// takes one unused direction of an edge as the start, copies the edge and extends the copy at its
// end and then at its start while type and offset stay equal. The edges remain the caller's,
// merged and marked, except the slits, which move into the result.
zitemgroup* traceRubberOutlines(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, const zRubberParams* params,
                                zitemgroup** edges) {
  if (edges == nullptr) return nullptr;
  // Without a SHEET section this stays empty. The first two start passes then accept only edges of
  // class 4 and the others wait for the third.
  zsize_tag sheet{1e11f, -1e11f, 1e11f, -1e11f};
  if (doc != nullptr && doc->rootsection != nullptr)
    if (zitemtree* s = findsection(doc, doc->rootsection, "SHEET")) sheet = s->extent;
  clearmsg();
  const int mode = params != nullptr ? params->mode : 0;
  prepareEdgeGroups(edges, 2);
  // Taken out before the ends are filed below, so the slits neither start an outline nor appear as
  // candidates at a junction.
  zitemgroup* slits = takeClosedLoops(edges);

  for (zitemgroup* g = *edges; g != nullptr; g = g->next) {
    mergeandclose(&g->items, kTol, 4);
    clearmsg();
    refreshedgegroup(g);
    tracedForward(g) = 0;
    // Classes 10 and 11 begin with their backward direction used up, so they are walked forwards
    // only.
    tracedBackward(g) = g->edgeClass == 10 || g->edgeClass == 11 ? 1 : 0;
  }
  zitemgroup* outlines = nullptr;
  // Each round and each extension step uses up one direction of an edge, and n edges have 2n of
  // them. The bound therefore cuts no real work short; 5 edges give 12.
  const int bound = 2 * countitemgroups(*edges) + 2;
  // The edges in list order, and their ends filed by cells: an extension
  // looks only at the edges ending near its end, taken in list order as a
  // walk of the whole list would meet them.
  std::vector<zitemgroup*> order;
  for (zitemgroup* g = *edges; g != nullptr; g = g->next) order.push_back(g);
  // The cell must stay wider than the distance at which two ends count as the same. The lookup
  // takes the eight cells around as well, so a matching end just across a cell border is still
  // found.
  constexpr float kCell = 1.0f;
  auto cellof = [](zcoord_tag p, int dx, int dy) {
    const long long cx = static_cast<long long>(std::floor(p.x / kCell)) + dx;
    const long long cy = static_cast<long long>(std::floor(p.y / kCell)) + dy;
    // The x cell fills the upper 32 bits and the y cell the lower. Without the mask a negative y
    // such as -1 would set the upper bits too and mix with x.
    return (cx << 32) ^ (cy & 0xffffffffLL);
  };
  // Filed once, which holds because the edges' chains are copied but not changed while tracing.
  // Both ends are filed, so an edge can turn up twice in a lookup; edgesnear sorts the indices
  // back into list order and drops the repeats.
  std::unordered_map<long long, std::vector<int>> ends;
  for (size_t k = 0; k < order.size(); ++k) {
    if (order[k]->items == nullptr) continue;
    ends[cellof(order[k]->startPt, 0, 0)].push_back(static_cast<int>(k));
    ends[cellof(order[k]->endPt, 0, 0)].push_back(static_cast<int>(k));
  }
  std::vector<int> near;
  auto edgesnear = [&](zcoord_tag at) {
    near.clear();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const auto found = ends.find(cellof(at, dx, dy));
        if (found != ends.end()) near.insert(near.end(), found->second.begin(), found->second.end());
      }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
  };
  // A start edge once passed over for a pass and direction is never taken
  // there later (its marks are only ever set), so each search resumes where
  // the last one stopped.
  size_t cursor[4][2] = {};
  for (int round = 0; round < bound; ++round) {
    // 5. The start edge.
    zitemgroup* start = nullptr;
    bool forwards = true;
    for (int pass = 1; pass <= 3 && start == nullptr; ++pass) {
      // Pass 1 takes edges of class 4 or inside the sheet that are not kind 7 and have no slot
      // state, pass 2 drops those last two conditions, and pass 3 takes the rest anywhere. Slot
      // states 1 and 3 never start an outline. The order matters because the outline gets its
      // class, kind and offset from the start edge.
      auto eligible = [&](zitemgroup* g) {
        if (g->items == nullptr || g->slotState == 1 || g->slotState == 3) return false;
        if (pass == 3) return true;
        const bool where = g->edgeClass == 4 || (!isempty(sheet) && within(g->extent, sheet, kTol));
        if (!where) return false;
        return pass == 2 || (g->edgeKind != 7 && g->slotState == 0);
      };
      for (size_t& k = cursor[pass][0]; k < order.size() && start == nullptr; ++k)
        if (eligible(order[k]) && !tracedForward(order[k])) start = order[k];
      // The loop still counts up once after a hit: an edge found at 3 leaves the cursor at 4.
      // Stepping back puts it on the found edge, which its new mark then rules out.
      if (start != nullptr) --cursor[pass][0];
      if (start == nullptr) {
        // Within a pass, a backward start is sought only once no forward one is left.
        for (size_t& k = cursor[pass][1]; k < order.size() && start == nullptr; ++k)
          if (eligible(order[k]) && !tracedBackward(order[k])) {
            start = order[k];
            forwards = false;
          }
        if (start != nullptr) --cursor[pass][1];
      }
    }
    if (start == nullptr) break;
    // 6.
    const int sel = forwards ? start->selIndex : start->otherSelIndex;
    const int type = typeofsel(sels, count, sel);
    (forwards ? tracedForward(start) : tracedBackward(start)) = 1;
    // The direction is already marked, so an edge skipped here does not come up as a start again.
    // An edge without a type is still traced when its class is among those listed and its
    // selection exists with a ruleOffset of 0 or more.
    if (type < 0) {
      const int c = start->edgeClass;
      const bool serves = sel >= 0 && ((c >= 0 && c <= 5) || c == 7 || c == 10 || c == 11) && sels != nullptr &&
                          sel < count && sels[sel].ruleOffset >= 0;
      if (!serves) continue;
    }
    // 7.
    zitemgroup* o = copyedgegroup(start, forwards ? laserpath::copychain(start->items) : reversedcopy(start->items));
    o->selIndex = static_cast<int16_t>(sel);
    o->typeCode = static_cast<int16_t>(type);
    appenditemgroup(o, &outlines);
    // freecount counts walks over edges that are not kind 7, or that are creases outside mode 2;
    // kind7 counts the rest. The latter is read only when freecount is still 0 at the end.
    int freecount = (start->edgeKind != 7 || (creaseclass(start->edgeClass) && mode != 2)) ? 1 : 0;
    int kind7 = start->edgeKind == 7 ? 1 : 0;
    int lastkind = start->edgeKind, joined = 0;
    const bool creasestart = mode == 2 && creaseclass(start->edgeClass);
    bool tookover = false;
    // 8, 9. Extension at the end, then at the start.
    for (int atend = 1; atend >= 0; --atend) {
      for (int step = 0; step < bound; ++step) {
        refreshedgegroup(o);
        const bool closed = endsmeet(o->items);
        // A closed outline with positive area is complete. One with none or negative area, such as
        // a line walked there and back, may go on, unless its kind is 6.
        if (closed && (o->edgeKind == 6 || calcchainarea(o->items) > 0)) break;
        const zcoord_tag at = atend ? o->endPt : o->startPt;
        // Points outward from the end being extended, at the start of the outline too, so both
        // ends share the angle formula below.
        const zcoord_tag v = atend ? enddir(o->items) : neg(startdir(o->items));
        zitemgroup* best = nullptr;
        bool bestfwd = true, blocked = false;
        // Above the largest angle that can occur, about 2 pi, so the first acceptable edge is
        // taken.
        float bl = 10.0f;
        int turning = 0;
        std::vector<zitemgroup*> slotcands;
        edgesnear(at);
        for (const int gi : near) {
          zitemgroup* g = order[static_cast<size_t>(gi)];
          if (g->items == nullptr) continue;
          for (int dir = 0; dir < 2; ++dir) {
            // dir 0: walked in its own direction, 1: against it.
            const bool fwd = dir == 0;
            const bool joins = atend ? (fwd ? same(g->startPt, at) : same(g->endPt, at))
                                     : (fwd ? same(g->endPt, at) : same(g->startPt, at));
            // At the end a candidate must begin there in its walking direction, at the start it
            // must finish there. Edges with a slot state are not walked backwards.
            if (!joins || (!fwd && g->slotState != 0)) continue;
            // Points from the junction into the candidate in all four cases.
            zcoord_tag gd = atend ? (fwd ? startdir(g->items) : neg(enddir(g->items)))
                                  : (fwd ? neg(enddir(g->items)) : startdir(g->items));
            // The angle is pi for straight on, pi/2 for a left turn and 3 pi/2 for a right turn,
            // seen looking outward. Turning back can come out as 0 or 2 pi; the next line lifts
            // the 0 so that it ranks last.
            float l = std::atan2(cross(gd, v), dot(v, gd)) + kPi;
            if (l < 0.00012f) l += 2 * kPi;
            // Counts the ways leaving the straight line by more than about 2.6 degrees. The way
            // back over the edge just walked is one of them, unless that edge has a slot state. A
            // corner to another edge then makes two and ends the extension, while a free end
            // leaves one and the walk can turn round there.
            if (dot(v, gd) < 0.999f) ++turning;
            if (g->slotState != 0) {
              slotcands.push_back(g);
              // A slot edge can win only when its other side has the outline's type, with a slight
              // advantage at equal angles. Any slot edge at the junction that is not the one
              // chosen blocks the extension.
              if (g->edgeClass != 2 && g->edgeClass != 19 && l < bl + 0.0005f &&
                  typeofsel(sels, count, g->otherSelIndex) == o->typeCode) {
                best = g;
                bestfwd = fwd;
                bl = l;
              }
              continue;
            }
            const int oc = o->edgeClass, gc = g->edgeClass;
            bool take;
            // Classes 10 and 11 join only their own class, within 0.1 of straight on. Classes 17
            // and 18 join only their own class when turning back, within about 0.01 of 2 pi. For
            // the others the smallest angle wins, and once the outline is closed only classes 1 to
            // 3 on a left turn can still be added.
            if (oc == 10 || oc == 11 || gc == 10 || gc == 11)
              take = gc == oc && std::fabs(l - kPi) < 0.1f;
            else if (oc == 17 || oc == 18 || gc == 17 || gc == 18)
              take = gc == oc && l > 6.27319f;
            else
              take = l < bl && (!closed || ((gc >= 1 && gc <= 3) && l < kPi));
            if (take) {
              best = g;
              bestfwd = fwd;
              bl = l;
            }
          }
        }
        for (zitemgroup* s : slotcands) blocked = blocked || s != best;
        if (best == nullptr) break;
        // In mode 2 an outline begun on a crease takes class, type and offset from the first other
        // edge it meets. This comes before the checks below, which compare with the outline's
        // values and so find type and offset equal for this edge.
        if (creasestart && !tookover && !creaseclass(best->edgeClass)) {
          o->edgeClass = best->edgeClass;
          o->typeCode = static_cast<int16_t>(typeofsel(sels, count, bestfwd ? best->selIndex : best->otherSelIndex));
          o->edgeOffset = best->edgeOffset;
          tookover = true;
        }
        const int btype = typeofsel(sels, count, bestfwd ? best->selIndex : best->otherSelIndex);
        const bool walked = bestfwd ? tracedForward(best) != 0 : tracedBackward(best) != 0;
        // An outline has a single type and a single offset, so a change in either ends it here;
        // the refused edge keeps its direction free for another outline.
        if (blocked || turning > 1 || btype != o->typeCode || std::fabs(best->edgeOffset - o->edgeOffset) > kTol ||
            walked)
          break;
        if (best->edgeKind != 7 || (creaseclass(best->edgeClass) && mode != 2)) ++freecount;
        else ++kind7;
        if (o->edgeKind == 4 && best->edgeKind >= 1 && best->edgeKind <= 3) o->edgeKind = best->edgeKind;
        if (best->edgeKind != 7) lastkind = best->edgeKind;
        zitem* add = bestfwd ? laserpath::copychain(best->items) : reversedcopy(best->items);
        // At the start the new piece goes in front, which keeps the items in walking order.
        if (atend) {
          laserpath::append(&o->items, add);
        } else {
          laserpath::append(&add, o->items);
          o->items = add;
        }
        (bestfwd ? tracedForward(best) : tracedBackward(best)) = 1;
        ++joined;
        if (blocked) break;
      }
      if (atend == 1) continue;
    }
    refreshedgegroup(o);
    // Settling the outline's kind.
    if (freecount > 0) {
      if (o->edgeClass == 0 && lastkind == 7 && joined >= 1) o->edgeKind = 6;
      else o->edgeKind = lastkind;
    } else if (kind7 <= 2) {
      bool other = false;
      for (zitemgroup* g = *edges; g != nullptr && !other; g = g->next)
        other = g != start && g->items != nullptr && same(g->startPt, o->startPt) && g->edgeKind != 7;
      if (!other) {
        laserpath::freechain(&o->items);
        o->items = laserpath::copychain(start->items);
        refreshedgegroup(o);
        tracedForward(start) = tracedBackward(start) = 1;
      } else {
        o->edgeKind = lastkind;
      }
    } else {
      o->edgeKind = lastkind;
    }
  }
  // 10.
  for (zitemgroup* o = outlines; o != nullptr; o = o->next) {
    mergeandclose(&o->items, kTol, 4);
    clearmsg();
    refreshedgegroup(o);
  }
  // Needs every outline refreshed first, as it compares the ends of one with those of the others.
  trimShortEnds(outlines);
  // Added after the trimming, so short items at the ends of slits stay. The drop below still
  // removes slits without a selection.
  while (slits != nullptr) {
    zitemgroup* n = slits->next;
    slits->next = nullptr;
    appenditemgroup(slits, &outlines);
    slits = n;
  }
  dropUnassignedGroups(0, &outlines);
  return outlines;
}

// Clips to the work area, widened to take in the cover when there is one. Outlines wholly inside
// this box or not touching it are left alone.
void clipToSheet(zdoc_tag* doc, const zrubbercontext* layout, zitemgroup** outlines) {
  (void)doc;
  if (layout == nullptr || outlines == nullptr) return;
  zsize_tag box = layout->workextent;
  if (layout->covermode != 0 && !isempty(layout->coverextent)) {
    box.xmin = std::min(box.xmin, layout->coverextent.xmin);
    box.xmax = std::max(box.xmax, layout->coverextent.xmax);
    box.ymin = std::min(box.ymin, layout->coverextent.ymin);
    box.ymax = std::max(box.ymax, layout->coverextent.ymax);
  }
  if (isempty(box)) return;
  zitem* rect = boxoutline(box, 14);
  for (zitemgroup* g = *outlines; g != nullptr; g = g->next) {
    if (g->items == nullptr || !overlaps(g->extent, box, 0) || within(g->extent, box, 0)) continue;
    zitem* clipped = laserpath::copychain(g->items);
    clipitems(rect, nullptr, true, false, 0, &clipped);
    clearmsg();
    const float was = listlength(g->items);
    const float now = clipped != nullptr ? listlength(clipped) : 0;
    // The clipped chain replaces the outline only when it is really shorter; otherwise the outline
    // keeps its own items.
    if (!(now < was - kTol)) {
      laserpath::freechain(&clipped);
      continue;
    }
    // Runs of the clipped chain: cut where it doubles back along the box.
    std::vector<zitem*> runs;
    zitem* head = clipped;
    for (zitem* it = clipped; it != nullptr;) {
      zitem* next = it->next;
      bool cut = next == nullptr;
      if (next != nullptr) {
        // The next item returns over exactly the same length to where this one began.
        const bool back = std::fabs(itemlength(it) - itemlength(next)) < kTol && same(endof(next), startof(it));
        // Or it runs back over part of its way: the far end of the shorter
        // of the two lies on the longer.
        const bool partback = !back && runsback(it, next);
        const bool apart = !same(endof(it), startof(next));
        cut = back || partback || apart;
      }
      if (cut) {
        it->next = nullptr;
        runs.push_back(head);
        head = next;
      }
      it = next;
    }
    // The chain may start in the middle of a run. When the last run ends where the first starts
    // they are one piece: of A, B, C with C leading into A, the result is C followed by A, and B.
    if (runs.size() > 1 && same(laserpath::chainend(runs.back()), laserpath::chainstart(runs.front()))) {
      laserpath::append(&runs.back(), runs.front());
      runs.front() = runs.back();
      runs.pop_back();
    }
    laserpath::freechain(&g->items);
    // When nothing is left inside the box the group is emptied here and removed by the drop at the
    // end.
    g->items = runs.empty() ? nullptr : runs.front();
    refreshedgegroup(g);
    zitemgroup* after = g;
    for (size_t k = 1; k < runs.size(); ++k) {
      zitemgroup* n = copyedgegroup(g, runs[k]);
      n->next = after->next;
      after->next = n;
      after = n;
    }
    // Moves past the pieces just inserted, so they are not clipped again.
    g = after;
  }
  laserpath::freechain(&rect);
  dropUnassignedGroups(0, outlines);
}

// Descends through the subsections and counts items of rule kinds 1 to 4 with codes up to 272. If
// there are none the extent stays empty, which callers have to test.
void ruleExtentOfSection(zitemtree* section, zsize_tag* extent) {
  *extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  struct walk {
    static void node(zitemtree* n, zsize_tag* e) {
      foreachsectionentry(n, [&](zitemtree* c) {
        if (c->kind == TREE_LEAF) {
          zitem* it = c->item;
          if (it == nullptr || it->type < ITEM_LINE) return;
          const int code = static_cast<const zitemhdr*>(it)->typecode;
          const int kind = getrulekind(code);
          if (code > 272 || kind < 1 || kind > 4) return;
          zsize_tag x;
          iitemextent_impl(it, &x);
          e->xmin = std::min(e->xmin, x.xmin);
          e->xmax = std::max(e->xmax, x.xmax);
          e->ymin = std::min(e->ymin, x.ymin);
          e->ymax = std::max(e->ymax, x.ymax);
        } else {
          node(c, e);
        }
      });
    }
  };
  walk::node(section, extent);
}

// Fills each gap between consecutive items with a line of the given code. The last item is
// compared with the first, so the chain ends up closed; a single open item gets one line back to
// its start. The head stays the same item.
void closeItemChain(zitem** chain, int rulecode) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v;
  for (zitem* it = *chain; it != nullptr; it = it->next) v.push_back(it);
  std::vector<zitem*> w;
  for (size_t k = 0; k < v.size(); ++k) {
    w.push_back(v[k]);
    const zcoord_tag e = endof(v[k]), s = startof(v[(k + 1) % v.size()]);
    if (!same(e, s)) {
      zlineitem* l = newlineitem(&e, &s);
      l->typecode = static_cast<int16_t>(rulecode);
      w.push_back(l);
    }
  }
  *chain = w.front();
  for (size_t k = 0; k < w.size(); ++k) w[k]->next = k + 1 < w.size() ? w[k + 1] : nullptr;
}

// Settles on one board loop and combines the outlines with it: the gripper band is cut away from
// them, while the die's rules or the cover limit them. With none of these the outlines stay
// unchanged.
void clipToDieBoard(zdoc_tag* doc, bool gripper, const zRubberTypeSelect* sels, int count,
                    const zrubbercontext* layout, zitemgroup** outlines) {
  if (layout == nullptr || outlines == nullptr) return;
  zitem* board = nullptr;
  bool subtract = false;
  if (gripper) {
    zsize_tag band;
    rubbergripperband(layout, &band);
    if (!isempty(band)) {
      board = boxoutline(band, 221);
      subtract = true;
    }
  } else if (doc != nullptr && doc->rootsection != nullptr) {
    zitemtree* die = findsection(doc, doc->rootsection, "DIE");
    clearmsg();
    if (die != nullptr && !(die->extent.ymin > layout->layoutextent.ymin)) {
      zitem* rules = nullptr;
      zitem* tail = nullptr;
      struct walk {
        static void node(zitemtree* n, zitem** r, zitem** t) {
          foreachsectionentry(n, [&](zitemtree* c) {
            if (c->kind == TREE_LEAF) {
              zitem* it = c->item;
              if (it != nullptr && it->type == ITEM_LINE &&
                  (asline(it)->typecode == 170 || asline(it)->typecode == 215)) {
                // Copies are joined, so the document's rules keep their codes and links.
                zitem* cp = icopyitem_impl(it);
                asline(cp)->typecode = 170;
                appenditemtail(cp, r, t);
                (*t)->next = nullptr;
              }
            } else {
              node(c, r, t);
            }
          });
        }
      };
      walk::node(die, &rules, &tail);
      joinitemchains(kTol, &rules);
      clearmsg();
      // Exactly one chain, covering the die's rules to within 10.
      bool one = rules != nullptr;
      // The joined rules must form one run, each item starting within 0.05 of where the one before
      // ended.
      for (zitem* it = rules; it != nullptr && it->next != nullptr && one; it = it->next)
        one = same(endof(it), startof(it->next), 0.05f) || it->next == nullptr;
      zsize_tag re, ce;
      ruleExtentOfSection(die, &re);
      zitemgroup tmp{};
      tmp.items = rules;
      refreshedgegroup(&tmp);
      ce = tmp.extent;
      // Rules from 0 to 1000 in x need a chain starting at 10 or less and ending at 990 or more,
      // likewise in y. This keeps a smaller loop within the die from being taken for the board.
      if (one && !isempty(re) && ce.xmin <= re.xmin + 10 && ce.xmax >= re.xmax - 10 && ce.ymin <= re.ymin + 10 &&
          ce.ymax >= re.ymax - 10) {
        closeItemChain(&rules, 170);
        // The gap lines may be needed before the area means anything, so the chain is closed first
        // and then turned to positive area, the sense limitToBoard also takes for outer loops.
        if (calcchainarea(rules) < 0) reverseitemlist(&rules);
        for (zitem* it = rules; it != nullptr; it = it->next) asline(it)->typecode = 221;
        board = rules;
      } else {
        laserpath::freechain(&rules);
      }
    }
  }
  if (!gripper && layout->covermode != 0 && !isempty(layout->coverextent)) {
    // With a die board the cover matters only when an outline with strips over 15 wide reaches out
    // of it. Without a die board the cover itself is the board.
    bool wide = false;
    for (zitemgroup* g = *outlines; g != nullptr && !wide; g = g->next)
      wide = sels != nullptr && g->selIndex >= 0 && g->selIndex < count && sels[g->selIndex].stripWidth > 15 &&
             !within(g->extent, layout->coverextent, 0);
    zitem* cover = boxoutline(layout->coverextent, 221);
    if (board == nullptr) {
      board = cover;
    } else if (wide) {
      zitem* both = combinedloops(board, cover, 0, true);
      laserpath::freechain(&cover);
      laserpath::freechain(&board);
      board = both;
    } else {
      laserpath::freechain(&cover);
    }
  }
  if (board == nullptr) return;
  zitemgroup tmp{};
  tmp.items = board;
  refreshedgegroup(&tmp);
  const zsize_tag be = tmp.extent;
  for (zitemgroup* g = *outlines; g != nullptr;) {
    zitemgroup* next = g->next;
    // When limiting, an outline inside the board's box is skipped only if it stays 12 clear of the
    // lower edge. With the board starting at y 0, one starting at 15 is skipped and one starting
    // at 8 is combined.
    if (g->items == nullptr || !overlaps(g->extent, be, 0) ||
        (!subtract && within(g->extent, be, 0) && g->extent.ymin >= be.ymin + 12)) {
      g = next;
      continue;
    }
    zholesec* result = nullptr;
    combineloops(board, nullptr, laserpath::copychain(g->items), nullptr, subtract ? 2 : 0, &result);
    clearmsg();
    // Nothing of the outline remains, so its group goes. The successor was read beforehand because
    // the group is freed.
    if (result == nullptr) {
      unlinkitemgroup(g, outlines);
      laserpath::dropgroup(&g);
    } else {
      laserpath::freechain(&g->items);
      g->items = laserpath::copychain(result->items);
      refreshedgegroup(g);
      zitemgroup* after = g;
      // Further loops become groups of their own behind this one. The walk goes on from the
      // successor saved earlier, so they are not combined a second time.
      for (zholesec* r = result->next; r != nullptr; r = r->next) {
        if (r->items == nullptr) continue;
        zitemgroup* n = copyedgegroup(g, laserpath::copychain(r->items));
        n->next = after->next;
        after->next = n;
        after = n;
      }
    }
    deletelooplist(&result);
    g = next;
  }
  laserpath::freechain(&board);
}

namespace {

// A box inverted in just one direction would still widen the other, hence the test.
void holdext(zsize_tag* r, const zsize_tag& e) {
  if (isempty(e)) return;
  r->xmin = std::min(r->xmin, e.xmin);
  r->xmax = std::max(r->xmax, e.xmax);
  r->ymin = std::min(r->ymin, e.ymin);
  r->ymax = std::max(r->ymax, e.ymax);
}

// The side of the rectangle cut at its crossings with the items; the
// pieces that do not lie along one of them.
void framepieces(zcoord_tag a, zcoord_tag b, const std::vector<const zitem*>& items, std::vector<zitem*>* out) {
  zlineitem* side = newlineitem(&a, &b);
  // Cuts are distances from a. Starting with both ends, a side that nothing crosses comes out as
  // one piece.
  std::vector<float> cuts{0, side->geom.length};
  for (const zitem* c : items)
    for (const zitem* it = c; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&side->geom, &asline(it)->geom, &n, &p1, &p2);
      for (int k = 0; k < n; ++k) cuts.push_back(dist(a, k == 0 ? p1 : p2));
    }
  std::sort(cuts.begin(), cuts.end());
  const float len = side->geom.length;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    const float s = cuts[k], e = cuts[k + 1];
    // Also removes the empty stretches left by items crossing at one place: cuts at 30, 30 and 70
    // on a side of 100 give 0 to 30, 30 to 70 and 70 to 100.
    if (e - s < 0.1f) continue;
    const zcoord_tag ps{a.x + (b.x - a.x) * s / len, a.y + (b.y - a.y) * s / len};
    const zcoord_tag pe{a.x + (b.x - a.x) * e / len, a.y + (b.y - a.y) * e / len};
    // No straight item crosses between two neighbouring cuts, so the middle point decides for the
    // whole piece.
    const zcoord_tag m{(ps.x + pe.x) / 2, (ps.y + pe.y) / 2};
    bool along = false;
    for (const zitem* c : items) along = along || idistfromlines_impl(m, c) < kTol;
    if (along) continue;
    zlineitem* l = newlineitem(&ps, &pe);
    l->typecode = 2;
    out->push_back(l);
  }
  zitem* si = side;
  ideleteitem_impl(&si);
}

}  // namespace

// Adds parts of the sheet's border to the edge list as class 2 edges, so that outlines can follow
// the border where edges run out of the sheet. Nothing is added when no edge of code 0, 2 or 3
// touches the sheet, when there is no class 2 or 3 edge to serve as template, or when these edges
// stay inside.
void addSheetFrameEdges(const zRubberParams* params, const zrubbercontext* layout, const zRubberTypeSelect* sels,
                        int count, zitemgroup** edges, float* table, int* tablecount) {
  if (layout == nullptr || edges == nullptr || isempty(layout->sheetextent)) return;
  const zsize_tag& sh = layout->sheetextent;
  std::vector<const zitem*> copied;
  zsize_tag reach{1e11f, -1e11f, 1e11f, -1e11f};
  const zitemgroup* top = nullptr;
  for (const zitemgroup* g = *edges; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    // The highest edge of class 2 or 3 is the template whose selections and other fields the new
    // edges take over; on a tie the first one stays.
    if ((g->edgeClass == 2 || g->edgeClass == 3) && (top == nullptr || g->extent.ymax > top->extent.ymax)) top = g;
    const int c = codeofitem(g->items);
    if ((c != 0 && c != 2 && c != 3) || !overlaps(g->extent, sh, 0)) continue;
    copied.push_back(g->items);
    holdext(&reach, g->extent);
  }
  if (copied.empty() || top == nullptr) return;
  if (!(reach.ymax > sh.ymax || reach.ymin < sh.ymin || reach.xmax > sh.xmax || reach.xmin < sh.xmin)) return;
  std::vector<zitem*> frame;
  const zcoord_tag c[4] = {{sh.xmin, sh.ymin}, {sh.xmax, sh.ymin}, {sh.xmax, sh.ymax}, {sh.xmin, sh.ymax}};
  for (int k = 0; k < 4; ++k) framepieces(c[k], c[(k + 1) % 4], copied, &frame);
  const bool all = (params != nullptr && params->mode == 2) || layout->covermode != 0;
  const int index = table != nullptr && tablecount != nullptr ? adddistinctvalue(0, table, tablecount) : 0;
  const zitemgroup topcopy = *top;
  for (zitem* f : frame) {
    bool use = all;
    if (!use) {
      for (const zitemgroup* g = *edges; g != nullptr && !use; g = g->next) {
        const int gc = g->edgeClass;
        if (g->items == nullptr || !(gc == 0 || (gc >= 12 && gc <= 17)) || !overlaps(g->extent, sh, 0)) continue;
        const int e = g->otherSelIndex;
        // How far the rubber on the edge's other side reaches: with ruleOffset 2, stripWidth 8 and
        // edgeOffset 1 it is 10.5. A frame piece nearer than that to the middle of an item is
        // used. Pieces appended earlier in this loop are class 2 and do not count as such edges.
        const float need = sels != nullptr && e >= 0 && e < count
                               ? sels[e].ruleOffset + sels[e].stripWidth + g->edgeOffset / 2
                               : g->edgeOffset / 2;
        for (const zitem* it = g->items; it != nullptr && !use; it = it->next) {
          zcoord_tag m{};
          igetmidpt_impl(it, &m);
          use = iperplinedist_impl(m, f) < need;
        }
      }
    }
    if (!use) {
      ideleteitem_impl(&f);
      continue;
    }
    asline(f)->typecode = 2;
    asline(f)->bridgeset = static_cast<uint8_t>(index);
    zitemgroup* g = copyedgegroup(&topcopy, f);
    g->next = nullptr;
    g->edgeClass = 2;
    g->edgeKind = 4;
    g->slotState = 0;
    g->edgeOffset = 0;
    appenditemgroup(g, edges);
  }
}

// Takes the full extents of outlines touching the work area, including what lies beyond it. With
// none the box stays empty, and limitToBoard then adds nothing.
void collectBoardEdges(const zrubbercontext* layout, const zitemgroup* outlines, zsize_tag* extent) {
  *extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  if (layout == nullptr) return;
  for (const zitemgroup* g = outlines; g != nullptr; g = g->next)
    if (g->items != nullptr && overlaps(g->extent, layout->workextent, 0)) holdext(extent, g->extent);
}

// Lays a ring of rubber along the board's edge: the band inside the board box, less the space the
// nearby edges need, is appended as new outlines. The existing outlines are not changed.
void limitToBoard(const zRubberParams* params, const zRubberTypeSelect* sels, int count,
                  const zrubbercontext* layout, const zitemgroup* edges, const float* table, zitemgroup** outlines) {
  if (layout == nullptr || outlines == nullptr || *outlines == nullptr || params == nullptr) return;
  const zsize_tag& work = layout->workextent;
  // The first outline reaching beyond the work area at the left, right or top supplies the
  // selection and other fields of the ring, or else the first in the list.
  const zitemgroup* ref = *outlines;
  for (const zitemgroup* g = *outlines; g != nullptr; g = g->next)
    if (g->extent.xmin < work.xmin || g->extent.xmax > work.xmax || g->extent.ymax > work.ymax) {
      ref = g;
      break;
    }
  const float roff = sels != nullptr && ref->selIndex >= 0 && ref->selIndex < count ? sels[ref->selIndex].ruleOffset : 0;
  float widest = 0;
  const float w = boardRingWidth(sels, count, *outlines, &widest);
  zsize_tag box;
  if (layout->covermode != 0) {
    box = layout->coverextent;
    box = {box.xmin + params->coverShrink, box.xmax - params->coverShrink, box.ymin + params->coverShrink,
           box.ymax - params->coverShrink};
  } else {
    box = layout->toolextent;
    if (params->boardEdgeMode <= 1) collectBoardEdges(layout, *outlines, &box);
  }
  // The box must leave room inside the ring: a width of 20 needs more than 40 each way, or the
  // inner box would turn inside out.
  if (isempty(box) || box.xmax - box.xmin <= 2 * w || box.ymax - box.ymin <= 2 * w) return;
  const zsize_tag inner{box.xmin + w, box.xmax - w, box.ymin + w, box.ymax - w};
  // The ring: the board box with the box shrunk by the ring width as its
  // hole, running the other way.
  zitem* ring = boxoutline(box, 221);
  zitem* hole = boxoutline(inner, 221);
  // Turned round so that its area is negative; the sorting of loops further down tells holes from
  // outer loops by this sign.
  reverseitemlist(&hole);
  laserpath::append(&ring, hole);
  for (const zitemgroup* g = edges; g != nullptr; g = g->next) {
    if (g->items == nullptr || g->edgeClass == 24) continue;
    // Half the edge's width plus the rule offset. With the inner box starting at 20, edgeOffset 2
    // and ruleOffset 3, an edge starting at 24 or more stays clear of the ring on that side.
    const float d = g->edgeOffset / 2 + roff;
    const zsize_tag in2{inner.xmin + d, inner.xmax - d, inner.ymin + d, inner.ymax - d};
    if (within(g->extent, in2, 0)) continue;
    zitem* chain = laserpath::copychain(g->items);
    for (zitem* it = chain; it != nullptr; it = it->next)
      static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(ref->selIndex);
    // Out and back makes a closed chain, so the offset goes round the edge on both sides.
    laserpath::append(&chain, reversedcopy(chain));
    float m = 0;
    zitem* o = offsetrubberedges(params, sels, table, nullptr, nullptr, g->edgeClass, 1, chain, &m, count);
    clearmsg();
    laserpath::freechain(&chain);
    if (o == nullptr) continue;
    // Boundaries cut by an edge's offset carry 220, while the board box and its hole carry 221.
    for (zitem* it = o; it != nullptr; it = it->next) static_cast<zitemhdr*>(it)->typecode = 220;
    if (ring != nullptr) {
      zitem* rest = combinedloops(o, ring, 2, false);
      laserpath::freechain(&ring);
      ring = rest;
    }
    laserpath::freechain(&o);
  }
  // The edges may have taken up the whole ring.
  if (ring == nullptr) return;
  // Each outer loop left of the ring becomes one outline with its holes.
  std::vector<zitem*> outer, holes;
  // The ring is one chain of several loops; a loop ends at the first item that returns to the
  // loop's start.
  while (ring != nullptr) {
    const zcoord_tag start = startof(ring);
    zitem* last = ring;
    while (last->next != nullptr && !same(endof(last), start)) last = last->next;
    zitem* rest = last->next;
    last->next = nullptr;
    (calcchainarea(ring) >= 0 ? outer : holes).push_back(ring);
    ring = rest;
  }
  // Measured before holes are appended, so that the choice below compares the outer loops alone.
  std::vector<float> areas;
  for (zitem* o : outer) areas.push_back(calcchainarea(o));
  for (zitem* h : holes) {
    // The smallest outer loop around the hole's first point.
    const zcoord_tag p = startof(h);
    int best = -1;
    for (size_t k = 0; k < outer.size(); ++k) {
      zitemtree* tree = nullptr;
      // The tree gets a copy, as the loop itself is still needed after the tree is deleted.
      treeadditems(nullptr, icopyitemlist_impl(outer[k], nullptr), 1, &tree);
      const bool in = tree != nullptr && pointinloop(&p, tree, kTol) == 1;
      ideletetree_impl(&tree);
      if (in && (best < 0 || areas[k] < areas[static_cast<size_t>(best)])) best = static_cast<int>(k);
    }
    // A hole whose outer loop is gone bounds nothing and is freed.
    if (best < 0) {
      laserpath::freechain(&h);
      continue;
    }
    // The hole goes into the same chain, so one outline's items can hold several loops one after
    // another.
    laserpath::append(&outer[static_cast<size_t>(best)], h);
  }
  clearmsg();
  for (zitem* o : outer) {
    zitemgroup* n = copyedgegroup(ref, o);
    n->next = nullptr;
    appenditemgroup(n, outlines);
  }
}
