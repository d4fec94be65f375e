// The solver's steps that the refold, the mates and the base face run, with
// no stand-ins: designs converted from flat drawings fold, refold and take
// angles; mated designs meet at their mates; a bad face's outline closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/fold/baseface.h"
#include "core/fold/convertto3d.h"
#include "core/fold/curvefolds.h"
#include "core/fold/designmoves.h"
#include "core/fold/facebends.h"
#include "core/fold/editservices.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/mates.h"
#include "core/fold/refold.h"
#include "core/fold/refoldservices.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "displayfixture.h"
#include "foldfixture.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = 0.01745329f;

// ---- designs converted from a flat drawing

class ConvertedSolver : public CmdTest {
 protected:
  void TearDown() override {
    if (temp_ != nullptr) {
      setcurdoc(&doc_);
      setcurview(&view_);
      setcur3dstate(nullptr);
      destroydoc(temp_);
      std::free(temp_);
      freeview(&tview_);
    }
    CmdTest::TearDown();
  }
  // A 100 x 50 carton of two panels creased at x = 50, folded in a private
  // 3D document.
  zfolddesign* twopanels() {
    for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
                          "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 TYPE 2"})
      EXPECT_EQ(run(l), "      ") << l;
    iinitview_impl(&tview_);
    temp_ = convertto3d(&doc_, &tview_, 1, 0, &result_);
    if (temp_ == nullptr || temp_->foldmodel == nullptr) return nullptr;
    return temp_->foldmodel->designlist;
  }
  void select(zfolddesign* d, zfold* f) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->fold = f;
    temp_->foldmodel->foldselection = n;
  }
  // The panel the fold turns: the face that is not the base face.
  static zfoldface* turned(zfolddesign* d) {
    return d->foldlist->firstface == d->basefacep ? d->foldlist->secondface : d->foldlist->firstface;
  }
  static zcoord_tag far(const zfoldface* f) {
    // A corner of the panel away from the crease.
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      zcoord_tag p{};
      itemstartpt(i, &p);
      if (std::fabs(p.x - 50) > 40) return p;
    }
    return {0, 0};
  }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
  int result_ = -1;
};

TEST_F(ConvertedSolver, AFoldSetThroughTheSolverRefoldsTheSelectionAndSurvivesARefold) {
  zfolddesign* d = twopanels();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(result_, kTo3dDone);
  ASSERT_NE(d->foldlist, nullptr);
  ASSERT_NE(d->basefacep, nullptr);
  clearmsg();
  // Flat after the conversion: the far corner of the turned panel lies in
  // the plane.
  zfoldface* t = turned(d);
  const zcoord_tag c = far(t);
  EXPECT_NEAR(xformflatpt(c.x, c.y, t->facetransform).z, 0, 1e-3);
  zfold* f = d->foldlist;
  select(d, f);
  std::vector<zsavedangle> reached;
  ASSERT_EQ(setfoldanglesdeg(temp_, 1, 90, &reached), 1);
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_EQ(reached[0].fold, f);
  EXPECT_FLOAT_EQ(reached[0].angle, f->reversedangle != 0 ? -90 * kDegree : 90 * kDegree);
  // The service leaves the folds to the caller.
  EXPECT_FLOAT_EQ(f->angle, kPi);
  applysavedangles(temp_, reached);
  refoldselection(temp_, true);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  // A quarter turn: the far corner stands 50 out of the plane, at the crease.
  const zpt3 up = xformflatpt(c.x, c.y, t->facetransform);
  EXPECT_NEAR(std::fabs(up.z), 50, 1e-2);
  EXPECT_NEAR(up.x, 50, 1e-2);
  // A refold of the design keeps that pose and answers no missing service.
  refolddesign(temp_, d, false);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(temp_->foldmodel->failface, nullptr);
  const zpt3 again = xformflatpt(c.x, c.y, t->facetransform);
  EXPECT_NEAR(again.x, up.x, 1e-3);
  EXPECT_NEAR(again.y, up.y, 1e-3);
  EXPECT_NEAR(again.z, up.z, 1e-3);
  // The panels keep their outlines.
  for (zfoldface* g = d->facelist; g != nullptr; g = g->next)
    EXPECT_NEAR(listlength(g->outlineitems), 200, 0.05) << "a 50 x 50 panel has 200 of outline";
  freesellist(&temp_->foldmodel->foldselection);
}

