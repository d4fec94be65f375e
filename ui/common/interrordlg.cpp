#include "ui/common/interrordlg.h"

#include <utility>

#include "platform/base/resources.h"

namespace {
constexpr uint32_t kErrorField = 3030;
constexpr uint32_t kCommandField = 3032;
}  // namespace

CIntErrorDlg::CIntErrorDlg(std::string error, std::string command)
    : qb::desk::Dialog(614), error_(std::move(error)), command_(std::move(command)) {}

bool CIntErrorDlg::oninitdialog() {
  // A locked layer is the one failure users meet often: it gets words.
  if (error_ == "LALOCK") error_ = std::string(qb::res::string(24570));
  setdlgitemtext(kErrorField, error_);
  setdlgitemtext(kCommandField, command_);
  return qb::desk::Dialog::oninitdialog();
}
