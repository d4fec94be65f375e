// Rubber laid by hand into a die loop and along selected outlines, and cut
// out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemtrees.h"
#include "rubberfixture.h"

namespace {

// Lays rubber by a click in a die loop or from selected outline items, cuts pieces out again and
// reads the results from the RUBBER section. SetUp draws one die loop, a rectangle 100 by 50 with
// its corner at the origin, and several tests add further loops or replace it. Outlines to be
// selected are drawn in a scratch section RT9 below RUBBER, while the finished elements are looked
// up in RT1.
class RubberAdd : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    die = addsection(doc.rootsection, "DIE", 50);
    const float s[][4] = {{0, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, 0}};
    int n = 100;
    for (const auto& l : s) {
      zitem* it = line(n, l[0], l[1], l[2], l[3]);
      // Half of this rule, 0.3556, is part of the 1.3556 by which rubber laid in the loop stays
      // off the rule lines.
      static_cast<zlineitem*>(it)->pointage = 2;
      additemnode(&doc, it, die, nullptr);
      n += 100;
    }
    std::strcpy(foam.name, "foam");
  }
  // Collects pointers into the live tree. An add, a cut or an undo can replace the nodes, so the
  // tests call this again after such a step.
  std::vector<zitemtree*> elements(const char* path) {
    std::vector<zitemtree*> out;
    foreachsectionentry(sec(path), [&](zitemtree* e) { out.push_back(e); });
    return out;
  }
  zitemtree* die = nullptr;
  zRubberType foam{};
  zRubberParams params{};
};

TEST_F(RubberAdd, ClickInALoopFillsItInsetByTheRules) {
  // Defined before the dump is taken, so that the group belongs to the state the undos have to
  // return to.
  definevarbyname(&doc, "RUBT.");
  const std::string before = state();
  zcoord_tag p{50, 25};
  ASSERT_EQ(addRubberCoord(&doc, &view, &params, 0, 0, &foam, &p, 1, 1), 1);
  std::vector<zitemtree*> rt1 = elements(":RUBBER:RT1");
  ASSERT_EQ(rt1.size(), 1u);
  EXPECT_EQ(name(rt1[0]), "R1N1");
  EXPECT_NEAR(rt1[0]->extent.xmin, 1.3556f, 1e-3f);
  // The element keeps the same distance at the top: 50 - 1.3556 = 48.6444.
  EXPECT_NEAR(rt1[0]->extent.ymax, 50 - 1.3556f, 1e-3f);
  zitem* items = nullptr;
  gettreeitems(rt1[0], &items);
  for (zitem* it = items; it != nullptr; it = it->next) EXPECT_EQ(static_cast<zitemhdr*>(it)->typecode, 220);
  EXPECT_EQ(get("RUBT.NTYPES"), 1);
  EXPECT_TRUE(has("RUBT.R1.NAME$"));
  // The same click again replaces the element.
  ASSERT_EQ(addRubberCoord(&doc, &view, &params, 0, 0, &foam, &p, 1, 1), 1);
  EXPECT_EQ(elements(":RUBBER:RT1").size(), 1u);
  EXPECT_EQ(get("RUBT.NTYPES"), 1);
  // Each click is an undo step of its own, also the one that replaced an element, so two undos
  // lead back to the start.
  EXPECT_EQ(steps(), 2);
  undosteps(&doc, false);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  // Outside every loop nothing happens.
  zcoord_tag out{500, 500};
  EXPECT_EQ(addRubberCoord(&doc, &view, &params, 0, 0, &foam, &out, 1, 1), 0);
  // The two steps were undone above, and a click that hits no loop must not add one.
  EXPECT_EQ(steps(), 0);
}

