// The congruent places of a rubber edit: the transforms that carry an
// outline drawn on one one-up onto the congruent one-ups of the die.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubbersections.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "core/model/sectioncopy.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberjoins.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::endof;
using laserpath::startof;

namespace {

// The shared slack for point-in-loop tests, chain merging, sheet edges and box comparisons; two
// boxes must overlap by more than this before they count as overlapping.
constexpr float kTol = 0.005f;

// Starts from an inverted box so that the first item sets all four sides. An empty list returns
// that inverted box, with xmin 1e11 above xmax -1e11.
zsize_tag extentof(const zitem* list) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (; list != nullptr; list = list->next) {
    zsize_tag i;
    iitemextent_impl(list, &i);
    e = {std::min(e.xmin, i.xmin), std::max(e.xmax, i.xmax), std::min(e.ymin, i.ymin), std::max(e.ymax, i.ymax)};
  }
  return e;
}

// The group is zeroed, so items, next and uservals are empty until a caller fills them. The new
// group belongs to the caller.
zitemgroup* placement(const ztransform_tag& t, const zsize_tag& extent) {
  zitemgroup* g = allocitemgroup();
  std::memset(g, 0, sizeof *g);
  g->transform = t;
  g->extent = extent;
  return g;
}

// Where the point lies against the loop: 1 inside, 0 on it, 2 outside.
int where(zcoord_tag p, zitemtree* loop) {
  const int16_t w = pointinloop(&p, loop, kTol);
  clearmsg();
  return w;
}

// The tree is built from a copy, so the items stay with the caller, who also has to delete the
// tree. No items can mean a null tree, which callers test for.
zitemtree* treeof(const zitem* items) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(items, nullptr), 1, &tree);
  return tree;
}

}  // namespace

// Returns a new list of groups with copied items, or null when nothing qualifies. Section names
// count from 1 but uservals[0] from 0: RT3 is stored as 2, the number findCongruentPlacements
// later hands to getrubbertypesection.
zitemgroup* getRubberElmtsInArea(zdoc_tag* doc, zitemtree* area) {
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr || area == nullptr) return nullptr;
  zitemgroup* out = nullptr;
  for (int n = 1; n <= maxrubbertype(rubber); ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", n);
    zitemtree* type = rubbertree::child(rubber, name);
    foreachsectionentry(type, [&](zitemtree* e) {
      // The box test is the cheap one and spares most far-off entries the point and intersection
      // tests.
      if (e->header == nullptr || !boxesoverlap(&e->extent, &area->extent, 0.0f)) return;
      zcoord_tag q{};
      findinsidepoint(e, &q);
      // An entry counts when its edges cross the area or its inside point is strictly inside; a
      // point that lies on the area's edge (0) is not enough by itself.
      if (!treesintersect(e, area) && where(q, area) != 1) return;
      zitem* items = nullptr;
      gettreeitems(e, &items);
      zitemgroup* g = placement(identitytrans, e->extent);
      g->items = icopyitemlist_impl(items, nullptr);
      g->uservals[0] = static_cast<int16_t>(n - 1);
      appenditemgroup(g, &out);
    });
  }
  clearmsg();
  return out;
}

