// LOOPHATCH and the hatch property record on a 10 x 10 square.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <filesystem>

#include "core/mfg/loops.h"
#include "core/model/searchlist.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"
#include "core/model/itemlist.h"
#include "core/ws/wssave.h"
#include <cstdio>
#include <unistd.h>
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "core/style/hatching.h"
#include "core/style/hatchprops.h"
#include "core/lang/varstore.h"
#include "core/style/ruletypes.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// A command run gives back a six-character message code, and six blanks mean that no message was
// raised.
constexpr const char* kOk = "      ";

// The tests type commands into the fixture's document and then inspect the resulting tree by item
// number and section name.
class Hatching : public CmdTest {
 protected:
  // Draws the sides as items 100 to 400: bottom, right, top, left. Later tests count on this
  // order, for instance when item 200 is made a crease to mark the side at x 10. An assertion that
  // fails in here leaves just this helper, not the calling test.
  void square() {
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
    ASSERT_EQ(run("TO 10,10"), kOk);
    ASSERT_EQ(run("TO 0,10"), kOk);
    ASSERT_EQ(run("TO 0,0"), kOk);
  }
  // The straight lines of a section numbered above `after`, in order.
  std::vector<const zgeomline*> linesafter(int after, zitemtree* section = nullptr) {
    // The pointers refer to geometry inside the items themselves, so they must not be used after a
    // command that deletes or rebuilds the section. Numbers without an item are skipped, and a
    // null section means the root.
    std::vector<const zgeomline*> out;
    if (section == nullptr) section = doc_.rootsection;
    for (int n = after + 1; n <= lastitemnum(section); ++n) {
      zitem* i = item(n, section);
      if (i != nullptr && i->type == ITEM_LINE) out.push_back(&asline(i)->geom);
    }
    return out;
  }
  // Passes a null node on as null, so nested lookups such as the HATANG section within TEXT can be
  // written in one expression.
  zitemtree* sub(zitemtree* node, const char* name) {
    return node != nullptr ? findsubsection(node, name) : nullptr;
  }
};

TEST_F(Hatching, PlainHatchLinesZigZagAfterTheHighestItem) {
  square();
  ASSERT_EQ(run("LOOPHATCH WIDTH 3"), kOk);
  auto lines = linesafter(400);
  ASSERT_EQ(lines.size(), 3u);
  // The first line lies one spacing above the lower edge, not on it. With a spacing of 3 in a
  // height of 10 that leaves 3, 6 and 9.
  const float ys[3] = {3, 6, 9};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(lines[k]->starty, ys[k], 1e-3);
    EXPECT_NEAR(std::fabs(lines[k]->endx - lines[k]->startx), 10.0f, 1e-3);
  }
  EXPECT_LT(lines[0]->startx, lines[0]->endx);
  EXPECT_GT(lines[1]->startx, lines[1]->endx);   // the middle one right to left
}

TEST_F(Hatching, HolesStayEmpty) {
  square();
  ASSERT_EQ(run("FROM 3,3 TO 3,7"), kOk);
  ASSERT_EQ(run("TO 7,7"), kOk);
  ASSERT_EQ(run("TO 7,3"), kOk);
  ASSERT_EQ(run("TO 3,3"), kOk);
  // The first command is the plain form, which adds its lines to the root section; it needs KEEP
  // because the second command uses the same eight items. The second builds a section, and
  // reference 50 becomes item number 5000.
  for (const char* cmd : {"LOOPHATCH 1..8 WIDTH 1 KEEP", "LOOPHATCH 1..8 WIDTH 1 ITEMREF (50)"}) {
    const int before = lastitemnum(doc_.rootsection);
    ASSERT_EQ(run(cmd), kOk) << cmd;
    zitemtree* hat = node(5000);
    auto lines = hat != nullptr ? linesafter(0, sub(hat, "IL")) : linesafter(before);
    // Rows 1, 2, 8 and 9 run through in one piece and rows 3 to 7 are split by the hole, so 4 + 5
    // × 2 = 14. The rows that lie on the hole's edges, 3 and 7, are split as well.
    EXPECT_EQ(lines.size(), 14u) << cmd;   // y 3 to 7 in two pieces each
    for (const zgeomline* g : lines) {
      const float mid = (g->startx + g->endx) / 2;
      EXPECT_FALSE(g->starty > 3.001f && g->starty < 6.999f && mid > 3.001f && mid < 6.999f) << cmd;
    }
  }
}

