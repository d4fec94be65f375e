// The commands the 3D view answers itself: display modes and switches,
// shadow, ambient light, ruler, centring, units and formats, adding this
// document to another open 3D document, construction lines, the view
// options, adding design files and the base face.
#include <QColorDialog>
#include <algorithm>

#include "3d/frontend/addunfolded.h"
#include "3d/frontend/basefacedlg.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/renderingdlgs.h"
#include "3d/frontend/view3d.h"
#include "3d/frontend/viewmodepanel.h"
#include "app/corecalls.h"
#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "defaults/catalogue/viewgroups.h"
#include "iface/display3d.h"
#include "iface/files.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/common/util/filepaths.h"
#include "ui/dialogs/optiondialogs.h"

namespace {

// The ids don't run in mode order (27787 is mode 1, 27785 mode 2), so both the command and its
// menu check look the mode up here instead of subtracting a base id.
constexpr struct {
  uint32_t id;
  int mode;
} kRenderModes[] = {{27772, 0}, {27787, 1}, {27785, 2}, {27786, 3}, {26027, 4}};

// Shared by every view in the program, as it is not a member. When set, AddDesignFile calls it in
// place of the application's OpenDocumentFile.
std::function<bool(const std::string&)> gopenhook;

// The file types the add-design command offers, in order.
const std::vector<int> kAddDesignTypes = {11, 16, 30, 38, 39, 40, 41, 42, 43, 45, 62, 63, 64, 65, 14, 2, 35, 3, 57, 59, 60};

// The units dialog opened on the 3D document's own unit and its 3D
// dimension format rather than the program's.
class C3DUnitFormDlg : public COptUnitFormDlg {
 public:
  // A unit factor more than 0.005 above 1 counts as inches: 25.4 gives inch_ true, 1.0 gives false
  // and so millimetres. The margin absorbs rounding in the stored float.
  C3DUnitFormDlg(qb::desk::Window* parent, float unitfactor, int places, int letter)
      : COptUnitFormDlg(parent), inch_(unitfactor - 1.0f > 0.005f), places_(places), letter_(letter) {}
  bool oninitdialog() override {
    COptUnitFormDlg::oninitdialog();
    const int target = inch_ ? 0 : 1;
    // Away and back, so that the document's values are the ones shown.
    SwitchUnit(1 - target);
    // The document's values go into the group between the two SwitchUnit calls, under keys ending
    // in In or MM for the target unit. Writing them before the first switch or after the second
    // would break the away-and-back sequence.
    const char* in = target == 0 ? "In" : "MM";
    int32_t fractions = 0;
    bool zeros = false;
    DecodeUnitFormat(letter_, &fractions, &zeros);
    Group().SetNumber(std::string("DecimalPlaces") + in, std::clamp(places_, 0, 2));
    Group().SetNumber(std::string("Fractions") + in, fractions);
    Group().SetNumber(std::string("UseTrailingZeros") + in, zeros ? 1 : 0);
    SwitchUnit(target);
    return true;
  }

 private:
  bool inch_;
  // Kept raw as the document holds them. places_ is clamped to 0..2 when it is put into the group,
  // and letter_ is split by DecodeUnitFormat into the fraction and trailing-zero settings.
  int places_, letter_;
};

}  // namespace

