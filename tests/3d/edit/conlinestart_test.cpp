// Starting a 3D construction line: the edges of the face under the pointer
// become the candidates, nearest first; nothing under it changes nothing.
// Placing lines from the edge started on.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/edit/conlineplace.h"
#include "core/fold/conlines3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldservices.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/context.h"

namespace {

class ConLineStart : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    view_->camera.elevation = 1.5f;
    carton_ = tube({100, 60}, 40, 3.14159265f);
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  int start(float x, float y, float tol, int mode) {
    const float p[3] = {x, y, 0};
    float w[2];
    projectpoint3d(&view_->camera, p, w);
    return iStart3dConLine_impl(doc_, view_, nullptr, static_cast<int>(std::lround(w[0])),
                                static_cast<int>(std::lround(w[1])), tol, mode);
  }
  zfolddesign* carton_ = nullptr;
};

TEST_F(ConLineStart, EdgesOfTheFaceUnderThePointer) {
  EXPECT_EQ(start(50, 300, 8.0f, 1), 0);  // over nothing
  EXPECT_EQ(state()->conlinedata, nullptr);
  ASSERT_EQ(start(50, 1, 8.0f, 1), 1);
  z3dconlinetool* t = state()->conlinedata;
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->count, 1);
  EXPECT_EQ(t->chosen, -1);
  EXPECT_EQ(t->mode, 1);
  EXPECT_EQ(t->notmode2, 1);
  EXPECT_EQ(t->entries[0].face, carton_->facelist);
  EXPECT_NEAR(std::fabs(t->entries[0].direction[0]), 1.0f, 1e-3f);  // along the bottom edge
  // The edge's ends on the face, and its flat direction, for placing.
  EXPECT_NEAR(std::fabs(t->entries[0].edge[1][0] - t->entries[0].edge[0][0]), 100.0f, 1e-3f);
  EXPECT_NEAR(t->entries[0].edge[0][1], 0.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(t->entries[0].edgedir[0]), 1.0f, 1e-5f);
  // A miss later keeps the record as it was.
  EXPECT_EQ(start(50, 300, 8.0f, 2), 0);
  EXPECT_EQ(state()->conlinedata, t);
  EXPECT_EQ(t->mode, 1);
  ASSERT_EQ(start(50, 1, 8.0f, 2), 1);
  EXPECT_EQ(t->notmode2, 0);
  iClear3dConLine_impl(doc_);
}

// The start works on its own document and view whatever pair is current,
// and leaves the caller's pair current after it.
TEST_F(ConLineStart, AnswersForItsOwnDocumentAndPutsTheCurrentPairBack) {
  zdoc_tag other{};
  setcurdoc(&other);
  setcurview(nullptr);
  ASSERT_EQ(start(50, 1, 8.0f, 1), 1);
  EXPECT_GE(state()->conlinedata->count, 1);
  EXPECT_EQ(getcurdoc(), &other);
  EXPECT_EQ(getcurview(), nullptr);
  EXPECT_EQ(start(50, 300, 8.0f, 1), 0);
  EXPECT_EQ(getcurdoc(), &other);
  setcurdoc(doc_);
  setcurview(view_);
  iClear3dConLine_impl(doc_);
}

// Placing lines from the edge started on: preview and placement agree,
// lines parallel at a distance on either side or at an angle, each the
// start of the next, undone one by one; a panel line cuts its face.
class ConLinePlace : public ConLineStart {
 protected:
  void SetUp() override {
    ConLineStart::SetUp();
    started_ = start(50, 1, 8.0f, 1);
  }
  void TearDown() override {
    iClear3dConLine_impl(doc_);
    ConLineStart::TearDown();
  }
  static int count(const z3dconlinerec* l) {
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
  }
  z3dconlinetool* tool() { return state()->conlinedata; }
  int started_ = 0;
};

