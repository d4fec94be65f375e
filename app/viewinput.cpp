// How a view takes the mouse, the wheel, the keys and its scroll bars:
// what belongs to the drawing goes to the current tool; panning with the
// middle button, zooming with the wheel, scrolling, the Enter and Esc keys,
// close-ups on a middle click and the view's accelerators are the view's.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/msgboxes.h"
#include "app/cadview.h"
#include "defaults/catalogue/formats.h"
#include "app/closeups.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/print/printdlg.h"
#include "app/print/printitems.h"
#include "iface/printgraphics.h"
#include "app/stage.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "iface/editing.h"
#include "iface/selectionqueries.h"
#include "iface/docvars.h"
#include "iface/display3d.h"
#include "iface/geometry.h"
#include "iface/state3d.h"
#include "iface/overlays.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"
#include "platform/qt/messages.h"
#include "tools/selecttoolnew.h"
#include "ui/common/clickrecording.h"

namespace {

// Positions and wheel turns are packed as signed 16-bit halves, so each half is cast to int16_t
// before it widens to int. A high word of 0xFF88 comes out as -120, one wheel notch backwards, and
// 0xFFF6 in a position as -10, a point left of or above the origin. Without the cast they would
// read as 65416 and 65526.
int loword(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int hiword(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
int xof(intptr_t l) { return static_cast<int16_t>(l & 0xFFFF); }
int yof(intptr_t l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
// Squared, so callers compare with the square of a pixel distance and need no root: 9 stands for 3
// pixels, 100 for 10 and 400 for 20.
int distance2(qb::winpoint a, int x, int y) { return (a.x - x) * (a.x - x) + (a.y - y) * (a.y - y); }

// Viewing and measuring tools work on a locked layer too.
bool viewingtool(int id) {
  switch (id) {
    case 25521: case 25597: case 25603: case 25643: case 25865: case 25866: case 25867: case 25868:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The tables are function statics: they are built on the first call, and the returned pointer
// stays valid afterwards. OnExport and OnViewDialogCommand are mapped by range even for a single
// id, such as 26037 to 26037, because they take the command id as their argument, which the plain
// command handlers do not.
const qb::desk::MessageMap* CKMView::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      // Commands inside the tool range go ahead of it: the first entry
      // that covers an id takes it. Export and import, Add image, Clear
      // aids and the picture selection's state.
      qb::desk::oncmd<&CKMView::OnAddImage>(25668),
      qb::desk::oncmd<&CKMView::OnClearAids>(25598),
      qb::desk::onupdateui<&CKMView::OnUpdatePictureSelection>(25714),
      qb::desk::oncmdrange<&CKMView::OnExport>(26895, 26898),
      qb::desk::oncmdrange<&CKMView::OnExport>(26037, 26037),
      qb::desk::oncmdrange<&CKMView::OnExport>(26924, 26924),
      qb::desk::oncmdrange<&CKMView::OnExport>(27720, 27721),
      qb::desk::oncmdrange<&CKMView::OnExport>(29504, 29504),
      qb::desk::oncmd<&CKMView::OnImportFile>(26168),
      qb::desk::oncmd<&CKMView::OnFeedback>(28422),
      qb::desk::oncmd<&CKMView::OnDesignCheck>(26101),
      qb::desk::oncmd<&CKMView::OnGeometryChecks>(26107),
      qb::desk::oncmd<&CKMView::OnCloseUpOptions>(26047),
      qb::desk::oncmd<&CKMView::OnCloseAllCloseUpsCommand>(27091),
      qb::desk::oncmd<&CKMView::OnItemProperties3D>(26044),
      qb::desk::oncmd<&CKMView::SelectionCommand>(26065),
      qb::desk::oncmd<&CKMView::OnPropertyDefaults>(26108),
      qb::desk::oncmd<&CKMView::OnAreaReport>(26117),
      qb::desk::oncmd<&CKMView::OnBlankSize>(26116),
      qb::desk::oncmd<&CKMView::OnEditLogFile>(26109),
      qb::desk::oncmd<&CKMView::OnEditNextRedo>(26150),
      qb::desk::oncmd<&CKMView::OnLayerProperties>(26100),
      qb::desk::oncmd<&CKMView::OnMaterialWindow>(26115),
      qb::desk::onupdateui<&CKMView::OnUpdateMaterialWindow>(26115),
      qb::desk::oncmd<&CKMView::OnPlottingStyle>(28425),
      qb::desk::onupdateui<&CKMView::OnUpdate3DPreview>(26113),
      qb::desk::onupdateui<&CKMView::OnUpdateDesignCheck>(26101),
      qb::desk::oncmd<&CKMView::OnBoardInfo>(26121),
      qb::desk::onupdateui<&CKMView::OnUpdateBoardInfo>(26121),
      qb::desk::oncmd<&CKMView::OnFeedback>(28423),
      qb::desk::oncmdrange<&CKMView::OnToolCommand>(25500, 25929),
      qb::desk::oncmdrange<&CKMView::OnStageCommand>(25200, 25205),
      qb::desk::onupdateuirange<&CKMView::OnUpdateStageCommand>(25200, 25205),
      qb::desk::oncmd<&CKMView::OnEscapeCommand>(kCmdViewEscape),
      qb::desk::oncmd<&CKMView::ZoomOutAtCentre>(27792),
      qb::desk::oncmd<&CKMView::OnFilePrint>(57607),
      qb::desk::oncmd<&CKMView::OnPrintItems>(2410),
      qb::desk::oncmd<&CKMView::OnRecordClicks>(27718),
      qb::desk::onupdateui<&CKMView::OnUpdateRecordClicks>(27718),
      qb::desk::oncmd<&CKMView::OnSimulateClick>(27717),
      qb::desk::onupdateuirange<&CKMView::OnUpdateToolCommand>(25500, 25929),
      qb::desk::oncmdrange<&CKMView::OnBackgroundCommand>(28382, 28385),
      qb::desk::onupdateuirange<&CKMView::OnUpdateBackgroundCommand>(28382, 28385),
      qb::desk::oncmdrange<&CKMView::OnToolBarCommand>(28400, 28416),
      qb::desk::onupdateuirange<&CKMView::OnUpdateToolBarCommand>(28400, 28416),
      // clipboard
      qb::desk::oncmd<&CKMView::OnEditCopy>(26169),
      qb::desk::oncmd<&CKMView::OnCopyAsBitmap>(26170),
      qb::desk::oncmd<&CKMView::OnEditCut>(57635),
      qb::desk::oncmd<&CKMView::OnEditDelete>(26146),
      qb::desk::oncmd<&CKMView::OnEditPaste>(57637),
      qb::desk::onupdateui<&CKMView::OnUpdateNeedsSelection>(26169),
      qb::desk::onupdateui<&CKMView::OnUpdateNeedsSelection>(57635),
      qb::desk::onupdateui<&CKMView::OnUpdatePaste>(57637),
      // view commands
      qb::desk::oncmd<&CKMView::OnUndoCommand>(57643),
      qb::desk::oncmd<&CKMView::OnRedoCommand>(57644),
      qb::desk::onupdateui<&CKMView::OnUpdateUndo>(57643),
      qb::desk::onupdateui<&CKMView::OnUpdateRedoCommands>(57644),
      qb::desk::onupdateui<&CKMView::OnUpdateRedoCommands>(26147),
      qb::desk::onupdateui<&CKMView::OnUpdateRedoCommands>(26148),
      qb::desk::onupdateui<&CKMView::OnUpdateRedoCommands>(26149),
      qb::desk::onupdateui<&CKMView::OnUpdateRedoCommands>(26150),
      qb::desk::oncmd<&CKMView::OnSkipNextRedo>(26147),
      qb::desk::oncmd<&CKMView::OnRedoAll>(26148),
      qb::desk::oncmd<&CKMView::OnClearRedos>(26149),
      qb::desk::oncmd<&CKMView::OnToggleReplaceRedos>(26152),
      qb::desk::onupdateui<&CKMView::OnUpdateReplaceRedos>(26152),
      qb::desk::oncmd<&CKMView::OnSelectAll>(57642),
      qb::desk::oncmd<&CKMView::OnBezierToArcs>(26920),
      qb::desk::oncmd<&CKMView::OnHighGraphics>(26127),
      qb::desk::oncmd<&CKMView::OnRefreshView>(27790),
      qb::desk::oncmd<&CKMView::OnZoomToFit>(27791),
      qb::desk::oncmd<&CKMView::OnZoomToFitBorder>(27750),
      qb::desk::onupdateui<&CKMView::OnUpdateZoomCommand>(27791),
      qb::desk::onupdateui<&CKMView::OnUpdateZoomCommand>(27750),
      qb::desk::onupdateui<&CKMView::OnUpdateZoomCommand>(27792),
      qb::desk::oncmd<&CKMView::OnSaveToolBars>(27710),
      qb::desk::oncmd<&CKMView::OnToolBarsDialog>(26122),
      qb::desk::oncmd<&CKMView::OnFrameToolBarsDialog>(27712),
      qb::desk::oncmd<&CKMView::OnKeyboardShortcuts>(28390),
      qb::desk::oncmd<&CKMView::OnRestoreToolBars>(27711),
      qb::desk::onupdateui<&CKMView::OnUpdateEditSelection>(26146),
      qb::desk::onupdateui<&CKMView::OnUpdateEditSelection>(26521),
      qb::desk::onupdateui<&CKMView::OnUpdateEnabled>(26044),
      qb::desk::oncmd<&CKMView::OnCreateLayerCommand>(26099),
      qb::desk::onupdateui<&CKMView::OnUpdateEnabled>(26099),
      qb::desk::onupdateui<&CKMView::OnUpdateEnabled>(26542),
      qb::desk::onupdateui<&CKMView::OnUpdateEnabled>(26049),
      qb::desk::onupdateui<&CKMView::OnUpdateEnabled>(27796),
      qb::desk::onupdateui<&CKMView::OnUpdateEnabled>(28423),
      qb::desk::onupdateui<&CKMView::OnUpdateEnabled>(26004),
      qb::desk::oncmd<&CKMView::OnToggleDrawDuringRebuild>(26111),
      qb::desk::onupdateui<&CKMView::OnUpdateDrawDuringRebuild>(26111),
      qb::desk::oncmd<&CKMView::OnSyncStageBarCommand>(21604),
      qb::desk::oncmd<&CKMView::OnNothing>(19450),
      qb::desk::oncmd<&CKMView::OnRecalcNormals>(28170),
      qb::desk::oncmdrange<&CKMView::OnRefreshDatabaseCache>(27840, 27845),
      qb::desk::oncmdrange<&CKMView::OnRefreshDatabaseCache>(27896, 27896),
      qb::desk::onupdateui<&CKMView::OnUpdateDatabaseConnected>(26546),
      qb::desk::onupdateui<&CKMView::OnUpdateDatabaseConnected>(19451),
      qb::desk::onupdateui<&CKMView::OnUpdateDatabaseConnected>(19382),
      qb::desk::onupdateui<&CKMView::OnUpdateDatabaseConnected>(19450),
      qb::desk::onupdateui<&CKMView::OnUpdateDatabaseNotConnected>(28109),
      qb::desk::oncmd<&CKMView::OnSnapOptions>(26054),
      qb::desk::oncmd<&CKMView::OnSnapOptions>(26056),
      // bridging formulas
      qb::desk::oncmdrange<&CKMView::OnViewDialogCommand>(23366, 23366),
      qb::desk::oncmdrange<&CKMView::OnViewDialogCommand>(27054, 27054),
      qb::desk::oncmdrange<&CKMView::OnViewDialogCommand>(27076, 27076),
  };
  static const qb::desk::MessageMap map{View::classmap(), entries};
  return &map;
}

// The copy goes first: if select-by-example is current, this leaves that tool and puts what it
// found into the view's selection before the print dialog looks at the view.
void CKMView::OnFilePrint() {
  CopySelectedItems(true);
  GetPrintDlg()->DoPrint(this);
}

// Does nothing unless tool 25600 is current. It returns to the stage's default tool, or 25520 when
// there is no stage, and carries the selection over only when that tool is 25520. With redraw set,
// the other views are also told which items to draw again.
void CKMView::CopySelectedItems(bool redraw) {
  if (toolmgr_ == nullptr || toolmgr_->GetCurrentToolId() != 25600) return;
  const int tool = stage_ != nullptr ? stage_->GetDefaultTool() : 25520;
  zdoc_tag* doc = GetZDoc();
  CViewSelection& selection = *GetViewSelection();
  // Switching tools may clear the selection, so what select-by-example
  // found is copied first.
  zselitemref* copy = nullptr;
  if (tool == 25520 && doc != nullptr && !selection.IsEmpty()) {
    // This makes a separate list, so it survives whatever SelectTool does to the selection's own
    // list. copy stays null if there was nothing to take, and the function then ends after the
    // tool switch.
    icopyselitems(doc, GetZView(), selection.Record()->refs, &copy);
    clearmsg();
  }
  SelectTool(tool, true);
  if (CMainFrame* frame = CMainFrame::Get()) frame->SetFlyOutGroupImage(static_cast<uint32_t>(tool));
  if (copy == nullptr) return;
  // The record is fetched afresh after the switch. Its remaining list is freed before the copy
  // takes its place, since overwriting the pointer would lose the old list; from here on the
  // record holds the copy and it must not be freed here.
  zselection* record = selection.Record();
  if (record->refs != nullptr) idelselitemlst(&record->refs);
  record->refs = copy;
  if (!redraw) return;
  CKMPlotHint hint(this);
  // The hint gets a second copy of its own instead of the record's pointer, so the hint and the
  // selection do not share one list.
  icopyselitems(doc, GetZView(), copy, &hint.GetHintRecord()->selitems);
  clearmsg();
  UpdateAllViews(&hint);
}

void CKMView::OnPrintItems() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  const bool any = igetnprintitems(doc) != 0;
  clearmsg();
  if (!any) {
    ShowAppMessageBoxById(23049, qb::kBoxOk, GetHwnd());
    return;
  }
  CPrintItems dialog(this);
  dialog.domodal(nullptr);
}

// Tells whether the current layer is locked for the current tool. The answer depends on the tool
// as well as the layer, so it can change when the tool does, and SelectTool therefore asks only
// after switching. Without a document nothing is blocked.
bool CKMView::IsInputBlocked() {
  if (viewingtool(GetCurrentToolId())) return false;
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  uint8_t locked[120] = {};
  igetlockedlayers(doc, locked);
  float layer = 0.0f;
  // A CUROL that is missing or cannot be read counts as layer 0. The value is stored as a float
  // and cut to an int: 7.0 looks at locked[7]. A number outside 0 to 119 has no entry in the table
  // and does not block.
  if (icheckvarexists(doc, "CUROL") == 0 || igetirealvar(doc, "CUROL", &layer) == 0) layer = 0.0f;
  const int n = static_cast<int>(layer);
  return n >= 0 && n < 120 && locked[n] != 0;
}

bool CKMView::AreAllLayersLocked() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  uint8_t locked[120];
  // The table starts as all locked, the reverse of IsInputBlocked, so an entry that the call
  // leaves untouched counts as locked here. One zero entry is enough to answer false.
  for (uint8_t& b : locked) b = 1;
  igetlockedlayers(doc, locked);
  for (uint8_t b : locked)
    if (b == 0) return false;
  return true;
}

// Without activate this just looks and changes nothing. With it, the manager is pointed at this
// view first, and flag bit 8 makes the tool bar show the current tool. Finished tools are not
// removed here; ActiveTool does that.
CTool* CKMView::GetCurrentTool(bool activate) {
  CToolMgr* m = GetToolMgr();
  if (m == nullptr) return nullptr;
  if (activate) {
    m->SetView(this);
    if ((m->GetFlag() & 8) != 0)
      if (CMainFrame* frame = GetMainFrame()) frame->ShowToolInBar(m->GetCurrentToolId());
  }
  return m->GetCurrentTool();
}

// The way input reaches a tool. It may pop tools off the manager's stack, so a tool pointer or id
// fetched before the call can be out of date afterwards; use the returned pointer, which may be
// null. A tool manager must exist.
CTool* CKMView::ActiveTool() {
  CToolMgr* m = GetToolMgr();
  m->SetView(this);
  // Finished tools above are left for the one below first; the tool bar
  // then shows the tool resumed.
  const int popped = m->PopTool();
  if ((popped & 8) != 0)
    if (CMainFrame* frame = GetMainFrame()) frame->ShowToolInBar(m->GetCurrentToolId());
  return m->GetCurrentTool();
}

// The old tool's rubber band is erased through RefreshSnap before the switch, while that tool is
// still the current one. If the manager refuses the id, the result is false, with the frame text
// already cleared. A tool chosen on a locked layer still becomes current, but it is told that
// input is blocked instead of being resumed.
bool CKMView::SelectTool(int id, bool layercheck) {
  SetFrameText(std::string(), 0);
  RefreshSnap();
  GetToolMgr()->SetView(this);
  CTool* tool = GetToolMgr()->SelectTool(id, layercheck);
  if (tool == nullptr) return false;
  RefreshToolText();
  if (IsInputBlocked()) {
    tool->OnInputBlocked(false);
  } else {
    tool->EraseRubberBand();
    tool->Suspend(false);
  }
  return true;
}

// Works on toolmgr_ directly and accepts that there is none. The rubber band goes before the base
// class renews the snap, so the tool takes its band off the screen under the snap it was drawn
// with.
void CKMView::RefreshSnap() {
  if (CTool* t = toolmgr_ != nullptr ? toolmgr_->GetCurrentTool() : nullptr) t->EraseRubberBand();
  CCadView::RefreshSnap();
}

void CKMView::RefreshToolText() {
  if (!showtoolids_) return;
  const int current = GetToolMgr()->GetCurrentToolId();
  // A tool's resource text has two parts split by a line break, and the part after the break is
  // the name: "Move items\nMove" gives "Move". A text without a break gives an empty name.
  std::string name(qb::res::string(static_cast<uint32_t>(current)));
  const size_t cut = name.find('\n');
  name = cut == std::string::npos ? std::string() : name.substr(cut + 1);
  // The resource text is used as a printf pattern, so it has to take an int and then a string, in
  // that order. The result is cut at 511 bytes.
  const std::string pattern(qb::res::string(24476));
  char text[512];
  std::snprintf(text, sizeof text, pattern.c_str(), current, name.c_str());
  toolidtext_ = text;
}

// Collects a line for each typed value, and only while tool ids are shown. The value is written
// with three decimals, so 3.5 appears as 3.500.
void CKMView::TraceTypedValue(int labelid, int captionid, float value) {
  if (!showtoolids_) return;
  char line[256];
  std::snprintf(line, sizeof line, "  提示ID %d %s : %.3f\n", labelid,
                std::string(qb::res::string(static_cast<uint32_t>(captionid))).c_str(), value);
  typedtrace_ += line;
}

// The line is appended as it is, so the caller supplies the line break that TraceTypedValue puts
// into its own lines.
void CKMView::TraceLine(const std::string& line) {
  if (showtoolids_) typedtrace_ += line;
}

// Tool ids and command ids are the same numbers: command 25521 selects tool 25521. A new tool
// inside the mapped range needs no handler of its own here.
void CKMView::OnToolCommand(uint32_t id) { SelectTool(static_cast<int>(id), true); }

// ActiveTool comes first, so Esc goes to the tool that is resumed and not to a finished one above
// it. There is no test for a locked layer, so a tool can be cancelled there too.
void CKMView::OnEscapeCommand() {
  CTool* tool = ActiveTool();
  if (tool == nullptr) return;
  // A prompt open for a tool other than the default keeps its key.
  int kind = 0;
  qb::desk::Window* edit = tool->GetPromptEdit(&kind);
  // All of these must hold before the prompt keeps the key: a tool other than the default, and an
  // edit field that exists, is enabled, is visible and has the focus. If one fails, the tool
  // receives Esc as a single key press.
  if (GetCurrentToolId() != GetToolManagerWord() && edit != nullptr && edit->exists() && edit->isenabled() &&
      edit->isvisible() && qb::desk::getfocus() == edit->handle())
    return;
  tool->OnKey(qb::kKeyEscape, 1, 0);
}

// Builds one key table from several lists and gives it to the parent frame, then writes the keys
// into the menu texts. It must run again when the view's kind or the frame's lists change;
// activation runs it each time the view becomes active.
void CKMView::RebuildAccelerators() {
  CMainFrame* frame = CMainFrame::Get();
  std::vector<qb::desk::accelerator> esc{{qb::kAccelVirtKey, qb::kKeyEscape, static_cast<uint16_t>(kCmdViewEscape)}};
  // The lists are held by address, so esc has to live until CollectAccelerators has read them. Esc
  // is put in ahead of the frame's lists and is there even when no main frame exists.
  std::vector<const std::vector<qb::desk::accelerator>*> lists{&esc};
  if (frame != nullptr) {
    // The view kind's lists, then the ones common to every view.
    // A layout or counter sheet has the manufacturing keys.
    if (Is3DView()) lists.insert(lists.end(), {frame->GetAccelList(4), frame->GetAccelList(5)});
    else if (IsManufacturingView()) lists.insert(lists.end(), {frame->GetAccelList(2), frame->GetAccelList(3)});
    else lists.insert(lists.end(), {frame->GetAccelList(0), frame->GetAccelList(1)});
    lists.insert(lists.end(), {frame->GetAccelList(6), frame->GetAccelList(7)});
  }
  // Alt+X shows an item's extension in the flat views, unless the lists
  // gave the key or the command a binding of their own.
  static const std::vector<qb::desk::accelerator> extend{
      {static_cast<uint8_t>(qb::kAccelVirtKey | qb::kAccelAlt), 'X', 25597}};
  if (!Is3DView()) lists.push_back(&extend);
  std::vector<qb::desk::accelerator> table = CollectAccelerators(lists);
  if (qb::desk::FrameWindow* parent = parentframe()) parent->setaccelerators(table);
  if (frame != nullptr) {
    if (qb::menubar* model = frame->menumodel()) {
      // The text is cut at its tab before the key is added, so repeated rebuilds replace the key:
      // "Copy\tCtrl+C" stays that and does not grow a second "\tCtrl+C". Esc is left out, as it
      // belongs to the view and not to a menu item.
      for (const qb::desk::accelerator& a : table)
        if (a.command != kCmdViewEscape)
          if (qb::menuitem* item = qb::desk::findmenuitem(model->items, a.command))
            item->text = MenuTextBeforeTab(item->text) + "\t" + AcceleratorText(a);
    }
  }
}

// Switches the view between active and inactive. The view being left records its menu kind in the
// application, and the one being entered compares it with its own: from kind 2 to kind 2,
// kindchanged is false and the stage is told so. The remembered kind then goes back to -1. Without
// an application the kind counts as changed.
void CKMView::onactivateview(bool activate, qb::desk::View* activated, qb::desk::View* deactivated) {
  ResetRedrawWord();
  // A motion timer still running from a pan or a wheel turn must not fire into the new state. The
  // comma keeps both actions under the if, so pantimer_ is cleared together with the timer.
  if (pantimer_ != 0) killtimer(kMotionTimer), pantimer_ = 0;
  CKMApp* app = GetKMApp();
  bool kindchanged = true;
  if (app != nullptr) {
    if (!activate) {
      app->SetRememberedViewKind(GetMenuKind());
    } else {
      kindchanged = app->GetRememberedViewKind() != GetMenuKind();
      app->SetRememberedViewKind(-1);
    }
  }
  // A notice that repeats the present state goes to the base class alone; otherwise the stage,
  // palette and key table would be set up or taken down twice.
  if (activate == active_) {
    View::onactivateview(activate, activated, deactivated);
    return;
  }
  SetFrameText(std::string(), 0);
  if (activate) {
    // A view can be activated before its first update has run. The stage is needed further down,
    // so the first update is made here.
    if (stage_ == nullptr) oninitialupdate();
    active_ = true;
    // Lengths typed and shown while this view is active are in its
    // document's unit.
    if (const float scale = GetZDoc() != nullptr ? GetUnitScale() : 0.0f; scale > 0.0f) {
      // The unit scale is written to the application's settings, not to this document, so the last
      // view activated decides it. A scale of zero or less is not written and the former setting
      // stays.
      CUnitsFormatDefaults units(nullptr, "");
      units.SetNumber("Units", scale);
      units.WriteAppSettings();
    }
    RebuildAccelerators();
    RefreshLayerButton();
    RebuildPalette(0);
    if (stage_ != nullptr) stage_->Activate(kindchanged);
    OnBecameActive();
  } else {
    RebuildPalette(0);
    if (stage_ != nullptr) stage_->Deactivate();
    // The tool is suspended, not ended, so it remains the current one. This and the snap refresh
    // happen while active_ is still true; the flag is cleared after them.
    if (CTool* tool = GetToolMgr()->GetCurrentTool()) tool->Suspend(true);
    RefreshSnap();
    active_ = false;
    // A recording covers one spell of work in one view: leaving the view
    // ends it and closes its file.
    if (CClickRecorder* r = ViewRecorder(this)) r->Stop();
  }
  View::onactivateview(activate, activated, deactivated);
}

// The counterpart of onactivateview for a view inside a dialog. It handles the stage's tool and
// the mouse but leaves the palette, key table, layer button and remembered view kind alone, as
// those belong to the main frame. For a view not hosted in a dialog, or one already in the wanted
// state, it does nothing.
void CKMView::ActivateInDialog(bool on) {
  if (!dialoghosted_ || on == active_) return;
  ResetRedrawWord();
  if (pantimer_ != 0) killtimer(kMotionTimer), pantimer_ = 0;
  CToolMgr* tools = GetToolMgr();
  tools->SetView(this);
  if (on) {
    if (stage_ == nullptr) oninitialupdate();
    active_ = true;
    // The stage's own tool, started here: the main frame's command route
    // leads to the main frame's active view, not to this one.
    CTool* tool = tools->GetCurrentTool();
    if (tool == nullptr) SelectTool(stage_ != nullptr ? stage_->GetDefaultTool() : kToolNull);
    else if (tool->IsSuspended()) tool->Suspend(false);
  } else {
    if (CTool* tool = tools->GetCurrentTool()) tool->Suspend(true);
    // The capture is released only if this view holds it, so that another window's drag is not
    // broken off. Clearing middle_ and panning_ stops a half-finished pan from carrying on when
    // the view is activated again.
    if (exists() && qb::desk::getcapture() == handle()) qb::desk::releasecapture();
    middle_ = panning_ = false;
    active_ = false;
  }
}

// ---------------------------------------------------------------- messages

intptr_t CKMView::OnInputMessage(uint32_t message, uintptr_t wparam, intptr_t lparam, bool* handled) {
  *handled = true;
  // For the mouse buttons and moves this is a position in the view. For the wheel it is a position
  // on the screen, which OnWheel converts, and for the cursor, key, timer and scroll messages x
  // and y are not used.
  const int x = xof(lparam), y = yof(lparam);
  const uint32_t flags = static_cast<uint32_t>(wparam & 0xFFFF);
  // While clicks are recorded each button goes to the file first.
  switch (message) {
    // This comes before the tests for an active view and a locked layer, so clicks the tool never
    // sees are still passed to the recorder. The left button is passed on both down and up, the
    // middle and right buttons on release only.
    case qb::kMsgLButtonDown: RecordViewClick(this, kClickLeft, x, y, true); break;
    case qb::kMsgLButtonUp: RecordViewClick(this, kClickLeft, x, y, false); break;
    case qb::kMsgMButtonUp: RecordViewClick(this, kClickMiddle, x, y, false); break;
    case qb::kMsgRButtonUp: RecordViewClick(this, kClickRight, x, y, false); break;
    default: break;
  }
  if (dialoghosted_ && !active_)
    switch (message) {
      // The click that wakes the view is then handled below with active_ already true, so the user
      // need not click twice to reach the tool.
      case qb::kMsgLButtonDown:
      case qb::kMsgRButtonDown:
      case qb::kMsgMButtonDown:
      case qb::kMsgSetFocus:
        ActivateInDialog(true);
        break;
      default: break;
    }
  switch (message) {
    case qb::kMsgLButtonDown:
      setfocus();
      if (active_ && !IsInputBlocked())
        if (CTool* t = ActiveTool()) t->OnLButtonDown(this, flags, x, y);
      return 0;
    case qb::kMsgLButtonUp:
      // Sheets the release closes go first: a release that opens the
      // selection's properties (a double click) must leave them open.
      OnButtonReleased();
      // The close-up options are for the close-up as it was; a click in
      // the view ends them.
      CloseZoomOptions();
      if (active_ && !IsInputBlocked())
        if (CTool* t = ActiveTool()) t->OnLButtonUp(this, flags, x, y);
      return 0;
    case qb::kMsgLButtonDblClk:
      if (active_ && !IsInputBlocked())
        if (CTool* t = ActiveTool()) t->OnLButtonDbClk(this, flags, x, y);
      return 0;
    case qb::kMsgRButtonUp: {
      // The current tool's click, or the view's menu over what lies under
      // the cursor, once the button is let go.
      if (!active_) {
        *handled = false;
        // Unhandled, so the message goes on to the default treatment instead of opening the view's
        // menu.
        return 0;
      }
      const qb::winpoint s = clienttoscreen(qb::winpoint{x, y});
      ShowContextMenu(this, flags, x, y, s.x, s.y);
      return 0;
    }
    case qb::kMsgMButtonDown:
      OnMiddleDown(x, y);
      return 0;
    case qb::kMsgMButtonUp:
      OnMiddleUp(flags, x, y);
      return 0;
    case qb::kMsgMouseMove:
      OnMouseMoved(flags, x, y);
      return 0;
    case qb::kMsgMouseWheel:
      OnWheel(flags, hiword(wparam), xof(lparam), yof(lparam));
      return 1;
    case qb::kMsgKeyDown:
    case qb::kMsgKeyUp:
      if (active_ && !IsInputBlocked())
        if (CTool* t = ActiveTool()) {
          // The low half of lparam is the repeat count and the high half the key flags; the tool
          // gets them as two values.
          const auto repeat = static_cast<uint32_t>(lparam & 0xFFFF), keyflags = static_cast<uint32_t>(lparam >> 16);
          if (message == qb::kMsgKeyDown) t->OnKeyDown(this, static_cast<uint32_t>(wparam), repeat, keyflags);
          else t->OnKeyUp(this, static_cast<uint32_t>(wparam), repeat, keyflags);
        }
      return 0;
    case qb::kMsgChar:
      // Enter starts the previous tool again, but only from the select tool or with no tool, so it
      // does not interrupt one at work. No previous tool (0) and tools 25594 and 25595 are left
      // alone. The key counts as handled even when nothing is started.
      if (wparam == 13) {
        if (!active_ || IsInputBlocked()) return 0;
        const int current = GetCurrentToolId();
        if (current == kToolSelect || current == kToolNull) {
          const int previous = GetToolMgr()->GetPreviousTool();
          if (previous != 0 && previous != 25595 && previous != 25594) SelectTool(previous);
        }
        return 0;
      }
      // A lead byte waits for its second byte.
      leadbyte_ = !leadbyte_ && wparam >= 0x81 && wparam <= 0xFE;
      *handled = false;
      // leadbyte_ now tells whether this character opened a pair. For the bytes 0xB0 0xA1 the
      // first sets it and the second clears it, although 0xA1 is in the lead range too, because a
      // pair was already open.
      return 0;
    case qb::kMsgSetCursor:
      if (OnCursor(static_cast<int>(lparam & 0xFFFF), static_cast<uint32_t>((lparam >> 16) & 0xFFFF))) return 1;
      *handled = false;
      return 0;
    case qb::kMsgSetFocus:
      // The manager's current tool is asked directly and not through ActiveTool, so merely gaining
      // the focus does not pop finished tools. The message stays unhandled so that the default
      // treatment of the focus still follows.
      if (CTool* t = GetToolMgr()->GetCurrentTool()) t->OnSetFocus(static_cast<qb::windowid>(wparam));
      *handled = false;
      return 0;
    case qb::kMsgTimer:
      if (active_ && !IsInputBlocked())
        if (CTool* t = ActiveTool()) {
          t->OnTimer(wparam);
          if (wparam == kMotionTimer) t->SetHover(false);
        }
      // Runs even if the view is inactive or the layer locked, unlike the tool's part above.
      // Otherwise a motion begun earlier would not be ended and its timer would keep firing.
      if (wparam == kMotionTimer) OnMotionTimer();
      return 0;
    case qb::kMsgHScroll:
    case qb::kMsgVScroll:
      // hiword gives a signed number, but a thumb position is not signed: 40000 arrives as -25536
      // and the mask turns it back into 40000.
      OnScroll(message == qb::kMsgHScroll ? 0 : 1, loword(wparam), hiword(wparam) & 0xFFFF);
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

// True means that the cursor has been set; false leaves it to the default treatment. A locked
// layer wins over a pan, and a pan over the tool's own cursor.
bool CKMView::OnCursor(int hittest, uint32_t message) {
  if (!active_ || hittest != qb::kHitClient) return false;
  if (IsInputBlocked()) {
    if (CTool* t = GetToolMgr()->GetCurrentTool()) t->EraseRubberBand();
    qb::desk::setcursor(qb::desk::Cursor::load(1033));
    return true;
  }
  if (middle_) {
    qb::desk::setcursor(qb::desk::Cursor::load(1044));
    return true;
  }
  CTool* t = ActiveTool();
  return t != nullptr && t->OnSetCursor(this, hittest, message);
}

// Answers whether the mouse may stay captured. During a pan it says yes without looking at who
// holds the capture, which matters for a drag begun in a close-up, where the view never took it.
// Otherwise a capture that is not this view's is let go.
bool CKMView::KeepCapture() {
  if (panning_ || qb::desk::getcapture() == handle()) return true;
  qb::desk::releasecapture();
  return false;
}

// Only notes the press: whether it becomes a pan or a click is decided by how far the mouse
// travels, in OnMouseMoved and OnMiddleUp. The graphics setting changed here has to be put back by
// RestoreMiddleGraphics.
void CKMView::OnMiddleDown(int x, int y) {
  middledown_ = {x, y};
  middle_ = true;
  panning_ = false;
  // The picture moves in plain graphics until the button is up.
  savedhighgraphics_ = GetZView()->highgraphics;
  GetZView()->highgraphics = 0;
}

// Call it once for each press. It leaves savedhighgraphics_ at 0, so a second call would write
// that 0 over the restored setting; the callers test middle_ for this reason. The view is drawn
// again only if the saved setting was 1.
void CKMView::RestoreMiddleGraphics() {
  GetZView()->highgraphics = savedhighgraphics_;
  if (savedhighgraphics_ == 1 && exists()) {
    invalidate(true);
    updatewindow();
  }
  savedhighgraphics_ = 0;
}

// For a middle drag that starts inside a close-up. It begins like a press in the view, but
// closeupcapture_ stops OnMouseMoved from taking the mouse away from the close-up.
void CKMView::BeginCloseUpMiddle(int x, int y) {
  OnMiddleDown(x, y);
  closeupcapture_ = true;
}

void CKMView::EndCloseUpMiddle() {
  if (middle_) RestoreMiddleGraphics();
  // pantimer_ is cleared before OnMotionTimer is called, so that call just tells the tool the
  // motion is over and skips its redraw.
  if (pantimer_ != 0) killtimer(kMotionTimer), pantimer_ = 0;
  OnMotionTimer();
  if (panning_)
    if (CTool* t = ActiveTool()) t->SetViewMoving(false);
  middledown_ = {0, 0};
  middle_ = false;
  panning_ = false;
  closeupcapture_ = false;
}

// While this is true, OnMouseMoved ignores a middle drag and OnWheel ignores the wheel. Both the
// tenth output value being 1 and a nonzero background mode are needed; a flat view or one without
// a document answers false.
bool CKMView::InBackgroundMode3D() {
  zdoc_tag* doc = GetZDoc();
  if (!Is3DView() || doc == nullptr) return false;
  int16_t w[10] = {};
  int background = 0;
  iget3DViewMode(doc, GetZView(), &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &background, &w[8], &w[9]);
  const bool on = w[8] == 1 && iGetBackGrdMode(doc) != 0;
  clearmsg();
  return on;
}

// panflag tells the drawing which quality is wanted, so it is set before the window is
// invalidated. updatewindow then draws at once, which keeps the picture in step with the pointer
// during a drag.
void CKMView::Redraw3D(bool fullquality) {
  GetWndData()->panflag = static_cast<int16_t>(fullquality ? 1 : 0);
  if (!exists()) return;
  invalidate(true);
  updatewindow();
}

// Zooms out by the step held in value 22882: a step of 2 gives the factor 1 / 2 = 0.5. A close-up
// with the focus takes the command instead of the view and uses its own ZoomOut.
void CKMView::ZoomOutAtCentre() {
  ResetRedrawWord();
  const float step = GetValue(22882);
  for (CZoomWnd* w : GetCloseUps())
    if (w != nullptr && w->exists() && w->handle() == qb::desk::getfocus()) {
      w->ZoomOut();
      return;
    }
  zdoc_tag* doc = GetZDoc();
  // A step of zero would divide by zero below, so the view stays as it is. Close-ups have been
  // dealt with by now and do not depend on this step.
  if (doc == nullptr || step == 0.0f) return;
  zwnddata_tag* data = GetWndData();
  if (Is3DView()) {
    // The camera steps back from where it is: no drag carries on.
    data->panflag = 0;
    iStart3DViewDrag(doc, GetZView(), -1, -1);
    iZoom3D(doc, GetZView(), data, 1.0f / step);
    clearmsg();
    Redraw3D(true);
  } else {
    const qb::winrect area = clientrect();
    const CCoord c = DeviceToWorld(CCoord(static_cast<float>(area.right) / 2.0f, static_cast<float>(area.bottom) / 2.0f));
    const zcoord_tag centre{c.x, c.y};
    izoominout(doc, GetZView(), data, 1.0f / step, &centre);
    clearmsg();
    invalidate(true);
  }
  RefreshScrolling();
  ClearItems(2);
}

void CKMView::OnMouseMoved(uint32_t flags, int x, int y) {
  if (!active_ || IsInputBlocked()) return;
  if (middle_ && InBackgroundMode3D()) return;
  if (middle_) {
    // The timer is set again on each move, so it fires once the pointer has rested for 250 ms,
    // which marks the end of the motion.
    settimer(kMotionTimer, 250);
    pantimer_ = kMotionTimer;
    if (!panning_) {
      // Movement up to 3 pixels from the press is still taken for an unsteady click: 2 across and
      // 2 down gives 8 and waits, 3 across and 1 down gives 10 and starts the pan.
      if (distance2(middledown_, x, y) <= 9) return;
      panning_ = true;
      // The pan counts from the point pressed, not from where the threshold was passed, so the
      // first step makes up those few pixels and the picture does not lag behind the pointer.
      panprevious_ = DeviceToWorld(CCoord(static_cast<float>(middledown_.x), static_cast<float>(middledown_.y)));
      pantransform_ = GetWndData()->transform;
      // A drag begun in a close-up keeps the mouse there.
      if (!closeupcapture_) setcapture();
      if (CTool* t = ActiveTool()) {
        t->SetViewMoving(true);
        t->EraseRubberBand();
        t->ForgetRubberBand();
      }
      if (Is3DView()) {
        iStart3DViewDrag(GetZDoc(), GetZView(), x, y);
        clearmsg();
        GetWndData()->panflag = 0;
      }
    }
    if (Is3DView()) {
      // The camera follows the pointer; the picture is drawn again.
      zwnddata_tag* data = GetWndData();
      iPan3DDrag(GetZDoc(), GetZView(), data->width, data->height, x, y);
      clearmsg();
      Redraw3D(false);
      return;
    }
    // The picture moves with the pointer: the translation follows the
    // world difference, the window contents are scrolled.
    ztransform_tag& t = GetWndData()->transform;
    const CCoord now = DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    const float dx = now.x - panprevious_.x, dy = now.y - panprevious_.y;
    // The same world point is converted before and after the translation changes, and the
    // difference is how far the drawn contents have to move in pixels. With m11 = 2 and m12 = 0, a
    // dx of 5 raises tx by 10; the pixel distance then follows from WorldToDevice and is rounded
    // to whole pixels.
    const CCoord before = WorldToDevice(panprevious_);
    t.tx += t.m11 * dx + t.m12 * dy;
    t.ty += t.m21 * dx + t.m22 * dy;
    const CCoord after = WorldToDevice(panprevious_);
    const int movex = static_cast<int>(std::lround(after.x - before.x));
    const int movey = static_cast<int>(std::lround(after.y - before.y));
    // The scroll bars keep showing where the picture is.
    ShiftScrollPositions(movex, movey);
    scrollwindow(movex, movey);
    updatewindow();
    // The pointer is converted again because the transform has just changed. Keeping now, which
    // was worked out under the old transform, would put the next step off by the distance already
    // moved.
    panprevious_ = DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    return;
  }
  // Leaving the spot where the wheel was turned by more than 20 pixels ends the wheel's motion for
  // the tool. A drift of 10 across and 10 down gives 200 and is let pass; 15 and 15 gives 450 and
  // is not.
  if (wheelactive_ && distance2(wheelanchor_, x, y) > 400) {
    if (CTool* t = ActiveTool()) t->SetViewMoving(false);
    ResetRedrawWord();
  }
  if (CTool* t = ActiveTool()) t->OnMouseMove(this, flags, x, y);
  // A command chosen from the context menu leaves the tool it interrupted
  // half way; the first move afterwards starts that tool afresh.
  if (contextcommand_ != 0) {
    if (GetCurrentToolId() != kToolSelect)
      if (CTool* t = ActiveTool()) t->Restart();
    // Cleared after the first move, so the tool is restarted once and not on each move that
    // follows.
    contextcommand_ = 0;
    contextmenu_ = 0;
  }
}

void CKMView::OnMiddleUp(uint32_t flags, int x, int y) {
  if (middle_) RestoreMiddleGraphics();
  // As in EndCloseUpMiddle, the timer goes first so that OnMotionTimer does not redraw a 3D view;
  // the full-quality drawing is done further down.
  if (pantimer_ != 0) killtimer(kMotionTimer), pantimer_ = 0;
  OnMotionTimer();
  middle_ = false;
  if (!active_) return;
  // A release within 500 ms of a wheel turn is not a click, so pressing the wheel by accident
  // while turning it opens no close-up.
  const bool click = distance2(middledown_, x, y) < 9 &&
                     (!haswheeled_ || qb::desk::tickcount() - lastwheel_ > 500);
  if (click && !panning_) {
    // Shift closes the close-ups, or redraws the view if there are none. Ctrl opens a close-up in
    // flat and 3D views alike, while a plain click opens one in a flat view only.
    if ((flags & qb::kModShift) != 0) {
      if (!GetCloseUps().empty()) CloseAllCloseUps();
      else invalidate(true);
    } else if ((flags & qb::kModControl) != 0) {
      if (CZoomWnd* w = CZoomWnd::Create(this, x, y, 2, 1.0f, true)) AddCloseUp(w);
    } else if (!Is3DView()) {
      if (CZoomWnd* w = CZoomWnd::Create(this, x, y, 1, 1.0f, true)) AddCloseUp(w);
    }
  }
  // After a pan or wheeling, a 3D view draws its picture at full quality.
  else if (Is3DView())
    Redraw3D(true);
  if (qb::desk::getcapture() == handle()) qb::desk::releasecapture();
  if (CTool* t = ActiveTool()) t->SetViewMoving(false);
  panning_ = false;
}

// Called by the timer and by both ways of ending a middle drag. While the middle button is down a
// pause just tells the tool that the view rests; the timer and pantimer_ are kept, so a later
// release still knows that there is motion to end.
void CKMView::OnMotionTimer() {
  if (CTool* t = GetToolMgr()->GetCurrentTool()) t->SetViewMoving(false);
  // Once the motion has stopped a 3D view draws at full quality.
  if (!middle_ && pantimer_ != 0 && Is3DView()) Redraw3D(true);
  // This comes after the redraw, which is made only while pantimer_ is set. Clearing it makes a
  // later call harmless: no second full-quality drawing follows.
  if (!middle_ && pantimer_ != 0) {
    killtimer(kMotionTimer);
    pantimer_ = 0;
  }
}

void CKMView::OnWheel(uint32_t flags, int delta, int screenx, int screeny) {
  (void)flags;
  // The setting is a percentage for each notch of 120: 20 gives s = 0.2, which the flat zoom, the
  // 3D drag and the close-ups all use.
  const double s = GetValue(27877) / 100.0;
  const int toward = static_cast<int>(GetValue(27884));
  if (InBackgroundMode3D()) return;
  const qb::winpoint client = screentoclient(qb::winpoint{screenx, screeny});
  // Turning the wheel shakes the mouse a little. A drift below 20 pixels since the last event
  // takes the anchor along, so the test further down sees no distance and the gesture goes on; a
  // larger one leaves the anchor behind and a new gesture begins.
  if (wheelactive_ && distance2(wheelanchor_, client.x, client.y) < 400) wheelanchor_ = client;
  settimer(kMotionTimer, 250);
  pantimer_ = kMotionTimer;
  lastwheel_ = qb::desk::tickcount();
  haswheeled_ = true;
  // A dynamic close-up under the pointer zooms alone.
  for (CZoomWnd* w : GetCloseUps()) {
    if (w == nullptr || !w->exists()) continue;
    const qb::winrect r = w->windowrect();
    if (screenx >= r.left && screenx < r.right && screeny >= r.top && screeny < r.bottom) {
      // A close-up that is not dynamic still uses up the event, so the view beneath it does not
      // zoom while the pointer is over it.
      if (w->IsDynamic() != 0) {
        const uint8_t high = GetZView()->highgraphics;
        GetZView()->highgraphics = 0;
        // At its current size: the client area's, as the window was sized.
        const qb::winrect c = w->clientrect();
        // The zoom changes in proportion to the turn: with s = 0.2 one notch forward multiplies it
        // by 1.2 and one back by 0.8. The same size is passed in, so the window itself keeps its
        // measure.
        w->SetSizeAndZoom(c.right - c.left, c.bottom - c.top, w->GetZoom() * static_cast<float>(s * delta / 120.0 + 1.0));
        w->updatewindow();
        GetZView()->highgraphics = high;
      }
      return;
    }
  }
  const qb::winrect area = clientrect();
  if (middle_ || client.x < area.left || client.x >= area.right || client.y < area.top || client.y >= area.bottom)
    return;
  double f = 1.0;
  // Turns multiply, so that several small ones amount to one large one. With s = 0.2 one notch
  // forward gives 1.2, two in one event give 1.44, half a notch about 1.095, and one notch back
  // 0.8.
  if (delta != 0) f = std::pow(1.0 + (delta > 0 ? s : -s), std::fabs(delta / 120.0));
  const bool threed = Is3DView();
  // A 3D view zooms as a vertical drag: each notch moves the drag point.
  const int lift = static_cast<int>(GetWndData()->height * s * 0.5 * delta / 120.0);
  drag3d_.y -= lift;
  const CCoord p = DeviceToWorld(CCoord(static_cast<float>(client.x), static_cast<float>(client.y)));
  if (!wheelactive_ || distance2(wheelanchor_, client.x, client.y) > 100) {
    if (threed) {
      // A new gesture drags from the pointer, replacing the point just moved above. In a view 600
      // high with s = 0.2 one notch is 600 * 0.2 * 0.5 = 60 pixels, so the drag starts at the
      // pointer and its first target lies 60 pixels higher.
      drag3d_ = qb::winpoint{client.x, client.y - lift};
      iStart3DViewDrag(GetZDoc(), GetZView(), client.x, client.y);
      clearmsg();
    }
    wheelanchor_ = client;
    wheelfactor_ = f;
    wheelstart_ = p;
    wheelcentre_ = DeviceToWorld(CCoord(static_cast<float>(area.right) / 2.0f, static_cast<float>(area.bottom) / 2.0f));
    if (CTool* t = ActiveTool()) {
      t->SetViewMoving(true);
      t->EraseRubberBand();
      t->ForgetRubberBand();
    }
    // The transform at the start of the gesture is kept, and each flat step below is worked out
    // from it with the whole factor so far. Rounding does not add up over many notches this way.
    wheeltransform_ = GetWndData()->transform;
    wheelactive_ = true;
  } else {
    // A wheel event without a turn starts the gesture's factor afresh.
    wheelfactor_ = delta != 0 ? wheelfactor_ * f : 1.0;
  }
  const double F = wheelfactor_;
  // The new centre is chosen so that the world point under the pointer stays there. With the
  // pointer at 100, the old centre at 0 and F = 2, t is 0.5 and the centre 50: the pointer is half
  // as far away in world units, at twice the scale. With F = 0.5, t is 2 and the centre -100.
  double t = 1.0 / F;
  // When zooming in with this setting on, the centre moves further towards the pointer: for F = 2,
  // t drops from 0.5 to 0.25 and the centre goes three quarters of the way instead of half.
  if (F > 1.0 && toward != 0) t = t * t;
  const zcoord_tag centre{static_cast<float>(p.x * (1.0 - t) + wheelcentre_.x * t),
                          static_cast<float>(p.y * (1.0 - t) + wheelcentre_.y * t)};
  // Each step is drawn in plain graphics; the full picture waits for the
  // motion to end.
  const uint8_t high = GetZView()->highgraphics;
  GetZView()->highgraphics = 0;
  if (std::fabs(F - 1.0) > 0.005 && threed) {
    zwnddata_tag* data = GetWndData();
    iZoom3DDrag(GetZDoc(), GetZView(), data->width, data->height, toward, drag3d_.x, drag3d_.y);
    clearmsg();
    Redraw3D(false);
  } else if (std::fabs(F - 1.0) > 0.005) {
    // The factor covers the whole gesture, so it has to be applied to the starting transform;
    // applied to the current one, it would count the earlier notches again.
    GetWndData()->transform = wheeltransform_;
    izoominout(GetZDoc(), GetZView(), GetWndData(), static_cast<float>(F), &centre);
    invalidate(true);
    updatewindow();
  }
  // The setting is put back without a redraw, so the plain picture stays on screen for now.
  GetZView()->highgraphics = high;
  // The scroll bars follow; the view was drawn just now, so it is not
  // invalidated again, and the close-ups wait for the gesture to end.
  UpdateScrollBars();
  ClearItems(2);
  for (CZoomWnd* w : GetCloseUps())
    if (w != nullptr && w->exists()) w->validaterect(nullptr);
}

// Bar 0 is the horizontal one and 1 the vertical one, as in OnScroll. The mask keeps the index
// inside the two entries.
void CKMView::SetScrollState(int bar, int position, int low, int high) {
  scroll_[bar & 1] = {position, low, high};
}

void CKMView::OnScroll(int bar, int code, int thumb) {
  if (!ScrollBarsEnabled()) return;
  scrollstate& sb = scroll_[bar & 1];
  // Steps are shares of the range: for 0 to 2000 a line is 20 and a page 200.
  const int p = sb.pos, line = (sb.high - sb.low) / 100, page = (sb.high - sb.low) / 10;
  int n = p;
  switch (code) {
    case qb::kScrollLineUp: n = p - line; break;
    case qb::kScrollLineDown: n = p + line; break;
    case qb::kScrollPageUp: n = p - page; break;
    case qb::kScrollPageDown: n = p + page; break;
    case qb::kScrollThumbTrack: n = thumb; break;
    case qb::kScrollTop: n = sb.low; break;
    case qb::kScrollBottom: n = sb.high; break;
    default: break;
  }
  // A thumb drag moves in plain graphics; the full picture comes back
  // when the thumb is let go.
  if (code == qb::kScrollThumbTrack && !scrollgraphicssaved_ && GetZView()->highgraphics == 1) {
    scrollgraphicssaved_ = true;
    GetZView()->highgraphics = 0;
    if (exists()) {
      invalidate(true);
      updatewindow();
    }
  }
  // Line and page steps can run past the ends, so the position is held within the range. At an end
  // n equals p and nothing is moved or drawn.
  n = std::max(sb.low, std::min(sb.high, n));
  if (n != p) {
    sb.pos = n;
    CTool* tool = ActiveTool();
    if (tool != nullptr) {
      if (code == qb::kScrollThumbTrack) tool->SetViewMoving(true);
      tool->EraseRubberBand();
      tool->ForgetRubberBand();
    }
    const int d = n - p;
    ztransform_tag& t = GetWndData()->transform;
    // The transform and the window contents must move together. For d = 100 the horizontal bar
    // lowers tx by 29 and shifts the contents 100 pixels to the left; the vertical bar raises ty
    // by 29 and shifts them 100 pixels up. The signs differ because ty grows in the direction
    // opposite to the window's y.
    if (bar == 0) t.tx -= static_cast<float>(d) * 0.29f;
    else t.ty += static_cast<float>(d) * 0.29f;
    if (bar == 0) scrollwindow(-d, 0);
    else scrollwindow(0, -d);
    updatewindow();
  }
  // This code arrives when the thumb is let go. The tool is told that the motion is over, and the
  // full picture is drawn only if this drag had switched it off.
  if (code == qb::kScrollThumbPosition) {
    if (CTool* tool = ActiveTool()) tool->SetViewMoving(false);
    if (scrollgraphicssaved_) {
      scrollgraphicssaved_ = false;
      GetZView()->highgraphics = 1;
      if (exists()) {
        invalidate(true);
        updatewindow();
      }
    }
  }
}

void CKMView::OnRecordClicks() { ToggleClickRecording(this); }

void CKMView::OnUpdateRecordClicks(qb::desk::CommandUI& ui) {
  const CClickRecorder* r = ViewRecorder(this);
  // The menu text follows the state: 24474 while a recorder of this view is recording, 24473 when
  // it is not or there is no recorder.
  ui.settext(std::string(qb::res::string(r != nullptr && r->IsRecording() ? 24474 : 24473)));
}

void CKMView::OnSimulateClick() { SimulateMouseClick(this); }

namespace {

std::map<uint32_t, ViewDialogCommand>& viewdialogcommands() {
  // A static inside the function is made on first use, so commands can be registered from another
  // file's start-up code, whatever order the files are initialised in.
  static std::map<uint32_t, ViewDialogCommand> commands;
  return commands;
}

}  // namespace

// Registering an id again replaces its command, and an empty command removes it. To be reached
// from a menu the id must also stand in the view's message map, which sends 23366, 27054 and 27076
// this way.
void SetViewDialogCommand(uint32_t id, ViewDialogCommand command) {
  if (command)
    viewdialogcommands()[id] = std::move(command);
  else
    viewdialogcommands().erase(id);
}

// An id with nothing registered is quietly ignored. The stored command is called in place, so it
// must not replace or remove its own entry while it runs.
void CKMView::OnViewDialogCommand(uint32_t id) {
  auto it = viewdialogcommands().find(id);
  if (it != viewdialogcommands().end()) it->second(this);
}