// Returns a reference to the one static chooser, so a caller can assign another function and avoid
// the modal dialog. Colours are packed with red in the low byte: 0x00336699 is red 153, green 102,
// blue 51. On cancel the caller's colour stays untouched and the result is false.
colourchooserfn& colourchooser() {
  static colourchooserfn chooser = [](uint32_t* colour) {
    const QColor start(static_cast<int>(*colour & 0xFF), static_cast<int>((*colour >> 8) & 0xFF),
                       static_cast<int>((*colour >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start);
    if (!chosen.isValid()) return false;
    *colour = static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
              static_cast<uint32_t>(chosen.blue()) << 16;
    return true;
  };
  return chooser;
}

// Builds the command text that OnUnitsFormats runs: 2 places with 'F' gives "for 2/", with 'S' a
// backquote (character 96) follows the number, and with any other letter it is plain "for 2".
std::string unitsformatcommand(int places, int letter) {
  std::string text = "for " + std::to_string(places);
  if (letter == 'F') text += "/";
  else if (letter == 'S') text += static_cast<char>(96);
  return text;
}

void C3DView::SetOpenDocumentHook(std::function<bool(const std::string&)> hook) { gopenhook = std::move(hook); }

// An id that is not in the table leaves the mode as it is.
void C3DView::OnRenderModeCommand(uint32_t id) {
  for (const auto& m : kRenderModes)
    if (m.id == id) SetRenderMode(m.mode);
}

// Id and mode must match in the same row, so with render mode 2 just command 27785 gets its check.
void C3DView::OnUpdateRenderMode(qb::desk::CommandUI& ui) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  const int mode = getviewmode3d(z, GetZView()).rendermode;
  int check = 0;
  for (const auto& m : kRenderModes)
    if (m.id == ui.id() && m.mode == mode) check = 1;
  ui.setcheck(check);
}

void C3DView::OnUpdateDisplayOption(qb::desk::CommandUI& ui) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  const viewmode3d m = getviewmode3d(z, GetZView());
  int on = 0;
  switch (ui.id()) {
    case 26029: on = m.graphics == 1; break;
    case 26128: on = m.thickness == 1; break;
    case 27773: on = m.transparent == 1; break;
    case 27774: on = m.pinkcreases == 1; break;
    case 27775: on = iIsBoundingBoxOn(z) == 1; break;
    case 27802:
      // Perspective can't be switched while a background picture is shown with a non-zero
      // background mode. OnUpdateNeedsFreeCamera greys its commands by the same test, so change
      // the two together.
      on = m.perspective == 1;
      ui.enable(!(m.backgroundimage == 1 && iGetBackGrdMode(z) != 0));
      break;
    default: break;
  }
  clearmsg();
  ui.setcheck(on ? 1 : 0);
}

void C3DView::OnFloorShadow() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  float intensity = 0.0f, sharpness = 0.0f;
  // The current intensity and sharpness are read first because iSetShadow takes them along with
  // the switch; toggling must hand them back unchanged. A state other than 1 counts as off and is
  // turned on.
  const int state = iGetShadow(z, &intensity, &sharpness);
  iSetShadow(z, state != 1 ? 1 : 0, intensity, sharpness);
  clearmsg();
  if (CKMDoc* doc = GetDocument()) doc->updateallviews(nullptr);
}

void C3DView::OnUpdateFloorShadow(qb::desk::CommandUI& ui) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  float a = 0.0f, b = 0.0f;
  ui.setcheck(iGetShadow(z, &a, &b) == 1 ? 1 : 0);
  clearmsg();
}

// Light index -1 is what this command reads and writes. Cancelling the chooser leaves the light
// and the modified flag alone, but the view is still redrawn and the document's views are still
// updated.
void C3DView::OnAmbientLight() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  uint32_t colour = static_cast<uint32_t>(iGetLightColor(z, -1));
  clearmsg();
  if (colourchooser()(&colour)) {
    iSetLightColor(z, -1, static_cast<int>(colour));
    clearmsg();
    if (CKMDoc* doc = GetDocument()) doc->setmodified(true);
  }
  RedrawNow();
  if (CKMDoc* doc = GetDocument()) doc->updateallviews(this);
}

void C3DView::OnShowRuler() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  iSetShowRuler(z, 1 - iGetShowRuler(z));
  clearmsg();
}

void C3DView::OnUpdateShowRuler(qb::desk::CommandUI& ui) {
  zdoc_tag* z = GetZDoc();
  // Enabled before the document test, so the item stays available without a document; it then just
  // gets no check.
  ui.enable(true);
  if (z == nullptr) return;
  ui.setcheck(iGetShowRuler(z) == 1 ? 1 : 0);
  clearmsg();
}

void C3DView::OnCentreDesigns() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  iLevel3dDesigns(z, GetZView());
  clearmsg();
  // Levelling moves the designs, so the edge trees built for the old positions are dropped before
  // the change is announced.
  DiscardEdgeTrees();
  DocumentChanged3D();
}

