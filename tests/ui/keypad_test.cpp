// The application's keypad and variable pad over a design: what the keys
// and the variable lines type into a prompt and the keypad edit, what the
// keypad shows, and the modal keypad and step-function dialogs.
#include "buildpaths.h"
#include "ui/param/keypad.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QLabel>
#include <QScreen>
#include <QFontMetrics>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "iface/documents.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "ui/controls/valueedit.h"
#include "ui/common/util/evaluation.h"
#include "ui/param/modalkeypad.h"

namespace {

using qb::desk::Window;

// A tool's value prompt as the pads see it.
class Prompt : public MPadPrompt {
 public:
  // The kind goes on to the edit and decides which keys the keypad offers: the tests use 0 for
  // lengths and 1 for angles. The edit needs a real parent, so the owner window is created first.
  explicit Prompt(int kind) {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 300, 80};
    owner.create(p);
    edit.Create(qb::kStyleChild | qb::kStyleVisible, {5, 5, 200, 25}, &owner, 100, 0, 0, false);
    edit.SetKeypadKind(kind);
  }
  ~Prompt() override {
    // The pads can still point at this prompt's edit, so they are reset before the edit is
    // destroyed. The null check covers the case that no pads exist.
    if (MAppPads* pads = ExistingAppPads()) pads->ResetPads();
    edit.destroywindow();
    owner.destroywindow();
  }
  CDispKeypadEdit* GetEdit() override { return &edit; }
  // The mode is only stored and the calls below are only counted, so a test can read off exactly
  // what the keypad asked of its prompt.
  int GetMeasureMode() override { return mode; }
  void SetMeasureMode(int m) override { mode = m; }
  void UpdateMeasureCursor() override {}
  void SetAbsoluteMode() override { ++absolute; }
  void Accept() override { ++accepted; }
  void SetFocusFromPad(bool) override {}

  Window owner;
  CDispKeypadEdit edit;
  int mode = 0, absolute = 0, accepted = 0;
};

// The box of the examples with its length as a variable, in a view.
class Pads : public ::testing::Test {
 protected:
  Pads() {
    design = inewtemporarydesign();
    view.SetCoreDocument(design);
    std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
    // Blank lines, lines starting with "!" and lines starting with PRINT are not run. A failing
    // command is reported with its text and the rest still runs; a fatal ASSERT is not possible in
    // a constructor.
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0) {
        EXPECT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line)) << line;
      }
    // The tests count on this value: L/2 shows 50.00, 2*L shows 200.00, and with W = 50 the text
    // L+W*W shows 2600.00.
    EXPECT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), "SET L = 100"));
    pads = GetAppPads();
    keypad = pads->GetKeypad();
    varpad = pads->GetVarpad();
  }
  ~Pads() override {
    // The modal hooks of the tests capture their locals by reference. Those are gone when the
    // fixture is torn down, so no hook may stay behind.
    qb::desk::setmodalhook(nullptr);
    iclosetemporarydesign(design);
  }

  // A prompt becoming the current entry, as the tool framework does it.
  void bind(Prompt& p) {
    // Both pads get their targets before they are shown. The prompt's text is copied after that,
    // and the value is refreshed last so that it is worked out from the copied text.
    keypad->SetTargets(&view, &p, nullptr, 0);
    varpad->SetPromptTarget(&view, &p);
    pads->ShowPadsAtCursor();
    keypad->KeypadEdit().settext(p.edit.text());
    keypad->UpdateValueDisplay();
  }
  std::string keypadtext() { return keypad->KeypadEdit().text(); }
  // Answers the line that holds the variable, or -1. The number is good only until the list is
  // filled again, so the tests look it up afresh instead of keeping it.
  int line(const std::string& name) {
    for (int i = 0; i < varpad->List().getcount(); ++i)
      if (varpad->List().NameFromLine(i) == name) return i;
    return -1;
  }

  // Members are built in this order and destroyed in reverse, so the application exists before the
  // view and outlives it. The three pad pointers below are borrowed from the application and are
  // not deleted here.
  CKMApp app;
  zdoc_tag* design = nullptr;
  CKMView view;
  MAppPads* pads = nullptr;
  CKeypad* keypad = nullptr;
  CVarpad* varpad = nullptr;
};

TEST_F(Pads, KeysTypeIntoThePromptAndTheKeypadEditAlike) {
  Prompt p(0);
  bind(p);
  ASSERT_NE(pads->GetKeypadEdit(), nullptr) << "the keypad shows";
  // An empty entry shows "0.0" with one decimal; a text that evaluates shows two, as "1.50" below.
  EXPECT_EQ(keypad->ValueText(), "0.0");
  keypad->PressKey(26069);  // 3
  keypad->PressKey(26082);  // /2
  EXPECT_EQ(p.edit.text(), "3/2");
  EXPECT_EQ(keypadtext(), "3/2");
  EXPECT_EQ(keypad->ValueText(), "1.50");
  keypad->PressKey(26090);  // +
  // The same key types by what stands before the caret: after the digit 3 it added "/2", after the
  // "+" it supplies the numerator and types "1/2".
  keypad->PressKey(26082);
  EXPECT_EQ(p.edit.text(), "3/2+1/2");
  // DEL at the start removes nothing; with a selection it removes it.
  p.edit.setsel(0, 0);
  keypad->PressKey(26088);
  EXPECT_EQ(p.edit.text(), "3/2+1/2");
  // Positions 3 to 7 hold "+1/2", so deleting the selection leaves "3/2" in both edits.
  p.edit.setsel(3, 7);
  keypad->PressKey(26088);
  EXPECT_EQ(p.edit.text(), "3/2");
  EXPECT_EQ(keypadtext(), "3/2");
  // After a name the fraction divides it, a digit is added to it.
  p.edit.settext("L");
  p.edit.setsel(1, 1);
  keypad->PressKey(26082);
  EXPECT_EQ(p.edit.text(), "L/2");
  EXPECT_EQ(keypad->ValueText(), "50.00");
  p.edit.settext("L");
  p.edit.setsel(1, 1);
  // Typed straight after the name, 5 would make the different name L5, so the key puts a "+" in
  // between.
  keypad->PressKey(26071);  // 5
  EXPECT_EQ(p.edit.text(), "L+5");
  // OK accepts the prompt once and hides both pads. A null GetKeypadEdit() is how other code sees
  // that the keypad is not showing.
  keypad->onok();
  EXPECT_EQ(p.accepted, 1);
  EXPECT_EQ(pads->GetKeypadEdit(), nullptr) << "OK hides the pads";
  EXPECT_FALSE(varpad->isvisible());
}

