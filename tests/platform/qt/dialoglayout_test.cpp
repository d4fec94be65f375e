// Dialog templates shown in the program's font: dialog units in pixels of
// the font really used, every control whole and inside its dialog, and the
// mnemonics of labels and buttons.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <map>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/internal.h"
#include "layoutcheck.h"
#include "qt_fixture.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;

class DialogLayout : public DeskTest {};

// Templates the check passes over, each for a reason of its own; the rest
// must show every control whole.
const std::map<uint32_t, const char*> kNotChecked = {
    // Laid out by their dialog classes when they open: of the controls that
    // share a place, the class shows one set at a time. The tests of those
    // dialogs check each set as it is shown.
    {328, "the command list or the free text, the parameter rows' buttons"},
    {357, "the value fields of the selected node's kind"},
    {12792, "the key box over the row being edited"},
    {27917, "the catalogue list or the custom values"},
    {278, "the button column, widened to its texts"},
};

TEST_F(DialogLayout, EveryTemplateShowsEachControlWholeInsideItsDialog) {
  int checked = 0;
  std::string report;
  // To look at them: a folder in QB_DIALOG_PICTURES receives each
  // template's picture as it opens.
  const char* pictures = std::getenv("QB_DIALOG_PICTURES");
  for (uint32_t id : res::dialogids()) {
    if (kNotChecked.count(id) != 0) continue;
    Dialog d(id);
    ASSERT_TRUE(d.createmodeless()) << id;
    if (pictures != nullptr && *pictures != '\0')
      d.widget()->grab().save(QString::fromStdString(std::string(pictures) + "/" + std::to_string(id) + ".png"));
    for (const std::string& fault : qbtest::layoutfaults(d.widget()))
      report += "dialog " + std::to_string(id) + " \"" + res::dialog(id)->caption + "\": " + fault + "\n";
    d.destroywindow();
    ++checked;
  }
  EXPECT_GT(checked, 100);
  EXPECT_TRUE(report.empty()) << report;
}

TEST_F(DialogLayout, ALabelsMnemonicFocusesTheNextControlOfTheTabOrderAndAButtonsClicksIt) {
  // The dimension format dialog: "(&U)单位:" over the unit box, "(&M)毫米格式:"
  // over the millimetre format.
  Dialog d(12114);
  ASSERT_TRUE(d.createmodeless());
  d.showwindow(kShow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.widget()));
  auto* units = qobject_cast<QLabel*>(d.getdlgitem(5425)->widget());
  auto* millimetres = qobject_cast<QLabel*>(d.getdlgitem(5427)->widget());
  ASSERT_TRUE(units != nullptr && millimetres != nullptr);
  EXPECT_EQ(units->buddy(), d.getdlgitem(5426)->widget());
  EXPECT_EQ(millimetres->buddy(), d.getdlgitem(5428)->widget());
  EXPECT_EQ(d.getdlgitemtext(5425), "(&U)单位:") << "the window text keeps its \"&\"";
  EXPECT_EQ(units->textFormat(), Qt::PlainText);

  auto focusin = [](QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    return f != nullptr && (f == w || w->isAncestorOf(f));
  };
  d.getdlgitem(5423)->setfocus();
  QTest::keyClick(d.widget(), Qt::Key_M, Qt::AltModifier);
  EXPECT_TRUE(focusin(d.getdlgitem(5428)->widget()));
  QTest::keyClick(d.widget(), Qt::Key_U, Qt::AltModifier);
  EXPECT_TRUE(focusin(d.getdlgitem(5426)->widget()));

  // A check box's and a radio button's mnemonic click them, as a click
  // of the mouse would.
  ASSERT_EQ(d.isdlgbuttonchecked(5430), kUnchecked);
  QTest::keyClick(d.widget(), Qt::Key_Z, Qt::AltModifier);
  QTRY_COMPARE(d.isdlgbuttonchecked(5430), kChecked);
  EXPECT_TRUE(focusin(d.getdlgitem(5430)->widget()));
  d.checkdlgbutton(5432, kChecked);
  QTest::keyClick(d.widget(), Qt::Key_R, Qt::AltModifier);
  QTRY_COMPARE(d.isdlgbuttonchecked(5433), kChecked);
  EXPECT_EQ(d.isdlgbuttonchecked(5432), kUnchecked) << "one of the group at a time";

  // Shown, "&U" is an underlined U: the label paints as a label of the
  // same text with a buddy does, not as the literal text.
  auto paint = [&](const QString& text, bool buddy) {
    QWidget host;
    host.setFont(units->font());
    QLabel l(text, &host);
    l.setTextFormat(Qt::PlainText);
    l.setWordWrap(units->wordWrap());
    l.setGeometry(units->geometry());
    if (buddy) l.setBuddy(&host);
    return l.grab().toImage();
  };
  const QImage shown = units->grab().toImage();
  EXPECT_EQ(shown, paint(units->text(), true));
  EXPECT_NE(shown, paint(units->text(), false));
  d.destroywindow();
}

TEST_F(DialogLayout, TreesShowNoColumnHeadsAndListsNoneOfTheirOwn) {
  Dialog files(594), lines(12007);
  ASSERT_TRUE(files.createmodeless());
  ASSERT_TRUE(lines.createmodeless());
  auto* tree = qobject_cast<QTreeWidget*>(files.getdlgitem(2990)->widget());
  auto* list = qobject_cast<QTreeWidget*>(lines.getdlgitem(6138)->widget());
  ASSERT_TRUE(tree != nullptr && list != nullptr);
  EXPECT_TRUE(tree->isHeaderHidden());
  ASSERT_EQ(list->columnCount(), 1);
  EXPECT_EQ(list->headerItem()->text(0), QString());
  files.destroywindow();
  lines.destroywindow();
}

TEST_F(DialogLayout, PushLikeCheckBoxesAreButtonsThatStayDown) {
  // Bold and italic of the dimension page.
  Dialog d(261);
  ASSERT_TRUE(d.createmodeless());
  auto* bold = qobject_cast<QPushButton*>(d.getdlgitem(7249)->widget());
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->isCheckable());
  EXPECT_EQ(d.isdlgbuttonchecked(7249), kUnchecked);
  d.checkdlgbutton(7249, kChecked);
  EXPECT_TRUE(bold->isChecked());
  EXPECT_EQ(d.isdlgbuttonchecked(7249), kChecked);
  d.destroywindow();
}

}  // namespace
