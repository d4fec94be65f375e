// Stretching by lasso: the plain and constrained stretch, the drag query
// and MOVELASSO.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/cmds/lasso.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

class Lasso : public CmdTest {
 protected:
  void lines(std::initializer_list<const char*> texts) {
    for (const char* t : texts) ASSERT_EQ(run(t), kOk) << t;
  }
  zselitemref* refs(std::initializer_list<int> numbers) {
    zenviron env{};
    initenviron(&doc_, doc_.rootsection, &env);
    zselitemref* list = nullptr;
    for (int n : numbers) appendselitemref(makeselitemref(&env, n), &list);
    return list;
  }
  static std::vector<const zgeomline*> geoms(const zitem* list) {
    std::vector<const zgeomline*> out;
    for (const zitem* i = list; i != nullptr; i = i->next)
      out.push_back(i->type == ITEM_LINE ? &static_cast<const zlineitem*>(i)->geom : nullptr);
    return out;
  }
};

TEST_F(Lasso, StretchedEndsByMode) {
  lines({"FROM 0,0 TO 100,0", "FROM 200,0 TO 200,100"});
  zselitemref* horizontal = refs({100});
  zselitemref* vertical = refs({200});
  struct {
    int mode;
    zselitemref* end;
    float dx, dy, x, y;
  } cases[] = {
      {1, horizontal, 10, 5, 112.5f, 0},  // slides along the line
      {0, horizontal, 10, 5, 110, 5},     // the plain offset
      {1, vertical, 10, 0, 210, 100},     // across the drag: the plain offset
      {2, horizontal, 10, 5, 112.5f, 0},
  };
  for (const auto& c : cases) {
    zitem* out = igetlassodragitems_impl(c.mode, nullptr, nullptr, c.end, c.dx, c.dy);
    ASSERT_NE(out, nullptr);
    const zgeomline& g = asline(out)->geom;
    EXPECT_NEAR(g.endx, c.x, 1e-3f) << c.mode;
    EXPECT_NEAR(g.endy, c.y, 1e-3f) << c.mode;
    idelitemlist_impl(&out);
  }
  // The query leaves the design as it was.
  EXPECT_FLOAT_EQ(geom(100)->endx, 100.0f);
  EXPECT_TRUE(msgok());
  idelselitemlst_impl(&horizontal);
  idelselitemlst_impl(&vertical);
}

TEST_F(Lasso, PropagationStopsAfterEightPasses) {
  // A stretched line and twelve inside segments after it, listed last
  // first so that each pass carries the move one segment further.
  lines({"FROM 0,0 TO 10,0"});
  std::vector<int> inside;
  for (int k = 1; k <= 12; ++k) {
    const std::string t = "FROM " + std::to_string(10 * k) + ",0 TO " + std::to_string(10 * k + 10) + ",0";
    ASSERT_EQ(run(t), kOk);
    inside.insert(inside.begin(), 100 * (k + 1));
  }
  zenviron env{};
  initenviron(&doc_, doc_.rootsection, &env);
  zselitemref* in = nullptr;
  for (int n : inside) appendselitemref(makeselitemref(&env, n), &in);
  zselitemref* end = refs({100});
  zitem* out = igetlassodragitems_impl(1, in, nullptr, end, 10, 5);
  const auto g = geoms(out);
  ASSERT_EQ(g.size(), 13u);
  // g[0] is the stretched line, g[12] the first inside segment.
  EXPECT_NEAR(g[0]->endx, 22.5f, 1e-3f);
  for (int k = 1; k <= 12; ++k) {
    const zgeomline* s = g[static_cast<size_t>(13 - k)];
    if (k <= kLassoPasses) {
      EXPECT_NEAR(s->startx, 10.0f * k + 12.5f, 1e-3f) << k;
      EXPECT_NEAR(s->starty, 0.0f, 1e-3f) << k;
    } else {
      EXPECT_NEAR(s->starty, 5.0f, 1e-3f) << k;  // only the drag moved it
    }
  }
  idelitemlist_impl(&out);
  idelselitemlst_impl(&in);
  idelselitemlst_impl(&end);
}

