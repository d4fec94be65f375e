// The hatch page's manager, which turns each change of the selected
// hatches' values into one LOOPHATCH command, and the construction-line
// page.
#include "app/viewselection.h"
#include "iface/plotstyles.h"
#include "tests/tools/toolsfixture.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/hatchpage.h"

namespace {

// Drives the hatch page's manager directly: two plain lines are selected, the selection's sheet is
// opened, and a separate page is built on it. The tests then write the page's block, call the
// manager and read the commands it ran.
class HatchItems : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    draw("FROM 0,0 TO 100,0");
    draw("FROM 100,0 TO 100,50");
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,1..2)", false);
    ASSERT_TRUE(RunFrameCommand(26065));
    sheet_ = FindSelectionSheet();
    ASSERT_NE(sheet_, nullptr);
    page_ = std::make_unique<CHatchPage>(sheet_);
    page_->createmodeless(sheet_);
    ASSERT_EQ(page_->Manager().GetView(), view_);
    // Cleared last, so that a test counts only the commands its own calls cause, not those that
    // drew the lines or opened the sheet.
    ran_.clear();
  }
  void TearDown() override {
    // This runs even when an assertion stopped SetUp before the page was made, hence the null
    // check. The page's window goes before the base class takes down the rest.
    if (page_ != nullptr && page_->exists()) page_->destroywindow();
    page_.reset();
    ToolsTest::TearDown();
  }
  std::vector<std::string> hatches() { return runs("loggeom 'LOOPHATCH "); }
  CGuiPropSheet* sheet_ = nullptr;
  std::unique_ptr<CHatchPage> page_;
};

TEST_F(HatchItems, OnlyARealChangeSendsTheCommand) {
  CHatchItemPropMgr& m = page_->Manager();
  // A reference to the page's own block, so writing it sets the values the manager compares a new
  // one with. Here 2.000 against 2.003 counts as no change, and not even an undo step is begun;
  // 2.01 does count.
  HatchSelProps& b = page_->Block();
  b.Width = 2.003f;
  m.OnWidthChanged(2.000f);
  EXPECT_TRUE(hatches().empty());
  EXPECT_TRUE(runs("beginundo").empty());
  m.OnWidthChanged(2.01f);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_FLOAT_EQ(b.Width, 2.01f);
  const std::string c = hatches()[0];
  EXPECT_NE(c.find("LOOPHATCH " + m.GetSelectionText() + " UPDATE  WIDTH "), std::string::npos) << c;
  EXPECT_NE(c.find("  AT 0.00 SCALE "), std::string::npos) << c;
  // The closing quote is part of the text looked for: nothing may follow POI 0 while the hatch has
  // no subtype.
  EXPECT_NE(c.find(" TYPE 0 POI 0'"), std::string::npos) << c;

  // Lines again after a solid fill take a spacing.
  ran_.clear();
  // Puts the block in the state of a solid fill, with a width of 0. Switching the lines on again
  // must replace that 0, and the command then has its WIDTH part back.
  b.NoHatch = 1;
  b.Width = 0.0f;
  m.OnNoHatchChanged(0);
  EXPECT_FLOAT_EQ(b.Width, 3.175f);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_NE(hatches()[0].find(" WIDTH "), std::string::npos);
  // Solid: no WIDTH part.
  ran_.clear();
  m.OnNoHatchChanged(1);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_EQ(hatches()[0].find(" WIDTH "), std::string::npos);
}

// A catalogue hatch the page already shows sends nothing; another one is
// one command with its values.
TEST_F(HatchItems, ACatalogueEntryIsSentOnlyWhenItDiffers) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  b.Width = 2.0f;
  b.AngleLine = 45.0f;
  HatchProps entry{};
  iinithatchpropdefaults(&entry);
  // The entry is filled from the block itself, so the first choice finds nothing different. After
  // that only wid is changed, from 2 to 4, and it has to arrive in the block as Width.
  SelPropsToHatchProps(&b, &entry);
  m.OnCatalogEntryChosen(&entry);
  EXPECT_TRUE(hatches().empty());
  EXPECT_TRUE(runs("beginundo").empty());
  entry.wid = 4.0f;
  m.OnCatalogEntryChosen(&entry);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_FLOAT_EQ(b.Width, 4.0f);
}

