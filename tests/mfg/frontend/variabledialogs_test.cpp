// Bound fields and the dialogs built on them: stripping-rule parameters, the
// machine reference point and the double-knife removal.
#include <gtest/gtest.h>

#include <cmath>

#include "frontendfixture.h"
#include "mfg/frontend/variabledialogs.h"
#include "iface/frame.h"
#include "platform/base/resources.h"

namespace {

class MfgDialogs : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    // The stripping macros only say that they ran.
    macro("MFGSTRIPPARAM", "SET MAC.PREP = 1\n");
    macro("MFGFIXSRDEF", "SET MAC.FIX = MAC.FIX+1\n");
    macro("MFGGETREFPT", "SET MAC.REF = 1\n");
    put("MAC.PREP", 0);
    put("MAC.FIX", 0);
    put("MAC.REF", 0);
  }
  bool enabled(qb::desk::Dialog& d, uint32_t id) { return d.getdlgitem(id)->isenabled(); }
};

TEST_F(MfgDialogs, BoundFieldsReadScaleAndWrite) {
  put("STRIP.SNAP", 30);
  put("STRIP.TYP", 2);
  put("STRIP.NBRI", 7);
  put("STRIP.GRID.BEND", 30);
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CSRParamDlg&>(dd);
    EXPECT_NE(d.getdlgitem(2438)->text().find("30"), std::string::npos) << d.getdlgitem(2438)->text();
    EXPECT_NEAR(d.snap.GetValue(), 0.5235987f, 1e-6f);
    d.snap.SetValue(0.7853981f);
    EXPECT_NEAR(d.snap.StoredValue(), 45.0f, 1e-4f);
    // The radio group holds the 1-based number of its button.
    EXPECT_TRUE(checked(d, 2427));
    EXPECT_FALSE(checked(d, 2426));
    EXPECT_TRUE(checked(d, 2435));  // (&F)默认
    // A missing check box variable loads cleared.
    EXPECT_FALSE(checked(d, 2456));
    EXPECT_FALSE(enabled(d, 2440));
    MfgSetRadioIndex(d, 2426, 0);
    MfgSetRadioIndex(d, 2429, 0);  // &0
    d.checkdlgbutton(2456, qb::kChecked);
    d.onok();
    return d.result();
  };
  view.lines.clear();
  EditStripRuleParams(&view);
  EXPECT_EQ(dialogsrun, 1);
  EXPECT_FLOAT_EQ(real("STRIP.TYP"), 1);
  EXPECT_FLOAT_EQ(real("STRIP.NBRI"), 1);
  EXPECT_FLOAT_EQ(real("STRIP.GRID.BNLN"), 1);
  EXPECT_TRUE(view.ran("oldvar STRIP.GRID.BNLN"));
  EXPECT_TRUE(view.ran("oldvar strip."));
  EXPECT_TRUE(view.ran("exe MFGFIXSRDEF FILE MFG"));
  EXPECT_FLOAT_EQ(real("MAC.PREP"), 1);
  EXPECT_FLOAT_EQ(real("MAC.FIX"), 1);
  // "STRIP.NBRI" is written without recording.
  EXPECT_FALSE(view.ran("oldvar STRIP.NBRI"));
}

TEST_F(MfgDialogs, StripParametersArePreparedAndSupportTypeChosen) {
  ASSERT_FALSE(has("STRIP.GRID.BNLN"));
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CSRParamDlg&>(dd);
    EXPECT_FALSE(enabled(d, 2440));
    MfgSetRadioIndex(d, 2426, 1);  // (&R)支架
    d.onok();
    return d.result();
  };
  EditStripRuleParams(&view);
  EXPECT_TRUE(has("STRIP.GRID."));
  EXPECT_FLOAT_EQ(real("STRIP.GRID.BNLN"), 0);
  EXPECT_FLOAT_EQ(real("STRIP.TYP"), 2);
}

TEST_F(MfgDialogs, TickingTheBendLengthWritesEverythingAtOnce) {
  put("STRIP.GRID.BNLN", 0);
  put("STRIP.WBRI", 3);
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CSRParamDlg&>(dd);
    type(d, 2437, "4+1");
    click(d, 2456);
    EXPECT_FLOAT_EQ(real("STRIP.WBRI"), 5);
    EXPECT_FLOAT_EQ(real("STRIP.GRID.BNLN"), 1);
    EXPECT_FLOAT_EQ(real("MAC.FIX"), 1);
    EXPECT_TRUE(enabled(d, 2440));
    return qb::kAnswerCancel;
  };
  EditStripRuleParams(&view);
  // What the click wrote stays after Cancel.
  EXPECT_FLOAT_EQ(real("STRIP.WBRI"), 5);
}

