// Dialogs from their templates, their controls and keys, and the hooks that
// answer modal dialogs, message boxes, file dialogs and pop-up menus.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "buildpaths.h"
#include "platform/base/resources.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/internal.h"
#include "platform/qt/menus.h"
#include "qt_fixture.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;

std::vector<std::string> notes;

// The design check window's part that these tests need: Fix, the highlight
// switch, the gap size box's confirmation, and OK doing nothing.
class CheckDialog : public Dialog {
 public:
  CheckDialog() : Dialog(12787) {}
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {
        oncmd<&CheckDialog::fix>(7788),
        oncmd<&CheckDialog::highlight>(7781),
        onnotify<&CheckDialog::gapconfirmed>(kNotifyComboSelEndOk, 7283),
    };
    static const MessageMap map{Dialog::classmap(), entries};
    return &map;
  }
  const MessageMap* messagemap() const override { return classmap(); }
  bool oninitdialog() override {
    notes.push_back("init");
    return Dialog::oninitdialog();
  }
  void onok() override { notes.push_back("ok"); }
  void fix() { notes.push_back("fix"); }
  void highlight() { notes.push_back("highlight " + std::to_string(isdlgbuttonchecked(7781))); }
  void gapconfirmed() { notes.push_back("gap " + getdlgitemtext(7283)); }
};

// A combo box that turns Enter into a confirmation to its parent and then
// lets the key go on.
class ComboReturn : public ComboBox {
 public:
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {onkey<&ComboReturn::keydown>(kMsgKeyDown)};
    static const MessageMap map{ComboBox::classmap(), entries};
    return &map;
  }
  const MessageMap* messagemap() const override { return classmap(); }
  void keydown(uint32_t key, uint32_t, uint32_t) {
    if (key == kKeyReturn && parent() != nullptr)
      parent()->postmessage(kMsgCommand, makewparam(static_cast<int>(dlgctrlid()), kNotifyComboSelEndOk),
                            static_cast<intptr_t>(handle()));
    defaultproc();
  }
};

class Dialogs : public DeskTest {
 protected:
  void SetUp() override { notes.clear(); }
};

TEST_F(Dialogs, TheDesignCheckTemplateMakesItsControlsHeadless) {
  CheckDialog d;
  ASSERT_TRUE(d.createmodeless());
  EXPECT_EQ(notes, std::vector<std::string>{"init"});
  EXPECT_EQ(d.text(), "设计检查");
  EXPECT_FALSE(d.isvisible());

  auto* fix = qobject_cast<QPushButton*>(d.getdlgitem(7788)->widget());
  ASSERT_NE(fix, nullptr);
  EXPECT_EQ(fix->text().toStdString(), "修正！");
  auto* check = qobject_cast<QCheckBox*>(d.getdlgitem(7781)->widget());
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text().toStdString(), "高亮显示重线和间隙");
  auto* gap = qobject_cast<QComboBox*>(d.getdlgitem(7283)->widget());
  ASSERT_NE(gap, nullptr);
  EXPECT_TRUE(gap->isEditable());
  EXPECT_NE(dynamic_cast<Static*>(d.getdlgitem(7783)), nullptr);
  EXPECT_EQ(d.getdlgitemtext(7785), "找到重线！");

  // Dialog units: a quarter of the dialog font's average width across, an
  // eighth of its line height down ("MS Shell Dlg" 8 points: 11 pixels).
  dcfont f;
  f.height = -11;
  f.face = "MS Shell Dlg";
  QFontMetrics fm(qfontof(f));
  const int bx = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  const int by = fm.lineSpacing();
  EXPECT_EQ(d.baseunits().width, bx);
  EXPECT_EQ(d.baseunits().height, by);
  auto px = [](int units, int base, int div) { return (units * base + div / 2) / div; };
  const QRect g = fix->geometry();
  EXPECT_EQ(g.x(), px(126, bx, 4));
  EXPECT_EQ(g.y(), px(18, by, 8));
  EXPECT_EQ(g.width(), px(177, bx, 4) - px(126, bx, 4));
  EXPECT_EQ(g.height(), px(32, by, 8) - px(18, by, 8));
  EXPECT_EQ(d.clientrect().width(), px(184, bx, 4));
  EXPECT_EQ(d.clientrect().height(), px(90, by, 8));

  // The picture controls show image resources.
  auto* picture = static_cast<Static*>(d.getdlgitem(7783));
  picture->setimage(12789);
  EXPECT_FALSE(qobject_cast<QLabel*>(picture->widget())->pixmap().isNull());

  d.showwindow(kShow);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.widget()));
  QDir().mkpath(QB_TEST_OUTPUT_DIR);
  d.widget()->grab().save(QB_TEST_OUTPUT_DIR "/dialog-12787.png");
}

