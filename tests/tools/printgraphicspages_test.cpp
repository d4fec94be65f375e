// The dynamic art and print area pages: refused values, the commands of
// the selected panels and what nothing selected sends.
#include <cstdio>
#include <functional>

#include <QTest>

#include "app/viewselection.h"
#include "tests/tools/toolsfixture.h"
#include "ui/common/util/formatting.h"
#include "ui/controls/valueedit.h"
#include "ui/props/printgraphicspages.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/style/placeholders.h"
#include "core/ws/loglayers.h"
#include "platform/qt/hooks.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/common/controls/colourlist.h"

namespace {

class PrintPages : public ToolsTest {
 protected:
  CGuiPropSheet* opensheet(bool panel) {
    for (const char* l : {"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 10,10 TO 0,10", "FROM 0,10 TO 0,0"})
      draw(l);
    if (panel) draw("PANEL SELECTION 1 2 3 4");
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,1..9)", false);
    EXPECT_TRUE(RunFrameCommand(26065));
    ran_.clear();
    return FindSelectionSheet();
  }
  std::vector<std::string> panels() { return runs("loggeom 'PANELUPD "); }
};

TEST_F(PrintPages, DynamicArtWithoutItsSectionsSendsNothing) {
  CGuiPropSheet* sheet = opensheet(false);
  ASSERT_NE(sheet, nullptr);
  CDynamicArtPropPage page(sheet);
  page.createmodeless(sheet);
  EXPECT_EQ(PlaceHead(view_), "");
  EXPECT_FALSE(page.ApplyOrientation(2));
  // A click that sends nothing leaves no button checked.
  page.OrientationBar().Click(1);
  EXPECT_FALSE(page.OrientationBar().IsChecked(512));
  EXPECT_FALSE(page.ApplyImageFile("/tmp/x.png"));
  // A font chosen sends no bare font words either.
  auto* fonts = dynamic_cast<qb::desk::ComboBox*>(page.getdlgitem(1804));
  ASSERT_NE(fonts, nullptr);
  ASSERT_GT(fonts->getcount(), 0);
  fonts->setcursel(0);
  EXPECT_FALSE(page.ApplyFont(true));
  EXPECT_TRUE(runs("loggeom").empty());
  EXPECT_TRUE(runs("loggeom 'PLACEUPD").empty());
  // Instances beyond the integer range give the number shown before back.
  zseldynartprops cache;
  cache.same[14] = 1;
  cache.instances = 4;
  page.SetProperties(&cache);
  EXPECT_EQ(page.getdlgitemtext(2438), "4");
  page.setdlgitemtext(2438, "99999999999");
  EXPECT_FALSE(page.ApplyInstances("99999999999"));
  EXPECT_EQ(page.getdlgitemtext(2438), "4");
  EXPECT_FALSE(page.ApplyInstances("4")) << "unchanged";
  page.destroywindow();
}

// The print area page's fonts: none sent without a panel selected, and
// none chosen is said.
TEST_F(PrintPages, PanelFontsNeedAPanelAndAChosenFont) {
  CGuiPropSheet* sheet = opensheet(false);
  ASSERT_NE(sheet, nullptr);
  CPrintAreaPropPage page(sheet);
  page.createmodeless(sheet);
  auto* fonts = dynamic_cast<qb::desk::ComboBox*>(page.getdlgitem(1611));
  ASSERT_NE(fonts, nullptr);
  ASSERT_GT(fonts->getcount(), 0);
  fonts->setcursel(0);
  EXPECT_FALSE(page.ApplyFont(1));
  EXPECT_TRUE(runs("loggeom").empty());
  EXPECT_TRUE(boxes_.empty());
  fonts->setcursel(-1);
  EXPECT_FALSE(page.ApplyFont(1));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Plese set");
  page.destroywindow();
}

