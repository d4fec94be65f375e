// Creases joined across gaps, extended to the cuts, and the short cuts of a
// cut-crease pattern taken out of the cut lines.
#include "core/fold/creasegaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* line(float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

class CreaseGaps : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override {
    for (zitem* i : cuts_) idelitemlist_impl(&i);
    for (zitem* i : creases_) idelitemlist_impl(&i);
    idelitemlist_impl(&errors_);
    freeitemgroups(groups_);
  }
  void reset() {
    TearDown();
    cuts_.clear();
    creases_.clear();
    errors_ = nullptr;
    groups_ = nullptr;
  }
  int live() const {
    int n = 0;
    for (zitem* i : creases_)
      if (i != nullptr) ++n;
    return n;
  }
  const zgeomline& g(size_t k) const { return asline(creases_[k])->geom; }
  // A frame of cuts around (0, 0) .. (100, 100), so that the marker unit is 1.4.
  void frame() {
    cuts_.push_back(line(0, 0, 100, 0, 1));
    cuts_.push_back(line(100, 0, 100, 100, 1));
    cuts_.push_back(line(100, 100, 0, 100, 1));
    cuts_.push_back(line(0, 100, 0, 0, 1));
  }
  std::vector<zitem*> cuts_, creases_;
  zitem* errors_ = nullptr;
  zitemgroup* groups_ = nullptr;
};

TEST_F(CreaseGaps, CollinearPiecesJoinAcrossSmallOpenGaps) {
  struct Case {
    float gap, fixgap;
    int pieces, markers;
  };
  for (const Case& c : {Case{3, 4, 1, 1}, Case{3, 2, 1, 0}, Case{12, 20, 2, 0}}) {
    reset();
    frame();
    creases_ = {line(20, 50, 40, 50, 2), line(40 + c.gap, 50, 80, 50, 2)};
    joincreasegaps(&cuts_, &creases_, c.fixgap, markerunit(cuts_), &errors_);
    EXPECT_EQ(live(), c.pieces) << c.gap << " " << c.fixgap;
    EXPECT_EQ(count(errors_), c.markers) << c.gap << " " << c.fixgap;
    if (c.pieces == 1) {
      EXPECT_NEAR(g(0).startx, 20, 1e-3);
      EXPECT_NEAR(g(0).endx, 80, 1e-3);
      EXPECT_NEAR(g(0).length, 60, 1e-3);
    }
    if (c.markers == 1) {
      EXPECT_EQ(ashdr(errors_)->typecode, 4);
      EXPECT_NEAR(asline(errors_)->geom.radius, 1.4f, 1e-3);
    }
  }
}

TEST_F(CreaseGaps, CutsAtTheGapDecideTheJoin) {
  // A cut across the gap keeps the pieces apart.
  frame();
  creases_ = {line(20, 50, 40, 50, 2), line(43, 50, 80, 50, 2)};
  cuts_.push_back(line(41.5f, 40, 41.5f, 60, 1));
  joincreasegaps(&cuts_, &creases_, 4, 1, &errors_);
  EXPECT_EQ(live(), 2);
  // A nick drawn as a cut inside the gap is taken into the crease.
  reset();
  frame();
  creases_ = {line(20, 50, 40, 50, 2), line(43, 50, 80, 50, 2)};
  cuts_.push_back(line(40.5f, 50, 42.5f, 50, 1));
  joincreasegaps(&cuts_, &creases_, 4, 1, &errors_);
  EXPECT_EQ(live(), 1);
  EXPECT_EQ(cuts_.size(), 4u);
  EXPECT_EQ(errors_, nullptr);
  // Different rules on one line stay apart; reversed pieces are oriented.
  reset();
  frame();
  creases_ = {line(40, 50, 20, 50, 2), line(43, 50, 80, 50, 3)};
  joincreasegaps(&cuts_, &creases_, 0, 1, &errors_);
  EXPECT_EQ(live(), 2);
  reset();
  frame();
  creases_ = {line(40, 50, 20, 50, 2), line(80, 50, 43, 50, 2)};
  joincreasegaps(&cuts_, &creases_, 0, 1, &errors_);
  EXPECT_EQ(live(), 1);
  EXPECT_NEAR(g(0).length, 60, 1e-3);
}

