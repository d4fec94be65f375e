/*
 * Shows a design folded up in a modeless dialog that hosts a 3D document and view of its own. The
 * command builds the dialog once for a design view, which then owns it, and later calls hide or
 * show it. Edits to the design only enable the Update button; pressing that reads the design in
 * again. Position and visibility are shared by all previews through one placement record, so a
 * preview opens where the last one stood. Core calls are followed by clearmsg() in many places, so
 * that a message left by one step does not reach the next.
 */
#include "3d/frontend/preview3d.h"

#include <QCursor>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "3d/frontend/addunfolded.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "app/desview.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "core/fold/foldscene.h"
#include "core/mfg/loops.h"
#include "core/lang/message.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "defaults/catalogue/viewgroups.h"
#include "iface/display3d.h"
#include "iface/docvars.h"
#include "iface/fold3d.h"
#include "iface/model3d.h"
#include "iface/overlays.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "iface/viewsettings.h"
#include "platform/base/resources.h"
#include "ui/common/util/fronthelpers.h"

namespace {

constexpr uint32_t kUpdate = 7805;
constexpr uint32_t kMessage = 7830;
constexpr uint32_t kLink = 1001;
constexpr int kMinWidth = 492, kMinHeight = 375;

// Kept in memory for the whole run and copied to the settings group when it changes; loaded marks
// that it no longer needs reading.
struct previewplacement {
  qb::winrect place{0, 0, 0, 0};
  bool shown = false;
  bool loaded = false;
} gplace;

// Not owned: the design view holds the dialog, and the dialog's destructor clears this pointer.
C3DPreviewDlg* gcurrent = nullptr;

void showitem(qb::desk::Window* w, bool show) {
  if (w != nullptr) w->showwindow(show ? qb::kShow : qb::kShowHide);
}

}  // namespace

// A missing design or one without a core record counts as empty. The first view that has a core
// view is used for the test; with none, the test runs with a null view.
bool IsDesignEmpty(CKMDoc* design) {
  if (design == nullptr || design->GetZDoc() == nullptr) return true;
  zview_tag* view = nullptr;
  for (qb::desk::View* v : design->views())
    if (auto* k = dynamic_cast<CKMView*>(v); k != nullptr && k->GetZView() != nullptr) {
      view = k->GetZView();
      break;
    }
  const bool empty = HasNoDrawnItems(design->GetZDoc(), view);
  clearmsg();
  return empty;
}

// ---------------------------------------------------------------- placement

void LoadPreviewPlacement() {
  // The settings are read once. A second read would overwrite a place that has changed in memory
  // since.
  if (gplace.loaded) return;
  C3DPreviewDlgSetting& g = Get3DPreviewDlgSetting();
  gplace.shown = g.GetBool("DlgVisible");
  const int x = g.GetInt("DlgPosX"), y = g.GetInt("DlgPoxY");
  // The settings hold a size while the record holds edges: x 100 with width 500 gives right 600.
  gplace.place = {x, y, x + g.GetInt("DlgSizeX"), y + g.GetInt("DlgSizeY")};
  gplace.loaded = true;
}

bool SavePreviewPlacement(bool shown) {
  gplace.shown = shown;
  // Writes the place last remembered, without measuring a window, so a moved window must go
  // through RememberPreviewPlacement first.
  Set3DPreviewState(shown, gplace.place);
  return Save3DPreviewDlgSetting();
}

bool PreviewShownFlag() { return gplace.shown; }
qb::winrect PreviewPlacement() { return gplace.place; }
void SetPreviewPlacementForTests(const qb::winrect& place, bool shown) {
  gplace.place = place;
  gplace.shown = shown;
  // Marked as loaded, so that a later LoadPreviewPlacement does not replace the test's values.
  gplace.loaded = true;
}

void RememberPreviewPlacement(qb::desk::Window* window) {
  // Without a live window the last known place is kept.
  if (window == nullptr || !window->exists()) return;
  gplace.place = window->windowrect();
  Set3DPreviewState(gplace.shown, gplace.place);
}

