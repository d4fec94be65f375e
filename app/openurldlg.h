// The address dialog of File > Open by address: OK keeps the typed text.
#pragma once

#include <string>

#include "platform/qt/dialog.h"

class COpenURLDlg : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kTemplate = 12115;
  static constexpr uint32_t kAddressEdit = 1001;
  COpenURLDlg() : Dialog(kTemplate) {}
  void onok() override {
    address_ = getdlgitemtext(kAddressEdit);
    Dialog::onok();
  }
  const std::string& Address() const { return address_; }

 private:
  std::string address_;
};
