// Where the bridges of a rule lie for each kind of record, and which one a
// point picks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/item.h"
#include "iface/rulepaths.h"

namespace {

std::unique_ptr<zbridgedata> record(int kind, int count) {
  auto r = std::make_unique<zbridgedata>();
  std::memset(r.get(), 0, sizeof(zbridgedata));
  r->kind = static_cast<int16_t>(kind);
  r->count = static_cast<int16_t>(count);
  r->width = 1.0f;
  return r;
}

TEST(BridgeCentres, InsetAndEvenSpreads) {
  const struct {
    int kind;
    float inset;
    float centres[4];
  } cases[] = {
      {2, 10.0f, {10.0f, 36.6667f, 63.3333f, 90.0f}},
      {1, 0.0f, {12.5f, 37.5f, 62.5f, 87.5f}},
  };
  for (const auto& c : cases) {
    auto r = record(c.kind, 4);
    r->centres[0] = c.inset;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bridgecentre(r.get(), i, 100.0f), c.centres[i], 1e-3f) << c.kind << i;
  }
}

TEST(BridgeCentres, APointHalfwayPicksTheFirst) {
  zlineitem* line = newlinexy(0, 0, 100, 0);
  auto r = record(1, 4);
  setitembridges(r.get(), line);
  zcoord_tag found{};
  const zcoord_tag halfway{25.0f, 3.0f};
  EXPECT_EQ(igetnearestbridge(line, &halfway, &found), 1);
  EXPECT_FLOAT_EQ(found.x, 12.5f);
  zitem* item = line;
  ideleteitem_impl(&item);
}

TEST(BridgeCentres, ANewBridgeOfAnotherWidthSplitsTheRuleAroundThePointOnIt) {
  // Bridges 1 wide at 12.5, 37.5, 62.5 and 87.5; a new one 0.5 wide asked
  // for off the rule at 25 splits it midway to the gaps on either side.
  zlineitem* line = newlinexy(0, 0, 100, 0);
  auto r = record(1, 4);
  setitembridges(r.get(), line);
  zcoord_tag p1{}, p2{};
  EXPECT_EQ(iGetAddBridgeSplitPos(line, {25.0f, 3.0f}, 0.5f, &p1, &p2), 3);
  EXPECT_NEAR(p1.x, (13.0f + 24.75f) / 2, 1e-3f);
  EXPECT_NEAR(p1.y, 0, 1e-4f);
  EXPECT_NEAR(p2.x, (37.0f + 25.25f) / 2, 1e-3f);
  EXPECT_EQ(iGetAddBridgeSplitPos(line, {25.0f, 3.0f}, 1.0f, &p1, &p2), 0);
  EXPECT_EQ(iGetAddNickSplitPos(line, {25.0f, 3.0f}, 1.0f, &p1, &p2), 0);
  EXPECT_EQ(iGetAddBridgeSplitPos(nullptr, {25.0f, 3.0f}, 0.5f, &p1, &p2), 0);
  zitem* item = line;
  ideleteitem_impl(&item);
}

}  // namespace
