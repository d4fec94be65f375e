#include "core/mfg/copytimes.h"

#include <algorithm>
#include <cmath>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/ws/loglayers.h"
#include "core/mfg/layout.h"
#include "core/mfg/sheetnests.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "korvid/context.h"

namespace {

constexpr float kShortestStep = 0.005f;
constexpr int kMostOneups = 300;

}  // namespace

namespace {

// Copies of the plain items below a node, in tree order, through the
// transform.
void copyunder(const zitemtree* node, const ztransform_tag& t, zitem** tail) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item == nullptr) return;
    zitem* copy = icopyitem_impl(node->item);
    copy->next = nullptr;
    itranspitem_impl(&t, copy);
    *tail = copy;
    return;
  }
  if (node->kind == TREE_INCLUDE) {
    // A one-up shows its design: the design's cutting lines at its place.
    const zplacement* p = node->header != nullptr ? node->header->placement : nullptr;
    if (p == nullptr || p->document == nullptr) return;
    zitem* lines = copydesignlines(p->document);
    if (lines == nullptr) return;
    itransitemlist_impl(&p->transform, lines);
    itransitemlist_impl(&t, lines);
    *tail = lines;
    return;
  }
  zitem** at = tail;
  copyunder(node->left, t, at);
  while (*at != nullptr) at = &(*at)->next;
  copyunder(node->right, t, at);
}

}  // namespace

void icalccopytimes_impl(const zselitemref* oneups, float dx, float dy, zcopytimes* rec) {
  if (rec == nullptr) return;
  *rec = zcopytimes{};
  copyselitemlist(oneups, &rec->oneups);
  rec->dx = dx;
  rec->dy = dy;
  const float len = std::hypot(dx, dy);
  rec->direction = len < kShortestStep ? zcoord_tag{1.0f, 0.0f} : zcoord_tag{dx / len, dy / len};
  rec->normal = {-rec->direction.y, rec->direction.x};
  rec->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  // The copies are spaced by the lines they repeat, seen along the step: a
  // one-up's box also holds its texts and marks and its corners stand out
  // of a slanted step.
  const ztransform_tag frame{0.0f, 0.0f, rec->direction.x, rec->direction.y, rec->normal.x, rec->normal.y};
  foreachrefnode(rec->oneups, [&](const zselitemref& entry, zitemtree*, int, zitemtree* node) {
    ++rec->count;
    zitem* lines = nullptr;
    copyunder(node, entry.env.hastransform != 0 ? entry.env.transform : identitytrans, &lines);
    zsize_tag e;
    transformedlistextent(lines, &frame, &e);
    idelitemlist_impl(&lines);
    if (e.xmin <= e.xmax) unionextent(&e, &rec->extent);
  });
}

int indragcopytimes_impl(const zcopytimes* rec, const float* point) {
  if (rec == nullptr || point == nullptr) return 0;
  const float len = std::hypot(rec->dx, rec->dy);
  // Without a selected one-up there is nothing to share the room out by.
  if (len < kShortestStep || rec->count <= 0 || rec->extent.xmin > rec->extent.xmax) return 0;
  const float along = point[0] * rec->direction.x + point[1] * rec->direction.y;
  const float beyond = along - rec->extent.xmax;
  int n = beyond > 0.0f ? static_cast<int>(beyond / len) : 0;
  const int room = (kMostOneups - countl1oneups(getcurdoc())) / rec->count;
  n = std::min(n, std::max(room, 0));
  return n;
}

zitem* idragcopytimes_impl(const zcopytimes* rec, int n) {
  zdoc_tag* doc = getcurdoc();
  if (rec == nullptr || n <= 0 || doc == nullptr) return nullptr;
  char code[6];
  if (findlayer(doc, ":L1", code) == nullptr) return nullptr;
  zitem* list = nullptr;
  zitem** tail = &list;
  for (int k = 1; k <= n; ++k) {
    foreachrefnode(rec->oneups, [&](const zselitemref& entry, zitemtree*, int, zitemtree* node) {
      ztransform_tag t = entry.env.hastransform != 0 ? entry.env.transform : identitytrans;
      t.tx += static_cast<float>(k) * rec->dx;
      t.ty += static_cast<float>(k) * rec->dy;
      copyunder(node, t, tail);
      while (*tail != nullptr) tail = &(*tail)->next;
    });
  }
  return list;
}

void freecopytimes(zcopytimes* rec) {
  if (rec != nullptr) idelselitemlst_impl(&rec->oneups);
}
