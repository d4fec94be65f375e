/*
 * Measures a design's rule lengths, areas and waste through the core, writes them into the
 * dialog's fields and lists the lengths by rule type. FillMaterialInfo does the whole pass, at a
 * caller's request or on the refresh button, and first settles inches_, on which the later
 * conversions and unit labels depend. Separately, one settings object, created on first use by
 * setting(), carries the window's place and visibility: windowproc updates it on moving, showing
 * and closing, PlaceOnOpen reads it, and destruction stores it.
 */
#include "ui/common/materialdlg.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/rulelengthstore.h"
#include "defaults/defaults.h"
#include "app/companions.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "iface/expressions.h"
#include "iface/measuring.h"
#include "iface/mfgtooling.h"
#include "iface/viewsettings.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/controls/cadviewcontext.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/ruletypes.h"

namespace {
constexpr uint32_t kTemplate = 12806;
constexpr uint32_t kAllValue = 7816, kSelectedValue = 7817;
constexpr uint32_t kAreaValue = 7821, kNetAreaValue = 7822, kHoleValue = 7823;
constexpr uint32_t kWasteValue = 7824, kNetWasteValue = 7825;
constexpr uint32_t kList = 1002;
constexpr uint32_t kRefresh = 7805;
constexpr const char* kRuleCodes = "1..9 13 41..79 93 94 96";

// Null when the control is missing or is no tree widget. Its callers test for that, so the
// measuring still works without a list.
QTreeWidget* listof(const qb::desk::Window* dialog) {
  qb::desk::Window* w = dialog->getdlgitem(kList);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}

// The document's core view is preferred; the view's own is used only when there is no document or
// the document has no core view. view itself must not be null.
zview_tag* measureview(CKMView* view) {
  if (CKMDoc* doc = view->GetDocument()) {
    if (zview_tag* own = doc->GetCoreView()) return own;
  }
  return view->GetZView();
}
}  // namespace

CMaterialDlg::CMaterialDlg(CKMView* view, qb::desk::Window* parent) : qb::desk::Dialog(kTemplate), view_(view) {
  (void)parent;
}

CMaterialDlg::~CMaterialDlg() = default;

// Loaded once and then kept for the dialog's life. The stored file is read last, onto the system
// and user defaults already loaded, so the order of the three steps matters.
CRuleLengthDlgSetting* CMaterialDlg::setting() {
  if (setting_ == nullptr) {
    setting_ = std::make_unique<CRuleLengthDlgSetting>(nullptr, "");
    setting_->Load(kDefaultsSystem);
    setting_->Load(kDefaultsUser);
    // Where the window last closed is written to the user's options file.
    ReadStoredRuleLengthSetting(setting_.get());
  }
  return setting_.get();
}

// Only the settings object changes here; the file is written on destruction. The key names must
// match those PlaceOnOpen reads, letter for letter.
void CMaterialDlg::RememberPlace() {
  if (!exists()) return;
  const qb::winrect r = windowrect();
  setting()->SetNumber("DlgPosX", r.left);
  setting()->SetNumber("DlgPoxY", r.top);
}

void CMaterialDlg::PlaceOnOpen() {
  if (!exists()) return;
  CRuleLengthDlgSetting* place = setting();
  const int x = place->GetInt("DlgPosX"), y = place->GetInt("DlgPoxY");
  const qb::winrect me = windowrect(), inner = clientrect();
  // Both values at 0 stand for no stored place, so a window left at exactly 0,0 is treated as
  // first shown.
  if (x != 0 || y != 0) {
    movewindow(x, y, inner.right, inner.bottom, true);
    return;
  }
  // First shown, it sits in the lower right corner of the main window's
  // client area.
  CMainFrame* frame = view_ != nullptr ? view_->GetMainFrame() : nullptr;
  if (frame == nullptr || !frame->exists()) return;
  const qb::winrect client = frame->clientrect();
  const qb::winpoint corner = frame->clienttoscreen({client.right, client.bottom});
  // The window's outer size is taken off the corner: with the corner at 1000,800 and a window of
  // 300 by 400, left is 700 and top is 400.
  const int left = corner.x - (me.right - me.left), top = corner.y - (me.bottom - me.top);
  movewindow(left, top, inner.right, inner.bottom, true);
  // The frame around the client can come out wider than it was measured.
  const qb::winrect now = windowrect();
  // The second move corrects by the measured miss: if the right edge landed at 1008 instead of
  // 1000, left + 1000 - 1008 shifts the window 8 to the left.
  if (now.right != corner.x || now.bottom != corner.y)
    movewindow(left + corner.x - now.right, top + corner.y - now.bottom, inner.right, inner.bottom, true);
}

