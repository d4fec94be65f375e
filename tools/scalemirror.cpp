/*
 * Turns clicks and typed values into command texts that scale or mirror the view's selection, and
 * runs them through a selection command builder. Scaling steps through three states: fixed point,
 * handle, then a factor that is dragged or typed. Mirroring runs as soon as a line is picked; the
 * copying variant also accepts two points, between which it creates a temporary line that is
 * deleted again within the same undo step. After a successful mirror the lines then selected are
 * moved to line types with mirrored definitions, so that step relies on the selection the
 * transform leaves behind.
 */
#include "tools/scalemirror.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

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

// Both mirror commands append " HORIZ" when this default is nonzero. Messages left by the query
// are cleared here, so they do not show up in a later call.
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

// The factor is measured against the distance between these two points, so they must not coincide.
// One axis is enough: from (10, 10), a handle at (10.02, 10) passes and one at (10.004, 10.004)
// does not.
bool IsDistinctHandle(CCoord centre, CCoord handle) {
  return !(std::fabs(handle.x - centre.x) <= 0.005f && std::fabs(handle.y - centre.y) <= 0.005f);
}

// "a b 3 c" becomes "a b -3 c", and a second call gives "a b 3 c" back. The rest of the text,
// spacing included, is kept.
std::string MirrorLineTypeDefinition(const std::string& definition) {
  // The third blank-separated token, blanks before and between skipped.
  size_t at = 0;
  for (int token = 0; token < 3; ++token) {
    while (at < definition.size() && definition[at] == ' ') ++at;
    // With fewer than three tokens there is no sign to change and the text is returned as it came.
    // The check also keeps the index valid for the edit below.
    if (at >= definition.size()) return definition;
    // The loop must stop on the first character of the third token, since that is where the minus
    // sign is added or removed.
    if (token == 2) break;
    while (at < definition.size() && definition[at] != ' ') ++at;
  }
  std::string out = definition;
  if (out[at] == '-') out.erase(at, 1);
  else out.insert(at, "-");
  return out;
}

// From (0, 0) to (3, 4) without a usable text the result is an angle of about 53.13 degrees and a
// length of 5. Both points must be in the same units, as the length goes into the command
// unchanged.
std::string SecondPointText(const std::string& p1text, const std::string& p2text, CCoord p1, CCoord p2) {
  // Two equal texts would describe a line from a point to itself, so the clicked coordinates
  // decide instead.
  if (p2text.empty() || p2text == p1text) {
    double a = std::atan2(p2.y - p1.y, p2.x - p1.x);
    // atan2 gives negative angles for points below the first one; a full turn is added, so that
    // (0, 0) to (0, -5) is written as about 270 and not -90.
    if (a < 0.0) a += 2.0 * kPi;
    const double degrees = a * 180.0 / 3.1415927;
    const double length = std::hypot(p2.x - p1.x, p2.y - p1.y);
    char text[128];
    std::snprintf(text, sizeof text, "at (%f) len (%f)", degrees, length);
    return text;
  }
  return "to " + p2text;
}

// The first "(" is paired with the first ")", the second with the second and so on, without
// counting depth, so the groups are expected to be flat. "(A) x (B) (A)" gives "(A)" and "(B)";
// text outside brackets is dropped, and a text without brackets gives an empty list.
std::vector<std::string> DistinctGroups(const std::string& text) {
  std::vector<size_t> opens, closes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') opens.push_back(i);
    else if (text[i] == ')') closes.push_back(i);
  }
  std::vector<std::string> out;
  for (size_t k = 0; k < opens.size() && k < closes.size(); ++k) {
    // A closing bracket ahead of its partner, as in ")(", encloses nothing. Without this test the
    // unsigned length below would wrap round to a huge value.
    if (closes[k] < opens[k]) continue;
    const std::string content = text.substr(opens[k] + 1, closes[k] - opens[k] - 1);
    bool seen = false;
    for (const std::string& s : out) seen = seen || s == "(" + content + ")";
    if (!seen) out.push_back("(" + content + ")");
  }
  return out;
}