TEST_F(PrintPages, TheImageFileDialogSendsTheChosenPathQuoted) {
  zdoc_tag* doc = view_->GetZDoc();
  zitemtree* art = addlayersection(doc->workenv.node, "P", 100, 0);
  zplacedef def;
  def.desc = "Front";
  def.outlinenum = 1;
  makeplaceholder(doc, art, makerectitems(0, 0, 40, 20, 1), def);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = static_cast<CDynamicArtPropPage*>(sheet->DynamicArtPage());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(PlaceHead(view_).rfind("PLACEUPD ", 0), 0u);

  // Without a chosen font the font check's own box, and nothing is sent.
  auto* fonts = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(1804));
  ASSERT_NE(fonts, nullptr);
  fonts->setcursel(-1);
  std::vector<std::string> told;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    told.push_back(c.caption + "|" + c.text);
    return qb::kAnswerOk;
  });
  ran_.clear();
  EXPECT_FALSE(page->ApplyFont(true));
  EXPECT_EQ(told, std::vector<std::string>{"ERROR|Plese set"});
  EXPECT_TRUE(runs("loggeom 'PLACEUPD").empty());
  qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    return qb::kAnswerOk;
  });

  qb::desk::filedialogcall seen;
  bool ok = false;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    seen = c;
    qb::desk::filedialogresult r;
    r.ok = ok;
    r.paths = {"/tmp/o'k.png"};
    return r;
  });
  // Cancelled: nothing sent.
  ran_.clear();
  page->sendmessage(qb::kMsgCommand, 1192, 0);
  EXPECT_TRUE(seen.open);
  EXPECT_EQ(seen.title, "文件名");
  EXPECT_FALSE(seen.filter.empty());
  EXPECT_NE(seen.flags & qb::kFileMustExist, 0u);
  EXPECT_TRUE(runs("loggeom 'PLACEUPD").empty());
  ok = true;
  page->sendmessage(qb::kMsgCommand, 1192, 0);
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_EQ(page->ImagePath(), "/tmp/o'k.png");
  const std::vector<std::string> sent = runs("loggeom 'PLACEUPD");
  ASSERT_EQ(sent.size(), 1u);
  // The command's PNG '/tmp/o''k.png', its quotes doubled once more by the log.
  EXPECT_NE(sent[0].find(" PNG ''/tmp/o''''k.png'''"), std::string::npos) << sent[0];
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

// The orientation bar: four buttons under the image button, the one of the
// orientation checked alone, each click one command (the same again too).
TEST_F(PrintPages, TheOrientationBarSendsEachChoice) {
  zdoc_tag* doc = view_->GetZDoc();
  zitemtree* art = addlayersection(doc->workenv.node, "P", 100, 0);
  zplacedef def;
  def.desc = "Front";
  def.outlinenum = 1;
  makeplaceholder(doc, art, makerectitems(0, 0, 40, 20, 1), def);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = static_cast<CDynamicArtPropPage*>(sheet->DynamicArtPage());
  ASSERT_NE(page, nullptr);
  CCheckGroupBar& bar = page->OrientationBar();
  ASSERT_TRUE(bar.exists());
  ASSERT_EQ(bar.Count(), 4u);
  EXPECT_EQ(bar.Command(0), 508u);
  EXPECT_EQ(bar.Command(3), 516u);
  const qb::winrect image = page->getdlgitem(1192)->windowrect();
  const qb::winrect placed = bar.windowrect();
  EXPECT_EQ(placed.left, image.left);
  EXPECT_EQ(placed.top, image.bottom + 10);
  EXPECT_GT(placed.width(), 0);

  ran_.clear();
  bar.Click(2);
  ASSERT_EQ(runs("loggeom 'PLACEUPD").size(), 1u);
  EXPECT_NE(runs("loggeom 'PLACEUPD")[0].find(" ORIENT 2"), std::string::npos);
  EXPECT_TRUE(bar.IsChecked(514));
  EXPECT_FALSE(bar.IsChecked(508));
  EXPECT_EQ(page->Cache().orient, 2);
  bar.Click(2);
  EXPECT_EQ(runs("loggeom 'PLACEUPD").size(), 2u) << "the same orientation again is sent again";
  // Values that differ: no button checked.
  zseldynartprops mixed = page->Cache();
  mixed.same[7] = 0;
  page->SetProperties(&mixed);
  for (uint32_t id : {508u, 512u, 514u, 516u}) EXPECT_FALSE(bar.IsChecked(id)) << id;

  // The label's colours open below their button, the text's, low on the
  // page, above theirs.
  for (bool label : {true, false}) {
    CDropDownButton& button = page->ColourButton(label);
    button.ShowDropDown(true);
    ASSERT_NE(button.GetDropDownDlg(), nullptr);
    const qb::winrect b = button.windowrect(), list = button.GetDropDownDlg()->windowrect();
    if (label) EXPECT_EQ(list.top, b.bottom - 2);
    else EXPECT_EQ(list.bottom, b.top + 2);
    EXPECT_EQ(list.right, b.right);
    button.ShowDropDown(false);
  }

  // Labels that differ show an empty field: leaving it untouched keeps
  // them; what is typed is sent, and no more than 120 characters.
  mixed.same[8] = 0;
  page->SetProperties(&mixed);
  ran_.clear();
  const uintptr_t left = 2436 | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16);
  page->getdlgitem(2436)->setfocus();
  page->sendmessage(qb::kMsgCommand, left, 0);
  EXPECT_TRUE(runs("loggeom 'PLACEUPD").empty());
  page->getdlgitem(2436)->setfocus();
  QTest::keyClicks(page->getdlgitem(2436)->widget(), QString(130, QChar('a')));
  EXPECT_EQ(page->getdlgitemtext(2436), std::string(120, 'a'));
  page->sendmessage(qb::kMsgCommand, left, 0);
  ASSERT_EQ(runs("loggeom 'PLACEUPD").size(), 1u);
  EXPECT_NE(runs("loggeom 'PLACEUPD")[0].find(" DESC"), std::string::npos);
  page->sendmessage(qb::kMsgCommand, left, 0);
  EXPECT_EQ(runs("loggeom 'PLACEUPD").size(), 1u) << "not changed again";
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

