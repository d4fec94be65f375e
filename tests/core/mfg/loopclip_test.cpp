// Clipping items by closed loops: the pieces inside or outside stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* square(float x = 0) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(x, 0, x + 10, 0), &head, &tail);
  appenditemtail(newlinexy(x + 10, 0, x + 10, 10), &head, &tail);
  appenditemtail(newlinexy(x + 10, 10, x, 10), &head, &tail);
  appenditemtail(newlinexy(x, 10, x, 0), &head, &tail);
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

// Loops of two separate squares: the outside is what lies outside both,
// each stretch once; the inside is what lies in either.
TEST(LoopClip, OutsideOfSeveralLoopsIsOutsideAll) {
  zitem* loops = square(0);
  iappitemlist_impl(square(20), &loops);
  struct Case {
    int option;
    std::vector<std::pair<float, float>> spans;
  } cases[] = {{0, {{-5, 0}, {10, 20}, {30, 35}}}, {1, {{0, 10}, {20, 30}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    zitem* list = newlinexy(-5, 5, 35, 5);
    cliptoitemloops(loops, c.option, 0, &list);
    std::vector<std::pair<float, float>> spans;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const float a = asline(i)->geom.startx, b = asline(i)->geom.endx;
      spans.emplace_back(std::round(std::fmin(a, b) * 100) / 100, std::round(std::fmax(a, b) * 100) / 100);
    }
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans, c.spans);
    idelitemlist_impl(&list);
  }
  idelitemlist_impl(&loops);
}

}  // namespace

namespace {

// With retype and no code of its own, what lies outside is not freed: a
// cut rule's outside parts become code 34 and a fold line's code 31.
TEST(LoopClip, RetypedOutsideParts) {
  zitem* loops = square();
  for (int code : {1, 2}) {
    SCOPED_TRACE(code);
    zlineitem* l = newlinexy(-5, 5, 15, 5);
    l->typecode = static_cast<int16_t>(code);
    zitem* list = l;
    clipitems(loops, nullptr, true, true, 0, &list);
    ASSERT_EQ(countlist(list), 3);
    std::vector<int> codes;
    for (zitem* i = list; i != nullptr; i = i->next) codes.push_back(asline(i)->typecode);
    const int outside = isfoldtype(code) ? 31 : 34;
    EXPECT_EQ(codes, (std::vector<int>{outside, code, outside}));
    idelitemlist_impl(&list);
  }
  idelitemlist_impl(&loops);
}

}  // namespace
