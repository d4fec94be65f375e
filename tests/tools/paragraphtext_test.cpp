// The paragraph text tool: the command's attribute part, and a text placed
// from its dialog in a design view with its preview.
#include <QPlainTextEdit>
#include <QTest>

#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "iface/overlays.h"
#include "tests/tools/toolsfixture.h"
#include "tools/paragraphtext.h"
#include "tools/paragraphtextdlg.h"
#include "platform/qt/hooks.h"
#include "ui/common/controls/accentedit.h"
#include "ui/param/keypad.h"

namespace {

ztextpropdefaults defaults() {
  ztextpropdefaults d{};
  std::snprintf(d.fontname, sizeof d.fontname, "%s", "Helvetica");
  std::snprintf(d.fontfile, sizeof d.fontfile, "%s", "HELVET.FT");
  d.size = 5.08f;
  d.ali = 6;
  d.scale = 1.0f;
  d.dfclr = 1;
  return d;
}

TEST(ParagraphTexts, TheAttributePartFollowsWhatIsSet) {
  const ztextpropdefaults d = defaults();
  ParagraphAttributes unset;
  EXPECT_EQ(ParagraphFontSpec(unset, d, "", 1.0f),
            " font `HELVET.FT` `Helvetica`  size  tsize  orient 0.00 expand 0.000 wscale 1.000 BOTTOM LEFT ");
  ParagraphAttributes named;
  named.fontname = "Arial";
  named.size = 12.0f;
  named.orient = 30.0f;
  named.position = 4;
  const std::string spec = ParagraphFontSpec(named, d, "", 1.0f);
  EXPECT_EQ(spec.substr(0, 38), " font 'HELVET.FT' 'Arial' size 3.048 o") << spec;
  EXPECT_NE(spec.find(" orient 30.000000 "), std::string::npos) << spec;
  EXPECT_EQ(spec.substr(spec.size() - 8), " CENTER ") << spec;
  // In an inch design the size is in inches; a typed rotation goes as typed.
  const std::string inches = ParagraphFontSpec(named, d, "ANGLE(:1)+90", 25.4f);
  EXPECT_NE(inches.find(" size 0.120 orient ANGLE(:1)+90 expand "), std::string::npos) << inches;
  ParagraphAttributes styled;
  styled.style = "TTF B";
  EXPECT_EQ(ParagraphFontSpec(styled, d, "", 1.0f).substr(0, 32), " font 'TTF B' 'Helvetica' size  ");
  // The colour only when it is not the default one.
  ParagraphAttributes coloured = styled;
  coloured.cyan = 1, coloured.magenta = 2, coloured.yellow = 3, coloured.black = 4;
  coloured.usedefaultcolour = 1;
  EXPECT_EQ(ParagraphFontSpec(coloured, d, "", 1.0f).find("cmyk"), std::string::npos);
  coloured.usedefaultcolour = 0;
  const std::string cmyk = ParagraphFontSpec(coloured, d, "", 1.0f);
  EXPECT_EQ(cmyk.substr(cmyk.size() - 16), " cmyk 1 2 3 4 ''") << cmyk;

  EXPECT_EQ(ParagraphTextCommand("a{nl}b", "COORD(1,2)", " font x"), "TEXT \"a{nl}b\" POSITION COORD(1,2) font x");
  EXPECT_EQ(ParagraphTextCommand("say \"hi\"", "P", ""), "TEXT \"say \"\"hi\"\"\" POSITION P");
  EXPECT_EQ(ParagraphTextCommand("", "P", " font x"), "");
  EXPECT_EQ(ParagraphTextCommand("a", "", " font x"), "");

  for (auto [value, message] : {std::pair{0.5f, 0u}, std::pair{800.0f, 0u}, std::pair{800.01f, 21711u},
                                std::pair{0.0f, 21711u}, std::pair{-3.0f, 21711u}})
    EXPECT_EQ(ParagraphSizeCheck(value), message) << value;
  for (int code = 0; code <= 9; ++code) EXPECT_FALSE(ParagraphPositionWord(code).empty());
  EXPECT_EQ(ParagraphPositionWord(12), " BOTTOM RIGHT ");
}

TEST(ParagraphTexts, DefaultsFillWhatIsLeftUnset) {
  const ztextpropdefaults d = defaults();
  const ParagraphAttributes start = ParagraphDefaults(d);
  EXPECT_EQ(start.fontname, "Helvetica");
  EXPECT_NEAR(start.size, 20.0f, 1e-4f);
  EXPECT_EQ(start.expand, 0.0f);
  EXPECT_EQ(start.usedefaultcolour, 1);
  ParagraphAttributes unset;
  const EffectiveTextAttributes e = EffectiveParagraph(unset, d);
  EXPECT_EQ(e.style, "HELVET.FT");
  EXPECT_NEAR(e.size, 5.08f, 1e-5f);
  EXPECT_EQ(e.position, 6);
  EXPECT_TRUE(e.usedefaultcolour);
  ztextpropdefaults nostyle = d;
  nostyle.fontfile[0] = '\0';
  EXPECT_EQ(EffectiveParagraph(unset, nostyle).style, " ");
  // A record that holds no colour (never set) takes the default colour; a
  // chosen CMYK stays the text's own.
  ztextpropdefaults nocolour = d;
  nocolour.dfclr = 0;
  EXPECT_EQ(ParagraphDefaults(nocolour).usedefaultcolour, 1);
  EXPECT_TRUE(EffectiveParagraph(unset, nocolour).usedefaultcolour);
  ztextpropdefaults cyan = nocolour;
  cyan.clr[0] = 100;
  EXPECT_EQ(ParagraphDefaults(cyan).usedefaultcolour, 0);
  EXPECT_FALSE(EffectiveParagraph(unset, cyan).usedefaultcolour);
}

class ParagraphTool : public TrimToolsBase {
 protected:
  CParagraphTextTool* start() {
    lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,60"});
    EXPECT_TRUE(RunFrameCommand(25560));
    auto* tool = dynamic_cast<CParagraphTextTool*>(current());
    EXPECT_NE(tool, nullptr);
    return tool;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const std::string& r : runs("loggeom 'TEXT ")) out.push_back(r.substr(9));
    return out;
  }
  static void type(CParagraphTextDlg* d, const std::string& text) {
    d->setdlgitemtext(2241, text);
    d->OnTextChanged();
  }
};

