// Step-and-repeat copies of selected one-ups dragged out on a sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/work.h"
#include "iface/docplots.h"
#include "iface/sheetlayout.h"
#include "korvid/docplots.h"
#include "korvid/context.h"

namespace {

// A drag copies the selected one-ups: their cutting lines set the spacing
// and are drawn step by step; other items of the layer are no one-ups and
// LCOPY would copy nothing of them.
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
  zitemtree* n1 = newnamedtreenode("KNIFE1");
  n1->firstnum = n1->lastnum = 100;
  ijointree_impl(n1, l1);
  zlineitem* l = newlinexy(0, 0, 5, 3);
  l->itemnum = 100;
  additemnode(&doc, l, n1, nullptr);

  zenviron layer{};
  initenviron(&doc, l1, &layer);
  zselitemref* picked = makeselitemrefrange(&layer, 100, 100);
  zcopytimes rec{};
  const float far[2] = {27, 1};
  icalccopytimes(&doc, &view, picked, 10, 0, &rec);
  EXPECT_EQ(rec.count, 0) << "a section of the layer is no one-up";
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, far), 0);
  EXPECT_EQ(idragcopytimes(&doc, &view, &rec, 2), nullptr);
  freecopytimes(&rec);
  idelselitemlst_impl(&picked);
  icalccopytimes(&doc, &view, nullptr, 10, 0, &rec);
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, far), 0);
  EXPECT_TRUE(msgok());

  // A one-up that shows a design: the design's cutting lines at its place.
  zdoc_tag* part = addembeddoc(&doc, "PART.DES");
  part->loaded = 1;
  part->rootsection = newnamedtreenode("");
  initenviron(part, part->rootsection, &part->workenv);
  zlineitem* cut = newlinexy(0, 0, 4, 0);
  cut->itemnum = 100;
  cut->typecode = 1;
  additemnode(part, cut, part->rootsection, nullptr);
  // A construction line reaching well past the cut: the one-up's box holds
  // it, the copies' spacing does not.
  zlineitem* guide = newlinexy(0, 0, 30, 0);
  guide->itemnum = 200;
  guide->typecode = 5;
  additemnode(part, guide, part->rootsection, nullptr);
  zitem* inc = newsectionitem();
  zsectionitem* si = assection(inc);
  std::memcpy(si->name, "N2        ", 10);
  si->itemnum = 200;
  si->include = 1;
  si->placement = ztransform_tag{50, 20, 1, 0, 0, 1};
  addincludenode(inc, part, l1);
  ideleteitem_impl(&inc);
  picked = makeselitemrefrange(&layer, 100, 200);
  icalccopytimes(&doc, &view, picked, 10, 0, &rec);
  EXPECT_EQ(rec.count, 1);
  EXPECT_EQ(rec.items[0], 200);
  EXPECT_FLOAT_EQ(rec.extent.xmax, 54.0f);
  const float past[2] = {90, 20};
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, past), 3);
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, far), 0);
  // The drag draws copy k moved by k steps.
  zitem* copies = idragcopytimes(&doc, &view, &rec, 3);
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(copies->next, nullptr);
  ASSERT_NE(copies->next->next, nullptr);
  EXPECT_EQ(copies->next->next->next, nullptr);
  EXPECT_FLOAT_EQ(asline(copies)->geom.startx, 60.0f);
  EXPECT_FLOAT_EQ(asline(copies)->geom.starty, 20.0f);
  EXPECT_FLOAT_EQ(asline(copies->next)->geom.endx, 74.0f);
  EXPECT_FLOAT_EQ(asline(copies->next->next)->geom.endx, 84.0f);
  idelitemlist_impl(&copies);
  EXPECT_EQ(idragcopytimes(&doc, &view, &rec, 0), nullptr);
  // No step: the identity frame and no copies.
  icalccopytimes(&doc, &view, picked, 0.001f, 0, &rec);
  EXPECT_EQ(rec.direction.x, 1.0f);
  EXPECT_EQ(indragcopytimes(&doc, &view, &rec, far), 0);
  freecopytimes(&rec);
  idelselitemlst_impl(&picked);
  EXPECT_TRUE(msgok()) << gwork->messagecode;
  freeview(&view);
  freedoc(&doc);
}

TEST(IfaceSheetLayout, FittingScaleOfAnExtent) {
  const zsize_tag box{0, 100, 0, 50};
  EXPECT_FLOAT_EQ(icalcpscale(220, 220, &box, 10), 2.0f);
  const zsize_tag flat{0, 100, 0, 0.001f};
  EXPECT_FLOAT_EQ(icalcpscale(220, 220, &flat, 10), 2.0f);  // the flat side does not limit
}

