// Views bound to a design's top section take their item numbering from it.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "korvid/context.h"

namespace {

// A new design's standard section S holds number 100.
TEST(ViewBinding, NextNumberIsTheNextStepAboveTheLastItem) {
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
    iinitdocview(&doc, &view);
    EXPECT_EQ(view.workenv.node, doc.rootsection);
    EXPECT_EQ(view.curitem, c.next);
    EXPECT_EQ(view.numberingon != 0, c.numbering);
    EXPECT_TRUE(msgok());
    freeview(&view);
    freedoc(&doc);
  }
}

TEST(ViewBinding, ADesignWithoutTreeLeavesTheViewAlone) {
  zdoc_tag doc;
  iinitdoc(&doc);
  zview_tag view;
  iinitview_impl(&view);
  view.curitem = 1234;
  bindviewtodoc(&doc, &view);
  EXPECT_EQ(view.curitem, 1234);
  EXPECT_EQ(view.workenv.node, nullptr);
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
