// Crease grooves on face meshes: which chains get grooves, the two forms of
// a groove, and the anchors that tie grooves to the face boundary.
#include "core/fold/creasegrooves.h"

#include <cmath>
#include <vector>

#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;
using foldtest::square;

zitem* open(std::initializer_list<zcoord_tag> pts, int16_t rule) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    zlineitem* l = newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    l->typecode = rule;
    appenditem(&head, l);
  }
  return head;
}

zitemgroup* chains(const std::vector<zitem*>& lists) {
  zitemgroup* first = nullptr;
  zitemgroup** link = &first;
  for (zitem* l : lists) {
    zitemgroup* g = allocitemgroup();
    g->items = l;
    *link = g;
    link = &g->next;
  }
  return first;
}

void freegroups(zitemgroup** list) {
  for (zitemgroup* g = *list; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(*list);
  *list = nullptr;
}

class CreaseGrooves : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    board_ = design({square(0, 0, 100)});
    board_->reals3[1] = 0.5f;  // caliper of an unfluted board
  }
  zfolddesign* board_ = nullptr;
};

TEST_F(CreaseGrooves, WidthFollowsTheBoardAndRule) {
  EXPECT_NEAR(groovewidth(board_, 3), 0.445f, 1e-5f);
  EXPECT_NEAR(groovewidth(board_, 2), 0.75f, 1e-5f);   // at least 1.5 calipers
  board_->reals3[1] = 3.0f;
  EXPECT_NEAR(groovewidth(board_, 107), 0.5f, 1e-5f);
  board_->reals3[1] = 7.0f;
  EXPECT_NEAR(groovewidth(board_, 2), 0.1f, 1e-5f);    // thick solid board
}

TEST_F(CreaseGrooves, WhichChainsGetGrooves) {
  zitemgroup* list = chains({open({{10, 10}, {60, 10}}, 206), outline({{20, 20}, {20.3f, 20}, {20.3f, 20.3f}}, 3),
                             outline({{30, 30}, {40, 30}, {40, 40}, {30, 40}}, 3), open({{10, 80}, {60, 80}}, 3)});
  zitemgroup* quads = nullptr;
  zholesec* grooves = creasegrooves(board_, &list, &quads);
  // The 206 chain and the short closed loop have none; the long loop (opened
  // by two widths) and the open crease have one each.
  EXPECT_EQ(countloops(grooves), 2);
  ASSERT_NE(grooves, nullptr);
  zsize_tag e{};
  loopextent(grooves->next, &e);
  EXPECT_NEAR(e.xmin, 10.0f - 0.05f, 0.5f);
  EXPECT_NEAR(e.ymax - e.ymin, 2 * 0.445f, 0.01f);
  // Full form: cross sections and bands in the list, end quads beside it.
  EXPECT_GT(countitemgroups(list), 10);
  EXPECT_GT(countitemgroups(quads), 0);
  deletelooplist(&grooves);
  freegroups(&list);
  freegroups(&quads);
}

TEST_F(CreaseGrooves, ManyItemsGiveSimpleBands) {
  std::vector<zitem*> lists;
  for (int i = 0; i < 1700; ++i) lists.push_back(open({{0, 2.0f * i}, {10, 2.0f * i}}, 3));
  zitemgroup* list = chains(lists);
  zitemgroup* quads = nullptr;
  zholesec* grooves = creasegrooves(board_, &list, &quads);
  EXPECT_EQ(countloops(grooves), 1700);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(quads, nullptr);
  // A band: two offsets and two caps.
  EXPECT_NE(grooves->items, nullptr);
  deletelooplist(&grooves);
  // Every groove counts 18 besides its items: 420 one-item chains weigh
  // 10080, 410 weigh 9840.
  for (const int n : {420, 410}) {
    lists.clear();
    for (int i = 0; i < n; ++i) lists.push_back(open({{0, 2.0f * i}, {10, 2.0f * i}}, 3));
    list = chains(lists);
    quads = nullptr;
    grooves = creasegrooves(board_, &list, &quads);
    EXPECT_EQ(countloops(grooves), n);
    EXPECT_EQ(quads == nullptr, n == 420) << n;
    EXPECT_EQ(list == nullptr, n == 420) << n;
    deletelooplist(&grooves);
    freegroups(&list);
    freegroups(&quads);
  }
}

TEST_F(CreaseGrooves, AnchorsMeetTheFaceLeftOfTheGroove) {
  zholesec* face = nullptr;
  newloop(&face);
  face->items = square(0, 0, 100);
  buildlooptree(&face->items, &face->tree);
  // 20 right of the face's edge: an anchor at (0, 50), the edge split there.
  zcoord_tag at{};
  ASSERT_TRUE(leftraycrossing({20, 50}, face, &at));
  EXPECT_NEAR(at.x, 0.0f, 1e-4f);
  EXPECT_NEAR(at.y, 50.0f, 1e-4f);
  int items = 0;
  for (const zitem* i = face->items; i != nullptr; i = i->next) ++items;
  EXPECT_EQ(items, 5);
  // Beyond the reach of 30, or onto a vertex: none.
  EXPECT_FALSE(leftraycrossing({40, 30}, face, &at));
  EXPECT_FALSE(leftraycrossing({20, 50}, face, &at));
  // The anchors of grooves and the split of other groups at them.
  zholesec* groove = nullptr;
  newloop(&groove);
  groove->items = square(10, 20, 2);
  zitem* anchors = grooveanchors(groove, face);
  ASSERT_NE(anchors, nullptr);
  EXPECT_NEAR(asline(anchors)->geom.starty, 20.0f, 1e-4f);
  zitemgroup* g = chains({outline({{0, 0}, {5, 0}, {5, 40}, {0, 40}}, 1)});
  g->extent = {0, 5, 0, 40};
  splitatanchors(anchors, g);
  items = 0;
  for (const zitem* i = g->items; i != nullptr; i = i->next) ++items;
  EXPECT_EQ(items, 5);
  freegroups(&g);
  idelitemlist_impl(&anchors);
  deleteloop(&groove);
  deleteloop(&face);
}

}  // namespace
