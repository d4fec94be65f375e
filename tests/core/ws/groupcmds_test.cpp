// The group verbs on a loaded design: switching groups off and on,
// dissolving them, rebuilding a section as groups and forming hole groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/groupcmds.h"
#include "korvid/refresh.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class GroupCmds : public CmdDocTest {
 protected:
  // A straight line of the rule type, numbered n, into the section.
  static void addline(zitemtree* section, int n, float x1, float y1, float x2, float y2, int16_t rule = 1) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = static_cast<uint16_t>(n);
    l->typecode = rule;
    additemnode(nullptr, l, section, nullptr);
  }
  // The four sides of a square, counter-clockwise, numbered from first.
  static void addsquare(zitemtree* section, int first, float x0, float y0, float side) {
    const float x1 = x0 + side, y1 = y0 + side;
    addline(section, first, x0, y0, x1, y0);
    addline(section, first + 100, x1, y0, x1, y1);
    addline(section, first + 200, x1, y1, x0, y1);
    addline(section, first + 300, x0, y1, x0, y0);
  }
  int16_t cls(const char* path) { return sec(path)->header->classcode; }
  int16_t stroke(const char* path) { return sec(path)->header->stroke; }
  // Names of the direct sub-sections in number order.
  static std::vector<std::string> subsections(zitemtree* s) {
    std::vector<std::string> names;
    std::vector<zitemtree*> stack{s->right, s->left};
    while (!stack.empty()) {
      zitemtree* n = stack.back();
      stack.pop_back();
      if (n == nullptr) continue;
      if (n->header != nullptr) {
        std::string name(n->header->name, 10);
        names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
      } else if (n->kind != TREE_LEAF) {
        stack.push_back(n->right);
        stack.push_back(n->left);
      }
    }
    return names;
  }
  static int countlines(zitemtree* s, int16_t rule = -1) {
    zitem* items = nullptr;
    gettreeitems(s, &items);
    int n = 0;
    for (zitem* i = items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && (rule < 0 || asline(i)->typecode == rule)) ++n;
    return n;
  }
};

TEST_F(GroupCmds, UngroupAndRegroupSwitchAGroup) {
  ASSERT_EQ(run("NEW G CLASS 1003"), "      ");
  addline(sec(":G"), 100, 0, 0, 10, 0);
  EXPECT_EQ(run("UNGROUP"), "      ");
  EXPECT_EQ(cls(":G"), 2003);
  ASSERT_EQ(run("OLD ^"), "      ");
  EXPECT_EQ(run("REGROUP (:G,1)"), "      ");
  EXPECT_EQ(cls(":G"), 1003);
  // A group of 900-999 becomes 1000 without stroke first, then switched off.
  ASSERT_EQ(run("NEW H CLASS 950 STROKE 3"), "      ");
  EXPECT_EQ(run("UNGROUP"), "      ");
  EXPECT_EQ(cls(":H"), 2000);
  EXPECT_EQ(stroke(":H"), 0);
  // Nothing to switch back on, and references in two groups.
  ASSERT_EQ(run("OLD ^"), "      ");
  EXPECT_EQ(working(), ":");
  EXPECT_EQ(cls(":G"), 1003);
  // Nothing to switch back on: a warning, and nothing changes.
  EXPECT_EQ(run("REGROUP (:G,1)"), "      ");
  EXPECT_EQ(cls(":G"), 1003);
  ASSERT_EQ(run("NEW K CLASS 1004"), "      ");
  addline(sec(":K"), 100, 0, 0, 10, 0);
  ASSERT_EQ(run("OLD ^"), "      ");
  EXPECT_EQ(run("UNGROUP (:G,1) (:K,1)"), "UIRERR");
  EXPECT_EQ(cls(":G"), 1003);
  EXPECT_EQ(cls(":K"), 1004);
}

