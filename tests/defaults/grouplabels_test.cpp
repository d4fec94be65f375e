// Every group, value and choice of the defaults tree shows a label: the
// whole tree as start-up builds it, every group class built on its own, and
// a row of every table with whatever its row holds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "defaults/catalogue/classes.h"
#include "tests/defaults/groupclasses.h"
#include "defaults/catalogue/oldsets.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "platform/base/resources.h"

namespace {

// Label id -> the class of the first item found without its text.
using missing = std::map<uint32_t, std::string>;

void need(uint32_t id, const std::string& where, missing& out) {
  if (id != 0 && qb::res::string(id).empty()) out.emplace(id, where);
}

void walk(CDefault* item, missing& out, int depth = 0) {
  if (depth > 12) return;
  if (!item->IsGroup()) {
    const std::string where = std::string(item->GetParent()->ClassName()) + " " +
                              static_cast<CCADDefault*>(item)->GetName();
    need(item->GetLabelId(), where, out);
    if (auto* radio = dynamic_cast<CRadioButtonDefault*>(item))
      for (uint32_t choice : radio->Choices()) need(choice, where + " choice", out);
    return;
  }
  CDefaultContainer* g = static_cast<CDefaultContainer*>(item);
  // Label 0 is a row's or an unlabelled group's: it shows the stored name.
  need(g->GetLabelId(), g->ClassName(), out);
  if (CTableDefaults* table = dynamic_cast<CTableDefaults*>(g); table != nullptr && table->Count() == 0)
    table->AddRow("R");
  for (CDefault* child : g->Children()) walk(child, out, depth + 1);
  if (CParameterSetTableData* row = dynamic_cast<CParameterSetTableData*>(g))
    if (row->GetParameters() != nullptr) walk(row->GetParameters(), out, depth + 1);
}

std::string listed(const missing& m) {
  std::string text;
  for (const auto& [id, cls] : m) text += "\n  " + std::to_string(id) + " (" + cls + ")";
  return text;
}

TEST(GroupLabels, EveryItemOfTheTreeHasALabelText) {
  missing m;
  {
    CPlenorCADDefaults root(nullptr, "");
    walk(&root, m);
  }
  EXPECT_TRUE(m.empty()) << "label ids without a text:" << listed(m);
}

TEST(GroupLabels, EveryGroupClassBuiltOnItsOwnHasItsLabelTexts) {
  missing m;
  const auto classes = DefaultsGroupClasses();
  ASSERT_FALSE(classes.empty());
  for (const std::string& cls : classes) {
    std::unique_ptr<CDefaultContainer> g(MakeDefaultsGroup(cls));
    if (g != nullptr) walk(g.get(), m);
  }
  EXPECT_TRUE(m.empty()) << "label ids without a text:" << listed(m);
}

// The older manufacturing groups are never in the tree: only the reading
// of an old parameter file builds them, and its messages name their labels.
TEST(GroupLabels, TheOlderManufacturingGroupsHaveTheirLabelTexts) {
  missing m;
  COldManufacturingDefaults old(nullptr, "");
  walk(&old, m);
  EXPECT_TRUE(m.empty()) << "label ids without a text:" << listed(m);
}

// A report field holds the string id of its caption (the top bit says
// whether the field is chosen).
TEST(GroupLabels, EveryReportFieldCaptionHasAText) {
  missing m;
  int fields = 0;
  for (const std::string& cls : DefaultsGroupClasses()) {
    if (cls.rfind("CDB", 0) != 0 || cls.find("XMLOptions") == std::string::npos) continue;
    std::unique_ptr<CDefaultContainer> g(MakeDefaultsGroup(cls));
    if (g == nullptr) continue;
    for (CDefault* child : g->Children()) {
      auto* value = dynamic_cast<CCADDefault*>(child);
      if (value == nullptr || value->IsGroup() || !value->IsNumber() || value->IsFloat()) continue;
      ++fields;
      need(static_cast<uint32_t>(value->GetInt()) & 0x7fffffffu, cls + " " + value->GetName(), m);
    }
  }
  EXPECT_GT(fields, 40);
  EXPECT_TRUE(m.empty()) << "caption ids without a text:" << listed(m);
}

}  // namespace
