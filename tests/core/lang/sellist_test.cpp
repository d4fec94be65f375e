// The selection list: runs of picked items per section, deselection by a
// second pick, whole sections promoted to references in their parent, the
// text form, and its limits.
#include "core/lang/sellist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/execloop.h"
#include "core/lang/handlers.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "langtestutil.h"
#include "loadeddoc.h"

namespace {

// Only the message left by this call matters; the number in n is thrown away. The message is
// cleared before returning, so a failed probe does not leak into the first test.
bool itemnumbering() {
  int n = 0;
  nextitemnum(nullptr, 1, &n);
  const bool ready = msgok();
  clearmsg();
  return ready;
}

class SelList : public ::testing::Test {
 protected:
  // Builds the tree each test starts from: A (300) under the root, holding item 200, B (300) and
  // U1 (400); B holds items 100 to 900 and U1 one item, 100. Numbers are stored as hundredths, so
  // 500 prints as 5. The previous document and view are saved before they are replaced, because
  // TearDown puts them back.
  void SetUp() override {
    ensurecore();
    ASSERT_TRUE(itemnumbering()) << "item numbering fails";
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    doc_ = inewtemporarydesign_impl();
    setcurdoc(doc_);
    setcurview(nullptr);
    clearselruns();
    clearmsg();
    zitemtree* a = addsection("A", 300, doc_->rootsection);
    additem(a, 200);
    // The parent is looked up by path and not taken from a, since adding item 200 to A may already
    // have moved its header to another node.
    zitemtree* b = addsection("B", 300, section(":A"));
    for (int n = 1; n <= 9; ++n) additem(b, n * 100);
    additem(addsection("U1", 400, section(":A")), 100);
    // Insertions move section headers between nodes: find them anew.
    b_ = section(":A:B");
    u1_ = section(":A:U1");
  }
  // The leading colon is used in paths for this lookup, while pick passes them without one. A code
  // starting with a blank means the path was found.
  zitemtree* section(const char* path) {
    zenviron env;
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &doc_->workenv, &env, code);
    EXPECT_EQ(code[0], ' ') << path;
    return env.node;
  }
  // doc_ is still null when SetUp stopped at the numbering check; nothing was saved or replaced
  // then, so nothing may be restored. Otherwise the list is emptied before the document is closed,
  // as its picks were made with nodes of that document.
  void TearDown() override {
    if (doc_ == nullptr) return;
    clearselruns();
    clearmsg();
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    iclosetemporarydesign_impl(doc_);
  }
  // The node returned is the one filled here. It can be used at once, but after further insertions
  // the section has to be found again by path.
  zitemtree* addsection(const char* name, int number, zitemtree* parent) {
    zitemtree* node = newtreenode();
    addsectionnode(node, name, number, parent);
    return node;
  }
  void additem(zitemtree* section, int number) {
    zlineitem* l = newlinexy(0, 0, 1, 0);
    l->itemnum = static_cast<uint16_t>(number);
    additemnode(doc_, l, section, nullptr);
  }
  // Picks item number of the section at the path; whether the list kept it.
  bool pick(const char* path, zitemtree* section, int number) {
    // The picked item is a fresh line that carries only the number; it stands for the section's
    // item of that number and is not that item itself.
    zselitemrecord ref{};
    ref.path = path;
    ref.pathlength = static_cast<int>(std::strlen(path));
    ref.node = section;
    initenviron(doc_, section, &ref.env);
    zitem* item = newlinexy(0, 0, 1, 0);
    ashdr(item)->itemnum = static_cast<uint16_t>(number);
    ref.items = item;
    bool changed = false;
    zseladdresult result{};
    addselitem(false, false, 0, &ref, &changed, &result);
    // The list owns the new line only if it kept it and no message is pending; otherwise it is
    // freed here. A second pick of a number already in the list gives kept 0, so pick returns
    // false.
    if (result.kept == 0 || !msgok()) ideleteitem_impl(&item);
    return result.kept != 0;
  }
  // The helper takes suffix, join, single, but selrunstext wants single first. The string is built
  // from the returned length, so it does not depend on a terminator in the static buffer.
  std::string text(bool suffix = false, bool join = true, bool single = false) {
    static char buffer[kSelTextLimit + 16];
    int length = 0;
    selrunstext(single, suffix, join, buffer, &length);
    return std::string(buffer, static_cast<size_t>(length));
  }

  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
  zitemtree* b_ = nullptr;
  zitemtree* u1_ = nullptr;
};