namespace {

// The largest loop the items form (mode 3), with Bezier curves expanded;
// none when no loop forms.
zitem* largestloopof(zdoc_tag* doc, const zitem* items) {
  zitem* copy = icopyitemlist_impl(items, nullptr);
  for (zitem** slot = &copy; *slot != nullptr;) {
    zitem* it = *slot;
    // The type is tested before the cast, so typecode is read only for items from ITEM_LINE on.
    // Walking by slot lets an item be unlinked without tracking its predecessor.
    if (it->type >= ITEM_LINE && static_cast<zitemhdr*>(it)->typecode == 99) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copy, 1, &tree);
  // When every item was dropped above there is no tree, and so no loop.
  if (tree == nullptr) return nullptr;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(3, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  zitem* out = nullptr;
  if (zholesec* largest = findlargestloop(loops)) {
    zitem* flat = largest->items;
    // A loop may keep its items in a tree instead of the flat list. Either way they are copied
    // before deletelooplist frees the loops.
    if (largest->tree != nullptr) gettreeitems(largest->tree, &flat);
    out = icopyitemlist_impl(flat, nullptr);
  }
  deletelooplist(&loops);
  if (out != nullptr) listexpandbeziers(doc, &out);
  clearmsg();
  return out;
}

// Copies of the die rules clipped to the region and joined.
zitem* rulesin(const zitem* rules, const zitem* region) {
  // The caller's rules are left alone. A null region gives null, because clipToLoop then deletes
  // all the copies.
  zitem* in = icopyitemlist_impl(rules, nullptr);
  clipToLoop(region, &in);
  if (in != nullptr) mergechainflag(in, kTol, false);
  clearmsg();
  return in;
}

// The variant's matrix with the move that carries the extent's image onto
// the target extent (minimum corners made equal).
ztransform_tag variantonto(int variant, const zsize_tag& from, const zsize_tag& to) {
  // Variant 1 mirrors x, 2 mirrors y, 3 both. With variant 1, from x 10..30 and to x 100..120, the
  // mirrored box is -30..-10, so minx is -30 and the move 130: x 10 lands on 120 and x 30 on 100.
  const float sx = variant == 1 || variant == 3 ? -1.0f : 1.0f;
  const float sy = variant == 2 || variant == 3 ? -1.0f : 1.0f;
  const float minx = sx > 0 ? from.xmin : -from.xmax, miny = sy > 0 ? from.ymin : -from.ymax;
  return ztransform_tag{to.xmin - minx, to.ymin - miny, sx, 0, 0, sy};
}

// Only width and height count, not position. Quarter turns are not considered: 40 by 20 does not
// match 20 by 40.
bool samesize(const zsize_tag& a, const zsize_tag& b) {
  return std::fabs((a.xmax - a.xmin) - (b.xmax - b.xmin)) <= kTol &&
         std::fabs((a.ymax - a.ymin) - (b.ymax - b.ymin)) <= kTol;
}

}  // namespace

// Builds a reference region round the outline, then looks for spots where the same rubber elements
// (kind 0) or, without any, the same die rules lie in the moved region. Unusable input gives the
// identity place; a search that finds nothing gives null, so callers must handle both. The list
// belongs to the caller.
zitemgroup* findCongruentPlacements(zdoc_tag* doc, int congruent, int kind, float margin, const zitem* outline) {
  const zsize_tag own = extentof(outline);
  if (congruent <= 0 || outline == nullptr) return placement(identitytrans, own);
  // The reference loop and the waste region (else the one-up) holding it.
  zitem* loop = largestloopof(doc, outline);
  if (loop == nullptr) return placement(identitytrans, own);
  // Loop, holder and region are each turned to positive area, so that they run the same way round
  // when they are offset, combined and clipped.
  if (calcchainarea(loop) < 0) reverseitemlist(&loop);
  zitem* holder = nullptr;
  {
    zrubbercontext layout{};
    newrubberlayout(doc, &layout);
    clearmsg();
    holder = findwasteregionof(&layout, loop);
    // The layout is needed only for this lookup. The holder is a list of its own and is deleted
    // separately further down.
    freerubbercontext(&layout);
  }
  if (holder == nullptr) {
    // A die without one-ups: the die loop round the outline stands in.
    zcoord_tag inside{};
    findinsidepointchain(loop, &inside);
    clearmsg();
    holder = dieloopat(doc, nullptr, inside);
  }
  // Kept before the loop grows by the margin: the choice of the reference element and the area
  // search must go by the outline as drawn.
  zitem* reference = icopyitemlist_impl(loop, nullptr);
  if (margin > 0) offsetclosedchain(margin, 0, &loop);
  clearmsg();
  if (holder == nullptr || loop == nullptr) {
    idelitemlist_impl(&holder);
    idelitemlist_impl(&loop);
    idelitemlist_impl(&reference);
    return placement(identitytrans, own);
  }
  if (calcchainarea(holder) < 0) reverseitemlist(&holder);
  // The reference region: the holder, or for kind 0 the part of it the
  // grown outline covers.
  zitem* region = kind == 0 ? combinedloops(holder, loop, 0, true) : icopyitemlist_impl(holder, nullptr);
  idelitemlist_impl(&holder);
  idelitemlist_impl(&loop);
  if (region == nullptr) {
    idelitemlist_impl(&reference);
    return placement(identitytrans, own);
  }
  if (calcchainarea(region) < 0) reverseitemlist(&region);
  zitemtree* regiontree = treeof(region);
  zitem* rules = getDieRuleItems(doc);
  zitem* local = rulesin(rules, region);
  zitemgroup* elements = kind == 0 ? getRubberElmtsInArea(doc, regiontree) : nullptr;
  // One variant is the plain move, two add the mirroring in x, and anything above two tries all
  // four.
  const int variants = congruent == 1 ? 1 : (congruent == 2 ? 2 : 4);
  zitemgroup* places = nullptr;
  bool fallback = false;
  if (elements == nullptr) {
    // The longest die rule lying in the region is the reference rule.
    const zitem* f = nullptr;
    for (const zitem* it = rules; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      zcoord_tag m{};
      igetmidpt_impl(it, &m);
      // Ends on the region's edge are accepted, only 2 rejects. The midpoint catches a rule that
      // starts and ends in the region but leaves it in between.
      if (where(startof(it), regiontree) == 2 || where(endof(it), regiontree) == 2 || where(m, regiontree) == 2)
        continue;
      if (f == nullptr || static_cast<const zlineitem*>(it)->geom.length > static_cast<const zlineitem*>(f)->geom.length)
        f = it;
    }
    if (f == nullptr) {
      fallback = true;
    } else {
      zsize_tag fe;
      iitemextent_impl(f, &fe);
      const float fl = static_cast<const zlineitem*>(f)->geom.length;
      const int code = static_cast<const zitemhdr*>(f)->typecode;
      // The reference rule is itself a candidate, and variant 0 then gives a zero move. Type code,
      // length and box size are compared first, because each candidate that passes costs a clip of
      // all the rules.
      for (const zitem* g = rules; g != nullptr; g = g->next) {
        if (g->type != ITEM_LINE || static_cast<const zitemhdr*>(g)->typecode != code) continue;
        if (std::fabs(static_cast<const zlineitem*>(g)->geom.length - fl) > 0.01f) continue;
        zsize_tag ge;
        iitemextent_impl(g, &ge);
        if (!samesize(ge, fe)) continue;
        for (int v = 0; v < variants; ++v) {
          const ztransform_tag t = variantonto(v, fe, ge);
          zitem* moved = icopyitemlist_impl(region, nullptr);
          itransitemlist_impl(&t, moved);
          // Mirroring in one axis turns the run direction round, so the positive area is restored
          // before the region is used for clipping.
          if (calcchainarea(moved) < 0) reverseitemlist(&moved);
          zitem* carried = icopyitemlist_impl(local, nullptr);
          itransitemlist_impl(&t, carried);
          if (carried != nullptr) mergechainflag(carried, kTol, false);
          zitem* there = rulesin(rules, moved);
          // The place fits when the region's own rules, carried along by the move, are the same
          // set as the rules found at the target.
          const bool same = listsequalset(carried, there);
          idelitemlist_impl(&carried);
          idelitemlist_impl(&there);
          idelitemlist_impl(&moved);
          if (!same) continue;
          zitem* placed = icopyitemlist_impl(outline, nullptr);
          itransitemlist_impl(&t, placed);
          // The groups hold no items, only the transform and the extent of the moved outline. The
          // element search below stores the found element's extent instead.
          appenditemgroup(placement(t, extentof(placed)), &places);
          idelitemlist_impl(&placed);
          // The first variant that fits ends the search, so a symmetrical spot is not listed once
          // per mirroring.
          break;
        }
      }
    }
  } else {
    // The reference element: the largest whose inside point lies in the
    // outline, else the largest.
    zitemtree* reftree = treeof(reference);
    const zitemgroup* p = nullptr;
    const zitemgroup* largest = nullptr;
    float pa = 0, la = 0;
    for (const zitemgroup* e = elements; e != nullptr; e = e->next) {
      const float a = calcchainarea(e->items);
      if (largest == nullptr || a > la) {
        largest = e;
        la = a;
      }
      zcoord_tag q{};
      findinsidepointchain(e->items, &q);
      if (reftree != nullptr && where(q, reftree) == 1 && (p == nullptr || a > pa)) {
        p = e;
        pa = a;
      }
    }
    ideletetree_impl(&reftree);
    // The elements list is not empty here, so largest is set and p cannot be null afterwards.
    if (p == nullptr) p = largest;
    // Only entries of the reference element's own rubber type are candidates. The other types
    // still count, through the comparison of all elements in the moved region.
    zitemtree* section = getrubbertypesection(doc, p->uservals[0]);
    const int count = countitemgroups(elements);
    foreachsectionentry(section, [&](zitemtree* q) {
      if (q->header == nullptr || !samesize(q->extent, p->extent)) return;
      for (int v = 0; v < variants; ++v) {
        const ztransform_tag t = variantonto(v, p->extent, q->extent);
        zitem* moved = icopyitemlist_impl(region, nullptr);
        itransitemlist_impl(&t, moved);
        if (calcchainarea(moved) < 0) reverseitemlist(&moved);
        zitemtree* movedtree = treeof(moved);
        zitemgroup* others = getRubberElmtsInArea(doc, movedtree);
        ideletetree_impl(&movedtree);
        // The counts are compared first: with 3 elements here and 2 there, the spot fails without
        // any item set being matched.
        bool same = countitemgroups(others) == count;
        for (const zitemgroup* e = elements; e != nullptr && same; e = e->next) {
          bool found = false;
          for (const zitemgroup* o = others; o != nullptr && !found; o = o->next)
            found = samesize(e->extent, o->extent) && translistsequalset(e->items, &t, o->items);
          same = found;
        }
        freeitemgroups(others);
        // The die rules have to agree as well, but clipping them is left until the elements have
        // matched.
        if (same) {
          zitem* there = rulesin(rules, moved);
          same = translistsequalset(local, &t, there);
          idelitemlist_impl(&there);
        }
        idelitemlist_impl(&moved);
        if (!same) continue;
        zitemgroup* g = placement(t, q->extent);
        g->uservals[0] = q->firstnum;
        appenditemgroup(g, &places);
        break;
      }
    });
  }
  // Freed only now, since p points into this list and the search above reads it for every
  // candidate.
  freeitemgroups(elements);
  idelitemlist_impl(&local);
  idelitemlist_impl(&rules);
  idelitemlist_impl(&region);
  ideletetree_impl(&regiontree);
  clearmsg();
  // The area search falls back on this search for a die without one-ups;
  // it never comes back here from there.
  static int depth = 0;
  // The counter stays above zero while the area search runs. A nested call that also finds no rule
  // then returns null instead of starting another area search, so the recursion ends after one
  // level.
  if (fallback && depth == 0) {
    ++depth;
    // No rule to go by: the areas congruent to the one under a point inside
    // the outline.
    zitemtree* tree = treeof(reference);
    zcoord_tag inside{};
    if (tree != nullptr) findinsidepoint(tree, &inside);
    ideletetree_impl(&tree);
    clearmsg();
    places = getAreaPlacements(doc, congruent, nullptr, inside, nullptr);
    --depth;
  }
  idelitemlist_impl(&reference);
  // None qualified: each caller settles whether its edit still happens
  // once where the user worked.
  return places;
}

// One place that moves nothing. A null outline gives it the inverted box of extentof.
zitemgroup* identityplacement(const zitem* outline) { return placement(identitytrans, extentof(outline)); }

// Returns a copy in which items on or beyond the sheet's edge are moved outwards, so that the
// outline reaches past the sheet. Without a layout it is a plain copy. The caller owns the result.
zitem* pushBorderItems(const zrubbercontext* layout, const zitem* items) {
  zitem* copy = icopyitemlist_impl(items, nullptr);
  if (layout == nullptr || copy == nullptr) return copy;
  const zsize_tag& s = layout->sheetextent;
  for (zitem* it = copy; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    // The point half way along the item: an arc bulging over the edge
    // lies beyond it though its chord does not.
    zcoord_tag m{};
    igetmidpt_impl(it, &m);
    float dx = 0, dy = 0;
    // The tests form one chain with x first, so an item moves along one axis only. With xmin 0, a
    // midpoint at x 0.003 is within the slack and goes to -99.997.
    if (m.x <= s.xmin + kTol) dx = -100;
    else if (m.x >= s.xmax - kTol) dx = 100;
    else if (m.y <= s.ymin + kTol) dy = -100;
    else if (m.y >= s.ymax - kTol) dy = layout->bandloweredge - s.ymax;
    else continue;
    ztransform_tag t = identitytrans;
    t.tx = dx;
    t.ty = dy;
    zitem* next = it->next;
    // The item is cut off from its successors for the transform, which works on a whole list, and
    // linked back afterwards.
    it->next = nullptr;
    itransitemlist_impl(&t, it);
    it->next = next;
  }
  // Moved items no longer meet the neighbours that stayed, so the outline has to be closed again.
  closeoutlinegaps(&copy);
  return copy;
}

// The list is the caller's own: callers here delete it or take it apart.
zitem* getDieRuleItems(zdoc_tag* doc) { return collectdierules(doc); }

// Trims the list in place. A null loop encloses nothing, so the whole list is deleted and the
// pointer ends up null.
void clipToLoop(const zitem* loop, zitem** items) {
  if (items == nullptr || *items == nullptr) return;
  if (loop == nullptr) {
    idelitemlist_impl(items);
    return;
  }
  clipitemsbyloops(loop, nullptr, true, false, 0, true, items);
  clearmsg();
  if (*items == nullptr) return;
  mergechainflag(*items, kTol, false);
  // Doubled items (the same ends either way round) go.
  std::vector<std::pair<zcoord_tag, zcoord_tag>> seen;
  // Runs after the merge, since joining pieces changes their ends. Of a doubled pair the one
  // earlier in the list stays.
  for (zitem** slot = items; *slot != nullptr;) {
    zitem* it = *slot;
    const zcoord_tag a = startof(it), b = endof(it);
    bool twice = false;
    for (const auto& e : seen)
      if ((laserpath::same(a, e.first) && laserpath::same(b, e.second)) ||
          (laserpath::same(a, e.second) && laserpath::same(b, e.first)))
        twice = true;
    if (twice) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
      continue;
    }
    seen.emplace_back(a, b);
    slot = &it->next;
  }
}

