// Value fields with their buttons: the layout of the button window, the
// text requests it answers in the edit's place, and what typing, Enter,
// Esc and leaving a field commit and report.
#include "ui/controls/valueedit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <vector>

#include "app/kmapp.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/docview.h"
#include "platform/qt/hooks.h"
#include "ui/param/modalkeypad.h"

namespace {

using qb::desk::Window;

// A parent that notes what its fields tell it.
class Owner : public Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
  // Both reports are answered here and do not reach the base class, so reply is the whole of the
  // owner's answer. The low word of wparam is the field's id.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == WM_VALUEEDIT_CHANGED || message == WM_KEYPAD_TEXTCHANGED) {
      told.push_back({message, qb::loword(wparam), lparam});
      return reply;
    }
    return Window::windowproc(message, wparam, lparam);
  }
  struct note {
    uint32_t message;
    uint32_t id;
    intptr_t lparam;
  };
  std::vector<note> told;
  intptr_t reply = 0;
};

// Gives a window's place in the client coordinates of its parent, so w needs one. For an edit or
// button held by a button window the result is relative to that window, not to the owner: in a row
// that starts at 10, what ends at 110 in the owner reads as 100.
qb::winrect placeof(const Window& w) {
  const qb::winrect r = w.windowrect();
  const qb::winpoint tl = w.parent()->screentoclient({r.left, r.top});
  return {tl.x, tl.y, tl.x + r.right - r.left, tl.y + r.bottom - r.top};
}

constexpr uint32_t kEditStyle = qb::kStyleChild | qb::kStyleVisible;

// Real key events mark the field as changed by themselves. Tests that use settext instead call
// SetDirty(1) before Commit.
void type(CDispKeypadEdit& e, const char* text) {
  e.setfocus();
  QTest::keyClicks(e.widget(), text);
}

void enter(CDispKeypadEdit& e) { QTest::keyClick(e.widget(), Qt::Key_Return); }

// Collects message boxes while it lives. Afterwards the hook is not removed but swapped for one
// that fails the test on a box, and that one stays in force until another is set, even for later
// tests in the same program.
struct Boxes {
  Boxes() {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      seen.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  ~Boxes() {
    // This lambda captures nothing, so it may stay installed when the object is gone; the one from
    // the constructor holds this and may not.
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
  std::vector<std::string> seen;
};

TEST(KeypadEdit, ASiblingButtonWindowTakesTheEditsRightEnd) {
  Owner owner;
  Window taken1, taken2;
  for (auto [w, id] : {std::pair{&taken1, 2783u}, std::pair{&taken2, 2784u}}) {
    qb::desk::createparams p;
    p.style = qb::kStyleChild;
    p.parent = &owner;
    p.id = id;
    ASSERT_TRUE(w->create(p));
  }
  CValueEdit edit;
  // After the id come the keypad mode and the kind of field. Mode 1 puts the button window beside
  // the edit, mode 0 puts it around the edit. Of the kinds used here, 3 has the sign toggle, 4 is
  // text and 9 holds whole numbers.
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 0, true));
  CButtonWnd* buttons = edit.GetButtonWnd();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->dlgctrlid(), 2785u);
  EXPECT_EQ(placeof(edit).right, 90);
  const qb::winrect b = placeof(*buttons);
  EXPECT_EQ(b.left, 90);
  EXPECT_EQ(b.right, 110);
  EXPECT_EQ(b.bottom - b.top, 20);
  EXPECT_EQ(buttons->KeypadButton().dlgctrlid(), 2081u);
  EXPECT_EQ(buttons->KeypadButton().ToolTipText(), "显示小键盘");
  EXPECT_EQ(edit.GetNotifyParent(), &owner);

  CValueEdit toggled;
  ASSERT_TRUE(toggled.Create(kEditStyle, {10, 40, 110, 60}, &owner, 101, 1, 3, true));
  CToolTipBitmapButton& direction = toggled.GetButtonWnd()->KeypadButton();
  EXPECT_EQ(direction.dlgctrlid(), 2254u);
  EXPECT_EQ(direction.ToolTipText(), "在角度或偏移之间切换");
  for (int click = 0; click < 2; ++click) {
    // The command goes to the button window with the button's id, the way a press reports itself.
    // Two presses bring the state to 1 and back to 0.
    toggled.GetButtonWnd()->sendmessage(qb::kMsgCommand, 2254, 0);
    EXPECT_EQ(toggled.GetToggleState(), click == 0 ? 1 : 0);
  }
  EXPECT_EQ(direction.UpImage(), 389u);
  EXPECT_EQ(direction.DownImage(), 390u);

  // Hidden with its buttons; a text field carries none.
  edit.ShowWindow(qb::kShowHide);
  EXPECT_FALSE(buttons->isvisible());
  EXPECT_FALSE(edit.isvisible());
  CValueEdit text;
  ASSERT_TRUE(text.Create(kEditStyle, {10, 70, 110, 90}, &owner, 102, 1, 4, true));
  EXPECT_EQ(text.GetButtonWnd(), nullptr);
  EXPECT_TRUE(text.IsTextMode());
}

