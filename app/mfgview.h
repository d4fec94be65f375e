// The views of manufacturing and control layouts: design views whose
// exports are the layout types, that renumber the switched-on overlays of
// older files, ask the tack table through the MFG macros, and repeat edits
// on congruent one-ups. No template makes them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desview.h"

class CMfgDoc;
class CAutoRepeatDlg;
struct zselitemref;

// The list of switched-on overlays ("STATE.OVSON$") of a file of that
// format version: before 11500 every entry above 9 moves up by 3.
std::string UpgradeOverlayList(const std::string& list, int version);

// The refusal of a selection of chosen design files for a layout that
// holds present one-ups ("" when they may be added).
std::string OneUpSelectionRefusal(int chosen, int present);
// A one-up name or path with the design extension: kept when it ends in
// ".QRD" or ".MFG" (any case) or has four characters or fewer, else its
// extension replaced by ".QRD".
std::string NormaliseOneUpName(const std::string& name);

// The warning of a one-up whose crease channels differ from the layout's
// (along, across and depth; the depth only with a width and when asked),
// "" when they agree within the tolerance.
std::string ChannelWidthWarning(const float layout[3], const float oneup[3], float tolerance, bool withdepth);
// The warning of a one-up with another board code ("" when the same).
std::string BoardCodeWarning(const std::string& layout, const std::string& oneup);

class CMfgView;
// The manufacturing settings commands of the view (Options > Stripping
// rule 26199, Options > Change machine reference point 26196), put in by
// the manufacturing dialogs; a command without one does nothing.
using MfgViewCommand = std::function<void(CMfgView* view)>;
void SetMfgViewCommand(uint32_t id, MfgViewCommand command);

// What the manufacturing dialogs keep per view (the element selection,
// the type filter, the label settings): made by them on first use and
// deleted with the view.
class CMfgViewParts {
 public:
  virtual ~CMfgViewParts() = default;
  // What the commands' update rules ask of the element selection.
  virtual int ElementCount() const { return 0; }
  virtual bool AllElementsOfKind(int /*kind*/) const { return false; }
  virtual bool AnyElementOfKind(int /*kind*/) const { return false; }
  // Whether the sequence tool may run on the layer (the stripping tools
  // answer; without them it may not).
  virtual bool SequenceToolAvailable(int /*layer*/) { return false; }
  // The selected elements deleted under the rubber mask, else under the
  // view's own mask; the ones the mask refuses stay selected.
  virtual void DeleteElements(bool rubbermask) { (void)rubbermask; }
  // The item numbers of the selected rule paths, each path and its items
  // added to the hint.
  virtual std::vector<int> CollectRulePaths(CKMPlotHint* hint) { return (void)hint, std::vector<int>(); }
  // The selection emptied; with redraw the views repaint what it showed.
  virtual void ClearElements(bool redraw) { (void)redraw; }
  virtual void PaintElements(CGWnd* window, qb::DeviceContext* dc) { (void)window, (void)dc; }
  // The one-ups' name labels, as the view's item label settings ask.
  virtual void PaintLabels(CGWnd* window, qb::DeviceContext* dc) { (void)window, (void)dc; }
  // Elements picked at a point or chosen in a box, under the kind range of
  // the mask (0, 0: the view's own mask); the number chosen.
  virtual int PickElements(const CCoord& at, float tolerance, int mode, int maskfirst, int masklast,
                           CKMPlotHint* hint) {
    return (void)at, (void)tolerance, (void)mode, (void)maskfirst, (void)masklast, (void)hint, 0;
  }
  // Whether a rubber element lies at the point within the tolerance.
  virtual bool PickRubberElement(const CCoord& at, float tolerance) { return (void)at, (void)tolerance, false; }
  // The views repaint what the selected elements show.
  virtual void RefreshElements() {}
  // The item references of the selected elements in one new list (the
  // caller frees it with idelselitemlst); null without any.
  virtual zselitemref* CollectElementRefs() { return nullptr; }
  // The rubber element the reference's first item names changes group: 1
  // when it had one, 26 when it had none.
  virtual void SwitchRubberGroup(const zselitemref* ref) { (void)ref; }
  // Each selected grid bar element repeated by the value that valuefor
  // gives for the bar's distance from the layout (for 0 on a second try),
  // its areas into the hint; how many were.
  virtual int RepeatGridBars(const std::function<int(float)>& valuefor, CKMPlotHint* hint) {
    return (void)valuefor, (void)hint, 0;
  }
  virtual int SelectElementsInBox(const CCoord& a, const CCoord& b, float tolerance, int mode, int maskfirst,
                                  int masklast, CKMPlotHint* hint) {
    return (void)a, (void)b, (void)tolerance, (void)mode, (void)maskfirst, (void)masklast, (void)hint, 0;
  }
};

