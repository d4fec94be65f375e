/*
 * Drives the window of a folded 3D design: it sets up rendering, turns commands into changes of
 * the core's view mode, and steps through past cameras. A display change reads the whole mode
 * record, alters a field and writes the record back, then redraws the document's views. Windows
 * and their close-ups hold edge trees, which are dropped when a change makes them out of date.
 * Startup applies the stored options first and restores camera and lights only after the core
 * knows the window size. The view also times the quality button's pop-up, with the start of the
 * rest kept in hoverstart_ between idle checks.
 */
#include "3d/frontend/view3d.h"

#include <QCursor>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/viewangletool.h"
#include "3d/frontend/viewmodepanel.h"
#include "app/closeups.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/display.h"
#include "defaults/catalogue/startup.h"
#include "iface/display3d.h"
#include "iface/documents.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "iface/viewpaint.h"
#include "iface/viewsettings.h"
#include "korvid/screendraw.h"
#include "platform/base/codepage.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/messages.h"

const char* const kClipboard3DWorkspace = "PlenorCAD 3D Workspace";

viewmode3d getviewmode3d(zdoc_tag* doc, zview_tag* view) {
  // Zeroed first, so that a value the core does not write reads as 0. The background is a full int
  // among the 16-bit values because it holds a packed colour of three bytes.
  int16_t w[10] = {};
  int field = 0;
  viewmode3d m;
  iget3DViewMode(doc, view, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &field, &w[8], &w[9]);
  clearmsg();
  m.rendermode = w[0];
  m.thickness = w[1];
  m.graphics = w[2];
  m.transparent = w[3];
  m.pinkcreases = w[4];
  m.perspective = w[5];
  m.dimensions = w[6];
  m.invisible = w[7];
  m.background = field;
  m.backgroundimage = w[8];
  m.axes = w[9];
  return m;
}

// Writes every field, so a caller that wants to change one must start from getviewmode3d, or the
// others are overwritten. The arguments keep the order used there.
void setviewmode3d(zdoc_tag* doc, zview_tag* view, const viewmode3d& m) {
  iset3DViewMode(doc, view, m.rendermode, m.thickness, m.graphics, m.transparent, m.pinkcreases, m.perspective,
                 m.dimensions, m.invisible, m.background, m.backgroundimage, m.axes);
  clearmsg();
}

std::unique_ptr<CTool> C3DToolMgr::CreateTool(int id) {
  (void)id;
  // Whatever id is asked for, the tool made is the view-angle tool.
  return std::make_unique<C3DViewAngTool>();
}

namespace {

// The history's size: the close-up option of the view stack, 8 when below 2.
int stacksize(CCadView* view) {
  const float v = view->GetValue(27886);
  // The cast drops the fraction: 5.9 gives 5, while 1.9 gives 1 and so falls back to 8.
  const int n = static_cast<int>(v);
  return n < 2 ? 8 : n;
}

void waitcursor(bool on) {
  if (CKMApp* app = GetKMApp()) {
    if (on) app->BeginWaitCursor();
    else app->EndWaitCursor();
  }
}

}  // namespace

C3DView::C3DView() : history_(8) {
  SetToolMgr(std::make_unique<C3DToolMgr>(this));
  SetGeometryMgr(std::make_unique<C3DGeometryMgr>(this));
  // The hidden-line and shaded view modes draw the visible edges over the
  // scene; close-ups copy this window's data and show them too.
  GetWndData()->wantedges = 1;
  // Its selection is of designs, never of items.
  GetViewSelection()->SetKind(51);
  // The history is constructed with 8 and replaced here by one of the size the view's option
  // gives.
  history_ = zviewhistory3d(stacksize(this));
}

C3DView::~C3DView() = default;

