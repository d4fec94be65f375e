#include "platform/base/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, LeadBytesAndCharLength) {
  ASSERT_EQ(qb::syscodepage(), 936);
  EXPECT_FALSE(qb::isleadbyte(0x80));
  EXPECT_TRUE(qb::isleadbyte(0x81));
  EXPECT_TRUE(qb::isleadbyte(0xFE));
  EXPECT_FALSE(qb::isleadbyte(0xFF));
  EXPECT_EQ(qb::charlen("\xB4\xED"), 2u);
  EXPECT_EQ(qb::charlen("a"), 1u);
  // A lead byte before the terminating NUL must not take the NUL with it.
  EXPECT_EQ(qb::charlen("\xB4"), 1u);
  EXPECT_EQ(qb::charlen(""), 1u);
  const char buf[] = "x\xB4\xED";
  EXPECT_EQ(qb::charlen(buf + 1, buf + 2), 1u);  // trail outside the range
  EXPECT_EQ(qb::charlen(buf + 1, buf + 3), 2u);
  EXPECT_EQ(qb::charlen(buf + 3, buf + 3), 0u);
}

TEST(CodePage, CasingLeavesDoubleByteCharactersIntact) {
  // "\xB0\x61" is one GBK character whose trail byte looks like 'a'.
  std::string s = "ab\xB0\x61z\xB4\xED" "c";
  qb::upperascii(s);
  EXPECT_EQ(s, "AB\xB0\x61Z\xB4\xED" "C");
  std::string t = "AB\xB0\x5A";  // trail byte 'Z'
  qb::lowerascii(t);
  EXPECT_EQ(t, "ab\xB0\x5A");
  char c[] = "\xB0\x61x";
  qb::upperascii(c);
  EXPECT_STREQ(c, "\xB0\x61X");
  EXPECT_EQ(qb::upperascii('q'), 'Q');
  EXPECT_EQ(qb::upperascii('\xE1'), '\xE1');
  // A lone lead byte at the end is a byte like any other.
  EXPECT_EQ(qb::toupperascii("a\xB0"), "A\xB0");
}

TEST(CodePage, CaseInsensitiveCompare) {
  EXPECT_TRUE(qb::equalsicase("Box.Qrd", "BOX.QRD"));
  EXPECT_FALSE(qb::equalsicase("\xB0\x61", "\xB0\x41"));  // distinct characters
  EXPECT_TRUE(qb::equalsicase("x\xB0\x61y", "X\xB0\x61Y"));
  EXPECT_LT(qb::compareicase("abc", "ABD"), 0);
  EXPECT_GT(qb::compareicase("abcd", "ABC"), 0);
}

TEST(CodePage, RoundTripThroughUtf8) {
  const std::string utf8 = "\xE9\x94\x99\xE8\xAF\xAF";  // "错误"
  const std::string gbk = "\xB4\xED\xCE\xF3";
  EXPECT_EQ(qb::fromutf8(utf8), gbk);
  EXPECT_EQ(qb::toutf8(gbk), utf8);
  EXPECT_EQ(qb::toutf8(qb::fromutf8("ok " + utf8 + "!")), "ok " + utf8 + "!");
  EXPECT_EQ(qb::toutf8(""), "");
}

TEST(CodePage, InvalidSequencesBecomeQuestionMarks) {
  // GBK: a lead byte before ASCII is damaged on its own; the ASCII survives.
  EXPECT_EQ(qb::toutf8("a\x81 b"), "a? b");
  EXPECT_EQ(qb::toutf8("a\xB4"), "a?");  // truncated at the end
  EXPECT_EQ(qb::toutf8("\xFF" "x"), "?x");
  // UTF-8: malformed bytes and characters GBK cannot hold.
  EXPECT_EQ(qb::fromutf8("a\xC3" "b"), "a?b");
  EXPECT_EQ(qb::fromutf8("\xF0\x9F\x98\x80!"), "?!");  // emoji
  EXPECT_EQ(qb::fromutf8("x\xE9\x94"), "x?");
}

}  // namespace

TEST(CodePage, CutsFallBetweenCharacters) {
  qb::setsyscodepage(936);
  const std::string gbk = "ab\xB0\xA1\xB0\xA1";  // two ASCII, two double-byte characters
  EXPECT_EQ(qb::wholechars(gbk.data(), gbk.size(), 3), 2u);
  EXPECT_EQ(qb::wholechars(gbk.data(), gbk.size(), 4), 4u);
  EXPECT_EQ(qb::wholechars(gbk.data(), gbk.size(), 100), gbk.size());
  const std::string utf8 = "a\xC3\xA9\xE4\xB8\xAD";  // a, e acute, a CJK character
  EXPECT_EQ(qb::wholeutf8(utf8, 2), 1u);
  EXPECT_EQ(qb::wholeutf8(utf8, 5), 3u);
  EXPECT_EQ(qb::wholeutf8(utf8, 6), 6u);
}
