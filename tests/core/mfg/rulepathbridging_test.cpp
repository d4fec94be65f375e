// Bridging rule paths by the bridging settings and on the pitch grid, the
// start marker, and the cutting and fusing of path items with their bridges.
#include "core/mfg/rulepathbridging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rulepathedit.h"
#include "core/mfg/rulepathlayer.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/undoexec.h"

namespace {

std::vector<float> centresof(const zitem* item) {
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec.get());
  std::vector<float> out;
  for (int i = 0; i < rec->count; ++i) out.push_back(bridgecentre(rec.get(), i, itemlength(item)));
  return out;
}

// Centres of all bridges along the path, a bridge over a joint once.
std::vector<float> alongpath(zitem* items) {
  std::vector<float> out;
  float start = 0;
  for (zitem* i = items; i != nullptr; i = i->next) {
    for (float c : centresof(i)) {
      const float at = start + c;
      if (out.empty() || at > out.back() + 0.01f) out.push_back(at);
    }
    start += itemlength(i);
  }
  return out;
}

class RulePathBridging : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    addsection(doc.rootsection, "RULEPATH", 100);
    rule = addsection(sec(":RULEPATH"), "RULE", 200);
    std::memset(&st, 0, sizeof st);
    iinitbridging_impl(&doc);
    st.bridging = doc.bridging;
    st.pitch = 2.0f;
    st.pitchdivisor = 1.0f;
    st.bridgewidth = 1.0f;
    st.enddistance = 2;
    st.spacing = 9;
    st.clearance = 3;
    st.nocentring = 1;
  }
  zitemtree* path(int number, std::vector<std::vector<float>> pts) {
    const std::string name = "PATH" + std::to_string(number / 10 - 9);
    zitemtree* p = addsection(rule, name.c_str(), number, kRulePathClass);
    int n = 100;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
      additemnode(&doc, line(n, pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1], 41), p, nullptr);
      n += 100;
    }
    return p;
  }
  int bridge(zitemtree* p, bool autostart = true, bool congruent = false) {
    zitemtree* nodes[1] = {p};
    return bridgerulepathlist(&doc, rule, nodes, 1, &st, autostart, congruent, 1.0f);
  }
  zitemtree* rule = nullptr;
  zpathbritune st{};
};

TEST_F(RulePathBridging, SettingsModeBridgesEachStretch) {
  zitemtree* p = path(100, {{0, 0}, {100, 0}, {100, 60}});
  st.mode = 0;
  ASSERT_EQ(bridge(p), 1);
  zitem* items = rulepathitems(p);
  ASSERT_EQ(countlist(items), 2);
  for (zitem* i = items; i != nullptr; i = i->next) {
    auto expect = std::make_unique<zbridgedata>();
    std::memset(expect.get(), 0, sizeof(zbridgedata));
    calcbridgecount(&st.bridging, false, itemlength(i), false, expect.get());
    EXPECT_EQ(static_cast<int>(centresof(i).size()), expect->count) << itemlength(i);
  }
  zcoord_tag m{};
  EXPECT_FALSE(getstartmarker(p, &m)) << "mode 0 leaves no marker";
  // The change is one undo step.
  undosteps(&doc, false);
  for (zitem* i = rulepathitems(sec(":RULEPATH:RULE:PATH1")); i != nullptr; i = i->next)
    EXPECT_TRUE(centresof(i).empty());
}

TEST_F(RulePathBridging, SettingsModeEndsAStretchAtEveryJoint) {
  // A line running on into a tangent arc of radius 50: the pitch values
  // (clearance 3 pitches of 2) play no part in mode 0, so the smooth joint
  // still ends a stretch and each item is bridged as a rule of its length.
  zitemtree* p = path(100, {{0, 0}, {100, 0}, {150, 50}});
  zlineitem* arc = static_cast<zlineitem*>(rulepathitems(p)->next);
  ASSERT_NE(arc, nullptr);
  arc->geom.radius = 50;
  arc->geom.centrex = 100;
  arc->geom.centrey = 50;
  arc->geom.sweep = 1.5707963f;
  arc->geom.length = 50 * 1.5707963f;
  st.mode = 0;
  ASSERT_EQ(bridge(p), 1);
  zitem* items = rulepathitems(sec(":RULEPATH:RULE:PATH1"));
  ASSERT_EQ(countlist(items), 2);
  for (zitem* i = items; i != nullptr; i = i->next) {
    auto expect = std::make_unique<zbridgedata>();
    std::memset(expect.get(), 0, sizeof(zbridgedata));
    calcbridgecount(&st.bridging, false, itemlength(i), false, expect.get());
    const std::vector<float> at = centresof(i);
    ASSERT_EQ(static_cast<int>(at.size()), expect->count) << itemlength(i);
    for (int k = 0; k < expect->count; ++k)
      EXPECT_NEAR(at[static_cast<size_t>(k)], bridgecentre(expect.get(), k, itemlength(i)), 1e-2f) << k;
  }
}

TEST_F(RulePathBridging, ACopyAskedForBridgesItsWholeGroup) {
  // PATH2 is PATH1 turned a quarter. Asked for on either member, the group
  // is bridged once and the copy carries the same bridges along it.
  zitemtree* a = path(100, {{0, 0}, {100, 0}, {100, 60}});
  zitemtree* b = path(110, {{300, 0}, {300, 100}, {240, 100}});
  st.mode = 0;
  for (zitemtree* asked : {b, a}) {
    zitemtree* nodes[1] = {asked};
    ASSERT_EQ(bridgerulepathlist(&doc, rule, nodes, 1, &st, true, true, 1.0f), 2);
    const std::vector<float> one = alongpath(rulepathitems(sec(":RULEPATH:RULE:PATH1")));
    const std::vector<float> two = alongpath(rulepathitems(sec(":RULEPATH:RULE:PATH2")));
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.size(), two.size());
    for (size_t k = 0; k < one.size(); ++k) EXPECT_NEAR(one[k], two[k], 1e-3f) << k;
    // Clear both for the next round.
    for (const char* name : {":RULEPATH:RULE:PATH1", ":RULEPATH:RULE:PATH2"})
      for (zitem* i = rulepathitems(sec(name)); i != nullptr; i = i->next) setitembridges(nullptr, i);
  }
}