// The text has to be a separate copy taken beforehand, because the selection is emptied before the
// text is read.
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

// Works in three passes: gather the selected lines of each type, retype them type by type, then
// clear the gathered selections. Types are numbered from 1 here, while the selection query and the
// "to type" command use that number plus 40, so type 3 is code 43.
void MirrorSelectedLineTypes(CCadView* view) {
  float count = 0.0f;
  // If the number of types cannot be read it counts as zero, and the loops below do nothing.
  if (igetirealvar(view->GetZDoc(), "TYPES.NTYPE", &count) == 0) count = 0.0f;
  clearmsg();
  const int n = static_cast<int>(count);
  CGeometryMgr* g = GeometryOf(view);
  // Every type's lines are gathered before any is retyped: a line given a
  // later type here must not be mirrored back when that type's turn comes.
  std::vector<std::unique_ptr<CViewSelection>> byType;
  for (int i = 1; i <= n; ++i) {
    byType.push_back(std::make_unique<CViewSelection>());
    byType.back()->SetOwner(view);
    igettypefromsel(view->GetZDoc(), view->GetZView(), i + 40, view->GetViewSelection()->Record(),
                    byType.back()->Record());
    clearmsg();
  }
  for (int i = 1; i <= n; ++i) {
    CViewSelection& found = *byType[static_cast<size_t>(i - 1)];
    if (found.IsEmpty()) continue;
    zruletexts rule;
    igetruledata(view->GetZDoc(), view->GetZView(), i, &rule);
    clearmsg();
    // Only negative kinds other than -9 and -10 are mirrored; lines of the remaining types keep
    // the type they have.
    if (rule.kind < 0 && rule.kind != -9 && rule.kind != -10) {
      zruletexts mirrored = rule;
      mirrored.texta = MirrorLineTypeDefinition(rule.texta);
      const int v = igettcodetobe(view->GetZDoc(), view->GetViewSelection()->Record()->refs, false, i, mirrored);
      clearmsg();
      std::string name = rule.name;
      // A code above this type's own is handled as a new type, named after the original with
      // "_mirror" added. Otherwise the code belongs to a type already defined, whose name, kind
      // and other texts are read back so that the command repeats them. For type 3 (code 43), 46
      // takes the first way and 41 reads type 1.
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
      // Runs on the gathered lines of this one type and not on the view's whole selection, which
      // may hold lines of several types.
      builder.RunOnSelection(view, &found, "lev 0 lines bezier to type " + std::to_string(v));
    }
  }
  // Covers the types skipped above too, since the early exits in the second pass leave their
  // records untouched.
  for (std::unique_ptr<CViewSelection>& found : byType) {
    iselect_clear(view->GetZDoc(), view->GetZView(), found->Record(), nullptr);
    clearmsg();
  }
}

// ---------------------------------------------------------------- scale

CScaleTool::~CScaleTool() { FreeDragItems(); }

// May be called at any time and repeatedly: the pointer is null afterwards, and a null list is
// skipped.
void CScaleTool::FreeDragItems() {
  if (dragitems_ != nullptr) idelitemlist(&dragitems_);
  dragitems_ = nullptr;
}

bool CScaleTool::Start(CCadView* view) {
  draginfo_.SetView(view);
  return CDragPromptTool::Start(view);
}

// Both guards make a repeated call harmless: the prompt is created once and added once. It starts
// hidden, because the factor is not asked for until both points are known.
bool CScaleTool::Initialize() {
  if (!factorprompt_.Edit().exists()) {
    qb::winpoint pos{0, 0};
    if (!factorprompt_.Create(pos, this, FramePromptBar(GetCadView()))) return false;
    factorprompt_.Show(qb::kShowHide);
  }
  if (prompts_.empty()) AddPrompt(&factorprompt_);
  return true;
}

void CScaleTool::Restart() {
  // With nothing to transform the tool reports itself finished at once instead of asking for
  // points.
  if (!CanTransformSelection(GetCadView())) {
    finished_ = true;
    return;
  }
  FreeDragItems();
  SetState(0);
  CDragPromptTool::Restart();
  // Set again after the base restart, so that the flags for picking a point hold whatever that
  // restart did to them.
  SetAppSnapFlags(0x600);
}

