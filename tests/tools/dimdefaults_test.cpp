// The dimension defaults: what each typed value accepts, the size commands
// with and without scaling, and the record of a view's document.
#include "tests/tools/toolsfixture.h"
#include "tools/dimdefaults.h"

namespace {

TEST(DimDefaultChecks, RangesCommandsAndNames) {
  struct row {
    DimDefaultKind kind;
    float value;
    const char* text;
    uint32_t message;
  } rows[] = {
      {DimDefaultKind::kSize, 1.0f, "1", 21711},          {DimDefaultKind::kSize, 800.0f, "800", 0},
      {DimDefaultKind::kSize, 800.01f, "800.01", 21711},  {DimDefaultKind::kOrientation, 400.0f, "400", 21710},
      {DimDefaultKind::kOrientation, -360.0f, "-360", 0}, {DimDefaultKind::kStrokeWidth, 144.0f, "144", 0},
      {DimDefaultKind::kStrokeWidth, -1.0f, "-1", 22248}, {DimDefaultKind::kInchDecimals, 7.0f, "7", 23592},
      {DimDefaultKind::kMmDecimals, 6.0f, "6", 0},        {DimDefaultKind::kMmDecimals, 2.0f, "1+1", 23592},
      {DimDefaultKind::kExtGap, -5.0f, "-5", 0},
  };
  for (const row& r : rows) {
    DimDefaultRefusal refusal;
    EXPECT_EQ(CheckDimDefault(r.kind, r.value, r.text, &refusal), r.message == 0) << r.text;
    EXPECT_EQ(refusal.message, r.message) << r.text;
  }
  EXPECT_EQ(DimSizeCommand(12.0f, false, 0.0f), "DSIZE 12.000000*#I/100");
  EXPECT_EQ(DimSizeCommand(12.0f, true, 15.0f), "DSIZE ROUNDUP(0.015000*#MSIZE, 0.01*#I)");
  EXPECT_FLOAT_EQ(OrientationOfItem(2), 999.0f);
  EXPECT_FLOAT_EQ(OrientationOfItem(1), 90.0f);
  EXPECT_EQ(FontStyleText(1, 0), "TTF B");
  EXPECT_EQ(FontStyleText(0, 0), "TTF R");
  EXPECT_EQ(LookupFontWorkspace("Helvetica", nullptr), "NONE");
  const std::vector<std::vector<std::string>> table{{"Roman", "ROMAN.FT"}, {"Helvetica", "HELVET.FT"}};
  EXPECT_EQ(LookupFontWorkspace("Helvetica", &table), "HELVET.FT");
  EXPECT_EQ(LookupFontWorkspace("ROMAN.FT", &table), "ROMAN.FT");
}

class DimDefaultsTest : public ToolsTest {};

TEST_F(DimDefaultsTest, SizesSetTheDesignsTextSizeAndTheRecordKeepsAccepted) {
  CDimDefaults d(view_);
  d.Load();
  d.MutableRecord().sclrbd = 0;
  EXPECT_FALSE(d.ApplyTextSize("1"));
  EXPECT_FALSE(d.Valid());
  EXPECT_EQ(d.Refusal().message, 21711u);
  EXPECT_TRUE(runs("loggeom 'DSIZE").empty());
  ASSERT_TRUE(d.ApplyTextSize("12"));
  EXPECT_TRUE(d.Valid());
  EXPECT_EQ(d.LastCommand(), "DSIZE 12.000000*#I/100");
  EXPECT_EQ(runs("loggeom 'DSIZE").size(), 1u);
  EXPECT_TRUE(d.ApplyOrientationItem(2));
  EXPECT_FLOAT_EQ(d.Record().rot, 999.0f);
  EXPECT_FALSE(d.ApplyOrientation("400"));
  EXPECT_EQ(d.Refusal().message, 21710u);
  EXPECT_FALSE(d.ApplyDecimals(true, "7"));
  EXPECT_EQ(d.Refusal().message, 23592u);
  EXPECT_TRUE(d.ApplyDecimals(true, "4"));
  EXPECT_TRUE(d.ApplyFontStyle(1, 0));
  EXPECT_TRUE(d.Modified());
  // The document's record has the accepted values, the refused ones not.
  CDimDefaults again(view_);
  again.Load();
  EXPECT_NEAR(again.Record().size > 0.0f ? again.Record().size : again.Record().msize, 12.0f * 0.254f, 1e-4f);
  EXPECT_FLOAT_EQ(again.Record().rot, 999.0f);
  EXPECT_EQ(again.Record().ndec, 4);
  EXPECT_STREQ(again.Record().fontfile, "TTF B");
}

}  // namespace