// The temporary outline of a sheet: one closed rectangle below ":SHEET",
// replaced on each call, gone after the delete; no sheet, no section.
TEST(IfaceSheetLayout, TemporaryOutlineReplacesItselfBelowTheSheet) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setdefaultdocview(nullptr, nullptr);

  EXPECT_EQ(icreateKOVASection(&doc, &view, {0, 0}, {100, 50}, 0), 0);
  EXPECT_TRUE(msgok());

  zitemtree* sheet = newnamedtreenode("SHEET");
  sheet->firstnum = sheet->lastnum = 500;
  ijointree_impl(sheet, doc.rootsection);
  zlineitem* edge = newlinexy(-10, -10, 200, -10);
  edge->itemnum = 100;
  additemnode(&doc, edge, sheet, nullptr);

  auto temp = [&] {
    zitemtree* n = nullptr;
    finditembynum(sheet, 29200, &n);
    return n;
  };
  ASSERT_EQ(icreateKOVASection(&doc, &view, {0, 0}, {100, 50}, 0), 1);
  ASSERT_EQ(icreateKOVASection(&doc, &view, {10, 20}, {60, 40}, 0), 1);
  zitemtree* t = temp();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->header, nullptr);
  EXPECT_EQ(std::string(t->header->name, 10), "KOVATEMP  ");
  EXPECT_GT(t->header->classcode, 1000);
  EXPECT_EQ(t->header->stroke, 7);
  // The second rectangle replaced the first: its extent alone.
  EXPECT_FLOAT_EQ(t->extent.xmin, 10.0f);
  EXPECT_FLOAT_EQ(t->extent.ymax, 40.0f);
  int lines = 0;
  for (int n = 100; n <= 400; n += 100) {
    zitemtree* leaf = nullptr;
    finditembynum(t, n, &leaf);
    lines += leaf != nullptr ? 1 : 0;
  }
  EXPECT_EQ(lines, 4);
  zitemtree* kept = nullptr;
  finditembynum(sheet, 100, &kept);
  EXPECT_NE(kept, nullptr);
  // With the flag the sheet is emptied first.
  ASSERT_EQ(icreateKOVASection(&doc, &view, {0, 0}, {100, 50}, 1), 1);
  kept = nullptr;
  finditembynum(sheet, 100, &kept);
  EXPECT_EQ(kept, nullptr);
  EXPECT_NE(temp(), nullptr);

  EXPECT_EQ(ideleteKOVASection(&doc, &view), 1);
  EXPECT_EQ(temp(), nullptr);
  EXPECT_EQ(ideleteKOVASection(&doc, &view), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), nullptr);
  freeview(&view);
  freedoc(&doc);
}

TEST(IfaceSheetLayout, APictureOfASheetLayoutIsOwnedByItsPlot) {
  zdoc_tag design{};
  initdoc(&design);
  design.loaded = 1;
  design.rootsection = newnamedtreenode("");
  const float sq[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1]);
    l->itemnum = static_cast<uint16_t>(100 + 100 * k);
    l->typecode = 1;
    additemnode(&design, l, design.rootsection, nullptr);
  }
  initenviron(&design, design.rootsection, &design.workenv);
  zsheetoptions request{};
  request.plain = 1;
  request.modes[0] = 1;
  request.left = request.right = request.top = request.bottom = 10;
  const float size[] = {1000, 700};
  zsheetcandidate result{};
  ASSERT_EQ(icalcsheetlayouts(&design, &request, 1, size, 1, &result), 1);
  auto plot = newdocplot();
  char code[7] = "xxxxxx";
  ASSERT_EQ(iOpenSheetDocPlot(&design, &request, &result, plot.get(), code), 1);
  EXPECT_EQ(std::string(code, 6), "      ");
  ASSERT_NE(plot->doc, nullptr);
  EXPECT_EQ(plot->ownsdoc, 1);
  // The picture spans the sheet's edge.
  EXPECT_NEAR(plot->extent.xmin, 0, 1e-3f);
  EXPECT_NEAR(plot->extent.xmax, 1000, 1e-3f);
  EXPECT_NEAR(plot->extent.ymax, 700, 1e-3f);
  iCloseSheetDocPlot(plot.get());
  EXPECT_EQ(plot->doc, nullptr);
  // No pattern for the result: nothing opened.
  zsheetcandidate none = result;
  none.sheet[0] = none.sheet[1] = 50;
  EXPECT_EQ(iOpenSheetDocPlot(&design, &request, &none, plot.get(), code), 0);
  EXPECT_EQ(plot->doc, nullptr);
  EXPECT_EQ(gwork->messagecode[0], ' ');
  freedoc(&design);
}

}  // namespace
