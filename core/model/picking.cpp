/*
 * Turns clicks, windows and lassos into entries of a selection, and hands selected items back as
 * copies. A pick gets its environment and filter from selfilterforlevel and buildpickfilter. A
 * window pick then walks the section tree, while a point pick asks finditemnear for one item; both
 * meet in visititem, which decides whether the item, its chain, the group around it or a one-up is
 * entered. The zwalk record carries the state of one pick, above all which groups were already
 * handled. The lasso and line-end searches have their own walks and sort items by which end was
 * met.
 */
#include "core/model/picking.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/chainselect.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/geom/points.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"
#include "core/mfg/oneupflags.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotconvert.h"
#include "korvid/context.h"

namespace {

// itemwindowtest turns down lines with this type code, and a group that holds one fails
// groupwindowtest, so an inside window does not take such a group.
constexpr int kMarkerRule = 99;

// The lasso pointers are borrowed from the window test, so the result must not outlive it.
zselwindow windowof(const zwintest* w) {
  zselwindow s{};
  s.inside = w->inside;
  s.lasso = w->lasso;
  s.box = w->box;
  s.lassoloops = w->lassoitems;
  s.lassotree = w->lassotree;
  return s;
}

bool boxinside(const zsize_tag& e, const zsize_tag& box) {
  return e.xmin >= box.xmin && e.xmax <= box.xmax && e.ymin >= box.ymin && e.ymax <= box.ymax;
}

float curvelength(const zitem* item) {
  // A line carries its length. Other curves are measured as 64 chords, which come out slightly
  // shorter than the curve itself.
  if (item->type == ITEM_LINE) return asline(item)->geom.length;
  zcurveseg seg{};
  itemgeom(item, &seg);
  float len = 0.0f;
  zcoord_tag prev{};
  curvepoint(&seg, 0.0f, &prev);
  for (int i = 1; i <= 64; ++i) {
    zcoord_tag p{};
    curvepoint(&seg, static_cast<float>(i) / 64.0f, &p);
    len += std::hypot(p.x - prev.x, p.y - prev.y);
    prev = p;
  }
  return len;
}

// The length of the curve that lies inside the loops.
float lengthinside(const zitem* item, const zitem* loops) {
  // Clipping cuts the list it is given into pieces, so it works on a copy. The next pointer is
  // cleared to keep the list to this one item.
  zitem* list = icopyitem_impl(item);
  list->next = nullptr;
  clipitemsbyloops(loops, 1, &list);
  float len = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next) len += curvelength(i);
  idelitemlist_impl(&list);
  return len;
}

bool bezierwindowtest(const zwintest* w, const zitem* item) {
  // Inside asks for the whole length but for 0.005, and crossing for more than 0.005 within the
  // loops. A curve of length 2 must have more than 1.995 inside to pass the first, and one that
  // merely touches the lasso fails the second.
  const float length = curvelength(item);
  if (w->lasso != 0) {
    const float inside = lengthinside(item, w->lassoitems);
    return w->inside != 0 ? inside > length - 0.005f : inside > 0.005f;
  }
  zsize_tag e{};
  itemextent(getcurdoc(), item, 0, &e);
  if (w->inside != 0) return boxinside(e, w->box);
  // The cheap extent test comes first, so a rectangle is built and the curve clipped only when the
  // two boxes meet.
  if (!extentsoverlap(&e, &w->box)) return false;
  zitem* rect = makerectchain(w->box.xmin, w->box.ymin, w->box.xmax, w->box.ymax);
  const float inside = lengthinside(item, rect);
  idelitemlist_impl(&rect);
  return inside > 0.005f;
}

// The frame of a file window: all four edges inside, or one crossing; a
// crossing window that meets no edge also tries the frame inset by the
// margin.
bool rectwindowtest(const zwintest* w, const zitem* item) {
  const zfilewinitem* f = static_cast<const zfilewinitem*>(item);
  const zselwindow s = windowof(w);
  auto frame = [&](float inset) {
    const float x0 = f->corner1.x + inset, y0 = f->corner1.y + inset;
    const float x1 = f->corner2.x - inset, y1 = f->corner2.y - inset;
    const zcoord_tag c[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    int passed = 0;
    // The first corner is repeated as the fifth, so the last round runs from corner 3 to c[4] and
    // closes the frame.
    for (int i = 0; i < 4; ++i) passed += edgeinwindow(&s, c[i], c[i + 1]) ? 1 : 0;
    return w->inside != 0 ? passed == 4 : passed > 0;
  };
  if (frame(0.0f)) return true;
  return w->inside == 0 && f->margin > 0.005f && frame(f->margin);
}

bool boxtest(const zwintest* w, const zitem* item) {
  zsize_tag e{};
  itemextent(getcurdoc(), item, 0, &e);
  if (w->inside != 0) return boxinside(e, w->box);
  return extentsoverlap(&e, &w->box);
}

// Boxes that only share an edge do not overlap here: 0 to 1 and 1 to 2 in x give false.
bool strictoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

// A plot text by its box; with a lasso the box's edges must meet it.
bool plottextwindowtest(const zwintest* w, const zitem* text) {
  zsize_tag e{};
  itemextent(getcurdoc(), text, 0, &e);
  // Only a plain inside window is settled by the box alone. For a lasso w->box is just its
  // bounding box, so the overlap below is a first rejection and the four edges decide.
  if (w->lasso == 0 && w->inside != 0) return boxinside(e, w->box);
  if (!strictoverlap(e, w->box)) return false;
  if (w->lasso == 0) return true;
  const zselwindow s = windowof(w);
  const zcoord_tag c[5] = {{e.xmin, e.ymin}, {e.xmax, e.ymin}, {e.xmax, e.ymax}, {e.xmin, e.ymax}, {e.xmin, e.ymin}};
  int passed = 0;
  for (int i = 0; i < 4; ++i) passed += edgeinwindow(&s, c[i], c[i + 1]) ? 1 : 0;
  return w->inside != 0 ? passed == 4 : passed > 0;
}

// Texts and dimensions by what they draw: their plot lines and plot texts.
// Inside only every plot item must pass, crossing one is enough.
bool plotitemswindowtest(const zwintest* w, const zitem* item) {
  zitem* plot = nullptr;
  // The message code is six characters without a terminator, hence the plain copies. It is saved
  // so that a failure to build the plot items does not show up as the pick's own message.
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  igetplottextitem_impl(getcurdoc(), getcurview(), item, &plot);
  if (!msgok()) {
    // Without its plot items the item is judged by its extent.
    std::memcpy(gwork->messagecode, saved, 6);
    idelitemlist_impl(&plot);
    return boxtest(w, item);
  }
  const zselwindow s = windowof(w);
  // An item that yields no plot items passes an inside window and fails a crossing one, because
  // all starts true and any starts false. Plot items other than lines and texts count as not
  // passing, which is enough to fail an inside window.
  bool any = false, all = true;
  for (const zitem* p = plot; p != nullptr; p = p->next) {
    bool pass = false;
    if (p->type == ITEM_LINE) pass = segmentinwindow(&s, &asline(p)->geom);
    else if (p->type == ITEM_TEXT) pass = plottextwindowtest(w, p);
    any = any || pass;
    all = all && pass;
  }
  idelitemlist_impl(&plot);
  return w->inside != 0 ? all : any;
}

// 0 also stands for a missing node or header. It lies outside the class ranges tested in groupcode
// and restrictedgroup, so such nodes never count as groups.
int16_t headercode(const zitemtree* node) { return node != nullptr && node->header != nullptr ? node->header->classcode : 0; }
zitemtree* parentof(const zitemtree* node) { return node != nullptr && node->header != nullptr ? node->header->parentnode : nullptr; }

// Level 4 differs from the others only in code 700, which is no group there.
bool groupcode(int16_t c, int level) {
  if (level == 4) return (c >= 701 && c <= 799) || (c >= 900 && c <= 1999);
  return (c >= 700 && c <= 799) || (c >= 900 && c <= 1999);
}

bool restrictedgroup(const zitemtree* node) {
  const int16_t c = headercode(node);
  return c == 991 || c == 992 || c == 1000 || (c >= 1001 && c <= 1999);
}

// Empties the hints for a new pick: earlier boxes and references are freed, and the low byte of
// hintword3 is cleared while its high byte stays, so 0x1234 becomes 0x1200.
void resethints(zplothints* hints) {
  if (hints == nullptr) return;
  hints->redrawall = 0;
  hints->selchanged = 1;
  freeboxlist(&hints->extents);
  idelselitemlst_impl(&hints->selitems);
  hints->hintword3 = static_cast<int16_t>(hints->hintword3 & ~0xff);
}

// The state of one pick. A null window means that no window tests are made, as for a point pick.
// The result gathers bit 1 and bit 2 from the answers of iaddtoselection and selectchain, so 3
// means both occurred. The functions that create a record list its first members by position, so a
// new member must not be put between them. Pointers are borrowed, apart from the chain list, which
// the destructor frees.
struct zwalk {
  const zwintest* w;
  int level;
  int pickmode;
  zenviron top;       // the environment searched
  zselection* selection;
  zplothints* hints;
  std::vector<const zitemtree*> entered;  // groups and knives entered once
  int result;
  zitemtree* l1;      // ":L1" at level 20
  bool skipconstr = false;  // construction lines and masks are not picked
  const zseldata* filter = nullptr;      // the caller's item kinds
  const zseldata* levelfilter = nullptr; // the view's item kinds at most levels
  zchainnode* chains = nullptr;          // chains entered by this pick
  ~zwalk() { freechainlist(&chains); }
};

// The item-number blocks of the pick filter name items of the searched
// section itself; deeper items go with the layer that holds them.
bool toplevelpasses(const zwalk* k, const zitemtree* node, const zitemtree* section) {
  // Numbers are compared only for children of the searched section. With a filter that names 100
  // to 10100, item 5 inside layer 100 passes here, because layer 100 itself was checked on the way
  // down.
  if (k->filter == nullptr || section != k->top.node) return true;
  return selitemsallow(k->filter, node->firstnum);
}

// Overlays and one-ups that are switched off are left out of picks unless
// the document lifts that.
void applyoverlayrestriction(zseldata* filter) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || filter == nullptr) return;
  if (!oneupflagged(doc, 114)) excludeflaggedoneups(filter);
}

