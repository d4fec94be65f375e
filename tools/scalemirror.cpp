#include "tools/scalemirror.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/propdefaults.h"
#include "core/style/ruledefs.h"
#include "iface/docvars.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "iface/plotstyles.h"
#include "iface/propdefaults.h"
#include "iface/selectionqueries.h"
#include "iface/undo.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "tools/toolpick.h"
#include "ui/common/util/ruletypes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

bool horizontaltexts(CCadView* view) {
  zdimprops props{};
  igetdimpropdefaults(view->GetZDoc(), view->GetZView(), &props);
  clearmsg();
  return props.texthr != 0;
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string ScaleCommandText(const std::string& centre, const std::string& factor) {
  return "group about " + centre + " scale " + factor;
}

bool IsDistinctHandle(CCoord centre, CCoord handle) {
  return !(std::fabs(handle.x - centre.x) <= 0.005f && std::fabs(handle.y - centre.y) <= 0.005f);
}

std::string MirrorLineTypeDefinition(const std::string& definition) {
  // The third blank-separated token, blanks before and between skipped.
  size_t at = 0;
  for (int token = 0; token < 3; ++token) {
    while (at < definition.size() && definition[at] == ' ') ++at;
    if (at >= definition.size()) return definition;
    if (token == 2) break;
    while (at < definition.size() && definition[at] != ' ') ++at;
  }
  std::string out = definition;
  if (out[at] == '-') out.erase(at, 1);
  else out.insert(at, "-");
  return out;
}

std::string SecondPointText(const std::string& p1text, const std::string& p2text, CCoord p1, CCoord p2) {
  if (p2text.empty() || p2text == p1text) {
    double a = std::atan2(p2.y - p1.y, p2.x - p1.x);
    if (a < 0.0) a += 2.0 * kPi;
    const double degrees = a * 180.0 / 3.1415927;
    const double length = std::hypot(p2.x - p1.x, p2.y - p1.y);
    char text[128];
    std::snprintf(text, sizeof text, "at (%f) len (%f)", degrees, length);
    return text;
  }
  return "to " + p2text;
}

std::vector<std::string> DistinctGroups(const std::string& text) {
  std::vector<size_t> opens, closes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') opens.push_back(i);
    else if (text[i] == ')') closes.push_back(i);
  }
  std::vector<std::string> out;
  for (size_t k = 0; k < opens.size() && k < closes.size(); ++k) {
    if (closes[k] < opens[k]) continue;
    const std::string content = text.substr(opens[k] + 1, closes[k] - opens[k] - 1);
    bool seen = false;
    for (const std::string& s : out) seen = seen || s == "(" + content + ")";
    if (!seen) out.push_back("(" + content + ")");
  }
  return out;
}

void ReselectDistinctGroups(const std::string& text, CCadView* view) {
  CViewSelection* selection = view->GetViewSelection();
  selection->Clear(true);
  for (const std::string& g : DistinctGroups(text)) selection->AddFromText(g, nullptr);
  selection->AddFromText(std::string(), nullptr);
  float values[2] = {};
  int dims = 0, texts = 0, specials = 0, sections = 0;
  if (!iisonedimselected(view->GetZDoc(), view->GetZView(), selection->Record(), values, &dims, &texts, &specials,
                         &sections))
    iseldimparallel(view->GetZDoc(), view->GetZView(), selection->Record());
  clearmsg();
  selection->UpdateContentFlags();
}

