// A narrow region whose inner outline falls apart: each inner loop gets the
// part of the outer outline facing it, closed; touching inner loops count
// once; overlapping strips of the pieces are joined.
#include "mfg/rubber/rubberpieces.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

// Feeds small hand-made rectangles to splitRegionPieces and mergeSplitStrips and checks the chains
// that come back by closure, extents and area. The helpers share one convention: an item ends
// where the next begins, and the last ends at the start of the first.
class RubberPieces : public RubberTest {
 protected:
  zitem* loop(const pts& p, int code = 0) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& a = p[k];
      // The index wraps, so the last item runs back to the first point and p need not repeat it.
      const auto& b = p[(k + 1) % p.size()];
      appenditemtail(line(0, a.first, a.second, b.first, b.second, static_cast<int16_t>(code)), &head, &tail);
    }
    return head;
  }
  static pts rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
  static bool closedchain(const zitem* c) {
    for (const zitem* it = c; it != nullptr; it = it->next) {
      // The last item is checked against the head, so an open end fails; a null chain returns
      // false.
      const zitem* next = it->next != nullptr ? it->next : c;
      if (!laserpath::same(laserpath::endof(it), laserpath::startof(next), 0.01f)) return false;
    }
    return c != nullptr;
  }
};

TEST_F(RubberPieces, EachInnerLoopGetsTheOutlineFacingIt) {
  zitem* inner = loop(rect(1, 1, 8, 3));
  laserpath::append(&inner, loop(rect(12, 1, 19, 3)));
  zrubberpiece* pieces = nullptr;
  const int n = splitRegionPieces(loop(rect(0, 0, 20, 4)), inner, &pieces);
  ASSERT_EQ(n, 2);
  for (int k = 0; k < n; ++k) EXPECT_TRUE(closedchain(pieces[k].outline)) << k;
  zsize_tag a{}, b{};
  zitemgroup ga{}, gb{};
  // The stack groups just borrow the chains so that refreshedgegroup can work out their extents.
  ga.items = pieces[0].outline;
  gb.items = pieces[1].outline;
  refreshedgegroup(&ga);
  refreshedgegroup(&gb);
  a = ga.extent;
  b = gb.extent;
  EXPECT_NEAR(a.xmin, 0, 0.01f);
  EXPECT_NEAR(b.xmax, 20, 0.01f);
  // The gap between the inner loops runs from x = 8 to 12, so the cut is expected near its middle,
  // 10.
  EXPECT_NEAR(a.xmax, 10, 0.5f);
  EXPECT_NEAR(b.xmin, 10, 0.5f);
  freeRegionPieces(&pieces, n);
  EXPECT_EQ(pieces, nullptr);
}

TEST_F(RubberPieces, TouchingInnerLoopsCountOnce) {
  zitem* inner = loop(rect(1, 1, 8, 3));
  laserpath::append(&inner, loop(rect(8, 1, 10, 2)));
  zrubberpiece* pieces = nullptr;
  const int n = splitRegionPieces(loop(rect(0, 0, 20, 4)), inner, &pieces);
  ASSERT_EQ(n, 1);
  EXPECT_TRUE(closedchain(pieces[0].outline));
  // 20 x 4 = 80: the one piece keeps the whole outer outline.
  EXPECT_NEAR(std::fabs(calcchainarea(pieces[0].outline)), 80, 0.1f);
  freeRegionPieces(&pieces, n);
}

TEST_F(RubberPieces, OverlappingStripsOfPiecesJoin) {
  zitemgroup* a = newedgegroup();
  a->items = loop(rect(0, 0, 6, 2), 220);
  refreshedgegroup(a);
  zitemgroup* b = newedgegroup();
  b->items = loop(rect(5, 0, 11, 2), 220);
  refreshedgegroup(b);
  a->next = b;
  zitemgroup* pieceoutlines = newedgegroup();
  pieceoutlines->items = loop(rect(0, 0, 6, 2), 220);
  pieceoutlines->typeCode = 4;
  zitemgroup* outlines = nullptr;
  mergeSplitStrips(a, &outlines, &pieceoutlines);
  ASSERT_EQ(a->next, nullptr);
  // The strips overlap from x = 5 to 6, so the joined one has 11 x 2 = 22, not 12 + 12 = 24.
  EXPECT_NEAR(std::fabs(calcchainarea(a->items)), 22, 0.01f);
  EXPECT_EQ(pieceoutlines, nullptr);
  ASSERT_EQ(countitemgroups(outlines), 1);
  EXPECT_EQ(outlines->typeCode, 4);
  for (zitemgroup* g : {a, outlines}) {
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
  }
}

}  // namespace
