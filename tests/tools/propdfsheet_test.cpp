// The property defaults sheet: its pages for a view, the click in the view
// and the Esc key that apply and hide it, and the arrow and detail pages'
// records.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "tests/tools/toolsfixture.h"
#include "tools/defaultspages.h"
#include "tools/detaildfpage.h"
#include "ui/common/controls/accentedit.h"
#include "tools/dimdfpage.h"
#include "iface/docvars.h"
#include "iface/itemmakers.h"
#include "tools/textdfpage.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/common/controls/dropdowns.h"
#include "platform/qt/hooks.h"
#include "ui/common/controls/picturecombos.h"
#include "ui/props/arrowpages.h"
#include "ui/props/propdfsheet.h"

namespace {

class PropDfSheetBase : public ToolsTest {
 protected:
  CPropDfSheet* open() {
    EXPECT_TRUE(RunFrameCommand(26108));
    CPropDfSheet* sheet = FindDefaultsSheet();
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  void releaseinview() {
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(400, 300));
    view_->sendmessage(qb::kMsgLButtonUp, 0, at(400, 300));
  }
};

class PropDfSheet : public PropDfSheetBase {};

TEST_F(PropDfSheet, FirstCommandAddsTheFivePagesInOrderAndDropsThePlaceholder) {
  // Made hidden with the placeholder alone.
  CPropDfSheet* made = app_->GetDefaultsSheet();
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->isvisible());
  ASSERT_EQ(made->Pages().size(), 1u);
  EXPECT_EQ(made->Pages()[0], made->Placeholder());
  // The placeholder tells that nothing is chosen, as the item sheet's does.
  if (made->Placeholder()->exists()) {
    EXPECT_EQ(made->Placeholder()->getdlgitemtext(5826), std::string(qb::res::string(24456)));
  }
  EXPECT_EQ(made->OwnerView(), nullptr);
  made->AddDefaultsPages();
  EXPECT_EQ(made->Pages().size(), 1u);

  CPropDfSheet* sheet = open();
  ASSERT_EQ(sheet, made);
  EXPECT_TRUE(sheet->isvisible());
  EXPECT_EQ(sheet->OwnerView(), view_);
  const std::vector<qb::desk::Dialog*> order = {sheet->DimensionPage(), sheet->TextPage(), sheet->ArrowPage(),
                                                sheet->DetailPage(), sheet->LabelPage()};
  EXPECT_EQ(sheet->Pages(), order);
  EXPECT_FALSE(sheet->SheetHasPage(sheet->Placeholder()));
  EXPECT_EQ(sheet->LabelPage()->text(), "线型标签");
  EXPECT_EQ(sheet->ArrowPage()->GetSheetView(), view_);

  // A second command adds nothing and refreshes the pages for the view.
  sheet->ArrowPage()->ApplySize("50", true);
  ASSERT_TRUE(sheet->ArrowPage()->valid);
  sheet->showwindow(qb::kShowHide);
  CPropDfSheet* again = open();
  EXPECT_EQ(again->Pages(), order);
  EXPECT_EQ(again->ArrowPage()->getdlgitemtext(2251), "50.00");
}

TEST_F(PropDfSheet, ClickInTheViewAppliesAValidChangeAndHides) {
  CPropDfSheet* sheet = open();
  CArrowDfPage* arrows = sheet->ArrowPage();
  sheet->ActivatePage(arrows);
  ASSERT_EQ(sheet->ActivePage(), arrows);
  ran_.clear();
  arrows->setdlgitemtext(2253, "2");
  releaseinview();
  EXPECT_FALSE(sheet->isvisible());
  EXPECT_NEAR(arrows->Record().thick, 2 * kStrokeWidthUnit, 1e-4f);
  zarrowprops stored{};
  app_->TransferArrowDefaults(&stored, 1, view_);
  EXPECT_NEAR(stored.thick, 2 * kStrokeWidthUnit, 1e-4f);
  // The application's own copy too.
  app_->TransferArrowDefaults(&stored, 1, nullptr);
  EXPECT_NEAR(stored.thick, 2 * kStrokeWidthUnit, 1e-4f);
  EXPECT_TRUE(view_->GetDocument()->modified());
}

TEST_F(PropDfSheet, InvalidEntryKeepsTheSheetOpenOnCloseAndOnClick) {
  CPropDfSheet* sheet = open();
  CArrowDfPage* arrows = sheet->ArrowPage();
  sheet->ActivatePage(arrows);
  arrows->setdlgitemtext(2253, "145");
  boxes_.clear();
  sheet->sendmessage(qb::kMsgClose);
  EXPECT_TRUE(sheet->isvisible());
  EXPECT_FALSE(arrows->valid);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "粗细应该在0和144点之间");
  // The page with the refused value is not left either.
  sheet->ActivatePage(sheet->DetailPage());
  EXPECT_EQ(sheet->ActivePage(), arrows);
  // A click in the view leaves the refused page open; the field the focus
  // leaves tells its range again.
  boxes_.clear();
  releaseinview();
  EXPECT_TRUE(sheet->isvisible());
  EXPECT_LE(boxes_.size(), 1u);
  for (const std::string& b : boxes_) EXPECT_EQ(b, "粗细应该在0和144点之间");
  // Corrected, the caption's system-menu click hides it.
  arrows->setdlgitemtext(2253, "144");
  sheet->sendmessage(qb::kMsgSysCommand, 0xF093);
  EXPECT_FALSE(sheet->isvisible());
  EXPECT_TRUE(arrows->valid);
}

