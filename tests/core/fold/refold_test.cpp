// Refold, mates, base faces and their undo, with the solver's services
// given stand-ins.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/fold/baseface.h"
#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/mates.h"
#include "core/fold/refold.h"
#include "core/fold/refoldservices.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/lang/varstore.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

int gprepared = 0;
float gdegrees = 0;
int gsolverresult = 1;

class Refold : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    saved_ = gstandins;
    gstandins = zrefoldstandins{};
    gstandins.solverprepare = [](zdoc_tag*, zfolddesign*) { ++gprepared; };
    gstandins.solverfolddomains = [](zfolddesign*, int) { return 0; };
    gstandins.solverdesignsetup = [](zdoc_tag*, zfolddesign*) {};
    gstandins.computedesignpose = [](zdoc_tag*, zfolddesign*) {};
    gstandins.foldagainstfaces = [](zfold*) { return false; };
    gstandins.attachmate = [](zdoc_tag*, zfoldmate*) { return 0; };
    // The solver turns every fold of the selection's design a little, then
    // reports the result asked for.
    gstandins.setfoldanglesdeg = [](zdoc_tag* doc, int, float degrees, std::vector<zsavedangle>*) {
      gdegrees = degrees;
      for (zselnode3d* n = doc->foldmodel->foldselection; n != nullptr; n = n->next)
        for (zfold* f = n->design->foldlist; f != nullptr; f = f->masterlink) f->angle = 1.0f;
      return gsolverresult;
    };
    gprepared = 0;
    gsolverresult = 1;
    clearbaseundo();
  }
  void TearDown() override {
    clearbaseundo();
    gstandins = saved_;
    FoldDocTest::TearDown();
  }
  // Two squares side by side joined by a fold at x = 10.
  zfolddesign* box(float y = 0) {
    zfolddesign* d = design({foldtest::square(0, y, 10), foldtest::square(10, y, 10)});
    fold(d, d->facelist, d->facelist->next, 10, y, 10, y + 10, kPi);
    return d;
  }
  zfoldmate* mate(zfolddesign* d, zfoldface* face, const char* name, int kind, float x, float y) {
    zfoldmate* m = newfoldmate();
    std::strncpy(m->name, name, sizeof m->name - 1);
    m->kind = static_cast<int16_t>(kind);
    m->face = face;
    m->design = d;
    m->point[0] = x;
    m->point[1] = y;
    zfoldmate** slot = &d->mates;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = m;
    return m;
  }
  zrefoldstandins saved_;
};

TEST_F(Refold, CopiesAreSkippedWithTheMastersOnlyFlag) {
  zfolddesign* master = box();
  zfolddesign* copy = box(20);
  copy->masterp = master;
  refolddesign(doc_, copy, true);
  EXPECT_EQ(gprepared, 0);
  refolddesign(doc_, master, true);
  EXPECT_EQ(gprepared, 1);
  EXPECT_EQ(designarray(state()->designlist, true).size(), 1u);
  EXPECT_EQ(designarray(state()->designlist, false).size(), 2u);
}

TEST_F(Refold, VertexBuffersGoBeforeADesignGivenAsVerticesIsPreparedAndDisplayDataAfterThePose) {
  zfolddesign* d = box();
  zvertexrecord vertices{};
  d->vertexdata = &vertices;
  state()->scene.models.emplace_back();
  d->model = static_cast<int32_t>(state()->scene.models.size());
  static int released = 0;
  released = 0;
  zrenderhold& hold = state()->scene.models.back().render;
  hold.data = &released;
  hold.release = [](void* p) { ++*static_cast<int*>(p); };
  refolddesign(doc_, d, false);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(hold.data, nullptr);
  // A design of faces keeps its buffers through the preparation; the
  // renderer's data of every refolded design go once it is posed.
  d->vertexdata = nullptr;
  hold.data = &released;
  refolddesign(doc_, d, false);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(hold.data, nullptr);
}

