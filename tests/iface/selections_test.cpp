// The exported grafting and range-selection services as the front end calls
// them.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "iface/selections.h"
#include "korvid/context.h"

namespace {

// Builds one loaded document and view by hand and runs range parsing, the rule-selection check and
// grafting on them through the exported services. The default pair is set to null first, so a null
// current document after a call shows that the service put it back. The section "S" made for the
// selection check is grafted later, so the steps depend on their order.
TEST(IfaceSelections, RangesRulesAndGrafting) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setdefaultdocview(nullptr, nullptr);

  EXPECT_EQ(ioneselrangeok("1..9999"), 1);
  EXPECT_EQ(ioneselrangeok("12345"), 0);
  zselblock* blocks = nullptr;
  isetuprangesel(&doc, &view, SELK_ITEMS, "2..3", &blocks);
  ASSERT_NE(blocks, nullptr);
  // The 2 typed in "2..3" comes back as item number 200: item ranges are typed in hundreds.
  EXPECT_EQ(blocks->u.i.rangefrom, 200);
  freeselranges(&blocks);
  EXPECT_EQ(getcurdoc(), nullptr) << "the bracket puts the default pair back";

  zitemtree* s = newnamedtreenode("S");
  s->firstnum = s->lastnum = 100;
  zlineitem* l = newlinexy(0, 0, 1, 0);
  l->itemnum = 100;
  l->typecode = 3;
  additemnode(&doc, l, s, nullptr);
  ijointree_impl(s, doc.rootsection);
  EXPECT_EQ(iisallruleselected(&doc, &view, 3, nullptr), 1);
  EXPECT_EQ(iisallruleselected(&doc, &view, 4, nullptr), 0);

  zitemtree* t = newnamedtreenode("T");
  // igraftsection takes no document argument, so the current document is set around it by hand.
  setcurdoc(&doc);
  igraftsection(s, t);
  setcurdoc(nullptr);
  ASSERT_NE(t->left, nullptr);
  EXPECT_EQ(t->left->kind, TREE_LEAF);
  ideletetree_impl(&t);
  EXPECT_TRUE(msgok());

  freeview(&view);
  freedoc(&doc);
}

}  // namespace
