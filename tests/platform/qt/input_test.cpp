// Qt's input on the widgets of windows, as messages: buttons with their
// flags, double clicks, keys with their codes and characters, the cursor
// message before each move, erasing before painting, and controls that get
// back what their procedure leaves to the default.
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "platform/qt/controls.h"
#include "qt_fixture.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;
using qbtest::Recorder;

class Input : public DeskTest {
 protected:
  void SetUp() override {
    windowclass c;
    c.name = "QbTestClicks";
    c.style = kClassDoubleClicks;
    registerclass(c);
  }
  // A shown drawing window, exposed so that QTest can reach it.
  void show(Recorder& w, const std::string& cls = "QbTestClicks") {
    ASSERT_TRUE(qbtest::makewindow(w, 200, 150, cls));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget()));
    pumpmessages();
    w.log.clear();
  }
};

TEST_F(Input, ButtonsCarryTheirFlagsAndClientPoint) {
  Recorder w;
  show(w);
  QTest::mouseClick(w.widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
  QTest::mouseClick(w.widget(), Qt::RightButton, Qt::ControlModifier, QPoint(31, 41), 600);
  auto got = w.only({kMsgLButtonDown, kMsgLButtonUp, kMsgRButtonDown, kMsgRButtonUp});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, kMsgLButtonDown);
  EXPECT_EQ(got[0].wparam, kModShift | kButtonLeft);
  EXPECT_EQ(xparam(got[0].lparam), 30);
  EXPECT_EQ(yparam(got[0].lparam), 40);
  EXPECT_EQ(got[1].message, kMsgLButtonUp);
  EXPECT_EQ(got[1].wparam, static_cast<uintptr_t>(kModShift));
  EXPECT_EQ(got[2].wparam, kModControl | kButtonRight);
  // The right button's release asks for the context menu.
  EXPECT_EQ(w.only({kMsgContextMenu}).size(), 1u);
}

TEST_F(Input, DoubleClicksComeAsDownUpDoubleUpForClassesThatAskForThem) {
  for (const char* cls : {"QbTestClicks", ""}) {
    Recorder w;
    show(w, cls);
    // Through the window, as a pointer does it: press, release, press, release.
    QTest::mouseDClick(w.widget()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    std::vector<uint32_t> seen;
    for (const auto& s : w.only({kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk})) seen.push_back(s.message);
    if (*cls != '\0')
      EXPECT_EQ(seen, (std::vector<uint32_t>{kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk, kMsgLButtonUp}));
    else
      EXPECT_EQ(seen, (std::vector<uint32_t>{kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDown, kMsgLButtonUp}));
  }
}

TEST_F(Input, TheCursorMessagePrecedesEveryMoveAndPaintsFollowErasing) {
  Recorder w;
  show(w);
  QTest::mouseMove(w.widget(), QPoint(50, 60));
  QTest::mouseMove(w.widget(), QPoint(51, 61));
  auto moves = w.only({kMsgSetCursor, kMsgMouseMove});
  ASSERT_GE(moves.size(), 4u);
  for (size_t i = 0; i + 1 < moves.size(); i += 2) {
    EXPECT_EQ(moves[i].message, kMsgSetCursor);
    EXPECT_EQ(loword(static_cast<uintptr_t>(moves[i].lparam)), kHitClient);
    EXPECT_EQ(hiword(static_cast<uintptr_t>(moves[i].lparam)), kMsgMouseMove);
    EXPECT_EQ(moves[i + 1].message, kMsgMouseMove);
  }
  EXPECT_EQ(xparam(moves.back().lparam), 51);
  // Invalidating with erase: one erase, then one paint, once nothing else waits.
  w.log.clear();
  w.invalidate(true);
  w.postmessage(kMsgUser, 0, 0);
  pumpmessages();
  std::vector<uint32_t> seen;
  for (const auto& s : w.only({kMsgUser, kMsgEraseBackground, kMsgPaint})) seen.push_back(s.message);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kMsgUser, kMsgEraseBackground, kMsgPaint}));
  // Without erase, and after the paint, nothing more.
  w.log.clear();
  winrect part{0, 0, 10, 10};
  w.invalidaterect(&part, false);
  w.updatewindow();
  pumpmessages();
  seen.clear();
  for (const auto& s : w.only({kMsgEraseBackground, kMsgPaint})) seen.push_back(s.message);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kMsgPaint}));
}

TEST_F(Input, KeysGiveTheirCodesAndTheCharactersTheyType) {
  Recorder w;
  show(w);
  struct Case {
    Qt::Key key;
    const char* text;  // what the platform reports the key types
    Qt::KeyboardModifiers mods;
    uint32_t code;
    uint32_t character;  // 0: none
  } cases[] = {
      {Qt::Key_A, "A", Qt::ShiftModifier, kKeyA, 'A'},     {Qt::Key_A, "a", Qt::NoModifier, kKeyA, 'a'},
      {Qt::Key_F1, "", Qt::NoModifier, 0x70, 0},           {Qt::Key_Escape, "\x1b", Qt::NoModifier, 27, 27},
      {Qt::Key_Delete, "\x7f", Qt::NoModifier, kKeyDelete, 0}, {Qt::Key_C, "c", Qt::ControlModifier, kKeyA + 2, 3},
      {Qt::Key_Exclam, "!", Qt::ShiftModifier, kKey0 + 1, '!'},
  };
  for (const Case& c : cases) {
    w.log.clear();
    const QString text = QString::fromLatin1(c.text);
    QTest::sendKeyEvent(QTest::Click, w.widget(), c.key, text, c.mods);
    auto downs = w.only({kMsgKeyDown});
    ASSERT_FALSE(downs.empty()) << c.code;
    EXPECT_EQ(downs.back().wparam, c.code);
    auto chars = w.only({kMsgChar});
    if (c.character == 0) {
      EXPECT_TRUE(chars.empty()) << c.code;
    } else {
      ASSERT_EQ(chars.size(), 1u) << c.code;
      EXPECT_EQ(chars[0].wparam, c.character);
    }
    auto ups = w.only({kMsgKeyUp});
    ASSERT_FALSE(ups.empty());
    EXPECT_NE(static_cast<uint32_t>(ups.back().lparam) & kKeyFlagReleased, 0u);
  }
}

// An edit whose procedure swallows digits: Qt never sees them.
class NoDigits : public Edit {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kMsgChar && wparam >= '0' && wparam <= '9') return 0;
    return Edit::windowproc(message, wparam, lparam);
  }
};

TEST_F(Input, ControlsGetBackWhatTheirProcedureLeavesToTheDefault) {
  QWidget holder;
  holder.resize(200, 50);
  auto* line = new QLineEdit(&holder);
  holder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
  NoDigits edit;
  ASSERT_TRUE(edit.attach(line, nullptr, 100));
  line->setFocus();
  QTest::keyClicks(line, "a1b2");
  EXPECT_EQ(line->text().toStdString(), "ab");
  EXPECT_EQ(edit.text(), "ab");
  edit.settext("xyz");
  EXPECT_EQ(line->text().toStdString(), "xyz");
  edit.destroywindow();
}

}  // namespace
