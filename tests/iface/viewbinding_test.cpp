// Views bound to a design's top section take their item numbering from it.
#include <gtest/gtest.h>

#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/lang/varstore.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "korvid/context.h"

namespace {

// A new design's standard section S holds number 100.
TEST(ViewBinding, NextNumberIsTheNextStepAboveTheLastItem) {
  // The next number is the first multiple of 100 strictly above the last: 2345 gives 2400, but
  // 2400 gives 2500. A last of 0 adds no line, so the 100 of section S leads to 200. 30000 is
  // still handed out after 29950; above it nothing is left, so the number becomes 0 and numbering
  // goes off.
  const struct {
    int last;
    int next;
    bool numbering;
  } cases[] = {{0, 200, true}, {2345, 2400, true}, {2400, 2500, true}, {29950, 30000, true}, {30000, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    zdoc_tag doc;
    iinitdoc(&doc);
    zview_tag view;
    iinitview_impl(&view);
    icreatenewdes(&doc, &view);
    ASSERT_NE(doc.rootsection, nullptr);
    EXPECT_EQ(doc.loaded, 1);
    if (c.last > 0) {
      zitem* line = nullptr;
      allocitem(&line, ITEM_LINE);
      asline(line)->itemnum = static_cast<uint16_t>(c.last);
      asline(line)->geom.radius = -1.0f;
      additemnode(&doc, line, doc.rootsection, nullptr);
    }
    // Binding has to follow the insertion, because the number is worked out from the items the
    // root section holds at this moment.
    iinitdocview(&doc, &view);
    EXPECT_EQ(view.workenv.node, doc.rootsection);
    EXPECT_EQ(view.curitem, c.next);
    EXPECT_EQ(view.numberingon != 0, c.numbering);
    EXPECT_TRUE(msgok());
    // The view goes first, since its work environment points at a node of the document's tree.
    freeview(&view);
    freedoc(&doc);
  }
}

TEST(ViewBinding, ANewDesignHasTheStandardSkeleton) {
  zdoc_tag doc;
  iinitdoc(&doc);
  zview_tag view;
  iinitview_impl(&view);
  icreatenewdes(&doc, &view);
  ASSERT_NE(doc.rootsection, nullptr);
  // The two axis construction lines at the top, then S with D, U and U1.
  std::vector<int> lines;
  foreachsectionentry(doc.rootsection, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_CONLINE)
      lines.push_back(ashdr(n->item)->itemnum);
  });
  // Comparing whole vectors fixes count and order as well, so an extra construction line met by
  // the walk would fail here.
  EXPECT_EQ(lines, std::vector<int>({10, 20}));
  zitemtree* s = findsubsection(doc.rootsection, "S");
  ASSERT_NE(s, nullptr);
  EXPECT_NE(findsubsection(s, "D"), nullptr);
  zitemtree* u = findsubsection(s, "U");
  ASSERT_NE(u, nullptr);
  EXPECT_NE(findsubsection(u, "U1"), nullptr);
  EXPECT_TRUE(varexists(&doc, "TYPES.NTYPE"));
  EXPECT_TRUE(msgok());
  freeview(&view);
  freedoc(&doc);
}

TEST(ViewBinding, ADesignWithoutTreeLeavesTheViewAlone) {
  zdoc_tag doc;
  iinitdoc(&doc);
  zview_tag view;
  iinitview_impl(&view);
  // 1234 is no multiple of 100, so numbering could not produce it and its survival shows the view
  // was not touched.
  view.curitem = 1234;
  bindviewtodoc(&doc, &view);
  EXPECT_EQ(view.curitem, 1234);
  EXPECT_EQ(view.workenv.node, nullptr);
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
