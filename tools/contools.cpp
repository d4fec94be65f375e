/*
 * Turns picks and typed values into construction commands, as text run by the view's geometry
 * manager. CConLine takes a first pick in mode 0 and, by what was hit, goes on in mode 1 (an angle
 * from a point), 2 (a parallel to a line) or 3 (an offset circle), where dragging fills the mode's
 * prompt and the second pick runs the command. CConDiv gathers one item or two points and divides
 * by the count in its edit. EndPickStep drives both tools through mode_, and the texts stored by
 * the first pick must last until the command has run.
 */
#include "tools/contools.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/viewselection.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/toolbarbits.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"

namespace {

using toolbarbits::barof;
using toolbarbits::textwidth;
using toolbarbits::unitof;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr float kTwoPi = 6.2831855f;
// Construction goes on a notes layer.
constexpr int kConstructionLayerKind = 5;
// Their items take references of the construction sections.
constexpr int kConstructionItems = 1;

void dropautoalignments(CCadView* view) {
  if (view == nullptr || view->GetZView() == nullptr) return;
  zitem* lines = iDeleteAutoHorizVert(view->GetZView());
  if (lines == nullptr) return;
  idelitemlist(&lines);
  view->Invalidate(false);
}

// The user may be offered a layer of the kind.
bool constructionlayer(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return true;
  const int kinds[] = {kConstructionLayerKind};
  return k->EnsureLayerKind(kinds, 1, 22133, 18507);
}

// The item under the click in the command's words: its reference and the
// geometry it has as placed.
bool pickeditem(CCadView* view, CGWnd* window, CCoord world, int pickmode, std::string* text, zgeomline* line,
                bool* construction = nullptr, zconline* con = nullptr) {
  ToolPick pick;
  // On a miss the outputs keep what the caller put in them, which CConDiv::EndPickStep uses: its
  // item starts as pointtext_.
  if (!PickItem(view, window, world, pickmode, &pick) || pick.itemtext.empty()) return false;
  *text = pick.itemtext;
  *line = pick.line;
  if (construction != nullptr) *construction = pick.type == ITEM_CONLINE;
  if (con != nullptr) *con = pick.con;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string ConFromText(const std::string& point, const std::string& angle) {
  return "con from " + point + " at " + angle + " type 34";
}

std::string ConThroughLineText(const std::string& point, const std::string& line) {
  return "con from " + point + " at at(" + line + ") type 34";
}

std::string ConOffsetLineText(const std::string& line, const std::string& side, const std::string& offset) {
  // Side and offset are joined without a space: "-" and "10" give "offset2 -10".
  return "con " + line + " offset2 " + side + offset + " type 34";
}

std::string ConThroughCircleText(const std::string& centre, const std::string& point) {
  return "con cen " + centre + " radius dist(" + centre + ", " + point + ") type 34";
}

std::string ConOffsetCircleText(const std::string& circle, const std::string& offset) {
  return "con " + circle + " offset " + offset + " type 34";
}

std::string ConDivideText(const std::string& from, const std::string& to, const std::string& count) {
  return "condivide " + from + "  " + to + "  TIMES " + count + " type 34";
}

std::string ConOffsetSide(CCoord direction, CCoord linepoint, CCoord band) {
  // The cross product tells the side of the line: with direction (1, 0) through (0, 0), a cursor
  // at (3, 2) gives 2 and "-", one at (3, -2) gives -2 and "+". A point on the line gives "-".
  const float cross = direction.x * (band.y - linepoint.y) - direction.y * (band.x - linepoint.x);
  return cross >= 0.0f ? "-" : "+";
}

std::string FreePointText(CCoord world, float unit) {
  // A unit of zero or less would spoil the division and is read as 1. World (50, 25) with unit 25
  // is written from 2 and 1.
  const float u = unit > 0.0f ? unit : 1.0f;
  return "(" + FormatLengthForUnits(world.x / u, -1) + ", " + FormatLengthForUnits(world.y / u, -1) + ")";
}

// Infinity equals its own truncation, hence the isfinite test. The sign is not looked at: 0 and -3
// pass, 2.5 does not.
bool IsWholeCount(double count) { return std::isfinite(count) && count == std::trunc(count); }

// ---------------------------------------------------------------- construction line

CConLine::CConLine() : CFreePointPick<CDragPromptTool>(25502) {
  AddPrompt(&angle_);
  AddPrompt(&lineoffset_);
  AddPrompt(&circleoffset_);
}

CConLine::~CConLine() = default;

bool CConLine::Start(CCadView* view) {
  Attach(view);
  savedflagbyte_ = GetViewFlagByte();
  SetViewFlagByte(1, savedflagbyte_ != 0);
  qb::winpoint pos{0, 0};
  qb::desk::Window* bar = barof(view);
  for (CPrompt* p : prompts_)
    if (!p->Edit().exists() && !p->Create(pos, this, bar)) return false;
  SetWindow(view);
  Restart();
  return true;
}

// This is more than a query: constructionlayer may put the layer question to the user.
bool CConLine::ResetsPromptsOnRestart() { return constructionlayer(GetCadView()); }

void CConLine::Restart() {
  // The mode goes first, so that ModePrompt gives none while the base restarts; SetMode(0) at the
  // end then hides the prompts and sets the snap flags for a first pick.
  mode_ = 0;
  tangentcount_ = 0;
  linetext_.clear();
  circletext_.clear();
  pointtext1_.clear();
  pointtext_.clear();
  CDragPromptTool::Restart();
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  SetMode(0);
}

void CConLine::Suspend(bool on) {
  CDragPromptTool::Suspend(on);
  // Resuming sets the current mode again, which brings back its prompt and status text while the
  // stored picks stay.
  if (!on) SetMode(mode_);
}

CPrompt* CConLine::ModePrompt() {
  switch (mode_) {
    case 1: return &angle_;
    case 2: return &lineoffset_;
    case 3: return &circleoffset_;
    default: return nullptr;
  }
}

void CConLine::SetMode(int mode) {
  tangentcount_ = 0;
  mode_ = mode;
  CPrompt* shown = ModePrompt();
  for (CPrompt* p : prompts_)
    if (p != shown) p->Show(qb::kShowHide);
  if (shown != nullptr) {
    shown->Show(qb::kShowNormal);
    SetCurrentPrompt(shown);
  } else {
    // Only the first pick gets its flags here; EndPickStep sets those of the second after it has
    // called SetMode.
    SetAppSnapFlags(0xF700);
  }
  ShowStatusPrompt();
}

void CConLine::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  static const uint32_t kIds[4] = {21956, 21467, 21955, 21497};
  // A prompt collecting a geometry pick shows its own text.
  if (mode_ != 0 && current_ != nullptr && current_->State() != 0) return;
  view->SetFrameText(res(kIds[mode_ >= 0 && mode_ <= 3 ? mode_ : 0]), 0);
}

std::string CConLine::PickPointText() const {
  if (GetSnapKind() == 7 || pointtext_.empty()) return FreePointText(GetSnapPoint(), unitof(GetCadView()));
  return pointtext_;
}

bool CConLine::IsSnapOn() {
  if (mode_ != 2) return false;
  // A cosine near zero means an upright line, a sine near zero a level one. The limit 0.005 is
  // about 0.29 degrees, and lines pointing left or down pass too.
  return std::fabs(std::cos(lineangle_)) < 0.005f || std::fabs(std::sin(lineangle_)) < 0.005f;
}

void CConLine::ResetAlignMode() {
  if (!IsSnapOn()) return SetAlignMode(0);
  // These values are the counterpart of EndPick's test, which gives up on an upright line when
  // 0x200 is set and on a level one when 0x400 is set; 1024 (0x400) here and 512 (0x200) below let
  // it go on.
  if (std::fabs(std::cos(lineangle_)) < 0.005f) return SetAlignMode(1024);
  SetAlignMode(512);
}

void CConLine::TypeValue(const std::string& text) {
  CPrompt* p = ModePrompt();
  if (p == nullptr) return;
  if (current_ != p) SetCurrentPrompt(p);
  p->SetState(1);
  if (p->Edit().exists()) p->Edit().settext(text);
  p->OnKey(qb::kKeyReturn, 1, 0);
}

bool CConLine::EndPickStep() {
  CCadView* view = GetCadView();
  if (Window() == nullptr && view != nullptr) SetWindow(view);
  EndPick();
  // The automatic alignments go only now, because EndPick still asks the view for them.
  dropautoalignments(view);
  tangentcount_ = 0;
  if (mode_ == 0) {
    const int kind = GetSnapKind();
    std::string item;
    zgeomline g = GetPickedGeometry();
    bool construction = false;
    zconline con{};
    // Kinds up to 3 are items. The item found under the click replaces the snap's text and
    // geometry; on a miss both stay as they were.
    if (kind <= 3 && pickeditem(view, Window(), WorldPoint(), pickmode_, &item, &g, &construction, &con))
      pointtext_ = item;
    if (kind == 0 || kind == 2) {
      linetext_ = pointtext_;
      linepoint_ = CCoord(g.startx, g.starty);
      lineend_ = CCoord(g.endx, g.endy);
      linedir_ = CCoord(lineend_.x - linepoint_.x, lineend_.y - linepoint_.y);
      if (kind == 2) {
        lineangle_ = std::atan2(linedir_.y, linedir_.x);
        // atan2 gives -pi to pi; a full turn is added below zero, so direction (0, -1) becomes
        // 4.712 and not -1.571.
        if (lineangle_ < 0.0f) lineangle_ += kTwoPi;
      } else {
        lineangle_ = VectorAngle(linepoint_, lineend_);
      }
      // The first pick's snap must not last, since the second step chooses its command by the snap
      // kind.
      ResetSnap();
      SetMode(2);
    } else if (kind == 1 || kind == 3) {
      circletext_ = pointtext_;
      pointtext_ = "cen(" + circletext_ + ")";
      // A construction circle is its centre and a vector to its rim.
      centre_ = construction ? CCoord(con.point.x, con.point.y) : CCoord(g.centrex, g.centrey);
      // A vector (3, 4) gives a radius of 5. The sign of a plain arc's radius is dropped, as the
      // offset is the cursor's distance from the centre less this radius.
      radius_ = construction ? std::hypot(con.vector.x, con.vector.y) : std::fabs(g.radius);
      SetMode(3);
    } else {
      promptpoint_ = GetSnapPoint();
      pointtext1_ = PickPointText();
      // The tangent directions are named from the point.
      basepointtext_ = pointtext1_;
      SetMode(1);
    }
    SetAppSnapFlags(0x700);
    return true;
  }
  CPrompt* p = current_;
  if (p != nullptr && !p->HasExpression()) {
    const CCoord world = Window() != nullptr ? Window()->DeviceToWorld(DevicePoint()) : WorldPoint();
    // Zero means the prompt needs more before it has its value, so the tool stays in this step.
    if (p->OnPick(Window(), world) == 0) return true;
  }
  if (p != nullptr) p->Show(qb::kShowHide);
  if (mode_ == 2) {
    promptpoint_ = GetSnapPoint();
    const int kind = GetSnapKind();
    if (kind == 7) {
      pointtext1_ = FreePointText(GetSnapPoint(), unitof(view));
    } else if (kind == 5 || kind == 6) {
      pointtext1_ = pointtext_;
    } else {
      // Another item: the action starts again.
      ResetSnap();
      // Without a mode, ExecuteCommand finds no prompt, runs nothing and returns true, and that
      // leads to Restart below.
      mode_ = 0;
    }
  }
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  // False means that the prompt still lacks its expression; the picks are kept and the prompt that
  // follows the pick becomes current.
  if (ExecuteCommand()) Restart();
  else SetCurrentPrompt(GetPromptAfterPick(current_));
  if (app != nullptr) app->EndWaitCursor();
  return true;
}

void CConLine::Run(const std::string& text) {
  lastcommand_ = text;
  if (CGeometryMgr* g = GeometryOf(GetCadView())) g->ExecuteItemCommand(text, kConstructionItems);
}

bool CConLine::ExecuteCommand() {
  CPrompt* p = ModePrompt();
  if (p == nullptr) return true;
  if (!p->HasExpression()) return false;
  // A snap to a point (kind 5 or 6) outranks the prompt in modes 2 and 3: the line or circle then
  // goes through that point and the offset is not used, though an expression must be there all the
  // same.
  const bool snapped = GetSnapKind() == 5 || GetSnapKind() == 6;
  switch (mode_) {
    case 1: Run(ConFromText(pointtext1_, angle_.Expression())); break;
    case 2:
      if (snapped) Run(ConThroughLineText(pointtext1_, linetext_));
      else Run(ConOffsetLineText(linetext_, ConOffsetSide(linedir_, linepoint_, cursor_), lineoffset_.Expression()));
      break;
    default:
      if (snapped) Run(ConThroughCircleText("cen(" + circletext_ + ")", pointtext_));
      else Run(ConOffsetCircleText(circletext_, circleoffset_.Expression()));
      break;
  }
  return true;
}

void CConLine::UpdatePromptFromDrag(CCoord device, int candidate) {
  if (Window() == nullptr) return;
  const CCoord cursor = Window()->DeviceToWorld(device);
  CPrompt* p = ModePrompt();
  if (mode_ == 1) {
    cursor_ = cursor;
    if (p->HasExpression() && p != current_) return;
    if (candidate >= 0 && candidate < tangentcount_) {
      const zsnapangle& t = tangents_[candidate];
      angle_.SetFromAngleSnap(t.angle, t.text, t.kind);
    } else {
      angle_.SetFromPoints(Window(), promptpoint_, cursor);
    }
  } else if (mode_ == 2) {
    // The cursor is stored even when the value is already fixed, because ConOffsetSide takes the
    // side from it.
    cursor_ = cursor;
    if (p->HasExpression() && p != current_) return;
    promptpoint_ = cursor;
    const CCoord foot = RightAngleCorner(linepoint_, cursor, lineangle_);
    lineoffset_.SetFromPoints(Window(), foot, cursor);
  } else if (mode_ == 3) {
    cursor_ = cursor;
    // The offset is signed from the rim: centre (0, 0), radius 5 and a cursor at (6, 8) give 10 -
    // 5 = 5, a cursor at (0, 3) gives -2.
    if (!circleoffset_.HasExpression())
      circleoffset_.SetValue(Window(), std::hypot(cursor.x - centre_.x, cursor.y - centre_.y) - radius_);
  }
}

void CConLine::DrawRubberBand(qb::DeviceContext* dc) {
  CPrompt* p = ModePrompt();
  if (p == nullptr || p->HasExpression()) return;
  DrawConstruction(dc);
}

// Drawing also computes: each mode snaps the cursor and passes it to UpdatePromptFromDrag before
// it draws, so the figure and the label show the value the prompt now holds.
void CConLine::DrawConstruction(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (w == nullptr) return;
  auto px = [w](CCoord p) { return w->WorldToDevice(p); };
  const CCoord cursor = WorldPoint();
  if (mode_ == 1) {
    int chosen = -1;
    CCoord device;
    if (shift_) {
      float angle = 0.0f;
      bool snapped = false;
      device = SnapTangentWithPointText(promptpoint_, DevicePoint(), tangents_, &tangentcount_, kTangents, &angle,
                                        &snapped, &chosen);
    } else {
      device = px(SnapAngleStep(promptpoint_, cursor, false, nullptr));
    }
    UpdatePromptFromDrag(device, chosen);
    DrawDimensionLine(dc, px(promptpoint_), device, &angle_, 1);
    if (chosen >= 0 && !angle_.AltExpression().empty()) DrawLabelAbove(dc, DevicePoint(), angle_.AltExpression());
  } else if (mode_ == 2) {
    const CCoord d = SnapLengthFixedAngle(linepoint_, cursor, lineangle_, nullptr);
    UpdatePromptFromDrag(px(d));
    // Screen angles turn the other way: y runs down.
    DrawExtensionLine(dc, px(cursor_), px(cursor_), -lineangle_);
  } else if (mode_ == 3) {
    const CCoord d = SnapOffsetLength(centre_, cursor, radius_, nullptr);
    UpdatePromptFromDrag(px(d));
    SelectRubberBandPen(dc, 7);
    const float r = std::fabs(w->WorldToDeviceLength(radius_ + circleoffset_.Value()));
    DrawCircle(dc, px(centre_), r, 7);
    RestoreBlackPen(dc);
    DrawOverUnderMarksAuto(dc, px(d), px(centre_));
  }
  if (CPrompt* p = ModePrompt()) DrawRecordLabel(dc, DevicePoint(), p);
}

bool CConLine::AlignToGuides() {
  if (Window() != nullptr && current_ == &angle_ && angle_.IsEditable())
    return SnapToGuides(Window()->WorldToDevice(WorldPoint()), promptpoint_, false);
  return CFreePointPick<CDragPromptTool>::AlignToGuides();
}

// When the offset of a level or upright line has no expression and no point was snapped, a guide
// found by the view is taken as if it were a snapped point. Every path returns true; one that
// leaves early just keeps the pick as it was.
bool CConLine::EndPick() {
  if (!IsSnapOn() || current_ != &lineoffset_ || lineoffset_.HasExpression()) return true;
  if (snapkind_ == 5 || snapkind_ == 6) return true;
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr) return true;
  // Across a level line the offset is a y, across an upright one an x.
  const bool level = std::fabs(std::sin(lineangle_)) < 0.005f;
  if ((GetAlignFlags() & (level ? 0x400 : 0x200)) != 0) return true;
  float value = 0.0f;
  std::vector<char> text(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  const bool found = level ? igetVertAlign(view->GetZView(), &value, aid.get(), text.data())
                           : igetHorizAlign(view->GetZView(), &value, aid.get(), text.data());
  clearmsg();
  if (!found) return true;
  // The command names the guide's point, so the parallel keeps to it; the
  // prompt's offset expression names no point.
  const std::string guide = AlignmentPointText(qb::toutf8(text.data()));
  if (guide.empty()) return true;
  // Only the coordinate across the line comes from the guide: a pick at (30, 12) and a guide at y
  // 10 give (30, 10) for a level line.
  CCoord at = WorldPoint();
  if (level) at.y = aid->point.y;
  else at.x = aid->point.x;
  // Kind 6 makes EndPickStep keep pointtext_ and ExecuteCommand choose the command through a
  // point.
  snapkind_ = 6;
  snappoint_ = at;
  pointfound_ = true;
  pointtext_ = guide;
  return true;
}

// ---------------------------------------------------------------- division

CConDiv::~CConDiv() {
  if (count_.exists()) count_.destroywindow();
  if (label_.exists()) label_.destroywindow();
}

bool CConDiv::CreateControls() {
  // The controls outlive Stop, which only hides them, so a later start finds them here.
  if (count_.exists()) return true;
  CCadView* view = GetCadView();
  qb::desk::Window* bar = barof(view);
  if (bar == nullptr || !bar->exists()) return false;
  const std::string caption = res(21959);
  const int w = textwidth(bar, caption);
  QWidget* l = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, caption, bar->widget());
  if (l == nullptr || !label_.attach(l, bar, 0xFFFF)) return false;
  label_.movewindow(4, 4, w, 16);
  if (!count_.Create(qb::kStyleChild | qb::kStyleVisible, {w + 8, 3, w + 73, 21}, bar, 1206, 1, 0, true))
    return false;
  count_.SetCadView(view);
  count_.SetTool(this);
  return true;
}

