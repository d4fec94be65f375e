// A tree of rule types to choose one from: kind 1 the program's rule types
// by name, kind 2 the special rules of a special-rule catalogue (its nested
// tables as branches). The owner hears of each choice made by the user.
#pragma once

#include <functional>
#include <string>

#include "platform/qt/window.h"

class CDefaultContainer;
class CKMView;
class QTreeWidget;
class QTreeWidgetItem;

class CLineTypeTreeCtrl : public qb::desk::Window {
 public:
  static constexpr int kRuleTypes = 1;
  static constexpr int kSpecialRules = 2;
  QTreeWidget* tree() const;
  // The table stays the caller's; it is read only while filling.
  void Fill(int kind, CDefaultContainer* table, CKMView* view);
  // The selected item's text; empty without one or for a branch.
  std::string GetSelectedText() const;
  // The first item of that text selected; false (selection kept) when none.
  bool SelectByText(const std::string& text);
  // No item selected; the owner is not told.
  void ClearSelection();
  int Count() const;
  // Called after the user (or a test) selects an item.
  std::function<void()> onselect;

 private:
  void addrows(QTreeWidgetItem* parent, CDefaultContainer* table);
  bool connected_ = false;
  bool filling_ = false;
};
