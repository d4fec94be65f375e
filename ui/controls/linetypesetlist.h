// The rule-type list of the geometry page as a list box that draws its own
// rows: each row keeps its rule-type entry (code, attribute word, name) and
// shows the name as the user reads it, highlighted when selected.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/ownerlists.h"
#include "ui/controls/linetypectrl.h"

class CLineTypeSetListBox : public qb::desk::OwnerDrawListBox, public CLineTypeCtrl {
 public:
  // Codes from here on stand for no rule type.
  static constexpr int kNoCode = 0xFFFF;

  CLineTypeSetListBox() = default;
  ~CLineTypeSetListBox() override;

  // A row showing text with its entry (the attribute word is the entry's
  // pointage); the row's index, -1 when the list has no window.
  int AddEntry(const std::string& text, int code, uint32_t attributes, const std::string& name);
  int InsertEntry(int index, const std::string& text, int code, uint32_t attributes, const std::string& name);
  // Empties the list and forgets its entries.
  void ResetContent() { ResetEntries(); }
  // The row's rule type, -1 without an entry or with no code.
  int CodeAt(int index) const;
  // The first row of that rule type; -1 when none.
  int FindCode(int code) const;

  void drawitem(qb::desk::listdrawitem& item) override;

  // ---- the rule-type list's primitives: the list box's own
  int AddString(const std::string& text) override { return addstring(text); }
  int InsertString(int index, const std::string& text) override { return insertstring(index, text); }
  void DeleteString(int index) override;
  void ResetList() override { resetcontent(); }
  void SetItemPointer(int index, CLineTypeEntry* entry) override;
  CLineTypeEntry* GetItemPointer(int index) const override;
  int GetCount() const override { return getcount(); }
  int GetCurSel() const override { return getcursel(); }
  void SetCurSel(int index) override { setcursel(index); }
  std::string GetText(int index) const override { return gettext(index); }
  // Refilled for a view: the fill alone.
  void AttachView(CKMView* view) override { FillTypes(view); }

 private:
  int keep(int at, int code, uint32_t attributes, const std::string& name);
};
