// The main frame of the program: an MDI frame loaded from resource 128
// whose title carries the active design's. It receives the hand-over of a
// later start (a file to open) as kMsgCopyData, forwards the wheel to the
// active view, keeps its own placement in the settings and the menu
// shortcut texts and accelerators in step with the design shortcut list.
#pragma once

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/controlbars.h"
#include "app/designcheck.h"
#include "app/stagebar.h"
#include "app/options.h"
#include "defaults/catalogue/specialrules.h"
#include "platform/base/winmsg.h"
#include "platform/qt/docview.h"

class CKMView;
class CDesView;
class CFlyOutToolBar;
class CStageBar;
class CFilesDropTarget;
class CMaterialDlg;
class COpenFileDropHandler;
namespace qb::ui {
class CProjectsBar;
}

// The hand-over block of a later start: its tick count, then the path of
// the file to open in code-page bytes, NUL-ended within its 260 bytes.
struct InstanceHandoverRecord {
  uint32_t tickcount = 0;
  char path[260] = {};
};
static_assert(sizeof(InstanceHandoverRecord) == 264);
constexpr uintptr_t kHandoverTag = 2013;
// Posted to the main frame once it exists: the splash goes half a second
// later.
constexpr uint32_t kMsgHideSplash = qb::kMsgApp + 1;
// Posted to the main frame: close the design window of the document
// (lparam), whose changes were already asked about.
constexpr uint32_t kMsgCloseDocument = qb::kMsgApp + 2;
// Posted to the main frame by a view that went away.
constexpr uint32_t kMsgViewGone = qb::kMsgApp + 3;
// The window class name the main frame is registered and made under.
constexpr const char* kMainFrameClass = "PlenorCAD_Application_Class";

// Commands of the frame itself.
constexpr uint32_t kCmdNewDesign = 26102;
constexpr uint32_t kCmdPromptEscape = 25670;
constexpr uint32_t kCmdTrace = 28108;
constexpr uint32_t kCmdOpenNcFile = 27761;

// The record of a copy-data block; false for a block of another tag or
// size, or a path without its NUL.
bool ReadHandoverRecord(const qb::copydata& data, InstanceHandoverRecord* out);

// The shortcut text of an accelerator: "Ctrl+", "Alt+", "Shift+" as set,
// then the key's name for a virtual key (nothing else without one).
std::string AcceleratorText(const qb::desk::accelerator& a);
// The name of a virtual key as the keyboard calls it ("N", "F5", "Page Up").
std::string KeyNameText(uint16_t key);
// The records of lists in order, leaving out a record whose flags and key
// or whose command an earlier one already has.
std::vector<qb::desk::accelerator> CollectAccelerators(const std::vector<const std::vector<qb::desk::accelerator>*>& lists);
// The item text up to its first tab.
std::string MenuTextBeforeTab(const std::string& text);

// The main frame as views and tools reach it.
class COuterFrame {
 public:
  virtual ~COuterFrame() = default;
  virtual void RecalcFrameLayout() = 0;
  // Called by every view once it is gone: without an active view the
  // frame returns to the state of no document.
  virtual void ResetIfNoView() = 0;
  // Pane 0 is the message text; other panes are sized to their text.
  virtual void SetStatusText(const std::string& text, int pane) = 0;
  virtual qb::desk::Window* GetDialogBar() = 0;
  virtual CKMView* GetActiveChildView() = 0;
  virtual void ShowStageBar(CKMView* view, int kind) = 0;
};

namespace qb::ui {
class CCoolMenuManager;
}

struct zpalette;

class CMainFrame : public qb::desk::MdiFrame, public COuterFrame {
 public:
  // Hooks the menu manager onto the frame, so that its menus show the tool
  // bars' images and the current shortcut keys.
  void InstallMenuImages();
  qb::ui::CCoolMenuManager* MenuImages() const { return menuimages_.get(); }

  static constexpr int kAccelListCount = 12;

