// The rule-type list of the geometry page as a list box that draws its own
// rows: each row keeps its rule-type entry (code, attribute word, name) and
// shows the name as the user reads it, highlighted when selected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/ownerlists.h"

class CLineTypeSetListBox : public qb::desk::OwnerDrawListBox {
 public:
  struct Entry {
    int code = -1;            // the rule type; 0xFFFF or more counts as none
    uint32_t attributes = 0;  // the attribute word, kept for the caller
    std::string name;         // as the core names it (UTF-8)
  };
  // Codes from here on stand for no rule type.
  static constexpr int kNoCode = 0xFFFF;

  CLineTypeSetListBox() = default;
  ~CLineTypeSetListBox() override;
  CLineTypeSetListBox(const CLineTypeSetListBox&) = delete;
  CLineTypeSetListBox& operator=(const CLineTypeSetListBox&) = delete;

  // A row showing text with its entry; the row's index, -1 when the list
  // has no window.
  int AddEntry(const std::string& text, int code, uint32_t attributes, const std::string& name);
  int InsertEntry(int index, const std::string& text, int code, uint32_t attributes, const std::string& name);
  // Empties the list and forgets its entries.
  void ResetContent();
  // The row's entry; null for a row without one.
  const Entry* EntryAt(int index) const;
  // The row's rule type, -1 without an entry or with no code.
  int CodeAt(int index) const;
  // The first row of that rule type; -1 when none.
  int FindCode(int code) const;

  void drawitem(qb::desk::listdrawitem& item) override;

 private:
  Entry* keep(int code, uint32_t attributes, const std::string& name);
  // The entries live as long as the list holds their rows.
  std::vector<std::unique_ptr<Entry>> entries_;
};
