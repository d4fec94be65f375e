// Glue groups: formed from glued links, keeping the look of their faces,
// left by designs going off stage or freed, and merged into one body for
// the outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/tearpieces.h"
#include "core/fold/unfoldedsteps.h"
#include "foldfixture.h"

namespace {

class GlueGroups : public FoldDocTest {
 protected:
  // A design of n square faces side by side, placed at x.
  zfolddesign* panels(int n, float x) {
    std::vector<zitem*> outlines;
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (int i = 0; i < n; ++i) {
      const float a = 10.0f * static_cast<float>(i);
      zfoldface* f = newfoldface();
      f->outlineitems = foldtest::outline({{a, 0}, {a + 10, 0}, {a + 10, 10}, {a, 10}});
      *slot = f;
      slot = &f->next;
    }
    appenddesign(state(), d);
    countfoldsfaces(d);
    d->transform.m[9] = x;
    setmaterialfromcolour(&d->outside, 0x00204080u, 0.0f);
    return d;
  }
  // A glue link on the first face of a, paired with one on b.
  static std::pair<zlinkentry*, zlinkentry*> glue(zfolddesign* a, zfolddesign* b, int glued) {
    auto add = [](zfolddesign* d, int g) {
      auto* l = new zlinkentry;
      l->kind = 1;
      l->active = static_cast<uint8_t>(g);
      l->face = d->facelist;
      l->design = d;
      zlinkentry** tail = &d->links;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = l;
      return l;
    };
    zlinkentry* la = add(a, glued);
    zlinkentry* lb = add(b, glued);
    la->partner = lb;
    lb->partner = la;
    return {la, lb};
  }
  int groups() {
    int n = 0;
    for (zgluegroup* g = state()->gluegroups; g != nullptr; g = g->next) ++n;
    return n;
  }
};

TEST_F(GlueGroups, DesignsJoinedThroughGluedLinksShareOneGroup) {
  zfolddesign* a = panels(2, 0);
  zfolddesign* b = panels(3, 100);
  zfolddesign* c = panels(1, 200);
  zfolddesign* d = panels(1, 300);
  zfolddesign* e = panels(1, 400);
  glue(c, a, 1);  // named from the later design: the group still follows the list
  glue(a, b, 1);
  glue(d, a, 0);  // not glued
  // A link that names its other design without a partner joins too.
  auto* named = new zlinkentry;
  named->kind = 1;
  named->active = 1;
  named->otherdesign = e;
  named->next = nullptr;
  zlinkentry** tail = &d->links;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = named;
  EXPECT_EQ(nogluedesigns(doc_), 1);
  formgluegroups(doc_);
  ASSERT_EQ(groups(), 2);
  zgluegroup* g = a->gluegroup;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(b->gluegroup, g);
  EXPECT_EQ(c->gluegroup, g);
  EXPECT_EQ(g->designs, (std::vector<zfolddesign*>{a, b, c}));
  ASSERT_EQ(g->faces.size(), 6u);
  EXPECT_EQ(g->faces[2].design, b);
  EXPECT_EQ(g->faces[2].ref, 1);
  EXPECT_EQ(g->faces[4].ref, 3);
  EXPECT_EQ(g->faces[0].material.diffuse, 0x00204080u);
  EXPECT_GT(g->radius, 100.0f);  // the sphere holds designs 200 apart
  ASSERT_NE(d->gluegroup, nullptr);
  EXPECT_EQ(d->gluegroup, e->gluegroup);
  EXPECT_EQ(gluegroupnumber(state(), g), 1);
  EXPECT_EQ(gluegroupnumber(state(), d->gluegroup), 2);
  EXPECT_EQ(nogluedesigns(doc_), 0);
  EXPECT_EQ(gluedesigns(state(), c, 100), (std::vector<zfolddesign*>{c, a, b}));
  EXPECT_EQ(gluedesigns(state(), c, 2).size(), 2u);
}

TEST_F(GlueGroups, NewGluedDesignsJoinGroupsNumberedAfterThoseInUse) {
  zfolddesign* a = panels(1, 0);
  zfolddesign* b = panels(1, 100);
  glue(a, b, 1);
  formgluegroups(doc_);
  zgluegroup* old = a->gluegroup;
  ASSERT_NE(old, nullptr);
  // New designs without glue leave the groups as they are.
  zfolddesign* c = panels(1, 200);
  EXPECT_FALSE(numberglueparts(doc_, c));
  EXPECT_EQ(state()->gluegroups, old);
  EXPECT_EQ(c->gluegroup, nullptr);
  // Two new designs glued to each other and one glued to an old design.
  zfolddesign* d = panels(1, 300);
  zfolddesign* e = panels(1, 400);
  glue(c, d, 1);
  glue(e, b, 1);
  EXPECT_TRUE(numberglueparts(doc_, c));
  ASSERT_EQ(groups(), 2);
  EXPECT_EQ(gluegroupnumber(state(), a->gluegroup), 1);
  EXPECT_EQ(a->gluegroup->designs, (std::vector<zfolddesign*>{a, b, e}));
  ASSERT_NE(c->gluegroup, nullptr);
  EXPECT_EQ(d->gluegroup, c->gluegroup);
  EXPECT_EQ(gluegroupnumber(state(), c->gluegroup), 2);
}

TEST_F(GlueGroups, FacesKeepTheirLookWhenTheGroupsFormAgain) {
  zfolddesign* a = panels(1, 0);
  zfolddesign* b = panels(1, 100);
  zfolddesign* c = panels(1, 200);
  glue(a, b, 1);
  auto bc = glue(b, c, 1);
  formgluegroups(doc_);
  a->gluegroup->samebothsides = 1;
  zgluefacerec* r = gluefacerecord(a->gluegroup, b->facelist);
  ASSERT_NE(r, nullptr);
  r->transparency = 40.0f;
  // c comes apart: a and b stay one body with their settings.
  EXPECT_EQ(unglueatlink(doc_, bc.first, nullptr), 2);
  EXPECT_EQ(bc.second->active, 0);
  EXPECT_EQ(c->gluegroup, nullptr);
  ASSERT_NE(a->gluegroup, nullptr);
  EXPECT_EQ(a->gluegroup->designs.size(), 2u);
  EXPECT_EQ(a->gluegroup->samebothsides, 1);
  EXPECT_FLOAT_EQ(gluefacerecord(a->gluegroup, b->facelist)->transparency, 40.0f);
  EXPECT_EQ(gluefacerecord(a->gluegroup, c->facelist), nullptr);
}

TEST_F(GlueGroups, LeavingOnlyDropsTheBodyUnlessTheDesignGoes) {
  zfolddesign* a = panels(1, 0);
  zfolddesign* b = panels(1, 100);
  glue(a, b, 1);
  formgluegroups(doc_);
  zgluegroup* g = a->gluegroup;
  ASSERT_NE(gluebodyof(doc_, a), nullptr);
  ASSERT_NE(g->body, nullptr);
  leavegluegroup(doc_, b, 0);
  EXPECT_EQ(g->body, nullptr);
  EXPECT_EQ(b->gluegroup, g);
  // One design left is no body: the group goes.
  leavegluegroup(doc_, b, 1);
  EXPECT_EQ(a->gluegroup, nullptr);
  EXPECT_EQ(b->gluegroup, nullptr);
  EXPECT_EQ(groups(), 0);
  // The links still say glued: the next forming joins them again.
  formgluegroups(doc_);
  EXPECT_NE(a->gluegroup, nullptr);
}

TEST_F(GlueGroups, AFreedDesignLeavesItsGroupFirst) {
  zfolddesign* a = panels(1, 0);
  zfolddesign* b = panels(1, 100);
  zfolddesign* c = panels(1, 200);
  glue(a, b, 1);
  glue(b, c, 1);
  formgluegroups(doc_);
  zgluegroup* g = a->gluegroup;
  // Taken off the list and freed without the document: the group forgets it.
  for (zfolddesign** at = &state()->designlist; *at != nullptr; at = &(*at)->next)
    if (*at == c) {
      *at = c->next;
      break;
    }
  c->next = nullptr;
  // b's link keeps naming c's freed one.
  zfolddesign* one = c;
  freedesignlist(&one, 0);
  EXPECT_EQ(g->designs, (std::vector<zfolddesign*>{a, b}));
  for (const zgluefacerec& r : g->faces) EXPECT_NE(r.design, c);
  // Forming again reads no freed link.
  formgluegroups(doc_);
  ASSERT_NE(a->gluegroup, nullptr);
  EXPECT_EQ(a->gluegroup->designs.size(), 2u);
  // Un-gluing at the link to the freed design turns that link alone.
  zlinkentry* stale = b->links->next;
  EXPECT_EQ(unglueatlink(doc_, stale, nullptr), 1);
  EXPECT_EQ(stale->active, 0);
  EXPECT_NE(a->gluegroup, nullptr);
}

TEST_F(GlueGroups, TheLeadingDesignWritesTheWholeBodyInItsOwnFrame) {
  zfolddesign* a = panels(2, 0);
  zfolddesign* b = panels(1, 100);
  zfolddesign* loose = panels(1, 500);
  glue(a, b, 1);
  formgluegroups(doc_);
  EXPECT_EQ(gluebodyof(doc_, loose), nullptr);
  const zgluebody* body = gluebodyof(doc_, a);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->group, 1);
  EXPECT_EQ(body->first, a);
  ASSERT_EQ(body->nodes.size(), 3u);
  const zgluebody* part = gluebodyof(doc_, b);
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(part->nodes.empty());
  EXPECT_EQ(part->first, a);
  EXPECT_EQ(part->group, 1);
  // b's face, written under a's placement, lands where b shows it.
  const zgluefacenode& n = body->nodes[2];
  ASSERT_FALSE(n.points.empty());
  ASSERT_FALSE(n.polygons.empty());
  float minx = 1e30f;
  for (size_t k = 0; k < n.points.size(); k += 3) {
    const zpt3 w = xformpt3d({n.points[k], n.points[k + 1], n.points[k + 2]}, a->transform);
    minx = std::fmin(minx, w.x);
  }
  EXPECT_NEAR(minx, 100.0f, 0.01f);
  EXPECT_EQ(n.material.diffuse, 0x00204080u);
  // Asked again: the same body until something drops it.
  EXPECT_EQ(gluebodyof(doc_, a), body);
}

TEST_F(GlueGroups, TearPiecesSwitchedOffStageLeaveTheirGroup) {
  zfolddesign* whole = panels(2, 0);
  zfolddesign* piece = panels(1, 0);
  zfolddesign* other = panels(1, 100);
  whole->teargroup = piece->teargroup = 1;
  whole->tearparts = 1;
  piece->tearpart = 1;
  glue(whole, other, 1);
  glue(piece, other, 1);
  formgluegroups(doc_);
  ASSERT_EQ(other->gluegroup->designs.size(), 3u);
  EXPECT_EQ(swaptearpieces(doc_, whole), 1);
  EXPECT_EQ(whole->gluegroup, nullptr);
  EXPECT_EQ(piece->gluegroup, nullptr);
  EXPECT_EQ(other->gluegroup, nullptr);
  EXPECT_EQ(groups(), 0);
}

}  // namespace
