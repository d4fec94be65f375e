// The redraw box after a command takes in the items it touched, and only
// while the design is drawn in a shown view.
#include <gtest/gtest.h>

#include "../model/designfixture.h"
#include "core/style/redrawbox.h"
#include "korvid/refresh.h"
#include "korvid/screendraw.h"

namespace {

class RedrawBox : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    gwork->refreshopen = 0;
    addline(doc.rootsection, 100, 0, 0, 10, 0);
    addline(doc.rootsection, 200, 20, 5, 30, 5);
    addline(doc.rootsection, 300, 50, 50, 60, 70);
  }
  void TearDown() override {
    gwork->refreshopen = 0;
    DesignTest::TearDown();
  }
};

TEST_F(RedrawBox, TakesInTheItemsOfTheRange) {
  addredrawbox(&doc.workenv, 100, 200);
  EXPECT_EQ(gwork->refreshopen, 0);  // nothing is drawn yet

  viewscreenstate(&view)->wnd.shown = 1;
  doc.displayed = 1;
  addredrawbox(&doc.workenv, 100, 200);
  ASSERT_EQ(gwork->refreshopen, 1);
  EXPECT_FLOAT_EQ(gwork->refresharea.xmin, 0.0f);
  EXPECT_FLOAT_EQ(gwork->refresharea.xmax, 30.0f);
  EXPECT_FLOAT_EQ(gwork->refresharea.ymax, 5.0f);
  // A range that holds nothing leaves the box as it is.
  addredrawbox(&doc.workenv, 400, 900);
  EXPECT_FLOAT_EQ(gwork->refresharea.xmax, 30.0f);
  addredrawbox(&doc.workenv, 300, 300);
  EXPECT_FLOAT_EQ(gwork->refresharea.xmax, 60.0f);
  EXPECT_FLOAT_EQ(gwork->refresharea.ymax, 70.0f);
  EXPECT_TRUE(msgok());
}

}  // namespace