// The filter of a pick: the level's (the view's filter at most levels), or
// the caller's narrowed by it, kept to the layers at level 5 and for the
// line and item picks of level 1; graphics picks (level 1, pick type 5) take
// whole graphics sections. A window pick leaves the graphics mode to a
// caller's filter and does not restrict overlays again.
void buildpickfilter(const zseldata* caller, int level, int picktype, bool window, zseldata* levelf, zseldata* out) {
  // Changes levelf as well as filling out: its item-number blocks are removed and for a window it
  // may be narrowed. It should not be used as the view's filter after this call.
  iinitseldata_impl(out);
  // The view's item numbers say which layers it draws, not which of the
  // working section's own items a pick may take.
  while (findselblock(levelf, SELK_ITEMS) != nullptr) removeselblock(levelf, SELK_ITEMS);
  if (window) {
    // For a window the restriction goes into the level's filter before the merge, so it also
    // reaches a pick that brings its own filter. For a point pick it is applied to the merged
    // result further down.
    if (level == 5) {
      restrictpickfilter(levelf);
      levelf->graphicsmode = 0;
    } else if (level == 1 && (picktype == 1 || picktype == 2)) {
      restrictpickfilter(levelf);
    } else if (level == 1 && picktype == 5) {
      levelf->graphicsmode = 1;
    }
  }
  if (caller == nullptr) {
    icopyseldata_impl(levelf, out);
  } else {
    icopyseldata_impl(caller, out);
    // A kind stays on only when both filters have it on.
    for (int i = 0; i < kSelKinds; ++i) out->kindflags[i] = out->kindflags[i] != 0 && levelf->kindflags[i] != 0;
    // The caller's blocks come first, so a kind both name keeps the caller's.
    zselblock** tail = &out->blocks;
    while (*tail != nullptr) tail = &(*tail)->nextblock;
    *tail = copyselblocks(levelf->blocks);
    // selfilterforlevel has already left these out of the level's filter at the levels that use
    // the view's filter.
    if (!window) applyoverlayrestriction(out);
  }
  if (window) return;
  if (level == 5 || (level == 1 && (picktype == 1 || picktype == 2))) restrictpickfilter(out);
  if (level == 1 && picktype == 5) out->graphicsmode = 1;
}

// Asking also records the node, whether or not an entry follows. A group of 50 items in the window
// is therefore tested and toggled once; without this an even number of hits would cancel itself
// out.
bool enteredbefore(zwalk* k, const zitemtree* node) {
  for (const zitemtree* n : k->entered)
    if (n == node) return true;
  k->entered.push_back(node);
  return false;
}

void enter(zwalk* k, const zenviron* env, int number, const zitem* item) {
  // The same number serves as both ends of the range, since one item is entered at a time.
  const int r = iaddtoselection(k->level, env, number, env, number, item, &k->selection->refs, k->hints);
  if (r == 1) k->result |= 1;
  else if (r == 2) k->result |= 2;
}

// Enters a section as an item of its parent.
void entersection(zwalk* k, zitemtree* section) {
  zitemtree* parent = parentof(section);
  // A section without a parent, such as the root, cannot be an item of anything and is passed
  // over.
  if (parent == nullptr) return;
  zenviron env{};
  selenvironfor(parent, &k->top, &env, k->level);
  // The item that describes the section is made for this call and freed here; it may be null,
  // which enter passes on.
  zitem* item = sectionitemfromnode(section);
  enter(k, &env, section->firstnum, item);
  if (item != nullptr) ideleteitem_impl(&item);
}

// The child of stop that holds node (node itself when its parent is stop).
zitemtree* childbelow(zitemtree* node, const zitemtree* stop) {
  while (node != nullptr && parentof(node) != stop) node = parentof(node);
  // Null when the climb runs out at the root, which also happens when node is stop itself. An item
  // lying directly in ":L1" therefore yields no knife, and enterknife accepts the null.
  return node;
}