TEST_F(Pads, WithoutAnEntryTheKeysTypeIntoTheKeypadEditAlone) {
  keypad->SetTargets(&view, nullptr, nullptr, 0);
  pads->ShowPadsAtCursor();
  // A slash with nothing before it gets the numerator 1. "1/" alone does not evaluate, hence
  // "ERR", until the 4 completes it to 1/4 = 0.25.
  keypad->PressKey(26077);  // /
  EXPECT_EQ(keypadtext(), "1/");
  EXPECT_EQ(keypad->ValueText(), "ERR");
  keypad->PressKey(26070);  // 4
  EXPECT_EQ(keypadtext(), "1/4");
  EXPECT_EQ(keypad->ValueText(), "0.25");
}

TEST_F(Pads, AnglePromptsGetThePresetKeys) {
  Prompt p(1);
  bind(p);
  EXPECT_EQ(keypad->GetValueKind(), 1);
  // These are the same buttons that type fractions for a length: 26082 is "/2" for kind 0 and "10"
  // for kind 1, so the kind must be known before a key can be read.
  const uint32_t keys[] = {26082, 26083, 26084, 26085, 26086, 26087};
  const char* captions[] = {"10", "15", "30", "45", "60", "75"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(keypad->getdlgitem(keys[i])->text(), captions[i]);
  EXPECT_FALSE(keypad->getdlgitem(5777)->isvisible());
  EXPECT_TRUE(keypad->getdlgitem(5774)->isvisible());
  keypad->PressKey(26089);  // 9
  keypad->PressKey(26075);  // 0
  // A preset angle after a number is added to it, 90+45 = 135, but after an operator it goes in as
  // it is, which gives "90*45" below.
  keypad->PressKey(26085);  // 45
  EXPECT_EQ(p.edit.text(), "90+45");
  EXPECT_EQ(keypad->ValueText(), "135.00");
  p.edit.settext("90*");
  p.edit.setsel(3, 3);
  keypad->PressKey(26085);
  EXPECT_EQ(p.edit.text(), "90*45");
  // A measure button tells the prompt, absolute ones first switch it.
  keypad->PressKey(5774);
  // The index passed to MeasureButton does not follow the ids: 5774 is button 3, while 5775 is
  // button 2. Pressing 5774 gives mode 10 and calls SetAbsoluteMode once.
  EXPECT_EQ(p.mode, 10);
  EXPECT_EQ(p.absolute, 1);
  EXPECT_EQ(keypad->MeasureButton(3).getcheck(), qb::kChecked);
  keypad->oncancel();
  // Cancel must put the prompt's mode back to 0 as well as release the button, or the prompt would
  // go on measuring with no button down.
  EXPECT_EQ(p.mode, 0) << "cancel ends measuring";
  EXPECT_EQ(keypad->MeasureButton(3).getcheck(), qb::kUnchecked);
}

TEST_F(Pads, MeasureButtonsWithoutAViewDoNothing) {
  Prompt p(0);
  // bind() is not used here because it would supply the view. The prompt is there, so it is the
  // null view alone that stops the measure key: no mode is set and the button does not stay down.
  keypad->SetTargets(nullptr, &p, nullptr, 0);
  keypad->PressKey(5776);
  EXPECT_EQ(p.mode, 0);
  EXPECT_EQ(keypad->MeasureButton(5).getcheck(), qb::kUnchecked);
}

TEST_F(Pads, TypingIntoTheKeypadEditMirrorsIntoThePrompt) {
  Prompt p(0);
  bind(p);
  CGuiEditExp& edit = keypad->KeypadEdit();
  // Focus turns the direction round. Until now the keys went to the prompt's edit and the keypad
  // edit followed; with the focus here the keypad edit is the entry and the prompt follows.
  edit.setfocus();
  EXPECT_TRUE(edit.HasPadFocus());
  QTest::keyClicks(edit.widget(), "2*");
  EXPECT_EQ(p.edit.text(), "2*");
  QTest::keyClicks(edit.widget(), "L");
  EXPECT_EQ(p.edit.text(), "2*L");
  EXPECT_EQ(keypad->ValueText(), "200.00");
  // While the keypad edit is the entry, the keys type there and mirror.
  keypad->PressKey(26068);  // 2
  // The rule for a digit after a name holds in this edit too: 2 after "L" becomes "+2".
  EXPECT_EQ(keypadtext(), "2*L+2");
  EXPECT_EQ(p.edit.text(), "2*L+2");
}

TEST_F(Pads, EmptyAndUnknownTexts) {
  Prompt p(0);
  bind(p);
  EXPECT_EQ(keypad->ValueText(), "0.0");
  p.edit.settext("NOSUCH");
  // Binding again carries the prompt's new text into the keypad edit; NOSUCH is no variable of the
  // design, so it shows "ERR" instead of a number.
  bind(p);
  EXPECT_EQ(keypadtext(), "NOSUCH");
  EXPECT_EQ(keypad->ValueText(), "ERR");
}

TEST_F(Pads, TheVariablePadListsTheDesignsVariablesAndTypesTheirNames) {
  // W is set before the pads are bound and shown, so the list has its line by then.
  ASSERT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), "SET W = 50"));
  Prompt p(0);
  bind(p);
  ASSERT_GE(line("L"), 0);
  // A line is the name, two blanks, "=", two blanks and the value with two decimals.
  EXPECT_EQ(varpad->List().gettext(line("L")), "L  =  100.00");
  ASSERT_GE(line("W"), 0);
  EXPECT_TRUE(varpad->List().isvisible());
  // Only the standard names the design has.
  for (int i = 0; i < varpad->List().getcount(); ++i) {
    const std::string name = varpad->List().NameFromLine(i);
    EXPECT_TRUE(name == "L" || name == "W" || name == "D" || name == "DSEC" || name == "CAL" || name == "IL" ||
                name == "OG" || name == "CRRV")
        << name;
  }
  varpad->ClickLine(line("L"));
  EXPECT_EQ(p.edit.text(), "L");
  varpad->ClickLine(line("W"));
  // A clicked name follows the rule of the digit keys: after a name it is joined with "+", after
  // an operator, as "*" below, it goes in plain.
  EXPECT_EQ(p.edit.text(), "L+W");
  keypad->PressKey(26079);  // *
  varpad->ClickLine(line("W"));
  EXPECT_EQ(p.edit.text(), "L+W*W");
  EXPECT_EQ(keypadtext(), "L+W*W");
  // The product goes first: 100 + 50 * 50 = 2600, not 150 * 50.
  EXPECT_EQ(keypad->ValueText(), "2600.00");
}

