// Faces and folds added to a 3D design, faces split along a segment and
// outlines joined across a shared edge.
#include "core/fold/faceparts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

// The header name is a fixed-width field padded with blanks, so the string is built from the
// field's full size and the padding stripped; otherwise comparing with "FACE4" would fail. The
// node must have a header.
std::string nameof(const zitemtree* n) {
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Gives each test a design without faces and a section tree "D1" under which the face sections are
// created, so face counts and section numbers start from nothing.
class FaceParts : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({});
    d_->facesection = newnamedtreenode("D1");
  }
  void TearDown() override {
    // SetUp made this tree itself, so it is deleted here, while d_ is still in hand and before the
    // base fixture tears down.
    ideletetree_impl(&d_->facesection);
    FoldDocTest::TearDown();
  }
  std::vector<std::pair<std::string, int>> sections() {
    std::vector<std::pair<std::string, int>> out;
    foreachsectionentry(d_->facesection, [&](zitemtree* n) {
      // Entries without a header are skipped because nameof reads the header unconditionally.
      if (n->header != nullptr) out.push_back({nameof(n), n->firstnum});
    });
    return out;
  }
  zfolddesign* d_ = nullptr;
};

TEST_F(FaceParts, FacesGetNumberedSectionsThatRenumberDensely) {
  zfoldface* faces[4] = {};
  for (int k = 0; k < 4; ++k) faces[k] = createface(doc_, d_, foldtest::square(20.0f * k, 0, 10), nullptr, false);
  EXPECT_EQ(d_->nfaces, 4);
  ASSERT_NE(faces[3]->facesection, nullptr);
  EXPECT_EQ(nameof(faces[3]->facesection), "FACE4");
  // Face sections are numbered in tens, so the fourth face gets 40; its OUTSIDE section is
  // numbered within the face.
  EXPECT_EQ(faces[3]->facesection->firstnum, 40);
  ASSERT_NE(faces[3]->outlinesection, nullptr);
  EXPECT_EQ(nameof(faces[3]->outlinesection), "OUTSIDE");
  EXPECT_EQ(faces[3]->outlinesection->firstnum, 100);
  // Numbers with gaps, as deletions leave them, close up again.
  const int gaps[4] = {10, 25, 70, 90};
  for (int k = 0; k < 4; ++k) {
    // First and last number are set together so that each section still covers a single number,
    // and updateancestors then brings the nodes above into line. The gaps keep ascending, so the
    // order of the faces is unchanged.
    faces[k]->facesection->firstnum = faces[k]->facesection->lastnum = static_cast<int16_t>(gaps[k]);
    updateancestors(faces[k]->facesection);
  }
  renumberfacesecs(d_);
  const std::vector<std::pair<std::string, int>> want = {{"FACE1", 10}, {"FACE2", 20}, {"FACE3", 30}, {"FACE4", 40}};
  EXPECT_EQ(sections(), want);
  // The face's own pointer must still reach the renumbered section: FACE3 went from 70 back to 30.
  EXPECT_EQ(faces[2]->facesection->firstnum, 30);
}

TEST_F(FaceParts, ClipSectionsOfThePrintFollowTheFaceOutline) {
  zitemtree* print = newnamedtreenode("PRINT");
  zitemtree* art = newnamedtreenode("F1");
  zitem* l = newlinexy(1, 1, 2, 2);
  static_cast<zitemhdr*>(l)->itemnum = 100;
  additemnode(doc_, l, art, nullptr);
  zitemtree* clip = newnamedtreenode("CLIP");
  // This old clip line reaches far outside the face. It starts at x = 0, so the startx check below
  // would let it pass; the type and the count are what show that it was replaced.
  zitem* old = newlinexy(0, 0, 50, 50);
  static_cast<zitemhdr*>(old)->itemnum = 100;
  additemnode(doc_, old, clip, nullptr);
  // The tree is put together from the inside out: CLIP goes into F1, then F1 into PRINT.
  addsectionnode(clip, "CLIP", 200, art);
  addsectionnode(art, "F1", 100, print);
  zitem* outline = foldtest::square(0, 0, 10);
  for (zitem* i = outline; i != nullptr; i = i->next) {
    // Nonzero values on the outline, so that the zeros expected in the clip section prove they
    // were cleared and not just never set.
    asline(i)->pointage = 3;
    asline(i)->bridgeset = 1;
  }
  zfoldface* face = createface(doc_, d_, outline, print, false);
  ASSERT_NE(face->printitems, nullptr);
  zitemtree* copied = findsubsection(findsubsection(face->printitems, "F1"), "CLIP");
  ASSERT_NE(copied, nullptr);
  zitem* items = nullptr;
  gettreeitems(copied, &items);
  int n = 0;
  for (const zitem* i = items; i != nullptr; i = i->next, ++n) {
    EXPECT_EQ(asline(i)->typecode, 14);
    EXPECT_EQ(asline(i)->pointage, 0);
    EXPECT_EQ(asline(i)->bridgeset, 0);
    EXPECT_LE(asline(i)->geom.startx, 10.0f);
  }
  // One item for each side of the square; a surviving old line would make five.
  EXPECT_EQ(n, 4);
  clearmsg();
  // The print passed to createface still belongs to the caller, who deletes it apart from the
  // face's printitems.
  ideletetree_impl(&print);
}

