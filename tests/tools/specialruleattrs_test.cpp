// A special rule's parameters in the selection sheet: the rule's row read
// back from the design's definition texts, the two questions asked before a
// definition changes, and each accepted change logged as the rule's new
// definition with the type change of the selected lines.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <filesystem>

#include "buildpaths.h"
#include "app/desdoc.h"
#include "app/viewselection.h"
#include "core/style/ruledefs.h"
#include "defaults/catalogue/specialrules.h"
#include "iface/plotstyles.h"
#include "tests/tools/toolsfixture.h"
#include "ui/props/geompage.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/ruledefdialogs.h"
#include "ui/props/rulemfgpage.h"
#include "ui/props/specialruleattrs.h"
#include "ui/props/specialrulepanels.h"
#include "ui/props/specialrules.h"

namespace {

// Grabs the page into an image filled with white first, so parts the grab leaves transparent don't
// come out as noise. A failed save is a soft failure, so the test that wanted the picture still
// runs to its end.
void savepage(qb::desk::Window* page, const char* name) {
  QImage pic(page->widget()->size(), QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    // The painter has a scope of its own because it must have finished with the image before the
    // image is saved below.
    QPainter p(&pic);
    p.drawPixmap(0, 0, page->widget()->grab());
  }
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / name).string())));
}

// The definition texts of a row, as a design gets them.
SpecialRuleDefinition texts(CDefaultContainer* table, const std::string& name) {
  // The match is copied into the definition by position: kind, the two number texts,
  // manufacturing, label, workspace name. A member moved in either struct has to be moved here
  // too. A name that isn't found fails the test softly and gives back the texts of an untouched
  // match.
  SpecialRuleMatch m;
  EXPECT_TRUE(FindSpecialRule(table, name, nullptr, &m)) << name;
  return SpecialRuleDefinition{m.kind, m.first, m.second, m.manufacturing, m.label, m.wsname};
}

