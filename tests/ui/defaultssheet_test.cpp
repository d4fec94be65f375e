// The option groups' own sheet: the page base's modified, read-only and
// unit rules, and the generic page of a plain group.
#include "buildpaths.h"
#include "ui/props/defaultssheet.h"
#include "ui/dialogs/smalldialogs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <filesystem>

#include "app/kmapp.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/specialrules.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "ui/controls/valueedit.h"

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
  EXPECT_EQ(page.GetDesignFileExtension(), ".QRD");
  EXPECT_EQ(page.GetDesignFileFilter(), "Plenor 设计 (*.QRD)|*.QRD|所有文件 (*.*)|*.*||");
}

TEST_F(DefaultsSheet, UntouchedReadOnlyAndRefusedValues) {
  CKMApp app;
  CDimensionFormatDefaults group(nullptr, "");
  group.SetLoaded(true);
  // OK on an untouched sheet marks nothing.
  int controls = 0;
  std::string caption;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    caption = sheet.text();
    EXPECT_EQ(sheet.group, &group) << "the sheet knows the group it shows";
    EXPECT_EQ(sheet.PageCount(), 1u);
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(*sheet.Page(0));
    controls = page.ControlCount();
    sheet.onok();
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, true), 1);
  // Four check boxes; five values with a label and an edit each, and a
  // spin beside each of the four integers.
  EXPECT_EQ(controls, 18);
  EXPECT_EQ(caption, group.GetDisplayName()) << "a group in no table: its own label";
  EXPECT_FALSE(group.IsModified());

  // Read-only: every editor disabled, OK leaves the group alone.
  bool anyenabled = true;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(*sheet.Page(0));
    anyenabled = false;
    for (int i = 0; i < page.ControlCount(); ++i)
      if (qb::desk::Window* w = page.getdlgitem(CGenericDefaultsPropertyPage::kFirstControl + i))
        anyenabled = anyenabled || w->isenabled();
    sheet.onok();
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, false), 1);
  EXPECT_FALSE(anyenabled);
  EXPECT_FALSE(group.IsModified());

  // A number that does not evaluate: the message, the page unmarked;
  // a good one is written back on OK and marks the group with the groups
  // below it.
  auto* below = group.Add(new CDefaultData(&group, "Below", ""));
  below->SetLoaded(true);
  ASSERT_FALSE(below->IsModified());
  bool markedafterbad = true;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(*sheet.Page(0));
    page.MarkPainted();
    qb::desk::Window* units = page.Editor(1);  // "UnitType"
    units->settext("2+");
    page.OnValueEdited(units->dlgctrlid());
    markedafterbad = page.modified;
    units->settext("4");
    page.OnValueEdited(units->dlgctrlid());
    sheet.onok();
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, true), 1);
  EXPECT_FALSE(markedafterbad);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front(), "请输入数量");
  EXPECT_EQ(group.GetInt("UnitType"), 4);
  EXPECT_TRUE(group.IsModified());
  EXPECT_TRUE(below->IsModified());
  // A group whose children are all groups: a page with no controls.
  CDefaultData empty(nullptr, "", "");
  empty.SetLoaded(true);
  empty.Add(new CDefaultData(&empty, "Sub", ""))->SetLoaded(true);
  int emptycontrols = -1;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    emptycontrols = static_cast<CGenericDefaultsPropertyPage&>(*sheet.Page(0)).ControlCount();
    sheet.oncancel();
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&empty, true), 2);
  EXPECT_EQ(emptycontrols, 0);
}

// The group adds its own page: one that shows its lengths as plain numbers
// sets them so first.
TEST_F(DefaultsSheet, AGroupOfPlainNumbersSetsItsLengthsUpForItsPage) {
  CKMApp app;
  CDoubleKnifeRemoval group(nullptr, "");
  group.SetLoaded(true);
  std::string shown;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    shown = static_cast<CGenericDefaultsPropertyPage&>(*sheet.Page(0)).Editor(0)->text();
    sheet.oncancel();
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, true), 2);
  EXPECT_EQ(group.At<CLengthDefault>(0)->DisplayAsLength(), 0);
  EXPECT_EQ(shown, "1.020");
}