TEST_F(RulePathBridging, PitchGridFromTheMarkerOnHalfPitches) {
  zitemtree* p = path(100, {{0, 0}, {60, 0}});
  st.mode = 1;
  setstartmarker(&doc, p, {10, 0});
  ASSERT_EQ(bridge(p, false), 1);
  p = sec(":RULEPATH:RULE:PATH1");
  zcoord_tag m{};
  ASSERT_TRUE(getstartmarker(p, &m));
  EXPECT_NEAR(m.x, 10, 1e-4f);
  const std::vector<float> at = alongpath(rulepathitems(p));
  ASSERT_FALSE(at.empty());
  for (float a : at) {
    const float pitches = std::fabs(a - 10.0f) / st.pitch;
    EXPECT_NEAR(pitches - std::floor(pitches), 0.5f, 1e-3f) << a;
  }
  // Whole pitches with the tooth centre set.
  st.toothcentre = 1;
  ASSERT_EQ(bridge(p, false), 1);
  p = sec(":RULEPATH:RULE:PATH1");
  for (float a : alongpath(rulepathitems(p))) {
    const float pitches = std::fabs(a - 10.0f) / st.pitch;
    EXPECT_NEAR(pitches - std::round(pitches), 0.0f, 1e-3f) << a;
  }
}

TEST_F(RulePathBridging, ShortStretchesGetNoBridge) {
  // A 4 long side under the clearance of 6, a 40 long one above it.
  zitemtree* p = path(100, {{0, 0}, {0, 4}, {40, 4}});
  st.mode = 1;
  ASSERT_EQ(bridge(p), 1);
  zitem* items = rulepathitems(sec(":RULEPATH:RULE:PATH1"));
  ASSERT_EQ(countlist(items), 2);
  EXPECT_TRUE(centresof(items).empty());
  EXPECT_FALSE(centresof(items->next).empty());
}

TEST_F(RulePathBridging, BridgeOverAJointAndFusing) {
  zitem* a = line(0, 0, 0, 10, 0);
  zitem* b = line(0, 10, 0, 20, 0);
  a->next = b;
  const float pos[2] = {10.0f, 15.0f}, wid[2] = {2.0f, 1.0f};
  setpathbridges(pos, wid, 2, a);
  ASSERT_EQ(centresof(a).size(), 1u);
  EXPECT_NEAR(centresof(a)[0], 10, 1e-4f);
  ASSERT_EQ(centresof(b).size(), 2u) << "written on both items";
  EXPECT_NEAR(centresof(b)[0], 0, 1e-4f);
  EXPECT_TRUE(fusepathitems(a));
  ASSERT_EQ(countlist(a), 1);
  const std::vector<float> c = centresof(a);
  ASSERT_EQ(c.size(), 2u) << "once after fusing";
  EXPECT_NEAR(c[0], 10, 1e-4f);
  EXPECT_NEAR(c[1], 15, 1e-4f);
  // Cutting in the middle of an item, at a joint, beyond the end.
  zitem* rest = splitpathat(&a, 4.0f);
  ASSERT_NE(rest, nullptr);
  EXPECT_NEAR(itemlength(a), 4, 1e-4f);
  EXPECT_NEAR(itemlength(rest), 16, 1e-4f);
  EXPECT_EQ(splitpathat(&rest, 100.0f), nullptr);
  EXPECT_EQ(countlist(rest), 1);
  idelitemlist_impl(&a);
  idelitemlist_impl(&rest);
}

TEST_F(RulePathBridging, TooShortPathIsBridgedStraightenedAsOnePiece) {
  // 20 long, shorter than two halves of S / 2 + 1.4 W + N / 2 = 12.4: cut at
  // its middle and put back, its nearly flat arc (sagitta 0.0025) comes back
  // as one straight item; a clearly bent one stays an arc.
  int number = 100;
  for (const float radius : {20000.0f, 12.0f}) {
    zitemtree* p = path(number, {{0, 0}, {20, 0}});
    zlineitem* l = static_cast<zlineitem*>(rulepathitems(p));
    ASSERT_NE(l, nullptr);
    const float half = std::asin(10.0f / radius);
    l->geom.radius = radius;
    l->geom.centrex = 10;
    l->geom.centrey = -radius * std::cos(half);
    l->geom.sweep = -2 * half;
    l->geom.length = 2 * half * radius;
    st.mode = 1;
    st.nocentring = 0;
    ASSERT_EQ(bridge(p), 1);
    const std::string name = ":RULEPATH:RULE:PATH" + std::to_string(number / 10 - 9);
    p = sec(name.c_str());
    ASSERT_NE(p, nullptr);
    zitem* items = rulepathitems(p);
    ASSERT_EQ(countlist(items), 1) << radius;
    EXPECT_EQ(asline(items)->geom.radius < 0, radius > 1000) << radius;
    EXPECT_FALSE(alongpath(items).empty()) << radius;
    number += 10;
  }
}

TEST_F(RulePathBridging, SlotStartsMidHalfCircle) {
  // Two sides 40 long, half circles of radius 5 at the ends.
  zlineitem* s1 = newlinexy(0, 0, 40, 0);
  zlineitem* c1 = newlinexy(40, 0, 40, 10);
  c1->geom.radius = 5;
  c1->geom.centrex = 40;
  c1->geom.centrey = 5;
  c1->geom.sweep = 3.14159265f;
  c1->geom.length = 5 * 3.14159265f;
  zlineitem* s2 = newlinexy(40, 10, 0, 10);
  zlineitem* c2 = newlinexy(0, 10, 0, 0);
  c2->geom.radius = 5;
  c2->geom.centrex = 0;
  c2->geom.centrey = 5;
  c2->geom.sweep = 3.14159265f;
  c2->geom.length = 5 * 3.14159265f;
  s1->next = c1;
  c1->next = s2;
  s2->next = c2;
  bool found = false;
  zcoord_tag p{};
  const float at = findbridgestart(s1, &p, 1.2f, &found);
  EXPECT_TRUE(found);
  const bool midend = (std::fabs(p.x - 45) < 0.01f || std::fabs(p.x + 5) < 0.01f) && std::fabs(p.y - 5) < 0.01f;
  EXPECT_TRUE(midend) << p.x << "," << p.y << " at " << at;
  zitem* list = s1;
  idelitemlist_impl(&list);
}

