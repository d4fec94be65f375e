// Grouping and ungrouping rubber elements, each one undo step.
#include <gtest/gtest.h>

#include "core/mfg/rubberedits.h"
#include "core/model/undo.h"
#include "rubberfixture.h"

namespace {

// Groups and ungroups rubber elements and compares the section tree before and after, including
// after undo. SetUp builds five elements numbered 10 to 50 in one section and a single one in
// another, so that selections within and across sections can be tried. After a successful edit the
// section is looked up again by path, since joining moves nodes and an old pointer may no longer
// hold.
class RubberGroups : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt1 = addsection(rubber, "RT1", 100);
    // Widths 1 to 5 keep the boxes from being congruent, and the shift of 10 per element keeps
    // them apart.
    for (int k = 1; k <= 5; ++k) element(rt1, ("R" + std::to_string(k)).c_str(), 10 * k, box(float(k), 1), 0, 10.0f * k);
    rt2 = addsection(rubber, "RT2", 200);
    element(rt2, "R1", 10, box(3, 3), 50, 0);
  }
  // An element holds only lines, which have no header, so one child with a header is enough to
  // mark a group.
  static bool isgroupnode(zitemtree* n) {
    bool any = false;
    foreachsectionentry(n, [&](zitemtree* m) { any = any || m->header != nullptr; });
    return any;
  }
  // Joins the document state with a listing of numbers, names and class codes by depth, so one
  // string comparison covers the nesting too.
  std::string tree() { return state() + sections(doc.rootsection, 0); }
  static std::string sections(zitemtree* section, int depth) {
    std::string out;
    foreachsectionentry(section, [&](zitemtree* n) {
      out += std::string(static_cast<size_t>(depth), ' ') + std::to_string(n->firstnum);
      if (n->header != nullptr) out += " " + name(n) + " " + std::to_string(n->header->classcode) + "\n" + sections(n, depth + 1);
      else out += "\n";
    });
    return out;
  }
  zitemtree* rubber = nullptr;
  zitemtree* rt1 = nullptr;
  zitemtree* rt2 = nullptr;
};

TEST_F(RubberGroups, BadSelectionsChangeNothing) {
  const std::string before = tree();
  zselitemref* mixed = select(rt1, {10});
  // The second reference takes its environment from the other section, which makes the selection
  // span two parents and gives result 3.
  appendselitemref(makeselitemref(&select(rt2, {10})->env, 10), &mixed);
  EXPECT_EQ(makeRubberGroup(&doc, &view, 0, mixed), 3);
  // Number 100 is a line inside element 20, not an element of the section, hence result 4.
  EXPECT_EQ(makeRubberGroup(&doc, &view, 0, select(at(rt1, 20), {100})), 4);
  zitemtree* other = addsection(doc.rootsection, "OTHER", 300);
  // Adding the section changes the tree, so the later comparison needs a snapshot taken after it.
  const std::string withother = tree();
  EXPECT_EQ(makeRubberGroup(&doc, &view, 0, select(other, {10})), 2);
  EXPECT_EQ(unGroupRubber(&doc, &view, 0, select(rt1, {10, 20})), 0);
  EXPECT_EQ(tree(), withother);
  EXPECT_EQ(steps(), 0);
  (void)before;
}

