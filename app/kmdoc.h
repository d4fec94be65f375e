// The common document: one core document record per open file, and the
// only place where a file becomes a core document and back: open through
// the core file streams, save through the core's "SAVE" (written beside
// the target and moved over it), Save As, Save Copy As, the prompt on
// close, the design-file lock, the window title.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/docsaveconfig.h"
#include "app/msgboxes.h"
#include "app/toolmemory.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "platform/base/lockfile.h"
#include "platform/qt/docview.h"

class CKMPlotHint;
class CKMView;
struct SideGrainDefaults;

// Kind codes of file names and titles.
enum : int { kKindDesign = 1, kKind3D = 2, kKindManufacturing = 3, kKindControl = 6 };
// The native workspace file type and the design type of the save dialog.
enum : int { kFileTypeNative = 0, kFileTypeDxf = 7, kFileTypeDesign = 16 };

class CKMDoc : public qb::desk::Document {
 public:
  CKMDoc();
  ~CKMDoc() override;
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  zdoc_tag* GetZDoc() { return &coredoc_; }
  // The document's own core view, made on first use.
  zview_tag* GetCoreView();
  virtual int KindCode() const { return kKindDesign; }
  // The kind lives in the core record: the core's layout look-ups, picking
  // and type filters read it there.
  void SetCoreKind(int kind) { coredoc_.docmode = kind; }
  int GetCoreKind() const { return coredoc_.docmode; }
  int GetFileType() const { return filetype_; }
  int GetCurrentLayer() const { return currentlayer_; }
  void SetCurrentLayer(int layer) { currentlayer_ = layer; }
  // The line types last drawn on the design layers and on the counter-plate
  // layers, with a special rule's name for each.
  int remembereddesigntype = 1;
  int rememberedcountertype = 103;
  std::string remembereddesignrule, rememberedcounterrule;
  bool IsReadOnly() const { return readonly_; }
  void SetReadOnly(bool on) { readonly_ = on; }
  void SetQuiet(bool on) { quiet_ = on; }
  // Whether a rebuild draws as it goes (the view's toggle; off when made).
  bool DrawsDuringRebuild() const { return drawduringrebuild_; }
  void SetDrawsDuringRebuild(bool on) { drawduringrebuild_ = on; }
  bool IsQuiet() const { return quiet_; }
  CMessageHandler* Handler() { return handler_.get(); }
  CKMDocSaveConfiguration& SaveConfiguration() { return saveconfig_; }
  // Tests put a recording handler in place of message boxes.
  void SetHandler(std::unique_ptr<CMessageHandler> handler) { handler_ = std::move(handler); }

  // ---- life
  // A new empty design under the title (an untitled name).
  virtual bool OnNewDocument();
  // Reads the design; false (the reason shown) leaves nothing loaded.
  virtual bool OnOpenDocument(const std::string& path);
  // Reads the design from a web address; it opens read-only.
  bool OpenUrl(const std::string& address);
  // Writes the design through "SAVE" to a fresh file beside path, moved
  // over it on success: a failed save leaves the old file as it was.
  virtual bool OnSaveDocument(const std::string& path);
  // Asks about unsaved changes; false keeps the document open.
  virtual bool SaveModified();
  // Releases the lock and tells the views the document goes.
  virtual void OnCloseDocument();

  // ---- commands
  virtual bool FileSave();
  virtual bool FileSaveAs(const std::string& name);
  // Saves under the chosen name and type, the document taking the name;
  // a file held by someone else is refused.
  bool SaveAsTarget(const std::string& path, int type);
  // Save As's lock test: false (the user told) when another running
  // program holds the file; a test that cannot be made lets the save go on.
  bool MaySaveAs(const std::string& path);
  // What Save As does once the lock test let it: the document written
  // under the name and type and taking them (dated anew as a revision, the
  // old date back when the write fails); with relock the new file's lock
  // replaces the old one.
  bool SaveUnderName(const std::string& path, int type, bool relock);
  // The open 3D documents: their embedded designs are renamed after this
  // design's (core texts).
  static std::vector<CKMDoc*> OpenFoldedDocuments();
  static void UpdateEmbeddedNamesIn3D(const std::string& oldname, const std::string& newpath);
  // A design never saved under a folder, chosen a path by Save As: the
  // folded models that knew it by its bare name, with that name.
  std::vector<std::pair<CKMDoc*, std::string>> RenameUnsavedDesignIn3D(const std::string& path);
  virtual bool OnFileSaveCopyAs();
  // The document written to a temporary file (its name; empty when it
  // could not be), keeping its own name, type and modified flag.
  std::string SaveCopyToTemp();
  // Writes the design in another file's format without making that file
  // the document's: its name, save type and unsaved changes stay.
  bool WriteExportFile(int type, const std::string& path);
  bool DoSave(const std::string& path, bool replace);
  // Hooks of the document kinds: before every save, and whether a path
  // may be opened at all.
  virtual void PrepareSave() {}
  virtual bool CanOpen(const std::string& path) { return (void)path, true; }

