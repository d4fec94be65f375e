// Cross sections: the lines joined into chains and built into a design of
// folded strips (angles, breaks, rounded lengths, the kept board section),
// and the drawing of a section in the view: refused short lines, undo,
// the drag line, the designs standing across the section, and the finish.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/camera.h"
#include "3d/render/boundingbox.h"
#include "3d/render/crosssection.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/renderstate.h"
#include "3d/scene/snap3d.h"
#include "core/fold/crosssection3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "platform/base/rasterdc.h"

namespace {

constexpr float kPi = 3.14159265f;

zitem* lines(const std::vector<std::array<float, 4>>& xs) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const auto& l : xs) appenditemtail(newlinexy(l[0], l[1], l[2], l[3]), &head, &tail);
  return head;
}

class CrossSection : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    carton_ = tube({100, 100}, 50, kPi / 2);
    isetcurrdocview(doc_, view_);
    look(0.0f);
    setvar("FOLD.IDES.WIDTH", 40);
    setvar("FOLD.IDES.CAL", 1);
  }
  void TearDown() override {
    clearmsg();
    isetcurrdocview(nullptr, nullptr);
    RenderDocTest::TearDown();
  }
  // The view looks along the azimuth, level.
  void look(float azimuth) {
    resetcamera3d(&view_->camera);
    view_->camera.azimuth = azimuth;
    view_->camera.elevation = 0.0f;
    view_->camera.words[0] = view_->winwidth = 800;
    view_->camera.words[1] = view_->winheight = 600;
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  void setvar(const char* name, float v) {
    definevarbyname(doc_, "FOLD.");
    definevarbyname(doc_, "FOLD.IDES.");
    setrealvarbyname(doc_, name, v);
    clearmsg();
  }
  // Builds the section of the lines; the number of breaks.
  int build(const std::vector<std::array<float, 4>>& xs) {
    idelitemlist_impl(&state()->cseclines);
    state()->cseclines = lines(xs);
    return buildcrosssectiondesign();
  }
  zfolddesign* section() { return state()->csecdesign; }
  std::vector<zfold*> folds() {
    std::vector<zfold*> r;
    for (zfold* f = section()->foldlist; f != nullptr; f = f->masterlink) r.push_back(f);
    return r;
  }
  std::vector<std::array<float, 2>> strips() {
    std::vector<std::array<float, 2>> r;
    for (zfoldface* f = section()->facelist; f != nullptr; f = f->next) {
      float lo = 1e30f, hi = -1e30f;
      for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
        lo = std::min({lo, asline(i)->geom.startx, asline(i)->geom.endx});
        hi = std::max({hi, asline(i)->geom.startx, asline(i)->geom.endx});
      }
      r.push_back({lo, hi});
    }
    return r;
  }
  int designs() {
    int n = 0;
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) ++n;
    return n;
  }
  int line(float x0, float y0, float x1, float y1) {
    int p[2] = {static_cast<int>(x0), static_cast<int>(y0)};
    iCSecMoveTo_impl(p);
    zcoord_tag q{x1, y1};
    return iCSecLine_impl(&q, 0, 0);
  }
  zfolddesign* carton_ = nullptr;
};

TEST_F(CrossSection, JointsFoldOrBreakAsTheLinesMeet) {
  struct row {
    const char* what;
    std::vector<std::array<float, 4>> lines;
    int breaks, folds;
    float angle;  // of the first fold, its size
  };
  const row table[] = {
      {"right angle", {{0, 0, 50, 0}, {50, 0, 50, 30}}, 0, 1, kPi / 2},
      {"right angle the other way", {{0, 0, 50, 0}, {50, 0, 50, -30}}, 0, 1, kPi / 2},
      {"drawn in reverse", {{50, 30, 50, 0}, {50, 0, 0, 0}}, 0, 1, kPi / 2},
      {"given backwards", {{50, 0, 50, 30}, {0, 0, 50, 0}}, 0, 1, kPi / 2},
      {"collinear", {{0, 0, 50, 0}, {50, 0, 80, 0}}, 0, 1, kPi},
      {"20 apart", {{0, 0, 50, 0}, {70, 0, 100, 0}}, 1, 0, 0},
  };
  for (const row& r : table) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(build(r.lines), r.breaks);
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(section()->nfaces, 2);
    ASSERT_EQ(static_cast<int>(folds().size()), r.folds);
    if (r.folds > 0) { EXPECT_NEAR(std::fabs(folds()[0]->angle), r.angle, 1e-4); }
  }
  // The break leaves 10 units between the strips in the flat layout.
  build({{0, 0, 50, 0}, {70, 0, 100, 0}});
  const auto s = strips();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[1][0] - s[0][1], 10.0f, 1e-4);
  EXPECT_NEAR(s[1][1] - s[1][0], 30.0f, 1e-4);
}

