// Regions of a face mesh's triangles and outline items, and the breaks
// between the outline's runs.
#include "core/fold/triangleregions.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/fold/displaydata.h"
#include "foldfixture.h"

using foldtest::outline;

namespace {

// Items through the points in turn, not closed.
zitem* path(std::initializer_list<std::pair<zcoord_tag, zcoord_tag>> segments) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const auto& s : segments) appenditemtail(newlinexy(s.first.x, s.first.y, s.second.x, s.second.y), &head, &tail);
  return head;
}

struct twohalves {
  zitem* left = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* right = outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  zregionnode second = {right, 0, nullptr};
  zregionnode first = {left, 0, &second};
  // Six points, a triangle in each half.
  float points[12] = {0, 0, 20, 0, 20, 10, 0, 10, 10, 0, 10, 10};
  int32_t tris[6] = {0, 4, 5, 4, 1, 2};
  zfacemesh mesh{};
  twohalves() {
    mesh.npoints = 6;
    mesh.ntriangles = 2;
    mesh.points = points;
    mesh.triangles = tris;
  }
  ~twohalves() {
    idelitemlist_impl(&left);
    idelitemlist_impl(&right);
  }
};

}  // namespace

TEST(TriangleRegions, HalvesStayApartUnlessOneOutlineItemRunsAlongBoth) {
  {
    twohalves h;
    // The bottom and top split where the halves meet.
    zmeshregions r;
    r.lists[1] = &h.first;
    r.outline = outline({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}});
    triangleregions(&h.mesh, &r);
    EXPECT_EQ(r.nregions, 2);
    EXPECT_EQ(r.triangles, (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(r.itemregion, (std::vector<int16_t>{0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(r.itembreak, (std::vector<uint8_t>{2, 1, 1, 2, 1, 1}));
    EXPECT_EQ(r.nruns, 6);
    EXPECT_EQ(r.itemrun, (std::vector<int16_t>{0, 1, 2, 3, 4, 5}));
    // Made once.
    r.triangles[0] = 7;
    triangleregions(&h.mesh, &r);
    EXPECT_EQ(r.triangles[0], 7);
    idelitemlist_impl(&r.outline);
  }
  {
    twohalves h;
    // Whole sides: the right half shares the bottom with the left.
    zmeshregions r;
    r.lists[1] = &h.first;
    r.outline = outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    // A small region lying in the right half.
    zitem* inner = outline({{14, 4}, {16, 4}, {16, 6}, {14, 6}});
    zregionnode small{inner, 9, nullptr};
    r.lists[0] = &small;
    triangleregions(&h.mesh, &r);
    EXPECT_EQ(h.second.region, 0);
    EXPECT_EQ(small.region, 0);
    EXPECT_EQ(r.triangles, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(r.itembreak, (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(r.itemrun, (std::vector<int16_t>{0, 1, 2, 3}));
    idelitemlist_impl(&r.outline);
    idelitemlist_impl(&inner);
  }
  triangleregions(nullptr, nullptr);
  EXPECT_TRUE(msgok());
}

TEST(TriangleRegions, BreaksOfAnOutlineOutOfOrder) {
  zitem* whole = outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  zregionnode one{whole, 0, nullptr};
  zmeshregions r;
  r.lists[1] = &one;
  // The middle piece comes last: the first finds it by searching, the
  // second finds nothing after it.
  r.outline = path({{{0, 0}, {5, 0}}, {{10, 0}, {20, 0}}, {{5, 0}, {10, 0}}});
  triangleregions(nullptr, &r);
  EXPECT_TRUE(r.triangles.empty());
  EXPECT_EQ(r.itembreak, (std::vector<uint8_t>{3, 1, 3}));
  EXPECT_EQ(r.nruns, 3);
  EXPECT_EQ(r.itemrun, (std::vector<int16_t>{0, 1, 2}));
  // Without regions every item is of region 0.
  zmeshregions none;
  none.outline = r.outline;
  triangleregions(nullptr, &none);
  EXPECT_EQ(none.itemregion, (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(none.nregions, 0);
  idelitemlist_impl(&r.outline);
  idelitemlist_impl(&whole);
  EXPECT_TRUE(msgok());
}