namespace {

// A chain through the points, each side cut into pieces of at most the step.
zitem* polyline(const std::vector<zcoord_tag>& pts, float step = 1e9f) {
  zitem* head = nullptr;
  zitem** tail = &head;
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    const float l = std::hypot(pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y);
    const int n = std::max(1, static_cast<int>(std::ceil(l / step - 1e-4f)));
    for (int j = 0; j < n; ++j) {
      const float a = static_cast<float>(j) / n, b = static_cast<float>(j + 1) / n;
      *tail = newlinexy(pts[k].x + a * (pts[k + 1].x - pts[k].x), pts[k].y + a * (pts[k + 1].y - pts[k].y),
                        pts[k].x + b * (pts[k + 1].x - pts[k].x), pts[k].y + b * (pts[k + 1].y - pts[k].y));
      ashdr(*tail)->typecode = 41;
      tail = &(*tail)->next;
    }
  }
  return head;
}

}  // namespace

TEST_F(RulePathBridging, AutomaticStartFacingAndFolded) {
  // A slot whose start lies in the middle of a side: the closed path is
  // merged across its start first, so the start still comes out at the
  // middle of a half-circle end.
  {
    zitem* a = polyline({{20, 0}, {40, 0}});
    zlineitem* c1 = newlinexy(40, 0, 40, 10);
    c1->geom = {5 * 3.14159265f, 5, 40, 0, 40, 10, 40, 5, 3.14159265f};
    c1->typecode = 41;
    zitem* b = polyline({{40, 10}, {0, 10}});
    zlineitem* c2 = newlinexy(0, 10, 0, 0);
    c2->geom = {5 * 3.14159265f, 5, 0, 10, 0, 0, 0, 5, 3.14159265f};
    c2->typecode = 41;
    zitem* d = polyline({{0, 0}, {20, 0}});
    a->next = c1;
    c1->next = b;
    b->next = c2;
    c2->next = d;
    bool found = false;
    zcoord_tag p{};
    const float at = findbridgestart(a, &p, 1.2f, &found);
    EXPECT_TRUE(found);
    const bool midend = (std::fabs(p.x - 45) < 0.01f || std::fabs(p.x + 5) < 0.01f) && std::fabs(p.y - 5) < 0.01f;
    EXPECT_TRUE(midend) << p.x << "," << p.y << " at " << at;
    const float expected = std::fabs(p.x - 45) < 0.01f ? 20 + 2.5f * 3.14159265f : 60 + 7.5f * 3.14159265f;
    EXPECT_NEAR(at, expected, 0.01f) << "a position along the given path, not the merged one";
    idelitemlist_impl(&a);
  }
  struct zcase {
    const char* what;
    std::vector<zcoord_tag> pts;
    float step;
    bool found;
    zcoord_tag near;
  };
  const zcase cases[] = {
      // The long sides face each other, but both ways round they meet off
      // the middle of an item: no start from facing sides.
      {"chamfered box", {{0, 0}, {40, 0}, {40, 6}, {36, 10}, {4, 10}, {0, 6}, {0, 0}}, 1e9f, false, {}},
      // Pieces too short to face anything: the inner offset's far corner
      // lies as near both arms, well apart along the path.
      {"hairpin of short pieces", {{0, 0}, {50, 5}, {0, 10}}, 1.0f, true, {50, 5}},
      {"straight run", {{0, 0}, {30, 0}, {60, 1}}, 1.0f, false, {}},
  };
  for (const zcase& c : cases) {
    zitem* list = polyline(c.pts, c.step);
    bool found = !c.found;
    zcoord_tag p{};
    const float at = findbridgestart(list, &p, 1.2f, &found);
    EXPECT_EQ(found, c.found) << c.what;
    if (c.found) {
      EXPECT_LT(std::hypot(p.x - c.near.x, p.y - c.near.y), 1.0f) << c.what << " " << p.x << "," << p.y;
    } else {
      EXPECT_NEAR(at, listlength(list) / 2, 1e-3f) << c.what << ": half the length";
    }
    idelitemlist_impl(&list);
  }
}

TEST_F(RulePathBridging, PitGridAndTabs) {
  zitemtree* p = path(100, {{0, 0}, {21, 0}});
  st.mode = 1;
  st.toothcentre = 0;
  float first = -1;
  // Without a marker the pits start at the path's start.
  EXPECT_EQ(getpitgrid(&doc, p, &st, 1.0f, &first), 11);
  EXPECT_FLOAT_EQ(first, 0.0f);
  EXPECT_EQ(rulepathntabs(&doc, p, &st, 1.0f), 10);
  zcoord_tag at{};
  float angle = 1;
  EXPECT_EQ(rulepathpitpos(&doc, p, &st, 1.0f, 3, &at, &angle), 11);
  EXPECT_NEAR(at.x, 4.0f, 1e-4f);
  EXPECT_NEAR(angle, 0.0f, 1e-6f);
  EXPECT_EQ(rulepathpitpos(&doc, p, &st, 1.0f, 0, &at, &angle), 0);
  zitem* tab = rulepathtaboutline(&doc, p, &st, 1.0f, 1, 0.5f);
  ASSERT_NE(tab, nullptr);
  zsize_tag ext{};
  itemlistextent(tab, &ext);
  EXPECT_NEAR(ext.xmax - ext.xmin, 2.0f + 0.5f, 0.05f) << "the first pitch with the band";
  idelitemlist_impl(&tab);
  EXPECT_EQ(rulepathtaboutline(&doc, p, &st, 1.0f, 11, 0.5f), nullptr) << "beyond the path";
  // With the tooth centre set the pits sit half a pitch off the marker.
  st.toothcentre = 1;
  setstartmarker(&doc, p, {4, 0});
  EXPECT_EQ(getpitgrid(&doc, p, &st, 1.0f, &first), 11);
  EXPECT_FLOAT_EQ(first, 1.0f);
  st.mode = 0;
  EXPECT_EQ(getpitgrid(&doc, p, &st, 1.0f, &first), 0);
}

