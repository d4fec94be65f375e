// The dimension page of the selection sheet: the parts its fields send and
// the values they refuse, and the page changing selected dimensions.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <array>
#include <filesystem>
#include <vector>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/viewselection.h"
#include "tests/tools/toolsfixture.h"
#include "iface/itemmakers.h"
#include "iface/viewsettings.h"
#include "tools/dimformatdlg.h"
#include "ui/common/controls/colourlist.h"
#include "tools/dimpage.h"
#include "ui/props/guipropsheet.h"

namespace {

TEST(DimPageParts, SizesWidthsOrientationsAndTexts) {
  struct row {
    const char* text;
    float value;
    bool ok;
    uint32_t message;
    const char* part;
  } sizes[] = {
      {"12", 12.0f, true, 0, " size 3.048"},  // millimetres
      {"0.5", 0.5f, true, 0, " size 0.127"},  {"800", 800.0f, true, 0, " size 203.200"},
      {"0", 0.0f, false, 21711, ""},         {"801", 801.0f, false, 21711, ""},
      {"800.01", 800.01f, false, 21711, ""},
  };
  for (const row& r : sizes) {
    std::string part;
    DimRefusal refusal;
    EXPECT_EQ(DimSizePart(r.text, r.value, true, 25.4f, false, 0.0f, &part, &refusal), r.ok) << r.text;
    EXPECT_EQ(part, r.part) << r.text;
    if (!r.ok) {
      EXPECT_EQ(refusal.message, r.message);
      EXPECT_EQ(refusal.caption, 21712u);
    }
  }
  std::string part;
  DimRefusal refusal;
  EXPECT_TRUE(DimSizePart("12", 12.0f, true, 1.0f, true, 0.0125f, &part, &refusal));
  EXPECT_EQ(part, " size 0.01250*#MSIZE");
  EXPECT_FALSE(DimSizePart("x", 0.0f, false, 1.0f, false, 0.0f, &part, &refusal));
  EXPECT_EQ(refusal.message, 21466u);
  EXPECT_TRUE(DimSizePart("", 0.0f, false, 1.0f, false, 0.0f, &part, &refusal));
  EXPECT_TRUE(part.empty());

  EXPECT_TRUE(DimOrientPart("30+15", 45.0f, true, &part, &refusal));
  EXPECT_EQ(part, " orient 30+15");
  EXPECT_FALSE(DimOrientPart("400", 400.0f, true, &part, &refusal));
  EXPECT_EQ(refusal.message, 21710u);
  EXPECT_EQ(DimOrientItemPart(2), " parallel");
  EXPECT_EQ(DimOrientItemPart(1), " orient 90.00");

  EXPECT_TRUE(DimStrokeWidthPart(0.0f, true, 1.0f, false, 0.0f, &part, &refusal));
  EXPECT_TRUE(DimStrokeWidthPart(144.0f, true, 1.0f, false, 0.0f, &part, &refusal));
  EXPECT_EQ(part, " swidth 2.00000");
  EXPECT_FALSE(DimStrokeWidthPart(145.0f, true, 1.0f, false, 0.0f, &part, &refusal));
  EXPECT_EQ(refusal.message, 22248u);
  EXPECT_EQ(refusal.caption, 22247u);
  EXPECT_EQ(DimExtensionPart(true, 1.5f, false, 0.0f), " extgap 1.50000");
  EXPECT_EQ(DimExtensionPart(false, 1.5f, true, 0.25f), " extlen 0.25000*#MSIZE");
  // A design without a reference size gives no factor: the lengths go as
  // fixed values rather than as a multiple of nothing.
  EXPECT_EQ(DimExtensionPart(false, 1.5f, true, 0.0f), " extlen 1.50000");
  EXPECT_TRUE(DimStrokeWidthPart(72.0f, true, 1.0f, true, 0.0f, &part, &refusal));
  EXPECT_EQ(part, " swidth 1.00000");
  // Texts of 5 mm (half 2.5): a length short of it only counts while the
  // other reaches past it.
  struct fit {
    float value, other, unit;
    bool ok;
  } fits[] = {{2.0f, 3.0f, 1.0f, false}, {2.0f, 2.5f, 1.0f, true}, {2.0f, 2.51f, 1.0f, false},
              {3.0f, 3.0f, 1.0f, true},
              // Inches: 1.27 mm beside 5.08 mm is short, 2.54 mm is not.
              {0.05f, 0.2f, 25.4f, false}, {0.05f, 0.0f, 25.4f, true}, {0.1f, 0.2f, 25.4f, true}};
  for (const fit& f : fits)
    EXPECT_EQ(DimExtensionFits(f.value, f.other, 2.5f, f.unit), f.ok) << f.value << " " << f.other << " " << f.unit;

  // An emptied text sends an empty one only when the texts agreed.
  EXPECT_TRUE(DimTextPart("", true, &part, &refusal));
  EXPECT_EQ(part, " text \"\"");
  EXPECT_TRUE(DimTextPart("", false, &part, &refusal));
  EXPECT_TRUE(part.empty());
  EXPECT_TRUE(DimTextPart("a \"b\"\nc", true, &part, &refusal));
  EXPECT_EQ(part, " text \"a \"\"b\"\"{nl}c\"");
  EXPECT_TRUE(DimTextPart(std::string(131, 'x'), true, &part, &refusal));
  EXPECT_FALSE(DimTextPart(std::string(132, 'x'), true, &part, &refusal));
  EXPECT_EQ(refusal.message, 22823u);
  EXPECT_EQ(refusal.caption, 22101u);
  // A line break counts three: 130 characters on two lines are too long.
  EXPECT_TRUE(DimTextPart(std::string(64, 'x') + "\n" + std::string(64, 'y'), true, &part, &refusal));
  EXPECT_FALSE(DimTextPart(std::string(64, 'x') + "\n" + std::string(65, 'y'), true, &part, &refusal));
  EXPECT_EQ(DimStyleText(true, false), "TTF B");
  EXPECT_EQ(DimStyleText(true, true), "TTF BI");
}

class DimPageTest : public ToolsTest {};

TEST_F(DimPageTest, ChangesOfSelectedDimensionsRunAsCountedChanges) {
  draw("FROM 0,0 TO 100,0");
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,2)", false);
  ASSERT_FALSE(s->IsEmpty());
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CGuiDimPage*>(sheet->DimensionPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(sheet->HasPage(page));
  sheet->ActivatePage(page);
  // Arrow types, text positions and radius forms are offered as pictures.
  auto* heads = dynamic_cast<CArrowComboBox*>(page->getdlgitem(2286));
  auto* positions = dynamic_cast<CDimTextPosComboBox*>(page->getdlgitem(3413));
  auto* forms = dynamic_cast<CRadStyleComboBox*>(page->getdlgitem(5562));
  ASSERT_TRUE(heads != nullptr && positions != nullptr && forms != nullptr);
  EXPECT_EQ(heads->getcount(), 12);
  EXPECT_EQ(positions->getcount(), 3);
  EXPECT_EQ(forms->GetItemBitmapId(forms->EntryData(2)), 874u);
  EXPECT_EQ(heads->EntryData(3), 3) << "the value the head-type command takes";
  ran_.clear();
  EXPECT_TRUE(page->ApplySize("12"));
  const auto sized = runs("loggeom 'cha ");
  ASSERT_EQ(sized.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(sized[0].find(" lev 0 to  size 3.048"), std::string::npos) << sized[0];
  EXPECT_EQ(sheet->changeCount, 1);
  // Refused: a box, nothing runs, the pending edit keeps the page.
  ran_.clear();
  page->SetFieldText(1250, "801");
  EXPECT_FALSE(page->ApplyPendingEdits());
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  EXPECT_EQ(boxes_.back(), "尺寸是应该在1和800点之间");
  EXPECT_TRUE(page->ApplyComboItem(2460, 2));
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" headsize 3"), std::string::npos);
  // A click on the bold button turns bold on and shows it pressed.
  ran_.clear();
  const bool wasbold = page->isdlgbuttonchecked(7249) == qb::kChecked;
  page->sendmessage(qb::kMsgCommand, qb::makewparam(7249, qb::kNotifyButtonClicked),
                    static_cast<intptr_t>(page->getdlgitem(7249)->handle()));
  EXPECT_EQ(page->isdlgbuttonchecked(7249) == qb::kChecked, !wasbold);
  // Its picture: pushed with the style, greyed while the font has none.
  auto* bold = dynamic_cast<qb::desk::Button*>(page->getdlgitem(7249));
  EXPECT_EQ(bold->getstate(), !wasbold);
  EXPECT_EQ(bold->shownimage(), !bold->isenabled() ? 683u : wasbold ? 12155u : 682u);
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(wasbold ? " font `TTF R`" : " font `TTF B`"), std::string::npos)
      << runs("loggeom 'cha ")[0];
  sheet->CancelChanges();
}

