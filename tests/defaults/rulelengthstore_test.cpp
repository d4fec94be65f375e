// The material information dialog's place written into the user's options
// file: a new file, one that keeps its other groups, and one that cannot
// be read and is left alone.
#include "defaults/catalogue/rulelengthstore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"

namespace {

namespace fs = std::filesystem;

// Binary mode also brings back the control bytes of the damaged file unchanged, which the byte
// comparison needs.
std::string readfile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with an empty folder and without the options file; a test that needs one writes
// it itself.
class RuleLengthStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qb_rulelength_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "options.reg";
    // The store and read functions take only the setting, so this path is how they come to work on
    // the test's file.
    CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, file_.string());
    // All three values differ from the factory ones (1, 0 and 0), so reading them back proves that
    // they came from the file.
    setting_.SetNumber("DlgVisible", 0);
    setting_.SetNumber("DlgPosX", 120);
    setting_.SetNumber("DlgPoxY", 40);
  }
  void TearDown() override {
    CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, "");
    fs::remove_all(dir_);
  }
  // The "Rule Length" group as a fresh tree reads it from the file.
  CRuleLengthDlgSetting* readback(CPlenorCADUserDefaults* tree) {
    EXPECT_EQ(tree->ImportFile(file_.string()), 0);
    // The returned group belongs to the tree passed in. That is why the caller supplies the tree
    // and has to keep it alive while using the pointer.
    return tree->At<CDefaultContainer>(1)->At<CRuleLengthDlgSetting>(13);
  }
  fs::path dir_, file_;
  CRuleLengthDlgSetting setting_{nullptr, ""};
};

TEST_F(RuleLengthStore, WithoutAFileOneIsMadeWithTheValues) {
  ASSERT_FALSE(fs::exists(file_));
  ASSERT_TRUE(StoreRuleLengthSetting(&setting_));
  ASSERT_TRUE(fs::exists(file_));
  EXPECT_NE(readfile(file_).find("Rule Length"), std::string::npos);
  CPlenorCADUserDefaults tree(nullptr, "");
  CRuleLengthDlgSetting* back = readback(&tree);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetInt("DlgPosX"), 120);
  EXPECT_EQ(back->GetInt("DlgPoxY"), 40);
  EXPECT_FALSE(back->GetBool("DlgVisible"));
  // The setting given is only read.
  EXPECT_EQ(setting_.GetInt("DlgPosX"), 120);
}

TEST_F(RuleLengthStore, AnExistingFileKeepsItsOtherGroups) {
  {
    CPlenorCADUserDefaults before(nullptr, "");
    auto* design = before.At<CDefaultContainer>(1);
    auto* save = design->At<CDefaultContainer>(12);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->Has("DlgPosX"));
    save->SetNumber("DlgPosX", 77);
    before.SetModified(true);
    design->SetModified(true);
    save->SetModified(true);
    ASSERT_EQ(before.ExportRegFile(file_.string(), kDefaultsUser), 0);
  }
  // Shows that 77 is in the file before the store runs; without this, the last check could not
  // tell a kept group from one that was never written.
  CPlenorCADUserDefaults probe(nullptr, "");
  ASSERT_EQ(probe.ImportFile(file_.string()), 0);
  EXPECT_EQ(probe.At<CDefaultContainer>(1)->At<CDefaultContainer>(12)->GetInt("DlgPosX"), 77);

  // These are the factory values. A store that wrote only differences would leave them out, and
  // the file would say nothing of the window.
  setting_.SetNumber("DlgPosX", 0);
  setting_.SetNumber("DlgPoxY", 0);
  setting_.SetNumber("DlgVisible", 1);
  ASSERT_TRUE(StoreRuleLengthSetting(&setting_)) << "factory values are written too";
  CPlenorCADUserDefaults tree(nullptr, "");
  CRuleLengthDlgSetting* back = readback(&tree);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->GetBool("DlgVisible"));
  EXPECT_EQ(back->GetInt("DlgPosX"), 0);
  EXPECT_EQ(tree.At<CDefaultContainer>(1)->At<CDefaultContainer>(12)->GetInt("DlgPosX"), 77);
}

TEST_F(RuleLengthStore, AFileThatCannotBeReadIsLeftAlone) {
  // The section line lacks its closing bracket and the number is not hexadecimal, so the text
  // cannot be read as an options file.
  const std::string damaged = "REGEDIT4\n\n[HKEY_PLENOR_CAD\\Defaults\n\"DlgPosX\"=dword:zz\n\x01\x02\n";
  std::ofstream(file_, std::ios::binary) << damaged;
  EXPECT_FALSE(StoreRuleLengthSetting(&setting_));
  // The whole content is compared, so neither a rewrite nor an appended section would pass.
  EXPECT_EQ(readfile(file_), damaged);
  EXPECT_FALSE(StoreRuleLengthSetting(nullptr));
}

TEST_F(RuleLengthStore, WhatTheFileHoldsIsReadBackAndNothingElse) {
  CRuleLengthDlgSetting into(nullptr, "");
  // 5 is neither the factory value nor the 120 stored later, so it shows whether a failed read
  // touched the target.
  into.SetNumber("DlgPosX", 5);
  EXPECT_FALSE(ReadStoredRuleLengthSetting(&into)) << "no file";
  {
    // A file of other groups only says nothing of the window.
    CPlenorCADUserDefaults other(nullptr, "");
    auto* save = other.At<CDefaultContainer>(1)->At<CDefaultContainer>(12);
    save->SetNumber("DlgPosX", 77);
    // Marking this group alone is enough to get it exported; the groups above it need no mark of
    // their own.
    save->SetModified(true);
    ASSERT_EQ(other.ExportRegFile(file_.string(), kDefaultsUser), 0);
  }
  EXPECT_FALSE(ReadStoredRuleLengthSetting(&into));
  EXPECT_EQ(into.GetInt("DlgPosX"), 5);
  ASSERT_TRUE(StoreRuleLengthSetting(&setting_));
  EXPECT_TRUE(ReadStoredRuleLengthSetting(&into));
  EXPECT_EQ(into.GetInt("DlgPosX"), 120);
  EXPECT_EQ(into.GetInt("DlgPoxY"), 40);
  EXPECT_FALSE(into.GetBool("DlgVisible"));
  // Opening with trunc drops the good content first, so the values stored before cannot be found
  // behind the damaged text.
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << "REGEDIT4\n\n[HKEY_PLENOR_CAD\\Defaults\n\x01";
  // Moved off 120, so a read that returned false but still filled the target would be noticed.
  into.SetNumber("DlgPosX", 9);
  EXPECT_FALSE(ReadStoredRuleLengthSetting(&into)) << "a damaged file";
  EXPECT_EQ(into.GetInt("DlgPosX"), 9);
  EXPECT_FALSE(ReadStoredRuleLengthSetting(nullptr));
}

}  // namespace
