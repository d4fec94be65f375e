// Code rules of rubber outlines: smoothing of selection codes, slot sizes
// and slot selections, caps at the working edge, and slot strips joined
// where they face each other.
#include "mfg/rubber/rubbercodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

class RubberCodes : public RubberTest {
 protected:
  void TearDown() override {
    for (zitem*& c : chains) idelitemlist_impl(&c);
    RubberTest::TearDown();
  }
  // A chain through the points with one code per item; closed when the
  // last point is the first.
  zitem*& path(const pts& p, const std::vector<int>& codes) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k + 1 < p.size(); ++k)
      appenditemtail(line(0, p[k].first, p[k].second, p[k + 1].first, p[k + 1].second,
                          static_cast<int16_t>(codes[std::min(k, codes.size() - 1)])),
                     &head, &tail);
    chains.push_back(head);
    return chains.back();
  }
  static std::vector<int> codes(const zitem* c) {
    std::vector<int> v;
    for (; c != nullptr; c = c->next) v.push_back(static_cast<const zitemhdr*>(c)->typecode);
    return v;
  }
  static pts rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  }
  std::deque<zitem*> chains;  // references to its entries stay valid
};

TEST_F(RubberCodes, FacingCodesUnifyToTheLongest) {
  // A slot 10 by 1: the long sides face each other.
  zitem*& slot = path(rect(0, 0, 10, 1), {1, 1, 2, 1});
  unifyOutlineCode(slot);
  EXPECT_EQ(codes(slot), (std::vector<int>{1, 1, 1, 1}));
  // A square whose odd side faces no other code keeps it.
  zitem*& square = path(rect(0, 0, 10, 10), {1, 1, 1, 2});
  unifyOutlineCode(square);
  EXPECT_EQ(codes(square), (std::vector<int>{1, 1, 1, 2}));
  // More codes than the rule has room for: the outline keeps its codes.
  pts many;
  std::vector<int> own;
  for (int k = 0; k <= 12; ++k) {
    many.push_back({float(k), 0});
    own.push_back(k);
  }
  for (int k = 12; k >= 0; --k) many.push_back({float(k), 0.5f});
  for (int k = 0; k <= 12; ++k) own.push_back(k + 20);
  many.push_back({0, 0});
  zitem*& wide = path(many, own);
  const std::vector<int> before = codes(wide);
  unifyOutlineCode(wide);
  EXPECT_EQ(codes(wide), before);
}

