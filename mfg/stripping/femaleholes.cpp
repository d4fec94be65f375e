// Female holes placed and deleted one at a time: a click into the waste
// makes a hole there (merged with the holes it crosses, with its carriers);
// a click at the die edge cuts the board outline back along the die; a
// deleted hole takes its carriers and modifiers with it.
#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/circularity.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "mfg/stripping/femaleboard.h"
#include "mfg/stripping/stripping.h"

namespace {

// One tolerance serves crossings, containment, the shortest piece counted and the offset taken as
// zero, so a change here shifts which holes merge and which elements count as covered.
constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;

float insidelength(const zitem* items, zitemtree* tree, const zitem* loopitems);

// Null covers a missing document, a missing root section and an unknown path alike. The message is
// cleared so that callers can treat an absent section as normal and simply test the pointer.
zitemtree* pathof(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* n = findsection(doc, doc->rootsection, path);
  clearmsg();
  return n;
}

// Goes through asline on every item without looking at its type, so the list may hold only items
// that asline accepts.
void setrule(zitem* list, int16_t rule) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    asline(it)->typecode = rule;
    asline(it)->pointage = 0;
  }
}

// Unlinks the section from its parent and frees it, recorded for undo.
void deletesection(zdoc_tag* doc, zitemtree* section) {
  // A section without a header or parent is left untouched. The undo copy and the section's number
  // are taken first, because the section can't be read once the parent has dropped it.
  zitemtree* parent = section->header != nullptr ? section->header->parentnode : nullptr;
  if (parent == nullptr) return;
  undosavesection(doc, section);
  const int number = section->firstnum;
  deleteitembynum(parent, number);
  clearmsg();
}

// Pairwise test that ends at the first meeting within kTol; the box check spares the costlier
// intersection. An outline lying wholly inside the other gives false, which is why insertlowerhole
// looks for a containing hole separately.
bool outlinescross(const zitem* a, const zitem* b) {
  for (const zitem* p = a; p != nullptr; p = p->next)
    for (const zitem* q = b; q != nullptr; q = q->next) {
      zsize_tag ep{}, eq{};
      itemlistextent(p, &ep);
      (void)eq;
      if (!itemoverlapsbox(q, kTol, &ep)) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      intwithin(&asline(p)->geom, &asline(q)->geom, kTol, &n, &p1, &p2);
      clearmsg();
      if (n > 0) return true;
    }
  return false;
}

}  // namespace

// Grows the hole by 0.1, turns it into a temporary tree and deletes the carrier sections, and on
// request the modifier sections, that lie largely inside it. The hole itself is only read, so
// callers must run this before deleting it.
void clearcarriersinhole(zdoc_tag* doc, zitemtree* hole, bool withmodifiers) {
  zitem* items = sectiontreelines(hole);
  if (items == nullptr) return;
  // The offset side depends on the direction of the chain: with a positive area, 0.1 enlarges the
  // hole. If the offset yields nothing, the ungrown outline is used instead.
  if (calcchainarea(items) < 0.0f) reverseitemlist(&items);
  zitem* grown = offsetchaincopy(0.1f, 1, 1, items);
  clearmsg();
  if (grown == nullptr) grown = icopyitemlist_impl(items, nullptr);
  idelitemlist_impl(&items);
  // The tree takes over the grown chain, so a second copy is kept: insidelength cuts with the
  // loose items and tests containment with the tree.
  zitem* grownitems = icopyitemlist_impl(grown, nullptr);
  zitemtree* tree = nullptr;
  treefromchain(doc, grown, &tree);
  clearmsg();
  if (tree == nullptr) {
    idelitemlist_impl(&grownitems);
    return;
  }
  for (const char* path : {":FSTRIP:CARRYOUT", ":FSTRIP:CARRY", ":FSTRIP:MOD"}) {
    if (!withmodifiers && std::strcmp(path, ":FSTRIP:MOD") == 0) continue;
    zitemtree* parent = pathof(doc, path);
    if (parent == nullptr) continue;
    // Sections are collected first and deleted after the walk, since deleting one inside the
    // callback would change the entries being walked.
    std::vector<zitemtree*> inside;
    foreachsectionentry(parent, [&](zitemtree* n) {
      if (n->header == nullptr || !extentsoverlap(&n->extent, &tree->extent)) return;
      // Mostly in the grown hole: a carrier or modifier reaching over the
      // hole's edge belongs to the hole all the same.
      zitem* lines = sectiontreelines(n);
      const float length = listlength(lines);
      const float in = lines != nullptr ? insidelength(lines, tree, grownitems) : 0.0f;
      clearmsg();
      idelitemlist_impl(&lines);
      // Either a share or an absolute length is enough. A carrier of length 2 with 0.7 inside goes
      // (over 0.6); one of length 10 with 1.2 inside goes as well (over 1.0), but with 0.9 inside
      // it stays. Sections without length are never taken.
      if (length > 0.0f && (in > 0.3f * length || in > 1.0f)) inside.push_back(n);
    });
    for (zitemtree* n : inside) deletesection(doc, n);
  }
  ideletetree_impl(&tree);
  idelitemlist_impl(&grownitems);
}

