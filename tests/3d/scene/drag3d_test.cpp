// The move tool's drag: distances along the axis in whole steps or free,
// never past the axis length; the rotate drag; the axis lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../renderfixture.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/projection.h"
#include "core/fold/camera3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/toolrecords.h"

namespace {

constexpr float kPi = 3.14159265f;

class Drag3d : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    drag3d() = z3ddrag{};
  }
  void TearDown() override {
    drag3d() = z3ddrag{};
    RenderDocTest::TearDown();
  }
  void pixel(float x, float y, float z, float* px, float* py) {
    const float p[3] = {x, y, z};
    float out[2];
    project3dpointflip(&view_->camera, p, 0, out);
    *px = out[0];
    *py = out[1];
  }
  // The cursor a number of pixels along the x axis's image from x = at.
  void along(float at, float pixels, float* x, float* y) {
    float ax, ay, bx, by;
    pixel(at, 0, 0, &ax, &ay);
    pixel(at + 1, 0, 0, &bx, &by);
    const float l = std::hypot(bx - ax, by - ay);
    *x = ax + (bx - ax) / l * pixels;
    *y = ay + (by - ay) / l * pixels;
  }
};

TEST_F(Drag3d, StepsFreeDistancesAndTheAxisLength) {
  const float none[3] = {0, 0, 0};
  EXPECT_EQ(dragdistance(doc_, view_, 400, 300, 1, 10, 5, 0, none), 0.0f);  // no designs
  zfolddesign* d = tube({20}, 20, kPi);
  shiftdesign(doc_, d, 0, 150, 0);  // well away from the axis: nothing to snap to
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  state()->axisvec[0] = 1;
  state()->axisvec[1] = state()->axisvec[2] = 0;
  float x, y;
  along(20, 3, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 10, 5, 7, none), 20.0f, 1e-4);
  EXPECT_EQ(drag3d().dragmode, 1);
  EXPECT_EQ(drag3d().dragvalue, 7);
  along(20, 8, &x, &y);
  float ax, ay, bx, by;
  pixel(20, 0, 0, &ax, &ay);
  pixel(21, 0, 0, &bx, &by);
  const float perunit = std::hypot(bx - ax, by - ay);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 10, 5, 0, none), 20 + 8 / perunit, 0.02f);
  // Without a step the distance is free; a far drag stops at the axis length.
  drag3d().axislength = 50;
  along(0, 3000, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 0, 5, 0, none), 50.0f, 1e-4);
  along(0, -3000, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 0, 5, 0, none), -50.0f, 1e-4);
  // Offsets or points that are not numbers: no distance.
  const float bad[3] = {std::nanf(""), 0, 0};
  EXPECT_EQ(dragdistance(doc_, view_, x, y, 1, 0, 5, 0, bad), 0.0f);
  EXPECT_EQ(dragdistance(doc_, view_, std::nanf(""), y, 1, 0, 5, 0, none), 0.0f);
}

// A drag while the stretch tool is set up: distances count from the
// stretch's base length; in the angle mode the angle steps by 5 degrees and
// the side the drag started to stays.
TEST_F(Drag3d, StretchDragsFromTheBaseLengthAndInAngleSteps) {
  const float none[3] = {0, 0, 0};
  zfolddesign* d = tube({20}, 20, kPi);
  shiftdesign(doc_, d, 0, 150, 0);
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  state()->axisvec[0] = 1;
  state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->stretchdata = new zstretch{};
  zstretchset* st = state()->stretchdata->set = new zstretchset{};
  st->offsetbase = 4;
  st->lengthfactor = 100;
  float x, y;
  // Free: the distance on the axis plus the base.
  along(13, 0, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 0, 0, 5, 0, none), 17.0f, 0.05f);
  EXPECT_NEAR(drag3d().dragdist, 17.0f, 0.05f);
  // Stepped: 16 from the base (at 12 on the axis) within the tolerance.
  along(12, 2, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 0, 8, 5, 0, none), 16.0f, 1e-3);
  EXPECT_NEAR(st->angle, std::atan2(16.0f, 100.0f), 1e-5);
  // Angle mode: the drag starts on the negative side, and its angle (taken
  // positive on that side) steps to 5 degrees, 100 tan(5 deg) short of the
  // base ...
  st->stretchmode = 1;
  const float five = 5 * 0.01745329f;
  const float at = -100 * std::tan(five) - 4;
  along(at, 2, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 0, 1, 5, 0, none), at + 4, 1e-3);
  EXPECT_EQ(st->orientation, 2);
  EXPECT_NEAR(st->angle, five, 1e-5);
  // ... and later moves to the positive side keep the negative sense.
  along(3, 0, &x, &y);
  dragdistance(doc_, view_, x, y, 0, 0, 5, 0, none);
  EXPECT_EQ(st->orientation, 2);
  EXPECT_LT(st->angle, 0.0f);
  // Far from the stepped angle's position the drag stays free.
  st->orientation = 0;
  along(10, 40, &x, &y);
  st->stretchmode = 0;
  const float free = dragdistance(doc_, view_, x, y, 0, 0, 0.5f, 0, none);
  st->stretchmode = 1;
  EXPECT_FLOAT_EQ(dragdistance(doc_, view_, x, y, 0, 1, 0.5f, 0, none), free);
  EXPECT_EQ(st->orientation, 1);
  EXPECT_NEAR(st->angle, std::atan2(free, 100.0f), 1e-5);
  delete state()->stretchdata->set;
  delete state()->stretchdata;
  state()->stretchdata = nullptr;
}

