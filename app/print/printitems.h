// The print items of a design: named choices of the layers shown together
// (one per printing unit, say). The editor picks an item, shows and toggles
// the layers it holds and renames it; OK makes it current.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/ownerlists.h"
#include "ui/props/layersdlg.h"

class CKMView;
struct zprintitem;

namespace qb::print {

// The layer positions (1-based, in overlay order) of a layer text: every
// word that reads as a whole number of at least 0.
std::vector<int> itemlayers(const std::string& text);
// The shown flag of every overlay (index) for the positions: position k
// from 1 to count + 1 shows the overlay at order position k - 1; others are
// ignored.
std::vector<bool> shownlayers(const std::vector<int>& positions, const std::vector<int>& order, int count);
// The layer text with position p taken out when it is there, else added.
std::string togglelayer(const std::string& text, int p);

}  // namespace qb::print

// The list of print items: each entry its name; the chosen one in the
// highlight colours with the chosen-item mark near its right edge.
class CPrintItemsListCtrl : public qb::desk::OwnerDrawListBox {
 public:
  static constexpr uint32_t kChosenIcon = 408;
  void drawitem(qb::desk::listdrawitem& item) override;
};

// The layers of a print item: the common layer list with its visibility
// column as the item's check, no lock column. A click on a row goes to the
// dialog (message 1169, wparam 1), which reads the row from ClickedRow() and
// flips the item's layer; the list only remembers that something changed.
class CLayerListPrItem : public CLayerListCtrl {
 public:
  CLayerListPrItem();
  int ButtonUp(int row, int x) override;
  // The arrows only move the row: the item's layers change by clicks.
  void MoveSelection(int row) override { SetCurSel(row); }
  int ClickedRow() const { return clicked_; }
  bool changed = false;

 private:
  int clicked_ = -1;
};

class CPrintItems : public qb::desk::Dialog {
 public:
  explicit CPrintItems(CKMView* view);
  ~CPrintItems() override;
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // What a user does: choose item k of the list, click layer entry k,
  // type a name.
  void ChooseItem(int k);
  void ClickLayer(int k);
  void Rename(const std::string& name);

  CPrintItemsListCtrl& ItemList() { return itemlist_; }
  CLayerListPrItem& LayerList() { return layerlist_; }
  int ItemCount() const;
  std::string ItemText(int k) const;
  int LayerCount() const { return static_cast<int>(entries_.size()); }
  bool LayerChecked(int k) const;
  // The chosen item's layer text.
  std::string ChosenLayers() const;

 private:
  zprintitem* chosen() const;
  void showlayers();
  // The chosen item's layer positions; the shown flag of each overlay from
  // them; the view's selection data from the flags.
  void ReadItemLayers();
  void MarkShownLayers();
  void ApplyShownLayers();
  // The overlay's position taken out of the chosen item's layer text, or
  // added to it; false when nothing changed.
  bool ToggleItemLayer(int overlay);
  // OK: the list back to the document, the chosen item current.
  void ChooseAndClose();

  void arrange();

  CKMView* view_;
  CPrintItemsListCtrl itemlist_;
  CLayerListPrItem layerlist_;
  zprintitem* items_ = nullptr;
  int current_ = -1;
  std::vector<int> order_;
  int count_ = 0;
  std::vector<int> positions_;
  std::vector<bool> shown_;
  struct entry {
    std::string name;
    int overlay = 0;
  };
  std::vector<entry> entries_;
  bool namechanged_ = false;
  bool filling_ = false;
};

// The name of a new print item, placed where it is asked to be.
class CPrintItemsCreate : public qb::desk::Dialog {
 public:
  CPrintItemsCreate();
  void SetPosition(int x, int y);
  bool oninitdialog() override;
  void onok() override;
  std::string name;

 private:
  bool placed_ = false;
  int x_ = 0, y_ = 0;
};
