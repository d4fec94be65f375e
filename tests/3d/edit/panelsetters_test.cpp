// The panel tool's angle, geometry tool, variable names and length, on a
// face of 100 standing in the plane y = 50 seen from the origin along +y.
#include "3d/edit/panelsetters.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "../../core/fold/foldfixture.h"
#include "3d/scene/snap3d.h"
#include "core/fold/camera3d.h"
#include "core/fold/panelapply.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/panelsnappoints.h"
#include "core/fold/picture3d.h"
#include "core/fold/render3d.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/lang/varstore.h"
#include "core/model/itemextent.h"
#include "core/model/view.h"
#include "core/cmds/geomtools.h"
#include "tests/core/cmds/ruledesignfile.h"

using foldtest::square;

namespace {

constexpr float kPi = 3.14159265f;

class PanelSetters : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({square(0, 0, 100)});
    d_->reals3[1] = 2.0f;
    foldtest::standinview(d_->facelist, &view_.camera);
  }
  void TearDown() override {
    iClearPanelData_impl(doc_, 1);
    if (tool_ != nullptr) {
      freedoc(tool_);
      std::free(tool_);
    }
    FoldDocTest::TearDown();
  }
  // The face's lower edge (y 0), picked away from its snap points.
  zpaneltool* picked() {
    EXPECT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 60, 51, 3.0f, 0, 7), 1);
    return state()->paneldata;
  }
  zdoc_tag* tooldoc() {
    tool_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(tool_);
    tool_->loaded = 1;
    return tool_;
  }
  float var(const char* name) {
    float v = -1.0f;
    getrealvarbyname(tool_, name, &v);
    return v;
  }
  // A folder of its own for the tool files a test writes.
  void intempfolder() {
    keep_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("paneltool3d_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void leavetempfolder() {
    std::filesystem::current_path(keep_);
    std::filesystem::remove_all(dir_);
  }
  // The x range of a face's outline.
  static std::pair<float, float> xrange(const zfoldface* f) {
    float lo = 1e30f, hi = -1e30f;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      zcoord_tag p{};
      itemstartpt(i, &p);
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
    return {lo, hi};
  }
  zfolddesign* d_ = nullptr;
  zview_tag view_{};
  zdoc_tag* tool_ = nullptr;
  std::filesystem::path keep_, dir_;
};

TEST_F(PanelSetters, AngleModes) {
  struct Case {
    int flat;
    float angle, want;
    int mode;
  } cases[] = {
      {1, 1.0f, kPi, 2},            // flat asked for
      {0, -3.1416100f, kPi, 0},     // below the least angle: flat, no angle
      {0, -3.1416000f, -3.1416000f, 1},
      {0, 1.5f, 1.5f, 1},
      {0, NAN, kPi, 0},
  };
  iInitPanelData_impl(doc_, 0);
  zpaneltool* t = state()->paneldata;
  for (const Case& k : cases) {
    iSetPanelAngle_impl(doc_, k.flat, k.angle);
    EXPECT_FLOAT_EQ(t->angle, k.want) << k.angle;
    EXPECT_EQ(t->anglemode, k.mode) << k.angle;
  }
  // Names are kept to seven characters.
  iSetPanelWidthVars_impl(doc_, "WIDTHVARIABLE", nullptr);
  EXPECT_STREQ(t->widthvar1, "WIDTHVA");
  EXPECT_STREQ(t->widthvar2, "");
  // Without a record nothing is set and nothing breaks.
  iClearPanelData_impl(doc_, 1);
  iSetPanelAngle_impl(doc_, 0, 1.0f);
  iSetPanelWidthVars_impl(doc_, "W", "L");
  iSetPanelGeomTool_impl(doc_, &view_, nullptr);
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 5.0f, 1, 0), 0);
  EXPECT_EQ(state()->paneldata, nullptr);
}