void CScaleTool::Stop() {
  factorprompt_.Show(qb::kShowHide);
  CDragPromptTool::Stop();
}

void CScaleTool::Suspend(bool on) {
  CDragPromptTool::Suspend(on);
  // The state is applied again to bring back its prompt, snap flags and status text; the points
  // picked so far are kept.
  if (!on) SetState(state_);
}

// State 0 waits for the fixed point, 1 for the handle and 2 for the factor. The member must be set
// before the calls below, as showing the prompts and the status text both read it.
void CScaleTool::SetState(int state) {
  state_ = state;
  const bool asking = state == 2;
  ShowPrompts(asking);
  EnablePrompts(asking);
  SetAppSnapFlags(asking ? 0x700 : 0x600);
  ShowStatusPrompt();
}

void CScaleTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  // A request to show is ignored outside state 2 or while the view's input is blocked, so callers
  // need not check either.
  const bool shown = show && state_ == 2 && (view == nullptr || !view->IsInputBlocked());
  factorprompt_.Show(shown ? qb::kShowNormal : qb::kShowHide);
}

// In state 2 nothing is written and the bar keeps its text, which may be the warning about too
// small a factor.
void CScaleTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (state_ == 0) return view->SetFrameText(res(22070), 0);
  if (state_ == 1) return view->SetFrameText(res(22069), 0);
}

// A pick of snap kind 5 or 6 is named by its own text when it has one. Otherwise the world
// coordinates are divided by the unit scale: at 25.4, an x of 50.8 is written as 2. A scale that
// is not positive is replaced by 1 to avoid dividing by zero.
std::string CScaleTool::PickedPointText() {
  if ((GetSnapKind() == 5 || GetSnapKind() == 6) && !PointText().empty()) return PointText();
  CCadView* view = GetCadView();
  const float unit = view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  const CCoord p = GetSnapPoint();
  return "(" + ValueText(p.x / unit) + "," + ValueText(p.y / unit) + ")";
}

// Each accepted click stores a point with its text and moves one state on. Once the factor is
// being asked for, clicks are left to the base class.
bool CScaleTool::EndPickStep() {
  CCadView* view = GetCadView();
  if (Window() == nullptr && view != nullptr) SetWindow(view);
  if (view != nullptr) iDeleteAutoHorizVert(view->GetZView());
  if (state_ == 0) {
    centre_ = GetSnapPoint();
    centretext_ = PickedPointText();
    factorprompt_.SetBasePoint(centre_, centretext_);
    SetState(1);
    ClearPickRecord();
    return true;
  }
  if (state_ == 1) {
    const CCoord handle = GetSnapPoint();
    // A handle too close to the fixed point is refused with a message; the state stays 1, so the
    // next click tries again.
    if (!IsDistinctHandle(centre_, handle)) {
      if (view != nullptr) view->SetFrameText(res(22100), 1);
      ClearPickRecord();
      return true;
    }
    handle_ = handle;
    handletext_ = PickedPointText();
    // The state changes before the prompt is activated further down, because the prompt is hidden
    // and disabled until state 2.
    SetState(2);
    draginfo_.SetScaleDrag(view != nullptr ? view->GetViewSelection() : nullptr, centre_, handle_);
    // A place far from any likely cursor position, so that the first redraw sees a large move and
    // fetches the drag items.
    lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
    factorprompt_.SetReferencePoint(handle_, handletext_);
    ClearPickRecord();
    if (CPrompt* p = GetCurrentPrompt()) p->Activate();
    return true;
  }
  return CDragPromptTool::EndPickStep();
}

