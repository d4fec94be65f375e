// The board information of a design: record units, the sheet and its
// pages, the papers and texture controls, the board tree, the colour
// control and the dialog the design view opens.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>
#include <cmath>
#include <cstring>

#include "frontendfixture.h"
#include "mfg/frontend/boardcontrols.h"
#include "mfg/frontend/boardinfodlg.h"
#include "mfg/frontend/boardinfosheet.h"
#include "mfg/frontend/boardmaterial.h"
#include "mfg/frontend/boardtree.h"
#include "platform/base/resources.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// A board without flute, liners or media. The sheet takes it as solid and shows neither papers nor
// test value.
zidbboard solidboard() {
  zidbboard b;
  initboardrecord(&b);
  std::strcpy(b.code, "SBS");
  return b;
}

// The solid board plus a flute C, one liner and one medium, which is enough for the papers page
// and the test value to appear.
zidbboard corrugatedboard() {
  zidbboard b = solidboard();
  std::strcpy(b.flute, "C");
  std::strcpy(b.layers[0].code, "K125");
  std::strcpy(b.media[0].code, "M112");
  std::strcpy(b.media[0].flute, "C");
  return b;
}

// Gives every test an open host dialog, as the texture and colour controls need a parent window.
// Dialogs under test are checked inside onmodal, which runs while DoModal is under way; the pages
// and controls are looked at there and not after the call returns.
class BoardInfo : public MfgFrontendTest {
 protected:
  // A modeless host for the child controls.
  void SetUp() override {
    MfgFrontendTest::SetUp();
    ASSERT_TRUE(host.createmodeless(nullptr));
    host.showwindow(qb::kShowNormal);
  }
  void TearDown() override {
    // A test may have closed the host itself. What is left is closed before the base fixture takes
    // down what lies beneath.
    if (host.exists()) host.destroywindow();
    MfgFrontendTest::TearDown();
  }
  // Shown as far as the dialog goes (the modal hook never puts it on screen).
  static bool visible(qb::desk::Window& d, uint32_t id) { return !d.getdlgitem(id)->widget()->isHidden(); }
  static bool enabled(qb::desk::Window& d, uint32_t id) { return d.getdlgitem(id)->isenabled(); }
  qb::desk::Dialog host{26526};
};

// ---- record units and the cost relations

TEST(BoardUnits, ConversionAndCostRelations) {
  zidbboard b{};
  b.caliper = 0.2f;
  b.weightPerArea = 1.0f;
  b.costPerArea = 1.0f;
  zidbboard same = b;
  ConvertBoardUnits(&same, true, 1.004f);
  EXPECT_EQ(same.caliper, 0.2f) << "a factor within 0.005 of 1 counts as millimetres";
  // 25.4 marks inches: 0.2 in becomes 0.2 * 25.4 = 5.08 mm. One pound per 1000 square feet becomes
  // 4882.4277, as the record holds thousandths of a gram per square metre, and an area cost grows
  // by the 10.76391 square feet in a square metre.
  ConvertBoardUnits(&b, true, 25.4f);
  EXPECT_NEAR(b.caliper, 5.08f, 1e-5f);
  EXPECT_NEAR(b.weightPerArea, 4882.4277f, 1e-2f);
  EXPECT_NEAR(b.costPerArea, 10.76391f, 1e-4f);
  // false goes the other way with the same factors, so a round trip gives the first values back
  // within float rounding.
  ConvertBoardUnits(&b, false, 25.4f);
  EXPECT_NEAR(b.caliper, 0.2f, 1e-6f);
  EXPECT_NEAR(b.weightPerArea, 1.0f, 1e-4f);

  EXPECT_EQ(CostPerWeight(400.0f, 0.0f), 0.0f);
  // A weight this close to zero counts as none; dividing by it would give a huge cost.
  EXPECT_EQ(CostPerWeight(400.0f, 0.00001f), 0.0f);
  // 400 per 1000 square metres at 500000 (500 g per square metre) is 400 * 1000000 / 500000 = 800
  // per 1000 kg. CostPerArea is the inverse: 800 * 500000 / 1000000 = 400.
  EXPECT_FLOAT_EQ(CostPerWeight(400.0f, 500000.0f), 800.0f);
  EXPECT_FLOAT_EQ(CostPerArea(800.0f, 500000.0f), 400.0f);
  EXPECT_TRUE(IsMetricFactor(1.004f));
  EXPECT_FALSE(IsMetricFactor(25.4f));

  const struct {
    float value;
    const char* text;
  } shown[] = {{0.125f, "0.125"}, {7.0f, "7"}, {12.5f, "12.5"}, {0.0f, "0"}};
  for (const auto& s : shown) EXPECT_EQ(FormatTestValue(s.value), s.text) << s.value;

  // Full-width texts are cut inside their field, never half a character.
  char code[kDbBoardTestSize];
  CopyBoardText(code, sizeof code, "ABCDEFGH");
  EXPECT_STREQ(code, "ABCDEF");
  CopyBoardText(code, sizeof code, "AB纸板信");
  // Six bytes are the two letters and two characters of two bytes each. The third character would
  // need eight, more than the field takes beside its terminator.
  EXPECT_EQ(std::strlen(code), 6u);
}

// ---- the sheet and its value pages

