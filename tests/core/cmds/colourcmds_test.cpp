// Colour verbs over a design.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/varstore.h"
#include "core/model/plothints.h"
#include "core/model/undo.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Six blanks, because run hands back exactly six characters of the code buffer; a shorter string
// here would never compare equal.
constexpr const char* kOk = "      ";

class ColourCmds : public CmdTest {
 protected:
  // The lookup's own result is dropped. The start value -1 lies outside the percentages and the
  // positive colour numbers expected here, so a variable that was never written cannot pass for
  // one.
  float real(const char* var) {
    float v = -1;
    getrealvarbyname(&doc_, var, &v);
    return v;
  }
};

TEST_F(ColourCmds, CmykGivesRgbPercentagesOrTheColourNumber) {
  // Three variables take red, green and blue as percentages, not as 0 to 255: 62.75 is 160/255 and
  // 77.65 is 198/255.
  ASSERT_EQ(run("CMYK 100 0 0 0 VARIABLE R G B"), kOk);
  EXPECT_NEAR(real("R"), 0.0f, 0.01f);
  EXPECT_NEAR(real("G"), 62.75f, 0.01f);
  EXPECT_NEAR(real("B"), 77.65f, 0.01f);
  ASSERT_EQ(run("CMYK 10 20 30 40 VARIABLE N1"), kOk);
  const float first = real("N1");
  EXPECT_GT(first, 0.0f);
  ASSERT_EQ(run("CMYK 10 20 30 40 VARIABLE N2"), kOk);
  EXPECT_EQ(real("N2"), first);  // equal values: the same entry
  ASSERT_EQ(run("CMYK 0 0 0 50 VARIABLE N3"), kOk);
  // Exactly one more than the first number, which also shows that the repeated values above used
  // up no entry.
  EXPECT_EQ(real("N3"), first + 1);  // new values: the next entry
  EXPECT_EQ(run("CMYK 10 20"), "UIDMIS");
}

// Three squares grouped as sections 5000, 6000 and 7000, each given a class
// and a stroke field.
class ColourSections : public CmdTest {
 protected:
  // The fixture's design must exist before anything is drawn. All twelve lines are drawn before
  // the first GROUP, so square k holds items 1+4k to 4+4k.
  void SetUp() override {
    CmdTest::SetUp();
    for (int k = 0; k < 3; ++k) {
      const std::string x0 = std::to_string(20 * k), x1 = std::to_string(20 * k + 10);
      ASSERT_EQ(run("FROM " + x0 + ",0 TO " + x1 + ",0"), kOk);
      ASSERT_EQ(run("TO " + x1 + ",10"), kOk);
      ASSERT_EQ(run("TO " + x0 + ",10"), kOk);
      ASSERT_EQ(run("TO " + x0 + ",0"), kOk);
    }
    for (int k = 0; k < 3; ++k) {
      // For k = 2 this gives items 9..12 and reference (70), which is looked up as 7000, since
      // stored numbers are a hundred times the typed ones.
      const int first = 1 + 4 * k;
      ASSERT_EQ(run("GROUP " + std::to_string(first) + ".." + std::to_string(first + 3) + " ITEMREF (" +
                    std::to_string(50 + 10 * k) + ") SC"),
                kOk);
    }
  }
  zsechead* head(int n) {
    zitemtree* s = node(n);
    return s != nullptr ? s->header : nullptr;
  }
  // Writes the header directly, so a test can start from a state without going through a command.
  // The section must exist: head's result is used unchecked.
  void set(int n, int classcode, int stroke) {
    head(n)->classcode = static_cast<int16_t>(classcode);
    head(n)->stroke = static_cast<int16_t>(stroke);
  }
};

TEST_F(ColourSections, StrokeRemovalAndChanges) {
  ASSERT_NE(head(5000), nullptr);
  set(5000, 1003, 13);
  set(6000, 1004, 1);
  set(7000, 1005, 10);
  // With no keyword the stroke is taken away. The filled and stroked section (13) drops to class
  // 0, while the one that was stroked alone (1) drops to class 1000.
  ASSERT_EQ(run("CHSTROKE 50..70"), kOk);
  EXPECT_EQ(head(5000)->stroke, 0);
  EXPECT_EQ(head(5000)->classcode, 0);
  EXPECT_EQ(head(6000)->stroke, 0);
  EXPECT_EQ(head(6000)->classcode, 1000);
  EXPECT_EQ(head(7000)->stroke, 10);  // fill only: untouched
  EXPECT_EQ(head(7000)->classcode, 1005);
  set(5000, 1003, 13);
  // 13 becomes 12: the tens digit, the fill, is kept and the units digit takes the STROKE value.
  ASSERT_EQ(run("CHSTROKE 50 STROKE 2 SWIDTH 0.5"), kOk);
  EXPECT_EQ(head(5000)->stroke, 12);
  EXPECT_FLOAT_EQ(head(5000)->strokewidth, 0.5f);
  EXPECT_EQ(run("CHSTROKE 50 SWIDTH 2000000"), "UILSIZ");
  // Still the width set before, so a refused width leaves the header as it was.
  EXPECT_FLOAT_EQ(head(5000)->strokewidth, 0.5f);
}

