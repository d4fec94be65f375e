/*
 * Turns the camera of a 3D view by mouse drag, arrow keys or sliders in the main frame's prompt
 * bar, and fits those sliders to the bar's width. The core holds the true angles: a drag or key
 * step hands it the movement, the view is redrawn, and Sync reads the angles back into the tool
 * and its sliders. A slider works the other way, sending its value to the core through
 * ApplySlider. Turns in progress are drawn with the final-quality flag at 0, and the flag returns
 * to 1 when the turn ends. A drag lives between button press and release, held together by the
 * mouse capture and a timer.
 */
#include "3d/frontend/viewangletool.h"

#include <algorithm>
#include <cmath>

#include "3d/frontend/view3d.h"
#include "app/cadview.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "korvid/screendraw.h"
#include "platform/base/winmsg.h"
#include "platform/qt/messages.h"

// ---------------------------------------------------------------- CSliderTool

float CSliderTool::SnapToStep(float value, float step) {
  // A zero step means no snapping; it also keeps the division below from dividing by zero.
  if (step == 0.0f) return value;
  const float q = std::trunc(value / step);
  const float first = q * step;
  // The second candidate lies one step further from zero, so negative values snap like positive
  // ones. With step 5, -8 gives the candidates -5 and -10 and snaps to -10; 7.5 is equally far
  // from 5 and 10 and stays at 5, since the comparison is strict.
  const float second = (value >= 0.0f ? q + 1.0f : q - 1.0f) * step;
  return std::fabs(second - value) < std::fabs(first - value) ? second : first;
}

// Wraps from the last slider to the first. A pointer that is not in the list, null included, also
// gives the first, so stepping works before any slider is current.
CSlider* CSliderTool::GetNextSlider(CSlider* slider) const {
  if (sliders_.empty()) return nullptr;
  auto it = std::find(sliders_.begin(), sliders_.end(), slider);
  if (it == sliders_.end() || it + 1 == sliders_.end()) return sliders_.front();
  return *(it + 1);
}

// The mirror of GetNextSlider: the first slider, or one not in the list, leads to the last.
CSlider* CSliderTool::GetPreviousSlider(CSlider* slider) const {
  if (sliders_.empty()) return nullptr;
  auto it = std::find(sliders_.begin(), sliders_.end(), slider);
  if (it == sliders_.end() || it == sliders_.begin()) return sliders_.back();
  return *(it - 1);
}

qb::desk::Window* CSliderTool::PromptBar() const {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  // The main frame's prompt bar serves its active design or 3D window; a
  // view inside a dialog turns by the mouse and the keys alone.
  if (k != nullptr && k->IsDialogHosted()) return nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  return frame != nullptr ? frame->GetDialogBar() : nullptr;
}

// Widens one slider out of the positive room in spare and takes off what it used. True means the
// slider changed, and the caller must then move the sliders after it.
bool CSliderTool::GrowSlider(CSlider* s, int* spare) {
  const int gap = s->GetGap();
  const int texts = s->GetMinTextWidth() + s->GetMaxTextWidth() + 2 * gap;
  if (s->IsScrollPartVisible()) {
    if (s->IsScrollFullWidth()) return false;
    // With a preferred width of 100 and a present one of 60, 40 are missing: a spare of 50 gives
    // the full 100 and leaves 10, while a spare of 25 gives 85 and leaves 0.
    const int missing = s->GetPreferredScrollWidth() - s->GetScrollWidth();
    if (missing < *spare) {
      s->SetScrollWidth(s->GetPreferredScrollWidth());
      *spare -= missing;
    } else {
      s->SetScrollWidth(s->GetScrollWidth() + *spare);
      *spare = 0;
    }
    return true;
  }
  // Too little room for even the narrowest scroll part with its texts. Zeroing spare ends the
  // caller's loop, so sliders further right are not tried with the remainder.
  if (*spare < s->GetMinScrollWidth() + texts) {
    *spare = 0;
    return false;
  }
  const int full = s->GetPreferredScrollWidth() + texts;
  if (*spare < full) {
    s->SetScrollWidth(*spare - texts);
    s->ShowScrollPart(true);
    *spare = 0;
  } else {
    *spare -= full;
    if (s->GetScrollWidth() < s->GetPreferredScrollWidth()) s->SetScrollWidth(s->GetPreferredScrollWidth());
    s->ShowScrollPart(true);
  }
  return true;
}