TEST_F(Refold, AnAllScoreFaceOfAFlutedBoardLiesOnItsOwnOnlyAwayFromOtherFaces) {
  const struct {
    const char* what;
    const char* flute;
    float otherx;  // where the second face starts
    int16_t want;
  } cases[] = {
      {"alone on a fluted board", "B", 30.0f, 2},
      {"touching another face", "B", 10.0f, 0},
      {"within 0.05 of another face", "B", 10.04f, 0},
      {"without a flute", "", 30.0f, 0},
  };
  for (const auto& c : cases) {
    zitem* scored = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 9);
    zfolddesign* d = design({scored, foldtest::square(c.otherx, 0, 10)});
    std::snprintf(d->flutecode, sizeof d->flutecode, "%s", c.flute);
    d->reals3[1] = 0.2f;
    zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 0, 10, 2.0f);
    f->items = newlinexy(0, 0, 0, 10);
    ashdr(f->items)->typecode = 4;
    refolddesign(doc_, d, false);
    EXPECT_EQ(d->facelist->outlinetype, c.want) << c.what;
    EXPECT_EQ(d->facelist->next->outlinetype, 0) << c.what;
    // A knife fold beside a face that lies on its own is laid flat.
    EXPECT_FLOAT_EQ(f->angle, c.want != 0 ? kPi : 2.0f) << c.what;
    for (const zitem* i = d->facelist->outlineitems; i != nullptr; i = i->next)
      EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 9) << c.what;
  }
}

TEST_F(Refold, ClosureFoldAtZeroWithTheReversedMarkGoesToMinusTenToTheSeventh) {
  zfolddesign* d = box();
  zfold* f = d->foldlist;
  f->angle = 0;
  f->reversedangle = 1;
  EXPECT_FLOAT_EQ(closureangle(f), -1e-7f);
  zfold* folds[4] = {f, nullptr, nullptr, nullptr};
  EXPECT_TRUE(refoldlongest(doc_, d, folds));
  EXPECT_NEAR(gdegrees * 0.01745329f, -1e-7f, 1e-12f);
  EXPECT_EQ(state()->foldselection, nullptr);
}

TEST_F(Refold, TubesOfTheFoldOrderRefoldFromTheirLongestFold) {
  // A ring of four panels: folds of lengths 10, 12, 10 and 12.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10),
                           foldtest::square(30, 0, 10)});
  zfoldface* f[4] = {d->facelist, d->facelist->next, d->facelist->next->next, d->facelist->next->next->next};
  zfold* a = fold(d, f[0], f[1], 10, 0, 10, 10, 1.5f);
  zfold* b = fold(d, f[1], f[2], 20, 0, 20, 12, 1.25f);
  zfold* c = fold(d, f[2], f[3], 30, 0, 30, 10, 1.5f);
  zfold* e = fold(d, f[3], f[0], 40, 0, 40, 12, 1.0f);
  EXPECT_EQ(refoldclosures(doc_), 0);
  zfold* const folds[4] = {a, b, c, e};
  newjoint(d, nullptr, 1, folds, f, 4, 0);
  EXPECT_EQ(refoldclosures(doc_), 1);
  // The first of the longest is driven again to its own angle.
  EXPECT_NEAR(gdegrees * 0.01745329f, 1.25f, 1e-6f);
  EXPECT_EQ(state()->foldselection, nullptr);
  // Other joints are not tubes of one design.
  d->joints->kind = 2;
  EXPECT_EQ(refoldclosures(doc_), 0);
  freejointlist(d);
}

TEST_F(Refold, MatePartnersOnTheOwnDesignWinAndKindsMustDiffer) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  zfoldmate* m = mate(a, a->facelist, "glue", 0, 5, 5);
  zfoldmate* own = mate(a, a->facelist->next, "GLUE", 3, 15, 5);
  // Nearer, but on another design.
  mate(b, b->facelist, "glue", 3, 5, 5);
  EXPECT_EQ(findmatepartner(doc_, m, nullptr), own);
  // The same kind-3 status never pairs, whatever the names.
  zfoldmate* x = mate(b, b->facelist->next, "other", 3, 1, 1);
  zfoldmate* y = mate(b, b->facelist->next, "other", 3, 2, 2);
  EXPECT_EQ(findmatepartner(doc_, x, nullptr), nullptr);
  EXPECT_EQ(findmatepartner(doc_, y, nullptr), nullptr);
}

