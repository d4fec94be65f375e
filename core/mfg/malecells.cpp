/*
 * Divides male waste regions into separate cells, replacing each region in the list by its first
 * cell and inserting the others behind it. A region with an item on the sheet border has an edge
 * cell cut off by offsetting inwards and out again; other regions are split along the strip marks
 * inside them. Both ways rely on tracing a closed path round a point through the region's outline
 * and its lengthened marks. Work is done on copies, and a region's old outline is freed only when
 * its replacement is ready. The slot size is shared by all regions of one run.
 */
#include "core/mfg/malecells.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/followpath.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
// Marks often stop short of the outline, and a path can turn only where items meet, so each mark
// is lengthened by this much at both ends before tracing.
constexpr float kMarkReach = 25.0f;
constexpr int16_t kRuleStripMark = 94;
constexpr int16_t kRuleStripLine = 93;

bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }
// Arcs and straight lines share one item type; a positive radius with a sweep tells them apart.
bool isarc(const zitem* it) {
  return it->type == ITEM_LINE && asline(const_cast<zitem*>(it))->geom.radius > 0.0f &&
         asline(const_cast<zitem*>(it))->geom.sweep != 0.0f;
}
bool ismark(const zitem* it, bool with93) {
  return isrule(it) && (ruleof(it) == kRuleStripMark || (with93 && ruleof(it) == kRuleStripLine));
}

zcoord_tag midpoint(const zitem* it) {
  zcoord_tag m{};
  igetmidpt_impl(it, &m);
  return m;
}

// Copies the lines and Beziers of a tree in tree order and skips other items. The tree keeps its
// own items; the caller owns the copies.
zitem* treecopy(zitemtree* tree) {
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it)) appenditemtail(icopyitem_impl(it), &head, &tail);
  return head;
}

// The items pass into the new tree, so the caller must not free them afterwards. An empty list
// gives no tree, which callers test for.
zitemtree* treeof(zitem* items) {
  zitemtree* t = nullptr;
  if (items != nullptr) treeadditems(getcurdoc(), items, 0, &t);
  return t;
}

void rotate(zcoord_tag* p, float cx, float cy, float angle) {
  // Both differences are taken before p is written, since the new y also needs the old x. A
  // quarter turn about the origin takes (10, 0) to (0, 10).
  const float dx = p->x - cx, dy = p->y - cy;
  const float c = std::cos(angle), s = std::sin(angle);
  p->x = cx + c * dx - s * dy;
  p->y = cy + s * dx + c * dy;
}

