// Properties of selected rubber elements read and changed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubberretype.h"
#include "rubberfixture.h"

namespace {

// Builds a small rubber tree of two types, foam in RT1 and cork in RT2, then reads the common
// properties of selected elements with getRubberProperties and changes them with
// setRubberProperties. The tests that change the type add what the new shape depends on: die
// rules, a sheet and the RUBP selections with their offsets. Two of them compare the text from
// state() before the change and after one undo, so the snapshot has to be taken once the tree is
// fully set up. The last test calls retyperubberelmt directly on a bare item list.
class RubberProperties : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt1 = addsection(rubber, "RT1", 100);
    element(rt1, "R1", 10, box(4, 4));
    element(rt1, "R2", 20, box(3, 3), 10, 0);
    rt2 = addsection(rubber, "RT2", 200);
    element(rt2, "R1", 10, box(5, 5), 0, 20);
    real("RUBT.NTYPES", 2);
    text("RUBT.R1.NAME$", "foam");
    text("RUBT.R2.NAME$", "cork");
    renamerubberelmts(&doc, -1, false);
  }
  // A separator of the style and width on the first item of the element.
  void separator(zitemtree* e, int style, float width) {
    zitemtree* leaf = nullptr;
    foreachsectionentry(e, [&](zitemtree* n) {
      // The walk has no early stop, so the null check is what keeps the first leaf. The element
      // needs at least one, since the leaf is used unchecked below.
      if (leaf == nullptr && n->kind == TREE_LEAF) leaf = n;
    });
    auto r = std::make_unique<zbridgedata>();
    // The item's present data is read first, so fields not set here keep what was read.
    igetbridgedata_impl(leaf->item, r.get());
    r->kind = 1;
    r->count = 1;
    r->style = static_cast<int16_t>(style);
    r->width = width;
    setitembridges(r.get(), leaf->item);
  }
  zitemtree* rubber = nullptr;
  zitemtree* rt1 = nullptr;
  zitemtree* rt2 = nullptr;
};

TEST_F(RubberProperties, ReadingTypesAndSeparators) {
  zrubberproperties p{};
  zselitemref* both = select(rt1, {10});
  // The second reference is built from the environment of a selection in RT2, so one list spans
  // both types and no common type can be reported.
  appendselitemref(makeselitemref(&select(rt2, {10})->env, 10), &both);
  getRubberProperties(&doc, both, &p);
  EXPECT_EQ(p.sametype, 0);
  EXPECT_STREQ(p.typename_, "");
  EXPECT_EQ(p.samesepwidth, 0);
  EXPECT_EQ(p.samesepkind, 0);
  getRubberProperties(&doc, select(rt1, {10, 20}), &p);
  EXPECT_EQ(p.sametype, 1);
  EXPECT_STREQ(p.typename_, "foam");
  separator(at(rt1, 10), 31, 2);
  // The widths 2 and 2.004 still count as the same, and the first one's 2 is reported.
  separator(at(rt1, 20), 35, 2.004f);
  getRubberProperties(&doc, select(rt1, {10, 20}), &p);
  EXPECT_EQ(p.samesepwidth, 1);
  EXPECT_FLOAT_EQ(p.sepwidth, 2);
  EXPECT_EQ(p.sepkind, 1);
  // Style 31 reads as kind 1 but style 35 as no kind, so the two elements differ; the second alone
  // gives neither a kind nor a common one.
  EXPECT_EQ(p.samesepkind, 0);
  getRubberProperties(&doc, select(rt1, {20}), &p);
  EXPECT_EQ(p.samesepkind, 0);
  EXPECT_EQ(p.sepkind, 0);
}

