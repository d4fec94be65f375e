// The calculated-text panels of the text page: links, fields and the
// expression sent to the selected texts.
#include <QTest>

#include "app/viewselection.h"
#include "tests/tools/toolsfixture.h"
#include "tools/textcalcpanels.h"
#include "tools/textpage.h"
#include "ui/common/controls/accentedit.h"
#include "ui/props/guipropsheet.h"

namespace {

TEST(CalcTexts, LinksAndFieldParts) {
  struct row {
    int link, kind, number;
    bool ok;
  } rows[] = {{0, 0, 1, true}, {5, 0, 5, true}, {100, 0, 100, true}, {101, 1, 1, true},
              {105, 1, 5, true}, {200, 1, 100, true}, {201, 0, 0, false}};
  for (const row& r : rows) {
    int kind = -7, number = -7;
    EXPECT_EQ(SplitCalcLink(r.link, &kind, &number), r.ok) << r.link;
    if (!r.ok) continue;
    EXPECT_EQ(kind, r.kind) << r.link;
    EXPECT_EQ(number, r.number) << r.link;
  }
  EXPECT_EQ(CalcFieldPart("desc", ""), " desc \"\"");
  EXPECT_EQ(CalcFieldPart("text", "a{nl}\"b\""), " text \"a{nl}\"\"b\"\"\"");
}

class CalcPanels : public ToolsTest {
 protected:
  CTextPage* openon(const std::vector<std::string>& changes) {
    int failed = -1;
    view_->Execute("TEXT 'abc' POS 0,0", false, false, &failed, true);
    EXPECT_EQ(failed, 0);
    for (const std::string& c : changes) {
      view_->Execute(c, false, false, &failed, true);
      EXPECT_EQ(failed, 0) << c;
    }
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,1)", false);
    ran_.clear();
    EXPECT_TRUE(RunFrameCommand(26065));
    CGuiPropSheet* sheet = FindSelectionSheet();
    EXPECT_NE(sheet, nullptr);
    CTextPage* page = sheet != nullptr ? sheet->TextPage() : nullptr;
    if (page != nullptr) sheet->ActivatePage(page);
    return page;
  }
  std::vector<std::string> sent(const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& r : runs("loggeom 'cha "))
      if (r.find(part) != std::string::npos) out.push_back(r);
    return out;
  }
};

TEST_F(CalcPanels, APlainTextKeepsItsTextField) {
  CTextPage* page = openon({});
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsCalculated());
  ASSERT_NE(page->CalcPanel(), nullptr);
  EXPECT_FALSE(page->CalcPanel()->isvisible());
  EXPECT_TRUE(page->getdlgitem(1420)->isvisible());
  // The style buttons show their state by picture, a click included.
  auto* bold = dynamic_cast<qb::desk::Button*>(page->getdlgitem(6084));
  ASSERT_NE(bold, nullptr);
  ASSERT_TRUE(bold->isenabled());
  const bool wasbold = bold->getcheck() == qb::kChecked;
  EXPECT_EQ(bold->shownimage(), wasbold ? 682u : 12155u);
  page->oncommand(6084 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(bold->shownimage(), wasbold ? 12155u : 682u);
  // The panel's expression button is its picture, 29 x 21.
  auto* tree = dynamic_cast<qb::desk::Button*>(page->CalcPanel()->getdlgitem(3508));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->shownimage(), 341u);
  const qb::winrect r = tree->windowrect();
  EXPECT_EQ(r.right - r.left, 29);
  EXPECT_EQ(r.bottom - r.top, 21);
}