// The outline item of a face lying along x = 50 from y0 to y1.
zitem* creaseedge(zfoldface* f, float y0, float y1) {
  for (zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    if (std::fabs(a.x - 50) < 1e-3 && std::fabs(b.x - 50) < 1e-3 &&
        std::fabs(std::fmin(a.y, b.y) - y0) < 1e-3 && std::fabs(std::fmax(a.y, b.y) - y1) < 1e-3)
      return i;
  }
  return nullptr;
}

TEST_F(ConvertedSolver, FacesFollowTheirFoldLinesOnceForEveryBuildOfThem) {
  zfolddesign* d = twopanels();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(result_, kTo3dDone);
  for (zfoldface* g = d->facelist; g != nullptr; g = g->next) EXPECT_EQ(g->outlinefitted, 1);
  zfolddesign* c = copydesignrecord(temp_, d, false);
  ASSERT_NE(c, nullptr);
  appenddesign(temp_->foldmodel, c);
  // The crease edges made cuts and the crease drawn with a bend at
  // y = 20: a fitting retypes each edge and splits it there.
  zfold* f = d->foldlist;
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->drawnline, nullptr);
  const zcoord_tag p0{50, 0}, p1{50, 20}, p2{50, 50};
  zlineitem* a = newlineitem(&p0, &p1);
  zlineitem* b = newlineitem(&p1, &p2);
  a->typecode = b->typecode = 2;
  a->next = b;
  f->drawnline = a;
  auto cutcreases = [](zfolddesign* x) {
    for (zfoldface* g = x->facelist; g != nullptr; g = g->next) {
      for (zitem** o : {&g->outlineitems, &g->savedoutline})
        for (zitem* i = *o; i != nullptr; i = i->next) {
          zcoord_tag s{}, e{};
          itemstartpt(i, &s);
          itemendpt(i, &e);
          if (std::fabs(s.x - 50) < 1e-3 && std::fabs(e.x - 50) < 1e-3) ashdr(i)->typecode = 1;
        }
      ASSERT_NE(creaseedge(g, 0, 50), nullptr);
    }
  };
  cutcreases(d);
  cutcreases(c);
  // The same faces prepared for a refold are left as they are.
  solverprepare(temp_, d);
  for (zfoldface* g = d->facelist; g != nullptr; g = g->next) {
    zitem* e = creaseedge(g, 0, 50);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ashdr(e)->typecode, 1);
  }
  // Faces as newly built are fitted; a copy's faces never are, they take
  // their master's.
  for (zfolddesign* x : {d, c})
    for (zfoldface* g = x->facelist; g != nullptr; g = g->next) g->outlinefitted = 0;
  solverprepare(temp_, c);
  for (zfoldface* g = c->facelist; g != nullptr; g = g->next) EXPECT_EQ(g->outlinefitted, 0);
  solverprepare(temp_, d);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  for (zfolddesign* x : {d, c})
    for (zfoldface* g = x->facelist; g != nullptr; g = g->next) {
      if (x == d) { EXPECT_EQ(g->outlinefitted, 1); }
      EXPECT_EQ(creaseedge(g, 0, 50), nullptr);
      for (zitem* e : {creaseedge(g, 0, 20), creaseedge(g, 20, 50)}) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ashdr(e)->typecode, 2);
      }
    }
  // The fitted faces fold as before.
  refolddesign(temp_, d, false);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(temp_->foldmodel->failface, nullptr);
}

// ---- hand-built designs

class SolverSteps : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    saved_ = gstandins;
    gstandins = zrefoldstandins{};
  }
  void TearDown() override {
    gstandins = saved_;
    FoldDocTest::TearDown();
  }
  zfolddesign* box(float y = 0) {
    zfolddesign* d = design({foldtest::square(0, y, 10), foldtest::square(10, y, 10)});
    zfold* f = fold(d, d->facelist, d->facelist->next, 10, y, 10, y + 10, kPi);
    f->mid[0] = 10;
    f->mid[1] = y + 5;
    return d;
  }
  zfoldmate* mate(zfolddesign* d, zfoldface* face, float x, float y) {
    zfoldmate* m = newfoldmate();
    std::strncpy(m->name, "glue", sizeof m->name - 1);
    m->face = face;
    m->design = d;
    m->point[0] = x;
    m->point[1] = y;
    m->next = d->mates;
    d->mates = m;
    return m;
  }
  zrefoldstandins saved_;
};

