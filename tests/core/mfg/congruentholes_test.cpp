// Congruent waste areas for a stripping hole, and the holes and elements
// that match an outline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mfg/congruentholes.h"
#include "core/mfg/stripboards.h"
#include "wastefixture.h"

namespace {

// Lays one-ups with a square hole on a sheet, draws a female hole, and checks which waste areas,
// holes or elements count as congruent to it. The helpers add one-ups whose hole is slightly
// wider, or has one side cut in two, so that near misses and split sides can be told apart. The
// first two tests search from the hole over the first one-up, where the expected shift to a second
// box 30 further right is 30. The last one searches the other way, from a loose outline to the
// hole in the document.
class CongruentHoles : public WasteLayout {
 protected:
  // A one-up like "BOX" whose hole is 4 + wider wide.
  void wideoneup(const char* file, float dx, float dy, float wider) {
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    // The counter is raised before use, so one-ups get the numbers 10, 20, 30 and so on, and each
    // included node keeps a number of its own.
    n->firstnum = n->lastnum = static_cast<int16_t>(++oneups * 10);
    const ztransform_tag t{dx, dy, 1, 0, 0, 1};
    makeincludeplacement(n, file, &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    // The geometry is drawn only when the placed document has no root section yet, so a document
    // that already has one does not get its lines twice.
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      const float pts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
      // Only the right side moves: with wider 0.05 the hole runs from x 3 to 7.05 and is 4.05 wide
      // instead of 4.
      const float hole[4][2] = {{3, 3}, {3, 7}, {7 + wider, 7}, {7 + wider, 3}};
      int num = 100;
      for (const auto* ring : {pts, hole})
        for (int k = 0; k < 4; ++k) {
          additemnode(d, line(num, ring[k][0], ring[k][1], ring[(k + 1) % 4][0], ring[(k + 1) % 4][1]), g, nullptr);
          num += 10;
        }
    }
    l1 = findsection(&doc, doc.rootsection, "L1");
    ijointree_impl(n, l1);
  }
  // A one-up like "BOX" whose hole's lower side is drawn as two lines.
  void splitoneup(const char* file, float dx, float dy) {
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(++oneups * 10);
    const ztransform_tag t{dx, dy, 1, 0, 0, 1};
    makeincludeplacement(n, file, &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      // Each ring is a flat list of x, y pairs. The second has five points, so its lower side is
      // drawn from (7, 3) to (5, 3) and on to (3, 3).
      const std::vector<std::vector<float>> rings = {{0, 0, 10, 0, 10, 10, 0, 10}, {3, 3, 3, 7, 7, 7, 7, 3, 5, 3}};
      int num = 100;
      for (const auto& r : rings) {
        // Two numbers make a point, so k is the number of lines. The remainder by r.size() brings
        // the last line back to the first point: in the hole, i = 4 ends at indices 0 and 1.
        const size_t k = r.size() / 2;
        for (size_t i = 0; i < k; ++i, num += 10)
          additemnode(d, line(num, r[2 * i], r[2 * i + 1], r[(2 * i + 2) % r.size()], r[(2 * i + 3) % r.size()]), g,
                      nullptr);
      }
    }
    l1 = findsection(&doc, doc.rootsection, "L1");
    ijointree_impl(n, l1);
  }
  // The female hole drawn over the first one-up's hole.
  zitemtree* femalehole(float x0, float y0, float x1, float y1) {
    zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 700);
    zitemtree* h = addsection(addsection(fs, "STRIPIN", 200), "H1", 100);
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(100 + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 176), h, nullptr);
    return sec(":FSTRIP:STRIPIN:H1");
  }
};

