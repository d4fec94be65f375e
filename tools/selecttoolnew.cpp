#include "tools/selecttoolnew.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/companions.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/gwnd.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "core/model/doc.h"
#include "core/model/itemrefs.h"
#include "core/model/sectiontree.h"
#include "iface/annotations.h"
#include "iface/pointdrags.h"
#include "iface/expressions.h"
#include "platform/base/codepage.h"
#include "iface/selectionqueries.h"
#include "platform/base/winmsg.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "iface/propdefaults.h"
#include "tools/toolpick.h"
#include "core/geom/handlepoints.h"
#include "platform/base/resources.h"
#include "platform/qt/cursors.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"
#include "tools/dimdraw.h"
#include "tools/txprompts.h"
#include "ui/common/util/evaluation.h"
#include "ui/props/guipropsheet.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"

#include <QWidget>

namespace {

// The automatic alignment lines go; the caller draws nothing of them.
void DropAutoAlignments(zview_tag* view) {
  zitem* gone = iDeleteAutoHorizVert(view);
  if (gone != nullptr) idelitemlist(&gone);
}

}  // namespace

float ShownValue(float value, int selector) {
  const std::string text = FormatLengthForUnits(value, selector);
  if (text.empty()) return value;
  int failed = 0;
  const float back = EvalReal(text, &failed);
  clearmsg();
  return failed != 0 ? value : back;
}

std::string LengthText(float world, float unit) {
  if (!(unit > 0.0f)) unit = 1.0f;
  const float value = world / unit;
  std::string text = FormatLengthForUnits(value, std::fabs(unit - 25.4f) < 0.005f ? 1 : 0);
  return text.empty() ? FormatValue(value, 'D', 2) : text;
}

std::string FixedNumber(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  return text;
}

// ---------------------------------------------------------------- editors

CSelEditor::~CSelEditor() { FreePreview(); }

void CSelEditor::End() {
  FreePreview();
  Reset();
}

void CSelEditor::FreePreview() {
  if (preview_ != nullptr) idelitemlist(&preview_);
  preview_ = nullptr;
}

void CSelEditor::DrawPreview(qb::DeviceContext* dc) const {
  CGWnd* w = tool_->window_;
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (preview_ != nullptr && w != nullptr) w->DrawHints(dc, preview_, false);
  RestoreBlackPen(dc);
}

float CSelEditor::WorldTolerance() const { return tool_->PickTolerance(); }

// ---------------------------------------------------------------- the tool

CSelectToolNew::~CSelectToolNew() = default;

CGWnd* CSelectToolNew::DragWindow() const {
  if (window_ != nullptr) return window_;
  return static_cast<CGWnd*>(GetCadView());
}

void CSelectToolNew::BeginEdit(CSelEditor* editor, CCadView* v, uint32_t flags, int x, int y, int handle) {
  CDragTool::OnMouseMove(v, flags, x, y);
  // What the idle tool drew goes before the edit draws its own.
  EraseRubberBand();
  editor_ = editor;
  moved_ = false;
  copy_ = (flags & qb::kModControl) != 0;
  pressdx_ = x;
  pressdy_ = y;
  rawcursor_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  pressworld_ = window_ != nullptr ? window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)))
                                   : CCoord();
  lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
  editor->Begin(v, handle);
  ShowStatusPrompt();
}

void CSelectToolNew::EndEdit() {
  if (editor_ != nullptr) editor_->End();
  ResetPrompts();
  editor_ = nullptr;
  moved_ = false;
  copy_ = false;
  SetAppSnapFlags(restoresnap_);
}

bool CSelectToolNew::Start(CCadView* view) {
  draginfo_.SetView(view);
  return CSelectPromptBase::Start(view);
}

void CSelectToolNew::Restart() {
  if (editor_ != nullptr) editor_->End();
  editor_ = nullptr;
  moved_ = false;
  ResetGesture();
  // The prompt tool's own restart; the select base's would empty the
  // selection, which this tool keeps.
  CDragPromptTool::Restart();
  if (controls_.Exists() && !controls_.IsVisible()) ShowPrompts(true);
  controls_.Enable(true);
  focusviewframe(GetCadView());
  SetAppSnapFlags(restoresnap_);
  SetState(0);
  pressed_ = false;
  RefreshHandles();
}

bool CSelectToolNew::IsNearSelection(CCadView* view, int x, int y) {
  CGWnd* w = window_ != nullptr ? window_ : static_cast<CGWnd*>(view);
  if (view == nullptr || w == nullptr || view->GetViewSelection()->IsEmpty()) return false;
  float pixels = view->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  const bool near = iptnearselection(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record()->refs,
                                     zcoord_tag{p.x, p.y}, w->DeviceToWorldLength(pixels));
  clearmsg();
  return near;
}

