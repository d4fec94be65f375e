// Selections written as text and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "designfixture.h"

namespace {

using Ranges = std::vector<std::pair<int, int>>;

// The fixture gives the design two top sections, L1 and L2, and one selection, sel. Tests fill
// sel.refs through add and more, or let parseseltext fill it, and text writes it out again.
class SelText : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    addsection(doc.rootsection, "L1", 100);
    addsection(doc.rootsection, "L2", 200);
  }
  void TearDown() override {
    // Entries a test leaves in the list are released here, so a test calls this itself only when
    // it needs an empty list in between.
    idelselitemlst_impl(&sel.refs);
    DesignTest::TearDown();
  }
  // Item numbers are held times 100: add("L1", 100, 300) selects items 1 to 3, and 150 stands for
  // item 1.5.
  void add(const char* path, int from, int to) {
    zenviron e = env(path);
    zselitemref* r = makeselitemrefrange(&e, from, to);
    appendselitemref(r, &sel.refs);
  }
  // Appends a range to the last entry.
  void more(int from, int to) {
    // Needs at least one entry: sel.refs is followed without a null check, so add has to come
    // first.
    zselitemref* e = sel.refs;
    while (e->next != nullptr) e = e->next;
    // Walking the links instead of the nodes lets the new range be stored in the same way whether
    // the entry has ranges already or none.
    zitemrangenode** link = &e->ranges;
    while (*link != nullptr) link = &(*link)->next;
    *link = allocrangenode();
    (*link)->from = static_cast<uint16_t>(from);
    (*link)->to = static_cast<uint16_t>(to);
    (*link)->next = nullptr;
  }
  std::string text(int mode = 0, int length = 1600, int* result = nullptr) {
    // The buffer has 16 bytes more than the writer is told about and is filled with '#'. A text
    // that runs past its limit therefore has a strlen of length or more and fails the check below.
    std::vector<char> buffer(length + 16, '#');
    const int r = iformatseltext(&sel, mode, buffer.data(), length);
    if (result != nullptr) *result = r;
    EXPECT_LT(std::strlen(buffer.data()), static_cast<size_t>(length));
    return buffer.data();
  }
  zselection sel{1, nullptr};
};

TEST_F(SelText, GroupsRangesAndItemNumbers) {
  int result = 0;
  // An empty selection is not an error: the text is empty and the result is 1, the same as for a
  // text written in full.
  EXPECT_EQ(text(0, 1600, &result), "");
  EXPECT_EQ(result, 1);
  add("L1", 100, 300);
  more(500, 500);
  add("L2", 200, 200);
  EXPECT_EQ(text(0, 1600, &result), "(:L1,1..3,5) (:L2,2)");
  EXPECT_EQ(result, 1);
  idelselitemlst_impl(&sel.refs);
  // An upper bound of 30001 is written as an open end, so 110 to 30001 gives "1.1..". Trailing
  // zeros of the fraction go (150 is 1.5) but leading ones stay (101 is 1.01). When both ends are
  // 30001 it is written as a number, 300.01.
  struct Case {
    int from, to;
    const char* text;
  } cases[] = {{150, 150, "(:L1,1.5)"}, {101, 101, "(:L1,1.01)"}, {0, 30001, "(:L1,0..)"},
               {110, 30001, "(:L1,1.1..)"}, {30001, 30001, "(:L1,300.01)"}};
  for (const Case& c : cases) {
    add("L1", c.from, c.to);
    EXPECT_EQ(text(), c.text);
    // Without this the next case would write two entries.
    idelselitemlst_impl(&sel.refs);
  }
}

