// OFFLINES and the drag offset queries over small chains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/cmds/offlines.h"
#include "core/geom/projections.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/selitems.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Draws short chains of lines, copies them at an offset with the OFFLINES statement, and asks the
// drag queries for the same copies without changing the design. The statement's results are looked
// up as sections by name, such as OFF9 for ITEMREF (9). The queries take a selection built here
// from a section path and stored numbers, and both that selection and the lists they return are
// freed by the test.
constexpr const char* kOk = "      ";

class OffLines : public CmdTest {
 protected:
  void lines(std::initializer_list<const char*> texts) {
    for (const char* t : texts) ASSERT_EQ(run(t), kOk) << t;
  }
  // The rectangle (0,0)-(20,10) as items 1..4.
  void rectangle() { lines({"FROM 0,0 TO 20,0", "TO 20,10", "TO 0,10", "TO 0,0"}); }
  // Finds a section by its path from the root, null if there is none. A failed search leaves a
  // message behind, so the outcome is read first and the message then cleared, or later checks
  // would see it.
  zitemtree* section(const char* path) {
    zenviron root{};
    initenviron(&doc_, doc_.rootsection, &root);
    zenviron env{};
    findsectionbyname(path, static_cast<int>(std::strlen(path)), &root, &env);
    const bool ok = msgok();
    clearmsg();
    return ok ? env.node : nullptr;
  }
  int count(zitemtree* s) {
    int n = 0;
    // A number above 30000 means that no item is left. The search goes on from k + 1, since k
    // itself would find the same item again.
    for (int k = nextitemnum(s, 0, nullptr); k <= 30000; k = nextitemnum(s, k + 1, nullptr)) ++n;
    return n;
  }
  // Selects the stored numbers from..to of a section; an empty path means the root. The caller
  // frees the selection.
  zselitemref* select(const char* path, int from, int to) {
    zitemtree* s = path[0] != '\0' ? section(path) : doc_.rootsection;
    zenviron env{};
    initenviron(&doc_, s, &env);
    return makeselitemrefrange(&env, from, to);
  }
  // Measures line ends only, which is exact for the straight lines used here but would miss the
  // bulge of an arc. An empty list gives xmin above xmax.
  static zsize_tag extentof(const zitem* list) {
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      for (float x : {g.startx, g.endx}) e.xmin = std::fmin(e.xmin, x), e.xmax = std::fmax(e.xmax, x);
      for (float y : {g.starty, g.endy}) e.ymin = std::fmin(e.ymin, y), e.ymax = std::fmax(e.ymax, y);
    }
    return e;
  }
};

TEST_F(OffLines, PlainCopyReplacesTheSourcesUnlessKept) {
  lines({"FROM 0,0 TO 10,0", "TO 10,10"});
  // CP keeps the source lines. Without an OFFSET the copy lies on its sources.
  ASSERT_EQ(run("OFFLINES 1..2 ITEMREF (9) CP"), kOk);
  zitemtree* off = section("OFF9");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->header->classcode, 0);
  EXPECT_EQ(count(off), 2);
  EXPECT_NE(item(100), nullptr);
  // A refused place loses nothing.
  EXPECT_EQ(run("OFFLINES 1..2 ITEMREF (9)"), "UILEXT");
  EXPECT_NE(item(100), nullptr);
  EXPECT_NE(item(200), nullptr);
  ASSERT_EQ(run("OFFLINES 1..2 ITEMREF (8)"), kOk);
  EXPECT_NE(section("OFF8"), nullptr);
  EXPECT_EQ(item(100), nullptr);
  EXPECT_EQ(item(200), nullptr);
}

// Placed by ITEm inside the range of its sources, the new section is the one
// kept, whatever other offset sections the design holds.
TEST_F(OffLines, SectionPlacedByItemSurvivesItsSourcesRange) {
  lines({"FROM 0,0 TO 10,0", "TO 10,10"});
  ASSERT_EQ(run("OFFLINES 1..2 ITEMREF (50) CP"), kOk);
  ASSERT_NE(section("OFF50"), nullptr);
  // Sources 1..4 cover the stored numbers 100 to 400 and the new section goes to 300, so removing
  // the whole range afterwards would take the result with it.
  ASSERT_EQ(run("OFFLINES 1..4 ITEM 3"), kOk);
  zitemtree* off = section("OFF3");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(count(off), 2);
  EXPECT_EQ(item(100), nullptr);
  EXPECT_EQ(item(200), nullptr);
  EXPECT_NE(section("OFF50"), nullptr);
}