void CSelectToolNew::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  if (editor_ != nullptr) return;
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return;
  HideHandles();
  if (window_ == nullptr) SetWindow(v);
  const bool shift = (flags & qb::kModShift) != 0;
  const CCoord p = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  // A dimension, or a label group, moves as a whole: its box and line
  // handles are not offered (nor drawn).
  auto handleedit = [&]() {
    if (v->GetViewSelection()->IsEmpty()) return false;
    const bool dimensionmode = ClassifySelection() || onedim_;
    if (dimensionmode) return false;
    if (const int kind = lineeditor_.HitTest(p)) {
      BeginEdit(&lineeditor_, v, flags, x, y, kind);
      return true;
    }
    if (const int kind = transformer_.HitTest(p)) {
      BeginEdit(&transformer_, v, flags, x, y, kind);
      return true;
    }
    return false;
  };
  // A handle takes the press with Shift too (Shift then shapes the edit);
  // away from the handles Shift starts a window selection that adds.
  pressnear_ = IsNearSelection(v, x, y);
  if (handleedit()) return;
  if (!shift && !pressnear_) {
    SelectPickedItem(v, flags, x, y);
    // The item just selected may be grabbed by one of its own handles.
    if (handleedit()) return;
  }
  if (!shift && IsNearSelection(v, x, y)) return BeginEdit(&mover_, v, flags, x, y, 0);
  BeginWindowSelection(view, flags, x, y);
}

void CSelectToolNew::SelectPickedItem(CCadView* v, uint32_t flags, int x, int y) {
  CGWnd* w = window_;
  if (v->GetZDoc() == nullptr || w == nullptr) return;
  const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  // A press away from the selection picks with the idle snapping, within
  // the pick tolerance.
  zpickresult pick{};
  iprompt_select(&pick, v->GetZDoc(), v->GetZView(), w->GetWndData(), zcoord_tag{p.x, p.y}, PickTolerance(), 0x2CFFE,
                 static_cast<int>(CSelectPromptBase::GetMarkerFlags()), pickmode_, 1);
  clearmsg();
  bool outside = false;
  if (pick.item != nullptr && pick.item->type >= ITEM_LINE) {
    const int number = static_cast<const zitemhdr*>(pick.item)->itemnum;
    outside = !iiteminselection(&pick.env, number, v->GetViewSelection()->Record()->refs);
    clearmsg();
  }
  clearpickresult(&pick);
  if (!outside) return;
  // Selected at the press point itself, replacing the selection (Ctrl
  // copies in this tool: it adds nothing).
  pressed_ = true;
  pressx_ = x;
  pressy_ = y;
  press_ = p;
  presswindow_ = w;
  SelectAt(x, y, w, flags & ~static_cast<uint32_t>(qb::kModControl));
}

void CSelectToolNew::BeforeHoverSnap() {
  movesnaps_.clear();
  movedsnap_ = false;
  CCadView* v = GetCadView();
  if (!IsPlainMove() || v == nullptr || window_ == nullptr) return;
  CCadApp* app = GetCadApp();
  const float tolerance = app != nullptr ? static_cast<float>(app->GetSnapSettings()->whole(0)) : 5.0f;
  zitem* items = nullptr;
  igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
  clearmsg();
  const CCoord press = window_->WorldToDevice(movepress_);
  // The points the drag tool's marks would show for each item (by the
  // application's marker word: this tool's own keeps hover marks away).
  const uint32_t marker = CSelectPromptBase::GetMarkerFlags();
  std::vector<CCoord> points;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    const size_t before = points.size();
    CollectSnapPoints(&points, it, marker);
    // An item with a box (a text, a dimension, a picture) is marked at the
    // centre of its box.
    zcoord_tag corners[4];
    if (points.size() == before && (marker & 1) == 0 && itemboxcorners(it, corners)) {
      const zcoord_tag c = boxhandlepoint(corners, 4);
      points.push_back(CCoord(c.x, c.y));
    }
  }
  for (const CCoord& point : points) {
    const CCoord d = window_->WorldToDevice(point);
    if (std::hypot(d.x - press.x, d.y - press.y) >= tolerance) movesnaps_.push_back(point);
  }
  if (items != nullptr) idelitemlist(&items);
  // Nearest to the cursor first: the first point that snaps wins.
  const CCoord p = window_->DeviceToWorld(rawcursor_);
  std::stable_sort(movesnaps_.begin(), movesnaps_.end(), [p](CCoord a, CCoord b) {
    return Distance2D(a, p) < Distance2D(b, p);
  });
}

int CSelectToolNew::GetHoverPointCount() const {
  return IsPlainMove() ? 1 + static_cast<int>(movesnaps_.size()) : 1;
}

CCoord CSelectToolNew::GetCursorWorldPoint(int index) const {
  if (index <= 0 || !IsPlainMove() || index > static_cast<int>(movesnaps_.size())) return world_;
  const CCoord raw = window_ != nullptr ? window_->DeviceToWorld(rawcursor_) : world_;
  const CCoord c = movesnaps_[static_cast<size_t>(index - 1)];
  return CCoord(c.x + raw.x - movepress_.x, c.y + raw.y - movepress_.y);
}

