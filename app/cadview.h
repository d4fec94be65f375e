// The CAD view: a graphic window that also serves tools, dialogs and
// property pages through small manager interfaces, and CKMView, the
// common view of a design in a child frame, which paints its document
// through the core.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/msgboxes.h"
#include "app/snappoint.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "core/model/view.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/docview.h"

constexpr int kNullToolId = 25569;

class BasicEventSubscriber;
class CStage;
class CZoomWnd;
class CKMPlotHint;
class CViewItemStore;
class CKMDoc;
// Reads a text of layer numbers (1-based positions in the order table)
// into the flags of layers 0 to count; words that name no position of the
// table are passed over, at most 100 are read.
void ParseLayerList(uint8_t* flags, int count, const int* order, int ordercount, const std::string& text);
struct zanomaly;
// The report of the geometry checks over the first seven lists of the
// combined pass (the curve fits are not run), and how many of the faults
// may be repaired (near-axis lines are reported only); a note (where the
// search fell short) goes before the question.
std::string GeometryCheckReport(zanomaly* const* lists, int* fixable, const std::string& note);
// The message of an image or texture that failed to load.
std::string ImageErrorText(int code, const std::string& filename);
// The view-mode items of a chain of pen maps: hidden and nameless maps are
// left out, the listed ones take 26952, 26953 … in order, the current one
// is checked, and an item starts a new column once two line heights per
// item of its column pass the height limit.
std::vector<qb::menuitem> PenMapMenuItems(const zplotstyle* first, const zplotstyle* current, int lineheight,
                                          int heightlimit);

class CNickStylesTable;
// Fills the view's nick marks from the sizes of the style of that name
// (compared without regard to case) and answers true; without such a style
// the marks stay as they were and the answer is false. The second form
// looks the style up among the system's and the user's nick styles.
bool ApplyNickStyleByName(const CNickStylesTable& table, const std::string& name, zview_tag* view);
bool ApplyNickStyleByName(const std::string& name, zview_tag* view);
class CStartupDefaultPlottingStyle;
// With the start-up style's nick switch on, the view marks nicks by the
// style it names and keeps that name; with it off both stay as they were.
void ApplyStartupNickStyle(const CStartupDefaultPlottingStyle& style, zview_tag* view);

class MToolMgr {
 public:
  virtual ~MToolMgr() = default;
  // 25569 (the null tool) when no tool is current.
  virtual int GetCurrentToolId() = 0;
  virtual int GetToolManagerWord() = 0;
  virtual int GetToolFlag() = 0;
  virtual void SetToolFlag(int flag) = 0;
};

class MSelectionMgr {
 public:
  virtual ~MSelectionMgr() = default;
  virtual void SetSelectionFlag(uint8_t flag) = 0;
  virtual uint8_t GetSelectionFlag() = 0;
  // The properties of the selection (the Properties command and the
  // selection tool).
  virtual void SelectionCommand() = 0;
};

class MFrameMgr {
 public:
  virtual ~MFrameMgr() = default;
  // The main frame's status text of a pane; nothing without main frame.
  virtual void SetFrameText(const std::string& text, int pane) = 0;
  // A refusal in the message line, shown as an error.
  virtual void SetFrameError(const std::string& text) { SetFrameText(text, 0); }
};

class MGeometryMgr {
 public:
  virtual ~MGeometryMgr() = default;
  // Runs a command line in the view's document; 1 when it failed (the
  // error shown unless failed is given, which receives 1 or 0).
  virtual int RunCommand(const std::string& text, int* failed) = 0;
  virtual int RunPlain(const std::string& text, int* failed) = 0;
  // "loggeom '<text>'", with as undo unit inside beginundo / endundo.
  virtual int LogGeometry(const std::string& text, bool asundounit) = 0;
};

class MSnapMgr {
 public:
  virtual ~MSnapMgr() = default;
  virtual void RefreshSnap() = 0;
  virtual void SetSnapPoint(const CCoord& point, int kind) = 0;
  virtual CCoord GetSnapPoint() = 0;
  virtual int GetSnapKind() = 0;
  virtual std::string GetSnapText() = 0;
  virtual void SetSnapText(const std::string& text) = 0;
};

class MItemMgr {
 public:
  virtual ~MItemMgr() = default;
  virtual void SetListColor(qb::colorref color) = 0;
  virtual qb::colorref GetListColor() = 0;
  // Kinds 0 to 4 and 6 to 13 hold one list each (the list given before is
  // not freed); kind 14 a list per pen colour and width, kind 15 a circle
  // list per colour; other kinds nothing.
  virtual void SetItemList(int kind, zitem* list, qb::colorref color, int width) = 0;
  // Kinds 14 and 15: the first list of the colour; null for other kinds.
  virtual zitem* GetItemList(int kind, qb::colorref color) = 0;
  virtual CCircleListNode* GetCircleLists(int kind) = 0;
  virtual CPenListNode* GetPenLists(int kind) = 0;
};

