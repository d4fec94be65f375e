// Previews of the transform tools. The records are filled here as the set
// operations leave them (the selection copy is the front end's).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/transformdrags.h"

namespace {

// Both end points of one line item as a flat aggregate, so an expected list can be written as
// {{sx, sy, ex, ey}, ...}.
struct zends {
  float sx, sy, ex, ey;
};

// Order follows the next chain, and that order is part of what the tests check. A null list gives
// an empty vector, so loops over a refused preview simply run zero times.
std::vector<zends> ends(const zitem* list) {
  std::vector<zends> out;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy});
  }
  return out;
}

// The size check stops this helper before a shorter list could be indexed, but an ASSERT in a
// helper returns only from the helper; the calling test goes on.
void expectends(const zitem* list, const std::vector<zends>& expected, const char* what) {
  const std::vector<zends> got = ends(list);
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].sx, expected[i].sx, 1e-4) << what << " " << i;
    EXPECT_NEAR(got[i].sy, expected[i].sy, 1e-4) << what << " " << i;
    EXPECT_NEAR(got[i].ex, expected[i].ex, 1e-4) << what << " " << i;
    EXPECT_NEAR(got[i].ey, expected[i].ey, 1e-4) << what << " " << i;
  }
}

// Holds one drag record and the latest preview. A test sets a mode on drag_, adds relative or
// absolute lines with give() and compares what preview() builds from them.
class TransformDragsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    iinitdraginfo_impl(&drag_);
  }
  // Frees the record's own items but not list_: a test whose last preview was not empty has to
  // delete that list itself.
  void TearDown() override {
    icleardraginfo_impl(&drag_);
    clearmsg();
  }
  void give(float sx, float sy, float ex, float ey) {
    const zcoord_tag p{sx, sy}, q{ex, ey};
    appenditem(&drag_.items, newplainline(&p, &q));
  }
  // Deletes the previous preview first, so a pointer from an earlier call is dead after the next
  // one.
  zitem* preview(zcoord_tag cursor) {
    idelitemlist_impl(&list_);
    list_ = igetdragitems_impl(&drag_, cursor);
    return list_;
  }
  zdraginfo_tag drag_{};
  zitem* list_ = nullptr;
};

TEST_F(TransformDragsTest, RotationAboutTheCentre) {
  isetrotatedrag_impl(&drag_, nullptr, {5, 5}, {15, 5});
  EXPECT_EQ(drag_.mode, kDragRotate);
  EXPECT_FLOAT_EQ(drag_.refdir.x, 1.0f);
  give(5, 0, 15, 0);  // (10, 5)-(20, 5) relative to the centre
  expectends(preview({5.003f, 5}), {{10, 5, 20, 5}}, "cursor at the centre: unrotated");
  // The cursor lies straight above the centre, so (5, 0) turns to (0, 5) and, with the centre
  // added, lands on (5, 10).
  expectends(preview({5, 15}), {{5, 10, 5, 20}}, "a quarter turn");
  idelitemlist_impl(&list_);
}

TEST_F(TransformDragsTest, ScaleAlongXWithoutAReferenceLength) {
  // The two points are 7 apart in y but only 0.003 in x. Dividing the cursor's 10 by that would
  // stretch the line more than 3000 times, so the preview must leave x alone.
  isetscalexdrag_impl(&drag_, nullptr, {0, 0}, {0.003f, 7}, 1.0f);
  EXPECT_LE(drag_.factor, 0.005f);
  give(2, 0, 4, 1);
  expectends(preview({10, 3}), {{2, 0, 4, 1}}, "unscaled in x");
  EXPECT_TRUE(msgok());
  // A uniform scale keeps arcs as they are.
  icleardraginfo_impl(&drag_);
  isetscaledrag_impl(&drag_, nullptr, {0, 0}, {10, 0});
  give(2, 0, 4, 0);
  // Only the x distance counts: 20 / 10 = 2. The full distance to (20, 5) would give about 2.06.
  expectends(preview({20, 5}), {{4, 0, 8, 0}}, "twice the size");
  idelitemlist_impl(&list_);
}

TEST_F(TransformDragsTest, RepeatedMovesInOrder) {
  isetnmovedrag_impl(&drag_, nullptr, {0, 0}, {1, 1}, 3);
  give(0, 0, 1, 0);
  // Copy k is moved by k times (10, 5). The unmoved original is not part of the list.
  expectends(preview({10, 5}), {{10, 5, 11, 5}, {20, 10, 21, 10}, {30, 15, 31, 15}}, "three copies");
  drag_.count = 0;
  EXPECT_EQ(preview({10, 5}), nullptr);
  drag_.count = -4;
  EXPECT_EQ(preview({10, 5}), nullptr);
}

TEST_F(TransformDragsTest, MirrorsAboutTheAnchorsAxes) {
  isetvermirrordrag_impl(&drag_, nullptr, {10, 0}, 1);
  give(12, 1, 14, 1);
  expectends(preview({10, 0}), {{8, 1, 6, 1}}, "about x = 10");
  // x = 12 mirrors to 2 * 10 - 12 = 8; the cursor is (1, 2) from the anchor, which makes it (9,
  // 3).
  expectends(preview({11, 2}), {{9, 3, 7, 3}}, "then moved with the cursor");
  icleardraginfo_impl(&drag_);
  isetfourmirrordrag_impl(&drag_, nullptr, {0, 0}, 1);
  give(1, 2, 3, 2);
  // The order is y negated, x negated, then both; the original is left out.
  expectends(preview({0, 0}), {{1, -2, 3, -2}, {-1, 2, -3, 2}, {-1, -2, -3, -2}}, "the three images");
  idelitemlist_impl(&list_);
}