void C3DView::OnUpdateNeedsFreeCamera(qb::desk::CommandUI& ui) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  const viewmode3d m = getviewmode3d(z, GetZView());
  ui.enable(!(m.backgroundimage == 1 && iGetBackGrdMode(z) != 0));
  clearmsg();
}

// A single candidate is taken without asking; with several the user picks one by name. The name is
// looked up again after the dialog and may no longer be found, which ends the command. The model
// goes into the other document, so that one is brought to the front and marked modified, not this
// one.
void C3DView::OnAddToOpen3D() {
  auto* self = dynamic_cast<C3DDoc*>(GetDocument());
  if (self == nullptr) return;
  const std::vector<C3DDoc*> candidates = AddTargets(self);
  if (candidates.empty()) return;
  C3DDoc* target = candidates.front();
  if (candidates.size() > 1) {
    CAddToOpen3DDlg dialog(this, this);
    if (dialog.domodal(this) != qb::kAnswerOk || dialog.chosenName.empty()) return;
    target = FindOpen3DDocument(dialog.chosenName);
    if (target == nullptr) return;
  }
  CKMView* view = target->GetFirstKMView();
  if (view == nullptr) return;
  ActivateDocumentFrame(target);
  iaddfolded(target->GetZDoc(), view->GetZView(), FoldedSourceOf(self));
  clearmsg();
  target->setmodified(true);
}

void C3DView::OnUpdateAddToOpen3D(qb::desk::CommandUI& ui) {
  auto* self = dynamic_cast<C3DDoc*>(GetDocument());
  ui.enable(self != nullptr && !AddTargets(self).empty());
}

void C3DView::OnUnitsFormats() {
  zdoc_tag* z = GetZDoc();
  z3dstate* s = z != nullptr ? foldstate(z) : nullptr;
  if (s == nullptr) return;
  // The dialog starts from the document's own scale and format, and nothing is written back unless
  // it is answered with OK.
  C3DUnitFormDlg dialog(this, z->unitscale, s->dimndec, s->dimformat);
  if (dialog.DoModal() != qb::kAnswerOk) return;
  z->unitscale = dialog.unitfactor;
  // The point tolerance is 0.005 divided by the unit factor: 0.005 at factor 1, about 0.0002 at
  // 25.4. It has to change together with unitscale.
  z->pointtol = 0.005f / dialog.unitfactor;
  RunCommandLine(z, GetZView(), unitsformatcommand(dialog.decimalplaces, dialog.formatcode));
  clearmsg();
  // Stored after the command line has run, so that the dialog's choice is what remains in the
  // state.
  s->dimformat = static_cast<char>(dialog.formatcode);
  s->dimndec = static_cast<int16_t>(dialog.decimalplaces);
  invalidate(true);
}

// The main frame's own command, as the other views have it: nothing
// without a main frame.
void C3DView::OnRenderingOptions() {
  if (CMainFrame* frame = GetMainFrame()) RunRenderingOptions(frame);
}

void C3DView::OnUpdateHandZoom(qb::desk::CommandUI& ui) {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  ui.enable(iGetBackGrdMode(z) == 0);
  clearmsg();
  ui.setcheck(0);
  // The hover check rides on this command's update call, so it runs as often as the item is
  // refreshed, though not without a document.
  QualityHoverCheck();
}

void C3DView::OnConstructionLines() {
  zdoc_tag* z = GetZDoc();
  if (z == nullptr) return;
  char graphics = 0;
  int16_t constant = 0;
  // isetviewoptions writes all these options in one call. The others are read first and passed
  // back, so that the construction lines alone change.
  igetviewoptions(z, GetZView(), &graphics, &constant);
  int16_t thickness = 0;
  int zero = 0;
  char one = 0;
  igetviewfoldthick(z, GetZView(), &thickness, &zero, &one);
  constructionlines_ = one != 0 ? 0 : 1;
  // constructionlines_ has just been set to the opposite of the state read from the core, so the
  // toggle follows the core and not a stale member value.
  isetviewoptions(z, GetZView(), graphics, constructionlines_, constant, thickness, 0.0f);
  clearmsg();
  onupdate(nullptr, 0, nullptr);
}

