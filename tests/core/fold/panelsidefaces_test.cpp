#include "core/fold/panelsidefaces.h"

#include "core/mfg/loops.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

using foldtest::outline;

namespace {

constexpr float kPi = 3.14159265f;

zfold* foldalong(float sx, float sy, float ex, float ey) {
  zfold* f = newfold();
  f->start[0] = sx;
  f->start[1] = sy;
  f->end[0] = ex;
  f->end[1] = ey;
  f->refpoint[0] = (sx + ex) * 0.5f;
  f->refpoint[1] = (sy + ey) * 0.5f;
  f->angle = kPi;
  return f;
}

// Items: a rectangle 20 by 10 and a crease across it at x = 10; the top
// of the left panel may stop short of the crease by the gap.
zitem* twopanels(float gap = 0.0f) {
  zitem* r = outline({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}});
  zitem* tail = r;
  while (tail->next != nullptr) tail = tail->next;
  zitem* top = r->next->next->next->next;
  if (gap > 0.0f) {
    zitem* after = top->next;
    zlineitem* shorter = newlinexy(10 - gap, 10, 0, 10);
    shorter->typecode = 1;
    r->next->next->next->next = shorter;
    shorter->next = after;
    top->next = nullptr;
    idelitemlist_impl(&top);
  }
  tail->next = newlinexy(10, 0, 10, 10);
  static_cast<zlineitem*>(tail->next)->typecode = 2;
  return r;
}

// Lines through the points, not closed.
zitem* polyline(std::initializer_list<zcoord_tag> pts) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i + 1 < p.size(); ++i) appenditemtail(newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y), &head, &tail);
  return head;
}

}  // namespace

class PanelSideFacesTest : public FoldDocTest {
 protected:
  void TearDown() override {
    freepanelsides(&sides_);
    for (zfold* f : folds_) freefold(f);
    FoldDocTest::TearDown();
  }
  zpanelsides sides_;
  std::vector<zfold*> folds_;
};

TEST_F(PanelSideFacesTest, FoldBetweenTwoPanels) {
  zitem* items = twopanels();
  folds_ = {foldalong(10, 0, 10, 10)};
  panelsidefaces(items, folds_, &sides_);
  idelitemlist_impl(&items);
  ASSERT_EQ(sides_.faces.size(), 2u);
  EXPECT_TRUE(sides_.negative.empty());
  zfold* f = folds_[0];
  ASSERT_NE(f->firstface, nullptr);
  ASSERT_NE(f->secondface, nullptr);
  EXPECT_NE(f->firstface, f->secondface);
  // Each side's loop is a panel of 100.
  EXPECT_NEAR(calcchainarea(f->firstface->outlineitems), 100.0f, 0.01f);
  EXPECT_NEAR(calcchainarea(f->secondface->outlineitems), 100.0f, 0.01f);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelSideFacesTest, OneLoopOnBothSidesIsOneFace) {
  // Two folds on the same crease: their sides close the same two loops.
  zitem* items = twopanels();
  folds_ = {foldalong(10, 0, 10, 10), foldalong(10, 0, 10, 10)};
  panelsidefaces(items, folds_, &sides_);
  idelitemlist_impl(&items);
  EXPECT_EQ(sides_.faces.size(), 2u);
  EXPECT_EQ(folds_[0]->firstface, folds_[1]->firstface);
  EXPECT_EQ(folds_[0]->secondface, folds_[1]->secondface);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelSideFacesTest, NegativeLoopIsNeverAFace) {
  // A fold on the outer edge: outside it the walk runs round the outline
  // the other way.
  zitem* items = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  folds_ = {foldalong(0, 0, 10, 0)};
  panelsidefaces(items, folds_, &sides_);
  idelitemlist_impl(&items);
  EXPECT_EQ(sides_.faces.size(), 1u);
  ASSERT_EQ(sides_.negative.size(), 1u);
  EXPECT_LT(calcchainarea(sides_.negative[0]->outlineitems), 0.0f);
  EXPECT_EQ(folds_[0]->firstface, sides_.faces[0]);
  EXPECT_EQ(folds_[0]->secondface, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelSideFacesTest, SideAcrossAGapAndFoldsThatFollowNothing) {
  // A panel whose top stops 0.1 short of its left side: the walk bridges
  // the gap at the first tolerance.
  zitem* items = outline({{0, 0}, {10, 0}, {10, 10}, {0.1f, 10}});
  zitem* last = items;
  while (last->next != nullptr) last = last->next;
  idelitemlist_impl(&last->next);
  last->next = newlinexy(0, 10, 0, 0);
  zitem* tail = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(items, &tail), 1, &tree);
  zfold* f = foldalong(0, 0, 10, 0);
  folds_ = {f};
  float used = 0.0f;
  zitem* chain = followfoldside(tree, f, 0, &used);
  ASSERT_NE(chain, nullptr);
  EXPECT_FLOAT_EQ(used, 0.005f);
  EXPECT_NEAR(calcchainarea(chain), 100.0f, 0.6f);
  idelitemlist_impl(&chain);
  // A fold of no length follows nothing.
  zfold* dot = foldalong(5, 5, 5, 5);
  EXPECT_EQ(followfoldside(tree, dot, 0), nullptr);
  freefold(dot);
  EXPECT_EQ(followfoldside(nullptr, f, 0), nullptr);
  ideletetree_impl(&tree);
  idelitemlist_impl(&items);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelSideFacesTest, ItemsLyingOnlyOnTheOutline) {
  zitemtree* tree = nullptr;
  zitem* face = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  treeadditems(nullptr, face, 1, &tree);
  struct Case {
    const char* what;
    zitem* items;
    bool marked;  // the face's bottom and right lines carry the mark 9
    bool result;
  };
  const Case cases[] = {
      {"on the outline", polyline({{0, 0}, {10, 0}, {10, 10}}), false, true},
      {"one across the face", polyline({{0, 0}, {10, 0}, {0, 10}}), false, false},
      {"two on marked lines, one off", polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}), true, true},
      {"one on a marked line only", polyline({{0, 0}, {10, 0}, {0, 10}}), true, false},
      {"two on marked lines, one on another, one off", polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {10, 0}}), true,
       false},
  };
  for (const Case& k : cases) {
    zitem* lines = gettreeitems(tree, nullptr);
    int n = 0;
    for (zitem* i = lines; i != nullptr; i = i->next, ++n)
      static_cast<zlineitem*>(i)->pointage = k.marked && n < 2 ? 9 : 0;
    EXPECT_EQ(allonfaceoutline(k.items, tree), k.result) << k.what;
    zitem* items = k.items;
    idelitemlist_impl(&items);
  }
  EXPECT_FALSE(allonfaceoutline(nullptr, tree));
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}