TEST_F(FaceParts, FoldsGoAtTheHeadOrAfterTheGivenFold) {
  zfoldface* a = createface(doc_, d_, foldtest::square(0, 0, 10), nullptr, false);
  zfoldface* b = createface(doc_, d_, foldtest::square(10, 0, 10), nullptr, false);
  // With no fold given, the new one goes to the head. The line runs from (10, 0) to (10, 10),
  // which gives direction (0, 1) and a reference point halfway, at y = 5.
  zfold* f1 = createfold(d_, a, b, {10, 0}, {10, 10}, nullptr, 206);
  EXPECT_FLOAT_EQ(f1->direction[1], 1.0f);
  EXPECT_FLOAT_EQ(f1->refpoint[1], 5.0f);
  EXPECT_FLOAT_EQ(f1->angle, kPi);
  EXPECT_EQ(asline(f1->items)->typecode, 206);
  // A line only 0.003 long is too short to have a direction, so both components stay zero instead
  // of being normalised.
  zfold* f2 = createfold(d_, a, b, {3, 3}, {3.003f, 3}, nullptr, 2);
  EXPECT_EQ(d_->foldlist, f2);
  EXPECT_FLOAT_EQ(f2->direction[0], 0.0f);
  EXPECT_FLOAT_EQ(f2->direction[1], 0.0f);
  // Passing f2 inserts behind it, so the list now reads f2, f3, f1.
  zfold* f3 = createfold(d_, a, b, {0, 0}, {0, 1}, f2, 2);
  EXPECT_EQ(f2->masterlink, f3);
  EXPECT_EQ(f3->masterlink, f1);
  EXPECT_EQ(d_->nfolds, 3);
}

TEST_F(FaceParts, SplittingAFaceMakesANewFaceAndAFlatJoin) {
  zfoldface* face = createface(doc_, d_, foldtest::square(0, 0, 10), nullptr, false);
  // Tear marks on both side edges: the new face takes its one as a cut.
  asline(face->outlineitems->next)->typecode = 105;
  asline(face->outlineitems->next->next->next)->typecode = 105;
  zitem* list = nullptr;
  zitem* tail = nullptr;
  list = icopyitemlist_impl(face->outlineitems, &tail);
  zfold* fold = nullptr;
  // The cut at x = 5 halves the 10 by 10 square. The new face is the half holding the edge x = 10,
  // and it comes first in the fold, the reverse of a flap split.
  zfoldface* made = splitface(doc_, d_, face, {5, 10}, {5, 0}, nullptr, &list, &fold);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(fold, nullptr);
  EXPECT_EQ(fold->firstface, made);
  EXPECT_EQ(fold->secondface, face);
  EXPECT_EQ(asline(fold->items)->typecode, 206);
  // The sign of the area depends on which way the outline runs, so only its size is compared.
  EXPECT_NEAR(std::fabs(calcchainarea(made->outlineitems)), 50.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(calcchainarea(face->outlineitems)), 50.0f, 1e-3f);
  int made105 = 0, old105 = 0, madecut = 0;
  for (const zitem* i = made->outlineitems; i != nullptr; i = i->next) {
    made105 += asline(i)->typecode == 105;
    madecut += asline(i)->typecode == 1 && asline(i)->geom.startx == 10.0f && asline(i)->geom.endx == 10.0f;
  }
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) old105 += asline(i)->typecode == 105;
  EXPECT_EQ(made105, 0);
  EXPECT_EQ(madecut, 1);
  // The face that was split keeps the mark on its remaining side edge.
  EXPECT_EQ(old105, 1);
  EXPECT_EQ(d_->nfaces, 2);
  EXPECT_EQ(nameof(made->facesection), "FACE2");
}