void CSelectToolNew::SnapMovedPoints() {
  movedsnap_ = false;
  CCadView* v = GetCadView();
  if (!IsPlainMove() || markshown_ || shift_ || v == nullptr || window_ == nullptr) return;
  if ((GetAppSnapFlags() & 0x600) == 0 || v->GetZDoc() == nullptr) return;
  // The candidates are taken afresh at every move, nearest the cursor first.
  BeforeHoverSnap();
  const CCoord raw = window_->DeviceToWorld(rawcursor_);
  for (int i = 1; i < GetHoverPointCount(); ++i) {
    const CCoord c = GetCursorWorldPoint(i);
    zpickresult pick{};
    // As the drag tool's hover pick: the marking flags on top of the word.
    iprompt_select(&pick, v->GetZDoc(), v->GetZView(), window_->GetWndData(), zcoord_tag{c.x, c.y}, 0.0f,
                   GetAppSnapFlags() | 0xC800, static_cast<int>(GetMarkerFlags()), pickmode_, 1);
    clearmsg();
    const bool point = pick.item != nullptr && pick.snapped != 0;
    const CCoord at(pick.point.x, pick.point.y);
    clearpickresult(&pick);
    if (!point) continue;
    // The cursor moves with the point onto the point it snapped to.
    EraseRubberBand();
    marks_.clear();
    world_ = CCoord(raw.x + at.x - c.x, raw.y + at.y - c.y);
    device_ = window_->WorldToDevice(world_);
    hover_ = at;
    markshown_ = true;
    movedsnap_ = true;
    snappedcursor_ = world_;
    DrawAll();
    drawn_ = true;
    return;
  }
}

void CSelectToolNew::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  if (editor_ == nullptr) return CSelectPromptBase::OnMouseMove(view, flags, x, y);
  rawcursor_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  // A box handle can be dragged on into a close-up lying over the view.
  if (editor_ == &transformer_) MoveThroughCloseUps(view, flags, &x, &y);
  else CDragTool::OnMouseMove(view, flags, x, y);
  SnapMovedPoints();
  float pixels = 5.0f;
  if (CCadView* v = GetCadView()) pixels = std::fmax(1.0f, v->GetValue(22039));
  // The press as a point of the window the cursor is in now.
  const CCoord press = window_ != nullptr ? window_->WorldToDevice(pressworld_)
                                          : CCoord(static_cast<float>(pressdx_), static_cast<float>(pressdy_));
  const float dx = static_cast<float>(x) - press.x, dy = static_cast<float>(y) - press.y;
  if (!moved_ && dx * dx + dy * dy > pixels * pixels) {
    moved_ = true;
    ShowStatusPrompt();
  }
}

void CSelectToolNew::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  // The handles follow whatever the event did to the selection; an edit
  // that ended gives the bar back to the tool.
  struct Refresh {
    CSelectToolNew* tool;
    bool editing;
    ~Refresh() {
      tool->RefreshHandles();
      if (editing && !tool->IsMoving()) tool->ShowStatusPrompt();
    }
  } refresh{this, editor_ != nullptr};
  if (dblclickpending_) {
    dblclickpending_ = false;
    CCadView* v = view != nullptr ? view : GetCadView();
    CKMView* k = v != nullptr ? v->GetView() : nullptr;
    if (k != nullptr && IsNearSelection(v, x, y)) {
      CKMApp* app = GetKMApp();
      if (app != nullptr) app->BeginWaitCursor();
      k->SelectionCommand();
      if (app != nullptr) app->EndWaitCursor();
      return;
    }
  }
  // Ctrl is the copy key here: only Shift adds to the selection.
  if (editor_ == nullptr)
    return CSelectPromptBase::OnLButtonUp(view, flags & ~static_cast<uint32_t>(qb::kModControl), x, y);
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return;
  // The release of an edit is filed as the drag tool files every release.
  Usage::Recorder::Instance().AddActionToCurrentItem("OnLButtonUp", x, y);
  // A click without moving keeps the move going with the button up.
  if (!moved_) return;
  // Released over a close-up, the point is the close-up's.
  if (editor_ == &transformer_) MoveThroughCloseUps(view, flags, &x, &y);
  EraseRubberBand();
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  copy_ = copy_ || (flags & qb::kModControl) != 0;
  // A moved point snapped at this very place: the release keeps it.
  movedsnap_ = movedsnap_ && rawcursor_.x == static_cast<float>(x) && rawcursor_.y == static_cast<float>(y);
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  PickAt(window_, world, &status);
  DropAutoAlignments(v->GetZView());
  editor_->Finish(v);
}

void CSelectToolNew::OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) {
  (void)view, (void)flags, (void)x, (void)y;
  dblclickpending_ = true;
  // The first click may have started an edit that waits for a second.
  if (editor_ != nullptr) CancelMove();
  ShowStatusPrompt();
}

