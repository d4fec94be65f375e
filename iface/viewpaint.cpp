#include "iface/viewpaint.h"

#include <algorithm>
#include <cstring>

#include "3d/render/pipeline.h"

#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/frame.h"
#include "iface/geometry.h"
#include "iface/mfgtooling.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "korvid/screendraw.h"
#include "plot/echoview.h"
#include "plot/paint.h"
#include "plot/plotlists.h"
#include "plot/plotstate.h"

namespace {

constexpr float kPlotPerPixel = 0.29f;

// The plot box of a paint in window units: the area grown by a couple of
// pixels so that pens wider than one pixel are not cut at its edge.
zsize_tag paintbox(const zwnddata_tag* window, const float* rect) {
  if (rect == nullptr)
    return zsize_tag{0.0f, window->width * kPlotPerPixel, 0.0f, window->height * kPlotPerPixel};
  const float left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  const float h = static_cast<float>(window->height);
  return zsize_tag{(left - 2) * kPlotPerPixel, (right + 2) * kPlotPerPixel, (h - 1 - bottom) * kPlotPerPixel,
                   (h - top + 1) * kPlotPerPixel};
}

int viewplotextent(zview_tag* view, zsize_tag* out) {
  if (view == nullptr || view->workenv.node == nullptr) return 0;
  zsize_tag e{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  const int searched = searchextent(&view->workenv, &view->viewfilter, &e);
  clearmsg();
  const int found = searched != 0 && e.xmin <= e.xmax && e.ymin <= e.ymax ? 1 : 0;
  if (found == 0) e = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  // Temporary dimensions are drawn with the view, so they are fitted with
  // it; they do not make an empty plot a plot, though.
  bool grown = false;
  zdoc_tag* doc = view->workenv.document;
  if (view->plot.tempdims != 0 && doc != nullptr && doc->rootsection != nullptr) {
    if (zitemtree* temp = findsection(doc, doc->rootsection, "TEMPDIMS");
        temp != nullptr && temp->extent.xmin <= temp->extent.xmax) {
      unionextent(&temp->extent, &e);
      grown = true;
    }
    clearmsg();
  }
  if (found != 0 || grown) *out = e;
  return found;
}

}  // namespace

namespace {

// The window a paint draws into, lent to the view's output for the paint:
// the output target, device kind and channel are given back when it goes.
// A view that a plot command, a prompt or a drag gave a screen state of its
// own keeps that state's size for its own window; the paint draws in the
// rows and columns of the lent window, so the size is lent too.
class zlentwindow {
 public:
  zlentwindow(zview_tag* view, zwnddata_tag* window, const float* area)
      : view_(view), savedwindow_(getoutputwindow()), saveddc_(getoutputdc()), savedkind_(gwork->devicekind) {
    gwork->devicekind = 1;
    if (zscreenstate* s = view->screenstate; s != nullptr && &s->wnd != window) {
      state_ = s;
      savedwidth_ = s->wnd.width;
      savedheight_ = s->wnd.height;
      saveddrawheight_ = s->drawheight;
      s->wnd.width = window->width;
      s->wnd.height = window->height;
      s->drawheight = 0;
    }
    setoutputtarget(window, window->dc);
    newoutdevice(&device_);
    device_->flags[1] = 1;
    savedchannel_ = view->plot.channel;
    view->plot.channel = device_;
    if (area != nullptr) {
      const float rect[4] = {area[0], area[2], area[1], area[3]};
      setviewwindowbox(view, window, rect);
    } else {
      setviewwindowbox(view, window, nullptr);
    }
    resetcolors();
  }
  ~zlentwindow() {
    view_->plot.channel = savedchannel_;
    resetpaintdc();
    freeoutdevice(&device_);
    setoutputtarget(savedwindow_, saveddc_);
    gwork->devicekind = savedkind_;
    if (state_ != nullptr && view_->screenstate == state_) {
      state_->wnd.width = savedwidth_;
      state_->wnd.height = savedheight_;
      state_->drawheight = saveddrawheight_;
    }
  }
  zlentwindow(const zlentwindow&) = delete;
  zlentwindow& operator=(const zlentwindow&) = delete;