TEST_F(SolverSteps, FoldsRunningAgainstTheirFacesAreFound) {
  zfolddesign* d = box();
  zfold* f = d->foldlist;
  // Upwards at x = 10 the first face (left square) lies on the left.
  EXPECT_FALSE(foldagainstfaces(f));
  std::swap(f->firstface, f->secondface);
  f->direction[0] = f->direction[1] = 0;
  EXPECT_TRUE(foldagainstfaces(f));
  // The direction is computed again on the way.
  EXPECT_FLOAT_EQ(f->direction[1], 1);
  // The base-face step turns such a fold round, but never a curved one.
  f->foldkind = 2;
  reversefolddirs(d);
  EXPECT_FLOAT_EQ(f->direction[1], 1);
  EXPECT_FLOAT_EQ(f->start[1], 0);
  f->foldkind = 1;
  reversefolddirs(d);
  EXPECT_FLOAT_EQ(f->direction[1], -1);
  EXPECT_FALSE(foldagainstfaces(f));
}

TEST_F(SolverSteps, TheSelectionsAngleComesBackForTheCallerToStore) {
  zfolddesign* d = box();
  zfold* f = d->foldlist;
  zselnode3d* n = newselnode();
  n->design = d;
  n->fold = f;
  state()->foldselection = n;
  struct Case {
    int reversed;
    float degrees;
    float expected;
  } cases[] = {{0, 90, 90 * kDegree}, {1, 90, -90 * kDegree}, {1, 0, -1e-7f}, {0, 0, 0}};
  for (const Case& c : cases) {
    f->reversedangle = static_cast<uint8_t>(c.reversed);
    std::vector<zsavedangle> out{{nullptr, nullptr, 0, 5.0f}};
    ASSERT_EQ(setfoldanglesdeg(doc_, 1, c.degrees, &out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].fold, f);
    EXPECT_EQ(out[0].design, d);
    EXPECT_GT(out[0].active, 0);
    EXPECT_FLOAT_EQ(out[0].angle, c.expected) << c.reversed << " " << c.degrees;
    EXPECT_FLOAT_EQ(f->angle, kPi);
  }
  EXPECT_EQ(setfoldanglesdeg(doc_, 1, std::nanf(""), nullptr), 2);
  freesellist(&state()->foldselection);
}

TEST_F(SolverSteps, AFoldDueForAPoseShowsItsFacesAnewAndTheMarksClearWithTheSelection) {
  zfolddesign* d = box();
  zfold* f = d->foldlist;
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  // Display nodes made for the fold's angle: a fold whose other values were
  // reset under it would take them again as they are.
  displaytest::handmesh(a, {0, 0, 10, 0, 10, 10, 0, 10}, false, {f});
  displaytest::handmesh(b, {10, 0, 20, 0, 20, 10, 10, 10}, false, {f});
  zfacemesh* meshes[2] = {a->mesh, b->mesh};
  computedesignpose(doc_, d);
  EXPECT_NE(a->curnode, nullptr);
  f->posedue = 1;
  computedesignpose(doc_, d);
  EXPECT_EQ(a->curnode, nullptr);
  EXPECT_EQ(b->curnode, nullptr);
  EXPECT_EQ(f->posedue, 0);
  for (zfacemesh* m : meshes) freefacemesh(m);
  a->mesh = b->mesh = nullptr;

  // Only the designs of the fold selection lose their marks.
  zfolddesign* other = box(20);
  for (zfolddesign* e : {d, other}) {
    e->foldlist->posedue = 1;
    for (zfoldface* g = e->facelist; g != nullptr; g = g->next) g->changed = 1;
  }
  zselnode3d* n = newselnode();
  n->design = d;
  n->fold = f;
  state()->foldselection = n;
  clearposemarks(doc_);
  EXPECT_EQ(f->posedue, 0);
  EXPECT_EQ(a->changed, 0);
  EXPECT_EQ(b->changed, 0);
  EXPECT_EQ(other->foldlist->posedue, 1);
  EXPECT_EQ(other->facelist->changed, 1);
  clearposemarks(nullptr);
  freesellist(&state()->foldselection);
}

