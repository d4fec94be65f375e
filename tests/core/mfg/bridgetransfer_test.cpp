// Bridges of die rules carried over to the tool items alongside them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/bridgetransfer.h"
#include "core/model/itemlist.h"

namespace {

// Holds a list of source rules and a list of targets outside the document's sections. The fixture
// owns both and frees them before the base class is torn down, so tests must not delete items they
// have appended.
class BridgeTransfer : public DesignTest {
 protected:
  void TearDown() override {
    idelitemlist_impl(&source);
    idelitemlist_impl(&targets);
    DesignTest::TearDown();
  }
  // A source rule along y = 0 with explicit bridges.
  void bridged(float x0, float x1, std::vector<float> at, int type = 3, float width = 3) {
    zitem* s = line(100, x0, 0, x1, 0, 5);
    auto rec = std::make_unique<zbridgedata>();
    igetbridgedata_impl(s, rec.get());
    // The record is read from the item first and only the bridge fields are changed, so its other
    // fields stay as the item gave them.
    rec->kind = 3;
    rec->style = static_cast<int16_t>(type);
    rec->count = static_cast<int16_t>(at.size());
    rec->width = width;
    for (size_t i = 0; i < at.size(); ++i) {
      rec->centres[i] = at[i];
      // The width is stored for each bridge as well as for the whole record, so that both agree.
      rec->widths[i] = width;
    }
    setitembridges(rec.get(), s);
    appenditem(&source, s);
  }
  zitem* target(float x0, float y0, float x1, float y1, int rule = 5) {
    // Every target is made with number 100, which lets a test see that the list was numbered
    // again.
    zitem* t = line(100, x0, y0, x1, y1, static_cast<int16_t>(rule));
    appenditem(&targets, t);
    return t;
  }
  // Centres are distances from the item's own start, not x coordinates: on a target starting at x
  // = 50, a bridge at x = 52 would read 2.
  static std::vector<float> positions(zitem* item, int* type = nullptr) {
    auto rec = std::make_unique<zbridgedata>();
    igetbridgedata_impl(item, rec.get());
    if (type != nullptr) *type = rec->style;
    return std::vector<float>(rec->centres, rec->centres + rec->count);
  }
  zitem* source = nullptr;
  zitem* targets = nullptr;
};

// With a reach of 5 the target 3 away takes the bridges and the one 30 away does not. The result
// counts the bridges carried over.
TEST_F(BridgeTransfer, ParallelTargetTakesEveryBridge) {
  bridged(0, 200, {50, 100, 150});
  zitem* facing = target(0, 3, 200, 3);
  zitem* far = target(0, 30, 200, 30);
  EXPECT_EQ(transferbridges(source, targets, 1, 5.0f), 3);
  const std::vector<float> got = positions(facing);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[0], 50.0f, 1e-3f);
  EXPECT_NEAR(got[2], 150.0f, 1e-3f);
  EXPECT_TRUE(positions(far).empty());
}

TEST_F(BridgeTransfer, AHundredFacingTargetsAtMostAndTargetsNumberedAfresh) {
  // 101 short rules stacked alongside the bridged source: the first 100
  // lose their own bridges and the nearest takes the source's, the last
  // keeps its own.
  bridged(0, 200, {100});
  for (int k = 0; k < 101; ++k) {
    // The targets lie from 1.00 to 2.00 away, all within the reach of 5, so it is the limit of a
    // hundred and not distance that leaves out the last one.
    zitem* t = target(90, 1 + 0.01f * static_cast<float>(k), 110, 1 + 0.01f * static_cast<float>(k));
    auto old = std::make_unique<zbridgedata>();
    igetbridgedata_impl(t, old.get());
    old->kind = 3;
    old->count = 1;
    old->width = 2;
    old->centres[0] = 5;
    setitembridges(old.get(), t);
  }
  EXPECT_EQ(transferbridges(source, targets, 1, 5.0f), 1);
  int k = 0;
  for (zitem* t = targets; t != nullptr; t = t->next, ++k) {
    EXPECT_EQ(positions(t).size(), k == 0 || k == 100 ? 1u : 0u) << k;
    // Numbers run 100, 200, 300 and so on in list order, over all 101 targets, including the one
    // beyond the limit.
    EXPECT_EQ(ashdr(t)->itemnum, 100 + 100 * k) << k;
  }
}

