// Curved folds rebuilt for the refold: segment lines from their curved
// fold's points, fold ends cut near other folds, chain records from lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/curvefolds.h"
#include "core/fold/designmoves.h"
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

namespace {

int countof(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// The x of every vertex of the outline's items lying on y = 10.
std::vector<float> cornersalong(const zitem* outline) {
  std::vector<float> xs;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (std::fabs(g.starty - 10) < 1e-4f && std::fabs(g.endy - 10) < 1e-4f) xs.push_back(std::fmin(g.startx, g.endx));
  }
  std::sort(xs.begin(), xs.end());
  return xs;
}

// A curved row as the conversion leaves it: the master segment (0..4) with
// the whole curve (0..10) and a further segment (4..10), between a panel
// below and a flap above. The edge along the row is a crease (2) on the
// flap and a cut (1) on the panel.
struct CurvedRow {
  zfolddesign* d;
  zfold* master;
  zfold* segment;
};

class CurvedRowTest : public FoldDocTest {
 protected:
  CurvedRow curvedrow();
};

CurvedRow CurvedRowTest::curvedrow() {
  zitem* flap = foldtest::outline({{0, 10}, {10, 10}, {10, 20}, {0, 20}});
  asline(flap)->typecode = 2;
  zfolddesign* d = design({foldtest::square(0, 0, 10), flap});
  zfold* m = fold(d, d->facelist, d->facelist->next, 0, 10, 4, 10, 3.14159265f);
  m->kind = 1;
  m->items = polyline({{0, 10}, {4, 10}}, 2);
  m->items3 = polyline({{0, 10}, {4, 10}, {10, 10}}, 2);
  m->refpoint[0] = 2, m->refpoint[1] = 10;
  zfold* s = fold(d, d->facelist, d->facelist->next, 4, 10, 10, 10, 3.14159265f);
  s->kind = 2;
  s->items = polyline({{4, 10}, {10, 10}}, 2);
  s->refpoint[0] = 7, s->refpoint[1] = 10;
  return {d, m, s};
}

TEST_F(CurvedRowTest, ACurvedRowIsPointedFromItsSegmentsAndItsFacesTakeTheCorners) {
  const CurvedRow row = curvedrow();
  makecurvefoldrecords(row.d);
  auto* r = static_cast<zcurvefoldrec*>(row.master->curverecord);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(row.segment->curverecord, nullptr);
  // A section from each segment end to the next, both sides.
  ASSERT_EQ(r->count, 2);
  ASSERT_NE(r->other, nullptr);
  EXPECT_NEAR(r->sections[0].ends[2], 4.0f, 1e-4);
  EXPECT_NEAR(r->sections[1].ends[0], 4.0f, 1e-4);
  EXPECT_NEAR(r->sections[1].ends[2], 10.0f, 1e-4);
  r->sections[1].wanted = 5;
  makecurvefoldrecords(row.d);  // the same ends: the record and its counts stay
  EXPECT_EQ(row.master->curverecord, r);
  EXPECT_EQ(r->sections[1].wanted, 5);

  curvefoldsegcounts(row.d, 0);
  rebuildcurvefolds(doc_, row.d);
  // The whole curve stays as drawn; its points' lines are the record's.
  EXPECT_EQ(countof(row.master->items3), 2);
  EXPECT_NEAR(listlength(r->line), 10.0f, 1e-3);
  EXPECT_NEAR(listlength(r->otherline), 10.0f, 1e-3);
  // The segment runs through its stretch of the points.
  EXPECT_GE(countof(row.segment->items), 4);
  EXPECT_NEAR(listlength(row.segment->items), 6.0f, 1e-3);
  // Both faces take a corner at every point of the row, the side edges stay.
  const std::vector<float> corners{0, 1, 2, 3, 4, 5.5f, 7, 8.5f};
  for (zfoldface* f : {row.d->facelist, row.d->facelist->next}) {
    const std::vector<float> got = cornersalong(f->outlineitems);
    ASSERT_EQ(got.size(), corners.size());
    for (size_t k = 0; k < corners.size(); ++k) EXPECT_NEAR(got[k], corners[k], 1e-3) << k;
    EXPECT_EQ(countof(f->outlineitems), 11);
  }
  // Again: the corners are there already.
  rebuildcurvefaces(doc_, row.d);
  EXPECT_EQ(countof(row.d->facelist->next->outlineitems), 11);
}

TEST_F(CurvedRowTest, OutlinesAsCutsBendOnlyTheFacesWhoseEdgeIsNoCut) {
  const CurvedRow row = curvedrow();
  makecurvefoldrecords(row.d);
  curvefoldpoints(row.d, 1);
  zfoldface* panel = row.d->facelist;
  zfoldface* flap = panel->next;
  outlineascuts(doc_, row.d);
  // The flap's crease edge takes the corners and stays a crease; the
  // panel's edge along the row is a cut and stays whole.
  EXPECT_EQ(countof(flap->outlineitems), 11);
  for (const zitem* i = flap->outlineitems; i != nullptr; i = i->next) {
    if (std::fabs(asline(i)->geom.starty - 10) < 1e-4f && std::fabs(asline(i)->geom.endy - 10) < 1e-4f) {
      EXPECT_EQ(asline(i)->typecode, 2);
    }
  }
  EXPECT_EQ(countof(panel->outlineitems), 4);
  // A fold kept flat on one side leaves both faces as they are.
  row.master->sideflag = 1;
  rebuildcurvefaces(doc_, row.d);
  EXPECT_EQ(countof(panel->outlineitems), 4);
}

}  // namespace

