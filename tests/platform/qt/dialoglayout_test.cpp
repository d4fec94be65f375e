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
    // share a place, the class shows one set at a time.
    {328, "the command list or the free text, the parameter rows' buttons"},
    {357, "the value fields of the selected node's kind"},
    {744, "the rule types or the special rules, the pointage row"},
    {12792, "the key box over the row being edited"},
    {27917, "the catalogue list or the custom values"},
    {278, "the button column, widened to its texts"},
    // Their own sizes leave no room, whatever the font: still to be mended
    // in the templates.
    {202, "the pin button lies on the variable list"},
    {648, "the type list runs 4 units into the format group"},
    {798, "the direction group is 17 units wide, its radios run past the panel"},
    {810, "the direction group is 14 units wide, its radios run past the panel"},
    {802, "the second-side rows lie below the panel"},
    {9002, "\"表纸3b:\" is wider than its 24 units; \"(内侧)\" lies below the panel"},
    {28052, "the value box runs past the panel's right edge"},
    {29545, "\"Compression factor = R1/R2:\" is wider than its 90 units"},
};

TEST_F(DialogLayout, EveryTemplateShowsEachControlWholeInsideItsDialog) {
  int checked = 0;
  std::string report;
  for (uint32_t id : res::dialogids()) {
    if (kNotChecked.count(id) != 0) continue;
    Dialog d(id);
    ASSERT_TRUE(d.createmodeless()) << id;
    for (const std::string& fault : qbtest::layoutfaults(d.widget()))
      report += "dialog " + std::to_string(id) + " \"" + res::dialog(id)->caption + "\": " + fault + "\n";
    d.destroywindow();
    ++checked;
  }
  EXPECT_GT(checked, 100);
  EXPECT_TRUE(report.empty()) << report;
}

TEST_F(DialogLayout, ALabelsMnemonicGivesTheFocusToTheNextControlOfTheTabOrder) {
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