TEST_F(BoardInfo, PapersTabFollowsTheBoardAndSolidBoardsHaveNoTest) {
  zidbboard solid = solidboard();
  // A value a solid board should not have, so that storing the sheet below can be seen to clear
  // it.
  solid.testValue = 5.0f;
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CBoardInfoDlg&>(dd);
    CBoardInfoSheet* sheet = d.Sheet();
    EXPECT_EQ(d.text(), "纸板信息");
    EXPECT_EQ(sheet->Pages(), (std::vector<CBoardPropertyPage*>{&sheet->cal, &sheet->cost, &sheet->test}));
    sheet->ActivatePage(&sheet->test);
    EXPECT_FALSE(visible(sheet->test, 1854));
    EXPECT_FALSE(visible(sheet->test, 1856));
    EXPECT_TRUE(visible(sheet->test, 1857));
    // With 1 the sheet first stores what its pages hold into the record; with 0, as further down,
    // it only changes to the board given.
    sheet->SetBoard(&solid, 1);
    EXPECT_EQ(solid.testValue, 0.0f) << "a solid board saves no test value";
    // Leaving the test code of a solid board clears it.
    std::strcpy(solid.test, "T1");
    sheet->test.setdlgitemtext(1853, "T9");
    // Packed as a command message carries it, the notification in the high word and the control's
    // id in the low one. This plays the focus leaving the box without any real focus.
    sheet->test.sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16) | 1853, 0);
    EXPECT_STREQ(solid.test, "");

    zidbboard corrugated = corrugatedboard();
    // An edge image name brings the texture page, the flute and papers the papers page: three
    // fixed pages and these two make five. Going back to the solid board must take both away
    // again.
    std::strcpy(corrugated.edgeImage, "edge.png");
    sheet->SetBoard(&corrugated, 0);
    EXPECT_EQ(sheet->Pages().size(), 5u);
    EXPECT_EQ(sheet->Pages()[3], &sheet->papers) << "added at the end";
    EXPECT_EQ(sheet->Pages()[4], &sheet->texture);
    EXPECT_EQ(sheet->Tab(3)->text(), "纸张");
    sheet->SetBoard(&solid, 0);
    EXPECT_EQ(sheet->Pages().size(), 3u);
    EXPECT_FALSE(sheet->HasPage(&sheet->papers));
    return qb::kAnswerOk;
  };
  CBoardInfoDlg dialog(&solid, 1);
  dialog.DoModal();
  // The checks above live in the hook and would pass unseen if no dialog ran, so the count is
  // checked too.
  EXPECT_EQ(dialogsrun, 1);
}

// Texts filling their fields to the last byte, as a damaged record may
// hold them, are shown within the field.
TEST_F(BoardInfo, FullWidthTextsStayInsideTheirFields) {
  zidbboard board = corrugatedboard();
  // memset leaves no terminator in any of these fields. Code reading them has to stop at the
  // field's size, since strlen would run on into the next member.
  std::memset(board.code, 'C', sizeof board.code);
  std::memset(board.flute, 'F', sizeof board.flute);
  std::memset(board.media[0].flute, 'M', sizeof board.media[0].flute);
  std::memset(board.edgeImage, 'e', sizeof board.edgeImage);
  onmodal = [&](qb::desk::Dialog& dd) {
    // The click on 7126 opens a second dialog while the first is still in its hook, so the same
    // function is entered again. The papers dialog has to be told apart first, because the cast
    // below takes anything else for a CBoardInfoDlg.
    if (auto* p = dynamic_cast<CPapersInfoDlg*>(&dd)) {
      EXPECT_EQ(p->papers.GetBoardFlute(), std::string(sizeof board.flute, 'F'));
      EXPECT_EQ(p->papers.StoredText(10), std::string(sizeof board.media[0].flute, 'M'));
      return static_cast<int>(qb::kAnswerOk);
    }
    auto& d = static_cast<CBoardInfoDlg&>(dd);
    CBoardInfoSheet* sheet = d.Sheet();
    sheet->ActivatePage(&sheet->test);
    EXPECT_EQ(sheet->test.getdlgitemtext(1855), std::string(sizeof board.code - 1, 'C')) << "the box holds 25";
    sheet->ActivatePage(&sheet->texture);
    EXPECT_EQ(sheet->texture.texture.GetEdgeImage(), std::string(sizeof board.edgeImage, 'e'));
    sheet->ActivatePage(&sheet->papers);
    // A read-only sheet always shows the papers button, so it can be clicked whatever the first
    // liner holds.
    SetSheetEditable(sheet, 0);
    click(sheet->papers, 7126);
    // Stored back within the field, terminated.
    sheet->test.setdlgitemtext(1857, std::string(40, 'X'));
    // Forty characters are more than code can hold. Storing must cut them to the size less one and
    // leave the last byte for the terminator.
    sheet->SetBoard(&board, 1);
    EXPECT_EQ(std::strlen(board.code), sizeof board.code - 1);
    return static_cast<int>(qb::kAnswerOk);
  };
  CBoardInfoDlg dialog(&board, 1);
  dialog.DoModal();
  EXPECT_EQ(dialogsrun, 2);
}

