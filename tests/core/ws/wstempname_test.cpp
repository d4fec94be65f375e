// The temporary file of a save is created anew: a file or a link already
// standing at its name is left alone and the save uses another name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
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
