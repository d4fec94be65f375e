// The piece finder of converted designs: faces cut into regions along tear
// lines, regions that hang together grouped into pieces, and the piece
// designs a conversion adds for a design that tears apart.
#include "core/fold/tearfinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/designpieces.h"
#include "core/fold/foldrecords.h"
#include "core/fold/tearregions.h"
#include "core/geom/itemends.h"
#include "core/fold/foldscene.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/itemgroups.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

class TearFinder : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    setcurdoc(doc_);
    designs0_ = livefolddesigns();
    faces0_ = livefoldfaces();
    folds0_ = livefolds();
  }
  void TearDown() override {
    idelitemlist_impl(&errors_);
    idelitemlist_impl(&err24_);
    idelitemlist_impl(&err3_);
    freedoc(flat_);
    std::free(flat_);
    FoldDocTest::TearDown();
  }
  void rule(float x0, float y0, float x1, float y1, int16_t code = 1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next_);
    next_ += 100;
    additemnode(flat_, l, flat_->rootsection, nullptr);
  }
  void box(float x, float y, float w, float h) {
    rule(x, y, x + w, y);
    rule(x + w, y, x + w, y + h);
    rule(x + w, y + h, x, y + h);
    rule(x, y + h, x, y);
  }
  // The creases of the numbered items are listed as tear lines.
  void tears(const char* items) {
    initenviron(flat_, flat_->rootsection, &flat_->workenv);
    definevarbyname(flat_, "FOLDA.");
    definevarbyname(flat_, "FOLDA.TEAR.");
    setrealvarbyname(flat_, "FOLDA.NTEAR", 1.0f);
    settextvarbyname(flat_, "FOLDA.TEAR.I1$", items);
    clearmsg();
  }
  zfolddesign* convert() {
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    return iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code_, &errors_, &err24_,
                             &err3_, &partflag_, &imageresult_);
  }
  static int count(const zfoldface* f) {
    int n = 0;
    for (; f != nullptr; f = f->next) ++n;
    return n;
  }
  static int count(const zfold* f) {
    int n = 0;
    for (; f != nullptr; f = f->masterlink) ++n;
    return n;
  }
  static float area(const zfolddesign* d) {
    float a = 0.0f;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) a += calcchainarea(f->outlineitems);
    return a;
  }
  zdoc_tag* flat_ = nullptr;
  int next_ = 100;
  int code_ = -1;
  zitem* errors_ = nullptr;
  zitem* err24_ = nullptr;
  zitem* err3_ = nullptr;
  char partflag_ = 0;
  int imageresult_ = 0;
  int designs0_ = 0, faces0_ = 0, folds0_ = 0;
};

// A 100 x 60 board creased at x = 75 and torn along x = 40: the strip left
// of the tear comes away; the rest hangs together across the fold.
TEST_F(TearFinder, ATornBoardConvertsIntoItsPieces) {
  box(0, 0, 100, 60);      // items 100 to 400
  rule(40, 0, 40, 60, 2);  // 500: the tear line
  rule(75, 0, 75, 60, 2);  // 600: a fold
  tears("(,5.00)");
  zfolddesign* whole = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(count(whole->foldlist), 1);
  EXPECT_EQ(count(whole->facelist), 2);
  EXPECT_EQ(whole->tearparts, 2);
  ASSERT_EQ(whole->npieces, 2);
  EXPECT_NEAR(piecearea(whole->pieces[0]), 60.0f * 60.0f, 1.0f);
  EXPECT_NEAR(piecearea(whole->pieces[1]), 40.0f * 60.0f, 1.0f);
  EXPECT_EQ(whole->tearpart, 0);
  EXPECT_GT(whole->teargroup, 0);
  ASSERT_NE(whole->next, nullptr);
  zfolddesign* big = whole->next;
  ASSERT_NE(big->next, nullptr);
  zfolddesign* small = big->next;
  EXPECT_EQ(small->next, nullptr);
  // The larger piece first: the two faces right of the tear and their fold.
  EXPECT_EQ(big->tearpart, 1);
  EXPECT_EQ(small->tearpart, 2);
  for (const zfolddesign* p : {big, small}) {
    EXPECT_EQ(p->teargroup, whole->teargroup);
    EXPECT_EQ(p->tearparts, 2);
    EXPECT_EQ(p->invisible, 1);
    EXPECT_FLOAT_EQ(p->tearpointsize, 0.5f);
  }
  EXPECT_EQ(count(big->facelist), 2);
  EXPECT_EQ(count(big->foldlist), 1);
  EXPECT_NEAR(area(big), 60.0f * 60.0f, 1.0f);
  EXPECT_EQ(count(small->facelist), 1);
  EXPECT_EQ(count(small->foldlist), 0);
  EXPECT_NEAR(area(small), 40.0f * 60.0f, 1.0f);
  ASSERT_NE(big->foldlist, nullptr);
  EXPECT_NEAR(big->foldlist->start[0], 75.0f, 0.01f);
  EXPECT_NEAR(big->foldlist->end[0], 75.0f, 0.01f);
  // Every design keeps its own face section, and each face its own, though
  // later sections were added beside them.
  for (const zfolddesign* p : {whole, big, small}) {
    ASSERT_NE(p->facesection, nullptr);
    EXPECT_NE(p->facesection->header, nullptr);
    for (const zfoldface* f = p->facelist; f != nullptr; f = f->next) {
      ASSERT_NE(f->facesection, nullptr);
      EXPECT_NE(f->facesection->header, nullptr);
      EXPECT_NE(f->outlinesection, nullptr);
    }
  }
  EXPECT_NE(big->facesection, whole->facesection);
  EXPECT_NE(small->facesection, big->facesection);
  // The design numbers run on.
  EXPECT_EQ(big->designnumber, whole->designnumber + 1);
  EXPECT_EQ(small->designnumber, whole->designnumber + 2);
  // The switch shows the pieces, then the whole design again.
  EXPECT_EQ(swaptearpieces(doc_, whole), 1);
  EXPECT_EQ(whole->invisible, 1);
  EXPECT_EQ(big->invisible, 0);
  EXPECT_EQ(swaptearpieces(doc_, small), 2);
  EXPECT_EQ(whole->invisible, 0);
  EXPECT_EQ(small->invisible, 1);
  EXPECT_TRUE(msgok());
  discardnewdesigns(doc_);
  EXPECT_EQ(livefolddesigns(), designs0_);
  EXPECT_EQ(livefoldfaces(), faces0_);
  EXPECT_EQ(livefolds(), folds0_);
}

