#include "platform/base/rasterdc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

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

TEST(RasterDC, ContextsOnOneSurfaceShareItsPixelsCopiesDoNot) {
  auto surface = std::make_shared<rastersurface>(10, 10, pixelformat::xrgb32, kWhite);
  RasterDC a(surface), b(surface);
  a.setpixel(2, 3, rgbcolor(1, 2, 3));
  EXPECT_EQ(b.getpixel(2, 3), rgbcolor(1, 2, 3));
  // Each keeps its own drawing state.
  b.setrop(dcrop::exclusiveor);
  EXPECT_EQ(a.rop(), dcrop::copy);
  RasterDC snapshot = a;
  a.setpixel(2, 3, 0);
  EXPECT_EQ(snapshot.getpixel(2, 3), rgbcolor(1, 2, 3));
  // 32-bit pixels are 0xFFRRGGBB words.
  uint32_t word;
  std::memcpy(&word, surface->bits() + (3 * 10 + 2) * 4, 4);
  EXPECT_EQ(word, 0xFF000000u);
  dcrect box;
  EXPECT_EQ(a.getclipbox(&box), kRegionSimple);
  EXPECT_EQ(box.right, 10);
  dcrect none{4, 4, 4, 9};
  a.setcliprect(&none);
  EXPECT_EQ(a.getclipbox(&box), kRegionNull);
}

TEST(RasterDC, DrawingModesCombinePenAndPixel) {
  struct Case {
    int mode;
    colorref expected;  // pen 0x0F0F0F over pixel 0x00FF33
  } cases[] = {{kModeCopyPen, 0x0F0F0F}, {kModeXorPen, 0x0FF03C}, {kModeMaskPen, 0x000F03},
               {kModeMergePen, 0x0FFF3F}, {kModeNotXorPen, 0xF00FC3}, {kModeNot, 0xFF00CC},
               {kModeNop, 0x00FF33},     {kModeBlack, 0},            {kModeWhite, 0xFFFFFF}};
  for (const Case& c : cases) {
    RasterDC dc(4, 4, 0x00FF33);
    EXPECT_EQ(modeofrop(ropofmode(c.mode)), c.mode);
    dc.setrop(ropofmode(c.mode));
    dc.selectpen(penof(0x0F0F0F, 1, kPenSolid));
    dc.moveto(0, 1);
    dc.lineto(3, 1);
    EXPECT_EQ(dc.getpixel(1, 1), c.expected) << c.mode;
    EXPECT_EQ(dc.getpixel(1, 2), 0x00FF33u);
  }
}

