// PARAGraph: texts gathered into paragraph groups, queried into record
// variables, changed by its keywords and rebuilt from records.
#include "core/style/paragraphs.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/textitems.h"
#include "core/ws/tempdocs.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

// Fixture that puts texts into the root section, runs commands on them and reads the outcome back
// through section paths or record variables. In references such as (:,1) the index 1 stands for
// item number 100, 2 for 200, so the tests number their texts in hundreds.
class Paragraphs : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    // The tests that run UNDO draw on these steps.
    doc_.undo.maxundosteps = 10;
  }
  // The item goes straight into the root section, so the tree holds it from then on. The number is
  // narrowed to 16 bits.
  void addtext(int number, const std::string& text, float x, float y, float size, int16_t just = 0,
               float angle = 0.0f) {
    zitem* item = nullptr;
    newtextitem(nullptr, 0.0f, 1.0f, text.data(), static_cast<int>(text.size()), zcoord_tag{x, y},
                ztextsas{size, angle, 0.0f}, 20, &item);
    auto* t = static_cast<ztextitem*>(item);
    t->itemnum = static_cast<uint16_t>(number);
    t->justify = just;
    additemnode(&doc_, item, doc_.rootsection, nullptr);
  }
  struct line {
    int number;
    std::string text;
    float x, y, size;
  };
  // Collects the texts lying directly in the section, in order of item number. Lines and nested
  // sections are skipped, and a path that leads nowhere gives an empty list just as a section
  // without texts does; tests that care must check sec first.
  std::vector<line> lines(const char* path) {
    std::vector<line> out;
    zitemtree* s = sec(path);
    if (s == nullptr) return out;
    for (int n = 1;;) {
      int num = 0;
      nextitemnum(s, n, &num);
      // num is reset to 0 on each round, so a search that leaves it alone ends the loop, as 0 is
      // below n. Otherwise the search resumes at num + 1.
      if (num < n || num > 30000) break;
      zitemtree* node = nullptr;
      finditemnode(s, s, num, &node);
      if (node != nullptr && node->kind == TREE_LEAF && node->item->type == ITEM_TEXT) {
        const auto* t = static_cast<const ztextitem*>(node->item);
        std::string text(static_cast<size_t>(longstrlen(t->text)), '\0');
        copylongtext(t->text, text.data(), static_cast<int>(text.size()));
        out.push_back({num, text, t->cell.anchorx, t->cell.anchory, t->cell.size});
      }
      n = num + 1;
    }
    return out;
  }
  float real(const char* name) {
    // The odd start value keeps a variable that was never filled in from passing for an expected
    // 0.
    float v = -999.0f;
    getrealvarbyname(&doc_, name, &v);
    return v;
  }
  std::string text(const char* name) {
    // One byte more than the length passed on, and zeroed, so the string is always terminated.
    char buffer[300] = {};
    gettextvarbyname(&doc_, name, buffer, 299);
    return std::string(buffer);
  }
  // The section must exist, since the result of sec is used unchecked.
  int16_t cls(const char* path) { return sec(path)->header->classcode; }
  // Counts the numbered items of the root section whatever their kind; a paragraph group counts as
  // one, however many lines it holds.
  int topitems() {
    int count = 0;
    for (int n = 1;;) {
      int num = 0;
      nextitemnum(doc_.rootsection, n, &num);
      if (num < n || num > 30000) break;
      ++count;
      n = num + 1;
    }
    return count;
  }
};

TEST_F(Paragraphs, MarkedLinesBecomeAGroupDownThePage) {
  // The break mark is given in both cases, and each must split the text while the case of the
  // words is kept.
  addtext(100, "ONE{NL}two{nl}THREE", 0, 0, 2);
  ASSERT_EQ(run("PARAGRAPH (:,1)"), "      ");
  ASSERT_NE(sec(":T"), nullptr);
  EXPECT_EQ(cls(":T"), 1000);
  const auto l = lines(":T");
  ASSERT_EQ(l.size(), 3u);
  // The distance between line numbers is left open; it only has to be positive and the same
  // throughout, starting from the text's own number 100.
  const int step = l[1].number - l[0].number;
  EXPECT_GT(step, 0);
  const std::vector<std::string> texts{"ONE", "two", "THREE"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(l[i].text, texts[i]);
    EXPECT_EQ(l[i].number, 100 + static_cast<int>(i) * step);
    EXPECT_NEAR(l[i].x, 0.0f, 1e-4f);
    // Lines of size 2 lie 3 apart, so the third is at y -6.
    EXPECT_NEAR(l[i].y, -3.0f * static_cast<float>(i), 1e-4f);
  }
  // The group took the text's place and number.
  EXPECT_EQ(topitems(), 1);
  // Undone, the text is back in its place.
  ASSERT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(sec(":T"), nullptr);
  // The count is 1 for the group as well as for the text, so only the missing :T above shows that
  // the group is gone.
  EXPECT_EQ(topitems(), 1);
}