TEST(KeypadEdit, AroundTheEditTheButtonWindowAnswersForItsText) {
  Owner owner;
  CValueEdit edit;
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 0, 0, true));
  CButtonWnd* buttons = edit.GetButtonWnd();
  ASSERT_NE(buttons, nullptr);
  // Around the edit, the button window carries the field's id 100, so whoever asks control 100 for
  // its text gets this window. It has to answer from the edit inside it.
  EXPECT_EQ(buttons->dlgctrlid(), 100u);
  EXPECT_EQ(edit.parent(), buttons);
  EXPECT_EQ(placeof(edit).right, 80);
  edit.settext("123456");
  char buffer[5];
  // Five bytes hold four characters and the closing zero, and the answer counts the four copied.
  // The length request still gives the full 6.
  EXPECT_EQ(buttons->sendmessage(qb::kMsgGetText, sizeof buffer, reinterpret_cast<intptr_t>(buffer)), 4);
  EXPECT_STREQ(buffer, "1234");
  EXPECT_EQ(buttons->sendmessage(qb::kMsgGetTextLength), 6);
  buttons->settext("78");
  EXPECT_EQ(edit.text(), "78");
  // Hiding in this mode hides the window that holds the edit.
  edit.ShowWindow(qb::kShowHide);
  EXPECT_FALSE(buttons->isvisible());
}

TEST(KeypadEdit, TheDropArrowNarrowsTheEditAndKeepsTheRowsRightEdge) {
  Owner owner;
  CValueEdit edit;
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 0, true));
  ASSERT_TRUE(edit.AttachDropButton(&owner));
  CButtonWnd* buttons = edit.GetButtonWnd();
  const int b = buttons->GetDropButtonWidth();
  EXPECT_EQ(b, 20);
  // The button window grows to the left by the arrow's 20: it now covers 70 to 110, and the edit's
  // right end moves from 90 to 70.
  EXPECT_EQ(placeof(edit).right, 90 - b);
  const qb::winrect row = placeof(*buttons);
  EXPECT_EQ(row.left, 90 - b);
  EXPECT_EQ(row.right, 110);
  // Inside the window: the arrow first, the keypad button after it.
  EXPECT_EQ(placeof(buttons->DropButton()).left, 0);
  EXPECT_EQ(placeof(buttons->KeypadButton()).left, b);
}

// With the edit inside the button window (keypad mode 0) the row stays
// where the template put it, covering nothing beside it.
TEST(KeypadEdit, TheDropArrowOfAnEditInsideItsButtonWindowKeepsTheRowInPlace) {
  Owner owner;
  CValueEdit edit;
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 0, 0, true));
  ASSERT_TRUE(edit.AttachDropButton(&owner));
  CButtonWnd* buttons = edit.GetButtonWnd();
  const int b = buttons->GetDropButtonWidth();
  // The row stays 10 to 110 and is divided inside: edit 0 to 60, arrow 60 to 80, keypad button 80
  // to 100.
  const qb::winrect row = placeof(*buttons);
  EXPECT_EQ(row.left, 10);
  EXPECT_EQ(row.right, 110);
  EXPECT_EQ(placeof(edit).left, 0);
  EXPECT_EQ(placeof(edit).right, 100 - 2 * b);
  EXPECT_EQ(placeof(buttons->DropButton()).left, 100 - 2 * b);
  EXPECT_EQ(placeof(buttons->KeypadButton()).left, 100 - b);
}

