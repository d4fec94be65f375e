// The overlap filter: panels under a label section leave the overlap list,
// the cover entries and group bounds of the others follow.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../model/designfixture.h"
#include "core/fold/overlappanels.h"
#include "core/lang/varstore.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"

namespace {

// Runs overlapfilter and overlapslot on a hand-made list of three square panels in two groups.
// SetUp builds the list, label() adds a rectangle under a LAB section of the document, and the
// filter then edits list_ in place, so tests look at counts, cover entries and group starts
// afterwards. The slot test needs no label: it fills viewslots and asks in which slot an entry
// shows.
zitem* square(float x0, float y0, float x1, float y1) {
  zitem* l = nullptr;
  const zcoord_tag p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int k = 0; k < 4; ++k) iadditemtolist_impl(&l, &p[k], &p[(k + 1) % 4]);
  return l;
}

class OverlapFilter : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    list_.count = 3;
    // The entries come from new[] and the group starts from calloc, and TearDown leaves the
    // release of both to iDelOverlapPanels_impl, so keep these forms when changing the setup.
    list_.entries = new zpanelentry[3]();
    for (int i = 0; i < 3; ++i) {
      list_.entries[i] = zpanelentry{};
      // The panels span x = 0 to 10, 20 to 30 and 40 to 50, leaving gaps so that a label can lie
      // in exactly one of them.
      list_.entries[i].outline = square(20.0f * i, 0, 20.0f * i + 10, 10);
      list_.entries[i].visible = square(20.0f * i, 0, 20.0f * i + 10, 10);
      list_.entries[i].printkind = 1;
    }
    // The first panel is covered by the other two.
    list_.entries[0].flapcount = 2;
    list_.entries[0].flaps[0].panel = 1;
    list_.entries[0].flaps[1].panel = 2;
    list_.groupcount = 2;
    list_.groupstarts = static_cast<int32_t*>(std::calloc(3, sizeof(int32_t)));
    list_.groupstarts[0] = 0;
    // Entries 0 and 1 form the first group and entry 2 the second; the closing 3 is the panel
    // count.
    list_.groupstarts[1] = 2;
    list_.groupstarts[2] = 3;
  }
  void TearDown() override {
    iDelOverlapPanels_impl(&list_);
    DesignTest::TearDown();
  }
  void label(float x0, float x1, const char* sub = "L") {
    zitemtree* lab = addsection(doc.rootsection, "LAB", 100, 908);
    zitemtree* l = addsection(lab, sub, 100);
    int n = 100;
    for (zitem* i = square(x0, 2, x1, 8); i != nullptr;) {
      // Each line is added to the tree as a single item, so it is cut from the chain first and its
      // successor is kept for the next round.
      zitem* next = i->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(n++);
      additemnode(&doc, i, l, nullptr);
      i = next;
    }
  }
  zpanelset list_;
};

TEST_F(OverlapFilter, NoLabelKeepsEveryPanel) {
  EXPECT_EQ(overlapfilter(&doc, &view, &list_), 0);
  EXPECT_EQ(list_.count, 3);
  EXPECT_EQ(list_.entries[0].flapcount, 2);
}

TEST_F(OverlapFilter, LabelledPanelLeavesAndIndicesFollow) {
  // The label spans 22 to 28 by 2 to 8, wholly inside the second panel.
  label(22, 28);
  EXPECT_EQ(overlapfilter(&doc, &view, &list_), 1);
  ASSERT_EQ(list_.count, 2);
  EXPECT_EQ(list_.entries[0].flapcount, 1);
  // The cover entry for the removed panel 1 is dropped, and the one for panel 2 is renumbered to
  // 1.
  EXPECT_EQ(list_.entries[0].flaps[0].panel, 1);
  // The third panel moved into the second place.
  zsize_tag box{};
  iitemextent_impl(list_.entries[1].outline, &box);
  EXPECT_FLOAT_EQ(box.xmin, 40);
  EXPECT_EQ(list_.groupstarts[0], 0);
  // The first group loses one of its two panels, so the starts go from 0, 2, 3 to 0, 1, 2.
  EXPECT_EQ(list_.groupstarts[1], 1);
  EXPECT_EQ(list_.groupstarts[2], 2);
}

TEST_F(OverlapFilter, SecondNameAndMirroredSide) {
  // With SIDE at -1 the label's x range is mirrored from -8..-2 to 2..8, which lies in the first
  // panel.
  label(-8, -2, "L1");
  ASSERT_EQ(setrealvarbyname(&doc, "SIDE", -1.0f), 1);
  clearmsg();
  EXPECT_EQ(overlapfilter(&doc, &view, &list_), 1);
  ASSERT_EQ(list_.count, 2);
  // The first panel went: nothing left covers anything.
  EXPECT_EQ(list_.entries[0].flapcount, 0);
  EXPECT_EQ(list_.groupstarts[1], 1);
}

TEST_F(OverlapFilter, ViewSlotOfAnEntry) {
  list_.viewslots[0] = 0;
  list_.viewslots[3] = 1;
  list_.viewslots[4] = 0;
  // Slots hold group numbers. Entries 0 and 1 share group 0, which is in slots 0 and 4, and the
  // answer is 4; entry 2 is in group 1, found in slot 3.
  EXPECT_EQ(overlapslot(&list_, 0), 4);
  EXPECT_EQ(overlapslot(&list_, 1), 4);
  EXPECT_EQ(overlapslot(&list_, 2), 3);
  // Hidden all but a sliver, the second entry shows in no view.
  idelitemlist_impl(&list_.entries[1].visible);
  // The visible part is now 1 x 1 of a 10 x 10 outline, a hundredth of the panel.
  list_.entries[1].visible = square(20, 0, 21, 1);
  EXPECT_EQ(overlapslot(&list_, 1), -1);
  // Index 3 is one past the last entry, and it gives -1 just as a null list does.
  EXPECT_EQ(overlapslot(&list_, 3), -1);
  EXPECT_EQ(overlapslot(nullptr, 0), -1);
}

}  // namespace