// Takes ownership of the outline on every path: it is freed, replaced by a joined one or inserted
// into the new section. Returns what makecarriers returns, or 0 without a hole section or outline.
// Opens no undo step itself, so the caller must have one open. The merged counter may be null.
int insertlowerhole(zdoc_tag* doc, zitem* outline, bool withtacks, const zlowerboardparams* params, int* merged) {
  zitemtree* holes = pathof(doc, ":FSTRIP:STRIPIN");
  if (holes == nullptr || outline == nullptr) {
    idelitemlist_impl(&outline);
    return 0;
  }
  if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
  // A hole that holds the new one's inside point is replaced.
  zitemtree* probe = nullptr;
  treefromchain(doc, icopyitemlist_impl(outline, nullptr), &probe);
  clearmsg();
  zitemtree* old = probe != nullptr ? lowerholecontaining(doc, probe) : nullptr;
  if (probe != nullptr) ideletetree_impl(&probe);
  if (old != nullptr) {
    // Carriers go first because clearcarriersinhole reads the outline from the section that is
    // deleted next.
    clearcarriersinhole(doc, old, true);
    deletesection(doc, old);
  }
  // Holes it crosses are joined with it.
  for (bool again = true; again;) {
    // One crossing hole is joined per pass and the search starts again, because the joined outline
    // may reach holes the first one missed. If the new hole crosses A and only the joined shape
    // crosses B, two passes leave a single hole and add 2 to merged. Each further pass has removed
    // a section, so the loop ends.
    again = false;
    zsize_tag ne{};
    itemlistextent(outline, &ne);
    zitemtree* cross = nullptr;
    foreachsectionentry(holes, [&](zitemtree* n) {
      if (cross != nullptr || n->header == nullptr || !extentsoverlap(&n->extent, &ne)) return;
      zitem* lines = sectiontreelines(n);
      if (outlinescross(lines, outline)) cross = n;
      idelitemlist_impl(&lines);
    });
    if (cross == nullptr) break;
    zitem* old = sectiontreelines(cross);
    zholesec* result = nullptr;
    combineloops(outline, nullptr, old, nullptr, 3, &result);
    clearmsg();
    keeplargestloop(&result);
    zitem* joined = result != nullptr ? loopstoitems(result) : nullptr;
    // Without a joined loop the outline is kept as it stands, the crossed hole is not deleted and
    // merging stops; otherwise the same pair would be found again without end.
    if (joined == nullptr) {
      idelitemlist_impl(&old);
      break;
    }
    idelitemlist_impl(&outline);
    outline = joined;
    setrule(outline, kRuleBoardHole);
    if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
    if (merged != nullptr) ++*merged;
    clearcarriersinhole(doc, cross, true);
    deletesection(doc, cross);
    again = true;
  }
  int index = 0;
  // One call supplies both the section number and the index used in the name, so index 3 gives a
  // section called H3.
  const int number = tenstepnumber(holes, &index);
  char name[16];
  std::snprintf(name, sizeof name, "H%d", index);
  zitemtree* hole = addboardsection(holes, name, number);
  insertitems(doc, outline, hole, 29900);
  clearmsg();
  if (withtacks) applyboardtacks(doc, hole, true);
  undorecordnode(doc, hole);
  return makecarriers(doc, hole, nullptr, false, params);
}