intptr_t C3DView::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // A mouse action runs from any button's press to its release; what the
  // tool changes in between is undone as one.
  switch (message) {
    case qb::kMsgLButtonDown:
    case qb::kMsgRButtonDown:
    case qb::kMsgMButtonDown:
      beginbendaction(&bendmarker_);
      break;
    case qb::kMsgLButtonUp:
    case qb::kMsgRButtonUp:
    case qb::kMsgMButtonUp: {
      // The release is handled before the action is closed, so that what the tool changes on
      // release belongs to the same undo step as the drag.
      const intptr_t r = CKMView::windowproc(message, wparam, lparam);
      endbendaction(&bendmarker_);
      return r;
    }
    default:
      break;
  }
  return CKMView::windowproc(message, wparam, lparam);
}

const qb::desk::MessageMap* C3DView::classmap() {
  // The history commands lie in the tool range: taken here first, so that
  // they step through the cameras instead of only starting the tool.
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&C3DView::OnPreviousView>(kCmdPreviousView),
      qb::desk::oncmd<&C3DView::OnZoomToFit>(27791),
      qb::desk::oncmd<&C3DView::OnZoomToFitBorder>(27750),
      qb::desk::oncmd<&C3DView::OnNextView>(kCmdNextView),
      qb::desk::onupdateui<&C3DView::OnUpdateStepView>(kCmdPreviousView),
      qb::desk::onupdateui<&C3DView::OnUpdateStepView>(kCmdNextView),
      qb::desk::oncmdrange<&C3DView::OnToggleDisplayOption>(26029, 26029),
      qb::desk::oncmdrange<&C3DView::OnToggleDisplayOption>(26128, 26128),
      qb::desk::oncmdrange<&C3DView::OnToggleDisplayOption>(27773, 27775),
      qb::desk::oncmdrange<&C3DView::OnToggleDisplayOption>(27802, 27802),
      qb::desk::onupdateuirange<&C3DView::OnUpdateDisplayOption>(26029, 26029),
      qb::desk::onupdateuirange<&C3DView::OnUpdateDisplayOption>(26128, 26128),
      qb::desk::onupdateuirange<&C3DView::OnUpdateDisplayOption>(27773, 27775),
      qb::desk::onupdateuirange<&C3DView::OnUpdateDisplayOption>(27802, 27802),
      qb::desk::oncmdrange<&C3DView::OnRenderModeCommand>(27772, 27772),
      qb::desk::oncmdrange<&C3DView::OnRenderModeCommand>(27785, 27787),
      qb::desk::oncmdrange<&C3DView::OnRenderModeCommand>(26027, 26027),
      qb::desk::onupdateuirange<&C3DView::OnUpdateRenderMode>(27772, 27772),
      qb::desk::onupdateuirange<&C3DView::OnUpdateRenderMode>(27785, 27787),
      qb::desk::onupdateuirange<&C3DView::OnUpdateRenderMode>(26027, 26027),
      qb::desk::oncmd<&C3DView::OnFloorShadow>(27952),
      qb::desk::onupdateui<&C3DView::OnUpdateFloorShadow>(27952),
      qb::desk::oncmd<&C3DView::OnInert>(27955),
      qb::desk::onupdateui<&C3DView::OnUpdateUnticked>(27955),
      qb::desk::oncmd<&C3DView::OnAmbientLight>(27781),
      qb::desk::oncmd<&C3DView::OnShowRuler>(28126),
      qb::desk::onupdateui<&C3DView::OnUpdateShowRuler>(28126),
      qb::desk::oncmd<&C3DView::OnCentreDesigns>(27919),
      qb::desk::onupdateui<&C3DView::OnUpdateNeedsFreeCamera>(27919),
      qb::desk::oncmd<&C3DView::OnAddToOpen3D>(27949),
      qb::desk::onupdateui<&C3DView::OnUpdateAddToOpen3D>(27949),
      qb::desk::oncmd<&C3DView::OnUnitsFormats>(26049),
      qb::desk::oncmd<&C3DView::OnRenderingOptions>(27803),
      qb::desk::oncmd<&C3DView::OnAddDesign>(26036),
      qb::desk::oncmd<&C3DView::OnConstructionLines>(26028),
      qb::desk::onupdateui<&C3DView::OnUpdateHandZoom>(25866),
      qb::desk::onupdateui<&C3DView::OnUpdateFileOpen>(57601),
      qb::desk::oncmd<&C3DView::OnViewOptions>(27793),
      qb::desk::oncmd<&CKMView::OnToolBarsDialog>(26066),
      qb::desk::oncmd<&C3DView::OnChangeBaseFace>(26023),
      qb::desk::onupdateui<&C3DView::OnUpdateChangeBaseFace>(26023),
      // In the 3D menus, but nothing to do in this view.
      qb::desk::oncmd<&C3DView::OnInert>(57643),
      qb::desk::oncmd<&C3DView::OnInert>(57644),
      qb::desk::onupdateui<&C3DView::OnUpdateKeptEnabled>(57643),
      qb::desk::onupdateui<&C3DView::OnUpdateKeptEnabled>(57644),
      qb::desk::oncmd<&C3DView::OnInert>(26170),
      qb::desk::oncmd<&C3DView::OnInert>(27065),
      qb::desk::oncmdrange<&C3DView::OnInertRange>(28046, 28048),
      qb::desk::oncmdrange<&C3DView::OnInertRange>(26220, 26520),
      qb::desk::oncmdrange<&C3DView::OnInertRange>(27100, 27400),
  };
  // Commands without an entry above go on to CKMView's map. An inert entry therefore also keeps
  // its command from the base class.
  static const qb::desk::MessageMap map{CKMView::classmap(), entries};
  return &map;
}