TEST_F(Refold, MatePartnersMustHaveTheSameShape) {
  // An L of sides 4 and 2 pairs with the same L turned a quarter turn, not
  // with a zigzag of the same item count and length.
  auto chain = [](std::vector<std::pair<float, float>> pts) {
    zitem* head = nullptr;
    for (size_t k = 0; k + 1 < pts.size(); ++k)
      iappitemlist_impl(newlinexy(pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second), &head);
    return head;
  };
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  zfoldmate* m = mate(a, a->facelist, "tab", 0, 5, 5);
  m->shape = chain({{0, 0}, {4, 0}, {4, 2}});
  zfoldmate* zigzag = mate(b, b->facelist, "tab", 3, 5, 5);
  zigzag->shape = chain({{0, 0}, {4, 0}, {3, 1.7320508f}});
  EXPECT_EQ(findmatepartner(doc_, m, nullptr), nullptr);
  zfoldmate* turned = mate(b, b->facelist->next, "tab", 3, 5, 5);
  turned->shape = chain({{10, 10}, {10, 14}, {8, 14}});
  float t[6];
  ASSERT_EQ(findmatepartner(doc_, m, t), turned);
  // The transform carries the first L's corner onto the second's.
  EXPECT_NEAR(t[0] * 4 + t[2] * 0 + t[4], 10.0f, 1e-3f);
  EXPECT_NEAR(t[1] * 4 + t[3] * 0 + t[5], 14.0f, 1e-3f);
}

TEST_F(Refold, MatesOfTwoDesignsWithoutARingJoinWithoutDrivingAFold) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  a->foldlist->angle = 2.0f;
  b->foldlist->angle = 2.5f;
  zfoldmate* m = mate(a, a->facelist, "flap", 0, 5, 5);
  m->fold = a->foldlist;
  zfoldmate* p = mate(b, b->facelist, "flap", 3, 5, 35);
  // Whatever the solver would answer, no loop closes through the pair:
  // the designs are only placed at each other.
  gsolverresult = 2;
  EXPECT_EQ(engagemate(doc_, m, 1, 1, nullptr), 1);
  EXPECT_FLOAT_EQ(a->foldlist->angle, 2.0f);
  EXPECT_FLOAT_EQ(b->foldlist->angle, 2.5f);
  EXPECT_EQ(m->partner, p);
  EXPECT_EQ(p->partner, m);
  EXPECT_TRUE(m->links.empty());
  const zpt3 at = xformflatpt(m->point[0], m->point[1], m->face->facetransform);
  const zpt3 to = xformflatpt(p->point[0], p->point[1], p->face->facetransform);
  EXPECT_NEAR(at.x, to.x, 1e-3f);
  EXPECT_NEAR(at.y, to.y, 1e-3f);
  EXPECT_NEAR(at.z, to.z, 1e-3f);
  EXPECT_EQ(state()->foldselection, nullptr);
}

TEST_F(Refold, MateAllWithoutDesignsSucceedsAndRecordsNothing) {
  EXPECT_EQ(imateall_impl(doc_), 1);
  EXPECT_EQ(state()->undohead, nullptr);
  // A mate without partner fails the whole and records nothing either.
  zfolddesign* a = box();
  mate(a, a->facelist, "lonely", 0, 5, 5);
  EXPECT_EQ(imateall_impl(doc_), 0);
  EXPECT_EQ(state()->undohead, nullptr);
  EXPECT_EQ(state()->undoopen, 0);
}

TEST_F(Refold, MateAllIsOneUndoStepThatPartsThePairsAgain) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  zfoldmate* m = mate(a, a->facelist, "flap", 0, 5, 5);
  mate(b, b->facelist, "flap", 3, 5, 35);
  EXPECT_EQ(imateall_impl(doc_), 1);
  ASSERT_EQ(m->engaged, 1);
  ASSERT_NE(state()->undohead, nullptr);
  EXPECT_EQ(state()->undohead->next, nullptr);
  EXPECT_EQ(state()->undoopen, 0);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(m->engaged, 0);
  EXPECT_EQ(m->partner, nullptr);
}

