// Extents of items, window tests and transforms of item lists.
#include "core/model/itemextent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"

namespace {

zitem* make(int type) {
  zitem* i = nullptr;
  allocitem(&i, type);
  return i;
}

zitem* arcitem(float r, float a0, float s) {
  zitem* i = make(ITEM_LINE);
  zgeomline& g = asline(i)->geom;
  g.radius = r;
  icoordbyang_impl({0, 0}, r, a0, reinterpret_cast<zcoord_tag*>(&g.startx));
  icoordbyang_impl({0, 0}, r, a0 + s, reinterpret_cast<zcoord_tag*>(&g.endx));
  g.centrex = g.centrey = 0;
  g.sweep = s;
  g.length = r * std::fabs(s);
  return i;
}

zitem* lineitem(float x0, float y0, float x1, float y1) {
  zitem* i = make(ITEM_LINE);
  // The record begins with length and radius, and a negative radius marks a straight line.
  asline(i)->geom = {pointdistance({x0, y0}, {x1, y1}), -1, x0, y0, x1, y1, 0, 0, 0};
  return i;
}

zitem* textitem(int justify, float angle) {
  zitem* i = make(ITEM_TEXT);
  ztextitem* t = astext(i);
  t->justify = static_cast<int16_t>(justify);
  // Size 1, anchor (10, 20), width 4 and height 2.
  t->cell = {1.0f, angle, 0, 10, 20, 4, 2};
  return i;
}

::testing::AssertionResult near(const zsize_tag& e, zsize_tag w) {
  if (extentsnear(&e, &w)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << e.xmin << " " << e.xmax << " " << e.ymin << " " << e.ymax;
}

TEST(ItemExtent, MarkersAndConstructionLinesHaveNoExtent) {
  zitem* list = nullptr;
  appenditem(&list, newsectionitem());
  appenditem(&list, make(ITEM_SECEND));
  zitem* con = make(ITEM_CONLINE);
  ascon(con)->vector = {1, 0};
  appenditem(&list, con);
  appenditem(&list, make(ITEM_MASK));
  zsize_tag e;
  itemlistextent(list, &e);
  EXPECT_TRUE(isextentempty(&e));
  EXPECT_GE(e.xmin, UNSETEXTENT);
  appenditem(&list, lineitem(1, 2, 3, -4));
  itemlistextent(list, &e);
  EXPECT_TRUE(near(e, {1, 3, -4, 2}));
  idelitemlist_impl(&list);
}

TEST(ItemExtent, TextCellByJustification) {
  struct Case {
    int justify;
    float angle;
    zsize_tag want;
  };
  // Unturned, with justification 0, the cell runs 4 right and 2 down from the anchor. Turned a
  // quarter, right becomes up and down becomes right: x 10..12, y 20..24.
  const Case cases[] = {
      {4, 0.0f, {8, 12, 19, 21}},          // centred on the anchor
      {0, 0.0f, {10, 14, 18, 20}},         // right of and below the anchor
      {8, 0.0f, {6, 10, 20, 22}},          // left of and above
      {0, HALFPI_F, {10, 12, 20, 24}},     // turned a quarter
  };
  for (const Case& c : cases) {
    zitem* t = textitem(c.justify, c.angle);
    zsize_tag e;
    iitemextent_impl(t, &e);
    EXPECT_TRUE(near(e, c.want)) << c.justify << " " << c.angle;
    // Without the full cell it is shrunk by 0.42 of the size on every side.
    textcellextent(&astext(t)->cell, c.justify, 0, &e);
    zsize_tag small;
    // The size is 1, so the centred cell 8..12 shrinks to 8.42..11.58 in x.
    expandextent(&c.want, -0.42f, &small);
    EXPECT_TRUE(near(e, small));
    ideleteitem_impl(&t);
  }
}

TEST(ItemExtent, ArrowHeadShrinksOnShortArrows) {
  zitem* i = make(ITEM_ARROW);
  zarrowitem* a = asarrow(i);
  a->start = {0, 0};
  a->end = {1.6f, 0};
  a->headsize = 5;  // longer than the arrow allows: head length 1.6 / 1.6 = 1
  a->sweep = 0;
  zsize_tag e;
  iitemextent_impl(i, &e);
  // Half the head's width is 0.24 of its length, here 0.24 * 1. With the asked-for 5 it would be
  // 1.2.
  EXPECT_TRUE(near(e, {0, 1.6f, -0.24f, 0.24f}));
  a->headflags = 4;  // wide head
  iitemextent_impl(i, &e);
  EXPECT_TRUE(near(e, {0, 1.6f, -0.42f, 0.42f}));
  ideleteitem_impl(&i);
}

TEST(ItemExtent, Beziers) {
  const zcoord_tag straight[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  zsize_tag e;
  bezierextent(straight, &e);
  EXPECT_TRUE(near(e, {0, 3, 0, 3}));
  zcoord_tag pts[4];
  EXPECT_EQ(igetBezierInflectC_impl(straight, pts), 0);

  // An arch: the top is reached inside the curve.
  const zcoord_tag arch[4] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
  bezierextent(arch, &e);
  EXPECT_TRUE(near(e, {0, 4, 0, 3}));

  // An S shape turns back in x and in y twice each.
  const zcoord_tag s[4] = {{0, 0}, {10, 10}, {-10, 10}, {0, 0.5f}};
  const int n = igetBezierInflectC_impl(s, pts);
  EXPECT_GE(n, 2);
  // Each coordinate's slope is quadratic and crosses zero at most twice, so four points are the
  // limit, just what pts can hold.
  EXPECT_LE(n, 4);
  for (int i = 1; i < n; ++i) EXPECT_FALSE(samepoint(pts[i], pts[i - 1]));
  for (int i = 0; i < n; ++i) {
    EXPECT_FALSE(samepoint(pts[i], s[0]));
    EXPECT_FALSE(samepoint(pts[i], s[3]));
  }

  float params[4];
  int count = 0;
  for (float t : {0.5f, 0.2f, 0.5f, 0.1f}) insertbezierparam(t, params, &count);
  // Parameters are kept in rising order and a repeated 0.5 stays: 0.1, 0.2, 0.5, 0.5, which fills
  // the array.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(params[0], 0.1f);
  EXPECT_EQ(params[3], 0.5f);
}

TEST(ItemExtent, ImagesSectionsAndFileWindows) {
  zitem* im = make(ITEM_IMAGE);
  zimageitem* img = asimage(im);
  img->trans = identitytrans;
  img->trans.tx = 10;
  img->width = 100;
  img->height = 50;
  img->xres = 254;
  img->yres = 254;
  zsize_tag e;
  iitemextent_impl(im, &e);
  // 100 dots at 254 to the inch are 100 / 254 * 25.4 = 10 mm, and 50 are 5. The image hangs down
  // from its origin, so y runs -5..0.
  EXPECT_TRUE(near(e, {10, 20, -5, 0}));
  // With this set, the four corners give the extent, and size and transform no longer count.
  img->fourcorner = 1;
  img->corners[0] = {1, 1};
  img->corners[1] = {3, 1};
  img->corners[2] = {3, 2};
  img->corners[3] = {1, 2};
  iitemextent_impl(im, &e);
  EXPECT_TRUE(near(e, {1, 3, 1, 2}));
  ideleteitem_impl(&im);

  zitem* sec = newsectionitem();
  assection(sec)->extent = {1, 2, 3, 4};
  iitemextent_impl(sec, &e);
  EXPECT_TRUE(extentsequal(&e, &assection(sec)->extent));
  ideleteitem_impl(&sec);

  zitem* win = make(ITEM_FILEWIN);
  // The corners come in no fixed order, so the extent has to sort them: x 5 and 2 become 2..5.
  asfilewin(win)->corner1 = {5, 1};
  asfilewin(win)->corner2 = {2, 4};
  iitemextent_impl(win, &e);
  EXPECT_TRUE(near(e, {2, 5, 1, 4}));
  // A file window never meets a window.
  const zsize_tag all = {-100, 100, -100, 100};
  EXPECT_FALSE(icrossitem_impl(win, &all));
  ideleteitem_impl(&win);
}

TEST(ItemExtent, CrossingAWindow) {
  const zsize_tag w = {0, 10, 0, 10};
  struct Case {
    const char* name;
    zitem* item;
    bool crosses;
  };
  zitem* text = textitem(4, 0);  // cell 8..12 x 19..21, shrunk by 0.25
  astext(text)->cell.anchory = 11.3f;  // shrunk cell 10.55..12.05 in y: outside
  zitem* texton = textitem(4, 0);
  astext(texton)->cell.anchory = 10.0f;
  zitem* con = make(ITEM_CONLINE);
  ascon(con)->point = {5, 20};
  ascon(con)->vector = {0, 1};
  zitem* mask = make(ITEM_MASK);
  // The window is grown slightly, so a line at y = 10.004 still crosses and one at 10.006 does
  // not. The circle about the origin has a quarter of its path in the window. The construction
  // line has no ends, so it runs down through the window although its point is at y = 20.
  const Case cases[] = {
      {"line through", lineitem(-5, 5, 15, 5), true},
      {"line just beyond the grown edge", lineitem(-5, 10.006f, 15, 10.006f), false},
      {"line on the grown edge", lineitem(-5, 10.004f, 15, 10.004f), true},
      {"arc outside", arcitem(1, 0, TWOPI_F), true},
      {"text above", text, false},
      {"text on the edge", texton, true},
      {"vertical construction line", con, true},
      {"mask", mask, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(icrossitem_impl(c.item, &w), c.crosses) << c.name;
    zitem* i = c.item;
    ideleteitem_impl(&i);
  }
}

TEST(ItemExtent, TransformedListExtentLeavesItemsAlone) {
  zitem* list = nullptr;
  appenditem(&list, lineitem(0, 0, 1, 0));
  appenditem(&list, arcitem(1, 0, HALFPI_F));
  ztransform_tag t;
  rotscaleabout({0, 0}, &t, 0, 2);
  t.tx = 5;
  zsize_tag e;
  // x doubles and then shifts by 5: the line's 0..1 becomes 5..7, and the quarter arc reaches y =
  // 2.
  transformedlistextent(list, &t, &e);
  EXPECT_TRUE(near(e, {5, 7, 0, 2}));
  EXPECT_EQ(asline(list)->geom.endx, 1.0f);
  EXPECT_FLOAT_EQ(asline(list->next)->geom.radius, 1.0f);

  itransitemlist_impl(&t, list);
  itemlistextent(list, &e);
  EXPECT_TRUE(near(e, {5, 7, 0, 2}));
  // The inverse takes the items back in place; the arc's length is checked as well because the
  // extent does not show it.
  invtransitemlist(&t, list);
  itemlistextent(list, &e);
  EXPECT_TRUE(near(e, {0, 1, 0, 1}));
  EXPECT_NEAR(asline(list->next)->geom.length, HALFPI_F, 1e-5f);
  EXPECT_TRUE(msgok());
  idelitemlist_impl(&list);
}

TEST(ItemExtent, TransformByMode) {
  // Halving y turns a circle into an ellipse, which one arc cannot follow.
  ztransform_tag squash = identitytrans;
  squash.m22 = 0.5f;
  zellipse el;
  transellipse(&squash, &el);
  zmodetrans mt{};
  mt.trans = squash;
  mt.tolerance = el.tolerance;
  mt.axisa = el.major;
  mt.axisb = el.minor;
  mt.dircos = 1;
  mt.dirsin = 0;

  // Mode 1: the arc becomes a chain of arcs through mapped points.
  mt.mode = 1;
  zitem* list = nullptr;
  appenditem(&list, arcitem(10, 0, PI_F));
  appenditem(&list, lineitem(0, 0, 0, 4));
  // The first arc is replaced by several, so the head of the list can change and is passed by
  // address.
  transitemlistbymode(&mt, &list);
  int arcs = 0;
  zitem* i = list;
  // Stops at the first straight item, the transformed line, leaving i just behind the chain of
  // arcs.
  for (; i != nullptr && i->type == ITEM_LINE && asline(i)->geom.radius > 0; i = i->next) ++arcs;
  EXPECT_GE(arcs, 2);
  ASSERT_NE(i, nullptr);
  EXPECT_FLOAT_EQ(asline(i)->geom.endy, 2.0f);  // the line is transformed as usual
  EXPECT_NEAR(asline(list)->geom.startx, 10.0f, 1e-4f);
  zitem* prev = list;
  // Each arc must start where the one before it ended. The outer ends (10, 0) and (-10, 0) lie on
  // y = 0, where halving y changes nothing.
  for (zitem* p = list->next; p != i; p = p->next) {
    EXPECT_NEAR(asline(p)->geom.startx, asline(prev)->geom.endx, 1e-3f);
    EXPECT_NEAR(asline(p)->geom.starty, asline(prev)->geom.endy, 1e-3f);
    prev = p;
  }
  EXPECT_NEAR(asline(prev)->geom.endx, -10.0f, 1e-4f);
  EXPECT_NEAR(asline(prev)->geom.endy, 0.0f, 1e-4f);
  idelitemlist_impl(&list);

  // Mode 2: texts go; an arc becomes the span of its extent at its centre.
  mt.mode = 2;
  mt.trans = identitytrans;
  // list is empty again after the delete, so a single item left at the end proves the text was
  // dropped.
  appenditem(&list, textitem(0, 0));
  appenditem(&list, arcitem(2, 0, PI_F));
  transitemlistbymode(&mt, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  // The arc's extent runs x -2..2, which becomes a straight line at the centre's y = 0.
  const zgeomline& g = asline(list)->geom;
  EXPECT_LT(g.radius, 0.0f);
  EXPECT_NEAR(g.startx, 2.0f, 1e-5f);  // started right of its end: kept
  EXPECT_NEAR(g.endx, -2.0f, 1e-5f);
  EXPECT_NEAR(g.starty, 0.0f, 1e-5f);
  idelitemlist_impl(&list);
}

}  // namespace