TEST_F(ConLinePlace, ParallelLinesPreviewPlaceAndChain) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  const z3dconlineentry e = t->entries[0];
  // The line 10 off the edge: on the face, (dy, -dx) · value from the edge.
  iSet3dConLine_impl(doc_, view_, nullptr, 10.0f, 1);
  EXPECT_EQ(count(state()->conlines[0]), 0);
  EXPECT_EQ(t->previewing, 1);
  const float off[2] = {e.edgedir[1] * 10.0f, -e.edgedir[0] * 10.0f};
  EXPECT_NEAR(t->start[0], e.edge[0][0] + off[0], 1e-4f);
  EXPECT_NEAR(t->start[1], e.edge[0][1] + off[1], 1e-4f);
  const float previewed[3] = {t->end3d[0], t->end3d[1], t->end3d[2]};
  iSet3dConLine_impl(doc_, view_, nullptr, 10.0f, 0);
  ASSERT_EQ(count(state()->conlines[0]), 1);
  const z3dconlinerec* l = state()->conlines[0];
  EXPECT_EQ(l->face, e.face);
  EXPECT_EQ(l->facenumber, 1);
  EXPECT_NEAR(l->flatend[0], e.edge[1][0] + off[0], 1e-4f);
  EXPECT_NEAR(l->flatend[1], e.edge[1][1] + off[1], 1e-4f);
  EXPECT_EQ(t->previewing, 0);
  // Half a caliper in front of the face, towards the eye; the same as the
  // preview showed.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(t->end3d[k], previewed[k], 1e-4f);
  float flat[3], n[3];
  const float lift = carton_->reals3[1] * 0.5f;
  const zpt3 on = xformflatpt(l->flatend[0], l->flatend[1], e.face->facetransform);
  flat[0] = on.x, flat[1] = on.y, flat[2] = on.z;
  for (int k = 0; k < 3; ++k) n[k] = (t->end3d[k] - flat[k]) / lift;
  EXPECT_NEAR(n[0] * e.normal[0] + n[1] * e.normal[1] + n[2] * e.normal[2], 1.0f, 1e-3f);
  // The next line starts where the last ended; the other side with the
  // tool's negative mark.
  EXPECT_NEAR(t->entries[0].start2d[0], l->flatend[0], 1e-4f);
  t->negative = 1;
  iSet3dConLine_impl(doc_, view_, nullptr, 10.0f, 0);
  ASSERT_EQ(count(state()->conlines[0]), 2);
  EXPECT_NEAR(state()->conlines[0]->next->flatstart[1], e.edge[0][1] - off[1], 1e-4f);
  // Undo takes the lines out one by one.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(count(state()->conlines[0]), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(count(state()->conlines[0]), 0);
  EXPECT_TRUE(msgok());
}

// The view turned round since the line was started: the line is lifted
// towards the eye as it is now, not as it was.
TEST_F(ConLinePlace, TheLineStaysInFrontOfTheFaceAfterTheViewTurned) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  z3dconlineentry& e = t->entries[0];
  for (float sign : {1.0f, -1.0f}) {
    for (float& v : e.normal) v = -v;
    iSet3dConLine_impl(doc_, view_, nullptr, 10.0f, 1);
    const zpt3 on = xformflatpt(t->end[0], t->end[1], e.face->facetransform);
    const float* eye = view_->camera.eye;
    const float lifted[3] = {t->end3d[0] - on.x, t->end3d[1] - on.y, t->end3d[2] - on.z};
    const float towards = lifted[0] * (eye[0] - on.x) + lifted[1] * (eye[1] - on.y) + lifted[2] * (eye[2] - on.z);
    EXPECT_GT(towards, 0.0f) << sign;
    EXPECT_NEAR(std::hypot(lifted[0], lifted[1], lifted[2]), carton_->reals3[1] * 0.5f, 1e-4f) << sign;
  }
}

