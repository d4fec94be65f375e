/*
 * Shows rule types or nested special rules in a Qt tree and gives back the text of the chosen one.
 * Fill rebuilds the tree and connects its selection signal on the first call; branches are marked
 * so that they never count as a choice. filling_ mutes onselect while the code itself clears or
 * rebuilds the tree.
 */
#include "ui/controls/linetypetree.h"

#include <QTreeWidget>

#include "app/appservices.h"
#include "app/kmapp.h"
#include "defaults/catalogue/specialrules.h"

namespace {

// Branches carry no rule: their items are marked so that choosing them
// names nothing.
constexpr int kBranchRole = Qt::UserRole;

// Parents come before their children, and branches are included. A null tree gives an empty list,
// so SelectByText can use tree() freely inside its loop.
std::vector<QTreeWidgetItem*> items(QTreeWidget* t) {
  std::vector<QTreeWidgetItem*> out;
  if (t == nullptr) return out;
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) out.push_back(*it);
  return out;
}

}  // namespace

QTreeWidget* CLineTypeTreeCtrl::tree() const { return qobject_cast<QTreeWidget*>(widget()); }

// A null parent means the top level. Each nested table becomes a branch and is walked in turn;
// children of other kinds are skipped. The caller must have checked tree(), and Qt's tree owns the
// new items.
void CLineTypeTreeCtrl::addrows(QTreeWidgetItem* parent, CDefaultContainer* table) {
  for (CDefault* d : table->Children()) {
    if (auto* row = dynamic_cast<CSpecialRuleTableItem*>(d)) {
      auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree());
      item->setText(0, QString::fromStdString(row->GetLabel()));
    } else if (auto* nested = dynamic_cast<CSpecialRuleTable*>(d)) {
      auto* branch = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree());
      branch->setText(0, QString::fromStdString(nested->GetDisplayName()));
      branch->setData(0, kBranchRole, true);
      addrows(branch, nested);
      branch->setExpanded(true);
    }
  }
}

void CLineTypeTreeCtrl::Fill(int kind, CDefaultContainer* table, CKMView* view) {
  (void)view;
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  // Connected once only, as a second connection would call onselect twice for each choice.
  if (!connected_) {
    t->setHeaderHidden(true);
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
      if (!filling_ && onselect) onselect();
    });
    connected_ = true;
  }
  // Raised before clear(), since both clearing and resetting the current item can signal a change.
  filling_ = true;
  t->clear();
  if (kind == kRuleTypes) {
    t->setRootIsDecorated(false);
    if (CCadApp* app = GetCadApp())
      for (const std::string& name : app->LineTypeNames())
        if (!name.empty()) new QTreeWidgetItem(t, QStringList{QString::fromStdString(name)});
  } else if (table != nullptr) {
    addrows(nullptr, table);
    // Branch marks only where there are branches.
    bool branches = false;
    for (int k = 0; k < t->topLevelItemCount(); ++k) branches = branches || t->topLevelItem(k)->childCount() > 0;
    t->setRootIsDecorated(branches);
  }
  t->setCurrentItem(nullptr);
  filling_ = false;
}

// The current item need not be selected in Qt, so both are required.
std::string CLineTypeTreeCtrl::GetSelectedText() const {
  QTreeWidget* t = tree();
  QTreeWidgetItem* item = t != nullptr ? t->currentItem() : nullptr;
  if (item == nullptr || !item->isSelected() || item->data(0, kBranchRole).toBool()) return std::string();
  return item->text(0).toStdString();
}

// filling_ is not raised here, so a change of current item reaches onselect, unlike in
// ClearSelection.
bool CLineTypeTreeCtrl::SelectByText(const std::string& text) {
  const QString wanted = QString::fromStdString(text);
  for (QTreeWidgetItem* item : items(tree()))
    if (!item->data(0, kBranchRole).toBool() && item->text(0) == wanted) {
      tree()->setCurrentItem(item);
      item->setSelected(true);
      return true;
    }
  return false;
}

void CLineTypeTreeCtrl::ClearSelection() {
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  filling_ = true;
  t->clearSelection();
  t->setCurrentItem(nullptr);
  filling_ = false;
}

// Branches are counted along with the rules.
int CLineTypeTreeCtrl::Count() const { return static_cast<int>(items(tree()).size()); }
