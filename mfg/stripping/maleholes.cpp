// The male board edited one place at a time: the tooling of the female hole
// under a point, air holes cut into the board, and the female hole and male
// tooling of one place repeated onto its congruent places.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geom/mergechains.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/elementrepeat.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/wasteregions.h"
#include "core/geom/projections.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/style/tacks.h"
#include "core/geom/chainhelpers.h"
#include "korvid/context.h"
#include "mfg/stripping/holehelpers.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripvars.h"

namespace {

// Returns fresh copies, in section order, of the lines and beziers only; other item types are left
// out. The caller owns the list, and a section without lines or beziers gives null. Because the
// copies don't depend on the section, they stay usable after it is moved or deleted.
zitem* linesof(zitemtree* section) {
  zitem* items = nullptr;
  gettreeitems(section, &items);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) appenditemtail(icopyitem_impl(it), &out, &tail);
  return out;
}

// Works in place and stamps lines and beziers only, so an item of another type keeps the typecode
// it had.
void setrule(zitem* list, int16_t rule) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) ashdr(it)->typecode = rule;
}

}  // namespace

// Takes over the items and cuts them into consecutive runs of perhole, one section per run, so all
// the items of one hole must stand together in the list. The division drops an incomplete run: 26
// items at 4 per hole make 6 holes, and the 2 left over are freed at the end. Returns the number
// of holes made. The undo step must already be open, as MakeAirHole has it.
int putairholes(zdoc_tag* doc, zitem* items, int perhole) {
  zitemtree* airh = pathnode(doc, ":MSTRIP:AIRH");
  const int count = perhole > 0 ? countlist(items) / perhole : 0;
  if (airh == nullptr || count == 0) {
    idelitemlist_impl(&items);
    return 0;
  }
  const int last = lastitemnum(airh);
  // Air holes are numbered from 100 up: a last number of 12 or 99 gives 100, a last number of 250
  // gives 251. The loop stops after 32767, the largest signed 16-bit value, and holes not placed
  // by then are freed with the rest of the list.
  int number = last >= 99 && last <= 32766 ? last + 1 : 100;
  int made = 0;
  for (int k = 0; k < count && number <= 32767; ++k, ++number) {
    zitem* hole = items;
    zitem* tail = items;
    // Walks to the last item of this run; the list is then cut behind it, so that hole owns
    // exactly its own items and items points to the next run.
    for (int i = 1; i < perhole && tail->next != nullptr; ++i) tail = tail->next;
    items = tail->next;
    tail->next = nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "H%d", number);
    zitemtree* s = addboardsection(airh, name, number, kClassAirHole);
    if (s == nullptr) {
      // The run was already cut off the list and no section took it, so it has to be freed here;
      // the final delete only reaches the runs that follow.
      idelitemlist_impl(&hole);
      break;
    }
    insertitems(doc, hole, s, 29900);
    clearmsg();
    undorecordnode(doc, s);
    ++made;
  }
  idelitemlist_impl(&items);
  return made;
}

