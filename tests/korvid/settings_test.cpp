#include "korvid/settings.h"

#include <cstring>
#include <string>
#include <vector>

#include "korvid_fixture.h"

namespace {

class SettingsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    oldkey_ = getproductkey();
    oldlist_ = getsearchlist();
    setproductkey(kProductKeyPath);
  }
  void TearDown() override {
    clearsettingoverrides();
    setproductkey(oldkey_.c_str());
    if (getsearchlist() != oldlist_) freesearchentries(getsearchlist());
    setsearchlist(oldlist_);
    unsetenv("QBTEST_SETTING");
    unsetenv("INTSEARCH");
    TempFolderTest::TearDown();
  }
  static void setreg(const char* key, const char* name, const char* text) {
    qb::RegValue v;
    v.type = qb::RegType::Sz;
    v.text = text;
    ASSERT_TRUE(qb::regSetValue(qb::RegRoot::LocalMachine, key, name, v));
  }
  static std::vector<std::string> listtext() {
    std::vector<std::string> out;
    for (zsearchentry* e = getsearchlist(); e; e = e->next)
      out.push_back(std::string(e->path) + "|" + std::to_string(e->kind));
    return out;
  }
  std::string oldkey_;
  zsearchentry* oldlist_ = nullptr;
};

TEST_F(SettingsTest, LookupOrderOverrideProductFamilyEnvironment) {
  EXPECT_STREQ(getenvsetting("QBTEST_SETTING"), "");  // set nowhere: empty, never null
  setenv("QBTEST_SETTING", "env", 1);
  EXPECT_STREQ(getenvsetting("QBTEST_SETTING"), "env");
  EXPECT_STREQ(getenvsetting("qbtest_setting"), "env");  // names ignore case
  setreg(kFamilyKey, "QBTEST_SETTING", "family");
  EXPECT_STREQ(getenvsetting("QBTEST_SETTING"), "family");
  setreg(kProductKeyPath, "QBTEST_SETTING", "product");
  EXPECT_STREQ(getenvsetting("QBTEST_SETTING"), "product");
  EXPECT_STREQ(getenvsetting("qbtest_Setting"), "product");
  ASSERT_TRUE(addsettingoverride("QBTEST_SETTING=override"));
  EXPECT_STREQ(getenvsetting("QBTEST_SETTING"), "override");
  clearsettingoverrides();
  // Before start-up sets the product key only the family key counts.
  setproductkey("");
  EXPECT_STREQ(getenvsetting("QBTEST_SETTING"), "family");
  setproductkey(kProductKeyPath);
  // An empty registry value counts as missing.
  setreg(kProductKeyPath, "QBTEST_SETTING", "");
  EXPECT_STREQ(getenvsetting("QBTEST_SETTING"), "family");
  EXPECT_FALSE(addsettingoverride("=x"));
  EXPECT_FALSE(addsettingoverride("NOEQUALS"));
}

TEST_F(SettingsTest, LookupsShareOneBuffer) {
  setenv("QBTEST_SETTING", "first", 1);
  const char* a = getenvsetting("QBTEST_SETTING");
  setenv("QBTEST_SETTING", "second", 1);
  const char* b = getenvsetting("QBTEST_SETTING");
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "second");
}

TEST_F(SettingsTest, DefaultSearchListHoldsCurrentFolderAndLibraries) {
  buildsearchlist();
  std::vector<std::string> want;
  for (const char* f : {".\\", "\\KM\\USER_LIBI\\", "\\KM\\LIBKM\\", "\\KM\\LIBI\\"})
    for (int k : {1, 0, 2}) want.push_back(std::string(f) + "|" + std::to_string(k));
  EXPECT_EQ(listtext(), want);
}

TEST_F(SettingsTest, SearchListSkipsEmptyAndWebElements) {
  setenv("INTSEARCH", "A;;HTTP://x;B\\;", 1);
  EXPECT_EQ(initsearchpath(), (std::vector<std::string>{"A", "", "HTTP://x", "B\\", ""}));
  buildsearchlist();
  std::vector<std::string> want;
  for (const char* f : {".\\", "A\\", "B\\\\"})
    for (int k : {1, 0, 2}) want.push_back(std::string(f) + "|" + std::to_string(k));
  EXPECT_EQ(listtext(), want);
}

TEST_F(SettingsTest, FindFileOnPathWalksCurrentFolderThenLibraries) {
  std::filesystem::create_directory(dir_ + "/lib");
  writefile("lib/macro.cmd", "x");
  writefile("here.cmd", "x");
  setenv("INTSEARCH", (windir() + "\\LIB").c_str(), 1);  // other letter case
  char name[260];
  std::strcpy(name, "macro.cmd");
  EXPECT_EQ(findfileonpath(name, nullptr), 0);
  EXPECT_EQ(std::string(name), windir() + "\\LIB\\macro.cmd");
  std::strcpy(name, "here.cmd");
  struct stat st;
  EXPECT_EQ(findfileonpath(name, &st), 0);
  EXPECT_STREQ(name, ".\\here.cmd");
  EXPECT_EQ(st.st_size, 1);
  std::strcpy(name, "nowhere.cmd");
  EXPECT_EQ(findfileonpath(name, nullptr), -1);
  EXPECT_STREQ(name, "nowhere.cmd");
  std::strcpy(name, "\\rooted");
  EXPECT_EQ(findfileonpath(name, nullptr), 0);
  EXPECT_STREQ(name, "\\rooted");
}

}  // namespace
