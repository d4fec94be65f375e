// The exported item filter texts of a view and the text list of a design.
#include "iface/filtertext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/longstr.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The first test turns a view's selection filter into text through two exports, one that adds to
// the caller's text and one that replaces it. The second collects the texts of a design into a
// list that the caller must release.
TEST(FilterTextExports, ViewFilterAsText) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.unitscale = 25.4f;
  zview_tag view{};
  iinitview_impl(&view);
  clearselflags(&view.viewfilter);
  view.viewfilter.kindflags[SELF_ARC] = 1;
  view.viewfilter.kindflags[SELF_TEXT] = 1;
  zselblock* b = allocselblock();
  b->kind = SELK_LENGTHS;
  // With 25.4 units to the inch, this lower end prints as 1.000*#I; the huge upper end prints as
  // nothing after the two dots.
  b->u.r.rangefrom = 25.4f;
  b->u.r.rangeto = 1e10f;
  view.viewfilter.blocks = b;
  char text[kFilterTextSize] = "Kinds:";
  iappenditemsels(&view, 0, text);
  EXPECT_STREQ(text, "Kinds: ARC TEXT");
  // The next call appends, so the text of the first one has to go.
  std::strcpy(text, "Kinds:");
  iappenditemsels(&view, 1, text);
  EXPECT_STREQ(text, "Kinds: ARC");
  // The old content is overwritten here: the result starts with the kinds, without the word before
  // them.
  EXPECT_EQ(iappendseldata(&doc, &view, 0, text), 1);
  EXPECT_STREQ(text, " ARC TEXT LEN 1.000*#I..");
  freeview(&view);
  freedoc(&doc);
}

TEST(FilterTextExports, TextListOfADesign) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  ashdr(t)->itemnum = 100;
  setlongstr(&astext(t)->text, "hello", 5);
  additemnode(&doc, t, doc.rootsection, nullptr);
  zdoc_tag* before = getcurdoc();
  zitem* list = igettextlist(&doc, 0);
  EXPECT_EQ(getcurdoc(), before);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(longstrlen(astext(list)->text), 5);
  // The list is released apart from the design, which is freed on its own.
  idelitemlist_impl(&list);
  freedoc(&doc);
}

}  // namespace
