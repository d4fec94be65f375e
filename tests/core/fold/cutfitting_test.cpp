// Cut chains fitted between the outline parts of their faces.
#include "core/fold/cutfitting.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* polyline(std::initializer_list<zcoord_tag> pts) {
  zitem* out = nullptr;
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    if (prev != nullptr) {
      zlineitem* l = newlinexy(prev->x, prev->y, p.x, p.y);
      l->typecode = 2;
      iappitemlist_impl(l, &out);
    }
    prev = &p;
  }
  return out;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

class CutFitting : public FoldDocTest {};

TEST_F(CutFitting, ShortEndsTiedWithCutLines) {
  zitem* parts = foldtest::square(0, 0, 10);
  zitem* reference = polyline({{0, 5}, {10, 5}});
  struct Case {
    float from;
    int items;
  };
  for (Case c : {Case{2, 5}, Case{0, 4}}) {
    zitem* chain = polyline({{c.from, 5}, {4, 5}, {6, 5}, {8, 5}});
    fitcutsinface(parts, reference, &chain);
    EXPECT_EQ(count(chain), c.items) << c.from;
    zcoord_tag s{}, e{};
    chainends(chain, &s, &e);
    EXPECT_FLOAT_EQ(s.x, 0);
    EXPECT_FLOAT_EQ(e.x, 10);
    EXPECT_EQ(asline(chain)->typecode, c.from > 0 ? 1 : 2);
    idelitemlist_impl(&chain);
  }
  // A reference off the parts: the chain is only clipped.
  zitem* off = polyline({{3, 3}, {7, 3}});
  zitem* chain = polyline({{2, 5}, {4, 5}, {6, 5}, {8, 5}, {12, 5}});
  fitcutsinface(parts, off, &chain);
  EXPECT_NEAR(listlength(chain), 8.0f, 1e-4f);
  idelitemlist_impl(&chain);
  idelitemlist_impl(&off);
  idelitemlist_impl(&reference);
  idelitemlist_impl(&parts);
}

TEST_F(CutFitting, FacesAroundThePointAtMostThree) {
  // Four faces share the reference's midpoint; the first three are used.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 0, 10), foldtest::square(0, 0, 10),
                           foldtest::square(0, 0, 10)});
  zitem* reference = polyline({{0, 2}, {0, 8}});
  zitem* chain = polyline({{0.5f, 5}, {5, 5}, {9, 5}});
  fitcutsinfaces(d, reference, &chain);
  EXPECT_NE(chain, nullptr);
  idelitemlist_impl(&chain);
  zitem* away = polyline({{50, 50}, {60, 50}});
  chain = polyline({{0.5f, 5}, {5, 5}});
  fitcutsinfaces(d, away, &chain);
  EXPECT_EQ(count(chain), 1);  // no face there: unchanged
  idelitemlist_impl(&chain);
  idelitemlist_impl(&away);
  idelitemlist_impl(&reference);
}

}  // namespace