// Returns false while the tool should go on asking. Once the command has been handed over the tool
// is finished, even if the selection text proved too long, which is then reported.
bool CScaleTool::ExecuteCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr || CountPromptsWithValue() == 0) return false;
  const std::string factor = factorprompt_.Expression();
  // A factor that would collapse or turn the items over is refused here as
  // the drag refuses it.
  int failed = 0;
  const float value = view->EvaluateReal(factor, &failed);
  clearmsg();
  // Only a factor that could be evaluated is judged here: "0" or "-1" is refused and the prompt
  // emptied, while an expression that fails to evaluate goes on to the command as it is.
  if (failed == 0 && value <= 0.005f) {
    view->SetFrameText(res(22102), 1);
    factorprompt_.SetExpression(std::string());
    return false;
  }
  EraseRubberBand();
  std::string text = ScaleCommandText(centretext_, factor);
  CSelCommandBuilder builder;
  bool pickedup = false;
  // A factor with item references can make the command too long. It is then stored by a separate
  // pickup command, and the scale text names it as "#pickupsx" instead.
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

// If the edit differs from the value the drag shows, the prompt is switched to state 1 first, so
// that the base class takes the edited text. The snap flags are saved around the switch and put
// back.
void CScaleTool::AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) {
  if (prompt == nullptr || state_ != 2) return;
  std::string shown = prompt->DisplayText();
  // Leading blanks are only padding and must not count as a difference. For a text of blanks alone
  // the search finds nothing and the whole text is erased.
  shown.erase(0, shown.find_first_not_of(' '));
  if (prompt->State() == 0 && prompt->EditText() != shown) {
    const int flags = GetAppSnapFlags();
    prompt->SetState(1);
    SetAppSnapFlags(flags);
  }
  CDragPromptTool::AcceptPromptInput(prompt, mouseflags);
}

// Takes the same route as a user typing the value and pressing Enter, so the checks on the factor
// apply here too.
bool CScaleTool::EnterValue(const std::string& text) {
  if (state_ != 2 || !factorprompt_.Edit().exists()) return false;
  if (current_ != &factorprompt_) SetCurrentPrompt(&factorprompt_);
  factorprompt_.Edit().settext(text);
  factorprompt_.OnKey(qb::kKeyReturn, 1, 0);
  return finished_;
}

void CScaleTool::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (state_ != 2 || w == nullptr) return;
  // While the band is on screen the stored points are reused, so a repeated call draws the same
  // figure at the same place. New values are taken only for a fresh band.
  if (!IsDrawn()) {
    // The factor in steps of 0.05: the cursor's share of the handle's
    // distance along the handle's direction. Without that snap the cursor
    // itself gives the factor.
    const CCoord a = w->WorldToDevice(centre_), h = w->WorldToDevice(handle_), c = DevicePoint();
    bool stepped = false;
    snapped_ = SnapRadiusPercent(a, h, c, nullptr, &stepped);
    if (!stepped) snapped_ = c;
    cursorworld_ = w->DeviceToWorld(snapped_);
    if (!factorprompt_.HasExpression() || current_ == &factorprompt_) {
      factorprompt_.SetFromPoints(w, handle_, cursorworld_);
      // What the user is typing stays in the edit.
      if (factorprompt_.State() != 1) factorprompt_.UpdateDisplay(nullptr);
    }
  }
  DrawLabelAbove(dc, snapped_, factorprompt_.DisplayText());
  // Too small a factor still gets its label but no items, and the status bar tells why.
  if (factorprompt_.Value() <= 0.005f) {
    if (CCadView* view = GetCadView()) view->SetFrameText(res(22102), 1);
    return;
  }
  // The drag items are built again only after the cursor has moved more than 0.005 in world units;
  // a smaller move reuses the list.
  if (std::hypot(cursorworld_.x - lastdrawn_.x, cursorworld_.y - lastdrawn_.y) > 0.005f) {
    FreeDragItems();
    dragitems_ = draginfo_.GetDragItems(cursorworld_);
    lastdrawn_ = cursorworld_;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (dragitems_ != nullptr) w->DrawHints(dc, dragitems_, false);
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
    // Mode 2 means done: the tool counts as finished without a click. Mode 0 waits for a line or
    // first point, and mode 1 for the second point.
    SetMode(2);
    return;
  }
  SetMode(0);
  pointcount_ = 0;
  // Lines and construction lines, either an axis.
  pickmode_ = 0;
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
  // A miss shows the pick's status and leaves the mode at 0, so the user can click again.
  if (!PickAt(window_, world, &status) || pointtext_.empty()) {
    v->SetFrameText(status, 1);
    return;
  }
  linetext_ = PickedLineText();
  RunMirror();
  SetMode(2);
}

