// Manufacturing questions of the front end: counter type, knife chopping,
// rule paths of a design without them, rubber sheets of the last output and
// the design-wide grain and side settings.
#include <gtest/gtest.h>

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "iface/designvars.h"
#include "iface/mfgtooling.h"
#include "iface/rubbersheets.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceMfgTooling : public DesignTest {};

TEST_F(IfaceMfgTooling, EmptyAnswersWithoutTheirData) {
  EXPECT_EQ(igetcountertype(&doc), 0);
  definevarbyname(&doc, "CNTP.");
  setrealvarbyname(&doc, "CNTP.TYPE", 2.0f);
  EXPECT_EQ(igetcountertype(&doc), 2);

  zchoprecord chop{};
  std::memcpy(gwork->messagecode, "UIVUND", 6);
  EXPECT_FALSE(ichop_knives(&doc, &view, &chop));
  EXPECT_TRUE(msgok()) << "nothing to chop leaves a blank code";

  int16_t numbers[4] = {7, 7, 7, 7};
  EXPECT_EQ(igetrulepathitemnums(&doc, numbers), 0);
  EXPECT_EQ(numbers[0], 7);
  int width = 9;
  EXPECT_EQ(igetrulepathbriwidth(&doc, 1, &width), -1);
  EXPECT_EQ(irulepathcongruence1(&doc, 1, 1, nullptr), 0);
  EXPECT_TRUE(msgok()) << "a design without rule paths is an empty answer";
  EXPECT_EQ(iIsStretchBothSides(), 1);
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceMfgTooling, RubberSheetNamesCarryTheSheetCount) {
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  zitemtree* two = addsection(out, "S1RT3", 100);
  addline(two, 100, 0, 0, 10, 0);
  addsection(out, "S2RT4", 200);
  addsection(out, "PAGE1", 300);
  definevarbyname(&doc, "RUBS.");
  definevarbyname(&doc, "RUBS.S1.");
  setrealvarbyname(&doc, "RUBS.S1.NSHEET", 2.0f);
  definevarbyname(&doc, "RUBT.");
  definevarbyname(&doc, "RUBT.R3.");
  settextvarbyname(&doc, "RUBT.R3.NAME$", "Soft");
  settextvarbyname(&doc, "RUBT.R3.CODE$", "R3");
  clearmsg();

  EXPECT_EQ(igetnumoutputrubbersheets(&doc), 2);
  zrubbersheetinfo info[2];
  ASSERT_EQ(igetoutputrubbersheetinfo(&doc, 0, info), 2);
  EXPECT_EQ(info[0].rubbertype, 3);
  EXPECT_STREQ(info[0].name, "Soft x2");
  EXPECT_STREQ(info[0].code, "R3x2");
  EXPECT_EQ(info[0].sheets, 2);
  EXPECT_STREQ(info[0].section, "S1RT3");
  EXPECT_FLOAT_EQ(info[0].extent.xmax, 10.0f);
  EXPECT_STREQ(info[1].name, "$") << "a rubber type without a name";
  EXPECT_STREQ(info[1].code, "$");
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceMfgTooling, GrainAndSides) {
  EXPECT_EQ(iIsGrainVarDef(&doc), 0);
  iSetDesGrain(&doc, 2);
  EXPECT_EQ(iIsGrainVarDef(&doc), 1);
  EXPECT_EQ(iGetDesGrain(&doc), 2);
  EXPECT_EQ(iGetDieSide(&doc), 0);
  EXPECT_EQ(iSetDieSide(&doc, 1), 1);
  EXPECT_EQ(iGetDieSide(&doc), 1);
  EXPECT_STREQ(iGetDSideVarName(), "DSIDE");
  char name[24];
  EXPECT_EQ(igettempname(name), 1);
  EXPECT_EQ(std::strncmp(name, "~DGEOM", 6), 0);
}

}  // namespace
