/*
 * Finds the lines and Beziers that follow a dragged point and moves their ends on copies. One
 * query gathers the curves that meet the point and leaves them in the view's item list; another
 * works on a single referenced curve and gives the copy to the caller. The last tells whether a
 * selection reaches into nested environments.
 */
#include "iface/pointdrags.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/frame.h"

namespace {

// Must hold before startpoint or endpoint is called, because they treat whatever is not a Bezier
// as a line.
bool curve(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

zcoord_tag startpoint(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[0];
  return zcoord_tag{asline(i)->geom.startx, asline(i)->geom.starty};
}

zcoord_tag endpoint(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[3];
  return zcoord_tag{asline(i)->geom.endx, asline(i)->geom.endy};
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

int igetptdraglines_impl(zdoc_tag* doc, zview_tag* view, const zseldata* filter, zcoord_tag from, zcoord_tag to) {
  if (doc == nullptr || view == nullptr) return 0;
  // The view's working environment wins if it has a node; otherwise the document's is searched.
  const zenviron* env = view->workenv.node != nullptr ? &view->workenv : &doc->workenv;
  if (env->node == nullptr) return 0;
  const float tol = doc->pointtol > 0.0f ? doc->pointtol : 0.005f;
  zseldata all;
  iinitseldata_impl(&all);
  zsearch* s = nullptr;
  startnearsearch(env, nullptr, tol, filter != nullptr ? filter : &all, 0, &identitytrans, 1, &s);
  zitem* lines = nullptr;
  int count = 0;
  zitem* item = nullptr;
  while (s != nullptr && nextnearitem(&s, &item) != nullptr && item != nullptr) {
    // With a tolerance of 0.005 and from at (10,0), a line from (0,0) to (10.003,0) passes, its
    // end being 0.003 away, and code 1 is used. When both ends are within reach, the end point
    // wins.
    if (curve(item) && (dist(startpoint(item), from) <= tol || dist(endpoint(item), from) <= tol)) {
      item->next = nullptr;
      setitemend(dist(endpoint(item), from) <= tol ? 1 : 2, &to, item);
      appenditem(&lines, item);
      ++count;
      // The list owns the item now; clearing the pointer keeps the next search step and the
      // cleanup below from touching it.
      item = nullptr;
      continue;
    }
    ideleteitem_impl(&item);
  }
  if (item != nullptr) ideleteitem_impl(&item);
  if (s != nullptr) endsearch(&s);
  idelseldata_impl(&all);
  clearmsg();
  idelitemlist_impl(&view->itemlist);
  // The previous list was released just above, so the view's list is replaced even when nothing
  // matched and becomes empty.
  view->itemlist = lines;
  return count;
}

int igetptdraglines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, zcoord_tag from, zcoord_tag to) {
  return frbracket(doc, view, [&] { return igetptdraglines_impl(doc, view, filter, from, to); });
}

zitem* igetptdragoneline_impl(zdoc_tag* doc, const char* reftext, float* length, zcoord_tag point) {
  if (length != nullptr) *length = 0.0f;
  if (doc == nullptr || reftext == nullptr) return nullptr;
  zenviron env{};
  zitem* copy = nullptr;
  itemfromreftext(doc, nullptr, reftext, &env, &copy);
  if (copy == nullptr) return nullptr;
  if (!curve(copy)) {
    ideleteitem_impl(&copy);
    return nullptr;
  }
  copy->next = nullptr;
  // The nearer end is chosen, a tie going to the end point. For a line from (0,0) to (10,0) and a
  // point at (8,0), the distances are 2 and 8, giving code 1. The length is measured after the
  // move.
  setitemend(dist(endpoint(copy), point) <= dist(startpoint(copy), point) ? 1 : 2, &point, copy);
  if (length != nullptr) *length = itemlength(copy);
  return copy;
}

zitem* igetptdragoneline(zdoc_tag* doc, const char* reftext, float* length, zcoord_tag point) {
  return frbracket(doc, nullptr, [&] { return igetptdragoneline_impl(doc, reftext, length, point); });
}

bool ihasinconeupitems_impl(const zselitemref* entries) {
  // One entry with a depth above 0 settles it; an empty list gives false.
  for (const zselitemref* e = entries; e != nullptr; e = e->next)
    if (e->env.depth > 0) return true;
  return false;
}

bool ihasinconeupitems(const zselitemref* entries) {
  return frforward([&] { return ihasinconeupitems_impl(entries); });
}
