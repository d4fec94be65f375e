// The two questions asked before a special rule's definition changes: the
// warning that offers to change the definition or to make a new rule, and
// the name of a new rule.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CDefaultContainer;

class CChangeRuleDefWarnDlg : public qb::desk::Dialog {
 public:
  static constexpr int kMakeNewRule = 4788;
  // The hint on edge bands shows only with showhint.
  CChangeRuleDefWarnDlg(std::string name, bool showhint);
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  std::string name_;
  bool showhint_;
};

class CCustomNameDlg : public qb::desk::Dialog {
 public:
  // The proposed name (refused as it stands), the names the design uses,
  // the special-rule table (names in it are refused too; may be null),
  // and whether the explanation of why a name is asked shows.
  CCustomNameDlg(std::string proposed, CDefaultContainer* table, std::vector<std::string> inuse, bool explain);
  bool oninitdialog() override;
  void onok() override;
  // After OK: the name entered.
  std::string name;

 private:
  std::string proposed_;
  CDefaultContainer* table_;
  std::vector<std::string> inuse_;
  bool explain_;
};
