// Numbers as the windows show them, in the application's units.
#include "ui/common/util/formatting.h"

#include <gtest/gtest.h>

#include "app/formatsettings.h"
#include "app/kmapp.h"
#include "defaults/catalogue/formats.h"
#include "platform/qt/controls.h"

namespace {

// Pins the exact text the formatting helpers give for values, areas, lengths and combo rows, then
// for rule type names, keywords and the command that defines a type. Display units come from the
// living CKMApp once the format transfers are registered, so tests that need them create the app
// first and let its scope end it. The last test builds one design that includes another and
// searches both for a rule type.
TEST(Formatting, ValuesAreasAndDecimals) {
  EXPECT_EQ(FormatValue(8.0f, 'D', 2), "8.00");
  EXPECT_EQ(FormatNumber(8.0f, 'D', 2, 100.0f), "           8.00");
  EXPECT_EQ(FormatDecimal(1.5f), "1.5");
  struct Case {
    float value;
    const char* text;
  };
  // The float nearest 999999.9 is 999999.875, and the text expected for it ends in .87. From
  // 1000000 the decimals go; below it the point moves so that small areas keep six digits, as 12.5
  // gives 12.5000.
  const Case areas[] = {{999999.9f, "999999.87"}, {1000000.0f, "1000000"}, {150.0f, "150.000"},
                        {12.5f, "12.5000"},      {1.0f, "1.00000"},        {0.5f, "0.500000"}};
  for (const Case& c : areas) EXPECT_EQ(FormatArea(c.value), c.text) << c.value;
  EXPECT_EQ(FormatLengthAsExpr(25.4f, 25.4f), "1.0000*#I");
  EXPECT_EQ(FormatLengthAsExpr(12.5f, 1.0f), "12.50000*#M");
}

TEST(Formatting, LengthsFollowTheApplicationsUnits) {
  EXPECT_EQ(FormatLengthForUnits(2.0f, -1), "");
  // Without an application the tolerance and the step fall back to 0.001, and the length above is
  // empty.
  EXPECT_FLOAT_EQ(GetCompareTolerance(), 0.001f);
  EXPECT_FLOAT_EQ(GetUnitStep(), 0.001f);
  {
    CKMApp app;
    // As start-up does: the option groups reach the application's units.
    RegisterFormatTransfers(true);
    EXPECT_EQ(FormatLengthForUnits(2.0f, -1), "2.00");
    // Index -1 takes the units in force and 0 names the metric record, so both agree while the
    // application is metric.
    EXPECT_EQ(FormatLengthForUnits(2.0f, 0), "2.00");
    // The tolerance follows the decimals shown: two places give 0.01, and the four places of
    // inches further down give 0.0001.
    EXPECT_FLOAT_EQ(GetCompareTolerance(), 0.01f);
    EXPECT_FLOAT_EQ(GetUnitStep(), 0.01f);
    unitsandformats units;
    // With 1 the application's units are read into the record, with 0 they are written back.
    // Reading first keeps the fields that this test does not change.
    app.TransferUnitsFormat(&units, 1);
    units.factor = 25.4f;
    app.TransferUnitsFormat(&units, 0);
    // The inch record (four places, fractions where they fit) at once.
    EXPECT_EQ(FormatLengthForUnits(0.5f, -1), FormatLengthForUnits(0.5f, 1));
    EXPECT_EQ(FormatLengthForUnits(2.0f, 0), "2.00");
    EXPECT_FLOAT_EQ(GetCompareTolerance(), 0.0001f);
    EXPECT_FLOAT_EQ(GetUnitStep(), 0.0001f);
    // Only elements 1 and 2 reach the text; element 0 is not shown.
    const float size[3] = {0.0f, 2.0f, 3.0f};
    units.factor = 1.0f;
    app.TransferUnitsFormat(&units, 0);
    EXPECT_EQ(FormatSizePair(size), "2.00 x 3.00");
    RegisterFormatTransfers(false);
  }
}

TEST(Formatting, CombosAndTheVersion) {
  qb::desk::Window parent;
  ASSERT_TRUE(parent.create({}));
  qb::desk::ComboBox combo;
  ASSERT_TRUE(combo.attach(qb::desk::makecontrol("COMBOBOX", qb::kComboDropDown, "", parent.widget()), &parent, 10));
  FillTextSizeCombo(combo);
  ASSERT_EQ(combo.getcount(), 23);
  EXPECT_EQ(combo.getlbtext(0), "8.00");
  EXPECT_EQ(combo.getlbtext(10), "28.00");
  EXPECT_EQ(combo.getlbtext(22), "100.00");
  EXPECT_EQ(combo.getcursel(), -1);
  // Filling again replaces the 23 sizes. The row whose data equals the given size becomes the
  // selection, here 35 at row 3.
  FillSizeStepCombo(combo, 35);
  EXPECT_EQ(combo.getcount(), 37);
  EXPECT_EQ(combo.getcursel(), 3);
  EXPECT_EQ(combo.getitemdata(3), 35u);
  // 33 is not among the rows, so nothing is selected and the size stands as text in the combo's
  // edit field.
  FillSizeStepCombo(combo, 33);
  EXPECT_EQ(combo.getcursel(), -1);
  EXPECT_EQ(combo.text(), "33");
  parent.destroywindow();
  EXPECT_EQ(GetProductVersionText(), "Ruxo Quorbyx 12.1.4en ALPHA Build  997");
}

}  // namespace

