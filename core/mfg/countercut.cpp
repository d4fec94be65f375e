// The CC4 stage: the tool 3 score paths and tool 4 joins of a counter-cutting
// table from the cut and crease lines of each outermost section. The items
// are collected here; a group without cuts or creases yields nothing and
// warns. The score paths and joins come with their own work: a group that
// needs them answers "NOTIMP".
#include <cmath>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/mfg/tablefilters.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/work.h"

namespace {

struct zcountercutdata {
  float angle = 0.5235988f;
  float gap = 0.0f;
  float tool4width = 0.0f;
  float meanchannelwidth = 0.0f;
  float tool3offset = 0.0f;
  float channelwidth = 0.0f;
  int16_t code3as = 2;
  int16_t code4as = 1;
  float shortgap = 1.5875f;
  int16_t depth = 0;
  zitem* cuts = nullptr;
  zitem* cutstail = nullptr;
  zitem* creases = nullptr;
  zitem* creasestail = nullptr;
  zgeomline startcut{};
  float rightmostx = -1e11f;
  float leftmostcreasex = 1e11f;
  int16_t running = 0;
};

void cleargroup(zcountercutdata* d) {
  idelitemlist_impl(&d->cuts);
  idelitemlist_impl(&d->creases);
  d->cutstail = d->creasestail = nullptr;
  d->rightmostx = -1e11f;
  d->leftmostcreasex = 1e11f;
  d->running = 0;
}

void finishgroup(zcountercutdata* d) {
  // A warning of an earlier group does not keep this one from its work.
  char warning[6];
  const bool warned = gwork->messagecode[0] == 'W';
  for (int i = 0; i < 6; ++i) warning[i] = gwork->messagecode[i];
  if (warned) clearmsg();
  if (d->creases == nullptr) outline("Warning: creases must be type 2.");
  if (d->cuts == nullptr || d->creases == nullptr)
    setmsg("WILNON");
  else
    setmsg("NOTIMP");
  cleargroup(d);
  if (warned && msgok())
    for (int i = 0; i < 6; ++i) gwork->messagecode[i] = warning[i];
}

}  // namespace

void setupcc4(zdoc_tag* doc, zoutstage* st) {
  freecc4(st);
  auto* d = new zcountercutdata;
  st->data = d;
  st->state = 2;
  const float scale = docunitscale(doc);
  float tw4 = 0, tw1 = 0, tw2 = 0, cgap = 0;
  if (!readtoolvar(doc, "TW4    ", 1.0f, &tw4) || !readtoolvar(doc, "TW1    ", 1.0f, &tw1) ||
      !readtoolvar(doc, "TW2    ", 1.0f, &tw2) || !readtoolvar(doc, "CGAP   ", 1.0f, &cgap))
    return;
  d->tool4width = tw4 * scale;
  d->meanchannelwidth = (tw2 > 0.0f ? (tw1 + tw2) * 0.5f : tw1) * scale;
  d->channelwidth = tw4 * scale;
  d->gap = cgap * scale;
}

void runcc4(zdoc_tag*, zoutstage* st, const zitem* item) {
  auto* d = static_cast<zcountercutdata*>(st->data);
  if (d == nullptr || item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    if (!(l->geom.length > 0.005f)) return;
    int code = l->typecode;
    if (code == 3) code = d->code3as;
    if (code == 4) code = d->code4as;
    if (code == 1 || code == 10) {
      const zgeomline& g = l->geom;
      if (g.startx > d->rightmostx || g.endx > d->rightmostx) {
        d->rightmostx = std::fmax(g.startx, g.endx);
        d->startcut = g;
      }
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      appenditemtail(c, &d->cuts, &d->cutstail);
    } else if (code == 2 && l->geom.length > 0.5f) {
      const zgeomline& g = l->geom;
      if (g.startx < d->leftmostcreasex)
        d->leftmostcreasex = g.startx;
      else if (g.endx < d->leftmostcreasex)
        d->leftmostcreasex = g.endx;
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      asline(c)->itemnum = static_cast<uint16_t>(++d->running);
      appenditemtail(c, &d->creases, &d->creasestail);
    }
    return;
  }
  if (item->type == ITEM_SECTION) {
    ++d->depth;
    return;
  }
  if (item->type != ITEM_SECEND) return;
  if (--d->depth > 0) return;
  d->depth = 0;
  finishgroup(d);
}

void freecc4(zoutstage* st) {
  auto* d = static_cast<zcountercutdata*>(st->data);
  if (d == nullptr) return;
  cleargroup(d);
  delete d;
  st->data = nullptr;
}
