// The solver's link records as the fold model uses them: saved angles that
// a record drives or shares, records copied with their design, and the
// records a mate pair makes when it closes a glued ring, released with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/editservices.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/linkrecords.h"
#include "core/fold/mates.h"
#include "core/fold/refoldservices.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

int jointcount(const zfolddesign* d) {
  int n = 0;
  for (const zfoldjoint* j = d->joints; j != nullptr; j = j->next) ++n;
  return n;
}

class LinkRecords : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    live_ = livejoints();
  }
  void TearDown() override {
    FoldDocTest::TearDown();
    // Every record made went back with its design.
    EXPECT_EQ(livejoints(), live_);
  }
  // A row of squares of side 10, joined left to right by folds at x = 10,
  // 20, ...; each fold's reference point halfway up.
  zfolddesign* row(int faces, float y = 0) {
    std::initializer_list<zitem*> none{};
    zfolddesign* d = design(none);
    zfoldface** slot = &d->facelist;
    for (int k = 0; k < faces; ++k) {
      zfoldface* f = newfoldface();
      f->outlineitems = foldtest::square(10.0f * k, y, 10);
      *slot = f;
      slot = &f->next;
    }
    zfoldface* a = d->facelist;
    for (int k = 1; k < faces; ++k, a = a->next) {
      zfold* f = fold(d, a, a->next, 10.0f * k, y, 10.0f * k, y + 10, kPi);
      f->refpoint[0] = 10.0f * k;
      f->refpoint[1] = y + 5;
    }
    countfoldsfaces(d);
    return d;
  }
  static zfold* nth(zfolddesign* d, int k) {
    zfold* f = d->foldlist;
    while (k-- > 0 && f != nullptr) f = f->masterlink;
    return f;
  }
  static zfoldface* face(zfolddesign* d, int k) {
    zfoldface* f = d->facelist;
    while (k-- > 0 && f != nullptr) f = f->next;
    return f;
  }
  static zfoldjoint* joint(zfolddesign* d, zfolddesign* owner, int kind, std::vector<zfold*> folds,
                           std::vector<zfoldface*> faces) {
    zfoldjoint* j = newjoint(d, owner, kind, folds.data(), faces.data(), static_cast<int>(folds.size()), 0);
    j->nfaces = static_cast<int32_t>(faces.size());
    return j;
  }
  int32_t live_ = 0;
};

TEST_F(LinkRecords, SavedAnglesSkipDrivenFoldsAndGiveSharedOnesTheirAngle) {
  zfolddesign* d = row(6);
  zfold *a = nth(d, 0), *b = nth(d, 1), *c = nth(d, 2), *e = nth(d, 3), *free = nth(d, 4);
  // a drives b; c and e share one angle.
  joint(d, nullptr, 4, {a, b}, {face(d, 0), face(d, 1)});
  joint(d, nullptr, 3, {c, e}, {face(d, 2), face(d, 3)});
  applysavedangles(doc_, {{b, d, 1, 1.0f}, {a, d, 1, 1.25f}, {c, d, 1, 2.0f}, {free, d, 0, 0.5f}});
  EXPECT_FLOAT_EQ(b->angle, kPi) << "held by a joint of two folds";
  EXPECT_FLOAT_EQ(a->angle, kPi);
  EXPECT_FLOAT_EQ(free->angle, kPi) << "not active";
  EXPECT_FLOAT_EQ(c->angle, 2.0f);
  EXPECT_FLOAT_EQ(e->angle, 2.0f);
  EXPECT_EQ(face(d, 4)->changed, 1) << "the shared fold's faces are marked";
  EXPECT_EQ(face(d, 0)->changed, 0);
  // A fold no record holds simply takes its angle.
  applysavedangles(doc_, {{free, d, 1, 1.5f}});
  EXPECT_FLOAT_EQ(free->angle, 1.5f);
  EXPECT_EQ(drivinglink(d, b), d->joints);
  EXPECT_EQ(drivinglink(d, c), nullptr);
}