// An island in the notch of a U-shaped hole lies within the hole's extent
// but outside the hole: it stays a loop of its own and is not hatched over.
TEST_F(Hatching, IslandInTheNotchOfAHoleStaysEmpty) {
  // Four sides of the outer square, eight of the U-shaped hole and four of the island make the
  // sixteen items. The notch spans x 6 to 14 and is open at the top, and the island sits in it at
  // x 9 to 11, y 10 to 12.
  const char* path[] = {"FROM 0,0 TO 20,0", "TO 20,20", "TO 0,20", "TO 0,0",
                        "FROM 2,2 TO 18,2", "TO 18,18", "TO 14,18", "TO 14,6", "TO 6,6", "TO 6,18", "TO 2,18", "TO 2,2",
                        "FROM 9,10 TO 11,10", "TO 11,12", "TO 9,12", "TO 9,10"};
  for (const char* cmd : path) ASSERT_EQ(run(cmd), kOk) << cmd;
  ASSERT_EQ(run("LOOPHATCH 1..16 WIDTH 1 ITEMREF (50)"), kOk);
  auto lines = linesafter(0, sub(node(5000), "IL"));
  ASSERT_FALSE(lines.empty());
  // Without this flag the test would also pass if row 11, the one crossing the middle of the
  // island, had not been hatched at all.
  bool row11 = false;
  for (const zgeomline* g : lines) {
    if (std::fabs(g->starty - 11.0f) > 1e-3f) continue;
    row11 = true;
    const float lo = std::fmin(g->startx, g->endx), hi = std::fmax(g->startx, g->endx);
    EXPECT_FALSE(lo < 10.0f && hi > 10.0f) << lo << " .. " << hi;
  }
  EXPECT_TRUE(row11);
}

TEST_F(Hatching, AngleSpacingAndScale) {
  struct Case {
    const char* cmd;
    std::vector<float> positions;   // x for AT 90, else y
    bool vertical;
  };
  // Turned by 90 degrees, the lines are counted from the side at x 10, which gives 10 - 3 = 7,
  // then 4 and 1. A spacing of 0.01 is accepted without a message but lays no lines.
  const Case cases[] = {
      {"LOOPHATCH WIDTH 3 AT 90", {7, 4, 1}, true},
      {"LOOPHATCH WIDTH 0.01", {}, false},
      {"LOOPHATCH WIDTH 3 SCALE 2", {3, 6, 9}, false},   // plain mode ignores the scale
  };
  for (const Case& c : cases) {
    // Restarting the fixture gives each case an empty document, so the square is again items 100
    // to 400.
    TearDown();
    SetUp();
    square();
    ASSERT_EQ(run(c.cmd), kOk) << c.cmd;
    auto lines = linesafter(400);
    ASSERT_EQ(lines.size(), c.positions.size()) << c.cmd;
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_NEAR(c.vertical ? lines[k]->startx : lines[k]->starty, c.positions[k], 1e-3) << c.cmd;
  }
}

// The reference 12 gives both the item number 1200 and the name HAT12. FINISH 90 adds a second set
// of lines across the first, and DESC supplies the name that is read back at the end.
TEST_F(Hatching, SectionModeBuildsTheHatchSection) {
  square();
  ASSERT_EQ(run("LOOPHATCH 1..4 WIDTH 1.5 SCALE 2 FINISH 90 ITEMREF (12) DESC 'HN'"), kOk);
  zitemtree* hat = node(1200);
  ASSERT_NE(hat, nullptr);
  ASSERT_NE(hat->header, nullptr);
  EXPECT_EQ(std::string(hat->header->name, 5), "HAT12");
  EXPECT_EQ(hat->header->classcode, 903);
  // Without KEEP the boundary items leave the root section.
  EXPECT_EQ(item(100), nullptr);   // the boundary lives on only in OL
  zitemtree* ol = sub(hat, "OL");
  zitemtree* text = sub(hat, "TEXT");
  zitemtree* il = sub(hat, "IL");
  ASSERT_NE(ol, nullptr);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(il, nullptr);
  EXPECT_EQ(ol->firstnum, 100);
  EXPECT_EQ(text->firstnum, 200);
  EXPECT_EQ(il->firstnum, 300);
  EXPECT_NE(sub(text, "NAME"), nullptr);
  EXPECT_NE(sub(text, "HATANG"), nullptr);
  zitemtree* crs = sub(text, "CRSANG");
  ASSERT_NE(crs, nullptr);
  EXPECT_GT(crs->firstnum, sub(text, "HATANG")->firstnum);
  // Section mode multiplies: spacing 3, so three lines each way.
  auto lines = linesafter(0, il);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NEAR(lines[0]->starty, 3.0f, 1e-3);
  // The last line belongs to the crossing set: its ends must differ by the full height of 10,
  // whichever way it is drawn.
  EXPECT_NEAR(lines[5]->starty, lines[5]->endy - 10.0f * (lines[5]->endy > lines[5]->starty ? 1 : -1), 1e-3);

  // Reading the properties back from the finished section shows what the tree really stores. The
  // spacing comes back as 3, the product of width and scale, and not as the 1.5 that was typed.
  zhatchprops p;
  zenviron env{};
  initenviron(&doc_, hat, &env);
  ASSERT_EQ(gethatchprops(&env, &p), 1);
  EXPECT_NEAR(p.wid, 3.0f, 1e-3);
  EXPECT_EQ(p.crh, 1);
  EXPECT_NEAR(p.angc, 90.0f, 1e-3);
  EXPECT_EQ(p.htype, 0);
  EXPECT_EQ(p.nohat, 0);
  EXPECT_STREQ(p.name, "HN");
  EXPECT_EQ(p.cus, 0);
}