// The foam fills the loop up to x = 98.6444, so the square from 90 to 110 crosses its right edge.
// The cork outline is merged into the foam element and does not become an element of its own, yet
// cork is still counted as a second type.
TEST_F(RubberAdd, SubtractCutsAHoleAndOutlinesMergeIntoCrossedTypes) {
  zcoord_tag p{50, 25};
  ASSERT_EQ(addRubberCoord(&doc, &view, &params, 0, 0, &foam, &p, 1, 1), 1);
  // A square drawn across the rubber's right edge; only items below RUBBER
  // count as a selected outline.
  const float q[][4] = {{90, 10, 110, 10}, {110, 10, 110, 30}, {110, 30, 90, 30}, {90, 30, 90, 10}};
  zitemtree* scratch = addsection(sec(":RUBBER"), "RT9", 900);
  int n = 100;
  for (const auto& l : q) {
    additemnode(&doc, line(n, l[0], l[1], l[2], l[3], 14), scratch, nullptr);
    n += 100;
  }
  zRubberType cork{};
  std::strcpy(cork.name, "cork");
  ASSERT_EQ(addRubber(&doc, &view, &params, 0, 0, 0, &cork, select(scratch, {100, 200, 300, 400})), 1);
  // Merged into the crossed foam element: one element reaching x = 110.
  std::vector<zitemtree*> rt1 = elements(":RUBBER:RT1");
  ASSERT_EQ(rt1.size(), 1u);
  EXPECT_NEAR(rt1[0]->extent.xmax, 110, 1e-3f);
  EXPECT_EQ(get("RUBT.NTYPES"), 2);
  // Cutting a smaller square out of it.
  zitemtree* rt9 = sec(":RUBBER:RT9");
  const float h[][4] = {{40, 20, 60, 20}, {60, 20, 60, 30}, {60, 30, 40, 30}, {40, 30, 40, 20}};
  n = 100;
  for (const auto& l : h) {
    additemnode(&doc, line(n, l[0], l[1], l[2], l[3], 14), rt9, nullptr);
    n += 100;
  }
  // A cut that worked returns 0 here, whereas the add calls return 1.
  EXPECT_EQ(subtractRubber(&doc, &view, &params, 0, 0, select(rt9, {100, 200, 300, 400})), 0);
  zitem* items = nullptr;
  gettreeitems(elements(":RUBBER:RT1")[0], &items);
  float length = 0;
  for (zitem* it = items; it != nullptr; it = it->next) length += static_cast<zlineitem*>(it)->geom.length;
  // The inset foam measures 97.2888 by 47.2888, a perimeter of about 289.2, and the hole adds 60.
  // The merged square adds only about 22.7, so without the hole the total would be near 311.9 and
  // miss the bound of about 348.2.
  EXPECT_GT(length, 2 * (97.2888f + 47.2888f) + 60 - 1);
}

}  // namespace

namespace {

TEST_F(RubberAdd, NewCornersRoundAndOpenOutlinesAreRefused) {
  zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
  zitemtree* scratch = addsection(rubber, "RT9", 900);
  const float q[][4] = {{200, 0, 220, 0}, {220, 0, 220, 20}, {220, 20, 200, 20}, {200, 20, 200, 0}};
  int n = 100;
  for (const auto& l : q) {
    additemnode(&doc, line(n, l[0], l[1], l[2], l[3], 14), scratch, nullptr);
    n += 100;
  }
  // Three sides do not close: nothing, and no undo step.
  EXPECT_EQ(addRubber(&doc, &view, &params, 0, 1, 0, &foam, select(scratch, {100, 200, 300})), 0);
  EXPECT_EQ(steps(), 0);
  params.splitCornerRadius = 2;
  ASSERT_EQ(addRubber(&doc, &view, &params, 0, 1, 0, &foam, select(scratch, {100, 200, 300, 400})), 1);
  std::vector<zitemtree*> rt1 = elements(":RUBBER:RT1");
  ASSERT_EQ(rt1.size(), 1u);
  zitem* items = nullptr;
  gettreeitems(rt1[0], &items);
  int arcs = 0;
  for (zitem* it = items; it != nullptr; it = it->next) {
    const zgeomline& g = static_cast<zlineitem*>(it)->geom;
    // An item counts as an arc when it has both a radius and a sweep; straight sides have neither.
    arcs += g.radius > 0 && g.sweep != 0;
    EXPECT_EQ(static_cast<zitemhdr*>(it)->typecode, 220);
  }
  EXPECT_EQ(arcs, 4);
  // Rounding with radius 2 takes 4 - pi, about 0.858, off each corner, which leaves about 396.57
  // of the 400. The absolute value makes the check independent of the direction of the outline.
  EXPECT_NEAR(std::fabs(calcchainarea(items)), 400 - 4 * (4 - M_PI), 0.05);
}

}  // namespace

