#include "app/stage.h"

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/toolbarsdlg.h"

namespace {

StageRecord makerecord(std::initializer_list<int> shown, std::initializer_list<int> order) {
  StageRecord r;
  size_t k = 0;
  for (int v : shown) r.barshown[k++] = v;
  k = 0;
  for (int v : order) r.barorder[k++] = v;
  return r;
}

StageRecord designrecord = makerecord({1}, {1});
StageRecord mfgrecord = makerecord({1, 1}, {1, 2});
StageRecord ctlrecord = makerecord({1}, {1});

}  // namespace

StageRecord& DesignStageRecord() { return designrecord; }
StageRecord& MfgStageRecord() { return mfgrecord; }
StageRecord& CtlStageRecord() { return ctlrecord; }

void ResetStageRecords() {
  designrecord = makerecord({1}, {1});
  mfgrecord = makerecord({1, 1}, {1, 2});
  ctlrecord = makerecord({1}, {1});
}

void ResetMfgRememberedTool() { mfgrecord.rememberedtool = 25569; }

bool IsResumedStageTool(int id) {
  static const int kResumed[] = {25600, 25631, 25541, 25544, 25546, 25615, 25616, 25545, 25547,
                                 25548, 25708, 25709, 25612, 25707, 25710, 25669, 25863, 25871};
  for (int r : kResumed)
    if (r == id) return true;
  return (id >= 24898 && id <= 24999) || (id >= 17500 && id <= 17999);
}

StageRecord& CDesStage::GetStageRecord() const { return designrecord; }
StageRecord& CMfgStage::GetStageRecord() const { return mfgrecord; }
StageRecord& CCtlStage::GetStageRecord() const { return ctlrecord; }

CMfgStage::CMfgStage(CKMView* view) : CStage(view) {
  if (mfgrecord.rememberedtool == kToolSelectMfgElement) mfgrecord.rememberedtool = 25569;
}

void CStage::RememberCurrentTool() {
  CToolMgr* tools = view_ != nullptr ? view_->GetToolMgr() : nullptr;
  if (tools != nullptr && tools->GetCurrentTool() != nullptr) SetRememberedTool(tools->GetCurrentToolId());
}

void CMfgStage::RememberCurrentTool() {
  CToolMgr* tools = View() != nullptr ? View()->GetToolMgr() : nullptr;
  if (tools != nullptr && tools->GetCurrentTool() != nullptr && tools->GetCurrentToolId() == kToolOpenEmbeddedDesign) {
    SetRememberedTool(kToolSelectOneUps);
    return;
  }
  CStage::RememberCurrentTool();
}

void CStage::Deactivate() {
  SaveBars();
  RememberCurrentTool();
}

void CStage::SaveBars() {
  if (!savingenabled_) return;
  floatingvalid_ = false;
  floating_.fill(0);
  CMainFrame* frame = CMainFrame::Get();
  if (frame == nullptr) return;
  // Kept in memory; the settings get it when the frame goes.
  if (!Is3D()) frame->SaveBarState(GetProfileKey(), true);
  // The floating bars go with the stage and come back with it.
  frame->GetFloatingBarFlags(floating_.data(), static_cast<int>(floating_.size()));
  floatingvalid_ = true;
  frame->ShowAllFloatingBars(false);
}

void CStage::RestoreBars() {
  CMainFrame* frame = CMainFrame::Get();
  if (frame == nullptr) return;
  if (Is3D()) {
    // The 3D stage keeps no layout of its own: its bars come back where
    // they last lay, and nothing of the flat design stays beside them.
    for (int id : {25435, 25437, 25411, 25412, 25433}) frame->ShowControlBar(id, true);
    HideForeignBars();
    return;
  }
  if (!frame->HasBarState(GetProfileKey()) || !frame->LoadBarState(GetProfileKey())) {
    // No layout of the user's: the design bars in their places, whatever the
    // kind. The bars of the stage left go first: they share rows with these
    // and would push them along.
    HideForeignBars();
    for (int id : {25401, 25407, 25403, 25402, 25404}) frame->ShowControlBar(id, true);
    frame->ApplyDefaultLayout();
    // A layout's window reaches the measure tool by its bar alone (no menu
    // has it): the bar comes beside View there.
    if (GetKind() == 426) {
      frame->ShowControlBar(25415, true);
      frame->DockBarBeside(frame->GetBarById(25401), frame->GetBarById(25415));
    }
  }
  HideForeignBars();
}

void CStage::HideForeignBars() {
  CMainFrame* frame = CMainFrame::Get();
  if (frame == nullptr) return;
  const int kind = GetKind();
  for (int k = 0; k < kBarCount; ++k) {
    const int id = BarIdOfIndex(k);
    if (!frame->IsBarVisible(id)) continue;
    bool hide = false;
    switch (kind) {
      case 129: hide = !IsThreeDToolBar(id); break;
      case 130: hide = IsMfgToolBar(id) || IsThreeDToolBar(id); break;
      case 426: hide = !IsMfgToolBar(id) && IsDesignerToolBar(id); break;
      default: break;
    }
    if (hide) frame->ShowControlBar(id, false);
  }
}

void CStage::Activate(bool force) {
  savingenabled_ = false;
  CMainFrame* frame = CMainFrame::Get();
  if (!Is3D() && frame != nullptr) frame->ShowStageBar(view_, GetStageBarKind());
  if (force || restorepending_) {
    RestoreBars();
    restorepending_ = false;
  } else if (frame != nullptr && floatingvalid_) {
    frame->ShowFloatingBars(floating_.data(), static_cast<int>(floating_.size()));
  }
  const int remembered = GetRememberedTool();
  if (remembered == kToolSelectByAttribute || !IsCommandEnabled(static_cast<uint32_t>(remembered)))
    SetRememberedTool(GetDefaultTool());
  CToolMgr* tools = view_ != nullptr ? view_->GetToolMgr() : nullptr;
  if (tools != nullptr && tools->GetCurrentTool() != nullptr) {
    CTool* tool = tools->GetCurrentTool();
    if (IsResumedStageTool(tool->GetId())) {
      if (tool->IsSuspended()) tool->Suspend(false);
    } else {
      RunFrameCommand(static_cast<uint32_t>(tool->GetId()));
    }
  } else {
    RunFrameCommand(static_cast<uint32_t>(GetDefaultTool()));
  }
  if (CKMApp* app = GetKMApp()) app->SetCurrentStageCommand(GetStageCommand());
  // The bars take the user's colours again (they may have changed meanwhile).
  if (frame != nullptr) frame->ApplyBarPalette();
  savingenabled_ = true;
}