// The mark lengthened by the reach at both ends, along its line or circle.
void extendmark(zitem* it) {
  // Beziers keep their length.
  if (it->type != ITEM_LINE) return;
  zgeomline& g = asline(it)->geom;
  if (isarc(it)) {
    // The reach as an angle: at radius 100 it is 0.25, so a sweep of 1 grows to 1.5. The start
    // turns against the sweep and the end with it.
    const float a = kMarkReach / g.radius;
    const float sense = g.sweep > 0.0f ? 1.0f : -1.0f;
    zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    rotate(&s, g.centrex, g.centrey, -sense * a);
    rotate(&e, g.centrex, g.centrey, sense * a);
    g.startx = s.x;
    g.starty = s.y;
    g.endx = e.x;
    g.endy = e.y;
    g.sweep += sense * 2.0f * a;
    if (std::fabs(g.sweep) > 6.2f) g.sweep = sense * 6.2f;
    calcitemlength(it);
    return;
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float len = std::hypot(dx, dy);
  // A line without length has no direction to extend along, and dividing by it would spoil the
  // coordinates.
  if (len <= 0.0f) return;
  // A line from (0, 0) to (10, 0) comes out running from (-25, 0) to (35, 0).
  const float ux = dx / len * kMarkReach, uy = dy / len * kMarkReach;
  g.startx -= ux;
  g.starty -= uy;
  g.endx += ux;
  g.endy += uy;
  calcitemlength(it);
}

bool onborder(zcoord_tag p, const zsize_tag& r) {
  const bool inx = p.x >= r.xmin - kTol && p.x <= r.xmax + kTol;
  const bool iny = p.y >= r.ymin - kTol && p.y <= r.ymax + kTol;
  // Being level with a side is not enough; the point must also lie within that side's span.
  return (inx && (std::fabs(p.y - r.ymin) <= kTol || std::fabs(p.y - r.ymax) <= kTol)) ||
         (iny && (std::fabs(p.x - r.xmin) <= kTol || std::fabs(p.x - r.xmax) <= kTol));
}

// Where the path runs from one mark straight into another, the nearest end
// point of the region's items close beside the first mark is joined to it
// by a connector.
zitem* connectors(const zitem* path, bool with93) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* a = path; a != nullptr; a = a->next) {
    // The path is closed, so its last item is followed by the first.
    const zitem* b = a->next != nullptr ? a->next : path;
    if (b == a || !ismark(a, with93) || !ismark(b, with93) || a->type != ITEM_LINE) continue;
    float best = 0.0f;
    zcoord_tag from{}, to{};
    bool found = false;
    for (const zitem* o = path; o != nullptr; o = o->next) {
      if (ismark(o, with93)) continue;
      zcoord_tag p{};
      itemendpt(o, &p);
      // Onto the mark's line or circle, as far along it as the point lies.
      zcoord_tag foot{};
      float along = 0.0f, off = 0.0f;
      if (!projpointitemdist(a, p, &foot, &along, &off)) continue;
      off = std::fabs(off);
      // The point must lie well along the mark compared with its distance from it: a point 2 away
      // counts only beyond 5 along. The negated form also rejects values that are not numbers.
      if (!(along > 2.0f * off + 1.0f)) continue;
      // The smallest sum of both distances wins; on a tie the earlier item keeps its place.
      if (!found || along + off < best) {
        best = along + off;
        from = p;
        to = foot;
        found = true;
      }
    }
    // Gaps of 5 or more are not bridged, and below the tolerance the point already touches the
    // mark, so neither gets a connector.
    if (!found || std::hypot(from.x - to.x, from.y - to.y) >= 5.0f) continue;
    if (std::hypot(from.x - to.x, from.y - to.y) < kTol) continue;
    zlineitem* c = newlinexy(from.x, from.y, to.x, to.y);
    c->typecode = kRuleStripMark;
    appenditemtail(c, &head, &tail);
  }
  return head;
}

float readslot(zdoc_tag* doc) {
  const float unit = doc != nullptr ? doc->unitscale : 25.4f;
  float v = 0.0f;
  const bool wasok = msgok();
  // A missing or non-finite variable counts as 0 and so gives the minimum below. The message is
  // cleared only if none was set before the call, so an earlier error survives.
  if (getrealvarbyname(doc, "MSTRP.SLOTW", &v) == 0 || !std::isfinite(v)) v = 0.0f;
  if (wasok) clearmsg();
  // Half the slot plus 0.1, at least 5. A slot of 0.5 at a scale of 25.4 gives 6.45, while 0.2
  // gives 2.64 and is raised to 5.
  return std::max(5.0f, v * unit / 2.0f + 0.1f);
}

// Takes ownership of the new items and frees the old outline. Items held by the region's tree go
// with that tree, so the pointer is cleared to avoid freeing them twice. The region is marked
// last, once its items, extent and kind are set.
void setboundary(zdoc_tag* doc, zpathlist* r, zitem* items) {
  if (r->tree != nullptr) {
    ideletetree_impl(&r->tree);
    r->items = nullptr;
  }
  idelitemlist_impl(&r->items);
  r->items = items;
  itemlistextent(items, &r->extent);
  r->kind = WASTE_FEMALE;
  markmaleregion(doc, r);
}

