// The create-layer dialog on the box of the examples.
#include "buildpaths.h"
#include "ui/props/createovldlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QTest>

#include <fstream>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "ui/common/util/mfglayers.h"
#include "ui/props/currentlayer.h"
#include "ui/props/printitemsdlg.h"

namespace {

// Holds a view on a temporary design that is filled by replaying the commands of the example box.
// Message boxes are answered with OK and their texts collected, so a test can tell a refusal by
// what was said.
struct BoxView {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  std::vector<std::string> boxes;
  BoxView() {
    view.SetCoreDocument(design);
    std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
    // Blank lines, lines starting with '!' and PRINT commands are skipped. A file that cannot be
    // opened gives no lines, and the design then stays as it was made.
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0)
        RunCommandLine(view.GetZDoc(), view.GetZView(), line);
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  ~BoxView() {
    // Both hooks are global while their lambdas refer to this object or to a caller's locals, so
    // they are taken out before the object goes.
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    iclosetemporarydesign(design);
  }
  // Runs the dialog in the mode: picks the row of the class, types the
  // name (when given) and presses OK; the dialog's answer.
  int create(int mode, int layerclass, const std::string& name, std::vector<int>* rows = nullptr,
             std::string* proposed = nullptr) {
    // The hook stands in for the dialog's modal loop and runs inside domodal below, while the
    // parameters it refers to are still alive. Every later dialog needs its own hook set first.
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto& c = static_cast<CCreateOvlDlg&>(d);
      if (rows != nullptr) *rows = c.RowClasses();
      // A class without a row, such as -1 or -7, selects nothing and leaves the dialog as it
      // opened.
      for (size_t r = 0; r < c.RowClasses().size(); ++r)
        if (c.RowClasses()[r] == layerclass) c.SelectRow(static_cast<int>(r));
      // Read after the row is picked, since the proposal depends on the class, and before SetName
      // overwrites it.
      if (proposed != nullptr) *proposed = c.Name();
      if (!name.empty()) c.SetName(name);
      c.onok();
      // A refused OK leaves the dialog open with no result. It is then reported as Cancel, so
      // callers only need to compare with OK.
      return c.ended() ? c.result() : qb::kAnswerCancel;
    });
    CCreateOvlDlg dialog(&view, 0, 0, nullptr, nullptr);
    dialog.SetMode(mode);
    return dialog.domodal(nullptr);
  }
  std::string layername(int n) {
    std::string name;
    GetOrSetLayerName(design, n, name);
    return name;
  }
  float var(const char* name) {
    // Stays -1 when the variable yields no value, which no layer count or layer number in these
    // tests equals.
    float v = -1;
    igetirealvar(design, name, &v);
    return v;
  }
};

TEST(CreateLayer, NamesClassesAndRefusals) {
  BoxView b;
  std::string proposed;
  ASSERT_EQ(b.create(0, 8, "", nullptr, &proposed), qb::kAnswerOk);
  EXPECT_EQ(proposed, "图形") << "the class name is proposed";
  ASSERT_EQ(b.create(0, 8, "Print"), qb::kAnswerOk);
  // The same name again gets a number, "Print (2)". Typing that taken name next counts on to
  // "Print (3)" and does not append a second number.
  ASSERT_EQ(b.create(0, 8, "Print"), qb::kAnswerOk);
  ASSERT_EQ(b.create(0, 8, "Print (2)"), qb::kAnswerOk);
  EXPECT_EQ(b.layername(1), "图形");
  EXPECT_EQ(b.layername(2), "Print");
  EXPECT_EQ(b.layername(3), "Print (2)");
  EXPECT_EQ(b.layername(4), "Print (3)");
  EXPECT_EQ(b.var("CUROL"), 4.0f) << "the new layer is current";
  // A name of 127 letters is accepted once. Its repetition would need a number behind it, which no
  // longer fits, so it is refused with a message.
  const std::string longname(127, 'P');
  ASSERT_EQ(b.create(0, 8, longname), qb::kAnswerOk);
  EXPECT_NE(b.create(0, 8, longname), qb::kAnswerOk) << "no room for the number";
  ASSERT_EQ(b.boxes.size(), 1u);
  EXPECT_EQ(b.boxes[0], "对于层这是无效的名字");
  // Four layers from above and the long one make five; the refused one adds none.
  EXPECT_EQ(b.var("ZNOL"), 5.0f) << "nothing created";
  EXPECT_NE(b.create(0, -7, "x"), qb::kAnswerOk) << "no class chosen";
  EXPECT_EQ(b.boxes.back(), "不能创建层.选择层类.");
}

