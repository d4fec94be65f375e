// The loop verbs on a typed drawing: LOOPKERF offsets the working section's
// loops in place, LOOPADD and LOOPSUB join and take out selected loops.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

#include "../geom/chainitems.h"
#include "../geom/geomcmdfixture.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/refresh.h"

namespace {

class LoopVerbs : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    gloopcalls = realloopcalls();
  }
  // A closed polygon of line items in the root section.
  void draw(std::initializer_list<zcoord_tag> pts) {
    const zcoord_tag* p = pts.begin();
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
      zitem* l = chaintest::line(p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y);
      asline(l)->itemnum = static_cast<uint16_t>(next_);
      next_ += 100;
      additemnode(&doc, l, doc.rootsection, nullptr);
    }
  }
  float area() {
    EXPECT_EQ(exec("AREa VARiable A"), "      ");
    return var("A");
  }
  int next_ = 100;
};

TEST_F(LoopVerbs, KerfGrowsAndShrinksLoops) {
  draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_EQ(exec("LOOPKERF 0.5"), "      ");
  EXPECT_NEAR(area(), 120.785f, 0.01f);
  ASSERT_EQ(exec("LOOPKERF -0.5"), "      ");
  EXPECT_NEAR(area(), 100.0f, 0.01f);
}

TEST_F(LoopVerbs, AVanishedHoleIsDropped) {
  draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  draw({{3, 3}, {3, 7}, {7, 7}, {7, 3}});  // a 4 x 4 hole, clockwise
  ASSERT_EQ(exec("LOOPKERF -3"), "      ");
  EXPECT_NEAR(area(), 16.0f, 0.01f);
}

// The offset loops are stored in the section's loop classes, outer loops and
// holes apart; holes go through the hole path and no temporary rectangle
// stays behind.
TEST_F(LoopVerbs, KerfStoresTheOffsetLoopsInTheirClasses) {
  struct Case {
    bool hole;
    int outer, holes;
    float holearea;
  } cases[] = {{false, 1, 0, 0}, {true, 1, 1, 24.785f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hole ? "a square with a hole" : "a square");
    ASSERT_EQ(exec("DL ALL"), "      ");
    draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    if (c.hole) draw({{3, 3}, {3, 7}, {7, 7}, {7, 3}});
    ASSERT_EQ(exec("LOOPKERF 0.5"), "      ");
    int outer = 0, holes = 0, others = 0, loose = 0;
    float outerarea = 0, holearea = 0;
    auto looparea = [](zitemtree* n) {
      zitem* chain = nullptr;
      gettreeitems(n, &chain);
      return std::fabs(calcchainarea(chain));
    };
    // Every line lies in a loop section right below the working section.
    std::function<void(zitemtree*, const zitemtree*)> walk = [&](zitemtree* n, const zitemtree* section) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && section == view.workenv.node) ++loose;
        return;
      }
      if (n != view.workenv.node && n->header != nullptr) {
        const std::string name(n->header->name, 10);
        if (name[0] == 'F' && section == view.workenv.node) {
          ++outer;
          outerarea += looparea(n);
        } else if (name[0] == 'H' && section == view.workenv.node) {
          ++holes;
          holearea += looparea(n);
        } else {
          ++others;
        }
        section = n;
      }
      walk(n->left, section);
      walk(n->right, section);
    };
    walk(view.workenv.node, view.workenv.node);
    EXPECT_EQ(outer, c.outer);
    EXPECT_EQ(holes, c.holes);
    EXPECT_EQ(others, 0) << "no other section, and no TEMPRECT, is left";
    EXPECT_EQ(loose, 0);
    // Each loop moves 0.5 away from the area it closes, round at its corners.
    EXPECT_NEAR(outerarea, 120.785f, 0.01f);
    EXPECT_NEAR(holearea, c.holearea, 0.01f);
  }
}

TEST_F(LoopVerbs, SizesBeyondTheLimitChangeNothing) {
  draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(exec("LOOPKERF 2000000"), "UILSIZ");
  EXPECT_EQ(exec("LOOPKERF 1 GAP 2000000"), "UILSIZ");
  EXPECT_NEAR(area(), 100.0f, 0.01f);
}

}  // namespace

namespace {

TEST_F(LoopVerbs, AddJoinsASquareOverACorner) {
  draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  draw({{8, 8}, {12, 8}, {12, 12}, {8, 12}});
  ASSERT_EQ(exec("LOOPADD (:,5,8)"), "      ");
  EXPECT_NEAR(area(), 112.0f, 0.01f);
}

// FILe reads the loops from another design file; the change goes to the
// working section, and the file is only read.
TEST_F(LoopVerbs, LoopsFromAnotherDesignFile) {
  char dir[] = "/tmp/loopverbsXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/B.QRD";
  draw({{8, 8}, {12, 8}, {12, 12}, {8, 12}});
  ASSERT_EQ(exec("SAVE " + file), "      ");
  ASSERT_EQ(exec("DL 1..4"), "      ");
  draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The corner taken out, then the whole small square added.
  ASSERT_EQ(exec("LOOPSUB 1..4 FILE " + file), "      ");
  EXPECT_NEAR(area(), 96.0f, 0.01f);
  ASSERT_EQ(exec("LOOPADD 1..4 FILE " + file), "      ");
  EXPECT_NEAR(area(), 112.0f, 0.01f);
  EXPECT_NE(exec("LOOPSUB 1..4 FILE " + std::string(dir) + "/MISSING.QRD"), "      ");
  EXPECT_NEAR(area(), 112.0f, 0.01f);
  std::remove(file.c_str());
  rmdir(dir);
}

// LOOPWIN keeps the working section's items inside the selected loops; a
// selection that finds nothing changes nothing. HOLEs SELection over nothing
// forms no loops and says nothing is wrong.
TEST_F(LoopVerbs, LoopWindowsAndHolesOfASelection) {
  draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* inside = chaintest::line(2, 2, 5, 5);
  asline(inside)->itemnum = 500;
  additemnode(&doc, inside, doc.rootsection, nullptr);
  zitem* outside = chaintest::line(20, 20, 25, 25);
  asline(outside)->itemnum = 600;
  additemnode(&doc, outside, doc.rootsection, nullptr);
  EXPECT_EQ(exec("LOOPWIN TYPES 77"), "      ");
  EXPECT_EQ(items().size(), 6u);
  EXPECT_EQ(exec("HOLES SELECTION TYPES 77"), "      ");
  ASSERT_EQ(exec("LOOPWIN 1..4"), "      ");
  const std::vector<zitem*> kept = items();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NEAR(asline(kept[0])->geom.endx, 5.0f, 1e-4f);
}

// The lines that HOLEs SELection finds to close the gaps of the selected
// items show as temporary items; the design keeps its own items only.
TEST_F(LoopVerbs, HolesOfASelectionShowTheirGapLines) {
  const float ends[][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0.5f}};
  for (const auto& e : ends) {
    zitem* l = chaintest::line(e[0], e[1], e[2], e[3]);
    asline(l)->itemnum = static_cast<uint16_t>(next_);
    next_ += 100;
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
  iclearrefreshlists();
  ASSERT_EQ(exec("HOLES SELECTION TYPES 1 GAP 1"), "      ");
  EXPECT_GE(countrefreshitems(), 1);
  EXPECT_EQ(items().size(), 4u);
}

}  // namespace
