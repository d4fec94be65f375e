// TUNe: setting and listing the tuning values, refusals that keep the old
// setting, and the bridge-table check behind the bridge settings.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/bridgecheck.h"
#include "core/lang/consoleline.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/tuning.h"

namespace {

std::string gout;
// Byte 3 ends a console line; it becomes '\n' so that expected listings read as plain text.
void capture(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i) gout += bytes[i] == 3 ? '\n' : static_cast<char>(bytes[i]);
}

// Runs TUNe statements against a document of its own, with the console output collected in gout.
class Tune : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = getcurdoc();
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    setcurdoc(&doc_);
    gwork->execlevel = 0;
    setconsolesink(capture);
    gout.clear();
    clearmsg();
  }
  // The former document is made current again before doc_ is freed, so the current pointer never
  // refers to a freed one. Device scalings and command options live outside the document and would
  // otherwise leak into the next test.
  void TearDown() override {
    setconsolesink(nullptr);
    setcurdoc(saved_);
    freedoc(&doc_);
    freedevicescaling();
    resetcmdoptions();
    clearmsg();
  }
  // The code the statement ended with ("" for success) and what it listed.
  std::string run(const std::string& statement) {
    // Emptied here so that gout holds the output of this statement alone.
    gout.clear();
    char message[kMsgTextSize + 1] = {};
    iexecommands_impl(statement.c_str(), message);
    return std::string(message);
  }
  // Statements end with a message's text rather than its code, so refusals are compared through
  // this lookup. A length of zero or less gives an empty string instead of wrapping to a huge
  // size.
  static std::string text(const char* code) {
    char t[kMsgTextSize + 1];
    int16_t n = 0;
    getinterrmsg_impl(code, t, &n);
    return std::string(t, n > 0 ? static_cast<size_t>(n) : 0);
  }
  zdoc_tag doc_{};
  zdoc_tag* saved_ = nullptr;
};

TEST_F(Tune, BridgeCountsAreSetAndListed) {
  // A new document holds the default limits.
  EXPECT_EQ(run("TUNe LBN"), "");
  EXPECT_NE(gout.find("  1 bridges for 19.050 < length <= 82.550\n"), std::string::npos) << gout;
  run("TUNe ABN");
  EXPECT_NE(gout.find("bridges for 0.0000 < length <= 63.500\n"), std::string::npos) << gout;
  // Each value is the upper limit of a band with one bridge more than the band before; the last
  // spacing, 20 - 10, is repeated beyond the table.
  EXPECT_EQ(run("TUNe LBN 10 20"), "");
  run("TUNe LBN");
  EXPECT_EQ(gout,
            "\nDefault numbers of bridges on lines:\n"
            "  0 bridges for 0.0000 < length <= 10.000\n"
            "  1 bridges for 10.000 < length <= 20.000\n"
            "Thereafter, a bridge every 10.000\n");
}

TEST_F(Tune, RefusedValuesKeepTheOldSetting) {
  // Among the refusals: limits only 0.004 apart, one scale factor where two are needed, a width
  // limit with no width after it, and a limit of 5 following one of 10.
  struct Case {
    const char* statement;
    const char* code;
  } cases[] = {
      {"TUNe LBN 0.004", "UITLIM"},   {"TUNe LBN 10 10.004", "UITLIM"}, {"TUNe PRT 2", "UIDMIS"},
      {"TUNe PRT 0.004 1", "UIDINV"}, {"TUNe BW -1", "UITWID"},        {"TUNe BW 3 10", "UIDMIS"},
      {"TUNe BW 3 10 4 5 2", "UITLIM"},
  };
  // Gives the refused statements a setting to leave untouched.
  run("TUNe LBN 10 20");
  for (const Case& c : cases) EXPECT_EQ(run(c.statement), text(c.code)) << c.statement;
  EXPECT_FLOAT_EQ(doc_.bridging.countlengths[0], 10);
  EXPECT_FLOAT_EQ(doc_.bridging.countlengths[1], 20);
  // A refused scaling does not even create an entry for the device.
  EXPECT_EQ(finddevicescaling("PRT"), nullptr);
  // A table the bridge widths cannot honour is refused and the old one kept.
  EXPECT_EQ(run("TUNe BW 3"), "");
  // The step from 20 to 21 leaves a spacing of 1, too little for bridges 3 wide.
  EXPECT_EQ(run("TUNe LBN 10 20 21"), text("UITBRI"));
  EXPECT_FLOAT_EQ(doc_.bridging.countlengths[2], 0);
  EXPECT_FLOAT_EQ(doc_.bridging.countlengths[1], 20);
}

