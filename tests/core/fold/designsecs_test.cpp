/*
 * Checks how design sections move from a source document into a target and how their numbers are
 * chosen. Each test puts numbered sections under UNFOLDED, calls adddesignsecs, and reads the
 * result back by name through number(). The target doc_ comes from the base fixture, while source_
 * is built and freed here.
 */
#include "core/fold/designsecs.h"

#include <cstdlib>
#include <string>

#include "core/fold/boardtexture.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

class DesignSecsTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    source_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(source_);
    newfolddocument(source_, false);
    // The target is made current last, once the source document is set up.
    setcurdoc(doc_);
  }
  void TearDown() override {
    freedoc(source_);
    std::free(source_);
    FoldDocTest::TearDown();
  }
  static zitemtree* unfolded(zdoc_tag* d) { return findsubsection(d->rootsection, "UNFOLDED"); }
  // A missing section gives -1, so a lost design fails the comparison instead of being read
  // through null.
  int number(const char* name) {
    const zitemtree* s = findsubsection(unfolded(doc_), name);
    return s != nullptr ? s->firstnum : -1;
  }
  zdoc_tag* source_ = nullptr;
};

}  // namespace

TEST_F(DesignSecsTest, AddedDesignsFollowOnWithTheStep) {
  addsubsection(doc_, unfolded(doc_), "D1", 10, 0);
  addsubsection(doc_, unfolded(doc_), "D2", 20, 0);
  zitemtree* s1 = addsubsection(source_, unfolded(source_), "D1", 10, 0);
  addsubsection(source_, s1, "FACE1", 10, 0);
  addsubsection(source_, unfolded(source_), "D3", 30, 0);  // D2 is missing
  // Two designs exist and three come in, so source D1 becomes D3 and D3 becomes D5. With a step of
  // 10 after 20, D4 still takes 40 though the source has no D2.
  adddesignsecs(doc_, source_, 2, 1, 3);
  EXPECT_EQ(number("D3"), 30);
  EXPECT_EQ(number("D4"), 40);
  EXPECT_EQ(number("D5"), 50);
  // The first moved over with its content; the source keeps none of them.
  EXPECT_NE(findsubsection(findsubsection(unfolded(doc_), "D3"), "FACE1"), nullptr);
  EXPECT_EQ(findsubsection(unfolded(source_), "D1"), nullptr);
  EXPECT_EQ(findsubsection(unfolded(source_), "D3"), nullptr);

  renumberdesignsecs(doc_);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(number(("D" + std::to_string(k)).c_str()), k);
}

TEST_F(DesignSecsTest, AFirstNumberOfOneKeepsStepOne) {
  addsubsection(doc_, unfolded(doc_), "D1", 1, 0);
  addsubsection(doc_, unfolded(doc_), "D2", 2, 0);
  adddesignsecs(doc_, source_, 2, 1, 3);
  EXPECT_EQ(number("D3"), 3);
  EXPECT_EQ(number("D5"), 5);
}

TEST_F(DesignSecsTest, NumbersNearTheTopRenumberFirst) {
  addsubsection(doc_, unfolded(doc_), "D1", 10, 0);
  addsubsection(doc_, unfolded(doc_), "D2", 29000, 0);
  // At a step of ten D2991 would get 29910. The count of 2990 is only passed in; two sections
  // really exist.
  adddesignsecs(doc_, source_, 2990, 1, 1);
  EXPECT_EQ(number("D1"), 1);
  EXPECT_EQ(number("D2"), 2);
  EXPECT_EQ(number("D2991"), 2991);
}