TEST(CreateLayer, TheNewCurrentLayerTakesItsLineType) {
  BoxView b;
  // Set before the dialog runs, so that the 85 read afterwards can only come from the new layer
  // becoming current.
  SetCurrentLineType(&b.view, 1);
  ASSERT_EQ(b.create(1, 10, "Varnish"), qb::kAnswerOk);
  EXPECT_EQ(CurrentLineType(&b.view), 85) << "cuts do not go on a varnish layer";
}

TEST(CreateLayer, RowsOfTheModes) {
  BoxView b;
  std::vector<int> rows;
  // Class -1 picks no row. The answer of the dialog does not matter here, because the rows are
  // recorded before OK is pressed.
  b.create(1, -1, "", &rows);
  EXPECT_EQ(rows, (std::vector<int>{10, 14, 15, 18}));
  b.create(2, -1, "", &rows);
  EXPECT_EQ(rows, (std::vector<int>{3, 4}));
  b.create(3, -1, "", &rows);
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 11, 19})) << "the classes of cuts";
  b.create(0, -1, "", &rows);
  EXPECT_EQ(rows.size(), 22u);
  // create() has no way to pass a class list, so this case runs the dialog itself and cancels it.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    rows = static_cast<CCreateOvlDlg&>(d).RowClasses();
    d.oncancel();
    return qb::kAnswerCancel;
  });
  CCreateOvlDlg explicitlist(&b.view, 0, 0, nullptr, nullptr);
  // 99, 40 and -3 are no known classes and drop out; the others keep the given order and are not
  // sorted.
  const int classes[] = {24, 99, 5, 40, -3, 11};
  explicitlist.SetMode(4);
  explicitlist.SetClasses(classes, 6);
  explicitlist.domodal(nullptr);
  EXPECT_EQ(rows, (std::vector<int>{24, 5, 11})) << "unknown classes left out";
}

TEST(CreateLayer, TheListFitsItsRowsAndTheControlsBelowFollow) {
  BoxView b;
  struct shown {
    int rows = 0, rowheight = 0, listheight = 0, gap = 0, dialog = 0;
    bool namefocused = false;
  };
  auto open = [&](int mode) {
    shown s;
    // Everything is measured inside the hook, while the dialog's windows are up, and copied into
    // plain numbers that outlive it.
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto* list = qobject_cast<QListWidget*>(d.getdlgitem(1695)->widget());
      s.rows = list->count();
      s.rowheight = list->sizeHintForRow(0);
      const qb::winrect l = d.getdlgitem(1695)->windowrect();
      const qb::winrect ok = d.getdlgitem(1)->windowrect();
      s.listheight = l.bottom - l.top;
      s.gap = ok.top - l.bottom;
      const qb::winrect w = d.windowrect();
      s.dialog = w.bottom - w.top;
      s.namefocused = qb::desk::getfocus() == d.getdlgitem(1696)->handle();
      d.oncancel();
      return qb::kAnswerCancel;
    });
    CCreateOvlDlg dialog(&b.view, 0, 0, nullptr, nullptr);
    dialog.SetMode(mode);
    dialog.domodal(nullptr);
    return s;
  };
  const shown two = open(2), all = open(0);
  ASSERT_EQ(two.rows, 2);
  ASSERT_GT(all.rows, two.rows);
  for (const shown& s : {two, all}) {
    // Two rows of height h give a list of 2h + 6, so no row is hidden and no empty one shown.
    EXPECT_EQ(s.listheight, s.rowheight * s.rows + 6);
    EXPECT_TRUE(s.namefocused);
  }
  EXPECT_EQ(all.gap, two.gap) << "the buttons keep their place under the list";
  // The dialog grows by exactly what the list gains, so the space around the controls stays the
  // same.
  EXPECT_EQ(all.dialog - two.dialog, all.listheight - two.listheight);
}

TEST(CreateLayer, ASteelCounterPlateProposesItsName) {
  BoxView b;
  // The counter plate's type has to be in the design before the dialog opens, because the proposed
  // name for class 9 is taken from it.
  ASSERT_TRUE(idefinevariable(b.design, "CNTP."));
  ASSERT_EQ(isetirealvar(b.design, "CNTP.TYPE", 1.0f), 1);
  std::string proposed;
  ASSERT_EQ(b.create(0, 9, "", nullptr, &proposed), qb::kAnswerOk);
  EXPECT_EQ(proposed, "钢制底模");
  EXPECT_EQ(b.layername(1), "钢制底模");
}

}  // namespace

