// A tree of the named sets of an options table, shown in a tree item of a
// dialog: filled from the options store, a set chosen by its name, the
// chosen set remembered for the tree across runs.
#pragma once

#include <functional>
#include <string>

class CTableDefaults;
class CTableData;
class QTreeWidget;
class QTreeWidgetItem;

namespace qb::desk {
class Dialog;
}

class CShowSelectionTree {
 public:
  // Binds the dialog item (a tree) of that id.
  bool Attach(qb::desk::Dialog& dialog, uint32_t id);
  // Loads the table from the store (unless flags hold 8) with the source and
  // shows its rows, nested tables as branches; the remembered set is chosen
  // again. False when the load failed (the rows loaded are shown).
  bool Fill(CTableDefaults* table, int source = 7, int flags = 1);
  // Chooses the set of that name (a key path counts by its last part),
  // scrolled into view; false clears the choice.
  bool SelectByName(const std::string& name);
  void ClearSelection();
  CTableData* Selected() const;
  bool HasItems() const;
  // The user (or a test) changed the choice.
  std::function<void(bool bymouse)> onselect;
  // A click in the tree.
  std::function<void()> onclick;
  QTreeWidget* Widget() const { return tree_; }
  uint32_t Id() const { return id_; }

  // Forgets the sets remembered for every tree.
  static void ForgetSelections();
  // The name of a key path: its last part.
  static std::string RowName(const std::string& key);

 private:
  void remember();
  QTreeWidget* tree_ = nullptr;
  CTableDefaults* table_ = nullptr;
  uint32_t id_ = 0;
  bool filling_ = false;
};
