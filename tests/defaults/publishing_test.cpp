// The 3D tool page keeps its tolerances in range, the VRML export group
// starts empty, the TOPS options keep their key, and the publishing
// password is stored sealed only.
#include <gtest/gtest.h>

#include <string>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/outputs.h"
#include "defaults/catalogue/publishing.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

const char* kRoot = "Software\\Plenor\\Quorbyx";
// This is kRoot followed by the key path that the publish group reports in the Exports3D test. If
// that path changes, this must change too, or the password test seeds a key the group never loads.
const char* kPublish = "Software\\Plenor\\Quorbyx\\Defaults\\Portivo\\Publish To Portivo";

// Clears both roots, so that no value left in either can reach a load. It deletes the whole kRoot
// key, not just the publishing part.
void clearstore() {
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, kRoot);
  qb::regDeleteKey(qb::RegRoot::LocalMachine, kRoot);
}

TEST(Tools3D, PageClampsTheConversionTolerancesOnly) {
  struct Case {
    const char* name;
    float given, shown;
  };
  // Only a negative tolerance is raised to 0.005: -1 becomes 0.005 but 0 stays 0. The upper limit
  // is 10 for the two gap tolerances and 20 for the crease one. Offset keeps even -7 and 99.
  for (const Case& c : {Case{"Conv3DFixGapTol", -1, 0.005f}, Case{"Conv3DFixGapTol", 12, 10},
                        Case{"Conv3DFixGapTol", 0, 0}, Case{"Conv3DShowGapTol", 10.5f, 10},
                        Case{"Conv3DExtCreaseTol", 25, 20}, Case{"Conv3DExtCreaseTol", 15, 15},
                        Case{"Offset", -7, -7}, Case{"Offset", 99, 99}}) {
    CToolDefaults3D tools(nullptr, "");
    tools.SetNumber(c.name, c.given);
    tools.AddPropertyPages(nullptr, false);
    EXPECT_FLOAT_EQ(tools.GetFloat(c.name), c.shown) << c.name << " " << c.given;
  }
  CToolDefaults3D tools(nullptr, "");
  tools.AddPropertyPages(nullptr, false);
  // Once the page is added, child 4 is shown as a plain number while child 1 is still shown as a
  // length.
  EXPECT_EQ(tools.At<CLengthDefault>(4)->DisplayAsLength(), 0);
  EXPECT_EQ(tools.At<CLengthDefault>(1)->DisplayAsLength(), 1);
}

TEST(Exports3D, FreshGroupsAndFixedKeys) {
  CVRMLExportOptions vrml(nullptr, "");
  EXPECT_TRUE(vrml.GetList("CustomColors").empty());
  EXPECT_EQ(vrml.GetInt("HighResJPEG"), -1);
  EXPECT_EQ(vrml.TreeImage(1), 37);
  CVRMLOptionsDef options(nullptr, "");
  EXPECT_EQ(options.GetInt("JPEGHighResOption"), -1);
  EXPECT_EQ(options.Count(), 14u);
  CTOPSOptions tops(nullptr, "Other");
  // The key name passed to the constructor is ignored, so these options stay under one key
  // whatever the caller asks for.
  EXPECT_EQ(tops.GetKeyName(), "TOPS Options");
  EXPECT_EQ(tops.GetProgramId(), 1);
  CPortivoDefaults portivo(nullptr, "");
  auto* publish = portivo.At<CPortivoPublishOptions>(0);
  ASSERT_NE(publish, nullptr);
  EXPECT_EQ(publish->GetKeyPath(), "Defaults\\Portivo\\Publish To Portivo");
  EXPECT_EQ(publish->GetInt("FolderNameOption"), 1);
  EXPECT_EQ(publish->GetInt("ProjectNameOption"), 0);
  EXPECT_EQ(publish->GetInt("TemplateNameOption"), 0);
}

// Covers the change from a plain password, marked by Encrypted = 0, to a sealed one: the first
// load reads it as it stands, the save seals it and sets the flag, and a fresh group must then get
// the same text back.
TEST(Publishing, APlainStoredPasswordIsSealedOnTheNextSave) {
  clearstore();
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser, kPublish, "Password", "opensesame"));
  ASSERT_TRUE(qb::regSetDword(qb::RegRoot::CurrentUser, kPublish, "Encrypted", 0));
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser, kPublish, "UserName", "ann"));
  {
    // The inner scope destroys this tree before the check below, so the second load can only get
    // its values from the store.
    CPlenorCADUserDefaults user(nullptr, "");
    CDefaultContainer* publish = nullptr;
    for (size_t k = 0; k < user.Count() && publish == nullptr; ++k)
      if (auto* set = dynamic_cast<CPortivoDefaults*>(user.Child(k))) publish = set->At<CDefaultContainer>(0);
    ASSERT_NE(publish, nullptr);
    ASSERT_EQ(publish->Load(kDefaultsUser), 0) << DefaultsErrorText();
    EXPECT_EQ(publish->GetText("Password"), "opensesame");
    EXPECT_FALSE(publish->GetBool("Encrypted"));
    ASSERT_EQ(publish->Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  qb::RegValue stored;
  ASSERT_TRUE(qb::regGetValue(qb::RegRoot::CurrentUser, kPublish, "Password", stored));
  EXPECT_EQ(stored.text.find("opensesame"), std::string::npos);
  // Needed beside the search above, which an empty stored value would also pass.
  EXPECT_FALSE(stored.text.empty());
  CPortivoDefaults portivo(nullptr, "");
  CDefaultContainer* publish = portivo.At<CDefaultContainer>(0);
  ASSERT_EQ(publish->Load(kDefaultsUser), 0);
  EXPECT_EQ(publish->GetText("Password"), "opensesame");
  EXPECT_TRUE(publish->GetBool("Encrypted"));

  // A damaged sealed password comes back empty and unsealed, the rest kept.
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser, kPublish, "Password", "enc1:%%%not base64"));
  CPortivoDefaults damaged(nullptr, "");
  CDefaultContainer* d = damaged.At<CDefaultContainer>(0);
  d->Load(kDefaultsUser);
  EXPECT_EQ(d->GetText("Password"), "");
  EXPECT_FALSE(d->GetBool("Encrypted"));
  EXPECT_EQ(d->GetText("UserName"), "ann");
  clearstore();
}

}  // namespace
