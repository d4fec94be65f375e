// Colours of rubber pieces: the element palette, type and cover colours.
#include <gtest/gtest.h>

#include "core/lang/varstore.h"
#include "core/mfg/rubbercolours.h"
#include "core/model/doc.h"
#include "tests/core/model/designfixture.h"

namespace {

// Checks the colour numbers of rubber pieces: the palette by element number, then the type and
// cover colours before and after RUBT variables exist. The palette wraps in both directions, so 16
// and -29 give the colour of 1, and 0 gives that of 15.
TEST(RubberColours, PaletteRepeatsEveryFifteenElements) {
  EXPECT_EQ(rubberpalettecolour(1), 255u);
  EXPECT_EQ(rubberpalettecolour(16), 255u);
  EXPECT_EQ(rubberpalettecolour(2), 25855u);
  EXPECT_EQ(rubberpalettecolour(15), 43775u);
  EXPECT_EQ(rubberpalettecolour(0), 43775u);  // never outside the table
  EXPECT_EQ(rubberpalettecolour(-29), rubberpalettecolour(1));
}

class RubberColourVars : public DesignTest {
 protected:
  void real(const char* path, float v) {
    definevarbyname(&doc, "RUBT.");
    std::string p(path);
    // For "RUBT.R1.COLOR" this defines the group "RUBT.R1.", cut after the last dot.
    definevarbyname(&doc, p.substr(0, p.rfind('.') + 1).c_str());
    clearmsg();
    ASSERT_EQ(setrealvarbyname(&doc, path, v), 1) << path;
  }
};

TEST_F(RubberColourVars, TypeAndCoverColoursWithTheirFallbacks) {
  EXPECT_EQ(rubbertypecolour(&doc, 1), 192u);
  EXPECT_EQ(rubbercovercolour(&doc), 13816530u);
  real("RUBT.NTYPES", 2);
  real("RUBT.R1.COLOR", 4242);
  real("RUBT.R1.PROFIL", 0);
  real("RUBT.R2.PROFIL", 3);
  real("RUBT.R2.COLOR", 777);
  EXPECT_EQ(rubbertypecolour(&doc, 1), 4242u);
  // R2 has profile 3, which makes its 777 the cover colour.
  EXPECT_EQ(rubbercovercolour(&doc), 777u);
}

}  // namespace