// The record stays metric whatever the dialog shows. The second constructor argument chooses the
// units, 0 for inches and 1 for millimetres, and each page converts when it shows a value and when
// it takes one.
TEST_F(BoardInfo, CaliperAndCostPagesInDocumentUnits) {
  zidbboard board = corrugatedboard();
  board.caliper = 5.08f;
  board.testValue = 0.125f;
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CBoardInfoDlg&>(dd);
    CBoardInfoSheet* sheet = d.Sheet();
    SetSheetEditable(sheet, 1);
    // 5.08 mm in the record is shown as 5.08 / 25.4 = 0.2 in.
    EXPECT_NEAR(sheet->cal.caliper.GetValue(nullptr), 0.2f, 1e-6f);
    sheet->cal.caliper.SetValue(0.25f);
    // SetValue changes only the control. The page takes the value into the record on this message:
    // 0.25 in * 25.4 = 6.35 mm.
    sheet->cal.sendmessage(WM_VALUE_CHANGED, 1022, 0);
    EXPECT_NEAR(board.caliper, 6.35f, 1e-5f);
    EXPECT_TRUE(sheet->cal.Modified());
    // Inch cost: a cost per ton of 100 on 1000 lb per 1000 sq ft.
    sheet->ActivatePage(&sheet->cost);
    sheet->cost.weight.SetValue(1000.0f);
    // The weight goes in before the cost per weight, because the area cost is worked out from
    // both. 1000 lb per 1000 square feet is stored as 1000 * 4882.4277.
    sheet->cost.sendmessage(WM_VALUE_CHANGED, 1853, 0);
    EXPECT_NEAR(board.weightPerArea, 4882427.7f, 1.0f);
    sheet->cost.costperweight.SetValue(100.0f);
    sheet->cost.sendmessage(WM_VALUE_CHANGED, 1851, 0);
    // 1.1023114 short tons make 1000 kg, so 100 per ton is 110.23 per 1000 kg. At 4882427.7 the
    // area cost is about 538.2 per 1000 square metres, and 538.2 / 10.76391 shows as 50 per 1000
    // square feet.
    const float area = 100.0f * 1.1023114f * board.weightPerArea / 1000000.0f;
    EXPECT_NEAR(board.costPerArea, area, 1e-3f);
    EXPECT_NEAR(sheet->cost.costperarea.GetValue(nullptr), area / 10.76391f, 1e-3f);
    EXPECT_EQ(sheet->cost.getdlgitemtext(3400), "重量(磅/1000平方英尺):");
    sheet->ActivatePage(&sheet->test);
    EXPECT_EQ(sheet->test.getdlgitemtext(1854), "0.125");
    EXPECT_TRUE(visible(sheet->test, 1854));
    return qb::kAnswerOk;
  };
  CBoardInfoDlg inch(&board, 0);
  inch.DoModal();

  // Millimetres: 500 g per square metre at 800 per 1000 kg.
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CBoardInfoDlg&>(dd);
    CBoardInfoSheet* sheet = d.Sheet();
    sheet->ActivatePage(&sheet->cost);
    EXPECT_EQ(sheet->cost.getdlgitemtext(3400), res(23559));
    EXPECT_EQ(sheet->cost.getdlgitemtext(3401), res(23561));
    sheet->cost.weight.SetValue(500.0f);
    sheet->cost.sendmessage(WM_VALUE_CHANGED, 1853, 0);
    sheet->cost.costperweight.SetValue(800.0f);
    sheet->cost.sendmessage(WM_VALUE_CHANGED, 1851, 0);
    // 500 g is stored as 500000, and 800 * 500000 / 1000000 gives the area cost of 400. In
    // millimetres the page shows that figure unconverted.
    EXPECT_FLOAT_EQ(board.weightPerArea, 500000.0f);
    EXPECT_FLOAT_EQ(board.costPerArea, 400.0f);
    EXPECT_FLOAT_EQ(sheet->cost.costperarea.GetValue(nullptr), 400.0f);
    sheet->cost.weight.SetValue(0.0f);
    sheet->cost.sendmessage(WM_VALUE_CHANGED, 1853, 0);
    EXPECT_EQ(sheet->cost.costperweight.GetValue(nullptr), 0.0f) << "no weight, no cost per weight";
    return qb::kAnswerOk;
  };
  CBoardInfoDlg mm(&board, 1);
  mm.DoModal();
  // Neither dialog raised a message box for the values typed.
  EXPECT_TRUE(boxes.empty());
}

// ---- papers

TEST_F(BoardInfo, PapersShownReadOnlyAndTheButtonOfThePage) {
  zidbboard board = corrugatedboard();
  std::strcpy(board.layers[5].code, "W140");
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CPapersInfoDlg&>(dd);
    EXPECT_EQ(d.text(), "纸张");
    EXPECT_EQ(d.papers.StoredText(0), "K125");
    EXPECT_EQ(d.papers.StoredText(5), "W140");
    // Texts are numbered across the record's arrays: liners from 0 to 5, medium codes from 6 and
    // medium flutes from 10.
    EXPECT_EQ(d.papers.StoredText(6), "M112");
    EXPECT_EQ(d.papers.StoredText(10), "C");
    EXPECT_EQ(d.papers.GetBoardFlute(), "C");
    EXPECT_EQ(d.papers.Box(0).getcursel(), -1) << "no entry carries the code";
    EXPECT_FALSE(enabled(d.papers, 9145));
    EXPECT_FALSE(visible(d.papers, 9187));
    // At most 16 characters of flute.
    auto* flute = dynamic_cast<qb::desk::Edit*>(d.papers.getdlgitem(9186));
    EXPECT_EQ(qobject_cast<QLineEdit*>(flute->widget())->maxLength(), 16);
    d.papers.SetTextsOnly(1);
    d.papers.Box(1).addstring("A100");
    d.papers.Box(1).addstring("K150");
    // Adding entries may leave one selected. Clearing the selection makes sure that a later index
    // can only come from SetLiner2.
    d.papers.Box(1).setcursel(-1);
    d.papers.SetLiner2("K150");
    EXPECT_EQ(d.papers.Box(1).getcursel(), -1) << "texts only: the boxes are not touched";
    d.papers.SetTextsOnly(0);
    d.papers.SetLiner2("K150");
    // K150 was added second, hence index 1. The same call now reaches the box because texts only
    // is off.
    EXPECT_EQ(d.papers.Box(1).getcursel(), 1);
    return qb::kAnswerOk;
  };
  CPapersInfoDlg papers(&board);
  papers.domodal();
  EXPECT_EQ(dialogsrun, 1);

  // The page's button: always for a read-only sheet, else with a first liner.
  zidbboard fluted = solidboard();
  // A flute alone makes the board corrugated, so the papers page is there although no liner has a
  // code.
  std::strcpy(fluted.flute, "B");
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CBoardInfoDlg&>(dd);
    CBoardInfoSheet* sheet = d.Sheet();
    EXPECT_TRUE(sheet->HasPage(&sheet->papers));
    sheet->ActivatePage(&sheet->papers);
    EXPECT_FALSE(visible(sheet->papers, 7126));
    SetSheetEditable(sheet, 0);
    EXPECT_TRUE(visible(sheet->papers, 7126));
    EXPECT_TRUE(enabled(sheet->papers, 7126));
    EXPECT_FALSE(enabled(sheet->papers, 2436));
    SetSheetEditable(sheet, 1);
    std::strcpy(fluted.layers[0].code, "K");
    // The code was written straight into the record, which the page cannot notice by itself;
    // SetEditable makes it look at the first liner again and show the button.
    sheet->papers.SetEditable(1);
    EXPECT_TRUE(visible(sheet->papers, 7126));
    return qb::kAnswerOk;
  };
  CBoardInfoDlg dialog(&fluted, 1);
  // Set before DoModal, so the sheet starts editable and the button is hidden at first for want of
  // a liner code.
  dialog.editable = 1;
  dialog.DoModal();
}