TEST_F(LinkRecords, ACopyGetsItsOwnRecordsAndLeavesOthersDesignsRecords) {
  zfolddesign* s = row(4);
  zfolddesign* other = row(2, 40);
  joint(s, nullptr, 1, {nth(s, 0), nth(s, 1), nth(s, 2), nth(s, 0)},
        {face(s, 0), face(s, 1), face(s, 2), face(s, 3)});
  zfoldjoint* self = joint(s, s, 2, {nth(s, 2), nth(s, 1)}, {face(s, 1), face(s, 2)});
  self->vertex[0] = 7;
  // Owned by another design, and one naming another design's face.
  joint(s, other, 2, {nth(s, 0), nth(s, 1)}, {face(s, 0), face(s, 1)});
  joint(s, nullptr, 3, {nth(s, 0), nth(s, 2)}, {face(s, 0), face(other, 1)});
  zfolddesign* t = copydesignrecord(doc_, s, false);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(jointcount(t), 2);
  const zfoldjoint* j = t->joints;
  EXPECT_EQ(j->kind, 1);
  EXPECT_EQ(j->partner, nullptr);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(j->faces[k], face(t, k));
    EXPECT_EQ(j->folds[k], nth(t, k == 3 ? 0 : k)) << k;
  }
  j = j->next;
  EXPECT_EQ(j->partner, t) << "the owner follows the copy";
  EXPECT_EQ(j->folds[0], nth(t, 2));
  EXPECT_FLOAT_EQ(j->vertex[0], 7);
  // Copying again replaces the copy's own records rather than adding.
  copybenddata(s, t);
  EXPECT_EQ(jointcount(t), 2);
  appenddesign(state(), t);
}

class MateRing : public LinkRecords {
 protected:
  void SetUp() override {
    LinkRecords::SetUp();
    saved_ = gstandins;
    gstandins = zrefoldstandins{};
    gstandins.solverprepare = [](zdoc_tag*, zfolddesign*) {};
    gstandins.solverfolddomains = [](zfolddesign*, int) { return 0; };
    gstandins.solverdesignsetup = [](zdoc_tag*, zfolddesign*) {};
    gstandins.computedesignpose = [](zdoc_tag*, zfolddesign*) {};
    gstandins.attachmate = [](zdoc_tag*, zfoldmate*) { return 0; };
    // The solver notes what it was asked, turns the selected fold and
    // answers as the test says.
    gstandins.setfoldanglesdeg = [](zdoc_tag* doc, int, float degrees, std::vector<zsavedangle>* out) {
      gdegrees = degrees;
      gdriven = doc->foldmodel->foldselection != nullptr ? doc->foldmodel->foldselection->fold : nullptr;
      if (gdriven != nullptr) gdriven->angle = 0.25f;
      if (out != nullptr && gdriven != nullptr) out->push_back({gdriven, gdriven->design, 1, 1.5f});
      return gresult;
    };
    gresult = 1;
    gdriven = nullptr;
  }
  void TearDown() override {
    gstandins = saved_;
    LinkRecords::TearDown();
  }
  zfoldmate* mate(zfolddesign* d, zfoldface* f, int kind, float x, float y) {
    zfoldmate* m = newfoldmate();
    std::strncpy(m->name, "glue", sizeof m->name - 1);
    m->kind = static_cast<int16_t>(kind);
    m->face = f;
    m->design = d;
    m->point[0] = x;
    m->point[1] = y;
    zfoldmate** slot = &d->mates;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = m;
    return m;
  }
  // Four panels and a glue flap in a row; the flap's mate (its fold the
  // flap's) meets the first panel's.
  zfolddesign* tube(zfoldmate** flap, zfoldmate** panel) {
    zfolddesign* d = row(5);
    d->basefacep = d->facelist;
    *flap = mate(d, face(d, 4), 0, 45, 5);
    (*flap)->fold = nth(d, 3);
    *panel = mate(d, face(d, 0), 3, 5, 5);
    return d;
  }
  // Two rows of three panels, a's first panel already glued on b's last (a
  // fold on one side); m on a's last panel and p on b's first close a ring
  // of four folds when they are glued.
  struct Glued {
    zfolddesign *a, *b;
    zfoldmate *g, *q, *m, *p;
  };
  Glued gluedrows() {
    Glued r{};
    r.a = row(3);
    r.b = row(3, 40);
    r.g = mate(r.a, face(r.a, 0), 0, 5, 5);
    r.q = mate(r.b, face(r.b, 2), 3, 25, 45);
    std::strncpy(r.g->name, "other", sizeof r.g->name - 1);
    std::strncpy(r.q->name, "other", sizeof r.q->name - 1);
    r.g->fold = nth(r.a, 0);
    r.g->partner = r.q, r.q->partner = r.g;
    r.g->partnerdesign = r.b, r.q->partnerdesign = r.a;
    r.g->engaged = r.q->engaged = 1;
    r.m = mate(r.a, face(r.a, 2), 0, 25, 5);
    r.m->fold = nth(r.a, 1);
    r.p = mate(r.b, face(r.b, 0), 3, 5, 45);
    return r;
  }
  zrefoldstandins saved_;
  static inline float gdegrees = 0;
  static inline zfold* gdriven = nullptr;
  static inline int gresult = 1;
};

