/*
 * Runs a tool's control strip inside its host window, together with the controls, group dialogs
 * and splitter bar that go with it. Creation makes the window, lets the subclass build its
 * controls and then settles the strip's right edge in stripwidth_. Pointer moves over the strip or
 * its controls end in ShowHintAt, which asks the registered ids in turn and passes the text to the
 * frame. The splitter works apart from this: a press fixes the limits and start position, moves
 * redraw an XOR frame, and the release sends the new centre to the parent.
 */
#include "ui/common/controls/controlstrip.h"

#include <algorithm>

#include "app/kmapp.h"
#include "app/cadview.h"
#include "app/mainframe.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "ui/controls/valueedit.h"

namespace {

// A child's rectangle in its parent's client area.
qb::winrect rectinparent(const qb::desk::Window& child) {
  // Without a parent the result stays in screen coordinates.
  const qb::winrect r = child.windowrect();
  qb::desk::Window* p = child.parent();
  if (p == nullptr) return r;
  const qb::winpoint tl = p->screentoclient({r.left, r.top});
  return {tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
}

}  // namespace

// ---------------------------------------------------------------- strip

bool CControlsWindow::GetHintText(uint32_t id, int x, int y, std::string* text) {
  (void)y;
  qb::desk::Window* control = getdlgitem(id);
  if (control == nullptr || !control->isvisible()) return false;
  const qb::winrect r = rectinparent(*control);
  // Both edges count as inside. The text is written only on success, so a caller's string keeps
  // its content when this returns false.
  if (x < r.left || x > r.right) return false;
  if (text != nullptr) *text = std::string(qb::res::string(id));
  return true;
}

int CControlsWindow::BuildControlsWithArg(qb::desk::Window* host, intptr_t arg) {
  (void)host;
  (void)arg;
  return 0;
}

int CControlsWindow::BuildControls(qb::desk::Window* host) {
  (void)host;
  return 0;
}

int CControlsWindow::UpdateControls(qb::desk::Window* host, intptr_t arg) {
  (void)host;
  (void)arg;
  return 0;
}

int CControlsWindow::createin(qb::desk::Window* host, bool witharg, intptr_t arg) {
  if (host == nullptr) return 1;
  const qb::winrect r = host->clientrect();
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = r;
  p.parent = host;
  p.id = kControlStripId;
  // A strip that already exists is not made again, but its controls are still built by the call
  // below.
  if (!exists() && !create(p)) return 0;
  const int built = witharg ? BuildControlsWithArg(host, arg) : BuildControls(host);
  // Tested after the build, because the subclass may set the width while building. The value is a
  // right edge in the host, not a width: with 300 and a left edge of 10 the strip becomes 290
  // wide. A build that answers 0 has its set value replaced by the host's right edge.
  if (stripwidth_ != 0 && built != 0) {
    const qb::winrect own = rectinparent(*this);
    movewindow(own.left, own.top, stripwidth_ - own.left, own.height());
  } else {
    stripwidth_ = r.right;
  }
  return built;
}

int CControlsWindow::CreateInHostWithArg(qb::desk::Window* host, intptr_t arg) { return createin(host, true, arg); }

int CControlsWindow::CreateInHost(qb::desk::Window* host) { return createin(host, false, 0); }

// Reads the host's rectangle anew, so the strip follows a changed host height while its right edge
// stays at stripwidth_.
void CControlsWindow::fit(qb::desk::Window* host) {
  const qb::winrect r = host->clientrect();
  movewindow(r.left, r.top, stripwidth_ - r.left, r.height());
}

bool CControlsWindow::UpdateInHost(qb::desk::Window* host, intptr_t arg) {
  if (host == nullptr) return true;
  if (UpdateControls(host, arg) == 0) return false;
  fit(host);
  return true;
}

bool CControlsWindow::CreateAndFit(qb::desk::Window* host) {
  if (host == nullptr) return true;
  if (CreateInHost(host) == 0) return false;
  fit(host);
  return true;
}

qb::desk::Window* CControlsWindow::FocusValueEdit() {
  qb::desk::Window* focus = qb::desk::Window::fromhandle(qb::desk::getfocus());
  // The cast also gives null when nothing has the focus, so one test covers both cases.
  auto* edit = dynamic_cast<CValueEdit*>(focus);
  if (edit == nullptr || !edit->OnKeypadButton()) return nullptr;
  // Only a keypad that was really taken gives the field back to the user,
  // ready to be typed over.
  edit->setsel(0, -1);
  edit->setfocus();
  return focus;
}

// The order of adding is the order of asking: where two controls share a column, the id added
// first gives the hint.
bool CControlsWindow::AddHintId(uint32_t id) {
  if (hintcount_ >= kMaxHints) return false;
  hintids_[hintcount_++] = id;
  return true;
}

void CControlsWindow::ShowHintAt(int x, int y) {
  std::string text;
  for (int i = 0; i < hintcount_; ++i)
    if (GetHintText(hintids_[i], x, y, &text)) break;
  lasthint_ = text;
  // Sent for an empty text too, which clears the previous hint once the pointer has left the
  // controls.
  if (view_ != nullptr) static_cast<MFrameMgr*>(view_)->SetFrameText(text, 0);
}

intptr_t CControlsWindow::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgMouseMove) ShowHintAt(qb::xparam(lparam), qb::yparam(lparam));
  return qb::desk::Window::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- strip controls