// The trip runs row to texts, texts to a fresh row, and that row to texts again. Values are
// compared with a tolerance after the first half, the texts exactly after the second.
TEST(SpecialRuleDefinitions, ARowComesBackFromItsDefinitionTexts) {
  CSpecialRuleTable table(nullptr, "");
  // Each pair is the number k of a "Len" value and what is put into it, so {2, 30} sets Len2 to
  // 30. Just the listed lengths are set and compared; kind -9, for one, is tested through Len3 and
  // Len8 alone.
  struct kindcase {
    int kind;
    std::vector<std::pair<int, float>> lengths;
  } cases[] = {
      {-1, {{0, 12.7f}, {1, -1.5f}, {2, 30}, {3, 0.5f}, {4, 0.8f}, {5, 1.1f}, {6, 2.2f}, {7, 3.3f}, {8, 0.4f}}},
      {-2, {{0, 10}, {1, 2}, {2, -1.25f}, {7, 1}}},
      {-3, {{0, 8}, {1, 3}, {2, 45}, {3, -0.75f}}},
      {-6, {{0, 9}, {1, 1.5f}, {2, 4}, {3, 0.25f}}},
      {-9, {{3, 30}, {8, 1}}},
      {-13, {{3, 255}}},
      {3, {{0, 6}, {1, -0.5f}, {2, 12}, {3, 0.3f}}},
  };
  for (const kindcase& c : cases) {
    std::unique_ptr<CSpecialRuleTableItem> source(table.BuildRow("R", c.kind));
    for (auto [k, v] : c.lengths) source->SetNumber("Len" + std::to_string(k), v);
    if (c.kind > 0) source->SetNumber("LandOption", 2);
    // Child 0 of a row carries the height, cost, teeth and label values, child 1 the type and slot
    // of the bridge settings. The tests below reach them by these same indexes.
    CDefaultContainer* rotary = source->At<CDefaultContainer>(0);
    rotary->SetNumber("RuleHeight", 23.8);
    rotary->SetNumber("RuleCost", 0.05);
    rotary->SetNumber("WithTeeth", 1);
    rotary->SetNumber("NomToothSpacing", 6.35);
    rotary->SetText("RuleLabel", "LBL");
    source->At<CDefaultContainer>(1)->SetNumber("Type", 1);
    source->At<CDefaultContainer>(1)->SetNumber("Slot", 1.2);
    source->SetText("WsName", "ws.qrd");
    CSpecialRuleTable one(nullptr, "");
    // The table takes the row over and source is empty from here on, so the row is reached through
    // its table and its name "R".
    one.Add(source.release());
    const SpecialRuleDefinition def = texts(&one, "R");

    CSpecialRuleTable other(nullptr, "");
    // Built as kind 0, which none of the cases uses, so the Type checked below can have come from
    // nowhere but the definition.
    auto* back = other.BuildRow("R", 0);
    other.Add(back);
    SetSpecialRuleFromDefinition(back, def);
    EXPECT_EQ(back->GetInt("Type"), c.kind);
    for (auto [k, v] : c.lengths) EXPECT_NEAR(back->GetFloat("Len" + std::to_string(k)), v, 1e-3f) << c.kind << " " << k;
    EXPECT_NEAR(back->At<CDefaultContainer>(0)->GetFloat("RuleHeight"), 23.8f, 1e-3f) << c.kind;
    // The cost needs a tighter tolerance than the lengths: 1e-3 would be 2 percent of 0.05 and
    // could hide a digit lost in the text.
    EXPECT_NEAR(back->At<CDefaultContainer>(0)->GetFloat("RuleCost"), 0.05f, 1e-4f) << c.kind;
    EXPECT_EQ(back->At<CDefaultContainer>(0)->GetInt("WithTeeth"), 1) << c.kind;
    EXPECT_EQ(back->At<CDefaultContainer>(0)->GetText("RuleLabel"), "LBL");
    EXPECT_EQ(back->At<CDefaultContainer>(1)->GetInt("Type"), 1) << c.kind << " " << def.first << "|" << def.second;
    EXPECT_NEAR(back->At<CDefaultContainer>(1)->GetFloat("Slot"), 1.2f, 1e-3f) << c.kind;
    EXPECT_EQ(back->GetText("WsName"), "ws.qrd");
    // Read back, it gives the design the same texts.
    const SpecialRuleDefinition again = texts(&other, "R");
    EXPECT_EQ(again.first, def.first) << c.kind;
    EXPECT_EQ(again.second, def.second) << c.kind;
    EXPECT_EQ(again.manufacturing, def.manufacturing) << c.kind;
  }
  // Words a damaged text lacks leave the values alone.
  std::unique_ptr<CSpecialRuleTableItem> row(table.BuildRow("D", -2));
  row->SetNumber("Len0", 4);
  // The kind matches the row's own and the first text holds nothing but the unreadable word "x".
  // Len0 has to stay at 4 and not drop to 0, which is what a plain conversion of "x" would give.
  SetSpecialRuleFromDefinition(row.get(), SpecialRuleDefinition{-2, "x", "", "", "", ""});
  EXPECT_FLOAT_EQ(row->GetFloat("Len0"), 4.0f);
  EXPECT_TRUE(msgok());
}

class RuleDefinitionDialogs : public ToolsTest {};