// Returns -4 without board parameters, -12 without the hole section, -1 without die items or when
// no outline can be made, -2 when strip items are needed but absent, and 0 when no waste surrounds
// the point. A click in a die-edge region gives the result of the outline rebuild, a click in the
// waste gives 1.
int makelowerholeat(zdoc_tag* doc, zview_tag* view, zcoord_tag point, bool replace, int count, int* carriers,
                    int* merged) {
  (void)count;
  *carriers = *merged = 0;
  zlowerboardparams p{};
  if (getlowerboardparams(doc, &p, false) == 0) return -4;
  if (pathof(doc, ":FSTRIP:STRIPIN") == nullptr) return -12;
  zitem* die = collectdieitems(doc, "1", nullptr);
  if (die == nullptr) return -1;
  zitem* strip = collectdieitems(doc, "93", nullptr);
  // Missing strip items are accepted only when both strip settings are zero. The edge search is
  // then skipped and the click is handled as waste.
  if (strip == nullptr && (p.stripsides != 0 || p.stripback != 0)) {
    idelitemlist_impl(&die);
    return -2;
  }
  int side = 0;
  int index = 0;
  zitem* region = strip != nullptr ? buildedgeregion(die, strip, point, &side, &index) : nullptr;
  zitem* outline = nullptr;
  if (region != nullptr) {
    // The region stays alive beside its offset copy, since the rebuild further down needs both. An
    // offset within kTol of zero is replaced by a plain copy.
    outline = std::fabs(p.boardoffset) <= kTol ? icopyitemlist_impl(region, nullptr)
                                               : offsetchaincopy(-p.boardoffset, 1, 1, region);
    clearmsg();
    if (outline == nullptr) {
      idelitemlist_impl(&region);
      idelitemlist_impl(&die);
      idelitemlist_impl(&strip);
      return -1;
    }
    setrule(outline, kRuleBoardFixed);
  } else {
    // The waste trace is given the die's arcs in quarter turns at most.
    zitem* all = icopyitemlist_impl(die, nullptr);
    splitarcsquarter(all);
    clearmsg();
    iappitemlist_impl(icopyitemlist_impl(strip, nullptr), &all);
    zitem* waste = wasteregionat(doc, all, point);
    idelitemlist_impl(&all);
    if (waste == nullptr) {
      idelitemlist_impl(&die);
      idelitemlist_impl(&strip);
      return 0;
    }
    if (iscircular(waste) && waste->type == ITEM_LINE) {
      // The first arc gives centre and radius; a waste of straight pieces
      // the middle of its extent and the radius of its perimeter.
      const zgeomline& g = asline(waste)->geom;
      zcoord_tag c{g.centrex, g.centrey};
      float radius = g.radius;
      // A ring of straight pieces with a perimeter of 31.4 gets a radius of about 5; with a hole
      // offset of 0.5 the hole becomes a circle of diameter 11.
      if (!(radius > 0.0f)) {
        zsize_tag e{};
        itemlistextent(waste, &e);
        c = {(e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f};
        radius = listlength(waste) / (2.0f * kPi);
      }
      // The offset of a circle is the circle of the grown radius.
      idelitemlist_impl(&waste);
      // A strongly negative offset can leave no radius. The outline then stays null and the
      // function returns -1 below.
      if (radius + p.holeoffset > kTol) outline = newcircle(&c, 2.0f * (radius + p.holeoffset), kRuleBoardHole);
    } else {
      // As with the grown hole, the chain needs a positive area for a positive hole offset to
      // enlarge it.
      if (calcchainarea(waste) < 0.0f) reverseitemlist(&waste);
      outline = offsetchaincopy(p.holeoffset, 1, 1, waste);
      clearmsg();
    }
    idelitemlist_impl(&waste);
    if (outline == nullptr) {
      idelitemlist_impl(&die);
      idelitemlist_impl(&strip);
      return -1;
    }
    setrule(outline, kRuleBoardHole);
  }
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
  mergeandclose(&outline, kTol, 0);
  clearmsg();
  // The step is opened only once the outline is ready, so none of the failures above leaves an
  // empty step behind. Deleting the old hole comes after it and passes false for its own undo,
  // which keeps deletion and new hole in one step.
  openundostep(doc);
  if (replace) deleteholeat(doc, view, point, count, 3, false);
  int result = 1;
  if (region != nullptr) {
    // The board outline is cut back around the region.
    result = rebuildlowerfixededge(doc, view, region, outline, side, index);
    idelitemlist_impl(&outline);
    idelitemlist_impl(&region);
    // Carriers and modifiers in the region out to the male board make way
    // for new carriers.
    zupperboardparams upper{};
    getUpperBoardParams(doc, &upper);
    const zsize_tag rect{upper.xmin, upper.xmax, upper.ymin, upper.ymax};
    // The closed region serves as a temporary hole: old carriers inside it are cleared and new
    // ones made from it, in that order so that the new ones survive. The tree belongs to no
    // section and is freed here.
    if (zitem* closed = closeregiontoboard(doc, &rect, point)) {
      for (zitem* it = closed; it != nullptr; it = it->next) asline(it)->typecode = kRuleBoardFixed;
      zitemtree* t = nullptr;
      treefromchain(doc, closed, &t);
      clearmsg();
      if (t != nullptr) {
        clearcarriersinhole(doc, t, true);
        *carriers += makecarriers(doc, t, nullptr, false, &p);
        ideletetree_impl(&t);
      }
    }
  } else if (count > 0) {
    // The hole on every congruent waste place as well.
    zitemtree* tree = nullptr;
    // The outline becomes the pattern tree for the search and is not inserted itself; the holes
    // come from the returned placements.
    treefromchain(doc, outline, &tree);
    clearmsg();
    zitemgroup* places = tree != nullptr ? congruentplacements(doc, tree, 1, &tree->extent, count, &point) : nullptr;
    for (zitemgroup* g = places; g != nullptr; g = g->next) {
      // The chain is detached from its group before the call, because insertlowerhole takes
      // ownership and freeitemgroups would otherwise free it a second time.
      zitem* placed = g->items;
      g->items = nullptr;
      *carriers += insertlowerhole(doc, placed, true, &p, merged);
    }
    freeitemgroups(places);
    if (tree != nullptr) ideletetree_impl(&tree);
  } else {
    *carriers += insertlowerhole(doc, outline, true, &p, merged);
  }
  clearmsg();
  return result;
}

// Makes the document and view current for the duration of the work and resets them afterwards. It
// passes false for replace, so an existing hole gives way only through the containment and
// crossing tests of insertlowerhole.
int MakeLowerHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count) {
  if (doc == nullptr || point == nullptr) return 0;
  isetcurrdocview(doc, view);
  int carriers = 0;
  int merged = 0;
  const int result = makelowerholeat(doc, view, *point, false, count, &carriers, &merged);
  if (result == 1) endundostep(doc);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return result;
}