TEST_F(ConLinePlace, AngleLinesRunFromTheStartPoint) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  z3dconlineentry& e = t->entries[0];
  e.anglemode = 1;
  const float from[2] = {e.start2d[0], e.start2d[1]};
  // Straight along the edge, a kind 1 line 100 long.
  iSet3dConLine_impl(doc_, view_, nullptr, 0.0f, 0);
  ASSERT_EQ(count(state()->conlines[0]), 1);
  const z3dconlinerec* l = state()->conlines[0];
  EXPECT_NEAR(l->flatstart[0], from[0], 1e-4f);
  EXPECT_NEAR(std::hypot(l->flatend[0] - from[0], l->flatend[1] - from[1]), 100.0f, 1e-3f);
  EXPECT_NEAR(l->flatend[1] - from[1], 100.0f * e.edgedir[1], 1e-3f);
  // Square to it: across the edge, from where the last line ended.
  iSet3dConLine_impl(doc_, view_, nullptr, 1.5707964f, 0);
  ASSERT_EQ(count(state()->conlines[0]), 2);
  const z3dconlinerec* m = l->next;
  EXPECT_NEAR(m->flatstart[0], l->flatend[0], 1e-4f);
  const float dx = m->flatend[0] - m->flatstart[0], dy = m->flatend[1] - m->flatstart[1];
  EXPECT_NEAR(std::fabs(dx * e.edgedir[0] + dy * e.edgedir[1]), 0.0f, 1e-3f);
}

TEST_F(ConLinePlace, APanelLineCutsItsFace) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  const z3dconlineentry e = t->entries[0];
  // 30 into the 100 x 40 panel (the inside is on the edge's left).
  const bool leftisin = e.edgedir[0] > 0.0f;
  t->negative = static_cast<int16_t>(leftisin ? 1 : 0);
  const float before = std::fabs(calcchainarea(e.face->outlineitems));
  iSet3dLine_impl(doc_, view_, nullptr, 30.0f, 100.0f, 2, 5);
  // The line cut the face and went with the cut.
  EXPECT_EQ(count(state()->conlines[1]), 0);
  const float after = std::fabs(calcchainarea(carton_->facelist->outlineitems));
  EXPECT_NEAR(before, 4000.0f, 0.5f);
  EXPECT_NEAR(after, 3000.0f, 0.5f);
  EXPECT_EQ(view_->fitstate, 0);
  // Placing the line and the cut are one step: one undo gives the whole
  // face back and no line (there was none before); redo cuts again.
  ASSERT_EQ(undorecords3d(doc_), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(carton_->facelist->outlineitems)), 4000.0f, 0.5f);
  EXPECT_EQ(count(state()->conlines[1]), 0);
  EXPECT_EQ(undorecords3d(doc_), 0);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(carton_->facelist->outlineitems)), 3000.0f, 0.5f);
  EXPECT_EQ(count(state()->conlines[1]), 0);
}

// A panel line that cuts nothing stays placed; its one step takes it out.
TEST_F(ConLinePlace, APanelLineLeftOverIsOneStepToo) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  const z3dconlineentry e = t->entries[0];
  t->negative = static_cast<int16_t>(e.edgedir[0] > 0.0f ? 1 : 0);
  // 10 long, from the edge into the panel and ending inside it.
  t->entries[0].anglemode = 1;
  iSet3dLine_impl(doc_, view_, nullptr, 1.5707964f, 10.0f, 2, 5);
  ASSERT_EQ(count(state()->conlines[1]), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(carton_->facelist->outlineitems)), 4000.0f, 0.5f);
  ASSERT_EQ(undorecords3d(doc_), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(count(state()->conlines[1]), 0);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(count(state()->conlines[1]), 1);
}