// Pick modes 2 and above take the whole chain through the picked line; a
// group or another item is a chain of its own.
void enterchain(zwalk* k, zitemtree* section, int number, const zitem* item, zitemtree* group) {
  if (section == nullptr) return;
  zenviron env{};
  selenvironfor(section, &k->top, &env, k->level);
  // A group is handed to selectchain as an item made from its section and given the group's own
  // number; item may then be null. Without a group the picked item itself is used.
  zitem* own = group != nullptr ? sectionitemfromnode(group) : nullptr;
  if (own != nullptr) static_cast<zitemhdr*>(own)->itemnum = static_cast<uint16_t>(number);
  const int r = selectchain(&env, own != nullptr ? own : item, k->level, k->pickmode, k->hints, &k->chains,
                            &k->selection->refs);
  if (own != nullptr) ideleteitem_impl(&own);
  if (r == 1) k->result |= 1;
  else if (r == 2) k->result |= 2;
}

void visit(zwalk* k, zitemtree* node, zitemtree* section);
bool code906passes(const zwintest* w, const zitemtree* node);

// The knife or one-up of ":L1" that holds what a level-20 pick met: entered
// once, and in a window only when its extent meets the window.
void enterknife(zwalk* k, zitemtree* knife) {
  // The record is asked last, so null and ":L1" itself are not stored. A knife that fails the
  // extent test below is already stored and is not tried again during this pick.
  if (knife == nullptr || knife == k->l1 || enteredbefore(k, knife)) return;
  if (k->w != nullptr) {
    zsize_tag e;
    if (!knifeextent(knife->firstnum, &e) || !strictoverlap(e, k->w->box)) return;
  }
  entersection(k, knife);
}

// Whether a placed item of a one-up's design lies in the window as the
// pick's filter lets it.
bool placeditemsinwindow(const zwalk* k, const zitemtree* node, const ztransform_tag& place) {
  if (node == nullptr) return false;
  if (node->kind == TREE_LEAF) {
    const zitem* item = node->item;
    if (item == nullptr || item->type == ITEM_SECEND) return false;
    // The filter sees the item as the design holds it, before it is placed. The copy is then moved
    // by the placement, because the window is given in the coordinates of the layout.
    if (k->filter != nullptr && !itempassesselfilter(getcurdoc(), *k->filter, item)) return false;
    zitem* copy = icopyitem_impl(item);
    copy->next = nullptr;
    itranspitem_impl(&place, copy);
    const bool pass = itemwindowtest(k->w, copy);
    ideleteitem_impl(&copy);
    return pass;
  }
  // Designs placed inside the design are not followed.
  if (node->kind == TREE_INCLUDE) return false;
  return placeditemsinwindow(k, node->left, place) || placeditemsinwindow(k, node->right, place);
}

bool oneupinwindow(const zwalk* k, const zitemtree* oneup) {
  const zplacement* p = oneup->header != nullptr ? oneup->header->placement : nullptr;
  if (p == nullptr || p->document == nullptr || p->document->rootsection == nullptr) return false;
  return placeditemsinwindow(k, p->document->rootsection, p->transform);
}

// Whether an entry of the selection lies within the group.
bool selectionwithin(const zwalk* k, const zitemtree* group) {
  // Climbs from the section of each entry to the root. A group selected as a whole is entered
  // under its parent, so it does not count as lying within itself.
  for (const zselitemref* e = k->selection->refs; e != nullptr; e = e->next)
    for (const zitemtree* n = e->env.node; n != nullptr; n = parentof(n))
      if (n == group) return true;
  return false;
}

// Pairs each item with the section that directly holds it, because an item is addressed by its
// section and its number there. The list is gathered up front as replacecontainedsel has to go
// through it twice.
void groupleaves(zitemtree* node, zitemtree* section, std::vector<std::pair<zitemtree*, zitemtree*>>* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && node->item->type != ITEM_SECEND) out->emplace_back(node, section);
    return;
  }
  if (node->header != nullptr && node != section) {
    if (node->kind == TREE_INCLUDE) return;
    groupleaves(node->left, node, out);
    groupleaves(node->right, node, out);
    return;
  }
  groupleaves(node->left, section, out);
  groupleaves(node->right, section, out);
}

// A picked group some of whose items are selected on their own: its items
// end up unselected and the group itself is toggled.
void replacecontainedsel(zwalk* k, zitemtree* group) {
  // Take a group of a, b and c with only a selected. The first round switches a off and b and c
  // on, so added is 2. In the second round a comes on and is switched off at once, while b and c
  // go off. All three are now unselected and the group is entered. Had all three been selected,
  // the first round would have cleared them with added at 0, and the group would not be entered.
  std::vector<std::pair<zitemtree*, zitemtree*>> leaves;
  groupleaves(group->left, group, &leaves);
  groupleaves(group->right, group, &leaves);
  auto toggle = [&](zitemtree* leaf, zitemtree* section) {
    zenviron env{};
    selenvironfor(section, &k->top, &env, k->level);
    return iaddtoselection(k->level, &env, leaf->firstnum, &env, leaf->firstnum, leaf->item, &k->selection->refs,
                           k->hints);
  };
  int added = 0;
  for (auto& [leaf, section] : leaves)
    if (toggle(leaf, section) == 1) ++added;
  if (added == 0) {
    k->result |= 2;
    return;
  }
  for (auto& [leaf, section] : leaves)
    if (toggle(leaf, section) == 1) toggle(leaf, section);
  entersection(k, group);
}

// The tests run from cheap to costly and all of them come before the group is looked up, so an
// item that the filter or the window turns down cannot bring in its group.
void visititem(zwalk* k, zitemtree* leaf, zitemtree* section) {
  const zitem* item = leaf->item;
  if (item == nullptr || item->type == ITEM_SECEND) return;
  if (k->skipconstr && (item->type == ITEM_CONLINE || item->type == ITEM_MASK)) return;
  // A graphics pick has found its section already; its items answer to the
  // kinds alone.
  if (k->filter != nullptr && (k->filter->graphicsmode == 1 ? !itemkindpasses(item, k->filter)
                                                            : !itempassesselfilter(getcurdoc(), *k->filter, item)))
    return;
  if (k->levelfilter != nullptr && !itemkindpasses(item, k->levelfilter)) return;
  if (k->w != nullptr && !itemwindowtest(k->w, item)) return;
  // At this level the item only shows which knife was met; it is not entered itself.
  if (k->level == 20) {
    enterknife(k, childbelow(section, k->l1));
    return;
  }
  zitemtree* group = selsectionforlevel(&k->top, k->level, k->pickmode, section);
  if (group != nullptr) {
    if (enteredbefore(k, group)) return;
    // With an inside window one item inside is not enough: the whole group is tested, once, by the
    // first of its items that gets here.
    if (k->w != nullptr && k->w->inside != 0 && !groupwindowtest(k->w, group)) return;
    if (k->w != nullptr && headercode(group) == 906 && !code906passes(k->w, group)) return;
    // Chain picks are settled before the check for items selected on their own, so
    // replacecontainedsel is used only for pick modes 0 and 1.
    if (k->pickmode >= 2) {
      enterchain(k, parentof(group), group->firstnum, nullptr, group);
      return;
    }
    if (k->level >= 1 && k->level <= 5 && selectionwithin(k, group)) {
      replacecontainedsel(k, group);
      return;
    }
    entersection(k, group);
    return;
  }
  if (k->pickmode >= 2) {
    enterchain(k, section, leaf->firstnum, item, nullptr);
    return;
  }
  zenviron env{};
  selenvironfor(section, &k->top, &env, k->level);
  enter(k, &env, leaf->firstnum, item);
}

