/*
 * Measures a design's area when the dialog is constructed, shows the figures in read-only fields
 * built at initialisation, and removes the highlighted outlines when it closes. The constructor
 * puts the outline list into a view slot, from where close takes it back and deletes it, so the
 * view holds the list while the dialog is open. OK, cancel and the window's close message all end
 * in close. The fields are created at run time beside labels of the template, since their width
 * depends on the formatted text.
 */
#include "ui/common/areadlg.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/toolmgr.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "iface/items.h"
#include "iface/measuring.h"
#include "iface/mfgtooling.h"
#include "iface/viewsettings.h"
#include "platform/base/resources.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/viewitemstore.h"
#include "ui/common/util/formatting.h"

namespace {
constexpr uint32_t kAreaTemplate = 347;
constexpr int kOutlineList = 2;
constexpr const char* kWasteTypes = "1..9 13 41..79 93 94 96";
}  // namespace

CAreaDlg::CAreaDlg(CCadView* view, qb::desk::Window* parent) : qb::desk::Dialog(kAreaTemplate), view_(view) {
  (void)parent;
  // Without a view or document the figures stay 0 and the unit metric.
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  zview_tag* zview = view_->GetZView();
  inches_ = view_->GetUnitScale() > 1.005f;
  const int item = igetnprintitems(doc) > 0 ? igetcurrentprintitemid(doc) : 0;
  zitem* outlines = nullptr;
  float area = 0.0f, netarea = 0.0f;
  icalcareah(doc, zview, item, &area, &netarea, &outlines);
  // Divides square millimetres into the shown unit: 1000 becomes 10 square centimetres or about
  // 1.55 square inches.
  const float unit = inches_ ? 645.16f : 100.0f;
  total_ = area / unit;
  net_ = netarea / unit;
  // The absolute difference keeps the hole area positive whichever of the two areas is larger.
  holes_ = std::fabs(net_ - total_);
  if (outlines != nullptr) {
    view_->Invalidate(true);
    // A list left in the slot is deleted before the new one replaces it, as the view would
    // otherwise lose the last pointer to it.
    zitem* old = view_->GetItemList(kOutlineList, 0);
    if (old != nullptr) idelitemlist(&old);
    view_->SetItemList(kOutlineList, outlines, 0, 1);
    view_->Invalidate(true);
  }
  float waste = 0.0f, netwaste = 0.0f;
  // Both values must evaluate; if either fails, both rates are worked out from the extent below,
  // so the two never come from different sources.
  if (ievalreal(doc, zview, "#WASTEBLK", &waste) != 0 && ievalreal(doc, zview, "#WASTEHBLK", &netwaste) != 0) {
    waste_ = waste;
    netwaste_ = netwaste;
  } else {
    zsize_tag extent{};
    icalcextent(doc, zview, kWasteTypes, &extent);
    // The extent is brought to centimetres or inches to match total_ and net_. A 200 by 100 mm
    // extent gives a box of 20 * 10 = 200; a total of 150 then means 25 percent waste, and a net
    // area of 120 means 40 percent.
    const float d = inches_ ? 25.4f : 10.0f;
    const float box = ((extent.ymax - extent.ymin) / d) * ((extent.xmax - extent.xmin) / d);
    // An empty extent would divide by zero, so it reports no waste.
    waste_ = box != 0.0f ? 100.0f - (total_ / box) * 100.0f : 0.0f;
    netwaste_ = box != 0.0f ? 100.0f - (net_ / box) * 100.0f : 0.0f;
  }
}

CAreaDlg::~CAreaDlg() {
  for (auto& f : fields_) f->destroywindow();
  // unit_ is still null when initialisation stopped early or never ran.
  if (unit_ != nullptr) unit_->destroywindow();
}