bool CMaterialDlg::oninitdialog() {
  if (QTreeWidget* list = listof(this)) {
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QString::fromStdString(std::string(qb::res::string(24096))),
                           QString::fromStdString(std::string(qb::res::string(19365)))});
    // A list 300 wide gives the first column 165, beside the fixed 115 of the second. At 135 or
    // less the subtraction would leave nothing, so 80 is used.
    list->setColumnWidth(0, list->width() > 135 ? list->width() - 135 : 80);
    list->setColumnWidth(1, 115);
  }
  return true;
}

// The core's expression is tried first and its value is returned unconverted. Only when that fails
// are the rules with these codes measured; that length is in mm, so 254 becomes 10 when inches_ is
// set.
float CMaterialDlg::measure(const char* expression, const char* codes) {
  zdoc_tag* doc = view_->GetZDoc();
  float value = 0.0f;
  if (ievalreal(doc, view_->GetZView(), expression, &value) != 0) return value;
  const float length = icalclinelength(doc, measureview(view_), codes);
  return inches_ ? length / 25.4f : length;
}

void CMaterialDlg::FillMaterialInfo(CKMView* view) {
  // A null argument keeps the present view instead of clearing it.
  if (view != nullptr) view_ = view;
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  zview_tag* zview = view_->GetZView();
  // Must be set before the first measure() call, which reads it in its fallback. A scale of
  // exactly 1 means mm.
  inches_ = view_->GetUnitScale() > 1.005f;
  const std::string lengthunit = inches_ ? " in." : " mm";
  const std::string areaunit = inches_ ? " sq.in." : " sq.cm";

  cut_ = measure("LENTYPE(1)", "1");
  crease_ = measure("LENTYPE(2)+LENTYPE(223)", "2");
  all_ = measure("#LENRULE", kRuleCodes);
  selected_ = CCadViewContext(view_).GetSelectedLength();
  setdlgitemtext(kAllValue, FormatLengthForUnits(all_, -1) + lengthunit);
  setdlgitemtext(kSelectedValue, FormatLengthForUnits(selected_, -1) + lengthunit);

  const int item = igetnprintitems(doc) > 0 ? igetcurrentprintitemid(doc) : 0;
  float area = 0.0f, netarea = 0.0f;
  icalcareah(doc, measureview(view_), item, &area, &netarea, nullptr);
  // The core's areas are in square mm: 64516 becomes 100 sq.in. with 645.16 (25.4 squared), or
  // 645.16 sq.cm with 100.
  const float unit = inches_ ? 645.16f : 100.0f;
  area_ = area / unit;
  netarea_ = netarea / unit;
  // The absolute value keeps the hole area from going negative, whichever of the two areas is
  // larger.
  holes_ = std::fabs(area_ - netarea_);
  char text[64];
  const auto showarea = [&](uint32_t id, float value) {
    std::snprintf(text, sizeof text, "%.2f", value);
    setdlgitemtext(id, text + areaunit);
  };
  showarea(kAreaValue, area_);
  showarea(kNetAreaValue, netarea_);
  showarea(kHoleValue, holes_);

  float waste = 0.0f, netwaste = 0.0f;
  // Both figures must come from the core. If either evaluation fails, both are worked out from the
  // extent, so the two are not a mix of methods.
  if (ievalreal(doc, zview, "#WASTEBLK", &waste) != 0 && ievalreal(doc, zview, "#WASTEHBLK", &netwaste) != 0) {
    waste_ = waste;
    netwaste_ = netwaste;
  } else {
    zsize_tag extent{};
    icalcextent(doc, zview, kRuleCodes, &extent);
    // The divisor brings the extent from mm into the unit of area_: 200 by 100 mm becomes 20 by
    // 10, a box of 200 sq.cm, and an area_ of 150 then means 25 percent waste.
    const float d = inches_ ? 25.4f : 10.0f;
    const float box = (extent.ymax / d - extent.ymin / d) * (extent.xmax / d - extent.xmin / d);
    // An empty design has no extent to waste.
    waste_ = box != 0.0f ? 100.0f - area_ / box * 100.0f : 0.0f;
    netwaste_ = box != 0.0f ? 100.0f - netarea_ / box * 100.0f : 0.0f;
  }
  std::snprintf(text, sizeof text, "%.2f %c ", waste_, '%');
  setdlgitemtext(kWasteValue, text);
  std::snprintf(text, sizeof text, "%.2f %c ", netwaste_, '%');
  setdlgitemtext(kNetWasteValue, text);

  QTreeWidget* list = listof(this);
  if (list == nullptr) return;
  list->clear();
  const int types = iinitlinetypelegend(doc, zview, 2);
  // Legend entries are numbered from 1. One without a name gets no row, so row numbers need not
  // follow i.
  for (int i = 1; i <= types; ++i) {
    char name[160] = {};
    if (igetltlegendname(doc, zview, i, 2, name) == 0 || name[0] == '\0') continue;
    float length = 0.0f;
    igetltlegendlen(doc, zview, i, 2, &length);
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, QString::fromStdString(TranslateRuleTypeName(qb::toutf8(name))));
    row->setText(1, QString::fromStdString(FormatLengthForUnits(length, -1) + lengthunit));
  }
}