TEST(RasterDC, BlitsCombineSourceDestinationAndBrush) {
  RasterDC src(4, 4, 0x0000FF);
  struct Case {
    uint32_t rop;
    colorref expected;  // source 0x0000FF onto 0x00FF0F, brush 0x123456
  } cases[] = {{kBlitSrcCopy, 0x0000FF},  {kBlitSrcInvert, 0x00FFF0}, {kBlitSrcAnd, 0x00000F},
               {kBlitSrcPaint, 0x00FFFF}, {kBlitSrcErase, 0x0000F0},  {kBlitNotSrcCopy, 0xFFFF00},
               {kBlitDstInvert, 0xFF00F0}, {kBlitPatCopy, 0x123456},  {kBlitPatInvert, 0x12CB59},
               {kBlitBlackness, 0},       {kBlitWhiteness, 0xFFFFFF}};
  for (const Case& c : cases) {
    RasterDC dst(6, 6, 0x00FF0F);
    dcbrush b;
    b.color = 0x123456;
    dst.selectbrush(b);
    EXPECT_TRUE(dst.bitblt(1, 1, 2, 2, &src, 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(dst.getpixel(2, 2), c.expected) << std::hex << c.rop;
    EXPECT_EQ(dst.getpixel(3, 3), 0x00FF0Fu) << std::hex << c.rop;
  }
  RasterDC dst(6, 6);
  EXPECT_FALSE(dst.bitblt(0, 0, 2, 2, &src, 0, 0, 0x12345678));
  EXPECT_FALSE(dst.bitblt(0, 0, 2, 2, nullptr, 0, 0, kBlitSrcCopy));
  // Within one surface, overlapping rectangles copy as if through a scratch copy.
  RasterDC row(5, 1);
  for (int x = 0; x < 5; ++x) row.setpixel(x, 0, (colorref)x);
  row.bitblt(1, 0, 4, 1, &row, 0, 0, kBlitSrcCopy);
  for (int x = 1; x < 5; ++x) EXPECT_EQ(row.getpixel(x, 0), (colorref)(x - 1));
}

// Copies between surfaces go by rows: only the part that lies inside both
// the source and the clip changes, in either pixel layout.
TEST(RasterDC, CopiesFromAnotherSurfaceKeepToTheSourceAndTheClip) {
  for (pixelformat f : {pixelformat::rgb24, pixelformat::xrgb32}) {
    RasterDC src(4, 3, 0, f);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) src.setpixel(x, y, rgbcolor(10 * x, 20 * y, 7));
    RasterDC dst(8, 8, 0x00FF0F, f);
    const dcrect clip{0, 0, 7, 8};
    dst.setcliprect(&clip);
    // Source columns from -1 to 5 and rows from 1 to 4: only 0..3 and 1..2 exist.
    ASSERT_TRUE(dst.bitblt(2, 2, 7, 4, &src, -1, 1, kBlitSrcCopy));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int sx = x - 2 - 1, sy = y - 2 + 1;
        const bool copied = x >= 2 && x < 7 && y >= 2 && y < 6 && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        EXPECT_EQ(dst.getpixel(x, y), copied ? rgbcolor(10 * sx, 20 * sy, 7) : 0x00FF0Fu) << x << "," << y;
      }
    if (f == pixelformat::xrgb32) {
      EXPECT_EQ(dst.surface()->bits()[(3 * 8 + 3) * 4 + 3], 0xFF) << "opaque";
    }
  }
  // A solid fill under a drawing mode combines with every pixel once.
  RasterDC dc(6, 6, 0x00F0F0);
  dc.setrop(dcrop::exclusiveor);
  dc.fillrect({1, 1, 5, 5}, 0x00FFFF);
  EXPECT_EQ(dc.getpixel(2, 2), 0x000F0Fu);
  EXPECT_EQ(dc.getpixel(0, 0), 0x00F0F0u);
  dc.fillrect({1, 1, 5, 5}, 0x00FFFF);
  EXPECT_EQ(dc.getpixel(2, 2), 0x00F0F0u);
}

// Copies between surfaces give, byte for byte, the source's pixels made
// opaque wherever the rectangle, the clip and the source overlap, and leave
// every other byte alone: whole rows, short rows, rows cut at either edge of
// the source or the target, in both layouts, from sources whose alpha bytes
// were written past the context.
TEST(RasterDC, CopiesBetweenSurfacesMatchTheSourceByteForByte) {
  struct blit {
    int x, y, w, h, sx, sy;
    dcrect clip;
  };
  const dcrect whole{0, 0, 40, 12};
  const blit cases[] = {
      {0, 0, 40, 12, 0, 0, whole},     // the whole picture
      {0, 0, 37, 12, 0, 0, whole},     // the source is narrower than the target
      {3, 2, 9, 4, 1, 1, whole},       // eight pixels and one more
      {5, 1, 7, 3, 2, 0, whole},       // fewer than eight
      {-6, -3, 30, 9, 0, 0, whole},    // cut at the target's left and top
      {25, 8, 30, 9, 0, 0, whole},     // cut at its right and bottom
      {2, 1, 50, 20, -4, -2, whole},   // starts before the source, runs past its end
      {0, 0, 40, 12, 20, 5, whole},    // runs past the source's right and bottom
      {0, 0, 40, 12, 0, 0, {7, 3, 33, 10}},
      {1, 1, 38, 10, 3, 2, {0, 0, 17, 6}},
  };
  for (pixelformat f : {pixelformat::rgb24, pixelformat::xrgb32}) {
    const int bpp = f == pixelformat::xrgb32 ? 4 : 3;
    RasterDC src(37, 11, 0, f);
    for (size_t i = 0; i < src.surface()->bytes().size(); ++i) src.surface()->bits()[i] = (uint8_t)(i * 37 + 11);
    for (const blit& c : cases) {
      RasterDC dst(40, 12, 0, f);
      for (size_t i = 0; i < dst.surface()->bytes().size(); ++i) dst.surface()->bits()[i] = (uint8_t)(i * 13 + 5);
      std::vector<uint8_t> want = dst.surface()->bytes();
      const dcrect clip = c.clip;
      dst.setcliprect(&clip);
      ASSERT_TRUE(dst.bitblt(c.x, c.y, c.w, c.h, &src, c.sx, c.sy, kBlitSrcCopy));
      for (int y = std::max({0, c.y, clip.top}); y < std::min({12, c.y + c.h, clip.bottom}); ++y)
        for (int x = std::max({0, c.x, clip.left}); x < std::min({40, c.x + c.w, clip.right}); ++x) {
          const int px = x - c.x + c.sx, py = y - c.y + c.sy;
          if (px < 0 || py < 0 || px >= 37 || py >= 11) continue;
          uint8_t* to = &want[((size_t)y * 40 + x) * bpp];
          std::memcpy(to, src.surface()->bits() + ((size_t)py * 37 + px) * bpp, bpp);
          if (bpp == 4) {
            uint32_t word;
            std::memcpy(&word, to, 4);
            word |= 0xFF000000u;
            std::memcpy(to, &word, 4);
          }
        }
      EXPECT_EQ(dst.surface()->bytes(), want)
          << "layout " << bpp << ", blit at " << c.x << "," << c.y << " of " << c.w << "x" << c.h << " from " << c.sx
          << "," << c.sy;
    }
  }
}

