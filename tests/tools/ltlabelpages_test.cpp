// The line-type label control with its three hosts: the defaults page, the
// selection page and the label tool's dialog.
#include <QComboBox>

#include "app/viewselection.h"
#include "iface/itemmakers.h"
#include "tests/tools/toolsfixture.h"
#include "tools/ltlabelpages.h"
#include "tools/ltlabeltool.h"
#include "ui/common/controls/colourlist.h"
#include "ui/controls/fontcombo.h"
#include "ui/controls/valueedit.h"
#include "ui/props/propdfsheet.h"

namespace {

TEST(LabelParts, SizesAndWidthsInDocumentUnits) {
  EXPECT_EQ(LtLabelSizePart(12.0f, 25.4f), " SIZE 3.048");
  EXPECT_EQ(LtLabelSizePart(12.0f, 1.0f), " SIZE 0.120");
  EXPECT_EQ(LtLabelArrowWidthPart(72.0f, 25.4f), " SWIDTH 25.40000");
  EXPECT_EQ(LtLabelFontPart("Arial", ""), " FONT `Arial`");
  EXPECT_EQ(LtLabelFontPart("Arial", "TTF B"), " FONT `TTF B` `Arial`");
  EXPECT_EQ(LtLabelColourPart(1, 2, 3, 4, false), " cmyk 1 2 3 4");
  EXPECT_EQ(LtLabelColourPart(1, 2, 3, 4, true), " cmyk 0 0 0 0 \"-\"");
}

// Counts what the control tells.
struct counting : CLinetypeLabelPropMgr {
  void Changed() override { ++changes; }
  int changes = 0;
};

class LabelHosts : public TrimToolsBase {
 protected:
  // A rule with a label on it, the label selected.
  void labelled() {
    lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40"});
    ASSERT_TRUE(RunFrameCommand(25862));
    moveat(50.0f, 0.0f);
    clickat(50.0f, 0.0f);
    clickat(60.0f, 20.0f);
    ASSERT_EQ(runs("loggeom 'LTLABEL ").size(), 1u);
    ASSERT_TRUE(RunFrameCommand(25520));
  }
};

TEST_F(LabelHosts, TheControlChecksEachValueAsItIsLeft) {
  CLinetypeLabelPropDlg dlg(view_, nullptr);
  counting manager;
  bool ran = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    ran = true;
    CLinetypeLabelPropCtrl& c = static_cast<CLinetypeLabelPropDlg&>(d).Control();
    EXPECT_TRUE(c.exists());
    c.SetManager(&manager);
    struct row {
      int field;
      const char* text;
      bool ok;
    } rows[] = {{0, "1.0", true},  {0, "1.01", false}, {0, "-1", true},   {1, "0", true},  {1, "-0.1", false},
                {2, "-360", true}, {2, "360", true},   {2, "360.5", false}, {3, "0.5", true}, {3, "800", true},
                {3, "800.01", false}, {3, "2*(", false}};
    for (const row& r : rows) {
      const bool ok = r.field == 0   ? c.ApplyKern(r.text)
                      : r.field == 1 ? c.ApplyScale(r.text)
                      : r.field == 2 ? c.ApplyRotation(r.text)
                                     : c.ApplySize(r.text);
      EXPECT_EQ(ok, r.ok) << r.field << " " << r.text;
    }
    EXPECT_EQ(manager.changes, 7);
    EXPECT_FLOAT_EQ(c.Kern(), -1.0f);
    EXPECT_FLOAT_EQ(c.Size(), 800.0f);
    // The refusals: spacing, scale, rotation, size twice, the formula.
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string("字间距应该在-1.0和1.0之间")), 1);
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string("数值应该是 >0")), 1);
    // A refused size is told under the size's own caption, a formula under
    // its message.
    std::vector<std::string> captions;
    qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& m) {
      captions.push_back(m.text + "|" + m.caption);
      return qb::kAnswerOk;
    });
    EXPECT_FALSE(c.ApplySize("900"));
    EXPECT_FALSE(c.ApplySize("2*("));
    EXPECT_EQ(captions, (std::vector<std::string>{"尺寸是应该在1和800点之间|尺寸错误", "公式不能求值|公式不能求值"}));
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& m) {
      boxes_.push_back(m.text);
      return qb::kAnswerOk;
    });
    // The default colour picked twice tells once.
    manager.changes = 0;
    c.ApplyColourRow(0);
    c.ApplyColourRow(0);
    EXPECT_EQ(manager.changes, 1);
    c.ApplyColourRow(5);
    EXPECT_EQ(manager.changes, 2);
    // The rotation box is an angle box with its keypad and presets; what it
    // commits is checked as the other fields are.
    auto* rotation = dynamic_cast<CValueComboBox*>(c.getdlgitem(7232));
    EXPECT_NE(rotation, nullptr);
    if (rotation != nullptr) {
      EXPECT_NE(rotation->GetButtonWnd(), nullptr);
      std::string preset;
      EXPECT_TRUE(rotation->GetListText(2, preset));
      EXPECT_EQ(preset, "180.0");
      manager.changes = 0;
      c.setdlgitemtext(7232, "45");
      EXPECT_EQ(c.sendmessage(WM_VALUEEDIT_CHANGED, 7232, 0), 0);
      EXPECT_FLOAT_EQ(c.Rotation(), 45.0f);
      c.setdlgitemtext(7232, "400");
      EXPECT_EQ(c.sendmessage(WM_VALUEEDIT_CHANGED, 7232, 0), 2);
      EXPECT_EQ(manager.changes, 1);
      EXPECT_FLOAT_EQ(c.Rotation(), 45.0f);
    }
    // A spacing that does not evaluate is told so, and nothing is taken.
    boxes_.clear();
    EXPECT_FALSE(c.ApplyKern("2*("));
    EXPECT_EQ(boxes_, (std::vector<std::string>{"公式不能求值"}));
    // The spacing, width scale, arrow width and extension length are value
    // edits the control checks as they are left.
    for (uint32_t id : {7224u, 7225u, 7229u, 2436u})
      EXPECT_NE(dynamic_cast<CValueEdit*>(c.getdlgitem(id)), nullptr) << id;
    manager.changes = 0;
    c.setdlgitemtext(7224, "0.5");
    c.oncommand(7224u | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
    EXPECT_FLOAT_EQ(c.Kern(), 0.5f);
    c.setdlgitemtext(7229, "0.3*2");
    c.oncommand(7229u | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
    EXPECT_EQ(manager.changes, 2);
    boxes_.clear();
    c.setdlgitemtext(7229, "2*(");
    c.oncommand(7229u | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
    EXPECT_EQ(manager.changes, 2);
    EXPECT_EQ(boxes_.size(), 1u);
    // The tool bar's label-kind helpers, on a combo of the control.
    auto* combo = dynamic_cast<qb::desk::ComboBox*>(c.getdlgitem(7228));
    EXPECT_NE(combo, nullptr);
    if (combo != nullptr) {
      FillLabelKindCombo(*combo);
      EXPECT_EQ(combo->getcount(), 3);
      EXPECT_EQ(combo->getlbtext(1), "线型名称和类型");
      // Its list drops down with room for the entries and two lines more.
      if (auto* box = qobject_cast<QComboBox*>(combo->widget())) { EXPECT_EQ(box->maxVisibleItems(), 5); }
      SelectComboByData(*combo, 2);
      EXPECT_EQ(GetComboSelectionData(*combo), 2u);
      SelectComboByData(*combo, 9);
      EXPECT_EQ(combo->getcursel(), 0);
      combo->setcursel(-1);
      EXPECT_EQ(GetComboSelectionData(*combo), 0u);
    }
    return qb::kAnswerCancel;
  });
  dlg.domodal(nullptr);
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(ran);
}

