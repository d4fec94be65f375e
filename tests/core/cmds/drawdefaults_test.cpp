// Drawing defaults: what CDEfault and BDEfault store, and the statements
// that must leave them alone.
#include "cmdfixture.h"

namespace {

using DrawDefaults = CmdTest;

TEST_F(DrawDefaults, ConstructionDefaultsAreLengthsOfTheDesignUnits) {
  // With 25.4 to the unit, a width of 0.5 is stored as 12.7 and a length of 1 as 25.4.
  doc_.unitscale = 25.4f;
  ASSERT_EQ(run("CDEFAULT WIDTH 0.5"), "      ");
  EXPECT_NEAR(doc_.drawdefaults.conwidth, 12.7f, 1e-4);
  EXPECT_EQ(doc_.drawdefaults.contype, 34);
  ASSERT_EQ(run("CDEFAULT TYPE 40 LENGTH 1"), "      ");
  EXPECT_EQ(doc_.drawdefaults.contype, 40);
  EXPECT_NEAR(doc_.drawdefaults.conlength, 25.4f, 1e-4);
  // The width that follows the bad type would have been stored as 25.4. Finding 12.7 still there
  // shows that a refused statement stores none of its values.
  EXPECT_EQ(run("CDEFAULT TYPE 1.5 WIDTH 1"), "UIDINT");
  EXPECT_NEAR(doc_.drawdefaults.conwidth, 12.7f, 1e-4);
}

TEST_F(DrawDefaults, TextDefaults) {
  // The rows run in order on one document, and a refused row expects the value left by the row
  // before it. The 8 of the last two rows comes from BOTTOM RIGHT, so the rows can't be reordered
  // freely.
  struct Case {
    const char* text;
    const char* code;
    int justify;
  } cases[] = {
      {"BDEFAULT CENTER", "      ", 4},
      {"BDEFAULT TOP", "      ", 1},
      {"BDEFAULT BOTTOM RIGHT", "      ", 8},
      {"BDEFAULT TOP BOTTOM", "UIDSUR", 8},
      {"BDEFAULT LEFT RIGHT SIZE 5", "UIDSUR", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text), c.code);
    EXPECT_EQ(doc_.drawdefaults.justification, c.justify);
  }
  // The last row asked for SIZE 5 but was refused, so the size is still 2.5.
  EXPECT_NEAR(doc_.drawdefaults.textsize, 2.5f, 1e-6);
  ASSERT_EQ(run("BDEFAULT SIZE 5 ORIENT 90 SCALE 2 TYPE 3"), "      ");
  EXPECT_NEAR(doc_.drawdefaults.textsize, 5.0f, 1e-6);
  // ORIENT is given in degrees and stored in radians.
  EXPECT_NEAR(doc_.drawdefaults.textrotation, 1.5707963f, 1e-5);
  EXPECT_NEAR(doc_.drawdefaults.widthfactor, 2.0f, 1e-6);
  EXPECT_EQ(doc_.drawdefaults.fonttype, 3);
}

}  // namespace
