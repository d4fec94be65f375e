// What a view shows: images, and items of one type.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "iface/viewqueries.h"
#include "korvid/context.h"

namespace {

// Builds a loaded document with three lines under its root section, then counts items through a
// view's environment and filter. The return value tells whether the query ran and the count
// arrives through the pointer, so a type the view doesn't show gives 1 with a count of 0. The
// current pair is cleared first, so the end can check that no query leaves a document current.
TEST(IfaceViewQueries, ImagesAndItemsOfATypeTheViewShows) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setdefaultdocview(nullptr, nullptr);
  for (int i = 1; i <= 3; ++i) {
    zlineitem* l = newlinexy(0, float(i), 1, float(i));
    l->itemnum = static_cast<uint16_t>(i * 100);
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
  // No count can be -1, so the 3 below must come from the call.
  int count = -1;
  EXPECT_EQ(icountitemtypeinview(&doc, &view, ITEM_LINE, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(icountitemtypeinview(&doc, &view, ITEM_TEXT, &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(ihaveimageitems(&doc, &view));
  // Without a view the query returns 0.
  EXPECT_EQ(icountitemtypeinview(&doc, nullptr, ITEM_LINE, &count), 0);
  // A filter without straight lines shows none of them.
  view.viewfilter.kindflags[SELF_STRAIGHT] = 0;
  EXPECT_EQ(icountitemtypeinview(&doc, &view, ITEM_LINE, &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), nullptr);
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