void HidePreview(qb::desk::Window* window) {
  // Measures the window before it is hidden. The flag is cleared even when there is no window.
  RememberPreviewPlacement(window);
  if (window != nullptr) window->showwindow(qb::kShowHide);
  gplace.shown = false;
  Set3DPreviewState(false, gplace.place);
}

void ShowPreview(qb::desk::Window* window) {
  if (window == nullptr) return;
  const qb::winrect& r = gplace.place;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A zero in the left, top, width or height leaves the window where it is. This covers the
  // all-zero place of a first run.
  if (r.left != 0 && r.top != 0 && w != 0 && h != 0) window->movewindow(r.left, r.top, w, h, false);
  window->showwindow(qb::kShow);
  gplace.shown = true;
  Set3DPreviewState(true, gplace.place);
}

// ---------------------------------------------------------------- link

intptr_t CLinkLabel::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The base class gets the click as well, whether or not an address was opened.
  if (message == qb::kMsgLButtonUp && !address_.empty())
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address_)));
  return qb::desk::Static::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- dialog

C3DPreviewDlg::C3DPreviewDlg(CKMDoc* design, zview_tag* designview, qb::desk::Window* parent)
    : qb::desk::Dialog(kDlgPreview3D), design_(design), designview_(designview), parent_(parent) {}

// The order matters: the place is measured while the window exists, and the view lets go of the
// document before that is closed and freed. The frame goes after the view it contains. A design_
// that is not null is used here, so the design must still be alive.
C3DPreviewDlg::~C3DPreviewDlg() {
  if (gcurrent == this) gcurrent = nullptr;
  RememberPreviewPlacement(this);
  if (design_ != nullptr && design_->GetPreviewDocument() == doc3d_.get()) design_->SetPreviewDocument(nullptr);
  if (view_ != nullptr) {
    view_->ActivateInDialog(false);
    if (view_->exists()) view_->destroywindow();
    view_->setdocument(nullptr);
    view_->SetCoreDocument(nullptr);
  }
  // Closing writes the fold angles back and marks the design modified, which needs the document's
  // own link to the design; only the design's link was dropped above.
  if (doc3d_ != nullptr) doc3d_->OnCloseDocument();
  clearmsg();
  view_.reset();
  doc3d_.reset();
  if (frame_ != nullptr && frame_->exists()) frame_->destroywindow();
  if (exists()) destroywindow();
}

bool C3DPreviewDlg::oninitdialog() {
  // 1. the 3D part: a frame over the client area holding the 3D view
  const qb::winrect client = clientrect();
  frame_ = std::make_unique<qb::desk::Window>();
  qb::desk::createparams fp;
  fp.style = qb::kStyleChild | qb::kStyleVisible;
  fp.rect = client;
  fp.parent = this;
  frame_->create(fp);
  doc3d_ = std::make_unique<C3DDoc>();
  // If the document or the view cannot be made, viewready_ stays false and OnSize leaves the
  // layout alone.
  if (doc3d_->OnNewDocument()) {
    doc3d_->SetDesignDocument(design_);
    // The link goes both ways: the document finds its design to write back to, and the design
    // finds its preview.
    if (design_ != nullptr) design_->SetPreviewDocument(doc3d_.get());
    view_ = std::make_unique<C3DView>();
    view_->SetDialogHosted(true);
    view_->setdocument(doc3d_.get());
    view_->SetCoreDocument(doc3d_->GetZDoc());
    qb::desk::createparams vp;
    vp.style = qb::kStyleChild | qb::kStyleVisible;
    vp.rect = client;
    vp.parent = frame_.get();
    vp.id = 0xE900;
    if (view_->create(vp)) {
      view_->oninitialupdate();
      viewready_ = true;
    }
  }
  clearmsg();
  // 2.-3.
  qb::desk::Dialog::oninitdialog();
  // The undo count at this moment is the baseline that OnDesignChanged compares with.
  undocount_ = design_ != nullptr ? igetnumundos(design_->GetZDoc()) : 0;
  clearmsg();
  if (qb::desk::Window* b = getdlgitem(kUpdate)) b->enablewindow(false);
  // 4. the band under the picture
  if (qb::desk::Window* b = getdlgitem(kUpdate)) {
    // Measured in the client area, whatever frame the window manager
    // draws round the window (none offscreen or without a manager).
    const qb::winrect br = b->windowrect();
    const qb::winpoint at = screentoclient({br.left, br.top});
    const qb::winrect c = clientrect();
    // Distances from the client's right and bottom edges to the button's top left corner. In a
    // client of 478 by 341 with the button at 390, 310 they are 88 and 31, and the band is 31 + 5
    // = 36 high.
    buttonright_ = c.right - at.x;
    buttonbottom_ = c.bottom - at.y;
    bottomband_ = std::max(25, c.bottom - at.y + 5);
  }
  if (QWidget* w = widget()) w->setMinimumSize(kMinWidth, kMinHeight);
  // 5. message hidden, the link
  showitem(getdlgitem(kMessage), false);
  if (link_.subclassdlgitem(kLink, this)) {
    link_.SetAddress(std::string(qb::res::string(21514)));
    link_.SetText(std::string(qb::res::string(21612)));
    if (QWidget* w = link_.widget()) w->setCursor(Qt::PointingHandCursor);
  }
  const qb::winrect c = clientrect();
  // Lays everything out once, now that the distances and the band are known.
  OnSize(c.right - c.left, c.bottom - c.top);
  return true;
}

