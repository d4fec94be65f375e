// Moving folded designs in space, and refreshing a placed design from a
// freshly built one while its pose stays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fold/camera3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/matelabels.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

// The axis has unit length (0.09 + 0.25 + 0.66 = 1) and passes through the origin, so the matrix
// is a pure rotation, and turn(-a) undoes turn(a).
zmatrix3d turn(float angle) {
  const float axis[3] = {0.3f, 0.5f, 0.81240384f};
  const float point[3] = {0, 0, 0};
  return foldrotation3d(axis, point, angle);
}

// Takes the dot product of each pair of rows in m[0] to m[8]: a row with itself must give 1, two
// different rows 0. The shift in m[9] to m[11] is not looked at, so a moved pose passes as well.
void expectorthonormal(const zmatrix3d& t) {
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      float dot = 0;
      for (int i = 0; i < 3; ++i) dot += t.m[a * 3 + i] * t.m[b * 3 + i];
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f);
    }
}

// Builds small designs whose faces have outline sections, because matching and refreshing read a
// face's flat place from its section's extent. The designs hang on the state's design list and the
// sections on sections_; TearDown frees both.
class DesignMoves : public FoldDocTest {
 protected:
  // A face with an outline section over the square.
  zfoldface* placedface(zfolddesign* d, float x, float y, float size, float height = -1) {
    // A height left out makes the face's section a square of the given size.
    if (height < 0) height = size;
    zfoldface* f = newfoldface();
    zitemtree* sec = newnamedtreenode("F");
    for (zitem* it = foldtest::outline({{x, y}, {x + size, y}, {x + size, y + height}, {x, y + height}}); it != nullptr;) {
      // The next item is saved before the link is cut, since each item enters the section on its
      // own and the loop could not go on from a cleared link.
      zitem* next = it->next;
      it->next = nullptr;
      additemnode(doc_, it, sec, nullptr);
      it = next;
    }
    // The list keeps each section once, so it is freed once even when a test lets two faces point
    // at it.
    sections_.push_back(sec);
    f->outlinesection = sec;
    f->outlineitems = foldtest::square(x, y, size);
    // Appending at the tail keeps the faces in the order of the calls. The tests count on this
    // when they take facelist and facelist->next as the first and second panel.
    zfoldface** slot = &d->facelist;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = f;
    return f;
  }
  // Two 10 by 10 panels side by side, joined by a fold along their common edge. With dx = 10 they
  // cover x from 10 to 20 and 20 to 30, and the fold runs from (20, 0) to (20, 10). The fold, its
  // angle and the base face are set before refolding, which places the faces from them.
  zfolddesign* panels(float dx, float angle) {
    zfolddesign* d = design({});
    zfoldface* a = placedface(d, dx, 0, 10);
    zfoldface* b = placedface(d, dx + 10, 0, 10);
    zfold* f = fold(d, a, b, dx + 10, 0, dx + 10, 10, angle);
    // The reference point is the middle of the fold line.
    f->refpoint[0] = dx + 10;
    f->refpoint[1] = 5;
    d->basefacep = a;
    countfoldsfaces(d);
    refolddesignfaces(doc_, d);
    return d;
  }
  // A bend on the design's fold whose strip and the first face's domain
  // table point at one another, as the solver leaves them.
  void addbend(zfolddesign* d) {
    // Expects a design from panels(): it takes the first fold and the first two faces without
    // checking that they exist.
    zfold* f = d->foldlist;
    zfoldface* a = d->facelist;
    f->bend = newbend();
    f->bend->face1 = a;
    f->bend->face2 = a->next;
    f->bend->nstrips = 1;
    makestrippoints(&f->bend->strips[0], 3);
    // The points get x = 10, 11 and 12, so that a copy can be told to hold the values and not just
    // the right number of points.
    for (int i = 0; i < 3; ++i) f->bend->strips[0].points[i].x = 10.0f + i;
    a->facebend = newfacebend();
    zfacebend* t = a->facebend;
    t->ndomains = 1;
    t->domains[0].outline = foldtest::square(0, 0, 10);
    t->domains[0].strip = &f->bend->strips[0];
    t->domains[0].folda = f;
    t->domains[0].nrulings = 1;
    t->domains[0].rulings = new zbendruling[1];
    // The ruling points into the strip's own point array. A copy that took the address over
    // unchanged would still point into the source.
    t->domains[0].rulings[0].a = &f->bend->strips[0].points[1];
    t->nentries = 1;
    t->folds = new zfold*[1]{f};
    t->transforms = new zmatrix3d[1]{f->frame};
    t->bendfold = f;
    // Closes the circle: the domain names the strip and the strip names the domain.
    f->bend->strips[0].domain1 = &t->domains[0];
  }
  // Every pointer of the copy's bends and tables lands in the copy.
  void expectownbends(zfolddesign* s, zfolddesign* t) {
    zfold* f = t->foldlist;
    zfoldface* a = t->facelist;
    ASSERT_NE(f->bend, nullptr);
    ASSERT_NE(a->facebend, nullptr);
    // The bend and its points must lie at other addresses than the source's, while the links
    // between them must lead to t's own faces, fold and domain.
    EXPECT_NE(f->bend, s->foldlist->bend);
    EXPECT_EQ(f->bend->face1, a);
    EXPECT_EQ(f->bend->face2, a->next);
    ASSERT_EQ(f->bend->strips[0].npoints, 3);
    EXPECT_NE(f->bend->strips[0].points, s->foldlist->bend->strips[0].points);
    EXPECT_EQ(f->bend->strips[0].points[2].x, 12.0f);
    EXPECT_EQ(f->bend->strips[0].domain1, &a->facebend->domains[0]);
    const zfolddomain& dom = a->facebend->domains[0];
    EXPECT_EQ(dom.strip, &f->bend->strips[0]);
    EXPECT_EQ(dom.folda, f);
    EXPECT_EQ(dom.rulings[0].a, &f->bend->strips[0].points[1]);
    EXPECT_NE(dom.outline, s->facelist->facebend->domains[0].outline);
    // addbend sets no tree on the domain.
    EXPECT_NE(dom.tree, nullptr);
    EXPECT_EQ(a->facebend->folds[0], f);
    EXPECT_EQ(a->facebend->bendfold, f);
    // addbend gives a table to the first face alone, so the copy's second face has none either.
    EXPECT_EQ(a->next->facebend, nullptr);
  }
  void TearDown() override {
    freedesignlist(&state()->designlist, 0);
    for (zitemtree* s : sections_) ideletetree_impl(&s);
    FoldDocTest::TearDown();
  }
  std::vector<zitemtree*> sections_;
};

