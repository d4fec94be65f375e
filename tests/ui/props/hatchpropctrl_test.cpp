// The hatch property control: what a mixed selection shows, the part that
// must stay drawn, the checks of typed values and what reaches the
// manager, display units, rule names, the catalogue lookup, and a picture
// of the control with its preview.
#include "buildpaths.h"
#include "ui/props/hatchpropctrl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "core/lang/message.h"
#include "defaults/catalogue/catalogs.h"
#include "defaults/catalogue/designsets.h"
#include "iface/plotstyles.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "ui/dialogs/smalldialogs.h"
#include "../../platform/qt/layoutcheck.h"

namespace {

// Drives a real CHatchPropCtrl inside a host window and watches it from three sides: the texts and
// states of its controls, the strings Recorder collects as manager, and the message boxes caught
// by a hook. Values enter through ExchangeProps or ShowSelectionProps. User actions are imitated
// by changing a control and calling its handler, or by sending keys and mouse messages. The
// fixture sets up the manager and the message box hook for every test, while file and modal
// dialogs are answered by hooks that a test sets and clears itself.
class Host : public qb::desk::Window {
 public:
  Host() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 820, 540};
    create(p);
  }
  ~Host() override { destroywindow(); }
};

// Every report, as "name value".
class Recorder : public CHatchPropMgr {
 public:
  std::vector<std::string> got;
  // std::to_string prints a float with six decimals, so the expected reports read like "width
  // 6.350000" or "scale 0.010000".
  void OnWidthChanged(float mm) override { got.push_back("width " + std::to_string(mm)); }
  void OnAngleLineChanged(float d) override { got.push_back("angle " + std::to_string(d)); }
  void OnScaleChanged(float s) override { got.push_back("scale " + std::to_string(s)); }
  void OnPointageChanged(int p) override { got.push_back("pointage " + std::to_string(p)); }
  // The argument tells that the lines are off, so unchecking 2458 is recorded as "nohatch 1".
  void OnNoHatchChanged(int off) override { got.push_back("nohatch " + std::to_string(off)); }
  void OnHatchTypeChanged(int v) override { got.push_back("kind " + std::to_string(v)); }
  void OnCatalogEntryChosen(const HatchProps* r) override { got.push_back(std::string("entry ") + r->name); }
  void OnPatternFileChanged(const std::string& path) override { got.push_back("pattern " + path); }
  // Takes plain numbers only: strtof has to consume the whole text. "30" gives 30 with error 0,
  // while "x" and an empty text read nothing and "2*3" stops at the star, which sets error to 1.
  // The part read so far is returned even then, so the value means something only when error is 0.
  float EvalExpression(const std::string& text, int* error) override {
    *error = 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') *error = 1;
    return v;
  }
};

class HatchPropCtrlTest : public ::testing::Test {
 protected:
  // Every message box is answered with OK and its text kept, so no test waits for a user. The hook
  // holds this and has to be removed in TearDown, before the fixture is gone. If the control
  // cannot be created, the fatal assertion keeps the test body from running.
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
    ctrl.manager = &manager;
    ASSERT_TRUE(ctrl.CreateIn(&host));
  }
  void TearDown() override { qb::desk::setmessageboxhook(nullptr); }
  // An id without a control counts as not shown, and in the next helper as not enabled. A false
  // result therefore does not prove that the control exists; a true one does.
  bool shown(uint32_t id) const { return ctrl.getdlgitem(id) != nullptr && ctrl.getdlgitem(id)->isvisible(); }
  bool enabled(uint32_t id) const { return ctrl.getdlgitem(id) != nullptr && ctrl.getdlgitem(id)->isenabled(); }
  // Looks the message up by its resource id, so the tests need not repeat its wording.
  std::string box(uint32_t id) const { return std::string(qb::res::string(id)); }

  // The order of these members matters: they are built from the top and destroyed from the bottom.
  // The control is gone before the manager and the host it points to, and the application outlives
  // them all.
  CKMApp app;
  Host host;
  Recorder manager;
  CHatchPropCtrl ctrl{&host};
  std::vector<std::string> boxes;
};

