// The exported element list of the ejection rubber.
#include "iface/rubberelements.h"

#include <gtest/gtest.h>

#include <string>


#include "core/mfg/rubbercongruent.h"
#include "core/mfg/rubberedits.h"
#include "core/model/sectiontree.h"
#include "iface/frame.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceRubberElements : public DesignTest {};

TEST_F(IfaceRubberElements, ListsTheElementsAndNothingWithoutRubber) {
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
  EXPECT_EQ(count, 1);
  EXPECT_EQ(r[0].count, 2);
  EXPECT_FLOAT_EQ(r[0].dx, 10.0f);
  EXPECT_EQ(igetlasterror()[0], ' ');
  ifreeRubberElmts(r);
}

TEST_F(IfaceRubberElements, CongruentModeAndExpansionWithoutTheTooling) {
  const int start = rubbercongruent();
  isetRubberCongruent(1);
  EXPECT_EQ(rubbercongruent(), 1);
  isetRubberCongruent(start);
  // The flat outline comes from the rubber tooling; where it is not
  // installed the export says so instead of answering an empty outline.
  setrubberlayouthooks(nullptr);
  zitemtree* piece = addsection(addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100), "R1N1", 10);
  addline(piece, 220, 0, 0, 10, 0);
  int changed = -1;
  EXPECT_EQ(iexpandRubberOutline(&doc, piece, &changed), nullptr);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(std::string(igetlasterror(), 6), "NOTIMP");
}

}  // namespace
