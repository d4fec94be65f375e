// The 3D state of a document, its designs, faces and folds, the camera,
// the 3D helpers, the pools and the display data of designs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/fold/camera3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/displaydata.h"
#include "core/fold/helpers3d.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/pencolours.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

using FoldState = FoldDocTest;

TEST_F(FoldState, ANewStateHasThreeLightsAnEmptyExtentAndNoDesigns) {
  const z3dstate* s = state();
  EXPECT_EQ(s->lightcount, 3);
  const float az[3] = {30, 210, 30}, el[3] = {30, 30, -70};
  const uint32_t col[3] = {0xE6E6E6u, 0xAAAAAAu, 0x8C8C8Cu};
  for (int i = 0; i < 3; ++i) {
    // The state holds light angles in radians. They are turned back to degrees here so the table
    // above stays readable.
    EXPECT_NEAR(s->lightazimuth[i] * 180 / kPi, az[i], 1e-4) << i;
    EXPECT_NEAR(s->lightelevation[i] * 180 / kPi, el[i], 1e-4) << i;
    EXPECT_EQ(s->lightcolour[i], col[i]) << i;
  }
  EXPECT_EQ(s->ambientcolour, 0xC8C8C8u);
  for (int i = 0; i < 3; ++i) {
    // The empty extent is inside out, with the three minima at 1e11 and the three maxima at -1e11.
    // The first point added then lowers the one and raises the other, with no special case for an
    // empty box.
    EXPECT_EQ(s->sceneextent[i], 1e11f);
    EXPECT_EQ(s->sceneextent[i + 3], -1e11f);
  }
  EXPECT_EQ(s->designlist, nullptr);
  EXPECT_EQ(s->thickflag, 1);
  EXPECT_EQ(s->showinvisible, 1);
  EXPECT_EQ(s->graphflag, 1);
  // Printed textures start at the coarsest of the levels 1 to 4.
  EXPECT_EQ(s->graphicres, 1);
  // This pins the exact float for 210 degrees, where the loop above allows a difference of 1e-4
  // degrees.
  EXPECT_EQ(s->lightazimuth[1], 3.6651917f);
  EXPECT_EQ(s->tolerance, -1.0f);
  EXPECT_EQ(s->farlimit, 50000.0f);
  // New 3D dimensions start in the built-in stroke font.
  EXPECT_STREQ(s->dimfont, "Korvid");
  EXPECT_STREQ(s->dimfontw, "");
  EXPECT_EQ(s->dimtype, 20);
  EXPECT_FLOAT_EQ(s->dimsize, 4.572f);
  EXPECT_EQ(s->dimformat, 'D');
  EXPECT_EQ(s->dimndec, 3);
}

TEST_F(FoldState, ANewDesignGetsItsStartingValues) {
  zfolddesign* d = newfolddesign();
  EXPECT_EQ(d->outside.diffuse, 0xA9E6FEu);
  // 0xFE * 0.3 = 76.2, 0xE6 * 0.3 = 69, 0xA9 * 0.3 = 50.7: truncated.
  EXPECT_EQ(d->outside.ambient, (50u << 16) | (69u << 8) | 76u);
  EXPECT_EQ(d->outside.specular, 0u);
  EXPECT_EQ(d->inside.diffuse, d->outside.diffuse);
  EXPECT_EQ(d->flagword, -1);
  EXPECT_EQ(d->value2, 2);
  // A new design stands unmoved: the nine rotation and three translation values are those of the
  // identity.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d->transform.m[i], kIdentity3d.m[i]);
  freefolddesign(d);
  zfoldmaterial m;
  setmaterialfromcolour(&m, 0x808080u, 50.0f);
  // The third argument acts as a percentage: 50 percent of 255 is 127.5, truncated to 0x7F in each
  // channel. The ambient part is 0x80 * 0.3 = 38.4, truncated to 0x26.
  EXPECT_EQ(m.specular, 0x7F7F7Fu);
  EXPECT_EQ(m.ambient, 0x262626u);
}