 private:
  zview_tag* view_;
  zwnddata_tag* savedwindow_;
  qb::DeviceContext* saveddc_;
  int16_t savedkind_;
  zoutdevice* device_ = nullptr;
  zoutdevice* savedchannel_ = nullptr;
  zscreenstate* state_ = nullptr;
  int32_t savedwidth_ = 0, savedheight_ = 0, saveddrawheight_ = 0;
};

// Paints the section of env into the window with the view's pen and output;
// 1 when the paint left no message.
// A clip the caller set (a preview's page) holds inside the window and
// is given back afterwards.
template <class Paint>
int paintclipped(zview_tag* view, zwnddata_tag* window, const float* area, Paint paint);

int paintsection2d(zview_tag* view, zwnddata_tag* window, const float* area, zseldata* filter, zenviron* env) {
  return paintclipped(view, window, area, [&] {
    // The paint clips the filter to the window with a window block; a
    // block the filter did not have before goes again after the paint.
    zseldata* used = filter != nullptr ? filter : &view->viewfilter;
    zselblock* const windows = used->windows;
    // A view's repaint, not a plot command: the last command's keywords and
    // item references have no say in it.
    paintsection(view, view->plot.channel, *env, used, false, nullptr, &window->transform, nullptr,
                 &view->plot.options, false);
    flushpolyline();
    if (windows == nullptr && used->windows != nullptr) freeselblock(&used->windows);
  });
}

constexpr int16_t kHighlightPen = 3;

// Only the given items, drawn in the highlight colour, over what the window
// already shows: a selection is marked without repainting the design.
int painthighlight2d(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* area, const zitem* items) {
  return paintclipped(view, window, area, [&] {
    const uint8_t saved = gwork->highlightdrawing;
    const uint8_t savedoverride = gplot.penoverride;
    const int16_t savedcount = gplot.overridecount;
    gwork->highlightdrawing = 1;
    // Every rule in the pen the grips of a highlighted item are drawn in.
    gplot.penoverride = 1;
    gplot.overridecount = kHighlightPen;
    plotitemlist(doc, view, view->plot.channel, &window->transform, nullptr, icopyitemlist_impl(items, nullptr));
    flushpolyline();
    gplot.penoverride = savedoverride;
    gplot.overridecount = savedcount;
    gwork->highlightdrawing = saved;
  });
}

// Only the given items, in their own colours, over what the window shows:
// items just added or a picture drawn on its own need no repaint of the
// rest of the design.
int paintentries2d(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* area, const zitem* items) {
  return paintclipped(view, window, area, [&] {
    plotitemlist(doc, view, view->plot.channel, &window->transform, nullptr, icopyitemlist_impl(items, nullptr));
    flushpolyline();
  });
}

template <class Paint>
int paintclipped(zview_tag* view, zwnddata_tag* window, const float* area, Paint paint) {
  qb::dcrect clip{0, 0, window->width, window->height};
  const qb::dcrect* callers = window->dc->cliprect();
  const bool held = callers != nullptr;
  const qb::dcrect saved = held ? *callers : qb::dcrect{};
  if (held) {
    clip.left = std::max(clip.left, saved.left);
    clip.top = std::max(clip.top, saved.top);
    clip.right = std::max(clip.left, std::min(clip.right, saved.right));
    clip.bottom = std::max(clip.top, std::min(clip.bottom, saved.bottom));
  }
  window->dc->setcliprect(&clip);
  int painted = 0;
  {
    const zlentwindow lent(view, window, area);
    clearmsg();
    paint();
    painted = msgok() ? 1 : 0;
  }
  window->dc->setcliprect(held ? &saved : nullptr);
  return painted;
}

// The section a 3D document is painted from: the view's working section, or
// ":FOLDED" while the view has none.
zitemtree* foldedsection(zdoc_tag* doc) {
  if (doc->rootsection == nullptr) return nullptr;
  zitemtree* folded = findsection(doc, doc->rootsection, "FOLDED");
  clearmsg();
  return folded;
}

// A 3D document in its flat display mode is painted as the flat design it
// folds; otherwise the 3D renderer draws its scene into the window. A fault
// inside ends the paint quietly: a broken scene must not take the window's
// paint loop down.
void paintarea3d(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* area, zitemtree* folded) {
  z3dstate* state = doc->foldmodel;
  state->paintstatus[1] = 0;
  zguardscope scope("Draw3D", 2743);
  try {
    if (state->displaymode == 2) {
      zenviron env{};
      if (view->workenv.node != nullptr) {
        env = view->workenv;
      } else {
        initenviron(doc, folded, &env);
      }
      paintsection2d(view, window, area, &view->viewfilter, &env);
    } else if (window->width > 0 && window->height > 0) {
      draw3dscene(doc, view, window, kRenderWindow, nullptr, window->width, window->height, 1);
    }
  } catch (...) {
    clearmsg();
  }
  if (state->paintstatus[0] != 0) {
    state->paintstatus[0] = 0;
    state->paintstatus[1] = 1;
    state->viewmode = 0;
  }
}

}  // namespace

int ipaintarea(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, int mode, const float* area, zitem* items,
               zseldata* filter, int keepmode, int flat3d) {
  if (window == nullptr || window->dc == nullptr || view == nullptr) return 0;
  // A repaint must not take the last command's message from the front end,
  // nor leave a code of its own for a later export to report (the result
  // says whether the paint went well); a paint asked for while a command
  // runs finds that command's code again afterwards.
  struct keptcode {
    char saved[6];
    keptcode() { std::memcpy(saved, gwork->messagecode, sizeof saved); }
    ~keptcode() { std::memcpy(gwork->messagecode, saved, sizeof saved); }
  };
  return frlocked([&] {
    const keptcode code;
    return frnested(doc, view, [&]() -> int {
      if (flat3d == 0 && is3ddocument(doc)) {
        zitemtree* folded = foldedsection(doc);
        if (folded != nullptr && (view->workenv.node == nullptr || view->workenv.node == folded)) {
          paintarea3d(doc, view, window, area, folded);
          return 0;
        }
      }
      if (view->workenv.document == nullptr || view->workenv.node == nullptr) return 0;
      // Unless the caller keeps the filter's graphics mode, a paint leaves
      // the graphics of grouped sections out, and the mode is given back.
      struct keptmode {
        zseldata* filter;
        int16_t saved;
        ~keptmode() {
          if (filter != nullptr) filter->graphicsmode = saved;
        }
      } kept{keepmode == 0 ? &view->viewfilter : nullptr, view->viewfilter.graphicsmode};
      if (keepmode == 0) view->viewfilter.graphicsmode = 2;
      // Highlight modes paint only the entries they are given, and so
      // does a plain paint that is given entries.
      if (mode != 0)
        return items != nullptr ? painthighlight2d(view->workenv.document, view, window, area, items) : 0;
      if (items != nullptr) return paintentries2d(view->workenv.document, view, window, area, items);
      return paintsection2d(view, window, area, filter, &view->workenv);
    });
  });
}

void iplotextitem(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* area) {
  if (window == nullptr || window->dc == nullptr || view == nullptr) return;
  frlocked([&] {
    frnested(doc, view, [&] {
      const zlentwindow lent(view, window, area);
      iplotextitem_impl(&window->transform);
      flushpolyline();
    });
  });
}

void iuseprintcolours(int on) {
  frinline([&] {
    setprintpencolours(on != 0);
    // The pen the driver holds was chosen by the other colours.
    forgetpen();
  });
}

void resetpaintdc() {
  frinline([] {
    qb::DeviceContext* dc = getoutputdc();
    if (dc == nullptr) return;
    qb::dcbrush none;
    none.kind = qb::dcbrushkind::hollow;
    dc->selectbrush(none);
    dc->selectpen(qb::dcpen{});
    dc->selectfont(qb::dcfont{});
  });
}

void setviewwindowbox(zview_tag* view, zwnddata_tag* window, const float* rect) {
  frinline([&] {
    if (window == nullptr) return;
    const zsize_tag box = paintbox(window, rect);
    window->visxmin = box.xmin;
    window->visxmax = box.xmax;
    window->visymin = box.ymin;
    window->visymax = box.ymax;
    if (view == nullptr) return;
    if (view->plot.channel != nullptr) {
      view->plot.channel->extent = box;
      view->plot.channel->extent2 = box;
    }
    // Picking and fitting read the view's drawing size: the window it was
    // last painted into.
    view->winwidth = window->width;
    view->winheight = window->height;
  });
}

int igetplotsize(zdoc_tag* doc, zview_tag* view, zsize_tag* out) {
  if (out == nullptr) return 0;
  return frbracket(doc, view, [&] { return viewplotextent(view, out); });
}

int iscaletofit(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, float margin) {
  if (window == nullptr) return 0;
  return frbracket(doc, view, [&] {
    zsize_tag e{};
    if (viewplotextent(view, &e) == 0) return 0;
    if (margin > 0.0f) {
      const float gx = (e.xmax - e.xmin) * margin / 100.0f, gy = (e.ymax - e.ymin) * margin / 100.0f;
      e.xmin -= gx;
      e.xmax += gx;
      e.ymin -= gy;
      e.ymax += gy;
    }
    iscaletofitrect(window, e.xmin, e.xmax, e.ymin, e.ymax);
    return 1;
  });
}

int iscaletofitrect5(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* box) {
  if (window == nullptr || box == nullptr) return 0;
  return frbracket(doc, view, [&] {
    zsize_tag e{box[0], box[1], box[2], box[3]};
    zsize_tag plotted{};
    const int found = viewplotextent(view, &plotted);
    if (found != 0) unionextent(&plotted, &e);
    iscaletofitrect(window, e.xmin, e.xmax, e.ymin, e.ymax);
    return found;
  });
}

namespace {

// The counter option holds only for a design without a counter type.
uint8_t counteroption(zdoc_tag* doc, uint8_t value) {
  if (value == 0 || doc == nullptr || doc->docmode == 3) return 0;
  return igetcountertype(doc) == 0 ? value : 0;
}

}  // namespace

bool igetplotopts(zdoc_tag* doc, zview_tag* view, uint8_t* options) {
  return frinline([&] {
    if (view == nullptr || options == nullptr) return true;
    uint8_t* v = view->plot.dialogopts;
    if (v[2] != 0) v[7] = 0;
    for (int i = 0; i < kPlotDialogOptions; ++i) options[i] = v[i];
    options[3] = counteroption(doc, v[3]);
    return true;
  });
}

bool isetplotopts(zdoc_tag* doc, zview_tag* view, const uint8_t* options) {
  return frbracket(doc, view, [&] {
    if (view == nullptr || options == nullptr) return true;
    uint8_t* v = view->plot.dialogopts;
    for (int i = 0; i < kPlotDialogOptions; ++i) v[i] = options[i];
    v[3] = counteroption(doc, options[3]);
    if (v[2] != 0) v[7] = v[8] = 0;
    if (v[1] != 0 || v[4] != 0 || v[12] != 0) view->plot.dialogoptsany = 1;
    // Every paint of the view reads these options through their roles in
    // the view's display settings.
    zplotoptions& o = view->plot.options;
    o.arrows = v[1] != 0;
    o.allbridges = v[2] != 0;
    o.counteroutline = v[3] != 0;
    o.endpoints = v[4] != 0;
    o.bridgeopt1 = v[7] != 0;
    o.bridgeopt2 = v[8] != 0;
    o.stripoverlay = v[9] != 0;
    o.dieoverlay = v[10] != 0;
    o.screencentres = v[12] != 0;
    view->plot.decorationsshown = view->plot.dialogoptsany;
    return true;
  });
}

namespace {

bool nowarningleft() {
  if (gifacemsg[0] == 'W') gifacemsg[0] = ' ';
  return gifacemsg[0] == ' ';
}

}  // namespace

bool isetupcurrplot3d(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr) return false;
  frmessage([&] {
    frbracket(doc, view, [&] {
      clearmsg();
      setupcurrplot();
      if (msgfailed()) return;
      zitemtree* folded = doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "FOLDED") : nullptr;
      if (folded != nullptr) {
        initenviron(doc, folded, &view->workenv);
      } else {
        clearmsg();
        view->workenv = doc->workenv;
      }
    });
  });
  return nowarningleft();
}