void visit(zwalk* k, zitemtree* node, zitemtree* section) {
  if (node == nullptr) return;
  // A subtree whose extent is empty or misses the window is skipped whole. Those with hasconstr
  // set are walked whatever their extent says.
  if (k->w != nullptr && node->hasconstr == 0 && node->kind != TREE_LEAF) {
    const zsize_tag& e = node->extent;
    if (e.xmin > e.xmax || !extentsoverlap(&e, &k->w->box)) return;
  }
  // Leaves and section heads answer to the number blocks; plain inner nodes of the tree are left
  // to their children.
  if ((node->kind == TREE_LEAF || (node->header != nullptr && node != section)) && !toplevelpasses(k, node, section))
    return;
  if (node->kind == TREE_LEAF) {
    visititem(k, node, section);
    return;
  }
  if (node->header != nullptr && node != section) {
    if (node->kind == TREE_INCLUDE) {
      // A window at level 20 takes a one-up of ":L1" by its design's items.
      if (k->level == 20 && k->w != nullptr && section == k->l1 && oneupinwindow(k, node)) enterknife(k, node);
      return;
    }
    if (!sectionclasspasses(k->filter, node)) return;
    // A window meeting a section inside a knife meets the knife.
    if (k->level == 20 && k->w != nullptr && section != k->l1 && strictoverlap(node->extent, k->w->box)) {
      enterknife(k, childbelow(node, k->l1));
      return;
    }
    // From here on the node is the section of everything below it, which is what visititem uses to
    // find groups and environments.
    visit(k, node->left, node);
    visit(k, node->right, node);
    return;
  }
  visit(k, node->left, section);
  visit(k, node->right, section);
}

// A picked section of header code 906 passes a window when one of its
// arrows, lines or texts does.
bool code906passes(const zwintest* w, const zitemtree* node) {
  if (node == nullptr) return false;
  if (node->kind == TREE_LEAF) {
    const zitem* item = node->item;
    if (item == nullptr) return false;
    const zselwindow s = windowof(w);
    // An arrow is tested by the straight line from its start to its end.
    if (item->type == ITEM_ARROW) {
      const zarrowitem* a = static_cast<const zarrowitem*>(item);
      return edgeinwindow(&s, a->start, a->end);
    }
    if (item->type == ITEM_LINE) return segmentinwindow(&s, &asline(item)->geom);
    if (item->type == ITEM_TEXT) return plotitemswindowtest(w, item);
    return false;
  }
  return code906passes(w, node->left) || code906passes(w, node->right);
}

// Looks for one item that keeps the group out, so an empty group passes. The code is that of the
// picked group and is handed down unchanged into nested sections; in a group of class
// kSectionClassImages an image that reaches out of the window does not hold the group back.
bool failsinsidegroup(const zwintest* w, const zitemtree* node, int16_t code) {
  if (node == nullptr) return false;
  if (node->kind == TREE_LEAF) {
    const zitem* item = node->item;
    if (item == nullptr || item->type == ITEM_SECEND) return false;
    if (item->type == ITEM_LINE && asline(item)->typecode == kMarkerRule) return true;
    if (item->type == ITEM_IMAGE && code == kSectionClassImages) return false;
    return !itemwindowtest(w, item);
  }
  return failsinsidegroup(w, node->left, code) || failsinsidegroup(w, node->right, code);
}

// The section a pick at the level searches: ":L1" at level 20, "RUBBER:GEOM"
// at level 12, else the view's working section.
bool levelenviron(int level, zenviron* env, zitemtree** l1) {
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr) return false;
  *env = view->workenv;
  if (l1 != nullptr) *l1 = nullptr;
  if (level != 20 && level != 12) return env->node != nullptr;
  char code[6];
  zenviron found{};
  if (level == 20) {
    // The lookup reports through code, whose first character is blank on success. At level 20 a
    // failure is passed on as the message, while at level 12 it stays silent.
    lookupsection(3, ":L1", &doc->workenv, &found, code);
    if (code[0] != ' ' || found.node == nullptr) {
      std::memcpy(gwork->messagecode, code, 6);
      return false;
    }
    if (l1 != nullptr) *l1 = found.node;
  } else {
    // This name is looked up from the root, whereas ":L1" is looked up from the document's working
    // section.
    zenviron root{};
    initenviron(doc, doc->rootsection, &root);
    lookupsection(11, "RUBBER:GEOM", &root, &found, code);
    if (code[0] != ' ' || found.node == nullptr) return false;
  }
  *env = found;
  return true;
}

// The one-up of ":L1" under the point: its box holds the point and, in the
// one-up's own coordinates, so does its design's outline.
zitemtree* pickl1knife(zitemtree* l1, zcoord_tag point) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  zitemtree* hit = nullptr;
  // Goes through the item numbers up to 30000 and stops at the first one-up that holds the point,
  // so of overlapping ones the lowest number wins.
  for (int n = nextitemnum(l1, 1, nullptr); n < 30001 && hit == nullptr; n = nextitemnumafter(l1, n, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(l1, n, &node);
    if (node == nullptr || node->kind != TREE_INCLUDE || node->header == nullptr) continue;
    const zsize_tag& e = node->extent;
    if (!(point.x >= e.xmin && point.x <= e.xmax && point.y >= e.ymin && point.y <= e.ymax)) continue;
    const zplacement* p = node->header->placement;
    if (p == nullptr || p->document == nullptr) continue;
    const ztransform_tag& t = p->transform;
    // Undoes the placement instead of moving the outline. With scale 2 and tx 10, det is 4 and the
    // point (14, 6) gives dx 4 and dy 6, so the local point is (2, 3). A placement with a
    // determinant near 0 cannot be undone and is skipped.
    const float det = t.m11 * t.m22 - t.m12 * t.m21;
    if (std::fabs(det) < 1e-12f) continue;
    const float dx = point.x - t.tx, dy = point.y - t.ty;
    const zcoord_tag local{(t.m22 * dx - t.m12 * dy) / det, (t.m11 * dy - t.m21 * dx) / det};
    zitem* outline = designoutlineitems(p->document);
    if (outline != nullptr && msgok()) {
      zitemtree* loops = treefromnumbered(getcurdoc(), outline);
      if (loops != nullptr && pointinlooptest(local, loops, 0.005f) == 1) hit = node;
      if (loops != nullptr) ideletetree_impl(&loops);
    } else {
      idelitemlist_impl(&outline);
    }
    // What the outline builder leaves counts as not found.
    std::memcpy(gwork->messagecode, saved, 6);
  }
  return hit;
}

}  // namespace

bool itemwindowtest(const zwintest* w, const zitem* item) {
  const zselwindow s = windowof(w);
  switch (item->type) {
    case ITEM_LINE:
      if (asline(item)->typecode == kMarkerRule) return false;
      return segmentinwindow(&s, &asline(item)->geom);
    case ITEM_CONLINE:
      return conlineinwindow(&s, static_cast<const zconitem*>(item));
    case ITEM_TEXT:
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      return plotitemswindowtest(w, item);
    case ITEM_BEZIER:
      return bezierwindowtest(w, item);
    case ITEM_IMAGE:
      return cornersinwindow(&s, static_cast<const zimageitem*>(item));
    case ITEM_FILEWIN:
      return rectwindowtest(w, item);
    // Kinds without a test of their own pass. Only the filters and the extents checked on the way
    // down limit them, and they do not keep a group from lying inside.
    default:
      return true;
  }
}