// A drag along the collision search's normal stops clear of the designs in
// the way: into an interval it is pushed out to its nearer end; along
// another line the stops do not apply.
TEST_F(Drag3d, DragsStopAtTheDesignsInTheWay) {
  const float none[3] = {0, 0, 0};
  zfolddesign* d = tube({20}, 20, kPi);
  shiftdesign(doc_, d, 0, 150, 0);
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  state()->axisvec[0] = 1;
  state()->axisvec[1] = state()->axisvec[2] = 0;
  auto* c = new zcollision{};
  c->normal[0] = -1;  // the search ran the other way along the axis
  c->intervals = static_cast<zcollisioninterval*>(std::calloc(1, sizeof(zcollisioninterval)));
  c->intervals[0].from = -20;
  c->intervals[0].to = -10;
  c->count = 1;
  state()->collisiondata = c;
  float x, y;
  along(12, 0, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 0, 0, 0, none), 10.0f, 1e-4);
  along(18, 0, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 0, 0, 0, none), 20.0f, 1e-4);
  along(25, 0, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 0, 0, 0, none), 25.0f, 0.05f);
  c->normal[0] = 0;
  c->normal[2] = 1;
  along(12, 0, &x, &y);
  EXPECT_NEAR(dragdistance(doc_, view_, x, y, 1, 0, 0, 0, none), 12.0f, 0.05f);
  std::free(c->intervals);
  delete c;
  state()->collisiondata = nullptr;
}

TEST_F(Drag3d, RotateDragsAndClearing) {
  idrag3drotate_impl(90);
  EXPECT_NEAR(drag3d().dragdist, kPi / 2, 1e-5);
  EXPECT_EQ(drag3d().dragmode, 3);
  EXPECT_EQ(icleardrag3d_impl(doc_), 3);
  EXPECT_EQ(icleardrag3d_impl(doc_), 0);
}

TEST_F(Drag3d, AlignToEdgesAndAxes) {
  zfolddesign* d = tube({100}, 50, kPi);
  (void)d;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  setcurview(view_);
  // Turning about z: a reference along x meets the y axis a quarter turn on.
  state()->axisvec[0] = state()->axisvec[1] = 0;
  state()->axisvec[2] = 1;
  drag3d().alignref[0] = 1;
  drag3d().alignref[1] = drag3d().alignref[2] = 0;
  float degrees = -1;
  EXPECT_TRUE(irotate3dalignaxis_impl(2, &degrees));
  EXPECT_NEAR(std::fabs(degrees), 90, 1e-3);
  // An axis along the turning axis cannot be met.
  EXPECT_FALSE(irotate3dalignaxis_impl(3, &degrees));
  EXPECT_EQ(degrees, 0.0f);
  EXPECT_FALSE(irotate3dalignaxis_impl(7, &degrees));  // any other axis is z
  state()->axisvec[1] = 1;
  state()->axisvec[2] = 0;
  EXPECT_TRUE(irotate3dalignaxis_impl(7, &degrees));
  EXPECT_NEAR(std::fabs(degrees), 90, 1e-3);
  state()->axisvec[1] = 0;
  state()->axisvec[2] = 1;
  // An edge of the panel parallel to the turning axis: -1. Turning about x,
  // the bottom edge (along x) is that edge.
  state()->axisvec[0] = 1;
  state()->axisvec[2] = 0;
  drag3d().alignref[0] = 0;
  drag3d().alignref[1] = 1;
  float x, y;
  pixel(50, 0, 0, &x, &y);
  EXPECT_EQ(irotate3dalign_impl(nullptr, static_cast<int>(x), static_cast<int>(y), 4, &degrees), -1);
  EXPECT_EQ(irotate3dalign_impl(nullptr, 2, 2, 4, &degrees), 0);
  setcurview(nullptr);
}

