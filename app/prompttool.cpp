// The tools that take typed values beside their picks: the prompts in Tab
// order, the current prompt with the keyboard focus, and one more step in
// the pick cycle, where a pick is offered to the current prompt before the
// tool tries to finish its action.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/model/view.h"
#include "platform/base/codepage.h"

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/prompts.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"
#include "ui/param/keypad.h"

namespace {

void dropautoalignments(CCadView* view) {
  if (view == nullptr) return;
  zitem* lines = iDeleteAutoHorizVert(view->GetZView());
  if (lines == nullptr) return;
  idelitemlist(&lines);
  view->Invalidate(false);
}

}  // namespace

CPrompt* CDragPromptTool::GetCurrentPrompt() {
  if (current_ == nullptr) SetCurrentPrompt(GetFirstPrompt());
  return current_;
}

int CDragPromptTool::CountPromptsWithValue() {
  return static_cast<int>(std::count_if(prompts_.begin(), prompts_.end(), [](CPrompt* p) { return p->HasExpression(); }));
}

CPrompt* CDragPromptTool::GetNextPrompt(CPrompt* prompt) {
  if (prompts_.empty()) return nullptr;
  if (prompt == nullptr) return prompts_.front();
  const auto it = std::find(prompts_.begin(), prompts_.end(), prompt);
  if (it == prompts_.end()) throw std::invalid_argument("prompt not in the tool's list");
  return std::next(it) == prompts_.end() ? prompts_.front() : *std::next(it);
}

CPrompt* CDragPromptTool::GetPreviousPrompt(CPrompt* prompt) {
  if (prompts_.empty()) return nullptr;
  if (prompt == nullptr) return prompts_.back();
  const auto it = std::find(prompts_.begin(), prompts_.end(), prompt);
  if (it == prompts_.end()) throw std::invalid_argument("prompt not in the tool's list");
  return it == prompts_.begin() ? prompts_.back() : *std::prev(it);
}

void CDragPromptTool::SetCurrentPrompt(CPrompt* prompt) {
  EraseRubberBand();
  ClearPickRecord();
  current_ = prompt;
  if (prompt == nullptr) return;
  prompt->Activate();
  prompt->UpdateSnapMode();
}

void CDragPromptTool::ChangeCurrentPrompt(CPrompt* prompt) {
  EraseRubberBand();
  if (current_ != nullptr && current_->HasExpression()) {
    current_->ApplyExpression(Window());
    current_->UpdateDisplay(prompt);
  }
  current_ = prompt;
}

bool CDragPromptTool::TakeTypedValue(CPrompt* prompt) {
  if (prompt == nullptr || prompt->State() != 1) return true;
  return prompt->OnPick(Window(), WorldPoint()) != 0;
}

void CDragPromptTool::OnNextPrompt(CPrompt* prompt) {
  EraseRubberBand();
  if (!TakeTypedValue(prompt)) return;
  if (prompt != nullptr && prompt->HasExpression()) {
    prompt->ApplyExpression(Window());
    prompt->UpdateDisplay(current_);
  }
  SetCurrentPrompt(GetNextPrompt(prompt));
}

void CDragPromptTool::OnPreviousPrompt(CPrompt* prompt) {
  EraseRubberBand();
  if (!TakeTypedValue(prompt)) return;
  if (prompt != nullptr && prompt->HasExpression()) {
    prompt->ApplyExpression(Window());
    prompt->UpdateDisplay(current_);
  }
  SetCurrentPrompt(GetPreviousPrompt(prompt));
}

void CDragPromptTool::AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) {
  (void)prompt;
  SetMouseFlags(mouseflags);
  ResetSnap();
  EndPickStep();
}

void CDragPromptTool::ClearPromptItems() {
  if (CCadView* view = GetCadView()) view->FreeItemList(12);
}

void CDragPromptTool::EnablePrompts(bool enable) {
  for (CPrompt* p : prompts_) p->Enable(enable);
  if (enable && current_ != nullptr) current_->UpdateSnapMode();
}

int CDragPromptTool::PrepareSections() {
  CCadView* view = GetCadView();
  if (view == nullptr) return 1;
  view->RunCommand("old :s", nullptr);
  auto exists = [view](const char* name) {
    int failed = 0;
    const float v = view->EvaluateReal(std::string("secexists(") + name + ")", &failed);
    return failed == 0 && v == 1.0f;
  };
  view->RunCommand(exists("u") ? "old u" : "sec u", nullptr);
  return view->RunCommand(exists("u1") ? "old u1" : "sec u1", nullptr);
}

// ---------------------------------------------------------------- overrides

void CDragPromptTool::Stop() {
  if (MAppPads* pads = ExistingAppPads())
    if (CGuiEditExp* e = pads->GetKeypadEdit()) e->SetPrompt(nullptr);
  CDragTool::Stop();
}