bool groupwindowtest(const zwintest* w, const zitemtree* group) {
  return !failsinsidegroup(w, group->left, headercode(group)) && !failsinsidegroup(w, group->right, headercode(group));
}

void restrictpickfilter(zseldata* filter) {
  if (filter == nullptr) return;
  // A filter that already names item numbers is narrowed in place. Otherwise the range 100 to
  // 10100 is put in front, in a block that the filter owns from then on. isetselection2_impl walks
  // the same range as the layers of the working section.
  if (findselblock(filter, SELK_ITEMS) != nullptr) {
    excludeselvalue(filter, SELK_ITEMS, 10, 10);
    excludeselvalue(filter, SELK_ITEMS, 20, 10);
    return;
  }
  zselblock* layers = allocselblock();
  layers->kind = SELK_ITEMS;
  layers->u.i.rangefrom = 100;
  layers->u.i.rangeto = 10100;
  layers->nextblock = filter->blocks;
  filter->blocks = layers;
}

// Answers null when the item is to be entered on its own, otherwise the section that is entered in
// its place.
zitemtree* selsectionforlevel(const zenviron* view, int level, int pickmode, zitemtree* section) {
  if (selectionlevelinert(level) || level == 6 || level == 20) return nullptr;
  zitemtree* found = nullptr;
  if (level == 7) {
    // Climbs as long as the parent's class is 991 to 1999 and keeps the outermost of that unbroken
    // run. A section of class 0 inside 1005 inside 1001 inside a layer of class 10 gives the 1001
    // section. The starting section need not be in the range itself.
    zitemtree* s = section;
    for (zitemtree* p = parentof(s); p != nullptr; p = parentof(p)) {
      const int16_t c = headercode(p);
      if (c < 991 || c > 1999) break;
      s = p;
    }
    const int16_t c = headercode(s);
    if (s != section || (c >= 991 && c <= 1999)) found = c >= 991 && c <= 1999 ? s : nullptr;
  } else {
    // Here the climb does not stop at the first group, and each further one replaces the last, so
    // the outermost wins. At level 4 it ends at the searched section, so a group around the whole
    // search is not taken. The root is left out by the check for a parent.
    const zitemtree* stop = level == 4 && view != nullptr ? view->node : nullptr;
    for (zitemtree* s = section; s != nullptr && s != stop; s = parentof(s))
      if (groupcode(headercode(s), level) && parentof(s) != nullptr) found = s;
  }
  // With pick mode 1 and above only the classes of restrictedgroup stand for their items. If the
  // outermost group has code 705, the answer is null and no inner group is looked for.
  if (found != nullptr && pickmode > 0 && !restrictedgroup(found)) return nullptr;
  return found;
}

void selenvironfor(zitemtree* section, const zenviron* search, zenviron* out, int level) {
  // Entries of an ordinary search get an environment built from the document. A search with a
  // depth keeps its own environment, and only the node is exchanged.
  if (search == nullptr || search->depth == 0 || level == 20) {
    initenviron(getcurdoc(), section, out);
    return;
  }
  *out = *search;
  out->node = section;
}

int selectnearitems(const zwintest* w, int level, int pickmode, const zenviron* env, zselection* selection,
                    zplothints* hints, const zseldata* filter) {
  if (selectionlevelinert(level) || env == nullptr || env->node == nullptr || selection == nullptr) return 0;
  resethints(hints);
  zwalk k{w, level, pickmode, *env, selection, hints, {}, 0, nullptr};
  k.filter = filter;
  zview_tag* view = getcurview();
  // These levels do not search the view's layers, so the view's item kinds do not limit them.
  if (view != nullptr && level != 4 && level != 12 && level != 20) k.levelfilter = &view->viewfilter;
  zenviron top = *env;
  // At level 20 the environment passed in is replaced by that of ":L1". The walk's own copy is
  // changed with it, because the number blocks are compared against it.
  if (level == 20) {
    if (!levelenviron(20, &top, &k.l1)) return 0;
    k.top = top;
  }
  visit(&k, top.node->left, top.node);
  visit(&k, top.node->right, top.node);
  return k.result;
}

int iselect_window_impl(zcoord_tag c1, zcoord_tag c2, zitem* lasso, int pickmode, int picktype, int inside,
                        zselection* selection, zplothints* hints, const zseldata* filter) {
  if (selection == nullptr || selectionlevelinert(selection->mode)) return 0;
  zview_tag* view = getcurview();
  if (view == nullptr) return 0;
  zwintest w{};
  w.level = selection->mode;
  w.inside = inside;
  w.picktype = picktype;
  w.pickmode = pickmode;
  w.lassoitems = lasso;
  if (lasso != nullptr) {
    w.lasso = 1;
    // With a lasso the box is its extent. The walk uses it to skip subtrees early, and the lasso
    // itself is applied to the single items.
    itemlistextent(lasso, &w.box);
  } else {
    // The corners may come in any order: (5, 1) and (2, 4) give x from 2 to 5 and y from 1 to 4.
    w.box = {c1.x < c2.x ? c1.x : c2.x, c1.x < c2.x ? c2.x : c1.x, c1.y < c2.y ? c1.y : c2.y,
             c1.y < c2.y ? c2.y : c1.y};
  }
  zenviron env{};
  zseldata levelf{};
  if (!selfilterforlevel(selection->mode, &env, &levelf) || env.node == nullptr) {
    // The filter may already hold blocks when the call fails, as at level 20, so it is freed on
    // this path too.
    idelseldata_impl(&levelf);
    return 0;
  }
  zseldata pick{};
  buildpickfilter(filter, selection->mode, picktype, true, &levelf, &pick);
  idelseldata_impl(&levelf);
  // The tree is built from a copy because it is deleted after the walk, while the lasso stays with
  // the caller.
  if (lasso != nullptr) w.lassotree = treefromnumbered(getcurdoc(), icopyitemlist_impl(lasso, nullptr));
  const int result = selectnearitems(&w, selection->mode, pickmode, &env, selection, hints, &pick);
  if (w.lassotree != nullptr) ideletetree_impl(&w.lassotree);
  idelseldata_impl(&pick);
  return result;
}

