// 3D dimensions: lengths between points and edges, their offset axis and
// placement under the cursor, numbering kept across undo, selection,
// moving, deleting and the properties of a selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../renderfixture.h"
#include "3d/render/dims3d.h"
#include "3d/scene/projection.h"
#include "core/fold/contacts.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "core/model/work.h"

namespace {

class Dims3d : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    setcurview(view_);
    doc_->unitscale = 1.0f;
    tube({100, 60}, 40, 3.14159265f);  // something for the camera to fit
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  void TearDown() override {
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  void picks(std::initializer_list<float> a1, std::initializer_list<float> b1, std::initializer_list<float> a2,
             std::initializer_list<float> b2) {
    std::copy(a1.begin(), a1.end(), state()->pick1a);
    std::copy(b1.begin(), b1.end(), state()->pick1b);
    std::copy(a2.begin(), a2.end(), state()->pick2a);
    std::copy(b2.begin(), b2.end(), state()->pick2b);
  }
  // Two points: the first at p, the second d along x.
  void points(float x, float y, float z, float d) { picks({x, y, z}, {x, y, z}, {x + d, y, z}, {x + d, y, z}); }
  z3ddim* last() { return state()->dims3d.empty() ? nullptr : state()->dims3d.back(); }
  void pixel(const float p[3], int* x, int* y) {
    float w[2];
    project3dpointflip(&view_->camera, p, 0, w);
    *x = static_cast<int>(std::lround(w[0]));
    *y = static_cast<int>(std::lround(w[1]));
  }
  static float length(const z3ddim* d) {
    return std::hypot(d->end[0] - d->start[0], d->end[1] - d->start[1], d->end[2] - d->start[2]);
  }
  bool messageblank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }
};

TEST_F(Dims3d, TwoPointsAlongXMeasureOnTheYOffset) {
  points(0, 0, 0, 100);
  state()->dimpick1 = state()->dimpick2 = 1;
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 500, 200), 1);
  z3ddim* d = last();
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->value, 100.0f);
  EXPECT_NEAR(length(d), 100.0f, 1e-3);
  EXPECT_NEAR(d->end[0] - d->start[0], 100.0f, 1e-3);
  // The line is offset from the picks along y only.
  EXPECT_NEAR(d->start[0], 0.0f, 1e-3);
  EXPECT_NEAR(d->start[2], 0.0f, 1e-3);
  EXPECT_EQ(d->twoln, 0);
  EXPECT_EQ(d->number, 1);
  EXPECT_FLOAT_EQ(d->divfac, 0.5f);
  EXPECT_EQ(state()->dimpick1, 0);
  EXPECT_EQ(state()->dimpick2, 0);
  EXPECT_EQ(state()->dimmode, 0);
  // The extension lines start at the picked points.
  EXPECT_FLOAT_EQ(d->exts[0], 0.0f);
  EXPECT_FLOAT_EQ(d->exte[0], 100.0f);
  // Placed under the cursor: the line's middle projects near it in x, and
  // another cursor gives another offset, the same length.
  const float y1 = d->start[1];
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 500, 400), 1);
  EXPECT_NE(last()->start[1], y1);
  EXPECT_NEAR(length(last()), 100.0f, 1e-3);
  EXPECT_EQ(last()->number, 2);
  // The document's unit divides the value.
  doc_->unitscale = 25.4f;
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 500, 400), 1);
  EXPECT_NEAR(last()->value, 100.0f / 25.4f, 1e-4);
  EXPECT_TRUE(messageblank());
}

