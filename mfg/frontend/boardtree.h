// The board hierarchy as a tree: folders and boards, a board labelled by
// its code and description. The parent window hears of every selection
// change and of a double click on a board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iface/dbrecords.h"
#include "platform/qt/window.h"

class QTreeWidget;
class QTreeWidgetItem;

// The entries are the database client's hierarchy records: boards
// (zidbboard) and folders (zidbboardfolder), told apart by the kind in
// their header.

constexpr uint32_t WM_BRDTREE_SELCHANGED = qb::kMsgUser + 123;  // the new item, the control's id
constexpr uint32_t WM_BRDTREE_DBLCLK = qb::kMsgUser + 108;      // the control's id, 0
constexpr uint32_t BOARDTREE_ID = 3004;

class CBRDTreeCtrl : public qb::desk::Window {
 public:
  CBRDTreeCtrl() = default;
  ~CBRDTreeCtrl() override;

  // A tree control child of parent in that rectangle (its client units).
  bool Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);
  QTreeWidget* tree() const;

  // The entries shown (not owned): boards and folders by their header.
  std::vector<void*> entries;

  void LoadBoardHierarchy();
  QTreeWidgetItem* InsertBoardEntry(void* entry, QTreeWidgetItem* parent);
  // The item of the folder with that key on that level, below item (null:
  // the root); null when there is none.
  QTreeWidgetItem* FindParentItem(QTreeWidgetItem* item, const char* key, int level) const;
  zidbboard* GetSelectedBoard() const;
  // Every item in walking order: children first, then the next sibling.
  QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* item) const;
  int SelectBoardByKey(int key);
  int SelectBoardByDescription(const std::string& text);
  int SelectStartupBoard();
  void SelectItem(QTreeWidgetItem* item);
  void ClearSelection();
  // A double click on an item's label, as the user makes it.
  void DoubleClicked(QTreeWidgetItem* item);

  static std::string Label(const void* entry);
  static bool IsBoard(const void* entry);

 private:
  static void* entryof(const QTreeWidgetItem* item);
  void selectionchanged();
  bool imagesmade_ = false;
};
