// The indexed crossing search gives what trying every pair gives: every
// crossing item in turn and its crossing point, bit for bit, on scenes
// where rounding alone makes pairs cross (near-parallel and collinear runs
// far apart), on exact axis runs, runs of nothing, far and huge
// coordinates and values that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/mfg/crossingscan.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

struct zscene {
  std::vector<std::array<float, 4>> items;  // start and end
  std::vector<zscanseg> segs;
};

uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Every crossing item in turn: its place and the crossing's bits.
std::vector<uint64_t> crossings(const std::vector<const zitem*>& items, const std::vector<zscanseg>& segs,
                                bool indexed) {
  zcrossingscan scan(segs, indexed);
  std::vector<uint64_t> out;
  size_t k = 0;
  zcoord_tag joint{};
  for (size_t from = 0; scan.first(items, from, &k, &joint); from = k + 1)
    out.insert(out.end(), {k, bits(joint.x), bits(joint.y)});
  return out;
}

zscene scene(int kind, std::mt19937* rng) {
  std::uniform_real_distribution<float> unit(0, 1);
  zscene s;
  auto seg = [&](float x0, float y0, float x1, float y1) { s.segs.push_back({x0, y0, x1 - x0, y1 - y0}); };
  auto item = [&](float x0, float y0, float x1, float y1) { s.items.push_back({x0, y0, x1, y1}); };
  // Runs along one direction, nearly parallel and spread far along it:
  // their pairs cross or not by rounding alone.
  auto bundle = [&](bool toitems, int count, float angle, float spread, float wobble, float x, float y) {
    for (int k = 0; k < count; ++k) {
      const float a = angle + wobble * (unit(*rng) - 0.5f);
      const float at = spread * (unit(*rng) - 0.5f), len = 1 + 20 * unit(*rng);
      const float off = wobble * 100 * (unit(*rng) - 0.5f);
      const float cx = x + at * std::cos(angle) - off * std::sin(angle);
      const float cy = y + at * std::sin(angle) + off * std::cos(angle);
      const float dx = len * std::cos(a), dy = len * std::sin(a);
      if (toitems) item(cx, cy, cx + dx, cy + dy);
      else seg(cx, cy, cx + dx, cy + dy);
    }
  };
  switch (kind) {
    case 0:  // short runs anywhere
      for (int k = 0; k < 300; ++k) {
        const float x = 100 * unit(*rng), y = 100 * unit(*rng);
        item(x, y, x + 10 * (unit(*rng) - 0.5f), y + 10 * (unit(*rng) - 0.5f));
        const float u = 100 * unit(*rng), v = 100 * unit(*rng);
        seg(u, v, u + 10 * (unit(*rng) - 0.5f), v + 10 * (unit(*rng) - 0.5f));
      }
      break;
    case 1:  // exact axis runs, some overlapping, a few slanted ones
      for (int k = 0; k < 200; ++k) {
        const float a = std::floor(100 * unit(*rng)), b = std::floor(100 * unit(*rng)), l = 1 + std::floor(9 * unit(*rng));
        if (k % 2 == 0) item(a, b, a + l, b);
        else item(a, b, a, b - l);
        if (k % 3 == 0) seg(a + 0.5f, b, a + 0.5f + l, b);
        else seg(b, a, b, a + l);
        if (k % 17 == 0) seg(a, b, a + 1e-7f, b + l);
      }
      break;
    case 2:  // near-parallel bundles in both lists at one angle
    case 3:
      for (float wobble : {1e-3f, 1e-5f, 1e-7f, 0.0f}) {
        const float angle = kind == 2 ? 0.7853982f : 6.0f * unit(*rng);
        bundle(true, 40, angle, 400, wobble, 50, 50);
        bundle(false, 60, angle, 400, wobble, 50, 50);
        bundle(false, 20, angle + 3.14159265f, 400, wobble, 50, 50);
      }
      break;
    case 4:  // far from the origin
    case 5: {
      const float base = kind == 4 ? 1e6f : 1e14f;
      for (int k = 0; k < 150; ++k) {
        const float x = base + base * 1e-4f * unit(*rng), y = base * unit(*rng) * 1e-4f;
        item(x, y, x + base * 1e-5f * (unit(*rng) - 0.5f), y + base * 1e-5f * (unit(*rng) - 0.5f));
        seg(x, y + 1, x + base * 1e-5f * (unit(*rng) - 0.5f), y - base * 1e-5f * (unit(*rng) - 0.5f));
      }
      bundle(true, 40, 1.0f, base * 1e-3f, 1e-6f, base, base);
      bundle(false, 40, 1.0f, base * 1e-3f, 1e-6f, base, base);
      break;
    }
    case 6:  // runs of nothing and tiny runs among ordinary ones
      for (int k = 0; k < 200; ++k) {
        const float x = 20 * unit(*rng), y = 20 * unit(*rng);
        const float l = k % 3 == 0 ? 0.0f : k % 3 == 1 ? 1e-6f : 3.0f;
        item(x, y, x + l * unit(*rng), y + l * unit(*rng));
        seg(y, x, y + l * unit(*rng), x - l * unit(*rng));
      }
      break;
    case 10:  // runs meeting at an end, give or take a few units in the last place
      for (int k = 0; k < 300; ++k) {
        const float x = 100 * unit(*rng), y = 100 * unit(*rng), a = 6.3f * unit(*rng), l = 1 + 30 * unit(*rng);
        const float ex = x + l * std::cos(a), ey = y + l * std::sin(a);
        item(x, y, ex, ey);
        float mx = ex, my = ey;
        for (int u = static_cast<int>(8 * unit(*rng)); u-- > 4;) {
          mx = std::nextafter(mx, k % 2 == 0 ? 1e9f : -1e9f);
          my = std::nextafter(my, k % 4 < 2 ? 1e9f : -1e9f);
        }
        const float b = a + 0.5f + 2 * unit(*rng), m = 1 + 10 * unit(*rng);
        seg(mx, my, mx + m * std::cos(b), my + m * std::sin(b));
      }
      break;
    default: {  // too large to square, and not numbers, among ordinary runs
      const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
      for (int k = 0; k < 100; ++k) {
        const float x = 100 * unit(*rng), y = 100 * unit(*rng);
        item(x, y, x + 8 * unit(*rng), y - 8 * unit(*rng));
        seg(y, x, y - 8 * unit(*rng), x + 8 * unit(*rng));
      }
      const float odd = kind == 7 ? 3e15f : kind == 8 ? inf : nan;
      s.items[70] = {odd, 5, 6, 7};
      if (kind != 7) s.segs[90] = {1, odd, 2, 2};
      else s.segs.push_back({-odd, 5, 2 * odd, 0});
      break;
    }
  }
  return s;
}

class CrossingScan : public DesignTest {};

TEST_F(CrossingScan, FindsWhatTryingEveryPairFinds) {
  std::mt19937 rng(101);
  size_t found = 0;
  for (int kind = 0; kind < 11; ++kind)
    for (int round = 0; round < 4; ++round) {
      const zscene s = scene(kind, &rng);
      std::vector<const zitem*> items;
      for (const auto& c : s.items) items.push_back(newlinexy(c[0], c[1], c[2], c[3]));
      const std::vector<uint64_t> plain = crossings(items, s.segs, false);
      EXPECT_EQ(crossings(items, s.segs, true), plain) << "kind " << kind << " round " << round;
      found += plain.size() / 3;
      for (const zitem* i : items) {
        zitem* d = const_cast<zitem*>(i);
        ideleteitem_impl(&d);
      }
    }
  // The scenes do cross.
  EXPECT_GT(found, 1000u);
}

}  // namespace