TEST_F(CongruentHoles, EveryAreaOfTheSameShape) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  wideoneup("WIDE", 70, 20, 0.05f);
  // The one-up at (10, 20) has its hole from 3 to 7 both ways, which puts it at 13 to 17 across
  // and 23 to 27 up, just where this hole is drawn.
  zitemtree* h = femalehole(13, 23, 17, 27);
  const zsize_tag box{14, 16, 24, 26};
  const zcoord_tag p{15, 25};
  EXPECT_EQ(makeholeplacements(&doc, h, false, box, 0, &p), nullptr);  // repeat mode 0
  zholeplacement* list = makeholeplacements(&doc, h, false, box, 1, &p);
  std::vector<float> shifts;
  for (zholeplacement* r = list; r != nullptr; r = r->next) shifts.push_back(r->transform.tx);
  // The source's own place first, the other box's next; the wider hole is none.
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_NEAR(shifts[0], 0, 0.01);
  EXPECT_NEAR(shifts[1], 30, 0.01);
  EXPECT_TRUE(list->exact);
  zplacementnode* nodes = holeplacementnodes(list);
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(nodes->next, nullptr);
  EXPECT_NE(nodes->next->tree, nullptr);
  freeplacementnodes(&nodes);
  // Filed by the carrier path round each place: the cut hole of each box
  // is one, so both places stand.
  list = makeholeplacements(&doc, h, true, box, 1, &p);
  // Cleared first, or the shifts of the earlier search would be counted again.
  shifts.clear();
  for (zholeplacement* r = list; r != nullptr; r = r->next) shifts.push_back(r->transform.tx);
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_NEAR(shifts[0], 0, 0.01);
  EXPECT_NEAR(shifts[1], 30, 0.01);
  freeholeplacements(&list);
  EXPECT_TRUE(msgok());
}

// The split side gives the second hole five lines against four, and the match must still be
// reported as exact.
TEST_F(CongruentHoles, PiecesOfOneSideMatchExactly) {
  sheet(0, 0, 100, 50);
  oneup("BOX", 10, 20);
  splitoneup("SPLIT", 40, 20);
  zitemtree* h = femalehole(13, 23, 17, 27);
  const zsize_tag box{14, 16, 24, 26};
  const zcoord_tag p{15, 25};
  zholeplacement* list = makeholeplacements(&doc, h, false, box, 1, &p);
  int found = 0;
  for (zholeplacement* r = list; r != nullptr; r = r->next)
    if (std::fabs(r->transform.tx - 30) < 0.01f) {
      ++found;
      EXPECT_TRUE(r->exact);
    }
  // Just one place may lie at shift 30, so a side in two pieces must not yield the same place
  // twice.
  EXPECT_EQ(found, 1);
  freeholeplacements(&list);
}

TEST_F(CongruentHoles, MatchingHolesAndCloseness) {
  sheet(0, 0, 100, 50);
  femalehole(13, 23, 17, 27);
  zitem* outline = makerectitems(50, 0, 54, 4, 176);
  zplacementnode* found = findcongruentelements(&doc, 1, outline, 1, false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->next, nullptr);
  // The outline starts at x 50 and the hole at x 13, and 13 - 50 = -37: the shift carries the
  // outline onto the hole.
  EXPECT_NEAR(found->transform.tx, -37, 0.01);
  // The node names the hole it matched, which stays the document's.
  EXPECT_EQ(found->tree, sec(":FSTRIP:STRIPIN:H1"));
  releaseplacementnodes(&found);
  EXPECT_NE(sec(":FSTRIP:STRIPIN:H1"), nullptr);
  // With repeat mode 0 the same outline finds nothing, although it matched above.
  EXPECT_EQ(findcongruentelements(&doc, 1, outline, 0, false), nullptr);
  zitem* other = makerectitems(50, 0.5f, 54, 4.5f, 176);
  // The second outline lies 0.5 higher. That is within a distance of 1, but at 0.1 the upper and
  // lower sides, half of the length, are too far off.
  EXPECT_TRUE(mostlyclose(outline, other, 1));
  EXPECT_FALSE(mostlyclose(outline, other, 0.1f));
  zcoord_tag deep{};
  EXPECT_TRUE(deepinsidepoint(sec(":FSTRIP:STRIPIN:H1"), &deep));
  // The hole's centre is (15, 25). These limits keep the point at least 0.5 away from every side
  // without asking for the exact centre.
  EXPECT_GT(deep.x, 13.5);
  EXPECT_LT(deep.x, 16.5);
  EXPECT_GT(deep.y, 23.5);
  EXPECT_LT(deep.y, 26.5);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&other);
}

}  // namespace