namespace {

TEST_F(RubberAdd, CongruentOneUpsGetTheSameRubber) {
  // A second loop like the first, 200 to the right, and a third mirrored
  // one: an L-shaped notch makes left and right differ.
  auto loop = [&](float dx, bool mirror) {
    const float pts[][2] = {{0, 0}, {100, 0}, {100, 50}, {20, 50}, {20, 40}, {0, 40}};
    // The copies at 0, 200 and 400 start at 1000, 1200 and 1400 and take six numbers in steps of
    // 10, so no two rules share a number.
    int n = 1000 + static_cast<int>(dx);
    for (int k = 0; k < 6; ++k) {
      const float* a = pts[k];
      const float* b = pts[(k + 1) % 6];
      // Mirroring turns x into 100 - x, which moves the notch from 0 to 20 over to 80 to 100.
      const float ax = mirror ? 100 - a[0] : a[0], bx = mirror ? 100 - b[0] : b[0];
      zitem* it = line(n, ax + dx, a[1], bx + dx, b[1]);
      static_cast<zlineitem*>(it)->pointage = 2;
      additemnode(&doc, it, die, nullptr);
      n += 10;
    }
  };
  zitemtree* old = sec(":DIE");
  // The numbers are collected first and deleted afterwards, so the section is not changed while it
  // is being walked. This removes the rectangle drawn in SetUp.
  std::vector<int> numbers;
  foreachsectionentry(old, [&](zitemtree* e) { numbers.push_back(e->firstnum); });
  for (int k : numbers) deleteitembynum(old, k);
  loop(0, false);
  loop(200, false);
  loop(400, true);
  struct tcase {
    int mode;
    size_t elements;
  };
  // Mode 0 fills just the clicked loop, mode 1 also the copy in the same position, and mode 2 the
  // mirrored one as well.
  for (const tcase c : {tcase{0, 1}, tcase{1, 2}, tcase{2, 3}}) {
    zcoord_tag p{50, 20};
    ASSERT_EQ(addRubberCoord(&doc, &view, &params, c.mode, 0, &foam, &p, 1, 1), 1) << c.mode;
    EXPECT_EQ(elements(":RUBBER:RT1").size(), c.elements) << c.mode;
    // Takes the rubber away again, so each mode starts from empty loops and the counts do not add
    // up.
    undosteps(&doc, false);
  }
}

}  // namespace

