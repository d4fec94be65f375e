// Gluing faces in the 3D view: the glue flap under the pointer, the glue as
// one undo step, the picks and flaps that glue nothing, and the flaps of a
// mirror copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/camera.h"
#include "3d/scene/designset.h"
#include "3d/scene/glueflaps.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "3d/scene/snap3d.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/refoldservices.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/mfg/loops.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

class GlueFlaps : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    isetcurrdocview(doc_, view_);
    saved_ = gstandins;
    gstandins = zrefoldstandins{};
    gstandins.solverprepare = [](zdoc_tag*, zfolddesign*) {};
    gstandins.solverfolddomains = [](zfolddesign*, int) { return 0; };
    gstandins.solverdesignsetup = [](zdoc_tag*, zfolddesign*) {};
    gstandins.computedesignpose = [](zdoc_tag*, zfolddesign*) {};
    gstandins.foldagainstfaces = [](zfold*) { return false; };
    gstandins.attachmate = [](zdoc_tag*, zfoldmate*) { return 0; };
    // The solver closes the flap: every fold of the selection's design
    // goes to 1 radian.
    gstandins.setfoldanglesdeg = [](zdoc_tag* doc, int, float, std::vector<zsavedangle>*) {
      for (zselnode3d* n = doc->foldmodel->foldselection; n != nullptr; n = n->next)
        for (zfold* f = n->design->foldlist; f != nullptr; f = f->masterlink) f->angle = 1.0f;
      return 1;
    };
  }
  void TearDown() override {
    gstandins = saved_;
    isetcurrdocview(nullptr, nullptr);
    RenderDocTest::TearDown();
  }
  // A flap: a square of the given size at (x, y) on the face.
  static zfoldmate* flap(zfolddesign* d, zfoldface* face, const char* name, int kind, float x, float y,
                         float size = 30) {
    zfoldmate* m = newfoldmate();
    std::strncpy(m->name, name, sizeof m->name - 1);
    m->kind = static_cast<int16_t>(kind);
    m->side = 1;
    m->face = face;
    m->design = d;
    m->point[0] = x + size / 2;
    m->point[1] = y + size / 2;
    m->shape = foldtest::square(x, y, size);
    zfoldmate** slot = &d->mates;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = m;
    return m;
  }
  void look() {
    window800();
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  // The window pixel of the middle of the flap as drawn.
  void pixel(const zfoldmate* m, int* px, int* py) {
    float pts[3 * 64];
    const int n = glueflappoints(m, pts, 64);
    ASSERT_GT(n, 2);
    float c[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < 3; ++i) c[i] += pts[3 * k + i] / static_cast<float>(n);
    z3dcamera cam = view_->camera;
    float fx = 0, fy = 0;
    project3dpoint(&cam, cam.view, c, &fx, &fy);
    *px = static_cast<int>(std::lround(fx));
    *py = static_cast<int>(std::lround(fy));
  }
  static zfoldface* lastface(zfolddesign* d) {
    zfoldface* f = d->facelist;
    while (f->next != nullptr) f = f->next;
    return f;
  }
  static zfold* lastfold(zfolddesign* d) {
    zfold* f = d->foldlist;
    while (f->masterlink != nullptr) f = f->masterlink;
    return f;
  }
  zrefoldstandins saved_;
};

TEST_F(GlueFlaps, APickedFlapGluesAsOneStepThatUndoesAndRedoes) {
  // Four panels and a glue flap: the flap's glue closes the ring on the
  // first panel.
  zfolddesign* d = tube({100, 100, 100, 100, 100}, 60, kPi);
  zfoldmate* m = flap(d, lastface(d), "glue", 0, 420, 15);
  m->fold = lastfold(d);
  zfoldmate* p = flap(d, d->facelist, "GLUE", 3, 20, 15);
  look();
  int x = 0, y = 0;
  pixel(m, &x, &y);
  ASSERT_EQ(iGlueFaces_impl(nullptr, x, y, 3.0f), 1);
  EXPECT_EQ(undorecords3d(doc_), 1);
  EXPECT_EQ(m->partner, p);
  EXPECT_NE(p->engaged, 0);
  EXPECT_FLOAT_EQ(d->foldlist->angle, 1.0f);
  // Glued already (where the flap is drawn now): 2 and no second step.
  pixel(m, &x, &y);
  EXPECT_EQ(iGlueFaces_impl(nullptr, x, y, 3.0f), 2);
  EXPECT_EQ(undorecords3d(doc_), 1);
  // Undo parts the pair and gives the angle back; redo glues again.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(m->engaged, 0);
  EXPECT_EQ(p->engaged, 0);
  EXPECT_EQ(m->partner, nullptr);
  EXPECT_FLOAT_EQ(d->foldlist->angle, kPi);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(m->partner, p);
  EXPECT_EQ(p->partner, m);
  EXPECT_FLOAT_EQ(d->foldlist->angle, 1.0f);
  clearmsg();
}

