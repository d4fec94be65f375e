// The centre path of artwork inside a panel outline, the sizes that fit and
// the default path of a placement.
#include <cmath>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/graphics/artpaths.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

zitem* rectangle(float x0, float y0, float x1, float y1) {
  zitem* list = nullptr;
  const zcoord_tag c[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) iadditemtolist_impl(&list, &c[i], &c[i + 1]);
  for (zitem* i = list; i != nullptr; i = i->next) ashdr(i)->typecode = 1;
  return list;
}

class ArtPaths : public CmdTest {};

TEST_F(ArtPaths, CentrePathOfARectangleIsTheInsetRectangle) {
  zitem* panel = rectangle(0, 0, 100, 60);
  zitem* path = artcentrepath(panel, 40, 20);
  ASSERT_NE(path, nullptr);
  zsize_tag e{};
  itemlistextent(path, &e);
  EXPECT_NEAR(e.xmin, 20, 0.01);
  EXPECT_NEAR(e.xmax, 80, 0.01);
  EXPECT_NEAR(e.ymin, 10, 0.01);
  EXPECT_NEAR(e.ymax, 50, 0.01);
  EXPECT_NEAR(listlength(path), 200, 0.05);
  EXPECT_GT(calcchainarea(path), 0.0f);
  idelitemlist_impl(&path);
  // Larger than the panel: no path.
  EXPECT_EQ(artcentrepath(panel, 120, 20), nullptr);
  idelitemlist_impl(&panel);
}

// A comb: teeth too narrow for any trial size add outline but no path, so
// ten shrinking tries all fall short of 0.3 of the outline.
TEST_F(ArtPaths, NoDefaultPathAfterTenTries) {
  std::vector<zcoord_tag> c{{0, 0}, {20, 0}, {20, 10}};
  for (int i = 9; i >= 0; --i) {
    const float x = 2.0f * i;
    c.push_back({x + 2, 60});
    c.push_back({x + 1, 60});
    c.push_back({x + 1, 10});
    c.push_back({x, 10});
  }
  c.push_back({0, 0});
  zitem* comb = nullptr;
  for (size_t i = 0; i + 1 < c.size(); ++i)
    if (c[i].x != c[i + 1].x || c[i].y != c[i + 1].y) iadditemtolist_impl(&comb, &c[i], &c[i + 1]);
  zartsize art;
  zitem* path = dynamicartpath(&art, comb);
  EXPECT_EQ(path, nullptr);
  EXPECT_NEAR(art.width, 8.0f * std::pow(0.8f, 10.0f), 0.01);
  idelitemlist_impl(&path);
  idelitemlist_impl(&comb);
}

TEST_F(ArtPaths, FittingSizes) {
  zitem* panel = rectangle(0, 0, 100, 60);
  float w = 0, h = 0;
  artfitsize(panel, &w, &h);
  EXPECT_NEAR(w, 100, 0.05);
  EXPECT_NEAR(h, 60, 0.05);
  // A requested size that fits stands; one too wide is cut to what fits.
  w = 40;
  h = 20;
  zitem* path = fitartsize(4, panel, &w, &h);
  EXPECT_NE(path, nullptr);
  EXPECT_FLOAT_EQ(w, 40);
  EXPECT_FLOAT_EQ(h, 20);
  idelitemlist_impl(&path);
  w = 150;
  h = 20;
  path = fitartsize(4, panel, &w, &h);
  EXPECT_LE(w, 100.01f);
  EXPECT_FLOAT_EQ(h, 20);
  idelitemlist_impl(&path);
  idelitemlist_impl(&panel);
}

TEST_F(ArtPaths, DefaultPlacementSize) {
  zitem* panel = rectangle(0, 0, 100, 60);
  zartsize art;
  zitem* path = dynamicartpath(&art, panel);
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR(art.width, 24, 0.001);
  EXPECT_NEAR(art.extentwidth, 100, 0.001);
  idelitemlist_impl(&path);
  art.setwidth = 40;
  art.setheight = 20;
  path = dynamicartpath(&art, panel);
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR(listlength(path), 200, 0.05);
  idelitemlist_impl(&path);
  idelitemlist_impl(&panel);
}

// A step 2 wide and 1 deep at a corner between two long edges goes within
// the tolerance 2.5 and stays within 0.5.
TEST_F(ArtPaths, SmallNotchBetweenLongEdgesGoes) {
  const zcoord_tag c[] = {{0, 0}, {98, 0}, {98, 1}, {100, 1}, {100, 60}, {0, 60}, {0, 0}};
  for (float t : {2.5f, 0.5f}) {
    zitem* list = nullptr;
    for (size_t i = 0; i + 1 < sizeof c / sizeof c[0]; ++i) iadditemtolist_impl(&list, &c[i], &c[i + 1]);
    simplifytolongedges(&list, t);
    int n = 0;
    for (zitem* q = list; q != nullptr; q = q->next) ++n;
    EXPECT_EQ(n, t > 1.0f ? 4 : 6) << t;
    if (t > 1.0f) {
      EXPECT_NEAR(listlength(list), 320, 0.01);
    }
    idelitemlist_impl(&list);
  }
}

}  // namespace
namespace {

// Near the panel's own size the path shrinks to a small square, and the
// pieces already cut at one corner still meet at the next.
TEST_F(ArtPaths, CentrePathNearThePanelSize) {
  zitem* panel = rectangle(0, 0, 100, 100);
  const struct {
    float size, length;
  } cases[] = {{90, 40}, {99, 4}, {99.9f, 0.4f}, {60, 160}};
  for (const auto& c : cases) {
    zitem* path = artcentrepath(panel, c.size, c.size);
    ASSERT_NE(path, nullptr) << c.size;
    EXPECT_NEAR(listlength(path), c.length, 0.01) << c.size;
    idelitemlist_impl(&path);
  }
  idelitemlist_impl(&panel);
}

}  // namespace
namespace {

// A print area split where a cut meets a crease: the pieces in line become
// one, and the artwork then finds its path.
TEST_F(ArtPaths, PiecesInLineMergeBeforeTheCentrePath) {
  zitem* list = nullptr;
  const zcoord_tag c[7] = {{3, 3}, {97, 3}, {99, 3}, {99, 97}, {97, 97}, {3, 97}, {3, 3}};
  for (int i = 0; i < 6; ++i) iadditemtolist_impl(&list, &c[i], &c[i + 1]);
  simplifytolongedges(&list, 2.0f);
  int n = 0;
  for (zitem* q = list; q != nullptr; q = q->next) ++n;
  EXPECT_EQ(n, 4);
  EXPECT_NEAR(listlength(list), 2 * 96 + 2 * 94, 0.01);
  zitem* path = artcentrepath(list, 20, 10);
  EXPECT_NE(path, nullptr);
  idelitemlist_impl(&path);
  idelitemlist_impl(&list);
}

}  // namespace
namespace {

// An L-shaped panel: the path turns in at the inner corner.
TEST_F(ArtPaths, CentrePathFollowsAnInnerCorner) {
  const zcoord_tag c[] = {{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}, {0, 0}};
  zitem* list = nullptr;
  for (size_t i = 0; i + 1 < sizeof c / sizeof c[0]; ++i) iadditemtolist_impl(&list, &c[i], &c[i + 1]);
  zitem* path = artcentrepath(list, 20, 20);
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR(listlength(path), 320, 0.01);
  EXPECT_NEAR(calcchainarea(path), 80 * 30 + 30 * 50, 0.1);
  idelitemlist_impl(&path);
  idelitemlist_impl(&list);
}

}  // namespace
