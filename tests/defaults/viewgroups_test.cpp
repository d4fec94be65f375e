// The arrow group's exchange with the application and the 3D shortcut
// table's fixed name and flags.
#include <gtest/gtest.h>

#include "defaults/catalogue/viewgroups.h"

namespace {

TEST(ViewGroups, ArrowTakesTheApplicationsValuesAndKeepsItsFactoryOnes) {
  CArrowDefaults lone(nullptr, "");
  EXPECT_FLOAT_EQ(lone.At<CCADDefault>(0)->GetFloat(), 5.08f);

  zarrowprops app{2.5f, 0.75f, 3};
  SetAppArrowSettings(&app);
  CArrowDefaults arrows(nullptr, "");
  EXPECT_FLOAT_EQ(arrows.At<CCADDefault>(0)->GetFloat(), 2.5f);
  EXPECT_FLOAT_EQ(arrows.At<CCADDefault>(1)->GetFloat(), 0.75f);
  EXPECT_EQ(arrows.At<CCADDefault>(2)->GetInt(), 3);
  const float factory = static_cast<float>(static_cast<double>(0.254f) * 20.0);
  for (int k = 0; k < 2; ++k) {
    CCADDefault* v = arrows.At<CCADDefault>(k);
    v->Reset();
    EXPECT_EQ(v->GetFloat(), factory) << k;
  }
  arrows.At<CCADDefault>(2)->Reset();
  EXPECT_EQ(arrows.At<CCADDefault>(2)->GetInt(), 1);
  arrows.WriteAppSettings();
  EXPECT_EQ(app.size, factory);
  EXPECT_EQ(app.head, 1);
  SetAppArrowSettings(nullptr);
}

TEST(ViewGroups, ShortcutTableHasItsOwnNameWhateverIsPassed) {
  for (const char* name : {"", "Other"}) {
    C3DShortcutTable table(nullptr, name);
    EXPECT_EQ(table.GetKeyName(), "3D Shortcuts") << name;
    EXPECT_EQ(table.GetLabelId(), 22636u);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.GetSetFlag(), 1);
    EXPECT_TRUE(table.IsModified());
    EXPECT_TRUE(table.IsLoaded());
  }
}

}  // namespace
