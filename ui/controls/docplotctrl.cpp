/*
 * Restores a stored design file into a plot record and paints it, with or without a window. An
 * open strips quotes, converts the texts from UTF-8, calls the core and, on success, hands the
 * record over: record_ owns it and plot points at the same object for the other methods. Without
 * an open plot those methods give null, zero or false, or do nothing. Painting and point lookup
 * both take their size from the client rectangle, so a clicked pixel maps to what is drawn there.
 */
#include "ui/controls/docplotctrl.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

#include "app/kmapp.h"
#include "app/options.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "defaults/catalogue/appgroups.h"
#include "iface/docplots.h"
#include "korvid/docplots.h"
#include "korvid/screendraw.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"

std::string UnquoteSectionText(const std::string& section) {
  std::string out = section;
  if (out.size() < 2) return out;
  // Each end is treated on its own, so a text quoted at one end only loses that quote. A text of
  // two quotes becomes empty after the first step and the second: the first leaves one quote,
  // which the next line then removes.
  if (out.front() == '"') out.erase(0, 1);
  if (!out.empty() && out.back() == '"') out.pop_back();
  return out;
}

CDocPlotCtrl::CDocPlotCtrl() = default;

CDocPlotCtrl::~CDocPlotCtrl() {
  // The window is left alone: it goes with its own destruction.
  ClearPlot(false);
}

void CDocPlotCtrl::ClearPlot(bool redraw) {
  if (plot != nullptr) {
    // The core closes the plot while its record is still alive; only then is the record freed and
    // the pointer cleared. A second call finds plot null and closes nothing.
    iclosedocplot(plot);
    clearmsg();
    record_.reset();
    plot = nullptr;
  }
  if (redraw && exists()) {
    invalidate(true);
    ++invalidations_;
  }
}

bool CDocPlotCtrl::OpenDesignFile(const std::string& path, const std::string& section, const std::string& tuning,
                                  int first, int second) {
  ClearPlot(true);
  // An empty path therefore fails with an empty code, unlike an open the core refuses.
  code_.clear();
  if (path.empty()) return false;
  const std::string sectionname = qb::fromutf8(UnquoteSectionText(section));
  const std::string file = qb::fromutf8(path);
  std::unique_ptr<zdocplot> record = newdocplot();
  record->flag = static_cast<uint8_t>(restoreOption != 0 ? 1 : 0);
  // Six blanks and a terminator: when the core writes no code, a failed open leaves six blanks in
  // code_.
  char code[7] = "      ";
  // The import tuning, the values and the restore option go to the
  // restore of the file as they are.
  const std::string coretuning = qb::fromutf8(tuning);
  zdocplotrestore restore;
  // The restore data holds a bare pointer into coretuning, which must live until the open has
  // returned.
  restore.tuning = coretuning.c_str();
  restore.first = first;
  restore.second = second;
  restore.option = restoreOption;
  // A damaged file is refused by the restore with its message code; the
  // half-opened plot goes with it.
  const int opened = iopendocplot(plotKind, file.c_str(), 0, nullptr, sectionname.c_str(), nullptr, nullptr,
                                  record.get(), code, &restore);
  clearmsg();
  if (opened != 1 || record->doc == nullptr) {
    // An open that reports success but brings no document still has to be closed before its record
    // goes.
    if (opened == 1) iclosedocplot(record.get());
    clearmsg();
    code_ = std::string(code, 6);
    return false;
  }
  // Moving the unique_ptr leaves the record at its address, so a doc pointer to the record's own
  // owndoc member stays right.
  record_ = std::move(record);
  plot = record_.get();
  return true;
}

bool CDocPlotCtrl::LoadFile(const std::string& path, const std::string& section, const std::string& tuning, int page,
                            bool graphics) {
  // A path of one character is taken as it is, a lone quote too.
  const std::string bare = UnquoteSectionText(path);
  return OpenDesignFile(bare, section == ":" ? std::string() : section, tuning, page, graphics ? 1 : 0);
}

namespace {
constexpr const char* kControlClass = "QuorbyxDocPlotCtrl";
}  // namespace