// Returns the new node so that a caller can pass it back as the next position and keep the cells
// in order. The node owns the items.
zpathlist* insertafter(zdoc_tag* doc, zpathlist* at, zitem* items) {
  zpathlist* n = newpathnode();
  n->items = items;
  itemlistextent(items, &n->extent);
  n->kind = WASTE_FEMALE;
  n->next = at->next;
  at->next = n;
  markmaleregion(doc, n);
  return n;
}

// The closed loops of the tree's loop sections, one chain each.
std::vector<zitem*> treeloops(zitemtree* tree) {
  std::vector<zitem*> out;
  foreachsectionentry(tree, [&](zitemtree* n) {
    // Nodes without a header hold no loop of their own, and included sections are left out.
    if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
    if (zitem* c = treecopy(n)) out.push_back(c);
  });
  return out;
}

// a less b, both consumed; none when nothing or everything remains.
zitemtree* subtracted(zitem* a, zitem* b) {
  zitemtree* from = treeof(a);
  zitemtree* cut = treeof(b);
  if (from == nullptr || cut == nullptr) {
    if (from != nullptr) ideletetree_impl(&from);
    if (cut != nullptr) ideletetree_impl(&cut);
    return nullptr;
  }
  // The tree to cut goes first and is consumed; the result is left in the other one, so only that
  // one needs deleting on failure.
  subtractitemtree(kTol, cut, from);
  if (!msgok()) {
    clearmsg();
    ideletetree_impl(&from);
    return nullptr;
  }
  return from;
}

// Separates the sheet edge cell from the rest of the region. The slot size is passed by pointer,
// and any reduction made here also applies to regions handled later. Until setboundary runs the
// region is untouched, so the early returns leave it as it was.
void cutedgeregion(zdoc_tag* doc, zpathlist* r, const zitem* edge, float* s) {
  zitemtree* tree = treeof(icopyitemlist_impl(r->items, nullptr));
  if (tree == nullptr) return;
  const zgeomline& g = asline(const_cast<zitem*>(edge))->geom;
  zcoord_tag m = midpoint(edge);
  zcoord_tag step{};
  if (isarc(edge)) {
    const float dx = g.centrex - m.x, dy = g.centrey - m.y, d = std::hypot(dx, dy);
    const float sense = g.sweep > 0.0f ? 1.0f : -1.0f;
    if (d > 0.0f) step = {sense * dx / d, sense * dy / d};
  } else {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty, d = std::hypot(dx, dy);
    // One unit to the left of the edge's direction: an edge from (0, 0) to (10, 0) gives (0, 1).
    // The arc case above also steps left, towards the centre for a positive sweep and away from it
    // for a negative one.
    if (d > 0.0f) step = {-dy / d, dx / d};
  }
  zitem* cell = getstripcell(doc, tree, {m.x + step.x, m.y + step.y}, false);
  ideletetree_impl(&tree);
  if (cell == nullptr) return;
  const float celllength = listlength(cell);
  zitem* inward = nullptr;
  // The inward offset must keep at least half the cell's length; otherwise the slot shrinks to 0.7
  // of its size and is tried again. Starting at 10, the attempts use 10, 7 and 4.9.
  for (int attempt = 0; attempt < 3; ++attempt) {
    idelitemlist_impl(&inward);
    inward = offsetchaincopy(-*s, 0, 1, cell);
    clearmsg();
    if (inward != nullptr && listlength(inward) >= celllength / 2.0f) break;
    *s *= 0.7f;
  }
  zitem* opened = nullptr;
  bool opening = false;
  if (inward != nullptr && listlength(inward) >= celllength / 2.0f) {
    // Offsetting back out restores the wide parts of the cell but not those too narrow to survive
    // the inward step. The extra 0.3 carries the result slightly past the cell's outline, so the
    // subtraction leaves no slivers along it.
    opened = offsetchaincopy(*s + 0.3f, 1, 1, inward);
    clearmsg();
    opening = opened != nullptr;
  }
  idelitemlist_impl(&inward);
  // If the offsets fail, the whole cell is taken out of the region.
  if (!opening) opened = icopyitemlist_impl(cell, nullptr);
  zitemtree* rest = subtracted(icopyitemlist_impl(r->items, nullptr), opened);
  std::vector<zitem*> pieces = rest != nullptr ? treeloops(rest) : std::vector<zitem*>{};
  if (rest != nullptr) ideletetree_impl(&rest);
  // Nothing remains beside the cell, so there is nothing to separate.
  if (pieces.empty()) {
    idelitemlist_impl(&cell);
    return;
  }
  zitem* boundary = cell;
  if (opening) {
    zitem* all = nullptr;
    for (zitem* p : pieces) iappitemlist_impl(icopyitemlist_impl(p, nullptr), &all);
    // The narrow parts now belong to the pieces, so they are taken out of the cell as well;
    // otherwise they would be covered twice.
    zitemtree* left = subtracted(icopyitemlist_impl(cell, nullptr), all);
    std::vector<zitem*> loops = left != nullptr ? treeloops(left) : std::vector<zitem*>{};
    if (left != nullptr) ideletetree_impl(&left);
    if (!loops.empty()) {
      // The largest remaining loop of the cell is its new boundary.
      size_t best = 0;
      // Areas are compared without sign, since the sign depends on the direction a loop runs in.
      for (size_t k = 1; k < loops.size(); ++k)
        if (std::fabs(calcchainarea(loops[k])) > std::fabs(calcchainarea(loops[best]))) best = k;
      idelitemlist_impl(&cell);
      boundary = loops[best];
      // Cleared so that the loop freeing the unused chains skips the one chosen as boundary.
      loops[best] = nullptr;
    }
    for (zitem*& l : loops) idelitemlist_impl(&l);
  }
  setboundary(doc, r, boundary);
  zpathlist* at = r;
  for (zitem*& p : pieces) {
    // Small scraps are dropped: with a slot of 5, a piece must be longer than 30 to become a
    // region.
    if (listlength(p) > 6.0f * *s) {
      at = insertafter(doc, at, p);
      p = nullptr;
    } else {
      idelitemlist_impl(&p);
    }
  }
}