class MWndMgr {
 public:
  virtual ~MWndMgr() = default;
  virtual void Invalidate(bool erase) = 0;
  virtual void UpdateWindow() = 0;
  virtual qb::winrect GetClientRect() = 0;
  virtual qb::windowid GetHwnd() = 0;
};

class MViewDataMgr {
 public:
  virtual ~MViewDataMgr() = default;
  // An application setting by code (0 for codes without one).
  virtual float GetValue(int code) = 0;
  // 21488 "F", 22048 the application text, others empty.
  virtual std::string GetText(int code) = 0;
  virtual float GetUnitScale() = 0;
  // A typed text evaluated in the view's design; failed (when given)
  // receives 1 on a failure, else the failure is shown ("表达式: ").
  virtual float EvaluateReal(const std::string& text, int* failed) = 0;
  virtual std::string EvaluateText(const std::string& text, int* failed) = 0;
};

class MEditMgr {
 public:
  virtual ~MEditMgr() = default;
};

class MGraphicMgr {
 public:
  virtual ~MGraphicMgr() = default;
  // Restores a workspace file into the view's document at the position:
  // through the stream callbacks over the open file (usestream), else by
  // its folder and name. The core's answer, 2 given as 0.
  virtual int PasteFromFile(const CCoord* position, int fd, const std::string& path, bool usestream, int first,
                            int second) = 0;
};

class CCadView : public CGWnd,
                 public MToolMgr,
                 public MSelectionMgr,
                 public MFrameMgr,
                 public MGeometryMgr,
                 public MSnapMgr,
                 public MItemMgr,
                 public MWndMgr,
                 public MViewDataMgr,
                 public MEditMgr,
                 public MGraphicMgr {
 public:
  CCadView();
  ~CCadView() override;

  virtual void PaintExtras(CGWnd* window, qb::DeviceContext* dc) { (void)window, (void)dc; }

  // The view's item lists; the view frees what they hold when it goes.
  void SetItemList(int kind, zitem* list, qb::colorref color, int width) override;
  zitem* GetItemList(int kind, qb::colorref color) override;
  // The colour the preview list (13) is filled with.
  void SetPreviewColour(qb::colorref colour) { previewcolour_ = colour; }
  qb::colorref GetPreviewColour() const { return previewcolour_; }
  // Frees and empties a list of kinds 0 to 4 and 6 to 13.
  void FreeItemList(int kind);
  CCircleListNode* GetCircleLists(int kind) override;
  CPenListNode* GetPenLists(int kind) override;
  virtual bool IsInputBlocked() = 0;
  virtual bool IsSpecialView() { return false; }

  int LogGeometry(const std::string& text, bool asundounit) override;
  int PasteFromFile(const CCoord* position, int fd, const std::string& path, bool usestream, int first,
                    int second) override;
  float GetValue(int code) override;
  // Writes the setting that GetValue reads for the code: integer words
  // take the value truncated toward zero. False for a code without one.
  bool SetValue(int code, float value);
  std::string GetText(int code) override;
  float EvaluateReal(const std::string& text, int* failed) override;
  std::string EvaluateText(const std::string& text, int* failed) override;

  void RefreshSnap() override { snap_.SetSnapPoint(snap_.GetSnapPoint(), 7); }
  void SetSnapPoint(const CCoord& point, int kind) override { snap_.SetSnapPoint(point, kind); }
  CCoord GetSnapPoint() override { return snap_.GetSnapPoint(); }
  int GetSnapKind() override { return snap_.GetSnapKind(); }
  std::string GetSnapText() override { return snap_.GetSnapText(); }
  void SetSnapText(const std::string& text) override { snap_.SetSnapText(text); }
  CMessageHandler* GetMessageHandler(bool first) { return (void)first, handler_.get(); }
  CViewSelection* GetViewSelection() { return &selection_; }
  // The items shown over the design (kinds 0 to 4 and 6 to 13, markers,
  // texts); the view's plain item lists live there.
  CViewItemStore* GetItemStore() { return store_.get(); }

  // ---- what the geometry manager asks of its owner
  // The cursor point in world units.
  // The core's current point once a move or a drawn item set it, else the
  // point last given.
  virtual CCoord GetCursorPoint();
  void SetCursorPoint(const CCoord& point) { cursor_ = point; }
  // The document changed with the hint: every view updated, the document
  // marked modified.
  virtual void DocumentChanged(CKMPlotHint* hint) { (void)hint; }
  virtual void UpdateAllViews(CKMPlotHint* hint) { (void)hint; }
  // The screen palette made again from every view of every open document
  // and kept by the main frame.
  virtual void RebuildPalette(int mode);
  virtual bool HasParametricVariables() { return false; }
  // The current tool hears of a command (no tool: nothing).
  virtual void ToolCommandDone(CKMPlotHint* hint) { (void)hint; }
  // The extend highlights go, their places noted in the hint.
  virtual void RemoveExtendItems(CKMPlotHint* hint);

 private:
  CSnapPoint snap_;
  std::unique_ptr<CMessageHandler> handler_;
  CViewSelection selection_;
  CCoord cursor_;
  std::unique_ptr<CViewItemStore> store_;
  qb::colorref previewcolour_ = 0xFF0000;
};