TEST_F(PrintPages, PanelChangesAreOneCommandEach) {
  CGuiPropSheet* sheet = opensheet(true);
  ASSERT_NE(sheet, nullptr);
  const std::string head = PanelHead(view_);
  ASSERT_EQ(head.rfind("PANELUPD ", 0), 0u) << "the panel section is selected";
  CPrintAreaPropPage page(sheet);
  page.createmodeless(sheet);

  boxes_.clear();
  EXPECT_FALSE(page.ApplyRotation("-360"));
  EXPECT_EQ(sheet->valuesAccepted, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "旋转角度应该是在-360和360之间");
  EXPECT_TRUE(page.ApplyRotation("360"));
  EXPECT_EQ(sheet->valuesAccepted, 1);
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" ORIENT  360.000"), std::string::npos) << panels()[0];

  ran_.clear();
  EXPECT_FALSE(page.ApplyStrokeWidth("0"));
  page.usesizefactor = false;
  EXPECT_TRUE(page.ApplyStrokeWidth("144"));
  ASSERT_EQ(panels().size(), 1u);
  // 144 points are 50.8 millimetres.
  EXPECT_EQ(SizeText(view_, 50.8f, false), FormatValue(50.8f, 'D', 5));
  EXPECT_NE(panels()[0].find(" SWIDTH  50.8"), std::string::npos) << panels()[0];
  EXPECT_NEAR(page.Cache().strokewidth, 50.8f, 1e-3f);

  ran_.clear();
  auto* sides = dynamic_cast<qb::desk::ComboBox*>(page.getdlgitem(2460));
  ASSERT_NE(sides, nullptr);
  int right = -1;
  for (int i = 0; i < sides->getcount(); ++i)
    if (sides->getlbtext(i) == "右") right = i;
  ASSERT_GE(right, 0);
  EXPECT_TRUE(page.ApplySide(right));
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" WSIDE 1 "), std::string::npos) << panels()[0];
  EXPECT_FALSE(page.ApplySide(right)) << "the side it has";

  // A quote in the second line cannot end its text early.
  ran_.clear();
  page.setdlgitemtext(2437, "it's");
  EXPECT_TRUE(page.ApplyLine2(true));
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" DESC ''it''''s'' "), std::string::npos) << panels()[0];
  ran_.clear();
  page.setdlgitemtext(2437, "second");
  EXPECT_TRUE(page.ApplyLine2(true));
  EXPECT_STREQ(page.Cache().text2, "second");
  EXPECT_TRUE(page.ApplyLine2(false));
  ASSERT_EQ(panels().size(), 2u);
  EXPECT_NE(panels()[1].find(" DESC ''"), std::string::npos) << panels()[1];
  EXPECT_STREQ(page.Cache().text2, "");

  // An arrow on a panel without a head size takes the default one.
  ran_.clear();
  page.setdlgitemtext(1230, "");
  EXPECT_TRUE(page.ApplyArrow(true));
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" HEADSIZE 12.70"), std::string::npos) << panels()[0];
  EXPECT_NE(panels()[0].find(" HEADTYPE 0 SWIDTH "), std::string::npos) << panels()[0];
  EXPECT_TRUE(page.ApplyMainPanel(true));
  EXPECT_NE(panels().back().find(" CP 1 "), std::string::npos);
  page.destroywindow();
}

