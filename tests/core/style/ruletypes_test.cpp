/*
 * Builds the rule table from TYPES variables and checks each record's code, kind, generic type,
 * width and pattern, the pattern being a list of line items for one repeat. Tests write numbered
 * entries first, then either load the table outright or go straight to findruletype. A rule that
 * lacks a value or has an impossible one still gets a record, but without a pattern, so the kind
 * has to be looked at before the pattern is used. Records are recycled through a pool that
 * outlives a single document.
 */
#include <array>
#include <cmath>
#include <string>

#include "core/geom/itemends.h"
#include "core/style/rulekinds.h"
#include "stylefixture.h"

namespace {

class RuleTypes : public StyleTest {};

TEST_F(RuleTypes, CodesFromTcode) {
  entry(1, {{"TCODE", 99.7f}});
  entry(2, {{"TCODE", 100.0f}});
  entry(3, {{"GENTP", 1.0f}});  // no TCODE: skipped
  entry(4, {{"TCODE", -1.0f}});
  entry(5, {{"TCODE", 41.0f}});
  // The result is 5 although only four records follow, since the entry without TCODE is skipped.
  // It is therefore not a record count.
  EXPECT_EQ(loadruletypes(&doc), 5);
  std::vector<int> codes;
  for (const zruletype* r = doc.ruletypes; r != nullptr; r = r->next) codes.push_back(r->code);
  // The list runs from the highest entry to the lowest. Codes are cut to whole numbers, so 99.7
  // becomes 99, while 100 and -1 are out of range and become -99.
  EXPECT_EQ(codes, (std::vector<int>{41, -99, -99, 99}));
  EXPECT_NE(findruletype(&doc, 99), nullptr);
  EXPECT_EQ(findruletype(&doc, 50), nullptr);
}

TEST_F(RuleTypes, GenericFifteenBecomesSevenOrFallsThrough) {
  entry(1, {{"TCODE", 41}, {"GENTP", 15}, {"CUT", 0.25f}, {"GAP", 1}, {"LAND", 0}}, "Partial");
  entry(2, {{"TCODE", 42}, {"GENTP", 15}, {"CUT", 0.004f}}, "Tiny");
  entry(3, {{"TCODE", 43}, {"GENTP", 4}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Four");
  loadruletypes(&doc);
  const zruletype* a = findruletype(&doc, 41);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gentype, 7);
  // The change from 15 to 7 is written back to the variable, not just kept in the record.
  EXPECT_EQ(var("TYPES.TP1.GENTP"), 7.0f);
  EXPECT_EQ(a->kind, RKIND_PLAIN);
  const zruletype* b = findruletype(&doc, 42);
  // A CUT of 0.004 is too small for the step to 7, so the entry falls through to kind OTHER with
  // generic type 4. An entry that says 4 itself ends up as 15.
  EXPECT_EQ(b->kind, RKIND_OTHER);
  EXPECT_EQ(b->gentype, 4);
  EXPECT_EQ(findruletype(&doc, 43)->gentype, 15);
}

TEST_F(RuleTypes, PlainRuleNeedsGapAndLand) {
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 2}, {"GAP", 1}}, "No land");
  entry(2, {{"TCODE", 42}, {"GENTP", 5}, {"CUT", 2}, {"GAP", 1}, {"LAND", 0.5f}, {"GAPTP", 2}}, "Cut crease");
  loadruletypes(&doc);
  const zruletype* a = findruletype(&doc, 41);
  // LAND has to be present even if it is 0, as the zero values in other tests show.
  EXPECT_EQ(a->kind, RKIND_INCOMPLETE);
  EXPECT_EQ(a->pattern, nullptr);
  const zruletype* b = findruletype(&doc, 42);
  ASSERT_EQ(b->kind, RKIND_PLAIN);
  // The repeat is CUT + GAP = 2 + 1; the LAND of 0.5 does not lengthen it.
  EXPECT_FLOAT_EQ(b->repeatlen, 3.0f);
  EXPECT_FLOAT_EQ(b->patternlen, 3.0f);
  // Generic 5 cuts with code 1; the gaps carry the gap type.
  std::vector<zitem*> p = itemsof(b->pattern);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(ashdr(p[0])->typecode, 1);
  EXPECT_EQ(ashdr(p[1])->typecode, 2);
  EXPECT_FLOAT_EQ(asline(p[1])->geom.startx, 2.0f);
  EXPECT_FLOAT_EQ(asline(p[1])->geom.endx, 3.0f);
}

TEST_F(RuleTypes, NamesKeepEightyCharacters) {
  const std::string longname(120, 'N');
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, longname.c_str());
  // 120 characters go in and the first 80 stay, without an error.
  EXPECT_EQ(std::string(findruletype(&doc, 41)->name), longname.substr(0, 80));
}

