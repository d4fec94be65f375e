// Special rule types of items copied into a layout: taken from the layout's
// table when a rule of the same name and definition is there, else copied in.
#include <gtest/gtest.h>

#include <string>

#include "../model/designfixture.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/ruletransfer.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"

namespace {

// Writes one entry of the TYPES table. NTYPE is raised to n when it is lower and otherwise left
// alone, so entries may be added in any order.
void addtype(zdoc_tag* d, int n, int code, const char* name, float cut) {
  deftypesrecord(d);
  const std::string p = "TYPES.TP" + std::to_string(n) + ".";
  definetypessubrecord(d, ("TP" + std::to_string(n) + ".").c_str());
  setrealvarbyname(d, (p + "TCODE").c_str(), static_cast<float>(code));
  setrealvarbyname(d, (p + "GENTP").c_str(), 3);
  setrealvarbyname(d, (p + "CUT").c_str(), cut);
  setrealvarbyname(d, (p + "GAP").c_str(), 1);
  setrealvarbyname(d, (p + "LAND").c_str(), 0);
  settextvarbyname(d, (p + "NAME$").c_str(), name);
  float count = 0;
  getrealvarbyname(d, "TYPES.NTYPE", &count);
  if (count < n) setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(n));
}

class RuleTransfer : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    doc.docmode = 3;
    initdoc(&source);
    source.loaded = 1;
    addtype(&source, 1, 41, "Other", 1);
    addtype(&source, 5, 45, "Perf", 0.5f);
    setrealvarbyname(&source, "TYPES.NTYPE", 5);
    // Entry n of the layout has code 40 + n, so its "Perf" is entry 12 with code 52, while the
    // source's "Perf" has code 45.
    for (int n = 1; n <= 12; ++n) addtype(&doc, n, 40 + n, n == 12 ? "Perf" : ("T" + std::to_string(n)).c_str(), 0.5f);
    env.document = &source;
    env.depth = 1;
    gwork->parsedcmd.cmdcode = VERB_COPYC;
  }
  void TearDown() override {
    // The command code lives in gwork and not in the fixture, so it is put back by hand.
    gwork->parsedcmd.cmdcode = 0;
    freedoc(&source);
    DesignTest::TearDown();
  }
  int transferred(int code) {
    zitem* item = line(100, 0, 0, 1, 0, static_cast<int16_t>(code));
    transferspecialrules(&env, item);
    const int out = ashdr(item)->typecode;
    idelitemlist_impl(&item);
    return out;
  }
  zdoc_tag source{};
  zenviron env{};
};

TEST_F(RuleTransfer, SameNameAndDefinitionTakesTheLayoutsCode) {
  EXPECT_EQ(transferred(45), 52);
  // Still 12 entries: the code was mapped and nothing was added to the table.
  EXPECT_EQ(typescount(&doc), 12);
  EXPECT_EQ(transferred(12), 12);  // not a special rule
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(RuleTransfer, DifferingDefinitionIsCopiedIn) {
  setrealvarbyname(&doc, "TYPES.TP12.CUT", 0.75f);
  // The cut was changed directly in the variables, so the rule types are freed before the transfer
  // compares definitions.
  freeruletypes(&doc);
  // The new entry is number 13, and its code keeps the table's distance of 40: 53.
  EXPECT_EQ(transferred(45), 13 + 40);
  EXPECT_EQ(typescount(&doc), 13);
  float cut = 0;
  getrealvarbyname(&doc, "TYPES.TP13.CUT", &cut);
  EXPECT_FLOAT_EQ(cut, 0.5f);
  // The copy's name is made unique against the layout's own rule.
  char name[kVarTextSize + 1];
  // Entry 12 is the layout's own rule. It reads "Copy1 of Perf" once entry 13 has been added.
  gettextvarbyname(&doc, "TYPES.TP12.NAME$", name);
  EXPECT_EQ(std::string(name), "Copy1 of Perf");
  // A code the source does not define stays.
  EXPECT_EQ(transferred(60), 60);
}

// Depth 0 keeps the code even for a copy. At depth 1 a duplicate keeps it in mode 1 and gets 52 in
// mode 3.
TEST_F(RuleTransfer, OnlyCopiesFromBelowTheTopInLayouts) {
  env.depth = 0;
  EXPECT_EQ(transferred(45), 45);
  env.depth = 1;
  gwork->parsedcmd.cmdcode = VERB_DUPLICATE;
  doc.docmode = 1;
  EXPECT_EQ(transferred(45), 45);
  doc.docmode = 3;
  EXPECT_EQ(transferred(45), 52);
}

}  // namespace