TEST_F(FoldState, ListsNumbersAndTheOneFaceFold) {
  zfolddesign* a = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* b = design({foldtest::square(0, 0, 5)});
  zfoldface* f1 = a->facelist;
  zfoldface* f2 = f1->next;
  fold(a, f1, f2, 10, 0, 10, 10, kPi / 2);
  // A fold with no second face is the case excludeonefacefolds has to pick out below.
  zfold* lone = fold(a, f1, nullptr, 0, 0, 10, 0, kPi);
  EXPECT_EQ(getdesignnumber(doc_, a), 1);
  EXPECT_EQ(getdesignnumber(doc_, b), 2);
  // Numbers count from 1, which leaves 0 free to mean that the design or face is not in the list
  // asked about.
  EXPECT_EQ(getdesignnumber(doc_, nullptr), 0);
  EXPECT_EQ(getfacenumber(a, f2), 2);
  // f2 belongs to design a, so looking it up in b finds nothing.
  EXPECT_EQ(getfacenumber(b, f2), 0);
  countfoldsfaces(a);
  EXPECT_EQ(a->nfolds, 2);
  EXPECT_EQ(a->nfaces, 2);
  // The working chain is a second linking of the same fold records, through working. It starts at
  // the head of foldlist and here reaches the lone fold next.
  EXPECT_EQ(a->workingfolds, a->foldlist);
  EXPECT_EQ(a->foldlist->working, lone);
  excludeonefacefolds(a);
  EXPECT_EQ(a->foldlist->excluded, 0);
  EXPECT_EQ(lone->excluded, 1);
  // The first face unlinked makes the second the head.
  EXPECT_EQ(unlinkface(f1, &a->facelist), 1);
  EXPECT_EQ(a->facelist, f2);
  // A face that is no longer in the list gives 0 and leaves the head as it was.
  EXPECT_EQ(unlinkface(f1, &a->facelist), 0);
  // Unlinking takes the face out of the design's list, so from here on the test has to release it
  // itself.
  freefoldface(f1);
  // Both folds still point at the face just freed. The pointers are cleared before the document
  // and its designs are taken down.
  lone->firstface = nullptr;
  a->foldlist->firstface = nullptr;
}

TEST_F(FoldState, ReleasedCopiesFreeEachDesignOnceAndKeepSharedSections) {
  // The pools are shared by the whole process, so the counts are compared with their values at the
  // start and not with zero.
  const int32_t designs = livefolddesigns(), faces = livefoldfaces();
  zitemtree* shared = newnamedtreenode("D1");
  shared->firstnum = shared->lastnum = 10;
  zfolddesign* master = newfolddesign();
  // A master names itself in masterp and a copy names its master. All three designs share one
  // section tree, so freeing a design must not by itself free the tree.
  master->masterp = master;
  master->facesection = shared;
  master->facelist = newfoldface();
  zfolddesign* copy = newfolddesign();
  copy->masterp = master;
  copy->facesection = shared;
  copy->facelist = newfoldface();
  zfolddesign* other = newfolddesign();
  other->masterp = other;
  other->facesection = shared;
  // A list of a master and two of its copies: each freed once, the sections
  // deleted with the last of them.
  master->next = copy;
  zcomparelist list{master};
  // The document's design still uses the sections: they stay.
  appenddesign(state(), other);
  iDelCompareDesigns_impl(&list, 1);
  EXPECT_EQ(list.designs, nullptr);
  // The design left over is other, which the document holds. The faces are all back, since other
  // has none.
  EXPECT_EQ(livefolddesigns(), designs + 1);
  EXPECT_EQ(livefoldfaces(), faces);
  // Reading the number through other checks that the shared tree still has its contents.
  EXPECT_EQ(other->facesection->firstnum, 10);
  // Now the last user goes: the sections with it.
  state()->designlist = nullptr;
  // The design was taken off the document's list first, so it now has a single holder and is not
  // released a second time with the document.
  list.designs = other;
  iDelCompareDesigns_impl(&list, 1);
  EXPECT_EQ(livefolddesigns(), designs);
  EXPECT_TRUE(msgok());
}

// Colours stored only as CMYK go through the ink calibration, as every
// other colour of the design does.
TEST_F(FoldState, CmykMaterialsFollowTheCalibration) {
  const float cases[][4] = {{0, 0, 0, 0}, {10, 0, 0, 5}, {0, 100, 100, 0}, {40, 20, 60, 10}};
  for (const auto& c : cases) {
    zcolourrec colour{};
    for (int i = 0; i < 4; ++i) colour.cmyk[i] = c[i];
    colourfromcmyk(&colour);
    // The expected value comes straight from the ink conversion, so a separate formula for
    // materials would fail here as soon as the two differ.
    EXPECT_EQ(colour.base, static_cast<uint32_t>(iconvcmykrgb_impl(c[0], c[1], c[2], c[3]))) << c[0] << " " << c[1];
    EXPECT_EQ(colour.ambient & 0xFFu, static_cast<uint32_t>((colour.base & 0xFFu) * 0.3));
  }
}

