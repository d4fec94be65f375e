/*
 * Tests helpers that classify items as folds, split and remove them in linked lists, read a part's
 * attributes from its section names, and match items against selection ranges. Loose items are
 * held in a Chain, while sections and rules hang on the document of the fixture. Where a helper
 * takes the address of a list, the test must bring its own head and tail back in line afterwards.
 * Failures show in a shared message code, so a test that provokes one clears it before going on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/geom/chaingroups.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/lang/longstr.h"
#include "core/model/selitems.h"
#include "core/style/ruletypes.h"
#include "tests/core/geom/chainitems.h"
#include "tests/core/model/designfixture.h"

namespace {

constexpr float kPi = 3.1415927f;

class ListHelpersTest : public DesignTest {};

TEST_F(ListHelpersTest, FoldCodes) {
  // The two lists meet at the edges: 206 folds while 205 and 207 do not, and 223 and 224 fold
  // while 222 and 225 do not.
  for (int c : {2, 3, 4, 5, 6, 8, 9, 15, 206, 223, 224, 251, 256}) EXPECT_EQ(isfoldtype(c), 1) << c;
  for (int c : {0, 1, 7, 10, 14, 16, 205, 207, 222, 225, 250, 257}) EXPECT_EQ(isfoldtype(c), 0) << c;
  chaintest::Chain c;
  EXPECT_TRUE(itemisfold(c.line(0, 0, 1, 0, 224)));
  EXPECT_FALSE(itemisfold(c.line(0, 0, 1, 0, 1)));
}

TEST_F(ListHelpersTest, FoldFlagsOfSpecialRulesAndCoveredCuts) {
  zruletype crease{};
  crease.code = 44;
  crease.gentype = 2;
  doc.ruletypes = &crease;
  chaintest::Chain c;
  int code = 0;
  const void* record = nullptr;
  // Code 44 is taken as a fold through its rule: the flag's code comes from the rule's gentype, 2,
  // and the record points at the rule itself. Type 7 has no rule here, so its record is null.
  EXPECT_TRUE(itemfoldflag(&doc, nullptr, c.line(0, 0, 5, 0, 44), &code, &record));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(record, &crease);
  EXPECT_FALSE(itemfoldflag(&doc, nullptr, c.line(0, 0, 5, 0, 7), &code, &record));
  EXPECT_EQ(record, nullptr);

  // A plain cut folds where it lies on a chain of the groups.
  chaintest::Chain fold;
  fold.line(0, 0, 10, 0, 2);
  zitem* list = fold.head;
  fold.head = fold.tail = nullptr;
  // The items leave the Chain before their list is passed by address, so that the Chain and the
  // groups do not both hold them.
  zitemgroup* groups = groupitemchains(nullptr, &list, 0, 0.0f, 0.0f);
  ASSERT_NE(groups, nullptr);
  // The cut from x = 2 to 6 lies within the fold from 0 to 10. The next one is the same cut moved
  // up by 1, and touches no chain.
  EXPECT_TRUE(itemfoldflag(&doc, groups, c.line(2, 0, 6, 0, 1), &code, &record));
  EXPECT_FALSE(itemfoldflag(&doc, groups, c.line(2, 1, 6, 1, 1), &code, &record));
  freeitemgroups(groups);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  EXPECT_FALSE(itemfoldflag(&doc, nullptr, text, &code, &record));
  EXPECT_EQ(record, text);
  ideleteitem_impl(&text);
  // The rule is a local of this test, so the document must let go of it before it goes out of
  // scope.
  doc.ruletypes = nullptr;
}

TEST_F(ListHelpersTest, LongLinesAreSplitIntoEqualParts) {
  struct Case {
    float length;
    // The count is the whole part of length / 10, plus one: 25 gives 3, and an exact 20 also gives
    // 3 rather than 2, so a part always ends up shorter than the limit.
    int parts;
  } cases[] = {{25, 3}, {20, 3}, {9.99f, 1}, {10, 2}};
  for (const Case& k : cases) {
    chaintest::Chain c;
    c.line(0, 0, k.length, 0);
    splitlonglines(10.0f, c.head);
    ASSERT_EQ(c.count(), k.parts) << k.length;
    for (zitem* i : c.items()) EXPECT_NEAR(asline(i)->geom.length, k.length / k.parts, 1e-4f);
    EXPECT_EQ(chaintest::endof(c.items().back()).x, k.length);
  }
  chaintest::Chain a;
  // Half a turn at radius 10 is about 31.4 long, which gives 4 parts of 45 degrees each. The sweep
  // stays negative, so the direction is kept.
  a.add(chaintest::arc(0, 0, 10, 0, -kPi));
  splitlonglines(10.0f, a.head);
  ASSERT_EQ(a.count(), 4);
  for (zitem* i : a.items()) {
    EXPECT_NEAR(asline(i)->geom.sweep, -kPi / 4, 1e-4f);
    EXPECT_NEAR(pointdistance({0, 0}, chaintest::endof(i)), 10.0f, 1e-4f);
  }
  // A tiny positive limit is refused just like zero and negative ones, and the list keeps its 4
  // items.
  for (float bad : {0.0f, -2.0f, 1e-7f}) {
    splitlonglines(bad, a.head);
    EXPECT_EQ(code(), "UIDVAL") << bad;
    clearmsg();
    EXPECT_EQ(a.count(), 4);
  }
}

TEST_F(ListHelpersTest, ItemsOfARuleTypeAreRemoved) {
  chaintest::Chain c;
  c.line(0, 0, 1, 0, 3);
  zitem* kept = c.line(1, 0, 2, 0, 4);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->typecode = 3;
  makelongstr("ABC", 3, &astext(text)->text);
  c.add(text);
  // The text also has type 3 but adds nothing to the length; the removal below takes it along with
  // the line.
  EXPECT_FLOAT_EQ(listlengthoftype(c.head, 3), 1.0f);
  EXPECT_EQ(listlengthoftype(nullptr, 3), 0.0f);
  EXPECT_EQ(removeitemsoftype(3, &c.head), kept);
  EXPECT_EQ(c.head, kept);
  EXPECT_EQ(kept->next, nullptr);
  // The removal updates the head only. The Chain's tail still points at the text that is gone, so
  // it is set by hand.
  c.tail = kept;
}

TEST_F(ListHelpersTest, PartAttributesFromNumberedSections) {
  zitemtree* part = addsection(doc.rootsection, "PART", 100);
  zpartattrs attrs{};
  attrs.level = -1;
  EXPECT_FALSE(readpartattrs(part, &attrs));
  // With no NAME section the number falls back to 1, whereas the level keeps the value the caller
  // put in.
  EXPECT_EQ(attrs.namenumber, 1);
  EXPECT_EQ(attrs.level, -1) << "not read";

  addsection(part, "L3", 100);
  zitemtree* w = addsection(part, "W1a", 200);
  additemnode(&doc, line(100, 0, 0, 2.5f, 0), w, nullptr);
  zitemtree* name = addsection(part, "NAME7", 300);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->itemnum = 100;
  ashdr(text)->typecode = 5;
  std::string longname(300, 'N');
  makelongstr(longname.c_str(), static_cast<int>(longname.size()), &astext(text)->text);
  additemnode(&doc, text, name, nullptr);
  EXPECT_FALSE(readpartattrs(part, &attrs)) << "SIDE is required";
  EXPECT_EQ(attrs.level, 3);
  // The digits after W are read as hexadecimal, so W1a gives 0x1a; the width comes from the line
  // inside that section.
  EXPECT_EQ(attrs.colour, 0x1au);
  EXPECT_FLOAT_EQ(attrs.width, 2.5f);
  EXPECT_EQ(attrs.namenumber, 7);
  EXPECT_TRUE(attrs.nameflag);
  EXPECT_EQ(std::strlen(attrs.name), kPartNameSize - 1u) << "the text is cut to the buffer";

  addsection(part, "SIDE2", 400);
  EXPECT_FALSE(readpartattrs(part, &attrs)) << "no TEXTA";
  EXPECT_EQ(attrs.sidenumber, 2);
  EXPECT_FALSE(attrs.sideflag);
  zitemtree* texta = addsection(part, "TEXTA", 500);
  zitem* t2 = nullptr;
  allocitem(&t2, ITEM_TEXT);
  ashdr(t2)->itemnum = 100;
  ashdr(t2)->typecode = 9;
  astext(t2)->cell.size = 3.5f;
  additemnode(&doc, t2, texta, nullptr);
  EXPECT_TRUE(readpartattrs(part, &attrs));
  EXPECT_EQ(attrs.textruletype, 9);
  EXPECT_FLOAT_EQ(attrs.textsize, 3.5f);
}

TEST_F(ListHelpersTest, SelectionRangesCoverItemsInsideSubSections) {
  zitemtree* a = addsection(doc.rootsection, "A", 100, 11);
  zitemtree* b = addsection(a, "B", 300);
  addsection(b, "C", 500);
  const zenviron ea = env("A");
  const zenviron eb = env("A:B");
  const zenviron ec = env("A:B:C");
  zselitemref* refs = makeselitemrefrange(&ea, 200, 400);
  EXPECT_TRUE(inselranges(refs, &ea, 250));
  EXPECT_FALSE(inselranges(refs, &ea, 450));
  // For an item deeper down, the number compared is that of the subsection leading to it, here
  // 300, so its own 9000 does not matter.
  EXPECT_TRUE(inselranges(refs, &eb, 9000)) << "B (300) is in the range";
  EXPECT_TRUE(inselranges(refs, &ec, 1)) << "through C and B";
  zselitemref* inner = makeselitemrefrange(&eb, 100, 200);
  EXPECT_FALSE(inselranges(inner, &ec, 1)) << "C (500) is not";
  EXPECT_FALSE(inselranges(inner, &ea, 150)) << "an entry below the item's section";

  zselection sel{};
  sel.refs = refs;
  EXPECT_FALSE(icheckselclassdocplot_impl(&sel)) << "A lies in the root";
  zselitemref* inb = makeselitemrefrange(&eb, 1, 1);
  sel.refs = inb;
  EXPECT_TRUE(icheckselclassdocplot_impl(&sel)) << "B lies in A, of class 11";
  // The selection only borrowed these lists, so each one is freed through its own pointer.
  idelselitemlst_impl(&refs);
  idelselitemlst_impl(&inner);
  idelselitemlst_impl(&inb);
}

}  // namespace
