#include "iface/viewsettings.h"

#include <cstdio>
#include <cstring>

#include "core/func/docvars.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "core/mfg/calctexts.h"
#include "iface/frame.h"
#include "korvid/drawcolours.h"
#include "plot/plotoptions.h"

namespace {

int countsteps(const zundostep* step) {
  int n = 0;
  for (; step != nullptr; step = step->next) ++n;
  return n;
}

}  // namespace

int igetnumundos(zdoc_tag* doc) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      if (doc == nullptr || doc->undo.undocount <= 0 || doc->undo.undolist == nullptr) return 0;
      return static_cast<int>(doc->undo.undocount);
    });
  });
}

int igetnumredos(zdoc_tag* doc) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      if (doc == nullptr || doc->undo.redocount <= 0 || doc->undo.redolist == nullptr) return 0;
      return static_cast<int>(doc->undo.redocount);
    });
  });
}

int iHasDesignBeenRebuilt(zdoc_tag* doc) {
  return frinline([&] {
    return doc != nullptr && countsteps(doc->undo.undolist) == doc->undo.undocount ? 1 : 0;
  });
}

// The steps and snapshots of an undo record belong to its document: sharing
// them between two documents would free them twice, so only the settings
// travel.
void icopyundoinfo(zdoc_tag* doc, zdoc_tag* source) {
  frinline([&] {
    if (doc == nullptr || source == nullptr || doc == source) return;
    doc->undo.undosizelimit = source->undo.undosizelimit;
    doc->undo.maxundosteps = source->undo.maxundosteps;
    doc->undo.logchannel = source->undo.logchannel;
    doc->undo.undoon = source->undo.undoon;
    doc->undo.replaceredos = source->undo.replaceredos;
  });
}

int16_t igetcurrentprintitemid(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&]() -> int16_t { return doc != nullptr ? doc->curprintitem : 0; });
}

void isetcurrentprintitemid(zdoc_tag* doc, int id) {
  frbracket(doc, nullptr, [&] {
    if (doc == nullptr) return;
    doc->curprintitem = static_cast<int16_t>(id);
    setrealvarbyname(doc, "TYPES.CITEM", static_cast<float>(id));
  });
}

float iILGetCostBoardArea(zdoc_tag* layout) {
  return frinline([&] {
    zlayestim* e = layout != nullptr ? getestimatecontext(layout) : nullptr;
    // The board price per area the estimator was given.
    return e != nullptr ? e->brdc : 0.0f;
  });
}

float iILGetInkWeightParam(zdoc_tag* layout) {
  return frinline([&] {
    zlayestim* e = layout != nullptr ? getestimatecontext(layout) : nullptr;
    // The ink weight parameter of the estimate, not an ink's own weight.
    return e != nullptr ? e->inkweight : 0.0f;
  });
}

void isetoptnewolay(zdoc_tag* doc, int flag) {
  frinline([&] {
    if (doc != nullptr) doc->newoverlayok = static_cast<uint8_t>(flag != 0);
  });
}

void isetRubberHltElmt(zdoc_tag* doc, int element) {
  frinline([&] {
    if (doc != nullptr) doc->rubberhltelmt = element;
  });
}

zplotstyle* igetplotstyle(zdoc_tag* /*doc*/, zview_tag* view) {
  return frinline([&]() -> zplotstyle* { return view != nullptr ? view->plot.options.style : nullptr; });
}

void isetplotstyle(zdoc_tag* doc, zview_tag* view, int style, const char* name) {
  frbracket(doc, view, [&] {
    if (view == nullptr) return;
    // The style number counts the work's list from 1; 0 leaves the view's
    // own pen map.
    zplotstyle* s = nullptr;
    if (style > 0 && gwork != nullptr) {
      s = gwork->plotstylelist;
      for (int i = 1; i < style && s != nullptr; ++i) s = s->next;
    }
    view->plot.options.style = s;
    if (name != nullptr) std::snprintf(view->stylename, sizeof view->stylename, "%s", name);
  });
}

void isetplotstylebyname(zdoc_tag* doc, zview_tag* view, const char* name) {
  frbracket(doc, view, [&] {
    if (view == nullptr || name == nullptr || name[0] == '\0' || gwork == nullptr) return;
    zplotstyle* found = igetplotstylebyname(name);
    if (found == nullptr) found = gwork->plotstylelist;
    if (found == nullptr) return;
    std::snprintf(view->stylename, sizeof view->stylename, "%s", name);
    // The window shows what a plot would draw.
    view->plot.options.style = found;
    view->viewoptions.plotstyle = found;
  });
}

zplotstyle* igetplotstylebyname(const char* name) {
  return frinline([&]() -> zplotstyle* {
    if (name == nullptr || name[0] == '\0' || gwork == nullptr) return nullptr;
    const size_t n = std::strlen(name);
    for (zplotstyle* s = gwork->plotstylelist; s != nullptr; s = s->next)
      if (std::strlen(s->name) == n && std::memcmp(s->name, name, n) == 0) return s;
    return nullptr;
  });
}

zplotstyle* igetallpenmaps() {
  return frinline([]() -> zplotstyle* { return gwork != nullptr ? gwork->plotstylelist : nullptr; });
}

int igetplotstyletoolnum(zplotstyle* style, int type) {
  return frinline([&] {
    if (style == nullptr) return 0;
    for (const zstyleentry* e = style->entries; e != nullptr; e = e->next)
      for (const zselblock* b = e->filter.blocks; b != nullptr; b = b->nextblock)
        if (b->kind == 10)
          for (const zselblock* r = b; r != nullptr; r = r->nextrange)
            if (type >= r->u.i.rangefrom && type <= r->u.i.rangeto) return static_cast<int>(e->tool);
    return 0;
  });
}

