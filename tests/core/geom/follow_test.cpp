// Path following: FOLlow and MFOLLOW over a path finder of the test's own,
// and the follow services of the drawing tool with their redraw hints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chainitems.h"
#include "core/geom/follow.h"
#include "core/geom/points.h"
#include "core/model/plothints.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "geomcmdfixture.h"

namespace {

using chaintest::Chain;

// The path finder of the tests: hands out the paths queued, one per call
// (an empty one finds nothing), and notes what it was asked.
struct zfakefinder {
  std::vector<std::vector<zcoord_tag>> paths;
  size_t next = 0;
  std::vector<float> gaps;
  std::vector<int> sides;
  std::vector<zcoord_tag> targets;
  float followgapseen = 0.0f;
};
zfakefinder finder;

zitem* fakefollowpath(zenviron*, const zseldata*, zcoord_tag, float, zcoord_tag target, int side, int, float gap) {
  finder.gaps.push_back(gap);
  finder.sides.push_back(side);
  finder.targets.push_back(target);
  finder.followgapseen = coresettings->followgap;
  if (finder.next >= finder.paths.size()) return nullptr;
  const std::vector<zcoord_tag>& pts = finder.paths[finder.next++];
  if (pts.size() < 2) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 1; i < pts.size(); ++i)
    appenditemtail(chaintest::line(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y), &head, &tail);
  const zcoord_tag a = pts[pts.size() - 2], b = pts.back();
  gwork->followendangle = static_cast<float>(std::atan2(b.y - a.y, b.x - a.x));
  return head;
}

void noretraces(zitem**) {}

class FollowCommands : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    finder = zfakefinder{};
    gloopcalls.followpath = fakefollowpath;
    gloopcalls.removeretraces = noretraces;
  }
};

TEST_F(FollowCommands, ArgumentChecks) {
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"FOLlow TO 10 0 RIGht", "UIDMIS"},          // a side wants two targets
      {"FOLlow TO 10 0 20 0 LEFt RIGht", "UIKCON"},
      {"FOLlow", "UIDMIS"},
      {"FOLlow LOOp TO 10 0", "UIDMIS"},           // a loop wants a side
      {"FOLlow TO 10 0 GAP 2000000", "UILSIZ"},
      {"FOLlow TO 2000000 0", "UILSIZ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exec(c.text), c.code) << c.text;
    EXPECT_TRUE(items().empty()) << c.text;
    EXPECT_EQ(coresettings->followgap, 0.254f) << c.text;
  }
  EXPECT_TRUE(finder.gaps.empty());
}

TEST_F(FollowCommands, TwoTargetsFollowAndMerge) {
  finder.paths = {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}};
  ASSERT_EQ(exec("FOLlow FROm 0 0 TO 10 0 20 0 RIGht"), "      ");
  ASSERT_EQ(finder.sides.size(), 2u);
  EXPECT_EQ(finder.sides[0], 1);
  EXPECT_EQ(finder.targets[1].x, 20.0f);
  const std::vector<zitem*> made = items();
  ASSERT_EQ(made.size(), 1u);   // the two pieces merged
  EXPECT_EQ(chaintest::endof(made[0]).x, 20.0f);
  EXPECT_EQ(view.lastpoint.x, 20.0f);
  // KEEp leaves the pieces as they came.
  finder = zfakefinder{};
  finder.paths = {{{0, 5}, {10, 5}}, {{10, 5}, {20, 5}}};
  ASSERT_EQ(exec("FOLlow FROm 0 5 TO 10 5 20 5 KEEp"), "      ");
  EXPECT_EQ(items().size(), 3u);
}

TEST_F(FollowCommands, GapHoldsForTheCommandOnly) {
  finder.paths = {{{0, 0}, {10, 0}}};
  ASSERT_EQ(exec("FOLlow FROm 0 0 TO 10 0 GAP 0.001"), "      ");
  EXPECT_EQ(finder.gaps[0], 0.005f);
  EXPECT_EQ(coresettings->followgap, 0.254f);
  finder = zfakefinder{};
  finder.paths = {{{0, 1}, {10, 1}}};
  ASSERT_EQ(exec("FOLlow FROm 0 1 TO 10 1 GAP 2"), "      ");
  EXPECT_EQ(finder.gaps[0], 2.0f);
  EXPECT_EQ(coresettings->followgap, 0.254f);
}

