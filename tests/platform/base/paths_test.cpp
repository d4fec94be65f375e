#include "platform/base/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Paths, Normalise) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\JOBS\\Box.QRD", "/JOBS/Box.QRD"},
      {"c:/jobs//a.qrd", "/jobs/a.qrd"},
      {"C:", "/"},
      {"D:a.qrd", "/a.qrd"},
      {".\\parts\\lid.qrd", "parts/lid.qrd"},
      {".\\.\\\\x", "x"},
      {".\\", "."},
      {"..\\up", "../up"},
      {"a\\\\b//\\c\\", "a/b/c/"},
      {"\\\\server\\share", "/server/share"},
      {"", ""},
      // The trail byte 0x5C of a GBK character is no backslash.
      {"\\dir\\\x95\x5C.qrd", "/dir/\x95\x5C.qrd"},
      {"ab\x95\x5C" "c\\d", "ab\x95\x5C" "c/d"},
  };
  for (const Case& c : cases) EXPECT_EQ(qb::normalisepath(c.in), c.out) << c.in;
}

TEST(Paths, Components) {
  EXPECT_EQ(qb::basename("C:\\a\\b.qrd"), "b.qrd");
  EXPECT_EQ(qb::basename("a/b\\c"), "c");
  EXPECT_EQ(qb::basename("C:x.qrd"), "x.qrd");
  EXPECT_EQ(qb::basename("\\dir\\\x95\x5C.qrd"), "\x95\x5C.qrd");
  EXPECT_EQ(qb::dirname("C:\\a\\b.qrd"), "C:\\a");
  EXPECT_EQ(qb::dirname("a//b"), "a");
  EXPECT_EQ(qb::dirname("b.qrd"), "");
  EXPECT_EQ(qb::dirname("\\b.qrd"), "\\");
  EXPECT_EQ(qb::dirname("C:\\b.qrd"), "C:\\");
  EXPECT_EQ(qb::dirname("\\dir\\\x95\x5C.qrd"), "\\dir");
  EXPECT_EQ(qb::extension("C:\\a.b\\Box.QRD"), "QRD");
  EXPECT_EQ(qb::extension("a.b\\noext"), "");
  EXPECT_EQ(qb::extension(".profile"), "");
  EXPECT_TRUE(qb::isabsolutepath("C:x"));
  EXPECT_TRUE(qb::isabsolutepath("\\x"));
  EXPECT_FALSE(qb::isabsolutepath("x\\y"));
}

// A path given away reaches the system as a lent one does: ASCII as it is,
// a code page character wherever it stands in a word converted.
TEST(Paths, SystemPathOfAPathGivenAway) {
  for (const std::string path : {"", "a", "/tmp/jobs/box.qrd", "\xB4\xED", "/tmp/a\xB4\xED.qrd",
                                 "/tmp/jobs\xB4\xED/box.qrd", "/tmp/jobs/box.qrd\xB4\xED"}) {
    std::string given = path;
    EXPECT_EQ(qb::tosyspath(std::move(given)), qb::tosyspath(path)) << path;
  }
  EXPECT_EQ(qb::tosyspath(std::string("/tmp/jobs\xB4\xED/box.qrd")), "/tmp/jobs\xE9\x94\x99/box.qrd");
}

class ResolvePath : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qbpathsXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ / "Jobs" / "Sub");
    std::ofstream(root_ / "Box.QRD") << "x";
    std::ofstream(root_ / "Jobs" / "Sub" / "Lid.qrd") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  // The temporary folder written the Windows way.
  std::string windows(const std::string& rest) const {
    std::string s = "C:" + root_.string() + rest;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }
  fs::path root_;
};

TEST_F(ResolvePath, FindsFilesWhateverTheCase) {
  const std::string box = (root_ / "Box.QRD").string();
  const std::string lid = (root_ / "Jobs" / "Sub" / "Lid.qrd").string();
  EXPECT_EQ(qb::resolvepath(windows("\\box.qrd")), box);
  EXPECT_EQ(qb::resolvepath(windows("\\JOBS\\..\\box.qrd")), box);
  EXPECT_EQ(qb::resolvepath(windows("\\NOSUCH\\..\\BOX.qrd")), box);  // ".." by name, as Windows
  EXPECT_EQ(qb::resolvepath(windows("\\jobs\\sub\\LID.QRD")), lid);
  EXPECT_EQ(qb::resolvepath(windows("\\jobs\\.\\sub\\\\lid.qrd")), lid);
  EXPECT_EQ(qb::resolvepath(box), box);
  // Not there: the normalised name comes back.
  EXPECT_EQ(qb::resolvepath(windows("\\jobs\\missing.qrd")), root_.string() + "/jobs/missing.qrd");
  EXPECT_EQ(qb::resolvepath(windows("\\box.qrd\\x")), root_.string() + "/box.qrd/x");
}

TEST_F(ResolvePath, ExactMatchWinsOverFoldedOne) {
  std::ofstream(root_ / "box.qrd") << "y";
  EXPECT_EQ(qb::resolvepath(windows("\\box.qrd")), (root_ / "box.qrd").string());
  EXPECT_EQ(qb::resolvepath(windows("\\BOX.qrd")), (root_ / "Box.QRD").string());  // first in byte order
}