bool CConDiv::Start(CCadView* view) {
  Attach(view);
  savedflagbyte_ = GetViewFlagByte();
  SetViewFlagByte(1, savedflagbyte_ != 0);
  SetWindow(view);
  if (!CreateControls()) return false;
  Restart();
  return true;
}

void CConDiv::Stop() {
  ShowPrompts(false);
  CDragTool::Stop();
}

bool CConDiv::CanRestart() { return constructionlayer(GetCadView()); }

void CConDiv::Restart() {
  // A refusal leaves the tool as it was, the stored picks and the shown count included.
  if (!CanRestart()) return;
  if (count_.exists() && !count_.isvisible()) ShowPrompts(true);
  SetMode(0);
  CDragTool::Restart();
  CCadView* view = GetCadView();
  const zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc != nullptr && count_.exists() && doc->divisioncount > 0) count_.settext(std::to_string(doc->divisioncount));
  if (count_.exists()) {
    count_.setfocus();
    count_.setsel(0, -1);
  }
  if (view != nullptr) view->GetViewSelection()->Clear(true);
  SetAppSnapFlags(0xC600);
}

void CConDiv::Suspend(bool on) {
  CDragTool::Suspend(on);
  if (!on) SetMode(mode_);
}

void CConDiv::SetMode(int mode) {
  mode_ = mode;
  // Mode 0 waits for the first pick, 1 means a whole item was picked, 2 waits for the second
  // point.
  SetAppSnapFlags(mode == 2 ? 0x600 : 0xC600);
  ShowStatusPrompt();
}