TEST_F(RubberProperties, ANewTypeTakesTheElements) {
  const std::string before = state();
  zRubberType fresh{};
  std::strcpy(fresh.name, "felt");
  fresh.thick = 3;
  zrubberproperties p{};
  // The tests that pass a type also set sametype; the one that changes just separators leaves it 0
  // and passes null.
  p.sametype = 1;
  zselitemref* sel = select(rt1, {10, 20});
  setRubberProperties(&doc, &view, sel, &p, &fresh, 0);
  EXPECT_EQ(get("RUBT.NTYPES"), 3);
  EXPECT_TRUE(has("RUBT.R3.NAME$"));
  zitemtree* rt3 = sec(":RUBBER:RT3");
  ASSERT_NE(rt3, nullptr);
  // The third type gets section number 300, after 100 and 200, while the elements keep their own
  // numbers 10 and 20.
  EXPECT_EQ(rt3->firstnum, 300);
  std::vector<int> numbers;
  foreachsectionentry(rt3, [&](zitemtree* n) { numbers.push_back(n->firstnum); });
  EXPECT_EQ(numbers, (std::vector<int>{10, 20}));
  EXPECT_TRUE(names(sec(":RUBBER:RT1")).empty());
  // The selection passed in is updated as well: its environment now points at the new section.
  EXPECT_EQ(name(sel->env.node), "RT3");
  EXPECT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberProperties, ANewTypeOfAnotherOffsetReshapesTheElement) {
  // A foam strip 0.5 beside a rule (steel 0.711 thick), moved to a type
  // whose selection keeps 2 from the rule.
  zitemtree* die = addsection(doc.rootsection, "DIE", 50);
  zitem* rule = line(100, 0, 40, 30, 40, 1);
  asline(rule)->pointage = 2;
  additemnode(&doc, rule, die, nullptr);
  const float half = 0.3556f;
  // Its edge along the rule is of rule type 220, the far one of 221.
  zitemtree* strip = element(rt1, "R3", 30, {{0, 40 + 0.5f + half}, {30, 40 + 0.5f + half}, {30, 43.5f + half}, {0, 43.5f + half}});
  // The test goes by where an item starts, so the side that begins at a far corner gets 221 along
  // with the far edge.
  foreachsectionentry(strip, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && laserpath::startof(n->item).y > 43) asline(n->item)->typecode = 221;
  });
  real("RUBP.NSELS", 2);
  text("RUBP.RS1.TYPE$", "foam");
  real("RUBP.RS1.ROFF", 0.5f);
  real("RUBP.RS1.WIDTH", 3);
  text("RUBP.RS2.TYPE$", "cork");
  real("RUBP.RS2.ROFF", 2);
  real("RUBP.RS2.WIDTH", 3);
  renamerubberelmts(&doc, -1, false);
  // Taken after the die, strip and parameters are in place, so one undo must bring back exactly
  // this tree and not the one from SetUp.
  const std::string before = state();
  zRubberType cork{};
  std::strcpy(cork.name, "cork");
  cork.off = 2;
  zrubberproperties p{};
  p.sametype = 1;
  setRubberProperties(&doc, &view, select(rt1, {30}), &p, &cork, 1);
  zitemtree* moved = nullptr;
  // The element is looked for in both sections, so the test doesn't depend on which of them
  // receives it.
  for (const char* path : {":RUBBER:RT2", ":RUBBER:RT3"})
    if (zitemtree* t = sec(path))
      foreachsectionentry(t, [&](zitemtree* e) {
        // The elements from SetUp reach no higher than y = 25, so a top above 42 singles out the
        // strip.
        if (e->header != nullptr && e->extent.ymax > 42) moved = e;
      });
  ASSERT_NE(moved, nullptr);
  // The near edge moves from 40.8556 to 40 + 2 + 0.3556 = 42.3556, offset plus half the steel, and
  // the width of 3 puts the far edge at 45.3556.
  EXPECT_NEAR(moved->extent.ymin, 40 + 2 + half, 0.01f);
  EXPECT_NEAR(moved->extent.ymax, 40 + 5 + half, 0.01f);
  EXPECT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberProperties, SeparatorsChangeInPlace) {
  separator(at(rt1, 10), 30, 2);
  zrubberproperties p{};
  // The two same flags mark kind and width as values to apply; the style 30 separator should then
  // read back as kind 2 and width 3.
  p.samesepkind = 1;
  p.sepkind = 2;
  p.samesepwidth = 1;
  p.sepwidth = 3;
  setRubberProperties(&doc, &view, select(rt1, {10}), &p, nullptr, 0);
  zrubberproperties q{};
  getRubberProperties(&doc, select(sec(":RUBBER:RT1"), {10}), &q);
  EXPECT_EQ(q.sepkind, 2);
  EXPECT_FLOAT_EQ(q.sepwidth, 3);
}

}  // namespace