TEST_F(ParagraphTool, TheFirstClickOpensTheDialogAndLaterOnesMoveThePreview) {
  CParagraphTextTool* tool = start();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Step(), 0);
  EXPECT_EQ(pane(0), "指出文本的位置");
  EXPECT_EQ(tool->Dialog(), nullptr);
  clickat(30.0f, 30.0f);
  CParagraphTextDlg* d = tool->Dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text(), "段落文本");
  EXPECT_TRUE(d->isvisible());
  EXPECT_FALSE(d->getdlgitem(1004)->isvisible());
  EXPECT_FALSE(d->getdlgitem(1198)->isvisible());
  EXPECT_FALSE(d->getdlgitem(1004)->isenabled()) << "no spelling service";
  // OK and Cancel stand where the hidden Spell button ended.
  EXPECT_EQ(d->getdlgitem(2)->windowrect().right, d->getdlgitem(1004)->windowrect().right);
  ASSERT_EQ(d->getdlgitem(7266) != nullptr, true);
  EXPECT_EQ(d->getdlgitemtext(6035), "20.00");
  // The font box opens on the current text font, listed by the system or
  // not.
  const std::string font = EffectiveParagraph(tool->Attributes(), tool->ReadDefaults()).fontname;
  ASSERT_FALSE(font.empty());
  ASSERT_GE(d->Fonts().getcursel(), 0) << font;
  EXPECT_EQ(d->Fonts().getlbtext(d->Fonts().getcursel()), font);
  EXPECT_NEAR(tool->Point().x, 30.0f, 1.0f);
  EXPECT_NE(tool->PositionText(), "");

  type(d, "a\r\nb");
  EXPECT_EQ(tool->Text(), "a{nl}b");
  EXPECT_EQ(tool->PreviewsBuilt(), 1);
  // The same again builds nothing new.
  tool->Preview(tool->Text());
  EXPECT_EQ(tool->PreviewsBuilt(), 1);

  clickat(60.0f, 40.0f);
  EXPECT_EQ(tool->Dialog(), d) << "no second dialog";
  EXPECT_NEAR(tool->Point().x, 60.0f, 1.0f);
  EXPECT_EQ(tool->PreviewsBuilt(), 2);

  // An emptied text keeps the old preview, and OK does nothing.
  type(d, "");
  EXPECT_EQ(tool->PreviewsBuilt(), 2);
  EXPECT_EQ(tool->Text(), "a{nl}b");
  ran_.clear();
  d->onok();
  EXPECT_EQ(tool->Dialog(), d);
  EXPECT_TRUE(texts().empty());

  type(d, "a\r\nb");
  d->ApplyColourRow(0);
  d->onok();
  EXPECT_EQ(tool->Dialog(), nullptr);
  EXPECT_EQ(view_->GetItemList(13, 0), nullptr);
  const std::vector<std::string> texts = this->texts();
  std::string all;
  for (const std::string& r : ran_) all += r + "\n";
  ASSERT_EQ(texts.size(), 1u) << all;
  EXPECT_EQ(texts[0].rfind("TEXT \"a{nl}b\" POSITION ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find(" font '"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[0].find("cmyk"), std::string::npos) << texts[0];
  // No question: a layer of notes was made current; the installed font
  // table reads without a box.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  auto layers = std::make_unique<zoverlayuse>();
  igetoverlaysused(view_->GetZDoc(), view_->GetZView(), layers.get());
  const int current = view_->GetZDoc()->curoneup;
  ASSERT_GT(current, 0);
  ASSERT_LE(current, layers->count);
  EXPECT_EQ(layers->kinds[current], 5);
  // The design holds the text now.
  int failed = 0;
  EXPECT_GE(view_->EvaluateReal("NITEMS(TEXT)", &failed), 0.0f);
  // The next click opens a fresh dialog.
  clickat(20.0f, 20.0f);
  ASSERT_NE(tool->Dialog(), nullptr);
  EXPECT_EQ(tool->Text(), "");
}

TEST_F(ParagraphTool, SizesColoursStrokeFontsAndCancel) {
  CParagraphTextTool* tool = start();
  ASSERT_NE(tool, nullptr);
  clickat(30.0f, 30.0f);
  CParagraphTextDlg* d = tool->Dialog();
  ASSERT_NE(d, nullptr);
  type(d, "Hi");
  const uintptr_t edited = 6035 | (static_cast<uintptr_t>(qb::kNotifyComboEditUpdate) << 16);
  d->oncommand(edited, 0);
  EXPECT_TRUE(d->ApplySize("0.5"));
  EXPECT_NEAR(tool->Attributes().size, 0.5f, 1e-6f);
  d->oncommand(edited, 0);
  boxes_.clear();
  EXPECT_FALSE(d->ApplySize("800.01"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "尺寸是应该在1和800点之间");
  EXPECT_NEAR(tool->Attributes().size, 0.5f, 1e-6f);
  d->ApplySize("800");
  EXPECT_NEAR(tool->Attributes().size, 800.0f, 1e-3f);

  // A table colour goes into the command; the default row takes it out.
  d->ApplyColourRow(3);
  EXPECT_EQ(tool->Attributes().usedefaultcolour, 0);
  EXPECT_NE(ParagraphFontSpec(tool->Attributes(), tool->ReadDefaults(), "", 1.0f).find(" cmyk "), std::string::npos);
  EXPECT_NE(view_->GetPreviewColour(), tool->GetDefaultTextColour());
  d->ApplyColourRow(0);
  EXPECT_EQ(tool->Attributes().usedefaultcolour, 1);
  EXPECT_EQ(view_->GetPreviewColour(), tool->GetDefaultTextColour()) << "the preview in the default text colour";
  EXPECT_EQ(ParagraphFontSpec(tool->Attributes(), tool->ReadDefaults(), "", 1.0f).find("cmyk"), std::string::npos);

  ParagraphAttributes stroke = tool->Attributes();
  stroke.fontname = "Korvid Simplex";
  stroke.size = 20.0f;
  tool->CopyAttributes(stroke, "Hi", "");
  tool->Preview("Hi");
  EXPECT_EQ(tool->PreviewMode(), 1);
  EXPECT_NE(view_->GetItemList(13, 0), nullptr);
  stroke.fontname = "Arial";
  tool->CopyAttributes(stroke, "Hi", "");
  tool->Preview("Hi");
  EXPECT_EQ(tool->PreviewMode(), 0);
  tool->CopyAttributes(stroke = tool->Attributes(), "Hi", "");
  stroke.fontname = "Korvid";
  tool->CopyAttributes(stroke, "Hi", "");
  tool->Preview("Hi");
  ASSERT_NE(view_->GetItemList(13, 0), nullptr);
  // A stroke font whose file is not installed previews in the built-in
  // stroke font, as the core then draws the text, and in a colour that
  // shows on the paper.
  stroke.fontname = "Helvetica";
  stroke.style = "NOSUCH.FT";
  tool->CopyAttributes(stroke, "Hi", "");
  tool->Preview("Hi");
  EXPECT_NE(view_->GetItemList(13, 0), nullptr);
  EXPECT_NE(view_->GetPreviewColour() & 0xFFFFFF, 0xFFFFFFu);

  // Esc: the preview goes with the dialog, nothing is placed.
  ran_.clear();
  QTest::keyClick(d->widget(), Qt::Key_Escape);
  EXPECT_EQ(tool->Dialog(), nullptr);
  EXPECT_EQ(view_->GetItemList(13, 0), nullptr);
  EXPECT_TRUE(texts().empty());
}

TEST_F(ParagraphTool, TheStyleTogglesFollowTheFacesOfTheChosenFont) {
  CParagraphTextTool* tool = start();
  ASSERT_NE(tool, nullptr);
  clickat(30.0f, 30.0f);
  CParagraphTextDlg* d = tool->Dialog();
  ASSERT_NE(d, nullptr);
  type(d, "Hi");
  const int codepage = FontComboCodePage();
  SetFontComboCodePage(1252);
  CFontCombo& fonts = d->Fonts();
  fonts.ClearFonts();
  ztruetype_tag boldonly;
  boldonly.name = "Heavy";
  boldonly.boldface = 1;
  ztruetype_tag every;
  every.name = "Every";
  every.anystyle = every.boldface = every.italicface = 1;
  fonts.AddFont(boldonly);
  fonts.AddFont(every);
  fonts.AddTableFont("Simplex");
  fonts.Fill(true, true);
  WithoutInstalledTables notable;
  SetFontComboCodePage(codepage);
  auto choose = [&](const std::string& name) {
    for (int i = 0; i < fonts.getcount(); ++i)
      if (fonts.getlbtext(i) == name) fonts.setcursel(i);
    d->oncommand(6034 | (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16), 0);
  };
  auto state = [&](uint32_t id) {
    auto* b = dynamic_cast<qb::desk::Button*>(d->getdlgitem(id));
    return b == nullptr ? std::string("?")
                        : std::string(b->getcheck() == qb::kChecked ? "down" : "up") + (b->isenabled() ? "" : " off");
  };
  // The picture tells the state: greyed, pushed or up.
  auto picture = [&](uint32_t id) {
    auto* b = dynamic_cast<qb::desk::Button*>(d->getdlgitem(id));
    return b == nullptr ? 0u : b->shownimage();
  };
  const struct {
    const char* font;
    const char* bold;
    const char* italic;
    const char* style;
    uint32_t boldpicture, italicpicture;
  } cases[] = {
      // A family of one bold face keeps bold down and fixed; with a toggle
      // fixed the style is left as it was.
      {"Heavy", "down off", "up", "", 683, 684},
      {"Every", "down", "up", "TTF B", 682, 684},
      // A stroke font has no faces: its style is its name in the font table
      // (a blank without one).
      {"Simplex", "up off", "up off", " ", 683, 12014},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    choose(c.font);
    EXPECT_EQ(tool->Attributes().fontname, c.font);
    EXPECT_EQ(state(6037), c.bold);
    EXPECT_EQ(state(6038), c.italic);
    EXPECT_EQ(picture(6037), c.boldpicture);
    EXPECT_EQ(picture(6038), c.italicpicture);
    EXPECT_EQ(tool->Attributes().style, c.style);
  }
  EXPECT_FALSE(d->Bold()) << "the table font released both";
}

// The text edit: its undo swaps with the text, its own menu, its line
// breaks and its length check.
TEST_F(ParagraphTool, TheTextEditUndoesItsLastStepAndHasItsOwnMenu) {
  CParagraphTextTool* tool = start();
  ASSERT_NE(tool, nullptr);
  clickat(30.0f, 30.0f);
  CParagraphTextDlg* d = tool->Dialog();
  ASSERT_NE(d, nullptr);
  CEnhTextEdit& edit = d->Edit();
  ASSERT_TRUE(edit.exists());
  QWidget* w = edit.widget();

  edit.SetTextWithNl("a{nl}{nl}b");
  EXPECT_EQ(edit.text(), "a\n\nb");
  EXPECT_EQ(edit.GetTextWithNl(), "a{nl}{nl}b");
  EXPECT_EQ(edit.GetEditText(), "a\n\nb") << "the line ends between the lines are kept";
  // A closing line break leaves an empty last line, given back as it came.
  edit.SetTextWithNl("a{nl}");
  EXPECT_EQ(edit.GetTextWithNl(), "a{nl}");
  edit.SetTextWithNl("");

  // A fresh edit offers no undo; an empty selection no cut, copy or delete.
  std::vector<qb::menuitem> shown;
  uint32_t choose = 0;
  qb::desk::setpopupmenuhook([&](const qb::menubar& menu, qb::winpoint) {
    shown = menu.items.empty() ? std::vector<qb::menuitem>{} : menu.items;
    return choose;
  });
  auto enabled = [&](uint32_t id) {
    for (const qb::menuitem& m : shown)
      if (m.id == id) return m.enabled;
    for (const qb::menuitem& p : shown)
      for (const qb::menuitem& m : p.items)
        if (m.id == id) return m.enabled;
    ADD_FAILURE() << "no item " << id;
    return false;
  };
  EXPECT_FALSE(edit.ShowContextMenu({0, 0}, d));
  EXPECT_FALSE(enabled(57643));
  for (uint32_t id : {57635u, 57634u, 26146u}) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(57642));

  // Three typed characters are one step; undo swaps them back and forth.
  edit.setfocus();
  QTest::keyClicks(w, "xyz");
  EXPECT_EQ(edit.text(), "xyz");
  EXPECT_TRUE(edit.UndoAvailable());
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "");
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "xyz");
  // Delete at the end does nothing and keeps the undo.
  edit.SetSelection(3, 3);
  QTest::keyClick(w, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "xyz");
  EXPECT_EQ(edit.UndoText(), "");
  // Delete before a line break takes it whole; the menu's undo brings it back.
  edit.settext("ab\ncd");
  edit.SetSelection(2, 2);
  QTest::keyClick(w, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "abcd");
  choose = 57643;
  EXPECT_TRUE(edit.ShowContextMenu({0, 0}, d));
  EXPECT_TRUE(enabled(57643));
  EXPECT_EQ(edit.text(), "ab\ncd");
  // Held with Shift or Ctrl, Delete is still the edit's own undoable step.
  edit.SetSelection(0, 0);
  QTest::keyClick(w, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(edit.text(), "b\ncd");
  EXPECT_EQ(edit.UndoText(), "ab\ncd");
  QTest::keyClick(w, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "\ncd");
  edit.settext("ab\ncd");
  choose = 57642;
  EXPECT_TRUE(edit.ShowContextMenu({0, 0}, d));
  int a = -1, b = -1;
  edit.GetSelection(&a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 5);
  qb::desk::setpopupmenuhook(nullptr);

  // Ctrl with an accent key, then the letter: one accented letter.
  edit.settext("");
  QTest::keyClick(w, Qt::Key_Apostrophe, Qt::ControlModifier);
  QTest::keyClicks(w, "e");
  EXPECT_EQ(edit.text(), CombineAccent('\'', 'e'));

  // 2,999 characters on two lines count 3,001.
  // (The dialog checks each change itself too.)
  edit.settext(std::string(1499, 'a') + "\n" + std::string(1499, 'b'));
  boxes_.clear();
  EXPECT_FALSE(edit.CheckTextLength(d, 3000));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "文本太长");
  edit.settext(std::string(1498, 'a') + "\n" + std::string(1499, 'b'));
  EXPECT_TRUE(edit.CheckTextLength(d, 3000));
}