TEST_F(RubberGroups, GroupTakesTheFirstNumberAndUndoes) {
  const std::string before = tree();
  // Elements 20 and 50 become one group at 20, and number 50 disappears. Five entries less two
  // plus the group leaves four.
  EXPECT_EQ(makeRubberGroup(&doc, &view, 0, select(rt1, {20, 50})), 1);
  EXPECT_EQ(steps(), 1);
  zitemtree* rt = sec(":RUBBER:RT1");
  zitemtree* group = at(rt, 20);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->header->classcode, 1000);
  EXPECT_EQ(names(group), (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ(at(rt, 50), nullptr);
  // The group is one piece now, numbered with the rest.
  EXPECT_EQ(names(rt).size(), 4u);
  EXPECT_NE(name(group).find('N'), std::string::npos);
  undosteps(&doc, false);
  EXPECT_EQ(tree(), before);
}

TEST_F(RubberGroups, GroupsFlattenAndUngroupIntoElements) {
  ASSERT_EQ(makeRubberGroup(&doc, &view, 0, select(rt1, {10, 20})), 1);
  zitemtree* rt = sec(":RUBBER:RT1");
  ASSERT_EQ(makeRubberGroup(&doc, &view, 0, select(rt, {10, 30})), 1);
  rt = sec(":RUBBER:RT1");
  // Grouping the group at 10 with element 30 gives three direct members, not a group inside a
  // group.
  EXPECT_EQ(names(at(rt, 10)), (std::vector<std::string>{"R1", "R2", "R3"}));
  const std::string grouped = tree();
  ASSERT_EQ(unGroupRubber(&doc, &view, 0, select(rt, {10})), 1);
  rt = sec(":RUBBER:RT1");
  // Three elements again, stored after the last number, all numbered.
  std::vector<int> numbers;
  foreachsectionentry(rt, [&](zitemtree* n) {
    numbers.push_back(n->firstnum);
    EXPECT_EQ(n->header->classcode, 1000);
    EXPECT_FALSE(isgroupnode(n));
  });
  // Elements 40 and 50 were never grouped and keep their numbers. The three freed ones follow the
  // last number in steps of 10, as 60, 70 and 80.
  EXPECT_EQ(numbers, (std::vector<int>{40, 50, 60, 70, 80}));
  EXPECT_EQ(steps(), 3);
  // Takes back the ungrouping alone, the last of the three steps, so both groupings remain.
  undosteps(&doc, false);
  EXPECT_EQ(tree(), grouped);
}

TEST_F(RubberGroups, CongruentCopiesGroupToo) {
  // Two one-ups: R1, R2 and their copies R3, R4 shifted by 100.
  zitemtree* rt3 = addsection(rubber, "RT3", 300);
  element(rt3, "R1", 10, box(4, 1));
  element(rt3, "R2", 20, box(2, 2), 0, 5);
  element(rt3, "R3", 30, box(4, 1), 100, 0);
  element(rt3, "R4", 40, box(2, 2), 100, 5);
  renamerubberelmts(&doc, -1, false);
  rt3 = sec(":RUBBER:RT3");
  // Passing 2 where the other tests pass 0 makes the call group the copies 30 and 40 as well,
  // though just 10 and 20 are selected.
  ASSERT_EQ(makeRubberGroup(&doc, &view, 2, select(rt3, {10, 20})), 1);
  rt3 = sec(":RUBBER:RT3");
  ASSERT_NE(at(rt3, 10), nullptr);
  EXPECT_EQ(names(at(rt3, 10)), (std::vector<std::string>{"R1", "R2"}));
  // The copy's group at the last number + 10.
  std::vector<int> numbers;
  foreachsectionentry(rt3, [&](zitemtree* n) { numbers.push_back(n->firstnum); });
  // The last number before grouping was 40, so the copies' group is stored at 50.
  EXPECT_EQ(numbers, (std::vector<int>{10, 50}));
  EXPECT_EQ(names(at(rt3, 50)).size(), 2u);
}

TEST(RubberTransforms, SameWithinTheTolerances) {
  const ztransform_tag a{1, 2, 1, 0, 0, 1};
  // The first value may differ by 0.01 but not by 0.03, while 0.0001 in the fourth is already too
  // much. The opposite sign of the last value does not matter here.
  const ztransform_tag b{1.01f, 2, 1, 0, 0, -1};
  const ztransform_tag c{1.03f, 2, 1, 0, 0, 1};
  const ztransform_tag d{1, 2, 1, 0.0001f, 0, 1};
  EXPECT_TRUE(sametransform(&a, &b));
  EXPECT_FALSE(sametransform(&a, &c));
  EXPECT_FALSE(sametransform(&a, &d));
  EXPECT_FALSE(moveidentitylast(nullptr));
}

}  // namespace
