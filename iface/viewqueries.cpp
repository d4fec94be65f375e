#include "iface/viewqueries.h"

#include "core/geom/transform.h"
#include "core/func/docvars.h"
#include "core/lang/evaluate.h"
#include "core/model/doc.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/view.h"
#include "iface/frame.h"
#include "korvid/context.h"

namespace {

// Walks copies of the items the current view shows until visit answers
// true (the result); *failed when the search could not start.
template <class F>
bool walkview(F&& visit, bool* failed) {
  *failed = false;
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) return false;
  zsearch* s = nullptr;
  startnearsearch(&view->workenv, nullptr, 0.005f, &view->viewfilter, 0, &identitytrans, 1, &s);
  if (!msgok()) {
    *failed = true;
    return false;
  }
  zitem* item = nullptr;
  bool stop = false;
  while (s != nullptr && !stop) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    stop = visit(item);
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  return stop;
}

}  // namespace

bool ihaveimageitems_impl() {
  bool failed = false;
  const bool found = walkview([](const zitem* i) { return i->type == ITEM_IMAGE; }, &failed);
  return found || failed;
}

bool ihaveimageitems(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] {
    const bool r = ihaveimageitems_impl();
    clearmsg();
    return r;
  });
}

int icountitemtypeinview_impl(int itemtype, int* count) {
  if (count == nullptr) return 0;
  *count = 0;
  if (getcurview() == nullptr) return 0;
  bool failed = false;
  walkview(
      [&](const zitem* i) {
        if (i->type == itemtype) ++*count;
        return false;
      },
      &failed);
  clearmsg();
  return 1;
}

int icountitemtypeinview(zdoc_tag* doc, zview_tag* view, int itemtype, int* count) {
  return frbracket(doc, view, [&] { return icountitemtypeinview_impl(itemtype, count); });
}

bool ifilevarexists_impl(const char* filename, const char* path) {
  clearmsg();
  clearcmdstate();
  bool found = false;
  if (filename != nullptr && path != nullptr && filename[0] != '\0' && path[0] != '\0') {
    bool owned = false;
    zdoc_tag* vars = filevariablesdoc(filename, true, &owned);
    if (vars != nullptr && msgok()) found = icheckvarexists_impl(vars, path) != 0;
    if (owned) {
      freedoc(vars);
      delete vars;
    }
  }
  clearcmdstate();
  clearmsg();
  return found;
}

bool ifilevarexists(const char* filename, const char* path) {
  return frforward([&] { return ifilevarexists_impl(filename, path); });
}

bool idesignhasgeom(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] {
    zview_tag* v = getcurview();
    if (v == nullptr || v->workenv.node == nullptr) return false;
    zseldata filter{};
    iinitseldata_impl(&filter);
    isetuprangesel_impl(SELK_ITEMS, "1..", &filter.blocks);
    bool found = false;
    zsearch* s = nullptr;
    startnearsearch(&v->workenv, nullptr, 0.005f, &filter, 0, &identitytrans, 1, &s);
    if (!msgok()) {
      found = true;
    } else {
      zitem* item = nullptr;
      while (s != nullptr && !found) {
        nextnearitem(&s, &item);
        if (item == nullptr) break;
        found = item->type == ITEM_LINE || item->type == ITEM_CONLINE || item->type == ITEM_BEZIER;
        ideleteitem_impl(&item);
      }
      if (s != nullptr) endsearch(&s);
    }
    idelseldata_impl(&filter);
    clearmsg();
    return found;
  });
}