TEST_F(CreaseGaps, CreasesAreBroughtOntoTheCuts) {
  struct Case {
    const char* what;
    float y0, y1;  // the crease's ends on x = 50 between the cuts at y = 0 and 100
    float want0, want1;
    int rule;
  };
  const Case cases[] = {
      {"1.0 short at both ends", 1.0f, 99.0f, 0.0f, 100.0f, 2},
      {"0.5 past a cut", -0.5f, 99.0f, 0.0f, 100.0f, 2},
      {"2.0 short at both ends: dangling", 2.0f, 98.0f, 2.0f, 98.0f, 0},
      {"2.0 short at one end only", 2.0f, 100.0f, 2.0f, 100.0f, 2},
  };
  for (const Case& c : cases) {
    reset();
    frame();
    creases_ = {line(50, c.y0, 50, c.y1, 2)};
    extendcreases(&cuts_, &creases_, 1.5875f, 1, &groups_, &errors_);
    EXPECT_NEAR(g(0).starty, c.want0, 1e-3) << c.what;
    EXPECT_NEAR(g(0).endy, c.want1, 1e-3) << c.what;
    EXPECT_EQ(ashdr(creases_[0])->typecode, c.rule) << c.what;
    EXPECT_EQ(countitemgroups(groups_), c.rule == 0 ? 1 : 0) << c.what;
  }
}

// A cut running on along the crease's line, ending just before it, is
// reached however far back its other end lies.
TEST_F(CreaseGaps, ACreaseReachesTheEndOfACutOnItsLine) {
  frame();
  cuts_.push_back(line(50, -30, 50, 18.8f, 1));
  creases_ = {line(50, 20, 50, 100, 2)};
  extendcreases(&cuts_, &creases_, 1.5875f, 1, &groups_, &errors_);
  EXPECT_NEAR(g(0).starty, 18.8f, 1e-3);
  EXPECT_NEAR(g(0).endy, 100.0f, 1e-3);
  EXPECT_EQ(ashdr(creases_[0])->typecode, 2);
}

TEST_F(CreaseGaps, AnArcCreaseIsCarriedAlongItsCircleOntoTheCuts) {
  // An arc from 1.0 above the bottom cut to 1.0 below the top one, bowing
  // 5 to the right.
  frame();
  const float r = (49.0f * 49.0f + 25.0f) / 10.0f, half = std::asin(49.0f / r);
  zlineitem* a = newlinexy(50, 1, 50, 99);
  a->geom.radius = r;
  a->geom.centrex = 55 - r;
  a->geom.centrey = 50;
  a->geom.sweep = 2 * half;
  a->geom.length = r * 2 * half;
  a->typecode = 2;
  creases_ = {a};
  extendcreases(&cuts_, &creases_, 1.5875f, 1, &groups_, &errors_);
  EXPECT_NEAR(g(0).starty, 0.0f, 0.01f);
  EXPECT_NEAR(g(0).endy, 100.0f, 0.01f);
  // Still the same circle.
  EXPECT_FLOAT_EQ(g(0).radius, r);
  EXPECT_NEAR(std::hypot(g(0).startx - g(0).centrex, g(0).starty - g(0).centrey), r, 0.01f);
  EXPECT_EQ(ashdr(creases_[0])->typecode, 2);
  EXPECT_EQ(countitemgroups(groups_), 0);
}

TEST_F(CreaseGaps, ADanglingCreaseIsMarkedUnlessItMeetsAnExtraLine) {
  // The crease 2.0 short of both cuts reaches nothing; an extra line
  // passing through one of its ends keeps it folding.
  for (bool extra : {false, true}) {
    reset();
    frame();
    creases_ = {line(50, 2, 50, 98, 2)};
    zitemgroup* extras = nullptr;
    if (extra) {
      extras = allocitemgroup();
      extras->items = line(40, 98.05f, 60, 98.05f, 3);
    }
    extendcreases(&cuts_, &creases_, 1.5875f, 1, &groups_, &errors_, extras);
    freeitemgroups(extras);
    const zlineitem* k = asline(creases_[0]);
    EXPECT_EQ(k->typecode, extra ? 2 : 0) << extra;
    EXPECT_EQ(k->pointage, extra ? 0 : 257) << extra;
    ASSERT_EQ(countitemgroups(groups_), extra ? 0 : 1) << extra;
    if (!extra) {
      // The copy set aside is a tear line of the V kind, still a crease.
      EXPECT_EQ(asline(groups_->items)->pointage, 6);
      EXPECT_EQ(asline(groups_->items)->typecode, 2);
    }
  }
}

