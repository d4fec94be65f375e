// Open-outs cut into a rubber piece and taken out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubberoffset.h"
#include "rubberfixture.h"

namespace {

// Cuts and mends a loose copy of the outline of one 30 by 10 box. openOutAt gets the piece and the
// copy and returns a list of its own, so each test frees its cut while the fixture frees the
// outline.
class RubberOpenOuts : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
    zitemtree* rt = addsection(rubber, "RT1", 100);
    piece = element(rt, "R1", 10, box(30, 10));
    zitem* items = nullptr;
    gettreeitems(piece, &items);
    // A copy, because TearDown frees this list by itself while the piece keeps its own items in
    // the document.
    outline = laserpath::copychain(items);
  }
  void TearDown() override {
    idelitemlist_impl(&outline);
    RubberTest::TearDown();
  }
  // The open-out of the outline: its first doubled split line.
  static const zitem* slitof(const zitem* list) {
    // Stops before the last item, so a doubled line split between the end and the start of the
    // list is not found. An empty list gives null.
    for (const zitem* it = list; it != nullptr && it->next != nullptr; it = it->next)
      if (laserpath::codeof(it) == 221 && laserpath::codeof(it->next) == 221) return it;
    return nullptr;
  }
  zitemtree* piece = nullptr;
  zitem* outline = nullptr;
};

TEST_F(RubberOpenOuts, AtTheMiddleStraightInStoppingTheTackShort) {
  zitem* cut = openOutAt(1, zcoord_tag{14, 0.5f}, 2, 3, 10, piece, outline);
  ASSERT_NE(cut, nullptr);
  // Four sides become seven items: the bottom side is split in two at x = 15, and the slit adds a
  // line in and a line back.
  EXPECT_EQ(countlist(cut), 7);
  const zitem* slit = slitof(cut);
  ASSERT_NE(slit, nullptr);
  const zcoord_tag a = laserpath::startof(slit), b = laserpath::endof(slit);
  EXPECT_NEAR(a.x, 15, 0.01f);
  EXPECT_NEAR(a.y, 0, 0.01f);
  EXPECT_NEAR(b.x, 15, 0.01f);
  EXPECT_NEAR(b.y, 9, 0.01f);  // the tack of 1 before the far side
  EXPECT_EQ(countbreaks(cut), 0);
  // Taken out again: the outline of before, the split bottom side apart.
  EXPECT_EQ(removeOpenOut(3, zcoord_tag{15, 5}, &cut), 1);
  // Only the two slit lines go, 7 - 2 = 5. The two halves of the bottom side are not merged again,
  // so the count does not return to 4.
  EXPECT_EQ(countlist(cut), 5);
  EXPECT_EQ(slitof(cut), nullptr);
  EXPECT_EQ(removeOpenOut(3, zcoord_tag{15, 5}, &cut), 0);
  idelitemlist_impl(&cut);
}

TEST_F(RubberOpenOuts, NearACornerAlongItsBisector) {
  zitem* cut = openOutAt(1, zcoord_tag{0.5f, 0.5f}, 2, 3, 10, piece, outline);
  ASSERT_NE(cut, nullptr);
  const zitem* slit = slitof(cut);
  ASSERT_NE(slit, nullptr);
  const zcoord_tag a = laserpath::startof(slit), b = laserpath::endof(slit);
  // On the diagonal of the corner, one tack short of its far end.
  EXPECT_NEAR(std::fabs(a.x - b.x), std::fabs(a.y - b.y), 0.01f);
  // From the corner at (0, 0) the bisector meets the top side at (10, 10), 14.14 away; less the
  // tack of 1 the slit is 13.14 long.
  EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), std::hypot(10.0f, 10.0f) - 1, 0.01f);
  idelitemlist_impl(&cut);
  // Away from any piece outline or past a point too far: nothing.
  EXPECT_EQ(openOutAt(1, zcoord_tag{15, 5}, 2, 3, 10, nullptr, outline), nullptr);
  // The outline itself was never cut, so there is nothing to remove. It is still the fixture's
  // list, and TearDown frees it.
  EXPECT_EQ(removeOpenOut(3, zcoord_tag{15, 5}, &outline), 0);
}