TEST_F(Drag3d, TryingTheAxisTakesAnArrowFirstThenAnEdge) {
  tube({100}, 50, kPi);
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  setcurview(view_);
  float x, y;
  // The arrows stand at the axis origin, away from the panel.
  const float o[3] = {300, 300, 300};
  for (int k = 0; k < 3; ++k) drag3d().axisorigin[k] = o[k];
  struct {
    float dx, dy, dz;
    int axis;
  } arrows[] = {{20, 0, 0, 1}, {0, 20, 0, 2}, {0, 0, 20, 3}};
  for (const auto& a : arrows) {
    SCOPED_TRACE(a.axis);
    pixel(o[0] + a.dx, o[1] + a.dy, o[2] + a.dz, &x, &y);
    EXPECT_EQ(itrysetaxis_impl(nullptr, static_cast<int>(x), static_cast<int>(y), 4, 1), a.axis);
    EXPECT_EQ(state()->curaxis, a.axis);
    EXPECT_FLOAT_EQ(state()->axisvec[a.axis - 1], 1.0f);
    EXPECT_FLOAT_EQ(state()->pickpt[0], 300.0f);  // the drag runs from the origin
  }
  EXPECT_GT(drag3d().axislength, 0.0f);
  // No arrow under the cursor: the panel's bottom edge gives the direction,
  // and with the point taken the drag runs from where it was picked.
  pixel(50, 0, 0, &x, &y);
  EXPECT_EQ(itrysetaxis_impl(nullptr, static_cast<int>(x), static_cast<int>(y), 4, 1), 4);
  EXPECT_NEAR(std::fabs(state()->axisvec[0]), 1.0f, 1e-4);
  EXPECT_NEAR(state()->pickpt[0], 50.0f, 1.0f);
  EXPECT_NEAR(state()->pickuppt[0], 50.0f, 1.0f);
  // Without taking the point the pick-up point stays.
  state()->pickuppt[0] = -7;
  EXPECT_EQ(itrysetaxis_impl(nullptr, static_cast<int>(x), static_cast<int>(y), 4, 0), 4);
  EXPECT_EQ(state()->pickuppt[0], -7.0f);
  EXPECT_EQ(itrysetaxis_impl(nullptr, 2, 2, 4, 1), 0);
  setcurview(nullptr);
}

// Setting up the axis puts its point at the origin of the axis and takes
// the axis length from the scene's size as a camera distance.
TEST_F(Drag3d, SettingUpTheAxisTakesTheSceneSize) {
  tube({20}, 20, kPi);
  drag3d().axisorigin[0] = 5;
  drag3d().axisorigin[1] = 6;
  drag3d().axisorigin[2] = 7;
  setcurdoc(doc_);
  // Nothing under the cursor: no axis is taken, but the drag is set up.
  EXPECT_EQ(itrysetaxis_impl(nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(state()->pickpt[0], 5);
  EXPECT_EQ(state()->pickpt[1], 6);
  EXPECT_EQ(state()->pickpt[2], 7);
  const float size = scenedistance(doc_);
  ASSERT_GT(size, 0);
  EXPECT_EQ(drag3d().axislength, axislengthfor(size, doc_->unitscale));
}

TEST(AxisLength, RoundFiguresFromTheSceneSize) {
  struct {
    float size, length;
  } cases[] = {{0, 1}, {0.5f, 6}, {12, 120}, {123.4f, 1200}, {700, 7000}, {6000, 50000}, {-3, 1}};
  for (const auto& c : cases) EXPECT_EQ(axislengthfor(c.size), c.length) << c.size;
  // In inches the round figure is one of inches: 100 mm is 39.4 in, 40 in.
  EXPECT_NEAR(axislengthfor(100, 25.4f), 40 * 25.4f, 1e-3);
  EXPECT_NEAR(axislengthfor(1e6f, 25.4f), 50000 * 25.4f, 1);
}

}  // namespace
