#include "core/fold/unsharedcreases.h"

#include "core/geom/primitives.h"
#include "foldfixture.h"

using foldtest::outline;

namespace {

zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}

zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

}  // namespace

// A face 10 square whose right edge steps back by 2 between lo and hi, and
// a re-formed face beside it whose left edge is a crease all the way, the
// fold along x = 10 between them.
class UnsharedCreasesTest : public FoldDocTest {
 protected:
  zfolddesign* build(float lo, float hi) {
    zitem* left = outline({{0, 0}, {10, 0}, {10, lo}, {8, lo}, {8, hi}, {10, hi}, {10, 10}, {0, 10}});
    zitem* right = outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, hi}, {10, lo}});
    // Its three left lines are creases.
    int k = 0;
    for (zitem* i = right; i != nullptr; i = i->next, ++k)
      if (k >= 3) static_cast<zlineitem*>(i)->typecode = 2;
    zfolddesign* d = design({left, right});
    left_ = d->facelist;
    right_ = left_->next;
    fold_ = fold(d, left_, right_, 10, 0, 10, 10, 2.0f);
    fold_->items = newlinexy(10, 0, 10, 10);
    return d;
  }
  zfoldface* left_ = nullptr;
  zfoldface* right_ = nullptr;
  zfold* fold_ = nullptr;
};

TEST_F(UnsharedCreasesTest, CreaseOnNoOtherOutlineCutsItsFoldInTwo) {
  zfolddesign* d = build(4, 6);
  EXPECT_EQ(splitfoldsatcuts(d, {right_}), 1);
  // The stretch facing the step is a cut now; the others stay creases.
  int k = 0;
  for (zitem* i = right_->outlineitems; i != nullptr; i = i->next, ++k) {
    if (k >= 3) {
      EXPECT_EQ(static_cast<zlineitem*>(i)->typecode, k == 4 ? 1 : 2) << k;
    }
  }
  zfold* far = fold_->masterlink;
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->masterlink, nullptr);
  EXPECT_NEAR(fold_->start[1], 0, 1e-5f);
  EXPECT_NEAR(fold_->end[1], 4, 1e-5f);
  EXPECT_NEAR(far->start[1], 6, 1e-5f);
  EXPECT_NEAR(far->end[1], 10, 1e-5f);
  EXPECT_NEAR(far->refpoint[1], 8, 1e-5f);
  EXPECT_FLOAT_EQ(far->angle, 2.0f);
  EXPECT_EQ(far->firstface, left_);
  EXPECT_EQ(far->secondface, right_);
  countfoldsfaces(d);
  EXPECT_EQ(d->nfolds, 2);
  EXPECT_TRUE(msgok());
}

TEST_F(UnsharedCreasesTest, CutAtTheFoldsEndKeepsOnePart) {
  zfolddesign* d = build(8, 10);
  EXPECT_EQ(splitfoldsatcuts(d, {right_}), 1);
  EXPECT_EQ(fold_->masterlink, nullptr);
  EXPECT_NEAR(startof(fold_->items).y, 0, 1e-5f);
  EXPECT_NEAR(endof(fold_->items).y, 8, 1e-5f);
  EXPECT_NEAR(fold_->end[1], 8, 1e-5f);
  EXPECT_TRUE(msgok());
}

TEST_F(UnsharedCreasesTest, SharedCreasesStay) {
  // Without a step every crease lies on the other face's outline.
  zfolddesign* d = build(4, 4);
  EXPECT_EQ(splitfoldsatcuts(d, {right_}), 0);
  EXPECT_EQ(fold_->masterlink, nullptr);
  EXPECT_NEAR(fold_->end[1], 10, 1e-5f);
  // Nothing to look at.
  EXPECT_EQ(splitfoldsatcuts(nullptr, {right_}), 0);
  EXPECT_EQ(splitfoldsatcuts(d, {nullptr}), 0);
  EXPECT_TRUE(msgok());
}