TEST_F(HatchPropCtrlTest, HatchesOfTwoLineKindsShowNeitherKindsControls) {
  HatchSelProps s;
  // The fill has to come before the single assignments, or it would set sameHatchType back to 1.
  // The cast to void* tells the compiler that writing over a class object bytewise is intended.
  std::memset(static_cast<void*>(&s), 1, 19);  // every value shared ...
  s.sameHatchType = 0;     // ... but the line kind
  s.Custom = 1;
  s.Width = 3.175f;
  ctrl.ShowSelectionProps(s);
  for (uint32_t id : {2460u, 2461u, 2462u, 2436u, 1004u, 2428u})
    EXPECT_FALSE(ctrl.getdlgitem(id) != nullptr && ctrl.getdlgitem(id)->isvisible()) << id;
  // Neither of the two radio buttons is checked, and HatchType answers -1 rather than keeping a
  // kind from an earlier selection.
  EXPECT_EQ(ctrl.isdlgbuttonchecked(2426), 0u);
  EXPECT_EQ(ctrl.isdlgbuttonchecked(2427), 0u);
  EXPECT_EQ(ctrl.HatchType(), -1);
  EXPECT_TRUE(shown(7082)) << "a mixed catalogue choice says so";
  // The width is shared, so it is shown although the kinds differ: each value is judged by its own
  // flag.
  EXPECT_EQ(ctrl.getdlgitemtext(2437), "3.175");
}

TEST_F(HatchPropCtrlTest, CatalogueAndCustomValuesEachShowTheirControlsWhole) {
  for (int custom : {0, 1}) {
    HatchSelProps s;
    std::memset(static_cast<void*>(&s), 1, 19);
    s.Custom = custom;
    s.Width = 3.175f;
    ctrl.ShowSelectionProps(s);
    // Every fault becomes a failure of its own that names the view, so one run lists the faults of
    // both views.
    for (const std::string& fault : qbtest::layoutfaults(ctrl.widget())) ADD_FAILURE() << "custom " << custom << ": " << fault;
  }
}

TEST_F(HatchPropCtrlTest, TheLastPartDrawnCannotBeSwitchedOff) {
  HatchProps r{};
  iinithatchpropdefaults(&r);
  r.wid = 3.175f;
  // A second argument of 0 loads the record into the control; 1 reads the control back into the
  // record.
  ctrl.ExchangeProps(&r, 0);
  EXPECT_TRUE(enabled(2457));
  EXPECT_TRUE(enabled(2458));
  // Setting the check mark and telling the control are separate steps; OnButton does the part of
  // the click that reacts to the new mark.
  ctrl.checkdlgbutton(2458, 0);
  ctrl.OnButton(2458);
  EXPECT_EQ(manager.got, std::vector<std::string>{"nohatch 1"});
  EXPECT_FALSE(enabled(2457)) << "the outline is all that is left";
  EXPECT_FALSE(enabled(2438)) << "no lines, no angle";
  EXPECT_EQ(ctrl.NoHatch(), 1);
  // A click that changes nothing reports nothing.
  ctrl.OnButton(2458);
  EXPECT_EQ(manager.got.size(), 1u);
}

TEST_F(HatchPropCtrlTest, PointSizesAreOneAndAHalfOrWholeNumbersUpTo250) {
  EXPECT_TRUE(ctrl.OnPointageText("1.5"));
  // The size is an int, so 1.5 is stored as the code 255. Whole sizes end at 250, which keeps the
  // code from being mistaken for a size.
  EXPECT_EQ(ctrl.Pointage(), 255);
  EXPECT_TRUE(boxes.empty());
  for (const char* t : {"251", "-1"}) {
    EXPECT_FALSE(ctrl.OnPointageText(t)) << t;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), box(21873)) << t;
  }
  // A text that is no number gets a different message from a number out of range.
  EXPECT_FALSE(ctrl.OnPointageText("abc"));
  EXPECT_EQ(boxes.back(), box(21961));
  EXPECT_EQ(ctrl.Pointage(), 255) << "refusals keep the value";
  // One report in all: the three refusals told the manager nothing.
  EXPECT_EQ(manager.got, std::vector<std::string>{"pointage 255"});
}