bool CSelectToolNew::IsSingleLine() const {
  CCoord s, e;
  return lineeditor_.SelectedLine(&s, &e);
}

void CSelectToolNew::CancelMove() {
  EraseRubberBand();
  EndEdit();
}

void CSelectToolNew::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  // The handles follow whatever the event did to the selection; an edit
  // that ended gives the bar back to the tool.
  struct Refresh {
    CSelectToolNew* tool;
    bool editing;
    ~Refresh() {
      tool->RefreshHandles();
      if (editing && !tool->IsMoving()) tool->ShowStatusPrompt();
    }
  } refresh{this, editor_ != nullptr};
  if (key == qb::kKeyEscape) {
    // Esc cancels a move; a window selection or idle: nothing but the
    // log's compaction after nudges, as for any other key.
    if (editor_ != nullptr) CancelMove();
    else OptimiseLog();
    return;
  }
  if (key == qb::kKeyControl) {
    ctrl_ = true;
    if (editor_ != nullptr) copy_ = true;
    RefreshCursor(view);
    return;
  }
  if (editor_ != nullptr && TypeIntoPrompt(key)) return;
  CSelectPromptBase::OnKeyDown(view, key, repeat, flags);
}

bool CSelectToolNew::TypeIntoPrompt(uint32_t key) {
  CPrompt* p = editor_->EditPrompt();
  if (p == nullptr || !p->Edit().exists()) return false;
  // A key typed in the prompt itself reaches the tool as well: the edit has
  // taken it already. (The prompt is given the focus when it becomes
  // current, hidden: the keys then still come to the view.)
  if (p->Edit().widget() != nullptr && p->Edit().widget()->hasFocus()) return false;
  const char c = TypedKeyChar(key, (qb::desk::getkeystate(qb::kKeyShift) & 0x8000) != 0);
  const bool typing = p->State() == 1;
  if (c != '\0') {
    // The first key replaces the dragged value; the prompt then shows what
    // is typed wherever the edit is, and the release or Enter takes it.
    const std::string text = (typing ? p->Edit().text() : std::string()) + c;
    p->Edit().settext(text);
    p->OnKey(key, 1, 0);
    editor_->PlacePrompts();
    return true;
  }
  if (!typing) return false;
  if (key == qb::kKeyBack) {
    std::string text = p->Edit().text();
    if (!text.empty()) text.pop_back();
    p->Edit().settext(text);
    // Nothing typed left: the prompt follows the drag again.
    if (text.empty()) p->SetState(0);
    return true;
  }
  if (key == qb::kKeyReturn) {
    p->OnKey(qb::kKeyReturn, 1, 0);
    return true;
  }
  return false;
}

void CSelectToolNew::OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyControl) {
    ctrl_ = false;
    if (editor_ != nullptr) copy_ = false;
    RefreshCursor(view);
    return;
  }
  CSelectPromptBase::OnKeyUp(view, key, repeat, flags);
}

void CSelectToolNew::RefreshCursor(CCadView* view) {
  CCadView* v = view != nullptr ? view : GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  // The copy variants of the cursors show at once, not at the next move.
  if (k != nullptr && k->exists())
    k->postmessage(qb::kMsgSetCursor, static_cast<uintptr_t>(k->handle()),
                   static_cast<intptr_t>(qb::kHitClient) | (intptr_t{1} << 16));
}

bool CSelectToolNew::CancelOrHitHandle(CCadView* view, uint32_t flags, int x, int y) {
  (void)flags;
  if (editor_ != nullptr) {
    CancelMove();
    RefreshHandles();
    return true;
  }
  // A window selection under way leaves the menu to the view.
  if (state_ != 0) return false;
  // Over a handle the menu stays shut.
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || v->GetViewSelection()->IsEmpty()) return false;
  const CCoord p = static_cast<CGWnd*>(v)->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  return lineeditor_.HitTest(p) != 0 || transformer_.HitTest(p) != 0;
}

void CSelectToolNew::DrawRubberBand(qb::DeviceContext* dc) {
  if (editor_ == nullptr) return CSelectPromptBase::DrawRubberBand(dc);
  if (window_ == nullptr) return;
  editor_->DragPreview(dc);
  editor_->DrawAnnotations(dc);
  editor_->PlacePrompts();
}

// ---------------------------------------------------------------- handles


void TurnedBoxCorners(CCoord a, CCoord b, float angle, CCoord out[4]) {
  const CCoord c((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
  const CCoord corners[4] = {a, CCoord(b.x, a.y), b, CCoord(a.x, b.y)};
  // Window y runs down: the screen turns the other way round.
  const float cs = std::cos(-angle), sn = std::sin(-angle);
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i].x - c.x, dy = corners[i].y - c.y;
    out[i] = std::fabs(angle) < 1e-5f ? corners[i] : CCoord(c.x + cs * dx - sn * dy, c.y + sn * dx + cs * dy);
  }
}