// Builds the outline, tacks it, repeats it over the layout if asked, and only then opens an undo
// step and hands everything to putairholes. Shape 3 is a circle around corner1, shape 2 an ellipse
// filling the box of the corners, and any other value the box itself. A shape that is too small
// returns before the document is changed.
void MakeAirHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* corner1, zcoord_tag* corner2, int repeatMode, int shape) {
  if (doc == nullptr || corner1 == nullptr || corner2 == nullptr) return;
  zitemtree* board = pathnode(doc, ":MSTRIP");
  if (board == nullptr) return;
  // The corners may come in any order; sorting them here lets the size tests below use plain
  // differences.
  const float x1 = std::min(corner1->x, corner2->x), x2 = std::max(corner1->x, corner2->x);
  const float y1 = std::min(corner1->y, corner2->y), y2 = std::max(corner1->y, corner2->y);
  zitem* items = nullptr;
  if (shape == 3) {
    // The circle reads the corners unsorted, because corner1 is its centre. Corners (1,1) and
    // (4,5) give d = 5, and 10 is passed on. The limit of 0.0025 is doubled in the same way, which
    // matches the smallest side of 0.005 for the other shapes.
    const float d = std::hypot(corner2->x - corner1->x, corner2->y - corner1->y);
    if (d > 0.0025f) items = newcircle(corner1, 2.0f * d, kRuleMaleAirHole);
  } else if (shape == 2) {
    if (x2 - x1 > 0.005f && y2 - y1 > 0.005f) {
      items = ellipsebeziers(x1, y1, x2, y2, kRuleMaleAirHole);
      listexpandbeziers(doc, &items);
      clearmsg();
    }
  } else if (x2 - x1 > 0.005f && y2 - y1 > 0.005f) {
    items = makerectitems(x1, y1, x2, y2, kRuleMaleAirHole);
  }
  if (items == nullptr) return;
  setrule(items, kRuleMaleAirHole);
  const int n = countlist(items);
  ztackparams t{};
  if (readtackparams(doc, "TACK.STRIP.AHOLE.", 2, &t)) {
    zitemtree* tree = nullptr;
    treeadditems(doc, items, 0, &tree);
    const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
    applytacks(doc, tree, &request);
    // The tacked outline is read back as copies, so the tree can be deleted right after; the old
    // items pointer must not be used once the tree has been built from it.
    items = linesof(tree);
    ideletetree_impl(&tree);
  } else {
    refreshlinelist(items);
  }
  clearmsg();
  if (repeatMode != 0) {
    // The repeat is given a copy, because the single hole is still needed if the result holds
    // fewer items than one hole. Then the copies are dropped and just the hole that was drawn is
    // placed.
    zitem* copies = repeatelementonlayout(doc, nullptr, repeatMode, true, icopyitemlist_impl(items, nullptr));
    clearmsg();
    if (countlist(copies) >= n) {
      idelitemlist_impl(&items);
      items = copies;
    } else {
      idelitemlist_impl(&copies);
    }
  }
  // putairholes frees its items and makes nothing when this section is absent, so it has to exist
  // before the call.
  if (pathnode(doc, ":MSTRIP:AIRH") == nullptr) addboardsection(board, "AIRH", lastitemnum(board) + 100);
  isetcurrdocview(doc, view);
  beginundostep(doc);
  openundostep(doc);
  putairholes(doc, items, n);
  endundostep(doc);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
}

