/*
 * Stretches the part of a design caught in a lasso, drawn either as a rectangle by dragging or as
 * a polygon by single clicks. The state number drives it all: 0 waits for a first point, 1
 * collects polygon corners, 2 drags the rectangle, 3 waits for the reference point, 4 is passed
 * through at once and 5 asks for the movement. The closed lasso fills two sets of three
 * selections, one for the design and one for its temporary dimensions, and these stay in use after
 * the lasso itself is erased. While the movement is being chosen, drawing also computes the
 * prompts' values and the preview items. The last pick turns selections and prompts into movelasso
 * commands, runs them as one undo step and starts over.
 */
#include "tools/lassotool.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/geom/chainpos.h"
#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "defaults/catalogue/designsets.h"
#include "iface/designpreviews.h"
#include "iface/draftaids.h"
#include "iface/expressions.h"
#include "iface/items.h"
#include "iface/pointdrags.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "tools/toolbarbits.h"
#include "tools/toolpick.h"
#include "ui/common/util/fronthelpers.h"
#include "ui/common/util/mfglayers.h"
#include "ui/common/util/planegeom.h"

namespace {

// The keep mode kept in the options (counted from 1 there), the first when
// they cannot be read.
int storedkeepmode() {
  CStretchByLassoOpt options(nullptr, "");
  if (options.Load(kDefaultsSystemThenUser, 1) != 0) return 0;
  const CCADDefault* preserve = options.Find("Preserve");
  // The stored mode counts from 1 and the tool from 0, so 2 becomes 1. A stored 0 or 4 gives -1 or
  // 3, falls outside the range and is read as 0.
  const int mode = preserve != nullptr ? preserve->GetInt() - 1 : 0;
  return mode >= 0 && mode <= 2 ? mode : 0;
}

using toolbarbits::barof;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr int kLassoList = 14;
constexpr qb::colorref kLassoColour = 0xFF80FF;
// What a selection text answers when the buffer could not hold it all.
constexpr int kSelTextCutShort = 4;

// The deletion call hands back the lines it took out as a list, which is freed here. The view is
// redrawn only if there were any.
void dropautoalignments(CCadView* view) {
  if (view == nullptr || view->GetZView() == nullptr) return;
  zitem* lines = iDeleteAutoHorizVert(view->GetZView());
  if (lines == nullptr) return;
  idelitemlist(&lines);
  view->Invalidate(false);
}

}  // namespace

// Builds the command from its parts and answers an empty text when no selection names anything,
// which callers take as nothing to run. Inside "A", dx "1", dy "2", keep 0 and texts present give
// "movelasso A by (1) (2) KEEP 0".
std::string MoveLassoText(const MoveLassoInput& in) {
  if (in.inside.empty() && in.start.empty() && in.end.empty()) return std::string();
  std::string text = "movelasso " + in.inside;
  if (!in.start.empty()) text += " startpt " + in.start;
  if (!in.end.empty()) text += " endpt " + in.end;
  // A movement by angle wins over dx and dy, and it is the only form that carries a PICKUP part.
  if (!in.by.empty()) text += " " + in.by + " PICKUP " + in.pickup;
  else if (in.dy.empty()) text += " by (" + in.dx + ")";
  else text += " by (" + in.dx + ") (" + in.dy + ")";
  // Mode 0 is written out only when the selection holds texts; modes 1 and 2 are written
  // regardless.
  if (in.keep == 1) text += " KEEP 1";
  else if (in.keep == 2) text += " KEEP 2";
  else if (in.hastexts) text += " KEEP 0";
  return text;
}

CStretchByLassoTool::CStretchByLassoTool() : CFreePointPick<CDragPromptTool>(25517) { ResetLasso(); }

// The selections must be ended while their structures still exist, so clearing comes before the
// deletes.
CStretchByLassoTool::~CStretchByLassoTool() {
  ClearSelections();
  for (zselection*& s : sels_) {
    delete s;
    s = nullptr;
  }
  if (keepcombo_.exists()) keepcombo_.destroywindow();
}

// May be called again: prompts and combo box that already exist are kept, and the prompts are
// registered only while the prompt list is empty. False means that a field could not be made.
bool CStretchByLassoTool::Initialize() {
  qb::desk::Window* bar = barof(GetCadView());
  qb::winpoint pos{0, 0};
  CPrompt* order[4] = {&angle_, &length_, &x_, &y_};
  for (CPrompt* p : order)
    if (!p->Edit().exists() && !p->Create(pos, this, bar)) return false;
  if (prompts_.empty())
    for (CPrompt* p : order) AddPrompt(p);
  if (!keepcombo_.exists() && bar != nullptr && bar->widget() != nullptr) {
    const int a = QFontMetrics(bar->widget()->font()).horizontalAdvance(QStringLiteral("A"));
    QWidget* w = qb::desk::makecontrol("COMBOBOX", 0x50A00003, "", bar->widget());
    if (w == nullptr || !keepcombo_.attach(w, bar, 2460)) return false;
    keepcombo_.movewindow(pos.x + 12, 3, 15 * a, 400);
    // The order of these entries is the keep mode itself, since the list index is used directly as
    // the mode 0 to 2.
    for (uint32_t id : {21540u, 22164u, 22874u}) keepcombo_.addstring(res(id));
    keep_ = storedkeepmode();
    keepcombo_.setcursel(keep_);
  }
  return true;
}