TEST(KeypadEdit, TheKeypadTipShowsTheMenuShortcutInKeypadModeZeroOnly) {
  CKMApp app;
  qb::desk::FrameWindow frame;
  qb::desk::createparams p;
  p.style = qb::kStyleOverlapped;
  p.rect = {0, 0, 300, 200};
  ASSERT_TRUE(frame.create(p));
  qb::menuitem popup;
  popup.kind = qb::menuitemkind::popup;
  popup.text = "View";
  qb::menuitem pad;
  pad.text = "Keypad\tF9";
  pad.id = 26061;
  popup.items.push_back(pad);
  frame.setmenu(qb::menubar{{popup}});
  app.setmainwindow(&frame);
  Owner owner;
  CValueEdit inside, beside;
  ASSERT_TRUE(inside.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 0, 0, true));
  ASSERT_TRUE(beside.Create(kEditStyle, {10, 40, 110, 60}, &owner, 101, 1, 0, true));
  EXPECT_EQ(inside.GetButtonWnd()->KeypadButton().ToolTipText(), "显示小键盘 (F9)");
  EXPECT_EQ(beside.GetButtonWnd()->KeypadButton().ToolTipText(), "显示小键盘");
  // app was made before frame and so outlives it; clearing the pointer keeps the app from holding
  // a window that is gone.
  app.setmainwindow(nullptr);
  frame.destroywindow();
}

TEST(KeypadEdit, TheModalKeypadReportsOnlyAChangedText) {
  CKMApp app;
  Owner owner;
  CValueEdit edit;
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 0, true));
  edit.settext("5");
  std::string typed;
  // Stands in for running the dialog: it sets the keypad's text, presses OK and answers. typed is
  // captured by reference and read at each call, so the first run leaves the text alone and the
  // second enters 2+3.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& keypad = static_cast<CModalKeypadDlg&>(d);
    if (!typed.empty()) keypad.Edit().settext(typed);
    keypad.onok();
    return qb::kAnswerOk;
  });
  // OK on the same text: nothing sent, nothing changed.
  EXPECT_TRUE(edit.OnKeypadButton());
  EXPECT_TRUE(owner.told.empty());
  EXPECT_EQ(edit.text(), "5");
  typed = "2+3";
  EXPECT_TRUE(edit.OnKeypadButton());
  qb::desk::setmodalhook(nullptr);
  // The new text is committed (its value told) and the change reported.
  ASSERT_EQ(owner.told.size(), 2u);
  EXPECT_EQ(owner.told[0].message, WM_VALUEEDIT_CHANGED);
  EXPECT_EQ(owner.told[0].lparam, 5);
  EXPECT_EQ(owner.told[1].message, 1134u);
  EXPECT_EQ(owner.told[1].id, 100u);
  EXPECT_EQ(owner.told[1].lparam, 0);
}

// Without a view the modal keypad works in the edit's design: its value
// display evaluates there.
TEST(KeypadEdit, TheModalKeypadTakesTheEditsDesignWithoutAView) {
  CKMApp app;
  Owner owner;
  CValueEdit edit;
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 0, true));
  edit.settext("2+3");
  std::string shown;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    shown = static_cast<CModalKeypadDlg&>(d).ValueText();
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(edit.OnKeypadButton());
  EXPECT_EQ(shown, "") << "neither view nor design: nothing to evaluate in";
  ASSERT_NE(app.GetCoreDoc(), nullptr);
  edit.SetCoreDoc(app.GetCoreDoc());
  EXPECT_TRUE(edit.OnKeypadButton());
  qb::desk::setmodalhook(nullptr);
  EXPECT_NE(shown, "");
  EXPECT_NE(shown, "ERR");
  // rfind from position 0 tests for a beginning: 2+3 must show as 5, whatever decimals or unit
  // follow.
  EXPECT_EQ(shown.rfind("5", 0), 0u) << shown;
}

