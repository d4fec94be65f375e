// The arrow pages: the defaults' checks and records, the selection page's
// parts, and the page changing selected arrows.
#include <QComboBox>
#include <QLineEdit>
#include <string>

#include "app/cadview.h"
#include "app/viewselection.h"
#include "tests/tools/toolsfixture.h"
#include "ui/common/controls/picturecombos.h"
#include "ui/props/arrowpages.h"
#include "ui/props/guipropsheet.h"

namespace {

TEST(ArrowParts, ChecksCommandsAndParts) {
  EXPECT_EQ(CheckDefaultHeadSize(1.0f).message, 21711u);
  EXPECT_EQ(CheckDefaultHeadSize(1.0f).caption, 21712u);
  EXPECT_EQ(CheckDefaultHeadSize(800.0f).message, 0u);
  EXPECT_EQ(CheckDefaultHeadSize(800.5f).message, 21711u);
  EXPECT_EQ(CheckStrokeWidth(0.0f).message, 0u);
  EXPECT_EQ(CheckStrokeWidth(144.0f).message, 0u);
  EXPECT_EQ(CheckStrokeWidth(145.0f).message, 22248u);
  EXPECT_EQ(DefaultArrowSizeCommand(800.0f), "ASIZE 800.000000*#I/100");
  EXPECT_EQ(DefaultArrowSizeCommand(50.0f), "ASIZE 50.000000*#I/100");
  EXPECT_EQ(ArrowHeadPart(3), " headtype 3");
  EXPECT_EQ(ArrowSizePart(10.0f, 25.4f), " size 2.540");
  EXPECT_EQ(ArrowWidthPart(72.0f, 1.0f), " swidth 1.00000");
  float mm = 0.0f;
  int changed = 0;
  EXPECT_TRUE(ReadHeadSize("800", &mm, &changed));
  EXPECT_FLOAT_EQ(mm, 203.2f);
  EXPECT_EQ(changed, 1);
  changed = 0;
  EXPECT_TRUE(ReadHeadSize("400*2", &mm, &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(ReadHeadSize("1", &mm, &changed));
  EXPECT_FALSE(ReadHeadSize("x+", &mm, &changed));
  EXPECT_FALSE(SelectArrowTypeIfSet(nullptr, 3));
}

class ArrowPages : public ToolsTest {};

TEST_F(ArrowPages, SelectionPageChangesTheSelectedArrows) {
  draw("ARROW FROM 0,0 TO 10,0 RADIUS 10");
  draw("ARROW FROM 0,20 TO 10,20 RADIUS 10");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1) (:,2)", false);
  ASSERT_FALSE(s->IsEmpty());
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CArrowPage*>(sheet->ArrowPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(sheet->HasPage(page));
  sheet->ActivatePage(page);
  ran_.clear();
  EXPECT_TRUE(page->ApplyHead(3));
  const auto heads = runs("loggeom 'cha ");
  ASSERT_EQ(heads.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(heads[0].find(" lev 0 to  headtype 3"), std::string::npos) << heads[0];
  // 800.5 is refused; the sheet stays open on it.
  page->SetSizeText("800.5");
  EXPECT_FALSE(page->ValidateAndApply());
  EXPECT_EQ(sheet->valuesAccepted, 0);
  EXPECT_EQ(boxes_.back(), "尺寸是应该在1和800点之间");
  page->SetSizeText("0");
  EXPECT_TRUE(page->ApplySize(std::string()));
  // Arrows of one colour open the colour panel; it goes 65 pixels and
  // the button's text with each toggle.
  EXPECT_TRUE(page->PanelExpanded());
  const qb::winrect before = page->clientrect();
  page->TogglePanel();
  EXPECT_FALSE(page->PanelExpanded());
  EXPECT_EQ(page->clientrect().bottom - page->clientrect().top, before.bottom - before.top - 65);
  EXPECT_EQ(page->getdlgitemtext(1229), "颜色 >>");
  page->TogglePanel();
  EXPECT_EQ(page->getdlgitemtext(1229), "颜色 <<");
  // Leaving the page closes it.
  EXPECT_TRUE(page->OnKillActive());
  EXPECT_FALSE(page->PanelExpanded());
  sheet->CancelChanges();
}

TEST_F(ArrowPages, SelectionPageShowsWhatTheArrowsShare) {
  draw("ARROW FROM 0,0 TO 10,0 RADIUS 10 SIZE 2.54 SWIDTH 0.70555556 HEADTYPE 3");
  draw("ARROW FROM 0,20 TO 10,20 RADIUS 10 SIZE 2.54 SWIDTH 1.0583333 HEADTYPE 3");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1) (:,2)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CArrowPage*>(sheet->ArrowPage());
  ASSERT_NE(page, nullptr);
  sheet->ActivatePage(page);
  // A head of ten hundredths of an inch and type 3 in both; stroke widths
  // of 2 and 3 points differ and show nothing.
  EXPECT_NEAR(std::stof(page->getdlgitemtext(1230)), 10.0f, 0.01f) << page->getdlgitemtext(1230);
  // The shared size is a standard one: its entry is chosen.
  auto* sizes = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(1230));
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(sizes->getlbtext(0), "8.00");
  ASSERT_GE(sizes->getcursel(), 0);
  EXPECT_EQ(sizes->getlbtext(sizes->getcursel()), "10.00");
  EXPECT_EQ(page->getdlgitemtext(2247), "");
  auto* heads = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(2246));
  ASSERT_NE(heads, nullptr);
  EXPECT_EQ(heads->getcursel(), 3);
  // One arrow alone shows its own stroke width.
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  EXPECT_NEAR(std::stof(page->getdlgitemtext(2247)), 2.0f, 0.01f) << page->getdlgitemtext(2247);
  sheet->CancelChanges();
}

TEST_F(ArrowPages, TheColourPanelRecoloursTheSelectedArrows) {
  draw("ARROW FROM 0,0 TO 10,0 RADIUS 10");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CArrowPage*>(sheet->ArrowPage());
  ASSERT_NE(page, nullptr);
  sheet->ActivatePage(page);
  // The head types are offered as their pictures.
  auto* heads = dynamic_cast<CArrowComboBox*>(page->getdlgitem(2246));
  ASSERT_NE(heads, nullptr);
  ASSERT_EQ(heads->getcount(), 12);
  EXPECT_EQ(heads->EntryData(11), 11);
  EXPECT_EQ(heads->GetItemBitmapId(heads->EntryData(3)), 604u);
  page->SetColour(0, 0, 0, 100);
  page->TogglePanel();
  CArrowColorCtrl& panel = page->Panel();
  ASSERT_TRUE(panel.exists()) << "made on the first expansion";
  EXPECT_EQ(panel.dlgctrlid(), 1518u);
  EXPECT_EQ(panel.ComponentEdit(3).text(), "100") << "the page's colour shown";
  // The edits stand in the page's own value column.
  qb::desk::Window* thickness = page->getdlgitem(2247);
  ASSERT_NE(thickness, nullptr);
  EXPECT_EQ(panel.GetEditColumnX(), page->screentoclient({thickness->windowrect().left, 0}).x);
  // Its spacings are whole dialog units of the page, as one unit maps.
  const int u = page->mapdialogrect({0, 0, 1, 0}).right;
  EXPECT_EQ(panel.screentoclient({panel.Label(1).windowrect().left, 0}).x, 3 * u);
  EXPECT_EQ(panel.screentoclient({0, panel.Label(1).windowrect().top}).y, 6 * u);
  // The stroke width is a value edit; with its keypad button it fills the
  // column the panel's edits take.
  auto* widthedit = dynamic_cast<CValueEdit*>(thickness);
  ASSERT_NE(widthedit, nullptr);
  ASSERT_NE(widthedit->GetButtonWnd(), nullptr);
  EXPECT_EQ(panel.GetEditWidth(), widthedit->GetButtonWnd()->windowrect().right - thickness->windowrect().left);
  ran_.clear();
  panel.OnColorChanged(100, 0, 0, 0);
  const auto sent = runs("loggeom 'cha ");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(" lev 0 to  cmyk 100 0 0 0"), std::string::npos) << sent[0];
  // Without arrows selected nothing is sent.
  s->Clear(false);
  ran_.clear();
  page->OnColourPicked(0, 100, 0, 0);
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  sheet->CancelChanges();
}

}  // namespace

