/*
 * Settles where each edge group lies in the layout, which way it runs and which selection serves
 * it. buildLayoutFrame must come first, as the enclosed regions and the front line it stores in
 * the context decide some of the kinds. Each group is then judged by the middle of its longest
 * item against the one-up outlines, holes and waste regions, and handed to pickRubberSelection.
 * Steps that split a group insert the new ones right behind it, so the running walk reaches them
 * as well. Duplicates are dropped and selections spread to short pieces once all groups are
 * matched, and congruent one-ups are compared last because that reads the settled kinds.
 */
#include "mfg/rubber/rubberclassify.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertrace.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

// Boxes that just touch, or lie up to m apart, count as overlapping.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
bool inbox(const zsize_tag& e, zcoord_tag p, float m) {
  return p.x >= e.xmin - m && p.x <= e.xmax + m && p.y >= e.ymin - m && p.y <= e.ymax + m;
}
bool creaseclass(int c) { return c == 6 || (c >= 21 && c <= 23); }
float lengthof(const zitemgroup* g) { return g->items != nullptr ? listlength(g->items) : 0; }

// 1 inside, 2 outside, 0 on the loop.
int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = nullptr;
  // The tree is built on a copy, so the loop stays whole, and it is thrown away after one answer.
  // That makes each call costly, which is why callers test extents first and zlooppoints is used
  // for many points.
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  const int w = tree != nullptr ? pointinloop(&p, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  return w;
}

// The unit tangent of the item at its point nearest to p.
zcoord_tag tangentat(const zitem* it, zcoord_tag p) {
  // Only arcs have a radius of 0 or more. The tangent is square to the radius and turned by the
  // sweep: at (1, 0) about the origin it is (0, 1) for a positive sweep and (0, -1) for a negative
  // one.
  if (it->type == ITEM_LINE && asline(it)->geom.radius >= 0) {
    const zgeomline& g = asline(it)->geom;
    const float rx = p.x - g.centrex, ry = p.y - g.centrey, r = std::hypot(rx, ry);
    const float sgn = g.sweep < 0 ? -1.0f : 1.0f;
    if (r > 1e-9f) return {-sgn * ry / r, sgn * rx / r};
  }
  // Straight lines, curves and arcs met at their centre use the chord. Coinciding ends give a zero
  // vector, whose dot product counts as not running along.
  const zcoord_tag s = startof(it), e = endof(it);
  const float l = dist(s, e);
  return l < 1e-9f ? zcoord_tag{0, 0} : zcoord_tag{(e.x - s.x) / l, (e.y - s.y) / l};
}
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

// The distance of p from the chain and the tangent there.
float nearon(const zitem* chain, zcoord_tag p, zcoord_tag* tangent) {
  zcoord_tag n{};
  float pos = 0;
  zitem* it = nearestitem(const_cast<zitem*>(chain), p, &n, &pos);
  // Farther than any tolerance, so an empty chain is never near. The tangent is left as the caller
  // set it.
  if (it == nullptr) return 1e30f;
  if (tangent != nullptr) *tangent = tangentat(it, n);
  return dist(n, p);
}

// True for a waste region that reaches past the layout extent on at least one side, that is, one
// that borders the outside of the sheet layout.
bool outerregion(const zpathlist* r, const zrubbercontext* layout) {
  const zsize_tag& l = layout->layoutextent;
  return r->extent.xmin < l.xmin - kTol || r->extent.xmax > l.xmax + kTol || r->extent.ymin < l.ymin - kTol ||
         r->extent.ymax > l.ymax + kTol;
}

// A point inside the closed chain: beside the middle of its longest item.
bool insidepoint(const zitem* loop, zcoord_tag* p) {
  zitem* longest = longestitem(const_cast<zitem*>(loop));
  if (longest == nullptr) return false;
  zcoord_tag m{};
  igetmidpt_impl(longest, &m);
  const zcoord_tag t = tangentat(longest, m);
  // Both sides are tried because the loop's direction is not known. The first step of 0.01 is
  // twice kTol, so the point does not count as on the loop; 0.1 is the second try.
  for (float d : {0.01f, -0.01f, 0.1f, -0.1f}) {
    // For travel along +x the tangent is (1, 0), which puts the first point 0.01 above the middle
    // and the second 0.01 below it.
    const zcoord_tag q{m.x - d * t.y, m.y + d * t.x};
    if (wherein(loop, q) == 1) {
      *p = q;
      return true;
    }
  }
  return false;
}

}  // namespace

