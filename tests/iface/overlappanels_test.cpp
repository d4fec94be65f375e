// The overlap panel export on a flat carton: the stacks of its folded copy
// and the panel-line trees in one record, which the clearing export frees.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/cmds/cmdfixture.h"
#include "core/fold/overlappanels.h"
#include "core/geom/primitives.h"
#include "core/graphics/panelset.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "iface/designtools.h"
#include "iface/model3d.h"

namespace {

class OverlapExport : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    for (const char* l : {"FROM 0,0 TO 90,0 TYPE 1", "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
                          "FROM 0,50 TO 0,0 TYPE 1", "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2"})
      EXPECT_EQ(run(l), "      ") << l;
  }
  void TearDown() override {
    iDelOverlapPanels(&set_);
    CmdTest::TearDown();
  }
  void folded() {
    definevarbyname(&doc_, "FOLDA.");
    ASSERT_EQ(setrealvarbyname(&doc_, "FOLDA.NFOLDS", 2.0f), 1);
  }
  zpanelset set_;
};

TEST_F(OverlapExport, FoldedCartonFillsStacksAndTrees) {
  folded();
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(iGetOverlapPanels(&doc_, &view_, kind, 1, &set_), 1);
    ASSERT_EQ(set_.count, 3);
    EXPECT_EQ(set_.groupcount, 3);
    ASSERT_NE(set_.groupstarts, nullptr);
    EXPECT_EQ(set_.groupstarts[3], 3);
    float area = 0.0f;
    for (int i = 0; i < set_.count; ++i) {
      const zpanelentry& e = set_.entries[i];
      EXPECT_NE(e.outline, nullptr);
      EXPECT_NE(e.visible, nullptr);
      EXPECT_EQ(e.printkind, 1);  // nothing lies on another panel
      EXPECT_EQ(e.face, nullptr);  // the folded copy is gone
      area += std::fabs(calcchainarea(e.outline));
    }
    EXPECT_NEAR(area, 90.0f * 50.0f, 1.0f);
    EXPECT_NE(set_.tree, nullptr);
    // The second tree only for kind 1 with the flag.
    EXPECT_EQ(set_.overlaptree != nullptr, kind == 1);
    iDelOverlapPanels(&set_);
    EXPECT_EQ(set_.entries, nullptr);
    EXPECT_EQ(set_.tree, nullptr);
  }
}

TEST_F(OverlapExport, WithoutStacksOnlyTheTrees) {
  // Kind 3 never folds; a design never folded has no stacks.
  folded();
  EXPECT_EQ(iGetOverlapPanels(&doc_, &view_, 3, 1, &set_), 0);
  EXPECT_EQ(set_.entries, nullptr);
  EXPECT_EQ(set_.count, 0);
  EXPECT_NE(set_.tree, nullptr);
  EXPECT_NE(set_.overlaptree, nullptr);
  iDelOverlapPanels(&set_);
  ASSERT_EQ(deletevarbyname(&doc_, "FOLDA.NFOLDS"), 1);
  EXPECT_EQ(iGetOverlapPanels(&doc_, &view_, 2, 0, &set_), 0);
  EXPECT_FALSE(msgis("NOTIMP"));
  EXPECT_EQ(set_.entries, nullptr);
  EXPECT_NE(set_.tree, nullptr);
  EXPECT_EQ(set_.overlaptree, nullptr);
}

TEST_F(OverlapExport, ClearingFreesEveryEntryEverBuilt) {
  // A list whose in-use count fell below the entries it owns.
  set_.entries = new zpanelentry[2]();
  set_.count = 1;
  set_.assigned = 2;
  zlineitem* l = newlinexy(0, 0, 10, 0);
  set_.entries[1].outline = l;
  set_.entries[1].visible = icopyitemlist_impl(l, nullptr);
  iDelOverlapPanels(&set_);
  EXPECT_EQ(set_.entries, nullptr);
  EXPECT_EQ(set_.count, 0);
  for (int v : set_.viewslots) EXPECT_EQ(v, -1);
}

}  // namespace
