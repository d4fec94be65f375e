// Centre segments between facing edges: halfway across a stroke narrower
// than the widest handled, along the bisector of a tip (shortened by the
// tool), and none for edges that do not face each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/arcs.h"
#include "core/geom/primitives.h"
#include "core/mfg/centreline.h"
#include "core/mfg/centrepaths.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/geom/itemends.h"
#include "core/mfg/bridgedata.h"

namespace {

constexpr float kW = 0.5f;
constexpr float kD = 1.6f;

class CentreLine : public DesignTest {
 protected:
  // A counter-clockwise rectangle as a loop list and as an outline tree.
  zitem* rect(float w, float h) {
    zitem* l = nullptr;
    appenditem(&l, line(0, 0, 0, w, 0));
    appenditem(&l, line(0, w, 0, w, h));
    appenditem(&l, line(0, w, h, 0, h));
    appenditem(&l, line(0, 0, h, 0, 0));
    return l;
  }
  zitemtree* treeof(const zitem* list) {
    zitemtree* t = nullptr;
    treeadditems(&doc, icopyitemlist_impl(list, nullptr), 0, &t);
    return t;
  }
  static zitem* nth(zitem* l, int n) {
    while (n-- > 0) l = l->next;
    return l;
  }
};

TEST_F(CentreLine, TheLongSidesOfANarrowRectangleGiveTheMiddle) {
  for (float h : {1.0f, 2.0f}) {
    zitem* loop = rect(10, h);
    zitemtree* tree = treeof(loop);
    float best = 1e10f;
    zitem* c = centrelinebetween(nth(loop, 0), nth(loop, 2), kW, kD, tree, &best);
    if (h < 1.5f) {
      ASSERT_NE(c, nullptr);
      const zgeomline& g = asline(c)->geom;
      EXPECT_LT(g.radius, 0);
      EXPECT_NEAR(g.starty, 0.5f, 1e-4);
      EXPECT_NEAR(g.endy, 0.5f, 1e-4);
      EXPECT_NEAR(std::fabs(g.endx - g.startx), 10.0f, 1e-3);
      EXPECT_EQ(asline(c)->typecode, 18);
      EXPECT_FLOAT_EQ(best, 1.0f);
    } else {
      EXPECT_EQ(c, nullptr) << "a stroke as wide as 2 is beyond the widest handled";
    }
    idelitemlist_impl(&c);
    idelitemlist_impl(&loop);
    ideletetree_impl(&tree);
  }
}

TEST_F(CentreLine, ATipGivesTheBisectorShortenedByTheTool) {
  struct {
    float length;
    bool made;
  } cases[] = {{10, true}, {0.6f, false}};
  for (const auto& c : cases) {
    const float half = c.length * 0.05f;
    zitem* in = line(0, c.length, -half, 0, 0);   // towards the tip
    zitem* out = line(0, 0, 0, c.length, half);   // away from it
    in->next = out;
    float best = 1e10f;
    zitem* centre = centrelinebetween(in, out, kW, kD, nullptr, &best);
    if (c.made) {
      ASSERT_NE(centre, nullptr);
      const zgeomline& g = asline(centre)->geom;
      EXPECT_NEAR(g.starty, 0.0f, 1e-4);
      EXPECT_NEAR(g.endy, 0.0f, 1e-4);
      EXPECT_NEAR(std::min(g.startx, g.endx), 0.8f * kW, 1e-3);
      EXPECT_NEAR(std::max(g.startx, g.endx), c.length, 0.05f);  // the edges cut square to the centre
    } else {
      EXPECT_EQ(centre, nullptr) << c.length;
    }
    idelitemlist_impl(&centre);
    idelitemlist_impl(&in);
  }
}

TEST_F(CentreLine, EdgesRunningTheSameWayDoNotFace) {
  zitem* a = line(0, 0, 0, 10, 0);
  zitem* b = line(0, 0, 1, 10, 1);
  float best = 1e10f;
  EXPECT_EQ(centrelinebetween(a, b, kW, kD, nullptr, &best), nullptr);
  EXPECT_FLOAT_EQ(best, 1e10f);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

// The point comes from the last outline item that crosses inside the
// margins, whichever of its two meetings counts.
TEST_F(CentreLine, InnerCrossingPointOfTheLastItemThatCrosses) {
  zitem* outline = line(0, 3, -1, 3, 1);
  zitem* arc = line(0, 0, 0, 1, 0);
  const zcoord_tag top{3.1f, 2.9f}, bottom{3.1f, -2.9f}, last{5.6115f, 1.45f};
  arc3points(&top, &bottom, &last, &asline(arc)->geom);
  outline->next = arc;  // meets the segment at x = 0.2 and at x = 6.0
  zitemtree* tree = treeof(outline);
  zitem* segment = line(0, 0, 0, 10, 0);
  zcoord_tag at{};
  ASSERT_TRUE(findinnercrossing(segment, tree, 0.5f, &at));
  EXPECT_NEAR(at.x, 6.0f, 1e-3);
  EXPECT_NEAR(at.y, 0.0f, 1e-3);
  idelitemlist_impl(&segment);
  idelitemlist_impl(&outline);
  ideletetree_impl(&tree);
}

TEST_F(CentreLine, InnerCrossingsAwayFromTheEndsAndSmoothJoins) {
  zitem* loop = rect(10, 1);
  zitemtree* tree = treeof(loop);
  zcoord_tag at{};
  zitem* across = line(0, 5, -1, 5, 0.5f);  // crosses the bottom side
  EXPECT_TRUE(findinnercrossing(across, tree, 0.02f, &at));
  EXPECT_NEAR(at.x, 5.0f, 1e-4);
  EXPECT_NEAR(at.y, 0.0f, 1e-4);
  zitem* toside = line(0, 5, 0.5f, 5, 0);  // ends on it
  EXPECT_FALSE(findinnercrossing(toside, tree, 0.02f, &at));
  // A bend of 90 degrees is no smooth join; straight pieces in a row are.
  EXPECT_FALSE(smoothjoin(nth(loop, 0), nth(loop, 1)));
  zitem* row = nullptr;
  appenditem(&row, line(0, 0, 0, 1, 0));
  appenditem(&row, line(0, 1, 0, 2, 0.1f));
  EXPECT_TRUE(smoothjoin(row->next, row));
  idelitemlist_impl(&row);
  idelitemlist_impl(&across);
  idelitemlist_impl(&toside);
  idelitemlist_impl(&loop);
  ideletetree_impl(&tree);
}

}  // namespace

namespace {

class CentrePath : public DesignTest {};

TEST_F(CentrePath, ARectangleStrokeGivesOneTrimmedLine) {
  zitem* loop = nullptr;
  appenditem(&loop, line(0, 0, 0, 10, 0));
  appenditem(&loop, line(0, 10, 0, 10, 1));
  appenditem(&loop, line(0, 10, 1, 0, 1));
  appenditem(&loop, line(0, 0, 1, 0, 0));
  // The edges' bridges, codes and flags do not carry over to the path.
  for (zitem* i = loop; i != nullptr; i = i->next) {
    zbridgedata* bridge = allocbridgedata(1, 2, 0, 0);
    bridge->width = 3.0f;
    asline(i)->bridge = bridge;
    asline(i)->bridgekind = 1;
    asline(i)->bridgeset = 1;
    asline(i)->pointage = 3;
  }
  zitem* path = centrelinepath(loop, 0.5f);
  ASSERT_EQ(countlist(path), 1);
  EXPECT_EQ(asline(path)->typecode, 18);
  EXPECT_EQ(asline(path)->pointage, 0);
  EXPECT_EQ(asline(path)->bridgeset, 0);
  EXPECT_EQ(asline(path)->bridgekind, 0);
  EXPECT_EQ(asline(path)->bridge, nullptr);
  const zgeomline& g = asline(path)->geom;
  EXPECT_NEAR(std::min(g.startx, g.endx), 0.25f, 1e-3);
  EXPECT_NEAR(std::max(g.startx, g.endx), 9.75f, 1e-3);
  EXPECT_EQ(centrelinepath(nullptr, 0.5f), nullptr);
  idelitemlist_impl(&path);
  idelitemlist_impl(&loop);
}

}  // namespace

namespace {

class CentreCleanup : public DesignTest {
 protected:
  zitemtree* rectangle(float w, float h) {
    zitem* l = nullptr;
    appenditem(&l, line(0, 0, 0, w, 0));
    appenditem(&l, line(0, w, 0, w, h));
    appenditem(&l, line(0, w, h, 0, h));
    appenditem(&l, line(0, 0, h, 0, 0));
    zitemtree* t = nullptr;
    treeadditems(&doc, l, 0, &t);
    return t;
  }
};

TEST_F(CentreCleanup, CollinearPiecesMergeAcrossSmallGapsOnly) {
  struct {
    float gap, offset;
    int pieces;
  } cases[] = {{0.04f * kW, 0, 1}, {0.5f * kW, 0, 1}, {0.9f * kW, 0, 2}, {0.02f, 0.3f * kW, 2}};
  for (const auto& c : cases) {
    zitem* list = nullptr;
    appenditem(&list, line(0, 0, 0, 5, 0));
    appenditem(&list, line(0, 5 + c.gap, c.offset, 10, c.offset));
    mergecentrelines(nullptr, false, kW, false, &list);
    EXPECT_EQ(countlist(list), c.pieces) << c.gap << " " << c.offset;
    idelitemlist_impl(&list);
  }
}

TEST_F(CentreCleanup, EndsArePulledBackAndShortLeftoversGo) {
  zitemtree* outline = rectangle(10, 1);
  std::vector<zitem*> chains{line(0, 0.3f * kW, 0.5f, 5, 0.5f), line(0, 0.3f * kW, 0.8f, 0.3f * kW + 0.4f, 0.8f)};
  trimpathends(outline, &chains, kW);
  ASSERT_EQ(chains.size(), 1u);  // 0.6 W left of the short one: gone
  const zgeomline& g = asline(chains[0])->geom;
  EXPECT_NEAR(g.startx, 0.5f * kW, 1e-3);  // cut back by 0.2 W
  EXPECT_NEAR(g.endx, 5.0f, 1e-4);
  for (zitem*& c : chains) idelitemlist_impl(&c);
  ideletetree_impl(&outline);
}

TEST_F(CentreCleanup, ShortShadowsOfALongerChainGo) {
  std::vector<zitem*> chains{line(0, 0, 0, 10, 0), line(0, 2, 0.1f, 3, 0.1f), line(0, 2, 3, 3, 3)};
  dropshadowchains(&chains, kW);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_FLOAT_EQ(asline(chains[1])->geom.starty, 3.0f);
  for (zitem*& c : chains) idelitemlist_impl(&c);
}

TEST_F(CentreCleanup, AConnectionMeetingAChainIsJudgedByItsTangentThere) {
  // A quarter arc of radius 10 leaves (10, 0) upwards and meets the upright
  // line x = 5 at (5, 8.66), where it runs at 150 degrees: across the line,
  // not along it, although its start tangent runs along it.
  const zcoord_tag c{0, 0};
  zlineitem* arc = newcircle(&c, 20, 1);
  arc->geom.startx = 10;
  arc->geom.starty = 0;
  arc->geom.sweep = static_cast<float>(3.14159265358979323846 / 2);
  arc->geom.endx = 0;
  arc->geom.endy = 10;
  calcgeomlength(&arc->geom);
  zitem* chain = line(0, 5, 4, 5, 12);
  EXPECT_FALSE(crosseschain(arc, chain, kW, true));
  // A line leaving the arc point along the upright meets it tangentially.
  zitem* along = line(0, 5, 8.66f, 5.001f, 20);
  EXPECT_TRUE(crosseschain(along, chain, kW, true));
  zitem* a = arc;
  for (zitem* p : {a, chain, along}) idelitemlist_impl(&p);
}

// A dangling end may run on to its own chain beyond the first 3 W, also
// onto the far part of a first item that starts within them.
TEST_F(CentreCleanup, ADanglingEndReachesTheFarPartOfItsOwnFirstItem) {
  const zcoord_tag c{0, 1.5f};
  zlineitem* arc = newcircle(&c, 3, 1);
  const float sweep = 350.0f * 3.14159265f / 180.0f;
  arc->geom.startx = 0;
  arc->geom.starty = 0;
  arc->geom.sweep = sweep;
  arc->geom.endx = 1.5f * std::cos(-1.5707963f + sweep);
  arc->geom.endy = 1.5f + 1.5f * std::sin(-1.5707963f + sweep);
  calcgeomlength(&arc->geom);
  std::vector<zitem*> chains{arc};
  connectdanglingends(nullptr, &chains, kW);
  ASSERT_EQ(chains.size(), 1u);
  zcoord_tag s, e;
  chainends(chains[0], &s, &e);
  EXPECT_NEAR(s.x, e.x, 0.005f);
  EXPECT_NEAR(s.y, e.y, 0.005f);
  for (zitem*& ch : chains) idelitemlist_impl(&ch);
}

TEST_F(CentreCleanup, GapsAreBridgedButNeverThroughTheOutline) {
  zitemtree* outline = rectangle(10, 1);
  std::vector<zitem*> chains{line(0, 1, 0.5f, 4, 0.5f), line(0, 4 + 0.3f * kW, 0.5f, 8, 0.5f)};
  joinpathends(outline, &chains, kW);
  ASSERT_EQ(chains.size(), 1u);
  zcoord_tag s, e;
  chainends(chains[0], &s, &e);
  EXPECT_NEAR(std::min(s.x, e.x), 1.0f, 1e-3);
  EXPECT_NEAR(std::max(s.x, e.x), 8.0f, 1e-3);
  for (const zitem* i = chains[0]; i != nullptr; i = i->next) EXPECT_NEAR(asline(i)->geom.starty, 0.5f, 1e-3);
  for (zitem*& c : chains) idelitemlist_impl(&c);
  ideletetree_impl(&outline);
  // A wall between the two ends keeps them apart.
  zitem* wall = nullptr;
  appenditem(&wall, line(0, 4.07f, 0, 4.07f, 1));
  zitemtree* walltree = nullptr;
  treeadditems(&doc, wall, 0, &walltree);
  chains = {line(0, 1, 0.5f, 4, 0.5f), line(0, 4 + 0.3f * kW, 0.5f, 8, 0.5f)};
  joinpathends(walltree, &chains, kW);
  EXPECT_EQ(chains.size(), 2u);
  for (zitem*& c : chains) idelitemlist_impl(&c);
  ideletetree_impl(&walltree);
}

TEST_F(CentreCleanup, DamagedOutlinesGiveNoNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    zitem* list = nullptr;
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      float c[4];
      for (float& v : c) {
        switch (rng() % 8) {
          case 0: v = nan; break;
          case 1: v = 1e30f; break;
          default: v = float(rng() % 20) * 0.25f;
        }
      }
      appenditem(&list, line(0, c[0], c[1], rng() % 4 == 0 ? c[0] : c[2], rng() % 4 == 0 ? c[1] : c[3]));
    }
    zitem* path = centrelinepath(list, 0.5f);
    for (const zitem* i = path; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      EXPECT_TRUE(std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy));
      EXPECT_EQ(asline(i)->typecode, 18);
    }
    idelitemlist_impl(&path);
    idelitemlist_impl(&list);
  }
}

}  // namespace

