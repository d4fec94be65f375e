// The laser process of a die's rules: pieces by laser rule type, their
// pierce points, lead holes and lead-ins, slot clipping and the order of
// the output records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserprocess.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outgroups.h"
#include "core/mfg/outputrecords.h"

namespace {

class LaserPierce : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    initlaserprocesserrors(&errors);
    std::memset(slots, 0, sizeof slots);
    groups = liveoutgroups();
  }
  void TearDown() override {
    freeoutgroups(&records);
    freelaserprocesserrors(&errors);
    EXPECT_EQ(liveoutgroups(), groups) << "every record back in the pool";
    DesignTest::TearDown();
  }
  // A record of one rule from p to q, appended to the list.
  zoutitemgroup* rule(float x0, float y0, float x1, float y1, int16_t code, int32_t word, bool pointage) {
    zoutitemgroup* g = newoutgroup(line(0, x0, y0, x1, y1, code));
    g->value = word;
    g->nopointage = pointage ? 0 : 1;
    appendoutgroup(g, &records);
    return g;
  }
  void run(int split = 0) {
    laserprocessrules(&doc, slots, table, 2, &limits, split, nullptr, nullptr, &records, &errors);
  }
  struct zhole {
    zcoord_tag centre;
    float radius;
    int code;
  };
  std::vector<zhole> holes() const {
    std::vector<zhole> out;
    for (const zoutitemgroup* g = records; g != nullptr; g = g->next)
      for (const zitem* i = g->items; i != nullptr; i = i->next) {
        const zlineitem* l = asline(i);
        if (l->geom.radius > 0 && l->geom.sweep > 6.28f) out.push_back({{l->geom.centrex, l->geom.centrey}, l->geom.radius, l->typecode});
      }
    return out;
  }

  zlaserruletype table[2] = {{150, 0.7f, 160, 3, 2.0f, 45.0f}, {151, 0.7f, 161, 4, 3.0f, 45.0f}};
  zlaserlimits limits{0, 10.0f, 1.0f, 30.0f, 100.0f};
  ztoolentry slots[kToolEntries];
  zoutitemgroup* records = nullptr;
  zlaserprocesserrors errors{};
  int groups = 0;
};

TEST_F(LaserPierce, OtherRulesPassUnchangedAfterTheLaserPieces) {
  zoutitemgroup* other = rule(0, 50, 40, 50, 5, 9, true);
  const zitem* items = other->items;
  rule(0, 0, 60, 0, 150, 2, true);
  run();
  std::vector<int32_t> words;
  const zoutitemgroup* last = nullptr;
  for (const zoutitemgroup* g = records; g != nullptr; g = g->next) {
    words.push_back(g->value);
    last = g;
  }
  // The lead hole (one record for all), the piece, the other rule.
  EXPECT_EQ(words, (std::vector<int32_t>{0, 2, 9}));
  EXPECT_EQ(last, other);
  EXPECT_EQ(last->items, items);
  EXPECT_EQ(asline(items)->typecode, 5);
  EXPECT_EQ(items->next, nullptr);
  EXPECT_EQ(laserreportcount(&errors), 0);
}

// Two short pieces of different types meeting at a point: the second takes
// the first's pierce point, and the one lead hole there is the larger.
TEST_F(LaserPierce, PiecesEndingAtOnePointShareAPierceAndTheLargerHole) {
  limits.junctions = 1;
  rule(0, 0, 20, 0, 150, 2, true);
  rule(20, 0, 20, 20, 151, 2, true);
  run();
  const std::vector<zhole> h = holes();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_NEAR(h[0].centre.x, 20.0f, 1e-4f);
  EXPECT_NEAR(h[0].centre.y, 0.0f, 1e-4f);
  EXPECT_NEAR(h[0].radius, 1.5f, 1e-4f);
  EXPECT_EQ(h[0].code, 161);
  // Both pieces start at the shared hole.
  int pieces = 0;
  for (const zoutitemgroup* g = records; g != nullptr; g = g->next) {
    const zlineitem* l = asline(g->items);
    if (l->geom.radius > 0) continue;
    ++pieces;
    EXPECT_NEAR(l->geom.startx, 20.0f, 1e-4f);
    EXPECT_NEAR(l->geom.starty, 0.0f, 1e-4f);
  }
  EXPECT_EQ(pieces, 2);
}