TEST_F(OffLines, NotOneChainChangesNothing) {
  lines({"FROM 0,0 TO 10,0", "FROM 0,5 TO 10,5"});
  // Two separate lines are no chain: the statement ends without an error code but makes nothing,
  // whereas an offset beyond the limit is refused with one.
  EXPECT_EQ(run("OFFLINES 1..2 ITEMREF (9) OFFSET 1"), kOk);
  EXPECT_EQ(section("OFF9"), nullptr);
  EXPECT_NE(item(100), nullptr);
  EXPECT_EQ(run("OFFLINES 1..2 ITEMREF (9) OFFSET 2000000"), "UILSIZ");
  zselitemref* sel = select("", 100, 200);
  float off = 0.0f;
  // For the same selection the offset query gives -1 and the drag copy null; a null selection
  // gives 0.
  EXPECT_EQ(igetDragOffset_impl(sel, nullptr, &off, nullptr), -1);
  EXPECT_EQ(idragOffLines_impl(sel, 2.0f, 0), nullptr);
  idelselitemlst_impl(&sel);
  EXPECT_EQ(igetDragOffset_impl(nullptr, nullptr, &off, nullptr), 0);
}

TEST_F(OffLines, ClosedOutlineGrowsOrShrinksBySign) {
  rectangle();
  zselitemref* sel = select("", 100, 400);
  zitem* a = idragOffLines_impl(sel, 2.0f, 0);
  zitem* b = idragOffLines_impl(sel, -2.0f, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const zsize_tag ea = extentof(a), eb = extentof(b);
  const float wa = ea.xmax - ea.xmin, wb = eb.xmax - eb.xmin;
  // The outline is 20 wide, so an offset of 2 gives 20 + 4 = 24 or 20 - 4 = 16. Which sign grows
  // it is left open, hence the larger and the smaller of the two.
  EXPECT_NEAR(std::fmax(wa, wb), 24.0f, 1e-3f);
  EXPECT_NEAR(std::fmin(wa, wb), 16.0f, 1e-3f);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);

  // The pointer stands for the offset whose copy runs through it, on either
  // side of the outline; the reference names the nearest item.
  for (zcoord_tag p : {zcoord_tag{10.0f, -3.0f}, zcoord_tag{10.0f, 3.0f}}) {
    float off = 0.0f;
    char text[4096];
    ASSERT_EQ(igetDragOffset_impl(sel, &p, &off, text), 1);
    // Both pointers are 3 from the bottom line, one outside and one inside. The sign is proved by
    // the copy made from it, which must pass through the pointer.
    EXPECT_NEAR(std::fabs(off), 3.0f, 1e-3f);
    zitem* c = idragOffLines_impl(sel, off, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_LT(idistfromlines_impl(p, c), 1e-3f);
    idelitemlist_impl(&c);
    // Item 1 in the root: the path is empty and the stored number 100 is written as 1.00.
    EXPECT_STREQ(text, "(,1.00)");
  }
  idelselitemlst_impl(&sel);
}

TEST_F(OffLines, ItemsOnTwoOverlaysAreRefused) {
  lines({"NEW S", "FROM 0,0 TO 10,0", "NEW O2", "FROM 10,0 TO 10,10", "OLD :"});
  // The two lines meet at (10,0) and would form a chain in one section, so -2 comes from the
  // differing sections and not from a gap.
  zselitemref* sel = select(":S", 0, 30000);
  appendselitemref(select(":O2", 0, 30000), &sel);
  float off = 0.0f;
  EXPECT_EQ(igetDragOffset_impl(sel, nullptr, &off, nullptr), -2);
  idelselitemlst_impl(&sel);
}

}  // namespace
