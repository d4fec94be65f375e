/*
 * Fills and runs two dialogs that delete parts of a sheet layout: print items of its embedded
 * designs, and its manual nests. Each builds rows_ in step with the visible list at the start, so
 * a list row number is also an index into rows_, and that entry names the object in the layout. In
 * the print item dialog a new selection updates the counts and the OK button. The deletions
 * themselves happen in onok, which works from the highest selected row down and then closes the
 * dialog.
 */
#include "ui/common/deleteprintitemsdlg.h"

#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "iface/itemmakers.h"
#include "iface/layoutnames.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "ui/common/util/filepaths.h"

namespace {
constexpr uint32_t kPrintItemsTemplate = 12095;
constexpr uint32_t kNestsTemplate = 12039;
constexpr uint32_t kList = 5001;
constexpr uint32_t kTotal = 5002;
constexpr uint32_t kSelected = 5003;
constexpr uint32_t kRemaining = 5004;
constexpr uint32_t kLimit = 5005;
constexpr uint32_t kNestList = 3400;
constexpr int kNestTextSize = 260;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// Null without the control or when its widget is of another kind; callers then do without the
// list.
QListWidget* listwidget(const qb::desk::Dialog* d) {
  qb::desk::Window* w = d->getdlgitem(kList);
  return w != nullptr ? qobject_cast<QListWidget*>(w->widget()) : nullptr;
}

QTreeWidget* nestwidget(const qb::desk::Dialog* d) {
  qb::desk::Window* w = d->getdlgitem(kNestList);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}

std::string designname(const zdoc_tag* doc) {
  // The length is bounded by the array, which may be full without a terminating zero.
  const std::string name(doc->docfilename, strnlen(doc->docfilename, sizeof doc->docfilename));
  std::string base;
  return MatchesDesignFileTypes(name, &base) ? base : name;
}

}  // namespace

// Starts from the number of selected rows and takes one off for each first item that meets the
// rule. With items 1 and 2 of one-up 1 in rows 0 and 1, and the same of one-up 2 in rows 2 and 3,
// selecting 0, 1 and 2 gives 2, because row 2 already belongs to the next one-up. Selecting 2 and
// 3 gives 1, because row 3 ends the list.
int CountSelectedPrintItems(const std::vector<PrintItemRow>& rows, const std::vector<int>& s) {
  const int n = static_cast<int>(s.size());
  const int last = static_cast<int>(rows.size()) - 1;
  int count = n;
  for (int k = 0; k < n; ++k) {
    if (s[k] < 0 || s[k] > last || rows[static_cast<size_t>(s[k])].id != 1) continue;
    for (int j = k; j < n; ++j) {
      if (s[j] == last) {
        --count;
        break;
      }
      if (s[j] != s[k] + (j - k)) break;
      if (rows[static_cast<size_t>(s[j])].oneup != rows[static_cast<size_t>(s[k])].oneup) {
        --count;
        break;
      }
    }
  }
  return count;
}

// ---------------------------------------------------------------- print items

CDeletePrintItemsDlg::CDeletePrintItemsDlg(zdoc_tag* layout, int limit, qb::desk::Window* parent)
    : qb::desk::Dialog(kPrintItemsTemplate), layout_(layout), limit_(limit) {
  (void)parent;
}

bool CDeletePrintItemsDlg::oninitdialog() {
  QListWidget* list = listwidget(this);
  const int oneups = layout_ != nullptr ? iLAYGetNum1Ups(layout_) : 0;
  for (int i = 1; i <= oneups; ++i) {
    zdoc_tag* design = iLAYGetEmbDocData(layout_, i);
    if (design == nullptr) continue;
    zprintitem* items = nullptr;
    igetprintitems(design, &items);
    const std::string name = designname(design);
    for (const zprintitem* p = items; p != nullptr; p = p->next) {
      const std::string item(p->name, strnlen(p->name, sizeof p->name));
      if (list != nullptr) list->addItem(QString::fromStdString(qb::toutf8(name + "/" + item)));
      // The one-up number and the id are kept, not the item itself, because the list is released
      // right after this loop.
      rows_.push_back({i, p->id});
    }
    idelpritem(&items);
  }
  clearmsg();
  total_ = remaining_ = static_cast<int>(rows_.size());
  selected_ = 0;
  // A limit of 0 or less hides the label and leaves the OK button alone.
  limitshown_ = limit_ >= 1;
  if (qb::desk::Window* label = getdlgitem(kLimit)) {
    if (!limitshown_) {
      label->showwindow(qb::kShowHide);
    } else {
      char text[64];
      // The resource has to be a printf format for one int; the result is cut after 63 characters.
      std::string format = str(24118);
      std::snprintf(text, sizeof text, format.c_str(), limit_);
      label->settext(text);
    }
  }
  // With a limit of 5 and 8 items, OK stays disabled until 3 count as taken away.
  if (limitshown_)
    if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) ok->enablewindow(limit_ >= remaining_);
  show();
  return true;
}

std::vector<std::string> CDeletePrintItemsDlg::RowTexts() const {
  std::vector<std::string> texts;
  if (QListWidget* list = listwidget(this))
    for (int r = 0; r < list->count(); ++r) texts.push_back(list->item(r)->text().toStdString());
  return texts;
}

void CDeletePrintItemsDlg::show() {
  setdlgitemtext(kTotal, std::to_string(total_));
  setdlgitemtext(kSelected, std::to_string(selected_));
  setdlgitemtext(kRemaining, std::to_string(remaining_));
}