namespace {

// The female hole under the point copied by the transform onto its place:
// into the hole standing there (its carriers and modifiers cleared) or a
// new one, with the carriers lying in the source hole.
void repeatfemalehole(zdoc_tag* doc, zcoord_tag point, const ztransform_tag& t) {
  // Nothing happens when there is no hole under the point, or when the moved point still falls in
  // the same hole; copying a hole onto itself would first delete its own lines.
  zitemtree* source = findlowerholeat(doc, point);
  if (source == nullptr || source->header == nullptr || source->header->parentnode == nullptr) return;
  zcoord_tag moved{};
  transpoint(point.x, point.y, &t, &moved);
  zitemtree* target = findlowerholeat(doc, moved);
  if (target == source) return;
  zitemtree* holes = source->header->parentnode;
  // The outline and the extent are taken by value here, and source isn't read again once sections
  // are being added.
  zitem* hole = linesof(source);
  const zsize_tag he = source->extent;
  // The carriers are read before any section is added: adding moves nodes.
  std::vector<zitem*> carriers;
  if (zitemtree* carry = pathnode(doc, ":FSTRIP:CARRY"))
    foreachsectionentry(carry, [&](zitemtree* c) {
      // The box comparison, with its 0.005 margin, spares the costlier overlap test for carriers
      // that are nowhere near the hole.
      if (c->header == nullptr || !boxesoverlap(&c->extent, &he, 0.005f)) return;
      zitem* items = linesof(c);
      if (items != nullptr && sectionsoverlap(doc, items, hole, true)) carriers.push_back(items);
      else idelitemlist_impl(&items);
    });
  if (target != nullptr) {
    undosavesection(doc, target);
    // Entries without a header are the plain items of the hole. Their numbers are gathered first
    // and deleted afterwards, so the section doesn't change while it is being walked; subsections
    // stay. The section is saved for undo before the first deletion.
    std::vector<int> old;
    foreachsectionentry(target, [&](zitemtree* n) {
      if (n->header == nullptr) old.push_back(n->firstnum);
    });
    for (int k : old) deleteitembynum(target, k);
  } else {
    int index = 0;
    const int number = tenstepnumber(holes, &index);
    char name[16];
    std::snprintf(name, sizeof name, "H%d", index);
    target = addboardsection(holes, name, number);
  }
  if (target != nullptr) {
    insertitems(doc, itransitemlist_impl(&t, icopyitemlist_impl(hole, nullptr)), target, 29900);
    clearmsg();
    undorecordnode(doc, target);
    // The place has to be cleared before the loop below adds the copied carriers, or they would be
    // cleared along with the old ones. The hole is looked up again by point instead of through the
    // earlier pointer.
    clearcarriersinhole(doc, findlowerholeat(doc, moved), true);
  }
  // Looked up again because a hole may have been added since the first lookup. It is null when the
  // hole itself could not be made, and the loop then merely frees the collected carriers.
  zitemtree* carry = target != nullptr ? pathnode(doc, ":FSTRIP:CARRY") : nullptr;
  for (zitem*& items : carriers) {
    int index = 0;
    const int number = carry != nullptr ? tenstepnumber(carry, &index) : 0;
    char name[16];
    std::snprintf(name, sizeof name, "C%d", index);
    zitemtree* c = carry != nullptr ? addboardsection(carry, name, number, kBoardClassGroup) : nullptr;
    if (c != nullptr) {
      insertitems(doc, itransitemlist_impl(&t, items), c, 29900);
      // The section has taken the items. Clearing the entry, which is a reference into the vector,
      // keeps the shared delete below from freeing them a second time.
      items = nullptr;
      clearmsg();
      undorecordnode(doc, c);
    }
    idelitemlist_impl(&items);
  }
  idelitemlist_impl(&hole);
}

// The modifiers crossing the source copied by the transform; those crossing
// the target place instead make way.
void repeatmodifiers(zdoc_tag* doc, zitemtree* source, const ztransform_tag& t, zitemtree* target) {
  zitemtree* mods = pathnode(doc, ":FSTRIP:MOD");
  if (mods == nullptr || source == nullptr) return;
  std::vector<zitem*> copies;
  std::vector<int> doomed;
  // This walk only sorts: modifiers crossing the source are copied, those crossing just the target
  // are noted for deletion. One that crosses both is copied and kept. Changes wait until the walk
  // is over.
  foreachsectionentry(mods, [&](zitemtree* m) {
    if (m->header == nullptr) return;
    if (boxesoverlap(&m->extent, &source->extent, 0.005f) && treesintersect(m, source))
      copies.push_back(linesof(m));
    else if (target != nullptr && boxesoverlap(&m->extent, &target->extent, 0.005f) && treesintersect(m, target))
      doomed.push_back(m->firstnum);
  });
  for (int n : doomed) {
    // Modifiers are remembered by number and searched for afresh each time, since every deletion
    // changes the section and a pointer kept from the first walk might no longer hold.
    zitemtree* m = nullptr;
    foreachsectionentry(mods, [&](zitemtree* e) {
      if (e->header != nullptr && e->firstnum == n) m = e;
    });
    if (m == nullptr) continue;
    undosavesection(doc, m);
    deleteitembynum(mods, n);
    clearmsg();
  }
  for (zitem*& items : copies) {
    const int number = lastitemnum(mods) + 1;
    char name[16];
    std::snprintf(name, sizeof name, "M%d", number);
    if (zitemtree* s = addboardsection(mods, name, number, kBoardClassGroup)) {
      insertitems(doc, itransitemlist_impl(&t, items), s, 29900);
      items = nullptr;
      clearmsg();
      undorecordnode(doc, s);
    }
    idelitemlist_impl(&items);
  }
}

void repeatintoholes(zdoc_tag* doc, zcoord_tag point, int count, int shapekind, bool merged);
}  // namespace

