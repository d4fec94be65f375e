// The group that encloses an item by the level asked for, and a group's
// items taken as one selection.
#include <gtest/gtest.h>

#include "designfixture.h"

namespace {

class GroupLevels : public DesignTest {};

TEST_F(GroupLevels, FillAndStrokeGroupsByLevel) {
  zitemtree* fill = addsection(doc.rootsection, "F", 100, 1001, 10);
  zitemtree* stroke = addsection(fill, "S", 100, 1002, 1);
  zitemtree* plain = addsection(stroke, "P", 100, 0, 0);
  struct Case {
    zitemtree* from;
    int level;
    zitemtree* group;
    int code;
  };
  // From P, level 3 passes over the nearer stroke group to reach the fill group, while 4 and 2
  // stop at the stroke. Only enclosing groups count: from F, level 4 finds nothing, as S lies
  // inside it.
  const Case cases[] = {
      {plain, 3, fill, 1001}, {plain, 4, stroke, 1002}, {plain, 2, stroke, 1002},
      {fill, 4, nullptr, 0},  {doc.rootsection, 2, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that both are written even when no group is found.
    int code = -1, flag = -1;
    EXPECT_EQ(groupatlevel(c.from, c.level, &code, &flag), c.group) << c.level;
    EXPECT_EQ(code, c.code) << c.level;
    EXPECT_EQ(flag, c.group != nullptr ? 1 : 0);
  }
  int code = -1, flag = -1;
  EXPECT_EQ(groupatlevel(nullptr, 3, &code, &flag), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(GroupLevels, AGroupsItemsAreCopiedUnderItsNumber) {
  zitemtree* group = addsection(doc.rootsection, "G", 300, 1005, 10);
  addline(group, 100, 0, 0, 5, 0);
  addline(group, 200, 0, 1, 5, 1);
  zitemtree* inner = addsection(group, "I", 300);
  addline(inner, 100, 0, 2, 5, 2);
  zenviron env;
  initenviron(&doc, group, &env);
  zitem* chain = nullptr;
  // The line of the inner section comes along too, and the whole chain carries 300 in place of 100
  // and 200. The chain is the caller's to delete.
  groupitems(&env, 300, &chain);
  int count = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    EXPECT_EQ(i->type, ITEM_LINE);
    EXPECT_EQ(static_cast<const zitemhdr*>(i)->itemnum, 300);
    ++count;
  }
  EXPECT_EQ(count, 3);
  idelitemlist_impl(&chain);
  // 300 here is the inner section I.
  EXPECT_EQ(numbers(group), (std::vector<int>{100, 200, 300}));  // the originals stay
  EXPECT_TRUE(msgok());
}

}  // namespace
