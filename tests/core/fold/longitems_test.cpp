// Arc refit of segment runs and cut lines lying along creases.
#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/longitems.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;

// A polyline through the points, rule code given.
zitem* polyline(const std::vector<zcoord_tag>& p, int16_t code = 1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    zlineitem* l = newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    l->typecode = code;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Two lines of the lengths meeting at the turn (degrees).
zitem* bend(float a, float b, float degrees, int16_t code = 1) {
  const float t = degrees * kPi / 180.0f;
  return polyline({{0, 0}, {a, 0}, {a + b * std::cos(t), b * std::sin(t)}}, code);
}

TEST(RefitArcs, HalfCircleOfSegmentsBecomesOneArc) {
  std::vector<zcoord_tag> p;
  for (int k = 0; k <= 18; ++k) {
    const float a = kPi - kPi * k / 18.0f;  // over the top, clockwise
    p.push_back({20.0f * std::cos(a), 20.0f * std::sin(a)});
  }
  zitem* chain = polyline(p);
  refitarcs(chain, 0.15f, 15.0f);
  ASSERT_EQ(countlist(chain), 1);
  const zgeomline& g = asline(chain)->geom;
  EXPECT_NEAR(g.radius, 20.0f, 1e-3);
  EXPECT_NEAR(std::fabs(g.sweep), kPi, 1e-4);
  EXPECT_NEAR(g.length, 20.0f * kPi, 1e-2);
  idelitemlist_impl(&chain);
  // Too fine a deviation: the segments' middles lie 0.076 inside.
  chain = polyline(p);
  refitarcs(chain, 0.05f, 15.0f);
  EXPECT_EQ(countlist(chain), 18);
  idelitemlist_impl(&chain);
}

TEST(RefitArcs, WhatStartsARun) {
  struct Case {
    float a, b, degrees;
    int16_t code;
    int left;
  };
  const std::vector<Case> cases = {
      {10, 10, 90, 1, 2},      // a rectangle's corner
      {10, 10, 30, 1, 1},      // cosine 0.866 is enough for cuts
      {10, 10, 30, 2, 2},      // but not for creases
      {1.0f, 1.004f, 10, 1, 1},
      {1.0f, 1.006f, 10, 1, 2},
      {20, 20, 10, 1, 2},      // longer than the largest segment
  };
  for (const Case& k : cases) {
    zitem* chain = bend(k.a, k.b, k.degrees, k.code);
    refitarcs(chain, 5.0f, 15.0f);
    EXPECT_EQ(countlist(chain), k.left) << k.a << ' ' << k.b << ' ' << k.degrees << ' ' << k.code;
    idelitemlist_impl(&chain);
  }
  // An arc never starts a run.
  zitem* chain = bend(10, 10, 10);
  asline(chain)->geom.radius = 100.0f;
  refitarcs(chain, 5.0f, 15.0f);
  EXPECT_EQ(countlist(chain), 2);
  idelitemlist_impl(&chain);
}

TEST(RefitArcs, ClosedRunIsAWholeCircle) {
  std::vector<zcoord_tag> p;
  for (int k = 0; k <= 24; ++k) {
    const float a = 2.0f * kPi * k / 24.0f;
    p.push_back({10.0f * std::cos(a), 10.0f * std::sin(a)});
  }
  p.back() = p.front();
  zitem* chain = polyline(p);
  refitarcs(chain, 0.15f, 15.0f);
  ASSERT_EQ(countlist(chain), 1);
  EXPECT_NEAR(asline(chain)->geom.sweep, 6.2831855f, 1e-5);
  EXPECT_NEAR(asline(chain)->geom.radius, 10.0f, 1e-2);
  idelitemlist_impl(&chain);
}

class StrayCuts : public ::testing::Test {
 protected:
  void TearDown() override {
    for (zitem* c : cuts_) idelitemlist_impl(&c);
    for (zitem* c : creases_) idelitemlist_impl(&c);
  }
  zitem* cut(float x0, float y0, float x1, float y1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = 1;
    cuts_.push_back(l);
    return l;
  }
  void crease(float x0, float y0, float x1, float y1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = 2;
    creases_.push_back(l);
  }
  bool kept(const zitem* c) const {
    for (const zitem* x : cuts_)
      if (x == c) return true;
    return false;
  }
  std::vector<zitem*> cuts_, creases_;
};

TEST_F(StrayCuts, CutsOverCreasesWithFreeEndsGo) {
  crease(0, 0, 100, 0);
  zitem* over = cut(20, 0.1f, 80, 0.1f);          // over it, both ends free
  zitem* across = cut(50, -0.1f, 50, 0.1f);       // at right angles
  zitem* beside = cut(20, 5, 80, 5);              // farther than 0.2
  dropcutsoncreases(&cuts_, creases_);
  EXPECT_FALSE(kept(over));
  EXPECT_TRUE(kept(across));
  EXPECT_TRUE(kept(beside));
}

TEST_F(StrayCuts, ACutOnTheCreaseIsJudgedByItsEnd) {
  crease(0, 0, 100, 0);
  zitem* endtouch = cut(10, 0, 40, 0);
  cut(40, 0, 40, 50);                              // touches its end
  zitem* starttouch = cut(60, 0, 90, 0);
  cut(60, 0, 60, 50);                              // touches only its start
  dropcutsoncreases(&cuts_, creases_);
  EXPECT_TRUE(kept(endtouch));
  EXPECT_FALSE(kept(starttouch));
}

TEST_F(StrayCuts, PiecesGoOneAfterTheOther) {
  crease(0, 0, 100, 0);
  cut(10, 0, 20, 0);
  cut(20, 0, 30, 0);
  dropcutsoncreases(&cuts_, creases_);
  EXPECT_TRUE(cuts_.empty());
}

}  // namespace

