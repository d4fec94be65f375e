/*
 * Turns prompts, clicks and drags into the core's commands for rectangles, circles and ellipses.
 * Free functions build the command texts, CShapeTool handles the start point, the prompts and the
 * running, and the tools built on it add a rubber band and an ExecuteCommand. DrawRubberBand
 * writes the dragged values into the prompts; ExecuteCommand reads them back as expressions and
 * returns false while one is missing. The rectangle from a line works in two steps, picking the
 * line and then dragging its offset. The typed-input variants float the prompts beside the band as
 * dimensions.
 */
#include "tools/shapetools.h"

#include "tools/dimdraw.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "iface/designpreviews.h"
#include "iface/designvars.h"
#include "iface/draftaids.h"
#include "iface/evaluation.h"
#include "iface/drags.h"
#include "iface/geometry.h"
#include "iface/holes.h"
#include "iface/items.h"
#include "iface/loops.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "tools/toolbarbits.h"
#include "ui/common/util/planegeom.h"
#include "ui/props/currentlayer.h"
#include "ui/common/util/ruletypes.h"

namespace {

using toolbarbits::barof;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Brackets the whole expression, so that a sum is doubled too: 1+2 becomes 2*(1+2).
std::string doubled(const std::string& text, bool on) { return on ? "2*(" + text + ")" : text; }

}  // namespace

// ---------------------------------------------------------------- texts

std::string RectByText(const std::string& horizontal, const std::string& vertical, const std::string& blend) {
  std::string text = "rect by " + horizontal + " " + vertical;
  if (!blend.empty()) text += " BLEND " + blend;
  return text;
}

// Returns the message id for a blend that cannot be used, or 0. Two blends must fit on either
// side, with 0.005 to spare for rounding: on a side of 2 a blend of 1 passes and 1.01 is refused.
// The sides may be negative offsets, hence the absolute values.
uint32_t RectBlendCheck(float blend, float horizontal, float vertical) {
  if (blend < 0.0f) return 22125;
  if (blend > 0.0f &&
      (2.0f * blend > std::fabs(horizontal) + 0.005f || 2.0f * blend > std::fabs(vertical) + 0.005f))
    return 18494;
  return 0;
}

// A snapped point fixes the far side by itself, and sign and offset are then ignored.
std::string RectFromLineText(const std::string& line, bool snapped, const std::string& point, const std::string& sign,
                             const std::string& offset) {
  if (snapped) return "rectangle " + line + " through " + point;
  return "rectangle " + line + " offset " + sign + offset;
}

// The cross product tells the side of the line: for a line along +x and a drag above it the value
// is positive and the sign "-". A drag lying on the line also gives "-".
std::string RectOffsetSign(CCoord direction, CCoord start, CCoord drag) {
  const float cross = direction.x * (drag.y - start.y) - direction.y * (drag.x - start.x);
  return cross >= 0.0f ? "-" : "+";
}

std::string CircleText(const std::string& centre, const std::string& radius) {
  return "cen " + centre + " radius " + radius + " cp";
}

// Gives the tilt at which a circle looks like this box: the arcsine of the smaller extent over the
// larger, so 10 by 5 gives 0.5236, which is 30 degrees. Signs do not matter. With both extents
// zero there is no ratio, the result is false and angle stays untouched.
bool EllipseViewAngle(float width, float height, float* angle) {
  if (width == 0.0f && height == 0.0f) return false;
  const float ratio = std::fabs(width) >= std::fabs(height) ? height / width : width / height;
  if (!(ratio >= -1.0f && ratio <= 1.0f)) return false;
  *angle = static_cast<float>(std::fabs(std::asin(static_cast<double>(ratio))));
  return true;
}

// Asks the core for a step count from the larger semi-axis and the ratio of the two, then rounds
// it up to a multiple of 4, 13 becoming 16. A size of zero skips the call, whose ratio would
// divide by zero, and falls back to 4.
int EllipseStepCount(float a, float b) {
  a = std::fabs(a);
  b = std::fabs(b);
  const float big = a > b ? a : b, small = a > b ? b : a;
  int n = 0;
  float step = 0.0f;
  if (big > 0.0f) iellipsedt(big, 6.2831855f, small / big, 1.0f, 0.05f, &step, &n);
  clearmsg();
  if (n <= 0) n = 4;
  return (n + 3) / 4 * 4;
}

// Needs a width or a height; a missing one is written as the given one times or over the sine of
// the angle. major is 1 when the width is the larger extent and 2 for the height: width 10, major
// 1 and angle 30 give "BY 10 10*sin(30)". When both are given the angle is not used.
std::string EllipseText(const EllipseInput& in) {
  std::string by;
  const bool w = !in.width.empty(), h = !in.height.empty();
  if (w && h) {
    by = doubled(in.width, in.widthdoubled) + " " + doubled(in.height, in.heightdoubled);
  } else if (w) {
    const std::string t = doubled(in.width, in.widthdoubled);
    by = t + " " + t + (in.major == 1 ? "*sin(" : "/sin(") + in.angle + ")";
  } else {
    const std::string t = doubled(in.height, in.heightdoubled);
    by = t + (in.major == 2 ? "*sin(" : "/sin(") + in.angle + ") " + t;
  }
  char steps[32];
  std::snprintf(steps, sizeof steps, " STEP %d", in.steps);
  return "ELLIPSE FROM " + in.centre + " BY " + by + steps;
}

// One set of settings for the whole program, created on first use, so the choices outlast the tool
// and its strip.
RectLineSettings& RectSettings() {
  static RectLineSettings settings;
  return settings;
}

// ---------------------------------------------------------------- shared part

bool CShapeTool::CreatePrompts(qb::desk::Window* bar) {
  // Prompts that already exist are passed over, which is how the floating ones made in Initialize
  // keep out of the bar.
  qb::winpoint pos{0, 0};
  for (CPrompt* p : prompts_)
    if (!p->Edit().exists() && !p->Create(pos, this, bar)) return false;
  return true;
}

// The order matters: Initialize may read the view that Attach sets, and Restart works on the
// window, so it comes after SetWindow. On false the tool has not been restarted.
bool CShapeTool::Start(CCadView* view) {
  Attach(view);
  // The typed-input variants float their prompts first; the rest go in
  // the bar.
  if (!Initialize() || !CreatePrompts(barof(view))) return false;
  SetWindow(view);
  Restart();
  return true;
}

