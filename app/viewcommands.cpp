// The commands a view answers itself and the update handlers of its menu
// items, with the accessors the frame, the stage bar and the commands ask
// of the view: what it shows, picks with the selection, fitting.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/bezierarcdlg.h"
#include "app/cadview.h"
#include "ui/common/util/viewitemstore.h"
#include "app/closeups.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/shortcutsdlg.h"
#include "app/stage.h"
#include "app/stagebar.h"
#include "app/toolbarsdlg.h"
#include "tools/grouptools.h"
#include "ui/common/areadlg.h"
#include "ui/common/designsize.h"
#include "ui/common/materialdlg.h"
#include "ui/param/editlogfiledlg.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/plotstyledlg.h"
#include "ui/props/propdfsheet.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "db/dbclient.h"
#include "iface/appsettings.h"
#include "iface/display3d.h"
#include "iface/model3d.h"
#include "iface/editing.h"
#include "iface/frame.h"
#include "iface/runcommand.h"
#include "core/model/work.h"
#include "iface/items.h"
#include "iface/selectionqueries.h"
#include "iface/undo.h"
#include "iface/viewsettings.h"
#include "iface/select3d.h"
#include "ui/dialogs/optiondialogs.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

// Answers menu and tool bar commands for one view, mostly by checking that there is a document,
// asking the core to act and then clearing the core's message. Changes that touch the drawing are
// gathered in a plot hint and passed to UpdateAllViews, so that other views follow. The update
// handlers change nothing; they read the state the commands leave and set the menu items from it.
// Selection changes made here also go to the stage bar, and dialogs are opened with the view as
// their source.
constexpr int kToolRebuildReplay = 25715;
constexpr int kToolSelectItems = 25520;

}  // namespace

CFRect CKMView::GetViewExtent() {
  const zwnddata_tag* data = GetWndData();
  const CTransform2D t = CTransform2D::FromCore(data->transform);
  // The window's corners are taken in transform units, 0.29 to a pixel, and carried back to world
  // coordinates: a width of 1000 pixels is 290 units before the transform is undone. World y runs
  // up and screen y down, so the lower right corner gives the smaller y.
  CCoord a(0.0f, 0.0f), b(static_cast<float>(data->width) * 0.29f, static_cast<float>(data->height) * 0.29f);
  a.Untransform(t);
  b.Untransform(t);
  return CFRect(a.x, b.y, b.x, a.y);
}

void CKMView::SyncStageBar() {
  if (CMainFrame* frame = GetMainFrame()) frame->SyncStageBar(this);
}

void CKMView::UpdateStageBar(bool grain, bool side) {
  CMainFrame* frame = GetMainFrame();
  CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
  if (bar == nullptr) return;
  // The bar acts on the view it is attached to, so it must be switched to this one before either
  // control is operated.
  if (bar->View() != this) bar->AttachView(this);
  // The check turns the design itself, not only its grain setting.
  if (grain) bar->ToggleGrain(true);
  if (side) bar->OnSideSwitch();
}

void CKMView::ClearSelection(bool redraw) {
  GetViewSelection()->Clear(redraw);
  SyncStageBar();
}

// Returns whether the selection holds anything afterwards, not whether this pick hit: without
// clearfirst, items selected earlier also give true.
bool CKMView::SelectAtPointEx(const CCoord& point, float tolerance, const uint8_t* kinds, bool redraw,
                              bool clearfirst) {
  CViewSelection* sel = GetViewSelection();
  if (clearfirst) {
    sel->Clear(redraw);
  } else {
    CKMPlotHint hint(this);
    // When the selection is being extended, the items kept for that purpose are removed first and
    // the views redrawn, while the selection itself stays.
    if (GetZDoc() != nullptr) idel_extend_sel(GetZDoc(), GetZView(), hint.GetHintRecord());
    clearmsg();
    UpdateAllViews(&hint);
  }
  sel->SelectAtPoint(point.x, point.y, tolerance, 0, 0, kinds, 0, redraw);
  clearmsg();
  const bool any = !sel->IsEmpty();
  // With clearfirst off and still nothing selected, the stage bar has nothing new to show and is
  // left alone.
  if (any || clearfirst) SyncStageBar();
  return any;
}