int CStretchByLassoTool::CurrentKeepMode() {
  // The bar forwards no notices of its fields: the entry chosen is read
  // when the stretch needs it.
  if (keepcombo_.exists()) {
    // With no entry chosen, or an index outside 0 to 2, the last known mode stays in force.
    const int chosen = keepcombo_.getcursel();
    if (chosen >= 0 && chosen <= 2) keep_ = chosen;
  }
  return keep_;
}

// Keeps field and combo box in step; a mode outside 0 to 2 becomes 0.
void CStretchByLassoTool::SetKeepMode(int mode) {
  keep_ = mode >= 0 && mode <= 2 ? mode : 0;
  if (keepcombo_.exists()) keepcombo_.setcursel(keep_);
}

// Makes the selections ready for a new lasso, allocating them on first use. The item pointers are
// set to null without being freed, so ClearSelections has to run first whenever they may hold
// lists.
void CStretchByLassoTool::ResetLasso() {
  for (zselection*& s : sels_) {
    if (s == nullptr) s = new zselection{};
    initselection(1, s);
  }
  for (zitem*& i : items_) i = nullptr;
  dragitems_ = dimdragitems_ = nullptr;
  lastdrawn_ = CCoord(0.0f, 0.0f);
  // The destination differs from the last drawn point on purpose: (1,1) against (0,0) is more than
  // the 0.005 that DrawDraggedItems asks for, so the first drawing builds its items.
  destination_ = destinationpx_ = CCoord(1.0f, 1.0f);
}

// Frees the item and preview lists and ends the selections, but keeps the zselection structures
// themselves for the next ResetLasso or the destructor.
void CStretchByLassoTool::ClearSelections() {
  for (zitem*& i : items_)
    if (i != nullptr) idelitemlist(&i);
  if (dragitems_ != nullptr) idelitemlist(&dragitems_);
  if (dimdragitems_ != nullptr) idelitemlist(&dimdragitems_);
  for (zselection* s : sels_)
    if (s != nullptr) endselection(s, nullptr);
}

void CStretchByLassoTool::Stop() {
  EraseLasso();
  ClearSelections();
  ShowPrompts(false);
  CDragPromptTool::Stop();
}

// Also the way out after a finished command or a refused selection. The order matters: lists are
// freed before ResetLasso nulls their pointers.
void CStretchByLassoTool::Restart() {
  EraseLasso();
  ClearSelections();
  ResetLasso();
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  // Set directly before the base class restarts, so that any override called from there already
  // sees state 0; the full SetState follows at the end.
  state_ = 0;
  CDragPromptTool::Restart();
  x_.SetAxisFlag(2);
  y_.SetAxisFlag(2);
  SetState(0);
}

void CStretchByLassoTool::Suspend(bool on) {
  CDragPromptTool::Suspend(on);
  // Entering the same state again on resuming puts back its snap flags, status text and enabled
  // prompts.
  if (!on) SetState(state_);
}

// The one place where a state change takes effect. The rubber band is erased before the number
// changes, because DrawRubberBand chooses its shape by the state.
void CStretchByLassoTool::SetState(int state) {
  EraseRubberBand();
  state_ = state;
  ShowStatusPrompt();
  if (state <= 2) {
    SetAppSnapFlags(0x100);
    if (state == 0) qb::desk::releasecapture();
    EnablePrompts(false);
  } else if (state <= 4) {
    SetAppSnapFlags(0x600);
    EnablePrompts(false);
  } else {
    SetAppSnapFlags(0x700);
    // The direction comes first: until the angle has a value, the other three prompts stay
    // disabled. EndPickStep enables them once the angle is picked.
    if (!angle_.HasExpression()) {
      SetCurrentPrompt(&angle_);
      angle_.Enable(true);
      length_.Enable(false);
      x_.Enable(false);
      y_.Enable(false);
    } else {
      SetCurrentPrompt(current_);
      EnablePrompts(true);
    }
  }
}

void CStretchByLassoTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  // State 5 sets no text of its own, so the one shown while passing through state 4 remains during
  // the whole movement.
  switch (state_) {
    case 0: case 1: view->SetFrameText(res(22223), 0); break;
    case 3: view->SetFrameText(res(22259), 0); break;
    case 4: view->SetFrameText(res(21639), 0); break;
    default: break;
  }
}