// The modal hook plays the user: it runs inside domodal, types a name and presses OK. Every name
// is tried with and without the explanation, and a refusal has to leave the dialog open with one
// message told.
TEST_F(RuleDefinitionDialogs, TheNewNameIsCheckedBeforeTheDialogCloses) {
  CSpecialRuleTable table(nullptr, "");
  table.AddRow("InTable");
  struct namecase {
    const char* name;
    const char* refusal;  // null: accepted
  } cases[] = {{"Wave A", "嵌线名已存在于工作空间, 请输入一个不同的名字."},
               {"Used", "选择的名字已在使用."},
               {"InTable", "名字已存在于特殊嵌线表格, 请输入一个不同的名字."},
               {"Wave B", nullptr}};
  for (const namecase& c : cases) {
    // The run with the explanation comes first and fills tops[1], so the run without it has
    // something to compare its own position with.
    int tops[2] = {0, 0};
    for (bool explain : {true, false}) {
      // Names are refused from three sources: the rule's own name, the list given here, and the
      // rows of the table. "Wave A" is also the name the dialog opens with, so OK on the untouched
      // name is refused as well.
      CCustomNameDlg dlg("Wave A", &table, {"Used"}, explain);
      dlg.name = "Wave A";
      bool stayed = false, hinted = false;
      qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
        // isHidden() tells whether a control was hidden itself. It stays false for a child of a
        // window that isn't on screen yet, where a visibility test alone would miss the hint.
        hinted = d.getdlgitem(4857)->isvisible() || !d.getdlgitem(4857)->widget()->isHidden();
        // Taken in client coordinates, so the two dialogs can be compared wherever each of them
        // stands on the screen.
        tops[explain ? 1 : 0] = d.screentoclient({d.getdlgitem(1876)->windowrect().left, d.getdlgitem(1876)->windowrect().top}).y;
        EXPECT_EQ(d.getdlgitemtext(1876), "Wave A");
        if (explain && c.refusal == nullptr) savepage(&d, "rulename.png");
        d.setdlgitemtext(1876, c.name);
        d.onok();
        stayed = !d.ended();
        // A dialog that refused its name hasn't ended and has no result to give, so the hook
        // cancels it and domodal can return.
        return d.ended() ? d.result() : qb::kAnswerCancel;
      });
      boxes_.clear();
      const int answer = dlg.domodal(nullptr);
      // The hook holds references to locals of this loop, so it has to go before they do.
      qb::desk::setmodalhook(nullptr);
      EXPECT_EQ(hinted, explain);
      if (!explain) { EXPECT_LT(tops[0], tops[1]) << "the name moves up into the explanation's place"; }
      if (c.refusal != nullptr) {
        EXPECT_TRUE(stayed) << c.name;
        ASSERT_EQ(boxes_.size(), 1u) << c.name;
        EXPECT_EQ(boxes_[0], c.refusal);
      } else {
        EXPECT_EQ(answer, qb::kAnswerOk);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(dlg.name, "Wave B");
      }
    }
  }
}

TEST_F(RuleDefinitionDialogs, TheWarningOffersANewRule) {
  for (bool hint : {false, true}) {
    CChangeRuleDefWarnDlg dlg("Wave A", hint);
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      EXPECT_EQ(d.text(), "警告");
      EXPECT_EQ(d.getdlgitemtext(4787), "Wave A");
      EXPECT_EQ(!d.getdlgitem(6074)->widget()->isHidden(), hint);
      if (hint) savepage(&d, "ruledefwarning.png");
      // The click goes through the dialog's own command handling, which must end it with
      // kMakeNewRule. SpecialRuleSheet's answer() uses that same constant as the button's id.
      d.oncommand(qb::makewparam(4788, qb::kNotifyButtonClicked), 0);
      return d.result();
    });
    EXPECT_EQ(dlg.domodal(nullptr), CChangeRuleDefWarnDlg::kMakeNewRule);
    qb::desk::setmodalhook(nullptr);
  }
}