// Panels whose texts differ show empty text lines, not the texts of the
// panels shown before, so that switching line 2 on sends no stale text.
TEST_F(PrintPages, MixedPanelTextsShowNoneOfThePanelsBefore) {
  CGuiPropSheet* sheet = opensheet(true);
  ASSERT_NE(sheet, nullptr);
  CPrintAreaPropPage page(sheet);
  page.createmodeless(sheet);
  zselprintareaprops one;
  one.same[7] = one.same[8] = 1;
  std::snprintf(one.text1, sizeof one.text1, "%s", "first");
  std::snprintf(one.text2, sizeof one.text2, "%s", "second");
  one.line2 = 1;
  page.SetProperties(&one);
  EXPECT_EQ(page.getdlgitemtext(2436), "first");
  EXPECT_EQ(page.getdlgitemtext(2437), "second");
  zselprintareaprops mixed;
  page.SetProperties(&mixed);
  EXPECT_EQ(page.getdlgitemtext(2436), "");
  EXPECT_EQ(page.getdlgitemtext(2437), "");
  ran_.clear();
  EXPECT_TRUE(page.ApplyLine2(true));
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_EQ(panels()[0].find("second"), std::string::npos) << panels()[0];
  // The empty quotes doubled in the logged command.
  EXPECT_NE(panels()[0].find(" DESC ''''  SIZETWO "), std::string::npos) << panels()[0];
  page.destroywindow();
}

// The colour list sends a pick once; its CMYK row asks the colour dialog,
// whose colour is sent, and a declined dialog sends nothing.
TEST_F(PrintPages, PanelColoursComeFromThePaletteOrTheColourDialog) {
  CGuiPropSheet* sheet = opensheet(true);
  ASSERT_NE(sheet, nullptr);
  CPrintAreaPropPage page(sheet);
  page.createmodeless(sheet);
  CDropDownListBox* list = page.ColourButton().GetDropDownList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 42);
  const auto cell = list->Table()[0];
  ran_.clear();
  page.sendmessage(kMsgDropDownClosed, 1613, 1);
  page.sendmessage(kMsgDropDownClosed, 1613, 1);
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" cmyk " + std::to_string(cell.c) + " " + std::to_string(cell.m) + " " +
                             std::to_string(cell.y) + " " + std::to_string(cell.k)),
            std::string::npos)
      << panels()[0];

  int asked = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++asked;
    return qb::kAnswerCancel;
  });
  ran_.clear();
  page.sendmessage(kMsgDropDownClosed, 1613, 41);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(panels().empty());
  // The default row: the command's empty colour.
  page.sendmessage(kMsgDropDownClosed, 1613, 0);
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" cmyk 0 0 0 0 \"-\""), std::string::npos) << panels()[0];
  EXPECT_EQ(page.Cache().usedefault, 1);
  // A family made in bold only keeps its style button down and offers no
  // other.
  CFontCombo& fonts = page.Fonts(1);
  fonts.ClearFonts();
  ztruetype_tag heavy;
  heavy.name = "Heavy";
  heavy.boldface = 1;
  fonts.AddFont(heavy);
  fonts.Fill(true, false);
  fonts.setcursel(0);
  ran_.clear();
  page.sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16) | 1611);
  EXPECT_EQ(page.isdlgbuttonchecked(1614), qb::kChecked);
  EXPECT_FALSE(page.getdlgitem(1614)->isenabled());
  EXPECT_EQ(dynamic_cast<qb::desk::Button*>(page.getdlgitem(1614))->shownimage(), 683u);
  EXPECT_EQ(dynamic_cast<qb::desk::Button*>(page.getdlgitem(1615))->shownimage(), 684u);
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" FONT  `TTF B` `Heavy`"), std::string::npos) << panels()[0];
  // The arrow heads are pictures whose values are the head types.
  auto* heads = dynamic_cast<CPictureComboBox*>(page.getdlgitem(2246));
  ASSERT_NE(heads, nullptr);
  EXPECT_EQ(heads->getcount(), 12);
  EXPECT_EQ(heads->GetItemBitmapId(heads->EntryData(11)), 612u);
  page.destroywindow();
}

