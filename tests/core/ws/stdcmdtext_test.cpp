// Font rule types renumbered in order of use, older standards' commands
// rewritten, and the rule type lookups.
#include <gtest/gtest.h>

#include "core/func/stdmenus.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/textitems.h"
#include "core/style/fonts.h"
#include "core/ws/stdcmdtext.h"
#include "layeredfixture.h"

namespace {

// Checks how font and rule type records kept as document variables are renumbered, looked up and
// mapped to output codes, and how logged commands of older standards are rewritten. The fixture
// puts TYPES.F<n>. records and text items into the shared doc; a test then calls one conversion on
// it and reads the outcome back from the items, the variables, the font table or the log text. The
// pending message is shared as well, so the helpers and tests clear it with clearmsg before it can
// reach a later check.
struct StdCmdTextTest : LayeredDesignTest {
  // The record is defined before its fields are set, and the tests define the parent TYPES. before
  // calling this. The code is stored as a real, and getroundvarbyname later reads it back as a
  // whole number.
  void font(int n, int code, const char* name, const char* wname) {
    char var[40];
    std::snprintf(var, sizeof var, "TYPES.F%d.", n);
    definevarbyname(&doc, var);
    std::snprintf(var, sizeof var, "TYPES.F%d.TCODE", n);
    setrealvarbyname(&doc, var, float(code));
    std::snprintf(var, sizeof var, "TYPES.F%d.NAME$", n);
    settextvarbyname(&doc, var, name);
    std::snprintf(var, sizeof var, "TYPES.F%d.WNAME$", n);
    settextvarbyname(&doc, var, wname);
    clearmsg();
  }
  // Sets only the number and the type code; everything else stays as allocitem left it. Both
  // values are narrowed to 16 bits, the number unsigned and the code signed.
  zitem* text(int number, int code) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_TEXT);
    auto* t = static_cast<zitemhdr*>(item);
    t->itemnum = static_cast<uint16_t>(number);
    t->typecode = static_cast<int16_t>(code);
    return item;
  }
  // Looks only in :S:U, where the font test adds its texts. A missing item gives -99, which no
  // check expects, so a lost text shows up as a failed comparison instead of a null access.
  int typeof(int number) {
    zitemtree* node = nullptr;
    finditembynum(sec(":S:U"), number, &node);
    return node != nullptr ? static_cast<zitemhdr*>(node->item)->typecode : -99;
  }
  std::string textvar(const char* name) {
    char out[64] = {};
    if (gettextvarbyname(&doc, name, out, 63) == 0) clearmsg();
    return out;
  }
};

TEST_F(StdCmdTextTest, FontsAreRenumberedInOrderOfUseAndMerged) {
  definevarbyname(&doc, "TYPES.");
  font(1, 45, "Arial", "ARIAL.TTF");
  font(2, 41, "Arial", "ARIAL.TTF");
  font(3, 50, "Times", "TIMES.TTF");
  // Pairs are item number and font code. Item 300 comes first with 50, so Times becomes 41; 400
  // uses 45 and makes Arial 42; 500 uses 41, whose name and file equal those of 45, so it is
  // merged into 42 too.
  for (auto [number, code] : {std::pair{300, 50}, {400, 45}, {500, 41}, {600, 40}, {700, 80}})
    additemnode(&doc, text(number, code), sec(":S:U"), nullptr);
  getfont(&doc, kRebuildFontNumber);  // the table as drawing built it
  renumberdocfonts(&doc);
  EXPECT_EQ(typeof(300), 41);
  EXPECT_EQ(typeof(400), 42);
  EXPECT_EQ(typeof(500), 42);
  EXPECT_EQ(typeof(600), 40);  // outside the font codes
  EXPECT_EQ(typeof(700), 80);
  // The records are renumbered along with the codes: F1 is now the Times that was F3, and F2 the
  // one Arial left of two. F3 must therefore be gone, and no FTMP. record may stay behind.
  EXPECT_EQ(getroundvarbyname(&doc, "TYPES.F1.TCODE"), 41);
  EXPECT_EQ(textvar("TYPES.F1.NAME$"), "Times");
  EXPECT_EQ(getroundvarbyname(&doc, "TYPES.F2.TCODE"), 42);
  EXPECT_EQ(textvar("TYPES.F2.NAME$"), "Arial");
  EXPECT_FALSE(varexists(&doc, "TYPES.F3."));
  EXPECT_FALSE(varexists(&doc, "FTMP."));
  // The font table follows the new records.
  ASSERT_NE(doc.fonttable, nullptr);
  EXPECT_EQ(doc.fonttable->number, 41);
  EXPECT_STREQ(doc.fonttable->face, "Times");
  ASSERT_NE(doc.fonttable->next, nullptr);
  EXPECT_EQ(doc.fonttable->next->number, 42);
  EXPECT_EQ(doc.fonttable->next->next, nullptr);
  clearmsg();
}

