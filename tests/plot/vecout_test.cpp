// The output state the vector writers share: message codes from recorded
// errors, guarded writing, names and texts, the output item list and the
// plane helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/model/item.h"
#include "plot/vecout.h"

namespace {

std::string code() {
  char m[6];
  outputmessagecode(m);
  return std::string(m, 6);
}

TEST(VecOutState, ErrorsStopWritingAndMakeTheCode) {
  resetoutputstate(127, 'X', 69);
  EXPECT_EQ(code(), "      ");
  recordoutputerror(72);
  EXPECT_TRUE(outputwritable());
  recordoutputerror(67);
  recordoutputerror(65);
  recordoutputerror(67);
  EXPECT_FALSE(outputwritable());
  EXPECT_EQ(code(), "XACH--");
  resetoutputstate(255, 'O', 69);
  recordoutputerror(65);
  recordoutputerror(70);
  EXPECT_FALSE(outputwritable());
  EXPECT_EQ(code(), "OAF---");

  // Nothing is collected while writing is stopped.
  resetoutputstate(127, 'X', 69);
  vecoutopenfile("unused");
  writeoutputline("A");
  writeoutputtext("B");
  EXPECT_EQ(gvecout.bytes, "A\r\nB\n");
  recordoutputerror(66);
  writeoutputline("C");
  EXPECT_EQ(gvecout.bytes, "A\r\nB\n");
  vecoutabandonfile();
}

TEST(VecOutState, NamesAndTexts) {
  resetoutputstate(127, 'X', 69);
  char name[10];
  EXPECT_EQ(paddedname10(name, "AB\xC1Z"), 4);
  EXPECT_EQ(std::string(name, 10), "ABAZ      ");
  EXPECT_EQ(paddedname10(name, "LONGERTHANTEN"), 10);
  EXPECT_EQ(std::string(name, 10), "LONGERTHAN");
  EXPECT_EQ(trimmedcopy("abc   ", 6), "abc");
  EXPECT_EQ(trimmedcopy("abcdef", 3), "abc");
  std::string t = "a b c";
  replacetext(" ", &t, "_", true);
  EXPECT_EQ(t, "a_b_c");
  t = "a b c";
  replacetext(" ", &t, "_", false);
  EXPECT_EQ(t, "a_b c");
  const char* s = "xx{o}yy";
  EXPECT_EQ(findtext(s, "{o}"), s + 2);
  EXPECT_EQ(findtext(s, "zz"), nullptr);
  EXPECT_EQ(creationdatetext(0).size(), 24u);
}

TEST(VecOutState, OutputItemList) {
  resetoutputstate(127, 'X', 69);
  newoutputsection(3, 1001, 0.5f);
  newoutputendmarker();
  EXPECT_EQ(gvecout.itemfirst, nullptr);
  appendoutputitems();
  ASSERT_NE(gvecout.itemfirst, nullptr);
  EXPECT_EQ(gvecout.itemfirst->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(gvecout.itemfirst)->name, 10), "A3        ");
  EXPECT_EQ(assection(gvecout.itemfirst)->typecode, 1001);
  EXPECT_EQ(gvecout.itemlast->type, ITEM_SECEND);
  EXPECT_EQ(gvecout.itemcount, 2);
  freeoutputitems();
  EXPECT_EQ(gvecout.itemfirst, nullptr);
}

TEST(VecOutState, PlaneHelpers) {
  zgeomline g{};
  arcfromthreepoints({0, 0}, {1, 0}, {2, 0}, &g);
  EXPECT_EQ(g.radius, -1.0f);
  EXPECT_FLOAT_EQ(g.length, 2.0f);
  arcfromthreepoints({0, 0}, {1, 1}, {2, 0}, &g);
  EXPECT_NEAR(g.radius, 1.0f, 1e-5f);
  EXPECT_NEAR(g.centrex, 1.0f, 1e-5f);
  EXPECT_LT(g.sweep, 0.0f);
  zcoord_tag a, b;
  lineintersection({0, 0}, {1, 0}, {0.5f, -1}, {0.5f, 1}, &a, &b);
  EXPECT_NEAR(a.x, 0.5f, 1e-6f);
  EXPECT_NEAR(a.y, 0.0f, 1e-6f);
  // Parallel and apart: the end of the first and the start of the second.
  lineintersection({0, 0}, {1, 0}, {0, 1}, {1, 1}, &a, &b);
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(b.y, 1.0f);
  // On one line: the middle of the overlap.
  lineintersection({0, 0}, {2, 0}, {3, 0}, {1, 0}, &a, &b);
  EXPECT_NEAR(a.x, 1.5f, 1e-6f);
}

}  // namespace