TEST_F(HatchItems, CrossAnglesStrokesNamesAndWidths) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  // A cross angle equal to the line angle is turned by 90 degrees and kept below 180: 45 gives
  // 135, and 120 gives 210, which becomes 30. With 30 and 60 the two differ already, so 60 stays.
  struct row {
    float angle, cross, expected;
  } rows[] = {{45, 45, 135}, {120, 120, 30}, {30, 60, 60}};
  for (const row& r : rows) {
    b.AngleLine = r.angle;
    b.AngleCross = r.cross;
    // From the second row on CrossHatch is already 1, and in the third the cross angle stays as it
    // was too; the call sends its command all the same.
    m.OnCrossHatchChanged(1);
    EXPECT_FLOAT_EQ(b.AngleCross, r.expected) << r.angle;
    EXPECT_EQ(b.CrossHatch, 1);
  }
  EXPECT_EQ(hatches().size(), 3u) << "each switch sends";
  EXPECT_NE(hatches()[0].find(" FINISH 135.00"), std::string::npos) << hatches()[0];

  ran_.clear();
  b.HatchType = 1;
  b.StrokeJoin = 1;
  m.OnStrokeCapChanged(2);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_NE(hatches()[0].find(" STROKE 8 SWIDTH "), std::string::npos) << hatches()[0];
  m.OnStrokeWidthChanged(1.0f);
  // The width is converted on its way into the block: 1.0 is stored as about 0.3528, so the
  // argument and StrokeWidth must not be compared directly.
  EXPECT_NEAR(b.StrokeWidth, 0.35277778f, 1e-6f);

  ran_.clear();
  m.OnNameChanged("grid");
  ASSERT_EQ(hatches().size(), 1u);
  // Building the text sends nothing: the count of 2 further down is the name change and the
  // subtype change alone.
  const std::string named = m.BuildLoopHatchCommand(b);
  EXPECT_LT(named.find(" DESC 'grid' "), named.find(" STROKE ")) << named;
  b.HatchType = 0;
  m.OnSubTypeChanged(2);
  EXPECT_EQ(hatches().size(), 2u);
  const std::string typed = m.BuildLoopHatchCommand(b);
  // With HatchType 0 the text goes straight from DESC to TYPE, with no STROKE part between them.
  EXPECT_NE(typed.find(" DESC 'grid'  TYPE 0 POI 0 SUBTYPE 2"), std::string::npos) << typed;
  // The outline switch always sends; off gives " OFF".
  ran_.clear();
  m.OnOutlineOffChanged(1);
  m.OnOutlineOffChanged(1);
  ASSERT_EQ(hatches().size(), 2u);
  EXPECT_NE(hatches()[0].find(" OFF"), std::string::npos);
  // The catalogue choice is kept only.
  ran_.clear();
  m.OnCustomChanged(0);
  EXPECT_TRUE(hatches().empty());
  EXPECT_EQ(b.Custom, 0);
}

TEST_F(HatchItems, RuleTypesByNumberOrByName) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  m.OnLineTypeChanged("2");
  EXPECT_EQ(b.LineType, 2);
  EXPECT_EQ(hatches().size(), 1u);
  // The name is asked of the design rather than written here, then turned back into its number.
  // Since code starts at -1, the 1 can only come from the lookup.
  const std::string name = GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), 1);
  ASSERT_FALSE(name.empty());
  int code = -1;
  EXPECT_TRUE(RuleTypeCodeByName(view_, name, &code));
  EXPECT_EQ(code, 1);
  m.OnLineTypeChanged(name);
  EXPECT_EQ(b.LineType, 1);
  EXPECT_EQ(hatches().size(), 2u);
  // A name the design does not know keeps the type and sends nothing.
  m.OnLineTypeChanged("没有这种线");
  EXPECT_EQ(b.LineType, 1);
  EXPECT_EQ(hatches().size(), 2u);
}

TEST_F(HatchItems, NoItemsNoCommandAndAMissingPatternIsTold) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  b.PatternOption = 1;
  std::snprintf(b.PatternFile, sizeof b.PatternFile, "%s", "NOSUCHPATTERN.WSP");
  boxes_.clear();
  EXPECT_EQ(m.BuildLoopHatchCommand(b), "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "不能寻找文件 \"NOSUCHPATTERN.WSP\"");
  // The pattern is switched off again so that the missing file can't be what stops the command;
  // only the empty selection is left as the reason.
  b.PatternOption = 0;
  view_->GetViewSelection()->Clear(false);
  m.OnAngleLineChanged(30.0f);
  EXPECT_TRUE(hatches().empty());
  EXPECT_TRUE(runs("beginundo").empty());
}

class ConlinePageTest : public ToolsTest {};

TEST_F(ConlinePageTest, TheChosenKindChangesTheSelectedLines) {
  draw("con from (0,0) at 30 type 33");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  // Both start at values the checks would refuse, so true and 33 must come from the selected line.
  bool same = false;
  int type = 0;
  ASSERT_TRUE(ReadSelectedConlineType(view_, &same, &type));
  EXPECT_TRUE(same);
  EXPECT_EQ(type, 33);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CConlinePage*>(sheet->ConlinePage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(sheet->HasPage(page));
  auto* list = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(5521));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getcount(), 3);
  EXPECT_EQ(list->getlbtext(list->getcursel()), "辅助线2");
  // The selection's text is taken before the change, because the command expected below has to
  // name these same items.
  std::string selection;
  s->GetText(&selection);
  ran_.clear();
  // The kind it has already: nothing.
  EXPECT_FALSE(page->OnTypeChanged());
  list->setcursel(2);
  // The numbers in the names don't follow the type numbers: type 33 is listed as 辅助线2 and type 34
  // as 辅助线1.
  EXPECT_EQ(list->getlbtext(2), "辅助线1");
  EXPECT_TRUE(page->OnTypeChanged());
  EXPECT_EQ(runs("loggeom 'change " + selection + " level 0 to type 34").size(), 1u)
      << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(page->Type(), 34);
  list->setcursel(0);
  EXPECT_TRUE(page->OnTypeChanged());
  EXPECT_EQ(runs("loggeom 'change ").size(), 2u);
}