TEST_F(PropDfSheet, StaysOnTopOnlyWhileActive) {
  CPropDfSheet* sheet = open();
  ASSERT_TRUE(sheet->isvisible());
  sheet->sendmessage(qb::kMsgActivate, 0);
  EXPECT_FALSE(sheet->IsTopMost());
  EXPECT_FALSE(sheet->istopmost()) << "an inactive sheet lets other windows over it";
  EXPECT_TRUE(sheet->isvisible());
  sheet->sendmessage(qb::kMsgActivate, 1);
  EXPECT_TRUE(sheet->istopmost());
  // A hidden sheet keeps its stacking.
  sheet->showwindow(qb::kShowHide);
  sheet->sendmessage(qb::kMsgActivate, 0);
  EXPECT_TRUE(sheet->IsTopMost());
}

TEST_F(PropDfSheet, EscInAPageAppliesAndHidesUnlessTheEntryIsRefused) {
  CPropDfSheet* sheet = open();
  CArrowDfPage* arrows = sheet->ArrowPage();
  sheet->ActivatePage(arrows);
  qb::desk::Window* thickness = arrows->getdlgitem(2253);
  ASSERT_NE(thickness, nullptr);
  ASSERT_NE(thickness->widget(), nullptr);
  // A refused value: the key keeps the sheet, as the close box does.
  arrows->setdlgitemtext(2253, "145");
  boxes_.clear();
  QTest::keyClick(thickness->widget(), Qt::Key_Escape);
  EXPECT_TRUE(sheet->isvisible());
  EXPECT_FALSE(arrows->valid);
  EXPECT_EQ(boxes_.size(), 1u);
  // Corrected: the key applies it and hides the sheet, which lives on.
  arrows->setdlgitemtext(2253, "3");
  QTest::keyClick(thickness->widget(), Qt::Key_Escape);
  EXPECT_FALSE(sheet->isvisible());
  EXPECT_TRUE(arrows->valid);
  EXPECT_NEAR(arrows->Record().thick, 3 * kStrokeWidthUnit, 1e-4f);
  EXPECT_EQ(FindDefaultsSheet(), sheet);
  EXPECT_TRUE(sheet->exists());
  // Esc on the sheet's own window, the tabs' parent, does the same.
  sheet->showwindow(qb::kShow);
  QTest::keyClick(sheet->widget(), Qt::Key_Escape);
  EXPECT_FALSE(sheet->isvisible());
}

// The stroke width is a keypad value edit: what it commits goes to the
// page, which refuses a width over 144 points whatever the edit said and
// keeps the field marked, so leaving it tells the range again.
TEST_F(PropDfSheet, TheStrokeWidthEditCommitsToThePage) {
  CPropDfSheet* sheet = open();
  CArrowDfPage* arrows = sheet->ArrowPage();
  sheet->ActivatePage(arrows);
  auto* edit = dynamic_cast<CValueEdit*>(arrows->getdlgitem(2253));
  ASSERT_NE(edit, nullptr);
  EXPECT_NE(edit->GetButtonWnd(), nullptr) << "the keypad button beside it";
  EXPECT_EQ(edit->GetCadView(), view_);
  edit->setfocus();
  boxes_.clear();
  // As the keypad hands its result over.
  edit->SetText("145");
  EXPECT_EQ(boxes_, std::vector<std::string>{"粗细应该在0和144点之间"});
  EXPECT_FALSE(arrows->valid);
  EXPECT_EQ(edit->GetDirty(), 1);
  boxes_.clear();
  edit->SetText("2+1");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(arrows->valid);
  EXPECT_NEAR(arrows->Record().thick, 3 * kStrokeWidthUnit, 1e-4f);
  EXPECT_EQ(edit->text(), "2+1") << "the page formats what it shows itself";
}