TEST_F(SolverSteps, AMatedDesignIsBroughtToItsPartnersMate) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  // The first design stands turned a quarter about z and moved.
  zmatrix3d turn = kIdentity3d;
  turn.m[0] = 0, turn.m[1] = 1, turn.m[3] = -1, turn.m[4] = 0;
  turn.m[9] = 7, turn.m[10] = -3, turn.m[11] = 2;
  transformdesign(turn, a);
  // Boards 0.5 thick stand a board apart: below a label on the inside
  // (side 2), above one whose partner's label is; mirrored pairs face each
  // other.
  struct Case {
    bool mirrored;
    float caliper;
    int16_t mside, pside;
    float below;  // -1 the partner stands below the mate's face, 1 above
  } cases[] = {{false, 0, 0, 0, 1},     {true, 0, 0, 0, 1},     {false, 0.5f, 2, 0, -1},
               {false, 0.5f, 0, 2, 1},  {true, 0.5f, 0, 0, 1},  {true, 0.5f, 2, 2, -1}};
  for (const Case& c : cases) {
    a->reals3[1] = b->reals3[1] = c.caliper;
    freematelist(&a->mates);
    freematelist(&b->mates);
    zfoldmate* m = mate(a, a->facelist, 5, 5);
    zfoldmate* p = mate(b, b->facelist, 5, 35);
    m->kind = 3;
    m->side = c.mside;
    p->side = c.pside;
    // Flat: b's square lies 30 higher, mirrored across y = 35 for both
    // mates on the inside.
    const float t[6] = {1, 0, 0, c.mirrored ? -1.0f : 1.0f, 0, c.mirrored ? 40.0f : 30.0f};
    relinkmate(doc_, m, p, t);
    ASSERT_EQ(m->partner, p);
    resolvemate(doc_, m);
    const zmatrix3d& fa = a->facelist->facetransform;
    const float off = c.caliper * c.below;
    for (const zcoord_tag q : {zcoord_tag{5, 5}, zcoord_tag{2, 8}, zcoord_tag{9, 1}}) {
      zpt3 want = xformflatpt(q.x, q.y, fa);
      want = {want.x + off * fa.m[6], want.y + off * fa.m[7], want.z + off * fa.m[8]};
      const float y = c.mirrored ? 40 - q.y : q.y + 30;
      const zpt3 got = xformflatpt(q.x, y, b->facelist->facetransform);
      EXPECT_NEAR(got.x, want.x, 1e-4) << c.mirrored;
      EXPECT_NEAR(got.y, want.y, 1e-4) << c.mirrored;
      EXPECT_NEAR(got.z, want.z, 1e-4) << c.mirrored;
    }
    // The faces' normals agree, or oppose when the pair is mirrored.
    const float nz = a->facelist->facetransform.m[8] * b->facelist->facetransform.m[8];
    EXPECT_NEAR(nz, c.mirrored ? -1 : 1, 1e-5);
    // Once there, resolving again moves nothing.
    const zmatrix3d before = b->facelist->facetransform;
    resolvemate(doc_, m);
    resolvemate(doc_, p);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(b->facelist->facetransform.m[k], before.m[k], 1e-4) << k;
  }
  // A mate joining its own design places nothing.
  freematelist(&a->mates);
  freematelist(&b->mates);
  const zmatrix3d own = a->facelist->next->facetransform;
  zfoldmate* m = mate(a, a->facelist, 5, 5);
  zfoldmate* p = mate(a, a->facelist->next, 15, 5);
  const float t[6] = {1, 0, 0, 1, 10, 0};
  relinkmate(doc_, m, p, t);
  resolvemate(doc_, m);
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(a->facelist->next->facetransform.m[k], own.m[k]);
}