TEST_F(MateRing, AGluedRingDrivesTheFoldAcrossFromTheFlapAndLetsGoOfItsRecord) {
  zfoldmate *m = nullptr, *p = nullptr;
  zfolddesign* d = tube(&m, &p);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = 2.0f;
  EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), 1);
  EXPECT_EQ(m->partner, p);
  // One ring of four folds through the pair, on the design's list.
  ASSERT_EQ(m->links.size(), 1u);
  zfoldjoint* ring = m->links[0];
  EXPECT_EQ(d->joints, ring);
  EXPECT_EQ(ring->kind, 2);
  EXPECT_EQ(ring->nfolds, 4);
  EXPECT_EQ(ring->partner, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(jointhasfold(ring, nth(d, k))) << k;
  // Across the ring from the flap's fold, a quarter turn; the solver's
  // answer stands.
  EXPECT_EQ(gdriven, nth(d, 1));
  EXPECT_FLOAT_EQ(gdegrees, 90.0f);
  EXPECT_FLOAT_EQ(nth(d, 1)->angle, 1.5f);
  EXPECT_EQ(state()->foldselection, nullptr);
  // Released, the record goes back to its pool.
  EXPECT_TRUE(unmatemate(doc_, m, nullptr));
  EXPECT_EQ(d->joints, nullptr);
  EXPECT_TRUE(m->links.empty());
  EXPECT_EQ(p->partner, nullptr);
  EXPECT_EQ(livejoints(), live_);
}

TEST_F(MateRing, AMissedTargetPutsEveryAngleBackAndFreesTheRing) {
  zfoldmate *m = nullptr, *p = nullptr;
  zfolddesign* d = tube(&m, &p);
  const float before[4] = {2.0f, 2.25f, 2.5f, -1.0f};
  for (int k = 0; k < 4; ++k) nth(d, k)->angle = before[k];
  gresult = 2;
  EXPECT_EQ(engagemate(doc_, m, 1, 0, nullptr), 5);
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(nth(d, k)->angle, before[k]) << k;
  // The fold's own angle is kept when the mode does not ask for a quarter.
  EXPECT_FLOAT_EQ(gdegrees, 2.25f / 0.01745329f);
  EXPECT_EQ(m->engaged, 0);
  EXPECT_EQ(p->engaged, 0);
  EXPECT_EQ(d->joints, nullptr);
  EXPECT_EQ(livejoints(), live_);
}