TEST_F(PanelSetters, TheGeometryToolTakesTheBoard) {
  struct Case {
    float unitscale, caliper, crrv;
  } cases[] = {{1.0f, 4.0f, 1.0f}, {25.4f, 4.0f, 0.0625f}, {25.4f, 3.0f, 0.03125f}};
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  zdoc_tag* tool = tooldoc();
  setrealvarbyname(tool, "SIDE", 1.0f);
  setrealvarbyname(tool, "LEN", 2.0f);
  iSetPanelWidthVars_impl(doc_, "WID", "LEN");
  for (const Case& k : cases) {
    doc_->unitscale = k.unitscale;
    d_->reals3[1] = k.caliper;
    d_->reals3[2] = 1.0f;
    iSetPanelGeomTool_impl(doc_, &view_, tool);
    EXPECT_EQ(t->geomtool, tool);
    EXPECT_FLOAT_EQ(var("CRRV"), k.crrv) << k.unitscale << " " << k.caliper;
    EXPECT_FLOAT_EQ(var("CAL"), k.caliper / k.unitscale);
    EXPECT_FLOAT_EQ(var("OG"), (k.caliper - 1.0f) / k.unitscale);
    EXPECT_FLOAT_EQ(var("TSIZE"), state()->dimsize / k.unitscale);
    EXPECT_EQ(t->side, 1);
    // The length comes from the tool's length variable, in world units.
    EXPECT_FLOAT_EQ(t->length, 2.0f * k.unitscale);
  }
  // Values kept across picks are not read again.
  t->keepvalues = 1;
  t->length = 7.0f;
  iSetPanelGeomTool_impl(doc_, &view_, tool);
  EXPECT_FLOAT_EQ(t->length, 7.0f);
}

TEST_F(PanelSetters, LengthsOfOuterAndInnerLines) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->innerline, 0);
  // An outer line takes a negative drag as its size; the panel grows
  // down from the lower edge, away from the face.
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, -20.0f, 1, 3), 1);
  EXPECT_FLOAT_EQ(t->length, 20.0f);
  EXPECT_EQ(t->negative, 0);
  EXPECT_EQ(t->modified, 1);
  EXPECT_EQ(t->changedvalue, 3);
  EXPECT_NEAR(t->direction[2], -1.0f, 1e-5f);
  EXPECT_NEAR(t->corner1[2], -20.0f, 1e-4f);
  EXPECT_NEAR(t->corner2[2], -20.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(t->corner2[0] - t->corner1[0]), 100.0f, 1e-4f);
  // A line inside the face keeps the sign: the panel goes into the face.
  t->innerline = 1;
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, -20.0f, 1, 0), 1);
  EXPECT_FLOAT_EQ(t->length, -20.0f);
  EXPECT_EQ(t->negative, 1);
  EXPECT_NEAR(t->corner1[2], 20.0f, 1e-4f);
  // A folded panel (a quarter turn) grows out of the face's plane.
  iSetPanelAngle_impl(doc_, 0, kPi / 2);
  t->innerline = 0;
  iSetPanelLength_impl(doc_, &view_, 10.0f, 1, 0);
  EXPECT_NEAR(std::fabs(t->direction[1]), 1.0f, 1e-5f);
  EXPECT_NEAR(t->direction[2], 0.0f, 1e-5f);
  // No number changes nothing.
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, NAN, 1, 0), 0);
  EXPECT_FLOAT_EQ(t->length, 10.0f);
}