TEST_F(HatchPropCtrlTest, TypedValuesAreCheckedAndSmallMovesNotReported) {
  HatchProps r{};
  iinithatchpropdefaults(&r);
  r.wid = 2.0f;
  r.popt = 1;
  ctrl.ExchangeProps(&r, 0);
  struct Case {
    uint32_t id;
    const char* text;
    bool accepted;
    uint32_t message;  // 0: none
  };
  // The rows run in order on the same control and build on each other. 0.005 is refused and 0.01
  // taken, so the lower limit of the scale lies above 0.005. 30.004 has to follow 30: it differs
  // by 0.004, which is accepted but not reported. "x" fails in the evaluator and is refused
  // without a message box.
  const Case cases[] = {
      {2442, "0.005", false, 22329}, {2442, "0.01", true, 0}, {2438, "-5", false, 22329},
      {2438, "30", true, 0},         {2438, "30.004", true, 0}, {2438, "x", false, 0},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so a box from the row before can neither satisfy nor spoil this one.
    boxes.clear();
    ctrl.setdlgitemtext(c.id, c.text);
    EXPECT_EQ(ctrl.OnValueEditDone(c.id), c.accepted) << c.text;
    if (c.message != 0) {
      ASSERT_EQ(boxes.size(), 1u) << c.text;
      EXPECT_EQ(boxes[0], box(c.message)) << c.text;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.text;
    }
  }
  EXPECT_FLOAT_EQ(ctrl.Scale(), 0.01f);
  EXPECT_EQ(manager.got, (std::vector<std::string>{"scale 0.010000", "angle 30.000000"}))
      << "30.004 moved the angle by too little to tell";
}

TEST_F(HatchPropCtrlTest, InchDocumentsShowInchesAndStrokesInPoints) {
  // The factor is the number of millimetres in one displayed unit. The record stays in
  // millimetres: 3.175 / 25.4 shows as 0.125, and a typed 0.25 is reported as 0.25 * 25.4 = 6.35.
  // The stroke width does not follow the factor. It is shown in points of 25.4 / 72 mm, so
  // 0.35277778 mm reads "1".
  ctrl.unitFactor = 25.4f;
  HatchProps r{};
  iinithatchpropdefaults(&r);
  r.wid = 3.175f;
  r.htype = 1;
  r.swid = 0.35277778f;
  std::snprintf(r.ltype, sizeof r.ltype, "Perf Mine");
  ctrl.ExchangeProps(&r, 0);
  EXPECT_EQ(ctrl.getdlgitemtext(2437), "0.125");
  EXPECT_EQ(ctrl.getdlgitemtext(2436), "1");
  EXPECT_NEAR(ctrl.Width(), 3.175f, 1e-5);
  // A rule name the list lacks comes in just before "其它...".
  const int n = ctrl.LineTypes().getcount();
  EXPECT_EQ(ctrl.LineTypes().getlbtext(n - 2), "Perf Mine");
  EXPECT_EQ(ctrl.LineType(), "Perf Mine");
  ctrl.setdlgitemtext(2437, "0.25");
  ctrl.OnValueEditDone(2437);
  // Only the finished edit reported; loading the record was silent.
  ASSERT_EQ(manager.got.size(), 1u);
  EXPECT_EQ(manager.got[0], "width 6.350000");
  // A separate record with default values, so what is compared below must come from the control
  // and not from r.
  HatchProps back{};
  iinithatchpropdefaults(&back);
  ctrl.ExchangeProps(&back, 1);
  EXPECT_NEAR(back.wid, 6.35f, 1e-5);
  EXPECT_NEAR(back.swid, 0.35277778f, 1e-6);
  EXPECT_STREQ(back.ltype, "Perf Mine");
  // The selection record reads a rule name as type 0.
  HatchSelProps sel;
  HatchPropsToSelProps(&back, &sel);
  EXPECT_EQ(sel.LineType, 0);
}

