// The rule-type combo: entries that stand for a rule code, and entries that
// are a rule type's name only (a special rule of the design), the last one
// "其它..." for more. The hatch property control lists its rule types here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"

struct zdoc_tag;
struct zview_tag;

class CLineTypeComboBox : public qb::desk::ComboBox {
 public:
  // Item data "no code": a name entry, and the closing "其它..." entry.
  static constexpr int32_t kNoCode = 65535;
  static constexpr int32_t kOtherData = 2147450880;
  // Item data of an entry: the code for a code, else a value that decodes
  // to no code.
  static int32_t MakeItemData(const std::string& text, int code, int flag);
  // The rule code of item data; kNoCode for names and the "其它..." entry.
  static int32_t DecodeItemData(int32_t data);
  int AddEntry(const std::string& text, int32_t data);
  int32_t EntryData(int index) const;
  // The first entry of that code; false (no selection change) when none.
  bool SelectRuleCode(int code);
  // From now on the drop-down draws each entry's name in a text column as
  // wide as the widest name needs and a sample of its rule beside it: the
  // picture of a special rule's kind (found by name in the active view's
  // design), a line for any other rule, nothing for "其它...".
  void DrawSamples();
};

// The sample picture of an entry of a special rule by its name in the
// design (0 without one).
uint32_t SpecialRuleSampleOf(zdoc_tag* doc, zview_tag* view, const std::string& name);

// The rule types the hatch control offers (211, 7, 84, 0, 207 to 210 by
// their names, "类型 %d" for a code without one) and "其它...".
void FillHatchRuleTypes(CLineTypeComboBox* combo, zdoc_tag* doc, zview_tag* view);
// The rule type of a hatch shown: an integer text selects that code; a
// name is selected, added before "其它..." when the list lacks it. An empty
// text counts as "0".
void SetHatchRuleType(CLineTypeComboBox* combo, const std::string& text, int pointsize);
// The rule type read back: the selected entry's code as decimal, or its
// text for a name; "" without a selection.
std::string GetHatchRuleType(const CLineTypeComboBox* combo);