// Works as SelectAtPointEx does, return value included, for a window given by two opposite corners
// in world coordinates.
bool CKMView::SelectInRectEx(const CCoord& a, const CCoord& b, const uint8_t* kinds, bool redraw, bool clearfirst) {
  CViewSelection* sel = GetViewSelection();
  if (clearfirst) {
    sel->Clear(redraw);
  } else {
    CKMPlotHint hint(this);
    if (GetZDoc() != nullptr) idel_extend_sel(GetZDoc(), GetZView(), hint.GetHintRecord());
    clearmsg();
    UpdateAllViews(&hint);
  }
  sel->SelectInWindow(a.x, a.y, b.x, b.y, nullptr, 0, 0, 0, kinds, 0, redraw);
  clearmsg();
  const bool any = !sel->IsEmpty();
  if (any || clearfirst) SyncStageBar();
  return any;
}

void CKMView::RefreshScrolling() {
  UpdateScrollBars();
  invalidate(true);
  // The close-up windows show the same design and do not repaint with the view, so they are
  // invalidated one by one.
  for (CZoomWnd* z : GetCloseUps()) z->invalidate(true);
}

void CKMView::ZoomToFit(bool withborder) {
  ResetRedrawWord();
  if (GetZDoc() == nullptr) return;
  ScaleToFit(GetZDoc(), GetZView(), withborder);
  clearmsg();
  RefreshScrolling();
}

void CKMView::ClearItems(int kind) { GetItemStore()->ClearKind(kind); }

void CKMView::OnClearAids() {
  CKMPlotHint hint(this);
  RemoveExtendItems(&hint);
  UpdateAllViews(&hint);
  ClearItems(2);
}

// ---- undo and redo

void CKMView::OnUndoCommand() { Undo(false, true); }
void CKMView::OnRedoCommand() { Redo(false, true); }

void CKMView::OnUpdateUndo(qb::desk::CommandUI& ui) {
  // The history may not be moved while the rebuild replay tool is running; the handler for redo
  // keeps the same rule.
  ui.enable(GetCurrentToolId() != kToolRebuildReplay && GetZDoc() != nullptr && igetnumundos(GetZDoc()) > 0);
}

void CKMView::OnUpdateRedoCommands(qb::desk::CommandUI& ui) {
  ui.enable(GetCurrentToolId() != kToolRebuildReplay && GetZDoc() != nullptr && igetnumredos(GetZDoc()) >= 1);
}

void CKMView::OnSkipNextRedo() {
  if (GetZDoc() != nullptr && igetnumredos(GetZDoc()) >= 1) idelnextredo(GetZDoc(), GetZView());
  clearmsg();
}

void CKMView::OnClearRedos() {
  if (GetZDoc() != nullptr && igetnumredos(GetZDoc()) >= 1) iclearredo(GetZDoc(), GetZView(), 0);
  clearmsg();
}

void CKMView::OnRedoAll() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr || igetnumredos(doc) < 1) return;
  CToolMgr* tools = GetToolMgr();
  // The rubber band is taken off before the steps change the picture beneath it.
  if (CTool* t = tools != nullptr ? tools->GetCurrentTool() : nullptr) t->EraseRubberBand();
  CKMPlotHint hint(this);
  GetViewSelection()->ClearInto(&hint);
  // Runs until no redo is left or one fails. A single hint collects the changes, so the views are
  // drawn once after the loop, and steps done before a failure stay done.
  while (igetnumredos(doc) >= 1) {
    clearmsg();
    if (!iexredogui(doc, GetZView(), false, hint.GetHintRecord())) {
      // The step that failed stops the run; its error is the user's to see.
      const char* code = igetlasterror();
      const std::string detail = code != nullptr ? qb::toutf8(igeterrormsgshort(code)) : std::string();
      GetMessageHandler(true)->ShowMessage(detail, kMessageError, qb::kNoWindow);
      break;
    }
  }
  clearmsg();
  UpdateAllViews(&hint);
  // The tool is started again because the design it was set up on has changed.
  SelectTool(GetCurrentToolId());
  if (CMainFrame* frame = GetMainFrame()) frame->UpdateSideGrainButtons();
}

void CKMView::OnToggleReplaceRedos() {
  if (GetZDoc() != nullptr) isetreplaceredos(GetZDoc(), igetreplaceredos(GetZDoc()) == 0 ? 1 : 0);
}

void CKMView::OnUpdateReplaceRedos(qb::desk::CommandUI& ui) {
  ui.enable(true);
  ui.setcheck(GetZDoc() != nullptr && igetreplaceredos(GetZDoc()) != 0 ? 1 : 0);
}


// ---- selection

