#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/fold/bendlines.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/meshgroups.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "meshfixture.h"

namespace {

zitem* polyline(std::initializer_list<zcoord_tag> pts, int code = 1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const zcoord_tag* p = pts.begin();
  for (size_t i = 0; i + 1 < pts.size(); ++i) appenditemtail(straightline(p[i], p[i + 1], code), &head, &tail);
  return head;
}

std::vector<float> ends(const zitem* list, bool fromstart) {
  std::vector<float> v;
  const zcoord_tag s = itemstart(list);
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zcoord_tag e = itemend(it);
    v.push_back(fromstart ? std::hypot(e.x - s.x, e.y - s.y) : e.x);
  }
  return v;
}

// An arc about the origin between the angles in degrees, clockwise when
// the first angle is the larger.
zitem* arc(float r, float from, float to, int code) {
  const float a = from * 3.14159265f / 180, b = to * 3.14159265f / 180;
  zlineitem* l = newchordarc(r * std::cos(a), r * std::sin(a), r * std::cos(b), r * std::sin(b), from > to ? -r : r);
  l->typecode = static_cast<int16_t>(code);
  return l;
}

class EdgeFolds : public FoldDocTest {
 protected:
  std::unique_ptr<zedgefold[]> table(int n) {
    std::unique_ptr<zedgefold[]> t(new zedgefold[static_cast<size_t>(n)]);
    std::memset(t.get(), 0, sizeof(zedgefold) * static_cast<size_t>(n));
    return t;
  }
};

TEST_F(EdgeFolds, ShortestRunAndEdgeWidthFollowTheCaliper) {
  EXPECT_FLOAT_EQ(minimumedgerun(0.1f, 100.0f), 1.5f);
  EXPECT_FLOAT_EQ(minimumedgerun(2.0f, 1.5f + 10), 2.2f);
  EXPECT_FLOAT_EQ(minimumedgerun(6.0f, 100.0f), 5.0f);
  EXPECT_FLOAT_EQ(minimumedgerun(0.1f, 1.2f), 1.195f);
  struct {
    float caliper;
    float width;
  } cases[] = {{3, 0.8f}, {1, 0.54f}, {7, 0.1f}};
  for (const auto& c : cases) {
    zfolddesign* d = meshtest::design(state(), {}, c.caliper);
    EXPECT_NEAR(edgewidth(d), c.width, 1e-6) << c.caliper;
  }
}

TEST_F(EdgeFolds, WidthOfAnEdgeFoldMadeFromAGapFollowsItsRule) {
  struct {
    float caliper;
    const char* flute;
    int code;
    float width;
  } cases[] = {
      {1, "", 1, 0.54f},   {1, "", 107, 0.5f}, {1, "", 2, 1.5f},  {1, "", 8, 1.5f},
      {1, "B", 2, 0.75f},  {0.2f, "", 107, 0.388f},
      // A thick board whose flute is not drawn keeps its thin edge even for
      // creases.
      {7, "", 2, 0.1f},    {7, "", 107, 0.1f},
  };
  for (const auto& c : cases) {
    zfolddesign* d = meshtest::design(state(), {}, c.caliper);
    std::snprintf(d->flutecode, sizeof d->flutecode, "%s", c.flute);
    EXPECT_NEAR(edgewidthoftype(d, c.code), c.width, 1e-5) << c.caliper << " " << c.code;
  }
}

TEST_F(EdgeFolds, CutCodedRunsSplitTheirTearPointsLevelWithTheInset) {
  zfolddesign* d = meshtest::design(state(), {}, 0.5f);
  auto t = table(1);
  zitem* chain = polyline({{0, 0}, {4, 0}}, 1);
  appenditem(&chain, straightline({4, 0}, {6, 0}, 105));
  appenditem(&chain, straightline({6, 0}, {10, 0}, 1));
  t[0].run = icopyitemlist_impl(chain, nullptr);
  buildinsets(&t[0], chain, 1.0f);
  // The run is the chain itself now: its tear point halved with short cut
  // ends, the inset's tear point halved too.
  std::vector<int> run, inset;
  for (const zitem* it = t[0].run; it != nullptr; it = it->next) run.push_back(itemrule(it));
  for (const zitem* it = t[0].inset; it != nullptr; it = it->next)
    if (itemrule(it) == 105) inset.push_back(105);
  EXPECT_EQ(run, (std::vector<int>{1, 1, 105, 105, 1, 1}));
  EXPECT_EQ(inset.size(), 2u);
  // Cut runs and their insets take vertices opposite one another within the
  // edge width.
  auto m = table(1);
  m[0].run = polyline({{0, 0}, {5, 0}, {10, 0}}, 1);
  m[0].extinset = polyline({{-1.8f, 0.4f}, {11.8f, 0.4f}}, 14);
  matchinsetvertices(d, &m[0]);
  EXPECT_EQ(countlist(m[0].extinset), 3);
  freeedgefolds(t.get(), 1);
  freeedgefolds(m.get(), 1);
}

TEST_F(EdgeFolds, AStripMadeFromAGapKeepsItsRunsRuleOnItsCrossSides) {
  // A tear-point run: on its own it is drawn as a cut; made from a gap
  // under a rule-107 chain it keeps its own rule on the sides it draws.
  for (const bool linked : {false, true}) {
    zfolddesign* d = meshtest::design(state(), {}, 0.5f);
    auto t = table(1);
    t[0].run = polyline({{0, 0}, {10, 0}}, 105);
    t[0].extinset = polyline({{-1, 1}, {11, 1}}, 14);
    zitemlistnode* chain = linked ? alloclistnode() : nullptr;
    t[0].linked = chain;
    zitem* sides = nullptr;
    zitemlistnode* groups = buildedgefoldstrips(d, t.get(), 0.1f, 0, 1, nullptr, nullptr, &sides);
    ASSERT_NE(groups, nullptr);
    ASSERT_NE(groups->items, nullptr);
    ASSERT_NE(groups->items->next, nullptr);
    EXPECT_EQ(itemrule(groups->items->next), linked ? 105 : 1) << linked;
    freelistchain(&groups);
    idelitemlist_impl(&sides);
    t[0].linked = nullptr;
    freelistchain(&chain);
    freeedgefolds(t.get(), 1);
  }
}

TEST_F(EdgeFolds, StretchUnderACutChainTurnsCutAndMergesIntoOneItem) {
  zitem* list = polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 2);
  zitem* chain = polyline({{0.5f, 0}, {2.5f, 0}}, 1);
  markcutunder(chain, list);
  std::vector<int> codes;
  for (const zitem* it = list; it != nullptr; it = it->next) codes.push_back(itemrule(it));
  EXPECT_EQ(codes, (std::vector<int>{2, 1, 2}));
  EXPECT_NEAR(itemlength(list->next), 2.0f, 1e-5);
  EXPECT_NEAR(listlength(list), 3.0f, 1e-5);
  idelitemlist_impl(&list);
  idelitemlist_impl(&chain);
}

TEST_F(EdgeFolds, PerforationsBesideAFoldHeldFlatTurnCut) {
  // The fold at x = 10 is held flat when a face beside it has a thickness
  // side; only rule-4 and rule-9 items within 3 of it change.
  for (const int16_t side : {0, 1}) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d->facelist->next->thickside = side;
    meshtest::fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10);
    zitem* o = meshtest::coded({{0, 0}, {9, 0}, {9, 10}, {0, 10}}, {4, 9, 4, 2});
    retypefreefoldparts(d, o);
    std::vector<int> codes;
    for (const zitem* it = o; it != nullptr; it = it->next) codes.push_back(itemrule(it));
    EXPECT_EQ(codes, side ? (std::vector<int>{4, 1, 4, 2}) : (std::vector<int>{4, 9, 4, 2})) << side;
    idelitemlist_impl(&o);
  }
}

// Of two fold lines equally near a perforation, the first of the fold list
// is the one whose holding flat counts.
TEST_F(EdgeFolds, PerforationBetweenTwoFoldsGoesByTheFirstOfTheList) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  d->facelist->next->thickside = 1;
  meshtest::fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10);
  meshtest::fold(d, d->facelist, nullptr, 8, 0, 8, 10);
  zitem* o = meshtest::coded({{0, 0}, {9, 0}, {9, 10}, {0, 10}}, {4, 9, 4, 2});
  retypefreefoldparts(d, o);
  std::vector<int> codes;
  for (const zitem* it = o; it != nullptr; it = it->next) codes.push_back(itemrule(it));
  EXPECT_EQ(codes, (std::vector<int>{4, 1, 4, 2}));
  idelitemlist_impl(&o);
}

TEST_F(EdgeFolds, ShortRunAwayFromEveryFoldLineBecomesGap) {
  for (float away : {0.05f, 0.1f}) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)}, 1.0f);
    meshtest::fold(d, d->facelist, nullptr, 1.25f, away, 1.25f, 5);
    auto t = table(2);
    t[0].run = polyline({{0, 0}, {2.5f, 0}}, 2);
    t[0].gap = polyline({{2.5f, 0}, {10, 0}});
    t[1].run = polyline({{10, 0}, {10, 10}}, 2);
    t[1].gap = polyline({{10, 10}, {0, 10}, {0, 0}});
    meshtest::fold(d, d->facelist, nullptr, 10, 0, 10, 10);
    int n = 2;
    dropshortedgefolds(d, t.get(), 1.0f, 1.5f, &n);
    if (away < 0.1f) {
      EXPECT_EQ(n, 2);
    } else {
      ASSERT_EQ(n, 1);
      EXPECT_EQ(countlist(t[0].gap), 4);  // the dropped run and its gap behind the other gap
      for (const zitem* it = t[0].gap; it != nullptr; it = it->next) EXPECT_EQ(itemrule(it), 1);
    }
    freeedgefolds(t.get(), n);
  }
}

TEST_F(EdgeFolds, DroppingTheOnlyEdgeFoldFreesItsLists) {
  zfolddesign* d = meshtest::design(state(), {}, 1.0f);
  auto t = table(1);
  t[0].run = polyline({{0, 0}, {1, 0}}, 2);
  t[0].gap = polyline({{1, 0}, {1, 1}, {0, 0}});
  int n = 1;
  dropshortedgefolds(d, t.get(), 1.0f, 1.5f, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t[0].run, nullptr);
  EXPECT_EQ(t[0].gap, nullptr);
}

TEST_F(EdgeFolds, ResamplingBreaksAtTheProfilePositions) {
  const float p[6] = {0, 1, 3, 6, 8, 10};
  for (bool reversed : {false, true}) {
    zitem* c = polyline({{0, 0}, {10, 0}}, 7);
    resamplebyprofile(p, reversed, &c);
    ASSERT_EQ(countlist(c), 5);
    const std::vector<float> e = ends(c, true);
    const std::vector<float> want = reversed ? std::vector<float>{2, 4, 7, 9, 10} : std::vector<float>{1, 3, 6, 8, 10};
    for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(e[k], want[k], 1e-5) << reversed;
    for (const zitem* it = c; it != nullptr; it = it->next) {
      EXPECT_EQ(itemrule(it), 7);
      EXPECT_EQ(asline(it)->pointage, 2);
    }
    idelitemlist_impl(&c);
  }
  zitem* empty = nullptr;
  resamplebyprofile(p, false, &empty);
  EXPECT_EQ(empty, nullptr);
}

TEST_F(EdgeFolds, FacingInsetsNarrowByTheirRoom) {
  // Runs 4 apart, each inset 2.5 into the face.
  struct {
    bool curved;
    float scale;
  } cases[] = {{false, 0.8f}, {true, 0.6f}};
  for (const auto& c : cases) {
    auto t = table(2);
    if (c.curved) {
      t[0].run = arc(10, 120, 60, 2);
      t[1].run = arc(14, 60, 120, 2);
    } else {
      t[0].run = polyline({{0, 0}, {10, 0}}, 2);
      t[1].run = polyline({{10, 4}, {0, 4}}, 2);
    }
    for (int k = 0; k < 2; ++k) buildinsets(&t[k], nullptr, 2.5f);
    ASSERT_NE(t[0].extinset, nullptr);
    ASSERT_NE(t[1].extinset, nullptr);
    float scale = 0;
    EXPECT_TRUE(narrowtwoinsets(t.get(), &scale));
    EXPECT_NEAR(scale, c.scale, 0.01f) << c.curved;
    freeedgefolds(t.get(), 2);
  }
}

