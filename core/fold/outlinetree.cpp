// Filters and the outline tree of the conversion to 3D.
#include "core/fold/outlinetree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/extralines.h"
#include "core/fold/unfolded.h"
#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

constexpr float kFoldEndTol = 0.015f;
constexpr float kShortest = 0.005f;
constexpr float kFullSweep = 6.2831755f;

const char* const kSolidClasses = "0,19..21,100..899,991..";
const char* const kDesignClasses = "0..2,8,12,17,23..25,100..899,908..909,991..";
const char* const kOutlineClasses = "0..2,100..";
const char* const kOutlineRules = "1..6,8..9,15,100,108..109,205..206,223..224,251..256,261";

// A radius of -1 marks a straight item, which the radius tests below rely on. Centre and sweep are
// zeroed so that nothing of a former arc stays behind.
void straight(zgeomline* g, zcoord_tag p, zcoord_tag q) {
  g->radius = -1.0f;
  g->startx = p.x;
  g->starty = p.y;
  g->endx = q.x;
  g->endy = q.y;
  g->centrex = 0.0f;
  g->centrey = 0.0f;
  g->sweep = 0.0f;
  g->length = std::hypot(q.x - p.x, q.y - p.y);
}

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

// An overlay number of the variable: x stands for item int(100 x + 0.1).
// An entry of the list is read up to its 131st character.
constexpr size_t kOverlayEntryMax = 131;

// The number is copied out because the text goes on behind it: for "3..5" strtod would otherwise
// take the first dot along. The copy must be used up entirely, so "3x" is refused. The 0.1 makes
// up for binary fractions: 100 * 0.29 comes out just under 29, and the floor alone would give 28.
bool overlaynumber(const char* text, size_t n, int* out) {
  if (n == 0 || n > kOverlayEntryMax) return false;
  char buf[kOverlayEntryMax + 1];
  std::memcpy(buf, text, n);
  buf[n] = '\0';
  char* end = nullptr;
  const double v = std::strtod(buf, &end);
  if (end != buf + n || !std::isfinite(v)) return false;
  const double item = std::floor(100.0 * v + 0.1);
  *out = item < 0.0 ? 0 : (item > kSelOpenEnd ? kSelOpenEnd : static_cast<int>(item));
  return true;
}

void pushblock(zseldata* filter, zselblock* block) {
  if (block == nullptr) return;
  zselblock** slot = &filter->blocks;
  while (*slot != nullptr) slot = &(*slot)->nextblock;
  *slot = block;
}

// The item ends of the outline list, in cells of a grid, so that the cut
// ends near a fold end are found without walking the whole list.
struct zendgrid {
  // Much wider than the fold-end tolerance of 0.015, so an end within reach of a point is filed in
  // the point's cell or one of the eight round it, also after a small pull has carried it over a
  // cell border.
  static constexpr float kCell = 0.5f;
  std::unordered_map<int64_t, std::vector<zitem*>, zcellhash> cells;
  static bool cellof(float x, float y, int64_t* cx, int64_t* cy) {
    // Coordinates below 1e9 give cell numbers below 2e9, which fit the 32 bits key() has for each.
    // Written as negated comparisons so that a coordinate that is not a number is refused as well.
    if (!(std::fabs(x) < 1e9f) || !(std::fabs(y) < 1e9f)) return false;
    *cx = static_cast<int64_t>(std::floor(x / kCell));
    *cy = static_cast<int64_t>(std::floor(y / kCell));
    return true;
  }
  static int64_t key(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); }
  void add(zitem* i, float x, float y) {
    int64_t cx = 0, cy = 0;
    if (cellof(x, y, &cx, &cy)) {
      std::vector<zitem*>& v = cells[key(cx, cy)];
      // Both ends of an item can fall into one cell. They are added one after the other, so
      // comparing with the last entry is enough to file the item once.
      if (v.empty() || v.back() != i) v.push_back(i);
    }
  }
  template <class F>
  void near(zcoord_tag p, F&& visit) const {
    int64_t cx = 0, cy = 0;
    if (!cellof(p.x, p.y, &cx, &cy)) return;
    // An item whose ends lie in two of the nine cells would come up twice; this keeps it to one
    // visit per call.
    std::vector<zitem*> seen;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = cells.find(key(cx + dx, cy + dy));
        if (it == cells.end()) continue;
        for (zitem* i : it->second) {
          bool again = false;
          for (zitem* s : seen) again = again || s == i;
          if (again) continue;
          seen.push_back(i);
          visit(i);
        }
      }
  }
};

