// The application object of the desktop program: start-up as one
// instance, the core started with the program's version, the user's
// options loaded into the application and the core, the main frame, the
// companions; and the exit that ends them in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "app/cmdline.h"
#include "app/companions.h"
#include "defaults/catalogue/chopknives.h"
#include "platform/qt/application.h"
#include "platform/qt/singleinstance.h"

// Whether the program installed its folded window kind (app/designwindow.h).
bool FoldedWindowsInstalled();

class CMainFrame;
class CKMDoc;

// What a file dialog of the program is asked for.
struct PromptFileCall {
  std::string filename;           // the initial name
  std::string title;
  uint32_t flags = 0;             // kFile...
  bool open = true;
  std::vector<int> codes;         // file type codes offered, in order
  bool templates = false;         // the design template's own filter first
  int kind = 0;                   // 0 to 9: whose remembered filter index
  bool multiple = false;
  bool controlview = false;       // the preview opens designs as a control layout does
  int filterindex = 0;            // 1-based first filter shown, left unremembered; 0 the kind's remembered one
};

// The core calls of start-up; tests put recorders in their place.
struct corestartcalls {
  std::function<int(const char*)> init;
  std::function<void(const char*, const char*)> setversioninfo;
};
corestartcalls& corestart();
void resetcorestart();

// The show-revision flag (SHOWREVINTITLE of the installation's settings):
// read (write false) or write value; true when the value could be read or
// written. Reading gives 0 for a missing or empty value and for "0", 1 for
// any other text.
bool ShowRevisionFlag(bool write, int& value);

class CPropDfSheet;
class CPlottingStyleTable;
class CTableData;
struct zplotstyle;
// A new pen map of the plot style row (null for a row without a usable name).
zplotstyle* PlotStyleRowToPenMap(CTableData* row);

// A field of a document string (the fields parted by line feeds: 1 the
// document's name, 2 the name a new one is offered under), "" past them.
std::string DocStringField(uint32_t id, int field);

class CKMApp : public qb::desk::Application, public CCadApp {
 public:
  CKMApp();
  ~CKMApp() override;

  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  bool initinstance() override { return InitInstance(); }
  int exitinstance() override { return ExitInstance(); }
  bool InitInstance();
  int ExitInstance();
  // The property defaults sheet, made on first request and kept until the
  // application ends.
  CPropDfSheet* GetDefaultsSheet();
  // Every style of the (merged) table made a core pen map of its name, the
  // open views moved from a replaced map to its successor, and maps of
  // styles handed over before that the table no longer has deleted. The
  // table stays the caller's.
  static void ApplyPlottingStyles(CPlottingStyleTable* merged);

  // ---- MAppCls
  void BeginWaitCursor() override { beginwaitcursor(); }
  void EndWaitCursor() override { endwaitcursor(); }
  // ---- MAppData
  void LoadUserDefaults() override;
  // The user's option set, loaded once from the system and then the user
  // defaults, handed to the core and the application group by group (a
  // load that fails is reported and the values as read are used); the
  // output destinations get their short names, and the open dialogs their
  // placements.
  void ApplyStartupDefaults();
  // The open-file, its preview's and the open-project dialog's placements
  // from the application's settings; when they cannot be read the
  // placements stay as they are.
  void LoadOpenDlgPositions();
  void SaveOpenDlgPositions();
  // The records the option groups read and write in the application (the
  // arrow, chop-knife and detail settings, the bridging formula's receiver),
  // handed to them (on) or taken back.
  void ShareOptionRecords(bool on);
  ChopKnifeSettings* GetChopKnifeSettings() { return &chopknives_; }
  void TransferGeometryDefaults(int32_t* word, int toCaller, CKMView* view) override;
  void TransferHatchDefaults(zhatchprops* record, int toCaller, CKMView* view) override;
  void TransferDimensionDefaults(zdimprops* record, int toCaller, CKMView* view) override;
  void TransferTextDefaults(ztextpropdefaults* record, int toCaller, CKMView* view) override;
  void TransferArrowDefaults(zarrowprops* record, int toCaller, CKMView* view) override;
  void TransferDetailDefaults(zdetailprops* record, int toCaller, CKMView* view) override;
  void TransferGraphicsDefaults(zgraphicsprops* record, int toCaller, CKMView* view) override;
  void TransferLineTypeLabelDefaults(zltlabeldefaults* record, int toCaller, CKMView* view) override;
  void TransferMateDefaults(zmatelabelprops* record, int toCaller, CKMView* view) override;

