// NEWLTYPE: rule types from catalogue names and command-line parameters.
#include <gtest/gtest.h>

#include <string>

#include "core/cmds/ltypecatalog.h"
#include "core/lang/varstore.h"
#include "core/style/ruledefs.h"
#include "tests/core/cmds/cmdfixture.h"
#include "tests/core/model/undofixture.h"

namespace {

constexpr const char* kOk = "      ";

class NewLtype : public CmdTest {
 protected:
  bool find(const char* name, zruletexts* out) {
    out->name = name;
    return igetruledata_impl(&doc_, &view_, 0, out);
  }
};

// The short form: one text whose words are the name, the help text, the
// catalogue name and the five definition texts, one word each.
TEST_F(NewLtype, ShortFormWordsAreTheFiveTextsInOrder) {
  // A one-word first text leaves the bevel's burn type and width unread:
  // the definition stands with the missing words' code.
  ASSERT_EQ(run("NEWLTYPE 'BEVEL1 Bevelled RSIDEBEVEL 0.5 1 2 L3 W4' TYPE 45"), "UIDMIS");
  zruletexts t;
  ASSERT_TRUE(find("BEVEL1", &t));
  EXPECT_EQ(t.kind, -8);
  EXPECT_EQ(t.help, "Bevelled");
  EXPECT_FLOAT_EQ(parsevalueword(valueword(t.texta, 1)), 0.5f);
  EXPECT_EQ(t.label, "L3");
  float gentp = 0, rulht = 0;
  ASSERT_EQ(getrealvarbyname(&doc_, "TYPES.TP1.GENTP", &gentp), 1);
  EXPECT_EQ(gentp, 1.0f);
  ASSERT_EQ(getrealvarbyname(&doc_, "TYPES.TP1.RULHT", &rulht), 1);
  EXPECT_EQ(rulht, 2.0f) << "the third parameter is the manufacturing text";
  // "type" in the third parameter's place: the short form ends there and the
  // manufacturing text, label and name stay empty.
  ASSERT_EQ(run("NEWLTYPE 'TEAR1 Tear RTEARTAPE 0.5 3 type' TYPE 46"), "UIDMIS");
  ASSERT_TRUE(find("TEAR1", &t));
  EXPECT_EQ(t.kind, -12);
  EXPECT_EQ(t.label, "");
  float colour = 0;
  ASSERT_EQ(getrealvarbyname(&doc_, "TYPES.TP2.COLOR", &colour), 1);
  EXPECT_EQ(colour, 3.0f) << "the second parameter is the second text";
}

TEST_F(NewLtype, UnknownCatalogueNamesDefineNothing) {
  for (const char* text : {"NEWLTYPE 'X1 help RNOSUCH 1 2 3' TYPE 45", "NEWLTYPE 'X2 help rsidebevel 1 2 3' TYPE 45",
                           "NEWLTYPE 'X3' TYPE 45"}) {
    EXPECT_EQ(run(text), kOk) << text;
  }
  zruletexts t;
  EXPECT_FALSE(find("X1", &t));
  EXPECT_FALSE(find("X2", &t));
}

TEST_F(NewLtype, VariableParametersArePassedAsTheirValues) {
  setrealvarbyname(&doc_, "CUTW", 0.25f);
  ASSERT_EQ(run("NEWLTYPE \"CUT1\" \"Cut\" \"RCUT\" \"CUTW 0.5 0 0 0\" \"0 0\" TYPE 46"), kOk);
  zruletexts t;
  ASSERT_TRUE(find("CUT1", &t));
  EXPECT_EQ(t.kind, 1);
  float cut = 0, gap = 0;
  ASSERT_EQ(getrealvarbyname(&doc_, "TYPES.TP1.CUT", &cut), 1);
  EXPECT_FLOAT_EQ(cut, 0.25f);
  ASSERT_EQ(getrealvarbyname(&doc_, "TYPES.TP1.GAP", &gap), 1);
  EXPECT_FLOAT_EQ(gap, 0.5f);
}

// The line the desktop writes: every text quoted, a blank for the help
// text, definition texts of several words, empty texts as "".
TEST_F(NewLtype, QuotedTextsStayWholeFields) {
  ASSERT_EQ(run("newltype \"Wave 2\" \" \" \"RWAVE\" \"0.25 1 0.5\" \"0.125 0\" \"23.8 0.05 0 0\" \"W\" \"\"  type 45"),
            kOk);
  zruletexts t;
  ASSERT_TRUE(find("Wave 2", &t));
  EXPECT_EQ(t.kind, -2);
  EXPECT_EQ(t.help, " ");
  EXPECT_FLOAT_EQ(parsevalueword(valueword(t.texta, 1)), 0.25f);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(t.texta, 3)), 0.5f);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(t.textb, 1)), 0.125f);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(t.common, 1)), 23.8f);
  EXPECT_EQ(t.label, "W");
  // Empty definition texts keep their places: the label stays the label.
  ASSERT_EQ(run("newltype \"Cut 2\" \" \" \"RCUT\" \"\" \"\" \"\" \"L2\" \"\"  type 46"), kOk);
  ASSERT_TRUE(find("Cut 2", &t));
  EXPECT_EQ(t.kind, 1);
  EXPECT_EQ(t.label, "L2");
  EXPECT_FLOAT_EQ(parsevalueword(valueword(t.common, 1)), 0.0f);
  // Fewer than three fields, or an unknown catalogue name: nothing.
  EXPECT_EQ(run("newltype \"Cut 3\" \" \"  type 47"), kOk);
  EXPECT_EQ(run("newltype \"Cut 4\" \" \" \"RNONE\" \"1\"  type 47"), kOk);
  EXPECT_FALSE(find("Cut 3", &t));
  EXPECT_FALSE(find("Cut 4", &t));
}

TEST(LtypeCatalog, NamesAndWordEvaluation) {
  EXPECT_EQ(catalogcode("RSIDEBEVEL"), -8);
  EXPECT_EQ(catalogcode("RBALKNIFE"), 218);
  EXPECT_EQ(catalogcode("RCut"), 0);
  std::string plain = "1 2.5 3";
  EXPECT_FALSE(evalwordsinplace(&plain));
  EXPECT_EQ(plain, "1 2.5 3");
  std::string expr = "1  2*3";
  EXPECT_FALSE(evalwordsinplace(&expr));  // no letter: not evaluated
  EXPECT_EQ(expr, "1  2*3");
}

class NewLtypeUndo : public UndoDesignTest {};

TEST_F(NewLtypeUndo, UndoTakesTheDefinitionBack) {
  doc.undo.undoon = 1;
  step([&] {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, "NEWLTYPE \"BEVEL1\" \"Bevelled\" \"RSIDEBEVEL\" \"0.5 1 2 3\" TYPE 45", code);
    EXPECT_EQ(std::string(code, 6), kOk);
  });
  setcurdoc(&doc);
  setcurview(&view);
  zruletexts t;
  t.name = "BEVEL1";
  ASSERT_TRUE(igetruledata_impl(&doc, &view, 0, &t));
  undosteps(&doc, true);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  zruletexts again;
  again.name = "BEVEL1";
  EXPECT_FALSE(igetruledata_impl(&doc, &view, 0, &again));
}

}  // namespace
