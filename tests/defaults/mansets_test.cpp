// Manufacturing parameter sets: the row's items and held set in the order
// other code reads them by, and what the set gives an inch document.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/mansets.h"

namespace {

// Gives the set a document in inches to write to, so the expected numbers below are the millimetre
// values divided by 25.4.
struct inchdocument {
  zdoc_tag* doc = new zdoc_tag();
  inchdocument() {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = 25.4f;
  }
  ~inchdocument() {
    idestroydoc_impl(doc);
    delete doc;
  }
  float real(const char* name) {
    float v = -999;
    EXPECT_EQ(getrealvarbyname(doc, name, &v), 1) << name;
    return v;
  }
};

TEST(ManufacturingSets, RowAndHeldSetKeepTheirOrder) {
  CManDefaultsParamSets table(nullptr, "");
  auto* row = static_cast<CManDefaultsParamSetItem*>(table.AddRow("Set"));
  ASSERT_EQ(row->Count(), 4u);
  // Items are fetched by index elsewhere, so a new one put in between would shift those after it
  // without any compile error.
  const char* names[] = {"PrintPress", "DiePress", "Version", "PathName"};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(row->At<CCADDefault>(k)->GetName(), names[k]);
  EXPECT_EQ(row->GetInt("Version"), 600);
  EXPECT_EQ(row->GetFileName(), "Parameters.reg");
  CDefaultContainer* set = row->GetParameters();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetKeyName(), "Parameters");
  EXPECT_EQ(set->GetLabelId(), 26744u);
  ASSERT_EQ(set->Count(), 12u);
  // A sample of positions across the twelve, among them the first and the last, so an insertion or
  // removal shows up in at least one of them.
  EXPECT_STREQ(set->Child(0)->ClassName(), "CDieBoardManDefaults");
  EXPECT_STREQ(set->Child(5)->ClassName(), "CBurnName");
  EXPECT_STREQ(set->Child(6)->ClassName(), "CManufacturingStartupDefaults");
  EXPECT_STREQ(set->At<CDefaultContainer>(6)->Child(5)->ClassName(), "CNickFormulaDefaults");
  EXPECT_STREQ(set->Child(9)->ClassName(), "CAutoStripDefaults");
  EXPECT_STREQ(set->Child(11)->ClassName(), "CBlankingParameters");

  // The name of the held set is fixed and does not follow the row: the row's key name is empty
  // here, and the set is still called Parameters.
  CManDefaultsParamSetItem unnamed(&table, "");
  EXPECT_EQ(unnamed.GetKeyName(), "");
  EXPECT_EQ(unnamed.GetParameters()->GetKeyName(), "Parameters");
}

TEST(ManufacturingSets, TheSetGivesAnInchDocumentItsVariables) {
  CManDefaultsParamSetItem row(nullptr, "Set");
  inchdocument d;
  ASSERT_EQ(row.GetParameters()->WriteToDocument(d.doc, 1), 0);
  // 19.05 mm / 25.4 = 0.75. In the same way 0.79375 mm gives 0.03125, a value a float holds
  // exactly.
  EXPECT_FLOAT_EQ(d.real("die.vcrad"), 0.75f);
  EXPECT_FLOAT_EQ(d.real("sep.def.off"), 0.03125f);
  EXPECT_FLOAT_EQ(d.real("lay.bleed2"), 0.25f);
  EXPECT_FLOAT_EQ(d.real("lay.usegut"), 1);
  EXPECT_FLOAT_EQ(d.real("mstrp.auto.blk.mina"), 0.5f);
  EXPECT_FLOAT_EQ(d.real("mstrp.vcrad"), 0.75f);
  EXPECT_FLOAT_EQ(d.real("mstrp.pstrp.cutl"), 0.25f);
  EXPECT_FLOAT_EQ(d.real("mstrp.pstrp.poff"), 0.375f);
  EXPECT_FLOAT_EQ(d.real("fstr.ioff"), 0.03125f);
  // The two counts must be present and zero. A missing variable would fail inside the helper, so
  // zero here is a written value and not a default of the test.
  EXPECT_EQ(d.real("MSTRP.AUTO.BPIN.NUM"), 0);
  EXPECT_EQ(d.real("MSTRP.AUTO.PINS.NUM"), 0);
}

}  // namespace