TEST_F(Paragraphs, QueryOfOnePlainText) {
  addtext(100, "HELLO", 5, 7, 2, 4);
  ASSERT_EQ(run("PARAGRAPH (:,1) VARIABLE P."), "      ");
  EXPECT_EQ(real("P.NLINES"), 1.0f);
  EXPECT_EQ(real("P.COLOR"), 0.0f);
  // A single line has no neighbour to measure a distance from, so this is the default lead, as a
  // multiple of the text size. JUST comes back one higher than the stored value: 4 is reported as
  // 5.
  EXPECT_NEAR(real("P.LEAD"), 1.3888888f, 1e-6f);
  EXPECT_EQ(real("P.JUST"), 5.0f);
  EXPECT_EQ(real("P.ERROR"), 0.0f);
  EXPECT_EQ(text("P.L1$"), "HELLO");
  // A query changes nothing.
  EXPECT_EQ(sec(":T"), nullptr);
  EXPECT_EQ(topitems(), 1);
  // SELection shows the analysed lines as the temporary display.
  ASSERT_EQ(run("PARAGRAPH (:,1) VARIABLE P. SELECTION"), "      ");
  ASSERT_NE(doc_.templist, nullptr);
  EXPECT_EQ(doc_.templist->type, ITEM_TEXT);
  EXPECT_EQ(doc_.templist->next, nullptr);
}

TEST_F(Paragraphs, SizeDifferencesAbove1PercentAreFlagged) {
  const struct {
    float second;
    float error;
  } cases[] = {{2.01f, 0.0f}, {2.03f, 128.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    // Each case starts on a fresh document, so numbers 100 and 200 are free again and no text of
    // the case before is gathered.
    freedoc(&doc_);
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    addtext(100, "A", 0, 0, 2);
    // The second text lies exactly one default lead below the first, 2 x 1.3888888, so that only
    // the size can raise the flag. Against size 2, 2.01 is 0.5 percent off and passes, 2.03 is 1.5
    // percent off and gives 128.
    addtext(200, "B", 0, -2.0f * 1.3888888f, c.second);
    ASSERT_EQ(run("PARAGRAPH (:,1..2) VARIABLE P."), "      ");
    EXPECT_EQ(real("P.NLINES"), 2.0f);
    EXPECT_EQ(real("P.ERROR"), c.error);
  }
}

TEST_F(Paragraphs, EveryConsumedTextLeavesItsPlace) {
  addtext(100, "FIRST", 0, 0, 2);
  addtext(200, "SECOND", 0, -3, 2);
  addtext(300, "THIRD", 0, -6, 2);
  ASSERT_EQ(run("PARAGRAPH (:,1..3)"), "      ");
  // One item is left at the top, so the second and third texts were taken out as well, not just
  // the one whose place the group takes.
  EXPECT_EQ(topitems(), 1);
  const auto l = lines(":T");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].text, "FIRST");
  EXPECT_EQ(l[2].text, "THIRD");
}

TEST_F(Paragraphs, KeywordsChangeTheGroup) {
  addtext(100, "A{NL}B", 0, 0, 2);
  ASSERT_EQ(run("PARAGRAPH (:,1) STEP 2 COLOR 1234"), "      ");
  // The value given to COLOR is stored as it is, but the query below takes off 1000 and reports
  // 234. A group without a colour has class 1000 and so reads as 0.
  EXPECT_EQ(cls(":T"), 1234);
  auto l = lines(":T");
  ASSERT_EQ(l.size(), 2u);
  // STEP is a multiple of the size: 2 x 2 gives 4 units between the lines, and the query returns
  // the factor 2, not the distance.
  EXPECT_NEAR(l[0].y - l[1].y, 4.0f, 1e-4f);
  EXPECT_NEAR(l[1].size, 2.0f, 1e-6f);
  // The group itself is found again through one of its lines.
  ASSERT_EQ(run("PARAGRAPH (:T,1) VARIABLE Q."), "      ");
  EXPECT_EQ(real("Q.COLOR"), 234.0f);
  EXPECT_NEAR(real("Q.LEAD"), 2.0f, 1e-5f);
  EXPECT_EQ(real("Q.NLINES"), 2.0f);
}