  // ---- names and titles
  // Mode 0 the file name to save under, 1 the bare name, 2 the name the
  // Save As dialog proposes.
  std::string MakeFileName(int mode) const;
  void UpdateTitle(int mode, const std::string& name);
  void SetPathName(const std::string& path, bool addtomru = true);
  void AssignPath(const std::string& path);
  void SetSavePath(int type, const std::string& path) { savetype_ = type, savepath_ = path; }

  // ---- locks
  bool CreateLock(const std::string& path, std::string* error);
  void ReleaseLock() { lock_.release(); }
  bool RelockAfterSaveAs();
  bool HoldsLock() const { return lock_.held(); }

  // ---- commands in the document
  // 1 on success; a failure is shown unless error is given (receives 1).
  int RunDocCommand(const std::string& text, int* error);
  // The references of the double knives set aside as type 99, for a
  // command line ("" when there are none or the text would be too long).
  std::string SetAsideKnivesText();
  virtual void NotifyChanged(CKMPlotHint* hint);
  // Every design view brought up to date with a hint of its own; with
  // twice it is drawn a second time (undo and redo of a repeated step).
  void UpdateAllViewsWithHint(qb::desk::View* sender, bool twice);
  // The folded preview of a design (not owned); a save keeps its fold
  // angles in the design.
  void SetPreviewDocument(CKMDoc* preview) { preview_ = preview; }
  CKMDoc* GetPreviewDocument() const { return preview_; }
  // A 3D preview whose design closes lets go of it.
  virtual void ForgetDesign(CKMDoc* design) { (void)design; }
  // Set until a view has given the design its size variables once.
  bool GetTextSizeFlag() const { return textsizeflag_; }
  void SetTextSizeFlag(bool on) { textsizeflag_ = on; }
  bool IsRedoUnderWay() const { return redoing_; }
  void SetRedoUnderWay(bool on) { redoing_ = on; }
  float GetUnitFactor() const;

  // ---- tool memory and working folder
  ToolMemory& GetToolMemory() { return toolmemory_; }
  void ResetToolMemory();
  // The repeat of edits on congruent one-ups: 0 off, mode + 1 on.
  int GetAutoRepeatCount() const { return toolmemory_.autorepeat != 0 ? toolmemory_.repeatcount + 1 : 0; }
  // The folder for temporary saves and embedded files (empty: none usable).
  const std::string& WorkingFolder() const { return workingfolder_; }
  void InitWorkingFolder();

  // ---- expressions, views and design settings
  // The value of an expression in the document and its core view (0 when
  // it cannot be evaluated).
  float EvaluateReal(const std::string& expression);
  // false with the reason in error when the expression cannot be evaluated.
  bool EvaluateText(const std::string& expression, std::string* text, std::string* error);
  // "NAME$" a text, "NAME." a group (nothing set, 0), else a real from the
  // value as an expression; 1 when set.
  int SetVariableFromText(const std::string& name, const std::string& value);
  CKMView* GetFirstKMView() const;
  // The main frame's active view when it shows this document, else the
  // first view.
  CKMView* GetActiveKMView() const;
  zview_tag* GetActiveCoreView();
  bool IsSideOutside();
  bool IsGrainHorizontal();
  // The board side and grain against the parameter set's: one warning for
  // what differs (none when quiet), then the main frame's active view flips
  // and rotates through its stage bar as the set asks.
  void CheckSideAndGrain(bool quiet, bool usename);
  void CompareSideAndGrain(const SideGrainDefaults& defaults, bool* rotate, bool* flip, bool quiet);
  // The set is "pset.name$" when asked to use it and it evaluates, else
  // the chosen single-design set.
  void GetSideGrainDefaults(SideGrainDefaults* defaults, bool usename);
  void GetDefaultMargins(float* left, float* top, float* right, float* bottom) const;

  // ---- embedded files
  // The folder the design's embedded files are unpacked into while it is
  // open, on the core's search lists ("" when none). Given a folder it is
  // adopted, else "EMB00001"... is made in the working folder.
  std::string MakeEmbedFolder(const std::string& folder);
  // Off the search lists, its files and the folder deleted.
  void RemoveEmbedFolder();
  void SetEmbedSearch(bool on);
  const std::string& EmbedFolder() const { return embedfolder_; }
  // Whether the folder holds a file the next save packs in again.
  bool EmbedFolderHasFiles() const;
  // Writes a copy in an older release's or workspace format (save types
  // 8 to 10, 22 to 25, 28, 29, 33, 34, 36, 37, 70, 71); true when written.
  virtual bool SaveOldFormat();
  static bool IsOldFormatSaveType(int type);
  // The installation's own macros run with the design's folder off the
  // search lists (while the guard lives).
  class ProgramMacroScope {
   public:
    explicit ProgramMacroScope(CKMDoc* doc) : doc_(doc) { doc_->SetEmbedSearch(false); }
    ~ProgramMacroScope() { doc_->SetEmbedSearch(true); }
    ProgramMacroScope(const ProgramMacroScope&) = delete;
    ProgramMacroScope& operator=(const ProgramMacroScope&) = delete;

