// The designs a flat document would bring into a 3D document, built for
// the comparison with the designs already there: one record per piece, its
// faces' flat extents, the board values, and a release that leaves nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../cmds/cmdfixture.h"
#include "core/fold/comparefaces.h"
#include "core/fold/convertto3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldsolver.h"
#include "core/fold/modelediting.h"
#include "core/lang/varstore.h"

namespace {

int countof(const zfolddesign* d) {
  int n = 0;
  for (; d != nullptr; d = d->next) ++n;
  return n;
}

class CompareChain : public CmdTest {
 protected:
  void TearDown() override {
    zcomparelist list{chain_};
    iDelCompareDesigns_impl(&list, 1);
    if (temp_ != nullptr) {
      setcur3dstate(nullptr);
      destroydoc(temp_);
      std::free(temp_);
      freeview(&tview_);
    }
    setcurdoc(&doc_);
    setcurview(&view_);
    EXPECT_EQ(livefolddesigns(), designs0_);
    EXPECT_EQ(livefoldfaces(), faces0_);
    CmdTest::TearDown();
  }
  void box(const char* a, const char* b, const char* c, const char* d) {
    for (const char* l : {a, b, c, d}) ASSERT_EQ(run(l), "      ") << l;
  }
  // A 100 x 50 carton of two panels creased at x = 50.
  void twopanels() {
    box("FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
        "FROM 0,50 TO 0,0 TYPE 1");
    ASSERT_EQ(run("FROM 50,0 TO 50,50 TYPE 2"), "      ");
  }
  // The document as the 3D document the comparison looks into.
  void fold() {
    iinitview_impl(&tview_);
    int result = -1;
    temp_ = convertto3d(&doc_, &tview_, 0, 1, &result);
    setcur3dstate(nullptr);
    setcurdoc(&doc_);
    setcurview(&view_);
  }
  int designs0_ = livefolddesigns();
  int faces0_ = livefoldfaces();
  zfolddesign* chain_ = nullptr;
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
};

TEST_F(CompareChain, EachFaceCarriesItsFlatExtentAndTheBoardValues) {
  twopanels();
  definevarbyname(&doc_, "CAL");
  setrealvarbyname(&doc_, "CAL", 0.6f);
  const int items = doc_.rootsection->lastnum;
  zcomparerec rec;
  chain_ = iGetCompareFaces_impl(&doc_, &rec);
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(rec.designs, chain_);
  EXPECT_EQ(countof(chain_), 1);
  EXPECT_EQ(chain_->nfaces, 2);
  EXPECT_NEAR(chain_->caliper(), 0.6f * doc_.unitscale, 1e-5f);
  EXPECT_NEAR(chain_->reals3[2], 0.3f * doc_.unitscale, 1e-5f);
  for (const zfoldface* f = chain_->facelist; f != nullptr; f = f->next) {
    ASSERT_NE(f->outlinesection, nullptr);
    const zsize_tag& e = f->outlinesection->extent;
    EXPECT_NEAR(e.xmax - e.xmin, 50.0f, 0.05f);
    EXPECT_NEAR(e.ymax - e.ymin, 50.0f, 0.05f);
    EXPECT_NE(f->outlineitems, nullptr);
  }
  // The flat document is read only, and is the current one again.
  EXPECT_EQ(doc_.rootsection->lastnum, items);
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_EQ(getcurview(), &view_);
  // A record that already holds a chain keeps it.
  zfolddesign* second = iGetCompareFaces_impl(&doc_, &rec);
  EXPECT_EQ(rec.designs, chain_);
  zcomparelist list{second};
  iDelCompareDesigns_impl(&list, 1);
}

// Each piece of a layout is a design of its own, and the comparison finds
// the designs already folded and no others.
TEST_F(CompareChain, PiecesAreComparedWithTheDesignsAlreadyFolded) {
  twopanels();
  fold();
  ASSERT_NE(temp_, nullptr);
  box("FROM 200,0 TO 230,0 TYPE 1", "FROM 230,0 TO 230,30 TYPE 1", "FROM 230,30 TO 200,30 TYPE 1",
      "FROM 200,30 TO 200,0 TYPE 1");
  chain_ = iGetCompareFaces_impl(&doc_, nullptr);
  ASSERT_EQ(countof(chain_), 2);
  zcomparerec rec;
  rec.designs = chain_;
  EXPECT_EQ(iCompareDesignFaces_impl(&rec, temp_), 1);
  // The square alone is nowhere in the folded document.
  zfolddesign* square = chain_->nfaces == 1 ? chain_ : chain_->next;
  ASSERT_EQ(square->nfaces, 1);
  zfolddesign* after = square->next;
  square->next = nullptr;
  rec.designs = square;
  EXPECT_EQ(iCompareDesignFaces_impl(&rec, temp_), 0);
  square->next = after;
}

TEST_F(CompareChain, NothingToCompareGivesNone) {
  EXPECT_EQ(iGetCompareFaces_impl(nullptr, nullptr), nullptr);
  // An empty design and a solid of revolution have no flat faces.
  EXPECT_EQ(iGetCompareFaces_impl(&doc_, nullptr), nullptr);
  twopanels();
  zitemtree* n = newnamedtreenode("REV");
  n->firstnum = n->lastnum = 5000;
  n->header->classcode = 21;
  ijointree_impl(n, doc_.rootsection);
  EXPECT_EQ(iGetCompareFaces_impl(&doc_, nullptr), nullptr);
  EXPECT_EQ(getcurdoc(), &doc_);
}

}  // namespace