// The IL section is still made when there is nothing to lay, but it has no entries. Reading the
// hatch back then reports it as one without lines.
TEST_F(Hatching, WithoutWidthTheHatchHasNoAngleCarrierAndAnEmptyHatch) {
  square();
  ASSERT_EQ(run("LOOPHATCH 1..4 ITEMREF (12) KEEP"), kOk);
  zitemtree* hat = node(1200);
  ASSERT_NE(hat, nullptr);
  EXPECT_NE(item(100), nullptr);   // KEEP leaves the boundary
  EXPECT_EQ(sub(sub(hat, "TEXT"), "HATANG"), nullptr);
  zitemtree* il = sub(hat, "IL");
  ASSERT_NE(il, nullptr);
  EXPECT_EQ(il->left, nullptr);
  zhatchprops p;
  zenviron env{};
  initenviron(&doc_, hat, &env);
  ASSERT_EQ(gethatchprops(&env, &p), 1);
  EXPECT_EQ(p.nohat, 1);
}

TEST_F(Hatching, LongNamesKeepTheirFirst131Characters) {
  square();
  const std::string name(132, 'N');
  ASSERT_EQ(run("LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) DESC \"" + name + "\""), kOk);
  zhatchprops p;
  zenviron env{};
  initenviron(&doc_, node(1200), &env);
  ASSERT_EQ(gethatchprops(&env, &p), 1);
  EXPECT_EQ(std::string(p.name), name.substr(0, 131));
}

// The class code stays at 1000 when no colour is given, and the stroke number is stored in its own
// field. Compare the fill test, where a colour lifts the class code above 1000.
TEST_F(Hatching, StrokeWithoutColourWritesNoColour) {
  square();
  ASSERT_EQ(run("LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) KEEP STROKE 2"), kOk);
  zitemtree* hat = node(1200);
  ASSERT_NE(hat, nullptr);
  for (const char* name : {"IL", "OL"}) {
    zitemtree* n = sub(hat, name);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->header->classcode, 1000) << name;
    EXPECT_EQ(n->header->stroke, 2) << name;
  }
}

// A pattern file that cannot be found, a start point that lies in no loop and a gap that is too
// large each give their own code. The highest item number is checked last, because a refused
// command must not leave half a hatch behind.
TEST_F(Hatching, Failures) {
  square();
  EXPECT_EQ(run("LOOPHATCH WIDTH 3 INCLUDE 'NO_SUCH_PATTERN.QRD'"), "UIFWSP");
  EXPECT_EQ(run("LOOPHATCH WIDTH 3 KEEP FROM 50,50"), "UINPTH");
  EXPECT_EQ(run("LOOPHATCH WIDTH 3 GAP 2000000"), "UILSIZ");
  EXPECT_EQ(lastitemnum(doc_.rootsection), 400);
}