// Each value places and fills its own editor: lengths through the page's
// unit factor, a choice as its radio buttons; text reports every change,
// and OK writes back only what changed.
TEST_F(DefaultsSheet, ValuesShowAndReadTheirOwnEditors) {
  CKMApp app;
  CDefaultData group(nullptr, "G", "");
  group.SetLoaded(true);
  auto* on = group.Add(new CBooleanDefault(&group, "On", "", kGenericLabel, 1));
  auto* count = group.Add(new CIntegerDefault(&group, "Count", "", kGenericLabel, 3));
  auto* ratio = group.Add(new CFloatDefault(&group, "Ratio", "", kGenericLabel, 1.2345678f));
  auto* width = group.Add(new CLengthDefault(&group, "Width", "", kGenericLabel, 25.4f));
  auto* name = group.Add(new CTextDefault(&group, "Name", "", kGenericLabel, "abc"));
  auto* side = group.Add(new CRadioButtonDefault(&group, "Side", 2, "", kGenericLabel));
  side->AddChoice(21654);
  side->AddChoice(22614);
  side->AddChoice(22298);
  group.Add(new CStringArrayDefault(&group, "List", "", kGenericLabel));
  auto* file = group.Add(new CFileDefault(&group, "File", "", kGenericLabel, "a.dxf"));
  std::string filter;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    filter = c.filter;
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {"/b/c.dxf"};
    return r;
  });

  struct seen {
    int controls = 0;
    std::string count, ratio, width, name;
    bool on = false, second = false, third = false;
    bool markedbytext = false, markedbychange = false, markedbybrowse = false;
  } got;
  int warnings = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // The picked file lies outside the search list: its whole path is kept.
    if (dynamic_cast<CFileNameWarningDlg*>(&d) != nullptr) {
      ++warnings;
      return static_cast<int>(qb::kAnswerOk);
    }
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(*sheet.Page(0));
    page.SetUnitFactor(25.4f);
    page.BuildControls();
    got.controls = page.ControlCount();
    got.on = static_cast<qb::desk::Button*>(page.Editor(0))->getcheck() == qb::kChecked;
    got.count = page.Editor(1)->text();
    got.ratio = page.Editor(2)->text();
    got.width = page.Editor(3)->text();
    got.name = page.Editor(4)->text();
    auto* first = static_cast<qb::desk::Button*>(page.Editor(5));
    got.second = static_cast<qb::desk::Button*>(page.getdlgitem(first->dlgctrlid() + 1))->getcheck() == qb::kChecked;
    page.MarkPainted();
    // Typing into a text: its change notice marks the page.
    page.Editor(4)->settext("abcd");
    page.oncommand(page.Editor(4)->dlgctrlid() | (uintptr_t{qb::kNotifyEditChange} << 16), 0);
    got.markedbytext = page.modified;
    page.modified = false;
    page.sendmessage(qb::kMsgUser + 255);
    got.markedbychange = page.modified;
    // The third choice; a width within the tolerance of the stored one.
    static_cast<qb::desk::Button*>(page.getdlgitem(first->dlgctrlid() + 1))->setcheck(qb::kUnchecked);
    static_cast<qb::desk::Button*>(page.getdlgitem(first->dlgctrlid() + 2))->setcheck(qb::kChecked);
    page.Editor(3)->settext("1.0001");
    page.Editor(1)->settext("2*4");
    page.modified = false;
    // The file's browse button, beside its edit: the pick marks the page.
    const uint32_t browse = page.Editor(7)->dlgctrlid() + 1;
    page.oncommand(browse | (uintptr_t{qb::kNotifyButtonClicked} << 16), 0);
    got.markedbybrowse = page.modified;
    page.modified = false;
    sheet.onok();
    got.third = side->GetInt() == 3;
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, true), 1);
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_EQ(got.controls, 1 + 3 + 2 * 3 + 1 + 3 + 3) << "an integer has a spin, the list no editor";
  EXPECT_TRUE(got.markedbybrowse);
  EXPECT_EQ(warnings, 1) << "a file outside the search list is asked about";
  EXPECT_EQ(filter, "*.dxf|*.dxf||");
  EXPECT_EQ(file->GetText(), "/b/c.dxf");
  EXPECT_TRUE(got.on);
  EXPECT_EQ(got.count, "3");
  EXPECT_EQ(got.width, "1") << "25.4 mm in inches";
  EXPECT_EQ(got.name, "abc");
  EXPECT_EQ(got.ratio, "1.2345678");
  EXPECT_TRUE(got.second) << "the current choice's button";
  EXPECT_TRUE(got.markedbytext);
  EXPECT_TRUE(got.markedbychange);
  EXPECT_TRUE(got.third);
  EXPECT_EQ(count->GetInt(), 8);
  EXPECT_EQ(name->GetText(), "abcd");
  EXPECT_FLOAT_EQ(width->GetFloat(), 25.4f) << "a change within 0.005 mm is none";
  // Shown and read back untouched, a float keeps every bit.
  EXPECT_EQ(ratio->GetFloat(), 1.2345678f);
  EXPECT_EQ(on->GetInt(), 1);
  EXPECT_TRUE(group.IsModified());
}

