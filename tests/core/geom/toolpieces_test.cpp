// Pieces and equivalents the tools and output searches ask of the geometry:
// a rule between its bridges, a product list cut to a box, the crossing of
// two lines, a Bezier following a line, and the copy of a detail.
#include <gtest/gtest.h>

#include <vector>

#include "core/geom/itempieces.h"
#include "core/geom/outputgeom.h"
#include "core/geom/primitives.h"
#include "core/geom/toolgeom.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// The line runs from the origin along x, so a position measured along it is also an x coordinate
// and pieces can be compared by x alone. The static record is cleared on every call, so no centres
// from an earlier case linger. Nothing checks the number of centres against the record's array, so
// callers must keep it within that size.
zlineitem* bridgedline(float length, const std::vector<float>& centres, float width) {
  zlineitem* line = newlinexy(0.0f, 0.0f, length, 0.0f);
  line->typecode = 1;
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.count = static_cast<int16_t>(centres.size());
  rec.width = width;
  for (size_t k = 0; k < centres.size(); ++k) rec.centres[k] = centres[k];
  setitembridges(&rec, line);
  line->bridgekind = 3;
  return line;
}

struct zspan {
  float from, to;
};

// Casts each item to a line without looking at its type, so the list may hold only line items. An
// empty list gives an empty vector.
std::vector<zspan> spans(const zitem* list) {
  std::vector<zspan> out;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    out.push_back({g.startx, g.endx});
  }
  return out;
}

TEST(BridgePieces, TheRuleBetweenTheBridgesInPiecesOfTheRuleCode) {
  struct Case {
    std::vector<float> centres;
    std::vector<zspan> pieces;
  };
  // Each bridge removes half its width on either side of its centre. At width 4 a centre of 50
  // takes out 48 to 52, while centres of 1 and 99 cover -1 to 3 and 97 to 101, leaving 3 to 97.
  const Case cases[] = {
      {{50.0f}, {{0, 48}, {52, 100}}},
      {{25.0f, 75.0f}, {{0, 23}, {27, 73}, {77, 100}}},
      // A bridge at an end leaves no piece before (after) it.
      {{1.0f, 99.0f}, {{3, 97}}},
      {{}, {{0, 100}}},
  };
  for (const Case& c : cases) {
    zlineitem* line = bridgedline(100.0f, c.centres, 4.0f);
    zitem* out = nullptr;
    cutatbridges(line, 7, &out);
    const std::vector<zspan> got = spans(out);
    // Fatal on a mismatch, because the loop below uses the obtained count to index the expected
    // pieces.
    ASSERT_EQ(got.size(), c.pieces.size()) << c.centres.size();
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].from, c.pieces[k].from, 1e-4f);
      EXPECT_NEAR(got[k].to, c.pieces[k].to, 1e-4f);
    }
    for (const zitem* i = out; i != nullptr; i = i->next) {
      EXPECT_EQ(static_cast<const zlineitem*>(i)->typecode, 7);
      EXPECT_EQ(static_cast<const zlineitem*>(i)->bridge, nullptr);
      EXPECT_NEAR(static_cast<const zlineitem*>(i)->geom.length,
                  static_cast<const zlineitem*>(i)->geom.endx - static_cast<const zlineitem*>(i)->geom.startx, 1e-4f);
    }
    // The given line stays the caller's, unchanged.
    EXPECT_FLOAT_EQ(line->geom.endx, 100.0f);
    idelitemlist_impl(&out);
    // The delete call wants the address of a zitem pointer, and the address of a zlineitem pointer
    // does not convert to that, hence the extra variable.
    zitem* l = line;
    ideleteitem_impl(&l);
  }
  // The non-null start value proves that the call itself writes null when there is no line. It is
  // never dereferenced.
  zitem* none = reinterpret_cast<zitem*>(1);
  cutatbridges(nullptr, 1, &none);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(msgok());
}

TEST(BridgePieces, AnArcIsCutAlongItsLength) {
  const zcoord_tag centre{0.0f, 0.0f};
  zlineitem* circle = newcircle(&centre, 20.0f, 1);
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.count = 1;
  rec.width = 2.0f;
  // On a curve the centre is a distance along the arc, here half way round. The circle is open at
  // its start point as well as at the gap, so two pieces result.
  rec.centres[0] = circle->geom.length / 2.0f;
  setitembridges(&rec, circle);
  circle->bridgekind = 3;
  zitem* out = nullptr;
  cutatbridges(circle, 1, &out);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->next, nullptr);
  EXPECT_EQ(out->next->next, nullptr);
  const float total = asline(out)->geom.length + asline(out->next)->geom.length;
  EXPECT_NEAR(total, circle->geom.length - 2.0f, 1e-3f);
  // A positive radius shows that the piece is still an arc and was not flattened to a straight
  // line.
  EXPECT_GT(asline(out)->geom.radius, 0.0f);
  idelitemlist_impl(&out);
  zitem* c = circle;
  ideleteitem_impl(&c);
}

