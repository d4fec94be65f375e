// Images in EPSF plots: sampling, pieces, clipping and the hexadecimal rows.
#include "plot/epsimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "plot/itemdraw.h"
#include "plot/vecout.h"
#include "plotfixture.h"

namespace {

// An image of w x h pixels (format: bits | kind << 8) placed axis-aligned
// from (x, y) at its resolution, or on the corners given.
zimageitem* picture(int32_t w, int32_t h, int format, int32_t dpi, float x = 10, float y = 10) {
  // The result is null if the image cannot be made. Otherwise the caller owns the item and hands
  // it to drop().
  zimageitem* im = newimage(w, h, format, dpi, 0);
  if (im == nullptr) return nullptr;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      std::vector<uint8_t> row(imagerowbytes(w, im->bits), 0);
      // The bytes step by 17 and wrap at 256, and each row starts one step later. Row 0 begins 00
      // 11 22 in hexadecimal and row 1 begins 11 22 33, so neighbouring pixels and rows can be
      // told apart.
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(17 * (i + r));
      putimagerow(im, r, row.data(), static_cast<int32_t>(row.size()));
    }
  // The size is in millimetres: 40 pixels at 150 dpi give 40 * 25.4 / 150, about 6.77.
  setimagesize(im, w * 25.4f / dpi, h * 25.4f / dpi);
  im->trans.tx = x;
  im->trans.ty = y;
  return im;
}

// The delete call takes the address of a base class pointer, so a local copy is passed. The
// caller's own pointer is not cleared and must not be used afterwards.
void drop(zimageitem* im) {
  zitem* i = im;
  ideleteitem_impl(&i);
}

class EpsImageTest : public PlotTest {
 protected:
  // No output file is named here. The flag is set by hand and what epsimage() writes gathers in
  // gvecout.bytes, where the tests read it.
  void SetUp() override {
    PlotTest::SetUp();
    gvecout.bytes.clear();
    gvecout.open = true;
    resetoutputstate(0, 'E', 0);
    gvecout.open = true;
  }
  void TearDown() override {
    gvecout.bytes.clear();
    gvecout.open = false;
    PlotTest::TearDown();
  }
  // The buffer is split afresh on each call, so the result shows what has been written since the
  // last clear. A last line without a newline is returned too.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(gvecout.bytes);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The whole line has to match, so counting "clip" does not pick up a longer line that merely
  // contains the word.
  int count(const char* what) const {
    int n = 0;
    for (const std::string& l : lines()) n += l == what;
    return n;
  }
  const zsize_tag page{-1000, 1000, -1000, 1000};
};

TEST_F(EpsImageTest, OneBitImagesAreSampledFinerThanOthers) {
  // At 300 dpi, grey pixels sampled at 150 dpi give a step of 300 / 150 = 2. For one bit the
  // quotient is 300 / 600 = 0.5, and the step does not go below 1.
  zimageitem* mono = picture(100, 100, 1, 300);
  zimageitem* grey = picture(100, 100, 8, 300);
  zimagesampling a, b;
  ASSERT_TRUE(imagesampling(mono, false, &a));
  ASSERT_TRUE(imagesampling(grey, false, &b));
  EXPECT_EQ(a.resolution, 600);
  EXPECT_EQ(b.resolution, 150);
  EXPECT_EQ(a.step, 1) << "300 dpi pixels are coarser than 600 dpi dots";
  EXPECT_EQ(b.step, 2);
  drop(mono);
  drop(grey);
  // An image smaller than a dot covers one; its step is 1 when its pixels are
  // coarser than the dots, and it is written whole.
  zimageitem* tiny = picture(1, 1, 8, 2000);
  // One pixel at 2000 dpi is 0.0127 mm wide and a dot at 150 dpi is 0.169 mm, so the image
  // measures about 0.075 dots, which is raised to 1.
  ASSERT_TRUE(imagesampling(tiny, false, &b));
  EXPECT_EQ(b.dots, 1.0);
  EXPECT_EQ(b.step, 1);
  drop(tiny);
}

