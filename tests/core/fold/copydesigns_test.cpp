/*
 * Exercises the services that duplicate, match, drop and mirror whole designs in a fold document.
 * Designs are built from flat squares joined by folds, put through one service, and then compared
 * with the originals by pointer and by placement. The copy tests hand their input over through the
 * shared 3D state: copyseldesigns reads the selection there, appends to the design list and
 * extends the design ranges. The fixture therefore empties selection and ranges itself before the
 * base fixture takes the document down.
 */
#include "core/fold/editservices.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/foldtransform.h"
#include "core/fold/unfolded.h"
#include "core/model/sectionpath.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

int designcount(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

// Counts from 1, as the design ranges do, and gives null past the end of the list.
zfolddesign* designat(const z3dstate* s, int k) {
  zfolddesign* d = s->designlist;
  for (int i = 1; d != nullptr && i < k; ++i) d = d->next;
  return d;
}

}  // namespace

class CopyDesignsTest : public FoldDocTest {
 protected:
  // Pushes onto the front, so the selection holds the designs in the reverse order of the calls.
  // The nodes belong to the state until freesellist takes them.
  void select(zfolddesign* d) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->next = state()->designselection;
    state()->designselection = n;
  }
  void TearDown() override {
    freesellist(&state()->designselection);
    while (state()->ranges != nullptr) {
      zdesignrange* n = state()->ranges->next;
      delete state()->ranges;
      state()->ranges = n;
    }
    FoldDocTest::TearDown();
  }
};

TEST_F(CopyDesignsTest, SelectedDesignsAreCopiedAfterTheListWithTheirGroups) {
  zfolddesign* d[5];
  for (auto& x : d) x = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d[2], d[2]->facelist, d[2]->facelist->next, 10, 0, 10, 10, 1.5f);
  d[2]->basefacep = d[2]->facelist->next;
  d[2]->teargroup = 4;
  // Selected out of list order: the copies still follow the list.
  select(d[3]);
  select(d[1]);
  select(d[2]);
  // The range covers designs 2 and 3 counted from 1, which are d[1] and d[2]. The third selected
  // design, d[3], lies outside it.
  state()->ranges = new zdesignrange{2, 3, 0, nullptr};
  const float offset[3] = {1, 2, 3};
  // Designs 2, 3 and 4 become 6, 7 and 8, and the first of the new ones is returned.
  zfolddesign* first = copyseldesigns(doc_, offset, nullptr, false);
  ASSERT_EQ(designcount(state()), 8);
  EXPECT_EQ(first, designat(state(), 6));
  EXPECT_EQ(designat(state(), 6)->masterp, d[1]);
  EXPECT_EQ(designat(state(), 7)->masterp, d[2]);
  EXPECT_EQ(designat(state(), 8)->masterp, d[3]);
  zfolddesign* c = designat(state(), 7);
  // Faces, folds and the base face are the copy's own.
  ASSERT_EQ(c->nfaces, 2);
  ASSERT_NE(c->facelist, d[2]->facelist);
  EXPECT_NE(c->facelist->outlineitems, d[2]->facelist->outlineitems);
  ASSERT_NE(c->foldlist, nullptr);
  EXPECT_NE(c->foldlist, f);
  // The copied fold has to point at the copy's faces. Left on the original's, it would move the
  // wrong design and dangle once that design is freed.
  EXPECT_EQ(c->foldlist->firstface, c->facelist);
  EXPECT_EQ(c->foldlist->secondface, c->facelist->next);
  EXPECT_FLOAT_EQ(c->foldlist->angle, 1.5f);
  EXPECT_EQ(c->basefacep, c->facelist->next);
  // The last argument was false, so the group mark 4 is dropped. The next test passes true and
  // keeps it.
  EXPECT_EQ(c->teargroup, 0);
  // Moved by the offset; the original stays.
  EXPECT_FLOAT_EQ(c->facelist->facetransform.m[9], 1.0f);
  EXPECT_FLOAT_EQ(c->facelist->facetransform.m[11], 3.0f);
  EXPECT_FLOAT_EQ(d[2]->facelist->facetransform.m[9], 0.0f);
  // The group over designs 2 and 3 gains one over their copies.
  ASSERT_NE(state()->ranges->next, nullptr);
  EXPECT_EQ(state()->ranges->next->first, 6);
  EXPECT_EQ(state()->ranges->next->last, 7);
  EXPECT_EQ(state()->redraw, 1);
}

