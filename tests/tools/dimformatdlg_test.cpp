// The dimension format override: its lists and letters, which controls
// each unit and format enables, what OK stores, and the view's command.
#include "iface/viewsettings.h"
#include "platform/qt/hooks.h"
#include "tests/tools/toolsfixture.h"
#include "tools/dimformatdlg.h"

namespace {

TEST(DimFormat, LettersRoundingsAndDecimals) {
  EXPECT_EQ(DimensionUnitTexts().size(), 9u);
  EXPECT_EQ(DimensionUnitTexts()[3], "英寸/[毫米]");
  EXPECT_EQ(DimensionUnitTexts()[7], "英寸:\"/毫米:毫米");
  struct row {
    char letter;
    int index;
  } rows[] = {{'D', 0}, {'x', 0}, {'Q', 1}, {'q', 1}, {'F', 2}, {'f', 2}, {'`', 3}, {'\'', 3}};
  for (const row& r : rows) EXPECT_EQ(FormatIndexOf(r.letter), r.index) << r.letter;
  EXPECT_EQ(FormatLetterOf(3), '`');
  EXPECT_EQ(FormatLetterOf(7), 'D');
  EXPECT_EQ(RoundingIndexOf(16), 2);
  EXPECT_EQ(RoundingIndexOf(50), 5);  // the first entry within 0.005 of 0.02
  EXPECT_EQ(RoundingIndexOf(10), -1);
  EXPECT_EQ(RoundingIndexOf(0), 0);
  EXPECT_EQ(RoundingOfIndex(3), 20);
  EXPECT_EQ(RoundingOfIndex(5), 64);
  EXPECT_EQ(RoundingOfIndex(-1), 0);
  EXPECT_EQ(DecimalsOf("4"), 4);
  EXPECT_EQ(DecimalsOf("9"), 6);
  EXPECT_EQ(DecimalsOf("-2"), 0);
  EXPECT_EQ(DecimalsOf("abc"), 0);
}

class DimFormatDialog : public ToolsTest {
 protected:
  // Runs the dialog over the record; the hook acts, then OK.
  int run(zdimformat* record, bool metric, bool twentieths, const std::function<void(CDimFormatOvrrdDlg&)>& act,
          int on = 1) {
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto& f = static_cast<CDimFormatOvrrdDlg&>(d);
      act(f);
      f.onok();
      return f.result();
    });
    CDimFormatOvrrdDlg dialog(on, record, metric, 0, twentieths);
    const int r = dialog.domodal();
    qb::desk::setmodalhook(nullptr);
    return r;
  }
};

TEST_F(DimFormatDialog, UnitsEnableTheirControls) {
  zdimformat record{0, 'D', 2, 3, 1, 0};
  run(&record, false, false, [](CDimFormatOvrrdDlg& d) {
    // The document's own unit in an inch document: inch controls only.
    EXPECT_FALSE(d.IsEnabled(5428));
    EXPECT_TRUE(d.IsEnabled(5436));
    EXPECT_TRUE(d.IsEnabled(5432));
    EXPECT_FALSE(d.IsEnabled(5421));  // rounding off
    EXPECT_TRUE(d.IsEnabled(5797));
  });
  run(&record, true, false, [](CDimFormatOvrrdDlg& d) {
    EXPECT_TRUE(d.IsEnabled(5428));
    EXPECT_FALSE(d.IsEnabled(5436));
    EXPECT_FALSE(d.IsEnabled(5432));
  });
  // Override off: all but the consistent switch disabled; OK still stores.
  record.mmdec = 9;
  run(
      &record, true, false,
      [](CDimFormatOvrrdDlg& d) {
        EXPECT_FALSE(d.IsEnabled(5426));
        EXPECT_FALSE(d.IsEnabled(5428));
        EXPECT_TRUE(d.IsEnabled(5797));
        d.setdlgitemtext(5428, "4");
      },
      0);
  EXPECT_EQ(int{record.mmdec}, 4);
  EXPECT_EQ(record.format, 'D');
}

// The spins step their decimals fields within 0 to 6; OK takes them.
TEST_F(DimFormatDialog, DecimalsSpinsStopAtTheirEnds) {
  zdimformat record{0, 'D', 2, 3, 1, 0};
  record.mmdec = 3;
  record.inchdec = 2;
  run(&record, true, false, [](CDimFormatOvrrdDlg& d) {
    EXPECT_TRUE(d.IsEnabled(5429));
    EXPECT_FALSE(d.IsEnabled(5437));
    EXPECT_EQ(d.StepDecimals(5429, 1), 4);
    EXPECT_EQ(d.StepDecimals(5429, 5), 6);
    EXPECT_EQ(d.getdlgitemtext(5428), "6");
    EXPECT_EQ(d.StepDecimals(5437, -5), 0);
  });
  EXPECT_EQ(int{record.mmdec}, 6);
  EXPECT_EQ(int{record.inchdec}, 0);
}

TEST_F(DimFormatDialog, FractionsSixteenthsAndRoundings) {
  // Small fractions with rounding on: no inch decimals.
  zdimformat record{1, 'q', 2, 3, 0, 16};
  run(&record, false, false, [](CDimFormatOvrrdDlg& d) {
    EXPECT_EQ(d.formatindex, 1);
    EXPECT_EQ(d.roundingindex, 2);
    EXPECT_FALSE(d.IsEnabled(5436));
    EXPECT_TRUE(d.IsEnabled(5421));
  });
  EXPECT_EQ(record.format, 'Q');
  EXPECT_EQ(int{record.rounding}, 16);
  // Sixteenths shown as twentieths: rounding forced on at 1/20.
  record = zdimformat{1, '`', 2, 3, 0, 0};
  run(&record, false, true, [](CDimFormatOvrrdDlg& d) {
    EXPECT_FALSE(d.IsEnabled(5420));
    EXPECT_EQ(d.isdlgbuttonchecked(5420), qb::kChecked);
    EXPECT_FALSE(d.IsEnabled(5421));
  });
  EXPECT_EQ(record.format, '`');
  EXPECT_EQ(int{record.rounding}, 20);
  // Rounding 50 picks 1/64; 10 picks nothing and stores no rounding.
  record = zdimformat{1, 'D', 2, 3, 0, 50};
  run(&record, false, false, [](CDimFormatOvrrdDlg&) {});
  EXPECT_EQ(int{record.rounding}, 64);
  record = zdimformat{1, 'D', 2, 3, 0, 10};
  run(&record, false, false, [](CDimFormatOvrrdDlg& d) {
    EXPECT_EQ(d.roundingon, 1);
    EXPECT_EQ(d.roundingindex, -1);
  });
  EXPECT_EQ(int{record.rounding}, 0);
}

TEST_F(DimFormatDialog, TheViewCommandSetsTheOverride) {
  std::string caption;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    caption = d.text();
    auto& f = static_cast<CDimFormatOvrrdDlg&>(d);
    f.checkdlgbutton(5423, qb::kChecked);
    f.setdlgitemtext(5436, "5");
    f.onok();
    return f.result();
  });
  view_->sendmessage(qb::kMsgCommand, 27077, 0);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(caption, "尺寸格式");
  zdimformat record{};
  EXPECT_EQ(igetplotdimformat(view_->GetZView(), reinterpret_cast<uint8_t*>(&record)), 1);
  EXPECT_EQ(int{record.inchdec}, 5);
  isetplotdimformat(view_->GetZView(), 0, nullptr);
}

}  // namespace
