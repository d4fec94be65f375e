// The 3D view: the window of a folded-design document. It draws through the
// renderer, is turned by the view-angle tool (every tool command of the
// view makes that tool), keeps the cameras it showed in a ring it can go
// back and forth in, and applies the view-mode options to the document's
// display settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "3d/scene/bends.h"
#include "3d/scene/viewhistory.h"
#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/toolmgr.h"

constexpr int kToolViewAngle = 25574;
constexpr uint32_t kCmdPreviousView = 25867;
constexpr uint32_t kCmdNextView = 25868;
// The registered clipboard format of 3D workspace blocks.
extern const char* const kClipboard3DWorkspace;

// The eleven values of a view mode, in the order the core reads and
// writes them.
struct viewmode3d {
  int rendermode = 0, thickness = 0, graphics = 0, transparent = 0, pinkcreases = 0, perspective = 0;
  int dimensions = 0, invisible = 0;
  int background = 0, backgroundimage = 0, axes = 0;
};
viewmode3d getviewmode3d(zdoc_tag* doc, zview_tag* view);
void setviewmode3d(zdoc_tag* doc, zview_tag* view, const viewmode3d& mode);

// Every tool command of a 3D view starts the view-angle tool.
class C3DToolMgr : public CToolMgr {
 public:
  explicit C3DToolMgr(CCadView* view) : CToolMgr(view) {}

 protected:
  std::unique_ptr<CTool> CreateTool(int id) override;
};

// A folded model is not drawn item by item: the item entry that the
// design views' manager implements makes nothing here.
class C3DGeometryMgr : public CGeometryMgr {
 public:
  using CGeometryMgr::CGeometryMgr;
  std::string ApplyItemGeometry(CKMPlotHint* hint, const std::string& text, int item) override {
    (void)hint, (void)text, (void)item;
    return std::string();
  }
};

class C3DView : public CKMView {
 public:
  C3DView();
  ~C3DView() override;
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  bool Is3DView() const override { return true; }
  // The quality button shows this view's level: the document's own choice,
  // else what the card allows of the view's resolution and smoothing.
  void OnBecameActive() override;
  bool IsPasteAvailable() override;
  // Nothing flat lies under the cursor of a folded model.
  bool PickAndDelete(CCadView* window, int x, int y) override {
    (void)window, (void)x, (void)y;
    return false;
  }
  // The set-up of the first update: the 3D plot, the rendering engine, the
  // view-mode defaults, the window's 3D size and the camera restored.
  int ApplyStartupPlottingStyle() override;
  int InitViewSettings();
  // The view-mode options applied: with noRestore 0 the camera (and the
  // lights, as the options ask) come from the document, with convert set
  // from the design it was made from.
  void ApplyViewModeDefaults(int noRestore, int convert);
  void ToggleDisplayOption(int id);
  void SetRenderMode(int mode);
  // The edge trees of every view of the document (unless nothing is drawn
  // with edges and this view holds none), or of this view only (1 when
  // one was deleted).
  void DiscardEdgeTrees();
  int DiscardOwnEdgeTrees();
  // The next paint of each view of the document under the wait cursor.
  void MarkToolManagers();
  std::string GetDefaultSelectionFilter() override { return "sec :FOLDED"; }
  std::string GetSelectionText();
  bool ClearSelection(bool redraw);

  // ---- the camera history
  void PushView();
  int FindView(const z3dcamera& camera) const { return history_.find(camera); }
  int CountViews() const { return history_.count(); }
  const zviewhistory3d& History() const { return history_; }
  // The camera of the entry before (after) the current one; false when the
  // history holds none to go to.
  bool RestorePreviousView();
  bool RestoreNextView();
  bool CanStepViews();

  // The drawing is settled (1) or follows a turn in progress (0).
  // The word is the window data's (its 16-bit pan flag), which the pan and
  // zoom tools clear while they drag.
  void SetFinalQuality(int on) { GetWndData()->panflag = static_cast<int16_t>(on != 0); }
  int GetFinalQuality() { return GetWndData()->panflag; }
  // Redrawn at once: invalidated, erased and painted now.
  void RedrawNow();
  // Zoom to fit (27791) and with border (27750): the camera fitted to the
  // model with a margin of 0.2, or the start-up fit border, the current
  // tool held meanwhile and the view redrawn (the flat fit of the base
  // would move only the window's 2D transform).
  void ZoomToFit3D(bool withborder);
  void OnZoomToFit() { ZoomToFit3D(false); }
  void OnZoomToFitBorder() { ZoomToFit3D(true); }
  // What the view's tools and pages pass with bend changes, so that one
  // press of a mouse button (to its release) is one undo step.
  zbendrec* GetBendMarker() { return &bendmarker_; }
  // Every view of the document updated and the document modified.
  void DocumentChanged3D();