// The common view over a core document. Until documents carry their core
// document themselves, the view is bound to one with SetCoreDocument.
// The view's own motion timer (pans and wheel zooms).
constexpr uintptr_t kMotionTimer = 5;
// The Esc of every view's accelerator table.
constexpr uint32_t kCmdViewEscape = 28537;

class CKMView;
// Dialog commands of every view put in by libraries the program links
// (the bridging formulas 23366, 27054 and 27076); a command without one
// does nothing.
using ViewDialogCommand = std::function<void(CKMView* view)>;
void SetViewDialogCommand(uint32_t id, ViewDialogCommand command);

class CKMView : public qb::desk::View, public CCadView {
 public:
  CKMView();
  ~CKMView() override;
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  void SetCoreDocument(zdoc_tag* doc);
  // Where the view mode dialog stood when it last closed with OK; false
  // until it has.
  bool GetViewModePosition(qb::winpoint* at) const {
    if (viewmodeplaced_ && at != nullptr) *at = viewmodeat_;
    return viewmodeplaced_;
  }
  void SaveViewModePosition(qb::winpoint at) {
    viewmodeat_ = at;
    viewmodeplaced_ = true;
  }

  // ---- CGWnd
  CKMView* GetView() override { return this; }
  CCadView* GetCadView() override { return this; }
  qb::desk::Window* GetWindow() override { return exists() ? this : nullptr; }
  zdoc_tag* GetZDoc() override { return coredoc_; }
  zview_tag* GetZView() override { return &coreview_; }
  bool IsCloseUp() override { return false; }
  // The current layer is locked: drawing input is refused, viewing and
  // measuring tools still work.
  bool IsInputBlocked() override;
  bool AreAllLayersLocked();

  // ---- managers
  int GetCurrentToolId() override { return toolmgr_->GetCurrentToolId(); }
  int GetToolManagerWord() override { return toolmgr_->GetDefaultTool(); }
  int GetToolFlag() override { return toolmgr_->GetFlag(); }
  void SetToolFlag(int flag) override { toolmgr_->SetFlag(flag); }
  CToolMgr* GetToolMgr() { return toolmgr_.get(); }
  // The current tool's rubber band goes before the snap marker changes.
  void RefreshSnap() override;
  // The current tool; with activate this view becomes the manager's owner
  // and, when the manager asks for it, the tool bars show the tool first.
  virtual CTool* GetCurrentTool(bool activate);
  // The concrete views bring the manager that makes their tools.
  void SetToolMgr(std::unique_ptr<CToolMgr> manager) { toolmgr_ = std::move(manager); }
  void SetSelectionFlag(uint8_t flag) override { selectionflag_ = flag; }
  uint8_t GetSelectionFlag() override { return selectionflag_; }
  void SetFrameText(const std::string& text, int pane) override;
  void SetFrameError(const std::string& text) override;
  int RunCommand(const std::string& text, int* failed) override;
  int RunPlain(const std::string& text, int* failed) override;
  void SetListColor(qb::colorref color) override { listcolor_ = color; }
  qb::colorref GetListColor() override { return listcolor_; }
  void Invalidate(bool erase) override { invalidate(erase); }
  void UpdateWindow() override { updatewindow(); }
  qb::winrect GetClientRect() override { return clientrect(); }
  qb::windowid GetHwnd() override { return handle(); }
  float GetUnitScale() override;

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // A folded view never scrolls; the others show both scroll bars unless
  // the start-up plotting style turns them off (decided as the window is
  // made).
  virtual bool Is3DView() const { return false; }
  bool TransformFollowsCamera() const override { return Is3DView(); }
  // The close-ups paint with the same selection.
  void SetPaintSelection(void* selection) override;
  bool DisplaysScrollBars() const { return scrollbars_; }
  bool ScrollBarsEnabled() const { return scrollenabled_; }
  // The current style of the plotting style table made the view's own
  // (each view hears when it changes).
  void ApplyCurrentPlottingStyle();
  // The close-up windows over the view, newest first; the core hears
  // whether there are any.
  // The close-up options dialog of the view (one at a time; a new one
  // replaces it) for a live close-up window or, with none, the defaults.
  void OpenZoomOptions(CZoomWnd* window, int width, int height, float scale);
  void OnCloseUpOptions();
  // The 3D view's Properties command: the selection sheet filled for it.
  void OnItemProperties3D();
  class CZoomOptionsDlg* GetZoomOptions() const { return zoomoptions_; }
  // Destroys the close-up options dialog when one is open.
  void CloseZoomOptions();
  void ForgetZoomOptions(class CZoomOptionsDlg* dialog) {
    if (zoomoptions_ == dialog) zoomoptions_ = nullptr;
  }
  void AddCloseUp(CZoomWnd* window);
  void CloseAllCloseUps();
  void RemoveCloseUp(CZoomWnd* window);
  const std::vector<CZoomWnd*>& GetCloseUps() const { return closeups_; }
  // The close-up whose click the current tool is being given (in this view's
  // pixels), with the click in the close-up's own pixels; null otherwise.
  void SetForwardingCloseUp(CZoomWnd* window, int x, int y) {
    forwarding_ = window;
    forwardingx_ = x, forwardingy_ = y;
  }
  CZoomWnd* GetForwardingCloseUp(int* x, int* y) const {
    if (x != nullptr) *x = forwardingx_;
    if (y != nullptr) *y = forwardingy_;
    return forwarding_;
  }
  // A middle-button drag begun in one of the close-ups pans this view: the
  // down point in this view's client pixels; the close-up keeps the mouse.
  void BeginCloseUpMiddle(int x, int y);
  void EndCloseUpMiddle();
  bool InMiddleDrag() const { return middle_; }
  bool IsPanning() const { return panning_; }
  // True while the view holds the mouse or a pan runs; otherwise the
  // capture is given up and false comes back.
  bool KeepCapture();
  // The frame's active view when this view was made.
  qb::desk::View* GetCreatingView() const { return creatingview_; }
  // A hint whose command extended items draws them over what it repainted.
  void onupdate(qb::desk::View* sender, intptr_t hint, void* hintobject) override;
  // The core's extended items of the view, over every paint of the window.
  void PaintExtras(CGWnd* window, qb::DeviceContext* dc) override;
  // The first update binds the core view to the document, fits the design
  // into the window and runs the post-restore command file.
  void oninitialupdate() override;