// ---- textures

class RecordingTextures : public CBoardTextureMgr {
 public:
  std::vector<std::string> calls;
  // What every notification returns: 1 lets the control keep the change, 0 refuses it and the
  // control goes back to its old value.
  int answer = 1;
  std::string browsed;
  // The message string is left unset, so after a refusal the control falls back on its own text.
  int OutsideImageChanged(const std::string& name, std::string*) override { return note("outside " + name); }
  int EdgeTextureSwitched(int flag) override { return note("edge on " + std::to_string(flag)); }
  int OutsideWidthChanged(int setting) override { return note("width " + std::to_string(setting)); }
  // The height is cut to a whole number for the note, so 3.5 is noted as "height 3".
  int InsideHeightChanged(float value) override { return note("height " + std::to_string(static_cast<int>(value))); }
  std::string BrowseImageFile(const std::string&) override { return browsed; }

 private:
  int note(const std::string& t) {
    calls.push_back(t);
    return answer;
  }
};

// Follows one texture control through loading, typing, browsing and refusals. The first argument
// of the handlers picks the side, 0 for outside and 1 for inside, and Switched also takes 2 for
// the edge. Each change is put to the manager before it is kept, and the later steps build on the
// values left by the earlier ones.
TEST_F(BoardInfo, TextureControlSettingsAndTheManagersAnswers) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } numbers[] = {{" 2.7 ", true, 2.7}, {"1.2.3", true, 1.2}, {"-", true, 0.0}, {".5", true, 0.5},
                 {"+3", false, 0},     {"1e3", false, 0},   {"", false, 0},    {"a1", false, 0}};
  for (const auto& n : numbers) {
    // None of the expected values, so a parser that reports success without writing a number is
    // caught.
    double v = -99;
    EXPECT_EQ(ParseNumberText(n.text, &v), n.ok) << n.text;
    if (n.ok) {
      EXPECT_DOUBLE_EQ(v, n.value) << n.text;
    }
  }

  CBoardTextureCtrl texture;
  ASSERT_TRUE(CreateChildControl(texture, &host, 0, 0));
  zidbboard board = solidboard();
  std::strcpy(board.edgeImage, "edge.png");
  board.onp = 0;
  // 0 and 7 have entries in their lists and are selected there; 15 has none, so its box shows the
  // number as typed text with nothing selected. The three cases are checked below.
  board.inp = 15;
  board.enp = 7;
  board.wopt = 1;
  // Stored in millimetres and shown in inches: 50.8 / 25.4 = 2.
  board.insideImageHeight = 50.8f;
  texture.LoadRecord(&board, 25.4f);
  EXPECT_FALSE(texture.IsOutsideOn());
  EXPECT_FALSE(texture.IsInsideOn());
  EXPECT_TRUE(texture.IsEdgeOn());
  EXPECT_FALSE(enabled(texture, 9173)) << "shown read-only";
  EXPECT_EQ(texture.GetEdgeImage(), "edge.png");
  EXPECT_TRUE(texture.isdlgbuttonchecked(9170) == qb::kChecked);
  EXPECT_EQ(texture.GetEdgeWrap(), 1);
  EXPECT_FLOAT_EQ(texture.GetInsideHeight(), 2.0f);
  auto box = [&](uint32_t id) { return dynamic_cast<qb::desk::ComboBox*>(texture.getdlgitem(id)); };
  EXPECT_EQ(box(9164)->getcursel(), 0);
  EXPECT_EQ(box(9164)->getlbtext(0), "高度约束");
  EXPECT_EQ(box(9172)->getcursel(), 7);
  EXPECT_EQ(box(9168)->getcursel(), -1);
  EXPECT_EQ(box(9168)->text(), "15");
  texture.SetOutsideWidth(-1);
  EXPECT_EQ(box(9164)->text(), "");

  RecordingTextures manager;
  texture.SetTextureManager(&manager);
  // Loading left the controls read-only; they must be enabled before texts are typed and the focus
  // leaves them.
  texture.SetAllTextureControlsEnabled(1);
  for (const char* bad : {"21", "-3", "ab"}) {
    boxes.clear();
    box(9164)->settext(bad);
    texture.WidthTyped(0);
    ASSERT_EQ(boxes.size(), 1u) << bad;
    EXPECT_EQ(boxes[0], "请在0和20之间输入一个整数");
    QComboBox* combo = qobject_cast<QComboBox*>(box(9164)->widget());
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->lineEdit(), nullptr);
    EXPECT_EQ(combo->lineEdit()->selectedText().toStdString(), bad) << "the refused text is selected whole";
  }
  // Refused texts end at the message box and never reach the manager.
  EXPECT_TRUE(manager.calls.empty());
  box(9164)->settext("2.7");
  texture.WidthTyped(0);
  // A fraction is cut off and not rounded, so 2.7 becomes setting 2.
  EXPECT_EQ(texture.GetOutsideWidth(), 2);
  manager.answer = 0;
  box(9164)->settext("5");
  texture.WidthTyped(0);
  EXPECT_EQ(texture.GetOutsideWidth(), 2) << "a refusal keeps the old setting";
  EXPECT_EQ(box(9164)->getcursel(), 2);

  // The edge switch refused: the old flag comes back.
  texture.checkdlgbutton(9169, qb::kUnchecked);
  // The test has cleared the check box as a click would, and the manager still answers 0. Switched
  // must put back both the flag and the controls that depend on it.
  texture.Switched(2);
  EXPECT_TRUE(texture.IsEdgeOn());
  EXPECT_TRUE(enabled(texture, 9180));

  // Choosing the same file again, in other letters, asks nothing.
  manager.answer = 1;
  texture.SetOutsideImage("kraft.png");
  manager.calls.clear();
  manager.browsed = "KRAFT.PNG";
  // Names are compared without regard to case, so KRAFT.PNG equals the kraft.png already set and
  // no change is reported.
  texture.Browse(0);
  EXPECT_TRUE(manager.calls.empty());
  manager.browsed = "white.png";
  texture.Browse(0);
  EXPECT_EQ(manager.calls, std::vector<std::string>{"outside white.png"});
  EXPECT_EQ(texture.GetOutsideImage(), "white.png");
  // A name the manager refuses is not kept; its message or the default shows.
  manager.answer = 0;
  boxes.clear();
  texture.getdlgitem(9173)->settext("bad.png");
  texture.LeaveFileBox(0);
  EXPECT_EQ(texture.GetOutsideImage(), "white.png");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "请输入有效文件名.");
  // A height refused goes back to the old one.
  texture.getdlgitem(9166)->settext("7");
  texture.LeaveHeightBox(1);
  // The manager still refuses here, so the 7 is dropped and the 2 loaded from the record stays.
  EXPECT_FLOAT_EQ(texture.GetInsideHeight(), 2.0f);
  // Leaving a height box with a text it cannot take: warned, the old value
  // shown again and handed on unchanged; inch sixteenths are taken.
  manager.answer = 1;
  manager.calls.clear();
  boxes.clear();
  qb::desk::Window* height = texture.getdlgitem(9166);
  height->settext("1/0");
  // Sent to the box itself, as the focus leaving it would be. 1/0 is no usable height, yet the
  // manager still hears the old one.
  height->sendmessage(qb::kMsgKillFocus, 0, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "警告: i残留的实际价值被忽视");
  EXPECT_EQ(height->text(), "2.000000");
  EXPECT_EQ(manager.calls, std::vector<std::string>{"height 2"});
  manager.calls.clear();
  // The part after the mark counts sixteenths: 3 + 8/16 = 3.5. The note reads "height 3" only
  // because the recorder cuts the fraction.
  height->settext("3`8");
  height->sendmessage(qb::kMsgKillFocus, 0, 0);
  EXPECT_EQ(manager.calls, std::vector<std::string>{"height 3"});
  EXPECT_FLOAT_EQ(texture.GetInsideHeight(), 3.5f);
  EXPECT_EQ(height->text(), "3.500000");
  texture.destroywindow();
}

