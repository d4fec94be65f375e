// Rule path parameters, the die press stretch, the accessors of the rule
// path layer and the rule map's choice of path type.
#include "core/mfg/rulepathlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/rulemap.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "tests/core/model/designfixture.h"

namespace {

class RulePathLayer : public DesignTest {
 protected:
  // Defines the variable before setting it and clears the message in between, so a repeated call
  // on an existing name leaves nothing behind from the definition. A message from setrealvarbyname
  // itself stays and would show in a later msgok().
  void setreal(const char* name, float v) {
    definevarbyname(&doc, name);
    clearmsg();
    setrealvarbyname(&doc, name, v);
  }
};

TEST_F(RulePathLayer, ParametersByUnitAndDefaults) {
  zrulepathparams p{};
  // With no variable defined, the read fills every parameter with its default and returns 0. It
  // still returns 0 further down when only some are set, and 1 once writerulepathparams has stored
  // them.
  EXPECT_EQ(readrulepathparams(&doc, &p), 0);
  const int16_t flags[6] = {2, 1, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.flags[i], flags[i]) << i;
  EXPECT_FLOAT_EQ(p.circlediameter, 127.0f);
  EXPECT_FLOAT_EQ(p.rotarywidth, 19.05f);
  EXPECT_FLOAT_EQ(p.flatheight, 12.7f);
  EXPECT_FLOAT_EQ(p.rotaryhorizontal, 12.7f);
  EXPECT_FLOAT_EQ(p.flatvertical, 9.525f);
  EXPECT_FLOAT_EQ(p.marklength, 9.525f);
  EXPECT_TRUE(msgok());
  definevarbyname(&doc, "RLMAP.");
  definevarbyname(&doc, "RLMAP.PARAM.");
  setreal("RLMAP.PARAM.CIRDIA", 127.0f);
  setreal("RLMAP.PARAM.OPTLV", 2.6f);
  readrulepathparams(&doc, &p);
  EXPECT_FLOAT_EQ(p.circlediameter, 127.0f);
  EXPECT_EQ(p.flags[0], 3) << "integers round";
  // Variables hold document units while the struct holds scaled lengths. With a scale of 25.4 a
  // stored 5 reads as 5 * 25.4 = 127, and writing 127 stores 127 / 25.4 = 5 again.
  doc.unitscale = 25.4f;
  setreal("RLMAP.PARAM.CIRDIA", 5.0f);
  EXPECT_EQ(readrulepathparams(&doc, &p), 0);
  EXPECT_NEAR(p.circlediameter, 127.0f, 1e-3f);
  p.circlediameter = 127.0f;
  EXPECT_EQ(writerulepathparams(&doc, &p), 1);
  float v = 0;
  ASSERT_EQ(getrealvarbyname(&doc, "RLMAP.PARAM.CIRDIA", &v), 1);
  EXPECT_FLOAT_EQ(v, 5.0f);
  EXPECT_EQ(readrulepathparams(&doc, &p), 1);
}

TEST_F(RulePathLayer, StretchFactorOfRotaryDies) {
  EXPECT_FLOAT_EQ(rotarystretchfactor(&doc), 1.0f);
  definevarbyname(&doc, "DPRS.");
  setreal("DPRS.RDB", 1);
  setreal("DPRS.DESLEV", 0.98f);
  EXPECT_FLOAT_EQ(rotarystretchfactor(&doc), 1.0f) << "no cylinder value";
  setreal("DPRS.CLNLEV", 1.02f);
  // The factor is DESLEV over CLNLEV, here 0.98 / 1.02 or about 0.961. It needs both values, so
  // with only DESLEV set the result above is 1.
  EXPECT_FLOAT_EQ(rotarystretchfactor(&doc), 0.98f / 1.02f);
  setreal("DPRS.RDB", 0);
  EXPECT_FLOAT_EQ(rotarystretchfactor(&doc), 1.0f);
  setreal("DPRS.RDB", 1);
  // A DESLEV of exactly 1 means no stretch, although CLNLEV is still 1.02 and the plain quotient
  // would be about 0.980.
  setreal("DPRS.DESLEV", 1.0f);
  EXPECT_FLOAT_EQ(rotarystretchfactor(&doc), 1.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(RulePathLayer, FindingRenumberingAndSelectingPaths) {
  EXPECT_EQ(findrulepathnode(&doc, 100), nullptr);
  EXPECT_TRUE(msgok()) << "no layer is no failure";
  addsection(doc.rootsection, "RULEPATH", 100);
  zitemtree* rule = addsection(sec(":RULEPATH"), "RULE", 200);
  // The numbers leave gaps, and each path is named after its number, so a later renumbering shows
  // in both the number and the name.
  for (int n : {100, 120, 130, 150}) {
    zitemtree* p = addsection(rule, ("PATH" + std::to_string(n)).c_str(), n, kRulePathClass);
    // A start marker first, then the path's lines.
    zitem* marker = line(10, 0, float(n), 0.5f, float(n), 0);
    // The marker has type 0 and the two lines after it type 5. That is how the checks below tell
    // whether the marker was skipped when the items and the line type are read.
    additemnode(&doc, marker, p, nullptr);
    additemnode(&doc, line(100, 0, float(n), 10, float(n), 5), p, nullptr);
    additemnode(&doc, line(200, 10, float(n), 10, float(n) + 5, 5), p, nullptr);
  }
  zitemtree* p120 = findrulepathnode(&doc, 120);
  ASSERT_NE(p120, nullptr);
  zitem* items = rulepathitems(p120);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(getitemnumber(items), 100) << "the start marker is left out";
  int16_t subtype = 0;
  EXPECT_EQ(rulepathlinetype(p120, &subtype), 5);
  EXPECT_EQ(subtype, 0);
  zitemtree* nodes[8] = {};
  EXPECT_EQ(rulepathsoftype(&doc, 5, nodes), 4);
  EXPECT_EQ(rulepathsoftype(&doc, 7, nodes), 0);
  // Two ranges select exactly their paths.
  zselitemref ref{};
  initenviron(&doc, rule, &ref.env);
  // The ranges form a linked list, first pointing to second, and ref only borrows them. Both must
  // outlive the call to selectedrulepaths.
  zitemrangenode second{130, 130, nullptr}, first{120, 120, &second};
  ref.ranges = &first;
  ASSERT_EQ(selectedrulepaths(&ref, nodes), 2);
  EXPECT_EQ(nodes[0]->firstnum, 120);
  EXPECT_EQ(nodes[1]->firstnum, 130);
  // After 130 goes, the paths renumber 100 (kept), 110, 120.
  deleteitembynum(rule, 130);
  // Paths 100, 120 and 150 are left. Position k, counted from 0, gets number 100 + 10k and name
  // PATH(k + 1), so 150 becomes 120 and PATH3. The first path already has its number and keeps the
  // name PATH100.
  renumberrulepaths(rule);
  EXPECT_EQ(numbers(rule), (std::vector<int>{100, 110, 120}));
  EXPECT_EQ(name(findrulepathnode(&doc, 100)), "PATH100");
  EXPECT_EQ(name(findrulepathnode(&doc, 110)), "PATH2");
  EXPECT_EQ(name(findrulepathnode(&doc, 120)), "PATH3");
  // Paths of one shape are copies of each other.
  EXPECT_EQ(rulepathcopies(&doc, true, false, 100, nodes), 3);
  // With the first flag clear, path 100 counts only itself and not its two shifted twins. A number
  // that names no path, such as 400, gives 0.
  EXPECT_EQ(rulepathcopies(&doc, false, false, 100, nodes), 1);
  EXPECT_EQ(rulepathcopies(&doc, true, false, 400, nodes), 0);
}

TEST(RuleMap, AlternateTypeBySteepnessAndCircles) {
  zrulemaptable table{};
  table.count = 1;
  table.maxcirclediameter = 127.0f;
  const float deg = 0.01745329f;
  // Each call overwrites the angle of row 0, in radians, and leaves it there. A direct call to
  // usealternate afterwards still works with the last angle given.
  auto alt = [&](float angle, zlineitem* l) {
    table.rows[0].angle = angle * deg;
    return usealternate(&table, 0, l);
  };
  zlineitem* horizontal = newlinexy(0, 0, 10, 0);
  zlineitem* vertical = newlinexy(0, 0, 0, 10);
  const float c = std::cos(30 * deg), s = std::sin(30 * deg);
  zlineitem* atangle = newlinexy(0, 0, 10 * c, 10 * s);
  // An item takes the alternate type when it is steeper than the row's angle. The horizontal line
  // has steepness 0 and never exceeds 10 or 89; the vertical one has 90 and exceeds both 1 and 89.
  EXPECT_FALSE(alt(10, horizontal));
  EXPECT_FALSE(alt(89, horizontal));
  EXPECT_TRUE(alt(1, vertical));
  EXPECT_TRUE(alt(89, vertical));
  EXPECT_FALSE(alt(30, atangle)) << "strict: at the angle the primary type";
  EXPECT_TRUE(alt(29, atangle));
  zcoord_tag centre{0, 0};
  zlineitem* small = newcircle(&centre, 100.0f, 1);
  zlineitem* large = newcircle(&centre, 200.0f, 1);
  // A diameter of 100 lies within the maximum of 127, so the circle takes the alternate type even
  // at 89 degrees, without its tangent being looked at.
  EXPECT_TRUE(alt(89, small));
  EXPECT_TRUE(usealternate(&table, 0, small));
  // A larger circle is judged by its middle tangent: it starts at the
  // bottom, so the tangent at its top runs level.
  EXPECT_FALSE(alt(60, large));
  EXPECT_FALSE(usealternate(&table, 1, vertical)) << "no such row";
  zitem* all[] = {horizontal, vertical, atangle, small, large};
  for (zitem* i : all) ideleteitem_impl(&i);
}

TEST(RuleMap, ArcsSplitWhereTheTangentTurnsPastTheAngle) {
  // A half circle of radius 10 over the top, from (10, 0) to (-10, 0).
  zlineitem* arc = newlinexy(10, 0, -10, 0);
  // newlinexy gives only the end points, so the fields of the arc are filled by hand. The length
  // has to equal radius times sweep, 10 * pi or about 31.42, because the pieces are summed against
  // it below.
  arc->geom.radius = 10.0f;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.sweep = static_cast<float>(std::numbers::pi);
  arc->geom.length = static_cast<float>(10 * std::numbers::pi);
  const float total = arc->geom.length;
  // On this half circle the tangent stands at 45 degrees at polar angles 45 and 135. The cuts fall
  // at (7.07, 7.07) and (-7.07, 7.07) and give lengths of about 7.85, 15.71 and 7.85.
  splitarcatangle(arc, static_cast<float>(std::numbers::pi / 4));
  std::vector<zlineitem*> pieces;
  // The arc itself becomes the first piece and the others are linked behind it, so deleting the
  // list from arc frees them all.
  for (zitem* i = arc; i != nullptr; i = i->next) pieces.push_back(static_cast<zlineitem*>(i));
  ASSERT_EQ(pieces.size(), 3u);
  const float e = 10 * std::sin(static_cast<float>(std::numbers::pi / 4));
  EXPECT_NEAR(pieces[0]->geom.endx, e, 1e-3f);
  EXPECT_NEAR(pieces[0]->geom.endy, e, 1e-3f);
  EXPECT_NEAR(pieces[1]->geom.endx, -e, 1e-3f);
  EXPECT_NEAR(pieces[2]->geom.endx, -10, 1e-3f);
  float sum = 0;
  for (zlineitem* p : pieces) sum += p->geom.length;
  EXPECT_NEAR(sum, total, 1e-3f);
  zitem* list = arc;
  idelitemlist_impl(&list);
  // At 0 or 90 degrees nothing is split.
  for (float angle : {0.0f, static_cast<float>(std::numbers::pi / 2)}) {
    zlineitem* a = newlinexy(10, 0, -10, 0);
    a->geom.radius = 10.0f;
    a->geom.centrex = a->geom.centrey = 0;
    a->geom.sweep = static_cast<float>(std::numbers::pi);
    a->geom.length = static_cast<float>(10 * std::numbers::pi);
    splitarcatangle(a, angle);
    EXPECT_EQ(a->next, nullptr);
    zitem* one = a;
    ideleteitem_impl(&one);
  }
}

}  // namespace

namespace {

class PathCrossings : public DesignTest {};

TEST_F(PathCrossings, JointsCornersAndCrossings) {
  zitemtree* cuts = addsection(doc.rootsection, "D", 100);
  zitemtree* own = addsection(doc.rootsection, "P", 200);
  additemnode(&doc, line(100, 5, -5, 5, 5, 1), cuts, nullptr);       // crosses at 5
  additemnode(&doc, line(200, 20.003f, -5, 20.003f, 5, 1), cuts, nullptr);  // beside the corner at 20
  zitem* piece = line(0, 0, 0, 10, 0, 1);
  piece->next = line(0, 10, 0, 20, 0, 1);
  piece->next->next = line(0, 20, 0, 20, 10, 1);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  float at[300];
  int16_t kinds[300];
  // Positions are lengths along the chain of three items of 10 each, so the corner at (20, 0) is
  // at 20 and the end at 30. Kind 1 marks a crossing with another rule, kind 2 a joint. The
  // straight joint at 10 is dropped with a clearance of 0.5.
  int n = pathcrossings(&env, own, piece, 0.5f, at, kinds);
  // Start, the crossing, the corner (the crossing beside it adds nothing), the end.
  ASSERT_EQ(n, 4);
  EXPECT_FLOAT_EQ(at[0], 0);
  EXPECT_NEAR(at[1], 5, 1e-4f);
  EXPECT_EQ(kinds[1], 1);
  EXPECT_NEAR(at[2], 20, 1e-4f);
  EXPECT_EQ(kinds[2], 2);
  EXPECT_NEAR(at[3], 30, 1e-4f);
  // Without a clearance the straight joint at 10 counts too.
  n = pathcrossings(&env, own, piece, 0.0f, at, kinds);
  ASSERT_EQ(n, 5);
  EXPECT_NEAR(at[2], 10, 1e-4f);
  EXPECT_EQ(kinds[2], 2);
  // The piece was never added to the document, so the test has to delete it.
  idelitemlist_impl(&piece);
}

TEST_F(PathCrossings, PathsThatDoNotTouchPairAlone) {
  addsection(doc.rootsection, "RULEPATH", 100);
  zitemtree* rule = addsection(sec(":RULEPATH"), "RULE", 200);
  for (int n : {100, 110, 120}) {
    zitemtree* p = addsection(rule, ("PATH" + std::to_string(n / 10 - 9)).c_str(), n, kRulePathClass);
    additemnode(&doc, line(100, 0, float(n), 10, float(n), 5), p, nullptr);
  }
  zitemtree* a[8] = {};
  zitemtree* b[8] = {};
  // Paths 100 and 120 stand for the two sides of the pair, and the path 110 lying between them is
  // not drawn in. A number without a path, as 400 below, gives no pair at all.
  EXPECT_EQ(pairrulepaths(&doc, true, 100, 120, a, b), 1);
  EXPECT_EQ(a[0], findrulepathnode(&doc, 100));
  EXPECT_EQ(b[0], findrulepathnode(&doc, 120));
  EXPECT_EQ(pairrulepaths(&doc, true, 100, 400, a, b), 0);
}

}  // namespace
