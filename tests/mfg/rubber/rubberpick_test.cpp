// Picking rubber elements by a point, and the closed test of a selection.
#include <gtest/gtest.h>

#include <cstring>

#include "core/mfg/rubberedits.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "rubberfixture.h"

namespace {

class RubberPick : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    doc.docmode = 3;
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    zitemtree* rt = addsection(rubber, "RT1", 100);
    element(rt, "R1", 10, box(10, 10));
    element(rt, "R2", 20, box(5, 5), 30, 0);
    element(rt, "R3", 30, box(5, 5), 60, 0);
    renamerubberelmts(&doc, -1, false);
    text("RUBT.R1.NAME$", "foam");
  }
  zitemtree* rubber = nullptr;
};

TEST_F(RubberPick, ToleranceNeverBelowThreeAndInsideIsDistanceZero) {
  struct tcase {
    float x, y, tol;
    const char* want;
  };
  const tcase cases[] = {
      {12, 5, 1.0f, "R1N1"},   // 2 away: the tolerance becomes 3
      {5, 5, 0.0f, "R1N1"},    // inside, far from the outline
      {14, 5, 1.0f, nullptr},  // 4 away
      {20, 2, 1.0f, nullptr},  // between the elements, out of reach
  };
  for (const tcase& c : cases) {
    zcoord_tag p{c.x, c.y};
    float d = -1;
    zitemtree* e = findrubberelmtat(&doc, c.tol, nullptr, nullptr, &p, 1, &d);
    if (c.want == nullptr) {
      EXPECT_EQ(e, nullptr) << c.x;
    } else {
      ASSERT_NE(e, nullptr) << c.x;
      EXPECT_EQ(name(e), c.want);
    }
  }
  zcoord_tag inside{5, 5};
  float d = -1;
  findrubberelmtat(&doc, 1, nullptr, nullptr, &inside, 1, &d);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(findrubberelmtat(&doc, 1, nullptr, nullptr, &inside, 3, &d), nullptr);
  EXPECT_EQ(d, 1e10f);
}

TEST_F(RubberPick, SheetPiecesSelectTheirDieElement) {
  zitemtree* layout = addsection(doc.rootsection, "RLAYOUT", 200);
  zitemtree* sheet = addsection(layout, "S2RT1", 100);
  element(sheet, "R1N2", 10, box(5, 5), 500, 500);
  zcoord_tag p{502, 502};
  zselitemref* ref = nullptr;
  EXPECT_EQ(selectRubberElmt(&doc, &view, 1, &p, &ref), 2);
  EXPECT_EQ(doc.rubberhltelmt, 2);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(name(ref->env.node), "RT1");
  EXPECT_EQ(ref->ranges->from, 20);
  selections.push_back(ref);
  // Nothing under the point: 0, the highlight stays.
  zcoord_tag far{-100, -100};
  EXPECT_EQ(selectRubberElmt(&doc, &view, 1, &far, &ref), 0);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(doc.rubberhltelmt, 2);
}

// A view picks only in the rubber layers it draws.
TEST_F(RubberPick, OnlyLayersTheViewDrawsArePicked) {
  zitemtree* layout = addsection(doc.rootsection, "RLAYOUT", 200);
  zitemtree* sheet = addsection(layout, "S2RT1", 100);
  element(sheet, "R1N2", 10, box(5, 5), 5, 0);
  appendselrange(&view.viewfilter, SELK_ITEMS, 200, 200);
  zcoord_tag p{7, 2};
  zitemtree* e = pickrubberelmt(&doc, &view, 1, &p);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(name(e->header->parentnode), "S2RT1");
  EXPECT_EQ(name(pickrubberelmt(&doc, nullptr, 1, &p)->header->parentnode), "RT1");
  zcoord_tag only{2, 8};
  EXPECT_EQ(pickrubberelmt(&doc, &view, 1, &only), nullptr);
  doc.docmode = 1;
  EXPECT_EQ(pickrubberelmt(&doc, nullptr, 1, &p), nullptr);
}

TEST_F(RubberPick, GroupMembersPickTheGroup) {
  zitemtree* rt = sec(":RUBBER:RT1");
  ASSERT_EQ(makeRubberGroup(&doc, &view, 0, select(rt, {20, 30})), 1);
  zcoord_tag p{62, 2};
  zselitemref* ref = nullptr;
  const int piece = selectRubberElmt(&doc, &view, 1, &p, &ref);
  EXPECT_GT(piece, 0);
  ASSERT_NE(ref, nullptr);
  selections.push_back(ref);
  EXPECT_EQ(ref->ranges->from, 20);
  EXPECT_EQ(name(ref->env.node), "RT1");
}

