// The PostScript writer's document header and its group markers: what the
// header says of the colours and the extent, and the order of a group's
// opening and its colour.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/item.h"
#include "plot/epswriter.h"
#include "plot/vecout.h"

namespace {

std::vector<std::string> outputlines() {
  std::vector<std::string> out;
  std::istringstream in(gvecout.bytes);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

int indexof(const std::vector<std::string>& ls, const std::string& l) {
  for (size_t i = 0; i < ls.size(); ++i)
    if (ls[i] == l) return static_cast<int>(i);
  return -1;
}

TEST(EpsWriter, DocumentHeaderAndGroupColours) {
  char m[6];
  epsoutopen("unused.eps", 0, m);
  ASSERT_EQ(std::string(m, 6), "      ");
  zepscolour magenta{};
  std::memset(magenta.name, ' ', sizeof magenta.name);
  std::memcpy(magenta.name, "FC 185", 6);
  magenta.magenta = 100.0f;
  const zsize_tag extent{0, 100, 0, 100};
  // The header's own lines come before the prologue files (which may or
  // may not be found here); nothing reaches a file.
  epsoutheader(nullptr, &magenta, "T", &extent, 3, nullptr);
  const auto h = outputlines();
  EXPECT_EQ(indexof(h, "%%BoundingBox: -1 -1 284 284"), 6) << gvecout.bytes;
  EXPECT_GE(indexof(h, "%%DocumentProcessColors: Magenta Black"), 0);
  EXPECT_GE(indexof(h, "%%DocumentCustomColors: (PANTONE 185 CV)"), 0);
  EXPECT_GE(indexof(h, "%AI3_ColorUsage: Color"), 0);
  EXPECT_GE(indexof(h, "%AI3_TemplateBox: 141 141 141 141"), 0);
  EXPECT_GE(indexof(h, "%AI3_TileBox: 0 0 283 283"), 0);
  vecoutabandonfile();

  // With writing allowed: a marker of the custom colour opens its group and
  // then names the colour, with the percentages in force.
  epsoutopen("unused.eps", 0, m);
  epsoutheader(nullptr, &magenta, "T", &extent, 3, nullptr);
  resetoutputstate(255, 'O', 'E');
  gvecout.bytes.clear();
  zitem* s = newsectionitem();
  assection(s)->typecode = 1001;
  assection(s)->u.sub.strokecode = 1;
  assection(s)->u.sub.strokewidth = 0.5f;
  epsoutitem(s, m);
  const auto g = outputlines();
  const int u = indexof(g, "u");
  const int x = indexof(g, "0.00 0.00 0.00 1.00 (PANTONE 185 CV) 0 X");
  EXPECT_GE(u, 0) << gvecout.bytes;
  EXPECT_GT(x, u) << gvecout.bytes;

  // A stroke-only marker of the same colour (code 20) keeps the spot colour
  // in force: a pen's process colour then sets it again rather than
  // replacing it; once a process colour is chosen without it, the pen's
  // colour is written.
  zitem* spot = newsectionitem();
  assection(spot)->typecode = 1001;
  assection(spot)->u.sub.strokecode = 20;
  epsoutitem(spot, m);
  gvecout.bytes.clear();
  epsprocesscolour(100, 0, 0, 0);
  EXPECT_EQ(gvecout.bytes.find(" K"), std::string::npos) << gvecout.bytes;
  zitem* plain = newsectionitem();
  assection(plain)->typecode = 1000;
  assection(plain)->u.sub.strokecode = 1;
  epsoutitem(plain, m);
  gvecout.bytes.clear();
  epsprocesscolour(100, 0, 0, 0);
  EXPECT_GE(indexof(outputlines(), "1.00 0.00 0.00 0.00 K"), 0) << gvecout.bytes;
  vecoutabandonfile();
}

TEST(EpsWriter, ModuleTagsAndTheTagList) {
  char tag[16];
  std::memset(tag, 'x', sizeof tag);
  epsftag(tag);
  EXPECT_STREQ(tag, "EPSFb");
  std::memset(tag, 'x', sizeof tag);
  epsouttag(tag);
  EXPECT_STREQ(tag, "EPSFOUTd");
  // A blank only between tags, never before the first.
  std::string list;
  epsouttagappend(&list);
  EXPECT_EQ(list, "EPSFOUTd");
  list = "HPGL";
  epsouttagappend(&list);
  EXPECT_EQ(list, "HPGL EPSFOUTd");
}

}  // namespace
