// Bound fields and the dialogs built on them: stripping-rule parameters, the
// machine reference point, the sheet and the double-knife removal.
#include <gtest/gtest.h>

#include <cmath>

#include "frontendfixture.h"
#include "mfg/frontend/variabledialogs.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/sectionpath.h"
#include "iface/frame.h"
#include "iface/overlays.h"
#include "platform/base/resources.h"

namespace {

// Runs the variable dialogs without a user: a test stores variables with put, hangs a script on
// onmodal that works the opened dialog, then calls the edit function and checks the variables, the
// recorded command lines and the message boxes. The macros are replaced by one-line bodies that
// set MAC variables, so reading those tells which macro the code ran. An onmodal script returns
// the dialog's answer, which is d.result() after an accepted OK or Cancel to leave it.
class MfgDialogs : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    // The stripping macros only say that they ran.
    macro("MFGSTRIPPARAM", "SET MAC.PREP = 1\n");
    // Counts up where the other two stubs just set 1, so the tests can tell one run of MFGFIXSRDEF
    // from two.
    macro("MFGFIXSRDEF", "SET MAC.FIX = MAC.FIX+1\n");
    macro("MFGGETREFPT", "SET MAC.REF = 1\n");
    put("MAC.PREP", 0);
    put("MAC.FIX", 0);
    put("MAC.REF", 0);
  }
  bool enabled(qb::desk::Dialog& d, uint32_t id) { return d.getdlgitem(id)->isenabled(); }
};

// One pass through load, change and OK. It ties the dialog items to their variables and checks
// both the stored values and the commands issued on the way.
TEST_F(MfgDialogs, BoundFieldsReadScaleAndWrite) {
  put("STRIP.SNAP", 30);
  put("STRIP.TYP", 2);
  put("STRIP.NBRI", 7);
  put("STRIP.GRID.BEND", 30);
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CSRParamDlg&>(dd);
    EXPECT_NE(d.getdlgitem(2438)->text().find("30"), std::string::npos) << d.getdlgitem(2438)->text();
    // The variable and the text hold degrees while GetValue and SetValue work in radians: 30
    // degrees reads as 0.5235987, and setting 0.7853981 stores 45.
    EXPECT_NEAR(d.snap.GetValue(), 0.5235987f, 1e-6f);
    d.snap.SetValue(0.7853981f);
    EXPECT_NEAR(d.snap.StoredValue(), 45.0f, 1e-4f);
    // The radio group holds the 1-based number of its button.
    EXPECT_TRUE(checked(d, 2427));
    EXPECT_FALSE(checked(d, 2426));
    // STRIP.NBRI is 7 and its group starts at 2429, so the checked button is 2429 + 7 - 1 = 2435.
    EXPECT_TRUE(checked(d, 2435));  // (&F)默认
    // A missing check box variable loads cleared.
    EXPECT_FALSE(checked(d, 2456));
    // Item 2440 follows check box 2456 and stays disabled while that is cleared.
    EXPECT_FALSE(enabled(d, 2440));
    // The index counts from 0 and the variable from 1, so index 0 here ends up as STRIP.TYP = 1
    // after OK.
    MfgSetRadioIndex(d, 2426, 0);
    MfgSetRadioIndex(d, 2429, 0);  // &0
    d.checkdlgbutton(2456, qb::kChecked);
    d.onok();
    return d.result();
  };
  // Emptied just before the call, so the ran checks below see the commands of this dialog run
  // alone.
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

// The MFGSTRIPPARAM stub sets nothing but MAC.PREP, so STRIP.GRID.BNLN, asserted missing at the
// start, has to be created by the dialog code. The check box left cleared is written as 0.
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

// Clicking 2456 does not wait for OK: the texts typed so far are evaluated and stored, and
// MFGFIXSRDEF runs once, all while the dialog is still open.
TEST_F(MfgDialogs, TickingTheBendLengthWritesEverythingAtOnce) {
  put("STRIP.GRID.BNLN", 0);
  put("STRIP.WBRI", 3);
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CSRParamDlg&>(dd);
    // A field takes an expression, so "4+1" is stored in STRIP.WBRI as 5.
    type(d, 2437, "4+1");
    click(d, 2456);
    EXPECT_FLOAT_EQ(real("STRIP.WBRI"), 5);
    EXPECT_FLOAT_EQ(real("STRIP.GRID.BNLN"), 1);
    EXPECT_FLOAT_EQ(real("MAC.FIX"), 1);
    EXPECT_TRUE(enabled(d, 2440));
    // The script ends without calling onok, so the values checked afterwards can come only from
    // the click.
    return qb::kAnswerCancel;
  };
  EditStripRuleParams(&view);
  // What the click wrote stays after Cancel.
  EXPECT_FLOAT_EQ(real("STRIP.WBRI"), 5);
}

