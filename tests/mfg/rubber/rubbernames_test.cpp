// Group letters, type numbers, the cover test and storing new elements.
#include <gtest/gtest.h>

#include <cstring>

#include "core/geom/primitives.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemlist.h"
#include "rubberfixture.h"

namespace {

// Fixture with an empty RUBBER section; each test adds the type sections it needs, so that free
// numbers and missing sections can be tested.
class RubberNames : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    rubber = addsection(doc.rootsection, "RUBBER", 100);
  }
  zitemtree* rubber = nullptr;
};

TEST_F(RubberNames, GroupLettersFollowThePieceNumber) {
  zitemtree* rt = addsection(rubber, "RT1", 100);
  element(rt, "R3", 30, box(1, 1));
  element(rt, "R4N2", 40, box(1, 1));
  element(rt, "R7N2", 70, box(1, 1));
  element(rt, "R8N5", 80, box(1, 1));
  // Without a piece number: group 0, and setting changes nothing.
  EXPECT_EQ(getRubberElmtGroup(&doc, at(rt, 30)), 0);
  setRubberElmtGroup(&doc, at(rt, 30), 2);
  EXPECT_EQ(name(at(rt, 30)), "R3");
  // Group 2 is the letter B. It goes to each element with the same number after N, so R7N2 changes
  // along with R4N2 while R8N5 does not.
  setRubberElmtGroup(&doc, at(rt, 40), 2);
  EXPECT_EQ(names(rt), (std::vector<std::string>{"R3", "R4N2B", "R7N2B", "R8N5"}));
  EXPECT_EQ(getRubberElmtGroup2(&doc, rt, 70), 2);
  // Answers 0 both for an element without a letter and, in the next line, for a number that has no
  // element.
  EXPECT_EQ(getRubberElmtGroup2(&doc, rt, 80), 0);
  EXPECT_EQ(getRubberElmtGroup2(&doc, rt, 90), 0);
  // Group 0 takes the letter away again, once more from both elements numbered N2.
  setRubberElmtGroup2(&doc, rt, 70, 0);
  EXPECT_EQ(names(rt), (std::vector<std::string>{"R3", "R4N2", "R7N2", "R8N5"}));
  // Letters never push a name past ten characters, nor past Z.
  element(rt, "R1234N999", 90, box(1, 1));
  // The name has nine characters, so Z as the tenth just fits; group 27 then lies past Z and
  // leaves the name as it was.
  setRubberElmtGroup(&doc, at(rt, 90), 26);
  EXPECT_EQ(name(at(rt, 90)), "R1234N999Z");
  setRubberElmtGroup(&doc, at(rt, 90), 27);
  EXPECT_EQ(name(at(rt, 90)), "R1234N999Z");
  // Already ten characters long, so there is no room for a letter.
  element(rt, "R11111N999", 100, box(1, 1));
  setRubberElmtGroup(&doc, at(rt, 100), 3);
  EXPECT_EQ(name(at(rt, 100)).size(), 10u);
}

TEST_F(RubberNames, SheetPiecesAnswerTheDieElementsLetter) {
  zitemtree* rt2 = addsection(rubber, "RT2", 200);
  element(rt2, "R1N4C", 10, box(1, 1));
  zitemtree* layout = addsection(doc.rootsection, "RLAYOUT", 200);
  zitemtree* sheet = addsection(layout, "S1RT2", 100);
  element(sheet, "R1N4", 10, box(1, 1));
  // The sheet name S1RT2 leads to section RT2, where R1N4C has the same number; its C gives 3
  // although the piece on the sheet carries no letter.
  EXPECT_EQ(getRubberElmtGroup(&doc, at(sheet, 10)), 3);
  zitemtree* orphan = addsection(layout, "S2RT9", 200);
  element(orphan, "R1N4C", 10, box(1, 1));
  // There is no RT9 to look in, so the answer is 0 even though the sheet piece itself is named
  // with a C.
  EXPECT_EQ(getRubberElmtGroup(&doc, at(orphan, 10)), 0);
}

TEST_F(RubberNames, TypeNumberFromParentOrGrandparent) {
  zitemtree* rt = addsection(rubber, "RT3", 100);
  // An extra level between RT3 and its element: the number 3 must then come from the grandparent,
  // while R2N2 gets it from its parent.
  zitemtree* group = addsection(rt, "R1N1", 10, 1000);
  element(group, "R1", 10, box(1, 1));
  element(rt, "R2N2", 20, box(1, 1));
  EXPECT_EQ(igetRubberIndex(at(at(rt, 10), 10)), 3);
  EXPECT_EQ(igetRubberIndex(at(rt, 20)), 3);
  zitemtree* other = addsection(doc.rootsection, "OTHER", 300);
  EXPECT_EQ(igetRubberIndex(element(other, "R1", 10, box(1, 1))), 0);
  EXPECT_EQ(igetRubberIndex(nullptr), 0);
}

TEST_F(RubberNames, CoverCountsOnlyOnceNumbered) {
  EXPECT_EQ(hasPlasticCoverElmts(&doc), 0);
  zitemtree* cover = addsection(addsection(doc.rootsection, "RCOVER", 13100), "COVER", 100);
  element(cover, "R1", 10, box(5, 5));
  EXPECT_EQ(hasPlasticCoverElmts(&doc), 0);
  // Names are fixed fields of ten characters padded with blanks, so all ten are written. Only the
  // name changes, which shows that the cover counts by its N number and not by its shape.
  std::memcpy(at(cover, 10)->header->name, "R1N1      ", 10);
  EXPECT_EQ(hasPlasticCoverElmts(&doc), 1);
}