// B has items 1 to 9, so 5 and 7 are not neighbours and make two runs, which the joined text still
// writes in one pair of parentheses.
TEST_F(SelList, PicksBecomeRunsAndASecondPickDeselects) {
  EXPECT_TRUE(pick("A:B", b_, 500));
  EXPECT_TRUE(pick("A:B", b_, 700));
  EXPECT_EQ(text(), "(A:B,5,7)");
  EXPECT_TRUE(pick("A:B", b_, 600));
  // Item 6 is the only one between 5 and 7, so picking it fuses both runs into one.
  EXPECT_EQ(gsellist.runcount, 1);
  EXPECT_EQ(text(), "(A:B,5..7)");
  // Runs are counted from 1, so the only run is runs[1].
  EXPECT_EQ(countlist(gsellist.runs[1].items), 3);
  // Taking 6 out of the middle of 5..7 splits the run again and the run count rises from 1 to 2,
  // although an item was removed.
  EXPECT_FALSE(pick("A:B", b_, 600));
  EXPECT_EQ(gsellist.runcount, 2);
  EXPECT_EQ(text(), "(A:B,5,7)");
  EXPECT_EQ(text(false, false), "(A:B,5) (A:B,7)");
  EXPECT_FALSE(pick("A:B", b_, 500));
  EXPECT_FALSE(pick("A:B", b_, 700));
  EXPECT_EQ(gsellist.runcount, 0);
  EXPECT_EQ(text(), "");
}

// A run that reaches the first or last item of its section is written with an open end: 1 and 2
// become ..2, and 9 alone becomes 9.. because it is B's last item.
TEST_F(SelList, RunsAtTheEdgesOfTheirSection) {
  pick("A:B", b_, 100);
  pick("A:B", b_, 200);
  pick("A:B", b_, 900);
  EXPECT_EQ(text(), "(A:B,..2,9..)");
  // With single set, the one-item run loses its open end and prints as 9, while ..2, which covers
  // two items, is unchanged.
  EXPECT_EQ(text(false, true, true), "(A:B,..2,9)");
  pick("", doc_->rootsection, 100);
  EXPECT_EQ(text(), "(A:B,..2,9..) ..(1)");
}