TEST_F(MateRing, OnlyARingOfFourFoldsIsDriven) {
  // Panels and a flap in a row, the flap glued to the first panel: rings
  // of 3, 4 and 6 folds.
  struct Case {
    int faces;
    int result;
  } cases[] = {{4, 4}, {5, 1}, {7, 4}};
  for (const Case& c : cases) {
    zfolddesign* d = row(c.faces, 20.0f * c.faces);
    zfoldmate* m = mate(d, face(d, c.faces - 1), 0, 10.0f * c.faces - 5, 20.0f * c.faces + 5);
    m->fold = nth(d, c.faces - 2);
    zfoldmate* p = mate(d, face(d, 0), 3, 5, 20.0f * c.faces + 5);
    gdriven = nullptr;
    EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), c.result) << c.faces;
    EXPECT_EQ(gdriven != nullptr, c.result == 1) << c.faces;
    EXPECT_EQ(jointcount(d), c.result == 1 ? 1 : 0) << c.faces;
    unmatemate(doc_, m, nullptr);
    EXPECT_EQ(p->partner, nullptr);
  }
}

TEST_F(MateRing, ARingRunsAcrossAnotherGluedPairIntoTheOtherDesign) {
  const Glued r = gluedrows();
  zfolddesign *a = r.a, *b = r.b;
  zfoldmate *g = r.g, *q = r.q, *m = r.m, *p = r.p;
  EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), 1);
  ASSERT_EQ(m->links.size(), 1u);
  const zfoldjoint* ring = m->links[0];
  EXPECT_EQ(a->joints, ring);
  EXPECT_EQ(ring->partner, b) << "it names the partner's design";
  const zfold* want[4] = {nth(a, 1), nth(a, 0), nth(b, 1), nth(b, 0)};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ring->folds[k], want[k]) << k;
  EXPECT_EQ(gdriven, nth(b, 1)) << "across the ring, on the other design";
  EXPECT_TRUE(unmatemate(doc_, m, nullptr));
  EXPECT_EQ(a->joints, nullptr);
  EXPECT_EQ(p->partner, nullptr);
  EXPECT_EQ(g->partner, q) << "the other pair stays";
}

TEST_F(MateRing, TheRingsGlueGoesWithThePairAndAGonePartnerIsNeverRead) {
  const Glued r = gluedrows();
  zfolddesign *a = r.a, *b = r.b;
  zfoldmate *g = r.g, *m = r.m, *p = r.p;
  ASSERT_EQ(engagemate(doc_, m, 1, 1, nullptr), 1);
  // A glue entry on each side, each on its own design's list: the mate's
  // names the ring's fold on its face, which then acts on the partner's.
  ASSERT_NE(m->glue, nullptr);
  ASSERT_NE(p->glue, nullptr);
  EXPECT_EQ(a->links, m->glue);
  EXPECT_EQ(b->links, p->glue);
  EXPECT_EQ(m->glue->partner, p->glue);
  EXPECT_EQ(m->glue->fold, nth(a, 1));
  EXPECT_EQ(p->glue->fold, nullptr);
  EXPECT_EQ(m->glue->otherdesign, b);
  EXPECT_EQ(p->glue->face, face(b, 0));
  ASSERT_EQ(m->glue->joints.size(), 1u);
  EXPECT_EQ(m->glue->joints[0], m->links[0]);
  // No glue of its own: it joins no glue group.
  formgluegroups(doc_);
  EXPECT_EQ(static_cast<zgluegroup*>(a->gluegroup), nullptr);
  // b goes without its partners being told; its records go back to their
  // pools and are taken again.
  state()->designlist = a;
  a->next = nullptr;
  freedesignlist(&b, 0);
  // The glue left on a no longer names the gone design's entry.
  EXPECT_EQ(m->glue->partner, nullptr);
  EXPECT_EQ(m->glue->otherdesign, nullptr);
  std::vector<zfoldmate*> reused;
  for (int k = 0; k < 4; ++k) {
    reused.push_back(newfoldmate());
    reused.back()->engaged = 7;
  }
  unmatemate(doc_, m, nullptr);
  EXPECT_EQ(m->partner, nullptr);
  EXPECT_EQ(m->engaged, 0);
  EXPECT_EQ(m->glue, nullptr);
  EXPECT_EQ(a->links, nullptr);
  EXPECT_EQ(a->joints, nullptr);
  EXPECT_EQ(g->partner, nullptr) << "the other pair's partner went too";
  for (zfoldmate* r : reused) {
    EXPECT_EQ(r->engaged, 7) << "a gone partner's record is not written";
    freefoldmate(r);
  }
}