bool findregionat(zdoc_tag* doc, zcoord_tag point, bool forrepeat, zitem** outline, bool* insideregion) {
  *outline = nullptr;
  *insideregion = false;
  zpathlist* regions = getwasteregions(doc, forrepeat ? 2 : 3, 0.0f);
  clearmsg();
  int count = 0;
  for (const zpathlist* r = regions; r != nullptr; r = r->next) ++count;
  // At least two regions are needed; with one or none the outline stays null and the caller gets
  // false.
  if (count < 2) {
    freepathlist(&regions);
    return false;
  }
  // The region holding the point, else the nearest.
  const zpathlist* best = nullptr;
  // Starts above any real distance. A region holding the point scores 0 and ends the search;
  // otherwise the smallest distance wins, so 3.0 and 1.2 pick the second. On a tie the earlier
  // region stays, because the comparison is strict.
  float bestd = 1e30f;
  for (const zpathlist* r = regions; r != nullptr && bestd > 0.0f; r = r->next) {
    if (r->items == nullptr) continue;
    const zsize_tag& e = r->extent;
    float d = 0.0f;
    if (point.x >= e.xmin && point.x <= e.xmax && point.y >= e.ymin && point.y <= e.ymax) {
      zitemtree* t = nullptr;
      treeadditems(doc, icopyitemlist_impl(r->items, nullptr), 0, &t);
      // Being within the box isn't enough: in an L-shaped region the point may lie in the notch.
      // Such a point is measured against the lines like one outside the box.
      const bool in = t != nullptr && pointinloop(&point, t, 0.005f) < 2;
      if (t != nullptr) ideletetree_impl(&t);
      clearmsg();
      d = in ? 0.0f : idistfromlines_impl(point, r->items);
    } else {
      d = idistfromlines_impl(point, r->items);
    }
    if (d < bestd) {
      bestd = d;
      best = r;
    }
  }
  if (best != nullptr) {
    *outline = icopyitemlist_impl(best->items, nullptr);
    // The region counts as inside when the die has an extent and the region's box doesn't reach
    // past it. Any other region is extended along the die and closed again, so its outline can
    // differ from the waste region found.
    zitem* die = collectdieitems(doc, "1", nullptr);
    clearmsg();
    zsize_tag de{};
    itemlistextent(die, &de);
    idelitemlist_impl(&die);
    *insideregion = !isextentempty(&de) && !reachespast(best->extent, de);
    if (!*insideregion) {
      extendalongdie(doc, outline);
      mergeandclose(outline, 0.005f, 0);
      clearmsg();
    }
  }
  freepathlist(&regions);
  return *outline != nullptr;
}