bool CAreaDlg::addfield(uint32_t label, const std::string& text, int width, int height) {
  Window* l = getdlgitem(label);
  if (l == nullptr) return false;
  const qb::winrect r = l->windowrect();
  // windowrect is in screen coordinates while movewindow needs the dialog's, hence the conversion.
  // The field starts 5 pixels right of its label, level with its top.
  const qb::winpoint tl = screentoclient({r.right, r.top});
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kEditReadOnly;
  QWidget* w = qb::desk::makecontrol("EDIT", style, text, widget());
  auto edit = std::make_unique<qb::desk::Edit>();
  if (w == nullptr || !edit->attach(w, this, 1)) return false;
  w->setFont(CreateFontLike(this));
  edit->movewindow(tl.x + 5, tl.y, width, height);
  edit->settext(text);
  edit->showwindow(qb::kShowNormal);
  // Fields are stored in the order they are added, and oninitdialog relies on that order when it
  // places the unit.
  fields_.push_back(std::move(edit));
  return true;
}

bool CAreaDlg::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  if (view_ != nullptr) {
    // Nothing of the current tool or the selection stays over the outlines.
    if (CKMView* kmview = view_->GetView()) {
      if (CToolMgr* tools = kmview->GetToolMgr())
        if (CTool* tool = tools->GetCurrentTool()) {
          tool->EraseRubberBand();
          tool->Restart();
        }
      kmview->ClearSelection(true);
    }
    view_->GetItemStore()->ClearMarkers(1, nullptr);
    view_->Invalidate(true);
  }
  const std::string total = FormatArea(total_), net = FormatArea(net_), holes = FormatArea(holes_);
  const QFontMetrics m(widget()->font());
  auto extent = [&](const std::string& s) { return m.horizontalAdvance(QString::fromStdString(s)); };
  // The three areas share the width of the longest text plus 15 pixels, so their boxes line up in
  // size.
  const int width = std::max({extent(total), extent(net), extent(holes)}) + 15;
  const int height = m.height() + 2;
  if (!addfield(1915, total, width, height) || !addfield(1917, net, width, height) ||
      !addfield(1916, holes, width, height))
    return false;
  const std::string unit = std::string(qb::res::string(inches_ ? 22179 : 22180));
  QWidget* u = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, unit, widget());
  unit_ = std::make_unique<qb::desk::Static>();
  if (u == nullptr || !unit_->attach(u, this, 0xFFFF)) return false;
  // Index 2 is the hole area, the third field added above; the unit text goes to the right of it.
  // Adding a field earlier would move the unit.
  const qb::winrect hr = fields_[2]->windowrect();
  const qb::winpoint at = screentoclient({hr.right, hr.top});
  u->setFont(CreateFontLike(this));
  unit_->movewindow(at.x + 5, at.y, extent(unit) + 5, m.height());
  unit_->settext(unit);
  unit_->showwindow(qb::kShowNormal);
  char a[64], b[64];
  // The percent sign is passed as a character, so a rate of 25 reads "25.00 % " with a trailing
  // blank.
  std::snprintf(a, sizeof a, "%.2f %c ", waste_, '%');
  std::snprintf(b, sizeof b, "%.2f %c ", netwaste_, '%');
  const int wastewidth = std::max(extent(a), extent(b)) + 15;
  if (!addfield(1918, a, wastewidth, height) || !addfield(3021, b, wastewidth, height)) return false;
  return true;
}

void CAreaDlg::close(int answer) {
  // The view may have lost its window by now; its list is still deleted, but nothing is redrawn.
  const bool live = view_ != nullptr && view_->GetHwnd() != qb::kNoWindow;
  if (live) view_->Invalidate(true);
  enddialog(answer);
  if (view_ != nullptr) {
    zitem* list = view_->GetItemList(kOutlineList, 0);
    if (list != nullptr) idelitemlist(&list);
    // The slot must be emptied once the list is deleted, or the view would go on holding a pointer
    // to deleted items.
    view_->SetItemList(kOutlineList, nullptr, 0, 0);
    if (live) view_->Invalidate(true);
  }
}

intptr_t CAreaDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Handled here and not passed on, so that closing the window also clears the outlines, with the
  // answer of a cancel.
  if (message == qb::kMsgClose) {
    close(qb::kAnswerCancel);
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