TEST_F(RuleTypes, DuplicateCodesTheHigherEntryWins) {
  entry(1, {{"TCODE", 45}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Low");
  entry(2, {{"TCODE", 45}, {"GENTP", 1}, {"CUT", 2}, {"GAP", 1}, {"LAND", 0}}, "High");
  // The table runs from the last entry down and the search takes the first match.
  EXPECT_STREQ(findruletype(&doc, 45)->name, "High");
}

TEST_F(RuleTypes, MultiSegmentPerforation) {
  entry(1, {{"TCODE", 41}, {"MPERF", 5}, {"LEN1", 2}, {"TYP1", 1}, {"LEN2", 1}, {"TYP2", 0}, {"LEN3", 2},
            {"TYP3", 2}, {"WIDTH", 0}});
  settextvarbyname(&doc, "TYPES.TP1.WNAME$", "PERFS");
  const zruletype* r = findruletype(&doc, 41);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, RKIND_MPERF);
  EXPECT_EQ(r->gentype, 5);
  std::vector<zitem*> p = itemsof(r->pattern);
  // Three segments give two items: the middle one has type 0 and is a gap. It still takes up its
  // length of 1, so the second item starts at 2 + 1 = 3.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(asline(p[0])->geom.startx, 0.0f);
  EXPECT_FLOAT_EQ(asline(p[0])->geom.endx, 2.0f);
  EXPECT_EQ(ashdr(p[0])->typecode, 1);
  EXPECT_FLOAT_EQ(asline(p[1])->geom.startx, 3.0f);
  EXPECT_FLOAT_EQ(asline(p[1])->geom.endx, 5.0f);
  EXPECT_EQ(ashdr(p[1])->typecode, 2);
}

TEST_F(RuleTypes, NotchWidthFromTheCaliper) {
  settextvarbyname(&doc, "UNI$", "INCH");
  setrealvarbyname(&doc, "CAL", 0.02f);
  entry(1, {{"TCODE", 41}, {"VNOTCH", 1}, {"VANGLE", 45}});
  const zruletype* r = findruletype(&doc, 41);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, RKIND_NOTCH);
  // No WIDTH is given, so the caliper supplies it, converted from inches: 0.02 * 25.4 = 0.508.
  EXPECT_NEAR(r->width, 0.508f, 1e-5f);
  EXPECT_FLOAT_EQ(doc.unitscale, 25.4f);
}

// A horizontal notch with a positive HNOTCH turns its width's sign over, the
// pattern taking the width's side; an HNOTCH of 0 marks it horizontal only.
TEST_F(RuleTypes, HorizontalNotchWidthSide) {
  setrealvarbyname(&doc, "CAL", 1.0f);
  // The WIDTH of -2 gives only the side. The size comes out as the caliper of 1, the pattern lies
  // at -1 and the stored width is turned to +1. Code that needs the side must not read it from the
  // width's sign.
  entry(1, {{"TCODE", 41}, {"HNOTCH", 1}, {"VANGLE", 45}, {"WIDTH", -2}});
  entry(2, {{"TCODE", 42}, {"HNOTCH", 0}, {"VANGLE", 45}});
  const zruletype* a = findruletype(&doc, 41);
  const zruletype* b = findruletype(&doc, 42);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(notchhorizontal(a));
  EXPECT_TRUE(notchhorizontal(b));
  EXPECT_NEAR(a->width, 1.0f, 1e-5f);
  EXPECT_NEAR(asline(a->pattern)->geom.starty, -1.0f, 1e-5f);
  EXPECT_NEAR(b->width, 1.0f, 1e-5f);
  EXPECT_NEAR(asline(b->pattern)->geom.starty, 1.0f, 1e-5f);
}

// Formulas without a real value leave kind 0 and no pattern, never NaN
// geometry.
TEST_F(RuleTypes, PatternsWithoutARealValue) {
  // Half the cut is 1 and half the width 1.5, so the root would be taken of 1 - 2.25, a negative
  // number.
  entry(1, {{"TCODE", 41}, {"EPERF", 5}, {"WIDTH", 3}, {"CUTLEN", 2}});    // CUTLEN below |WIDTH|
  entry(2, {{"TCODE", 42}, {"SCALOP", 5}, {"WIDTH", 0}});                  // no width
  entry(3, {{"TCODE", 43}, {"SRULE", 5}, {"WIDTH", 0}, {"SLEN", 4}});     // sweep with sine 0
  entry(4, {{"TCODE", 44}, {"EPERF", 5}, {"WIDTH", 3}, {"CUTLEN", 5}});   // a real slant
  loadruletypes(&doc);
  for (int code : {41, 42, 43}) {
    const zruletype* r = findruletype(&doc, code);
    ASSERT_NE(r, nullptr) << code;
    EXPECT_EQ(r->kind, RKIND_INCOMPLETE) << code;
    EXPECT_EQ(r->pattern, nullptr) << code;
  }
  const zruletype* ok = findruletype(&doc, 44);
  ASSERT_EQ(ok->kind, RKIND_EPERF);
  const zgeomline& g = asline(ok->pattern)->geom;
  EXPECT_FLOAT_EQ(g.length, 5.0f);
  // Width 3 and slant 5 form a 3-4-5 triangle, which leaves a height of 4.
  EXPECT_NEAR(g.endy - g.starty, 4.0f, 1e-5f);  // 2 × sqrt(2.5² - 1.5²)
}

