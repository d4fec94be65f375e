/*
 * Checks the chained-node string through its public services: text is made, set, appended, copied
 * and freed, then read back and compared along with its length and node count. A head node holds 8
 * characters and each further node 10, while an empty text is a null pointer with no nodes. Most
 * lengths tried therefore sit on or beside 8, 18 and similar boundaries. Strings from the ordered
 * pools must pass through the same services as those made with makelongstr, and each test frees
 * what it made.
 */
#include "core/lang/longstr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Reads by the returned length, not up to a terminator. The buffer exceeds 32767, the longest text
// a 16-bit length can state.
std::string readback(const zlongstring* s) {
  std::vector<char> buf(40000);
  int16_t len = -1;
  igettextstr_impl(s, buf.data(), &len);
  return std::string(buf.data(), static_cast<size_t>(len));
}

// Runs through the alphabet, so characters lost, doubled or swapped at a node boundary show up in
// the comparison.
std::string pattern(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST(LongString, NodesFollowTheLength) {
  // The head takes 8 characters and the rest is divided by 10, rounded up: 19 leaves 11, which
  // needs 2 more nodes, 3 in all; 10000 leaves 9992, giving 1000 + 1.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {18, 2}, {19, 3}, {10000, 1001}};
  for (auto [length, nodes] : cases) {
    std::string text = pattern(length);
    // An invalid non-null pointer shows that makelongstr overwrites its target without following
    // it, even for length 0. setlongstr and appendlongstr, in contrast, work on the string already
    // there.
    zlongstring* s = reinterpret_cast<zlongstring*>(1);
    makelongstr(text.data(), length, &s);
    EXPECT_EQ(longstrnodecount(s), nodes) << length;
    EXPECT_EQ(longstrlen(s), length);
    EXPECT_EQ(readback(s), text);
    freelongstr(&s);
    EXPECT_EQ(s, nullptr);
  }
}

TEST(LongString, AppendFillsHeadAndLastNode) {
  // Each split point exercises another fill: head partly used, head full,
  // last node partly used, last node full.
  for (int first : {0, 3, 8, 12, 18, 27}) {
    for (int second : {0, 1, 5, 10, 23}) {
      std::string a = pattern(first);
      // Starting at the eighth letter keeps the appended text from looking like a repeat of the
      // first one's beginning.
      std::string b = pattern(second + 7).substr(7);
      zlongstring* s = nullptr;
      makelongstr(a.data(), first, &s);
      appendlongstr(b.data(), second, &s);
      EXPECT_EQ(readback(s), a + b) << first << "+" << second;
      int total = first + second;
      // Adding 9 before dividing rounds up: a total of 22 leaves 14 after the head, and 23 / 10
      // gives 2 nodes, so 3 with the head.
      int want = total == 0 ? 0 : (total <= 8 ? 1 : 1 + (total - 8 + 9) / 10);
      EXPECT_EQ(longstrnodecount(s), want) << first << "+" << second;
      freelongstr(&s);
    }
  }
}

TEST(LongString, AppendThreeToTwelve) {
  zlongstring* s = nullptr;
  makelongstr("ABCDEFGHIJKL", 12, &s);
  appendlongstr("XYZ", 3, &s);
  EXPECT_EQ(readback(s), "ABCDEFGHIJKLXYZ");
  EXPECT_EQ(longstrlen(s), 15);
  freelongstr(&s);
}

TEST(LongString, CopyKeepsLongTexts) {
  // Longer than the 4,096 characters an intermediate buffer would hold.
  std::string text = pattern(10000);
  zlongstring* s = nullptr;
  makelongstr(text.data(), 10000, &s);
  zlongstring* c = copylongstr(s);
  // The source goes before the copy is read, so a copy that shared nodes with it would be caught.
  freelongstr(&s);
  EXPECT_EQ(readback(c), text);
  EXPECT_EQ(longstrnodecount(c), 1001);
  freelongstr(&c);
  EXPECT_EQ(copylongstr(nullptr), nullptr);
}

TEST(LongString, SetReplacesAndNullReadsEmpty) {
  zlongstring* s = nullptr;
  int16_t len = -1;
  char buf[4];
  igettextstr_impl(nullptr, buf, &len);
  EXPECT_EQ(len, 0);
  setlongstr(&s, "FIRST TEXT", 10);
  setlongstr(&s, "NEW", 3);
  EXPECT_EQ(readback(s), "NEW");
  // Setting an empty text releases the nodes and leaves a null pointer, so nothing remains to free
  // here.
  setlongstr(&s, "", 0);
  EXPECT_EQ(s, nullptr);
}

TEST(LongString, SetOverAnyTextGivesTheStringMakeWould) {
  // The old string's nodes are filled again: longer, shorter and equal
  // texts, across the head and node boundaries, then appended to.
  const int lengths[] = {0, 3, 8, 9, 18, 19, 40};
  for (int before : lengths) {
    for (int after : lengths) {
      const std::string old = pattern(before);
      const std::string text = pattern(after + 5).substr(5);
      zlongstring* s = nullptr;
      makelongstr(old.data(), before, &s);
      setlongstr(&s, text.data(), after);
      EXPECT_EQ(readback(s), text) << before << " to " << after;
      EXPECT_EQ(longstrnodecount(s), after == 0 ? 0 : (after <= 8 ? 1 : 1 + (after - 8 + 9) / 10));
      // Appending after the set checks that the last node's fill is right, which reading the text
      // back alone would not prove.
      appendlongstr("XYZ", 3, &s);
      EXPECT_EQ(readback(s), text + "XYZ") << before << " to " << after;
      freelongstr(&s);
    }
  }
}

TEST(LongString, OrderedTextsReadSetAppendCopyAndFreeAsAnyText) {
  // Texts from the ordered pools (and those too long for them, which come
  // from the heap) go through every other service and back to where they
  // came from.
  for (int length : {1, 8, 9, 18, 19, 240, 248, 249, 600}) {
    const std::string text = pattern(length);
    zlongstring* s = nullptr;
    makeorderedlongstr(text.data(), length, &s);
    EXPECT_EQ(readback(s), text) << length;
    zlongstring* c = copylongstr(s);
    appendlongstr("XYZ", 3, &s);
    EXPECT_EQ(readback(s), text + "XYZ") << length;
    setlongstr(&s, "AB", 2);
    EXPECT_EQ(readback(s), "AB") << length;
    EXPECT_EQ(readback(c), text) << length;
    freelongstr(&s);
    freelongstr(&c);
    EXPECT_EQ(s, nullptr);
  }
  zlongstring* none = nullptr;
  // The length decides, not the text pointer: with 0 nothing is made, although a character is
  // there.
  makeorderedlongstr("X", 0, &none);
  EXPECT_EQ(none, nullptr);
}

TEST(LongString, OrderedTextsReleasedInAnyOrderComeBackLowestFirst) {
  constexpr int kTexts = 200;
  std::vector<zlongstring*> v(kTexts, nullptr);
  for (auto& s : v) makeorderedlongstr("FROM 0,0 TO 1,50", 16, &s);
  // A fixed shuffle, the same in each run. Swapping keeps every pointer in the vector exactly
  // once, so the next loop frees none twice.
  for (int i = 0; i < kTexts; ++i) std::swap(v[i], v[(i * 7919 + 13) % kTexts]);
  for (auto& s : v) freelongstr(&s);
  for (auto& s : v) makeorderedlongstr("FROM 0,0 TO 2,50", 16, &s);
#if !defined(__SANITIZE_ADDRESS__)
  // Address order is the point here: the new strings must take the released places from the lowest
  // up. std::less is used because a plain < on pointers into separate blocks has no guaranteed
  // order.
  for (int i = 1; i < kTexts; ++i) EXPECT_TRUE(std::less<const void*>()(v[i - 1], v[i])) << i;
#endif
  for (auto& s : v) {
    EXPECT_EQ(readback(s), "FROM 0,0 TO 2,50");
    freelongstr(&s);
  }
}

// 32767 is the largest value of an int16_t length. Appending to a full string leaves both text and
// length as they were.
TEST(LongString, LengthStopsAtTheSixteenBitLimit) {
  std::string text = pattern(32767);
  zlongstring* s = nullptr;
  makelongstr(text.data(), 32767, &s);
  appendlongstr("MORE", 4, &s);
  EXPECT_EQ(longstrlen(s), 32767);
  EXPECT_EQ(readback(s), text);
  freelongstr(&s);
}

}  // namespace

TEST(LongString, ShrinkGrowAppendAndCopyKeepTheText) {
  // A string shrunk gives up nodes made with it and grows with nodes from
  // the heap; copies, further sets and the final free meet both kinds.
  zlongstring* s = nullptr;
  std::string want = pattern(47);
  makelongstr(want.data(), 47, &s);
  // The lengths alternately shrink and grow the string. From 47 characters in 5 nodes, 12 needs
  // only 2, and the 13 appended characters bring it to 25 in 3.
  for (int length : {12, 3, 29, 61, 8, 35}) {
    want = pattern(length + 2).substr(2);
    setlongstr(&s, want.data(), length);
    EXPECT_EQ(readback(s), want) << length;
    appendlongstr("0123456789ABC", 13, &s);
    want += "0123456789ABC";
    zlongstring* c = copylongstr(s);
    EXPECT_EQ(readback(c), want) << length;
    EXPECT_EQ(longstrnodecount(c), longstrnodecount(s)) << length;
    appendlongstr("XY", 2, &c);
    EXPECT_EQ(readback(c), want + "XY") << length;
    EXPECT_EQ(readback(s), want) << length;
    freelongstr(&c);
  }
  freelongstr(&s);
  EXPECT_EQ(s, nullptr);
}
