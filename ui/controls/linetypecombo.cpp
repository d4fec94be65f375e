#include "ui/controls/linetypecombo.h"

#include <cstdio>

#include "platform/base/resources.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"

int32_t CLineTypeComboBox::MakeItemData(const std::string& text, int code, int flag) {
  (void)text, (void)flag;
  return code >= 0 && code < kNoCode ? code : -1;
}

int32_t CLineTypeComboBox::DecodeItemData(int32_t data) { return data >= 0 && data < kNoCode ? data : kNoCode; }

int CLineTypeComboBox::AddEntry(const std::string& text, int32_t data) {
  const int at = addstring(text);
  if (at >= 0) setitemdata(at, static_cast<uintptr_t>(static_cast<intptr_t>(data)));
  return at;
}

int32_t CLineTypeComboBox::EntryData(int index) const {
  return static_cast<int32_t>(static_cast<intptr_t>(getitemdata(index)));
}

bool CLineTypeComboBox::SelectRuleCode(int code) {
  for (int i = 0; i < getcount(); ++i)
    if (DecodeItemData(EntryData(i)) == code) {
      setcursel(i);
      return true;
    }
  return false;
}

void FillHatchRuleTypes(CLineTypeComboBox* combo, zdoc_tag* doc, zview_tag* view) {
  if (combo == nullptr) return;
  combo->resetcontent();
  for (int code : {211, 7, 84, 0, 207, 208, 209, 210}) {
    std::string text = GetRuleTypeName(doc, view, code);
    if (text.empty()) {
      char fallback[96];
      std::snprintf(fallback, sizeof fallback, "%s %d", std::string(qb::res::string(21755)).c_str(), code);
      text = fallback;
    }
    combo->AddEntry(text, CLineTypeComboBox::MakeItemData(text, code, 0));
  }
  combo->AddEntry(std::string(qb::res::string(24038)), -1);
}

void SetHatchRuleType(CLineTypeComboBox* combo, const std::string& given, int pointsize) {
  if (combo == nullptr) return;
  const std::string text = given.empty() ? "0" : given;
  int code = 0;
  if (ParseIntAtLeast(text, 0, code)) {
    if (!combo->SelectRuleCode(code)) combo->setcursel(-1);
    return;
  }
  int at = combo->findstringexact(-1, text);
  if (at < 0) {
    // The name goes just before "其它...", which stays last.
    const int count = combo->getcount();
    if (count > 0) combo->deletestring(count - 1);
    at = combo->AddEntry(text, pointsize - 65536);
    combo->AddEntry(std::string(qb::res::string(24038)), CLineTypeComboBox::kOtherData);
  }
  combo->setcursel(at);
}

std::string GetHatchRuleType(const CLineTypeComboBox* combo) {
  if (combo == nullptr) return std::string();
  const int at = combo->getcursel();
  if (at < 0) return std::string();
  const int32_t code = CLineTypeComboBox::DecodeItemData(combo->EntryData(at));
  if (code < CLineTypeComboBox::kNoCode) return std::to_string(code);
  return combo->getlbtext(at);
}