TEST_F(PanelSetters, TypedValuesHoldAgainstTheMouse) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  // Tool mode: a typed width sets the tool's width variable too.
  zdoc_tag* tool = tooldoc();
  doc_->unitscale = 25.4f;
  iSetPanelWidthVars_impl(doc_, "W", "L");
  iSetPanelGeomTool_impl(doc_, &view_, tool);
  t->toolmode = 1;
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 50.8f, 3, 0), 1);
  EXPECT_FLOAT_EQ(t->width, 50.8f);
  EXPECT_FLOAT_EQ(var("W"), 2.0f);
  EXPECT_EQ(t->widthtyped, 1);
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 10.0f, 0, 0), 1);
  EXPECT_FLOAT_EQ(t->width, 50.8f);
  // States 2 and 5 give the second length in tool mode.
  iSetPanelLength_impl(doc_, &view_, 4.0f, 5, 0);
  EXPECT_FLOAT_EQ(t->length2, 4.0f);
  // A length given while an angle waits hands the angle over.
  t->anglestate = 2;
  t->pendingangle = 1.25f;
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 30.0f, 4, 0), 2);
  EXPECT_FLOAT_EQ(t->startangle, 1.25f);
  EXPECT_EQ(t->lengthtyped, 1);
  EXPECT_FLOAT_EQ(var("L"), 30.0f / 25.4f);
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 99.0f, 1, 0), 1);
  EXPECT_FLOAT_EQ(t->length, 30.0f);
}

TEST_F(PanelSetters, TheLengthFollowsTheMouseAlongThePanel) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  // The panel lies in the face's plane below the lower edge, which stands
  // at pixel row 50; a pixel is two world units there.
  const float free = iDragPanelLength_impl(doc_, &view_, nullptr, 1, 75, 61, 0.0f, 1.0f);
  EXPECT_NEAR(free, 22.0f, 0.1f);
  EXPECT_EQ(state()->dragfield, 1);
  // Snapped to a step of 5 only when the snapped end is under the mouse.
  EXPECT_NEAR(iDragPanelLength_impl(doc_, &view_, nullptr, 1, 75, 61, 5.0f, 1.5f), 20.0f, 1e-3f);
  EXPECT_NEAR(iDragPanelLength_impl(doc_, &view_, nullptr, 1, 75, 61, 5.0f, 0.5f), free, 1e-3f);
  // Across: twice the distance from the line's middle.
  EXPECT_NEAR(iDragPanelLength_impl(doc_, &view_, nullptr, 0, 85, 61, 0.0f, 1.0f), 40.0f, 0.1f);
  EXPECT_EQ(iDragPanelLength_impl(doc_, &view_, nullptr, 7, 60, 63, 0.0f, 1.0f), 0.0f);
}

TEST_F(PanelSetters, TheHingeFrameTurnsWithThePanelsAngle) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  // Picking the line sets the hinge on it: the flat panel continues the
  // face down from its lower edge, and a given angle turns it as the
  // length setter's direction does.
  for (const float angle : {kPi, kPi / 2, 2.0f}) {
    iSetPanelAngle_impl(doc_, 0, angle);
    float want[3];
    ASSERT_TRUE(paneledgedirection(t->edges[0], angle, want));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(t->unit1[k], want[k], 1e-5f) << angle;
    EXPECT_NEAR(t->hinge[0][2], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(t->axis[0]), 1.0f, 1e-5f);
  }
  // A turned panel is met in its own plane: the panel's end at the dragged
  // length lies under the pointer, straight out from the line's middle.
  iSetPanelAngle_impl(doc_, 1, 0.0f);
  EXPECT_NEAR(iDragPanelLength_impl(doc_, &view_, nullptr, 1, 75, 52, 0.0f, 1.0f), 4.0f, 0.1f);
  iSetPanelAngle_impl(doc_, 0, 2.0f);
  const float length = iDragPanelLength_impl(doc_, &view_, nullptr, 1, 75, 52, 0.0f, 1.0f);
  EXPECT_GT(length, 5.0f);
  const zpaneledge& e = t->edges[0];
  float end[3], px[2];
  for (int k = 0; k < 3; ++k) end[k] = 0.5f * (e.start3d[k] + e.end3d[k]) + length * t->unit1[k];
  projectpoint3d(&view_.camera, end, px);
  EXPECT_NEAR(px[0], 75.0f, 0.05f);
  EXPECT_NEAR(px[1], 52.0f, 0.05f);
}

