// Arc pieces put back together into the arcs they were cut from.
#include "core/fold/arcruns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;

// An arc about (cx, cy) of radius r from angle a0 through sweep, rule code.
zlineitem* arc(float cx, float cy, float r, float a0, float sweep, int16_t code = 1) {
  const zcoord_tag s{cx + r * std::cos(a0), cy + r * std::sin(a0)};
  const zcoord_tag m{cx + r * std::cos(a0 + sweep / 2), cy + r * std::sin(a0 + sweep / 2)};
  const zcoord_tag e{cx + r * std::cos(a0 + sweep), cy + r * std::sin(a0 + sweep)};
  zlineitem* l = newlineitem(&s, &e);
  arc3points(&s, &m, &e, &l->geom);
  l->typecode = code;
  return l;
}

std::vector<zgeomline> geoms(const zitem* list) {
  std::vector<zgeomline> out;
  for (; list != nullptr; list = list->next) out.push_back(static_cast<const zlineitem*>(list)->geom);
  return out;
}

TEST(ArcRuns, PiecesOfOneArcBecomeOneArc) {
  struct {
    const char* what;
    float radius;
    float sweep;
    int pieces;
    size_t items;  // after the merge
  } cases[] = {
      {"a quarter in three", 20, kPi / 2, 3, 1},
      {"a clockwise half in four", 10, -kPi, 4, 1},
      {"a radius beyond the limit stays in pieces", 50, kPi / 2, 3, 3},
      {"three quarters in four", 10, 1.5f * kPi, 4, 1},
  };
  for (const auto& c : cases) {
    zitem* list = arc(5, 5, c.radius, 0.3f, c.sweep);
    splitarcsbyangle(std::fabs(c.sweep) / static_cast<float>(c.pieces) + 1e-4f, list);
    ASSERT_EQ(geoms(list).size(), static_cast<size_t>(c.pieces)) << c.what;
    mergearcruns(list, 0.15f, 35.0f);
    const std::vector<zgeomline> g = geoms(list);
    ASSERT_EQ(g.size(), c.items) << c.what;
    float sweep = 0;
    for (const zgeomline& x : g) {
      EXPECT_NEAR(x.radius, c.radius, 1e-3f) << c.what;
      EXPECT_NEAR(std::hypot(x.centrex - 5, x.centrey - 5), 0.0f, 1e-3f) << c.what;
      sweep += x.sweep;
    }
    EXPECT_NEAR(sweep, c.sweep, 1e-3f) << c.what;
    idelitemlist_impl(&list);
  }
}

TEST(ArcRuns, RunsEndAtOtherRulesCornersAndLines) {
  // Two pieces of one arc, one of the same circle with another rule, a
  // tangent arc of another circle, a line, then two more pieces.
  zitem* list = arc(0, 0, 10, 0, 0.4f);
  list->next = arc(0, 0, 10, 0.4f, 0.4f);
  list->next->next = arc(0, 0, 10, 0.8f, 0.4f, 2);
  zitem* last = list->next->next;
  const float a = 1.2f;
  // A circle of radius 5 touching the first inside at angle a.
  last->next = arc(5 * std::cos(a), 5 * std::sin(a), 5, a, 0.4f, 2);
  last = last->next;
  const zgeomline& t = static_cast<zlineitem*>(last)->geom;
  last->next = newlinexy(t.endx, t.endy, t.endx - 3, t.endy);
  last = last->next;
  last->next = arc(0, 0, 10, 2.0f, 0.3f);
  last->next->next = arc(0, 0, 10, 2.3f, 0.3f);
  mergearcruns(list, 0.15f, 35.0f);
  const std::vector<zgeomline> g = geoms(list);
  ASSERT_EQ(g.size(), 5u);
  EXPECT_NEAR(g[0].sweep, 0.8f, 1e-4f);
  EXPECT_NEAR(g[1].sweep, 0.4f, 1e-4f);
  EXPECT_NEAR(g[2].radius, 5.0f, 1e-3f);
  EXPECT_FALSE(g[3].radius > 0.0f);  // the line
  EXPECT_NEAR(g[4].sweep, 0.6f, 1e-4f);
  idelitemlist_impl(&list);
  mergearcruns(nullptr, 0.15f, 35.0f);
  // Four quarters of a circle keep a joint rather than close a whole turn.
  list = arc(0, 0, 10, 0, kPi / 2);
  last = list;
  for (int k = 1; k < 4; ++k) last = last->next = arc(0, 0, 10, static_cast<float>(k) * kPi / 2, kPi / 2);
  mergearcruns(list, 0.15f, 35.0f);
  EXPECT_EQ(geoms(list).size(), 2u);
  idelitemlist_impl(&list);
}

}  // namespace