// Tells the fonts and colours the control reports.
struct recording : CLinetypeLabelPropMgr {
  void FontChanged(const std::string& name, const std::string& workspace) override {
    fonts.push_back(name + "|" + workspace);
  }
  void ColourChanged(int c, int m, int y, int k, int usedefault) override {
    colours.push_back(std::to_string(c) + " " + std::to_string(m) + " " + std::to_string(y) + " " +
                      std::to_string(k) + (usedefault != 0 ? " default" : ""));
  }
  void KernChanged(float v) override { kerns.push_back(v); }
  std::vector<std::string> fonts, colours;
  std::vector<float> kerns;
};

TEST_F(LabelHosts, FontsColoursAndSpinsOfTheControl) {
  CLinetypeLabelPropDlg dlg(view_, nullptr);
  recording manager;
  bool ran = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    if (ran) return qb::kAnswerCancel;  // the CMYK dialog, declined
    ran = true;
    CLinetypeLabelPropCtrl& c = static_cast<CLinetypeLabelPropDlg&>(d).Control();
    c.SetManager(&manager);
    const int codepage = FontComboCodePage();
    SetFontComboCodePage(1252);
    CFontCombo& fonts = c.FontCombo();
    fonts.ClearFonts();
    ztruetype_tag slanted;
    slanted.name = "Slanted";
    slanted.italicface = 1;
    fonts.AddFont(slanted);
    fonts.AddTableFont("Simplex");
    fonts.Fill(true, true);
    SetFontComboCodePage(codepage);
    auto choose = [&](const std::string& name) {
      for (int i = 0; i < fonts.getcount(); ++i)
        if (fonts.getlbtext(i) == name) fonts.setcursel(i);
      c.oncommand(7219 | (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16), 0);
    };
    auto button = [&](uint32_t id) {
      auto* b = dynamic_cast<qb::desk::Button*>(c.getdlgitem(id));
      return b == nullptr ? std::string("?")
                          : std::string(b->getcheck() == qb::kChecked ? "down" : "up") + (b->isenabled() ? "" : " off");
    };
    // A stroke font goes without a workspace; a face made only in italic
    // keeps italic and offers no bold.
    choose("Simplex");
    EXPECT_EQ(button(7222), "up off");
    choose("Slanted");
    EXPECT_EQ(button(7223), "down");
    EXPECT_EQ(button(7222), "up off");
    for (auto [id, shown] : {std::pair{7222u, 683u}, std::pair{7223u, 12013u}})
      EXPECT_EQ(dynamic_cast<qb::desk::Button*>(c.getdlgitem(id))->shownimage(), shown) << id;
    EXPECT_EQ(manager.fonts, (std::vector<std::string>{"Simplex|", "Slanted|TTF I"}));

    // The colour list reports its picks; the CMYK row asks its dialog and
    // a declined dialog chooses nothing.
    CDropDownListBox* list = c.ColourButton().GetDropDownList();
    EXPECT_NE(list, nullptr);
    // The dialog's view gives the default row its colour.
    if (list != nullptr) { EXPECT_EQ(list->GetItemData(0), static_cast<intptr_t>(igettextcolor(view_->GetZView()))); }
    c.sendmessage(kMsgDropDownClosed, 7221, 1);
    c.sendmessage(kMsgDropDownClosed, 7221, 1);
    c.sendmessage(kMsgDropDownClosed, 7221, 41);
    c.sendmessage(kMsgDropDownClosed, 7221, 0);
    EXPECT_EQ(manager.colours, (std::vector<std::string>{"0 0 0 100", "-1 -1 -1 -1 default"}));

    // The spacing spin steps in hundredths and stops at its range.
    c.setdlgitemtext(7224, "0.95");
    EXPECT_TRUE(c.ApplyKern("0.95"));
    boxes_.clear();
    EXPECT_TRUE(c.OnSpin(7226, 5));
    EXPECT_EQ(c.getdlgitemtext(7224), "1.00");
    EXPECT_FALSE(c.OnSpin(7226, 1));
    EXPECT_EQ(boxes_, (std::vector<std::string>{"字间距应该在-1.0和1.0之间"}));
    EXPECT_NEAR(c.Kern(), 1.0f, 1e-5f);
    EXPECT_EQ(manager.kerns.size(), 2u);
    return qb::kAnswerCancel;
  });
  dlg.domodal(nullptr);
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(ran);
}