TEST_F(Pads, ANewValueForAVariableIsEvaluatedAndABadOneChangesNothing) {
  Prompt p(0);
  bind(p);
  const int l = line("L");
  ASSERT_GE(l, 0);
  // EditLineValue works on the current line, so the line has to be selected before each call.
  varpad->List().setcursel(l);
  // The hook reads this string by reference, so assigning it again changes what the next dialog is
  // given. "2*30" is stored as its value, 60.
  std::string typed = "2*30";
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    d.setdlgitemtext(1733, typed);
    d.onok();
    return qb::kAnswerOk;
  });
  varpad->List().EditLineValue(varpad);
  EXPECT_EQ(varpad->List().gettext(line("L")), "L  =  60.00");
  typed = "2*";
  varpad->List().setcursel(line("L"));
  // "2*" does not evaluate, so L keeps the 60 from the first edit.
  varpad->List().EditLineValue(varpad);
  EXPECT_EQ(varpad->List().gettext(line("L")), "L  =  60.00");
}

TEST_F(Pads, WithoutViewOrDocumentTheListIsEmptyAndHidden) {
  CVariableListBox& list = varpad->List();
  list.SetContext(nullptr);
  list.SetDocument(nullptr);
  // Fill answers the number of lines. With neither a view nor a document it has no source for
  // variables and gives 0.
  EXPECT_EQ(list.Fill(), 0);
  varpad->SetDocument(nullptr);
  EXPECT_FALSE(list.isvisible());
  EXPECT_EQ(list.getcount(), 0);
}

TEST_F(Pads, ValueEditsBindTheKeypadEditAndComboBoxesBecomeTheTarget) {
  Window owner;
  qb::desk::createparams cp;
  cp.style = qb::kStyleOverlapped | qb::kStyleVisible;
  cp.rect = {0, 0, 300, 80};
  owner.create(cp);
  CValueComboBox combo;
  combo.Create(qb::kStyleChild | qb::kStyleVisible, {5, 5, 200, 25}, &owner, 101, 0, 1, false);
  combo.SetCadView(&view);
  // The combo box takes the place of a prompt here: it becomes the keypad's target edit, and the
  // digits pressed below land in it as "90".
  ASSERT_TRUE(ShowApplicationPads(&view, &combo, combo.GetPadMode()));
  EXPECT_EQ(keypad->GetTargetEdit(), &combo);
  EXPECT_EQ(keypad->GetValueKind(), 2);
  // Above the dialog whose edit they type into, where they were put.
  const qb::winrect placed = keypad->windowrect();
  EXPECT_TRUE(keypad->istopmost());
  EXPECT_TRUE(varpad->istopmost());
  EXPECT_TRUE(keypad->isvisible());
  EXPECT_EQ(keypad->windowrect().left, placed.left);
  EXPECT_EQ(keypad->windowrect().top, placed.top);
  keypad->PressKey(26089);  // 9
  keypad->PressKey(26075);  // 0
  EXPECT_EQ(combo.text(), "90");
  EXPECT_EQ(GetKeypadPromptEdit(), &keypad->KeypadEdit());
  // Binding makes the combo the text window of the keypad edit. Unbinding with the same pointer
  // sets it back to null, so the keypad edit does not keep pointing at a control that may go away.
  BindKeypadPromptEdit(&combo);
  EXPECT_EQ(keypad->KeypadEdit().GetTextWindow(), &combo);
  UnbindKeypadPromptEdit(&combo);
  EXPECT_EQ(keypad->KeypadEdit().GetTextWindow(), nullptr);
  pads->HidePads();
  EXPECT_EQ(keypad->GetTargetEdit(), nullptr);

  // A tool bar's combo hands its tool to the keypad: the tool measures and
  // takes the finished text, as no prompt is bound.
  struct tool : MPadValueOwner {
    // The tool only records what it is handed, the finished text and the measuring mode, so the
    // checks below can tell that both came to it and not to a prompt.
    void AcceptValueText(const std::string& text) override { accepted = text; }
    void StartMeasuring(int mode) override { measuring = mode; }
    std::string accepted;
    int measuring = 0;
  } bar;
  combo.SetPadMode(&bar);
  combo.settext("");
  combo.ShowPads();
  EXPECT_TRUE(keypad->isvisible());
  EXPECT_EQ(GetKeypadPromptEdit()->text(), "") << "the keypad edit takes the combo's text";
  keypad->PressKey(26069);  // 3
  keypad->PressKey(5775);   // a line's absolute angle
  // With no prompt bound, the measure key goes to the tool's StartMeasuring, and the button still
  // shows as pressed.
  EXPECT_EQ(bar.measuring, 2);
  EXPECT_EQ(keypad->MeasureButton(2).getcheck(), qb::kChecked);
  // OK passes the typed "3" to AcceptValueText and hides the keypad.
  keypad->onok();
  EXPECT_EQ(bar.accepted, "3");
  EXPECT_FALSE(keypad->isvisible());
  // The pads let go of their target when hidden, so this comes before the combo and its owner are
  // destroyed.
  pads->HidePads();
  combo.destroywindow();
  owner.destroywindow();
}