void RouteMoveToStrip(qb::desk::Window* control, intptr_t lparam) {
  auto* strip = dynamic_cast<CControlsWindow*>(control->parent());
  if (strip == nullptr) return;
  // The move arrives in the control's own client coordinates, so it goes by way of the screen to
  // reach the strip's origin.
  const qb::winpoint screen = control->clienttoscreen({qb::xparam(lparam), qb::yparam(lparam)});
  const qb::winpoint p = strip->screentoclient(screen);
  strip->ShowHintAt(p.x, p.y);
}

intptr_t CCtlButton::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgMouseMove) RouteMoveToStrip(this, lparam);
  return qb::desk::Button::windowproc(message, wparam, lparam);
}

intptr_t CCtlStatic::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgMouseMove) RouteMoveToStrip(this, lparam);
  return qb::desk::Static::windowproc(message, wparam, lparam);
}

intptr_t CCtlBitmapButton::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgMouseMove) RouteMoveToStrip(this, lparam);
  return qb::desk::Button::windowproc(message, wparam, lparam);
}

intptr_t CCtlBitmapNoKillFocus::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The base classes never see the loss of focus, so they cannot reset the pushed state on it.
  if (message == qb::kMsgKillFocus) return 0;
  return CCtlBitmapButton::windowproc(message, wparam, lparam);
}

intptr_t CSelectAllButton::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Stored before the base handles the release, so whatever the base calls in response already
  // finds this click's flags.
  if (message == qb::kMsgLButtonUp) releaseflags_ = static_cast<uint32_t>(wparam);
  return CCtlBitmapButton::windowproc(message, wparam, lparam);
}

const std::string& CCtlBitmapNoKillFocusWithMsg::CurrentText() const {
  // Without an application object the metric text is used.
  CCadApp* app = GetCadApp();
  return app != nullptr && app->IsInches() != 0 ? inch_ : metric_;
}

intptr_t CCtlBitmapNoKillFocusWithMsg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t r = CCtlBitmapNoKillFocus::windowproc(message, wparam, lparam);
  // After the strip's own hint, which would otherwise empty the line.
  if (message == qb::kMsgMouseMove)
    if (CMainFrame* frame = CMainFrame::Get()) frame->SetStatusText(CurrentText(), 0);
  return r;
}

// ---------------------------------------------------------------- group dialogs

bool CCtrlGroupDlg::PlaceAtItem(uint32_t item, int dx, int dy) {
  if (parent_ == nullptr) return false;
  qb::desk::Window* at = parent_->getdlgitem(item);
  if (at == nullptr) return false;
  const qb::winrect r = rectinparent(*at);
  // Only the size is taken from this rectangle, so its screen position does not matter.
  const qb::winrect own = windowrect();
  movewindow(r.left + dx, r.top + dy, own.width(), own.height());
  return true;
}

// ---------------------------------------------------------------- splitter