  CKMDoc* GetDocument() const;
  // ---- input (viewinput.cpp)
  bool IsActive() const { return active_; }
  // A 3D view showing its background picture lined up: the mouse neither
  // pans nor zooms it.
  bool InBackgroundMode3D();
  // The tool for the command made current; false when no tool was made
  // (with the layer check also when the current layer refuses it).
  virtual bool SelectTool(int id, bool layercheck = false);
  // With the flag on, every selection writes "工具ID <id> : <name>".
  void SetShowToolIds(bool on) { showtoolids_ = on; }
  const std::string& ToolIdText() const { return toolidtext_; }
  // The text written anew for the tool now current (a tool resumed below
  // a finished one as well).
  void RefreshToolText();
  // A value typed into a prompt: with the flag on, the line
  // "  提示ID <label> <caption> : <value>" joins the view's trace.
  void TraceTypedValue(int labelid, int captionid, float value);
  // With the same flag, a line of a tool's own joins the trace as it stands.
  void TraceLine(const std::string& line);
  const std::string& TypedValueTrace() const { return typedtrace_; }
  void OnToolCommand(uint32_t id);
  void OnEscapeCommand();
  // File > Print: the print dialog for this view.
  void OnFilePrint();
  // Ends select-by-example, keeping what it selected; with redraw the
  // document's views repaint those items.
  void CopySelectedItems(bool redraw);
  // The stage bar's print items: the editor, when the design has any.
  void OnPrintItems();
  // Mouse-click diagnostics: start or stop recording to a file, and a
  // click simulated at typed coordinates.
  void OnRecordClicks();
  void OnUpdateRecordClicks(qb::desk::CommandUI& ui);
  void OnSimulateClick();
  void OnViewDialogCommand(uint32_t id);
  void onactivateview(bool activate, qb::desk::View* activated, qb::desk::View* deactivated) override;
  // What a kind of view sets in the main frame of its own once it is the
  // active view (a folded view: the quality it is drawn at).
  virtual void OnBecameActive() {}
  // A view that a dialog holds (the 3D preview) lies outside the main
  // frame's child windows, so nothing there ever makes it active: the
  // dialog does, when it is shown, and so does a press or the keyboard
  // focus in the view; hiding the dialog makes it inactive. Its tool runs
  // for it alone: the main frame's bars, prompt bar and active design are
  // left as they are.
  void SetDialogHosted(bool on) { dialoghosted_ = on; }
  bool IsDialogHosted() const { return dialoghosted_; }
  void ActivateInDialog(bool on);
  // Esc first, then the frame's shortcut lists without repeats.
  void RebuildAccelerators();
  // The wheel gesture ends.
  void ResetRedrawWord() { wheelactive_ = false; }
  // Zoom out about the window's centre by the close-up zoom step (an
  // active close-up of the view zooms out alone).
  void ZoomOutAtCentre();
  bool WheelGestureActive() const { return wheelactive_; }
  double WheelFactor() const { return wheelfactor_; }
  // The scroll position of a bar (horizontal: 0, vertical: 1) and its range.
  void SetScrollState(int bar, int position, int low, int high);
  int GetScrollPosition(int bar) const { return scroll_[bar].pos; }
  // The picture was moved by (dx, dy) pixels from outside the scroll bars:
  // both positions follow it, within their ranges left as they are.
  void ShiftScrollPositions(int dx, int dy) {
    scroll_[0].pos -= dx;
    scroll_[1].pos -= dy;
  }
  // ---- helpers (viewhelpers.cpp)
  // What a plot of the view draws, as words of the plot command: the core's
  // selection of the view, then the display the view adds to it (all
  // bridges "BRI", direction arrows "DN", the counter-plate outline
  // "COUNTER").
  // With penmap, the name of the view's plotting style goes there (left as
  // it is when the core names none). Without window the view's window block
  // is left out, for a plot that gives its own. UTF-8.
  virtual std::string GetSelectionDataText(std::string* penmap = nullptr, bool window = true);
  // True when the design is shown from its outside (its side variable is
  // negative).
  bool GetDesignSide();
  // The main frame, or the frame the view's child frame lives in.
  class CMainFrame* GetMainFrame() const;
  // The view the main frame reports active (null without a main frame).
  static CKMView* GetActiveFrameView();
  // The window under a client point: true for the view itself, and for one
  // of its close-ups, which goes to out with the point in its own client
  // coordinates; false for any other window.
  bool WindowAtPoint(CGWnd** out, qb::winpoint* point);
  // False when the design defines its grain and side; otherwise the
  // side and grain question of an imported design.
  bool AskSideAndGrain();
  // The "视图模式" popup of the document's pen maps, put in front of parent,
  // its columns as tall as the work area of the view's screen allows.
  void BuildViewModeMenu(std::vector<qb::menuitem>& parent);
  // The scroll ranges and positions from the plot extent; false (nothing
  // changed) when the view lies outside the range it would set.
  bool UpdateScrollBars();
  // "Close" reads "back to manufacturing" for a design opened from a
  // layout, "close" for the others.
  void UpdateFileMenu();
  void RemoveToolPlaceholders();
  void ClearMenuShortcutTexts(const std::vector<qb::desk::accelerator>& table);
  // ---- stages
  // The view's stage, made at its first update (null before).
  CStage* GetStage() const { return stage_.get(); }
  // A design view's stage; a folded view has the 3D stage.
  virtual std::unique_ptr<CStage> CreateStage();
  // The display options of the start-up plotting style, at the first
  // update (1; 0 when the core refuses the style's layers). The common
  // view has none.
  virtual int ApplyStartupPlottingStyle() { return 0; }
  // The kind of the view's menus and stage: 130 design, 129 3D.
  int GetViewKind() const { return Is3DView() ? 129 : 130; }
  // The kind of the menus its window shows: a layout's differ from a
  // design's, so moving between the two lays the bars out afresh.
  virtual int GetMenuKind() const { return GetViewKind(); }
  // The stage commands 25200 to 25205: checked for the stage's own.
  void OnStageCommand(uint32_t id);
  void OnUpdateStageCommand(qb::desk::CommandUI& ui);
  CGeometryMgr* GetGeometryMgr() {
    geometry_->SetOwner(this);
    return geometry_.get();
  }
  // The concrete views bring the geometry manager of their kind.
  void SetGeometryMgr(std::unique_ptr<CGeometryMgr> manager) {
    if (manager != nullptr) geometry_ = std::move(manager);
  }

