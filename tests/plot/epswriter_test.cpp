// The PostScript writer's document header and its group markers: what the
// header says of the colours and the extent, and the order of a group's
// opening and its colour.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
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

namespace {

zitem* segmentitem(float x1, float y1, float x2, float y2, float radius = -1, float cx = 0, float cy = 0,
                   float sweep = 0) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_LINE);
  zgeomline& g = asline(i)->geom;
  g = {0, radius, x1, y1, x2, y2, cx, cy, sweep};
  return i;
}

zitem* groupmarker(int code, int paint, float width) {
  zitem* s = newsectionitem();
  assection(s)->typecode = static_cast<int16_t>(code);
  assection(s)->u.sub.strokecode = static_cast<int16_t>(paint);
  assection(s)->u.sub.strokewidth = width;
  return s;
}

zitem* textitem(const char* text, int font) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_TEXT);
  ztextitem* t = astext(i);
  t->cell.size = 5;
  t->widthscale = 1;
  t->filenum = static_cast<int16_t>(font);
  makelongstr(text, static_cast<int>(std::strlen(text)), &t->text);
  return i;
}

// Opens an Illustrator output with one font and no colours, and writes the
// items; the lines written for them, after the state reset.
std::vector<std::string> drawn(std::initializer_list<zitem*> items) {
  char m[6];
  zepsfont font{nullptr, "Helvetica"};
  const zsize_tag extent{0, 100, 0, 100};
  epsoutopen("unused.eps", 0, m);
  epsoutheader(&font, nullptr, "T", &extent, 8, nullptr);
  // The prologue files need not be found here.
  resetoutputstate(255, 'O', 'E');
  gvecout.bytes.clear();
  for (zitem* i : items) epsoutitem(i, m);
  epsclosegroups();
  std::vector<std::string> all = outputlines();
  vecoutabandonfile();
  const int note = indexof(all, "0 D");
  return std::vector<std::string>(all.begin() + (note >= 0 ? note + 1 : 0), all.end());
}

std::string joined(const std::vector<std::string>& ls) {
  std::string s;
  for (const std::string& l : ls) s += l + "\n";
  return s;
}

}  // namespace

// Paths continue while their segments meet, groups set the line ends their
// paint code gives and end their paths with its paint operator, arcs are
// written in two pieces in their sense.
TEST(EpsWriter, PathsGroupsAndArcs) {
  const float mm = 1 / 2.8346457f;  // one point
  EXPECT_EQ(joined(drawn({segmentitem(0, 0, 10, 0), segmentitem(10, 0, 10, 10),
                          segmentitem(10 + 0.01f * mm, 10, 20, 10)})),
            "0.000 0.000 m\n28.346 0.000 L\n28.346 28.346 L\nS\n28.356 28.346 m\n56.693 28.346 L\nS\n");
  // Paint code 14: fill and stroke, cap 1 and join 0 (the join in force).
  EXPECT_EQ(joined(drawn({groupmarker(1000, 14, 1), segmentitem(0, 0, 10, 0)})),
            "u\n2.83 w\n1 J\n0.000 0.000 m\n28.346 0.000 L\nB\nU\n");
  // A half circle about the origin of radius 10 mm, both ways (degrees by
  // the factor 57.2956, so the end at 180 is written 179.999).
  const std::vector<std::string> ccw = drawn({segmentitem(10, 0, -10, 0, 10, 0, 0, 3.1415927f)});
  ASSERT_EQ(ccw.size(), 4u) << joined(ccw);
  EXPECT_EQ(ccw[1], "0.000 0.000 28.346 0.000 1.000 arc ");
  EXPECT_EQ(ccw[2], "0.000 0.000 28.346 1.000 179.999 arc ");
  const std::vector<std::string> cw = drawn({segmentitem(10, 0, -10, 0, 10, 0, 0, -3.1415927f)});
  ASSERT_EQ(cw.size(), 4u) << joined(cw);
  EXPECT_EQ(cw[1], "0.000 0.000 28.346 0.000 -1.000 arcn");
  EXPECT_EQ(cw[2], "0.000 0.000 28.346 -1.000 179.999 arcn");
}

// Colours as grey or process lines; texts in their font, with the first
// text's alignment line once and their special characters escaped.
TEST(EpsWriter, ColoursAndTexts) {
  struct {
    float c, m, y, k;
    const char* fill;
  } colours[] = {{0, 0, 0, 40, "0.60 g"}, {10, 0, 0, 0, "0.10 0.00 0.00 0.00 k"}};
  for (const auto& c : colours) {
    zepscolour record{};
    std::memset(record.name, ' ', sizeof record.name);
    record.cyan = c.c;
    record.magenta = c.m;
    record.yellow = c.y;
    record.black = c.k;
    char m[6];
    zepsfont font{nullptr, "Helvetica"};
    const zsize_tag extent{0, 100, 0, 100};
    epsoutopen("unused.eps", 0, m);
    epsoutheader(&font, nullptr, "T", &extent, 8, nullptr);
    resetoutputstate(255, 'O', 'E');
    epsoutitem(groupmarker(1000, 10, 0), m);
    gvecout.bytes.clear();
    epssetcolour(&record);
    EXPECT_EQ(outputlines(), std::vector<std::string>{c.fill});
    vecoutabandonfile();
  }

  const std::vector<std::string> t = drawn({textitem("(a)\\b\xB0", 41), textitem("x", 3)});
  const std::string all = joined(t);
  EXPECT_EQ(indexof(t, "/_Helvetica 19.685 Tf"), 5) << all;
  EXPECT_EQ(indexof(t, "1 TA"), 6) << all;
  EXPECT_GE(indexof(t, "(\\(a\\)\\\\b\\370) Tx"), 0) << all;
  EXPECT_GE(indexof(t, "/_Korvid 19.685 Tf"), 0) << all;
  size_t n = 0;
  for (const std::string& l : t) n += l == "1 TA" ? 1 : 0;
  EXPECT_EQ(n, 1u) << all;
}