void CStretchByLassoTool::ShowPrompts(bool show) {
  CDragPromptTool::ShowPrompts(show);
  if (keepcombo_.exists()) keepcombo_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

// Without an angle nothing else can be computed, so it is asked for first. After that, four
// direction codes lead to the y offset and the rest to the x offset.
CPrompt* CStretchByLassoTool::GetPromptAfterPick(CPrompt*) {
  if (!angle_.HasExpression()) return &angle_;
  const int d = angle_.Direction();
  if (d == 159 || d == 160 || d == 162 || d == 163) return &y_;
  return &x_;
}

// Enters a value the way a user would: the prompt becomes current, gets the text in its field and
// then a Return key, so the prompt's own key handling does the rest.
void CStretchByLassoTool::TypeValue(CPrompt* prompt, const std::string& text) {
  if (prompt == nullptr) return;
  if (current_ != prompt) SetCurrentPrompt(prompt);
  prompt->Enable(true);
  prompt->SetState(1);
  if (prompt->Edit().exists()) prompt->Edit().settext(text);
  prompt->OnKey(qb::kKeyReturn, 1, 0);
}

// The distance is set in pixels and converted for the current window, so it covers less of the
// design the closer the view is zoomed in. A setting of zero or less counts as 5 pixels; without a
// window the answer is 0.
float CStretchByLassoTool::Tolerance() const {
  CCadApp* app = GetCadApp();
  const int pixels = app != nullptr ? app->GetSnapSettings()->whole(0) : 5;
  const CGWnd* w = Window();
  return w != nullptr ? w->DeviceToWorldLength(pixels > 0 ? pixels : 5) : 0.0f;
}

// ---------------------------------------------------------------- the lasso

void CStretchByLassoTool::CloseLasso() {
  // Shows the lasso with a line from the last corner back to the first, so a polygon looks closed
  // while it is still being drawn. The points in lasso_ are not changed.
  CCadView* view = GetCadView();
  if (view == nullptr || lasso_.empty()) return;
  zitem* list = nullptr;
  for (size_t i = 0; i + 1 < lasso_.size(); ++i)
    appendlineitem(1, zcoord_tag{lasso_[i].x, lasso_[i].y}, zcoord_tag{lasso_[i + 1].x, lasso_[i + 1].y}, &list);
  appendlineitem(1, zcoord_tag{lasso_.back().x, lasso_.back().y}, zcoord_tag{lasso_.front().x, lasso_.front().y},
                 &list);
  clearmsg();
  // The view keeps a pen list until it is replaced; the one it held is ours.
  zitem* old = view->GetItemList(kLassoList, kLassoColour);
  view->SetItemList(kLassoList, list, kLassoColour, 1);
  if (old != list) idelitemlist(&old);
  view->Invalidate(false);
}

void CStretchByLassoTool::EraseLasso() {
  if (CCadView* view = GetCadView()) {
    // The list has to be fetched before it is replaced, as the view's pointer to it is gone
    // afterwards.
    zitem* old = view->GetItemList(kLassoList, kLassoColour);
    view->SetItemList(kLassoList, nullptr, kLassoColour, 1);
    idelitemlist(&old);
    view->Invalidate(false);
  }
  lasso_.clear();
}

// Expects lasso_ to end with its first point again, because unlike CloseLasso it adds no closing
// line. False means there is nothing to work on or the edit was refused, and the callers then
// restart.
bool CStretchByLassoTool::SelectInLasso() {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  zitem* lasso = nullptr;
  for (size_t i = 0; i + 1 < lasso_.size(); ++i)
    appendlineitem(1, zcoord_tag{lasso_[i].x, lasso_[i].y}, zcoord_tag{lasso_[i + 1].x, lasso_[i + 1].y}, &lasso);
  clearmsg();
  if (lasso == nullptr) return false;
  // Selections 0 to 2 take the design's items that lie inside, those caught by their start and
  // those caught by their end; 3 to 5 do the same for the temporary dimensions.
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zv = view->GetZView();
  ilassoitemrefs(doc, zv, lasso, 0, sels_[0], sels_[1], sels_[2], 1, 0);
  // Temporary dimensions live on their own layer; a design without one
  // has none to move.
  int failed = 0;
  const bool tempdims = view->EvaluateReal("secexists(TEMPDIMS)", &failed) == 1.0f && failed == 0;
  if (tempdims) ilassoitemrefs(doc, zv, lasso, 0, sels_[3], sels_[4], sels_[5], 1, 1);
  clearmsg();
  idelitemlist(&lasso);
  // Checked before the item lists are built, so a refusal leaves only the selections for Restart
  // to clear.
  for (int k = 0; k < 3; ++k)
    if (RefuseEditInsideOneUp(sels_[k]->refs)) {
      clearmsg();
      return false;
    }
  ilassoitems(doc, zv, sels_[0], sels_[1], sels_[2], &items_[0], &items_[1], &items_[2]);
  if (tempdims) ilassoitems(doc, zv, sels_[3], sels_[4], sels_[5], &items_[3], &items_[4], &items_[5]);
  clearmsg();
  return true;
}

// ---------------------------------------------------------------- input

void CStretchByLassoTool::CheckCapture() {
  // The rectangle lives only as long as the view holds the mouse capture. If another window has
  // taken it, the release may never arrive, so the drag is dropped and the tool waits for a first
  // point again.
  if (state_ != 2) return;
  CCadView* v = GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (k != nullptr && qb::desk::getcapture() != k->handle()) SetState(0);
}

void CStretchByLassoTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  CheckCapture();
  // The rectangle's corner may be dragged over a close-up window.
  if (state_ == 2) {
    MoveThroughCloseUps(view, flags, &x, &y);
    return;
  }
  CDragPromptTool::OnMouseMove(view, flags, x, y);
}

