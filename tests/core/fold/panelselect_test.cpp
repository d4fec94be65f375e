#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/fold/camera3d.h"
#include "core/fold/modelediting.h"
#include "core/cmds/geomtools.h"
#include "core/fold/panelpartner.h"
#include "core/fold/paneltoolpieces.h"
#include "core/model/itemextent.h"
#include "core/fold/toolrecords.h"
#include "core/model/view.h"
#include "foldfixture.h"
#include "korvid/screendraw.h"
#include "tests/core/cmds/ruledesignfile.h"

using foldtest::square;

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

// A floor 10 square in z = 0 and a wall standing on its edge y = 0.
class PanelPartnerSelect : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({square(0, 0, 10), square(0, 0, 10)});
    d_->reals3[1] = 1.0f;
    floor_ = d_->facelist;
    wall_ = floor_->next;
    wall_->facetransform = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0}};
    iInitPanelData_impl(doc_, 1);
    tool_ = state()->paneldata;
  }
  void TearDown() override {
    iClearPanelData_impl(doc_, 1);
    EXPECT_EQ(state()->paneldata, nullptr);
    FoldDocTest::TearDown();
  }
  void pick(float sx, float ex) {
    zpaneledge& e = tool_->edges[0];
    e = zpaneledge{};
    e.design = d_;
    e.face = floor_;
    e.start[0] = sx;
    e.end[0] = ex;
  }
  zfolddesign* d_ = nullptr;
  zfoldface* floor_ = nullptr;
  zfoldface* wall_ = nullptr;
  zpaneltool* tool_ = nullptr;
};

TEST_F(PanelPartnerSelect, PanelModeOffSearchesNoPartner) {
  tool_->panelmode = 0;
  // Picked against the outline's run: the material is on its second side,
  // so the edge is turned round; its side code still says where the
  // material was found.
  pick(10, 0);
  selectpanelpartner(doc_);
  const zpaneledge& a = tool_->edges[0];
  EXPECT_EQ(tool_->edges[1].face, nullptr);
  EXPECT_EQ(tool_->pairing, 0);
  EXPECT_EQ(a.side, 2);
  EXPECT_NEAR(a.start[0], 0, 1e-5f);
  EXPECT_NEAR(a.end[0], 10, 1e-5f);
  EXPECT_NEAR(a.dir3d[0], 1, 1e-5f);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelPartnerSelect, WallOnTheEdgeIsTheSecondEdge) {
  // Picked short of the edge's ends: fitted to the edge both faces share.
  pick(2, 7);
  selectpanelpartner(doc_);
  const zpaneledge& a = tool_->edges[0];
  const zpaneledge& b = tool_->edges[1];
  ASSERT_EQ(b.face, wall_);
  EXPECT_EQ(b.design, d_);
  EXPECT_EQ(tool_->secondstate, 2);
  EXPECT_NEAR(a.start[0], 2, 1e-4f);
  EXPECT_NEAR(a.end[0], 7, 1e-4f);
  EXPECT_NEAR(std::fabs(b.end[0] - b.start[0]), 5, 1e-4f);
  EXPECT_NEAR(b.start[1], 0, 1e-4f);
  // The wall's edge lies on the floor's edge in the scene.
  EXPECT_NEAR(std::fabs(b.start3d[2]), 0, 1e-4f);
  EXPECT_NEAR(b.offset, 0, 1e-4f);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelPartnerSelect, NoPairingKindKeepsTheToolsKind) {
  // The partner found, but no kind fits: the kind set before stands.
  for (const int16_t kind : {int16_t{0}, int16_t{2}, int16_t{5}}) {
    tool_->pairing = kind;
    tool_->edges[1] = zpaneledge{};
    pick(2, 7);
    selectpanelpartner(doc_);
    EXPECT_EQ(tool_->edges[1].face, wall_);
    EXPECT_EQ(tool_->secondstate, 2);
    EXPECT_EQ(tool_->pairing, kind);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(PanelPartnerSelect, BothSidesPairAndJoin) {
  tool_->bothsides = 1;
  pick(0, 10);
  selectpanelpartner(doc_);
  EXPECT_EQ(tool_->pairing, 3);
  EXPECT_EQ(tool_->secondstate, 2);
  EXPECT_EQ(tool_->edges[0].side, 1);
  EXPECT_EQ(tool_->edges[1].face, wall_);

  // Without the pre-fit and with a crease across the middle, the two
  // faces are joined at an angle and both edges move off the corner.
  zitem* chain = foldtest::outline({{-5, 0}, {5, 0}}, 2);
  tool_->noprefit = 1;
  tool_->joinchain = chain;
  tool_->edges[1] = zpaneledge{};
  pick(0, 10);
  selectpanelpartner(doc_);
  tool_->joinchain = nullptr;
  idelitemlist_impl(&chain);
  EXPECT_EQ(tool_->pairing, 4);
  const float k = std::sqrt(0.5f);
  EXPECT_NEAR(tool_->joinangle, std::atan2(-k, -k), 1e-5);
  EXPECT_NEAR(std::fabs(tool_->edges[0].start[1]), 0.5f / k, 1e-4f);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelPartnerSelect, NoEdgeAlongTheLineSetsNoSecondEdge) {
  // The wall stands 3 in from the floor's edge: it meets the floor's plane
  // along a line the floor has no edge on.
  wall_->facetransform.m[10] = 3.0f;
  pick(0, 10);
  tool_->edges[0].start[1] = tool_->edges[0].end[1] = 3.0f;
  selectpanelpartner(doc_);
  EXPECT_EQ(tool_->edges[1].face, nullptr);
  EXPECT_EQ(tool_->pairing, 0);
  // A record without a picked edge, and a document without a record.
  tool_->edges[0] = zpaneledge{};
  selectpanelpartner(doc_);
  selectpanelpartner(nullptr);
  EXPECT_TRUE(msgok());
}

// Through the export: a face of 100 standing in the plane y = 50 seen from
// the origin along +y (see the line pick's tests).
class SelectPanelLine : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({square(0, 0, 100)});
    foldtest::standinview(d_->facelist, &view_.camera);
  }
  void TearDown() override {
    iClearPanelData_impl(doc_, 1);
    EXPECT_EQ(state()->paneldata, nullptr);
    FoldDocTest::TearDown();
  }
  int select(int x, int y, float tol = 3.0f, int toolmode = 0) {
    return iSelectPanelLine_impl(doc_, &view_, nullptr, x, y, tol, toolmode, 7);
  }
  zfolddesign* d_ = nullptr;
  zview_tag view_{};
};