bool C3DView::IsPasteAvailable() { return qb::desk::clipboardhas(kClipboard3DWorkspace); }

// The view mode defaults run twice: InitViewSettings applies them with noRestore 1, and the last
// call, made once the core has the window's size, also restores camera and lights.
int C3DView::ApplyStartupPlottingStyle() {
  const int r = InitViewSettings();
  zwnddata_tag* w = GetWndData();
  iinitialupdate3D(GetZDoc(), GetZView(), w->width, w->height);
  clearmsg();
  ApplyViewModeDefaults(0, 0);
  return r;
}

// Only a failed plot setup gives 0. Defaults that do not load show a box, and the setup goes on.
int C3DView::InitViewSettings() {
  zdoc_tag* z = GetZDoc();
  if (!isetupcurrplot3d(z, GetZView())) {
    ShowErrorBox(std::string(), true);
    return 0;
  }
  // The program's snapping reaches the 3D picks, at the view's pick size.
  if (GetKMApp() != nullptr) {
    CStartupSnapOptions snap(nullptr, "");
    snap.ReadAppSettings();
    iSet3dSnapOptions(z, snap.GetBool("SnapToSolids") ? 1 : 0, snap.GetBool("SnapToCartons") ? 1 : 0, GetValue(22039));
    clearmsg();
  }
  CDirect3DOpenGL engine(nullptr, "");
  if (engine.Load(7) == 0) {
    // The stored engine is one higher than the core's: 1 becomes 0 for Direct3D, 2 becomes 1 for
    // OpenGL.
    iSetUseOpenGL(engine.GetInt("Rendering3D") - 1);
    iSetUseOpenGLbitmaps(engine.GetInt("UseOpenGLforBitmaps"));
  } else {
    // When the options cannot be read, Direct3D is used for the views and OpenGL is off for
    // bitmaps.
    ShowErrorBox(DefaultsErrorText(), false);
    iSetUseOpenGL(0);
    iSetUseOpenGLbitmaps(0);
  }
  clearmsg();
  CStartupDefaultPlottingStyle style;
  if (style.Load(7) != 0) ShowErrorBox(DefaultsErrorText(), false);
  isetplotstylebyname(z, GetZView(), qb::fromutf8(style.GetText("Name")).c_str());
  clearmsg();
  ApplyViewModeDefaults(1, 0);
  iSetBackGrdMode(z, 0);
  clearmsg();
  return 1;
}

