#include "core/ws/viewfit.h"

#include <cmath>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/ws/handlers.h"
#include "korvid/context.h"

namespace {

constexpr float kPixelSize = 0.29f;

bool holdssections(const zitemtree* n) {
  for (const zitemtree* c : {n->left, n->right})
    if (c != nullptr && (c->header != nullptr || c->kind == TREE_INCLUDE)) return true;
  return false;
}

void merge(const zsize_tag& e, const ztransform_tag* t, zsize_tag* out) {
  if (isextentempty(&e)) return;
  zsize_tag moved = e;
  if (t != nullptr) itransextent_impl(t, &e, &moved);
  unionextent(&moved, out);
}

// The view's displayed section: sections holding sections are looked into.
void extentofcontent(zitemtree* section, const ztransform_tag* t, zsize_tag* out) {
  std::vector<zitemtree*> stack;
  if (section->kind == TREE_LEAF) return;
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->hasconstr == 0) merge(n->extent, t, out);
      continue;
    }
    if (n->header == nullptr) {
      if (n->right != nullptr) stack.push_back(n->right);
      if (n->left != nullptr) stack.push_back(n->left);
      continue;
    }
    const zsechead* h = n->header;
    const bool include = n->kind == TREE_INCLUDE || h->placement != nullptr;
    if (!include && h->classcode < 1000 && holdssections(n)) {
      extentofcontent(n, t, out);
      continue;
    }
    zsize_tag e = n->extent;
    if (!include && h->classcode >= 1000 && h->stroke % 10 > 0 && !isextentempty(&e)) {
      e.xmin -= h->strokewidth;
      e.xmax += h->strokewidth;
      e.ymin -= h->strokewidth;
      e.ymax += h->strokewidth;
    }
    merge(e, t, out);
  }
}

}  // namespace

float calcfitscale(float width, float height, const zsize_tag* extent, float margin) {
  const float dx = extent->xmax - extent->xmin;
  const float dy = extent->ymax - extent->ymin;
  const float sx = dx <= 0.005f ? 1e11f : (width - 2.0f * margin) / dx;
  const float sy = dy <= 0.005f ? 1e11f : (height - 2.0f * margin) / dy;
  return sx < sy ? sx : sy;
}

void viewpixelscale(float* scale) {
  *scale = 0.0f;
  const zview_tag* view = getcurview();
  if (view == nullptr) return;
  const ztransform_tag& t = view->disptrans1;
  *scale = std::sqrt(std::fabs(t.m22 * t.m11 - t.m21 * t.m12)) / kPixelSize;
}

void viewextent(zsize_tag* extent) {
  clearextent(extent);
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  zitemtree* section = view->dispenv.node != nullptr ? view->dispenv.node : view->workenv.node;
  if (section == nullptr) return;
  const zenviron& env = view->dispenv.node != nullptr ? view->dispenv : view->workenv;
  extentofcontent(section, env.hastransform != 0 ? &env.transform : nullptr, extent);
}

void icopywindtree_impl(zview_tag* view, const zsize_tag* window, zitemtree** tree) {
  *tree = nullptr;
  if (view == nullptr || window == nullptr) return;
  const zenviron& env = view->dispenv.node != nullptr ? view->dispenv : view->workenv;
  if (env.node == nullptr) return;
  zitem* mask = windowitemfromextent(window);
  zsearch* state = nullptr;
  startnearsearch(&env, mask, 0.005f, &view->viewfilter, 0, nullptr, 1, &state);
  if (state != nullptr && msgok()) treefromsearch(&state, 1, tree, nullptr);
  if (state != nullptr) endsearch(&state);
  ideleteitem_impl(&mask);
}

void cmdfixplot() {
  zview_tag* view = getcurview();
  if (view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  view->disptrans2 = view->disptrans1;
  for (int i = 0; i < 8; ++i) view->fixedstate[i] = view->displaystate[i];
}