TEST_F(EdgeFolds, CornerKinds) {
  zfolddesign* d = meshtest::design(state(), {}, 0.5f);
  (void)d;
  const float prof[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
  auto make = [&](zedgefold* e, zitem* run, zitem* gap) {
    e->run = run;
    e->gap = gap;
    std::memcpy(e->profile, prof, sizeof prof);
    buildinsets(e, nullptr, 1.0f);
  };
  {
    // Runs meeting at a vertex: kind 1, the insets' crossing is the corner.
    auto t = table(2);
    make(&t[0], polyline({{0, 0}, {10, 0}}, 2), nullptr);
    make(&t[1], polyline({{10, 0}, {10, 10}}, 2), polyline({{10, 10}, {0, 10}, {0, 0}}));
    joinedgefoldcorner(&t[0], &t[1], 1.0f, nullptr);
    EXPECT_EQ(t[0].cornerkind, 1);
    EXPECT_NEAR(t[0].insetcorner[0], 9, 1e-4);
    EXPECT_NEAR(t[0].insetcorner[1], 1, 1e-4);
    EXPECT_EQ(countlist(t[0].endside), 5);
    freeedgefolds(t.get(), 2);
  }
  {
    // A wide gap whose insets cross: kind 3, then 2 with both insets cut at the crossing.
    auto t = table(2);
    make(&t[0], polyline({{0, 0}, {8, 0}}, 2), polyline({{8, 0}, {10, 2}}));
    make(&t[1], polyline({{10, 2}, {10, 10}}, 2), nullptr);
    joinedgefoldcorner(&t[0], &t[1], 1.0f, nullptr);
    EXPECT_EQ(t[0].cornerkind, 2);
    freeedgefolds(t.get(), 2);
  }
  {
    // Parallel runs whose insets never cross: kind 0, straight sides from the run ends.
    auto t = table(2);
    make(&t[0], polyline({{0, 0}, {10, 0}}, 2), polyline({{10, 0}, {10, 20}}));
    make(&t[1], polyline({{10, 20}, {0, 20}}, 2), nullptr);
    joinedgefoldcorner(&t[0], &t[1], 1.0f, nullptr);
    EXPECT_EQ(t[0].cornerkind, 0);
    ASSERT_NE(t[0].endside, nullptr);
    const zcoord_tag s = itemstart(t[0].endside);
    EXPECT_NEAR(s.x, 10, 1e-4);
    EXPECT_NEAR(s.y, 0, 1e-4);
    ASSERT_NE(t[0].nextstartside, nullptr);
    zcoord_tag a, b;
    chainends(t[0].nextstartside, &a, &b);
    EXPECT_NEAR(b.x, 10, 1e-4);
    EXPECT_NEAR(b.y, 20, 1e-4);
    freeedgefolds(t.get(), 2);
  }
  zitem* c = polyline({{0, 0}, {5, 5}, {10, 0}});
  zcoord_tag x{0, 0};
  EXPECT_FALSE(bestcrossing(c, c, 0.32f, 0.68f, &x));
  idelitemlist_impl(&c);
}

TEST_F(EdgeFolds, CornerFanOfFarApartWidthsDividesEachLineByItsLength) {
  zfolddesign* d = meshtest::design(state(), {}, 0.5f);
  // Profiles that are no scaled copies of one another, so that each divides
  // a line in its own places.
  const float narrow[6] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 1};
  const float wide[6] = {0, 2, 2.5f, 3, 3.5f, 4};
  auto t = table(2);
  t[0].run = polyline({{0, 0}, {10, 0}}, 2);
  t[0].gap = polyline({{10, 0}, {14, 0}, {14, 6}});
  std::memcpy(t[0].profile, narrow, sizeof narrow);
  buildinsets(&t[0], nullptr, 1.0f);
  t[0].cornerkind = 2;
  t[0].insetcorner[0] = 10;
  t[0].insetcorner[1] = 1;
  t[1].run = polyline({{14, 6}, {14, 20}}, 2);
  std::memcpy(t[1].profile, wide, sizeof wide);
  zitemlistnode* strips = buildedgefoldstrips(d, t.get(), 0.1f, 0, 2, nullptr, nullptr, nullptr);
  const zitemlistnode* fan = nullptr;
  for (const zitemlistnode* g = strips; g != nullptr; g = g->next) {
    const zcoord_tag s = itemstart(g->items), e = itemend(g->items);
    if (std::fabs(s.x - 10) < 1e-4f && std::fabs(s.y) < 1e-4f && std::fabs(e.x - 14) < 1e-4f) fan = g;
  }
  ASSERT_NE(fan, nullptr);
  ASSERT_EQ(countlist(fan->items), 11);
  // The line from (14, 0) to the corner is longer than 0.7 x (1 + 4): the
  // wide profile; the closing line back to (10, 0), 1 long: the narrow one,
  // its first break 0.4 short of its end.
  const zitem* it = fan->items;
  for (int k = 0; k < 6; ++k) it = it->next;
  const zcoord_tag b = itemend(it);
  EXPECT_NEAR(b.x, 10, 1e-4);
  EXPECT_NEAR(b.y, 0.4f, 1e-4);
  const zcoord_tag a = itemend(fan->items->next);
  EXPECT_NEAR(std::hypot(a.x - 14, a.y), 2 * std::hypot(4.0f, 1.0f) / 4, 1e-3);
  freelistchain(&strips);
  freeedgefolds(t.get(), 2);
}

TEST_F(EdgeFolds, FoldEndsNearACornerAndPointLookup) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)});
  meshtest::fold(d, d->facelist, nullptr, 0, 0.2f, 0, 10);
  EXPECT_TRUE(nearfoldend(d, d->facelist, 0.25f, {0, 0}));
  EXPECT_FALSE(nearfoldend(d, d->facelist, 0.15f, {0, 0}));
  zfoldface other;
  EXPECT_FALSE(nearfoldend(d, &other, 1e9f, {0, 0}));
  const float pts[6] = {0, 0, 1, 1, 2, 2};
  EXPECT_EQ(findpointindex({1.004f, 0.996f}, pts, 3), 1);
  EXPECT_EQ(findpointindex({1.01f, 1}, pts, 3), -1);
  EXPECT_EQ(findpointindex({0, 0}, pts, 0), -1);
}

class MeshGroups : public FoldDocTest {};

TEST_F(MeshGroups, SlitAndPointGroups) {
  zitem* slit = polyline({{0, 0}, {1, 0}, {2, 0.5f}, {3, 0}, {4, 0}, {5, 0}});
  std::vector<float> pts;
  for (const zitem* it = slit; it != nullptr; it = it->next) {
    pts.push_back(itemstart(it).x);
    pts.push_back(itemstart(it).y);
  }
  pts.push_back(5);
  pts.push_back(0);
  pts.resize(40);
  zpointtree index;
  initpointtree(pts.data(), 6, 20, &index);
  zitemlistnode* chain = alloclistnode();
  chain->items = slit;
  zmeshgroup g[3];
  int32_t map[20];
  for (int32_t& m : map) m = -1;
  makeslitgroups(chain, &index, 7, g, map);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(g[0].points[k], k);
  EXPECT_NEAR(g[0].measure, listlength(slit), 1e-5);
  EXPECT_EQ(map[3], 7);
  EXPECT_EQ(g[0].partner, -1);
  // A slit whose points the index lacks, or one too short for six points,
  // ends the build under the slit tag.
  for (zitem* bad : {polyline({{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}}), polyline({{0, 0}, {1, 0}, {2, 0.5f}})}) {
    zitemlistnode* one = alloclistnode();
    one->items = bad;
    try {
      makeslitgroups(one, &index, 7, g + 1, map);
      ADD_FAILURE() << "no fault";
    } catch (const zrangefault& f) {
      EXPECT_STREQ(f.tag(), "slitg");
    }
    freelistchain(&one);
  }
  // A rule-105 item alone: its clearance comes from the outline or its own length.
  zitem* outline = straightline({0.04f, -5}, {0.04f, 5}, 1);
  outline->next = straightline({2, 5}, {2, -5}, 1);
  zitem* item = polyline({{0, 0}, {1, 0}}, 105);
  float more[6] = {0, 0, 0.5f, 0, 1, 0};
  for (int k = 0; k < 3; ++k) {
    const float q[2] = {more[2 * k], more[2 * k + 1]};
    weldpoint(&index, q);
  }
  makepointgroups(item, outline, &index, 7, 1, g, map);
  EXPECT_NEAR(g[1].measure, 1.3f * 2, 1e-4);  // the edge 0.04 away is passed over
  zitem* plainitem = polyline({{0, 0}, {1, 0}}, 2);
  makepointgroups(plainitem, outline, &index, 7, 2, g, map);
  EXPECT_NEAR(g[2].measure, 1, 1e-6);
  EXPECT_EQ(g[2].points[3], -1);
  zitem* lost = polyline({{50, 50}, {51, 50}}, 2);
  EXPECT_THROW(makepointgroups(lost, outline, &index, 7, 2, g, map), zrangefault);
  freepointtree(&index);
  freelistchain(&chain);
  for (zitem** l : {&outline, &item, &plainitem, &lost}) idelitemlist_impl(l);
}

class BendLines : public FoldDocTest {};

TEST_F(BendLines, SpacingOfABentFace) {
  EXPECT_EQ(bendlinecount(10), 8);
  zfolddesign* d = meshtest::design(state(), {foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}})});
  zfoldface* f = d->facelist;
  meshtest::fold(d, f, nullptr, 0, 0, 20, 0);
  f->facebend = new zfacebend{};
  f->facebend->bendface = 1;
  bendlinespacing(d, f);
  EXPECT_NEAR(f->facebend->linespacing, 10.0f / 9, 1e-5);
  // Between two fold lines the width is the distance of their middles.
  meshtest::fold(d, f, nullptr, 0, 6, 20, 6);
  bendlinespacing(d, f);
  EXPECT_EQ(bendlinecount(6), 7);
  EXPECT_NEAR(f->facebend->linespacing, 6.0f / 8, 1e-5);
  delete f->facebend;
  f->facebend = nullptr;
}

TEST_F(BendLines, RulingsBecomeLinesOnceAndReducedToSix) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20)});
  zfoldface* f = d->facelist;
  f->facebend = new zfacebend{};
  zfacebend* b = f->facebend;
  b->ndomains = 2;
  zfold dummy;
  for (int k = 0; k < 2; ++k) {
    zfolddomain& dom = b->domains[k];
    dom.foldb = &dummy;
    dom.nrulings = 9;
    dom.rulings = new zbendruling[9];
    for (int j = 0; j < 9; ++j) {
      const float x = k == 0 ? j : 5 + j;  // the second domain's first ruling repeats the first's sixth
      dom.rulings[j].line = {};
      zcoord_tag s{x, 0}, e{x, 20};
      makegeomline(&s, &e, &dom.rulings[j].line);
    }
  }
  d->reducedrulings = 1;
  zitem* lines = facebendlines(d, f, nullptr);
  EXPECT_EQ(b->domains[0].nrulings, 6);
  EXPECT_EQ(countlist(lines), 11);  // 6 + 6, the shared border once
  EXPECT_EQ(asline(lines)->pointage, 1);
  idelitemlist_impl(&lines);
  for (int k = 0; k < 2; ++k) delete[] b->domains[k].rulings, b->domains[k].rulings = nullptr;
  delete f->facebend;
  f->facebend = nullptr;
}

TEST_F(BendLines, TrimmedLinesShorterThanTwoGo) {
  for (float len : {1.9f, 2.0f}) {
    zitem* loop = foldtest::outline({{4, 5 - len / 2}, {6, 5 - len / 2}, {6, 5 + len / 2}, {4, 5 + len / 2}});
    zitem* lines = straightline({5, 4}, {5, 6}, 14);
    trimbendlines(loop, &lines, 0.0f);
    EXPECT_EQ(countlist(lines), len < 2 ? 0 : 1) << len;
    idelitemlist_impl(&lines);
    idelitemlist_impl(&loop);
  }
}