  // "12.1.4 Build  997" (string 2532 keeps its own blank): the version of the program and its build.
  std::string GetVersionText() const;
  uint32_t GetScreenBackground() const { return background_; }
  // The press dialog's die-board record at its factory values; words 6
  // and 7 are left as they are.
  static void GetDieBoardFactoryValues(dieboardrecord* record);
  void SetScreenBackground(uint32_t color) { background_ = color; }
  void SaveWindowSettings();
  // The name of the application (the product caption, or the revision
  // title with the show-revision flag).
  const std::string& AppName() const { return appname_; }

  const CKMCommandLineInfo& CommandLine() const { return cmdline_; }
  bool Initialised() const { return initialised_; }
  bool RegisterServerRun() const { return regserver_; }
  bool SplashWanted() const { return splash_; }
  int RecentFileListSize() const { return mrusize_; }
  // The recent-file list, newest first, kept in the user's settings.
  const std::vector<std::string>& RecentFiles() const { return recent_; }
  // Puts the path at the top of the list (once; the oldest entry drops off)
  // unless adding is suppressed.
  void AddToRecentFileList(const std::string& path);
  void SetSuppressRecentFiles(int on) { suppressrecent_ = on; }
  // Opens entry id - 57616; the entry leaves the list first, so a file that
  // no longer opens is forgotten.
  void OnOpenRecentFile(uint32_t id);
  // File > Exit: the main frame is closed as by its close box (every
  // design asked about its changes; one the user keeps keeps the program
  // running), which ends the program.
  void OnAppExit();
  const std::string& WorkingFolder() const { return workingfolder_; }
  void SetWorkingFolder(const std::string& folder) { workingfolder_ = folder; }
  CMainFrame* MainFrame() const { return frame_.get(); }
  // The placements (open dialog, preview, default dialog: 4 each; project
  // dialog: 8).
  const int* OpenDialogPlacement() const { return opendlgpos_; }
  const int* PreviewPlacement() const { return docplotpos_; }
  const int* DefaultDialogPlacement() const { return defdlgpos_; }
  const int* ProjectDialogPlacement() const { return openprojpos_; }
  void SetOpenDialogPlacement(const int four[4]);
  void SetPreviewPlacement(const int four[4]);
  int PromptForLayer() const { return promptlayer_; }
  // The layer warnings (on until "do not warn again" for the rest of the
  // run) and the direct layer choice that skips them.
  bool LayerWarningOn() const { return layerwarning_; }
  void SetLayerWarningOn(bool on) { layerwarning_ = on; }
  bool DirectLayerChoice() const { return directchoice_; }
  void SetDirectLayerChoice(bool on) { directchoice_ = on; }
  // The file dialog for opening (open) or saving a design: path and type
  // of the choice; false when cancelled.
  bool PromptFileName(std::string* path, int* type, bool open, const std::string& proposed);
  // The file dialog every open and save of the program goes through: the
  // templates' filter, the codes given and (for opening) DXF last; a save
  // name without its design extension and with the default one. The
  // working folder follows the choice; every chosen path goes into paths.
  bool PromptFileName(std::string* path, int* type, const PromptFileCall& call,
                      std::vector<std::string>* paths = nullptr);
  // The remembered filter index (0-based) of a dialog kind.
  int FilterIndex(int kind) const { return kind >= 0 && kind < 10 ? filterindex_[kind] : 0; }
  // The create-as dialog of a new design (kind 2 a manufacturing
  // document): 1 with the path when confirmed, else 0 and "".
  int CreateNewDesignAs(int kind, std::string* path);
  // The document string whose template opens the file (130 the design's,
  // 129 3D, 426 manufacturing, 730 counter layout), 0 when none may: a
  // layout the installation gives no kind is refused with a message.
  int TemplateForFile(const std::string& path);
  // The document string of the template that opens the chosen kind: the
  // layout and counter-sheet windows always exist; the folded one once the
  // program installed its window kind; anything else opens as a design.
  static int FindTemplateByDocString(int docstring) {
    if (docstring == 426 || docstring == 730) return docstring;
    return docstring == 129 && FoldedWindowsInstalled() ? 129 : docstring != 0 ? 130 : 0;
  }
  // 1 when the document's first sheet fits the chosen presses, else the
  // reason shown and 0.
  int CheckSheetFitsPress(zdoc_tag* doc);
  // An open request of the shell: the quoted path opened; false for a
  // request that has none or names no file.
  bool OnDDECommand(const std::string& command);
  // File > Open by address: the typed address read, read-only.
  void OnOpenUrl();
  // File > Print Setup: the printer, paper and orientation the next print
  // starts from.
  void OnFilePrintSetup();
  // The command the stage of the active view chose (0: none), and the view
  // kind last left (-1: none).
  int GetCurrentStageCommand() const { return stagecommand_; }
  void SetCurrentStageCommand(int id) { stagecommand_ = id; }
  int GetRememberedViewKind() const { return viewkind_; }
  void SetRememberedViewKind(int kind) { viewkind_ = kind; }
  // Opens the design in a new window (read-only when asked or when the
  // user chooses so for a design another program is editing); null when
  // it could not be opened.
  class CKMDoc* OpenDocumentFile(const std::string& path, bool readonly = false);
  // A new untitled design in a new window.
  class CKMDoc* NewDocumentFile();
  // A new untitled sheet layout in a layout window.
  class CKMDoc* NewLayoutFile();
  // The open documents of the design template.
  const std::vector<std::unique_ptr<class CDesignWindow>>& OpenWindows() const { return windows_; }
  // Appends every open document, each once however many windows show it:
  // the designs in the order they were opened, then the 3D documents; the
  // list keeps what it held.
  void CollectOpenDocuments(std::vector<class CKMDoc*>* list) const;
  // Closes the document's window after asking about its changes; false
  // when the user kept it.
  bool CloseDocument(class CKMDoc* doc, bool ask = true);
  int CopyDistributedLayers() const { return copylayers_; }

