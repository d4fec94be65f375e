#include "platform/base/rasterdc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace qb;

namespace {

const colorref kWhite = rgbcolor(255, 255, 255);

int changedpixels(const RasterDC& a, const RasterDC& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.getpixel(x, y) != b.getpixel(x, y);
  return n;
}

dcpen penof(colorref c, int width, uint32_t style) {
  dcpen p;
  p.color = c;
  p.width = width;
  p.style = style;
  return p;
}

}  // namespace

TEST(RasterDC, LinesLeaveOutTheirLastPixel) {
  RasterDC dc(20, 20);
  RasterDC blank(20, 20);
  dc.selectpen(penof(0, 1, kPenSolid));
  dc.moveto(2, 5);
  dc.lineto(7, 5);
  EXPECT_EQ(changedpixels(dc, blank), 5);
  EXPECT_EQ(dc.getpixel(2, 5), 0u);
  EXPECT_EQ(dc.getpixel(6, 5), 0u);
  EXPECT_EQ(dc.getpixel(7, 5), kWhite);
  // A polyline draws each joint once and not its end.
  RasterDC p(20, 20);
  dcpoint pts[3] = {{1, 1}, {1, 6}, {6, 6}};
  p.polyline(pts, 3);
  EXPECT_EQ(changedpixels(p, blank), 10);
  EXPECT_EQ(p.getpixel(6, 6), kWhite);
  // A zero-length line draws nothing.
  RasterDC z(20, 20);
  z.moveto(3, 3);
  z.lineto(3, 3);
  EXPECT_EQ(changedpixels(z, blank), 0);
}

TEST(RasterDC, FillsLeaveOutRightAndBottomEdges) {
  RasterDC dc(16, 16);
  dc.fillrect({8, 8, 12, 12}, rgbcolor(64, 64, 64));
  for (int y = 6; y < 14; ++y)
    for (int x = 6; x < 14; ++x) {
      bool inside = x >= 8 && x < 12 && y >= 8 && y < 12;
      EXPECT_EQ(dc.getpixel(x, y), inside ? rgbcolor(64, 64, 64) : kWhite) << x << "," << y;
    }
  // The same square as a polygon without a pen covers the same pixels.
  RasterDC poly(16, 16);
  dcbrush b;
  b.color = rgbcolor(64, 64, 64);
  poly.selectbrush(b);
  dcpoint sq[4] = {{8, 8}, {12, 8}, {12, 12}, {8, 12}};
  poly.fillpolygon(sq, 4, dcfillmode::alternate);
  EXPECT_EQ(changedpixels(dc, poly), 0);
}

TEST(RasterDC, ExclusiveOrTwiceRestoresThePicture) {
  RasterDC dc(40, 40);
  dc.fillrect({5, 5, 30, 20}, rgbcolor(10, 200, 30));
  RasterDC before = dc;
  dc.setrop(dcrop::exclusiveor);
  for (int pass = 0; pass < 2; ++pass) {
    dc.selectpen(penof(rgbcolor(255, 255, 255), 1, kPenSolid));
    dcpoint zig[5] = {{1, 1}, {30, 10}, {2, 20}, {35, 35}, {1, 1}};
    dc.polyline(zig, 5);
    dc.selectpen(penof(rgbcolor(0, 255, 0), 7, kPenGeometric | kPenCapRound | kPenJoinRound));
    dc.polyline(zig, 4);
    dcbrush br;
    br.color = rgbcolor(255, 0, 255);
    dc.selectbrush(br);
    dcpoint star[5] = {{20, 2}, {26, 38}, {3, 12}, {37, 12}, {14, 38}};
    dc.polygon(star, 5, dcfillmode::winding);
    dc.ellipse(3, 3, 25, 17);
    if (pass == 0) {
      EXPECT_GT(changedpixels(dc, before), 100);
    }
  }
  EXPECT_EQ(changedpixels(dc, before), 0);
}

TEST(RasterDC, CosmeticPensStayThinGeometricPensTakeTheirWidth) {
  RasterDC blank(30, 30);
  RasterDC thin(30, 30), wide(30, 30);
  thin.selectpen(penof(0, 5, kPenSolid));  // cosmetic: width ignored
  thin.moveto(5, 15);
  thin.lineto(25, 15);
  EXPECT_EQ(changedpixels(thin, blank), 20);
  wide.selectpen(penof(0, 5, kPenGeometric | kPenCapFlat));
  wide.moveto(5, 15);
  wide.lineto(25, 15);
  EXPECT_EQ(changedpixels(wide, blank), 100);
  EXPECT_EQ(wide.getpixel(10, 13), 0u);
  EXPECT_EQ(wide.getpixel(10, 17), 0u);
  EXPECT_EQ(wide.getpixel(10, 18), kWhite);
}

TEST(RasterDC, ClippingPaletteRowsAndPpm) {
  RasterDC dc(8, 4);
  dcrect clip{0, 0, 4, 4};
  dc.setcliprect(&clip);
  dc.fillrect({0, 0, 8, 4}, 0);
  EXPECT_EQ(dc.getpixel(3, 0), 0u);
  EXPECT_EQ(dc.getpixel(4, 0), kWhite);
  dc.setcliprect(nullptr);
  dc.selectpalette({rgbcolor(1, 2, 3), rgbcolor(9, 8, 7)});
  dc.setpixel(5, 1, paletteref(1));
  EXPECT_EQ(dc.getpixel(5, 1), rgbcolor(9, 8, 7));
  const uint8_t bgr[6] = {3, 2, 1, 30, 20, 10};
  dc.blitbgrrow(6, 2, bgr, 2);
  EXPECT_EQ(dc.getpixel(6, 2), rgbcolor(1, 2, 3));
  EXPECT_EQ(dc.getpixel(7, 2), rgbcolor(10, 20, 30));

  std::string path = ::testing::TempDir() + "/rasterdc_" + std::to_string(getpid()) + ".ppm";
  ASSERT_TRUE(dc.writeppm(path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  ASSERT_EQ(bytes.size(), std::string("P6\n8 4\n255\n").size() + 8 * 4 * 3);
  EXPECT_EQ(bytes.substr(0, 11), "P6\n8 4\n255\n");
  EXPECT_FALSE(dc.writeppm("/nonexistent-folder/x.ppm"));
}
