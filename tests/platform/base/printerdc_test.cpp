// The raster page printer: page size from millimetres and resolution, the
// job brackets, and bitmaps stretched onto the page.
#include "platform/base/printerdc.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qb;

namespace {

TEST(RasterPrinterDC, PageSizeFollowsMillimetresAndResolution) {
  RasterPrinterDC dc(210.0f, 297.0f, 100, 50);
  EXPECT_EQ(dc.width(), 827);   // 210 / 25.4 x 100, rounded
  EXPECT_EQ(dc.height(), 585);  // 297 / 25.4 x 50
  EXPECT_FLOAT_EQ(dc.pagewidthmm(), 210.0f);
  EXPECT_TRUE(dc.rastercapable());
  EXPECT_EQ(dibrowbytes(10, 1), 4);
  EXPECT_EQ(dibrowbytes(5, 24), 16);
}

TEST(RasterPrinterDC, PagesAreKeptWhenTheyEnd) {
  RasterPrinterDC dc(20.0f, 20.0f, 254, 254);
  EXPECT_FALSE(dc.startpage());  // no document yet
  ASSERT_TRUE(dc.startdoc("Job", "out.prn"));
  EXPECT_FALSE(dc.startdoc("Again", ""));
  ASSERT_TRUE(dc.startpage());
  dc.setpixel(3, 4, rgbcolor(255, 0, 0));
  ASSERT_TRUE(dc.endpage());
  ASSERT_TRUE(dc.enddoc());
  ASSERT_EQ(dc.pages().size(), 1u);
  EXPECT_EQ(dc.pages()[0]->get(3, 4), rgbcolor(255, 0, 0));
  EXPECT_EQ(dc.output(), "out.prn");
  RasterPrinterDC failing(20.0f, 20.0f, 100, 100);
  failing.setfault(RasterPrinterDC::fault::startdoc);
  EXPECT_FALSE(failing.startdoc("Job", ""));
}

TEST(RasterPrinterDC, StretchedBitmapsCoverTheirRectangle) {
  RasterPrinterDC dc(50.0f, 50.0f, 254, 254);
  dibinfo info;
  info.width = 2;
  info.height = -2;  // top row first
  info.bitcount = 24;
  // Blue, green, red pixels: top-left red, top-right green, bottom row blue.
  const std::vector<uint8_t> bits = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
  ASSERT_TRUE(dc.stretchdib(10, 10, 20, 20, 0, 0, 2, 2, info, bits.data(), kBlitSrcCopy));
  EXPECT_EQ(dc.getpixel(10, 10), rgbcolor(255, 0, 0));
  EXPECT_EQ(dc.getpixel(29, 10), rgbcolor(0, 255, 0));
  EXPECT_EQ(dc.getpixel(15, 29), rgbcolor(0, 0, 255));
  EXPECT_EQ(dc.getpixel(30, 30), rgbcolor(255, 255, 255));
  // A source rectangle beyond the bitmap is refused.
  EXPECT_FALSE(dc.stretchdib(0, 0, 4, 4, 1, 0, 2, 2, info, bits.data(), kBlitSrcCopy));
}

TEST(RasterPrinterDC, ShrinkingMonochromeKeepsBlackPixels) {
  RasterPrinterDC dc(10.0f, 10.0f, 254, 254);
  dibinfo info;
  info.width = 8;
  info.height = -8;
  info.bitcount = 1;
  info.colours = {rgbcolor(255, 255, 255), rgbcolor(0, 0, 0)};
  std::vector<uint8_t> bits(8 * 4, 0);
  bits[3 * 4] = 0x10;  // one black pixel in eight rows
  dc.setstretchmode(stretchmode::blackonwhite);
  ASSERT_TRUE(dc.stretchdib(0, 0, 1, 1, 0, 0, 8, 8, info, bits.data(), kBlitSrcCopy));
  EXPECT_EQ(dc.getpixel(0, 0), rgbcolor(0, 0, 0));
  dc.setstretchmode(stretchmode::coloroncolor);
  ASSERT_TRUE(dc.stretchdib(1, 0, 1, 1, 0, 0, 8, 8, info, bits.data(), kBlitSrcCopy));
  EXPECT_EQ(dc.getpixel(1, 0), rgbcolor(255, 255, 255));
}

}  // namespace