TEST_F(SelectPanelLine, LineUnderTheCursor) {
  // On the lower line away from its snap points: the line's middle.
  ASSERT_EQ(select(60, 51), 1);
  const zpaneltool* t = state()->paneldata;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->selected, 1);
  EXPECT_EQ(t->design, d_);
  EXPECT_EQ(t->edges[0].middlegiven, 0);
  EXPECT_NEAR(t->edges[0].middle[0], 50, 1e-3f);
  EXPECT_NEAR(t->width, 100, 1e-3f);
  EXPECT_FLOAT_EQ(t->angle, kPi);
  EXPECT_EQ(t->secondpick, 0);
  // The normal faces the eye.
  EXPECT_LT(t->edges[0].normal[1], 0.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectPanelLine, PointSnapStartsALineTheNextPickEnds) {
  // At the middle of the line: a point snap.
  ASSERT_EQ(select(75, 51), 2);
  zpaneltool* t = state()->paneldata;
  ASSERT_EQ(t->secondpick, 1);
  EXPECT_EQ(t->edges[0].middlegiven, 1);
  // The same point again gives no line and keeps the first selection, and
  // so does a pick on the line away from its ends and middle.
  EXPECT_EQ(select(75, 51), 0);
  EXPECT_EQ(t->secondpick, 1);
  EXPECT_NEAR(t->edges[0].middle[0], 50, 1e-3f);
  EXPECT_EQ(select(100, 40), 0);
  EXPECT_EQ(t->secondpick, 1);
  EXPECT_NEAR(t->edges[0].middle[0], 50, 1e-3f);
  // The end of the line: the line runs from the first point to it.
  ASSERT_EQ(select(100, 51), 2);
  EXPECT_EQ(t->secondpick, 0);
  EXPECT_NEAR(t->edges[0].start[0], 50, 1e-3f);
  EXPECT_NEAR(t->edges[0].end[0], 100, 1e-3f);
  EXPECT_NEAR(t->width, 50, 1e-3f);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectPanelLine, BadInput) {
  // Off every face, zero and non-finite tolerances, no view, no 3D state,
  // the geometry tool without its document.
  EXPECT_EQ(select(5, 95), 0);
  EXPECT_EQ(select(60, 51, 0.0f), 0);
  EXPECT_EQ(select(60, 51, NAN), 0);
  EXPECT_EQ(select(60, 51, 3.0f, 1), 0);
  EXPECT_EQ(iSelectPanelLine_impl(doc_, nullptr, nullptr, 60, 51, 3.0f, 0, 7), 0);
  EXPECT_EQ(iSelectPanelLine_impl(nullptr, &view_, nullptr, 60, 51, 3.0f, 0, 7), 0);
  // A tolerance of a million pixels still picks one line.
  EXPECT_GT(select(60, 51, 1e6f), 0);
  // A miss by 4 pixels with a tolerance of 3 is caught at 4.5.
  iClearPanelData_impl(doc_, 1);
  EXPECT_EQ(select(60, 54, 3.0f), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectPanelLine, AMagnifiedWindowPicksThroughItsOwnCamera) {
  // The window draws the face through its own camera; the view's camera
  // looks 1000 to the side, where nothing is.
  zwnddata_tag wnd{};
  wnd.zoom = 2.0f;
  wnd.zoomcamera = view_.camera;
  view_.camera.view.m[9] += 1000.0f;
  EXPECT_EQ(select(60, 51), 0);
  EXPECT_EQ(iSelectPanelLine_impl(doc_, &view_, &wnd, 60, 51, 3.0f, 0, 7), 1);
  ASSERT_NE(state()->paneldata, nullptr);
  EXPECT_NEAR(state()->paneldata->width, 100, 1e-3f);
  // A window that is not magnified picks through the view's camera.
  iClearPanelData_impl(doc_, 1);
  wnd.zoom = 0.0f;
  EXPECT_EQ(iSelectPanelLine_impl(doc_, &view_, &wnd, 60, 51, 3.0f, 0, 7), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectPanelLine, FoldLinesAreNotPanelLines) {
  zfolddesign* d = d_;
  zfold* f = newfold();
  f->firstface = d->facelist;
  f->start[0] = 0;
  f->end[0] = 100;
  d->foldlist = f;
  linkfolds(d);
  EXPECT_EQ(select(60, 51), 0);
  EXPECT_TRUE(msgok());
}

// A geometry tool: a flap W wide and L long standing on y = 0, its bottom
// of the given rule type.
class SelectToolPanelLine : public SelectPanelLine {
 protected:
  void SetUp() override {
    SelectPanelLine::SetUp();
    keep_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("paneltool_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    closesidedesign(&side_);
    std::filesystem::current_path(keep_);
    std::filesystem::remove_all(dir_);
    SelectPanelLine::TearDown();
  }
  zpaneltool* withtool(int bottomtype) {
    const std::string bottom = "FROM 0,0 TO W,0 TYPE " + std::to_string(bottomtype);
    writeruledesign("FLAP.QRD", {bottom, "FROM W,0 TO W,L TYPE 1", "FROM W,L TO 0,L TYPE 1", "FROM 0,L TO 0,0 TYPE 1"},
                    {{{"W", 10.0f}, {"L", 5.0f}}, {}, {}});
    EXPECT_EQ(opensidedesign("FLAP.QRD", &side_), 1);
    iInitPanelData_impl(doc_, 1);
    zpaneltool* t = state()->paneldata;
    t->geomtool = side_.doc;
    std::strcpy(t->widthvar1, "W");
    std::strcpy(t->widthvar2, "L");
    t->length = 20.0f;
    t->keepvalues = 1;  // the length stays for the pick
    return t;
  }
  std::filesystem::path keep_, dir_;
  zsidedesign side_{};
};

TEST_F(SelectToolPanelLine, ThePanelTakesTheToolsOutlineAtTheLinesWidth) {
  // Tool mode without a tool picks nothing.
  EXPECT_EQ(select(60, 51, 3.0f, 1), 0);
  zpaneltool* t = withtool(1);
  ASSERT_EQ(select(60, 51, 3.0f, 1), 1);
  EXPECT_EQ(t->toolmode, 1);
  EXPECT_NEAR(t->width, 100, 1e-3f);
  ASSERT_EQ(t->npanels, 1);
  ASSERT_NE(t->panels[0].lists[0], nullptr);
  ASSERT_NE(t->panels[0].lists[2], nullptr);
  // The tool rebuilt at the line's width and the record's length, centred.
  zsize_tag box{};
  itemlistextent(t->panels[0].lists[0], &box);
  EXPECT_NEAR(box.xmin, -50, 1e-3f);
  EXPECT_NEAR(box.xmax, 50, 1e-3f);
  EXPECT_NEAR(box.ymax - box.ymin, 20, 1e-3f);
  EXPECT_EQ(t->piececentred[0], 0);  // its bottom is a plain cut
  EXPECT_EQ(getcurdoc(), doc_);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectToolPanelLine, KindOneTakesOnlyAPointOfTheLine) {
  zpaneltool* t = withtool(1);
  // Away from the line's ends and middle: nothing, and no selection made.
  EXPECT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 60, 51, 3.0f, 1, 1), 0);
  EXPECT_EQ(t->selected, 0);
  // At the middle of the line: selected, result 1 for this kind.
  EXPECT_EQ(iSelectPanelLine_impl(doc_, &view_, nullptr, 75, 51, 3.0f, 1, 1), 1);
  EXPECT_EQ(t->selected, 1);
  EXPECT_EQ(t->pickkind, 1);
  EXPECT_EQ(t->secondpick, 1);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectToolPanelLine, ALineBetweenTwoPointsStandsOnTheWholeEdge) {
  zpaneltool* t = withtool(2);
  // From the middle of the lower edge to its end: in tool mode the line
  // widens to the whole edge of the face, and the tool's creased bottom
  // passes through the middle.
  ASSERT_EQ(select(75, 51, 3.0f, 1), 2);
  ASSERT_EQ(select(100, 51, 3.0f, 1), 2);
  EXPECT_EQ(t->secondpick, 0);
  const float lo = std::min(t->edges[0].start[0], t->edges[0].end[0]);
  const float hi = std::max(t->edges[0].start[0], t->edges[0].end[0]);
  EXPECT_NEAR(lo, 0, 1e-3f);
  EXPECT_NEAR(hi, 100, 1e-3f);
  EXPECT_EQ(t->piececentred[0], 1);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectToolPanelLine, TwoFacesAlongTheLineGiveTwoLinesAndASecondPickForEach) {
  // A second design below the first, in the same plane: its top edge lies
  // on the first face's lower edge.
  zfolddesign* below = design({square(0, -100, 100)});
  foldtest::standinview(below->facelist, &view_.camera);
  zpaneltool* t = withtool(1);
  ASSERT_EQ(select(60, 51, 3.0f, 1), 1);
  ASSERT_EQ(t->nlines, 2);
  EXPECT_NE(t->edges[0].face, t->edges[1].face);
  for (const zpaneledge& e : t->edges) {
    EXPECT_NEAR(std::fabs(e.end[0] - e.start[0]), 100, 1e-3f);
    EXPECT_NEAR(e.start[1], 0, 1e-3f);
  }
  // From the middle to the end: each face keeps its own line, from its own
  // first point.
  ASSERT_EQ(select(75, 51, 3.0f, 1), 2);
  ASSERT_EQ(t->nlines, 2);
  zfoldface* faces[2] = {t->edges[0].face, t->edges[1].face};
  ASSERT_EQ(select(75, 51, 3.0f, 1), 0);  // the same point makes no line
  ASSERT_EQ(select(100, 51, 3.0f, 1), 2);
  ASSERT_EQ(t->nlines, 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(t->edges[k].face, faces[k]);
    EXPECT_NEAR(t->edges[k].start[0], 50, 1e-3f);
    EXPECT_NEAR(t->edges[k].end[0], 100, 1e-3f);
  }
  EXPECT_NEAR(t->width, 50, 1e-3f);
  // In plain mode a pick takes one line.
  iClearPanelData_impl(doc_, 1);
  ASSERT_EQ(select(60, 51), 1);
  EXPECT_EQ(state()->paneldata->nlines, 1);
  EXPECT_TRUE(msgok());
}

TEST_F(SelectToolPanelLine, TheToolReshapesThePanelOnAFold) {
  // A fold along the lower line: the plain tool refuses it, the geometry
  // tool takes the line and remembers the fold it reshapes.
  zfold* f = newfold();
  f->firstface = d_->facelist;
  f->start[0] = 0;
  f->end[0] = 100;
  d_->foldlist = f;
  linkfolds(d_);
  EXPECT_EQ(select(60, 51), 0);
  zpaneltool* t = withtool(1);
  ASSERT_EQ(select(60, 51, 3.0f, 1), 1);
  EXPECT_EQ(t->existingfold, f);
  // A free edge of the face has no fold to reshape.
  ASSERT_EQ(select(50, 30, 3.0f, 1), 1);
  EXPECT_EQ(t->existingfold, nullptr);
  EXPECT_TRUE(msgok());
}
