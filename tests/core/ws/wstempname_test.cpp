// The temporary file of a save is created anew and written through its own
// descriptor: a file or a link standing at its name, before or during the
// save, is never written, renamed or removed; temporary files never stay.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/lang/blockstore.h"
#include "core/lang/message.h"

#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "korvid/settings.h"
#include "tests/core/ws/wsrawfile.h"

TEST(WsTempName, LinkAtTheTemporaryNameIsNeverFollowed) {
  const std::string folder = ::testing::TempDir() + "wstempname_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string victim = folder + "/victim.txt";
  {
    std::ofstream v(victim);
    v << "keep";
  }
  char temp[600];
  savetempname(folder.c_str(), temp, sizeof temp);
  ASSERT_EQ(::symlink(victim.c_str(), temp), 0);

  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  zitem* slot = s;
  doc->rootsection = makeitemnode(doc, &slot);
  doc->loaded = 1;
  const std::string target = folder + "/T.QRD";
  clearmsg();
  EXPECT_EQ(savedesignfile(doc, target.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  EXPECT_EQ(readwsbytes(victim), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  const std::vector<uint8_t> saved = readwsbytes(target);
  ASSERT_GE(saved.size(), 1024u);
  EXPECT_EQ(std::memcmp(saved.data(), "I-code ", 7), 0);
  char link[600] = {0};
  EXPECT_GT(::readlink(temp, link, sizeof link - 1), 0);  // still the planted link
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
  ::unlink(temp);
  ::unlink(target.c_str());
  ::unlink(victim.c_str());
  ::rmdir(folder.c_str());
}

namespace {

zdoc_tag* smalldesign() {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  zitem* slot = s;
  doc->rootsection = makeitemnode(doc, &slot);
  doc->loaded = 1;
  // A sub-section, so that the section and include tables are used.
  zitem* sub = newsectionitem();
  std::memset(assection(sub)->name, ' ', 10);
  std::memcpy(assection(sub)->name, "SUB", 3);
  assection(sub)->itemnum = 100;
  zitemtree* node = nullptr;
  additemnode(doc, sub, doc->rootsection, &node);
  node->header->parentnode = doc->rootsection;
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  asline(it)->itemnum = 100;
  asline(it)->typecode = 1;
  asline(it)->geom = {1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  additemnode(doc, it, node, nullptr);
  clearmsg();
  return doc;
}

void dropdesign(zdoc_tag* doc) {
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string gplantvictim;
bool gplanted = false;

// Somebody who can write the folder replaces the temporary file by a link
// while the save is writing it.
void plantlink(const char* path) {
  if (gplanted || std::strstr(path, "/SAVE") == nullptr) return;
  gplanted = true;
  ::unlink(path);
  if (::symlink(gplantvictim.c_str(), path) != 0) ADD_FAILURE() << "cannot plant the link";
}

}  // namespace

TEST(WsTempName, LinkPlantedWhileTheSaveWritesIsNeverWritten) {
  const std::string folder = ::testing::TempDir() + "wsplant_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  gplantvictim = folder + "/victim.txt";
  {
    std::ofstream v(gplantvictim);
    v << "keep";
  }
  const std::string target = folder + "/T.QRD";
  {
    std::ofstream t(target);
    t << "old design";
  }
  zdoc_tag* doc = smalldesign();
  char temp[600];
  savetempname(folder.c_str(), temp, sizeof temp);
  gplanted = false;
  gblockwritehook = plantlink;
  clearmsg();
  EXPECT_EQ(savedesignfile(doc, target.c_str(), 0), 0);
  gblockwritehook = nullptr;
  EXPECT_TRUE(gplanted);
  EXPECT_TRUE(msgis("UFATMP")) << std::string(gwork->messagecode, 6);
  clearmsg();
  EXPECT_EQ(readwsbytes(gplantvictim), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  const std::vector<uint8_t> old = readwsbytes(target);
  EXPECT_EQ(std::string(old.begin(), old.end()), "old design");
  // The planted link is somebody else's: it stays where it was put.
  char link[600] = {0};
  EXPECT_GT(::readlink(temp, link, sizeof link - 1), 0);
  dropdesign(doc);
  ::unlink(temp);
  ::unlink(target.c_str());
  ::unlink(gplantvictim.c_str());
  ::rmdir(folder.c_str());
}

// Saves that succeed (a file to embed that is missing or cannot be read is
// left out) leave the temporary folder and the target's folder as they
// found them, and a failed save leaves the old design file as it was.
TEST(WsTempName, SavesLeaveTheFoldersAsTheyFoundThem) {
  const std::string base = ::testing::TempDir() + "wsfolders_" + std::to_string(::getpid());
  const std::string tempdir = base + "_temp";
  const std::string folder = base + "_target";
  ASSERT_EQ(::mkdir(tempdir.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string emb = base + "_emb.BIN";
  {
    std::ofstream e(emb);
    e << "embedded bytes";
  }
  const std::string unreadable = base + "_dir.BIN";  // a folder reads as an error
  ASSERT_EQ(::mkdir(unreadable.c_str(), 0700), 0);
  setsettingoverride("TEMP", tempdir.c_str());
  const std::string target = folder + "/T.QRD";
  zdoc_tag* doc = smalldesign();

  struct savecase {
    const char* what;
    std::string embed;   // empty: none
    const char* code;    // null: the save succeeds
  } cases[] = {
      {"plain", "", nullptr},
      {"embedding", emb, nullptr},
      {"missing file to embed (left out)", base + "_none.BIN", nullptr},
      {"unreadable file to embed (left out)", unreadable, nullptr},
  };
  std::vector<uint8_t> ondisk;
  for (const savecase& c : cases) {
    const char* files[] = {c.embed.c_str()};
    setwssaveembeds(files, c.embed.empty() ? 0 : 1);
    clearmsg();
    const int r = savedesignfile(doc, target.c_str(), 0);
    if (c.code == nullptr) {
      EXPECT_EQ(r, 1) << c.what << " " << std::string(gwork->messagecode, 6);
      ondisk = readwsbytes(target);
    } else {
      EXPECT_EQ(r, 0) << c.what;
      EXPECT_TRUE(msgis(c.code)) << c.what << " " << std::string(gwork->messagecode, 6);
      EXPECT_EQ(readwsbytes(target), ondisk) << c.what;
    }
    clearmsg();
    EXPECT_EQ(entries(tempdir), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(entries(folder), std::vector<std::string>{"T.QRD"}) << c.what;
  }
  clearsettingoverrides();
  dropdesign(doc);
  ::unlink(target.c_str());
  ::unlink(emb.c_str());
  ::rmdir(unreadable.c_str());
  ::rmdir(folder.c_str());
  ::rmdir(tempdir.c_str());
}

// A name that stands for a pipe (as for a device, which a test cannot make)
// is not a design file: the save is refused before anything is written,
// the thing at the name stays what it was and no temporary file is left
// beside it.
TEST(WsTempName, TargetThatIsNoFileIsRefusedUntouched) {
  const std::string folder = ::testing::TempDir() + "wsnofile_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string pipe = folder + "/P.QRD";
  const std::string link = folder + "/L.QRD";  // a link to the pipe
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(pipe.c_str(), link.c_str()), 0);
  zdoc_tag* doc = smalldesign();
  for (const std::string& target : {pipe, link}) {
    clearmsg();
    EXPECT_EQ(savedesignfile(doc, target.c_str(), 0), 0) << target;
    EXPECT_TRUE(msgis("UFAOPN")) << target << " " << std::string(gwork->messagecode, 6);
    clearmsg();
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"L.QRD", "P.QRD"})) << target;
  }
  struct stat sb {};
  ASSERT_EQ(::lstat(pipe.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
  ASSERT_EQ(::lstat(link.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISLNK(sb.st_mode));
  dropdesign(doc);
  ::unlink(link.c_str());
  ::unlink(pipe.c_str());
  ::rmdir(folder.c_str());
}
