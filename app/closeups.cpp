/*
 * Opens popup windows that magnify part of an owner view, each drawing through its own copy of the
 * owner's window data. Mouse and key messages go to OnInput, which maps points through world
 * coordinates to the owner and hands them to the owner's current tool. Moving, sizing and zooming
 * change the transform in wnddata_, and Repaint then shows it. The last outer rectangle is
 * remembered so that the size and move handlers can tell what changed. The owner must outlive its
 * close-ups, since they reach through owner_ throughout.
 */
#include "app/closeups.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/cadview.h"
#include "app/closeupoptions.h"
#include "app/toolmgr.h"

#include <QGuiApplication>
#include <QScreen>
#include "platform/qt/cursors.h"
#include "platform/qt/menus.h"
#include "platform/qt/messages.h"
#include "iface/display3d.h"
#include "iface/documents.h"
#include "platform/base/winstyles.h"
#include "platform/qt/qtdc.h"

namespace {

constexpr float kUnit = 0.29f;  // window units of a pixel

// The work area of the screen holding a point; an empty rectangle when
// there is no screen.
qb::winrect workareaat(qb::winpoint p) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(p.x, p.y));
  // A point between or beyond the screens falls back to the primary screen.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return qb::winrect{0, 0, 0, 0};
  const QRect a = screen->availableGeometry();
  // Right and bottom are one past the last pixel, which QRect::right() and bottom() would not
  // give.
  return qb::winrect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
}

// The window units' transform scaled about their origin.
void scaletransform(ztransform_tag& t, float factor) {
  // The translation is scaled too, so each mapped point moves away from the origin: 10 becomes 30
  // with a factor of 3. Callers recentre afterwards to bring the wanted point back into view.
  t.m11 *= factor, t.m12 *= factor, t.m21 *= factor, t.m22 *= factor;
  t.tx *= factor, t.ty *= factor;
}

}  // namespace

// Returns null when there is no live view or the window cannot be made. The new window is not yet
// in the owner's list; the caller adds it, as MiddleClick does. Kind 2 takes the Ctrl+click
// defaults, any other kind the plain ones.
CZoomWnd* CZoomWnd::Create(CCadView* owner, int x, int y, int kind, float factor, bool scale) {
  CKMView* view = owner != nullptr ? owner->GetView() : nullptr;
  if (view == nullptr || !view->exists()) return nullptr;
  auto* w = new CZoomWnd(view);
  // The owner's window data, with a transform and size of its own; the
  // edge tree stays the owner's.
  w->wnddata_ = *view->GetWndData();
  // Repaint deletes the tree it finds in wnddata_, so a pointer shared with the owner would free
  // the owner's tree.
  w->wnddata_.edgetree = nullptr;
  const bool plain = kind != 2;
  const int width = static_cast<int>(owner->GetValue(plain ? 21609 : 27088));
  const int height = static_cast<int>(owner->GetValue(plain ? 21608 : 27087));
  const float setting = owner->GetValue(plain ? 21610 : 27089);
  w->replace_ = static_cast<int>(owner->GetValue(27090));
  // With scale set, the factor multiplies the stored setting: factor 2 and setting 3 give a zoom
  // of 6. Otherwise the factor is the zoom itself.
  w->zoom_ = scale ? factor * setting : factor;
  w->dynamic_ = 1;
  // Centred on the point, kept on the screen.
  qb::winpoint corner = view->clienttoscreen(qb::winpoint{x - width / 2, y - height / 2});
  corner.x = std::max(corner.x, 0);
  corner.y = std::max(corner.y, 0);
  qb::desk::createparams p;
  p.text = "微距窗口";
  p.style = qb::kStylePopup | qb::kStyleVisible | qb::kStyleCaption | qb::kStyleSysMenu | qb::kStyleThickFrame;
  p.rect = {corner.x, corner.y, corner.x + width, corner.y + height};
  if (!w->create(p)) {
    delete w;
    return nullptr;
  }
  // The client centre on the clicked point, the whole window on the screen.
  {
    const qb::winrect c = w->clientrect();
    const qb::winpoint centre = w->clienttoscreen(qb::winpoint{(c.right - c.left) / 2, (c.bottom - c.top) / 2});
    const qb::winpoint wanted = view->clienttoscreen(qb::winpoint{x, y});
    qb::winrect r = w->windowrect();
    // The title bar and borders put the client centre off the window's centre, so the window
    // shifts by the measured difference. A left edge at 300 with its client centre at 505 and the
    // click at 500 moves to 295.
    int left = r.left + wanted.x - centre.x, top = r.top + wanted.y - centre.y;
    const qb::winrect area = workareaat(wanted);
    if (area.right > area.left && area.bottom > area.top) {
      left = std::min(left, area.right - r.width());
      top = std::min(top, area.bottom - r.height());
      // Left and top are limited last, so a window larger than the work area keeps its title bar's
      // start on the screen.
      left = std::max(left, area.left);
      top = std::max(top, area.top);
    }
    // While this flag is set the move handler does not recentre and repaint; the transform has not
    // been magnified yet.
    w->placing_ = true;
    w->setwindowpos(left, top, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoActivate);
    w->placing_ = false;
  }
  const qb::winrect client = w->clientrect();
  // The size must be known before centreon, which works out the middle from the width and height
  // in wnddata_.
  w->SetWindowSize(client.right - client.left, client.bottom - client.top);
  const qb::winrect outer = w->windowrect();
  // The size and move handlers compare the window with these values, and skip the comparison while
  // lastwidth_ is zero.
  w->lastx_ = outer.left, w->lasty_ = outer.top;
  w->lastwidth_ = outer.right - outer.left, w->lastheight_ = outer.bottom - outer.top;
  // The clicked world point drawn at the client centre, larger.
  const CCoord clicked = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  // Scaling comes before centring, because centreon works out the translation from the magnified
  // matrix.
  scaletransform(w->wnddata_.transform, w->zoom_);
  w->centreon(clicked);
  w->Repaint();
  return w;
}