  explicit CMainFrame(int showrevision = 0);
  ~CMainFrame() override;
  // The application's main window when it is a CMainFrame.
  static CMainFrame* Get();
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  // The frame's window class (double clicks, redrawn whole on resizing);
  // registering it again changes nothing.
  static void RegisterWindowClass();
  // The frame is made from its own registered class.
  bool precreatewindow(qb::desk::createparams& p) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // A hand-over from a later start: refused (0) while a modal dialog has
  // the frame disabled and for a block that is not one; otherwise the file
  // is opened, the frame raised, and the answer is the sender's tick count.
  virtual intptr_t OnCopyData(const qb::copydata& data);
  int ShowRevision() const { return showrevision_; }

  // The File menus list the application's recent files above Exit.
  void preparemenu(qb::menubar& model) override;

  // ---- COuterFrame
  void RecalcFrameLayout() override { recalclayout(); }
  void recalclayout() override;
  void ResetIfNoView() override;
  void SetStatusText(const std::string& text, int pane) override;
  // The prompt bar along the bottom, where the tools put their value
  // prompts; none before the bars are made.
  qb::desk::Window* GetDialogBar() override { return dialogbar_.get(); }
  CKMView* GetActiveChildView() override;
  // The active view when it is a design view, else null.
  CDesView* GetActiveDesignView();
  void ShowStageBar(CKMView* view, int kind) override;
  int StageBarKind() const { return stagebarkind_; }
  // Set while a PDF is being written; "PDFWriter Done" clears it.
  void SetPdfWriterBusy(int on) { pdfwriterbusy_ = on; }
  int PdfWriterBusy() const { return pdfwriterbusy_; }

  // ---- the rendering-quality button (framebars.cpp)
  // The button of a bar that holds it shows the level (0 to 4).
  void ShowQualityLevel(int level);
  // Where the quality pop-up goes by the shown button: the point and the
  // side and kind of the pop-up's placement, and the button's rectangle
  // on the screen; false while no shown bar holds the button.
  bool QualityButtonPlace(int* x, int* y, int* side, int* kind, qb::winrect* screen);
  // At idle the active view's hand tool updates, which also watches the
  // mouse over the quality button.
  void onidleupdate() override;