void cutinteriorregion(zdoc_tag* doc, zpathlist* r) {
  zitemtree* tree = treeof(icopyitemlist_impl(r->items, nullptr));
  if (tree == nullptr) return;
  zcoord_tag points[100];
  const int n = getstripcellpoints(doc, tree, 100, points, false);
  // A single point means that no marks lie in the region, and it then stays whole.
  if (n > 1) {
    std::vector<zitem*> cells;
    for (int k = 0; k < n; ++k)
      if (zitem* c = getstripcell(doc, tree, points[k], false)) cells.push_back(c);
    if (!cells.empty()) {
      // The first cell replaces the region's own outline and the rest follow it in the list. The
      // points came from a separate tree, so freeing the old outline here does not disturb them.
      setboundary(doc, r, cells[0]);
      zpathlist* at = r;
      for (size_t k = 1; k < cells.size(); ++k) at = insertafter(doc, at, cells[k]);
    }
  }
  ideletetree_impl(&tree);
}

}  // namespace

zitem* getstripmarks(zdoc_tag* doc, zitemtree* region, bool with93) {
  const bool wasok = msgok();
  zitem* all = sectionrulelist(doc, ":STRIP", kRuleStripMark);
  if (with93) iappitemlist_impl(sectionrulelist(doc, ":STRIP", kRuleStripLine), &all);
  if (wasok) clearmsg();
  zitem* head = nullptr;
  zitem* tail = nullptr;
  int count = 0;
  while (all != nullptr) {
    zitem* it = all;
    all = it->next;
    it->next = nullptr;
    const zcoord_tag m = midpoint(it);
    // Only a middle strictly inside counts, so a mark lying along the outline is left out and
    // freed.
    if (itemlength(it) > kShortStripMark && pointinloop(&m, region, kTol) == 1) {
      appenditemtail(it, &head, &tail);
      ++count;
    } else {
      ideleteitem_impl(&it);
    }
  }
  // Marks drawn on top of each other would let the path run back along itself; a check for
  // overlaps needs at least two.
  if (count >= 2) {
    checkitemlistoverlap(kTol, &head);
    if (wasok) clearmsg();
  }
  return head;
}