TEST_F(Tune, DeviceScalingAccumulates) {
  EXPECT_EQ(run("TUNe PRT 2 2"), "");
  EXPECT_EQ(run("TUNe PRT 3 3"), "");
  run("TUNe PRT");
  // Factors multiply: 2 * 3 = 6. A device never tuned lists 1 and 1, as OTHER does below.
  EXPECT_EQ(gout, "\nCurrent device scaling is  6.0000  6.0000\n");
  run("TUNe OTHER");
  EXPECT_EQ(gout, "\nCurrent device scaling is  1.0000  1.0000\n");
  // A plot on the device is scaled after it is placed: its offsets too.
  EXPECT_EQ(run("TUNe PRT 1 0.5"), "");
  // After the statement above the factors are 6 and 6 * 0.5 = 3, so x goes from 10 to 60 and y
  // from 20 to 60, while the scales of 2 become 12 and 6.
  const ztransform_tag placed{10, 20, 2, 0, 0, 2};
  const ztransform_tag drawn = devicescaledtransform(placed, "PRT");
  EXPECT_FLOAT_EQ(drawn.m11, 12);
  EXPECT_FLOAT_EQ(drawn.m22, 6);
  EXPECT_FLOAT_EQ(drawn.tx, 60);
  EXPECT_FLOAT_EQ(drawn.ty, 60);
  EXPECT_FLOAT_EQ(devicescaledtransform(placed, "prt").m11, 2) << "names match case and all";
}

TEST_F(Tune, WidthsCursorAndFollowInTheDocumentsUnit) {
  run("TUNe CURsor");
  EXPECT_EQ(gout, "  Screen CURSOR tolerance = 2\n");
  EXPECT_EQ(run("TUNe BW 3 10 4"), "");
  run("TUNe BW");
  EXPECT_EQ(gout,
            "\nDefault widths of bridges:\n"
            "3.0000 width bridges for 0.0000 <= length < 10.000\n"
            "4.0000 width bridges for length >= 10.000\n");
  // From here a typed value is multiplied by 25.4 when stored and divided by it when listed: 1 is
  // kept as 25.4 and still shown as 1.
  doc_.unitscale = 25.4f;
  EXPECT_EQ(run("TUNe CURsor 1"), "");
  EXPECT_FLOAT_EQ(gcmdoptions.cursortolerance, 25.4f);
  run("TUNe CURsor");
  EXPECT_EQ(gout, "  Screen CURSOR tolerance = 1\n");
  EXPECT_EQ(run("TUNe FOL 0.5"), "");
  EXPECT_FLOAT_EQ(coresettings->followgap, 12.7f);
  run("TUNe FOL");
  EXPECT_EQ(gout, "  Maxmimum gap for FOLLOW = 0.5\n");
  EXPECT_EQ(run("TUNe ZOOMSIZe 1"), "");
  // 25.4 / 0.29 is about 87.6; adding 0.5 before the cast rounds it to 88.
  EXPECT_EQ(gcmdoptions.aperturepixels, static_cast<int16_t>(25.4f / 0.29f + 0.5f));
  EXPECT_EQ(run("TUNe ZOOMSCAle 3"), "");
  // Stored as typed, without the unit.
  EXPECT_EQ(gcmdoptions.tuningword, 3);
}

// Calls the checks directly on a zeroed document, with no statement or current document involved.
TEST(BridgeTables, CountsMustFitTheirWidths) {
  zdoc_tag doc{};
  zbritune& b = doc.bridging;
  EXPECT_TRUE(bridgetablefits(3, &doc));  // empty tables always fit
  b.countlengths[0] = 10;
  b.countlengths[1] = 20;
  EXPECT_TRUE(bridgetablefits(3, &doc));
  b.countlengths[2] = 21;  // a spacing of 1 cannot hold a width of 3
  EXPECT_FALSE(bridgetablefits(3, &doc));
  // A zero ends the table, so the limit of 21 is gone again.
  b.countlengths[2] = 0;
  // Two bridges of a band of width 8 do not fit 20 (15.995 is not above 16).
  b.widths[0] = 3;
  b.widths[1] = 8;
  b.widthlengths[1] = 15;
  EXPECT_FALSE(checkbridgetables(&doc));
  // Two bridges of 7 need 14, which fits.
  b.widths[1] = 7;
  EXPECT_TRUE(checkbridgetables(&doc));
  EXPECT_EQ(bridgecountoftable(b.countlengths, 5), 0);
  EXPECT_EQ(bridgecountoftable(b.countlengths, 10), 1);
  // Two limits are passed, and the 25 beyond the last one hold two whole spacings of 10: 2 + 2 =
  // 4.
  EXPECT_EQ(bridgecountoftable(b.countlengths, 45), 4);
}

}  // namespace