TEST_F(GlueFlaps, UndoSkipsFlapsThatAreGone) {
  zfolddesign* d = tube({100, 100, 100, 100, 100}, 60, kPi);
  zfoldmate* m = flap(d, lastface(d), "glue", 0, 420, 15);
  m->fold = lastfold(d);
  flap(d, d->facelist, "glue", 3, 20, 15);
  look();
  int x = 0, y = 0;
  pixel(m, &x, &y);
  ASSERT_EQ(iGlueFaces_impl(nullptr, x, y, 3.0f), 1);
  // The design's flaps are made again (as a rebuild of its faces would):
  // the step's flaps are stale and are passed over; the angle comes back.
  freematelist(&d->mates);
  flap(d, lastface(d), "glue", 0, 420, 15);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_FLOAT_EQ(d->foldlist->angle, kPi);
  EXPECT_EQ(d->mates->engaged, 0);
  clearmsg();
}

TEST_F(GlueFlaps, MissesBadInputAndLonelyFlapsGlueNothing) {
  zfolddesign* d = tube({100, 100}, 60, kPi);
  zfoldmate* lonely = flap(d, d->facelist, "alone", 0, 20, 15);
  look();
  int x = 0, y = 0;
  pixel(lonely, &x, &y);
  struct {
    int x, y;
    float tolerance;
  } misses[] = {{5, 5, 3.0f}, {-100000, 100000, 3.0f}, {x, y, 0.0f}, {x, y, -2.0f}, {x, y, std::nanf("")}};
  for (const auto& c : misses) EXPECT_EQ(iGlueFaces_impl(nullptr, c.x, c.y, c.tolerance), 0) << c.x << " " << c.tolerance;
  // No partner of that name: the mates' code, and no step is left.
  EXPECT_EQ(iGlueFaces_impl(nullptr, x, y, 3.0f), 3);
  EXPECT_EQ(undorecords3d(doc_), 0);
  EXPECT_EQ(state()->undoopen, 0);
  EXPECT_EQ(lonely->engaged, 0);
  // A flap of a hidden design is not picked.
  d->invisible = 1;
  float dist = 0;
  z3dcamera cam = view_->camera;
  EXPECT_EQ(pickglueflap(doc_, &cam, static_cast<float>(x), static_cast<float>(y), 3.0f, &dist), nullptr);
  EXPECT_EQ(dist, 1e10f);
  clearmsg();
}

TEST_F(GlueFlaps, TheFlapNearestTheEyeWinsSeenFromEitherSide) {
  zfolddesign* d = tube({100, 100}, 60, kPi);
  // Two flaps over one another on the same face: the one lifted to the
  // outside stands nearer the eye looking at the outside.
  zfoldmate* out = flap(d, d->facelist, "a", 0, 20, 15);
  zfoldmate* in = flap(d, d->facelist, "b", 0, 20, 15);
  in->side = 2;
  look();
  int x = 0, y = 0;
  pixel(out, &x, &y);
  z3dcamera cam = view_->camera;
  float dout = 0;
  zfoldmate* front = pickglueflap(doc_, &cam, static_cast<float>(x), static_cast<float>(y), 3.0f, &dout);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(dout, 0.0f);
  // Turned over, the other one is in front; a flap is picked from its back
  // as well.
  d->transform = kIdentity3d;
  for (int i : {1, 2, 4, 5}) d->transform.m[i] = 0;
  d->transform.m[0] = 1, d->transform.m[4] = -1, d->transform.m[8] = -1;
  float pts[3 * 64];
  const int n = glueflappoints(out, pts, 64);
  float c[3] = {0, 0, 0};
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) c[i] += pts[3 * k + i] / static_cast<float>(n);
  float fx = 0, fy = 0;
  project3dpoint(&cam, cam.view, c, &fx, &fy);
  zfoldmate* back = pickglueflap(doc_, &cam, fx, fy, 3.0f, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, front);
  EXPECT_TRUE((front == out && back == in) || (front == in && back == out));
}