TEST(RasterDC, PathsFillByTheirFillMode) {
  dcbrush b;
  b.color = 0;
  // Two loops round one square: alternate leaves it empty, winding fills it.
  for (dcfillmode mode : {dcfillmode::alternate, dcfillmode::winding}) {
    RasterDC dc(12, 12);
    dc.selectbrush(b);
    dc.setfillmode(mode);
    dc.beginpath();
    for (int loop = 0; loop < 2; ++loop) {
      dc.moveto(2, 2);
      dc.lineto(10, 2);
      dc.lineto(10, 10);
      dc.lineto(2, 10);
      dc.closefigure();
    }
    dc.endpath();
    RasterDC blank(12, 12);
    EXPECT_EQ(changedpixels(dc, blank), 0) << "nothing drawn inside the path";
    dc.fillpath();
    EXPECT_EQ(changedpixels(dc, blank), mode == dcfillmode::winding ? 64 : 0);
  }
}

TEST(RasterDC, CurvesRunsAndAnglesKeepTheCurrentPosition) {
  RasterDC dc(40, 40), blank(40, 40);
  dc.moveto(5, 30);
  dc.anglearc(20, 20, 10, 0.0f, 90.0f);
  EXPECT_EQ(dc.currentposition().x, 20);
  EXPECT_EQ(dc.currentposition().y, 10);
  EXPECT_EQ(dc.getpixel(5, 30), 0u);   // the lead-in line starts at the old position
  EXPECT_EQ(dc.getpixel(30, 20), 0u);  // the arc starts at angle 0
  // A run of line-to points draws as one polyline.
  RasterDC run(40, 40), poly(40, 40);
  dcpoint pts[4] = {{2, 2}, {30, 2}, {30, 30}, {2, 30}};
  uint8_t kinds[4] = {kPointMoveTo, kPointLineTo, kPointLineTo, kPointLineTo | kPointCloseFigure};
  run.setrop(dcrop::exclusiveor);
  run.polydraw(pts, kinds, 4);
  poly.setrop(dcrop::exclusiveor);
  poly.polygon(pts, 4, dcfillmode::alternate);
  EXPECT_EQ(changedpixels(run, poly), 0);
  // A Bezier reaches its end point and leaves it as the current position.
  RasterDC curve(40, 40);
  curve.moveto(2, 20);
  dcpoint ctrl[3] = {{10, 2}, {30, 38}, {38, 20}};
  curve.polybezierto(ctrl, 3);
  EXPECT_EQ(curve.currentposition().x, 38);
  EXPECT_EQ(curve.getpixel(2, 20), 0u);
  EXPECT_GT(changedpixels(curve, blank), 36);
}