void CZoomWnd::ShowWindowMenu() {
  // The window manager keeps the title bar's menu to itself: the close-up
  // offers its two entries in a menu of its own at its top left corner.
  std::vector<qb::menuitem> items(2);
  items[0].text = "选项";
  items[0].id = kCloseUpOptionsCommand;
  items[1].text = "动态的";
  items[1].id = kCloseUpDynamicCommand;
  items[1].checkstyle = qb::menucheckstyle::checkbox;
  items[1].checked = IsDynamic() != 0;
  const qb::winpoint corner = clienttoscreen(qb::winpoint{0, 0});
  const uint32_t chosen = qb::desk::trackpopupmenu(items, qb::kTrackReturnCmd, corner, this);
  // Zero means the menu was dismissed. A choice goes through the system command message, so
  // windowproc handles it in one place.
  if (chosen != 0) sendmessage(qb::kMsgSysCommand, chosen, 0);
}

CCadView* CZoomWnd::GetCadView() { return owner_; }

// Mouse input reaches a tool only when the owner is its frame's active view, is itself active and
// is not blocked. Key presses ask for the first of these alone.
bool CZoomWnd::owneraccepts() const { return owneractive() && owner_->IsActive() && !owner_->IsInputBlocked(); }

// A close-up at four times the owner's scale turns 40 pixels from the world point at its centre
// into 10 pixels in the owner. The result is rounded to whole owner pixels, so neighbouring
// close-up pixels can give the same point.
qb::winpoint CZoomWnd::toowner(int x, int y) {
  // Through the world point, so that the owner's own scale applies.
  const CCoord world = DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  const CCoord d = owner_->WorldToDevice(world);
  return qb::winpoint{static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y))};
}

