// The build-up derived for a design that names a flute but has none.
#include "core/fold/boardsection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/foldscene.h"

namespace {

zfolddesign board(const char* flute, float caliper) {
  zfolddesign d;
  std::strncpy(d.flutecode, flute, sizeof d.flutecode - 1);
  d.reals3[1] = caliper;
  return d;
}

TEST(BoardSection, SingleWallDefaults) {
  zfolddesign d = board("B", 4.0f);
  boardbuilddefaults(&d);
  ASSERT_EQ(d.board.nmediums, 1);
  ASSERT_EQ(d.board.nliners, 2);
  EXPECT_FLOAT_EQ(d.board.flutes[0].height, 4.0f);
  EXPECT_FLOAT_EQ(d.board.flutes[0].pitch, 10.0f);
  EXPECT_NEAR(d.board.liners[0].caliper, 0.3083f, 5e-5f);
  EXPECT_NEAR(d.board.liners[1].caliper, 0.3083f, 5e-5f);
  EXPECT_NEAR(d.board.mediums[0].caliper, 0.2409f, 5e-5f);
  EXPECT_FLOAT_EQ(d.sectwidth, 10.0f);
  // Now present: a second call changes nothing.
  d.board.flutes[0].pitch = 7.0f;
  boardbuilddefaults(&d);
  EXPECT_FLOAT_EQ(d.board.flutes[0].pitch, 7.0f);
}

TEST(BoardSection, DoubleWallAndNoFlute) {
  zfolddesign d = board("BC", 7.0f);
  boardbuilddefaults(&d);
  ASSERT_EQ(d.board.nmediums, 2);
  EXPECT_EQ(d.board.nliners, 3);
  EXPECT_FLOAT_EQ(d.board.flutes[0].height, 0.4f * 7.0f);
  EXPECT_FLOAT_EQ(d.board.flutes[1].height, 0.6f * 7.0f);
  EXPECT_FLOAT_EQ(d.sectwidth, 3.0f * 2.5f * 0.4f * 7.0f);
  EXPECT_NEAR(d.board.liners[0].caliper, 7.0f * 0.37f / 5.0f / 1.6f, 1e-6f);

  zfolddesign none = board("", 4.0f);
  boardbuilddefaults(&none);
  EXPECT_EQ(none.board.nmediums, 0);
  EXPECT_EQ(none.board.nliners, 0);

  // A present build-up with a missing medium caliper is drawn as 0.2, kept.
  zfolddesign given = board("B", 4.0f);
  given.board.nliners = 2;
  given.board.nmediums = 1;
  given.sectwidth = 10.0f;
  given.board.liners[0].caliper = given.board.liners[1].caliper = 0.3f;
  given.board.flutes[0] = {"", 3.0f, 8.0f};
  boardbuilddefaults(&given);
  fillmissingcalipers(&given);
  EXPECT_FLOAT_EQ(given.board.mediums[0].caliper, 0.2f);
  EXPECT_FLOAT_EQ(given.board.liners[0].caliper, 0.3f);
  EXPECT_FLOAT_EQ(given.board.flutes[0].pitch, 8.0f);
}

TEST(BoardSection, ABuildUpReadWithTheBoardSurvivesItsFirstDrawing) {
  // Nothing drawn yet (no width): a complete build-up keeps its flute, one
  // whose flute lacks a pitch is derived from the caliper.
  const struct {
    float pitch, wantpitch;
  } cases[] = {{4.0f, 4.0f}, {8.0f, 8.0f}, {0.0f, 7.5f}};
  for (const auto& c : cases) {
    zfolddesign d = board("C", 3.0f);
    d.board.nliners = 2;
    d.board.nmediums = 1;
    d.board.liners[0].caliper = d.board.liners[1].caliper = 0.3f;
    d.board.flutes[0] = {"", 2.4f, c.pitch};
    boardbuilddefaults(&d);
    EXPECT_FLOAT_EQ(d.board.flutes[0].pitch, c.wantpitch) << c.pitch;
    EXPECT_FLOAT_EQ(d.board.liners[0].caliper, c.pitch > 0.0f ? 0.3f : 3.0f * 0.37f / 3.0f / 1.6f) << c.pitch;
  }
}

}  // namespace

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

TEST(BoardSection, WaveBandClippedToItsZone) {
  // A straight "wave" of length 10 at y = 1 thickened by 0.4, then clipped
  // to the zone 2 < x < 8.
  zitem* band = newlinexy(0, 1, 10, 1);
  mediumband(&band, 0.4f);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(countlist(band), 4);
  EXPECT_NEAR(listlength(band), 20.8f, 1e-3f);
  zcoord_tag s{}, e{};
  chainends(band, &s, &e);
  EXPECT_NEAR(pointdistance(s, e), 0.0f, 1e-4f);
  zitem* zone = foldtest::outline({{2, 0}, {8, 0}, {8, 2}, {2, 2}});
  clipbandtozone(zone, &band);
  ASSERT_NE(band, nullptr);
  EXPECT_NEAR(listlength(band), 12.8f, 1e-3f);
  EXPECT_EQ(countlist(zone), 4);
  idelitemlist_impl(&band);
  idelitemlist_impl(&zone);
  zitem* none = nullptr;
  mediumband(&none, 0.4f);
  EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

TEST(BoardSection, FluteWaveOfWholePeriods) {
  struct wavecase {
    float amplitude;
    int type;  // of its quarter waves
  };
  // Pitch 10 into a width of 32: three periods of 32 / 3; quarter 2.67.
  for (const wavecase& c : {wavecase{1.0f, ITEM_LINE}, wavecase{2.5f, ITEM_BEZIER}}) {
    zitem* w = flutewave(32.0f, 10.0f, 5.0f, c.amplitude);
    ASSERT_EQ(countlist(w), 12);
    zcoord_tag prev{};
    itemstartpt(w, &prev);
    EXPECT_FLOAT_EQ(prev.x, 0.0f);
    EXPECT_FLOAT_EQ(prev.y, 5.0f - c.amplitude);
    float top = -1e9f;
    for (const zitem* i = w; i != nullptr; i = i->next) {
      EXPECT_EQ(i->type, c.type);
      zcoord_tag s{}, e{};
      itemstartpt(i, &s);
      itemendpt(i, &e);
      EXPECT_NEAR(pointdistance(prev, s), 0.0f, 1e-4f);
      top = std::max(top, e.y);
      prev = e;
    }
    EXPECT_NEAR(prev.x, 32.0f, 1e-4f);
    EXPECT_NEAR(prev.y, 5.0f - c.amplitude, 1e-4f);
    EXPECT_NEAR(top, 5.0f + c.amplitude, 1e-4f);
    if (c.type == ITEM_LINE) {
      EXPECT_GT(asline(w)->geom.sweep, 0.0f);
    }
    idelitemlist_impl(&w);
  }
  EXPECT_EQ(flutewave(0.0f, 10.0f, 0.0f, 1.0f), nullptr);
  EXPECT_EQ(flutewave(10.0f, NAN, 0.0f, 1.0f), nullptr);
}

}  // namespace