TEST_F(FollowCommands, NothingFoundOrOnlyRetracedAddsNothing) {
  finder.paths = {{}};
  EXPECT_EQ(exec("FOLlow FROm 0 0 TO 10 0"), "UINPTH");
  // Out and back along the same lines: a loop that encloses nothing.
  finder = zfakefinder{};
  finder.paths = {{{0, 0}, {10, 0}, {10, 5}, {10, 0}, {0, 0}}};
  EXPECT_EQ(exec("FOLlow FROm 0 0 TO 10 5 LOOp RIGht AT 0"), "UINPTH");
  EXPECT_TRUE(items().empty());
  // One point and the start that LOOp appends are two targets: the side is
  // accepted and the walk runs to the point and back.
  finder = zfakefinder{};
  finder.paths = {{{0, 0}, {10, 0}, {10, 5}}, {{10, 5}, {0, 5}, {0, 0}}};
  EXPECT_EQ(exec("FOLlow FROm 0 0 TO 10 5 LOOp RIGht"), "      ");
  ASSERT_EQ(finder.targets.size(), 2u);
  EXPECT_EQ(finder.targets[1].x, 0.0f);
  EXPECT_EQ(finder.targets[1].y, 0.0f);
  EXPECT_FALSE(items().empty());
  EXPECT_EQ(coresettings->followgap, 0.254f);
}

TEST_F(FollowCommands, AnOffsetMovesThePathSideways) {
  finder.paths = {{{0, 0}, {10, 0}}};
  EXPECT_EQ(exec("FOLlow FROm 0 0 TO 10 0 OFFset 2"), "      ");
  EXPECT_FALSE(items().empty());
}

TEST(FollowSteps, LoopAreaAndOffsetMessages) {
  clearmsg();
  Chain square, backandforth;
  square.path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  backandforth.path({{0, 0}, {10, 0}, {10, 5}, {10, 0}, {0, 0}});
  loopareacheck(&square.head, 0.254f);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(square.count(), 4);
  loopareacheck(&backandforth.head, 0.254f);
  EXPECT_TRUE(msgis("UINPTH"));
  EXPECT_EQ(backandforth.head, nullptr);
  for (const auto& c : {std::pair<int, const char*>{1, "UKLOOP"}, {2, "UKFEND"}, {7, "UIKNON"}}) {
    clearmsg();
    offsetfailmessage(c.first);
    EXPECT_TRUE(msgis(c.second)) << c.first;
  }
  clearmsg();
}

TEST_F(FollowCommands, MfollowSegments) {
  EXPECT_EQ(exec("MFOLLOW GROUP"), "UIDMIS");
  EXPECT_EQ(exec("MFOLLOW 0,0,LINETO"), "UIDMIS");           // a segment without its point
  EXPECT_EQ(exec("MFOLLOW 0,0,FOLARC,(:,1),10,0"), "UILNEX");  // a named item that is not there
  EXPECT_TRUE(items().empty());
  // A straight line, an arc and a followed piece found on the third rung.
  finder.paths = {{}, {}, {{10, 10}, {20, 10}}};
  ASSERT_EQ(exec("MFOLLOW 0,0,LINETO,10,0,ARCTHRO,12,5,10,10,LEFTTO,20,10 TYPe 3"), "      ");
  EXPECT_EQ(finder.gaps, (std::vector<float>{0.0254f, 0.0508f, 0.127f}));
  EXPECT_EQ(coresettings->followgap, 0.254f);
  EXPECT_EQ(finder.sides[0], 0);
  const std::vector<zitem*> made = items();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_LT(asline(made[0])->geom.radius, 0.0f);
  EXPECT_GT(asline(made[1])->geom.radius, 0.0f);
  for (zitem* i : made) EXPECT_EQ(ashdr(i)->typecode, 3);
}

// The sections the overlap removal of MFOLLOW DELete was run against, and
// whether the filter it was given limited item numbers.
struct zoverlaprun {
  zitemtree* section;
  bool itemranges;
};
std::vector<zoverlaprun> overlapruns;

