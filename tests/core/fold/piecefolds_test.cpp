// Folds of tear-away pieces: names made unique across a tear group, saved
// state read back by those names, shared angles of collinear and linked
// folds, geometry from the creases and covered folds removed.
#include "core/fold/piecefolds.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../ws/oldwsfixture.h"
#include "core/fold/foldorder.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

using foldtest::square;

zitem* crease(float x0, float y0, float x1, float y1, int16_t code = 2) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

class PieceFolds : public FoldDocTest {
 protected:
  zfold* named(zfolddesign* d, const char* name, float x0, float y0, float x1, float y1, float angle = kPif) {
    zfold* f = fold(d, nullptr, nullptr, x0, y0, x1, y1, angle);
    f->items = crease(x0, y0, x1, y1);
    f->name = strdup(name);
    setpiecefoldgeometry(f);
    return f;
  }
  zfolddesign* group(int teargroup) {
    zfolddesign* d = design({});
    d->teargroup = static_cast<int16_t>(teargroup);
    return d;
  }
  static constexpr float kPif = 3.14159265f;
};

TEST_F(PieceFolds, CopiesOfOneNameAreNumberedByNearness) {
  zfolddesign* whole = group(1);
  named(whole, "N", 0, 0, 100, 0);
  // Three pieces, their copies 30, 10 and 20 from the whole design's fold.
  zfold* far = named(group(1), "N", 0, 30, 100, 30);
  zfold* nearest = named(group(1), "N", 0, 10, 100, 10);
  zfold* middle = named(group(1), "N", 0, 20, 100, 20);
  // Another group's copy and a single fold of another name are left alone.
  zfold* other = named(group(2), "N", 0, 1, 100, 1);
  zfold* single = named(group(1), "M", 0, 5, 100, 5);
  named(whole, "M", 0, 0, 0, 100);
  namepiecefolds(nullptr, doc_, whole);
  EXPECT_STREQ(nearest->name, "N#1");
  EXPECT_STREQ(middle->name, "N#2");
  EXPECT_STREQ(far->name, "N#3");
  EXPECT_STREQ(other->name, "N");
  EXPECT_STREQ(single->name, "M");
}

TEST_F(PieceFolds, RenamingStartsFromTheBaseAndHasNoLimit) {
  zfolddesign* whole = group(4);
  named(whole, "FOLD#7", 0, 0, 100, 0);
  // Sixty pieces, each with a copy of the already numbered name.
  std::vector<zfold*> copies;
  for (int i = 60; i >= 1; --i) copies.push_back(named(group(4), "FOLD#7", 0, static_cast<float>(i), 100, i));
  namepiecefolds(nullptr, doc_, whole);
  for (size_t i = 0; i < copies.size(); ++i)
    EXPECT_EQ(std::string(copies[i]->name), "FOLD#" + std::to_string(60 - i)) << i;
  // A "#" that begins the name is part of it.
  zfolddesign* w2 = group(5);
  named(w2, "#A", 0, 0, 10, 0);
  zfold* a = named(group(5), "#A", 0, 1, 10, 1);
  zfold* b = named(group(5), "#A", 0, 2, 10, 2);
  namepiecefolds(nullptr, doc_, w2);
  EXPECT_STREQ(a->name, "#A#1");
  EXPECT_STREQ(b->name, "#A#2");
}

TEST_F(PieceFolds, SavedStateIsReadUnderThePiecePrefix) {
  olddoc flat;
  zdoc_tag* source = flat.doc;
  zfolddesign* whole = group(1);
  named(whole, "(S:U:U1:FACE1,1.00)", 0, 0, 100, 0);
  zfolddesign* first = group(1);
  zfold* f1 = named(first, "(S:U:U1:FACE1,1.00)", 0, 0, 100, 0);
  zfolddesign* second = group(1);
  zfold* f2 = named(second, "(S:U:U1:FACE1,1.00)", 0, 0, 100, 0);
  first->invisible = second->invisible = 1;
  // The first piece is design 2 of the group ("FOLDA.D2."): shown, one
  // saved fold at 1.5. The second has no saved folds.
  for (const char* record : {"ANIM.", "FOLDA.", "FOLDA.D2.", "FOLDA.D3."}) definevarbyname(source, record);
  setrealvarbyname(source, "FOLDA.D2.NFOLDS", 1);
  setrealvarbyname(source, "FOLDA.D2.INVIS", 0);
  settextvarbyname(source, "FOLDA.D2.I1$", "(S:U:U1:FACE1,1.00)");
  setrealvarbyname(source, "FOLDA.D2.A1", 1.5f);
  setrealvarbyname(source, "FOLDA.D3.NFOLDS", 0);
  readpiecefoldstate(source, doc_, whole, first);
  readpiecefoldstate(source, doc_, whole, second);
  EXPECT_EQ(first->invisible, 0);
  EXPECT_FLOAT_EQ(f1->angle, 1.5f);
  EXPECT_EQ(second->invisible, 0);  // "INVIS" absent: shown
  EXPECT_FLOAT_EQ(f2->angle, kPif);
  // Without the animation variables the pieces stay off stage.
  deletevarbyname(source, "ANIM.");
  second->invisible = 1;
  readpiecefoldstate(source, doc_, whole, second);
  EXPECT_EQ(second->invisible, 1);
}