bool CShapeTool::ResetsPromptsOnRestart() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return true;
  const int kinds[] = {0};
  return k->EnsureLayerKind(kinds, 1, 22133, 18507);
}

void CShapeTool::Restart() {
  CDragPromptTool::Restart();
  ReadStart();
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
}

// hasstart_ stays false while the tool waits for its start click, and the bands measured from
// start_ draw nothing until it is set.
void CShapeTool::ReadStart() {
  hasstart_ = false;
  CCadView* v = GetCadView();
  if (v == nullptr || IsWaitingForStart()) return;
  // The start is the core's current point: where the start click moved
  // it, or where the last shape left it.
  start_ = CorePointOf(v);
  promptpoint_ = start_;
  hasstart_ = true;
  basepointtext_ = starttext_;
}

void CShapeTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  // The state is taken before the base class handles the click; just the click that ends the
  // waiting goes on to read the start and open the first prompt.
  const bool waiting = IsWaitingForStart();
  CDragPromptTool::OnLButtonUp(view, flags, x, y);
  if (!waiting || IsWaitingForStart()) return;
  ReadStart();
  SetCurrentPrompt(GetFirstPrompt());
  ShowStatusPrompt();
  // The band from the new start, and the prompts beside it at once.
  RepeatLastMove();
}

// Enters a value the way a user would: the prompt becomes current, gets the text and then the
// Return key, so the normal key handling takes it in.
void CShapeTool::TypeValue(CPrompt* prompt, const std::string& text) {
  if (prompt == nullptr) return;
  if (current_ != prompt) SetCurrentPrompt(prompt);
  prompt->SetState(1);
  if (prompt->Edit().exists()) prompt->Edit().settext(text);
  prompt->OnKey(qb::kKeyReturn, 1, 0);
}

void CShapeTool::RunGeometry(const std::string& text) {
  // The text is kept in lastcommand_ even when there is no geometry manager to run it.
  lastcommand_ = text;
  if (CGeometryMgr* g = GeometryOf(GetCadView())) g->ExecuteGeometryCommand(text, 0);
}

void CShapeTool::ShowPaneText(uint32_t id) {
  if (CCadView* view = GetCadView()) view->SetFrameText(id != 0 ? res(id) : std::string(), 1);
}

// ---------------------------------------------------------------- rectangle by offsets

CRectHVTool::~CRectHVTool() { FreePreview(); }

void CRectHVTool::FreePreview() {
  if (preview_ != nullptr) idelitemlist(&preview_);
  preview_ = nullptr;
}

void CRectHVTool::DrawPreview(qb::DeviceContext* dc, CCoord corner) {
  // The list is kept between passes and built again when the corner moves on screen or the blend
  // changes. start_ is not compared, so Restart has to drop the list. When the core returns none,
  // a plain rectangle stands in.
  const CCoord device = Window()->WorldToDevice(corner);
  const float blend = blend_.Value();
  if (preview_ == nullptr || std::fabs(device.x - previewcorner_.x) > 0.005f ||
      std::fabs(device.y - previewcorner_.y) > 0.005f || blend != previewblend_) {
    FreePreview();
    zcoord_tag a{start_.x, start_.y}, b{corner.x, corner.y};
    preview_ = igetrectblenddrag(&a, &b, blend);
    clearmsg();
    previewcorner_ = device;
    previewblend_ = blend;
  }
  SelectRubberBandPen(dc);
  if (preview_ != nullptr) DrawItemList(dc, Window(), preview_);
  else DrawRectangle(dc, Window()->WorldToDevice(start_), device);
  RestoreBlackPen(dc);
}

void CRectHVTool::Restart() {
  FreePreview();
  blend_.SetValue(Window(), 0.0f);
  CShapeTool::Restart();
  blend_.SetValue(Window(), 0.0f);
}

// Horizontal and vertical hand over to each other, so picking one leads to the other whichever
// came first.
CPrompt* CRectHVTool::GetPromptAfterPick(CPrompt* p) {
  if (p == &hor_) return &ver_;
  if (p == &ver_) return &hor_;
  return GetNextPrompt(p);
}

// A typed offset keeps its expression unless its own prompt is the one being dragged.
void CRectHVTool::UpdateFrom(CCoord corner) {
  corner_ = corner;
  if (!hor_.HasExpression() || current_ == &hor_) hor_.SetFromPoints(Window(), start_, corner);
  if (!ver_.HasExpression() || current_ == &ver_) ver_.SetFromPoints(Window(), start_, corner);
  blend_.SetFromPoints(Window(), start_, corner);
}

// Combines typed and dragged values into one corner. With the start at (0,0), a typed horizontal 5
// and the cursor at (7,3) while vertical is current, x stays 5 and y is the 3 rounded to the
// increment.
void CRectHVTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (!hasstart_ || Window() == nullptr) return;
  CGWnd* w = Window();
  const CCoord cursor = WorldPoint();
  const bool hgiven = hor_.HasExpression(), vgiven = ver_.HasExpression();
  CCoord corner = cursor;
  if (hgiven) corner.x = start_.x + hor_.Value();
  if (vgiven) corner.y = start_.y + ver_.Value();
  const bool xcurrent = current_ == &hor_, ycurrent = current_ == &ver_;
  // The offset being dragged is rounded to the drag increment; the other
  // keeps its value, or follows the cursor while it has none.
  if (xcurrent) corner.x = SnapHorizontalOffset(start_, cursor, nullptr).x;
  if (ycurrent) corner.y = SnapVerticalOffset(start_, cursor, nullptr).y;
  corner_ = corner;
  if (xcurrent || ycurrent) UpdateFrom(corner);
  // Runs on each pass, so a refusal appears during the drag and goes away once the blend fits
  // again.
  ShowPaneText(RectBlendCheck(blend_.Value(), corner.x - start_.x, corner.y - start_.y));
  const CCoord a = w->WorldToDevice(start_), b = w->WorldToDevice(corner);
  constexpr float kHalfTurn = 1.5707963f;
  if (xcurrent) DrawExtensionLine(dc, w->WorldToDevice(CCoord(corner.x, start_.y)), b, kHalfTurn);
  if (ycurrent) DrawExtensionLine(dc, w->WorldToDevice(CCoord(start_.x, corner.y)), b, 0.0f);
  DrawPreview(dc, corner);
  if (!xcurrent && !ycurrent) return;
  // The over- and under-length ticks at the corner, along the side dragged.
  DrawOverUnderMarksAuto(dc, b, xcurrent ? w->WorldToDevice(CCoord(start_.x, corner.y))
                                         : w->WorldToDevice(CCoord(corner.x, start_.y)));
  // The dragged value beside the corner when the other side is held, at
  // the start while both follow the cursor; the typed variant shows it in
  // its boxes instead.
  if (labelflag_ != 0) {
    const bool otherheld = xcurrent ? vgiven : hgiven;
    DrawLabelAbove(dc, otherheld ? b : a, xcurrent ? hor_.DisplayText() : ver_.DisplayText());
  }
}

