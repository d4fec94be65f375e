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
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"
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

// A one-up's placement in the coordinates of the sheet.
ztransform_tag onsheet(const zenviron& l1, const zplacement* p) {
  if (l1.hastransform == 0) return p->transform;
  ztransform_tag w;
  iaddtrans_impl(p->transform, l1.transform, &w);
  return w;
}

const zplacement* oneupof(const zenviron& l1, int number) {
  zitemtree* n = nullptr;
  finditembynum(l1.node, number, &n);
  clearmsg();
  if (n == nullptr || n->kind != TREE_INCLUDE || n->header == nullptr || n->header->placement == nullptr ||
      n->header->placement->document == nullptr)
    return nullptr;
  return n->header->placement;
}

// The cutting lines of the design a one-up shows, at its place.
zitem* cuttinglines(const zenviron& l1, const zplacement* p) {
  zdoc_tag* design = p->document;
  if (design->rootsection == nullptr) return nullptr;
  zseldata filter{};
  cuttinglinefilter(design, &filter);
  const ztransform_tag t = onsheet(l1, p);
  zitem* lines = filtereditems(design, design->rootsection, &filter, &t);
  idelseldata_impl(&filter);
  clearmsg();
  return lines;
}

}  // namespace

void icalccopytimes_impl(const zselitemref* oneups, float dx, float dy, zcopytimes* rec) {
  if (rec == nullptr) return;
  *rec = zcopytimes{};
  rec->dx = dx;
  rec->dy = dy;
  const float len = std::hypot(dx, dy);
  rec->direction = len < kShortestStep ? zcoord_tag{1.0f, 0.0f} : zcoord_tag{dx / len, dy / len};
  rec->normal = {-rec->direction.y, rec->direction.x};
  rec->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  zdoc_tag* doc = getcurdoc();
  zenviron l1{};
  if (doc == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return;
  }
  int list[kMaxSelOneUps];
  const int count = listseloneups(doc, oneups, list);
  clearmsg();
  // The copies are spaced by the cutting lines they repeat, seen along the
  // step: a one-up's box also holds its texts and marks and its corners
  // stand out of a slanted step.
  const ztransform_tag frame{0.0f, 0.0f, rec->direction.x, rec->direction.y, rec->normal.x, rec->normal.y};
  for (int k = 0; k < count && rec->count < kMostOneups; ++k) {
    const zplacement* p = oneupof(l1, list[k]);
    if (p == nullptr) continue;
    rec->items[rec->count++] = static_cast<int16_t>(list[k]);
    zitem* lines = cuttinglines(l1, p);
    zsize_tag e;
    transformedlistextent(lines, &frame, &e);
    idelitemlist_impl(&lines);
    if (e.xmin <= e.xmax) unionextent(&e, &rec->extent);
  }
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
  zenviron l1{};
  if (!lookupl1(doc, &l1)) {
    clearmsg();
    return nullptr;
  }
  // The design lines of the listed one-ups, one step on; then copies of
  // that chain two, three, ... n steps on.
  zitem* first = nullptr;
  for (int k = 0; k < rec->count; ++k) {
    const zplacement* p = oneupof(l1, rec->items[k]);
    if (p == nullptr) continue;
    zitem* lines = copydesignlines(p->document);
    if (lines == nullptr) continue;
    ztransform_tag t = onsheet(l1, p);
    t.tx += rec->dx;
    t.ty += rec->dy;
    itransitemlist_impl(&t, lines);
    iappitemlist_impl(lines, &first);
  }
  if (first == nullptr) return nullptr;
  // Copies are made from a chain of its own: the result grows as they go on.
  zitem* once = n > 1 ? icopyitemlist_impl(first, nullptr) : nullptr;
  zitem* list = first;
  for (int k = 2; k <= n; ++k) {
    zitem* copy = icopyitemlist_impl(once, nullptr);
    const ztransform_tag step{static_cast<float>(k - 1) * rec->dx, static_cast<float>(k - 1) * rec->dy, 1, 0, 0, 1};
    itransitemlist_impl(&step, copy);
    iappitemlist_impl(copy, &list);
  }
  idelitemlist_impl(&once);
  return list;
}

void freecopytimes(zcopytimes* rec) {
  if (rec != nullptr) rec->count = 0;
}