TEST_F(Dialogs, EveryTemplateMakesAllItsControls) {
  const std::vector<uint32_t> ids = res::dialogids();
  ASSERT_FALSE(ids.empty());
  for (uint32_t id : ids) {
    Dialog d(id);
    ASSERT_TRUE(d.createmodeless()) << id;
    for (const res::dialogcontrol& c : res::dialog(id)->items()) {
      if (c.id < 0) continue;
      Window* w = d.getdlgitem(static_cast<uint32_t>(c.id));
      ASSERT_NE(w, nullptr) << id << " control " << c.id;
      EXPECT_NE(w->widget(), nullptr) << id << " control " << c.id;
      EXPECT_EQ(w->dlgctrlid(), static_cast<uint32_t>(c.id));
    }
    d.destroywindow();
  }
  Dialog missing(1);
  EXPECT_FALSE(missing.createmodeless());
  EXPECT_EQ(missing.domodal(), -1);
}

TEST_F(Dialogs, DropDownCombosAreOneLineHighWhateverTheirListHeight) {
  // The dimension page gives its size combo the height of its open list.
  Dialog d(261);
  ASSERT_TRUE(d.createmodeless());
  QWidget* size = d.getdlgitem(1250)->widget();
  QWidget* heads = d.getdlgitem(2286)->widget();
  ASSERT_TRUE(size != nullptr && heads != nullptr);
  EXPECT_EQ(size->height(), size->sizeHint().height());
  EXPECT_LT(heads->height(), 40) << "a drop-down list too";
  EXPECT_GT(d.getdlgitem(1251)->widget()->height(), 60) << "other controls keep their height";
  d.destroywindow();
}

TEST_F(Dialogs, ControlsTellTheirParentAndKeysBecomeOkAndCancel) {
  CheckDialog d;
  ASSERT_TRUE(d.createmodeless());
  ComboReturn gap;
  ASSERT_TRUE(gap.subclassdlgitem(7283, &d));
  EXPECT_EQ(d.getdlgitem(7283), &gap);
  d.showwindow(kShow);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.widget()));
  pumpmessages();
  notes.clear();

  QTest::mouseClick(d.getdlgitem(7788)->widget(), Qt::LeftButton);
  QTest::mouseClick(d.getdlgitem(7781)->widget(), Qt::LeftButton);
  EXPECT_EQ(notes, (std::vector<std::string>{"fix", "highlight 1"}));

  // Typing into the gap box and Enter: the confirmation is posted, the key
  // goes on to the dialog, whose OK does nothing.
  notes.clear();
  auto* box = qobject_cast<QComboBox*>(gap.widget());
  box->setFocus();
  QTest::keyClicks(box, "0.504");
  QTest::keyClick(box, Qt::Key_Return);
  pumpmessages();
  EXPECT_EQ(notes, (std::vector<std::string>{"ok", "gap 0.504"}));
  EXPECT_TRUE(d.isvisible());

  // Esc cancels: the default Cancel hides a modeless dialog.
  QTest::keyClick(box, Qt::Key_Escape);
  pumpmessages();
  EXPECT_TRUE(d.ended());
  EXPECT_EQ(d.result(), kAnswerCancel);
  EXPECT_FALSE(d.isvisible());
}

// Two automatic radio buttons of one group (the print set-up's orientation):
// when the click is told, the clicked one alone is checked.
TEST_F(Dialogs, AnAutomaticRadioButtonTellsItsClickWithTheGroupAlreadyChanged) {
  class Orientation : public Dialog {
   public:
    Orientation() : Dialog(1539) {}
    intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
      if (message == kMsgCommand && loword(wparam) == 1057)
        notes.push_back("landscape " + std::to_string(isdlgbuttonchecked(1057)) + " portrait " +
                        std::to_string(isdlgbuttonchecked(1056)));
      return Dialog::windowproc(message, wparam, lparam);
    }
  } d;
  ASSERT_TRUE(d.createmodeless());
  d.checkdlgbutton(1056, 1);
  d.showwindow(kShow);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.widget()));
  notes.clear();
  QTest::mouseClick(d.getdlgitem(1057)->widget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(notes, (std::vector<std::string>{"landscape 1 portrait 0"}));
}