// A nonzero noRestore stops after the display options. Otherwise convert chooses where the camera
// comes from: 0 takes this document's own stored view, anything else the view of the design
// document it was made from. If the defaults do not load, nothing is changed.
void C3DView::ApplyViewModeDefaults(int noRestore, int convert) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  C3DViewMode o(nullptr, "");
  if (o.Load(7) != 0) return;
  // The stored resolution is capped at the core's maximum: 4096 stored with a maximum of 2048
  // gives 2048.
  iSet3DGraphicRes(z, GetZView(), std::min(iMax3dGraphicRes(z), o.GetInt("HighGraphicRes")));
  clearmsg();
  viewmode3d m = getviewmode3d(z, GetZView());
  m.rendermode = rendermodeforviewtype(o.GetInt("ViewType"), m.rendermode);
  m.perspective = o.GetBool("Perspective");
  m.thickness = o.GetBool("Thickness");
  m.graphics = o.GetBool("Graphics");
  m.transparent = o.GetBool("Transparent");
  m.pinkcreases = o.GetBool("PinkCreases");
  m.axes = o.GetBool("Axes");
  m.dimensions = o.GetBool("DimVisible");
  m.invisible = o.GetBool("InvisibleDes");
  // Red goes into the lowest byte: red 255, green 128 and blue 0 give 255 + 32768 = 33023. With
  // the Windows colour chosen, the background read above stays.
  if (!o.GetBool("WindowsColor"))
    m.background = (o.GetInt("ColorRed") & 0xFF) | (o.GetInt("ColorGreen") & 0xFF) << 8 | (o.GetInt("ColorBlue") & 0xFF) << 16;
  setviewmode3d(z, GetZView(), m);
  iDisplayBoundingBox(z, o.GetBool("BoundingBox"));
  iSetShadow(z, o.GetBool("FloorShadow"), o.GetFloat("Intensity"), o.GetFloat("ShadowSharpness"));
  iSetSmoothEdges(z, GetZView(), o.GetInt("SmoothEdges"));
  iSetImageFilter(z, GetZView(), o.GetInt("Filter"));
  // AllowRoll2 and MoveLights are handed over inverted: MoveLights on is passed as 0, off as 1.
  iSetViewAngleMode(z, o.GetInt("ViewAngleDrag2"), !o.GetBool("AllowRoll2"), !o.GetBool("MoveLights"));
  iSetShowMate(z, o.GetBool("ShowMateAreas"));
  iSetEdgesMode(z, o.GetBool("ReduceGaps"));
  iSetRotateBBox(z, o.GetBool("RotateBBox"));
  clearmsg();
  if (noRestore != 0) return;
  if (convert == 0) {
    if (o.GetInt("ViewModeRestore") == 0) irestoreViewParams(z, z, GetZView());
    clearmsg();
    if (o.GetInt("ViewModeLightRestore") == 1) ApplyLightDefaults(z);
  } else {
    auto* doc = dynamic_cast<C3DDoc*>(GetDocument());
    // If the document is no 3D document or has no design, the camera is left alone, but the light
    // defaults can still be applied.
    CKMDoc* design = doc != nullptr ? doc->GetDesignDocument() : nullptr;
    if (o.GetInt("ViewModeConvert") == 0 && design != nullptr) irestoreViewParams(design->GetZDoc(), z, GetZView());
    clearmsg();
    if (o.GetInt("ViewModeLightConvert") == 1) ApplyLightDefaults(z);
  }
}

void C3DView::ToggleDisplayOption(int id) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  waitcursor(true);
  viewmode3d m = getviewmode3d(z, GetZView());
  // Gives 0 for 1 and 1 for anything else, so a stored 2 becomes 1 and the result is a plain
  // switch.
  auto flip = [](int v) { return v != 1 ? 1 : 0; };
  switch (id) {
    case 26029: m.graphics = flip(m.graphics); break;
    case 26128:
      m.thickness = flip(m.thickness);
      // Thickness and crease changes drop the trees of all the document's views, while perspective
      // below drops only this view's. Both happen before the new mode is written, so the edge test
      // inside still sees the old mode.
      DiscardEdgeTrees();
      break;
    case 27773: m.transparent = flip(m.transparent); break;
    case 27774:
      m.pinkcreases = flip(m.pinkcreases);
      DiscardEdgeTrees();
      break;
    // The bounding box is not part of the mode record, so it is switched in the core directly; the
    // record written back below is then unchanged.
    case 27775: iDisplayBoundingBox(z, iIsBoundingBoxOn(z) == 1 ? 0 : 1); break;
    case 27802:
      m.perspective = flip(m.perspective);
      DiscardOwnEdgeTrees();
      break;
    default: break;
  }
  setviewmode3d(z, GetZView(), m);
  if (CKMDoc* doc = GetDocument()) doc->updateallviews(nullptr);
  waitcursor(false);
}