void fakecheckoverlap(zenviron* env, zdoc_tag*, zitemtree** first, zitemtree*, const zseldata* filter, float, int) {
  overlapruns.push_back({first != nullptr ? *first : env->node, findselblock(filter, SELK_ITEMS) != nullptr});
}

// DELete takes the overlap out of the working section, or out of each
// section "LAYERs" names (the layer restriction, which limits a search from
// the working section, left out there).
TEST_F(FollowCommands, MfollowDeleteRunsInEachNamedSection) {
  addsection(doc.rootsection, "A", 100);
  addsection(doc.rootsection, "B", 200);
  view.curitem = 300;
  gloopcalls.checkoverlap = fakecheckoverlap;
  const struct {
    const char* command;
    std::vector<const char*> sections;
  } cases[] = {
      {"MFOLLOW 0,0,LINETO,10,0 DELete", {""}},
      {"MFOLLOW 0,0,LINETO,10,0 DELete LAYERs A B", {":A", ":B"}},
      {"MFOLLOW 0,0,LINETO,10,0 DELete LAYERs B NOSUCH", {":B"}},
  };
  for (const auto& c : cases) {
    overlapruns.clear();
    ASSERT_EQ(exec(c.command), "      ") << c.command;
    ASSERT_EQ(overlapruns.size(), c.sections.size()) << c.command;
    for (size_t k = 0; k < c.sections.size(); ++k) {
      zitemtree* want = c.sections[k][0] == '\0' ? doc.rootsection : sec(c.sections[k]);
      ASSERT_NE(want, nullptr) << c.sections[k];
      EXPECT_EQ(overlapruns[k].section, want) << c.command << " " << k;
      EXPECT_FALSE(overlapruns[k].itemranges) << c.command << " " << k;
    }
  }
  overlapruns.clear();
}

// In a layout document MFOLLOW notes which of the classes 0..24 the view's
// filter and the command's filter let through; a filter without class
// ranges lets every class through.
TEST_F(FollowCommands, MfollowInALayoutNotesTheFiltersClasses) {
  zselblock* classes = parserangetext("0..2,10..", SELK_CLASSES);
  ASSERT_NE(classes, nullptr);
  classes->nextblock = view.viewfilter.blocks;
  view.viewfilter.blocks = classes;
  const int32_t savedmode = doc.docmode;
  doc.docmode = 3;
  std::memset(&gfollowclasses, 0, sizeof gfollowclasses);
  finder.paths = {{{10, 10}, {20, 10}}};
  const std::string code = exec("MFOLLOW 0,0,LINETO,10,0");
  doc.docmode = savedmode;
  idelseldata_impl(&view.viewfilter);
  ASSERT_EQ(code, "      ");
  for (int c = 0; c < 25; ++c) {
    EXPECT_EQ(gfollowclasses.view[c], c <= 2 || c >= 10 ? 1 : 0) << c;
    EXPECT_EQ(gfollowclasses.command[c], 1) << c;
  }
}

// ---- the drawing tool

class FollowTool : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    finder = zfakefinder{};
    gloopcalls.followpath = fakefollowpath;
    gloopcalls.removeretraces = noretraces;
  }
  void TearDown() override {
    idelitemlist_impl(&current);
    idelitemlist_impl(&path);
    GeomCommandTest::TearDown();
  }
  zitem* current = nullptr;
  zitem* path = nullptr;
};