void C3DView::OnViewOptions() {
  if (GetZDoc() == nullptr) return;
  CViewOptionsDlg dialog(this, this);
  dialog.domodal(this);
}

void C3DView::OnAddDesign() {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return;
  PromptFileCall call;
  call.title = std::string(qb::res::string(21545));
  call.flags = qb::kFileMustExist | qb::kFileHideReadOnly;
  call.codes = kAddDesignTypes;
  std::string path;
  int type = 0;
  if (!app->PromptFileName(&path, &type, call)) return;
  zdoc_tag* z = GetZDoc();
  if (z != nullptr && iget3DViewWithEdges(z) != 0) RedrawNow();
  clearmsg();
  AddDesignFile(path);
}

bool C3DView::AddDesignFile(const std::string& path) {
  zdoc_tag* z = GetZDoc();
  auto* doc = dynamic_cast<C3DDoc*>(GetDocument());
  if (z == nullptr || doc == nullptr) return false;
  // 3D models are offered to be seen in the list, not added here.
  const int model = i3DImportFileType(qb::fromutf8(path).c_str());
  clearmsg();
  if (model != 0) return false;
  bool ok = false;
  if (DesignFileHasVariable(path, "FOLD.NBASES")) {
    const int designs = iget3dNumberDes(z);
    clearmsg();
    // With no designs here yet, a folded file is opened as a document of its own and this empty
    // one is closed. The function returns straight after that and must not touch the view or
    // document again. If opening fails, this document stays.
    if (designs == 0) {
      bool opened = false;
      if (gopenhook) opened = gopenhook(path);
      else if (CKMApp* app = GetKMApp()) opened = app->OpenDocumentFile(path) != nullptr;
      if (opened) {
        if (CKMApp* app = GetKMApp()) app->CloseDocument(doc, false);
      }
      return opened;
    }
    ok = AddFoldedDesignFile(this, path);
  } else {
    const int before = iget3dNumberDes(z);
    // Paired with irestoreViewParams below, which runs after a failed add too, so that the view
    // parameters are put back either way.
    isavefoldvars(z, GetZView(), 0);
    clearmsg();
    std::string text;
    ok = AddUnfoldedDesignFile(this, path, &text);
    irestoreViewParams(z, z, GetZView());
    clearmsg();
    // A failed add would otherwise pass in silence: its reason goes to the
    // status line.
    if (!ok && !text.empty()) SetFrameText(text, 0);
    // The first design in an empty document also needs its bounding box recomputed, if shown, and
    // a zoom to it. A failure here leaves at once; with designs already present it is caught by
    // the common test below.
    if (before == 0) {
      if (!ok) return false;
      if (iIsBoundingBoxOn(z) == 1) {
        iRecomputeBoundingBox(z);
        iDisplayBoundingBox(z, 1);
      }
      clearmsg();
      OnZoomToFit();
    }
  }
  if (!ok) return false;
  char graphics = 0;
  int16_t constant = 0;
  igetviewoptions(z, GetZView(), &graphics, &constant);
  clearmsg();
  if (graphics != 0) RebuildPalette(0);
  // The old edge trees don't cover the added design, so they go before the zoom and the change
  // notice.
  DiscardEdgeTrees();
  OnZoomToFit();
  DocumentChanged3D();
  int records = 0;
  const int frames = igetNumberFrames(z, &records);
  clearmsg();
  if (frames != 0) SetFrameText(std::string(qb::res::string(25029)), 0);
  // The grown model is saved at the next automatic-save check.
  CAutoSaveOptions autosave(nullptr, "");
  if (autosave.Load(7) == 0 && autosave.GetBool("AutoSaveOn")) doc->SetAutoSaveDue(autosave.GetInt("AutoSaveInterval"));
  return true;
}

void C3DView::OnChangeBaseFace() { ChangeBaseFace(this); }

void C3DView::OnUpdateChangeBaseFace(qb::desk::CommandUI& ui) { ui.enable(CanChangeBaseFace(this)); }