TEST_F(Refold, MatesUnderARandomlyFailingSolverGetTheirPoseBack) {
  static std::mt19937 rng;
  rng.seed(127);
  gstandins.setfoldanglesdeg = [](zdoc_tag* doc, int, float, std::vector<zsavedangle>*) {
    for (zselnode3d* n = doc->foldmodel->foldselection; n != nullptr; n = n->next)
      for (zfold* f = n->design->foldlist; f != nullptr; f = f->masterlink) f->angle = 0.25f;
    return static_cast<int>(rng() % 2) + 1;
  };
  // Four panels and a glue flap: the flap's mate closes the ring on the
  // first panel, so the solver is asked every time.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10),
                           foldtest::square(30, 0, 10), foldtest::square(40, 0, 10)});
  d->basefacep = d->facelist;
  std::vector<zfoldface*> faces;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) faces.push_back(f);
  for (int k = 1; k < 5; ++k) fold(d, faces[k - 1], faces[k], 10.0f * k, 0, 10.0f * k, 10, kPi);
  const int32_t records = livejoints();
  for (int k = 0; k < 40; ++k) {
    float before[4];
    int i = 0;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink, ++i) {
      before[i] = 2.0f + 0.1f * static_cast<float>(i);
      f->angle = before[i];
    }
    freematelist(&d->mates);
    zfoldmate* m = mate(d, faces[4], "flap", 0, 45, 5);
    zfold* last = d->foldlist;
    while (last->masterlink != nullptr) last = last->masterlink;
    m->fold = last;
    mate(d, faces[0], "flap", 3, 5, 5);
    const int r = engagemate(doc_, m, 1, 1, nullptr);
    ASSERT_TRUE(r == 1 || r == 5) << r;
    if (r == 5) {
      i = 0;
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_FLOAT_EQ(f->angle, before[i++]);
      EXPECT_EQ(m->engaged, 0);
      EXPECT_EQ(livejoints(), records) << "the failed ring's record went back";
    } else {
      EXPECT_EQ(m->links.size(), 1u);
      unmatemate(doc_, m, nullptr);
    }
  }
}

TEST_F(Refold, BaseFaceUndoKeepsTheFirstFaceOfEveryDesign) {
  zfolddesign* d = box();
  d->basefacep = d->facelist;
  savebaseundo(d);
  d->basefacep = d->facelist->next;
  savebaseundo(d);
  savebaseundo(d);
  EXPECT_EQ(baseundocount(), 1);
  // More designs than the old fixed record held are all noted.
  std::vector<zfolddesign*> many;
  for (int k = 0; k < 120; ++k) {
    zfolddesign* e = box(20.0f * (k + 1));
    e->basefacep = e->facelist->next;
    savebaseundo(e);
    many.push_back(e);
  }
  EXPECT_EQ(baseundocount(), 121);
  restorebaseundo(doc_);
  EXPECT_EQ(baseundocount(), 0);
  ASSERT_NE(state()->undohead, nullptr);
  EXPECT_EQ(state()->undoopen, 0);
  ASSERT_EQ(state()->undohead->poses.size(), 121u);
  for (const zundopose& p : state()->undohead->poses) EXPECT_EQ(p.baseface, p.design == d ? 1 : 2);
  // Undoing the step gives the first design its first face back, and redo
  // the face it had when the change was confirmed.
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(d->basefacep, d->facelist);
  EXPECT_EQ(many.front()->basefacep, many.front()->facelist->next);
  EXPECT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(d->basefacep, d->facelist->next);
}

TEST_F(Refold, ZeroAreaFacesMakeBadDesignsOnceAndAtMostFour) {
  std::vector<zfolddesign*> bad;
  for (int k = 0; k < 5; ++k) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {10, 0}, {20, 0}}), foldtest::square(0, 0, 5)});
    bad.push_back(d);
    EXPECT_EQ(checkdegeneratefaces(doc_, d), 1);
    EXPECT_EQ(checkdegeneratefaces(doc_, d), 1);
  }
  EXPECT_EQ(state()->nbaddesigns, 4);
  EXPECT_EQ(getbaddesign(doc_), bad[0]);
  // The first bad design leaves the document: the next one is given.
  zfolddesign** slot = &state()->designlist;
  *slot = bad[0]->next;
  bad[0]->next = nullptr;
  EXPECT_EQ(iGetBadDesign_impl(doc_), bad[1]);
  EXPECT_EQ(state()->nbaddesigns, 3);
  freedesignlist(&bad[0], 0);
}

TEST_F(Refold, ClicksInTheAddDialogChooseAndConfirmRemovesBaseless) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  state()->newdesigns = a;
  // A preview click stores the face; a second click on it takes it back.
  EXPECT_TRUE(isetbaseface_impl(doc_, a, a->facelist, 1, 1, 1, 0, 0));
  EXPECT_EQ(a->basefacep, a->facelist);
  EXPECT_TRUE(isetbaseface_impl(doc_, a, a->facelist, 0, 1, 1, 0, 0));
  EXPECT_EQ(a->basefacep, nullptr);
  // Confirming with b alone chosen removes a.
  EXPECT_TRUE(isetbaseface_impl(doc_, a, b->facelist, 0, 1, 1, 0, 0));
  EXPECT_EQ(b->basefacep, b->facelist);
  EXPECT_TRUE(isetbaseface_impl(doc_, a, b->facelist, 0, 1, 1, 0, 1));
  EXPECT_EQ(state()->designlist, b);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(state()->newdesigns, nullptr);
}

