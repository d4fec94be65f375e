// The foreign attributes of a drawing being imported, given rule types by
// hand from the import dialog.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/exchange/importtuning.h"
#include "platform/qt/dialog.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Opening it makes every line of the drawing plain (rule type 0) and lists
// the drawing's attributes. The chosen attributes' lines take a typed rule
// type, or the chosen ones are kept and the lines of all the others are
// deleted (rule type 99). The count of sections the choice covers is shown.
// An attribute picked in the import dialog's preview starts chosen. Closed
// without a rule type given, the lines keep the rule types they had. Each
// row tells which entry of the chosen tuning the attribute matched.
class CImportAttrsDlg : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kTemplate = 12008;
  enum : uint32_t { kList = 3100, kCount = 3101, kRuleType = 3103, kSetType = 3104, kKeepOnly = 3105 };

  // With a picked attribute, that one starts chosen. The tuning and the
  // records it was matched with name each row's entry.
  explicit CImportAttrsDlg(zdoc_tag* doc, const zimpattr* picked = nullptr, const zimporttune* tune = nullptr,
                           const zimpattrlist* matched = nullptr);
  ~CImportAttrsDlg() override;
  CImportAttrsDlg(const CImportAttrsDlg&) = delete;
  CImportAttrsDlg& operator=(const CImportAttrsDlg&) = delete;

  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  int Records() const { return records_.count; }
  std::vector<std::string> RowTexts() const;
  void Select(const std::vector<int>& rows);
  std::vector<int> Selected() const;
  // The sections of the chosen attributes.
  int SectionsOfChoice();
  // The chosen attributes' lines get the rule type; false with nothing
  // chosen or nothing matched.
  bool SetRuleType(int type);
  // The lines of every attribute not chosen get rule type 99.
  bool KeepChosen();
  bool Changed() const { return changed_; }

 private:
  std::vector<zimpattr> unchosen() const;
  std::string matchtext(int i) const;
  void showcount();
  void settypefromedit();
  void restorerules(zitemtree* root);

  zdoc_tag* doc_;
  const zimporttune* tune_;
  const zimpattrlist* matched_;
  // The lines' rule types before opening made them plain.
  std::vector<std::pair<zitem*, int16_t>> before_;
  bool haspicked_ = false;
  zimpattr picked_;
  zimpattrlist records_;
  bool loaded_ = false;
  bool changed_ = false;
};