void CKMView::OnSelectAll() {
  SelectTool(kToolSelectItems);
  static const uint8_t kEveryKind[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The window reaches 1e11 each way, far beyond a real design, so the ordinary window selection
  // serves to select everything.
  SelectInRectEx(CCoord(-1e11f, -1e11f), CCoord(1e11f, 1e11f), kEveryKind, true, true);
  GetViewSelection()->UpdateContentFlags();
}

void CKMView::OnUpdateEditSelection(qb::desk::CommandUI& ui) {
  CViewSelection* sel = GetViewSelection();
  // Beyond not being empty, the selection must be of kind 1 or 5.
  ui.enable(!sel->IsEmpty() && (sel->Kind() == 1 || sel->Kind() == 5));
}

void CKMView::OnUpdatePictureSelection(qb::desk::CommandUI& ui) {
  CViewSelection* sel = GetViewSelection();
  int pictures = 0;
  if (!sel->IsEmpty() && GetZDoc() != nullptr)
    icheckitemtypeinselection(GetZDoc(), GetZView(), sel->Record()->refs, ITEM_IMAGE, &pictures);
  ui.enable(pictures > 0);
  clearmsg();
}

void CKMView::OnBezierToArcs() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  // A selection of its own holds the Beziers, so what the user has selected is neither used nor
  // disturbed.
  CViewSelection beziers;
  beziers.SetOwner(this);
  iselectallofitemtype(doc, GetZView(), ITEM_BEZIER, beziers.Record());
  zitem* items = nullptr;
  igetitemsfromselection(doc, GetZView(), beziers.Record()->refs, ITEM_BEZIER, &items);
  clearmsg();
  // Nothing to convert: no dialog.
  if (items == nullptr) return;
  // The Beziers are marked in the view while the dialog is open.
  SetItemList(14, items, 0xFF0000, 3);
  UpdateAllViews(nullptr);
  CBezierArcParamsDlg dialog(this, this);
  const bool ok = dialog.DoModal() == qb::kAnswerOk;
  const float gap = dialog.Gap();
  // The view must let go of the list before the next line frees it. This is done for both answers,
  // so cancelling leaves no marks behind.
  SetItemList(14, nullptr, 0xFF0000, 3);
  idelitemlist(&items);
  UpdateAllViews(nullptr);
  if (!ok) return;
  char text[64];
  // The gap is divided by the unit scale for the command: 0.254 at a scale of 25.4 is written as
  // 0.010000.
  std::snprintf(text, sizeof text, "rivuda5 gap %8.6f", static_cast<double>(gap / GetUnitScale()));
  // The Beziers found above are converted, whatever the view has selected.
  CSelCommandBuilder builder;
  if (builder.RunTransformOnSelection(this, text, &beziers, 1, 0, true, true, true) == -1)
    ShowAppMessageBoxById(24656, qb::kBoxOk, GetHwnd());
}

void CKMView::OnHighGraphics() {
  if (GetZDoc() == nullptr) return;
  // A blank message code counts as acceptance below, so an older message has to be cleared first
  // or it would be taken for a refusal of this call.
  clearmsg();
  // The core keeps the flag; the view shows what it last accepted.
  if (isethighgraphics(GetZDoc(), GetZView(), !highgraphics_) || gwork->messagecode[0] == ' ')
    highgraphics_ = !highgraphics_;
  clearmsg();
  // The whole view is updated, whether or not the flag changed.
  onupdate(nullptr, 0, nullptr);
}

void CKMView::OnRefreshView() {
  // The picture a 3D drag keeps is stale after a refresh.
  if (Is3DView() && GetZDoc() != nullptr) {
    // Without this, the next 3D drag would start from the picture kept before the refresh.
    iClearDragBitmap(GetZDoc());
    clearmsg();
  }
  invalidate(true);
}

void CKMView::OnToggleDrawDuringRebuild() {
  if (CKMDoc* doc = GetDocument()) doc->SetDrawsDuringRebuild(!doc->DrawsDuringRebuild());
}

void CKMView::OnUpdateDrawDuringRebuild(qb::desk::CommandUI& ui) {
  CKMDoc* doc = GetDocument();
  ui.enable(true);
  ui.setcheck(doc != nullptr && doc->DrawsDuringRebuild() ? 1 : 0);
}

void CKMView::OnRecalcNormals() {
  if (!Is3DView() || GetZDoc() == nullptr) return;
  iRecalcNormals(GetZDoc());
  clearmsg();
}

// Maps the command's id to the one cache to reload; 27842, for example, reloads the customers. An
// unknown id returns before the wait cursor is shown and reloads nothing.
void CKMView::OnRefreshDatabaseCache(uint32_t id) {
  dbEntityCache kind = dbCacheAll;
  switch (id) {
    case 27840: kind = dbCacheBoardHierarchy; break;
    case 27841: kind = dbCacheCharacteristics; break;
    case 27842: kind = dbCacheCustomers; break;
    case 27843: kind = dbCacheCompanyTypes; break;
    case 27844: kind = dbCacheDesigners; break;
    case 27845: kind = dbCacheUserFields; break;
    case 27896: kind = dbCacheResources; break;
    default: return;
  }
  CCadApp* app = GetCadApp();
  if (app != nullptr) app->BeginWaitCursor();
  DB_SetCache(dbCacheReload, kind);
  if (app != nullptr) app->EndWaitCursor();
}

