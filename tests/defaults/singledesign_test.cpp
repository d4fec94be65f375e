// Single-design sets keep their data apart from the row, and the side
// group keeps its own name.
#include <gtest/gtest.h>

#include <memory>

#include "defaults/catalogue/classes.h"
#include "defaults/catalogue/singledesign.h"

namespace {

TEST(SingleDesignSets, TheRowHoldsOnlyItsFileAndTheSideKeepsItsName) {
  CSingleDesignParamSets table(nullptr, "");
  auto* row = static_cast<CSingleDesignParamSetItem*>(table.AddRow("Carton"));
  // The one child is the file name. The parameters hang off the row through GetParameters and are
  // not in its child list.
  ASSERT_EQ(row->Count(), 1u);
  EXPECT_EQ(row->GetFileName(), "Parameters.reg");
  EXPECT_EQ(row->TreeImage(1), 57);
  EXPECT_EQ(row->TreeImage(0), 58);
  // The name passed in is ignored: the key stays "Parameters" whatever the caller asks for.
  CSingleDesignDefaults named(nullptr, "Other");
  EXPECT_EQ(named.GetKeyName(), "Parameters");

  CSideDefaults side(nullptr, "Mine");
  EXPECT_EQ(side.GetKeyName(), "Side defaults");
  EXPECT_EQ(side.GetInt("Side"), 1);
  CDefaultContainer* startup = row->GetParameters()->At<CDefaultContainer>(0);
  ASSERT_NE(startup, nullptr);
  // The order of the six groups is fixed, and the first and last are checked by class.
  ASSERT_EQ(startup->Count(), 6u);
  EXPECT_STREQ(startup->Child(0)->ClassName(), "CSideDefaults");
  EXPECT_STREQ(startup->Child(5)->ClassName(), "CNickFormulaDefaults");
  EXPECT_EQ(startup->Child(5)->GetKeyName(), "Nick Formulas");
}

TEST(SingleDesignSets, TheTableMakesNestedTablesOfItsOwnClass) {
  CSingleDesignParamSets table(nullptr, "");
  // The calls go through the base type, so the class of the new table has to be chosen by the
  // table itself.
  CTableDefaults& base = table;
  const size_t before = table.Count();
  // The new table knows its parent but is not in the parent's child list, so the caller owns it
  // and the unique_ptr deletes it.
  std::unique_ptr<CTableDefaults> made(base.CreateSubTable("Cartons"));
  ASSERT_NE(dynamic_cast<CSingleDesignParamSets*>(made.get()), nullptr);
  EXPECT_EQ(made->GetKeyName(), "Cartons");
  EXPECT_EQ(made->GetParent(), &table);
  EXPECT_EQ(made->GetLabelId(), 23263u);
  EXPECT_EQ(table.Count(), before) << "made, not appended";
  // An empty name falls back to the class's own key name.
  std::unique_ptr<CTableDefaults> unnamed(base.CreateSubTable(""));
  EXPECT_EQ(unnamed->GetKeyName(), "Single design parameter sets");
}

}  // namespace
