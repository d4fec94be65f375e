// The hatch catalogue as a tree: the catalogue's name over its rows, each
// row a complete hatch by its label. The parent hears of a new selection
// (kMsgHatchCatalogSelChanged, lparam the tree's id). The lookup of the
// row that matches a hatch record walks the tree in display order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/window.h"
#include "ui/props/hatchprops.h"

class CHatchCatalog;
class CHatchCatalogData;
class QTreeWidget;
class QTreeWidgetItem;

constexpr uint32_t kMsgHatchCatalogSelChanged = 1147;

class CHatchCatTableTreeCtrl : public qb::desk::Window {
 public:
  CHatchCatTableTreeCtrl();
  ~CHatchCatTableTreeCtrl() override;
  QTreeWidget* tree() const;

  // Loads the table from the system and then the user options files (with
  // load) and shows its rows; the table stays the caller's. False without
  // a tree window or when the table does not load (the rows it has are
  // shown).
  bool Fill(CHatchCatalog* table, bool load = true);
  // Every item gone; the table is let go.
  void Clear();
  // The items in display order: the catalogue first, then its rows.
  std::vector<QTreeWidgetItem*> Items() const;
  // The row an item stands for; null for the catalogue's own item.
  CHatchCatalogData* GetItemContainer(QTreeWidgetItem* item) const;
  QTreeWidgetItem* GetSelectedItem() const;
  // Null clears the selection; the parent is not told.
  void SelectItem(QTreeWidgetItem* item);
  // The first item whose text is text; false when none.
  bool SelectByText(const std::string& text);

 private:
  void selectionchanged();
  CHatchCatalog* table_ = nullptr;
  bool connected_ = false;
  bool filling_ = false;
};

// The hatch of a catalogue row: factory values, then the row's group, its
// name the row's label. False for no row.
bool CatalogRowRecord(CHatchCatalogData* row, HatchProps* record);
// Selects the first row whose hatch equals the record (placement options
// compared only with options set): 1, else 0 with the selection left.
int SelectCatalogEntry(const HatchProps* record, CHatchCatTableTreeCtrl* tree, int options);