void CConDiv::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (mode_ == 0) view->SetFrameText(res(21960), 0);
  else if (mode_ == 2) view->SetFrameText(res(22107), 0);
}

void CConDiv::ShowPrompts(bool show) {
  if (!count_.exists()) return;
  CCadView* view = GetCadView();
  if (show && view != nullptr && view->IsInputBlocked()) show = false;
  label_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
  count_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
  if (show) {
    count_.setfocus();
    count_.setsel(0, -1);
  }
}

bool CConDiv::CheckCount(double count) {
  if (IsWholeCount(count)) return true;
  if (CCadView* view = GetCadView()) view->SetFrameText(res(21961), 1);
  return false;
}

void CConDiv::OnValueEntered(float value) {
  if (count_.exists()) count_.setsel(0, -1);
  // The entry only updates the remembered count; the division itself runs from the pick.
  if (!CheckCount(value)) return;
  RememberCount(value);
}

void CConDiv::RememberCount(double count) {
  CCadView* view = GetCadView();
  if (zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr) doc->divisioncount = static_cast<int16_t>(count);
}

bool CConDiv::Divide() {
  if (!count_.exists()) return false;
  // The text goes into the command as typed, before the field reformats it.
  const std::string typed = count_.text();
  CCadView* view = GetCadView();
  int failed = 0;
  const double count = view != nullptr && !typed.empty() ? view->EvaluateReal(typed, &failed) : 0.0;
  if (typed.empty() || failed != 0 || !CheckCount(count)) {
    // 0.5 is never whole, so this call only shows the refusal text. The real count would not do:
    // an empty edit leaves it at 0, which passes as whole.
    if (failed != 0 || typed.empty()) CheckCount(0.5);
    count_.setsel(0, -1);
    return false;
  }
  RememberCount(count);
  lastcommand_ = ConDivideText(from_, to_, typed);
  if (CGeometryMgr* g = GeometryOf(view)) g->ExecuteItemCommand(lastcommand_, kConstructionItems);
  Restart();
  return true;
}