namespace {

// The indexed searches keep what they know from one join or merge to the
// next; whatever they keep, they must end where the plain searches, which
// take every pair afresh each time, end.
class CentreSearches : public DesignTest {
 protected:
  static std::vector<float> shape(const std::vector<zitem*>& chains) {
    std::vector<float> v;
    for (const zitem* c : chains) {
      for (const zitem* i = c; i != nullptr; i = i->next) {
        const zgeomline& g = asline(i)->geom;
        v.insert(v.end(), {g.startx, g.starty, g.endx, g.endy, g.radius});
      }
      v.push_back(-1e9f);
    }
    return v;
  }
  // Short broken strokes scattered over a 40 x 40 outline.
  static std::vector<zitem*> strokes(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(1, 39), step(0.2f, 3), turn(-0.6f, 0.6f), gap(0.02f, 0.6f);
    std::vector<zitem*> chains;
    const int n = 6 + static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) {
      float x = at(rng), y = at(rng), a = at(rng);
      const int pieces = 1 + static_cast<int>(rng() % 3);
      for (int p = 0; p < pieces; ++p) {
        const float l = step(rng);
        const float x2 = x + l * std::cos(a), y2 = y + l * std::sin(a);
        chains.push_back(line(0, x, y, x2, y2));
        const float g = gap(rng);
        a += turn(rng);
        x = x2 + g * std::cos(a);
        y = y2 + g * std::sin(a);
      }
    }
    return chains;
  }
  // Broken round strokes: arcs along circles with small gaps and jitter,
  // each run given either way round.
  static std::vector<zitem*> arcs(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(6, 34), radius(1, 5), step(0.3f, 1.2f), gap(0.01f, 0.3f), off(-0.04f, 0.04f);
    std::vector<zitem*> chains;
    const int n = 3 + static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) {
      const float cx = at(rng), cy = at(rng), r = radius(rng);
      float a = step(rng);
      const int pieces = 2 + static_cast<int>(rng() % 5);
      for (int p = 0; p < pieces; ++p) {
        const float b = a + step(rng), rr = r + off(rng);
        const zcoord_tag p1{cx + rr * std::cos(a), cy + rr * std::sin(a)};
        const zcoord_tag p2{cx + rr * std::cos((a + b) / 2), cy + rr * std::sin((a + b) / 2)};
        const zcoord_tag p3{cx + rr * std::cos(b), cy + rr * std::sin(b)};
        zlineitem* l = newlinexy(p1.x, p1.y, p3.x, p3.y);
        arc3points(&p1, &p2, &p3, &l->geom);
        if (rng() % 2 == 0) reverseitem(l);
        chains.push_back(l);
        a = b + gap(rng);
      }
    }
    return chains;
  }
  zitemtree* square() {
    zitem* l = nullptr;
    appenditem(&l, line(0, 0, 0, 40, 0));
    appenditem(&l, line(0, 40, 0, 40, 40));
    appenditem(&l, line(0, 40, 40, 0, 40));
    appenditem(&l, line(0, 0, 40, 0, 0));
    zitemtree* t = nullptr;
    treeadditems(&doc, l, 0, &t);
    return t;
  }
  static void freeall(std::vector<zitem*>* chains) {
    for (zitem*& c : *chains) idelitemlist_impl(&c);
  }
};