  // ---- the command path
  // The change as one undo step (with asundounit); 1 when it failed.
  int Execute(const std::string& text, bool removeextends, bool recolor, int* failed, bool asundounit);
  // Logged and bracketed; false when the command failed (the bracket is
  // closed all the same).
  bool ExecuteLogged(const std::string& text, bool removeextends, bool recolor);
  void ExecuteRecolor(const std::string& text);
  // The command on a selection the caller keeps (referring to the next
  // item at offset) as one undo step; the selection is the same afterwards.
  void ExecuteOnGivenSelection(const std::string& text, CViewSelection* selection, int offset, bool removeextends,
                               bool allwindows);
  // Answers 0 without an undo step; otherwise whether the step failed.
  int Undo(bool repeat, bool restarttool, bool reselect = true);
  int Redo(bool grouped, bool restarttool);
  // The selection (or the shown layers) copied into the paste buffer and
  // onto the clipboard; false when nothing could be copied, and always in a
  // 3D view, whose block holds a flat picture rather than its designs.
  // The formats given go onto the clipboard with it.
  bool CopyToClipboard(std::vector<qb::desk::clipformat>* formats = nullptr);
  // The command the copy runs (tests).
  std::string CopyCommandText();

  // ---- clipboard (viewclipboard.cpp)
  // Copy puts a picture and the workspace block on the clipboard (a single
  // selected picture goes as a bitmap instead); Copy as bitmap a bitmap and
  // the block; Cut copies, then deletes; Paste takes the workspace block,
  // else a bitmap, and distributes a design's items over its layers.
  void OnEditCopy();
  void OnCopyAsBitmap();
  void OnEditCut();
  void OnEditDelete();
  void OnEditPaste();
  void OnUpdateNeedsSelection(qb::desk::CommandUI& ui);
  void OnUpdatePaste(qb::desk::CommandUI& ui);
  // Draws the design into another device context over the pixels left ..
  // right, top .. bottom (the window taking right x bottom as its size for
  // the drawing): the section given as the view's working section for the
  // while, else a single selected picture alone, else the items given (the
  // whole design without any). The window data is put back afterwards; an
  // unbound view draws nothing.
  void RenderToDC(qb::DeviceContext* dc, int left, int top, int right, int bottom, zitem* items = nullptr,
                  zitemtree* section = nullptr);
  // Whether the clipboard holds a bitmap or a workspace block.
  virtual bool IsPasteAvailable();
  // The items the last command made become the selection and the tool
  // current.
  void PasteAt(int toolid);
  // The last paste section of the document pasted: one-ups as one-ups,
  // a design's items spread over its layers, else as they come.
  void PasteLastSection();
  // The last paste section as it is, on the current layer, as one step (a
  // file just restored or imported into the design).
  void PasteLast();
  // True when the design took the paste's distribution over its layers
  // (or refused it with a message); false when it has none.
  bool PasteDistributed(int section);
  // The world point of the client pixel.
  CCoord ClientToWorld(int x, int y) const;

