// "表格警告": the warnings of one menu table read, under a heading.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CTableWarn : public qb::desk::Dialog {
 public:
  CTableWarn(std::string heading, std::vector<std::string> warnings);
  bool oninitdialog() override;

 private:
  std::string heading_;
  std::vector<std::string> warnings_;
};

// The text of a file error cause 1 to 14 ("" for others).
std::string TableFileErrorText(int cause);
