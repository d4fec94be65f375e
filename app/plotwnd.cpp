#include "app/plotwnd.h"

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "iface/documents.h"
#include "iface/geometry.h"
#include "iface/viewpaint.h"
#include "platform/qt/qtdc.h"

namespace {

// The dialog face and window colours of the system.
constexpr qb::colorref kFaceColour = 0xF0F0F0;
constexpr qb::colorref kWindowColour = 0xFFFFFF;

}  // namespace

CKMPlotWnd::CKMPlotWnd() { iinitview(&coreview_); }

CKMPlotWnd::~CKMPlotWnd() { idestroyview(&coreview_); }

zdoc_tag* CKMPlotWnd::GetZDoc() { return document_ != nullptr ? document_->GetZDoc() : nullptr; }

void CKMPlotWnd::SetDocument(CKMDoc* document, bool withselection, CKMView* source) {
  (void)withselection;  // the selection data comes with the selection tools
  document_ = document;
  fitted_ = false;
  if (document == nullptr) return;
  idestroyview(&coreview_);
  iinitview(&coreview_);
  if (source != nullptr) icopyview(source->GetZView(), &coreview_);
  else if (document->GetZDoc()->rootsection != nullptr) {
    iinitdocview(document->GetZDoc(), &coreview_);
    // Drawn as the document's current plotting asks, not the bare defaults.
    isetupcurrplotsd(document->GetZDoc(), &coreview_, 0);
    clearmsg();
  }
  FitToWindow();
}

void CKMPlotWnd::SetBlank(bool blank) {
  blank_ = blank;
  fitted_ = false;
  if (exists()) invalidate(true);
}

bool CKMPlotWnd::FitToWindow() {
  if (!exists() || document_ == nullptr) {
    fitted_ = false;
    return false;
  }
  zsize_tag extent{};
  igetplotsize(document_->GetZDoc(), &coreview_, &extent);
  const qb::winrect r = clientrect();
  SetWindowSize(r.right - r.left, r.bottom - r.top);
  // Four pixels of margin on every side.
  iscaletofitrect(GetWndData(), extent.xmin, extent.xmax, extent.ymin, extent.ymax);
  fitted_ = true;
  return true;
}

void CKMPlotWnd::DrawPlot() {
  qb::desk::PaintDC pdc(*this);
  const qb::winrect r = clientrect();
  pdc->fillrect(qb::dcrect{r.left, r.top, r.right, r.bottom}, face_ ? kFaceColour : kWindowColour);
  if (blank_ || document_ == nullptr) return;
  if (!fitted_) FitToWindow();
  Paint(&pdc.dc(), nullptr);
}

intptr_t CKMPlotWnd::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgPaint:
      DrawPlot();
      return 0;
    case qb::kMsgEraseBackground:
      return 1;
    case qb::kMsgSize:
      // Refitted at the next paint (a blank window waits until it shows
      // again).
      fitted_ = false;
      break;
    default:
      break;
  }
  return Window::windowproc(message, wparam, lparam);
}
