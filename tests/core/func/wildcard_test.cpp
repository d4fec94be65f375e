// Wildcard matching of names and name lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/func/wildcard.h"

namespace {

// Passes both lengths explicitly, as wildmatch expects, and lets a test choose which character
// stands for any run of characters.
int wm(const char* name, const char* pattern, char anyrun = '*') {
  return wildmatch(name, static_cast<int>(std::strlen(name)), pattern,
                   static_cast<int>(std::strlen(pattern)), anyrun);
}

TEST(Wildcard, Words) {
  // A "?" takes exactly one character, while an any-run may also be empty. The long row of A asks
  // for a C that never comes, a case where trying every split between the runs would take very
  // long.
  struct {
    const char* name;
    const char* pattern;
    int want;
  } cases[] = {
      {"ABX", "AB*", 1},  {"AB", "AB*", 1},   {"ABX", "A?X", 1},  {"AX", "A?X", 0},
      {"ABX", "*X", 1},   {"XAX", "*X", 1},   {"XA", "*X", 0},    {"AB", "AB", 1},
      {"ABC", "AB", 0},   {"AB", "ABC", 0},   {"", "*", 1},       {"", "", 1},
      {"A", "", 0},       {"AXBXC", "A*B*C", 1}, {"AXBXD", "A*B*C", 0},
      {"AB", "A*?", 0},   {"A?", "A*?", 1},   // after the any-run "?" is literal
      {"AB", "A**", 0},   {"AB*", "A**", 1},  // and so is a second any-run
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB", "*A*A*A*A*A*A*A*A*A*A*C", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wm(c.name, c.pattern), c.want) << c.name << " ~ " << c.pattern;
  }
  EXPECT_EQ(wm("ABX", "AB="), 0);  // "=" is literal unless it is the any-run
  EXPECT_EQ(wm("ABX", "AB=", '='), 1);
}

TEST(Wildcard, NameLists) {
  char list[] = "  box* lid=  ";
  char name[] = "lidtop";
  // With "=" as the any-run, "lid=" takes "LIDTOP" while the star in "box*" is an ordinary
  // character. That is why "boxes" fails below until the star is chosen.
  EXPECT_EQ(matchnamelist('=', list, static_cast<int>(std::strlen(list)), name, 6), 1);
  EXPECT_STREQ(list, "  BOX* LID=  ");  // upper-cased in place
  EXPECT_STREQ(name, "LIDTOP");
  char name2[] = "boxes";
  EXPECT_EQ(matchnamelist('=', list, static_cast<int>(std::strlen(list)), name2, 5), 0);
  EXPECT_EQ(matchnamelist('*', list, static_cast<int>(std::strlen(list)), name2, 5), 1);

  const char* pattern = "p? frame";
  // Unlike matchnamelist, this ignores case without rewriting the pattern.
  EXPECT_TRUE(namepatternmatches('=', pattern, 8, "P1", 2));
  EXPECT_TRUE(namepatternmatches('=', pattern, 8, "Frame", 5));
  EXPECT_FALSE(namepatternmatches('=', pattern, 8, "P12", 3));
  EXPECT_STREQ(pattern, "p? frame");

  const zmatchrec rec{"XXA=C", "ABBC", 4, '='};
  // Matching starts at name index 0 and pattern index 2, skipping "XX": "A=C" takes "ABBC". From
  // name index 1 the rest is "BBC", which has no leading A.
  EXPECT_TRUE(wildcardmatch(0, 2, 5, &rec));
  EXPECT_FALSE(wildcardmatch(1, 2, 5, &rec));
}

}  // namespace