namespace {

class LongItems : public ::testing::Test {
 protected:
  void SetUp() override {
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    design_ = newfolddesign();
    face_ = newfoldface();
    design_->facelist = face_;
  }
  void TearDown() override {
    design_->facelist = nullptr;
    freefoldface(face_);
    freefolddesign(design_);
    freedoc(flat_);
    std::free(flat_);
    clearmsg();
  }
  // A flat design line and the same line as a cut edge of the face.
  void edge(zitemtree* in, int number, float x0, float y0, float x1, float y1, bool flat = true) {
    if (flat) {
      zlineitem* l = newlinexy(x0, y0, x1, y1);
      l->typecode = 1;
      l->itemnum = static_cast<uint16_t>(number);
      additemnode(flat_, l, in != nullptr ? in : flat_->rootsection, nullptr);
    }
    zlineitem* e = newlinexy(x0, y0, x1, y1);
    e->typecode = 1;
    iappitemlist_impl(e, &face_->outlineitems);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const zitem* l = design_->longitems; l != nullptr; l = l->next) out.push_back(gettextitemstr(l));
    return out;
  }
  zdoc_tag* flat_ = nullptr;
  zfolddesign* design_ = nullptr;
  zfoldface* face_ = nullptr;
  const ztransform_tag identity_{0, 0, 1, 0, 0, 1};
};

TEST_F(LongItems, TheFiveLongestEdgesLongestFirst) {
  // Cut edges of lengths 10, 30, 20, 30, 5, 8 in a row, turning so that no
  // run of them is an arc.
  const float lengths[6] = {10, 30, 20, 30, 5, 8};
  float y = 0;
  for (int k = 0; k < 6; ++k) {
    const float x = k % 2 == 0 ? 0.0f : 100.0f;
    edge(nullptr, 100 * (k + 1), x, y, x, y + lengths[k]);
    y += lengths[k] + 50;
  }
  findlongitems(flat_, identity_, design_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"(,2.00)", "(,4.00)", "(,3.00)", "(,1.00)", "(,6.00)"}));
}

TEST_F(LongItems, ReferencesNameTheSectionPathAndNumber) {
  zitemtree* part = newnamedtreenode("PART1");
  addsectionnode(part, "PART1", 100, flat_->rootsection);
  edge(part, 1234, 0, 0, 50, 0);
  findlongitems(flat_, identity_, design_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"(PART1,12.34)"}));
}

TEST_F(LongItems, ReferencesOfDeepSectionsAreKeptWhole) {
  // Thirty nested sections: a path of 299 characters.
  zitemtree* in = flat_->rootsection;
  std::string path;
  for (int k = 0; k < 30; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "SECTION%02d", k);
    zitemtree* s = newnamedtreenode(name);
    addsectionnode(s, name, 100 + k, in);
    in = s;
    path += (k == 0 ? "" : ":") + std::string(name);
  }
  ASSERT_GT(path.size(), 256u);
  edge(in, 1234, 0, 0, 50, 0);
  findlongitems(flat_, identity_, design_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"(" + path + ",12.34)"}));
}