// Mode 2 clears the male elements over one opening. Other modes clear those over the whole hole,
// from 3 on also carriers and modifiers, and exactly 3 deletes the section too. Mode 4 thus does
// the clearing of 3 for a place that is no section. After mode 3 a hole that had a parent is gone
// and its pointer must not be used.
void clearholeeffects(zdoc_tag* doc, zitemtree* hole, zcoord_tag point, int mode, bool keep) {
  if (doc == nullptr || hole == nullptr) return;
  if (mode == 2) {
    // Only what stands over the opening at the point: other openings of
    // the same hole keep their tooling.
    zitem* path = makemalepathat(doc, hole, point, keep || pinsonblocks(doc) ? 1 : 0);
    clearmsg();
    if (path != nullptr) clearmaleelementsinlist(doc, true, path);
    idelitemlist_impl(&path);
    return;
  }
  clearmaleelementsin(doc, true, hole);
  if (mode >= 3) clearcarriersinhole(doc, hole, true);
  // A tree made for a place stands in no parent and is the caller's to free.
  if (mode == 3 && hole->header != nullptr && hole->header->parentnode != nullptr) deletesection(doc, hole);
}

// Wraps a copy of the chain in a temporary tree, so the items stay with the caller.
void clearmaleelementsinlist(zdoc_tag* doc, bool bylength, const zitem* items) {
  if (doc == nullptr || items == nullptr) return;
  zitemtree* place = nullptr;
  treefromchain(doc, icopyitemlist_impl(items, nullptr), &place);
  clearmsg();
  if (place == nullptr) return;
  clearmaleelementsin(doc, bylength, place);
  ideletetree_impl(&place);
}

// Returns 0 when the point lies neither in a hole nor in an edge region, before any undo step is
// opened, and 1 otherwise. Repeats are handled first and the clicked place last. With ownundo
// false the caller must have set the current view and opened the step.
int deleteholeat(zdoc_tag* doc, zview_tag* view, zcoord_tag point, int count, int mode, bool ownundo) {
  // Without a hole the die-edge region at the point, closed out to the
  // male board, stands for one.
  zitemtree* hole = findlowerholeat(doc, point);
  zitemtree* region = nullptr;
  if (hole == nullptr) {
    zupperboardparams upper{};
    getUpperBoardParams(doc, &upper);
    const zsize_tag rect{upper.xmin, upper.xmax, upper.ymin, upper.ymax};
    if (zitem* closed = closeregiontoboard(doc, &rect, point)) treefromchain(doc, closed, &region);
    clearmsg();
    if (region == nullptr) return 0;
  }
  if (ownundo) {
    isetcurrdocview(doc, view);
    openundostep(doc);
  }
  // The outline is copied out before anything is deleted, because the repeats are transformed
  // copies of it.
  zitem* source = sectiontreelines(hole != nullptr ? hole : region);
  if (count > 0) {
    zrepeatquery q{};
    initrepeatquery(doc, 5, &q);
    if (hole != nullptr) setrepeatquerysection(hole, &q);
    else setrepeatquerypoint(point, &q);
    zrepeatnode* repeats = getrepeatpositions(&q, count, 0);
    freerepeatquery(&q);
    clearmsg();
    // At each repeat a hole standing there is deleted; elsewhere (and
    // without deleting) only what lies in the place is cleared.
    for (zrepeatnode* n = repeats; n != nullptr; n = n->next) {
      // The identity transform is the clicked place itself, which is dealt with after the loop.
      if (transisidentitytol(&n->transform)) continue;
      zitem* items = itransitemlist_impl(&n->transform, icopyitemlist_impl(source, nullptr));
      // Mirroring turns the direction of a chain around, so the copy is reversed to run the same
      // way as the source.
      if (transmirrors(&n->transform)) reverseitemlist(&items);
      zitemtree* placed = nullptr;
      if (items != nullptr) treefromchain(doc, items, &placed);
      clearmsg();
      if (placed == nullptr) continue;
      zcoord_tag moved{};
      // The click moves with the outline, so mode 2 looks for the opening at the matching spot of
      // the repeat.
      transpoint(point.x, point.y, &n->transform, &moved);
      // Only mode 3 looks for a real hole at the repeat. Where none stands, mode 3 becomes 4,
      // because placed is a temporary tree that is freed just below.
      zitemtree* there = mode == 3 ? lowerholecontaining(doc, placed) : nullptr;
      if (there != nullptr) clearholeeffects(doc, there, moved, 3, false);
      else clearholeeffects(doc, placed, moved, mode == 3 ? 4 : mode, false);
      ideletetree_impl(&placed);
    }
    freerepeatnodes(&repeats);
  }
  idelitemlist_impl(&source);
  // The clicked place: the hole found again (the repeats may have moved
  // nodes), or the region, which is no section to delete.
  if (region != nullptr) {
    clearholeeffects(doc, region, point, mode == 3 ? 4 : mode, false);
    ideletetree_impl(&region);
  } else {
    // The second search may find nothing; clearholeeffects accepts null and does nothing then.
    clearholeeffects(doc, findlowerholeat(doc, point), point, mode, false);
  }
  if (ownundo) {
    endundostep(doc);
    isetcurrdocview(nullptr, nullptr);
  }
  return 1;
}