void MirrorSelectedLineTypes(CCadView* view) {
  float count = 0.0f;
  if (igetirealvar(view->GetZDoc(), "TYPES.NTYPE", &count) == 0) count = 0.0f;
  clearmsg();
  const int n = static_cast<int>(count);
  CGeometryMgr* g = GeometryOf(view);
  for (int i = 1; i <= n; ++i) {
    CViewSelection found;
    found.SetOwner(view);
    igettypefromsel(view->GetZDoc(), view->GetZView(), i + 40, view->GetViewSelection()->Record(), found.Record());
    clearmsg();
    if (found.IsEmpty()) continue;
    zruletexts rule;
    igetruledata(view->GetZDoc(), view->GetZView(), i, &rule);
    clearmsg();
    if (rule.kind < 0 && rule.kind != -9 && rule.kind != -10) {
      zruletexts mirrored = rule;
      mirrored.texta = MirrorLineTypeDefinition(rule.texta);
      const int v = igettcodetobe(view->GetZDoc(), view->GetViewSelection()->Record()->refs, false, i, mirrored);
      clearmsg();
      std::string name = rule.name;
      if (v > i + 40) {
        name += "_mirror";
      } else {
        zruletexts existing;
        igetruledata(view->GetZDoc(), view->GetZView(), v - 40, &existing);
        clearmsg();
        name = existing.name;
        mirrored.kind = existing.kind;
        mirrored.textb = existing.textb, mirrored.common = existing.common;
        mirrored.label = existing.label, mirrored.wname = existing.wname;
      }
      const std::string command =
          BuildNewLineTypeCommand(name, " ", GetRuleTypeKeyword(mirrored.kind), mirrored.texta, mirrored.textb,
                                  mirrored.common, mirrored.label, mirrored.wname, v);
      if (g != nullptr) {
        CKMPlotHint hint(view);
        g->LogCommand(&hint, command);
        hint.ClearHints();
      }
      CSelCommandBuilder builder;
      builder.RunOnSelection(view, &found, "lev 0 lines bezier to type " + std::to_string(v));
    }
    iselect_clear(view->GetZDoc(), view->GetZView(), found.Record(), nullptr);
    clearmsg();
  }
}

// ---------------------------------------------------------------- scale

CScaleTool::~CScaleTool() { FreeDragItems(); }

void CScaleTool::FreeDragItems() {
  if (dragitems_ != nullptr) idelitemlist(&dragitems_);
  dragitems_ = nullptr;
}

bool CScaleTool::Start(CCadView* view) {
  draginfo_.SetView(view);
  Attach(view);
  if (!factorprompt_.Edit().exists()) {
    qb::winpoint pos{0, 0};
    if (!factorprompt_.Create(pos, this, FramePromptBar(view))) return false;
    factorprompt_.Show(qb::kShowHide);
  }
  const bool ok = CDragTool::Start(view);
  awaitstart_ = false;
  return ok;
}

void CScaleTool::Restart() {
  if (!CanTransformSelection(GetCadView())) {
    finished_ = true;
    return;
  }
  FreeDragItems();
  for (PromptState& p : values_) p = PromptState();
  typing_.clear();
  valueat_ = kLength;
  hasstart_ = false;
  awaitstart_ = false;
  SetState(0);
  CDragTool::Restart();
  SetAppSnapFlags(0x600);
}

void CScaleTool::SetState(int state) {
  state_ = state;
  // Typing is taken only while the factor is asked for.
  hasstart_ = state == 2;
  if (state != 2) {
    const int flags = GetAppSnapFlags();
    factorprompt_.Reset(GetCadView());
    if (factorprompt_.State() != 0) factorprompt_.SetState(0);
    SetAppSnapFlags(flags);
  }
  ShowPrompts(state == 2);
  SetAppSnapFlags(state == 2 ? 0x700 : 0x600);
  ShowStatusPrompt();
}

void CScaleTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (state_ == 0) return view->SetFrameText(res(22070), 0);
  if (state_ == 1) return view->SetFrameText(res(22069), 0);
  if (!typing_.empty()) view->SetFrameText(typing_, 0);
}

void CScaleTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyTab) return;
  if (key == qb::kKeyEscape) {
    EraseRubberBand();
    return CDragTool::OnKeyDown(view, key, repeat, flags);
  }
  CLineTool::OnKeyDown(view, key, repeat, flags);
}

void CScaleTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || finished_) return;
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  const bool picked = PickAt(window_, world, &status);
  v->SetFrameText(status, 1);
  iDeleteAutoHorizVert(v->GetZView());
  const bool snapped = picked && (snapkind_ == 5 || snapkind_ == 6);
  const CCoord point = snapped ? snappoint_ : world;
  std::string text = snapped ? pointtext_ : std::string();
  if (text.empty()) {
    const float unit = v->GetUnitScale();
    text = "(" + ValueText(point.x / unit) + "," + ValueText(point.y / unit) + ")";
  }
  if (state_ == 0) {
    centre_ = point;
    centretext_ = text;
    return SetState(1);
  }
  if (state_ == 1) {
    if (!IsDistinctHandle(centre_, point)) {
      v->SetFrameText(res(22100), 1);
      return;
    }
    handle_ = point;
    handletext_ = text;
    SetState(2);
    draginfo_.SetScaleDrag(v->GetViewSelection(), centre_, handle_);
    lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
    return;
  }
  // The factor from the pick: the distances from the fixed point compared.
  const float from = std::hypot(handle_.x - centre_.x, handle_.y - centre_.y);
  const float to = std::hypot(point.x - centre_.x, point.y - centre_.y);
  if (from <= 0.005f) return;
  const float f = std::round(to / from / 0.05f) * 0.05f;
  if (f <= 0.005f) {
    v->SetFrameText(res(22102), 1);
    return;
  }
  RunScale(ValueText(f));
}

void CScaleTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  const bool shown = show && state_ == 2 && (view == nullptr || !view->IsInputBlocked());
  factorprompt_.Show(shown ? qb::kShowNormal : qb::kShowHide);
}

void CScaleTool::AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) {
  (void)mouseflags;
  if (prompt != &factorprompt_) return;
  ctrlenter_ = false;
  const std::string typed = prompt->EditText();
  const int flags = GetAppSnapFlags();
  if (prompt->State() != 0) prompt->SetState(0);
  SetAppSnapFlags(flags);
  EnterValue(typed);
}

bool CScaleTool::EnterValue(const std::string& text, bool ctrl) {
  (void)ctrl;
  CCadView* view = GetCadView();
  if (view == nullptr || state_ != 2) return false;
  int failed = 0;
  const float value = view->EvaluateReal(text, &failed);
  if (failed != 0 || text.empty()) {
    clearmsg();
    view->SetFrameText(res(21466), 0);
    return false;
  }
  typing_.clear();
  if (value <= 0.005f) {
    view->SetFrameText(res(22102), 1);
    return false;
  }
  EraseRubberBand();
  return RunScale(text);
}

bool CScaleTool::RunScale(const std::string& factor) {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  std::string text = ScaleCommandText(centretext_, factor);
  CSelCommandBuilder builder;
  bool pickedup = false;
  if (HasItemReferences(factor) && builder.IsTooLong(view, text, 1)) {
    RunPickup(view, "PICKUP STRETCH " + factor + " 1");
    text = ScaleCommandText(centretext_, "#pickupsx");
    pickedup = true;
  }
  const int result =
      builder.RunTransform(view, text, nullptr, 1, -1, 0, nullptr, true, true, !pickedup, true, nullptr, true);
  if (result == -1) ReportSelectionTooLong(view, pickedup);
  FreeDragItems();
  finished_ = true;
  return true;
}

void CScaleTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (state_ != 2 || window_ == nullptr) return;
  if (!IsDrawn()) {
    cursor_ = world_;
    const float from = std::hypot(handle_.x - centre_.x, handle_.y - centre_.y);
    const float to = std::hypot(cursor_.x - centre_.x, cursor_.y - centre_.y);
    factor_ = from > 0.005f ? std::round(to / from / 0.05f) * 0.05f : 1.0f;
    // The cursor moved onto the factor's step along its own direction.
    if (to > 0.005f) {
      const float k = factor_ * from / to;
      cursor_ = CCoord(centre_.x + (cursor_.x - centre_.x) * k, centre_.y + (cursor_.y - centre_.y) * k);
    }
  }
  CCadView* view = GetCadView();
  const CCoord at = window_->WorldToDevice(cursor_);
  DrawLabelAbove(dc, at, ValueText(factor_));
  if (factorprompt_.Edit().exists() && factorprompt_.State() != 1 && typing_.empty()) {
    factorprompt_.SetValue(window_, factor_);
    factorprompt_.UpdateDisplay(nullptr);
  }
  if (factor_ <= 0.005f) {
    if (view != nullptr) view->SetFrameText(res(22102), 1);
    return;
  }
  if (std::hypot(cursor_.x - lastdrawn_.x, cursor_.y - lastdrawn_.y) > 0.005f) {
    FreeDragItems();
    dragitems_ = draginfo_.GetDragItems(cursor_);
    lastdrawn_ = cursor_;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (dragitems_ != nullptr) window_->DrawHints(dc, dragitems_, false);
  RestoreBlackPen(dc);
}

