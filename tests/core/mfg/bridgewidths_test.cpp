// Cutting bridged lines where the widths of their bridges or nicks change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgeexpand.h"
#include "core/model/item.h"

namespace {

struct Mark {
  float pos;
  float width;
};

// Bridges (second list) and nicks (first list) with a width each.
void setbridges(zlineitem* line, const std::vector<Mark>& bridges, const std::vector<Mark>& nicks) {
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.varying = 1;
  rec.count = static_cast<int16_t>(bridges.size());
  rec.nickcount = static_cast<int16_t>(nicks.size());
  rec.width = bridges.empty() ? 0.0f : bridges[0].width;
  rec.nickwidth = nicks.empty() ? 0.0f : nicks[0].width;
  for (size_t k = 0; k < bridges.size(); ++k) {
    rec.centres[k] = bridges[k].pos;
    rec.widths[k] = bridges[k].width;
  }
  for (size_t k = 0; k < nicks.size(); ++k) {
    rec.nickcentres[k] = nicks[k].pos;
    rec.nickwidths[k] = nicks[k].width;
  }
  setitembridges(&rec, line);
  line->bridgekind = 3;
}

zlineitem* straight(const std::vector<Mark>& bridges, const std::vector<Mark>& nicks) {
  zlineitem* line = newlinexy(0.0f, 0.0f, 100.0f, 0.0f);
  line->typecode = 1;
  setbridges(line, bridges, nicks);
  return line;
}

// Radius 10 about the origin from (10, 0), turning by `sweep`.
zlineitem* arc(float sweep, const std::vector<Mark>& bridges) {
  zlineitem* line = newlinexy(0.0f, 0.0f, 1.0f, 0.0f);
  zgeomline& g = line->geom;
  g.radius = 10.0f;
  g.centrex = 0.0f;
  g.centrey = 0.0f;
  g.startx = 10.0f;
  g.starty = 0.0f;
  g.sweep = sweep;
  g.endx = static_cast<float>(10.0 * std::cos(double(sweep)));
  g.endy = static_cast<float>(10.0 * std::sin(double(sweep)));
  g.length = 10.0f * std::fabs(sweep);
  setbridges(line, bridges, {});
  return line;
}

std::vector<zlineitem*> aslist(zitem* pieces) {
  std::vector<zlineitem*> out;
  for (zitem* p = pieces; p != nullptr; p = p->next) out.push_back(asline(p));
  return out;
}

void freelist(zitem* list) {
  while (list != nullptr) {
    zitem* next = list->next;
    ideleteitem_impl(&list);
    list = next;
  }
}

void freeline(zlineitem* line) {
  zitem* it = line;
  ideleteitem_impl(&it);
}

// What a piece holds: its span along x, its bridges and nicks and the one
// width of each.
struct Piece {
  float startx, endx;
  std::vector<float> bridges;
  float width;
  std::vector<float> nicks;
  float nickwidth;
};

}  // namespace

TEST(BridgeWidths, StraightLinesAreCutHalfWayBetweenClustersOfNewWidth) {
  struct Case {
    const char* what;
    std::vector<Mark> bridges, nicks;
    std::vector<Piece> pieces;  // empty: not cut
  };
  const Case cases[] = {
      // 2 then 4: cut half way from 21 (end of the first) to 48 (start of
      // the second); the nick and the last bridge of width 4 stay together.
      {"bridge width",
       {{20, 2}, {50, 4}, {80, 4}},
       {{65, 0.5f}},
       {{0, 34.5f, {20}, 2, {}, 0}, {34.5f, 100, {15.5f, 45.5f}, 4, {30.5f}, 0.5f}}},
      // Only nicks, changing width: a piece without bridges keeps width 0.
      {"nick width",
       {},
       {{30, 0.5f}, {70, 1.0f}},
       {{0, 49.875f, {}, 0, {30}, 0.5f}, {49.875f, 100, {}, 0, {20.125f}, 1.0f}}},
      // Overlapping bridges form one cluster: no room to cut in.
      {"overlap", {{20, 2}, {22.5f, 6}, {60, 6}}, {}, {}},
      {"equal widths", {{20, 3}, {50, 3}}, {{40, 1}}, {}},
      // After a cut made by the bridges the nicks start afresh: the nick of
      // width 1.5 makes no second cut.
      {"after a cut",
       {{10, 2}, {40, 6}},
       {{5, 1}, {60, 1.5f}},
       {{0, 24, {10}, 2, {5}, 1}, {24, 100, {16}, 6, {36}, 1.5f}}},
      // On equal positions the bridge is taken before the nick.
      {"equal positions",
       {{10, 2}, {40, 6}},
       {{40, 1}},
       {{0, 24, {10}, 2, {}, 0}, {24, 100, {16}, 6, {16}, 1}}},
  };
  for (const Case& c : cases) {
    zlineitem* line = straight(c.bridges, c.nicks);
    zitem* pieces = splitbridgewidths(line);
    ASSERT_TRUE(msgok()) << c.what;
    std::vector<zlineitem*> got = aslist(pieces);
    ASSERT_EQ(got.size(), c.pieces.size()) << c.what;
    for (size_t k = 0; k < got.size(); ++k) {
      const zlineitem* p = got[k];
      const Piece& want = c.pieces[k];
      EXPECT_FLOAT_EQ(p->geom.startx, want.startx) << c.what << " " << k;
      EXPECT_FLOAT_EQ(p->geom.endx, want.endx) << c.what << " " << k;
      EXPECT_FLOAT_EQ(p->geom.length, want.endx - want.startx) << c.what << " " << k;
      EXPECT_EQ(p->typecode, 1);
      ASSERT_NE(p->bridge, nullptr) << c.what << " " << k;
      zbridgedata b;
      copybridgedata(p->bridgekind, p->bridge, &b);
      EXPECT_EQ(b.kind, 3);
      EXPECT_EQ(p->bridgekind, 3);
      EXPECT_EQ(b.varying, 0);
      ASSERT_EQ(b.count, static_cast<int>(want.bridges.size())) << c.what << " " << k;
      for (int i = 0; i < b.count; ++i) EXPECT_NEAR(b.centres[i], want.bridges[size_t(i)], 1e-4f) << c.what;
      ASSERT_EQ(b.nickcount, static_cast<int>(want.nicks.size())) << c.what << " " << k;
      for (int i = 0; i < b.nickcount; ++i) EXPECT_NEAR(b.nickcentres[i], want.nicks[size_t(i)], 1e-4f) << c.what;
      EXPECT_FLOAT_EQ(b.width, want.width) << c.what << " " << k;
      EXPECT_FLOAT_EQ(b.nickwidth, want.nickwidth) << c.what << " " << k;
    }
    freelist(pieces);
    freeline(line);
  }
}