// The text box and extension controls are never shown, yet they show the
// record's fill and extension as the values travel through them.
TEST_F(LabelHosts, TheHiddenBoxAndExtensionControlsFollowTheRecord) {
  zltlabeldefaults record{};
  app_->TransferLineTypeLabelDefaults(&record, 1, view_);
  record.usefil = 1;
  record.withex = 0;
  const int fill[4] = {0, 100, 100, 0};
  std::copy(std::begin(fill), std::end(fill), std::begin(record.cfill));
  CLinetypeLabelPropDlg dlg(view_, &record);
  bool ran = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    ran = true;
    CLinetypeLabelPropCtrl& c = static_cast<CLinetypeLabelPropDlg&>(d).Control();
    auto* button = dynamic_cast<CDropDownButton*>(c.getdlgitem(1006));
    EXPECT_NE(button, nullptr);
    if (button == nullptr) return qb::kAnswerCancel;
    EXPECT_EQ(button->IndicatorColour(), CmykToColour(0, 100, 100, 0));
    EXPECT_TRUE(button->isenabled());
    EXPECT_NE(button->GetDropDownList(), nullptr);
    if (button->GetDropDownList() != nullptr) {
      EXPECT_EQ(button->GetDropDownList()->GetCount(), 41) << "no default row";
    }
    EXPECT_EQ(c.isdlgbuttonchecked(1004), qb::kUnchecked);
    EXPECT_EQ(c.isdlgbuttonchecked(1198), qb::kChecked);
    for (uint32_t id : {1006u, 1004u, 1198u, 2436u, 2456u, 2457u}) EXPECT_FALSE(c.getdlgitem(id)->isvisible()) << id;
    // A selection whose labels differ in fill colour and extension.
    zselltlabelprops mixed{};
    mixed.same[14] = 1;
    mixed.fill = 1;
    c.ShowProperties(&mixed);
    EXPECT_EQ(button->IndicatorColour(), qb::rgbcolor(192, 192, 192));
    EXPECT_EQ(c.isdlgbuttonchecked(1004), qb::kUnchecked);
    EXPECT_EQ(c.isdlgbuttonchecked(1198), qb::kUnchecked);
    return qb::kAnswerCancel;
  });
  dlg.domodal(nullptr);
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(ran);
}