  // ---- control bars (framebars.cpp)
  // The twelve tool bars of the table, made once with the frame.
  bool CreateBars();
  CFlyOutToolBar* GetBarByIndex(int index);
  int GetBarIndex(int id) const;
  // The frame keeps no bars beyond the table.
  CFlyOutToolBar* GetExtraBar(int index) const { (void)index; return nullptr; }
  int GetExtraBarIndex(int id) const { (void)id; return -1; }
  static void SwapInts(int* a, int* b) { std::swap(*a, *b); }
  int GetReservedMode() const { return 0; }
  int GetReservedFlag() const { return 0; }
  int IsMainFrame() const { return 1; }
  qb::ui::CCoolMenuManager* GetMenuManager() const { return MenuImages(); }
  // The first table bar with a height measured: across (its thickness)
  // and what it takes beyond its buttons along; -1 (thickness untouched)
  // when no bar has a height yet.
  int GetBarOverhead(int* thickness);
  // A bar's length along: the overhead and its buttons (0 without a bar).
  static int GetBarLength(const CFlyOutToolBar* bar, int overhead);
  // The View Mode bar's mode button shows the mode's picture, at once.
  void Set3DViewModeImage(int mode);
  // The bar whose grouped buttons were pressed last (the one a palette
  // may open from), and the bar a palette choice was last made on.
  CFlyOutToolBar* GetTrackedFlyOutBar() const { return trackedflyout_; }
  CFlyOutToolBar* GetLastFlyOutBar() const { return lastflyout_; }
  // The idle poll of the fly-out bars (with the active view's window): a
  // held group button of a tracking bar makes that bar the tracked one and
  // opens its palette after the delay; over an open palette the cell under
  // the pointer is hot, a release there shows and runs its command, a
  // pointer that leaves closes it. A press on no group button lets a bar
  // without a palette go.
  void PollFlyOuts();
  int GetTrackedGroup() const { return trackedgroup_; }
  // The Dimensions bar becomes the tracked one and shows its dimension tool.
  void ShowDimensionFlyOut();
  // The frame makes no auto-repeat dialog of its own.
  qb::desk::Window* GetAutoRepeatDialog() const { return nullptr; }
  void HideAutoRepeatDialog() {}
  // The table bars and the fold bar; the View bar for any other id (null
  // before the bars are made).
  CFlyOutToolBar* GetBarById(int id);
  bool IsBarVisible(int id);
  void ShowControlBar(int id, bool show);
  void HideAllBars();
  // The View bar and the 3D bars shown or hidden together.
  void ShowViewBars(bool show);
  // A floating bar shown is brought onto the screen nearest the frame
  // first; nothing for an id of no bar.
  void ShowBar(int id, bool show);
  // The floating bars of the first count table indexes whose flag is set
  // shown again, on the screen; every floating bar shown or hidden; the
  // flags of the floating bars visible now (count at most 12).
  void ShowFloatingBars(const int* flags, int count);
  void ShowAllFloatingBars(bool show);
  void GetFloatingBarFlags(int* flags, int count);
  // Every table bar but Undo-Redo floats at the frame's top left corner.
  void FloatAllBars();
  // Redraws the bar of a table index (none above 11).
  void InvalidateBar(int index);
  // The bar's background; the button face for the extra bars and for a
  // bar that was never made.
  qb::colorref GetBarBackground(int id, bool extra);
  // The user's bar colours, each once in order of first use; the rest of
  // the twelve are 0.
  void GetDistinctBarTints(int* count, qb::colorref colours[12]) const;
  // The screen palette the views' last rebuild made (not owned).
  void SetScreenPalette(zpalette* palette) { screenpalette_ = palette; }
  zpalette* GetScreenPalette() const { return screenpalette_; }
  // Places the docked bars in rows along the frame's edges and the
  // floating ones at their points; the views get what remains.
  void LayoutBars();
  // The layout the bars have now.
  std::vector<DockRecord> CaptureBarState();
  // Applies a layout: every bar it names as it says, the bars it leaves
  // out shown where they are.
  void ApplyBarState(const std::vector<DockRecord>& records);
  // No saved layout: View along the top, Edit and Adjust to its right,
  // Geometry at the left, Dimensions below it.
  void ApplyDefaultLayout();
  // The second bar docked in the first one's row just after it (along the
  // top it starts 5 pixels before the first one's end, at the left 5
  // pixels above its bottom); beside a bar on another side or a floating
  // one it stays where it is docked.
  void DockBarBeside(CFlyOutToolBar* bar, CFlyOutToolBar* second);
  // Shows or hides each table bar by its flag, then docks the shown ones
  // in columns at the left in the order of their numbers (1, 2, ...); a
  // shown bar without a number or a number without its bar changes no
  // place.
  void ArrangeBars(const int flags[12], const int order[12]);
  // The bar floats as a window of its own at the screen point.
  void FloatBar(int id, qb::winpoint screen);
  // A tool chosen elsewhere: the tracked bar's group that holds it shows
  // it, at once.
  void SetFlyOutGroupImage(uint32_t command);
  void DockBarsInColumns(const int* flags, int count, const int* order);
  void SaveBarState(const std::string& name, bool defer);
  // False when neither the store nor the settings hold the name.
  bool LoadBarState(const std::string& name);
  bool HasBarState(const std::string& name);
  // Writes the changed layouts to the user's settings.
  int FlushBarStates();
  CDockStore& DockStore() { return dockstore_; }
  // The stage bar follows the view (nothing before the stage bar exists).
  void SyncStageBar(CKMView* view);
  void UpdateSideGrainButtons();
  CStageBar* GetStageBar() const { return stagebar_.get(); }
  // The document tabs, one for each document window; the frame made it
  // with display mode 0, so it shows only when a mode of 1 asks for it.
  // Null before the bars are made.
  qb::ui::CProjectsBar* GetProjectsBar() const;
  // A rule type chosen for the view's design outside the stage bar's list,
  // and the list filled for the view again (nothing without a view or
  // before the stage bar exists).
  void ApplyTypeToView(CKMView* view, int type);
  void AttachTypesToView(CKMView* view);
  // The stage bar's button of the command drawn plain again.
  void ClearStageButtonState(uint32_t command);
  // The catalogue of special rules, loaded from the system and then the
  // user defaults on first request (a failed load is told and the rows
  // read so far are kept).
  CSpecialRuleTable* GetSpecialRuleTable();
  // Only when a table is held: loaded afresh, and the active view's
  // rule-type list filled again.
  void ReloadSpecialRuleTable();
  // The tool bar button of the tool shown pressed.
  void ShowToolInBar(int id) { toolbartool_ = id; }
  int ToolInBar() const { return toolbartool_; }
  bool IsArranged() const { return arranged_; }
  // The tool bars' colours: a background of the user's for each bar in
  // the frame's bar order (0 keeps the button face), then the hover
  // colour and gradient every bar is handed.
  static constexpr int kToolBarCount = 12;
  static constexpr uint32_t kButtonFaceColour = 0xF0F0F0;
  static constexpr uint32_t kDefaultHoverColour = 39935;
  void LoadBarPalette();
  void ApplyBarPalette();
  // 0 when the bar keeps the button face.
  uint32_t BarBackground(int index) const;
  // What a bar was last handed: its background, hover colour and gradient.
  struct BarColours {
    uint32_t background = kButtonFaceColour;
    uint32_t hover = kDefaultHoverColour;
    bool gradient = false;
  };
  const BarColours& AppliedBarColours(int index) const { return barcolours_[static_cast<size_t>(index)]; }