TEST_F(RuleTypes, PatternsStayFinite) {
  entry(1, {{"TCODE", 41}, {"WAVE", 10}, {"WIDTH", 2}, {"NICKW", 0.5f}});
  // Negative widths, blends and a negative nick are mixed in on purpose, as each of them could
  // turn a length negative or a root invalid.
  entry(2, {{"TCODE", 42}, {"ZIGZAG", 8}, {"WIDTH", -3}, {"BLEND", 0.5f}, {"NICKW", -0.4f}});
  entry(3, {{"TCODE", 43}, {"SCALOP", 6}, {"WIDTH", -2}, {"BLEND", 0.5f}});
  entry(4, {{"TCODE", 44}, {"SRULE", 6}, {"WIDTH", 1}, {"SLEN", 3}});
  entry(5, {{"TCODE", 45}, {"SPERF", 4}, {"WIDTH", 1}, {"CUTLEN", 1}});
  loadruletypes(&doc);
  for (int code = 41; code <= 45; ++code) {
    const zruletype* r = findruletype(&doc, code);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->pattern, nullptr) << code;
    for (const zitem* p = r->pattern; p != nullptr; p = p->next) {
      const zgeomline& g = asline(p)->geom;
      for (float v : {g.startx, g.starty, g.endx, g.endy, g.length})
        EXPECT_TRUE(std::isfinite(v)) << code;
      EXPECT_GE(g.length, 0.0f) << code;
    }
  }
  // The wave's crest above the nick line is cut off on both half-waves.
  const zruletype* wave = findruletype(&doc, 41);
  std::vector<zitem*> w = itemsof(wave->pattern);
  ASSERT_EQ(w.size(), 2u);
  // The nick line lies at half of NICKW, 0.5 / 2 = 0.25, above the axis for the first half-wave
  // and below it for the second.
  EXPECT_NEAR(asline(w[0])->geom.starty, 0.25f, 1e-4f);
  EXPECT_NEAR(asline(w[1])->geom.starty, -0.25f, 1e-4f);
}

// The end points of each pattern item, start then end.
TEST_F(RuleTypes, PatternPieces) {
  struct zcase {
    int code;
    std::vector<std::array<float, 4>> pieces;
    float patternlen;
  };
  // A zigzag without blend, nicked where it crosses the axis: every flank
  // stops 0.2 above or below the axis.
  entry(1, {{"TCODE", 41}, {"ZIGZAG", 4}, {"WIDTH", 2}, {"NICKW", 0.4f}});
  // Cuts of length 1 centred in each half repeat, on alternate sides.
  entry(2, {{"TCODE", 42}, {"SPERF", 4}, {"WIDTH", 1}, {"CUTLEN", 1}});
  loadruletypes(&doc);
  const zcase cases[] = {
      {41, {{0.2f, 0.2f, 1, 1}, {1, 1, 1.8f, 0.2f}, {2.2f, -0.2f, 3, -1}, {3, -1, 3.8f, -0.2f}}, 4},
      {42, {{0.5f, -0.5f, 1.5f, -0.5f}, {2.5f, 0.5f, 3.5f, 0.5f}}, 3.5f},
  };
  for (const zcase& c : cases) {
    const zruletype* r = findruletype(&doc, c.code);
    ASSERT_NE(r, nullptr) << c.code;
    std::vector<zitem*> items = itemsof(r->pattern);
    // Has to stop the test on a mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(items.size(), c.pieces.size()) << c.code;
    for (size_t i = 0; i < items.size(); ++i) {
      const zgeomline& g = asline(items[i])->geom;
      const std::array<float, 4> got{g.startx, g.starty, g.endx, g.endy};
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.pieces[i][k], 1e-4f) << c.code << " item " << i;
    }
    EXPECT_FLOAT_EQ(r->patternlen, c.patternlen) << c.code;
  }
}

TEST_F(RuleTypes, RecordsGoBackToThePool) {
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}});
  entry(2, {{"TCODE", 42}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}});
  loadruletypes(&doc);
  // Taken after a first load, when both records are in use. Reloading returns two and takes two,
  // so the count stays the same; only freeing the table raises it by 2.
  const int pooled = pooledruletypes();
  loadruletypes(&doc);
  EXPECT_EQ(pooledruletypes(), pooled);
  freeruletypes(&doc);
  EXPECT_EQ(pooledruletypes(), pooled + 2);
  EXPECT_EQ(doc.ruletypes, nullptr);
}

TEST(RuleClasses, OutputClassesAndExcludedCodes) {
  EXPECT_EQ(getrulekind(45), 1);
  // A code that belongs to no class gives 0, as does -1 for the output classes below.
  EXPECT_EQ(getrulekind(300), 0);
  EXPECT_EQ(getoutputrulekind(100), 3);
  EXPECT_EQ(getoutputrulekind(103), 4);
  EXPECT_EQ(getoutputrulekind(105), 2);
  EXPECT_EQ(getoutputrulekind(18), 5);
  EXPECT_EQ(getoutputrulekind(-1), 0);
  EXPECT_TRUE(isexcludedcode(220));
  EXPECT_FALSE(isexcludedcode(1));
}

}  // namespace
