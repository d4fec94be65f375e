// Panel update: faces cut along the construction lines placed on them, the
// lines that cut kept by the undo step, and the step taken back and done
// again.
#include "3d/edit/panelupdate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/edit/conlineselect.h"
#include "core/fold/conlines3d.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/measure3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/selqueries.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

class PanelUpdate : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    setcurdoc(doc_);
  }
  // A placed line on the face, in the panel tool's list.
  z3dconlinerec* place(zfolddesign* d, zfoldface* f, float x1, float y1, float x2, float y2) {
    auto* l = new z3dconlinerec;
    l->design = d;
    l->face = f;
    l->facenumber = d != nullptr ? static_cast<int16_t>(getfacenumber(d, f)) : 0;
    l->flatstart[0] = x1;
    l->flatstart[1] = y1;
    l->flatend[0] = x2;
    l->flatend[1] = y2;
    z3dconlinerec** end = &state()->conlines[1];
    while (*end != nullptr) end = &(*end)->next;
    *end = l;
    return l;
  }
  int placedcount() {
    int n = 0;
    for (const z3dconlinerec* l = state()->conlines[1]; l != nullptr; l = l->next) ++n;
    return n;
  }
  static float area(const zfoldface* f) { return std::fabs(calcchainarea(f->outlineitems)); }
};

TEST_F(PanelUpdate, NoLinesMakeNoStep) {
  tube({100}, 50, kPi);
  const int before = undorecords3d(doc_);
  EXPECT_EQ(iUpdatePanel_impl(doc_), 0);
  EXPECT_EQ(undorecords3d(doc_), before);
  EXPECT_EQ(iUpdatePanel_impl(nullptr), 0);
}

TEST_F(PanelUpdate, EdgeToEdgeLineCutsOffTheSmallerSideUndoably) {
  zfolddesign* d = tube({100, 60}, 50, kPi);
  zfoldface* f = d->facelist;
  ASSERT_NEAR(area(f), 5000, 0.5f);
  const int before = undorecords3d(doc_);
  place(d, f, 70, 0, 70, 50);
  EXPECT_EQ(iUpdatePanel_impl(doc_), 1);
  clearmsg();
  f = d->facelist;
  EXPECT_NEAR(area(f), 3500, 0.5f);
  EXPECT_EQ(placedcount(), 0);
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  // The faces and folds come back on undo, with the line; redo cuts again.
  // The floor shadow of the cut face goes with it.
  state()->shadowgrid = new zshadowgrid{};
  ASSERT_EQ(apply3dundo(0), 1);
  clearmsg();
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_NEAR(area(d->facelist), 5000, 0.5f);
  EXPECT_EQ(d->nfaces, 2);
  EXPECT_EQ(d->nfolds, 1);
  ASSERT_NE(d->foldlist, nullptr);
  EXPECT_EQ(d->foldlist->firstface, d->facelist);
  EXPECT_EQ(d->foldlist->secondface, d->facelist->next);
  ASSERT_EQ(placedcount(), 1);
  EXPECT_EQ(state()->conlines[1]->face, d->facelist);
  ASSERT_EQ(apply3dundo(1), 1);
  clearmsg();
  EXPECT_NEAR(area(d->facelist), 3500, 0.5f);
  EXPECT_EQ(placedcount(), 0);
}

TEST_F(PanelUpdate, LineInsideTheFaceIsLeftOver) {
  zfolddesign* d = tube({100}, 50, kPi);
  z3dconlinerec* l = place(d, d->facelist, 20, 20, 30, 20);
  EXPECT_EQ(iUpdatePanel_impl(doc_), 2);
  clearmsg();
  EXPECT_NEAR(area(d->facelist), 5000, 0.5f);
  ASSERT_EQ(placedcount(), 1);
  EXPECT_EQ(state()->conlines[1], l);
}

// Lines of no length or with points that are not numbers cut nothing and
// stay placed.
TEST_F(PanelUpdate, DegenerateLinesStayPlaced) {
  zfolddesign* d = tube({100}, 50, kPi);
  place(d, d->facelist, 0, 20, 0, 20);
  place(d, d->facelist, std::nanf(""), 0, 50, 50);
  place(d, nullptr, 0, 0, 10, 10);
  EXPECT_EQ(iUpdatePanel_impl(doc_), 2);
  clearmsg();
  EXPECT_NEAR(area(d->facelist), 5000, 0.5f);
  EXPECT_EQ(placedcount(), 3);
}