// Cut ends within the fold-end tolerance of a fold end are pulled onto it:
// a cut drawn up to a crease end by eye would leave a gap faces leak round.
bool snaptofoldends(zitem* outline, const zitem* foldends) {
  zendgrid grid;
  for (zitem* i = outline; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zlineitem* l = asline(i);
    if (isfoldtype(l->typecode) != 0) continue;
    const zgeomline& g = l->geom;
    // Items of length 1 or less and arcs of radius 4 or less are not filed and so are never
    // pulled. Straight items pass by their negative radius.
    if (!(g.length > 1.0f) || !(g.radius < 0.0f || g.radius > 4.0f)) continue;
    grid.add(i, g.startx, g.starty);
    grid.add(i, g.endx, g.endy);
  }
  bool moved = false;
  for (const zitem* f = foldends; f != nullptr; f = f->next) {
    // The type is not tested here, so foldends must hold ITEM_LINE items only, as makeoutlinetree
    // sees to.
    const zgeomline& fg = asline(f)->geom;
    for (const zcoord_tag e : {zcoord_tag{fg.startx, fg.starty}, zcoord_tag{fg.endx, fg.endy}}) {
      grid.near(e, [&](zitem* i) {
        zgeomline& g = asline(i)->geom;
        const float ds = std::hypot(g.startx - e.x, g.starty - e.y);
        const float de = std::hypot(g.endx - e.x, g.endy - e.y);
        if (!(ds < kFoldEndTol) && !(de < kFoldEndTol)) return;
        // One end exactly on the fold end is enough to leave the item alone; its other end is then
        // not drawn onto the same point.
        if (ds == 0.0f || de == 0.0f) return;  // already there
        // Side 2 is the start and side 1 the end. For a fold end at (10, 0) and a cut from (0, 0)
        // to (10.01, 0), ds is 10 and de 0.01, so the cut's end goes to (10, 0).
        setitemend(ds < de ? 2 : 1, &e, i);
        moved = true;
      });
    }
  }
  return moved;
}

void dropshortitems(zitem** list) {
  zitem** slot = list;
  while (*slot != nullptr) {
    // The negated comparison also drops an item whose length is not a number. After a deletion the
    // slot is looked at again, so that two short items in a row both go.
    if (isline(*slot) && !(asline(*slot)->geom.length >= kShortest)) {
      delitemfromlist(list, slot);
    } else {
      slot = &(*slot)->next;
    }
  }
}

}  // namespace

void getoverlayfilter(zdoc_tag* design, int printitem, zseldata* filter) {
  if (filter == nullptr) return;
  // One zeroed character more than the size asked for keeps the text terminated when it fills the
  // whole size.
  char text[kVarTextSize + 1] = {};
  const bool given = design != nullptr && gettextvarbyname(design, "STATE.OVSON$", text, kVarTextSize) != 0;
  if (!given || text[0] == '\0') {
    printoverlayfilter(design, printitem, filter);
    return;
  }
  idelseldata_impl(filter);
  isetallselect_impl(filter);
  const char* p = text;
  while (*p != '\0') {
    while (*p == ',' || *p == ' ') ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != ',' && *p != ' ') ++p;
    const char* end = p - start > static_cast<long>(kOverlayEntryMax) ? start + kOverlayEntryMax : p;
    const char* dots = nullptr;
    for (const char* q = start; q + 1 < end; ++q)
      if (q[0] == '.' && q[1] == '.') {
        dots = q;
        break;
      }
    int from = 0, to = 0;
    if (dots == nullptr) {
      // An entry that does not parse is skipped by itself; the ones after it still count.
      if (!overlaynumber(start, static_cast<size_t>(end - start), &from)) continue;
      to = from;
    } else {
      // Either side of the dots may be left out: "2..3" gives items 200 to 300, "..3" gives 0 to
      // 300, "2.." gives 200 to the open end, and ".." alone is skipped.
      const bool low = dots > start, high = dots + 2 < end;
      if (!low && !high) continue;
      if (low && !overlaynumber(start, static_cast<size_t>(dots - start), &from)) continue;
      if (high && !overlaynumber(dots + 2, static_cast<size_t>(end - dots - 2), &to)) continue;
      if (!low) from = 0;
      if (!high) to = kSelOpenEnd;
    }
    appendselrange(filter, SELK_ITEMS, from, to);
  }
}