// ---- the board tree

class TreeHost : public qb::desk::Dialog {
 public:
  TreeHost() : qb::desk::Dialog(26526) {}
  std::vector<std::pair<uint32_t, uintptr_t>> heard;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    // Keeps only the tree's two messages, with the control id in wparam, and still passes every
    // message on to the dialog.
    if (message == WM_BRDTREE_SELCHANGED || message == WM_BRDTREE_DBLCLK) heard.push_back({message, wparam});
    return qb::desk::Dialog::windowproc(message, wparam, lparam);
  }
};

// A folder's header.name is its key, and a board names its parent by that key in
// header.description. Selecting works by description, by key or by double click, and each
// selection is told to the parent window.
TEST_F(BoardInfo, BoardTreeNestsByParentKeyAndTellsItsParent) {
  TreeHost parent;
  ASSERT_TRUE(parent.createmodeless(nullptr));
  CBRDTreeCtrl tree;
  ASSERT_TRUE(tree.Create({0, 0, 200, 200}, &parent, BOARDTREE_ID));
  tree.LoadBoardHierarchy();
  EXPECT_EQ(tree.tree()->topLevelItemCount(), 0);
  EXPECT_EQ(tree.GetSelectedBoard(), nullptr);
  EXPECT_EQ(tree.SelectStartupBoard(), 0) << "an empty tree has no board to select";

  zidbboardfolder folder{};
  std::strcpy(folder.header.name, "F1");
  folder.header.identifier = 1;
  folder.header.hierKind = 2;
  std::strcpy(folder.folderName, "Kraft");
  zidbboard a = corrugatedboard(), b = solidboard(), c = solidboard();
  for (zidbboard* board : {&a, &b, &c}) {
    board->header.identifier = 2;
    std::strcpy(board->header.description, "F1");
    // The same description for all three, so that a search by description has to choose between
    // them.
    std::strcpy(board->description, "Same");
  }
  std::strcpy(a.header.name, "A");
  a.keyId = 11;
  std::strcpy(b.header.name, "B");
  b.keyId = 12;
  // AAA sorts before the SBS of the first board although it comes later in the list, which shows
  // that labels and not the loading order decide.
  std::strcpy(b.code, "AAA");
  std::strcpy(c.header.name, "C");
  std::strcpy(c.header.description, "nowhere");
  c.keyId = 13;
  // The tree works with pointers to these records and hands the same ones back from
  // GetSelectedBoard, so they must live as long as it uses them.
  tree.entries = {&folder, &a, &b, &c};
  tree.LoadBoardHierarchy();
  QTreeWidget* t = tree.tree();
  ASSERT_EQ(t->topLevelItemCount(), 2) << "a parent key naming no folder is the top level";
  QTreeWidgetItem* kraft = t->findItems("Kraft", Qt::MatchExactly)[0];
  ASSERT_EQ(kraft->childCount(), 2);
  EXPECT_EQ(kraft->child(0)->text(0).toStdString(), "AAA (Same) ") << "children sorted by label";
  EXPECT_EQ(kraft->child(1)->text(0).toStdString(), "SBS (Same) ");
  // Folders and boards show their pictures, another one when chosen.
  for (QTreeWidgetItem* item : {kraft, kraft->child(0)}) {
    const QIcon icon = item->icon(0);
    ASSERT_FALSE(icon.isNull()) << item->text(0).toStdString();
    const QImage normal = icon.pixmap(16, 15).toImage(), chosen = icon.pixmap(16, 15, QIcon::Selected).toImage();
    EXPECT_NE(normal, chosen) << item->text(0).toStdString();
    EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0) << "the mask grey is see-through";
  }
  EXPECT_NE(kraft->icon(0).pixmap(16, 15).toImage(), kraft->child(0)->icon(0).pixmap(16, 15).toImage());

  EXPECT_EQ(tree.SelectBoardByDescription("Same"), 1);
  // All three match. The folder is walked into before the top-level board, and inside it AAA comes
  // first.
  EXPECT_EQ(tree.GetSelectedBoard(), &b) << "the first in walking order";
  EXPECT_EQ(tree.SelectBoardByKey(13), 1);
  EXPECT_EQ(tree.GetSelectedBoard(), &c);
  EXPECT_EQ(tree.SelectBoardByKey(99), 0);
  EXPECT_FALSE(parent.heard.empty());
  EXPECT_EQ(parent.heard.back().first, WM_BRDTREE_SELCHANGED);

  // Emptied so that the checks below see only what the double clicks send.
  parent.heard.clear();
  tree.DoubleClicked(kraft);
  EXPECT_EQ(tree.GetSelectedBoard(), nullptr) << "a folder is no board";
  for (const auto& h : parent.heard) EXPECT_NE(h.first, WM_BRDTREE_DBLCLK) << "a folder's double click sends nothing";
  tree.DoubleClicked(kraft->child(0));
  ASSERT_FALSE(parent.heard.empty());
  // The last message is the double click, so any change of selection has been told before it.
  EXPECT_EQ(parent.heard.back(), (std::pair<uint32_t, uintptr_t>{WM_BRDTREE_DBLCLK, BOARDTREE_ID}));
  tree.destroywindow();
  parent.destroywindow();
}

