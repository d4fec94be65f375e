// The arrow group's exchange with the application and the shortcut
// tables' fixed names, labels and flags.
#include <gtest/gtest.h>

#include <memory>

#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/viewgroups.h"
#include "platform/base/resources.h"
#include "platform/base/registry.h"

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

TEST(ViewGroups, ShortcutTablesHaveTheirOwnNameAndLabelWhateverIsPassed) {
  struct Case {
    CDefaultContainer* (*make)(const char*);
    const char* key;
    uint32_t label;
  };
  const Case cases[] = {
      {[](const char* n) -> CDefaultContainer* { return new CDesShortcutTable(nullptr, n); }, "Design Shortcuts", 22634},
      {[](const char* n) -> CDefaultContainer* { return new CMfgShortcutTable(nullptr, n); }, "Mfg Shortcuts", 22635},
      {[](const char* n) -> CDefaultContainer* { return new C3DShortcutTable(nullptr, n); }, "3D Shortcuts", 22636},
  };
  for (const Case& c : cases)
    for (const char* name : {"", "Other"}) {
      std::unique_ptr<CDefaultContainer> table(c.make(name));
      EXPECT_EQ(table->GetKeyName(), c.key) << name;
      EXPECT_EQ(table->GetLabelId(), c.label);
      ASSERT_FALSE(qb::res::string(c.label).empty()) << c.label;
      EXPECT_EQ(table->GetLabel(), qb::res::string(c.label)) << c.key << " named " << name;
      EXPECT_EQ(table->Count(), 0u);
      EXPECT_EQ(table->GetSetFlag(), 1);
      EXPECT_TRUE(table->IsModified());
      EXPECT_TRUE(table->IsLoaded());
    }
}

TEST(ViewGroups, ShortcutRowsAreFoundByNameAndCommandAndComeBackFromTheStore) {
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
  C3DShortcutTable table(nullptr, "");
  uint8_t flags = 9;
  uint16_t key = 9;
  EXPECT_EQ(table.GetShortcut("Rotate", 100, &flags, &key), -1);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(key, 0);
  table.SetShortcut(" Rotate ", 100, 1 | 8, 'R');
  table.SetShortcut("Rotate", 200, 1 | 4, 'T');
  table.SetShortcut("Rotate", 100, 1 | 16, 'R');  // the same row again
  ASSERT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.At<CDefaultContainer>(0)->GetKeyName(), "Rotate");
  struct Case {
    int32_t id;
    uint8_t flags;
    uint16_t key;
  };
  // An unknown command takes the last row of the name.
  for (const Case& c : {Case{100, 17, 'R'}, Case{200, 5, 'T'}, Case{300, 5, 'T'}}) {
    ASSERT_EQ(table.GetShortcut("Rotate", c.id, &flags, &key), 0) << c.id;
    EXPECT_EQ(flags, c.flags) << c.id;
    EXPECT_EQ(key, c.key) << c.id;
  }
  // Rows are stored under their names.
  C3DShortcutTable stored(nullptr, "");
  stored.SetShortcut("Rotate", 100, 1 | 8, 'R');
  stored.SetShortcut("Zoom", 200, 1 | 4, 'Z');
  ASSERT_TRUE(stored.MarkModifiedAndSave());
  C3DShortcutTable back(nullptr, "");
  ASSERT_EQ(back.Load(kDefaultsUser, true), 0);
  ASSERT_EQ(back.Count(), 2u);
  ASSERT_EQ(back.GetShortcut("Zoom", 200, &flags, &key), 0);
  EXPECT_EQ(flags, 5);
  EXPECT_EQ(key, 'Z');
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
}

}  // namespace
