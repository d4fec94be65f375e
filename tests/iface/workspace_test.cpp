// Drag outlines of texts and the console's current item through the
// exports: what stays current, and what a view without a next item keeps.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/dimdraw.h"
#include "iface/docstreams.h"
#include "iface/workspace.h"
#include "korvid/context.h"

namespace {

TEST(IfaceWorkspace, DragLinesKeepThePairUnlessAskedAndNoNextItemChangesNothing) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setdefaultdocview(nullptr, nullptr);
  isetcurrdocview(nullptr, nullptr);

  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  zitem* out = nullptr;
  igetdragtextlines(&doc, &view, line, &out, false);
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_EQ(getcurview(), &view);
  idelitemlist_impl(&out);
  igetdragtextlines(&doc, &view, line, &out, true);
  EXPECT_EQ(getcurdoc(), nullptr);
  idelitemlist_impl(&out);
  ideleteitem_impl(&line);
  clearmsg();

  // A view on a document without sections has no next item reference.
  zdoc_tag empty{};
  initdoc(&empty);
  zview_tag bare{};
  iinitview_impl(&bare);
  bare.curitem = 700;
  iInitKorvidCmdCurrentItem(&empty, &bare);
  EXPECT_EQ(bare.curitem, 700);
  EXPECT_TRUE(msgok());
  freeview(&bare);
  freedoc(&empty);

  // A paste from a file that is not there fails and leaves no pair current.
  int count = 0;
  EXPECT_EQ(irestorepaste(nullptr, "no-such-paste.qdb", nullptr, &doc, &view, 0, 0, 0, 0, &count), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
  clearmsg();
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
