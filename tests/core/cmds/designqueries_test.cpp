// The aligned-line and text-outline queries over a small design.
#include <cstring>
#include <string>
#include <vector>

#include "cmdfixture.h"
#include "core/cmds/designqueries.h"
#include "core/model/itemlist.h"

namespace {

class DesignQueries : public CmdTest {};

TEST_F(DesignQueries, AlignedLinesComeNearestFirst) {
  for (const char* l : {"FROM 0,0 TO 100,0", "FROM 0,10 TO 100,10", "FROM 0,2 TO 100,2", "FROM 0,5 TO 100,5",
                        "FROM 0,30 TO 100,30", "FROM 60,1 TO 60,9"})
    ASSERT_EQ(run(l), "      ") << l;
  zitem* out = nullptr;
  std::vector<char> refs(kAlignedLinesMax * kAlignedRefSize, '\0');
  const int n = igetaligneddimlines_impl(&doc_, &view_, 0, item(100), "", {50, 0}, 0, {50, 20}, &out, refs.data());
  // The base itself lies at 0; the line at 30 is beyond the strip, the
  // crossing line is not parallel.
  ASSERT_EQ(n, 4);
  std::vector<float> ys;
  for (zitem* i = out; i != nullptr; i = i->next) ys.push_back(asline(i)->geom.starty);
  EXPECT_EQ(ys, (std::vector<float>{0, 2, 5, 10}));
  EXPECT_STREQ(refs.data() + kAlignedRefSize, "(:,3.00)");
  idelitemlist_impl(&out);
  // A far point on the other side turns the strip round.
  EXPECT_EQ(igetaligneddimlines_impl(&doc_, &view_, 0, item(100), "", {50, 0}, 0, {50, -20}, &out, refs.data()), 1);
  idelitemlist_impl(&out);
  ASSERT_EQ(run("FROM 10,50 TOY 55 CENTER 5,50"), "      ");
  EXPECT_EQ(igetaligneddimlines_impl(&doc_, &view_, 0, item(700), "", {50, 0}, 0, {50, 20}, &out, refs.data()), 0);
  EXPECT_EQ(out, nullptr);
}

// A line of a sub-section is named by its path from the top, whatever the
// working section.
TEST_F(DesignQueries, AlignedLinesNameTheirSection) {
  ASSERT_EQ(run("FROM 0,0 TO 100,0"), "      ");
  ASSERT_EQ(run("SECTION B"), "      ");
  ASSERT_EQ(run("FROM 0,4 TO 100,4"), "      ");
  ASSERT_EQ(run("WORK :"), "      ");
  zitem* out = nullptr;
  std::vector<char> refs(kAlignedLinesMax * kAlignedRefSize, '\0');
  ASSERT_EQ(igetaligneddimlines_impl(&doc_, &view_, 0, item(100), "", {50, 0}, 0, {50, 20}, &out, refs.data()), 2);
  EXPECT_STREQ(refs.data(), "(:,1.00)");
  EXPECT_STREQ(refs.data() + kAlignedRefSize, "(:B,1.00)");
  idelitemlist_impl(&out);
}

TEST_F(DesignQueries, TextOutlineBreaksBetweenContours) {
  ASSERT_EQ(run("TEXT 'LL' POSITION 0,0 SIZE 10"), "      ");
  zitem* outline = nullptr;
  zitem* curves = nullptr;
  // Without a font, geometry mode gives nothing.
  igettextoutline_impl(&doc_, &view_, nullptr, "", "", 0, item(100), 0, &outline, &curves);
  EXPECT_EQ(outline, nullptr);
  igettextoutline_impl(&doc_, &view_, nullptr, "", "", 1, item(100), 0, &outline, &curves);
  int lines = 0, breaks = 0, copies = 0;
  for (zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) ++lines;
    if (i->type == ITEM_SECTION && std::memcmp(assection(i)->name, "I         ", 10) == 0) {
      ++breaks;
      EXPECT_EQ(ashdr(i)->typecode, 1000);
    }
  }
  for (zitem* i = curves; i != nullptr; i = i->next) ++copies;
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(copies, lines);
  EXPECT_GT(lines, 2);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&curves);
}

}  // namespace