TEST_F(Dialogs, ChildTemplatesLieInsideTheirParentAndLeaveItsKeysToIt) {
  CheckDialog outer;
  ASSERT_TRUE(outer.createmodeless());
  outer.showwindow(kShow);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(outer.widget()));
  outer.widget()->move(300, 200);
  pumpmessages();

  // A child template made inside a window: a part of its client area, at
  // the place given in client coordinates, shown with it.
  Dialog page(102);
  ASSERT_TRUE(page.createmodeless(&outer));
  EXPECT_FALSE(page.widget()->isWindow());
  EXPECT_EQ(page.widget()->parentWidget(), outer.widget());
  page.movewindow(20, 30, 200, 100);
  page.showwindow(kShow);
  pumpmessages();
  EXPECT_TRUE(page.widget()->isVisible());
  const winpoint corner = outer.clienttoscreen({20, 30});
  const winrect r = page.windowrect();
  EXPECT_EQ(r.left, corner.x);
  EXPECT_EQ(r.top, corner.y);

  // Esc in the page cancels the window round it, not the page.
  QTest::keyClick(page.widget(), Qt::Key_Escape);
  pumpmessages();
  EXPECT_FALSE(page.ended());
  EXPECT_TRUE(outer.ended());
  EXPECT_EQ(outer.result(), kAnswerCancel);

  // Without a parent, or run modally, a child template is a window.
  Dialog alone(102);
  ASSERT_TRUE(alone.createmodeless());
  EXPECT_TRUE(alone.widget()->isWindow());
  bool modalwindow = false;
  setmodalhook([&modalwindow](Dialog& d) {
    modalwindow = d.widget()->isWindow();
    return 3;
  });
  Dialog modal(102);
  EXPECT_EQ(modal.domodal(&outer), 3);
  EXPECT_TRUE(modalwindow);
  setmodalhook(nullptr);
  // A popup template keeps its own window under a parent.
  CheckDialog popup;
  ASSERT_TRUE(popup.createmodeless(&outer));
  EXPECT_TRUE(popup.widget()->isWindow());
  popup.destroywindow();
  alone.destroywindow();
  page.destroywindow();
  outer.destroywindow();
}

TEST_F(Dialogs, ModalDialogsAreAnsweredByTheHookWithoutBlocking) {
  setmodalhook([](Dialog& d) {
    notes.push_back("hook " + std::to_string(d.templateid()));
    d.sendmessage(kMsgCommand, 7788, 0);
    return 7;
  });
  CheckDialog d;
  EXPECT_EQ(d.domodal(), 7);
  EXPECT_EQ(notes, (std::vector<std::string>{"init", "hook 12787", "fix"}));
  EXPECT_FALSE(d.exists());
  // A dialog the hook ends gives its own result.
  setmodalhook([](Dialog& d) {
    d.sendmessage(kMsgCommand, kAnswerCancel, 0);
    return 7;
  });
  CheckDialog again;
  EXPECT_EQ(again.domodal(), kAnswerCancel);
}