TEST_F(FoldState, FlutePitches) {
  zfolddesign* d = newfolddesign();
  d->layerpitches = {8.0f, 3.5f};
  setflutepitch(d);
  // With several layers the pitch in use is 8.0, which is both the first and the largest of the
  // two.
  EXPECT_FLOAT_EQ(d->flutepitch, 8.0f);
  // k = 7: 56 is 16 pitches of 3.5 exactly and scores 0.014, below every
  // other k (k = 4 comes next with 0.0236); the pitches fit L = 56.
  EXPECT_FLOAT_EQ(flutecommonpitch(d), 56.0f);
  EXPECT_FLOAT_EQ(d->firstpitch, 8.0f);
  EXPECT_FLOAT_EQ(d->lastpitch, 3.5f);
  // Without layer pitches the value comes from the design's other fields: 4.0 in reals3[1] with
  // the two-letter code gives 6.0.
  d->layerpitches.clear();
  d->reals3[1] = 4.0f;
  std::snprintf(d->flutecode, sizeof d->flutecode, "%s", "BC");
  setflutepitch(d);
  EXPECT_FLOAT_EQ(d->flutepitch, 6.0f);
  // The board's flute layers replace what an earlier board left.
  d->board.nmediums = 2;
  d->board.flutes[0].pitch = 8.0f;
  d->board.flutes[1].pitch = 3.5f;
  setboardflutepitches(d);
  EXPECT_EQ(d->layerpitches.size(), 2u);
  // The derived pitches are refreshed by the same call: 8.0 replaces the 6.0 left from above
  // without a further setflutepitch.
  EXPECT_FLOAT_EQ(d->flutepitch, 8.0f);
  EXPECT_FLOAT_EQ(d->lastpitch, 3.5f);
  freefolddesign(d);
}

// ---- camera

class Camera : public FoldDocTest {
 protected:
  void SetUp() override {
    // The base class has to run first, because design() and state() work on the document it sets
    // up.
    FoldDocTest::SetUp();
    // One flat 30 x 40 design: diagonal 50, D = 70. The scene box of the
    // state, which the renderer keeps for itself, plays no part.
    design({foldtest::outline({{0, 0}, {30, 0}, {30, 40}, {0, 40}})});
    // This box is ten times the size of the design, with a diagonal of 500. If the distance were
    // taken from it, D would come out as 700 instead of 70.
    float e[6] = {0, 0, 0, 300, 400, 0};
    for (int i = 0; i < 6; ++i) state()->sceneextent[i] = e[i];
    cam_ = z3dcamera{};
  }
  z3dcamera cam_{};
};

TEST_F(Camera, TheDistanceFollowsThePerspectiveLaw) {
  EXPECT_NEAR(scenedistance(doc_), 70.0f, 1e-4);
  const struct {
    float r, ratio;
  } cases[] = {{0.0f, 10.0f}, {0.5f, 1.0f}, {1.0f, 0.6f}};
  for (const auto& c : cases) {
    // Each case starts from an unset camera, because a distance left by the case before would also
    // carry over into the view angle.
    cam_ = z3dcamera{};
    setperspective3d(doc_, &cam_, 1, c.r);
    EXPECT_NEAR(cam_.distance / 70.0f, c.ratio, 0.01f) << c.r;
    float back = -1;
    EXPECT_TRUE(getperspective3d(doc_, &cam_, &back));
    // Reading the perspective must give back the value that was set, so the law has to be
    // invertible at both ends as well as in the middle.
    EXPECT_NEAR(back, c.r, 1e-3) << c.r;
  }
}