// A point on a loop counts only when boundary is set. The extent is checked first to spare the
// tree that wherein builds.
bool pointInLoops(zcoord_tag p, const zpathlist* loops, bool boundary) {
  for (const zpathlist* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr || !inbox(l->extent, p, kTol)) continue;
    const int w = wherein(l->items, p);
    if (w == 1 || (w == 0 && boundary)) return true;
  }
  return false;
}

// Without a front line no point is near it.
bool nearFrontLine(zcoord_tag p, const zitem* frontline) {
  return frontline != nullptr && idistfromlines_impl(p, frontline) <= 0.03f;
}

// Can run again on the same context: the enclosed regions, front line and congruent groups of an
// earlier run are freed before new ones are stored.
void buildLayoutFrame(zdoc_tag* doc, zrubbercontext* layout) {
  if (layout == nullptr) return;
  // Enclosed regions: waste that the merged one-up outlines close round
  // (the loops merging leaves between one-ups), in no hole of a one-up.
  CleanUpHoleSecStruct_impl(&layout->enclosed);
  zholesec** tail = &layout->enclosed;
  zpathlist* second = nullptr;
  formoneuploops(doc, 0, nullptr, &second);
  for (const zpathlist* r = second != nullptr ? layout->wasteregions : nullptr; r != nullptr; r = r->next) {
    if (r->items == nullptr) continue;
    zcoord_tag p{};
    if (!insidepoint(r->items, &p)) continue;
    // One inner point stands for the whole region. Lying on a loop does not count in either test,
    // so the region has to be truly within a merged outline.
    if (!pointInLoops(p, second, false) || pointInLoops(p, layout->oneupholes, false)) continue;
    zholesec* h = allocholesec();
    h->items = icopyitemlist_impl(r->items, nullptr);
    *tail = h;
    tail = &h->next;
  }
  freepathlist(&second);
  // The front line along the layout's bottom.
  laserpath::freechain(&layout->frontline);
  const zsize_tag& l = layout->layoutextent;
  zitem* bottom = nullptr;
  zitem* btail = nullptr;
  for (const zpathlist* r = layout->wasteregions; r != nullptr; r = r->next) {
    // Only regions that lie wholly at or below the layout's lower edge supply pieces for the front
    // line.
    if (r->items == nullptr || r->extent.ymax > l.ymin + kTol) continue;
    for (const zitem* it = r->items; it != nullptr; it = it->next) {
      if (startof(it).y < l.ymin + kTol && endof(it).y < l.ymin + kTol) {
        zitem* c = icopyitem_impl(it);
        static_cast<zitemhdr*>(c)->typecode = 14;
        appenditemtail(c, &bottom, &btail);
        btail->next = nullptr;
      }
    }
  }
  zitem* left = nullptr;
  zitem* right = nullptr;
  for (zitem* it = bottom; it != nullptr; it = it->next) {
    if (left == nullptr || startof(it).x < startof(left).x) left = it;
    if (right == nullptr || startof(it).x > startof(right).x) right = it;
  }
  // Two different items are needed; with none or a single one there is no front line. The path
  // runs from the leftmost item's left end to the rightmost item's right end.
  if (left != nullptr && left != right) {
    const zcoord_tag lp = startof(left).x < endof(left).x ? startof(left) : endof(left);
    const zcoord_tag rp = startof(right).x > endof(right).x ? startof(right) : endof(right);
    zitemtree* tree = nullptr;
    treeadditems(nullptr, bottom, 1, &tree);
    // The tree holds the items now and frees them, so the freechain below must find nothing. If no
    // tree was asked for, that call frees the chain instead.
    bottom = nullptr;
    if (tree != nullptr) layout->frontline = followpathdir(tree, lp, 0, rp);
    ideletetree_impl(&tree);
    clearmsg();
  }
  laserpath::freechain(&bottom);
  freecongruentoneups(&layout->congruentgroups);
  layout->congruentgroups = doc != nullptr ? findcongruentoneups(doc) : nullptr;
}