TEST_F(RubberNames, CutListAndCongruenceMode) {
  allocateRubElmtToCut(&doc, 4);
  ASSERT_NE(doc.rubbercutlist, nullptr);
  EXPECT_EQ(doc.rubbercutcount, 4);
  doc.rubbercutlist[3] = 7;
  // A second call replaces the list with one of two entries, so index 3 may no longer be used.
  allocateRubElmtToCut(&doc, 2);
  EXPECT_EQ(doc.rubbercutlist[1], 0);
  // Renaming releases the cut list and clears its pointer; whoever needs it afterwards has to
  // allocate it again.
  renamerubberelmts(&doc, -1, false);
  EXPECT_EQ(doc.rubbercutlist, nullptr);
  allocateRubElmtToCut(&doc, 3);  // freed with the document
  // The mode is shared beyond this document, so it is read first and put back at the end.
  const int start = igetRubberCongruent();
  isetRubberCongruent(2);
  EXPECT_EQ(igetRubberCongruent(), 2);
  isetRubberCongruent(start);
}

TEST_F(RubberNames, StoringAnElementAfterTheLastNumber) {
  zitemtree* rt = addsection(rubber, "RT1", 100);
  element(rt, "R4N1", 40, box(1, 1));
  // An open square drawn in rule 1 with one doubled split line and a rule
  // 99 helper: stored closed, in rule 220, the split kept twice.
  zitem* items = nullptr;
  appenditem(&items, line(0, 0, 0, 10, 0));
  appenditem(&items, line(0, 10, 0, 10, 10));
  // The split lines stand between the second and third sides, so the outline has to be joined
  // across them.
  appenditem(&items, line(0, 5, 0, 5, 10, 221));
  appenditem(&items, line(0, 5, 10, 5, 0, 221));
  appenditem(&items, line(0, 10, 10, 0, 10));
  appenditem(&items, line(0, 0, 10, 0, 0));
  appenditem(&items, line(0, 20, 20, 30, 30, 99));
  zitemgroup* g = allocitemgroup();
  // Clears the fields that the test does not set, the link to the next group among them.
  std::memset(g, 0, sizeof *g);
  g->items = items;
  // Type index 0 stands for section RT1; index 2 further down leads to RT3.
  g->uservals[0] = 0;
  putrubberelmts(&doc, g, nullptr, false);
  // Storing leaves the group with the caller, so it is freed here; the element read afterwards
  // does not depend on it.
  freeitemgroups(g);
  zitemtree* stored = at(rt, 50);
  ASSERT_NE(stored, nullptr);
  // The last element is R4 at number 40, so the new one is R5 at 50. It has no N part yet, as
  // storing does not number shapes.
  EXPECT_EQ(name(stored), "R5");
  EXPECT_EQ(stored->header->classcode, 1000);
  zitem* list = nullptr;
  gettreeitems(stored, &list);
  int outline = 0, splits = 0;
  for (zitem* it = list; it != nullptr; it = it->next) {
    const int rule = static_cast<zitemhdr*>(it)->typecode;
    outline += rule == 220;
    splits += rule == 221;
    EXPECT_NE(rule, 99);
  }
  EXPECT_EQ(outline, 4);
  EXPECT_EQ(splits, 2);
  // The rule 99 helper reaches to 30; an extent of 10 shows it had no part in the stored element.
  EXPECT_FLOAT_EQ(stored->extent.xmax, 10);
  // A type index without a section gets one at the next free hundred.
  zitemgroup* h = allocitemgroup();
  std::memset(h, 0, sizeof *h);
  h->items = line(0, 0, 0, 1, 0);
  appenditem(&h->items, line(0, 1, 0, 0, 1));
  appenditem(&h->items, line(0, 0, 1, 0, 0));
  h->uservals[0] = 2;
  putrubberelmts(&doc, h, nullptr, false);
  freeitemgroups(h);
  zitemtree* rt3 = sec(":RUBBER:RT3");
  ASSERT_NE(rt3, nullptr);
  // RT1 holds 100, so the new section is placed at 200, whatever its type number.
  EXPECT_EQ(rt3->firstnum, 200);
  EXPECT_EQ(names(rt3), std::vector<std::string>{"R1"});
}

TEST_F(RubberNames, CoverElementsStoredInRuleOfCovers) {
  zitemgroup* groups = nullptr;
  for (int k = 0; k < 2; ++k) {
    zitemgroup* g = allocitemgroup();
    std::memset(g, 0, sizeof *g);
    g->items = line(0, 0, 0, 1, 0);
    appenditem(&g->items, line(0, 1, 0, 1, 1, 99));
    appenditemgroup(g, &groups);
  }
  // Unlike the storing of rubber elements, this takes the groups over and clears the list, so the
  // test must not free them.
  putcoverelmts(&doc, 0, &groups);
  EXPECT_EQ(groups, nullptr);
  zitemtree* cover = sec(":RCOVER:COVER");
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(names(cover), (std::vector<std::string>{"R1", "R2"}));
  zitem* list = nullptr;
  gettreeitems(at(cover, 20), &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(static_cast<zitemhdr*>(list)->typecode, 221);
  // The rule 99 line is dropped and the other one stored in rule 221.
  EXPECT_EQ(list->next, nullptr);
  // Mode 1 empties the cover first.
  zitemgroup* again = allocitemgroup();
  std::memset(again, 0, sizeof *again);
  again->items = line(0, 0, 0, 2, 0);
  putcoverelmts(&doc, 1, &again);
  // The name is R1 and not R3: the two earlier elements were gone before this one was numbered.
  EXPECT_EQ(names(sec(":RCOVER:COVER")), std::vector<std::string>{"R1"});
}

}  // namespace
