// TACKADD, TACKDEL and STRAPADD on typed rules: tack gaps cut and closed,
// the command result, and straps built between two rule chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "../geom/geomcmdfixture.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/structuredump.h"
#include "core/model/work.h"
#include "core/model/worksubsections.h"

namespace {

class TackCmds : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    doc.unitscale = 1;
  }
  // The rules of the working section as "x0 y0 x1 y1 type", rounded.
  std::vector<std::string> rules(int16_t type) {
    std::vector<std::string> out;
    for (zitem* it : items()) {
      if (it->type != ITEM_LINE || asline(it)->typecode != type) continue;
      const zgeomline& g = asline(it)->geom;
      char text[96];
      std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", g.startx, g.starty, g.endx, g.endy);
      out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TackCmds, TackCutsTheRulesAroundThePoint) {
  ASSERT_EQ(exec("FROM 0,0 TO 10,0 TYPE 103;FROM 5.1,0.1 TO 5.1,10 TYPE 103;FROM 5,0.1 TO 5.1,0.1 TYPE 103;"
                 "FROM 5.3,0.39 TO 5.5,0.39 TYPE 103;FROM 0,1 TO 10,1"),
            "      ");
  EXPECT_EQ(exec("TACKADD 1 POSition 5 3"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 0.0f);
  const float r = 0.396875f;
  const float y = std::sqrt(r * r - 0.01f);  // the vertical rule meets the circle there
  char vertical[64];
  std::snprintf(vertical, sizeof vertical, "%.4f %.4f %.4f %.4f", 5.1, y, 5.1, 10.0);
  EXPECT_EQ(rules(103), (std::vector<std::string>{"0.0000 0.0000 4.6031 0.0000", "5.1000 " +
                                                      std::string(vertical).substr(7), "5.3000 0.3900 5.5000 0.3900",
                                                  "5.3969 0.0000 10.0000 0.0000"}));
  EXPECT_EQ(rules(1).size(), 1u);  // another type: untouched
  EXPECT_EQ(exec("TACKADD 5 POSition 5 3 TYPe 104"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, -1.0f);
}

// A rule that the circle cuts twice is replaced by what is left of it even
// when that is one piece: the piece is a new rule, the old number is gone.
TEST_F(TackCmds, RuleCutTwiceIsReplacedByItsPiece) {
  ASSERT_EQ(exec("FROM 4.603125,0 TO 10,0 TYPE 103"), "      ");
  std::vector<int> before;
  foreachsectionentry(view.workenv.node, [&](zitemtree* n) { before.push_back(n->firstnum); });
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(exec("TACKADD " + std::to_string(before[0] / 100) + " POSition 5 3"), "      ");
  EXPECT_EQ(rules(103), (std::vector<std::string>{"5.3969 0.0000 10.0000 0.0000"}));
  std::vector<int> after;
  foreachsectionentry(view.workenv.node, [&](zitemtree* n) { after.push_back(n->firstnum); });
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0], before[0]);
}

TEST_F(TackCmds, BezierKeepsItsCurveOutsideTheTack) {
  // A Bezier along y = 0 from 0 to 10 crossing the tack at x = 5: two
  // Beziers of its own curve, ending 0.396875 from the centre; one that
  // only ends in the circle is shortened in place under its number.
  const auto bezier = [&](int number, float x0, float x1) {
    zitem* bz = nullptr;
    allocitem(&bz, ITEM_BEZIER);
    const float d = (x1 - x0) / 3;
    asbezier(bz)->p[0] = {x0, 0};
    asbezier(bz)->p[1] = {x0 + d, 0};
    asbezier(bz)->p[2] = {x0 + 2 * d, 0};
    asbezier(bz)->p[3] = {x1, 0};
    asbezier(bz)->typecode = 103;
    asbezier(bz)->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc, bz, view.workenv.node, nullptr);
  };
  bezier(100, 0, 10);
  EXPECT_EQ(exec("TACKADD 1 POSition 5 3"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 0.0f);
  std::vector<std::pair<float, float>> ends;
  for (zitem* it : items()) {
    ASSERT_EQ(it->type, ITEM_BEZIER);
    ends.push_back({asbezier(it)->p[0].x, asbezier(it)->p[3].x});
    EXPECT_NEAR(asbezier(it)->p[1].y, 0, 1e-4);
  }
  std::sort(ends.begin(), ends.end());
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].first, 0, 1e-4);
  EXPECT_NEAR(ends[0].second, 5 - 0.396875, 1e-3);
  EXPECT_NEAR(ends[1].first, 5 + 0.396875, 1e-3);
  EXPECT_NEAR(ends[1].second, 10, 1e-4);
  // The right piece ends inside a tack at 10: shortened, not split.
  int right = 0;
  for (zitem* it : items())
    if (asbezier(it)->p[3].x > 9.99f) right = ashdr(it)->itemnum;
  ASSERT_GT(right, 0);
  const int before = static_cast<int>(items().size());
  EXPECT_EQ(exec("TACKADD " + std::to_string(right / 100.0) + " POSition 10.2 1"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 0.0f);
  EXPECT_EQ(static_cast<int>(items().size()), before);
  zitemtree* n = nullptr;
  finditembynum(view.workenv.node, right, &n);
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(asbezier(n->item)->p[3].x, 10 - 0.396875, 1e-3);  // the point projects onto the end
}