// Here spare is negative, the width still to be saved. The scroll part is narrowed if it stays at
// or above its minimum, else hidden whole; a slider already without it has nothing to give.
bool CSliderTool::ShrinkSlider(CSlider* s, int* spare) {
  if (!s->IsScrollPartVisible()) return false;
  const int w = s->GetScrollWidth() + *spare;
  if (w < s->GetMinScrollWidth()) {
    // The gain is measured around the hiding, as the texts go with the scroll part. If 50 are
    // gained, a spare of -70 becomes -20 for the next slider to save, while -30 becomes 0 and not
    // +20, so that the caller does not start growing again.
    const int before = s->GetNeededWidth();
    s->ShowScrollPart(false);
    const int gained = before - s->GetNeededWidth();
    *spare = std::abs(*spare) < gained ? 0 : *spare + gained;
  } else {
    s->SetScrollWidth(w);
    *spare = 0;
  }
  return true;
}

// Compares what the sliders need with the bar's client width. Spare room is dealt out from the
// left, a shortage is taken from the right, so the first slider is the first to gain its scroll
// part and the last to lose it.
void CSliderTool::LayoutSliders() {
  qb::desk::Window* bar = PromptBar();
  if (GetCadView() == nullptr || sliders_.empty() || bar == nullptr || !bar->exists()) return;
  int total = reserved_;
  for (size_t i = 0; i < sliders_.size(); ++i)
    total += sliders_[i]->GetNeededWidth() + (i > 0 ? sliders_[i]->GetLeftMargin() : 0);
  const qb::winrect r = bar->clientrect();
  // Five units of the bar's width are kept free beyond the reserved part, the sliders and the
  // margins between them.
  int spare = (r.right - r.left) - total - 5;
  // Moves the sliders from an index onward by dx. Their window rectangles are in screen
  // coordinates and the move takes the bar's, hence the conversion; sliders without a window are
  // skipped.
  auto shift = [this, bar](size_t from, int dx) {
    for (size_t j = from; j < sliders_.size(); ++j) {
      CSlider* s = sliders_[j];
      if (!s->exists()) continue;
      const qb::winrect w = s->windowrect();
      const qb::winpoint at = bar->screentoclient({w.left, w.top});
      s->movewindow(at.x + dx, at.y, w.right - w.left, w.bottom - w.top);
    }
  };
  if (spare > 0) {
    for (size_t i = 0; i < sliders_.size() && spare > 0; ++i) {
      const int before = spare;
      if (GrowSlider(sliders_[i], &spare)) shift(i + 1, before - spare);
    }
  } else if (spare < 0) {
    for (size_t i = sliders_.size(); i-- > 0 && spare < 0;) {
      const int before = spare;
      if (!ShrinkSlider(sliders_[i], &spare)) continue;
      // While spare is still negative the whole gain was used, so its change is the exact shift:
      // from -70 to -20 moves the followers 50 to the left. At 0 that sum may fall short of the
      // real gain, and the positions are measured instead.
      if (spare != 0 || i + 1 >= sliders_.size() || !sliders_[i]->exists() || !sliders_[i + 1]->exists()) {
        shift(i + 1, -(spare - before));
        continue;
      }
      // Shrunk to fit: what follows starts one margin after this slider,
      // whatever hiding its scroll part gave back beyond what was needed.
      const qb::winrect me = sliders_[i]->windowrect(), next = sliders_[i + 1]->windowrect();
      shift(i + 1, bar->screentoclient({me.right, me.top}).x + sliders_[i + 1]->GetLeftMargin() -
                       bar->screentoclient({next.left, next.top}).x);
    }
  }
}

// Moves the keyboard focus between the value boxes. With no current slider the first key press
// just enters the first box and does not step on from it.
void CSliderTool::OnToolKey(uint32_t key) {
  if (GetCadView() == nullptr || sliders_.empty()) return;
  if (current_ == nullptr) {
    CSlider* first = GetFirstSlider();
    if (first->GetValueBox() != nullptr) {
      current_ = first;
      first->FocusValueBox();
      return;
    }
  }
  CSlider* to = nullptr;
  const bool shift = (qb::desk::getkeystate(qb::kKeyShift) & 0x8000) != 0;
  if (key == qb::kKeyTab) to = shift ? GetPreviousSlider(current_) : GetNextSlider(current_);
  else if (key == qb::kKeyRight) to = GetNextSlider(current_);
  else if (key == qb::kKeyLeft) to = GetPreviousSlider(current_);
  // The current slider changes only together with the focus, so a target without a value box
  // leaves both where they were.
  if (to != nullptr && to->GetValueBox() != nullptr) {
    current_ = to;
    to->FocusValueBox();
  }
}

void CSliderTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  // Laid out again on resuming, since the bar's width may have changed while the tool was
  // suspended.
  if (!on) LayoutSliders();
}

