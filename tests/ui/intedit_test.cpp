// The whole-number field, the name dialog and the window helpers.
#include "ui/common/controls/intedit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "app/kmapp.h"
#include "platform/base/rasterdc.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/param/keypad.h"

namespace {

using qb::desk::Window;

// Drives the controls with real key events and messages and checks what their parent hears. Owner
// is that parent: it records the two field messages with their lparam in told, in order of
// arrival, and still passes them on, so a test clears told just before the step it observes. Hooks
// answer message boxes and modal dialogs in place of a user, and a hook stays in force until it is
// replaced or cleared.
class Owner : public Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 200};
    create(p);
  }
  // Destroying the window here keeps the windowproc override in force for messages sent meanwhile;
  // in the base destructor a virtual call would no longer reach it.
  ~Owner() override { destroywindow(); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == WM_INTEDIT_CHANGED || message == WM_INTEDIT_KILLFOCUS) told.push_back({message, lparam});
    return Window::windowproc(message, wparam, lparam);
  }
  std::vector<std::pair<uint32_t, intptr_t>> told;
};

TEST(IntEdit, EnterCommitsWholeNumbersAndRefusesTheRest) {
  CKMApp app;
  Owner owner;
  CIntEdit edit, other;
  ASSERT_TRUE(edit.Create(qb::kStyleChild | qb::kStyleVisible, {5, 5, 100, 25}, &owner, 10, 0, 9, false));
  ASSERT_TRUE(other.Create(qb::kStyleChild | qb::kStyleVisible, {5, 35, 100, 55}, &owner, 11, 0, 9, false));
  edit.setfocus();
  QTest::keyClicks(edit.widget(), "12");
  QTest::keyClick(edit.widget(), Qt::Key_Return);
  ASSERT_FALSE(owner.told.empty());
  EXPECT_EQ(owner.told.back().first, WM_INTEDIT_CHANGED);
  EXPECT_EQ(owner.told.back().second, 12);
  EXPECT_FALSE(edit.IsPending());

  // The hook writes to this local by reference, so it must be replaced before the test returns.
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.caption + "|" + c.text);
    return qb::kAnswerOk;
  });
  owner.told.clear();
  // The field still holds the committed "12"; without clearing it the typed text would not be
  // "1.5" alone.
  edit.settext("");
  QTest::keyClicks(edit.widget(), "1.5");
  QTest::keyClick(edit.widget(), Qt::Key_Return);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "公式不能求值|公式不能求值");
  EXPECT_TRUE(owner.told.empty());
  EXPECT_TRUE(edit.IsPending());
  EXPECT_EQ(qb::desk::getfocus(), edit.handle());
  int start = -1, end = -1;
  // The refused text is selected as a whole, 0 to 3 for "1.5", so the next key replaces it.
  edit.getsel(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  // Esc forgets the text: leaving then reports nothing more than the leave.
  QTest::keyClick(edit.widget(), Qt::Key_Escape);
  EXPECT_FALSE(edit.IsPending());
  other.setfocus();
  ASSERT_EQ(owner.told.size(), 1u);
  EXPECT_EQ(owner.told[0].first, WM_INTEDIT_KILLFOCUS);
  EXPECT_EQ(boxes.size(), 1u);
  // Into the keypad: neither told nor committed.
  edit.setfocus();
  owner.told.clear();  // the other field told it lost the focus
  QTest::keyClicks(edit.widget(), "7");
  GetAppPads()->ShowPadsAtCursor();
  GetAppPads()->GetKeypad()->KeypadEdit().setfocus();
  EXPECT_TRUE(owner.told.empty());
  EXPECT_TRUE(edit.IsPending());
  // This replacement captures nothing and can outlive the test; a later unexpected box then fails
  // whichever test is running.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
  edit.destroywindow();
  other.destroywindow();
}

