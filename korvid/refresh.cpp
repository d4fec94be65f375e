/*
 * Collects, in the work record, the rectangle a redraw has to cover and the chains of temporary
 * items that go with it. An open flag steers this: while the area is closed, the first valid box
 * replaces whatever it held, and afterwards boxes are united with it. Sections, item ranges and
 * temporary items are all reduced to boxes and end in the same growing step. Opening the area also
 * empties the chains, so items have to be added after it. A separate query relates a section to
 * the view's working section.
 */
#include "korvid/refresh.h"

#include <cmath>

#include "core/lang/message.h"
#include "core/graphics/highlight.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/selection.h"
#include "core/model/selfilter.h"
#include "core/model/extent.h"
#include "core/model/sectiontree.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

// Only xmin is tested: an unset extent carries the UNSETEXTENT magnitude there, and a NaN fails
// the comparison as well.
bool validbox(const zsize_tag* box) { return std::fabs(box->xmin) < UNSETEXTENT; }

// The current document is drawn on the current view.
bool drawing() { return getcurdoc() != nullptr && getcurdoc()->displayed != 0 && curviewshown(); }

// A section's extent, grown by its stroke width when the header places
// nothing and strokes its items.
zsize_tag nodeextent(const zitemtree* node) {
  zsize_tag e = node->extent;
  const zsechead* h = node->header;
  // Only the last digit of stroke counts: 13 widens the box, 10 or 20 does not. The full width
  // goes on each side, so 0..10 with width 2 becomes -2..12.
  if (h != nullptr && h->placement == nullptr && node->kind != TREE_INCLUDE && h->stroke % 10 > 0) {
    e.xmin -= h->strokewidth;
    e.xmax += h->strokewidth;
    e.ymin -= h->strokewidth;
    e.ymax += h->strokewidth;
  }
  return e;
}

// Null means the top of the tree or a node without a header; the climbing loops below end on it.
zitemtree* parentnode(const zitemtree* n) { return n != nullptr && n->header != nullptr ? n->header->parentnode : nullptr; }

}  // namespace

bool curviewshown() {
  zview_tag* view = getcurview();
  return view != nullptr && view->screenstate != nullptr && view->screenstate->wnd.shown != 0;
}

void iclearrefreshlists() {
  zwork_tag* w = gwork;
  if (w == nullptr) return;
  for (zitem*& list : w->refreshlists) idelitemlist_impl(&list);
  w->refreshlistcount = 0;
}

void ibeginrefresh() {
  zwork_tag* w = gwork;
  if (w->refreshopen != 0 || !drawing()) return;
  // Reached only when the area was closed, so repeated calls within one command keep what was
  // already collected.
  iclearrefreshlists();
  clearextent(&w->refresharea);
  w->refreshopen = 1;
}

void refreshsection(const zenviron* env) {
  zwork_tag* w = gwork;
  if (w == nullptr) return;
  // Closing comes before the early returns: even without a section or a shown view, the old region
  // ends here and the next valid box starts a new one.
  w->refreshopen = 0;
  releasetempdisplay(getcurview());
  if (env == nullptr || env->node == nullptr || !drawing()) return;
  iclearrefreshlists();
  const zsize_tag e = nodeextent(env->node);
  // An unset extent leaves the area closed with the lists already emptied.
  if (!validbox(&e)) return;
  w->refresharea = e;
  w->refreshopen = 1;
}

void beginsectionrefresh(const zenviron* env) { refreshsection(env); }

void growrefreshbynode(const zenviron* env) {
  if (env == nullptr || env->node == nullptr) return;
  const zsize_tag e = nodeextent(env->node);
  growrefreshbybox(&e);
}

