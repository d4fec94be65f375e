// The exported element list of the ejection rubber.
#include "iface/rubberelements.h"

#include <gtest/gtest.h>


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

}  // namespace