intptr_t CZoomWnd::OnInput(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The coordinates are signed 16-bit values: with the mouse captured the pointer can lie left of
  // or above the client area, and 0xFFFB must read as -5.
  const int x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  const uint32_t flags = static_cast<uint32_t>(wparam & 0xFFFF);
  CToolMgr* tools = owner_->GetToolMgr();
  CTool* tool = tools != nullptr ? tools->GetCurrentTool() : nullptr;
  switch (message) {
    case qb::kMsgLButtonDown:
      if (!owneraccepts() || tool == nullptr) return 0;
      {
        // The tools take a view's points: the close-up's become the owner's.
        const qb::winpoint p = toowner(x, y);
        tool->OnLButtonDown(owner_, flags, p.x, p.y);
      }
      return 0;
    case qb::kMsgLButtonUp:
      closeoptions();
      if (owneraccepts() && tool != nullptr) {
        const qb::winpoint p = toowner(x, y);
        // The owner knows the close-up and its unconverted point just while the tool handles this
        // release; the second call clears them again.
        owner_->SetForwardingCloseUp(this, x, y);
        tool->OnLButtonUp(owner_, flags, p.x, p.y);
        owner_->SetForwardingCloseUp(nullptr, 0, 0);
      }
      return 0;
    case qb::kMsgLButtonDblClk:
      if (owneraccepts() && tool != nullptr) {
        const qb::winpoint p = toowner(x, y);
        tool->OnLButtonDbClk(owner_, flags, p.x, p.y);
      }
      return 0;
    case qb::kMsgMouseMove:
      if (middle_) {
        // Small jitter during a middle press is not a drag: an offset of (3,0) gives 9 and is
        // dropped, (3,1) gives 10 and goes on to the owner.
        if ((x - middlex_) * (x - middlex_) + (y - middley_) * (y - middley_) < 10) return 0;
        const qb::winpoint p = toowner(x, y);
        owner_->sendmessage(qb::kMsgMouseMove, wparam, static_cast<intptr_t>((p.x & 0xFFFF) | (p.y << 16)));
        return 0;
      }
      if (owneraccepts() && tool != nullptr) {
        const qb::winpoint p = toowner(x, y);
        tool->OnMouseMove(owner_, flags, p.x, p.y);
      }
      return 0;
    case qb::kMsgKeyDown:
      if (owneractive() && tool != nullptr)
        tool->OnKeyDown(owner_, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam & 0xFFFF),
                        static_cast<uint32_t>(lparam >> 16));
      return 0;
    case qb::kMsgRButtonUp: {
      if (!owneractive() && owner_->IsInputBlocked()) return 0;
      const qb::winpoint s = clienttoscreen(qb::winpoint{x, y});
      const qb::winpoint p = toowner(x, y);
      // The owner gets both points, the one in its own client coordinates and the one on the
      // screen where the click really was.
      owner_->ShowContextMenu(owner_, flags, p.x, p.y, s.x, s.y);
      closeoptions();
      return 0;
    }
    case qb::kMsgMButtonDown: {
      middlex_ = x, middley_ = y, middle_ = true;
      // Capture brings the release here even when the pointer has left the window; without it
      // middle_ could stay set.
      setcapture();
      const qb::winpoint p = toowner(x, y);
      owner_->BeginCloseUpMiddle(p.x, p.y);
      return 0;
    }
    case qb::kMsgMButtonUp: {
      const bool was = middle_;
      middle_ = false;
      // Capture is given up only if this window still holds it, as another window may have taken
      // it meanwhile.
      if (qb::desk::getcapture() == handle()) qb::desk::releasecapture();
      owner_->EndCloseUpMiddle();
      if (!was) return 0;
      if ((flags & qb::kModShift) != 0) {
        invalidate(true);
        return 0;
      }
      // A press that moved further was a drag. An offset of (2,2) gives 8 and still counts as a
      // click.
      if ((x - middlex_) * (x - middlex_) + (y - middley_) * (y - middley_) > 8) return 0;
      MiddleClick(flags, x, y);
      return 0;
    }
    default:
      return 0;
  }
}
void CZoomWnd::MiddleClick(uint32_t flags, int x, int y) {
  const qb::winpoint p = toowner(x, y);
  const int kind = (flags & qb::kModControl) != 0 ? 2 : 1;
  // The present zoom is passed as the factor, so nested close-ups multiply: zoom 3 with a stored
  // setting of 3 opens the next one at 9.
  if (CZoomWnd* next = Create(owner_, p.x, p.y, kind, zoom_, true)) owner_->AddCloseUp(next);
  // Replaced by the new one: it goes once this message is done.
  if (replace_ == 0 && dynamic_ != 0) postmessage(qb::kMsgClose);
}