TEST_F(CreaseGaps, CutsJustShortOfACreaseEndAreLengthened) {
  // A slit running towards the crease's free start, 0.8 short of it.
  frame();
  cuts_.push_back(line(50, 30, 50, 49.2f, 1));
  creases_ = {line(50, 50, 70, 50, 2)};
  extendcreases(&cuts_, &creases_, 1.5875f, 1, &groups_, &errors_);
  EXPECT_NEAR(asline(cuts_[4])->geom.endy, 50, 1e-3);
  ASSERT_EQ(count(errors_), 1);
  EXPECT_EQ(ashdr(errors_)->typecode, 2);
}

TEST_F(CreaseGaps, ManyShortCutsAlongALongCreaseLeaveTheCuts) {
  for (int n : {20, 21}) {
    reset();
    frame();
    cuts_.push_back(line(10, 10, 20, 10, 261));
    creases_ = {line(20, 50, 50, 50, 2)};
    for (int k = 0; k < n; ++k) cuts_.push_back(line(20 + k * 1.4f, 50, 20.7f + k * 1.4f, 50, 1));
    const bool marked = marklinesalongcreases(creases_, &cuts_);
    EXPECT_EQ(marked, n > 20);
    // Once any went, only the rule-1 cuts stay.
    EXPECT_EQ(cuts_.size(), n > 20 ? 4u : 5u + n);
  }
}

TEST_F(CreaseGaps, DamagedCreasesAreLeftAlone) {
  frame();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  creases_ = {line(nan, 0, 50, nan, 2), line(50, 1, 50, 99, 2), nullptr};
  joincreasegaps(&cuts_, &creases_, 3, 1, &errors_);
  extendcreases(&cuts_, &creases_, nan, 1, &groups_, &errors_);
  marklinesalongcreases(creases_, &cuts_);
  EXPECT_EQ(live(), 2);
  // 10^4 short cuts on one crease are taken out in one pass.
  reset();
  frame();
  creases_ = {line(0, 50, 100, 50, 2)};
  for (int k = 0; k < 10000; ++k) cuts_.push_back(line(k * 0.01f, 50, k * 0.01f + 0.005f, 50, 1));
  EXPECT_TRUE(marklinesalongcreases(creases_, &cuts_));
  EXPECT_EQ(cuts_.size(), 4u);
}

}  // namespace

namespace {

// Crease ends that nearly meet go to the point most of them share, not to
// the first one's: three creases of the frame's middle meeting at (50, 50)
// and (50.01, 50), two of them at the latter.
TEST_F(CreaseGaps, MeetingCreaseEndsTakeThePointMostShare) {
  frame();
  creases_ = {line(50, 0, 50, 50, 2), line(50.01f, 50, 100, 50, 2), line(50.01f, 50, 50.01f, 100, 2)};
  extendcreases(&cuts_, &creases_, 1.5875f, 1, &groups_, &errors_);
  EXPECT_NEAR(g(0).endx, 50.01f, 1e-5f);
  EXPECT_NEAR(g(1).startx, 50.01f, 1e-5f);
  EXPECT_NEAR(g(2).startx, 50.01f, 1e-5f);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(ashdr(creases_[k])->typecode, 2) << k;
  // Their far ends stay on the frame, and the lengths follow the ends.
  EXPECT_NEAR(g(0).length, std::hypot(0.01f, 50.0f), 1e-3f);
  EXPECT_NEAR(g(1).endx, 100.0f, 1e-3f);
}

}  // namespace