namespace {

// A design with two print items, the second without an overlay list.
void addprintitems(zdoc_tag* design) {
  // A failing ASSERT leaves only this helper: the test is marked as failed, but its caller runs
  // on.
  ASSERT_TRUE(idefinevariable(design, "TYPES."));
  ASSERT_EQ(isetirealvar(design, "TYPES.NITEMS", 2.0f), 1);
  for (int i = 1; i <= 2; ++i) {
    const std::string item = "TYPES.I" + std::to_string(i) + ".";
    ASSERT_TRUE(idefinevariable(design, item.c_str()));
    ASSERT_EQ(isetirealvar(design, (item + "ID").c_str(), static_cast<float>(i)), 1);
    ASSERT_EQ(isetitextvar(design, (item + "NAME$").c_str(), i == 1 ? "Front" : "Back"), 1);
  }
  // Only the first item gets a list, with one entry and a trailing space. The new layer's number
  // is later appended to it.
  ASSERT_EQ(isetitextvar(design, "TYPES.I1.OV$", "0 "), 1);
}

TEST(CreateLayer, PrintItemsTakeTheNewLayerInModeZeroOnly) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  addprintitems(design);
  CKMView view;
  view.SetCoreDocument(design);
  std::vector<std::string> asked;
  std::vector<int> rows;
  // One hook serves two dialogs, told apart by their template id. Pressing OK in the layer dialog
  // opens the print item dialog, so the hook is entered again before the first call has returned.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    if (d.templateid() == 595) {
      auto& p = static_cast<CPrintItemsForLayerDlg&>(d);
      asked.push_back(p.text());
      rows = p.RowItems();
      // Thirty letters wide, a row per item and one more high.
      auto* list = qobject_cast<QListWidget*>(p.getdlgitem(3005)->widget());
      const qb::winrect l = p.getdlgitem(3005)->windowrect();
      EXPECT_EQ(l.right - l.left, 30 * QFontMetrics(list->font()).horizontalAdvance(QLatin1Char('A')));
      // Two items and one spare row of 14 each make 42.
      EXPECT_EQ(l.bottom - l.top, 3 * 14);
      // The list taking the focus moves no selection and so toggles nothing.
      QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
      QApplication::sendEvent(list, &focus);
      EXPECT_TRUE(p.IsTicked(0)) << "focus alone unticked the first item";
      // Each row the selection moves onto by key toggles its check.
      list->setFocus();
      // Both items start ticked and no row is selected. The first Down lands on row 0 and unticks
      // it, the second unticks row 1, Up ticks row 0 again and the last Down ticks row 1.
      QTest::keyClick(list, Qt::Key_Down);
      EXPECT_FALSE(p.IsTicked(0));
      QTest::keyClick(list, Qt::Key_Down);
      EXPECT_FALSE(p.IsTicked(1));
      QTest::keyClick(list, Qt::Key_Up);
      QTest::keyClick(list, Qt::Key_Down);
      EXPECT_TRUE(p.IsTicked(1));
      EXPECT_TRUE(p.IsTicked(0));
      p.SetTicked(0, true);
      p.onok();
      return p.result();
    }
    auto& c = static_cast<CCreateOvlDlg&>(d);
    c.SelectRow(0);
    c.SetName("Print");
    c.onok();
    return c.result();
  });
  // Each mode creates a layer and answers OK, but only mode 0 may bring up the question about
  // print items.
  for (int mode : {0, 1, 2}) {
    CCreateOvlDlg dialog(&view, 0, 0, nullptr, nullptr);
    dialog.SetMode(mode);
    ASSERT_EQ(dialog.domodal(nullptr), qb::kAnswerOk) << mode;
  }
  qb::desk::setmodalhook(nullptr);
  ASSERT_EQ(asked.size(), 1u) << "only the default list asks";
  EXPECT_EQ(asked[0], "印刷项目所包含的层: Print");
  EXPECT_EQ(rows, (std::vector<int>{1, 2}));
  std::vector<char> text(4097);
  ASSERT_EQ(igetitextvar(design, "TYPES.I1.OV$", text.data()), 1);
  // The design starts without layers, so the one from mode 0 is number 1 and is written as 2
  // behind the "0 " already there.
  EXPECT_STREQ(text.data(), "0 2") << "the layer number plus one";
  iclosetemporarydesign(design);
}

}  // namespace
