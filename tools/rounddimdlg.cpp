#include "tools/rounddimdlg.h"

#include <memory>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/options.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/style/dimsettings.h"
#include "defaults/catalogue/designgroups.h"
#include "iface/designtools.h"
#include "korvid/context.h"
#include "iface/editing.h"
#include "iface/items.h"
#include "iface/overlays.h"
#include "iface/selectionrecords.h"
#include "iface/selectionqueries.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

QTreeWidget* listof(const qb::desk::Window* dialog) {
  qb::desk::Window* w = dialog->getdlgitem(1002);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}

// The selection text of the entries.
std::string textof(CKMView* view, zselitemref* refs) {
  if (view == nullptr || refs == nullptr) return std::string();
  zselection selection{1, refs};
  char buffer[1700] = {};
  igetseltext(view->GetZDoc(), view->GetZView(), &selection, buffer);
  clearmsg();
  return qb::toutf8(buffer);
}

}  // namespace

std::string ResetRoundedText(const std::string& items) {
  return "CHA " + items + " LEV 0 TO TEXT \"\" DIMROUND -1";
}

CWarningRoundDimDlg::CWarningRoundDimDlg(CKMView* view) : qb::desk::Dialog(626), view_(view) {}

CWarningRoundDimDlg::~CWarningRoundDimDlg() { freelists(); }

void CWarningRoundDimDlg::freelists() {
  if (rounded_ != nullptr) idelselitemlst(&rounded_);
  if (single_ != nullptr) idelselitemlst(&single_);
  rounded_ = single_ = nullptr;
  rows_.clear();
}

bool CWarningRoundDimDlg::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  freelists();
  if (view_ != nullptr && view_->GetZDoc() != nullptr) {
    zseldata record{};
    for (auto& f : record.kindflags) f = 1;
    icheckRoundedDims(view_->GetZDoc(), &record, &rounded_);
    idelseldata(&record);
    clearmsg();
    if (rounded_ != nullptr) single_ = igetsingleselitems(view_->GetZDoc(), 0, rounded_);
    clearmsg();
    zdoc_tag* olddoc = getcurdoc();
    setcurdoc(view_->GetZDoc());
    for (zselitemref* r = single_; r != nullptr; r = r->next) {
      if (r->ranges == nullptr) continue;
      char shown[160] = {}, actual[160] = {};
      igetDimensionText(r->env.node, r->ranges->from, false, shown);
      igetDimensionText(r->env.node, r->ranges->from, true, actual);
      rows_.push_back(row{r, qb::toutf8(shown), qb::toutf8(actual)});
    }
    clearmsg();
    setcurdoc(olddoc);
  }
  if (QTreeWidget* list = listof(this)) {
    list->setColumnCount(2);
    list->setHeaderLabels({QString::fromUtf8(res(24505).c_str()), QString::fromUtf8(res(24506).c_str())});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    int w = list->viewport()->width() - 2;
    // Rows that fill the list bring a vertical scroll bar: leave it room.
    const int rowheight = QFontMetrics(list->font()).height() + 3;
    if (static_cast<int>(rows_.size()) * rowheight >= list->viewport()->height()) w -= 20;
    list->setColumnWidth(0, w / 3 * 2);
    list->setColumnWidth(1, w / 3);
    for (const row& r : rows_)
      new QTreeWidgetItem(list, {QString::fromUtf8(r.shown.c_str()), QString::fromUtf8(r.actual.c_str())});
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, list, [this, list] {
      std::vector<int> picked;
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) picked.push_back(i);
      SelectRows(picked);
    });
    if (list->topLevelItemCount() > 0) list->topLevelItem(0)->setSelected(true);
  }
  return true;
}

std::string CWarningRoundDimDlg::RowText(int r, int column) const {
  if (r < 0 || r >= Count()) return std::string();
  return column == 0 ? rows_[static_cast<size_t>(r)].shown : rows_[static_cast<size_t>(r)].actual;
}

void CWarningRoundDimDlg::SelectRows(const std::vector<int>& picked) {
  if (view_ == nullptr) return;
  CViewSelection* selection = view_->GetViewSelection();
  if (!selection->IsEmpty()) selection->Clear(true);
  std::string text;
  for (int r : picked) {
    if (r < 0 || r >= Count()) continue;
    zselitemref* ref = rows_[static_cast<size_t>(r)].ref;
    zselitemref* next = ref->next;
    ref->next = nullptr;
    const std::string one = textof(view_, ref);
    ref->next = next;
    if (!one.empty()) text += (text.empty() ? "" : " ") + one;
  }
  if (text.empty()) return;
  selection->SetKind(1);
  selection->SelectByText(text, true);
}

void CWarningRoundDimDlg::ResetSelected() {
  if (view_ == nullptr || view_->GetViewSelection()->IsEmpty()) return;
  std::string items;
  view_->GetViewSelection()->GetText(&items);
  if (!items.empty()) view_->GetGeometryMgr()->Execute(ResetRoundedText(items), false, false, nullptr, true);
}

void CWarningRoundDimDlg::ResetAll() {
  const std::string items = textof(view_, rounded_);
  if (view_ != nullptr && !items.empty())
    view_->GetGeometryMgr()->Execute(ResetRoundedText(items), false, false, nullptr, true);
}

bool CWarningRoundDimDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (id == 1004) return ResetSelected(), true;
  if (id == 1198) return ResetAll(), true;
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void CWarningRoundDimDlg::onok() {
  if (view_ != nullptr) view_->GetViewSelection()->Clear(true);
  freelists();
  qb::desk::Dialog::onok();
}

void CWarningRoundDimDlg::oncancel() {
  if (view_ != nullptr) view_->GetViewSelection()->Clear(true);
  freelists();
  qb::desk::Dialog::oncancel();
}

void WarnRoundedDimensions(CKMView* view) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  CDimensionFormatDefaults group(nullptr, "");
  // The installation's choice holds until the user makes one.
  if (group.Load(kOptionSystemThenUser) != 0) {
    if (CCadApp* app = GetCadApp()) app->GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), 0, qb::kNoWindow);
  }
  if (!group.GetBool("WarningRoundDim")) return;
  const int n = icheckRoundedDims(view->GetZDoc(), nullptr, nullptr);
  clearmsg();
  if (n <= 0) return;
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), false);
  if (CKMDoc* doc = view->GetDocument()) doc->updateallviews(nullptr);
  CWarningRoundDimDlg dialog(view);
  dialog.domodal(view);
  // The resets may change what the design holds: the view's display
  // filter takes the kinds it now uses over its layers.
  if (view->GetZView() != nullptr) {
    auto layers = std::make_unique<zoverlayuse>();
    igetoverlaysused(view->GetZDoc(), view->GetZView(), layers.get());
    auto attrs = std::make_unique<zattrsrecord>();
    zselkeywords keywords{};
    igetattrsused(view->GetZDoc(), view->GetZView(), layers.get(), 0xFFE0, attrs.get(), keywords.kindflags);
    char text[kFilterTextSize] = {};
    itextseldata(view->GetZDoc(), view->GetZView(), nullptr, text);
    isetseldata(view->GetZDoc(), view->GetZView(), &keywords, nullptr, text, &view->GetZView()->viewfilter, 1);
    clearmsg();
  }
  view->Invalidate(false);
}