TEST_F(Refold, BaselessDesignsLeaveTheSelectionsWhenTheyAreRemoved) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  state()->newdesigns = a;
  auto select = [](zselnode3d** list, zfolddesign* d, zfold* f) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->fold = f;
    n->next = *list;
    *list = n;
  };
  // The user had both designs and a fold of the one that goes selected.
  select(&state()->designselection, a, nullptr);
  select(&state()->designselection, b, nullptr);
  select(&state()->foldselection, a, a->foldlist);
  EXPECT_TRUE(isetbaseface_impl(doc_, a, b->facelist, 0, 1, 1, 0, 0));
  EXPECT_TRUE(isetbaseface_impl(doc_, a, b->facelist, 0, 1, 1, 0, 1));
  EXPECT_EQ(state()->designlist, b);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(state()->foldselection, nullptr);
  ASSERT_NE(state()->designselection, nullptr);
  EXPECT_EQ(state()->designselection->design, b);
  EXPECT_EQ(state()->designselection->next, nullptr);
  freesellist(&state()->designselection);
}

TEST_F(Refold, ATrialClickMarksTheDesignOnOfferUntilTheChoiceEnds) {
  zfolddesign* a = box();
  // Each way a choice ends, after a trial click (mode 0 in the add dialog,
  // 3 in the change dialog) offered the design.
  const struct {
    int trial;
    const char* ending;
    std::function<void()> end;
  } cases[] = {
      {0, "confirmed from the add dialog", [&] { isetbaseface_impl(doc_, a, a->facelist, 0, 1, 0, 0, 1); }},
      {3, "confirmed from the change dialog", [&] { isetbaseface_impl(doc_, a, a->facelist, 0, 0, 0, 0, 2); }},
      {3, "given up", [&] { iClearUndoBaseFace_impl(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    isetbaseface_impl(doc_, a, a->facelist->next, 0, 0, 0, 0, c.trial);
    EXPECT_EQ(state()->basefacedesign, a);
    EXPECT_EQ(state()->basefacemode, 1);
    c.end();
    EXPECT_EQ(state()->basefacedesign, nullptr);
    EXPECT_EQ(state()->basefacemode, 0);
  }
  // A document that goes while its design is on offer is forgotten: giving
  // up afterwards touches nothing of it.
  isetbaseface_impl(doc_, a, a->facelist, 0, 0, 0, 0, 3);
  forgetbasefacechoice(doc_);
  iClearUndoBaseFace_impl();
  EXPECT_EQ(state()->basefacedesign, a);
}

TEST_F(Refold, AConfirmedBaseFacePlacesTheCameraAndANewDesignStandsBesideTheOthers) {
  zview_tag view{};
  iinitview_impl(&view);
  view.winwidth = 200;
  view.winheight = 100;
  zview_tag* before = getcurview();
  setcurview(&view);
  zfolddesign* a = box();
  state()->newdesigns = a;
  // A trial click leaves the camera alone.
  EXPECT_TRUE(isetbaseface_impl(doc_, a, a->facelist, 0, 0, 0, 0, 0));
  EXPECT_EQ(view.camera.distance, 0.0f);
  // Confirmed with the select flag: the design has the focus, the view
  // shows it see-through and stands off 1.4 times the scene's diagonal.
  EXPECT_TRUE(isetbaseface_impl(doc_, a, a->facelist, 0, 0, 0, 1, 1));
  EXPECT_EQ(state()->focusdesign, a);
  EXPECT_EQ(state()->focusmode, 2);
  EXPECT_EQ(view.camera.transparency, 1);
  EXPECT_GT(view.camera.distance, 0.0f);
  const float first = view.camera.distance;
  // A second design, drawn where the first stands, is set down beside it
  // and the camera stands off far enough for both.
  zfolddesign* b = box();
  state()->newdesigns = b;
  EXPECT_TRUE(isetbaseface_impl(doc_, b, b->facelist, 0, 0, 0, 0, 1));
  float ea[6], eb[6];
  designextent3d(doc_, a, a, true, nullptr, &ea[0], &ea[1], &ea[2], &ea[3], &ea[4], &ea[5]);
  designextent3d(doc_, b, b, true, nullptr, &eb[0], &eb[1], &eb[2], &eb[3], &eb[4], &eb[5]);
  const bool apartx = eb[0] >= ea[3] - 1e-3f || eb[3] <= ea[0] + 1e-3f;
  const bool aparty = eb[1] >= ea[4] - 1e-3f || eb[4] <= ea[1] + 1e-3f;
  EXPECT_TRUE(apartx || aparty) << "the two designs overlap";
  EXPECT_NEAR(view.camera.distance, designsdiagonal(doc_), 1e-3f);
  EXPECT_GT(view.camera.distance, first);
  setcurview(before);
  freeview(&view);
}

TEST_F(Refold, KeepingTheAnglesOfTheFirstDesignBringsItsViewAndAnimationsBack) {
  // The flat document the design came from, with the view and a frame it
  // was last folded with.
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  newfolddocument(flat, false);
  setcurdoc(flat);
  definevarbyname(flat, "FOLDA.");
  setrealvarbyname(flat, "FOLDA.VANGLE", 45.0f);
  setrealvarbyname(flat, "FOLDA.VELEV", 20.0f);
  definevarbyname(flat, "ANIM.");
  definevarbyname(flat, "ANIM.R1.");
  setrealvarbyname(flat, "ANIM.R1.TIME", 2.0f);
  settextvarbyname(flat, "ANIM.R1.F1$", "1 1 1.0");
  setcurdoc(doc_);
  clearmsg();
  zview_tag view{};
  iinitview_impl(&view);
  zview_tag* before = getcurview();
  setcurview(&view);
  zfolddesign* a = box();
  state()->sourcedocument = flat;
  // Without the flag the view and the animations stay as they are.
  state()->newdesigns = a;
  EXPECT_TRUE(isetbaseface_impl(doc_, a, a->facelist, 0, 0, 0, 0, 0));
  EXPECT_EQ(view.camera.azimuth, 0.0f);
  EXPECT_EQ(state()->animlist, nullptr);
  state()->newdesigns = a;
  EXPECT_TRUE(isetbaseface_impl(doc_, a, a->facelist, 0, 1, 0, 0, 1));
  EXPECT_NEAR(view.camera.azimuth, 45.0f * 0.01745329f, 1e-5f);
  EXPECT_NEAR(view.camera.elevation, 20.0f * 0.01745329f, 1e-5f);
  ASSERT_NE(state()->animlist, nullptr);
  EXPECT_NE(state()->animlist->ahead, nullptr);
  state()->sourcedocument = nullptr;
  setcurview(before);
  freeview(&view);
  freedoc(flat);
  std::free(flat);
  clearmsg();
}

TEST_F(Refold, ThePiecesOfATornDesignStandOnTheFaceMatchingTheChosenOne) {
  zfolddesign* intact = box();
  // A piece of its tear group whose second face lies on the intact design's
  // second face, and a piece of another group.
  zfolddesign* piece = design({foldtest::square(20, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* stranger = design({foldtest::square(20, 0, 10), foldtest::square(10, 0, 10)});
  // A piece with no face at the chosen place stands on its far end from it.
  zfolddesign* away = design({foldtest::square(50, 0, 10), foldtest::square(60, 0, 10)});
  intact->teargroup = piece->teargroup = away->teargroup = 1;
  stranger->teargroup = 2;
  piece->tearpart = stranger->tearpart = 1;
  away->tearpart = 2;
  state()->newdesigns = intact;
  isetbaseface_impl(doc_, intact, intact->facelist->next, 0, 1, 0, 0, 0);
  EXPECT_EQ(piece->basefacep, piece->facelist->next);
  EXPECT_EQ(piece->baseface, 2);
  EXPECT_EQ(away->basefacep, away->facelist);
  EXPECT_EQ(away->baseface, 1);
  EXPECT_EQ(stranger->basefacep, nullptr);
  // A click that chooses no face takes the pieces' base faces away.
  isetbaseface_impl(doc_, intact, nullptr, 0, 1, 0, 0, 0);
  EXPECT_EQ(piece->basefacep, nullptr);
  EXPECT_EQ(away->basefacep, nullptr);
  EXPECT_EQ(away->baseface, 0);
}

TEST_F(Refold, ConfirmingWithoutAnyBaseFaceEmptiesTheListAndFails) {
  zfolddesign* a = box();
  box(30);
  state()->newdesigns = a;
  EXPECT_FALSE(isetbaseface_impl(doc_, a, nullptr, 0, 1, 1, 0, 1));
  EXPECT_EQ(state()->newdesigns, nullptr);
  EXPECT_EQ(state()->designlist, nullptr);
}

}  // namespace

namespace {

int grecomputed = 0;

TEST_F(Refold, CopiesShowingOtherAnglesAreRecomputed) {
  gstandins.solverrecompute = [](zdoc_tag*, zfolddesign*) { ++grecomputed; };
  zfolddesign* master = box();
  zfolddesign* copy = box(20);
  copy->masterp = master;
  zfoldface* face = copy->facelist;
  zfacenode* node = newfacenode();
  node->inpool = 0;
  node->refs = 1;
  zfacemesh* mesh = newfacemesh();
  mesh->inpool = 0;
  mesh->nborderfolds = 1;
  mesh->borderfolds = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
  node->mesh = mesh;
  node->angles = static_cast<float*>(std::calloc(1, sizeof(float)));
  node->nangles = 1;
  node->angles[0] = copy->foldlist->angle;
  face->curnode = node;
  grecomputed = 0;
  EXPECT_EQ(recheckcopies(doc_, state()->designlist, master), 0);
  EXPECT_EQ(face->curnode, node);
  // Within 1e-5 counts as the same angle; more does not.
  node->angles[0] += 5e-6f;
  EXPECT_EQ(recheckcopies(doc_, state()->designlist, master), 0);
  node->angles[0] += 1e-4f;
  copy->foldlist->bend = newbend();
  EXPECT_EQ(recheckcopies(doc_, state()->designlist, master), 1);
  EXPECT_EQ(copy->foldlist->bend->changed, 1);
  EXPECT_EQ(grecomputed, 1);
  EXPECT_EQ(face->changed, 1);
  EXPECT_EQ(copy->facelist->next->changed, 1);
  EXPECT_EQ(face->curnode, nullptr);
  freefacemesh(mesh);
}

}  // namespace

namespace {

TEST_F(Refold, NoMateFoldBesideAParallelFoldOfThePartnerFace) {
  zfolddesign* a = box();
  zfolddesign* b = box(30);
  zfoldmate* m = mate(a, a->facelist, "flap", 0, 5, 5);
  zfoldmate* p = mate(b, b->facelist, "flap", 3, 5, 35);
  m->fold = a->foldlist;
  m->fold->refpoint[0] = 10, m->fold->refpoint[1] = 5;
  b->foldlist->refpoint[0] = 10, b->foldlist->refpoint[1] = 35;
  m->partner = p;
  p->partner = m;
  // Carried 30 up, a's fold lies on b's fold, which runs the same way.
  const float up[6] = {1, 0, 0, 1, 0, 30};
  for (int k = 0; k < 6; ++k) m->transform[k] = up[k];
  EXPECT_EQ(makematefold(m), nullptr);
  // A long fold passes the point with both its ends and its middle far away.
  zfold* longfold = b->foldlist;
  const float keep[2][2] = {{longfold->start[0], longfold->start[1]}, {longfold->end[0], longfold->end[1]}};
  longfold->start[1] = 20, longfold->end[1] = 50;
  longfold->refpoint[1] = 60;
  EXPECT_EQ(makematefold(m), nullptr);
  longfold->start[1] = keep[0][1], longfold->end[1] = keep[1][1];
  longfold->refpoint[1] = 35;
  // Turned a quarter, it crosses b's fold and is made on b's face; a curved
  // fold line goes over with its arc's centre.
  const float turned[6] = {0, 1, -1, 0, 45, 25};
  for (int k = 0; k < 6; ++k) m->transform[k] = turned[k];
  idelitemlist_impl(&m->fold->items);
  zlineitem* arc = newlinexy(10, 0, 10, 10);
  arc->geom.radius = 5;
  arc->geom.centrex = 10;
  arc->geom.centrey = 5;
  arc->geom.sweep = 3.14159265f;
  calcitemlength(arc);
  m->fold->items = arc;
  zfold* made = makematefold(m);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->sourcefold, m->fold);
  EXPECT_EQ(made->firstface, p->face);
  EXPECT_EQ(b->matefolds, made);
  ASSERT_NE(made->items, nullptr);
  const zgeomline& g = asline(made->items)->geom;
  EXPECT_NEAR(g.centrex, 40, 1e-4);
  EXPECT_NEAR(g.centrey, 35, 1e-4);
  EXPECT_NEAR(g.radius, 5, 1e-4);
  EXPECT_NEAR(made->start[0], 45, 1e-4);
  EXPECT_NEAR(made->start[1], 35, 1e-4);
  EXPECT_NEAR(made->end[0], 35, 1e-4);
  EXPECT_NEAR(made->end[1], 35, 1e-4);
  // Asked again, the same mate fold is given.
  EXPECT_EQ(makematefold(m), made);
}

}  // namespace

namespace {

TEST_F(Refold, BendJointsKeepTheirFirstFoldAtTwiceTheTurn) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  zfold* f0 = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi / 2);
  zfold* f1 = fold(d, d->facelist->next, d->facelist->next->next, 20, 0, 20, 10, kPi);
  zfold* f2 = fold(d, d->facelist, d->facelist->next->next, 0, 0, 0, 10, kPi);
  zfoldjoint* j = new zfoldjoint;
  j->kind = 5;
  j->nfolds = 3;
  j->folds[0] = f0, j->folds[1] = f1, j->folds[2] = f2;
  d->joints = j;
  setentryangles(j, f0);
  EXPECT_FLOAT_EQ(f1->angle, 3 * kPi / 4);
  EXPECT_FLOAT_EQ(f2->angle, 3 * kPi / 4);
  f1->angle = 7 * kPi / 8;
  setentryangles(j, f1);
  EXPECT_NEAR(f0->angle, 3 * kPi / 4, 1e-6);
  EXPECT_FLOAT_EQ(f2->angle, 7 * kPi / 8);
  // Saved angles go back through the joint.
  const float saved[1] = {kPi / 2};
  zfold* folds[1] = {f0};
  zfolddesign* designs[1] = {d};
  restoreentryangles(designs, 1, saved, folds, 1);
  EXPECT_FLOAT_EQ(f0->angle, kPi / 2);
  EXPECT_FLOAT_EQ(f1->angle, 3 * kPi / 4);
  d->joints = nullptr;
  delete j;
  // Lists.
  int items[3] = {1, 2, 3};
  void* list[2];
  int n = 0;
  EXPECT_FALSE(addunique(&items[0], list, &n, 2));
  EXPECT_TRUE(addunique(&items[0], list, &n, 2));
  EXPECT_FALSE(addunique(&items[1], list, &n, 2));
  EXPECT_EQ(n, 2);
  zfolddesign* other = box(40);
  zfolddesign* array[2] = {other, d};
  zfolddesign* saveddnext = d->next;
  d->next = nullptr;
  EXPECT_EQ(dropdesignsfrom(d, array, 2), 1);
  EXPECT_EQ(array[0], other);
  d->next = saveddnext;
}

}  // namespace

namespace {

TEST_F(Refold, ACopyGivenTheMastersNewFoldsLeavesNothingNamingItsOldOnes) {
  // The master has two folds, its copy still the one it was made with.
  zfolddesign* master =
      design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  fold(master, master->facelist, master->facelist->next, 10, 0, 10, 10, kPi);
  fold(master, master->facelist->next, master->facelist->next->next, 20, 0, 20, 10, kPi);
  zfolddesign* copy = box(20);
  copy->masterp = master;
  zfold* old = copy->foldlist;
  zselnode3d* n = newselnode();
  n->design = copy;
  n->fold = old;
  state()->foldselection = n;
  z3dundostep undo;
  undo.angles = {{copy, old, 1.0f, 0, 0}, {master, master->foldlist, 2.0f, 0, 0}};
  state()->undohead = &undo;
  state()->changeundo = newchange();
  addfoldchange(state()->changeundo, copy, old, 1.0f, 0, 0);

  refolddesign(doc_, master, false);
  ASSERT_EQ(copy->nfolds, 2);
  // The freed records back to the heap: a reference left behind is read
  // from freed memory below.
  freepools3d();
  for (zselnode3d* g = state()->foldselection; g != nullptr; g = g->next) EXPECT_GE(g->fold->angle, 0.0f);
  EXPECT_EQ(state()->foldselection, nullptr);
  ASSERT_EQ(undo.angles.size(), 1u);
  EXPECT_EQ(undo.angles[0].fold, master->foldlist);
  EXPECT_EQ(state()->changeundo->folds, nullptr);
  state()->undohead = nullptr;
}

}  // namespace