TEST_F(EpsImageTest, AnAxisAlignedImageIsOnePieceAndRowsAreHexLines) {
  // The shift binds tighter than the bar, so the format is 24 bits with kind 4 in the next byte.
  // At 150 dpi the pixels match the sampling, so all 14 by 4 are written.
  zimageitem* im = picture(14, 4, 24 | 4 << 8, 150);
  ASSERT_NE(im, nullptr);
  epsimage(page, nullptr, im);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(count("colorimage"), 1) << gvecout.bytes;
  size_t at = 0;
  while (at < l.size() && l[at].rfind("/picstr", 0) != 0) ++at;
  ASSERT_LT(at + 1, l.size());
  // The string holds one row: 14 pixels of 3 bytes are 42.
  EXPECT_EQ(l[at], "/picstr 42 string def");
  EXPECT_EQ(l[at + 1], "gsave");
  EXPECT_EQ(l[at + 3], "14 4 8");
  // In the colorimage operands, false means that one source delivers all the components, and 3 is
  // their number.
  EXPECT_EQ(l[at + 5], "{currentfile picstr readhexstring pop} false 3");
  // Each row of 14 RGB pixels: a line of 78 hex digits and one of 6.
  int full = 0, rest = 0;
  for (const std::string& s : l) {
    // A row of 42 bytes is 84 digits, split as 78 + 6. Each row starts a new line, so the 4 rows
    // give 4 lines of either length.
    full += s.size() == 78 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    rest += s.size() == 6 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
  }
  EXPECT_EQ(full, 4);
  EXPECT_EQ(rest, 4);
  EXPECT_EQ(count("grestore"), 1);
  for (const std::string& s : l) EXPECT_LE(s.size(), 78u);
  drop(im);
}

TEST_F(EpsImageTest, RgbPixelsAreWrittenAsAPixelReadGivesThem) {
  // The sense and brightness of the image count for colour images too.
  for (const int polarity : {0, 1}) {
    for (const float brightness : {1.0f, 0.5f}) {
      // The buffer is emptied for each combination, as a row left from an earlier one could
      // otherwise satisfy the search below.
      gvecout.bytes.clear();
      zimageitem* im = picture(3, 1, 24 | 4 << 8, 150);
      ASSERT_NE(im, nullptr);
      im->polarity = static_cast<int16_t>(polarity);
      im->brightness = brightness;
      std::string want;
      char hex[3];
      for (int32_t c = 0; c < 3; ++c) {
        uint8_t rgb[3];
        // The expected digits come from getimagepixel(), so the writer is held to the same
        // polarity and brightness as the reader without fixed values here. Three pixels make 18
        // digits, which fit on one line and can be searched for whole.
        ASSERT_TRUE(getimagepixel(im, 0, c, rgb));
        for (const uint8_t b : rgb) {
          std::snprintf(hex, sizeof hex, "%02x", b);
          want += hex;
        }
      }
      epsimage(page, nullptr, im);
      const std::vector<std::string> l = lines();
      EXPECT_NE(std::find(l.begin(), l.end(), want), l.end()) << polarity << " " << brightness << "\n" << gvecout.bytes;
      drop(im);
    }
  }
}

TEST_F(EpsImageTest, PerspectiveImagesAreCutIntoOverlappingPieces) {
  zimageitem* im = picture(200, 200, 8, 150);
  im->fourcorner = 1;
  // The corners run row by row, not round the outline. The side at y = 0 is 100 long and the one
  // at y = 60 only 40. A single PostScript image matrix can give no more than a parallelogram, so
  // this shape needs several pieces.
  im->corners[0] = {0, 0};
  im->corners[1] = {100, 0};
  im->corners[2] = {30, 60};
  im->corners[3] = {70, 60};
  zimagesampling s;
  ASSERT_TRUE(imagesampling(im, false, &s));
  epsimage(page, nullptr, im);
  EXPECT_GT(count("colorimage"), 1) << gvecout.bytes.substr(0, 400);
  // Each piece saves and restores the graphics state for itself. Unequal counts would mean that
  // the matrix or clip of one piece leaks into the next.
  EXPECT_EQ(count("colorimage"), count("grestore"));
  drop(im);
}