TEST(ValueEdit, EnterCommitsTheEvaluatedValueInTheCurrentUnits) {
  CKMApp app;
  Owner owner;
  CValueEdit edit;
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 0, false));
  type(edit, "2*3");
  EXPECT_EQ(edit.GetDirty(), 1);
  enter(edit);
  EXPECT_FLOAT_EQ(edit.StoredValue(), 6.0f);
  EXPECT_EQ(edit.text(), "6.00");
  ASSERT_FALSE(owner.told.empty());
  EXPECT_EQ(owner.told.back().message, WM_VALUEEDIT_CHANGED);
  EXPECT_EQ(owner.told.back().lparam, 6);
  struct Case {
    const char* text;
    intptr_t told;
  };
  // The owner gets the value cut towards zero. Rounding would give 3 and -3, and rounding down
  // would give -3 for the second.
  for (const Case& c : {Case{"2.7", 2}, Case{"-2.7", -2}}) {
    edit.settext(c.text);
    edit.SetDirty(1);
    EXPECT_TRUE(edit.Commit());
    EXPECT_EQ(owner.told.back().lparam, c.told) << c.text;
  }
  // The owner may refuse; the value stays.
  owner.reply = 2;
  edit.settext("4");
  edit.SetDirty(1);
  EXPECT_FALSE(edit.Commit());
  EXPECT_FLOAT_EQ(edit.StoredValue(), 4.0f);
  owner.reply = 0;

  // Esc after typing brings the stored value back.
  type(edit, "99");
  QTest::keyClick(edit.widget(), Qt::Key_Escape);
  EXPECT_EQ(edit.GetDirty(), 0);
  EXPECT_EQ(edit.text(), "4.00");

  // A hidden field never commits.
  edit.settext("7");
  edit.SetDirty(1);
  edit.showwindow(qb::kShowHide);
  const size_t before = owner.told.size();
  // Success here means nothing was refused, not that the text was taken: the change mark is still
  // set.
  EXPECT_TRUE(edit.Commit());
  EXPECT_EQ(edit.GetDirty(), 1);
  EXPECT_EQ(owner.told.size(), before);
}

