// The die-board outline: the edge rules (170) and split rules (174) of an
// output selection, and the board edges as output paths for the sides a
// request asks for.
#include <cmath>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

zcoord_tag applyt(const ztransform_tag* t, zcoord_tag p) {
  if (t == nullptr) return p;
  return {t->m11 * p.x + t->m12 * p.y + t->tx, t->m21 * p.x + t->m22 * p.y + t->ty};
}

}  // namespace

zitem* collectdieoutline(bool dropsplit, const zseldata* filter, const zenviron* env, bool* splitfound,
                         zitem** sizeonly) {
  if (splitfound != nullptr) *splitfound = false;
  if (sizeonly != nullptr) *sizeonly = nullptr;
  if (env == nullptr || env->node == nullptr) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* shead = nullptr;
  zitem* stail = nullptr;
  zsearch* state = nullptr;
  startsearch(env, filter, nullptr, 1, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitem* item = nullptr;
  while (state != nullptr) {
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    const bool geometric = item->type == ITEM_LINE || item->type == ITEM_BEZIER;
    const int code = geometric ? codeof(item) : -1;
    if (geometric && code == 170) {
      appenditemtail(item, &head, &tail);
    } else if (geometric && code == 174 && !dropsplit) {
      appenditemtail(item, &head, &tail);
      if (splitfound != nullptr) *splitfound = true;
    } else if (geometric && code == 215 && sizeonly != nullptr) {
      appenditemtail(item, &shead, &stail);
    } else {
      ideleteitem_impl(&item);
    }
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
  if (sizeonly != nullptr) *sizeonly = shead;
  return head;
}

int classifyedgeruns(const zitem* loop, const ztransform_tag* transform, zedgerun** runs) {
  *runs = nullptr;
  std::vector<zedgerun> out;
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    for (zcoord_tag p : {zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy}}) {
      const zcoord_tag q = applyt(transform, p);
      e.xmin = std::fmin(e.xmin, q.x);
      e.xmax = std::fmax(e.xmax, q.x);
      e.ymin = std::fmin(e.ymin, q.y);
      e.ymax = std::fmax(e.ymax, q.y);
    }
  }
  int lastside = -1;
  int lastpen = -1;
  zitem* runtail = nullptr;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    int side = 0;
    int pen = isline(i) ? asline(i)->pointage : 0;
    if (isline(i) && asline(i)->geom.radius < 0) {
      const zgeomline& g = asline(i)->geom;
      const zcoord_tag a = applyt(transform, {g.startx, g.starty});
      const zcoord_tag b = applyt(transform, {g.endx, g.endy});
      auto on = [](float u, float v, float w) { return std::fabs(u - w) <= kTol && std::fabs(v - w) <= kTol; };
      if (on(a.y, b.y, e.ymin)) side = 1;
      else if (on(a.y, b.y, e.ymax)) side = 3;
      else if (on(a.x, b.x, e.xmin)) side = 4;
      else if (on(a.x, b.x, e.xmax)) side = 2;
    }
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    if (out.empty() || side != lastside || pen != lastpen) {
      out.push_back(zedgerun{nullptr, side});
      runtail = nullptr;
    }
    appenditemtail(c, &out.back().items, &runtail);
    lastside = side;
    lastpen = pen;
  }
  if (out.empty()) return 0;
  *runs = new zedgerun[out.size()];
  for (size_t k = 0; k < out.size(); ++k) (*runs)[k] = out[k];
  return static_cast<int>(out.size());
}

zpathnode* outputdieedges(int mask, zitem* outline, const zoutputsettings* settings,
                          const zoutputtooling* tooling, void* specials, const ztransform_tag* transform,
                          zlaserprocesserrors* errors) {
  if (outline == nullptr) return nullptr;
  zdoc_tag* doc = getcurdoc();
  const int groups = settings != nullptr ? settings->toolgroups : 0;
  if (mask == 15) {
    zpathnode* p = rulestotoolpaths(doc, tooling, groups, nullptr, 0, 0, specials, outline, 0, 0, 0, errors);
    clearmsg();
    return p;
  }
  zedgerun* runs = nullptr;
  const int n = classifyedgeruns(outline, transform, &runs);
  freechain(&outline);
  static const int kBit[5] = {0, 4, 2, 8, 1};
  zpathnode* result = nullptr;
  for (int k = 0; k < n; ++k) {
    zedgerun& r = runs[k];
    if (r.side != 0 && (mask & kBit[r.side]) == 0) {
      freechain(&r.items);
      continue;
    }
    appendpathlist(&result, rulestotoolpaths(doc, tooling, groups, nullptr, 0, 2, specials, r.items, 0, 0, 0, errors));
    r.items = nullptr;
  }
  delete[] runs;
  clearmsg();
  return result;
}