// Two lines of a wave rule the design defines, shown in the sheet.
class SpecialRuleSheet : public ToolsTest {
 protected:
  // The order matters: the lines are drawn, the rule defined, the lines given its type, and then
  // they are selected, because the sheet opens on the selection. A fatal check that fails here
  // keeps the test body from running.
  void SetUp() override {
    ToolsTest::SetUp();
    for (const char* line : {"FROM 0,0 TO 100,0", "FROM 0,40 TO 100,40"}) draw(line);
    zdoc_tag* doc = view_->GetZDoc();
    // With kind -2 the first word of "10 0 2 0" becomes Len0 and the first word of "1.5 0" becomes
    // Len2, which is the notch the tests change. The manufacturing text starts with height 23.8,
    // cost 0.05 and a rotary flag of 0.
    code_ = idefnewltype(doc, "Wave A", "", -2, "10 0 2 0", "1.5 0", "23.8 0.05 0 0 0 0 0", "WL", "");
    clearmsg();
    // The tests count on this code: the log is searched for type 41, and the next rule defined in
    // the design is expected to get 42.
    ASSERT_EQ(code_, 41);
    draw("cha (:,1..2) lev 0 lines bezier to type 41");
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,1..2)", false);
    ASSERT_TRUE(RunFrameCommand(26065));
    sheet_ = FindSelectionSheet();
    ASSERT_NE(sheet_, nullptr);
  }
  void TearDown() override {
    // The hook goes first, so that closing the sheet can't run a lambda left over from the test.
    // SetUp may have stopped before it found the sheet, hence the null check.
    qb::desk::setmodalhook(nullptr);
    if (sheet_ != nullptr) sheet_->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
    ToolsTest::TearDown();
  }
  // Answers the questions: the warning with its button, the name dialog
  // with the name.
  void answer(int warning, std::string name) {
    // Emptied here and nowhere else, so asked_ lists the dialogs shown since the latest call of
    // answer(), in their order.
    asked_.clear();
    // The warning and the name are captured by value because the hook outlives this call: it
    // answers until it is replaced or removed. Dialogs other than 739, the warning, and 341, the
    // name dialog, are recorded and cancelled.
    qb::desk::setmodalhook([this, warning, name](qb::desk::Dialog& d) -> int {
      asked_.push_back(d.templateid());
      if (d.templateid() == 739) {
        if (warning == CChangeRuleDefWarnDlg::kMakeNewRule)
          d.oncommand(qb::makewparam(CChangeRuleDefWarnDlg::kMakeNewRule, qb::kNotifyButtonClicked), 0);
        else
          d.enddialog(warning);
        return d.result();
      }
      if (d.templateid() == 341) {
        // An empty name stands for the user backing out of the name dialog.
        if (name.empty()) return qb::kAnswerCancel;
        d.setdlgitemtext(1876, name);
        d.onok();
        // A name the dialog refuses leaves it open, and that counts as a cancel here too.
        return d.ended() ? d.result() : qb::kAnswerCancel;
      }
      return qb::kAnswerCancel;
    });
  }
  // The wave's notch typed and committed in its panel.
  bool commitnotch(const char* text, int flag) {
    // The panel is looked up on each call since a refill may have put a new one in its place. Flag
    // 0 leads to the warning, flag 1, a change of a main size, straight to the question for a
    // name.
    CSpecialRuleAttributesPage* page = sheet_->SpecialRuleAttributesPage();
    // A missing panel gives the same false as a declined change, so tests that expect false also
    // look at the dialogs asked or the messages told.
    if (page == nullptr || page->Panel() == nullptr) return false;
    page->Panel()->setdlgitemtext(kRuleRun2, text);
    return page->Panel()->NotifyRuleChanged(flag);
  }
  std::vector<uint32_t> asked_;
  CGuiPropSheet* sheet_ = nullptr;
  int code_ = 0;
};


