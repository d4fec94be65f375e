// A rule line cut at its nicks: gaps of the nick widths times the scale.
#include <gtest/gtest.h>

#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/plotconvert.h"

namespace {

// The record is cleared on every call, so nicks from an earlier call cannot linger in it. widths
// needs at least as many entries as centres, because the loop counts by centres and indexes both.
zitem* nicked(const std::vector<float>& centres, const std::vector<float>& widths) {
  zlineitem* line = newlinexy(0.0f, 0.0f, 100.0f, 0.0f);
  line->typecode = 3;
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.nickcount = static_cast<int16_t>(centres.size());
  rec.varying = 1;
  for (size_t k = 0; k < centres.size(); ++k) {
    rec.nickcentres[k] = centres[k];
    rec.nickwidths[k] = widths[k];
  }
  setitembridges(&rec, line);
  line->bridgekind = 3;
  return line;
}

TEST(NickCuts, PiecesBetweenTheNicksKeepTheRuleType) {
  // The centres are given in falling order, yet the pieces must come out from left to right. With
  // scale 2 the nick at 30 opens a gap of 1 x 2 = 2, from 29 to 31, and the one at 70 a gap of 2 x
  // 2 = 4, from 68 to 72.
  zitem* chain = nicked({70.0f, 30.0f}, {2.0f, 1.0f});
  ASSERT_TRUE(cutatnicks(nullptr, 1, 2.0f, &chain));
  std::vector<std::pair<float, float>> got;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    got.push_back({asline(i)->geom.startx, asline(i)->geom.endx});
    EXPECT_EQ(asline(i)->typecode, 3);
  }
  const std::vector<std::pair<float, float>> want = {{0, 29}, {31, 68}, {72, 100}};
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].first, want[k].first, 1e-4f);
    EXPECT_NEAR(got[k].second, want[k].second, 1e-4f);
  }
  idelitemlist_impl(&chain);
  // Without the nick cut setting, or without nicks, the chain stays.
  struct Case {
    zitem* line;
    int nickcut;
  };
  // The first case has a nick but the setting is 0, the second has the setting but no nick.
  for (Case c : {Case{nicked({50.0f}, {1.0f}), 0}, Case{nicked({}, {}), 1}}) {
    zitem* kept = c.line;
    EXPECT_FALSE(cutatnicks(nullptr, c.nickcut, 1.0f, &kept));
    EXPECT_EQ(kept, c.line);
    idelitemlist_impl(&kept);
  }
  EXPECT_TRUE(msgok());
}

}  // namespace