// ---------------------------------------------------------------- mirror

bool CMirrorLineTool::Start(CCadView* view) { return CDragTool::Start(view); }

void CMirrorLineTool::ClearToolFlags() {
  if (CCadView* view = GetCadView()) view->SetToolFlag(0);
}

void CMirrorLineTool::Restart() {
  ClearToolFlags();
  if (!CanTransformSelection(GetCadView())) {
    SetMode(2);
    return;
  }
  SetMode(0);
  pointcount_ = 0;
  pickmode_ = 1;
  CDragTool::Restart();
  SetAppSnapFlags(0xA600);
}

void CMirrorLineTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  if (!on) SetMode(mode_);
}

void CMirrorLineTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || mode_ == 2) return;
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  mouseflags_ = flags;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  if (!PickAt(window_, world, &status) || pointtext_.empty()) {
    v->SetFrameText(status, 1);
    return;
  }
  linetext_ = pointtext_;
  RunMirror();
  SetMode(2);
}

bool CMirrorLineTool::RunMirror() {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  std::string text = "group aboutline " + linetext_;
  if (horizontaltexts(view)) text += " HORIZ";
  CSelCommandBuilder builder;
  const int section = GetId() == 25733 ? 2 : 1;
  const int result = builder.RunTransform(view, text, nullptr, section, -1, 0, nullptr, true, true, true, true, nullptr,
                                          true);
  if (result == -1) {
    ReportSelectionTooLong(view, false);
    return false;
  }
  MirrorSelectedLineTypes(view);
  if (CGeometryMgr* g = GeometryOf(view)) {
    CKMPlotHint hint(view);
    g->EndUndo(&hint);
    hint.ClearHints();
  }
  return true;
}

void CCopyMirrorLineTool::Restart() {
  CMirrorLineTool::Restart();
  p1text_.clear();
  p2text_.clear();
}

void CCopyMirrorLineTool::ClearToolFlags() {
  if (copy_)
    if (CCadView* view = GetCadView()) view->SetToolFlag(1);
}

void CCopyMirrorLineTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyControl) {
    copy_ = true;
    return;
  }
  if (key == qb::kKeyEscape) return CDragTool::OnKeyDown(view, key, repeat, flags);
}

void CCopyMirrorLineTool::OnKeyUp(CCadView*, uint32_t key, uint32_t, uint32_t) {
  if (key == qb::kKeyControl) copy_ = false;
}

CCoord CCopyMirrorLineTool::GetConstrainedPoint(bool shift) const {
  CCoord p = device_;
  if (!shift) return p;
  if (std::fabs(p.y - p1device_.y) > std::fabs(p.x - p1device_.x)) p.x = p1device_.x;
  else p.y = p1device_.y;
  return p;
}

void CCopyMirrorLineTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || mode_ == 2) return;
  v->SetFrameText(std::string(), 1);
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  shift_ = (flags & qb::kModShift) != 0;
  ctrl_ = (flags & qb::kModControl) != 0;
  copy_ = copy_ || ctrl_;
  mouseflags_ = flags;
  device_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  const float unit = v->GetUnitScale();
  const CCoord world = window_->DeviceToWorld(device_);
  std::string status;
  if (mode_ == 0) {
    const bool picked = PickAt(window_, world, &status);
    v->SetFrameText(status, 1);
    if (picked && (snapkind_ == 0 || snapkind_ == 2) && !pointtext_.empty()) {
      linetext_ = pointtext_;
      RunMirror();
      SetMode(2);
      return;
    }
    // A point or an empty place: the first of two points.
    linetext_ = pointtext_;
    p1text_ = picked && (snapkind_ == 5 || snapkind_ == 6) ? pointtext_ : std::string();
    p1device_ = device_;
    const CCoord at = picked && (snapkind_ == 5 || snapkind_ == 6) ? snappoint_ : world;
    p1_ = CCoord(at.x / unit, at.y / unit);
    SetMode(1);
    return;
  }
  const bool picked = PickAt(window_, window_->DeviceToWorld(GetConstrainedPoint(shift_)), &status);
  v->SetFrameText(status, 1);
  p2text_ = picked && (snapkind_ == 5 || snapkind_ == 6) && !shift_ ? pointtext_ : std::string();
  const CCoord at = p2text_.empty() ? window_->DeviceToWorld(GetConstrainedPoint(shift_)) : snappoint_;
  p2_ = CCoord(at.x / unit, at.y / unit);
  pointcount_ = 1;
  RunMirror();
  SetMode(2);
}

void CCopyMirrorLineTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (mode_ != 1 || pointcount_ != 0) return;
  SelectRubberBandPen(dc, 2);
  DrawBandLine(dc, p1device_, GetConstrainedPoint(shift_), 2);
  RestoreBlackPen(dc);
}

bool CCopyMirrorLineTool::RunMirror() {
  CCadView* view = GetCadView();
  CGeometryMgr* g = GeometryOf(view);
  if (view == nullptr || g == nullptr) return false;
  ClearToolFlags();
  const int keep = copy_ ? 2 : 1;
  const bool twopoint = mode_ == 1;
  CKMPlotHint hint(view);
  CViewSelection* selection = view->GetViewSelection();
  if (twopoint) {
    g->BeginUndo(&hint);
    std::string kept;
    selection->GetText(&kept);
    selection->Clear(true);
    if (p1text_.empty()) MoveToPoint(CCoord(p1_.x * view->GetUnitScale(), p1_.y * view->GetUnitScale()));
    else MoveToText(p1text_);
    const std::string ref = g->NextItemReference(0);
    g->LogCommand(&hint, SecondPointText(p1text_, p2text_, p1_, p2_) + " ITEMREF " + ref);
    selection->Clear(false);
    selection->SetFromText(kept, nullptr);
    linetext_ = ref;
    isetUndoSelection(view->GetZDoc(), selection->Record());
    clearmsg();
  }
  std::string text = "group aboutline " + linetext_;
  if (horizontaltexts(view)) text += " HORIZ";
  CSelCommandBuilder builder;
  int result = 0;
  if (twopoint) {
    result = builder.RunTransform(view, text, nullptr, keep, -1, 0, nullptr, !copy_, true, false, false, nullptr, true);
  } else {
    std::string seltext;
    selection->GetText(&seltext);
    ReselectDistinctGroups(seltext, view);
    result = builder.RunTransform(view, text, nullptr, keep, -1, 0, nullptr, !copy_, true, true, true, nullptr, true);
  }
  if (result == -1) {
    if (twopoint) {
      // The temporary line goes with its bracket: the design as it was and
      // the next command not merged into this step.
      g->EndUndo(&hint);
      hint.ClearHints();
      if (CKMView* k = view->GetView()) k->Undo(false, false);
    }
    ReportSelectionTooLong(view, false);
    pointcount_ = 0;
    linetext_.clear();
    return false;
  }
  MirrorSelectedLineTypes(view);
  if (twopoint) {
    if (!linetext_.empty()) g->LogCommand(&hint, "del " + linetext_ + " group");
    g->EndUndo(&hint);
  }
  hint.ClearHints();
  pointcount_ = 0;
  linetext_.clear();
  return true;
}