TEST_F(BendLines, AJointBetweenTwoCreaseItemsGetsACopiedLineUnlessItWouldCrossTheOther) {
  // The crease side is two items meeting at (10, 0); a line ends near the
  // far end of the first. With a second line from the far end of the other
  // item that the copy would cross, no copy is made.
  for (const bool crossing : {false, true}) {
    zitem* loop = meshtest::coded({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}, {2, 2, 1, 1, 1});
    zitem* lines = straightline({0, 0}, {5, 10}, 14);
    if (crossing) appenditem(&lines, straightline({20, 0}, {12, 10}, 14));
    trimbendlines(loop, &lines, 0.0f);
    int atjoint = 0;
    for (const zitem* l = lines; l != nullptr; l = l->next) {
      const zcoord_tag s = itemstart(l), e = itemend(l);
      for (const zcoord_tag p : {s, e})
        if (std::fabs(p.x - 10) < 1e-3f && std::fabs(p.y) < 1e-3f) ++atjoint;
    }
    EXPECT_EQ(countlist(lines), 2) << crossing;
    EXPECT_EQ(atjoint, crossing ? 0 : 1) << crossing;
    idelitemlist_impl(&lines);
    idelitemlist_impl(&loop);
  }
}

TEST_F(BendLines, LaddersAcrossLongSides) {
  // 150 item ends on each side: every one gets its ladder.
  zitem* a = straightline({0, 0}, {151, 0}, 14);
  zitem* b = straightline({151, 10}, {0, 10}, 14);
  zitem* items = nullptr;
  zitem* tail = nullptr;
  for (int k = 1; k <= 150; ++k) {
    appenditemtail(straightline({k - 1.0f, 0}, {static_cast<float>(k), 0}, 14), &items, &tail);
    appenditemtail(straightline({k + 1.0f, 10}, {static_cast<float>(k), 10}, 14), &items, &tail);
  }
  zitem* ladders = laddersbetweensides(a, b, items);
  EXPECT_EQ(countlist(ladders), 150);
  const zcoord_tag s = itemstart(ladders), e = itemend(ladders);
  EXPECT_NEAR(s.x, 1, 1e-5);
  EXPECT_NEAR(e.x, 1, 1e-5);
  for (zitem** l : {&a, &b, &items, &ladders}) idelitemlist_impl(l);
}

}  // namespace

namespace {

class EdgeFoldPass : public FoldDocTest {
 protected:
  int walk(zfolddesign* d, zitem* outline, bool* whole = nullptr) {
    std::unique_ptr<zedgefold[]> t(new zedgefold[kMaxEdgeFolds]);
    std::memset(t.get(), 0, sizeof(zedgefold) * kMaxEdgeFolds);
    bool w = false;
    const int n = cutintoedgefolds(d, d->facelist, icopyitemlist_impl(outline, nullptr), false, t.get(), &w);
    if (whole != nullptr) *whole = w;
    gaps_ = n > 0 ? countlist(t[n - 1].gap) : 0;
    freeedgefolds(t.get(), n);
    return n;
  }
  static std::vector<int> kinds(const zitemlistnode* chain) {
    std::vector<int> v;
    for (; chain != nullptr; chain = chain->next) v.push_back(chain->value * 100 + countlist(chain->items));
    return v;
  }
  int gaps_ = 0;
};

TEST_F(EdgeFoldPass, OutlinesCutIntoEdgeFolds) {
  zfolddesign* d = meshtest::design(state(), {meshtest::coded({{0, 0}, {10, 0}, {10, 20}, {0, 20}}, {2, 1, 1, 1})});
  EXPECT_EQ(walk(d, d->facelist->outlineitems), 1);
  // The crease side's gap wraps past the outline's start.
  EXPECT_EQ(gaps_, 3);
  zitem* cuts = foldtest::square(0, 0, 10);
  bool whole = true;
  EXPECT_EQ(walk(d, cuts, &whole), 0);
  EXPECT_FALSE(whole);
  d->edgecrush = 1;
  EXPECT_EQ(walk(d, cuts, &whole), 1);
  EXPECT_TRUE(whole);
  idelitemlist_impl(&cuts);
}

TEST_F(EdgeFoldPass, CreaseCornersCloseNearFoldEnds) {
  // Two crease items at 30 (dot 0.87) and 60 degrees (dot 0.5), a fold end
  // 0.2 or 0.8 from the corner.
  struct {
    float degrees;
    float away;
    int entries;
  } cases[] = {{30, 0.2f, 2}, {30, 0.3f, 1}, {60, 0.8f, 2}, {60, 1.1f, 1}};
  for (const auto& c : cases) {
    const float a = c.degrees * 3.14159265f / 180;
    const zcoord_tag p{10 + 10 * std::cos(a), 10 * std::sin(a)};
    zitem* o = meshtest::coded({{0, 0}, {10, 0}, p, {0, 15}}, {2, 2, 1, 1});
    zfolddesign* d = meshtest::design(state(), {o});
    meshtest::fold(d, d->facelist, nullptr, 10, c.away, 10, 10);
    EXPECT_EQ(walk(d, o), c.entries) << c.degrees << " " << c.away;
  }
}

TEST_F(EdgeFoldPass, FourCreasedSidesGiveTwelveItemStripsAndAnInnerRegion) {
  zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, 2, 2, 2});
  zfolddesign* d = meshtest::design(state(), {o});
  zfoldface* f = d->facelist;
  meshtest::fold(d, f, nullptr, 0, 0, 20, 0);
  meshtest::fold(d, f, nullptr, 20, 0, 20, 20);
  meshtest::fold(d, f, nullptr, 20, 20, 0, 20);
  meshtest::fold(d, f, nullptr, 0, 20, 0, 0);
  zitem* copy = icopyitemlist_impl(o, nullptr);
  zitemlistnode* chain = makeedgefolds(d, doc_, f, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, false, nullptr,
                                       nullptr);
  EXPECT_EQ(kinds(chain), (std::vector<int>{212, 212, 212, 212, 4}));
  freelistchain(&chain);
  idelitemlist_impl(&copy);
  // And the mesh over it: every triangle inside the face, the face covered once.
  auto b = meshtest::build(doc_, d, f);
  double area = 0;
  for (int t = 0; t < b.mesh->ntriangles; ++t) {
    const int32_t* q = &b.mesh->triangles[3 * t];
    for (int k = 0; k < 3; ++k) ASSERT_LT(q[k], b.mesh->npoints);
    const float* p = b.mesh->points;
    area += std::fabs((p[2 * q[1]] - p[2 * q[0]]) * (p[2 * q[2] + 1] - p[2 * q[0] + 1]) -
                      (p[2 * q[1] + 1] - p[2 * q[0] + 1]) * (p[2 * q[2]] - p[2 * q[0]])) /
            2;
  }
  EXPECT_NEAR(area, 400, 0.5);
  b.release();
}

TEST_F(EdgeFoldPass, Rule107ChainsServeTheStripsAndAreReleasedBeforeTheRegions) {
  zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, 1, 1, 1});
  zfolddesign* d = meshtest::design(state(), {o});
  meshtest::fold(d, d->facelist, nullptr, 0, 0, 20, 0);
  zitemlistnode* chains = alloclistnode();
  chains->items = straightline({5, 10}, {15, 10}, 107);
  zitem* copy = icopyitemlist_impl(o, nullptr);
  zitemlistnode* chain =
      makeedgefolds(d, doc_, d->facelist, &copy, nullptr, nullptr, nullptr, &chains, 1.5f, false, nullptr, nullptr);
  EXPECT_EQ(chains, nullptr);
  int regions = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) {
    regions += g->value == 0 ? 1 : 0;
    for (const zitem* it = g->items; it != nullptr; it = it->next) EXPECT_NE(itemrule(it), 107);
  }
  EXPECT_EQ(regions, 1);
  freelistchain(&chain);
  idelitemlist_impl(&copy);
}

TEST_F(EdgeFoldPass, ASingleFoldInAnInnerLoopGetsItsStripAndItsRectangleAsALoop) {
  // A face creased all round holding an inner loop with one crease side:
  // the crease gets a strip of its own and two end groups after the edge
  // strips, and the strip's rectangle joins the inner loops as one passed
  // over by the bend regions. A loop of cuts only gets nothing.
  for (int code : {2, 1}) {
    zitem* o = meshtest::coded({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {2, 2, 2, 2});
    zfolddesign* d = meshtest::design(state(), {o});
    zfoldface* f = d->facelist;
    meshtest::fold(d, f, nullptr, 0, 0, 40, 0);
    meshtest::fold(d, f, nullptr, 40, 0, 40, 40);
    meshtest::fold(d, f, nullptr, 40, 40, 0, 40);
    meshtest::fold(d, f, nullptr, 0, 40, 0, 0);
    zholesec* loops = allocholesec();
    loops->items = meshtest::coded({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {code, 1, 1, 1});
    zitem* copy = icopyitemlist_impl(o, nullptr);
    zitemlistnode* chain =
        makeedgefolds(d, doc_, f, &copy, nullptr, nullptr, &loops, nullptr, 1.5f, false, nullptr, nullptr);
    std::vector<int> k = kinds(chain);
    std::vector<int> expected{212, 212, 212, 212};
    if (code == 2) expected.insert(expected.end(), {212, 107, 107});
    expected.push_back(4);
    EXPECT_EQ(k, expected) << code;
    int nloops = 0, passed = 0;
    for (const zholesec* l = loops; l != nullptr; l = l->next, ++nloops) passed += l->cls == 3 ? 1 : 0;
    EXPECT_EQ(nloops, code == 2 ? 2 : 1);
    EXPECT_EQ(passed, code == 2 ? 1 : 0);
    freelistchain(&chain);
    idelitemlist_impl(&copy);
    CleanUpHoleSecStruct_impl(&loops);
  }
}

TEST_F(EdgeFoldPass, SpikesAndJointStrips) {
  for (float len : {0.03f, 0.04f}) {
    zitem* l = holecornerline({0, 0}, {len, 0});
    EXPECT_EQ(countlist(l), len < 0.035f ? 4 : 1);
    if (len < 0.035f) {
      EXPECT_NEAR(itemend(l->next).y, 0.021f, 1e-6);
    }
    idelitemlist_impl(&l);
  }
  for (float dot : {0.97f, 0.95f}) {
    const float a = std::acos(dot);
    auto strip = [](zcoord_tag p, zcoord_tag q, int code) {
      zitemlistnode* g = alloclistnode();
      g->value = 2;
      g->items = straightline(p, q, code);
      zitem* tail = g->items;
      for (int k = 0; k < 11; ++k) {
        tail->next = straightline(q, q, 14);
        tail = tail->next;
      }
      return g;
    };
    zitemlistnode* r = strip({0, 0}, {10, 0}, 2);
    r->next = strip({10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}, 3);
    EXPECT_EQ(stripsjoin(r, r->next), dot > 0.96f) << dot;
    freelistchain(&r);
  }
}

TEST_F(EdgeFoldPass, JointStripPullsTheStripsApartAndTheRegionTakesItsCorners) {
  // Two twelve-item strips along y = 0 meeting at x = 10, a crease and a
  // reverse crease, and the region above them along y = 5.
  auto strip = [](float x0, float x1, int code) {
    zitemlistnode* g = alloclistnode();
    g->value = 2;
    g->items = meshtest::coded({{x0, 0}, {x1, 0}, {x1, 1}, {x1, 2}, {x1, 3}, {x1, 4}, {x1, 5}, {x0, 5}, {x0, 4},
                                {x0, 3}, {x0, 2}, {x0, 1}},
                               {code, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14});
    return g;
  };
  zitemlistnode* chain = strip(0, 10, 2);
  chain->next = strip(10, 20, 3);
  zitemlistnode* region = alloclistnode();
  region->items = meshtest::coded({{0, 5}, {10, 5}, {20, 5}, {20, 10}, {0, 10}}, {14, 14, 1, 1, 1});
  chain->next->next = region;
  zitem* outline = meshtest::coded({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}, {2, 3, 1, 1, 103});
  joinedgefolds(&outline, chain);
  // r, the joint strip, s, the region.
  zitemlistnode* joint = chain->next;
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->value, 2);
  EXPECT_EQ(itemrule(joint->items), 104);
  EXPECT_NEAR(itemstart(joint->items).x, 9.98f, 1e-4);
  EXPECT_NEAR(itemend(joint->items).x, 10.02f, 1e-4);
  ASSERT_EQ(joint->next->next, region);
  // The joint strip is one closed ring: m-u, s's row out from u, H-G, and
  // r's row back to m.
  {
    std::vector<const zitem*> ring;
    for (const zitem* it = joint->items; it != nullptr; it = it->next) ring.push_back(it);
    ASSERT_EQ(ring.size(), 12u);
    for (size_t k = 0; k < ring.size(); ++k) {
      const zcoord_tag e = itemend(ring[k]), s = itemstart(ring[(k + 1) % ring.size()]);
      EXPECT_NEAR(e.x, s.x, 1e-4) << k;
      EXPECT_NEAR(e.y, s.y, 1e-4) << k;
    }
    EXPECT_NEAR(itemend(ring[5]).y, 5.0f, 1e-4);  // H, at the far side
  }
  // The region's two items through the strips' far corners became one and
  // were split at both: (0,5) (9.98,5) (10.02,5) (20,5) ...
  std::vector<zcoord_tag> v;
  for (const zitem* it = region->items; it != nullptr; it = it->next) v.push_back(itemstart(it));
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[1].x, 9.98f, 1e-4);
  EXPECT_NEAR(v[2].x, 10.02f, 1e-4);
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(v[k].y, 5, 1e-5) << k;
  // The outline closes over the joint with a cut; rule 103 became a cut.
  EXPECT_EQ(countlist(outline), 6);
  EXPECT_EQ(itemrule(outline->next), 1);
  EXPECT_NEAR(itemstart(outline->next).x, 9.98f, 1e-4);
  for (const zitem* it = outline; it != nullptr; it = it->next) EXPECT_NE(itemrule(it), 103);
  freelistchain(&chain);
  idelitemlist_impl(&outline);
}