// Takes the straight items on the layout's border out of the group and gives each a group of its
// own: 1 at the bottom, 2 at the top, 3 at the left or right. The result is the side the group
// itself became when nothing else was left in it, otherwise 4.
int splitSheetSideEdges(zitemgroup* group, const zrubbercontext* layout) {
  if (layout == nullptr || group->items == nullptr) return 4;
  const zsize_tag& l = layout->layoutextent;
  std::vector<std::pair<zitem*, int>> taken;
  for (const zpathlist* r = layout->wasteregions; r != nullptr; r = r->next) {
    if (r->items == nullptr || !outerregion(r, layout) || !overlaps(r->extent, group->extent, kTol)) continue;
    for (zitem** slot = &group->items; *slot != nullptr;) {
      zitem* it = *slot;
      int side = 0;
      if (it->type == ITEM_LINE && asline(it)->geom.radius < 0) {
        const zcoord_tag s = startof(it), e = endof(it);
        const float len = dist(s, e);
        // Direction parts relative to the length, so the limits below work for long and short
        // lines alike. A line without length gets 1 for both and belongs to no side.
        const float dy = len > 0 ? std::fabs(e.y - s.y) / len : 1, dx = len > 0 ? std::fabs(e.x - s.x) / len : 1;
        if (dy < 1e-5f) {
          const float ymax = std::max(s.y, e.y), ymin = std::min(s.y, e.y);
          // In a layout from y 0 to 100, a line from (0, 100) to (50, 100) has dy 0 and ymax 100
          // and is taken as side 2.
          if (ymax > l.ymax / 2 && std::fabs(ymax - l.ymax) < kTol) side = 2;
          else if (ymin <= l.ymin + kTol) side = 1;
        } else if (dx < 1e-5f) {
          const float mid = (l.xmin + l.xmax) / 2;
          if (s.x > mid && std::fabs(std::max(s.x, e.x) - l.xmax) < kTol) side = 3;
          else if (s.x < mid && std::fabs(std::min(s.x, e.x) - l.xmin) < kTol) side = 3;
        }
      }
      zcoord_tag m{};
      if (side != 0) igetmidpt_impl(it, &m);
      // Lying at the border is not enough: the middle must also be on the outline of an outer
      // waste region. A taken item leaves the group at once, so a later region cannot take it
      // again.
      if (side != 0 && idistfromlines_impl(m, r->items) < kTol) {
        *slot = it->next;
        it->next = nullptr;
        taken.push_back({it, side});
      } else {
        slot = &it->next;
      }
    }
  }
  if (taken.empty()) return 4;
  int result = 4;
  // Each new group goes in behind the last one inserted, which keeps them in order and ahead of
  // the group's old successor. checkRubberErrors relies on this to find the split-off groups.
  zitemgroup* after = group;
  size_t first = 0;
  if (group->items == nullptr) {
    // Everything was taken, so the group must not stay empty: it becomes the first side piece and
    // its side is the result.
    group->items = taken[0].first;
    result = taken[0].second;
    refreshedgegroup(group);
    first = 1;
  } else {
    // Items that no longer connect are split into groups of their own.
    zitem* it = group->items;
    while (it != nullptr && it->next != nullptr) {
      if (!same(endof(it), startof(it->next))) {
        zitem* rest = it->next;
        it->next = nullptr;
        zitemgroup* g = copyedgegroup(group, rest);
        g->next = after->next;
        after->next = g;
        after = g;
        it = rest;
        continue;
      }
      it = it->next;
    }
    // The first run stays with the group.
    refreshedgegroup(group);
  }
  for (size_t k = first; k < taken.size(); ++k) {
    zitemgroup* g = copyedgegroup(group, taken[k].first);
    g->edgeKind = taken[k].second;
    g->next = after->next;
    after->next = g;
    after = g;
  }
  return result;
}