TEST_F(PanelSetters, TheDragTakesAPickedPointOrTheSideThePointerShows) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  // Two picked points on one spot stand for the pointer.
  t->pointpick = 1;
  for (auto& p : t->picked) {
    p[0] = 30.0f;
    p[1] = 50.0f;
    p[2] = -30.0f;
  }
  EXPECT_NEAR(iDragPanelLength_impl(doc_, &view_, nullptr, 1, 10, 10, 0.0f, 1.0f), 30.0f, 1e-3f);
  t->pointpick = 0;
  // A partner edge on the other side: the pointer above the line takes the
  // panel over to it, and the length comes out positive there.
  // (The same line run the other way with the material on the same hand:
  // the material lies across it.)
  t->edges[1] = t->edges[0];
  reversepaneledge(&t->edges[1]);
  t->edges[1].side = t->edges[0].side;
  t->secondstate = 2;
  t->pairing = 1;
  const float end0 = t->edges[0].end[0];
  const float up = iDragPanelLength_impl(doc_, &view_, nullptr, 1, 75, 40, 0.0f, 1.0f);
  EXPECT_NEAR(up, 20.0f, 0.2f);
  EXPECT_FLOAT_EQ(t->edges[0].start[0], end0);
  EXPECT_GT(t->unit1[2], 0.9f);
  // A typed length keeps the side.
  t->lengthtyped = 1;
  EXPECT_NEAR(iDragPanelLength_impl(doc_, &view_, nullptr, 1, 75, 61, 0.0f, 1.0f), -22.0f, 0.2f);
  EXPECT_GT(t->unit1[2], 0.9f);
}

TEST_F(PanelSetters, GivingTheFinalLengthMakesThePanel) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 20.0f, 6, 0), 1);
  EXPECT_EQ(t->modified, 0);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 2);
  EXPECT_EQ(d_->nfolds, 1);
  // Below the picked edge, outside the face.
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = d_->facelist->next->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemstartpt(i, &p);
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  EXPECT_NEAR(lo, -20.0f, 1e-3f);
  EXPECT_NEAR(hi, 0.0f, 1e-3f);
  clearmsg();
}

// The lowest and highest y of the panel face's outline.
std::pair<float, float> panelyrange(const zfolddesign* d) {
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = d->facelist->next != nullptr ? d->facelist->next->outlineitems : nullptr; i != nullptr;
       i = i->next) {
    zcoord_tag p{};
    itemstartpt(i, &p);
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  return {lo, hi};
}

TEST_F(PanelSetters, GivingTheLengthAgainReplacesThePanelMadeLast) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(iSetPanelLength_impl(doc_, &view_, 20.0f, 6, 0), 1);
  ASSERT_NE(state()->undohead, nullptr);
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 35.0f, 7, 0), 1);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 2);
  EXPECT_EQ(d_->nfolds, 1);
  EXPECT_NEAR(panelyrange(d_).first, -35.0f, 1e-3f);
  // The tool stands on a face of the design, not on one the step let go.
  bool listed = false;
  for (const zfoldface* f = d_->facelist; f != nullptr; f = f->next) listed = listed || f == t->edges[0].face;
  EXPECT_TRUE(listed);
  // Once more, then one undo takes the design back to the face alone.
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 10.0f, 7, 0), 1);
  EXPECT_NEAR(panelyrange(d_).first, -10.0f, 1e-3f);
  {
    zcurrentdoc current(doc_);
    EXPECT_NE(apply3dundo(0), 0);
  }
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 1);
  EXPECT_EQ(state()->undohead, nullptr);
  clearmsg();
}