bool CConDiv::EndPickStep() {
  EndPick();
  CCadView* view = GetCadView();
  dropautoalignments(view);
  if (mode_ == 0) {
    const int kind = GetSnapKind();
    if (kind != 0 && kind != 1) {
      from_ = pointtext_.empty() || kind == 7 ? FreePointText(GetSnapPoint(), unitof(view)) : pointtext_;
      SetMode(2);
      return true;
    }
    std::string item = pointtext_;
    zgeomline g{};
    pickeditem(view, Window(), WorldPoint(), pickmode_, &item, &g);
    ResetSnap();
    if (kind == 1) {
      // The item alone is named and to_ stays empty, unlike kind 0, where the item's two ends are
      // named.
      from_ = item;
      to_.clear();
    } else {
      // An item L with count 4 gives "condivide start(L)  end(L)  TIMES 4 type 34".
      from_ = "start(" + item + ")";
      to_ = "end(" + item + ")";
    }
    // The mode is set before Divide, because a successful division ends in Restart, which goes
    // back to mode 0.
    SetMode(1);
    Divide();
    return true;
  }
  if (mode_ == 2) {
    // The point is read before ResetSnap drops the snap it comes from.
    to_ = pointtext_.empty() || GetSnapKind() == 7 ? FreePointText(GetSnapPoint(), unitof(view)) : pointtext_;
    ResetSnap();
    Divide();
  }
  return true;
}
