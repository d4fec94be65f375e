// A command file run by EXEcute with a placement draws in placed
// coordinates: its lines land where the placement puts them, nested
// placements compose, and the current point goes in and out with the level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/func/execlevels.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class PlacedExecute : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    dir_ = ::testing::TempDir() + "placedexe_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    CmdTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string writefile(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    for (const std::string& l : lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
    return path;
  }
  void expectline(int n, float x0, float y0, float x1, float y1, const std::string& what) {
    const zgeomline* g = geom(100 * n);
    ASSERT_NE(g, nullptr) << what << ": no line " << n;
    EXPECT_NEAR(g->startx, x0, 1e-3) << what;
    EXPECT_NEAR(g->starty, y0, 1e-3) << what;
    EXPECT_NEAR(g->endx, x1, 1e-3) << what;
    EXPECT_NEAR(g->endy, y1, 1e-3) << what;
  }
  std::string dir_;
};

TEST_F(PlacedExecute, LinesLandWherePlacementsPutThem) {
  const std::string line = writefile("line.cmd", {"FROM 0,0 TO 10,0"});
  const std::string nested = writefile("nested.cmd", {"EXE " + line + " BY 10,0"});
  struct Case {
    std::string cmd;
    float x0, y0, x1, y1;
  };
  const Case cases[] = {
      {"EXE " + line, 0, 0, 10, 0},
      {"EXE " + line + " BY 100,50", 100, 50, 110, 50},
      {"EXE " + line + " ROTATE 90", 0, 0, 0, 10},
      // The inner move happens in the outer file's turned coordinates.
      {"EXE " + nested + " ROTATE 90", 0, 10, 0, 20},
  };
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.cmd), "      ") << c.cmd;
    expectline(++n, c.x0, c.y0, c.x1, c.y1, c.cmd);
  }
  // Back at the top the design's own coordinates hold again.
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_EQ(glevels.placementdepth, 0);
  ASSERT_EQ(run("FROM 0,0 TO 0,-5"), "      ");
  expectline(++n, 0, 0, 0, -5, "after");
  EXPECT_EQ(doc_.workenv.hastransform, 0);
  EXPECT_EQ(view_.workenv.hastransform, 0);
}

TEST_F(PlacedExecute, CurrentPointIsCarriedInAndBackOut) {
  // The file goes on from the caller's end point, seen in its own
  // coordinates; the caller goes on from where the file ended.
  const std::string cont = writefile("cont.cmd", {"TO 10,0"});
  ASSERT_EQ(run("FROM 0,0 TO 5,0"), "      ");
  ASSERT_EQ(run("EXE " + cont + " BY 100,0"), "      ");
  expectline(2, 5, 0, 110, 0, "inside");
  ASSERT_EQ(run("TO 110,20"), "      ");
  expectline(3, 110, 0, 110, 20, "after");
  // The direction turns with the placement on the way out.
  const std::string east = writefile("east.cmd", {"FROM 0,0 TO 10,0"});
  ASSERT_EQ(run("EXE " + east + " ROTATE 90"), "      ");
  EXPECT_NEAR(view_.lastpoint.x, 0.0f, 1e-3);
  EXPECT_NEAR(view_.lastpoint.y, 10.0f, 1e-3);
  EXPECT_NEAR(view_.lastangle, 1.5707964f, 1e-4);
}

TEST_F(PlacedExecute, ASectionMadeInsideKeepsThePlacement) {
  const std::string sec = writefile("sec.cmd", {"NEW S", "FROM 0,0 TO 10,0", "OLD ^"});
  ASSERT_EQ(run("EXE " + sec + " BY 100,50"), "      ");
  zitemtree* s = node(100);
  ASSERT_TRUE(s != nullptr && s->header != nullptr);
  zitem* i = item(100, s);
  ASSERT_TRUE(i != nullptr && i->type == ITEM_LINE);
  const zgeomline& g = asline(i)->geom;
  EXPECT_NEAR(g.startx, 100.0f, 1e-3);
  EXPECT_NEAR(g.starty, 50.0f, 1e-3);
  EXPECT_NEAR(g.endx, 110.0f, 1e-3);
  EXPECT_NEAR(g.endy, 50.0f, 1e-3);
}

TEST_F(PlacedExecute, ALayerEnteredInsideKeepsThePlacement) {
  const std::string go = writefile("go.cmd", {"GOLAYER 'NOTES'", "FROM 0,0 TO 10,0"});
  ASSERT_EQ(run("EXE " + go + " BY 100,50"), "      ");
  zitemtree* user = view_.workenv.node;
  ASSERT_TRUE(user != nullptr && user->header != nullptr);
  zitem* i = item(100, user);
  ASSERT_TRUE(i != nullptr && i->type == ITEM_LINE);
  const zgeomline& g = asline(i)->geom;
  EXPECT_NEAR(g.startx, 100.0f, 1e-3);
  EXPECT_NEAR(g.starty, 50.0f, 1e-3);
  EXPECT_NEAR(g.endx, 110.0f, 1e-3);
  // Back at the top level the layer is unplaced again.
  EXPECT_EQ(view_.workenv.hastransform, 0);
}

TEST_F(PlacedExecute, AFourthNestedPlacementIsRefused) {
  const std::string leaf = writefile("leaf.cmd", {"FROM 0,0 TO 1,0"});
  const std::string l3 = writefile("l3.cmd", {"EXE " + leaf + " BY 1,0"});
  const std::string l2 = writefile("l2.cmd", {"EXE " + l3 + " BY 1,0"});
  const std::string l1 = writefile("l1.cmd", {"EXE " + l2 + " BY 1,0"});
  EXPECT_EQ(run("EXE " + l1 + " BY 1,0"), "AEXLEV");
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_EQ(glevels.placementdepth, 0);
  EXPECT_EQ(view_.workenv.hastransform, 0);
  EXPECT_EQ(item(100), nullptr);
}

}  // namespace
