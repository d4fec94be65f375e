// Dynamic artwork: anchor codes turned with the quadrant, sizes from a
// dragged point, and the selected-rectangle test.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/model/selfilter.h"
#include "core/graphics/dynartwork.h"
#include "core/graphics/imagefiles.h"
#include "core/model/selectionlists.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"

namespace {

TEST(DynamicArt, AnchorCodesTurn) {
  const struct {
    int code, t, want;
  } cases[] = {{0, 1, 2}, {0, 2, 8}, {0, 0, 0}, {4, 1, 4}, {2, 1, 8}, {0, 3, 6}, {3, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(turnanchorcode(c.code, c.t), c.want) << c.code << " " << c.t;
  // Four quarter turns bring every code back.
  for (int k = 0; k < 9; ++k) {
    int v = k;
    for (int i = 0; i < 4; ++i) v = turnanchorcode(v, 1);
    EXPECT_EQ(v, k);
  }
}

TEST(DynamicArt, QuadrantStaysInItsRange) {
  // A label tilted just below zero is upright, not a fifth quarter turn.
  const struct {
    float degrees;
    int want;
  } cases[] = {{0, 0}, {-10, 0}, {10, 0}, {50, 1}, {100, 1}, {-180, 3}, {270, 3}};
  for (const auto& c : cases) EXPECT_EQ(quadrantofangle(c.degrees * 0.01745329f), c.want) << c.degrees;
}

TEST(DynamicArt, SizeFromAPoint) {
  zDynamicArtData d;
  std::memset(&d, 0, sizeof d);
  d.axis[0] = 1;
  d.width = 10;
  d.height = 5;
  d.anchor = {100, 100};
  d.sizingmode = 3;
  d.rotanchorcode = 4;  // the middle column: the width grows both ways
  EXPECT_FLOAT_EQ(iDynamicArtOffset_impl(&d, {110, 103}), 20);
  d.rotanchorcode = 3;
  EXPECT_FLOAT_EQ(iDynamicArtOffset_impl(&d, {110, 103}), 10);
  d.sizingmode = 4;
  d.rotanchorcode = 1;
  EXPECT_FLOAT_EQ(iDynamicArtOffset_impl(&d, {110, 103}), 3);
  d.sizingmode = 2;
  EXPECT_FLOAT_EQ(iDynamicArtOffset_impl(&d, {110, 103}), 1);
  int copied = 0;
  std::memcpy(&copied, d.modecopy, sizeof copied);
  EXPECT_EQ(copied, 2);
}

class DynamicArtRect : public CmdTest {
 protected:
  int test(std::initializer_list<int> items) {
    iDelDynamicArtData_impl(&d_);
    std::memset(&d_, 0, sizeof d_);
    zselitemref* sel = nullptr;
    for (int n : items) iaddtoselection(1, &view_.workenv, n, nullptr, 0, nullptr, &sel, nullptr);
    const int r = iIsSelDynamicArtRect_impl(&d_, sel);
    idelselitemlst_impl(&sel);
    return r;
  }
  void TearDown() override {
    iDelDynamicArtData_impl(&d_);
    CmdTest::TearDown();
  }
  zDynamicArtData d_{};
};

TEST_F(DynamicArtRect, SquareIsRhombusIsNot) {
  for (const char* l : {"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 0,10 TO 10,10", "FROM 0,10 TO 0,0",
                        "FROM 20,0 TO 30,5", "FROM 30,5 TO 40,0", "FROM 40,0 TO 30,-5", "FROM 30,-5 TO 20,0"})
    ASSERT_EQ(run(l), "      ") << l;
  EXPECT_EQ(test({100, 200, 300, 400}), 1);
  EXPECT_EQ(d_.sizingmode, 6);
  EXPECT_EQ(d_.isrectangle, 1);
  ASSERT_NE(d_.rectangle, nullptr);
  EXPECT_EQ(test({500, 600, 700, 800}), 0);
  EXPECT_EQ(test({100, 200, 300}), 0);
  EXPECT_EQ(d_.rectangle, nullptr);
}

TEST_F(DynamicArtRect, LabelledPanelWinsOverANearerEdge) {
  for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 200,0", "FROM 200,0 TO 200,100",
                        "FROM 200,100 TO 100,100", "FROM 100,100 TO 0,100", "FROM 0,100 TO 0,0",
                        "FROM 100,0 TO 100,100 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  ASSERT_EQ(run("PANEL 50,30 OFFSET 3 1 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5"), "      ");
  std::memset(&d_, 0, sizeof d_);
  d_.document = &doc_;
  d_.width = 20;
  d_.height = 10;
  // Inside the left panel's print area, nearer the crease than its edge.
  zitem* rect = iDynamicArtPosDrag_impl(&view_, 2, &d_, {98.5f, 50}, 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(d_.inpanel, 1);
  zsize_tag e{};
  itemlistextent(d_.boundary, &e);
  EXPECT_NEAR(e.xmax, 99, 0.01);
  // The artwork snaps into the print area at its right edge's middle.
  EXPECT_NEAR(d_.centre.x, 89, 0.05);
  EXPECT_EQ(d_.anchorcode, 5);
  // References to rebuild it: the print-area item and the point on it.
  EXPECT_EQ(d_.fillref[0], '(');
  EXPECT_NE(std::strstr(d_.pointref, "DIV"), nullptr) << d_.pointref;
  idelitemlist_impl(&rect);
  // Over the right panel (no print area) the panel's own loop is taken.
  rect = iDynamicArtPosDrag_impl(&view_, 2, &d_, {150, 50}, 0);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(d_.inpanel, 0);
  itemlistextent(d_.boundary, &e);
  EXPECT_NEAR(e.xmin, 100, 0.01);
  idelitemlist_impl(&rect);
  // A panel the view's item numbers leave out is not a labelled panel: a
  // loop at the cursor is taken instead.
  appendselrange(&view_.viewfilter, SELK_ITEMS, 100, 700);
  rect = iDynamicArtPosDrag_impl(&view_, 2, &d_, {98.5f, 50}, 0);
  EXPECT_EQ(d_.inpanel, 0);
  idelitemlist_impl(&rect);
  removeselblock(&view_.viewfilter, SELK_ITEMS);
  d_.state = -1;
  EXPECT_EQ(iDynamicArtPosDrag_impl(&view_, 2, &d_, {150, 50}, 0), nullptr);
}

TEST_F(DynamicArtRect, SizeDragKeepsTheAnchoredEdge) {
  for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,60", "FROM 100,60 TO 0,60", "FROM 0,60 TO 0,0"})
    ASSERT_EQ(run(l), "      ") << l;
  std::memset(&d_, 0, sizeof d_);
  d_.document = &doc_;
  d_.width = 20;
  d_.height = 10;
  zitem* rect = iDynamicArtPosDrag_impl(&view_, 2, &d_, {95, 30}, 0);
  ASSERT_NE(rect, nullptr);
  idelitemlist_impl(&rect);
  ASSERT_EQ(d_.rotanchorcode, 5);  // the right edge's middle
  const auto extentof = [](const zitem* list) {
    zsize_tag e{};
    itemlistextent(list, &e);
    return e;
  };
  // Width: the right edge stays on the panel's; a point far out is limited
  // to the largest width that fits.
  d_.sizingmode = 3;
  const float widest = iDynamicArtOffset_impl(&d_, {-500, 30});
  EXPECT_GT(widest, 98.0f);
  EXPECT_LE(widest, 100.0f);
  rect = iDynamicArtDrag_impl(&d_, 30, "30");
  ASSERT_NE(rect, nullptr);
  zsize_tag e = extentof(rect);
  EXPECT_NEAR(e.xmax - e.xmin, 30, 0.01);
  EXPECT_NEAR(e.ymax - e.ymin, 10, 0.01);
  EXPECT_NEAR(e.xmax, 100, 0.05);
  EXPECT_STREQ(d_.widthtext, "30");
  EXPECT_FLOAT_EQ(d_.curwidth, 30);
  idelitemlist_impl(&rect);
  // Scale: texts and a frame come with the rectangle.
  d_.sizingmode = 2;
  std::strcpy(d_.text1, "AB");
  d_.frame = 1;
  rect = iDynamicArtDrag_impl(&d_, 2, nullptr);
  ASSERT_NE(rect, nullptr);
  int lines = 0, texts = 0;
  for (const zitem* i = rect; i != nullptr; i = i->next) (i->type == ITEM_LINE ? lines : texts) += 1;
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(texts, 1);
  e = extentof(rect);
  EXPECT_NEAR(e.xmax - e.xmin, 40, 0.05);
  EXPECT_NEAR(e.xmax, 100, 0.05);
  EXPECT_FLOAT_EQ(d_.curwidth, 30);  // a preview commits nothing
  idelitemlist_impl(&rect);
  // The largest scale that still fits the 100 x 60 panel: just under 5.
  const float largest = iDynamicArtOffset_impl(&d_, {-500, 30});
  EXPECT_GT(largest, 4.5f);
  EXPECT_LE(largest, 5.0f);
  // Nothing to place, or no boundary: no result.
  d_.state = -1;
  EXPECT_EQ(iDynamicArtDrag_impl(&d_, 1, nullptr), nullptr);
}


// The labelled panel's artwork picture is traced from its image file on the
// first move over the panel, once; a file that cannot be read leaves no
// picture and is not tried again.
TEST_F(DynamicArtRect, PictureTracedOnceFromItsFile) {
  for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,100", "FROM 100,100 TO 0,100", "FROM 0,100 TO 0,0"})
    ASSERT_EQ(run(l), "      ") << l;
  ASSERT_EQ(run("PANEL 50,30 OFFSET 3 1 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5"), "      ");
  // A bright disc on a dark field.
  const int n = 60;
  std::vector<uint8_t> rgba(static_cast<size_t>(n) * n * 4, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if ((x - 30) * (x - 30) + (y - 30) * (y - 30) < 400)
        for (int c = 0; c < 3; ++c) rgba[(static_cast<size_t>(y) * n + x) * 4 + c] = 255;
  const std::string file = ::testing::TempDir() + "/dynart_" + std::to_string(::getpid()) + ".png";
  ASSERT_EQ(writepngrgba(n, n, -1, rgba.data(), file.c_str(), nullptr), 1);
  std::memset(&d_, 0, sizeof d_);
  d_.document = &doc_;
  d_.width = 20;
  d_.height = 20;
  std::strncpy(d_.imagefile, file.c_str(), sizeof d_.imagefile - 1);
  zdoc_tag* curdoc = getcurdoc();
  zview_tag* curview = getcurview();
  zitem* rect = iDynamicArtPosDrag_impl(&view_, 2, &d_, {50, 50}, 0);
  ASSERT_NE(rect, nullptr);
  idelitemlist_impl(&rect);
  EXPECT_EQ(d_.traced, 1);
  ASSERT_NE(d_.traceditems, nullptr);
  // Tracing inside the placement leaves the command's document and view current.
  EXPECT_EQ(getcurdoc(), curdoc);
  EXPECT_EQ(getcurview(), curview);
  EXPECT_GT(d_.tracedextent.xmax - d_.tracedextent.xmin, 0.0f);
  // The artwork then carries the picture, scaled into its rectangle.
  rect = iDynamicArtDrag_impl(&d_, 20, nullptr);
  ASSERT_NE(rect, nullptr);
  int count = 0;
  for (zitem* i = rect; i != nullptr; i = i->next) ++count;
  EXPECT_GT(count, 4);
  idelitemlist_impl(&rect);
  std::remove(file.c_str());

  iDelDynamicArtData_impl(&d_);
  std::memset(&d_, 0, sizeof d_);
  d_.document = &doc_;
  d_.width = 20;
  d_.height = 20;
  std::strncpy(d_.imagefile, file.c_str(), sizeof d_.imagefile - 1);
  rect = iDynamicArtPosDrag_impl(&view_, 2, &d_, {50, 50}, 0);
  ASSERT_NE(rect, nullptr);
  idelitemlist_impl(&rect);
  EXPECT_EQ(d_.traced, 1);
  EXPECT_EQ(d_.traceditems, nullptr);
}

}  // namespace