TEST_F(PropDfSheet, ArrowSizesRefusedOrSentToTheDocument) {
  CPropDfSheet* sheet = open();
  CArrowDfPage* arrows = sheet->ArrowPage();
  // The head types are pictures, the head type their value.
  auto* pictures = dynamic_cast<CPictureComboBox*>(arrows->getdlgitem(2252));
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(pictures->getcount(), 12);
  pictures->setcursel(7);
  arrows->sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16) | 2252);
  EXPECT_EQ(arrows->Record().head, 7);
  // Stroke widths from 0 to 144 points; the document keeps what was taken.
  for (const char* width : {"0", "144"}) {
    arrows->ApplyThickness(width, true);
    EXPECT_TRUE(arrows->valid) << width;
  }
  boxes_.clear();
  arrows->ApplyThickness("145", false);
  EXPECT_FALSE(arrows->valid);
  ASSERT_EQ(boxes_.size(), 1u) << "told whatever show says";
  EXPECT_EQ(boxes_[0], "粗细应该在0和144点之间");
  zarrowprops kept{};
  app_->TransferArrowDefaults(&kept, 1, view_);
  EXPECT_NEAR(kept.thick, 50.8f, 1e-3f);
  struct row {
    const char* text;
    bool accepted;
    const char* box;
  } rows[] = {{"1", false, "尺寸是应该在1和800点之间"},
              {"800.5", false, "尺寸是应该在1和800点之间"},
              {"2*", false, "公式不能求值"},
              {"800", true, nullptr},
              {"25*2", true, nullptr}};
  for (const row& r : rows) {
    boxes_.clear();
    ran_.clear();
    arrows->ApplySize(r.text, true);
    EXPECT_EQ(arrows->valid, r.accepted) << r.text;
    if (r.box != nullptr) {
      ASSERT_EQ(boxes_.size(), 1u) << r.text;
      EXPECT_EQ(boxes_[0], r.box);
      EXPECT_EQ(arrows->SizePending(), 1);
      EXPECT_TRUE(runs("loggeom 'ASIZE").empty()) << r.text;
      // The refused text stands selected in the combo, to be typed over.
      auto* q = qobject_cast<QComboBox*>(arrows->getdlgitem(2251)->widget());
      ASSERT_TRUE(q != nullptr && q->lineEdit() != nullptr);
      EXPECT_EQ(q->lineEdit()->selectedText(), q->lineEdit()->text()) << r.text;
      EXPECT_FALSE(q->lineEdit()->text().isEmpty()) << r.text;
    }
  }
  EXPECT_NEAR(arrows->Record().size, 50 * kHeadSizeUnit, 1e-4f);
  EXPECT_EQ(runs("loggeom 'ASIZE 50.000000*#I/100'").size(), 1u);
  // A chosen head type goes to the record at once.
  auto* heads = dynamic_cast<qb::desk::ComboBox*>(arrows->getdlgitem(2252));
  ASSERT_NE(heads, nullptr);
  EXPECT_EQ(heads->getcount(), 12);
  heads->setcursel(7);
  arrows->sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16) | 2252);
  zarrowprops stored{};
  app_->TransferArrowDefaults(&stored, 1, view_);
  EXPECT_EQ(stored.head, 7);
}

TEST_F(PropDfSheet, DetailPageStoresEachChangeAndKeepsTheTextWhenEmpty) {
  CPropDfSheet* sheet = open();
  CDetailDfPage* details = sheet->DetailPage();
  sheet->ActivatePage(details);
  auto click = [&](uint32_t id, bool on) {
    details->checkdlgbutton(id, on ? qb::kChecked : qb::kUnchecked);
    details->sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16) | id);
  };
  click(2265, false);
  click(2268, true);
  click(2264, true);
  click(1055, false);
  details->setdlgitemtext(2260, "详图 A");
  details->ValidateAndApply();
  zdetailprops stored{};
  app_->TransferDetailDefaults(&stored, 1, view_);
  EXPECT_EQ(stored.values[0], 3);
  EXPECT_EQ(stored.values[2], 1);
  EXPECT_EQ(stored.values[3], 0);
  EXPECT_EQ(qb::toutf8(stored.name), "详图 A");
  // An emptied edit leaves the label text as it was.
  details->setdlgitemtext(2260, "");
  sheet->sendmessage(qb::kMsgClose);
  EXPECT_FALSE(sheet->isvisible());
  app_->TransferDetailDefaults(&stored, 1, view_);
  EXPECT_EQ(qb::toutf8(stored.name), "详图 A");
  // The next opening shows what is stored.
  open();
  EXPECT_EQ(details->isdlgbuttonchecked(2268), qb::kChecked);
  EXPECT_EQ(details->getdlgitemtext(2260), "详图 A");
  // The label text takes accented letters typed with Ctrl and an accent key.
  details->setdlgitemtext(2260, "");
  QWidget* edit = details->getdlgitem(2260)->widget();
  QTest::keyClick(edit, Qt::Key_Apostrophe, Qt::ControlModifier);
  QTest::keyClicks(edit, "e");
  EXPECT_EQ(details->getdlgitemtext(2260), CombineAccent('\'', 'e'));
  EXPECT_FALSE(details->getdlgitemtext(2260).empty());
}

TEST_F(PropDfSheet, ALongDetailLabelIsCutBetweenWholeCharacters) {
  CPropDfSheet* sheet = open();
  CDetailDfPage* details = sheet->DetailPage();
  sheet->ActivatePage(details);
  // A hundred and twenty two-byte characters: the record holds 199 bytes.
  std::string typed;
  for (int i = 0; i < 120; ++i) typed += "详";
  details->setdlgitemtext(2260, typed);
  details->ValidateAndApply();
  zdetailprops stored{};
  app_->TransferDetailDefaults(&stored, 1, view_);
  const std::string label = qb::toutf8(stored.name);
  EXPECT_EQ(label.find('?'), std::string::npos) << label;
  std::string expected;
  for (int i = 0; i < 99; ++i) expected += "详";
  EXPECT_EQ(label, expected);
}