TEST_F(RulePathBridging, AddingAndMovingSingleBridges) {
  zitemtree* p = path(100, {{0, 0}, {40, 0}});
  st.mode = 0;
  zcoord_tag at{};
  float w = -1;
  int number = -1;
  nearestpathbridge(p, {10, 1}, &at, &w, &number);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(w, 0.0f) << "no bridges, width 0";
  ASSERT_EQ(addrulepathbridge_impl(&doc, p, {10, 1}, &st, 1.0f, false), 1);
  const float wide = bridgewidthbylength(&st.bridging, 40);
  std::vector<float> c = alongpath(rulepathitems(p));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(c[0], 10, 1e-4f);
  nearestpathbridge(p, {10, 1}, &at, &w, &number);
  EXPECT_NEAR(w, wide, 1e-5f) << "the settings' width";
  // Close to it: moved, not added.
  EXPECT_EQ(addrulepathbridge_impl(&doc, p, {10.0f + 0.5f * wide, 1}, &st, 1.0f, false), 2);
  c = alongpath(rulepathitems(p));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(c[0], 10.0f + 0.5f * wide, 1e-4f);
  EXPECT_EQ(addrulepathbridge_impl(&doc, p, {30, 1}, &st, 1.0f, false), 1);
  EXPECT_EQ(alongpath(rulepathitems(p)).size(), 2u);
  EXPECT_EQ(alignrulepathbridge_impl(&doc, p, false, &st, 1.0f, {25, 0}, {30, 0}), 1);
  c = alongpath(rulepathitems(p));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[1], 25, 1e-4f);
  // Pitch mode: the bridge lands on the grid, half pitches from the start.
  zitemtree* q = path(110, {{0, 10}, {40, 10}});
  st.mode = 1;
  ASSERT_EQ(addrulepathbridge_impl(&doc, q, {10.3f, 11}, &st, 1.0f, false), 1);
  c = alongpath(rulepathitems(q));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(c[0], 11.0f, 1e-4f);
  int16_t kind = 9, tooth = 9;
  ASSERT_TRUE(toothcentreproperty(&doc, q, &st, &kind, &tooth));
  EXPECT_EQ(kind, 1) << "no marker: the path's start";
  EXPECT_EQ(tooth, 0) << "on half pitches";
}

TEST_F(RulePathBridging, ABridgeAddedOnAnArcIsCountedByTheArcLimits) {
  // A half circle of radius 10 (31.4 long): room for one bridge by the
  // straight rule limits, none by the arc limits. With a bridge already on
  // the path there is no room for another.
  zitemtree* p = addsection(rule, "PATH1", 100, kRulePathClass);
  zlineitem* arc = static_cast<zlineitem*>(line(100, 10, 0, -10, 0, 41));
  const zcoord_tag a{10, 0}, b{0, 10}, c{-10, 0};
  arc3points(&a, &b, &c, &arc->geom);
  ASSERT_GT(arc->geom.radius, 0.0f);
  additemnode(&doc, arc, p, nullptr);
  st.mode = 0;
  ASSERT_EQ(addrulepathbridge_impl(&doc, p, {7.07f, 7.07f}, &st, 1.0f, false), 1) << "no width yet";
  EXPECT_EQ(addrulepathbridge_impl(&doc, p, {-7.07f, 7.07f}, &st, 1.0f, false), 3);
  EXPECT_EQ(alongpath(rulepathitems(p)).size(), 1u);
}

}  // namespace

#include "core/mfg/rulepathjoinsplit.h"
#include "core/model/plothints.h"