TEST_F(SelText, CutTextsEndWithinTheBufferAndInertLevelsWriteNothing) {
  add("L1", 100, 300);
  add("L2", 200, 200);
  int result = 0;
  // The full text "(:L1,1..3) (:L2,2)" has 18 characters and does not fit in 16 bytes. The second
  // entry is left out as a whole, and result 4 reports the cut.
  EXPECT_EQ(text(0, 16, &result), "(:L1,1..3)");
  EXPECT_EQ(result, 4);
  // In 9 bytes even "(:L1,1..3)" with its 10 characters does not fit. The numbers go, but the
  // bracket is still closed.
  EXPECT_EQ(text(0, 9, &result), "(:L1)");
  EXPECT_EQ(result, 4);
  // A path longer than the buffer is cut like the numbers.
  std::string deep;
  zitemtree* parent = sec("L1");
  for (int i = 0; i < 40; ++i) {
    // Exactly the 10 characters of "SECTION000" and the terminator.
    char name[11];
    std::snprintf(name, sizeof name, "SECTION%03d", i);
    parent = addsection(parent, name, 100);
    deep += std::string(":") + name;
  }
  ASSERT_GT(deep.size(), 300u);
  zenviron e{};
  // The loop leaves parent at the innermost of the 40 nested sections. The environment is made
  // from that node, so no path text has to be parsed.
  initenviron(&doc, parent, &e);
  idelselitemlst_impl(&sel.refs);
  sel.refs = makeselitemrefrange(&e, 100, 100);
  // Here the path itself is cut, and the text fills the 64 bytes up to the terminator: 63
  // characters.
  EXPECT_EQ(text(0, 64, &result).size(), 63u);
  EXPECT_EQ(result, 4);
  EXPECT_EQ(text(0, 1600, &result), "(:L1" + deep + ",1)");
  EXPECT_EQ(result, 1);

  char untouched[8] = "keepme";
  sel.mode = 53;
  // The result 0 differs from both 1 (complete) and 4 (cut), and the buffer keeps its old content;
  // not even a terminator is written.
  EXPECT_EQ(iformatseltext(&sel, 0, untouched, 8), 0);
  EXPECT_STREQ(untouched, "keepme");
}

TEST_F(SelText, TextsReadBack) {
  // The rows cover other spellings of a range: "(1)..(3)" means the same as "1..3", the colon
  // before the section may be missing, and blanks or tabs at the end are skipped. A number of 21
  // digits reads as 0 instead of overflowing.
  struct Case {
    const char* text;
    const char* path;
    Ranges ranges;
  } cases[] = {
      {"(:L1,1..3,5)", "L1", {{100, 300}, {500, 500}}},
      {"(:L1,1)..(3)", "L1", {{100, 300}}},
      {"(:L2,0..)", "L2", {{0, 30001}}},
      {"(L2,1.5,2.01) \t", "L2", {{150, 150}, {201, 201}}},
      {"(:L1,123456789012345678901)", "L1", {{0, 0}}},
      // Numbers past the last item number read as none.
      {"(:L1,552)", "L1", {{30001, 30001}}},
  };
  for (const Case& c : cases) {
    // With 0 as the last argument the selection is replaced, which is why the loop frees nothing
    // between cases and can expect a single entry each time.
    parseseltext(&doc, c.text, &sel, 0);
    ASSERT_NE(sel.refs, nullptr) << c.text;
    EXPECT_EQ(sel.refs->env.node, sec(c.path)) << c.text;
    Ranges got;
    for (const zitemrangenode* r = sel.refs->ranges; r != nullptr; r = r->next) got.emplace_back(r->from, r->to);
    EXPECT_EQ(got, c.ranges) << c.text;
    EXPECT_EQ(sel.refs->next, nullptr) << c.text;
  }
  // Read, write, read: the same text when it was compact and in order.
  parseseltext(&doc, "(:L1,1..3,5) (:L2,2)", &sel, 0);
  EXPECT_EQ(text(), "(:L1,1..3,5) (:L2,2)");
  // A number past the last item names nothing, and so does its text.
  parseseltext(&doc, "552", &sel, 0);
  // Text without brackets or a path refers to the root section, whose path is written as a lone
  // colon.
  EXPECT_EQ(text(), "(:,300.01)");
  parseseltext(&doc, text().c_str(), &sel, 0);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 30001);
  parseseltext(&doc, "(:L1,1..3,5) (:L2,2)", &sel, 0);
  // Appending keeps what was there; an unknown path ends the reading
  // without leaving a code.
  parseseltext(&doc, "(:NOPE,1) (:L1,7)", &sel, 1);
  // The valid "(:L1,7)" after the unknown path is not read either, so the two old entries are all
  // that remains.
  EXPECT_TRUE(msgok());
  EXPECT_EQ(text(), "(:L1,1..3,5) (:L2,2)");
}