zitem* getstripcell(zdoc_tag* doc, zitemtree* region, zcoord_tag point, bool with93) {
  if (region == nullptr) return nullptr;
  zcoord_tag start = point;
  // A point outside the region or on its outline is replaced by one found inside.
  if (pointinloop(&point, region, kTol) != 1) findinsidepoint(region, &start);
  zitem* items = treecopy(region);
  splitlargearcs(items);
  zitem* marks = getstripmarks(doc, region, with93);
  for (zitem* m = marks; m != nullptr; m = m->next) extendmark(m);
  // Tracing uses up the list it is given, so a second full set is kept for the repeat with
  // connectors. The marks must be copied here, before the originals are joined to the other list.
  zitem* keep = icopyitemlist_impl(items, nullptr);
  iappitemlist_impl(icopyitemlist_impl(marks, nullptr), &keep);
  iappitemlist_impl(marks, &items);
  zitem* path = followclosedpath(&items, start);
  idelitemlist_impl(&items);
  clearmsg();
  if (path != nullptr) {
    if (zitem* joins = connectors(path, with93)) {
      iappitemlist_impl(joins, &keep);
      idelitemlist_impl(&path);
      // Once connectors are found, the second trace replaces the first for good: if it does not
      // close, the result is none.
      path = followclosedpath(&keep, start);
      clearmsg();
      if (path != nullptr) removeretraces(&path);
      clearmsg();
    }
  }
  idelitemlist_impl(&keep);
  return path;
}

zcoord_tag halfwaytocrossing(zcoord_tag p, zcoord_tag q, zitemtree* tree) {
  zgeomline seg{};
  makegeomline(&p, &q, &seg);
  // Without a crossing the far point stands. From (0, 0) towards (20, 0), a crossing at 8 gives
  // (4, 0) and none gives (10, 0).
  zcoord_tag best = q;
  float bestd = std::hypot(q.x - p.x, q.y - p.y);
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag a{}, b{};
    intwithin(&seg, &asline(const_cast<zitem*>(it))->geom, kTol, &count, &a, &b);
    for (int k = 0; k < count && k < 2; ++k) {
      const zcoord_tag c = k == 0 ? a : b;
      const float d = std::hypot(c.x - p.x, c.y - p.y);
      // The start usually lies on a mark that is itself in the tree, so crossings within the
      // tolerance are passed over.
      if (d > kTol && d < bestd) {
        bestd = d;
        best = c;
      }
    }
  }
  return {(p.x + best.x) / 2.0f, (p.y + best.y) / 2.0f};
}

int getstripcellpoints(zdoc_tag* doc, zitemtree* region, int max, zcoord_tag* points, bool with93) {
  if (region == nullptr || max <= 0) return 0;
  zitem* marks = getstripmarks(doc, region, with93);
  if (marks == nullptr) {
    findinsidepoint(region, &points[0]);
    return 1;
  }
  // Going from left to right lets neighbouring marks share the cell between them, so one point per
  // mark is enough after the first.
  sortitemsbystartx(&marks);
  zitem* all = treecopy(region);
  iappitemlist_impl(icopyitemlist_impl(marks, nullptr), &all);
  zitemtree* tree = treeof(all);
  int n = 0;
  bool first = true;
  for (const zitem* m = marks; m != nullptr && n < max; m = m->next) {
    const zcoord_tag mid = midpoint(m);
    // The first mark also gives a point on its left, so three marks yield four points.
    if (first) {
      points[n++] = halfwaytocrossing(mid, {mid.x - 20.0f, mid.y}, tree);
      first = false;
      if (n >= max) break;
    }
    points[n++] = halfwaytocrossing(mid, {mid.x + 20.0f, mid.y}, tree);
  }
  if (tree != nullptr) ideletetree_impl(&tree);
  idelitemlist_impl(&marks);
  return n;
}