TEST(ValueEdit, IntegersEmptiesTogglesAndExpressions) {
  CKMApp app;
  Owner owner;
  CValueEdit whole;
  ASSERT_TRUE(whole.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 9, false));
  // Kind 9 rounds to whole numbers, and a half goes up: 2.5 gives 3, where rounding to even would
  // give 2.
  for (auto [text, value] : {std::pair{"2.5", 3.0f}, std::pair{"2.4", 2.0f}}) {
    whole.settext(text);
    whole.SetDirty(1);
    whole.Commit();
    EXPECT_FLOAT_EQ(whole.StoredValue(), value) << text;
  }
  // An empty text then counts as 0 but is not rewritten as a number, so the field goes on looking
  // empty.
  whole.SetEmptyIsZero(true);
  whole.settext("");
  whole.SetDirty(1);
  whole.Commit();
  EXPECT_FLOAT_EQ(whole.StoredValue(), 0.0f);
  EXPECT_EQ(whole.text(), "");
  EXPECT_EQ(whole.LastGoodText(), "");

  CValueEdit toggle;
  ASSERT_TRUE(toggle.Create(kEditStyle, {10, 40, 110, 60}, &owner, 101, 1, 3, true));
  // In a toggle field the stored value is a size without sign, and state 1 stands for minus.
  // GetText and GetValue join the two: 5 with state 1 reads -(5.00). SetValue(-3) is split the
  // other way, into 3 and state 1.
  toggle.SetValue(5.0f);
  toggle.SetToggleState(1);
  EXPECT_EQ(toggle.GetText(nullptr), "-(5.00)");
  toggle.SetText("-7");
  EXPECT_FLOAT_EQ(toggle.StoredValue(), 7.0f);
  EXPECT_EQ(toggle.GetToggleState(), 1);
  Boxes boxes;  // "a" and "b" mean nothing here: only the sign rule matters
  // This minus belongs to a and not to the whole sum, so it cannot be moved to the button; the
  // state falls from 1 back to 0.
  toggle.SetText("-a+b");
  EXPECT_EQ(toggle.GetToggleState(), 0);
  toggle.SetValue(-3.0f);
  EXPECT_FLOAT_EQ(toggle.StoredValue(), 3.0f);
  EXPECT_EQ(toggle.GetToggleState(), 1);
  EXPECT_FLOAT_EQ(toggle.GetValue(nullptr), -3.0f);
  // The owner is told the stored value: the magnitude beside the button.
  toggle.settext("4.5");
  toggle.SetDirty(1);
  toggle.Commit();
  EXPECT_EQ(toggle.GetToggleState(), 1);
  ASSERT_FALSE(owner.told.empty());
  EXPECT_EQ(owner.told.back().lparam, 4);
  // A typed sign does not outweigh the button's; the edit keeps the size.
  toggle.SetToggleState(0);
  toggle.settext("-6");
  toggle.SetDirty(1);
  // Without a Commit, GetValue itself takes up the changed text: the stored value goes from 4.5 to
  // 6. State 0 makes the result positive in spite of the typed -6.
  EXPECT_FLOAT_EQ(toggle.GetValue(nullptr), 6.0f);
  EXPECT_FLOAT_EQ(toggle.StoredValue(), 6.0f);

  CExprEdit expr;
  ASSERT_TRUE(expr.Create(kEditStyle, {10, 70, 110, 90}, &owner, 102, 1, 0, false));
  // Unlike CValueEdit, this one keeps the expression as its text after a commit and stores the
  // result, 2, beside it.
  expr.settext("1+1");
  expr.SetDirty(1);
  expr.Commit();
  EXPECT_EQ(expr.text(), "1+1");
  EXPECT_FLOAT_EQ(expr.StoredValue(), 2.0f);

  // A text field: "=" and blanks alone stay as they are, without a box.
  CValueEdit text;
  ASSERT_TRUE(text.Create(kEditStyle, {10, 100, 110, 120}, &owner, 103, 1, 4, false));
  // The text -a+b may already have raised boxes, so the check compares with the count so far and
  // not with zero.
  const size_t seen = boxes.seen.size();
  text.settext("=   ");
  text.SetDirty(1);
  text.Commit();
  EXPECT_EQ(text.text(), "=   ");
  EXPECT_EQ(boxes.seen.size(), seen);
}

TEST(ValueEdit, BadTextsAreShownOnceAndNeverWithCancelPending) {
  CKMApp app;
  Owner owner;
  CValueEdit edit;
  ASSERT_TRUE(edit.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 0, false));
  edit.SetValue(5.0f);
  Boxes boxes;
  edit.settext("1+");
  edit.SetDirty(1);
  // Commit answers true even for a text it could not evaluate. The failure shows in the box, in
  // the change mark that stays set and in the owner hearing nothing.
  EXPECT_TRUE(edit.Commit());
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], "公式不能求值");
  EXPECT_EQ(edit.GetDirty(), 1);
  EXPECT_EQ(edit.text(), "1+");
  EXPECT_TRUE(owner.told.empty());
  // On the way to Cancel: no box, the last good text back.
  edit.SetCancelPending();
  int error = 0;
  // The failed evaluation gives 0 and sets the error flag. The stored 5 is not what comes back, so
  // a caller has to look at the flag to tell this 0 from a real one.
  EXPECT_FLOAT_EQ(edit.GetValue(&error), 0.0f);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(edit.text(), "5.00");
  // Committed on the way to Cancel: clean again, with the good text.
  edit.settext("1+");
  edit.SetDirty(1);
  edit.SetCancelPending();
  EXPECT_TRUE(edit.Commit());
  EXPECT_EQ(edit.GetDirty(), 0);
  EXPECT_EQ(edit.text(), "5.00");
  EXPECT_EQ(boxes.seen.size(), 1u);
  // One Enter on a bad text: one box. The release of an Enter pressed
  // elsewhere (the box's own) is no second entry.
  boxes.seen.clear();
  type(edit, "*");
  enter(edit);
  EXPECT_EQ(boxes.seen.size(), 1u);
  QTest::keyRelease(edit.widget(), Qt::Key_Return);
  EXPECT_EQ(boxes.seen.size(), 1u);
  EXPECT_TRUE(owner.told.empty());
}