TEST_F(HatchPropCtrlTest, TheCatalogueRowMustMatchNameAndValues) {
  // Two rows with the same width that differ only in name and angle, so these two decide which row
  // matches.
  CHatchCatalog table(nullptr, "");
  for (const char* label : {"Cross", "Diagonal"}) {
    CTableData* row = table.AddRow(label);
    row->SetLabelText(label);
    auto* g = row->At<CHatchDefaults>(0);
    ASSERT_NE(g, nullptr);
    g->SetNumber("Width", 3.175);
    g->SetNumber("AngleLine", std::strcmp(label, "Cross") == 0 ? 0.0 : 45.0);
  }
  ASSERT_TRUE(ctrl.Tree().Fill(&table, false));
  HatchProps r{};
  iinithatchpropdefaults(&r);
  r.wid = 3.175f;
  r.angl = 45.0f;
  // Written in lower case although the row is "Diagonal": the lookup ignores the case of names.
  std::snprintf(r.name, sizeof r.name, "diagonal");
  r.layu = 1;  // placement options count only when asked for
  // The last argument decides whether placement options are compared. With 0 the differing layu is
  // ignored and the row is found; with 1 the same record finds nothing.
  EXPECT_EQ(SelectCatalogEntry(&r, &ctrl.Tree(), 0), 1);
  ASSERT_NE(ctrl.Tree().GetSelectedItem(), nullptr);
  EXPECT_EQ(ctrl.Tree().GetSelectedItem()->text(0).toStdString(), "Diagonal");
  EXPECT_EQ(SelectCatalogEntry(&r, &ctrl.Tree(), 1), 0);
  std::snprintf(r.name, sizeof r.name, "Cross");
  EXPECT_EQ(SelectCatalogEntry(&r, &ctrl.Tree(), 0), 0) << "the values are Diagonal's, the name Cross's";
  EXPECT_TRUE(manager.got.empty()) << "finding a row is no pick of the user's";
  // Picking a row shows its hatch and tells the manager.
  ctrl.Tree().tree()->setCurrentItem(ctrl.Tree().Items()[1]);
  ASSERT_FALSE(manager.got.empty());
  EXPECT_EQ(manager.got.back(), "entry Cross");
  EXPECT_EQ(ctrl.Name(), "Cross");
  EXPECT_EQ(ctrl.getdlgitemtext(2438), "0");
}

TEST_F(HatchPropCtrlTest, APatternFileChosenIsShownAndReported) {
  std::string filter;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    filter = c.filter;
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {"/designs/bricks.qrd"};
    return r;
  });
  // The folder is on no search list: the user is asked, first for the whole
  // path, then for the name alone.
  int pick = 0;
  int asked = 0;
  // Every modal dialog ends up here. One that is not the file name question is cancelled, so it
  // cannot block the run and is not counted in asked.
  qb::desk::setmodalhook([&](qb::desk::Dialog& m) {
    auto* d = dynamic_cast<CFileNameWarningDlg*>(&m);
    if (d == nullptr) return static_cast<int>(qb::kAnswerCancel);
    ++asked;
    // The second round moves the choice from the whole path to the name alone. checkdlgbutton only
    // sets the marks, so the command a click would cause is sent as well, before onok ends the
    // dialog.
    if (pick == 1) {
      d->checkdlgbutton(2426, qb::kUnchecked);
      d->checkdlgbutton(2427, qb::kChecked);
      d->sendmessage(qb::kMsgCommand, 2427, 0);
    }
    d->onok();
    return d->result();
  });
  ctrl.OnBrowsePatternFile();
  EXPECT_EQ(filter, "Plenor 设计 (*.QRD)|*.QRD|所有文件 (*.*)|*.*");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ctrl.getdlgitemtext(2441), "/designs/bricks.qrd") << "kept whole";
  EXPECT_EQ(manager.got, std::vector<std::string>{"pattern /designs/bricks.qrd"});
  EXPECT_TRUE(msgok()) << "the shortening leaves no code behind";
  pick = 1;
  ctrl.OnBrowsePatternFile();
  // Both hooks refer to local variables of this test, so they are removed before those go out of
  // scope.
  qb::desk::setmodalhook(nullptr);
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ctrl.getdlgitemtext(2441), "bricks.qrd");
  EXPECT_EQ(manager.got.back(), "pattern bricks.qrd");
}

TEST_F(HatchPropCtrlTest, AColourButtonUnderThePointerTakesTheFocusUnlessItsListIsOpen) {
  CDropDownButton& fill = ctrl.FillButton();
  ASSERT_TRUE(fill.exists());
  const qb::winrect r = fill.clientrect();
  // The button hands its moves to the control in the control's points.
  fill.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(r.right / 2, r.bottom / 2));
  EXPECT_EQ(qb::desk::getfocus(), fill.handle());
  // A point in the control's own corner, off the button, counts as the pointer leaving it.
  ctrl.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(1, 1));
  EXPECT_EQ(qb::desk::getfocus(), ctrl.handle()) << "leaving gives the focus back";
  // Open: the pointer over it takes nothing.
  fill.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(2, 2));
  // The release of the mouse button opens the list. This is asserted because the focus check below
  // would say nothing about a closed one.
  ASSERT_TRUE(fill.IsDropped());
  const qb::windowid before = qb::desk::getfocus();
  fill.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(r.right / 2, r.bottom / 2));
  EXPECT_EQ(qb::desk::getfocus(), before);
  fill.CloseUp();
  fill.ClearDropped();
}

