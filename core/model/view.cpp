/*
 * Starts, copies, resets and releases view records, and ties a view to a document's top section. A
 * view begins in iinitview_impl, takes its working section and item numbering from bindviewtodoc,
 * and gives up what it owns in freeview, which idestroyview_impl runs with that view current.
 * Lists, filter blocks and the screen state belong to a single view, so a copy gets its own or
 * none.
 */
#include "core/model/view.h"

#include "core/model/selfilter.h"

#include <cstring>

#include "core/mfg/laserreport.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "plot/plotstate.h"

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

void setenv(zenviron* env, zdoc_tag* doc, zitemtree* node) {
  *env = zenviron{};
  env->document = doc;
  env->node = node;
  env->transform = kIdentity;
}

// Overwrites the whole filter without freeing anything, so a filter that holds blocks must go
// through idelseldata_impl first.
void allkindsfilter(zseldata* filter) {
  *filter = zseldata{};
  for (uint8_t& flag : filter->kindflags) flag = 1;
}

}  // namespace

void iinitview_impl(zview_tag* view) {
  zview_tag* saved = getcurview();
  setcurview(view);
  // Pointers are cleared, not freed: a view that still owns lists must pass through freeview
  // before it is initialised again.
  std::memset(static_cast<void*>(view), 0, sizeof *view);
  view->refresh = 1;
  view->display[1] = 1;
  view->byte1 = 1;
  allkindsfilter(&view->viewfilter);
  view->lastangle = kNoAngle;
  view->itemstep = 100;
  setenv(&view->workenv, getcurdoc(), nullptr);
  setenv(&view->dispenv, getcurdoc(), nullptr);
  view->disptrans1 = kIdentity;
  view->disptrans2 = kIdentity;
  view->defaultstep = 100;
  view->byte4 = 1;
  view->scale = 1.0f;
  setcurview(saved);
}

void setupcurrplot() {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  setenv(&view->dispenv, doc, doc != nullptr ? doc->rootsection : nullptr);
  view->disptrans1 = kIdentity;
  view->disptrans2 = kIdentity;
  view->refresh = 1;
  view->display[0] = 0;
  view->display[1] = 1;
  view->display[2] = 0;
}

void icopyview_impl(const zview_tag* source, zview_tag* dest) {
  // Whatever dest owned before is overwritten unfreed, and its pointers now equal the source's. An
  // owning pointer added to zview_tag needs clearing or copying below and a release in freeview,
  // or two views would free the same block.
  std::memcpy(static_cast<void*>(dest), source, sizeof *dest);
  // The copy shares nothing that the source frees.
  dest->pickref = nullptr;
  dest->pickfilter = nullptr;
  dest->hintsref = nullptr;
  dest->labels = nullptr;
  dest->itemlist = nullptr;
  dest->extlist1 = nullptr;
  dest->extlist2 = nullptr;
  dest->snappoints = nullptr;
  dest->comparelines = nullptr;
  dest->draftaids = nullptr;
  dest->censnaps = nullptr;
  dest->overlayareas = nullptr;
  dest->laserfills = nullptr;
  dest->wasteregions = nullptr;
  // The copy shows what the source shows (a preview or print of a view keeps
  // its hidden layers), but frees its own blocks.
  dest->viewfilter.blocks = copyselblocks(source->viewfilter.blocks);
  dest->viewfilter.windows = copyselblocks(source->viewfilter.windows);
  // The memcpy left the source's record here; it is dropped before dest asks for its own.
  dest->screenstate = nullptr;
  if (source->screenstate != nullptr) {
    zscreenstate* own = viewscreenstate(dest);
    *own = *source->screenstate;
    // The plot the source shows stays the source's to free.
    own->plotrecord = nullptr;
    // The record assignment also carried over the source's pool link and owner.
    own->nextfree = nullptr;
    own->owner = dest;
  }
  dest->plot.channel = nullptr;
  dest->plot.points = nullptr;
  dest->plot.symbol = nullptr;
  // The symbol and its loaded mark are cleared together, so a style without a design does not
  // count as read.
  for (zbridgemarkstyle& style : dest->nickmarks.styles) {
    style.symbol = nullptr;
    style.loaded = 0;
  }
}

