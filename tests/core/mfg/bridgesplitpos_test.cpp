// Free stretches between the bridges and nicks of a rule, and where the
// rule is split for a new bridge or nick of another width.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridgesplitpos.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"

namespace {

struct zitemdeleter {
  void operator()(zitem* i) const { ideleteitem_impl(&i); }
};
using zowned = std::unique_ptr<zitem, zitemdeleter>;

// A straight rule of 100 along x with explicit bridges and nicks.
zowned rule(const std::vector<float>& bridges, float bridgewidth, const std::vector<float>& nicks, float nickwidth,
            int code = 1) {
  zlineitem* line = newlinexy(0.0f, 0.0f, 100.0f, 0.0f);
  line->typecode = static_cast<int16_t>(code);
  auto rec = std::make_unique<zbridgedata>();
  *rec = zbridgedata{};
  rec->kind = bridges.empty() ? 0 : 3;
  rec->count = static_cast<int16_t>(bridges.size());
  rec->width = bridgewidth;
  for (size_t k = 0; k < bridges.size(); ++k) rec->centres[k] = bridges[k];
  rec->nickcount = static_cast<int16_t>(nicks.size());
  rec->nickwidth = nickwidth;
  for (size_t k = 0; k < nicks.size(); ++k) rec->nickcentres[k] = nicks[k];
  setitembridges(rec.get(), line);
  return zowned(line);
}

TEST(BridgeSplitPos, FreeStretchesAroundAPoint) {
  const zowned r = rule({20, 50, 80}, 4, {}, 0);
  zcoord_tag c{};
  EXPECT_EQ(igetnearestbridge_impl(r.get(), {35, 0}, &c), 1) << "the first of equally near bridges";
  EXPECT_FLOAT_EQ(c.x, 20);
  const struct {
    float x;
    int code;
    float start, end;  // -1: not set
  } cases[] = {{35, 3, 22, 48}, {90, 1, 82, -1}, {5, 2, -1, 18}};
  for (const auto& k : cases) {
    zcoord_tag s{-1, 0}, e{-1, 0};
    EXPECT_EQ(bridgegap(r.get(), {k.x, 0}, &s, &e), k.code) << k.x;
    EXPECT_NEAR(s.x, k.start, 1e-4f) << k.x;
    EXPECT_NEAR(e.x, k.end, 1e-4f) << k.x;
  }
  zcoord_tag s{}, e{};
  EXPECT_EQ(nickgap(r.get(), {35, 0}, &s, &e), 0);
}

TEST(BridgeSplitPos, SplitsForANewBridge) {
  const zowned r = rule({20, 50, 80}, 4, {}, 0);
  const struct {
    float x, width;
    int code;
    float p1, p2;
  } cases[] = {
      {35, 2, 3, 28, 42},      // between two bridges, centred already
      {40, 2, 3, 35.5f, 44.5f},  // the nearer split mirrored about the point
      {90, 2, 1, 85.5f, 100},  // past the last bridge
      {99.9f, 2, -1, 0, 100},  // no room before the rule's end
      {35, 4, 0, 0, 0},        // the bridges' own width: no split
  };
  for (const auto& k : cases) {
    zcoord_tag p1{}, p2{};
    const int code = iGetAddBridgeSplitPos_impl(r.get(), {k.x, 0}, k.width, &p1, &p2);
    EXPECT_EQ(code, k.code) << k.x;
    if (code > 0) {
      EXPECT_NEAR(p1.x, k.p1, 1e-3f) << k.x;
      EXPECT_NEAR(p2.x, k.p2, 1e-3f) << k.x;
    }
  }
  zcoord_tag p1{}, p2{};
  const zowned plain = rule({}, 0, {}, 0);
  EXPECT_EQ(iGetAddBridgeSplitPos_impl(plain.get(), {35, 0}, 2, &p1, &p2), 0);
  EXPECT_EQ(iGetAddBridgeSplitPos_impl(nullptr, {35, 0}, 2, &p1, &p2), 0);
}

TEST(BridgeSplitPos, SplitsKeepClearOfTheOtherKind) {
  // A nick just short of the first split: the split moves to the middle of
  // the nearest free stretch of the range.
  const zowned r = rule({20, 50, 80}, 4, {29.5f}, 2);
  zcoord_tag p1{}, p2{};
  EXPECT_EQ(iGetAddBridgeSplitPos_impl(r.get(), {35, 0}, 2, &p1, &p2), 3);
  EXPECT_NEAR(p1.x, 25.25f, 1e-3f);
  EXPECT_NEAR(p2.x, 42, 1e-3f);
  // A new nick wider than the nicks between them, with no bridges about.
  const zowned n = rule({}, 0, {30, 70}, 2);
  EXPECT_EQ(iGetAddNickSplitPos_impl(n.get(), {50, 0}, 4, &p1, &p2), 3);
  EXPECT_NEAR(p1.x, 39.5f, 1e-3f);
  EXPECT_NEAR(p2.x, 60.5f, 1e-3f);
  EXPECT_EQ(iGetAddNickSplitPos_impl(n.get(), {50, 0}, 2, &p1, &p2), 0);
}

TEST(BridgeSplitPos, CreaseNicksOnTheEndsArePassedOver) {
  const zowned crease = rule({}, 0, {0.5f, 50, 99.5f}, 2, 2);
  zcoord_tag c{};
  EXPECT_EQ(igetnearestnick_impl(crease.get(), {1, 0}, &c, 0), 2);
  EXPECT_EQ(igetnearestnick_impl(crease.get(), {99, 0}, &c, 0), 2);
  EXPECT_EQ(igetnearestnick_impl(crease.get(), {1, 0}, &c, 1), 1);
  const zowned cut = rule({}, 0, {0.5f, 50, 99.5f}, 2, 1);
  EXPECT_EQ(igetnearestnick_impl(cut.get(), {99, 0}, &c, 0), 3);
}

}  // namespace

namespace {

// Evenly spaced and inset bridges read out with explicit centres, each
// with the bridge width; the item keeps its own record.
TEST(BridgeSplitPos, ExpandedBridgesAreExplicit) {
  const struct {
    int16_t kind;
    float inset;
    float want[4];
  } cases[] = {{2, 10, {10, 36.6667f, 63.3333f, 90}}, {1, 0, {12.5f, 37.5f, 62.5f, 87.5f}}};
  for (const auto& k : cases) {
    zlineitem* line = newlinexy(0.0f, 0.0f, 100.0f, 0.0f);
    auto rec = std::make_unique<zbridgedata>();
    *rec = zbridgedata{};
    rec->kind = k.kind;
    rec->count = 4;
    rec->width = 3;
    rec->centres[0] = k.inset;
    setitembridges(rec.get(), line);
    auto out = std::make_unique<zbridgedata>();
    expandbridges(line, out.get());
    EXPECT_EQ(out->kind, 3) << k.kind;
    ASSERT_EQ(out->count, 4) << k.kind;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(out->centres[i], k.want[i], 1e-3f) << k.kind << " " << i;
      EXPECT_FLOAT_EQ(out->widths[i], 3) << k.kind << " " << i;
    }
    EXPECT_EQ(line->bridgekind, k.kind) << "the item's record stays as it was";
    zitem* item = line;
    ideleteitem_impl(&item);
  }
}

}  // namespace