 private:
  ChopKnifeSettings chopknives_{};
  bool chopknivesset_ = false;
  bool textset_ = false;
  // File > New, File > Open, File > Open Read-Only.
  // The about box and the online help.
  void OnAppAbout();
  void OnHelpGuide();
  void OnProductWebSite();
  void OnKnowledgeBase();
  void OnFileNew() { NewDocumentFile(); }
  // The keypad: the active view's tool opens its own; without a view the
  // pads come up at the cursor.
  void OnShowKeypad();
  // A range claimed by the application so that its entries stay inert.
  void OnInertRange(uint32_t) {}
  void OnUpdateUnchanged(qb::desk::CommandUI& ui) { (void)ui; }
  void OnFileOpen() { OpenChosenFiles(false); }
  void OnFileOpenReadOnly() { OpenChosenFiles(true); }
  void OpenChosenFiles(bool readonly);
  // The later start's part: raise the running instance, hand it the file.
  void HandOver(qb::desk::SingleInstance& instance);

  CKMCommandLineInfo cmdline_;
  std::unique_ptr<qb::desk::SingleInstance> instance_;
  std::unique_ptr<CMainFrame> frame_;
  LocaleReminder localert_;
  std::string appname_;
  std::string workingfolder_;
  uint32_t background_ = 0xFFFFFF;
  bool initialised_ = false;
  bool regserver_ = false;
  bool runembedded_ = false;
  bool splash_ = false;
  int showrevision_ = 0;
  int mrusize_ = 4;
  int suppressrecent_ = 0;
  std::vector<std::string> recent_;
  void LoadRecentFiles();
  void SaveRecentFiles() const;
  // The frame's File menu shows the list as it is now.
  void ShowRecentFiles();
  int opendlgpos_[4] = {-1, -1, -1, -1};
  int docplotpos_[4] = {-1, -1, -1, -1};
  int defdlgpos_[4] = {-1, -1, -1, -1};
  int openprojpos_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int promptlayer_ = 0;
  bool layerwarning_ = true;
  bool directchoice_ = false;
  std::vector<std::unique_ptr<class CDesignWindow>> windows_;
  int untitled_ = 0;
  int untitledlayouts_ = 0;
  int copylayers_ = 0;
  int filterindex_[10] = {};
  int stagecommand_ = 0;
  int viewkind_ = -1;
};

CKMApp* GetKMApp();

// Keeps the program's wait cursor up for as long as it lives, so the cursor
// comes back whichever way the work returns.
class CWaitCursorScope {
 public:
  CWaitCursorScope() {
    if (CKMApp* a = GetKMApp()) a->BeginWaitCursor();
  }
  ~CWaitCursorScope() {
    if (CKMApp* a = GetKMApp()) a->EndWaitCursor();
  }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};
CCadApp* GetCadApp();
class CKMView;
// The active view of the main frame; null without main frame or view.
CKMView* GetActiveKMView();
// Whether the command's update along the main window's route leaves it
// enabled (it starts enabled: a command nobody updates stays enabled).
bool IsCommandEnabled(uint32_t id);
// The command along the main window's route; false when nobody took it.
bool RunFrameCommand(uint32_t id);