// A segment that runs far off the surface draws the same pixels (and dash
// phase) on the visible part as on a surface holding all of it, without
// walking every step: one across 2e9 pixels must finish at once.
TEST(RasterLines, FarSegmentsDrawWhatAWholeSurfaceDraws) {
  unsigned seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<unsigned>(n));
  };
  for (int dashed = 0; dashed < 2; ++dashed) {
    dcpen pen;
    pen.color = rgbcolor(0, 0, 0);
    if (dashed) {
      pen.style = kPenDash;
      pen.dashes = {5, 3, 1, 3};
    }
    for (int trial = 0; trial < 200; ++trial) {
      RasterDC whole(400, 400), part(40, 30);
      whole.selectpen(pen);
      part.selectpen(pen);
      const int32_t x0 = next(400), y0 = next(400), x1 = next(400), y1 = next(400);
      whole.moveto(x0, y0);
      whole.lineto(x1, y1);
      part.moveto(x0 - 180, y0 - 185);
      part.lineto(x1 - 180, y1 - 185);
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
          ASSERT_EQ(part.getpixel(x, y), whole.getpixel(x + 180, y + 185))
              << dashed << " (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") at " << x << "," << y;
    }
  }
  RasterDC small(50, 50);
  small.moveto(-1000000000, 25);
  small.lineto(1000000000, 26);
  small.moveto(-1000000000, -999999975);
  small.lineto(1000000000, 1000000025);
  // y = 26 from x = 0 on; y = x + 25 along the diagonal.
  EXPECT_EQ(small.getpixel(10, 26), rgbcolor(0, 0, 0));
  EXPECT_EQ(small.getpixel(10, 35), rgbcolor(0, 0, 0));
  EXPECT_EQ(small.getpixel(10, 25), rgbcolor(255, 255, 255));
}

// Whole-surface and rectangle fills of every width, in both layouts: each
// pixel inside takes the colour, none outside changes, 32-bit pixels stay
// opaque.
TEST(RasterDC, FillsOfEveryWidthTouchOnlyTheirPixels) {
  for (pixelformat f : {pixelformat::rgb24, pixelformat::xrgb32}) {
    for (int width : {1, 2, 3, 5, 8, 13}) {
      RasterDC dc(width, 3, rgbcolor(1, 2, 3), f);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(dc.getpixel(x, y), rgbcolor(1, 2, 3)) << width;
      for (int left = 0; left < width; ++left) {
        dc.clear(kWhite);
        dc.fillrect({left, 1, width, 2}, rgbcolor(200, 100, 50));
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < width; ++x) {
            const bool inside = y == 1 && x >= left;
            EXPECT_EQ(dc.getpixel(x, y), inside ? rgbcolor(200, 100, 50) : kWhite) << width << " " << left << " " << x;
          }
      }
      if (f == pixelformat::xrgb32) {
        for (int x = 0; x < width; ++x) EXPECT_EQ(dc.surface()->bits()[(width + x) * 4 + 3], 0xFF) << "opaque";
      }
    }
  }
}

// A copied polyline is the union of its segments, each drawn
// once: the same pixels as segments drawn one by one.
TEST(RasterDC, CopiedPolylinesDrawWhatTheirSegmentsDraw) {
  const dcpoint zig[5] = {{1, 1}, {30, 10}, {2, 20}, {35, 35}, {1, 1}};
  RasterDC whole(40, 40), parts(40, 40);
  whole.selectpen(penof(rgbcolor(200, 0, 0), 1, kPenSolid));
  parts.selectpen(penof(rgbcolor(200, 0, 0), 1, kPenSolid));
  whole.polyline(zig, 5);
  parts.moveto(zig[0].x, zig[0].y);
  for (int i = 1; i < 5; ++i) parts.lineto(zig[i].x, zig[i].y);
  EXPECT_EQ(changedpixels(whole, parts), 0);
  EXPECT_GT(changedpixels(whole, RasterDC(40, 40)), 100);
}

