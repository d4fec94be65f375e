// The dialogs of the layer rules: the current layer does not suit the line
// type about to be drawn (CLayerWarningDlg), the layers that do suit it
// (CLayerSelectDlg, whose rows of locked layers cannot be chosen), and
// layers of the selection that do not suit a line type the selection is to
// get (CLinetypeWarningDlg).
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/ownerlists.h"

class CKMView;
namespace qb::desk {
class ListBox;
}

class CLayerWarningDlg : public qb::desk::Dialog {
 public:
  // suggested: the line type offered instead, -1 for none.
  CLayerWarningDlg(CKMView* view, int linetype, int suggested, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;

  // 0 choose another layer, 1 go on on this layer, 2 take the suggested
  // line type.
  int Choice() const { return choice_; }
  void SetChoice(int choice);
  bool NoMoreWarnings() const { return nomore_ != 0; }
  void SetNoMoreWarnings(bool on);
  bool SuggestionShown() const;

 private:
  void store();

  int choice_ = 0;
  int nomore_ = 0;
  int linetype_;
  int suggested_;
  bool suggestion_ = false;
  CKMView* view_;
};

class CLinetypeWarningDlg : public qb::desk::Dialog {
 public:
  CLinetypeWarningDlg(CKMView* view, int linetype, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  // 1 when "do not warn again" was ticked, else the dialog's answer.
  int RunModal(qb::desk::Window* parent = nullptr);
  void SetNoMoreWarnings(bool on);

 private:
  void store();

  int nomore_ = 0;
  int linetype_;
  int mode_ = 1;
  CKMView* view_;
};

// A list whose rows can be disabled: disabled rows carry a note and are
// never selected by click or arrow key.
class CEnableItemListBox : public qb::desk::OwnerDrawListBox {
 public:
  // Rows are this high, in the parent's font at the regular weight.
  static constexpr int kRowHeight = 14;
  // Takes over the template's list and draws its rows from then on.
  bool Attach(uint32_t id, qb::desk::Window* parent);
  int AddItem(const std::string& text, bool enabled);
  bool GetCurSelEnabled() const;
  bool IsEnabled(int row) const;
  int Count() const { return static_cast<int>(enabled_.size()); }
  int GetCurSel() const;
  void SetCurSel(int row);
  // Arrow keys move to the nearest enabled row in their direction.
  void KeyDown(int key);
  // A click on a row selects it, or keeps the row before when it is
  // disabled.
  void Click(int row);
  // The list moved its selection itself: back to the row before when the
  // new one is disabled.
  void SelectionChanged();
  std::string Text(int row) const;
  // A disabled row is greyed and never shows as selected.
  void drawitem(qb::desk::listdrawitem& item) override;
  // Keys and the mouse over the list, as the rules for disabled rows say.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // A press (kind 0), release (1) or move (2) of the left button over the
  // rows, at a point of the rows' area; true when the list must not see it.
  bool Mouse(int kind, qb::winpoint p, bool leftheld);
  // Where the last click on a row was (the rows' area coordinates).
  qb::winpoint LastClick() const { return click_; }

 private:
  // The row under a point of the rows' area, -1 for none.
  int rowat(qb::winpoint p) const;
  void tellparent();
  qb::desk::ListBox* list_ = nullptr;
  qb::winpoint click_{0, 0};
  std::vector<unsigned char> enabled_;
  int saved_ = -1;
};

class CLayerSelectDlg : public qb::desk::Dialog {
 public:
  explicit CLayerSelectDlg(CKMView* view, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void SetAutomatic(bool on) { automatic_ = on; }
  CEnableItemListBox& List() { return list_; }
  // The layers of the rows, in list order.
  const std::vector<int>& RowLayers() const { return rows_; }
  bool UseEnabled() const;
  // "确定": the selected row's layer made current and shown.
  void UseSelected();
  // "创建新的": a new layer of a class that takes the line type.
  void CreateNew();
  const std::string& Prompt() const { return prompt_; }

 private:
  void fill();
  void updatebuttons();

  CEnableItemListBox list_;
  CKMView* view_;
  int layersbefore_ = 0;
  bool automatic_ = false;
  int linetype_ = 1;
  std::string prompt_;
  std::vector<int> rows_;
};
