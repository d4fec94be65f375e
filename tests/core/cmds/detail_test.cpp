// DETAIL: making and rebuilding detail views.
#include <gtest/gtest.h>

#include <string>

#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

class Detail : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    ASSERT_EQ(run("FROM -20,5 TO 30,5"), kOk);
  }
  // Looks inside the detail that the tests place with ITEMREF (50), which becomes node 5000
  // because a reference is held times 100. A missing detail and a missing part both give nullptr,
  // so a check for nullptr alone can't tell the two apart.
  zitemtree* part(const char* name) {
    zitemtree* det = node(5000);
    return det != nullptr ? findsubsection(det, name) : nullptr;
  }
  void expectextent(const char* name, float x1, float y1, float x2, float y2) {
    zitemtree* s = part(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_NEAR(s->extent.xmin, x1, 1e-2f) << name;
    EXPECT_NEAR(s->extent.ymin, y1, 1e-2f) << name;
    EXPECT_NEAR(s->extent.xmax, x2, 1e-2f) << name;
    EXPECT_NEAR(s->extent.ymax, y2, 1e-2f) << name;
  }
  // The -1 for an empty list differs from the codes compared against here, so a part without items
  // fails the comparison instead of matching by chance.
  int firstcode(const char* name) {
    zitem* list = nullptr;
    gettreeitems(part(name), &list);
    return list != nullptr ? ashdr(list)->typecode : -1;
  }
};

TEST_F(Detail, CircleDetailAndItsRebuild) {
  ASSERT_EQ(run("DETAIL WINDOW 0,0,10,20 POSITION 100,100 SCALE 2 SHAPE 1 ITEMREF (50)"), kOk);
  ASSERT_NE(node(5000), nullptr);
  EXPECT_EQ(node(5000)->header->classcode, 905);
  // The window 0,0 to 10,20 has its centre at 5,10 and half sides of 5 and 10. The circle takes
  // their mean, 7.5, as its radius, giving 5 - 7.5 = -2.5 and 10 - 7.5 = 2.5 for the lower corner.
  expectextent("C", -2.5f, 2.5f, 12.5f, 17.5f);
  // The view is the same circle magnified about POSITION: 7.5 * 2 = 15 on either side of 100.
  expectextent("D", 85, 85, 115, 115);
  EXPECT_EQ(part("C")->firstnum, 100);
  EXPECT_EQ(part("L")->firstnum, 300);
  EXPECT_EQ(part("A")->firstnum, 400);
  EXPECT_EQ(part("D")->firstnum, 800);
  EXPECT_EQ(part("T"), nullptr);  // no label without TEXt
  // The line through the window, clipped and magnified, lies inside "D".
  zitemtree* l = part("L");
  ASSERT_NE(l, nullptr);
  EXPECT_FALSE(treenodeempty(l));
  EXPECT_GE(l->extent.xmin, 85.0f);
  EXPECT_LE(l->extent.xmax, 115.0f);
  // The line at y 5 runs 5 below the window's centre at y 10, so at scale 2 it lies 10 below 100.
  EXPECT_NEAR(l->extent.ymin, 90.0f, 1e-3f);
  // Only the scale is given, so window, position and shape have to come from the detail already in
  // the design. "C" therefore stays as it was, while "D" grows to 7.5 * 4 = 30 on either side of
  // 100.
  ASSERT_EQ(run("DETAIL 50 SCALE 4"), kOk);
  expectextent("C", -2.5f, 2.5f, 12.5f, 17.5f);
  expectextent("D", 70, 70, 130, 130);
}

TEST_F(Detail, LabelCodesAndDefaults) {
  ASSERT_EQ(run("DETAIL WINDOW 0,0,10,10 POSITION 100,100 SCALE 2 OPTIONAL 3 TEXT 'A' SIZE 5 ITEMREF (50)"), kOk);
  EXPECT_EQ(firstcode("C"), 0);
  EXPECT_EQ(firstcode("D"), 99);
  ASSERT_NE(part("T"), nullptr);
  EXPECT_EQ(part("T")->firstnum, 500);
  EXPECT_EQ(part("T")->header->classcode, 1000);
  // A square by default; the line is clipped to it and magnified.
  expectextent("D", 90, 90, 110, 110);
  // The line at y 5 passes through the centre of this window, so it lands on y 100 with no height.
  // Its run from -20 to 30 is cut to 0 to 10 and doubled to 90 to 110.
  expectextent("L", 90, 100, 110, 100);
  ASSERT_EQ(run("DETAIL 50 SCALE 4"), kOk);
  EXPECT_NE(part("T"), nullptr);  // the label is read back and kept
  EXPECT_EQ(firstcode("D"), 99);
  // A font given for the label stays with it through a rebuild.
  const int plain = firstcode("T");
  ASSERT_EQ(run("DETAIL 50 FONT 'TTF R' 'ARIAL'"), kOk);
  const int font = firstcode("T");
  EXPECT_NE(font, plain);
  ASSERT_EQ(run("DETAIL 50 SCALE 2"), kOk);
  EXPECT_EQ(firstcode("T"), font);
}

TEST_F(Detail, LabelWithoutSizeTakesTheTextDefaults) {
  ASSERT_EQ(run("DETAIL WINDOW 0,0,10,10 POSITION 100,100 SCALE 2 TEXT 'A' ITEMREF (50)"), kOk);
  zitem* list = nullptr;
  gettreeitems(part("T"), &list);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->type, ITEM_TEXT);
  const ztextitem* t = astext(list);
  // Without this check, a default size of zero would let the comparisons below pass without
  // showing that a size was filled in.
  EXPECT_GT(doc_.drawdefaults.textsize, 0.0f);
  EXPECT_FLOAT_EQ(t->cell.size, doc_.drawdefaults.textsize);
  EXPECT_EQ(t->typecode, doc_.drawdefaults.fonttype);
  // The anchor sits a quarter of the size above the bottom of the view.
  EXPECT_NEAR(t->cell.anchory, 90.0f + doc_.drawdefaults.textsize / 4.0f, 1e-3f);
}

// Each command leaves out or spoils one thing: first ITEMREF, then POSITION, then a coordinate out
// of range, then a text size that is too small. The closing check on node 5000 shows that no
// refusal leaves a half-made detail behind.
TEST_F(Detail, Refusals) {
  EXPECT_EQ(run("DETAIL WINDOW 0,0,10,20 POSITION 100,100 SCALE 2"), "UIDMIS");
  EXPECT_EQ(run("DETAIL WINDOW 0,0,10,20 SCALE 2 ITEMREF (50)"), "UIDMIS");
  EXPECT_EQ(run("DETAIL WINDOW 0,0,10,20 POSITION 2000000,0 SCALE 2 ITEMREF (50)"), "UILSIZ");
  EXPECT_EQ(run("DETAIL WINDOW 0,0,10,20 POSITION 100,100 SCALE 2 SIZE 0.001 TEXT 'A' ITEMREF (50)"), "UICZER");
  EXPECT_EQ(node(5000), nullptr);
}

}  // namespace
