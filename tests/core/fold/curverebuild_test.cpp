// Curved folds rebuilt for the refold: segment lines from their curved
// fold's points, fold ends cut near other folds, chain records from lists.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/curvefolds.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

using CurveRebuild = FoldDocTest;

zitem* polyline(std::initializer_list<std::pair<float, float>> points, int rule) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const std::pair<float, float>* prev = nullptr;
  for (const auto& p : points) {
    if (prev != nullptr) {
      zlineitem* l = newlinexy(prev->first, prev->second, p.first, p.second);
      l->typecode = static_cast<int16_t>(rule);
      appenditemtail(l, &head, &tail);
    }
    prev = &p;
  }
  return head;
}

std::vector<float> lengths(const zitem* list) {
  std::vector<float> out;
  for (const zitem* i = list; i != nullptr; i = i->next) out.push_back(asline(i)->geom.length);
  return out;
}

TEST_F(CurveRebuild, ASegmentTakesTheRunOfItsCurvedFoldsPoints) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  zfold* m = fold(d, d->facelist, d->facelist->next, 0, 10, 10, 10, 3.14159265f);
  m->kind = 1;
  m->items = polyline({{0, 10}, {4, 10}, {10, 10}}, 2);
  zcurvefoldrec* r = newcurvefoldrec(1, false);
  r->sections[0].wanted = 4;
  const float ends[4] = {0, 10, 10, 10};
  for (int k = 0; k < 4; ++k) r->sections[0].ends[k] = ends[k];
  m->curverecord = r;
  curvefoldpoints(d, 1);  // points at x = 0, 2, 4, 7, 10
  zfold* s = fold(d, d->facelist, d->facelist->next, 2.1f, 10, 6.9f, 10, 3.14159265f);
  s->kind = 2;
  s->refpoint[0] = 5;
  s->refpoint[1] = 10;
  int first = 0, last = 0;
  foldpointrange(d, s, &first, &last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  zitem* line = pointrangeitems(d, s, 8);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(lengths(line), (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(asline(line)->typecode, 8);
  idelitemlist_impl(&line);
  // A segment whose ends fall on one point has no line.
  zfold* dot = fold(d, d->facelist, d->facelist->next, 4, 10, 4.2f, 10, 3.14159265f);
  dot->kind = 2;
  dot->refpoint[0] = 4;
  dot->refpoint[1] = 10;
  EXPECT_EQ(pointrangeitems(d, dot, 8), nullptr);
  // A master without stored points gives none either.
  freecurvefoldrec(&m->curverecord);
  EXPECT_EQ(pointrangeitems(d, s, 8), nullptr);
}

TEST_F(CurveRebuild, TheSecondPointPassGivesMateFoldsTheirOtherSide) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  zfold* m = fold(d, d->facelist, d->facelist->next, 0, 10, 10, 10, 3.14159265f);
  // Moved to the mate-fold list: the first pass walks the fold list only.
  d->foldlist = nullptr;
  d->matefolds = m;
  linkfolds(d);
  m->kind = 1;
  m->items = polyline({{0, 10}, {4, 10}, {10, 10}}, 2);
  zcurvefoldrec* r = newcurvefoldrec(1, true);
  const float ends[4] = {0, 10, 10, 10};
  for (int k = 0; k < 4; ++k) r->sections[0].ends[k] = r->other[0].ends[k] = ends[k];
  r->other[0].wanted = 3;  // raised to 4
  m->curverecord = r;
  curvefoldpoints(d, 1);
  EXPECT_EQ(r->sections[0].points, nullptr);
  EXPECT_EQ(r->other[0].points, nullptr);
  EXPECT_EQ(lengths(m->items).size(), 2u);
  curvefoldpoints(d, 2);
  EXPECT_EQ(r->sections[0].points, nullptr);
  ASSERT_NE(r->other[0].points, nullptr);
  EXPECT_EQ(r->other[0].allocated, 4);
  // The fold line stays; the other side's line goes beside it.
  EXPECT_EQ(lengths(m->items).size(), 2u);
  EXPECT_EQ(lengths(m->items2), (std::vector<float>{2.0f, 2.0f, 3.0f, 3.0f}));
}

TEST_F(CurveRebuild, FoldEndsAreCutWhereTheyMeetOtherFoldsAndAtSharpJoints) {
  const struct {
    const char* what;
    float caliper;
    float gap;  // how far the second fold starts from the first's end
    std::vector<float> first, second;
  } cases[] = {
      {"meeting at a corner: both cut by the least half width", 0.0f, 0.0f, {9.8f, 0.2f}, {0.2f, 9.8f}},
      {"a thick board cuts by its caliper", 0.5f, 0.0f, {9.5f, 0.5f}, {0.5f, 9.5f}},
      {"ends further apart than the half width stay", 0.0f, 1.0f, {10.0f}, {10.0f}},
  };
  for (const auto& c : cases) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
    d->reals3[1] = c.caliper;
    zfold* a = fold(d, d->facelist, d->facelist->next, 0, 10, 10, 10, 3.14159265f);
    a->items = polyline({{0, 10}, {10, 10}}, 2);
    zfold* b = fold(d, d->facelist, d->facelist->next, 10, 10 + c.gap, 10, 20 + c.gap, 3.14159265f);
    b->items = polyline({{10, 10 + c.gap}, {10, 20 + c.gap}}, 2);
    refinefoldends(d);
    const std::vector<float> la = lengths(a->items), lb = lengths(b->items);
    ASSERT_EQ(la.size(), c.first.size()) << c.what;
    ASSERT_EQ(lb.size(), c.second.size()) << c.what;
    for (size_t k = 0; k < la.size(); ++k) EXPECT_NEAR(la[k], c.first[k], 1e-4) << c.what;
    for (size_t k = 0; k < lb.size(); ++k) EXPECT_NEAR(lb[k], c.second[k], 1e-4) << c.what;
    refinefoldends(d);
    EXPECT_EQ(lengths(a->items).size(), c.first.size()) << c.what << ", refined again";
  }
  // A right-angled fold line is cut ten half widths either side of its
  // corner; a lone fold is left alone.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  zfold* bent = fold(d, d->facelist, d->facelist->next, 0, 10, 10, 0, 3.14159265f);
  bent->items = polyline({{0, 10}, {10, 10}, {10, 0}}, 2);
  zfold* far = fold(d, d->facelist, d->facelist->next, 50, 50, 60, 50, 3.14159265f);
  far->items = polyline({{50, 50}, {60, 50}}, 2);
  refinefoldends(d);
  const std::vector<float> lengthsbent = lengths(bent->items);
  ASSERT_EQ(lengthsbent.size(), 4u);
  const float want[4] = {8, 2, 2, 8};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(lengthsbent[k], want[k], 1e-4) << k;
  EXPECT_NEAR(listlength(bent->items), 20.0f, 1e-3);
  // Every refold runs this again: what was cut stays as it is.
  refinefoldends(d);
  EXPECT_EQ(lengths(bent->items).size(), 4u);
  EXPECT_EQ(lengths(far->items).size(), 1u);
}

TEST(CurveChains, ListsBecomeClosedChainRecordsThatGetExtentsOnce) {
  zitem* open = polyline({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.004f}}, 1);
  zitem* other = polyline({{20, 0}, {30, 0}}, 1);
  zitemlistnode second{nullptr, other, 0, {}};
  zitemlistnode first{&second, open, 0, {}};
  zholesec* chains = chainsfromlists(&first);
  ASSERT_EQ(countloops(chains), 2);
  // The straight run along the bottom is one item and the square closes.
  EXPECT_EQ(countlist(chains->items), 4);
  EXPECT_NE(chains->items, open);
  EXPECT_EQ(countlist(open), 5);
  ensurechainextents(chains);
  for (zholesec* h = chains; h != nullptr; h = h->next) ASSERT_NE(h->tree, nullptr);
  zitemtree* kept = chains->tree;
  ensurechainextents(chains);
  EXPECT_EQ(chains->tree, kept);
  deletelooplist(&chains);
  idelitemlist_impl(&open);
  idelitemlist_impl(&other);
}

}  // namespace