TEST_F(FollowTool, NothingFoundOnAnyRungLeavesTheStartAngle) {
  gwork->followendangle = 9.0f;
  float end = -1.0f;
  EXPECT_EQ(idofollowpath_impl({0, 0}, {10, 0}, 0.7f, 1, 0.0f, 0, &current, &path, &end), 1);
  EXPECT_EQ(finder.gaps, (std::vector<float>{0.0254f, 0.0508f, 0.127f, 0.254f, 0.508f}));
  EXPECT_EQ(gwork->followendangle, 0.7f);
  EXPECT_EQ(end, -1.0f);
  EXPECT_EQ(path, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(FollowTool, AFoundPieceJoinsThePathAndIsShown) {
  finder.paths = {{{0, 0}, {10, 0}, {10, 10}}};
  float end = 0.0f;
  // An offset of 0.004 is no offset: nothing waits for the offset service.
  EXPECT_EQ(idofollowpath_impl({0, 0}, {10, 10}, 0.0f, 1, 0.004f, 0, &current, &path, &end), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(countlist(path), 2);
  EXPECT_EQ(countlist(current), 2);
  EXPECT_NE(current, path);
  EXPECT_NEAR(end, HALFPI_F, 1e-6f);
  // A real offset is shown with its rounded corners.
  finder.paths.push_back({{10, 10}, {0, 10}});
  EXPECT_EQ(idofollowpath_impl({10, 10}, {0, 10}, end, 1, 0.006f, 0, &current, &path, &end), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(countlist(path), 3);
  EXPECT_EQ(countlist(current), 5);
}

TEST_F(FollowTool, DirectPiecesTakeTheCurrentRuleType) {
  doc.drawdefaults.linetype = 5;
  doc.drawdefaults.pointage = 3;
  float end = 0.0f;
  EXPECT_EQ(idofollowdirect_impl({0, 0}, {0, 10}, 10.0f, 0.0f, 0, &current, &path, &end), 0);
  clearmsg();
  ASSERT_EQ(countlist(path), 1);
  EXPECT_EQ(asline(path)->typecode, 5);
  EXPECT_EQ(asline(path)->pointage, 3);
  EXPECT_NEAR(end, HALFPI_F, 1e-6f);
  EXPECT_EQ(countlist(current), 1);
  EXPECT_EQ(idofollowarc_impl({0, 10}, {10, 10}, {5, 15}, 0.0f, 0, &current, &path, &end), 0);
  clearmsg();
  ASSERT_EQ(countlist(path), 2);
  EXPECT_GT(asline(path->next)->geom.radius, 0.0f);
}

int extentcount(const zplothints& h) {
  int n = 0;
  for (const zboxnode* b = h.extents; b != nullptr; b = b->next) ++n;
  return n;
}

TEST_F(FollowTool, ReplotAreas) {
  zplothints hints;
  iinitplothints_impl(&hints);
  // 150 items far apart: one merged extent.
  Chain many;
  for (int i = 0; i < 150; ++i) many.line(i * 100.0f, 0, i * 100.0f + 1, 0);
  addreplotareas(many.head, &hints);
  ASSERT_EQ(extentcount(hints), 1);
  EXPECT_NEAR(hints.extents->box.xmin, -0.005f, 1e-6f);
  EXPECT_NEAR(hints.extents->box.xmax, 14901.005f, 1e-2f);
  iclearplothints_impl(&hints);
  // A few: separate boxes, overlapping ones merged.
  Chain few;
  few.line(0, 0, 10, 0);
  few.line(5, 0, 5, 5);
  few.line(100, 0, 110, 0);
  addreplotareas(few.head, &hints);
  EXPECT_EQ(extentcount(hints), 2);
  iclearplothints_impl(&hints);
  // An infinite construction line anywhere: redraw everything.
  zitem* con = nullptr;
  allocitem(&con, ITEM_CONLINE);
  ascon(con)->vector = {1, 0};
  few.add(con);
  addreplotareas(few.head, &hints);
  EXPECT_EQ(hints.redrawall, 1);
  EXPECT_EQ(extentcount(hints), 0);
  iclearplothints_impl(&hints);
}

TEST_F(FollowTool, ReplotHintsShowTheOffsetBase) {
  zplothints hints;
  iinitplothints_impl(&hints);
  current = chaintest::line(0, 0, 10, 0);
  Chain base;
  base.line(0, 0, 10, 0);
  base.line(10, 0, 10, 10);
  EXPECT_EQ(ireplothints_impl(&hints, 2.0f, 0, &current, base.head), 1);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(hints.hintword3, 1);
  EXPECT_EQ(extentcount(hints), 1);
  EXPECT_EQ(countlist(current), 3);  // the two sides and their corner arc
  iclearplothints_impl(&hints);
}

}  // namespace
