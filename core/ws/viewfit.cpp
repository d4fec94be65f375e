/*
 * Computes fitting scales, measures what the current view shows and copies what lies in a window.
 * viewextent and icopywindtree_impl both walk the displayed section, or the working section when
 * none is displayed, with a search under the view's filter. A search may end itself by clearing
 * its state pointer, so each use tests that pointer and ends the search only if it is still set.
 * Results go to the caller's output, which is cleared first.
 */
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
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/ws/handlers.h"
#include "korvid/context.h"

namespace {

constexpr float kPixelSize = 0.29f;

// A child marked as a section (or include) node has a sub-section or
// include somewhere below it, however deep the section's own tree is.
bool holdssections(const zitemtree* n) {
  for (const zitemtree* c : {n->left, n->right})
    if (c != nullptr && c->kind >= TREE_SECTION) return true;
  return false;
}

void merge(const zsize_tag& e, zsize_tag* out) {
  // Empty boxes and those still at the unset value are skipped, as they would spoil the union.
  if (isextentempty(&e) || !(e.xmin < UNSETEXTENT)) return;
  unionextent(&e, out);
}

void widen(zsize_tag* e, float by) {
  e->xmin -= by;
  e->xmax += by;
  e->ymin -= by;
  e->ymax += by;
}

}  // namespace

float calcfitscale(float width, float height, const zsize_tag* extent, float margin) {
  const float dx = extent->xmax - extent->xmin;
  const float dy = extent->ymax - extent->ymin;
  // With width 100, margin 10 and an extent 40 wide, this gives 80 / 40 = 2. The smaller of the
  // two axis scales wins, so both directions fit.
  const float sx = dx <= 0.005f ? 1e11f : (width - 2.0f * margin) / dx;
  const float sy = dy <= 0.005f ? 1e11f : (height - 2.0f * margin) / dy;
  return sx < sy ? sx : sy;
}

void viewpixelscale(float* scale) {
  *scale = 0.0f;
  const zview_tag* view = getcurview();
  if (view == nullptr) return;
  // The root of the absolute determinant is the linear scale whatever the rotation or mirroring. A
  // plain scale of 2.9 gives 2.9 / 0.29 = 10.
  const ztransform_tag& t = view->disptrans1;
  *scale = std::sqrt(std::fabs(t.m22 * t.m11 - t.m21 * t.m12)) / kPixelSize;
}

void viewextent(zsize_tag* extent) {
  clearextent(extent);
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  const zenviron& env = view->dispenv.node != nullptr ? view->dispenv : view->workenv;
  if (env.node == nullptr) return;
  // What the view's filter leaves out (layers switched off, classes, kinds)
  // is not shown and so does not count.
  zseldata filter;
  iinitseldata_impl(&filter);
  icopyseldata_impl(&view->viewfilter, &filter);
  // The filter is a copy, so resetting its level does not touch the view's own filter.
  filter.level = 0;
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.0f, &filter, 1, &identitytrans, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    zsize_tag e;
    clearextent(&e);
    if (item->type == ITEM_SECTION) {
      const zsectionitem* si = assection(item);
      zitemtree* node = s != nullptr && s->descendpending && s->top > 0 ? s->nodes[s->top] : nullptr;
      // The displayed section itself and plain sections that hold further
      // sections are looked into; anything else counts by its own box.
      const bool start = s != nullptr && s->sectionlevel < 1;
      const bool lookinto =
          start || (si->include == 0 && si->typecode < 1000 && node != nullptr && holdssections(node));
      if (!lookinto) {
        e = si->extent;
        const bool stroked = si->include == 0 && si->typecode >= 1000 && si->u.sub.strokecode % 10 > 0;
        if (stroked && !isextentempty(&e)) widen(&e, si->u.sub.strokewidth);
        // The section's own box stands for its contents, so the search must not go down into it;
        // otherwise the items inside would be measured as well.
        skipsearchnode(s);
      }
    } else if (item->type != ITEM_SECEND) {
      itemextent(env.document, item, 0, &e);
    }
    merge(e, extent);
    ideleteitem_impl(&item);
    // The item is already freed here; an error ends the search but keeps the extent gathered so
    // far.
    if (!msgok()) {
      if (s != nullptr) endsearch(&s);
      break;
    }
  }
  idelseldata_impl(&filter);
}

void icopywindtree_impl(zview_tag* view, const zsize_tag* window, zitemtree** tree) {
  *tree = nullptr;
  if (view == nullptr || window == nullptr) return;
  const zenviron& env = view->dispenv.node != nullptr ? view->dispenv : view->workenv;
  if (env.node == nullptr) return;
  // The window serves as a search mask and belongs to this function, so it is deleted whether or
  // not a tree was made.
  zitem* mask = windowitemfromextent(window);
  zsearch* state = nullptr;
  // Ranges mode 1: the layers the view's filter switches off stay out.
  startnearsearch(&env, mask, 0.005f, &view->viewfilter, 1, nullptr, 1, &state);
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
