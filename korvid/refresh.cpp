#include "korvid/refresh.h"

#include <cmath>

#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/sectiontree.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

bool validbox(const zsize_tag* box) { return std::fabs(box->xmin) < UNSETEXTENT; }

// The current document is drawn on the current view.
bool drawing() { return getcurdoc() != nullptr && curviewshown(); }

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
  iclearrefreshlists();
  clearextent(&w->refresharea);
  w->refreshopen = 1;
}

void beginsectionrefresh(const zenviron* env) {
  zwork_tag* w = gwork;
  if (w == nullptr) return;
  iclearrefreshlists();
  if (env == nullptr || env->node == nullptr || !drawing()) return;
  w->refresharea = env->node->extent;
  w->refreshopen = validbox(&w->refresharea) ? 1 : 0;
}

void growrefreshbybox(const zsize_tag* box) {
  zwork_tag* w = gwork;
  if (box == nullptr || !drawing()) return;
  if (w->refreshopen == 0) {
    if (!validbox(box)) return;
    w->refresharea = *box;
    w->refreshopen = 1;
    return;
  }
  if (validbox(box)) unionextent(box, &w->refresharea);
}

int countrefreshitems() {
  int n = 0;
  for (int i = 0; i < gwork->refreshlistcount && i < kRefreshLists; ++i) {
    for (const zitem* item = gwork->refreshlists[i]; item != nullptr; item = item->next) ++n;
  }
  return n;
}