namespace {

// The shared band helpers choose their own colour: the handles draw with
// theirs through these.
qb::dcpoint dcpt(CCoord c) {
  return qb::dcpoint{static_cast<int32_t>(std::lround(c.x)), static_cast<int32_t>(std::lround(c.y))};
}

void handlelines(qb::DeviceContext* dc, const CCoord* p, int n, bool closed, int style) {
  SelectRubberBandPen(dc, style, kHandleColour);
  std::vector<qb::dcpoint> points;
  for (int i = 0; i < n; ++i) points.push_back(dcpt(p[i]));
  if (closed) points.push_back(dcpt(p[0]));
  dc->polyline(points.data(), static_cast<int>(points.size()));
  RestoreBlackPen(dc);
}

void handlesquare(qb::DeviceContext* dc, CCoord p) {
  const CCoord q[4] = {CCoord(p.x - 3.0f, p.y - 3.0f), CCoord(p.x + 3.0f, p.y - 3.0f), CCoord(p.x + 3.0f, p.y + 3.0f),
                       CCoord(p.x - 3.0f, p.y + 3.0f)};
  handlelines(dc, q, 4, true, 0);
}

void handlecircle(qb::DeviceContext* dc, CCoord centre, float radius) {
  SelectRubberBandPen(dc, 0, kHandleColour);
  const qb::dcpoint c = dcpt(centre);
  const int32_t r = static_cast<int32_t>(std::lround(radius));
  dc->arc(c.x - r, c.y - r, c.x + r, c.y + r, c.x + r, c.y, c.x + r, c.y);
  RestoreBlackPen(dc);
}

}  // namespace

void DrawBoxHandles(qb::DeviceContext* dc, CCoord a, CCoord b) {
  if (dc == nullptr || PointsEqual(a, b)) return;
  CCoord corners[4];
  TurnedBoxCorners(a, b, 0.0f, corners);
  handlelines(dc, corners, 4, true, 0);
  const float mx = (a.x + b.x) / 2.0f, my = (a.y + b.y) / 2.0f;
  for (const CCoord& p : {a, CCoord(a.x, b.y), CCoord(b.x, a.y), b, CCoord(mx, a.y), CCoord(mx, b.y), CCoord(a.x, my),
                          CCoord(b.x, my)})
    handlesquare(dc, p);
  const CCoord centre(b.x + 50.0f, my);
  handlecircle(dc, centre, 8.0f);
  const CCoord connector[2] = {CCoord(centre.x - 8.0f, my), CCoord(b.x, my)};
  handlelines(dc, connector, 2, false, 2);
}

void DrawTurnedBox(qb::DeviceContext* dc, CCoord a, CCoord b, float angle, bool dotted) {
  if (dc == nullptr) return;
  CCoord corners[4];
  TurnedBoxCorners(a, b, angle, corners);
  handlelines(dc, corners, 4, true, dotted ? 2 : 0);
}

void DrawLineHandles(qb::DeviceContext* dc, CCoord s, CCoord e) {
  if (dc == nullptr || PointsEqual(s, e)) return;
  handlesquare(dc, s);
  handlesquare(dc, e);
  handlecircle(dc, AngleHandleOffset(s, e, 50.0f), 8.0f);
  const CCoord connector[2] = {CCoord((s.x + e.x) / 2.0f, (s.y + e.y) / 2.0f), AngleHandleOffset(s, e, 42.0f)};
  handlelines(dc, connector, 2, false, 2);
}

float CSelectToolNew::PickTolerance() const {
  CCadView* v = GetCadView();
  if (v == nullptr) return 0.0f;
  CGWnd* w = DragWindow();
  float pixels = v->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  return w->DeviceToWorldLength(pixels);
}

CSelectToolNew::HandleFigure CSelectToolNew::CurrentHandles() {
  HandleFigure f;
  CCadView* v = GetCadView();
  if (v == nullptr || editor_ != nullptr || v->GetViewSelection()->IsEmpty()) return f;
  if (onedim_ || v->GetViewSelection()->IsSingleGroup()) return f;
  CGWnd* w = static_cast<CGWnd*>(v);
  CCoord s, e;
  if (lineeditor_.SelectedLine(&s, &e)) {
    f.shown = f.line = true;
    f.a = w->WorldToDevice(s);
    f.b = w->WorldToDevice(e);
    return f;
  }
  const SelBox b = Box();
  if (b.width() < 0.005f && b.height() < 0.005f) return f;
  f.shown = true;
  f.a = w->WorldToDevice(CCoord(b.left, b.top));
  f.b = w->WorldToDevice(CCoord(b.right, b.bottom));
  return f;
}

void CSelectToolNew::PaintHandles(qb::DeviceContext* dc, const HandleFigure& f) {
  if (!f.shown) return;
  if (f.line)
    DrawLineHandles(dc, f.a, f.b);
  else
    DrawBoxHandles(dc, f.a, f.b);
}