namespace {

// The tree of a copy of the items; none when they make none.
zitemtree* treeof(zdoc_tag* doc, const zitem* items) {
  zitemtree* t = nullptr;
  treeadditems(doc, icopyitemlist_impl(items, nullptr), 0, &t);
  clearmsg();
  return t;
}

// The male elements over the outline go.
void clearmaleover(zdoc_tag* doc, const zitem* outline) {
  clearmaleelementsinlist(doc, false, outline);
  clearmsg();
}

// The positions of a whole die-edge region along the die.
void initrepeatfromregion(zdoc_tag* doc, const zitem* outline, zrepeatquery* q) {
  initrepeatquery(doc, 5, q);
  q->count = 1;
  q->reference = {0.0f, 0.0f};
  q->leastedge = q->greatestedge = 0.0f;
  // The query gets its own copy, so the outline stays with the caller, who must still release the
  // query with freerepeatquery.
  q->edgereference = icopyitemlist_impl(outline, nullptr);
  itemlistextent(outline, &q->extent);
}

// The tooling of an inside region at the die edge, repeated onto the
// region's congruent places along the die.
int insideedgetooling(zdoc_tag* doc, zbritune* britune, zcoord_tag point, int repeatcount, int shapekind,
                      zitem** outline, const zlowerboardparams& lp) {
  // The old male elements go first, so the new tooling doesn't land on top of them.
  clearmaleover(doc, *outline);
  if (shapekind == 2) {
    // The region's female hole gets its carriers again.
    zitem* hole = std::fabs(lp.holeoffset) > 0.005f ? offsetchaincopy(lp.holeoffset, 1, 1, *outline)
                                                  : icopyitemlist_impl(*outline, nullptr);
    clearmsg();
    for (zitem* it = hole; it != nullptr; it = it->next) ashdr(it)->typecode = kRuleBoardHole;
    if (zitemtree* t = hole != nullptr ? treeof(doc, hole) : nullptr) {
      // Carriers already in the hole are removed before new ones are made; otherwise a second run
      // would double them.
      clearcarriersinhole(doc, t, false);
      makecarriers(doc, t, nullptr, false, &lp);
      ideletetree_impl(&t);
    }
    idelitemlist_impl(&hole);
    clearmsg();
  }
  // The outline is passed by address and may be changed here, so this comes before the tooling,
  // the repeat query and the source tree, which all have to work from the same shape.
  applyfemalemodifiers(doc, 0, outline);
  const int status = makeregiontooling(doc, britune, false, *outline, &point, 0);
  if (repeatcount <= 0 || status <= 0) return status;
  zrepeatquery q{};
  initrepeatquery(doc, 5, &q);
  addtorepeatquery(*outline, &q);
  zrepeatnode* places = getrepeatpositions(&q, repeatcount, 0);
  freerepeatquery(&q);
  zitemtree* source = treeof(doc, *outline);
  for (zrepeatnode* n = places; n != nullptr && source != nullptr; n = n->next) {
    if (transisidentitytol(&n->transform)) continue;
    zitem* moved = itransitemlist_impl(&n->transform, icopyitemlist_impl(*outline, nullptr));
    // A mirroring transform turns the direction of the outline around; reversing the list restores
    // it. The same is done wherever outlines are moved in this file's repeats.
    if (transmirrors(&n->transform)) reverseitemlist(&moved);
    if (zitemtree* target = treeof(doc, moved)) {
      repeatholetooling(doc, source, point, n->transform, true, target);
      ideletetree_impl(&target);
    }
    idelitemlist_impl(&moved);
  }
  if (source != nullptr) ideletetree_impl(&source);
  freerepeatnodes(&places);
  clearmsg();
  return status;
}

// The tooling of an outer region at the die edge at its own place and at
// the region's places along the die.
int outeredgetooling(zdoc_tag* doc, zbritune* britune, int repeatcount, int shapekind, int edgekind,
                     zitem** outline) {
  if (edgekind == 0 || edgekind == 2) {
    // Pins along the edge, or every kind, need pin kinds; without them
    // nothing is touched.
    float spacing = 0.0f;
    zpinkind* pins = nullptr;
    const int count = readpinkinds(doc, true, &spacing, &pins);
    freepinkinds(pins, count);
    clearmsg();
    // Shape kinds above 2 go on even without pin kinds, because their edge kind is replaced
    // further down.
    if (count == 0 && shapekind <= 2) return -10;
  }
  fitouterregion(doc, edgekind, outline);
  // The fit above still uses the edge kind passed in; from here shape kind 3 becomes edge kind 4,
  // 4 becomes 5, and so on.
  if (shapekind > 2) edgekind = shapekind + 1;
  zrepeatquery q{};
  initrepeatfromregion(doc, *outline, &q);
  zrepeatnode* places = repeatcount > 0 ? getrepeatpositions(&q, repeatcount, 1) : nullptr;
  freerepeatquery(&q);
  // The region's own place comes first; the repeats list it among theirs.
  std::vector<ztransform_tag> at{ztransform_tag{0, 0, 1, 0, 0, 1}};
  for (zrepeatnode* n = places; n != nullptr; n = n->next)
    if (!transisidentitytol(&n->transform)) at.push_back(n->transform);
  freerepeatnodes(&places);
  int status = 0;
  for (size_t k = 0; k < at.size(); ++k) {
    zitem* copy = itransitemlist_impl(&at[k], icopyitemlist_impl(*outline, nullptr));
    if (transmirrors(&at[k])) reverseitemlist(&copy);
    clearmaleover(doc, copy);
    const int r = makeedgetooling(doc, britune, edgekind, copy);
    // The result reported is that of the region's own place, which is first in the list; a failure
    // at a repeated place doesn't alter it.
    if (k == 0) status = r;
    if (shapekind == 2 && r == 1) {
      // The inside regions beside it along the die get their tooling too.
      zpathlist* beside = adjacentwasteregions(doc, copy);
      clearmsg();
      for (zpathlist* b = beside; b != nullptr; b = b->next)
        if (b->items != nullptr) makeregiontooling(doc, britune, false, b->items, nullptr, 0);
      freepathlist(&beside);
    }
    idelitemlist_impl(&copy);
  }
  clearmsg();
  return status;
}

}  // namespace

