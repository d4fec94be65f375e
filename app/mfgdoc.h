// Manufacturing documents (".MFG": one-ups laid out on a sheet with their
// die, stripping, blanking, rubber and counter tooling on fixed layers and
// the user's overlays) and control documents (".CTL", with counter
// settings). Both are design documents underneath; on top they keep the
// current manufacturing layer and element and tell the core of them
// through the installation's MFG macros. No template of the program makes
// them: they are complete but made only where asked for directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/desdoc.h"
#include "ui/common/util/mfglayers.h"

constexpr int kMfgDieSaw = 1013;
constexpr int kMfgUnknownElement = 1003;
// Overlay names: at most this many bytes of the core's code page (what the
// core keeps of a layer's name).
constexpr size_t kOverlayNameLimit = 130;

// The layer of a section name by its prefix (":DIE..." 0, ...), -1 none.
int LayerFromSectionName(const std::string& section);
// The section name of a fixed layer or of overlay layer 22 + k.
std::string MfgLayerSection(int layer);
int DisplayIndexOfLayer(int layer);
int LayerOfDisplayIndex(int index);
// The element codes a fixed layer offers ({1003} for a layer without list).
std::vector<int> MfgElementCodes(int layer);
// The string id of an element's name, 0 for an unknown code.
uint32_t MfgElementNameId(int code);
// The rule type an element draws with; false when it has none.
bool MfgElementRuleType(int layer, int index, int* type);
// The current layer read from a file of that version: the numbering of
// older releases moved to the present one; unused or unknown numbers 0.
int MigrateMfgLayer(int layer, int fileversion, int layercount);
// Not empty, at most 130 core bytes and none of "\"'`;!".
bool IsValidOverlayName(const std::string& name);

struct zview_tag;
class CMfgDoc;
// Gives a new layout that lacks its parameter set or press names its
// machines (the manufacturing dialogs put theirs in); without one the
// layout keeps what it has.
using MfgMachineChooser = std::function<void(CMfgDoc* doc)>;
void SetMfgMachineChooser(MfgMachineChooser chooser);

class CMfgDoc : public CDesDoc {
 public:
  CMfgDoc();
  int KindCode() const override { return kKindManufacturing; }
  bool OnNewDocument() override;
  // A layout file (not a web address) makes its folder the current one
  // first, for the files it names relative to itself; false when that
  // folder cannot be entered.
  bool OnOpenDocument(const std::string& path) override;