void makeunfoldedfilter(zdoc_tag* design, zseldata* context, int mode, zseldata* filter) {
  if (filter == nullptr) return;
  idelseldata_impl(filter);
  isetallselect_impl(filter);
  pushblock(filter, parserangetext(mode != 0 ? kSolidClasses : kDesignClasses, SELK_CLASSES));
  selectoutlineitems(design, context, mode, filter);
}

// A long flat arc becomes three items in the same place of the list: a straight piece over its
// first 3 units, an arc, and a straight piece over its last 3. With radius 200 and length 20 the
// arc left in the middle is about 14 long. The outer end points stay exactly where they were, so
// neighbours still meet them. Arcs of radius 100 or less, lengths of 10 or less and full circles
// are left as they are.
void straightenarcends(zitem* item) {
  if (!isline(item)) return;
  zlineitem* arc = asline(item);
  // Taken by value, because arc->geom is overwritten with the first piece while the old end point
  // is still needed for the last.
  const zgeomline g = arc->geom;
  if (!(g.radius >= 0.0f) || !(g.radius > 100.0f) || !(g.length > 10.0f) || isfullcircle(item)) return;
  zcoord_tag p{}, q{}, m{};
  ipointonline_impl(&g, 3.0f, &p);
  ipointonline_impl(&g, g.length - 3.0f, &q);
  ipointonline_impl(&g, g.length * 0.5f, &m);
  zitem* middle = icopyitem_impl(item);
  zitem* last = icopyitem_impl(item);
  arc3points(&p, &m, &q, &asline(middle)->geom);
  straight(&arc->geom, {g.startx, g.starty}, p);
  straight(&asline(last)->geom, q, {g.endx, g.endy});
  last->next = item->next;
  middle->next = last;
  item->next = middle;
}

// A closed circle starts and ends at one point; cut at its middle it becomes two arcs with
// distinct ends. A circle of radius 10, about 62.83 long, gives two halves of 31.42, each with
// half the sweep and the same turning sense.
void splitfullcircles(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zgeomline& g = asline(i)->geom;
    if (!(g.radius > 0.0f) || !(std::fabs(g.sweep) > kFullSweep)) continue;
    zcoord_tag m{};
    ipointonline_impl(&g, g.length * 0.5f, &m);
    zitem* second = icopyitem_impl(i);
    zgeomline& h = asline(second)->geom;
    // Only the joint is written: the first half keeps its start, and the copy already holds the
    // old end.
    g.endx = h.startx = m.x;
    g.endy = h.starty = m.y;
    g.sweep *= 0.5f;
    h.sweep = g.sweep;
    g.length *= 0.5f;
    h.length = g.length;
    second->next = i->next;
    i->next = second;
    // Steps over the half just inserted.
    i = second;
  }
}