TEST_F(MateRing, WithoutARingAPairOnOneDesignIsReleased) {
  zfolddesign* d = row(2);
  zfoldmate* m = mate(d, face(d, 0), 0, 5, 5);
  m->fold = nth(d, 0);
  zfoldmate* p = mate(d, face(d, 1), 3, 15, 5);
  EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), 4);
  EXPECT_EQ(gdriven, nullptr) << "nothing was driven";
  EXPECT_EQ(m->engaged, 0);
  EXPECT_EQ(p->partner, nullptr);
  EXPECT_EQ(d->joints, nullptr);
}

TEST_F(MateRing, AllMatesOfAGoingDesignLetGoAndOnlyTheStayingOnesRefold) {
  zfolddesign* a = row(2);
  zfolddesign* b = row(2, 30);
  zfoldmate* m = mate(a, face(a, 0), 0, 5, 5);
  zfoldmate* p = mate(b, face(b, 0), 3, 5, 35);
  // Two designs without a ring: joined, placed, nothing driven.
  EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), 1);
  EXPECT_EQ(gdriven, nullptr);
  ASSERT_EQ(p->partner, m);
  int refolded = 0;
  static int* counter = nullptr;
  counter = &refolded;
  gstandins.solverprepare = [](zdoc_tag*, zfolddesign*) { ++*counter; };
  zfolddesign* removed = nullptr;
  // b leaves: its record list holds b alone.
  zfolddesign* next = b->next;
  b->next = nullptr;
  removed = b;
  unmateall(doc_, removed, b);
  b->next = next;
  EXPECT_EQ(m->partner, nullptr);
  EXPECT_EQ(p->partner, nullptr);
  EXPECT_EQ(m->engaged, 0);
  EXPECT_EQ(p->engaged, 0);
  EXPECT_EQ(refolded, 1) << "only the design that stays";
}

TEST_F(MateRing, DeletingADesignWithoutUndoReleasesItsPartners) {
  zfolddesign* a = row(2);
  zfolddesign* b = row(2, 30);
  zfoldmate* m = mate(a, face(a, 0), 0, 5, 5);
  zfoldmate* p = mate(b, face(b, 0), 3, 5, 35);
  ASSERT_EQ(engagemate(doc_, m, 1, 1, nullptr), 1);
  ASSERT_EQ(m->partner, p);
  deletedesign(doc_, b, nullptr);
  EXPECT_EQ(m->partner, nullptr);
  EXPECT_EQ(m->engaged, 0);
  EXPECT_EQ(state()->designlist, a);
  EXPECT_EQ(a->next, nullptr);
}

TEST_F(MateRing, RebuildingTheFoldOrderReturnsTheRingsRecords) {
  zfoldmate *m = nullptr, *p = nullptr;
  zfolddesign* d = tube(&m, &p);
  EXPECT_EQ(engagemate(doc_, m, 1, 0, nullptr), 1);
  ASSERT_EQ(jointcount(d), 1);
  nth(d, 2)->savedexcluded = 1;
  rebuildfoldorder(doc_, d);
  EXPECT_TRUE(m->links.empty()) << "the mate keeps no record the list gave back";
  EXPECT_EQ(nth(d, 2)->excluded == 1 || nth(d, 2)->order == 1, true);
  EXPECT_EQ(d->basefacep->reached, 1);
}