// Returns the kind found: 0 shared by two outlines, 1 to 3 on a side, 4 otherwise at the outside,
// 5 in an enclosed region, 6 at a hole, 7 inside a one-up, 8 on the front line. May split the
// group and may reverse it. Without a context or items the answer is 4 and nothing changes.
int classifyRubberEdge(const zrubbercontext* layout, zitemgroup* group) {
  if (layout == nullptr || group->items == nullptr) return 4;
  zitem* longest = longestitem(group->items);
  zcoord_tag p{};
  igetmidpt_impl(longest, &p);
  const zcoord_tag t = tangentat(longest, p);
  zsize_tag box = group->extent;
  box = {box.xmin - kTol, box.xmax + kTol, box.ymin - kTol, box.ymax + kTol};
  int onoutlines = 0, touching = 0;
  bool onany = false, runswith = false, insideoneup = false;
  bool onhole = false, holeruns = false, insidehole = false;
  for (const zpathlist* o = layout->oneups; o != nullptr; o = o->next) {
    if (o->items == nullptr || !overlaps(o->extent, box, 0.02f)) continue;
    zcoord_tag ot{};
    // Each outline counts once: the edge runs on it, or lies inside it, or else its two ends are
    // tested for touching it.
    if (nearon(o->items, p, &ot) <= 0.02f) {
      // One outline running the same way is enough, so an edge shared by two opposed outlines is
      // not reversed.
      if (onoutlines == 0 || dot(ot, t) > 0) runswith = runswith || dot(ot, t) > 0;
      ++onoutlines;
      onany = true;
    } else if (wherein(o->items, p) == 1) {
      insideoneup = true;
    } else {
      touching += nearon(o->items, group->startPt, nullptr) <= 0.02f;
      touching += nearon(o->items, group->endPt, nullptr) <= 0.02f;
    }
  }
  for (const zpathlist* h = layout->oneupholes; h != nullptr; h = h->next) {
    if (h->items == nullptr || !overlaps(h->extent, box, 0.02f)) continue;
    zcoord_tag ht{};
    if (nearon(h->items, p, &ht) <= 0.03f) {
      onhole = true;
      holeruns = dot(ht, t) > 0;
    } else if (wherein(h->items, p) == 1) {
      insidehole = true;
    }
  }
  if (onhole) {
    // A hole's direction overrides what the outlines said.
    onany = true;
    runswith = holeruns;
  }
  // Kept as a call because it can split the group, which may happen only in the branches that need
  // a side.
  auto sided = [&]() {
    const int k = splitSheetSideEdges(group, layout);
    if (k == 1 || k == 2 || k == 3) return k;
    return nearFrontLine(p, layout->frontline) ? 8 : 4;
  };
  int kind;
  bool inenclosed = false;
  for (const zholesec* e = layout->enclosed; e != nullptr && !inenclosed; e = e->next)
    inenclosed = e->items != nullptr && wherein(e->items, p) != 2;
  if (inenclosed) {
    // Tested before all else; being on the region's boundary counts too, as only an answer of 2 is
    // ruled out.
    kind = 5;
  } else if (onoutlines + touching >= 2) {
    // On one outline and touching another with an end gives 1 + 1 = 2 and is judged by its side;
    // only two outlines along the edge itself give 0.
    kind = onoutlines >= 2 ? 0 : sided();
  } else if (onhole || insidehole) {
    kind = 6;
  } else if (!insideoneup) {
    kind = sided();
  } else {
    // Strictly inside a one-up, class 12 is treated like a hole edge.
    kind = group->edgeClass == 12 ? 6 : 7;
  }
  group->edgeFlag = 1;
  // An edge on an outline is made to run with it: tangents (1, 0) and (-1, 0) give -1, so it is
  // turned. Halves of an opened edge have a slotState above 0 and keep their direction, as they
  // must stay opposed.
  if (group->slotState == 0 && onany && !runswith) {
    reverseitemlist(&group->items);
    refreshedgegroup(group);
  }
  // A kind set earlier, such as that of a split-off side piece or a twin, stays, although the
  // return value may differ from it.
  if (group->edgeKind == 9) group->edgeKind = kind;
  return kind;
}