void CDragPromptTool::Restart() {
  CDragTool::Restart();
  ClearPromptItems();
  CCadView* view = GetCadView();
  if (view != nullptr) {
    view->FreeItemList(0);
    view->FreeItemList(5);
    view->FreeItemList(8);
  }
  CheckFoldedViewRestart();
  if (!ResetsPromptsOnRestart()) return;
  ClearToolFlags();
  for (CPrompt* p : prompts_) p->Reset(view);
  if (view != nullptr) promptpoint_ = view->GetCursorPoint();
  SetCurrentPrompt(GetFirstPrompt());
  basepointtext_ = "(#x,#y)";
  ShowStatusPrompt();
  if (IsSuspended()) ShowPrompts(true);
  if (IsWaitingForStart()) {
    ShowPrompts(false);
    if (CKMView* k = view != nullptr ? view->GetView() : nullptr) k->setfocus();
  }
}

void CDragPromptTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  if (on || current_ == nullptr) return;
  const int state = current_->State();
  // Waiting for the second point or line of a geometry pick: kept.
  const bool keep = state == 4 || state == 6;
  if (keep) refreshing_ = true;
  SetCurrentPrompt(current_);
  if (keep) refreshing_ = false;
}

void CDragPromptTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (current_ != nullptr && current_->State() == 1) {
    // A click while a value is typed accepts it as Enter does.
    current_->OnKey(qb::kKeyReturn, 1, 0);
  } else {
    CDragTool::OnLButtonUp(view, flags, x, y);
  }
  if (current_ != nullptr && current_->State() == 1) {
    refreshing_ = true;
    current_->Activate();
    if (current_->Edit().exists()) current_->Edit().setsel(0, 999);
    refreshing_ = false;
  }
}

bool CDragPromptTool::OnSetCursor(CCadView* view, int hittest, uint32_t message) {
  if (hittest != qb::kHitClient || view == nullptr || view != GetCadView()) return false;
  (void)message;
  qb::desk::setcursor(qb::desk::Cursor::load(194));
  return true;
}

void CDragPromptTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (IsWaitingForStart()) {
    view->SetFrameText(std::string(qb::res::string(59394)), 0);
  } else if (view->IsInputBlocked()) {
    view->SetFrameText(std::string(), 0);
  } else if (current_ != nullptr && current_->IsEditable()) {
    current_->ShowStatusPrompt();
  } else {
    CKMApp* app = GetKMApp();
    view->SetFrameText(app != nullptr ? app->GetAppText() : std::string(), 0);
  }
}

void CDragPromptTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  if (show && view != nullptr && view->IsInputBlocked()) return;
  if (show && !IsWaitingForStart()) {
    for (CPrompt* p : prompts_) p->Show(qb::kShowNormal);
    if (current_ != nullptr) current_->UpdateSnapMode();
    return;
  }
  for (CPrompt* p : prompts_) p->Show(qb::kShowHide);
}

bool CDragPromptTool::IsCtrlOnly() {
  const bool answer = ctrlenter_ || CDragTool::IsCtrlOnly();
  ctrlenter_ = false;
  return answer;
}

void CDragPromptTool::OnPointMoved() {
  if (current_ != nullptr && current_->State() != 0) return;
  for (CPrompt* p : prompts_) p->UpdateDisplay(current_);
}

bool CDragPromptTool::HasRubberBand() { return current_ != nullptr && current_->IsFree(); }

bool CDragPromptTool::EndPickStep() {
  CCadView* view = GetCadView();
  if (Window() == nullptr && view != nullptr) SetWindow(view);
  if (current_ != nullptr) current_->SetExpression(std::string());
  if (!EndPick()) {
    dropautoalignments(view);
    return false;
  }
  dropautoalignments(view);
  if (current_ != nullptr && !current_->HasExpression()) {
    const CCoord world = Window() != nullptr ? Window()->DeviceToWorld(DevicePoint()) : WorldPoint();
    if (current_->OnPick(Window(), world) == 0) return true;
  }
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  if (ExecuteCommand())
    Restart();
  else
    SetCurrentPrompt(GetPromptAfterPick(current_));
  if (app != nullptr) app->EndWaitCursor();
  return true;
}

bool CDragPromptTool::EndPick() {
  CPrompt* p = current_;
  if (p != nullptr && p->IsAxisPrompt()) {
    const std::string base = GetBasePointText();
    if (AlignPromptHorizontal(p, nullptr, snapkind_, base) || AlignPromptVertical(p, nullptr, snapkind_, base)) {
      snapkind_ = 6;
      snappoint_ = world_;
    }
  }
  return true;
}