TEST_F(PanelSetters, GivingTheLengthAgainAfterAnotherStepMakesAPanelOfItsOwn) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(iSetPanelLength_impl(doc_, &view_, 20.0f, 6, 0), 1);
  // A step of some other edit comes after the panel: it is not taken back.
  z3dundostep* other = push3dundo(state(), 1);
  ASSERT_NE(other, nullptr);
  other->designs.push_back({d_, 1});
  state()->undoopen = 0;
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 30.0f, 7, 0), 1);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 3);
  ASSERT_NE(state()->undohead, nullptr);
  EXPECT_EQ(state()->undohead->next, other);
  clearmsg();
}

TEST_F(PanelSetters, AToolPanelTakesTheToolsOutlineAtTheTypedLength) {
  const std::filesystem::path keep = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("paneltool3d_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  // A pointed flap: W wide at its foot (a crease), L high at its tip.
  writeruledesign("POINT.QRD", {"FROM 0,0 TO W,0 TYPE 2", "FROM W,0 TO W/2,L TYPE 1", "FROM W/2,L TO 0,0 TYPE 1"}, {{{"W", 10.0f}, {"L", 5.0f}}, {}, {}});
  zsidedesign side{};
  ASSERT_EQ(opensidedesign("POINT.QRD", &side), 1);
  iInitPanelData_impl(doc_, 0);
  iSetPanelWidthVars_impl(doc_, "W", "L");
  iSetPanelGeomTool_impl(doc_, &view_, side.doc);
  ASSERT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 60, 51, 3.0f, 1, 7), 1);
  zpaneltool* t = state()->paneldata;
  ASSERT_EQ(t->npanels, 1);
  // A typed length goes into the tool, whose outline follows it.
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 30.0f, 4, 0), 1);
  float l = 0.0f;
  ASSERT_NE(getrealvarbyname(side.doc, "L", &l), 0);
  EXPECT_FLOAT_EQ(l, 30.0f / side.doc->unitscale);
  ASSERT_NE(t->panels[0].lists[0], nullptr);
  zsize_tag box{};
  itemlistextent(t->panels[0].lists[0], &box);
  EXPECT_NEAR(box.ymax - box.ymin, 30.0f, 1e-3f);
  EXPECT_NEAR(box.xmax - box.xmin, 100.0f, 1e-3f);
  // The final value makes the panel in the tool's shape: three sides, its
  // tip 30 from the edge, outside the face.
  EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 30.0f, 6, 0), 1);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 2);
  EXPECT_EQ(d_->nfolds, 1);
  int sides = 0;
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = d_->facelist->next->outlineitems; i != nullptr; i = i->next, ++sides) {
    zcoord_tag p{};
    itemstartpt(i, &p);
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  EXPECT_EQ(sides, 3);
  EXPECT_NEAR(lo, -30.0f, 1e-3f);
  EXPECT_NEAR(hi, 0.0f, 1e-3f);
  EXPECT_EQ(t->npanels, 0);
  closesidedesign(&side);
  std::filesystem::current_path(keep);
  std::filesystem::remove_all(dir);
  clearmsg();
}

TEST_F(PanelSetters, EachSideGrowsItsPanelAtItsOwnAngle) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  // Side 0 at the tool's angle (flat: on down the face's plane, away from
  // the face); side 1 on the same line turned a right angle; side 2 none.
  t->sides[0].edge = t->edges[0];
  t->sides[1].edge = t->edges[0];
  t->sides[1].angle = kPi / 2;
  t->sides[2].edge = zpaneledge{};
  for (float& v : t->sides[2].paneldir) v = 7.0f;
  paneledgedirections(doc_);
  const float* flat = t->sides[0].paneldir;
  const float* up = t->sides[1].paneldir;
  EXPECT_NEAR(flat[0], 0.0f, 1e-5f);
  EXPECT_NEAR(flat[1], 0.0f, 1e-5f);
  EXPECT_NEAR(flat[2], -1.0f, 1e-5f);  // below the face's lower edge
  EXPECT_NEAR(flat[0] * up[0] + flat[1] * up[1] + flat[2] * up[2], 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(up[1]), 1.0f, 1e-5f);  // across the face's plane
  EXPECT_FLOAT_EQ(t->sides[2].paneldir[0], 7.0f);
}

