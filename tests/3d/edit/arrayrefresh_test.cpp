// The steps of an array of copies from its block and gutters, and the
// copies laid out again or refreshed in place.
#include "3d/edit/arrayrefresh.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../../core/fold/foldfixture.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"

namespace {

class ArrayRefresh : public FoldDocTest {
 protected:
  void TearDown() override {
    iClearArrayCopyData_impl(doc_);
    FoldDocTest::TearDown();
  }
  // An array over a 100 by 50 fill, copying the given design.
  zarraycopy* array(zfolddesign* copied) {
    zarraycopy* a = new zarraycopy{};
    a->boxsize[0] = 20;
    a->boxsize[1] = 30;
    a->boxsize[2] = 5;
    a->gutter[0] = 2;
    a->gutter[1] = 3;
    a->gutter[2] = 1;
    a->axis2d[0][0] = a->axis2d[1][1] = 1.0f;
    a->xaxis[0] = a->yaxis[1] = a->zaxis[2] = 1.0f;
    a->filllength[0] = 100;
    a->filllength[1] = 50;
    a->counts[0] = a->counts[1] = a->counts[2] = 1;
    a->totalcopies = 1;
    if (copied != nullptr) {
      a->designs = static_cast<zfolddesign**>(std::calloc(1, sizeof(zfolddesign*)));
      a->designs[0] = copied;
      a->ndesigns = 1;
    }
    state()->arraycopydata = a;
    return a;
  }
};

TEST_F(ArrayRefresh, StepsAreTheBlockAndItsGutter) {
  zarraycopy* a = array(nullptr);
  arraysteps(doc_);
  EXPECT_FLOAT_EQ(a->step[0], 22);
  EXPECT_FLOAT_EQ(a->step[1], 33);
  // Without an array nothing happens.
  iClearArrayCopyData_impl(doc_);
  arraysteps(doc_);
  EXPECT_EQ(state()->arraycopydata, nullptr);
}

TEST_F(ArrayRefresh, RelayoutFitsTheFillInPlaceKeepsTheCounts) {
  zfolddesign d{};
  zfolddesign other{};
  zarraycopy* a = array(&d);
  arraysteps(doc_);
  a->counts[0] = 2;
  a->counts[1] = 3;
  // In place: the counts stay, the total follows them.
  arrayrefresh(doc_, 0);
  EXPECT_EQ(a->counts[0], 2);
  EXPECT_EQ(a->totalcopies, 6);
  // Laid out again: as many as fit the fill.
  a->requested[0] = a->requested[1] = 0;
  arrayrefresh(doc_, 1);
  EXPECT_GT(a->counts[0], 2);
  EXPECT_EQ(a->totalcopies, a->counts[0] * a->counts[1]);
  // A design the array does not copy leaves it alone.
  a->counts[0] = 7;
  refresharraycopies(doc_, &other);
  EXPECT_NE(a->totalcopies, 7 * a->counts[1]);
  refresharraycopies(doc_, &d);
  EXPECT_EQ(a->totalcopies, 7 * a->counts[1]);
}

}  // namespace