bool CDocPlotCtrl::CreateOver(uint32_t id, qb::desk::Window* parent) {
  qb::desk::Window* old = parent != nullptr ? parent->getdlgitem(id) : nullptr;
  if (old == nullptr || exists()) return false;
  if (qb::desk::findclass(kControlClass) == nullptr) {
    qb::desk::windowclass c;
    c.name = kControlClass;
    c.style = qb::kClassHRedraw | qb::kClassVRedraw;
    c.hasbackground = false;
    qb::desk::registerclass(c);
  }
  // The old control's rectangle is in screen coordinates, while a child is placed in the parent's
  // client coordinates. Only the corner is converted; width and height are differences and stay
  // the same.
  const qb::winrect screen = old->windowrect();
  const qb::winpoint at = parent->screentoclient(qb::winpoint{screen.left, screen.top});
  old->showwindow(qb::kShowHide);
  qb::desk::createparams p;
  p.classname = kControlClass;
  p.style = 0x50800000u;  // a visible bordered child
  p.rect = qb::winrect{at.x, at.y, at.x + screen.right - screen.left, at.y + screen.bottom - screen.top};
  p.parent = parent;
  // The hidden control keeps its id, so the new window takes another: 1005 becomes 11005, and a
  // lookup of 1005 still finds the hidden one.
  p.id = id + 10000;
  return create(p);
}

zdoc_tag* CDocPlotCtrl::Document() const { return plot != nullptr ? plot->doc : nullptr; }

void CDocPlotCtrl::SetOwnsDocument(bool owns) {
  // Only a document held inside the record itself can have its ownership changed; for any other
  // document the call does nothing.
  if (plot != nullptr && plot->doc == &plot->owndoc) plot->ownsdoc = owns ? 1 : 0;
}

zsize_tag CDocPlotCtrl::Extent() const { return plot != nullptr ? plot->extent : zsize_tag{0, 0, 0, 0}; }

void CDocPlotCtrl::SetExtent(const zsize_tag& extent) {
  if (plot != nullptr) plot->extent = extent;
}

void CDocPlotCtrl::Refit() {
  if (plot != nullptr) isetscaletofit(plot);
  if (exists()) invalidate(true);
}

void CDocPlotCtrl::DrawPlot() {
  qb::desk::PaintDC paint(*this);
  const qb::winrect r = clientrect();
  // The control's own background is the button face; the plot itself
  // takes the screen background the user chose for the drawing.
  const QColor face = QApplication::palette().color(QPalette::Button);
  // The window class has no background of its own, so this fill covers the whole client area, also
  // when no plot is open.
  paint->fillrect(qb::dcrect{0, 0, r.right, r.bottom}, qb::rgbcolor(face.red(), face.green(), face.blue()));
  if (plot == nullptr || r.right <= 0 || r.bottom <= 0) return;
  // The plot takes the start-up plotting style, as the previews do.
  CStartupDefaultPlottingStyle style;
  if (style.Load(kOptionSystemThenUser, true) == 0) {
    const std::string name = style.GetText("Name");
    if (!name.empty()) isetdocplotstyle(qb::fromutf8(name).c_str(), plot);
  }
  if (const CKMApp* app = GetKMApp(); app != nullptr && app->GetScreenBackground() != 0xFFFFFFFFu)
    isetdocplotcbackgroundcolor(app->GetScreenBackground(), plot);
  zwnddata_tag wnd{};
  wnd.width = r.right;
  wnd.height = r.bottom;
  wnd.dc = &paint.dc();
  iplotdocplot(plot, plotOption, &wnd);
  clearmsg();
}

bool CDocPlotCtrl::WorldPoint(int x, int y, zcoord_tag* point, float* pixel) {
  if (plot == nullptr || point == nullptr || !exists()) return false;
  const qb::winrect r = clientrect();
  if (r.right <= 0 || r.bottom <= 0) return false;
  zwnddata_tag wnd{};
  wnd.width = r.right;
  wnd.height = r.bottom;
  const ztransform_tag t = docplottransform(plot, &wnd);
  // The determinant is the factor by which the transform scales areas. Near zero the transform
  // cannot be undone, and the division for the pixel length would fail too, so the next line gives
  // up.
  const float det = t.m11 * t.m22 - t.m12 * t.m21;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
  // The plot's pixels count up from the bottom row.
  untranspoint(static_cast<float>(x) * kPixelMm, static_cast<float>(r.bottom - 1 - y) * kPixelMm, &t, point);
  // The root of the area factor is the length factor: with m11 and m22 at 2 and no cross terms,
  // det is 4 and one pixel covers half of kPixelMm in the drawing.
  if (pixel != nullptr) *pixel = kPixelMm / std::sqrt(std::fabs(det));
  return std::isfinite(point->x) && std::isfinite(point->y);
}

intptr_t CDocPlotCtrl::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgPaint) {
    DrawPlot();
    return 0;
  }
  if (message == qb::kMsgLButtonDown && onclick) {
    onclick(qb::xparam(lparam), qb::yparam(lparam));
    return 0;
  }
  return qb::desk::Window::windowproc(message, wparam, lparam);
}
