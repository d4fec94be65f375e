// The colour controls: CMYK to RGB, the table lines and their names, the
// colour control's custom entries and typed components, the CMYK dialog.
#include "buildpaths.h"
#include "ui/common/controls/colourcontrols.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "iface/items.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "ui/common/util/filepaths.h"

namespace {

// The parent window for the colour controls. A control is created on it at a given point, and the
// tests then play the user by setting a text or selection and sending the command message that
// would follow, because the control reacts to that message. The window goes with the object, so it
// is declared before the controls that use it.
class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 500, 300};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

// Supplies the ids the base class asks for and records its change reports. The tests build their
// command messages from the same numbers, 1519 for the combo and 1521 for the second edit, so the
// two must stay in step.
class TestColorCtrl : public CColorCtrl {
 public:
  uint32_t GetCtrlId() const override { return 1518; }
  uint32_t GetComboId() const override { return 1519; }
  uint32_t GetCyanEditId() const override { return 1520; }
  uint32_t GetMagentaEditId() const override { return 1521; }
  uint32_t GetYellowEditId() const override { return 1522; }
  uint32_t GetBlackEditId() const override { return 1523; }
  void OnColorChanged(int c, int m, int y, int k) override { changes.push_back({c, m, y, k}); }
  // One entry for each report, with the components in the order they were passed.
  std::vector<std::vector<int>> changes;
};

// Collects the message boxes raised during its lifetime and answers them with OK. The hook holds a
// pointer to this object, so it must not be copied or moved while active. The destructor does not
// bring back an earlier hook, so two of these should not be nested.
struct Boxes {
  std::vector<std::string> texts, captions;
  Boxes() {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      texts.push_back(c.text);
      captions.push_back(c.caption);
      return qb::kAnswerOk;
    });
  }
  ~Boxes() {
    // From here on a message box counts as a test failure, which also guards the code that runs
    // after the object has gone.
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
};

// Goes through the table line parser to reach the conversion. The null pointers say that the
// separate components are not wanted.
qb::colorref rgbof(int c, int m, int y, int k) {
  char line[64];
  std::snprintf(line, sizeof line, "X %d %d %d %d", c, m, y, k);
  return ParseColorEntry(line, nullptr, nullptr, nullptr, nullptr);
}

TEST(ColourControls, CmykBecomesTheSwatchColour) {
  // Full black wins over the other components, as in the 37 80 12 100 row. Half black gives 127,
  // since 127.5 is cut and not rounded.
  struct {
    int c, m, y, k, r, g, b;
  } cases[] = {
      {0, 0, 0, 0, 255, 255, 255}, {100, 0, 0, 0, 0, 160, 198}, {0, 0, 0, 100, 0, 0, 0},
      {37, 80, 12, 100, 0, 0, 0},  {0, 0, 0, 50, 127, 127, 127}, {0, 0, 100, 0, 255, 255, 0},
      {0, 100, 100, 0, 255, 0, 0}, {100, 100, 100, 0, 0, 0, 0},
  };
  for (const auto& t : cases) {
    const qb::colorref c = rgbof(t.c, t.m, t.y, t.k);
    EXPECT_EQ(qb::redof(c), t.r) << t.c << ' ' << t.m << ' ' << t.y << ' ' << t.k;
    EXPECT_EQ(qb::greenof(c), t.g) << t.c << ' ' << t.m << ' ' << t.y << ' ' << t.k;
    EXPECT_EQ(qb::blueof(c), t.b) << t.c << ' ' << t.m << ' ' << t.y << ' ' << t.k;
  }
  // Values from the right; junk, huge and negative values stay components.
  int c, m, y, k;
  // The last four numbers count, so 1 and 2 are left over with the name and the result is 0 100
  // 100 30.
  ParseColorEntry("Dark_Red 1 2 0 100 100 30", &c, &m, &y, &k);
  EXPECT_EQ((std::vector<int>{c, m, y, k}), (std::vector<int>{0, 100, 100, 30}));
  // Out of range values are clamped, 1e30 to 100 and -7 to -1; text that is no number, nan
  // included, becomes 0.
  ParseColorEntry("Odd 1e30 -7 abc nan", &c, &m, &y, &k);
  EXPECT_EQ((std::vector<int>{c, m, y, k}), (std::vector<int>{100, -1, 0, 0}));
  // Long lines are cut where the control's reads end; empty lines go.
  const std::string longline = "Long " + std::string(140, '1');
  // The long line has 5 + 140 = 145 characters, so a limit of 132 splits it into 132 and 13. The
  // empty line yields no entry.
  EXPECT_EQ(SplitColorTableLines("A 1 2 3 4\n\n" + longline + "\nB", 132),
            (std::vector<std::string>{"A 1 2 3 4", longline.substr(0, 132), longline.substr(132), "B"}));
  // A limit of 0 turns the cutting off.
  EXPECT_EQ(SplitColorTableLines(longline + "\n", 0), (std::vector<std::string>{longline}));
  // Reading from the right, 5 is the fourth component and the word Short becomes 0 as the third.
  // The two with nothing left to read stay at -1.
  ParseColorEntry("Short 5", &c, &m, &y, &k);
  EXPECT_EQ((std::vector<int>{c, m, y, k}), (std::vector<int>{-1, -1, 0, 5})) << "the name is read as a value";
}