TEST_F(CrossSection, FoldedStripsLieOnTheirLines) {
  build({{0, 0, 50, 0}, {50, 0, 50, 30}});
  // The far end of the second strip (its flat x end, half way up) is seen
  // at the end of the second line.
  zfoldface* f = section()->facelist->next;
  const auto s = strips();
  const zpt3 p = xformflatpt(s[1][1], 20, followedby(f->facetransform, section()->transform));
  const float q[3] = {p.x, p.y, p.z};
  float w[2];
  windowplanepoint(view_, q, w);
  EXPECT_NEAR(w[0], 50.0f, 0.05f);
  EXPECT_NEAR(w[1], 30.0f, 0.05f);
}

TEST_F(CrossSection, LengthsRoundToSuitableSteps) {
  struct row {
    float length, step;
    bool metric;
    float want;
  };
  const row table[] = {
      {12.3f, 0.5f, true, 12.5f},   {12.44f, 0.3f, true, 12.3f}, {12.44f, 0.33f, true, 12.44f},
      {12.3f, 0.004f, true, 12.3f}, {10.0f, 0.254f, false, 9.906f}, {10.0f, 0.3f, false, 10.0f},
  };
  for (const row& r : table) EXPECT_NEAR(roundsectionlength(r.length, r.step, r.metric), r.want, 1e-4) << r.step;
  setvar("FOLD.IDES.CRRV", 0.5f);
  setvar("FOLD.IDES.USERND", 1);
  build({{0, 0, 12.3f, 0}});
  EXPECT_NEAR(strips()[0][1], 12.5f, 1e-4);
  setvar("FOLD.IDES.USERND", 0);
  build({{0, 0, 12.3f, 0}});
  EXPECT_NEAR(strips()[0][1], 12.3f, 1e-4);
}

TEST_F(CrossSection, RebuildingKeepsTheBoardSection) {
  build({{0, 0, 50, 0}});
  ASSERT_NE(section()->facesection, nullptr);
  zitemtree* board = newnamedtreenode("BOARD");
  addsectionnode(board, "BOARD", 5, section()->facesection);
  ASSERT_NE(board, nullptr);
  build({{0, 0, 50, 0}, {50, 0, 50, 30}});
  EXPECT_EQ(findsubsection(section()->facesection, "BOARD"), board);
  EXPECT_NE(findsubsection(section()->facesection, "FACE2"), nullptr);
  EXPECT_EQ(findsubsection(section()->facesection, "FACE3"), nullptr);
}

TEST_F(CrossSection, ShortLinesAreRefusedByTheCaliper) {
  struct row {
    float caliper, shortest;
  };
  for (const row r : {row{3.0f, 2.0f}, row{0.1f, 0.2f}}) {
    SCOPED_TRACE(r.caliper);
    setvar("FOLD.IDES.CAL", r.caliper);
    iCSecUpdate_impl();
    EXPECT_EQ(line(20, 20, 20 + r.shortest - 0.05f, 20), 0);
    EXPECT_EQ(state()->cseclines, nullptr);
    EXPECT_GE(line(20, 20, 20 + r.shortest + 0.05f, 20), 1);
    EXPECT_NE(state()->cseclines, nullptr);
    char name[260];
    iCSecFinish_impl(0, 0, 0, 0, name);
  }
}