  // ---- the design check and board material dialogs of the documents
  // (null until they are made); the last document window hides them.
  void SetDocumentDialogs(qb::desk::Window* designcheck, qb::desk::Window* material) {
    designcheck_ = designcheck, material_ = material;
  }
  void HideDocumentDialogs();
  // The one board material dialog of the program, made on first use
  // without a view (null when its window cannot be made).
  CMaterialDlg* GetMaterialDialog();
  CMaterialDlg* MaterialDialog() const { return materialdlg_.get(); }
  // A view going away is measured no more.
  void ForgetMaterialView(CKMView* view);
  void SetDesignCheckWindow(qb::desk::Window* designcheck) { designcheck_ = designcheck; }
  // The one design check of the program.
  CDesignCheckState& DesignCheck();

  // ---- placement
  // The saved placement applied (true), or nothing changed (false).
  bool RestoreWindowPlacement();
  void SaveWindowPlacement();

  // ---- accelerators and menu shortcut texts
  // The list (0 to 11), made empty on first request; null beyond.
  std::vector<qb::desk::accelerator>* GetAccelList(int index);
  // The design list from the chosen shortcut profile and the 3D lists
  // from the user and system defaults built again, then applied.
  void ReloadShortcutLists();
  // The menu items of the old table lose their shortcut texts; list 0
  // becomes the table and its commands' items show their shortcuts.
  void ApplyDesignShortcuts();

  // Designs and DXF files dropped on the frame open as documents.
  void RegisterFileDrops();

