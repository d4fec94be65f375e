// Piece outlines and inner runs brought onto the whole design's fold and
// tear lines.
#include "core/fold/piecefit.h"

#include <cmath>

#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;
using foldtest::square;

class PieceFit : public FoldDocTest {
 protected:
  // Two 10 x 10 panels joined along x = 10.
  zfolddesign* panels() {
    zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
    zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 3.14159265f);
    f->items = newlinexy(10, 0, 10, 10);
    return d;
  }
  static zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
  static zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
};

// An end near a fold line lands on it, and the next item's start, which
// met it, goes along; an end farther than 0.015 stays where it is.
TEST_F(PieceFit, EndsNearAFoldLandOnIt) {
  zfolddesign* d = panels();
  struct Case {
    float x;      // where the chain's corner lies
    float want;   // where it ends up
  };
  for (const Case c : {Case{10.01f, 10.0f}, Case{9.988f, 10.0f}, Case{10.05f, 10.05f}, Case{10.0f, 10.0f}}) {
    zitem* chain = outline({{0, 2}, {c.x, 2}, {c.x, 8}, {0, 8}});
    fitchaintofolds(d, nullptr, chain);
    const zitem* second = chain->next;
    EXPECT_NEAR(endof(chain).x, c.want, 1e-5f) << c.x;
    EXPECT_NEAR(startof(second).x, c.want, 1e-5f) << c.x;
    EXPECT_NEAR(endof(second).x, c.want, 1e-5f) << c.x;
    EXPECT_NEAR(std::fabs(asline(chain)->geom.length), c.want, 1e-4f) << c.x;
    // The far corner at x = 0 lies on no fold.
    EXPECT_EQ(startof(chain).x, 0.0f);
    idelitemlist_impl(&chain);
  }
}

// Tear lines count only with rule type 0, and only when given.
TEST_F(PieceFit, TearLinesOfRuleZeroAreTargetsToo) {
  zfolddesign* d = design({square(0, 0, 10)});
  zitem* tears = newlinexy(0, 5, 30, 5);
  for (int rule : {0, 105}) {
    asline(tears)->typecode = static_cast<int16_t>(rule);
    zitem* chain = newlinexy(20, 0, 20, 5.01f);
    EXPECT_EQ(fitchaintofolds(d, nullptr, chain), 0);
    EXPECT_EQ(fitchaintofolds(d, tears, chain), rule == 0 ? 1 : 0);
    EXPECT_NEAR(endof(chain).y, rule == 0 ? 5.0f : 5.01f, 1e-5f);
    idelitemlist_impl(&chain);
  }
  idelitemlist_impl(&tears);
}

// Inner runs are clipped to the piece outline; a run wholly outside goes,
// and a run's end near the fold is fitted to it.
TEST_F(PieceFit, InnerRunsAreFittedAndClipped) {
  zfolddesign* d = panels();
  zitem* face = square(0, 0, 10);
  zitem* inner = newlinexy(2, 5, 9.99f, 5);
  zitem* across = newlinexy(5, 1, 5, 15);
  zitem* outside = newlinexy(30, 1, 30, 5);
  inner->next = across;
  across->next = outside;
  fitrunstopiece(doc_, d, face, &inner);
  int count = 0;
  bool fitted = false, clipped = false;
  for (const zitem* i = inner; i != nullptr; i = i->next) {
    ++count;
    EXPECT_LT(std::fmax(startof(i).x, endof(i).x), 10.0001f);
    if (std::fabs(startof(i).y - endof(i).y) < 1e-4f) fitted = std::fabs(std::fmax(startof(i).x, endof(i).x) - 10) < 1e-5f;
    else clipped = std::fabs(std::fmax(startof(i).y, endof(i).y) - 10) < 1e-3f;
  }
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(fitted);
  EXPECT_TRUE(clipped);
  idelitemlist_impl(&inner);
  idelitemlist_impl(&face);
  zitem* none = nullptr;
  fitrunstopiece(doc_, d, face, &none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