// Sets the view and opens the undo step itself, hence the false for ownundo. The mode goes through
// unchanged to clearholeeffects, so 3 removes the hole as well as what stands in it.
int DeleteUpperInHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count, int mode) {
  if (doc == nullptr || point == nullptr) return 0;
  isetcurrdocview(doc, view);
  openundostep(doc);
  const int result = deleteholeat(doc, view, *point, count, mode, false);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return result;
}

int DeleteLowerHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count) {
  return DeleteUpperInHole(doc, view, point, count, 3);
}

// Turns the section into a point inside it and then takes the same route as a click. The count of
// 0 leaves repeats of the hole alone.
int DeleteLowerHoleElement(zdoc_tag* doc, zview_tag* view, char* sectionPath) {
  if (doc == nullptr || sectionPath == nullptr) return 0;
  zitemtree* section = pathof(doc, sectionPath);
  if (section == nullptr) return 0;
  zcoord_tag point{};
  findinsidepoint(section, &point);
  clearmsg();
  return DeleteUpperInHole(doc, view, &point, 0, 3);
}

// The region between two neighbouring side profiles that holds the point:
// side 1 on the right, 6 on the left; none elsewhere.
zitem* buildedgeregion(const zitem* die, const zitem* strip, zcoord_tag point, int* side, int* index) {
  *side = 0;
  *index = 0;
  zsize_tag de{};
  itemlistextent(die, &de);
  const float cx = (de.xmin + de.xmax) * 0.5f;
  zedgeprofile left[100];
  zedgeprofile right[100];
  int nl = 0;
  int nr = 0;
  getdieedgeprofiles(die, strip, &nl, left, &nr, right);
  zitem* all = icopyitemlist_impl(die, nullptr);
  iappitemlist_impl(icopyitemlist_impl(strip, nullptr), &all);
  zitemtree* tree = nullptr;
  treefromchain(nullptr, all, &tree);
  clearmsg();
  zitem* region = nullptr;
  // Returns the die path from a to b if the area outside it holds the point; otherwise the path is
  // freed and null returned. The outward direction is the angle less a quarter turn: pi/2 points
  // to +x (right side), pi to +y (top), -pi/2 to -x (left side).
  auto between = [&](const zedgeprofile& a, const zedgeprofile& b, float start, float end) -> zitem* {
    zitem* path = followdieoutline(tree, {a.x, a.y}, {b.x, b.y}, start, -10.0f, 0.0f);
    if (path == nullptr) return nullptr;
    // The path closed outward by a polygon must hold the point.
    const float s = (tree->extent.xmax - tree->extent.xmin) + (tree->extent.ymax - tree->extent.ymin);
    const zcoord_tag d1{std::cos(start - kPi / 2), std::sin(start - kPi / 2)};
    const zcoord_tag d2{std::cos(end - kPi / 2), std::sin(end - kPi / 2)};
    zcoord_tag m{(d1.x + d2.x) * 0.5f, (d1.y + d2.y) * 0.5f};
    // From the right side over to the left the directions are +x and -x and cancel out. Upward is
    // used then, so that the polygon closes above the die.
    if (std::hypot(m.x, m.y) < 1e-3f) m = {0, 1};
    const zcoord_tag A{a.x, a.y};
    const zcoord_tag B{b.x, b.y};
    const zcoord_tag Bo{B.x + s * d2.x, B.y + s * d2.y};
    const zcoord_tag Ao{A.x + s * d1.x, A.y + s * d1.y};
    const zcoord_tag Mo{(Ao.x + Bo.x) * 0.5f + s * m.x, (Ao.y + Bo.y) * 0.5f + s * m.y};
    zitem* poly = icopyitemlist_impl(path, nullptr);
    for (auto [p, q] : {std::pair{B, Bo}, std::pair{Bo, Mo}, std::pair{Mo, Ao}, std::pair{Ao, A}})
      appenditem(&poly, newlinexy(p.x, p.y, q.x, q.y));
    zitemtree* ptree = nullptr;
    treefromchain(nullptr, poly, &ptree);
    clearmsg();
    // Results below 2 count as holding the point, here and in the other containment tests. The
    // tolerance of 0.5 is far wider than kTol, so a click close to the die line still finds its
    // region.
    const bool holds = ptree != nullptr && pointinloop(&point, ptree, 0.5f) < 2;
    clearmsg();
    if (ptree != nullptr) ideletetree_impl(&ptree);
    if (holds) return path;
    idelitemlist_impl(&path);
    return nullptr;
  };
  // The lowest and highest entry of a side move to where their profile line
  // crosses a mostly vertical strip line reaching past them.
  auto snap = [&](zedgeprofile* side, int n) {
    // With fewer than two entries there is no lowest and highest to tell apart. The longest line
    // item of the entry's chain stands for its profile, the nearest crossing wins, and an entry
    // without one stays where it is.
    if (n < 2) return;
    for (int which = 0; which < 2; ++which) {
      zedgeprofile& entry = side[which == 0 ? 0 : n - 1];
      const zitem* profile = nullptr;
      for (const zitem* it = entry.chain; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE && (profile == nullptr || asline(it)->geom.length > asline(profile)->geom.length))
          profile = it;
      if (profile == nullptr) continue;
      float best = 1e30f;
      zcoord_tag at{entry.x, entry.y};
      for (const zitem* v = strip; v != nullptr; v = v->next) {
        if (v->type != ITEM_LINE || asline(v)->geom.radius > 0.0f) continue;
        const zgeomline& g = asline(v)->geom;
        // A rise of more than 0.9 of the length means within about 26 degrees of vertical.
        if (!(std::fabs(g.endy - g.starty) > 0.9f * g.length)) continue;
        // The lowest entry needs a strip line running on above it, the highest one running on
        // below. For a lowest entry at y 20, a line from 5 to 60 reaches 40 and qualifies, while
        // one ending at 20.03 does not.
        const float reach = which == 0 ? std::max(g.starty, g.endy) - entry.y : entry.y - std::min(g.starty, g.endy);
        if (!(reach > 0.05f)) continue;
        int16_t k = 0;
        zcoord_tag p1{}, p2{};
        intwithin(&asline(profile)->geom, &g, kTol, &k, &p1, &p2);
        clearmsg();
        if (k > 0 && std::hypot(p1.x - entry.x, p1.y - entry.y) < best) {
          best = std::hypot(p1.x - entry.x, p1.y - entry.y);
          at = p1;
        }
      }
      entry.x = at.x;
      entry.y = at.y;
    }
  };
  snap(left, nl);
  snap(right, nr);
  zedgeprofile top[100];
  const int nt = getdieedgetops(die, strip, top);
  const float cy = (de.ymin + de.ymax) * 0.5f;
  auto take = [&](const zedgeprofile& a, const zedgeprofile& b, float start, float end, int code, int k) {
    if (region != nullptr) return;
    region = between(a, b, start, end);
    if (region != nullptr) {
      *side = code;
      *index = k;
    }
  };
  // Paths run counterclockwise round the die: up the right side, right to left along the top, down
  // the left. That is why the arguments are swapped for top and left, while the index still names
  // the lower or left entry. The first region holding the point wins, so sides are tried before
  // corners.
  if (tree != nullptr) {
    if (point.x > cx && nr >= 2)
      for (int k = 0; k + 1 < nr && region == nullptr; ++k)
        if (point.y >= right[k].y && point.y <= right[k + 1].y) take(right[k], right[k + 1], kPi / 2, kPi / 2, 1, k);
    if (region == nullptr && point.x < cx && nl >= 2)
      for (int k = 0; k + 1 < nl && region == nullptr; ++k)
        if (point.y >= left[k].y && point.y <= left[k + 1].y) take(left[k + 1], left[k], -kPi / 2, -kPi / 2, 6, k);
    if (region == nullptr && point.y > cy)
      for (int k = 0; k + 1 < nt && region == nullptr; ++k)
        if (point.x >= top[k].x && point.x <= top[k + 1].x) take(top[k + 1], top[k], kPi, kPi, 4, k);
    // The corners.
    if (region == nullptr && nr > 0 && nt > 0 && point.x > top[nt - 1].x && point.y > right[nr - 1].y)
      take(right[nr - 1], top[nt - 1], kPi / 2, kPi, 2, nr - 1);
    if (region == nullptr && nl > 0 && nt > 0 && point.x < top[0].x && point.y > left[nl - 1].y)
      take(top[0], left[nl - 1], kPi, -kPi / 2, 5, nl - 1);
    // Without top profiles the stretch from the highest right entry over the top to the highest
    // left one forms a single region, side 3.
    if (region == nullptr && nt == 0 && nl > 0 && nr > 0 && point.y > left[0].y)
      take(right[nr - 1], left[nl - 1], kPi / 2, -kPi / 2, 3, nr - 1);
    ideletetree_impl(&tree);
  }
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  return region;
}