// ---- the modal keypad

TEST_F(Pads, TheModalKeypadComposesAndChecksItsText) {
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.caption + "|" + c.text);
    return qb::kAnswerOk;
  });
  std::function<void(CModalKeypadDlg&)> script;
  // One hook serves all three dialogs and runs whatever script holds at that moment, so each block
  // sets script before DoModal. The cast relies on each dialog opened in this test being a
  // CModalKeypadDlg.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    script(static_cast<CModalKeypadDlg&>(d));
    return qb::kAnswerCancel;
  });
  {
    CModalKeypadDlg keypad(&view, 0, "", 0, nullptr);
    script = [&](CModalKeypadDlg& k) {
      // The modal keypad has its own button ids, but an opening slash gets the numerator 1 here as
      // well.
      k.PressKey(2098);  // /
      EXPECT_EQ(k.Edit().text(), "1/");
      k.PressKey(2084);  // 4
      EXPECT_EQ(k.ValueText(), "0.25");
      k.Edit().settext("L");
      k.Edit().setsel(1, 1);
      k.PressKey(2089);  // 5: no "+" here
      EXPECT_EQ(k.Edit().text(), "L5");
      EXPECT_EQ(k.ValueText(), "ERR");
      k.onok();
      EXPECT_FALSE(k.ended()) << "a text that does not evaluate keeps the dialog";
      // With no selection DEL takes the character before the caret, so "L5" goes back to "L" and
      // the next key can make "L/2".
      k.PressKey(2116);  // DEL
      k.PressKey(2103);  // /2
      EXPECT_EQ(k.Edit().text(), "L/2");
      k.onok();
    };
    EXPECT_EQ(keypad.DoModal(), qb::kAnswerOk);
    EXPECT_EQ(keypad.ResultText(), "L/2");
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 asks whether the string starts with this caption; the message after it
    // is left open.
    EXPECT_EQ(boxes[0].rfind("公式不能求值|", 0), 0u);
  }
  {
    // Angle keys, the variables listed, and no view: the application's context.
    CModalKeypadDlg keypad(nullptr, 0, "90", 1, nullptr);
    script = [&](CModalKeypadDlg& k) {
      EXPECT_EQ(k.getdlgitem(2108)->text(), "45");
      // Keys type at the caret, so it is put behind the "90" the dialog was opened with; the
      // preset key then joins with "+".
      k.Edit().setsel(2, 2);
      k.PressKey(2108);
      EXPECT_EQ(k.Edit().text(), "90+45");
      k.Edit().settext("NOSUCH");
      k.onok();
      EXPECT_FALSE(k.ended());
      k.Edit().settext("90+45");
      k.onok();
    };
    EXPECT_EQ(keypad.DoModal(), qb::kAnswerOk);
    EXPECT_EQ(keypad.ResultText(), "90+45");
    // boxes keeps growing over the blocks, so this dialog's only message is the second entry.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "公式不能求值|公式不能求值");
  }
  {
    CModalKeypadDlg keypad(&view, 0, "", 0, nullptr);
    script = [&](CModalKeypadDlg& k) {
      ASSERT_GT(k.List().getcount(), 0);
      int l = -1;
      for (int i = 0; i < k.List().getcount(); ++i)
        if (k.List().NameFromLine(i) == "L") l = i;
      ASSERT_GE(l, 0);
      k.PickLine(l);
      k.PressKey(2099);  // *
      k.PickLine(l);
      EXPECT_EQ(k.Edit().text(), "L*L");
      k.Edit().setsel(3, 3);
      k.PickLine(l);
      // A picked name gets a "+" after another name, although a digit key in this dialog does not,
      // as "L5" showed above.
      EXPECT_EQ(k.Edit().text(), "L*L+L");
    };
    keypad.DoModal();
  }
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
}

// ---- the step function

