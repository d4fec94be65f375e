#include "app/toolmgr.h"

#include <string>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/prompts.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "ui/common/clickrecording.h"
#include "ui/param/keypad.h"

namespace {

int gsnapflags = 0;

}  // namespace

int GetAppSnapFlags() { return gsnapflags; }
void SetAppSnapFlags(int flags) { gsnapflags = flags; }

// ---------------------------------------------------------------- CTool

void CTool::Attach(CCadView* view) {
  cadview_ = view;
  kmview_ = view != nullptr ? view->GetView() : nullptr;
}

qb::desk::Window* CTool::GetPromptEdit(int* kind) {
  CPrompt* prompt = GetCurrentPrompt();
  if (prompt == nullptr || !prompt->Edit().exists()) return nullptr;
  if (kind != nullptr) *kind = prompt->State();
  return &prompt->Edit();
}

void CTool::ClearToolFlags() {
  if (cadview_ != nullptr) cadview_->SetToolFlag(0);
}

void CTool::Restart() {
  ResetViewWord();
  // The folded view's perspective word is the tool flags' own: it is read
  // before they are cleared.
  CheckFoldedViewRestart();
  ClearToolFlags();
  if (cadview_ == nullptr) return;
  // The temporary item lists of the last tool's previews.
  for (int kind : {12, 0, 5, 8}) cadview_->FreeItemList(kind);
}

void CTool::ResetViewWord() {
  // A wheel gesture does not outlive the tool it began under.
  if (kmview_ != nullptr) kmview_->ResetRedrawWord();
}

void CTool::CheckFoldedViewRestart() {
  CKMView* k = cadview_ != nullptr ? cadview_->GetView() : nullptr;
  if (k == nullptr || !k->Is3DView() || k->GetToolFlag() != 4) return;
  // The viewing tools leave the perspective as it is; any other tool
  // shows it in all views of the file.
  const int id = GetId();
  if (id == 25521 || id == 25574 || id == 25575 || (id >= 25828 && id <= 25831) || id == 25837 || id == 25838 ||
      (id >= 25865 && id <= 25868))
    return;
  k->sendmessage(qb::kMsgCommand, 27773, 0);
}

void CTool::ShowStatusPrompt() {
  if (cadview_ != nullptr) cadview_->SetFrameText(std::string(), 0);
}

// ---------------------------------------------------------------- CToolMgr

void CToolMgr::SetCurrentTool(CTool* tool) {
  if (tool == current_) return;
  if (current_ != nullptr) previoustool_ = current_->GetId();
  current_ = tool;
  if (tool == nullptr) return;
  tool->OnActivate();
  // A click recording notes every tool that becomes current.
  if (auto* view = dynamic_cast<CKMView*>(view_)) RecordViewTool(view);
}

size_t CToolMgr::CachedCount() const {
  size_t n = 0;
  for (const auto& t : tools_) n += t != nullptr ? 1 : 0;
  return n;
}

std::unique_ptr<CTool> CToolMgr::CreateToolOrNull(int id) {
  std::unique_ptr<CTool> made = CreateTool(id);
  if (made == nullptr) {
    const std::string text = std::string(qb::res::string(21655)) + "; " + std::string(qb::res::string(21656));
    ShowAppMessageBox(text, 0, view_ != nullptr ? view_->GetHwnd() : qb::kNoWindow);
    made = std::make_unique<CNullTool>();
  }
  return made;
}

void CToolMgr::DeleteLevel(int level) {
  std::unique_ptr<CTool> gone = std::move(tools_[level]);
  savedsnap_[level] = 0;
  if (gone == nullptr) return;
  if (current_ == gone.get()) current_ = nullptr;
  gone->Stop();
}

CTool* CToolMgr::SelectTool(int id, bool layercheck) {
  if (layercheck && !LayerAllows(id)) return nullptr;
  if (current_ != nullptr && current_->GetId() == id) {
    if (current_->IsSuspended()) current_->Suspend(false);
    else current_->Restart();
    return current_;
  }
  if (current_ != nullptr) {
    current_->Suspend(true);
    const int level = current_->GetLevel();
    if (level >= 0 && level < kLevels) savedsnap_[level] = GetAppSnapFlags();
  }
  std::unique_ptr<CTool> made;
  CTool* tool = nullptr;
  for (int level = 0; level < kLevels && tool == nullptr; ++level)
    if (tools_[level] != nullptr && tools_[level]->GetId() == id) tool = tools_[level].get();
  // The line-order tool on level 1 never resumes: it starts afresh over a
  // new drawing tool.
  if (tool != nullptr && tool == tools_[1].get() && id == 25908) {
    // A tool that is still current must not be left dangling.
    if (current_ == tools_[0].get() || current_ == tools_[1].get()) current_ = nullptr;
    DeleteLevel(0);
    DeleteLevel(1);
    tool = nullptr;
  }
  if (tool != nullptr) {
    tool->Suspend(false);
  } else {
    made = CreateToolOrNull(id);
    tool = made.get();
    // A new tool starts with no pad bound to the last one's prompts.
    if (MAppPads* pads = ExistingAppPads()) pads->HidePads();
  }
  SetCurrentTool(tool);
  int level = tool->GetLevel();
  if (level < 0 || level >= kLevels) level = 0;
  for (int l = level; l < kLevels; ++l)
    if (tools_[l] != nullptr && tools_[l].get() != tool) {
      std::unique_ptr<CTool> gone = std::move(tools_[l]);
      savedsnap_[l] = 0;
      gone->Stop();
    }
  if (made != nullptr) {
    // Found at another level than its own cannot happen; a made tool takes
    // its level's slot.
    tools_[level] = std::move(made);
    tool->Start(view_);
  } else {
    // A resumed tool stays in the slot it came from.
    int from = level;
    for (int l = 0; l < kLevels; ++l)
      if (tools_[l].get() == tool) from = l;
    if (from != level) {
      tools_[level] = std::move(tools_[from]);
      savedsnap_[from] = 0;
    }
    tool->Restart();
  }
  savedsnap_[level] = GetAppSnapFlags();
  return current_;
}