// A panel line and its cut undo and redo as one step among other edits of
// the view, in any order: a construction line, a fold turned before the
// cut and one turned after it. The lines always name the faces the design
// holds at the time.
TEST_F(ConLinePlace, PanelLineStepsUndoAndRedoAmongOtherEdits) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  const z3dconlineentry e = t->entries[0];
  const int16_t inward = static_cast<int16_t>(e.edgedir[0] > 0.0f ? 1 : 0);
  const auto area = [&] { return std::fabs(calcchainarea(carton_->facelist->outlineitems)); };
  const auto foldangle = [&] { return carton_->foldlist->angle; };
  const auto facesheld = [&] {
    for (const z3dconlinerec* list : state()->conlines)
      for (const z3dconlinerec* l = list; l != nullptr; l = l->next) {
        bool found = false;
        for (const zfoldface* f = carton_->facelist; f != nullptr; f = f->next) found = found || f == l->face;
        if (!found) return false;
      }
    return true;
  };
  const auto turn = [&](float angle) {
    open3dundo(doc_);
    recordfold(open3dundostep(doc_), carton_, carton_->foldlist);
    setfoldangleundo(doc_, view_, carton_, carton_->foldlist, angle, false);
    trim3dundo(doc_);
  };
  ASSERT_NE(carton_->foldlist, nullptr);
  const float flat = foldangle();
  // 1: a fold turned. 2: a panel line left over (10 in from the edge,
  // square to it). 3: a construction line. 4: a panel line 30 in, cutting
  // the face. 5: the fold turned again.
  turn(2.0f);
  t->negative = inward;
  t->entries[0].anglemode = 1;
  iSet3dLine_impl(doc_, view_, nullptr, 1.5707964f, 10.0f, 2, 5);
  iSet3dConLine_impl(doc_, view_, nullptr, 0.0f, 0);
  t->entries[0].anglemode = 0;
  t->negative = inward;
  iSet3dLine_impl(doc_, view_, nullptr, 30.0f, 100.0f, 2, 5);
  turn(1.0f);
  ASSERT_EQ(undorecords3d(doc_), 5);
  // What each step count leaves: the face's area, placed panel lines,
  // construction lines and the fold's angle.
  struct Stand {
    float area;
    int panel, con;
    float angle;
  };
  const Stand at[6] = {{4000, 0, 0, flat}, {4000, 0, 0, 2.0f}, {4000, 1, 0, 2.0f},
                       {4000, 1, 1, 2.0f}, {3000, 1, 1, 2.0f}, {3000, 1, 1, 1.0f}};
  int done = 5;
  const auto check = [&](const char* how) {
    SCOPED_TRACE(::testing::Message() << how << " to " << done);
    EXPECT_NEAR(area(), at[done].area, 0.5f);
    EXPECT_EQ(count(state()->conlines[1]), at[done].panel);
    EXPECT_EQ(count(state()->conlines[0]), at[done].con);
    EXPECT_NEAR(foldangle(), at[done].angle, 1e-4f);
    EXPECT_TRUE(facesheld());
  };
  check("made");
  // Back and forth across every step, then all the way down and up.
  const int moves[] = {0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  for (int m : moves) {
    ASSERT_EQ(apply3dundo(m), 1);
    done += m == 0 ? -1 : 1;
    check(m == 0 ? "undo" : "redo");
  }
  EXPECT_EQ(done, 5);
  // Undone below the cut, a new edit lets the steps ahead go; what is left
  // still undoes.
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  done = 3;
  check("undo");
  turn(2.5f);
  EXPECT_EQ(apply3dundo(1), 0);
  EXPECT_NEAR(foldangle(), 2.5f, 1e-4f);
  ASSERT_EQ(apply3dundo(0), 1);
  check("undo");
  while (done > 0) {
    ASSERT_EQ(apply3dundo(0), 1);
    --done;
    check("undo");
  }
}