TEST(BridgeWidths, ArcsAreCutByAngleInTheirOwnSense) {
  for (float sweep : {3.14159265f, -3.14159265f}) {
    // Bridges of width 1 at 5 and 2 at 20: cut at 12.25 along the arc.
    zlineitem* line = arc(sweep, {{5, 1}, {20, 2}});
    zitem* pieces = splitbridgewidths(line);
    std::vector<zlineitem*> got = aslist(pieces);
    ASSERT_EQ(got.size(), 2u) << sweep;
    const double a = sweep > 0 ? 1.225 : -1.225;
    const zgeomline& g0 = got[0]->geom;
    const zgeomline& g1 = got[1]->geom;
    EXPECT_NEAR(g0.endx, 10.0 * std::cos(a), 1e-4);
    EXPECT_NEAR(g0.endy, 10.0 * std::sin(a), 1e-4);
    EXPECT_NEAR(g1.startx, g0.endx, 1e-6);
    EXPECT_NEAR(g1.starty, g0.endy, 1e-6);
    EXPECT_FLOAT_EQ(g0.startx, 10.0f);
    EXPECT_FLOAT_EQ(g1.endx, line->geom.endx);
    EXPECT_FLOAT_EQ(g1.endy, line->geom.endy);
    for (const zgeomline* g : {&g0, &g1}) {
      EXPECT_NEAR(g->radius, 10.0f, 1e-4f);
      EXPECT_NEAR(g->centrex, 0.0f, 1e-4f);
      EXPECT_NEAR(g->centrey, 0.0f, 1e-4f);
      EXPECT_EQ(g->sweep > 0, sweep > 0);
    }
    EXPECT_NEAR(g0.length, 12.25f, 1e-4f);
    EXPECT_NEAR(g0.length + g1.length, line->geom.length, 1e-4f);
    zbridgedata b;
    copybridgedata(got[1]->bridgekind, got[1]->bridge, &b);
    ASSERT_EQ(b.count, 1);
    // Shifted back by the first piece's length.
    EXPECT_NEAR(b.centres[0], 20.0f - g0.length, 1e-4f);
    EXPECT_FLOAT_EQ(b.width, 2.0f);
    freelist(pieces);
    freeline(line);
  }
}

TEST(BridgeWidths, PiecesShareEqualBridgeRecords) {
  // Two lines cut alike give pieces that share their records.
  zlineitem* a = straight({{20, 2.25f}, {50, 4.75f}}, {});
  zlineitem* b = straight({{20, 2.25f}, {50, 4.75f}}, {});
  zitem* pa = splitbridgewidths(a);
  zitem* pb = splitbridgewidths(b);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(asline(pa)->bridge, asline(pb)->bridge);
  EXPECT_EQ(asline(pa->next)->bridge, asline(pb->next)->bridge);
  freelist(pa);
  freelist(pb);
  // The line itself keeps its record whole.
  EXPECT_EQ(a->bridge->count, 2);
  EXPECT_EQ(a->bridge->varying, 1);
  freeline(a);
  freeline(b);
  EXPECT_EQ(splitbridgewidths(nullptr), nullptr);
}