 private:
  zpalette* screenpalette_ = nullptr;
  // File > New: the kind asked for (a design or a sheet layout), then
  // the new document of that kind in its window.
  void OnNewDesign();
  void NewDocumentOfKind(bool layout);
  void OnGrainSwitch();
  void OnSideSwitch();
  void OnUnitSwitch();
  void OnLayerButton();
  void OnPrintItems();
  void OnOpenNcFile();
  void OnTrace() {}
  void OnUpdateTrace(qb::desk::CommandUI& ui);
  // Asks for the active design view and shows nothing.
  void OnActiveDesignView() { (void)GetActiveDesignView(); }
  // There is no local help file: the help index is the online help that
  // the application's own help command opens.
  void OnHelpIndex();
  // Commands no view or document took: nothing happens, the item stays as
  // it is.
  void OnInert() {}
  void OnInertRange(uint32_t) {}
  void OnUpdateUnchanged(qb::desk::CommandUI& ui) { (void)ui; }

 public:
  // The bar commands: a command of a control bar's id shows the bar when
  // hidden and hides it when shown; its item is ticked while the bar shows
  // and disabled when no bar has the id.
  void OnToggleBar(uint32_t id);
  void OnUpdateToggleBar(qb::desk::CommandUI& ui);

 private:
  // The table bar or the stage bar of exactly this id (null for none).
  CFlyOutToolBar* ControlBarOfId(int id);
  void OnUpdateStatusPane(qb::desk::CommandUI& ui) { ui.enable(true); }
  // "3D 渲染引擎选项...": the 3D window kind's dialog (disabled without it).
  void OnRenderingOptions();
  void OnUpdateRenderingOptions(qb::desk::CommandUI& ui);
  intptr_t OnPromptEscape();

  int showrevision_ = 0;
  qb::desk::Window* designcheck_ = nullptr;
  qb::desk::Window* material_ = nullptr;
  bool arranged_ = false;
  int pdfwriterbusy_ = 0;
  int stagebarkind_ = 0;
  int toolbartool_ = 0;
  bool stagebarshown_ = false;
  std::array<std::unique_ptr<std::vector<qb::desk::accelerator>>, kAccelListCount> accellists_;
  std::shared_ptr<qb::ui::CCoolMenuManager> menuimages_;
  std::array<uint32_t, kToolBarCount> barbackgrounds_{};
  std::array<BarColours, kToolBarCount> barcolours_{};
  std::shared_ptr<CFilesDropTarget> droptarget_;
  std::array<std::unique_ptr<CFlyOutToolBar>, kToolBarCount> bars_;
  std::unique_ptr<CFlyOutToolBar> foldbar_;
  CFlyOutToolBar* trackedflyout_ = nullptr;
  CFlyOutToolBar* lastflyout_ = nullptr;
  int trackedgroup_ = -1;
  std::unique_ptr<CStageBar> stagebar_;
  // Owned by the frame's window as its child; deleted with the frame.
  QPointer<qb::ui::CProjectsBar> projectsbar_;
  std::unique_ptr<qb::desk::Window> dialogbar_;
  std::unique_ptr<CSpecialRuleTable> specialrules_;
  CDockStore dockstore_;
  bool loadingbars_ = false;
  std::shared_ptr<COpenFileDropHandler> drophandler_;
  std::unique_ptr<CDesignCheckState> designcheckstate_;
  std::unique_ptr<CMaterialDlg> materialdlg_;
};

class CShortcutTable;
class C3DPreviewDlgSetting;
// The 3D preview window's settings, one group for the whole program, made
// on first use and loaded from the system and then the user defaults.
C3DPreviewDlgSetting& Get3DPreviewDlgSetting();
// The preview window tells where it is and whether it shows; the main
// window writes that into the group as it goes and stores the group in
// the user defaults (nothing when the group was never made).
void Set3DPreviewState(bool visible, const qb::winrect& place);
bool Save3DPreviewDlgSetting();

// A colour text of the options: a whole decimal number from 0 to
// 0xFFFFFF (red + green x 256 + blue x 65536); false for anything else.
bool ParseColour(const std::string& text, uint32_t* colour);

// The size of a tool bar button's picture: 24 x 24 on the program's own
// main window, 16 x 15 anywhere else.
void GetToolbarButtonSize(int* width, int* height);
