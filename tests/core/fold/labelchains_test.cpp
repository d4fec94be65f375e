// Congruent label chains: turned, shifted, started elsewhere, mirrored.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/labelchains.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// A closed chain through the points, each carried by the turn and shift
// (and mirrored in x first with the flag).
zitem* chain(std::vector<zcoord_tag> p, float turn = 0, zcoord_tag shift = {0, 0}, bool mirror = false) {
  for (zcoord_tag& q : p) {
    if (mirror) q.x = -q.x;
    const float c = std::cos(turn), s = std::sin(turn);
    q = {c * q.x - s * q.y + shift.x, s * q.x + c * q.y + shift.y};
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < p.size(); ++i) {
    const zcoord_tag a = p[i], b = p[(i + 1) % p.size()];
    appenditemtail(newlinexy(a.x, a.y, b.x, b.y), &head, &tail);
  }
  return head;
}

// An L-shaped label: no symmetry, so only one placement matches.
const std::vector<zcoord_tag> kL = {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {0, 20}};

TEST(LabelChains, TurnedAndShiftedCopiesMatchEvenFromOtherStarts) {
  zitem* a = chain(kL);
  std::vector<zcoord_tag> rotated(kL.begin() + 2, kL.end());
  rotated.insert(rotated.end(), kL.begin(), kL.begin() + 2);
  zitem* b = chain(rotated, 0.7f, {100, 50});
  ztransform_tag t{};
  ASSERT_TRUE(chainscongruent(a, b, false, &t));
  // The transform carries the first corner of a onto its place in b.
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  EXPECT_NEAR(t.tx, 100.0f, 1e-2f);
  EXPECT_NEAR(t.ty, 50.0f, 1e-2f);
  EXPECT_NEAR(t.m11, c, 1e-4f);
  EXPECT_NEAR(t.m21, s, 1e-4f);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST(LabelChains, MirrorImagesMatchOnlyWithTheFlag) {
  zitem* a = chain(kL);
  // Mirrored and walked the other way round, so that it stays
  // counter-clockwise.
  std::vector<zcoord_tag> back(kL.rbegin(), kL.rend());
  zitem* b = chain(back, 0.3f, {40, -20}, true);
  ztransform_tag t{};
  EXPECT_FALSE(chainscongruent(a, b, false, &t));
  EXPECT_TRUE(chainscongruent(a, b, true, &t));
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST(LabelChains, LengthsApartByMoreThanTheToleranceNeverMatch) {
  zitem* a = chain({{0, 0}, {2.5f, 0}, {2.5f, 2.5f}, {0, 2.5f}});             // 10.000 round
  zitem* b = chain({{0, 0}, {2.5015f, 0}, {2.5015f, 2.5015f}, {0, 2.5015f}});  // 10.006 round
  ztransform_tag t{};
  EXPECT_FALSE(chainscongruent(a, b, false, &t));
  EXPECT_FALSE(chainscongruent(a, b, true, &t));
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

}  // namespace
