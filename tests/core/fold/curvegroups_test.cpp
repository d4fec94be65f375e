// Rows of straight folds along a curved face edge folded as one curved fold.
#include "core/fold/curvegroups.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/geom/itemends.h"
#include "tests/core/fold/foldfixture.h"

namespace {

class CurveGroups : public FoldDocTest {
 protected:
  zfoldface* addface(zfolddesign* d, zitem* outline) {
    zfoldface* f = newfoldface();
    f->outlineitems = outline;
    zfoldface** slot = &d->facelist;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = f;
    return f;
  }
  zfold* line(zfolddesign* d, zfoldface* a, zfoldface* b, zcoord_tag p, zcoord_tag q, int16_t rule = 2) {
    zfold* f = fold(d, a, b, p.x, p.y, q.x, q.y, 3.14159265f);
    f->items = newlinexy(p.x, p.y, q.x, q.y);
    asline(f->items)->typecode = rule;
    f->mid[0] = (p.x + q.x) / 2;
    f->mid[1] = (p.y + q.y) / 2;
    return f;
  }
};

TEST_F(CurveGroups, RowAlongCurvedEdgeBecomesOneGroup) {
  // Five straight pieces turning left along the top of a face (lengths 65
  // and, in the middle, 85, exactly), each to a narrow face of its own; a
  // curved fold on the face's bottom.
  const zcoord_tag steps[5] = {{65, 0}, {63, 16}, {77, 36}, {56, 33}, {52, 39}};
  std::vector<zcoord_tag> pts{{0, 0}};
  for (const zcoord_tag& s : steps) pts.push_back({pts.back().x + s.x, pts.back().y + s.y});
  const zcoord_tag top = pts.back();
  std::vector<zcoord_tag> ring;
  for (int i = 5; i >= 0; --i) ring.push_back(pts[static_cast<size_t>(i)]);
  ring.push_back({0, -100});
  ring.push_back({top.x, -100});
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < ring.size(); ++i) {
    const zcoord_tag a = ring[i], b = ring[(i + 1) % ring.size()];
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = i < 5 ? 2 : 1;
    appenditemtail(l, &head, &tail);
  }
  zfolddesign* d = design({});
  d->reals3[1] = 0.5f;
  zfoldface* f = addface(d, head);
  zfold* folds[5];
  zfoldface* narrow[5];
  for (int i = 0; i < 5; ++i) {
    narrow[i] = addface(d, foldtest::square(1000.0f + 20 * i, 0, 5));
    folds[i] = line(d, f, narrow[i], pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i) + 1]);
  }
  zfoldface* below = addface(d, foldtest::square(0, -200, 5));
  zfold* bottom = line(d, f, below, {10, -100}, {200, -100});
  bottom->foldkind = 2;
  countfoldsfaces(d);
  groupcurvedfolds(d);
  clearmsg();
  EXPECT_EQ(folds[2]->kind, 1);
  for (int i : {0, 1, 3, 4}) {
    EXPECT_EQ(folds[i]->kind, 2) << i;
    EXPECT_EQ(narrow[i]->kind, 2) << i;
    EXPECT_EQ(folds[i]->curveface, f);
    EXPECT_EQ(folds[i]->recordedface, narrow[i]);
  }
  EXPECT_EQ(narrow[2]->kind, 1);
  EXPECT_EQ(bottom->kind, 0);
  ASSERT_NE(folds[2]->items3, nullptr);
  EXPECT_EQ(countlist(folds[2]->items3), 5);
  EXPECT_NEAR(listlength(folds[2]->items3), 345.0f, 1e-3f);
  zcoord_tag s{}, e{};
  chainends(folds[2]->items3, &s, &e);
  // It runs along the face's outline, from the last piece back to the first.
  EXPECT_NEAR(s.x, top.x, 1e-3f);
  EXPECT_NEAR(e.x, 0, 1e-3f);
  EXPECT_EQ(folds[2]->foldkind, 2);
}

TEST_F(CurveGroups, ShadowsAndDuplicates) {
  zfolddesign* d = design({});
  d->reals3[1] = 0.5f;
  zfoldface* a = addface(d, foldtest::square(0, 0, 10));
  zfoldface* b = addface(d, foldtest::square(0, 20, 10));
  zfold* longer = line(d, a, b, {0, 0}, {10, 0});
  zfold* shorter = line(d, a, b, {1, 1}, {9, 1});
  markshadowfolds(d);
  EXPECT_EQ(longer->kind, 0);
  EXPECT_EQ(shorter->kind, -1);
  // A repeat of the longer fold goes; the list is relinked.
  line(d, a, b, {0, 0}, {10, 0});
  dropduplicatefolds(d);
  int n = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(d->foldlist, longer);
}

TEST_F(CurveGroups, FoldsAlongAnInnerLoopOfTheOutlineDoNotContinue) {
  // The common face's outline holds its outer ring and an inner ring; two
  // pieces along the outer ring continue one another, two along the inner
  // ring do not (the face has no hole records of its own).
  for (const bool inner : {false, true}) {
    zfolddesign* d = design({});
    d->reals3[1] = 0.5f;
    zitem* outline = foldtest::square(0, 0, 100);
    iappitemlist_impl(foldtest::square(20, 20, 40), &outline);
    zfoldface* f = addface(d, outline);
    const float y = inner ? 20.0f : 0.0f;
    zfold* a = line(d, f, addface(d, foldtest::square(500, 0, 5)), {25, y}, {35, y});
    zfold* b = line(d, f, addface(d, foldtest::square(600, 0, 5)), {35, y}, {45, y});
    zfold* side = line(d, f, addface(d, foldtest::square(700, 0, 5)), {100, 10}, {100, 90});
    side->foldkind = 2;
    countfoldsfaces(d);
    EXPECT_EQ(foldscontinue(d, a, b), !inner) << inner;
    clearmsg();
  }
}

}  // namespace