// Runs the dialog on an input with a script; answers the result text.
std::string stepdialog(const std::string& input, const std::function<void(CStepFunDlg&)>& script) {
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& s = static_cast<CStepFunDlg&>(d);
    script(s);
    s.onok();
    return qb::kAnswerOk;
  });
  CStepFunDlg dialog(input);
  dialog.domodal(nullptr);
  qb::desk::setmodalhook(nullptr);
  return dialog.ResultText();
}

// Makes one entry as a user would: NewLimit starts a fresh one, the limit goes into 1216 and the
// value into 1219, and Update takes it into the table or refuses it. NewLimit has to come first,
// since a selected row would be edited instead.
void add(CStepFunDlg& s, const std::string& limit, const std::string& value) {
  s.NewLimit();
  s.setdlgitemtext(1216, limit);
  s.setdlgitemtext(1219, value);
  s.Update();
}

// The picture of what the table means sits in the free space under the
// two buttons, clear of the list and the entry group.
TEST_F(Pads, TheStepFunctionDialogShowsItsPicture) {
  stepdialog("X, 1, 10, 2", [](CStepFunDlg& s) {
    s.showwindow(qb::kShowNormal);
    auto* picture = qobject_cast<QLabel*>(s.getdlgitem(1214) != nullptr ? s.getdlgitem(1214)->widget() : nullptr);
    // A failed ASSERT leaves only this lambda; stepdialog still presses OK and returns its text.
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->pixmap().size(), QSize(124, 50));
    const QRect at = picture->geometry();
    for (uint32_t other : {1215u, 1218u, 1216u, 1739u}) {
      qb::desk::Window* w = s.getdlgitem(other);
      ASSERT_NE(w, nullptr);
      EXPECT_FALSE(at.intersects(w->widget()->geometry())) << other;
    }
    EXPECT_TRUE(s.widget()->rect().contains(at));
    // The picture is saved only to be looked at; no check reads it.
    const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(out);
    s.widget()->grab().save(QString::fromStdString((out / "stepfunction.png").string()));
  });
}

TEST_F(Pads, TheStepFunctionIsATableOfRanges) {
  EXPECT_EQ(stepdialog("X, 1, 10, 2",
                       [](CStepFunDlg& s) {
                         // One limit makes two rows: the value is 1 below 10, and 2 from 10 on.
                         ASSERT_EQ(s.Rows().size(), 2u);
                         EXPECT_EQ(s.Rows()[0].condition, "if X < 10");
                         EXPECT_EQ(s.Rows()[0].value, "1");
                         EXPECT_EQ(s.Rows()[1].condition, "if X >= 10");
                         EXPECT_EQ(s.Rows()[1].value, "2");
                       }),
            "step(X,1,10,2)");
  EXPECT_EQ(stepdialog("X, 1, 10, 2",
                       [](CStepFunDlg& s) {
                         // The new limit splits the open range at the end: 2 now holds from 10 up
                         // to 20, and 3 from 20 on.
                         add(s, "20", "3");
                         ASSERT_EQ(s.Rows().size(), 3u);
                         EXPECT_EQ(s.Rows()[1].condition, "if 10 <= X < 20");
                       }),
            "step(X,1,10,2,20,3)");
  // A limit below all others: its value holds below it, before the rest.
  EXPECT_EQ(stepdialog("X, 1, 10, 2", [](CStepFunDlg& s) { add(s, "5", "0"); }), "step(X,0,5,1,10,2)");
  // A limit that is there already changes nothing, unless a row is edited.
  EXPECT_EQ(stepdialog("X, 1, 10, 2", [](CStepFunDlg& s) { add(s, "10", "7"); }), "step(X,1,10,2)");
  EXPECT_EQ(stepdialog("X, 1, 10, 2",
                       [](CStepFunDlg& s) {
                         // Row 1 starts at limit 10 with value 2. While a row is being edited
                         // Update replaces it, so the limit 10 that is already there is no longer
                         // refused.
                         s.SelectRow(1);
                         EXPECT_TRUE(s.IsEditing());
                         EXPECT_EQ(s.getdlgitemtext(1216), "10");
                         EXPECT_EQ(s.getdlgitemtext(1219), "2");
                         s.setdlgitemtext(1219, "4");
                         s.Update();
                       }),
            "step(X,1,10,4)");
  // The first of two rows edited: its value still holds below the limit.
  EXPECT_EQ(stepdialog("X, 1, 10, 2",
                       [](CStepFunDlg& s) {
                         s.SelectRow(0);
                         s.setdlgitemtext(1219, "5");
                         s.Update();
                       }),
            "step(X,5,10,2)");
  // A variable alone: no rows; the first value becomes the row "最初".
  EXPECT_EQ(stepdialog("X,",
                       [](CStepFunDlg& s) {
                         EXPECT_TRUE(s.Rows().empty());
                         // An empty limit is taken only because there are no rows yet and the
                         // first value needs none; in a table with rows it is refused with a
                         // message.
                         add(s, "", "1");
                         ASSERT_EQ(s.Rows().size(), 1u);
                         EXPECT_EQ(s.Rows()[0].condition, "最初");
                         add(s, "10", "2");
                       }),
            "step(X,1,10,2)");
  // Without even a variable there is no call to build, and OK gives back an empty text.
  EXPECT_EQ(stepdialog("", [](CStepFunDlg&) {}), "");
}

