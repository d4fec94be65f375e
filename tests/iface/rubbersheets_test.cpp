// The rubber sheets a report leaves in ":TEMPOUTPUT", as the front end lists
// them.
#include "iface/outputsections.h"

#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "tests/core/model/designfixture.h"

namespace {

// Fills ":TEMPOUTPUT" with sheet sections and checks what igetoutputrubbersheetinfo reports for
// each. A section name such as S1RT2 links the sheet to two records: RUBS.S1. for its number of
// sheets and RUBT.R2. for its name and code.
class RubberSheets : public DesignTest {};

TEST_F(RubberSheets, NamesAndCodesCarryTheSheetCount) {
  EXPECT_EQ(igetnumoutputrubbersheets(&doc), 0);  // no report output yet
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200);
  addline(addsection(out, "S1RT2", 100), 100, 0, 0, 30, 20);
  addsection(out, "S2RT3", 200);
  addsection(out, "S3RT4", 300);
  addsection(out, "S1RTX", 400);   // not a rubber sheet
  addsection(out, "PAGE1", 500);
  definevarbyname(&doc, "RUBT.");
  definevarbyname(&doc, "RUBT.R2.");
  settextvarbyname(&doc, "RUBT.R2.NAME$", "Blanket");
  settextvarbyname(&doc, "RUBT.R2.CODE$", "BL");
  definevarbyname(&doc, "RUBT.R3.");
  settextvarbyname(&doc, "RUBT.R3.NAME$", "Rubber");
  definevarbyname(&doc, "RUBS.");
  definevarbyname(&doc, "RUBS.S1.");
  // A fraction is cut off: 2.7 counts as 2 sheets, which appears as " x2" after the name and as
  // "x2" without a space after the code.
  setrealvarbyname(&doc, "RUBS.S1.NSHEET", 2.7f);
  definevarbyname(&doc, "RUBS.S2.");
  setrealvarbyname(&doc, "RUBS.S2.NSHEET", 1.0f);
  clearmsg();
  ASSERT_EQ(igetnumoutputrubbersheets(&doc), 3);
  // Room for exactly the three sheets counted above; S1RTX and PAGE1 take no entry.
  zrubbersheetinfo r[3];
  ASSERT_EQ(igetoutputrubbersheetinfo(&doc, 0, r), 3);
  EXPECT_EQ(r[0].rubbertype, 2);
  EXPECT_EQ(r[0].sheets, 2);
  EXPECT_STREQ(r[0].name, "Blanket x2");
  EXPECT_STREQ(r[0].code, "BLx2");
  EXPECT_STREQ(r[0].section, "S1RT2");
  EXPECT_FLOAT_EQ(r[0].extent.xmax, 30.0f);
  EXPECT_STREQ(r[1].name, "Rubber");  // one sheet: no count
  EXPECT_STREQ(r[1].code, "Rubber");  // no code: the name
  // Rubber type 4 has no RUBT. record, so name and code both come back as "$".
  EXPECT_STREQ(r[2].name, "$");
  EXPECT_STREQ(r[2].code, "$");
  EXPECT_TRUE(msgok());
}

}  // namespace