// A number is typed into the keypad value edit, which reports what it
// commits: a text that does not evaluate is told and marks nothing. An
// integer's spin counts on from the shown value.
TEST_F(DefaultsSheet, NumbersHaveTheKeypadEditAndIntegersASpin) {
  CKMApp app;
  CDefaultData group(nullptr, "G", "");
  group.SetLoaded(true);
  auto* count = group.Add(new CIntegerDefault(&group, "Count", "", kGenericLabel, 3));
  struct seen {
    bool keypad = false, markedbybad = true, markedbyspin = false;
    std::string up, down;
    int spinpos = 0, spinposafter = -1;
  } got;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    sheet.showwindow(qb::kShow);
    auto& page = static_cast<CGenericDefaultsPropertyPage&>(*sheet.Page(0));
    page.MarkPainted();
    // The page holds its values' rows only: the sheet's OK and Cancel are
    // the only buttons.
    for (uint32_t id : {1u, 2u})
      if (qb::desk::Window* b = page.getdlgitem(id)) { EXPECT_FALSE(b->isvisible()) << id; }
    {
      QImage pic(sheet.widget()->size(), QImage::Format_ARGB32);
      pic.fill(Qt::white);
      QPainter p(&pic);
      p.drawPixmap(0, 0, sheet.widget()->grab());
      const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
      std::filesystem::create_directories(out);
      EXPECT_TRUE(pic.save(QString::fromStdString((out / "genericsheet.png").string())));
    }
    auto* edit = dynamic_cast<CValueEdit*>(page.Editor(0));
    EXPECT_NE(edit, nullptr);
    if (edit == nullptr) return sheet.result();
    got.keypad = edit->GetButtonWnd() != nullptr && edit->GetButtonWnd()->KeypadButton().exists();
    edit->setfocus();
    edit->settext("");
    QTest::keyClicks(edit->widget(), "2+");
    QTest::keyClick(edit->widget(), Qt::Key_Return);
    got.markedbybad = page.modified;
    auto* spin = dynamic_cast<qb::desk::SpinButton*>(page.getdlgitem(edit->dlgctrlid() + 1));
    EXPECT_NE(spin, nullptr);
    if (spin == nullptr) return sheet.result();
    got.spinpos = spin->getpos();
    edit->settext("3");
    spin->step(1);
    got.up = edit->text();
    got.markedbyspin = page.modified;
    spin->step(-1);
    spin->step(-1);
    got.down = edit->text();
    got.spinposafter = spin->getpos();
    sheet.onok();
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&group, true), 1);
  EXPECT_TRUE(got.keypad);
  EXPECT_FALSE(got.markedbybad);
  EXPECT_EQ(boxes, std::vector<std::string>{"请输入数量"});
  EXPECT_EQ(got.up, "4");
  EXPECT_TRUE(got.markedbyspin);
  EXPECT_EQ(got.down, "2");
  EXPECT_EQ(got.spinposafter, got.spinpos) << "the value counts, not the spin";
  EXPECT_EQ(count->GetInt(), 2);
  EXPECT_TRUE(group.IsModified());
}

