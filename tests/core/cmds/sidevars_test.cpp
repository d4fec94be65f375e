/*
 * Checks how a document's grain, side and die side are read from its variables, how a base section
 * replaces the working section, and what the COMPPLOT command leaves in the view. The variable
 * tests set a value and read it back through the getters, which reduce it to a whole grain or a
 * sign. The COMPPLOT test puts numbered items into the working section, runs command lines on them
 * and inspects the list and the number pair kept in view_.
 */
#include <cmath>
#include <cstring>

#include "core/cmds/sidevars.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/model/textitems.h"
#include "core/ws/loglayers.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class SideVars : public CmdTest {
 protected:
  void put(zitem* item, int number) {
    // Numbers are stored in hundreds: item 100 is the one a command line calls 1.
    ashdr(item)->itemnum = static_cast<uint16_t>(number);
    zitemtree* r = nullptr;
    additemnode(&doc_, item, doc_.workenv.node, &r);
  }
};

TEST_F(SideVars, GrainRoundsAndDefaultsToOne) {
  EXPECT_EQ(iGetDesGrain_impl(&doc_), 1);
  EXPECT_EQ(iIsGrainVarDef_impl(&doc_), 0);
  struct {
    float value;
    int grain;
  } cases[] = {{1.4f, 1}, {1.6f, 2}, {0.0f, 2}, {2.0f, 2}, {1.0f, 1}};
  // The rows share one document and run in order. The 0 row expects 2, not the default 1, and
  // follows a row that already gave 2.
  for (const auto& c : cases) {
    ASSERT_EQ(iSetDesGrain_impl(&doc_, c.value), 1);
    EXPECT_EQ(iGetDesGrain_impl(&doc_), c.grain) << c.value;
  }
  EXPECT_NE(iIsGrainVarDef_impl(&doc_), 0);
  EXPECT_STREQ(iGetGrainVarName_impl(), "GRAIN");
  EXPECT_TRUE(msgok());
}

TEST_F(SideVars, SideAndDieSideBySign) {
  EXPECT_EQ(iGetDesSide_impl(&doc_), 1);
  EXPECT_EQ(iIsSideVarDef_impl(&doc_), 0);
  // Zero counts as the positive side, the same as an undefined variable.
  ASSERT_EQ(setrealvarbyname(&doc_, "SIDE", 0.0f), 1);
  EXPECT_EQ(iGetDesSide_impl(&doc_), 1);
  ASSERT_EQ(setrealvarbyname(&doc_, "SIDE", -1.0f), 1);
  EXPECT_EQ(iGetDesSide_impl(&doc_), -1);
  EXPECT_NE(iIsSideVarDef_impl(&doc_), 0);
  // SIDE is -1 by now, yet the die side still reads 1, so the two are independent.
  EXPECT_EQ(iGetDieSide_impl(&doc_), 1);
  // Only the sign is kept: -2 reads back as -1.
  ASSERT_EQ(iSetDieSide_impl(&doc_, -2.0f), 1);
  EXPECT_EQ(iGetDieSide_impl(&doc_), -1);
  EXPECT_NE(iIsDSideVarDef_impl(&doc_), 0);
  EXPECT_STREQ(iGetSideVarName_impl(), "SIDE");
  EXPECT_STREQ(iGetDSideVarName_impl(), "DSIDE");
}

TEST_F(SideVars, BaseSectionsDoNotStack) {
  zitemtree* own = doc_.workenv.node;
  zitemtree* a = addlayersection(own, "A", 500, 0);
  zitemtree* b = addlayersection(own, "B", 600, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(iSetBaseSection_impl(&doc_, "A"), 1);
  EXPECT_EQ(doc_.workenv.node, a);
  // "B" is found from the document's own environment, not from inside A.
  EXPECT_EQ(iSetBaseSection_impl(&doc_, "B"), 1);
  EXPECT_EQ(doc_.workenv.node, b);
  // An unresolved path leaves the own environment and no message.
  EXPECT_EQ(iSetBaseSection_impl(&doc_, "NOSUCH"), 0);
  EXPECT_TRUE(msgok());
  // The failed call drops B as well, so the node is the document's own and not the last base that
  // worked.
  EXPECT_EQ(doc_.workenv.node, own);
  // Set a base again first, so that the null path has something to undo.
  EXPECT_EQ(iSetBaseSection_impl(&doc_, "A"), 1);
  EXPECT_EQ(iSetBaseSection_impl(&doc_, nullptr), 1);
  EXPECT_EQ(doc_.workenv.node, own);
  EXPECT_EQ(doc_.hasbaseenv, 0);
}

int countlist(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST_F(SideVars, CompplotCopiesLinesAndBeziersTransformed) {
  put(newlinexy(0, 0, 10, 0), 100);
  zitem* text = nullptr;
  newtextitem(nullptr, 0, 1, "X", 1, {5, 5}, ztextsas{2.5f, 0, 0}, 20, &text);
  // The text lies inside the range 1..3 but is not copied, which is why three items give a list of
  // two.
  put(text, 200);
  zitem* bezier = nullptr;
  allocitem(&bezier, ITEM_BEZIER);
  for (int i = 0; i < 4; ++i) asbezier(bezier)->p[i] = {static_cast<float>(i), static_cast<float>(i % 2)};
  put(bezier, 300);
  zitem* first = item(100);
  ASSERT_NE(first, nullptr);
  // Copied by value before the command runs, for the byte comparison further down.
  const zgeomline before = asline(first)->geom;
  // The shift by 0 20 moves the line from y = 0 to y = 20 and leaves its end at x = 10. OFFSET2 7
  // fills only the first number of the pair.
  ASSERT_EQ(run("COMPPLOT 1..3 BY 0 20 OFFSET2 7"), "      ");
  EXPECT_EQ(view_.comparepair[0], 7);
  EXPECT_EQ(view_.comparepair[1], 0);
  ASSERT_EQ(countlist(view_.comparelines), 2);
  const zitem* line = view_.comparelines;
  ASSERT_EQ(line->type, ITEM_LINE);
  EXPECT_NEAR(asline(line)->geom.starty, 20.0f, 1e-4f);
  EXPECT_NEAR(asline(line)->geom.endx, 10.0f, 1e-4f);
  EXPECT_EQ(line->next->type, ITEM_BEZIER);
  // The design is untouched.
  EXPECT_EQ(std::memcmp(&asline(item(100))->geom, &before, sizeof before), 0);
  // A new run replaces the earlier list, so the count is 1 and not 3.
  ASSERT_EQ(run("COMPPLOT 1 OFF 3 4"), "      ");
  EXPECT_EQ(view_.comparepair[0], 3);
  EXPECT_EQ(view_.comparepair[1], 4);
  EXPECT_EQ(countlist(view_.comparelines), 1);
  // SELECTION leaves no copies behind and sets the pair's first number back to 0.
  ASSERT_EQ(run("COMPPLOT 1 SELECTION"), "      ");
  EXPECT_EQ(view_.comparelines, nullptr);
  EXPECT_EQ(view_.comparepair[0], 0);
}

}  // namespace