// ---- the board information dialog

TEST_F(BoardInfo, DialogShowsTheDesignsBoardReadOnly) {
  // No database board: zeros, editable, and OK changes nothing.
  put("BRD.CAL", 3.0f);
  // The design has a caliper of 3 but no board key, so the dialog starts from an empty record and
  // does not take the design's value. OK must leave the 3 as it was.
  onmodal = [&](qb::desk::Dialog& dd) {
    auto& d = static_cast<CBoardInfo&>(dd);
    EXPECT_EQ(d.text(), "纸板信息");
    EXPECT_EQ(d.board.caliper, 0.0f);
    EXPECT_EQ(d.Sheet()->Editable(), 1);
    EXPECT_TRUE(enabled(d, 2780));
    EXPECT_TRUE(enabled(d.Sheet()->cal, 1022));
    EXPECT_FALSE(visible(d, 2973)) << "mode 0 hides the parameter sets";
    EXPECT_FALSE(visible(d, 2976));
    EXPECT_FALSE(visible(d, 7008));
    EXPECT_FALSE(visible(d, 2));
    EXPECT_TRUE(visible(d, 7071));
    d.onok();
    return d.result();
  };
  CBoardInfo plain(nullptr, 0, z, 1, 0);
  EXPECT_EQ(plain.DoModal(), qb::kAnswerOk);
  EXPECT_FLOAT_EQ(real("BRD.CAL"), 3.0f);

  // An inch design with a corrugated database board that names textures.
  z->unitscale = 25.4f;
  // The key and status make the design's board a database board, which is shown read-only. Its
  // values are in the design's inches and are converted for the record: 0.2 * 25.4 = 5.08.
  put("DBREC.BOARD.KEYID", 42);
  put("DBREC.BOARD.STATUS", 1);
  put("BRD.CAL", 0.2f);
  idefinevariable(z, "BRD.FLU$");
  // The flute makes the board corrugated, which gives the sheet its papers page.
  isetitextvar(z, "BRD.FLU$", "BC");
  idefinevariable(z, "BRD.BDD$");
  isetitextvar(z, "BRD.BDD$", "Double wall");
  idefinevariable(z, "BRD.OIMG$");
  isetitextvar(z, "BRD.OIMG$", "kraft.png");
  int inner = 0;
  onmodal = [&](qb::desk::Dialog& dd) {
    // The texture button's dialog works in inches.
    if (auto* t = dynamic_cast<CTextureInfoDlg*>(&dd)) {
      // Counts the dialogs opened from inside the main one. Both buttons enter this hook again, so
      // the inner types are tested before the cast to CBoardInfo.
      ++inner;
      EXPECT_EQ(t->text(), "楞向");
      EXPECT_EQ(t->texture.GetOutsideImage(), "kraft.png");
      EXPECT_TRUE(t->texture.IsOutsideOn());
      return static_cast<int>(qb::kAnswerOk);
    }
    // So does the small board dialog, read-only.
    if (auto* small = dynamic_cast<CBoardInfoDlg*>(&dd)) {
      ++inner;
      EXPECT_EQ(small->Sheet()->cal.UnitFactor(), 25.4f);
      EXPECT_NEAR(small->Sheet()->cal.caliper.GetValue(nullptr), 0.2f, 1e-6f);
      EXPECT_FALSE(enabled(small->Sheet()->cal, 1022));
      return static_cast<int>(qb::kAnswerOk);
    }
    auto& d = static_cast<CBoardInfo&>(dd);
    CBoardInfoSheet* sheet = d.Sheet();
    EXPECT_NEAR(d.board.caliper, 5.08f, 1e-5f);
    EXPECT_EQ(d.board.keyId, 42);
    EXPECT_NEAR(sheet->cal.caliper.GetValue(nullptr), 0.2f, 1e-6f);
    EXPECT_EQ(sheet->Editable(), 0);
    EXPECT_FALSE(enabled(sheet->cal, 1022));
    EXPECT_FALSE(enabled(d, 2780));
    EXPECT_EQ(d.getdlgitemtext(2780), "Double wall");
    EXPECT_TRUE(sheet->HasPage(&sheet->papers));
    EXPECT_FALSE(sheet->HasPage(&sheet->texture)) << "textures only through their button";
    EXPECT_FALSE(d.Millimetres());
    click(d, 7071);
    click(d, 2976);
    // Without this count the checks for the two inner dialogs could be skipped unnoticed.
    EXPECT_EQ(inner, 2);
    d.onok();
    return d.result();
  };
  CBoardInfo inch(nullptr, 0, z, 1, 0);
  inch.DoModal();
  EXPECT_FLOAT_EQ(real("BRD.CAL"), 0.2f) << "nothing is written back";

  // Esc with the start-up board flag closes as OK.
  onmodal = [&](qb::desk::Dialog& dd) {
    dd.oncancel();
    return dd.result();
  };
  CBoardInfo startup(nullptr, 1, z, 1, 0);
  EXPECT_EQ(startup.DoModal(), qb::kAnswerOk);
  CBoardInfo normal(nullptr, 0, z, 1, 0);
  EXPECT_EQ(normal.DoModal(), qb::kAnswerCancel);
}