// The outline is a ring: a joint where its last item meets its first is
// closed over like any other.
TEST_F(EdgeFoldPass, JointStripClosesTheOutlineAcrossItsStart) {
  auto strip = [](float x0, float x1, int code) {
    zitemlistnode* g = alloclistnode();
    g->value = 2;
    g->items = meshtest::coded({{x0, 0}, {x1, 0}, {x1, 1}, {x1, 2}, {x1, 3}, {x1, 4}, {x1, 5}, {x0, 5}, {x0, 4},
                                {x0, 3}, {x0, 2}, {x0, 1}},
                               {code, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14});
    return g;
  };
  zitemlistnode* chain = strip(0, 10, 2);
  chain->next = strip(10, 20, 3);
  zitem* outline = meshtest::coded({{10, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}, {3, 1, 1, 1, 2});
  joinedgefolds(&outline, chain);
  std::vector<const zitem*> v;
  for (const zitem* it = outline; it != nullptr; it = it->next) v.push_back(it);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(itemstart(v[0]).x, 10.02f, 1e-4);
  EXPECT_NEAR(itemend(v[4]).x, 9.98f, 1e-4);
  EXPECT_EQ(itemrule(v[5]), 1);
  EXPECT_NEAR(itemstart(v[5]).x, 9.98f, 1e-4);
  EXPECT_NEAR(itemend(v[5]).x, 10.02f, 1e-4);
  freelistchain(&chain);
  idelitemlist_impl(&outline);
}

}  // namespace

namespace {

TEST_F(BendLines, SpacingWithoutABendRecord) {
  zfoldface f;
  EXPECT_EQ(bendlinestep(&f), 60.0f);
  EXPECT_EQ(bendregionmeshsize(&f), 1.0f);
  zfacebend b;
  f.facebend = &b;
  b.linespacing = 0.5f;
  EXPECT_EQ(bendregionmeshsize(&f), 1.0f);
  b.linespacing = 2.5f;
  EXPECT_EQ(bendregionmeshsize(&f), 2.5f);
  EXPECT_EQ(bendlinestep(&f), 2.5f);
  f.facebend = nullptr;
}

}  // namespace

namespace {

TEST_F(EdgeFoldPass, MoreThanSixHundredEdgeFoldsIsTheLimitFault) {
  // A zig-zag of 650 crease and cut pairs closed by one long cut.
  zitem* o = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 650; ++k) {
    appenditemtail(straightline({2.0f * k, 0}, {2.0f * k + 1, 0}, 2), &o, &tail);
    appenditemtail(straightline({2.0f * k + 1, 0}, {2.0f * k + 2, 0}, 1), &o, &tail);
  }
  appenditemtail(straightline({1300, 0}, {1300, 50}, 1), &o, &tail);
  appenditemtail(straightline({1300, 50}, {0, 50}, 1), &o, &tail);
  appenditemtail(straightline({0, 50}, {0, 0}, 1), &o, &tail);
  zfolddesign* d = meshtest::design(state(), {o});
  try {
    walk(d, o);
    ADD_FAILURE() << "no limit fault";
  } catch (const zrangefault& e) {
    EXPECT_STREQ(e.tag(), "nedgefold");
  }
  auto b = meshtest::zbuilt{};
  b.node = newfacenode();
  b.mesh = newfacemesh();
  b.node->mesh = b.mesh;
  b.outline = icopyitemlist_impl(o, nullptr);
  EXPECT_THROW(makefacemesh(doc_, d, d->facelist, b.node, &b.outline), zrangefault);
  b.release();
}

}  // namespace

namespace {

TEST_F(EdgeFolds, BoardEdgeRunBesideABentFold) {
  const float prof[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
  for (bool crossing : {true, false}) {
    auto t = table(2);
    t[0].run = polyline({{0, 0}, {10, 0}}, 2);
    t[1].run = polyline({{10, 0}, {10, 10}}, 4);
    for (int k = 0; k < 2; ++k) {
      std::memcpy(t[k].profile, prof, sizeof prof);
      buildinsets(&t[k], nullptr, 1.0f);
    }
    t[0].radius = 2;
    if (!crossing) {
      // Insets that never cross: no corner point to build from.
      idelitemlist_impl(&t[1].extinset);
      t[1].extinset = polyline({{100, 100}, {110, 100}}, 14);
    }
    zitem* outline = meshtest::coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {2, 4, 1, 1});
    joinedgefoldcorner(&t[0], &t[1], 1.0f, &outline);
    EXPECT_EQ(t[0].cornerkind, crossing ? 2 : 0);
    // The rule-4 run lost its stretch below the crossing to cut.
    EXPECT_NEAR(itemstart(t[1].run).y, 1, 1e-4);
    EXPECT_NEAR(t[0].nextrunstart[1], 1, 1e-4);
    ASSERT_NE(t[0].endside, nullptr);
    EXPECT_NEAR(itemstart(t[0].endside).x, 10, 1e-4);
    EXPECT_NEAR(itemstart(t[0].endside).y, 0, 1e-4);
    EXPECT_EQ(itemrule(outline->next), 1);  // the outline under the stretch turned cut
    idelitemlist_impl(&outline);
    freeedgefolds(t.get(), 2);
  }
}

}  // namespace

namespace {

TEST_F(EdgeFolds, SlitsPastTheRunEnd) {
  zitem* a = straightline({0, 0}, {2, 1}, 102);
  zitem* b = straightline({2, 1}, {0.02f, 0}, 102);
  struct {
    int code;
    bool across;
    int kind;
  } cases[] = {{1, true, 1}, {2, true, 2}, {1, false, 0}};
  for (const auto& c : cases) {
    zitem* o = c.across ? straightline({1, -1}, {1, 3}, c.code) : straightline({5, -1}, {5, 3}, c.code);
    EXPECT_EQ(slitcrossingkind(o, a, b), c.kind) << c.code << c.across;
    idelitemlist_impl(&o);
  }
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
  // The gap turns up so steeply that the inset's end lies on it: no slit.
  // Only the gap's first item counts: an inset end near the next one, clear
  // of the slit, still gets its slit.
  const float prof[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
  struct {
    bool steep;
    zcoord_tag corner, next;
  } shapes[] = {{false, {20, 0}, {20, 10}}, {true, {12, 1.1111112f}, {20, 10}}, {false, {11.88f, 0}, {11.88f, 10}}};
  for (const auto& shape : shapes) {
    const bool steep = shape.steep;
    zfolddesign* d = meshtest::design(state(), {}, 0.5f);
    auto t = table(1);
    t[0].run = polyline({{0, 0}, {10, 0}}, 2);
    t[0].gap = polyline({{10, 0}, shape.corner, shape.next, {0, 10}, {0, 0}});
    std::memcpy(t[0].profile, prof, sizeof prof);
    buildinsets(&t[0], nullptr, 1.0f);
    zitem* outline = icopyitemlist_impl(t[0].run, nullptr);
    iappitemlist_impl(icopyitemlist_impl(t[0].gap, nullptr), &outline);
    const int before = countlist(outline);
    zitemlistnode* slits = nullptr;
    zitemlistnode* strips = buildedgefoldstrips(d, t.get(), 0.1f, 0, 1, &outline, &slits, nullptr);
    EXPECT_EQ(slits == nullptr, steep) << steep;
    EXPECT_EQ(countlist(outline), steep ? before : before + 2) << steep;
    freelistchain(&strips);
    freelistchain(&slits);
    idelitemlist_impl(&outline);
    freeedgefolds(t.get(), 1);
  }
}

}  // namespace

namespace {

TEST_F(EdgeFoldPass, BendLinesCutTheFlatRegion) {
  zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, {2, 1, 1, 1});
  zfolddesign* d = meshtest::design(state(), {o});
  zfoldface* f = d->facelist;
  zfold* fold = meshtest::fold(d, f, nullptr, 0, 0, 20, 0);
  f->facebend = new zfacebend{};
  zfacebend* b = f->facebend;
  b->ndomains = 1;
  b->domains[0].foldb = fold;
  b->domains[0].nrulings = 3;
  b->domains[0].rulings = new zbendruling[3];
  for (int j = 0; j < 3; ++j) {
    zcoord_tag s{5.0f + 5 * j, 0}, e{5.0f + 5 * j, 10};
    makegeomline(&s, &e, &b->domains[0].rulings[j].line);
  }
  zitem* copy = icopyitemlist_impl(o, nullptr);
  zitemlistnode* chain =
      makeedgefolds(d, doc_, f, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, false, nullptr, nullptr);
  int regions = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) regions += g->value == 0;
  EXPECT_EQ(regions, 4);
  freelistchain(&chain);
  idelitemlist_impl(&copy);
  // The mesh over the cut regions still covers the face once.
  auto built = meshtest::build(doc_, d, f);
  double area = 0;
  for (int t = 0; t < built.mesh->ntriangles; ++t) {
    const int32_t* q = &built.mesh->triangles[3 * t];
    for (int k = 0; k < 3; ++k) ASSERT_LT(q[k], built.mesh->npoints);
    const float* p = built.mesh->points;
    area += std::fabs((p[2 * q[1]] - p[2 * q[0]]) * (p[2 * q[2] + 1] - p[2 * q[0] + 1]) -
                      (p[2 * q[1] + 1] - p[2 * q[0] + 1]) * (p[2 * q[2]] - p[2 * q[0]])) /
            2;
  }
  EXPECT_NEAR(area, 200, 0.5);
  built.release();
  // As a bend face the lines are respaced across the rulings, the cut sides
  // they end on get their vertices, and the mesh still covers the face.
  b->bendface = 1;
  copy = icopyitemlist_impl(o, nullptr);
  chain = makeedgefolds(d, doc_, f, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, false, nullptr, nullptr);
  int onside = 0;
  for (const zitem* it = copy; it != nullptr; it = it->next) {
    const zcoord_tag p = itemstart(it);
    onside += std::fabs(p.x - 20) < 0.005f && p.y > 2.5f && p.y < 9.5f ? 1 : 0;
  }
  EXPECT_GE(onside, 3);
  freelistchain(&chain);
  idelitemlist_impl(&copy);
  built = meshtest::build(doc_, d, f);
  area = 0;
  for (int t = 0; t < built.mesh->ntriangles; ++t) {
    const int32_t* q = &built.mesh->triangles[3 * t];
    for (int k = 0; k < 3; ++k) ASSERT_LT(q[k], built.mesh->npoints);
    const float* p = built.mesh->points;
    area += std::fabs((p[2 * q[1]] - p[2 * q[0]]) * (p[2 * q[2] + 1] - p[2 * q[0] + 1]) -
                      (p[2 * q[1] + 1] - p[2 * q[0] + 1]) * (p[2 * q[2]] - p[2 * q[0]])) /
            2;
  }
  EXPECT_NEAR(area, 200, 0.5);
  EXPECT_GT(built.mesh->ntriangles, 10);
  built.release();
  delete[] b->domains[0].rulings;
  b->domains[0].rulings = nullptr;
  delete f->facebend;
  f->facebend = nullptr;
}

}  // namespace