// A page reads its group's values once; a special rule's row is never
// read on its own, over the values being edited.
TEST_F(DefaultsSheet, APageReadsItsGroupOnceAndARuleRowNever) {
  CKMApp app;
  CDefaultData plain(nullptr, "Plain", "");
  CGenericDefaultsPropertyPage first(&plain, true);
  ASSERT_TRUE(first.createmodeless(nullptr));
  EXPECT_TRUE(plain.IsLoaded());
  first.destroywindow();
  CSpecialRuleTable table(nullptr, "");
  auto* row = static_cast<CSpecialRuleTableItem*>(table.AddRow("Rule A"));
  row->At<CDefaultContainer>(0)->SetText("RuleLabel", "edited");
  CGenericDefaultsPropertyPage second(row, true);
  ASSERT_TRUE(second.createmodeless(nullptr));
  EXPECT_FALSE(row->IsLoaded());
  EXPECT_EQ(row->At<CDefaultContainer>(0)->GetText("RuleLabel"), "edited");
  second.destroywindow();
}

// A special rule row is edited in its own sheet, made once and kept: a
// cancelled edit leaves the row, a confirmed one writes it back and marks it.
TEST_F(DefaultsSheet, ASpecialRuleRowKeepsItsSheet) {
  CKMApp app;
  SetSpecialRuleSheetMaker(MakeSpecialRuleSheet);
  CSpecialRuleTable table(nullptr, "");
  table.SetLabelText("Rules");
  auto* row = static_cast<CSpecialRuleTableItem*>(table.AddRow("Rule A"));
  row->SetNumber("Type", 1);
  std::vector<qb::desk::Dialog*> shown;
  std::vector<std::string> captions, tabs;
  bool confirm = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    shown.push_back(&d);
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    captions.push_back(sheet.text());
    // A cut has no parameters: the manufacturing page alone.
    EXPECT_EQ(sheet.PageCount(), 1u);
    CCADDefaultsPropertyPage* page = sheet.Page(0);
    EXPECT_TRUE(page->exists()) << "each run makes the pages' windows anew";
    if (sheet.Tab(0) != nullptr) tabs.push_back(sheet.Tab(0)->text());
    if (!confirm) {
      page->setdlgitemtext(4973, "dropped");
      sheet.oncancel();
      return sheet.result();
    }
    page->setdlgitemtext(4973, "LBL");
    sheet.onok();
    return sheet.result();
  });
  EXPECT_EQ(row->RunPropertySheet(nullptr), 2);
  EXPECT_FALSE(row->IsModified());
  EXPECT_EQ(row->At<CDefaultContainer>(0)->GetText("RuleLabel"), "");
  confirm = true;
  EXPECT_EQ(row->RunPropertySheet(nullptr), 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]) << "the row's one sheet";
  EXPECT_EQ(captions, (std::vector<std::string>{"Rules - Rule A", "Rules - Rule A"}));
  EXPECT_EQ(tabs, (std::vector<std::string>{"生产", "生产"}));
  EXPECT_EQ(row->At<CDefaultContainer>(0)->GetText("RuleLabel"), "LBL");
  EXPECT_TRUE(row->IsModified());
  SetSpecialRuleSheetMaker(nullptr);
}

// A wave rule's sheet: its manufacturing page and the wave's parameters,
// each on a tab; a picture of it under the test output folder.
TEST_F(DefaultsSheet, ARuleWithParametersHasTwoTabs) {
  CKMApp app;
  CSpecialRuleTable table(nullptr, "");
  table.SetLabelText("Rules");
  auto* row = static_cast<CSpecialRuleTableItem*>(table.AddRow("Wave"));
  row->SetNumber("Type", -2);
  std::unique_ptr<MSpecialRuleSheet> pages(MakeSpecialRuleSheet(row));
  ASSERT_NE(pages, nullptr);
  std::vector<std::string> tabs;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    for (size_t i = 0; i < sheet.PageCount(); ++i) tabs.push_back(sheet.Tab(i)->text());
    for (size_t i = 0; i < sheet.PageCount(); ++i) {
      const qb::winrect page = sheet.Page(i)->clientrect();
      EXPECT_GE(sheet.clientrect().width(), page.width());
      EXPECT_GE(sheet.clientrect().height(), page.height());
    }
    QImage pic(sheet.widget()->size(), QImage::Format_ARGB32);
    pic.fill(Qt::white);
    {
      QPainter p(&pic);
      p.drawPixmap(0, 0, sheet.widget()->grab());
    }
    const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(out);
    EXPECT_TRUE(pic.save(QString::fromStdString((out / "specialrulesheet.png").string())));
    sheet.oncancel();
    return sheet.result();
  });
  EXPECT_EQ(pages->Run(nullptr), 2);
  EXPECT_EQ(tabs, (std::vector<std::string>{"生产", "特殊嵌线"}));
}