int igetplotdimformat(zview_tag* view, uint8_t* record) {
  return frinline([&] {
    if (view == nullptr) return 0;
    if (record != nullptr) std::memcpy(record, view->plot.dimformat, sizeof view->plot.dimformat);
    return view->plot.dimformatmode;
  });
}

int isetplotdimformat(zview_tag* view, int mode, const uint8_t* record) {
  return frinline([&] {
    if (view == nullptr) return 0;
    if (record != nullptr) std::memcpy(view->plot.dimformat, record, sizeof view->plot.dimformat);
    view->plot.dimformatmode = mode;
    return mode;
  });
}

void ishowdirection(zdoc_tag* doc, zview_tag* view, int flag, int marker) {
  frbracket(doc, view, [&] {
    if (view == nullptr) return;
    view->plot.options.arrows = static_cast<uint8_t>(flag != 0);
    view->plot.markervalue = marker;
  });
}

void ishowendpoints(zdoc_tag* doc, zview_tag* view, int flag, int marker) {
  frbracket(doc, view, [&] {
    if (view == nullptr) return;
    view->plot.options.endpoints = static_cast<uint8_t>(flag != 0);
    view->plot.markervalue = marker;
  });
}

void isetrulelabeloption(zview_tag* view, int option) {
  frbracket(nullptr, view, [&] {
    if (view != nullptr) view->plot.options.rulelabelmode = static_cast<int16_t>(option);
  });
}

bool isetDAOpts(zview_tag* view, int options, int value1, int value2) {
  return frinline([&] {
    if (view == nullptr) return false;
    view->plot.daoptions = options;
    view->plot.davalues[0] = static_cast<int16_t>(value1);
    view->plot.davalues[1] = static_cast<int16_t>(value2);
    view->plot.dastate = 0;
    return true;
  });
}

uint8_t igetplotrubberfill(zview_tag* view) {
  return frinline([&]() -> uint8_t { return view != nullptr ? view->plot.rubberfill : 0; });
}

uint8_t isetplotrubberfill(zview_tag* view, int fill) {
  return frinline([&]() -> uint8_t {
    if (view == nullptr) return 0;
    return view->plot.rubberfill = static_cast<uint8_t>(fill);
  });
}

uint8_t igetplotrulepathends(zview_tag* view) {
  return frinline([&]() -> uint8_t { return view != nullptr ? view->plot.options.rulepathends : 0; });
}

uint8_t isetplotrulepathends(zview_tag* view, int ends) {
  return frinline([&]() -> uint8_t {
    if (view == nullptr) return 0;
    return view->plot.options.rulepathends = static_cast<uint8_t>(ends);
  });
}

void igetPlotBlkGridIdOpts(zview_tag* view, uint8_t* show, float* size) {
  frinline([&] {
    if (view == nullptr) return;
    if (show != nullptr) *show = view->plot.blkgridid;
    if (size != nullptr) *size = view->plot.blkgridsize;
  });
}

void isetPlotBlkGridIdOpts(zview_tag* view, uint8_t show, float size) {
  frinline([&] {
    if (view == nullptr) return;
    view->plot.blkgridid = show;
    view->plot.blkgridsize = size;
    // The view's paints draw the blanking grid's identifiers while it is on.
    view->plot.options.blankinggrid = show != 0 ? 1 : 0;
  });
}

void igetPlotRubberElmtNum(zview_tag* view, uint8_t* opt1, uint8_t* opt2, uint8_t* opt3, float* size) {
  frinline([&] {
    if (view == nullptr) return;
    if (opt1 != nullptr) *opt1 = view->plot.rubberelmt[0];
    if (opt2 != nullptr) *opt2 = view->plot.rubberelmt[1];
    if (opt3 != nullptr) *opt3 = view->plot.rubberelmt[2];
    if (size != nullptr) *size = view->plot.rubberelmtsize;
  });
}

void isetPlotRubberElmtNum(zview_tag* view, uint8_t opt1, uint8_t opt2, uint8_t opt3, float size) {
  frinline([&] {
    if (view == nullptr) return;
    view->plot.rubberelmt[0] = opt1;
    view->plot.rubberelmt[1] = opt2;
    view->plot.rubberelmt[2] = opt3;
    view->plot.rubberelmtsize = size;
  });
}

zprintitem* iappendprintitem(zprintitem* item, zprintitem* list) {
  return frinline([&] {
    if (item == nullptr) return list;
    item->next = nullptr;
    if (list == nullptr) return item;
    zprintitem* last = list;
    while (last->next != nullptr) last = last->next;
    last->next = item;
    return list;
  });
}

zprintitem* ifindprintitemid(zprintitem* list, int id) {
  return frinline([&]() -> zprintitem* {
    for (zprintitem* p = list; p != nullptr; p = p->next)
      if (p->id == id) return p;
    return nullptr;
  });
}

int isetbitmapcolors(int* saved) {
  return frinline([&] {
    if (saved != nullptr) *saved = drawcolourslot(1);
    setdrawcolourslot(1, kNoPaletteEntry);
    return kNoPaletteEntry;
  });
}

int iclearbitmapcolors(int saved) {
  return frinline([&] {
    setdrawcolourslot(1, saved);
    return saved;
  });
}

void ievaluatecalctextgeotool(zdoc_tag* doc, int /*value*/) {
  // The document is its own one source: every scale 1, no side or grain.
  frbracket(doc, nullptr, [&] {
    if (doc == nullptr || doc->rootsection == nullptr) return;
    zreportsource source;
    source.doc = doc;
    const std::vector<zreportsource*> sources{&source};
    zitemtree* section = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
    evalcalctexts(section, &sources, zcalcarrays{}, 0, nullptr, nullptr);
  });
}