void CKMView::OnUpdateDatabaseConnected(qb::desk::CommandUI& ui) {
  // With the database disabled, both this handler and its counterpart below disable their items,
  // so neither connecting nor connected commands are offered.
  ui.enable(iIsDatabaseEnabled() != 0 && iIsDatabaseConnected() != 0);
}

void CKMView::OnUpdateDatabaseNotConnected(qb::desk::CommandUI& ui) {
  ui.enable(iIsDatabaseEnabled() != 0 && iIsDatabaseConnected() == 0);
}

// ---- tool bars and shortcuts

std::string CKMView::GetToolBarProfileKey() const {
  // 3D and design views keep separate tool bar layouts; saving and restoring both come here for
  // the key, so they agree.
  return Is3DView() ? "Toolbars 3D Save\\Toolbars 3D" : "Toolbars Design Save\\Toolbars Design";
}

void CKMView::OnSaveToolBars() {
  if (CMainFrame* frame = GetMainFrame()) frame->SaveBarState(GetToolBarProfileKey(), false);
}

void CKMView::OnRestoreToolBars() {
  CMainFrame* frame = GetMainFrame();
  // Without a saved state the bars stay as they are.
  if (frame == nullptr || !frame->HasBarState(GetToolBarProfileKey())) return;
  frame->LoadBarState(GetToolBarProfileKey());
  // The loaded state may show bars that do not belong to the present stage, so they are hidden
  // after loading and not before.
  if (CStage* stage = GetStage()) stage->HideForeignBars();
}

void CKMView::OnToolBarsDialog() {
  if (Is3DView()) {
    C3DToolbarsDlg dialog(this);
    dialog.domodal(GetMainFrame());
  } else {
    CDesToolbarsDlg dialog(this);
    dialog.domodal(GetMainFrame());
  }
}

void CKMView::OnFrameToolBarsDialog() {
  // In a 3D view this command does nothing.
  if (!Is3DView()) OnToolBarsDialog();
}

void CKMView::OnKeyboardShortcuts() {
  CKeyboardShortcutsDlg dialog;
  dialog.domodal(GetMainFrame());
  // Whatever the dialog ended with, the keys come from the profile files now.
  if (CMainFrame* frame = CMainFrame::Get()) frame->ReloadShortcutLists();
  RebuildAccelerators();
}

void CKMView::OnSnapOptions() {
  CToolMgr* tools = GetToolMgr();
  // The band is removed before the dialog opens, so it does not stay on the screen while the
  // dialog is up.
  if (CTool* t = tools != nullptr ? tools->GetCurrentTool() : nullptr) t->EraseRubberBand();
  CSnapOptsDlg dialog(GetUnitScale(), Is3DView(), this);
  if (dialog.DoModal() != qb::kAnswerOk) return;
  // The band comes back on the next move, snapped the new way.
  if (CTool* t = tools != nullptr ? tools->GetCurrentTool() : nullptr) t->EraseRubberBand();
  // The solids and cartons options belong to 3D, so a 2D view is finished here.
  if (!Is3DView() || GetZDoc() == nullptr) return;
  iSet3dSnapOptions(GetZDoc(), dialog.Group().GetBool("SnapToSolids") ? 1 : 0,
                    dialog.Group().GetBool("SnapToCartons") ? 1 : 0, GetValue(22039));
  clearmsg();
  UpdateAllViews(nullptr);
}

// ---- properties and the dialogs over the document

void CKMView::SelectionCommand() {
  TakeContextMenuFlag();
  CopySelectedItems(false);
  if (Is3DView()) {
    // 3D items have a properties command of their own; what follows concerns the 2D sheet only.
    OnItemProperties3D();
    return;
  }
  SetFrameText(std::string(qb::res::string(21661)), 0);
  SetSelectionFlag(0);
  if (GetZDoc() != nullptr) {
    CCadApp* app = GetCadApp();
    if (app != nullptr) app->BeginWaitCursor();
    // The items whose properties are shown are drawn as selected.
    CKMPlotHint hint(this);
    icalchints1(GetZDoc(), GetZView(), hint.GetHintRecord(), GetViewSelection()->Record());
    clearmsg();
    UpdateAllViews(&hint);
    if (app != nullptr) app->EndWaitCursor();
  }
  CGuiPropSheet* sheet = GetSelectionSheet();
  if (sheet == nullptr) return;
  // The sheet is refilled on every call, so one that is already open just shows the new selection.
  sheet->Refill(this);
  if (sheet->isvisible()) return;
  if (sheet->placed == 1) {
    // The first showing: over the work area of the monitor nearest the
    // main window.
    CMainFrame* frame = GetMainFrame();
    sheet->CentreOnMonitor(frame != nullptr ? static_cast<qb::desk::Window*>(frame) : this);
    // Clearing the mark means later showings leave the sheet where the user has moved it.
    sheet->placed = 0;
  }
  sheet->showwindow(qb::kShowNormal);
}