TEST_F(DimPageTest, TypedValuesAndTextReachTheSelectionAsTheyAreCommitted) {
  draw("FROM 0,0 TO 100,0");
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,2)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CGuiDimPage*>(sheet->DimensionPage());
  ASSERT_NE(page, nullptr);
  sheet->ActivatePage(page);
  // The standard sizes in hundredths of an inch.
  auto* sizes = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(1250));
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(sizes->getlbtext(0), "8.00");
  // Showing the dimensions leaves nothing pending.
  ran_.clear();
  EXPECT_TRUE(page->ApplyPendingEdits());
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  auto edited = [&](uint32_t id, const std::string& text) {
    page->setdlgitemtext(id, text);
    page->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(id), qb::kNotifyEditChange),
                      static_cast<intptr_t>(page->getdlgitem(id)->handle()));
  };
  // A stroke width committed by its edit runs at once; one out of range is
  // refused back to the edit.
  edited(2287, "1.44");
  EXPECT_EQ(page->sendmessage(WM_VALUEEDIT_CHANGED, 2287, 0), 0);
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" swidth 0.50800"), std::string::npos) << runs("loggeom 'cha ")[0];
  ran_.clear();
  edited(2287, "200");
  EXPECT_EQ(page->sendmessage(WM_VALUEEDIT_CHANGED, 2287, 0), 2);
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  EXPECT_FALSE(page->ApplyPendingEdits()) << "still pending";
  edited(2287, "1.44");
  EXPECT_TRUE(page->ApplyPendingEdits());
  // The text goes when its edit is left.
  ran_.clear();
  page->getdlgitem(1251)->setfocus();
  edited(1251, "A\nB");
  page->getdlgitem(1254)->setfocus();
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" text \"A{nl}B\""), std::string::npos) << runs("loggeom 'cha ")[0];
  // A typed orientation goes when its combo is left.
  ran_.clear();
  page->setdlgitemtext(1254, "45");
  page->sendmessage(qb::kMsgCommand, qb::makewparam(1254, qb::kNotifyComboEditChange),
                    static_cast<intptr_t>(page->getdlgitem(1254)->handle()));
  page->getdlgitem(1250)->setfocus();
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" orient 45"), std::string::npos) << runs("loggeom 'cha ")[0];
  // The first row of the palette gives up the dimensions' own colour.
  ran_.clear();
  EXPECT_TRUE(page->ApplyColourRow(0));
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" cmyk 0 0 0 0 \"-\""), std::string::npos) << runs("loggeom 'cha ")[0];
  EXPECT_EQ(page->ColourButton().IndicatorColour(),
            static_cast<qb::colorref>(page->ColourButton().GetDropDownList()->GetItemData(0)))
      << "the button shows the colour the default row stands for";
  // While the view overrides the number format the page says so.
  EXPECT_FALSE(page->getdlgitem(5438)->isvisible());
  zdimformat format{};
  format.format = 'D';
  isetplotdimformat(view_->GetZView(), 1, reinterpret_cast<const uint8_t*>(&format));
  page->LoadProperties();
  EXPECT_TRUE(page->getdlgitem(5438)->isvisible());
  isetplotdimformat(view_->GetZView(), 0, reinterpret_cast<const uint8_t*>(&format));
  page->LoadProperties();
  EXPECT_FALSE(page->getdlgitem(5438)->isvisible());
  sheet->CancelChanges();
}