// Turns one edge into two opposed groups over the same line: the group itself with slotState 1,
// and a reversed copy with slotState 2 and kind 5 right behind it.
void openBorderEdge(const zrubbercontext* layout, zitemgroup* group) {
  if (group->items == nullptr) return;
  zcoord_tag m{};
  igetmidpt_impl(group->items, &m);
  for (const zpathlist* r = layout != nullptr ? layout->wasteregions : nullptr; r != nullptr; r = r->next) {
    if (r->items == nullptr || !outerregion(r, layout) || !inbox(r->extent, m, kTol)) continue;
    if (idistfromlines_impl(m, r->items) < kTol) {
      // The first half follows the outline of the outer region it lies on; the twin is copied
      // afterwards so that it runs against it.
      orientAlongChain(r->items, false, &group->items);
      refreshedgegroup(group);
      group->edgeKind = 4;
      break;
    }
  }
  if (group->edgeKind == 7) group->edgeKind = 4;
  group->edgeFlag = 0;
  group->slotState = 1;
  zitem* rev = laserpath::copychain(group->items);
  reverseitemlist(&rev);
  zitemgroup* twin = copyedgegroup(group, rev);
  twin->slotState = 2;
  twin->edgeKind = 5;
  twin->extent = group->extent;
  twin->next = group->next;
  group->next = twin;
}

// The earlier group of a pair is the one kept. Only opened halves are compared with opened halves,
// and plain groups under 1.0 long with others as short; ends and extents are refreshed first
// because the tests read them.
void dropDuplicateEdges(zitemgroup** edges) {
  for (zitemgroup* g = *edges; g != nullptr; g = g->next) refreshedgegroup(g);
  for (zitemgroup* g = *edges; g != nullptr; g = g->next) {
    const bool slot = g->slotState > 0;
    if (g->items == nullptr || (!slot && !(lengthof(g) < 1.0f))) continue;
    for (zitemgroup** slotp = &g->next; *slotp != nullptr;) {
      zitemgroup* o = *slotp;
      const bool oslot = o->slotState > 0;
      if (o->items == nullptr || oslot != slot || (!slot && !(lengthof(o) < 1.0f)) ||
          !overlaps(o->extent, g->extent, kTol)) {
        slotp = &o->next;
        continue;
      }
      // Ends in the same order are enough for a duplicate; the shape between them is not compared.
      if (same(o->startPt, g->startPt) && same(o->endPt, g->endPt)) {
        *slotp = o->next;
        laserpath::dropgroup(&o);
        continue;
      }
      // Plain short edges met in opposite directions both stay, but the later one takes the
      // reversed items of the earlier, so the two coincide exactly.
      if (!slot && same(o->startPt, g->endPt) && same(o->endPt, g->startPt)) {
        laserpath::freechain(&o->items);
        o->items = laserpath::copychain(g->items);
        reverseitemlist(&o->items);
        refreshedgegroup(o);
      }
      slotp = &o->next;
    }
  }
}

namespace {

// Gives short open pieces the selection of their neighbours. Results are written at once, so a
// group later in the list already sees what an earlier one took over.
void spreadSelectionsUpTo(float limit, zitemgroup* edges) {
  auto excluded = [](const zitemgroup* g) { return g->edgeClass == 19 && g->selIndex < 0; };
  for (zitemgroup* g = edges; g != nullptr; g = g->next) {
    const int c = g->edgeClass;
    if (g->items == nullptr || creaseclass(c) || (c >= 1 && c <= 3) || excluded(g)) continue;
    const float len = lengthof(g);
    if (len > limit || same(g->startPt, g->endPt)) continue;
    std::vector<zitemgroup*> before, after;
    for (zitemgroup* o = edges; o != nullptr; o = o->next) {
      if (o == g || o->items == nullptr || excluded(o)) continue;
      if (same(o->endPt, g->startPt)) before.push_back(o);
      if (same(o->startPt, g->endPt)) after.push_back(o);
    }
    // The neighbour must be unambiguous: at most one on each side, and at least one in all. A fork
    // leaves the piece as it is.
    if (before.size() > 1 || after.size() > 1 || (before.empty() && after.empty())) continue;
    bool skip = false;
    // The piece has to be shorter than each neighbour, so a selection passes only from longer to
    // shorter, and never out of a crease edge.
    for (zitemgroup* o : before) skip = skip || creaseclass(o->edgeClass) || !(len < lengthof(o));
    for (zitemgroup* o : after) skip = skip || creaseclass(o->edgeClass) || !(len < lengthof(o));
    if (skip) continue;
    if (before.size() == 1 && after.size() == 1) {
      // Between two neighbours each index is taken over only where both agree; with 3 and 3 the
      // piece gets 3, with 3 and 4 it keeps its own.
      if (before[0]->selIndex == after[0]->selIndex) g->selIndex = before[0]->selIndex;
      if (before[0]->otherSelIndex == after[0]->otherSelIndex) g->otherSelIndex = before[0]->otherSelIndex;
    } else {
      const zitemgroup* n = before.empty() ? after[0] : before[0];
      if (g->edgeKind == 7 && n->selIndex != n->otherSelIndex) continue;
      g->selIndex = n->selIndex;
      g->otherSelIndex = n->otherSelIndex;
    }
  }
}

}  // namespace