struct Tool : CEditKMTool {
  // Called on Enter and not on leaving the field, which lets the test tell applying a value from
  // merely keeping it.
  void OnValueEntered(float value) override { values.push_back(value); }
  std::vector<float> values;
};

TEST(ToolEdit, LeavingKeepsTheValueEnterAppliesIt) {
  CKMApp app;
  Owner owner;
  CValueEdit other;
  ASSERT_TRUE(other.Create(kEditStyle, {10, 40, 110, 60}, &owner, 101, 1, 0, false));
  CToolKMEdit field;
  Tool tool;
  field.SetTool(&tool);
  ASSERT_TRUE(field.Create(kEditStyle, {10, 10, 110, 30}, &owner, 100, 1, 0, false));
  type(field, "12");
  other.setfocus();
  EXPECT_FLOAT_EQ(field.StoredValue(), 12.0f);
  EXPECT_TRUE(tool.values.empty());
  type(field, "+1");
  enter(field);
  ASSERT_EQ(tool.values.size(), 1u);
  EXPECT_FLOAT_EQ(tool.values[0], 13.0f);
}

}  // namespace

namespace {

// The value combo's list: a key passes the line reached, a click passes
// the line under it, closes the list and reports the value.
TEST(ValueComboList, KeysAndClicksPassTheirLine) {
  Owner owner;
  CValueComboBox combo;
  ASSERT_TRUE(combo.Create(kEditStyle, {10, 10, 90, 30}, &owner, 2437, 1, 0, false));
  ASSERT_TRUE(combo.CreateDropList(&owner));
  CTextDropDownListBox* list = combo.DropList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Owner(), &combo);
  EXPECT_EQ(list->dlgctrlid(), 7269u);
  for (const char* t : {"0.0", "45.0", "90.0"}) ASSERT_TRUE(combo.AddListString(t));
  combo.SizeDropList();
  {
    auto* rows = qobject_cast<QListWidget*>(list->widget());
    ASSERT_NE(rows, nullptr);
    int expected = 0;
    for (int k = 0; k < 3; ++k) expected += rows->sizeHintForRow(k) + 2;
    const qb::winrect r = list->windowrect();
    EXPECT_EQ(r.bottom - r.top, expected) << "as tall as its lines";
  }
  ASSERT_TRUE(combo.OnDropButton());
  EXPECT_TRUE(list->isvisible());
  list->setcursel(1);
  list->sendmessage(qb::kMsgKeyUp, 0x28, 0);
  EXPECT_EQ(combo.text(), "45.00") << "taken as the value edit shows it";
  EXPECT_TRUE(list->isvisible()) << "a key leaves the list open";
  owner.told.clear();
  // A click on the third line.
  auto* widget = qobject_cast<QListWidget*>(list->widget());
  ASSERT_NE(widget, nullptr);
  const QRect third = widget->visualItemRect(widget->item(2));
  const QPoint at = widget->viewport()->mapTo(widget, third.center());
  // The position is packed as mouse messages carry it: x in the low 16 bits, y above them.
  list->sendmessage(qb::kMsgLButtonUp, 0, static_cast<intptr_t>((at.x() & 0xFFFF) | (at.y() << 16)));
  EXPECT_EQ(combo.text(), "90.00");
  EXPECT_FALSE(list->isvisible());
  ASSERT_FALSE(owner.told.empty());
  EXPECT_EQ(owner.told.back().message, WM_VALUEEDIT_CHANGED);
  EXPECT_EQ(owner.told.back().id, 2437u);
  // Losing the focus closes it again.
  ASSERT_TRUE(combo.OnDropButton());
  list->sendmessage(qb::kMsgKillFocus, 0, 0);
  EXPECT_FALSE(list->isvisible());
}

}  // namespace
