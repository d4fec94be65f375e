// Facts of referenced items (sections, texts, dimensions, kinds), item
// reference texts taken apart, the section reference items that hold
// sections, the construction line under a line, and the front end's
// intersection test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/func/itemreffns.h"
#include "core/func/numformat.h"
#include "core/model/sectiontree.h"
#include "itemfixture.h"

namespace {

class ItemRefFnsTest : public ItemExprTest {};

TEST_F(ItemRefFnsTest, SectionsTextsAndDimensions) {
  useinch();
  zitemtree* r = root();
  section(r, "L 1", 1, 7, 25.4f);
  textitem(r, 2, "HELLO", 4, {0, 0}, 10, 2);
  zitem* d = make(ITEM_DIM1, 3);
  std::strcpy(asdim(d)->text, "12.5");
  // The length counts the four characters of 12.5 without the terminator.
  asdim(d)->textlen = 4;
  uint16_t format = 0;
  // The format packed here with three places is the one FORmat reads back below as 3/.
  encodenumformat('F', 0, 3, &format);
  asdim(d)->format = static_cast<int16_t>(format);
  add(r, d);
  clearmsg();  // placing a dimension measures its text, which is not built yet
  line(r, 4, 0, 0, 1, 0);
  zitemtree* node = nullptr;
  finditembynum(r, 1, &node);
  // The stroke sits in the section's header, so it is set through the tree node found by item
  // number.
  node->header->stroke = 12;
  // The section was made as "L 1"; its name reads back without the blank.
  EXPECT_EQ(text("SECtion((0.01))"), "L1") << failed_;
  EXPECT_FLOAT_EQ(real("CLAss((0.01))"), 7);
  EXPECT_FLOAT_EQ(real("STROKE((0.01))"), 12);
  EXPECT_FLOAT_EQ(real("SWIDTH((0.01))"), 1);  // 25.4 mm in an inch design
  EXPECT_EQ(text("TEXt((0.02))"), "HELLO");
  EXPECT_EQ(text("CALCEXPr((0.02))"), "");
  EXPECT_EQ(text("JUStify((0.02))"), "CENTER");
  EXPECT_EQ(text("TEXt((0.03))"), "12.5");
  EXPECT_EQ(text("FORmat((0.03))"), "3/");
  EXPECT_FLOAT_EQ(real("FILENUM((0.02))"), 0);
  // UILNEX answers a number that no item has. The other codes answer items that exist but are of a
  // kind the inquiry cannot read.
  struct Fail {
    const char* expr;
    const char* code;
  } fails[] = {
      {"SECtion((0.04))", "UILSEC"}, {"TEXt((0.04))", "UILTXT"},  {"JUStify((0.03))", "UILTXT"},
      {"FORmat((0.02))", "UILTXT"},  {"DESC((0.04))", "UILTXT"},  {"SECtion((0.09))", "UILNEX"},
  };
  for (const Fail& f : fails) {
    text(f.expr);
    EXPECT_TRUE(failedwith(f.code)) << f.expr << " gave " << failed_;
  }
}

TEST_F(ItemRefFnsTest, JustificationInWords) {
  zitemtree* r = root();
  // The index is the stored justification, counted left to right and then downwards: 4 is row 1,
  // column 1, hence CENTER.
  const char* words[9] = {"TOP LEFT", "TOP", "TOP RIGHT", "LEFT", "CENTER", "RIGHT", "BOTTOM LEFT", "BOTTOM",
                          "BOTTOM RIGHT"};
  for (int j = 0; j < 9; ++j) {
    textitem(r, j + 1, "X", j, {0, 0}, 1, 1);
    char expr[32];
    // Item numbers start at 1 and must stay in one digit here: j = 8 gives (0.09), the last
    // reference this pattern can form.
    std::snprintf(expr, sizeof expr, "JUStify((0.0%d))", j + 1);
    EXPECT_EQ(text(expr), words[j]) << j;
  }
}

TEST_F(ItemRefFnsTest, KindsAndExistence) {
  // An empty design: no item, no code.
  EXPECT_EQ(text("ITEMTYPE('(0.05)')"), "") << failed_;
  // Asking whether an item exists gives 0 for a missing one, where an attribute inquiry such as
  // SECtion fails with UILNEX.
  EXPECT_FLOAT_EQ(real("ITEMEXISTs((0.05))"), 0) << failed_;
  zitemtree* r = root();
  line(r, 5, 0, 0, 1, 0);
  arc(r, 6, 0, 0, 1, 0, 1);
  conline(r, 7, 1, {0, 0}, {1, 0});
  section(r, "S", 8);
  EXPECT_EQ(text("ITEMTYPE('(0.05)')"), "LINE");
  // The reference is written bare here and as quoted text in the line before; ITEMTYPE takes both.
  EXPECT_EQ(text("ITEMTYPE((0.06))"), "ARC");
  EXPECT_EQ(text("ITEMTYPE((0.07))"), "CONARC");
  EXPECT_EQ(text("ITEMTYPE((0.08))"), "SECTION");
  EXPECT_FLOAT_EQ(real("ITEMEXISTs((0.05))"), 1);
  // Malformed reference texts.
  text("ITEMTYPE('(:L1,0.05')");
  EXPECT_TRUE(failedwith("UIDCLO")) << failed_;
  text("ITEMTYPE('()')");
  EXPECT_TRUE(failedwith("UIDMIS")) << failed_;
}

TEST_F(ItemRefFnsTest, ReferenceTextsTakenApart) {
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
      {"ISECNAME('(:L1,0.05)')", ":L1"},
      {"ISECNAME('(0.05)')", ""},
      {"ISECNAME('SECTION(( :L2,0.05)')", ":L2"},
      {"ITEMREFs('start(:L1,0.05)')", "(:L1,0.05)"},
  };
  // No items are built in this test, so the answers come from the text alone. Leading words, a
  // doubled parenthesis and blanks before the section name are skipped.
  for (const Case& c : cases) EXPECT_EQ(text(c.expr), c.text) << c.expr << " " << failed_;
  EXPECT_FLOAT_EQ(real("INUMBER('(:L1,0.05)')"), 0.05f);
  EXPECT_FLOAT_EQ(real("INUMBER('(0.05)')"), 0.05f);
  // INUMBER accepts a negative number and does without the closing parenthesis, whereas ITEMTYPE
  // refuses an unclosed reference with UIDCLO.
  EXPECT_FLOAT_EQ(real("INUMBER('(:L1,-1.5')"), -1.5f);
  real("INUMBER('(:L1,0.0x)')");
  EXPECT_TRUE(failedwith("UIDINV")) << failed_;
}

