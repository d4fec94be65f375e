/*
 * Turns a dragged window into one run of the core's automatic dimensioning. OnLButtonUp takes the
 * release point as the second corner and hands it, with the stored press point, to the inherited
 * Run, which calls the core and redraws the views. state_ is 1 while the second corner is awaited
 * and goes back to 0 after each release, so another window can follow.
 */
#include "ui/common/autodimwindow.h"

#include "app/cadview.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "iface/autodim.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"

namespace {

constexpr uint32_t kCursor = 194;

}  // namespace

int CAutoDim::Run(CKMView* view, const CCoord& first, const CCoord& second, float* out) {
  // Without a view or a design the result is 0, the same as a run that added nothing.
  if (view == nullptr || view->GetZDoc() == nullptr) return 0;
  (void)out;
  // The first dimensions of a design that scales them fix their sizes.
  ApplyScaledDimensionPresets(view);
  qb::desk::setcursor(qb::desk::Cursor::standard(qb::desk::Cursor::shape::wait));
  const zcoord_tag a = first.ToCore(), b = second.ToCore();
  zdoc_tag* doc = view->GetZDoc();
  const int count = iAutoDimension(doc, view->GetZView(), doc->curoneup, Mode(), &a, &b, nullptr);
  clearmsg();
  view->UpdateAllViews(nullptr);
  qb::desk::setcursor(qb::desk::Cursor::load(kCursor));
  return count;
}

void CAutoDimWindow::OnActivate() { CZoomRect::OnActivate(); }

bool CAutoDimWindow::OnSetCursor(CCadView* view, int hittest, uint32_t message) {
  (void)message;
  if (hittest != qb::kHitClient || view == nullptr || view != GetCadView()) return false;
  qb::desk::setcursor(qb::desk::Cursor::load(kCursor));
  return true;
}

void CAutoDimWindow::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // While input is blocked an empty text clears the prompt.
  view->SetFrameText(view->IsInputBlocked() ? std::string() : std::string(qb::res::string(state_ == 1 ? 24549 : 24548)),
                     0);
}

void CAutoDimWindow::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CheckCapture();
  if (state_ != 1) return;
  // x and y go in by pointer and may be changed, so the conversion below has to use them together
  // with the window returned here.
  CGWnd* w = MoveThroughCloseUps(view, flags, &x, &y);
  EraseRubberBand();
  CKMView* k = GetOwnerView();
  if (w != nullptr && k != nullptr) {
    const CCoord second = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    // The mode is noted before the run, because replace_ is cleared further down.
    lastmode_ = Mode();
    lastcount_ = Run(k, press_, second, nullptr);
  }
  replace_ = 0;
  // Ready for the next window.
  SetState(0);
  ShowStatusPrompt();
}

CKMView* CAutoDimWindow::GetOwnerView() {
  CCadView* v = GetCadView();
  return v != nullptr ? v->GetView() : nullptr;
}