TEST_F(HatchPropCtrlTest, AMissingPatternFileIsRefusedAndStaysToBeJudgedAgain) {
  // Without this flag a path is reported whether or not the file exists; the next test relies on
  // that for "tiles.qrd".
  ctrl.checkPatternExists = true;
  ctrl.SetPatternOption(1);
  // A hidden widget cannot hold the focus, and the last check needs the edit to have it.
  ctrl.getdlgitem(2441)->showwindow(qb::kShow);
  ctrl.setdlgitemtext(2441, "/no/such/pattern.qrd");
  // Drops anything the setup reported, so the empty list below speaks for the entry alone.
  manager.got.clear();
  ctrl.OnPatternFileEntered();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("/no/such/pattern.qrd"), std::string::npos);
  EXPECT_TRUE(manager.got.empty()) << "nothing reported";
  auto* edit = qobject_cast<QLineEdit*>(ctrl.getdlgitem(2441)->widget());
  ASSERT_NE(edit, nullptr);
  // Text set by program leaves a QLineEdit unmodified, so the mark found here comes from the
  // refusal. It is what gets the same text checked again when the edit is next left.
  EXPECT_TRUE(edit->isModified());
  EXPECT_EQ(qb::desk::getfocus(), ctrl.getdlgitem(2441)->handle());
}

TEST_F(HatchPropCtrlTest, APatternFileTypedIsReportedWhenItsEntryIsFinished) {
  ctrl.SetPatternOption(1);
  ctrl.getdlgitem(2441)->showwindow(qb::kShow);
  QWidget* edit = ctrl.getdlgitem(2441)->widget();
  manager.got.clear();
  ctrl.getdlgitem(2441)->setfocus();
  QTest::keyClicks(edit, "tiles.qrd");
  EXPECT_TRUE(manager.got.empty()) << "nothing while typing";
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(manager.got, std::vector<std::string>{"pattern tiles.qrd"});
  EXPECT_EQ(ctrl.PatternFile(), "tiles.qrd");
  // A missing file is told once for one Enter and reported never.
  ctrl.checkPatternExists = true;
  manager.got.clear();
  QTest::keyClicks(edit, "x");
  QTest::keyClick(edit, Qt::Key_Return);
  // QLineEdit sends both returnPressed and editingFinished for one Enter, and a refusal also moves
  // the focus. A second box would mean that one entry was judged twice.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("tiles.qrdx"), std::string::npos);
  EXPECT_TRUE(manager.got.empty());
}