TEST_F(EpsImageTest, ClippingWritesNothingOutsideNoPathInsideAndAPathAcross) {
  zimageitem* im = picture(40, 40, 8, 150, 10, 10);  // about 6.8 mm a side
  auto square = [](float x0, float y0, float x1, float y1) {
    zitem* list = nullptr;
    // The fifth point repeats the first, so four edges close the loop. A radius of -1 marks an
    // edge as straight.
    const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 4; ++i) {
      zitem* l = nullptr;
      allocitem(&l, ITEM_LINE);
      asline(l)->geom.radius = -1;
      asline(l)->geom.startx = p[i][0];
      asline(l)->geom.starty = p[i][1];
      asline(l)->geom.endx = p[i + 1][0];
      asline(l)->geom.endy = p[i + 1][1];
      appenditem(&list, l);
    }
    return list;
  };
  // The limits start out reversed, so that the first corner replaces all four.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const zcoord_tag& c : im->corners) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x);
    y1 = std::max(y1, c.y);
  }
  zclipgroup g{};
  g.active = 1;
  g.path = square(x1 + 10, y1 + 10, x1 + 20, y1 + 20);
  epsimage(page, &g, im);
  EXPECT_EQ(count("colorimage"), 0) << "outside";
  idelitemlist_impl(&g.path);
  gvecout.bytes.clear();
  // The outline lies 1 mm outside the picture on every side, so it cuts nothing off and no clip
  // path is needed.
  g.path = square(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
  epsimage(page, &g, im);
  EXPECT_GE(count("colorimage"), 1);
  EXPECT_EQ(count("clip"), 0) << "inside";
  idelitemlist_impl(&g.path);
  gvecout.bytes.clear();
  // This outline ends at the middle of the picture, so its edges run through it and a clip path
  // has to be written.
  g.path = square(x0 - 1, y0 - 1, (x0 + x1) / 2, (y0 + y1) / 2);
  epsimage(page, &g, im);
  EXPECT_GE(count("clip"), 1) << "across";
  const std::string& b = gvecout.bytes;
  const size_t gs = b.find("gsave\n"), mv = b.find(" moveto\n"), cp = b.find("closepath\nclip\n");
  // A search that fails gives npos, the largest value, so the comparisons already fail if either
  // of the first two strings is missing. The last one needs its own test.
  EXPECT_TRUE(gs < mv && mv < cp && cp != std::string::npos) << b.substr(0, 300);
  idelitemlist_impl(&g.path);
  // An open clip group without an outline writes nothing.
  gvecout.bytes.clear();
  epsimage(page, &g, im);
  EXPECT_EQ(count("colorimage"), 0);
  drop(im);
}

// An outline with a hole: a piece inside the hole writes nothing, and a
// piece across the hole's edge is clipped by the outer loop and the hole
// as two loops of opposite turn, whichever way the hole was drawn.
TEST_F(EpsImageTest, AHoleInTheClipOutlineStaysAHole) {
  // The edges are added to the list that is passed in, so a second call puts a second loop into
  // the same outline.
  auto square = [](zitem** list, float x0, float y0, float x1, float y1) {
    const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 4; ++i) {
      zitem* l = nullptr;
      allocitem(&l, ITEM_LINE);
      asline(l)->geom.radius = -1;
      asline(l)->geom.startx = p[i][0];
      asline(l)->geom.starty = p[i][1];
      asline(l)->geom.endx = p[i + 1][0];
      asline(l)->geom.endy = p[i + 1][1];
      appenditem(list, l);
    }
  };
  zimageitem* im = picture(40, 40, 8, 150);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const zcoord_tag& c : im->corners) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x);
    y1 = std::max(y1, c.y);
  }
  zclipgroup g{};
  g.active = 1;
  square(&g.path, x0 - 100, y0 - 100, x1 + 100, y1 + 100);
  // The hole, turning the same way as the outer loop.
  square(&g.path, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
  epsimage(page, &g, im);
  EXPECT_EQ(count("colorimage"), 0) << "the piece lies in the hole";
  idelitemlist_impl(&g.path);
  gvecout.bytes.clear();
  square(&g.path, x0 - 100, y0 - 100, x1 + 100, y1 + 100);
  // The hole now reaches from the middle of the picture to 1 mm past its far corner. It covers a
  // quarter of the picture, so the image is drawn but must be clipped.
  square(&g.path, (x0 + x1) / 2, (y0 + y1) / 2, x1 + 1, y1 + 1);
  epsimage(page, &g, im);
  EXPECT_GE(count("colorimage"), 1);
  // The signed areas of the loops of the clip path.
  std::vector<double> areas;
  std::vector<std::pair<double, double>> loop;
  auto close = [&] {
    double a = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
      const auto& p = loop[i];
      const auto& q = loop[(i + 1) % loop.size()];
      // This is the shoelace sum, whose sign gives the direction of turn: a counter-clockwise unit
      // square comes to +1 and a clockwise one to -1. The modulo above joins the last point to the
      // first.
      a += p.first * q.second - q.first * p.second;
    }
    if (!loop.empty()) areas.push_back(a / 2);
    loop.clear();
  };
  bool inpath = false;
  for (const std::string& l : lines()) {
    double x = 0, y = 0;
    if (l == "gsave") inpath = true;
    if (!inpath) continue;
    // The last loop has no "moveto" after it to end it, so it is closed here. Reading stops at
    // this line, because the numbers of the image that follows are not points of the path.
    if (l == "clip") {
      close();
      break;
    }
    // The first "moveto" finds the loop still empty, and close() then records no area.
    if (l.find("moveto") != std::string::npos) close();
    if (std::sscanf(l.c_str(), "%lf %lf", &x, &y) == 2) loop.emplace_back(x, y);
  }
  ASSERT_EQ(areas.size(), 2u) << gvecout.bytes.substr(0, 400);
  // A product below zero means opposite signs, so the check holds whichever of the two loops is
  // written first.
  EXPECT_LT(areas[0] * areas[1], 0) << "the hole turns against the outer loop";
  drop(im);
  idelitemlist_impl(&g.path);
}