TEST_F(ResolvePath, RelativeNamesAndCodePageNames) {
  fs::path saved = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(qb::resolvepath(".\\JOBS\\SUB\\lid.QRD"), "Jobs/Sub/Lid.qrd");
  fs::current_path(root_ / "Jobs");
  EXPECT_EQ(qb::resolvepath("..\\BOX.qrd"), "../Box.QRD");
  fs::current_path(saved);

  // A GBK name reaches the OS as UTF-8 and comes back in the code page.
  std::ofstream(root_ / "\xE9\x94\x99.QRD") << "z";  // "错.QRD" on disk
  std::string gbk = windows("\\\xB4\xED.qrd");
  EXPECT_EQ(qb::resolvepath(gbk), qb::normalisepath(windows("\\\xB4\xED.QRD")));
  EXPECT_EQ(qb::tosyspath("\xB4\xED"), "\xE9\x94\x99");
  EXPECT_EQ(qb::fromsyspath("\xE9\x94\x99"), "\xB4\xED");
}

// Within a lookup scope the disk is looked at once per path, and the
// answers are the same as without one; after the scope a change is seen.
TEST_F(ResolvePath, LookupScopeKeepsNothingBeyondItself) {
  const std::string name = windows("\\jobs\\sub\\NEW.CMD");
  {
    qb::lookupscope outer;
    EXPECT_EQ(qb::resolvepath(windows("\\BOX.qrd")), (root_ / "Box.QRD").string());
    EXPECT_EQ(qb::resolvepath(name), root_.string() + "/jobs/sub/NEW.CMD");
    std::ofstream(root_ / "Jobs" / "Sub" / "new.cmd") << "x";
    {
      qb::lookupscope inner;
      // One state of the disk for the whole lookup.
      EXPECT_EQ(qb::resolvepath(name), root_.string() + "/jobs/sub/NEW.CMD");
    }
  }
  EXPECT_EQ(qb::resolvepath(name), (root_ / "Jobs" / "Sub" / "new.cmd").string());
  {
    qb::lookupscope scope;
    EXPECT_EQ(qb::resolvepath(name), (root_ / "Jobs" / "Sub" / "new.cmd").string());
    EXPECT_EQ(qb::resolvepath(windows("\\JOBS\\SUB\\lid.QRD")), (root_ / "Jobs" / "Sub" / "Lid.qrd").string());
    struct stat sb {};
    EXPECT_EQ(qb::statpath((root_ / "Box.QRD").string(), &sb), 0);
    EXPECT_EQ(sb.st_size, 1);
  }
}

// The status of a core path is one state of the disk within a scope and
// the disk as it stands after it.
TEST_F(ResolvePath, CorePathStatusIsKeptOnlyWithinItsScope) {
  const std::string name = windows(R"(\jobs\sub\NEW.CMD)");
  struct stat sb {};
  {
    qb::lookupscope scope;
    EXPECT_NE(qb::statcorepath(name, &sb), 0);
    EXPECT_EQ(errno, ENOENT);
    std::ofstream(root_ / "Jobs" / "Sub" / "new.cmd") << "xy";
    EXPECT_NE(qb::statcorepath(name, &sb), 0);
  }
  {
    qb::lookupscope scope;
    ASSERT_EQ(qb::statcorepath(name, &sb), 0);
    EXPECT_EQ(sb.st_size, 2);
  }
  fs::remove(root_ / "Jobs" / "Sub" / "new.cmd");
  EXPECT_NE(qb::statcorepath(name, &sb), 0);
}

// The spellings of a name in the current folder share what a scope keeps,
// and only they: a name that keeps a drive or a root once ".\" is dropped,
// or keeps nothing, is still a name of its own.
TEST_F(ResolvePath, LookupScopeSharesOnlySpellingsOfOneName) {
  fs::path saved = fs::current_path();
  fs::current_path(root_);
  // Each group in the order a wrong share would show: the name that could
  // be taken for the others is asked first.
  const std::vector<std::vector<std::string>> groups = {
      {R"(JOBS\SUB\lid.QRD)", R"(.\JOBS\SUB\lid.QRD)", R"(.\.\JOBS\SUB\lid.QRD)", R"(.\\./JOBS\SUB\lid.QRD)"},
      {R"(C:\JOBS)", R"(.\C:\JOBS)", R"(.\.\C:\JOBS)"},
      {R"(\JOBS)", R"(.\\JOBS)", R"(.\JOBS)"},
      {"", R"(.\)", R"(.\.\)", "."},
  };
  // What the system says of each, as the status call finds it: whether it
  // is there, and which file it is.
  auto status = [](const std::string& name) {
    struct stat sb {};
    return qb::statcorepath(name, &sb) == 0 ? std::to_string(sb.st_ino) : "none";
  };
  for (const auto& group : groups) {
    std::vector<std::string> want, wantstatus;
    for (const std::string& name : group) {
      want.push_back(qb::resolvepath(name));
      wantstatus.push_back(status(name));
    }
    for (bool statusfirst : {false, true}) {
      qb::lookupscope scope;
      for (size_t i = 0; i < group.size(); ++i) {
        if (statusfirst) {
          EXPECT_EQ(status(group[i]), wantstatus[i]) << group[i];
        }
        EXPECT_EQ(qb::resolvepath(group[i]), want[i]) << group[i];
        EXPECT_EQ(status(group[i]), wantstatus[i]) << group[i];
      }
    }
  }
  EXPECT_EQ(qb::resolvepath(R"(.\.\JOBS\SUB\lid.QRD)"), "Jobs/Sub/Lid.qrd");
  fs::current_path(saved);
}

}  // namespace
