// Sheet utilisation: the standard sheets the layout is offered, the press
// sheet limits under the press's own prefix, and groups kept with the
// parameter sets that have no set's row above them.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/sheets.h"
#include "platform/base/registry.h"

namespace {

// With a unit scale of 25.4, lengths held in millimetres reach the document's variables in inches:
// 1016 / 25.4 = 40 and 762 / 25.4 = 30.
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
  float real(const std::string& name) {
    // A start value that no test expects, so a variable that was not filled cannot pass for a real
    // 0.
    float v = -999;
    EXPECT_EQ(getrealvarbyname(doc, name.c_str(), &v), 1) << name;
    return v;
  }
  std::string text(const std::string& name) {
    char buf[kVarTextSize + 1] = {};
    EXPECT_EQ(gettextvarbyname(doc, name.c_str(), buf, kVarTextSize), 1) << name;
    return buf;
  }
};

TEST(StandardSheets, RowsAreNumberedFromOneAndKeptUnlessOverwritten) {
  CStandardSheetSizes table(nullptr, "");
  CTableData* a = table.AddRow("A");
  EXPECT_EQ(a->GetInt("UseSheet"), 1);
  EXPECT_EQ(a->GetText("SheetName"), "");
  EXPECT_EQ(a->GetFloat("SheetWidth"), 0);
  EXPECT_EQ(a->GetFloat("SheetHeight"), 0);
  a->SetText("SheetName", "Big");
  a->SetNumber("SheetWidth", 1016);
  a->SetNumber("SheetHeight", 762);
  CTableData* b = table.AddRow("B");
  b->SetText("SheetName", "Off");
  b->SetNumber("UseSheet", 0);  // still offered: the write does not ask

  inchdocument d;
  ASSERT_EQ(table.WriteToDocument(d.doc, 1), 0);
  EXPECT_EQ(d.text("LAY.SHEET.STD.N1.NAME$"), "Big");
  EXPECT_FLOAT_EQ(d.real("LAY.SHEET.STD.N1.WIDTH"), 40);
  EXPECT_FLOAT_EQ(d.real("LAY.SHEET.STD.N1.HEIGHT"), 30);
  EXPECT_EQ(d.text("LAY.SHEET.STD.N2.NAME$"), "Off");
  // Both rows count, including the one with UseSheet 0.
  EXPECT_EQ(d.real("LAY.SHEET.STD.NUM"), 2);

  a->SetText("SheetName", "Changed");
  // Takes out row B by its place. The write that follows runs without overwriting, so N1 keeps
  // "Big" although the row now says "Changed", while the number of sheets is still brought down to
  // 1.
  table.Children().erase(1);
  ASSERT_EQ(table.WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("LAY.SHEET.STD.N1.NAME$"), "Big");
  EXPECT_EQ(d.real("LAY.SHEET.STD.NUM"), 1);
}

TEST(SheetLimits, FollowThePressAndRoundingIsAbsolute) {
  CDiePressSheetDefaults press(nullptr, "");
  press.At<CSheetSize>(0)->SetNumber("MaxHeight", 254);
  // The third argument is the prefix for the variables of the groups below: the same sheet size
  // class writes "pprs.minw" here and "dprs.minw" under the press sheet.
  CDefaultSet pparent(nullptr, "Printing press sheet", "pprs.");
  CSheetSize* pp = pparent.Add(new CSheetSize(&pparent, ""));
  pp->SetNumber("MinWidth", 127);
  CDefaultSet elsewhere(nullptr, "Any", "fstr.");
  elsewhere.Add(new CSheetSizeRoundingDef(&elsewhere, ""))->SetNumber("RoundingVal", 2.5);

  inchdocument d;
  ASSERT_EQ(press.WriteToDocument(d.doc, 1), 0);
  ASSERT_EQ(pparent.WriteToDocument(d.doc, 1), 0);
  ASSERT_EQ(elsewhere.WriteToDocument(d.doc, 1), 0);
  EXPECT_FLOAT_EQ(d.real("dprs.maxh"), 10);
  EXPECT_FLOAT_EQ(d.real("dprs.minw"), 0);
  // 127 / 25.4 = 5; the 10 above is 254 / 25.4 in the same way.
  EXPECT_FLOAT_EQ(d.real("pprs.minw"), 5);
  // The rounding value is written as it stands, not divided by 25.4, and under its own fixed name,
  // not under the parent's "fstr." prefix.
  EXPECT_FLOAT_EQ(d.real("lay.shrnd"), 2.5f);

  CSheetLayoutParams layout(nullptr, "");
  int on = 0;
  // Adds up the five switches. A sum of 1 together with NestType1 being 1 leaves 0 for the other
  // four.
  for (int n = 1; n <= 5; ++n) on += layout.GetInt("NestType" + std::to_string(n));
  EXPECT_EQ(on, 1);
  EXPECT_EQ(layout.GetInt("NestType1"), 1);
}

TEST(SheetUtilization, SetMembersWithoutARowActAsPlainGroups) {
  qb::regReload();
  // Removes what earlier runs stored under this key, so the load below finds only what this test
  // saved.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  {
    // The block ends the life of the first set before the second is made, so the values can pass
    // between them only through the store.
    CSheetUtilization set(nullptr, "");
    auto* layout = set.At<CSheetLayoutParams>(0);
    auto* sizes = set.At<CStandardSheetSizes>(1);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(layout->TreeImage(1), 35);
    EXPECT_EQ(sizes->TreeImage(0), 36);
    layout->SetNumber("TrimTop", 4);
    sizes->AddRow("A")->SetText("SheetName", "Kept");
    ASSERT_EQ(set.Save(kDefaultsUser), 0);
  }
  CSheetUtilization set(nullptr, "");
  ASSERT_EQ(set.Load(kDefaultsUser), 0);
  EXPECT_EQ(set.At<CSheetLayoutParams>(0)->GetFloat("TrimTop"), 4.0f);
  // The row is looked up by its name: a new table has no "A" until the load has made it.
  CTableData* row = set.At<CStandardSheetSizes>(1)->FindRow("A");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetText("SheetName"), "Kept");
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
}

}  // namespace