// Starts every lasso as a possible rectangle; only the release decides whether it was one or the
// first corner of a polygon.
void CStretchByLassoTool::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  CheckCapture();
  CDragPromptTool::OnLButtonDown(view, flags, x, y);
  if (state_ != 0) return;
  OnMouseMove(view, flags, x, y);
  if (Window() == nullptr) return;
  pressworld_ = Window()->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  // Pressed point, window and pixel position are kept together, since OnLButtonUp needs all three
  // to tell a click from a drag.
  promptpoint_ = pressworld_;
  presswindow_ = Window();
  pressx_ = x;
  pressy_ = y;
  SetState(2);
  if (CKMView* k = GetCadView() != nullptr ? GetCadView()->GetView() : nullptr) k->setcapture();
}

void CStretchByLassoTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CheckCapture();
  if (state_ != 2) return CDragPromptTool::OnLButtonUp(view, flags, x, y);
  CCadView* v = GetCadView();
  const float tol = v != nullptr ? v->GetValue(22039) : 5.0f;
  // MoveThroughCloseUps may change x and y to a close-up window's coordinates, while the base
  // class is to get the position as it came in.
  const int viewx = x, viewy = y;
  CGWnd* w = MoveThroughCloseUps(view, flags, &x, &y);
  if (w == nullptr) w = Window();
  const float dx = static_cast<float>(x - pressx_), dy = static_cast<float>(y - pressy_);
  qb::desk::releasecapture();
  // Pixel distances are compared only within one window; a release in another window counts as a
  // rectangle. With a tolerance of 5, a movement of 3 by 3 pixels (18 against 25) is a click, and
  // one of 3 by 4 (25) is already a rectangle.
  if (w == nullptr || (w == presswindow_ && dx * dx + dy * dy < tol * tol)) {
    // Too short for a rectangle: the press starts a polygon.
    SetState(0);
    return CDragPromptTool::OnLButtonUp(view, flags, viewx, viewy);
  }
  const CCoord q = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  const CCoord p = pressworld_;
  // Five points, the first repeated, as SelectInLasso needs a closed outline. A drag from (0,0) to
  // (4,3) gives (0,0), (0,3), (4,3), (4,0), (0,0).
  lasso_ = {p, CCoord(p.x, q.y), q, CCoord(q.x, p.y), p};
  EraseRubberBand();
  CloseLasso();
  if (SelectInLasso()) SetState(3);
  else Restart();
}

bool CStretchByLassoTool::IsSnapOn() {
  if (state_ != 5) return false;
  // A typed level or upright direction: the length snaps along it.
  if (angle_.HasExpression() && current_ == &length_) {
    // The angle is in radians, and 0.005 on the sine or cosine allows about 0.3 degrees off level
    // or upright.
    const float a = angle_.Value();
    if (std::fabs(std::sin(a)) < 0.005f || std::fabs(std::cos(a)) < 0.005f) return true;
  }
  return CDragPromptTool::IsSnapOn();
}

// Chooses which guides may hold the cursor. Both count while the lasso is drawn, and none does in
// state 3 or 5 until some prompt has a value.
void CStretchByLassoTool::ResetAlignMode() {
  constexpr int kFirst = 512, kSecond = 1024;
  if (state_ <= 2) return SetAlignMode(kFirst | kSecond);
  if (state_ != 3 && state_ != 5) return SetAlignMode(0);
  if (!angle_.HasExpression() && !length_.HasExpression() && !x_.HasExpression() && !y_.HasExpression())
    return SetAlignMode(0);
  if (current_ == &y_) return SetAlignMode(kFirst);
  if (current_ == &x_) return SetAlignMode(kSecond);
  // A length along a level line changes only x, so it gets the same guides as the x prompt; along
  // an upright line it gets those of the y prompt.
  if (current_ == &length_ && angle_.HasExpression()) {
    const float a = angle_.Value();
    if (std::fabs(std::sin(a)) < 0.005f) return SetAlignMode(kSecond);
    if (std::fabs(std::cos(a)) < 0.005f) return SetAlignMode(kFirst);
  }
  SetAlignMode(kFirst | kSecond);
}

bool CStretchByLassoTool::PickAt(CGWnd* window, CCoord world, std::string* status) {
  // Keeps the cursor's raw position before the base class works on it; AlignToGuides measures from
  // this one.
  pickcursor_ = world;
  return CFreePointPick<CDragPromptTool>::PickAt(window, world, status);
}

bool CStretchByLassoTool::AlignToGuides() {
  if (Window() == nullptr || current_ != &angle_ || !angle_.IsEditable())
    return CFreePointPick<CDragPromptTool>::AlignToGuides();
  return SnapToGuides(Window()->WorldToDevice(pickcursor_), promptpoint_, false);
}

