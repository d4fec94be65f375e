// Joints of fold chains: smooth continuations, trimmed cut ends, kinks.
#include "core/fold/foldjoints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* polyline(std::initializer_list<zcoord_tag> pts, int16_t code = 2) {
  zitem* list = nullptr;
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    if (prev != nullptr) {
      zlineitem* l = newlinexy(prev->x, prev->y, p.x, p.y);
      l->typecode = code;
      appenditem(&list, l);
    }
    prev = &p;
  }
  return list;
}

TEST(FoldJoints, BridgeOnlyGentleTurns) {
  zgeomline joint{};
  zitem* a = polyline({{0, 0}, {5, 0}});
  // Straight on with a gap: a straight joint, joined.
  zitem* b = polyline({{6, 0}, {10, 0}});
  EXPECT_TRUE(bridgechains(a, b, &joint));
  EXPECT_LE(joint.radius, 0.0f);
  idelitemlist_impl(&b);
  // A 30 degree kink at a meeting point: not joined.
  const float r = 30.0f * 3.14159265f / 180.0f;
  b = polyline({{5, 0}, {5 + 4 * std::cos(r), 4 * std::sin(r)}});
  EXPECT_FALSE(bridgechains(a, b, &joint));
  idelitemlist_impl(&b);
  // A gentle bend of 10 degrees across a gap of 2, half of it on either
  // side of the gap: an arc.
  const float h = 5.0f * 3.14159265f / 180.0f, t = 2 * h;
  const zcoord_tag q{5 + 2 * std::cos(h), 2 * std::sin(h)};
  b = polyline({q, {q.x + 4 * std::cos(t), q.y + 4 * std::sin(t)}});
  EXPECT_TRUE(bridgechains(a, b, &joint));
  EXPECT_GT(joint.radius, 0.0f);
  EXPECT_NEAR(joint.endx, q.x, 1e-4f);
  idelitemlist_impl(&b);
  idelitemlist_impl(&a);
}

TEST(FoldJoints, ShortCutEndsTrimmed) {
  zitem* c = polyline({{0, 0.3f}, {0.2f, 0}}, 1);
  appenditem(&c, polyline({{0.2f, 0}, {10, 0}}));
  appenditem(&c, polyline({{10, 0}, {10.2f, 0}}, 1));  // straight on: kept
  trimchainends(&c);
  ASSERT_EQ(countlist(c), 2);
  EXPECT_FLOAT_EQ(asline(c)->geom.startx, 0.2f);
  idelitemlist_impl(&c);
}

class FoldKinks : public FoldDocTest {};

TEST_F(FoldKinks, ShortItemAtASharpJointGoes) {
  const float r = 60.0f * 3.14159265f / 180.0f;
  for (float shortlen : {1.0f, 2.0f}) {
    zfolddesign* d = design({});
    zfold* f = fold(d, nullptr, nullptr, 0, 0, 10, 0, 3.14159265f);
    const zcoord_tag p1{4, 0};
    const zcoord_tag p2{4 + shortlen * std::cos(r), shortlen * std::sin(r)};
    f->items = polyline({{0, 0}, p1, p2, {p2.x + 4, p2.y}});
    dropfoldkinks(d);
    EXPECT_EQ(countlist(f->items), shortlen < 1.5f ? 2 : 3) << shortlen;
    if (shortlen < 1.5f) {
      EXPECT_NEAR(asline(f->items)->geom.endx, (p1.x + p2.x) / 2, 1e-5f);
    }
  }
}

}  // namespace