// Makes the same edits through the document, where undo and copies count. R1 and R2 are equal
// boxes with their left edges 50 apart, so an edit at R1 can be carried over to R2.
class RubberOpenOutEdits : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
    zitemtree* rt = addsection(rubber, "RT1", 100);
    element(rt, "R1", 10, box(30, 10));
    element(rt, "R2", 20, box(30, 10), 50, 0);
    renamerubberelmts(&doc, -1, false);
    real("RUBT.R1.WIDTH", 10);
  }
  // The item counts of the type's elements, left to right.
  std::vector<int> counts() {
    std::vector<std::pair<float, int>> found;
    // Entries without a header are passed over. Each count is paired with the left edge of its
    // element, so that sorting gives R1 before R2 whatever order the section holds them in.
    foreachsectionentry(sec(":RUBBER:RT1"), [&](zitemtree* e) {
      if (e->header == nullptr) return;
      zitem* items = nullptr;
      gettreeitems(e, &items);
      found.emplace_back(e->extent.xmin, countlist(items));
    });
    std::sort(found.begin(), found.end());
    std::vector<int> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
  }
};

TEST_F(RubberOpenOutEdits, CutAndTakenOutOnTheCongruentCopiesInOneStep) {
  const std::string before = state();
  zcoord_tag p{14, 0.5f};
  // Mode 0 changes only the piece at the point, mode 1 its copy as well: {7, 4} against {7, 7}.
  // Both rounds must start from the same state, which is why each one undoes all it did.
  for (int mode : {0, 1}) {
    ASSERT_EQ(addOpenOut(&doc, &view, mode, 1, 2, &p), 1) << mode;
    EXPECT_EQ(counts(), (mode == 0 ? std::vector<int>{7, 4} : std::vector<int>{7, 7})) << mode;
    EXPECT_EQ(steps(), 1);
    const std::string cut = state();
    zcoord_tag q{15, 5};
    ASSERT_EQ(deleteOpenOut(&doc, &view, mode, 3, &q), 1) << mode;
    EXPECT_EQ(counts(), (mode == 0 ? std::vector<int>{5, 4} : std::vector<int>{5, 5})) << mode;
    // The first undo brings the open-out back and the second takes the cut away. The removal is
    // thus a single step too, however many pieces it changed.
    undosteps(&doc, false);
    EXPECT_EQ(state(), cut);
    undosteps(&doc, false);
    EXPECT_EQ(state(), before) << mode;
  }
  // Far from any rubber, or no open-out to take out: nothing.
  zcoord_tag far{200, 200};
  // R2 ends at x = 80 and both pieces at y = 10, so (200, 200) is far from either. A refused edit
  // must leave no undo step behind.
  EXPECT_EQ(addOpenOut(&doc, &view, 1, 1, 2, &far), 0);
  zcoord_tag q{15, 5};
  EXPECT_EQ(deleteOpenOut(&doc, &view, 1, 3, &q), 0);
  EXPECT_EQ(steps(), 0);
}

TEST_F(RubberOpenOutEdits, ASymmetricPieceOpensOutAtTheMirroredPointToo) {
  const std::string before = state();
  zcoord_tag p{8, 0.5f};
  ASSERT_EQ(addOpenOut(&doc, &view, 2, 1, 2, &p), 1);
  // The point at x = 8 has its mirror image at 30 - 8 = 22. Two open-outs of three extra items
  // each make 4 + 3 + 3 = 10 on either box.
  EXPECT_EQ(counts(), (std::vector<int>{10, 10}));
  zcoord_tag q{8, 5};
  ASSERT_EQ(deleteOpenOut(&doc, &view, 2, 3, &q), 1);
  // One point inside the piece removes both slits. The bottom side stays in three parts, so 4 + 2
  // = 6 items are left.
  EXPECT_EQ(counts(), (std::vector<int>{6, 6}));
  undosteps(&doc, false);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  // Mirror symmetry: a box has it, an L does not.
  ztransform_tag t{};
  EXPECT_TRUE(isMirrorSymmetric(2, at(sec(":RUBBER:RT1"), 10), &t));
  // The transform returned flips x, which is the mirroring that takes 8 to 22.
  EXPECT_FLOAT_EQ(t.m11, -1);
  // The very same box is refused with 1 as the first argument, so the answer does not depend on
  // the shape alone.
  EXPECT_FALSE(isMirrorSymmetric(1, at(sec(":RUBBER:RT1"), 10), &t));
  // The arms are 4 and 3 long, so the L has no mirror line along its diagonal either. It is added
  // only after the last comparison of states, which it would upset.
  zitemtree* ell = element(sec(":RUBBER:RT1"), "R3", 30, {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}, 0, 50);
  EXPECT_FALSE(isMirrorSymmetric(3, ell, &t));
}

}  // namespace