void dropDoubleSplits(zitem** items) {
  if (items == nullptr) return;
  zitem* doubled = extractdoublesplits(items);
  idelitemlist_impl(&doubled);
}

namespace {

// An area's signature: its outline with arcs over half a turn split,
// followed by the stripping rules (93, 94) longer than 0.1 inside its
// pushed outline; and that pushed outline's width.
zitem* areasignature(const zrubbercontext* layout, const zitem* outline, const zitem* striprules, float* width) {
  // The signature uses the outline as it is, while the pushed copy serves only for the width and
  // for finding the rules. Both sides of a comparison go through this function, so arcs are split
  // alike in both.
  zitem* sig = icopyitemlist_impl(outline, nullptr);
  splitlargearcs(sig);
  zitem* pushed = pushBorderItems(layout, outline);
  const zsize_tag pe = extentof(pushed);
  *width = pe.xmax - pe.xmin;
  zitemtree* tree = treeof(pushed);
  for (const zitem* it = striprules; it != nullptr && tree != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || static_cast<const zlineitem*>(it)->geom.length <= 0.1f) continue;
    zcoord_tag m{};
    igetmidpt_impl(it, &m);
    // Only a midpoint strictly inside counts, so rules running along the outline stay out of the
    // signature.
    if (where(m, tree) != 1) continue;
    // Copied because the same strip rules are tested against every region in turn.
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&sig, c);
  }
  ideletetree_impl(&tree);
  idelitemlist_impl(&pushed);
  return sig;
}

}  // namespace

