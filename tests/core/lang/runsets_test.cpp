// Bit sets, pooled node lists, the prompt area and its form pools, and the
// character helpers of the engine's run time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/runsets.h"
#include "platform/base/codepage.h"
#include "tests/core/lang/langtestutil.h"

namespace {

// A set with room for 16 words (512 members).
struct zset16 {
  // Word 0 counts the words in use and the members start in word 1, 32 to a word. Member k is bit
  // k % 32 of word k / 32 + 1.
  uint32_t w[17] = {};
};

// Lists the members in rising order. The loop ends at the words in use, so leftover bits in later
// words do not show up here.
std::vector<int> members(const uint32_t* set) {
  std::vector<int> out;
  for (int k = 0; k < static_cast<int>(set[0]) * 32; ++k) {
    if (inset(k, set)) out.push_back(k);
  }
  return out;
}

TEST(BitSets, AddGrowsOnlyToTheWordsTheMemberNeeds) {
  zset16 s;
  // 100 / 32 is 3 with 4 left over, so the member is bit 4 of word 4 and the three words before it
  // must read 0.
  addtoset(s.w, 100);
  EXPECT_EQ(s.w[0], 4u);
  EXPECT_EQ(s.w[1], 0u);
  EXPECT_EQ(s.w[2], 0u);
  EXPECT_EQ(s.w[3], 0u);
  EXPECT_EQ(s.w[4], 1u << 4);
  EXPECT_EQ(inset(100, s.w), 1);
  // Four words cover the members 0 to 127; asking for 200 or for a negative member answers 0.
  EXPECT_EQ(inset(200, s.w), 0);
  EXPECT_EQ(inset(-1, s.w), 0);
  EXPECT_EQ(inset(99, s.w), 0);

  // Words beyond n are not trusted: growing clears them.
  zset16 dirty;
  std::memset(dirty.w, 0xff, sizeof dirty.w);
  dirty.w[0] = 0;
  // Member 40 is bit 8 of word 2. If word 1 kept its old ones, the members 0 to 31 would appear in
  // the set as well.
  addtoset(dirty.w, 40);
  EXPECT_EQ(dirty.w[0], 2u);
  EXPECT_EQ(dirty.w[1], 0u);
  EXPECT_EQ(dirty.w[2], 1u << 8);
}

TEST(BitSets, RangesRemovalAndTrimming) {
  zset16 s;
  // Both ends belong to the range, which crosses a word boundary: 30 and 31 are the top bits of
  // word 1, 32 and 33 the two lowest of word 2.
  addrangetoset(s.w, 30, 33);
  EXPECT_EQ(s.w[0], 2u);
  EXPECT_EQ(s.w[1], (1u << 30) | (1u << 31));
  EXPECT_EQ(s.w[2], 3u);
  addrangetoset(s.w, 10, 9);  // high below low: nothing
  EXPECT_EQ(members(s.w), (std::vector<int>{30, 31, 32, 33}));

  zset16 r;
  addtoset(r.w, 3);
  addtoset(r.w, 100);
  // Words 2 and 3 were only filler below member 100, so the count drops from 4 straight to 1.
  removefromset(r.w, 100);
  EXPECT_EQ(r.w[0], 1u);  // shrinks to the last non-zero word
  removefromset(r.w, 500);  // beyond the words in use: nothing
  EXPECT_EQ(r.w[0], 1u);
  removefromset(r.w, 3);
  EXPECT_EQ(r.w[0], 0u);

  zset16 m;
  addtoset(m.w, 1);
  addtoset(m.w, 40);
  removefromset(m.w, 1);  // word 1 becomes 0 but word 2 is still in use
  EXPECT_EQ(m.w[0], 2u);
}

TEST(BitSets, UnionDifferenceEquality) {
  zset16 a, b, out;
  addtoset(a.w, 5);
  addtoset(a.w, 70);
  addtoset(b.w, 5);
  addtoset(b.w, 200);
  // The result is as long as the longer operand: 200 lies in word 200 / 32 + 1 = 7.
  setunion(out.w, a.w, b.w);
  EXPECT_EQ(out.w[0], 7u);
  EXPECT_EQ(members(out.w), (std::vector<int>{5, 70, 200}));

  setdiff(out.w, a.w, a.w);
  EXPECT_EQ(out.w[0], 0u);
  // 5 is in both sets and drops out. 70 stays, in word 3, so the count is 3 and not the 7 of the
  // second operand.
  setdiff(out.w, a.w, b.w);
  EXPECT_EQ(members(out.w), (std::vector<int>{70}));
  EXPECT_EQ(out.w[0], 3u);
  setdiff(out.w, b.w, a.w);
  EXPECT_EQ(members(out.w), (std::vector<int>{200}));

  // The output is also the first input and has to grow from 3 words to 7 while it is being read.
  setunion(a.w, a.w, b.w);  // in place
  EXPECT_EQ(members(a.w), (std::vector<int>{5, 70, 200}));

  zset16 c, d;
  addtoset(c.w, 3);
  // The argument is taken as the bits of word 1: 8 is bit 3, the set {3}.
  setfromword(d.w, 8u);
  EXPECT_EQ(setequal(c.w, d.w), 1);
  // Adding and removing 40 takes the set through a second word and back to one. Equality must hold
  // whatever the path by which a set got its members.
  addtoset(c.w, 40);
  removefromset(c.w, 40);
  EXPECT_EQ(setequal(c.w, d.w), 1);
  // A zero word gives a set with no words in use, the same form that removing the last member
  // leaves.
  setfromword(d.w, 0);
  EXPECT_EQ(d.w[0], 0u);
  EXPECT_EQ(setequal(c.w, d.w), 0);
}

TEST(NodeLists, AppendReleaseAndReuse) {
  zlistholder h{nullptr, nullptr};
  zlistnode* added = nullptr;
  // Appending returns the node that was last before, and null for an empty list; the new node
  // comes back through the second argument.
  EXPECT_EQ(appendemptynode(&h, &added), nullptr);  // was empty
  zlistnode* first = added;
  appendnamenode(&h, "LAY");
  const uint32_t words[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  appendgeomnode(&h, words);
  ASSERT_NE(h.first, nullptr);
  EXPECT_EQ(h.first, first);
  zlistnode* name = first->next;
  EXPECT_EQ(name->kind, 2);
  // Names are padded with blanks to ten characters.
  EXPECT_EQ(std::string(name->name, 10), "LAY       ");
  zlistnode* geom = name->next;
  EXPECT_EQ(geom->kind, 1);
  EXPECT_EQ(geom->words[11], 12u);
  EXPECT_EQ(h.last, geom);

  // Walking from the last link or from the first gives the same end.
  zlistnode* extra = newlistnode();
  extra->next = reinterpret_cast<zlistnode*>(0x1);  // cleared by appendnewnode
  EXPECT_EQ(appendnewnode(&h, extra), geom);
  EXPECT_EQ(extra->next, nullptr);
  // Without the last link the append has to walk from the first node, and it must still find
  // `extra` as the end.
  h.last = nullptr;
  zlistnode* more = newlistnode();
  EXPECT_EQ(appendtolist(&h, more), extra);

  // The count is read after all five nodes were taken, since the pool may already hold nodes from
  // earlier tests. Releasing adds exactly the five: the empty one, the name, the geometry, `extra`
  // and `more`.
  int before = freenodecount();
  releasenodes(&h);
  EXPECT_EQ(h.first, nullptr);
  EXPECT_EQ(freenodecount(), before + 5);
  zlistnode* reused = newlistnode();
  EXPECT_EQ(freenodecount(), before + 4);
  EXPECT_EQ(reused->kind, 0);
  EXPECT_EQ(reused->next, nullptr);
  // A holder without a last link is enough for releasing a list, here just the one reused node.
  zlistholder back{reused, nullptr};
  releasenodes(&back);
}

TEST(NodeLists, CopyAndChoiceRelease) {
  const uint32_t g1[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  znodesource s2{nullptr, {5, 6, 7, 8}, g1, {30, 31}};
  // s1 leads to s2 through its first member, so the copy has two nodes in that order. Each node's
  // words are joined from three places: four from the source at 0 to 3, eight from g1 at 4 to 11,
  // and the final pair at 12 and 13.
  znodesource s1{&s2, {1, 2, 3, 4}, g1, {20, 21}};
  zlistnode* list = copynodelist(&s1);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->words[0], 1u);
  EXPECT_EQ(list->words[4], 10u);
  EXPECT_EQ(list->words[11], 17u);
  EXPECT_EQ(list->words[12], 20u);
  EXPECT_EQ(list->next->words[13], 31u);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(list->next->next, nullptr);
  zlistholder h{list, nullptr};
  releasenodes(&h);

  // Choice nodes (kinds 2 and 3) leave the work list, the others keep order.
  releaseworklist();
  const int kinds[] = {0, 2, 1, 3, 2, 0};
  // Each value is the node's position. Positions 1, 3 and 4 have the kinds 2, 3 and 2, which
  // leaves 0, 2 and 5.
  for (int i = 0; i < 6; ++i) {
    zlistnode* n = nullptr;
    appendemptynode(&worklist, &n);
    n->kind = kinds[i];
    n->value = i;
  }
  releasechoicenodes();
  std::vector<int> kept;
  for (zlistnode* n = worklist.first; n != nullptr; n = n->next) kept.push_back(n->value);
  EXPECT_EQ(kept, (std::vector<int>{0, 2, 5}));
  // Later appends start from the last link, so it has to name a node that is still in the list.
  ASSERT_NE(worklist.last, nullptr);
  EXPECT_EQ(worklist.last->value, 5);
  releaseworklist();
  EXPECT_EQ(worklist.first, nullptr);
}

TEST(PromptArea, StartValuesAndFormPools) {
  initpromptarea();
  EXPECT_EQ(std::string(promptarea.answerlabels[0], 10), "ACCEPT    ");
  EXPECT_EQ(std::string(promptarea.answerlabels[2], 10), "OVERVIEW  ");
  EXPECT_EQ(std::string(promptarea.answerlabels[8], 10), "Up        ");
  EXPECT_EQ(std::string(promptarea.answerlabels[11], 10), "Delete    ");
  EXPECT_EQ(promptarea.formnumber, 0);
  EXPECT_EQ(promptarea.resultcode, 376);
  EXPECT_EQ(promptarea.actioncode, 376);
  EXPECT_EQ(promptarea.showflag, 1);
  EXPECT_EQ(promptarea.preactflag, 0);
  ASSERT_NE(promptarea.pulldowns[1], nullptr);
  EXPECT_EQ(std::string(promptarea.pulldowns[1]->title, 25), "ASSIST" + std::string(19, ' '));
  EXPECT_EQ(std::string(promptarea.pulldowns[1]->entry, 10), "Delete    ");
  EXPECT_EQ(promptarea.pulldowns[2], nullptr);
  EXPECT_EQ(currentform(), nullptr);

  // A form with an item carrying blocks of buffers, and saved values: all of
  // it goes back to the pools (ASan checks that the buffers are freed).
  zform form{};
  form.tag = 42;
  // A new item takes its tag from the current form, so the form must be entered and selected
  // before newformitem() is called.
  promptarea.forms[1] = &form;
  promptarea.formnumber = 1;
  zformitem* item = nullptr;
  newformitem(&item);
  EXPECT_EQ(item->tag, 42);
  item->kind = 102;
  makelongstr("text piece", 10, &item->text);
  auto* block = new zitemblock{};
  block->buffercount = 2;
  block->buffers[0] = std::malloc(16);
  block->buffers[1] = std::malloc(32);
  item->blocks = block;
  form.items[1] = item;
  zformitem* plain = nullptr;
  newformitem(&plain);
  // Slot 133 lies far beyond the item count of 2. The release has to look through the slots and
  // cannot stop at the count.
  form.items[133] = plain;
  form.itemcount = 2;
  zsavedvalue* sv = newsavedvalue();
  sv->next = newsavedvalue();
  form.saves = sv;

  releaseformitems();
  releaseformsaves();
  EXPECT_EQ(form.items[1], nullptr);
  EXPECT_EQ(form.items[133], nullptr);
  EXPECT_EQ(form.itemcount, 0);
  EXPECT_EQ(form.saves, nullptr);
  zformitem* again = nullptr;
  newformitem(&again);  // from the pool, cleared
  EXPECT_EQ(again->text, nullptr);
  EXPECT_EQ(again->blocks, nullptr);
  // Back in the form, the item is returned to the pool by the next release.
  form.items[1] = again;
  releaseformitems();

  setstartchecked();
  EXPECT_EQ(promptarea.startchecked, 1);
  // The form is a local variable, so the prompt area must let go of it before the pools are freed
  // and the test ends.
  promptarea.forms[1] = nullptr;
  promptarea.formnumber = 0;
  initpromptarea();  // frees the pools and panels of the previous start
  EXPECT_EQ(promptarea.startchecked, 0);
  freepromptpanels();
  EXPECT_EQ(promptarea.pulldowns[1], nullptr);
}

TEST(CharHelpers, DoubleByteCharactersStayAsTheyAre) {
  // Whether 0xB0 opens a two-byte character depends on the code page, so the test sets one where
  // it does.
  qb::setsyscodepage(936);
  char out[8] = {};
  const char src[] = "ab\xB0\x61z";
  // The second byte of the pair, 0x61, is also the code of 'a'. Raising the bytes one at a time
  // would turn it into 'A' and change the character.
  uppercopy(out, src, 5);
  EXPECT_EQ(std::string(out, 5), "AB\xB0\x61Z");
  // A lead byte as the last byte of the span is copied alone.
  char tail[3] = {};
  uppercopy(tail, "a\xB0", 2);
  EXPECT_EQ(std::string(tail, 2), "A\xB0");

  EXPECT_EQ(toupperchar('q'), 'Q');
  EXPECT_EQ(toupperchar('Q'), 'Q');
  EXPECT_EQ(toupperchar(0xB0), 0xB0);

  EXPECT_EQ(wordlength("ABC DEF"), 3);
  // The length counts bytes: two for the double-byte character and one for X, up to the blank.
  EXPECT_EQ(wordlength("\xB0\xA1X Y"), 3);
  EXPECT_EQ(wordlength(""), 0);
  std::string longword(300, 'W');
  // A word is measured to 260 bytes at most, however long it runs.
  EXPECT_EQ(wordlength(longword.c_str()), 260);

  const char text[] = "x\xB0\xA1y";
  // charsize() looks back from the pointer. Before text + 3 stands the whole pair, so the answer
  // is 2; before text + 2 there is only its first byte, which counts as 1.
  EXPECT_EQ(charsize(text + 3), 2);
  EXPECT_EQ(charsize(text + 2), 1);
}

TEST(CharHelpers, AccentFold) {
  struct zcase {
    int in;
    int out;
  };
  // Accented letters lose the accent and keep their case. The codes 160, 65, 186 and 255 at the
  // end have no replacement and come back as they are.
  const zcase cases[] = {
      {161, 'A'}, {225, 'A'}, {163, 'E'}, {230, 'I'}, {237, 'U'}, {177, 'Y'}, {239, 'y'}, {180, 'C'}, {181, 'c'},
      {182, 'N'}, {183, 'n'}, {184, '!'}, {185, '?'}, {226, 'a'}, {205, 'e'}, {234, 'o'}, {207, 'u'}, {221, 'i'},
      {233, 'O'}, {222, 'B'}, {227, 'D'}, {228, 'd'}, {240, 'P'}, {241, 'p'}, {160, 160}, {65, 65},   {186, 186},
      {255, 255},
  };
  for (const zcase& c : cases) EXPECT_EQ(plainroman8(c.in), c.out) << c.in;
  clearmsg();
  EXPECT_EQ(plainletter('k'), 'k');
  EXPECT_TRUE(msgok());
}

}  // namespace