TEST_F(Lasso, MoveLassoStretchesARectangle) {
  lines({"FROM 0,0 TO 20,0", "TO 20,10", "TO 0,10", "TO 0,0"});
  ASSERT_EQ(run("MOVELASSO (2) STARTPT (3) ENDPT (1) BY 5 0"), kOk);
  EXPECT_FLOAT_EQ(geom(100)->endx, 25.0f);
  EXPECT_FLOAT_EQ(geom(200)->startx, 25.0f);
  EXPECT_FLOAT_EQ(geom(200)->endx, 25.0f);
  EXPECT_FLOAT_EQ(geom(300)->startx, 25.0f);
  EXPECT_FLOAT_EQ(geom(400)->startx, 0.0f);
  EXPECT_FLOAT_EQ(geom(100)->startx, 0.0f);
  // Undone as one step.
  ASSERT_EQ(run("UNDO"), kOk);
  EXPECT_FLOAT_EQ(geom(100)->endx, 20.0f);
  EXPECT_FLOAT_EQ(geom(200)->startx, 20.0f);
}

TEST_F(Lasso, DistanceDimensionFollowsTheStretchedPoints) {
  lines({"FROM 0,0 TO 20,0"});
  zitem* d = nullptr;
  allocitem(&d, ITEM_DIM1);
  zdimitem* dim = asdim(d);
  dim->itemnum = 200;
  dim->pts.kind = ITEM_DIM1;
  dim->pts.a = {0, -5};
  dim->pts.b = {20, -5};
  dim->pts.g = {0, 0};
  dim->pts.h = {20, 0};
  dim->value = 20.0f;
  additemnode(&doc_, d, doc_.rootsection, nullptr);
  // The line's end slides along it to x + 12.5; the foot on it goes along,
  // the other foot (on nothing moved) takes the drag.
  ASSERT_EQ(run("MOVELASSO (2) ENDPT (1) BY 10 5 KEEP 1"), kOk);
  zitemtree* n = nullptr;
  finditembynum(doc_.rootsection, 200, &n);
  ASSERT_NE(n, nullptr);
  const zdimitem* moved = asdim(n->item);
  EXPECT_NEAR(moved->pts.h.x, 32.5f, 1e-3f);
  EXPECT_NEAR(moved->pts.h.y, 0.0f, 1e-3f);
  EXPECT_NEAR(moved->pts.g.x, 10.0f, 1e-3f);
  EXPECT_NEAR(moved->pts.g.y, 5.0f, 1e-3f);
  // The dimension line keeps its direction.
  EXPECT_NEAR(moved->pts.a.y, moved->pts.b.y, 1e-3f);
  EXPECT_NEAR(moved->pts.b.x, 32.5f, 1e-3f);
}

// A dimension of the kind with its four points, added to the design.
zdimitem* adddim(zdoc_tag* doc, int type, int number, zcoord_tag a, zcoord_tag b, zcoord_tag g, zcoord_tag h) {
  zitem* d = nullptr;
  allocitem(&d, type);
  zdimitem* dim = asdim(d);
  dim->itemnum = static_cast<uint16_t>(number);
  dim->pts.kind = static_cast<int16_t>(type);
  dim->pts.a = a;
  dim->pts.b = b;
  dim->pts.g = g;
  dim->pts.h = h;
  dim->vals[1] = 2;  // millimetres
  dim->cell.size = 2.5f;
  additemnode(doc, d, doc->rootsection, nullptr);
  return dim;
}