// Mode 1 shows the board tree beside the parameter sets, mode 2 the parameter sets alone. Both
// hide the description part and the texture button.
TEST_F(BoardInfo, SingleDesignAndParameterSetModes) {
  idefinevariable(z, "PSET.");
  idefinevariable(z, "PSET.NAME$");
  isetitextvar(z, "PSET.NAME$", "Folding");
  const struct {
    int mode;
    const char* caption;
    bool tree;
  } modes[] = {{1, "单一设计设置", true}, {2, "改变参数设定", false}};
  for (const auto& m : modes) {
    onmodal = [&](qb::desk::Dialog& dd) {
      auto& d = static_cast<CBoardInfo&>(dd);
      EXPECT_EQ(d.text(), m.caption);
      EXPECT_FALSE(visible(d, 2779)) << "the description part is hidden";
      EXPECT_FALSE(visible(d, 7071));
      EXPECT_TRUE(visible(d, 2973));
      EXPECT_EQ(visible(d, 2975), m.tree);
      if (m.mode == 2) { EXPECT_EQ(d.ParamSetName(), "Folding"); }
      if (m.mode == 1) {
        // The bar between the groups drags and the board group follows it.
        auto at = [&](uint32_t id) {
          const qb::winrect r = d.getdlgitem(id)->windowrect();
          // Window rectangles are in screen coordinates; turned into the dialog's own, positions
          // from before and after the drag can be compared.
          return d.screentoclient({r.left, r.top}).x;
        };
        const int group = at(2975), bar = at(2381);
        d.splitter.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(1, 5));
        EXPECT_TRUE(d.splitter.IsDragging());
        // Pressed at x 1 and moved to x -19, the bar goes 20 to the left, and the board group must
        // move by the same amount.
        d.splitter.sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, qb::makelparam(-19, 5));
        d.splitter.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(-19, 5));
        EXPECT_EQ(at(2381), bar - 20);
        EXPECT_EQ(at(2975), group - 20);
      }
      return static_cast<int>(qb::kAnswerOk);
    };
    CBoardInfo dialog(&doc, 0, nullptr, 1, 0);
    // Has to be set before DoModal, which lays the dialog out for the mode.
    dialog.mode = m.mode;
    dialog.DoModal();
  }
  EXPECT_EQ(dialogsrun, 2);
  EXPECT_TRUE(boxes.empty());
}

// ---- colours and gloss

class PickingColours : public CBoardMaterialMgr {
 public:
  uint32_t pick = 0;
  int accept = 1;
  std::vector<float> glosses;
  // Plays a user who picks a colour and confirms. Whether the pick is kept is decided afterwards
  // by ColourChanged, which returns accept.
  int ChooseColour(uint32_t* colour, int, int, CBoardMaterialDlg*) override {
    *colour = pick;
    return 1;
  }
  int ColourChanged(int, int, uint32_t) override { return accept; }
  int OutsideGlossChanged(float gloss) override {
    glosses.push_back(gloss);
    return accept;
  }
};