// Tear lines that part nothing leave the design whole: one stopping inside
// the board, and none at all.
TEST_F(TearFinder, TearLinesThatPartNothingAddNoPieces) {
  box(0, 0, 100, 60);
  rule(50, 0, 50, 30, 2);  // 500: stops half way
  rule(75, 0, 75, 60, 2);  // 600: a fold
  tears("(,5.00)");
  zfolddesign* whole = convert();
  ASSERT_EQ(code_, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->tearparts, 0);
  EXPECT_EQ(whole->next, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(TearFinder, NoDesignOrNoTearLinesFindNoPieces) {
  zitem* lines = reinterpret_cast<zitem*>(1);
  zitem* off = foldtest::outline({{50, 50}, {60, 50}}, 1);
  EXPECT_TRUE(findtearpieces(doc_, nullptr, off, &lines).empty());
  EXPECT_EQ(lines, nullptr);
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->tearparts = 3;
  EXPECT_TRUE(findtearpieces(doc_, d, nullptr, &lines).empty());
  EXPECT_EQ(d->tearparts, 0);
  // A tear line off every outline: the face stays one region, one piece.
  EXPECT_TRUE(findtearpieces(doc_, d, off, &lines).empty());
  EXPECT_EQ(d->tearparts, 0);
  EXPECT_EQ(lines, nullptr);
  std::vector<std::pair<zfolddesign*, zitem*>> lists{{d, off}};
  addtearpieces(doc_, nullptr, d, &lists);
  EXPECT_TRUE(lists.empty());
  EXPECT_EQ(d->next, nullptr);
  EXPECT_TRUE(msgok());
}

// A tear that runs on as a crease: the two sides of the face share the
// crease, so they stay one piece hinged by a pair of folds.
TEST_F(TearFinder, RegionsSharingACreaseStayOnePieceWithHinges) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
  zlineitem* crease = newlinexy(50, 30, 50, 60);
  crease->typecode = 2;
  d->facelist->insidelines = crease;
  zitem* tear = newlinexy(50, 0, 50, 30);
  zitem* lines = nullptr;
  EXPECT_TRUE(findtearpieces(doc_, d, tear, &lines).empty());
  EXPECT_EQ(d->tearparts, 0);
  ASSERT_EQ(d->npieces, 1);
  zregion* a = d->pieces[0];
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->next, nullptr);
  zregion* b = a->next;
  EXPECT_NEAR(calcchainarea(a->items) + calcchainarea(b->items), 6000.0f, 1.0f);
  ASSERT_NE(a->folds, nullptr);
  ASSERT_NE(b->folds, nullptr);
  EXPECT_EQ(a->folds->order, b->folds->order);
  EXPECT_NEAR(listlength(a->folds->items), 30.0f, 0.05f);
  idelitemlist_impl(&tear);
  EXPECT_TRUE(msgok());
}

// The torn face comes apart in two pieces, the whole face and the strip
// beyond the tear when it runs across.
TEST_F(TearFinder, ATearAcrossAFaceMakesTwoPieces) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
  zitem* tear = newlinexy(65, 0, 65, 60);
  zitem* lines = nullptr;
  std::vector<std::vector<ztearpiecefaceentry>> p = findtearpieces(doc_, d, tear, &lines);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(d->tearparts, 2);
  EXPECT_NEAR(calcchainarea(p[0][0].outline), 3900.0f, 1.0f);
  EXPECT_NEAR(calcchainarea(p[1][0].outline), 2100.0f, 1.0f);
  EXPECT_EQ(p[0][0].source, d->facelist);
  freetearpieces(&p);
  idelitemlist_impl(&lines);
  idelitemlist_impl(&tear);
}

}  // namespace