// Shortest pieces first, so that longer ones meet neighbours already settled: x = 10 gives limits
// of 3, 5.5 and 10. With x = 0 no piece that has a length qualifies.
void spreadSelections(float x, zitemgroup* edges) {
  for (float f : {0.3f, 0.55f, 1.0f}) spreadSelectionsUpTo(f * x, edges);
}

// Compares what lies inside the members of each congruent group and removes the groups whose
// members differ. Needs final edge kinds, since only groups of kind 6 and 7 count as inner edges.
void dropUnequalCongruentGroups(const zitemgroup* edges, zitemgroup** congruent) {
  if (congruent == nullptr) return;
  for (zitemgroup** slot = congruent; *slot != nullptr;) {
    zitemgroup* cg = *slot;
    const zitemgroup* members = static_cast<const zitemgroup*>(cg->user);
    // With fewer than two members there is nothing to compare, so the group stays.
    if (cg->items == nullptr || members == nullptr || members->next == nullptr) {
      slot = &cg->next;
      continue;
    }
    bool unequal = false;
    float firstlen = -1;
    zitem* firstitems = nullptr;
    // The inner edges' middles, found once for all members.
    std::vector<std::pair<const zitemgroup*, zcoord_tag>> inner;
    for (const zitemgroup* e = edges; e != nullptr; e = e->next) {
      if (e->items == nullptr || (e->edgeKind != 6 && e->edgeKind != 7)) continue;
      zcoord_tag mid{};
      igetmidpt_impl(longestitem(e->items), &mid);
      inner.emplace_back(e, mid);
    }
    for (const zitemgroup* m = members; m != nullptr && !unequal; m = m->next) {
      zitem* outline = laserpath::copychain(cg->items);
      for (zitem* it = outline; it != nullptr; it = it->next) itranspitem_impl(&m->transform, it);
      const zlooppoints inside(outline);
      zitem* mine = nullptr;
      zitem* mtail = nullptr;
      for (const auto& [e, mid] : inner) {
        // Only edges whose middle is strictly inside count; those on the outline are left out.
        if (inside.where(mid) != 1) continue;
        for (const zitem* it = e->items; it != nullptr; it = it->next) {
          zitem* c = icopyitem_impl(it);
          appenditemtail(c, &mine, &mtail);
          mtail->next = nullptr;
        }
      }
      laserpath::freechain(&outline);
      // Back into the common position of cg->items, where the edges of all members can be laid
      // over each other.
      const ztransform_tag back = invertedtrans(m->transform);
      for (zitem* it = mine; it != nullptr; it = it->next) itranspitem_impl(&back, it);
      const float len = mine != nullptr ? listlength(mine) : 0;
      // The first member is the reference, so its items are kept until all the others are
      // compared.
      if (firstlen < 0) {
        firstlen = len;
        firstitems = mine;
        continue;
      }
      // Lengths of 120.00 and 120.04 pass, 120.00 and 120.06 do not. The cheap test comes first,
      // and the middles are compared only when both members have inner edges.
      if (std::fabs(len - firstlen) > 0.05f) unequal = true;
      if (!unequal && len > 0.05f && firstlen > 0.05f)
        for (const zitem* it = mine; it != nullptr && !unequal; it = it->next) {
          zcoord_tag mid{};
          igetmidpt_impl(it, &mid);
          unequal = idistfromlines_impl(mid, firstitems) > 0.025f;
        }
      laserpath::freechain(&mine);
    }
    laserpath::freechain(&firstitems);
    if (unequal) {
      *slot = cg->next;
      // Cut off from the list before it is freed, so that the groups behind it remain.
      cg->next = nullptr;
      freecongruentoneups(&cg);
    } else {
      slot = &cg->next;
    }
  }
}