  void OnPreviousView() { RestorePreviousView(); }
  void OnNextView() { RestoreNextView(); }
  void OnUpdateStepView(qb::desk::CommandUI& ui);
  void OnToggleDisplayOption(uint32_t id) { ToggleDisplayOption(static_cast<int>(id)); }

  // ---- the view's own commands (viewcommands3d.cpp)
  void OnRenderModeCommand(uint32_t id);
  void OnUpdateRenderMode(qb::desk::CommandUI& ui);
  void OnUpdateDisplayOption(qb::desk::CommandUI& ui);
  void OnFloorShadow();
  void OnUpdateFloorShadow(qb::desk::CommandUI& ui);
  void OnUpdateUnticked(qb::desk::CommandUI& ui) { ui.setcheck(0); }
  void OnUpdateKeptEnabled(qb::desk::CommandUI& ui) { ui.enable(true); }
  void OnAmbientLight();
  void OnShowRuler();
  void OnUpdateShowRuler(qb::desk::CommandUI& ui);
  void OnCentreDesigns();
  void OnUpdateNeedsFreeCamera(qb::desk::CommandUI& ui);
  void OnAddToOpen3D();
  void OnUpdateAddToOpen3D(qb::desk::CommandUI& ui);
  void OnUnitsFormats();
  void OnRenderingOptions();
  void OnUpdateHandZoom(qb::desk::CommandUI& ui);
  // Open stays available; its idle update, on the bar whatever the stage,
  // watches the mouse over the quality button too.
  void OnUpdateFileOpen(qb::desk::CommandUI& ui) {
    ui.enable(true);
    QualityHoverCheck();
  }
  void OnConstructionLines();
  int GetConstructionLines() const { return constructionlines_; }
  void OnViewOptions();
  void OnAddDesign();
  void OnChangeBaseFace();
  void OnUpdateChangeBaseFace(qb::desk::CommandUI& ui);
  void OnInert() {}
  void OnInertRange(uint32_t) {}
  // A file added to the 3D document (26036 after its file dialog): true
  // when designs were added. A failed flat add leaves the document as it
  // was and tells its reason on the status line.
  bool AddDesignFile(const std::string& path);
  // Where the add opens a folded file as a document of its own (the
  // application's open by default; tests record it).
  static void SetOpenDocumentHook(std::function<bool(const std::string&)> hook);

  // ---- the quality pop-up
  class C3DSliderDlg* GetQualityPopup();
  // Shown next to the point (side and kind as C3DSliderDlg::Place).
  void ShowQualityPopup(int x, int y, int side, int kind);
  // Hidden when shown and the screen point lies outside it.
  void HideQualityPopup(int x, int y);
  // The mouse over the quality button (or not) at a time in milliseconds:
  // resting there longer than the hover delay shows the pop-up by it
  // (placement as ShowQualityPopup); anywhere else hides it unless the
  // cursor is over it. True while the delay is still running.
  bool QualityHover(bool over, uint32_t now, int x, int y, int side, int kind, qb::winpoint cursor);
  // The same for the main frame's button and the mouse as they are.
  void QualityHoverCheck();
  // The main frame's quality button shows the level.
  static void ShowQualityLevel(int level);

 protected:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  bool AfterStep(bool stepped);
  zbendrec bendmarker_;
  zviewhistory3d history_;
  int constructionlines_ = 1;
  std::unique_ptr<class C3DSliderDlg> qualitypopup_;
  uint32_t hoverstart_ = 0;  // when the mouse came to rest on the quality button (0 not there)
};

// The colour dialog of the 3D view's commands (a COLORREF in and out;
// false when cancelled); tests answer it.
using colourchooserfn = std::function<bool(uint32_t* colour)>;
colourchooserfn& colourchooser();
// The format command of the units dialog: "for <places>", then "/" for
// the fraction letter 'F' or a backquote for 'S'.
std::string unitsformatcommand(int places, int letter);

// The light defaults of the options applied to the document; nothing when
// they cannot be read.
void ApplyLightDefaults(zdoc_tag* doc);
