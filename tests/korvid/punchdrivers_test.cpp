// Punch driver libraries: finding a format, loading its library from the
// driver folders, and what keeps a library from being loaded.
#include "buildpaths.h"
#include "korvid/punchdrivers.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "korvid/settings.h"
#include "korvid_fixture.h"

namespace {

namespace fs = std::filesystem;

class PunchDriverTest : public TempFolderTest {
 protected:
  void TearDown() override {
    resetpunchformats();
    clearsettingoverrides();
    TempFolderTest::TearDown();
  }
  // Copies a test library into folder as base.so with the given mode.
  void place(const std::string& folder, const char* built, const std::string& base, mode_t mode = 0755) {
    fs::create_directories(dir_ + "/" + folder);
    const std::string to = dir_ + "/" + folder + "/" + base + ".so";
    fs::copy_file(std::string(QB_PUNCH_DRIVER_DIR) + "/" + built + ".so", to,
                  fs::copy_options::overwrite_existing);
    ::chmod(to.c_str(), mode);
  }
  void driverpath(const std::string& value) { setsettingoverride("DRIVERPATH", value.c_str()); }
};

TEST(PunchFormats, NamesAbbreviateAFormatWithAUnit) {
  struct Case {
    const char* name;
    bool found;
    int unit;
  };
  setpunchformatrow(0, "ABCx", "punchabc");
  const Case cases[] = {{"ABC", true, 1}, {"abc2", true, 2}, {"AB", false, 0},  {"ABCX", false, 0},
                        {"ABC0", false, 0}, {"ABC22", false, 0}, {"", false, 0}};
  for (const Case& c : cases) {
    int unit = 0;
    zpunchformat* row = findpunchformat(c.name, &unit);
    EXPECT_EQ(row != nullptr, c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(unit, c.unit) << c.name;
    }
  }
  setpunchformatrow(0, "", "");
  EXPECT_EQ(findpunchformat("ABC", nullptr), nullptr);
  resetpunchformats();
}

// Every row of the fixed table is well formed and is found by its own name
// and by its first three characters: no row hides another.
TEST(PunchFormats, TheFixedTableNamesEveryRowOnce) {
  resetpunchformats();
  for (int i = 0; i < kPunchFormats; ++i) {
    const zpunchformat* row = punchformatrow(i);
    ASSERT_NE(row, nullptr);
    const std::string format = row->format;
    const std::string library = row->library;
    ASSERT_GE(format.size(), 4u) << i;
    ASSERT_LE(format.size(), 6u) << i;
    const std::string name = format.substr(0, format.size() - 1);
    for (char c : name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << format;
    EXPECT_TRUE(format.back() >= 'a' && format.back() <= 'z') << format;
    ASSERT_GT(library.size(), 5u) << format;
    EXPECT_EQ(library.substr(0, 5), "punch") << format;
    for (char c : library.substr(5)) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << library;
    for (const std::string& given : {name, name.substr(0, 3), name + "3"}) {
      int unit = 0;
      EXPECT_EQ(findpunchformat(given.c_str(), &unit), row) << given;
    }
  }
  EXPECT_EQ(punchformatrow(kPunchFormats), nullptr);
}

TEST_F(PunchDriverTest, ALibraryInTheSecondFolderLoadsAndIdentifiesItself) {
  place("second", "punchgood", "punchabc");
  fs::create_directories(dir_ + "/first");
  driverpath(dir_ + "/first;" + dir_ + "/second");
  setpunchformatrow(0, "ABCx", "punchabc");
  EXPECT_EQ(icheckpunchdriver_impl("ABC"), 1);
  const char* id = igetpunchid_impl("ABC2");
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "Test punch driver");  // trailing blanks dropped
  EXPECT_EQ(igetpunchid_impl("XYZ"), nullptr);
}

TEST_F(PunchDriverTest, LibrariesThatAreNotAccepted) {
  place("lib", "punchnine", "punchnin");
  place("lib", "punchmissing", "punchmis");
  place("lib", "punchgood", "punchgrw", 0775);
  setpunchformatrow(0, "NINx", "punchnin");
  setpunchformatrow(1, "MISx", "punchmis");
  setpunchformatrow(2, "GRWx", "punchgrw");
  driverpath(dir_ + "/lib");
  EXPECT_EQ(icheckpunchdriver_impl("NIN"), 0);  // identifies itself as 9
  EXPECT_EQ(igetpunchid_impl("NIN"), nullptr);
  EXPECT_EQ(icheckpunchdriver_impl("MIS"), 0);  // an entry point is missing
  EXPECT_EQ(icheckpunchdriver_impl("GRW"), 0);  // others may change the file
  // A format that failed is tried again.
  ::chmod((dir_ + "/lib/punchgrw.so").c_str(), 0755);
  EXPECT_EQ(icheckpunchdriver_impl("GRW"), 1);
}

// A format of the fixed table is checked through its own library.
TEST_F(PunchDriverTest, AFormatOfTheTableLoadsItsLibrary) {
  const zpunchformat* row = findpunchformat("CFF2", nullptr);
  ASSERT_NE(row, nullptr);
  driverpath(dir_ + "/lib");
  EXPECT_EQ(icheckpunchdriver_impl("cff2"), 0);  // not installed
  place("lib", "punchgood", row->library);
  EXPECT_EQ(icheckpunchdriver_impl("cff2"), 1);
  ASSERT_NE(igetpunchid_impl("CFF22"), nullptr);
  EXPECT_STREQ(igetpunchid_impl("CFF22"), "Test punch driver");
}

TEST_F(PunchDriverTest, OnlyAbsoluteFoldersBeforeTheFirstEmptyOneAreSearched) {
  place("lib", "punchgood", "punchabc");
  setpunchformatrow(0, "ABCx", "punchabc");
  for (const std::string& path : {std::string("lib"), std::string(".\\lib"), ";" + dir_ + "/lib",
                                  "http://" + dir_ + "/lib"}) {
    driverpath(path);
    EXPECT_EQ(icheckpunchdriver_impl("ABC"), 0) << path;
  }
  driverpath("lib:" + dir_ + "/lib");  // colons separate too
  EXPECT_EQ(icheckpunchdriver_impl("ABC"), 1);
}

}  // namespace