TEST_F(DimPageTest, ShowsTheCurrentValuesOfTheSelectedDimensions) {
  draw("FROM 0,0 TO 100,0");
  draw("distance START(1) END(1) at 0 extend (50,-20) size 5.08 swidth 0.254 headtype 2 CP");
  draw("FROM 0,40 TO 100,40");
  draw("distance START(3) END(3) at 0 extend (50,60) size 2.54 swidth 0.254 headtype 2 CP");
  CViewSelection* s = view_->GetViewSelection();
  auto open = [&](const char* text) -> CGuiDimPage* {
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText(text, false);
    if (s->IsEmpty() || !RunFrameCommand(26065)) return nullptr;
    CGuiPropSheet* sheet = FindSelectionSheet();
    if (sheet == nullptr) return nullptr;
    auto* page = dynamic_cast<CGuiDimPage*>(sheet->DimensionPage());
    if (page != nullptr) sheet->ActivatePage(page);
    return page;
  };
  // One dimension: its size in the combo's hundredths of an inch, its
  // stroke width in points, its head type, its extension line length.
  CGuiDimPage* page = open("(:,2)");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Properties().halfMaxTextSize, 2.54f);
  EXPECT_EQ(page->getdlgitemtext(1250), "20.00");
  EXPECT_EQ(page->getdlgitemtext(2287), "0.72");
  auto* heads = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(2286));
  ASSERT_NE(heads, nullptr);
  EXPECT_EQ(heads->getcursel(), 2);
  EXPECT_EQ(page->Properties().extLengthState, 1) << "both feet at the same distance";
  EXPECT_FALSE(page->getdlgitemtext(5564).empty());
  EXPECT_TRUE(page->getdlgitem(5564)->isenabled());
  auto* forms = page->getdlgitem(5562);
  EXPECT_FALSE(forms->isenabled()) << "no radius dimension";
  // The text edit fills the room of the hidden number formats, down to
  // just above the hidden button; the colour button has its fixed size.
  {
    const qb::winrect text = page->getdlgitem(1251)->windowrect();
    const qb::winrect label = page->getdlgitem(1252)->windowrect();
    const qb::winrect group = page->getdlgitem(1232)->windowrect();
    const qb::winrect update = page->getdlgitem(6090)->windowrect();
    EXPECT_EQ(text.left, label.right + 6);
    EXPECT_EQ(text.top, label.top);
    EXPECT_EQ(text.right, group.right);
    EXPECT_EQ(text.bottom, update.top - 3);
    const qb::winrect colour = page->getdlgitem(7251)->windowrect();
    EXPECT_EQ(colour.right - colour.left, 32);
    EXPECT_EQ(colour.bottom - colour.top, 22);
  }
  QImage pic(page->widget()->size(), QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    QPainter p(&pic);
    p.drawPixmap(0, 0, page->widget()->grab());
  }
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / "dimpage.png").string())));

  // An extension length short of half the text is refused while the gap
  // reaches past it.
  ran_.clear();
  page->SetFieldText(2436, "3");
  EXPECT_FALSE(page->ApplyExtension(false, "1"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().rfind("值必须大于字节的一般 ", 0), 0u) << boxes_.back();
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  page->SetFieldText(2436, "");
  EXPECT_TRUE(page->ApplyExtension(false, "1"));
  EXPECT_EQ(runs("loggeom 'cha ").size(), 1u);

  // Two of different sizes: the size is left empty, what they share stays.
  ran_.clear();
  page = open("(:,2) (:,4)");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getdlgitemtext(1250), "");
  EXPECT_EQ(page->getdlgitemtext(2287), "0.72");
  EXPECT_EQ(page->Properties().halfMaxTextSize, 2.54f) << "half the larger size";
  // Nothing was sent by showing them.
  EXPECT_TRUE(runs("loggeom 'cha ").empty());
  // A new size counts for the extension lines at once.
  EXPECT_TRUE(page->ApplySize("10"));
  EXPECT_NEAR(page->Properties().halfMaxTextSize, 1.27f, 1e-4);
  FindSelectionSheet()->CancelChanges();
}

