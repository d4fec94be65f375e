// Random soups of rules with the awkward cases mixed in (zero-length and
// doubled items, near-miss ends, collinear overlaps, full circles, non-finite
// coordinates) through every loop service: no crash and no endless walk,
// closed loops whose class matches their sense, and no bridge record left
// in use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <random>
#include <string>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using loopfix::join;
using loopfix::line;

// Counts every record chained in the 40 buckets. The test compares this count before its first
// round and after its last, so a record that a service fails to give back shows as a difference,
// while records that were there already do no harm.
int sharedbridgerecords() {
  int n = 0;
  for (int b = 0; b < 40; ++b)
    for (zbridgedata* r = firstbridgeinbucket(b); r != nullptr; r = r->next) ++n;
  return n;
}

// One generator feeds every draw in sequence, so adding or removing a single draw changes all
// soups after it. The seed repeats a run on one standard library; another may implement the
// distributions differently and mix other soups.
struct Soup {
  std::mt19937 rng;
  explicit Soup(unsigned seed) : rng(seed) {}
  // Whole numbers 0 to 40 halved give a grid from 0 to 20: 37 becomes 18.5. Halves are exact in a
  // float, so ends drawn separately can coincide to the bit.
  float coord() { return static_cast<float>(std::uniform_int_distribution<int>(0, 40)(rng)) * 0.5f; }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  zitem* withbridges(zitem* it) {
    static zbridgedata rec;
    rec = zbridgedata{};
    rec.kind = 1;
    rec.count = static_cast<int16_t>(1 + pick(3));
    rec.width = 1.0f;
    setitembridges(&rec, it);
    asline(it)->bridgekind = 1;
    return it;
  }

  // count is the number of draws, not of items, since the paired cases add two lines each. The
  // first join gets a null list.
  zitem* make(int count) {
    zitem* list = nullptr;
    for (int i = 0; i < count; ++i) {
      const float x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
      zitem* it = nullptr;
      switch (pick(10)) {
        case 0: it = line(x1, y1, x1, y1); break;                                  // zero length
        case 1: it = join(line(x1, y1, x2, y2), line(x2, y2, x1, y1)); break;       // reversed twin
        // The gap of 0.005 equals the tolerance given to formloops, so rounding decides on which
        // side of it the pair falls. The 0.0049 of the next case stays just inside.
        case 2: it = join(line(x1, y1, x2, y2), line(x2 + 0.005f, y2, x1, y1 + 4)); break;
        case 3: it = join(line(x1, y1, x2, y2), line(x2 + 0.0049f, y2, x1 + 3, y1)); break;
        case 4: it = join(line(x1, y1, x1 + 10, y1), line(x1 + 4, y1, x1 + 12, y1)); break;  // collinear
        case 5: it = loopfix::arc(x1, y1, 1.0f + static_cast<float>(pick(4)), 0, 6.2831855f); break;
        case 6: it = loopfix::square(x1, y1, 1.0f + static_cast<float>(pick(6)), pick(2) == 0); break;
        case 7: it = withbridges(line(x1, y1, x2, y2)); break;
        case 8:
          it = line(x1, y1, x2, y2);
          // About one draw in forty gets a NaN end. It is written after the line is built, so the
          // other geometry fields, the length among them, keep the values line() gave them.
          if (pick(4) == 0) asline(it)->geom.endx = std::numeric_limits<float>::quiet_NaN();
          break;
        default: it = line(x1, y1, x2, y2); break;
      }
      list = join(list, it);
    }
    return list;
  }
};

std::string dumpchain(const zitem* list) {
  std::string s;
  char buf[160];
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    std::snprintf(buf, sizeof buf, "(%g,%g)->(%g,%g) r%g sw%g len%g\n", g.startx, g.starty, g.endx, g.endy, g.radius,
                  g.sweep, g.length);
    s += buf;
  }
  return s;
}