TEST_F(DesignMoves, ATurnAndItsInverseLeaveThePose) {
  zfolddesign* d = panels(0, kPi / 3);
  std::vector<zmatrix3d> before;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) before.push_back(f->facetransform);
  // Both turns go through the same point, so the second cancels the first up to rounding, which is
  // why the poses are compared with a tolerance.
  transformdesign(turn(0.7f), d);
  transformdesign(turn(-0.7f), d);
  size_t i = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++i) {
    expectorthonormal(f->facetransform);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(f->facetransform.m[k], before[i].m[k], 1e-5f) << k;
  }
}

// Turning the selection is one undo step that took the designs' poses
// before the turn.
TEST_F(DesignMoves, ATurnOfTheSelectionIsUndone) {
  zfolddesign* d = panels(0, kPi / 3);
  std::vector<zmatrix3d> before;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) before.push_back(f->facetransform);
  zselnode3d* n = newselnode();
  n->design = d;
  state()->designselection = n;
  transformselection(doc_, turn(0.7f));
  // Shows that the turn really moved the design; without this the comparison after the undo would
  // also pass if nothing had happened.
  EXPECT_GT(std::fabs(d->facelist->facetransform.m[0] - before[0].m[0]), 1e-3f);
  ASSERT_NE(state()->undohead, nullptr);
  // One selected design gives one stored pose in the step.
  EXPECT_EQ(state()->undohead->poses.size(), 1u);
  EXPECT_NE(apply3dundo(0), 0);
  size_t i = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++i)
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(f->facetransform.m[k], before[i].m[k], 1e-5f) << k;
  clearmsg();
}