TEST_F(PanelUpdate, LinesOnTwoFacesCutEachAndOneStays) {
  zfolddesign* d = tube({100, 60}, 50, kPi);
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  z3dconlinerec* cutting = place(d, a, 0, 10, 100, 10);  // a cuts off its bottom 10
  z3dconlinerec* inside = place(d, b, 110, 20, 120, 20);  // inside b: left over
  // Both selected: the line that cut leaves the selection with the list.
  ASSERT_EQ(selectconline(doc_, cutting, 0), 1);
  ASSERT_EQ(selectconline(doc_, inside, 0), 1);
  EXPECT_EQ(iUpdatePanel_impl(doc_), 3);
  clearmsg();
  EXPECT_NEAR(area(d->facelist), 4000, 0.5f);
  EXPECT_NEAR(area(d->facelist->next), 3000, 0.5f);
  EXPECT_EQ(placedcount(), 1);
  EXPECT_FALSE(conlineselected(doc_, cutting));
  EXPECT_TRUE(conlineselected(doc_, inside));
}

// The face cut itself: a closed chain inside becomes a hole, an open chain
// that does not reach the outline is handed back.
TEST_F(PanelUpdate, ClosedChainInsideBecomesAHole) {
  zfolddesign* d = tube({100}, 50, kPi);
  zfoldface* f = d->facelist;
  zitem* lines = nullptr;
  const zcoord_tag p[4] = {{40, 20}, {50, 20}, {50, 30}, {40, 30}};
  for (int k = 0; k < 4; ++k) iadditemtolist_impl(&lines, &p[k], &p[(k + 1) % 4]);
  const zcoord_tag q[2] = {{10, 10}, {20, 10}};
  iadditemtolist_impl(&lines, &q[0], &q[1]);
  const int holes = countloops(f->loops);
  EXPECT_TRUE(cutfacebylines(doc_, d, f, &lines));
  EXPECT_EQ(countloops(f->loops), holes + 1);
  EXPECT_NEAR(area(f), 5000, 0.5f);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->next, nullptr);
  idelitemlist_impl(&lines);
  // Nothing to cut with.
  EXPECT_FALSE(cutfacebylines(doc_, d, f, &lines));
}

// A closed chain starting inside the outline or on it is a loop of the
// face; one starting beyond it joins the outline's items.
TEST_F(PanelUpdate, ClosedChainsByWhereTheyStart) {
  struct row {
    zcoord_tag p[3];
    int newloops;
    int newoutlineitems;
  };
  const row rows[] = {
      {{{40, 20}, {50, 30}, {30, 30}}, 1, 0},   // inside
      {{{40, 0}, {50, 10}, {30, 10}}, 1, 0},    // on the bottom edge
      {{{40, -20}, {50, -10}, {30, -10}}, 0, 3},  // below the face
  };
  for (const row& r : rows) {
    zfolddesign* d = tube({100}, 50, kPi);
    zfoldface* f = d->facelist;
    zitem* lines = nullptr;
    for (int k = 0; k < 3; ++k) iadditemtolist_impl(&lines, &r.p[k], &r.p[(k + 1) % 3]);
    const int loops = countloops(f->loops);
    int items = 0;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) ++items;
    EXPECT_TRUE(cutfacebylines(doc_, d, f, &lines)) << r.p[0].y;
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(countloops(f->loops), loops + r.newloops) << r.p[0].y;
    int after = 0;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) ++after;
    EXPECT_EQ(after, items + r.newoutlineitems) << r.p[0].y;
    clearmsg();
  }
}

// A snapshot keeps what the design's faces and folds were.
TEST_F(PanelUpdate, SnapshotCopiesFacesAndFolds) {
  zfolddesign* d = tube({30, 40, 50}, 20, kPi / 2);
  d->basefacep = d->facelist->next;
  zdesignsnapshot* s = makedesignsnapshot(d);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->baseface, 2);
  int faces = 0, folds = 0;
  for (const zfoldface* f = s->faces; f != nullptr; f = f->next) ++faces;
  for (const zfold* f = s->folds; f != nullptr; f = f->masterlink) {
    ++folds;
    EXPECT_NE(f->firstface, nullptr);
    bool own = false;
    for (const zfoldface* g = s->faces; g != nullptr; g = g->next) own = own || g == f->firstface;
    EXPECT_TRUE(own);
  }
  EXPECT_EQ(faces, 3);
  EXPECT_EQ(folds, 2);
  EXPECT_NE(s->faces->outlineitems, d->facelist->outlineitems);
  EXPECT_NEAR(area(s->faces), 600, 0.5f);
  delete s;
  EXPECT_EQ(makedesignsnapshot(nullptr), nullptr);
}

}  // namespace