namespace {

TEST_F(EdgeFolds, CornerNeverBuiltIsRemovedFirst) {
  zfolddesign* d = meshtest::design(state(), {}, 0.5f);
  auto t = table(2);
  t[0].run = polyline({{0, 0}, {10, 0}}, 2);
  t[0].gap = polyline({{10, 0}, {10, 10}});
  t[1].run = polyline({{10, 10}, {0, 10}}, 2);
  t[1].gap = polyline({{0, 10}, {0, 0}});
  t[1].endside = polyline({{0, 10}, {0, 9}});
  t[1].nextstartside = polyline({{0, 1}, {0, 0}});
  int n = 2;
  EXPECT_EQ(dropnarrowedgefolds(d, t.get(), &n), 1);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(itemrule(t[0].run), 2);
  EXPECT_EQ(countlist(t[0].gap), 3);  // its own gap, then the removed run turned cut and its gap
  freeedgefolds(t.get(), n);
}

TEST_F(EdgeFolds, StripSidesAreRecordedOnceAndSplit) {
  zitem* sides = nullptr;
  zitem* j = straightline({0, 0}, {0, 1}, 14);
  recordstripside(j, 1, false, &sides);
  EXPECT_EQ(countlist(sides), 1);
  EXPECT_EQ(countlist(j), 2);
  EXPECT_NEAR(itemend(j).y, 0.5f, 1e-6);
  zitem* again = straightline({0, 1}, {0, 0}, 14);
  recordstripside(again, 105, true, &sides);
  EXPECT_EQ(countlist(sides), 1);
  EXPECT_NEAR(itemend(again).y, 0.6f, 1e-6);
  zcoord_tag p{0.01f, 0.99f};
  snapitemend(j, &p, 0.005f);
  EXPECT_NEAR(p.x, 0.01f, 1e-6);
  snapitemend(j->next, &p, 0.05f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6);
  for (zitem** l : {&sides, &j, &again}) idelitemlist_impl(l);
}

}  // namespace

namespace {

TEST_F(BendLines, RespacedHalfwayBetweenShortEndLines) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)});
  d->nfolds = 0;
  zitem* lines = straightline({0, 0}, {0, 1.5f}, 14);
  lines->next = straightline({4, 0}, {4, 1.5f}, 14);
  float spacing = 2;
  ASSERT_TRUE(respacebendlines(d, nullptr, 2, &spacing, &lines));
  ASSERT_EQ(countlist(lines), 1);
  const zcoord_tag s = itemstart(lines), e = itemend(lines);
  // Halfway along both, then lengthened by 3 at both ends.
  EXPECT_NEAR(s.x, -3, 1e-4);
  EXPECT_NEAR(e.x, 7, 1e-4);
  EXPECT_NEAR(s.y, 0.75f, 1e-4);
  EXPECT_NEAR(spacing, 4, 1e-4);
  idelitemlist_impl(&lines);
}

}  // namespace

TEST_F(EdgeFoldPass, StripsGiveEdgeFoldGroupsTiedToTheirFolds) {
  zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, 2, 2, 2});
  zfolddesign* d = meshtest::design(state(), {o});
  zfoldface* f = d->facelist;
  meshtest::fold(d, f, nullptr, 0, 0, 20, 0);
  meshtest::fold(d, f, nullptr, 20, 0, 20, 20);
  meshtest::fold(d, f, nullptr, 20, 20, 0, 20);
  meshtest::fold(d, f, nullptr, 0, 20, 0, 0);
  auto b = meshtest::build(doc_, d, f);
  const zfacemesh* m = b.mesh;
  // Strips meeting at a corner share its diagonal: one group a corner, each
  // between two folds equally near, so its direction is its own.
  ASSERT_EQ(m->nedgegroups, 4);
  EXPECT_EQ(m->nadjacent, 4);
  for (int g = 0; g < m->nedgegroups; ++g) {
    const zmeshgroup& G = m->edgegroups[g];
    for (int k = 0; k < 6; ++k) {
      ASSERT_GE(G.points[k], 0);
      ASSERT_LT(G.points[k], m->npoints);
      EXPECT_EQ(m->pointgroups[G.points[k]], g);
    }
    EXPECT_LT(G.points[0], 4) << "the strip's first point is a corner of the outline";
    EXPECT_GE(G.fold, 0);
    EXPECT_GE(G.fold2, 0);
    EXPECT_NE(G.fold, G.fold2);
    EXPECT_NEAR(std::hypot(G.dir[0], G.dir[1]), 1.0, 1e-5);
    EXPECT_EQ(G.rule, 2);
    EXPECT_GT(G.measure, 0.0f);
  }
  // The creases of the strips, by point index, then those of the flat
  // region, which the insets of the folds bound.
  ASSERT_EQ(m->ncreases, 8);
  for (int c = 0; c < m->ncreases; ++c) {
    if (c < 4) {
      EXPECT_LT(m->creases[3 * c], 4);
      EXPECT_LT(m->creases[3 * c + 1], 4);
    } else {
      EXPECT_GE(m->creases[3 * c], 4);
      EXPECT_GE(m->creases[3 * c + 1], 4);
    }
    EXPECT_EQ(m->creases[3 * c + 2], 2);
  }
  EXPECT_NEAR(m->edgeprofile[5], 0.3f, 1e-6);  // 6 tenths of the 0.5 caliper
  // The mesh takes one seam entry per adjacent fold, none computed yet.
  ASSERT_NE(m->seams, nullptr);
  for (int k = 0; k < m->nadjacent; ++k) {
    EXPECT_EQ(m->seams[k].first, 0);
    EXPECT_EQ(m->seams[k].second, 0);
  }
  b.release();
}

namespace {

// A straight item of the rule code with its second code (2 marks a
// resampled piece of an edge strip) at the end of the list.
void appendpiece(zitem** head, zitem** tail, zcoord_tag p, zcoord_tag q, int code, int second) {
  zitem* l = straightline(p, q, code);
  asline(l)->pointage = static_cast<int16_t>(second);
  appenditemtail(l, head, tail);
}

}  // namespace

TEST_F(MeshGroups, StripGroupsNeedOneFoldItemAndTenPieces) {
  // A 12-item strip ring: the fold item, five resampled pieces, an inset and
  // five more pieces; the rows are its two sides.
  auto strip = [](int secondfold, int pieces) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    auto add = [&](zcoord_tag p, zcoord_tag q, int code, int second) { appendpiece(&head, &tail, p, q, code, second); };
    add({0, 0}, {10, 0}, 2, 0);
    for (int k = 0; k < 5; ++k) add({10, 0.1f * k}, {10, 0.1f * (k + 1)}, 1, k < pieces ? 2 : 0);
    add({10, 0.5f}, {0, 0.5f}, secondfold, 0);
    for (int k = 0; k < 5; ++k) add({0, 0.5f - 0.1f * k}, {0, 0.4f - 0.1f * k}, 1, 2);
    return head;
  };
  struct {
    int secondfold, pieces, groups;
  } cases[] = {{14, 5, 2}, {2, 5, 0}, {14, 4, 0}};
  for (const auto& c : cases) {
    zitemlistnode* g = alloclistnode();
    g->items = strip(c.secondfold, c.pieces);
    g->value = 3;
    float pts[2 * 40];
    zpointtree index;
    int n = 0;
    for (const zitem* it = g->items; it != nullptr; it = it->next, ++n) {
      pts[2 * n] = itemstart(it).x;
      pts[2 * n + 1] = itemstart(it).y;
    }
    initpointtree(pts, n, 40, &index);
    zmeshgroup groups[4];
    int32_t map[40];
    EXPECT_EQ(getgroup(g, &index, nullptr, 0, 4, groups, map), c.groups) << c.secondfold << " " << c.pieces;
    if (c.groups == 2) {
      EXPECT_EQ(g->value, 2);
      EXPECT_EQ(groups[0].points[0], 1);   // the fold item's end, then up the side
      EXPECT_EQ(groups[0].points[5], 6);
      EXPECT_EQ(groups[1].points[0], 0);   // its start, then back down the other side
      EXPECT_EQ(groups[1].points[1], 11);
      EXPECT_EQ(map[3], 0);
      EXPECT_EQ(map[9], 1);
      // A fold-data point exactly 0.5 from a group's first point marks nothing.
      for (float d : {0.5f, 0.49f}) {
        groups[0].foldmark = groups[1].foldmark = 0;
        const float q[2] = {10.0f + d, 0.0f};
        markgroupnear(2, groups, pts, q);
        EXPECT_EQ(groups[0].foldmark, d < 0.5f ? 1 : 0) << d;
      }
    }
    freepointtree(&index);
    freelistchain(&g);
  }
}

TEST_F(MeshGroups, StripsMeetingAtAFoldEndArePartnersAndNearFoldsAreAmbiguous) {
  // A strip of 11 items along the fold item (x0, 0)-(x1, 0): five pieces up
  // its right side to (x1 + right, 0.5), the inset back, five pieces down
  // its left side from (x0 + left, 0.5).
  auto strip = [](float x0, float x1, float left, float right) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    auto add = [&](zcoord_tag p, zcoord_tag q, int code, int second) { appendpiece(&head, &tail, p, q, code, second); };
    add({x0, 0}, {x1, 0}, 2, 0);
    for (int k = 0; k < 5; ++k)
      add({x1 + right * 0.2f * k, 0.1f * k}, {x1 + right * 0.2f * (k + 1), 0.1f * (k + 1)}, 1, 2);
    add({x1 + right, 0.5f}, {x0 + left, 0.5f}, 14, 0);
    for (int k = 0; k < 5; ++k)
      add({x0 + left * (1 - 0.2f * k), 0.5f - 0.1f * k}, {x0 + left * (0.8f - 0.2f * k), 0.4f - 0.1f * k}, 1, 2);
    zitemlistnode* g = alloclistnode();
    g->items = head;
    g->value = 3;
    return g;
  };
  zitemlistnode* chain = strip(0, 10, 0, 0.3f);
  chain->next = strip(10, 20, 0.5f, 0);
  std::vector<float> pts;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
    for (const zitem* it = g->items; it != nullptr; it = it->next) {
      const zcoord_tag p = itemstart(it);
      bool known = false;
      for (size_t k = 0; k < pts.size(); k += 2) known = known || (pts[k] == p.x && pts[k + 1] == p.y);
      if (!known) pts.push_back(p.x), pts.push_back(p.y);
    }
  const int np = static_cast<int>(pts.size() / 2);
  zpointtree index;
  initpointtree(pts.data(), np, np, &index);
  zmeshgroup groups[4];
  std::vector<int32_t> map(static_cast<size_t>(np));
  // Both strips start a group at (10, 0): they name each other.
  ASSERT_EQ(getgroup(chain, &index, nullptr, 0, 4, groups, map.data()), 4);
  EXPECT_EQ(groups[0].partner, 3);
  EXPECT_EQ(groups[3].partner, 0);
  EXPECT_EQ(groups[1].partner, -1);
  EXPECT_EQ(groups[2].partner, -1);
  freepointtree(&index);
  freelistchain(&chain);
  // The first group (P0 (10, 0), P1 (10.06, 0.1)) on a fold through P0,
  // beside a second fold passing P0 at a gap.
  for (float gap : {0.015f, 0.025f}) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(-10, -10, 30)});
    zfoldface* f = d->facelist;
    meshtest::fold(d, f, nullptr, 0, 0, 12, 0);
    meshtest::fold(d, f, nullptr, 10 + gap, 0, 10 + gap, -10);
    zfacemesh* m = newfacemesh();
    m->npoints = np;
    m->points = static_cast<float*>(std::malloc(pts.size() * sizeof(float)));
    std::memcpy(m->points, pts.data(), pts.size() * sizeof(float));
    m->pointgroups = static_cast<int32_t*>(std::malloc(map.size() * sizeof(int32_t)));
    std::memcpy(m->pointgroups, map.data(), map.size() * sizeof(int32_t));
    m->edgegroups = new zmeshgroup[1];
    m->edgegroups[0] = groups[0];
    m->nedgegroups = 1;
    ASSERT_EQ(getfold(doc_, d, f, m, nullptr), 2) << gap;
    const zmeshgroup& G = m->edgegroups[0];
    EXPECT_EQ(G.fold, 0) << gap;
    if (gap < 0.02f) {
      // Too near to choose: the group's own points give its direction.
      EXPECT_EQ(G.fold2, 1);
      EXPECT_FLOAT_EQ(G.ref[0], 10.0f);
      EXPECT_NEAR(G.dir[0], -0.06f / std::hypot(0.06f, 0.1f), 1e-4f);
      EXPECT_NEAR(G.dir[1], -0.1f / std::hypot(0.06f, 0.1f), 1e-4f);
    } else {
      // P1 dropped onto the fold, the fold's normal as direction.
      EXPECT_EQ(G.fold2, -1);
      EXPECT_NEAR(G.ref[0], 10.06f, 1e-4f);
      EXPECT_NEAR(G.ref[1], 0.0f, 1e-6f);
      EXPECT_NEAR(std::fabs(G.dir[1]), 1.0f, 1e-6f);
    }
    freefacemesh(m);
  }
}