TEST_F(DesignMoves, ShiftsAndFramesTouchOnlyTheirDesigns) {
  zfolddesign* a = panels(0, kPi);
  zfolddesign* b = panels(0, kPi);
  shiftdesigns(doc_, b, 1, 2, 3);
  // Both designs are in the same document, yet the shift given for b leaves a at its place.
  EXPECT_EQ(a->facelist->facetransform.m[9], 0.0f);
  EXPECT_EQ(b->facelist->facetransform.m[11], 3.0f);
  // The fold's frame moves along with the faces: its y takes the 2 of the shift.
  EXPECT_EQ(b->foldlist->frame.m[10], 2.0f);
  // Vertex data moves through its placement only.
  zvertexrecord vertices{};
  b->vertexdata = &vertices;
  const zmatrix3d face = b->facelist->facetransform;
  zmatrix3d move = kIdentity3d;
  move.m[9] = 4;
  transformdesign(move, b);
  EXPECT_EQ(b->transform.m[9], 4.0f);
  EXPECT_EQ(b->facelist->facetransform.m[9], face.m[9]);
  // The record is a local of this test, so the design must let go of it before TearDown frees the
  // designs.
  b->vertexdata = nullptr;
  float origin[2];
  // Without a design both coordinates come back as 1e10.
  foldlinesorigin(nullptr, origin);
  EXPECT_EQ(origin[0], 1e10f);
  EXPECT_EQ(origin[1], 1e10f);
  // Frame entries of the other design stay.
  z3danimation* anim = newanimation(doc_, 0);
  anim->ahead = newchange();
  adddesignchange(anim->ahead, a);
  // The vertex data is gone again, so b's entry starts from the 1 of the shift and not from the 4
  // in b->transform.
  adddesignchange(anim->ahead, b);
  transformdesignframes(doc_, move, b);
  EXPECT_EQ(anim->ahead->designs->placement.m[9], 0.0f);
  EXPECT_EQ(anim->ahead->designs->next->placement.m[9], 5.0f);  // moved by 4 after its own 1
}

TEST_F(DesignMoves, FacesMatchByTheirFlatPlace) {
  zfolddesign* d = design({});
  zfoldface* f = placedface(d, 0, 0, 10);
  // Centres 1.9 apart: the corners and inside points count too.
  zfolddesign* e = design({});
  zfoldface* g = placedface(e, 1.9f, 0, 10);
  // All corners of the two squares are 1.9 apart as well, so the score cannot be lower than that.
  EXPECT_GE(placescore(f, g), 1.9f);
  // Centres 1.9 apart, minimum corners 3 apart.
  zfoldface* wide = placedface(e, 3.0f, 0, 7.8f, 10);
  EXPECT_NEAR(placescore(f, wide), 3.0f, 1e-4f);
  zfoldface* far = placedface(e, 2.5f, 0, 10);
  EXPECT_NEAR(placescore(f, far), 2.5f, 1e-5f);
  // Of the wide face (3) and one 2.5 away by centre, the nearer wins.
  zfolddesign* h = design({});
  // The wide face comes first in the list and has the nearer centre, 1.9 against 2.5, so neither
  // list order nor centres alone would give the expected match.
  placedface(h, 3.0f, 0, 7.8f, 10);
  zfoldface* win = placedface(h, 2.5f, 0, 10);
  EXPECT_EQ(matchitembyplace(f, h->facelist), win);
  EXPECT_EQ(matchitembyplace(f, nullptr), nullptr);
}

TEST_F(DesignMoves, RefreshKeepsThePose) {
  // Unmoved: every transform bit for bit.
  zfolddesign* t = panels(0, kPi / 2);
  // Turned away from where refolding put it, so a refresh that merely folded the design anew would
  // fail the comparison.
  transformdesign(turn(0.4f), t);
  std::vector<zmatrix3d> before;
  for (zfoldface* f = t->facelist; f != nullptr; f = f->next) before.push_back(f->facetransform);
  zfolddesign* s = panels(0, kPi);
  refreshdesignfrom(doc_, s, t);
  size_t i = 0;
  for (zfoldface* f = t->facelist; f != nullptr; f = f->next, ++i)
    for (int k = 0; k < 12; ++k) EXPECT_EQ(f->facetransform.m[k], before[i].m[k]);
  // The angle is the placed design's, not the kPi of the fresh one.
  EXPECT_FLOAT_EQ(t->foldlist->angle, kPi / 2);
  // A refresh replaces the faces, so the base face pointer has to move to the new first face.
  EXPECT_EQ(t->basefacep, t->facelist);
  // The flat design moved by (10, 0): the folded design stays in space.
  auto centre = [](zfolddesign* d, float dx) {
    // Takes the middle of the second face's flat extent into space through that face's transform.
    // The extent comes from the outline section, so the result follows whichever section the face
    // holds.
    const zsize_tag& e = d->facelist->next->outlinesection->extent;
    return xformflatpt((e.xmin + e.xmax) / 2 + dx, (e.ymin + e.ymax) / 2, d->facelist->next->facetransform);
  };
  const zpt3 was = centre(t, 0);
  zfolddesign* moved = panels(10, kPi);
  // The faces' outline sections are the flat design's: they moved with it.
  for (zfoldface *f = t->facelist, *g = moved->facelist; f != nullptr; f = f->next, g = g->next)
    f->outlinesection = g->outlinesection;
  refreshdesignfrom(doc_, moved, t);
  // The flat middle is now (25, 5) where it was (15, 5), and the new transform has to take it to
  // the same point in space.
  const zpt3 now = centre(t, 0);
  EXPECT_NEAR(now.x, was.x, 1e-4f);
  EXPECT_NEAR(now.y, was.y, 1e-4f);
  EXPECT_NEAR(now.z, was.z, 1e-4f);
  // The fold line itself comes from the fresh design: 10 + dx = 20.
  EXPECT_EQ(t->foldlist->start[0], 20.0f);
  EXPECT_FLOAT_EQ(t->foldlist->angle, kPi / 2);
}