TEST_F(PanelSetters, ACentredToolPieceStandsWhereItsLineWasPicked) {
  intempfolder();
  // A flap whose creased foot runs through its bottom middle.
  writeruledesign("FLAP.QRD", {"FROM 0,0 TO W,0 TYPE 2", "FROM W,0 TO W,L TYPE 1", "FROM W,L TO 0,L TYPE 1",
                               "FROM 0,L TO 0,0 TYPE 1"},
                  {{{"W", 10.0f}, {"L", 5.0f}}, {}, {}});
  zsidedesign side{};
  ASSERT_EQ(opensidedesign("FLAP.QRD", &side), 1);
  // A centred piece stands on the half of the lower edge that was picked;
  // one without a line of its own there on the middle of the whole edge.
  struct Case {
    int centred;
    float lo, hi;
  } cases[] = {{1, 50.0f, 100.0f}, {0, 25.0f, 75.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.centred);
    iClearPanelData_impl(doc_, 1);
    iInitPanelData_impl(doc_, 0);
    iSetPanelWidthVars_impl(doc_, "W", "L");
    iSetPanelGeomTool_impl(doc_, &view_, side.doc);
    // From the middle of the lower edge to its end: the line widens to the
    // whole edge, the piece keeps the picked line's width.
    ASSERT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 75, 51, 3.0f, 1, 7), 2);
    ASSERT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 100, 51, 3.0f, 1, 7), 2);
    zpaneltool* t = state()->paneldata;
    ASSERT_EQ(t->piececentred[0], 1);
    t->piececentred[0] = static_cast<int16_t>(k.centred);
    preparepanelsides(doc_);
    EXPECT_EQ(t->sides[0].usebase, k.centred);
    if (k.centred != 0) {
      EXPECT_NEAR(t->sides[0].base[0], 75.0f, 1e-3f);
      EXPECT_NEAR(t->sides[0].base[1], 0.0f, 1e-3f);
    }
    // With no length given the commit makes the tool's own piece there,
    // as deep as the tool's length, and leaves the rest of the edge to the
    // face.
    EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 20.0f, 6, 0), 1);
    EXPECT_TRUE(msgok());
    countfoldsfaces(d_);
    ASSERT_EQ(d_->nfaces, 2);
    EXPECT_EQ(d_->nfolds, 1);
    const auto [lo, hi] = xrange(d_->facelist->next);
    EXPECT_NEAR(lo, k.lo, 1e-3f);
    EXPECT_NEAR(hi, k.hi, 1e-3f);
    zsize_tag box{};
    itemlistextent(d_->facelist->next->outlineitems, &box);
    EXPECT_NEAR(box.ymax - box.ymin, 5.0f * side.doc->unitscale, 1e-3f);
    // The face keeps its whole outline, its lower edge now in three parts
    // or two.
    const auto [flo, fhi] = xrange(d_->facelist);
    EXPECT_NEAR(flo, 0.0f, 1e-3f);
    EXPECT_NEAR(fhi, 100.0f, 1e-3f);
    // Back to the one face for the next case.
    ASSERT_EQ(apply3dundo(0), 1);
    countfoldsfaces(d_);
    ASSERT_EQ(d_->nfaces, 1);
  }
  closesidedesign(&side);
  leavetempfolder();
  clearmsg();
}

