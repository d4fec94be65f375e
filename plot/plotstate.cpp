/*
 * Holds the one gplot record that plotting code shares, and manages what hangs on a view's plot
 * record. gplot gets its start values at program start and again from resetplotstate. A view's
 * channel is made on first use by viewchannel and stays with the view until releaseviewplot frees
 * it.
 */
#include "plot/plotstate.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "korvid/outdevices.h"
#include "plot/channels.h"

zplotstate gplot;

namespace {

struct zplotstateinit {
  zplotstateinit() { resetplotstate(); }
} gplotinit;

}  // namespace

void resetplotstate() {
  std::memset(static_cast<void*>(&gplot), 0, sizeof gplot);
  std::memset(gplot.savedmessage, ' ', 6);
  gplot.metafilescale = 1.0;
  gplot.toolchain.rule = -1;
}

zoutdevice* viewchannel(zview_tag* view) {
  if (view == nullptr) return nullptr;
  if (view->plot.channel == nullptr) newscreendevicefor(view);
  return view->plot.channel;
}

void releaseviewplot(zview_tag* view) {
  if (view == nullptr) return;
  freeoutdevice(&view->plot.channel);
  while (view->plot.points != nullptr) {
    zplotpoint* p = view->plot.points;
    view->plot.points = p->next;
    delete p;
  }
  idelitemlist_impl(&view->plot.symbol);
  freeblankoverlay(&view->plot.blanking);
}

// The caller's pointer is cleared first, and the items of each group go before the array that
// points to them.
void freeblankoverlay(zblankoverlay** overlay) {
  if (overlay == nullptr || *overlay == nullptr) return;
  zblankoverlay* o = *overlay;
  *overlay = nullptr;
  for (int32_t i = 0; i < o->ngroups; ++i) idelitemlist_impl(&o->groups[i].items);
  delete[] o->groups;
  delete[] o->hbars;
  delete[] o->vbars;
  idelitemlist_impl(&o->extra);
  delete o;
}

void saveplotmessage() {
  // Without a pending message the code saved earlier stays.
  if (msgok()) return;
  std::memcpy(gplot.savedmessage, gwork->messagecode, 6);
  clearmsg();
}

bool getprintcolor(zdoc_tag* doc, bool withname, int n, zprintcolor* out) {
  // Cleared before the null check, so without a document the caller still gets zeros.
  std::memset(out, 0, sizeof *out);
  if (doc == nullptr) return false;
  char name[kColourNameSize] = {};
  const bool found = readcolourentry(doc, withname, n, &out->cyan, &out->magenta, &out->yellow, &out->black, name);
  if (found && withname) {
    std::memcpy(out->name, name, 19);
    out->name[19] = '\0';
  }
  return found;
}

// An active highlight style wins, then the style in the view's options, then the view's own. With
// neither a highlight style nor a view the result is null.
zplotstyle* viewstyle(zview_tag* view) {
  if (gwork->highlightdrawing && gplot.highlightstyle != nullptr) return gplot.highlightstyle;
  if (view == nullptr) return nullptr;
  if (view->plot.options.style != nullptr) return view->plot.options.style;
  return view->viewoptions.plotstyle;
}