// Works in passes: reset all groups, settle and match each, then clean up across the whole list.
// The edge list and the context are changed in place; without an edge list nothing happens.
void classifyRubberEdges(zdoc_tag* doc, const zRubberParams* params, zrubbercontext* layout,
                         const zRubberTypeSelect* sels, int count, const float* table, const zrubberslots* slots,
                         zitemgroup** edges) {
  if (edges == nullptr) return;
  buildLayoutFrame(doc, layout);
  for (zitemgroup* g = *edges; g != nullptr; g = g->next) {
    const int index = g->items != nullptr ? laserpath::markof(g->items) : 0;
    // The mark of the first item picks the offset from the table; without a table, or with an
    // index past its end, the offset is 0.
    g->edgeOffset = table != nullptr && index < kMaxRubberThicknesses ? table[index] : 0;
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) asline(it)->bridgeset = 0;
    g->edgeFlag = 1;
    g->slotState = 0;
    g->selIndex = g->otherSelIndex = g->typeCode = -1;
    g->edgeKind = 9;
  }
  for (zitemgroup* g = *edges; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const int c = codeof(g->items);
    g->edgeClass = c;
    // These classes are placed by geometry. The others get a fixed kind, 4 for class 4 and 7 for
    // the rest, and are neither split nor turned.
    if (c == 0 || c == 2 || c == 3 || c == 5 || c == 12 || c == 15 || c == 17 || c == 19)
      classifyRubberEdge(layout, g);
    else
      g->edgeKind = c == 4 ? 4 : 7;
    if (c == 2 || c == 4 || c == 19) {
      if (g->edgeKind == 5 && g->slotState == 0) {
        pickRubberSelection(doc, layout, sels, count, g, slots, 2);
        // No slot was assigned, so the edge is opened into two halves. This half is matched here;
        // its twin comes next in the walk, where slotState 2 keeps it from being turned or opened
        // again.
        if (g->slotState == 0) {
          openBorderEdge(layout, g);
          pickRubberSelection(doc, layout, sels, count, g, nullptr, 0);
        }
      } else {
        pickRubberSelection(doc, layout, sels, count, g, nullptr, g->slotState == 2 ? 2 : 0);
      }
    } else if (g->edgeKind == 0 || g->edgeKind == 7) {
      pickRubberSelection(doc, layout, sels, count, g, c == 3 ? slots : nullptr, 0);
    } else if (c == 3) {
      pickRubberSelection(doc, layout, sels, count, g, slots, 0);
    } else {
      pickRubberSelection(doc, layout, sels, count, g, slots, 2);
      // Second try without the slots, made only when the first left slotState at 0.
      if (g->slotState == 0) pickRubberSelection(doc, layout, sels, count, g, nullptr, 1);
    }
    // Changed only after matching, so the selection still sees class 10 or 11 while the later
    // steps see 0.
    if (params != nullptr && params->curveMode == 1 && (c == 10 || c == 11)) g->edgeClass = 0;
  }
  // Before the spreading, because a duplicate would count as a second neighbour and stop a short
  // piece from taking over a selection.
  dropDuplicateEdges(edges);
  spreadSelections(params != nullptr ? params->minPieceLength : 0, *edges);
  for (zitemgroup* g = *edges; g != nullptr; g = g->next) tracedForward(g) = tracedBackward(g) = 0;
  if (layout != nullptr) dropUnequalCongruentGroups(*edges, &layout->congruentgroups);
}