TEST_F(CalcPanels, ACalculatedTextShowsThePanelsAndSendsItsFields) {
  CTextPage* page = openon({"cha (:,1) lev 0 to calcexp \"2*3\""});
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsCalculated()) << page->CalcRecord().expression;
  CTextCalcDlg* calc = page->CalcPanel();
  CTextCalcExpDlg* link = page->LinkPanel();
  EXPECT_TRUE(calc->isvisible());
  EXPECT_FALSE(page->getdlgitem(1420)->isvisible());
  EXPECT_EQ(calc->getdlgitemtext(3507), "2*3");
  // Without a link the first file's is sent, once.
  EXPECT_EQ(sent(" filenum 1'").size(), 1u);
  EXPECT_EQ(link->Kind(), 0);
  EXPECT_EQ(link->getdlgitemtext(3498), "文件数量:");

  // Out of range: the message, nothing sent.
  ran_.clear();
  for (const char* bad : {"0", "101"}) {
    link->setdlgitemtext(3499, bad);
    link->MarkDirty();
    boxes_.clear();
    EXPECT_FALSE(link->ApplyNumber());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "请选择在1与100之间的文件编号");
  }
  EXPECT_TRUE(sent("filenum").empty());
  // A print item's number is its own plus 100.
  link->checkdlgbutton(3496, qb::kUnchecked);
  link->checkdlgbutton(3497, qb::kChecked);
  link->setdlgitemtext(3499, "5");
  link->KindChanged();
  EXPECT_EQ(link->getdlgitemtext(3498), "印刷项目数量:");
  EXPECT_EQ(sent(" filenum 105'").size(), 1u);

  // An empty description goes as an empty quoted text.
  calc->setdlgitemtext(3503, "");
  calc->MarkDirty(3503);
  EXPECT_TRUE(calc->ApplyCalcField(3503));
  EXPECT_EQ(sent(" desc \"\"'").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  // The sample field's lines go joined by "{nl}", an empty last one too.
  auto* sample = dynamic_cast<qb::desk::Edit*>(calc->getdlgitem(3505));
  ASSERT_NE(sample, nullptr);
  SetEditTextWithNl(sample, "a{nl}b{nl}");
  EXPECT_EQ(GetEditTextWithNl(sample), "a{nl}b{nl}");
  calc->MarkDirty(3505);
  EXPECT_TRUE(calc->ApplyCalcField(3505));
  EXPECT_EQ(sent(" text \"a{nl}b{nl}\"'").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  SetEditTextWithNl(sample, "");
  EXPECT_EQ(GetEditTextWithNl(sample), "");
  calc->ClearDirty();
  // A field not edited is not sent.
  EXPECT_FALSE(calc->ApplyCalcField(3505));
  // The page's text goes into the sample field, which does not send it
  // again as an edit of its own.
  EXPECT_TRUE(page->ApplyText("p\nq"));
  EXPECT_EQ(calc->getdlgitemtext(3505), "p\nq");
  EXPECT_FALSE(calc->ApplyCalcField(3505));

  // An area: square units; back to a distance, plain ones.
  calc->setdlgitemtext(3507, "7");
  if (auto* types = dynamic_cast<qb::desk::ComboBox*>(calc->getdlgitem(4790))) types->setcursel(1);
  calc->ValueTypeChanged(false);
  EXPECT_EQ(calc->getdlgitemtext(4797), "方形 毫米");
  EXPECT_EQ(calc->getdlgitemtext(4796), "当前的单位");
  if (auto* types = dynamic_cast<qb::desk::ComboBox*>(calc->getdlgitem(4790))) types->setcursel(0);
  calc->ValueTypeChanged(false);
  EXPECT_EQ(calc->getdlgitemtext(4797), "毫米");
  // With the format "默认" the digits are off; "小数" turns them on.
  calc->checkdlgbutton(4791, qb::kChecked);
  calc->ValueTypeChanged(false);
  EXPECT_FALSE(calc->getdlgitem(4806)->isenabled());
  calc->checkdlgbutton(4791, qb::kUnchecked);
  calc->checkdlgbutton(4792, qb::kChecked);
  calc->ValueTypeChanged(false);
  EXPECT_TRUE(calc->getdlgitem(4806)->isenabled());
  EXPECT_TRUE(calc->getdlgitem(4802)->isenabled());
  EXPECT_NE(calc->BuildExpression(), "7");
  // The digits spin steps the number of digits within 0 to 10 and sends
  // the expression with them.
  calc->setdlgitemtext(4806, "9");
  ran_.clear();
  calc->OnDigitsSpin(3);
  EXPECT_EQ(calc->getdlgitemtext(4806), "10");
  EXPECT_EQ(sent("calcexp").size(), 1u);
  const std::string ten = calc->BuildExpression();
  calc->OnDigitsSpin(-8);
  EXPECT_EQ(calc->getdlgitemtext(4806), "2");
  EXPECT_NE(calc->BuildExpression(), ten);

  // A refused expression is told and not sent.
  ran_.clear();
  boxes_.clear();
  calc->setdlgitemtext(3507, "2*(");
  calc->MarkDirty(3507);
  calc->ApplyExpression();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(sent("calcexp").empty());
  EXPECT_EQ(calc->getdlgitemtext(3507), "2*(");
  // An accepted one is sent wrapped, and the field keeps what was typed.
  calc->setdlgitemtext(3507, "3+4");
  calc->ApplyExpression();
  EXPECT_EQ(sent("calcexp").size(), 1u);
  EXPECT_EQ(calc->getdlgitemtext(3507), "3+4");

  // Its three text fields take accented letters typed with Ctrl and an
  // accent key.
  const std::string accented = CombineAccent('\'', 'e');
  ASSERT_FALSE(accented.empty());
  for (uint32_t id : {3503u, 3505u, 3507u}) {
    calc->setdlgitemtext(id, "");
    QWidget* edit = calc->getdlgitem(id)->widget();
    QTest::keyClick(edit, Qt::Key_Apostrophe, Qt::ControlModifier);
    QTest::keyClicks(edit, "e");
    EXPECT_EQ(calc->getdlgitemtext(id), accented) << id;
  }
}

}  // namespace

namespace {

TEST_F(CalcPanels, APrintItemLinkIsShownByItsNumber) {
  CTextPage* page = openon({"cha (:,1) lev 0 to calcexp \"1\" filenum 105"});
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsCalculated());
  EXPECT_EQ(page->CalcRecord().link, 105);
  EXPECT_EQ(page->LinkPanel()->Kind(), 1);
  EXPECT_EQ(page->LinkPanel()->getdlgitemtext(3499), "5");
  EXPECT_EQ(page->LinkPanel()->getdlgitemtext(3498), "印刷项目数量:");
  EXPECT_TRUE(sent("filenum").empty()) << "a link shown is not sent";
}

}  // namespace
