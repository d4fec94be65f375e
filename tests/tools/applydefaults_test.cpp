// Edit > Apply defaults: the change commands written from the stored
// dimension and text defaults of the current layer.
#include "tools/applydefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "defaults/catalogue/designgroups.h"

namespace {

zdimprops factorydims() {
  CDimensionDefaults group(nullptr, "");
  // The braces zero the record, so a field the conversion does not set reads as zero instead of
  // garbage.
  zdimprops d{};
  DimensionGroupToProps(group, d);
  return d;
}

TEST(ApplyDefaults, TheDimensionGroupBecomesTheCoreRecord) {
  const zdimprops d = factorydims();
  EXPECT_STREQ(d.fontname, "Helvetica");
  EXPECT_STREQ(d.fontfile, "HELVET.FT");
  EXPECT_NEAR(d.size, 5.08f, 1e-4f);
  EXPECT_EQ(d.format, 70);
  EXPECT_EQ(d.ndec, 3);
  EXPECT_EQ(d.headtype, 1);
  EXPECT_EQ(d.headsize, 5);
  EXPECT_EQ(d.sclrbd, 1);
  EXPECT_EQ(d.texthr, 1);
}

TEST(ApplyDefaults, TheDimensionCommandNamesTheLayerFontHeadsLengthsAndFormat) {
  zdimprops d = factorydims();
  d.sclrbd = 0;
  d.width = 0.254f;
  d.extl = 2.54f;
  d.extg = 0.0f;
  d.unittype = 0;
  d.rndval = 0;
  const std::string c = DimensionDefaultsCommand(d, "\"S\"", nullptr, 25.4f, 0.0f);
  // rfind with a start position of 0 can match only at the beginning, so this checks a prefix.
  EXPECT_EQ(c.rfind("CHANGE SEC : LAYER \"S\" DIM LEVEL 0 TO FONT 'HELVET.FT' 'Helvetica' SIZE DSIZE ORIENT ", 0), 0u)
      << c;
  EXPECT_NE(c.find(" HEADTYPE  1 HEADSIZE  5"), std::string::npos) << c;
  // Lengths are divided by 25.4 on the way out: 0.254 is written as 0.01 and the extension of 2.54
  // as 0.1.
  EXPECT_NE(c.find(" SWIDTH 0.01000"), std::string::npos) << c;
  EXPECT_NE(c.find(" EXTLEN 0.10000"), std::string::npos) << c;
  EXPECT_NE(c.find(" EXTGAP 0.00000"), std::string::npos) << c;
  EXPECT_NE(c.find(" UNITTYPE 0 "), std::string::npos) << c;
  // A rounding of 0 drops the word altogether, whereas the zero extension gap above is still
  // written.
  EXPECT_EQ(c.find(" DIMROUND"), std::string::npos) << c;
  EXPECT_NE(c.find(" FORMAT "), std::string::npos) << c;

  // Parallel text, no workspace, a rounding.
  d.rot = 999.0f;
  // Without a font file the FONT clause carries the font name alone.
  d.fontfile[0] = '\0';
  d.rndval = 64;
  const std::string p = DimensionDefaultsCommand(d, "\"S\"", nullptr, 1.0f, 0.0f);
  // A rot of 999 is written as PARALLEL in place of ORIENT and an angle.
  EXPECT_NE(p.find(" FONT 'Helvetica' SIZE DSIZE PARALLEL  HEADTYPE"), std::string::npos) << p;
  EXPECT_NE(p.find(" DIMROUND 64 "), std::string::npos) << p;
  // Unit type and rounding are written once.
  EXPECT_EQ(p.find("DIMROUND"), p.rfind("DIMROUND")) << p;
  // The first and last match coincide only if the word does not occur twice.
  EXPECT_EQ(p.find("UNITTYPE"), p.rfind("UNITTYPE")) << p;
}

TEST(ApplyDefaults, TheTextCommandWritesBothFontsSizeAndColour) {
  ztextpropdefaults t{};
  std::strcpy(t.fontname, "Helvetica");
  t.size = 5.08f;
  t.kern = 0.0f;
  t.scale = 1.0f;
  t.ali = 4;
  t.dfclr = 1;
  // A millimetre design: 25.4 units per inch.
  const std::string c = TextDefaultsCommand(t, "\"S\"", 25.4f);
  EXPECT_EQ(c,
            "CHANGE SEC : LAYER \"S\" TEXT LEVEL 0 TO FONT `` `Helvetica`  SIZE 5.080 ORIENT 0.00 EXPAND 0.000 "
            "WSCALE 1.000 CENTER  CMYK 0 0 0 0 \"-\"");
  t.dfclr = 0;
  // Only the first and last of the four colour parts are set; the two between keep the zeros from
  // the initialisation and are written as 0 0.
  t.clr[0] = 10, t.clr[3] = 100;
  t.ali = 99;
  // The size is held in millimetres and written in design units: 5.08 / 25.4 * 1 = 0.2 here, where
  // 25.4 units per inch gave 5.080 above.
  const std::string own = TextDefaultsCommand(t, "\"S\"", 1.0f);
  EXPECT_NE(own.find(" SIZE 0.200"), std::string::npos) << own;
  EXPECT_NE(own.find(" BOTTOM RIGHT  CMYK 10 0 0 100 ''"), std::string::npos) << own;
}

TEST(ApplyDefaults, ASuffixCommandNeedsItems) {
  // An empty item list gives an empty command, so there is nothing to run. A null view is likewise
  // answered with false.
  EXPECT_EQ(DimensionSuffixCommand("", 2), "");
  EXPECT_EQ(DimensionSuffixCommand("(:S:U5)", 2), "CHANGE (:S:U5) LEVEL 0 TO RDSUFFIX 2");
  EXPECT_FALSE(ApplyDefaultsToWorkspace(nullptr, kApplyDimensions));
}

}  // namespace

