// The two character maps between the stored code page and the ANSI code
// page: inverse on the characters both hold, "*" for what one cannot hold.
#include <gtest/gtest.h>

#include <string>

#include "core/style/fontencoding.h"

namespace {

int toansi(int c) {
  const char in = static_cast<char>(c);
  char out = 0;
  iMapFontEncoding_impl(&in, 1, &out);
  return static_cast<unsigned char>(out);
}

int tostored(int c) {
  const char in = static_cast<char>(c);
  char out = 0;
  iMapFontEncoding2_impl(&in, 1, &out);
  return static_cast<unsigned char>(out);
}

TEST(FontEncoding, MapsFollowTheTables) {
  struct Case {
    int stored;
    int ansi;
  } cases[] = {{192, 226}, {162, 197}, {208, 194}, {65, 65}, {130, 143}, {243, 181}, {159, '*'}, {255, '*'}};
  for (const Case& c : cases) EXPECT_EQ(toansi(c.stored), c.ansi) << c.stored;
  EXPECT_EQ(tostored(226), 192);
  EXPECT_EQ(tostored(160), '*');
  // Stored 175 and 187 both stand for ANSI 163, which maps back to 187.
  EXPECT_EQ(toansi(175), 163);
  EXPECT_EQ(toansi(187), 163);
  EXPECT_EQ(tostored(163), 187);
}

TEST(FontEncoding, TheMapsAreInverseOnTheCharactersBothHold) {
  int mapped = 0;
  for (int c = 0; c < 256; ++c) {
    const int a = toansi(c);
    if (c < 128) {
      EXPECT_EQ(a, c);
      EXPECT_EQ(tostored(c), c);
      continue;
    }
    if (a == '*' || a == c || c == 175) continue;  // 175 shares ANSI 163 with 187
    EXPECT_EQ(tostored(a), c) << c;
    ++mapped;
  }
  EXPECT_EQ(mapped, 75);
  // A whole text, mapped in place.
  std::string text = "G\xC0teau";
  EXPECT_EQ(iMapFontEncoding_impl(text.data(), static_cast<int>(text.size()), text.data()), 6);
  EXPECT_EQ(text, "G\xE2teau");
}

}  // namespace