// A close-up has no document of its own; both of these pass on what the owner holds.
zdoc_tag* CZoomWnd::GetZDoc() { return owner_->GetZDoc(); }
zview_tag* CZoomWnd::GetZView() { return owner_->GetZView(); }

// Changes only the translation, adding the gap between the client centre and where the world point
// now falls. With a width of 400 the centre is 400 * 0.29 / 2 = 58 units, so a point now at 50
// raises tx by 8.
void CZoomWnd::centreon(const CCoord& world) {
  ztransform_tag& t = wnddata_.transform;
  const float tx = static_cast<float>(wnddata_.width) * kUnit / 2;
  const float ty = (static_cast<float>(wnddata_.height) - static_cast<float>(wnddata_.height) / 2) * kUnit;
  t.tx += tx - (t.m11 * world.x + t.m12 * world.y + t.tx);
  t.ty += ty - (t.m21 * world.x + t.m22 * world.y + t.ty);
}

// Closes the owner's options dialog, whichever close-up it was opened for. Both sides are unlinked
// first, so that postncdestroy does not call the view again and the dialog keeps no pointer to a
// window that may be going.
void CZoomWnd::closeoptions() {
  CZoomOptionsDlg* d = owner_->GetZoomOptions();
  if (d == nullptr) return;
  owner_->ForgetZoomOptions(d);
  d->m_pView = nullptr;
  d->ForgetZoomWnd();
  // Destroying the window makes the dialog delete itself in postncdestroy; a dialog without a
  // window never gets there and is deleted directly.
  if (d->exists()) d->destroywindow();
  else delete d;
}

bool CZoomWnd::owneractive() const {
  qb::desk::FrameWindow* frame = owner_->parentframe();
  // A view outside any frame counts as active.
  return frame == nullptr || frame->activeview() == owner_;
}

void CZoomWnd::Repaint() {
  if (!exists()) return;
  if (!owner_->Is3DView()) {
    invalidate(true);
    updatewindow();
    return;
  }
  // A folded model is magnified by the core from the window data: the
  // magnification, where the client area lies over the owner, its size and
  // whether the camera follows the owner's afresh (a dynamic close-up).
  const qb::winrect client = clientrect();
  // The corner is relative to the owner's client area, and is negative where the close-up sticks
  // out to the left or above.
  const qb::winpoint corner = owner_->screentoclient(clienttoscreen(qb::winpoint{0, 0}));
  wnddata_.zoom = zoom_;
  wnddata_.zoompointx = static_cast<int16_t>(corner.x);
  wnddata_.zoompointy = static_cast<int16_t>(corner.y);
  wnddata_.width = client.right - client.left;
  wnddata_.height = client.bottom - client.top;
  wnddata_.zoomreset = static_cast<int16_t>(dynamic_);
  // The edge tree was traced for the old picture.
  if (wnddata_.edgetree != nullptr) ideletetree(&wnddata_.edgetree);
  wnddata_.edgetree = nullptr;
  invalidate(true);
  zwnddata_tag* own = owner_->GetWndData();
  const int16_t word = own->panflag;
  // The owner's flag is zero just during this paint. updatewindow paints at once, so the old value
  // can be put back straight after it.
  own->panflag = 0;
  updatewindow();
  own->panflag = word;
}

