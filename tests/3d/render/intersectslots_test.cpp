// Slot lines where one board crosses a face of another in the window plane:
// their distance from the crossing by the angle and the calipers, and the
// crossings too near an end that make none.
#include "3d/render/intersectslots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/crosssection.h"
#include "3d/render/intersectdesign.h"
#include "core/fold/foldscene.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kPi = 3.14159265f;

class CrossingSlots : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    view_->camera.azimuth = 0.4f;
    view_->camera.elevation = 0.7f;
    ASSERT_TRUE(sectionaxes(view_, r_, u_, d_));
  }
  // A board of one face 100 long and 40 high, standing across the window
  // plane: its length runs at the angle in the plane from the point
  // (px, py), its height along the view's depth.
  zfolddesign* board(float px, float py, float angle, float caliper) {
    zfolddesign* b = tube({100}, 40, kPi, caliper);
    zmatrix3d& t = b->facelist->facetransform;
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 3; ++i) {
      t.m[i] = c * r_[i] + s * u_[i];
      t.m[3 + i] = d_[i];
      t.m[9 + i] = px * r_[i] + py * u_[i];
    }
    t.m[6] = t.m[1] * t.m[5] - t.m[2] * t.m[4];
    t.m[7] = t.m[2] * t.m[3] - t.m[0] * t.m[5];
    t.m[8] = t.m[0] * t.m[4] - t.m[1] * t.m[3];
    return b;
  }
  static std::vector<float> xs(const zitem* list) {
    std::vector<float> out;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
      EXPECT_NEAR(g.startx, g.endx, 1e-4f);
      EXPECT_NEAR(g.starty, 0.0f, 1e-4f);
      EXPECT_NEAR(g.endy, 40.0f, 1e-4f);
      out.push_back(g.startx);
    }
    return out;
  }
  float r_[3], u_[3], d_[3];
};

TEST_F(CrossingSlots, DistanceFromTheCrossingByAngleAndCalipers) {
  struct {
    float angle, c1, c2, half;
  } cases[] = {
      {kPi / 2, 2, 0.5f, 1.0f},  // square: the crossing board's caliper alone
      {kPi / 2, 2, 3, 1.0f},
      {kPi / 3, 2, 2, (0.5f * 2 + 2) / std::sin(kPi / 3) / 2},  // about 1.732
  };
  for (const auto& c : cases) {
    zfolddesign* f = board(0, 0, 0, c.c2);
    // The crossing board passes f's middle (50, 0) half way along.
    const float ca = std::cos(c.angle), sa = std::sin(c.angle);
    zfolddesign* s = board(50 - 50 * ca, -50 * sa, c.angle, c.c1);
    zitem* slots = nullptr;
    EXPECT_EQ(crossingslots(view_, s, f, f->facelist, &slots), 2) << c.angle;
    const std::vector<float> x = xs(slots);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NEAR(x[0], 50 - c.half, 2e-3f) << c.angle;
    EXPECT_NEAR(x[1], 50 + c.half, 2e-3f) << c.angle;
    idelitemlist_impl(&slots);
  }
}

TEST_F(CrossingSlots, CrossingsNearAnEndOrNoneMakeNoSlots) {
  zfolddesign* f = board(0, 0, 0, 2);
  struct {
    float px, py, angle;
  } cases[] = {
      {1.5f, -50, kPi / 2},   // within f's caliper of its start
      {50, -1.5f, kPi / 2},   // within f's caliper of the crossing face's start
      {50, -99, kPi / 2},     // within the crossing caliper of its end
      {0, 10, 0},             // parallel: no crossing
      {200, -50, kPi / 2},    // beyond f's end
  };
  for (const auto& c : cases) {
    zfolddesign* s = board(c.px, c.py, c.angle, 2);
    zitem* slots = nullptr;
    EXPECT_EQ(crossingslots(view_, s, f, f->facelist, &slots), 0) << c.px << " " << c.py;
    EXPECT_EQ(slots, nullptr);
  }
  // The face itself is never its own crossing board.
  zitem* slots = nullptr;
  EXPECT_EQ(crossingslots(view_, f, f, f->facelist, &slots), 0);
  EXPECT_EQ(crossingslots(nullptr, f, f, f->facelist, &slots), 0);
}

TEST_F(CrossingSlots, ABoardInSectionSlotsTheFaceInsteadOfCuttingIt) {
  zfolddesign* f = board(0, 0, 0, 2);
  zfolddesign* s = board(50, -50, kPi / 2, 2);
  s->insection = 1;
  std::vector<zcuttree> cuts;
  EXPECT_EQ(cutbydesigns(doc_, view_, f, 0, 0, 0, &cuts), 0);
  ASSERT_EQ(cuts.size(), 1u);
  ASSERT_NE(f->facelist->cuts, nullptr);
  std::vector<std::string> names;
  int lines = 0;
  foreachsectionentry(f->facelist->cuts, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    std::string name(n->header->name, sizeof n->header->name);
    names.push_back(name.substr(0, name.find(' ')));
    zitem* items = nullptr;
    gettreeitems(n, &items);
    for (zitem* i = items; i != nullptr; i = i->next) ++lines;
  });
  EXPECT_EQ(names, std::vector<std::string>{"CROSS"});
  EXPECT_EQ(lines, 2);
  // Out of section the same board is a wall: it cuts the face through.
  s->insection = 0;
  EXPECT_EQ(cutbydesigns(doc_, view_, f, 0, 0, 0, &cuts), 1);
}

}  // namespace