// A positive side from findedgeregion sends the work to the die-edge functions, anything else to
// the female hole under the point. Shape kind 2 makes the female hole too, before the male
// tooling. Returns the status of the tooling at the point itself, 0 when nothing is found there,
// or a negative code such as -18 when neither strip setting is at least 1.
int MakeUpperHole(zdoc_tag* doc, zview_tag* view, zbritune* britune, zcoord_tag* point, int repeatCount,
                  int shapeKind) {
  if (doc == nullptr || point == nullptr) return 0;
  isetcurrdocview(doc, view);
  zitem* edgeregion = nullptr;
  int index = 0;
  const int side = findedgeregion(doc, *point, &edgeregion, &index);
  idelitemlist_impl(&edgeregion);
  clearmsg();
  zlowerboardparams lp{};
  getlowerboardparams(doc, &lp, false);
  clearmsg();
  int status = 0;
  zitem* outline = nullptr;
  bool insideregion = false;
  int edgekind = 0;
  bool proceed = true;
  if (side > 0) {
    if (lp.stripback < 1 && lp.stripsides < 1) {
      status = -18;
      proceed = false;
    } else {
      edgekind = shapeKind < 3 ? stripvars::whole(doc, "MSTRP.AUTO.EXT.ETYP") : 1;
      proceed = findregionat(doc, *point, false, &outline, &insideregion);
    }
  }
  // The female hole made first: its maker leaves its undo step open for
  // the male tooling to join.
  int carriers = 0, merged = 0;
  bool opened = false;
  if (proceed && shapeKind == 2) {
    // Records whether a step was open beforehand, so that only one opened by the maker is joined
    // and closed below; a step that belonged to the caller is not mistaken for it.
    const bool wasopen = doc->undo.stepopen != 0;
    status = makelowerholeat(doc, view, *point, !insideregion, repeatCount, &carriers, &merged);
    clearmsg();
    // A failure after the maker opened its step still closes it.
    opened = !wasopen && doc->undo.stepopen != 0;
    proceed = status >= 1;
  } else if (proceed) {
    status = 1;
  }
  // Looked up only now, since with shape kind 2 the hole may have been made a moment ago. If there
  // is still none, kind 2 keeps the maker's status and the other kinds report 0.
  zitemtree* hole = proceed && side <= 0 ? findlowerholeat(doc, *point) : nullptr;
  if (proceed && side <= 0 && hole == nullptr) {
    proceed = false;
    if (shapeKind != 2) status = 0;
  }
  if (proceed) {
    if (!opened) openundostep(doc);
    opened = true;
    if (side <= 0) {
      clearholeeffects(doc, hole, *point, 2, shapeKind == 1 || merged > 0);
      // With carriers the hole is tooled as a whole, without them only at the point. It is looked
      // up again because clearholeeffects ran in between.
      if (shapeKind == 2 && carriers > 0) {
        zcoord_tag first{};
        hole = findlowerholeat(doc, *point);
        status = hole != nullptr ? makeholetooling(doc, britune, hole, &first) : 0;
      } else {
        status = maketoolingatpoint(doc, britune, *point, shapeKind, shapeKind == 1 || merged > 0);
      }
      if (repeatCount > 0 && status > 0) repeatintoholes(doc, *point, repeatCount, shapeKind, merged > 0);
    } else if (insideregion) {
      status = insideedgetooling(doc, britune, *point, repeatCount, shapeKind, &outline, lp);
    } else {
      status = outeredgetooling(doc, britune, repeatCount, shapeKind, edgekind, &outline);
    }
  }
  if (opened) endundostep(doc);
  idelitemlist_impl(&outline);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return status;
}