// A round hole in the clip outline is written as curves: the arc kept
// inside the piece is turned into Bezier segments by its own quarter turns,
// and the hole turns against the outer loop.
TEST_F(EpsImageTest, ARoundHoleIsClippedAsCurvesAndStaysAHole) {
  zimageitem* im = picture(40, 40, 8, 150);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const zcoord_tag& c : im->corners) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x);
    y1 = std::max(y1, c.y);
  }
  // The geometry is copied whole, in the order length, radius, start, end, centre, sweep.
  auto add = [](zitem** list, zgeomline g) {
    zitem* l = nullptr;
    allocitem(&l, ITEM_LINE);
    asline(l)->geom = g;
    appenditem(list, l);
  };
  auto square = [&](zitem** list, float a, float b, float c, float d) {
    const float p[5][2] = {{a, b}, {c, b}, {c, d}, {a, d}, {a, b}};
    for (int i = 0; i < 4; ++i) add(list, zgeomline{0, -1, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], 0, 0, 0});
  };
  // A full circle of radius 2 about the point, drawn counter-clockwise.
  auto circle = [&](zitem** list, float cx, float cy) {
    // The start and end are the same point, so the sweep of a full turn is what tells the circle
    // from an empty arc. The length is 2 * 6.2831853.
    add(list, zgeomline{12.566371f, 2, cx + 2, cy, cx + 2, cy, cx, cy, 6.2831853f});
  };
  // Half the picture's side is about 3.39 mm, more than the radius of 2, so a circle about the
  // middle fits inside. About a corner of the picture, a quarter of it lies inside.
  struct Case {
    float cx, cy;
    int curves;
    const char* what;
  } cases[] = {
      {(x0 + x1) / 2, (y0 + y1) / 2, 4, "a whole circle inside the piece is four quarter curves"},
      {x0, y0, 1, "a quarter of the circle inside the piece is one curve"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gvecout.bytes.clear();
    zclipgroup g{};
    g.active = 1;
    square(&g.path, x0 - 100, y0 - 100, x1 + 100, y1 + 100);
    circle(&g.path, k.cx, k.cy);
    epsimage(page, &g, im);
    // The outline is freed before the checks, because a failing ASSERT leaves the test at once.
    idelitemlist_impl(&g.path);
    EXPECT_EQ(count("colorimage"), 1);
    std::vector<double> areas;
    std::vector<std::pair<double, double>> loop;
    auto close = [&] {
      double a = 0;
      for (size_t i = 0; i < loop.size(); ++i) {
        const auto& p = loop[i];
        const auto& q = loop[(i + 1) % loop.size()];
        a += p.first * q.second - q.first * p.second;
      }
      if (!loop.empty()) areas.push_back(a / 2);
      loop.clear();
    };
    int curves = 0;
    bool inpath = false;
    for (const std::string& l : lines()) {
      double v[6];
      if (l == "gsave") inpath = true;
      if (!inpath) continue;
      if (l == "clip") {
        close();
        break;
      }
      if (l.find("moveto") != std::string::npos) close();
      // Curves have to be tested before the general case below, where reading two numbers would
      // also succeed on a curve and take its first control point for a point of the path.
      if (l.find("curveto") != std::string::npos) {
        ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6);
        ++curves;
        // Every curve ends on the circle.
        EXPECT_NEAR(std::hypot(v[4] / 2.8346457 - k.cx, v[5] / 2.8346457 - k.cy), 2.0, 0.01) << l;
        // Just the end point of a curve joins the loop. Four quarter curves then give an inscribed
        // square, whose area is too small but has the right sign, and the sign is all that is
        // used.
        loop.emplace_back(v[4], v[5]);
      } else if (std::sscanf(l.c_str(), "%lf %lf", &v[0], &v[1]) == 2) {
        loop.emplace_back(v[0], v[1]);
      }
    }
    EXPECT_EQ(curves, k.curves) << gvecout.bytes.substr(0, 600);
    ASSERT_EQ(areas.size(), 2u) << gvecout.bytes.substr(0, 600);
    EXPECT_LT(areas[0] * areas[1], 0) << "the hole turns against the outer loop";
  }
  drop(im);
}

