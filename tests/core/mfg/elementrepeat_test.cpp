// Element repetition over congruent one-ups: which one-ups get a copy, the
// placement modes, elements in the waste, other designs and copies that
// would land on one another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/mfg/elementrepeat.h"
#include "wastefixture.h"

namespace {

class Repeat : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
  }
  // A one-up of the box placed by a full transform.
  void placed(float tx, float ty, float m11, float m12, float m21, float m22) {
    zitemtree* n = oneup("BOX", 0, 0);
    n->header->placement->transform = ztransform_tag{tx, ty, m11, m12, m21, m22};
  }
  // The start points of the copies, in order.
  std::vector<std::pair<float, float>> copies(zitem* element, int mode, bool sameplace = false) {
    std::vector<std::pair<float, float>> out;
    zitem* got = repeatelementonlayout(&doc, nullptr, mode, sameplace, element);
    for (zitem* i = got; i != nullptr; i = i->next) out.emplace_back(asline(i)->geom.startx, asline(i)->geom.starty);
    idelitemlist_impl(&got);
    EXPECT_TRUE(msgok());
    return out;
  }
};

TEST_F(Repeat, ModesChooseTheTargets) {
  placed(0, 0, 1, 0, 0, 1);      // the source
  placed(20, 0, 1, 0, 0, 1);     // shifted
  placed(50, 10, -1, 0, 0, -1);  // half turn
  placed(60, 0, -1, 0, 0, 1);    // mirrored in x
  placed(80, 0, 0, -1, 1, 0);    // quarter turn
  struct zcase {
    int mode;
    size_t count;
  };
  for (const zcase& c : {zcase{3, 4}, zcase{1, 2}, zcase{2, 3}}) {
    const auto got = copies(line(0, 2, 0, 8, 0), c.mode);
    EXPECT_EQ(got.size(), c.count) << c.mode;
  }
  // With the same-place flag the element's own place is among them.
  const auto all = copies(line(0, 2, 0, 8, 0), 1, true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FLOAT_EQ(all[0].first, 2);
}

TEST_F(Repeat, ElementsInTheWasteAndOfOtherDesignsGetNoCopies) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  oneup("U", 40, 0);
  EXPECT_TRUE(copies(line(0, 12, 5, 18, 5), 3).empty());  // between the one-ups
  const auto got = copies(line(0, 40, 0, 50, 0), 3);  // on the notched design only once
  EXPECT_TRUE(got.empty());
  zitem* none = nullptr;
  EXPECT_EQ(repeatelementonlayout(&doc, nullptr, 3, false, none), nullptr);
}

TEST_F(Repeat, InsideAOneUpCountsAsItsElement) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  // Inside the hole of the box, touching nothing.
  const auto got = copies(line(0, 4, 5, 6, 5), 3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0].first, 24);
}

TEST_F(Repeat, TwoSourcesOnOneTargetGiveOneCopy) {
  // The shared edge of two boxes: both are sources and map onto the next pair.
  oneup("BOX", 0, 0);
  oneup("BOX", 10, 0);
  oneup("BOX", 20, 0);
  const auto got = copies(line(0, 10, 2, 10, 8), 3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0].first, 20);
}

TEST_F(Repeat, AnElementOnALooseItemOfTheLayoutIsNotRepeated) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  ASSERT_EQ(copies(line(0, 8, 5, 12, 5), 3).size(), 1u);
  // A loose rule on the layer that the element also touches.
  additemnode(&doc, line(500, 12, -5, 12, 15), l1, nullptr);
  EXPECT_TRUE(copies(line(0, 8, 5, 12, 5), 3).empty());
  // Asked to keep its own place, it keeps that and nothing more.
  const auto own = copies(line(0, 8, 5, 12, 5), 3, true);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_FLOAT_EQ(own[0].first, 8);
  EXPECT_FLOAT_EQ(own[0].second, 5);
  // One the element stays clear of changes nothing.
  EXPECT_EQ(copies(line(0, 8, 2, 11, 2), 3).size(), 1u);
}