namespace {

TEST_F(RubberAdd, SubtractingRepeatsWhereTheRubberIsAlike) {
  // A second loop like the first, 200 to the right.
  const float s[][4] = {{200, 0, 300, 0}, {300, 0, 300, 50}, {300, 50, 200, 50}, {200, 50, 200, 0}};
  int n = 2000;
  for (const auto& l : s) {
    zitem* it = line(n, l[0], l[1], l[2], l[3]);
    static_cast<zlineitem*>(it)->pointage = 2;
    additemnode(&doc, it, die, nullptr);
    n += 100;
  }
  zcoord_tag p{50, 25};
  // Mode 1 fills both loops with one click, which gives the cut two elements that are alike.
  ASSERT_EQ(addRubberCoord(&doc, &view, &params, 1, 0, &foam, &p, 1, 1), 1);
  ASSERT_EQ(elements(":RUBBER:RT1").size(), 2u);
  auto holes = [&] {
    int withhole = 0;
    for (zitemtree* e : elements(":RUBBER:RT1")) {
      zitem* items = nullptr;
      gettreeitems(e, &items);
      int count = 0;
      for (zitem* it = items; it != nullptr; it = it->next) ++count;
      // A filled rectangle has 4 items and one with the square hole 8, so more than 4 means that a
      // hole was cut.
      withhole += count > 4;
    }
    return withhole;
  };
  auto cut = [&](int mode) {
    zitemtree* scratch = sec(":RUBBER:RT9");
    if (scratch == nullptr) scratch = addsection(sec(":RUBBER"), "RT9", 900);
    const float h[][4] = {{40, 20, 60, 20}, {60, 20, 60, 30}, {60, 30, 40, 30}, {40, 30, 40, 20}};
    int k = 0;
    // Finds the highest number in use, because earlier cuts may have left items in the scratch
    // section. From a highest number of 0 the new square gets 100, 200, 300 and 400.
    foreachsectionentry(scratch, [&](zitemtree* e) { k = std::max<int>(k, e->firstnum); });
    const int first = k + 100;
    for (const auto& l : h) {
      k += 100;
      additemnode(&doc, line(k, l[0], l[1], l[2], l[3], 14), scratch, nullptr);
    }
    // Selects the four lines just drawn and leaves older ones in the section out.
    subtractRubber(&doc, &view, &params, mode, 0, select(scratch, {first, first + 100, first + 200, first + 300}));
  };
  // The square is drawn in the first loop only, and mode 1 repeats the cut in the second.
  cut(1);
  EXPECT_EQ(holes(), 2);
  // One undo must remove both holes, otherwise the count after cut(0) would not be 1.
  undosteps(&doc, false);
  cut(0);
  EXPECT_EQ(holes(), 1);
}

}  // namespace

namespace {

// Separators asked for on a click are cut into the new piece's outline with
// the stored separator settings, even when those are switched off.
TEST_F(RubberAdd, SeparatorsAreCutIntoTheNewPieceWhenAsked) {
  real("RUBP.USESEP", 0);
  real("RUBP.DSTSEP", 20);
  real("RUBP.SEPIST", 5);
  real("RUBP.SEPWD", 1);
  real("RUBP.SEPTYP", 1);
  real("RUBP.NSELS", 1);
  real("RUBP.RS1.WIDTH", 5);
  text("RUBP.RS1.TYPE$", "foam");
  // Adds up the counts of the bridge records with style 31 on the line items of the rubber. Items
  // of other types are passed over before the cast.
  auto separators = [&]() {
    int n = 0;
    for (zitemtree* e : elements(":RUBBER:RT1")) {
      zitem* items = nullptr;
      gettreeitems(e, &items);
      for (zitem* it = items; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE && static_cast<zlineitem*>(it)->bridge != nullptr &&
            static_cast<zlineitem*>(it)->bridge->count > 0 && static_cast<zlineitem*>(it)->bridge->style == 31)
          n += static_cast<zlineitem*>(it)->bridge->count;
    }
    return n;
  };
  zcoord_tag p{50, 25};
  // The fifth argument asks for separators. With 0 none are cut; with 1 the second click replaces
  // the element by one that has them, although RUBP.USESEP is 0.
  ASSERT_EQ(addRubberCoord(&doc, &view, &params, 0, 0, &foam, &p, 1, 1), 1);
  EXPECT_EQ(separators(), 0);
  ASSERT_EQ(addRubberCoord(&doc, &view, &params, 0, 1, &foam, &p, 1, 1), 1);
  ASSERT_EQ(elements(":RUBBER:RT1").size(), 1u);
  EXPECT_GT(separators(), 4);
}

// The bridges of the die's rules stay with the die: rubber laid in the loop
// carries none (on rubber they would read as separators).
TEST_F(RubberAdd, RubberInALoopTakesNoBridgesFromTheRules) {
  zitem* rules = nullptr;
  gettreeitems(die, &rules);
  ASSERT_NE(rules, nullptr);
  for (zitem* it = rules; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zbridgedata* rec = allocbridgedata(1, 2, 0, 0);
    rec->width = 3;
    // The same style that the separator count above looks for, so a bridge carried over from the
    // die would be read as a separator.
    rec->style = 31;
    linkbridgedata(rec);
    asline(it)->bridge = rec;
    asline(it)->bridgekind = 1;
  }
  zcoord_tag p{50, 25};
  ASSERT_EQ(addRubberCoord(&doc, &view, &params, 0, 0, &foam, &p, 1, 1), 1);
  std::vector<zitemtree*> rt1 = elements(":RUBBER:RT1");
  ASSERT_EQ(rt1.size(), 1u);
  zitem* items = nullptr;
  gettreeitems(rt1[0], &items);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_NE(items, nullptr);
  for (zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) { EXPECT_EQ(asline(it)->bridge, nullptr); }
}

}  // namespace