TEST_F(CentreSearches, IndexedJoinsAndMergesEndWhereThePlainOnesEnd) {
  zitemtree* outline = square();
  size_t pieces = 0, joined = 0, mergedpieces = 0;
  for (unsigned seed = 1; seed <= 25; ++seed) {
    std::vector<float> got[2];
    std::vector<float> merged[2], final[2];
    for (int plain = 0; plain < 2; ++plain) {
      setplaincentresearch(plain == 1);
      std::vector<zitem*> chains = strokes(seed);
      if (plain == 0) pieces += chains.size();
      joinpathends(outline, &chains, kW);
      if (plain == 0) joined += chains.size();
      got[plain] = shape(chains);
      freeall(&chains);
      // The all-pairs merge over one list of the same pieces.
      chains = strokes(seed);
      zitem* list = nullptr;
      for (zitem* c : chains) appenditem(&list, c);
      mergecentrelines(outline, false, kW, true, &list);
      std::vector<zitem*> one{list};
      if (plain == 0) mergedpieces += countlist(list);
      merged[plain] = shape(one);
      freeall(&one);
      // And with the final pass, whose ends meet halfway, over straight
      // and round pieces.
      chains = strokes(seed + 100);
      for (zitem* c : arcs(seed)) chains.push_back(c);
      list = nullptr;
      for (zitem* c : chains) appenditem(&list, c);
      mergecentrelines(outline, true, kW, true, &list);
      one = {list};
      final[plain] = shape(one);
      freeall(&one);
    }
    setplaincentresearch(false);
    EXPECT_EQ(got[0], got[1]) << "joins, seed " << seed;
    EXPECT_EQ(merged[0], merged[1]) << "merge, seed " << seed;
    EXPECT_EQ(final[0], final[1]) << "final merge, seed " << seed;
  }
  // The streams are rich enough to exercise both searches.
  EXPECT_LT(joined, pieces * 3 / 4);
  EXPECT_LT(mergedpieces, pieces);
  ideletetree_impl(&outline);
}

}  // namespace