  int GetCurrentMfgLayer() const { return layer_; }
  std::string GetLayerDisplayName(int layer);
  int GetLayerCount();
  int GetFixedLayerCount() const { return kMfgFixedLayers; }
  void SetCurrentMfgLayer(int layer, bool show);
  std::string GetCurrentLayerSection() { return MfgLayerSection(layer_); }
  int GetCurrentDisplayIndex() const { return DisplayIndexOfLayer(layer_); }
  int SelectLayerAtDisplayIndex(int index);
  static bool IsToolingDisplayIndex(int index) { return index > 1; }
  int GetLayerElementCount(int layer) const { return static_cast<int>(MfgElementCodes(layer).size()); }
  std::string GetElementName(int index, int layer) const;
  int GetCurrentElement() const { return element_; }
  int GetElementCode(int index, int layer) const;
  void SetCurrentElement(int index);
  void ReapplyCurrentElement() { SetCurrentElement(element_); }
  bool GetElementRuleType(int* type, int layer, int index) const { return MfgElementRuleType(layer, index, type); }
  int FindDieSawElement(int layer) const;
  virtual void MarkStructureChanged() { structurechanged_ = true; }
  bool StructureChanged() const { return structurechanged_; }
  std::string GetWidthText();
  void SetWidthText(const std::string& text) { widthtext_ = text, widthread_ = true; }
  bool HasFixedDie();
  // Items of type 170 on ":DIE" spanning at least 0.005 both ways.
  bool HasDieSize();
  // The current layer's layout overlay switched on with the flag when the
  // view does not draw it; true when that changed anything.
  bool EnsureCurrentLayerShown(zview_tag* view, int flag);
  void RunFlushUndo() { RunDocCommand("flushundo", nullptr); }
  // The layout overlays in list order: the design, the sheet, the fixed
  // layers, then the user's overlays (at most 100); their section names
  // and their display names.
  std::vector<std::string> ListLayerSections();
  std::vector<std::string> ListLayerNames();
  int GetRepeatCountPlusOne() { return GetToolMemory().repeatcount + 1; }
  // After a load or a new layout: views bound, the current layer from
  // "CUROL" (moved from older numberings), made current; the design
  // layers then have none current (new items go to the working section).
  void ChooseLayerAfterLoad();
  bool CheckPressNames();
  // A new overlay by "MFGOVERLAYS"; false for a name refused.
  bool AddOverlay(const std::string& name, bool makecurrent);
  void SetFileVersion(int version) { fileversion_ = version; }
  // The word handed to the board repairs when the structure is fixed.
  int FixWord() const { return fixword_; }
  void SetFixWord(int word) { fixword_ = word; }
  // The sheet of the layout ("LAY.SHT1.", in document units) and the
  // sheet rebuilt: "" when done, else the message code of the failed read.
  std::string SetSheet(float width, float height, float left, float right, float top, float bottom);
  // The board of the embedded one-up of that file name (its name part
  // after the last "\", "/" or ":"), as far as the one-up has it, becomes
  // the layout's.
  void CopyEmbeddedBoard(const std::string& designname);
  // With the structure flag set: the stripping boards of the active view
  // repaired as one step, the cursor put back. The flag is left set: a
  // repair on one board says nothing of the other layers.
  virtual void FixWorkspaceStructure();
  // A change made other than by a manufacturing tool (those of the first
  // tool list) leaves the structure to be fixed.
  void NotifyChanged(CKMPlotHint* hint) override;
  // The remembered tool of the manufacturing stage goes back to the null
  // tool.
  void OnCloseDocument() override;
  // Nothing is kept in the design; 0.
  int StoreParametersInDesign() { return 0; }
  // The active view's stripping tools give way first; the layout's
  // temporary section "FHTMP" stays out of the file and is put back.
  bool FileSave() override;
  // File > Save As of a layout window: the layout's own Save As.
  bool FileSaveAs(const std::string& name) override;
  // The save dialog (the layout's own type; a given name is taken as it
  // is), the lock test of that file, then the layout written there as a
  // design is saved as (a manufacturing layout with its stripping tools
  // given way and its temporary section "FHTMP" kept out of the file). The
  // new file's lock replaces the old one; a failed write leaves the
  // layout, its name, its lock and the old file as they were.
  bool SaveLayoutAs(const std::string& name);
  // The machine and press selection for the layout, then its waste
  // separation, reference offsets, a side flip the choice brings and the
  // embedded names of its one-ups.
  virtual void SelectMachines();

  // Every manufacturing macro line goes through here (tests record them).
  virtual bool RunMfgCommand(const std::string& text);
  // The side, grain and die side the machine selection left: value,
  // restore choice and flag of each.
  void SetSideChoices(const int side[3], const int grain[3], const int dieside[3]);
  const int* SideChoice() const { return side_; }
  const int* GrainChoice() const { return grain_; }
  const int* DieSideChoice() const { return dieside_; }
  // True when the layout lacks "pset.name$", "DPRS.NAME$" or "PPRS.NAME$".
  bool LacksMachineNames();
  // Whether the layer at the display index is locked; when it is, the
  // active view's status text says so with the layer's name.
  bool ShowLayerLockedMessage(int displayindex);

 protected:
  bool AfterLoad(const std::string& path) override;
  // A failure of the layout's own commands ("UFAINC...") is told with the
  // interpreter's text for it, as a warning; nothing when quiet.
  void ReportSaveLoadException(const std::string& code, uint32_t prompt) override;
  bool structurechanged_ = true;

 private:
  // The active view's tool reselected (layouts only), then the path and
  // type from the dialog or the name given; false when cancelled.
  bool PromptLayoutPath(const std::string& name, std::string* path, int* type);
  // The save run with "FHTMP" out of the layout, joined back after it.
  bool WithoutTemporarySection(const std::function<bool()>& save);

 private:
  int layer_ = 0;
  int element_ = 0;
  int fileversion_ = 0;
  bool widthread_ = false;
  std::string widthtext_;
  int fixword_ = 1;
  int side_[3] = {-1, 0, 1};
  int grain_[3] = {1, 0, 1};
  int dieside_[3] = {-1, 0, 1};
};

class CCtlDoc : public CMfgDoc {
 public:
  CCtlDoc() {
    structurechanged_ = false;
    SetCoreKind(kKindControl);
  }
  int KindCode() const override { return kKindControl; }
  bool OnNewDocument() override;
  // A control document keeps its structure as it is.
  void MarkStructureChanged() override {}
  void FixWorkspaceStructure() override {}
  void SelectMachines() override {}
  // Saved as a design document is.
  bool FileSave() override { return CKMDoc::FileSave(); }

 protected:
  bool AfterLoad(const std::string& path) override;
};