TEST_F(TackCmds, NewPiecesGoIntoABlockOfTheBaseLayer) {
  // With the base design's layer ":S:U" the pieces of a cut rule and a
  // closing rule go into its block "U1" (item 15000), numbered 100, 200 ...
  zitemtree* u = addsection(addsection(doc.rootsection, "S", 100), "U", 100);
  initenviron(&doc, u, &view.workenv);
  ASSERT_EQ(exec("FROM 0,0 TO 10,0 TYPE 103"), "      ");
  const auto design = [&] {
    const std::string d = structuredump(&doc);
    return d.substr(d.find("Workspace:"), d.find("Variables:") - d.find("Workspace:"));
  };
  const std::string before = design();
  EXPECT_EQ(exec("TACKADD 1 POSition 5 3"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 0.0f);
  EXPECT_NE(design(), before);
  // The cut with the block it made is one step to undo.
  EXPECT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(design(), before);
  EXPECT_EQ(exec("TACKADD 1 POSition 5 3"), "      ");
  zitemtree* block = findsection(&doc, doc.rootsection, "S:U:U1");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->firstnum, 15000);
  zitemtree* n = nullptr;
  finditembynum(block, 100, &n);
  EXPECT_NE(n, nullptr);
  finditembynum(block, 200, &n);
  EXPECT_NE(n, nullptr);
  EXPECT_EQ(rules(103).size(), 2u);
  EXPECT_EQ(exec("TACKDEL 5 0.2 GAP 1"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 0.0f);
  finditembynum(block, 300, &n);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(asline(n->item)->typecode, 103);
}

TEST_F(TackCmds, TackGapClosedNearItsMiddle) {
  ASSERT_EQ(exec("FROM 0,0 TO 4,0 TYPE 103;FROM 5,0 TO 10,0 TYPE 103"), "      ");
  EXPECT_EQ(exec("TACKDEL 4.5 0.6"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, -1.0f);
  EXPECT_EQ(rules(103).size(), 2u);
  EXPECT_EQ(exec("TACKDEL 4.5 0.6 GAP 1"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 0.0f);
  std::vector<std::string> got = rules(103);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NE(std::find(got.begin(), got.end(), "4.0000 0.0000 5.0000 0.0000"), got.end());
  for (zitem* it : items())
    if (asline(it)->geom.startx == 4.0f && asline(it)->geom.endx == 5.0f) {
      EXPECT_EQ(asline(it)->pointage, 4);
    }
}

TEST_F(TackCmds, StrapBetweenTwoChains) {
  EXPECT_EQ(exec("STRAPADD 40 0 40 20 10 0 10 20"), "WILNON");
  ASSERT_EQ(exec("FROM 0,0 TO 100,0 TYPE 103;FROM 0,20 TO 100,20 TYPE 103;FROM 0,10 TO 100,10"), "      ");
  EXPECT_EQ(exec("STRAPADD 40 0 40 20 10 0 10 20"), "      ");
  zitemtree* strap = findsection(&doc, doc.rootsection, "STRAP");
  ASSERT_NE(strap, nullptr);
  EXPECT_NEAR(strap->extent.xmin, 10, 0.01);
  EXPECT_NEAR(strap->extent.xmax, 40, 0.01);
  EXPECT_NEAR(strap->extent.ymax, 20, 0.01);
  int collected = 0;
  std::vector<zitem*> below;
  std::function<void(zitemtree*)> walk = [&](zitemtree* n) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && asline(n->item)->typecode == 109) {
        ++collected;
        EXPECT_NEAR(asline(n->item)->geom.length, 30, 0.01);
        EXPECT_EQ(asline(n->item)->pointage, 10);
      }
      return;
    }
    walk(n->left);
    walk(n->right);
  };
  walk(strap);
  EXPECT_EQ(collected, 1);
  // The far points given the other way round make the same strap.
  EXPECT_EQ(exec("STRAPADD 40 0 40 20 10 20 10 0"), "      ");
  EXPECT_EQ(exec("STRAPADD 40 50 40 70 10 50 10 70"), "UINPTH");
}

TEST_F(TackCmds, BlockOfTheNextNewItem) {
  zitemtree* layer = addsection(doc.rootsection, "L", 100);
  zenviron env{};
  initenviron(&doc, layer, &env);
  char letter = 0;
  int number = 0, item = 0;
  // No block yet: "U1" with item 100; "C1" for the other mode.
  ASSERT_EQ(nextsubsectionref(&env, 0, &letter, &number, &item), 1);
  EXPECT_EQ(letter, 'U');
  EXPECT_EQ(number, 100);
  EXPECT_EQ(item, 100);
  ASSERT_EQ(nextsubsectionref(&env, 1, &letter, &number, &item), 1);
  EXPECT_EQ(letter, 'C');
  EXPECT_EQ(number, 100);
  // A block in use gives its next number; a full one the next block.
  zitemtree* u1 = addsection(layer, "U1", 15000);
  additemnode(&doc, line(700, 0, 0, 1, 0), u1, nullptr);
  ASSERT_EQ(nextsubsectionref(&env, 0, &letter, &number, &item), 1);
  EXPECT_EQ(number, 100);
  EXPECT_EQ(item, 800);
  additemnode(&doc, line(29500, 0, 0, 1, 0), u1, nullptr);
  ASSERT_EQ(nextsubsectionref(&env, 0, &letter, &number, &item), 1);
  EXPECT_EQ(number, 200);
  EXPECT_EQ(item, 100);
  int at = 0;
  zitemtree* u2 = newitemblock(&doc, layer, 0, &at);
  ASSERT_NE(u2, nullptr);
  EXPECT_EQ(u2->firstnum, 15100);
  EXPECT_EQ(at, 100);
  // The last item there a plain rule: "UILSEC".
  additemnode(&doc, line(20000, 0, 0, 1, 0), layer, nullptr);
  EXPECT_EQ(nextsubsectionref(&env, 0, &letter, &number, &item), 0);
  EXPECT_TRUE(msgis("UILSEC"));
  clearmsg();
}

}  // namespace