// Nothing runs until both offsets have an expression. A refused blend shows its message and also
// returns false.
bool CRectHVTool::ExecuteCommand() {
  if (!hor_.HasExpression() || !ver_.HasExpression()) return false;
  const uint32_t refused = RectBlendCheck(blend_.Value(), hor_.Value(), ver_.Value());
  if (refused != 0) {
    ShowPaneText(refused);
    return false;
  }
  // A blend of nothing adds nothing to the command.
  const std::string blend = blend_.HasExpression() && blend_.Value() != 0.0f ? blend_.Expression() : std::string();
  RunGeometry(RectByText(hor_.Expression(), ver_.Expression(), blend));
  return true;
}

// ---------------------------------------------------------------- the rectangle from a line's strip

CRectFLToolCtrl::~CRectFLToolCtrl() {
  if (exists()) destroywindow();
}

int CRectFLToolCtrl::BuildControls(qb::desk::Window* host) {
  qb::desk::Window* measure = host != nullptr ? host : this;
  int x = 0;
  // Makes one control at x and moves x on by its width and a gap of 12: 80 wide at 0 puts the next
  // at 92. The first failure ends the building with 0.
  auto place = [&](qb::desk::Window* control, const char* kind, uint32_t style, uint32_t id, const std::string& text,
                   int top, int width, int bottom) {
    QWidget* w = qb::desk::makecontrol(kind, style, text, widget());
    if (w == nullptr || !control->attach(w, this, id)) return false;
    qb::desk::connectnotifications(control, kind, style);
    control->movewindow(x, top, width, bottom - top);
    x += width + 12;
    return true;
  };
  const std::string prevent(qb::res::string(28151)), crease(qb::res::string(28150)), type(qb::res::string(23422));
  const uint32_t box = qb::kStyleChild | qb::kStyleVisible | qb::kButtonAutoCheckBox;
  if (!place(&prevent_, "BUTTON", box, kPreventDoubleId, prevent, 3, toolbarbits::textwidth(measure, prevent) + 25, 24))
    return 0;
  if (!place(&crease_, "BUTTON", box, kUseCreaseId, crease, 3, toolbarbits::textwidth(measure, crease) + 25, 24))
    return 0;
  if (!place(&label_, "STATIC", qb::kStyleChild | qb::kStyleVisible | qb::kStaticCenter, kTypeLabelId, type, 6,
             toolbarbits::textwidth(measure, type), 24))
    return 0;
  const int left = x;
  if (!place(&types_, "COMBOBOX",
             qb::kStyleChild | qb::kStyleVisible | qb::kStyleDisabled | qb::kStyleVScroll | qb::kComboDropDownList,
             kTypesId, "", 3, 138, 100))
    return 0;
  types_.enablewindow(false);
  for (uint32_t id : {kPreventDoubleId, kUseCreaseId, kTypesId}) AddHintId(id);
  usedwidth_ = left + 138 + 4;
  SetStripWidth(usedwidth_);
  return 1;
}

void CRectFLToolCtrl::FillTypes() {
  if (!types_.exists()) return;
  // Emptied first, as CreatePrompts calls this again on a later start. A type without a name shows
  // as a resource text followed by its number.
  types_.resetcontent();
  CCadView* view = GetView();
  for (int type : kCreaseTypes) {
    std::string name = view != nullptr ? GetRuleTypeName(view->GetZDoc(), view->GetZView(), type) : std::string();
    clearmsg();
    if (name.empty()) {
      char text[64];
      std::snprintf(text, sizeof text, "%s %d", std::string(qb::res::string(21755)).c_str(), type);
      name = text;
    }
    types_.AddEntry(name, type);
  }
}

// Copies the shared settings into the controls. The list has to be filled already; a type it lacks
// leaves nothing selected, and the list is enabled just while the crease box is ticked.
void CRectFLToolCtrl::LoadSettings() {
  if (!types_.exists()) return;
  const RectLineSettings& settings = RectSettings();
  preventdouble_ = settings.preventdouble;
  usecrease_ = settings.usecrease;
  if (!types_.SelectRuleCode(settings.creasetype)) types_.setcursel(-1);
  types_.enablewindow(usecrease_ > 0);
  prevent_.setcheck(preventdouble_ > 0 ? qb::kChecked : qb::kUnchecked);
  crease_.setcheck(usecrease_ > 0 ? qb::kChecked : qb::kUnchecked);
}

void CRectFLToolCtrl::readboxes() {
  if (prevent_.exists()) preventdouble_ = prevent_.getcheck() == qb::kChecked ? 1 : 0;
  if (crease_.exists()) usecrease_ = crease_.getcheck() == qb::kChecked ? 1 : 0;
}

void CRectFLToolCtrl::UpdateSettings() {
  if (GetView() == nullptr || !types_.exists()) return;
  RectLineSettings& settings = RectSettings();
  settings.usecrease = usecrease_;
  settings.preventdouble = preventdouble_;
  types_.enablewindow(usecrease_ > 0);
  const int at = types_.getcursel();
  // Without a valid choice in the list the stored type stays.
  if (at >= 0 && types_.CodeAt(at) >= 0) settings.creasetype = types_.CodeAt(at);
}

void CRectFLToolCtrl::ShowBar(bool show) {
  const int how = show ? qb::kShowNormal : qb::kShowHide;
  for (qb::desk::Window* w : {static_cast<qb::desk::Window*>(&prevent_), static_cast<qb::desk::Window*>(&crease_),
                              static_cast<qb::desk::Window*>(&label_), static_cast<qb::desk::Window*>(&types_)})
    if (w->exists()) w->showwindow(how);
  if (exists()) showwindow(how);
}