TEST_F(SelList, AWholeSectionBecomesAReferenceInItsParent) {
  // Picking all nine items gives one run open at both ends, written 0.. in the text. Compacting
  // replaces it by B's own number in A, 300, hence (A,3).
  for (int n = 1; n <= 9; ++n) pick("A:B", b_, n * 100);
  EXPECT_EQ(text(), "(A:B,0..)");
  bool changed = false;
  compactselruns(&changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(text(true), "(A,3) LEV 0");
  EXPECT_EQ(gsellist.poollength, 2);  // the squeezed pool holds "|A"
  // A numbered user section is never promoted.
  pick("A:U1", u1_, 100);
  // changed is still true from the first call, so the false expected below also shows that
  // compactselruns writes the flag when it does nothing.
  compactselruns(&changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(text(), "(A,3) (A:U1,0..)");
}

// The user and drawing sections stay as they are however fully picked; a
// name that only begins with the same letter is promoted like any other.
TEST_F(SelList, UserAndDrawingSectionsAreKeptByName) {
  // The sections get the numbers 500, 600, 700 and 800 in A. D1 and UX are promoted to 6 and 7,
  // which are neighbours and so form the single run 6..7, while D and U keep their own entries on
  // either side.
  const char* const names[] = {"D", "D1", "UX", "U"};
  // One item per section means that a single pick already selects the whole of it.
  for (int i = 0; i < 4; ++i) additem(addsection(names[i], 500 + 100 * i, section(":A")), 100);
  for (int i = 0; i < 4; ++i) {
    const std::string path = std::string("A:") + names[i];
    ASSERT_TRUE(pick(path.c_str(), section((":" + path).c_str()), 100)) << path;
  }
  bool changed = false;
  compactselruns(&changed);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_TRUE(changed);
  EXPECT_EQ(text(), "(A:D,0..) (A,6..7) (A:U,0..)");
}

TEST_F(SelList, TheRunSlotsAndTheTextHaveTheirLimits) {
  addsection("BIG", 500, doc_->rootsection);
  zitemtree* big = section(":BIG");
  for (int n = 1; n <= 1602; ++n) additem(big, n);
  big = section(":BIG");
  // Only even numbers are picked, and the odd item between each two keeps them apart, so 800 picks
  // give 800 runs and fill the slots.
  for (int n = 2; n <= 1600; n += 2) ASSERT_TRUE(pick("BIG", big, n)) << n;
  EXPECT_EQ(gsellist.runcount, kSelRunSlots);
  // Item 1601 lies between 1600 and 1602, so this pick cannot extend the last run and would need
  // one slot more. It is refused and the runs already held stay.
  pick("BIG", big, 1602);
  EXPECT_EQ(msgcode(), "UITBUF");
  clearmsg();
  EXPECT_EQ(gsellist.runcount, kSelRunSlots);
  static char buffer[kSelTextLimit + 16];
  int length = 0;
  // Without joining, each of the 800 runs gets its own parentheses, which exceeds the text limit.
  // The length comes back as 0 and not as that of a partial text.
  selrunstext(false, false, false, buffer, &length);
  EXPECT_EQ(msgcode(), "UITBUF");
  EXPECT_EQ(length, 0);
}

// L1 holds KNIFE1 at 1, KNIFE2 at 2 and a plain line at 3. The reference picks KNIFE1; ALL adds
// KNIFE2 but must leave the line out, so the run ends at 2 and not at 3.
TEST_F(SelList, SelectionWithAllTakesEveryKnifeOfTheLayoutLayer) {
  zitemtree* l1 = addsection("L1", 500, doc_->rootsection);
  additem(addsection("KNIFE1", 100, l1), 100);
  additem(addsection("KNIFE2", 200, section(":L1")), 100);
  additem(section(":L1"), 300);
  std::string texts[2];
  int i = 0;
  for (const char* command : {"SELECTION (L1,1) VARIABLE X$", "SELECTION (L1,1) ALL VARIABLE X$"}) {
    SCOPED_TRACE(command);
    char msg[512] = "";
    ASSERT_EQ(iexecommands_impl("SET X$ = ''", msg), 1) << msg;
    ASSERT_EQ(iexecommands_impl(command, msg), 1) << msg;
    char value[256] = "?";
    ASSERT_EQ(gettextvarbyname(doc_, "X$", value, sizeof value), 1);
    texts[i++] = value;
  }
  EXPECT_EQ(texts[0], "(L1,..1) LEV 0");
  EXPECT_EQ(texts[1], "(L1,..2) LEV 0");
}

// A group chosen by class from a positional reference must pass the item
// filter of the command too, as when the section tree is walked.
TEST_F(SelList, GroupsByClassPassTheItemFilter) {
  // Only B gets the class. As a section it is item 300 of A, so a match is reported as (A,3) and
  // not as items of B.
  b_->header->classcode = 5;
  const char* const commands[] = {"SELECTION (A:B,1) GROUP CLASS 5 VARIABLE X$",
                                  "SELECTION (A:B,1) GROUP CLASS 5 SNAMES X VARIABLE X$",
                                  "SELECTION GROUP CLASS 5 VARIABLE X$",
                                  "SELECTION GROUP CLASS 5 SNAMES X VARIABLE X$"};
  const char* const expected[] = {"(A,3)", "", "(A,3)", ""};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(commands[i]);
    char msg[512] = "";
    // The variable starts as a question mark, so an empty result shows that the command wrote it
    // and did not just leave it alone.
    ASSERT_EQ(iexecommands_impl("SET X$ = '?'", msg), 1) << msg;
    ASSERT_EQ(iexecommands_impl(commands[i], msg), 1) << msg;
    char value[256] = "?";
    ASSERT_EQ(gettextvarbyname(doc_, "X$", value, sizeof value), 1);
    EXPECT_STREQ(value, expected[i]);
  }
}

class SelectionCommand : public LoadedDocTest {};

TEST_F(SelectionCommand, ACoordinateBeyondTheLimitIsShown) {
  expectfails("SELECTION COORD 2000000 0", "UILSIZ");
}

// The points are appended, so the head of the list is the one from the first command. Without
// numbers the same command empties the list.
TEST_F(SelectionCommand, ACoordinateMarksATemporaryPointAndNoneTakesThemAway) {
  ASSERT_EQ(run("SELECTION COORD 10 20"), 1) << msg_;
  ASSERT_EQ(run("SELECTION COORD 30 40"), 1) << msg_;
  int count = 0;
  for (const zitem* it = doc_.templist; it != nullptr; it = it->next) ++count;
  ASSERT_EQ(count, 2);
  const zgeomline& first = asline(doc_.templist)->geom;
  EXPECT_FLOAT_EQ(first.startx, 10.0f);
  EXPECT_FLOAT_EQ(first.starty, 20.0f);
  ASSERT_EQ(run("SELECTION COORD"), 1) << msg_;
  EXPECT_EQ(doc_.templist, nullptr);
}

TEST_F(SelectionCommand, NothingChosenLeavesTheVariableEmpty) {
  ASSERT_EQ(run("SET X$ = 'old'"), 1);
  ASSERT_EQ(run("SELECTION VARIABLE X$"), 1) << msg_;
  char value[16] = "?";
  EXPECT_EQ(gettextvarbyname(&doc_, "X$", value, sizeof value), 1);
  EXPECT_STREQ(value, "");
}

}  // namespace