namespace {

class ArrowHelpers : public ToolsTest {};

// The size and type helpers on the arrow page's own template: sizes shown
// in hundredths of an inch, read back in millimetres within the limits,
// an edited refusal told once.
TEST_F(ArrowHelpers, ShowAndReadTheSizeWidthAndType) {
  qb::desk::Dialog host(260);
  ASSERT_TRUE(host.createmodeless(nullptr));
  CArrowSizePtComboBox sizes;
  ASSERT_TRUE(sizes.subclassdlgitem(1230, &host));
  ASSERT_TRUE(sizes.Attach(&host, 1230));
  for (const char* t : {"8.00", "10.00", "12.00"}) sizes.addstring(t);
  ASSERT_TRUE(ShowHeadSize(&sizes, 10.0f * 0.254f));
  EXPECT_EQ(sizes.getcursel(), 1);
  ShowHeadSize(&sizes, 33.0f * 0.254f);
  EXPECT_EQ(sizes.getcursel(), -1);
  EXPECT_EQ(sizes.text(), "33.00");
  ASSERT_TRUE(ShowStrokeWidth(host.getdlgitem(2247), 0.35277778f * 3.0f));
  EXPECT_EQ(host.getdlgitemtext(2247), "3.00");

  float mm = 0.0f;
  int changed = 0;
  sizes.settext("800");
  EXPECT_TRUE(ReadHeadSize(view_, &sizes, &mm, &changed));
  EXPECT_FLOAT_EQ(mm, 203.2f);
  EXPECT_EQ(changed, 1);
  boxes_.clear();
  sizes.settext("1");
  sizes.edited = 1;
  EXPECT_FALSE(ReadHeadSize(nullptr, &sizes, &mm, &changed));
  EXPECT_EQ(sizes.edited, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "公式不能求值");
  // The refused text stands selected, to be typed over.
  auto* edit = qobject_cast<QComboBox*>(sizes.widget())->lineEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->selectedText(), QStringLiteral("1"));
  // Not edited: refused without a word.
  EXPECT_FALSE(ReadHeadSize(view_, &sizes, &mm, &changed));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_FLOAT_EQ(mm, 203.2f);

  int type = 2;
  changed = 0;
  ReadArrowType(&sizes, &type, &changed);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(changed, 1);
  host.destroywindow();
}

}  // namespace
