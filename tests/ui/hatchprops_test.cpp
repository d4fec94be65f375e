// The hatch records: the selection record's values through the core's
// record and back, rule names as numbers, the placement groups, and the
// notification base marking its page.
#include "ui/props/hatchprops.h"

#include <gtest/gtest.h>

#include <cstring>

#include "defaults/catalogue/designsets.h"
#include "iface/plotstyles.h"
#include "ui/props/defaultssheet.h"

namespace {

// Converts hatch settings between the selection record, the core's record and the two placement
// records, and checks what each conversion changes and what it leaves. Every field gets a distinct
// or non-default value where that matters, so a value that is lost or swapped shows up. The last
// test also covers the notification manager, with a page behind it and without one.
HatchProps factory() {
  HatchProps r{};
  iinithatchpropdefaults(&r);
  return r;
}

TEST(HatchProps, SelectionValuesGoThroughTheRecordUnchanged) {
  HatchSelProps s;
  s.Width = 3.175f;
  s.AngleLine = 45;
  s.AngleCross = 135;
  s.Scale = 2;
  s.CrossHatch = 1;
  s.ShowOutline = 0;
  s.HatchType = 1;
  // The selection record holds the rule type as a number and the core's record as text, so 12 must
  // arrive as "12".
  s.LineType = 12;
  s.Pointage = 255;
  s.SubType = 3;
  // The comma joins two assignments in one loop body: the stroke becomes 0, 10, 20, 30 and the
  // fill 5, 6, 7, 8, so mixed-up channels cannot compare equal.
  for (int n = 0; n < 4; ++n) s.StrokeColor[n] = 10 * n, s.FillColor[n] = 5 + n;
  s.StrokeJoin = 2;
  s.StrokeCap = 1;
  s.StrokeWidth = 0.5f;
  std::strcpy(s.Name, "Diagonal");
  s.NoHatch = 1;
  s.PatternOption = 1;
  std::strcpy(s.PatternFile, "/designs/pattern.qrd");
  s.BkOption = 1;
  s.Custom = 0;
  s.sameWidth = 1;
  HatchProps r = factory();
  // Both switches are on beforehand, so the zeros checked below come from the conversion and not
  // from the defaults.
  r.layu = r.offu = 1;
  std::strcpy(r.layn, "Hatch layer");
  r.off1 = 2;
  SelPropsToHatchProps(&s, &r);
  EXPECT_STREQ(r.ltype, "12");
  EXPECT_EQ(r.layu, 0) << "the placement groups are switched off";
  EXPECT_EQ(r.offu, 0);
  EXPECT_STREQ(r.layn, "Hatch layer") << "other fields stay";
  EXPECT_EQ(r.off1, 2);
  HatchSelProps back;
  HatchPropsToSelProps(&r, &back);
  EXPECT_EQ(back.sameWidth, 0) << "flags are left alone";
  // Compares the values alone; sameWidth is left out because the conversion does not carry it, and
  // it is 1 in one record and 0 in the other.
  auto same = [](const HatchSelProps& a, const HatchSelProps& b) {
    bool ok = a.Width == b.Width && a.AngleLine == b.AngleLine && a.AngleCross == b.AngleCross && a.Scale == b.Scale &&
              a.CrossHatch == b.CrossHatch && a.ShowOutline == b.ShowOutline && a.HatchType == b.HatchType &&
              a.LineType == b.LineType && a.Pointage == b.Pointage && a.SubType == b.SubType &&
              a.StrokeJoin == b.StrokeJoin && a.StrokeCap == b.StrokeCap && a.StrokeWidth == b.StrokeWidth &&
              std::strcmp(a.Name, b.Name) == 0 && a.NoHatch == b.NoHatch && a.PatternOption == b.PatternOption &&
              std::strcmp(a.PatternFile, b.PatternFile) == 0 && a.BkOption == b.BkOption && a.Custom == b.Custom;
    for (int n = 0; n < 4; ++n) ok = ok && a.StrokeColor[n] == b.StrokeColor[n] && a.FillColor[n] == b.FillColor[n];
    return ok;
  };
  EXPECT_TRUE(same(back, s));

  // A rule given by its name reads as rule type 0.
  std::strcpy(r.ltype, "Cut Rule");
  HatchPropsToSelProps(&r, &back);
  EXPECT_EQ(back.LineType, 0);
  std::strcpy(r.ltype, "27");
  HatchPropsToSelProps(&r, &back);
  EXPECT_EQ(back.LineType, 27);
}

// The control's own placement records start where new placement groups do.
TEST(HatchProps, PlacementRecordsStartAtTheGroupsFactoryValues) {
  const COffsetPlacementOptions offsetgroup(nullptr, "");
  const HatchOffsetOptions offset;
  // The group stores the switch as an integer and the record as a bool, so they are compared as
  // yes or no.
  EXPECT_EQ(offset.UseOptions, offsetgroup.GetInt("UseOptions") != 0);
  EXPECT_EQ(offset.FromCut, offsetgroup.GetFloat("FromCut"));
  EXPECT_EQ(offset.FromCrease, offsetgroup.GetFloat("FromCrease"));
  const CLayerPlacementOptions layergroup(nullptr, "");
  const HatchLayerOptions layer;
  EXPECT_EQ(layer.UseOptions, layergroup.GetInt("UseOptions") != 0);
  EXPECT_EQ(layer.LayerName, layergroup.GetText("LayerName"));
  EXPECT_EQ(layer.Class, layergroup.GetInt("Class"));
  EXPECT_EQ(layer.Background, layergroup.GetInt("Background") != 0);
}

TEST(HatchProps, PlacementGroupsAndTheManagersPage) {
  HatchProps r = factory();
  HatchLayerOptions layer;
  layer.UseOptions = true;
  // Longer than the record's field, so the copy has to stop at 132 characters.
  layer.LayerName = std::string(200, 'L');
  layer.Class = 7;
  layer.Background = true;
  EXPECT_EQ(LayerOptionsToProps(&layer, &r), 1);
  EXPECT_EQ(r.layu, 1);
  // strnlen stops at the end of the field, so the count holds even if the cut name fills it
  // without a terminator.
  EXPECT_EQ(strnlen(r.layn, sizeof r.layn), 132u) << "a long name is cut";
  HatchLayerOptions read;
  PropsToLayerOptions(&r, &read);
  // Reading back must give those 132 characters and nothing from the fields behind them.
  EXPECT_EQ(read.LayerName, std::string(132, 'L'));
  EXPECT_EQ(read.Class, 7);
  EXPECT_TRUE(read.Background);
  HatchOffsetOptions offset{true, 1.5f, 0.5f};
  EXPECT_EQ(OffsetOptionsToProps(&offset, &r), 1);
  HatchOffsetOptions offsetread;
  EXPECT_EQ(PropsToOffsetOptions(&r, &offsetread), 1);
  EXPECT_TRUE(offsetread.UseOptions);
  EXPECT_EQ(offsetread.FromCut, 1.5f);
  // The converters return 1 when they have worked and 0 for a missing record.
  EXPECT_EQ(LayerOptionsToProps(nullptr, &r), 0);
  EXPECT_EQ(PropsToOffsetOptions(nullptr, &offsetread), 0);

  CCADDefaultsPropertyPage page(271);
  page.MarkPainted();
  CHatchPropMgr manager(&page);
  // Neither marking the page painted nor creating the manager counts as a change; the first
  // notification does.
  EXPECT_FALSE(page.modified);
  manager.OnWidthChanged(3.175f);
  EXPECT_TRUE(page.modified);
  // Without a page a notification must still be harmless, and there is no query to hand out.
  CHatchPropMgr alone;
  alone.OnStrokeColorChanged(1, 2, 3, 4);
  EXPECT_EQ(alone.Query(), nullptr);
  // Starts at 1, so the 0 checked below was written by the evaluation.
  int error = 1;
  EXPECT_FLOAT_EQ(alone.EvalExpression("2*3", &error), 6);
  EXPECT_EQ(error, 0);
}

}  // namespace