TEST_F(CopyDesignsTest, TransformGroupMarksAndCopiesOfCopies) {
  zfolddesign* a = design({square(0, 0, 10)});
  a->teargroup = 2;
  a->tearpart = 1;
  select(a);
  zmatrix3d t = kIdentity3d;
  t.m[10] = 5;  // up by 5 in y
  zfolddesign* c = copyseldesigns(doc_, nullptr, &t, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->teargroup, 2);
  EXPECT_EQ(c->tearpart, 1);
  EXPECT_FLOAT_EQ(c->facelist->facetransform.m[10], 5.0f);
  // A copy of the copy is a copy of the same master.
  freesellist(&state()->designselection);
  select(c);
  zfolddesign* cc = copyseldesigns(doc_, nullptr, nullptr, false);
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->masterp, a);
  EXPECT_EQ(cc->teargroup, 0);
  EXPECT_EQ(designcount(state()), 3);
}

TEST_F(CopyDesignsTest, NothingSelectedCopiesNothing) {
  design({square(0, 0, 10)});
  EXPECT_EQ(copyseldesigns(doc_, nullptr, nullptr, false), nullptr);
  EXPECT_EQ(designcount(state()), 1);
  // A null document is answered with null and raises no message, the same as an empty selection.
  EXPECT_EQ(copyseldesigns(nullptr, nullptr, nullptr, false), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(CopyDesignsTest, FoldAnglesAndBendsGoByPlace) {
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  // The same three squares in reverse order, so bf[2] lies where af[0] does. Matching by list
  // position would pair the wrong faces.
  zfolddesign* b = design({square(20, 0, 10), square(10, 0, 10), square(0, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, a));
  ASSERT_TRUE(adddessec(doc_, b));
  zfoldface* af[3] = {a->facelist, a->facelist->next, a->facelist->next->next};
  zfoldface* bf[3] = {b->facelist, b->facelist->next, b->facelist->next->next};
  zfold* a1 = fold(a, af[0], af[1], 10, 0, 10, 10, 1.0f);
  zfold* a2 = fold(a, af[1], af[2], 20, 0, 20, 10, 2.0f);
  a1->angle2 = 0.25f;
  // The target lists its folds the other way round.
  zfold* b2 = fold(b, bf[0], bf[1], 20, 0, 20, 10, 3.0f);
  zfold* b1 = fold(b, bf[1], bf[2], 10, 0, 10, 10, 3.0f);
  for (zfold* f : {a1, a2, b1, b2}) {
    // Each reference point is set to the middle of its fold, (10, 5) or (20, 5), which gives the
    // folds of both designs a common place to be matched by.
    f->refpoint[0] = f->start[0];
    f->refpoint[1] = 5;
  }
  const float bend[5] = {1, 2, 2.5f, 2.6f, 2.7f};
  af[0]->bendrecord = static_cast<float*>(std::malloc(sizeof bend));
  std::memcpy(af[0]->bendrecord, bend, sizeof bend);
  bf[2]->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));  // at af[0]'s place
  bf[0]->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));  // its place has none
  copyfoldangles(a, b);
  EXPECT_FLOAT_EQ(b1->angle, 1.0f);
  EXPECT_FLOAT_EQ(b1->angle2, 0.25f);
  // b2 comes first in its design but lies at x = 20, so it takes its angle from a2, the second
  // fold of the source.
  EXPECT_FLOAT_EQ(b2->angle, 2.0f);
  EXPECT_FLOAT_EQ(bf[2]->bendrecord[4], 2.7f);
  EXPECT_FLOAT_EQ(bf[0]->bendrecord[4], 0.0f);
  copyfoldangles(nullptr, b);
  copyfoldangles(a, a);
  EXPECT_TRUE(msgok());
}