namespace {

class RulePathJoinSplit : public RulePathBridging {
 protected:
  std::vector<zitemtree*> all() {
    std::vector<zitemtree*> out;
    foreachsectionentry(rule, [&](zitemtree* n) {
      if (n->header != nullptr && n->header->classcode == kRulePathClass) out.push_back(n);
    });
    return out;
  }
  static zcoord_tag first(zitemtree* p) {
    zcoord_tag s{}, e{};
    chainends(rulepathitems(p), &s, &e);
    return s;
  }
  static zcoord_tag last(zitemtree* p) {
    zcoord_tag s{}, e{};
    chainends(rulepathitems(p), &s, &e);
    return e;
  }
};

TEST_F(RulePathJoinSplit, JoinReversedEndToEnd) {
  path(100, {{0, 0}, {10, 0}});
  path(110, {{20, 5}, {20, 0}, {10, 0}});  // ends where the first ends
  st.mode = 0;
  EXPECT_EQ(joinrulepaths_impl(&doc, 100, 120, &st, 1.0f, false), 0) << "a missing path";
  ASSERT_EQ(joinrulepaths_impl(&doc, 100, 110, &st, 1.0f, false), 1);
  const std::vector<zitemtree*> p = all();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(countlist(rulepathitems(p[0])), 2) << "the two collinear lines fused";
  EXPECT_NEAR(first(p[0]).x, 0, 1e-4f) << "in the first path's direction";
  EXPECT_NEAR(last(p[0]).y, 5, 1e-4f);
  EXPECT_EQ(name(p[0]), "PATH1");
  undosteps(&doc, false);
  EXPECT_EQ(all().size(), 2u) << "one undo step";
  // Paths that do not meet stay apart.
  path(120, {{50, 50}, {60, 50}});
  EXPECT_EQ(joinrulepaths_impl(&doc, 100, 120, &st, 1.0f, false), 0);
}

TEST_F(RulePathJoinSplit, SplitByClearanceAndCopies) {
  // Two copies of an L: 30 along x, then 20 up.
  path(100, {{0, 0}, {30, 0}, {30, 20}});
  path(110, {{0, 50}, {30, 50}, {30, 70}});
  st.mode = 0;
  char ref[40] = "x";
  ASSERT_EQ(splitrulepath_impl(&doc, 100, {26, 1}, 1, 3.0f, &st, 1.0f, true, ref), 2);
  std::vector<zitemtree*> p = all();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(listlength(rulepathitems(p[0])), 27, 1e-3f) << "the clearance from the corner";
  EXPECT_NEAR(listlength(rulepathitems(p[1])), 27, 1e-3f) << "the copy alike";
  EXPECT_EQ(name(p[2]), "PATH3");
  EXPECT_EQ(name(p[3]), "PATH4");
  EXPECT_EQ(std::string(ref), ":RULEPATH:RULE:PATH3");
  EXPECT_EQ(splitrulepath_impl(&doc, 100, {0, 0}, 0, 3.0f, &st, 1.0f, false, ref), 0) << "at an end";
  EXPECT_FLOAT_EQ(findsplitpos(rulepathitems(p[0]), 3.0f, 10.0f), 3.0f);
}

TEST_F(RulePathJoinSplit, LeadHolesOnAndOffThePath) {
  path(100, {{0, 0}, {30, 0}});
  path(110, {{0, 10}, {30, 10}});
  zplothints hints{};
  iinitplothints_impl(&hints);
  EXPECT_EQ(addleadhole_impl(&doc, ":RULEPATH:RULE:PATH1", {-0.05f, 0}, 2.0f, 96, &hints), 0)
      << "0.05 off the start: no lead-in";
  zitemtree* p = sec(":RULEPATH:RULE:PATH1");
  EXPECT_NE(ashdr(rulepathitems(p))->typecode, kLeadInCode);
  ASSERT_NE(sec(":RULEPATH:RULE:G120"), nullptr) << "the hole's group, named by its number after the paths'";
  EXPECT_EQ(addleadhole_impl(&doc, ":RULEPATH:RULE:PATH1", {-0.2f, 0}, 2.0f, 96, &hints), 1);
  EXPECT_EQ(ashdr(rulepathitems(p))->typecode, kLeadInCode) << "0.2 off: a lead-in";
  // A hole at the far end turns the path round.
  EXPECT_EQ(addleadhole_impl(&doc, ":RULEPATH:RULE:PATH2", {30, 10}, 2.0f, 96, &hints), 1);
  EXPECT_NEAR(first(sec(":RULEPATH:RULE:PATH2")).x, 30, 1e-4f);
  EXPECT_EQ(reverseleadhole_impl(&doc, ":RULEPATH:RULE:PATH2", &hints), 1);
  EXPECT_NEAR(first(sec(":RULEPATH:RULE:PATH2")).x, 0, 1e-4f) << "the hole moved to the other end";
  EXPECT_EQ(addleadhole_impl(&doc, ":NOSUCH", {0, 0}, 2.0f, 96, &hints), 0);
  EXPECT_EQ(deleteleadhole_impl(&doc, ":RULEPATH:RULE:G120(999)", &hints), 0);
  EXPECT_EQ(deleteleadhole_impl(&doc, ":RULEPATH:RULE:G120(100)", &hints), 1);
  iclearplothints_impl(&hints);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(RulePathJoinSplit, ALeadHoleWithNoRoomForItsGroupLeavesNoUndoStep) {
  path(100, {{0, 0}, {30, 0}});
  for (int n = 110; n <= 29990; n += 10) addsection(rule, "F", n);
  doc.undo.undoon = 1;
  const int32_t steps = doc.undo.undocount;
  zplothints hints{};
  iinitplothints_impl(&hints);
  EXPECT_EQ(addleadhole_impl(&doc, ":RULEPATH:RULE:PATH1", {-1, 0}, 2.0f, 96, &hints), 0);
  iclearplothints_impl(&hints);
  EXPECT_EQ(doc.undo.undocount, steps);
  EXPECT_EQ(countlist(rulepathitems(sec(":RULEPATH:RULE:PATH1"))), 1) << "the path is unchanged";
}

TEST_F(RulePathJoinSplit, ReversingKeepsAHoleAnotherPathStartsAt) {
  // Both paths start at the hole; the second has no end hole, so the hole
  // stays for it and the first gets a new one at its new start.
  path(100, {{0, 0}, {30, 0}});
  path(110, {{0, 0}, {0, 30}});
  setstartmarker(&doc, sec(":RULEPATH:RULE:PATH1"), {12, 0});
  zplothints hints{};
  iinitplothints_impl(&hints);
  EXPECT_EQ(addleadhole_impl(&doc, ":RULEPATH:RULE:PATH1", {0, 0}, 2.0f, 96, &hints), 0);
  EXPECT_EQ(reverseleadhole_impl(&doc, ":RULEPATH:RULE:PATH1", &hints), 1);
  EXPECT_NEAR(first(sec(":RULEPATH:RULE:PATH1")).x, 30, 1e-4f);
  zcoord_tag marker{};
  ASSERT_TRUE(getstartmarker(sec(":RULEPATH:RULE:PATH1"), &marker)) << "the bridge start stays";
  EXPECT_NEAR(marker.x, 12, 1e-4f);
  std::vector<zcoord_tag> centres;
  foreachsectionentry(sec(":RULEPATH:RULE:G120"), [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr)
      centres.push_back({asline(n->item)->geom.centrex, asline(n->item)->geom.centrey});
  });
  ASSERT_EQ(centres.size(), 2u);
  EXPECT_NEAR(centres[0].x, 0, 1e-4f) << "the shared hole stays";
  EXPECT_NEAR(centres[1].x, 30, 1e-4f) << "and one is added at the new start";
  iclearplothints_impl(&hints);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(RulePathJoinSplit, LeadHolesByTheCoresItemReferences) {
  // The references the core writes for a picked item: the path as item 100
  // of the rule section, the hole as an item of its group.
  path(100, {{0, 0}, {30, 0}});
  zplothints hints{};
  iinitplothints_impl(&hints);
  EXPECT_EQ(addleadhole_impl(&doc, "(:RULEPATH:RULE,1.00)", {30, 0}, 2.0f, 96, &hints), 1);
  EXPECT_NEAR(first(sec(":RULEPATH:RULE:PATH1")).x, 30, 1e-4f) << "turned to start at the hole";
  EXPECT_EQ(reverseleadhole_impl(&doc, "(:RULEPATH:RULE,1.00)", &hints), 1);
  EXPECT_NEAR(first(sec(":RULEPATH:RULE:PATH1")).x, 0, 1e-4f);
  EXPECT_EQ(addleadhole_impl(&doc, "(:RULEPATH:NOSUCH,1.00)", {0, 0}, 2.0f, 96, &hints), 0);
  zitemtree* g = sec(":RULEPATH:RULE:G110");
  ASSERT_NE(g, nullptr);
  int hole = -1;
  foreachsectionentry(g, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) hole = n->firstnum;
  });
  ASSERT_GT(hole, 0);
  char ref[64];
  std::snprintf(ref, sizeof ref, "(:RULEPATH:RULE:G110,%4.2f)", hole / 100.0);
  EXPECT_EQ(deleteleadhole_impl(&doc, ref, &hints), 1);
  EXPECT_EQ(deleteleadhole_impl(&doc, ref, &hints), 0) << "gone";
  iclearplothints_impl(&hints);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

#include "core/mfg/rulepathchecks.h"

namespace {

TEST_F(RulePathBridging, BridgeCheckRatesAndFixes) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 300);
  additemnode(&doc, line(100, 0, 0, 1000, 0), die, nullptr);
  zitem* item = nullptr;
  foreachsectionentry(die, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) item = n->item;
  });
  ASSERT_NE(item, nullptr);
  std::vector<float> pos(150), wid(150, 1.0f);
  for (int k = 0; k < 150; ++k) pos[static_cast<size_t>(k)] = 5.0f + 6.0f * k;
  setpathbridges(pos.data(), wid.data(), 150, item);
  ASSERT_EQ(centresof(item).size(), 150u);
  int16_t kind = 0;
  zitem* found = nullptr;
  EXPECT_EQ(checkrulepathbridges(&doc, false, &kind, &found), 3);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(countlist(found), 1);
  EXPECT_TRUE(centresof(found).empty()) << "copies come without bridges";
  idelitemlist_impl(&found);
  EXPECT_EQ(checkrulepathbridges(&doc, true, &kind, nullptr), 3);
  EXPECT_TRUE(centresof(item).empty()) << "fixed";
  EXPECT_EQ(checkrulepathbridges(&doc, false, &kind, nullptr), 0);
  // Without a sheet there are no waste holes to bridge.
  auto records = std::make_unique<zpathbritune>(st);
  const int16_t codes[1] = {41};
  EXPECT_EQ(bridgerulepathholes(&doc, codes, records.get(), 1), 0);
  clearmsg();
}

}  // namespace

