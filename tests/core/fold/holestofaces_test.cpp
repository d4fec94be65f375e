/*
 * Checks that cutfaceholes moves the qualifying loops of a hole list into a face. The fixture
 * builds a design with one square face of side 20, and the test compares the caller's list, the
 * face's loops and its section tree after the call. Moved loops leave empty records in the
 * caller's list, so it can still be walked by position and is freed in teardown.
 */
#include "core/fold/holestofaces.h"

#include "core/fold/faceparts.h"
#include "core/mfg/loops.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

// The new loop goes in front of next, so nested calls read in list order.
zholesec* loopof(zitem* items, int nesting, zholesec* next) {
  zholesec* h = nullptr;
  newloop(&h);
  h->items = items;
  h->nesting = static_cast<int16_t>(nesting);
  h->next = next;
  return h;
}

int countitems(zitemtree* section) {
  zitem* items = gettreeitems(section, nullptr);
  return countlist(items);
}

}  // namespace

class HolesToFacesTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({});
    d_->facesection = newnamedtreenode("D1");
    face_ = createface(doc_, d_, square(0, 0, 20), nullptr, false);
  }
  void TearDown() override {
    while (holes_ != nullptr) {
      // The successor is read first because deleteloop releases the record that holds it.
      zholesec* next = holes_->next;
      deleteloop(&holes_);
      holes_ = next;
    }
    ideletetree_impl(&d_->facesection);
    FoldDocTest::TearDown();
  }
  zfolddesign* d_ = nullptr;
  zfoldface* face_ = nullptr;
  zholesec* holes_ = nullptr;
};

TEST_F(HolesToFacesTest, HolesInsideTheFaceMoveIntoIt) {
  // A hole inside, a hole beyond the face, an outer loop inside, and a
  // loop of a higher code half over the right edge.
  holes_ = loopof(square(5, 5, 2), 2,
                  loopof(square(30, 30, 2), 2, loopof(square(10, 10, 2), 1, loopof(foldtest::outline({{22, 5}, {18, 5}, {18, 9}, {22, 9}}), 3, nullptr))));
  EXPECT_EQ(cutfaceholes(doc_, holes_, face_), 5);
  zholesec* inside = holes_;
  zholesec* beyond = inside->next;
  zholesec* outer = beyond->next;
  zholesec* across = outer->next;
  EXPECT_EQ(inside->items, nullptr);
  EXPECT_NE(beyond->items, nullptr);
  // Position alone does not decide: this loop lies inside the face but has nesting 1, while those
  // with 2 and 3 are taken.
  EXPECT_NE(outer->items, nullptr);
  EXPECT_EQ(across->items, nullptr);
  // The face has two holes and an "INSIDE" section of their five lines.
  int n = 0;
  for (zholesec* h = face_->loops; h != nullptr; h = h->next) ++n;
  EXPECT_EQ(n, 2);
  zitemtree* in = findsubsection(face_->facesection, "INSIDE");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(countitems(in), 5);
  EXPECT_EQ(findsubsection(face_->facesection, "OUTSIDE"), face_->outlinesection);
  // Nothing left to move.
  EXPECT_EQ(cutfaceholes(doc_, holes_, face_), 0);
  EXPECT_EQ(cutfaceholes(doc_, nullptr, face_), 0);
  EXPECT_EQ(cutfaceholes(doc_, holes_, nullptr), 0);
  EXPECT_TRUE(msgok());
}