void growrefreshbyrange(const zenviron* env, int first, int last) {
  if (env == nullptr || env->node == nullptr) return;
  // Steps through the numbers in use instead of counting. With items 2, 5 and 9, a range of 0..6
  // starts at 1, visits 2 and 5 and stops at 9.
  for (int n = nextitemnum(env->node, first < 1 ? 1 : first, nullptr); n <= last && n <= kMaxItemNumber;
       n = nextitemnum(env->node, n + 1, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(env->node, n, &node);
    if (node == nullptr) continue;
    zenviron one = *env;
    one.node = node;
    growrefreshbynode(&one);
  }
}

void addrefreshitem(zitem* item) {
  zwork_tag* w = gwork;
  if (w == nullptr || item == nullptr) return;
  // With no list counted, slot 0 is reset first, so the item starts a fresh chain.
  if (w->refreshlistcount <= 0) {
    w->refreshlistcount = 1;
    w->refreshlists[0] = nullptr;
  }
  // Cuts off anything chained behind the item: one call adds exactly one item, at the tail.
  item->next = nullptr;
  zitem** link = &w->refreshlists[0];
  while (*link != nullptr) link = &(*link)->next;
  *link = item;
  if (getcurdoc() != nullptr && getcurdoc()->displayed != 0) redrawtemplists(1);
}

void addtempitem(zitem* item) {
  if (item == nullptr) return;
  bool ends = true;
  zcoord_tag a{}, b{};
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    a = zcoord_tag{g.startx, g.starty};
    b = zcoord_tag{g.endx, g.endy};
  } else if (item->type == ITEM_BEZIER) {
    a = asbezier(item)->p[0];
    b = asbezier(item)->p[3];
  } else {
    ends = false;
  }
  // Must precede adding the item: opening the area deletes the pending lists, and the new item
  // would go with them.
  ibeginrefresh();
  addrefreshitem(item);
  if (ends) {
    const zsize_tag box{std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.y, b.y)};
    growrefreshbybox(&box);
  }
}

void growrefreshbybox(const zsize_tag* box) {
  zwork_tag* w = gwork;
  if (box == nullptr || !drawing()) return;
  // A closed area may still hold an old rectangle, so the first box is copied, not united.
  if (w->refreshopen == 0) {
    if (!validbox(box)) return;
    w->refresharea = *box;
    w->refreshopen = 1;
    return;
  }
  if (validbox(box)) unionextent(box, &w->refresharea);
}

void countrefreshitems(int code, int* count) {
  if (count == nullptr) return;
  *count = 0;
  if (code == 0) {
    *count = countrefreshitems();
    return;
  }
  *count = counttagentries(getcurdoc(), static_cast<int16_t>(code));
}

void countselected(int kind, int* count) { countrefreshitems(kind, count); }

// Each output may be null. For unrelated sections drawn is false, depth is 0 and out stays
// untouched; depth 0 with drawn true means the section holds the view's own.
void viewsectionrelation(const zenviron* env, bool* drawn, zenviron* out, int* depth) {
  bool isdrawn = false;
  int code = 0;
  zview_tag* view = getcurview();
  if (env != nullptr && view != nullptr && view->workenv.node != nullptr) {
    const zenviron& vw = view->workenv;
    if (environwithin(env, &vw)) {
      isdrawn = true;
      code = sameenviron(env, &vw) ? 1 : 0;
      if (out != nullptr) *out = vw;
    } else if (environwithin(&vw, env)) {
      if (out != nullptr) *out = *env;
      code = 2;
      // Counts the nodes on the include levels beyond the first one below the view. With equal
      // depths it does not run: a child of the view's section keeps code 2, a grandchild gets 3
      // from the climb below.
      for (int i = vw.depth + 2; i <= env->depth && i <= kMaxIncludeDepth; ++i)
        for (const zitemtree* n = env->includes[i]; n != nullptr; n = parentnode(n)) ++code;
      const zitemtree* n = env->depth > vw.depth ? env->includes[vw.depth + 1] : env->node;
      while (n != nullptr && parentnode(n) != nullptr && parentnode(n) != vw.node) {
        ++code;
        n = parentnode(n);
      }
      // The climb stopped at the ancestor nearest the view's section, and that ancestor's number
      // is what the view filter judges.
      isdrawn = n != nullptr && selitemsallow(&view->viewfilter, n->firstnum);
      // A level of 3 still draws code 2 but not code 3; zero or less sets no limit.
      if (isdrawn && view->viewfilter.level > 0 && code >= view->viewfilter.level) isdrawn = false;
    }
  }
  if (drawn != nullptr) *drawn = isdrawn;
  if (depth != nullptr) *depth = code;
}

int countrefreshitems() {
  int n = 0;
  for (int i = 0; i < gwork->refreshlistcount && i < kRefreshLists; ++i) {
    for (const zitem* item = gwork->refreshlists[i]; item != nullptr; item = item->next) ++n;
  }
  return n;
}