// Lets the picked point fill the prompts, first by alignment, then by the current prompt's own
// pick. False means that prompt refused the point, and EndPickStep then leaves the state as it is.
bool CStretchByLassoTool::EndPick() {
  if (!IsSnapOn()) return true;
  const std::string base = GetBasePointText();
  bool aligned = false;
  if (current_ == &x_) {
    aligned = AlignPromptHorizontal(&x_, &angle_, snapkind_, base);
    if (aligned && (angle_.HasExpression() || y_.HasExpression())) snapkind_ = 6;
  } else if (current_ == &y_) {
    aligned = AlignPromptVertical(&y_, &angle_, snapkind_, base);
    if (aligned && (angle_.HasExpression() || x_.HasExpression())) snapkind_ = 6;
  }
  if (!aligned && current_ != nullptr && !current_->HasExpression()) {
    const CCoord world = Window() != nullptr ? Window()->DeviceToWorld(DevicePoint()) : WorldPoint();
    if (current_->OnPick(Window(), world) == 0) return false;
  }
  // A guide the cursor followed on its way gives the other offsets.
  if (!x_.HasExpression() && snapkind_ != 5 && snapkind_ != 6 && alignused_ &&
      AlignPromptHorizontal(&x_, &angle_, snapkind_, base))
    snapkind_ = 6;
  if (!y_.HasExpression() && snapkind_ != 5 && snapkind_ != 6 && alignused_ &&
      AlignPromptVertical(&y_, &angle_, snapkind_, base))
    snapkind_ = 6;
  return true;
}

bool CStretchByLassoTool::EndPickStep() {
  CCadView* view = GetCadView();
  if (Window() == nullptr && view != nullptr) SetWindow(view);
  // A click gives the current prompt anew, also one gone back to with a
  // typed value: the drag has been showing the cursor's value for it.
  if (current_ != nullptr) current_->SetExpression(std::string());
  // The alignment lines are dropped only after EndPick has had its use of them, and also when the
  // pick is refused.
  const bool accepted = EndPick();
  dropautoalignments(view);
  if (!accepted) return true;
  const CCoord point = GetSnapPoint();
  // The point is named by the snap's text where there is one, so the command can refer to the
  // geometry. Otherwise coordinates in the view's units are written: 50.8 at a unit scale of 25.4
  // becomes 2.
  const std::string text = pointtext_.empty() || GetSnapKind() == 7
                               ? "(" + ValueText(point.x / (view != nullptr ? view->GetUnitScale() : 1.0f)) + "," +
                                     ValueText(point.y / (view != nullptr ? view->GetUnitScale() : 1.0f)) + ")"
                               : pointtext_;
  switch (state_) {
    case 0:
      promptpoint_ = point;
      lasso_ = {point};
      basepointtext_ = text;
      SetState(1);
      return true;
    case 1: {
      const float tol = Tolerance();
      // Close to the first corner means within the tolerance on x and on y separately, so the
      // catching area is a square. With fewer than three corners there is no area yet, and the
      // click only gives a message.
      if (std::fabs(point.x - lasso_.front().x) <= tol && std::fabs(point.y - lasso_.front().y) <= tol) {
        if (lasso_.size() < 3) {
          if (view != nullptr) view->SetFrameText(res(22224), 1);
          return true;
        }
        // The first corner itself is added, not the clicked point, so the outline closes exactly:
        // A, B, C and a click near A give A, B, C, A.
        lasso_.push_back(lasso_.front());
        EraseRubberBand();
        CloseLasso();
        if (SelectInLasso()) SetState(3);
        else Restart();
        return true;
      }
      lasso_.push_back(point);
      EraseRubberBand();
      CloseLasso();
      promptpoint_ = point;
      basepointtext_ = text;
      return true;
    }
    case 3:
      reference_ = point;
      referencetext_ = text;
      SetState(4);
      // Erasing empties lasso_ but leaves the selections, which the movement still needs.
      EraseLasso();
      // All measuring starts at the reference point: the prompts count from promptpoint_ and the
      // preview's shift from pickup_.
      promptpoint_ = pickup_ = point;
      basepointtext_ = pickuptext_ = text;
      ResetSnap();
      SetState(5);
      return true;
    case 5: {
      if (current_ != nullptr && !current_->HasExpression()) {
        const CCoord world = Window() != nullptr ? Window()->DeviceToWorld(DevicePoint()) : WorldPoint();
        if (current_->OnPick(Window(), world) == 0) return true;
      }
      if (current_ == &angle_ && angle_.HasExpression()) {
        length_.Enable(true);
        x_.Enable(true);
        y_.Enable(true);
      }
      CKMApp* app = GetKMApp();
      if (app != nullptr) app->BeginWaitCursor();
      // False here means that values are still missing, so the next prompt is asked for and the
      // selections stay.
      if (ExecuteCommand()) Restart();
      else SetCurrentPrompt(GetPromptAfterPick(current_));
      if (app != nullptr) app->EndWaitCursor();
      return true;
    }
    default: return true;
  }
}

// ---------------------------------------------------------------- the command