// A page without a view applies nothing and says so, whatever the text.
TEST_F(DimPageTest, WithoutAViewEveryValueFails) {
  CGuiDimPage page(nullptr);
  EXPECT_FALSE(page.ApplyText("NEW"));
  EXPECT_FALSE(page.ApplyText(""));
  EXPECT_FALSE(page.ApplySize("12"));
  EXPECT_FALSE(page.ApplyStrokeWidth("1", true, true));
  EXPECT_TRUE(ran_.empty()) << ran_.front();
}

TEST_F(DimPageTest, FontsAndColourShowWhatTheDimensionsShare) {
  draw("FROM 0,0 TO 100,0");
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  draw("FROM 0,40 TO 100,40");
  draw("distance START(3) END(3) at 0 extend (50,60) CP");
  CViewSelection* s = view_->GetViewSelection();
  auto open = [&](const char* text) -> CGuiDimPage* {
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText(text, false);
    if (s->IsEmpty() || !RunFrameCommand(26065)) return nullptr;
    CGuiPropSheet* sheet = FindSelectionSheet();
    if (sheet == nullptr) return nullptr;
    auto* page = dynamic_cast<CGuiDimPage*>(sheet->DimensionPage());
    if (page != nullptr) sheet->ActivatePage(page);
    return page;
  };
  CGuiDimPage* page = open("(:,2)");
  ASSERT_NE(page, nullptr);
  CFontCombo& fonts = page->Fonts();
  ASSERT_GT(fonts.getcount(), 1) << "the font list is filled";
  ASSERT_NE(page->ColourButton().GetDropDownList(), nullptr);
  const std::string font = page->Properties().fontName;
  if (page->Properties().fontUniform != 0 && !font.empty() && fonts.FindFont(font)) {
    ASSERT_GE(fonts.getcursel(), 0);
    EXPECT_EQ(fonts.getlbtext(fonts.getcursel()).rfind(font, 0), 0u) << font;
  }
  // Another font and a palette colour for the first dimension only.
  int other = fonts.getcursel() == 0 ? 1 : 0;
  while (other < fonts.getcount() && fonts.getitemdata(other) == CFontCombo::kTableFont) ++other;
  ASSERT_LT(other, fonts.getcount());
  const std::string chosen = fonts.getlbtext(other);
  ran_.clear();
  EXPECT_TRUE(page->ApplyFontItem(other));
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(" font `TTF"), std::string::npos) << runs("loggeom 'cha ")[0];
  ran_.clear();
  // Row 0 is the view's text colour: the palette starts at row 1.
  EXPECT_TRUE(page->ApplyColourRow(6));
  const auto& t = page->ColourButton().GetDropDownList()->Table()[5];
  ASSERT_EQ(runs("loggeom 'cha ").size(), 1u);
  const std::string cmyk = " cmyk " + std::to_string(t.c) + " " + std::to_string(t.m) + " " + std::to_string(t.y) +
                           " " + std::to_string(t.k);
  EXPECT_NE(runs("loggeom 'cha ")[0].find(cmyk), std::string::npos) << runs("loggeom 'cha ")[0];
  // The CMYK dialog would open on the colour just picked.
  int cc = 0, cm = 0, cy = 0, ck = 0;
  page->ColourButton().GetDropDownList()->GetCurrentColor(&cc, &cm, &cy, &ck);
  EXPECT_EQ(std::vector<int>({cc, cm, cy, ck}), std::vector<int>({t.c, t.m, t.y, t.k}));
  EXPECT_EQ(page->ColourButton().IndicatorColour(), CmykToColour(t.c, t.m, t.y, t.k)) << "the button shows the pick";
  // Shown again: the dimension's own font and colour (the colour put it
  // into a colour group of its own, in its place).
  page = open("(:COLOR2,1)");
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->Fonts().getcursel(), 0);
  EXPECT_EQ(page->Fonts().getlbtext(page->Fonts().getcursel()), chosen);
  // The colour as the selection's block carries it (a colour group of the
  // dimensions): shown on the button and chosen in the list.
  zseldimprops coloured = page->Properties();
  coloured.colourUniform = 1;
  coloured.noOwnColour = 0;
  coloured.cmyk[0] = t.c, coloured.cmyk[1] = t.m, coloured.cmyk[2] = t.y, coloured.cmyk[3] = t.k;
  page->LoadProperties(&coloured);
  EXPECT_EQ(page->ColourButton().IndicatorColour(), CmykToColour(t.c, t.m, t.y, t.k));
  EXPECT_EQ(page->ColourButton().GetDropDownList()->GetCurSel(), 6);
  QImage pic(page->widget()->size(), QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    QPainter p(&pic);
    p.drawPixmap(0, 0, page->widget()->grab());
  }
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / "dimpage-font-colour.png").string())));
  // Both: they differ in font, and a colour they do not share shows none.
  page = open("(:COLOR2,1) (:,4)");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Properties().fontUniform, 0);
  EXPECT_EQ(page->Fonts().getcursel(), -1);
  coloured = page->Properties();
  coloured.colourUniform = 0;
  coloured.noOwnColour = 0;
  coloured.cmyk[0] = t.c, coloured.cmyk[1] = t.m, coloured.cmyk[2] = t.y, coloured.cmyk[3] = t.k;
  page->LoadProperties(&coloured);
  EXPECT_EQ(page->ColourButton().IndicatorColour(), qb::rgbcolor(192, 192, 192));
  EXPECT_EQ(page->ColourButton().GetDropDownList()->GetCurSel(), -1);
  page->ColourButton().GetDropDownList()->GetCurrentColor(&cc, &cm, &cy, &ck);
  EXPECT_EQ(std::vector<int>({cc, cm, cy, ck}), std::vector<int>({-1, -1, -1, -1})) << "no colour to open on";
  FindSelectionSheet()->CancelChanges();
}

