/*
 * Cleans command logs of references to document plots and checks which commands are left. All
 * tests but the first log command texts as undo steps, have them cleaned by
 * ifixdocplotresize_impl, igetcmdloginfo_impl or beginlogscan, and read the log back from the undo
 * list or through the scan. Layer A stands for what must survive, the plots P and Q for what is
 * cut, by path or by item number. The current document and view are shared state, so the fixture
 * swaps its own in and puts the former ones back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclean.h"
#include "korvid/context.h"

namespace {

// Joins a new section to its parent with one number as both first and last, so that a reference
// such as 2.01 means exactly the section numbered 201. The class is not set here; a caller that
// needs a plot sets it on the header.
zitemtree* addsection(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  ijointree_impl(n, parent);
  return n;
}

// The buffer is sized from the stored length and then cut to the length the copy reports. An empty
// string skips the copy, leaves n at 0 and comes back empty.
std::string text(const zlongstring* s) {
  std::string out(static_cast<size_t>(longstrlen(s)), '\0');
  int16_t n = 0;
  if (!out.empty()) igettextstr_impl(s, out.data(), &n);
  out.resize(static_cast<size_t>(n));
  return out;
}

// A design with layer A (item 101), document plots P (201, class 13, with
// a sub-section S) and Q (301, class 11).
struct CmdLogCleanTest : ::testing::Test {
  zdoc_tag doc{};
  zview_tag view{};
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;

  void SetUp() override {
    // The former document and view must be fetched before the fixture's own become current, or
    // TearDown would have nothing to restore.
    saveddoc = getcurdoc();
    savedview = getcurview();
    clearmsg();
    initdoc(&doc);
    iinitview_impl(&view);
    doc.rootsection = newnamedtreenode("");
    addsection(doc.rootsection, "A", 101);
    zitemtree* p = addsection(doc.rootsection, "P", 201);
    p->header->classcode = 13;
    // S gets no plot class of its own; the tests expect it to count as a plot because it lies
    // under P.
    addsection(p, "S", 100);
    zitemtree* q = addsection(doc.rootsection, "Q", 301);
    q->header->classcode = 11;
    // The environment is built on the root section, so the tree has to exist before this call.
    initenviron(&doc, doc.rootsection, &view.workenv);
    setcurdoc(&doc);
    setcurview(&view);
  }
  void TearDown() override {
    // The log, the view and the document are released while the fixture's document is still
    // current. The saved pointers go back last; without that, the current ones would point at
    // members that die with the test.
    clearundoredo(&doc);
    freeview(&view);
    freedoc(&doc);
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    setcurdoc(saveddoc);
    setcurview(savedview);
    clearmsg();
  }
  // One step per command, oldest first.
  void log(const std::vector<std::string>& cmds) {
    for (const auto& c : cmds) iaddundocmd_impl(&doc, nullptr, 3, c.c_str());
    doc.undo.stepopen = 0;
  }
  // The undo list starts at the newest step, so putting each text at the front returns the
  // commands oldest first, the order in which log() took them.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (zundostep* s = doc.undo.undolist; s != nullptr; s = s->next)
      for (zundocmd* r = s->commands; r != nullptr; r = r->next) out.insert(out.begin(), text(r->text));
    return out;
  }
};

TEST_F(CmdLogCleanTest, DocPlotReferences) {
  // The length is passed beside the text, and the leading colon is optional. An unknown section is
  // simply not a plot: the lookup must not leave a message behind.
  EXPECT_TRUE(isdocplotref(":P:S", 4));
  EXPECT_TRUE(isdocplotref("Q", 1));
  EXPECT_FALSE(isdocplotref(":A", 2));
  EXPECT_FALSE(isdocplotref(":NONE", 5));
  EXPECT_TRUE(msgok());
}

// Each command alone in a log: what the clean-up leaves ("" = deleted).
TEST_F(CmdLogCleanTest, CommandsAfterCleanUp) {
  // By number, 1.01 is layer A (101), 2.01 is P (201) and 3.01 is Q (301). MOVEPOINT and FOLLOW
  // lose single references and vanish with the last one, but FOLLOW WRITE and a DELETE by bare
  // numbers stay whole. INTERSECT goes as soon as one operand lies in a plot, while the unknown :B
  // does no harm. A SET goes when its sole ITEMREF names a plot, but stays when the first one
  // names A.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"MOVEPOINT ITEM 1.01 2.01", "MOVEPOINT ITEM 1.01"},
      {"MOVEPOINT ITEM 2.01 1.01 3.01", "MOVEPOINT ITEM 1.01"},
      {"MOVEPOINT ITEM 2.01,3.01", ""},
      {"MOVEPOINT ITEM 2.01 3.01", ""},
      {"FOLLOW ITEM 2.01 1.01", "FOLLOW ITEM 1.01"},
      {"FOLLOW WRITE ITEM 2.01", "FOLLOW WRITE ITEM 2.01"},
      {"DELETE (:P:S,1.00) (:A,1.00)", "DELETE (:A,1.00)"},
      {"DELETE (:P,1.00)", ""},
      {"DELETE 2.01 3.01", "DELETE 2.01 3.01"},
      {"INTERSECT (:A,1.00) (:P,1.00) KEEP 1", ""},
      {"INTERSECT (:A,1.00) (:B,1.00) KEEP 1", "INTERSECT (:A,1.00) (:B,1.00) KEEP 1"},
      {"SET X=ITEMREF (:P:S,1.00)", ""},
      {"SET X=ITEMREF (:A,1.00) + ITEMREF (:P,1.00)", "SET X=ITEMREF (:A,1.00) + ITEMREF (:P,1.00)"},
      {"SET X=1", "SET X=1"},
  };
  for (const Case& c : cases) {
    log({c.in});
    ifixdocplotresize_impl(&doc);
    const auto got = texts();
    if (c.out[0] == '\0') {
      EXPECT_TRUE(got.empty()) << c.in;
    } else {
      ASSERT_EQ(got.size(), 1u) << c.in;
      EXPECT_EQ(got[0], c.out) << c.in;
    }
    // The log is emptied between cases, since the checks above expect at most the one command of
    // the current case.
    clearundoredo(&doc);
  }
}

TEST_F(CmdLogCleanTest, MovelassoLosesAnEmptiedKeyword) {
  // STARTPT has the plot reference as its only value, so the keyword must go with it; otherwise it
  // would take ENDPT as its value. The checks look for pieces of the line and leave the spacing
  // open.
  log({"MOVELASSO (:A,1.00) STARTPT (:P,1.00) ENDPT 5,5"});
  ifixdocplotresize_impl(&doc);
  const auto got = texts();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].find("STARTPT"), std::string::npos);
  EXPECT_EQ(got[0].find(":P"), std::string::npos);
  EXPECT_NE(got[0].find("(:A,1.00)"), std::string::npos);
  EXPECT_NE(got[0].find("ENDPT 5,5"), std::string::npos);
}

TEST_F(CmdLogCleanTest, EmptiedStepDisappearsStepCountStays) {
  log({"SET A=1", "MOVEPOINT ITEM 2.01 3.01", "SET B=2"});
  ASSERT_EQ(doc.undo.undocount, 3);
  int steps = 0, blocks = 0, commands = 0;
  // Reading the figures cleans the log first. The middle command names only P and Q and
  // disappears, so blocks and commands are 2, while steps still reports the 3 of undocount.
  EXPECT_EQ(igetcmdloginfo_impl(&doc, &steps, &blocks, &commands), 1);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(commands, 2);
  EXPECT_EQ(doc.undo.undocount, 3);
  const std::vector<std::string> want = {"SET A=1", "SET B=2"};
  EXPECT_EQ(texts(), want);
}

// The scan walks what the clean-up left: steps it emptied, at the head, in
// the middle and at the tail, are not met, and a block keeps its marks on
// the commands left in it. A second scan of the cleaned log reads the same.
TEST_F(CmdLogCleanTest, ScanReadsTheCleanedLogOldestFirst) {
  // Eight commands in six steps, of which four commands are cut. The block of three loses its
  // first command, so SET B=2 takes over the first mark and SET C=3 keeps the last.
  iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, "MOVEPOINT ITEM 2.01");
  iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, "SET A=1");
  iaddundocmd_impl(&doc, nullptr, kLogBlockFirst, "MOVEPOINT ITEM 2.01 3.01");
  iaddundocmd_impl(&doc, nullptr, kLogBlockInner, "SET B=2");
  iaddundocmd_impl(&doc, nullptr, kLogBlockLast, "SET C=3");
  iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, "DELETE (:P,1.00)");
  iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, "SET D=4");
  iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, "MOVEPOINT ITEM 3.01");
  doc.undo.stepopen = 0;
  const std::vector<std::pair<std::string, int>> want = {
      {"SET A=1", kLogBlockOnly}, {"SET B=2", kLogBlockFirst}, {"SET C=3", kLogBlockLast}, {"SET D=4", kLogBlockOnly}};
  for (int pass = 0; pass < 2; ++pass) {
    zlogscan scan{};
    ASSERT_EQ(beginlogscan(&doc, &scan), 1) << pass;
    std::vector<std::pair<std::string, int>> got;
    static char line[kLogTextSize];
    // The scan returns the block mark of the command it has written to line. On kLogEnd the loop
    // stops before line is used again.
    for (int code = igetnextresizecmd_impl(&scan, line); code != kLogEnd; code = igetnextresizecmd_impl(&scan, line))
      got.emplace_back(line, code);
    EXPECT_EQ(got, want) << pass;
  }
}

// A log whose oldest step is one large block: the clean-up cuts its
// first, a middle and its last command, and the scan hands out what is left
// oldest first with the block marks moved to the commands now at its ends,
// then the newer steps. After a command is added the next scan reads it too.
TEST_F(CmdLogCleanTest, ScanOfOneLargeCleanedBlock) {
  // Commands 0, 17 and 39 are moves of P alone and get cut, which leaves 37 of the 40.
  const int n = 40;
  for (int i = 0; i < n; ++i) {
    const int code = i == 0 ? kLogBlockFirst : i == n - 1 ? kLogBlockLast : kLogBlockInner;
    const std::string text = i == 0 || i == 17 || i == n - 1 ? "MOVEPOINT ITEM 2.01" : "SET A=" + std::to_string(i);
    iaddundocmd_impl(&doc, nullptr, code, text.c_str());
  }
  iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, "SET B=1");
  doc.undo.stepopen = 0;
  std::vector<std::pair<std::string, int>> want;
  // The expected marks follow the commands that remain: 1 is now the first of the block and 38 the
  // last, and the gap at 17 leaves no trace.
  for (int i = 1; i < n - 1; ++i)
    if (i != 17) want.emplace_back("SET A=" + std::to_string(i), i == 1 ? kLogBlockFirst : i == n - 2 ? kLogBlockLast : kLogBlockInner);
  want.emplace_back("SET B=1", kLogBlockOnly);
  // The first pass cleans and reads, the second reads a log that is already clean, and the third
  // must also find the step added just before it. The expected list grows from 38 to 39 entries
  // along with the log.
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2) {
      iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, "SET C=2");
      doc.undo.stepopen = 0;
      want.emplace_back("SET C=2", kLogBlockOnly);
    }
    zlogscan scan{};
    ASSERT_EQ(beginlogscan(&doc, &scan), 1) << pass;
    std::vector<std::pair<std::string, int>> got;
    static char line[kLogTextSize];
    for (int code = igetnextresizecmd_impl(&scan, line); code != kLogEnd; code = igetnextresizecmd_impl(&scan, line))
      got.emplace_back(line, code);
    EXPECT_EQ(got, want) << pass;
  }
}

}  // namespace