bool CStretchByLassoTool::SetText(int set, const std::string& by, const std::string& dx, const std::string& dy,
                                  bool evaluated, std::string* out) {
  // Writes the command for one set: selection index set * 3 + k, so set 1 with k = 2 reads
  // selection 5. The answer is false only for a selection text that was cut short; an empty set or
  // a failed evaluation answers true with nothing in out.
  out->clear();
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return true;
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zv = view->GetZView();
  MoveLassoInput in;
  std::string* texts[3] = {&in.inside, &in.start, &in.end};
  for (int k = 0; k < 3; ++k) {
    zselection* s = sels_[set * 3 + k];
    if (s == nullptr || s->refs == nullptr) continue;
    std::vector<char> buffer(4096, '\0');
    const int answer = igetseltext(doc, zv, s, buffer.data());
    clearmsg();
    // A text cut short names only some of the items: moving those would
    // tear the outline apart.
    if (answer == kSelTextCutShort) return false;
    *texts[k] = qb::toutf8(buffer.data());
  }
  if (in.inside.empty() && in.start.empty() && in.end.empty()) return true;
  int count = 0;
  if (sels_[set * 3] != nullptr) icheckitemtypeinselection(doc, zv, sels_[set * 3]->refs, ITEM_TEXT, &count);
  clearmsg();
  in.hastexts = count > 0;
  in.keep = CurrentKeepMode();
  // Clears the flag on failure but never sets it again, so with two evaluations in a row one
  // failure is enough to drop the command.
  auto eval = [&](const std::string& e, bool* ok) {
    std::vector<char> result(kEvalTextSize + 8, '\0');
    const int r = ievaltext(doc, zv, qb::fromutf8(e).c_str(), result.data());
    clearmsg();
    if (r != 1) *ok = false;
    return qb::toutf8(result.data());
  };
  bool ok = true;
  if (!by.empty()) {
    in.by = by;
    // With evaluated set, the points are turned into plain numbers now. ExecuteCommand asks for
    // this text before the main command runs, so the numbers still describe the geometry before
    // the move.
    if (evaluated)
      in.pickup = eval("(xord(" + referencetext_ + "), yord(" + referencetext_ + ")) (xord(" + pickuptext_ +
                           "), yord(" + pickuptext_ + "))",
                       &ok);
    else
      in.pickup = referencetext_ + " " + pickuptext_;
  } else {
    in.dx = evaluated ? eval(dx, &ok) : dx;
    if (!dy.empty()) in.dy = evaluated ? eval(dy, &ok) : dy;
  }
  if (!ok) return true;
  *out = MoveLassoText(in);
  return true;
}