TEST_F(ColourSections, FillSetAndRemoved) {
  set(5000, 1003, 10);
  set(6000, 1004, 12);
  ASSERT_EQ(run("CHFILL 50..60 CMYK 0 0 0 50"), kOk);
  // The class is 1000 plus the colour number. The number comes from the CMYK values, so the test
  // bounds it and checks that it moved away from 1003 instead of naming it.
  const int colour = head(5000)->classcode;
  EXPECT_GT(colour, 1000);
  EXPECT_NE(colour, 1003);
  EXPECT_EQ(head(6000)->classcode, 1004);  // filled and stroked: the fill colour is not its class
  // Without a colour the fill is removed, with the same outcome as stroke removal: class 1000 for
  // the section that was filled alone, class 0 for the one that was also stroked.
  ASSERT_EQ(run("CHFILL 50..60"), kOk);
  EXPECT_EQ(head(5000)->stroke, 0);
  EXPECT_EQ(head(5000)->classcode, 1000);
  EXPECT_EQ(head(6000)->stroke, 0);
  EXPECT_EQ(head(6000)->classcode, 0);
}

// The name is a ten-character field padded with blanks, not a terminated string. It is cut at the
// first blank; a name that fills the field has none, find gives npos and all ten characters stay.
std::string nameof(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return "";
  std::string name(n->header->name, 10);
  return name.substr(0, name.find(' '));
}

// Collects the nearest sections below a node, left before right, so tests can index them in order.
// Nodes without a header are passed through, and the walk does not enter a section it has found:
// pieces nested deeper need another call on that section.
void subsectionsof(zitemtree* node, std::vector<zitemtree*>* out) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  for (zitemtree* c : {node->left, node->right}) {
    if (c == nullptr) continue;
    if (c->header != nullptr) out->push_back(c);
    else subsectionsof(c, out);
  }
}

TEST_F(ColourCmds, FillOfClosedLinesAndNoLoop) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  ASSERT_EQ(run("TO 10,10"), kOk);
  ASSERT_EQ(run("TO 0,10"), kOk);
  ASSERT_EQ(run("TO 0,0"), kOk);
  ASSERT_EQ(run("FROM 20,0 TO 30,0"), kOk);
  // Item 5 is a single open line. The refusal must also leave no section behind under the number
  // asked for.
  EXPECT_EQ(run("GFILL 5 ITEMREF (30)"), "UFKEND");
  EXPECT_EQ(node(3000), nullptr);
  EXPECT_EQ(run("GFILL 1..4 ITEMREF"), "UIDMIS");
  asline(item(200))->pointage = 3;  // a rule's class does not reach the fill outline
  ASSERT_EQ(run("GFILL 1..4 ITEMREF (20) CMYK 0 0 0 50"), kOk);
  zitemtree* fill = node(2000);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(nameof(fill), "FILL20");
  std::vector<zitemtree*> loops;
  subsectionsof(fill, &loops);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_GT(loops[0]->header->classcode, 1000);
  EXPECT_LT(loops[0]->header->classcode, 2000);
  EXPECT_EQ(loops[0]->header->stroke, 10);
  zitem* list = nullptr;
  gettreeitems(loops[0], &list);
  // Walks the outline's own items, four for the four sides, to check that the pointage 3 given to
  // item 2 was not carried over.
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next, ++n) {
    EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 14);
    EXPECT_EQ(asline(const_cast<zitem*>(i))->pointage, 0);
  }
  EXPECT_EQ(n, 4);
  EXPECT_NE(item(100), nullptr);  // the referenced lines stay
}

class DesColor : public CmdTest {
 protected:
  // The sides are chained with TO, each starting where the last one ended, and the final one
  // returns to the start; without it the outline would stay open and DESCOLOR would refuse it.
  void square(float x) {
    const std::string x0 = std::to_string(x), x1 = std::to_string(x + 10);
    ASSERT_EQ(run("FROM " + x0 + ",0 TO " + x1 + ",0"), kOk);
    ASSERT_EQ(run("TO " + x1 + ",10"), kOk);
    ASSERT_EQ(run("TO " + x0 + ",10"), kOk);
    ASSERT_EQ(run("TO " + x0 + ",0"), kOk);
  }
};

