// OUTLNTEXT: character groups of outline lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/mfg/etching.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/ws/loglayers.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Draws closed outlines, groups them and turns the groups into a text section with OUTLNTEXT, then
// walks that section's tree to check the names, codes and lines of its parts. Plain runs give
// outline characters CH1, CH2; with MIDPT the parts are named ETCH1, ETCH2 and hold tool paths.
// ITEMREF (80) puts the result at the stored number 8000, where the tests look for it. The last
// test asks for the etch code of a layer directly.
constexpr const char* kOk = "      ";

// Gives the section's name without the blanks that pad it to ten characters, or an empty text for
// a null node or one without a header.
std::string nameof(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return "";
  std::string name(n->header->name, 10);
  return name.substr(0, name.find(' '));
}

// Collects the sections directly inside a node, in tree order. A child with a header is a section
// and is not entered; one without is just a joint of the tree, so the search goes on below it.
void subsectionsof(zitemtree* node, std::vector<zitemtree*>* out) {
  if (node == nullptr || node->kind == TREE_LEAF) return;
  for (zitemtree* c : {node->left, node->right}) {
    if (c == nullptr) continue;
    if (c->header != nullptr) out->push_back(c);
    else subsectionsof(c, out);
  }
}

class OutlineText : public CmdTest {
 protected:
  // Two squares of side 10, at x 0 to 10 and x 20 to 30, become items 1..4 and 5..8 and then the
  // groups 50 and 60.
  void SetUp() override {
    CmdTest::SetUp();
    for (int k = 0; k < 2; ++k) {
      const std::string x0 = std::to_string(20 * k), x1 = std::to_string(20 * k + 10);
      ASSERT_EQ(run("FROM " + x0 + ",0 TO " + x1 + ",0"), kOk);
      ASSERT_EQ(run("TO " + x1 + ",10"), kOk);
      ASSERT_EQ(run("TO " + x0 + ",10"), kOk);
      ASSERT_EQ(run("TO " + x0 + ",0"), kOk);
    }
    ASSERT_EQ(run("GROUP 1..4 ITEMREF (50) SC"), kOk);
    ASSERT_EQ(run("GROUP 5..8 ITEMREF (60) SC"), kOk);
  }
};

TEST_F(OutlineText, EachGroupBecomesACharacterSection) {
  ASSERT_EQ(run("OUTLNTEXT 50..60 ITEMREF (80)"), kOk);
  zitemtree* ot = node(8000);
  ASSERT_NE(ot, nullptr);
  EXPECT_EQ(nameof(ot), "OT80");
  EXPECT_EQ(ot->header->classcode, 1000);
  std::vector<zitemtree*> ch;
  subsectionsof(ot, &ch);
  ASSERT_EQ(ch.size(), 2u);
  // The characters are numbered in the order of the groups, and each keeps the four lines of its
  // square.
  EXPECT_EQ(nameof(ch[0]), "CH1");
  EXPECT_EQ(nameof(ch[1]), "CH2");
  for (zitemtree* c : ch) {
    EXPECT_EQ(c->header->classcode, 1000);
    zitem* list = nullptr;
    gettreeitems(c, &list);
    EXPECT_EQ(countlist(list), 4);
    for (const zitem* i = list; i != nullptr; i = i->next) EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 14);
  }
}

// Lines referenced before the first section: no character groups, every
// line straight into the result.
TEST_F(OutlineText, LeadingLooseLinesKeepTheResultFlat) {
  ASSERT_EQ(run("FROM 50,0 TO 60,0"), kOk);
  // The line's number depends on what the groups have used, so it is read back; divided by 100 it
  // is the number a statement takes.
  const int line = lastitemnum(doc_.rootsection);
  char refs[64];
  std::snprintf(refs, sizeof refs, "OUTLNTEXT %d 50..60 ITEMREF (80)", line / 100);
  ASSERT_EQ(run(refs), kOk);
  zitemtree* ot = node(8000);
  ASSERT_NE(ot, nullptr);
  std::vector<zitemtree*> ch;
  subsectionsof(ot, &ch);
  EXPECT_TRUE(ch.empty());
  zitem* list = nullptr;
  gettreeitems(ot, &list);
  // The loose line and two squares: 1 + 4 + 4 = 9.
  EXPECT_EQ(countlist(list), 9);
}

TEST_F(OutlineText, RefusalsPlaceNothing) {
  // A missing place and missing sources give the same code.
  EXPECT_EQ(run("OUTLNTEXT 50..60"), "UIDMIS");
  EXPECT_EQ(run("OUTLNTEXT ITEMREF (80)"), "UIDMIS");
  EXPECT_EQ(node(8000), nullptr);
}