// The clip path: items joined within 0.005 need no new "moveto", a gap
// starts another loop, and an arc is written as Bezier curves.
TEST_F(EpsImageTest, ClipPathsMoveOnlyAtGapsAndWriteArcsAsCurves) {
  zitem* list = nullptr;
  auto add = [&](zgeomline g) {
    zitem* l = nullptr;
    allocitem(&l, ITEM_LINE);
    asline(l)->geom = g;
    appenditem(&list, l);
  };
  // These three lines form a triangle. The second starts at x = 1.004, which is 0.004 from the end
  // of the first, so it counts as joined and the point is written once, as 1 * 2.8346 = 2.835.
  add(zgeomline{1, -1, 0, 0, 1, 0, 0, 0, 0});
  add(zgeomline{1, -1, 1.004f, 0, 1, 1, 0, 0, 0});
  add(zgeomline{1, -1, 1, 1, 0, 0, 0, 0, 0});
  // A half circle of radius 1 about (6, 5) from (7, 5), then back.
  add(zgeomline{3.1415927f, 1, 7, 5, 5, 5, 6, 5, 3.1415927f});
  add(zgeomline{2, -1, 5, 5, 7, 5, 0, 0, 0});
  // The call takes the address of the list and leaves it empty, so nothing is freed here
  // afterwards.
  epsclippath(&list);
  EXPECT_EQ(list, nullptr);
  // Coordinates are written in points, seven characters wide with three decimals. The arc starts
  // away from (0, 0), so a second "moveto" appears at 7 * 2.8346 = 19.843 and 5 * 2.8346 = 14.173.
  std::vector<std::string> want{"  0.000   0.000 moveto", "  2.835   0.000 lineto", "  2.835   2.835 lineto",
                                "  0.000   0.000 lineto", " 19.843  14.173 moveto"};
  const std::vector<std::string> got = lines();
  // Five more lines are read by index below: two curves, the line back, "closepath" and "clip".
  ASSERT_GE(got.size(), want.size() + 5);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
  // Two quarter turns, ending on the circle's top and its far side.
  EXPECT_NE(got[5].find(" 17.008  17.008 curveto"), std::string::npos) << got[5];
  // Only the end of the curve is compared, so the control points are left open. The far side of
  // the circle is (5, 5), which is 14.173 in both directions.
  EXPECT_NE(got[6].find(" 14.173  14.173 curveto"), std::string::npos) << got[6];
  EXPECT_EQ(got[7], " 19.843  14.173 lineto");
  EXPECT_EQ(got[8], "closepath");
  EXPECT_EQ(got[9], "clip");
}

TEST_F(EpsImageTest, WildImagesWriteNothingAndNeverHang) {
  const float big = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
  // The seed is fixed, so a failing round comes up again on the next run.
  std::mt19937 rng(155);
  for (int round = 0; round < 40; ++round) {
    zimageitem* im = picture(1 + rng() % 30, 1 + rng() % 30, rng() % 2 ? 8 : 24 | 4 << 8, 150);
    im->fourcorner = 1;
    // The list mixes ordinary values with huge, tiny and undefined ones. Picked at random, they
    // also give corners that coincide, and so images without any area.
    const float pick[] = {0, 1, -1, big, -big, nan, 1e-20f, 5};
    for (auto& c : im->corners) c = {pick[rng() % 8], pick[rng() % 8]};
    // Every fifth round sets the horizontal resolution to zero, which a size or step worked out
    // from it must survive.
    if (round % 5 == 0) im->xres = 0;
    zclipgroup g{};
    if (round % 3 == 0) {
      g.active = 1;
      zitem* l = nullptr;
      allocitem(&l, ITEM_LINE);
      // An outline with undefined coordinates is used in every third round. In the others the
      // group stays inactive and its path empty.
      asline(l)->geom = zgeomline{1, -1, nan, 0, 5, nan, 0, 0, 0};
      g.path = l;
    }
    epsimage(page, &g, im);
    idelitemlist_impl(&g.path);
    drop(im);
  }
  // The buffer is not cleared between rounds, so one search covers the output of all 40. Neither
  // word is a valid number in PostScript, and one of them would spoil the plot.
  EXPECT_EQ(gvecout.bytes.find("nan"), std::string::npos);
  EXPECT_EQ(gvecout.bytes.find("inf"), std::string::npos);
}

}  // namespace