// Hands the region to the caller, who must free it, and returns its side code. Without die or
// strip items, or away from the edge, the result is 0 and the region null.
int findedgeregion(zdoc_tag* doc, zcoord_tag point, zitem** region, int* index) {
  *region = nullptr;
  *index = 0;
  zitem* die = collectdieitems(doc, "1", nullptr);
  zitem* strip = collectdieitems(doc, "93", nullptr);
  int side = 0;
  if (die != nullptr && strip != nullptr) *region = buildedgeregion(die, strip, point, &side, index);
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
  return *region != nullptr ? side : 0;
}

namespace {

// Length of the items that lies inside the loops of the tree.
float insidelength(const zitem* items, zitemtree* tree, const zitem* loopitems) {
  // Each line is cut where the loop items meet it, and a piece counts when its midpoint is inside.
  // A line of length 10 crossed at 3 and 7 gives the cuts 0, 3, 7, 10; if only the middle piece is
  // inside, it adds 4. Items of other types add nothing.
  float total = 0.0f;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    std::vector<float> cuts{0.0f, g.length};
    for (const zitem* l = loopitems; l != nullptr; l = l->next) {
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      intwithin(&g, &asline(l)->geom, kTol, &n, &p1, &p2);
      clearmsg();
      for (int k = 0; k < n; ++k) {
        const zcoord_tag p = k == 0 ? p1 : p2;
        zcoord_tag f{};
        float pos = 0.0f, d = 0.0f;
        if (projpointitem(p, it, &f, &pos, &d)) cuts.push_back(pos);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      // Two loop items meeting at a corner report the same crossing twice; the resulting sliver is
      // skipped before its midpoint is tested.
      if (cuts[k + 1] - cuts[k] < kTol) continue;
      zcoord_tag m{};
      ipointonline_impl(&g, (cuts[k] + cuts[k + 1]) * 0.5f, &m);
      if (pointinloop(&m, tree, kTol) < 2) total += cuts[k + 1] - cuts[k];
      clearmsg();
    }
  }
  return total;
}

}  // namespace