std::string CMirrorLineTool::PickedLineText() const {
  // The mirror line is the picked item itself: the pick's text names the
  // end nearer the click, which the core takes for a point, not a line.
  return !itemtext_.empty() ? itemtext_ : pointtext_;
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
  // Nothing is retyped after this failure: the selection still holds the lines that were to be
  // mirrored.
  if (result == -1) {
    ReportSelectionTooLong(view, false);
    return false;
  }
  // Done before the undo step is ended below, so that the new line types belong to the same step
  // as the mirror.
  MirrorSelectedLineTypes(view);
  if (CGeometryMgr* g = GeometryOf(view)) {
    CKMPlotHint hint(view);
    g->EndUndo(&hint);
    hint.ClearHints();
  }
  return true;
}

// The copy switch is not reset here: a copy asked for through Ctrl or SetCopy survives a restart.
void CCopyMirrorLineTool::Restart() {
  CMirrorLineTool::Restart();
  p1text_.clear();
  p2text_.clear();
}

// Sets the flag to 1 for a copy. Without one the flag stays as it is, since the base version,
// which writes 0, is not called.
void CCopyMirrorLineTool::ClearToolFlags() {
  if (copy_)
    if (CCadView* view = GetCadView()) view->SetToolFlag(1);
}

// Ctrl switches to copying and changes the cursor at once, without waiting for a mouse move. Apart
// from Esc, other keys are dropped while this tool runs.
void CCopyMirrorLineTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyControl) {
    copy_ = true;
    qb::desk::setcursor(qb::desk::Cursor::load(12541));
    return;
  }
  if (key == qb::kKeyEscape) return CDragTool::OnKeyDown(view, key, repeat, flags);
}

void CCopyMirrorLineTool::OnKeyUp(CCadView*, uint32_t key, uint32_t, uint32_t) {
  if (key != qb::kKeyControl) return;
  copy_ = false;
  qb::desk::setcursor(qb::desk::Cursor::load(194));
}

bool CCopyMirrorLineTool::OnSetCursor(CCadView* view, int hittest, uint32_t) {
  // The cursor tells a copy from a plain mirror; the view never sets its own.
  if (hittest == qb::kHitClient && view != nullptr && view == GetCadView())
    qb::desk::setcursor(qb::desk::Cursor::load(copy_ ? 12541 : 194));
  return true;
}

void CCopyMirrorLineTool::ShowStatusPrompt() {
  if (mode_ != 0) return;
  CCadView* view = GetCadView();
  // Number 103 of the shared string table is the locale reminder's, so the
  // tool keeps its prompt itself.
  if (view != nullptr) view->SetFrameText("选择线、辅助线，或者两个点（按住Ctrl以复制镜像）", 0);
}

void CCopyMirrorLineTool::DrawLineEndsHook(qb::DeviceContext* dc, CCoord start, CCoord end) {
  if (mode_ != 0 || dc == nullptr) return;
  // Its direction in the window's own pixels, whose y axis points down.
  const float angle = std::atan2(end.y - start.y, end.x - start.x);
  SelectRubberBandPen(dc, 2);
  DrawExtensionLine(dc, start, end, angle);
  RestoreBlackPen(dc);
}

// With Shift the point is moved onto the horizontal or vertical through the first click, whichever
// is nearer, in window pixels. From (100, 100), a cursor at (130, 108) becomes (130, 100); equal
// distances give the horizontal.
CCoord CCopyMirrorLineTool::GetConstrainedPoint(bool shift) const {
  CCoord p = device_;
  if (!shift) return p;
  if (std::fabs(p.y - p1device_.y) > std::fabs(p.x - p1device_.x)) p.x = p1device_.x;
  else p.y = p1device_.y;
  return p;
}