TEST_F(Camera, ViewAnglesAreClampedByThePerspectiveValue) {
  cam_.viewangle = 1.2f;
  setperspective3d(doc_, &cam_, 1, 0.5f);
  // The limit depends on the perspective value: 1.2 is cut to pi/6, or 30 degrees, at 0.5, and to
  // 0.82 at 0.6.
  EXPECT_NEAR(cam_.viewangle, 0.5235988f, 1e-6);
  // The angle in use has to follow the clamped angle, or the view would be drawn with the old one.
  EXPECT_EQ(cam_.viewangleinuse, cam_.viewangle);
  cam_ = z3dcamera{};
  cam_.viewangle = 1.2f;
  setperspective3d(doc_, &cam_, 1, 0.6f);
  EXPECT_NEAR(cam_.viewangle, 0.82f, 1e-6);
  // A changed distance keeps the width seen at the target.
  cam_ = z3dcamera{};
  cam_.distance = 140.0f;
  cam_.viewangle = 0.2f;
  setperspective3d(doc_, &cam_, 1, 0.6f);
  EXPECT_LT(cam_.distance, 70.0f);
  // Half the width seen is tan(angle / 2) * distance, here tan(0.1) * 140 = 14.05. With the
  // distance below 70 the angle has to grow from 0.2 to more than 0.396 to show the same width.
  EXPECT_NEAR(std::tan(cam_.viewangle / 2) * cam_.distance, std::tan(0.1) * 140.0, 1e-2);
}

TEST_F(Camera, SettingThePerspectiveAsksEveryAnimationToFitItsFramesAgain) {
  z3danimation* a = newanimation(doc_, 0);
  z3danimation* b = newanimation(doc_, 1);
  a->viewstate = 1;
  b->viewstate = 3;
  // The call resets every animation whatever its viewstate was, even with the perspective flag
  // clear.
  setperspective3d(doc_, &cam_, 0, 0.0f);
  EXPECT_EQ(a->viewstate, 0);
  EXPECT_EQ(b->viewstate, 0);
}

TEST_F(Camera, AClearFlagKeepsASetDistanceAndPlacesTheEye) {
  cam_.distance = 123.0f;
  cam_.azimuth = 0.0f;
  cam_.elevation = 0.0f;
  cam_.target[1] = 5.0f;
  setperspective3d(doc_, &cam_, 0, 0.0f);
  // The scene alone would give 70, so 123 shows that a distance already set wins when the flag is
  // clear.
  EXPECT_EQ(cam_.distance, 123.0f);
  EXPECT_EQ(cam_.perspective, 0);
  // Azimuth 0 looks along +y: the eye stands behind the target in y.
  EXPECT_NEAR(cam_.eye[1], 5.0f - 123.0f, 1e-3);
  // The target maps onto the depth axis at the distance.
  const zpt3 v = xformpt3d({0, 5, 0}, cam_.view);
  // In view coordinates y is the depth. The eye is at y = -118 and the target at y = 5, so the
  // target lies 123 deep and at zero in x and z.
  EXPECT_NEAR(v.x, 0, 1e-3);
  EXPECT_NEAR(v.y, 123.0f, 1e-3);
  EXPECT_NEAR(v.z, 0, 1e-3);
  // An unset camera takes D.
  cam_ = z3dcamera{};
  setperspective3d(doc_, &cam_, 0, 0.0f);
  EXPECT_NEAR(cam_.distance, 70.0f, 1e-4);
}

TEST_F(Camera, TheExportsReachTheCameraOfTheView) {
  // The view is a zeroed C record, so its camera starts unset. It is released with std::free to
  // match calloc.
  zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  setperspective(doc_, view, 1, 1.0f);
  char on = 0;
  float r = 0;
  igetperspective_impl(doc_, view, &on, &r);
  EXPECT_EQ(on, 1);
  EXPECT_NEAR(r, 1.0f, 1e-3);
  // The first update starts again from the middle value before fitting the
  // design into the window: whatever value the view held, it ends alike.
  zview_tag* other = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  setperspective(doc_, other, 1, 0.1f);
  iinitialupdate3D_impl(doc_, view, 100, 100);
  iinitialupdate3D_impl(doc_, other, 100, 100);
  igetperspective_impl(doc_, view, &on, &r);
  EXPECT_EQ(on, 1);
  EXPECT_GT(view->camera.distance, 0);
  // The two views held 1.0 and 0.1 before the update, so equal distances show that nothing of the
  // old value remains.
  EXPECT_NEAR(view->camera.distance, other->camera.distance, 1e-3);
  EXPECT_TRUE(msgok());
  std::free(other);
  std::free(view);
}

