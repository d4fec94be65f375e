// The option groups' own sheet: the page base's modified, read-only and
// unit rules, and the generic page of a plain group.
#include "ui/props/defaultssheet.h"

#include <gtest/gtest.h>

#include "app/kmapp.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/specialrules.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace {

class DefaultsSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
  }
  std::vector<std::string> boxes;
};

TEST_F(DefaultsSheet, UnitFactorsAreOneOrAnInch) {
  CCADDefaultsPropertyPage page(134);
  EXPECT_TRUE(page.SetUnitFactor(25.4f));
  EXPECT_FALSE(page.SetUnitFactor(2.0f));
  EXPECT_FLOAT_EQ(page.unitFactor, 25.4f);
  EXPECT_TRUE(page.SetUnitFactor(1.004f));
  // Changes before the first paint are the page's own.
  page.SetModified(true);
  EXPECT_FALSE(page.modified);
  page.MarkPainted();
  page.SetModified(true);
  EXPECT_TRUE(page.modified);
}

TEST_F(DefaultsSheet, UntouchedReadOnlyAndRefusedValues) {
  CKMApp app;
  CDimensionFormatDefaults group(nullptr, "");
  group.SetLoaded(true);
  // OK on an untouched sheet marks nothing.
  int controls = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(d);
    controls = page.ControlCount();
    page.onok();
    return page.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, true), 1);
  EXPECT_EQ(controls, 9);
  EXPECT_FALSE(group.IsModified());

  // Read-only: every editor disabled, OK leaves the group alone.
  bool anyenabled = true;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(d);
    anyenabled = false;
    for (int i = 0; i < page.ControlCount(); ++i) anyenabled = anyenabled || page.Editor(i)->isenabled();
    page.onok();
    return page.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, false), 1);
  EXPECT_FALSE(anyenabled);
  EXPECT_FALSE(group.IsModified());

  // A number that does not evaluate: the message, the page unmarked;
  // a good one is written back on OK and marks the group.
  bool markedafterbad = true;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(d);
    page.MarkPainted();
    qb::desk::Window* units = page.Editor(1);  // "UnitType"
    units->settext("2+");
    page.OnValueEdited(units->dlgctrlid());
    markedafterbad = page.modified;
    units->settext("4");
    page.OnValueEdited(units->dlgctrlid());
    page.onok();
    return page.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, true), 1);
  EXPECT_FALSE(markedafterbad);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front(), "请输入数量");
  EXPECT_EQ(group.GetInt("UnitType"), 4);
  EXPECT_TRUE(group.IsModified());
  // A group without values gets no sheet.
  CDefaultData empty(nullptr, "", "");
  EXPECT_EQ(RunDefaultsSheetEditable(&empty, true), 2);
}

// A special rule row is edited on its own page, made once and kept: a
// cancelled edit leaves the row, a confirmed one writes it back and marks it.
TEST_F(DefaultsSheet, ASpecialRuleRowKeepsItsSheet) {
  CKMApp app;
  SetSpecialRuleSheetMaker(MakeSpecialRuleSheet);
  CSpecialRuleTable table(nullptr, "");
  auto* row = static_cast<CSpecialRuleTableItem*>(table.AddRow("Rule A"));
  std::vector<qb::desk::Dialog*> shown;
  std::vector<int> controls;
  bool confirm = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    shown.push_back(&d);
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(d);
    page.MarkPainted();
    // The row's twelve values (its two parameter groups have no editor).
    controls.push_back(page.ControlCount());
    if (!confirm) {
      page.oncancel();
      return page.result();
    }
    qb::desk::Window* len = page.Editor(5);  // "Len3"
    len->settext("2.5");
    page.OnValueEdited(len->dlgctrlid());
    page.onok();
    return page.result();
  });
  EXPECT_EQ(row->RunPropertySheet(nullptr), 2);
  EXPECT_FALSE(row->IsModified());
  confirm = true;
  EXPECT_EQ(row->RunPropertySheet(nullptr), 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]) << "the row's one sheet";
  EXPECT_EQ(controls, (std::vector<int>{12, 12})) << "built anew when shown again";
  EXPECT_FLOAT_EQ(row->GetFloat("Len3"), 2.5f);
  EXPECT_TRUE(row->IsModified());
  SetSpecialRuleSheetMaker(nullptr);
}

}  // namespace