bool CRectFLToolCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits carry the control's id and the high 16 the notification. The list's change
  // needs no readboxes, as the two fields were brought up to date by the last click.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if ((id == kPreventDoubleId || id == kUseCreaseId) && code == qb::kNotifyButtonClicked) {
    readboxes();
    UpdateSettings();
    return true;
  }
  if (id == kTypesId && code == qb::kNotifyComboSelChange) {
    UpdateSettings();
    return true;
  }
  return CControlsWindow::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- rectangle from a line

CRectFLTool::~CRectFLTool() {
  if (controls_.exists()) controls_.destroywindow();
}

bool CRectFLTool::Start(CCadView* view) {
  // View and owner are set first, because the base Start reaches CreatePrompts, which builds the
  // strip and fills its list. LoadSettings comes after that, when the list has entries to select.
  controls_.SetView(view);
  controls_.SetOwner(this);
  if (!CShapeTool::Start(view)) return false;
  controls_.LoadSettings();
  SetStep(0);
  return true;
}

bool CRectFLTool::CreatePrompts(qb::desk::Window* bar) {
  // The strip first, the offset after what it uses.
  if (bar != nullptr && !controls_.exists()) {
    if (controls_.CreateInHost(bar) == 0) return false;
    const qb::winrect strip = controls_.clientrect();
    controls_.movewindow(0, 0, controls_.StripWidth(), strip.bottom - strip.top);
  }
  controls_.FillTypes();
  qb::winpoint at{controls_.exists() ? controls_.UsedWidth() : 0, 0};
  if (!offset_.Edit().exists() && !offset_.Create(at, this, bar)) return false;
  offset_.Show(qb::kShowHide);
  return true;
}

void CRectFLTool::ShowPrompts(bool show) {
  CShapeTool::ShowPrompts(show);
  CCadView* view = GetCadView();
  controls_.ShowBar(show && view != nullptr && !view->IsInputBlocked());
}

void CRectFLTool::Restart() {
  // Calls the restart below CShapeTool's directly, so no start point is read: this tool measures
  // from the line picked in step 0.
  CDragPromptTool::Restart();
  hasstart_ = false;
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  linetext_.clear();
  SetStep(0);
}

void CRectFLTool::Suspend(bool on) {
  CShapeTool::Suspend(on);
  // Going through SetStep again on return puts back the snap flags and the prompt of the step that
  // was left.
  if (!on) SetStep(step_);
}

// Step 0 waits for a line, with the offset hidden; step 1 drags the offset. Snap flags, prompt and
// status text change here together with step_, which keeps them in agreement.
void CRectFLTool::SetStep(int step) {
  step_ = step;
  if (step == 0) {
    SetAppSnapFlags(0x8000);
    offset_.Show(qb::kShowHide);
  } else {
    SetAppSnapFlags(0x700);
    offset_.Show(qb::kShowNormal);
    SetCurrentPrompt(&offset_);
  }
  ShowStatusPrompt();
}

void CRectFLTool::ResetAlignMode() {
  // Both guide directions are on unless the line is upright or level, where the one across it is
  // enough: a cosine near 0 means upright and gives 1024, a sine near 0 means level and gives 512.
  int mode = 1536;
  if (step_ == 1 && std::fabs(std::cos(lineangle_)) < 0.005f) mode = 1024;
  else if (step_ == 1 && std::fabs(std::sin(lineangle_)) < 0.005f) mode = 512;
  SetAlignMode(mode);
}

void CRectFLTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (step_ == 1) {
    if (offset_.State() == 0) view->SetFrameText(res(22067), 0);
    return;
  }
  view->SetFrameText(res(22066), 0);
}

void CRectFLTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || v->IsInputBlocked()) return;
  // In step 1 the base class handles the click. In step 0 it has to hit a line that has an item
  // text; otherwise the tool goes on waiting.
  if (step_ == 1) return CShapeTool::OnLButtonUp(view, flags, x, y);
  if (Window() == nullptr) SetWindow(v);
  const CCoord world = Window()->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  ToolPick pick;
  const bool picked = PickItem(v, Window(), world, pickmode_, &pick);
  // The guides the move left go with the click, whatever it found.
  if (zitem* gone = iDeleteAutoHorizVert(v->GetZView()); gone != nullptr) idelitemlist(&gone);
  if (!picked || pick.type != ITEM_LINE || pick.itemtext.empty()) return;
  // The picked line's type must suit the current layer, unless the user
  // goes on anyway or chooses another layer.
  if (pick.copy != nullptr &&
      !CheckCurrentLayerForLineType(v->GetView(), static_cast<const zitemhdr*>(pick.copy)->typecode, 0))
    return;
  linetext_ = pick.itemtext;
  segment_ = pick.line;
  linestart_ = CCoord(pick.line.startx, pick.line.starty);
  lineend_ = CCoord(pick.line.endx, pick.line.endy);
  direction_ = CCoord(lineend_.x - linestart_.x, lineend_.y - linestart_.y);
  lineangle_ = VectorAngle(linestart_, lineend_);
  // Kind 7 is neither 5 nor 6, so unless a later snap changes it ExecuteCommand writes the offset
  // form.
  snapkind_ = 7;
  SetStep(1);
}

bool CRectFLTool::EndPick() {
  // Looks for a guide across the picked line, which is possible for an upright or level one. The
  // pick is accepted either way; a guide found replaces the offset by a point.
  if (step_ != 1 || current_ == nullptr) return true;
  const bool upright = std::fabs(std::cos(lineangle_)) < 0.005f;
  const bool level = std::fabs(std::sin(lineangle_)) < 0.005f;
  bool found = upright && AlignPromptHorizontal(current_, nullptr, snapkind_, std::string());
  if (!found && level) found = AlignPromptVertical(current_, nullptr, snapkind_, std::string());
  if (!found) return true;
  // The search gives the guide's ordinate, "xord(P)" or "yord(P)"; only
  // the distance across the line counts, so the guide's point P itself
  // is the point the rectangle passes through.
  std::string point = current_->Expression();
  // The prefix of 5 characters and the closing bracket come off: "xord(abc)" has 9 characters, and
  // 3 from position 5 give "abc". Other expressions pass unchanged.
  if (point.size() > 6 && point.back() == ')' && (point.compare(0, 5, "xord(") == 0 || point.compare(0, 5, "yord(") == 0))
    point = point.substr(5, point.size() - 6);
  current_->SetExpression(point);
  pointtext_ = point;
  snapkind_ = 6;
  snappoint_ = world_;
  return true;
}

void CRectFLTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (step_ != 1 || Window() == nullptr) return;
  // The distance across the line goes by the drag increment.
  drag_ = SnapLengthFixedAngle(linestart_, WorldPoint(), lineangle_, nullptr);
  promptpoint_ = drag_;
  const CCoord foot = RightAngleCorner(drag_, linestart_, lineangle_);
  if (!offset_.HasExpression() || current_ == &offset_) offset_.SetFromPoints(Window(), foot, drag_);
  zcoord_tag a{}, b{};
  // The core works on a copy, so segment_ keeps the line as picked. a is the far corner next to
  // the line's start and b the one next to its end.
  zgeomline line = segment_;
  const int ok = igetrectcoords(&line, drag_.x, drag_.y, &a, &b);
  clearmsg();
  // Without corners from the core nothing is drawn, and bandvalid_ records it.
  bandvalid_ = ok != 0;
  if (ok == 0) return;
  banda_ = CCoord(a.x, a.y);
  bandb_ = CCoord(b.x, b.y);
  SelectRubberBandPen(dc);
  const CCoord p0 = Window()->WorldToDevice(linestart_), p1 = Window()->WorldToDevice(lineend_);
  const CCoord p2 = Window()->WorldToDevice(CCoord(b.x, b.y)), p3 = Window()->WorldToDevice(CCoord(a.x, a.y));
  DrawBandLine(dc, p0, p1);
  DrawBandLine(dc, p1, p2);
  DrawBandLine(dc, p2, p3);
  // The far side's line runs on beyond its corners, parallel to the
  // picked line, so that it can be lined up with other items.
  DrawExtensionLine(dc, p3, p2, VectorAngle(p0, p1));
  RestoreBlackPen(dc);
  // The picked line is the rectangle's fourth side: the band leaves it open.
  if (labelflag_ != 0) DrawLabelAbove(dc, p0, offset_.DisplayText());
}

// Changes sides of the rectangle to the chosen type where they lie inside the holes formed from
// the listed line types. The picked line and side 2 are tested first; sides 1 and 3 get their turn
// if neither of those is inside.
void CRectFLTool::CreaseStep(CGeometryMgr* g, CKMPlotHint* hint) {
  CCadView* view = GetCadView();
  const int type = RectSettings().creasetype;
  // An evaluation that fails gives an empty string, and the sides named from it are then left out.
  auto eval = [view](const char* text) {
    std::vector<char> out(kEvalTextSize + 8, '\0'), error(kEvalMsgSize + 8, '\0');
    const int ok = ievaltextexperr(view->GetZDoc(), view->GetZView(), text, out.data(), error.data());
    clearmsg();
    return ok == 1 ? qb::toutf8(out.data()) : std::string();
  };
  const std::string sec = eval("sec(#l)"), secname = eval("#sec$");
  std::string refs[4] = {linetext_, "", "", ""};  // picked, 2, 1, 3
  if (!sec.empty() && !secname.empty()) {
    char r[300];
    std::snprintf(r, sizeof r, "(%s:%s,%d)", secname.c_str(), sec.c_str(), 2);
    refs[1] = r;
  }
  zholesec* holes = nullptr;
  int count = 0;
  const int formed = FormHolesFromViewLinesOfType(view->GetZDoc(), view->GetZView(), "1,3..7,9,13,15,93,94,96", &holes,
                                                  &count);
  clearmsg();
  bool inside[4] = {false, false, false, false};
  if (formed == 1) {
    auto test = [&](const std::string& ref) {
      if (ref.empty()) return false;
      zenviron env{};
      zitem* item = ilocateitemref(view->GetZDoc(), view->GetZView(), qb::fromutf8(ref).c_str(), &env);
      clearmsg();
      if (item == nullptr) return false;
      // The look-up hands back a copy of the item, which is ours to free.
      const bool in = IsLineInsideTheHoles(holes, item);
      ideleteitem(&item);
      return in;
    };
    inside[0] = test(refs[0]);
    inside[1] = test(refs[1]);
    if (!inside[0] && !inside[1] && !sec.empty() && !secname.empty()) {
      char r[300];
      std::snprintf(r, sizeof r, "(%s:%s,%d)", secname.c_str(), sec.c_str(), 1);
      refs[2] = r;
      std::snprintf(r, sizeof r, "(%s:%s,%d)", secname.c_str(), sec.c_str(), 3);
      refs[3] = r;
      inside[2] = test(refs[2]);
      inside[3] = test(refs[3]);
    }
  }
  // Freed after the last test, since the tests read the holes, and also when forming them did not
  // succeed; in that case no side counts as inside and no command is logged.
  if (holes != nullptr) CleanUpHoleSecStruct(&holes);
  for (int i = 0; i < 4; ++i) {
    if (!inside[i]) continue;
    char text[400];
    std::snprintf(text, sizeof text, "cha %s to type %d", refs[i].c_str(), type);
    g->LogCommand(hint, text);
  }
}

// Runs the rectangle and the steps the settings ask for between one BeginUndo and EndUndo, so they
// belong together for undo. The crease step follows the rectangle directly, because it evaluates
// sec(#l) at the time it runs.
bool CRectFLTool::ExecuteCommand() {
  if (!offset_.HasExpression()) return false;
  // The value is taken: its box goes while the rectangle is made.
  offset_.Show(qb::kShowHide);
  CCadView* view = GetCadView();
  CGeometryMgr* g = GeometryOf(view);
  if (view == nullptr || g == nullptr) return true;
  const bool snapped = snapkind_ == 5 || snapkind_ == 6;
  std::string offset = offset_.Expression();
  const std::string text =
      RectFromLineText(linetext_, snapped, pointtext_, RectOffsetSign(direction_, linestart_, drag_), offset);
  lastcommand_ = text;
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  g->LogItemCommand(&hint, text, 0);
  if (RectSettings().usecrease > 0) CreaseStep(g, &hint);
  if (RectSettings().preventdouble > 0) {
    // Each step reports its own failure; the rectangle stays.
    g->LogCommand(&hint, "old [sec(#l)]");
    g->LogCommand(&hint, "oknife sec :");
    g->LogCommand(&hint, "old ^");
  }
  view->ToolCommandDone(&hint);
  g->AfterCommand(&hint);
  g->EndUndo(&hint);
  return true;
}

// ---------------------------------------------------------------- circle