TEST(RasterDC, RowBlitsDrawWhatTheirPixelsDrawInsideTheClip) {
  // A row that starts left of the clip and runs past it, in both surface
  // formats, copied and combined: the same pixels and the same touched
  // box as the row set pixel by pixel.
  std::vector<uint8_t> bgr;
  for (int i = 0; i < 12; ++i) bgr.insert(bgr.end(), {uint8_t(10 * i), uint8_t(200 - i), uint8_t(7 * i + 1)});
  const dcrect clip{2, 1, 7, 3};
  for (pixelformat format : {pixelformat::rgb24, pixelformat::xrgb32})
    for (dcrop rop : {dcrop::copy, dcrop::exclusiveor})
      for (int y : {0, 1, 2}) {
        RasterDC row(9, 4, rgbcolor(90, 60, 30), format), pixels(9, 4, rgbcolor(90, 60, 30), format);
        for (RasterDC* dc : {&row, &pixels}) {
          dc->setcliprect(&clip);
          dc->setrop(rop);
          dc->resettouched();
        }
        row.blitbgrrow(-3, y, bgr.data(), 12);
        for (int i = 0; i < 12; ++i) pixels.setpixel(-3 + i, y, rgbcolor(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]));
        EXPECT_EQ(changedpixels(row, pixels), 0) << static_cast<int>(format) << " " << static_cast<int>(rop) << " " << y;
        dcrect a{}, b{};
        ASSERT_EQ(row.touched(&a), pixels.touched(&b));
        EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom);
        if (y > 0) {
          EXPECT_NE(row.getpixel(2, y), rgbcolor(90, 60, 30));
          EXPECT_EQ(row.getpixel(7, y), rgbcolor(90, 60, 30));
        }
      }
}

TEST(RasterDC, FourByteRowsDrawWhatTheirBgrRowsDraw) {
  // A block of 5 rows of 12 pixels that overhangs the clip on every side,
  // read top down and bottom up (a negative stride): the same bytes and
  // the same touched box as its rows blitted one by one as blue, green,
  // red, the unused fourth byte nowhere.
  constexpr int kWide = 12, kRows = 5;
  std::vector<uint8_t> rgbx;
  for (int i = 0; i < kWide * kRows; ++i)
    rgbx.insert(rgbx.end(), {uint8_t(3 * i), uint8_t(250 - i), uint8_t(7 * i + 1), uint8_t(i % 2 ? 0 : 0x5A)});
  const dcrect clip{2, 1, 7, 3};
  for (pixelformat format : {pixelformat::rgb24, pixelformat::xrgb32})
    for (dcrop rop : {dcrop::copy, dcrop::exclusiveor})
      for (bool bottomup : {false, true})
        for (int y : {-2, 0, 2, 3}) {
          RasterDC block(9, 4, rgbcolor(90, 60, 30), format), rows(9, 4, rgbcolor(90, 60, 30), format);
          for (RasterDC* dc : {&block, &rows}) {
            dc->setcliprect(&clip);
            dc->setrop(rop);
            dc->resettouched();
          }
          const ptrdiff_t stride = bottomup ? -4 * kWide : 4 * kWide;
          const uint8_t* first = rgbx.data() + (bottomup ? 4 * kWide * (kRows - 1) : 0);
          block.blitrgbxrows(-3, y, first, kWide, kRows, stride);
          for (int r = 0; r < kRows; ++r) {
            std::vector<uint8_t> bgr;
            const uint8_t* p = first + r * stride;
            for (int i = 0; i < kWide; ++i) bgr.insert(bgr.end(), {p[4 * i + 2], p[4 * i + 1], p[4 * i]});
            rows.blitbgrrow(-3, y + r, bgr.data(), kWide);
          }
          const std::string where = std::to_string(static_cast<int>(format)) + " " +
                                    std::to_string(static_cast<int>(rop)) + " " + std::to_string(bottomup) + " " +
                                    std::to_string(y);
          EXPECT_EQ(block.pixels(), rows.pixels()) << where;
          dcrect a{}, b{};
          ASSERT_EQ(block.touched(&a), rows.touched(&b)) << where;
          EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom) << where;
        }
  // Rows that miss the clip draw and touch nothing.
  RasterDC dc(9, 4, rgbcolor(90, 60, 30), pixelformat::xrgb32);
  const dcrect low{0, 3, 9, 4};
  dc.setcliprect(&low);
  dc.resettouched();
  dc.blitrgbxrows(0, 0, rgbx.data(), kWide, 3, 4 * kWide);
  dcrect none{};
  EXPECT_FALSE(dc.touched(&none));
  EXPECT_EQ(dc.getpixel(0, 3), rgbcolor(90, 60, 30));
}