// The check of a plain multi-line edit: the short limit is 131, the long
// one 3,000, each line after the first counting two more; a refusal warns
// under its caption and leaves the whole text selected.
TEST_F(ParagraphTool, APlainEditsTextLengthCheck) {
  CParagraphTextTool* tool = start();
  ASSERT_NE(tool, nullptr);
  clickat(30.0f, 30.0f);
  CParagraphTextDlg* d = tool->Dialog();
  ASSERT_NE(d, nullptr);
  qb::desk::Edit* edit = &d->Edit();
  std::vector<std::string> captions;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    captions.push_back(c.text + "|" + c.caption);
    return qb::kAnswerOk;
  });
  struct Case {
    std::string text;
    bool shortlimit, fits;
  } cases[] = {
      {"", true, false},                                           // empty: refused without a word
      {std::string(131, 'a'), true, true},
      {std::string(132, 'a'), true, false},
      {std::string(64, 'a') + "\n" + std::string(65, 'b'), true, false},  // 130 with the break count 132
      {std::string(64, 'a') + "\n" + std::string(64, 'b'), true, true},
      {std::string(132, 'a'), false, true},
      {std::string(1499, 'a') + "\n" + std::string(1499, 'b'), false, false},
  };
  for (const Case& c : cases) {
    edit->settext(c.text);
    captions.clear();
    EXPECT_EQ(CheckEditTextLength(d, edit, c.shortlimit), c.fits) << c.text.size();
    const bool warned = !c.fits && !c.text.empty();
    ASSERT_EQ(captions.size(), warned ? 1u : 0u) << c.text.size();
    if (warned) {
      EXPECT_EQ(captions[0], "文本太长|警告");
      auto* p = qobject_cast<QPlainTextEdit*>(edit->widget());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->textCursor().selectedText().size(), p->document()->characterCount() - 1);
    }
  }
  EXPECT_FALSE(CheckEditTextLength(d, nullptr, false));
  qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    return qb::kAnswerOk;
  });
}