// A flap split moves the cut sideways by the offset, runs it out to the
// outline and folds it by rule 101 from q back to p, the old face first.
TEST_F(FaceParts, SplittingAFlapCutsAlongTheOffsetLine) {
  // Both passes work on the same design, so the second one starts with two faces and a fold
  // already there and also checks that earlier faces keep their sections.
  for (const float offset : {0.0f, 2.0f}) {
    SCOPED_TRACE(offset);
    d_->reals3[1] = 0.5f;
    zfoldface* face = createface(doc_, d_, foldtest::outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}), nullptr, false);
    zitem* tail = nullptr;
    zitem* list = icopyitemlist_impl(face->outlineitems, &tail);
    zfold* fold = nullptr;
    zfoldface* made = splitflapface(doc_, d_, face, {0, 20}, {100, 20}, offset, false, nullptr, &list, &fold);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(fold, nullptr);
    // The split takes over the copied outline and clears the caller's pointer, so there is nothing
    // left to free.
    EXPECT_EQ(list, nullptr);
    const float y = 20.0f - offset;
    EXPECT_NEAR(std::fabs(calcchainarea(made->outlineitems)) + std::fabs(calcchainarea(face->outlineitems)), 5000.0f,
                0.05f);
    // Taking the smaller area avoids assuming which piece is the new face. It is 100 by 20 for
    // offset 0 and 100 by 18 for offset 2.
    const float smaller = std::min(std::fabs(calcchainarea(made->outlineitems)), std::fabs(calcchainarea(face->outlineitems)));
    EXPECT_NEAR(smaller, 100.0f * y, 0.05f);
    EXPECT_EQ(fold->firstface, face);
    EXPECT_EQ(fold->secondface, made);
    EXPECT_EQ(asline(fold->items)->typecode, 101);
    EXPECT_NEAR(fold->start[0], 100.0f, 1e-3f);
    EXPECT_NEAR(fold->end[0], 0.0f, 1e-3f);
    EXPECT_NEAR(fold->start[1], y, 1e-3f);
    EXPECT_FLOAT_EQ(fold->direction[0], -1.0f);
    // The fold goes at the end of the master list.
    zfold* last = d_->foldlist;
    while (last->masterlink != nullptr) last = last->masterlink;
    EXPECT_EQ(last, fold);
    // Every face still holds its own sections.
    int k = 0;
    for (const zfoldface* f = d_->facelist; f != nullptr; f = f->next) {
      const std::string name = "FACE" + std::to_string(++k);
      // Pointers are compared, not names, so a face left pointing at another face's section would
      // be noticed.
      EXPECT_EQ(f->facesection, findsubsection(d_->facesection, name.c_str()));
      EXPECT_EQ(f->outlinesection, findsubsection(f->facesection, "OUTSIDE"));
      clearmsg();
    }
  }
}

TEST_F(FaceParts, OutlinesJoinAcrossTheirSharedEdgeOnly) {
  zitem* a = foldtest::square(0, 0, 10);
  zitem* b = foldtest::outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  // The point (10, 5) lies on the shared edge. On success the first list holds the joined outline
  // and the second is emptied.
  ASSERT_TRUE(joinoutlines({10, 5}, &a, &b));
  EXPECT_EQ(b, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(a)), 200.0f, 1e-3f);
  idelitemlist_impl(&a);
  a = foldtest::square(0, 0, 10);
  b = foldtest::square(30, 0, 10);
  EXPECT_FALSE(joinoutlines({10, 5}, &a, &b));
  // A failed join clears both lists too, so a caller that needs the outlines afterwards must copy
  // them first.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

TEST_F(FaceParts, AngleRecordsSliversAndCrossings) {
  zfoldface* f = createface(doc_, d_, foldtest::outline({{0, 0}, {10, 0}, {10, 1}, {0, 1}}), nullptr, false);
  newfaceangles(f);
  ASSERT_NE(f->bendrecord, nullptr);
  EXPECT_FLOAT_EQ(f->bendrecord[0], 0.0f);
  EXPECT_FLOAT_EQ(f->bendrecord[4], kPi);
  zfold* along = createfold(d_, f, nullptr, {0, 0}, {10, 0}, nullptr, 2);
  // The face is 10 long and 1 wide: a fold along the long side makes it a sliver, one along the
  // short side does not.
  EXPECT_TRUE(issliveralongfold(f, along));
  zfold* across = createfold(d_, f, nullptr, {0, 0}, {0, 1}, nullptr, 2);
  EXPECT_FALSE(issliveralongfold(f, across));
  zcoord_tag a{-5, 0.5f}, b{15, 0.5f};
  // Both points are moved in place to the crossings on either side of their midpoint (5, 0.5),
  // here the edges at x = 0 and x = 10.
  crossingsaroundmid(f->outlineitems, &a, &b);
  EXPECT_FLOAT_EQ(a.x, 0.0f);
  EXPECT_FLOAT_EQ(b.x, 10.0f);
}

TEST_F(FaceParts, SettingTheBaseFaceNumbersTheFolds) {
  zfoldface* a = createface(doc_, d_, foldtest::square(0, 0, 10), nullptr, false);
  zfoldface* b = createface(doc_, d_, foldtest::square(10, 0, 10), nullptr, false);
  zfoldface* c = createface(doc_, d_, foldtest::square(20, 0, 10), nullptr, false);
  createfold(d_, a, b, {10, 0}, {10, 10}, nullptr, 2);
  createfold(d_, b, c, {20, 0}, {20, 10}, nullptr, 2);
  setbaseface(doc_, d_, b);
  EXPECT_EQ(d_->basefacep, b);
  // The stored number counts faces from 1, so the second face gives 2.
  EXPECT_EQ(d_->baseface, 2);
  int n = 0;
  // Fold numbers must run 1, 2 along the master list, in whatever order the list stands after the
  // call.
  for (const zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) EXPECT_EQ(f->number, ++n);
  EXPECT_EQ(d_->nfolds, 2);
  clearmsg();
}

}  // namespace