TEST_F(SelText, ItemTextsLayerNamesAndSequencePositions) {
  // Items of one kind out of a selection.
  zitemtree* l1 = sec("L1");
  addline(l1, 100, 0, 0, 1, 0);
  zconitem* con = nullptr;
  allocitem(reinterpret_cast<zitem**>(&con), ITEM_CONLINE);
  con->itemnum = 200;
  con->vector = {1, 0};
  additemnode(&doc, con, l1, nullptr);
  addline(l1, 300, 0, 1, 1, 1);
  // The range 0 to 30001 takes in the whole section, so the kind given below decides which items
  // appear.
  add("L1", 0, 30001);
  char buffer[1600];
  EXPECT_EQ(igetselitemtext_impl(&sel, 9, 0, 1600, buffer, 0), 1);
  EXPECT_STREQ(buffer, "(:L1,2)");
  EXPECT_EQ(igetselitemtext_impl(&sel, 1, 0, 1600, buffer, 0), 1);
  EXPECT_STREQ(buffer, "(:L1,1,3)");

  igetlayertext_impl(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "L1 L2");

  // A whole section two levels below an overlay: its own number in its
  // parent; a section in no overlay gives nothing.
  zitemtree* o1 = addsection(doc.rootsection, "O1", 300);
  zitemtree* a = addsection(o1, "A", 300);
  zitemtree* b = addsection(a, "B", 200);
  addline(b, 100, 0, 0, 1, 0);
  addline(b, 200, 1, 0, 2, 0);
  int depth = 0, overlay = 0;
  EXPECT_EQ(overlaysectionpath(sec("O1:A:B"), &depth, &overlay), sec("O1:A"));
  EXPECT_EQ(overlay, 1);
  zenviron benv = env("O1:A:B");
  zselitemref* whole = makeselitemrefrange(&benv, 0, 30001);
  EXPECT_EQ(igetseqitemref_impl(whole, buffer, sizeof buffer), 1);
  // B was added to A with number 200, so the whole of B is written as item 2 of A.
  EXPECT_STREQ(buffer, "(:O1:A,2)");
  // This reference was never linked into sel, so TearDown would not release it.
  idelselitemlst_impl(&whole);
  EXPECT_EQ(igetseqitemref_impl(sel.refs, buffer, sizeof buffer), 0);
  // The buffer still held the text of the call before, so the empty string shows that it is reset
  // when the result is 0.
  EXPECT_STREQ(buffer, "");
  (void)a;
  (void)b;
}

TEST_F(SelText, JustificationGroupsTakeTheTextsOfSelectedGroups) {
  zitemtree* l1 = sec("L1");
  auto addtext = [&](zitemtree* section, int number, int justify) {
    ztextitem* t = nullptr;
    allocitem(reinterpret_cast<zitem**>(&t), ITEM_TEXT);
    t->itemnum = static_cast<uint16_t>(number);
    t->justify = static_cast<int16_t>(justify);
    additemnode(&doc, t, section, nullptr);
  };
  addtext(l1, 100, 6);
  zitemtree* g = addsection(l1, "G", 200, 750);
  addtext(g, 100, 0);
  addtext(g, 200, 7);
  // The range covers text 1 of L1 and section G, which is item 2 there. The texts inside G are
  // thus selected through their section.
  add("L1", 100, 200);
  char first[1600], second[1600], third[1600];
  EXPECT_EQ(iconvseljustfgroup_impl(&sel, 0, first, second, third), 1);
  // Justification 0 goes to the first buffer, 6 and 7 to the third. Texts from inside G are listed
  // under G's own path, and a group with no texts gets an empty string.
  EXPECT_STREQ(first, "(:L1:G,1)");
  EXPECT_STREQ(second, "");
  EXPECT_STREQ(third, "(:L1,1) (:L1:G,2)");
}

}  // namespace