TEST_F(PrintPages, PanelHeadsAndOffsetsRunOnlyOnAChange) {
  CGuiPropSheet* sheet = opensheet(true);
  ASSERT_NE(sheet, nullptr);
  CPrintAreaPropPage page(sheet);
  page.createmodeless(sheet);
  page.usesizefactor = false;
  zselprintareaprops shown = page.Cache();
  shown.same[13] = shown.same[14] = shown.same[16] = 1;
  shown.headtype = 2;
  shown.headsize = 20.0f * 0.254f;
  shown.offset = 1.0f;
  shown.same[18] = 0;
  shown.same[17] = 0;
  page.SetProperties(&shown);
  // The shared head size and type are shown, the mixed stroke width not.
  EXPECT_EQ(page.getdlgitemtext(1230), "20.00");
  EXPECT_EQ(dynamic_cast<qb::desk::ComboBox*>(page.getdlgitem(2246))->getcursel(), 2);
  EXPECT_EQ(page.getdlgitemtext(2247), "");
  // Panels that differ show the boxes neither ticked nor clear.
  EXPECT_EQ(page.isdlgbuttonchecked(2459), qb::kIndeterminate);
  auto headsize = [&](const char* typed) {
    page.setdlgitemtext(1230, typed);
    return page.ApplyHeadSize();
  };
  EXPECT_EQ(page.isdlgbuttonchecked(2964), qb::kIndeterminate);

  const struct {
    const char* what;
    std::function<bool()> act;
    const char* sent;  // nullptr: nothing runs
  } cases[] = {
      {"the head size shown", [&] { return headsize("20"); }, nullptr},
      {"a new head size", [&] { return headsize("30"); }, " HEADSIZE "},
      {"a head size out of range", [&] { return headsize("900"); }, nullptr},
      {"the head type shown", [&] { return page.ApplyHeadType(2); }, nullptr},
      {"a new head type", [&] { return page.ApplyHeadType(5); }, " HEADTYPE  5"},
      {"the offset shown",
       [&] {
         page.setdlgitemtext(2438, "1");
         return page.ApplyOffsets();
       },
       nullptr},
      {"a new offset",
       [&] {
         page.setdlgitemtext(2438, "2");
         return page.ApplyOffsets();
       },
       " OFFSET 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ran_.clear();
    c.act();
    if (c.sent == nullptr) {
      EXPECT_TRUE(panels().empty()) << panels()[0];
    } else {
      ASSERT_EQ(panels().size(), 1u);
      EXPECT_NE(panels()[0].find(c.sent), std::string::npos) << panels()[0];
    }
  }
  EXPECT_NEAR(page.Cache().headsize, 30.0f * 0.254f, 1e-4f);
  EXPECT_EQ(page.Cache().headtype, 5);
  EXPECT_NEAR(page.Cache().offset, 2.0f, 1e-4f);
  // Leaving an untouched rotation of panels that differ checks nothing;
  // a typed one is checked, and a refused one again at the next leaving.
  shown = page.Cache();
  shown.same[6] = 0;
  page.SetProperties(&shown);
  boxes_.clear();
  ran_.clear();
  const uintptr_t left = 1621 | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16);
  page.sendmessage(qb::kMsgCommand, left, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(panels().empty());
  page.getdlgitem(1621)->setfocus();
  QTest::keyClicks(page.getdlgitem(1621)->widget(), "400");
  page.sendmessage(qb::kMsgCommand, left, 0);
  EXPECT_EQ(boxes_.size(), 1u);
  page.sendmessage(qb::kMsgCommand, left, 0);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(panels().empty());

  // Enter in the rotation commits it at once, evaluated in the design.
  ran_.clear();
  boxes_.clear();
  page.showwindow(qb::kShowNormal);
  page.getdlgitem(1621)->setfocus();
  page.setdlgitemtext(1621, "");
  QTest::keyClicks(page.getdlgitem(1621)->widget(), "10*3");
  QTest::keyClick(page.getdlgitem(1621)->widget(), Qt::Key_Return);
  ASSERT_EQ(panels().size(), 1u) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_NE(panels()[0].find(" ORIENT  30.000"), std::string::npos) << panels()[0];
  EXPECT_NE(dynamic_cast<CValueEdit*>(page.getdlgitem(2247)), nullptr);
  EXPECT_NE(dynamic_cast<CValueEdit*>(page.getdlgitem(2438)), nullptr);

  // Leaving the empty first line of panels whose texts differ sends
  // nothing; a typed text is sent once.
  shown.same[7] = 0;
  page.SetProperties(&shown);
  ran_.clear();
  const uintptr_t leftline = 2436 | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16);
  page.sendmessage(qb::kMsgCommand, leftline, 0);
  EXPECT_TRUE(panels().empty());
  page.getdlgitem(2436)->setfocus();
  QTest::keyClicks(page.getdlgitem(2436)->widget(), "new");
  page.sendmessage(qb::kMsgCommand, leftline, 0);
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" TEXT \"new\""), std::string::npos) << panels()[0];
  page.sendmessage(qb::kMsgCommand, leftline, 0);
  EXPECT_EQ(panels().size(), 1u);
  page.setdlgitemtext(2436, "");

  // The text lines hold 80 characters, typed or set.
  page.getdlgitem(2436)->setfocus();
  QTest::keyClicks(page.getdlgitem(2436)->widget(), QString(90, QChar('b')));
  EXPECT_EQ(page.getdlgitemtext(2436), std::string(80, 'b'));
  page.setdlgitemtext(2437, std::string(85, 'c'));
  EXPECT_EQ(page.getdlgitemtext(2437), std::string(80, 'c'));

  // A negative offset is refused with its own caption, one that does not
  // evaluate without a box; either way the edit takes the focus and no
  // offset is sent. (The focus leaving the text line may send that line.)
  auto nooffsetsent = [&] {
    for (const std::string& p : panels())
      if (p.find(" OFFSET") != std::string::npos) return false;
    return true;
  };
  for (const char* typed : {"-1", "1+"}) {
    SCOPED_TRACE(typed);
    // Leaving the offset edit refused its last text again.
    page.getdlgitem(2436)->setfocus();
    boxes_.clear();
    ran_.clear();
    page.setdlgitemtext(2438, typed);
    EXPECT_FALSE(page.ApplyOffsets());
    if (std::string(typed) == "-1") {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], "不可使用负值");
    } else {
      EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    }
    EXPECT_TRUE(nooffsetsent()) << panels()[0];
    EXPECT_EQ(qb::desk::getfocus(), page.getdlgitem(2438)->handle());
    EXPECT_NEAR(page.Cache().offset, 2.0f, 1e-4f) << "nothing stored";
  }
  page.destroywindow();
}