void CCircleRadTool::DrawRubberBand(qb::DeviceContext* dc) {
  // With a typed radius no band is drawn. Otherwise the prompt takes the snapped distance first
  // and the circle is drawn from the prompt's window value, so figure and drawing agree.
  if (!hasstart_ || Window() == nullptr || radius_.HasExpression()) return;
  // The radius rounded to the drag increment while snapping is on.
  const CCoord snapped = SnapLength(start_, WorldPoint(), nullptr);
  radius_.SetFromPoints(Window(), start_, snapped);
  SelectRubberBandPen(dc);
  const CCoord c = Window()->WorldToDevice(start_);
  DrawCircle(dc, c, std::fabs(radius_.WindowValue()));
  RestoreBlackPen(dc);
  DrawOverUnderMarksAuto(dc, Window()->WorldToDevice(snapped), c);
  if (labelflag_ != 0) DrawLabelAbove(dc, c, radius_.DisplayText());
}

bool CCircleRadTool::ExecuteCommand() {
  if (!radius_.HasExpression()) return false;
  RunGeometry(CircleText(starttext_, radius_.Expression()));
  return true;
}

// ---------------------------------------------------------------- ellipse

void CEllipseTool::Restart() {
  anglevalid_ = 1;
  CShapeTool::Restart();
}

// Brings width, height and angle into agreement on each pass. Which one follows the others depends
// on the current prompt and on which values were typed.
void CEllipseTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (!hasstart_ || Window() == nullptr) return;
  CGWnd* win = Window();
  const CCoord cursor = WorldPoint();
  const bool wgiven = width_.HasExpression(), hgiven = height_.HasExpression(), agiven = angle_.HasExpression();
  const bool xcurrent = current_ == &width_, ycurrent = current_ == &height_, acurrent = current_ == &angle_;
  // The full box from the cursor, the dragged extent rounded to the drag
  // increment; a held extent keeps its value.
  float w = 2.0f * (cursor.x - start_.x), h = 2.0f * (cursor.y - start_.y);
  // The cursor marks a corner of a box around the centre, so offsets count twice: 3 and 2 give a
  // box 6 by 4.
  if (xcurrent) w = 2.0f * (SnapHorizontalOffset(start_, cursor, nullptr).x - start_.x);
  if (ycurrent) h = 2.0f * (SnapVerticalOffset(start_, cursor, nullptr).y - start_.y);
  if (wgiven && !xcurrent) w = width_.Value();
  if (hgiven && !ycurrent) h = height_.Value();
  auto sideof = [](float v) { return v < 0.0f ? -1.0f : 1.0f; };
  anglevalid_ = 1;
  // The angle is being dragged and at least one extent is free. With one extent held, a square box
  // counts as width major; with none held it counts as height major.
  if (acurrent && !(wgiven && hgiven)) {
    float a = 0.0f;
    if (!EllipseViewAngle(w, h, &a)) {
      // With both extents at zero there is no angle; nothing is drawn and the flag records it.
      anglevalid_ = 0;
      return;
    }
    const bool held = wgiven || hgiven;
    major_ = (held ? std::fabs(w) >= std::fabs(h) : std::fabs(w) > std::fabs(h)) ? 1 : 2;
    if (!held) {
      // The ratio of the box rounded to the angle step, the corner on the
      // cursor's line through the centre; the major extent follows it.
      bool snapped = false;
      const CCoord c = SnapAngleOnly(start_, cursor, a, 0.0f, major_, 1, &snapped);
      if (snapped) {
        a = static_cast<float>(RoundToStep(a, GetSnapAngle() * 0.017453292519943295));
        w = 2.0f * (c.x - start_.x);
        h = 2.0f * (c.y - start_.y);
      }
    } else {
      // The held extent stays and the other follows the rounded angle.
      a = SnapScalar(a);
      // The smaller extent is the larger times the sine. A held width of 10 at 30 degrees gives a
      // height of 5 if the width is major and 20 if the height is. A sine of 0 cannot be divided
      // by and leaves the extent's size as dragged; sideof keeps it on the cursor's side.
      const float sine = std::sin(a);
      if (wgiven)
        h = sideof(h) * (major_ == 1 ? std::fabs(w) * sine : (sine != 0.0f ? std::fabs(w) / sine : std::fabs(h)));
      else
        w = sideof(w) * (major_ == 2 ? std::fabs(h) * sine : (sine != 0.0f ? std::fabs(h) / sine : std::fabs(w)));
    }
    angle_.SetValue(win, a);
  } else if (agiven && (xcurrent || ycurrent)) {
    // A typed angle holds while one extent is dragged, and the other is worked out from it with
    // major_ as it stood.
    const float sine = std::sin(angle_.Value());
    if (xcurrent) {
      h = sideof(h) * (major_ == 1 ? std::fabs(w) * sine : (sine != 0.0f ? std::fabs(w) / sine : std::fabs(h)));
    } else {
      w = sideof(w) * (major_ == 2 ? std::fabs(h) * sine : (sine != 0.0f ? std::fabs(h) / sine : std::fabs(w)));
    }
  } else if (!agiven) {
    float a = 0.0f;
    if (!EllipseViewAngle(w, h, &a)) {
      anglevalid_ = 0;
      return;
    }
    major_ = std::fabs(w) > std::fabs(h) ? 1 : 2;
    angle_.SetValue(win, a);
  }
  if (!wgiven || xcurrent) width_.SetValue(win, w);
  if (!hgiven || ycurrent) height_.SetValue(win, h);
  const CCoord c1(start_.x + w / 2.0f, start_.y + h / 2.0f), c2(start_.x - w / 2.0f, start_.y - h / 2.0f);
  const CCoord corner = win->WorldToDevice(c1);
  SelectRubberBandPen(dc, 7);
  DrawRectangle(dc, corner, win->WorldToDevice(c2), 7);
  SelectRubberBandPen(dc);
  DrawEllipse(dc, corner, win->WorldToDevice(c2));
  RestoreBlackPen(dc);
  // The guide through the corner across the extent dragged.
  if (xcurrent) DrawExtensionLine(dc, win->WorldToDevice(CCoord(c1.x, start_.y)), corner, 1.5707963f);
  if (ycurrent) DrawExtensionLine(dc, win->WorldToDevice(CCoord(start_.x, c1.y)), corner, 0.0f);
  if (current_ != nullptr) DrawRecordLabel(dc, corner, current_);
}