// Besides redrawing the views, this marks the document modified, which ToggleDisplayOption does
// not.
void C3DView::SetRenderMode(int mode) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  waitcursor(true);
  viewmode3d m = getviewmode3d(z, GetZView());
  m.rendermode = mode;
  setviewmode3d(z, GetZView(), m);
  if (CKMDoc* doc = GetDocument()) {
    doc->updateallviews(nullptr);
    doc->setmodified(true);
  }
  waitcursor(false);
}

namespace {

// Frees the trees of the window and its close-ups, each of which has its own window data. The
// pointer is nulled so that a later test finds no tree; the result tells whether at least one was
// freed.
bool dropowntrees(CKMView* view) {
  bool deleted = false;
  auto drop = [&deleted](zwnddata_tag* w) {
    if (w->edgetree == nullptr) return;
    ideletetree(&w->edgetree);
    w->edgetree = nullptr;
    deleted = true;
  };
  drop(view->GetWndData());
  for (CZoomWnd* c : view->GetCloseUps()) drop(c->GetWndData());
  return deleted;
}

bool holdstree(CKMView* view) {
  if (view->GetWndData()->edgetree != nullptr) return true;
  for (CZoomWnd* c : view->GetCloseUps())
    if (c->GetWndData()->edgetree != nullptr) return true;
  return false;
}

}  // namespace

void C3DView::DiscardEdgeTrees() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  const bool edges = iget3DViewWithEdges(z) != 0;
  clearmsg();
  // There is nothing to do only when the mode shows no edges and no tree is left here; a tree can
  // still be held while edges are off.
  if (!edges && !holdstree(this)) return;
  CKMDoc* doc = GetDocument();
  if (doc == nullptr) {
    dropowntrees(this);
    return;
  }
  for (qb::desk::View* v : doc->views())
    if (auto* k = dynamic_cast<CKMView*>(v)) dropowntrees(k);
}

// Answers 1 only if a tree was really freed; no document, no edges or no tree held gives 0.
int C3DView::DiscardOwnEdgeTrees() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return 0;
  const bool edges = iget3DViewWithEdges(z) != 0;
  clearmsg();
  if (!edges && !holdstree(this)) return 0;
  return dropowntrees(this) ? 1 : 0;
}

// The bit is added to each view's flags, keeping the others. Without a document only this view is
// marked.
void C3DView::MarkToolManagers() {
  CKMDoc* doc = GetDocument();
  if (doc == nullptr) {
    SetToolFlag(GetToolFlag() | 0x1000);
    return;
  }
  for (qb::desk::View* v : doc->views())
    if (auto* k = dynamic_cast<CKMView*>(v)) k->SetToolFlag(k->GetToolFlag() | 0x1000);
}

std::string C3DView::GetSelectionText() {
  // The view's own selection as every view gives it, then the folded
  // view's working section.
  std::string text;
  if (CViewSelection* selection = GetViewSelection()) selection->GetText(&text);
  // The space is added even if the selection gave no text, so the result then begins with one.
  return text + " " + GetDefaultSelectionFilter();
}

// Clears the selected designs, folds and bend, but the result speaks of the bend alone. With
// redraw false, the views keep showing the old selection until the caller redraws.
bool C3DView::ClearSelection(bool redraw) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return false;
  iClear3DDesignSel(z, GetZView());
  iClearFoldSel(z);
  const int r = iClearSelectBend(z);
  clearmsg();
  if (redraw) {
    if (CKMDoc* doc = GetDocument()) doc->updateallviews(nullptr);
  }
  return r != 0;
}

void C3DView::PushView() { history_.push(GetZView()->camera); }