TEST_F(MeshGroups, FoldDataRunsAlongTheOutline) {
  zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, 1, 2, 1});
  zfolddesign* d = meshtest::design(state(), {o});
  zfoldface* f = d->facelist;
  // Listed top first; the top one drawn against the outline's direction and
  // off the reference outline by 0.02.
  meshtest::fold(d, f, nullptr, 0, 20.02f, 20, 20.02f);
  meshtest::fold(d, f, nullptr, 0, 0, 20, 0);
  int32_t n = 0;
  zfolddata* data = getfolddata(d, f, o, o, &n);
  ASSERT_EQ(n, 2);
  EXPECT_LT(data[0].position, data[1].position);
  EXPECT_EQ(data[0].fold, d->foldlist->masterlink);
  EXPECT_EQ(data[0].offoutline, 0);
  EXPECT_EQ(data[1].offoutline, 1);
  EXPECT_GT(itemstart(data[1].line).x, itemend(data[1].line).x);  // turned to run like the outline
  freefolddata(&data, n);
  EXPECT_EQ(data, nullptr);
}

TEST_F(EdgeFoldPass, GapsCarryingABoardEdgeBecomeEdgeFolds) {
  // A crease and three cut sides: the gap is one entry's until its first
  // item or the edge-crush length makes it an edge fold of its own.
  struct {
    int gapcode;
    int16_t crush;
    int outlinecode;  // of an extra item of the face outline
    int entries;
  } cases[] = {{105, 0, 1, 2}, {1, 0, 1, 1}, {1, 1, 1, 2}, {105, 0, 108, 1}};
  for (const auto& c : cases) {
    zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, c.gapcode, c.gapcode, c.gapcode});
    zfolddesign* d = meshtest::design(state(), {o});
    d->edgecrush = c.crush;
    if (c.outlinecode != 1) static_cast<zitemhdr*>(o->next->next)->typecode = static_cast<int16_t>(c.outlinecode);
    std::unique_ptr<zedgefold[]> t(new zedgefold[kMaxEdgeFolds]);
    std::memset(t.get(), 0, sizeof(zedgefold) * kMaxEdgeFolds);
    bool whole = false;
    zitem* copy = icopyitemlist_impl(o, nullptr);
    if (c.outlinecode != 1) static_cast<zitemhdr*>(copy->next->next)->typecode = static_cast<int16_t>(c.gapcode);
    int n = cutintoedgefolds(d, d->facelist, copy, false, t.get(), &whole);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(cutedgefolds(d, d->facelist, t.get(), &n, nullptr), c.entries == 2) << c.gapcode << c.crush;
    ASSERT_EQ(n, c.entries);
    if (n == 2) {
      EXPECT_EQ(t[0].gap, nullptr);
      EXPECT_EQ(countlist(t[1].run), 3);
      EXPECT_EQ(t[1].gap, nullptr);
    }
    freeedgefolds(t.get(), n);
  }
  // A narrow face keeps its rule-105 gap: one strip, where the wide face has
  // plain strips (kind 5) along its cut sides too.
  auto strips = [&](float h) {
    zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, h}, {0, h}}, {2, 105, 105, 105});
    zfolddesign* d = meshtest::design(state(), {o});
    meshtest::fold(d, d->facelist, nullptr, 0, 0, 20, 0);
    zitem* copy = icopyitemlist_impl(o, nullptr);
    zitemlistnode* chain =
        makeedgefolds(d, doc_, d->facelist, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, false, nullptr, nullptr);
    int n = 0;
    for (const zitemlistnode* g = chain; g != nullptr; g = g->next) n += g->value != 0 ? 1 : 0;
    freelistchain(&chain);
    idelitemlist_impl(&copy);
    return n;
  };
  // Each tear-point side is halved with a short cut at either end: four
  // plain strips a side.
  EXPECT_EQ(strips(20), 1 + 3 * 4);
  EXPECT_EQ(strips(1.2f), 1);
}

TEST_F(EdgeFolds, InnerOutlineHelpers) {
  // A side along the outline's bottom replaces the stretch it covers; the
  // outline keeps its start. One that leaves the outline, 0.8 longer than
  // the stretch, changes nothing.
  for (float extra : {0.0f, 1.5f}) {
    zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    zitem* side = straightline({2, 0}, {3, 0}, 14);
    side->next = straightline({3, 0}, {4, extra}, 14);
    routesidealongoutline(side, &o);
    EXPECT_EQ(countlist(o), extra > 0 ? 4 : 7) << extra;
    EXPECT_NEAR(itemstart(o).x, 0, 1e-5);
    if (extra == 0) {
      EXPECT_NEAR(listlength(o), 40, 1e-3);
    }
    idelitemlist_impl(&side);
    idelitemlist_impl(&o);
  }
  // Two plain items in line, a cut, then its successor on the same line:
  // one item to the successor's start.
  zitem* l = nullptr;
  zitem* t = nullptr;
  appenditemtail(straightline({0, 0}, {1, 0}, 14), &l, &t);
  appenditemtail(straightline({1, 0}, {2, 0}, 14), &l, &t);
  appenditemtail(straightline({2, 0}, {2.5f, 0.1f}, 1), &l, &t);
  appenditemtail(straightline({3, 0}, {4, 0}, 2), &l, &t);
  mergeplainruns(&l);
  ASSERT_EQ(countlist(l), 2);
  EXPECT_NEAR(itemend(l).x, 3, 1e-5);
  EXPECT_EQ(itemrule(l->next), 2);
  idelitemlist_impl(&l);
  // A slit item under a straight joint of plain strip items is split there;
  // every slit item then becomes a cut.
  zitem* o = meshtest::coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {102, 1, 1, 1});
  zitemlistnode* g = alloclistnode();
  g->items = straightline({2, 0}, {5, 0}, 14);
  g->items->next = straightline({5, 0}, {8, 0}, 14);
  splitslitsatgroups(g, o);
  ASSERT_EQ(countlist(o), 5);
  EXPECT_NEAR(itemend(o).x, 5, 1e-5);
  EXPECT_EQ(itemrule(o), 1);
  EXPECT_EQ(itemrule(o->next), 1);
  freelistchain(&g);
  idelitemlist_impl(&o);
}

TEST_F(EdgeFolds, SlitsCutIntoTheInnerOutline) {
  struct {
    float bx, by;  // the slit's far end
    float area;
  } cases[] = {
      {5.02f, 0.0f, 100 - 0.04f},   // both ends on the outline
      {5.02f, 0.03f, 100 - 0.04f},  // one end off, the ends 0.02 apart along it
      {5.03f, 0.03f, 100.0f},       // one end off, 0.03 apart: skipped
  };
  for (const auto& c : cases) {
    zitem* inner = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    zitemlistnode* g = alloclistnode();
    g->items = straightline({5, 0}, {5, 2}, 14);
    g->items->next = straightline({5, 2}, {c.bx, 2}, 14);
    g->items->next->next = straightline({c.bx, 2}, {c.bx, c.by}, 14);
    EXPECT_EQ(cutslitsintooutline(g, &inner), nullptr);
    EXPECT_NEAR(calcchainarea(inner), c.area, 2e-3f) << c.bx << " " << c.by;
    int slit = 0;
    for (const zitem* it = inner; it != nullptr; it = it->next) slit += itemrule(it) == 102 ? 1 : 0;
    EXPECT_EQ(slit > 0, c.area < 100) << c.bx;
    freelistchain(&g);
    idelitemlist_impl(&inner);
  }
}