// Two values make an ellipse. With one, just its doubling flag is settled and the result is false,
// so the tool can take the second. A snapped extent is measured from the centre and is therefore
// half the box, which the flag makes up for.
bool CEllipseTool::ExecuteCommand() {
  const int given = CountPromptsWithValue();
  const bool snapped = snapkind_ == 5 || snapkind_ == 6;
  if (given == 1) {
    if (snapped) {
      if (current_ == &width_) {
        widthdoubled_ = true;
        heightdoubled_ = false;
      } else if (current_ == &height_) {
        heightdoubled_ = true;
        widthdoubled_ = false;
      }
    } else {
      widthdoubled_ = heightdoubled_ = false;
    }
    return false;
  }
  if (given != 2) {
    widthdoubled_ = heightdoubled_ = false;
    return false;
  }
  if (snapped) {
    if (current_ == &width_) widthdoubled_ = true;
    else if (current_ == &height_) heightdoubled_ = true;
  }
  CCadView* view = GetCadView();
  EllipseInput in;
  in.centre = starttext_;
  in.width = width_.HasExpression() ? width_.Expression() : std::string();
  in.height = height_.HasExpression() ? height_.Expression() : std::string();
  in.angle = angle_.HasExpression() && (in.width.empty() || in.height.empty()) ? angle_.Expression() : std::string();
  in.widthdoubled = widthdoubled_;
  in.heightdoubled = heightdoubled_;
  in.major = major_;
  // The semi-axes for the step count.
  auto value = [view](const std::string& text) {
    int failed = 0;
    return view != nullptr ? view->EvaluateReal(text, &failed) : 0.0f;
  };
  const std::string wt = !in.width.empty() ? in.width
                                           : in.height + (major_ == 1 ? "/sin(" : "*sin(") + in.angle + ")";
  const std::string ht = !in.height.empty() ? in.height
                                            : in.width + (major_ == 1 ? "*sin(" : "/sin(") + in.angle + ")";
  const float u = view != nullptr ? view->GetUnitScale() : 1.0f;
  float a = value(wt) * u, b = value(ht) * u;
  if (!widthdoubled_) a /= 2.0f;
  if (!heightdoubled_) b /= 2.0f;
  in.steps = EllipseStepCount(a, b);
  RunGeometry(EllipseText(in));
  return true;
}

// ---------------------------------------------------------------- typed-input variants

namespace {

constexpr float kPixelTol = 0.005f;

float pixellength(CCoord a, CCoord b) { return std::hypot(b.x - a.x, b.y - a.y); }

// sign(0) counts as -1: the dimensions go beyond a corner that has not
// moved yet as beyond one dragged up and left.
float sideof(float v) { return v > 0.0f ? 1.0f : -1.0f; }

DimensionLayout insideonlywithtext(DimensionLayout l) {
  if (!l.textfits) l.arrowsinside = false;
  return l;
}

}  // namespace

bool CTxCircleRadTool::Initialize() {
  mainwnd_ = FloatingPromptParent(GetCadView());
  return CreateFloatingPrompt(&Radius(), this, mainwnd_, qb::winpoint{0, 0});
}

// PlacePrompts and DrawAnnotations both take their points from here, so the prompt sits where the
// dimension expects it.
DimensionLayout CTxCircleRadTool::Layout(CCoord* centre, CCoord* rim) {
  *centre = *rim = CCoord(0.0f, 0.0f);
  if (Window() == nullptr) return DimensionLayout();
  const CCoord c = Window()->WorldToDevice(GetPromptPoint());
  const float r = std::fabs(Radius().WindowValue());
  const CCoord cursor = DevicePoint();
  // The rim point is the centre moved by r towards the cursor: centre (100,100), cursor (160,180),
  // so d is 100, and r 50 give (130,140). With the cursor on the centre the point lies to the
  // right.
  const float d = pixellength(c, cursor);
  // The point of the circle toward the cursor.
  *centre = c;
  *rim = d > kPixelTol ? CCoord(c.x + (cursor.x - c.x) * r / d, c.y + (cursor.y - c.y) * r / d) : CCoord(c.x + r, c.y);
  const CCoord box = PromptBoxSize(&Radius());
  DimensionLayout l = LayoutDimension(c, *rim, box.x, box.y);
  // A box larger than the diameter does not fit within the circle, so the text goes outside and
  // takes the arrows along.
  if (l.textfits && std::fmax(box.x, box.y) > 2.0f * r) l.textfits = false;
  if (!l.textfits) l.arrowsinside = false;
  return l;
}

void CTxCircleRadTool::PlacePrompts() {
  if (!HasStart() || IsWaitingForStart()) return;
  const FloatingArea area = FloatingPromptArea(GetCadView(), mainwnd_);
  if (!area.valid) return;
  CCoord c, rim;
  const DimensionLayout l = Layout(&c, &rim);
  CCoord target(c.x + 10.0f, c.y + 10.0f);
  if (pixellength(c, rim) > kPixelTol) {
    const CCoord box = PromptBoxSize(&Radius());
    target = TextBoxPosition(c, rim, box.x, box.y, l.textfits);
  }
  MovePromptTo(&Radius(), area.Map(target), area.area);
}

void CTxCircleRadTool::DrawAnnotations(qb::DeviceContext* dc) {
  if (!HasStart() || Window() == nullptr) return;
  CCoord c, rim;
  const DimensionLayout l = Layout(&c, &rim);
  if (pixellength(c, rim) > kPixelTol) Painter().DrawDimension(dc, c, rim, l, true);
}

bool CTxRectHVTool::Initialize() {
  mainwnd_ = FloatingPromptParent(GetCadView());
  return CreateFloatingPrompt(&Horizontal(), this, mainwnd_, qb::winpoint{100, 100}) &&
         CreateFloatingPrompt(&Vertical(), this, mainwnd_, qb::winpoint{100, 100});
}

CPrompt* CTxRectHVTool::other(CPrompt* p) {
  if (p == &Horizontal()) return &Vertical();
  return &Horizontal();
}

// Both dimensions run beyond the dragged corner on the side away from the start, half a prompt box
// and 10 pixels off. With a box 20 high, a corner at y 200 and the start at 100 the line is at
// 220; with the corner at 80 it is at 60.
void CTxRectHVTool::DimensionEnds(CCoord* w1, CCoord* w2, CCoord* h1, CCoord* h2) {
  const CCoord c = Window()->WorldToDevice(GetPromptPoint());
  const CCoord p = Window()->WorldToDevice(Corner());
  const CCoord wbox = PromptBoxSize(&Horizontal()), hbox = PromptBoxSize(&Vertical());
  const float y = p.y + (wbox.y / 2.0f + 10.0f) * sideof(p.y - c.y);
  const float x = p.x + (hbox.x / 2.0f + 10.0f) * sideof(p.x - c.x);
  *w1 = CCoord(c.x, y);
  *w2 = CCoord(p.x, y);
  *h1 = CCoord(x, c.y);
  *h2 = CCoord(x, p.y);
}

