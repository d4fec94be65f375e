// Facts of referenced items (the attribute inquiries and placed files) and
// the walks over item numbers: the next item of a section or of the section
// tree, a section's own number, whether a section exists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "itemfixture.h"
#include "korvid/context.h"

namespace {

class ItemNumberFnsTest : public ItemExprTest {};

TEST_F(ItemNumberFnsTest, AttributesInTheDocumentUnit) {
  useinch();
  zitemtree* r = root();
  line(r, 1, 0, 0, 25.4f, 0);
  arc(r, 2, 0, 0, 10, 0, -1.0f);  // clockwise
  conline(r, 3, 0, {0, 0}, {1, 0});
  EXPECT_POINT(point("STArt((0.01))"), 0, 0);
  EXPECT_POINT(point("END((0.01))"), 1, 0);
  EXPECT_FLOAT_EQ(real("LENgth((0.01))"), 1);
  EXPECT_FLOAT_EQ(real("AT((0.01))"), 0);
  EXPECT_FLOAT_EQ(real("RADius((0.02))"), -10 / 25.4f);
  // A construction line ends 100 mm along its direction.
  EXPECT_POINT(point("END((0.03))"), 100 / 25.4f, 0);
  struct Case {
    const char* expr;
    bool ispoint;
    const char* code;
  } cases[] = {
      {"RADius((0.01))", false, "UILARC"}, {"VALue((0.01))", false, "UILTXT"},
      {"ORIent((0.01))", false, "UILTXT"}, {"CONTROL1((0.01))", true, "UILDAT"},
      {"STArt((0.09))", true, "UILNEX"},
  };
  for (const Case& c : cases) {
    if (c.ispoint) point(c.expr);
    else real(c.expr);
    EXPECT_TRUE(failedwith(c.code)) << c.expr << " gave " << failed_;
  }
}

TEST_F(ItemNumberFnsTest, PlacedFiles) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 10, 0);
  section(r, "S", 2);
  place(r, "U1", 3, "BOX.QRD", 10, 20);
  // Placed turned a quarter and mirrored, at twice the size.
  place(r, "U2", 4, "LID.QRD", 0, 0, 7);
  zitemtree* node = nullptr;
  finditembynum(r, 4, &node);
  ASSERT_NE(node, nullptr);
  node->header->placement->transform = ztransform_tag{0, 0, 0, 2, 2, 0};
  EXPECT_EQ(text("FILENAMe((0.03))"), "BOX.QRD");
  EXPECT_POINT(point("FILEPOS((0.03))"), 10, 20);
  EXPECT_FLOAT_EQ(real("FILEROT((0.03))"), 0);
  EXPECT_FLOAT_EQ(real("FILENEG((0.03))"), 0);
  EXPECT_FLOAT_EQ(real("FILENEG((0.04))"), 1);
  EXPECT_FLOAT_EQ(real("FILESCAle((0.04))"), 2);
  // The mirror is read as x -> -x after the turn.
  EXPECT_NEAR(real("FILEROT((0.04))"), 90, 1e-4f);
  // The print items of the placed design are its own.
  zdoc_tag* lid = addembeddoc(&doc_, "LID.QRD");
  lid->loaded = 1;
  definevarbyname(lid, "TYPES.");
  // The section's rule type is the print item's code, not its number.
  definevarbyname(lid, "TYPES.I1.");
  definevarbyname(lid, "TYPES.I2.");
  setrealvarbyname(lid, "TYPES.NITEMS", 9);
  setrealvarbyname(lid, "TYPES.I1.ID", 3);
  settextvarbyname(lid, "TYPES.I1.NAME$", "INSIDE");
  setrealvarbyname(lid, "TYPES.I2.ID", 7);
  settextvarbyname(lid, "TYPES.I2.NAME$", "OUTSIDE");
  EXPECT_EQ(text("ITEMNAME((0.04))"), "OUTSIDE");
  EXPECT_FLOAT_EQ(real("PRINTID((0.04))"), 7);
  EXPECT_FLOAT_EQ(real("NUMITEMS((0.04))"), 9);
  EXPECT_FLOAT_EQ(real("PRINTID((0.03))"), 0);
  text("FILENAMe((0.01))");
  EXPECT_TRUE(failedwith("UILSEC")) << failed_;
  text("FILENAMe((0.02))");
  EXPECT_TRUE(failedwith("UILFIL")) << failed_;
}

TEST_F(ItemNumberFnsTest, NextItems) {
  zitemtree* r = root();
  zitemtree* l1 = section(r, "L1", 100);
  line(l1, 1, 0, 0, 1, 0);
  line(l1, 3, 0, 0, 1, 0);
  line(l1, 8, 0, 0, 1, 0);
  EXPECT_EQ(text("NEXt((:L1,0.03))"), "(:L1,0.08)");
  EXPECT_EQ(text("NEXt((:L1,0))"), "(:L1,0.01)");
  EXPECT_EQ(text("NEXt((:L1,0.02))"), "(:L1,0.03)");
  text("NEXt((:L1,0.08))");
  EXPECT_TRUE(failedwith("UILNXT"));
  // Through the whole tree: into a sub-section and out after it.
  zitemtree* sub = section(l1, "A", 5);
  line(sub, 2, 0, 0, 1, 0);
  EXPECT_EQ(text("NEXTINC((:L1,0.03))"), "(L1:A,0.02)");
  EXPECT_EQ(text("NEXTINC((L1:A,0.02))"), "(L1,0.08)");
  text("NEXTINC((:L1,0.08))");
  EXPECT_TRUE(failedwith("UILNXT"));
  line(r, 150, 0, 0, 1, 0);
  EXPECT_EQ(text("NEXTINC((:L1,0.08))"), "(1.5)");
  text("NEXTINC((1.5))");
  EXPECT_TRUE(failedwith("UILNXT"));
}

TEST_F(ItemNumberFnsTest, NumbersOfTheWorkingSection) {
  zitemtree* r = root();
  line(r, 100, 0, 0, 1, 0);
  line(r, 250, 0, 0, 1, 0);
  zitemtree* l1 = section(r, "L1", 300);
  line(l1, 5, 0, 0, 1, 0);
  EXPECT_FLOAT_EQ(real("NEXTNUM(1)"), 2.5f);
  EXPECT_FLOAT_EQ(real("NEXTNUM(2.5)"), 3);
  real("NEXTNUM(3)");
  EXPECT_TRUE(failedwith("UILNXT"));
  EXPECT_FLOAT_EQ(real("ITEm(':L1')"), 3);
  EXPECT_FLOAT_EQ(real("ITEm('L1')"), 3) << failed_;
  EXPECT_FLOAT_EQ(real("SECEXISTs(L1)"), 1) << failed_;
  EXPECT_FLOAT_EQ(real("SECEXISTs(:L1)"), 1) << failed_;
  EXPECT_FLOAT_EQ(real("SECEXISTs(L9)"), 0) << failed_;
  // Without a view the document's working section stands in; a view works
  // from its own.
  zview_tag view;
  iinitview_impl(&view);
  initenviron(&doc_, l1, &view.workenv);
  setcurview(&view);
  EXPECT_FLOAT_EQ(real("NEXTNUM(0)"), 0.05f);
  EXPECT_EQ(text("NEXt((0.01))"), "(0.05)");
  setcurview(nullptr);
  freeview(&view);
  // Without a loaded document the numbering functions refuse.
  doc_.loaded = 0;
  real("NEXTNUM(1)");
  doc_.loaded = 1;
  EXPECT_TRUE(failedwith("UWSCUR")) << failed_;
}

}  // namespace