TEST_F(Repeat, ACopyRunningIntoAnotherOneUpIsNotPlaced) {
  oneup("BOX", 0, 0);
  oneup("BOX", 30, 0);
  oneup("U", 38, -12);  // its rules cross where the copy would lie
  const auto got = copies(line(0, 8, 5, 12, 5), 3);
  EXPECT_TRUE(got.empty());
}

// The frame's sides count like one more one-up: a copy that would cross
// them is not placed; an element tied to the frame alone stays where it is.
TEST_F(Repeat, AFrameBoundsTheCopiesLikeAOneUp) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  auto framed = [&](zsize_tag frame, zitem* element) {
    std::vector<float> out;
    zitem* got = repeatelementonlayout(&doc, &frame, 3, false, element);
    for (zitem* i = got; i != nullptr; i = i->next) out.push_back(asline(i)->geom.startx);
    idelitemlist_impl(&got);
    EXPECT_TRUE(msgok());
    return out;
  };
  EXPECT_EQ(framed(zsize_tag{-1, 35, -1, 11}, line(0, 2, 5, 8, 5)), (std::vector<float>{22}));
  EXPECT_TRUE(framed(zsize_tag{-1, 25, -1, 11}, line(0, 2, 5, 8, 5)).empty());
  EXPECT_EQ(framed(zsize_tag{-1, 35, -1, 11}, line(0, -3, 5, -1, 5)), (std::vector<float>{-3}));
}

// An element drawn as a curve is held to the same surroundings: its copy
// that would cross the next one-up is not placed, the one clear of it is.
TEST_F(Repeat, ACurvedElementIsTestedLikeItsLines) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  oneup("BOX", 30, 0);  // against the second: a copy there crosses x = 30
  auto curve = [] {
    zitem* b = nullptr;
    allocitem(&b, ITEM_BEZIER);
    asbezier(b)->typecode = 1;
    const zcoord_tag p[4] = {{8, 5}, {9, 6}, {11, 6}, {12, 5}};
    for (int k = 0; k < 4; ++k) asbezier(b)->p[k] = p[k];
    return b;
  };
  zitem* got = repeatelementonlayout(&doc, nullptr, 3, false, curve());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->next, nullptr);
  ASSERT_EQ(got->type, ITEM_BEZIER);
  EXPECT_FLOAT_EQ(asbezier(got)->p[0].x, 38);
  idelitemlist_impl(&got);
  EXPECT_TRUE(msgok());
}

// A curved element meets a rule where the curve itself comes within 0.005
// of it (the general intersection), and only there.
TEST_F(Repeat, ACurveTouchesOnlyWhereTheCurveItselfMeetsARule) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  auto curve = [] {
    zitem* b = nullptr;
    allocitem(&b, ITEM_BEZIER);
    asbezier(b)->typecode = 1;
    const zcoord_tag p[4] = {{2, 5}, {2, 9}, {8, 9}, {8, 5}};  // its top at (5, 8)
    for (int k = 0; k < 4; ++k) asbezier(b)->p[k] = p[k];
    return b;
  };
  for (const auto& c : {std::make_pair(8.002f, 0), std::make_pair(8.02f, 1), std::make_pair(7.97f, 0)}) {
    // A loose rule over the copy's top on the second box only.
    zitem* rule = line(500, 21, c.first, 29, c.first);
    additemnode(&doc, rule, l1, nullptr);
    zitem* got = repeatelementonlayout(&doc, nullptr, 3, false, curve());
    int n = 0;
    for (const zitem* i = got; i != nullptr; i = i->next) ++n;
    EXPECT_EQ(n, c.second) << c.first;
    idelitemlist_impl(&got);
    EXPECT_TRUE(msgok());
    zitemtree* leaf = nullptr;
    finditembynum(l1, 500, &leaf);
    ASSERT_NE(leaf, nullptr);
    unlinktreenode(leaf);
    ideletetree_impl(&leaf);
  }
}

