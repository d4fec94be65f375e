#include "iface/viewpaint.h"

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/frame.h"
#include "iface/geometry.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "korvid/screendraw.h"
#include "plot/echoview.h"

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

int ipaintarea(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, int mode, const float* area, zitem* items,
               zseldata* filter, int keepmode, int flat3d) {
  (void)items;
  (void)keepmode;
  (void)flat3d;
  if (window == nullptr || window->dc == nullptr || view == nullptr) return 0;
  return frlocked([&] {
    return frmessage([&] {
      return frnested(doc, view, [&]() -> int {
        if (view->workenv.document == nullptr || view->workenv.node == nullptr) return 0;
        // Highlight modes paint only the entries they are given.
        if (mode != 0 && items == nullptr) return 0;
        zwnddata_tag* savedwindow = getoutputwindow();
        qb::DeviceContext* saveddc = getoutputdc();
        const int16_t savedkind = gwork->devicekind;
        gwork->devicekind = 1;
        setoutputtarget(window, window->dc);
        const qb::dcrect clip{0, 0, window->width, window->height};
        window->dc->setcliprect(&clip);
        zoutdevice* device = nullptr;
        newoutdevice(&device);
        device->flags[1] = 1;
        // The view paints through the window's channel, lent for the paint.
        zoutdevice* savedchannel = view->plot.channel;
        view->plot.channel = device;
        if (area != nullptr) {
          const float rect[4] = {area[0], area[2], area[1], area[3]};
          setviewwindowbox(view, window, rect);
        } else {
          setviewwindowbox(view, window, nullptr);
        }
        resetcolors();
        clearmsg();
        // The paint clips the filter to the window with a window block; a
        // block the filter did not have before goes again after the paint.
        zseldata* used = filter != nullptr ? filter : &view->viewfilter;
        zselblock* const windows = used->windows;
        paintsection(&view->workenv, used, &window->transform);
        flushpolyline();
        if (windows == nullptr && used->windows != nullptr) freeselblock(&used->windows);
        view->plot.channel = savedchannel;
        const int painted = msgok() ? 1 : 0;
        window->dc->setcliprect(nullptr);
        resetpaintdc();
        freeoutdevice(&device);
        setoutputtarget(savedwindow, saveddc);
        gwork->devicekind = savedkind;
        return painted;
      });
    });
  });
}

void iplotextitem(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* area) {
  if (window == nullptr || window->dc == nullptr || view == nullptr) return;
  frlocked([&] {
    frnested(doc, view, [&] {
      zwnddata_tag* savedwindow = getoutputwindow();
      qb::DeviceContext* saveddc = getoutputdc();
      const int16_t savedkind = gwork->devicekind;
      gwork->devicekind = 1;
      setoutputtarget(window, window->dc);
      zoutdevice* device = nullptr;
      newoutdevice(&device);
      device->flags[1] = 1;
      zoutdevice* savedchannel = view->plot.channel;
      view->plot.channel = device;
      if (area != nullptr) {
        const float rect[4] = {area[0], area[2], area[1], area[3]};
        setviewwindowbox(view, window, rect);
      } else {
        setviewwindowbox(view, window, nullptr);
      }
      resetcolors();
      iplotextitem_impl(&window->transform);
      flushpolyline();
      view->plot.channel = savedchannel;
      resetpaintdc();
      freeoutdevice(&device);
      setoutputtarget(savedwindow, saveddc);
      gwork->devicekind = savedkind;
    });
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
    if (view != nullptr && view->plot.channel != nullptr) {
      view->plot.channel->extent = box;
      view->plot.channel->extent2 = box;
    }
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