// The section is as deep as the bounding box along the view's depth: the
// box the user sized, or, when it has no extent, the designs' extent.
TEST_F(CrossSection, TheDepthIsThatOfTheBoundingBox) {
  float designs[6];
  ASSERT_TRUE(designsextent3d(doc_, designs));
  int axis = -1;
  const float depth = iCSecGetBBDepth_impl();
  for (int k = 0; k < 3; ++k)
    if (std::fabs(designs[k + 3] - designs[k] - depth) < 1e-3f) axis = k;
  ASSERT_GE(axis, 0) << depth;
  EXPECT_GT(depth, 0.0f);
  // Widened by the user along that axis.
  state()->bbox[axis] -= 30;
  EXPECT_NEAR(iCSecGetBBDepth_impl(), depth + 30, 1e-3f);
  // A box flat in x counts as not measured.
  state()->bbox[3] = state()->bbox[0];
  EXPECT_NEAR(iCSecGetBBDepth_impl(), depth, 1e-3f);
  EXPECT_LT(state()->bbox[0], state()->bbox[3]);
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
}

TEST_F(CrossSection, UndoingTheOnlyLineGoesBackToTheStart) {
  // Starting a section ends a dimension move.
  state()->dimmode = 5;
  iCSecGetBBDepth_impl();
  EXPECT_EQ(state()->dimmode, 0);
  int p[2] = {10, 10};
  iCSecMoveTo_impl(p);
  zcoord_tag q{40, 10};
  ASSERT_GE(iCSecLine_impl(&q, 0, 0), 1);
  zcoord_tag r{40, 30};
  ASSERT_GE(iCSecLine_impl(&r, 0, 0), 1);
  // Moving after lines exist moves only the current point.
  int m[2] = {5, 5};
  iCSecMoveTo_impl(m);
  EXPECT_EQ(state()->csecstart[0], 10.0f);
  EXPECT_EQ(state()->csecpoint[0], 5.0f);
  // The renderer lets go of what it built for the old section design.
  renderstate().lastdoc = doc_;
  ASSERT_GE(iCSecUndoLine_impl(), 1);
  EXPECT_EQ(renderstate().lastdoc, nullptr);
  EXPECT_NEAR(state()->csecpoint[0], 40.0f, 0.01f);
  ASSERT_GE(iCSecUndoLine_impl(), 1);
  EXPECT_EQ(state()->cseclines, nullptr);
  EXPECT_EQ(state()->csecpoint[0], 10.0f);
  EXPECT_EQ(state()->csecpoint[1], 10.0f);
  EXPECT_EQ(iCSecUndoLine_impl(), 0);
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
}