// A design dropped with its sections takes them out of the document's
// tree, which then frees cleanly.
TEST_F(CopyDesignsTest, ADesignFreedWithItsSectionsLeavesTheTreeWhole) {
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* b = design({square(0, 20, 10)});
  ASSERT_TRUE(adddessec(doc_, a));
  ASSERT_TRUE(adddessec(doc_, b));
  zitemtree* unfolded = findsubsection(doc_->rootsection, "UNFOLDED");
  ASSERT_NE(unfolded, nullptr);
  ASSERT_NE(findsubsection(unfolded, "D1"), nullptr);
  // The design is unlinked before it is freed, so the state keeps no pointer to it. Clearing its
  // next stops freedesignlist from going on to b.
  state()->designlist = b;
  a->next = nullptr;
  freedesignlist(&a, 1);
  EXPECT_EQ(findsubsection(unfolded, "D1"), nullptr);
  EXPECT_EQ(findsubsection(unfolded, "D2"), b->facesection);
}

TEST_F(CopyDesignsTest, MirroredFoldLinesFoldTheMirrorImageWithTheSameAngles) {
  // Three panels, the second fold's line drawn downwards, the first face
  // stood up and turned.
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zfoldface* a = d->facelist;
  fold(d, a, a->next, 10, 0, 10, 10, 1.2f);
  fold(d, a->next, a->next->next, 20, 10, 20, 0, 2.0f);
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  a->facetransform = {{c, s, 0, 0, 0, 1, s, -c, 0, 5, -3, 8}};
  auto refold = [&] {
    // Goes through the folds in list order, so the middle panel is placed before the third one is
    // hung on it.
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) calcft(doc_, d, f, true);
  };
  refold();
  std::vector<zmatrix3d> was;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) was.push_back(f->facetransform);
  // The mirror in the plane through (4, 0, 0) across (1, 2, 2) / 3.
  const float n[3] = {1 / 3.0f, 2 / 3.0f, 2 / 3.0f};
  zmatrix3d m;
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) m.m[col * 3 + row] = (row == col ? 1.0f : 0.0f) - 2 * n[row] * n[col];
  // The shift of a mirror through point p is 2(p.n)n. With p = (4, 0, 0) that is 8 * n[0] * n[k],
  // or (8/9, 16/9, 16/9).
  for (int k = 0; k < 3; ++k) m.m[9 + k] = 8 * n[0] * n[k];
  mirrorfoldlines(d);
  a->facetransform = mirroredfaceplacement(m, was[0]);
  // The other faces are set to identity, so a right result can come only from the refold and not
  // from placements left over.
  for (zfoldface* f = a->next; f != nullptr; f = f->next) f->facetransform = kIdentity3d;
  refold();
  size_t k = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k) {
    const zmatrix3d want = mirroredfaceplacement(m, was[k]);
    const float* t = f->facetransform.m;
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(t[i], want.m[i], 1e-4f) << "face " << k << " entry " << i;
    // A turn, so the face's outside is the mirror of the original's.
    const float det = t[0] * (t[4] * t[8] - t[5] * t[7]) - t[3] * (t[1] * t[8] - t[2] * t[7]) +
                      t[6] * (t[1] * t[5] - t[2] * t[4]);
    EXPECT_NEAR(det, 1.0f, 1e-4f) << "face " << k;
    // Every flat point lands on the mirror image of where it stood.
    const zpt3 p = xformflatpt(-3, 7, f->facetransform), q = xformpt3d(xformflatpt(3, 7, was[k]), m);
    EXPECT_NEAR(dist3d(p, q), 0, 1e-3f) << "face " << k;
  }
  EXPECT_FLOAT_EQ(d->foldlist->angle, 1.2f);
  // The fold ran from (10, 0) to (10, 10). It now starts at (-10, 10): x is negated and the ends
  // are swapped, which lets the angle stay 1.2.
  EXPECT_FLOAT_EQ(d->foldlist->start[0], -10);
  EXPECT_FLOAT_EQ(d->foldlist->start[1], 10);
}