void CSelectToolNew::ShowHandles() {
  if (handles_.shown || IsSuspended()) return;
  CCadView* v = GetCadView();
  qb::desk::Window* w = v != nullptr ? static_cast<CGWnd*>(v)->GetWindow() : nullptr;
  if (w == nullptr || !w->exists()) return;
  const HandleFigure f = CurrentHandles();
  if (!f.shown) return;
  qb::desk::ClientDC dc(*w);
  PaintHandles(&dc.dc(), f);
  handles_ = f;
}

void CSelectToolNew::HideHandles() {
  if (!handles_.shown) return;
  CCadView* v = GetCadView();
  qb::desk::Window* w = v != nullptr ? static_cast<CGWnd*>(v)->GetWindow() : nullptr;
  if (w != nullptr && w->exists()) {
    qb::desk::ClientDC dc(*w);
    PaintHandles(&dc.dc(), handles_);
  }
  handles_ = HandleFigure();
}

void CSelectToolNew::OnPaint(CGWnd* window, qb::DeviceContext* dc) {
  // Marks and band first, as every drag tool; then the painted part lost
  // its handles, while outside it they are still there.
  CSelectPromptBase::OnPaint(window, dc);
  PaintHandles(dc, handles_);
  if (editor_ == &mover_) mover_.PaintStartPreview(dc);
  if (editor_ == nullptr && !(CurrentHandles() == handles_)) RefreshHandles();
}

void CSelectToolNew::Stop() {
  HideHandles();
  CSelectPromptBase::Stop();
}

void CSelectToolNew::Suspend(bool on) {
  if (on) HideHandles();
  CSelectPromptBase::Suspend(on);
  if (on) return;
  // The prompt tool gave its current prompt the focus again: the keys
  // (arrows, Esc, Ctrl) belong to the view while no edit runs.
  if (CCadView* v = GetCadView(); v != nullptr && editor_ == nullptr)
    if (CKMView* k = v->GetView()) k->setfocus();
  ShowHandles();
  // The tool that ran over this one may have moved or changed the selection.
  UpdateSelectionSummary();
}

void CSelectToolNew::ClearToolFlags() {
  if (CCadView* v = GetCadView()) v->SetToolFlag(ctrl_ ? 1 : 0);
}

void CSelectToolNew::OnFrameSize() {
  CSelectPromptBase::OnFrameSize();
  RefreshHandles();
}

void CSelectToolNew::OnUndo() {
  CSelectPromptBase::OnUndo();
  RefreshHandles();
}

void CSelectToolNew::OnRedo() {
  CSelectPromptBase::OnRedo();
  RefreshHandles();
}


void DrawExtensionLine(qb::DeviceContext* dc, CCoord a, CCoord b, const qb::winrect& client) {
  const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (dc == nullptr || len < 0.5f) return;
  // Far enough either way to cross the whole client area.
  const float reach = static_cast<float>(std::abs(client.right - client.left) + std::abs(client.bottom - client.top)) +
                      std::hypot(a.x - static_cast<float>(client.left), a.y - static_cast<float>(client.top));
  const CCoord from(a.x - dx / len * reach, a.y - dy / len * reach), to(a.x + dx / len * reach, a.y + dy / len * reach);
  txdim::DrawDimSegment(dc, from, to, 2, kCentreMarkColour);
  RestoreBlackPen(dc);
}

double ShortArcBisector(double turn) {
  constexpr double kHalfTurn = 3.141592653589793;
  double a = std::fmod(turn, 2.0 * kHalfTurn);
  if (a < 0.0) a += 2.0 * kHalfTurn;
  // Past a half turn the short way round runs backwards.
  return a / 2.0 + (a >= kHalfTurn ? kHalfTurn : 0.0);
}

std::string TurnText(float radians, bool withsign, bool folded) {
  constexpr double kTurn = 6.283185307179586;
  double a = std::fmod(static_cast<double>(radians), kTurn);
  if (a < 0.0) a += kTurn;
  if (folded && a >= kTurn / 2.0) a = kTurn - a;
  const float degrees = static_cast<float>(a / kTurn * 360.0);
  // In the program's current unit format, as every value it shows.
  std::string text = FormatLengthForUnits(degrees, -1);
  if (text.empty()) text = FormatValue(degrees, 'D', 2);
  if (withsign) text += " " + std::string(qb::res::string(107));
  return text;
}



// ---------------------------------------------------------------- cursors and status

int BoxHandleCursor(int kind, bool ctrl) {
  switch (kind) {
    case 1: case 2: return ctrl ? 12818 : 12810;
    case 4: case 8: return ctrl ? 12816 : 12811;
    case 5: case 10: return ctrl ? 12817 : 12813;
    case 6: case 9: return ctrl ? 12815 : 12812;
    case 1024: return ctrl ? 12814 : 12808;
    default: return 0;
  }
}