bool isetupcurrplotmfg(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr) return false;
  frmessage([&] {
    frbracket(doc, view, [&] {
      clearmsg();
      setupcurrplot();
      if (msgfailed()) return;
      view->device.drawmode = 0;
      view->mfgplotvalues[0] = 38.1f;
      view->mfgplotvalues[1] = 0.218f;
      view->workenv = doc->workenv;
    });
  });
  return nowarningleft();
}

bool isetupcurrplotsd(zdoc_tag* doc, zview_tag* view, int mode) {
  if (doc == nullptr || view == nullptr) return false;
  frmessage([&] {
    frbracket(doc, view, [&] {
      clearmsg();
      setupcurrplot();
      if (msgfailed()) return;
      igetcurrstate_impl(doc, view, mode != 0);
      if (doc->rootsection != nullptr) {
        initenviron(doc, doc->rootsection, &view->workenv);
      } else {
        view->workenv = doc->workenv;
      }
    });
  });
  return nowarningleft();
}

namespace {
constexpr int kRuleTypeCodes = 273;
}  // namespace

void igetplotlinetypes(zdoc_tag* doc, zview_tag* view, int16_t* flags) {
  if (view == nullptr || flags == nullptr) return;
  frbracket(doc, view, [&] {
    for (int code = 0; code < kRuleTypeCodes; ++code)
      flags[code] = selkindhasvalue(&view->viewfilter, SELK_LINTYPE, code) ? 1 : 0;
  });
}

void isetplotlinetypes(zdoc_tag* doc, zview_tag* view, const int16_t* flags) {
  if (view == nullptr || flags == nullptr) return;
  frbracket(doc, view, [&] {
    removeselblock(&view->viewfilter, SELK_LINTYPE);
    for (int code = 0; code < kRuleTypeCodes; ++code)
      if (flags[code] == 0) excludeselvalue(&view->viewfilter, SELK_LINTYPE, code, 1);
  });
}