// Recentres on what lies beneath the window in the owner, even for a close-up that is not dynamic,
// and sets a new zoom unless the factor is -1. Nothing happens while the owner is not its frame's
// active view.
void CZoomWnd::SetSizeAndZoom(int width, int height, float factor) {
  (void)height;
  if (!exists() || !owneractive()) return;
  // What lies beneath the client centre in the owner.
  const qb::winrect client = clientrect();
  const qb::winpoint centre = owner_->screentoclient(
      clienttoscreen(qb::winpoint{(client.right - client.left) / 2, (client.bottom - client.top) / 2}));
  const CCoord world = owner_->DeviceToWorld(CCoord(static_cast<float>(centre.x), static_cast<float>(centre.y)));
  if (std::fabs(factor + 1.0f) > 0.005f && zoom_ != 0.0f) {
    // The transform already holds the old zoom, so only the ratio is applied: from 2 to 6 it is
    // scaled by 3. A zoom of zero is kept out by the test above, as it cannot be divided by.
    scaletransform(wnddata_.transform, factor / zoom_);
    zoom_ = factor;
  }
  ztransform_tag& t = wnddata_.transform;
  const float clientheight = static_cast<float>(client.bottom - client.top);
  t.tx += static_cast<float>(width) * kUnit / 2 - (t.m11 * world.x + t.m12 * world.y + t.tx);
  // Vertical units are measured from the bottom edge, hence the height less half the client
  // height.
  t.ty += (static_cast<float>(wnddata_.height) - clientheight / 2) * kUnit - (t.m21 * world.x + t.m22 * world.y + t.ty);
  Repaint();
}

void CZoomWnd::ZoomOut() {
  const float step = owner_->GetValue(22882);
  // The step divides the zoom, so a step of 2 takes 8 to 4; zero or a negative step leaves the
  // window as it is.
  if (step <= 0.0f || !exists()) return;
  invalidate(true);
  const qb::winrect client = clientrect();
  SetSizeAndZoom(client.right - client.left, client.bottom - client.top, zoom_ / step);
}