TEST(CameraHelpers, AxisAndAngleOfRotations) {
  float axis[3] = {}, point[3] = {7, 7, 7};
  // The identity has no axis of its own: x is returned as a default and the point is left alone,
  // which the starting sevens make visible.
  EXPECT_EQ(matrixtoaxisangle(kIdentity3d, axis, point), 0.0f);
  EXPECT_EQ(axis[0], 1.0f);
  EXPECT_EQ(axis[1], 0.0f);
  EXPECT_EQ(point[0], 7.0f);
  const zmatrix3d half = {{-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0}};
  // At a half turn the sine is zero, so the axis cannot be read from the differences of opposite
  // matrix elements. Either direction along z is right, hence the fabs below.
  EXPECT_NEAR(matrixtoaxisangle(half, axis, point), kPi, 1e-5);
  EXPECT_NEAR(std::fabs(axis[2]), 1.0f, 1e-6);
  // A quarter turn about z through (1, 0, 0): translation (1, -1, 0).
  const zmatrix3d quarter = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 1, -1, 0}};
  // The same turn may come as -pi/2 about -z.
  EXPECT_NEAR(matrixtoaxisangle(quarter, axis, point) * axis[2], kPi / 2, 1e-5);
  // The point returned is one the turn leaves in place: (1, 0) turns to (0, 1), and adding (1, -1)
  // brings it back to (1, 0).
  EXPECT_NEAR(point[0], 1.0f, 1e-5);
  EXPECT_NEAR(point[1], 0.0f, 1e-5);
  const float p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {2, 0, 0}, p4[3] = {1, 1, 0};
  float n[3];
  // Three points on one line span no plane, which is reported as 0. For the next call the edges
  // (1, 0, 0) and (1, 1, 0) have the cross product (0, 0, 1), of length 1.
  EXPECT_EQ(normal3pts(p1, p2, p3, n), 0.0f);
  EXPECT_NEAR(normal3pts(p1, p2, p4, n), 1.0f, 1e-6);
  EXPECT_NEAR(n[2], 1.0f, 1e-6);
}

TEST(CameraHelpers, VertexExtents) {
  float pts[6] = {0, 0, 0, 2, 4, 4};
  zvertexblock b{2, pts, {}, 0, nullptr};
  zvertexrecord r{0, nullptr, &b, {}, 0, nullptr};
  vertexextent(&r);
  EXPECT_FLOAT_EQ(r.centre[0], 1.0f);
  EXPECT_FLOAT_EQ(r.centre[2], 2.0f);
  // The box measures 2 x 4 x 4, its diagonal is 6, and the radius is half of that.
  EXPECT_FLOAT_EQ(r.radius, 3.0f);
}

// ---- helpers

TEST(Helpers3d, PointsBoxesAndAngles) {
  // The tolerance applies to each axis by itself: these points are 0.0069 apart, yet no axis
  // differs by 0.005. A difference of 0.005 on one axis is already too much.
  EXPECT_TRUE(samepoint3d({0, 0, 0}, {0.004f, -0.004f, 0.004f}));
  EXPECT_FALSE(samepoint3d({0, 0, 0}, {0, 0.005f, 0}));
  // Rounding can push a cosine just past 1, where std::acos gives NaN. The argument is held to the
  // range -1 to 1 instead.
  EXPECT_EQ(safeacos(1.0000001f), 0.0f);
  EXPECT_NEAR(safeacos(-2.0f), kPi, 1e-6);
  // This variant keeps the angle above zero, returning 1e-5 where the plain one gives 0.
  EXPECT_EQ(safeacosmin(1.0f), 1e-5f);
  float box[6];
  initbox3d(box);
  extendbox3d({1, 2, 3}, box);
  // One point added to an empty box has to become both its minimum and its maximum.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(box[i], box[i + 3]);
  // A rigid transform and its inverse.
  const zmatrix3d t = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 5, -2, 3}};
  const zpt3 p{1.5f, -2.0f, 7.0f};
  // The rotation is a quarter turn about y, which is not its own inverse, so an inverse that undid
  // the translation alone would fail.
  const zpt3 back = invxformpt3d(xformpt3d(p, t), t);
  EXPECT_NEAR(back.x, p.x, 1e-5);
  EXPECT_NEAR(back.y, p.y, 1e-5);
  EXPECT_NEAR(back.z, p.z, 1e-5);
  // The point moves 2 along the first direction and 3 along the second: x is 1 + 2 and z is 1 + 3.
  const zpt3 q = pointplus2({1, 1, 1}, {1, 0, 0}, {0, 0, 1}, 2, 3);
  EXPECT_EQ(q.x, 3.0f);
  EXPECT_EQ(q.z, 4.0f);
  EXPECT_NEAR(dist3d({0, 0, 0}, {2, 3, 6}), 7.0f, 1e-6);
}