namespace {

// With radius 4 a corner takes 4 off each side it touches. Half of the whole side is 5, which is
// enough, while half of a single 5-long part is 2.5 and would not be. The radius check therefore
// fails if the parts are measured one by one.
TEST_F(RubberAdd, ASideDrawnInPartsGivesItsCornersHalfOfTheWholeSide) {
  // The bottom side is drawn in two halves; each corner may take half of
  // the whole side, so a radius of 4 fits everywhere.
  const float q[][4] = {{0, 0, 5, 0}, {5, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
  zitem* items = nullptr;
  int n = 100;
  for (const auto& l : q) {
    appenditem(&items, line(n, l[0], l[1], l[2], l[3], 14));
    n += 100;
  }
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items, 1, &tree);
  roundRubberCorners(&doc, 4, 1, tree);
  zitem* out = nullptr;
  gettreeitems(tree, &out);
  int arcs = 0;
  for (const zitem* it = out; it != nullptr; it = it->next) {
    const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
    if (g.radius > 0 && g.sweep != 0) {
      ++arcs;
      EXPECT_NEAR(g.radius, 4, 0.01f);
    }
  }
  EXPECT_EQ(arcs, 4);
  // Each corner loses 16 - 4 * pi, about 3.43, so about 86.27 of the 100 remains.
  EXPECT_NEAR(std::fabs(calcchainarea(out)), 100 - 4 * (16 - 4 * M_PI), 0.05);
  // This tree was built outside the document, so the test has to delete it itself.
  ideletetree_impl(&tree);
}

}  // namespace

namespace {

TEST_F(RubberAdd, RoundingKeepsACurvedSideAndLeavesItsCornersSharp) {
  // A square whose left side is a curve: the three line corners are
  // rounded, the curve stays in the outline and its two corners stay sharp.
  const float q[][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}};
  zitem* items = nullptr;
  int n = 100;
  for (const auto& l : q) {
    appenditem(&items, line(n, l[0], l[1], l[2], l[3], 14));
    n += 100;
  }
  zbezieritem* curve = nullptr;
  allocitem(reinterpret_cast<zitem**>(&curve), ITEM_BEZIER);
  curve->itemnum = 400;
  curve->typecode = 14;
  // The curve runs from (0, 10) back to (0, 0) and so closes the outline left open by the three
  // lines.
  curve->p[0] = {0, 10};
  curve->p[1] = {-2, 7};
  curve->p[2] = {-2, 3};
  curve->p[3] = {0, 0};
  appenditem(&items, curve);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items, 1, &tree);
  roundRubberCorners(&doc, 2, 1, tree);
  zitem* out = nullptr;
  gettreeitems(tree, &out);
  int arcs = 0, curves = 0;
  for (const zitem* it = out; it != nullptr; it = it->next) {
    // Handled first because the cast below is valid for line items only.
    if (it->type == ITEM_BEZIER) {
      ++curves;
      continue;
    }
    const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
    if (g.radius > 0 && g.sweep != 0) ++arcs;
  }
  EXPECT_EQ(curves, 1);
  // Lines meet lines at (10, 0) and (10, 10), which gives two arcs. The corners at (0, 10) and (0,
  // 0) touch the curve and get none.
  EXPECT_EQ(arcs, 2);
  ideletetree_impl(&tree);
}

}  // namespace