TEST_F(ParagraphTool, StepsAndTheKeypadsRotation) {
  CParagraphTextTool* tool = start();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->SetStep(5), 4);
  EXPECT_EQ(tool->Step(), 0);
  EXPECT_EQ(tool->SetStep(1), 0);
  EXPECT_EQ(pane(0), "选择线来设定角度");
  // The angle's line is found by both guides; no point snapping there.
  EXPECT_FALSE(tool->IsSnapOn());
  tool->ResetAlignMode();
  EXPECT_EQ(tool->GetAlignMode(), 1536);
  EXPECT_EQ(tool->SetStep(0), -1);
  EXPECT_TRUE(tool->IsSnapOn());
  EXPECT_NE(tool->GetMarkerFlags() & 1u, 0u);
  tool->ResetAlignMode();
  EXPECT_EQ(tool->GetAlignMode(), 0);
  tool->StartMeasuring(2);
  EXPECT_EQ(tool->Step(), 1);
  tool->SetStep(0);
  clickat(30.0f, 30.0f);
  CParagraphTextDlg* d = tool->Dialog();
  ASSERT_NE(d, nullptr);
  type(d, "R");
  tool->AcceptValueText("45+45");
  EXPECT_EQ(d->getdlgitemtext(7266), "45+45");
  EXPECT_NEAR(tool->Attributes().orient, 90.0f, 1e-4f);
  ran_.clear();
  d->onok();
  const std::vector<std::string> texts = this->texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(" orient 45+45 expand "), std::string::npos) << texts[0];
}