TEST_F(PropDfSheet, PagesFallBackToTheApplicationsCopyWhenTheViewGoes) {
  CPropDfSheet* sheet = open();
  CArrowDfPage* arrows = sheet->ArrowPage();
  EXPECT_FLOAT_EQ(arrows->unitFactor, 1.0f);
  view_->GetDocument()->setmodified(false);
  view_->destroywindow();
  EXPECT_EQ(arrows->GetSheetView(), nullptr);
  ran_.clear();
  arrows->ApplySize("40", true);
  EXPECT_TRUE(arrows->valid);
  // No view: no command, the application's copy only.
  EXPECT_TRUE(runs("loggeom 'ASIZE").empty());
  zarrowprops stored{};
  app_->TransferArrowDefaults(&stored, 1, nullptr);
  EXPECT_NEAR(stored.size, 40 * kHeadSizeUnit, 1e-4f);
}

}  // namespace

namespace {

class DimDfPageTest : public PropDfSheetBase {};

uintptr_t notice(uint32_t code, uint32_t id) { return (static_cast<uintptr_t>(code) << 16) | id; }

TEST_F(DimDfPageTest, TextSizesOrientationsAndTheirRefusals) {
  // New documents scale dimension sizes with the design, as the dimension
  // defaults have it; scaling off, a typed size is the command's own.
  zdimprops factory{};
  app_->TransferDimensionDefaults(&factory, 1, view_);
  EXPECT_EQ(factory.sclrbd, 1);
  factory.sclrbd = 0;
  app_->TransferDimensionDefaults(&factory, 0, view_);
  CPropDfSheet* sheet = open();
  CDimDfPage* dims = sheet->DimensionPage();
  ASSERT_EQ(sheet->ActivePage(), dims);
  struct row {
    const char* text;
    bool orientation, accepted;
    const char* box;
  } rows[] = {{"1", false, false, "尺寸是应该在1和800点之间"},
              {"800.01", false, false, "尺寸是应该在1和800点之间"},
              {"800", false, true, nullptr},
              {"12", false, true, nullptr},
              {"400", true, false, "旋转角度应该是在-360和360之间"},
              {"45", true, true, nullptr}};
  for (const row& r : rows) {
    boxes_.clear();
    ran_.clear();
    // A size as the user types it: committed when the combo is left.
    bool ok = false;
    if (r.orientation) {
      ok = dims->ApplyOrientation(r.text, true);
    } else {
      dims->setdlgitemtext(1763, r.text);
      dims->sendmessage(qb::kMsgCommand, notice(qb::kNotifyComboEditChange, 1763));
      dims->CommitSizeText();
      ok = dims->valid;
    }
    EXPECT_EQ(ok, r.accepted) << r.text;
    EXPECT_EQ(dims->valid, r.accepted) << r.text;
    if (r.box != nullptr) {
      ASSERT_EQ(boxes_.size(), 1u) << r.text;
      EXPECT_EQ(boxes_[0], r.box);
      EXPECT_TRUE(runs("loggeom 'DSIZE").empty()) << r.text;
    }
  }
  EXPECT_FLOAT_EQ(dims->Record().rot, 45.0f);
  zdimprops stored{};
  app_->TransferDimensionDefaults(&stored, 1, view_);
  EXPECT_FLOAT_EQ(stored.rot, 45.0f);
  // The last accepted size, scaling off: the typed value in hundredths of an inch.
  EXPECT_EQ(dims->LastCommand(), "DSIZE 12.000000*#I/100");
  // "平行" is 999; an arrow size item 0 stores 1.
  auto* orientation = dynamic_cast<qb::desk::ComboBox*>(dims->getdlgitem(1766));
  ASSERT_NE(orientation, nullptr);
  ASSERT_EQ(orientation->getlbtext(2), "平行");
  orientation->setcursel(2);
  dims->sendmessage(qb::kMsgCommand, notice(qb::kNotifyComboSelChange, 1766));
  auto* arrowsize = dynamic_cast<qb::desk::ComboBox*>(dims->getdlgitem(2460));
  ASSERT_NE(arrowsize, nullptr);
  arrowsize->setcursel(0);
  dims->sendmessage(qb::kMsgCommand, notice(qb::kNotifyComboSelChange, 2460));
  dims->sendmessage(qb::kMsgCommand, notice(qb::kNotifyButtonClicked, 7246));
  app_->TransferDimensionDefaults(&stored, 1, view_);
  EXPECT_FLOAT_EQ(stored.rot, 999.0f);
  EXPECT_EQ(stored.headsize, 1);
  EXPECT_STREQ(stored.fontfile, "TTF B");
}

// The page shows the sizes the design's next dimension gets: the design's
// current dimension text size, not the one stored in the record.
TEST_F(DimDfPageTest, ShowsTheDesignsCurrentTextSize) {
  zdimprops record{};
  app_->TransferDimensionDefaults(&record, 1, view_);
  record.sclrbd = 0;
  record.size = 3.0f;
  app_->TransferDimensionDefaults(&record, 0, view_);
  int failed = 0;
  view_->RunCommand("DSIZE 5.08", &failed);
  ASSERT_EQ(failed, 0);
  CPropDfSheet* sheet = open();
  CDimDfPage* dims = sheet->DimensionPage();
  EXPECT_NEAR(dims->Record().size, 5.08f, 1e-4f);
  EXPECT_EQ(dims->getdlgitemtext(1763), "20.00");
  // The hidden format controls hold the record's values.
  EXPECT_EQ(dims->isdlgbuttonchecked(5420) == qb::kChecked, dims->Record().rndval > 0);
  EXPECT_FALSE(dims->getdlgitem(3411)->isvisible());
  // A click on a hidden inch-format radio stores its letter.
  const struct {
    uint32_t radio;
    char letter;
  } formats[] = {{1753, 'Q'}, {2249, 'F'}, {1754, 'S'}, {1752, 'D'}};
  for (const auto& f : formats) {
    dims->sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16) | f.radio, 0);
    EXPECT_EQ(dims->Record().format, f.letter) << f.radio;
    app_->TransferDimensionDefaults(&record, 1, view_);
    EXPECT_EQ(record.format, f.letter) << f.radio;
  }
}

