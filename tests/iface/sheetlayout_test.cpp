// Step-and-repeat copies of selected one-ups dragged out on a sheet.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/sheetlayout.h"
#include "korvid/context.h"

namespace {

TEST(IfaceSheetLayout, CopiesADragAsksForAndNoneWithoutASelection) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setdefaultdocview(nullptr, nullptr);
  zitemtree* l1 = newnamedtreenode("L1");
  l1->firstnum = l1->lastnum = 100;
  ijointree_impl(l1, doc.rootsection);
  zitemtree* n1 = newnamedtreenode("N1");
  n1->firstnum = n1->lastnum = 100;
  ijointree_impl(n1, l1);
  zlineitem* l = newlinexy(0, 0, 5, 3);
  l->itemnum = 100;
  additemnode(&doc, l, n1, nullptr);

  zenviron layer{};
  initenviron(&doc, l1, &layer);
  zselitemref* picked = makeselitemrefrange(&layer, 100, 100);
  zcopytimes rec{};
  icalccopytimes(&doc, &view, picked, 10, 0, &rec);
  EXPECT_EQ(rec.count, 1);
  EXPECT_EQ(rec.extent.xmax, 5.0f);
  const float far[2] = {27, 1};
  const float near[2] = {3, 1};
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, far), 2);
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, near), 0);
  // The drag draws copy k moved by k steps.
  zitem* copies = idragcopytimes(&doc, &view, &rec, 2);
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(copies->next, nullptr);
  EXPECT_EQ(copies->next->next, nullptr);
  EXPECT_FLOAT_EQ(asline(copies)->geom.startx, 10.0f);
  EXPECT_FLOAT_EQ(asline(copies->next)->geom.endx, 25.0f);
  EXPECT_FLOAT_EQ(asline(copies->next)->geom.endy, 3.0f);
  idelitemlist_impl(&copies);
  EXPECT_EQ(idragcopytimes(&doc, &view, &rec, 0), nullptr);
  EXPECT_TRUE(msgok());
  freecopytimes(&rec);

  // No selected one-up, or no step: no copies and no division.
  icalccopytimes(&doc, &view, nullptr, 10, 0, &rec);
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, far), 0);
  icalccopytimes(&doc, &view, picked, 0.001f, 0, &rec);
  EXPECT_EQ(rec.direction.x, 1.0f);
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, far), 0);
  freecopytimes(&rec);
  EXPECT_TRUE(msgok());
  idelselitemlst_impl(&picked);
  freeview(&view);
  freedoc(&doc);
}

TEST(IfaceSheetLayout, FittingScaleOfAnExtent) {
  const zsize_tag box{0, 100, 0, 50};
  EXPECT_FLOAT_EQ(icalcpscale(220, 220, &box, 10), 2.0f);
  const zsize_tag flat{0, 100, 0, 0.001f};
  EXPECT_FLOAT_EQ(icalcpscale(220, 220, &flat, 10), 2.0f);  // the flat side does not limit
}

}  // namespace