// The manufacturing tools: those of the first list are the layout's own
// (a change by any other marks the structure to be fixed), those in both
// lists fix the structure before they start.
bool IsMfgToolOfList(int list, int id);
bool IsMfgStructureTool(int id);

// What the manufacturing tool commands (25500 to 25929) are enabled by.
struct MfgToolState {
  int layer = 0;                 // the current layer index
  bool diesaw = false;           // the die saw is the current element
  bool viewselection = false;    // the view's selection is not empty
  int viewkind = 0;              // and its kind
  bool elementselection = false; // there is an element selection
  int elements = 0;              // how many elements it holds
  bool allrubber = false, any39 = false, all32 = false, all18 = false;
  bool diesawitems = false;      // the layer's ":DIESAW" section holds items
  bool ruleitems = false;        // the layer's ":RULE" section holds items
  bool dieboard = false;         // the layout has a die board
  bool sequence = false;         // the sequence tool may run here
};
// 1 enabled, 0 disabled, -1 when the design view's own rules decide; a
// rubber grouping command (25844, 25856, 25857) sets checked false, since
// its check mark is left alone.
int MfgToolEnabled(int id, const MfgToolState& s, bool* checked);
// A command that a layout view does not carry out: the user is told so in
// a box of the view; nothing is changed.
void MfgCommandUnavailable(CMfgView* view);
using MfgViewPartsMaker = std::function<std::unique_ptr<CMfgViewParts>(CMfgView* view)>;
void SetMfgViewPartsMaker(MfgViewPartsMaker maker);
// Removes the double knives of the view's layout when the user asks for it
// (the manufacturing dialogs put theirs in): true when anything changed.
using MfgDoubleKnifeRemover = std::function<bool(CMfgView* view)>;
void SetMfgDoubleKnifeRemover(MfgDoubleKnifeRemover remover);

// The view and tool bars of the layouts shown (25401, 25415), and the
// program-wide switch of the designer's bars that View > Show designer
// tool bars flips.
void ShowManufacturingBars();
bool DesignerToolBarsShown();

// The manufacturing view makes the design view's tools and runs its
// geometry the same way, under managers of its own.
// Tools of the manufacturing front end that the design view's factory does
// not make (the one-up tools, the blanking tool's placing tools), put in by
// the front end at start-up: null for other ids.
using MfgToolMaker = std::function<std::unique_ptr<CTool>(int id)>;
void SetMfgToolMaker(MfgToolMaker maker);
// Told after every change of a layout's document (the blanking tool keeps
// its frame around the layout from here).
using MfgChangeListener = std::function<void(CMfgDoc* doc)>;
void SetMfgChangeListener(MfgChangeListener listener);
void TellMfgChangeListener(CMfgDoc* doc);
class CMfgToolMgr : public CDesToolMgr {
 public:
  using CDesToolMgr::CDesToolMgr;

 protected:
  std::unique_ptr<CTool> CreateTool(int id) override;
};

class CMfgGeometryMgr : public CDesGeometryMgr {
 public:
  using CDesGeometryMgr::CDesGeometryMgr;
  ~CMfgGeometryMgr() override = default;
};

