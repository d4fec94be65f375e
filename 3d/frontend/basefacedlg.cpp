/*
 * Picks the base face of a folded design by clicks in a thumbnail of its unfolded shape. The
 * constructor plots the thumbnail and oninitdialog looks up the present base face. A left button
 * release over the picture then goes from windowproc to ChooseFaceAt, which refolds the model at
 * once and moves the outline. The chosen face, the OK button's state and the default button change
 * together. ChangeBaseFace runs the dialog and sets the face on the design after OK, or clears the
 * trial's undo note after any other answer.
 */
#include "3d/frontend/basefacedlg.h"

#include <QPushButton>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/print/thumbnail.h"
#include "core/lang/message.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/items.h"
#include "iface/select3d.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"

namespace {

constexpr uint32_t kPrompt = 7093;
constexpr uint32_t kPicture = 1167;
constexpr uint32_t kPreviousFolds = 2804;

}  // namespace

CSetBaseFaceDlg::CSetBaseFaceDlg(qb::desk::Window* parent, CKMView* view, zfolddesign* design, zfoldface* face,
                                 int mode)
    : qb::desk::Dialog(kDlgSetBaseFace),
      view_(view),
      doc_(view != nullptr ? view->GetDocument() : nullptr),
      design_(design),
      face_(nullptr),
      mode1_(mode == 1) {
  (void)parent;
  // source_ stays null when the document is not a C3DDoc or has no design document.
  if (auto* d3 = dynamic_cast<C3DDoc*>(doc_))
    if (CKMDoc* flat = d3->GetDesignDocument()) source_ = flat->GetZDoc();
  iClearUndoBaseFace();
  clearmsg();
  if (doc_ != nullptr) {
    thumbnail_ = std::make_unique<CThumbnailPlot>(doc_->GetZDoc(), nullptr);
    iplotunfolded(doc_->GetZDoc(), thumbnail_->GetZView(), source_, design_);
    clearmsg();
  }
  // A face given by the caller enables OK from the start and makes oninitdialog skip its own
  // search.
  if (face != nullptr) {
    face_ = face;
    okenabled_ = true;
  }
}

CSetBaseFaceDlg::~CSetBaseFaceDlg() = default;

// The default button takes Enter; with no face yet that is Cancel.
void CSetBaseFaceDlg::setdefault(uint32_t id) {
  defaultid_ = id;
  for (uint32_t b : {static_cast<uint32_t>(qb::kAnswerOk), static_cast<uint32_t>(qb::kAnswerCancel)}) {
    qb::desk::Window* w = getdlgitem(b);
    if (auto* button = w != nullptr ? qobject_cast<QPushButton*>(w->widget()) : nullptr) button->setDefault(b == id);
  }
}

void CSetBaseFaceDlg::showoutline() {
  // The outline needs both a picture and a face; the constructor makes no picture without a
  // document.
  if (thumbnail_ == nullptr || face_ == nullptr) return;
  zitem* outline = igetbasefaceoutline(source_, design_, face_);
  clearmsg();
  thumbnail_->SetHighlightList(outline, 1);
  // The outline list is this method's to delete once the thumbnail has been given it.
  if (outline != nullptr) idelitemlist(&outline);
  clearmsg();
}

bool CSetBaseFaceDlg::oninitdialog() {
  int parts = 0;
  const bool given = face_ != nullptr;
  if (!given) {
    face_ = igetbaseface(design_, &parts);
    clearmsg();
    okenabled_ = face_ != nullptr;
  }
  // parts stays 0 when the caller gave a face, so the other prompt appears only after a search
  // that counted more than one part.
  if (parts > 1) setdlgitemtext(kPrompt, std::string(qb::res::string(18540)));
  if (thumbnail_ != nullptr) thumbnail_->subclassdlgitem(kPicture, this);
  if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) ok->enablewindow(okenabled_);
  if (face_ != nullptr) {
    showoutline();
    // Left at 1 when the design had no base face on opening. The value goes into isetbaseface both
    // at each trial click and after OK.
    firstplacement_ = 0;
    setdefault(qb::kAnswerOk);
  } else {
    setdefault(qb::kAnswerCancel);
  }
  if (mode1_)
    if (qb::desk::Window* w = getdlgitem(kPreviousFolds)) w->showwindow(qb::kShow);
  return true;
}

bool CSetBaseFaceDlg::ChooseFaceAt(float x, float y) {
  if (doc_ == nullptr) return false;
  zfoldface* face = ifindface(doc_->GetZDoc(), 0, design_, zcoord3d{x, y, 0.0f});
  clearmsg();
  // A click beside the design keeps the earlier face, its outline and the OK state.
  if (face == nullptr) return false;
  face_ = face;
  isetbaseface(doc_->GetZDoc(), doc_->GetCoreView(), design_, face_, firstplacement_, 0, 0, 0, 3);
  clearmsg();
  okenabled_ = true;
  if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) {
    ok->enablewindow(true);
    ok->setfocus();
  }
  setdefault(qb::kAnswerOk);
  showoutline();
  return true;
}

intptr_t CSetBaseFaceDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgLButtonUp && thumbnail_ != nullptr && thumbnail_->exists()) {
    // The click comes in the dialog's client coordinates, so it goes through screen coordinates to
    // the thumbnail's own and from there to design coordinates. The right and bottom edges of the
    // rectangle count as outside.
    const qb::winpoint screen = clienttoscreen({qb::xparam(lparam), qb::yparam(lparam)});
    const qb::winrect r = thumbnail_->windowrect();
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) {
      const qb::winpoint inside = thumbnail_->screentoclient(screen);
      const CCoord world = thumbnail_->DeviceToWorld(CCoord(static_cast<float>(inside.x), static_cast<float>(inside.y)));
      ChooseFaceAt(world.x, world.y);
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CSetBaseFaceDlg::onok() {
  // Without a face there is nothing to confirm.
  if (!okenabled_) return;
  // Up to here mode1_ says whether the check box is shown; from here on it holds whether the box
  // was ticked.
  if (mode1_) mode1_ = isdlgbuttonchecked(kPreviousFolds) == qb::kChecked;
  enddialog(qb::kAnswerOk);
}

bool CanChangeBaseFace(CKMView* view) {
  zdoc_tag* z = view != nullptr ? view->GetZDoc() : nullptr;
  if (z == nullptr) return false;
  zfolddesign* design = nullptr;
  const bool one = iGetSelectedFolddes(z, &design) == 1;
  clearmsg();
  return one;
}

void ChangeBaseFace(CKMView* view) {
  zdoc_tag* z = view != nullptr ? view->GetZDoc() : nullptr;
  if (z == nullptr) return;
  zfolddesign* design = nullptr;
  const int one = iGetSelectedFolddes(z, &design);
  clearmsg();
  if (one != 1) return;
  CSetBaseFaceDlg dialog(view, view, design, nullptr, 0);
  if (dialog.domodal(view) != qb::kAnswerOk) {
    // The trial clicks given up: their undo note and the design's mark go.
    iClearUndoBaseFace();
    clearmsg();
    return;
  }
  isetbaseface(z, view->GetZView(), design, dialog.Face(), dialog.FirstPlacement(), 0, 0, 0, 2);
  clearmsg();
  // The fold has changed, so the edge trees are dropped before the views are told to update.
  if (auto* v3 = dynamic_cast<C3DView*>(view)) v3->DiscardEdgeTrees();
  if (CKMDoc* doc = view->GetDocument()) {
    doc->setmodified(true);
    doc->updateallviews(view);
  }
}