// Pointing at the label colour (the print area's colour) gives it the keys;
// leaving gives them back to the page, unless they have moved on
// meanwhile. The dynamic art's text colour does not follow the pointer.
TEST_F(PrintPages, TheColourButtonTakesTheKeysWhileThePointerIsOverIt) {
  CGuiPropSheet* sheet = opensheet(true);
  ASSERT_NE(sheet, nullptr);
  CDynamicArtPropPage art(sheet);
  art.createmodeless(sheet);
  CPrintAreaPropPage area(sheet);
  area.createmodeless(sheet);
  auto send = [](CDropDownButton& b, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(b.widget(), &e);
  };
  const struct {
    qb::desk::Dialog* page;
    CDropDownButton* button;
    uint32_t edit;
  } cases[] = {{&art, &art.ColourButton(true), 2436}, {&area, &area.ColourButton(), 2436}};
  for (const auto& c : cases) {
    c.page->showwindow(qb::kShowNormal);
    c.page->setfocus();
    send(*c.button, QEvent::Enter);
    EXPECT_EQ(qb::desk::getfocus(), c.button->handle()) << c.button->dlgctrlid();
    send(*c.button, QEvent::Leave);
    EXPECT_EQ(qb::desk::getfocus(), c.page->handle()) << c.button->dlgctrlid();
    send(*c.button, QEvent::Enter);
    qb::desk::Window* edit = c.page->getdlgitem(c.edit);
    ASSERT_NE(edit, nullptr);
    edit->setfocus();
    send(*c.button, QEvent::Leave);
    EXPECT_EQ(qb::desk::getfocus(), edit->handle()) << c.button->dlgctrlid();
    c.page->showwindow(qb::kShowHide);
  }
  art.showwindow(qb::kShowNormal);
  art.setfocus();
  send(art.ColourButton(false), QEvent::Enter);
  EXPECT_EQ(qb::desk::getfocus(), art.handle());
  art.destroywindow();
  area.destroywindow();
}

}  // namespace