// The table the user sees: two headed columns, one line per range; a
// click on a line edits it, and a second click on it edits it again.
TEST_F(Pads, TheStepTableShowsRangesUnderTheirHeadings) {
  EXPECT_EQ(stepdialog("X, 1, 10, 2",
                       [](CStepFunDlg& s) {
                         auto* t = qobject_cast<QTreeWidget*>(s.getdlgitem(1215)->widget());
                         ASSERT_NE(t, nullptr);
                         ASSERT_EQ(t->columnCount(), 2);
                         EXPECT_EQ(t->headerItem()->text(0).toStdString(), "限制");
                         EXPECT_EQ(t->headerItem()->text(1).toStdString(), "数值");
                         ASSERT_EQ(t->topLevelItemCount(), 2);
                         EXPECT_EQ(t->topLevelItem(1)->text(0).toStdString(), "if X >= 10");
                         EXPECT_EQ(t->topLevelItem(1)->text(1).toStdString(), "2");
                         for (int click = 0; click < 2; ++click) {
                           s.CancelEntry();
                           // The entry is cancelled and the value field emptied in both rounds, so
                           // the "2" found below can only come from this click.
                           s.setdlgitemtext(1219, "");
                           // Emitting the signal runs the dialog's handler directly, with no need
                           // for mouse positions.
                           Q_EMIT t->itemClicked(t->topLevelItem(1), 0);
                           EXPECT_TRUE(s.IsEditing()) << click;
                           EXPECT_EQ(s.getdlgitemtext(1219), "2") << click;
                           // The clicked line must not stay selected; the table keeps no selection
                           // that the second click would have to change.
                           EXPECT_TRUE(t->selectedItems().isEmpty()) << click;
                         }
                         s.setdlgitemtext(1219, "4");
                         s.Update();
                         // The line is fetched from the table again after Update, not kept from
                         // before, as the table may have been filled with new items.
                         EXPECT_EQ(t->topLevelItem(1)->text(1).toStdString(), "4");
                       }),
            "step(X,1,10,4)");
}

TEST_F(Pads, BadStepEntriesAreRefusedWithTheirMessages) {
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.text);
    return qb::kAnswerOk;
  });
  // Each step is refused for its own reason, in the order of the messages below: no limit, no
  // value, a limit that does not evaluate, a value that does not evaluate, and a delete with no
  // row chosen. The unchanged result shows that none of them left a trace in the table.
  EXPECT_EQ(stepdialog("X, 1, 10, 2",
                       [](CStepFunDlg& s) {
                         add(s, "", "3");
                         add(s, "20", "");
                         add(s, "NOSUCH", "3");
                         add(s, "20", "2*");
                         s.DeleteLimit();
                       }),
            "step(X,1,10,2)");
  // The count is asserted first, since the five lines below index the vector.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0], "请为新步长导入一个限度");
  EXPECT_EQ(boxes[1], "请为新的步长输入数值");
  EXPECT_EQ(boxes[2], "限制 - 公式不能求值");
  EXPECT_EQ(boxes[3], "数值 - 公式不能求值");
  EXPECT_EQ(boxes[4], "请首先选择限制值");
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
}

}  // namespace

namespace {

// The pads as a user meets them, written out for a look: one line per
// probe with the entry's text, the keypad edit's text and the value shown.
TEST_F(Pads, Showcase) {
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  std::ofstream probes(out / "pads.txt");
  // Reads the keypad as it stands at the call, so it has to follow the keys of its probe. The
  // entry's text is passed in because each prompt lives only inside its own block.
  auto note = [&](const std::string& name, const std::string& entry) {
    probes << name << '\t' << entry << '\t' << keypadtext() << '\t' << keypad->ValueText() << '\n';
  };
  keypad->SetTargets(&view, nullptr, nullptr, 0);
  pads->ShowPadsAtCursor();
  keypad->PressKey(26077);
  EXPECT_EQ(keypadtext(), "1/");
  note("slash", "");
  {
    // At the end of the block the prompt's destructor resets the pads, so the next probe starts
    // without this one's target.
    Prompt p(0);
    bind(p);
    keypad->PressKey(26069);
    keypad->PressKey(26082);
    EXPECT_EQ(keypad->ValueText(), "1.50");
    note("fraction", p.edit.text());
  }
  {
    Prompt p(0);
    bind(p);
    varpad->ClickLine(line("L"));
    keypad->PressKey(26082);
    EXPECT_EQ(p.edit.text(), "L/2");
    note("varpad", p.edit.text());
  }
  {
    Prompt p(1);
    bind(p);
    keypad->PressKey(26089);
    keypad->PressKey(26075);
    keypad->PressKey(26085);
    EXPECT_EQ(p.edit.text(), "90+45");
    note("angle", p.edit.text());
  }
  {
    Prompt p(0);
    p.edit.settext("NOSUCH");
    bind(p);
    EXPECT_EQ(keypad->ValueText(), "ERR");
    note("unknown", p.edit.text());
  }
  {
    Prompt p(0);
    bind(p);
    EXPECT_EQ(keypad->ValueText(), "0.0");
    note("empty", p.edit.text());
  }
  pads->HidePads();
  const std::string step = stepdialog("X, 1, 10, 2", [](CStepFunDlg& s) { add(s, "20", "3"); });
  EXPECT_EQ(step, "step(X,1,10,2,20,3)");
  // The temporary stream is destroyed at the end of the statement, which writes and closes the
  // file.
  std::ofstream(out / "stepfun.txt") << step << '\n';
}

}  // namespace