intptr_t C3DPreviewDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgSize: {
      const intptr_t r = qb::desk::Dialog::windowproc(message, wparam, lparam);
      OnSize(qb::loword(static_cast<uintptr_t>(lparam)), qb::hiword(static_cast<uintptr_t>(lparam)));
      return r;
    }
    case qb::kMsgShowWindow:
      // The picture takes the mouse and the keys while the window is up.
      if (view_ != nullptr && viewready_) view_->ActivateInDialog(wparam != 0);
      break;
    case kMsgDesignChanged: OnDesignChanged(); return 1;
    // Closing only hides the window and skips the base class, so the dialog and its 3D document
    // remain for the next time.
    case qb::kMsgClose: OnClose(); return 0;
    default: break;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

bool C3DPreviewDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low word of wparam is the control's id and the high word the notification; other commands
  // go to the base class.
  if ((wparam & 0xFFFF) == kUpdate && ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    OnUpdateButton();
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void C3DPreviewDlg::OnSize(int cx, int cy) {
  if (!viewready_) return;
  // The picture takes the height above the band: 341 with a band of 36 leaves 305. A window lower
  // than the band gives 0, not a negative height.
  const int h = std::max(0, cy - bottomband_);
  if (frame_ != nullptr) frame_->movewindow(0, 0, cx, h, true);
  if (view_ != nullptr) {
    view_->movewindow(0, 0, cx, h, true);
    view_->SetWindowSize(cx, h);
  }
  if (qb::desk::Window* b = getdlgitem(kUpdate)) {
    const qb::winrect r = b->windowrect();
    // Measured from the right and bottom edges, so the button keeps its distance from that corner
    // at every size.
    b->movewindow(cx - buttonright_, cy - buttonbottom_, r.right - r.left, r.bottom - r.top, true);
  }
  if (qb::desk::Window* m = getdlgitem(kMessage)) {
    const qb::winrect r = m->windowrect();
    const int w = r.right - r.left;
    m->movewindow((cx - w) / 2, cy / 2, w, r.bottom - r.top, true);
  }
  if (link_.exists()) {
    const qb::winrect r = link_.windowrect();
    link_.movewindow(5, cy - 20, r.right - r.left, r.bottom - r.top, true);
  }
}

bool C3DPreviewDlg::UpdateEnabled() const {
  qb::desk::Window* b = getdlgitem(kUpdate);
  return b != nullptr && b->widget() != nullptr && b->widget()->isEnabled();
}

bool C3DPreviewDlg::MessageShown() const {
  qb::desk::Window* m = getdlgitem(kMessage);
  // isHidden() tells whether the label itself was hidden, so the answer does not depend on the
  // dialog being on screen.
  return m != nullptr && m->widget() != nullptr && !m->widget()->isHidden();
}

bool C3DPreviewDlg::PictureShown() const { return frame_ != nullptr && frame_->widget() != nullptr && !frame_->widget()->isHidden(); }

void C3DPreviewDlg::OnUpdateButton() {
  if (design_ == nullptr) return;
  // A solid of revolution (an overlay of kind 19, 20 or 21) is updated by
  // the product it was made with.
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(design_->GetZDoc(), designview_, table.get());
  clearmsg();
  // Slots count from 1, and the loop stops at the table's end even if count is larger. A match
  // returns before the baseline changes, so the button stays enabled.
  for (int k = 1; k <= table->count && k < kOverlaySlots; ++k)
    if (table->kinds[k] >= 19 && table->kinds[k] <= 21) {
      ShowMessageBox(std::string(qb::res::string(127)), std::string(), qb::kBoxOk, qb::kNoWindow);
      return;
    }
  // The new baseline is taken before the rebuild, and the button stays disabled until the count
  // differs from it.
  undocount_ = igetnumundos(design_->GetZDoc());
  clearmsg();
  if (qb::desk::Window* b = getdlgitem(kUpdate)) b->enablewindow(false);
  Rebuild(true);
}

void C3DPreviewDlg::OnDesignChanged() {
  if (design_ == nullptr) return;
  const int now = igetnumundos(design_->GetZDoc());
  clearmsg();
  // Compares for difference, not growth: with a baseline of 7 an edit to 8 enables the button, and
  // undoing back to 7 disables it again.
  if (qb::desk::Window* b = getdlgitem(kUpdate)) b->enablewindow(now != undocount_);
}

// Without refresh this only applies the light defaults and brings the picture back in place of the
// message. With refresh it reads the design in again, and on failure shows the reason instead of
// the picture.
void C3DPreviewDlg::Rebuild(bool refresh) {
  showitem(getdlgitem(kMessage), false);
  if (doc3d_ == nullptr) return;
  zdoc_tag* z = doc3d_->GetZDoc();
  ApplyLightDefaults(z);
  z3dstate* s = foldstate(z);
  // Taken before the design is read in again; a link that existed then is set anew after the
  // replacement.
  const bool linked = s != nullptr && design_ != nullptr && s->sourcedocument == design_->GetZDoc();
  if (!refresh) {
    if (frame_ != nullptr) frame_->showwindow(qb::kShow);
    return;
  }
  std::string message;
  if (IsDesignEmpty(design_)) {
    message = std::string(qb::res::string(23400));
  } else if (view_ != nullptr) {
    if (RunAddUnfoldedDesDlg(view_.get(), design_, 0, 0, 1, &message) == 1) {
      setdlgitemtext(kMessage, std::string());
      showitem(getdlgitem(kMessage), false);
      if (frame_ != nullptr) frame_->showwindow(qb::kShow);
      char name[kDocFileNameSize] = {};
      // Copies one byte less than the zeroed buffer holds, so the name is always terminated.
      std::memcpy(name, design_->GetZDoc()->docfilename, sizeof name - 1);
      iReplace3dDesign(z, name);
      clearmsg();
      if (linked && s != nullptr) s->sourcedocument = design_->GetZDoc();
      zwnddata_tag* w = view_->GetWndData();
      // Similar set: every fold of a class met in the window, whatever
      // its group, so that no fold of the design stays as it was.
      zselwindow3d similar;
      similar.flag = 1;
      iSelectWindowFold(z, view_->GetZView(), w, 0, 0, 100000000, 100000000, &similar);
      clearmsg();
      // Only a design without this variable has the folds selected above set to 180 degrees, so
      // this has to come before the selection is cleared.
      if (icheckvarexists(design_->GetZDoc(), "FOLDA.NFOLDS") == 0) iSetFoldAngle(z, view_->GetZView(), 1, 180.0f);
      clearmsg();
      iClearFoldSel(z);
      // The angles may have changed the extent, so the box is worked out again before the view is
      // scaled to it.
      iRecomputeBoundingBox(z);
      iscaleToFit3D(z, view_->GetZView(), w->width, w->height, 0.3f);
      clearmsg();
      view_->oninitialupdate();
      if (exists()) updatewindow();
      return;
    }
  }
  // Reached when the design is empty, when reading it in did not return 1, or when there is no
  // view; in that last case the text is empty.
  ShowMessage(message);
}

void C3DPreviewDlg::ShowMessage(const std::string& text) {
  // Message and picture take turns: the frame is hidden here and shown again by Rebuild.
  if (frame_ != nullptr) frame_->showwindow(qb::kShowHide);
  showitem(getdlgitem(kMessage), true);
  setdlgitemtext(kMessage, text);
}

void C3DPreviewDlg::OnClose() {
  // Cleared first, because RememberPreviewPlacement passes the flag on to the settings together
  // with the place.
  gplace.shown = false;
  RememberPreviewPlacement(this);
  showwindow(qb::kShowHide);
}

// ---------------------------------------------------------------- command

void Run3DPreview(CDesView* view) {
  // The first call for a view creates the dialog and asks how to add the design. Later calls hide
  // a visible preview or show a hidden one, without reading the design in again.
  if (view == nullptr) return;
  CKMDoc* doc = view->GetDocument();
  if (doc == nullptr) return;
  std::string text;
  const bool empty = IsDesignEmpty(doc);
  if (!doc->pathname().empty() && empty) text = std::string(qb::res::string(23400));
  bool ran = false;
  int answer = qb::kAnswerOk;
  auto* preview = dynamic_cast<C3DPreviewDlg*>(view->Get3DPreview());
  if (preview == nullptr) {
    auto made = std::make_unique<C3DPreviewDlg>(doc, nullptr, nullptr);
    preview = made.get();
    // On failure the unique_ptr destroys the new dialog and the view is left without a preview, so
    // the next call starts afresh.
    if (!preview->createmodeless(nullptr)) return;
    preview->OnSize(478, 341);
    // The view owns the dialog from here on; the plain pointer stays valid because only the
    // ownership moves.
    view->Set3DPreview(std::move(made));
    std::string result;
    if (C3DView* v3 = preview->View()) {
      CAddUnfoldedDesDlg add(v3, doc, view, 0, 2, 1, -1.0f);
      answer = add.DoModal();
      result = add.GetResultText();
      // An empty design keeps the text chosen above, so the dialog's result text is used only for
      // a design with content.
      if (!empty) text = result;
      if (answer == qb::kAnswerOk) {
        v3->ApplyViewModeDefaults(0, 1);
        zdoc_tag* z = v3->GetZDoc();
        if (iIsBoundingBoxOn(z) == 1) {
          iRecomputeBoundingBox(z);
          iDisplayBoundingBox(z, 1);
        }
        clearmsg();
        v3->OnZoomToFit();
      }
    } else {
      answer = qb::kAnswerCancel;
    }
    ran = true;
  }
  if (preview->isvisible()) {
    HidePreview(preview);
    return;
  }
  ShowPreview(preview);
  gcurrent = preview;
  // If the first run did not end with OK there is no picture to show, so the text takes its place.
  if (ran && answer != qb::kAnswerOk) preview->ShowMessage(text);
  else preview->Rebuild(false);
}

C3DPreviewDlg* CurrentPreview() { return gcurrent; }

void PreviewFollowsActiveDesign(CDesView* view) {
  if (view == nullptr) return;
  // The stored flag must be read before it is tested, or a preview left open in an earlier run
  // would not come back.
  LoadPreviewPlacement();
  if (!PreviewShownFlag()) return;
  auto* own = dynamic_cast<C3DPreviewDlg*>(view->Get3DPreview());
  if (own != nullptr && own == gcurrent && own->isvisible()) return;
  // Hiding clears the shown flag but remembers the place, so the next preview opens there and sets
  // the flag again.
  if (gcurrent != nullptr) HidePreview(gcurrent);
  Run3DPreview(view);
}