int iselect_item_impl(zcoord_tag point, float tolerance, int pickmode, int picktype, zselection* selection,
                      zplothints* hints, const zseldata* filter) {
  resethints(hints);
  if (selection == nullptr || selectionlevelinert(selection->mode)) return 0;
  zview_tag* view = getcurview();
  if (view == nullptr) return 0;
  const int level = selection->mode;
  // A point pick is a tiny window whose crossing items are measured for the
  // nearest.
  zpickresult* found = new zpickresult{};
  const int mode = level == 5 ? 2 : (level == 1 && picktype == 1) ? 2 : (level == 1 && picktype == 2) ? 15 : 14;
  char saved[6];
  // The search's message is put back afterwards, so a click that hits nothing leaves the message
  // as it was.
  std::memcpy(saved, gwork->messagecode, 6);
  zenviron env{};
  int result = 0;
  zseldata levelf{};
  if (!selfilterforlevel(level, &env, &levelf) || env.node == nullptr) {
    idelseldata_impl(&levelf);
    delete found;
    return 0;
  }
  zitemtree* l1 = level == 20 ? env.node : nullptr;
  zseldata pick{};
  buildpickfilter(filter, level, picktype, false, &levelf, &pick);
  idelseldata_impl(&levelf);
  const int hit = finditemnear(&env, &pick, point, 0, 0, mode, tolerance, found);
  std::memcpy(gwork->messagecode, saved, 6);
  // The walk has no window: the nearest-item search has already measured the item, so only filters
  // and groups are left to decide.
  zwalk k{nullptr, level, pickmode, env, selection, hints, {}, 0, l1};
  k.filter = &pick;
  if (hit != 0 && found->item != nullptr && found->node != nullptr) {
    zitemtree* leaf = nullptr;
    // The item found is a copy, so its number is looked up again in its section to get the tree's
    // own node.
    finditembynum(found->node, ashdr(found->item)->itemnum, &leaf);
    // The nearest-item search leaves item-number blocks to the pick.
    zitemtree* top = leaf;
    // Climbs to the child of the searched section that holds the item, usually a layer, because
    // the number blocks name those children. An item lying directly in the searched section is
    // checked by its own number.
    for (zitemtree* s = found->node; s != nullptr && s != env.node; s = parentof(s)) top = s;
    if (leaf != nullptr && leaf->kind == TREE_LEAF && top != nullptr && selitemsallow(&pick, top->firstnum))
      visititem(&k, leaf, found->node);
  } else if (level == 20 && l1 != nullptr) {
    // With no item within the tolerance, a click anywhere inside the outline of a one-up still
    // takes it.
    if (zitemtree* oneup = pickl1knife(l1, point)) entersection(&k, oneup);
  }
  // When both bits are set a point pick answers 2, whereas selectnearitems hands the 3 on.
  result = k.result == 3 ? 2 : k.result;
  idelseldata_impl(&pick);
  clearpickresult(found);
  delete found;
  return result;
}

void buildselection(void* window, int mode, zsearch** search, zselection* out) {
  if (search == nullptr || out == nullptr) return;
  out->mode = mode;
  if (selectionlevelinert(mode)) return;
  const zwintest* w = static_cast<const zwintest*>(window);
  zenviron top{};
  zview_tag* view = getcurview();
  if (view != nullptr) top = view->workenv;
  zwalk k{w, mode, 0, top, out, nullptr, {}, 0, nullptr};
  zitem* item = nullptr;
  // Uses up a search that the caller has started. What it hands out serves only to find the leaf
  // by number; filter, window and group rules are applied to the tree's own item.
  while (*search != nullptr && nextnearitem(search, &item) != nullptr && msgok()) {
    if (item == nullptr || item->type == ITEM_SECEND || item->type == ITEM_SECTION) continue;
    zitemtree* section = searchsectionnode(*search);
    zitemtree* leaf = nullptr;
    finditembynum(section, ashdr(item)->itemnum, &leaf);
    if (leaf == nullptr || leaf->kind != TREE_LEAF) continue;
    k.top.document = getcurdoc();
    visititem(&k, leaf, section);
  }
}

namespace {

// Says which items are copied out of a selection. Masks and section marks are left out at every
// level, and construction lines come only on request.
bool takenbyselection(const zitem* item, bool construction, int level, bool allrules) {
  if (item->type == ITEM_SECEND || item->type == ITEM_SECTION || item->type == ITEM_MASK) return false;
  if (item->type == ITEM_CONLINE && !construction) return false;
  if (level == 20) {
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) return false;
    const int16_t code = static_cast<const zitemhdr*>(item)->typecode;
    // Layouts of kind 6 keep their die rules in the codes 100..111, 104 aside.
    const zdoc_tag* doc = getcurdoc();
    // In such a layout 103 and 105 pass and 104 does not. Elsewhere allrules widens the single
    // code 1 to the range 1 to 199.
    if (doc != nullptr && doc->docmode == 6) return code >= 100 && code <= 111 && code != 104;
    return allrules ? code >= 1 && code <= 199 : code == 1;
  }
  return true;
}

// classes, when given, is the rule filter whose section classes limit the
// sections a drag copy enters; overlay, when given, the layers of an entered
// placed design that its placement shows.
void copyitemsbelow(const zitemtree* node, const zenviron* env, bool construction, int level, bool allrules,
                    const zseldata* classes, const std::vector<uint16_t>* overlay, int16_t classcode,
                    bool afterstart, zitem** head, zitem** tail) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    const zitem* item = node->item;
    if (item == nullptr || !takenbyselection(item, construction, level, allrules)) return;
    // An image directly after the start of an image section is its backdrop.
    if (item->type == ITEM_IMAGE && classcode == kSectionClassImages && afterstart) return;
    zitem* copy = icopyitem_impl(item);
    copy->next = nullptr;
    // Brings the copy from the coordinates of its section into those of the environment that the
    // walk started with.
    if (env->hastransform) itranspitem_impl(&env->transform, copy);
    appenditemtail(copy, head, tail);
    return;
  }
  if (node->header != nullptr) {
    if (node->kind == TREE_INCLUDE) {
      // A placed design (a one-up of a knife selection) stands for its own
      // items, placed, as far as its placement shows its layers.
      const zplacement* p = node->header->placement;
      zdoc_tag* design = p != nullptr ? p->document : nullptr;
      if (design == nullptr || design->rootsection == nullptr) return;
      // Works on a copy of the environment, so items that follow the placed design keep the outer
      // transform.
      zenviron inner = *env;
      if (!enterenvinclude(&inner, const_cast<zitemtree*>(node))) return;  // its message stays
      const ztransform_tag outer = env->hastransform ? env->transform : identitytrans;
      // The design's own placement comes first and the outer one after it, so a design inside a
      // placed design is moved by both.
      iaddtrans_impl(p->transform, outer, &inner.transform);
      inner.hastransform = 1;
      std::vector<uint16_t> shown;
      int count = 0;
      getprintitemoverlay(design, node->header->classcode, &shown, &count);
      if (!msgok()) return;
      shown.resize(static_cast<size_t>(count > 0 ? count : 0));
      const zitemtree* root = design->rootsection;
      // A count of 0 is passed on as no list, which leaves the layers unrestricted, not as an
      // empty list that would match nothing.
      const std::vector<uint16_t>* layers = count > 0 ? &shown : nullptr;
      copyitemsbelow(root->left, &inner, construction, level, allrules, classes, layers, 0, false, head, tail);
      copyitemsbelow(root->right, &inner, construction, level, allrules, classes, layers, 0, false, head, tail);
      return;
    }
    if (classes != nullptr && !sectionclasspasses(classes, node)) return;
    if (overlay != nullptr && !layerinlist(node, overlay->data(), static_cast<int>(overlay->size()))) return;
    copyitemsbelow(node->left, env, construction, level, allrules, classes, overlay, node->header->classcode, true,
                   head, tail);
    copyitemsbelow(node->right, env, construction, level, allrules, classes, overlay, node->header->classcode,
                   false, head, tail);
    return;
  }
  // Only the left branch hands afterstart on, so within a section it stays true just for the
  // leftmost leaf, the one right after the start.
  copyitemsbelow(node->left, env, construction, level, allrules, classes, overlay, classcode, afterstart, head,
                 tail);
  copyitemsbelow(node->right, env, construction, level, allrules, classes, overlay, classcode, false, head, tail);
}

}  // namespace