// Collects the section's outline items by a search, with copies of its fold lines kept aside as
// snapping targets, and hands both to outlinetreeof. Each item found is either freed or chained
// into the outline; the fold copies are freed here once the tree is built.
zitemtree* makeoutlinetree(zdoc_tag* design, zitemtree* section) {
  if (design == nullptr || section == nullptr) return nullptr;
  zseldata filter{};
  iinitseldata_impl(&filter);
  clearselflags(&filter);
  filter.kindflags[SELF_STRAIGHT] = filter.kindflags[SELF_ARC] = filter.kindflags[SELF_BEZIER] = 1;
  pushblock(&filter, parserangetext(kOutlineClasses, SELK_CLASSES));
  pushblock(&filter, parserangetext(kOutlineRules, SELK_GENTYPES));
  zenviron env{};
  initenviron(design, section, &env);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zitem* outline = nullptr;
  zitem* tail = nullptr;
  zitem* foldends = nullptr;
  zitem* foldtail = nullptr;
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, &identity, 1, &s);
  while (s != nullptr) {
    zitem* item = nullptr;
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
      ideleteitem_impl(&item);
      continue;
    }
    item->next = nullptr;
    if (item->type == ITEM_LINE && isfoldtype(asline(item)->typecode) != 0 && asline(item)->geom.length > kFoldEndTol) {
      // Copied before straightenarcends so that each fold gives one target with its two true ends.
      // The inner joints of the three pieces must not attract cuts.
      zitem* copy = icopyitem_impl(item);
      copy->next = nullptr;
      appenditemtail(copy, &foldends, &foldtail);
      straightenarcends(item);
    }
    // The item may have become a chain of three. The next pointer is saved first because each
    // piece is unlinked before it is appended.
    while (item != nullptr) {
      zitem* next = item->next;
      item->next = nullptr;
      appenditemtail(item, &outline, &tail);
      item = next;
    }
  }
  idelseldata_impl(&filter);
  // Has to come before the tree is built: splitting and snapping in outlinetreeof pass over
  // whatever is not ITEM_LINE.
  expandbeziers(design, &outline);
  zitemtree* tree = outlinetreeof(getcurdoc(), &outline, foldends);
  idelitemlist_impl(&foldends);
  return tree;
}

// Takes over both the outline and the joins and leaves the caller's pointers null, except that a
// null outline pointer has nothing to clear. The fold ends are only read and stay with the caller.
// Null is returned when no outline item is left, and the joins are then freed.
zitemtree* outlinetreeof(zdoc_tag* doc, zitem** outline, const zitem* foldends, zitem** joins) {
  zitem* joined = nullptr;
  if (joins != nullptr) {
    joined = *joins;
    *joins = nullptr;
  }
  if (outline == nullptr) {
    idelitemlist_impl(&joined);
    return nullptr;
  }
  splitfullcircles(*outline);
  // A join line keeps meeting the cut ends it closes wherever they are
  // pulled: both are pulled alike.
  zitem* tail = nullptr;
  // The joins are hung behind the outline for the snapping only. The link is cut again right
  // after, so that dropping short items and building the tree treat them as two lists.
  if (joined != nullptr && *outline != nullptr) {
    lastitem(*outline, &tail);
    tail->next = joined;
  }
  const bool moved = snaptofoldends(*outline != nullptr ? *outline : joined, foldends);
  if (tail != nullptr) tail->next = nullptr;
  // Short items are dropped only when something was pulled; an outline that already fits keeps its
  // tiny pieces.
  if (moved) {
    dropshortitems(outline);
    dropshortitems(&joined);
  }
  // Tested again here because dropping short items can empty the outline.
  if (*outline == nullptr) {
    idelitemlist_impl(&joined);
    return nullptr;
  }
  zitemtree* tree = nullptr;
  treeadditems(doc, *outline, 0, &tree);
  *outline = nullptr;
  addjoinlines(doc, tree, joined);
  return tree;
}

// Puts the join lines into a section of their own under the tree, so they stay apart from the
// drawn outline, and returns that section. The list is taken over in every case: without a tree to
// hold it, it is freed.
zitemtree* addjoinlines(zdoc_tag* doc, zitemtree* tree, zitem* joins) {
  if (joins == nullptr) return nullptr;
  if (tree == nullptr) {
    idelitemlist_impl(&joins);
    return nullptr;
  }
  for (zitem* i = joins; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    // The joins are given rule 1, the code of a cut, while the extra class 2 still tells them from
    // drawn cuts.
    ashdr(i)->typecode = 1;
    setextraclass(i, 2);
    setextramark(i, 0);
  }
  zitemtree* section = nullptr;
  treeadditems(doc, joins, 0, &section);
  if (section == nullptr) return nullptr;
  // Numbered one above the tree's last number, held at 32767, the largest value of a signed 16-bit
  // number.
  addsectionnode(section, "JOINLINES", std::min(tree->lastnum + 1, 32767), tree);
  return section;
}
