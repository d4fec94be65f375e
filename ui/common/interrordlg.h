// The command error dialog: the core's short message above the command
// that failed, both read-only.
#pragma once

#include <string>

#include "platform/qt/dialog.h"

class CIntErrorDlg : public qb::desk::Dialog {
 public:
  CIntErrorDlg(std::string error, std::string command);
  bool oninitdialog() override;
  const std::string& ErrorText() const { return error_; }

 private:
  std::string error_;
  std::string command_;
};