// ------------------------------------------------------------- C3DViewAngTool

C3DViewAngTool::C3DViewAngTool() : CSliderTool(kToolViewAngle, 3) {}

C3DViewAngTool::~C3DViewAngTool() {
  // The timer runs on the view's window, so a tool destroyed in mid-drag has to stop it there.
  if (timer_ != 0)
    if (CKMView* v = GetKMView()) v->killtimer(timer_);
}

// Null when the tool runs in a view that is not a C3DView; callers test for it.
C3DView* C3DViewAngTool::View3D() const { return dynamic_cast<C3DView*>(GetKMView()); }

bool C3DViewAngTool::CreateSliders(qb::desk::Window* parent) {
  if (azimuthslider_.exists()) return true;
  int x = 0, y = 0;
  if (!azimuthslider_.Create(&x, &y, this, parent) || !elevationslider_.Create(&x, &y, this, parent) ||
      !rollslider_.Create(&x, &y, this, parent))
    return false;
  azimuthslider_.Show(false);
  elevationslider_.Show(false);
  rollslider_.Show(false);
  // This order is used for Tab as well as for the layout: azimuth grows first and roll shrinks
  // first.
  sliders_ = {&azimuthslider_, &elevationslider_, &rollslider_};
  LayoutSliders();
  return true;
}

bool C3DViewAngTool::Initialize() {
  // Without a prompt bar (no main frame) the tool turns the view without
  // its sliders.
  qb::desk::Window* bar = PromptBar();
  if (bar == nullptr) return true;
  return CreateSliders(bar);
}

bool C3DViewAngTool::Start(CCadView* view) { return CDragTool::Start(view); }

void C3DViewAngTool::SetFinalQuality(int on) {
  if (C3DView* v = View3D()) v->SetFinalQuality(on);
}

void C3DViewAngTool::RedrawNow() {
  if (C3DView* v = View3D()) v->RedrawNow();
  else if (CKMView* k = GetKMView(); k != nullptr && k->exists()) {
    k->invalidate(true);
    k->updatewindow();
  }
}

void C3DViewAngTool::FocusAzimuth() {
  // The arrow keys turn the view only while it holds the keyboard, so the
  // value boxes wait for Tab or a click; a typed value goes to the
  // azimuth box first.
  if (azimuthslider_.GetValueBox() != nullptr) current_ = &azimuthslider_;
  CKMView* k = GetKMView();
  // A value box that has the focus keeps it, so typing is not cut off.
  if (k != nullptr && k->exists() && k->isvisible() && !BoxHasFocus()) k->setfocus();
}

bool C3DViewAngTool::BoxHasFocus() {
  const qb::windowid focus = qb::desk::getfocus();
  for (CSlider* s : Sliders())
    if (qb::desk::ComboBox* box = s->GetValueBox(); box != nullptr && focus != qb::kNoWindow && box->handle() == focus)
      return true;
  return false;
}

// Called after a turn because the core works out the new angles itself. The copies must be fresh:
// ApplySlider sends azimuth and elevation as a pair, and a stale partner would turn the view about
// the other axis too.
void C3DViewAngTool::Sync() {
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetZDoc() == nullptr) return;
  igetviewangles(v->GetZDoc(), v->GetZView(), &azimuth_, &elevation_);
  roll_ = iGetRollAngle(v->GetZDoc(), v->GetZView());
  clearmsg();
  if (azimuthslider_.exists()) azimuthslider_.SetValue(azimuth_);
  if (elevationslider_.exists()) elevationslider_.SetValue(elevation_);
  if (rollslider_.exists()) rollslider_.SetValue(roll_);
}

void C3DViewAngTool::Restart() {
  CKMView* k = GetKMView();
  if (k != nullptr) k->ResetRedrawWord();
  if (azimuthslider_.exists() && !azimuthslider_.isvisible()) ShowPrompts(true);
  CDragTool::Restart();
  // The camera is put into the history before the tool turns it, so the previous-view command can
  // come back to it.
  if (C3DView* v = View3D()) v->PushView();
  timer_ = 0;
  CCadView* view = GetCadView();
  // A result of 0 means that dimensions are selected; the selection is dropped before turning
  // starts.
  if (view != nullptr && view->GetZDoc() != nullptr && i3dDimSelIsEmpty(view->GetZDoc()) == 0) {
    if (C3DView* v = View3D()) v->ClearSelection(true);
  }
  clearmsg();
  Sync();
  FocusAzimuth();
}