TEST_F(Lasso, AngleDimensionMovesWithItsLegs) {
  // Legs along the axes from the vertex at the origin; a third line apart.
  lines({"FROM 0,0 TO 20,0", "FROM 0,0 TO 0,20", "FROM 50,50 TO 60,50"});
  adddim(&doc_, ITEM_DIM2, 400, {10, 0}, {0, 10}, {20, 0}, {0, 20});
  auto vertex = [&]() {
    const zdimitem* d = asdim(item(400));
    const zcoord_tag legs[4] = {d->pts.a, d->pts.b, d->pts.g, d->pts.h};
    zcoord_tag v{};
    lineintersect(legs, &v);
    return v;
  };
  struct {
    const char* command;
    float x, y;
  } cases[] = {
      {"MOVELASSO (1) (2) (4) BY 10 5 KEEP 1", 10, 5},  // a leg on a moved line: the drag
      {"MOVELASSO (3) (4) BY 10 5 KEEP 1", 0, 0},       // nothing under it moved: it stays
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run(c.command), kOk) << c.command;
    const zcoord_tag v = vertex();
    EXPECT_NEAR(v.x, c.x, 1e-3f) << c.command;
    EXPECT_NEAR(v.y, c.y, 1e-3f) << c.command;
    ASSERT_EQ(run("UNDO"), kOk);
  }
}

TEST_F(Lasso, RadiusDimensionFollowsItsArc) {
  // A quarter arc about the origin from (10, 0) to (0, 10); the dimension
  // measures it at its middle.
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->itemnum = 100;
  arc->geom.radius = 10.0f;
  arc->geom.centrex = 0.0f;
  arc->geom.centrey = 0.0f;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 15.707964f;
  additemnode(&doc_, arc, doc_.rootsection, nullptr);
  const float r = 7.0710678f;
  adddim(&doc_, ITEM_DIM3, 200, {r, r}, {r, r}, {0, 0}, {0, 0});
  // The arc's start stretched along its circle; the dimension, in the
  // lasso, goes with the arc rather than with the drag.
  ASSERT_EQ(run("MOVELASSO (2) STARTPT (1) BY 0 5 KEEP 2"), kOk);
  const zgeomline* g = geom(100);
  ASSERT_NE(g, nullptr);
  EXPECT_GT(std::fabs(g->starty), 1.0f);  // the arc did change
  const zdimitem* d = asdim(item(200));
  EXPECT_NEAR(d->pts.h.x, g->centrex, 1e-3f);
  EXPECT_NEAR(d->pts.h.y, g->centrey, 1e-3f);
  zcoord_tag half{};
  ipointonline_impl(g, g->length / 2.0f, &half);
  EXPECT_NEAR(d->pts.b.x, half.x, 1e-2f);
  EXPECT_NEAR(d->pts.b.y, half.y, 1e-2f);
  EXPECT_NEAR(d->value, std::hypot(half.x - g->centrex, half.y - g->centrey), 1e-3f);
}

// In mode 2 a stretched arc stays on its circle: centre and radius kept,
// the sweep grown by the angle its end moved round.
TEST_F(Lasso, CircleModeKeepsTheArcsCircle) {
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->itemnum = 100;
  arc->geom.radius = 10.0f;
  arc->geom.centrex = 0.0f;
  arc->geom.centrey = 0.0f;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 15.707964f;
  additemnode(&doc_, arc, doc_.rootsection, nullptr);
  zselitemref* end = refs({100});
  zitem* out = igetlassodragitems_impl(2, nullptr, nullptr, end, -5, 0);
  ASSERT_NE(out, nullptr);
  const zgeomline& g = asline(out)->geom;
  EXPECT_NEAR(g.centrex, 0.0f, 1e-3f);
  EXPECT_NEAR(g.centrey, 0.0f, 1e-3f);
  EXPECT_NEAR(g.radius, 10.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(g.endx, g.endy), 10.0f, 1e-3f);
  EXPECT_NEAR(g.endx, -5.0f, 1e-3f);
  EXPECT_NEAR(g.sweep, std::atan2(g.endy, g.endx), 1e-3f);
  EXPECT_NEAR(g.length, g.sweep * 10.0f, 1e-2f);
  EXPECT_FLOAT_EQ(g.startx, 10.0f);
  idelitemlist_impl(&out);
  idelselitemlst_impl(&end);
}