  // ---- context menus and picking (viewcontext.cpp)
  // The right button: the current tool's, or the view's menu over what is
  // under the cursor.
  int ShowContextMenu(CCadView* window, uint32_t flags, int x, int y, int screenx, int screeny);
  // Picks the item under the cursor when nothing is selected; true when
  // something is selected afterwards.
  virtual bool PickAndDelete(CCadView* window, int x, int y);
  // The flag a context menu sets and its command takes over.
  int GetContextMenuFlag() const { return contextmenu_; }
  int GetContextCommandFlag() const { return contextcommand_; }
  void TakeContextMenuFlag() { contextcommand_ = contextmenu_, contextmenu_ = 0; }
  // The concrete views check their own items of an opening context menu.
  virtual void PrepareContextMenu(std::vector<qb::menuitem>& items) { (void)items; }
  void OnBackgroundCommand(uint32_t id);
  void OnUpdateBackgroundCommand(qb::desk::CommandUI& ui);
  void OnUpdateToolCommand(qb::desk::CommandUI& ui);
  void OnToolBarCommand(uint32_t id);
  void OnUpdateToolBarCommand(qb::desk::CommandUI& ui);
  // The core's background follows the window's, and so do the close-ups.
  void ApplyBackgroundColor();
  // The view's screen colour: the core and the close-ups follow, and every
  // window of every document repaints.
  void SetScreenColour(qb::colorref colour);