TEST_F(LabelHosts, TheToolsDialogWritesTheRecordOnlyOnOk) {
  zltlabeldefaults record{};
  app_->TransferLineTypeLabelDefaults(&record, 1, view_);
  record.kern = 0.25f;
  // The values without controls of their own go through as they came.
  record.extlen = 3.5f;
  record.border = 1;
  record.usefil = 1;
  const zltlabeldefaults before = record;
  for (int answer : {qb::kAnswerCancel, qb::kAnswerOk}) {
    CLinetypeLabelPropDlg dlg(view_, &record);
    dlg.labeltext = "x{nl}y";
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto& p = static_cast<CLinetypeLabelPropDlg&>(d);
      EXPECT_EQ(p.text(), "线型标签属性");
      EXPECT_EQ(p.Control().getdlgitemtext(7224), "0.25");
      p.Control().setdlgitemtext(7224, "0.5");
      EXPECT_TRUE(p.Control().ApplyKern("0.5"));
      p.Control().setdlgitemtext(1420, "z");
      if (answer == qb::kAnswerOk) p.onok();
      return answer;
    });
    dlg.domodal(nullptr);
    qb::desk::setmodalhook(nullptr);
    if (answer == qb::kAnswerCancel) {
      EXPECT_FLOAT_EQ(record.kern, before.kern);
      EXPECT_EQ(dlg.labeltext, "x{nl}y");
    } else {
      EXPECT_FLOAT_EQ(record.kern, 0.5f);
      EXPECT_EQ(dlg.labeltext, "z");
      EXPECT_NEAR(record.extlen, 3.5f, 1e-4f);
      EXPECT_EQ(record.border, 1);
      EXPECT_EQ(record.usefil, 1);
    }
  }
  CLinetypeLabelDlgMgr stores;
  zltlabeldefaults into{};
  stores.Set(view_, &into);
  record.rot = 45.0f;
  stores.StoreDefaults(record);
  EXPECT_FLOAT_EQ(into.rot, 45.0f);
}