TEST_F(Lasso, DragCopiesAreExplodedIntoPlotItems) {
  lines({"FROM 0,0 TO 20,0"});
  zitem* a = nullptr;
  allocitem(&a, ITEM_ARROW);
  zarrowitem* arrow = static_cast<zarrowitem*>(a);
  arrow->itemnum = 200;
  arrow->start = {0, 10};
  arrow->end = {20, 10};
  arrow->headsize = 2.0f;
  arrow->width = 0.0f;
  additemnode(&doc_, a, doc_.rootsection, nullptr);
  zselitemref* in = refs({100, 200});
  zitem* out = igetlassodragitems_impl(0, in, nullptr, nullptr, 10, 0);
  idelselitemlst_impl(&in);
  ASSERT_NE(out, nullptr);
  int count = 0;
  for (zitem* i = out; i != nullptr; i = i->next) {
    ++count;
    EXPECT_NE(i->type, ITEM_ARROW);
  }
  EXPECT_GT(count, 2);  // the line and the arrow's shaft and head
  idelitemlist_impl(&out);
  EXPECT_TRUE(msgok());
}

}  // namespace

// Points that barely move: a circle-mode arc end without a drag stays put
// instead of falling onto the centre, and a line too short to be turned
// about an end still takes both of its new points.
TEST_F(Lasso, DegenerateDragsAndLines) {
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->itemnum = 100;
  arc->geom.radius = 10.0f;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 15.707964f;
  additemnode(&doc_, arc, doc_.rootsection, nullptr);
  zselitemref* end = refs({100});
  zitem* out = igetlassodragitems_impl(2, nullptr, nullptr, end, 0.001f, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(asline(out)->geom.endx, 0.001f, 1e-3f);
  EXPECT_NEAR(asline(out)->geom.endy, 10.0f, 1e-3f);
  idelitemlist_impl(&out);
  idelselitemlst_impl(&end);

  zlineitem* line = newlinexy(0, 50, 100, 50);
  line->itemnum = 200;
  additemnode(&doc_, line, doc_.rootsection, nullptr);
  zlineitem* dot = newlinexy(100, 50, 100, 50);
  dot->itemnum = 300;
  additemnode(&doc_, dot, doc_.rootsection, nullptr);
  zselitemref* stretched = refs({200});
  zselitemref* inside = refs({300});
  out = igetlassodragitems_impl(1, inside, nullptr, stretched, 10, 5);
  std::vector<const zgeomline*> g = geoms(out);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NEAR(g[0]->endx, 112.5f, 1e-3f);
  ASSERT_NE(g[1], nullptr);
  EXPECT_NEAR(g[1]->startx, 112.5f, 1e-3f);
  EXPECT_NEAR(g[1]->starty, 50.0f, 1e-3f);
  EXPECT_NEAR(g[1]->endx, 112.5f, 1e-3f);
  EXPECT_NEAR(g[1]->endy, 50.0f, 1e-3f);
  idelitemlist_impl(&out);
  idelselitemlst_impl(&stretched);
  idelselitemlst_impl(&inside);
}

// A straight line that kept the sweep of the arc it once was is stretched
// as a line in circle mode, not round a circle it does not have.
TEST_F(Lasso, CircleModeTakesAStraightLineAsALine) {
  zlineitem* line = newlinexy(0, 0, 100, 0);
  line->itemnum = 100;
  line->geom.radius = -1.0f;
  line->geom.sweep = 0.5f;
  additemnode(&doc_, line, doc_.rootsection, nullptr);
  zselitemref* end = refs({100});
  zitem* out = igetlassodragitems_impl(2, nullptr, nullptr, end, 10, 5);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(asline(out)->geom.endx, 112.5f, 1e-3f);
  EXPECT_NEAR(asline(out)->geom.endy, 0.0f, 1e-3f);
  idelitemlist_impl(&out);
  idelselitemlst_impl(&end);
}