#include "core/lang/varstore.h"
#include "core/mfg/rulepathwrap.h"
#include "core/style/ruletypes.h"

namespace {

class RulePathWrap : public RulePathJoinSplit {
 protected:
  void SetUp() override {
    RulePathJoinSplit::SetUp();
    deftypesrecord(&doc);
    definetypessubrecord(&doc, "TP1.");
    for (auto [m, v] : {std::pair{"TYPES.TP1.TCODE", 41.0f}, std::pair{"TYPES.TP1.GENTP", 1.0f},
                        std::pair{"TYPES.NTYPE", 1.0f}}) {
      definevarbyname(&doc, m);
      setrealvarbyname(&doc, m, v);
    }
    definevarbyname(&doc, "TYPES.TP1.NAME$");
    settextvarbyname(&doc, "TYPES.TP1.NAME$", "CUTPATH");
    freeruletypes(&doc);
    clearmsg();
    st.mode = 0;
  }
};

TEST_F(RulePathWrap, ClosedPathIsItsOwnPair) {
  path(100, {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
  int16_t a = 0, b = 0;
  ASSERT_EQ(findwrappaths(&doc, {10, 0.5f}, 1.0f, 0, &a, &b), 2);
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, 100);
  ASSERT_EQ(changewrappoint(&doc, 100, 100, {10, 0}, &st, &st, 1.0f, false), 1);
  zitemtree* p = sec(":RULEPATH:RULE:PATH1");
  EXPECT_NEAR(first(p).x, 10, 1e-4f) << "restarted at the point";
  EXPECT_NEAR(last(p).x, 10, 1e-4f);
  EXPECT_NEAR(listlength(rulepathitems(p)), 60, 1e-3f);
  zcoord_tag pts[40];
  float angs[40];
  EXPECT_GT(wrapsnappositions(&doc, 100, 100, 2.0f, 40, pts, angs), 4);
  EXPECT_EQ(findwrappaths(&doc, {100, 100}, 1.0f, 0, &a, &b), 0);
  // An open path is no loop of its own: it keeps its start.
  path(110, {{0, 50}, {20, 50}});
  EXPECT_EQ(changewrappoint(&doc, 110, 110, {10, 50}, &st, &st, 1.0f, false), 0);
  EXPECT_NEAR(first(sec(":RULEPATH:RULE:PATH2")).x, 0, 1e-4f);
  EXPECT_EQ(countlist(rulepathitems(sec(":RULEPATH:RULE:PATH2"))), 1);
}

TEST_F(RulePathWrap, PairsAndMovingTheWrapPoint) {
  path(100, {{0, 0}, {20, 0}});
  EXPECT_EQ(findwrappaths(&doc, {10, 0.5f}, 1.0f, 0, nullptr, nullptr), 1) << "no partner";
  path(110, {{20, 0}, {20, 10}, {0, 10}, {0, 0}});
  int16_t a = 0, b = 0;
  ASSERT_EQ(findwrappaths(&doc, {20, 0.2f}, 1.0f, 0, &a, &b), 2);
  // The partner of the open first path is the other one, though the
  // point lies on the first as well.
  b = 0;
  ASSERT_EQ(findwrappaths(&doc, {19.9f, 0}, 1.0f, 100, nullptr, &b), 2);
  EXPECT_EQ(b, 110);
  // The wrap point moved along the second path shortens it.
  EXPECT_EQ(changewrappoint(&doc, 100, 110, {20, 4}, &st, &st, 1.0f, false), 2);
  EXPECT_NEAR(listlength(rulepathitems(sec(":RULEPATH:RULE:PATH1"))), 24, 1e-3f);
  EXPECT_NEAR(listlength(rulepathitems(sec(":RULEPATH:RULE:PATH2"))), 36, 1e-3f);
  // Onto their other joint, the first's start, 24 from the joint along the
  // first and 36 along the second: the first, the shorter way, is cut and
  // its whole length goes over, emptying it.
  EXPECT_EQ(changewrappoint(&doc, 100, 110, {0, 0}, &st, &st, 1.0f, false), 3);
  EXPECT_EQ(all().size(), 1u);
  EXPECT_NEAR(listlength(rulepathitems(all()[0])), 60, 1e-3f);
  EXPECT_EQ(wrapsnappositions(&doc, 100, 999, 2.0f, 10, nullptr, nullptr), 0);
}

TEST_F(RulePathWrap, PathsThatDoNotMeetLeaveNoUndoStep) {
  path(100, {{0, 0}, {20, 0}});
  path(110, {{50, 0}, {60, 0}});
  path(120, {{20, 0}, {20, 10}});
  doc.undo.undoon = 1;
  const int32_t steps = doc.undo.undocount;
  EXPECT_EQ(changewrappoint(&doc, 100, 110, {55, 0}, &st, &st, 1.0f, false), 0);
  EXPECT_EQ(doc.undo.undocount, steps);
  EXPECT_EQ(changewrappoint(&doc, 100, 120, {20, 4}, &st, &st, 1.0f, false), 2);
  EXPECT_EQ(doc.undo.undocount, steps + 1);
}

TEST_F(RulePathWrap, OnlyTheNearlyNearestPathsAreCandidates) {
  path(100, {{0, 0}, {20, 0}});
  path(110, {{0, 1.4f}, {20, 1.4f}});  // same pointage, never meets the first
  int16_t a = 0, b = 0;
  EXPECT_EQ(findwrappaths(&doc, {10, 0.5f}, 1.0f, 0, &a, &b), 1) << "the farther path is no partner";
  EXPECT_EQ(a, 100);
  // Met before the nearer one, it stays a candidate: the rule is the
  // least distance found so far, in the order of the rule section.
  EXPECT_EQ(findwrappaths(&doc, {10, 0.9f}, 1.0f, 0, &a, &b), 2);
}

TEST_F(RulePathWrap, CongruentPairsMoveTheirWrapPointsAlike) {
  path(100, {{0, 0}, {20, 0}});
  path(110, {{20, 0}, {20, 10}, {0, 10}, {0, 0}});
  path(120, {{100, 0}, {120, 0}});
  path(130, {{120, 0}, {120, 10}, {100, 10}, {100, 0}});
  EXPECT_EQ(changewrappoint(&doc, 100, 110, {20, 4}, &st, &st, 1.0f, true), 2);
  for (const char* name : {":RULEPATH:RULE:PATH1", ":RULEPATH:RULE:PATH3"})
    EXPECT_NEAR(listlength(rulepathitems(sec(name))), 24, 1e-3f) << name;
  for (const char* name : {":RULEPATH:RULE:PATH2", ":RULEPATH:RULE:PATH4"})
    EXPECT_NEAR(listlength(rulepathitems(sec(name))), 36, 1e-3f) << name;
  EXPECT_NEAR(last(sec(":RULEPATH:RULE:PATH3")).x, 120, 1e-4f);
  EXPECT_NEAR(last(sec(":RULEPATH:RULE:PATH3")).y, 4, 1e-4f) << "the copy is cut where the given pair is";
}

TEST_F(RulePathWrap, MovingTheWrapPointOntoTheSecondsFarEndEmptiesIt) {
  path(100, {{0, 0}, {20, 0}});
  path(110, {{20, 0}, {20, 10}});
  EXPECT_EQ(changewrappoint(&doc, 100, 110, {20, 10}, &st, &st, 1.0f, false), 4);
  ASSERT_EQ(all().size(), 1u);
  EXPECT_NEAR(listlength(rulepathitems(all()[0])), 30, 1e-3f);
  EXPECT_NEAR(last(all()[0]).y, 10, 1e-4f) << "the first runs on to the old far end";
}

TEST_F(RulePathWrap, MarksAndWrapPointsSnapToRuleEndsOnThePath) {
  path(100, {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
  // A rule of the die ends on the path at x 7: the cursor half a unit off
  // snaps there rather than to its own foot.
  zitemtree* die = addsection(doc.rootsection, "DIE", 50);
  additemnode(&doc, line(100, 7, 0, 7, 6, 1), die, nullptr);
  zitem* m = snapmarkpos(&doc, 100, {7.5f, -1}, 2.0f, &st, 1, 3.0f);
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(asline(m)->geom.startx, 7.0f, 1e-4f);
  EXPECT_NEAR(asline(m)->geom.starty, 0.0f, 1e-4f);
  idelitemlist_impl(&m);
  // An end that does not lie on the path is no snap place.
  additemnode(&doc, line(200, 15, -1, 15, -6, 1), die, nullptr);
  m = snapmarkpos(&doc, 100, {15.2f, -0.5f}, 2.0f, &st, 1, 3.0f);
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(asline(m)->geom.startx, 15.2f, 1e-4f);
  idelitemlist_impl(&m);
  zcoord_tag at{};
  zitem* bow = snapwrappos(&doc, nullptr, 100, 100, 1.0f, 0.0f, {7.3f, 0.4f}, &st, &st, 1.0f, &at);
  ASSERT_NE(bow, nullptr);
  EXPECT_NEAR(at.x, 7.0f, 1e-4f);
  idelitemlist_impl(&bow);
  // The two halves of the bottom snap as one line: its middle, no joint.
  zcoord_tag pts[20];
  float angs[20];
  const int n = wrapsnappositions(&doc, 100, 100, 0.0f, 20, pts, angs);
  ASSERT_EQ(n, 4);
  bool middle = false;
  for (int k = 0; k < n; ++k) middle = middle || (std::fabs(pts[k].x - 10) < 1e-3f && std::fabs(pts[k].y) < 1e-3f);
  EXPECT_TRUE(middle);
}

TEST_F(RulePathWrap, WrapPointsSnapToEveryPitOfALongPath) {
  path(100, {{0, 0}, {1500, 0}});
  st.mode = 1;
  st.pitch = 0.5f;
  st.toothcentre = 0;  // pits from the start, 3001 of them
  zcoord_tag at{};
  zitem* bow = snapwrappos(&doc, nullptr, 100, 100, 0.3f, 0.0f, {1400.2f, 0.1f}, &st, &st, 1.0f, &at);
  ASSERT_NE(bow, nullptr);
  EXPECT_NEAR(at.x, 1400.0f, 1e-3f) << "the pit, not the cursor's foot";
  idelitemlist_impl(&bow);
}

TEST_F(RulePathWrap, MarksSnapAndAreStored) {
  path(100, {{0, 0}, {20, 0}});
  zitem* m = snapmarkpos(&doc, 100, {10, -1}, 2.0f, &st, 3, 3.0f);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ashdr(m)->typecode, 18);
  zitem* far = snapmarkpos(&doc, 100, {10, 50}, 2.0f, &st, 1, 3.0f);
  EXPECT_EQ(far, nullptr);
  zitem* right = snapmarkpos(&doc, 100, {10, -1}, 2.0f, &st, 1, 3.0f);
  ASSERT_NE(right, nullptr);
  EXPECT_LT(asline(right)->geom.endy, 0.0f) << "drawn on the cursor's side";
  idelitemlist_impl(&right);
  ASSERT_TRUE(addrulepathmark(&doc, m));
  zitemtree* u = sec(":RULEPATH:GEOM:U1");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->firstnum, 15000);
  EXPECT_NE(sec(":RULEPATH:GEOM:U1:G1"), nullptr) << "a mark of two lines is a group";
}

TEST_F(RulePathWrap, MarksWhenAMarkSectionIsFull) {
  // A full section is followed by one 10 above it; when that would pass the
  // last number a mark section may have, the mark is refused without an
  // undo step.
  zitemtree* geom = addsection(sec(":RULEPATH"), "GEOM", 100);
  additemnode(&doc, line(29000, 0, 0, 1, 0, 18), addsection(geom, "U1", 15000), nullptr);
  doc.undo.undoon = 1;
  const int32_t steps = doc.undo.undocount;
  ASSERT_TRUE(addrulepathmark(&doc, line(0, 0, 0, 0, 1)));
  zitemtree* next = sec(":RULEPATH:GEOM:U2");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->firstnum, 15010);
  EXPECT_EQ(doc.undo.undocount, steps + 1);
  additemnode(&doc, line(29000, 0, 0, 1, 0, 18), addsection(geom, "U1500", 29990), nullptr);
  EXPECT_FALSE(addrulepathmark(&doc, line(0, 0, 0, 0, 1)));
  EXPECT_EQ(code(), "UILSPA");
  clearmsg();
  EXPECT_EQ(doc.undo.undocount, steps + 1) << "no empty undo step";
}

TEST_F(RulePathWrap, ALeadHoleGroupIsNoPath) {
  // The hole's group sits beside the paths in the rule section; its circle
  // carries a path's own rule type.
  path(100, {{0, 0}, {20, 0}});
  path(110, {{20, 0}, {40, 0}});
  zplothints hints{};
  iinitplothints_impl(&hints);
  EXPECT_EQ(addleadhole_impl(&doc, ":RULEPATH:RULE:PATH1", {0, 0}, 2.0f, 41, &hints), 0);
  iclearplothints_impl(&hints);
  ASSERT_NE(sec(":RULEPATH:RULE:G120"), nullptr);
  int16_t a = 0, b = 0;
  EXPECT_EQ(findwrappaths(&doc, {-1, 0}, 0.5f, 0, &a, &b), 0) << "the circle is no wrap path";
  std::vector<zitemtree*> nodes(kMaxRulePathNodes);
  EXPECT_EQ(rulepathsoftype(&doc, 41, nodes.data()), 2) << "nor a path of the type";
  ASSERT_EQ(joinrulepaths_impl(&doc, 100, 110, &st, 1.0f, false), 1);
  zitemtree* g = sec(":RULEPATH:RULE:G120");
  ASSERT_NE(g, nullptr) << "renumbering keeps the group's name";
  EXPECT_EQ(g->firstnum, 110);
  EXPECT_EQ(all().size(), 1u);
  EXPECT_EQ(sec(":RULEPATH:RULE:PATH2"), nullptr);
}

}  // namespace

