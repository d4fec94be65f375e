// Layer classes in logged HIDELAYER/SHOWLAYER commands, prompted text
// variables of a standard, and the one-ups the last block changed.
#include <gtest/gtest.h>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/selitems.h"
#include "core/ws/cmdlogclasses.h"
#include "layeredfixture.h"

namespace {

using CmdLogClassesTest = LayeredDesignTest;

// A standard of two menus whose first menu's ZA$ and ZB$ place the texts 3
// and 4 of ":S:U"; the second menu's formula uses ZB$.
class PromptedTextsTest : public LayeredDesignTest {
 protected:
  // Builds the standard and then three log steps: one SET and a TEXT for each variable. The texts
  // get item numbers 300 and 400, which the logged references name as 3 and 4, a hundredth of the
  // number. The tests count on exactly these three steps and on two variables in the first menu.
  void standardwithtwotexts() {
    for (const char* record : {"STDV.", "STDV.M1.", "STDV.M1.V1.", "STDV.M1.V2.", "STDV.M2.", "STDV.M2.V1."})
      definevarbyname(&doc, record);
    setrealvarbyname(&doc, "STDV.NMEN", 2.0f);
    setrealvarbyname(&doc, "STDV.M1.NVAR", 2.0f);
    settextvarbyname(&doc, "STDV.M1.V1.VAR$", "ZA$");
    setrealvarbyname(&doc, "STDV.M1.V1.TYPE", 4.0f);
    settextvarbyname(&doc, "STDV.M1.V2.VAR$", "ZB$");
    setrealvarbyname(&doc, "STDV.M1.V2.TYPE", 4.0f);
    setrealvarbyname(&doc, "STDV.M2.NVAR", 1.0f);
    settextvarbyname(&doc, "STDV.M2.V1.VAR$", "ZL");
    // This formula is what keeps ZB$ alive: it belongs to the second menu, so removing the
    // variable from the first would leave LEN(ZB$) without its source.
    settextvarbyname(&doc, "STDV.M2.V1.FORM$", "LEN(ZB$)");
    clearmsg();
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    static_cast<zitemhdr*>(t)->itemnum = 300;
    additemnode(&doc, t, sec(":S:U"), nullptr);
    zitem* u = nullptr;
    allocitem(&u, ITEM_TEXT);
    static_cast<zitemhdr*>(u)->itemnum = 400;
    additemnode(&doc, u, sec(":S:U"), nullptr);
    logblock({"SET ZZ=1"});
    logblock({"TEXT ZA$ AT (:S:U,3)"});
    logblock({"TEXT ZB$ AT (:S:U,4)"});
  }
};

TEST_F(CmdLogClassesTest, OverlayClassIsRewrittenInItsLayerCommands) {
  addoverlay(3, 5);
  // Only the first of these four commands may change when layer 3 goes from class 5 to 12. The
  // second names layer 4, the third carries no CLASS, and the fourth already has 12. The rewritten
  // line is recognisable by the blank after its number.
  logblock({"HIDELAYER ITEM 3 CLASS 5"});
  logblock({"SHOWLAYER ITEM 4 CLASS 5"});
  logblock({"HIDELAYER ITEM 3"});
  logblock({"SHOWLAYER ITEM 3 CLASS 12"});
  isetoverlayclass(&doc, 3, 12);
  EXPECT_EQ(sec(":O3")->header->classcode, 12);
  EXPECT_EQ(logtext(&doc),
            "|HIDELAYER ITEM 3 CLASS 12 \n|SHOWLAYER ITEM 4 CLASS 5\n|HIDELAYER ITEM 3\n|SHOWLAYER ITEM 3 CLASS 12\n");

  // A layer without its section: the log is left alone and no code stays.
  const std::string before = logtext(&doc);
  // The log does hold a command for layer 4 with CLASS 5, so an unchanged text shows that the
  // absent section stops the rewrite, not the lack of a match.
  isetoverlayclass(&doc, 4, 9);
  EXPECT_EQ(logtext(&doc), before);
  EXPECT_TRUE(msgok());

  // The earlier commands are dropped so that the class lookup below sees just the three logged
  // next.
  freeundolist(&doc, &doc.undo.undolist);
  logblock({"HIDELAYER ITEM 2 CLASS 5"});
  logblock({"SHOWLAYER ITEM 2 CLASS 7"});
  logblock({"SHOWLAYER ITEM 1 CLASS 9"});
  // Layer 2 was logged with class 5 and later with 7, and the later one is returned; the 9 belongs
  // to layer 1. The number 5 occurs only as a class, not as a layer, so asking for layer 5 gives
  // 0.
  EXPECT_EQ(igetdellayerdefclass(&doc, 2), 7);
  EXPECT_EQ(igetdellayerdefclass(&doc, 5), 0);
}

TEST_F(CmdLogClassesTest, PromptedTextsAreRecognised) {
  char name[8];
  // The result is not the length of the name: 6 also comes back for the eleven characters of
  // DBREC.DESC$. It matches the column, counted from one, where the text starts after "TEXT ".
  EXPECT_EQ(prompttextvar("TEXT ZTITL$ AT (:S:U,1.00)", name), 6);
  EXPECT_STREQ(name, "ZTITL$");
  EXPECT_EQ(prompttextvar("TEXT DBREC.DESC$ AT 1 2", name), 6);
  // The buffer still held ZTITL$ from the call before, so a database text must actively empty it.
  // Callers can tell the two kinds apart by the empty name.
  EXPECT_STREQ(name, "");
  EXPECT_EQ(prompttextvar("TEXT DBGETUSR(1) AT 1", name), 6);
  EXPECT_EQ(prompttextvar("TEXT \"PLAIN\" AT 1 2", name), 0);
  EXPECT_EQ(prompttextvar("TEXT ZTOOLONG$ AT 1", name), 0);
  EXPECT_EQ(prompttextvar("TEXT Z$", name), 0);  // shorter than 11
  char ref[kLogTextSize];
  // Here the result is a length: "(:S:U,2.00)" has 11 characters, both parentheses included. A
  // command without a reference gives 0.
  EXPECT_EQ(referencetext("TEXT ZA$ AT (:S:U,2.00) SIZE 3", ref), 11);
  EXPECT_STREQ(ref, "(:S:U,2.00)");
  EXPECT_EQ(referencetext("SET ZA=1", ref), 0);
}

TEST_F(PromptedTextsTest, SelectedPromptedTextLosesItsVariableUnlessAnotherMenuUsesIt) {
  standardwithtwotexts();
  zenviron env{};
  initenviron(&doc, sec(":S:U"), &env);
  zselitemref* all = makeselitemrefrange(&env, 300, 400);
  EXPECT_EQ(ideletepromptedtextvars(&doc, all), 1);
  // ZA$ went with its TEXT step; ZB$ is used by the second menu and stays.
  EXPECT_EQ(logtext(&doc), "|SET ZZ=1\n|TEXT ZB$ AT (:S:U,4)\n");
  // The variables left in the menu close ranks: with ZA$ gone the count drops from 2 to 1 and ZB$
  // moves from V2 to V1.
  EXPECT_EQ(getroundvarbyname(&doc, "STDV.M1.NVAR"), 1);
  char name[16] = {};
  gettextvarbyname(&doc, "STDV.M1.V1.VAR$", name, 15);
  EXPECT_STREQ(name, "ZB$");

  // A standard of one menu is left alone.
  setrealvarbyname(&doc, "STDV.NMEN", 1.0f);
  // The same selection is passed a second time, so the first call must neither free nor consume
  // it. The caller releases it afterwards.
  EXPECT_EQ(ideletepromptedtextvars(&doc, all), 0);
  idelselitemlst_impl(&all);
  clearmsg();
}

// The selection to be deleted names the texts: only theirs are looked at.
TEST_F(PromptedTextsTest, OnlyTheSelectedTextsLoseTheirVariables) {
  standardwithtwotexts();
  const std::string before = logtext(&doc);
  // Selects a single text by using its number as both ends of the range, and frees the selection
  // itself before handing back the result.
  auto selected = [&](int number) {
    zenviron env{};
    initenviron(&doc, sec(":S:U"), &env);
    zselitemref* refs = makeselitemrefrange(&env, number, number);
    const int r = ideletepromptedtextvars(&doc, refs);
    idelselitemlst_impl(&refs);
    return r;
  };
  // ZB$ is used by the second menu: nothing goes, ZA$ not even looked at.
  EXPECT_EQ(selected(400), 0);
  EXPECT_EQ(logtext(&doc), before);
  EXPECT_EQ(getroundvarbyname(&doc, "STDV.M1.NVAR"), 2);
  // The three steps logged by the fixture; the drop to 2 further down is measured against this.
  ASSERT_EQ(doc.undo.undocount, 3);
  EXPECT_EQ(selected(300), 1);
  EXPECT_EQ(logtext(&doc), "|SET ZZ=1\n|TEXT ZB$ AT (:S:U,4)\n");
  EXPECT_EQ(doc.undo.undocount, 2) << "undo takes back only the steps there are";
  EXPECT_EQ(getroundvarbyname(&doc, "STDV.M1.NVAR"), 1);
  // A null selection means that nothing is to be looked at and gives 0.
  EXPECT_EQ(ideletepromptedtextvars(&doc, nullptr), 0);
  clearmsg();
}

TEST_F(CmdLogClassesTest, ChangedOneUpsAreListedOnce) {
  doc.docmode = 3;
  zitemtree* l1o2 = addsection(doc.rootsection, "L1O2", 500, 0);
  addline(l1o2, 100, 0, 0, 1, 1);
  addline(l1o2, 200, 0, 0, 1, 2);
  zitemtree* l1o3 = addsection(doc.rootsection, "L1O3", 600, 0);
  addline(addsection(l1o3, "P1", 100), 100, 0, 0, 1, 1);
  logblock({"CHANGE (:L1O2,1.00) (:L1O2,2.00) (:L1O3:P1,1.00) TO TYPE 3"});
  // The undo list begins at the newest step, so this is the CHANGE command just logged. The
  // snapshots are hung on it by hand, as changed sections would be recorded.
  zundocmd* rec = doc.undo.undolist->commands;
  const std::string longpath = ":" + std::string(300, 'A');
  // Five paths that must come down to two one-ups: L1O2 is there twice, the path into P1 counts
  // for its parent L1O3, :S:U is no one-up, and the path of 301 characters matches no section.
  for (const std::string& path : {std::string(":L1O2"), std::string(":L1O2"), std::string(":L1O3:P1"),
                                  std::string(":S:U"), longpath}) {
    zundosnap* snap = allocundosnap();
    makelongstr(path.data(), static_cast<int>(path.size()), &snap->path);
    snap->next = rec->after;
    rec->after = snap;
  }
  int16_t oneups[8] = {};
  ASSERT_EQ(igetlayerschanged(&doc, oneups), 2);
  // One-ups 2 and 3 add up to 5 and differ, so both orders of the result are accepted.
  EXPECT_EQ(oneups[0] + oneups[1], 5);
  EXPECT_NE(oneups[0], oneups[1]);
  clearmsg();
}

}  // namespace