// The slit's far side is the long way round: where that side crosses
// itself, the lobe it closes is split off as a loop of its own and the slit
// closes the near side; where it crosses nothing, the slit is left out.
TEST_F(EdgeFolds, ASlitAcrossAPinchedInnerOutlineSplitsOffTheLobe) {
  auto slit = []() {
    zitemlistnode* g = alloclistnode();
    g->items = straightline({0.02f, 0}, {0.01f, 0.3f}, 14);
    g->items->next = straightline({0.01f, 0.3f}, {0, 0}, 14);
    return g;
  };
  {
    zitem* inner = polyline({{0, 0}, {0.02f, 0}, {4, 0}, {4, 4}, {2, -2}, {0, 0}}, 14);
    zitemlistnode* g = slit();
    zitem* lobe = cutslitsintooutline(g, &inner);
    ASSERT_NE(lobe, nullptr);
    // The lobe runs from the crossing at (8/3, 0) round (4, 0) and (4, 4).
    EXPECT_NEAR(calcchainarea(lobe), 0.5f * (4 - 8.0f / 3) * 4, 1e-3f);
    zcoord_tag s{0, 0}, e{0, 0};
    chainends(lobe, &s, &e);
    EXPECT_NEAR(s.x, e.x, 0.005f);
    EXPECT_NEAR(s.y, e.y, 0.005f);
    // The near side closed by the slit.
    EXPECT_NEAR(calcchainarea(inner), 0.5f * 0.02f * 0.3f, 1e-4f);
    int slititems = 0;
    for (const zitem* it = inner; it != nullptr; it = it->next) slititems += itemrule(it) == 102 ? 1 : 0;
    EXPECT_EQ(slititems, 2);
    idelitemlist_impl(&lobe);
    freelistchain(&g);
    idelitemlist_impl(&inner);
  }
  {
    // Clockwise: the far side is the whole square and crosses nothing.
    zitem* inner = foldtest::outline({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    zitemlistnode* g = alloclistnode();
    g->items = straightline({5, 0}, {5, 2}, 14);
    g->items->next = straightline({5, 2}, {5.02f, 2}, 14);
    g->items->next->next = straightline({5.02f, 2}, {5.02f, 0}, 14);
    EXPECT_EQ(cutslitsintooutline(g, &inner), nullptr);
    EXPECT_NEAR(calcchainarea(inner), -100.0f, 2e-3f);
    for (const zitem* it = inner; it != nullptr; it = it->next) EXPECT_NE(itemrule(it), 102);
    freelistchain(&g);
    idelitemlist_impl(&inner);
  }
}

TEST_F(MeshGroups, SectionPointsTakeTheirPlaceAcrossTheFoldProfile) {
  zitem* o = meshtest::coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {2, 1, 1, 1});
  zfolddesign* d = meshtest::design(state(), {o});
  zfoldface* f = d->facelist;
  zfold* fold = meshtest::fold(d, f, nullptr, 0, 0, 10, 0);
  zfacemesh* m = newfacemesh();
  // Point 0 belongs to an edge-fold group on the fold; the others are free.
  const float pts[] = {0, 0, 5, 0, 5, 0.15f, 0, 1, 1, 0, 2, 0, 3, 0, 4, 0};
  const int np = 8;
  m->points = static_cast<float*>(std::malloc(sizeof pts));
  std::memcpy(m->points, pts, sizeof pts);
  m->npoints = np;
  m->pointgroups = static_cast<int32_t*>(std::malloc(np * sizeof(int32_t)));
  for (int i = 0; i < np; ++i) m->pointgroups[i] = i == 0 || i >= 4 ? 0 : -1;
  m->edgegroups = new zmeshgroup[1];
  std::memset(m->edgegroups, 0, sizeof(zmeshgroup));
  const int32_t gp[6] = {0, 4, 5, 6, 7, 0};
  std::memcpy(m->edgegroups[0].points, gp, sizeof gp);
  m->edgegroups[0].fold = 0;
  m->edgegroups[0].fold2 = -1;
  m->nedgegroups = 1;
  m->adjacent = static_cast<zfold**>(std::calloc(2, sizeof(zfold*)));
  m->adjacent[0] = fold;
  m->nadjacent = 1;
  for (int k = 0; k < 6; ++k) m->edgeprofile[k] = 0.06f * k;
  zpointtree index;
  initpointtree(m->points, np, np, &index);
  zitemlistnode* chain = alloclistnode();
  chain->value = 3;
  chain->items = meshtest::coded({{0, 0}, {5, 0}, {5, 0.15f}, {0, 1}}, {1, 1, 1, 1});
  zmeshgroup groups[8];
  ASSERT_EQ(secgroups(d, m, chain, &index, 8, 0, o, groups), 2);
  EXPECT_EQ(groups[0].points[0], 1);
  // On the fold line itself: segment 4, measured along the last span, which
  // for an even profile is its start.
  EXPECT_NEAR(groups[0].measure, 0.0f, 1e-4f);
  EXPECT_EQ(groups[1].points[0], 2);
  EXPECT_NEAR(groups[1].measure, 2.5f, 1e-4f);  // halfway between 0.12 and 0.18
  EXPECT_EQ(groups[1].fold, 0);
  EXPECT_NEAR(groups[1].ref[1], 0.0f, 1e-6f);
  EXPECT_EQ(m->pointgroups[1], 1);
  EXPECT_EQ(m->pointgroups[2], 2);
  EXPECT_EQ(m->pointgroups[3], -1);  // beyond the profile
  // In a design whose folds bend, a fold without a radius of its own is
  // placed by the edge profile whatever its shape.
  fold->shape = 5;
  d->bentfolds = 1;
  m->pointgroups[1] = m->pointgroups[2] = -1;
  ASSERT_EQ(secgroups(d, m, chain, &index, 8, 0, o, groups), 2);
  EXPECT_NEAR(groups[1].measure, 2.5f, 1e-4f);
  // Without a kind-3 region there are none.
  chain->value = 0;
  EXPECT_EQ(secgroups(d, m, chain, &index, 8, 0, o, groups), 0);
  freepointtree(&index);
  freelistchain(&chain);
  freefacemesh(m);
}

TEST_F(BendLines, LargePlainStripsSplitByTheirLadders) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20)});
  auto rect = [](int code) {
    return meshtest::coded({{0, 0}, {3, 0}, {7, 0}, {10, 0}, {10, 2}, {7, 2}, {3, 2}, {0, 2}},
                           {code, code, code, code, code, code, code, code});
  };
  for (int code : {14, 1}) {
    zitemlistnode* g = alloclistnode();
    g->items = rect(code);
    splitlargestrips(d, g, 1.0f);
    int n = 0;
    float area = 0;
    for (const zitemlistnode* k = g; k != nullptr; k = k->next, ++n) area += std::fabs(calcchainarea(k->items));
    EXPECT_EQ(n, code == 14 ? 3 : 1) << code;
    EXPECT_NEAR(area, 20, 1e-3) << code;
    freelistchain(&g);
  }
}

TEST_F(BendLines, ALineCutsTheGroupWhoseArcsHoldItsMiddle) {
  // A half disc closed by its diameter: its chords alone enclose nothing,
  // so only a test that follows the arc finds the line's middle inside.
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20)});
  zitemlistnode* g = alloclistnode();
  g->items = straightline({-10, 0}, {10, 0}, 14);
  g->items->next = arc(10, 0, 180, 14);
  const float x = 10 * std::sqrt(0.75f);
  zitem* line = straightline({-x, 5}, {x, 5}, 14);
  placebendlines(d, line, 0.1f, nullptr, g);
  ASSERT_NE(g->next, nullptr);
  EXPECT_EQ(g->next->next, nullptr);
  const float cap = 100 * 3.14159265f / 3 - x * 5;  // the segment above y = 5
  const float a0 = std::fabs(calcchainarea(g->items)), a1 = std::fabs(calcchainarea(g->next->items));
  EXPECT_NEAR(std::fmin(a0, a1), cap, 0.05f);
  EXPECT_NEAR(a0 + a1, 0.5f * 3.14159265f * 100, 0.05f);
  idelitemlist_impl(&line);
  freelistchain(&g);
}

TEST_F(BendLines, RaysFromPlainJointsSplitTheFarSide) {
  zitemlistnode* g = alloclistnode();
  g->items = meshtest::coded({{0, 0}, {10, 0}, {10, 4}, {5, 4}, {0, 4}}, {1, 14, 14, 14, 14});
  zitem* outline = foldtest::outline({{0, -1}, {10, -1}, {10, 5}, {0, 5}});
  splitstripsbyrays(outline, g, 1.0f);
  ASSERT_EQ(countlist(g->items), 6);
  EXPECT_NEAR(itemend(g->items).x, 5, 1e-4);
  ASSERT_EQ(countlist(outline), 5);
  EXPECT_NEAR(itemend(outline).x, 5, 1e-4);
  // Within half the spacing of an end nothing splits.
  freelistchain(&g);
  idelitemlist_impl(&outline);
  g = alloclistnode();
  g->items = meshtest::coded({{0, 0}, {10, 0}, {10, 4}, {0.3f, 4}, {0, 4}}, {1, 14, 14, 14, 14});
  outline = foldtest::outline({{0, -1}, {10, -1}, {10, 5}, {0, 5}});
  splitstripsbyrays(outline, g, 1.0f);
  EXPECT_EQ(countlist(g->items), 5);
  EXPECT_EQ(countlist(outline), 4);
  freelistchain(&g);
  idelitemlist_impl(&outline);
}

TEST_F(BendLines, TheLastCrossedItemInListOrderSplits) {
  // A line up x = 5 crossing items at y = 0 and y = 5; the one later in the
  // list splits whether it lies nearer or farther along the line, and a
  // crossing within the tolerance of its end splits nothing at all.
  struct {
    float y1, x2;  // first item at y1 from x = 0, second at 5 - y1 from x2
    bool split;
    float at;      // y of the split item
  } cases[] = {{0, 0, true, 5}, {5, 0, true, 0}, {0, 4.8f, false, 0}};
  zlineitem* line = newlinexy(5, -10, 5, 10);
  for (const auto& c : cases) {
    zitem* list = straightline({0, c.y1}, {10, c.y1}, 1);
    list->next = straightline({c.x2, 5 - c.y1}, {10, 5 - c.y1}, 1);
    EXPECT_EQ(splitlastcrossed(line, list, 0.5f), c.split) << c.y1 << " " << c.x2;
    EXPECT_EQ(countlist(list), c.split ? 3 : 2);
    if (c.split) {
      EXPECT_NEAR(itemstart(list).y, 5 - c.at, 1e-5);
      EXPECT_NEAR(itemend(list->next).x, 5, 1e-4);
      EXPECT_NEAR(itemend(list->next).y, c.at, 1e-4);
    }
    idelitemlist_impl(&list);
  }
  zitem* gone = line;
  ideleteitem_impl(&gone);
}

namespace {

int countgroups(const zitemlistnode* g) {
  int n = 0;
  for (; g != nullptr; g = g->next) ++n;
  return n;
}

TEST_F(BendLines, EndsSnapOntoStripVertices) {
  // A strip along a crease; its inset has a vertex at x = 4.1.
  zitemlistnode* strip = alloclistnode();
  strip->items = meshtest::coded({{0, 0}, {10, 0}, {10, 1}, {4.1f, 1}, {0, 1}}, {2, 14, 14, 14, 14});
  strip->value = 2;
  zitemlistnode* cut = alloclistnode();  // a group starting with a cut is never snapped to
  cut->items = meshtest::coded({{20, 0}, {30, 0}, {30, 1}, {20, 1}}, {1, 14, 14, 14});
  strip->next = cut;
  zitem* lines = straightline({4, 1}, {4, 10}, 14);
  lines->next = straightline({8, 1}, {8, 10}, 14);
  lines->next->next = straightline({25, 1}, {25, 10}, 14);
  lines->next->next->next = straightline({1, 20}, {1, 30}, 14);  // in no group
  snapbendlineends(lines, strip);
  const zitem* l = lines;
  EXPECT_NEAR(itemstart(l).x, 4.1f, 1e-5);  // to the nearer end of the inset piece
  EXPECT_NEAR(itemend(l).x, 4, 1e-5);
  l = l->next;
  EXPECT_NEAR(itemstart(l).x, 10, 1e-5);
  l = l->next;
  EXPECT_NEAR(itemstart(l).x, 25, 1e-5);
  l = l->next;
  EXPECT_NEAR(itemstart(l).y, 20, 1e-5);
  EXPECT_EQ(countgroups(strip), 2);
  idelitemlist_impl(&lines);
  freelistchain(&strip);
}

TEST_F(BendLines, EndsRunningTogetherGoBackAndCutTheGroup) {
  // All three lines would snap onto the same corners: they go back where
  // they were, 10 longer at both ends, and cut the square into four.
  zitemlistnode* g = alloclistnode();
  g->items = meshtest::coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {2, 14, 14, 14});
  zitem* lines = straightline({1, 0}, {1, 10}, 14);
  lines->next = straightline({2, 0}, {2, 10}, 14);
  lines->next->next = straightline({3, 0}, {3, 10}, 14);
  snapbendlineends(lines, g);
  float x = 1;
  for (const zitem* l = lines; l != nullptr; l = l->next, x += 1) {
    EXPECT_NEAR(itemstart(l).x, x, 1e-5);
    EXPECT_NEAR(itemstart(l).y, -10, 1e-5);
    EXPECT_NEAR(itemend(l).y, 20, 1e-5);
    EXPECT_NEAR(itemlength(l), 30, 1e-4);
  }
  EXPECT_EQ(countgroups(g), 4);
  double area = 0;
  for (const zitemlistnode* p = g; p != nullptr; p = p->next) area += std::fabs(calcchainarea(p->items));
  EXPECT_NEAR(area, 100, 1e-3);
  idelitemlist_impl(&lines);
  freelistchain(&g);
}

}  // namespace

