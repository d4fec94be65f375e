// The exported section, reference and distance services as the front end
// calls them.
#include <gtest/gtest.h>

#include <string>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/references.h"
#include "korvid/context.h"

namespace {

// Runs the reference exports in one sequence on a design with a single empty section A numbered
// 300. Some calls take the document and view as arguments and others use the current pair, so the
// test switches that pair on and off between them.
TEST(IfaceReferences, SectionsReferencesAndDistances) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zitemtree* a = newnamedtreenode("A");
  a->firstnum = a->lastnum = 300;
  ijointree_impl(a, doc.rootsection);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  // igetsecitemnum has no document argument, so the pair must be current before it is called.
  setcurdoc(&doc);
  setcurview(&view);

  EXPECT_EQ(igetsecitemnum("A"), 300);
  EXPECT_EQ(igetsecitemnum("NONE"), -1);
  EXPECT_EQ(iemptysec(&doc, "A"), 1);
  zenviron env;
  EXPECT_EQ(igetsecenv(&doc, "A", &env), 1);
  EXPECT_EQ(env.node, a);
  EXPECT_TRUE(msgok());
  char buffer[4096];
  // The reference is the given document's, whatever is current before.
  setcurdoc(nullptr);
  setcurview(nullptr);
  EXPECT_EQ(igetnextitemref(&doc, &view, -1, 0, buffer), 1);
  EXPECT_STREQ(buffer, "(:U1,1)");
  // The same reference comes back a second time: asking for the next one does not use it up.
  EXPECT_EQ(igetnextdimitemref(&doc, &view, -1, nullptr, nullptr, buffer), 1);
  EXPECT_STREQ(buffer, "(:U1,1)");
  setcurdoc(&doc);
  setcurview(&view);
  zitem* list = nullptr;
  EXPECT_EQ(igetlastitemref(-1, 0, buffer, &list), 0) << "no numbered sub-section yet";

  zlineitem* l = newlinexy(0, 0, 10, 0);
  // The point lies beyond the end at 10,0, so the distance is taken to that end: 3 squared plus 4
  // squared is 25, left squared.
  EXPECT_FLOAT_EQ(iitemdistsq(l, zcoord_tag{13, 4}), 25.0f);
  zitem* item = l;
  ideleteitem_impl(&item);

  zselsummary summary{};
  zselection selection{};
  EXPECT_EQ(iselectlastitemref(&selection, &summary), 1);
  EXPECT_EQ(summary.kind, 256);
  EXPECT_EQ(selection.mode, 1);
  EXPECT_EQ(gwork->messagecode[0], ' ');
  idelselitemlst_impl(&selection.refs);

  // The current pair points at local variables and is cleared before they are freed.
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