TEST_F(SolverSteps, AGlueFlapMateClosesItsRingThroughTheSolver) {
  // Four panels 10 wide and a glue flap; the flap's mate meets the first
  // panel's, which closes a ring of four folds. The flap must come to lie
  // on the panel, folded the way the driven fold's angle asks, on thin and
  // on thick board.
  struct Case {
    float start;  // every fold's angle before: flat, from either side
    float caliper;
  } cases[] = {{kPi, 0}, {-kPi, 0}, {kPi, 0.5f}};
  for (const Case& c : cases) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10),
                             foldtest::square(30, 0, 10), foldtest::square(40, 0, 10)});
    d->reals3[1] = c.caliper;
    d->basefacep = d->facelist;
    std::vector<zfoldface*> faces;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) faces.push_back(f);
    std::vector<zfold*> folds;
    for (int k = 1; k < 5; ++k) {
      folds.push_back(fold(d, faces[k - 1], faces[k], 10.0f * k, 0, 10.0f * k, 10, c.start));
      setfoldline(folds.back());
    }
    zfoldmate* m = mate(d, faces[4], 45, 5);
    m->fold = folds[3];
    zfoldmate* p = mate(d, faces[0], 5, 5);
    p->kind = 3;
    clearmsg();
    const int r = engagemate(doc_, m, 1, 1, nullptr);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    ASSERT_EQ(r, 1) << c.start << " " << c.caliper;
    EXPECT_EQ(m->partner, p);
    EXPECT_EQ(m->engaged, 1);
    // The ring's record stands on the design, with the glue it closes
    // through; the fold across from the flap's was driven to a quarter
    // turn on its own side and the solver posed the rest.
    ASSERT_EQ(m->links.size(), 1u);
    EXPECT_EQ(d->joints, m->links[0]);
    ASSERT_NE(m->glue, nullptr);
    EXPECT_EQ(m->glue->partner, p->glue);
    // Board thickness leaves the closure a little to turn.
    EXPECT_NEAR(folds[1]->angle, (c.start > 0 ? 90 : -90) * kDegree, c.caliper > 0 ? 5e-3 : 1e-5) << c.start;
    for (zfold* f : folds) EXPECT_LT(std::fabs(f->angle), kPi - 1e-3f) << "every fold of the ring turned";
    // Closed in space: the flap's mate lies on the panel's, a board apart.
    zpt3 a, b, n;
    getfacepoint3d(d, faces[4], m->point, &a, &n);
    getfacepoint3d(d, faces[0], p->point, &b, &n);
    EXPECT_LT(dist3d(a, b), c.caliper + 0.01f) << c.start << " " << c.caliper;
    EXPECT_EQ(state()->foldselection, nullptr);
    EXPECT_TRUE(unmatemate(doc_, m, nullptr));
    EXPECT_EQ(d->joints, nullptr);
    EXPECT_EQ(d->links, nullptr) << "the glue goes with the pair";
    EXPECT_EQ(m->glue, nullptr);
  }
}

TEST_F(SolverSteps, ACurvedFoldsOtherSideWantsThePointsItsFirstSideGot) {
  zfolddesign* d = box();
  zfold* f = d->foldlist;
  f->kind = 1;
  zcurvefoldrec* r = newcurvefoldrec(2, true);
  f->curverecord = r;
  r->sections[0].allocated = 9;
  r->sections[1].wanted = 6;  // not given points yet: what it wants
  EXPECT_EQ(solverfolddomains(d, 2), 1);
  EXPECT_EQ(r->other[0].wanted, 9);
  EXPECT_EQ(r->other[1].wanted, 6);
  EXPECT_EQ(solverfolddomains(d, 2), 0) << "nothing left to change";
  // A fold without another side, or of another kind, is left alone.
  f->kind = 3;
  r->sections[0].allocated = 12;
  EXPECT_EQ(solverfolddomains(d, 2), 0);
  EXPECT_EQ(r->other[0].wanted, 9);
}

TEST_F(SolverSteps, AGroupIsFoldedFromItsFirstDesignUnlessThatOnlyFollows) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  zfolddesign* group[2] = {a, b};
  EXPECT_EQ(leadingdesign(doc_, group, 2), a);
  zvertexrecord* v = reinterpret_cast<zvertexrecord*>(&group);  // only tested for presence
  a->vertexdata = v;
  EXPECT_EQ(leadingdesign(doc_, group, 2), b);
  a->vertexdata = nullptr;
  EXPECT_EQ(leadingdesign(doc_, group, 0), nullptr);
}

TEST_F(SolverSteps, AMateWithoutPartnerOrPlainPartNearbyFailsWithItsCode) {
  zfolddesign* a = box();
  zfoldmate* m = mate(a, a->facelist, 5, 5);
  clearmsg();
  EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), 3);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(imateall_impl(doc_), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(SolverSteps, ABadFacesGappedOutlineIsClosedByTheRepair) {
  // A square of side 10 whose top side stops 1.5 short of the corner.
  zitem* items = nullptr;
  zitem* tail = nullptr;
  const float pts[][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 1.5f, 10}, {0, 10, 0, 0}};
  for (const auto& p : pts) {
    zlineitem* l = newlinexy(p[0], p[1], p[2], p[3]);
    l->typecode = 1;
    appenditemtail(l, &items, &tail);
  }
  zfolddesign* d = design({items});
  zfoldface* f = d->facelist;
  addbaddesign(d, doc_, f, true);
  EXPECT_EQ(iGetBadDesign_impl(doc_), d);
  EXPECT_EQ(d->badface, f);
  // One closed loop of the full square.
  EXPECT_NEAR(listlength(f->outlineitems), 40, 1e-3);
  zcoord_tag s{}, e{};
  chainends(f->outlineitems, &s, &e);
  EXPECT_NEAR(s.x, e.x, 0.005);
  EXPECT_NEAR(s.y, e.y, 0.005);
  EXPECT_TRUE(msgok());
}

}  // namespace