// A short rule with pointage gets a lead hole off its start and a lead-in
// of rule type 173 into it; with the split flag every hole is a record of
// its own with the table's type word, and the records are ordered by word.
TEST_F(LaserPierce, ShortRuleGetsALeadInAndSplitHoleRecords) {
  rule(0, 0, 5, 0, 150, 2, true);
  run(1);
  ASSERT_NE(records, nullptr);
  ASSERT_NE(records->next, nullptr);
  EXPECT_EQ(records->value, 2);
  EXPECT_EQ(records->nopointage, 1);
  const zlineitem* lead = asline(records->items);
  EXPECT_EQ(lead->typecode, 173);
  EXPECT_NEAR(lead->geom.startx, -2.0f, 1e-4f);  // hole radius and clearance back
  EXPECT_NEAR(lead->geom.endx, 0.0f, 1e-4f);
  ASSERT_NE(lead->next, nullptr);
  EXPECT_EQ(asline(lead->next)->typecode, 150);
  const zoutitemgroup* hole = records->next;
  EXPECT_EQ(hole->value, 3);
  EXPECT_EQ(hole->nopointage, 1);
  EXPECT_NEAR(asline(hole->items)->geom.centrex, -2.0f, 1e-4f);
  EXPECT_EQ(asline(hole->items)->typecode, 160);
  EXPECT_EQ(hole->next, nullptr);
}

// A short rule without pointage hemmed in at both ends cannot be pierced.
TEST_F(LaserPierce, HemmedInShortRuleWithoutPointageIsReported) {
  rule(0, 0, 5, 0, 150, 2, false);
  rule(-0.5f, -5, -0.5f, 5, 150, 2, true);
  rule(5.5f, -5, 5.5f, 5, 150, 2, true);
  run();
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 11);
}

// A slot rule across a long piece cuts it in two, each pierced at its own
// outer end.
TEST_F(LaserPierce, SlotCutsALongPieceInTwo) {
  slots[5].kind = 5;
  const float w = 1.0f;
  std::memcpy(&slots[5].value, &w, sizeof w);
  rule(10, -5, 10, 5, 145, 1, true);
  rule(0, 0, 40, 0, 150, 2, true);
  run();
  std::vector<zhole> h = holes();
  ASSERT_EQ(h.size(), 2u);
  std::sort(h.begin(), h.end(), [](const zhole& a, const zhole& b) { return a.centre.x < b.centre.x; });
  EXPECT_NEAR(h[0].centre.x, 0.0f, 1e-3f);
  EXPECT_NEAR(h[1].centre.x, 40.0f, 1e-3f);
  float cut = 0;
  for (const zoutitemgroup* g = records; g != nullptr; g = g->next)
    if (g->value == 2) cut += listlength(g->items);
  EXPECT_NEAR(cut, 39.0f, 1e-2f) << "the slot's width taken out";
}

TEST_F(LaserPierce, SortKeepsEqualWordsInOrder) {
  zoutitemgroup* a = rule(0, 0, 1, 0, 5, 3, true);
  zoutitemgroup* b = rule(0, 1, 1, 1, 5, 1, true);
  zoutitemgroup* c = rule(0, 2, 1, 2, 5, 3, true);
  zoutitemgroup* d = rule(0, 3, 1, 3, 5, 1, true);
  sortoutputrecords(&records);
  std::vector<zoutitemgroup*> got;
  for (zoutitemgroup* g = records; g != nullptr; g = g->next) got.push_back(g);
  EXPECT_EQ(got, (std::vector<zoutitemgroup*>{b, d, a, c}));
}

}  // namespace
