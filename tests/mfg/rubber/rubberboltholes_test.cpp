// Bolt hole clearances cut out of the stored rubber and out of new pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/model/handlers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "mfg/rubber/rubberboltholes.h"
#include "rubberfixture.h"

namespace {

class RubberBoltHoles : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt = addsection(rubber, "RT1", 100);
    die = addsection(doc.rootsection, "DIE", 50);
    real("RUBT.NTYPES", 1);
    real("RUBT.R1.PROFIL", 0);
  }
  // A closed rectangle of hole rule 217 in the die.
  void hole(float x0, float y0, float x1, float y1) {
    const float s[][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    for (const auto& l : s) {
      zitem* it = line(next, l[0], l[1], l[2], l[3], 217);
      static_cast<zlineitem*>(it)->pointage = 2;
      additemnode(&doc, it, die, nullptr);
      next += 100;
    }
  }
  int elements() { return static_cast<int>(names(sec(":RUBBER:RT1")).size()); }
  zitemtree* rubber = nullptr;
  zitemtree* rt = nullptr;
  zitemtree* die = nullptr;
  int next = 100;
};

TEST_F(RubberBoltHoles, AHoleAcrossAnElementLeavesTwoOfItsType) {
  element(rt, "R1", 10, box(100, 10));
  element(rt, "R2", 20, box(10, 10), 0, 100);   // small, swallowed
  element(rt, "R3", 30, box(100, 100), 200, 0); // wholly under a hole: left
  renamerubberelmts(&doc, -1, false);
  hole(45, -5, 55, 15);
  hole(-5, 95, 15, 115);
  hole(190, -10, 310, 110);
  const std::string before = state();
  EXPECT_EQ(subtractBoltHoles(&doc, &view, 1, 5, 5, 0), 2);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(subtractBoltHoles(&doc, &view, 0, 5, 5, 0), 2);
  EXPECT_EQ(elements(), 3);  // two halves and the big one
  EXPECT_EQ(steps(), 1);
  const std::string after = state();
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  redostep(&doc);
  uint8_t fed = 0;
  feedredocmd(&doc, &fed);
  clearmsg();
  EXPECT_EQ(state(), after);
}

TEST_F(RubberBoltHoles, NoHolesNoChange) {
  element(rt, "R1", 10, box(100, 10));
  const std::string before = state();
  EXPECT_EQ(subtractBoltHoles(&doc, &view, 0, 5, 5, 0), 0);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(steps(), 0);
}

TEST_F(RubberBoltHoles, AHoleDrawnOutOfOrderIsStillOneOutline) {
  // The sides of a large hole drawn bottom, top, right, left, the top
  // running the same way as the bottom.
  const float s[][4] = {{20, 20, 40, 20}, {20, 40, 40, 40}, {40, 20, 40, 40}, {20, 40, 20, 20}};
  for (const auto& l : s) {
    zitem* it = line(next, l[0], l[1], l[2], l[3], 217);
    static_cast<zlineitem*>(it)->pointage = 2;
    additemnode(&doc, it, die, nullptr);
    next += 100;
  }
  zitemgroup* holes = boltholeoutlines(&doc, 6, 6, 0);
  ASSERT_NE(holes, nullptr);
  EXPECT_EQ(holes->next, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(holes->items)), 400, 0.1);
  for (zitemgroup* g = holes; g != nullptr;) {
    zitemgroup* n = g->next;
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
    g = n;
  }
}

TEST_F(RubberBoltHoles, SmallRoundHolesAreCutAsCirclesOfTheSize) {
  hole(10, 10, 12, 12);
  zitemgroup* holes = boltholeoutlines(&doc, 6, 6, 0);
  ASSERT_NE(holes, nullptr);
  EXPECT_EQ(holes->next, nullptr);
  EXPECT_NEAR(holes->extent.xmax - holes->extent.xmin, 6, 0.01);
  EXPECT_NEAR((holes->extent.xmax + holes->extent.xmin) / 2, 11, 0.01);
  // A piece the circle bites into is cut; the check counts without cutting.
  zitemgroup* piece = allocitemgroup();
  *piece = zitemgroup{};
  zitem* items = nullptr;
  const float s[][4] = {{0, 0, 40, 0}, {40, 0, 40, 10}, {40, 10, 0, 10}, {0, 10, 0, 0}};
  for (const auto& l : s) appenditem(&items, line(0, l[0], l[1], l[2], l[3], 220));
  piece->items = items;
  EXPECT_EQ(cutHolesFromPieces(holes, 1, &piece), 1);
  EXPECT_EQ(countlist(piece->items), 4);
  EXPECT_EQ(cutHolesFromPieces(holes, 0, &piece), 1);
  ASSERT_NE(piece, nullptr);
  EXPECT_GT(countlist(piece->items), 4);
  for (zitemgroup* g = piece; g != nullptr;) {
    zitemgroup* n = g->next;
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
    g = n;
  }
  for (zitemgroup* g = holes; g != nullptr;) {
    zitemgroup* n = g->next;
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
    g = n;
  }
}

}  // namespace

namespace {

// A clearance is kept only clear of steel rules: a line of no pointage
// through the hole leaves it, a cut rule through it drops it.
TEST_F(RubberBoltHoles, OnlySteelRulesSpoilAClearance) {
  hole(20, 20, 40, 40);
  struct Case {
    int16_t pointage;
    bool kept;
  };
  for (const Case& c : {Case{0, true}, Case{2, false}}) {
    zitem* across = line(5000, 10, 30, 50, 30, 1);
    static_cast<zlineitem*>(across)->pointage = c.pointage;
    additemnode(&doc, across, die, nullptr);
    zitemgroup* holes = boltholeoutlines(&doc, 6, 6, 0);
    EXPECT_EQ(holes != nullptr, c.kept) << c.pointage;
    for (zitemgroup* g = holes; g != nullptr;) {
      zitemgroup* n = g->next;
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
      g = n;
    }
    deleteitembynum(die, 5000);
  }
}

}  // namespace