TEST(ProductClip, ItemsAreClippedInPlaceAndMarkersStay) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  zitem* start = nullptr;
  zitem* end = nullptr;
  allocitem(&start, ITEM_SECTION);
  allocitem(&end, ITEM_SECEND);
  appenditemtail(start, &list, &tail);
  appenditemtail(newlinexy(-10.0f, 5.0f, 10.0f, 5.0f), &list, &tail);
  appenditemtail(newlinexy(20.0f, 20.0f, 30.0f, 20.0f), &list, &tail);  // wholly outside
  appenditemtail(end, &list, &tail);
  // The order is xmin, xmax, ymin, ymax. The first line, at y 5 from x -10 to 10, is therefore cut
  // to x 0 to 5.
  const zsize_tag box{0.0f, 5.0f, 0.0f, 10.0f};
  clipproductlist(&box, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type, ITEM_SECTION);
  ASSERT_NE(list->next, nullptr);
  ASSERT_EQ(list->next->type, ITEM_LINE);
  EXPECT_FLOAT_EQ(asline(list->next)->geom.startx, 0.0f);
  EXPECT_FLOAT_EQ(asline(list->next)->geom.endx, 5.0f);
  EXPECT_FLOAT_EQ(asline(list->next)->geom.length, 5.0f);
  ASSERT_NE(list->next->next, nullptr);
  EXPECT_EQ(list->next->next->type, ITEM_SECEND);
  EXPECT_EQ(list->next->next->next, nullptr);
  idelitemlist_impl(&list);
  // Relies on the list delete having cleared the pointer, so that this call sees an empty list.
  clipproductlist(&box, &list);
  EXPECT_EQ(list, nullptr);
}

TEST(ToolGeometry, CrossingsBeziersAndDetailCopies) {
  zlineitem* a = newlinexy(0.0f, 0.0f, 10.0f, 10.0f);
  zlineitem* b = newlinexy(0.0f, 10.0f, 10.0f, 0.0f);
  zlineitem* c = newlinexy(0.0f, 20.0f, 10.0f, 20.0f);
  zcoord_tag points[2]{};
  int count = -1;
  geomcrossing(&a->geom, &b->geom, points, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(points[0].x, 5.0f, 1e-4f);
  EXPECT_NEAR(points[0].y, 5.0f, 1e-4f);
  // Extended, the two lines would meet at (20, 20), but the first ends at (10, 10): only a
  // crossing within both segments counts.
  geomcrossing(&a->geom, &c->geom, points, &count);
  EXPECT_EQ(count, 0);

  a->typecode = 3;
  a->pointage = 2;
  zitem* bez = bezierfromline(nullptr, a);
  ASSERT_NE(bez, nullptr);
  ASSERT_EQ(bez->type, ITEM_BEZIER);
  const zbezieritem* z = asbezier(static_cast<const zitem*>(bez));
  EXPECT_EQ(z->typecode, 3);
  EXPECT_EQ(z->pointage, 2);
  // The inner control points sit at 0.35 and 0.65 of the way along the line, so a run of 10 gives
  // 3.5 and 6.5.
  EXPECT_NEAR(z->p[1].x, 3.5f, 1e-4f);
  EXPECT_NEAR(z->p[2].y, 6.5f, 1e-4f);
  EXPECT_FLOAT_EQ(z->p[3].x, 10.0f);
  // A given record is filled in place.
  EXPECT_EQ(bezierfromline(bez, b), bez);
  EXPECT_FLOAT_EQ(asbezier(bez)->p[0].y, 10.0f);
  ideleteitem_impl(&bez);

  // Linking the two lines gives the copy a list of two to follow, and lets one list delete free
  // both originals later.
  a->next = b;
  zitem* copy = idetailitemlist_impl(a);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, a);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  EXPECT_FLOAT_EQ(asline(copy->next)->geom.starty, 10.0f);
  idelitemlist_impl(&copy);
  zitem* list = a;
  idelitemlist_impl(&list);
  zitem* lc = c;
  ideleteitem_impl(&lc);
  EXPECT_EQ(idetailitemlist_impl(nullptr), nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
