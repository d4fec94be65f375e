// The plot sorting queue (one pen at a time, nearest element next, full
// queue gives one out) and where item-number labels go.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/plotqueue.h"
#include "plot/plotstate.h"

namespace {

zgeomline line(float x0, float y0, float x1, float y1) {
  zcoord_tag p{x0, y0}, q{x1, y1};
  zgeomline g{};
  makegeomline(&p, &q, &g);
  return g;
}

class PlotQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    hadqueue_ = getplotqueue() != nullptr;
    freeplotqueue();
    createplotqueue();
  }
  void TearDown() override {
    freeplotqueue();
    if (hadqueue_) createplotqueue();
  }
  bool hadqueue_ = false;
  // Everything left, in the order it comes out: pen and start point.
  std::vector<std::pair<int, zcoord_tag>> drain() {
    std::vector<std::pair<int, zcoord_tag>> out;
    while (const zplotqueuenode* n = takeplotelement(true))
      out.push_back({n->code % 100, n->kind == 1 ? zcoord_tag{n->geom.startx, n->geom.starty} : n->anchor});
    return out;
  }
};

TEST_F(PlotQueue, ThePenWithMostElementsGoesFirstNearestFirst) {
  zgeomline far = line(10, 0, 20, 0), other = line(1, 0, 2, 0), nearer = line(2, 0, 5, 0);
  queueplotgeometry(&far, 103);
  queueplotgeometry(&other, 1);
  queueplotgeometry(&nearer, 3);
  const auto order = drain();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].first, 3);
  EXPECT_FLOAT_EQ(order[0].second.x, 2);
  EXPECT_EQ(order[1].first, 3);
  EXPECT_FLOAT_EQ(order[1].second.x, 10);
  EXPECT_EQ(order[2].first, 1);
  // Empty again: the pen stands at the origin.
  EXPECT_FLOAT_EQ(plotqueueposition().x, 0);
  EXPECT_EQ(plotqueuefreecount(), kPlotQueueNodes);
}

TEST_F(PlotQueue, AnElementEndingWhereThePenStandsComesReversed) {
  zgeomline first = line(0, 0, 10, 0), back = line(30, 5, 10, 0);
  queueplotgeometry(&first, 2);
  queueplotgeometry(&back, 2);
  const zplotqueuenode* n = takeplotelement(true);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->geom.endx, 10);
  EXPECT_FLOAT_EQ(plotqueueposition().x, 10);
  n = takeplotelement(true);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->geom.startx, 10);
  EXPECT_FLOAT_EQ(n->geom.endx, 30);
  // Texts are taken at their anchors.
  const int32_t placement[2] = {7, 8};
  queueplottext("AB", 2, {30, 5}, placement, nullptr, 4);
  n = takeplotelement(true);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::string(n->text, static_cast<size_t>(n->textlength)), "AB");
  EXPECT_EQ(n->placement[1], 8);
}

TEST_F(PlotQueue, OnlyAFullQueueGivesOutWithoutFlush) {
  for (int i = 0; i < kPlotQueueNodes; ++i) {
    EXPECT_EQ(takeplotelement(false), nullptr);
    zgeomline g = line(static_cast<float>(i), 0, static_cast<float>(i) + 1, 0);
    ASSERT_TRUE(queueplotgeometry(&g, i % 7));
  }
  zgeomline extra = line(0, 1, 1, 1);
  EXPECT_FALSE(queueplotgeometry(&extra, 0));
  // The 251st element: the plot layer takes one out first, then queues it.
  EXPECT_NE(takeplotelement(false), nullptr);
  EXPECT_TRUE(queueplotgeometry(&extra, 0));
  EXPECT_EQ(drain().size(), static_cast<size_t>(kPlotQueueNodes));
}

TEST(ItemLabels, LabelsSitBesideTheMiddleOfTheirItem) {
  struct Case {
    float x0, y0, x1, y1;
    float x, y;
  } cases[] = {{0, 0, 10, 0, 5, 0.6f}, {10, 0, 0, 0, 5, 0.6f}, {0, 0, 0, 10, 0.6f, 5}, {3, 4, 3, 4, 3.6f, 4}};
  for (const Case& c : cases) {
    zlineitem item{};
    item.type = ITEM_LINE;
    item.geom = line(c.x0, c.y0, c.x1, c.y1);
    zcoord_tag at;
    itemlabelposition(&item, 2.0f, &at);
    EXPECT_NEAR(at.x, c.x, 1e-5) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_NEAR(at.y, c.y, 1e-5);
  }
  // A counter-clockwise half circle about the origin, radius 10, from (10,0):
  // its middle is at (0,10), the label outside it.
  zlineitem arc{};
  arc.type = ITEM_LINE;
  arc.geom = zgeomline{31.4159f, 10, 10, 0, -10, 0, 0, 0, 3.14159265f};
  zcoord_tag at;
  itemlabelposition(&arc, 2.0f, &at);
  EXPECT_NEAR(at.x, 0, 1e-4);
  EXPECT_NEAR(at.y, 10.6f, 1e-4);
}

struct Label {
  std::string text;
  zcoord_tag at;
  int kind;
};
void recordlabel(void* user, const char* text, int length, zcoord_tag at, float, int kind) {
  static_cast<std::vector<Label>*>(user)->push_back({std::string(text, static_cast<size_t>(length)), at, kind});
}

TEST(ItemLabels, NumbersAreWrittenWithTheirPrefixInsideTheClip) {
  zview_tag view{};
  zview_tag* saved = getcurview();
  setcurview(&view);
  zlineitem item{};
  item.type = ITEM_LINE;
  item.itemnum = 150;
  item.geom = line(0, 0, 10, 0);
  std::vector<Label> labels;
  zlabelcontext context{2.0f, 0, nullptr, recordlabel, &labels};
  plotitemnumber(&context, &item, "A", 1);
  plotitemnumber(&context, &item, nullptr, 0);
  const zsize_tag clip{0, 6, 0, 10};  // too narrow for "1.50" at x = 5
  context.clip = &clip;
  plotitemnumber(&context, &item, nullptr, 0);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "A,1.50");
  EXPECT_EQ(labels[0].kind, 3);
  EXPECT_EQ(labels[1].text, "1.50");
  EXPECT_EQ(labels[1].kind, 1);
  // Without an output of its own the label is a plot text of the view:
  // with sorting on it waits in the queue under the pen of its kind.
  context.clip = nullptr;
  context.textout = nullptr;
  const uint8_t batching = gplot.batching;
  const bool hadqueue = getplotqueue() != nullptr;
  gplot.batching = 1;
  plotitemnumber(&context, &item, "B", 1);
  EXPECT_TRUE(msgok());
  const zplotqueuenode* node = takeplotelement(true);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, 0);
  EXPECT_EQ(node->code, 3);
  EXPECT_EQ(std::string(node->text, static_cast<size_t>(node->textlength)), "B,1.50");
  EXPECT_FLOAT_EQ(node->anchor.x, labels[0].at.x);
  EXPECT_FLOAT_EQ(node->anchor.y, labels[0].at.y);
  float height = 0;
  std::memcpy(&height, &node->placement[0], sizeof height);
  EXPECT_FLOAT_EQ(height, 2.0f);
  EXPECT_EQ(takeplotelement(true), nullptr);
  gplot.batching = batching;
  if (!hadqueue) freeplotqueue();
  releaseviewplot(&view);  // the screen channel the label opened on the view
  setcurview(saved);
}

}  // namespace
