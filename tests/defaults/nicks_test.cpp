// Nick styles keep one size group per stored size: made after SizeCount is
// read, whatever the values come from, and never twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "defaults/catalogue/nicks.h"
#include "platform/base/registry.h"

namespace {

namespace fs = std::filesystem;

// Looks the value up by name, so the size group passed in must hold a NickEnd.
float nickend(CDefaultContainer* size) { return size->Find("NickEnd")->GetFloat(); }

TEST(NickStyles, AddedSizesStartShorterThanTheirFactoryEnd) {
  CNickStylesTable table(nullptr, "");
  CNickStyleItem style(&table, "S");
  EXPECT_EQ(style.GetInt("SizeCount"), 0);
  // SizeCount is the only item of a new style, so the size groups start at index 1.
  EXPECT_EQ(style.Count(), 1u);

  // Naming the style as parent gives this size its key path but does not put it into the style:
  // after one AddSize the count below is 2, not 3.
  CNickStyleItemData direct(&style, "D");
  EXPECT_FLOAT_EQ(nickend(&direct), 8.0645f);
  EXPECT_EQ(direct.GetKeyPath(), "Defaults\\Nick Styles\\S\\D");

  CNickStyleItemData* added = style.AddSize("NickStyle0");
  ASSERT_EQ(style.Count(), 2u);
  EXPECT_EQ(style.Child(1), added);
  EXPECT_TRUE(added->IsLoaded());
  // AddSize sets a start value of its own, 0.127 shorter than the factory value. Reset goes to the
  // factory value, so it makes the nick longer: from 7.9375 to 8.0645.
  EXPECT_EQ(added->Find("NickEnd")->GetFloat(), 7.9375f);
  EXPECT_EQ(added->Find("TextSize")->GetFloat(), 5.08f);
  added->Find("NickEnd")->Reset();
  EXPECT_EQ(added->Find("NickEnd")->GetFloat(), 8.0645f);
}

// Starts each test from an empty settings store and removes what it wrote. The scratch file lies
// in the folder of the store's own file, which may not exist yet and is therefore created.
class NickStyleStore : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::regReload();
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
    folder_ = fs::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path();
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove(folder_ / "nickstyle.txt");
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  }
  // A style of three sizes whose second ends at 3 mm.
  static void fill(CNickStyleItem* style) {
    // The count comes first, since CreateSizes makes as many groups as it says; only then is there
    // a second size to change.
    style->SetNumber("SizeCount", 3);
    style->CreateSizes();
    style->Sizes()[1]->SetNumber("NickEnd", 3);
  }
  static void expectfilled(CNickStyleItem* style) {
    // A failed assertion leaves just this helper, and the calling test goes on. It still keeps the
    // lines below from using a null style or a short list.
    ASSERT_NE(style, nullptr);
    const std::vector<CNickStyleItemData*> sizes = style->Sizes();
    ASSERT_EQ(sizes.size(), 3u);
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i]->GetKeyName(), "NickStyle" + std::to_string(i));
    // The first size keeps its start value and the second has the changed one, so sizes read in
    // the wrong order or all alike would be noticed.
    EXPECT_EQ(nickend(sizes[0]), 7.9375f);
    EXPECT_EQ(nickend(sizes[1]), 3.0f);
  }
  fs::path folder_;
};

TEST_F(NickStyleStore, SettingsMakeTheSizesTheCountCallsFor) {
  {
    // The inner block ends the life of the saving table, so the one below can have its rows only
    // from the store.
    CNickStylesTable table(nullptr, "");
    fill(static_cast<CNickStyleItem*>(table.AddRow("S")));
    ASSERT_EQ(table.Save(kDefaultsUser), 0);
  }
  CNickStylesTable table(nullptr, "");
  ASSERT_EQ(table.Load(kDefaultsUser), 0);
  auto* style = dynamic_cast<CNickStyleItem*>(table.FindRow("S"));
  expectfilled(style);
  // A second load reads the same sizes again, it does not add more.
  ASSERT_EQ(table.Load(kDefaultsUser), 0);
  expectfilled(style);
}

TEST_F(NickStyleStore, FilesMakeTheSizesTheCountCallsFor) {
  const std::string path = (folder_ / "nickstyle.txt").string();
  CNickStylesTable source(nullptr, "");
  auto* filled = static_cast<CNickStyleItem*>(source.AddRow("S"));
  fill(filled);
  for (bool parameters : {true, false}) {
    ASSERT_EQ(filled->ExportFile(path, parameters), 0);
    CNickStylesTable table(nullptr, "");
    // The row has the same name as the exported one. It starts with SizeCount 0, so all three
    // sizes must be made while the file is being read.
    auto* style = static_cast<CNickStyleItem*>(table.AddRow("S"));
    EXPECT_EQ(style->ImportFile(path), 0) << parameters;
    expectfilled(style);
  }
  // A settings export of the changed groups reads back the same way.
  filled->SetModified(true);
  // The mark is set on each size as well, because the export goes by groups and each group has a
  // mark of its own.
  for (CNickStyleItemData* s : filled->Sizes()) s->SetModified(true);
  ASSERT_EQ(filled->ExportRegFile(path, kDefaultsUser), 0);
  CNickStylesTable table(nullptr, "");
  auto* style = static_cast<CNickStyleItem*>(table.AddRow("S"));
  EXPECT_EQ(style->ImportFile(path), 0);
  expectfilled(style);
}

TEST_F(NickStyleStore, ADamagedCountMakesNoEndlessStyle) {
  const std::string path = (folder_ / "nickstyle.txt").string();
  // One count is far too large and one is below zero. Turned into an unsigned size, -5 would be a
  // huge number too, so both ends have to be limited. Only the number of sizes is checked, not the
  // status of the import.
  for (const char* count : {"2000000000", "-5"}) {
    std::ofstream(path) << "PARAMETERS\n[S]\nSizeCount=" << count << "\n";
    CNickStylesTable table(nullptr, "");
    auto* style = static_cast<CNickStyleItem*>(table.AddRow("S"));
    style->ImportFile(path);
    EXPECT_LE(style->Sizes().size(), static_cast<size_t>(kNickStyleMaxSizes)) << count;
  }
}

}  // namespace