TEST_F(SpecialRuleSheet, TheRulesParametersShowInTheirPage) {
  CSpecialRuleAttributesPage* page = sheet_->SpecialRuleAttributesPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(sheet_->HasPage(page));
  ASSERT_NE(sheet_->RuleManufacturingPage(), nullptr);
  EXPECT_FALSE(sheet_->HasPage(sheet_->RuleManufacturingPage())) << "made and filled, never a tab";
  EXPECT_EQ(sheet_->RuleManufacturingPage()->GeometryPage(), sheet_->GeometryPage()) << "it applies through it";
  ASSERT_NE(page->GetEditor(), nullptr);
  EXPECT_EQ(page->GetEditor()->Code(), -2) << "the wave's editor";
  EXPECT_EQ(page->Item()->GetLabel(), "Wave A");
  EXPECT_FLOAT_EQ(page->Item()->GetFloat("Len0"), 10.0f);
  EXPECT_FLOAT_EQ(page->Item()->GetFloat("Len2"), 1.5f);
  // The panel shows three decimals, so the 10 of the definition text reads "10.000".
  EXPECT_EQ(page->Panel()->getdlgitemtext(kRulePitch), "10.000");
  EXPECT_FALSE(page->Panel()->widget()->isWindow()) << "the panel sits inside the page";
  EXPECT_EQ(sheet_->RuleManufacturingPage()->getdlgitemtext(4973), "") << "no window of its own";
  // The rename button 10 pixels inside the geometry page's corner.
  const qb::winrect area = sheet_->GeometryPage()->clientrect();
  qb::desk::Window* rename = page->getdlgitem(CSpecialRuleAttributesPage::kRenameButton);
  const qb::winrect r = rename->windowrect();
  const qb::winpoint at = page->screentoclient({r.left, r.top});
  // Position and size are in client coordinates of the page, measured against the geometry page's
  // client area. With an area 400 wide, the button's right edge has to fall at 390.
  EXPECT_EQ(at.x + r.width(), area.right - 10);
  EXPECT_EQ(at.y + r.height(), area.bottom - 10);
  sheet_->ActivatePage(page);
  EXPECT_EQ(sheet_->activePageKind, 13);
  savepage(page, "specialruleattrs.png");

  // Lines of an ordinary type: the pages go, the editor with them.
  draw("cha (:,1..2) lev 0 lines bezier to type 1");
  // The page object outlives its tab: the sheet no longer has it after the refill, yet it can
  // still be asked for its editor, which must be gone.
  sheet_->Refill(view_);
  EXPECT_FALSE(sheet_->HasPage(page));
  EXPECT_EQ(page->GetEditor(), nullptr);
}