TEST_F(MfgDialogs, ABadTextStopsTheExchange) {
  put("STRIP.WBRI", 3);
  put("STRIP.POI", 2);
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CSRParamDlg&>(dd);
    type(d, 2436, "3");
    type(d, 2437, "1/(");
    view.lines.clear();
    d.onok();
    EXPECT_FALSE(d.ended());
    return qb::kAnswerCancel;
  };
  EditStripRuleParams(&view);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), std::string(qb::res::string(21466)));
  EXPECT_FLOAT_EQ(real("STRIP.WBRI"), 3);
  EXPECT_FALSE(view.ran("oldvar STRIP.WBRI"));
  EXPECT_FALSE(view.ran("exe MFGFIXSRDEF FILE MFG"));
}

TEST_F(MfgDialogs, ReferencePoint) {
  put("REF.XTYP", 2);
  put("REF.YTYP", 1);
  put("REF.XOFF", 0);
  put("REF.YOFF", 0);
  onmodal = [&](qb::desk::Dialog& d) {
    EXPECT_TRUE(checked(d, 5462));
    MfgSetRadioIndex(d, 5461, 0);  // 纸张的中心
    type(d, 5465, "1/2");
    d.onok();
    return d.result();
  };
  EditReferencePoint(&view);
  EXPECT_FLOAT_EQ(real("MAC.REF"), 1);
  EXPECT_FLOAT_EQ(real("REF.XTYP"), 1);
  EXPECT_FLOAT_EQ(real("REF.XOFF"), 0.5f);
  EXPECT_TRUE(view.ran("oldvar ref."));
  EXPECT_TRUE(view.ran("oldvar REF.XOFF"));
}

class MfgDoubleKnives : public MfgFrontendTest {
 protected:
  void TearDown() override {
    SetMfgBlockRunner(nullptr);
    MfgFrontendTest::TearDown();
  }
};

TEST_F(MfgDoubleKnives, RemovedKnivesAreOfferedBack) {
  put("LAY.KNIFE", 1);
  answers = {qb::kAnswerNo};
  EXPECT_FALSE(RemoveDoubleKnives(&view));
  EXPECT_EQ(dialogsrun, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(qb::res::string(22371)));
}

TEST_F(MfgDoubleKnives, InchToleranceAndTheOptimisingAction) {
  z->unitscale = 25.4f;
  std::vector<std::string> commands;
  SetMfgBlockRunner([&](CKMView*, const std::string& c) {
    commands.push_back(c);
    return false;
  });
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CDKDialog&>(dd);
    EXPECT_NEAR(real("&tmps"), 1.02f / 25.4f, 1e-6f);
    EXPECT_NEAR(real("&tmpt"), 0.03f / 25.4f, 1e-6f);
    MfgSetRadioIndex(d, 2426, 1);
    d.onok();
    return d.result();
  };
  EXPECT_TRUE(RemoveDoubleKnives(&view));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "exe MFGDK with 1 &tmpt &tmps FILE MFG");
  EXPECT_TRUE(view.ran("flushundo"));
  EXPECT_FALSE(has("&tmps"));
}

TEST_F(MfgDoubleKnives, CloseLinesThenNoEndsWithoutHighlights) {
  SetMfgBlockRunner([&](CKMView*, const std::string&) {
    isetlasterror("LNCLOS");
    return true;
  });
  onmodal = [&](qb::desk::Dialog& d) {
    d.onok();
    return d.result();
  };
  answers = {qb::kAnswerNo};
  EXPECT_FALSE(RemoveDoubleKnives(&view));
  EXPECT_EQ(dialogsrun, 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), std::string(qb::res::string(22370)));
  EXPECT_EQ(view.GetItemList(12, 0), nullptr);
  EXPECT_FALSE(has("&tmpt"));
}

TEST_F(MfgDoubleKnives, ToleranceOutOfRangeKeepsTheDialogOpen) {
  SetMfgBlockRunner([&](CKMView*, const std::string&) { return false; });
  onmodal = [&](qb::desk::Dialog& d) {
    type(d, 2436, "-1");
    d.onok();
    EXPECT_FALSE(d.ended());
    return qb::kAnswerCancel;
  };
  EXPECT_FALSE(RemoveDoubleKnives(&view));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("1e+10"), std::string::npos) << boxes.back();
}

}  // namespace

namespace {

TEST_F(MfgDoubleKnives, AnotherFailureShowsTheCommandError) {
  SetMfgBlockRunner([&](CKMView*, const std::string&) {
    isetlasterror("UIVUND");
    return true;
  });
  std::vector<uint32_t> shown;
  onmodal = [&](qb::desk::Dialog& d) {
    shown.push_back(d.templateid());
    d.onok();
    return d.result();
  };
  EXPECT_FALSE(RemoveDoubleKnives(&view));
  // The tolerances, then the command error, and no second try.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], 460u);
  EXPECT_NE(shown[1], 460u);
  EXPECT_FALSE(view.ran("flushundo"));
}

}  // namespace