  // ---- view commands and accessors (viewcommands.cpp)
  // The world rectangle the window shows.
  CFRect GetViewExtent();
  // Picks with the view's selection; with clearfirst the selection goes
  // first. True when something was selected; the stage bar follows.
  bool SelectAtPointEx(const CCoord& point, float tolerance, const uint8_t* kinds, bool redraw, bool clearfirst);
  bool SelectInRectEx(const CCoord& a, const CCoord& b, const uint8_t* kinds, bool redraw, bool clearfirst);
  void ClearSelection(bool redraw);
  void ZoomToFit(bool withborder);
  void RefreshScrolling();
  // The stage bar follows the view's selection.
  virtual void SyncStageBar();
  // ---- export and import by file type
  // A view of a manufacturing layout (its exports are the layout types).
  virtual bool IsManufacturingView() const { return false; }
  // The save dialog with the command's types, then the save; false when
  // cancelled, refused or not written.
  bool OnExportCommand(uint32_t command);
  void OnExport(uint32_t command) { OnExportCommand(command); }
  // The file dialog, then the file brought in by its type (a PDF or
  // Illustrator file as a picture when pictureonly); true when pasted.
  bool ImportFile(const std::string& title, bool pictureonly);
  bool ImportFileByType(const std::string& path, bool pictureonly);
  bool ImportPicture(const std::string& path, float scale);
  // A workspace restored as a paste at the top left; a failure is shown
  // only when report is set.
  bool PasteWorkspaceFile(const std::string& path, bool withheader, int mode, bool report);
  void OnImportFile();
  void OnAddImage();
  // The feedback dialog, modal.
  void OnFeedback();
  // The design check window shown or hidden; its menu item checked while
  // it is shown.
  void OnDesignCheck();
  void OnUpdateDesignCheck(qb::desk::CommandUI& ui);
  // "(&K)几何检查": the nine geometry checks at once, what they found, and
  // the repair of it when the user asks.
  void OnGeometryChecks();
  // "(&O)纸板信息": the board information of a design document, through the
  // handler the manufacturing dialogs install (SetBoardInfoCommand).
  void OnBoardInfo();
  void OnUpdateBoardInfo(qb::desk::CommandUI& ui);
  // The main frame's stage bar turns the grain (first) and flips the side
  // (second); nothing without main frame or stage bar.
  void UpdateStageBar(bool grain, bool side);
  void OnUndoCommand();
  void OnRedoCommand();
  void OnUpdateUndo(qb::desk::CommandUI& ui);
  void OnUpdateRedoCommands(qb::desk::CommandUI& ui);
  void OnSkipNextRedo();
  void OnClearRedos();
  void OnRedoAll();
  void OnToggleReplaceRedos();
  void OnUpdateReplaceRedos(qb::desk::CommandUI& ui);
  void OnSelectAll();
  void OnBezierToArcs();
  void OnHighGraphics();
  void OnClearAids();
  void OnRefreshView();
  void OnToggleDrawDuringRebuild();
  void OnUpdateDrawDuringRebuild(qb::desk::CommandUI& ui);
  void OnSyncStageBarCommand() { SyncStageBar(); }
  // Close all close-ups (27091), when there are any.
  void OnCloseAllCloseUpsCommand() {
    if (!closeups_.empty()) CloseAllCloseUps();
  }
  // Zoom to fit, with border, and zoom out: off while a 3D background other
  // than mode 2 holds the view.
  void OnUpdateZoomCommand(qb::desk::CommandUI& ui);
  // Edit > Create layer: the dialog where it opens by itself, the default
  // classes.
  void OnCreateLayerCommand() { CreateLayer(0, 0, 0); }
  void OnNothing() {}
  void OnRecalcNormals();
  // Reloads one of the database client's caches (boards, companies, ...).
  void OnRefreshDatabaseCache(uint32_t id);
  void OnUpdateDatabaseConnected(qb::desk::CommandUI& ui);
  void OnUpdateDatabaseNotConnected(qb::desk::CommandUI& ui);
  void OnZoomToFit() { ZoomToFit(false), ClearItems(2); }
  void OnZoomToFitBorder() { ZoomToFit(true), ClearItems(2); }
  void OnSaveToolBars();
  // The tool bars dialog of the view's kind.
  void OnToolBarsDialog();
  // The stage bar's tool bars button: the design form, and only over a design view.
  void OnFrameToolBarsDialog();
  void OnKeyboardShortcuts();
  void OnRestoreToolBars();
  // "(&S)吸附选项...": the snap options dialog on the view's unit; a 3D
  // view also hands the two model switches and the pick tolerance to the
  // core's 3D snapping.
  void OnSnapOptions();
  void OnUpdateEnabled(qb::desk::CommandUI& ui) { ui.enable(true); }
  // The properties of the selection: select-by-example ends, the highlight
  // goes and the item property sheet opens for this view; a 3D view shows
  // its own item properties instead.
  void SelectionCommand() override;
  // The dialogs every view opens over its document: the defaults sheet,
  // area, blank size, plotting style, the command log, the next redo step,
  // the layer properties and the rule-length window.
  void OnPropertyDefaults();
  void OnAreaReport();
  void OnBlankSize();
  void OnPlottingStyle();
  void OnEditLogFile();
  void OnEditNextRedo();
  void OnLayerProperties();
  void OnMaterialWindow();
  void OnUpdateMaterialWindow(qb::desk::CommandUI& ui);
  // Checked while the design's 3D preview shows.
  void OnUpdate3DPreview(qb::desk::CommandUI& ui);
  void OnUpdateEditSelection(qb::desk::CommandUI& ui);
  void OnUpdatePictureSelection(qb::desk::CommandUI& ui);
  // The item list of a kind goes, repainted where it lay (kind 5 the tool
  // lists 0, 6 and 7; 14 and 15 every pen or circle list).
  void ClearItems(int kind);
  // The key the main frame keeps the view's tool-bar layout under.
  std::string GetToolBarProfileKey() const;
  // The arrow, dimension and text sizes of the document's defaults become
  // its ASIZE, DSIZE and TSIZE: every one with force, otherwise (once per
  // design) only those it does not define yet.
  void ApplyTextSizes(bool force);
  // The design's plot extent (empty when it has none).
  CFRect GetPlotRect();
  virtual std::string GetDefaultSelectionFilter() { return "sec : item 1.. type 0.. class 0.."; }
  // 1 black, 2 dark grey, 3 grey, 4 white (and any other colour).
  int GetBackgroundIndex() const;
  void SelectNullTool() { toolmgr_->SelectTool(kToolNull); }
  // The selection cleared, then the items each text names selected in
  // order (undo and redo put a kept selection back with it).
  void SelectFromTexts(CViewSelection* selection, const std::vector<std::string>& texts);