TEST(ColourControls, NumbersOfTheEdits) {
  int v = 0;
  // This parser takes digits alone: leading zeros pass and both ends of the range are included,
  // but a sign, a blank or a decimal point is refused.
  EXPECT_TRUE(ParseDigitsInRange("050", 0, 100, &v));
  EXPECT_EQ(v, 50);
  EXPECT_TRUE(ParseDigitsInRange("100", 0, 100, &v));
  for (const char* bad : {"-5", " 5", "5.0", "101", "", "99999999999"})
    EXPECT_FALSE(ParseDigitsInRange(bad, 0, 100, &v)) << bad;
  // The looser parser allows blanks around the number and a leading minus.
  EXPECT_TRUE(ParseIntText(" 7 ", &v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(ParseIntText("-5", &v));
  EXPECT_EQ(v, -5);
  // A lone minus is accepted and reads as 0, while an empty or blank text is refused.
  EXPECT_TRUE(ParseIntText("-", &v));
  EXPECT_EQ(v, 0);
  for (const char* bad : {"", "  ", "5-", "x", "1 2", "99999999999"}) EXPECT_FALSE(ParseIntText(bad, &v)) << bad;
}

TEST(ColourControls, TheColourControlFindsNamesAndAddsCustomColours) {
  Owner owner;
  TestColorCtrl ctrl;
  qb::winpoint at{10, 10};
  ASSERT_EQ(ctrl.Create(at, &owner), 0);
  C3DColorCombo& combo = ctrl.Combo();
  // The installed table decides this number, so later counts are given relative to it.
  const int loaded = combo.EntryCount();
  ASSERT_GT(loaded, 10) << "the installed table";
  EXPECT_EQ(combo.getcount(), loaded);
  EXPECT_TRUE(combo.HasColorName("Light Blue"));
  // The underscore of a table line is shown as a blank, and the lookup goes by the shown name.
  EXPECT_FALSE(combo.HasColorName("Light_Blue"));
  int c, m, y, k;
  combo.GetColorByName("Light Blue", &c, &m, &y, &k);
  EXPECT_EQ((std::vector<int>{c, m, y, k}), (std::vector<int>{40, 0, 0, 0}));
  // The name is what stands before the first blank. With no blank at all, or with one right at the
  // start, it is empty.
  EXPECT_EQ(C3DColorCombo::GetDisplayName("NoBlank"), "");
  EXPECT_EQ(C3DColorCombo::GetDisplayName(" 1 2 3 4"), "");

  // Four times -1 means no colour: the edits are emptied and nothing is selected.
  ctrl.SetColor(-1, -1, -1, -1);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(ctrl.ComponentEdit(n).text(), "");
  EXPECT_EQ(combo.getcursel(), -1);
  EXPECT_EQ(combo.getcount(), loaded) << "no colour adds no entry";

  ctrl.SetColor(0, 0, 0, 100);
  EXPECT_EQ(ctrl.GetSelectedName(), "Black");
  ctrl.SetColor(10, 20, 30, 0);
  EXPECT_EQ(combo.getcount(), loaded + 1);
  // A colour the table lacks is appended under a name made from its place in the list. With 40
  // entries loaded it would be Color41 10 20 30 0.
  EXPECT_EQ(combo.Entries().back(), "Color" + std::to_string(loaded + 1) + " 10 20 30 0");
  EXPECT_EQ(ctrl.GetSelectedName(), "Color" + std::to_string(loaded + 1));
  EXPECT_EQ(ctrl.ComponentEdit(2).text(), "30");
  // Values set by the program do not count as edited; a typed text does, as a later test shows.
  EXPECT_FALSE(ctrl.Edited());
  ctrl.SetColor(10, 20, 30, 0);
  EXPECT_EQ(combo.getcount(), loaded + 1) << "found again, not added twice";

  // A choice in the combo fills the edits and tells the owner.
  combo.setcursel(0);
  // The message is sent by hand because selecting an entry from code does not announce itself the
  // way a user's choice does.
  ctrl.sendmessage(qb::kMsgCommand, qb::makewparam(1519, qb::kNotifyComboSelChange), 0);
  EXPECT_EQ(ctrl.ComponentEdit(0).text(), "0");
  // Exactly one report, so the SetColor calls above made none.
  ASSERT_EQ(ctrl.changes.size(), 1u);
  EXPECT_EQ(ctrl.changes[0], (std::vector<int>{0, 0, 0, 0}));
}

// A line of the open list: the name over the line, the swatch over its
// right part (from 60 % of the width to 5 pixels short of the edge), a navy
// frame only while selected.
TEST(ColourControls, TheListLinesShowTheNameAndARightHandSwatch) {
  Owner owner;
  TestColorCtrl ctrl;
  qb::winpoint at{10, 10};
  ASSERT_EQ(ctrl.Create(at, &owner), 0);
  C3DColorCombo& combo = ctrl.Combo();
  // The new entry's index is passed straight on, so the entry drawn below is the cyan one.
  combo.setcursel(combo.AddColorEntry("Pure_Cyan 100 0 0 0"));
  auto* box = qobject_cast<QComboBox*>(combo.widget());
  ASSERT_NE(box, nullptr);
  const QModelIndex index = box->model()->index(box->currentIndex(), 0);
  QStyleOptionViewItem option;
  // At 100 pixels wide, percentages of the width are pixel columns: the swatch starts at column 60
  // and ends at column 94.
  option.rect = QRect(0, 0, 100, C3DColorCombo::kItemHeight);
  option.palette = box->palette();
  auto draw = [&](bool selected) {
    QImage image(100, C3DColorCombo::kItemHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    option.state = selected ? QStyle::State_Selected : QStyle::State_None;
    QPainter painter(&image);
    // The delegate paints straight into an image, so the line can be examined without opening the
    // list.
    box->itemDelegate()->paint(&painter, option, index);
    return image;
  };
  const QImage plain = draw(false), chosen = draw(true);
  const QColor cyan(0, 160, 198);
  EXPECT_EQ(plain.pixelColor(60, 8), cyan);
  EXPECT_EQ(plain.pixelColor(94, 13), cyan);
  EXPECT_NE(plain.pixelColor(95, 8), cyan) << "5 pixels short of the right edge";
  EXPECT_NE(plain.pixelColor(59, 8), cyan);
  EXPECT_NE(plain.pixelColor(60, 1), cyan);
  EXPECT_EQ(chosen.pixelColor(0, 0), QColor(0, 0, 128));
  EXPECT_NE(plain.pixelColor(0, 0), QColor(0, 0, 128));
}

TEST(ColourControls, TypedComponentsAreCheckedWhenAnEditIsLeft) {
  Owner owner;
  TestColorCtrl ctrl;
  qb::winpoint at{10, 10};
  ASSERT_EQ(ctrl.Create(at, &owner), 0);
  struct {
    const char* text;
    bool ok;
  } cases[] = {{"050", true}, {"100", true}, {"", true}, {"-5", false}, {"5.0", false}, {"101", false}, {" 5", false}};
  for (const auto& t : cases) {
    // A fresh collector for each text, so a box from one case cannot be counted in the next.
    Boxes boxes;
    ctrl.SetColor(0, 0, 0, 0);
    ctrl.ComponentEdit(1).settext(t.text);
    EXPECT_TRUE(ctrl.Edited());
    // Cleared here so that the count below covers the loss of focus alone.
    ctrl.changes.clear();
    ctrl.sendmessage(qb::kMsgCommand, qb::makewparam(1521, qb::kNotifyEditKillFocus), 0);
    // The two outcomes exclude each other: a good value is reported without a box, a bad one
    // raises a box and is not reported.
    EXPECT_EQ(boxes.texts.empty(), t.ok) << t.text;
    if (!boxes.texts.empty()) {
      EXPECT_EQ(boxes.texts[0], "请在0和100之间输入一个整数");
    }
    EXPECT_EQ(ctrl.changes.size(), t.ok ? 1u : 0u) << t.text;
    int c, m, y, k;
    if (!t.ok) {
      EXPECT_FALSE(ctrl.ReadEditValues(&c, &m, &y, &k));
      // Reading stops at the first bad edit, which is marked -2. The yellow one after it stays at
      // -1 although its edit holds 0.
      EXPECT_EQ(m, -2) << "the failing component";
      EXPECT_EQ(y, -1);
    }
  }
  Boxes boxes;
  ctrl.ComponentEdit(1).settext("050");
  int c, m, y, k;
  ASSERT_TRUE(ctrl.ReadEditValues(&c, &m, &y, &k));
  EXPECT_EQ(m, 50);
}

TEST(ColourControls, AMissingTableIsReportedAndTheComboStaysEmpty) {
  // Takes the table's folder off all three search lists. They are shared by the whole program, so
  // they are put back at the end for the tests that follow.
  for (int list = 0; list < 3; ++list) iremovesearch(QB_DATA_DIR "/start", list);
  Owner owner;
  TestColorCtrl ctrl;
  {
    Boxes boxes;
    qb::winpoint at{10, 10};
    // Create reports success even without a table; the failure shows in the message box and the
    // empty combo.
    EXPECT_EQ(ctrl.Create(at, &owner), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "表格错误");
    // Only the beginning is compared, as more text may follow the table's name.
    EXPECT_EQ(boxes.texts[0].rfind("在打开表格是出错  - TBLFCCOL\n", 0), 0u) << boxes.texts[0];
  }
  {
    // Off the search path, a table in the working folder is read.
    const std::filesystem::path was = std::filesystem::current_path();
    const std::filesystem::path here = std::filesystem::temp_directory_path() / "qb_colourtable_cwd";
    std::filesystem::create_directories(here);
    std::ofstream(here / "TBLFCCOL") << "Dark_Red 0 100 100 0\n";
    std::filesystem::current_path(here);
    Boxes boxes;
    TestColorCtrl local;
    qb::winpoint at{10, 10};
    local.Create(at, &owner);
    // The working folder is put back before the temporary one is deleted. The table was read
    // inside Create, so the entry is still there afterwards.
    std::filesystem::current_path(was);
    std::filesystem::remove_all(here);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(local.Combo().getcount(), 1);
  }
  for (int list = 0; list < 3; ++list) iaddsearch(QB_DATA_DIR "/start", "", list, false);
  EXPECT_EQ(ctrl.Combo().getcount(), 0);
}

TEST(ColourControls, TheCmykDialogTakesAnEntryOrTheTypedValues) {
  std::string table;
  ASSERT_TRUE(FindTextFileOnSearchPath("TBLFCCOL", &table));
  int answer = 0;
  qb::colorref swatch = 0;
  int boxes = 0;
  // Runs in place of the user while the dialog is open, and the dialog's own result is handed back
  // as the answer.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& dlg = static_cast<CCMYKColorDlg&>(d);
    swatch = dlg.Swatch().Brush();
    EXPECT_GT(dlg.Combo().getcount(), 10);
    // The colour passed to the constructor has been looked up in the table and its entry chosen.
    EXPECT_EQ(dlg.Combo().getlbtext(dlg.Combo().getcursel()), "Cyan");
    EXPECT_EQ(d.getdlgitemtext(9140), "100");
    // Typing an unknown colour clears the choice; -5 is refused.
    Boxes box;
    d.setdlgitemtext(9141, "-5");
    d.windowproc(qb::kMsgCommand, qb::makewparam(9141, qb::kNotifyEditKillFocus), 0);
    boxes = static_cast<int>(box.texts.size());
    // Blanks around the number pass here, unlike in the colour control, where " 5" is refused.
    d.setdlgitemtext(9141, " 7 ");
    d.windowproc(qb::kMsgCommand, qb::makewparam(9141, qb::kNotifyEditKillFocus), 0);
    // The table has no entry for 100 7 0 0, so the choice is cleared and OK takes the typed
    // values.
    EXPECT_EQ(dlg.Combo().getcursel(), -1);
    d.onok();
    return d.result();
  });
  CCMYKColorDlg dlg(100, 0, 0, 0);
  // The path has to be set before DoModal, since the combo is already filled when the hook runs.
  dlg.tablepath = table;
  answer = dlg.DoModal();
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(answer, qb::kAnswerOk);
  EXPECT_EQ(boxes, 1);
  // The colour control's conversion gives 160 for the same cyan, so the two results must not be
  // compared for equality.
  EXPECT_EQ(qb::greenof(swatch), 158) << "the swatch goes through whole percentages: 62% of 255";
  EXPECT_EQ((std::vector<int>{dlg.cyan, dlg.magenta, dlg.yellow, dlg.black}), (std::vector<int>{100, 7, 0, 0}));
  // Without a colour the result is 0, the same value as black.
  EXPECT_EQ(CCMYKColorDlg(-1, -1, -1, -1).GetRgbColor(), 0u);
  EXPECT_EQ(CCMYKColorDlg(0, 0, 0, 0).GetRgbColor(), qb::rgbcolor(255, 255, 255));

  // Nothing valid typed and nothing chosen: cancelled.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    d.setdlgitemtext(9140, "abc");
    d.onok();
    return d.result();
  });
  // With -1 throughout there is no entry to fall back on, so OK ends as a cancel. The hook left by
  // Boxes is still set, so a message box here would fail the test.
  CCMYKColorDlg bad(-1, -1, -1, -1);
  EXPECT_EQ(bad.DoModal(), qb::kAnswerCancel);
  qb::desk::setmodalhook(nullptr);
}

TEST(ColourControls, Showcase) {
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  {
    std::ofstream f(out / "colours.txt");
    f << "C M Y K\tR G B\n";
    const int rows[4][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 100}, {0, 0, 0, 50}};
    for (const auto& r : rows) {
      const qb::colorref c = rgbof(r[0], r[1], r[2], r[3]);
      f << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] << '\t' << qb::redof(c) << ' ' << qb::greenof(c) << ' '
        << qb::blueof(c) << '\n';
    }
    ASSERT_TRUE(f.good());
  }
  // The inner block has closed the file by now, so everything written is on disk before it is read
  // back and compared as a whole.
  std::ifstream back(out / "colours.txt");
  const std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "C M Y K\tR G B\n"
            "0 0 0 0\t255 255 255\n"
            "100 0 0 0\t0 160 198\n"
            "0 0 0 100\t0 0 0\n"
            "0 0 0 50\t127 127 127\n");
}

}  // namespace