// A stroke of 10 x 1 and a dot of 0.8 x 0.8 beside a text of size 6.25:
// the tool is 0.5 wide.
class EtchedText : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
    ASSERT_EQ(run("TO 10,1"), kOk);
    ASSERT_EQ(run("TO 0,1"), kOk);
    ASSERT_EQ(run("TO 0,0"), kOk);
    ASSERT_EQ(run("FROM 20,0 TO 20.8,0"), kOk);
    ASSERT_EQ(run("TO 20.8,0.8"), kOk);
    ASSERT_EQ(run("TO 20,0.8"), kOk);
    ASSERT_EQ(run("TO 20,0"), kOk);
    ASSERT_EQ(run("GROUP 1..4 ITEMREF (50) SC"), kOk);
    ASSERT_EQ(run("GROUP 5..8 ITEMREF (60) SC"), kOk);
    // The text comes after the groups: item 9 and on, inside 50..60.
    ASSERT_EQ(run("TEXT 'T' POSITION 40,0 SIZE 6.25"), kOk);
  }
  // Returns the items of the result's part k, counted from 0 while the names count from 1. If
  // there are fewer parts the vector is empty, so the caller checks its size before using an item.
  std::vector<zitem*> etched(int k) {
    std::vector<zitemtree*> ch;
    subsectionsof(node(8000), &ch);
    std::vector<zitem*> out;
    if (k >= static_cast<int>(ch.size())) return out;
    EXPECT_EQ(nameof(ch[k]), "ETCH" + std::to_string(k + 1));
    zitem* list = nullptr;
    gettreeitems(ch[k], &list);
    for (zitem* i = list; i != nullptr; i = i->next) out.push_back(i);
    return out;
  }
};

TEST_F(EtchedText, StrokesBecomeCentreLinesAndDotsRings) {
  // The range takes in both groups and the text, whose size sets the width of the tool.
  ASSERT_EQ(run("OUTLNTEXT 1..100 ITEMREF (80) MIDPT"), kOk);
  auto stroke = etched(0);
  ASSERT_EQ(stroke.size(), 1u);
  const zgeomline& g = asline(stroke[0])->geom;
  EXPECT_EQ(ashdr(stroke[0])->typecode, 18);
  // The stroke is 1 high, so its centre line runs at 0.5. It may be drawn either way, hence the
  // smaller and larger x below.
  EXPECT_NEAR(g.starty, 0.5f, 1e-3);
  EXPECT_NEAR(g.endy, 0.5f, 1e-3);
  EXPECT_NEAR(std::min(g.startx, g.endx), 0.25f, 1e-3);  // half the tool short of the outline
  EXPECT_NEAR(std::max(g.startx, g.endx), 9.75f, 1e-3);
  auto dot = etched(1);
  ASSERT_FALSE(dot.empty());
  // The dot is wider than the tool, so the path is a ring half a tool, 0.25, inside the outline.
  // Its side is 0.8 - 0.5 = 0.3, its length 4 * 0.3 = 1.2, and it spans x 20.25 to 20.55.
  float length = 0, xmin = 1e9f, xmax = -1e9f;
  for (zitem* i : dot) {
    EXPECT_EQ(ashdr(i)->typecode, 18);
    length += asline(i)->geom.length;
    xmin = std::min({xmin, asline(i)->geom.startx, asline(i)->geom.endx});
    xmax = std::max({xmax, asline(i)->geom.startx, asline(i)->geom.endx});
  }
  EXPECT_NEAR(length, 1.2f, 1e-3);
  EXPECT_NEAR(xmin, 20.25f, 1e-3);
  EXPECT_NEAR(xmax, 20.55f, 1e-3);
}

// The layer's name decides the code, but class 9 gives 107 under another name as well, and a name
// that is not known gives 18 in class 0.
TEST_F(OutlineText, EtchCodeOfTheLayer) {
  struct Case {
    const char* layer;
    int classcode;
    int code;
  };
  for (const Case c : {Case{"DIE", 0, 18}, Case{"FSTRIP", 0, 178}, Case{"MSTRIP", 0, 193}, Case{"GUILL", 0, 197},
                       Case{"BLANK", 0, 201}, Case{"COUNTER", 0, 107}, Case{"OTHER", 9, 107}, Case{"OTHER2", 0, 18}}) {
    zitemtree* layer = addlayersection(doc_.rootsection, c.layer, 20000 + c.code * 10 + c.classcode, c.classcode);
    // The question is put to a section inside the layer, so the code has to come from the layer
    // around it.
    zitemtree* inner = addlayersection(layer, "U1", 15000, 0);
    EXPECT_EQ(etchcodeoflayer(inner), c.code) << c.layer;
  }
}

}  // namespace