// A set of groups brings the pages of its child groups, each tab named
// after its group; the set's own values and a bare set bring none.
TEST_F(DefaultsSheet, ASetBringsThePagesOfItsGroupsTabbedByTheirLabels) {
  CKMApp app;
  CDefaultSet set(nullptr, "Set", "");
  set.SetLabelText("Both");
  set.SetLoaded(true);
  auto* first = set.Add(new CDimensionFormatDefaults(&set, ""));
  first->SetLabelText("First");
  set.Add(new CDefaultSet(&set, "Bare", ""));
  auto* second = set.Add(new CDoubleKnifeRemoval(&set, ""));
  second->SetLabelText("Second");
  std::vector<std::string> tabs;
  std::vector<CDefaultContainer*> groups;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& sheet = static_cast<CCADDefaultsPropSheet&>(d);
    for (size_t i = 0; i < sheet.PageCount(); ++i) {
      tabs.push_back(sheet.Tab(i)->text());
      groups.push_back(sheet.Page(i)->group);
    }
    sheet.oncancel();
    return sheet.result();
  });
  EXPECT_EQ(RunDefaultsSheetEditable(&set, true), 2);
  EXPECT_EQ(tabs, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(groups, (std::vector<CDefaultContainer*>{first, second}));
  CDefaultSet bare(nullptr, "Bare", "");
  EXPECT_EQ(RunDefaultsSheetEditable(&bare, true), 2) << "no page: not shown";
}

// The sheet's pages: added and removed while it runs, the tabs following,
// the sheet as large as its largest page.
TEST_F(DefaultsSheet, PagesComeAndGoInTheRunningSheet) {
  CKMApp app;
  CDimensionFormatDefaults group(nullptr, "");
  group.SetLoaded(true);
  CCADDefaultsPropSheet sheet("S");
  sheet.AddPage(std::make_unique<CGenericDefaultsPropertyPage>(&group, true), "A");
  ASSERT_TRUE(sheet.createmodeless(nullptr));
  EXPECT_TRUE(sheet.Page(0)->exists());
  EXPECT_EQ(sheet.ActivePage(), sheet.Page(0));
  CCADDefaultsPropertyPage* second = sheet.AddPage(std::make_unique<CCADDefaultsPropertyPage>(1560), "");
  ASSERT_EQ(sheet.PageCount(), 2u);
  EXPECT_TRUE(second->exists()) << "a page added to a running sheet gets its window";
  ASSERT_NE(sheet.Tab(1), nullptr);
  EXPECT_EQ(sheet.Tab(1)->text(), "特殊嵌线") << "no title: the page's caption";
  EXPECT_GE(sheet.clientrect().width(), second->clientrect().width());
  EXPECT_GE(sheet.clientrect().height(), second->clientrect().height());
  sheet.oncommand(qb::makewparam(static_cast<int>(CCADDefaultsPropSheet::kFirstTabId + 1), qb::kNotifyButtonClicked), 0);
  EXPECT_EQ(sheet.ActivePage(), second);
  EXPECT_EQ(sheet.Tab(0)->getcheck(), qb::kUnchecked);
  EXPECT_EQ(sheet.Tab(1)->getcheck(), qb::kChecked);
  // A page that may not be left keeps its place on top.
  struct stay : CCADDefaultsPropertyPage {
    stay() : CCADDefaultsPropertyPage(1560) {}
    bool CanLeave() override { return false; }
  };
  CCADDefaultsPropertyPage* sticky = sheet.AddPage(std::make_unique<stay>(), "C");
  ASSERT_TRUE(sheet.ActivatePage(sticky));
  EXPECT_FALSE(sheet.ActivatePage(second));
  EXPECT_EQ(sheet.ActivePage(), sticky);
  EXPECT_EQ(sheet.Tab(2)->getcheck(), qb::kChecked);
  EXPECT_EQ(sheet.Tab(1)->getcheck(), qb::kUnchecked);
  sheet.RemovePage(sticky);
  sheet.ActivatePage(second);
  sheet.RemovePage(second);
  EXPECT_EQ(sheet.PageCount(), 1u);
  EXPECT_EQ(sheet.ActivePage(), sheet.Page(0)) << "the first page comes back on top";
  sheet.destroywindow();
}

}  // namespace