TEST_F(GlueFlaps, AShownFlapSnapsAtItsPointEvenWithDesignSnappingOff) {
  zfolddesign* d = tube({100, 100}, 60, kPi);
  zfoldmate* m = flap(d, d->facelist, "glue", 0, 20, 15);
  look();
  float w[3];
  ASSERT_TRUE(glueflapsnappoint(m, w));
  z3dcamera cam = view_->camera;
  float fx = 0, fy = 0;
  project3dpoint(&cam, cam.view, w, &fx, &fy);
  const z3dsnapoptions kept = snapoptions3d();
  snapoptions3d().designs = 0;
  // Flaps not shown: nothing snaps.
  EXPECT_FALSE(snap3d(doc_, view_, fx + 2, fy, 6, kSnapEdgePoint, nullptr));
  state()->showmates = 1;
  z3dsnap c;
  ASSERT_TRUE(snap3d(doc_, view_, fx + 2, fy, 6, kSnapEdgePoint, &c));
  EXPECT_EQ(c.design, d);
  EXPECT_EQ(c.face, d->facelist);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.point[k], w[k], 1e-4f);
  // Inside the flap the pick distance is 0: it wins over the point's own.
  EXPECT_EQ(c.dist, 0.0f);
  snapoptions3d() = kept;
}

TEST(GlueFlapPoints, ArcsAreCutIntoPiecesOfTenUnitsAtMost) {
  zfolddesign* d = newfolddesign();
  zfoldface* f = newfoldface();
  d->facelist = f;
  d->reals3[1] = 2.0f;
  zfoldmate m;
  m.design = d;
  m.face = f;
  m.side = 2;
  // A full circle of radius 10: 63 units of arc in 7 pieces.
  const zcoord_tag centre{0, 0};
  m.shape = newcircle(&centre, 20.0f, 1);
  float pts[3 * 32];
  EXPECT_EQ(glueflappoints(&m, pts, 32), 7);
  for (int k = 0; k < 7; ++k) {
    EXPECT_NEAR(std::hypot(pts[3 * k], pts[3 * k + 1]), 10.0f, 1e-3f);
    // Lifted by half the caliper to the inside.
    EXPECT_NEAR(std::fabs(pts[3 * k + 2]), 1.0f, 1e-5f);
  }
  EXPECT_EQ(glueflappoints(&m, pts, 3), 3);
  idelitemlist_impl(&m.shape);
  d->facelist = nullptr;
  freefoldface(f);
  freefolddesign(d);
}

TEST_F(GlueFlaps, AMirrorCopysFlapsAreTheMirrorImageOfTheOriginals) {
  zfolddesign* d = carton();
  d->basefacep = d->facelist;
  d->baseface = 1;
  zfoldmate* m = flap(d, d->facelist->next, "glue", 0, 20, 5, 20);
  m->markers = foldtest::outline({{20, 5}, {40, 5}});
  look();
  toggle3ddesign(doc_, d);
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = -20;
  ASSERT_EQ(mirrorselection3d(doc_, 0), 1) << std::string(gwork->messagecode, 6);
  zfolddesign* c = d->next;
  ASSERT_NE(c, nullptr);
  zfoldmate* cm = c->mates;
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(cm->design, c);
  EXPECT_EQ(cm->face, c->facelist->next);
  EXPECT_FLOAT_EQ(cm->point[0], -30);
  EXPECT_FLOAT_EQ(cm->point[1], 15);
  // Its outline is mirrored and still turns counter-clockwise.
  EXPECT_NEAR(calcchainarea(cm->shape), calcchainarea(m->shape), 1e-3);
  EXPECT_GT(calcchainarea(cm->shape), 0);
  // Its outline and markers lie over x -40 .. -20, where the original's
  // lie over 20 .. 40.
  for (const zitem* list : {cm->shape, cm->markers}) {
    const auto [lo, hi] = itemsxrange(list);
    EXPECT_NEAR(lo, -40, 1e-4);
    EXPECT_NEAR(hi, -20, 1e-4);
  }
  // The flap's point stands on the mirror image of the original's, lifted
  // off the same side of the board, and a pick there finds the copy's.
  float p[3], q[3];
  ASSERT_TRUE(glueflapsnappoint(m, p));
  ASSERT_TRUE(glueflapsnappoint(cm, q));
  EXPECT_NEAR(q[0], -40 - p[0], 1e-3);
  EXPECT_NEAR(q[1], p[1], 1e-3);
  EXPECT_NEAR(q[2], p[2], 1e-3);
  int x = 0, y = 0;
  pixel(cm, &x, &y);
  z3dcamera cam = view_->camera;
  EXPECT_EQ(pickglueflap(doc_, &cam, static_cast<float>(x), static_cast<float>(y), 3.0f, nullptr), cm);
  clearmsg();
}

}  // namespace