TEST_F(Dims3d, EdgesParallelAndSkew) {
  // Two parallel edges along y, 30 apart in x: 30 whatever the cursor.
  for (int cy : {100, 300, 500}) {
    picks({0, 0, 0}, {0, 50, 0}, {30, 0, 0}, {30, 50, 0});
    ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, cy), 1);
    EXPECT_NEAR(length(last()), 30.0f, 1e-3) << cy;
    EXPECT_EQ(last()->twoln, 2);
  }
  // Skew edges: one along x at height 0, one along y at height 7 - the
  // shortest distance between the lines, from (5, 0, 0) to (5, 0, 7).
  picks({0, 0, 0}, {10, 0, 0}, {5, -5, 7}, {5, 5, 7});
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  EXPECT_NEAR(length(last()), 7.0f, 1e-3);
  EXPECT_NEAR(last()->start[0], 5.0f, 1e-3);
  EXPECT_NEAR(last()->end[2], 7.0f, 1e-3);
  // An edge and a point.
  picks({0, 0, 0}, {0, 50, 0}, {12, 20, 0}, {12, 20, 0});
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  EXPECT_NEAR(length(last()), 12.0f, 1e-3);
  EXPECT_EQ(last()->twoln, 1);
  // A feature shorter than 0.1 is a point.
  picks({0, 0, 0}, {0.05f, 0, 0}, {40, 0, 0}, {40, 0, 0});
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  EXPECT_EQ(last()->twoln, 0);
  EXPECT_NEAR(length(last()), 40.0f, 1e-3);
}

TEST_F(Dims3d, PickedDirectionRefusesWhatItCannotMeasure) {
  const size_t before = state()->dims3d.size();
  state()->dimdirset = 1;
  state()->dimdir[0] = 1;
  // Parallel edges along x are not perpendicular to a direction along x.
  picks({0, 0, 0}, {50, 0, 0}, {0, 30, 0}, {50, 30, 0});
  EXPECT_EQ(imake3dDimension_impl(nullptr, 2, 400, 300), 0);
  // Skew edges never measure along a picked direction.
  picks({0, 0, 0}, {10, 0, 0}, {5, -5, 7}, {5, 5, 7});
  EXPECT_EQ(imake3dDimension_impl(nullptr, 2, 400, 300), 0);
  // Mode 1 ignores the direction.
  EXPECT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  // Points measured along the picked direction: only its share counts.
  state()->dimdir[0] = 0;
  state()->dimdir[1] = 1;
  picks({0, 0, 0}, {0, 0, 0}, {30, 40, 0}, {30, 40, 0});
  ASSERT_EQ(imake3dDimension_impl(nullptr, 2, 400, 300), 1);
  EXPECT_NEAR(last()->value, 40.0f, 1e-3);
  // Bad picks and modes: refused, nothing made.
  const size_t made = state()->dims3d.size();
  picks({NAN, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0});
  EXPECT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 0);
  points(0, 0, 0, 0);  // both picks at one point: nothing to measure
  EXPECT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 0);
  points(0, 0, 0, 100);
  EXPECT_EQ(imake3dDimension_impl(nullptr, 9, 400, 300), 0);
  EXPECT_EQ(imake3dDimension_impl(nullptr, 3, 400, 300), 0);  // moving with nothing selected
  EXPECT_EQ(state()->dims3d.size(), made);
  EXPECT_EQ(made, before + 2);
}

TEST_F(Dims3d, NumbersSurviveDeletionThroughUndo) {
  points(0, 0, 0, 100);
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  z3ddim* first = last();
  EXPECT_EQ(first->number, 1);
  EXPECT_EQ(toggledimselection(doc_, first), 1);
  EXPECT_EQ(state()->dimselection, 1);
  idelete3dDimensions_impl(doc_);
  EXPECT_TRUE(state()->dims3d.empty());
  EXPECT_TRUE(state()->dimsel.empty());  // never naming a record gone
  // The deleted one is held by its undo step: the next new one is 2.
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  EXPECT_EQ(last()->number, 2);
  // Undo the making, then the deletion: number 1 is back.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_TRUE(state()->dims3d.empty());
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(state()->dims3d.size(), 1u);
  EXPECT_EQ(last()->number, 1);
  // Redo both.
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_TRUE(state()->dims3d.empty());
  ASSERT_EQ(apply3dundo(1), 1);
  ASSERT_EQ(state()->dims3d.size(), 1u);
  EXPECT_EQ(last()->number, 2);
  // An empty selection deletes nothing and opens no undo step.
  z3dundostep* top = state()->undohead;
  idelete3dDimensions_impl(doc_);
  EXPECT_EQ(state()->undohead, top);
  EXPECT_EQ(state()->dims3d.size(), 1u);
}

