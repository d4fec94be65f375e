// Binding a view to a document's top section: the next item number follows
// the section's last item in steps of the view's increment.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class WorkSection : public CmdTest {
 protected:
  // Numbers are stored in 16 unsigned bits, and the tests stay at 30000 or below.
  void put(int number) {
    zitem* line = newlinexy(0, 0, 10, 0);
    ashdr(line)->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc_, line, doc_.rootsection, nullptr);
  }
};

TEST_F(WorkSection, NextNumberFollowsTheLastItem) {
  const struct {
    int last;  // 0: an empty top section
    int next;
    bool numbering;
  } cases[] = {{0, 100, true},      {2345, 2400, true}, {2400, 2500, true},
               {29950, 30000, true}, {30000, 0, false}};
  // The next number is the next multiple of the step above the last item: 2345 gives 2400, and
  // 2400, already a multiple, gives 2500. After 30000 it would be 30100, so the view gets 0 and
  // numbering is switched off.
  for (const auto& c : cases) {
    // A new document for each case, so the last item is the one put here.
    newemptydoc(&doc_, "");
    if (c.last > 0) put(c.last);
    view_.defaultstep = 100;
    resetdocworksection(&doc_, &view_);
    EXPECT_EQ(view_.workenv.node, doc_.rootsection) << c.last;
    EXPECT_EQ(view_.itemstep, 100) << c.last;
    EXPECT_EQ(view_.curitem, c.next) << c.last;
    EXPECT_EQ(view_.numberingon != 0, c.numbering) << c.last;
  }
}

TEST_F(WorkSection, ADocumentWithoutATopSectionLeavesTheViewAlone) {
  zdoc_tag bare{};
  iinitdoc_impl(&bare);
  ASSERT_EQ(bare.rootsection, nullptr);
  // A marker value that the binding must leave unchanged.
  view_.curitem = 1234;
  zitemtree* before = view_.workenv.node;
  bindviewtodoc(&bare, &view_);
  EXPECT_EQ(view_.curitem, 1234);
  EXPECT_EQ(view_.workenv.node, before);
  // This document is local to the test, so the test frees it.
  freedoc(&bare);
}

}  // namespace