void freeview(zview_tag* view) {
  if (view == nullptr) return;
  // The view owns its filter's blocks (rebuilt by the overlay exports, handed
  // over by the plot commands).
  idelseldata_impl(&view->viewfilter);
  allkindsfilter(&view->viewfilter);
  idelitemlist_impl(&view->itemlist);
  idelitemlist_impl(&view->labels);
  idelitemlist_impl(&view->snappoints);
  idelitemlist_impl(&view->comparelines);
  freedraftaids(&view->draftaids);
  freesnappoints(&view->censnaps);
  freeboxlist(&view->overlayareas);
  freebridgemarkdesigns(&view->nickmarks);
  freelaserfills(view);
  freepathlist(&view->wasteregions);
  freeextendlist(&view->extlist1);
  freeextendlist(&view->extlist2);
  releaseviewplot(view);
  releasescreenstate(view);
  view->state0 = 0;
  view->numberingon = 0;
  setenv(&view->workenv, getcurdoc(), nullptr);
}

int idestroyview_impl(zview_tag* view) {
  if (view == nullptr) return 0;
  zview_tag* previous = getcurview();
  setcurview(view);
  // Releases only what the view owns; the record itself is not deleted.
  freeview(view);
  setcurview(previous == view ? nullptr : previous);
  return 1;
}

void freedraftaids(zdraftaid** list) {
  while (*list != nullptr) {
    // The head moves on before the node is deleted, so next is not read from freed memory and the
    // list ends null.
    zdraftaid* a = *list;
    *list = a->next;
    delete a;
  }
}

void freesnappoints(zsnappoint** list) {
  while (*list != nullptr) {
    zsnappoint* p = *list;
    *list = p->next;
    delete p;
  }
}

int resetviewstate(zdoc_tag* doc, zview_tag* view, bool full) {
  setenv(&view->dispenv, getcurdoc(), doc != nullptr ? doc->workenv.node : nullptr);
  view->disptrans1 = kIdentity;
  view->disptrans2 = kIdentity;
  view->value2 = 1;
  // Without full, the filter and plot style survive, so hidden layers stay hidden.
  if (full) {
    idelseldata_impl(&view->viewfilter);
    allkindsfilter(&view->viewfilter);
  }
  // A fresh screen state: no placement, no extent, no plot from before.
  releasescreenstate(view);
  if (zscreenstate* fresh = viewscreenstate(view)) fresh->wnd.transform = kIdentity;
  if (full) view->viewoptions.plotstyle = gwork->plotstylelist;
  return 1;
}

void bindviewtodoc(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr || doc->rootsection == nullptr) return;
  initenviron(doc, doc->rootsection, &view->workenv);
  view->state0 = 1;
  // Also keeps the remainder below from dividing by zero.
  if (view->defaultstep <= 0) view->defaultstep = 100;
  view->itemstep = view->defaultstep;
  const int step = view->itemstep;
  const int last = lastitemnum(doc->rootsection);
  // Strictly above the last item: with step 100, last 250 gives 250 + 100 - 50 = 300, and last 300
  // gives 400.
  int next = last + step - last % step;
  if (next >= kNoItemAbove) {
    // The working section stays bound, but the current point and direction are left as they were.
    view->numberingon = 0;
    view->curitem = 0;
    return;
  }
  view->numberingon = 1;
  // This number may lie off the step: last 250 with defcuritem 1005 gives 1005.
  if (next < doc->defcuritem) next = doc->defcuritem;
  view->curitem = static_cast<uint16_t>(next);
  // The current point and direction follow the item before the number.
  initviewcurrentitem(view);
}
