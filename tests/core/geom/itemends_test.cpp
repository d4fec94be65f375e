#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.1415927f;

zgeomline arcgeom(float r, float a0, float sweep) {
  zgeomline g{};
  g.radius = r;
  g.startx = r * std::cos(a0);
  g.starty = r * std::sin(a0);
  g.endx = r * std::cos(a0 + sweep);
  g.endy = r * std::sin(a0 + sweep);
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return g;
}

zitem* lineitem(const zgeomline& g) {
  zcoord_tag o{0, 0};
  zitem* it = newlineitem(&o, &o);
  asline(it)->geom = g;
  return it;
}

zitem* bezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_BEZIER);
  zbezieritem* z = asbezier(it);
  z->next = nullptr;
  z->typecode = 1;
  z->pointage = 0;
  z->p[0] = a;
  z->p[1] = b;
  z->p[2] = c;
  z->p[3] = d;
  return it;
}

TEST(ItemEnds, MovingAnArcEnd) {
  struct {
    float sweep;
    float past;  // radians the end moves back beyond the start
    bool straight;
    float expect;
  } cases[] = {
      {0.2f, 0.005f, true, 0},
      {0.2f, 0.02f, false, 2 * kPi - 0.02f},
      {2.0f, 0.005f, false, 2 * kPi - 0.005f},
      {-0.2f, 0.005f, true, 0},
      {-2.0f, 0.005f, false, -(2 * kPi - 0.005f)},
      {1.0f, -0.5f, false, 0.5f},  // end moved back, not past the start
  };
  for (auto& c : cases) {
    zgeomline g = arcgeom(10, 0.3f, c.sweep);
    float a = 0.3f - (c.sweep > 0 ? c.past : -c.past);
    zcoord_tag p{10 * std::cos(a), 10 * std::sin(a)};
    setgeomlineend(1, &p, &g);
    EXPECT_EQ(g.radius < 0, c.straight) << c.sweep << " " << c.past;
    if (c.straight) {
      EXPECT_NEAR(g.length, 10 * c.past, 1e-4);
    } else {
      EXPECT_NEAR(g.sweep, c.expect, 1e-4) << c.sweep << " " << c.past;
      EXPECT_NEAR(g.length, std::fabs(c.expect) * 10, 1e-3);
    }
  }
}

TEST(ItemEnds, SetItemEnd) {
  // A straight line without bridges: its end moved onto its start.
  zcoord_tag a{0, 0}, b{5, 0};
  zitem* l = newlineitem(&a, &b);
  setitemend(1, &a, l);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(asline(l)->geom.length, 0.0f);
  setitemend(2, &b, l);
  EXPECT_FLOAT_EQ(asline(l)->geom.startx, 5.0f);
  ideleteitem_impl(&l);

  // A point beyond the end of a Bezier moves P3 and nothing else.
  zitem* bz = bezier({0, 0}, {1, 2}, {3, 2}, {4, 0});
  zcoord_tag beyond{5, -1};
  setitemend(1, &beyond, bz);
  zcoord_tag* p = asbezier(bz)->p;
  EXPECT_FLOAT_EQ(p[1].x, 1.0f);
  EXPECT_FLOAT_EQ(p[2].y, 2.0f);
  EXPECT_FLOAT_EQ(p[3].x, 5.0f);
  ideleteitem_impl(&bz);
  // Moving the start to the curve's middle keeps the second half.
  bz = bezier({0, 0}, {1, 2}, {3, 2}, {4, 0});
  p = asbezier(bz)->p;
  zcoord_tag mid{2, 1.5f};
  setitemend(2, &mid, bz);
  EXPECT_FLOAT_EQ(p[0].x, 2.0f);
  EXPECT_FLOAT_EQ(p[3].x, 4.0f);
  EXPECT_NEAR(p[1].x, 2.75f, 0.01f);  // de Casteljau handles of the right half
  EXPECT_NEAR(p[2].x, 3.5f, 0.01f);
  EXPECT_NEAR(p[2].y, 1.0f, 0.01f);  // de Casteljau handle of the right half
  ideleteitem_impl(&bz);
}