namespace {

// Whole single-line paths of glyph-like outlines, made with the indexed
// searches and with the plain ones (every pair, every chain): the same
// path, bit for bit. The shapes are those of outlined text (stems, rings
// with holes, dots, slanted strokes, round rings, corners), set in rows
// with jitter, so that the joining meets far ends in other glyphs and the
// clean-up meets collinear pieces of other rows.
class CentrePathSearches : public DesignTest {
 protected:
  static void loop(std::vector<zcoord_tag> p, bool hole, zitem** list) {
    if (hole) std::reverse(p.begin(), p.end());
    for (size_t k = 0; k < p.size(); ++k) {
      const zcoord_tag& a = p[k];
      const zcoord_tag& b = p[(k + 1) % p.size()];
      iappitemlist_impl(newlinexy(a.x, a.y, b.x, b.y), list);
    }
  }
  static void ring(float x, float y, float r, bool hole, zitem** list) {
    const zcoord_tag c{x, y};
    zitem* l = newcircle(&c, 2 * r, 1);
    if (hole) reverseitemlist(&l);
    iappitemlist_impl(l, list);
  }
  static zitem* glyphs(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    zitem* list = nullptr;
    for (int g = 0; g < count; ++g) {
      const float x = float(g % 5) * 6 + (seed > 1 ? jitter(rng) : 0), y = float(g / 5) * 10 + (seed > 1 ? jitter(rng) : 0);
      switch (seed == 1 ? 0 : rng() % 10) {
        case 0:  // the benchmark's glyph: stem, ring with its hole, dot
          loop({{x, y}, {x + 0.8f, y}, {x + 0.8f, y + 6}, {x, y + 6}}, false, &list);
          loop({{x + 1.5f, y}, {x + 4.5f, y}, {x + 4.5f, y + 3}, {x + 1.5f, y + 3}}, false, &list);
          loop({{x + 2.0f, y + 0.5f}, {x + 4.0f, y + 0.5f}, {x + 4.0f, y + 2.5f}, {x + 2.0f, y + 2.5f}}, true, &list);
          loop({{x + 1.5f, y + 4.5f}, {x + 2.1f, y + 4.5f}, {x + 2.1f, y + 5.1f}, {x + 1.5f, y + 5.1f}}, false, &list);
          break;
        case 1:  // a slanted stroke
          loop({{x, y}, {x + 0.9f, y}, {x + 3.9f, y + 6}, {x + 3.0f, y + 6}}, false, &list);
          break;
        case 2:  // a round ring
          ring(x + 2.5f, y + 3, 2.2f, false, &list);
          ring(x + 2.5f, y + 3, 1.5f, true, &list);
          break;
        case 3:  // a corner
          loop({{x, y}, {x + 4, y}, {x + 4, y + 0.8f}, {x + 0.8f, y + 0.8f}, {x + 0.8f, y + 6}, {x, y + 6}}, false,
               &list);
          break;
        case 4:  // two stems and a bar
          loop({{x, y}, {x + 0.7f, y}, {x + 0.7f, y + 6}, {x, y + 6}}, false, &list);
          loop({{x + 3, y}, {x + 3.7f, y}, {x + 3.7f, y + 6}, {x + 3, y + 6}}, false, &list);
          loop({{x + 0.7f, y + 2.7f}, {x + 3, y + 2.7f}, {x + 3, y + 3.4f}, {x + 0.7f, y + 3.4f}}, false, &list);
          break;
        case 5:  // a dot on a stem
          loop({{x, y}, {x + 0.8f, y}, {x + 0.8f, y + 4}, {x, y + 4}}, false, &list);
          loop({{x, y + 5}, {x + 0.8f, y + 5}, {x + 0.8f, y + 5.8f}, {x, y + 5.8f}}, false, &list);
          break;
        case 6:  // a T
          loop({{x + 1.6f, y}, {x + 2.4f, y}, {x + 2.4f, y + 5.2f}, {x + 4, y + 5.2f}, {x + 4, y + 6}, {x, y + 6},
                {x, y + 5.2f}, {x + 1.6f, y + 5.2f}},
               false, &list);
          break;
        case 7:  // a cross with arms of two widths
          loop({{x + 1.6f, y}, {x + 2.3f, y}, {x + 2.3f, y + 2.6f}, {x + 4, y + 2.6f}, {x + 4, y + 3.5f},
                {x + 2.3f, y + 3.5f}, {x + 2.3f, y + 6}, {x + 1.6f, y + 6}, {x + 1.6f, y + 3.5f}, {x, y + 3.5f},
                {x, y + 2.6f}, {x + 1.6f, y + 2.6f}},
               false, &list);
          break;
        case 8:  // a stem through a wide blob: its two halves join across it
          loop({{x + 1.2f, y}, {x + 2, y}, {x + 2, y + 1.5f}, {x + 3.1f, y + 1.5f}, {x + 3.1f, y + 6.2f},
                {x + 2, y + 6.2f}, {x + 2, y + 7.7f}, {x + 1.2f, y + 7.7f}, {x + 1.2f, y + 6.2f}, {x + 0.1f, y + 6.2f},
                {x + 0.1f, y + 1.5f}, {x + 1.2f, y + 1.5f}},
               false, &list);
          break;
        default:  // a K: a stem and two slanted arms meeting it
          loop({{x, y}, {x + 0.8f, y}, {x + 0.8f, y + 2.6f}, {x + 3.4f, y}, {x + 4.4f, y}, {x + 1.4f, y + 3},
                {x + 4.4f, y + 6}, {x + 3.4f, y + 6}, {x + 0.8f, y + 3.4f}, {x + 0.8f, y + 6}, {x, y + 6}},
               false, &list);
      }
    }
    return list;
  }
  static std::vector<float> shape(const zitem* path) {
    std::vector<float> v;
    for (const zitem* i = path; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      v.insert(v.end(), {g.startx, g.starty, g.endx, g.endy, g.centrex, g.centrey, g.radius, g.sweep, g.length,
                         float(asline(i)->typecode)});
    }
    return v;
  }
};

TEST_F(CentrePathSearches, IndexedPathsAreThePlainOnes) {
  size_t items = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    zitem* outline = glyphs(seed, seed == 1 ? 20 : 15);
    std::vector<float> got[2];
    for (int plain = 0; plain < 2; ++plain) {
      setplaincentresearch(plain == 1);
      zitem* path = centrelinepath(outline, kW);
      got[plain] = shape(path);
      if (plain == 0) items += static_cast<size_t>(countlist(path));
      idelitemlist_impl(&path);
    }
    setplaincentresearch(false);
    // Bit for bit: compared as the bytes of the floats.
    ASSERT_EQ(got[0].size(), got[1].size()) << "seed " << seed;
    EXPECT_EQ(std::memcmp(got[0].data(), got[1].data(), got[0].size() * sizeof(float)), 0) << "seed " << seed;
    idelitemlist_impl(&outline);
  }
  EXPECT_GT(items, 100u);
}

}  // namespace