TEST_F(PieceFolds, SavedBendsAreReadUnderThePiecePrefix) {
  olddoc flat;
  zdoc_tag* source = flat.doc;
  zfolddesign* whole = group(1);
  named(whole, "K", 10, 0, 10, 10);
  zfolddesign* piece = design({square(0, 0, 10), square(10, 0, 10)});
  piece->teargroup = 1;
  zfold* k = named(piece, "K", 10, 0, 10, 10);
  k->firstface = piece->facelist;
  k->secondface = piece->facelist->next;
  // The piece is design 2 of the group: its saved bend names fold 1, "K".
  for (const char* record : {"FOLDA.", "FOLDA.D2."}) definevarbyname(source, record);
  settextvarbyname(source, "FOLDA.D2.I1$", "K");
  settextvarbyname(source, "FOLDA.D2.BE1$", "1");
  setrealvarbyname(source, "FOLDA.D2.BE1A", 0.5f);
  namepiecefolds(source, doc_, whole);
  EXPECT_EQ(piece->facelist->bendrecord, nullptr);
  EXPECT_NE(piece->facelist->next->bendrecord, nullptr);
}

TEST_F(PieceFolds, CollinearFlatFoldTakesTheFoldedAngle) {
  zfolddesign* d = design({square(0, 0, 10), square(0, 10, 10), square(10, 0, 10), square(10, 10, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  zfoldface* e = c->next;
  // a|c and b|e are joined flat; the folds a-b and c-e run on one line.
  fold(d, a, c, 10, 0, 10, 10, kPif);
  fold(d, b, e, 10, 10, 10, 20, kPif);
  zfold* left = fold(d, a, b, 0, 10, 10, 10, kPif);
  zfold* right = fold(d, c, e, 10, 10, 20, 10, 1.5707964f);
  sharecollinearangles(d);
  EXPECT_FLOAT_EQ(left->angle, 1.5707964f);
  EXPECT_FLOAT_EQ(right->angle, 1.5707964f);
  EXPECT_TRUE(facesflatjoined(d, a, c));
  EXPECT_TRUE(facesflatjoined(d, a, a));
  EXPECT_FALSE(facesflatjoined(d, a, e));
  // A bent zone is never flat-joined.
  int marker = 0;
  c->benddata = reinterpret_cast<zbentface*>(&marker);
  EXPECT_FALSE(facesflatjoined(d, a, c));
  c->benddata = nullptr;
}

TEST_F(PieceFolds, LinkedFoldsShareTheAngle) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* p = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 1.0f);
  zfold* q = fold(d, d->facelist, d->facelist->next, 0, 0, 0, 10, 2.0f);
  zfold* r = fold(d, d->facelist, d->facelist->next, 0, 5, 5, 5, 3.0f);
  zfold* tied[] = {p, q};
  zfoldface* faces[] = {d->facelist, d->facelist->next};
  zfoldjoint* j = newjoint(d, nullptr, 3, tied, faces, 2, 0);
  ASSERT_NE(j, nullptr);
  EXPECT_TRUE(shareangleingroup(d, p));
  EXPECT_FLOAT_EQ(q->angle, 1.0f);
  EXPECT_EQ(q->linkedangle, 1);
  EXPECT_FALSE(shareangleingroup(d, r));
  EXPECT_FLOAT_EQ(r->angle, 3.0f);
}

TEST_F(PieceFolds, GeometryComesFromTheCreases) {
  zfolddesign* d = design({square(0, 0, 10), foldtest::outline({{10, -5}, {20, -5}, {20, 15}, {10, 15}})});
  // A single crease on the shared edge grows to the shorter face edge (10).
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 2, 10, 8, kPif);
  f->items = crease(10, 2, 10, 8);
  setpiecefoldgeometry(f);
  EXPECT_NEAR(f->start[1], 0.0f, 1e-4f);
  EXPECT_NEAR(f->end[1], 10.0f, 1e-4f);
  EXPECT_NEAR(asline(f->items)->geom.length, 10.0f, 1e-4f);
  EXPECT_NEAR(f->direction[1], 1.0f, 1e-5f);
  EXPECT_NEAR(f->refpoint[1], 5.0f, 1e-4f);
  // Ends closer than 0.005: no direction.
  zfold* g = fold(d, nullptr, nullptr, 0, 0, 0, 0, kPif);
  g->items = crease(3, 3, 3.002f, 3);
  setpiecefoldgeometry(g);
  EXPECT_EQ(g->direction[0], 0.0f);
  EXPECT_EQ(g->direction[1], 0.0f);
}