// False means the prompts do not yet give a complete movement. True means the attempt is over,
// also when it was refused with a message, and the caller restarts the tool in both cases.
bool CStretchByLassoTool::ExecuteCommand() {
  const int n = CountPromptsWithValue();
  if (n == 0) return false;
  std::string by, dx, dy;
  // A single value together with snap kind 5 or 6 is taken as a move from base point to picked
  // point, written as differences of their coordinates. Holding Shift rules this out, and the tool
  // goes on asking.
  if (n == 1 && (GetSnapKind() == 5 || GetSnapKind() == 6)) {
    if (IsShiftDown()) return false;
    dx = "xord(" + pointtext_ + ")-xord(" + basepointtext_ + ")";
    dy = "yord(" + pointtext_ + ")-yord(" + basepointtext_ + ")";
  } else {
    // Otherwise an angle and one more value are needed, with length before x before y. Angle 45,
    // length 10 and x 3 give "BYANGLE 45 BYLENGTH 10", and the x value is not used.
    if (!angle_.HasExpression()) return false;
    by = "BYANGLE " + angle_.Expression();
    if (length_.HasExpression()) by += " BYLENGTH " + length_.Expression();
    else if (x_.HasExpression()) by += " BYX " + x_.Expression();
    else if (y_.HasExpression()) by += " BYY " + y_.Expression();
    else return false;
  }
  CCadView* view = GetCadView();
  std::string main, dims;
  // Both texts are made before anything runs, so a selection text cut short in the second set also
  // stops the first.
  const bool whole = SetText(0, by, dx, dy, false, &main) && SetText(1, by, dx, dy, true, &dims);
  lastcommands_.clear();
  if (!whole) {
    // Every set named in full, or nothing moves.
    if (view != nullptr) view->SetFrameText(res(24656), 1);
    ShowAppMessageBoxById(24656, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
  } else if (!main.empty()) {
    CGeometryMgr* g = GeometryOf(view);
    if (g != nullptr) {
      CKMPlotHint hint(view);
      g->BeginUndo(&hint);
      g->LogCommand(&hint, main);
      lastcommands_.push_back(main);
      if (!dims.empty()) {
        // The temporary dimensions move unlogged, yet their move is part of
        // this undo step whatever the document's recording switch says.
        zdoc_tag* doc = view->GetZDoc();
        const uint8_t recording = doc != nullptr ? doc->undo.undoon : 0;
        if (doc != nullptr) doc->undo.undoon = 1;
        g->RunHintedCommand(&hint, dims);
        if (doc != nullptr) doc->undo.undoon = recording;
        lastcommands_.push_back(dims);
      }
      g->EndUndo(&hint);
    }
  }
  CheckBridgesAfterEdit(view, GetId());
  ++bridgechecks_;
  return true;
}

// ---------------------------------------------------------------- drawing

zitem* CStretchByLassoTool::DragItems(CCoord d, int set) {
  // Set 1 starts at selection 3, set 0 at selection 0. The list made is the caller's to free; null
  // means the set has nothing selected.
  CCadView* view = GetCadView();
  const int first = set == 1 ? 3 : 0;
  if (view == nullptr || sels_[first] == nullptr) return nullptr;
  if (sels_[first]->refs == nullptr && sels_[first + 1]->refs == nullptr && sels_[first + 2]->refs == nullptr)
    return nullptr;
  zitem* out = igetlassodragitems(view->GetZDoc(), view->GetZView(), CurrentKeepMode(), sels_[first]->refs,
                                  sels_[first + 1]->refs, sels_[first + 2]->refs, d.x, d.y);
  clearmsg();
  return out;
}

void CStretchByLassoTool::UpdatePromptValues(CCoord device) {
  CGWnd* w = Window();
  if (w == nullptr) return;
  destination_ = w->DeviceToWorld(device);
  // The angle goes first because the length is measured along it. It starts to follow the cursor
  // only beyond 5 pixels from the prompt point: an offset of 3 by 4 is exactly 5 and not yet
  // enough.
  const CCoord pp = w->WorldToDevice(promptpoint_);
  if ((!angle_.HasExpression() && std::hypot(device.x - pp.x, device.y - pp.y) > 5.0f) || current_ == &angle_)
    angle_.SetFromPoints(w, promptpoint_, destination_);
  if (!angle_.HasExpression()) return;
  // A prompt that holds a value keeps it unless it is the current one, so earlier entries survive
  // while the cursor moves.
  if (!length_.HasExpression() || current_ == &length_)
    length_.SetFromPoints(w, RightAngleCorner(promptpoint_, reference_, angle_.Value()), destination_);
  if (!x_.HasExpression() || current_ == &x_) x_.SetFromPoints(w, reference_, destination_);
  if (!y_.HasExpression() || current_ == &y_) y_.SetFromPoints(w, reference_, destination_);
}

void CStretchByLassoTool::DrawDraggedItems(qb::DeviceContext* dc) {
  CCadView* view = GetCadView();
  CGWnd* w = Window();
  if (view == nullptr || w == nullptr) return;
  // The items are computed anew only when the destination has moved by more than 0.005; a plain
  // repaint uses the lists at hand.
  if (std::hypot(destination_.x - lastdrawn_.x, destination_.y - lastdrawn_.y) > 0.005f || dragitems_ == nullptr) {
    if (dragitems_ != nullptr) idelitemlist(&dragitems_);
    if (dimdragitems_ != nullptr) idelitemlist(&dimdragitems_);
    const CCoord shift(destination_.x - pickup_.x, destination_.y - pickup_.y);
    dragitems_ = DragItems(shift, 0);
    dimdragitems_ = DragItems(shift, 1);
    lastdrawn_ = destination_;
  }
  SelectRubberBandPen(dc, 0, kLassoColour);
  for (const zitem* list : {static_cast<const zitem*>(dragitems_), static_cast<const zitem*>(dimdragitems_)}) {
    for (const zitem* i = list; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      const CCoord a = w->WorldToDevice(CCoord(g.startx, g.starty)), b = w->WorldToDevice(CCoord(g.endx, g.endy));
      // A negative radius marks a straight line; anything else is drawn as an arc around its
      // centre.
      if (g.radius < 0.0f) {
        dc->moveto(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)));
        dc->lineto(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)));
      } else {
        const CCoord c = w->WorldToDevice(CCoord(g.centrex, g.centrey));
        const float r = w->WorldToDeviceLength(g.radius);
        // An arc with negative sweep gets its ends swapped, so DrawArcOffset always receives them
        // in the same turning sense.
        const bool ccw = g.sweep >= 0.0f;
        DrawArcOffset(dc, c, ccw ? a : b, ccw ? b : a, r);
        // The pen is chosen again after each arc, so the next line does not depend on what
        // DrawArcOffset left selected.
        SelectRubberBandPen(dc, 0, kLassoColour);
      }
    }
  }
  RestoreBlackPen(dc);
}

void CStretchByLassoTool::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (w == nullptr) return;
  const CCoord c = DevicePoint();
  if (state_ == 1 && !lasso_.empty()) {
    const CCoord a = w->WorldToDevice(lasso_.back());
    const float d = std::hypot(c.x - a.x, c.y - a.y);
    // The line ends 10 pixels before the cursor so as not to cover the spot being aimed at: at a
    // distance of 50 it covers 40/50 of the way. Up to 10 pixels nothing is drawn.
    if (d > 10.0f) DrawBandLine(dc, a, CCoord(a.x + (c.x - a.x) * (d - 10.0f) / d, a.y + (c.y - a.y) * (d - 10.0f) / d), 7);
    return;
  }
  if (state_ == 2) {
    DrawRectangle(dc, w->WorldToDevice(pressworld_), c, 7);
    return;
  }
  if (state_ != 5) return;
  // The move is drawn before the items because it updates destination_, from which their shift is
  // taken.
  const bool label = angle_.HasExpression() && current_ != &angle_ ? DrawConstrainedMove(dc) : DrawFreeMove(dc);
  DrawDraggedItems(dc);
  if (label && current_ != nullptr) DrawLabelAbove(dc, c, current_->DisplayText());
}

