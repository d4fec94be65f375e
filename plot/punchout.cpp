#include "plot/punchout.h"

#include <cmath>

#include "core/geom/bezierexpand.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "plot/extents.h"

namespace {

constexpr float kTurn = 6.2831855f;

void send(const zpunchops* d, const zitem* item, int pen, bool low, bool high) {
  if (d != nullptr && d->send != nullptr) d->send(d->context, item, pen, low, high);
}

}  // namespace

zpunchtool punchtool(int code, bool keeprulecodes) {
  zpunchtool t{code % 10000, 0, false, false};
  const int base = code % 10000;
  if (!keeprulecodes && base >= 140 && base <= 145) {
    t.tool = base <= 141 ? 2 : base <= 143 ? 3 : 4;
    t.low = true;
    t.high = base % 2 == 0;
    return t;
  }
  t.high = code < 20000;
  t.low = code < 10000 || code > 19999;
  return t;
}

zgeomline punchcircle(const ztransform_tag& tr, float r) {
  const zcoord_tag c{tr.tx, tr.ty};
  zgeomline g{};
  g.length = kTurn * r;
  g.radius = r;
  g.startx = g.endx = c.x;
  g.starty = g.endy = c.y - r;
  g.centrex = c.x;
  g.centrey = c.y;
  g.sweep = kTurn;
  return g;
}

void punchsection(const zpunchops* device, const ztransform_tag* transform, zseldata* selection,
                  const zenviron* env) {
  if (env == nullptr || selection == nullptr) return;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  const ztransform_tag& t = transform != nullptr ? *transform : identity;
  if (device != nullptr && device->wantsextent && msgok()) {
    zsize_tag near, e;
    nearextent(env, selection, &near);
    if (isextentempty(&near)) e = zsize_tag{0, 0, 0, 0};
    else itransextent_impl(&t, &near, &e);
    if (device->setreal != nullptr) {
      device->setreal(device->context, 1501, e.xmin);
      device->setreal(device->context, 1502, e.ymin);
      device->setreal(device->context, 1503, e.xmax);
      device->setreal(device->context, 1504, e.ymax);
    }
  }
  if (haskey(KEY_ORIGIN)) {
    for (float r : {2.34f, 1.43f}) {
      if (!msgok()) break;
      zitem* circle = nullptr;
      allocitem(&circle, ITEM_LINE);
      if (circle == nullptr) break;
      asline(circle)->geom = punchcircle(t, r);
      send(device, circle, 2, true, true);
      ideleteitem_impl(&circle);
    }
  }
  if (!msgok()) return;
  zsearch* s = nullptr;
  // The free words of PUNch name its device, not items: the selection and
  // the window limit the walk.
  startsearch(env, selection, nullptr, 0, &t, nullptr, 2, &s);
  if (s == nullptr) return;
  if (device != nullptr && device->beginlevel != nullptr) device->beginlevel(device->context, 1);
  while (s != nullptr && msgok()) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      const zpunchtool tool = punchtool(ashdr(item)->typecode, device != nullptr && device->keepsrulecodes);
      if (tool.ruletype != 215) {
        ashdr(item)->typecode = static_cast<int16_t>(tool.ruletype);
        if (item->type == ITEM_BEZIER) {
          // A Bezier goes out as its lines and arcs.
          zitem* pieces = nullptr;
          expandbezier(nullptr, 0, 0.0254f, 0, 0, 0, asbezier(item)->p, &pieces);
          for (zitem* p = pieces; p != nullptr && msgok(); p = p->next)
            if (tool.low || tool.high) send(device, p, tool.ruletype, tool.low, tool.high);
          idelitemlist_impl(&pieces);
        } else if (tool.low || tool.high) {
          send(device, item, tool.ruletype, tool.low, tool.high);
        }
      }
    } else if (item->type == ITEM_TEXT && device != nullptr && device->punchestexts) {
      send(device, item, ashdr(item)->typecode % 10000, true, false);
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  if (msgok() && device != nullptr && device->endlevel != nullptr) device->endlevel(device->context, 1);
}