#include "defaults/catalogue/plotstyles.h"
#include "ui/common/util/ruletypes.h"

namespace {

TEST(RuleTypes, NamesKeywordsAndTheDefiningCommand) {
  CKMApp app;
  EXPECT_EQ(GetRuleTypeName(nullptr, nullptr, 2), "折线");
  EXPECT_EQ(GetRuleTypeName(nullptr, nullptr, 21), "");
  EXPECT_EQ(GetRuleTypeName(nullptr, nullptr, 45), "");
  // 45 has no name of its own, yet 145 has one: an empty answer does not mean that higher numbers
  // are empty too.
  EXPECT_EQ(GetRuleTypeName(nullptr, nullptr, 145), "工具 6");
  EXPECT_EQ(app.LineTypeNames().size(), 190u);
  EXPECT_EQ(GetRuleTypeKeyword(-14), "RREBOARDBEND");
  EXPECT_EQ(GetRuleTypeKeyword(0), "");
  EXPECT_EQ(GetRuleTypeKeyword(257), "");
  EXPECT_EQ(TranslateRuleTypeName("Perf -Metric"), "齿刀线 - 毫米");
  // The lower-case text matches no known name and comes back as it was given.
  EXPECT_EQ(TranslateRuleTypeName("perf"), "perf");
  EXPECT_EQ(TranslateRuleTypeName("1/2\" zipper left"), "拉链线 1/2\" 左侧");
  // A quote inside an argument is doubled, and empty arguments stay as "" so that the later ones
  // keep their positions.
  EXPECT_EQ(BuildNewLineTypeCommand("Wave", "", "RWAVE", "", "a\"b", "", "", "", 45),
            "newltype \"Wave\" \"\" \"RWAVE\" \"\" \"a\"\"b\" \"\" \"\" \"\"  type 45");
  // The list ends with -1, so 31 elements hold 30 types. An unknown group gives an empty list
  // without that end mark.
  const std::vector<int> tools = GetRuleTypeGroup(11);
  ASSERT_EQ(tools.size(), 31u);
  EXPECT_EQ(tools.front(), 140);
  EXPECT_EQ(tools.back(), -1);
  EXPECT_TRUE(GetRuleTypeGroup(12).empty());
  EXPECT_EQ(GetTextAnchorKeyword(4), " CENTER ");
  EXPECT_EQ(GetTextAnchorKeyword(0x10003), " LEFT ");
  EXPECT_EQ(GetTextAnchorKeyword(9), " BOTTOM RIGHT ");
}

// A new plotting style lists the application's rule types while the
// application lives, and the string table's once it is gone.
TEST(RuleTypes, ANewPlottingStyleListsTheRuleTypesOfTheApplication) {
  // Each call builds a fresh style row and collects the line type numbers in the order of its
  // children, passing over children of other kinds.
  const auto linetypes = [] {
    CPlottingStyleTable table(nullptr, "");
    CTableData* row = table.AddRow("Style");
    std::vector<int32_t> ids;
    for (CDefault* child : row->Children())
      if (auto* lt = dynamic_cast<CPlottingStyleLineType*>(child)) ids.push_back(lt->GetInt("LineTypeID"));
    return ids;
  };
  std::vector<int32_t> withapp;
  {
    CKMApp app;
    app.LoadRuleTypeNames();
    withapp = linetypes();
    EXPECT_EQ(withapp, app.LineTypeNumbers());
  }
  EXPECT_EQ(linetypes(), withapp);
}

}  // namespace

#include <cstring>

#include "core/geom/transform.h"
#include "core/model/sectiontree.h"
#include "tests/core/model/designfixture.h"

namespace {

class RuleTypeDocuments : public DesignTest {};

TEST_F(RuleTypeDocuments, TheDesignThatDefinesAUsedType) {
  CKMApp app;
  // The outer design uses type 2 and the included one type 7, so the answer tells which of the two
  // was searched successfully.
  additemnode(&doc, line(100, 0, 0, 10, 0, 2), doc.rootsection, nullptr);
  auto placed = std::make_unique<zdoc_tag>();
  initdoc(placed.get());
  std::strcpy(placed->docfilename, "INNER.DES");
  placed->rootsection = newnamedtreenode("");
  additemnode(placed.get(), line(100, 0, 5, 10, 5, 7), placed->rootsection, nullptr);
  zitem* item = newsectionitem();
  zsectionitem* inc = assection(item);
  inc->itemnum = 200;
  std::memcpy(inc->name, "INNER", 5);
  inc->include = 1;
  std::strcpy(inc->u.filename, placed->docfilename);
  inc->placement = identitytrans;
  addincludenode(item, placed.get(), doc.rootsection);
  ideleteitem_impl(&item);

  EXPECT_EQ(FindRuleTypeDocument(&doc, &view, 7, ""), placed.get());
  EXPECT_EQ(FindRuleTypeDocument(&doc, &view, 0, "折线"), &doc) << "found by its display name";
  EXPECT_EQ(FindRuleTypeDocument(&doc, &view, 99, ""), &doc) << "nothing uses it";
  // Type 7 is in use, but without a view the search gives no document, not even the outer one.
  EXPECT_EQ(FindRuleTypeDocument(&doc, nullptr, 7, ""), nullptr);
  // The outer tree holds the include of the placed design, so it goes before that design is freed.
  ideletetree_impl(&doc.rootsection);
  freedoc(placed.get());
}

}  // namespace