class CMfgView : public CDesView {
 public:
  CMfgView();
  ~CMfgView() override;
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }
  bool IsManufacturingView() const override { return true; }
  int GetMenuKind() const override { return 426; }
  virtual bool IsControlView() const { return false; }
  CMfgDoc* GetMfgDocument() const;

  // "STATE.OVSON$" renumbered for a document saved before version 11500.
  void UpgradeOverlayNumbers(int version);
  // The tack table's value for a and b, truncated toward zero.
  int GetTackValue(int a, int b);
  // -1 or the mode already set flips the repeat; another mode is set and
  // turned on.
  void SetCongruentRepeat(int mode);
  void OnRepeatCommand(uint32_t id);
  void OnUpdateRepeat(qb::desk::CommandUI& ui);
  void OnUpdateUndoSteps(qb::desk::CommandUI& ui);
  void OnUpdateRedoSteps(qb::desk::CommandUI& ui);
  // Undo and redo restart the current tool first, except tools that keep
  // their own state across them.
  void OnUndoStep();
  void OnRedoStep();
  // The tool commands, the layer and one-up commands and the rule-path ends.
  MfgToolState ToolState();
  void OnUpdateMfgTool(qb::desk::CommandUI& ui);
  void OnUpdateLayoutCommand(qb::desk::CommandUI& ui);
  // The blanking commands: on while there is a document; a placing tool's
  // command is checked while its tool is current.
  void OnUpdateBlankingCommand(qb::desk::CommandUI& ui);
  void OnRulePathEnds();
  // The overlay of the current layer switched on (the counter layer also
  // shows layer class 9); on the rule-path layer a tool that is not a
  // rule-path tool gives way to the null tool. The current layer index,
  // or on the rule-path layer whether the null tool was selected.
  int OnCurrentLayerChanged();
  // 26199, 26196 and the sheet size (28860): the dialog, then the current
  // tool started again.
  void OnMfgSettingsCommand(uint32_t id);
  // The dialogs that restart what they need themselves: Edit > Create
  // layer 26176, Edit > Selection mask 26195, View > Item labels 26179,
  // Options > Custom tool settings 26918, Options > Rotary defaults 27060,
  // View > View mode 27793 (the design view's dialog when none is put in).
  void OnMfgDialogCommand(uint32_t id);
  // Null when no maker is put in.
  CMfgViewParts* GetParts();
  // The current tool selected again (after a dialog that changed what it
  // works on).
  void RestartCurrentTool();

  // ---- layout overlays (the layers' sections in list order, their flags
  // kept per view by the core)
  std::vector<int32_t> LayoutOverlayFlags();
  void SetLayoutOverlayFlags(const std::vector<int32_t>& flags);
  // 1 when the named overlay was off and is now on, 0 when it was on or is
  // unknown.
  int ShowLayoutOverlay(const std::string& section);
  // The named overlay's flag (0 unknown); the rule-path layer counts as off
  // while the view's filter holds no key at all.
  int IsLayoutOverlayShown(const std::string& section);
  void ShowAllLayoutOverlays();
  // One flag by list index, written only when it changes.
  void SetLayoutOverlay(int index, int flag);
  // The ranges the view's filter keeps for key 8 (hundredths), 25 and 10.
  std::string GetRangeText8();
  std::string GetRangeText25();
  std::string GetRangeText10();
  // A manufacturing view plots from its top section.
  std::string GetSelectionDataText(std::string* penmap = nullptr, bool window = true) override;

  // ---- variables the manufacturing dialogs set through the view
  // With log the old value is kept for undo ("oldvar") first; the layout
  // is marked modified. False when the core did not take the value.
  bool SetTextVar(const std::string& name, const std::string& text, bool log);
  bool SetRealVar(const std::string& name, float value, bool log);
  void DeleteVar(const std::string& name);
  // The record of the name made again holding "<name>l<k>$" for each entry
  // that is not empty and does not start with "-", and "<name>n" = k.
  void SetTextListVar(const std::string& name, const std::vector<std::string>& list);
  // The name of an undoable step about to run; nothing uses it here.
  virtual void OnNamedStep(const std::string& step) { (void)step; }
  // After a layer of the layout went.
  virtual void OnLayerDeleted() {}
  void FlushUndo();

  // The installation's default of that name ("NUMDEFAULT"); 0 when the
  // macro fails.
  double GetNumDefault(const std::string& name);
  float GetNumDefaultFloat(const std::string& name) { return static_cast<float>(GetNumDefault(name)); }
  // Before work that double knives would spoil: 1 to go on, 0 to stop
  // (the user may have the knives removed first).
  int CheckDoubleKnives();
  // The layer made current with the views told, then the element; the
  // stage bar follows.
  void SetCurrentLayerAndElement(int layer, int element);
  // A logged command that adds copies to the layout, as one step: mode 1
  // makes what it added the source view's one-up selection, mode 2 adds it
  // to that selection; false (the step closed) when the command failed.
  bool ApplyLayoutCopy(CKMView* source, const std::string& text, int mode, bool deleteextends, bool recolor);
  // The stage bar's layer text, element list, side, grain and unit
  // buttons from this view's layout when the bar shows this view.
  void RefreshMfgStageBar();

  // ---- commands of the layout's menus
  // Delete one-ups (26544): the selected one-ups as one step, the tool
  // started again.
  void OnDeleteOneUps();
  // The Delete key (27053): one-ups, else the common delete; with elements
  // selected the element delete tool.
  void OnDeleteKey();
  // Edit > Delete layer (26177): a layer after the fixed ones, chosen from
  // a list.
  void OnDeleteLayer();
  // View > One-up layer classes (26180), View > Layout layers (26181).
  void OnOneUpOverlays();
  void OnLayoutLayers();
  // View > Flute / grain direction (26182).
  void OnLayoutOrientation();
  // View > Show designer tool bars (26185), a program-wide switch.
  void OnDesignerBars();
  void OnUpdateDesignerBars(qb::desk::CommandUI& ui);
  // The design layer's overlay switched over (27968).
  void OnToggleDesignOverlay();
  // Help > Diagnostics > Re-read defaults (26193).
  void OnRereadDefaults();
  // The nesting commands: delete nests (26814), quantity and cost and the
  // nesting parameters (26810, 26812, which clear the selection and take
  // the one-up selection tool; their settings are not available); none on
  // a locked design layer.
  void OnDeleteNests();
  void OnNestParameters(uint32_t id);
  // The layout re-packed round the one chosen one-up by the nests as they
  // stand (28841), or after taking its place over the one-up below it as
  // the nest of that pair (28840); refused in words unless one one-up is
  // chosen. The undo steps before it go: the one-ups moved outside any
  // statement.
  void OnRepackOneUp(uint32_t id);
  // The estimate of the layout as it lies (28842): ordered, yield, sheets,
  // rule length and costs in a box; refused in words without the sheet and
  // cost parameters the estimator needs.
  void OnEstimateLayout();
  // Delete print items (27057).
  void OnDeletePrintItems();
  // Repeat grid bars (27956): the selected grid bars repeated as one step.
  void OnRepeatGridBars();
  // The rubber group switch (27857) of the first selected element's item;
  // nothing follows it.
  void OnRubberGroup();
  // Commands bound to nothing (26549, 19389).
  void OnNoCommand() {}
  // Commands of the layout whose work is not available: refused in words.
  void OnNotImplementedCommand(uint32_t id);

  // ---- die saw, sheet and tools
  // Only the current layer's overlay drawn.
  void ShowCurrentLayerOverlayOnly();
  // The die saw of the current layer selected (its ":DIESAW" section), or
  // the selection of it switched off again (with show the current layer's
  // overlay alone drawn).
  void DieSawSelectionOn();
  void DieSawSelectionOff(int show);
  // The layout's sheet set, the plot fitted to the window and the stage
  // bar's side, grain and unit buttons refreshed: the document's answer.
  std::string SetSheetSize(float sizex, float sizey, float left, float right, float top, float bottom);
  // A stripping rule, window knife or hook tool gives way to the stage's
  // default tool (before a save).
  void ReselectToolFromControls();
  // The older board repairs of the stripping boards (the layout's fix
  // word cleared by the lower one); 1.
  int FixLowerBoard(int fixword, bool flag);
  int FixUpperBoard(int fixword);
  // Edit > Delete (27097) of the selected elements, and Delete rule paths
  // (27708): the view's selection by the common delete, else the selected
  // rule paths as one step.
  void DeleteSelectedElements();
  void OnDeleteRulePaths();
  // The element selection picked at a point or in a box (the mask's kind
  // range, 0 0 for the view's own); what was chosen.
  int PickElements(const CCoord& at, float tolerance, int mode, int maskfirst = 0, int masklast = 0);
  int SelectElementsInBox(const CCoord& a, const CCoord& b, float tolerance, int mode, int maskfirst = 0,
                          int masklast = 0);
  // Hides the common clearing: the elements go with the view's selection.
  void ClearSelection(bool redraw);
  // The same; false when the element selection may not change (nothing
  // cleared).
  bool ClearSelectionChecked(bool redraw);
  // The view's selection, then the selected elements.
  void PaintSelection(CGWnd* window, qb::DeviceContext* dc);
  void PaintExtras(CGWnd* window, qb::DeviceContext* dc) override;
  // The properties of the selection (26065, Alt+Enter): those of
  // manufacturing elements are not available, refused in words.
  void SelectionCommand() override;
  // The stage bar does not follow a layout's selection: nothing happens.
  void SyncStageBar() override;
  // The selected elements drawn again in every view of the layout.
  void RefreshElementSelection();
  // Tools of both lists fix the layout's structure first; the pilot hole
  // tool starts from the null tool; the rubber repeat and grouping tools
  // only over rubber elements.
  bool SelectTool(int id, bool layercheck = false) override;
  // With activate the fly-out group shows the tool when the manager asks
  // for it, and a tool of both lists has the layout's structure fixed.
  CTool* GetCurrentTool(bool activate) override;
  bool PickAndDelete(CCadView* window, int x, int y) override;
  // After a step: the overlays whose sections it changed are switched on.
  void OnManufacturingHook() override;
  // The layout is drawn under the wait cursor.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The main frame's auto-repeat dialog: the frame makes none, so null.
  CAutoRepeatDlg* GetAutoRepeatDialog() const { return nullptr; }
  // The point of the last pick, valid once one was made.
  void SetLastPoint(const CCoord& point) { lastpoint_ = point, lastpointvalid_ = true; }
  const CCoord& GetLastPoint() const { return lastpoint_; }
  bool LastPointValid() const { return lastpointvalid_; }
  void ClearLastPoint() { lastpointvalid_ = false; }
  void SetLastPointValid(bool valid) { lastpointvalid_ = valid; }
  // The layout's plot and section structure set up at the first update.
  int ApplyStartupPlottingStyle() override;

 protected:
  // The core's plot of the layout set up; its error shown when it fails.
  bool SetUpLayoutPlot();

 public:
  // The manufacturing stage (its bars, remembered tool and null default).
  std::unique_ptr<CStage> CreateStage() override;
  // After the common first update the layout makes its layer current again,
  // so this view shows it and its first element is the one drawn.
  void oninitialupdate() override;

  // ---- one-ups
  // Adds one design as a one-up: the count the embedding gave, 0 when it
  // was refused (the reason shown) or failed.
  int AddOneUp(const std::string& path, const std::string& name, CKMDoc* design, bool selecttool);
  // The checks before the embedding (a control layout refuses a design
  // without die outline), and the embedding: the one-ups placed, 0 when the
  // design could not be read or placed.
  virtual int EmbedOneUp(const std::string& name, const std::string& path, CKMDoc* design, bool hasdesign,
                         bool selecttool);
  int OneUpCount();
  // Add One-ups (26543): the chosen design files each added as a one-up,
  // the whole choice refused when it would pass 99.
  void OnAddOneUps();
  // The design of a chosen one-up file, for the while it is added: an
  // exchange file imported, else the design opened; null when it cannot
  // be opened (the core then reads it by name) or, with skippedoneup_,
  // when its user keeps it.
  std::unique_ptr<CKMDoc> OpenOneUpDesign(const std::string& path);
  // The counter subtype conflicts a new one-up brings (a control view asks
  // for that one-up, a manufacturing view for the whole layout); true when
  // there were any, kept for ShowCounterConflicts.
  virtual bool CounterSubtypeConflict(const std::string& name);
  // The conflicts found last, shown and let go.
  void ShowCounterConflicts();
  // The layout takes the board of its first one-up.
  virtual void AdoptOneUpBoard(const std::string& path);
  // The channel widths and (manufacturing layouts) the board code of a
  // new one-up against the layout's, warned of when they differ.
  void CompareOneUpWithLayout(const std::string& name);
  // Takes one-up n out of the layout and its record out of the list: the
  // later records move down one, the last goes.
  void RemoveOneUp(const std::string& name, int n, CKMDoc* design);

 private:
  // Before the element selection changes: the layout keeps nothing that
  // follows it, so there is nothing to do; true.
  bool PrepareElementChange();
  std::unique_ptr<CMfgViewParts> parts_;
  struct zcntconflict* conflicts_ = nullptr;
  bool skippedoneup_ = false;
  CCoord lastpoint_{0.0f, 0.0f};
  bool lastpointvalid_ = false;
};

class CCtlView : public CMfgView {
 public:
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }
  bool IsControlView() const override { return true; }
  int GetMenuKind() const override { return 730; }
  std::unique_ptr<CStage> CreateStage() override;
  int ApplyStartupPlottingStyle() override;

 private:
  // A control sheet has no tool bars of its own to arrange.
  void OnToolBarsDialogIgnored() {}
};