void C3DViewAngTool::Suspend(bool on) {
  CSliderTool::Suspend(on);
  if (on) return;
  // The view may have been turned by other means during the suspension, so the angles are read
  // again.
  Sync();
  FocusAzimuth();
}

void C3DViewAngTool::Stop() {
  // Covers a tool stopped in mid-drag, which would otherwise leave the view at draft quality.
  if (GetCadView() != nullptr) SetFinalQuality(1);
  ShowPrompts(false);
  CDragTool::Stop();
}

qb::desk::Window* C3DViewAngTool::GetPromptEdit(int* kind) {
  if (kind != nullptr) *kind = 1;
  return azimuthslider_.GetValueBox();
}

// The high bit of the key state is set while the key is down.
bool C3DViewAngTool::IsCtrlDown() { return (qb::desk::getkeystate(qb::kKeyControl) & 0x8000) != 0; }

void C3DViewAngTool::OnLButtonDown(CCadView* view, uint32_t, int x, int y) {
  CKMView* k = GetKMView();
  CCadView* v = GetCadView();
  if (k == nullptr || v == nullptr) return;
  // With the capture, moves and the release still arrive when the mouse leaves the window.
  // OnMouseMove and OnTimer also take it as the sign that a drag is on.
  k->setcapture();
  // A press in a close-up is taken in the view's own client coordinates.
  CGWnd* window = view != nullptr ? static_cast<CGWnd*>(view) : static_cast<CGWnd*>(v);
  if (qb::desk::Window* w = window->GetWindow(); w != nullptr && w != k) {
    const qb::winpoint s = w->clienttoscreen({x, y});
    const qb::winpoint c = k->screentoclient(s);
    x = c.x, y = c.y;
  }
  SetFinalQuality(0);
  iStart3DViewDrag(v->GetZDoc(), v->GetZView(), x, y);
  clearmsg();
  lastx_ = x, lasty_ = y;
  dragwindow_ = window;
  // A cost of zero lets the first timer tick turn the view without waiting.
  lastturnend_ = lastturncost_ = 0;
  timer_ = k->settimer(kDragTimer, 20);
}

void C3DViewAngTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  CKMView* k = GetKMView();
  CCadView* v = GetCadView();
  // Without the capture no drag is on, and the move is left to the base class.
  if (k == nullptr || v == nullptr || qb::desk::getcapture() != k->handle()) {
    CDragTool::OnMouseMove(view, flags, x, y);
    return;
  }
  CGWnd* window = view != nullptr ? static_cast<CGWnd*>(view) : static_cast<CGWnd*>(v);
  dragwindow_ = window;
  lastx_ = x, lasty_ = y;
  const zwnddata_tag* w = window->GetWndData();
  iRotate3DDrag(window->GetZDoc(), window->GetZView(), w->width, w->height, IsCtrlDown() ? 1 : 0, x, y);
  clearmsg();
  SetFinalQuality(0);
  RedrawNow();
  Sync();
  k->setfocus();
  if (C3DView* d = View3D()) d->DocumentChanged3D();
}

void C3DViewAngTool::OnTimer(uintptr_t id) {
  CKMView* k = GetKMView();
  if (k == nullptr || id != timer_ || timer_ == 0 || qb::desk::getcapture() != k->handle()) return;
  // A turn waits until the window has been left as long as the last one
  // took: on a slow machine the pictures would otherwise take all the time
  // there is, and the button's release, or any key, would never be read.
  const uint32_t start = qb::desk::tickcount();
  // A turn that ran from tick 1000 to 1180 cost 180, so timer messages before 1360 return here.
  // The unsigned subtraction stays right when the tick counter wraps.
  if (start - lastturnend_ < lastturncost_) return;
  CGWnd* window = dragwindow_ != nullptr ? dragwindow_ : static_cast<CGWnd*>(k);
  const zwnddata_tag* w = window->GetWndData();
  // Held still, the continuous mode keeps the view turning.
  iRotate3DDrag(window->GetZDoc(), window->GetZView(), w->width, w->height, IsCtrlDown() ? 1 : 0, lastx_, lasty_);
  clearmsg();
  SetFinalQuality(0);
  RedrawNow();
  Sync();
  k->setfocus();
  // Read after the redraw, so the cost includes the painting.
  lastturnend_ = qb::desk::tickcount();
  lastturncost_ = lastturnend_ - start;
}