TEST_F(PanelSetters, AToolPieceThatCannotBeMadeLeavesTheDesignAsItWas) {
  intempfolder();
  // A flap as before, and one whose far end doubles back onto itself: its
  // piece has an extent but encloses nothing past the crease.
  writeruledesign("FLAP.QRD", {"FROM 0,0 TO W,0 TYPE 2", "FROM W,0 TO W,L TYPE 1", "FROM W,L TO 0,L TYPE 1",
                               "FROM 0,L TO 0,0 TYPE 1"},
                  {{{"W", 10.0f}, {"L", 5.0f}}, {}, {}});
  writeruledesign("SPIKE.QRD", {"FROM 0,0 TO W,0 TYPE 2", "FROM W,0 TO W,L TYPE 1", "FROM W,L TO W,0 TYPE 1",
                                "FROM W,0 TO 0,0 TYPE 1"},
                  {{{"W", 10.0f}, {"L", 5.0f}}, {}, {}});
  // The last inside an undo step already open that holds the design as it
  // stood before: the commit keeps its own way back.
  struct Case {
    const char* file;
    float length;  // typed before the commit; none below 0
    bool outer;
  } cases[] = {{"FLAP.QRD", 0.0f, false}, {"SPIKE.QRD", -1.0f, false}, {"SPIKE.QRD", -1.0f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.file << k.outer);
    zsidedesign side{};
    ASSERT_EQ(opensidedesign(k.file, &side), 1);
    iClearPanelData_impl(doc_, 1);
    iInitPanelData_impl(doc_, 0);
    iSetPanelWidthVars_impl(doc_, "W", "L");
    iSetPanelGeomTool_impl(doc_, &view_, side.doc);
    ASSERT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 75, 51, 3.0f, 1, 7), 2);
    ASSERT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 100, 51, 3.0f, 1, 7), 2);
    if (k.length >= 0.0f) { ASSERT_EQ(iSetPanelLength_impl(doc_, &view_, k.length, 4, 0), 1); }
    if (k.outer) {
      ASSERT_NE(push3dundo(state(), 1), nullptr);
      ASSERT_TRUE(recorddesignsnapshot(doc_, d_));
    }
    const z3dundostep* undo = state()->undohead;
    EXPECT_EQ(iSetPanelLength_impl(doc_, &view_, 0.0f, 6, 0), 0);
    EXPECT_FALSE(msgok());
    clearmsg();
    countfoldsfaces(d_);
    EXPECT_EQ(d_->nfaces, 1);
    EXPECT_EQ(d_->nfolds, 0);
    const auto [lo, hi] = xrange(d_->facelist);
    EXPECT_NEAR(lo, 0.0f, 1e-3f);
    EXPECT_NEAR(hi, 100.0f, 1e-3f);
    // No undo step stands for what was not made.
    EXPECT_EQ(state()->undohead, undo);
    if (k.outer) dropopenundo(doc_);
    closesidedesign(&side);
  }
  leavetempfolder();
}

