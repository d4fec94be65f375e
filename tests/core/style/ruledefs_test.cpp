/*
 * Defines special rules from their texts and checks the TYPES variables that result, the rule
 * table built from them and the texts read back. The name ties a definition to its entry: a new
 * name takes the next code from 41 upwards, a known one overwrites its entry. Values inside the
 * texts are picked by word position and parsed as numbers or fractions, with failures reported
 * through the global message. The tests therefore check or clear that message between steps.
 */
#include <string>

#include "core/model/sectiontree.h"
#include "core/style/ruledefs.h"
#include "stylefixture.h"

namespace {

class RuleDefs : public StyleTest {};

// A sign between a whole number and a fraction adds or subtracts it, so "1-1/2" is 1 - 0.5 = 0.5.
// Failures return 0, which is also a valid value, so callers have to look at the message to tell
// them apart.
TEST(ValueWords, FractionsAndFailures) {
  clearmsg();
  struct zcase {
    const char* word;
    float value;
    const char* code;
  } cases[] = {{"1+1/2", 1.5f, "      "}, {"1-1/2", 0.5f, "      "}, {"-3/4", -0.75f, "      "},
               {"2.25", 2.25f, "      "},  {"3/0", 0.0f, "UIDINV"},   {"3/-4", 0.0f, "UIDINV"}, {"", 0.0f, "UIDMIS"},
               {"1.2x", 0.0f, "UIDINV"},   {"\xB0\xA1", 0.0f, "UIDINV"}};
  for (const zcase& c : cases) {
    const float v = parsevalueword(c.word);
    EXPECT_FLOAT_EQ(v, c.value) << c.word;
    // The message code has no terminator, so six characters are taken; a good parse is compared as
    // six blanks.
    EXPECT_EQ((msgok() ? std::string(6, ' ') : std::string(gwork->messagecode, 6)), c.code) << c.word;
    clearmsg();
  }
  // Words count from 1 and runs of blanks separate them once; a position past the last word gives
  // an empty string.
  EXPECT_EQ(valueword("  1 22   333 ", 3), "333");
  EXPECT_EQ(valueword("1 2", 5), "");
}

TEST_F(RuleDefs, RedefiningReplacesTheEntryInPlace) {
  zruletexts def;
  def.name = "PERF 2";
  def.kind = 3;
  def.texta = "0.5 0.5 0 0 0";
  def.textb = "0 0";
  def.common = "0.937 0 0 0";
  EXPECT_EQ(idefnewltype_impl(&doc, def, -1), 41);
  def.name = "OTHER";
  EXPECT_EQ(idefnewltype_impl(&doc, def, -1), 42);
  def.name = "PERF 2";
  def.texta = "1 1 0 0 0";
  // "PERF 2" keeps code 41 although "OTHER" was defined in between, and NTYPE stays at 2.
  EXPECT_EQ(idefnewltype_impl(&doc, def, -1), 41);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(var("TYPES.NTYPE"), 2.0f);
  EXPECT_EQ(var("TYPES.TP1.CUT"), 1.0f);
  // The common text's word 4 of 0 leaves the spacing members out.
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "TYPES.TP1.NOMSPA", &v), 0);
  int code = 0;
  EXPECT_TRUE(ifindtcode_impl(&doc, "OTHER", &code));
  EXPECT_EQ(code, 42);
  // The table rebuilds from the new definition.
  const zruletype* r = findruletype(&doc, 41);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(rulecut(r), 1.0f);
}

TEST_F(RuleDefs, NotchSideDecidesTheGenericType) {
  zruletexts def;
  def.name = "V";
  def.kind = -9;
  def.texta = "1 0 0 0";
  def.textb = "30 1";
  idefnewltype_impl(&doc, def, -1);
  EXPECT_EQ(var("TYPES.TP1.GENTP"), 8.0f);
  // Without its second word the notch text gives generic type 2 instead of 8. The name is
  // unchanged, so both definitions land in TP1.
  def.textb = "30";
  idefnewltype_impl(&doc, def, -1);
  EXPECT_EQ(var("TYPES.TP1.GENTP"), 2.0f);
  EXPECT_TRUE(msgok());  // VSIDE is optional
}

TEST_F(RuleDefs, AMissingWordIsReportedButTheEntryIsWritten) {
  zruletexts def;
  def.name = "Z";
  def.kind = -5;
  def.texta = "6 0 1 0";
  def.textb = "";
  // The empty second text leaves CUTLEN at 0 and sets UIDMIS, yet a code is still returned. A
  // valid code alone does not prove that the definition was complete.
  EXPECT_EQ(idefnewltype_impl(&doc, def, -1), 41);
  EXPECT_TRUE(msgis("UIDMIS"));
  clearmsg();
  EXPECT_EQ(var("TYPES.TP1.SPERF"), 6.0f);
  EXPECT_EQ(var("TYPES.TP1.CUTLEN"), 0.0f);
}

TEST_F(RuleDefs, ReadingBackAndTheCodeToBe) {
  zruletexts def;
  def.name = "Wave";
  def.help = "help";
  def.kind = -2;
  def.texta = "10 0 2 0";
  def.textb = "0.5 1";
  def.common = "0.937 0 0 0";
  def.label = "W";
  idefnewltype_impl(&doc, def, -1);
  zruletexts back;
  back.name = "Wave";
  // Index 0 finds the entry by the name already set in the record. The number texts are then
  // compared word by word as values, so their formatting does not matter.
  EXPECT_TRUE(igetruledata_impl(&doc, &view, 0, &back));
  EXPECT_EQ(back.kind, -2);
  EXPECT_EQ(back.help, "help");
  EXPECT_FLOAT_EQ(parsevalueword(valueword(back.texta, 1)), 10.0f);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(back.texta, 3)), 2.0f);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(back.textb, 2)), 1.0f);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(back.common, 4)), 0.0f);
  // The same definition matches its entry; another gets NTYPE + 41.
  EXPECT_EQ(igettcodetobe_impl(&doc, nullptr, false, 0, back), 41);
  back.texta = "12 0 2 0";
  // One entry exists, so the changed text gets 1 + 41 = 42.
  EXPECT_EQ(igettcodetobe_impl(&doc, nullptr, false, 0, back), 42);
  zruletexts none;
  EXPECT_FALSE(igetruledata_impl(&doc, &view, 5, &none));
  std::string name;
  ifindltypename_impl(&doc, &view, 41, &name);
  EXPECT_EQ(name, "Wave");
}

TEST_F(RuleDefs, FirstFreeSpecialCodeSkipsUsedAndProtected) {
  additemnode(&doc, line(100, 0, 0, 10, 0, 41), doc.rootsection, nullptr);
  additemnode(&doc, line(200, 0, 5, 10, 5, 42), doc.rootsection, nullptr);
  entry(1, {{"TCODE", 43}}, "Kept");
  isetprotectedtypenames_impl(&doc, "Other\\\\Kept");
  // Codes 41 and 42 are used by items in the design and 43 belongs to a protected name, which
  // leaves 44. Once "Kept" is off the list, 43 counts as free even though its entry is still
  // there. Two backslashes separate the names.
  EXPECT_EQ(firstfreespecialcode(&doc), 44);
  isetprotectedtypenames_impl(&doc, "Other");
  EXPECT_EQ(firstfreespecialcode(&doc), 43);
}

}  // namespace
