// The order box: entries moved one place by the up-down control, the ends
// staying where they are, and the up-down following the chosen entry.
#include "ui/controls/orderbox.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/winstyles.h"

namespace {

// Builds an order box with its list and up-down control on a real parent window, then moves
// entries both by direct calls and by up-down deltas. Each step compares the order, the selection
// and the up-down position, which must stay in step. The parent is declared before the box, so it
// is destroyed after it.
class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 300, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

// Records the reported moves and writes each entry as text plus data, so a swap that separated the
// two would show.
class Box : public COrderBox {
 public:
  std::vector<std::pair<int, int>> moves;
  void OnMoved(int from, int to) override { moves.emplace_back(from, to); }
  std::string order() const {
    std::string s;
    for (int i = 0; i < getcount(); ++i) s += gettext(i) + std::to_string(GetEntryData(i)) + " ";
    return s;
  }
};

TEST(OrderBox, EntriesMoveOnePlaceAndTheEndsStay) {
  Owner owner;
  Box box;
  ASSERT_TRUE(box.CreateList({5, 5, 150, 150}, &owner, 200));
  ASSERT_TRUE(box.CreateSpin({155, 5, 175, 40}, &owner, 201, false));
  box.AddEntry("A", 1);
  box.AddEntry("B", 2);
  box.AddEntry("C", 3);
  box.SelectEntry(1);
  // The range runs backwards, from last index 2 to 0, so stepping up leads to a smaller index.
  EXPECT_EQ(box.SpinLower(), 2);
  EXPECT_EQ(box.SpinUpper(), 0);
  EXPECT_EQ(box.SpinPos(), 1);

  box.MoveUp(0);
  box.MoveDown(2);
  EXPECT_EQ(box.order(), "A1 B2 C3 ");
  EXPECT_TRUE(box.moves.empty());
  EXPECT_EQ(box.getcursel(), 1);

  intptr_t result = -1;
  box.OnSpinDelta(1, -1, &result);  // up
  EXPECT_EQ(result, 0);
  EXPECT_EQ(box.order(), "B2 A1 C3 ");
  EXPECT_EQ(box.getcursel(), 0);
  EXPECT_EQ(box.SpinPos(), 0);
  box.OnSpinDelta(0, 0, &result);  // a delta of 0 counts as up: the first stays
  box.OnSpinDelta(0, 1, &result);
  box.OnSpinDelta(1, 1, &result);
  EXPECT_EQ(box.order(), "A1 C3 B2 ");
  EXPECT_EQ(box.getcursel(), 2);
  // The refused step at the top reports nothing, which leaves three moves.
  EXPECT_EQ(box.moves, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 2}}));
  box.setcursel(0);
  box.SyncSpin();
  EXPECT_EQ(box.SpinPos(), 0);
  // Indexes outside the list are ignored.
  box.MoveUp(7);
  box.MoveDown(-1);
  EXPECT_EQ(box.order(), "A1 C3 B2 ");
}

}  // namespace
