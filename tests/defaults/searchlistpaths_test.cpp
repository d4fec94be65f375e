// Design files chosen in a dialog are kept by the bare name when the search
// list leads back to the same file, or when the user asks for it for a file
// outside every listed folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "defaults/searchlistpaths.h"
#include "iface/items.h"
#include "platform/base/codepage.h"

namespace fs = std::filesystem;

namespace {

// One folder per process: the same test run from another build tree at the
// same time must not empty this one's files.
fs::path ownfolder() {
  return fs::temp_directory_path() / ("quorbyx-searchlistpaths-" + std::to_string(getpid()));
}

fs::path freshfolder(const char* name) {
  const fs::path p = ownfolder() / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string listfolder(const fs::path& p) { return qb::fromutf8(p.string() + "/"); }

}  // namespace

TEST(SearchListPaths, BareNameOnlyWhereTheListFindsThatFile) {
  const fs::path first = freshfolder("first");
  const fs::path second = freshfolder("second");
  const fs::path elsewhere = freshfolder("elsewhere");
  for (const fs::path& p : {first / "SHARED.QRD", second / "SHARED.QRD", second / "OWN.QRD", elsewhere / "LOOSE.QRD"})
    std::ofstream(p) << "x";
  iaddsearch(listfolder(first).c_str(), "", 0, true);
  iaddsearch(listfolder(second).c_str(), "", 0, false);

  struct Case {
    fs::path chosen;
    std::string kept;
  };
  const Case cases[] = {
      {second / "OWN.QRD", "OWN.QRD"},
      {first / "SHARED.QRD", "SHARED.QRD"},
      // The name alone would open the first folder's file: the path stays.
      {second / "SHARED.QRD", (second / "SHARED.QRD").string()},
      {elsewhere / "LOOSE.QRD", (elsewhere / "LOOSE.QRD").string()},
  };
  for (const Case& c : cases) {
    std::string path = c.chosen.string();
    EXPECT_TRUE(ReducePathToSearchList(&path));
    EXPECT_EQ(path, c.kept) << c.chosen;
  }
  // Only a folder the list does not hold asks, and only a yes cuts the path.
  int asked = 0;
  for (const bool onlyname : {false, true}) {
    const auto question = [&] {
      ++asked;
      return onlyname;
    };
    std::string shadowed = (second / "SHARED.QRD").string();
    EXPECT_TRUE(ReducePathToSearchList(&shadowed, question));
    EXPECT_EQ(shadowed, (second / "SHARED.QRD").string());
    std::string found = (second / "OWN.QRD").string();
    EXPECT_TRUE(ReducePathToSearchList(&found, question));
    EXPECT_EQ(found, "OWN.QRD");
    EXPECT_EQ(asked, onlyname ? 1 : 0) << "a listed folder is never asked about";
    std::string loose = (elsewhere / "LOOSE.QRD").string();
    EXPECT_TRUE(ReducePathToSearchList(&loose, question));
    EXPECT_EQ(loose, onlyname ? std::string("LOOSE.QRD") : (elsewhere / "LOOSE.QRD").string());
    EXPECT_EQ(asked, onlyname ? 2 : 1);
  }
  std::string empty;
  EXPECT_TRUE(ReducePathToSearchList(&empty));
  EXPECT_TRUE(ReducePathToSearchList(nullptr));

  iremovesearch(listfolder(first).c_str(), 0);
  iremovesearch(listfolder(second).c_str(), 0);
  fs::remove_all(ownfolder());
}