// Compares the smaller outline, by width plus height, against the larger. An inside point of the
// smaller lying in the larger is enough; with bylength a sufficient share of its length will do as
// well.
bool sectionsoverlap(zdoc_tag* doc, const zitem* a, const zitem* b, bool bylength) {
  zsize_tag ea{}, eb{};
  itemlistextent(a, &ea);
  itemlistextent(b, &eb);
  if (!extentsoverlap(&ea, &eb)) return false;
  const bool asmaller = (ea.xmax - ea.xmin) + (ea.ymax - ea.ymin) <= (eb.xmax - eb.xmin) + (eb.ymax - eb.ymin);
  const zitem* small = asmaller ? a : b;
  const zitem* large = asmaller ? b : a;
  zitemtree* largetree = nullptr;
  treefromchain(doc, icopyitemlist_impl(large, nullptr), &largetree);
  clearmsg();
  if (largetree == nullptr) return false;
  zcoord_tag inside{};
  findinsidepointchain(small, &inside);
  clearmsg();
  bool result = pointinloop(&inside, largetree, kTol) < 2;
  clearmsg();
  if (!result && bylength) {
    // Rule 180 or 181 on any item of the smaller outline lowers the share needed. Of a length of
    // 20, more than 2 must then lie inside instead of more than 8.
    bool modifier = false;
    for (const zitem* it = small; it != nullptr; it = it->next)
      modifier = modifier || asline(it)->typecode == 180 || asline(it)->typecode == 181;
    result = insidelength(small, largetree, large) > (modifier ? 0.1f : 0.4f) * listlength(small);
  }
  ideletetree_impl(&largetree);
  return result;
}