TEST_F(DesignMoves, ARefreshKeepsTheBendFacesOfThePlacedDesign) {
  zfolddesign* t = panels(0, kPi / 2);
  zfoldface* bent = t->facelist->next;
  bent->bendshaped = 1;
  bent->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
  const float rec[5] = {0.5f, 1.5f, 2.0f, 2.5f, 3.0f};
  std::memcpy(bent->bendrecord, rec, sizeof rec);
  refreshdesignfrom(doc_, panels(0, kPi), t);
  // The face is fetched again because the refresh replaced the old one. The fresh design has no
  // bend record, so the values can have come only from the placed design.
  zfoldface* now = t->facelist->next;
  ASSERT_NE(now->bendrecord, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(now->bendrecord[i], rec[i]) << i;
  EXPECT_EQ(now->bendshaped, 1);
  // The mark goes to the matching face and does not spread to its neighbour.
  EXPECT_EQ(t->facelist->bendshaped, 0);
}

TEST_F(DesignMoves, ARefreshGivesTheDrawnFacesMeshesAndNodesBack) {
  state()->thickflag = 0;
  zfolddesign* t = panels(0, kPi / 2);
  makeref(doc_, t, t->facelist, 0);
  makeref(doc_, t, t->facelist->next, 0);
  ASSERT_NE(t->facelist->mesh, nullptr);
  ASSERT_NE(t->facelist->next->mesh, nullptr);
  // Counted after both faces are drawn, so the rise by two below is what the refresh gave back.
  const int32_t meshes = facemeshesonfree(), nodes = facenodesonfree();
  zfolddesign* s = panels(0, kPi);
  refreshdesignfrom(doc_, s, t);
  // The replaced faces' meshes and nodes are back; the new faces are drawn
  // again when next shown.
  EXPECT_EQ(facemeshesonfree(), meshes + 2);
  EXPECT_EQ(facenodesonfree(), nodes + 2);
  for (zfoldface* f = t->facelist; f != nullptr; f = f->next) {
    EXPECT_EQ(f->mesh, nullptr);
    EXPECT_EQ(f->curnode, nullptr);
  }
}

TEST_F(DesignMoves, CopiesOwnTheirBends) {
  // Counts are compared with these starting values, so bends alive before the test do not matter.
  const int32_t bends = livebends(), tables = livefacebends();
  zfolddesign* s = panels(0, kPi / 2);
  addbend(s);
  s->foldlist->curveface = s->facelist->next;
  zfolddesign* t = design({});
  copydesignfaces(s, t);
  copydesignfolds(doc_, s, t, true, true, nullptr, nullptr);
  // The plain copy of the fold record no longer shares the bend.
  EXPECT_EQ(t->foldlist->bend, nullptr);
  EXPECT_EQ(t->foldlist->curveface, t->facelist->next);
  copybenddata(s, t);
  expectownbends(s, t);
  EXPECT_EQ(livebends(), bends + 2);
  EXPECT_EQ(livefacebends(), tables + 2);
  // Copying again replaces, never piles up.
  copybenddata(s, t);
  expectownbends(s, t);
  EXPECT_EQ(livebends(), bends + 2);

  // A refresh from a freshly built design with bends: the placed design
  // takes them over as its own and keeps its pose.
  zfolddesign* placed = panels(0, kPi / 3);
  zfolddesign* fresh = panels(0, kPi);
  addbend(fresh);
  refreshdesignfrom(doc_, fresh, placed);
  expectownbends(fresh, placed);
  EXPECT_FLOAT_EQ(placed->foldlist->angle, kPi / 3);
  // One bend each for s, t, fresh and placed: the refresh copied the bend and fresh still has its
  // own.
  EXPECT_EQ(livebends(), bends + 4);
  EXPECT_EQ(livefacebends(), tables + 4);
  // Freed here and not left to TearDown, so that the counts can be checked.
  freedesignlist(&state()->designlist, 0);
  EXPECT_EQ(livebends(), bends);
  EXPECT_EQ(livefacebends(), tables);
}

TEST_F(DesignMoves, MateFoldBendsFollowTheCopy) {
  zfolddesign* s = panels(0, kPi / 2);
  addbend(s);
  zfold* m = newfold();
  m->refpoint[0] = 4;
  m->refpoint[1] = 1;
  m->bend = newbend();
  m->bend->nstrips = 1;
  makestrippoints(&m->bend->strips[0], 2);
  // The mate fold's strip names a domain of the source's first face; this is the link that has to
  // be turned to the copy.
  m->bend->strips[0].domain2 = &s->facelist->facebend->domains[0];
  s->matefolds = m;
  zfolddesign* t = design({});
  copydesignfaces(s, t);
  copydesignfolds(doc_, s, t, true, true, nullptr, nullptr);
  copymatefolds(s, t);
  // A mate fold already at the place is reused, not duplicated.
  copymatefolds(s, t);
  ASSERT_NE(t->matefolds, nullptr);
  // Folds are chained by masterlink, so null here means a single mate fold after two copies.
  EXPECT_EQ(t->matefolds->masterlink, nullptr);
  copybenddata(s, t);
  // Runs after copybenddata, which makes the domain table on t's face that the strip is to point
  // at.
  remapmatefoldbends(s, t);
  ASSERT_NE(t->matefolds->bend, nullptr);
  EXPECT_NE(t->matefolds->bend, m->bend);
  EXPECT_EQ(t->matefolds->bend->strips[0].domain2, &t->facelist->facebend->domains[0]);
}

TEST_F(DesignMoves, CopiedMatesJoinTheirOwnFacesLabels) {
  zfolddesign* s = panels(0, kPi / 2);
  zfoldface* second = s->facelist->next;
  // The slot walks along the next links, so the mates stand in the order 12, 16. The design chains
  // its mates by next, a face chains its labels by facenext.
  zfoldmate** slot = &s->mates;
  for (float x : {12.0f, 16.0f}) {
    zfoldmate* m = newfoldmate();
    m->design = s;
    m->face = second;
    m->point[0] = x;
    m->point[1] = 5;
    addfacematelabel(m, second);
    *slot = m;
    slot = &m->next;
  }
  zfolddesign* t = design({});
  copydesignfaces(s, t);
  copydesignfolds(doc_, s, t, true, true, nullptr, nullptr);
  copydesignmates(s, t);
  zfoldface* copied = t->facelist->next;
  ASSERT_NE(t->mates, nullptr);
  ASSERT_NE(t->mates->next, nullptr);
  EXPECT_EQ(t->mates->face, copied);
  // The copies make the copied face's chain, in order, and leave the
  // source's chain as it was.
  EXPECT_EQ(copied->labels, t->mates);
  EXPECT_EQ(t->mates->facenext, t->mates->next);
  EXPECT_EQ(t->mates->next->facenext, nullptr);
  EXPECT_EQ(second->labels, s->mates);
  EXPECT_EQ(s->mates->facenext, s->mates->next);
  // Freeing the copy's face lets go of its labels, never of the source's.
  zfoldface* keep = copied->next;
  // The face leaves the design's list before it is freed, or TearDown would meet it a second time.
  t->facelist->next = keep;
  freefoldface(copied);
  EXPECT_EQ(t->mates->face, nullptr);
  EXPECT_EQ(t->mates->next->face, nullptr);
  EXPECT_EQ(s->mates->face, second);
  EXPECT_EQ(second->labels, s->mates);
}

TEST_F(DesignMoves, ARefreshMovesItsMatesOntoTheNewFaces) {
  zfolddesign* t = panels(0, kPi / 2);
  zfoldface* old = t->facelist->next;
  zfoldmate* m = newfoldmate();
  m->design = t;
  m->face = old;
  // The point is the middle of the second panel, which covers x from 10 to 20.
  m->point[0] = 15;
  m->point[1] = 5;
  addfacematelabel(m, old);
  t->mates = m;
  zfolddesign* s = panels(0, kPi);
  refreshdesignfrom(doc_, s, t);
  zfoldface* now = t->facelist->next;
  // The old face is compared by address only, as the refresh has replaced it. The mate record
  // itself stays the same and changes its face.
  ASSERT_NE(now, old);
  EXPECT_EQ(m->face, now);
  EXPECT_EQ(now->labels, m);
  EXPECT_EQ(m->facenext, nullptr);
}

}  // namespace
