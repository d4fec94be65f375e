#include <gtest/gtest.h>

#include <cmath>

#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loopcombine.h"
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
