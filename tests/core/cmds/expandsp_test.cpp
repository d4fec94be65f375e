// EXPANDSP: runs of special rules become sections of plain geometry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

class ExpandSp : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    // Entry 1 (code 41): a perforation, cut 1 gap 1.
    deftypesrecord(&doc_);
    // The record for the entry is defined first, because the members set below are addressed by
    // their path inside it.
    definevarbyname(&doc_, "TYPES.TP1.");
    for (auto [m, v] : {std::pair{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}) {
      char path[64];
      std::snprintf(path, sizeof path, "TYPES.TP1.%s", m);
      setrealvarbyname(&doc_, path, static_cast<float>(v));
    }
    settextvarbyname(&doc_, "TYPES.TP1.NAME$", "Perf");
    setrealvarbyname(&doc_, "TYPES.NTYPE", 1.0f);
    // Drops whatever message the set-up calls may have left, so that it can't be taken for the
    // result of a test's own command.
    clearmsg();
  }
  // The item bypasses the drawing commands and gets its rule code directly, so the tests decide
  // exactly where the ends meet.
  void add(int number, float x1, float y1, float x2, float y2, int code) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->typecode = static_cast<int16_t>(code);
    ashdr(l)->itemnum = static_cast<uint16_t>(number);
    zitemtree* result = nullptr;
    additemnode(&doc_, l, doc_.rootsection, &result);
  }
  // Names are held as 10 characters filled up with blanks, so the text is cut at the first blank.
  // An item without a section header gives an empty string, which fails the comparison instead of
  // crashing.
  std::string nameof(int n) {
    zitemtree* s = node(n);
    if (s == nullptr || s->header == nullptr) return "";
    std::string name(s->header->name, 10);
    return name.substr(0, name.find(' '));
  }
};

TEST_F(ExpandSp, EachRunBecomesItsOwnSection) {
  // Items 100 and 200 meet at 5,0 and form one run, which takes its name and number from its first
  // item. Item 400 has the same code but follows the plain rule, so it starts a run of its own.
  add(100, 0, 0, 5, 0, 41);
  add(200, 5, 0, 10, 0, 41);
  add(300, 20, 0, 30, 0, 1);   // a plain rule ends the run
  add(400, 30, 0, 40, 0, 41);
  ASSERT_EQ(run("EXPANDSP 1..4"), kOk);
  EXPECT_EQ(nameof(100), "SP100");
  EXPECT_EQ(nameof(400), "SP400");
  EXPECT_EQ(node(200), nullptr);  // joined into the first run
  ASSERT_NE(item(300), nullptr);  // plain rules stay
  zitemtree* sp = node(100);
  zitem* list = nullptr;
  gettreeitems(sp, &list);
  // The pattern runs on across the joint at 5,0, with cuts starting at 0, 2, 4, 6 and 8. Were each
  // line of length 5 divided by itself, it would hold cuts at 0, 2 and 4, making six in all.
  EXPECT_EQ(countlist(list), 5);  // cuts of 1 at a step of 2 along 10
  for (const zitem* i = list; i != nullptr; i = i->next) EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 1);
}

TEST_F(ExpandSp, ABezierOfTheRuleRunsOnFromALine) {
  add(100, 0, 0, 5, 0, 41);
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  asbezier(b)->typecode = 41;
  asbezier(b)->itemnum = 200;
  // The curve starts at 5,0, exactly where the line ends, which is what lets it continue the run.
  const zcoord_tag p[4] = {{5, 0}, {6, 1}, {9, 1}, {10, 0}};
  for (int k = 0; k < 4; ++k) asbezier(b)->p[k] = p[k];
  zitemtree* result = nullptr;
  additemnode(&doc_, b, doc_.rootsection, &result);
  ASSERT_EQ(run("EXPANDSP 1..2"), kOk);
  EXPECT_EQ(nameof(100), "SP100");
  EXPECT_EQ(node(200), nullptr) << "one run, one section";
}

TEST_F(ExpandSp, AGapSplitsARunAndNothingToDoIsNoError) {
  add(100, 0, 0, 5, 0, 41);
  // A distance of 0.01 between the ends is enough to break the run, so each line gets its own
  // section.
  add(200, 5.01f, 0, 10, 0, 41);
  ASSERT_EQ(run("EXPANDSP 1..2"), kOk);
  EXPECT_EQ(nameof(100), "SP100");
  EXPECT_EQ(nameof(200), "SP200");
  // Only a plain rule is selected here, so the command succeeds and leaves it as an item.
  add(300, 0, 10, 10, 10, 1);
  EXPECT_EQ(run("EXPANDSP 3"), kOk);
  EXPECT_NE(item(300), nullptr);
}

}  // namespace
