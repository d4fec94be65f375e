// The exported element list of the ejection rubber.
#include "iface/rubberelements.h"

#include <gtest/gtest.h>

#include <string>


#include "core/geom/itemends.h"
#include "core/mfg/rubbercongruent.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "iface/frame.h"
#include "tests/core/model/designfixture.h"

namespace {

// Checks the element list built from the ":RUBBER" section, the congruent mode switch and the flat
// outline of one rubber piece. What the calls return belongs to the caller: the element array goes
// back through ifreeRubberElmts, the outline through idelitemlist_impl.
class IfaceRubberElements : public DesignTest {};

TEST_F(IfaceRubberElements, ListsTheElementsAndNothingWithoutRubber) {
  // Starts at -1 so that the 0 below must have been written by the call, even though it returns
  // null.
  int count = -1;
  EXPECT_EQ(igetRubberElmts(&doc, &count), nullptr);
  EXPECT_EQ(count, 0);
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  zitemtree* p1 = addsection(rt, "R1", 10);
  addline(p1, 100, 0, 0, 10, 0);
  zitemtree* p2 = addsection(rt, "R2", 20);
  addline(p2, 100, 0, 5, 10, 5);
  zRubberElmt* r = igetRubberElmts(&doc, &count);
  ASSERT_NE(r, nullptr);
  // One rubber type, RT1, gives one record; its two pieces R1 and R2 show up in that record's own
  // count.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(r[0].count, 2);
  EXPECT_FLOAT_EQ(r[0].dx, 10.0f);
  EXPECT_EQ(igetlasterror()[0], ' ');
  ifreeRubberElmts(r);
}

TEST_F(IfaceRubberElements, CongruentModeAndExpansionWithoutTheTooling) {
  // The mode outlives the call, so the value found here is put back for the tests that follow.
  const int start = rubbercongruent();
  isetRubberCongruent(1);
  EXPECT_EQ(rubbercongruent(), 1);
  isetRubberCongruent(start);
  // The console installs no rubber tooling: the flat outline is still the
  // piece's own, not a refusal.
  setrubberlayouthooks(nullptr);
  zitemtree* piece = addsection(addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100), "R1N1", 10);
  // A closed 10 by 4 rectangle, each side starting where the last one ended: 10 + 4 + 10 + 4 gives
  // the length of 28 checked below.
  const float box[4][4] = {{0, 0, 10, 0}, {10, 0, 10, 4}, {10, 4, 0, 4}, {0, 4, 0, 0}};
  for (int k = 0; k < 4; ++k) additemnode(&doc, line(100 * (k + 1), box[k][0], box[k][1], box[k][2], box[k][3], 220), piece, nullptr);
  int changed = -1;
  zitem* flat = iexpandRubberOutline(&doc, piece, &changed);
  EXPECT_EQ(igetlasterror()[0], ' ');
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(changed, 0);
  float length = 0;
  int n = 0;
  for (const zitem* it = flat; it != nullptr; it = it->next, ++n) length += itemlength(it);
  EXPECT_EQ(n, 4);
  EXPECT_NEAR(length, 28.0f, 1e-4f);
  idelitemlist_impl(&flat);
}

}  // namespace