TEST(ItemEnds, Lengths) {
  zitem* straight = bezier({0, 0}, {1, 1}, {2, 2}, {3, 3});
  EXPECT_NEAR(itemlength(straight), std::sqrt(18.0f), 1e-5);
  // A quarter circle's cubic approximation measures close to pi/2 r.
  zitem* q = bezier({10, 0}, {10, 5.5228f}, {5.5228f, 10}, {0, 10});
  EXPECT_NEAR(itemlength(q), kPi * 5, 0.01f);
  zcoord_tag a{0, 0}, b{0, 2};
  zitem* list = newlineitem(&a, &b);
  list->next = q;
  q->next = straight;
  EXPECT_NEAR(listlength(list), 2 + kPi * 5 + std::sqrt(18.0f), 0.02f);
  EXPECT_EQ(longestitem(list), q);
  EXPECT_EQ(listlength(nullptr), 0.0f);
  EXPECT_EQ(longestitem(nullptr), nullptr);
  idelitemlist_impl(&list);
}

TEST(ItemEnds, CirclesAndAngles) {
  zitem* c = lineitem(arcgeom(3, 0, 2 * kPi));
  zcoord_tag m;
  igetmidpt_impl(c, &m);
  EXPECT_NEAR(m.x, -3.0f, 1e-5);
  EXPECT_NEAR(m.y, 0.0f, 1e-5);
  asline(c)->geom.sweep = 6.28317f;
  EXPECT_FALSE(isfullcircle(c));
  asline(c)->geom.sweep = -6.28318f;
  EXPECT_TRUE(isfullcircle(c));
  // Start directions: straight, counter-clockwise and clockwise arcs.
  asline(c)->geom = arcgeom(3, 0, 1);
  EXPECT_FLOAT_EQ(itemstartangle(c), kPi / 2);
  asline(c)->geom = arcgeom(3, 0, -1);
  EXPECT_FLOAT_EQ(itemstartangle(c), -kPi / 2);
  asline(c)->geom = arcgeom(3, kPi / 2, -1);
  EXPECT_NEAR(itemstartangle(c), 0.0f, 1e-6);
  zcoord_tag a{0, 0}, b{-1, -1};
  zitem* l = newlineitem(&a, &b);
  EXPECT_FLOAT_EQ(itemstartangle(l), -3 * kPi / 4);
  ideleteitem_impl(&c);
  ideleteitem_impl(&l);
}

TEST(ItemEnds, ChainRoundNeedsLoopArea) {
  zitem* c = lineitem(arcgeom(3, 0, 2 * kPi));
  bool round = ischainround(c);
  if (msgis("NOTIMP")) {
    EXPECT_FALSE(round);  // area of the loop code not there yet
    clearmsg();
  } else {
    EXPECT_TRUE(round);
  }
  ideleteitem_impl(&c);
}

TEST(ItemEnds, ReversingAChain) {
  // Line (0,0)-(1,0), arc to (2,1), Bezier to (3,1), arrow: reversed in place.
  zcoord_tag a{0, 0}, b{1, 0};
  zitem* list = newlineitem(&a, &b);
  zgeomline g{};
  g.radius = 1;
  g.startx = 1;
  g.endx = 2;
  g.endy = 1;
  g.centrex = 1;
  g.centrey = 1;
  g.sweep = kPi / 2;
  g.length = kPi / 2;
  list->next = lineitem(g);
  list->next->next = bezier({2, 1}, {2.3f, 1}, {2.6f, 1}, {3, 1});
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  asarrow(arrow)->start = {3, 1};
  asarrow(arrow)->end = {4, 1};
  asarrow(arrow)->sweep = 0.5f;
  list->next->next->next = arrow;
  arrow->next = nullptr;

  reverseitemlist(&list);
  ASSERT_EQ(list, arrow);
  EXPECT_FLOAT_EQ(asarrow(arrow)->start.x, 3.0f);  // other kinds unchanged
  zitem* bz = list->next;
  EXPECT_FLOAT_EQ(asbezier(bz)->p[0].x, 3.0f);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[1].x, 2.6f);
  zitem* arc = bz->next;
  EXPECT_FLOAT_EQ(asline(arc)->geom.startx, 2.0f);
  EXPECT_FLOAT_EQ(asline(arc)->geom.sweep, -kPi / 2);
  zitem* line = arc->next;
  EXPECT_FLOAT_EQ(asline(line)->geom.startx, 1.0f);
  EXPECT_EQ(line->next, nullptr);

  reverseitem(arrow);  // the single-item reversal does turn arrows
  EXPECT_FLOAT_EQ(asarrow(arrow)->start.x, 4.0f);
  EXPECT_FLOAT_EQ(asarrow(arrow)->sweep, -0.5f);
  idelitemlist_impl(&list);

  zitem* empty = nullptr;
  reverseitemlist(&empty);
  EXPECT_EQ(empty, nullptr);
  zitem* one = newlineitem(&a, &b);
  reverseitemlist(&one);
  EXPECT_FLOAT_EQ(asline(one)->geom.startx, 1.0f);
  ideleteitem_impl(&one);
}