bool C3DView::CanStepViews() {
  zdoc_tag* z = GetZDoc();
  // A camera lined up with a shown background picture stays where it is.
  if (z != nullptr && iGetBackGrdMode(z) != 0 && getviewmode3d(z, GetZView()).backgroundimage != 0) {
    clearmsg();
    return false;
  }
  clearmsg();
  return history_.canstep(GetZView()->camera);
}

// One test serves both the previous and the next command, so they are enabled and greyed together.
void C3DView::OnUpdateStepView(qb::desk::CommandUI& ui) { ui.enable(CanStepViews()); }

// Shared by both directions. A step that did not happen leaves shadow, trees and window untouched;
// after a real one the edge trees, which belong to the old camera, go before the redraw.
bool C3DView::AfterStep(bool stepped) {
  clearmsg();
  if (!stepped) return false;
  zdoc_tag* z = GetZDoc();
  int continuous = 0, wheel = 0, lights = 0;
  iGetViewAngleMode(z, &continuous, &wheel, &lights);
  if (lights == 1) iClearShadow(z);
  clearmsg();
  DiscardOwnEdgeTrees();
  RedrawNow();
  return true;
}

bool C3DView::RestorePreviousView() { return AfterStep(history_.back(GetZDoc(), GetZView())); }
bool C3DView::RestoreNextView() { return AfterStep(history_.forth(GetZDoc(), GetZView())); }

void C3DView::ZoomToFit3D(bool withborder) {
  ResetRedrawWord();
  zwnddata_tag* w = GetWndData();
  if (GetZDoc() == nullptr || w == nullptr) return;
  CToolMgr* tools = GetToolMgr();
  CTool* tool = tools != nullptr ? tools->GetCurrentTool() : nullptr;
  // The current tool is suspended while the camera changes and resumed after the redraw; a return
  // added in between would leave it suspended.
  if (tool != nullptr) tool->Suspend(true);
  float margin = 0.2f;
  if (withborder) {
    // The border of the flat fit, as the window's own fit takes it.
    CStartupCloseUpDefaults closeup;
    // With a border the stored value is used, or 25 if the defaults do not load; without one the
    // margin stays 0.2.
    margin = closeup.Load(7, true) == 0 ? closeup.GetFloat("ScaleToFitBorder") : 25.0f;
  }
  iscaleToFit3D2(GetZDoc(), GetZView(), w, margin);
  clearmsg();
  RedrawNow();
  RefreshScrolling();
  if (tool != nullptr) tool->Suspend(false);
  ClearItems(2);
}

void C3DView::RedrawNow() {
  if (!exists()) return;
  // invalidate only marks the window, and updatewindow paints it at once, so callers go on with
  // the new picture on screen.
  invalidate(true);
  updatewindow();
}

void C3DView::DocumentChanged3D() {
  if (CKMDoc* doc = GetDocument()) {
    doc->updateallviews(nullptr);
    doc->setmodified(true);
  }
}

C3DSliderDlg* C3DView::GetQualityPopup() {
  // Made at first use and owned by the view, so the pointer handed out lasts no longer than the
  // view. The hover code must allow for its being null.
  if (qualitypopup_ == nullptr) qualitypopup_ = std::make_unique<C3DSliderDlg>(this);
  return qualitypopup_.get();
}

void C3DView::ShowQualityPopup(int x, int y, int side, int kind) {
  C3DSliderDlg* popup = GetQualityPopup();
  popup->Place(this, x, y, side, kind);
  // Shown without being activated, so the window being worked in keeps the focus.
  popup->showwindow(qb::kShowNoActivate);
}

void C3DView::HideQualityPopup(int x, int y) {
  if (qualitypopup_ == nullptr || !qualitypopup_->exists() || !qualitypopup_->isvisible()) return;
  const qb::winrect r = qualitypopup_->windowrect();
  // A mouse over the pop-up keeps it open so that it can be used. The right and bottom edges are
  // outside: with right at 200, x 199 keeps it and x 200 hides it.
  if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return;
  qualitypopup_->showwindow(qb::kShowHide);
}

// How long the mouse rests on the quality button before its pop-up shows.
constexpr uint32_t kQualityHoverDelay = 200;