void CTxRectHVTool::DrawAnnotations(qb::DeviceContext* dc) {
  if (!HasStart() || Window() == nullptr) return;
  CCoord w1, w2, h1, h2;
  DimensionEnds(&w1, &w2, &h1, &h2);
  const CCoord wbox = PromptBoxSize(&Horizontal()), hbox = PromptBoxSize(&Vertical());
  if (pixellength(w1, w2) > kPixelTol)
    Painter().DrawDimension(dc, w1, w2, insideonlywithtext(LayoutDimension(w1, w2, wbox.x, wbox.y)), true);
  if (pixellength(h1, h2) > kPixelTol)
    Painter().DrawDimension(dc, h1, h2, insideonlywithtext(LayoutDimension(h1, h2, hbox.x, hbox.y)), true);
}

void CTxRectHVTool::PlacePrompts() {
  if (!HasStart() || IsWaitingForStart() || Window() == nullptr) return;
  const FloatingArea area = FloatingPromptArea(GetCadView(), mainwnd_);
  if (!area.valid) return;
  CCoord w1, w2, h1, h2;
  DimensionEnds(&w1, &w2, &h1, &h2);
  const qb::winpoint c = area.Map(Window()->WorldToDevice(GetPromptPoint()));
  const qb::winpoint p = area.Map(Window()->WorldToDevice(Corner()));
  const int dx = p.x - c.x, dy = p.y - c.y;
  const qb::winrect wr = Horizontal().GetRect(), hr = Vertical().GetRect();
  const int ww = wr.width(), hw = wr.height(), wh = hr.width(), hh = hr.height();
  {
    const bool fits = LayoutDimension(w1, w2, static_cast<float>(ww), static_cast<float>(hw)).textfits;
    // b puts the box 10 pixels clear of the corner: below it, or above, where the box's own height
    // counts too. For a height of 20 the top edge goes to p.y + 10 or p.y - 30, which centres the
    // box on the line from DimensionEnds.
    const int b = dy > 0 ? 10 : -(hw + 10);
    qb::winpoint t;
    if (fits) {
      t = qb::winpoint{(p.x + c.x) / 2 - ww / 2, p.y + b};
    } else {
      t.x = dx > 0 ? p.x - ww : p.x;
      // Too narrow for the text: the box moves a further half height and 15 pixels out, 35 from
      // the corner for a height of 20, and keeps one edge in line with the corner.
      t.y = p.y + b + (hw / 2 + 15) * (dy > 0 ? 1 : -1);
    }
    MovePromptTo(&Horizontal(), t, area.area);
  }
  {
    const bool fits = LayoutDimension(h1, h2, static_cast<float>(wh), static_cast<float>(hh)).textfits;
    const int e = dx > 0 ? 10 : -(wh + 10);
    qb::winpoint t;
    if (fits) {
      t = qb::winpoint{p.x + e, (p.y + c.y) / 2 - hh / 2};
    } else {
      // Half the height, not the width, in this sideways step.
      t.x = p.x + e + (hh / 2 + 20) * (dx > 0 ? 1 : -1);
      // The box lines up with the dragged corner and extends from it towards the start.
      t.y = dy <= 0 ? p.y : p.y - hh;
    }
    MovePromptTo(&Vertical(), t, area.area);
  }
}

bool CTxRectFLTool::Initialize() {
  if (!CRectFLTool::Initialize()) return false;
  mainwnd_ = FloatingPromptParent(GetCadView());
  return CreateFloatingPrompt(&Offset(), this, mainwnd_, qb::winpoint{100, 100});
}

bool CTxRectFLTool::CreatePrompts(qb::desk::Window* bar) {
  if (!CRectFLTool::CreatePrompts(bar)) return false;
  // The base class builds the strip; in this variant it stays hidden, while RectSettings still
  // decides the extra steps.
  Controls().ShowBar(false);
  return true;
}

void CTxRectFLTool::ShowPrompts(bool show) {
  CRectFLTool::ShowPrompts(show);
  Controls().ShowBar(false);
}

// The dimension joins the middles of the picked line and of the far side. The result is false
// before a line is picked and while the band has no corners, and both callers then stop.
bool CTxRectFLTool::DimensionEnds(CCoord* p1, CCoord* p2) {
  CCoord a, b;
  if (Step() != 1 || Window() == nullptr || !BandCorners(&a, &b)) return false;
  const CCoord s = LineStart(), e = LineEnd();
  *p1 = Window()->WorldToDevice(CCoord((s.x + e.x) / 2.0f, (s.y + e.y) / 2.0f));
  *p2 = Window()->WorldToDevice(CCoord((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f));
  return true;
}

void CTxRectFLTool::PlacePrompts() {
  // The offset is visible in step 1 alone; without valid dimension ends it is shown but not moved.
  if (Step() != 1) {
    Offset().Show(qb::kShowHide);
    return;
  }
  Offset().Show(qb::kShowNormal);
  const FloatingArea area = FloatingPromptArea(GetCadView(), mainwnd_);
  CCoord p1, p2;
  if (!area.valid || !DimensionEnds(&p1, &p2)) return;
  const CCoord box = PromptBoxSize(&Offset());
  CCoord target(p1.x + 10.0f, p1.y + 10.0f);
  if (pixellength(p1, p2) > kPixelTol)
    target = TextBoxPosition(p1, p2, box.x, box.y, LayoutDimension(p1, p2, box.x, box.y).textfits);
  MovePromptTo(&Offset(), area.Map(target), area.area);
}

void CTxRectFLTool::DrawAnnotations(qb::DeviceContext* dc) {
  CCoord p1, p2;
  if (!DimensionEnds(&p1, &p2) || pixellength(p1, p2) <= kPixelTol) return;
  const CCoord box = PromptBoxSize(&Offset());
  Painter().DrawDimension(dc, p1, p2, insideonlywithtext(LayoutDimension(p1, p2, box.x, box.y)), true);
}
