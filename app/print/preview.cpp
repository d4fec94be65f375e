/*
 * Shows a print preview in a modal dialog whose page list picks the page that a child plot window
 * paints. Choosing an entry only records column and row and marks the page unprepared. The next
 * paint runs that page's command on the window's own copy of the view record and fits the window
 * to the paper frame; later paints of the page reuse that result. The print dialog supplies both
 * command and geometry, so it must be set before a page can be prepared.
 */
#include "app/print/preview.h"

#include <algorithm>
#include <cstdio>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/print/printdlg.h"
#include "iface/viewpaint.h"
#include "iface/appsettings.h"
#include "iface/documents.h"
#include "iface/geometry.h"
#include "iface/ruletypes.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/qtdc.h"

namespace {

constexpr uint32_t kTemplate = 188, kPageList = 2460, kPlotFrame = 1167;

qb::winrect grown(qb::winrect r, int by) {
  // The edges may come in either order. Sorting them first makes the growth go outward: top 50 and
  // bottom 10 grown by 2 give 8 to 52, where unsorted they would give 48 and 12.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return qb::winrect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

CFRect tocf(const qb::print::frect& r) { return CFRect(r.left, r.top, r.right, r.bottom); }

}  // namespace

CPreviewPlot::CPreviewPlot() { iinitview(&record_); }
CPreviewPlot::~CPreviewPlot() { idestroyview(&record_); }

void CPreviewPlot::AttachView(CKMView* view) {
  doc_ = view != nullptr ? view->GetZDoc() : nullptr;
  // The old contents are released before the record is initialised again. With a null view it
  // stays initialised but uncopied, so the destructor still has a valid record to destroy.
  idestroyview(&record_);
  iinitview(&record_);
  if (view != nullptr) icopyview(view->GetZView(), &record_);
  prepared_ = false;
}

void CPreviewPlot::ShowPage(int column, int row) {
  column_ = column;
  row_ = row;
  prepared_ = false;
  if (exists()) invalidate(true);
}

bool CPreviewPlot::PreparePage() {
  if (!exists() || dlg_ == nullptr || doc_ == nullptr) {
    prepared_ = false;
    return false;
  }
  const qb::winrect r = clientrect();
  // The fit below depends on the window's size, so the current client size is set first.
  SetWindowSize(r.right - r.left, r.bottom - r.top);
  RunCommandLine(doc_, &record_, dlg_->PreviewCommand(column_, row_));
  qb::print::frect page;
  const qb::print::frect f = dlg_->PreviewGeometry(column_, row_, &page);
  iscaletofitrect2(GetWndData(), std::min(f.left, f.right), std::max(f.left, f.right), std::min(f.bottom, f.top),
                   std::max(f.bottom, f.top));
  prepared_ = true;
  return true;
}

void CPreviewPlot::DrawPlot() {
  qb::desk::PaintDC pdc(*this);
  const qb::winrect c = clientrect();
  pdc->fillrect(qb::dcrect{c.left, c.top, c.right, c.bottom}, 0xFFFFFF);
  if (dlg_ == nullptr || doc_ == nullptr) return;
  if (!prepared_) PreparePage();
  qb::print::frect page;
  const qb::print::frect f = dlg_->PreviewGeometry(column_, row_, &page);
  const qb::winrect frame = grown(WorldToDeviceRect(tocf(f)), 2);
  qb::dcpen black;
  pdc->selectpen(black);
  qb::dcbrush hollow;
  hollow.kind = qb::dcbrushkind::hollow;
  pdc->selectbrush(hollow);
  pdc->rectangle(frame.left, frame.top, frame.right, frame.bottom);
  qb::winrect clip = grown(WorldToDeviceRect(tocf(page)), 2);
  clip.left = std::max(clip.left, frame.left);
  clip.top = std::max(clip.top, frame.top);
  clip.right = std::min(clip.right, frame.right);
  clip.bottom = std::min(clip.bottom, frame.bottom);
  // Where page and frame do not overlap, the intersection comes out reversed. A left of 120 and a
  // right of 100 become 120 to 120, an empty clip.
  const qb::dcrect cliprect{clip.left, clip.top, std::max(clip.left, clip.right), std::max(clip.top, clip.bottom)};
  pdc->setcliprect(&cliprect);
  isetbackcolor(0xFFFFFF);
  // The page in the colours it prints in.
  iuseprintcolours(1);
  Paint(&pdc.dc(), nullptr);
  iuseprintcolours(0);
  pdc->setcliprect(nullptr);
}

CPreviewDlg::CPreviewDlg() : qb::desk::Dialog(kTemplate) {}

int CPreviewDlg::RunPreview(CKMView* view, CPrintDlg* dlg, int pages, int acrosscount, int upcount) {
  pageCount = std::max(pages, 0);
  across = std::max(acrosscount, 1);
  // ChooseEntry divides by this count, so it must not be zero.
  up = std::max(upcount, 1);
  plot_.ShowPage(1, 1);
  plot_.AttachView(view);
  plot_.SetPrintDlg(dlg);
  // domodal returns only once the dialog has closed, so the flag covers every paint in between.
  isetprintingflag(1);
  const int answer = domodal(dlg);
  isetprintingflag(0);
  return answer;
}

bool CPreviewDlg::oninitdialog() {
  // The page is painted flat, as the print draws it, even for a 3D
  // workspace whose views show the model.
  plot_.SetFlatPaint(1);
  if (qb::desk::Window* holder = getdlgitem(kPlotFrame)) {
    const qb::winrect screen = holder->windowrect();
    const qb::winpoint a = screentoclient(qb::winpoint{screen.left, screen.top});
    const qb::winpoint b = screentoclient(qb::winpoint{screen.right, screen.bottom});
    // The template's control only marks the place; the plot window is created over the same
    // rectangle.
    holder->showwindow(qb::kShowHide);
    qb::desk::createparams p;
    p.style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder;
    p.rect = {a.x, a.y, b.x, b.y};
    p.parent = this;
    plot_.create(p);
  }
  if (auto* list = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPageList))) {
    list->resetcontent();
    for (int k = 1; k <= pageCount; ++k) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", k);
      list->addstring(text);
    }
    list->setcursel(0);
  }
  return true;
}

void CPreviewDlg::ChooseEntry(int k) {
  if (k < 0) return;
  // Entries run through the rows of one column before the next: with up at 3, entry 4 is column 2,
  // row 2.
  plot_.ShowPage(k / up + 1, k % up + 1);
}

intptr_t CPreviewDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && qb::loword(wparam) == kPageList && qb::hiword(wparam) == qb::kNotifyComboSelChange) {
    if (auto* list = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPageList))) ChooseEntry(list->getcursel());
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