namespace {

// A sorted list shows each line's own tip, whatever order the lines were
// added in.
struct TipList : CVariableListBox {
  // Reaches the list's own addline from a test; the width it is handed is dropped, as these tests
  // need only text and tip.
  void add(const std::string& line, const std::string& tip) {
    int width = 0;
    addline(line, tip, width);
  }
};

TEST_F(Pads, ASortedListKeepsEachTipWithItsLine) {
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    TipList list;
    // The test's list takes over control 2114 of the modal keypad. The content is cleared next so
    // that the indices below count only the lines added here.
    list.subclassdlgitem(2114, &d);
    list.resetcontent();
    list.add("ZED  =  1", "the last");
    list.add("ABC  =  2", "the first");
    EXPECT_EQ(list.gettext(0), "ABC  =  2");
    // The tips were added in the opposite order, so a tip stored by order of adding would give
    // "the last" here. An index past the end gives an empty tip.
    EXPECT_EQ(list.GetTipText(0), "the first");
    EXPECT_EQ(list.GetTipText(1), "the last");
    EXPECT_EQ(list.GetTipText(2), "");
    return qb::kAnswerCancel;
  });
  CModalKeypadDlg keypad(&view, 0, "", 0, nullptr);
  keypad.DoModal();
}

// A list scrolled down shows the tip of the line under the mouse, not of
// the line that far from the top of the whole list.
TEST_F(Pads, TipsFollowTheScrolledList) {
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    TipList list;
    list.subclassdlgitem(2114, &d);
    list.resetcontent();
    for (int i = 0; i < 40; ++i) {
      char line[32], tip[32];
      // Two digits make the sorted order the order of the numbers, V02 before V10, so line i also
      // has tip i.
      std::snprintf(line, sizeof line, "V%02d  =  %d", i, i);
      std::snprintf(tip, sizeof tip, "tip %02d", i);
      list.add(line, tip);
    }
    auto* l = qobject_cast<QListWidget*>(list.widget());
    EXPECT_NE(l, nullptr);
    // The hook returns a value, so ASSERT_NE, which leaves with a plain return, cannot be used in
    // it.
    if (l == nullptr) return qb::kAnswerCancel;
    d.showwindow(qb::kShowNormal);
    const QRect first = l->visualItemRect(l->item(0));
    // TipAt takes a height in the list widget, while item rectangles are in its viewport; mapTo
    // adds the offset between the two, such as a frame.
    const int y = l->viewport()->mapTo(l, first.center()).y();
    EXPECT_EQ(list.TipAt(y), "tip 00");
    l->scrollToItem(l->item(39), QAbstractItemView::PositionAtBottom);
    // The same spot is asked for again after scrolling. The row Qt finds there gives the expected
    // tip, so the test does not depend on the list's height; a row above 0 proves that it did
    // scroll.
    const QModelIndex top = l->indexAt(QPoint(2, first.center().y()));
    EXPECT_TRUE(top.isValid());
    EXPECT_GT(top.row(), 0);
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "tip %02d", top.row());
    EXPECT_EQ(list.TipAt(y), wanted);
    EXPECT_EQ(list.TipAt(10000), "tip 39") << "below the last line: the last line's tip";
    return qb::kAnswerCancel;
  });
  CModalKeypadDlg keypad(&view, 0, "", 0, nullptr);
  keypad.DoModal();
}

// A right click at the start of a step call edits it in its dialog.
TEST_F(Pads, ARightClickOnAStepCallEditsIt) {
  Prompt p(0);
  bind(p);
  CGuiEditExp& edit = keypad->KeypadEdit();
  edit.settext("2*step(X,1,10,2)");
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& s = static_cast<CStepFunDlg&>(d);
    EXPECT_EQ(s.Values().size(), 2u);
    s.NewLimit();
    s.setdlgitemtext(1216, "20");
    s.setdlgitemtext(1219, "3");
    s.Update();
    s.onok();
    return qb::kAnswerOk;
  });
  // Position 3 lies inside the word, which starts at 2. Only the call is replaced: the "2*" before
  // it stays.
  edit.EditStepCallAt(3);
  EXPECT_EQ(edit.text(), "2*step(X,1,10,2,20,3)");
  EXPECT_EQ(p.edit.text(), "2*step(X,1,10,2,20,3)") << "the prompt follows";
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.caption + "|" + c.text);
    return qb::kAnswerOk;
  });
  edit.settext("step X");
  // The position is again inside the word, but no "(" follows it, so a message comes and the text
  // is left alone.
  edit.EditStepCallAt(1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "步长功能|在单词\"步长\"后缺少\"(\"");
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
  // The button's release opens the dialog, not its press; the edit has the
  // focus back after a cancel.
  edit.settext("step(X,1)");
  // The focus is moved to the prompt first, so that finding it in the keypad edit afterwards shows
  // that the right click brought it there.
  p.edit.setfocus();
  EXPECT_FALSE(edit.HasPadFocus());
  int runs = 0;
  // This hook counts the openings and cancels each one, so the text must come out unchanged.
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++runs;
    return qb::kAnswerCancel;
  });
  QTest::mousePress(edit.widget(), Qt::RightButton, {}, QPoint(3, edit.widget()->height() / 2));
  EXPECT_EQ(runs, 0);
  QTest::mouseRelease(edit.widget(), Qt::RightButton, {}, QPoint(3, edit.widget()->height() / 2));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(edit.text(), "step(X,1)");
  EXPECT_TRUE(edit.HasPadFocus());
  // The character under the click counts, up to its right edge: the last
  // letter of the word still opens the call.
  const QFontMetrics metrics(edit.widget()->font());
  // The widths of the four letters less one pixel give the last column of the "p", the furthest
  // point that must still count as the word.
  const int intop = metrics.horizontalAdvance("s") + metrics.horizontalAdvance("t") + metrics.horizontalAdvance("e") +
                    metrics.horizontalAdvance("p") - 1;
  QTest::mouseClick(edit.widget(), Qt::RightButton, {}, QPoint(intop, edit.widget()->height() / 2));
  EXPECT_EQ(runs, 2);
  qb::desk::setmodalhook(nullptr);
}

}  // namespace