// The walk from the top gives ascending rows, the order CountSelectedPrintItems needs.
std::vector<int> CDeletePrintItemsDlg::Selection() const {
  std::vector<int> rows;
  if (QListWidget* list = listwidget(this))
    for (int r = 0; r < list->count(); ++r)
      if (list->item(r)->isSelected()) rows.push_back(r);
  return rows;
}

// Replaces the earlier selection and ignores rows outside the list. The counts are refreshed
// directly, without relying on a notification from the list.
void CDeletePrintItemsDlg::SetSelection(const std::vector<int>& rows) {
  if (QListWidget* list = listwidget(this)) {
    list->clearSelection();
    for (int r : rows)
      if (r >= 0 && r < list->count()) list->item(r)->setSelected(true);
  }
  selectionchanged();
}

bool CDeletePrintItemsDlg::OkEnabled() const {
  const qb::desk::Window* ok = getdlgitem(qb::kAnswerOk);
  return ok != nullptr && ok->isenabled();
}

void CDeletePrintItemsDlg::selectionchanged() {
  selected_ = CountSelectedPrintItems(rows_, Selection());
  remaining_ = total_ - selected_;
  if (limit_ > 0)
    if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) ok->enablewindow(limit_ >= remaining_);
  show();
}

intptr_t CDeletePrintItemsDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The low word is the control's id and the high word its notification, as in Windows command
  // messages.
  if (message == qb::kMsgCommand && (wparam & 0xFFFF) == kList &&
      ((wparam >> 16) & 0xFFFF) == qb::kNotifyListSelChange) {
    selectionchanged();
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CDeletePrintItemsDlg::onok() {
  std::vector<int> selection = Selection();
  // Sorting through reverse iterators leaves the rows in descending order.
  std::sort(selection.rbegin(), selection.rend());
  for (int r : selection) {
    if (r < 0 || r >= static_cast<int>(rows_.size())) continue;
    const PrintItemRow& row = rows_[static_cast<size_t>(r)];
    zdoc_tag* design = iLAYGetEmbDocData(layout_, row.oneup);
    if (design == nullptr) continue;
    zprintitem* items = nullptr;
    // The list is fetched again for each row, so a later row of the same design works on what the
    // earlier one left.
    igetprintitems(design, &items);
    if (items == nullptr) continue;
    // Read before the removal, so the test below compares with the item that was current until
    // then.
    const int current = igetcurrentprintitemid(design);
    items = iremoveprintitemid(row.id, items);
    isetprintitems(design, items);
    // The current item gone: the first one left takes its place.
    if (row.id == current) isetcurrentprintitemid(design, items != nullptr ? items->id : 0);
    idelpritem(&items);
  }
  clearmsg();
  enddialog(qb::kAnswerOk);
}

// ---------------------------------------------------------------- nests

CILDeleteNestDlg::CILDeleteNestDlg(zdoc_tag* layout, qb::desk::Window* parent)
    : qb::desk::Dialog(kNestsTemplate), layout_(layout) {
  (void)parent;
}

bool CILDeleteNestDlg::oninitdialog() {
  QTreeWidget* list = nestwidget(this);
  if (list != nullptr) {
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels({QString::fromStdString(str(23555)), QString::fromStdString(str(23556))});
    list->setColumnWidth(0, list->width() / 2);
  }
  const int count = layout_ != nullptr ? iILgetnmannests(layout_) : 0;
  for (int n = 0; n < count; ++n) {
    char first[kNestTextSize] = {}, second[kNestTextSize] = {};
    // A nest without text gets no row, so row and nest numbers can differ: if nest 1 of 0 to 2 is
    // skipped, row 1 holds nest 2. That is why each row stores its nest number.
    if (iILgetmannesttext(layout_, n, first, second) != 1) continue;
    Row row{qb::toutf8(std::string(first, strnlen(first, sizeof first))),
            qb::toutf8(std::string(second, strnlen(second, sizeof second))), n};
    rows_.push_back(row);
    // The tree takes ownership of the new item.
    if (list != nullptr)
      list->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(row.first), QString::fromStdString(row.second)}));
  }
  clearmsg();
  if (list != nullptr && list->topLevelItemCount() > 0) {
    // The first row starts selected, so OK without another choice deletes that nest.
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
  }
  return true;
}

std::vector<int> CILDeleteNestDlg::Selection() const {
  std::vector<int> rows;
  if (QTreeWidget* list = nestwidget(this))
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      if (list->topLevelItem(r)->isSelected()) rows.push_back(r);
  return rows;
}

void CILDeleteNestDlg::SetSelection(const std::vector<int>& rows) {
  QTreeWidget* list = nestwidget(this);
  if (list == nullptr) return;
  list->clearSelection();
  for (int r : rows)
    if (r >= 0 && r < list->topLevelItemCount()) list->topLevelItem(r)->setSelected(true);
}

// From the highest row down, so the numbers of nests still to delete stay
// valid.
void CILDeleteNestDlg::onok() {
  std::vector<int> selection = Selection();
  // rows_ was filled with rising nest numbers, so descending rows are descending nests too.
  std::sort(selection.rbegin(), selection.rend());
  for (int r : selection)
    if (r >= 0 && r < static_cast<int>(rows_.size())) iILdeletemannest(layout_, rows_[static_cast<size_t>(r)].nest);
  clearmsg();
  enddialog(qb::kAnswerOk);
}
