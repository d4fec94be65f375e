// Output filters, chain cutting, the double-rule check of an output and item
// pieces.
#include "core/mfg/outputfilters.h"

#include <cmath>
#include <cstring>

#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/rangesel.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

bool pointalong(const zitem* item, float d, zcoord_tag* out) {
  if (item->type == ITEM_LINE) {
    ipointonline_impl(&asline(item)->geom, d, out);
    return true;
  }
  if (item->type == ITEM_BEZIER) {
    zcurvepoint cp{};
    if (!pointtangentatdist(getcurdoc(), item, d, &cp)) return false;
    *out = {cp.x, cp.y};
    return true;
  }
  return false;
}

}  // namespace

int parseoutputfilters(zoutputtooling* tooling) {
  if (tooling == nullptr || tooling->filters == nullptr) return 1;
  int ok = 1;
  for (int k = 0; k < tooling->filtercount; ++k) {
    zoutputfilter& f = tooling->filters[k];
    char text[kFilterTextSize + 1];
    std::memcpy(text, f.text, kFilterTextSize);
    text[kFilterTextSize] = '\0';
    if (parseselfiltertext(getcurdoc(), text, &f.filter)) continue;
    clearmsg();
    iinitseldata_impl(&f.filter);
    ok = 0;
  }
  return ok;
}

zitem* cutchainintwo(zitem** chain, zcoord_tag point) {
  if (chain == nullptr || *chain == nullptr) return nullptr;
  zcoord_tag near{};
  float along = 0;
  const zitem* found = nearestlinepos(*chain, point, &near, &along);
  if (found == nullptr) found = nearestitem(*chain, point, &near, &along);
  if (found == nullptr) return nullptr;
  zitem* item = const_cast<zitem*>(found);
  float pos = 0, d = 0;
  projpointitemdist(item, point, &near, &pos, &d);
  zitem** link = chain;
  while (*link != item) link = &(*link)->next;
  if (pos < kTol) {
    if (link == chain) return nullptr;
    *link = nullptr;
    return item;
  }
  if (pos > itemlength(item) - kTol) {
    zitem* rest = item->next;
    item->next = nullptr;
    return rest;
  }
  zitem* copy = icopyitem_impl(item);
  copy->next = item->next;
  item->next = nullptr;
  setitemend(3, &point, item);
  setitemend(4, &point, copy);
  return copy;
}

zitem* finddoublelines(const zenviron* env, const zseldata* selection, float tolerance) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zcommanddata data{};
  initcommanddata(&data, kCheckDouble);
  data.tolerance = tolerance;
  data.angle = 5.0f * 0.01745329f;
  // Copies of the rules of the section, in one tree.
  zsearch* state = nullptr;
  startsearch(env, selection, nullptr, 0, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitemtree* tree = nullptr;
  int number = 0;
  while (state != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE || number >= 29900) {
      ideleteitem_impl(&item);
      continue;
    }
    item->next = nullptr;
    ashdr(item)->itemnum = static_cast<uint16_t>(++number);
    if (tree == nullptr) tree = newnamedtreenode("");
    additemnode(getcurdoc(), item, tree, nullptr);
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
  if (tree == nullptr) return nullptr;
  data.tree = tree;
  zanomalyitem* hits = detectdoublelines(&data);
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  for (zanomalyitem* h = hits; h != nullptr; h = h->next) {
    if (h->item == nullptr) continue;
    h->item->next = nullptr;
    appenditemtail(h->item, &chain, &tail);
    h->item = nullptr;
  }
  freeanomalyitems(&hits);
  iDeleteCommandData_impl(&data);
  return chain;
}

void checkoutputdoublelines(const zenviron* env, zlaserprocesserrors* report) {
  zseldata sel;
  iinitseldata_impl(&sel);
  parsetypeset(&sel, "0..", "1..9,13,15,16,93..94,96,223..224,251..256");
  zitem* chain = finddoublelines(env, &sel, 0.254f);
  idelseldata_impl(&sel);
  if (chain == nullptr) return;
  if (report == nullptr) {
    idelitemlist_impl(&chain);
    return;
  }
  addlaserprocesserror(16, chain, report);
}

zitem* subitem(const zitem* item, float d1, float d2) {
  if (item == nullptr) return nullptr;
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  zcoord_tag a{}, b{};
  if (!pointalong(item, d1, &a) || !pointalong(item, d2, &b)) return copy;
  setitemend(4, &a, copy);
  setitemend(3, &b, copy);
  return copy;
}