void checkloops(const zholesec* loops) {
  for (const zholesec* r = loops; r != nullptr; r = r->next) {
    // Class 1 must enclose a positive, counter-clockwise area and class 2 a negative one; other
    // classes are passed over.
    if (r->cls != 1 && r->cls != 2) continue;
    const float area = calcchainarea(r->items);
    ASSERT_FALSE(std::isnan(area));
    EXPECT_TRUE(loopfix::closedchain(r->items)) << dumpchain(r->items);
    // Near zero the sign may be mere rounding, so such slivers need only be closed.
    if (std::fabs(area) > 0.01f) {
      EXPECT_EQ(r->cls == 1, area > 0.0f) << "class " << r->cls << " area " << area;
    }
  }
}

TEST(LoopSoup, EveryServiceSurvivesRandomRules) {
  const int before = sharedbridgerecords();
  Soup soup(20261217u);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    for (int mode = 0; mode <= 12; ++mode) {
      // formloops gets the tree by address and may leave it null, so each of the 13 modes starts
      // from its own soup of 6 to 13 draws.
      zitemtree* tree = loopfix::treeof(soup.make(6 + soup.pick(8)));
      zitem* gaps = nullptr;
      float gross = 0, net = 0;
      int32_t open = 0;
      zholesec* loops = nullptr;
      int16_t count = 0, stroke = 0;
      formloops(mode, 0.005f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
      // A refusal is acceptable here; the code is dropped unread so that it cannot carry over into
      // the next service.
      clearmsg();
      EXPECT_FALSE(std::isnan(gross));
      if (mode == 7 || mode == 0) {
        SCOPED_TRACE(mode);
        // Mode 0 bridges holes into their outer loops: a group closes once
        // its records are joined.
        if (mode == 0 && loops != nullptr) mergeloopgroups(loops);
        checkloops(loops);
      }
      // Points against whatever the loops make.
      if (loops != nullptr && loops->tree != nullptr) {
        float total = 0;
        uint8_t broken = 0;
        for (int k = 0; k < 4; ++k) {
          const zcoord_tag p{soup.coord(), soup.coord()};
          const int16_t r = pointinlooptest(&p, loops->tree, 0.005f, &total, &broken);
          EXPECT_TRUE(r >= 0 && r <= 3);
        }
        // No result is expected for a NaN point; the call only has to return.
        const zcoord_tag nan{std::numeric_limits<float>::quiet_NaN(), 0};
        pointinlooptest(&nan, loops->tree, 0.005f, &total, &broken);
        clearmsg();
      }
      CleanUpHoleSecStruct_impl(&loops);
      idelitemlist_impl(&gaps);
      if (tree != nullptr) {
        // Walks over what is left.
        for (int side = 0; side < 3; ++side) {
          zitem* r = followpathdefault(tree, {soup.coord(), soup.coord()}, 0.0f, {soup.coord(), soup.coord()}, side,
                                       0.01f);
          idelitemlist_impl(&r);
        }
        ideletetree_impl(&tree);
      }
      clearmsg();
    }
    // Two loops combined every way.
    for (int16_t mode = 0; mode <= 3; ++mode) {
      const float x = soup.coord(), y = soup.coord();
      zitem* a = loopfix::square(0, 0, 10);
      zitem* b = soup.pick(3) == 0 ? loopfix::arc(x, y, 3, 0, 6.2831855f) : loopfix::square(x - 5, y - 5, 7);
      zitemtree* at = loopfix::treeof(a);
      gettreeitems(at, &a);
      zitemtree* bt = loopfix::treeof(b);
      gettreeitems(bt, &b);
      zholesec* result = nullptr;
      combineloops(a, at, b, bt, mode, &result);  // B and its tree are used up
      clearmsg();
      checkloops(result);
      CleanUpHoleSecStruct_impl(&result);
      // Only the first loop's tree is still owned here; deleting bt as well would free it twice.
      ideletetree_impl(&at);
    }
    // Closed paths about random points through a random soup.
    zitem* soupitems = soup.make(8);
    zitem* path = followclosedpath(&soupitems, {soup.coord(), soup.coord()});
    // The whole soup is taken over even when no path is found, so only the path is left to free.
    EXPECT_EQ(soupitems, nullptr);
    if (path != nullptr) {
      EXPECT_TRUE(loopfix::closedchain(path));
    }
    idelitemlist_impl(&path);
    clearmsg();
  }
  EXPECT_EQ(sharedbridgerecords(), before);
}

}  // namespace