namespace {

// Near the screen's corner the keypad goes above the pointer and left
// enough for the variable pad; the pad stands at its right, top aligned.
TEST_F(Pads, PadsArePlacedOnTheScreenSideBySide) {
  pads->ShowPadsAtCursor();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const qb::winrect k0 = keypad->windowrect();
  const qb::winrect v0 = varpad->windowrect();
  // Ten pixels from both far edges there is room neither below nor to the right, so the keypad has
  // to go up and to the left.
  PlacePadsAt(keypad, {screen.width() - 10, screen.height() - 10});
  const qb::winrect k = keypad->windowrect();
  const qb::winrect v = varpad->windowrect();
  // Placing only moves the pads; the sizes are compared with those taken before.
  EXPECT_EQ(k.right - k.left, k0.right - k0.left);
  EXPECT_EQ(v.bottom - v.top, v0.bottom - v0.top);
  // Above the pointer the keypad's lower edge keeps 30 pixels away from it. With room below, its
  // upper edge does the same, so a pointer at (100, 100) gives a top of 130 and a left of 100.
  EXPECT_EQ(k.top, screen.height() - 10 - (k.bottom - k.top) - 30);
  EXPECT_LE(v.right, screen.width());
  EXPECT_EQ(v.left, k.right);
  EXPECT_EQ(v.top, k.top);
  PlacePadsAt(keypad, {100, 100});
  EXPECT_EQ(keypad->windowrect().top, 130);
  EXPECT_EQ(keypad->windowrect().left, 100);
}

}  // namespace

namespace {

// A text variable takes "=..." as an expression, anything else as typed.
TEST_F(Pads, TextVariablesTakeAnExpressionAfterAnEqualsSign) {
  ASSERT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), "SET T$ = 'old'"));
  TipList list;
  std::string typed;
  int failed = 0;
  // The hook is entered twice, one call inside the other: first for the modal keypad, then,
  // through EditLineValue, for the value dialog. The template id 311 tells them apart.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    if (d.templateid() == 311) {
      d.setdlgitemtext(1733, typed);
      d.onok();
      return qb::kAnswerOk;
    }
    list.subclassdlgitem(2114, &d);
    list.SetContext(&view);
    list.resetcontent();
    list.add("T$  =  old", "");
    list.setcursel(0);
    // The "=" marks the rest as an expression. The expected text is the same expression evaluated
    // directly, so the test need not know how NUMTEXT writes its number.
    typed = "= NUMTEXT(L,1,1,0)";
    list.EditLineValue(&d);
    EXPECT_EQ(EvalText(view.GetZDoc(), view.GetZView(), "T$", &failed),
              EvalText(view.GetZDoc(), view.GetZView(), "NUMTEXT(L,1,1,0)", &failed));
    EXPECT_EQ(failed, 0);
    list.resetcontent();
    list.add("T$  =  x", "");
    list.setcursel(0);
    typed = "plain words";
    list.EditLineValue(&d);
    EXPECT_EQ(EvalText(view.GetZDoc(), view.GetZView(), "T$", &failed), "plain words");
    return qb::kAnswerCancel;
  });
  CModalKeypadDlg keypad(&view, 0, "", 0, nullptr);
  keypad.DoModal();
}

}  // namespace

namespace {

// Kept outside the test because the window hook is a plain function and cannot capture a local;
// the test clears it before use.
std::vector<uintptr_t> padnotices;

// Notes the sender's id from each change notice and hands every message on to the window's own
// procedure; without that the keypad would stop reacting while it is hooked.
intptr_t countpadnotices(qb::windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgPadEditChanged) padnotices.push_back(wparam);
  return qb::desk::callownwindowproc(window, message, wparam, lparam);
}

// Each typed character reaches the prompt at once and tells the keypad;
// Enter and Esc are the keypad's own keys and go nowhere.
TEST_F(Pads, EveryTypedCharacterIsMirroredAndTold) {
  Prompt p(0);
  bind(p);
  CGuiEditExp& edit = keypad->KeypadEdit();
  edit.settext("");
  p.edit.settext("");
  padnotices.clear();
  // The hook goes in only after both texts are set, so the notices counted come from the two keys
  // alone. The former hook is kept to be put back at the end.
  const qb::desk::windowhook before = qb::desk::setwindowhook(keypad->handle(), countpadnotices);
  edit.setfocus();
  QTest::keyClick(edit.widget(), Qt::Key_4);
  EXPECT_EQ(p.edit.text(), "4");
  QTest::keyClick(edit.widget(), Qt::Key_2);
  EXPECT_EQ(p.edit.text(), "42");
  // There is one notice for each character, both with the same id, and none is saved up until
  // later.
  EXPECT_EQ(padnotices, (std::vector<uintptr_t>{2378, 2378}));
  p.edit.settext("kept");
  // 13 and 27 are the character codes of Enter and Esc. The prompt was set to "kept", different
  // from the keypad edit, so an unwanted copy would show up as "42".
  edit.sendmessage(qb::kMsgChar, 13, 0);
  edit.sendmessage(qb::kMsgChar, 27, 0);
  EXPECT_EQ(edit.text(), "42");
  EXPECT_EQ(p.edit.text(), "kept");
  EXPECT_EQ(padnotices.size(), 2u);
  qb::desk::setwindowhook(keypad->handle(), before);
}

}  // namespace
