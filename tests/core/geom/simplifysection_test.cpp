// The simplification of a section's outline: what it puts back is numbered
// from its own step, finer for many items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/sellist.h"
#include "core/mfg/creaseendgaps.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class SimplifySection : public CmdDocTest {
 protected:
  std::vector<int> numbers(const char* path) {
    zitem* items = copysectionitems(sec(path));
    std::vector<int> out;
    for (zitem* i = items; i != nullptr; i = i->next) out.push_back(ashdr(i)->itemnum);
    idelitemlist_impl(&items);
    return out;
  }
};

TEST_F(SimplifySection, ManyItemsAreNumberedByTen) {
  ASSERT_EQ(run("NEW W"), "      ");
  // A zigzag of 300 sharp teeth (as many as the drawing numbers by 100): nothing merges.
  for (int i = 0; i < 300; ++i) {
    const std::string from = std::to_string(i * 2) + "," + (i % 2 == 0 ? "0" : "10");
    const std::string to = std::to_string(i * 2 + 2) + "," + (i % 2 == 0 ? "10" : "0");
    ASSERT_EQ(run("FROM " + from + " TO " + to), "      ") << i;
  }
  ASSERT_EQ(run("SELECTION (:W,0..)"), "      ");
  ASSERT_EQ(run("SMOOTH"), "      ");
  const std::vector<int> n = numbers(":W");
  ASSERT_EQ(n.size(), 300u);
  EXPECT_EQ(n.front(), 10);
  EXPECT_EQ(n.back(), 3000);
}

TEST_F(SimplifySection, AFewItemsAreNumberedByAHundred) {
  ASSERT_EQ(run("NEW W"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 3,0"), "      ");
  ASSERT_EQ(run("FROM 3,0 TO 7,0"), "      ");
  ASSERT_EQ(run("FROM 7,0 TO 7,5"), "      ");
  ASSERT_EQ(run("SELECTION (:W,0..)"), "      ");
  ASSERT_EQ(run("SMOOTH"), "      ");
  EXPECT_EQ(numbers(":W"), (std::vector<int>{100, 200}));
}

}  // namespace

namespace {

// Without references the command works on what is selected: each selected
// section that holds no sub-sections has its lines and arcs simplified, a
// selected section that holds some passes the selection on to them, and
// what is not a line or arc stays as it was.
class SmoothSelected : public SimplifySection {
 protected:
  size_t count(const char* path) { return numbers(path).size(); }
  void twopieces() {
    ASSERT_EQ(run("FROM 0,0 TO 3,0"), "      ");
    ASSERT_EQ(run("FROM 3,0 TO 7,0"), "      ");
  }
  void SetUp() override {
    SimplifySection::SetUp();
    ASSERT_EQ(run("NEW V"), "      ");
    ASSERT_EQ(run("NEW U"), "      ");
    twopieces();
    addsectionnode(newtreenode(), "L1", 100, sec(":V"));
    addsectionnode(newtreenode(), "L2", 200, sec(":V"));
    // WORK keeps the current number: LAST numbers on from the new section.
    ASSERT_EQ(run("WORK :V:L1"), "      ");
    ASSERT_EQ(run("LAST"), "      ");
    twopieces();
    ASSERT_EQ(run("TEXT 'AB' POSITION 0,20 SIZE 5"), "      ");
    ASSERT_EQ(run("WORK :V:L2"), "      ");
    ASSERT_EQ(run("LAST"), "      ");
    twopieces();
    ASSERT_EQ(run("WORK :"), "      ");
  }
  void TearDown() override {
    clearselruns();  // the selection outlives the document otherwise
    SimplifySection::TearDown();
  }
};

TEST_F(SmoothSelected, NothingSelectedChangesNothing) {
  clearselruns();
  ASSERT_EQ(run("SMOOTH"), "      ");
  EXPECT_EQ(count(":V:L1"), 3u);
  EXPECT_EQ(count(":V:L2"), 2u);
  EXPECT_EQ(count(":U"), 2u);
}

TEST_F(SmoothSelected, ThePickedItemsSectionAloneIsSimplified) {
  ASSERT_EQ(run("SELECTION (:V:L1,1..3)"), "      ");
  ASSERT_EQ(run("SMOOTH"), "      ");
  // The merged line is numbered first; the text keeps its number.
  EXPECT_EQ(numbers(":V:L1"), (std::vector<int>{100, 300}));
  EXPECT_EQ(count(":V:L2"), 2u);
  EXPECT_EQ(count(":U"), 2u);
  ASSERT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(numbers(":V:L1"), (std::vector<int>{100, 200, 300}));
}

class SmoothPicked : public SmoothSelected {
 protected:
  // Picks the entry numbered n of the section at the path (relative to the
  // top, where the command works).
  void pick(const char* path, int n) {
    zitemtree* section = sec((std::string(":") + path).c_str());
    zselitemrecord ref{};
    ref.path = path;
    ref.pathlength = static_cast<int>(std::strlen(path));
    ref.node = section;
    initenviron(&doc_, section, &ref.env);
    zitem* item = newlinexy(0, 0, 1, 0);
    ashdr(item)->itemnum = static_cast<uint16_t>(n);
    ref.items = item;
    bool changed = false;
    zseladdresult result{};
    addselitem(false, false, 0, &ref, &changed, &result);
    ASSERT_TRUE(msgok());
    if (result.kept == 0) ideleteitem_impl(&item);
  }
};

TEST_F(SmoothPicked, EveryItemOfTheSubSectionsPickedSimplifiesThemAll) {
  for (const char* path : {"V:L1", "V:L2"})
    for (int n : numbers((std::string(":") + path).c_str())) pick(path, n);
  compactselruns(nullptr);
  std::vector<zitemtree*> selected;
  selectedsections(&selected);
  // Both sub-sections whole make V whole.
  EXPECT_EQ(selected, (std::vector<zitemtree*>{sec(":V")}));
  ASSERT_EQ(run("SMOOTH"), "      ");
  EXPECT_EQ(numbers(":V:L1"), (std::vector<int>{100, 300}));
  EXPECT_EQ(count(":V:L2"), 1u);
  EXPECT_EQ(count(":U"), 2u);
}

TEST_F(SmoothPicked, ASectionHoldingSectionsPassesTheSelectionOn) {
  pick("", sec(":V")->firstnum);
  ASSERT_EQ(run("SMOOTH"), "      ");
  EXPECT_EQ(numbers(":V:L1"), (std::vector<int>{100, 300}));
  EXPECT_EQ(count(":V:L2"), 1u);
  EXPECT_EQ(count(":U"), 2u);
}

}  // namespace