TEST_F(SpecialRuleSheet, AChangeIsAskedOnceAndDefinesTheRuleAgain) {
  answer(qb::kAnswerOk, "");
  ran_.clear();
  ASSERT_TRUE(commitnotch("2.5", 0));
  EXPECT_EQ(asked_, (std::vector<uint32_t>{739u}));
  const auto defined = runs("loggeom 'newltype \"Wave A\" \" \" \"RWAVE\"");
  ASSERT_EQ(defined.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  // The typed 2.5 is written with six decimals in the place where the rule was defined with "1.5
  // 0".
  EXPECT_NE(defined[0].find("\"2.500000 0\""), std::string::npos) << defined[0];
  EXPECT_NE(defined[0].find("type 41"), std::string::npos) << "changed in place: " << defined[0];
  // The code stays 41, but the selected lines are still given their type again after the
  // definition.
  EXPECT_EQ(runs("loggeom 'cha (:,1..2) lev 0 lines bezier to type 41").size(), 1u);
  zruletexts now;
  now.name = "Wave A";
  // Read back from the design itself and not from the log, which shows that the logged command
  // also took effect. The notch is word 1 of the second text.
  ASSERT_NE(igetruledata(view_->GetZDoc(), view_->GetZView(), 0, &now), 0);
  clearmsg();
  EXPECT_FLOAT_EQ(parsevalueword(valueword(now.textb, 1)), 2.5f) << now.textb;

  // The same items still selected: no second question.
  ran_.clear();
  ASSERT_TRUE(commitnotch("3", 0));
  // answer() wasn't called again, so asked_ still holds the first warning; a second question would
  // have added an entry.
  EXPECT_EQ(asked_, (std::vector<uint32_t>{739u}));
  EXPECT_EQ(runs("loggeom 'newltype \"Wave A\"").size(), 1u);

  // A main size change asks for a new name; its rule gets a code of its own.
  answer(qb::kAnswerOk, "Wave B");
  ran_.clear();
  ASSERT_TRUE(commitnotch("3.5", 1));
  EXPECT_EQ(asked_, (std::vector<uint32_t>{341u}));
  const auto made = runs("loggeom 'newltype \"Wave B\" \" \" \"RWAVE\"");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(made[0].find("type 42"), std::string::npos) << made[0];
  EXPECT_EQ(sheet_->SpecialRuleAttributesPage()->Item()->GetLabel(), "Wave B");
  // The new name and the code to reuse serve a single change. An empty name and -1 are their idle
  // values, and both must be back before the next change starts.
  EXPECT_EQ(sheet_->GeometryPage()->NewRuleName(), "") << "cleared after the change";
  EXPECT_EQ(sheet_->GeometryPage()->ReuseCode(), -1);
}

// With a window of its own the manufacturing page applies a changed box
// as the rule's new definition; a declined change puts the box back.
TEST_F(SpecialRuleSheet, TheManufacturingPageAppliesItsFields) {
  CRuleManufacturingPage* mfg = sheet_->RuleManufacturingPage();
  ASSERT_NE(mfg, nullptr);
  // The sheet never gives this page a window, so the test makes one, and the values are loaded
  // once the controls exist.
  ASSERT_TRUE(mfg->createmodeless(sheet_));
  mfg->SetProperties(view_, nullptr);
  // The box starts unchecked because the rotary flag in the fixture's manufacturing text is 0.
  // Checking it turns that word into the 1 looked for below.
  ASSERT_EQ(mfg->isdlgbuttonchecked(5044), qb::kUnchecked);
  answer(qb::kAnswerOk, "");
  ran_.clear();
  mfg->checkdlgbutton(5044, qb::kChecked);
  // Setting the box from code changes just its state. The click notification is what makes the
  // page apply it.
  mfg->oncommand(qb::makewparam(5044, qb::kNotifyButtonClicked), 0);
  const auto defined = runs("loggeom 'newltype \"Wave A\" \" \" \"RWAVE\"");
  ASSERT_EQ(defined.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  // Height, cost, then the rotary flag.
  EXPECT_NE(defined[0].find(" 1 0 "), std::string::npos) << defined[0];
  EXPECT_EQ(runs("loggeom 'cha (:,1..2) lev 0 lines bezier to type 41").size(), 1u);
  // The test made this window, so it takes it down before TearDown closes the sheet.
  mfg->destroywindow();
}

// The sheet refilled while a change runs from inside the panel (as a rule
// class change refills it): the panel in use lives on hidden until the
// change has returned into it, a new one takes its place.
TEST_F(SpecialRuleSheet, ARefillDuringAChangeKeepsThePanelInUseAlive) {
  CSpecialRuleAttributesPage* page = sheet_->SpecialRuleAttributesPage();
  ASSERT_NE(page, nullptr);
  // Kept for comparing addresses and never followed after the change. As the old panel is still
  // alive while the new one is made, the two can't share an address.
  CSpecialRuleCtrlDlg* before = page->Panel();
  // The refill happens inside the warning, while the old panel's NotifyRuleChanged is still
  // waiting for the answer. Deleting the panel at that moment would return the call into freed
  // memory.
  qb::desk::setmodalhook([this](qb::desk::Dialog& d) -> int {
    sheet_->Refill(view_);
    d.enddialog(qb::kAnswerOk);
    return d.result();
  });
  ran_.clear();
  EXPECT_TRUE(commitnotch("2.5", 0));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(runs("loggeom 'newltype \"Wave A\"").size(), 1u);
  ASSERT_NE(page->Panel(), nullptr);
  EXPECT_NE(page->Panel(), before);
  // isVisibleTo asks whether the panel would show if its page did, so the page needn't be the open
  // tab.
  EXPECT_TRUE(page->Panel()->widget()->isVisibleTo(page->widget()));
  EXPECT_FLOAT_EQ(page->Item()->GetFloat("Len2"), 2.5f);
  EXPECT_EQ(page->Panel()->getdlgitemtext(kRuleRun2), "2.500") << "the new panel shows the changed rule";
}

TEST_F(SpecialRuleSheet, DeclinedOrRefusedChangesLeaveTheRuleAsItWas) {
  CSpecialRuleAttributesPage* page = sheet_->SpecialRuleAttributesPage();
  ASSERT_NE(page, nullptr);
  // "Make a new rule", then no name: nothing runs, the panel shows the rule.
  answer(CChangeRuleDefWarnDlg::kMakeNewRule, "");
  ran_.clear();
  EXPECT_FALSE(commitnotch("2.5", 0));
  // Both dialogs were reached in this order, so the false above comes from the name that wasn't
  // given and not from a missing panel.
  EXPECT_EQ(asked_, (std::vector<uint32_t>{739u, 341u}));
  EXPECT_TRUE(runs("loggeom 'newltype").empty());
  // The typed 2.5 is gone and the panel again shows the rule's own 1.5.
  EXPECT_EQ(page->Panel()->getdlgitemtext(kRuleRun2), "1.500");

  // Forty rule types: no more room.
  for (int k = 2; k <= 40; ++k) {
    const std::string name = "T" + std::to_string(k);
    // T2 to T40 are 39 rules, which make 40 together with Wave A.
    ASSERT_GT(idefnewltype(view_->GetZDoc(), name.c_str(), "", 1, "", "", "", "", ""), 0);
  }
  clearmsg();
  answer(qb::kAnswerOk, "");
  boxes_.clear();
  ran_.clear();
  // OK would keep the rule's name, yet at the limit the change is refused with a message and no
  // definition is logged.
  EXPECT_FALSE(commitnotch("2.5", 0));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "不能添加更多的特殊嵌线到设计中, 极限值是40.");
  EXPECT_TRUE(runs("loggeom 'newltype").empty());
}

TEST_F(SpecialRuleSheet, RenamingAlwaysAsksTheName) {
  CSpecialRuleAttributesPage* page = sheet_->SpecialRuleAttributesPage();
  ASSERT_NE(page, nullptr);
  answer(qb::kAnswerOk, "Wave C");
  ran_.clear();
  page->oncommand(qb::makewparam(CSpecialRuleAttributesPage::kRenameButton, qb::kNotifyButtonClicked), 0);
  EXPECT_EQ(asked_, (std::vector<uint32_t>{341u}));
  EXPECT_EQ(runs("loggeom 'newltype \"Wave C\"").size(), 1u);
  // Again for the same selection: asked again.
  answer(qb::kAnswerOk, "Wave D");
  page->oncommand(qb::makewparam(CSpecialRuleAttributesPage::kRenameButton, qb::kNotifyButtonClicked), 0);
  // The second answer() emptied the list, so this single entry belongs to the second rename.
  EXPECT_EQ(asked_, (std::vector<uint32_t>{341u}));
  EXPECT_EQ(runs("loggeom 'newltype \"Wave D\"").size(), 1u);
}

// A rule of the special-rule table that the design lacks is defined first,
// under the code the core gives it; a rule the design has is applied by its
// code alone; an unknown name with an ordinary type applies nothing.
TEST_F(SpecialRuleSheet, RulesByNameFromTheTableOrTheDesign) {
  CGeomPage* geometry = sheet_->GeometryPage();
  ASSERT_NE(geometry, nullptr);
  auto* row = static_cast<CSpecialRuleTableItem*>(geometry->SpecialRuleTable()->AddRow("From Table"));
  ASSERT_NE(row, nullptr);
  row->SetNumber("Type", -2);
  // These two values come back in the type change below as "pointage 3 subtype 7", and the
  // geometry page shows the pointage afterwards.
  row->At<CDefaultContainer>(0)->SetNumber("Pointage", 3);
  row->At<CDefaultContainer>(0)->SetNumber("SubType", 7);
  ran_.clear();
  // The result is the new code when a rule had to be defined and -1 otherwise. A known rule and an
  // unknown name both give -1, and the log tells them apart.
  const int made = geometry->ApplySpecialRuleByName("From Table", true, 0, 2);
  EXPECT_EQ(made, 42);
  const auto defined = runs("loggeom 'newltype \"From Table\" \" \" \"RWAVE\"");
  ASSERT_EQ(defined.size(), 1u);
  EXPECT_NE(defined[0].find("type 42"), std::string::npos) << defined[0];
  const auto changed = runs("loggeom 'cha (:,1..2) lev 0 lines bezier to type 42 pointage 3 subtype 7");
  EXPECT_EQ(changed.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(geometry->PointageText(), "3");

  ran_.clear();
  EXPECT_EQ(geometry->ApplySpecialRuleByName("Wave A", true, 0, 2), -1);
  EXPECT_TRUE(runs("loggeom 'newltype").empty()) << "known to the design: no definition";
  // The type change still carries the pointage and subtype of the call before.
  EXPECT_EQ(runs("loggeom 'cha (:,1..2) lev 0 lines bezier to type 41 pointage 3 subtype 7").size(), 1u);

  ran_.clear();
  EXPECT_EQ(geometry->ApplySpecialRuleByName("Nowhere", true, 5, 2), -1);
  EXPECT_TRUE(runs("loggeom 'cha").empty());
}

// A rule of the table the design named lately but lacks is offered by its
// name; choosing it defines it, choosing a rule of the design applies it.
TEST_F(SpecialRuleSheet, TheTypeListOffersTheTablesRules) {
  CGeomPage* geometry = sheet_->GeometryPage();
  ASSERT_NE(geometry, nullptr);
  auto* row = static_cast<CSpecialRuleTableItem*>(geometry->SpecialRuleTable()->AddRow("From Table"));
  ASSERT_NE(row, nullptr);
  row->SetNumber("Type", -2);
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  // Row and recent name both have to be there before SetProperties fills the list again.
  design->NoteRecentRuleName("From Table");
  geometry->SetProperties(nullptr);
  auto* list = dynamic_cast<qb::desk::ListBox*>(geometry->getdlgitem(1603));
  ASSERT_NE(list, nullptr);
  int fromtable = -1, wave = -1;
  for (int i = 0; i < list->getcount(); ++i) {
    if (list->gettext(i) == "From Table") fromtable = i;
    if (list->gettext(i) == "Wave A") wave = i;
  }
  // Both indexes must be found before they are cast to size_t, since -1 would turn into a huge
  // index.
  ASSERT_GE(fromtable, 0);
  ASSERT_GE(wave, 0);
  // ListCodes runs parallel to the list's lines. -1 marks a rule the design has no code for yet;
  // once chosen and defined, the same line holds 42.
  EXPECT_EQ(geometry->ListCodes()[static_cast<size_t>(fromtable)], -1);
  EXPECT_EQ(geometry->ListCodes()[static_cast<size_t>(wave)], 41);
  ran_.clear();
  EXPECT_TRUE(geometry->OnListChoice(wave));
  EXPECT_TRUE(runs("loggeom 'newltype").empty());
  EXPECT_EQ(runs("loggeom 'cha (:,1..2) lev 0 lines bezier to type 41").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  ran_.clear();
  EXPECT_TRUE(geometry->OnListChoice(fromtable));
  EXPECT_EQ(runs("loggeom 'newltype \"From Table\"").size(), 1u);
  EXPECT_EQ(runs("loggeom 'cha (:,1..2) lev 0 lines bezier to type 42").size(), 1u);
  EXPECT_EQ(geometry->ListCodes()[static_cast<size_t>(fromtable)], 42);
  // The pages show the rule chosen in the list.
  CSpecialRuleAttributesPage* attrs = sheet_->SpecialRuleAttributesPage();
  ASSERT_NE(attrs, nullptr);
  EXPECT_TRUE(sheet_->HasPage(attrs));
  EXPECT_EQ(attrs->Item()->GetLabel(), "From Table");
  EXPECT_EQ(list->getcursel(), fromtable);
}

}  // namespace