TEST_F(PanelSetters, AToolOfFourPiecesGoesRoundTheBody) {
  // A tube laid flat: four walls side by side, joined by upright folds.
  zfolddesign* tube = design({square(0, 200, 10), square(10, 200, 10), square(20, 200, 10), square(30, 200, 10)});
  tube->reals3[1] = 0.5f;
  std::vector<zfoldface*> walls;
  for (zfoldface* f = tube->facelist; f != nullptr; f = f->next) walls.push_back(f);
  ASSERT_EQ(walls.size(), 4u);
  for (int k = 0; k < 3; ++k) fold(tube, walls[k], walls[k + 1], 10.0f * (k + 1), 200, 10.0f * (k + 1), 210, 1.57f);
  iInitPanelData_impl(doc_, 1);
  zpaneltool* t = state()->paneldata;
  // The first wall's top edge picked with a tool of four pieces.
  const auto pick = [&] {
    t->toolmode = 1;
    t->ring = 1;
    t->npanels = 4;
    t->nlines = 1;
    t->selected = 1;
    zpaneledge& e = t->edges[0];
    e = zpaneledge{};
    e.design = tube;
    e.face = walls[0];
    e.start[0] = 0, e.start[1] = 210, e.end[0] = 10, e.end[1] = 210;
    refreshpaneledge(&e);
  };
  pick();
  ASSERT_TRUE(preparepanelsides(doc_));
  ASSERT_EQ(t->nsides, 4);
  for (int k = 0; k < 4; ++k) {
    const zpaneledge& e = t->sides[k].edge;
    EXPECT_EQ(e.face, walls[static_cast<size_t>(k)]) << k;
    EXPECT_NEAR(std::min(e.start[0], e.end[0]), 10.0f * k, 1e-3f) << k;
    EXPECT_NEAR(std::max(e.start[0], e.end[0]), 10.0f * k + 10, 1e-3f) << k;
    EXPECT_NEAR(e.start[1], 210.0f, 1e-3f) << k;
    EXPECT_NEAR(e.end[1], 210.0f, 1e-3f) << k;
  }
  // Each side takes its piece.
  for (int k = 0; k < 4; ++k) t->panels[k].lists[0] = panelrectangle(10, 5, 0, 0.5f);
  t->prepared = 1;
  EXPECT_EQ(applypaneltool(doc_), 4);
  countfoldsfaces(tube);
  EXPECT_EQ(tube->nfaces, 8);
  clearmsg();
  // A plain panel, or a line on a face no ring goes through, has one side.
  pick();
  t->toolmode = 0;
  EXPECT_FALSE(preparepanelsides(doc_));
  EXPECT_EQ(t->nsides, 1);
  EXPECT_EQ(t->ring, 0);
  pick();
  t->edges[0] = {};
  t->edges[0].design = d_;
  t->edges[0].face = d_->facelist;
  t->edges[0].end[0] = 100;
  refreshpaneledge(&t->edges[0]);
  EXPECT_FALSE(preparepanelsides(doc_));
  EXPECT_EQ(t->nsides, 1);
  EXPECT_EQ(t->sides[1].edge.face, nullptr);
}

TEST_F(PanelSetters, TheToolsOwnPointsSnapWhileItRuns) {
  zpaneltool* t = picked();
  ASSERT_NE(t, nullptr);
  t->toolmode = 1;
  // A panel 20 long shown below the line.
  ASSERT_EQ(iSetPanelLength_impl(doc_, &view_, 20.0f, 1, 0), 1);
  float px[2];
  projectpoint3d(&view_.camera, t->corner1, px);
  z3dsnap r;
  ASSERT_EQ(snap3d(doc_, &view_, px[0], px[1], 3.0f, kSnapEdgeEnds, &r), kSnapTool);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.point[k], t->corner1[k], 1e-4f);
  EXPECT_EQ(r.design, d_);
  // Each point once, nearest first: the line's ends and middle, the
  // panel's far corners and the middle between them.
  EXPECT_EQ(collectpanelsnappoints(doc_, &view_.camera, px[0], px[1], 1e6f), 6);
  const zpanelsnappoint* nearest = nearestpanelsnappoint(doc_);
  ASSERT_NE(nearest, nullptr);
  EXPECT_NEAR(nearest->dist, 0.0f, 1e-3f);
  EXPECT_EQ(nearest->face, nullptr);  // off the faces
  const zpanelsnappoint& last = state()->panelsnappoints.back();
  EXPECT_EQ(last.face, d_->facelist);  // the line's far end, on its face
  // A pick lets them go; a plain panel offers none.
  EXPECT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 60, 51, 3.0f, 0, 7), 1);
  EXPECT_TRUE(state()->panelsnappoints.empty());
  state()->paneldata->length = 20.0f;
  EXPECT_NE(snap3d(doc_, &view_, px[0], px[1], 3.0f, kSnapEdgeEnds, &r), kSnapTool);
  EXPECT_EQ(collectpanelsnappoints(doc_, nullptr, px[0], px[1], 3.0f), 0);
}

}  // namespace
