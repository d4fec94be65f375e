// Triangles and bend quads of a face mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/meshtriangles.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

// Builds small closed outlines by hand and checks the triangles, bend quads and cleaned outlines
// made from them. A test lists points, ring() turns them into items, group() stores the items with
// a kind, and index() fills the point tree that splitpc gets, so outline and tree must come from
// matching points. The fixture owns the groups, coordinates and tree and frees them in TearDown,
// even when an ASSERT ends a test early. Tests that work on bare lists free those themselves.
class MeshTriangles : public FoldDocTest {
 protected:
  void TearDown() override {
    for (zitemlistnode& g : groups_) idelitemlist_impl(&g.items);
    freepointtree(&tree_);
    FoldDocTest::TearDown();
  }
  // A closed list through the points, one rule each.
  static zitem* ring(const std::vector<zcoord_tag>& p, const std::vector<int16_t>& rules) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i < p.size(); ++i) {
      // The modulo closes the outline: the last item runs back to point 0. Rules are taken in turn
      // and start over when there are fewer rules than items.
      zlineitem* l = newlinexy(p[i].x, p[i].y, p[(i + 1) % p.size()].x, p[(i + 1) % p.size()].y);
      l->typecode = rules.empty() ? 1 : rules[i % rules.size()];
      appenditemtail(l, &head, &tail);
    }
    return head;
  }
  // The strip: key item B0 -> A0, row A along y = 10, row B along y = 0.
  static std::vector<zcoord_tag> strip() {
    // Twelve points in all: the start, six along y = 10 and five back along y = 0, as (0, 0) is
    // already there. They bound five cells, each 2 wide, and item 0 is the key item.
    std::vector<zcoord_tag> p{{0, 0}};
    for (int k = 0; k < 6; ++k) p.push_back({2.0f * k, 10});
    for (int k = 5; k >= 1; --k) p.push_back({2.0f * k, 0});
    return p;
  }
  zitemlistnode* group(zitem* items, int kind) {
    // The result points into groups_, so a later push_back that reallocates would leave it
    // dangling; the tests reserve room first.
    groups_.push_back({nullptr, items, kind, {}});
    return &groups_.back();
  }
  zpointtree* index(const std::vector<zcoord_tag>& p) {
    // The coordinates live in a member, so the array handed to the tree outlasts this call. The
    // next call refills it.
    pts_.clear();
    for (const zcoord_tag& q : p) pts_.push_back(q.x), pts_.push_back(q.y);
    initpointtree(pts_.data(), static_cast<int32_t>(p.size()), static_cast<int32_t>(p.size()), &tree_);
    return &tree_;
  }
  int32_t triangles(zitemlistnode* g, const std::vector<zcoord_tag>& p, int capacity = 64) {
    std::vector<int32_t> out(3 * static_cast<size_t>(capacity));
    return splitpc(nullptr, g, index(p), 50, out.data(), capacity);
  }
  std::vector<zitemlistnode> groups_ = std::vector<zitemlistnode>();
  std::vector<float> pts_;
  zpointtree tree_{};
};

TEST_F(MeshTriangles, PolygonsAndStrips) {
  groups_.reserve(8);
  const std::vector<zcoord_tag> rect{{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  const std::vector<zcoord_tag> cw{{0, 0}, {0, 5}, {10, 5}, {10, 0}};
  std::vector<int16_t> plain(12, 1), bent(12, 1);
  plain[0] = 2;
  bent[0] = 4;
  // A rectangle gives 4 - 2 = 2 triangles, and the same one listed clockwise gives none. The
  // strip's five cells give 10 with key rule 2; with key rule 4 one cell is left out, so 4 * 2 =
  // 8.
  const int counts[4] = {triangles(group(ring(rect, {}), 1), rect), triangles(group(ring(cw, {}), 1), cw),
                         triangles(group(ring(strip(), plain), 2), strip()),
                         triangles(group(ring(strip(), bent), 2), strip())};
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 10);
  EXPECT_EQ(counts[3], 8);
  // The bend strip's quad closes the cell its ladder leaves open.
  zitemlistnode* g = group(ring(strip(), bent), 2);
  int32_t n = 0;
  int32_t* quads = getbendquads(nullptr, g, index(strip()), &n);
  ASSERT_EQ(n, 1);
  delete[] quads;
}

// A region reaches its hole along a doubled bridge: the triangles cover the
// region and leave the hole open.
TEST_F(MeshTriangles, BridgedHoleStaysOpen) {
  groups_.reserve(2);
  const std::vector<zcoord_tag> p{{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 4}, {4, 4},
                                  {4, 6}, {6, 6}, {6, 5}, {10, 5}, {10, 10}, {0, 10}};
  zitemlistnode* g = group(ring(p, {}), 1);
  // The bridge ends (10, 5) and (6, 5) occur twice in the outline, so the tree gets 10 distinct
  // points for 12 items. Exact comparison is enough because both copies come from equal literals.
  std::vector<zcoord_tag> distinct;
  for (const zcoord_tag& q : p) {
    bool seen = false;
    for (const zcoord_tag& d : distinct) seen = seen || (d.x == q.x && d.y == q.y);
    if (!seen) distinct.push_back(q);
  }
  std::vector<int32_t> out(3 * 64);
  const int32_t n = splitpc(nullptr, g, index(distinct), 50, out.data(), 64);
  ASSERT_GT(n, 0);
  double area = 0;
  for (int32_t t = 0; t < n; ++t) {
    // The indices refer to distinct, the list the tree was built from, not to p.
    const zcoord_tag a = distinct[static_cast<size_t>(out[3 * t])], b = distinct[static_cast<size_t>(out[3 * t + 1])],
                     c = distinct[static_cast<size_t>(out[3 * t + 2])];
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    const float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
    EXPECT_FALSE(cx > 4 && cx < 6 && cy > 4 && cy < 6) << "triangle " << t << " lies in the hole";
  }
  // The 10 x 10 region less the 2 x 2 hole is 96. The sum also catches a triangle that overlaps
  // the hole while its centre lies outside it.
  EXPECT_NEAR(area, 96.0, 1e-3);
}

TEST_F(MeshTriangles, FullArrayIsRefusedBeforeWriting) {
  groups_.reserve(2);
  std::vector<int16_t> plain(12, 1);
  plain[0] = 2;
  zitemlistnode* g = group(ring(strip(), plain), 2);
  // Room for 9 triangles and a guard after them.
  std::vector<int32_t> out(3 * 9 + 3, -7);
  // The strip needs 10 triangles and there is room for 9. The guard at 27 to 29 must keep -7,
  // which is no valid index.
  EXPECT_THROW(splitpc(nullptr, g, index(strip()), 50, out.data(), 9), zrangefault);
  for (int i = 27; i < 30; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], -7);
  // A point missing from the index is refused too.
  std::vector<zcoord_tag> fewer = strip();
  // Removes (2, 0), where two items meet. Room for 64 triangles rules out a full array as the
  // cause of the exception.
  fewer.pop_back();
  std::vector<int32_t> room(64 * 3);
  EXPECT_THROW(splitpc(nullptr, g, index(fewer), 50, room.data(), 64), zrangefault);
}