TEST_F(LongItems, OneItemUnderTwoEdgesGivesOneReferenceAndHalvesDoNotMatch) {
  // A design arc under two kept edges: both lie within reach of it.
  zlineitem* arc = newlinexy(0, 0, 100, 0);
  arc->typecode = 1;
  arc->itemnum = 500;
  arc->geom.radius = 50.0f;
  arc->geom.centrex = 50.0f;
  arc->geom.centrey = 0.0f;
  arc->geom.sweep = -3.14159265f;
  calcitemlength(arc);
  additemnode(flat_, arc, flat_->rootsection, nullptr);
  edge(nullptr, 0, 0, 0, 0, 0.1f, false);
  zlineitem* a = newlinexy(0, 0, 50, 50);
  a->typecode = 1;
  a->geom.radius = 50.0f;
  a->geom.centrex = 50.0f;
  a->geom.centrey = 0.0f;
  a->geom.sweep = -1.5707963f;
  calcitemlength(a);
  zlineitem* b = newlinexy(50, 50, 100, 0);
  b->typecode = 1;
  b->geom = a->geom;
  b->geom.startx = 50;
  b->geom.starty = 50;
  b->geom.endx = 100;
  b->geom.endy = 0;
  idelitemlist_impl(&face_->outlineitems);
  iappitemlist_impl(a, &face_->outlineitems);
  iappitemlist_impl(b, &face_->outlineitems);
  findlongitems(flat_, identity_, design_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"(,5.00)"}));
  // A straight edge over half of a long design line: its middle is far from
  // the line's.
  idelitemlist_impl(&face_->outlineitems);
  edge(nullptr, 700, 200, 0, 400, 0);
  zlineitem* half = newlinexy(200, 0, 300, 0);
  half->typecode = 1;
  idelitemlist_impl(&face_->outlineitems);
  face_->outlineitems = half;
  findlongitems(flat_, identity_, design_);
  EXPECT_TRUE(texts().empty());
}

TEST_F(LongItems, AnItemNearestAnEarlierEdgeIsNotReferencedAgain) {
  // The longer edge lies 0.5 beside the design line (too far to name it)
  // yet has it as its nearest; the shorter edge over it names nothing more.
  edge(nullptr, 100, 0, 0, 50, 0);
  idelitemlist_impl(&face_->outlineitems);
  edge(nullptr, 0, -5, 0.5f, 55, 0.5f, false);
  edge(nullptr, 0, 45, 0, 5, 0, false);
  findlongitems(flat_, identity_, design_);
  EXPECT_TRUE(texts().empty());
  // Alone, the shorter edge names it.
  idelitemlist_impl(&face_->outlineitems);
  edge(nullptr, 0, 45, 0, 5, 0, false);
  findlongitems(flat_, identity_, design_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"(,1.00)"}));
}

TEST_F(LongItems, OverlaysAreNotReferencedAndCurvesAre) {
  // A print overlay holding a cut line over the design's own: only the
  // design's line is named.
  zitemtree* overlay = newnamedtreenode("ART");
  addsectionnode(overlay, "ART", 300, flat_->rootsection);
  overlay->header->classcode = 17;
  zlineitem* art = newlinexy(0, 0, 60, 0);
  art->typecode = 1;
  art->itemnum = 9900;
  additemnode(flat_, art, overlay, nullptr);
  edge(nullptr, 4200, 0, 0, 60, 0);
  // A curved cut edge of the face finds the design's curve.
  zbezieritem* b = nullptr;
  allocitem(reinterpret_cast<zitem**>(&b), ITEM_BEZIER);
  b->typecode = 1;
  b->itemnum = 5100;
  b->p[0] = {60, 0};
  b->p[1] = {80, 20};
  b->p[2] = {80, 40};
  b->p[3] = {60, 60};
  additemnode(flat_, icopyitem_impl(b), flat_->rootsection, nullptr);
  iappitemlist_impl(b, &face_->outlineitems);
  findlongitems(flat_, identity_, design_);
  // The curve is the longer.
  EXPECT_EQ(texts(), (std::vector<std::string>{"(,51.00)", "(,42.00)"}));
}

}  // namespace
