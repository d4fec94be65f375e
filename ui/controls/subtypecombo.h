// The combo of rule subtypes: 0 and every subtype the catalogues name (the
// user's name before the installation's), and free typing of a number.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"

class CSubtypeCatalog;

class CSubtypeComboBox : public qb::desk::ComboBox {
 public:
  CSubtypeComboBox();
  ~CSubtypeComboBox() override;
  // Lists the subtypes of the user and system catalogues as stored (a
  // system catalogue that does not load is told once, its names missing).
  void Fill();
  // The same from catalogues given (either may be null).
  void Fill(const CSubtypeCatalog* user, const CSubtypeCatalog* system);
  // The selected entry's number, else the typed one.
  int CurrentNumber() const;
  // The number of entry index, of the edit field's text for -1 (0 for a
  // text that is no number).
  int NumberOf(int index) const;
  // A number above 100 is told (24153) and refused, the focus back here.
  bool CheckRange();
  bool SelectNumber(int number);
  int SelectIndex(int index);
  // The entry typed taken when the combo loses the focus; true when one
  // was taken (the owner is then told, message 1166).
  bool OnKillFocus();
  // A lost focus is handled here (OnKillFocus), not told to the parent.
  intptr_t defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // Numbers without a name get an entry of their own when typed (the
  // geometry page's combo).
  void SetAddUnnamed(bool on) { addunnamed_ = on; }
  int RememberedIndex() const { return remembered_; }
  static std::string EntryText(int number, const std::string& name);

 private:
  void notify();
  CSubtypeCatalog* user_;
  CSubtypeCatalog* system_;
  int remembered_ = -1;
  bool addunnamed_ = false;
};
