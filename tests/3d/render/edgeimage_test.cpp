// Joining the visible pixels of edge groups into visible pieces of line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "3d/render/edgeimage.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"

namespace {

struct Picture {
  int w, h;
  std::vector<uint8_t> rgb;
  Picture(int width, int height) : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3, 255) {}
  void set(int x, int y, int32_t group) {
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = group & 0xFF;
    p[1] = (group >> 8) & 0xFF;
    p[2] = (group >> 16) & 0xFF;
  }
  zedgepicture view() const { return {w, h, rgb.data()}; }
};

std::vector<zedgegroup> oneline(float x0, float y0, float x1, float y1) {
  zedgegroup g;
  g.number = 1;
  g.lines.push_back({x0, y0, x1, y1});
  return {g};
}

TEST(RenderEdgeImage, ImageSizeKeepsTheWindowsProportion) {
  struct Case {
    int w, h, ew, eh;
  } cases[] = {{1000, 500, 2400, 1200}, {300, 900, 800, 2400}, {2400, 2400, 2400, 2400}, {1, 500, 0, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    zwnddata_tag wnd{};
    wnd.width = c.w;
    wnd.height = c.h;
    int w = -1, h = -1;
    EXPECT_EQ(edgeimagesize(nullptr, &wnd, kEdgeImageLimit, &w, &h), c.ew > 0) << c.w << 'x' << c.h;
    EXPECT_EQ(w, c.ew) << c.w << 'x' << c.h;
    EXPECT_EQ(h, c.eh) << c.w << 'x' << c.h;
  }
  // Without a window the view's drawing size counts.
  auto* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  view->winwidth = 1000;
  view->winheight = 500;
  int w = 0, h = 0;
  EXPECT_TRUE(edgeimagesize(view, nullptr, kEdgeImageRetryLimit, &w, &h));
  EXPECT_EQ(w, 1400);
  EXPECT_EQ(h, 700);
  std::free(view);
}

TEST(RenderEdgeImage, GapsBridgedOrSplit) {
  // A line of 50 along row 10; the pixels of x from..to are visible.
  auto run = [](std::initializer_list<std::pair<int, int>> spans, int intruder) {
    Picture pic(60, 20);
    for (auto [a, b] : spans)
      for (int x = a; x <= b; ++x) pic.set(x, 10, 1);
    if (intruder >= 0) pic.set(intruder, 11, 2);
    zedgegroup other;
    other.number = 2;
    other.lines.push_back({0, 19, 50, 19});
    std::vector<zedgegroup> groups = oneline(0, 10, 50, 10);
    groups.push_back(other);
    return analyseedgeimage(pic.view(), groups, 2);
  };
  // No gap: the whole line.
  auto whole = run({{0, 50}}, -1);
  ASSERT_EQ(whole.size(), 1u);
  ASSERT_EQ(whole[0].pieces.size(), 1u);
  EXPECT_FLOAT_EQ(whole[0].pieces[0][0].x0, 0.0f);
  EXPECT_FLOAT_EQ(whole[0].pieces[0][0].x1, 50.0f);
  // A short white gap is bridged; the same gap with another group's pixel
  // in it splits the line; a long gap always splits it.
  EXPECT_EQ(run({{0, 20}, {28, 50}}, -1)[0].pieces.size(), 1u);
  auto split = run({{0, 20}, {28, 50}}, 24);
  ASSERT_EQ(split.size(), 1u);  // the intruder lies off its own group's line
  ASSERT_EQ(split[0].pieces.size(), 2u);
  EXPECT_FLOAT_EQ(split[0].pieces[0][0].x1, 20.0f);
  EXPECT_FLOAT_EQ(split[0].pieces[1][0].x0, 28.0f);
  EXPECT_EQ(run({{0, 15}, {36, 50}}, -1)[0].pieces.size(), 2u);
  // A lone pixel before a long gap makes no piece.
  auto lone = run({{5, 5}, {30, 50}}, -1);
  ASSERT_EQ(lone[0].pieces.size(), 1u);
  EXPECT_FLOAT_EQ(lone[0].pieces[0][0].x0, 30.0f);
}

TEST(RenderEdgeImage, RecordsOnlyForPixelsOnTheirLines) {
  // White makes no record; pixels off their line, or of groups beyond the
  // count, are dropped.
  Picture pic(40, 40);
  EXPECT_TRUE(analyseedgeimage(pic.view(), oneline(0, 10, 30, 10), 1).empty());
  for (int x = 0; x < 30; ++x) pic.set(x, 20, 1);
  for (int x = 0; x < 30; ++x) pic.set(x, 30, 7);
  EXPECT_TRUE(analyseedgeimage(pic.view(), oneline(0, 10, 30, 10), 1).empty());
  // A line of 4 with two visible pixels is visible whole.
  Picture small(10, 10);
  small.set(2, 5, 1);
  small.set(3, 5, 1);
  auto r = analyseedgeimage(small.view(), oneline(1, 5, 5, 5), 1);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].pieces.size(), 1u);
  EXPECT_FLOAT_EQ(r[0].pieces[0][0].x0, 1.0f);
  EXPECT_FLOAT_EQ(r[0].pieces[0][0].x1, 5.0f);
  // The 30000th group opens the second layer.
  int layer = 0, sub = 0;
  edgetreeplace(29998, &layer, &sub);
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(sub, 29999);
  edgetreeplace(29999, &layer, &sub);
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(sub, 1);
}

TEST(RenderEdgeImage, SegmentsFollowTheChain) {
  const std::vector<zedgeline> chain = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}};
  const float from[2] = {5, 0}, to[2] = {4, 10};
  auto s = edgesegment(chain, from, to);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_FLOAT_EQ(s.front().x0, 5.0f);  // moved onto the visible start
  EXPECT_FLOAT_EQ(s.back().x1, 4.0f);
  const float near[2] = {1, 0}, end[2] = {9, 0};
  auto t = edgesegment(chain, near, end);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_FLOAT_EQ(t[0].x0, 0.0f);  // within 3 of the start: kept
  EXPECT_FLOAT_EQ(t[0].x1, 10.0f);
}

}  // namespace
