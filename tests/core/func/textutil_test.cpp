// Text, file-name and keyword utilities, and the measuring of text items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/func/textutil.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/style/fonts.h"

namespace {

// Loads a command text into the shared work area and resets the scanner. The scan position starts
// at 1 because command positions count from 1, and a word start of 0 means that no word has been
// found. No terminator is copied, so cmdtextlen alone bounds the text, which must fit cmdtext.
void setcmd(const char* text) {
  const int len = static_cast<int>(std::strlen(text));
  std::memcpy(gwork->cmdtext, text, static_cast<size_t>(len));
  gwork->cmdtextlen = static_cast<int16_t>(len);
  gwork->cmdwordscan = 1;
  gwork->cmdwordstart = 0;
}

TEST(FileNames, Extensions) {
  char ext[260];
  // The result is the 0-based index of the last point, 3 here, or -1 when there is none. A point
  // at index 0 is still reported, but it begins a name and not an extension, so ext stays empty.
  EXPECT_EQ(getfileext("A.B.QRD", ext), 3);
  EXPECT_STREQ(ext, ".QRD");
  EXPECT_EQ(getfileext(".QRD", ext), 0);
  EXPECT_STREQ(ext, "");
  EXPECT_EQ(getfileext("NAME", ext), -1);
  EXPECT_STREQ(ext, "");
  // 0xB2 0x2E is one double-byte character: its trail byte is no point.
  EXPECT_EQ(getfileext("AB\xb2.", ext), -1);

  char name[260] = "DIR.X\\BOX.qrd";
  EXPECT_EQ(stripfileext(name), 9);
  EXPECT_STREQ(name, "DIR.X\\BOX");

  char out[260];
  // A result of 0 means an extension was removed, 1 that the name was copied as it stood.
  // stripdocext leaves .q3d for stripknowndocext, and a bare ".QRD" is kept because nothing would
  // remain of the name.
  EXPECT_EQ(stripdocext("box.qrd", out), 0);
  EXPECT_STREQ(out, "box");
  EXPECT_EQ(stripdocext("box.q3d", out), 1);
  EXPECT_STREQ(out, "box.q3d");
  EXPECT_EQ(stripknowndocext("box.q3d", out), 0);
  EXPECT_STREQ(out, "box");
  EXPECT_EQ(stripknowndocext("box.Ctl", out), 0);
  EXPECT_EQ(stripdocext(".QRD", out), 1);
  stripgivenext("plan.Dxf", ".DXF", out);
  EXPECT_STREQ(out, "plan");
  stripgivenext("plan.dwg", ".DXF", out);
  EXPECT_STREQ(out, "plan.dwg");
}

TEST(FileNames, StripDirectory) {
  // Both separators count, and the cut falls after the last of them, so a text that ends in one
  // becomes empty.
  char a[300] = "C:\\work\\sub/box.qrd";
  stripdirectory(a);
  EXPECT_STREQ(a, "box.qrd");
  char b[300] = "plain";
  stripdirectory(b);
  EXPECT_STREQ(b, "plain");
  // 0x5C as the trail byte of a double-byte character is no separator.
  char c[300] = "\x81\x5c" "ab";
  stripdirectory(c);
  EXPECT_STREQ(c, "\x81\x5c" "ab");
  char d[300] = "dir/";
  stripdirectory(d);
  EXPECT_STREQ(d, "");
}

TEST(Searching, Positions) {
  // findsubstr takes the sought text first, counts from 0 and answers -1 for none. findtextfrom
  // takes it second, counts from 1 and answers 0 for none, also when the start lies outside the
  // text.
  EXPECT_EQ(findsubstr("CD", "ABCD"), 2);
  EXPECT_EQ(findsubstr("ABCDE", "ABCD"), -1);
  EXPECT_EQ(findsubstr("X", "ABCD"), -1);
  EXPECT_EQ(findtextfrom("ABAB", "AB", 1), 1);
  EXPECT_EQ(findtextfrom("ABAB", "AB", 2), 3);
  EXPECT_EQ(findtextfrom("ABAB", "AB", 4), 0);
  EXPECT_EQ(findtextfrom("ABAB", "AB", 0), 0);
  EXPECT_EQ(findtextfrom("ABAB", "AB", 99), 0);
  EXPECT_EQ(mbsieq("Box.Qrd", "BOX.QRD"), 1);
  EXPECT_EQ(mbsieq("BOX", "BOXES"), 0);
  EXPECT_EQ(mbsieq("\xb0\x61", "\xb0\x41"), 0);  // trail bytes are no letters
}

TEST(CommandWords, ScannerAndKeywords) {
  setcmd("  act  ACTIO AC ACTIONS \xb0\xa1x");
  // The upper-case letters are the part that must be typed, the lower-case ones may be cut short,
  // and blanks pad the keyword to 10 characters. So "act" and "ACTIO" match, "AC" is too short and
  // "ACTIONS" goes on too far.
  const char* kw = "ACTion    ";
  const int want[] = {1, 1, 0, 0, 0};
  for (int expected : want) {
    nextcmdword();
    ASSERT_GT(gwork->cmdwordstart, 0);
    EXPECT_EQ(matchcurword(kw), expected) << gwork->cmdwordstart;
  }
  EXPECT_EQ(gwork->cmdwordscan - gwork->cmdwordstart, 3);  // one double-byte char and x
  // Past the last word the start returns to 0, and matchcurword then matches nothing.
  nextcmdword();
  EXPECT_EQ(gwork->cmdwordstart, 0);
  EXPECT_EQ(matchcurword(kw), 0);

  setcmd("ACTIONXXXXX");
  EXPECT_EQ(matchkeyword(1, 11, kw), 0);  // more than 10 characters
  EXPECT_EQ(matchkeyword(0, 3, kw), 0);
  setcmd("ACTIONS");
  // Only the given range is compared: the first six characters match although the whole word
  // "ACTIONS" would not.
  EXPECT_EQ(matchkeyword(1, 6, kw), 1);
  setcmd("ABCDEFGHIJ");
  EXPECT_EQ(matchkeyword(1, 10, "ABCDEFGHIJ"), 1);
}

TEST(CommandWords, Tokens) {
  const char* text = " 'it''s' \"a b\"  word\t'open";
  const int end = static_cast<int>(std::strlen(text));
  char token[64];
  int next = 0;
  // The result tells the kind of token: 2 for quoted, 1 for bare, 0 for none left. A doubled quote
  // inside quotes yields one, and an unclosed quote runs to the end. Each call resumes at the
  // position the one before stored in next.
  EXPECT_EQ(nexttoken(text, end, 0, &next, token), 2);
  EXPECT_STREQ(token, "it's");
  EXPECT_EQ(nexttoken(text, end, next, &next, token), 2);
  EXPECT_STREQ(token, "a b");
  EXPECT_EQ(nexttoken(text, end, next, &next, token), 1);
  EXPECT_STREQ(token, "word");
  EXPECT_EQ(nexttoken(text, end, next, &next, token), 2);
  EXPECT_STREQ(token, "open");
  EXPECT_EQ(next, end);
  EXPECT_EQ(nexttoken(text, end, next, &next, token), 0);
}

TEST(Editing, InPlace) {
  char t[64] = "ab\xb0\x61z";
  uppercasetext(t);
  EXPECT_STREQ(t, "AB\xb0\x61Z");

  char p[16];
  padstring(p, "ab", '*', 5);
  EXPECT_STREQ(p, "ab***");
  // Source and destination may be the same buffer, and a text already longer than the width is not
  // cut.
  padstring(p, p, '-', 3);
  EXPECT_STREQ(p, "ab***");

  char r[16] = "ab \t\r\n";
  trimright(r);
  EXPECT_STREQ(r, "ab");

  char l[16] = "   ab c";
  stripleadingblanks(l);
  EXPECT_STREQ(l, "ab c");

  char s[32] = "  a   b  ";
  int len = 9;
  EXPECT_EQ(squeezeblanks(s, &len), 3);
  EXPECT_EQ(len, 3);
  EXPECT_STREQ(s, "a b");

  char f[32];
  // The range is 0-based and excludes its end: 2 to 11 stops before "yy". Blanks and tabs go at
  // both ends, while the inner blank stays.
  extractfield("xx  ab c\t  yy", 2, 11, f);
  EXPECT_STREQ(f, "ab c");

  char d[32] = "abcdef";
  dropleading(2, d);
  EXPECT_STREQ(d, "cdef");
  dropleading(10, d);
  EXPECT_STREQ(d, "");

  char k[32] = "abcdef";
  truncatetext(3, k);
  EXPECT_STREQ(k, "abc");
  // The bytes are a, B0, A1, b. A cut after two would split the pair, so the text shrinks to one.
  char k2[32] = "a\xb0\xa1" "b";
  truncatetext(2, k2);  // never half a character
  EXPECT_STREQ(k2, "a");
  truncatetext(0, k2);
  EXPECT_STREQ(k2, "");

  char c[32];
  EXPECT_EQ(copyuntilchar(c, "name:rest", ':'), 4);
  EXPECT_STREQ(c, "name");
  EXPECT_EQ(copyuntilchar(c, "name", ':'), 4);

  char q[4096] = "say \"hi\"";
  EXPECT_EQ(quotetext(q), 1);
  EXPECT_STREQ(q, "\"say \"\"hi\"\"\"");
  std::string big(4094, 'x');
  std::memcpy(q, big.c_str(), big.size() + 1);
  // The two enclosing quotes would make 4,096 characters and leave no room for the terminator in
  // q, so the text is refused and stays unchanged.
  EXPECT_EQ(quotetext(q), 0);  // would pass 4,095 characters
  EXPECT_EQ(std::strlen(q), 4094u);

  EXPECT_EQ(isshortdigits("1234"), 1);
  // Up to four digits pass, and so does an empty text.
  EXPECT_EQ(isshortdigits(""), 1);
  EXPECT_EQ(isshortdigits("12345"), 0);
  EXPECT_EQ(isshortdigits("12a"), 0);
}

TEST(Editing, IntToField) {
  struct {
    int n;
    const char* want;
  } cases[] = {{12345, "1234   "}, {0, "0      "}, {42, "42     "}, {-5, "       "}};
  for (const auto& c : cases) {
    // The x filling shows that all seven positions are written. At most four digits are kept, and
    // a negative number gives a blank field.
    char field[8] = "xxxxxxx";
    inttofield(c.n, field);
    EXPECT_EQ(std::string(field, 7), c.want) << c.n;
  }
}

TEST(Measure, FractionsAndSymbols) {
  int valid = 0;
  const char* frac = "{1+1/2}";
  // The arguments 0 and 6 are the positions of the braces. The whole digit counts 1, each fraction
  // digit 0.64, and 0.1 is taken off: 1 + 1.28 - 0.1 = 2.18. A leading minus counts 1, but the
  // joining sign and the slash add nothing.
  EXPECT_NEAR(fractionwidth(frac, 0, 6, &valid), 2.18f, 1e-5f);
  EXPECT_EQ(valid, 1);
  EXPECT_NEAR(fractionwidth("{-1/2}", 0, 5, &valid), 0.64f * 2 + 1 - 0.1f, 1e-5f);
  EXPECT_NEAR(fractionwidth("{-12-3/16}", 0, 9, &valid), 0.64f * 3 + 3 - 0.1f, 1e-5f);
  EXPECT_NEAR(fractionwidth("{3/4}", 0, 4, &valid), 0.64f * 2 - 0.1f, 1e-5f);
  for (const char* bad : {"{1+/2}", "{1+1/}", "{a+1/2}", "{12}", "{1+1/2x}"}) {
    EXPECT_EQ(fractionwidth(bad, 0, static_cast<int>(std::strlen(bad)) - 1, &valid), 0.0f) << bad;
    EXPECT_EQ(valid, 0) << bad;
  }

  float w = 0;
  // The result names what the line held: 2 for a fraction, 1 for symbols, 0 for plain text.
  // Without a font each plain character is 1 wide, and the line adds 0.41: 2.18 + 0.41 = 2.59.
  EXPECT_EQ(measuretextline(0, 7, nullptr, frac, 0.0f, &w), 2);
  EXPECT_NEAR(w, 2.59f, 1e-5f);
  const char* sym = "ab{O}c{R}{\xd8}";
  EXPECT_EQ(measuretextline(0, static_cast<int>(std::strlen(sym)), nullptr, sym, 0.0f, &w), 1);
  EXPECT_NEAR(w, 3 + 0.33f + 0.5f + 1.2f + 0.41f, 1e-5f);
  const char* bad = "a{xy}b";  // an invalid group ends the walk: all plain text
  EXPECT_EQ(measuretextline(0, 6, nullptr, bad, 0.0f, &w), 0);
  EXPECT_NEAR(w, 6.41f, 1e-5f);
}

TEST(Measure, Lines) {
  float w = 0, h = 0;
  const char* two = "abc{nl}abcde";
  // The widest line sets the width, 5 + 0.41. The first line is 1.7 high and each further one adds
  // 1.5, giving 3.2 before the size of 2 is applied. A break at the very end still opens a line.
  measuretextlines(nullptr, two, 0.0f, static_cast<int>(std::strlen(two)), 2.0f, 0, &w, &h);
  EXPECT_NEAR(w, 5.41f * 2.0f, 1e-4f);
  EXPECT_NEAR(h, 3.2f * 2.0f, 1e-4f);

  const char* trailing = "abc{NL}";
  measuretext(nullptr, 0.0f, trailing, 7, 1.0f, &w, &h);
  EXPECT_NEAR(h, 3.2f, 1e-4f);

  const char* frac = "{1+1/2}";
  // The flag changes only the height a fraction adds: 0.204 when set, 0.0466667 when not.
  measuretextlines(nullptr, frac, 0.0f, 7, 1.0f, 1, &w, &h);
  EXPECT_NEAR(w, 2.59f, 1e-5f);
  EXPECT_NEAR(h, 1.7f + 0.204f, 1e-5f);
  measuretextlines(nullptr, frac, 0.0f, 7, 1.0f, 0, &w, &h);
  EXPECT_NEAR(h, 1.7f + 0.0466667f, 1e-5f);

  measuretext(nullptr, 0.0f, "", 0, 1.0f, &w, &h);
  EXPECT_NEAR(w, 0.41f, 1e-6f);
  EXPECT_NEAR(h, 1.7f, 1e-6f);
}

TEST(Measure, WithAStrokeFontRunsAreFontWidths) {
  zfont font{};
  font.kernunit = 36.0f;
  font.em = 40.0f;
  // Widths are indexed by character code less 32 and divided by kernunit, so 18 / 36 gives 0.5.
  // With a font the line adds 0.53 instead of 0.41.
  font.widths['a' - 32] = 18.0f;
  font.widths['b' - 32] = 36.0f;
  float w = 0, h = 0;
  clearmsg();
  measuretext(&font, 0.0f, "ab", 2, 2.0f, &w, &h);
  ASSERT_TRUE(msgok());
  EXPECT_NEAR(w, (0.5f + 1.0f + 0.53f) * 2.0f, 1e-5f);
  // A kerning pair moves the second character by kern × em / 200 units.
  font.kernpairs[0][0] = 'a';
  font.kernpairs[0][1] = 'b';
  font.kernvalues[0] = 20;
  measuretext(&font, 0.0f, "ab", 2, 2.0f, &w, &h);
  EXPECT_NEAR(w, ((18.0f + 4.0f) / 36.0f + 1.0f + 0.53f) * 2.0f, 1e-5f);
}

}  // namespace