TEST_F(Paragraphs, BadKeywordsLeaveTheDesign) {
  addtext(100, "A", 0, 0, 2);
  const struct {
    const char* command;
    const char* code;
  } cases[] = {
      {"PARAGRAPH (:,1) TOP BOTTOM", "UIDSUR"},
      {"PARAGRAPH (:,1) SIZE 2000000", "UILSIZ"},
      {"PARAGRAPH (:,1) POSITION 0 2000000", "UILSIZ"},
      {"PARAGRAPH (:,5)", "UILNEX"},
  };
  // All cases run on the same document. This works because a refused command changes nothing,
  // which the two checks after each run confirm.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(run(c.command), c.code);
    EXPECT_EQ(sec(":T"), nullptr);
    EXPECT_EQ(topitems(), 1);
  }
}

TEST_F(Paragraphs, WrapsWordsToTheWidthAndRebuildsFromARecord) {
  addtext(100, "AA BB CC DDDDDDDDDD", 0, 0, 1);
  // Without a font each character is one unit of the size wide, plus the
  // margin of the measurement: "AA BB" fits in 6, "DDDDDDDDDD" does not
  // but stays whole.
  ASSERT_EQ(run("PARAGRAPH (:,1) WIDTH 6"), "      ");
  auto l = lines(":T");
  // Where the short words break depends on the measured margin, so only a lower bound is set; the
  // long word must still stand alone on the last line.
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l.back().text, "DDDDDDDDDD");
  ASSERT_EQ(run("PARAGRAPH (:T,1) VARIABLE R."), "      ");
  const float n = real("R.NLINES");
  EXPECT_EQ(n, static_cast<float>(l.size()));
  // Change the record and build from it.
  ASSERT_EQ(run("SET R.L1$ = 'NEW'"), "      ");
  ASSERT_EQ(run("PARAGRAPH (:T,1) TEXT R."), "      ");
  l = lines(":T");
  // Only the first line's text was changed in the record, so the number of lines must stay.
  ASSERT_EQ(l.size(), static_cast<size_t>(n));
  EXPECT_EQ(l[0].text, "NEW");
  // A record naming more lines than it holds stops before the group changes.
  ASSERT_EQ(run("SET R.NLINES = 9"), "      ");
  // Which error is reported is left open; what counts is that the command fails and the group
  // keeps its lines.
  EXPECT_NE(run("PARAGRAPH (:T,1) TEXT R."), "      ");
  EXPECT_EQ(lines(":T").size(), l.size());
  EXPECT_EQ(lines(":T")[0].text, "NEW");
}

}  // namespace

namespace {

// A text referenced through the plain section holding it becomes a
// paragraph inside that section, in the text's place; every text gathered
// leaves its own section, and nothing else goes.
TEST_F(Paragraphs, TextsLeaveTheirOwnSections) {
  zitem* item = newsectionitem();
  auto* s = static_cast<zsectionitem*>(item);
  // The name field has a fixed length and is padded with blanks, not ended by a zero byte.
  std::memset(s->name, ' ', sizeof s->name);
  s->name[0] = 'S';
  s->itemnum = 100;
  additemnode(&doc_, item, doc_.rootsection, nullptr);
  zitem* inside = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "INSIDE", 6, zcoord_tag{0, 0}, ztextsas{2, 0, 0}, 20, &inside);
  static_cast<ztextitem*>(inside)->itemnum = 100;
  // The section must already be in the tree here, since sec finds it by its path.
  additemnode(&doc_, inside, sec(":S"), nullptr);
  // A neighbour that has to survive the gathering. The qualified name is needed because the
  // fixture's own struct line hides the function of the base class.
  zitem* rule = CmdDocTest::line(200);
  additemnode(&doc_, rule, sec(":S"), nullptr);
  addtext(200, "OUTSIDE", 0, -3, 2);
  ASSERT_EQ(run("PARAGRAPH (:,1..2)"), "      ");
  EXPECT_EQ(topitems(), 1);
  EXPECT_EQ(sec(":T"), nullptr);
  ASSERT_NE(sec(":S:T"), nullptr);
  // lines looks only at direct members, so the texts now inside :S:T do not show up here.
  EXPECT_TRUE(lines(":S").empty());
  zitemtree* kept = nullptr;
  finditemnode(sec(":S"), sec(":S"), 200, &kept);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->item->type, ITEM_LINE);
  const auto l = lines(":S:T");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].text, "INSIDE");
  EXPECT_EQ(l[1].text, "OUTSIDE");
  // Undone, both texts are back where they were.
  ASSERT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(topitems(), 2);
  EXPECT_EQ(sec(":S:T"), nullptr);
  EXPECT_EQ(lines(":S").size(), 1u);
}

}  // namespace
