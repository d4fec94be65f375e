// What the calculated-text, prompted-text and special-rule tables add to
// the tables of the options framework.
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/specialrules.h"

namespace {

// A new empty table of the class under parent: the key name given, no
// label text (a non-empty key name would otherwise become its label).
template <class Table>
Table* maketable(CDefaultContainer* parent, const std::string& keyname) {
  auto* table = new Table(parent, keyname);
  table->SetLabelText(std::string());
  return table;
}

// The label text as set, not loaded from the string table: an unnamed
// table shows its fixed name.
std::string displayname(const std::string& label, std::string fixed) { return label.empty() ? fixed : label; }

}  // namespace

std::string CCalcExpTable::GetDisplayName() { return displayname(label_, FixedKeyName()); }
CDefaultContainer* CCalcExpTable::CreateSibling(const std::string& keyname) {
  return maketable<CCalcExpTable>(this, keyname);
}

std::string CPromptedTextTable::GetDisplayName() { return displayname(label_, FixedKeyName()); }
CDefaultContainer* CPromptedTextTable::CreateSibling(const std::string& keyname) {
  return maketable<CPromptedTextTable>(this, keyname);
}

std::string CSpecialRuleTable::GetDisplayName() { return displayname(label_, FixedKeyName()); }
CDefaultContainer* CSpecialRuleTable::CreateSibling(const std::string& keyname) {
  return maketable<CSpecialRuleTable>(this, keyname);
}
int CSpecialRuleTable::Edit(void*) { return 1738; }