// Finds the male element sections near the hole, compares the outline of each with the hole and
// deletes those that overlap. The hole is only read and may be a temporary tree.
void clearmaleelementsin(zdoc_tag* doc, bool bylength, zitemtree* hole) {
  zitem* holeitems = sectiontreelines(hole);
  if (holeitems == nullptr) return;
  zsize_tag he{};
  itemlistextent(holeitems, &he);
  const zsize_tag near{he.xmin - kTol, he.xmax + kTol, he.ymin - kTol, he.ymax + kTol};
  auto element = [](const zitemtree* n) {
    const int code = n->header->classcode;
    return (code >= 700 && code <= 799) || (code >= 900 && code <= 1999);
  };
  for (const char* path : {":MSTRIP:STRIPIN", ":MSTRIP:STRIPOUT"}) {
    zitemtree* top = pathof(doc, path);
    if (top == nullptr) continue;
    // The board edge is no element.
    const zitemtree* edge = pathof(doc, ":MSTRIP:STRIPOUT:DIE");
    // Every item near the place counts for the element section that holds
    // it (the highest classed section below the top); each element is
    // measured once.
    std::vector<zitemtree*> counted, covered;
    // The holder is passed down with each section, so the outermost element wins and elements
    // nested in it are not listed separately. Deleting a holder therefore can't leave a freed
    // child in the list.
    std::vector<std::pair<zitemtree*, zitemtree*>> stack{{top, nullptr}};
    while (!stack.empty()) {
      auto [s, holder] = stack.back();
      stack.pop_back();
      foreachsectionentry(s, [&](zitemtree* n) {
        if (n->header != nullptr) {
          if (n != edge && n->kind != TREE_INCLUDE && extentsoverlap(&n->extent, &near))
            stack.push_back({n, holder != nullptr ? holder : element(n) ? n : nullptr});
          return;
        }
        // Entries without a header are plain items. They count only below an element, and the
        // element is measured at the first of its items that qualifies.
        if (holder == nullptr || n->item == nullptr || n->item->type != ITEM_LINE) return;
        if (std::find(counted.begin(), counted.end(), holder) != counted.end()) return;
        zsize_tag ie{};
        itemextent(nullptr, n->item, 1, &ie);
        if (!extentsoverlap(&ie, &near)) return;
        // By overlap alone an item counts only inside the place: a block
        // around a small place is not over it.
        if (!bylength) {
          // The copy is cut off from its neighbours because the length functions walk the whole
          // list.
          zitem* one = icopyitem_impl(n->item);
          one->next = nullptr;
          const float in = insidelength(one, hole, holeitems);
          const float length = listlength(one);
          idelitemlist_impl(&one);
          if (!(in > 0.3f * length || in > 1.0f)) return;
        }
        counted.push_back(holder);
        zitem* outline = elementoutline(doc, holder, 0.2f);
        clearmsg();
        // An element for which no outline can be made counts as covered, since one of its items
        // already lies near the place.
        if (outline == nullptr || sectionsoverlap(doc, outline, holeitems, bylength)) covered.push_back(holder);
        idelitemlist_impl(&outline);
      });
    }
    for (zitemtree* n : covered) deletesection(doc, n);
  }
  idelitemlist_impl(&holeitems);
}

// Extends the open region from its end out to the board rectangle and back to its start. On side 1
// with start (50,10), end (50,40) and xmax 80 the added corners are (80,40) and (80,10). Corner
// and top regions also pass through the board's own corners. The caller owns the closed chain;
// null means no region at the point.
zitem* closeregiontoboard(zdoc_tag* doc, const zsize_tag* board, zcoord_tag point) {
  zitem* region = nullptr;
  int index = 0;
  const int side = findedgeregion(doc, point, &region, &index);
  if (side == 0 || region == nullptr) return nullptr;
  zcoord_tag s{}, e{};
  chainends(region, &s, &e);
  std::vector<zcoord_tag> path{e};
  switch (side) {
    case 1: path.insert(path.end(), {{board->xmax, e.y}, {board->xmax, s.y}}); break;
    case 6: path.insert(path.end(), {{board->xmin, e.y}, {board->xmin, s.y}}); break;
    case 4: path.insert(path.end(), {{e.x, board->ymax}, {s.x, board->ymax}}); break;
    case 2: path.insert(path.end(), {{e.x, board->ymax}, {board->xmax, board->ymax}, {board->xmax, s.y}}); break;
    case 3:
      path.insert(path.end(), {{board->xmin, e.y}, {board->xmin, board->ymax}, {board->xmax, board->ymax}, {board->xmax, s.y}});
      break;
    default: path.insert(path.end(), {{board->xmin, e.y}, {board->xmin, board->ymax}, {s.x, board->ymax}}); break;
  }
  path.push_back(s);
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    const zcoord_tag a = path[k];
    const zcoord_tag b = path[k + 1];
    // A region end already on the board edge would give a piece without length, which is left out.
    if (std::hypot(b.x - a.x, b.y - a.y) < kTol) continue;
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = kRuleBoardFixed;
    appenditem(&region, l);
  }
  return region;
}
