// File and folder helpers: search-list lookups, library folders, the file
// next to a document, the current folder, file times and temporary names.
#include "core/model/filehelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

class FileHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    saved_ = getsearchlist();
    setsearchlist(nullptr);
    char tmpl[] = "/tmp/filehelpersXXXXXX";
    // mkdtemp writes the new name over the X's, so the template must be a writable array.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/lib/ServerLib");
    std::ofstream(dir_ + "/lib/part.qrd") << "x";
  }
  void TearDown() override {
    // The test's own list is taken out before the saved one goes back, so the clearing works on
    // what add made and not on the saved entries.
    zsearchentry* list = getsearchlist();
    setsearchlist(saved_);
    iclearsearch_impl(&list);
    std::filesystem::remove_all(dir_);
    clearmsg();
  }
  // A search-list entry for a folder of the test (Windows form, ending "\").
  void add(const std::string& folder, int32_t kind) {
    zsearchentry* list = getsearchlist();
    // The list is passed by address and its head can change, so the global pointer is set again
    // afterwards.
    addsearchentry(folder.c_str(), "", kind, &list, false);
    setsearchlist(list);
  }
  std::string win(const std::string& sub) { return qb::fromsyspath(dir_ + sub) + "\\"; }
  zsearchentry* saved_ = nullptr;
  std::string dir_;
};

TEST_F(FileHelpersTest, SearchListLookups) {
  char path[kHelperPathSize];
  // Nothing listed: not found, the name itself comes back.
  EXPECT_FALSE(idirectoryexists_impl("ServerLib", path));
  EXPECT_STREQ(path, "ServerLib");
  EXPECT_FALSE(igetserverlibdir_impl(path));
  EXPECT_STREQ(path, "ServerLib");

  add(".\\", kSearchText);
  add(win("/none"), kSearchText);
  add(win("/lib"), kSearchIcode);
  EXPECT_TRUE(idirectoryexists_impl("ServerLib", path));
  EXPECT_EQ(std::string(path), win("/lib") + "ServerLib");
  // Only entries of the kind, never the current folder.
  EXPECT_FALSE(ifileexists_in_searchpath_impl("part.qrd", kSearchText, path));
  // After a miss, path holds the candidate that was tried. Of the text entries ".\" is passed
  // over, and "/lib" is listed under another kind.
  EXPECT_EQ(std::string(path), win("/none") + "part.qrd");
  EXPECT_TRUE(ifileexists_in_searchpath_impl("part.qrd", kSearchIcode, path));
  EXPECT_EQ(std::string(path), win("/lib") + "part.qrd");

  // A library folder by its last folder name in any letter case.
  add("C:\\APPS\\serverlib\\", kSearchSkip);
  EXPECT_TRUE(igetserverlibdir_impl(path));
  EXPECT_STREQ(path, "C:\\APPS\\serverlib");
  EXPECT_FALSE(igetclientlibdir_impl(path));
  EXPECT_STREQ(path, "ClientLib");
}

TEST_F(FileHelpersTest, FileNextToTheDocumentOrInThePlainFileFolders) {
  zdoc_tag doc{};
  initdoc(&doc);
  std::snprintf(doc.docfilename, sizeof doc.docfilename, "%s", (win("/lib") + "box.qrd").c_str());
  char path[kHelperPathSize];
  // The search list is empty here, so the hit comes from the document's folder, with the folder in
  // the given name dropped.
  EXPECT_TRUE(findinsearchpath(&doc, "C:\\elsewhere\\part.qrd", nullptr, path));
  EXPECT_EQ(std::string(path), win("/lib") + "part.qrd");
  // Without a file name the document offers no folder, and the lookup fails until a text entry for
  // "/lib" is added.
  doc.docfilename[0] = '\0';
  EXPECT_FALSE(findinsearchpath(&doc, "part.qrd", nullptr, path));
  add(win("/lib"), kSearchText);
  EXPECT_TRUE(findinsearchpath(&doc, "part.qrd", nullptr, path));
  // No document at all: the folder of the other file lacks part.qrd, and the list supplies it.
  EXPECT_TRUE(findinsearchpath(nullptr, "X:\\old\\part.qrd", (win("/none") + "a.qrd").c_str(), path));
  freedoc(&doc);
  char part[kHelperPathSize];
  directorypart("C:\\a\\b.qrd", part);
  EXPECT_STREQ(part, "C:\\a\\");
  directorypart("b.qrd", part);
  EXPECT_STREQ(part, "");
}

TEST_F(FileHelpersTest, CurrentFolderChangesAndComesBack) {
  char before[kHelperPathSize];
  int length = 0;
  currentfoldertext(before, &length);
  EXPECT_EQ(length, static_cast<int>(std::strlen(before)));
  // Six characters without an end mark, so they are read by length. Blanks mean success.
  char code[6];
  const std::string target = qb::fromsyspath(dir_ + "/lib");
  changefolder(target.c_str(), static_cast<int>(target.size()), code);
  EXPECT_EQ(std::string(code, 6), "      ");
  char now[kHelperPathSize];
  currentfoldertext(now, &length);
  EXPECT_NE(std::string(now).find("lib"), std::string::npos) << now;
  changefolder("/no/such/folder", 15, code);
  EXPECT_EQ(std::string(code, 6), "UFAVOL");
  const std::string tooLong(260, 'a');
  changefolder(tooLong.c_str(), 260, code);
  EXPECT_EQ(std::string(code, 6), "UFAVOL");
  // The current folder belongs to the whole process, and TearDown deletes the test's folders, so
  // the old one must come back first.
  changefolder(before, static_cast<int>(std::strlen(before)), code);
  EXPECT_EQ(std::string(code, 6), "      ");
}

TEST(FileTime, DaysAndTimeOrSeconds) {
  struct stat sb {};
  // One day, hour, minute and second. Mode 0 puts the days in five columns, mode 1 gives the plain
  // sum 90061, and no time zone enters either.
  sb.st_mtime = 86400 + 3600 + 60 + 1;
  char text[32];
  formatfiletime(0, text, sb);
  EXPECT_STREQ(text, "    1:01:01:01");
  EXPECT_EQ(std::strlen(text), 14u);
  formatfiletime(1, text, sb);
  EXPECT_STREQ(text, "90061");
}

TEST(TempFileName, MadeExclusivelyWithItsExtension) {
  char a[kHelperPathSize], b[kHelperPathSize];
  ASSERT_TRUE(maketempfilename(".DXF", a));
  ASSERT_TRUE(maketempfilename(".DXF", b));
  EXPECT_STRNE(a, b);
  // The name comes back in Windows form and has to be converted before the system calls can use
  // it.
  const std::string sa = qb::tosyspath(a);
  EXPECT_EQ(sa.substr(sa.size() - 4), ".DXF");
  // The name is taken: the file exists, made empty by the call.
  struct stat sb {};
  EXPECT_EQ(::stat(sa.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_size, 0);
  std::remove(sa.c_str());
  std::remove(qb::tosyspath(b).c_str());
}

}  // namespace