// Returns true while the delay is still running, which tells the caller to arrange another check.
// A rest begun at 1000 still waits at 1200 and shows the pop-up at 1201; the caller's timer of 220
// ms lands past that limit.
bool C3DView::QualityHover(bool over, uint32_t now, int x, int y, int side, int kind, qb::winpoint cursor) {
  if (!over) {
    hoverstart_ = 0;
    HideQualityPopup(cursor.x, cursor.y);
    return false;
  }
  // 0 means "not resting"; a start at tick 0 counts from 1.
  if (hoverstart_ == 0) {
    hoverstart_ = now != 0 ? now : 1;
    return true;
  }
  // The unsigned difference stays right when the tick count wraps: a start at 4294967290 and a now
  // of 210 give 216, which is past the delay.
  if (now - hoverstart_ <= kQualityHoverDelay) return true;
  if (qualitypopup_ == nullptr || !qualitypopup_->isvisible()) ShowQualityPopup(x, y, side, kind);
  // Shown: a pop-up closed while the mouse stays waits the delay again.
  hoverstart_ = 0;
  return false;
}

void C3DView::QualityHoverCheck() {
  CMainFrame* frame = GetMainFrame();
  if (frame == nullptr) return;
  // A held button is a press on the bar, not a rest over it.
  if ((qb::desk::getkeystate(qb::kKeyLButton) & qb::kKeyStateDown) != 0) return;
  int x = 0, y = 0, side = 0, kind = 0;
  qb::winrect button{};
  const QPoint c = QCursor::pos();
  const bool placed = frame->QualityButtonPlace(&x, &y, &side, &kind, &button);
  // The button's rectangle counts only if the frame could place it. Cursor and rectangle are
  // compared in the same coordinates, and the right and bottom edges are outside.
  const bool over = placed && c.x() >= button.left && c.x() < button.right && c.y() >= button.top && c.y() < button.bottom;
  const auto now = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  // A mouse at rest sends nothing: a timer wakes the idle check once the
  // delay has run.
  if (QualityHover(over, now, x, y, side, kind, {c.x(), c.y()})) QTimer::singleShot(kQualityHoverDelay + 20, [] {});
}

void C3DView::OnBecameActive() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  auto* doc = dynamic_cast<C3DDoc*>(GetDocument());
  // A negative level means that none is set, which is also the case without a 3D document.
  int level = doc != nullptr ? doc->qualitylevel : -1;
  if (level < 0) {
    int cap1 = 0, cap2 = 0, samples = 0;
    iGetHardwareSupport(z, &cap1, &cap2, &samples);
    // Takes the lesser of what is possible and what is set: a maximum of 4096 with 2048 set gives
    // 2048, and 8 samples with 4 set give 4. The level found is shown but not stored in the
    // document.
    level = qualitylevelof(std::min(iMax3dGraphicRes(z), iGet3DGraphicRes(z)), std::min(samples, iGetSmoothEdges(z)));
    clearmsg();
  }
  ShowQualityLevel(level);
}

void C3DView::ShowQualityLevel(int level) {
  if (CMainFrame* frame = CMainFrame::Get()) frame->ShowQualityLevel(level);
}

// If the defaults do not load, the document keeps its lights.
void ApplyLightDefaults(zdoc_tag* doc) {
  if (doc == nullptr) return;
  CLightDefaults3D lights(nullptr, "");
  if (lights.Load(7) != 0) return;
  iSetNumberLights(doc, lights.GetInt("NumberLights"));
  // Index -1 stands for the ambient light; the single lights count from 0.
  iSetLightColor(doc, -1, lights.GetInt("AmbientLight"));
  for (int i = 0; i < 8; ++i) {
    // The stored names count from 1, so light 0 reads LightAngle1 and light 7 reads LightAngle8.
    // All eight are set even when NumberLights is smaller.
    const std::string k = std::to_string(i + 1);
    iSetLightAngle(doc, nullptr, i, lights.GetFloat("LightAngle" + k), lights.GetFloat("LightElev" + k));
    iSetLightColor(doc, i, lights.GetInt("LightColor" + k));
  }
  clearmsg();
}