TEST_F(LabelHosts, TheLabelToolEditsItsRecordAndTextInTheDialog) {
  lines({"FROM 0,0 TO 100,0"});
  ASSERT_TRUE(RunFrameCommand(25862));
  auto* tool = dynamic_cast<CLinetypeLabelTool*>(current());
  ASSERT_NE(tool, nullptr);
  const float before = tool->GetLabelDef().kern;
  // Cancel: the tool's record stays as it was, though the control told
  // the dialog's manager of the change.
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& p = static_cast<CLinetypeLabelPropDlg&>(d);
    p.Control().setdlgitemtext(7224, "0.5");
    p.Control().ApplyKern("0.5");
    return qb::kAnswerCancel;
  });
  EXPECT_FALSE(tool->EditProperties());
  EXPECT_FLOAT_EQ(tool->GetLabelDef().kern, before);
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& p = static_cast<CLinetypeLabelPropDlg&>(d);
    p.Control().setdlgitemtext(7224, "0.5");
    p.Control().setdlgitemtext(1420, "新标签");
    p.onok();
    return qb::kAnswerOk;
  });
  EXPECT_TRUE(tool->EditProperties());
  qb::desk::setmodalhook(nullptr);
  EXPECT_FLOAT_EQ(tool->GetLabelDef().kern, 0.5f);
  EXPECT_EQ(tool->LabelText(), "新标签");
}

TEST_F(LabelHosts, TheDefaultsPageStoresEachChangeAtOnce) {
  ASSERT_TRUE(RunFrameCommand(26108));
  CPropDfSheet* sheet = FindDefaultsSheet();
  ASSERT_NE(sheet, nullptr);
  CLineTypeLabelDefPage* page = sheet->LabelPage();
  sheet->ActivatePage(page);
  EXPECT_EQ(page->text(), "线型标签");
  CLinetypeLabelPropCtrl& c = page->Control();
  ASSERT_TRUE(c.exists());
  EXPECT_FALSE(c.getdlgitem(1420)->isvisible());
  EXPECT_FALSE(c.getdlgitem(1200)->isvisible());
  c.setdlgitemtext(7224, "0.75");
  EXPECT_TRUE(c.ApplyKern("0.75"));
  zltlabeldefaults stored{};
  app_->TransferLineTypeLabelDefaults(&stored, 1, view_);
  EXPECT_FLOAT_EQ(stored.kern, 0.75f);
  EXPECT_TRUE(view_->GetDocument()->modified());
}

TEST_F(LabelHosts, TheSelectionPageChangesTheSelectedLabels) {
  labelled();
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  CLTLabelItemPropMgr nothing;
  nothing.Set(view_, nullptr);
  EXPECT_EQ(nothing.Prefix(), "");
  ran_.clear();
  nothing.SizeChanged(12.0f);
  EXPECT_TRUE(runs("loggeom 'CHA ").empty());

  s->SetKind(1);
  s->SelectByText("(:,1..9)", false);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CLineTypeLabelPage*>(sheet->LabelPage());
  ASSERT_NE(page, nullptr) << "the selection holds a label";
  ASSERT_TRUE(sheet->HasPage(page));
  sheet->ActivatePage(page);
  EXPECT_EQ(sheet->activePageKind, 16);
  ran_.clear();
  const int before = sheet->changeCount;
  ASSERT_TRUE(page->Control().ApplySize("12"));
  const std::vector<std::string> sent = runs("loggeom 'CHA ");
  ASSERT_EQ(sent.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(sent[0].find(" LEVEL 0 TO  SIZE 3.048"), std::string::npos) << sent[0];
  EXPECT_EQ(sheet->changeCount, before + 1);

  // Filled again, the page shows what the label now has: its text, its
  // size and its rotation.
  sheet->Refill(view_);
  CLinetypeLabelPropCtrl& c = page->Control();
  EXPECT_EQ(c.getdlgitemtext(7220), "12.00");
  EXPECT_EQ(c.getdlgitemtext(7232), "0.00");
  EXPECT_EQ(c.getdlgitemtext(1420), "切割") << "the label's own text, the name of its rule";
  // The page holds the whole control, its text field included.
  EXPECT_GE(page->clientrect().bottom, c.windowrect().height() + 10);
  EXPECT_GE(sheet->clientrect().bottom, page->windowrect().height() + 34);

  // A colour change keeps the selection as it was once its step is done.
  ran_.clear();
  CLTLabelItemPropMgr manager;
  manager.Set(view_, sheet);
  manager.ColourChanged(10, 20, 30, 40, 0);
  const std::vector<std::string> coloured = runs("loggeom 'CHA ");
  ASSERT_EQ(coloured.size(), 1u);
  EXPECT_NE(coloured[0].find(" cmyk 10 20 30 40"), std::string::npos) << coloured[0];
  EXPECT_EQ(s->Kind(), 1);
  EXPECT_FALSE(s->IsEmpty());
}

}  // namespace