namespace {

// The CMYK dialog answers 0 40 0 0, whose screen colour the dialog and the
// palette work out one apart in blue.
void answercmyk() {
  qb::desk::setmodalhook([](qb::desk::Dialog& d) -> int {
    d.setdlgitemtext(9140, "0");
    d.setdlgitemtext(9141, "40");
    d.setdlgitemtext(9142, "0");
    d.setdlgitemtext(9139, "0");
    d.onok();
    return static_cast<int>(qb::kAnswerOk);
  });
}

// A colour taken from the CMYK dialog is sent, and stays on the button as
// the dialog showed it.
TEST_F(PrintPages, TheCmykDialogsColourStaysOnTheButtons) {
  ASSERT_NE(CCMYKColorDlg(0, 40, 0, 0).GetRgbColor(), CmykToColour(0, 40, 0, 0));
  CGuiPropSheet* sheet = opensheet(true);
  ASSERT_NE(sheet, nullptr);
  CPrintAreaPropPage page(sheet);
  page.createmodeless(sheet);
  ASSERT_NE(page.ColourButton().GetDropDownList(), nullptr);
  ran_.clear();
  answercmyk();
  const bool picked = page.ApplyColourRow(41);
  qb::desk::setmodalhook(nullptr);
  ASSERT_TRUE(picked);
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_NE(panels()[0].find(" cmyk 0 40 0 0"), std::string::npos) << panels()[0];
  EXPECT_EQ(page.ColourButton().IndicatorColour(), CCMYKColorDlg(0, 40, 0, 0).GetRgbColor());
  page.destroywindow();
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);

  zdoc_tag* doc = view_->GetZDoc();
  zitemtree* art = addlayersection(doc->workenv.node, "P", 100, 0);
  zplacedef def;
  def.desc = "Front";
  def.outlinenum = 1;
  makeplaceholder(doc, art, makerectitems(0, 0, 40, 20, 1), def);
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* art_page = static_cast<CDynamicArtPropPage*>(sheet->DynamicArtPage());
  ASSERT_NE(art_page, nullptr);
  for (bool label : {true, false}) {
    ran_.clear();
    answercmyk();
    const bool taken = art_page->ApplyColourRow(label, 41);
    qb::desk::setmodalhook(nullptr);
    ASSERT_TRUE(taken) << label;
    ASSERT_EQ(runs("loggeom 'PLACEUPD").size(), 1u) << label;
    EXPECT_EQ(art_page->ColourButton(label).IndicatorColour(), CCMYKColorDlg(0, 40, 0, 0).GetRgbColor()) << label;
  }
  sheet->sendmessage(qb::kMsgCommand, CGuiPropSheet::kCancelId, 0);
}

}  // namespace