TEST_F(HatchPropCtrlTest, RefusedEntriesAreSelectedAndEmptiedEditsRefused) {
  // A refused point size leaves the combo's text selected.
  ctrl.setdlgitemtext(2461, "abc");
  EXPECT_FALSE(ctrl.OnPointageText("abc"));
  // The selection belongs to the combo's inner line edit, which exists only if the combo is
  // editable.
  if (auto* c = qobject_cast<QComboBox*>(ctrl.getdlgitem(2461)->widget()); c != nullptr && c->lineEdit() != nullptr)
    EXPECT_EQ(c->lineEdit()->selectedText(), "abc");
  else
    ADD_FAILURE() << "the points combo takes typed text";
  // A blank the control showed for unshared values passes; one the user
  // made by deleting the value is refused.
  HatchSelProps mixed;
  std::memset(static_cast<void*>(&mixed), 1, 19);
  mixed.sameWidth = 0;
  mixed.Custom = 1;
  ctrl.ShowSelectionProps(mixed);
  ASSERT_EQ(ctrl.getdlgitemtext(2437), "");
  EXPECT_TRUE(ctrl.OnValueEditDone(2437));
  ctrl.setdlgitemtext(2438, "30");
  ctrl.getdlgitem(2438)->setfocus();
  // End puts the cursor behind "30" and two Backspaces remove it. Real keys are needed because
  // they mark the edit as modified, which setting an empty text would not do.
  QTest::keyClick(ctrl.getdlgitem(2438)->widget(), Qt::Key_End);
  QTest::keyClick(ctrl.getdlgitem(2438)->widget(), Qt::Key_Backspace);
  QTest::keyClick(ctrl.getdlgitem(2438)->widget(), Qt::Key_Backspace);
  ASSERT_EQ(ctrl.getdlgitemtext(2438), "");
  manager.got.clear();
  EXPECT_FALSE(ctrl.OnValueEditDone(2438));
  EXPECT_TRUE(manager.got.empty());
  // Once a typed value is taken, a blank the control shows later for
  // unshared values is no entry of the user's and lets the edit be left.
  QTest::keyClicks(ctrl.getdlgitem(2438)->widget(), "40");
  // Taking "40" has to clear the modified mark. If it stayed, the blank shown next would pass for
  // a deletion by the user and be refused.
  EXPECT_TRUE(ctrl.OnValueEditDone(2438));
  EXPECT_EQ(manager.got.size(), 1u);
  mixed.sameWidth = 1;
  mixed.sameAngleLine = 0;
  ctrl.ShowSelectionProps(mixed);
  ASSERT_EQ(ctrl.getdlgitemtext(2438), "");
  manager.got.clear();
  EXPECT_TRUE(ctrl.OnValueEditDone(2438));
  EXPECT_TRUE(manager.got.empty());
}

TEST_F(HatchPropCtrlTest, APictureOfTheControlWithItsPreview) {
  ctrl.ShowCatalogChoice(false);
  ctrl.ShowUpdateDefaults(true);
  ctrl.ShowPreview(true);
  HatchProps r{};
  iinithatchpropdefaults(&r);
  r.wid = 3.175f;
  r.angl = 45;
  r.crh = 1;
  r.angc = 135;
  r.prevo = 1;
  r.bkopt = 1;
  r.fcmyk[1] = 30;
  std::snprintf(r.ltype, sizeof r.ltype, "1");
  ctrl.ExchangeProps(&r, 0);
  EXPECT_EQ(ctrl.Preview().Sample(), "hatchpreview_25square.qrd");
  EXPECT_TRUE(ctrl.Preview().Shown()) << ctrl.Preview().Command();
  EXPECT_EQ(ctrl.getdlgitemtext(1049), "25毫米 方形");
  EXPECT_TRUE(shown(1188));
  QImage drawn;
  ASSERT_TRUE(ctrl.Preview().Paint(300, 300, &drawn));
  int inked = 0;
  // Counts the pixels that are not pure white. The limit of 200 out of 90000 only tells a drawing
  // from an empty page.
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
  EXPECT_GT(inked, 200) << "the sample square is drawn";
  EXPECT_TRUE(shown(1005)) << "a filled background shows its colour";
  // The background fill is painted in its colour (30 % magenta) inside the
  // square, and not at all without it.
  auto tinted = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Magenta takes away green: 30 % of it on white gives about 255, 179, 255, so red and blue
        // stay above 200 while green falls more than 30 below red. White, grey and black have
        // equal channels and are not counted.
        n += c.red() > 200 && c.blue() > 200 && c.green() < c.red() - 30 ? 1 : 0;
      }
    return n;
  };
  // At least a quarter of the picture, 22500 of 90000 pixels, has to carry the tint, so coloured
  // line edges alone would not do.
  EXPECT_GT(tinted(drawn), 300 * 300 / 4) << ctrl.Preview().Command();
  {
    CHatchPreview plain;
    plain.ShowPreview(true);
    // The same record with only the background switched off, so any tint left would have to come
    // from something other than the fill.
    HatchProps unfilled = r;
    unfilled.bkopt = 0;
    plain.UpdatePreview(unfilled, 1.0f, 1);
    QImage bare;
    ASSERT_TRUE(plain.Paint(300, 300, &bare)) << plain.Command();
    EXPECT_EQ(tinted(bare), 0);
  }
  QImage pic(ctrl.widget()->size(), QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    QPainter p(&pic);
    p.drawPixmap(0, 0, ctrl.widget()->grab());
  }
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  // QImage::save creates no folders, so the folder is made first; one that already exists is no
  // error.
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / "hatchpropctrl.png").string())));
}

}  // namespace