// Animation frames and the change records name the design's folds and
// faces by pointer too: across a cut undone and redone they name those the
// design holds, also once a new edit has let the cut's step go.
TEST_F(ConLinePlace, FramesNameTheDesignsFoldsAcrossACutUndone) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  const int16_t inward = static_cast<int16_t>(t->entries[0].edgedir[0] > 0.0f ? 1 : 0);
  ASSERT_NE(carton_->foldlist, nullptr);
  z3danimation* anim = newanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  // The third is the edits pending since the current frame: applying or
  // dropping them after the cut is undone must touch the design's own folds.
  z3dchange* frames[3] = {newchange(), newchange(), newchange()};
  anim->ahead = frames[0];
  state()->changeundo = frames[1];
  ASSERT_EQ(state()->pending, nullptr);
  state()->pending = frames[2];
  for (z3dchange* r : frames) {
    r->folds = newchangefold();
    r->folds->fold = carton_->foldlist;
    r->folds->design = carton_;
    r->curves = new z3dchangecurve;
    r->curves->face = carton_->facelist;
    r->curves->design = carton_;
  }
  const auto held = [&] {
    for (const z3dchange* r : frames) {
      bool fold = false, face = false;
      for (const zfold* f = carton_->foldlist; f != nullptr; f = f->masterlink) fold = fold || f == r->folds->fold;
      for (const zfoldface* f = carton_->facelist; f != nullptr; f = f->next) face = face || f == r->curves->face;
      if (!fold || !face) return false;
    }
    return true;
  };
  const auto area = [&] { return std::fabs(calcchainarea(carton_->facelist->outlineitems)); };
  t->entries[0].anglemode = 0;
  t->negative = inward;
  iSet3dLine_impl(doc_, view_, nullptr, 30.0f, 100.0f, 2, 5);
  ASSERT_NEAR(area(), 3000.0f, 0.5f);
  EXPECT_TRUE(held());
  for (int m : {0, 1, 0}) {
    ASSERT_EQ(apply3dundo(m), 1);
    EXPECT_TRUE(held()) << (m == 0 ? "undo" : "redo");
  }
  EXPECT_NEAR(area(), 4000.0f, 0.5f);
  open3dundo(doc_);
  recordfold(open3dundostep(doc_), carton_, carton_->foldlist);
  setfoldangleundo(doc_, view_, carton_, carton_->foldlist, 2.0f, false);
  trim3dundo(doc_);
  EXPECT_EQ(apply3dundo(1), 0);
  EXPECT_TRUE(held());
  ASSERT_EQ(state()->pending, frames[2]);
  refreshchange(state()->pending);
  EXPECT_FLOAT_EQ(frames[2]->folds->values[0], frames[2]->folds->fold->angle);
}

// The marked faces and the construction-line, panel and copy-panel tools'
// picks name the faces the design holds across a cut undone and redone: clearing the marks later releases
// the design's own faces.
TEST_F(ConLinePlace, MarkedFacesAndToolPicksFollowACutUndone) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  const int16_t inward = static_cast<int16_t>(t->entries[0].edgedir[0] > 0.0f ? 1 : 0);
  ASSERT_NE(carton_->foldlist, nullptr);
  zfoldface* second = carton_->facelist->next;
  ASSERT_NE(second, nullptr);
  state()->bendselection.push_back({carton_->facelist, carton_, 7});
  zcopypanel* c = new zcopypanel();
  state()->copypaneldata = c;
  c->design = c->targetdesign = carton_;
  c->panel = second;
  c->faces = {second};
  c->hinge = carton_->foldlist;
  c->folds = {carton_->foldlist};
  c->target = carton_->facelist;
  c->state = 2;
  if (state()->paneldata == nullptr) state()->paneldata = new zpaneltool{};
  zpaneltool* p = state()->paneldata;
  p->design = p->edges[0].design = p->sides[0].edge.design = carton_;
  p->face = p->edges[0].face = p->sides[0].edge.face = second;
  p->existingfold = carton_->foldlist;
  const auto mine = [&](const zfoldface* face) {
    for (const zfoldface* f = carton_->facelist; f != nullptr; f = f->next)
      if (f == face) return true;
    return false;
  };
  const auto held = [&] {
    bool fold = false;
    for (const zfold* f = carton_->foldlist; f != nullptr; f = f->masterlink) fold = fold || f == c->hinge;
    return state()->bendselection.size() == 1 && mine(state()->bendselection[0].face) && fold &&
           c->folds[0] == c->hinge && mine(c->panel) && c->faces[0] == c->panel && mine(c->target) && c->state == 2 && mine(p->face) && p->edges[0].face == p->face &&
           p->sides[0].edge.face == p->face && p->existingfold == c->hinge && mine(t->entries[0].face);
  };
  t->entries[0].anglemode = 0;
  t->negative = inward;
  iSet3dLine_impl(doc_, view_, nullptr, 30.0f, 100.0f, 2, 5);
  ASSERT_NEAR(std::fabs(calcchainarea(carton_->facelist->outlineitems)), 3000.0f, 0.5f);
  for (int m : {0, 1, 0}) {
    ASSERT_EQ(apply3dundo(m), 1);
    EXPECT_TRUE(held()) << (m == 0 ? "undo" : "redo");
  }
  // A new edit lets the cut's step go; the marks still clear cleanly.
  open3dundo(doc_);
  recordfold(open3dundostep(doc_), carton_, carton_->foldlist);
  setfoldangleundo(doc_, view_, carton_, carton_->foldlist, 2.0f, false);
  trim3dundo(doc_);
  EXPECT_EQ(apply3dundo(1), 0);
  EXPECT_TRUE(held());
  iClearSelectBend_impl(doc_);
  EXPECT_TRUE(state()->bendselection.empty());
  freecopypaneldata(state());
  iClearPanelData_impl(doc_, 1);
}