TEST_F(BridgeTransfer, CutRulesAndStraightFacedArcsGetNone) {
  bridged(0, 200, {100});
  // Rule type 1 takes no bridges, yet a facing target of that type is still cleared. The result of
  // 0 therefore does not mean that the targets are unchanged.
  zitem* cut = target(0, 3, 200, 3, 1);
  auto old = std::make_unique<zbridgedata>();
  igetbridgedata_impl(cut, old.get());
  old->kind = 3;
  old->count = 1;
  old->width = 2;
  old->centres[0] = 20;
  setitembridges(old.get(), cut);
  EXPECT_EQ(transferbridges(source, targets, 1, 5.0f), 0);
  EXPECT_TRUE(positions(cut).empty());  // its own bridge went
}

TEST_F(BridgeTransfer, TypesAndMargins) {
  // The last digit of the type is kept and the mode settles the first: mode 0 leaves 23 alone,
  // mode 1 turns 23 into 13 but keeps 33, and mode 2 turns 13 into 23.
  struct {
    int type;
    int mode;
    int expected;
  } cases[] = {{23, 1, 13}, {33, 1, 33}, {13, 2, 23}, {23, 0, 23}};
  for (const auto& c : cases) {
    // Both lists are emptied for each case, or the source and target of the case before would take
    // part again.
    idelitemlist_impl(&source);
    idelitemlist_impl(&targets);
    bridged(0, 200, {100}, c.type, 2);
    zitem* t = target(0, 3, 200, 3);
    EXPECT_EQ(transferbridges(source, targets, c.mode, 5.0f), 1) << c.type;
    int type = 0;
    positions(t, &type);
    EXPECT_EQ(type, c.expected) << c.type << " mode " << c.mode;
  }
  // Near a target's end the bridge moves in to 1.5 footprints (type 3: 4 w).
  idelitemlist_impl(&source);
  idelitemlist_impl(&targets);
  bridged(0, 200, {52}, 3, 1);
  zitem* t = target(50, 3, 150, 3);
  EXPECT_EQ(transferbridges(source, targets, 0, 5.0f), 1);
  std::vector<float> got = positions(t);
  ASSERT_EQ(got.size(), 1u);
  // The target starts at 50, so the bridge at 52 would land 2 along it. The footprint is 4 * 1 = 4
  // and the margin 1.5 * 4 = 6, so it moves in to 6.
  EXPECT_NEAR(got[0], 6.0f, 1e-3f);
  // A target shorter than three footprints takes it at its middle.
  idelitemlist_impl(&source);
  idelitemlist_impl(&targets);
  bridged(0, 200, {97}, 3, 1);
  t = target(95, 3, 105, 3);
  EXPECT_EQ(transferbridges(source, targets, 0, 5.0f), 1);
  got = positions(t);
  ASSERT_EQ(got.size(), 1u);
  // The target is 10 long, under 3 * 4 = 12, so margins of 6 at both ends cannot be kept. The
  // bridge goes to 5 instead of the 2 where it would fall.
  EXPECT_NEAR(got[0], 5.0f, 1e-3f);
  // One shorter than the footprint takes none.
  idelitemlist_impl(&targets);
  t = target(50, 3, 53, 3);
  EXPECT_EQ(transferbridges(source, targets, 0, 5.0f), 0);
}

// Targets of rule type 1 do not use up the hundred places: all 120 lose their bridges, whereas
// among targets of type 5 the 101st kept its own.
TEST_F(BridgeTransfer, EveryFacingCandidateIsCleared) {
  bridged(0, 200, {100});
  // These pointers are read after the transfer, which must therefore change the items in place;
  // the targets list still owns them.
  std::vector<zitem*> all;
  for (int k = 0; k < 120; ++k) {
    zitem* t = target(0, 3, 200, 3, 1);
    auto old = std::make_unique<zbridgedata>();
    igetbridgedata_impl(t, old.get());
    old->kind = 3;
    old->count = 1;
    old->width = 2;
    old->centres[0] = 20;
    setitembridges(old.get(), t);
    all.push_back(t);
  }
  transferbridges(source, targets, 1, 5.0f);
  for (zitem* t : all) EXPECT_TRUE(positions(t).empty());
}

// Only the last digit of the type counts, so 14 is measured as 4 and 23 as 3. At width 1, digits 0
// and 1 both give 2.
TEST(BridgeFootprint, ByTypeDigit) {
  EXPECT_FLOAT_EQ(bridgefootprint(0, 1), 2.0f);
  EXPECT_FLOAT_EQ(bridgefootprint(14, 1), 2.8229166f);
  EXPECT_FLOAT_EQ(bridgefootprint(1, 1), 2.0f);
  EXPECT_NEAR(bridgefootprint(2, 1), 3.1547f, 1e-4f);
  EXPECT_NEAR(bridgefootprint(23, 1), 4.0f, 1e-5f);
}

}  // namespace
