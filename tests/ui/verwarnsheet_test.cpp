// The version warning sheet: the pages of each kind, the texts of the
// general page, the attribute rows, and OK alone in Help's place.
#include "ui/dialogs/verwarnsheet.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// The record is zeroed first and at most size - 1 bytes are copied, so a text of any length leaves
// the last byte zero as the terminator.
zverwarnattr_tag attr(int id, int count, const char* text) {
  zverwarnattr_tag a{};
  a.id = static_cast<int16_t>(id);
  a.count = static_cast<int16_t>(count);
  std::strncpy(a.description, text, sizeof(a.description) - 1);
  return a;
}

// Runs the warning with a look at the sheet while it is up.
int show(int kind, int version, const std::vector<zverwarnattr_tag>& attrs, int logstatus, const char* log,
         const std::function<void(CVerWarnSheet&)>& look) {
  // The hook stands in for the user: it hands the open sheet to look and answers OK, so
  // ShowVersionWarning comes back without real input.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // The cast checks that the warning really is this sheet. On another dialog the test fails but
    // the hook still answers, so the call can end.
    auto* sheet = dynamic_cast<CVerWarnSheet*>(&d);
    EXPECT_NE(sheet, nullptr);
    if (sheet != nullptr) look(*sheet);
    return qb::kAnswerOk;
  });
  const int r = ShowVersionWarning(kind, version, static_cast<int>(attrs.size()), attrs.data(), logstatus, log);
  // The hook captures look by reference, which dies with this call, so it must be taken down
  // before returning.
  qb::desk::setmodalhook(nullptr);
  return r;
}

// Visibility is asked relative to the dialog, so a control counts as visible even if the dialog
// itself is not on screen. A missing control gives false just like a hidden one.
bool visible(qb::desk::Dialog& d, uint32_t id) {
  qb::desk::Window* w = d.getdlgitem(id);
  return w != nullptr && w->widget() != nullptr && w->widget()->isVisibleTo(d.widget());
}

TEST(VersionWarning, KindOneShowsTheAttributesWithoutTheLogText) {
  const std::vector<zverwarnattr_tag> attrs = {attr(901, 3, "Varnish"), attr(77, 1, "Glue flap")};
  const int r = show(1, 1310, attrs, 2, "", [](CVerWarnSheet& s) {
    EXPECT_EQ(s.text(), str(23669));
    ASSERT_EQ(s.Pages().size(), 2u);
    EXPECT_EQ(s.Pages()[0], &s.general);
    EXPECT_EQ(s.Pages()[1], &s.attributes);
    EXPECT_FALSE(s.log.exists());
    ASSERT_NE(s.Tab(1), nullptr);
    EXPECT_EQ(s.Tab(1)->text(), "属性细节");
    // The saved version with two places, this version from the build.
    EXPECT_NE(s.general.text2.find(str(22907)), std::string::npos) << s.general.text2;
    // The version number carries two decimals: 1310 reads as 13.10.
    EXPECT_NE(s.general.text2.find("13.10"), std::string::npos) << s.general.text2;
    EXPECT_EQ(s.general.getdlgitemtext(3524), str(23663));
    EXPECT_TRUE(s.general.widget()->isVisibleTo(s.widget()));
    EXPECT_TRUE(visible(s.general, 3524));
    EXPECT_FALSE(visible(s.general, 3526));
    // Only OK, where Help was.
    for (uint32_t id : {2u, CVerWarnSheet::kApplyId, CVerWarnSheet::kHelpId}) EXPECT_FALSE(visible(s, id)) << id;
    EXPECT_TRUE(visible(s, 1));
    // OK has to sit exactly where control 9 is, although that control is itself hidden.
    EXPECT_EQ(s.getdlgitem(1)->windowrect().left, s.getdlgitem(9)->windowrect().left);
    EXPECT_EQ(s.getdlgitem(1)->windowrect().top, s.getdlgitem(9)->windowrect().top);
    // One row per record: id, description, occurrences.
    CGuiListCtrl& list = s.attributes.List();
    ASSERT_EQ(list.getitemcount(), 2);
    EXPECT_EQ(list.getitemtext(0, 0), "901");
    EXPECT_EQ(list.getitemtext(0, 1), "Varnish");
    EXPECT_EQ(list.getitemtext(0, 2), "3");
    std::string heading;
    ASSERT_TRUE(list.getcolumn(2, &heading));
    EXPECT_EQ(heading, str(23672));
    // The columns share the list in sevenths, 1 + 4 + 2, with 2 pixels taken from the middle one.
    // A list 350 wide gives 50, 198 and 100.
    const int unit = list.windowrect().width() / 7;
    EXPECT_EQ(list.getcolumnwidth(0), unit);
    EXPECT_EQ(list.getcolumnwidth(1), 4 * unit - 2);
    EXPECT_EQ(list.getcolumnwidth(2), 2 * unit);
    EXPECT_FALSE(list.getcolumn(3, &heading));
    // The tabs change the page shown.
    s.sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(CVerWarnSheet::kFirstTabId + 1), qb::kNotifyButtonClicked), 0);
    EXPECT_EQ(s.ActivePage(), &s.attributes);
    EXPECT_FALSE(s.general.widget()->isVisibleTo(s.widget()));
  });
  EXPECT_EQ(r, qb::kAnswerOk);
}