TEST_F(MeshTriangles, ShortItemsDropped) {
  for (float len : {0.008f, 0.01f}) {
    // The fourth item, from (len, 5) to (0, 5), is the one with length len. At 0.008 it goes and
    // four items remain; at 0.01 all five stay.
    zitem* l = ring({{0, 0}, {10, 0}, {10, 5}, {len, 5}, {0, 5}}, {});
    dropshortitems(&l);
    int n = 0;
    for (zitem* i = l; i != nullptr; i = i->next) ++n;
    EXPECT_EQ(n, len < 0.009f ? 4 : 5) << len;
    idelitemlist_impl(&l);
  }
}

}  // namespace

#include "core/fold/meshoutline.h"
#include "core/mfg/loops.h"

namespace {

TEST_F(MeshTriangles, TinyCutsAtFoldCornersClosed) {
  for (float cut : {0.06f, 0.08f}) {
    // A fold item along the bottom, a cut up the corner, then the face.
    zitem* l = ring({{0, 0}, {10, 0}, {10, cut}, {10, 10}, {0, 10}}, {2, 1, 1, 1, 1});
    // With a cut of 0.06 the short item goes and the next side starts at the corner (10, 0)
    // itself, so no gap is left. A cut of 0.08 is kept.
    trimfoldcorners(&l);
    std::vector<zcoord_tag> starts;
    for (zitem* i = l; i != nullptr; i = i->next) starts.push_back(itemstartpoint(i));
    if (cut < 0.07f) {
      ASSERT_EQ(starts.size(), 4u);
      EXPECT_NEAR(starts[1].x, 10, 1e-4);
      EXPECT_NEAR(starts[1].y, 0, 1e-4);
      EXPECT_NEAR(starts[2].y, 10, 1e-4);
    } else {
      EXPECT_EQ(starts.size(), 5u);
    }
    // The outline keeps its direction: it still starts with the fold item.
    EXPECT_EQ(static_cast<zitemhdr*>(l)->typecode, 2);
    idelitemlist_impl(&l);
  }
}

}  // namespace

namespace {

TEST_F(MeshTriangles, OnlyTheLeftmostOfHolesSideBySideSplitsTheOutline) {
  for (bool leftfirst : {true, false}) {
    zitem* outline = ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {});
    zholesec a{}, b{};
    a.items = foldtest::square(20, 40, 10);
    b.items = foldtest::square(60, 40, 10);
    zholesec* list = leftfirst ? &a : &b;
    list->next = leftfirst ? &b : &a;
    // Both list orders must give the same result, so the choice has to rest on position. Five
    // starts mean that the four sides took a single split.
    splitholerays(list, outline);
    std::vector<zcoord_tag> starts;
    for (zitem* i = outline; i != nullptr; i = i->next) starts.push_back(itemstartpoint(i));
    ASSERT_EQ(starts.size(), 5u) << leftfirst;
    // The left edge is split at the height of the left hole's leftmost point.
    EXPECT_NEAR(starts[4].x, 0, 1e-4);
    EXPECT_NEAR(starts[4].y, 50, 1e-4);
    // The holes themselves are on the stack, so just their items are freed.
    idelitemlist_impl(&outline);
    idelitemlist_impl(&a.items);
    idelitemlist_impl(&b.items);
  }
}

}  // namespace