namespace {

TEST_F(RulePathWrap, EmptyPathsAreNoCrash) {
  path(100, {{0, 0}, {20, 0}});
  addsection(rule, "PATH2", 110, kRulePathClass);  // no items
  EXPECT_EQ(joinrulepaths_impl(&doc, 100, 110, &st, 1.0f, false), 0);
  EXPECT_EQ(joinrulepaths_impl(&doc, 110, 100, &st, 1.0f, false), 0);
  EXPECT_EQ(changewrappoint(&doc, 100, 110, {0, 0}, &st, &st, 1.0f, false), 0);
  EXPECT_EQ(changewrappoint(&doc, 110, 110, {0, 0}, &st, &st, 1.0f, false), 0);
  char ref[40];
  EXPECT_EQ(splitrulepath_impl(&doc, 110, {0, 0}, 0, 1.0f, &st, 1.0f, false, ref), 0);
  zitemtree* nodes[1] = {sec(":RULEPATH:RULE:PATH2")};
  EXPECT_EQ(bridgerulepathlist(&doc, rule, nodes, 1, &st, true, false, 1.0f), 0);
  EXPECT_EQ(snapmarkpos(&doc, 110, {0, 0}, 1.0f, &st, 1, 1.0f), nullptr);
  EXPECT_EQ(wrapsnappositions(&doc, 110, 110, 1.0f, 4, nullptr, nullptr), 0);
}

}  // namespace