// ---- pools and display data

TEST(FoldPools, RecordsComeBackClearedAndCountsReturn) {
  const int32_t before = livefoldfaces();
  std::vector<zfoldface*> taken;
  for (int i = 0; i < 1000; ++i) {
    taken.push_back(newfoldface());
    // The fields are dirtied so that a record handed out again with old contents shows up below.
    taken.back()->kind = 7;
    taken.back()->reached = 3;
  }
  EXPECT_EQ(livefoldfaces(), before + 1000);
  for (zfoldface* f : taken) freefoldface(f);
  EXPECT_EQ(livefoldfaces(), before);
  zfoldface* again = newfoldface();
  EXPECT_EQ(again->kind, 0);
  EXPECT_EQ(again->reached, 0);
  // A reused face is more than zeroed: this field has to be set back to its starting value of 1.
  EXPECT_EQ(again->outlinevalue, 1);
  freefoldface(again);
}

TEST(FoldPools, VertexRecordsFreeTheirPointsAndBlocks) {
  const int32_t before = livevertexrecords();
  zvertexrecord* list = nullptr;
  for (int i = 0; i < 3; ++i) {
    zvertexrecord* r = newvertexrecord();
    // The record owns its points and its chain of blocks, and each block owns its points. They
    // come from malloc, as the pool releases them.
    r->points = static_cast<float*>(std::malloc(12));
    zvertexblock* b = newvertexblock();
    b->points = static_cast<float*>(std::malloc(24));
    r->blocks = b;
    r->next = list;
    list = r;
  }
  EXPECT_EQ(livevertexrecords(), before + 3);
  freevertexrecords(&list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(livevertexrecords(), before);
  zvertexrecord* again = newvertexrecord();
  // A reused record must not carry the pointers freed with its earlier life, or they would be
  // freed twice.
  EXPECT_EQ(again->points, nullptr);
  EXPECT_EQ(again->blocks, nullptr);
  freevertexrecord(again);
}

TEST(FoldPools, AMeshReleasedTwiceIsOnTheFreeListOnce) {
  zfacemesh* m = newfacemesh();
  m->triangles = static_cast<int32_t*>(std::malloc(12));
  // The count is taken while the mesh is in use, so exactly one more is expected after the two
  // releases.
  const int32_t before = facemeshesonfree();
  freefacemesh(m);
  freefacemesh(m);
  EXPECT_EQ(facemeshesonfree(), before + 1);
  EXPECT_EQ(m->triangles, nullptr);
  zfacemesh* again = newfacemesh();
  // The mesh released last is handed out first, with its pool mark cleared again.
  EXPECT_EQ(again, m);
  EXPECT_EQ(again->inpool, 0);
  freefacemesh(again);
}

using DisplayData = FoldDocTest;

TEST_F(DisplayData, ASharedPoseBufferOutlivesItsOwnerAndIsFreedOnceWithTheLastUser) {
  zfolddesign* master = design({});
  zfolddesign* copy = design({});
  master->masterp = master;
  copy->masterp = master;
  zposebuffers* r = newposebuffers();
  // Three kinds of link meet here: owner names the design answering for the record, ownedposes
  // keeps it on the master, and posebuffers marks each design that uses it.
  r->owner = master;
  r->sets[0].first = static_cast<float*>(std::malloc(16));
  master->ownedposes = r;
  master->posebuffers = r;
  copy->posebuffers = r;
  const int32_t before = posebuffersonfree();
  leaveposebuffers(doc_, master, false);
  EXPECT_EQ(master->posebuffers, nullptr);
  // The copy still uses the record, so ownership passes to it. The master keeps its ownedposes
  // link until the record is really released.
  EXPECT_EQ(r->owner, copy);
  EXPECT_EQ(master->ownedposes, r);
  EXPECT_EQ(posebuffersonfree(), before);
  leaveposebuffers(doc_, copy, false);
  EXPECT_EQ(copy->posebuffers, nullptr);
  // With the last user gone the master's link has to be cleared too, or it would point into the
  // free list.
  EXPECT_EQ(master->ownedposes, nullptr);
  EXPECT_EQ(posebuffersonfree(), before + 1);
  EXPECT_EQ(r->sets[0].first, nullptr);
  // Releasing it again changes nothing.
  releaseposebuffersrecord(r);
  EXPECT_EQ(posebuffersonfree(), before + 1);
}

TEST_F(DisplayData, ADesignGivenAsVerticesLetsItsSolidsBuffersGo) {
  static int released = 0;
  // The counter is static so the release function can reach it without a capture, and it is reset
  // in case the test is repeated in one run.
  released = 0;
  zfolddesign* d = design({});
  state()->scene.models.emplace_back();
  d->model = 1;
  zvertexrecord own{};
  d->vertexdata = &own;
  int held = 0;
  // The address of held merely serves as something non-null to release; the callback does not look
  // at it.
  state()->scene.models.back().render.data = &held;
  state()->scene.models.back().render.release = [](void*) { ++released; };
  releasedesignfaces(doc_, d);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(state()->scene.models.back().render.data, nullptr);
  // So does the rebuild of the whole document's display data.
  state()->scene.models.back().render.data = &held;
  rebuildall3d(doc_, false);
  EXPECT_EQ(released, 2);
  // The vertex record lives on the stack, so the design has to let go of it before it is freed.
  d->vertexdata = nullptr;
}

TEST_F(DisplayData, ClearingSelectionsUnselectsTheDesigns) {
  zfolddesign* a = design({});
  a->selected = 1;
  const int32_t nodes = liveselnodes();
  zselnode3d* n = newselnode();
  n->design = a;
  // The chained node hangs off the first one, so clearing has to release it too for the node count
  // to return to its start.
  n->chain = newselnode();
  state()->designselection = n;
  state()->foldselection = newselnode();
  state()->foldselection->second = a;
  iClear3DDesignSel_impl(doc_);
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_EQ(a->selected, 0);
  // The mode tells the two kinds of clearing apart: 0 after designs, 1 after folds.
  EXPECT_EQ(lastunselectmode(), 0);
  iClearFoldSel_impl(doc_);
  EXPECT_EQ(lastunselectmode(), 1);
  EXPECT_EQ(state()->foldselection, nullptr);
  EXPECT_EQ(liveselnodes(), nodes);
  EXPECT_TRUE(msgok());
  // The drag picture this document holds shows the old selection and goes;
  // one it does not hold stays.
  for (const int16_t held : {2, 1}) {
    state()->dragoverlay = held;
    iClear3DDesignSel_impl(doc_);
    // A value of 2 is the overlay this document holds and drops to 0; a value of 1 is left
    // unchanged.
    EXPECT_EQ(state()->dragoverlay, held == 2 ? 0 : 1) << held;
  }
}

TEST_F(DisplayData, ReleasedDesignsGiveTheirNodesAndMeshesBack) {
  state()->thickflag = 0;
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 1.0f);
  makeref(doc_, d, d->facelist, 0);
  d->facelist->curnode = nullptr;  // a node of the list no face uses now
  // With curnode cleared and the fold at another angle, the next makeref for this face adds a
  // second node instead of taking up the first.
  f->angle = 2.0f;
  makeref(doc_, d, d->facelist, 0);
  makeref(doc_, d, d->facelist->next, 0);
  const int32_t meshes = facemeshesonfree(), nodes = facenodesonfree();
  // The design leaves the document's list before it is freed, so the document no longer refers to
  // it.
  state()->designlist = nullptr;
  freedesignlist(&d, 0);
  EXPECT_EQ(facemeshesonfree(), meshes + 2);
  // The first face has two nodes and the second has one. The node without a face using it must
  // come back as well, so all three are counted.
  EXPECT_EQ(facenodesonfree(), nodes + 3);
}

TEST_F(DisplayData, NthFoldCountsFromOne) {
  zfolddesign* d = design({foldtest::square(0, 0, 1), foldtest::square(1, 0, 1)});
  zfold* a = fold(d, d->facelist, d->facelist->next, 1, 0, 1, 1, kPi);
  zfold* b = fold(d, d->facelist, d->facelist->next, 0, 0, 1, 0, kPi);
  // Both 0 and a number past the end give null, so a caller can pass either without checking the
  // count first.
  EXPECT_EQ(nthfold(d->workingfolds, 0), nullptr);
  EXPECT_EQ(nthfold(d->workingfolds, 1), a);
  EXPECT_EQ(nthfold(d->workingfolds, 2), b);
  EXPECT_EQ(nthfold(d->workingfolds, 3), nullptr);
}

}  // namespace