int CToolMgr::PopTool() {
  if (current_ == nullptr) SelectTool(defaulttool_);
  if (current_ == nullptr || !current_->IsFinished()) return kPopUnfinished;
  const int endedlevel = current_->GetLevel();
  const int ended = current_->GetId();
  const bool forcerestart = endedlevel == 1 || ended == kToolRestartCurrentId;
  const bool updatebar = endedlevel == 1 || endedlevel == 2;
  for (int level = kLevels - 1; level >= 0; --level) {
    CTool* tool = tools_[level].get();
    if (tool == nullptr) continue;
    if (!tool->IsFinished()) {
      SetCurrentTool(tool);
      tool->Suspend(false);
      SetAppSnapFlags(savedsnap_[level]);
      if (forcerestart || tool->NeedsRestartAfter(ended)) tool->Restart();
      ToolChanged();
      return updatebar ? kPopResumedShowBar : kPopResumed;
    }
    for (int below = level - 1; below >= 0; --below)
      if (tools_[below] != nullptr && !tools_[below]->IsFinished()) SetCurrentTool(tools_[below].get());
    if (current_ == tool) current_ = nullptr;
    DeleteLevel(level);
  }
  if (current_ == nullptr || current_->IsFinished()) current_ = nullptr;
  CKMView* k = dynamic_cast<CKMView*>(view_);
  if (ended == 25833 || ended == 25834 || ended == 25835) {
    // The cross-section, lining and box-library tools of a folded view
    // hand over to the view-angle tool, unless the view is lined up with
    // its background picture.
    SelectTool(k != nullptr && k->InBackgroundMode3D() ? defaulttool_ : 25574);
    if (k != nullptr && !k->IsActive() && current_ != nullptr) current_->Suspend(true);
  } else {
    SelectTool(defaulttool_);
  }
  ToolChanged();
  return kPopDefault;
}

void CToolMgr::DestroyAll() {
  for (int level = 0; level < kLevels; ++level) DeleteLevel(level);
  current_ = nullptr;
}

void CToolMgr::ToolChanged() {
  if (auto* view = dynamic_cast<CKMView*>(view_)) view->RefreshToolText();
}

std::unique_ptr<CTool> CToolMgr::CreateTool(int id) {
  if (id == kToolNull) return std::make_unique<CNullTool>();
  return nullptr;
}

const char* GetToolFeatureName(int command) {
  static const struct {
    int id;
    const char* name;
  } kNames[] = {
      {12088, "MOVE_TO_LAYER"},  {25502, "CONLINEOFF"},     {25504, "CONLINEDIV"},   {25511, "BLEND"},
      {25512, "SPLIT"},          {25513, "TRIMEXTENDCORNER"}, {25514, "TRIMEXTEND"}, {25517, "STRETCHBYLASSO"},
      {25520, "SELECT"},         {25525, "SCALE"},          {25526, "MOVE"},         {25527, "GENROTATE"},
      {25528, "LINEAO"},         {25534, "CIRCLECR"},       {25535, "ELLIPSE"},      {25536, "RECTHV"},
      {25537, "RECTFL"},         {25541, "DIMDIST"},        {25544, "DIMANGLE"},     {25545, "DIMVERTANGLE"},
      {25546, "DIMHORIZANGLE"},  {25547, "DIMRADIUS"},      {25559, "DETAIL"},       {25560, "TEXT"},
      {25561, "ARROW"},          {25569, "NULLTOOL"},       {25594, "UNGROUP"},      {25595, "GROUP"},
      {25597, "EXTEND"},         {25601, "CONSELECT"},      {25602, "COPY"},         {25603, "MEASURE"},
      {25612, "DIMDIST_ALIGN"},  {25618, "DETAIL_ADJUST"},  {25627, "ADJUSTARC"},    {25670, "RESTARTCURTOOL"},
      {25696, "ARC3PTS"},        {25725, "TRIMMIDDLE"},     {25733, "MIRRORLINE"},   {25787, "CHAMFER"},
      {25811, "AUTODIM_RECT"},   {25862, "LINETYPE_LABEL"}, {25866, "PANZOOM"},      {25870, "BLEND3LINES_TOOL"},
      {26102, "NEWDESIGN"},      {26168, "IMPORTDESIGN"},   {57601, "OPENDESIGN"},
  };
  for (const auto& n : kNames)
    if (n.id == command) return n.name;
  return "Unknown";
}