std::string AlignmentPointText(const std::string& guide) {
  const bool wrapped = guide.size() > 6 && guide.back() == ')' &&
                       (guide.compare(0, 5, "CONX(") == 0 || guide.compare(0, 5, "CONY(") == 0);
  if (!wrapped) return guide;
  const std::string inner = guide.substr(5, guide.size() - 6);
  // Bare coordinates "x,y" need their brackets to be a point.
  int depth = 0;
  for (char c : inner) {
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ',' && depth == 0) return "(" + inner + ")";
  }
  return inner;
}

namespace {

bool alignprompt(CDragPromptTool* tool, CPrompt* prompt, CPrompt* other, int kind, const std::string& text,
                 bool vertical, int refused) {
  if (prompt == nullptr || prompt->HasExpression() || kind == 5 || kind == 6) return false;
  if ((tool->GetAlignFlags() & refused) != 0) return false;
  CCadView* view = tool->GetCadView();
  if (view == nullptr || view->GetZView() == nullptr) return false;
  float value = 0.0f;
  std::vector<char> expression(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  const bool found = vertical ? igetVertAlign(view->GetZView(), &value, aid.get(), expression.data())
                              : igetHorizAlign(view->GetZView(), &value, aid.get(), expression.data());
  if (!found) return false;
  if (other != nullptr && other->HasExpression()) {
    const float a = other->Value();
    if (std::fabs(vertical ? std::sin(a) : std::cos(a)) < 0.005f) return false;
  }
  if (other == nullptr || !other->HasExpression()) prompt->SetAxisFlag(2);
  // The core has no ordinate of a construction line: the guide's point
  // gives it.
  const std::string guide = AlignmentPointText(qb::toutf8(expression.data()));
  if (text.empty()) {
    prompt->SetExpression(std::string(vertical ? "yord(" : "xord(") + guide + ")");
  } else {
    std::string status;
    prompt->BuildPickExpression(text, guide, &status);
  }
  return true;
}

}  // namespace

bool CDragPromptTool::AlignPromptHorizontal(CPrompt* prompt, CPrompt* other, int kind, const std::string& text) {
  return alignprompt(this, prompt, other, kind, text, false, 0x200);
}

bool CDragPromptTool::AlignPromptVertical(CPrompt* prompt, CPrompt* other, int kind, const std::string& text) {
  return alignprompt(this, prompt, other, kind, text, true, 0x400);
}

bool CDragPromptTool::PickAt(CGWnd* window, CCoord world, std::string* status) {
  bool usable = true;
  if (current_ != nullptr && current_->Edit().exists() && !current_->IsEditable()) usable = false;
  markerword_ &= ~1;
  if ((current_ != nullptr && current_->IsFree() && usable) || IsWaitingForStart()) markerword_ |= 1;
  const int flags = GetAppSnapFlags();
  // A length that gets the over/under length added is taken where the
  // user clicked, not snapped.
  const bool unlock = OverUnderApplies() && (flags & 0x100) != 0 && current_ != nullptr &&
                      current_->LocksSnapping() && usable;
  if (unlock) SetAppSnapFlags(flags & ~0x100);
  bool picked = CDragTool::PickAt(window, world, status);
  if (unlock) SetAppSnapFlags(flags);
  if (!picked && (markerword_ & 1) != 0 && !haspicked_ && !pointfound_)
    picked = TakeFreeCoordinate(world, status);
  return picked;
}

bool CDragPromptTool::TakeFreeCoordinate(CCoord world, std::string* status) {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  const float unit = view->GetUnitScale() != 0.0f ? view->GetUnitScale() : 1.0f;
  char text[96];
  std::snprintf(text, sizeof text, "COORD(%.3f,%.3f)", world.x / unit, world.y / unit);
  snappoint_ = world;
  pointtext_ = text;
  pointfound_ = true;
  snapkind_ = 7;
  if (status != nullptr) *status = FreePointStatus(pointtext_, world, unit);
  view->SetSnapPoint(snappoint_, snapkind_);
  return true;
}

void CDragPromptTool::MoveToMousePoint(int x, int y) {
  CDragTool::MoveToMousePoint(x, y);
  CCadView* view = GetCadView();
  if (view != nullptr) promptpoint_ = view->GetCursorPoint();
  if (!IsWaitingForStart()) ShowPrompts(true);
}

void CDragPromptTool::SetWindow(CGWnd* window) {
  for (CPrompt* p : prompts_) p->ApplyIfExpression(window);
  CDragTool::SetWindow(window);
}

bool CDragPromptTool::IsSnapOn() {
  if (current_ != nullptr && !current_->IsEditable()) return CDragTool::IsSnapOn() && (markerword_ & 1) != 0;
  if (current_ == nullptr) return true;
  return current_->IsAxisPrompt();
}

void CDragPromptTool::OpenKeypad() {
  CPrompt* p = GetCurrentPrompt();
  if (p != nullptr && p->IsVisible()) p->OpenKeypad();
}