// A click on a line mirrors straight away; any other first click stores a point and waits for the
// second. A failed pick is no error here, as an empty place is a valid point.
void CCopyMirrorLineTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || mode_ == 2) return;
  v->SetFrameText(std::string(), 1);
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  shift_ = (flags & qb::kModShift) != 0;
  ctrl_ = (flags & qb::kModControl) != 0;
  // Ctrl held at either click is enough for a copy, even if its key press never reached the tool.
  copy_ = copy_ || ctrl_;
  ClearViewSnapText();
  mouseflags_ = flags;
  device_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  const float unit = v->GetUnitScale();
  const CCoord world = window_->DeviceToWorld(device_);
  std::string status;
  if (mode_ == 0) {
    const bool picked = PickAt(window_, world, &status);
    v->SetFrameText(status, 1);
    if (picked && (snapkind_ == 0 || snapkind_ == 2) && !pointtext_.empty()) {
      linetext_ = PickedLineText();
      RunMirror();
      SetMode(2);
      return;
    }
    // A point or an empty place: the first of two points.
    linetext_ = pointtext_;
    p1text_ = picked && (snapkind_ == 5 || snapkind_ == 6) ? pointtext_ : std::string();
    p1device_ = device_;
    const CCoord at = picked && (snapkind_ == 5 || snapkind_ == 6) ? snappoint_ : world;
    // Kept in user units, as the line command expects them; RunMirror multiplies by the unit scale
    // again to move to the point.
    p1_ = CCoord(at.x / unit, at.y / unit);
    SetMode(1);
    // The band from the first point shows at once, not on the next move.
    DrawViewSnapPoint(false);
    OnMouseMove(v, flags, x, y);
    return;
  }
  const bool picked = PickAt(window_, window_->DeviceToWorld(GetConstrainedPoint(shift_)), &status);
  v->SetFrameText(status, 1);
  // With Shift the name of a snapped point is not used, because its place could tilt the axis off
  // the horizontal or vertical.
  p2text_ = picked && (snapkind_ == 5 || snapkind_ == 6) && !shift_ ? pointtext_ : std::string();
  const CCoord at = p2text_.empty() ? window_->DeviceToWorld(GetConstrainedPoint(shift_)) : snappoint_;
  p2_ = CCoord(at.x / unit, at.y / unit);
  // Ends the rubber band, which is drawn only while this count is 0. The mode has to stay 1 until
  // RunMirror returns, since that is how it recognises two points.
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

// For two points the axis must first exist as an item: a temporary line is created under a
// reference reserved beforehand, used by the mirror command and deleted at the end. One undo
// bracket encloses all of it, so a single undo removes everything.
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
    // The selection is saved as text and emptied while the temporary line is made, then restored,
    // so that the mirror acts on the user's items and not on the axis.
    selection->GetText(&kept);
    selection->Clear(true);
    if (p1text_.empty()) MoveToPoint(CCoord(p1_.x * view->GetUnitScale(), p1_.y * view->GetUnitScale()));
    else MoveToText(p1text_);
    // Asked for before the line is logged, because the command itself carries the reference and
    // the later texts find the line by it.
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
    result = builder.RunTransform(view, text, nullptr, keep, -1, 0, nullptr, true, true, false, false, nullptr, true);
  } else {
    // For a picked line the selection is rebuilt from a copy of its own text, so that a group
    // listed twice is selected once.
    std::string seltext;
    selection->GetText(&seltext);
    ReselectDistinctGroups(seltext, view);
    result = builder.RunTransform(view, text, nullptr, keep, -1, 0, nullptr, true, true, true, true, nullptr, true);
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
  // The run left the mirrored copies selected: they take the mirrored line
  // types, the originals keep theirs.
  MirrorSelectedLineTypes(view);
  if (twopoint) {
    // The axis goes last, after the mirror and the retyping, but still inside the bracket.
    if (!linetext_.empty()) g->LogCommand(&hint, "del " + linetext_ + " group");
    g->EndUndo(&hint);
  }
  hint.ClearHints();
  pointcount_ = 0;
  linetext_.clear();
  return true;
}
