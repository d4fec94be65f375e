#include <gtest/gtest.h>

#include <cmath>

#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/pieces.h"
#include "core/mfg/loops.h"
#include "tests/core/mfg/loopfixtures.h"

using namespace loopfix;

namespace {

// Combines copies: A is read, B is used up.
struct Combined {
  zholesec* result = nullptr;
  Combined(zitem* a, zitem* b, int mode) {
    zitemtree* at = treeof(a);
    zitem* aitems = nullptr;
    gettreeitems(at, &aitems);
    zitemtree* bt = treeof(b);
    zitem* bitems = nullptr;
    gettreeitems(bt, &bitems);
    combineloops(aitems, at, bitems, bt, static_cast<int16_t>(mode), &result);
    ideletetree_impl(&at);
  }
  ~Combined() { CleanUpHoleSecStruct_impl(&result); }
  int bridges() const {
    int n = 0;
    for (zholesec* r = result; r != nullptr; r = r->next)
      for (zitem* it = r->items; it != nullptr; it = it->next)
        if (ashdr(it)->typecode == kHoleBridgeCode) ++n;
    return n;
  }
};

TEST(CombineLoops, NestedSquares) {
  {
    Combined c(square(0, 0, 10), square(3, 3, 4), 0);
    ASSERT_EQ(countloops(c.result), 1);
    EXPECT_NEAR(calcchainarea(c.result->items), 16.0f, 1e-3);
  }
  {
    Combined c(square(0, 0, 10), square(3, 3, 4), 1);
    ASSERT_EQ(countloops(c.result), 1);
    EXPECT_EQ(c.bridges(), 2);
    EXPECT_TRUE(closedchain(c.result->items));
    EXPECT_NEAR(calcchainarea(c.result->items), 84.0f, 1e-2);
  }
}

TEST(CombineLoops, OverlappingSquaresUnite) {
  Combined c(square(0, 0, 10), square(5, 5, 10), 3);
  ASSERT_EQ(countloops(c.result), 1);
  EXPECT_EQ(count(c.result->items), 8);
  EXPECT_TRUE(closedchain(c.result->items));
  EXPECT_NEAR(calcchainarea(c.result->items), 175.0f, 1e-2);
}

// Squares sharing stretches of two sides: the shared stretches lie on both
// boundaries and must be followed the way the united loop runs.
TEST(CombineLoops, SquaresWithSharedSidesUnite) {
  {
    Combined c(square(0, 0, 10), square(5, 0, 10), 3);
    ASSERT_EQ(countloops(c.result), 1);
    EXPECT_TRUE(closedchain(c.result->items));
    EXPECT_NEAR(std::fabs(calcchainarea(c.result->items)), 150.0f, 1e-2);
  }
  zloopentry* entries = new zloopentry{square(0, 0, 10), nullptr, nullptr};
  entries->next = new zloopentry{square(5, 0, 10), nullptr, nullptr};
  zholesec* out = nullptr;
  int16_t n = 0;
  unionloops(entries, false, true, false, true, false, &out, &n);
  ASSERT_EQ(n, 1);
  EXPECT_TRUE(closedchain(out->items));
  EXPECT_NEAR(std::fabs(calcchainarea(out->items)), 150.0f, 1e-2);
  CleanUpHoleSecStruct_impl(&out);
}

TEST(CombineLoops, IdenticalSquaresIntersectToOne) {
  Combined c(square(0, 0, 10), square(0, 0, 10), 0);
  ASSERT_EQ(countloops(c.result), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(c.result->items)), 100.0f, 1e-2);
}

TEST(CombineLoops, ApartSquares) {
  struct {
    int mode;
    int loops;
    float area;
  } cases[] = {{0, 0, 0}, {1, 1, 100}, {2, 1, 4}, {3, 2, 104}};
  for (auto& k : cases) {
    Combined c(square(0, 0, 10), square(20, 0, 2), k.mode);
    EXPECT_EQ(countloops(c.result), k.loops) << k.mode;
    float area = 0;
    for (zholesec* r = c.result; r != nullptr; r = r->next) area += calcchainarea(r->items);
    EXPECT_NEAR(area, k.area, 1e-2) << k.mode;
  }
}

}  // namespace

namespace {

zpiecerun* runof(zitem* items) {
  zpiecerun* r = newpiecerun();
  r->items = items;
  itemstartpt(items, &r->start);
  const zitem* last = items;
  while (last->next != nullptr) last = last->next;
  itemendpt(last, &r->end);
  r->next = nullptr;
  return r;
}

TEST(JoinPieces, GapsBelowTheJoinDistanceAreClosed) {
  struct Case {
    float gap;
    int loops;
  } cases[] = {{0.015f, 1}, {0.03f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    zpiecerun* a = runof(loopfix::join(loopfix::line(0, 0, 10, 0), loopfix::line(10, 0, 10, 10)));
    a->next = runof(loopfix::join(loopfix::line(10 - c.gap, 10, 0, 10), loopfix::line(0, 10, 0, 0)));
    zholesec* out = nullptr;
    chainpieces(a, nullptr, true, false, &out);
    ASSERT_EQ(countloops(out), c.loops);
    if (out != nullptr) {
      EXPECT_TRUE(closedchain(out->items));
      EXPECT_NEAR(calcchainarea(out->items), 100.0f, 0.2f);
    }
    CleanUpHoleSecStruct_impl(&out);
  }
}

TEST(JoinPieces, SliversBelowTheirShareOfTheLengthAreDropped) {
  struct Case {
    float area;
    int loops;
  } cases[] = {{0.3f, 0}, {0.4f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    // A rectangle of perimeter 100 enclosing the area.
    const float h = (50.0f - std::sqrt(2500.0f - 4.0f * c.area)) / 2.0f, w = 50.0f - h;
    zpiecerun* run = runof(makerectitems(0, 0, w, h, 1));
    zholesec* out = nullptr;
    chainpieces(run, nullptr, true, false, &out);
    EXPECT_EQ(countloops(out), c.loops);
    CleanUpHoleSecStruct_impl(&out);
  }
}

}  // namespace
