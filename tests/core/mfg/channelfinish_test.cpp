// Finishing of merged steel counter channel outlines: the cut clearances
// taken out, notches removed, short items smoothed and corners rounded.
#include "core/mfg/channelfinish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/primitives.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/steelcounter.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "tests/core/model/designfixture.h"

namespace {

zitem* polygon(std::initializer_list<zcoord_tag> pts, int16_t code = 100) {
  std::vector<zcoord_tag> v(pts);
  zitem* head = nullptr;
  zitem** tail = &head;
  for (size_t k = 0; k < v.size(); ++k) {
    const zcoord_tag a = v[k], b = v[(k + 1) % v.size()];
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = code;
    l->pointage = 1;
    *tail = l;
    tail = &l->next;
  }
  return head;
}

zitem* arcitem(float r, float a0, float a1) {
  const zcoord_tag p{r * std::cos(a0), r * std::sin(a0)};
  const zcoord_tag m{r * std::cos((a0 + a1) / 2), r * std::sin((a0 + a1) / 2)};
  const zcoord_tag q{r * std::cos(a1), r * std::sin(a1)};
  zlineitem* l = newlinexy(p.x, p.y, q.x, q.y);
  arc3points(&p, &m, &q, &l->geom);
  return l;
}

int count(const zitem* list) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) ++n;
  return n;
}

int arcsofradius(const zitem* list, float r) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (asline(i)->geom.radius > 0 && std::fabs(asline(i)->geom.radius - r) < 0.01f) ++n;
  return n;
}

class ChannelFinish : public DesignTest {
 protected:
  zcounterparams params() {
    zcounterparams p{};
    p.pntw = p.pntx = 2;
    p.chwwg = 1.0f;
    p.chwxg = 1.0f;
    p.cespwm = 0.5f;
    p.cespwf = 0.2f;
    p.cemcl = 0.5f;
    p.cbdl = 0.5f;
    p.cbwf = 0.2f;
    p.cbtspt = 2;
    p.wgal = 15;
    return p;
  }
  zitemtree* cuttree(zitem* cuts) {
    zitemtree* tree = nullptr;
    treeadditems(&doc, cuts, 0, &tree);
    return tree;
  }
  void freeall(std::vector<zitem*>* v) {
    for (zitem*& o : *v) idelitemlist_impl(&o);
  }
};

TEST_F(ChannelFinish, CutClearancesAreTakenOut) {
  // A cut across the middle of an outline 1 wide: its clearance of 0.7
  // either side splits the outline, and pieces too short to mill go.
  const zcounterparams p = params();
  struct Case {
    float length;
    size_t pieces;
  };
  for (const Case c : {Case{20, 2}, Case{3, 0}}) {
    SCOPED_TRACE(c.length);
    zitemtree* cuts = cuttree(newlinexy(c.length / 2, -3, c.length / 2, 4));
    std::vector<zitem*> out =
        finishchanneloutline(&p, cuts, 0.5f, polygon({{0, 0}, {c.length, 0}, {c.length, 1}, {0, 1}}));
    EXPECT_EQ(out.size(), c.pieces);
    for (const zitem* o : out) {
      zsize_tag e{};
      itemlistextent(o, &e);
      EXPECT_TRUE(e.xmax < c.length / 2 - 0.69f || e.xmin > c.length / 2 + 0.69f) << "clear of the cut";
      EXPECT_EQ(asline(o)->typecode, 100);
    }
    freeall(&out);
    ideletetree_impl(&cuts);
  }
  // A cut away from the outline changes nothing.
  zitemtree* far = cuttree(newlinexy(50, -3, 50, 4));
  std::vector<zitem*> out = finishchanneloutline(&p, far, 0.5f, polygon({{0, 0}, {20, 0}, {20, 1}, {0, 1}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(count(out[0]), 4);
  freeall(&out);
  ideletetree_impl(&far);
}

TEST_F(ChannelFinish, NotchesGoAndCornersAreRounded) {
  zcounterparams p = params();
  // A corner cut off by a short slant: the long sides meet again.
  zitem* notched = polygon({{0, 0}, {10, 0}, {10, 3.8f}, {9.8f, 4}, {0, 4}});
  std::vector<zitem*> out = finishchanneloutline(&p, nullptr, 0.5f, notched);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(count(out[0]), 4);
  zsize_tag e{};
  itemlistextent(out[0], &e);
  EXPECT_NEAR(e.xmax, 10, 1e-3f);
  EXPECT_NEAR(e.ymax, 4, 1e-3f);
  freeall(&out);
  // With a corner radius every corner between long sides gets its fillet.
  p.cesrr = 0.5f;
  out = finishchanneloutline(&p, nullptr, 0.5f, polygon({{0, 0}, {10, 0}, {10, 4}, {0, 4}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(arcsofradius(out[0], 0.5f), 4);
  freeall(&out);
}

TEST_F(ChannelFinish, ShortItemsAlongOneCurveBecomeOneArc) {
  // Two pieces of one circle, one of them short, become one arc; a short
  // item at a square corner is no part of a curve and stays.
  zitem* arc = arcitem(5, 0.0f, 0.6f);
  zitem* bit = arcitem(5, 0.6f, 0.605f);
  arc->next = bit;
  smoothshortitems(&arc, 0.05f, 0.005f);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(count(arc), 1);
  EXPECT_NEAR(asline(arc)->geom.radius, 5, 0.01f);
  idelitemlist_impl(&arc);
  zitem* corner = newlinexy(0, 0, 10, 0);
  corner->next = newlinexy(10, 0, 10, 0.03f);
  smoothshortitems(&corner, 0.05f, 0.005f);
  EXPECT_EQ(count(corner), 2);
  idelitemlist_impl(&corner);
}

TEST_F(ChannelFinish, CrossingChannelsAreFinishedWithRoundedCorners) {
  // The united cross of two channels gets its four inside corners rounded.
  for (const float radius : {0.0f, 0.3f}) {
    SCOPED_TRACE(radius);
    zitemtree* s = addsection(doc.rootsection, "S", 30000);
    zitemtree* u = addsection(s, "U", 100);
    int n = 100;
    auto rule = [&](float x1, float y1, float x2, float y2, int16_t type) {
      zlineitem* l = newlinexy(x1, y1, x2, y2);
      l->itemnum = static_cast<uint16_t>(n);
      n += 100;
      l->typecode = type;
      l->pointage = 2;
      additemnode(&doc, l, u, nullptr);
    };
    rule(0, 0, 40, 0, 1);
    rule(40, 0, 40, 40, 1);
    rule(40, 40, 0, 40, 1);
    rule(0, 40, 0, 0, 1);
    rule(20, 0, 20, 40, 2);
    rule(0, 20, 40, 20, 2);
    zcounterparams p = params();
    p.cesrr = radius;
    zitemtree* channels = nullptr;
    ASSERT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 1);
    zitem* items = nullptr;
    foreachsectionentry(sec(":S:U:U1:CHANNELS:C1"), [&](zitemtree* e) {
      if (e->kind == TREE_LEAF && e->item != nullptr) {
        zitem* c = icopyitem_impl(e->item);
        c->next = items;
        items = c;
      }
    });
    EXPECT_EQ(arcsofradius(items, 0.3f), radius > 0 ? 4 : 0);
    idelitemlist_impl(&items);
    deleteitembynum(doc.rootsection, 30000);
  }
}

}  // namespace
