/*
 * Shows one design or exchange file in a child window. A load fills the plot record once; each
 * paint then has the core plot that record into a memory picture and copies it to the window. The
 * flag open_ guards the record: while it is false, the document reads as null, the extent as
 * zeros, and changes to either are ignored. The plot kind therefore has to be set before a load,
 * and the extent and ownership after it.
 */
#include "ui/common/files/docplotctrl.h"

#include <cstring>

#include "app/kmapp.h"
#include "app/options.h"
#include "defaults/catalogue/appgroups.h"
#include "iface/docplots.h"
#include "korvid/docplots.h"
#include "korvid/screendraw.h"
#include "platform/base/codepage.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"

namespace {

qb::colorref background() {
  // White stands in both for a missing application and for the value 0xFFFFFFFF, which is not
  // passed on as a colour.
  const CKMApp* app = GetKMApp();
  const uint32_t c = app != nullptr ? app->GetScreenBackground() : 0xFFFFFFu;
  return c == 0xFFFFFFFFu ? 0xFFFFFFu : c;
}

}  // namespace

constexpr const char* kControlClass = "QuorbyxDocPlotCtrl";

CDocPlotCtrl::CDocPlotCtrl() : record_(newdocplot()) {
  if (qb::desk::findclass(kControlClass) == nullptr) {
    qb::desk::windowclass c;
    c.name = kControlClass;
    c.style = qb::kClassHRedraw | qb::kClassVRedraw;
    c.hasbackground = false;
    qb::desk::registerclass(c);
  }
}

CDocPlotCtrl::~CDocPlotCtrl() {
  // Closed while the window still exists, since closing may invalidate it.
  ClosePlot();
  if (exists()) destroywindow();
}

bool CDocPlotCtrl::Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  qb::desk::createparams p;
  p.classname = kControlClass;
  p.style = 0x50800000u;  // a visible bordered child
  p.rect = rect;
  p.parent = parent;
  p.id = id;
  return create(p);
}

bool CDocPlotCtrl::CreateOver(uint32_t id, qb::desk::Window* parent) {
  qb::desk::Window* old = parent != nullptr ? parent->getdlgitem(id) : nullptr;
  if (old == nullptr) return false;
  const qb::winrect screen = old->windowrect();
  // A child is placed in its parent's client coordinates. With the old control at 300 to 500 on
  // the screen and topleft.x at 40, the new right edge is 40 + 500 - 300 = 240.
  const qb::winpoint topleft = parent->screentoclient(qb::winpoint{screen.left, screen.top});
  old->showwindow(qb::kShowHide);
  return Create(qb::winrect{topleft.x, topleft.y, topleft.x + screen.right - screen.left,
                            topleft.y + screen.bottom - screen.top},
                parent, id + 10000);
}

bool CDocPlotCtrl::LoadFile(const std::string& path, const std::string& section, const std::string& tuning,
                            int page, bool graphics, char* code) {
  // The core's reader of these formats takes the tuning as it applies it
  // afterwards; page and graphics choose what a PDF file gives.
  (void)tuning, (void)page, (void)graphics;
  // The previous plot goes even if the new file then fails to open.
  ClosePlot();
  char own[7] = "      ";
  char* out = code != nullptr ? code : own;
  // Six characters are written without a terminator; a caller reading the code as a string
  // provides its own.
  std::memcpy(out, "      ", 6);
  // A name the shell handed over in double quotes is read without them.
  std::string bare = path;
  if (!bare.empty() && bare.front() == '"') bare.erase(0, 1);
  // Emptiness is tested again because a path of one lone quote is empty by now.
  if (!bare.empty() && bare.back() == '"') bare.pop_back();
  const std::string core = qb::fromutf8(bare);
  const std::string sec = section == ":" ? std::string() : qb::fromutf8(section);
  open_ = iopendocplot(kind_, core.c_str(), 0, nullptr, sec.empty() ? nullptr : sec.c_str(), nullptr, nullptr,
                       record_.get(), out) == 1;
  // An open that yields no document counts as a failure. open_ must already be set here, or
  // ClosePlot would return without closing the record.
  if (open_ && record_->doc == nullptr) {
    ClosePlot();
    std::memcpy(out, "FFAOPN", 6);
  }
  if (exists()) invalidate(true);
  return open_;
}

void CDocPlotCtrl::ClosePlot() {
  if (!open_) return;
  iclosedocplot(record_.get());
  open_ = false;
  if (exists()) invalidate(true);
}

zdoc_tag* CDocPlotCtrl::Document() const { return open_ ? record_->doc : nullptr; }

void CDocPlotCtrl::SetOwnsDocument(bool owns) {
  // Applies only to the record's own document; for another one the request is ignored.
  if (open_ && record_->doc == &record_->owndoc) record_->ownsdoc = owns ? 1 : 0;
}

zsize_tag CDocPlotCtrl::Extent() const { return open_ ? record_->extent : zsize_tag{0, 0, 0, 0}; }

void CDocPlotCtrl::SetExtent(const zsize_tag& extent) {
  if (open_) record_->extent = extent;
}

// Needed after SetExtent, which neither rescales nor repaints.
void CDocPlotCtrl::Refit() {
  if (open_) isetscaletofit(record_.get());
  if (exists()) invalidate(true);
}

void CDocPlotCtrl::onpaint() {
  qb::desk::PaintDC paint(*this);
  const qb::winrect r = clientrect();
  const qb::colorref back = background();
  if (!open_ || r.right <= 0 || r.bottom <= 0) {
    paint->fillrect(qb::dcrect{0, 0, r.right, r.bottom}, back);
    return;
  }
  qb::desk::QtDC picture(r.right, r.bottom, back);
  CStartupDefaultPlottingStyle style;
  // Looked up at every paint; without a name the record keeps the style it has.
  if (style.Load(kOptionSystemThenUser, true) == 0) {
    const std::string name = style.GetText("Name");
    if (!name.empty()) isetdocplotstyle(qb::fromutf8(name).c_str(), record_.get());
  }
  isetdocplotcbackgroundcolor(back, record_.get());
  zwnddata_tag wnd{};
  wnd.width = r.right;
  wnd.height = r.bottom;
  wnd.dc = &picture;
  iplotdocplot(record_.get(), 0, &wnd);
  paint->bitblt(0, 0, r.right, r.bottom, &picture, 0, 0, qb::kBlitSrcCopy);
}

intptr_t CDocPlotCtrl::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgPaint:
      onpaint();
      return 0;
    case qb::kMsgEraseBackground:
      // Claims the erase as done: onpaint covers the whole client area, so clearing it first would
      // only flicker.
      return 1;
    default:
      break;
  }
  return Window::windowproc(message, wparam, lparam);
}