TEST_F(CrossSection, ALineContinuingAnotherStartsByTheCreaseOffset) {
  setvar("FOLD.IDES.IL", 0.1f);
  struct row {
    const char* what;
    float x, y;       // where the second line is drawn to from (40, 10)
    float sx, sy;     // where it starts
  };
  // A right-angled crease shifts the new board by half the caliper less
  // the inside value across both boards; running straight on, not at all.
  const float g = 0.5f - 0.1f;
  const row table[] = {
      {"turning up", 40, 40, 40 + g, 10 + g},
      {"turning down", 40, -20, 40 + g, 10 - g},
      {"straight on", 70, 10, 40, 10},
  };
  for (const row& r : table) {
    SCOPED_TRACE(r.what);
    ASSERT_GE(line(10, 10, 40, 10), 1);
    int at[2] = {40, 10};
    iCSecMoveTo_impl(at);
    zcoord_tag q{r.x, r.y};
    ASSERT_GE(iCSecLine_impl(&q, 0, 0), 1);
    const zitem* first = state()->cseclines;
    ASSERT_NE(first, nullptr);
    const zitem* second = first->next;
    ASSERT_NE(second, nullptr);
    // The first line still ends at the joint.
    EXPECT_NEAR(asline(first)->geom.endx, 40.0f, 1e-3);
    EXPECT_NEAR(asline(first)->geom.endy, 10.0f, 1e-3);
    // Each pass aims from the start the one before found, so the board
    // leans a little towards the point drawn to.
    EXPECT_NEAR(asline(second)->geom.startx, r.sx, 0.01);
    EXPECT_NEAR(asline(second)->geom.starty, r.sy, 0.01);
    iCSecFinish_impl(0, 0, 0, 0, nullptr);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(CrossSection, AJointByTheBoxWallKeepsTheTurningBoardInside) {
  // The right wall of the scene box in the window plane.
  ASSERT_TRUE(ensurebbox(doc_));
  float box[6];
  std::memcpy(box, state()->bbox, sizeof box);
  float right = -1e30f;
  for (int k = 0; k < 8; ++k) {
    const float p[3] = {box[(k & 1) ? 3 : 0], box[(k & 2) ? 4 : 1], box[(k & 4) ? 5 : 2]};
    float w[2];
    windowplanepoint(view_, p, w);
    right = std::max(right, w[0]);
  }
  clearmsg();
  // Drawn a little short of the wall, then turned up along it.
  const float x = right - 0.65f;
  ASSERT_GE(line(10, 20, x, 20), 1);
  ASSERT_NEAR(asline(state()->cseclines)->geom.endx, x, 1e-3);
  zcoord_tag up{x, 40};
  ASSERT_GE(iCSecLine_impl(&up, 0, 0), 1);
  const zitem* first = state()->cseclines;
  const zitem* second = first->next;
  ASSERT_NE(second, nullptr);
  // The crease came to the wall: the joint moved back along the first
  // line, and the new board's outer face lies on the wall.
  EXPECT_LT(asline(first)->geom.endx, x - 0.05f);
  EXPECT_GT(asline(first)->geom.endx, x - 0.8f);
  EXPECT_NEAR(asline(second)->geom.endx + 0.5f, right, 0.01f);
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(CrossSection, TheDragLineShowsTheBoard) {
  iCSecUpdate_impl();
  int p[2] = {10, 10};
  iCSecMoveTo_impl(p);
  int cursor[2] = {40, 10};
  iCSecSetDragLine_impl(0, 1, 3, 0, cursor, "30");
  EXPECT_EQ(state()->csecdragthick, 0.0f);
  EXPECT_EQ(state()->csecdragend[0], 40.0f);
  EXPECT_EQ(state()->csecdragtext, "30");
  EXPECT_EQ(state()->csecdragmode, 3);
  zcoord_tag pts[6] = {{40, 10}};
  ASSERT_EQ(iCSecGetDragLines_impl(1, pts), pts);
  EXPECT_EQ(pts[0].x, 10.0f);
  EXPECT_EQ(pts[1].x, 40.0f);
  // Snapped: the two faces of the board, one caliper apart, and its end.
  zcoord_tag board[6] = {{40, 10}};
  ASSERT_EQ(iCSecGetDragLines_impl(0, board), board);
  EXPECT_NEAR(board[0].y - board[5].y, 1.0f, 1e-4);
  EXPECT_NEAR(board[2].x, board[3].x, 1e-4);
  zcsecdrag drag{{0, 0, 0, 0}, {5, 0, 2, 0, 0, 2}};
  zcoord_tag back{15, 20};
  iCSecClearDrag_impl(&drag, &back);
  EXPECT_EQ(state()->csecdragthick, -1.0f);
  EXPECT_NEAR(back.x, 5.0f, 1e-5);
  EXPECT_NEAR(back.y, 10.0f, 1e-5);
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
}

TEST_F(CrossSection, ABoardBesideAnotherTakesItsSpacingOnlyWithinReach) {
  const float kept = snapoptions3d().distance;
  // A board drawn beside another, starting at the spacing (the caliper)
  // and ending 0.3 off it: set at the spacing only when the far end lies
  // within the pick distance.
  for (const float pixels : {0.0f, 5.0f}) {
    snapoptions3d().distance = pixels;
    ASSERT_GE(line(10, 10, 60, 10), 1);
    ASSERT_GE(line(30, 11, 50, 11.3f), 1);
    const zitem* second = state()->cseclines->next;
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(asline(second)->geom.endy, pixels > 0.0f ? 11.0f : 11.3f, 1e-3) << pixels;
    iCSecFinish_impl(0, 0, 0, 0, nullptr);
  }
  snapoptions3d().distance = kept;
}

TEST_F(CrossSection, FinishingKeepsOrThrowsTheSectionAway) {
  EXPECT_EQ(iCSecFinish_impl(1, 0, 0, 0, nullptr), 0);  // nothing drawn
  ASSERT_GE(line(10, 10, 40, 10), 1);
  EXPECT_EQ(designs(), 2);
  // The picture held while the drag line was shown goes with the drag.
  qb::RasterDC dc(16, 16);
  zwnddata_tag w{};
  w.dc = &dc;
  w.width = w.height = 16;
  ASSERT_TRUE(grabdragbitmap(doc_, &w));
  char name[260] = "x";
  EXPECT_EQ(iCSecFinish_impl(0, 0, 0, 0, name), 1);
  EXPECT_EQ(renderstate().dragbitmap, nullptr);
  EXPECT_EQ(state()->dragoverlay, 0);
  EXPECT_EQ(designs(), 1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(findsubsection(state()->unfoldedsection, "D2"), nullptr);
  EXPECT_EQ(state()->csecdesign, nullptr);
  EXPECT_EQ(state()->cseclines, nullptr);
  EXPECT_EQ(state()->csecdragthick, -1.0f);
  // Kept twice: unique names and one undo step each.
  ASSERT_GE(line(10, 10, 40, 10), 1);
  iCSecFinish_impl(1, 0, 0, 0, name);
  EXPECT_STREQ(name, "CrossSection");
  ASSERT_GE(line(10, 20, 40, 20), 1);
  iCSecFinish_impl(1, 0, 0, 0, name);
  EXPECT_STREQ(name, "CrossSection1");
  EXPECT_EQ(designs(), 3);
  int steps = 0;
  for (z3dundostep* u = state()->undohead; u != nullptr; u = u->next) ++steps;
  EXPECT_EQ(steps, 2);
  // A section that cannot be cut in (a clearance that is no number) is not
  // kept, and neither is its step.
  ASSERT_GE(line(10, 30, 40, 30), 1);
  EXPECT_EQ(iCSecFinish_impl(1, NAN, 0, 0, name), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIVALU");
  EXPECT_STREQ(name, "");
  EXPECT_EQ(designs(), 3);
  EXPECT_EQ(state()->csecdesign, nullptr);
  steps = 0;
  for (z3dundostep* u = state()->undohead; u != nullptr; u = u->next) ++steps;
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(state()->undoopen, 0);
  clearmsg();
}

TEST_F(CrossSection, AFoldAcrossTheDepthKeepsADesignOutOfTheSection) {
  // The tube's one fold runs along y: seen along y it stands across the
  // whole section, seen along x its fold lies across the depth.
  setvar("FOLD.IDES.WIDTH", 10);
  iCSecUpdate_impl();
  EXPECT_EQ(carton_->insection, 1);
  look(kPi / 2);
  iCSecUpdate_impl();
  EXPECT_EQ(carton_->insection, 0);
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
}

TEST_F(CrossSection, TheSectionTakesItsDepthAndPlaneFromTheBoundingBox) {
  // Not yet measured: starting the section measures the box from the designs.
  float e[6];
  ASSERT_TRUE(designsextent3d(doc_, e));
  EXPECT_NEAR(iCSecGetBBDepth_impl(), e[4] - e[1], 1e-3);
  EXPECT_LT(state()->bbox[0], state()->bbox[3]);
  // A box the user made deeper and moved along the depth carries the section.
  for (const float lo : {-30.0f, 0.0f}) {
    SCOPED_TRACE(lo);
    const float box[6] = {-10, lo, -5, 110, lo + 200, 60};
    std::memcpy(state()->bbox, box, sizeof box);
    EXPECT_NEAR(iCSecGetBBDepth_impl(), 200.0f, 1e-3);
    build({{0, 0, 50, 0}, {50, 0, 50, 30}});
    // The middle of the first strip's height lies in the box's middle.
    zfoldface* f = section()->facelist;
    const zpt3 p = xformflatpt(strips()[0][0], 20, followedby(f->facetransform, section()->transform));
    EXPECT_NEAR(p.y, lo + 100, 0.01f);
  }
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
}

TEST_F(CrossSection, BadPicksAndNoDepthChangeNothingOrStayFlat) {
  zcoord_tag nan{NAN, 3};
  EXPECT_EQ(iCSecLine_impl(&nan, 0, 0), 0);
  EXPECT_EQ(iCSecLine_impl(nullptr, 0, 0), 0);
  EXPECT_EQ(state()->cseclines, nullptr);
  // Strips without height still build, flat.
  setvar("FOLD.IDES.WIDTH", 0);
  EXPECT_EQ(build({{0, 0, 50, 0}, {50, 0, 50, 30}}), 0);
  EXPECT_EQ(section()->nfaces, 2);
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
  EXPECT_EQ(designs(), 1);
}

TEST_F(CrossSection, ALineEndsAgainstAWallAcrossTheSection) {
  // Seen along y the tube's first panel is the line z = 0 from x 0 to 100;
  // a board drawn down onto it stops at the panel's face, half its
  // caliper above.
  iCSecUpdate_impl();
  ASSERT_EQ(carton_->insection, 1);
  ASSERT_GE(line(50, 30, 50, 0), 1);
  const zitem* l = state()->cseclines;
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(asline(l)->geom.endx, 50.0f, 1e-3);
  EXPECT_NEAR(asline(l)->geom.endy, carton_->caliper() / 2, 1e-3);
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
}

TEST_F(CrossSection, ABoardBesideAWallAcrossTheSectionKeepsBothHalfCalipersApart) {
  // A shelf standing across the section, seen as the line z = 30 from x 20
  // to 80; a board drawn 1 above it comes to rest (0.5 + 1) / 2 above it.
  zfolddesign* shelf = tube({60}, 50, kPi);
  zmatrix3d t = kIdentity3d;
  t.m[9] = 20;
  t.m[11] = 30;
  transformdesign(t, shelf);
  const float kept = snapoptions3d().distance;
  snapoptions3d().distance = 5.0f;
  iCSecUpdate_impl();
  ASSERT_EQ(shelf->insection, 1);
  ASSERT_GE(line(30, 31, 70, 31), 1);
  const zitem* l = state()->cseclines;
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(asline(l)->geom.starty, 30.75f, 1e-3);
  EXPECT_NEAR(asline(l)->geom.endy, 30.75f, 1e-3);
  snapoptions3d().distance = kept;
  iCSecFinish_impl(0, 0, 0, 0, nullptr);
}

TEST_F(CrossSection, ChainsJoinAtTheirNearestEnds) {
  zitem* in = lines({{0, 0, 10, 0}, {30, 0, 20, 0}, {20, 0, 10, 0}});
  zitem* out = joinsegments(in, 0.5f);
  std::vector<std::array<float, 4>> got;
  for (const zitem* i = out; i != nullptr; i = i->next)
    got.push_back({asline(i)->geom.startx, asline(i)->geom.starty, asline(i)->geom.endx, asline(i)->geom.endy});
  ASSERT_EQ(got.size(), 3u);
  // One chain end to start.
  for (size_t k = 0; k + 1 < got.size(); ++k) {
    EXPECT_NEAR(got[k][2], got[k + 1][0], 1e-5);
    EXPECT_NEAR(got[k][3], got[k + 1][1], 1e-5);
  }
  idelitemlist_impl(&in);
  idelitemlist_impl(&out);
}

}  // namespace