TEST(VersionWarning, KindTwoShowsTheLogWithItsExplanationInTheFirstTextsPlace) {
  show(2, 1405, {}, 3, "BAD LINE 1\nBAD LINE 2", [](CVerWarnSheet& s) {
    ASSERT_EQ(s.Pages().size(), 2u);
    EXPECT_EQ(s.Pages()[1], &s.log);
    EXPECT_FALSE(s.attributes.exists());
    EXPECT_FALSE(visible(s.general, 3524));
    EXPECT_FALSE(visible(s.general, 3525));
    ASSERT_TRUE(visible(s.general, 3526));
    // Both corners are compared because 3526 has to move into the place of the hidden 3524, not
    // just become visible.
    EXPECT_EQ(s.general.getdlgitem(3526)->windowrect().top, s.general.getdlgitem(3524)->windowrect().top);
    EXPECT_EQ(s.general.getdlgitem(3526)->windowrect().left, s.general.getdlgitem(3524)->windowrect().left);
    EXPECT_EQ(s.general.text3, str(23440));
    EXPECT_EQ(s.log.explanation, str(23668));
    EXPECT_EQ(s.log.getdlgitemtext(3528), str(23668));
    EXPECT_EQ(s.log.getdlgitemtext(3529), "BAD LINE 1\nBAD LINE 2");
  });
}

TEST(VersionWarning, LogStatusesAndTheAttributePagesRoom) {
  // Statuses 0 and 3 share a text on the general page but differ on the log page. The other three
  // use one text for both.
  const struct {
    int status;
    uint32_t general, page;
  } cases[] = {{0, 23440, 23667}, {3, 23440, 23668}, {4, 23719, 23719}, {5, 23721, 23721}, {9, 23720, 23720}};
  for (const auto& c : cases) {
    EXPECT_EQ(VersionLogStatusText(c.status, false), str(c.general)) << c.status;
    EXPECT_EQ(VersionLogStatusText(c.status, true), str(c.page)) << c.status;
  }
  // More records than the page has room for: the first 17, never more.
  std::vector<zverwarnattr_tag> many;
  // The ids run from 0 to 24, so each row's id is also its index and row 16, the last one kept,
  // must read 16.
  for (int i = 0; i < 25; ++i) many.push_back(attr(i, i, "x"));
  many[3].description[41] = 'y';  // no terminator of its own
  // Kind 0 brings up all three pages. A null log must leave the log field empty.
  show(0, -5, many, 6, nullptr, [](CVerWarnSheet& s) {
    EXPECT_EQ(s.Pages().size(), 3u);
    EXPECT_EQ(s.attributes.RecordCount(), CVerWarnAttrDetailPage::kMaxRecords);
    EXPECT_EQ(s.attributes.List().getitemcount(), CVerWarnAttrDetailPage::kMaxRecords);
    EXPECT_EQ(s.attributes.List().getitemtext(16, 0), "16");
    EXPECT_EQ(s.attributes.List().getitemtext(3, 1), "x");
    // -5 has no whole part, and dividing it by 100 in integers gives 0, so the sign has to be kept
    // separately to get -0.05.
    EXPECT_NE(s.general.text2.find("-0.05"), std::string::npos) << s.general.text2;
    EXPECT_EQ(s.log.getdlgitemtext(3529), "");
  });
}

}  // namespace