// In the simple form only the main colour and the gloss are chosen and the others follow from
// them. Colours hold red in the lowest byte, then green, then blue.
TEST(BoardColours, RulesOfTheSimpleForm) {
  uint32_t ambient = 1, specular = 1, emissive = 1;
  DeriveColours(0x0000FF, 50.0f, &ambient, &specular, &emissive);
  // Three tenths of red 255 is 76.5, cut to 76. A gloss of 50 gives the specular grey 127, which
  // is 7F in each byte, and emissive is black.
  EXPECT_EQ(ambient, 76u);
  EXPECT_EQ(specular, 0x7F7F7Fu);
  EXPECT_EQ(emissive, 0u);
  // The largest part becomes 40 percent of 255 = 102 and the rest keep their proportion: 100 * 102
  // / 200 = 51. Black has no proportion to keep and turns into the grey 102, or 0x66.
  EXPECT_EQ(GlossToColour(40.0f, 200 | (100 << 8)), 102u | (51u << 8));
  EXPECT_EQ(GlossToColour(40.0f, 0), 0x666666u);
  EXPECT_EQ(GlossToColour(40.0f, 0xFFFFFFFFu), 0x666666u) << "unset counts as black";
  EXPECT_EQ(ColourToGloss(0xFFFFFFFFu), 0.0f);
  // The largest part decides the gloss, so a full green alone gives 100.
  EXPECT_NEAR(ColourToGloss(0x00FF00), 100.0f, 1e-4f);
  EXPECT_EQ(ScaleColour(0xFF204080u, 0.5f), 0x102040u) << "the fourth byte becomes 0";
  EXPECT_EQ(RoundToWhole(42.49f), 42.0f);
  EXPECT_EQ(RoundToWhole(42.5f), 43.0f);
}

TEST_F(BoardInfo, ColourControlPicksGlossAndLayout) {
  CBoardMaterialDlg material;
  ASSERT_TRUE(CreateChildControl(material, &host, 0, 0));
  PickingColours manager;
  material.SetColourManager(&manager);
  material.SetOutsideGloss(50.0f, 1);
  EXPECT_EQ(material.getdlgitemtext(9110), "50.00");
  manager.pick = 0x0000FF;
  material.ColourButton(0, CBoardMaterialDlg::kDiffuse);
  EXPECT_EQ(material.GetOutsideColour(CBoardMaterialDlg::kDiffuse), 0x0000FFu);
  // Derived from the picked red and the gloss of 50 set before, with the same numbers as in the
  // test of the rules.
  EXPECT_EQ(material.GetOutsideColour(CBoardMaterialDlg::kAmbient), 76u);
  EXPECT_EQ(material.GetOutsideColour(CBoardMaterialDlg::kSpecular), 0x7F7F7Fu);
  EXPECT_EQ(material.GetOutsideColour(CBoardMaterialDlg::kEmissive), 0u);
  EXPECT_TRUE(material.Shown(0, CBoardMaterialDlg::kSpecular));
  EXPECT_EQ(material.getdlgitemtext(9111), "0.00") << "an empty transparency becomes 0";
  EXPECT_FALSE(visible(material, 9100)) << "the simple form hides the ambient row";

  // A refused pick changes nothing.
  manager.accept = 0;
  manager.pick = 0x00FF00;
  material.ColourButton(0, CBoardMaterialDlg::kDiffuse);
  // The manager was asked after the pick and answered 0, so the red from before remains.
  EXPECT_EQ(material.GetOutsideColour(CBoardMaterialDlg::kDiffuse), 0x0000FFu);
  manager.accept = 1;

  for (const char* bad : {"100.5", "-1", "x"}) {
    boxes.clear();
    material.getdlgitem(9110)->settext(bad);
    material.LeaveBox(9110);
    ASSERT_EQ(boxes.size(), 1u) << bad;
    EXPECT_EQ(boxes[0], "请在0和100之间输入一个整数");
  }
  boxes.clear();
  material.getdlgitem(9110)->settext("40");
  material.LeaveBox(9110);
  EXPECT_FLOAT_EQ(material.GetOutsideGloss(), 40.0f);
  // A new gloss also moves the specular colour: 40 percent of 255 is 102, or 0x66 in each byte.
  EXPECT_EQ(material.GetOutsideColour(CBoardMaterialDlg::kSpecular), 0x666666u);
  material.getdlgitem(9110)->settext("42.5");
  material.LeaveBox(9110);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FLOAT_EQ(material.GetOutsideGloss(), 42.5f);
  // Spins step by ten and stay within 0 to 100.
  material.getdlgitem(9110)->settext("95");
  material.Spin(9136, -1);
  // -1 steps up. 95 + 10 would pass 100, so nothing happens and even the typed text keeps its
  // form.
  EXPECT_EQ(material.getdlgitemtext(9110), "95");
  material.Spin(9136, 1);
  // 1 steps down: 95 - 10 = 85. The step starts from the text in the box, as the 95 had not been
  // taken over as gloss, and writes the result with two decimals.
  EXPECT_EQ(material.getdlgitemtext(9110), "85.00");
  EXPECT_FLOAT_EQ(material.GetOutsideGloss(), 85.0f);
  manager.accept = 0;
  material.Spin(9136, 1);
  EXPECT_FLOAT_EQ(material.GetOutsideGloss(), 85.0f) << "a refusal puts the old gloss back";
  EXPECT_EQ(material.getdlgitemtext(9110), "85.00");

  material.SetColourLayout(&material, 1);
  EXPECT_TRUE(visible(material, 9128));
  // Kept to compare with the one-sided layout, which has to make the control shorter and not
  // merely hide the second side.
  const int twosided = material.clientrect().height();
  material.SetColourLayout(&material, 0);
  EXPECT_FALSE(visible(material, 9128));
  EXPECT_FALSE(visible(material, 9112));
  EXPECT_EQ(material.getdlgitemtext(9121), "颜色");
  EXPECT_LT(material.clientrect().height(), twosided);
  EXPECT_FALSE(material.Shown(1, CBoardMaterialDlg::kDiffuse));
  material.destroywindow();
}

}  // namespace