void CKMView::OnPropertyDefaults() {
  CKMApp* app = GetKMApp();
  // The application's sheet is shared between views; a view without the application uses its own.
  CPropDfSheet* sheet = app != nullptr ? app->GetDefaultsSheet() : GetDefaultsSheet();
  TakeContextMenuFlag();
  if (sheet == nullptr) return;
  // Hidden while it is filled for this view, so the values of the view it served before are not
  // seen changing.
  sheet->showwindow(qb::kShowHide);
  sheet->OpenForView(this);
  sheet->showwindow(qb::kShowNormal);
}

void CKMView::OnAreaReport() {
  CAreaDlg dialog(this, this);
  dialog.domodal(this);
}

void CKMView::OnBlankSize() {
  if (GetZDoc() == nullptr) return;
  CBlankSizeDlg dialog(this);
  dialog.DoModal();
}

void CKMView::OnPlottingStyle() { RunPlottingStyleDialog(nullptr); }

void CKMView::OnEditLogFile() {
  if (GetZDoc() == nullptr) return;
  // The tool, the selection and the marked items refer to the present design, which editing the
  // log can change, so they are dropped before the dialog opens.
  SelectTool(stage_ != nullptr ? stage_->GetDefaultTool() : kToolNull);
  ClearSelection(true);
  ClearItems(2);
  CEditLogFileDlg dialog(this);
  dialog.domodal(nullptr);
}

void CKMView::OnEditNextRedo() { EditNextRedo(this); }

void CKMView::OnLayerProperties() {
  // The answer 7268 asks for a further action, which runs after the layer dialog has returned.
  if (LayerProperties() == 7268) RunLayerButton(this);
}

// Finds the window without creating one, so the update handler can ask at any time; the result may
// be null. The main frame's window is given only when this view's child frame belongs to it.
CMaterialDlg* CKMView::FindMaterialWindow() {
  if (auto* frame = dynamic_cast<CChildFrame*>(parentframe())) {
    if (CMainFrame* main = CMainFrame::Get(); main != nullptr && main == frame->mdiframe())
      return main->MaterialDialog();
  }
  return material_.get();
}

void CKMView::OnMaterialWindow() {
  // The child frame keeps the window; a view outside a frame keeps its own.
  CMaterialDlg* window = nullptr;
  if (auto* frame = dynamic_cast<CChildFrame*>(parentframe())) window = frame->GetMaterialWindow(this);
  if (window == nullptr) {
    if (material_ == nullptr) {
      material_ = std::make_unique<CMaterialDlg>(this, this);
      if (!material_->createmodeless(this)) {
        // A window that could not be created is discarded, so the next call tries again instead of
        // using it.
        material_.reset();
        return;
      }
    }
    window = material_.get();
  }
  // Filled before the visibility is tested, so a window about to be shown already carries this
  // view's material.
  window->FillMaterialInfo(this);
  if (window->isvisible()) {
    // The command works as a toggle. The place is noted while the window is still visible, before
    // it is hidden.
    window->RememberPlace();
    window->showwindow(qb::kShowHide);
    return;
  }
  // Placed once shown: only then has the window its frame.
  window->showwindow(qb::kShowNormal);
  window->PlaceOnOpen();
}

void CKMView::OnUpdateMaterialWindow(qb::desk::CommandUI& ui) {
  CMaterialDlg* window = FindMaterialWindow();
  ui.enable(true);
  // A window object can outlast its window, so existence is tested before visibility.
  ui.setcheck(window != nullptr && window->exists() && window->isvisible() ? 1 : 0);
}

void CKMView::OnUpdate3DPreview(qb::desk::CommandUI& ui) {
  const auto& shown = GetFoldedWindowMakers().previewshown;
  ui.enable(true);
  // The callback may not be set, so it is tested before it is called; unset counts as not shown.
  ui.setcheck(shown && shown() ? 1 : 0);
}