namespace {

TEST_F(CurvedRowTest, ACopyRefreshedFromItsMasterSharesNoCurvedFoldRecord) {
  const CurvedRow row = curvedrow();
  makecurvefoldrecords(row.d);
  ASSERT_NE(row.master->curverecord, nullptr);
  zfolddesign* copy = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  copy->masterp = row.d;
  refreshdesignfrom(doc_, row.d, copy);
  int folds = 0;
  for (zfold* f = copy->foldlist; f != nullptr; f = f->masterlink, ++folds) EXPECT_EQ(f->curverecord, nullptr);
  EXPECT_EQ(folds, 2);
  // Each is freed with its own design.
}

}  // namespace

namespace {

TEST_F(CurveRebuild, AnOtherSideTooFinelyDrawnForItsCountFollowsTheFirstSidesPoints) {
  zfolddesign* d = design({foldtest::square(0, 0, 12), foldtest::square(0, 12, 12)});
  zfold* m = fold(d, d->facelist, d->facelist->next, 0, 12, 12, 12, 3.14159265f);
  m->kind = 1;
  // Six items: four points can never hold them.
  m->items = polyline({{0, 12}, {2, 12}, {4, 12}, {6, 12}, {8, 12}, {10, 12}, {12, 12}}, 2);
  zcurvefoldrec* r = newcurvefoldrec(1, true);
  const float ends[4] = {0, 12, 12, 12};
  for (int k = 0; k < 4; ++k) r->sections[0].ends[k] = r->other[0].ends[k] = ends[k];
  m->curverecord = r;
  r->sections[0].allocated = 4;
  r->sections[0].points = static_cast<zcurvepoint*>(std::calloc(5, sizeof(zcurvepoint)));
  for (int j = 0; j <= 4; ++j) {
    r->sections[0].points[j].x = 3.0f * static_cast<float>(j);
    r->sections[0].points[j].y = 12;
    r->sections[0].points[j].rule = 2;
  }
  r->other[0].wanted = 4;
  EXPECT_NO_THROW(curvefoldpoints(d, 2));
  ASSERT_EQ(r->other[0].allocated, 4);
  for (int j = 0; j <= 4; ++j) EXPECT_NEAR(r->other[0].points[j].x, 3.0f * static_cast<float>(j), 1e-4) << j;
  // A fold of kind 3 has no first side to follow: the count is a range fault.
  m->kind = 3;
  EXPECT_ANY_THROW(curvefoldpoints(d, 2));
}

}  // namespace