// The copies are linked in the order they are met and belong to the caller. Null is returned for
// an empty selection, and also when nothing in it passes.
zitem* igetselitems_impl(const zselection* selection, int construction, int ruleflag) {
  if (selection == nullptr || selection->refs == nullptr) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Knife selections outside layouts of kind 6 keep to the design's own
  // sections, the classes 0..2 and 100 up, as the rule filter has them.
  zseldata rules;
  iinitseldata_impl(&rules);
  const zdoc_tag* doc = getcurdoc();
  const bool byclass = selection->mode == 20 && (doc == nullptr || doc->docmode != 6);
  if (byclass) {
    // The filter is released before it is made anew, so that nothing it holds from its first setup
    // is lost.
    idelseldata_impl(&rules);
    makerulefilter(&rules, ruleflag != 0 ? 199 : 1, false);
  }
  for (const zselitemref* e = selection->refs; e != nullptr; e = e->next) {
    zitemtree* section = e->env.node;
    if (section == nullptr) continue;
    // Ranges are held to the valid item numbers: 0 to 40000 is read as 1 to 30000.
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
      foreachnumbernode(section, r->from > 0 ? r->from : 1, r->to < 30000 ? r->to : 30000, [&](int, zitemtree* node) {
        copyitemsbelow(node, &e->env, construction != 0, selection->mode, ruleflag != 0, byclass ? &rules : nullptr,
                       nullptr, 0, false, &head, &tail);
      });
  }
  idelseldata_impl(&rules);
  return head;
}

namespace {

// The index into sets is the answer worked out in lassoitem: 0 for both ends, 1 for the start
// only, 2 for the end only. The loops and the item list describe the same lasso, one for testing
// points and the other for clipping.
struct zlassowalk {
  zitemtree* loops;
  bool linesonly;
  zselection* sets[3];  // both ends, start only, end only
  zsize_tag box;
  const zitem* loopitems = nullptr;  // the lasso as items, for clipping
  const zseldata* filter = nullptr;
  const zitemtree* top = nullptr;    // the section searched
};

// Any answer other than 1 from the loop test counts as outside.
int insidelasso(const zlassowalk* w, zcoord_tag p) { return pointinlooptest(p, w->loops, 0.005f) == 1; }

// A dimension's extension side is inside when any of it lies within the
// lasso; one too short to clip is judged by its defining point.
bool dimsideinlasso(const zlassowalk* w, zcoord_tag from, zcoord_tag to, zcoord_tag point) {
  if (std::hypot(to.x - from.x, to.y - from.y) < 0.005f) return insidelasso(w, point);
  zitem* side = newlinexy(from.x, from.y, to.x, to.y);
  side->next = nullptr;
  // Any length left after clipping is enough, unlike the window tests, which ask for more than
  // 0.005.
  const bool inside = lengthinside(side, w->loopitems) > 0.0f;
  ideleteitem_impl(&side);
  return inside;
}

bool lassofilterpasses(const zlassowalk* w, const zitem* item) {
  return w->filter == nullptr || itempassesselfilter(getcurdoc(), *w->filter, item);
}

// Sorts one item into the three selections by which of its ends lie in the lasso; an item with
// neither end inside is dropped, even if its middle crosses the lasso.
void lassoitem(zlassowalk* w, const zitem* item, zitemtree* section, int number) {
  const int32_t t = item->type;
  if (t == ITEM_SECEND || t == ITEM_SECTION || t == ITEM_CONLINE) return;
  if (w->linesonly && t != ITEM_LINE && t != ITEM_BEZIER) return;
  if (!lassofilterpasses(w, item)) return;
  zcoord_tag s{}, e{};
  int which = 0;
  if (t >= ITEM_DIM1 && t <= ITEM_DIM4) {
    // Each end of a dimension is the side from its measured point to its
    // extension; an angular or radial one ends at its second point.
    const zdimpoints& d = static_cast<const zdimitem*>(item)->pts;
    const bool a = dimsideinlasso(w, d.a, d.g, d.a);
    // The two linear kinds run from the second measured point b to h. The other two have no h side
    // and are judged from g to b.
    const bool b = t == ITEM_DIM1 || t == ITEM_DIM2 ? dimsideinlasso(w, d.b, d.h, d.b) : dimsideinlasso(w, d.g, d.b, d.b);
    which = a && b ? 0 : a ? 1 : b ? 2 : -1;
  } else if (itemendpts(item, &s, &e) == 0) {
    // An item without end points goes to the first set as soon as the walk reaches it, with no
    // test against the loops themselves.
    which = 0;
  } else {
    const bool a = insidelasso(w, s), b = insidelasso(w, e);
    which = a && b ? 0 : a ? 1 : b ? 2 : -1;
  }
  if (which < 0) return;
  zenviron env{};
  initenviron(getcurdoc(), section, &env);
  iaddtoselection(1, &env, number, nullptr, 0, nullptr, &w->sets[which]->refs, nullptr);
}

void lassovisit(zlassowalk* w, zitemtree* node, zitemtree* section) {
  if (node == nullptr) return;
  if (node->kind != TREE_LEAF && node->hasconstr == 0) {
    const zsize_tag& e = node->extent;
    if (e.xmin > e.xmax || !extentsoverlap(&e, &w->box)) return;
  }
  if (node->kind == TREE_LEAF) {
    // As in toplevelpasses, the number blocks apply only to children of the section that was
    // searched, here both to leaves and to sections.
    if (w->filter != nullptr && section == w->top && !selitemsallow(w->filter, node->firstnum)) return;
    if (node->item != nullptr) lassoitem(w, node->item, section, node->firstnum);
    return;
  }
  if (node->header != nullptr && node != section) {
    if (node->kind == TREE_INCLUDE || !sectionclasspasses(w->filter, node)) return;
    if (w->filter != nullptr && section == w->top && !selitemsallow(w->filter, node->firstnum)) return;
    lassovisit(w, node->left, node);
    lassovisit(w, node->right, node);
    return;
  }
  lassovisit(w, node->left, section);
  lassovisit(w, node->right, section);
}

}  // namespace

bool selfilterforlevel(int level, zenviron* env, zseldata* filter) {
  // The filter is set up before the first return, so callers can free it whatever the answer is.
  iinitseldata_impl(filter);
  if (level >= 51 && level <= 56) return false;
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr) return false;
  if (level == 20) {
    if (doc->docmode == 6) appendselrange(filter, SELK_TYPES, 100, 111);
    else copyselblockkind(&view->viewfilter, filter, SELK_CLASSES);
    zitemtree* l1 = nullptr;
    if (!levelenviron(level, env, &l1)) return false;
    // The section exists, but the view's number blocks may leave it out, and then nothing can be
    // picked at this level.
    return l1 != nullptr && selitemsallow(&view->viewfilter, l1->firstnum);
  }
  if (!levelenviron(level, env, nullptr)) return false;
  // These two levels keep the filter as it was set up, without the limits of the view.
  if (level == 4 || level == 12) return true;
  // Overlays are left out here for window and point picks alike; buildpickfilter repeats it only
  // for a point pick whose caller has its own filter.
  icopyseldata_impl(&view->viewfilter, filter);
  applyoverlayrestriction(filter);
  return true;
}