// The line through the started edge reaches past the face both ways and
// meets the face's side edges and the construction lines of that face only,
// in order along it; the edge it lies along is no crossing.
TEST_F(ConLinePlace, TheEdgeLineMeetsTheSidesAndTheLinesOfItsFace) {
  ASSERT_EQ(started_, 1);
  z3dconlinetool* t = tool();
  const z3dconlineentry& e = t->entries[0];
  ASSERT_EQ(e.face, carton_->facelist);
  const auto conline = [&](zfoldface* f, float sx, float sy, float ex, float ey) {
    auto* l = new z3dconlinerec();
    l->design = carton_;
    l->face = f;
    l->flatstart[0] = sx, l->flatstart[1] = sy, l->flatend[0] = ex, l->flatend[1] = ey;
    l->next = state()->conlines[1];
    state()->conlines[1] = l;
    return l;
  };
  const z3dconlinerec* across = conline(e.face, 50, -5, 50, 30);
  conline(e.face, 10, 10, 90, 10);                 // beside the edge, never meeting it
  conline(carton_->facelist->next, 130, -5, 130, 30);  // on the other panel
  zitem* line = nullptr;
  std::vector<zconlinecrossing> hits;
  ASSERT_EQ(placeconlinehit(doc_, t, &line, &hits), 3);
  ASSERT_NE(line, nullptr);
  zcoord_tag a, b;
  itemstartpt(line, &a);
  itemendpt(line, &b);
  EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 100.0f + 2 * 140.0f, 1e-3f);  // 100 x 40: 140 each way
  idelitemlist_impl(&line);
  // Along the edge's own direction: its start, the line across, its end.
  const float xs[3] = {e.edge[0][0], 50.0f, e.edge[1][0]};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(hits[k].point[0], xs[k], 1e-3f) << k;
    EXPECT_NEAR(hits[k].point[1], 0.0f, 1e-3f) << k;
    EXPECT_NEAR(hits[k].along, 140.0f + std::fabs(xs[k] - e.edge[0][0]), 1e-3f) << k;
    EXPECT_EQ(hits[k].conline == nullptr, hits[k].item != nullptr) << k;
  }
  EXPECT_EQ(hits[1].conline, across);
  // Nothing started: nothing found, nothing made.
  EXPECT_EQ(placeconlinehit(doc_, nullptr, &line, &hits), 0);
  EXPECT_EQ(line, nullptr);
  EXPECT_TRUE(hits.empty());
  EXPECT_TRUE(msgok());
}

TEST_F(ConLinePlace, NothingStartedOrNoNumberPlacesNothing) {
  iSet3dConLine_impl(doc_, view_, nullptr, std::nanf(""), 0);
  iSet3dLine_impl(doc_, view_, nullptr, 5.0f, std::nanf(""), 0, 0);
  EXPECT_EQ(count(state()->conlines[0]) + count(state()->conlines[1]), 0);
  iClear3dConLine_impl(doc_);
  ASSERT_EQ(state()->conlinedata, nullptr);
  iSet3dConLine_impl(doc_, view_, nullptr, 5.0f, 0);
  iSet3dLine_impl(doc_, view_, nullptr, 5.0f, 10.0f, 0, 0);
  EXPECT_EQ(count(state()->conlines[0]) + count(state()->conlines[1]), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
