// The design view with its tool manager (the command-id to tool table) and
// its geometry manager (drawing commands logged with their item reference,
// rule type and pointage).
#pragma once

#include <memory>
#include <string>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/toolmgr.h"

class CDesDoc;

// ---- tools
// Whether the id is a row of the design tool table.
bool IsDesignToolId(int id);
// Whether the tool's results go onto the current layer (restarted when it
// changes).
bool IsLayerBoundTool(int id);
// The rows whose tools ask for their start point whenever they become
// current, and are made anew by an Esc after it.
bool RestartsOnEscape(int id);

// Selects the tool current before it again (the restart of the current
// tool from the tool bar).
constexpr int kToolRestartCurrent = 25670;

class CDesToolMgr : public CToolMgr {
 public:
  using CToolMgr::CToolMgr;

 protected:
  // The null tool for 25569, the restart tool for 25670, the view tools
  // and the drawing tools of the table by their own classes; null for
  // any other id.
  std::unique_ptr<CTool> CreateTool(int id) override;
  // The line drawing tools ask whether the current layer takes the
  // application's line type; a refused warning keeps the tool away.
  bool LayerAllows(int id) override;
};

// ---- logging of drawing commands
// "loggeom '<text> ITEMREF <ref> type <type> poi <pointage><subtype>'"
// with the single quotes inside doubled.
std::string ItemLogCommand(const std::string& text, const std::string& reference, int type,
                           const std::string& pointage, const std::string& subtype);
// The pointage text of a rule type: "0" for types without pointage
// (haspointage 2), "1.5" for 255, else the number.
std::string PointageText(int haspointage, int pointage);

class CDesGeometryMgr : public CGeometryMgr {
 public:
  using CGeometryMgr::CGeometryMgr;
  // The command logged with the reference of the item it makes and the
  // application's current rule type and pointage; the reference, or ""
  // when there is none (nothing logged) or the command failed.
  std::string ApplyItemGeometry(CKMPlotHint* hint, const std::string& text, int item) override;

 private:
  // With a pending special rule or a code of the special range, the
  // catalogue's row of its name gives the pointage and subtype texts; a
  // rule the design lacks is defined first and its new code becomes the
  // type. True when one was defined; failed is set when the definition
  // failed (reported), and then nothing is to be logged.
  bool ApplySpecialRule(CKMPlotHint* hint, int32_t* linetype, std::string* poi, std::string* subtype, bool* failed);
};
// Codes 41 to 79 are special rules of the design.
bool IsSpecialRuleCode(int type);
// The code a catalogue rule the design lacks will get (codes the selection
// holds kept clear), and the command that defines it under that code.
struct SpecialRuleMatch;
struct zselitemref;
int NewSpecialRuleCode(zdoc_tag* doc, const zselitemref* selection, const std::string& name,
                       const SpecialRuleMatch& rule, std::string* definition);

// ---- dimension defaults
// The orientation part of a dimension change: " PARALLEL " for a rotation
// of 999 (within 0.005), else " ORIENT " and the angle.
std::string DimensionOrientText(float rotate);

class CDesView : public CKMView {
 public:
  CDesView();
  ~CDesView() override;
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  CDesDoc* GetDesDocument() const;
  std::string GetDefaultSelectionFilter() override { return std::string(); }
  // After the layout's one-ups changed: nothing in a design.
  virtual void OnManufacturingHook() {}
  // The document's unit changed by the units dialog: its tolerance, "UNI$",
  // its parametric variables and its dimension values follow when the
  // system (inches or millimetres) changes.
  void ApplyUnitChange(float oldfactor, float newfactor);
  int ApplyStartupPlottingStyle() override;
  // The view options of the View menu: each toggles one display option of
  // the view (bridges and the nick and crease gaps exclude each other,
  // direction marks bring the point marks) and redraws the view.
  enum ViewOption { kOptDirection = 1, kOptBridges = 2, kOptPointMarks = 4, kOptNickStyle = 6, kOptNickGaps = 7, kOptCreaseGaps = 8,
                    kOptWasteAreas = 9 };
  bool GetViewOption(int option);
  void ToggleViewOption(int option);
  void OnDimensionFormat();
  // Edit > Apply defaults: dimensions, both, texts.
  void OnApplyDimensionDefaults();
  void OnApplyDimensionAndTextDefaults();
  void OnApplyTextDefaults();
  // "(&U)单位和格式": the units dialog; a change between inch and
  // millimetre goes to the document (ApplyUnitChange).
  void OnUnitsAndFormat();
  // "(&T)瓦楞/纤维方向": the structure orientation dialog, then the stage
  // bar's side and grain buttons.
  void OnStructureOrientation();
  void OnButtonReleased() override;
  // "(&P)3D 预览": the folded picture of the design in a window of the
  // view's own, made by the 3D window kind (nothing without it).
  void On3DPreview();
  // The view's 3D preview window (none before the first command); it goes
  // with the view.
  qb::desk::Window* Get3DPreview() const { return preview3d_.get(); }
  void Set3DPreview(std::unique_ptr<qb::desk::Window> window) { preview3d_ = std::move(window); }
  // The preview hears of every change of the design (message 1232).
  void onupdate(qb::desk::View* sender, intptr_t hint, void* hintobject) override;

 private:
  void OnShowBridges() { ToggleViewOption(kOptBridges); }
  void OnShowNickGaps() { ToggleViewOption(kOptNickGaps); }
  void OnShowCreaseGaps() { ToggleViewOption(kOptCreaseGaps); }
  void OnShowDirection() { ToggleViewOption(kOptDirection); }
  void OnShowWasteAreas() { ToggleViewOption(kOptWasteAreas); }
  void OnViewMode();
  void OnUpdateViewOption(qb::desk::CommandUI& ui);
  // Info > grain and side: the design's own, checked.
  void OnGrainInfo();
  void OnSideInfo();
  void OnUpdateGrainInfo(qb::desk::CommandUI& ui);
  void OnUpdateSideInfo(qb::desk::CommandUI& ui);
  // The selection moved to another layer.
  void OnMoveToLayer();
  // The stage bar's layers button (1007): the layers and layer properties
  // dialogs in turn.
  void OnLayersCommand();
  std::unique_ptr<qb::desk::Window> preview3d_;
  void OnInert() {}
  void OnInertRange(uint32_t) {}
  // View > Snap options: the application's settings as they stand, changed
  // and stored back (the user's stored options are not written).
  void OnDynamicDrawing();
  void OnUpdateDynamicDrawing(qb::desk::CommandUI& ui);
  void OnSnapMidpoint();
  void OnUpdateSnapMidpoint(qb::desk::CommandUI& ui);
  void OnOverrunUnderrun();
  void OnUpdateOverrunUnderrun(qb::desk::CommandUI& ui);
  // View > View options > construction lines: the kind in the view's
  // display filter.
  void OnShowConstructionLines();
  void OnUpdateShowConstructionLines(qb::desk::CommandUI& ui);
  bool AreConstructionLinesShown();
  void OnUpdateUnchanged(qb::desk::CommandUI& ui) { (void)ui; }
  // The view options a context menu holds show their state.
  void PrepareContextMenu(std::vector<qb::menuitem>& items) override;
};