// The rotation box is an angle value box served by the keypad: its list
// offers the preset angles, a pick is the rotation, and a text it cannot
// evaluate keeps the dialog open without a command.
TEST_F(ParagraphTool, TheRotationBoxIsAKeypadAngleBoxWithPresets) {
  CParagraphTextTool* tool = start();
  ASSERT_NE(tool, nullptr);
  clickat(30.0f, 30.0f);
  CParagraphTextDlg* d = tool->Dialog();
  ASSERT_NE(d, nullptr);
  CValueComboBox& box = d->RotationBox();
  ASSERT_TRUE(box.exists());
  EXPECT_EQ(box.text(), "0.0");
  std::vector<std::string> presets;
  for (int i = 0; i < 4; ++i) {
    std::string t;
    ASSERT_TRUE(box.GetListText(i, t));
    presets.push_back(t);
  }
  EXPECT_EQ(presets, (std::vector<std::string>{"90.0", "-90.0", "180.0", "0.0"}));
  MAppPads* pads = GetAppPads();
  ASSERT_NE(pads, nullptr);
  EXPECT_EQ(pads->GetKeypad()->GetTargetEdit(), &box);
  EXPECT_EQ(pads->GetKeypad()->KeypadEdit().GetTextWindow(), &box);

  type(d, "R");
  box.PickListItem(2);
  EXPECT_NEAR(tool->Attributes().orient, 180.0f, 1e-4f);

  boxes_.clear();
  box.settext("1+");
  box.MarkChanged();
  ran_.clear();
  d->onok();
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(tool->Dialog(), d) << "the dialog stays";
  EXPECT_FALSE(boxes_.empty());
  EXPECT_NEAR(tool->Attributes().orient, 180.0f, 1e-4f);
  box.settext("30");
  box.MarkChanged();
  d->onok();
  const std::vector<std::string> ran = texts();
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_NE(ran[0].find(" orient 30.000000 "), std::string::npos) << ran[0];
  // The keypad lets the closed dialog's box go.
  EXPECT_EQ(tool->Dialog(), nullptr);
  clickat(40.0f, 30.0f);
  EXPECT_NE(pads->GetKeypad()->GetTargetEdit(), nullptr);
}

}  // namespace