TEST_F(DesColor, OneOutlineIsItselfTheColourSection) {
  square(0);
  ASSERT_EQ(run("DESCOLOR COLOR 3 ITEMREF (50)"), kOk);
  zitemtree* bg = node(5000);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(nameof(bg), "BG50");
  EXPECT_EQ(bg->header->classcode, 1003);
  EXPECT_EQ(bg->header->stroke, 10);
  // No subsections: with a single outline the class and fill sit on the group's own header.
  std::vector<zitemtree*> subs;
  subsectionsof(bg, &subs);
  EXPECT_TRUE(subs.empty());
  // Made again at the same place: the old group gives way.
  ASSERT_EQ(run("DESCOLOR COLOR 4 ITEMREF (50)"), kOk);
  EXPECT_EQ(node(5000)->header->classcode, 1004);
}

TEST_F(DesColor, TwoOutlinesArePiecesOfAPlainGroup) {
  square(0);
  square(20);
  ASSERT_EQ(run("DESCOLOR COLOR 3 ITEMREF (50)"), kOk);
  zitemtree* bg = node(5000);
  ASSERT_NE(bg, nullptr);
  // With more than one outline the group itself stays at class 1000 and the colour moves to its
  // pieces, numbered ten apart from 100.
  EXPECT_EQ(bg->header->classcode, 1000);
  std::vector<zitemtree*> subs;
  subsectionsof(bg, &subs);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(nameof(subs[0]), "P1");
  EXPECT_EQ(subs[0]->firstnum, 100);
  EXPECT_EQ(nameof(subs[1]), "P2");
  EXPECT_EQ(subs[1]->firstnum, 110);
  for (zitemtree* p : subs) {
    EXPECT_EQ(p->header->classcode, 1003);
    EXPECT_EQ(p->header->stroke, 10);
  }
}

// Two sides that do not close are refused and no section is made. The other two statements leave
// out the colour and then the ITEMREF.
TEST_F(DesColor, OpenOutlinesAndMissingKeywords) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  ASSERT_EQ(run("TO 10,10"), kOk);
  EXPECT_EQ(run("DESCOLOR COLOR 3 ITEMREF (50)"), "UKFEND");
  EXPECT_EQ(node(5000), nullptr);
  EXPECT_EQ(run("DESCOLOR ITEMREF (50)"), "UIDMIS");
  EXPECT_EQ(run("DESCOLOR COLOR 3"), "UIDMIS");
}

TEST_F(DesColor, StrokeGroupsOfFilledSectionsAndLooseLines) {
  square(0);
  ASSERT_EQ(run("DESCOLOR COLOR 3 ITEMREF (50)"), kOk);
  ASSERT_EQ(run("FROM 20,0 TO 30,0"), kOk);
  // A line drawn after the group at 50 is numbered 51, so the range 50..51 below covers one filled
  // section and one loose line.
  ASSERT_NE(item(5100), nullptr);
  EXPECT_EQ(run("GSTROKE 50..51"), "UIDMIS");
  ASSERT_EQ(run("GSTROKE 50..51 ITEMREF (70) CMYK 0 100 0 0"), kOk);
  zitemtree* st = node(7000);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(nameof(st), "ST70");
  std::vector<zitemtree*> s;
  subsectionsof(st, &s);
  // One shape per source. The filled section gives S1, stroked and filled (11), which holds the
  // old fill as piece P1 with its class 1003; the loose line gives S2, stroke alone (1).
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(nameof(s[0]), "S1");
  EXPECT_EQ(s[0]->header->stroke, 11);
  EXPECT_GT(s[0]->header->classcode, 1000);
  // 25.4/72, one point in millimetres: the width used when no SWIDTH is given.
  EXPECT_FLOAT_EQ(s[0]->header->strokewidth, 0.35277778f);
  std::vector<zitemtree*> p;
  subsectionsof(s[0], &p);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(nameof(p[0]), "P1");
  EXPECT_EQ(p[0]->header->stroke, 20);
  EXPECT_EQ(p[0]->header->classcode, 1003);
  EXPECT_EQ(nameof(s[1]), "S2");
  EXPECT_EQ(s[1]->header->stroke, 1);
  EXPECT_EQ(s[1]->header->classcode, s[0]->header->classcode);
}