// A closed square element lying on the hole of the box at x0.
zitem* holesquare(float x0) {
  const float c[5][2] = {{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 4; ++k) {
    zitem* l = newlinexy(x0 + c[k][0], c[k][1], x0 + c[k + 1][0], c[k + 1][1]);
    ashdr(l)->typecode = 1;
    if (tail == nullptr) head = l;
    else tail->next = l;
    tail = l;
  }
  return head;
}

TEST_F(Repeat, StripRulesAroundTheElementMustBeFoundAroundTheCopy) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  oneup("BOX", 40, 0);
  strip(3, 2, 7, 2);    // one strip width below the element on the source
  strip(23, 2, 27, 2);  // the same on the second one-up, none on the third
  strip(50, -5, 55, -5);  // far from every element
  zenviron l1env{};
  initenviron(&doc, l1, &l1env);
  auto count = [&](bool check) {
    zrepeatrequest r;
    r.element = holesquare(0);
    zitem* got = repeatononeups(&doc, &r, &l1env, check, 3, false, 0.0254f);
    int n = 0;
    float firstx = -1;
    for (zitem* i = got; i != nullptr; i = i->next, ++n)
      if (n == 0) firstx = asline(i)->geom.startx;
    idelitemlist_impl(&got);
    EXPECT_TRUE(msgok());
    return std::make_pair(n, firstx);
  };
  EXPECT_EQ(count(false).first, 8);  // both other one-ups
  const auto checked = count(true);
  EXPECT_EQ(checked.first, 4);       // only where the strip rule is found again
  EXPECT_FLOAT_EQ(checked.second, 23);
  // An open element: the strip rules within a strip width of it.
  zrepeatrequest r;
  r.element = line(0, 3, 3, 7, 3);
  zitem* got = repeatononeups(&doc, &r, &l1env, true, 3, false, 0.0254f);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->next, nullptr);
  EXPECT_FLOAT_EQ(asline(got)->geom.startx, 23);
  idelitemlist_impl(&got);
}

// A closed element whose top is drawn as a curve still has an inside: the
// strip rule in its middle, farther than a strip width from every side,
// must be found again around each copy.
TEST_F(Repeat, StripRulesInsideAPartlyCurvedElementMustBeFoundAroundTheCopy) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  oneup("BOX", 40, 0);
  strip(4.9f, 5, 5.1f, 5);    // in the middle of the element on the source
  strip(24.9f, 5, 25.1f, 5);  // the same on the second one-up, none on the third
  zenviron l1env{};
  initenviron(&doc, l1, &l1env);
  zitem* element = holesquare(0);
  zitem* top = element->next->next;  // (7, 7) to (3, 7) becomes a curve
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  asbezier(curve)->typecode = 1;
  const zcoord_tag p[4] = {{7, 7}, {6, 7}, {4, 7}, {3, 7}};
  for (int k = 0; k < 4; ++k) asbezier(curve)->p[k] = p[k];
  curve->next = top->next;
  element->next->next = curve;
  top->next = nullptr;
  ideleteitem_impl(&top);
  zrepeatrequest r;
  r.element = element;
  zitem* got = repeatononeups(&doc, &r, &l1env, true, 3, false, 0.0254f);
  ASSERT_NE(got, nullptr);
  int n = 0;
  for (const zitem* i = got; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 4);  // one copy
  EXPECT_FLOAT_EQ(asline(got)->geom.startx, 23);
  idelitemlist_impl(&got);
  EXPECT_TRUE(msgok());
}

TEST_F(Repeat, OneDesignReadTwiceMustCarryTheSameRulesAroundTheElement) {
  zitemtree* a = oneup("BOX", 0, 0);
  zitemtree* b = oneup("BOX2", 20, 0);
  zdoc_tag* first = a->header->placement->document;
  zdoc_tag* second = b->header->placement->document;
  ASSERT_NE(first, second);
  std::memcpy(second->docfilename, first->docfilename, sizeof second->docfilename);
  const auto same = copies(holesquare(0), 3);
  ASSERT_EQ(same.size(), 4u);
  EXPECT_FLOAT_EQ(same[0].first, 23);
  // A rule inside the element's box that the first copy of the design lacks.
  zitemtree* g = findsection(second, second->rootsection, "GEOM");
  additemnode(second, line(500, 4, 5, 6, 5), g, nullptr);
  EXPECT_TRUE(copies(holesquare(0), 3).empty());
}

}  // namespace