TEST_F(Hatching, FillAndItsRemovalOnUpdate) {
  square();
  ASSERT_EQ(run("LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) FCMYK 0,100,100,0"), kOk);
  zitemtree* hat = node(1200);
  ASSERT_NE(hat, nullptr);
  zitemtree* gfx = sub(hat, "GFX");
  ASSERT_NE(gfx, nullptr);
  // The fill gets number 40 so that it comes before the outline, which starts at 100.
  EXPECT_EQ(gfx->firstnum, 40);
  zitemtree* fill = sub(gfx, "FILL");
  ASSERT_NE(fill, nullptr);
  EXPECT_GT(fill->header->classcode, 1000);
  EXPECT_EQ(fill->header->stroke, 10);
  // Rebuilt at another angle without FCMYK: the fill goes, the lines turn.
  ASSERT_EQ(run("LOOPHATCH 12 UPDATE WIDTH 3 AT 90"), kOk);
  // The update rebuilds the section, so every node below it has to be looked up again before use.
  hat = node(1200);
  gfx = sub(hat, "GFX");
  // Either outcome is accepted: the GFX section may be gone, or it may remain without a fill.
  EXPECT_TRUE(gfx == nullptr || sub(gfx, "FILL") == nullptr);
  auto lines = linesafter(0, sub(hat, "IL"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[0]->startx, 7.0f, 1e-3);
  // A bad value of a keyword read late is reported; the rebuild goes on.
  EXPECT_EQ(run("LOOPHATCH 12 UPDATE WIDTH 2 OFFSET 2000000"), "UILSIZ");
  EXPECT_EQ(linesafter(0, sub(node(1200), "IL")).size(), 4u);
}

TEST_F(Hatching, GroupFormKeepsOutlineAndLinesOnly) {
  square();
  ASSERT_EQ(run("LOOPHATCH 1..4 GROUP WIDTH 3 ITEMREF (12)"), kOk);
  zitemtree* hat = node(1200);
  ASSERT_NE(hat, nullptr);
  EXPECT_EQ(hat->header->classcode, 903);
  ASSERT_NE(sub(hat, "OL"), nullptr);
  EXPECT_EQ(sub(hat, "OL")->firstnum, 100);
  ASSERT_NE(sub(hat, "IL"), nullptr);
  // With no TEXT section in between, the hatch lines move up to 200, where the full form puts them
  // at 300.
  EXPECT_EQ(sub(hat, "IL")->firstnum, 200);
  EXPECT_EQ(sub(hat, "TEXT"), nullptr);
  EXPECT_EQ(linesafter(0, sub(hat, "IL")).size(), 3u);
  EXPECT_EQ(item(100), nullptr);
}

TEST_F(Hatching, BuiltFromTheDefaultsAndReadBack) {
  square();
  zhatchprops p;
  iinithatchpropdefaults_impl(&p);
  // The section is set up by hand here, as makehatchfromprops expects an existing node: it must be
  // linked under its parent, carry the class code and have its ancestors updated before it is
  // filled.
  zitemtree* hat = newtreenode();
  addsectionnode(hat, "HAT", 1200, doc_.rootsection);
  hat->header->classcode = 903;
  hat->header->parentnode = doc_.rootsection;
  updateancestors(hat);
  zitem* boundary = nullptr;
  // Copies are handed over, so the square in the root section stays as it is. The list still
  // belongs to the test after the call and is freed here.
  for (int n : {100, 200, 300, 400}) appenditem(&boundary, icopyitem_impl(item(n)));
  ASSERT_EQ(makehatchfromprops(&p, boundary, 1.0f, 0.254f, hat, nullptr, 1.0f), 1);
  idelitemlist_impl(&boundary);
  zitemtree* gfx = sub(hat, "GFX");
  ASSERT_NE(gfx, nullptr);
  EXPECT_EQ(gfx->firstnum, 40);
  EXPECT_EQ(gfx->left, nullptr);
  // The numbers go up in steps of 100 from the GFX section at 40. TEXT comes before OL here,
  // whereas the command form puts OL first.
  EXPECT_EQ(sub(hat, "TEXT")->firstnum, 140);
  EXPECT_NE(sub(sub(hat, "TEXT"), "HATANG"), nullptr);
  EXPECT_EQ(sub(hat, "OL")->firstnum, 240);
  EXPECT_EQ(sub(hat, "IL")->firstnum, 340);
  // The default spacing is 0, so no lines are laid and the record reads back as a hatch without
  // lines, with its outline shown.
  EXPECT_EQ(sub(hat, "IL")->left, nullptr);
  zhatchprops back;
  zenviron env{};
  initenviron(&doc_, hat, &env);
  ASSERT_EQ(gethatchprops(&env, &back), 1);
  EXPECT_EQ(back.nohat, 1);
  EXPECT_EQ(back.outl, 1);
  // A hatch section holding neither IL nor OL reads as a graphic stroke.
  zitemtree* bare = newtreenode();
  addsectionnode(bare, "HAT", 1300, doc_.rootsection);
  bare->header->parentnode = doc_.rootsection;
  updateancestors(bare);
  initenviron(&doc_, bare, &env);
  ASSERT_EQ(gethatchprops(&env, &back), 1);
  EXPECT_EQ(back.htype, 1);
}

TEST_F(Hatching, SpecialRulesOfARecordHatchAreDrawnOut) {
  // A perforation: cuts of 1 with gaps of 1.
  deftypesrecord(&doc_);
  // The rule type has to be complete in the document's variables before a hatch uses it. Code 41
  // is what the boundary items are given below, and the type count tells how many records there
  // are.
  definevarbyname(&doc_, "TYPES.TP1.");
  for (const auto& [member, value] : {std::pair<const char*, float>{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1},
                                      {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}) {
    char path[64];
    std::snprintf(path, sizeof path, "TYPES.TP1.%s", member);
    setrealvarbyname(&doc_, path, value);
  }
  settextvarbyname(&doc_, "TYPES.TP1.NAME$", "Perf");
  setrealvarbyname(&doc_, "TYPES.NTYPE", 1);
  clearmsg();
  square();
  zitem* boundary = nullptr;
  for (int n : {100, 200, 300, 400}) {
    zitem* c = icopyitem_impl(item(n));
    asline(c)->typecode = 41;
    appenditem(&boundary, c);
  }
  zhatchprops p;
  iinithatchpropdefaults_impl(&p);
  // A spacing of 3 gives three hatch lines, each 10 long.
  p.wid = 3;
  struct Case {
    bool withenv;
    int outl;
    size_t olitems, ilitems;
    // Without an environment the rule stays undivided: four sides and three lines, all with code
    // 41. With one, each piece becomes a line of rule type 1, so 4 × 5 = 20 and 3 × 5 = 15. When
    // the outline is not shown its four sides stay whole with code 99, and the hatch lines are
    // still drawn out.
    int olcode, ilcode;
  };
  // Drawn out: each side and each hatch line of 10 in five cuts.
  for (const Case& c : {Case{false, 1, 4, 3, 41, 41}, Case{true, 1, 20, 15, 1, 1}, Case{true, 0, 4, 15, 99, 1}}) {
    SCOPED_TRACE(c.withenv * 10 + c.outl);
    zitemtree* hat = newtreenode();
    addsectionnode(hat, "HAT", 1200, doc_.rootsection);
    hat->header->classcode = 903;
    hat->header->parentnode = doc_.rootsection;
    updateancestors(hat);
    p.outl = c.outl;
    zenviron env{};
    initenviron(&doc_, doc_.rootsection, &env);
    ASSERT_EQ(makehatchfromprops(&p, boundary, 1.0f, 0.254f, hat, c.withenv ? &env : nullptr, 1.0f), 1);
    EXPECT_TRUE(msgok());
    auto ol = linesafter(0, sub(hat, "OL"));
    auto il = linesafter(0, sub(hat, "IL"));
    ASSERT_EQ(ol.size(), c.olitems);
    ASSERT_EQ(il.size(), c.ilitems);
    // Goes through every item and not just the straight lines, so an item of another kind with the
    // wrong code would be noticed too.
    for (int n = 0; n <= lastitemnum(sub(hat, "IL")); ++n) {
      if (zitem* i = item(n, sub(hat, "IL")); i != nullptr) {
        EXPECT_EQ(ashdr(i)->typecode, c.ilcode);
      }
    }
    for (int n = 0; n <= lastitemnum(sub(hat, "OL")); ++n) {
      if (zitem* i = item(n, sub(hat, "OL")); i != nullptr) {
        EXPECT_EQ(ashdr(i)->typecode, c.olcode);
      }
    }
    for (const zgeomline* g : il) EXPECT_LE(std::fabs(g->endx - g->startx), c.withenv ? 1.001f : 10.001f);
    zitemtree* slot = hat;
    // The section has to leave the tree before it is deleted, and the next case builds its own
    // section under the same number 1200.
    unlinktreenode(slot);
    ideletetree_impl(&slot);
  }
  idelitemlist_impl(&boundary);
}

TEST_F(Hatching, PatternTilesAreCutToTheOutline) {
  // A 2 x 2 tile framed by rule type 0 holding one small square.
  zdoc_tag pat{};
  // The tile is drawn in a document of its own and saved, because INCLUDE reads the pattern from a
  // file.
  iinitdoc_impl(&pat);
  newemptydoc(&pat, "");
  int number = 100;
  for (zitem* list : {makerectitems(0, 0, 2, 2, 0), makerectitems(0.5f, 0.5f, 1.5f, 1.5f, 1)}) {
    while (list != nullptr) {
      // The next item is noted before the link is cut: each item is added to the tree on its own
      // and must not drag the rest of the list along.
      zitem* next = list->next;
      list->next = nullptr;
      ashdr(list)->itemnum = static_cast<uint16_t>(number);
      number += 100;
      additemnode(&pat, list, pat.rootsection, nullptr);
      list = next;
    }
  }
  // The process number in the name keeps test processes running at the same time from overwriting
  // each other's pattern.
  const std::string file = "hatch_pattern_" + std::to_string(getpid()) + ".QRD";
  ASSERT_EQ(savedesignfile(&pat, file.c_str(), 0), 1);
  freedoc(&pat);
  // Working on a second document may have changed the current one, so the fixture's document and
  // view are made current again before a command is run.
  setcurdoc(&doc_);
  setcurview(&view_);
  resetdocworksection(&doc_, &view_);
  square();
  ASSERT_EQ(run("LOOPHATCH 1..4 WIDTH 1 ITEMREF (12) INCLUDE \"" + file + "\""), kOk);
  std::remove(file.c_str());
  ASSERT_NE(node(1200), nullptr);
  ASSERT_NE(sub(node(1200), "IL"), nullptr);
  zitemtree* hatl = sub(sub(node(1200), "IL"), "HATL");
  ASSERT_NE(hatl, nullptr);
  // 5 x 5 tiles of 2 fit the square; the frames are not laid.
  int lines = 0;
  for (int n = 1; n <= lastitemnum(hatl); ++n) {
    zitem* i = item(n, hatl);
    if (i == nullptr) continue;
    ++lines;
    EXPECT_NE(asline(i)->typecode, 0);
  }
  // Each tile contributes the four sides of its small square, so 25 × 4 = 100. Any frame side that
  // was laid would raise the count and also show up as rule type 0.
  EXPECT_EQ(lines, 5 * 5 * 4);
  zhatchprops p;
  zenviron env{};
  initenviron(&doc_, node(1200), &env);
  ASSERT_EQ(gethatchprops(&env, &p), 1);
  EXPECT_EQ(p.popt, 1);
  EXPECT_EQ(p.nohat, 0);
}

TEST_F(Hatching, PatternNamedBareIsFoundInALibraryFolder) {
  char tmpl[] = "/tmp/hatchlibXXXXXX";
  // The call replaces the six X characters in place, so the array holds the real folder name
  // afterwards.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  zdoc_tag pat{};
  iinitdoc_impl(&pat);
  newemptydoc(&pat, "");
  int number = 100;
  for (zitem* list = makerectitems(0.5f, 0.5f, 1.5f, 1.5f, 1); list != nullptr;) {
    zitem* next = list->next;
    list->next = nullptr;
    ashdr(list)->itemnum = static_cast<uint16_t>(number);
    number += 100;
    additemnode(&pat, list, pat.rootsection, nullptr);
    list = next;
  }
  ASSERT_EQ(savedesignfile(&pat, (dir + "/LIBPAT.QRD").c_str(), 0), 1);
  freedoc(&pat);
  setcurdoc(&doc_);
  setcurview(&view_);
  resetdocworksection(&doc_, &view_);
  // The search list is shared by the whole program, so the list in force is set aside and put back
  // before the test ends.
  zsearchentry* saved = getsearchlist();
  setsearchlist(nullptr);
  zsearchentry* list = nullptr;
  // The folder is entered in the program's own path form and must end with a backslash.
  addsearchentry((qb::fromsyspath(dir) + "\\").c_str(), "", kSearchSkip, &list, false);
  setsearchlist(list);
  square();
  // Not in the current folder, but in the library: the pattern is laid.
  const std::string code = run("LOOPHATCH 1..4 WIDTH 1 ITEMREF (12) KEEP INCLUDE 'LIBPAT.QRD'");
  // A path whose folder does not hold it is looked up by its bare name.
  const std::string elsewhere = run("LOOPHATCH 1..4 WIDTH 1 ITEMREF (13) KEEP INCLUDE '/no/such/dir/LIBPAT.QRD'");
  const std::string missing = run("LOOPHATCH 1..4 WIDTH 1 ITEMREF (14) KEEP INCLUDE 'NOT_THERE.QRD'");
  // The results are kept in strings and checked after the old list is back and the folder is
  // deleted, so a failing check leaves nothing behind for later tests.
  list = getsearchlist();
  setsearchlist(saved);
  iclearsearch_impl(&list);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(code, kOk);
  EXPECT_EQ(elsewhere, kOk);
  EXPECT_EQ(missing, "UIFWSP");
  ASSERT_NE(node(1200), nullptr);
  zitemtree* hatl = sub(sub(node(1200), "IL"), "HATL");
  ASSERT_NE(hatl, nullptr);
  EXPECT_GT(lastitemnum(hatl), 0);
}

TEST_F(Hatching, OffsetsOfTheBoundary) {
  struct Case {
    const char* cmd;
    bool foldside;            // the side at x 10 is a crease
    float x0, x1, y0, y1;     // extent of the outline kept
    std::vector<float> ys;    // hatch lines
  };
  // An inset of 1 leaves 1 to 9, and the lines are counted from the new lower edge: 1 + 3 = 4,
  // then 7. An offset of -1 grows the outline to -1 to 11, which gives 2, 5 and 8. OFFSET2 applies
  // to the crease, so 2 moves the right side to 8; when no side is a crease it has no effect.
  const Case cases[] = {
      {"LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) OFFSET 1", false, 1, 9, 1, 9, {4, 7}},
      {"LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) OFFSET -1", false, -1, 11, -1, 11, {2, 5, 8}},
      // Equal insets, and cut and crease inset apart.
      {"LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) OFFSET 1 OFFSET2 1", true, 1, 9, 1, 9, {4, 7}},
      {"LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) OFFSET 1 OFFSET2 2", true, 1, 8, 1, 9, {4, 7}},
      {"LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) OFFSET 1 OFFSET2 2", false, 1, 9, 1, 9, {4, 7}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    square();
    if (c.foldside) asline(item(200))->typecode = 2;
    ASSERT_EQ(run(c.cmd), kOk) << c.cmd;
    zitemtree* hat = node(1200);
    ASSERT_NE(hat, nullptr) << c.cmd;
    auto ol = linesafter(0, sub(hat, "OL"));
    ASSERT_FALSE(ol.empty()) << c.cmd;
    // The extent starts inside out, with each minimum above and each maximum below any real
    // coordinate, so the first line sets all four.
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    for (const zgeomline* l : ol) {
      const zgeomline& g = *l;
      e.xmin = std::fmin(e.xmin, std::fmin(g.startx, g.endx));
      e.xmax = std::fmax(e.xmax, std::fmax(g.startx, g.endx));
      e.ymin = std::fmin(e.ymin, std::fmin(g.starty, g.endy));
      e.ymax = std::fmax(e.ymax, std::fmax(g.starty, g.endy));
    }
    EXPECT_NEAR(e.xmin, c.x0, 1e-3) << c.cmd;
    EXPECT_NEAR(e.xmax, c.x1, 1e-3) << c.cmd;
    EXPECT_NEAR(e.ymin, c.y0, 1e-3) << c.cmd;
    EXPECT_NEAR(e.ymax, c.y1, 1e-3) << c.cmd;
    auto lines = linesafter(0, sub(hat, "IL"));
    ASSERT_EQ(lines.size(), c.ys.size()) << c.cmd;
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_NEAR(lines[k]->starty, c.ys[k], 1e-3) << c.cmd;
      EXPECT_NEAR(std::fabs(lines[k]->endx - lines[k]->startx), c.x1 - c.x0, 1e-3) << c.cmd;
    }
    EXPECT_EQ(item(100), nullptr) << c.cmd;
  }
  // An inset that leaves nothing builds nothing and keeps the boundary.
  TearDown();
  SetUp();
  square();
  // Six from each side is more than half of the width of 10, so the outline vanishes. The boundary
  // must survive even though KEEP is not given.
  EXPECT_EQ(run("LOOPHATCH 1..4 WIDTH 3 ITEMREF (12) OFFSET 6"), "UIKNON");
  EXPECT_EQ(node(1200), nullptr);
  EXPECT_NE(item(100), nullptr);
}

TEST_F(Hatching, LoopAroundAPoint) {
  square();
  ASSERT_EQ(run("FROM 20,0 TO 30,0"), kOk);   // an open line elsewhere
  ASSERT_EQ(run("LOOPHATCH WIDTH 3 KEEP FROM 5,5"), kOk);
  // The open line is item 500, so the hatch lines are numbered above it. It is not part of the
  // loop around 5,5 and adds no lines.
  EXPECT_EQ(linesafter(500).size(), 3u);
  EXPECT_NE(item(100), nullptr);
}

TEST(HatchFilter, RangeTexts) {
  bool types[273];
  // The gaps cover single types, a pair and a longer run, and the last range reaches the end of
  // the array, so it has to be closed without a cleared entry after it.
  for (int t = 0; t <= 272; ++t) types[t] = !(t == 17 || t == 23 || t == 24 || (t >= 31 && t <= 34) || t == 215);
  char text[256];
  formatrangeset(types, 273, text, sizeof text);
  EXPECT_STREQ(text, " 0..16  18..22  25..30  35..214  216..272");
  // A single type is still written as a range with equal ends.
  bool one[3] = {false, true, false};
  formatrangeset(one, 3, text, sizeof text);
  EXPECT_STREQ(text, " 1..1");
}

TEST(HatchProps, RoundedAnglesAndDefaults) {
  // The input is in radians and the result in degrees. A line has no direction, so -30 comes back
  // as 150, half a turn further on. Tiny angles must give exactly 0, not just a value near it.
  EXPECT_NEAR(roundhatchangle(-30.0f * 0.01745329f), 150.0f, 1e-3);
  EXPECT_NEAR(roundhatchangle(44.996f * 0.01745329f), 45.0f, 1e-3);
  EXPECT_EQ(roundhatchangle(0.00001f), 0.0f);
  zhatchprops p;
  iinithatchpropdefaults_impl(&p);
  EXPECT_EQ(p.sca, 1.0f);
  EXPECT_EQ(p.outl, 1);
  EXPECT_EQ(p.cus, 1);
  EXPECT_EQ(p.layc, 5);
  EXPECT_EQ(p.wid, 0.0f);
}

TEST(HatchProps, PatternGridIsCappedRowsFirst) {
  unsigned nc = 100, nr = 100;
  patterngrid(10, &nc, &nr);
  // A grid that is too large gives up rows first and keeps its columns: 100 by 100 becomes 100
  // columns by 89 rows. A single tile passes unchanged.
  EXPECT_EQ(nr, 89u);
  EXPECT_EQ(nc, 100u);
  nc = 1;
  nr = 1;
  patterngrid(10, &nc, &nr);
  EXPECT_EQ(nc, 1u);
  EXPECT_EQ(nr, 1u);
}

// Which differences make two hatch records different: what the records'
// own switches leave out does not count, nor the placement options unless
// asked for.
TEST(HatchRecords, SameHatchComparesWhatTheSwitchesMakeRelevant) {
  zhatchprops base;
  iinithatchpropdefaults_impl(&base);
  base.wid = 3.175f;
  base.angl = 45.0f;
  std::snprintf(base.name, sizeof base.name, "Diagonal");
  std::snprintf(base.ltype, sizeof base.ltype, "84");
  struct Case {
    const char* what;
    void (*change)(zhatchprops&);
    int options;
    int same;
  };
  // Each case changes one field of a copy of the base record. Spacing has a tolerance that lets
  // 0.004 pass but not 0.01, and -315 equals 45 after a full turn. Options of 1 bring in the
  // placement fields, where an offset value still does not count while both records have offsets
  // switched off.
  const Case cases[] = {
      {"name in another case", [](zhatchprops& r) { std::snprintf(r.name, sizeof r.name, "DIAGONAL"); }, 0, 1},
      {"another name", [](zhatchprops& r) { std::snprintf(r.name, sizeof r.name, "Cross"); }, 0, 0},
      {"spacing by 0.004", [](zhatchprops& r) { r.wid += 0.004f; }, 0, 1},
      {"spacing by 0.01", [](zhatchprops& r) { r.wid += 0.01f; }, 0, 0},
      {"angle -315 for 45", [](zhatchprops& r) { r.angl = -315.0f; }, 0, 1},
      {"outline not shown", [](zhatchprops& r) { r.outl = 0; }, 0, 0},
      {"spacing of a solid", [](zhatchprops& r) { r.nohat = 1; }, 0, 0},
      {"stroke colour of rule lines", [](zhatchprops& r) { r.cmyk[0] = 50; }, 0, 1},
      {"pointage", [](zhatchprops& r) { r.poi = 2; }, 0, 0},
      {"fill colour without a fill", [](zhatchprops& r) { r.fcmyk[1] = 20; }, 0, 1},
      {"layer options unasked", [](zhatchprops& r) { r.layu = 1; }, 0, 1},
      {"layer options asked", [](zhatchprops& r) { r.layu = 1; }, 1, 0},
      {"offsets asked, both off", [](zhatchprops& r) { r.off1 = 2.0f; }, 1, 1},
  };
  for (const Case& c : cases) {
    zhatchprops other = base;
    c.change(other);
    EXPECT_EQ(isamehatchpropdefaults_impl(&base, &other, c.options), c.same) << c.what;
  }
  zhatchprops a = base, b = base;
  a.nohat = b.nohat = 1;
  b.wid = 9.0f;
  b.angl = 10.0f;
  EXPECT_EQ(isamehatchpropdefaults_impl(&a, &b, 0), 1) << "a solid has no spacing or angle";
  a = base, b = base;
  a.htype = b.htype = 1;
  b.swid = 0.5f;
  EXPECT_EQ(isamehatchpropdefaults_impl(&a, &b, 0), 0) << "stroke width";
  // Each difference is put back before the next field is changed, so a result can be traced to one
  // field. For strokes the width, join and end cap count, while the pointage does not.
  b.swid = a.swid;
  b.poi = 7;
  EXPECT_EQ(isamehatchpropdefaults_impl(&a, &b, 0), 1) << "pointage of a stroke";
  b.join = 1;
  EXPECT_EQ(isamehatchpropdefaults_impl(&a, &b, 0), 0) << "join of a stroke";
  b.join = a.join;
  b.ecap = 2;
  EXPECT_EQ(isamehatchpropdefaults_impl(&a, &b, 0), 0) << "end cap of a stroke";
  // A missing second record counts as different.
  EXPECT_EQ(isamehatchpropdefaults_impl(&a, nullptr, 0), 0);
}

}  // namespace
