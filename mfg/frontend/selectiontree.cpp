/*
 * Mirrors an options table into a Qt tree widget and turns tree items back into table rows. Fill
 * walks the table and stores a row pointer in each item; lookups by name and Selected read that
 * pointer to tell rows from plain branches. Attach must have found the widget before the other
 * calls can do anything. While filling_ is set, the handler for a changed current item does
 * nothing, so changes made by this class neither call onselect nor overwrite the remembered name
 * by themselves.
 */
#include "mfg/frontend/selectiontree.h"

#include <QTreeWidget>
#include <map>

#include "defaults/defaults.h"
#include "platform/qt/dialog.h"

namespace {

constexpr int kRowRole = Qt::UserRole + 1;

// The set chosen last in each kind of table, for the next run.
std::map<std::string, std::string>& remembered() {
  static std::map<std::string, std::string> names;
  return names;
}

void addrows(CDefaultContainer* table, QTreeWidget* tree, QTreeWidgetItem* parent) {
  for (CDefault* child : table->Children()) {
    auto* row = dynamic_cast<CTableData*>(child);
    auto* nested = dynamic_cast<CTableDefaults*>(child);
    // A child that is neither a row nor a table is left out, with anything below it.
    if (row == nullptr && nested == nullptr) continue;
    const QString label = QString::fromStdString(child->GetKeyName());
    QTreeWidgetItem* item = parent != nullptr ? new QTreeWidgetItem(parent, QStringList{label})
                                              : new QTreeWidgetItem(tree, QStringList{label});
    // Null for a nested table that is no row itself. The tree only borrows the pointer, so the
    // table's rows must outlive the items. Selected casts back to the same CTableData type stored
    // here.
    item->setData(0, kRowRole, QVariant::fromValue(static_cast<void*>(row)));
    if (nested != nullptr) addrows(nested, tree, item);
  }
}

QTreeWidgetItem* findnamed(QTreeWidget* tree, const QString& name) {
  // Walks from the top down, parents before children, so of several equal names the first one
  // shown wins.
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
    if ((*it)->data(0, kRowRole).value<void*>() != nullptr && (*it)->text(0).compare(name, Qt::CaseInsensitive) == 0)
      return *it;
  return nullptr;
}

}  // namespace

void CShowSelectionTree::ForgetSelections() { remembered().clear(); }

std::string CShowSelectionTree::RowName(const std::string& key) {
  // "Sets\Wood\Std" gives "Std"; a key that ends in a backslash gives an empty name.
  const size_t slash = key.find_last_of('\\');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

bool CShowSelectionTree::Attach(qb::desk::Dialog& dialog, uint32_t id) {
  qb::desk::Window* w = dialog.getdlgitem(id);
  tree_ = w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
  id_ = id;
  if (tree_ == nullptr) return false;
  tree_->setHeaderHidden(true);
  QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
    if (filling_) return;
    remember();
    if (onselect) onselect(true);
  });
  QObject::connect(tree_, &QTreeWidget::itemClicked, tree_, [this](QTreeWidgetItem*, int) {
    if (onclick) onclick();
  });
  return true;
}

bool CShowSelectionTree::Fill(CTableDefaults* table, int source, int flags) {
  table_ = table;
  if (tree_ == nullptr || table == nullptr) return false;
  bool ok = true;
  if ((flags & 8) == 0) ok = table->Load(source, (flags & 0x10) != 0 ? 0 : 1) == 0;
  // Raised before clear(), which can already change the current item.
  filling_ = true;
  tree_->clear();
  addrows(table, tree_, nullptr);
  tree_->expandAll();
  if ((flags & 0x20) == 0) {
    auto it = remembered().find(table->ClassName());
    if (it != remembered().end()) {
      if (QTreeWidgetItem* item = findnamed(tree_, QString::fromStdString(it->second))) tree_->setCurrentItem(item);
    }
  }
  filling_ = false;
  return ok;
}

void CShowSelectionTree::remember() {
  if (table_ == nullptr) return;
  // With a branch or nothing chosen, the name remembered earlier stays.
  if (CTableData* row = Selected()) remembered()[table_->ClassName()] = row->GetKeyName();
}

bool CShowSelectionTree::SelectByName(const std::string& name) {
  if (tree_ == nullptr) return false;
  QTreeWidgetItem* item = name.empty() ? nullptr : findnamed(tree_, QString::fromStdString(RowName(name)));
  filling_ = true;
  if (item == nullptr) {
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();
    filling_ = false;
    return false;
  }
  tree_->setCurrentItem(item);
  item->setSelected(true);
  tree_->scrollToItem(item);
  filling_ = false;
  // The handler was muted above, so the choice is remembered here; onselect is not called.
  remember();
  return true;
}

void CShowSelectionTree::ClearSelection() {
  if (tree_ == nullptr) return;
  filling_ = true;
  tree_->setCurrentItem(nullptr);
  tree_->clearSelection();
  filling_ = false;
}

CTableData* CShowSelectionTree::Selected() const {
  if (tree_ == nullptr || tree_->currentItem() == nullptr) return nullptr;
  return static_cast<CTableData*>(tree_->currentItem()->data(0, kRowRole).value<void*>());
}

bool CShowSelectionTree::HasItems() const { return tree_ != nullptr && tree_->topLevelItemCount() > 0; }
