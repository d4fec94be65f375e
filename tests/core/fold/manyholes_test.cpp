// Faces with many holes: cut positions where most holes overlap, holes that
// share an edge merged, loops cut along chords, and the whole face cut into
// a ring in two halves and strips that together cover it.
#include "core/fold/manyholes.h"

#include <cmath>
#include <vector>

#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

using foldtest::square;

zholesec* holesof(const std::vector<zitem*>& outlines) {
  zholesec* first = nullptr;
  zholesec** link = &first;
  for (zitem* o : outlines) {
    zholesec* h = nullptr;
    newloop(&h);
    h->items = o;
    buildlooptree(&h->items, &h->tree);
    *link = h;
    link = &h->next;
  }
  return first;
}

// 5 x 5 square holes in rows and columns, 15 apart, from (10, 10).
std::vector<zitem*> grid(int columns, int rows) {
  std::vector<zitem*> out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) out.push_back(square(10.0f + 15.0f * c, 10.0f + 15.0f * r, 5));
  return out;
}

class ManyHoles : public FoldDocTest {};

TEST_F(ManyHoles, CutsGoWhereMostHolesOverlap) {
  zholesec* holes = holesof(grid(7, 3));
  std::vector<float> cuts;
  EXPECT_EQ(holecutpositions(holes, &cuts), 2);  // 21 holes: a tenth is 2
  for (float x : cuts) {
    bool inside = false;
    for (int c = 0; c < 7; ++c) inside = inside || (x > 10.0f + 15.0f * c && x < 15.0f + 15.0f * c);
    EXPECT_TRUE(inside) << x;
  }
  EXPECT_LT(cuts[0], cuts[1]);
  deletelooplist(&holes);
  // Fewer than ten holes: no cut at all.
  holes = holesof(grid(3, 3));
  EXPECT_EQ(holecutpositions(holes, &cuts), 0);
  deletelooplist(&holes);
  // Many columns (the level gives more positions than any fixed table).
  holes = holesof(grid(120, 2));
  EXPECT_EQ(holecutpositions(holes, &cuts), 24);
  deletelooplist(&holes);
  // One column of holes stacked over each other: every level finds the same
  // gap again, which still gives one cut, not the same cut twice.
  holes = holesof(grid(1, 21));
  EXPECT_EQ(holecutpositions(holes, &cuts), 1);
  deletelooplist(&holes);
}

TEST_F(ManyHoles, AColumnOfHolesIsCutOnceAndLeavesNoEmptyPiece) {
  zholesec* holes = holesof(grid(1, 21));
  zitemgroup* face = allocitemgroup();
  face->items = foldtest::outline({{0, 0}, {30, 0}, {30, 330}, {0, 330}});
  face->next = nullptr;
  splitmanyholeface(&holes, face);
  int groups = 0;
  float total = 0.0f;
  for (zitemgroup* g = face; g != nullptr; g = g->next) {
    ++groups;
    const float area = std::fabs(calcchainarea(g->items));
    EXPECT_GT(area, 1.0f) << "piece " << groups;
    total += area;
  }
  // The two ring halves and the inner outline cut once into two strips.
  EXPECT_EQ(groups, 4);
  EXPECT_NEAR(total, 9900.0f, 1.0f);
  while (face != nullptr) {
    zitemgroup* next = face->next;
    idelitemlist_impl(&face->items);
    freeitemgroup(&face);
    face = next;
  }
  deletelooplist(&holes);
}

TEST_F(ManyHoles, HolesSharingASideMerge) {
  zholesec* holes = holesof({square(0, 0, 10), square(10, 0, 10), square(40, 0, 10), square(50, 10, 10)});
  mergeadjacentholes(&holes);
  ASSERT_EQ(countloops(holes), 3);  // the corner pair stays apart
  EXPECT_NEAR(std::fabs(calcchainarea(holes->items)), 200.0f, 0.01f);
  deletelooplist(&holes);
}

TEST_F(ManyHoles, ChordsCutLoopsInTwo) {
  zitem* loop = square(0, 0, 10);
  zitem* other = cutloopbychord({5, 0}, {5, 10}, &loop);
  ASSERT_NE(other, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(loop)), 50.0f, 0.01f);
  EXPECT_NEAR(std::fabs(calcchainarea(other)), 50.0f, 0.01f);
  zitem* last = nullptr;
  lastitem(other, &last);
  EXPECT_EQ(asline(last)->typecode, 14);
  idelitemlist_impl(&loop);
  idelitemlist_impl(&other);

  // Through a U-shaped loop the vertical line crosses four times; the
  // chord is the longest stretch inside.
  zitem* u = foldtest::outline({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}});
  zitemtree* tree = nullptr;
  zitem* tail = nullptr;
  zitem* piece = icopyitemlist_impl(u, &tail);
  buildlooptree(&u, &tree);
  const zcoord_tag lo{5, -1}, hi{5, 31};
  zitem* line = newplainline(&lo, &hi);
  zitem* second = cutloopbyline(line, u, tree, nullptr, &piece);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(piece)) + std::fabs(calcchainarea(second)), 700.0f, 0.05f);
  // A line beside the loop cuts nothing.
  const zcoord_tag lo2{50, -1}, hi2{50, 31};
  zitem* away = newplainline(&lo2, &hi2);
  EXPECT_EQ(cutloopbyline(away, u, tree, nullptr, &piece), nullptr);
  ideleteitem_impl(&line);
  ideleteitem_impl(&away);
  idelitemlist_impl(&piece);
  idelitemlist_impl(&second);
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = u;
  rec->tree = tree;
  deleteloop(&rec);
}

TEST_F(ManyHoles, TheFaceBecomesRingHalvesAndStrips) {
  // 21 holes inside a 100 x 50 face.
  std::vector<zitem*> outlines;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 7; ++c) outlines.push_back(square(8.0f + 13.0f * c, 8.0f + 13.0f * r, 5));
  zholesec* holes = holesof(outlines);
  zitemgroup* face = allocitemgroup();
  face->items = square(0, 0, 100);
  // A 100 x 50 face.
  idelitemlist_impl(&face->items);
  face->items = foldtest::outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
  face->uservals[0] = 7;
  face->next = nullptr;
  splitmanyholeface(&holes, face);
  int groups = 0;
  float total = 0.0f;
  float innerleft = 1e9f;
  for (zitemgroup* g = face; g != nullptr; g = g->next) {
    ++groups;
    EXPECT_EQ(g->uservals[0], 7);
    total += std::fabs(calcchainarea(g->items));
    if (g != face && g->next != nullptr) innerleft = std::fmin(innerleft, g->extent.xmin);
  }
  // The face, two cuts giving three strips, and the second ring half.
  EXPECT_EQ(groups, 5);
  EXPECT_NEAR(total, 5000.0f, 1.0f);
  // The strips start at the first offset: 0.03 x 5000 / 300.
  EXPECT_NEAR(innerleft, 0.5f, 0.01f);
  zitemgroup* rest = face->next;
  face->next = nullptr;
  idelitemlist_impl(&face->items);
  freeitemgroup(&face);
  while (rest != nullptr) {
    zitemgroup* next = rest->next;
    idelitemlist_impl(&rest->items);
    freeitemgroup(&rest);
    rest = next;
  }
  deletelooplist(&holes);
}

}  // namespace