std::vector<std::pair<std::string, std::string>> CMaterialDlg::ListRows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  QTreeWidget* list = listof(this);
  for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i)
    rows.emplace_back(list->topLevelItem(i)->text(0).toStdString(), list->topLevelItem(i)->text(1).toStdString());
  return rows;
}

intptr_t CMaterialDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // There is no return in this branch: the destroy message must still reach the base class at the
  // end. The place is taken before storing, so that the file gets the latest one.
  if (message == qb::kMsgDestroy) {
    // The window's last place and visibility, for the next session.
    CRuleLengthDlgSetting* place = setting();
    RememberPlace();
    StoreRuleLengthSetting(place);
  }
  if (message == qb::kMsgShowWindow) {
    setting()->SetNumber("DlgVisible", 1);
    const intptr_t r = qb::desk::Dialog::windowproc(message, wparam, lparam);
    if (wparam != 0) EnsureWindowOnMonitor(this);
    return r;
  }
  if (message == qb::kMsgDisplayChange) EnsureWindowOnMonitor(this);
  // Where the user moves it is where it opens again, however it was closed.
  if (message == qb::kMsgMove && isvisible()) {
    const intptr_t r = qb::desk::Dialog::windowproc(message, wparam, lparam);
    RememberPlace();
    return r;
  }
  if (message == qb::kMsgClose) {
    // Closed, the window is hidden, not destroyed: the frame shows it again.
    showwindow(qb::kShowHide);
    // Must come after the hide: the show-window branch writes 1 without looking at wparam, so a
    // hide passing through it would undo this 0.
    setting()->SetNumber("DlgVisible", 0);
    return 0;
  }
  if (message == qb::kMsgCommand && (wparam & 0xFFFF) == kRefresh) {
    FillMaterialInfo(view_);
    Usage::Recorder::Instance().AddRecord("UPDATEMATERIAL", "");
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