// Section 50 is here a plain group of two coloured pieces. The command looks inside it and makes a
// shape of each piece, where STROKE 2 on a filled shape gives 12.
TEST_F(DesColor, PiecesInsideAPlainGroupAreStrokedAsFilledShapes) {
  square(0);
  square(20);
  ASSERT_EQ(run("DESCOLOR COLOR 3 ITEMREF (50)"), kOk);
  ASSERT_EQ(run("GSTROKE 50 ITEMREF (70) CMYK 0 100 0 0 STROKE 2"), kOk);
  std::vector<zitemtree*> s;
  subsectionsof(node(7000), &s);
  ASSERT_EQ(s.size(), 2u);
  for (zitemtree* shape : s) {
    EXPECT_EQ(shape->header->stroke, 12);
    std::vector<zitemtree*> p;
    subsectionsof(shape, &p);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]->header->classcode, 1003);
    EXPECT_EQ(p[0]->header->stroke, 20);
  }
}

TEST_F(DesColor, CuttingRuleTypesCloseAnOutline) {
  ASSERT_EQ(run("NEWLTYPE \"BEVEL1\" \"Bevelled\" \"RSIDEBEVEL\" \"0.5 1 2 3\" TYPE 45"), kOk);
  square(0);
  for (int n = 100; n <= 400; n += 100) ashdr(item(n))->typecode = 41;  // its code
  ASSERT_EQ(run("DESCOLOR COLOR 3 ITEMREF (50)"), kOk);
  ASSERT_NE(node(5000), nullptr);
  EXPECT_EQ(node(5000)->header->classcode, 1003);
  // A crease code is no outline.
  for (int n = 100; n <= 400; n += 100) ashdr(item(n))->typecode = 2;
  // The code stays blank although nothing is built, so the missing section 6000 is what proves the
  // outline was not accepted.
  EXPECT_EQ(run("DESCOLOR COLOR 3 ITEMREF (60)"), kOk);  // a warning only
  EXPECT_EQ(node(6000), nullptr);
}

TEST_F(DesColor, ItemNumbersOfTheCommandNarrowTheOutlines) {
  square(0);
  square(20);
  // Without ITEMS the two squares would become pieces of a group of class 1000; limited to items
  // 1..4 there is one outline, so the group carries the colour itself.
  ASSERT_EQ(run("DESCOLOR COLOR 3 ITEMREF (50) ITEMS 1..4"), kOk);
  zitemtree* bg = node(5000);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->header->classcode, 1003);  // one area: the first square only
  std::vector<zitemtree*> subs;
  subsectionsof(bg, &subs);
  EXPECT_TRUE(subs.empty());
}

}  // namespace

// A command that takes its colour from CMYK values redraws the whole view and
// marks the open undo step, so that undoing it redraws the whole view too; one
// that only reshapes sections does neither.
TEST_F(ColourSections, ColourTakenFromValuesRedrawsTheWholeView) {
  set(5000, 1003, 13);
  struct Case {
    const char* text;
    int redrawall;
    int stepmarked;
  };
  // The rows share one design and run in this order, so a later row meets the sections as earlier
  // ones left them.
  const Case cases[] = {
      {"CHSTROKE 50 STROKE 2", 0, 0},
      {"CHSTROKE 50 CMYK 0 100 0 0", 1, 1},
      {"CHFILL 50", 0, 0},
      {"CHFILL 60 CMYK 0 0 0 50", 1, 1},
      {"DESCOLOR CMYK 0 0 100 0 ITEMREF (90)", 1, 1},
  };
  for (const Case& c : cases) {
    zplothints hints{};
    iinitplothints_impl(&hints);
    doc_.undo.undoon = 1;
    // The step is opened by hand before the command, so that the mark can be read from the head of
    // the undo list afterwards.
    openundostep(&doc_);
    ASSERT_NE(doc_.undo.undolist, nullptr);
    char code[7] = "      ";
    // Called directly because run passes no hints, and the redraw flag is read from them. The
    // current design and view are set again afterwards, as run does.
    iruncommand_impl(&doc_, &view_, &hints, c.text, code);
    setcurdoc(&doc_);
    setcurview(&view_);
    ASSERT_EQ(std::string(code, 6), kOk) << c.text;
    EXPECT_EQ(hints.redrawall, c.redrawall) << c.text;
    ASSERT_NE(doc_.undo.undolist, nullptr) << c.text;
    EXPECT_EQ(doc_.undo.undolist->layoutchanged, c.stepmarked) << c.text;
    endundostep(&doc_);
    iclearplothints_impl(&hints);
  }
}
