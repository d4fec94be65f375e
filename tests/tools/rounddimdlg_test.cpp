// The rounded-dimension warning: the listed dimensions with their values
// and the resets to the actual values.
#include "defaults/catalogue/designgroups.h"
#include "iface/designtools.h"
#include "platform/base/registry.h"
#include "platform/qt/hooks.h"
#include "tests/tools/toolsfixture.h"
#include "tools/rounddimdlg.h"

namespace {

TEST(RoundedDims, ResetCommand) {
  EXPECT_EQ(ResetRoundedText("(:,2)"), "CHA (:,2) LEV 0 TO TEXT \"\" DIMROUND -1");
}

class RoundedDimsDialog : public ToolsTest {};

// The line is 10.3 long but its dimension carries the typed text "10", so the check counts one
// rounded dimension until the reset clears that text.
TEST_F(RoundedDimsDialog, ListsRoundedDimensionsAndResetsAllWithoutARow) {
  draw("FROM 0,0 TO 10.3,0");
  draw("distance START(1) END(1) at 0 extend (5,-10) TEXT \"10\" CP");
  ASSERT_EQ(icheckRoundedDims(view_->GetZDoc(), nullptr, nullptr), 1);
  // Starts at -1 so that a hook that never ran fails the row count below instead of passing as an
  // empty list.
  int rows = -1;
  std::string shown, actual;
  // Must be set before domodal, as the list is read and the reset run from inside the hook.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& w = static_cast<CWarningRoundDimDlg&>(d);
    rows = w.Count();
    shown = w.RowText(0, 0);
    actual = w.RowText(0, 1);
    // With no row selected, ResetAll still has to reset the dimension.
    w.SelectRows({});
    w.ResetAll();
    w.onok();
    return w.result();
  });
  CWarningRoundDimDlg dialog(view_);
  dialog.domodal(view_);
  // The hook holds references to this test's locals, so it is cleared before they go out of scope.
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(shown, "10");
  EXPECT_NE(actual.find("10.3"), std::string::npos) << actual;
  const auto reset = runs("loggeom 'CHA ");
  // The guard is needed because back() on an empty vector is undefined.
  ASSERT_EQ(reset.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(reset[0].find(" LEV 0 TO TEXT \"\" DIMROUND -1"), std::string::npos) << reset[0];
  EXPECT_EQ(icheckRoundedDims(view_->GetZDoc(), nullptr, nullptr), 0);
  EXPECT_TRUE(view_->GetViewSelection()->IsEmpty());
}

// The warning after a design opens comes only when the user's options ask
// for it and the design holds rounded dimensions.
TEST_F(RoundedDimsDialog, TheWarningFollowsTheUsersOption) {
  auto store = [](int on) {
    CDimensionFormatDefaults format(nullptr, "");
    format.SetNumber("WarningRoundDim", on);
    return format.MarkModifiedAndSave();
  };
  int shown = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // Other dialogs are cancelled too but not counted.
    if (d.templateid() == 626) ++shown;
    return qb::kAnswerCancel;
  });
  ASSERT_TRUE(store(1));
  WarnRoundedDimensions(view_);
  EXPECT_EQ(shown, 0) << "no rounded dimension yet";
  draw("FROM 0,0 TO 10.3,0");
  draw("distance START(1) END(1) at 0 extend (5,-10) TEXT \"10\" CP");
  WarnRoundedDimensions(view_);
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(store(0));
  WarnRoundedDimensions(view_);
  // The count is cumulative: still 1 means that the option set to 0 kept the dialog away, although
  // the rounded dimension is still there.
  EXPECT_EQ(shown, 1);
  qb::desk::setmodalhook(nullptr);
}

}  // namespace
