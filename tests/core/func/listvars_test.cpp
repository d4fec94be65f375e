/*
 * Drives the list-variable commands directly, without a command line: the fixture fills the value
 * stacks as a parsed command would, calls the handler and reads back the message code. A
 * successful exe() opens a level and leaves its value under a result index; set() closes that
 * level, so the two must balance. Values stay in a cache shared by later calls, and item() chooses
 * the one-up design that ONEUP entries read from. Cache, levels and workspace outlast a single
 * call, which is why SetUp and TearDown both reset them.
 */
#include "core/func/listvars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/func/handlers.h"
#include "core/func/readtable.h"
#include "core/lang/cmdscan.h"
#include "core/lang/dispatch.h"
#include "core/lang/execloop.h"
#include "core/lang/icode.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "stdformfixture.h"

namespace {

class ListVarsTest : public StdFormTest {
 protected:
  void SetUp() override {
    StdFormTest::SetUp();
    freelistvarcache();
    setreal("BOXL", 10);
    macro_ = save(&doc_, "unused.qrd");  // makes the test's folder
    // Cuts the 10 characters of "unused.qrd" off the saved path, which leaves the folder for
    // calc.cmd.
    macro_ = macro_.substr(0, macro_.size() - 10) + "calc.cmd";
    FILE* f = std::fopen(macro_.c_str(), "wb");
    std::fputs("PARAMETER &R &N\nSET &R = BOXL*&N\n", f);
    std::fclose(f);
    // Entries end with "-". LEN and OLEN read the same BOXL in different workspaces, so their
    // results show which document was asked; MAC passes 2 for &N, giving 10*2 = 20.
    table({"Menu: List", "LEN x y", "BOXL", "CURRENT", "-", "OLEN x y", "BOXL", "ONEUP_design", "-", "MAC x y",
           "EXE " + macro_ + " CALC #MAC 2", "CURRENT", "-", "WEB x y", "EXE http://example.invalid/m CALC 1",
           "-", "-----"});
  }
  void TearDown() override {
    // A test may stop while the one-up design is current, so the switch back comes before the
    // cache is freed and the base class tears down.
    switchworkspace(kWorkspaceCurrent);
    freelistvarcache();
    clearmsg();
    endlevelvars(&doc_, 0);  // the "&" table lives at the top level
    StdFormTest::TearDown();
  }
  void table(const std::vector<std::string>& lines) {
    for (const char* n : {"&DEF.", "&DEF.KMVAR.", "&DEF.KMVAR.NAME$", "&DEF.KMVAR.NXDATA"}) define(n);
    settext("&DEF.KMVAR.NAME$", "List");
    setreal("&DEF.KMVAR.NXDATA", 2);
    zvarname record{};
    parsevarnametext("&DEF.KMVAR.", &record);
    size_t next = 0;
    readmenutable(&doc_, record, [&](std::string* line) {
      // Returning false tells the reader that the lines have run out.
      if (next >= lines.size()) return false;
      *line = lines[next++];
      return true;
    });
    // A fatal failure during SetUp keeps googletest from running the test body.
    ASSERT_TRUE(msgok()) << msgcode();
  }
  // KMVAREXE index 'name': the code left.
  std::string exe(int index, const char* name) {
    // Clearing the old code first makes the returned one belong to this call; six blanks mean
    // success.
    clearmsg();
    clearcmdstate();
    pushcmdvalue(static_cast<float>(index));
    pushcmdtext(name, static_cast<int>(std::strlen(name)));
    // The values are pushed before the keyword that takes them is closed.
    closekeyword(kFreeValuesKey);
    cmdkmvarexe();
    return msgcode();
  }
  void set(bool initial = false) {
    clearmsg();
    clearcmdstate();
    if (initial) closekeyword(KEY_INITIAL);
    cmdkmvarset();
  }
  std::string item(const std::string& file, const char* name, float c, float b) {
    clearmsg();
    clearcmdstate();
    pushcmdvalue(c);
    pushcmdvalue(b);
    pushcmdtext(file.data(), static_cast<int>(file.size()));
    pushcmdtext(name, static_cast<int>(std::strlen(name)));
    closekeyword(kFreeValuesKey);
    cmdkmvaritem();
    return msgcode();
  }
  float result(int index) {
    float v = -1;
    EXPECT_TRUE(listvarrealresult(index, &v));
    return v;
  }
  // A design file whose BOXL is the value.
  std::string oneupfile(const char* name, float boxl) {
    // The document is freed after saving, so a test can get this BOXL only by loading the file.
    zdoc_tag d{};
    iinitdoc_impl(&d);
    d.loaded = 1;
    setrealvarbyname(&d, "BOXL", boxl);
    clearmsg();
    const std::string path = save(&d, name);
    freedoc(&d);
    return path;
  }
  std::string macro_;
};

TEST_F(ListVarsTest, ValuesAreCachedForTheCommand) {
  EXPECT_EQ(exe(1, "len"), "      ");
  EXPECT_EQ(result(1), 10.0f);
  set();
  setreal("BOXL", 20);
  EXPECT_EQ(exe(2, "LEN"), "      ");
  EXPECT_EQ(result(2), 10.0f);  // from the cache, the table is not read again
  set();
  set(true);
  // INITIAL empties the cache, so the next call sees the 20 set above instead of the cached 10.
  EXPECT_EQ(listvarcachesize(), 0);
  EXPECT_EQ(exe(2, "LEN"), "      ");
  EXPECT_EQ(result(2), 20.0f);
  set();
  EXPECT_EQ(listvarlevel(), 0);
}

TEST_F(ListVarsTest, LevelsNamesAndDefinitionsAreChecked) {
  EXPECT_EQ(exe(1, "NOSUCH"), "KMVARN");
  EXPECT_EQ(exe(1, "   "), "UIDMIS");
  EXPECT_EQ(listvarlevel(), 0);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(exe(1, "LEN"), "      ") << i;
  // Ten levels may be open at once. The eleventh call is refused and leaves the count at 10, so
  // ten set() calls bring it back to 0.
  EXPECT_EQ(exe(1, "LEN"), "KMVARL");
  EXPECT_EQ(listvarlevel(), 10);
  for (int i = 1; i <= 10; ++i) set();
  EXPECT_EQ(listvarlevel(), 0);
  // A macro named by a web address is never run.
  EXPECT_EQ(exe(1, "WEB"), "UIFURL");
  EXPECT_EQ(listvarlevel(), 0);
  EXPECT_EQ(gwork->execlevel, 0);
}

TEST_F(ListVarsTest, OneUpValuesComeFromTheOneUpDesign) {
  const std::string file = oneupfile("ONE.QRD", 77);
  EXPECT_EQ(item(file, "PANEL", 1, 5), "      ");
  const zlistvarws* ws = listvarworkspace(&doc_);
  ASSERT_NE(ws, nullptr);
  zdoc_tag* oneup = ws->oneupdoc;
  ASSERT_NE(oneup, nullptr);
  EXPECT_EQ(ws->overlayname, "1..");
  EXPECT_EQ(exe(1, "OLEN"), "      ");
  EXPECT_EQ(result(1), 77.0f);
  set();
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_EQ(realof("BOXL"), 10.0f);
  // The same file and item again: nothing is loaded again.
  EXPECT_EQ(item(file, "PANEL", 1, 5), "      ");
  EXPECT_EQ(listvarworkspace(&doc_)->oneupdoc, oneup);
  EXPECT_EQ(oneup->usecount, 1);
  EXPECT_EQ(listvarcachesize(), 1);
  // Another item drops the one-up values of the cache.
  EXPECT_EQ(item(file, "LID", 1, 6), "      ");
  EXPECT_EQ(listvarcachesize(), 0);
  // A code of 100 and more also switches the workspace.
  EXPECT_EQ(item(file, "LID", 102, 6), "      ");
  // Still the document loaded for PANEL: a new item name with the same file drops cached values
  // but keeps the design.
  EXPECT_EQ(getcurdoc(), oneup);
  float v = 0;
  getrealvarbyname(getcurdoc(), "BOXL", &v);
  EXPECT_EQ(v, 77.0f);
  switchworkspace(kWorkspaceCurrent);
  EXPECT_EQ(getcurdoc(), &doc_);
}

TEST_F(ListVarsTest, ADesignNeverReleasesItself) {
  const std::string first = oneupfile("FIRST.QRD", 1);
  const std::string second = oneupfile("SECOND.QRD", 2);
  EXPECT_EQ(item(first, "A", 1, 1), "      ");
  switchworkspace(kWorkspaceOneup);
  switchworkspace(kWorkspaceCurrent);
  // Changing the file releases the old one-up design, not the design.
  EXPECT_EQ(item(second, "A", 1, 1), "      ");
  EXPECT_NE(listvarworkspace(&doc_)->oneupdoc, &doc_);
  EXPECT_EQ(realof("BOXL"), 10.0f);
  EXPECT_EQ(exe(1, "OLEN"), "      ");
  EXPECT_EQ(result(1), 2.0f);
  set();
  // Code 0 releases the one-up design and loads nothing.
  EXPECT_EQ(item(second, "A", 0, 1), "      ");
  EXPECT_EQ(listvarworkspace(&doc_)->oneupdoc, nullptr);
  EXPECT_EQ(realof("BOXL"), 10.0f);
  // A one-up design that cannot be read gives the reader's code.
  EXPECT_NE(item(first + ".missing", "A", 1, 1), "      ");
  // The failed load must not leave another document current.
  EXPECT_EQ(getcurdoc(), &doc_);
}

TEST_F(ListVarsTest, MacrosHandTheirValuesBackThroughKmvarset) {
  const int16_t counter = doc_.levelvarcount;
  EXPECT_EQ(exe(3, "MAC"), "      ");
  // exe() has only started the macro here; its value exists once the loop below has played the
  // commands.
  ASSERT_EQ(gwork->execlevel, 1);
  // Stopping on a message as well keeps a failing macro from looping on.
  while (gwork->execlevel > 0 && msgok()) {
    uint8_t replay = 0;
    nextcommand(&replay);
    if (msgok() && gwork->curopcode != kOpEnd) dispatchcommand();
    clearcmdstate();
  }
  ASSERT_TRUE(msgok()) << msgcode();
  set();
  // BOXL is 10 and &N is 2, so &R comes back as 20.
  EXPECT_EQ(result(3), 20.0f);
  EXPECT_EQ(listvarlevel(), 0);
  EXPECT_EQ(listvarcachesize(), 1);
  EXPECT_EQ(doc_.levelvarcount, counter);  // the macro's variables are gone
  // Level 0 still holds the "&DEF." table, while the macro's own &R is gone.
  EXPECT_EQ(gwork->varlevels[0].chain != nullptr, true);
  EXPECT_FALSE(has("&R"));
}

}  // namespace
