// The drawing order of overlays and the deletion of one by its place in it,
// with the print items' slot lists following.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"

namespace {

// Sets up a base section and three overlays, then reorders or deletes them and checks that section
// numbers, names, name variables, locks and print slot lists stay in step. The order is read from
// the sections' item numbers, with ZNOL as the overlay count. Slots in a print list count from 1,
// so overlay n is slot n + 1.
class OverlayOrder : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    const char* names[4] = {"S", "O1", "O2", "O3"};
    // Class codes 0 to 3 tell the sections apart after a deletion has renamed and renumbered them.
    for (int k = 0; k < 4; ++k) addsection(doc.rootsection, names[k], 100 * (k + 1), static_cast<int16_t>(k));
    setrealvarbyname(&doc, "ZNOL", 3);
    for (int k = 1; k <= 3; ++k) settextvarbyname(&doc, ("O" + std::to_string(k) + "N$").c_str(), ("N" + std::to_string(k)).c_str());
    definevarbyname(&doc, "TYPES.");
    setrealvarbyname(&doc, "TYPES.NITEMS", 1);
    definevarbyname(&doc, "TYPES.I1.");
    settextvarbyname(&doc, "TYPES.I1.OV$", "1 3 250");
    doc.overlaylocks[3] = 1;
  }
  std::string text(const char* name) {
    char t[kVarTextSize + 1] = {};
    gettextvarbyname(&doc, name, t);
    return t;
  }
};

TEST_F(OverlayOrder, OrderFollowsItemNumbers) {
  int32_t order[101] = {};
  EXPECT_EQ(igetoverlayorder_impl(&doc, order), 3);
  EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{0, 1, 2, 3}));
  isetfirstoverlay_impl(&doc, 3);
  EXPECT_EQ(igetoverlayorder_impl(&doc, order), 3);
  // O3 now has the lowest item number, so it leads and the base follows as 0.
  EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{3, 0, 1, 2}));
  deletevarbyname(&doc, "ZNOL");
  EXPECT_EQ(igetoverlayorder_impl(&doc, order), 0);
  EXPECT_EQ(order[0], 0);
}

TEST_F(OverlayOrder, DeletingTheOverlayInSlotThree) {
  EXPECT_EQ(ideleteoverlay_impl(&doc, &view, 2), 1);
  // Slot 3 was the deleted overlay, and 250 lies outside the slots, so both go.
  EXPECT_EQ(text("TYPES.I1.OV$"), "1");
  float n = 0;
  getrealvarbyname(&doc, "ZNOL", &n);
  EXPECT_EQ(n, 2.0f);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200, 300}));
  ASSERT_NE(sec(":O2"), nullptr);
  EXPECT_EQ(sec(":O2")->header->classcode, 3);  // the former third overlay
  EXPECT_EQ(sec(":O2")->firstnum, 300);
  EXPECT_EQ(text("O2N$"), "N3");
  EXPECT_FALSE(varexists(&doc, "O3N$"));
  EXPECT_EQ(doc.overlaylocks[2], 1);
  EXPECT_EQ(doc.overlaylocks[3], 0);
}

TEST_F(OverlayOrder, DeletingTheBaseMakesTheFirstOverlayTheBase) {
  EXPECT_EQ(ideleteoverlay_impl(&doc, &view, 0), 1);
  ASSERT_NE(sec(":S"), nullptr);
  EXPECT_EQ(sec(":S")->header->classcode, 1);
  EXPECT_EQ(sec(":S")->firstnum, 100);
  EXPECT_EQ(sec(":O1")->header->classcode, 2);
  EXPECT_EQ(text("O1N$"), "N2");
  // Slot 1 went with the old base, slot 3 moves down to 2, and 250 is dropped.
  EXPECT_EQ(text("TYPES.I1.OV$"), "2");
  deletevarbyname(&doc, "ZNOL");
  // Without ZNOL the deletion is refused, though sections remain.
  EXPECT_EQ(ideleteoverlay_impl(&doc, &view, 0), 0);
}

}  // namespace
