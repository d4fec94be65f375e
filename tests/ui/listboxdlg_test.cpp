// The list choice dialog: single choice and the check list's buttons.
#include "ui/common/listboxdlg.h"

#include <gtest/gtest.h>

#include "app/kmapp.h"
#include "platform/base/winmsg.h"
#include "platform/qt/hooks.h"

namespace {

TEST(ListChoice, SingleChoiceStoresTheSelection) {
  CKMApp app;
  const std::vector<std::string> entries{"a", "b", "c"};
  // Neither a row nor the -1 of an empty selection, so a hook that never ran shows up.
  int selectedfirst = -5;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& l = static_cast<CListBoxDialog&>(d);
    selectedfirst = l.Selection();
    l.SetSelection(-1);
    // The selection is changed before onok, and OK with nothing selected still counts as accepted:
    // ChooseOne returns true and stores -1.
    l.onok();
    return qb::kAnswerOk;
  });
  int chosen = 1;
  EXPECT_TRUE(ChooseOne("t", "p", entries, 3, &chosen));
  EXPECT_EQ(selectedfirst, 1) << "the given index is selected";
  EXPECT_EQ(chosen, -1) << "nothing selected";
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // Row 2 is selected and then cancelled, so the caller's 0 must survive.
    static_cast<CListBoxDialog&>(d).SetSelection(2);
    d.oncancel();
    return qb::kAnswerCancel;
  });
  chosen = 0;
  EXPECT_FALSE(ChooseOne("t", "p", entries, 3, &chosen));
  EXPECT_EQ(chosen, 0);
  // A hook left in place would answer the dialogs of later tests too.
  qb::desk::setmodalhook(nullptr);
}

TEST(ListChoice, DisabledEntriesKeepTheirChecks) {
  CKMApp app;
  const std::vector<std::string> entries{"a", "b", "c", "d"};
  int checks[] = {0, 1, 0, 1};
  // Only a and d can be changed; b is held checked and c unchecked, so both fixed states are
  // covered.
  const int enabled[] = {1, 0, 0, 1};
  std::vector<std::vector<int>> seen;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& l = static_cast<CListBoxDialog&>(d);
    auto snap = [&] {
      std::vector<int> s;
      for (int i = 0; i < l.Count(); ++i) s.push_back(l.IsChecked(i) ? 1 : 0);
      seen.push_back(s);
    };
    // From 0,1,0,1 the buttons give 1,1,0,1, then 0,1,0,0, then 1,1,0,1 again: only the first and
    // last entries move.
    l.sendmessage(qb::kMsgCommand, 1004, 0);  // all on
    snap();
    l.sendmessage(qb::kMsgCommand, 1198, 0);  // all off
    snap();
    l.sendmessage(qb::kMsgCommand, 1006, 0);  // toggle
    snap();
    // Made after the last snapshot, so checks[0] ending at 0 shows that the state at OK is what
    // gets written back.
    l.SetChecked(0, false);
    l.onok();
    return qb::kAnswerOk;
  });
  ASSERT_TRUE(ChooseMany("t", "p", 4, entries, checks, enabled));
  qb::desk::setmodalhook(nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(seen[1], (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(seen[2], (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(checks[0], 0);
  EXPECT_EQ(checks[1], 1);
  EXPECT_EQ(checks[2], 0);
  EXPECT_EQ(checks[3], 1);
}

}  // namespace