TEST_F(MateRing, EveryRecordAMateHoldsGoesWhenThePairIsReleased) {
  zfolddesign* d = row(3);
  zfoldmate* m = mate(d, face(d, 0), 0, 5, 5);
  zfoldmate* p = mate(d, face(d, 2), 3, 25, 5);
  zfoldmate* o = mate(d, face(d, 1), 0, 15, 5);
  m->partner = p, p->partner = m;
  m->engaged = p->engaged = 1;
  m->design = p->design = d;
  // More records than a fixed six slots would hold; another mate shares one.
  for (int k = 0; k < 9; ++k) m->links.push_back(joint(d, nullptr, 2, {nth(d, 0), nth(d, 1)}, {face(d, 0), face(d, 1)}));
  o->links.push_back(m->links[8]);
  zfoldjoint* keep = joint(d, nullptr, 0, {nth(d, 0), nth(d, 1)}, {face(d, 0), face(d, 1)});
  EXPECT_TRUE(unmatemate(doc_, m, nullptr));
  EXPECT_EQ(d->joints, keep) << "only the record no mate held stays";
  EXPECT_EQ(keep->next, nullptr);
  EXPECT_TRUE(o->links.empty());
  EXPECT_EQ(livejoints(), live_ + 1);
}

TEST_F(MateRing, TheSideWhoseFoldRunsNearerItsMarkerMakesTheMateFold) {
  zfolddesign* a = row(2);
  zfolddesign* b = row(2, 30);
  auto line = [](float x, float y0, float y1) {
    zlineitem* l = newlinexy(x, y0, x, y1);
    l->typecode = 2;
    return static_cast<zitem*>(l);
  };
  struct Case {
    float mmarker, pmarker;
    bool mdrives;
  } cases[] = {{3, 9, false}, {9, 3, true}, {8, 8, true}};
  for (const Case& c : cases) {
    freematelist(&a->mates);
    freematelist(&b->mates);
    zfoldmate* m = mate(a, face(a, 0), 0, 5, 5);
    zfoldmate* p = mate(b, face(b, 0), 3, 5, 35);
    m->fold = nth(a, 0);
    p->fold = nth(b, 0);
    if (m->fold->items == nullptr) m->fold->items = line(10, 0, 10);
    if (p->fold->items == nullptr) p->fold->items = line(10, 30, 40);
    m->markers = line(c.mmarker, 0, 10);
    p->markers = line(c.pmarker, 30, 40);
    const float t[6] = {1, 0, 0, 1, 0, 30};
    relinkmate(doc_, m, p, t);
    EXPECT_EQ(m->driving, c.mdrives ? 1 : 0) << c.mmarker;
    EXPECT_EQ(p->driving, c.mdrives ? 0 : 1) << c.mmarker;
    unmatemate(doc_, m, nullptr);
  }
}

TEST_F(MateRing, ARingClosedOnAMasterClosesOnItsCopy) {
  zfoldmate *m = nullptr, *p = nullptr;
  zfolddesign* d = tube(&m, &p);
  // Copies find the master's faces by their sections' places.
  zitemtree sections[5] = {};
  for (int k = 0; k < 5; ++k) {
    sections[k].extent = zsize_tag{10.0f * k, 10.0f * k + 10, 0, 10};
    face(d, k)->outlinesection = &sections[k];
  }
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = 2.0f;
  zfolddesign* c = copydesignrecord(doc_, d, false);
  ASSERT_NE(c, nullptr);
  appenddesign(state(), c);
  ASSERT_NE(c->mates, nullptr);
  EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), 1);
  // The copy's own flap is joined and its ring holds the copy's folds at
  // the master's angles.
  zfoldmate* cm = nearestmate(c, m);
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(cm->engaged, 1);
  EXPECT_EQ(cm->partner, c->mates == cm ? cm->next : c->mates);
  ASSERT_EQ(cm->links.size(), 1u);
  const zfoldjoint* ring = cm->links[0];
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(jointhasfold(ring, nth(c, k))) << k;
    EXPECT_FLOAT_EQ(nth(c, k)->angle, nth(d, k)->angle) << k;
  }
  EXPECT_FLOAT_EQ(nth(c, 1)->angle, 1.5f);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
  for (zfoldface* f = c->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
}

}  // namespace
