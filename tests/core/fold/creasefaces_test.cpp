// Creases fitted to the faces they are drawn on.
#include "core/fold/creasefaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

// A pooled group comes back with the flags its last user left, and the
// face split reads the skip flag: the fixture starts every group clear.
zitemgroup* group(zitem* items) {
  zitemgroup* g = allocitemgroup();
  std::fill(std::begin(g->uservals), std::end(g->uservals), int16_t{0});
  g->items = items;
  refreshgroup(g);
  return g;
}

zitem* line(float x0, float y0, float x1, float y1, int16_t code = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

class CreaseFaces : public FoldDocTest {
 protected:
  zfolddesign* board() {
    zfolddesign* d = design({});
    d->reals3[1] = 0.5f;
    return d;
  }
};

TEST_F(CreaseFaces, CreaseOverTwoFacesSplitInOrder) {
  zfolddesign* d = board();
  // The faces listed right first; the parts come out in the crease's order.
  zitemgroup* faces = group(foldtest::square(10, 0, 10));
  appenditemgroup(group(foldtest::square(0, 0, 10)), &faces);
  zitemgroup* skipped = group(foldtest::square(0, 0, 20));
  skipped->uservals[0] = 1;
  appenditemgroup(skipped, &faces);
  zitemgroup* creases = group(line(1, 5, 19, 5));
  splitcreasesbyfaces(d, faces, nullptr, &creases);
  ASSERT_EQ(countitemgroups(creases), 2);
  zcoord_tag s{}, e{};
  groupends(creases, &s, &e);
  EXPECT_LT(e.x, 10.0f);
  groupends(creases->next, &s, &e);
  EXPECT_GT(s.x, 10.0f);
  freeitemgroups(creases);
  freeitemgroups(faces);
}

TEST_F(CreaseFaces, NoOverlapKeepsList) {
  zfolddesign* d = board();
  zitemgroup* faces = group(foldtest::square(0, 0, 10));
  zitemgroup* creases = group(line(50, 5, 60, 5));
  splitcreasesbyfaces(d, faces, nullptr, &creases);
  ASSERT_EQ(countitemgroups(creases), 1);
  EXPECT_NEAR(listlength(creases->items), 10.0f, 1e-4f);
  freeitemgroups(creases);
  freeitemgroups(faces);
}

TEST_F(CreaseFaces, FitDropsItemsAlongOutline) {
  zfolddesign* d = board();
  zitem* o = foldtest::square(0, 0, 10);
  zitem* list = line(2, 0.01f, 8, 0.01f);
  iappitemlist_impl(line(2, 5, 8, 5), &list);
  fitcreasestoface(o, d, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_NEAR(listlength(list), 6.0f, 1e-4f);
  idelitemlist_impl(&list);
  idelitemlist_impl(&o);
}

}  // namespace