  void DocumentChanged(CKMPlotHint* hint) override;
  void UpdateAllViews(CKMPlotHint* hint) override;
  bool HasParametricVariables() override;
  void ToolCommandDone(CKMPlotHint* hint) override;

  // ---- layers (doclayers.cpp)
  // Makes a layer of one of the kinds current, creating one of the first
  // kind when none exists (named by the string nameid, else by its kind);
  // false when none could be made. With a type name the user is asked
  // first (No: false, nothing changed).
  bool EnsureLayerKind(const int* kinds, int count, int nameid, int typenameid = 0);
  // After every left-button release in the view (a design view closes its
  // selection sheet).
  virtual void OnButtonReleased() {}
  // Keeps the drawing position across a stay on a diagram or output layer.
  void OnLayerSwitch(int oldlayer, int newlayer);
  // Every print item, or the current one, prints the layer too.
  void AddLayerToPrintItems(int index);
  void AddLayerToCurrentPrintItem(int index);
  // The layer current in the document and the core.
  void SwitchToLayer(int layer);
  // The stage bar's layer button names the current layer again.
  void RefreshLayerButton();
  // The create-layer dialog at the point: in a mode (0 the default
  // classes, 1 varnish, 2 dimensions, 3 the classes of the current line
  // type) or with the classes given; its answer.
  int CreateLayer(int x, int y, int mode);
  int CreateLayer(int x, int y, const int* classes, int count);
  // The layer properties dialog; its answer (7268 back to the layers).
  int LayerProperties();

 private:
  std::unique_ptr<CGeometryMgr> geometry_ = std::make_unique<CGeometryMgr>(this);
  bool initialupdated_ = false;
  CKMView* sourceview_ = nullptr;  // active when this view was made; only compared
  zdoc_tag* coredoc_ = nullptr;
  zview_tag coreview_{};
  std::unique_ptr<CToolMgr> toolmgr_;
  // The rule-length window of a view outside the program's frame.
  std::unique_ptr<class CMaterialDlg> material_;
  CMaterialDlg* FindMaterialWindow();
  uint8_t selectionflag_ = 0;
  bool viewmodeplaced_ = false;
  qb::winpoint viewmodeat_{};
  qb::colorref listcolor_ = 0;
  CCoord layerpoint_;  // cursor point when a diagram or output layer was entered
  bool scrollbars_ = true;
  bool scrollenabled_ = false;
  qb::desk::View* creatingview_ = nullptr;
  std::unique_ptr<BasicEventSubscriber> stylesubscriber_;
  std::vector<CZoomWnd*> closeups_;
  CZoomWnd* forwarding_ = nullptr;
  int forwardingx_ = 0, forwardingy_ = 0;
  class CZoomOptionsDlg* zoomoptions_ = nullptr;
  std::unique_ptr<CStage> stage_;
  int contextmenu_ = 0, contextcommand_ = 0;
  bool highgraphics_ = false;
  // ---- input state
  intptr_t OnInputMessage(uint32_t message, uintptr_t wparam, intptr_t lparam, bool* handled);
  void OnMiddleDown(int x, int y);
  void OnMiddleUp(uint32_t flags, int x, int y);
  void OnMouseMoved(uint32_t flags, int x, int y);
  void OnWheel(uint32_t flags, int delta, int screenx, int screeny);
  void OnScroll(int bar, int code, int thumb);
  void OnMotionTimer();
  bool OnCursor(int hittest, uint32_t message);
  CTool* ActiveTool();
  bool active_ = false;
  bool dialoghosted_ = false;
  bool showtoolids_ = false;
  std::string toolidtext_;
  std::string typedtrace_;
  bool wheelactive_ = false;
  qb::winpoint wheelanchor_{};
  CCoord wheelstart_, wheelcentre_;
  ztransform_tag wheeltransform_{};
  double wheelfactor_ = 1.0;
  uint32_t lastwheel_ = 0;
  bool haswheeled_ = false;
  qb::winpoint middledown_{};
  bool middle_ = false;
  bool panning_ = false;
  bool closeupcapture_ = false;
  CCoord panprevious_;
  ztransform_tag pantransform_{};
  uintptr_t pantimer_ = 0;
  qb::winpoint drag3d_{};  // where the wheel's 3D zoom drag has got to
  bool scrollgraphicssaved_ = false;  // a thumb drag turned high graphics off
  uint8_t savedhighgraphics_ = 0;  // the core view's high graphics while the middle button is down
  void RestoreMiddleGraphics();
  bool leadbyte_ = false;
  // A 3D view's picture drawn again at once (full quality when given).
  void Redraw3D(bool fullquality);
  struct scrollstate {
    int pos = 0, low = 0, high = 0;
  } scroll_[2];
};