// OK with one unreadable text must leave STRIP.WBRI at 3, keep the dialog open and skip the
// MFGFIXSRDEF run. Item 2436 gets a readable text, so the refusal comes from 2437.
TEST_F(MfgDialogs, ABadTextStopsTheExchange) {
  put("STRIP.WBRI", 3);
  put("STRIP.POI", 2);
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CSRParamDlg&>(dd);
    type(d, 2436, "3");
    type(d, 2437, "1/(");
    // Drops the commands issued while the dialog was opening, so the two ran checks at the end
    // cover just the refused OK.
    view.lines.clear();
    d.onok();
    EXPECT_FALSE(d.ended());
    // The refused OK leaves the dialog open, so the script has to answer Cancel itself for the
    // edit function to return.
    return qb::kAnswerCancel;
  };
  EditStripRuleParams(&view);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), std::string(qb::res::string(21466)));
  EXPECT_FLOAT_EQ(real("STRIP.WBRI"), 3);
  EXPECT_FALSE(view.ran("oldvar STRIP.WBRI"));
  EXPECT_FALSE(view.ran("exe MFGFIXSRDEF FILE MFG"));
}

// REF.XTYP = 2 selects 5461 + 2 - 1 = 5462. Choosing index 0 writes 1 back, and the expression
// "1/2" is stored as 0.5.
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

// The sheet dialog's fields, width first.
constexpr uint32_t kSheetWidth = 28861;

// The member order is also the order of the dialog items from kSheetWidth on: width, height, left,
// right, top, bottom. The brace lists and the typed texts in the tests depend on it.
struct SheetValues {
  float w, h, l, r, t, b;
};

// Checks the sheet in two places that have to agree: expectsheet reads the LAY.SHT1 variables,
// drawn measures the sheet built from them. A test that looked at one of them could miss a change
// or an undo that did not reach the other.
class MfgSheetSize : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    sheet({600, 400, 5, 5, 5, 5});
    // Makes sure the starting sheet really was drawn, since the tests compare later sizes with
    // these 600 units.
    ASSERT_NEAR(drawn().xmax - drawn().xmin, 600.0f, 0.01f);
  }
  void sheet(const SheetValues& v) {
    put("LAY.SHT1.SIZEX", v.w), put("LAY.SHT1.SIZEY", v.h), put("LAY.SHT1.LEFT", v.l);
    put("LAY.SHT1.RIGHT", v.r), put("LAY.SHT1.TOP", v.t), put("LAY.SHT1.BOTTOM", v.b);
    // The variables must be stored first, because the sheet is built from them. Any message this
    // leaves is cleared so that it does not reach the test.
    imakesheet(z, view.GetZView());
    clearmsg();
  }
  void expectsheet(const SheetValues& v) {
    EXPECT_FLOAT_EQ(real("LAY.SHT1.SIZEX"), v.w);
    EXPECT_FLOAT_EQ(real("LAY.SHT1.SIZEY"), v.h);
    EXPECT_FLOAT_EQ(real("LAY.SHT1.LEFT"), v.l);
    EXPECT_FLOAT_EQ(real("LAY.SHT1.RIGHT"), v.r);
    EXPECT_FLOAT_EQ(real("LAY.SHT1.TOP"), v.t);
    EXPECT_FLOAT_EQ(real("LAY.SHT1.BOTTOM"), v.b);
  }
  // The six texts typed and OK pressed; whether the dialog ended.
  bool enter(const std::vector<std::string>& texts) {
    bool ended = false;
    onmodal = [&](qb::desk::Dialog& d) {
      // Text i goes to item 28861 + i, so the second one, the height, goes to 28862.
      for (size_t i = 0; i < texts.size(); ++i) type(d, kSheetWidth + static_cast<uint32_t>(i), texts[i]);
      d.onok();
      ended = d.ended();
      // A refused entry leaves the dialog open. Cancel then closes it, and the false in ended
      // tells the test about the refusal.
      return ended ? d.result() : qb::kAnswerCancel;
    };
    EditSheetSize(&view);
    return ended;
  }
  zsize_tag drawn() {
    // Starts as zeros, so if the call fills nothing in, the width comes out as 0 and fails the
    // size checks.
    zsize_tag box{};
    igetsheetsize(z, &box);
    clearmsg();
    return box;
  }
};

TEST_F(MfgSheetSize, TheSheetShownIsChangedAndDrawnInOneUndoStep) {
  // The fields show the sheet the layout holds.
  std::string shown;
  onmodal = [&](qb::desk::Dialog& d) {
    shown = d.getdlgitem(kSheetWidth)->text();
    return qb::kAnswerCancel;
  };
  EditSheetSize(&view);
  // stof reads the leading number and ignores whatever text follows it.
  EXPECT_EQ(std::stof(shown), 600.0f);
  ASSERT_TRUE(enter({"1000", "700", "20", "20", "30", "2*15"}));
  // The streamed part is evaluated only when the check fails, that is when boxes has an entry, so
  // front() is never called on an empty list.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  expectsheet({1000, 700, 20, 20, 30, 30});
  EXPECT_TRUE(view.ran("oldvar LAY.SHT1."));
  EXPECT_NEAR(drawn().xmax - drawn().xmin, 1000.0f, 0.01f);
  EXPECT_NEAR(drawn().ymax - drawn().ymin, 700.0f, 0.01f);
  // The variables and the sheet drawn from them go back together.
  int failed = 0;
  // A single UNDO has to bring back both the six variables and the drawn sheet.
  view.RunPlain("UNDO", &failed);
  EXPECT_EQ(failed, 0);
  expectsheet({600, 400, 5, 5, 5, 5});
  EXPECT_NEAR(drawn().xmax - drawn().xmin, 600.0f, 0.01f);
  EXPECT_NEAR(drawn().ymax - drawn().ymin, 400.0f, 0.01f);
}

