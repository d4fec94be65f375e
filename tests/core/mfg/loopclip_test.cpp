// Clipping items by closed loops: the pieces inside or outside stay.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* square() {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(0, 0, 10, 0), &head, &tail);
  appenditemtail(newlinexy(10, 0, 10, 10), &head, &tail);
  appenditemtail(newlinexy(10, 10, 0, 10), &head, &tail);
  appenditemtail(newlinexy(0, 10, 0, 0), &head, &tail);
  return head;
}

TEST(LoopClip, PiecesInsideOrOutsideStay) {
  zitem* loops = square();
  struct Case {
    int options;
    int pieces;
    float firststart;
  } cases[] = {{1, 1, 0}, {0, 3, -5}};
  for (const Case& c : cases) {
    zitem* list = newlinexy(-5, 5, 15, 5);
    appenditem(&list, newlinexy(20, 20, 30, 30));  // wholly outside
    clipitemsbyloops(loops, c.options, &list);
    EXPECT_EQ(countlist(list), c.pieces);
    ASSERT_NE(list, nullptr);
    EXPECT_NEAR(asline(list)->geom.startx, c.firststart, 1e-3);
    idelitemlist_impl(&list);
  }
  idelitemlist_impl(&loops);
}

}  // namespace
