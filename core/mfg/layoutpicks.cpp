// What the layout tools of the front end ask while the user drags and picks:
// the extent of selected one-ups, the last item of the one-up layer, a
// pick-up point snapped to a one-up's lines or outline, the selection of
// what a copy added, and one-ups mirrored in place.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/exportcontext.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/geom/transform.h"
#include "korvid/context.h"

namespace {

bool showsdesign(const zitemtree* n) {
  return n != nullptr && n->kind == TREE_INCLUDE && n->header != nullptr && n->header->placement != nullptr &&
         n->header->placement->document != nullptr;
}

// Copies of the lines of rule type 1 to n (or of the type range) of the
// design near the point (a window of tolerance d round
// it), in the design's coordinates.
zitem* designlinesnear(zdoc_tag* design, bool typerange, zcoord_tag p, float d, int n) {
  if (design->rootsection == nullptr) return nullptr;
  zseldata filter{};
  if (typerange)
    makeseltyperange(&filter, 0);
  else
    makerulefilter(&filter, n, false);
  zenviron env{};
  initenviron(design, design->rootsection, &env);
  zsearch* s = nullptr;
  // The search is not given p; the box test below does the narrowing to the point.
  startnearsearch(&env, nullptr, d, &filter, 0, nullptr, 1, &s);
  zitem* head = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    zsize_tag e{};
    itemextent(design, item, 0, &e);
    // Each found item is owned here: a line whose box, grown by d, holds p joins the list the
    // caller must free, and the rest are deleted at once.
    if (item->type == ITEM_LINE && p.x >= e.xmin - d && p.x <= e.xmax + d && p.y >= e.ymin - d &&
        p.y <= e.ymax + d) {
      item->next = head;
      head = item;
    } else {
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  clearmsg();
  return head;
}

}  // namespace

// Looks in the working section, or the root when there is none, for the item number following that
// of "SHEET" and answers it in hundreds: 300 gives 3. No "SHEET" there, or nothing after it, gives
// 0.
int igetsheetitemnum(zdoc_tag* doc) {
  const zexportcontext context(doc, nullptr);
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* work = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  zitemtree* sheet = findsubsection(work, "SHEET");
  clearmsg();
  if (sheet == nullptr) return 0;
  const int next = nextitemnum(work, sheet->firstnum + 1, nullptr);
  return next > kMaxItemNumber ? 0 : next / 100;
}

int igetlaylastitem(zdoc_tag* doc) {
  const zexportcontext context(doc, nullptr);
  zenviron l1{};
  if (doc == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  return lastitemnum(l1.node);
}

// Unites the placed cutting-line extents of the selected one-ups. The box starts inside out, so
// the first union takes over its extent, and it is still empty whenever 0 is returned.
int igetl1selsize(zdoc_tag* doc, const zselitemref* selection, zsize_tag* box) {
  const zexportcontext context(doc, nullptr);
  *box = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  int list[kMaxSelOneUps];
  if (doc == nullptr) return 0;
  const int count = listseloneups(doc, selection, list);
  clearmsg();
  zenviron l1{};
  if (count == 0 || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  for (int k = 0; k < count; ++k) {
    zitemtree* n = nullptr;
    finditembynum(l1.node, list[k], &n);
    if (!showsdesign(n)) continue;
    // The cutting lines as they stand on the sheet: a turned one-up's box
    // of boxes would stand out past its lines.
    zdoc_tag* design = n->header->placement->document;
    if (design->rootsection == nullptr) continue;
    zseldata filter{};
    cuttinglinefilter(design, &filter);
    // The lines come back already placed on the sheet, so the extent below is taken with the
    // identity.
    zitem* lines = filtereditems(design, design->rootsection, &filter, &n->header->placement->transform);
    idelseldata_impl(&filter);
    zsize_tag placed{};
    transformedlistextent(lines, &identitytrans, &placed);
    idelitemlist_impl(&lines);
    if (!isextentempty(&placed)) unionextent(&placed, box);
  }
  clearmsg();
  return isextentempty(box) ? 0 : 1;
}

// Snaps in two passes. The first takes the nearest design line of any one-up and answers 1; the
// second looks at the outlines of the one-ups hit and, if an edge is near enough, overrides that
// with 2 and moves the pickup off the edge by the gap. With nothing near, both points stay at the
// given point and the answer is 0.
int igetlaypickuppt(zdoc_tag* doc, const zcoord_tag* point, float gapx, float gapy, int mode, float tolerance,
                    zcoord_tag* pickup, zcoord_tag* snapped) {
  const zexportcontext context(doc, nullptr);
  *pickup = *point;
  *snapped = *point;
  zenviron l1{};
  if (doc == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  const float d = tolerance;
  int result = 0;
  float overall = d;
  std::vector<zitemtree*> hits;
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    if (!showsdesign(n)) return;
    const zsize_tag& e = n->extent;
    if (point->x < e.xmin - d || point->x > e.xmax + d || point->y < e.ymin - d || point->y > e.ymax + d) return;
    const ztransform_tag& t = n->header->placement->transform;
    zcoord_tag local{};
    untranspoint(point->x, point->y, &t, &local);
    // A layout of kind 6 keeps its designs' lines in the type range.
    zdoc_tag* design = n->header->placement->document;
    zitem* lines = designlinesnear(design, doc->docmode == 6 || design->docmode == 6, local, d, 19);
    // best is kept per one-up and overall across them: with a tolerance of 2, lines at 0.5 in one
    // and 1.2 in the next both count as hits, but only the first is snapped to.
    float best = d;
    bool hit = false;
    for (zitem* i = lines; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      zcoord_tag near{};
      float position = 0.0f, sdist = 0.0f;
      iprojpoint_impl(local, &g, &near, &position, &sdist);
      // The foot of the perpendicular must fall on the line itself; its two ends still count here,
      // unlike in the outline pass.
      if (position < 0.0f || position > g.length || std::fabs(sdist) >= best) continue;
      best = std::fabs(sdist);
      hit = true;
      if (best < overall) {
        overall = best;
        result = 1;
        zcoord_tag at = near;
        // The middle of an arc lies on it, not on its chord.
        if (mode == 1) igetmidpt_impl(i, &at);
        transpoint(at.x, at.y, &t, snapped);
        *pickup = *snapped;
      }
    }
    idelitemlist_impl(&lines);
    // Every one-up may snap; only the first twenty hit go on to the outlines.
    if (hit && hits.size() < 20) hits.push_back(n);
  });
  // Starts afresh, so an outline edge within tolerance replaces the line snapped to above, even if
  // that line was nearer.
  float best = 1e10f;
  for (zitemtree* n : hits) {
    zitem* outline = nullptr;
    // The outline is asked for with the placement's transform, so the sheet point is compared with
    // it directly.
    designoutline(n->header->placement->document, 0, false, &n->header->placement->transform, 0.254f, &outline);
    clearmsg();
    for (zitem* i = outline; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      zcoord_tag near{};
      float position = 0.0f, sdist = 0.0f;
      iprojpoint_impl(*point, &g, &near, &position, &sdist);
      const float dist = std::fabs(sdist);
      if (dist > d || position <= 0.0f || position >= g.length) continue;
      // Of two edges about as near, the one the point lies outside of wins.
      const bool tie = std::fabs(dist - best) <= 0.005f;
      if (dist < best && !(tie && sdist <= 0.0f)) {
        best = dist;
        result = 2;
        zcoord_tag at = near;
        if (mode == 1) igetmidpt_impl(i, &at);
        *snapped = at;
        float nx = 0.0f, ny = 0.0f;
        // A negative radius marks a straight line; its normal is the direction turned a quarter
        // clockwise. An edge from (0, 0) to (100, 0) gets (0, -1).
        if (g.radius < 0.0f) {
          nx = g.length > 0.0f ? (g.endy - g.starty) / g.length : 0.0f;
          ny = g.length > 0.0f ? (g.startx - g.endx) / g.length : 0.0f;
        } else {
          // On an arc the normal runs from the centre outwards, and a negative sweep turns it
          // round.
          const float rx = at.x - g.centrex, ry = at.y - g.centrey;
          const float r = std::hypot(rx, ry);
          nx = r > 0.0f ? rx / r : 0.0f;
          ny = r > 0.0f ? ry / r : 0.0f;
          if (g.sweep < 0.0f) {
            nx = -nx;
            ny = -ny;
          }
        }
        // Only a vertical normal uses gapy; a slanted one such as (0.6, 0.8) is scaled by gapx in
        // both directions.
        const float gap = std::fabs(nx) < 1e-5f ? gapy : gapx;
        pickup->x = at.x + nx * gap;
        pickup->y = at.y + ny * gap;
      }
    }
    idelitemlist_impl(&outline);
  }
  return result;
}

namespace {

// A node of ":L1" with the items above n.
zselitemref* laycopyselnode(zdoc_tag* doc, int n) {
  zenviron l1{};
  if (doc == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return nullptr;
  }
  // When nothing lies above n, the range starts at kNoItemAbove rather than at a real item.
  const int from = nextitemnum(l1.node, n + 1, nullptr);
  const int to = lastitemnum(l1.node);
  return makeselitemrefrange(&l1, from > kMaxItemNumber ? kNoItemAbove : from, to);
}

}  // namespace

void isetlaycopysel(zdoc_tag* doc, int n, zselection* selection) {
  const zexportcontext context(doc, nullptr);
  if (selection == nullptr) return;
  idelselitemlst_impl(&selection->refs);
  selection->mode = 20;
  selection->refs = laycopyselnode(doc, n);
}

void iaddlaycopysel(zdoc_tag* doc, int n, zselection* selection) {
  const zexportcontext context(doc, nullptr);
  // Only extends a list that already has an entry, such as one isetlaycopysel made.
  if (selection == nullptr || selection->refs == nullptr) return;
  zselitemref* last = selection->refs;
  while (last->next != nullptr) last = last->next;
  const zitemrangenode* range = last->ranges;
  while (range != nullptr && range->next != nullptr) range = range->next;
  if (range != nullptr && range->to >= kNoItemAbove) return;
  last->next = laycopyselnode(doc, n);
}

// Mirrors one-ups of the design by negating the x column of their transforms. With firstonly 0
// every one-up is mirrored about the middle of its design and keeps its place; otherwise only the
// first found is changed, about the design's own x = 0.
void ireverse1upside(zdoc_tag* doc, zdoc_tag* design, int firstonly) {
  const zexportcontext context(doc, nullptr);
  zenviron l1{};
  if (doc == nullptr || design == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return;
  }
  zsize_tag e{};
  ruleextent(design, design->rootsection, &e);
  const float cx = isextentempty(&e) ? 0.0f : (e.xmin + e.xmax) * 0.5f;
  bool done = false;
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    if (done || !showsdesign(n) || n->header->placement->document != design) return;
    ztransform_tag& t = n->header->placement->transform;
    if (firstonly == 0) {
      // Needs m11 and m21 before their sign changes. With m11 1, tx 10 and a design from 0 to 100,
      // cx is 50 and tx becomes 110; x = 100 then lands on 10, and the one-up still covers 10 to
      // 110.
      t.tx += 2.0f * t.m11 * cx;
      t.ty += 2.0f * t.m21 * cx;
    }
    t.m11 = -t.m11;
    t.m21 = -t.m21;
    if (firstonly != 0) done = true;
  });
}