TEST_F(RubberPick, NearestItemNameAndClosedTest) {
  char text[140];
  zcoord_tag p{10.5f, 5};
  zitem* item = nearestRubberItem(&doc, 1, &p, text);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(text, "(:RUBBER:RT1:R1N1,2.00)");
  idelitemlist_impl(&item);
  char type[61];
  EXPECT_EQ(nearestRubberName(&doc, nullptr, 1, &p, type), 1);
  EXPECT_STREQ(type, "foam");
  zcoord_tag far{-100, -100};
  EXPECT_EQ(nearestRubberName(&doc, nullptr, 1, &far, type), 0);
  // The closed test: a whole outline closes, three sides of it do not.
  zitemtree* r1 = sec(":RUBBER:RT1:R1N1");
  ASSERT_NE(r1, nullptr);
  zenviron e;
  initenviron(&doc, r1, &e);
  zselitemref* all = makeselitemrefrange(&e, 100, 400);
  zselitemref* three = makeselitemrefrange(&e, 100, 300);
  selections.push_back(all);
  selections.push_back(three);
  EXPECT_EQ(checkAddRubber(&doc, all), 1);
  EXPECT_EQ(checkAddRubber(&doc, three), 0);
  EXPECT_EQ(checkAddRubber(&doc, nullptr), 0);
}

TEST_F(RubberPick, ClosedTestTakesCurvedSides) {
  // A piece of three straight sides closed by a curve.
  zitemtree* rt = sec(":RUBBER:RT1");
  ASSERT_NE(rt, nullptr);
  zitemtree* piece = addsection(rt, "R9", 90, 1000);
  additemnode(&doc, line(100, 100, 0, 110, 0, 220), piece, nullptr);
  additemnode(&doc, line(200, 110, 0, 110, 10, 220), piece, nullptr);
  additemnode(&doc, line(300, 110, 10, 100, 10, 220), piece, nullptr);
  zbezieritem* curve = nullptr;
  allocitem(reinterpret_cast<zitem**>(&curve), ITEM_BEZIER);
  curve->itemnum = 400;
  curve->typecode = 220;
  curve->p[0] = {100, 10};
  curve->p[1] = {97, 7};
  curve->p[2] = {97, 3};
  curve->p[3] = {100, 0};
  additemnode(&doc, curve, piece, nullptr);
  // And a stray curve that closes nothing.
  zbezieritem* stray = nullptr;
  allocitem(reinterpret_cast<zitem**>(&stray), ITEM_BEZIER);
  *stray = *curve;
  stray->next = nullptr;
  stray->itemnum = 500;
  for (zcoord_tag& q : stray->p) q.x += 30;
  additemnode(&doc, stray, piece, nullptr);
  zenviron e;
  initenviron(&doc, sec(":RUBBER:RT1:R9"), &e);
  struct Case {
    int first, last, closed;
  };
  // The whole piece closes; its straight sides alone, or the curve with
  // two of them, leave a gap wider than the loop tolerance; the stray
  // curve's length is missing from the loops.
  const Case cases[] = {{100, 400, 1}, {100, 300, 0}, {200, 400, 0}, {100, 500, 0}};
  for (const Case& c : cases) {
    zselitemref* ref = makeselitemrefrange(&e, c.first, c.last);
    selections.push_back(ref);
    EXPECT_EQ(checkAddRubber(&doc, ref), c.closed) << c.first << ".." << c.last;
  }
}

}  // namespace

namespace {

// With a selection the type is the first whose outline meets the selected
// items, a curve among them too, wherever the point lies.
TEST_F(RubberPick, TypeNameOfASelection) {
  zitemtree* rt2 = addsection(rubber, "RT2", 200);
  zitemtree* piece = addsection(rt2, "R1", 10, 1000);
  additemnode(&doc, line(100, 100, 0, 110, 0, 220), piece, nullptr);
  additemnode(&doc, line(200, 110, 0, 110, 10, 220), piece, nullptr);
  additemnode(&doc, line(300, 110, 10, 100, 10, 220), piece, nullptr);
  zbezieritem* curve = nullptr;
  allocitem(reinterpret_cast<zitem**>(&curve), ITEM_BEZIER);
  curve->itemnum = 400;
  curve->typecode = 220;
  curve->p[0] = {100, 10};
  curve->p[1] = {97, 7};
  curve->p[2] = {97, 3};
  curve->p[3] = {100, 0};
  additemnode(&doc, curve, piece, nullptr);
  real("RUBT.NTYPES", 2);
  text("RUBT.R2.NAME$", "cork");
  zenviron e;
  initenviron(&doc, piece, &e);
  zcoord_tag far{-100, -100};
  char type[61];
  struct Case {
    int first, last;
  };
  for (const Case& c : {Case{100, 400}, Case{400, 400}}) {
    zselitemref* ref = makeselitemrefrange(&e, c.first, c.last);
    selections.push_back(ref);
    EXPECT_EQ(nearestRubberName(&doc, ref, 1, &far, type), 1) << c.first;
    EXPECT_STREQ(type, "cork") << c.first;
  }
}

}  // namespace