TEST_F(PieceFolds, CoveredFoldsGoUnlessTheyJoinOtherFaces) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  auto make = [&](zfoldface* x, zfoldface* y, float y0, float y1) {
    zfold* f = fold(d, x, y, 10, y0, 10, y1, kPif);
    f->items = crease(10, y0, 10, y1);
    setpiecefoldgeometry(f);
    return f;
  };
  make(a, b, 0, 10);
  make(a, b, 0, 10);  // identical: goes
  make(b, a, 2, 6);   // shorter, on it, the same faces: goes
  const int before = livefolds();
  removeduplicatefolds(d);
  EXPECT_EQ(livefolds(), before - 2);
  ASSERT_NE(d->foldlist, nullptr);
  EXPECT_EQ(d->foldlist->masterlink, nullptr);
  // A covered fold between other faces stops the search: a later covered
  // fold stays as well.
  make(a, c, 3, 4);
  make(a, b, 5, 9);
  removeduplicatefolds(d);
  int n = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  EXPECT_EQ(n, 3);
}

}  // namespace

namespace {

class PieceCreases : public FoldDocTest {};

TEST_F(PieceCreases, SharedCreasesOfTwoOutlines) {
  // Two panels sharing the crease edge x = 10 (rule 2 on both).
  zitem* a = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  asline(a->next)->typecode = 2;
  zitem* b = foldtest::outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  asline(b->next->next->next)->typecode = 2;
  zfolddesign* d = design({});
  zfold* k = fold(d, nullptr, nullptr, 10, 0, 10, 10, 3.14159265f);
  k->items = crease(10, 0, 10, 10);
  k->refpoint[0] = 10;
  k->refpoint[1] = 5;
  zitem* c = commoncreases(k, a, b);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_NEAR(asline(c)->geom.length, 10.0f, 1e-4f);
  idelitemlist_impl(&c);
  // The same shared edge farther than 0.1 from the source fold: dropped.
  zfold* away = fold(d, nullptr, nullptr, 12, 0, 12, 10, 3.14159265f);
  away->items = crease(12, 0, 12, 10);
  away->refpoint[0] = 12;
  away->refpoint[1] = 5;
  EXPECT_EQ(commoncreases(away, a, b), nullptr);
  // Touching only along a cut, the source creases are taken when its
  // reference point lies on both outlines.
  asline(a->next)->typecode = 1;
  c = commoncreases(k, a, b);
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(asline(c)->geom.startx, 10.0f, 1e-4f);
  idelitemlist_impl(&c);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST_F(PieceCreases, GapsOfTheCreaseChainGetPathsAndAConnector) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  auto make = [&](float gap) {
    zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 3.14159265f);
    f->items = crease(10, 0, 10, 5);
    appenditem(&f->items, crease(10, 5 + gap, 10, 10));
    return f;
  };
  zfold* tight = make(0.005f);
  foldgappaths(tight);
  EXPECT_EQ(tight->sideloops[0], nullptr);
  EXPECT_EQ(tight->sideloops[1], nullptr);
  EXPECT_EQ(tight->items->next->next, nullptr);
  zfold* open = make(0.02f);
  foldgappaths(open);
  ASSERT_NE(open->sideloops[0], nullptr);
  ASSERT_NE(open->sideloops[1], nullptr);
  EXPECT_EQ(open->sideloops[0]->next, nullptr);
  ASSERT_NE(open->items->next, nullptr);
  EXPECT_EQ(asline(open->items->next)->typecode, 0);
  EXPECT_NEAR(asline(open->items->next)->geom.length, 0.02f, 1e-4f);
  ASSERT_NE(open->items->next->next, nullptr);
}

TEST_F(PieceCreases, CreasesAreCutBackToTheFirstFace) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, -5, 10, 15, 3.14159265f);
  f->items = crease(10, -5, 10, 15);
  clipfoldtoface(f);
  ASSERT_NE(f->items, nullptr);
  EXPECT_NEAR(f->start[1], 0.0f, 1e-3f);
  EXPECT_NEAR(f->end[1], 10.0f, 1e-3f);
}

}  // namespace
