/*
 * Checks the conversions between ink percentages, RGB values and packed colours, then the colour
 * cube and the pen colours built on such values. Packed colours are taken apart by three small
 * helpers so that round trips can be compared byte by byte. The pen codes also depend on a
 * background colour shared by the whole process, which the last test changes before it ends with
 * initpencolours.
 */
#include <cstdint>

#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "gtest/gtest.h"

namespace {

// Red sits in the lowest byte, then green, then blue, so 0x804020 has red 0x20 and blue 0x80.
int red(int32_t c) { return c & 0xff; }
int green(int32_t c) { return (c >> 8) & 0xff; }
int blue(int32_t c) { return (c >> 16) & 0xff; }

TEST(Colours, CmykToRgb) {
  float r = 0, g = 0, b = 0;
  cmyktorgb(0, 0, 0, 0, &r, &g, &b);
  EXPECT_NEAR(r, 100.0f, 1e-4f);
  EXPECT_NEAR(b, 100.0f, 1e-4f);
  // Full cyan is not plain 0, 100, 100: green 62.745 and blue 77.647 percent are 160 and 198 of
  // 255, the same colour the next test turns back into inks.
  cmyktorgb(100, 0, 0, 0, &r, &g, &b);
  EXPECT_NEAR(r, 0.0f, 1e-4f);
  EXPECT_NEAR(g, 62.745f, 1e-3f);
  EXPECT_NEAR(b, 77.647f, 1e-3f);
  // Full black wins over whatever other inks are given.
  cmyktorgb(30, 60, 10, 100, &r, &g, &b);
  EXPECT_NEAR(r + g + b, 0.0f, 1e-4f);
  EXPECT_EQ(iconvcmykrgb_impl(0, 0, 0, 0), 16777215);
}

TEST(Colours, RgbToCmykRoundTrips) {
  struct zcase {
    float r, g, b;
    float c, m, y, k;
  } cases[] = {{255, 255, 255, 0, 0, 0, 0}, {0, 0, 0, 0, 100, 100, 100},
               {255, 0, 0, 0, 100, 100, 0},  {0, 160, 198, 100, 0, 0, 0}};
  for (const zcase& t : cases) {
    // The start value -1 is no valid ink, so an output left unwritten fails.
    float c = -1, m = -1, y = -1, k = -1;
    rgbtocmyk(t.r, t.g, t.b, &c, &m, &y, &k);
    EXPECT_FLOAT_EQ(c, t.c) << t.r << "," << t.g << "," << t.b;
    EXPECT_FLOAT_EQ(m, t.m) << t.r << "," << t.g << "," << t.b;
    EXPECT_FLOAT_EQ(y, t.y) << t.r << "," << t.g << "," << t.b;
    EXPECT_FLOAT_EQ(k, t.k) << t.r << "," << t.g << "," << t.b;
  }
  // A colour the inks can print comes back to its own bytes.
  const float inks[][4] = {{20, 40, 60, 10}, {70, 10, 0, 0}, {0, 30, 90, 25}, {50, 50, 50, 0}};
  // Colours are compared, not inks, because different mixes can print the same colour. The
  // tolerance of 2 leaves room for rounding to whole bytes.
  for (const auto& ink : inks) {
    const int32_t colour = iconvcmykrgb_impl(ink[0], ink[1], ink[2], ink[3]);
    float c = 0, m = 0, y = 0, k = 0;
    rgbtocmyk(red(colour), green(colour), blue(colour), &c, &m, &y, &k);
    const int32_t back = iconvcmykrgb_impl(c, m, y, k);
    EXPECT_NEAR(red(back), red(colour), 2) << ink[0] << "," << ink[1] << "," << ink[2] << "," << ink[3];
    EXPECT_NEAR(green(back), green(colour), 2) << ink[0] << "," << ink[1] << "," << ink[2] << "," << ink[3];
    EXPECT_NEAR(blue(back), blue(colour), 2) << ink[0] << "," << ink[1] << "," << ink[2] << "," << ink[3];
  }
}

TEST(Colours, CubeAndPens) {
  EXPECT_EQ(colorcuberef(124), 16777215);
  EXPECT_EQ(colorcuberef(0), 0);
  // The cube has 5 x 5 x 5 = 125 entries; 62 = 2 x 25 + 2 x 5 + 2 is its middle, and indexes
  // outside 0 to 124 give 0.
  EXPECT_EQ(colorcuberef(62), 128 + 256 * 128 + 65536 * 128);
  EXPECT_EQ(colorcuberef(125), 0);
  EXPECT_EQ(colorcuberef(-1), 0);
  EXPECT_EQ(iGetPenColorref_impl(8), 127 + 256 * 127 + 65536 * 127);
  EXPECT_EQ(iGetPenColorref_impl(0), 16777215);
  EXPECT_EQ(iGetPenColorref_impl(1), 0);
  EXPECT_EQ(iGetPenColorref1_impl(31), 0);
  EXPECT_EQ(iGetPenColorref1_impl(-9), 0);
  EXPECT_EQ(pencolourcode(12), 64);
  // Each byte is scaled on its own: 0x80, 0x40 and 0x20 become 0x40, 0x20 and 0x10.
  EXPECT_EQ(idarkenColor_impl(0x804020, 0.5f), 0x402010);
  // Blue alone at 200 counts as a dark background, so pen 1 turns to cube entry 124, white. With
  // all three at 200 the background is light and the pen is black again.
  isetbackcolor_impl(200 * 65536);
  EXPECT_EQ(pencolourcode(1), 124);
  isetbackcolor_impl(200 + 200 * 256 + 200 * 65536);
  EXPECT_EQ(pencolourcode(1), 0);
  initpencolours();
}

}  // namespace