TEST(SimpleLineDialog, TheValidatorDecides) {
  struct NoBlanks : CSimpleLineDialog::LineValidator {
    bool Validate(const std::string& text) override { return text.find(' ') == std::string::npos; }
  } validator;
  CSimpleLineDialog dialog;
  dialog.SetValidator(&validator);
  bool staysopen = false;
  // The hook acts as the user. Its own answer is Cancel, yet DoModal gives OK, because the second
  // onok() has already ended the dialog with that result.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    d.setdlgitemtext(7838, "a b");
    d.onok();
    staysopen = !d.ended();
    d.setdlgitemtext(7838, "ab");
    d.onok();
    return qb::kAnswerCancel;
  });
  EXPECT_EQ(dialog.DoModal(), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(staysopen);
  EXPECT_EQ(dialog.GetText(), "ab");
  // Right and bottom are origin plus size: 10 + 30 = 40 and 20 + 40 = 60.
  const qb::winrect r = RectFromOriginSize({10, 20}, 30, 40);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 60);
}

TEST(WindowHelpers, TransparentBitmapsLeaveTheKeyColourUnpainted) {
  const qb::colorref red = qb::rgbcolor(200, 0, 0), blue = qb::rgbcolor(0, 0, 180);
  qb::RasterDC bitmap(4, 2);  // white
  bitmap.setpixel(1, 0, red);
  bitmap.setpixel(3, 1, red);
  qb::RasterDC target(10, 10, blue);
  // From the bitmap's second column on, one pixel beyond its right edge.
  DrawTransparentBitmap(&target, 5, 5, 4, 2, &bitmap, 1, 0);
  // Source column x lands on 5 + (x - 1), so red (1, 0) shows at (5, 5) and red (3, 1) at (7, 6).
  // The mask drops the top byte and leaves the colour.
  EXPECT_EQ(target.getpixel(5, 5) & 0xFFFFFFu, red);
  EXPECT_EQ(target.getpixel(6, 5) & 0xFFFFFFu, blue) << "white is the transparent colour";
  EXPECT_EQ(target.getpixel(7, 6) & 0xFFFFFFu, red);
  EXPECT_EQ(target.getpixel(8, 6) & 0xFFFFFFu, blue) << "outside the bitmap";
  EXPECT_EQ(target.getpixel(4, 5) & 0xFFFFFFu, blue);
}

// A window wholly off every monitor comes back just inside the nearest
// one's work area; one still partly on it stays where it is.
TEST(WindowHelpers, AWindowOffTheScreenIsBroughtBack) {
  Owner w;
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // kPlaceNoSize makes the two zeros count for nothing; only the position changes.
  w.setwindowpos(work.right() + 500, work.top() + 10, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoZOrder);
  ASSERT_TRUE(EnsureWindowOnMonitor(&w));
  qb::winrect r = w.windowrect();
  // QRect::right() is the last column inside, while a winrect's right is the one after it, hence +
  // 1.
  EXPECT_EQ(r.right, work.right() + 1) << "at the right edge of the work area";
  EXPECT_EQ(r.top, work.top() + 10);
  w.setwindowpos(work.left() - 100, work.top() + 20, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoZOrder);
  const qb::winrect partly = w.windowrect();
  ASSERT_TRUE(EnsureWindowOnMonitor(&w));
  r = w.windowrect();
  EXPECT_EQ(r.left, partly.left);
  EXPECT_EQ(r.top, partly.top);
}

TEST(WindowHelpers, TableFilesReadLineByLine) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "quorbyx-tablefile.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The three cases are a CR LF ending, an empty line and a last line without an ending; binary
    // mode writes these bytes unchanged.
    std::fputs("first\r\n\nlast", f);
    std::fclose(f);
  }
  CWCStdioFile file;
  ASSERT_TRUE(file.Open(path.c_str()));
  std::vector<std::string> lines;
  // ReadString's answer ends the loop, not an empty line, so the blank second line is kept.
  for (std::string line; file.ReadString(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "last"}));
  EXPECT_EQ(file.GetFilePath(), path.string());
  EXPECT_THROW(file.SetFilePath(nullptr), std::invalid_argument);
  file.Close();
  std::filesystem::remove(path);
  EXPECT_FALSE(file.Open("/nonexistent/quorbyx-table.txt"));
}

}  // namespace