void ilassoitemrefs_impl(zitem* lasso, int linesonly, zselection* both, zselection* startonly, zselection* endonly,
                         int restrict, int tempdims) {
  zselection* sets[3] = {both, startonly, endonly};
  for (zselection* s : sets) {
    if (s == nullptr) return;
    initselection(1, s);
  }
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr || view->workenv.node == nullptr || lasso == nullptr) return;
  zseldata filter{};
  iinitseldata_impl(&filter);
  if (tempdims != 0) {
    // Temporary dimensions live in a section of their own below the root.
    const zitemtree* temp = findsection(doc, doc->rootsection, "TEMPDIMS");
    // A number is set even when the section is missing, so the walk stays limited to that one
    // number and does not fall back to everything in view.
    const int number = temp != nullptr ? temp->firstnum : 29300;
    appendselrange(&filter, SELK_ITEMS, number, number);
  } else {
    icopyseldata_impl(&view->viewfilter, &filter);
    if (restrict != 0) hidelinetype104(&filter);
    applyoverlayrestriction(&filter);
  }
  // Two copies are needed: one is built into the loop tree and goes with it, the other stays a
  // plain list for clipping dimension sides. The caller's lasso is left as it was.
  zitem* copy = icopyitemlist_impl(lasso, nullptr);
  zitem* clipcopy = icopyitemlist_impl(lasso, nullptr);
  zlassowalk w{nullptr, linesonly != 0, {both, startonly, endonly}, {}};
  w.loopitems = clipcopy;
  w.filter = &filter;
  w.top = view->workenv.node;
  itemlistextent(copy, &w.box);
  w.loops = treefromnumbered(doc, copy);
  if (w.loops != nullptr) {
    lassovisit(&w, view->workenv.node->left, view->workenv.node);
    lassovisit(&w, view->workenv.node->right, view->workenv.node);
    ideletetree_impl(&w.loops);
  }
  idelitemlist_impl(&clipcopy);
  idelseldata_impl(&filter);
}

void ilineenditemrefs_impl(const zitem* item, zselection* starting, zselection* ending, int restrict) {
  if (starting == nullptr || ending == nullptr) return;
  initselection(1, starting);
  initselection(1, ending);
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr || item == nullptr) return;
  zcoord_tag s{}, e{};
  if (itemendpts(item, &s, &e) == 0) return;
  // The tolerance applies to x and y separately, so points up to 0.005 apart in both directions
  // still meet.
  auto meets = [](zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f; };
  // Every line and Bezier of the working section near the two ends.
  zwintest w{};
  // Covers both ends with the tolerance around them. Ends (1, 2) and (4, 0) give x from 0.995 to
  // 4.005 and y from -0.005 to 2.005. The box only serves to skip subtrees; the ends are compared
  // exactly further down.
  w.box = {std::fmin(s.x, e.x) - 0.005f, std::fmax(s.x, e.x) + 0.005f, std::fmin(s.y, e.y) - 0.005f,
           std::fmax(s.y, e.y) + 0.005f};
  std::vector<std::pair<zitemtree*, zitemtree*>> found;
  struct walker {
    static void go(zitemtree* node, zitemtree* section, const zsize_tag& box, const zseldata* filter,
                   std::vector<std::pair<zitemtree*, zitemtree*>>* out) {
      if (node == nullptr) return;
      if (node->kind != TREE_LEAF && node->hasconstr == 0 &&
          (node->extent.xmin > node->extent.xmax || !extentsoverlap(&node->extent, &box)))
        return;
      // Leaves are collected unseen; their kind, the filter and the ends are checked once the walk
      // is over.
      if (node->kind == TREE_LEAF) {
        out->emplace_back(node, section);
        return;
      }
      if (node->header != nullptr && node != section) {
        if (node->kind == TREE_INCLUDE || !sectionclasspasses(filter, node)) return;
        go(node->left, node, box, filter, out);
        go(node->right, node, box, filter, out);
        return;
      }
      go(node->left, section, box, filter, out);
      go(node->right, section, box, filter, out);
    }
  };
  zseldata filter{};
  iinitseldata_impl(&filter);
  icopyseldata_impl(&view->viewfilter, &filter);
  if (restrict != 0) hidelinetype104(&filter);
  walker::go(view->workenv.node->left, view->workenv.node, w.box, &filter, &found);
  walker::go(view->workenv.node->right, view->workenv.node, w.box, &filter, &found);
  for (auto& [leaf, section] : found) {
    const zitem* other = leaf->item;
    if (other == nullptr || (other->type != ITEM_LINE && other->type != ITEM_BEZIER)) continue;
    if (!itempassesselfilter(getcurdoc(), filter, other)) continue;
    zcoord_tag os{}, oe{};
    itemendpts(other, &os, &oe);
    zenviron env{};
    initenviron(getcurdoc(), section, &env);
    // What counts is which end of the other line does the touching, not which end of the item it
    // touches. A line that runs from the item's end back to its start goes into both selections,
    // and so does the item itself when the walk meets it.
    if (meets(os, s) || meets(os, e)) iaddtoselection(1, &env, leaf->firstnum, nullptr, 0, nullptr, &starting->refs, nullptr);
    if (meets(oe, s) || meets(oe, e)) iaddtoselection(1, &env, leaf->firstnum, nullptr, 0, nullptr, &ending->refs, nullptr);
  }
  idelseldata_impl(&filter);
}

bool isetselection2_impl(zselection* selection, zplothints* hints) {
  if (selection == nullptr) return false;
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) return false;
  resethints(hints);
  // A walk without a window at level 1 and pick mode 0: whatever passes the filter is entered,
  // groups as a whole, with construction lines and masks left out by the last argument.
  zwalk k{nullptr, 1, 0, view->workenv, selection, hints, {}, 0, nullptr, true};
  // The layers' own classes; 11, 13 and 99 hold what is not drawn there.
  zseldata filter;
  iinitseldata_impl(&filter);
  filter.kindflags[SELF_CONSTRUCT] = 0;
  filter.kindflags[SELF_MASK] = 0;
  isetuprangesel_impl(SELK_CLASSES, "0..10,12,14..98,100..", &filter.blocks);
  k.filter = &filter;
  zitemtree* work = view->workenv.node;
  // Only numbers 100 to 10100 of the working section are visited. nextitemnumafter steps over
  // gaps, and a result above the limit ends the loop.
  for (int n = nextitemnum(work, 100, nullptr); n <= 10100; n = nextitemnumafter(work, n, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(work, n, &node);
    if (node == nullptr) continue;
    if (node->kind == TREE_LEAF) {
      visititem(&k, node, work);
    } else if (node->header != nullptr && node->kind != TREE_INCLUDE && sectionclasspasses(&filter, node)) {
      // Starts below the layer with the layer as the section, since its class was checked just
      // before.
      visit(&k, node->left, node);
      visit(&k, node->right, node);
    }
  }
  idelseldata_impl(&filter);
  // Only bit 1 counts, so the answer is false when nothing was added, even if the walk set the
  // other bit.
  return (k.result & 1) != 0;
}
