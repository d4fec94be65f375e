#include <gtest/gtest.h>

#include "core/model/pastebuffer.h"
#include "tests/core/model/designfixture.h"

namespace {

using PasteBufferTest = DesignTest;

TEST_F(PasteBufferTest, EntriesAreMadeReplacedAndFound) {
  EXPECT_EQ(igetlastpasteitem_impl(&doc), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getpastesection(&doc, 0), nullptr);
  EXPECT_TRUE(msgok());

  ASSERT_NE(newpasteentry(&doc, 1), nullptr);
  zitemtree* paste = sec(":PASTE");
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->firstnum, kPasteItemNumber);
  EXPECT_EQ(paste->header->classcode, kPasteClass);
  EXPECT_EQ(name(sec(":PASTE:P1")), "P1");
  // An empty paste section has no last entry.
  deleteitembynum(sec(":PASTE"), 1);
  EXPECT_EQ(getpastesection(&doc, 0), nullptr);
  EXPECT_EQ(igetlastpasteitem_impl(&doc), 0);

  newpasteentry(&doc, 1);
  newpasteentry(&doc, 2);
  addline(sec(":PASTE:P2"), 100, 0, 0, 1, 1);
  EXPECT_EQ(igetlastpasteitem_impl(&doc), 2);
  EXPECT_EQ(getpastesection(&doc, 0), sec(":PASTE:P2"));
  EXPECT_EQ(getpastesection(&doc, 1), sec(":PASTE:P1"));
  // A new entry 2 replaces the old one by an empty one.
  zitemtree* fresh = newpasteentry(&doc, 2);
  EXPECT_EQ(fresh, sec(":PASTE:P2"));
  EXPECT_TRUE(numbers(fresh).empty());
  droplastpasteentry(&doc);
  EXPECT_EQ(igetlastpasteitem_impl(&doc), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(PasteBufferTest, ConstructionLinesAreRemovedFromEntries) {
  newpasteentry(&doc, 1);
  zitemtree* p1 = sec(":PASTE:P1");
  addline(p1, 100, 0, 0, 1, 1);
  addsection(p1, "IN", 300);
  for (int n : {200, 400}) {
    zitem* con = nullptr;
    allocitem(&con, ITEM_CONLINE);
    ascon(con)->itemnum = static_cast<uint16_t>(n);
    ascon(con)->vector = {1, 0};
    additemnode(&doc, con, sec(":PASTE:P1"), nullptr);
  }
  zitem* inner = nullptr;
  allocitem(&inner, ITEM_CONLINE);
  ascon(inner)->itemnum = 100;
  ascon(inner)->vector = {0, 1};
  additemnode(&doc, inner, sec(":PASTE:P1:IN"), nullptr);
  removeconlines(sec(":PASTE:P1"));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(numbers(sec(":PASTE:P1")), (std::vector<int>{100, 300}));
  EXPECT_TRUE(numbers(sec(":PASTE:P1:IN")).empty());
}

}  // namespace