// Handles the movement while the angle is open or is itself the current prompt. It draws the guide
// for the current prompt, passes the snapped point on to the prompts and answers whether a label
// is wanted.
bool CStretchByLassoTool::DrawFreeMove(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  const int style = GetBandStyle();
  const CCoord b = promptpoint_, r = reference_, c = WorldPoint();
  auto px = [w](CCoord p) { return w->WorldToDevice(p); };
  bool snapped = false;
  CCoord d = c;
  bool label = true;
  if (current_ == &length_) {
    d = SnapLength(r, c, &snapped);
    DrawShortenedLine(dc, px(r), px(d), style);
  } else if (current_ == &x_) {
    d = SnapHorizontalOffset(r, c, &snapped);
    DrawVerticalGuideAt(dc, px(d));
    DrawShortenedLine(dc, px(r), px(d), style);
  } else if (current_ == &y_) {
    d = SnapVerticalOffset(r, c, &snapped);
    DrawHorizontalGuideAt(dc, px(d));
    DrawShortenedLine(dc, px(r), px(d), style);
  } else {
    // The direction from the prompt point, in the view's steps or, with
    // Shift, in quarter turns.
    d = shift_ ? SnapAngleStepAt(b, c, true, &snapped) : SnapAngleStep(b, c, false, &snapped);
    DrawDimensionLine(dc, px(b), px(d), &angle_, snapped ? 1 : 0);
    if (shift_) DrawBandLine(dc, px(b), px(d), style);
    else DrawShortenedLine(dc, px(b), px(d), style);
    // A free direction gets its label only once it has snapped to a step.
    label = snapped;
  }
  destinationpx_ = px(d);
  UpdatePromptValues(destinationpx_);
  return label;
}

// Handles the movement once the angle is fixed and another prompt is current: whatever the cursor
// does, the destination d stays on the line through the prompt point at that angle.
bool CStretchByLassoTool::DrawConstrainedMove(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  const int style = GetBandStyle();
  const CCoord b = promptpoint_, r = reference_, c = WorldPoint();
  auto px = [w](CCoord p) { return w->WorldToDevice(p); };
  const float theta = angle_.Value();
  const float cs = std::cos(theta), sn = std::sin(theta);
  constexpr float kAxis = 0.005f;
  // The points of the line through b at the typed angle with a given x or
  // y offset from b.
  auto atx = [&](float dx) {
    // An upright line has no point at another x, so b itself is returned instead of dividing by a
    // cosine near zero. At 45 degrees, dx = 10 gives b moved by 10 in both x and y.
    if (std::fabs(cs) < kAxis) return b;
    return CCoord(b.x + dx, std::fabs(sn) < kAxis ? b.y : b.y + dx * sn / cs);
  };
  auto aty = [&](float dy) {
    if (std::fabs(sn) < kAxis) return b;
    return CCoord(std::fabs(cs) < kAxis ? b.x : b.x + dy * cs / sn, b.y + dy);
  };
  bool snapped = false;
  CCoord d = RightAngleCorner(b, c, theta);
  if (current_ == &length_) {
    // The length counts between two corners on the line, e belonging to the reference point and a
    // to the cursor; snapping then moves a to d.
    const CCoord a = RightAngleCorner(b, c, theta), e = RightAngleCorner(b, r, theta);
    d = SnapLength(e, a, &snapped);
    const float gap = std::hypot(a.x - d.x, a.y - d.y);
    // The cursor is shifted along the line by as much as the snap moved the corner, so the guide
    // from d stays at a right angle. At angle 0 with a at x 103 and d at 100, the candidates are
    // 106 and 100, and the nearer one, 100, is taken.
    const CCoord p1(c.x + gap * cs, c.y + gap * sn), p2(c.x - gap * cs, c.y - gap * sn);
    const bool first = std::hypot(p1.x - d.x, p1.y - d.y) <= std::hypot(p2.x - d.x, p2.y - d.y);
    DrawBandLine(dc, px(e), px(d), style);
    DrawShortenedLine(dc, px(d), px(first ? p1 : p2), style);
    DrawBandLine(dc, px(r), px(e), style);
  } else if (current_ == &x_ || current_ == &y_) {
    const bool across = current_ == &x_;
    const CCoord e = across ? atx(r.x - b.x) : aty(r.y - b.y);
    // Only one coordinate of the snapped point is used; atx or aty finds the other one on the
    // line.
    const CCoord s = across ? SnapHorizontalOffset(b, c, &snapped) : SnapVerticalOffset(b, c, &snapped);
    d = across ? atx(s.x - b.x) : aty(s.y - b.y);
    DrawBandLine(dc, px(e), px(d), style);
    DrawShortenedLine(dc, px(d), px(c), style);
    DrawBandLine(dc, px(r), px(e), style);
  } else {
    DrawShortenedLine(dc, px(b), px(d), style);
  }
  destinationpx_ = px(d);
  UpdatePromptValues(destinationpx_);
  return true;
}
