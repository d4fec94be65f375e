#include <cstdlib>

#include "core/fold/modelediting.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/ws/tempdocs.h"
#include "foldfixture.h"

using foldtest::square;

class PasteSectionTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    iinitview_impl(&view_);
  }
  void TearDown() override {
    freeview(&view_);
    FoldDocTest::TearDown();
  }
  zview_tag view_{};
};

TEST_F(PasteSectionTest, EdgesOnlyViewGivesNoPictureAndTheWholeSection) {
  design({square(0, 0, 10)});
  state()->viewmode = 1;
  zitemtree* section = nullptr;
  int mode = -1;
  make3dimagesec(doc_, &view_, 0, &section, &mode);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(mode, 1);
  zitemtree* picture = nullptr;
  finditembynum(section, 100, &picture);
  EXPECT_EQ(picture, nullptr);
  ideletetree_impl(&section);
  clearmsg();

  // The paste section of such a view is the whole section, kept by the
  // core until it is deleted.
  zitemtree* pasted = iMake3DPasteSec_impl(doc_, &view_);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted, get3dpastesection());
  iDelete3DPasteSec_impl();
  EXPECT_EQ(get3dpastesection(), nullptr);
  clearmsg();
}

TEST_F(PasteSectionTest, BadCallsMakeNothing) {
  zitemtree* section = reinterpret_cast<zitemtree*>(1);
  make3dimagesec(doc_, nullptr, 0, &section, nullptr);
  EXPECT_EQ(section, nullptr);
  make3dimagesec(nullptr, &view_, 0, &section, nullptr);
  EXPECT_EQ(section, nullptr);
  EXPECT_EQ(iMake3DPasteSec_impl(nullptr, &view_), nullptr);
  EXPECT_TRUE(msgok());
}
