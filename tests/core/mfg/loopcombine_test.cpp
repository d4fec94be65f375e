#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/pieces.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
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
    float at;  // where the square lies: far out the floats are coarse
  } cases[] = {{0.015f, 1, 0}, {0.03f, 0, 0}, {0.015f, 1, 150000.0f}, {0.03f, 0, 150000.0f},
               {0.015f, 1, -262140.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gap << " at " << c.at);
    const float o = c.at;
    zpiecerun* a = runof(loopfix::join(loopfix::line(o, o, o + 10, o), loopfix::line(o + 10, o, o + 10, o + 10)));
    a->next = runof(loopfix::join(loopfix::line(o + 10 - c.gap, o + 10, o, o + 10), loopfix::line(o, o + 10, o, o)));
    zholesec* out = nullptr;
    chainpieces(a, nullptr, true, false, &out);
    ASSERT_EQ(countloops(out), c.loops);
    if (out != nullptr && o == 0) {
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

namespace {

// Every number of the items, in order, to compare two results bit for bit.
void itembits(const zitem* list, std::vector<uint32_t>* bits) {
  bits->push_back(0xFFFFFFFFu);
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zlineitem* l = asline(it);
    bits->push_back(static_cast<uint32_t>(l->typecode));
    const float* g = &l->geom.length;
    for (size_t k = 0; k < sizeof(zgeomline) / sizeof(float); ++k) {
      uint32_t b;
      std::memcpy(&b, &g[k], sizeof b);
      bits->push_back(b);
    }
  }
}

// Rectangles on a coarse grid, each side a run of its own: two sides kept,
// the others boundary runs (some cut in two), with straight pieces and
// arcs strewn on the same grid, so that many ends lie on other runs; with
// wild set some strewn pieces have numbers no box holds; with jitter the
// kept sides' ends are moved by up to that much, so that they join the
// boundary within the tolerance from either side of the lattice.
zholesec* joinrandomruns(uint32_t seed, int rects, bool wild, float jitter = 0.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> shake(-jitter, jitter);
  std::uniform_int_distribution<int> cell(0, 12), len(1, 3), kind(0, 9);
  auto grid = [&] { return 5.0f * static_cast<float>(cell(rng)); };
  zpiecerun* kept = nullptr;
  zpiecerun* boundary = nullptr;
  zpiecerun** kt = &kept;
  zpiecerun** bt = &boundary;
  auto add = [&](zitem* items, bool keep) {
    zpiecerun* run = runof(items);
    zpiecerun*** tail = keep ? &kt : &bt;
    **tail = run;
    *tail = &run->next;
  };
  for (int k = 0; k < rects; ++k) {
    const float x0 = grid(), y0 = grid();
    const float x1 = x0 + 5.0f * static_cast<float>(len(rng)), y1 = y0 + 5.0f * static_cast<float>(len(rng));
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    const int first = kind(rng) % 4;
    for (int side = 0; side < 4; ++side) {
      const float* p = c[side];
      const float* q = c[side + 1];
      const bool keep = (side - first + 4) % 4 < 2;
      if (!keep && kind(rng) < 4) {
        const float mx = (p[0] + q[0]) / 2, my = (p[1] + q[1]) / 2;
        add(loopfix::line(p[0], p[1], mx, my), false);
        add(loopfix::line(mx, my, q[0], q[1]), false);
      } else if (keep && jitter > 0.0f) {
        add(loopfix::line(p[0] + shake(rng), p[1] + shake(rng), q[0] + shake(rng), q[1] + shake(rng)), keep);
      } else {
        add(loopfix::line(p[0], p[1], q[0], q[1]), keep);
      }
    }
    // A strewn run.
    zitem* items = nullptr;
    float x = grid(), y = grid();
    const int n = len(rng);
    for (int m = 0; m < n; ++m) {
      const int what = kind(rng);
      zitem* it;
      if (what == 0) {
        // A quarter arc turning right, up and across.
        it = loopfix::arc(x + 5, y, 5, 3.14159265f, -1.5707963f);
        asline(it)->geom.startx = x;
        asline(it)->geom.starty = y;
        x += 5;
        y += 5;
        asline(it)->geom.endx = x;
        asline(it)->geom.endy = y;
      } else if (what == 1 && wild) {
        it = loopfix::line(x, y, NAN, y);
      } else if (what == 3 && wild) {
        it = loopfix::line(x, y, 3e30f, y);
      } else {
        const float step = 5.0f * static_cast<float>(len(rng));
        const float nx = what % 2 == 0 ? x + step : x;
        const float ny = what % 2 == 0 ? y : y + (what % 3 == 0 ? -step : step);
        it = loopfix::line(x, y, nx, ny);
        x = nx;
        y = ny;
      }
      items = loopfix::join(items, it);
    }
    add(items, false);
  }
  zholesec* out = nullptr;
  chainpieces(kept, boundary, true, false, &out);
  return out;
}

// The boundary runs of a join are paired through boxes of their reach;
// walking every pair gives the same loops: for random runs, and for the
// union of offsets of squares sharing sides, where the engine makes such
// runs itself.
TEST(JoinPieces, BoxedPairsGiveTheLoopsOfEveryPair) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    auto joined = [&](bool boxed) {
      setpiecepairboxes(boxed);
      // Rounds from the sixth on shake the kept sides, the last two over
      // more rectangles and without wild numbers.
      const int rects = round < 6 ? 5 + 8 * round : 60;
      zholesec* out = joinrandomruns(1000u + static_cast<uint32_t>(round), rects, round >= 4 && round < 8,
                                     round >= 6 ? 0.0045f : 0.0f);
      setpiecepairboxes(true);
      std::vector<uint32_t> bits;
      for (const zholesec* r = out; r != nullptr; r = r->next) itembits(r->items, &bits);
      CleanUpHoleSecStruct_impl(&out);
      return bits;
    };
    const std::vector<uint32_t> boxed = joined(true);
    EXPECT_EQ(boxed, joined(false));
    EXPECT_FALSE(boxed.empty());
  }
  std::mt19937 rng(101);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::uniform_int_distribution<int> at(0, 8 + 4 * round);
    zitem* squares = nullptr;
    for (int k = 0; k < 12 + 10 * round; ++k) {
      const float x = 10.0f * static_cast<float>(at(rng)), y = 10.0f * static_cast<float>(at(rng));
      squares = loopfix::join(squares, loopfix::square(x, y, 10.0f * static_cast<float>(1 + at(rng) % 3)));
    }
    auto offset = [&](bool boxed, float d) {
      setpiecepairboxes(boxed);
      zitem* out = nullptr;
      offsetloops(0, 1, d, squares, &out);
      setpiecepairboxes(true);
      std::vector<uint32_t> bits;
      itembits(out, &bits);
      idelitemlist_impl(&out);
      return bits;
    };
    for (float d : {-2.0f, 0.5f, 3.0f}) {
      const std::vector<uint32_t> boxed = offset(true, d);
      EXPECT_GT(boxed.size(), 1u) << d;
      EXPECT_EQ(boxed, offset(false, d)) << d;
    }
    idelitemlist_impl(&squares);
  }
  clearmsg();
}

}  // namespace