TEST_F(TransformDragsTest, RecordLifeAndOtherModes) {
  EXPECT_EQ(drag_.construction, 1);
  drag_.construction = 0;
  drag_.count = 7;
  give(0, 0, 1, 0);
  // Clearing drops the items and keeps the settings, as construction and count show; only the init
  // call puts construction back to 1.
  icleardraginfo_impl(&drag_);
  EXPECT_EQ(drag_.items, nullptr);
  EXPECT_EQ(drag_.construction, 0);
  EXPECT_EQ(drag_.count, 7);
  iinitdraginfo_impl(&drag_);
  EXPECT_EQ(drag_.construction, 1);
  EXPECT_EQ(preview({1, 1}), nullptr) << "mode 0";
  drag_.mode = 99;
  EXPECT_EQ(preview({1, 1}), nullptr);

  isetrotatedrag_impl(&drag_, nullptr, {0, 0}, {1, 0});
  give(1, 0, 2, 0);
  // The three-point preview answers nothing in plain rotate mode, even with items present.
  EXPECT_EQ(igetdragitems2_impl(&drag_, {0, 0}, {0, 1}, {0, 0}), nullptr);
  drag_.mode = kDragRotateMove;
  zitem* moved = igetdragitems2_impl(&drag_, {0, 0}, {0, 1}, {3, 0});
  // The quarter turn takes (1, 0) to (0, 1); P3 less the base is (3, 0) - (1, 0) = (2, 0), giving
  // (2, 1).
  expectends(moved, {{2, 1, 2, 2}}, "turned a quarter, moved by P3 from the base");
  idelitemlist_impl(&moved);

  drag_.base = {1, 0};
  // Changes the record's items in place. No angle is passed: the quarter turn is the one the
  // preview above left in the record, so that call has to come first.
  itransformselitems_impl(1, &drag_);
  expectends(drag_.items, {{1, 0, 1, 1}}, "a quarter turn about the base");
  itransformselitems_impl(7, &drag_);
  expectends(drag_.items, {{1, 0, 1, 1}}, "unknown kinds leave the items");
}

TEST_F(TransformDragsTest, RectangleWithBlendedCorners) {
  zcoord_tag a{0, 0}, b{3, 10};
  zitem* rect = igetrectblenddrag_impl(&a, &b, 2.0f);  // 4 > 3.005: no blend
  EXPECT_TRUE(msgok());
  expectends(rect, {{0, 0, 0, 10}, {0, 10, 3, 10}, {3, 10, 3, 0}, {3, 0, 0, 0}}, "plain");
  // Four straight edges numbered 1.00 to 4.00, as itemnum holds hundredths; the negative radius
  // tells them from arcs.
  int number = 100;
  for (const zitem* it = rect; it != nullptr; it = it->next, number += 100) {
    EXPECT_EQ(asline(it)->itemnum, number);
    EXPECT_EQ(asline(it)->typecode, 1);
    EXPECT_LT(asline(it)->geom.radius, 0.0f);
  }
  idelitemlist_impl(&rect);
}

TEST_F(TransformDragsTest, OutlinesOfFileWindows) {
  zfilewinitem* w = nullptr;
  allocitem(reinterpret_cast<zitem**>(&w), ITEM_FILEWIN);
  w->corner1 = {0, 0};
  w->corner2 = {4, 2};
  zitem* list = nullptr;
  igetdragfilewinlines_impl(w, &list);
  expectends(list, {{0, 0, 0, 2}, {0, 2, 4, 2}, {4, 2, 4, 0}, {4, 0, 0, 0}}, "the rectangle round");
  EXPECT_EQ(asline(list)->typecode, 20);
  // Given the list already filled, the call neither adds to it nor empties it.
  igetdragimagelines_impl(w, &list);  // not an image: nothing more
  EXPECT_EQ(countlist(list), 4);
  idelitemlist_impl(&list);
  // The delete call takes a zitem**, and a zfilewinitem** does not convert to that, hence the
  // second pointer.
  zitem* item = w;
  ideleteitem_impl(&item);
}

TEST_F(TransformDragsTest, DegeneratePointsNeverGiveNaNOrInfinity) {
  const zcoord_tag points[] = {{0, 0}, {1e-7f, 0}, {1e6f, -1e6f}};
  // Relies on the mode constants being consecutive. Every mode meets all nine pairs of anchor and
  // cursor: coincident, almost coincident and very far apart.
  for (int32_t mode = kDragMove; mode <= kDragFourMirror; ++mode)
    for (const zcoord_tag& anchor : points)
      for (const zcoord_tag& cursor : points) {
        // Without this the two lines below would pile up on those of the previous round.
        icleardraginfo_impl(&drag_);
        // A line of no length, which has no direction to normalise.
        give(0, 0, 0, 0);
        give(1, 2, 3, 4);
        drag_.mode = mode;
        drag_.anchor = anchor;
        drag_.base = anchor;
        drag_.count = 2;
        // The scale modes keep their reference length here, so zero is the divisor that would give
        // infinity.
        drag_.factor = mode == kDragAngleMove ? 1.0f : 0.0f;
        zitem* list = igetdragitems_impl(&drag_, cursor);
        for (const zends& e : ends(list))
          EXPECT_TRUE(std::isfinite(e.sx) && std::isfinite(e.sy) && std::isfinite(e.ex) && std::isfinite(e.ey))
              << "mode " << mode;
        idelitemlist_impl(&list);
        zitem* two = igetdragitems2_impl(&drag_, anchor, cursor, cursor);
        for (const zends& e : ends(two)) EXPECT_TRUE(std::isfinite(e.sx) && std::isfinite(e.ey)) << mode;
        idelitemlist_impl(&two);
        clearmsg();
      }
}

}  // namespace