   private:
    CKMDoc* doc_;
  };

  // ---- file types
  // The file type code of a workspace type of the file classifier; false
  // (type unchanged) for types this program does not know.
  bool SetFileTypeFromWorkspaceType(int type);
  // That file type code; -1 for types this program does not know.
  static int FileTypeOfWorkspaceType(int type);
  // Classifies the file's first bytes; the descriptor is back at its start.
  bool DetectFileType(int fd);
  void SetFileType(int type) { filetype_ = type; }

  // The folder part of the path with its separator ("" without path).
  static std::string FolderOf(const std::string& path);
  static std::string FileNameOf(const std::string& path);
  // A text about a file that could not be opened, naming it: in its "%1"
  // place, else on a line of its own before it (no path: the text alone).
  static std::string NamingFile(const std::string& path, const std::string& text);

  // ---- automatic save
  // When the document was last saved automatically (seconds since the
  // epoch; the time it was set up until then). Due puts it minutes and a
  // second back, so that the next check saves it.
  int64_t LastAutoSave() const { return lastautosave_; }
  void SetAutoSaveDue(int minutes);

 protected:
  void OnFileSaveCommand() { FileSave(); }
  void OnFileSaveAsCommand() { FileSaveAs(std::string()); }
  void OnFileSaveCopyAsCommand() { OnFileSaveCopyAs(); }
  // File > Close: asks about the changes, then the window goes.
  void OnFileCloseCommand();
  void OnUpdateSaveCopyAs(qb::desk::CommandUI& ui);
  virtual bool AfterLoad(const std::string& path);
  // File > Save's questions: report file windows that clash (OK goes on)
  // and a design already authorised (Yes overwrites it).
  bool ConfirmReportFileNumbers();
  bool ConfirmAuthorisedRevision();
  // The restore through the stream; false with the reason shown.
  bool LoadFile(int fd, const std::string& path);
  void ShowText(const std::string& text, int kind);
  // A text about the file being opened, naming it: in its "%1" place, else
  // on a line of its own before it.
  std::string NamingOpenedFile(const std::string& text) const;
  // A load or save that failed for a reason the core gave by its message
  // code (prompt: the generic failed-open or failed-save text).
  virtual void ReportSaveLoadException(const std::string& code, uint32_t prompt);

 private:
  zdoc_tag coredoc_{};
  // An empty core record in place of the content, the kind kept.
  void ClearCoreRecord();
  std::unique_ptr<zview_tag> coreview_;
  std::unique_ptr<CMessageHandler> handler_;
  qb::heldlock lock_;
  std::string savepath_;
  // The file an open is reading, while it reads it.
  std::string openingpath_;
  int savetype_ = 0;
  int filetype_ = 0;
  int restorestatus_ = 0;
  int currentlayer_ = 0;
  bool pathassigned_ = false;
  bool quiet_ = false;
  bool drawduringrebuild_ = false;
  bool readonly_ = false;
  bool savingcopy_ = false;
  bool redoing_ = false;
  bool textsizeflag_ = true;
  CKMDoc* preview_ = nullptr;
  int64_t lastautosave_ = static_cast<int64_t>(std::time(nullptr));
  ToolMemory toolmemory_;
  std::string workingfolder_;
  std::string embedfolder_;
  std::string oldformattarget_;
  CKMDocSaveConfiguration saveconfig_;
};

// The warning of an old-format save's log check (check 1 to 8 a feature,
// 9 a syntax error, above 9 a later feature; "" for none).
std::string OldFormatLogWarning(int check);
// The release level of an old-format save type (0 for the workspace ones).
int OldFormatLevel(int type);

// Whether a name ends in an extension of the files a design is opened
// from (the open dialog's design list, and ".TXT"; any case); strip
// removes it.
bool HasDesignExtension(const std::string& name);
std::string StripDesignExtension(const std::string& name);
// The name without an extension of the 3D model formats.
std::string Strip3DExtension(const std::string& name);
// The file-name part in double quotes.
std::string QuotedFileName(const std::string& path);
// The database's name of a folder it keeps as a resource; empty when the
// database is off, unreachable or does not know the folder.
std::string DatabaseResourceName(const std::string& folder);
