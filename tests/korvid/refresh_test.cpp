// The refresh area and pending lists of the current view: they change only
// while a shown view is current.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/refresh.h"
#include "korvid/screendraw.h"

namespace {

TEST(Refresh, AreaOpensAndGrowsOnlyOnAShownView) {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  zdoc_tag doc{};
  initdoc(&doc);
  zview_tag view{};
  iinitview_impl(&view);
  setcurdoc(&doc);
  setcurview(&view);
  gwork->refreshopen = 0;
  const zsize_tag box{1, 2, 3, 4};

  ibeginrefresh();
  growrefreshbybox(&box);
  EXPECT_EQ(gwork->refreshopen, 0);

  viewscreenstate(&view)->wnd.shown = 1;
  // A shown view on a document that is not drawn changes nothing either.
  ibeginrefresh();
  EXPECT_EQ(gwork->refreshopen, 0);
  doc.displayed = 1;
  const zsize_tag invalid{1e11f, -1e11f, 1e11f, -1e11f};
  growrefreshbybox(&invalid);
  EXPECT_EQ(gwork->refreshopen, 0);
  ibeginrefresh();
  EXPECT_EQ(gwork->refreshopen, 1);
  EXPECT_GE(gwork->refresharea.xmin, UNSETEXTENT);
  growrefreshbybox(&box);
  growrefreshbybox(&invalid);
  EXPECT_EQ(gwork->refresharea.xmin, 1.0f);
  EXPECT_EQ(gwork->refresharea.ymax, 4.0f);
  // Open already: nothing changes.
  ibeginrefresh();
  EXPECT_EQ(gwork->refresharea.xmax, 2.0f);

  gwork->refreshlists[0] = newlinexy(0, 0, 1, 1);
  gwork->refreshlistcount = 1;
  EXPECT_EQ(countrefreshitems(), 1);
  iclearrefreshlists();
  EXPECT_EQ(countrefreshitems(), 0);
  EXPECT_EQ(gwork->refreshlists[0], nullptr);

  // Temporary items go to the first list, made when there is none.
  addrefreshitem(newlinexy(0, 0, 1, 1));
  addrefreshitem(newlinexy(1, 1, 2, 2));
  int count = -1;
  countrefreshitems(0, &count);
  EXPECT_EQ(count, 2);
  iclearrefreshlists();
  countrefreshitems(0, &count);
  EXPECT_EQ(count, 0);
  // Other codes count the document's tagged entries of the code.
  clearmsg();
  addtagentry(&doc, 7);
  addtagentry(&doc, 3);
  addtagentry(&doc, 7);
  countrefreshitems(7, &count);
  EXPECT_EQ(count, 2);
  countrefreshitems(5, &count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(msgok());

  // A section starts the area afresh: its extent, grown by a stroke width.
  zitemtree* section = newnamedtreenode("S");
  section->extent = {0, 10, 0, 5};
  section->header->stroke = 1;
  section->header->strokewidth = 0.5f;
  zenviron env{};
  initenviron(&doc, section, &env);
  // The view's own temporary items go with the old picture.
  view.itemlist = newlinexy(0, 0, 1, 1);
  refreshsection(&env);
  EXPECT_EQ(view.itemlist, nullptr);
  EXPECT_EQ(gwork->refreshopen, 1);
  EXPECT_EQ(gwork->refresharea.xmin, -0.5f);
  EXPECT_EQ(gwork->refresharea.ymax, 5.5f);
  section->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  refreshsection(&env);
  EXPECT_EQ(gwork->refreshopen, 0);
  section->extent = {20, 30, 0, 1};
  growrefreshbynode(&env);
  EXPECT_EQ(gwork->refreshopen, 1);
  EXPECT_EQ(gwork->refresharea.xmax, 30.5f);
  ideletetree_impl(&section);

  gwork->refreshopen = 0;
  doc.displayed = 0;
  view.screenstate->wnd.shown = 0;
  setcurdoc(saveddoc);
  setcurview(savedview);
  freeview(&view);
  freedoc(&doc);
}

TEST(Refresh, HowDeepASectionIsDrawnInTheView) {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  zdoc_tag doc{};
  initdoc(&doc);
  doc.rootsection = newnamedtreenode("");
  auto section = [](zitemtree* parent, const char* name, int number) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    ijointree_impl(n, parent);
    return n;
  };
  zitemtree* a = section(doc.rootsection, "A", 100);
  zitemtree* b = section(a, "B", 100);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setcurdoc(&doc);
  setcurview(&view);
  struct Case {
    zitemtree* node;
    bool drawn;
    int depth;
  } cases[] = {{doc.rootsection, true, 1}, {a, true, 2}, {b, true, 3}};
  for (const Case& c : cases) {
    zenviron env{}, out{};
    initenviron(&doc, c.node, &env);
    bool drawn = false;
    int depth = -1;
    viewsectionrelation(&env, &drawn, &out, &depth);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(depth, c.depth);
  }
  // A section holding the view's working section is drawn at depth 0; one
  // the view's item numbers leave out is not drawn.
  initenviron(&doc, a, &view.workenv);
  zenviron env{}, out{};
  initenviron(&doc, doc.rootsection, &env);
  bool drawn = false;
  int depth = -1;
  viewsectionrelation(&env, &drawn, &out, &depth);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(out.node, a);
  initenviron(&doc, doc.rootsection, &view.workenv);
  view.viewfilter.blocks = parserangetext("200..300", SELK_ITEMS);
  initenviron(&doc, b, &env);
  viewsectionrelation(&env, &drawn, &out, &depth);
  EXPECT_FALSE(drawn);
  idelseldata_impl(&view.viewfilter);
  setcurdoc(saveddoc);
  setcurview(savedview);
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