intptr_t CZoomWnd::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgPaint:
      OnPaint();
      return 0;
    case qb::kMsgEraseBackground:
      // In a 3D view nothing is erased here, and 1 reports the background as done.
      if (owner_->Is3DView()) return 1;
      if (BackgroundColor() == 0xFFFFFFFFu) break;
      if (auto* dc = reinterpret_cast<qb::desk::QtDC*>(wparam)) return EraseBackground(dc) ? 1 : 0;
      break;
    case qb::kMsgSize: {
      const intptr_t result = Window::windowproc(message, wparam, lparam);
      const int width = static_cast<int>(lparam & 0xFFFF), height = static_cast<int>((lparam >> 16) & 0xFFFF);
      const qb::winrect outer = windowrect();
      if (lastwidth_ != 0 && (outer.width() != lastwidth_ || outer.height() != lastheight_)) {
        // What the window shows stays still on the screen while its edges move.
        ztransform_tag& t = wnddata_.transform;
        // Dragging the left edge 10 pixels to the left adds 2.9 units to tx, which moves the
        // picture right inside the window and so keeps it still on the screen.
        t.tx -= static_cast<float>(outer.left - lastx_) * kUnit;
        // This is how far the bottom edge moved, since y counts from there: 20 pixels lower adds
        // 5.8 units, while dragging the top edge cancels out to zero. It needs the old height, so
        // it must run before SetWindowSize.
        t.ty += static_cast<float>(height + outer.top - wnddata_.height - lasty_) * kUnit;
        lastx_ = outer.left, lasty_ = outer.top;
        lastwidth_ = outer.width(), lastheight_ = outer.height();
      }
      SetWindowSize(width, height);
      invalidate(true);
      return result;
    }
    case qb::kMsgMove: {
      // The rubber band was drawn where the picture lay before the move.
      if (CToolMgr* tools = owner_->GetToolMgr())
        if (CTool* tool = tools->GetCurrentTool()) tool->EraseRubberBand();
      const intptr_t result = Window::windowproc(message, wparam, lparam);
      const qb::winrect outer = windowrect();
      // A move that comes with a new size is the size change's to settle.
      if (lastwidth_ != 0 && (outer.width() != lastwidth_ || outer.height() != lastheight_)) return result;
      lastx_ = outer.left, lasty_ = outer.top;
      // A dynamic close-up shows what lies beneath it.
      if (dynamic_ != 0 && owneractive() && !placing_) {
        const qb::winrect client = clientrect();
        const qb::winpoint centre = owner_->screentoclient(
            clienttoscreen(qb::winpoint{(client.right - client.left) / 2, (client.bottom - client.top) / 2}));
        centreon(owner_->DeviceToWorld(CCoord(static_cast<float>(centre.x), static_cast<float>(centre.y))));
        Repaint();
      }
      return result;
    }
    case qb::kMsgSetCursor: {
      if (!owneractive()) break;
      const int hittest = static_cast<int16_t>(lparam & 0xFFFF);
      CToolMgr* tools = owner_->GetToolMgr();
      CTool* tool = tools != nullptr ? tools->GetCurrentTool() : nullptr;
      if (owner_->IsInputBlocked() && hittest == qb::kHitClient) {
        if (tool != nullptr) tool->EraseRubberBand();
        qb::desk::setcursor(qb::desk::Cursor::load(1033));
        return 1;
      }
      // The tool is asked as if the pointer were over the owner; if it sets no cursor, the base
      // class does.
      if (tool != nullptr && tool->OnSetCursor(owner_, hittest, static_cast<uint32_t>((lparam >> 16) & 0xFFFF)))
        return 1;
      break;
    }
    case qb::kMsgSysKeyDown:
      // Alt+Space: the window's own menu.
      if (wparam == qb::kKeySpace) {
        ShowWindowMenu();
        return 0;
      }
      break;
    case qb::kMsgSysCommand:
      // The rubber band is drawn for this window's picture, which may move.
      if (CToolMgr* tools = owner_->GetToolMgr())
        if (CTool* tool = tools->GetCurrentTool()) tool->EraseRubberBand();
      if ((wparam & 0xFFFF) == kCloseUpOptionsCommand) {
        const qb::winrect c = clientrect();
        // The dialog starts from the present client size and zoom, and later acts on this window
        // through movewindow and SetSizeAndZoom.
        owner_->OpenZoomOptions(this, c.right - c.left, c.bottom - c.top, zoom_);
        return 0;
      }
      if ((wparam & 0xFFFF) == kCloseUpDynamicCommand) {
        // In a 3D view the repaint passes the new state on as zoomreset; in other views it shows
        // at the next move, which recentres only a dynamic close-up.
        dynamic_ = dynamic_ != 0 ? 0 : 1;
        Repaint();
        return 0;
      }
      break;
    case qb::kMsgLButtonDown:
    case qb::kMsgLButtonUp:
    case qb::kMsgLButtonDblClk:
    case qb::kMsgMouseMove:
    case qb::kMsgMButtonDown:
    case qb::kMsgMButtonUp:
    case qb::kMsgKeyDown:
    case qb::kMsgRButtonUp:
      return OnInput(message, wparam, lparam);
    case qb::kMsgMouseWheel:
      // The owner decides: a dynamic close-up under the pointer zooms alone.
      owner_->sendmessage(message, wparam, lparam);
      return 1;
    case qb::kMsgClose:
      destroywindow();
      return 0;
    case qb::kMsgDestroy: {
      const intptr_t result = Window::windowproc(message, wparam, lparam);
      // The tool call and closeoptions below still use this object, so RemoveCloseUp must not
      // delete it.
      owner_->RemoveCloseUp(this);
      if (CToolMgr* tools = owner_->GetToolMgr())
        if (CTool* tool = tools->GetCurrentTool()) tool->OnViewClosing(this);
      // The options dialog must not outlive the window, as it would go on resizing and rescaling
      // it through its pointer.
      closeoptions();
      return result;
    }
    default:
      break;
  }
  return Window::windowproc(message, wparam, lparam);
}