TEST_F(ItemRefFnsTest, TheItemsThatHoldSections) {
  zitemtree* r = root();
  // Stored item numbers are a hundred times the written ones: 100 reads as 1, 250 as 2.5 and 7 as
  // 0.07. The expected texts below depend on this.
  zitemtree* l1 = section(r, "L1", 100);
  zitemtree* a = section(l1, "A", 250);
  line(a, 1, 0, 0, 1, 0);
  zitemtree* b = section(a, "B", 7);
  (void)b;
  // The answer names the item that holds the last section of the path, within its parent: A is
  // held by item 2.5 of L1.
  EXPECT_EQ(text("ISECADDR('L1:A')"), "(L1,2.5)");
  EXPECT_EQ(text("ISECADDR(':L1:A:B')"), "(L1:A,0.07)");
  EXPECT_EQ(text("INCREF('L1')"), "(1)");
  EXPECT_EQ(text("INCREF('')"), "");
  // SECADDR goes the other way, from the holding item to the full path of the section it holds.
  EXPECT_EQ(text("SECADDR((L1,2.5))"), ":L1:A");
  // From inside A: the item that holds the working section is named from
  // there; INCREF has no link to take.
  initenviron(&doc_, a, &doc_.workenv);
  EXPECT_EQ(text("ISECADDR('')"), "(:L1,2.5)") << failed_;
  EXPECT_EQ(text("INCREF('')"), "") << failed_;
  // B is looked up from the working section A, so its link is A's own item 7.
  EXPECT_EQ(text("INCREF('B')"), "(0.07)") << failed_;
  initenviron(&doc_, r, &doc_.workenv);
  text("ISECADDR('L9')");
  EXPECT_TRUE(failedwith("USNNOT")) << failed_;
}

TEST_F(ItemRefFnsTest, ConstructionUnderALine) {
  zitemtree* r = root();
  conline(r, 1, 0, {0, 5}, {1, 0});
  // This circle about the origin takes its radius, 10, from the length of the vector. Arc 11 has
  // the same centre and radius, so it lies on it.
  conline(r, 2, 1, {0, 0}, {10, 0});
  line(r, 10, 2, 5, 8, 5);
  arc(r, 11, 0, 0, 10, 0, 1);
  line(r, 12, 2, 6, 8, 6);
  EXPECT_EQ(text("LINECon((0.1))"), "(0.01)");
  EXPECT_EQ(text("LINECon((0.11))"), "(0.02)");
  EXPECT_EQ(text("LINECon((0.12))"), "") << failed_;
  text("LINECon((0.01))");
  EXPECT_TRUE(failedwith("UILDAT")) << failed_;
  // The view's own search needs a window.
  text("LINEPcon((0.1))");
  EXPECT_TRUE(failedwith("UIPNOC")) << failed_;
}

TEST_F(ItemRefFnsTest, IntersectionsNamingAReference) {
  char out[4096];
  // A result of 2 means the reference is one of the two operands, and out receives the other one.
  // The next call checks the same from the second operand.
  EXPECT_EQ(iinteritemrefs_impl("(:L1,0.05)", "INTERSECT((:L1,0.05),(:L1,0.06))", out), 2);
  EXPECT_STREQ(out, "(:L1,0.06)");
  EXPECT_EQ(iinteritemrefs_impl("(:L1,0.06)", "INTERSECT((:L1,0.05),(:L1,0.06))", out), 2);
  EXPECT_STREQ(out, "(:L1,0.05)");
  // An intersection that does not name the reference gives 1, which keeps it apart from the 0 for
  // a text that is no intersection.
  EXPECT_EQ(iinteritemrefs_impl("(:L1,0.07)", "INTERSECT((:L1,0.05),(:L1,0.06))", out), 1);
  EXPECT_EQ(iinteritemrefs_impl("(:L1,0.05)", "START((:L1,0.05))", out), 0);
  EXPECT_STREQ(out, "");
  const std::string tooLong(5000, 'A');
  // 5000 characters exceed the 4096 of out; such a text gives 0 like one without an intersection.
  EXPECT_EQ(iinteritemrefs_impl("(:L1,0.05)", tooLong.c_str(), out), 0);
}

}  // namespace
