// The listing functions (line types, rubber types, hatches, stripping
// components) and the document-chain helpers INCLUDE and LAYEREXIST.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/cmds/layerstate.h"
#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "exprfixture.h"
#include "korvid/runcommand.h"
#include "tests/core/model/designfixture.h"

namespace {

class ListingTest : public ExprDocTest {
 protected:
  std::string toptextnow() {
    int length = 0;
    const char* t = cmdtextslot(texttop(), &length);
    return t != nullptr ? std::string(t, static_cast<size_t>(length)) : std::string();
  }
};

TEST_F(ListingTest, LineTypesOfADesign) {
  zitemtree* r = root();
  line(r, 100, 0, 0, 100, 0, 1, 2);
  line(r, 200, 0, 0, 0, 40, 2, 2);
  line(r, 300, 10, 0, 10, 30, 2, 3);
  // By name, crease with two pointages gives two entries that show them.
  EXPECT_EQ(text("LTNAME(1,2)"), "Cut");
  EXPECT_EQ(text("LTNAME(2,2)"), "Crease pointage 2");
  EXPECT_EQ(text("LTLINE(3,2)"), "#LTLINE 2 3 2 3");
  EXPECT_FLOAT_EQ(real("LTLENGTH(2,2)"), 40.0f);
  // Generic: one entry per code, all its rules counted.
  EXPECT_EQ(text("LTNAME(2,1)"), "Crease");
  EXPECT_FLOAT_EQ(real("LTLENGTH(2,1)"), 70.0f);
  useinch();
  EXPECT_FLOAT_EQ(real("LTLENGTH(1,1)"), 100.0f / 25.4f);
  // A plain entry has no rule cost.
  EXPECT_TRUE(std::isnan(real("LTCOST(1,1)")));
  EXPECT_TRUE(failedwith("UIDVAL"));

  // Beyond the list: a code, and the reference text all the same.
  clearcmdstate();
  pushreal(9.0f);
  pushreal(1.0f);
  callbuiltin(FUNC_LTLINE);
  EXPECT_TRUE(msgis("UIDVAL"));
  EXPECT_EQ(texttop(), 1);
  EXPECT_EQ(toptextnow(), "#LTLINE 1 9 0 0");
  clearmsg();
  clearcmdstate();
}

TEST_F(ListingTest, RubberTypesInItemOrder) {
  zitemtree* rubber = section(root(), "RUBBER", 100);
  line(section(rubber, "RT3", 100), 100, 0, 0, 10, 0);
  line(section(rubber, "X", 200), 100, 0, 0, 10, 0);
  line(section(rubber, "RT7", 300), 100, 0, 0, 10, 0);
  definevarbyname(&doc_, "RUBT.");
  definevarbyname(&doc_, "RUBT.R7.");
  ASSERT_EQ(settextvarbyname(&doc_, "RUBT.R7.NAME$", "Foam 7"), 1);
  setrealvarbyname(&doc_, "RUBT.R7.COLOR", 3.0f);
  EXPECT_EQ(text("RTNAME(2)"), "Foam 7");
  EXPECT_EQ(text("RTLINE(2)"), "#RTLINE 7");
  // No rubber type without its colour: a code and the text all the same.
  clearcmdstate();
  pushreal(1.0f);
  callbuiltin(FUNC_RTLINE);
  EXPECT_TRUE(msgis("UIDVAL"));
  EXPECT_EQ(toptextnow(), "#RTLINE 3");
  clearmsg();
  clearcmdstate();
  EXPECT_EQ(text("RTNAME(3)"), "<failed>");
  EXPECT_TRUE(failedwith("UIDVAL"));
}

TEST_F(ListingTest, HatchesAndStrippingComponents) {
  zitemtree* r = root();
  line(r, 100, 0, 0, 10, 0);
  // A design without hatches: nothing is pushed.
  clearcmdstate();
  pushreal(1.0f);
  callbuiltin(FUNC_HTLINE);
  EXPECT_TRUE(msgis("UIDVAL"));
  EXPECT_EQ(texttop(), 0);
  clearmsg();
  clearcmdstate();

  line(section(r, "C1", 200, 705), 100, 0, 0, 5, 0);
  line(section(r, "C2", 300, 705), 100, 0, 0, 5, 0);
  line(section(r, "C3", 400, 702), 100, 0, 0, 5, 0);
  definevarbyname(&doc_, "STCOM.");
  const char* const names[] = {"Clamp", "Pin", "Block", "Wedge", "Hook"};
  for (int n = 1; n <= 5; ++n) {
    const std::string record = "STCOM.C" + std::to_string(n) + ".";
    definevarbyname(&doc_, record.c_str());
    ASSERT_EQ(settextvarbyname(&doc_, (record + "W$").c_str(), names[n - 1]), 1);
  }
  EXPECT_FLOAT_EQ(real("SCNCOUNT(\"hook\")"), 2.0f);
  EXPECT_FLOAT_EQ(real("SCNCOUNT(\"Pin\")"), 1.0f);
  EXPECT_FLOAT_EQ(real("SCNCOUNT(\"Nothing\")"), 0.0f);
  EXPECT_TRUE(failed_.empty());
  EXPECT_FLOAT_EQ(real("SCCOUNT(1)"), 2.0f);
  EXPECT_EQ(text("SCNAME(2)"), "Pin");
  EXPECT_TRUE(std::isnan(real("SCCOUNT(3)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
  // A name that is not there: the number goes and nothing comes.
  clearcmdstate();
  pushreal(3.0f);
  callbuiltin(FUNC_SCNAME);
  EXPECT_TRUE(msgis("UIDVAL"));
  EXPECT_EQ(realtop(), 0);
  EXPECT_EQ(texttop(), 0);
  clearmsg();
  clearcmdstate();

  // A document made anew at the same place gets lists of its own.
  freedoc(&doc_);
  iinitdoc_impl(&doc_);
  doc_.loaded = 1;
  line(section(root(), "C1", 100, 703), 100, 0, 0, 5, 0);
  EXPECT_FLOAT_EQ(real("SCCOUNT(1)"), 1.0f);
}

// Hatch patterns of hatches drawn by command: a pattern is every setting its
// section carries, save the layer and offset placement.
class HatchListingTest : public DesignTest {
 protected:
  std::string run(const char* text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text, code);
    setcurdoc(&doc);
    setcurview(&view);
    return std::string(code, 6);
  }
  void square(int x) {
    char t[4][48];
    std::snprintf(t[0], sizeof t[0], "FROM %d,0 TO %d,0", x, x + 10);
    std::snprintf(t[1], sizeof t[1], "TO %d,10", x + 10);
    std::snprintf(t[2], sizeof t[2], "TO %d,10", x);
    std::snprintf(t[3], sizeof t[3], "TO %d,0", x);
    for (const char* line : t) ASSERT_EQ(run(line), "      ") << line;
  }
  std::string htname(int n) {
    char t[48];
    std::snprintf(t, sizeof t, "SET HN$ = HTNAME(%d)", n);
    const std::string code = run(t);
    if (code != "      ") return code;
    char name[200];
    gettextvarbyname(&doc, "HN$", name, sizeof name - 1);
    return name;
  }
};

TEST_F(HatchListingTest, PatternsAreTheSettingsOfTheirSections) {
  square(0);
  square(20);
  square(40);
  const std::string name = "A HATCH WHOSE NAME RUNS PAST THIRTY-TWO CHARACTERS";
  for (const char* t : {"LOOPHATCH 1..4 WIDTH 1.5 ITEMREF (20) DESC \"%s\"",
                        "LOOPHATCH 5..8 WIDTH 1.5 ITEMREF (21) DESC \"%s\"",
                        "LOOPHATCH 9..12 WIDTH 1.5 FCMYK 0 0 0 20 ITEMREF (22) DESC \"%s\""}) {
    char line[200];
    std::snprintf(line, sizeof line, t, name.c_str());
    ASSERT_EQ(run(line), "      ") << line;
  }
  // The second hatch repeats the first; the third has a fill of its own.
  EXPECT_EQ(htname(1), name);
  EXPECT_EQ(htname(2), name);
  EXPECT_EQ(htname(3), "UIDVAL");
}

TEST_F(ListingTest, DocumentChain) {
  std::snprintf(doc_.docfilename, sizeof doc_.docfilename, "%s", "CARTON.QRD");
  EXPECT_EQ(text("INCLUDE(0)"), "CARTON.QRD");
  EXPECT_EQ(text("INCLUDE(1)"), "");
  addembeddoc(&doc_, "LID.QRD");
  addembeddoc(&doc_, "BASE.QRD");
  EXPECT_EQ(text("INCLUDE(2)"), "BASE.QRD");
  EXPECT_EQ(text("INCLUDE(3)"), "");
  EXPECT_TRUE(failed_.empty());
}

TEST_F(ListingTest, LayerStates) {
  zitemtree* r = root();
  setrealvarbyname(&doc_, "ZNOL", 2.0f);
  settextvarbyname(&doc_, "O1N$", "Varnish");
  settextvarbyname(&doc_, "O2N$", "Glue");
  section(r, "O1", 100);
  line(section(r, "O2", 200), 100, 0, 0, 5, 0);
  EXPECT_FLOAT_EQ(real("LAYEREXIST(\"NOLAYER\")"), 0.0f);
  EXPECT_FLOAT_EQ(real("LAYEREXIST(\"varnish\")"), 1.0f);
  EXPECT_FLOAT_EQ(real("LAYEREXIST(\"Glue\")"), 2.0f);
  // A locked layer reports its lock, empty or not.
  doc_.overlaylocks[1] = 1;
  doc_.overlaylocks[2] = 1;
  EXPECT_FLOAT_EQ(real("LAYEREXIST(\"varnish\")"), 3.0f);
  EXPECT_FLOAT_EQ(real("LAYEREXIST(\"Glue\")"), 3.0f);
  doc_.overlaylocks[1] = 0;
  doc_.overlaylocks[2] = 0;
  // A name longer than any layer name is no layer.
  settextvarbyname(&doc_, "O1N$", std::string(300, 'V').c_str());
  settextvarbyname(&doc_, "LONG$", std::string(300, 'V').c_str());
  EXPECT_FLOAT_EQ(real("LAYEREXIST(LONG$)"), 0.0f);
  EXPECT_TRUE(failed_.empty());
  // Asked for with create, a name that is no layer stands for its section.
  section(r, "SPARE", 300);
  EXPECT_EQ(layerstate(&doc_, "SPARE", false, 0), kLayerNone);
  EXPECT_EQ(layerstate(&doc_, "SPARE", true, 0), kLayerEmpty);
  EXPECT_EQ(layerstate(&doc_, "ABSENT", true, 0), kLayerNone);
  EXPECT_TRUE(msgok());
}

}  // namespace