TEST_F(Dims3d, SelectByPointAndWindowThenMove) {
  points(0, 0, 0, 100);
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  z3ddim* d = last();
  float a[3];
  dimanchor(d, a);
  int x, y;
  pixel(a, &x, &y);
  EXPECT_EQ(iSelect3DDimension_impl(nullptr, x, y, 3.0f), 1);
  EXPECT_EQ(iCanMove3dDim_impl(), 1);
  EXPECT_EQ(iSelect3DDimension_impl(nullptr, x, y, 3.0f), 2);
  EXPECT_EQ(iCanMove3dDim_impl(), 0);
  EXPECT_EQ(iSelect3DDimension_impl(nullptr, x + 400, y + 300, 3.0f), 0);
  // A drawn text is hit along its width, not only at its anchor.
  d->textwidth = 40.0f;
  d->size = 2.0f;
  std::memcpy(d->textpoint, a, sizeof a);
  const float along[3] = {a[0] + 15, a[1], a[2]};
  int ax, ay;
  pixel(along, &ax, &ay);
  EXPECT_EQ(dimensionatpoint(doc_, &view_->camera, static_cast<float>(ax), static_cast<float>(ay), 2.0f), d);
  d->textwidth = 0.0f;
  // The window selects by the anchor, corners in any order, and toggles.
  EXPECT_EQ(iSelectWindow3DDimension_impl(nullptr, x + 1, y + 1, x - 20, y - 20), 1);
  EXPECT_EQ(state()->dimsel.size(), 1u);
  EXPECT_EQ(iSelectWindow3DDimension_impl(nullptr, x + 2, y + 2, x + 20, y + 20), 0);

  // Moving the line: one undo step holds the old place.
  const float oldstart[3] = {d->start[0], d->start[1], d->start[2]};
  iStartMove3dDim_impl(doc_, 0);
  ASSERT_EQ(imake3dDimension_impl(nullptr, 3, 400, 120), 1);
  EXPECT_EQ(state()->dimmode, 5);
  iEndMove3dDim_impl(doc_);
  EXPECT_EQ(state()->dims3d.size(), 1u);
  EXPECT_NEAR(length(d), 100.0f, 1e-3);
  EXPECT_GT(std::fabs(d->start[1] - oldstart[1]), 0.5f);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(d->start[1], oldstart[1], 1e-4);
  EXPECT_EQ(iClear3DDimSel_impl(doc_), 1);
  EXPECT_TRUE(state()->dimsel.empty());
  EXPECT_EQ(state()->dimselection, 0);
}