TEST_F(StdCmdTextTest, RuleTypesFoundByName) {
  definevarbyname(&doc, "TYPES.");
  setrealvarbyname(&doc, "TYPES.NTYPE", 3.0f);
  // PERF is there twice, with 22 in TP2 and 33 in TP3. The lookup below has to return 22, so the
  // lower record wins when a name is repeated.
  for (auto [n, name, code] : {std::tuple{1, "CUT", 1}, {2, "PERF", 22}, {3, "PERF", 33}}) {
    char var[40];
    std::snprintf(var, sizeof var, "TYPES.TP%d.", n);
    definevarbyname(&doc, var);
    std::snprintf(var, sizeof var, "TYPES.TP%d.NAME$", n);
    settextvarbyname(&doc, var, name);
    std::snprintf(var, sizeof var, "TYPES.TP%d.TCODE", n);
    setrealvarbyname(&doc, var, float(code));
  }
  EXPECT_EQ(ifindlinetypebyname_impl(&doc, "PERF"), 22);
  EXPECT_EQ(ifindlinetypebyname_impl(&doc, "CUT"), 1);
  // An empty name gives the same -1 as a name that no record has.
  EXPECT_EQ(ifindlinetypebyname_impl(&doc, ""), -1);
  EXPECT_EQ(ifindlinetypebyname_impl(&doc, "NONE"), -1);
  clearmsg();
}

TEST_F(StdCmdTextTest, OutputRuleTypesFollowTheTable) {
  // The result depends on the level as well as the code: 216 gives 12 with an offset at level 2
  // but 171 without one at level 4. A result of -1 means there is no output type, while 0 is a
  // real result, as for 205 at level 1.
  struct Case {
    int code, level, want;
    float offset;
  } cases[] = {
      {216, 2, 12, -0.3556f}, {216, 4, 171, 0.0f}, {171, 4, -1, 0.0f}, {170, 3, 12, 0.3556f},
      {300, 2, -1, 0.0f},     {212, 9, 11, 0.0f},  {205, 1, 0, 0.0f},  {190, 2, 84, 0.0f},
      {254, 5, 5, 0.0f},      {41, 2, -1, 0.0f},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a call that leaves the offset unwritten is caught, also
    // where the result is -1.
    float offset = 99.0f;
    EXPECT_EQ(outputruletype(&doc, c.level, c.code, &offset), c.want) << c.code << " at " << c.level;
    EXPECT_FLOAT_EQ(offset, c.offset) << c.code << " at " << c.level;
  }
}

