// Undo and redo from a view: the core's step runs with a redraw hint, and
// around it the view keeps the selection each step remembers (what was
// selected before the change is selected again after its undo, and what
// was selected before an undo again after the redo) and lets the current
// tool start over.
#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/geommgr.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "app/plothint.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "iface/draftaids.h"
#include "iface/selectionqueries.h"
#include "iface/undo.h"
#include "iface/viewsettings.h"
#include "res/commandids.h"

namespace {

// The selection's texts, none when nothing is selected.
std::vector<std::string> selectiontexts(CViewSelection* selection) {
  if (selection->IsEmpty()) return {};
  return selection->GetTexts();
}

void clearselection(CKMView* view, CViewSelection* selection, CKMPlotHint* hint) {
  if (selection->IsEmpty()) return;
  const bool items = selection->Kind() < kItemSelectionKinds;
  selection->ClearInto(hint);
  if (items) idel_extend_sel(view->GetZDoc(), view->GetZView(), hint->GetHintRecord());
}

// An undone or redone step may have made or removed the current layer: the
// stage bar names the layer that is current now.
void RefreshStageBarLayer(CKMView* view) {
  if (CMainFrame* frame = CMainFrame::Get())
    if (CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->View() == view) bar->UpdateLayerButton();
}

}  // namespace

void CKMView::SelectFromTexts(CViewSelection* selection, const std::vector<std::string>& texts) {
  selection->Clear(false);
  for (const std::string& text : texts) selection->SelectByText(text, false);
  selection->SelectByText(std::string(), false);
}

int CKMView::Undo(bool repeat, bool restarttool, bool reselect) {
  if (coredoc_ == nullptr || igetnumundos(coredoc_) < 1) return 0;
  CKMDoc* doc = GetDocument();
  CViewSelection* selection = GetViewSelection();
  const std::vector<std::string> before = selectiontexts(selection);
  // Manual ordering has no meaning across an undo: back to the default
  // tool, which follows the current stage. The order tools of a layout keep
  // their step open while the user picks: ended, they close it first.
  const int current = toolmgr_->GetCurrentToolId();
  if (current == kToolManualOrder || current == static_cast<int>(qb::cmd::kStripOneupOrder) ||
      current == static_cast<int>(qb::cmd::kStripMemberOrder))
    toolmgr_->SelectTool(toolmgr_->GetDefaultTool());
  if (restarttool)
    if (CTool* tool = toolmgr_->GetCurrentTool()) tool->EraseRubberBand();
  if (repeat && doc != nullptr) doc->UpdateAllViewsWithHint(this, true);
  CKMPlotHint hint(this);
  const std::vector<std::string> kept = GetTextItemStrings(igetUndoSelection(coredoc_));
  clearselection(this, selection, &hint);
  RemoveExtendItems(&hint);
  iClearCenSnapList(&coreview_);
  const bool failed = GetGeometryMgr()->RunHintedCommand(&hint, repeat ? "UNDO REP" : "undo");
  if (hint.palettechanged) RebuildPalette(0);
  DocumentChanged(&hint);
  // A failed undo left its step where it was: the step now first on the
  // redo list is another one, whose selection is not ours to replace.
  if (!failed) {
    idelredoseltext(coredoc_);
    for (const std::string& text : before) isetRedoSelection1(coredoc_, text.c_str());
  }
  if (restarttool) toolmgr_->SelectTool(toolmgr_->GetCurrentToolId());
  if (reselect) {
    SelectFromTexts(selection, kept);
    if (CTool* tool = toolmgr_->GetCurrentTool()) tool->OnUndo();
  }
  if (repeat && doc != nullptr) doc->UpdateAllViewsWithHint(this, false);
  RefreshStageBarLayer(this);
  return failed ? 1 : 0;
}

int CKMView::Redo(bool grouped, bool restarttool) {
  if (coredoc_ == nullptr || igetnumredos(coredoc_) < 1) return 0;
  CKMDoc* doc = GetDocument();
  CViewSelection* selection = GetViewSelection();
  const std::vector<std::string> before = selectiontexts(selection);
  if (restarttool)
    if (CTool* tool = toolmgr_->GetCurrentTool()) tool->EraseRubberBand();
  if (grouped && doc != nullptr) doc->UpdateAllViewsWithHint(this, true);
  CKMPlotHint hint(this);
  const std::vector<std::string> kept = GetTextItemStrings(igetRedoSelection(coredoc_));
  clearselection(this, selection, &hint);
  if (doc != nullptr) doc->SetRedoUnderWay(true);
  int failed = 0;
  // The commands done again place their items by reference, as they did
  // the first time.
  CKeepDesignWorkingSection keep(&coreview_);
  if (!iexredogui(coredoc_, &coreview_, grouped, hint.GetHintRecord())) {
    ShowErrorBox(std::string(), true);
    failed = 1;
  }
  if (doc != nullptr) doc->SetRedoUnderWay(false);
  if (hint.palettechanged) RebuildPalette(0);
  DocumentChanged(&hint);
  if (failed == 0) {
    idelundoseltext(coredoc_);
    for (const std::string& text : before) isetUndoSelection1(coredoc_, text.c_str());
  }
  if (restarttool) toolmgr_->SelectTool(toolmgr_->GetCurrentToolId());
  SelectFromTexts(selection, kept);
  if (CTool* tool = toolmgr_->GetCurrentTool()) tool->OnRedo();
  if (grouped && doc != nullptr) doc->UpdateAllViewsWithHint(this, false);
  RefreshStageBarLayer(this);
  return failed;
}
