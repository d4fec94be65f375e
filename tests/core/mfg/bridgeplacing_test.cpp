// Automatic bridge counts and widths, bridges of new rules from a document's
// settings, and bridges fitted again to a changed length.
#include <gtest/gtest.h>

#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

// The settings a new design is given by the bridging defaults.
zbritune defaults() {
  zbritune b{};
  // Each width applies from the length in the same slot of wlim: 12.7 already gets 3.175, and
  // 19.05 gets 4.7625. The zero in the last slot ends the table.
  const float wid[5] = {1.190625f, 1.5875f, 3.175f, 4.7625f, 0};
  const float wlim[5] = {0, 3.175f, 12.7f, 19.05f, 0};
  // Lengths from which a straight rule gets 1, 2 and 3 bridges. Beyond the last one its distance
  // from the one before repeats: 304.8 - 82.55 = 222.25, so the fourth bridge comes at 527.05.
  const float llim[5] = {19.05f, 82.55f, 304.8f, 0, 0};
  const float alim[5] = {63.5f, 0, 0, 0, 0};
  for (int k = 0; k < 5; ++k) {
    b.widths[k] = wid[k];
    b.widthlengths[k] = wlim[k];
    b.countlengths[k] = llim[k];
    b.arclengths[k] = alim[k];
  }
  b.method = 1;
  b.autobridging = 1;
  return b;
}

// Makes a straight rule along x that the caller must delete. The shared record is cleared on each
// call so that no centres remain from the rule before.
zitem* rule(float length, int kind, int count, float width, const std::vector<float>& centres) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->typecode = 1;
  l->geom = {length, -1, 0, 0, length, 0, 0, 0, 0};
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = static_cast<int16_t>(kind);
  rec.count = static_cast<int16_t>(count);
  rec.width = width;
  for (size_t i = 0; i < centres.size(); ++i) rec.centres[i] = centres[i];
  setitembridges(&rec, item);
  l->bridgekind = static_cast<uint8_t>(kind);
  return item;
}

// Gives an empty list for any kind but 3, since only that kind is read here as explicit centres.
std::vector<float> centres(const zitem* item) {
  static zbridgedata rec;
  copybridgedata(asline(item)->bridgekind, asline(item)->bridge, &rec);
  std::vector<float> out;
  if (rec.kind == 3)
    for (int i = 0; i < rec.count; ++i) out.push_back(rec.centres[i]);
  return out;
}

// A rule without a record counts as 0, the same as a record with no bridges, so tests that need
// the record gone look at the pointer itself.
int count(const zitem* item) { return asline(item)->bridge != nullptr ? asline(item)->bridge->count : 0; }

// Lengths on a limit belong to the upper step: 19.05 gets a bridge and 19.04 none. The length of
// 1e9 shows that the count stops at 100.
TEST(BridgePlacing, CountsAndWidthsByLength) {
  const zbritune b = defaults();
  struct Case {
    bool arc;
    float length;
    int count;
    float width;
  } cases[] = {
      {false, 19.04f, 0, 3.175f},  {false, 19.05f, 1, 4.7625f}, {false, 100, 2, 4.7625f},
      {false, 304.8f, 3, 4.7625f}, {false, 527.05f, 4, 4.7625f}, {true, 63.5f, 1, 4.7625f},
      {true, 63.4f, 0, 4.7625f},   {false, 3.0f, 0, 1.190625f},  {false, 12.7f, 0, 3.175f},
      {false, 1e9f, 100, 4.7625f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(autobridgecount(&b, c.arc, c.length), c.count) << c.length;
    EXPECT_FLOAT_EQ(autobridgewidth(&b, c.length), c.width) << c.length;
  }
}

// A length of 100 lies between the limits 82.55 and 304.8, hence two bridges, placed as kind 1
// without centres of their own.
TEST(BridgePlacing, NewRulesFollowTheDocumentSettings) {
  zdoc_tag doc;
  initdoc(&doc);
  doc.bridging = defaults();
  zitem* item = rule(100, 0, 0, 0, {});
  resetitembridges(&doc, item);
  EXPECT_EQ(count(item), 2);
  EXPECT_EQ(asline(item)->bridgekind, 1);
  // Rule types without automatic bridges, or bridging switched off, drop them.
  doc.bridging.autobridging = 0;
  resetitembridges(&doc, item);
  EXPECT_EQ(asline(item)->bridge, nullptr);
  EXPECT_EQ(asline(item)->bridgekind, 0);
  EXPECT_TRUE(msgok());
  ideleteitem_impl(&item);
  freedoc(&doc);
}

TEST(BridgePlacing, ExplicitBridgesFollowTheMovedEnd) {
  struct Case {
    int mode;
    // The rule shrinks from 100 to 60. In mode 2 the centres stay and 95 falls off the end. In
    // mode 3 the start moved by 40, so 50 becomes 10, 95 becomes 55, and 10 would become -30 and
    // goes.
    std::vector<float> kept;
  } cases[] = {
      {2, {10, 50}},  // the end moved: bridges beyond it go
      {3, {10, 55}},  // the start moved: bridges move with it
  };
  for (const Case& c : cases) {
    zitem* item = rule(100, 3, 3, 2, {10, 50, 95});
    // The new length must be in the geometry before placebridges runs, because the old one reaches
    // it only as the last argument.
    asline(item)->geom.length = 60;
    asline(item)->geom.endx = 60;
    placebridges(c.mode, item, 100);
    const std::vector<float> got = centres(item);
    ASSERT_EQ(got.size(), c.kept.size()) << c.mode;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.kept[i], 1e-4) << c.mode;
    ideleteitem_impl(&item);
  }
}

// Parts of 40 and 60 cut from a rule of 100 with five bridges get 5 * 0.4 = 2 and 5 * 0.6 = 3.
// Mode 4 gives the first share and mode 5 the second, so together they keep all five.
TEST(BridgePlacing, SplitPartsShareTheCountAndShortRulesLoseBridges) {
  zitem* first = rule(100, 1, 5, 3, {});
  asline(first)->geom.length = 40;
  placebridges(4, first, 100);
  EXPECT_EQ(count(first), 2);
  zitem* second = rule(100, 1, 5, 3, {});
  asline(second)->geom.length = 60;
  placebridges(5, second, 100);
  EXPECT_EQ(count(second), 3);
  // A rule too short for its bridge keeps none; one of no length loses all.
  zitem* small = rule(100, 1, 1, 3, {});
  // The length now equals the bridge width of 3, which would leave no rule beside the bridge.
  asline(small)->geom.length = 3;
  placebridges(1, small, 100);
  EXPECT_EQ(count(small), 0);
  zitem* none = rule(100, 1, 2, 3, {});
  asline(none)->geom.length = 0;
  placebridges(1, none, 100);
  EXPECT_EQ(asline(none)->bridge, nullptr);
  for (zitem* i : {first, second, small, none}) ideleteitem_impl(&i);
}

}  // namespace