int LineHandleCursor(int kind, bool ctrl) {
  if (kind == 1 || kind == 2) return ctrl ? 12821 : 12809;
  if (kind == 1024) return ctrl ? 12814 : 12808;
  return 0;
}

int SelectCursor(bool near, bool shift, bool ctrl) {
  if (shift) return near ? 12822 : 12820;
  if (near) return ctrl ? 12819 : 613;
  return 12809;
}

int BoxHandleStatus(int kind) {
  switch (kind) {
    case 1: case 2: return 137;
    case 4: case 8: return 138;
    case 5: case 6: case 9: case 10: return 139;
    case 1024: return 136;
    default: return 0;
  }
}

int LineHandleStatus(int kind) {
  if (kind == 1 || kind == 2) return 228;
  if (kind == 1024) return 229;
  return 0;
}

int CSelectToolNew::CursorIdAt(CCadView* view, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return 0;
  const bool ctrl = ctrl_ || copy_;
  if (editor_ != nullptr) return editor_->CursorId(ctrl);
  int id = 0;
  if (!onedim_ && !v->GetViewSelection()->IsEmpty() && !v->GetViewSelection()->IsSingleGroup()) {
    const CCoord p = static_cast<CGWnd*>(v)->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    id = IsSingleLine() ? LineHandleCursor(lineeditor_.HitTest(p), ctrl) : BoxHandleCursor(transformer_.HitTest(p), ctrl);
  }
  if (id != 0) return id;
  return SelectCursor(IsNearSelection(v, x, y), shift_, ctrl);
}

bool CSelectToolNew::OnSetCursor(CCadView* view, int hittest, uint32_t message) {
  (void)message;
  if (hittest != qb::kHitClient || view == nullptr || view != GetCadView()) return false;
  const int id = CursorIdAt(view, static_cast<int>(std::lround(device_.x)), static_cast<int>(std::lround(device_.y)));
  qb::desk::Cursor c = qb::desk::Cursor::load(static_cast<uint32_t>(id));
  if (c.isnone()) c = qb::desk::Cursor::standard(qb::desk::Cursor::shape::arrow);
  qb::desk::setcursor(c);
  return true;
}

void CSelectToolNew::ShowStatusPrompt() {
  CCadView* v = GetCadView();
  if (v == nullptr) return;
  if (editor_ == nullptr || v->IsInputBlocked()) return CSelectPromptBase::ShowStatusPrompt();
  const int id = editor_->StatusId();
  // Before a move has left the press point the bar keeps what it had.
  if (id != 0) v->SetFrameText(std::string(qb::res::string(static_cast<uint32_t>(id))), 0);
}

std::string CSelectToolNew::SummaryText() {
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetZDoc() == nullptr || v->GetViewSelection()->IsEmpty()) return std::string();
  zitem* items = nullptr;
  igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
  clearmsg();
  const bool several = items != nullptr && items->next != nullptr;
  if (items != nullptr) idelitemlist(&items);
  // Lengths in the design's own unit record, whatever the program's
  // current one.
  const float u = v->GetUnitScale();
  const int record = std::fabs(u - 25.4f) < 0.005f ? 1 : 0;
  if (!several) return SelectionSummaryText(v, record);
  const SelBox b = Box();
  std::string text(qb::res::string(135));
  for (float value : {b.left, b.bottom, b.width(), b.height()}) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, FormatLengthForUnits(value / u, record));
  }
  return text;
}

// ---------------------------------------------------------------- floating prompts

bool CSelectToolNew::Initialize() {
  if (!CSelectPromptBase::Initialize()) return false;
  mainwnd_ = FloatingPromptParent(GetCadView());
  // Without a window to float in the tool works without its prompts.
  if (mainwnd_ == nullptr) return true;
  CPrompt* const order[4] = {&lengthprompt_, &angleprompt_, &horprompt_, &verprompt_};
  for (CPrompt* p : order)
    if (!CreateFloatingPrompt(p, this, mainwnd_, qb::winpoint{100, 200})) return false;
  angleprompt_.SetAlignKind(1);
  angleprompt_.SetDegreeSign(true);
  if (prompts_.empty())
    for (CPrompt* p : order) AddPrompt(p);
  for (CPrompt* p : order) p->Show(qb::kShowHide);
  return true;
}

void CSelectToolNew::ResetPrompts() {
  CCadView* v = GetCadView();
  for (CPrompt* p : prompts_) {
    p->Reset(v);
    p->SetState(0);
    p->Show(qb::kShowHide);
  }
}

bool CSelectToolNew::IsPromptMode() const {
  if (!moved_ || (mouseflags_ & qb::kButtonLeft) != 0) return false;
  return std::hypot(world_.x - movepress_.x, world_.y - movepress_.y) > 2.0f * PickTolerance();
}

