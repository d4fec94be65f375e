// The carrier path round a point of the waste and the one-up that holds a
// point: a path through a product's own cuts is no carrier.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mfg/loops.h"
#include "core/mfg/stripoutline.h"
#include "wastefixture.h"

namespace {

class CarrierPath : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    oneup("BOX", 0, 0);
    oneup("BOX", 20, 0);
  }
  static zsize_tag extentof(const zitem* list) {
    zsize_tag e{};
    itemlistextent(list, &e);
    return e;
  }
};

TEST_F(CarrierPath, OneUpHoldingThePoint) {
  zitemtree* t = findoneupcontaining(&doc, {25, 5});
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->extent.xmin, 20, 0.01);
  EXPECT_NEAR(t->extent.xmax, 30, 0.01);
  ideletetree_impl(&t);
  // On its edge it still holds it; between the two none does.
  t = findoneupcontaining(&doc, {10, 5});
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->extent.xmax, 10, 0.01);
  ideletetree_impl(&t);
  EXPECT_EQ(findoneupcontaining(&doc, {15, 5}), nullptr);
  EXPECT_EQ(findoneupcontaining(&doc, {50, 50}), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(CarrierPath, ClosedRoundThePointUnlessItCutsAProduct) {
  // Between the two one-ups: a carrier.
  zitem* items = makerectitems(12, -5, 18, 15, 1);
  zitem* path = closedcarrierpath(&doc, items, {15, 5});
  ASSERT_NE(path, nullptr);
  const zsize_tag e = extentof(path);
  EXPECT_NEAR(e.xmin, 12, 0.01);
  EXPECT_NEAR(e.xmax, 18, 0.01);
  EXPECT_NEAR(std::fabs(calcchainarea(path)), 120, 0.1);
  EXPECT_EQ(countlist(items), 4);  // the caller's items are left alone
  idelitemlist_impl(&path);
  idelitemlist_impl(&items);
  // Mostly over the first one-up and out across its side: none.
  items = makerectitems(1, 1, 11, 9, 1);
  EXPECT_EQ(closedcarrierpath(&doc, items, {5, 5}), nullptr);
  idelitemlist_impl(&items);
  // A sliver that encloses next to nothing: none.
  items = makerectitems(40, 0, 40.001f, 50, 1);
  EXPECT_EQ(closedcarrierpath(&doc, items, {40.0005f, 25}), nullptr);
  idelitemlist_impl(&items);
  // Nothing to follow.
  EXPECT_EQ(closedcarrierpath(&doc, nullptr, {0, 0}), nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
