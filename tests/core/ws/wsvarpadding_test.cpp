// Reading the variables area past the padding a block end leaves: the zero
// bytes after the last record of a block are skipped, and a key that would
// start at block offset 1020 is looked for at the start of the next block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/ws/wsvars.h"
#include "korvid/context.h"
#include "tests/core/ws/wsrawfile.h"

namespace {

std::vector<uint8_t> realrecord(const char* name, float v) {
  std::vector<uint8_t> r(8);
  putbe32(r.data(), wspackname(name));
  putbereal(r.data() + 4, v);
  return r;
}

}  // namespace

TEST(WsVarPadding, ZerosUpToTheBlockEndAreSkipped) {
  const std::string path = ::testing::TempDir() + "wsvarpadding_" + std::to_string(::getpid()) + ".QRD";
  int32_t keyb = 0;
  makerawwsfile(path, [&] {
    const std::vector<uint8_t> a = realrecord("A", 1.5f);
    wswriterecord(a.data(), 8);
    setwstocentry(nullptr, kWsKeyVariables, 0);
    const std::vector<uint8_t> gap(static_cast<size_t>(1024 - wswriterpos() % 1024), 0);
    wswriterecord(gap.data(), static_cast<int>(gap.size()));
    const std::vector<uint8_t> b = realrecord("B", 2.5f);
    wswriterecord(b.data(), 8);
    keyb = wswriterpos() - 8;
    endwsvariables(nullptr, false);
  });
  ASSERT_EQ(keyb % 1024, 0);
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  doc->loaded = 1;
  zdoc_tag* prev = getcurdoc();
  setcurdoc(doc);
  clearmsg();
  zwsstate* s = openwsfile(path.c_str(), false, nullptr, nullptr, false);
  ASSERT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(openwsdesign(s, nullptr), 1);
  readwsvars(doc, s, nullptr);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  closewsfile(&s);
  setcurdoc(prev);
  float v = 0.0f;
  EXPECT_EQ(getrealvarbyname(doc, "A", &v), 1);
  EXPECT_EQ(v, 1.5f);
  EXPECT_EQ(getrealvarbyname(doc, "B", &v), 1);
  EXPECT_EQ(v, 2.5f);
  clearmsg();
  freedoc(doc);
  std::free(doc);
  ::unlink(path.c_str());
}
