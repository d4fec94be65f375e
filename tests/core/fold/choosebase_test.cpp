// Base faces of the designs a conversion added.
#include <gtest/gtest.h>

#include "core/fold/choosebase.h"
#include "foldfixture.h"

namespace {

zitem* sq(float x, float y, float size, int16_t code = 1) {
  return foldtest::outline({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, code);
}

class ChooseBase : public FoldDocTest {
 protected:
  // The designs from the first given on are the new ones.
  void pendingfrom(zfolddesign* d) { state()->newdesigns = d; }
  static void based(zfolddesign* d, zfoldface* f) {
    d->basefacep = f;
    d->baseface = 1;
  }
};

TEST_F(ChooseBase, AOneFacePieceOnAnotherDesignsCutsIsCarried) {
  zfolddesign* carton = design({foldtest::square(0, 0, 100)});
  // A window patch lying along the carton's cut lines, and a label apart.
  zfolddesign* patch = design({foldtest::outline({{0, 0}, {20, 0}, {20, 0.001f}, {0, 0.001f}})});
  zfolddesign* apart = design({foldtest::square(500, 500, 20)});
  based(carton, carton->facelist);
  based(patch, patch->facelist);
  based(apart, apart->facelist);
  pendingfrom(carton);
  choosebasefaces(doc_, 0);
  EXPECT_EQ(patch->basefacep, nullptr);
  EXPECT_EQ(apart->basefacep, apart->facelist);
  EXPECT_EQ(carton->basefacep, carton->facelist);
}

TEST_F(ChooseBase, TheLargestFaceWhenTheOthersAreDecoration) {
  zfolddesign* d = design({sq(0, 0, 10, 4), foldtest::square(20, 0, 50), sq(80, 0, 10, 9)});
  based(d, d->facelist);
  pendingfrom(d);
  choosebasefaces(doc_, 0);
  EXPECT_EQ(d->basefacep, d->facelist->next);
  EXPECT_EQ(d->baseface, 2);
  // A smaller face of another rule: the base face stays.
  zfolddesign* e = design({sq(0, 200, 10, 1), foldtest::square(20, 200, 50)});
  based(e, e->facelist);
  pendingfrom(e);
  choosebasefaces(doc_, 0);
  EXPECT_EQ(e->basefacep, e->facelist);
}

TEST_F(ChooseBase, RestoredPlacementsKeepTheirBaseFacesOnly) {
  zfolddesign* a = design({foldtest::square(0, 0, 50)});
  zfolddesign* b = design({foldtest::square(100, 0, 50)});
  based(a, a->facelist);
  based(b, b->facelist);
  a->placementrestored = 1;
  pendingfrom(a);
  choosebasefaces(doc_, 2);
  EXPECT_EQ(a->basefacep, a->facelist);
  EXPECT_EQ(b->basefacep, nullptr);
}

}  // namespace

namespace {

// The lines drawn on a one-face piece count with its outline: a label whose
// lettering lies off the carton it rests on is placed by itself.
TEST_F(ChooseBase, TheLinesDrawnOnAOneFacePieceCountWithItsOutline) {
  zfolddesign* carton = design({foldtest::square(0, 0, 100)});
  // Along the carton's bottom edge except for its top: 20 + 0.001 x 2 on,
  // 20 on as well (within 0.005); with 50 of lettering off, under 0.9.
  zfolddesign* label = design({foldtest::outline({{0, 0}, {20, 0}, {20, 0.001f}, {0, 0.001f}})});
  based(carton, carton->facelist);
  based(label, label->facelist);
  pendingfrom(carton);
  choosebasefaces(doc_, 0);
  EXPECT_EQ(label->basefacep, nullptr);
  zfoldface* f = label->facelist;
  f->insidelines = foldtest::outline({{5, 30}, {15, 30}, {15, 45}});
  based(label, f);
  choosebasefaces(doc_, 0);
  EXPECT_EQ(label->basefacep, f);
}

}  // namespace
