// Face outlines checked and rebuilt after the faces of a design were built.
#include "core/fold/facerepair.h"

#include <gtest/gtest.h>

#include "core/fold/baseface.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

using foldtest::outline;
using foldtest::square;

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

// A square of side 10 whose right side starts 0.03 above the bottom's end.
zitem* gappedsquare(bool clockwise) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  auto add = [&](float a, float b, float c, float d) {
    zlineitem* l = newlinexy(a, b, c, d);
    l->typecode = 1;
    appenditemtail(l, &out, &tail);
  };
  if (!clockwise) {
    add(0, 0, 10, 0);
    add(10, 0.03f, 10, 10);
    add(10, 10, 0, 10);
    add(0, 10, 0, 0);
  } else {
    add(0, 0, 0, 10);
    add(0, 10, 10, 10);
    add(10, 10, 10, 0.03f);
    add(10, 0, 0, 0);
  }
  return out;
}

class FaceRepair : public FoldDocTest {};

TEST_F(FaceRepair, GapClosedWithCutLineCounterClockwise) {
  for (bool clockwise : {false, true}) {
    zfolddesign* d = design({gappedsquare(clockwise)});
    repairfaceoutlines(doc_, d);
    const zitem* o = d->facelist->outlineitems;
    EXPECT_EQ(count(o), 5) << clockwise;
    EXPECT_GT(calcchainarea(o), 99.0f) << clockwise;
    zcoord_tag s{}, e{};
    chainends(o, &s, &e);
    EXPECT_NEAR(s.x, e.x, 0.005f);
    EXPECT_NEAR(s.y, e.y, 0.005f);
    EXPECT_EQ(getbaddesign(doc_), nullptr);
  }
}

TEST_F(FaceRepair, SeparateLoopsRebuiltFromFoldsNestedKept) {
  zitem* two = square(0, 0, 10);
  iappitemlist_impl(square(20, 0, 10), &two);
  zitem* holed = square(0, 0, 30);
  iappitemlist_impl(outline({{10, 10}, {10, 20}, {20, 20}, {20, 10}}), &holed);
  zfolddesign* d = design({two, holed});
  zfoldface* face = d->facelist;
  zfoldface* other = face->next;
  fold(d, face, other, 0, 0, 30, 0, 3.14159265f);
  fold(d, face, other, 30, 0, 30, 10, 3.14159265f);
  fold(d, face, other, 30, 10, 0, 10, 3.14159265f);
  fold(d, face, other, 0, 10, 0, 0, 3.14159265f);
  repairfaceoutlines(doc_, d);
  const zitem* o = face->outlineitems;
  EXPECT_EQ(count(o), 4);
  EXPECT_EQ(asline(const_cast<zitem*>(o))->typecode, 2);
  EXPECT_FLOAT_EQ(calcchainarea(o), 300.0f);
  EXPECT_EQ(count(other->outlineitems), 8);  // a hole inside: left alone
}

TEST_F(FaceRepair, TinyOutlineRebuiltFromFoldsOrKeptWithoutThem) {
  zfolddesign* d = design({square(0, 0, 0.04f), square(0, 0, 0.04f)});
  zfoldface* face = d->facelist;
  fold(d, face, face->next, 0, 0, 5, 0, 3.14159265f);
  fold(d, face, face->next, 5, 0, 5, 5, 3.14159265f);
  fold(d, face, face->next, 5, 5, 0, 0, 3.14159265f);
  zfoldface* lone = face->next;
  zfolddesign* d2 = design({square(0, 0, 0.04f)});
  repairfaceoutlines(doc_, d);
  EXPECT_EQ(count(face->outlineitems), 3);
  EXPECT_GT(calcchainarea(face->outlineitems), 12.0f);
  (void)lone;
  EXPECT_EQ(repairfaceoutlines(doc_, d2), 0);  // no folds to build from
  EXPECT_EQ(count(d2->facelist->outlineitems), 4);
}

TEST_F(FaceRepair, MostlyRetracedOutlineRebuiltFromItsChains) {
  // An L run there and back: half of it retraced. Its chain does not
  // close, so it is closed with a long line and the design noted as bad.
  zitem* o = outline({{0, 0}, {10, 0}, {10, 10}, {10, 0}});
  dellastitem(&o);
  iappitemlist_impl(outline({{10, 0}, {0, 0}}), &o);
  dellastitem(&o);
  zfolddesign* d = design({o});
  EXPECT_EQ(repairfaceoutlines(doc_, d), 1);
  EXPECT_EQ(count(d->facelist->outlineitems), 3);
  EXPECT_FLOAT_EQ(calcchainarea(d->facelist->outlineitems), 50.0f);
  EXPECT_EQ(getbaddesign(doc_), d);
}

TEST_F(FaceRepair, IslandInsideAHoleOfAnOpenOutlineIsDropped) {
  // An outline that closes its first loop and then runs round a hole and
  // an island inside the hole: the hole stays, the island goes.
  zitem* ring = square(0, 0, 30);
  iappitemlist_impl(outline({{5, 5}, {5, 25}, {25, 25}, {25, 5}}), &ring);
  iappitemlist_impl(square(10, 10, 10), &ring);
  zfolddesign* d = design({ring});
  repairfaceoutlines(doc_, d);
  const zitem* o = d->facelist->outlineitems;
  EXPECT_EQ(count(o), 8);
  EXPECT_FLOAT_EQ(calcchainarea(o), 500.0f);
}

}  // namespace