// The font box shows the dimensions' current font, one the system does not
// list (a design made elsewhere names it) as an entry of its own; a listed
// family is chosen as itself, letter case aside, and adds nothing.
TEST_F(DimDfPageTest, TheFontBoxShowsTheCurrentFont) {
  zdimprops record{};
  app_->TransferDimensionDefaults(&record, 1, view_);
  std::snprintf(record.fontname, sizeof record.fontname, "%s", "Designed Elsewhere Sans");
  app_->TransferDimensionDefaults(&record, 0, view_);
  CPropDfSheet* sheet = open();
  CDimDfPage* dims = sheet->DimensionPage();
  CFontCombo& fonts = dims->FontCombo();
  ASSERT_GE(fonts.getcursel(), 0);
  EXPECT_EQ(fonts.getlbtext(fonts.getcursel()), "Designed Elsewhere Sans");
  ASSERT_GE(fonts.getcount(), 2);
  const int other = fonts.getcursel() == 0 ? 1 : 0;
  const std::string listed = fonts.getlbtext(other);
  const int count = fonts.getcount();
  EXPECT_TRUE(ShowCurrentFont(&fonts, QString::fromStdString(listed).toUpper().toStdString()));
  EXPECT_EQ(fonts.getcursel(), other);
  EXPECT_EQ(fonts.getcount(), count);
  EXPECT_FALSE(ShowCurrentFont(&fonts, ""));
  EXPECT_EQ(fonts.getcursel(), -1);
}

TEST_F(DimDfPageTest, HiddenDecimalsOutOfRangeKeepTheSheetOpen) {
  zdimprops record{};
  app_->TransferDimensionDefaults(&record, 1, view_);
  record.ndec = 7;
  app_->TransferDimensionDefaults(&record, 0, view_);
  CPropDfSheet* sheet = open();
  CDimDfPage* dims = sheet->DimensionPage();
  ASSERT_EQ(sheet->ActivePage(), dims);
  // The decimals are whole-number edits, hidden, holding the record's
  // values.
  for (auto [id, value] : {std::pair{3420u, static_cast<int>(record.mmdec)}, std::pair{3422u, 7}}) {
    auto* edit = dynamic_cast<CIntEdit*>(dims->getdlgitem(id));
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_FALSE(edit->isvisible());
    int error = 1;
    EXPECT_EQ(edit->GetValue(&error), value);
    EXPECT_EQ(error, 0);
  }
  boxes_.clear();
  sheet->sendmessage(qb::kMsgClose);
  EXPECT_TRUE(sheet->isvisible());
  EXPECT_FALSE(dims->valid);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "请输入一个0 和 6之间的整数.");
  dims->setdlgitemtext(3422, "4");
  sheet->sendmessage(qb::kMsgClose);
  EXPECT_FALSE(sheet->isvisible());
  app_->TransferDimensionDefaults(&record, 1, view_);
  EXPECT_EQ(record.ndec, 4);
}

}  // namespace

namespace {

TEST_F(DimDfPageTest, InchViewShowsAndTakesExtensionsInInches) {
  view_->GetZDoc()->unitscale = 25.4f;
  CPropDfSheet* sheet = open();
  CDimDfPage* dims = sheet->DimensionPage();
  EXPECT_FLOAT_EQ(dims->unitFactor, 25.4f);
  ASSERT_TRUE(dims->ApplyExtLength("0.5", true));
  EXPECT_NEAR(dims->Record().extl, 12.7f, 1e-4f);
  EXPECT_NEAR(dims->Record().mextl, 12.7f, 1e-4f);
  // Shown again in inches at the next opening.
  sheet->showwindow(qb::kShowHide);
  open();
  EXPECT_EQ(dims->getdlgitemtext(5567), "0.50");
  // A formula that does not evaluate is refused without a box when the
  // edit only lost the focus.
  boxes_.clear();
  EXPECT_FALSE(dims->ApplyExtGap("2*", false));
  EXPECT_FALSE(dims->valid);
  EXPECT_TRUE(boxes_.empty());
  // A value committed by its edit is taken at once; one out of range is
  // told and refused back to the edit.
  dims->setdlgitemtext(2436, "0.25");
  EXPECT_EQ(dims->sendmessage(WM_VALUEEDIT_CHANGED, 2436, 0), 0);
  EXPECT_NEAR(dims->Record().extg, 6.35f, 1e-4f);
  dims->setdlgitemtext(2289, "150");
  EXPECT_EQ(dims->sendmessage(WM_VALUEEDIT_CHANGED, 2289, 0), 2);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "粗细应该在0和144点之间");
}

}  // namespace

