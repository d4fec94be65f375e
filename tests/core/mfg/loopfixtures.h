// Small item lists for the loop engine's tests.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace loopfix {

inline zitem* line(float x1, float y1, float x2, float y2, int code = 1) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = static_cast<int16_t>(code);
  return l;
}

// An arc about (cx, cy) from angle a0 turning by sweep.
inline zitem* arc(float cx, float cy, float r, float a0, float sweep, int code = 1) {
  zcoord_tag o{0, 0};
  zlineitem* l = newlineitem(&o, &o);
  l->typecode = static_cast<int16_t>(code);
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.startx = cx + r * static_cast<float>(std::cos(a0));
  l->geom.starty = cy + r * static_cast<float>(std::sin(a0));
  l->geom.endx = cx + r * static_cast<float>(std::cos(a0 + sweep));
  l->geom.endy = cy + r * static_cast<float>(std::sin(a0 + sweep));
  l->geom.sweep = sweep;
  l->geom.length = std::fabs(sweep) * r;
  return l;
}

// A square of four lines, counter-clockwise unless asked otherwise.
inline zitem* square(float x, float y, float size, bool ccw = true, int code = 1) {
  zitem* s = makerectitems(x, y, x + size, y + size, code);
  if (!ccw) reverseitemlist(&s);
  return s;
}

inline zitem* join(zitem* a, zitem* b) {
  iappitemlist_impl(b, &a);
  return a;
}

// A tree over the list, numbered 100, 101, ... in list order.
inline zitemtree* treeof(zitem* list) {
  zitemtree* t = nullptr;
  treeadditems(nullptr, list, 1, &t);
  return t;
}

inline std::vector<zholesec*> records(zholesec* list) {
  std::vector<zholesec*> v;
  for (; list != nullptr; list = list->next) v.push_back(list);
  return v;
}

inline int count(const zitem* list) { return countlist(list); }

// The list's items all join end to start and the last comes back to the first.
inline bool closedchain(const zitem* list) {
  if (list == nullptr) return false;
  zcoord_tag first, prev;
  itemstartpt(list, &first);
  itemendpt(list, &prev);
  for (const zitem* it = list->next; it != nullptr; it = it->next) {
    zcoord_tag s, e;
    itemstartpt(it, &s);
    if (std::fabs(s.x - prev.x) >= 0.005f || std::fabs(s.y - prev.y) >= 0.005f) return false;
    itemendpt(it, &e);
    prev = e;
  }
  return std::fabs(first.x - prev.x) < 0.005f && std::fabs(first.y - prev.y) < 0.005f;
}

// The tree as it stands: nodes in walk order with their kinds, numbers and
// extents, the leaves' items with their rule types and geometry, and the
// links back to the parents.
inline std::string dump(const zitemtree* n, const zitemtree* parent = nullptr) {
  if (n == nullptr) return "-";
  std::ostringstream o;
  o << n->kind << ' ' << n->firstnum << ' ' << n->lastnum << ' ' << n->extent.xmin << ' ' << n->extent.xmax << ' '
    << n->extent.ymin << ' ' << n->extent.ymax << (n->parent == parent ? "" : " !parent");
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr) return o.str() + " (empty)";
    const zlineitem* l = asline(n->item);
    const zgeomline& g = l->geom;
    o << " [" << l->itemnum << ' ' << l->typecode << ' ' << g.startx << ' ' << g.starty << ' ' << g.endx << ' '
      << g.endy << ' ' << g.radius << ' ' << g.sweep << ']';
    return o.str();
  }
  return o.str() + " (" + dump(n->left, n) + ", " + dump(n->right, n) + ")";
}

}  // namespace loopfix
