// Handle points of item lists and of single items, and anchor expressions
// that follow the geometry near a point.
#include <gtest/gtest.h>

#include <string>

#include "core/func/anchors.h"
#include "core/model/selfilter.h"
#include "itemfixture.h"

namespace {

class HandleFnsTest : public ItemExprTest {
 protected:
  std::string anchor(zcoord_tag p, int* anchored, const zsize_tag* box = nullptr) {
    char out[kAnchorTextSize];
    *anchored = anchorexpression(nullptr, 1, box, p, out, 0);
    EXPECT_TRUE(msgok());
    return out;
  }
};

TEST_F(HandleFnsTest, HandlesOfItemLists) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 10, 0);
  arc(r, 2, 5, 0, 5, 0, 3.14159265f);  // reaches y = 5
  zitemtree* s = section(r, "L1", 3);
  line(s, 1, 100, 100, 110, 100, 2);
  EXPECT_POINT(point("HANDLE('(0.01) (0.02)',3)"), 10, 5);
  EXPECT_POINT(point("HANDLE('(0.01) (0.02)',8)"), 5, 0);
  EXPECT_POINT(point("HANDLE('0.01,0.02 LEVEL 0',3)"), 10, 5);
  EXPECT_POINT(point("HANDLE('(0.01)..(0.02)',1)"), 0, 5);
  EXPECT_POINT(point("HANDLE('..0.02',9)"), 10, 0);
  EXPECT_POINT(point("HANDLE('(:L1,0.01)',5)"), 105, 100);
  EXPECT_POINT(point("HANDLE('L1',5)"), 105, 100);
  // Nothing named: the origin.
  EXPECT_POINT(point("HANDLE('(0.07)',3)"), 0, 0);
  // Only rules of type 1 count for HANDLE1.
  EXPECT_POINT(point("HANDLE1('(0.01) L1',9)"), 10, 0);
  point("HANDLE('(:L9,0.01)',3)");
  EXPECT_TRUE(failedwith("USNNOT")) << failed_;
  point("HANDLE('(0.0X)',3)");
  EXPECT_TRUE(failedwith("UIDINV")) << failed_;
}

TEST_F(HandleFnsTest, HandlesOfOneItem) {
  zitemtree* r = root();
  zitemtree* s = section(r, "B", 1);
  line(s, 1, 0, 0, 10, 4);
  textitem(r, 2, "T", 0, {0, 0}, 10, 2);
  line(r, 3, 0, 0, 1, 1);
  EXPECT_POINT(point("HANDLEPT((0.01),5)"), 5, 2);
  EXPECT_POINT(point("HANDLEPT((0.01),9)"), 10, 0);
  // A text anchored at its top left corner.
  EXPECT_POINT(point("HANDLEPT((0.02),1)"), 0, 0);
  EXPECT_POINT(point("HANDLEPT((0.02),9)"), 10, -2);
  EXPECT_POINT(point("HANDLEPT((0.02),5)"), 5, -1);
  for (const char* bad : {"HANDLEPT((0.01),0)", "HANDLEPT((0.01),10)", "HANDLEPT((0.03),5)"}) {
    point(bad);
    EXPECT_TRUE(failedwith("UIDINV")) << bad << " gave " << failed_;
  }
}

TEST_F(HandleFnsTest, AnchorsFollowTheGeometry) {
  zitemtree* r = root();
  int anchored = -1;
  // Nothing to anchor to: the plain coordinates.
  EXPECT_EQ(anchor({3, 4}, &anchored), "(3.00*#M,4.00*#M)");
  EXPECT_EQ(anchored, 0);
  line(r, 5, 0, 0, 20, 0);
  EXPECT_EQ(anchor({0, 0}, &anchored), "START(:,0.05)");
  EXPECT_EQ(anchored, 1);
  EXPECT_EQ(anchor({3, 0}, &anchored), "VECADD(START(:,0.05),(3.00*#M,0.00*#M))");
  EXPECT_EQ(anchor({10, 0.5f}, &anchored), "VECADD(MIDPT(:,0.05),(0.00*#M,0.50*#M))");
  // The best x and y anchors lie on different items.
  zitemtree* s = section(r, "L1", 6);
  line(s, 1, 40, 30, 40, 60);
  EXPECT_EQ(anchor({40.5f, 1}, &anchored), "(XORD(START(:L1,0.01))+0.50*#M,YORD(END(:,0.05))+1.00*#M)");
  // Inches are written as such.
  useinch();
  EXPECT_EQ(anchor({21, 0}, &anchored), "VECADD(END(:,0.05),(0.0394*#I,0.0000*#I))");
}

TEST_F(HandleFnsTest, AnchorReferences) {
  zitemtree* r = root();
  line(r, 5, 0, 0, 20, 0);
  line(r, 6, 30, 30, 31, 31);
  conline(r, 7, 0, {0, 0}, {1, 0});
  EXPECT_EQ(text("ANCHORREF((0.06),(3,0))"), "VECADD(START(:,0.05),(3.00*#M,0.00*#M))");
  text("ANCHORREF((0.07),(3,0))");
  EXPECT_TRUE(failedwith("UIDREF")) << failed_;
}

}  // namespace