namespace {

class TextDfPageTest : public PropDfSheetBase {};

TEST_F(TextDfPageTest, FieldsTakeTheirRangesAndLeavingStoresTheSpacing) {
  CPropDfSheet* sheet = open();
  CTextDfPage* text = sheet->TextPage();
  struct row {
    int kind;
    const char* value;
    bool accepted;
  } rows[] = {{1, "1", false},   {1, "1.01", true},  {1, "800", true},  {1, "800.5", false}, {2, "-360", true},
              {2, "360", true},  {2, "360.5", false}, {3, "-1", true},  {3, "1", true},      {3, "1.5", false},
              {4, "0", true},    {4, "-0.1", false}, {4, "2*", false}};
  for (const row& r : rows) {
    float v = 0.0f;
    EXPECT_EQ(text->CheckValue(r.value, r.kind, &v, true), r.accepted) << r.kind << " " << r.value;
    EXPECT_EQ(text->valid, r.accepted) << r.value;
  }
  boxes_.clear();
  EXPECT_FALSE(text->ApplyWidthScale("-0.1", false));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "缩放应该是正的");
  ASSERT_TRUE(text->ApplySize("20", true));
  EXPECT_NEAR(text->Record().size, 5.08f, 1e-4f);
  // Only the spacing changed, then the page is left.
  sheet->ActivatePage(text);
  text->setdlgitemtext(1807, "0.25");
  sheet->ActivatePage(sheet->DetailPage());
  EXPECT_EQ(sheet->ActivePage(), sheet->DetailPage());
  ztextpropdefaults stored{};
  app_->TransferTextDefaults(&stored, 1, view_);
  EXPECT_NEAR(stored.kern, 0.25f, 1e-5f);
  EXPECT_NEAR(stored.size, 5.08f, 1e-4f);
  // Leaving the width scale takes the rotation and the spacing typed
  // beside it as well.
  sheet->ActivatePage(text);
  text->setdlgitemtext(1809, "45");
  text->setdlgitemtext(1807, "0.5");
  text->setdlgitemtext(1808, "2");
  EXPECT_EQ(text->windowproc(WM_VALUEEDIT_CHANGED, 1808u, 0), 0);
  app_->TransferTextDefaults(&stored, 1, view_);
  EXPECT_NEAR(stored.rot, 45.0f, 1e-5f);
  EXPECT_NEAR(stored.kern, 0.5f, 1e-5f);
  EXPECT_NEAR(stored.scale, 2.0f, 1e-5f);
  // A refused rotation is answered so its edit keeps it, without a box
  // for a formula, and stops the fields after it.
  boxes_.clear();
  text->setdlgitemtext(1809, "2*");
  text->setdlgitemtext(1807, "0.75");
  EXPECT_EQ(text->windowproc(WM_VALUEEDIT_CHANGED, 1807u, 0), 2);
  EXPECT_TRUE(boxes_.empty());
  app_->TransferTextDefaults(&stored, 1, view_);
  EXPECT_NEAR(stored.kern, 0.5f, 1e-5f);
  text->setdlgitemtext(1809, "400");
  EXPECT_EQ(text->windowproc(WM_VALUEEDIT_CHANGED, 1809u, 0), 2);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "旋转角度应该是在-360和360之间");
  // The rotation is a value edit with its keypad and preset buttons.
  auto* rotation = dynamic_cast<CValueComboBox*>(text->getdlgitem(1809));
  ASSERT_NE(rotation, nullptr);
  EXPECT_NE(rotation->GetButtonWnd(), nullptr);
  std::string preset;
  ASSERT_TRUE(rotation->GetListText(1, preset));
  EXPECT_EQ(preset, "-90.0");
  text->setdlgitemtext(1809, "45");
}

}  // namespace

