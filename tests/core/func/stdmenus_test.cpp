/*
 * Checks the functions that edit and read standard-form menus, which a document keeps as ordinary
 * variables below "STDV.". Each test gets a fresh document holding two empty menus, and many fill
 * menu 1 with three entries through threevars. A test then calls one function by menu and entry
 * number and reads the stored variables back by name, so counts, shifted records and the design
 * variables behind the entries are all compared. The message area outlives a single document,
 * which is why the fixture clears it on both sides of a test.
 */
#include "core/func/stdmenus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"

namespace {

// Owns the document from SetUp to TearDown. A record such as "STDV.M1." has to be defined before
// its members are set, so SetUp and threevars work from the outer record inwards.
struct StdMenusTest : ::testing::Test {
  zdoc_tag* doc = nullptr;
  void SetUp() override {
    clearmsg();
    doc = new zdoc_tag;
    initdoc(doc);
    doc->loaded = 1;
    define("STDV.");
    setreal("STDV.NMEN", 2);
    define("STDV.M1.");
    define("STDV.M2.");
  }
  void TearDown() override {
    // freedoc releases what the document holds and the delete releases the document itself, so
    // this order matters.
    freedoc(doc);
    delete doc;
    clearmsg();
  }
  void define(const std::string& n) { ASSERT_NE(definevarbyname(doc, n.c_str()), 0) << n; }
  void setreal(const std::string& n, float v) { ASSERT_EQ(setrealvarbyname(doc, n.c_str(), v), 1) << n; }
  void settext(const std::string& n, const char* t) { ASSERT_EQ(settextvarbyname(doc, n.c_str(), t), 1) << n; }
  float real(const std::string& n) {
    // Starts at -1, a value no test here stores, so a read that stores nothing shows up in the
    // comparison.
    float v = -1;
    getrealvarbyname(doc, n.c_str(), &v);
    return v;
  }
  std::string text(const std::string& n) {
    char buf[kVarTextSize + 1];
    gettextvarbyname(doc, n.c_str(), buf);
    return buf;
  }
  // Menu 1 with three variables A, B, C (each a design variable too).
  void threevars(int nvvar) {
    setreal("STDV.M1.NVAR", 3);
    // nvvar says how many of the three entries count as visible; NVAR stays 3 whatever it is.
    setreal("STDV.M1.NVVAR", static_cast<float>(nvvar));
    const char* names[] = {"A", "B", "C"};
    for (int i = 1; i <= 3; ++i) {
      const std::string v = "STDV.M1.V" + std::to_string(i) + ".";
      define(v);
      settext(v + "VAR$", names[i - 1]);
      settext(v + "DESC$", (std::string("desc ") + names[i - 1]).c_str());
      // The entry holds only the name; the value lives in a design variable of that name, here A =
      // 10, B = 20 and C = 30.
      setreal(names[i - 1], static_cast<float>(i * 10));
    }
  }
};

TEST_F(StdMenusTest, DeletingAVariableShiftsTheRestAndCountsVisibleOnes) {
  threevars(2);
  // Entry 2 lies within the two visible ones, so both counts drop: NVAR from 3 to 2 and NVVAR from
  // 2 to 1. C moves from V3 to V2 and the emptied last record is removed.
  EXPECT_EQ(ideletevqvar_impl(doc, 1, 2), 1);
  EXPECT_EQ(real("STDV.M1.NVAR"), 2.0f);
  EXPECT_EQ(real("STDV.M1.NVVAR"), 1.0f);
  EXPECT_EQ(text("STDV.M1.V2.VAR$"), "C");
  EXPECT_EQ(text("STDV.M1.V2.DESC$"), "desc C");
  EXPECT_FALSE(varexists(doc, "STDV.M1.V3."));
  EXPECT_FALSE(varexists(doc, "B"));  // the design variable it drove is gone
  EXPECT_TRUE(msgok());
}

TEST_F(StdMenusTest, DeletingAVariableBeyondTheVisibleOnesKeepsTheVisibleCount) {
  threevars(2);
  EXPECT_EQ(ideletevqvar_impl(doc, 1, 3), 1);
  EXPECT_EQ(real("STDV.M1.NVAR"), 2.0f);
  EXPECT_EQ(real("STDV.M1.NVVAR"), 2.0f);
  // Two entries are left by now, so entry 5 does not exist and the call answers 0.
  EXPECT_EQ(ideletevqvar_impl(doc, 1, 5), 0);
}

TEST_F(StdMenusTest, InsertingPastTheEndPlusOneFailsWithoutChange) {
  threevars(2);
  zstdvarinfo rec{};
  std::strcpy(rec.name, "D");
  // With three entries the last place to insert at is 4, directly behind them. Place 5 would leave
  // a gap, so the call must answer 0 before it touches a count or a record.
  EXPECT_EQ(iinsertvqvar_impl(doc, 1, 5, 1, &rec), 0);
  EXPECT_EQ(real("STDV.M1.NVAR"), 3.0f);
  EXPECT_EQ(real("STDV.M1.NVVAR"), 2.0f);
  EXPECT_FALSE(varexists(doc, "STDV.M1.V4."));
}

TEST_F(StdMenusTest, InsertingInTheMiddleMovesTheLaterRecordsUp) {
  threevars(3);
  zstdvarinfo rec{};
  std::strcpy(rec.name, "D");
  std::strcpy(rec.desc, "new");
  rec.type = 1;
  rec.value = 7.5f;
  EXPECT_EQ(iinsertvqvar_impl(doc, 1, 2, 1, &rec), 1);
  EXPECT_EQ(real("STDV.M1.NVAR"), 4.0f);
  // The new entry lands among the visible ones, so the visible count grows along with NVAR, from 3
  // to 4.
  EXPECT_EQ(real("STDV.M1.NVVAR"), 4.0f);
  EXPECT_EQ(text("STDV.M1.V2.VAR$"), "D");
  EXPECT_EQ(text("STDV.M1.V3.VAR$"), "B");
  EXPECT_EQ(text("STDV.M1.V4.VAR$"), "C");
  // Inserting also gives the design variable named by the record its value.
  EXPECT_EQ(real("D"), 7.5f);
  zstdvarinfo back{};
  EXPECT_EQ(igetvqvardata_impl(doc, 0, 1, 2, &back), 2);
  EXPECT_STREQ(back.desc, "new");
  EXPECT_EQ(back.value, 7.5f);
}

// The kind follows from EXE$, GTPRM and NRST, while the front-end type also looks at NVAR: a style
// menu is type 3 without variables and 6 with two, a plain one 7 and 5. "sty" and "  utbftmen"
// show that case and leading blanks do not matter.
TEST_F(StdMenusTest, MenuKindsAndFrontEndTypes) {
  struct Case {
    const char* exe;   // null: no EXE$
    float gtprm;       // < 0: none
    bool nrst;
    float nvar;        // < 0: none
    int kind;
    int type;
  } cases[] = {
      {nullptr, -1, false, -1, kStdMenuPlain, 7},
      {"STY2", -1, false, -1, kStdMenuStyle, 3},
      {"sty", -1, false, 2, kStdMenuStyle, 6},
      {"GETLWD", 0, false, -1, kStdMenuLwd, 1},
      {"GETLWD", 1, false, -1, kStdMenuPrompted, 1},
      {"X", -1, true, -1, kStdMenuRadio, 2},
      {"  utbftmen", -1, false, -1, kStdMenuBoard, 0},
      {"PLAIN", -1, false, 3, kStdMenuPlain, 5},
  };
  for (const Case& c : cases) {
    // Deleting the record takes its members along, so no row inherits EXE$ or NRST from the row
    // before.
    deletevarbyname(doc, "STDV.M2.");
    define("STDV.M2.");
    if (c.exe) settext("STDV.M2.EXE$", c.exe);
    if (c.gtprm >= 0) setreal("STDV.M2.GTPRM", c.gtprm);
    if (c.nrst) setreal("STDV.M2.NRST", 0);  // presence decides, not the value
    if (c.nvar >= 0) setreal("STDV.M2.NVAR", c.nvar);
    EXPECT_EQ(getvqmenukind(doc, 2), c.kind) << (c.exe ? c.exe : "(none)");
    EXPECT_EQ(iVQMenuGetMenuType_impl(doc, 2), c.type) << (c.exe ? c.exe : "(none)");
  }
  EXPECT_EQ(iVQMenuGetMenuType_impl(doc, 1), 0);  // menu 1 with nothing is type 0
  setreal("STDV.M2.NRST", 1);
  EXPECT_TRUE(stdradiodefined(doc, 2));
  EXPECT_FALSE(stdradiodefined(doc, 1));
  EXPECT_FALSE(varexists(doc, "STDV.M1.NRST"));  // the probe left nothing behind
}

TEST_F(StdMenusTest, ReadingAVariableTakesFallbacksAndTextNames) {
  setreal("STDV.M1.NVAR", 2);
  define("STDV.M1.V1.");
  settext("STDV.M1.V1.VAR$", "width$");
  // The stored type contradicts the "$" at the end of the name. The name wins, so the record comes
  // back with type 4.
  setreal("STDV.M1.V1.TYPE", 0);
  settext("WIDTH$", "wide");
  define("STDV.M1.V2.");
  settext("STDV.M1.V2.VAR$", "LONGNAME9");
  zstdvarinfo rec{};
  EXPECT_EQ(igetvqvardata_impl(doc, 0, 1, 1, &rec), 2);
  EXPECT_STREQ(rec.name, "WIDTH$");
  EXPECT_EQ(rec.type, 4);
  EXPECT_STREQ(rec.form, "0");  // the fallback follows TYPE, read before the "$" rule
  EXPECT_EQ(rec.round, 1);
  EXPECT_STREQ(rec.text, "wide");
  EXPECT_EQ(igetvqvardata_impl(doc, 0, 1, 2, &rec), 1);  // name longer than 7
  EXPECT_STREQ(rec.name, "LONGNAM");
  EXPECT_STREQ(rec.form, "0");
  // Entry 3 lies beyond NVAR = 2 and menu 3 beyond NMEN = 2; both answer 0 and leave no message.
  EXPECT_EQ(igetvqvardata_impl(doc, 0, 1, 3, &rec), 0);
  EXPECT_EQ(igetvqvardata_impl(doc, 0, 3, 1, &rec), 0);
  EXPECT_TRUE(msgok());

  zstdmenuinfo menus[5]{};
  setreal("STDV.M2.NVAR", 4);
  settext("STDV.M2.TIT$", "Second");
  EXPECT_EQ(igetvqmenudata_impl(doc, nullptr, 5, menus), 2);
  EXPECT_EQ(menus[1].nvar, 4);
  // Menu 2 has no NVVAR, so all four of its variables count as visible.
  EXPECT_EQ(menus[1].nvisible, 4);
  EXPECT_STREQ(menus[1].title, "Second");
}

TEST_F(StdMenusTest, DeletingAMenuMovesTheNextOneDown) {
  threevars(3);
  settext("STDV.M2.TIT$", "two");
  // Menu 2 takes the place of menu 1 and the last record goes, as does the design variable A that
  // the deleted menu drove.
  EXPECT_EQ(ideletevqmenu_impl(doc, 1), 1);
  EXPECT_EQ(real("STDV.NMEN"), 1.0f);
  EXPECT_EQ(text("STDV.M1.TIT$"), "two");
  EXPECT_FALSE(varexists(doc, "STDV.M2."));
  EXPECT_FALSE(varexists(doc, "A"));
  EXPECT_EQ(ideletevqmenu_impl(doc, 3), 0);
}

TEST_F(StdMenusTest, RecordCopyIsDeepAndOntoItselfChangesNothing) {
  define("R.");
  define("R.IN.");
  setreal("R.IN.X", 4);
  settext("R.T$", "t");
  EXPECT_EQ(copyrecvar(doc, "R.", "S."), 1);
  // Changed after the copy: S.IN.X must stay 4, which shows that the nested record was duplicated
  // and not shared.
  setreal("R.IN.X", 5);
  EXPECT_EQ(real("S.IN.X"), 4.0f);
  EXPECT_EQ(text("S.T$"), "t");
  // Source and target are the same record here, so a copy that emptied its target first would lose
  // the 5.
  EXPECT_EQ(copyrecvar(doc, "R.", "R."), 1);
  EXPECT_EQ(real("R.IN.X"), 5.0f);
  EXPECT_EQ(copyrecvar(doc, "NONE.", "S."), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

TEST_F(StdMenusTest, WritingAVariableFailsAtTheFirstWriteThatFails) {
  threevars(3);
  zstdvarinfo rec{};
  std::strcpy(rec.desc, "kept");
  rec.type = 1;
  rec.value = 2.5f;
  std::strcpy(rec.name, "B");
  EXPECT_EQ(isetvqmenuvar_impl(doc, 1, 2, &rec), 1);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(real("B"), 2.5f);
  // The entry's record is gone while the count still names it: no member
  // can be written, and the design variable is left alone.
  ASSERT_EQ(deletevarbyname(doc, "STDV.M1.V2."), 1);
  // Differs from the 2.5 written before, so a write that reached B in spite of the failure would
  // be seen.
  rec.value = 9.0f;
  EXPECT_EQ(isetvqmenuvar_impl(doc, 1, 2, &rec), 0);
  EXPECT_TRUE(msgis("UIVSET")) << std::string(gwork->messagecode, 6);
  clearmsg();
  EXPECT_EQ(real("B"), 2.5f);
}

}  // namespace