TEST_F(Dims3d, PropertiesOfASelection) {
  points(0, 0, 0, 100);
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 200), 1);
  z3ddim* a = state()->dims3d[0];
  z3ddim* b = state()->dims3d[1];
  toggledimselection(doc_, a);
  toggledimselection(doc_, b);
  struct {
    float sa, sb;
    uint8_t same;
  } cases[] = {{2.5f, 2.504f, 1}, {2.5f, 2.51f, 0}};
  for (const auto& c : cases) {
    a->size = c.sa;
    b->size = c.sb;
    zdimrec3d r;
    iget3dDimProperties_impl(&r);
    EXPECT_EQ(r.same[1], c.same) << c.sb;
    EXPECT_FLOAT_EQ(r.size, c.sa);
    EXPECT_EQ(r.same[9], 1);
  }
  std::strcpy(b->text, "B");
  zdimrec3d r;
  iget3dDimProperties_impl(&r);
  EXPECT_EQ(r.same[9], 0);
  // Setting the flagged values changes every selected one, in one step.
  std::memset(&r, 0, sizeof r);
  r.same[3] = 1;
  r.ndec = 4;
  r.same[9] = 1;
  std::strcpy(r.text, "LEN");
  iset3dDimProperties_impl(&r);
  EXPECT_EQ(a->ndec, 4);
  EXPECT_STREQ(b->text, "LEN");
  EXPECT_FLOAT_EQ(b->size, 2.51f);  // not flagged: kept
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_STREQ(b->text, "B");
  // A text that fills the record without an end is cut at a whole
  // character.
  std::memset(r.text, 'x', sizeof r.text);
  r.text[130] = '\x81';
  r.text[131] = '\x41';
  iset3dDimProperties_impl(&r);
  EXPECT_EQ(std::strlen(b->text), 130u);
  EXPECT_EQ(b->textlen, 130);
  EXPECT_TRUE(messageblank()) << std::string(gwork->messagecode, 6);
}

TEST_F(Dims3d, PropertiesWithoutASelectionMakeNoStepAndAnUnknownFontIs20) {
  points(0, 0, 0, 100);
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 300), 1);
  const int steps = undorecords3d(doc_);
  zdimrec3d r;
  std::memset(&r, 0, sizeof r);
  r.same[0] = 1;
  std::strcpy(r.fontname, "NOSUCHFACE");
  std::strcpy(r.fontweight, "NOSUCHFONT");
  r.same[3] = 1;
  r.ndec = 5;
  iset3dDimProperties_impl(&r);
  EXPECT_EQ(undorecords3d(doc_), steps);
  z3ddim* d = last();
  EXPECT_NE(d->ndec, 5);
  toggledimselection(doc_, d);
  d->dimtyp = 7;
  iset3dDimProperties_impl(&r);
  EXPECT_EQ(undorecords3d(doc_), steps + 1);
  EXPECT_EQ(d->dimtyp, 20);
  EXPECT_EQ(d->ndec, 5);
  EXPECT_TRUE(messageblank());
}

// A contact segment between faces is picked like an edge: an end pick
// takes the nearest of its ends and middle, an edge pick its two ends.
TEST_F(Dims3d, PicksTakeAContactSegmentUnderTheCursor) {
  const float a[3] = {40, 20, 0}, b[3] = {120, 20, 0}, m[3] = {80, 20, 0}, q[3] = {60, 20, 0};
  int mx = 0, my = 0, qx = 0, qy = 0;
  pixel(m, &mx, &my);
  pixel(q, &qx, &qy);
  ASSERT_TRUE(mx > 0 && mx < 800 && my > 0 && my < 600);
  // Inside the panel, away from every edge of the design, nothing snaps.
  EXPECT_EQ(iset3dDimension_impl(nullptr, 1, mx, my + 1, 4.0f), 0);
  state()->contacts = newcontactseg(a, b, nullptr);
  ASSERT_EQ(iset3dDimension_impl(nullptr, 1, mx, my + 1, 4.0f), 1);
  EXPECT_EQ(state()->dimpick1, 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(state()->pick1a[k], m[k], 1e-2f) << k;
    EXPECT_NEAR(state()->pick1b[k], m[k], 1e-2f) << k;
  }
  ASSERT_EQ(iset3dDimension_impl(nullptr, 2, qx, qy + 1, 4.0f), 1);
  EXPECT_EQ(state()->dimpick2, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(state()->pick2a[k], a[k], 1e-3f) << k;
    EXPECT_NEAR(state()->pick2b[k], b[k], 1e-3f) << k;
  }
  freecontacts(&state()->contacts);
  EXPECT_TRUE(messageblank());
}

}  // namespace