TEST_F(RubberProperties, AReshapedElementIsKeptClearInsideItsWasteRegion) {
  // A foam strip along a rule whose end runs past the sheet's edge, moved
  // to a type that keeps 2 from the rule: its end meets the region kept
  // clear by that distance, and the steel comes from the die's table.
  addsection(doc.rootsection, "L1", 40);
  zitemtree* sheet = addsection(doc.rootsection, "SHEET", 50);
  // The first corner is repeated at the end, so c[k + 1] stays in range for the fourth side.
  const float c[5][2] = {{1, 0}, {100, 0}, {100, 80}, {1, 80}, {1, 0}};
  for (int k = 0; k < 4; ++k) additemnode(&doc, line(100 + 100 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 14), sheet, nullptr);
  zitemtree* die = addsection(doc.rootsection, "DIE", 60);
  zitem* rule = line(100, 0, 40, 60, 40, 1);
  asline(rule)->pointage = 2;
  additemnode(&doc, rule, die, nullptr);
  const float half = 0.3556f;
  // The strip starts at x = 0, outside the sheet, whose left side is at x = 1.
  zitemtree* strip = element(rt1, "R3", 30, {{0, 40 + 0.5f + half}, {50, 40 + 0.5f + half}, {50, 43.5f + half}, {0, 43.5f + half}});
  foreachsectionentry(strip, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && laserpath::startof(n->item).y > 43) asline(n->item)->typecode = 221;
  });
  real("RUBP.NSELS", 2);
  text("RUBP.RS1.TYPE$", "foam");
  real("RUBP.RS1.ROFF", 0.5f);
  real("RUBP.RS1.WIDTH", 3);
  text("RUBP.RS2.TYPE$", "cork");
  real("RUBP.RS2.ROFF", 2);
  real("RUBP.RS2.WIDTH", 3);
  renamerubberelmts(&doc, -1, false);
  zRubberType cork{};
  std::strcpy(cork.name, "cork");
  cork.off = 2;
  zrubberproperties p{};
  p.sametype = 1;
  setRubberProperties(&doc, &view, select(rt1, {30}), &p, &cork, 1);
  zitemtree* moved = nullptr;
  for (const char* path : {":RUBBER:RT2", ":RUBBER:RT3"})
    if (zitemtree* t = sec(path))
      foreachsectionentry(t, [&](zitemtree* e) {
        if (e->header != nullptr && e->extent.ymax > 42) moved = e;
      });
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->extent.ymin, 40 + 2 + half, 0.01f);
  EXPECT_NEAR(moved->extent.ymax, 40 + 5 + half, 0.01f);
  // The left end is pulled in to 1 + 2 + 0.3556 = 3.3556, the same distance as from the rule.
  EXPECT_NEAR(moved->extent.xmin, 1 + 2 + half, 0.02f);
  // The right end stays at 50, since the rule runs on to 60 and the sheet to 100.
  EXPECT_NEAR(moved->extent.xmax, 50, 0.02f);
}

namespace {

// An element with a hole is reshaped loop by loop: no joint is made from
// the outer loop across to the hole.
TEST_F(RubberProperties, AReshapedElementKeepsItsHoleApart) {
  zitem* items = nullptr;
  const pts outer = box(20, 20);
  const pts hole = {{5, 5}, {5, 15}, {15, 15}, {15, 5}};
  int number = 100;
  for (const pts* loop : {&outer, &hole})
    for (size_t k = 0; k < loop->size(); ++k) {
      const auto& a = (*loop)[k];
      const auto& b = (*loop)[(k + 1) % loop->size()];
      // Both loops go into one flat list, so just the jump in coordinates tells where the hole
      // begins.
      appenditem(&items, line(number, a.first, a.second, b.first, b.second, 220));
      number += 100;
    }
  zRubberType cork{};
  std::strcpy(cork.name, "cork");
  retyperubberelmt(&doc, nullptr, nullptr, 0, nullptr, 0, 1, &cork, &items);
  int count = 0;
  float length = 0;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    ++count;
    length += asline(it)->geom.length;
  }
  EXPECT_EQ(count, 8);
  // 4 x 20 + 4 x 10 = 120; a joint across to the hole would add both to the count of 8 and to the
  // length.
  EXPECT_NEAR(length, 120, 0.01f);
  idelitemlist_impl(&items);
}

}  // namespace