// A selection in the section mode shows the construction-line page of its
// first entry, and only the message page when that has none.
TEST_F(ConlinePageTest, SectionModeSelectionsShowTheConstructionLinePage) {
  draw("con from (0,0) at 30 type 33");
  draw("FROM 0,40 TO 100,40");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  // The line is picked in kind 1 and the mode switched afterwards; the sheet must still find the
  // picked line's page.
  s->SetKind(5);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->ConlinePage(), nullptr);
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->ActivePage(), sheet->ConlinePage());
  auto* list = dynamic_cast<qb::desk::ComboBox*>(sheet->ConlinePage()->getdlgitem(5521));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getlbtext(list->getcursel()), "辅助线2");

  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,2)", false);
  s->SetKind(5);
  // The open sheet is filled again rather than reopened. Item 2 is an ordinary line, so the
  // construction-line page has to give way to the message page.
  sheet->Refill(view_);
  ASSERT_EQ(sheet->Pages().size(), 1u);
  EXPECT_EQ(sheet->Pages()[0], sheet->MessagePage());
  EXPECT_EQ(sheet->MessagePage()->TextId(), 24456u);
}

}  // namespace

namespace {

// Two hatches that differ in their angle: the sheet shows the hatch page,
// and a change of one value keeps what each hatch has of its own.
class TwoHatches : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (const char* t : {"FROM 0,0 TO 10,0", "TO 10,10", "TO 0,10", "TO 0,0", "FROM 20,0 TO 30,0", "TO 30,10",
                          "TO 20,10", "TO 20,0", "LOOPHATCH 1..4 WIDTH 3 AT 45 ITEMREF (12)",
                          "LOOPHATCH 5..8 WIDTH 3 ITEMREF (13)"})
      draw(t);
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,12..13)", false);
    ASSERT_TRUE(RunFrameCommand(26065));
    sheet_ = FindSelectionSheet();
    ASSERT_NE(sheet_, nullptr);
    ran_.clear();
  }
  std::vector<std::string> hatches() { return runs("loggeom 'LOOPHATCH "); }
  CGuiPropSheet* sheet_ = nullptr;
};

TEST_F(TwoHatches, AChangeKeepsWhatEachHatchHasOfItsOwn) {
  auto* page = dynamic_cast<CHatchPage*>(sheet_->HatchPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(sheet_->HasPage(page)) << "hatches selected: the hatch page is in the sheet";
  ASSERT_EQ(page->Hatches().size(), 2u);
  EXPECT_FALSE(page->Block().sameAngleLine);
  EXPECT_TRUE(page->Block().sameWidth);
  EXPECT_EQ(page->Control().getdlgitemtext(2438), "") << "differing angles show no angle";
  page->Manager().OnNameChanged("New");
  auto sent = hatches();
  // No single command could carry both angles, so each hatch gets its own: 45.00 for the first,
  // 0.00 for the one drawn without AT.
  ASSERT_EQ(sent.size(), 2u) << "one command a hatch";
  EXPECT_NE(sent[0].find("AT 45.00"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("AT 0.00"), std::string::npos) << sent[1];
  // The quotes around the name are doubled because the whole command is itself quoted when it is
  // sent; the text the manager builds has single ones.
  for (const std::string& c : sent) EXPECT_NE(c.find(" DESC ''New'' "), std::string::npos) << c;
  EXPECT_NE(sent[0], sent[1]);
  EXPECT_TRUE(page->Block().sameName) << "every hatch has the new name now";
  EXPECT_EQ(runs("beginundo").size(), 1u) << "one undo step";
  // The next change starts from what the hatches have now.
  ran_.clear();
  page->Manager().OnAngleLineChanged(30.0f);
  sent = hatches();
  // Still two commands, as the angles differ until this change is done. Both carry the new name,
  // so the values were read again after the first change.
  ASSERT_EQ(sent.size(), 2u);
  for (const std::string& c : sent) {
    EXPECT_NE(c.find("AT 30.00"), std::string::npos) << c;
    EXPECT_NE(c.find(" DESC ''New'' "), std::string::npos) << c;
  }
  EXPECT_TRUE(page->Block().sameAngleLine);
  // All alike now: one command on the selection.
  ran_.clear();
  page->Manager().OnWidthChanged(4.0f);
  EXPECT_EQ(hatches().size(), 1u);
}

}  // namespace