void DrawDragFrame(qb::DeviceContext& dc, const qb::winrect& r) {
  if (r.empty()) return;
  // The halftone brush: white on every other pixel, so the XOR frame shows
  // on any background and a second drawing takes it away.
  qb::dcbrush brush;
  brush.kind = qb::dcbrushkind::pattern;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) brush.pattern[y * 8 + x] = ((x + y) & 1) != 0 ? qb::rgbcolor(255, 255, 255) : 0;
  const qb::dcbrush before = dc.brush();
  dc.selectbrush(brush);
  // The side lines leave out the first and last row, because a corner inverted twice would vanish.
  // A 10 x 5 frame has two rows of 10 and two sides of 3; the tests on w and h keep one-pixel
  // frames from being drawn over themselves.
  const int w = r.width(), h = r.height();
  dc.patblt(r.left, r.top, w, 1, qb::kBlitPatInvert);
  if (h > 1) dc.patblt(r.left, r.bottom - 1, w, 1, qb::kBlitPatInvert);
  if (h > 2) {
    dc.patblt(r.left, r.top + 1, 1, h - 2, qb::kBlitPatInvert);
    if (w > 1) dc.patblt(r.right - 1, r.top + 1, 1, h - 2, qb::kBlitPatInvert);
  }
  dc.selectbrush(before);
}

qb::winrect CVerSplitter::inparent() const { return rectinparent(*this); }

qb::winrect CVerSplitter::trackfor(qb::winpoint own) const {
  qb::desk::Window* p = parent();
  const qb::winpoint at = p != nullptr ? p->screentoclient(clienttoscreen(own)) : own;
  // The shift is limited by the bar's centre. A bar from 100 to 104 has its centre at 102; with
  // highest_ 150 a pull of 60 is cut to 48, giving 148 to 152. The lower limit is applied last and
  // wins if the two cross.
  int d = at.x - startpoint_.x;
  const int centre = start_.left + start_.width() / 2;
  if (centre + d > highest_) d = highest_ - centre;
  if (centre + d < lowest_) d = lowest_ - centre;
  return {start_.left + d, start_.top, start_.right + d, start_.bottom};
}

void CVerSplitter::drawtrack(const qb::winrect& r) {
  qb::desk::Window* p = parent();
  if (p == nullptr || !p->exists()) return;
  qb::desk::ClientDC dc(*p);
  const qb::winrect c = p->clientrect();
  const qb::dcrect clip{c.left, c.top, c.right, c.bottom};
  // Keeps the frame within the parent's client area. Drawing and erasing must use the same clip,
  // or parts of the XOR frame would remain.
  dc->setcliprect(&clip);
  DrawDragFrame(dc.dc(), r);
  dc->setcliprect(nullptr);
}

intptr_t CVerSplitter::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const qb::winpoint own{qb::xparam(lparam), qb::yparam(lparam)};
  switch (message) {
    case qb::kMsgLButtonDown: {
      qb::desk::Window* p = parent();
      // The limits are copied at the press, so a call to SetLimits or a new parent size takes
      // effect with the next drag.
      lowest_ = leftlimit_;
      highest_ = (p != nullptr ? p->clientrect().width() : 0) - rightmargin_;
      start_ = inparent();
      startpoint_ = p != nullptr ? p->screentoclient(clienttoscreen(own)) : own;
      dragging_ = true;
      // trackfor reads the limits, start_ and startpoint_, so these must be set first.
      track_ = trackfor(own);
      drawtrack(track_);
      setcapture();
      return 0;
    }
    case qb::kMsgMouseMove:
      if (dragging_) {
        // The old frame has to be erased with the old rectangle before track_ changes.
        drawtrack(track_);
        track_ = trackfor(own);
        drawtrack(track_);
        return 0;
      }
      break;
    case qb::kMsgLButtonUp:
      if (dragging_) {
        dragging_ = false;
        // The frame is taken off before the parent is told, since the parent may move or repaint
        // windows in answer. The bar does not move itself; that is left to the receiver of the
        // message.
        drawtrack(track_);
        track_ = trackfor(own);
        if (qb::desk::Window* p = parent()) p->sendmessage(kMsgSplitterMoved, static_cast<uintptr_t>(track_.left + track_.width() / 2), 0);
        qb::desk::releasecapture();
        return 0;
      }
      break;
    case qb::kMsgSetCursor:
      qb::desk::setcursor(qb::desk::Cursor::standard(qb::desk::Cursor::shape::sizewe));
      // Answering here keeps the button base from setting its own cursor.
      return 1;
    default:
      break;
  }
  return qb::desk::Button::windowproc(message, wparam, lparam);
}