namespace {

// The tooling made in the hole under the point repeated into the female
// holes standing at its congruent places (a place without one gets none).
void repeatintoholes(zdoc_tag* doc, zcoord_tag point, int count, int shapekind, bool merged) {
  zitemtree* hole = findlowerholeat(doc, point);
  if (hole == nullptr) return;
  zsize_tag e = hole->extent;
  if (shapekind != 2) {
    // Tooling made at a point covers the opening there only.
    zitem* opening = makemalepathat(doc, hole, point, 0);
    clearmsg();
    if (opening != nullptr) itemlistextent(opening, &e);
    idelitemlist_impl(&opening);
    // Pulls the box in by 0.01 on each side, so 2.00 to 5.00 becomes 2.01 to 4.99 and merely
    // touching its border doesn't count as reaching into the opening.
    e = {e.xmin + 0.01f, e.xmax - 0.01f, e.ymin + 0.01f, e.ymax - 0.01f};
  }
  // The hole is remembered by its path and resolved again on each pass, because tooling added for
  // one place can move nodes and leave the pointer stale.
  const std::string path = pathof(hole);
  // One more than asked for, since the hole's own place is among the results and is skipped: for 3
  // repeats 4 placements are requested.
  zitemgroup* places = congruentplacements(doc, hole, 1, &e, count + 1, &point);
  clearmsg();
  for (zitemgroup* g = places; g != nullptr; g = g->next) {
    if (transisidentitytol(&g->transform) || g->items == nullptr) continue;
    zitemtree* placed = treeof(doc, g->items);
    zitemtree* there = placed != nullptr ? lowerholecontaining(doc, placed) : nullptr;
    if (placed != nullptr) ideletetree_impl(&placed);
    zitemtree* source = pathnode(doc, path.c_str());
    if (there != nullptr && source != nullptr)
      repeatholetooling(doc, source, point, g->transform, shapekind != 2 || merged, there);
  }
  freeitemgroups(places);
}

// The tooling of the female hole or die-edge region under the point
// repeated onto its congruent places; the first repeat opens an undo step
// and the last closes it.
int repeatplaces(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count, int female, int male) {
  // Both branches below fill the same two things, a source tree and a list of transforms, so that
  // one loop can serve holes and die-edge regions alike. Each early return comes before an undo
  // step is opened.
  zitemtree* source = nullptr;
  zrepeatnode* repeats = nullptr;
  if (zitemtree* hole = findlowerholeat(doc, *point)) {
    // What is copied is the male opening at the point, not the whole hole:
    // a hole its carriers divide has one opening per piece.
    zitem* items = makemalepathat(doc, hole, *point, 0);
    clearmsg();
    source = treeof(doc, items);
    idelitemlist_impl(&items);
    if (source == nullptr) return 0;
    const zsize_tag& e = source->extent;
    const zsize_tag inner{e.xmin + 0.1f, e.xmax - 0.1f, e.ymin + 0.1f, e.ymax - 0.1f};
    // The other holes of the same shape, and the places on congruent
    // one-ups that have none yet, never mirrored; the own place comes first
    // and is skipped.
    zitemgroup* places = congruentplacements(doc, hole, 1, &inner, count > 0 ? count + 1 : 1000, nullptr);
    clearmsg();
    zrepeatnode** tail = &repeats;
    for (zitemgroup* g = places; g != nullptr; g = g->next) {
      *tail = new zrepeatnode{nullptr, nullptr, g->transform, 3, nullptr};
      tail = &(*tail)->next;
    }
    freeitemgroups(places);
  } else {
    zitem* region = nullptr;
    int index = 0;
    const int side = findedgeregion(doc, *point, &region, &index);
    clearmsg();
    if (side <= 0 || region == nullptr) {
      idelitemlist_impl(&region);
      return 0;
    }
    zitem* outline = nullptr;
    bool inside = false;
    // When no waste region can be found, the edge region itself serves as the outline, and it is
    // then treated as an outer one.
    if (!findregionat(doc, *point, true, &outline, &inside)) outline = icopyitemlist_impl(region, nullptr);
    if (inside) {
      zrepeatquery q{};
      initrepeatquery(doc, 5, &q);
      addtorepeatquery(outline, &q);
      repeats = getrepeatpositions(&q, count, 0);
      freerepeatquery(&q);
    } else {
      repeats = repeatalongdie(doc, *point, region, count);
    }
    clearmsg();
    source = treeof(doc, outline);
    idelitemlist_impl(&outline);
    idelitemlist_impl(&region);
    if (source == nullptr) {
      freerepeatnodes(&repeats);
      return 0;
    }
  }
  bool opened = false;
  int made = 0;
  for (zrepeatnode* n = repeats; n != nullptr; n = n->next) {
    if (transisidentitytol(&n->transform)) continue;
    if (count > 0 && made >= count) break;
    // The step is opened at the first place that is really used, so a call that finds no places
    // leaves no empty step behind.
    if (!opened) {
      isetcurrdocview(doc, view);
      beginundostep(doc);
      openundostep(doc);
      opened = true;
    }
    zcoord_tag moved{};
    transpoint(point->x, point->y, &n->transform, &moved);
    // Also true when neither point lies over a female hole, since both lookups then give null.
    const bool same = findlowerholeat(doc, *point) == findlowerholeat(doc, moved);
    zitem* copy = itransitemlist_impl(&n->transform, sectiontreelines(source));
    if (transmirrors(&n->transform)) reverseitemlist(&copy);
    zitemtree* target = treeof(doc, copy);
    idelitemlist_impl(&copy);
    // Clearing comes before anything is copied, so it can't remove the new tooling. The female
    // hole and its modifiers follow, and the male tooling comes last.
    if (male != 0) clearholeeffects(doc, target, moved, same ? 1 : (female != 0 ? 4 : 2), false);
    if (female != 0) {
      repeatfemalehole(doc, *point, n->transform);
      repeatmodifiers(doc, source, n->transform, target);
    }
    if (male != 0) repeatholetooling(doc, source, *point, n->transform, false, target);
    if (target != nullptr) ideletetree_impl(&target);
    ++made;
  }
  freerepeatnodes(&repeats);
  ideletetree_impl(&source);
  if (opened) {
    endundostep(doc);
    clearmsg();
    isetcurrdocview(nullptr, nullptr);
  }
  return made > 0 ? 1 : 0;
}

}  // namespace

// Female and male are flags for what gets copied, and a count above 0 limits the number of places.
// The result is 1 if at least one place was handled and 0 otherwise, not the number of places.
int RepeatUpperHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count, int female, int male) {
  if (doc == nullptr || point == nullptr) return 0;
  return repeatplaces(doc, view, point, count, female, male);
}