namespace {

class CrushedEdgeSides : public FoldDocTest {};

TEST_F(CrushedEdgeSides, SidesSquareToTheInsetWaitOnceEachAsPendingItems) {
  // A crushed cut square, one edge fold all round. The cut run takes
  // vertices opposite the inset's corners, so beside every corner there are
  // sides square to the inset at the strip's width, and sides split into
  // four items (of alternating cut rules, so they stay apart) have them
  // between the items too. Each is recorded once, whichever strip gives it
  // first; the corner diagonal after two square sides that share its inset
  // point is recorded as well (all but at the first corner, where the walk
  // starts). The mesh takes them.
  for (int nseg : {1, 4}) {
    std::vector<zcoord_tag> pts;
    for (int k = 0; k < nseg; ++k) pts.push_back({20.0f * k / nseg, 0});
    for (int k = 0; k < nseg; ++k) pts.push_back({20, 20.0f * k / nseg});
    for (int k = 0; k < nseg; ++k) pts.push_back({20 - 20.0f * k / nseg, 20});
    for (int k = 0; k < nseg; ++k) pts.push_back({0, 20 - 20.0f * k / nseg});
    zitem* o = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k < pts.size(); ++k)
      appenditemtail(straightline(pts[k], pts[(k + 1) % pts.size()], k % 2 ? 261 : 1), &o, &tail);
    zfolddesign* d = meshtest::design(state(), {o});
    d->edgecrush = 1;
    const float w = edgewidth(d);
    zitem* copy = icopyitemlist_impl(o, nullptr);
    zitem* pending = nullptr;
    zitemlistnode* chain =
        makeedgefolds(d, doc_, d->facelist, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, false, &pending, nullptr);
    EXPECT_EQ(countlist(pending), nseg == 4 ? 8 + 12 + 3 : 8 + 3);
    int diagonals = 0;
    for (const zitem* p = pending; p != nullptr; p = p->next) {
      const bool diagonal = std::fabs(itemlength(p) - w * std::sqrt(2.0f)) < 1e-4f;
      diagonals += diagonal ? 1 : 0;
      if (!diagonal) { EXPECT_NEAR(itemlength(p), w, 1e-4) << nseg; }
      EXPECT_EQ(itemrule(p), 1);
      for (const zitem* q = p->next; q != nullptr; q = q->next) {
        const zcoord_tag a = pointalongitem(p, 0.5f * itemlength(p)), c = pointalongitem(q, 0.5f * itemlength(q));
        EXPECT_GT(std::fabs(a.x - c.x) + std::fabs(a.y - c.y), 0.01f);
      }
    }
    EXPECT_EQ(diagonals, 3) << nseg;
    idelitemlist_impl(&pending);
    freelistchain(&chain);
    idelitemlist_impl(&copy);
    auto b = meshtest::build(doc_, d, d->facelist);
    double area = 0;
    for (int t = 0; t < b.mesh->ntriangles; ++t) {
      const int32_t* q = &b.mesh->triangles[3 * t];
      for (int k = 0; k < 3; ++k) ASSERT_LT(q[k], b.mesh->npoints);
      const float* p = b.mesh->points;
      area += std::fabs((p[2 * q[1]] - p[2 * q[0]]) * (p[2 * q[2] + 1] - p[2 * q[0] + 1]) -
                        (p[2 * q[1] + 1] - p[2 * q[0] + 1]) * (p[2 * q[2]] - p[2 * q[0]])) /
              2;
    }
    EXPECT_NEAR(area, 400, 0.5) << nseg;
    if (nseg == 4) {
      EXPECT_GT(b.mesh->nslitgroups, 0);
    }
    b.release();
  }
}

}  // namespace

namespace {

class SlitNotch : public FoldDocTest {};

TEST_F(SlitNotch, AGapJointOnTheSlitGoesOutToItsEndAndBackIntoTheNextItem) {
  // The gap's first item runs along the slit from the run end; the joint
  // after it lies inside both slit sides, so the chain and the outline go
  // out to the slit's far end and back 0.02 into the next item. A next item
  // that runs along the slit, or a slit the joint is not on, changes
  // nothing.
  struct {
    zcoord_tag next;
    zcoord_tag q;
    bool notched;
  } cases[] = {{{1, 5}, {3, 0}, true}, {{5, 0.01f}, {3, 0}, false}, {{1, 5}, {0.5f, 0}, false}};
  for (const auto& c : cases) {
    zitem* chain = straightline({0, 0}, {1, 0}, 1);
    chain->next = straightline({1, 0}, c.next, 1);
    zitem* outline = meshtest::coded({{0, 0}, {1, 0}, c.next, {0, 5}}, {1, 1, 1, 1});
    zitem* a = straightline({0, 0}, c.q, 102);
    zitem* b = straightline(c.q, {0.02f, 0}, 102);
    EXPECT_EQ(notchchainend(a, b, 1, &chain, &outline), c.notched);
    const int after = c.notched ? 3 : 2;
    ASSERT_EQ(countlist(chain), after);
    if (c.notched) {
      EXPECT_TRUE(samepoint(itemend(chain), c.q));
      EXPECT_TRUE(samepoint(itemend(chain->next), zcoord_tag{1, 0.02f}));
      EXPECT_TRUE(samepoint(itemstart(chain->next->next), zcoord_tag{1, 0.02f}));
    }
    EXPECT_EQ(countlist(outline), c.notched ? 6 : 4);
    // The outline stays one closed ring.
    for (const zitem* o = outline; o != nullptr; o = o->next) {
      const zitem* n = o->next != nullptr ? o->next : outline;
      EXPECT_TRUE(samepoint(itemend(o), itemstart(n)));
    }
    idelitemlist_impl(&chain);
    idelitemlist_impl(&outline);
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
  }
}

}  // namespace

TEST_F(EdgeFolds, InnerOutlinePassesBySidesThatRunAlongTheFaceEdge) {
  // One edge fold on the middle of the bottom of a 20 square, its inset
  // carried out to the upright sides: its end and next start sides are the
  // pieces of the face edge round the bottom corners. The ring runs from the
  // inset straight on into the gap, and the sides go into the outline.
  zitem* outline = foldtest::outline({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  zedgefold e;
  std::memset(&e, 0, sizeof e);
  e.cornerkind = 3;
  e.extinset = straightline({0, 2}, {20, 2}, 14);
  e.endside = polyline({{16, 0}, {20, 0}, {20, 2}}, 1);
  e.gap = polyline({{20, 2}, {20, 20}, {0, 20}, {0, 2}}, 1);
  e.nextstartside = polyline({{0, 2}, {0, 0}, {4, 0}}, 1);
  zitem* inner = buildinneroutline(&e, 1, &outline, nullptr, 1.0f, false);
  ASSERT_NE(inner, nullptr);
  for (const zitem* it = inner; it != nullptr; it = it->next) {
    const zitem* next = it->next != nullptr ? it->next : inner;
    EXPECT_TRUE(samepoint(itemend(it), itemstart(next))) << itemend(it).x << " " << itemend(it).y;
  }
  EXPECT_NEAR(calcchainarea(inner), 360, 1e-2);
  EXPECT_NEAR(listlength(outline), 80, 1e-3);
  idelitemlist_impl(&inner);
  idelitemlist_impl(&outline);
  freeedgefolds(&e, 1);
}

TEST_F(EdgeFolds, InnerOutlineSplitWhereItTouchesItself) {
  // Two squares, 4 and 1 wide, meeting at one corner and walked as one ring.
  zitem* pinched = foldtest::outline({{0, 0}, {4, 0}, {4, 4}, {5, 4}, {5, 5}, {4, 5}, {4, 4}, {0, 4}});
  zitem* second = splitinneroutline(&pinched);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(calcchainarea(pinched), 16, 1e-3);
  EXPECT_NEAR(calcchainarea(second), 1, 1e-3);
  idelitemlist_impl(&second);
  idelitemlist_impl(&pinched);
  // Clockwise, both parts keep the turn; a lobe crossed over inside out
  // keeps its negative area.
  zitem* cw = foldtest::outline({{0, 0}, {4, 0}, {4, 4}, {5, 4}, {5, 5}, {4, 5}, {4, 4}, {0, 4}});
  reverseitemlist(&cw);
  second = splitinneroutline(&cw);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(calcchainarea(cw), -16, 1e-3);
  EXPECT_NEAR(calcchainarea(second), -1, 1e-3);
  idelitemlist_impl(&second);
  idelitemlist_impl(&cw);
  // Offsets crossed over: the small lobe between the two parts runs against
  // the ring and is no part; the two parts beside it are.
  zitem* crossed = foldtest::outline({{0, 0}, {10, 0}, {10, 2.2f}, {11, 1.8f}, {12, 2.2f}, {12, 0}, {22, 0},
                                      {22, 4}, {12, 4}, {12, 1.8f}, {11, 2.2f}, {10, 1.8f}, {10, 4}, {0, 4}});
  second = splitinneroutline(&crossed);
  ASSERT_NE(second, nullptr);
  EXPECT_GT(calcchainarea(crossed), 39);
  EXPECT_GT(calcchainarea(second), 39);
  idelitemlist_impl(&second);
  idelitemlist_impl(&crossed);
  // A figure of eight has one lobe inside out: it stays one part.
  zitem* eight = foldtest::outline({{0, 0}, {10, 2}, {10, 0}, {0, 2}});
  EXPECT_EQ(splitinneroutline(&eight), nullptr);
  EXPECT_EQ(countlist(eight), 4);
  idelitemlist_impl(&eight);
  // A ring in one part stays as it is.
  zitem* square = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(splitinneroutline(&square), nullptr);
  EXPECT_EQ(countlist(square), 4);
  EXPECT_NEAR(calcchainarea(square), 100, 1e-3);
  idelitemlist_impl(&square);
}

TEST_F(EdgeFolds, TidiedInnerOutlineLosesZeroItemsAndHairGaps) {
  zitem* l = nullptr;
  zitem* t = nullptr;
  appenditemtail(straightline({0, 0}, {10, 0}, 1), &l, &t);
  appenditemtail(straightline({10, 0}, {10.002f, 0}, 1), &l, &t);  // shrunk to nothing
  appenditemtail(straightline({10.003f, 0.001f}, {10, 10}, 1), &l, &t);  // a hair off
  appenditemtail(straightline({10, 10}, {0, 10}, 1), &l, &t);
  appenditemtail(straightline({0, 10}, {0, 0}, 1), &l, &t);
  tidyinneroutline(&l);
  ASSERT_EQ(countlist(l), 4);
  for (const zitem* it = l; it != nullptr; it = it->next) {
    const zitem* n = it->next != nullptr ? it->next : l;
    EXPECT_LT(std::hypot(itemend(it).x - itemstart(n).x, itemend(it).y - itemstart(n).y), 1e-6);
  }
  EXPECT_NEAR(calcchainarea(l), 100, 0.05);
  idelitemlist_impl(&l);
  // A ring of three tiny items is left a ring.
  zitem* tiny = foldtest::outline({{0, 0}, {0.001f, 0}, {0, 0.001f}});
  tidyinneroutline(&tiny);
  EXPECT_EQ(countlist(tiny), 3);
  idelitemlist_impl(&tiny);
  // A cut notch running on across a fold of the outline is cut back to it.
  zitem* n = nullptr;
  zitem* nt = nullptr;
  const float pts[][4] = {{0, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 12, 10}, {12, 10, 12, -3},
                          {12, -3, 8, -3}, {8, -3, 8, 10},  {8, 10, 0, 10},   {0, 10, 0, 0}};
  for (const auto& p : pts) appenditemtail(straightline({p[0], p[1]}, {p[2], p[3]}, 1), &n, &nt);
  asline(n)->typecode = 2;
  tidyinneroutline(&n);
  for (const zitem* it = n; it != nullptr; it = it->next) EXPECT_GT(itemstart(it).y, -0.5f);
  idelitemlist_impl(&n);
}

TEST_F(EdgeFolds, GroupExtentsComeFromTheirItems) {
  zitemlistnode* chain = alloclistnode();
  chain->items = polyline({{1, 2}, {5, -1}, {3, 7}});
  chain->next = alloclistnode();  // no items: the empty extent
  groupextents(chain);
  const zsize_tag a = groupextent(chain), b = groupextent(chain->next);
  EXPECT_FLOAT_EQ(a.xmin, 1);
  EXPECT_FLOAT_EQ(a.xmax, 5);
  EXPECT_FLOAT_EQ(a.ymin, -1);
  EXPECT_FLOAT_EQ(a.ymax, 7);
  EXPECT_GT(b.xmin, b.xmax);
  EXPECT_GT(b.ymin, b.ymax);
  freelistchain(&chain);
}