TEST_F(MfgSheetSize, ARefusedSheetLeavesTheLayoutAsItWas) {
  const std::string unreadable(qb::res::string(21466)), small(qb::res::string(23037));
  // Each row holds the six texts and the message they must cause. Margins that use up the size
  // exactly are refused as well: 500 + 500 on a width of 1000 leaves 0, and 350 + 400 exceeds the
  // height of 700.
  const struct {
    std::vector<std::string> texts;
    std::string message;
  } cases[] = {
      {{"1000", "1/(", "0", "0", "0", "0"}, unreadable},
      {{"0", "700", "0", "0", "0", "0"}, small},
      {{"1000", "0.001", "0", "0", "0", "0"}, small},
      {{"1000", "700", "-1", "0", "0", "0"}, "边距不能小于0."},
      {{"1000", "700", "500", "500", "0", "0"}, "边距占满了纸张, 没有可用的地方."},
      {{"1000", "700", "0", "0", "350", "400"}, "边距占满了纸张, 没有可用的地方."},
  };
  for (const auto& c : cases) {
    // Cleared for each row, or a message from the row before could satisfy the check.
    boxes.clear();
    view.lines.clear();
    EXPECT_FALSE(enter(c.texts)) << c.texts[0] << " " << c.texts[1];
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), c.message);
    expectsheet({600, 400, 5, 5, 5, 5});
    EXPECT_FALSE(view.ran("oldvar LAY.SHT1."));
  }
}

// The variables keep the inches as typed while the sheet is drawn scaled by unitscale: 40 * 25.4 =
// 1016.
TEST_F(MfgSheetSize, AnInchLayoutTakesInches) {
  z->unitscale = 25.4f;
  ASSERT_TRUE(enter({"40", "30", "1", "1", "1", "1"}));
  expectsheet({40, 30, 1, 1, 1, 1});
  EXPECT_NEAR(drawn().xmax - drawn().xmin, 1016.0f, 0.05f);
}

class MfgDoubleKnives : public MfgFrontendTest {
 protected:
  void TearDown() override {
    // The runner is set through a free function and outlives the test body, while the lambdas
    // capture locals of the test by reference. It has to be taken out before the next test.
    SetMfgBlockRunner(nullptr);
    MfgFrontendTest::TearDown();
  }
};

// With LAY.KNIFE at 1 the function asks message 22371 before it opens the tolerance dialog.
// Answering No ends it there with false.
TEST_F(MfgDoubleKnives, RemovedKnivesAreOfferedBack) {
  put("LAY.KNIFE", 1);
  answers = {qb::kAnswerNo};
  EXPECT_FALSE(RemoveDoubleKnives(&view));
  EXPECT_EQ(dialogsrun, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(qb::res::string(22371)));
}

// Taking the knives back out of a layout that has lost its one-up layer
// changes nothing and is not reported as done.
TEST_F(MfgDoubleKnives, TakingKnivesOutWithoutOneUpsIsRefused) {
  deletedocsection(z, ":L1");
  // Clears what the deletion may have left, so that msgok below judges RemoveDoubleKnives alone.
  clearmsg();
  ASSERT_EQ(findsection(z, z->rootsection, "L1"), nullptr);
  put("LAY.KNIFE", 1);
  answers = {qb::kAnswerYes};
  EXPECT_FALSE(RemoveDoubleKnives(&view));
  EXPECT_EQ(dialogsrun, 0);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(real("LAY.KNIFE"), 1.0f, 1e-6f);
}

// The tolerances 1.02 and 0.03 are divided by unitscale, giving about 0.0402 and 0.0012. They
// travel to the macro in the temporary variables &tmps and &tmpt, which are gone once the call
// returns.
TEST_F(MfgDoubleKnives, InchToleranceAndTheOptimisingAction) {
  z->unitscale = 25.4f;
  std::vector<std::string> commands;
  SetMfgBlockRunner([&](CKMView*, const std::string& c) {
    commands.push_back(c);
    // A runner returns false when the command worked and true when it failed.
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
    // The last error code selects what happens after a failure: LNCLOS leads to question 22370,
    // and No ends the call without filling item list 12.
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
  // This runner would report success, so the false result and the open dialog must come from the
  // range check on the typed -1.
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

// A failure other than LNCLOS asks nothing and opens a second dialog with the error. The script
// presses OK in both and notes their template ids to tell them apart. No flushundo is issued,
// unlike after a successful run.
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