TEST_F(RubberCodes, ShortRunsBetweenOneCodeAreAbsorbed) {
  const pts p{{0, 0}, {4.85f, 0}, {5.15f, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (float width : {0.5f, 0.2f}) {
    zitem*& o = path(p, {1, 2, 1, 3, 3, 1});
    absorbShortRuns(width, o);
    EXPECT_EQ(codes(o)[1], width > 0.3f ? 1 : 2) << width;
  }
  // A run as long as a neighbour stays.
  zitem*& o = path({{0, 0}, {0.3f, 0}, {0.6f, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {1, 2, 1, 3, 3, 1});
  // Runs: 1 (0.3 + 10), 2 (0.3), 1 (9.4), 3 (20): the 2 is shorter than both.
  absorbShortRuns(0.5f, o);
  EXPECT_EQ(codes(o)[1], 1);
  zitem*& q = path({{0, 0}, {0.3f, 0}, {0.6f, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {3, 2, 1, 3, 3, 1});
  // Runs: 1 (10), 3 (0.3), 2 (0.3), 1, 3: the 2 sits between 3 and 1.
  absorbShortRuns(0.5f, q);
  EXPECT_EQ(codes(q)[1], 2);
}

TEST_F(RubberCodes, SlotSizes) {
  struct tcase {
    pts p;
    float width;
    int code;
    bool slot;
  };
  const float s = 3.9f / 4;
  for (const tcase& c : {tcase{rect(0, 0, s, s), 1, 1, true}, tcase{rect(0, 0, 10, 10), 1, 1, false},
                         tcase{rect(0, 0, 10, 0.8f), 1, 1, true}, tcase{rect(0, 0, 10, 0.8f), 1, 99, false},
                         tcase{rect(0, 0, 30, 1.3f), 1.4f, 1, true}, tcase{rect(0, 0, 30, 3), 1.4f, 1, false}}) {
    zitem*& r = path(c.p, {c.code});
    EXPECT_EQ(isSlotSized(r, c.width), c.slot) << c.width << " " << listlength(r);
  }
  // The slot selection by type: a code with its slot on that holds more
  // than 0.35 of the chain and fits the slot width goes everywhere.
  zRubberTypeSelect sels[2]{};
  sels[1].slotOn = 1;
  sels[1].slotWidth = 1;
  zitem*& slot = path(rect(0, 0, 10, 0.9f), {1, 0, 1, 0});
  EXPECT_TRUE(pickSlotSelectionByType(sels, slot));
  EXPECT_EQ(codes(slot), (std::vector<int>{1, 1, 1, 1}));
  zitem*& some = path(rect(0, 0, 10, 0.9f), {0, 0, 0, 1});
  EXPECT_FALSE(pickSlotSelectionByType(sels, some));
}

TEST_F(RubberCodes, NearClosedOutlinesAndShortItems) {
  // Ends 1.0 apart: closed when longer than 15.
  for (float f : {1.0f, 0.5f}) {
    zitem*& c = path({{1 * f, 0}, {6 * f, 0}, {6 * f, 5 * f}, {0, 5 * f}, {0, 0}}, {1});
    tidyOutline(0, &c);
    EXPECT_EQ(laserpath::same(laserpath::chainstart(c), laserpath::chainend(c)), f > 0.75f) << f;
  }
  // A gap under 0.06 drops the end item that spans it.
  zitem*& g = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.04f}, {0.0f, 0.0f}, {0, 0.04f}}, {1});
  const int n = static_cast<int>(codes(g).size());
  tidyOutline(0, &g);
  EXPECT_EQ(static_cast<int>(codes(g).size()), n - 1);
  // An item under 0.12 takes the code of its longer neighbour; one under the
  // short length that continues its neighbour's line takes that code.
  zitem*& s = path({{0, 0}, {10, 0}, {10.1f, 0}, {10.1f, 5}, {20, 5}}, {1, 2, 3, 4});
  tidyOutline(0, &s);
  EXPECT_EQ(codes(s), (std::vector<int>{1, 1, 3, 4}));
  zitem*& t = path({{0, 0}, {10, 0}, {11, 0}, {11, 5}, {20, 5}}, {1, 2, 3, 4});
  tidyOutline(2, &t);
  EXPECT_EQ(codes(t), (std::vector<int>{1, 1, 3, 4}));
  tidyOutline(0.5f, &t);
  EXPECT_EQ(codes(t), (std::vector<int>{1, 1, 3, 4}));
}

TEST_F(RubberCodes, InheritedCodesAndWidths) {
  zitem*& c = path({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {4, 7, 9});
  static_cast<zlineitem*>(c->next)->pointage = kSlotPiecePointage;
  static_cast<zlineitem*>(c->next->next)->pointage = kSlotPiecePointage;
  inheritRuleCode(c);
  EXPECT_EQ(codes(c), (std::vector<int>{4, 4, 4}));
  float table[kMaxRubberThicknesses] = {0.004f, 0.7f};
  EXPECT_TRUE(hasNoRubberWidth(table, c));  // the first is below 0.005, the slot pieces count nothing
  static_cast<zlineitem*>(c->next)->pointage = 1;
  EXPECT_FALSE(hasNoRubberWidth(table, c));
}

TEST_F(RubberCodes, CapsBeyondTheWorkingEdgeGetNoRubber) {
  const zsize_tag r{0, 100, 0, 100};
  zitem*& o = path(rect(90, 10, 105, 13), {1});
  markEdgeCaps(&r, 1, o);
  EXPECT_EQ(codes(o), (std::vector<int>{1, kNoRubberCode, 1, 1}));
  // A cap longer than the limit stays.
  zitem*& w = path(rect(90, 10, 130, 20), {1});
  markEdgeCaps(&r, 1, w);
  EXPECT_EQ(codes(w), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(RubberCodes, InnerLoopsGroupsAndOneUps) {
  zitem*& two = path(rect(0, 0, 10, 10), {1});
  laserpath::append(&two, laserpath::copychain(path(rect(2, 2, 4, 4), {1})));
  EXPECT_TRUE(hasInnerLoop(two));
  zitem*& apart = path(rect(0, 0, 10, 10), {1});
  laserpath::append(&apart, laserpath::copychain(path(rect(20, 2, 24, 4), {1})));
  EXPECT_FALSE(hasInnerLoop(apart));
  // The inner loop is grouped with the loop round it (one outline reaching
  // in to it).
  zitemgroup* groups = loopsToGroups(laserpath::copychain(two));
  ASSERT_EQ(countitemgroups(groups), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(groups->items)), 96, 0.01f);
  EXPECT_FLOAT_EQ(groups->extent.xmin, 0);
  zrubbercontext layout{};
  EXPECT_FALSE(outsideOneUps(&layout, groups->items));
  zpathlist oneup{};
  oneup.items = path(rect(0, 0, 10, 10), {1});
  oneup.extent = {0, 10, 0, 10};
  layout.oneups = &oneup;
  EXPECT_FALSE(outsideOneUps(&layout, groups->items));
  EXPECT_TRUE(outsideOneUps(&layout, path(rect(20, 2, 24, 4), {1})));
  for (zitemgroup* g = groups; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(groups);
}

TEST_F(RubberCodes, FacingSlotStripsJoin) {
  zRubberTypeSelect sels[1]{};
  sels[0].slotOn = 1;
  sels[0].rubberType = 3;
  zRubberParams params{};
  params.separatorWidth = 0.1f;
  zitemgroup* strips = nullptr;
  zitemgroup* outlines = nullptr;
  for (float y : {0.0f, 3.1f}) {
    zitemgroup* g = newedgegroup();
    g->items = laserpath::copychain(path(rect(0, y, 10, y + 3), {220}));
    g->selIndex = 0;
    refreshedgegroup(g);
    appenditemgroup(g, &strips);
    appenditemgroup(copyedgegroup(g, laserpath::copychain(g->items)), &outlines);
  }
  zitemgroup* other = newedgegroup();
  other->items = laserpath::copychain(path(rect(30, 0, 40, 3), {220}));
  other->selIndex = 1;
  refreshedgegroup(other);
  appenditemgroup(other, &strips);
  joinSlotStrips(&params, sels, 1, &outlines, &strips);
  ASSERT_EQ(countitemgroups(strips), 2);
  EXPECT_EQ(strips, other);  // the slot strips go after the others
  EXPECT_NEAR(std::fabs(calcchainarea(strips->next->items)), 61, 0.01f);
  EXPECT_EQ(outlines, nullptr);
  for (zitemgroup* g = strips; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(strips);
}

TEST_F(RubberCodes, CurvedRuleStripsFitTheirRegion) {
  zitemgroup* outline = newedgegroup();
  outline->items = laserpath::copychain(path(rect(2, 0, 10, 4), {220}));
  refreshedgegroup(outline);
  zitemgroup* strip = newedgegroup();
  strip->items = laserpath::copychain(path(rect(1, 1, 5, 3), {220}));
  strip->edgeClass = 10;
  refreshedgegroup(strip);
  zitemgroup* plain = copyedgegroup(strip, laserpath::copychain(strip->items));
  plain->edgeClass = 0;
  strip->next = plain;
  mergeStripsIntoPieces(outline, &strip);
  ASSERT_EQ(countitemgroups(strip), 2);
  EXPECT_NEAR(std::fabs(calcchainarea(strip->items)), 6, 0.01f);
  EXPECT_NEAR(std::fabs(calcchainarea(strip->next->items)), 8, 0.01f);
  for (zitemgroup* g = strip; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(strip);
  idelitemlist_impl(&outline->items);
  freeitemgroup(&outline);
}

}  // namespace