TEST_F(Dialogs, BoxesFileDialogsAndMenusAnswerFromTheirHooks) {
  std::vector<messageboxcall> boxes;
  setmessageboxhook([&](const messageboxcall& c) {
    boxes.push_back(c);
    return kAnswerNo;
  });
  EXPECT_EQ(messagebox(nullptr, "是否保存？", "PlenorCAD", kBoxYesNoCancel | kBoxIconQuestion), kAnswerNo);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "PlenorCAD");
  EXPECT_EQ(boxes[0].text, "是否保存？");
  EXPECT_EQ(boxes[0].flags, kBoxYesNoCancel | kBoxIconQuestion);

  filedialogcall seen;
  setfiledialoghook([&](const filedialogcall& c) {
    seen = c;
    filedialogresult r;
    r.ok = true;
    r.paths = {"/tmp/a.qrd", "/tmp/b.qrd"};
    return r;
  });
  filedialogcall call;
  call.title = std::string(res::string(61440));
  call.filter = "Plenor 设计 (*.QRD)|*.QRD|" + std::string(res::string(61442)) + "|*.*||";
  call.flags = kFileHideReadOnly | kFileAllowMultiSelect | kFileMustExist;
  const filedialogresult r = filedialog(call);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.paths.size(), 2u);
  EXPECT_EQ(seen.title, "打开");
  EXPECT_EQ(seen.flags, 0x1204u);

  qbtest::Recorder owner;
  ASSERT_TRUE(qbtest::makewindow(owner, 50, 50));
  setpopupmenuhook([](const menubar& m, winpoint) { return m.items[1].id; });
  const menubar* background = res::menu(769);
  ASSERT_NE(background, nullptr);
  const auto& items = background->items[0].items;
  EXPECT_EQ(trackpopupmenu(items, kTrackReturnCmd | kTrackRightButton, {5, 5}, &owner), 57637u);
  // Without returning the command, it is posted to the owner.
  EXPECT_EQ(trackpopupmenu(items, kTrackRightButton, {5, 5}, &owner), 1u);
  pumpmessages();
  auto commands = owner.only({kMsgCommand});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(loword(commands[0].wparam), 57637);
}

}  // namespace

// The toolkit's own file dialog with the caller's reports: the type change
// renames in a save dialog, a refused name keeps it open, and the frame is
// reported when it shows and when it ends.
TEST_F(Dialogs, TheOwnFileDialogReportsToItsCaller) {
  setfiledialoghook(nullptr);
  const QString dir = QDir::tempPath() + "/qb-owndialog";
  QDir().mkpath(dir);
  filedialogcall call;
  call.open = false;
  call.folder = dir.toStdString();
  call.filename = "BOX.QRD";
  call.filter = "Plenor 设计 (*.QRD)|*.QRD|DXF (*.DXF)|*.DXF||";
  std::vector<int> types;
  std::vector<bool> frames;
  int accepts = 0;
  call.ontype = [&](int index, const std::string& name) {
    types.push_back(index);
    return name.substr(0, name.rfind('.')) + (index == 2 ? ".DXF" : ".QRD");
  };
  call.onaccept = [&](const std::vector<std::string>&) { return ++accepts > 1; };
  call.onframe = [&](const winrect&, bool shown) { frames.push_back(shown); };
  QTimer::singleShot(0, [&] {
    QFileDialog* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) dlg = d;
    ASSERT_NE(dlg, nullptr);
    dlg->selectNameFilter(dlg->nameFilters().at(1));
    Q_EMIT dlg->filterSelected(dlg->nameFilters().at(1));
    auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text().toStdString(), "BOX.DXF");
    QMetaObject::invokeMethod(dlg, "accept", Qt::DirectConnection);  // refused once
    EXPECT_TRUE(dlg->isVisible());
    QMetaObject::invokeMethod(dlg, "accept", Qt::DirectConnection);
  });
  const filedialogresult r = filedialog(call);
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.paths.size(), 1u);
  EXPECT_NE(r.paths[0].find("BOX.DXF"), std::string::npos) << r.paths[0];
  EXPECT_EQ(types, std::vector<int>{2});
  EXPECT_EQ(accepts, 2);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_TRUE(frames.front());
  EXPECT_FALSE(frames.back());
}