TEST_F(GroupCmds, UngroupAllAndOutermostDissolve) {
  for (const char* verb : {"UNGROUPM", "UNGROUPALL"}) {
    SCOPED_TRACE(verb);
    TearDown();
    SetUp();
    ASSERT_EQ(run("NEW G CLASS 1002 STROKE 2"), "      ");
    addline(sec(":G"), 100, 0, 0, 10, 0);
    addline(sec(":G"), 200, 0, -1, 10, -1, 99);
    ASSERT_EQ(run("SECTION N CLASS 1005"), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
    EXPECT_EQ(run(verb), "      ");
    EXPECT_EQ(cls(":G"), 0);
    EXPECT_EQ(stroke(":G"), 0);
    EXPECT_EQ(countlines(sec(":G"), 99), 0);
    EXPECT_EQ(countlines(sec(":G")), 1);
    EXPECT_EQ(cls(":G:N"), std::strcmp(verb, "UNGROUPM") == 0 ? 1000 : 0);
  }
  // Without strokes UNGROUPM leaves the nested group alone.
  TearDown();
  SetUp();
  ASSERT_EQ(run("NEW G CLASS 1002"), "      ");
  ASSERT_EQ(run("SECTION N CLASS 1005"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  EXPECT_EQ(run("UNGROUPM"), "      ");
  EXPECT_EQ(cls(":G"), 0);
  EXPECT_EQ(cls(":G:N"), 1005);
  EXPECT_EQ(run("UNGROUPAL"), "      ");
  EXPECT_EQ(cls(":G:N"), 0);
}

TEST_F(GroupCmds, DissolvingByReferenceTouchesOnlyTheReferencedGroups) {
  for (const char* verb : {"UNGROUPM", "UNGROUPALL"}) {
    SCOPED_TRACE(verb);
    TearDown();
    SetUp();
    ASSERT_EQ(run("NEW S"), "      ");
    for (const char* g : {"SECTION A CLASS 1001", "SECTION B CLASS 1002"}) {
      ASSERT_EQ(run(g), "      ");
      ASSERT_EQ(run("OLD ^"), "      ");
    }
    ASSERT_EQ(run("OLD ^"), "      ");
    // Through the plain section S to its second entry, B.
    EXPECT_EQ(run(std::string(verb) + " (:S,2)"), "      ");
    EXPECT_EQ(cls(":S:A"), 1001);
    EXPECT_EQ(cls(":S:B"), 0);
  }
  // A group passed on the way is dissolved; UNGROUPM goes no further into it.
  for (const char* verb : {"UNGROUPM", "UNGROUPALL"}) {
    SCOPED_TRACE(verb);
    TearDown();
    SetUp();
    ASSERT_EQ(run("NEW G CLASS 1003"), "      ");
    ASSERT_EQ(run("SECTION A CLASS 1001"), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
    ASSERT_EQ(run("SECTION B CLASS 1002"), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
    EXPECT_EQ(run(std::string(verb) + " (:G,2)"), "      ");
    EXPECT_EQ(cls(":G"), 0);
    EXPECT_EQ(cls(":G:A"), 1001);
    EXPECT_EQ(cls(":G:B"), std::strcmp(verb, "UNGROUPM") == 0 ? 1002 : 0);
  }
}

TEST_F(GroupCmds, RegroupGroupMakesOneGroupPerRun) {
  ASSERT_EQ(run("NEW S"), "      ");
  zitemtree* s = sec(":S");
  addline(s, 100, 0, 0, 1, 0);
  addline(s, 200, 0, 1, 1, 1);
  addline(s, 300, 0, 2, 1, 2);
  ASSERT_EQ(run("SECTION K CLASS 1000"), "      ");
  addsquare(sec(":S:K"), 100, 5, 5, 2);
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(working(), ":S");
  EXPECT_EQ(run("REGROUP GROUP"), "      ");
  EXPECT_EQ(subsections(s), (std::vector<std::string>{"G1", "G2", "G3", "G4"}));
  std::vector<int> counts;
  for (const char* g : {":S:G1", ":S:G2", ":S:G3", ":S:G4"}) {
    counts.push_back(countlines(sec(g)));
    EXPECT_EQ(cls(g), 1000);
  }
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 4}));
}

TEST_F(GroupCmds, RegroupGroupRefusesMoreThanTenThousandRunsBeforeChanging) {
  ASSERT_EQ(run("NEW S"), "      ");
  zitemtree* s = sec(":S");
  for (int i = 1; i <= 10001; ++i) addline(s, i, 0, static_cast<float>(i), 1, static_cast<float>(i));
  EXPECT_EQ(run("REGROUP GROUP"), "UILFUL");
  EXPECT_EQ(countlines(s), 10001);
  EXPECT_TRUE(subsections(s).empty());
}

TEST_F(GroupCmds, HolesAsksTheLoopEngineByKeyword) {
  const struct {
    std::vector<int> keys;
    int mode;
  } cases[] = {{{KEY_EXTEND, KEY_REVERSE}, 9}, {{KEY_EXTEND}, 8}, {{KEY_NOGROUP}, 3},
               {{KEY_GRAPHICS, KEY_COORD}, 0}, {{KEY_CHECK}, 10}, {{KEY_FILL, KEY_LONG}, 2}};
  for (const auto& c : cases) {
    clearcmdstate();
    for (int k : c.keys) closekeyword(k);
    EXPECT_EQ(holesloopmode(), c.mode) << c.keys.front();
  }
  clearcmdstate();
  pushcmdvalue(0.0f);
  closekeyword(KEY_GAP);
  EXPECT_FLOAT_EQ(holesgaptolerance(), 0.005f);
  clearcmdstate();
  pushcmdvalue(2.0f);
  closekeyword(KEY_GAP);
  EXPECT_FLOAT_EQ(holesgaptolerance(), 2.0f);  // a millimetre design
  clearcmdstate();
  // The loop engine forms nothing from an empty group, without a code.
  ASSERT_EQ(run("NEW G CLASS 1000"), "      ");
  EXPECT_EQ(run("HOLES EXTEND REVERSE"), "      ");
  EXPECT_EQ(run("HOLES BOTTOM"), "      ");
}

TEST_F(GroupCmds, HolesSelectionShowsTheLoopsWithoutChangingTheDesign) {
  ASSERT_EQ(run("NEW G CLASS 1000"), "      ");
  zitemtree* g = sec(":G");
  addline(g, 100, 0, 0, 100, 0);
  addline(g, 200, 100, 0, 100, 100);
  addline(g, 300, 100, 100, 0, 100);
  addline(g, 400, 0, 100, 0, 1);
  const int before = countrefreshitems();
  EXPECT_EQ(run("HOLES SELECTION GAP 2"), "      ");
  EXPECT_GT(countrefreshitems(), before);
  EXPECT_EQ(countlines(g), 4);
  EXPECT_TRUE(subsections(g).empty());
}

TEST_F(GroupCmds, HolesFormsNestedLoopsAndUngroupSplitsThem) {
  ASSERT_EQ(run("NEW G CLASS 1000 STROKE 2"), "      ");
  zitemtree* g = sec(":G");
  addsquare(g, 100, 0, 0, 100);
  addsquare(g, 500, 20, 20, 10);
  addline(g, 900, 50, 50, 50, 50.004f);   // too short to take
  addline(g, 1000, 0, -5, 100, -5, 99);   // a stroke line
  EXPECT_EQ(run("HOLES GAP 2"), "      ");
  EXPECT_EQ(stroke(":G"), 12);
  EXPECT_EQ(subsections(g), std::vector<std::string>{"P1"});
  EXPECT_EQ(subsections(sec(":G:P1")), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(stroke(":G:P1"), 20);
  EXPECT_EQ(countlines(sec(":G:P1:P1"), 14), 4);
  EXPECT_EQ(countlines(sec(":G:P1:P2"), 14), 4);
  EXPECT_EQ(countlines(g), 8);
  // Switched off, the loops become plain groups P1, P2.
  EXPECT_EQ(run("UNGROUP"), "      ");
  EXPECT_EQ(cls(":G"), 2000);
  EXPECT_EQ(subsections(g), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(cls(":G:P2"), 1000);
  // Back on, the loops are formed again.
  EXPECT_EQ(run("OLD ^"), "      ");
  EXPECT_EQ(run("REGROUP (:G:P1,1)"), "      ");
  EXPECT_EQ(cls(":G"), 1000);
  EXPECT_EQ(subsections(sec(":G:P1")), (std::vector<std::string>{"P1", "P2"}));
}

TEST_F(GroupCmds, HoleFormingClosesSmallGapsAndDropsLargeOnes) {
  // A single loop: one section of its nesting code.
  ASSERT_EQ(run("NEW A CLASS 1000"), "      ");
  addsquare(sec(":A"), 100, 0, 0, 10);
  EXPECT_EQ(run("HOLES"), "      ");
  EXPECT_EQ(subsections(sec(":A")), std::vector<std::string>{"P1"});
  EXPECT_EQ(cls(":A:P1"), 1000);
  EXPECT_EQ(stroke(":A:P1"), 20);
  EXPECT_EQ(stroke(":A"), 10);

  // A gap of 1 in a shape 100 wide is closed by a new line.
  ASSERT_EQ(run("NEW B CLASS 1000"), "      ");
  zitemtree* b = sec(":B");
  addline(b, 100, 0, 0, 100, 0);
  addline(b, 200, 100, 0, 100, 100);
  addline(b, 300, 100, 100, 0, 100);
  addline(b, 400, 0, 100, 0, 1);
  EXPECT_EQ(run("HOLES"), "      ");
  EXPECT_EQ(countlines(b, 14), 5);

  // The same gap in a shape 5 wide is too large: nothing is left.
  ASSERT_EQ(run("NEW C CLASS 1000"), "      ");
  zitemtree* c = sec(":C");
  addline(c, 100, 0, 0, 5, 0);
  addline(c, 200, 5, 0, 5, 5);
  addline(c, 300, 5, 5, 0, 5);
  addline(c, 400, 0, 5, 0, 1);
  EXPECT_EQ(run("HOLES"), "UKFEND");
  EXPECT_FLOAT_EQ(view_.lastpoint.x, 0.0f);
  EXPECT_FLOAT_EQ(view_.lastpoint.y, 1.0f);
  EXPECT_EQ(countlines(c), 4);  // unchanged

  // A spur off a closed loop is a dead end and is dropped.
  ASSERT_EQ(run("NEW D CLASS 1000"), "      ");
  zitemtree* d = sec(":D");
  addline(d, 100, 0, 0, 10, 0);
  addline(d, 200, 10, 0, 15, -5);  // the spur, found first at (10, 0)
  addline(d, 300, 10, 0, 10, 10);
  addline(d, 400, 10, 10, 0, 10);
  addline(d, 500, 0, 10, 0, 0);
  EXPECT_EQ(run("HOLES"), "      ");
  EXPECT_EQ(countlines(d), 4);

  // A spur at the loop's first point is walked last and set aside when the
  // loop closes behind it.
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("NEW E CLASS 1000"), "      ");
  zitemtree* e = sec(":E");
  addline(e, 100, 0, 0, 10, 0);
  addline(e, 200, 10, 0, 0, 10);
  addline(e, 300, 0, 10, 0, 0);
  addline(e, 400, 0, 0, -5, -5);
  EXPECT_EQ(run("HOLES"), "      ");
  EXPECT_EQ(countlines(e), 3);
}

}  // namespace
