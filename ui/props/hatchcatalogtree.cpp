/*
 * Shows a hatch catalogue in a Qt tree and finds the catalogue row that equals a given hatch. Fill
 * stores each row's table index in its item, and GetItemContainer uses that index to get from an
 * item back to its row. Fill, Clear and SelectItem raise filling_ while they touch the tree, so
 * selectionchanged passes on only changes made outside them. SelectCatalogEntry walks the items,
 * builds a record from each row and selects the first match.
 */
#include "ui/props/hatchcatalogtree.h"

#include <QTreeWidget>

#include "app/designsettings.h"
#include "app/options.h"
#include "core/lang/message.h"
#include "defaults/catalogue/catalogs.h"
#include "defaults/catalogue/designsets.h"
#include "iface/plotstyles.h"

namespace {

constexpr int kRowRole = Qt::UserRole;

}  // namespace

CHatchCatTableTreeCtrl::CHatchCatTableTreeCtrl() = default;

CHatchCatTableTreeCtrl::~CHatchCatTableTreeCtrl() = default;

QTreeWidget* CHatchCatTableTreeCtrl::tree() const { return qobject_cast<QTreeWidget*>(widget()); }

bool CHatchCatTableTreeCtrl::Fill(CHatchCatalog* table, bool load) {
  QTreeWidget* t = tree();
  if (t == nullptr || table == nullptr) return false;
  if (!connected_) {
    t->setHeaderHidden(true);
    QObject::connect(t, &QTreeWidget::currentItemChanged, t,
                     [this](QTreeWidgetItem*, QTreeWidgetItem*) { selectionchanged(); });
    connected_ = true;
  }
  // Clear also drops table_, so the new table can only be stored after it.
  Clear();
  table_ = table;
  // A failed load does not stop the fill; it only turns the result false. Without load the result
  // is true.
  const bool loaded = !load || table->Load(kOptionSystemThenUser) == 0;
  filling_ = true;
  auto* top = new QTreeWidgetItem(t);
  top->setText(0, QString::fromStdString(table->GetDisplayName()));
  top->setData(0, kRowRole, -1);
  for (size_t k = 0; k < table->Count(); ++k) {
    auto* row = dynamic_cast<CHatchCatalogData*>(table->Child(k));
    // A skipped child still uses up its index: with rows at 0 and 2 the items hold 0 and 2, which
    // keeps table_->Child(k) right.
    if (row == nullptr) continue;
    auto* item = new QTreeWidgetItem(top);
    item->setText(0, QString::fromStdString(row->GetLabel()));
    item->setData(0, kRowRole, static_cast<int>(k));
  }
  top->setExpanded(true);
  // With no current item, the user's first pick is a change and reaches the parent.
  t->setCurrentItem(nullptr);
  filling_ = false;
  return loaded;
}

void CHatchCatTableTreeCtrl::Clear() {
  if (QTreeWidget* t = tree()) {
    filling_ = true;
    t->clear();
    filling_ = false;
  }
  table_ = nullptr;
}

std::vector<QTreeWidgetItem*> CHatchCatTableTreeCtrl::Items() const {
  std::vector<QTreeWidgetItem*> out;
  QTreeWidget* t = tree();
  if (t == nullptr) return out;
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) out.push_back(*it);
  return out;
}

CHatchCatalogData* CHatchCatTableTreeCtrl::GetItemContainer(QTreeWidgetItem* item) const {
  if (item == nullptr || table_ == nullptr) return nullptr;
  // The catalogue's own item holds -1 and so gives no row.
  const int k = item->data(0, kRowRole).toInt();
  return k >= 0 ? dynamic_cast<CHatchCatalogData*>(table_->Child(static_cast<size_t>(k))) : nullptr;
}

QTreeWidgetItem* CHatchCatTableTreeCtrl::GetSelectedItem() const {
  QTreeWidget* t = tree();
  return t != nullptr ? t->currentItem() : nullptr;
}

void CHatchCatTableTreeCtrl::SelectItem(QTreeWidgetItem* item) {
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  // The program's own choice is no pick of the user's: nothing is told.
  filling_ = true;
  t->setCurrentItem(item);
  if (item == nullptr) t->clearSelection();
  filling_ = false;
}

bool CHatchCatTableTreeCtrl::SelectByText(const std::string& text) {
  for (QTreeWidgetItem* item : Items())
    if (item->text(0).toStdString() == text) {
      SelectItem(item);
      return true;
    }
  return false;
}

void CHatchCatTableTreeCtrl::selectionchanged() {
  if (filling_) return;
  if (qb::desk::Window* p = parent()) p->sendmessage(kMsgHatchCatalogSelChanged, 0, static_cast<intptr_t>(dlgctrlid()));
}

bool CatalogRowRecord(CHatchCatalogData* row, HatchProps* record) {
  if (row == nullptr || record == nullptr) return false;
  auto* group = row->At<CHatchDefaults>(0);
  if (group == nullptr) return false;
  // The row's label is the hatch's name.
  group->SetText("Name", row->GetLabel());
  // The defaults must come before the group's values, or they would overwrite them.
  iinithatchpropdefaults(record);
  HatchGroupToRecord(*group, *record);
  return true;
}

int SelectCatalogEntry(const HatchProps* record, CHatchCatTableTreeCtrl* tree, int options) {
  if (record == nullptr || tree == nullptr) return 0;
  for (QTreeWidgetItem* item : tree->Items()) {
    HatchProps row{};
    // The catalogue's own item has no row and is passed over here.
    if (!CatalogRowRecord(tree->GetItemContainer(item), &row)) continue;
    if (isamehatchpropdefaults(&row, record, options) == 1) {
      tree->SelectItem(item);
      return 1;
    }
  }
  return 0;
}