void C3DViewAngTool::OnLButtonUp(CCadView*, uint32_t, int, int) {
  CKMView* k = GetKMView();
  CCadView* v = GetCadView();
  if (k == nullptr || v == nullptr) return;
  if (qb::desk::getcapture() == k->handle()) qb::desk::releasecapture();
  if (timer_ != 0) k->killtimer(timer_);
  timer_ = 0;
  // Set before the redraw below, which then gives the settled picture instead of another draft.
  SetFinalQuality(1);
  int continuous = 0, wheel = 0, lights = 0;
  iGetViewAngleMode(v->GetZDoc(), &continuous, &wheel, &lights);
  if (lights != 0) iClearShadow(v->GetZDoc());
  clearmsg();
  RedrawNow();
  Sync();
  k->setfocus();
}

// Tab enters a value box, or steps through OnToolKey if one already has the focus; arrows turn the
// view. Other keys go to the base class.
void C3DViewAngTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyTab) {
    // From the view, Tab leads into the box of the slider last used.
    CSlider* into = GetCurrentSlider() != nullptr ? GetCurrentSlider() : GetFirstSlider();
    if (into != nullptr && !BoxHasFocus() && into->FocusValueBox()) {
      SetCurrentSlider(into);
      return;
    }
    OnToolKey(key);
    return;
  }
  int direction = 0;
  switch (key) {
    case qb::kKeyLeft: direction = 1; break;
    case qb::kKeyRight: direction = 2; break;
    case qb::kKeyDown: direction = 3; break;
    case qb::kKeyUp: direction = 4; break;
    default:
      CDragTool::OnKeyDown(view, key, repeat, flags);
      return;
  }
  CCadView* v = GetCadView();
  CKMView* k = GetKMView();
  if (v == nullptr || k == nullptr) return;
  CGWnd* window = view != nullptr ? static_cast<CGWnd*>(view) : static_cast<CGWnd*>(v);
  const zwnddata_tag* w = window->GetWndData();
  iRotate3DArrow(window->GetZDoc(), window->GetZView(), w->width, w->height, IsCtrlDown() ? 1 : 0, direction);
  clearmsg();
  // A key press is a complete turn, so it is drawn at final quality straight away, after this
  // view's edge trees are discarded.
  SetFinalQuality(1);
  if (C3DView* d = View3D()) d->DiscardOwnEdgeTrees();
  RedrawNow();
  Sync();
  k->setfocus();
}

// Stores the value in the tool's copy and sends it to the core, without redrawing; the callers
// choose the quality and the update.
void C3DViewAngTool::ApplySlider(CSlider* slider, float value) {
  CCadView* v = GetCadView();
  if (v == nullptr) return;
  if (slider == &azimuthslider_) {
    azimuth_ = value;
    isetviewangles(v->GetZDoc(), v->GetZView(), value, elevation_);
  } else if (slider == &elevationslider_) {
    elevation_ = value;
    isetviewangles(v->GetZDoc(), v->GetZView(), azimuth_, value);
  } else if (slider == &rollslider_) {
    roll_ = value;
    iSetRollAngle(v->GetZDoc(), v->GetZView(), value);
  }
  clearmsg();
}

// Runs while the slider is being dragged: a draft of this view alone, with the document not yet
// marked as modified.
void C3DViewAngTool::OnSliderTrack(CSlider* slider, float value) {
  ApplySlider(slider, value);
  SetFinalQuality(0);
  RedrawNow();
}

// Ends a slider change. The quality flag is raised first, and DocumentChanged3D at the end updates
// every view of the document, so there is no separate redraw here.
void C3DViewAngTool::OnSliderCommit(CSlider* slider, float value) {
  SetFinalQuality(1);
  ApplySlider(slider, value);
  C3DView* d = View3D();
  if (d != nullptr) d->DiscardOwnEdgeTrees();
  if (CCadView* v = GetCadView()) {
    int continuous = 0, wheel = 0, lights = 0;
    iGetViewAngleMode(v->GetZDoc(), &continuous, &wheel, &lights);
    if (lights != 0) iClearShadow(v->GetZDoc());
    clearmsg();
  }
  if (d != nullptr) d->DocumentChanged3D();
}

void C3DViewAngTool::ShowStatusPrompt() {
  CCadView* v = GetCadView();
  if (v == nullptr) return;
  // Blocked input sets an empty text, which takes the prompt off the status line.
  v->SetFrameText(v->IsInputBlocked() ? std::string() : std::string("拖拉鼠标旋转视图. 按住Ctrl拖拉鼠标倾斜视图"), 0);
}

void C3DViewAngTool::ShowPrompts(bool show) {
  // The sliders stand in the prompt bar while the tool runs, and go with it.
  if (!azimuthslider_.exists()) return;
  azimuthslider_.Show(show);
  elevationslider_.Show(show);
  rollslider_.Show(show);
  if (show) LayoutSliders();
}