const zitem* findsheetedgeitem(const zitem* chain, const zsize_tag& e, const zsize_tag& sheet) {
  const bool reaches = std::fabs(e.xmin - sheet.xmin) <= kTol || std::fabs(e.xmax - sheet.xmax) <= kTol ||
                       std::fabs(e.ymin - sheet.ymin) <= kTol || std::fabs(e.ymax - sheet.ymax) <= kTol;
  // The extent rules out most regions before their items are looked at one by one.
  if (!reaches) return nullptr;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zcoord_tag s{}, t{};
    itemstartpt(it, &s);
    itemendpt(it, &t);
    if (onborder(s, sheet) && onborder(t, sheet)) return it;
  }
  return nullptr;
}

zitemtree* findstripinsection(zdoc_tag* doc, zcoord_tag point) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* stripin = findsection(doc, doc->rootsection, "FSTRIP:STRIPIN");
  zitemtree* found = nullptr;
  foreachsectionentry(stripin, [&](zitemtree* n) {
    if (n->header == nullptr || n->kind == TREE_INCLUDE || n->firstnum > 30000) return;
    const zsize_tag& e = n->extent;
    if (point.x < e.xmin - 0.5f || point.x > e.xmax + 0.5f || point.y < e.ymin - 0.5f || point.y > e.ymax + 0.5f)
      return;
    const int16_t where = pointinloop(&point, n, 0.5f);
    // The search does not stop at a match, so a later section replaces an earlier one.
    if (where == 0 || where == 1) found = n;
  });
  return found;
}

void sortitemsbystartx(zitem** list) {
  std::vector<zitem*> items;
  for (zitem* it = *list; it != nullptr; it = it->next) items.push_back(it);
  // Items with the same start x keep their earlier order. They are gathered in a vector first
  // because relinking overwrites their next pointers.
  std::stable_sort(items.begin(), items.end(), [](const zitem* a, const zitem* b) {
    zcoord_tag pa{}, pb{};
    itemstartpt(a, &pa);
    itemstartpt(b, &pb);
    return pa.x < pb.x;
  });
  *list = nullptr;
  zitem* tail = nullptr;
  for (zitem* it : items) {
    it->next = nullptr;
    appenditemtail(it, list, &tail);
  }
}

void makemalecells(zdoc_tag* doc, zpathlist* regions) {
  if (doc == nullptr || doc->rootsection == nullptr || regions == nullptr) return;
  zsize_tag sheet{};
  const bool wasok = msgok();
  const bool hassheet = getsheetrect(doc, &sheet) != 0;
  zitemtree* male = findsection(doc, doc->rootsection, "MSTRIP");
  if (wasok) clearmsg();
  if (!hassheet || male == nullptr) return;
  float s = readslot(doc);
  // The regions are gathered before any is cut, because cutting inserts new nodes into the same
  // list and they must not be cut again.
  std::vector<zpathlist*> todo;
  for (zpathlist* r = regions; r != nullptr; r = r->next)
    if (r->kind == WASTE_MALE && r->mark == 0 && r->items != nullptr) todo.push_back(r);
  for (zpathlist* r : todo) {
    if (const zitem* edge = findsheetedgeitem(r->items, r->extent, sheet)) cutedgeregion(doc, r, edge, &s);
    else cutinteriorregion(doc, r);
    if (wasok) clearmsg();
  }
}