TEST_F(StdCmdTextTest, OldFitDesignCommandsBecomeFileWindows) {
  char window[4096], first[4096], rest[4096], ref[4096];
  ASSERT_EQ(convertfitdesign("FITDESIGN WINDOW 0 0 100 100 GAP 5 6 ITEMREF 3", window, first, rest, ref), 1);
  EXPECT_STREQ(window, "WINDOW 0 0 100 100");
  EXPECT_STREQ(first, "5");
  EXPECT_STREQ(rest, "6");
  EXPECT_STREQ(ref, "3");
  // Both the WINDOW and the GAP clause are needed. Without either one the command is not converted
  // and 0 comes back.
  EXPECT_EQ(convertfitdesign("FITDESIGN WINDOW 0 0 100 100 ITEMREF 3", window, first, rest, ref), 0);
  EXPECT_EQ(convertfitdesign("FITDESIGN 0 0 100 100 GAP 5 6 ITEMREF 3", window, first, rest, ref), 0);

  // In the log of an older standard, when its prompted menu is folded in.
  // Menu 1 prompts for the title; a later menu's formula uses it.
  for (const char* record : {"STDV.", "STDV.M1.", "STDV.M1.V1.", "STDV.M2.", "STDV.M2.V1."})
    definevarbyname(&doc, record);
  setrealvarbyname(&doc, "STDV.NMEN", 2.0f);
  setrealvarbyname(&doc, "STDV.M1.GTPRM", 1.0f);
  settextvarbyname(&doc, "STDV.M1.EXE$", "X");
  setrealvarbyname(&doc, "STDV.M1.NVAR", 1.0f);
  setrealvarbyname(&doc, "STDV.M1.NVVAR", 0.0f);
  settextvarbyname(&doc, "STDV.M1.V1.VAR$", "ZT$");
  settextvarbyname(&doc, "STDV.M1.V1.DESC$", "TITLE");
  settextvarbyname(&doc, "STDV.M1.V1.FORM$", "\"BOX\"");
  setrealvarbyname(&doc, "STDV.M1.V1.TYPE", 4.0f);
  setrealvarbyname(&doc, "STDV.M2.NVAR", 1.0f);
  settextvarbyname(&doc, "STDV.M2.V1.VAR$", "ZL");
  // Reading ZT$ here is the later use of the prompted variable.
  settextvarbyname(&doc, "STDV.M2.V1.FORM$", "LEN(ZT$)");
  clearmsg();
  logblock({"TEXT ZT$ AT 1 2"});
  logblock({"FITDESIGN WINDOW 0 0 100 100 GAP 5 6 ITEMREF 3 EXTRA"});
  ASSERT_EQ(convertstandardlog(&doc), 1);
  // The formula is stored with its own quotes, "BOX". Inside the quoted CALCEXP each of them is
  // doubled and one more pair goes round the whole, hence three on each side. In the second
  // command GAP 5 6 turns into OFFSET 5 6, and the trailing EXTRA is dropped.
  EXPECT_EQ(logtext(&doc),
            "|TEXT \"TITLE\" FILENUM 1 DESC \"TITLE\" CALCEXP \"\"\"BOX\"\"\" AT 1 2\n"
            "|FILEWIN WINDOW 0 0 100 100 OFFSET 5 6 LAYER 0 FILETYPE 2 FILENUM 1 ITEMREF 3\n");
  // Menu 1 was folded into the log, so one of the two menus is left.
  EXPECT_EQ(getroundvarbyname(&doc, "STDV.NMEN"), 1);
  clearmsg();
}

TEST_F(StdCmdTextTest, PromptedVariableRedefinedLaterIsKeptInTheFoldedMenu) {
  // A later menu defines the prompted name again: that counts as a use, so
  // the variable stays, its menu is chosen and the text is folded in.
  for (const char* record : {"STDV.", "STDV.M1.", "STDV.M1.V1.", "STDV.M2.", "STDV.M2.V1."})
    definevarbyname(&doc, record);
  setrealvarbyname(&doc, "STDV.NMEN", 2.0f);
  setrealvarbyname(&doc, "STDV.M1.GTPRM", 1.0f);
  settextvarbyname(&doc, "STDV.M1.EXE$", "X");
  setrealvarbyname(&doc, "STDV.M1.NVAR", 1.0f);
  setrealvarbyname(&doc, "STDV.M1.NVVAR", 0.0f);
  settextvarbyname(&doc, "STDV.M1.V1.VAR$", "ZT$");
  settextvarbyname(&doc, "STDV.M1.V1.DESC$", "TITLE");
  settextvarbyname(&doc, "STDV.M1.V1.FORM$", "\"BOX\"");
  setrealvarbyname(&doc, "STDV.M1.V1.TYPE", 4.0f);
  setrealvarbyname(&doc, "STDV.M2.NVAR", 1.0f);
  settextvarbyname(&doc, "STDV.M2.V1.VAR$", "ZT$");
  // This formula does not read ZT$, so the second definition alone has to count as the use. The
  // text below still carries "BOX" from menu 1, not "LID".
  settextvarbyname(&doc, "STDV.M2.V1.FORM$", "\"LID\"");
  clearmsg();
  logblock({"TEXT ZT$ AT 1 2"});
  ASSERT_EQ(convertstandardlog(&doc), 1);
  EXPECT_EQ(logtext(&doc), "|TEXT \"TITLE\" FILENUM 1 DESC \"TITLE\" CALCEXP \"\"\"BOX\"\"\" AT 1 2\n");
  clearmsg();
}

}  // namespace