#include <string>
#include <vector>

#include "core/model/sectiontree.h"

namespace {

class FluteSection : public FoldDocTest {
 protected:
  // Names, class codes and item counts of the cross section's sub-sections.
  struct band {
    std::string name;
    int16_t classcode;
    int items;
    zsize_tag extent;
  };
  std::vector<band> bands(zfolddesign* d) {
    zitemtree* root = flutesection(doc_, d);
    std::vector<band> out;
    foreachsectionentry(root, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      std::string s(n->header->name, sizeof n->header->name);
      while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
      int items = 0;
      foreachsectionentry(n, [&](zitemtree* leaf) { items += leaf->kind == TREE_LEAF ? 1 : 0; });
      out.push_back({s, n->header->classcode, items, n->extent});
      EXPECT_EQ(n->header->stroke, 10);
    });
    ideletetree_impl(&root);
    return out;
  }
};

TEST_F(FluteSection, SingleAndDoubleWallBands) {
  zfolddesign* d = design({});
  std::strncpy(d->flutecode, "B", sizeof d->flutecode - 1);
  d->reals3[1] = 4.0f;
  d->inside.diffuse = 0x3366CC;
  std::vector<band> b = bands(d);
  ASSERT_EQ(b.size(), 4u);
  const char* names[] = {"MR0", "MW0", "L0", "L1"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i].name, names[i]);
  // The zone is darker than the wave; liners and wave share a colour.
  EXPECT_NE(b[0].classcode, b[1].classcode);
  EXPECT_EQ(b[1].classcode, b[2].classcode);
  EXPECT_GT(b[1].classcode, 1000);
  EXPECT_EQ(b[0].items, 4);
  EXPECT_GT(b[1].items, 4);
  // Width: one pitch of 10; the top liner ends at the caliper.
  EXPECT_FLOAT_EQ(d->sectwidth, 10.0f);
  EXPECT_FLOAT_EQ(d->board.sectwidth2, 10.0f);
  EXPECT_NEAR(b[3].extent.ymax, 4.0f, 1e-4f);
  EXPECT_NEAR(b[3].extent.ymin, 4.0f - 1.6f * d->board.liners[1].caliper, 1e-4f);
  EXPECT_NEAR(b[2].extent.ymax, 1.6f * d->board.liners[0].caliper, 1e-4f);
  // The wave stays inside its zone.
  EXPECT_GE(b[1].extent.ymin, b[0].extent.ymin - 1e-4f);
  EXPECT_LE(b[1].extent.ymax, b[0].extent.ymax + 1e-4f);

  // Double wall with the extra liner by a third medium: "LA" only there.
  zfolddesign* t = design({});
  t->reals3[1] = 12.0f;
  std::strncpy(t->flutecode, "BCE", sizeof t->flutecode - 1);
  t->board.nmediums = 3;
  t->board.nliners = 4;
  t->sectwidth = 10.0f;
  t->board.haslin3b = 1;
  for (int i = 0; i < 3; ++i) t->board.flutes[i] = {"", 2.0f, 8.0f};
  for (int i = 0; i < 4; ++i) t->board.liners[i].caliper = 0.3f;
  std::vector<band> tb = bands(t);
  std::vector<std::string> tn;
  for (const band& x : tb) tn.push_back(x.name);
  EXPECT_EQ(tn, (std::vector<std::string>{"MR0", "MW0", "L0", "MR1", "MW1", "L1", "MR2", "MW2", "L2", "LA", "L3"}));
  // Missing medium and extra liner calipers are drawn as 0.2 and kept.
  EXPECT_FLOAT_EQ(t->board.mediums[0].caliper, 0.2f);
  EXPECT_FLOAT_EQ(t->board.lin3b.caliper, 0.2f);
  EXPECT_FLOAT_EQ(drawingwidth(t), 8.0f);
}

TEST(BoardSectionWidth, PitchesFittedTogether) {
  zfolddesign d;
  d.board.nmediums = 2;
  d.board.flutes[0].pitch = 10.0f;
  d.board.flutes[1].pitch = 6.0f;
  // 3 x 10 = 30 = 5 x 6 fits both whole.
  EXPECT_FLOAT_EQ(drawingwidth(&d), 30.0f);
  d.board.nmediums = 0;
  EXPECT_FLOAT_EQ(drawingwidth(&d), 0.0f);
}

}  // namespace
