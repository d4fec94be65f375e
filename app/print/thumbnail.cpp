/*
 * Paints a document fitted into a window, with up to three item lists drawn over it. A change of a
 * list goes through changed, which clears prepared_ and invalidates the window; the next paint
 * then measures and scales again through PrepareThumbnail. A resize clears the same flag. The view
 * record and the list copies belong to the object and are released in its destructor.
 */
#include "app/print/thumbnail.h"

#include <algorithm>

#include "app/cadview.h"
#include "app/viewselection.h"
#include "core/model/doc.h"
#include "iface/documents.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/overlays.h"
#include "iface/ruletypes.h"
#include "iface/selectionqueries.h"
#include "iface/viewpaint.h"
#include "platform/base/winmsg.h"
#include "platform/qt/qtdc.h"

namespace {

// The negated comparisons also reject NaN bounds, so an empty or undefined extent changes nothing,
// while one of zero width still counts.
void unite(zsize_tag* into, const zsize_tag& e) {
  if (!(e.xmin <= e.xmax) || !(e.ymin <= e.ymax)) return;
  into->xmin = std::min(into->xmin, e.xmin);
  into->xmax = std::max(into->xmax, e.xmax);
  into->ymin = std::min(into->ymin, e.ymin);
  into->ymax = std::max(into->ymax, e.ymax);
}

}  // namespace

CThumbnailPlot::CThumbnailPlot(zdoc_tag* doc, CKMView* view) : doc_(doc) {
  iinitview(&record_);
  if (view != nullptr) {
    icopyview(view->GetZView(), &record_);
  } else if (doc_ != nullptr && doc_->rootsection != nullptr) {
    iinitdocview(doc_, &record_);
    isetupcurrplotsd(doc_, &record_, 0);
  }
  // While the window does not exist this only clears prepared_, and the first paint does the
  // fitting.
  PrepareThumbnail();
}

CThumbnailPlot::~CThumbnailPlot() {
  for (zitem*& l : lists_) idelitemlist(&l);
  idestroyview(&record_);
}

qb::colorref CThumbnailPlot::HighlightColour(int kind) {
  switch (kind) {
    case 1: return qb::rgbcolor(255, 0, 255);
    case 2: return qb::rgbcolor(255, 0, 0);
    default: return qb::rgbcolor(0, 255, 0);
  }
}

void CThumbnailPlot::changed() {
  prepared_ = false;
  if (exists()) invalidate(true);
}

void CThumbnailPlot::SetHighlightList(const zitem* list, int kind) {
  if (kind == 0) {
    for (zitem*& l : lists_) idelitemlist(&l);
  } else if (kind >= 1 && kind <= 3) {
    // The old list is freed before the new one is copied, so list must not be the one held here
    // for the same kind.
    idelitemlist(&lists_[kind - 1]);
    if (list != nullptr) icopyitemlist(list, &lists_[kind - 1]);
  }
  changed();
}

void CThumbnailPlot::AddHighlightList(const zitem* list, int kind) {
  if (list == nullptr || kind < 1 || kind > 3) return;
  zitem* copy = nullptr;
  icopyitemlist(list, &copy);
  if (lists_[kind - 1] == nullptr) lists_[kind - 1] = copy;
  else iappitemlist(copy, &lists_[kind - 1]);
  changed();
}

bool CThumbnailPlot::PrepareThumbnail() {
  if (!exists() || doc_ == nullptr) {
    prepared_ = false;
    return false;
  }
  zsize_tag e{0, 0, 0, 0};
  igetplotsize(doc_, &record_, &e);
  // The highlights widen the extent, so items outside the plot size stay in the picture.
  for (const zitem* l : lists_) {
    if (l == nullptr) continue;
    zsize_tag h{};
    isizeitems(doc_, &record_, l, &h);
    unite(&e, h);
  }
  extent_ = e;
  const qb::winrect r = clientrect();
  // The size is set before the scaling call, which is passed the extent but no window size.
  SetWindowSize(r.right - r.left, r.bottom - r.top);
  iscaletofitrect(GetWndData(), e.xmin, e.xmax, e.ymin, e.ymax);
  prepared_ = true;
  return true;
}

void CThumbnailPlot::PaintThumbnail(qb::DeviceContext* dc) {
  if (!prepared_) PrepareThumbnail();
  // The screen colour is the background; text goes on it transparent.
  const qb::colorref back = BackgroundColor() == static_cast<qb::colorref>(-1) ? 0xFFFFFF : BackgroundColor();
  isetbackcolor(static_cast<int32_t>(back));
  const qb::winrect c = clientrect();
  dc->fillrect(qb::dcrect{c.left, c.top, c.right, c.bottom}, back);
  dc->setbkmode(qb::dcbkmode::transparent);
  if (doc_ == nullptr) return;
  // The design comes first, then lists 1 to 3, then DrawOver, so later drawing lands on top.
  Paint(dc, nullptr);
  for (int k = 1; k <= 3; ++k)
    if (lists_[k - 1] != nullptr) {
      qb::dcpen pen;
      pen.color = HighlightColour(k);
      pen.width = 1;
      dc->selectpen(pen);
      DrawItemsInColor(dc, lists_[k - 1], HighlightColour(k));
    }
  DrawOver(dc);
}

intptr_t CThumbnailPlot::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgPaint: {
      qb::desk::PaintDC pdc(*this);
      PaintThumbnail(&pdc.dc());
      return 0;
    }
    // PaintThumbnail fills the whole client area itself, so a separate erase would only add
    // flicker.
    case qb::kMsgEraseBackground: return 1;
    case qb::kMsgSize: prepared_ = false; break;
    default: break;
  }
  return Window::windowproc(message, wparam, lparam);
}

CAddDesFailedPlot::CAddDesFailedPlot(zdoc_tag* doc, CKMView* view) : CThumbnailPlot(doc, view) {
  iset3dsel(doc, GetZView());
}

void CAddDesFailedPlot::DrawOver(qb::DeviceContext* dc) {
  if (ownerView != nullptr) ownerView->GetViewSelection()->Paint(this, dc);
}