void CSelectToolNew::MovePromptToDevice(CPrompt* prompt, CCoord device) {
  if (prompt == nullptr || !prompt->Edit().exists()) return;
  CGWnd* w = DragWindow();
  CCadView* v = GetCadView();
  // Close-up windows lie over the view: their points are the view's once
  // moved by the close-up's place in it.
  if (w != nullptr && v != nullptr && w != static_cast<CGWnd*>(v)) device = v->WorldToDevice(w->DeviceToWorld(device));
  const FloatingArea area = FloatingPromptArea(v, mainwnd_);
  if (!area.valid) return;
  MovePromptTo(prompt, area.Map(device), area.area);
}

void CSelectToolNew::PlacePrompts() {
  if (editor_ != nullptr) editor_->PlacePrompts();
}

void CSelectToolNew::DrawAnnotations(qb::DeviceContext* dc) {
  if (editor_ != nullptr) editor_->DrawAnnotations(dc);
}

bool CSelectToolNew::IsAlignmentEnabled() const {
  // Idle there are none; a window selection has the drag tool's. An editor
  // narrows what the drag tool allows (Shift, the over/under length, the
  // application's switches), never widens it.
  if (editor_ == nullptr) return state_ != 0 && CSelectPromptBase::IsAlignmentEnabled();
  return editor_->IsAlignmentEnabled() && CSelectPromptBase::IsAlignmentEnabled();
}

void CSelectToolNew::ResetAlignMode() { SetAlignMode(editor_ != nullptr ? editor_->GuideDirections() : 0); }

bool CSelectToolNew::IsSnapOn() {
  if (editor_ != nullptr) return editor_->IsSnapOn();
  return CSelectPromptBase::IsSnapOn();
}

void CSelectToolNew::AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) {
  (void)prompt;
  CCadView* v = GetCadView();
  if (editor_ == nullptr || v == nullptr || window_ == nullptr) return;
  mouseflags_ = mouseflags;
  // A typed value finishes the edit as a second click does.
  moved_ = true;
  EraseRubberBand();
  editor_->Finish(v);
  RefreshHandles();
  if (!IsMoving()) ShowStatusPrompt();
}

// ---------------------------------------------------------------- the editors' prompts

double ArcLabelDirection(CCoord c, CCoord end, double bisector, double sweep, float radius) {
  // Too short an arc has no room for a label beside its middle.
  if (static_cast<double>(radius) * std::fabs(sweep) > 20.0) return bisector;
  return std::atan2(static_cast<double>(end.y - c.y), static_cast<double>(end.x - c.x));
}

CCoord ArcLabelCorner(CCoord c, double bisector, float radius, float w, float h) {
  const CCoord b(static_cast<float>(std::cos(bisector)), static_cast<float>(std::sin(bisector)));
  const float beyond = radius + 10.0f + (std::fabs(b.x) * w + std::fabs(b.y) * h) / 2.0f;
  return CCoord(c.x + b.x * beyond - w / 2.0f, c.y + b.y * beyond - h / 2.0f);
}

float TypedTurn(float promptvalue) {
  // The prompts turn degrees into radians by 0.01745329; the commands
  // write radians / 6.2831855 × 360.
  const double degrees = static_cast<double>(promptvalue) / static_cast<double>(0.01745329f);
  const double rounded = std::round(degrees * 1e5) / 1e5;
  return static_cast<float>(rounded / 360.0 * static_cast<double>(6.2831855f));
}

CCoord DimensionLabelCorner(CCoord a, CCoord b, CCoord box) {
  const DimensionLayout l = LayoutDimension(a, b, box.x, box.y);
  return TextBoxPosition(a, b, box.x, box.y, l.textfits);
}

void CSelEditor::UsePrompt(CPrompt* prompt) {
  if (prompt != nullptr && prompt->Edit().exists()) tool_->SetCurrentPrompt(prompt);
}

bool CSelEditor::TakesDraggedValue(CPrompt* prompt) {
  if (prompt == nullptr || !prompt->Edit().exists()) return false;
  CDragPromptTool* t = prompt->GetTool();
  return !(prompt->HasExpression() && (t == nullptr || !t->IsCurrentPrompt(prompt))) && prompt->State() != 1;
}

void CSelEditor::ShowPromptAt(CPrompt* prompt, bool show, CCoord device) {
  if (prompt == nullptr || !prompt->Edit().exists()) return;
  // A value being typed stays in sight while the button is held.
  if (!show && prompt->State() != 1) {
    if (prompt->IsVisible()) prompt->Show(qb::kShowHide);
    return;
  }
  tool_->MovePromptToDevice(prompt, device);
  if (!prompt->IsVisible()) prompt->Show(qb::kShowNormal);
}

bool CSelEditor::PickPrompt(CPrompt* prompt, bool* typed) {
  *typed = false;
  if (prompt == nullptr || !prompt->Edit().exists() || !prompt->IsVisible()) return true;
  const bool editing = prompt->State() == 1;
  if (prompt->OnPick(tool_->DragWindow(), tool_->world_) == 0) return false;
  *typed = editing && prompt->HasExpression();
  return true;
}