namespace {

// A bitmap button's pushed state is kept by the layer until taken back, and
// its picture follows the state: the down picture while pushed, the disabled
// one while disabled, whatever the state.
// A multi-line edit wraps its lines unless its style lets it scroll
// sideways.
TEST_F(Dialogs, AMultiLineEditWrapsUnlessItScrollsSideways) {
  Window parent;
  ASSERT_TRUE(qbtest::makewindow(parent, 200, 60));
  struct row {
    uint32_t style;
    bool wraps;
  } rows[] = {{0, true}, {kEditAutoHScroll, false}, {kStyleHScroll, false}, {uint32_t{kEditAutoVScroll} | kStyleVScroll, true}};
  for (const row& r : rows) {
    auto* e = qobject_cast<QPlainTextEdit*>(
        makecontrol("EDIT", uint32_t{kStyleChild} | kEditMultiline | r.style, "", parent.widget()));
    ASSERT_NE(e, nullptr) << r.style;
    EXPECT_EQ(e->lineWrapMode() == QPlainTextEdit::WidgetWidth, r.wraps) << r.style;
  }
}

TEST_F(Dialogs, ABitmapButtonShowsThePictureOfItsState) {
  Window parent;
  ASSERT_TRUE(qbtest::makewindow(parent, 200, 60));
  QWidget* w = makecontrol("BUTTON", kStyleChild | kStyleVisible | kButtonOwnerDraw, "", parent.widget());
  Button b;
  ASSERT_TRUE(w != nullptr && b.attach(w, &parent, 5340));
  b.movewindow(30, 2, 4, 4);
  EXPECT_FALSE(b.loadbitmaps(4000000000u, 0, 0, 0));
  ASSERT_TRUE(b.loadbitmaps(5350, 5351, 0, 5352));
  EXPECT_EQ(b.shownimage(), 5350u);
  b.sizetocontent();
  const winrect r = b.windowrect();
  EXPECT_EQ(parent.screentoclient({r.left, r.top}).x, 30);
  EXPECT_EQ(r.width(), 24);
  EXPECT_EQ(r.height(), 20);

  struct step {
    uint32_t message;
    uintptr_t wparam;
    bool pushed;
    uint32_t shown;
  };
  const step steps[] = {
      {kMsgButtonSetState, 1, true, 5351}, {kMsgEnable, 0, true, 5352}, {kMsgEnable, 1, true, 5351},
      {kMsgButtonSetState, 0, false, 5350}, {kMsgEnable, 0, false, 5352}, {kMsgEnable, 1, false, 5350},
  };
  for (const step& s : steps) {
    if (s.message == kMsgEnable) b.enablewindow(s.wparam != 0);
    else b.sendmessage(s.message, s.wparam, 0);
    EXPECT_EQ(b.getstate(), s.pushed) << s.message << " " << s.wparam;
    EXPECT_EQ(static_cast<uint32_t>(b.sendmessage(kMsgButtonGetState, 0, 0)), s.pushed ? kButtonStatePushed : 0u);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(w)->isDown(), s.pushed);
    EXPECT_EQ(b.shownimage(), s.shown) << s.message << " " << s.wparam;
  }
}

}  // namespace

namespace {

// The dialog hears each lost focus of its edits and combos once, as the
// system's controls tell it; a control that tells it itself is not told
// twice.
class FocusNotices : public Dialog {
 public:
  FocusNotices() : Dialog(283) {}
  bool oncommand(uintptr_t wparam, intptr_t lparam) override {
    const uint32_t code = hiword(wparam);
    if (code == kNotifyEditKillFocus || code == kNotifyComboKillFocus)
      heard.push_back(std::to_string(loword(wparam)) + (code == kNotifyEditKillFocus ? " edit" : " combo"));
    return Dialog::oncommand(wparam, lparam);
  }
  std::vector<std::string> heard;
};

class SelfTellingEdit : public Edit {
 public:
  SelfTellingEdit() { setkillfocusnotice(false); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    const intptr_t r = Edit::windowproc(message, wparam, lparam);
    if (message == kMsgKillFocus && parent() != nullptr)
      parent()->sendmessage(kMsgCommand, makewparam(static_cast<int>(dlgctrlid()), kNotifyEditKillFocus),
                            static_cast<intptr_t>(handle()));
    return r;
  }
};

TEST_F(Dialogs, EditsAndCombosTellTheirDialogWhenTheyLoseTheFocus) {
  FocusNotices d;
  ASSERT_TRUE(d.createmodeless());
  Window* edit = d.getdlgitem(1696);
  Window* combo = d.getdlgitem(1697);
  Window* ok = d.getdlgitem(kAnswerOk);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(ok, nullptr);
  edit->setfocus();
  ok->setfocus();
  combo->setfocus();
  edit->setfocus();
  EXPECT_EQ(d.heard, (std::vector<std::string>{"1696 edit", "1697 combo"}));
  // Its own notice only.
  d.heard.clear();
  SelfTellingEdit own;
  ASSERT_TRUE(own.subclassdlgitem(1696, &d));
  own.setfocus();
  ok->setfocus();
  EXPECT_EQ(d.heard, (std::vector<std::string>{"1696 edit"}));
  d.destroywindow();
}

}  // namespace
