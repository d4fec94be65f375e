// The separator settings read from the rubber variables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rubberfixture.h"

namespace {

using RubberParamsRead = RubberTest;

// Variable names count selections and types from 1 while the arrays count from 0, so RUBP.RS2 is
// checked in sels[1] and RUBT.R3 in types[2].
TEST_F(RubberParamsRead, SeparatorFieldsSelectionsAndProfiles) {
  real("RUBP.USESEP", 1);
  real("RUBP.SLTSEP", 0);
  real("RUBP.DSTSEP", 40);
  real("RUBP.SEPIST", 5);
  real("RUBP.SEPWD", 2);
  real("RUBP.SEPTYP", 3);
  real("RUBP.NSELS", 2);
  real("RUBP.RS2.ROFF", 4);
  real("RUBP.RS2.WIDTH", 12);
  real("RUBP.RS2.USESLT", 1);
  real("RUBT.NTYPES", 3);
  real("RUBT.R3.PROFIL", 2);
  zRubberParams p;
  // Nonzero before the call, so the zeros expected below must be written by it even though no
  // variable here sets these fields.
  p.mode = 7;
  p.splitSpacing = 9;
  zRubberTypeSelect* sels = nullptr;
  zRubberType* types = nullptr;
  int nsels = -1, ntypes = -1;
  readrubberparams(&doc, &p, &sels, &nsels, &types, &ntypes);
  EXPECT_EQ(p.mode, 0);
  EXPECT_EQ(p.splitSpacing, 0);
  EXPECT_EQ(p.useSep, 1u);
  EXPECT_EQ(p.sltSep, 0u);
  EXPECT_FLOAT_EQ(p.dstSep, 40);
  EXPECT_FLOAT_EQ(p.sepIst, 5);
  EXPECT_FLOAT_EQ(p.sepWd, 2);
  EXPECT_FLOAT_EQ(p.sSepWd, 1.0f);  // missing reads as 1
  EXPECT_EQ(p.sepTyp, 3);
  ASSERT_EQ(nsels, 2);
  ASSERT_NE(sels, nullptr);
  // No RUBP.RS1 variable is set, so the first entry still exists but holds zeros.
  EXPECT_EQ(sels[0].stripWidth, 0);
  EXPECT_EQ(sels[0].slotOn, 0);
  EXPECT_FLOAT_EQ(sels[1].ruleOffset, 4);
  EXPECT_FLOAT_EQ(sels[1].stripWidth, 12);
  EXPECT_EQ(sels[1].slotOn, 1);
  ASSERT_EQ(ntypes, 3);
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types[0].profil, 0);
  EXPECT_EQ(types[2].profil, 2);
  EXPECT_EQ(types[2].name[0], '\0');
  // The caller owns both arrays and releases them with free.
  std::free(sels);
  std::free(types);
  EXPECT_TRUE(msgok());
}

TEST_F(RubberParamsRead, MissingOrDamagedCountsGiveNoArrays) {
  for (float bad : {0.0f, -5.0f, 1e9f}) {
    real("RUBP.NSELS", bad);
    real("RUBT.NTYPES", bad);
    zRubberParams p{};
    // Non-null placeholders that are never dereferenced: the null checks below pass only if the
    // call itself resets the pointers, just as the counts must move from -1 to 0.
    zRubberTypeSelect* sels = reinterpret_cast<zRubberTypeSelect*>(&p);
    zRubberType* types = reinterpret_cast<zRubberType*>(&p);
    int nsels = -1, ntypes = -1;
    readrubberparams(&doc, &p, &sels, &nsels, &types, &ntypes);
    EXPECT_EQ(sels, nullptr) << bad;
    EXPECT_EQ(types, nullptr) << bad;
    EXPECT_EQ(nsels, 0);
    EXPECT_EQ(ntypes, 0);
    EXPECT_EQ(p.useSep, 0u);
    EXPECT_TRUE(msgok());
  }
}

// Lengths are stored in document units; built-in fallbacks are world lengths.
TEST_F(RubberParamsRead, LengthsAreScaledByTheDocumentUnit) {
  // Each stored length is multiplied by this factor, for example 2 * 25.4 = 50.8 for RUBP.DSTSEP.
  doc.unitscale = 25.4f;
  real("RUBP.DSTSEP", 2);
  real("RUBP.SEPIST", 0.25f);
  real("RUBP.SEPWD", 0.125f);
  real("RUBP.SEPTYP", 2);
  real("RUBP.NSELS", 1);
  real("RUBP.RS1.ROFF", 0.03125f);
  real("RUBP.RS1.WIDTH", 0.5f);
  zRubberParams p{};
  zRubberTypeSelect* sels = nullptr;
  int nsels = 0;
  readrubberparams(&doc, &p, &sels, &nsels, nullptr, nullptr);
  EXPECT_FLOAT_EQ(p.dstSep, 50.8f);
  EXPECT_FLOAT_EQ(p.sepIst, 6.35f);
  EXPECT_FLOAT_EQ(p.sepWd, 3.175f);
  // RUBP.SSEPWD is still unset, so the fallback stays 1 and does not become 25.4.
  EXPECT_FLOAT_EQ(p.sSepWd, 1.0f);
  EXPECT_EQ(p.sepTyp, 2);  // a kind, not a length
  ASSERT_EQ(nsels, 1);
  EXPECT_FLOAT_EQ(sels[0].ruleOffset, 0.79375f);
  EXPECT_FLOAT_EQ(sels[0].stripWidth, 12.7f);
  std::free(sels);
  real("RUBP.SSEPWD", 0.0625f);
  // Null is accepted for the arrays and counts; the parameters are still filled, now with 0.0625 *
  // 25.4 = 1.5875 in place of the fallback.
  readrubberparams(&doc, &p, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(p.sSepWd, 1.5875f);
}

}  // namespace