#include "tests/tools/toolsfixture.h"
#include "tools/checkwarning.h"

namespace {

class ApplyDefaultsView : public ToolsTest {};

TEST_F(ApplyDefaultsView, EachCommandChangesTheLayersItemsInOneStepAfterTheWarning) {
  draw("FROM 0,0 TO 100,0");
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  draw("TEXT \"abc\" POSITION COORD(10,10)");
  // The accessor returns a reference to the setting itself. It is switched off so that no question
  // interrupts the commands, and switched on again at the end because it outlasts the test.
  ApplyDefaultsWarningOn() = false;
  for (uint32_t id : {27918u, 27922u, 27923u}) {
    // Cleared on each pass, so that the commands of the previous id are not counted for this one.
    ran_.clear();
    view_->sendmessage(qb::kMsgCommand, id, 0);
    const auto dims = runs("loggeom 'CHANGE SEC : LAYER ");
    std::string all;
    for (const std::string& r : ran_) all += r + "\n";
    ASSERT_FALSE(dims.empty()) << id << all << (boxes_.empty() ? "" : boxes_.back());
    // 27918 changes dimensions only, 27923 texts only, and 27922 both. Each flag is therefore
    // false for just the one id that leaves its kind alone.
    const bool texts = id != 27918u, dimensions = id != 27923u;
    bool sawtext = false, sawdim = false;
    for (const std::string& c : dims) {
      // The flags gather over all the logged commands, because texts and dimensions are changed by
      // separate ones.
      sawtext = sawtext || c.find(" TEXT LEVEL 0 TO") != std::string::npos;
      sawdim = sawdim || c.find(" DIM LEVEL 0 TO") != std::string::npos;
    }
    EXPECT_EQ(sawtext, texts) << id;
    EXPECT_EQ(sawdim, dimensions) << id;
  }
  // The dimension change runs on a design that never had a dimension size.
  boxes_.clear();
  EXPECT_TRUE(ApplyDefaultsToWorkspace(view_, kApplyDimensions));
  for (const std::string& b : boxes_) ADD_FAILURE() << b;
  ApplyDefaultsWarningOn() = true;
}

TEST_F(ApplyDefaultsView, DecliningTheWarningChangesNothing) {
  draw("TEXT \"abc\" POSITION COORD(10,10)");
  // The warning must be on here, or the question would not be asked and the hook's No would have
  // no effect.
  ApplyDefaultsWarningOn() = true;
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return static_cast<int>(qb::kAnswerNo); });
  // Drops what drawing the text logged, leaving only what the declined call might run.
  ran_.clear();
  EXPECT_FALSE(ApplyDefaultsToWorkspace(view_, kApplyTexts));
  EXPECT_TRUE(runs("CHANGE").empty());
  EXPECT_TRUE(runs("TSIZE").empty());
  // The hook is not tied to this fixture, so it is taken away before another test opens a dialog.
  qb::desk::setmodalhook(nullptr);
}

}  // namespace

namespace {

TEST_F(ApplyDefaultsView, RadiusDimensionsGetTheirSuffixOthersDoNot) {
  draw("cen COORD(0,0) radius 10 cp");
  // The dimension refers to item 1, the circle drawn just before, so the order of the two draws
  // matters.
  draw("radius (1) extend COORD(20,20)");
  ApplyDefaultsWarningOn() = false;
  ran_.clear();
  EXPECT_TRUE(ApplyDefaultsToWorkspace(view_, kApplyDimensions));
  std::string all;
  for (const std::string& r : ran_) all += r + "\n";
  // A suffix command names its items in parentheses, while the layer change goes on with SEC, so
  // this prefix counts suffix commands alone.
  EXPECT_EQ(runs("loggeom 'CHANGE (").size(), 1u) << all;
  EXPECT_NE(all.find(" LEVEL 0 TO RDSUFFIX 0'"), std::string::npos) << all;
  ApplyDefaultsWarningOn() = true;
}

}  // namespace