namespace {

// A font table naming one stroke font, in a working folder of its own.
struct StrokeFontTable {
  WithoutInstalledTables off;
  std::filesystem::path folder, old = std::filesystem::current_path();
  StrokeFontTable() {
    folder = std::filesystem::temp_directory_path() / ("qb-textdf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "TBLFONT") << "TBLFONT\n1.0 5\nthree\nfour\nfive\nsix\nseven\neight\nnine\n"
                                         "Menu: Fonts\n"
                                         "s Simplex SIMPLEX\n"
                                         "-\n";
    std::filesystem::current_path(folder);
  }
  ~StrokeFontTable() {
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

TEST_F(TextDfPageTest, StrokeFontsColoursJustificationAndSpinsReachTheDocument) {
  StrokeFontTable table;
  CPropDfSheet* sheet = open();
  CTextDfPage* text = sheet->TextPage();
  sheet->ActivatePage(text);
  const int codepage = FontComboCodePage();
  SetFontComboCodePage(1252);
  CFontCombo& fonts = text->FontCombo();
  fonts.ClearFonts();
  ztruetype_tag every;
  every.name = "Every";
  every.anystyle = every.boldface = every.italicface = 1;
  fonts.AddFont(every);
  fonts.AddTableFont("Simplex");
  fonts.Fill(true, true);
  SetFontComboCodePage(codepage);
  auto choose = [&](const std::string& name) {
    for (int i = 0; i < fonts.getcount(); ++i)
      if (fonts.getlbtext(i) == name) fonts.setcursel(i);
    text->oncommand(1804 | (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16), 0);
  };
  auto stored = [&] {
    ztextpropdefaults d{};
    app_->TransferTextDefaults(&d, 1, view_);
    return d;
  };
  auto enabled = [&](uint32_t id) { return text->getdlgitem(id) != nullptr && text->getdlgitem(id)->isenabled(); };

  // A stroke font keeps the font table's file as its workspace and offers
  // no styles; a TrueType font takes its style from the buttons.
  choose("Simplex");
  EXPECT_STREQ(stored().fontname, "Simplex");
  EXPECT_STREQ(stored().fontfile, "SIMPLEX");
  EXPECT_FALSE(enabled(6078));
  EXPECT_FALSE(enabled(6079));
  choose("Every");
  EXPECT_STREQ(stored().fontfile, "TTF R");
  EXPECT_TRUE(enabled(6078));
  auto picture = [&](uint32_t id) {
    auto* b = dynamic_cast<qb::desk::Button*>(text->getdlgitem(id));
    return b == nullptr ? 0u : b->shownimage();
  };
  EXPECT_EQ(picture(6078), 12155u);
  text->sendmessage(qb::kMsgCommand, notice(qb::kNotifyButtonClicked, 6078));
  EXPECT_EQ(picture(6078), 682u);
  text->sendmessage(qb::kMsgCommand, notice(qb::kNotifyButtonClicked, 6078));

  // The colour list: a palette cell, then the document's own colour.
  CDropDownListBox* colours = text->ColourButton().GetDropDownList();
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->GetItemData(0), static_cast<intptr_t>(igettextcolor(view_->GetZView())));
  const auto cell = colours->Table()[2];
  text->sendmessage(kMsgDropDownClosed, 6076, 3);
  EXPECT_EQ(stored().dfclr, 0);
  EXPECT_EQ(stored().clr[0], cell.c);
  EXPECT_EQ(stored().clr[3], cell.k);
  text->sendmessage(kMsgDropDownClosed, 6076, 0);
  EXPECT_NE(stored().dfclr, 0);
  EXPECT_EQ(stored().clr[0], -1);
  // A closed list without a choice changes nothing.
  text->sendmessage(kMsgDropDownClosed, 6076, static_cast<intptr_t>(-1));
  EXPECT_NE(stored().dfclr, 0);
  // The CMYK dialog's colour: the values are stored, and the button keeps
  // the dialog's own screen colour (one apart in blue from the palette's).
  qb::desk::setmodalhook([](qb::desk::Dialog& d) -> int {
    d.setdlgitemtext(9140, "0");
    d.setdlgitemtext(9141, "40");
    d.setdlgitemtext(9142, "0");
    d.setdlgitemtext(9139, "0");
    d.onok();
    return static_cast<int>(qb::kAnswerOk);
  });
  text->sendmessage(kMsgDropDownClosed, 6076, 41);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(stored().dfclr, 0);
  EXPECT_EQ(stored().clr[1], 40);
  EXPECT_EQ(text->ColourButton().IndicatorColour(), CCMYKColorDlg(0, 40, 0, 0).GetRgbColor());

  // The justification list's row is the code of the record.
  text->sendmessage(kMsgDropDownClosed, 6080, 4);
  EXPECT_EQ(stored().ali, 4);

  // The spins step the spacing and the width scale in hundredths and
  // stop at their ends.
  text->setdlgitemtext(1807, "0");
  ASSERT_TRUE(text->ApplySpacing("0", true));
  EXPECT_TRUE(text->OnSpin(6082, 5));
  EXPECT_EQ(text->getdlgitemtext(1807), "0.05");
  EXPECT_NEAR(stored().kern, 0.05f, 1e-5f);
  EXPECT_TRUE(text->OnSpin(6082, 500));
  EXPECT_NEAR(stored().kern, 1.0f, 1e-5f);
  ASSERT_TRUE(text->ApplyWidthScale("1", true));
  EXPECT_TRUE(text->OnSpin(6083, -50));
  EXPECT_EQ(text->getdlgitemtext(1808), "0.50");
  EXPECT_NEAR(stored().scale, 0.5f, 1e-5f);
}

TEST_F(DimDfPageTest, StrokeFontsKeepTheirFileAndOneStyleFacesForceTheirStyle) {
  StrokeFontTable table;
  CPropDfSheet* sheet = open();
  CDimDfPage* dims = sheet->DimensionPage();
  const int codepage = FontComboCodePage();
  SetFontComboCodePage(1252);
  CFontCombo& fonts = dims->FontCombo();
  fonts.ClearFonts();
  ztruetype_tag heavy;
  heavy.name = "Heavy";
  heavy.boldface = 1;
  fonts.AddFont(heavy);
  fonts.AddTableFont("Simplex");
  fonts.Fill(true, true);
  SetFontComboCodePage(codepage);
  auto choose = [&](const std::string& name) {
    for (int i = 0; i < fonts.getcount(); ++i)
      if (fonts.getlbtext(i) == name) fonts.setcursel(i);
    dims->sendmessage(qb::kMsgCommand, notice(qb::kNotifyComboSelChange, 7248));
    zdimprops d{};
    app_->TransferDimensionDefaults(&d, 1, view_);
    return d;
  };
  auto button = [&](uint32_t id) {
    auto* b = dynamic_cast<qb::desk::Button*>(dims->getdlgitem(id));
    return b == nullptr ? std::string("?")
                        : std::string(b->getcheck() == qb::kChecked ? "down" : "up") + (b->isenabled() ? "" : " off");
  };
  zdimprops d = choose("Simplex");
  EXPECT_STREQ(d.fontname, "Simplex");
  EXPECT_STREQ(d.fontfile, "SIMPLEX");
  EXPECT_EQ(button(7246), "up off");
  EXPECT_EQ(button(7247), "up off");
  d = choose("Heavy");
  EXPECT_STREQ(d.fontfile, "TTF B");
  EXPECT_EQ(button(7246), "down off");
  EXPECT_EQ(button(7247), "up");
  // The style shows as the button's picture: greyed, up or pushed.
  auto picture = [&](uint32_t id) {
    auto* b = dynamic_cast<qb::desk::Button*>(dims->getdlgitem(id));
    return b == nullptr ? 0u : b->shownimage();
  };
  EXPECT_EQ(picture(7246), 683u);
  EXPECT_EQ(picture(7247), 684u);
  dims->sendmessage(qb::kMsgCommand, notice(qb::kNotifyButtonClicked, 7247));
  EXPECT_EQ(picture(7247), 12013u);
  choose("Simplex");
  EXPECT_EQ(picture(7247), 12014u);
  for (uint32_t id : {12155u, 682u, 683u, 684u, 12013u, 12014u}) EXPECT_FALSE(qb::res::image(id).empty()) << id;
}

// The arrow heads and sizes, the text position and the radius text form are
// offered as pictures whose values the record takes.
TEST_F(DimDfPageTest, PictureListsCarryTheValuesTheRecordTakes) {
  CPropDfSheet* sheet = open();
  CDimDfPage* dims = sheet->DimensionPage();
  struct row {
    uint32_t id;
    int count;
    uint32_t firstpicture, lastpicture;
  } rows[] = {{2288, 12, 601, 612}, {2460, 7, 12303, 12309}, {3419, 3, 635, 637}, {5565, 3, 872, 874}};
  for (const row& r : rows) {
    auto* c = dynamic_cast<CPictureComboBox*>(dims->getdlgitem(r.id));
    ASSERT_NE(c, nullptr) << r.id;
    ASSERT_EQ(c->getcount(), r.count) << r.id;
    for (int i = 0; i < r.count; ++i) EXPECT_EQ(c->EntryData(i), i) << r.id;
    EXPECT_EQ(c->GetItemBitmapId(c->EntryData(0)), r.firstpicture) << r.id;
    EXPECT_EQ(c->GetItemBitmapId(c->EntryData(r.count - 1)), r.lastpicture) << r.id;
  }
  auto* types = dynamic_cast<CPictureComboBox*>(dims->getdlgitem(2288));
  types->setcursel(9);
  dims->sendmessage(qb::kMsgCommand, notice(qb::kNotifyComboSelChange, 2288));
  zdimprops d{};
  app_->TransferDimensionDefaults(&d, 1, view_);
  EXPECT_EQ(d.headtype, 9);
}

class TextSizeFormula : public PropDfSheetBase {};

TEST_F(TextSizeFormula, TheFactorScalesTheLibrarySizeIntoTheDocument) {
  EXPECT_EQ(TextSizeFormulaText(150), "TSIZE library(TEXTSIZE)*1.500");
  EXPECT_EQ(TextSizeFormulaText(100), "TSIZE library(TEXTSIZE)*1.000");
  CPropDfSheet* sheet = open();
  CTextDfPage* text = sheet->TextPage();
  sheet->ActivatePage(text);
  const float before = text->Record().size;
  int opened = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // The failure's command-error dialog.
    if (d.templateid() == 614) return commanderrors_.push_back(d.getdlgitemtext(3032)), qb::kAnswerOk;
    ++opened;
    EXPECT_EQ(d.text(), "由公式设定尺寸");
    EXPECT_EQ(d.getdlgitemtext(4823), "100");
    d.setdlgitemtext(4823, "150");
    d.onok();
    return qb::kAnswerOk;
  });
  ran_.clear();
  text->SizeByFormula();
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(opened, 1);
  std::string all;
  for (const std::string& r : ran_) all += r + "\n";
  EXPECT_NE(all.find("TSIZE library(TEXTSIZE)*1.500"), std::string::npos) << all;
  // This design has no library text size: the failure is reported and
  // the record keeps its size.
  EXPECT_FALSE(boxes_.empty() && commanderrors_.empty());
  EXPECT_NEAR(text->Record().size, before, 1e-5f);
  // Cancelled: nothing runs.
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return qb::kAnswerCancel; });
  ran_.clear();
  text->SizeByFormula();
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