TEST(ItemEnds, SortLinesByX) {
  zitem* list = newlinexy(9, 0, 5, 0);
  list->next = newlinexy(3, 1, 1, 1);
  list->next->next = newlinexy(4, 2, 5, 2);
  list->next->next->next = newlinexy(5, 3, 7, 3);  // equal start x to the first
  sortlinesbyx(&list);
  const float startx[] = {1, 4, 5, 5};
  const float y[] = {1, 2, 0, 3};
  int i = 0;
  for (zitem* it = list; it; it = it->next, ++i) {
    ASSERT_LT(i, 4);
    EXPECT_FLOAT_EQ(asline(it)->geom.startx, startx[i]);
    EXPECT_FLOAT_EQ(asline(it)->geom.starty, y[i]);
    EXPECT_LE(asline(it)->geom.startx, asline(it)->geom.endx);
  }
  EXPECT_EQ(i, 4);
  idelitemlist_impl(&list);
}

TEST(ItemEnds, MoveStartPoint) {
  // Straight line: only the start moves.
  zitem* l = newlinexy(0, 0, 4, 0);
  zcoord_tag p{0, 3};
  imovestpt_impl(nullptr, &p, l);
  EXPECT_FLOAT_EQ(asline(l)->geom.starty, 3.0f);
  EXPECT_FLOAT_EQ(asline(l)->geom.length, 5.0f);
  // Ends that coincide: nothing happens.
  zitem* z = newlinexy(1, 1, 1, 1);
  imovestpt_impl(nullptr, &p, z);
  EXPECT_FLOAT_EQ(asline(z)->geom.startx, 1.0f);
  // An arc is carried by the similarity about its end: same sweep, scaled.
  zitem* a = lineitem(arcgeom(1, 0, kPi / 2));  // (1,0) to (0,1)
  zcoord_tag np{2, -1};                         // start twice as far from the end
  imovestpt_impl(nullptr, &np, a);
  const zgeomline& g = asline(a)->geom;
  EXPECT_NEAR(g.radius, 2.0f, 1e-5);
  EXPECT_NEAR(g.centrex, 0.0f, 1e-5);
  EXPECT_NEAR(g.centrey, -1.0f, 1e-5);
  EXPECT_FLOAT_EQ(g.sweep, kPi / 2);
  EXPECT_NEAR(g.length, kPi, 1e-5);
  // A Bezier's inner points follow the same similarity.
  zitem* bz = bezier({0, 0}, {1, 1}, {2, 1}, {3, 0});
  zcoord_tag bp{-3, 0};
  imovestpt_impl(nullptr, &bp, bz);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[1].x, -1.0f);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[1].y, 2.0f);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[3].x, 3.0f);
  ideleteitem_impl(&l);
  ideleteitem_impl(&z);
  ideleteitem_impl(&a);
  ideleteitem_impl(&bz);
}

TEST(ItemEnds, MoveDimensionPoints) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_DIM1);
  zdimitem* d = asdim(it);
  d->pts.a = {0, 0};
  d->pts.b = {10, 0};
  d->pts.e1 = d->pts.e2 = 0;
  d->cell = ztextcell{};
  d->cell.anchorx = 5;
  d->cell.anchory = 2;
  // The picked point is projected onto the dimension's line.
  zcoord_tag p{-2, 3};
  clearmsg();
  imovestpt_impl(nullptr, &p, it);
  EXPECT_FLOAT_EQ(d->pts.a.x, -2.0f);
  EXPECT_FLOAT_EQ(d->pts.a.y, 0.0f);
  EXPECT_FLOAT_EQ(d->cell.anchorx, 4.0f);  // within the span: half the move
  EXPECT_TRUE(msgok());                    // the text laid out again about its point
  clearmsg();
  movedimensionend(nullptr, 4, 1, it);
  EXPECT_FLOAT_EQ(d->pts.b.x, 14.0f);
  EXPECT_FLOAT_EQ(d->pts.b.y, 0.0f);
  EXPECT_FLOAT_EQ(d->cell.anchorx, 6.0f);
  clearmsg();
  ideleteitem_impl(&it);
}

}  // namespace