// Compares each waste region's signature with that of the given area, under each allowed
// mirroring. Returns null only without area or layout, otherwise at least the area's own place.
// Each group's user points at a region that is not copied, so the regions must outlive the list.
zitemgroup* findCongruentAreas(zdoc_tag* doc, int congruent, const zpathlist* area, const zrubbercontext* layout,
                               const zsize_tag* extent) {
  if (area == nullptr || layout == nullptr) return nullptr;
  const int variants = congruent > 2 ? 4 : (congruent <= 0 ? 1 : congruent);
  zitem* rules = getDieRuleItems(doc);
  zitem* strips = nullptr;
  // Takes the rule list apart: 93 and 94 move to strips, the rest is deleted. Nothing is left in
  // rules, which is why only strips is freed at the end.
  for (zitem* it = rules; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    const int code = static_cast<zitemhdr*>(it)->typecode;
    if (code == 93 || code == 94) appenditem(&strips, it);
    else ideleteitem_impl(&it);
    it = next;
  }
  zitem* outline = regionitemscopy(area);
  float w = 0;
  zitem* sig = areasignature(layout, outline, strips, &w);
  const zsize_tag ae = area->extent;
  // The same order of mirrorings as in variantonto: none, x, y, both.
  const float signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  zitemgroup* places = nullptr;
  auto add = [&](const zpathlist* b, const ztransform_tag& t) {
    zitemgroup* g = allocitemgroup();
    g->items = regionitemscopy(b);
    g->transform = t;
    g->uservals[0] = 0;
    g->user = const_cast<zpathlist*>(b);
    // With an extent given, the place's box is the image of that box under the transform, not the
    // region's own. The index (k + 1) % 4 leads the fourth side back to the first corner.
    if (extent != nullptr) {
      zitem* box = nullptr;
      const zcoord_tag c[4] = {{extent->xmin, extent->ymin}, {extent->xmax, extent->ymin}, {extent->xmax, extent->ymax},
                               {extent->xmin, extent->ymax}};
      for (int k = 0; k < 4; ++k) appenditem(&box, laserpath::straightcopy(outline, c[k], c[(k + 1) % 4]));
      itransitemlist_impl(&t, box);
      g->extent = extentof(box);
      idelitemlist_impl(&box);
    } else {
      g->extent = b->extent;
    }
    g->next = nullptr;
    return g;
  };
  // The area's own place first.
  appenditemgroup(add(area, identitytrans), &places);
  for (const zpathlist* b = layout->wasteregions; b != nullptr; b = b->next) {
    if (b == area) continue;
    zitem* bo = regionitemscopy(b);
    float bw = 0;
    zitem* bsig = areasignature(layout, bo, strips, &bw);
    idelitemlist_impl(&bo);
    // Unequal pushed widths rule a region out before any item sets are compared.
    if (std::fabs(bw - w) <= 0.02f) {
      for (int v = 0; v < variants; ++v) {
        const float sx = signs[v][0], sy = signs[v][1];
        ztransform_tag t{0, 0, sx, 0, 0, sy};
        // With congruent 0 or less there is one variant and no move, so the transform is the
        // identity.
        if (congruent > 0) {
          const float minx = sx > 0 ? ae.xmin : -ae.xmax, miny = sy > 0 ? ae.ymin : -ae.ymax;
          t.tx = b->extent.xmin - minx;
          t.ty = b->extent.ymin - miny;
        }
        if (!translistsequalset(sig, &t, bsig)) continue;
        zitemgroup* g = add(b, t);
        bool taken = false;
        // Boxes that merely touch are not taken: for 0..10 and 10..20 in x, 10 < 10 - kTol is
        // false. The area's own place was added first, so later places must keep clear of it.
        for (const zitemgroup* p = places; p != nullptr && !taken; p = p->next)
          taken = p->extent.xmin < g->extent.xmax - kTol && g->extent.xmin < p->extent.xmax - kTol &&
                  p->extent.ymin < g->extent.ymax - kTol && g->extent.ymin < p->extent.ymax - kTol;
        // A taken place does not rule the region out, since with an extent given another mirroring
        // can put the box elsewhere.
        if (taken) {
          idelitemlist_impl(&g->items);
          freeitemgroup(&g);
          continue;
        }
        appenditemgroup(g, &places);
        break;
      }
    }
    idelitemlist_impl(&bsig);
  }
  idelitemlist_impl(&sig);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&strips);
  return places;
}