// The number formats are never shown on the page, but its hidden controls
// hold what the selection shares, and nothing it does not.
TEST_F(DimPageTest, HiddenFormatControlsFollowTheSelection) {
  draw("FROM 0,0 TO 100,0");
  draw("distance START(1) END(1) at 0 extend (50,-20) CP");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,2)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CGuiDimPage*>(sheet->DimensionPage());
  ASSERT_NE(page, nullptr);
  sheet->ActivatePage(page);
  auto combo = [&](uint32_t id) { return dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(id)); };
  for (uint32_t id : {5563u, 3411u, 3415u, 3417u, 1234u, 1236u, 5420u, 5421u, 3412u}) {
    ASSERT_NE(page->getdlgitem(id), nullptr) << id;
    EXPECT_FALSE(page->getdlgitem(id)->isvisible()) << id;
  }
  ASSERT_NE(combo(3411), nullptr);
  EXPECT_EQ(combo(3411)->getcount(), 9);
  EXPECT_EQ(combo(5563)->getcount(), 2);
  EXPECT_EQ(combo(5421)->getcount(), 6);

  struct row {
    const char* name;
    uint8_t uniform;
    char letter;
    int16_t unittype;
    int32_t rounding, mmdec, diameterstate;
    int format, roundingindex;
    bool mmenabled, inchenabled;
  } rows[] = {
      // Fractions in millimetres only: the inch format is there but off.
      {"shared", 1, 'q', 2, 16, 3, 2, 1, 2, true, false},
      {"sixteenths in inches", 1, '\'', 1, 64, -1, 0, 3, 5, false, true},
      {"mixed", 0, 'F', 2, 16, 2, 1, -1, -1, true, true},
  };
  for (const row& r : rows) {
    zseldimprops b = page->Properties();
    b.formatUniform = b.inchDecUniform = b.trailZerosUniform = b.unitTypeUniform = b.roundingUniform = r.uniform;
    b.formatLetter = r.letter;
    b.inchDecimals = 4;
    b.mmDecimals = r.mmdec;
    b.trailZeros = 1;
    b.unitType = r.unittype;
    b.rounding = r.rounding;
    b.diameterModeState = r.diameterstate;
    b.diameterMode = 1;
    page->LoadProperties(&b);
    const CGuiDimPage::HiddenFormat& f = page->Format();
    EXPECT_EQ(f.formatIndex, r.format) << r.name;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(page->isdlgbuttonchecked(std::array<uint32_t, 4>{1234, 1235, 2248, 1236}[i]) == qb::kChecked,
                i == r.format)
          << r.name << " radio " << i;
    EXPECT_EQ(page->getdlgitemtext(3417), r.uniform != 0 ? "4" : "") << r.name;
    EXPECT_EQ(page->getdlgitemtext(3415), r.mmdec >= 0 ? std::to_string(r.mmdec) : "") << r.name;
    EXPECT_EQ(page->isdlgbuttonchecked(3412) == qb::kChecked, r.uniform != 0) << r.name;
    EXPECT_EQ(combo(3411)->getcursel(), r.uniform != 0 ? r.unittype : -1) << r.name;
    EXPECT_EQ(page->isdlgbuttonchecked(5420) == qb::kChecked, r.uniform != 0) << r.name;
    EXPECT_EQ(combo(5421)->getcursel(), r.roundingindex) << r.name;
    EXPECT_EQ(combo(5563)->getcursel(), r.diameterstate == 1 ? 1 : -1) << r.name;
    EXPECT_EQ(page->getdlgitem(5563)->isenabled(), r.diameterstate != 0) << r.name;
    if (r.uniform != 0) {
      EXPECT_EQ(page->getdlgitem(3415)->isenabled(), r.mmenabled) << r.name;
      EXPECT_EQ(page->getdlgitem(3417)->isenabled(), r.inchenabled) << r.name;
    }
  }
  // The first colour row is the view's text colour, as the view has it now.
  CDropDownListBox* list = page->ColourButton().GetDropDownList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemData(0), static_cast<intptr_t>(igettextcolor(view_->GetZView())));
  EXPECT_TRUE(runs("loggeom 'cha ").empty()) << "showing sends nothing";
}

}  // namespace
