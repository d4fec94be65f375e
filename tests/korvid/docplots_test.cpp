// Document plots: opening from files and their kinds, options, the fit, zoom
// and scroll transforms, bitmap targets drawn through the screen driver and
// written as PNG (also transparent), JPEG and TIFF files.
#include "buildpaths.h"
#include "korvid/docplots.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/model/designfixture.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/lang/varstore.h"
#include "core/model/textitems.h"
#include "core/style/plotstyles.h"
#include "core/ws/wssave.h"
#include "korvid/rasterimages.h"
#include "plot/plotstate.h"

#ifndef QB_TEST_OUTPUT_DIR
// Used when the build names no output folder; it is relative to the directory the tests run in.
#define QB_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

// Applies t to a point by hand, as a check independent of the code under test. The result is in
// the units of t: millimetres for the window transforms, pixels for those of bitmaps.
zcoord_tag apply(const ztransform_tag& t, float x, float y) {
  return {t.tx + t.m11 * x + t.m12 * y, t.ty + t.m21 * x + t.m22 * y};
}

// The dc member stays null, which is enough for the transform tests; a test that draws has to set
// it.
zwnddata_tag window(int32_t w, int32_t h) {
  zwnddata_tag wnd{};
  wnd.width = w;
  wnd.height = h;
  return wnd;
}

TEST(PlotTransforms, ScaleToFitKeepsMirrorAndRatio) {
  auto plot = newdocplot();
  plot->extent = zsize_tag{0, 100, 0, 50};
  plot->transform = ztransform_tag{5, 5, -2, 0, 0, 6};
  // The old scales of -2 and 6 leave two things behind: the negative m11 becomes the mirror flag,
  // and 6 / 2 = 3 becomes the ratio of the two scales. The scales and offsets themselves are given
  // up, and with owntransform at 0 the transform is fitted from the extent.
  isetscaletofit_impl(plot.get());
  EXPECT_EQ(plot->owntransform, 0);
  EXPECT_EQ(plot->mirrored, 1);
  EXPECT_EQ(plot->ratioflag, 1);
  EXPECT_FLOAT_EQ(plot->ratio, 3.0f);
  const zwnddata_tag wnd = window(400, 400);
  const ztransform_tag t = docplottransform(plot.get(), &wnd);
  EXPECT_LT(t.m11, 0.0f);
  // The mirror turns m11 negative, so its sign is taken off before the ratio is compared.
  EXPECT_FLOAT_EQ(t.m22 / -t.m11, 3.0f);
  // The extent's centre lands on the window's centre.
  const zcoord_tag c = apply(t, 50, 25);
  EXPECT_NEAR(c.x, 200 * kPixelMm, 1e-3);
  EXPECT_NEAR(c.y, 200 * kPixelMm, 1e-3);
}

TEST(PlotTransforms, ZoomingOutKeepsTheWindowCentre) {
  auto plot = newdocplot();
  plot->transform = ztransform_tag{3, -4, 1.5f, 0, 0, 1.5f};
  const zwnddata_tag wnd = window(200, 100);
  // The world point under the centre pixel.
  const zcoord_tag p{100 * kPixelMm, 50 * kPixelMm};
  // The transform undone by hand: offset off, then divided by the scale; the plus is there because
  // ty is -4.
  const zcoord_tag w{(p.x - 3) / 1.5f, (p.y + 4) / 1.5f};
  // A factor of 2 doubles the scale from 1.5 to 3. For the centre to stay, tx has to become p.x -
  // 2 x (p.x - 3) = 6 - p.x, so scaling without moving the offset would fail here.
  isetzoomout_impl(&wnd, plot.get(), 2.0f);
  const zcoord_tag after = apply(plot->transform, w.x, w.y);
  EXPECT_NEAR(after.x, p.x, 1e-4);
  EXPECT_NEAR(after.y, p.y, 1e-4);
  EXPECT_FLOAT_EQ(plot->transform.m11, 3.0f);
  // From here on the plot holds a transform of its own instead of one fitted to the extent.
  EXPECT_EQ(plot->owntransform, 1);
  // A zoom rectangle fills the window.
  auto rect = newdocplot();
  // The rectangle is 100 by 50 pixels in a window of 200 by 100, so both directions give the scale
  // 2, and its low corner moves to the window's origin.
  isetzoomrect_impl(&wnd, rect.get(), 50, 25, 150, 75, 100);
  EXPECT_NEAR(rect->transform.m11, 2.0f, 1e-5);
  const zcoord_tag corner = apply(rect->transform, 50 * kPixelMm, 25 * kPixelMm);
  EXPECT_NEAR(corner.x, 0.0f, 1e-3);
  EXPECT_NEAR(corner.y, 0.0f, 1e-3);
}

// Without a given scale the two points decide. They coincide here, so 0.1 stands for their
// distance and the window's smaller side gives 50 / 0.1 = 500. With a view scale of 100 the
// product 500 x 100 would be 50,000 and is held at 10,000. A given scale of 4 is taken as it is,
// while 20000 and 0.00005 are refused.
TEST(PlotTransforms, ZoomCommandScales) {
  struct Case {
    float viewscale;
    uint8_t scalegiven;
    float scale;
    float want;        // scale of the result; 0 for "UIPSCA"
  } cases[] = {{1, 0, 0, 500},       // equal points: the window over 0.1
               {100, 0, 0, 10000},   // capped at a product of 10,000
               {1, 1, 20000, 0},
               {1, 1, 0.00005f, 0},
               {1, 1, 4, 4}};
  for (const Case& c : cases) {
    // A refused case leaves its message behind, which would make the next case fail its msgok
    // check.
    clearmsg();
    zzoomrecord z{};
    z.p1 = z.p2 = zcoord_tag{10, 10};
    z.twopoints = 1;
    z.scalegiven = c.scalegiven;
    z.scale = c.scale;
    z.window = zsize_tag{0, 100, 0, 50};
    z.windowtransform = ztransform_tag{0, 0, c.viewscale, 0, 0, c.viewscale};
    zoomtransform(&z);
    if (c.want == 0) {
      EXPECT_TRUE(msgis("UIPSCA")) << c.scale;
      EXPECT_EQ(z.resultscale, 0.0f);
      continue;
    }
    EXPECT_TRUE(msgok());
    EXPECT_NEAR(z.resultscale, c.want, c.want * 1e-5) << c.viewscale;
  }
  clearmsg();
}

TEST(PlotTransforms, ScrollPositionsFromTheTransform) {
  auto plot = newdocplot();
  plot->extent = zsize_tag{0, 10, 0, 10};
  const zwnddata_tag wnd = window(200, 100);
  // An extent of 10 at scale 1 is narrower than the window, so there is nothing to scroll and the
  // position is 0.
  EXPECT_EQ(docplotscrollpos(&wnd, 1, 100, plot.get()), 0);  // fits
  plot->extent = zsize_tag{0, 200, 0, 10};
  plot->transform = ztransform_tag{-50, 0, 1, 0, 0, 1};
  // Span 200 - (58 - 2) = 144, offset 1 + 50.
  EXPECT_EQ(docplotscrollpos(&wnd, 1, 144, plot.get()), 51);
  EXPECT_EQ(isetscrollpos_impl(&wnd, 1, 0, 144, plot.get()), 200);
  EXPECT_NEAR(plot->transform.tx, 1.0f, 1e-4);  // scrolled to the start: xmin at 1 mm
}

// Adds a temporary folder for design and picture files to the design fixture, whose doc is the
// current document in these tests. The output folder made here is separate and outlives the test.
class DocPlotTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    // mkdtemp writes the name it chose over the six X, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/docplotsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(QB_TEST_OUTPUT_DIR);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    DesignTest::TearDown();
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  // Saves a small design of its own, apart from the fixture's doc, and returns the file's path.
  // The design holds one line and, if asked for, an empty section "FOLDED" and a variable below
  // "LAY."; these two are what tell the kinds of document apart.
  std::string savewith(const char* name, const char* variable, bool folded) {
    zdoc_tag d;
    initdoc(&d);
    d.loaded = 1;
    d.rootsection = newnamedtreenode("");
    initenviron(&d, d.rootsection, &d.workenv);
    additemnode(&d, line(100, 0, 0, 10, 10), d.rootsection, nullptr);
    if (folded) addsection(d.rootsection, "FOLDED", 200);
    if (variable != nullptr) {
      // The parent has to exist before a variable such as "LAY.CNTR" can be defined below it.
      EXPECT_EQ(definevarbyname(&d, "LAY."), 1);
      EXPECT_EQ(definevarbyname(&d, variable), 1);
    }
    const std::string p = path(name);
    EXPECT_EQ(savedesignfile(&d, p.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    // d is a local record, so its contents are freed but not the record; from here on the design
    // exists only in the file.
    freedoc(&d);
    clearmsg();
    return p;
  }
  std::string dir_;
};

// The document kind follows from what the file contains: each of the two variables gives its own
// docmode, a "FOLDED" section without them gives 2, and a plain design gives 1. The plot kind is 4
// for LAY.CNTR and 1 for the other three.
TEST_F(DocPlotTest, OpeningAFileSetsTheDocumentKind) {
  struct Case {
    const char* variable;
    bool folded;
    int docmode;
    int plotkind;
  } cases[] = {{"LAY.CNTR", false, 6, 4}, {"LAY.N1UPS", false, 3, 1}, {nullptr, true, 2, 1}, {nullptr, false, 1, 1}};
  int k = 0;
  for (const Case& c : cases) {
    // k moves on here, so the number printed with a failed check below counts the cases from one.
    const std::string file = savewith(("d" + std::to_string(k++) + ".qrd").c_str(), c.variable, c.folded);
    auto plot = newdocplot();
    // Filled with x so that the six blanks checked after the call must have been written by it.
    char code[7] = "xxxxxx";
    ASSERT_EQ(iopendocplot_impl(1, file.c_str(), 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1)
        << std::string(code, 6);
    EXPECT_EQ(std::string(code, 6), "      ");
    EXPECT_EQ(plot->ownsdoc, 1);
    EXPECT_EQ(plot->owndoc.docmode, c.docmode) << k;
    EXPECT_EQ(plot->plotkind, c.plotkind) << k;
    if (c.folded) {
      EXPECT_EQ(name(plot->env.node), "FOLDED");
    }
    // The file's design lives in the plot's owndoc; opening it must not leave it behind as the
    // current document.
    EXPECT_EQ(getcurdoc(), &doc);
    closedocplot(plot.get());
  }
}

// A section named for the file is plotted as named, even with a "FOLDED"
// below it; without a name the file's "FOLDED" is taken.
TEST_F(DocPlotTest, ANamedSectionOfAFileIsPlottedAsNamed) {
  zdoc_tag d;
  initdoc(&d);
  d.loaded = 1;
  d.rootsection = newnamedtreenode("");
  initenviron(&d, d.rootsection, &d.workenv);
  zitemtree* s = addsection(d.rootsection, "S", 200);
  additemnode(&d, line(100, 0, 0, 10, 10), s, nullptr);
  // This section would be taken if the file were opened without a name, so it shows whether the
  // name ":S" wins.
  addsection(s, "FOLDED", 100);
  const std::string file = path("named.qrd");
  ASSERT_EQ(savedesignfile(&d, file.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  freedoc(&d);
  clearmsg();
  auto plot = newdocplot();
  char code[7] = "      ";
  ASSERT_EQ(iopendocplot_impl(1, file.c_str(), 0, nullptr, ":S", nullptr, nullptr, plot.get(), code), 1)
      << std::string(code, 6);
  EXPECT_NE(name(plot->env.node), "FOLDED");
  closedocplot(plot.get());
}

// A plot shows what output of its kind shows: a hidden layer neither draws
// nor widens the fitted extent, unless the caller's class text asks for it.
TEST_F(DocPlotTest, APlotLeavesHiddenLayersOutOfItsExtent) {
  addline(doc.rootsection, 100, 0, 0, 10, 10);
  zitemtree* hidden = addsection(doc.rootsection, "H", 200, 99);
  // The hidden line reaches 500 and the visible one 10, so the fitted xmax alone tells whether the
  // hidden layer was counted.
  addline(hidden, 100, 0, 0, 500, 500);
  struct Case {
    const char* classes;
    float xmax;
  } cases[] = {{nullptr, 10.0f}, {"0..99", 500.0f}};
  for (const Case& c : cases) {
    auto plot = newdocplot();
    char code[7] = "xxxxxx";
    ASSERT_EQ(iopendocplotgpdoc_impl(&doc, 1, nullptr, nullptr, c.classes, nullptr, plot.get(), code), 1);
    EXPECT_NEAR(plot->extent.xmax, c.xmax, 1e-3) << (c.classes != nullptr ? c.classes : "(kind)");
    EXPECT_FALSE(plot->selection.kindflags[SELF_TEXT]);
    closedocplot(plot.get());
  }
}

// Every failed open hands its code to the caller and leaves the program's own message and stop
// flag untouched. The same plot record is used for all the attempts and must still open properly
// at the end.
TEST_F(DocPlotTest, AFailedOpenReportsInTheCallersBuffer) {
  auto plot = newdocplot();
  char code[7] = "      ";
  EXPECT_EQ(iopendocplot_impl(1, path("missing.qrd").c_str(), 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code),
            0);
  EXPECT_NE(code[0], ' ');
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->stopflag, 0);
  // A plot that failed to open owns no document, so nothing is left for closedocplot to free.
  EXPECT_EQ(plot->ownsdoc, 0);
  EXPECT_EQ(getcurdoc(), &doc);
  // A design file without the section asked for: the restore's own code.
  const std::string file = savewith("plain.qrd", nullptr, false);
  // Blanked before the next attempt, so that a code left from the previous one cannot satisfy the
  // check.
  std::memcpy(code, "      ", 6);
  EXPECT_EQ(iopendocplot_impl(1, file.c_str(), 0, nullptr, ":NOSUCH", nullptr, nullptr, plot.get(), code), 0);
  EXPECT_EQ(std::string(code, 6), "USNNOT");
  EXPECT_TRUE(msgok());
  // A 3D import file is not restored: the 3D document it opens as has no
  // top section to plot.
  std::ofstream(path("model.wrl")) << "#VRML V2.0 utf8\n";
  std::memcpy(code, "      ", 6);
  EXPECT_EQ(iopendocplot_impl(1, path("model.wrl").c_str(), 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code),
            0);
  EXPECT_EQ(std::string(code, 6), "FFAOPN");
  EXPECT_EQ(plot->ownsdoc, 0);
  // Without a file: a section that does not resolve.
  EXPECT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, "NOSUCH", nullptr, nullptr, plot.get(), code), 0);
  EXPECT_NE(code[0], ' ');
  EXPECT_TRUE(msgok());
  // The working section's "FOLDED" is plotted when nothing is named.
  addsection(doc.rootsection, "FOLDED", 300);
  ASSERT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  EXPECT_EQ(name(plot->env.node), "FOLDED");
  closedocplot(plot.get());
}

TEST_F(DocPlotTest, SampleTilesAndTypeFilters) {
  auto plot = newdocplot();
  // An empty file name is no error: no tiles are read and tiles stays off.
  EXPECT_EQ(isetdocplotsamtile_impl("", plot.get()), 0);
  EXPECT_EQ(plot->tiles, 0);
  std::ofstream(path("tiles.txt")) << "header\nPCL sample\n0 0 1.5 2.5\nskip\nskip\n3.9 7 8 5 6 3 4\n";
  EXPECT_EQ(isetdocplotsamtile_impl(path("tiles.txt").c_str(), plot.get()), 3);
  EXPECT_EQ(plot->tiles, 1);
  const float want[8] = {1.5f, 2.5f, 3, 4, 5, 6, 7, 8};
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(plot->tilevalues[k], want[k]) << k;
  // The file ends before the line with the count, so no tiles are reported.
  std::ofstream(path("short.txt")) << "PCL\n0 0 1\n";
  EXPECT_EQ(isetdocplotsamtile_impl(path("short.txt").c_str(), plot.get()), 0);
  // All six types together become one unbroken range from 0 to 272 rather than six ranges.
  const int all[6] = {1, 1, 1, 1, 1, 1};
  isetdocplottypes_impl(all, 1, plot.get());
  zselblock* b = findselblock(&plot->selection, SELK_TYPES);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->u.i.rangefrom, 0);
  EXPECT_EQ(b->u.i.rangeto, 272);
  EXPECT_EQ(b->nextrange, nullptr);
  EXPECT_EQ(plot->selection.graphicsmode, 0);
  // The second and the fifth flag give two ranges, starting at 100 and 131 and chained through
  // nextrange. The second argument is 0 this time, which goes with graphics mode 2 and the image
  // flag off.
  const int two[6] = {0, 1, 0, 0, 1, 0};
  isetdocplottypes_impl(two, 0, plot.get());
  // Looked up again because a call may replace or drop the block, as the last call below does.
  b = findselblock(&plot->selection, SELK_TYPES);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->u.i.rangefrom, 100);
  ASSERT_NE(b->nextrange, nullptr);
  EXPECT_EQ(b->nextrange->u.i.rangefrom, 131);
  EXPECT_EQ(plot->selection.graphicsmode, 2);
  EXPECT_EQ(plot->selection.kindflags[SELF_IMAGE], 0);
  // With no type chosen there is no block at all; what is left out shows in the graphics mode and
  // the flag for straight items instead.
  const int none[6] = {};
  isetdocplottypes_impl(none, 1, plot.get());
  EXPECT_EQ(findselblock(&plot->selection, SELK_TYPES), nullptr);
  EXPECT_EQ(plot->selection.graphicsmode, 1);
  EXPECT_EQ(plot->selection.kindflags[SELF_STRAIGHT], 0);
  closedocplot(plot.get());
}

// The larger side decides, whichever direction it is: 1200 by 800 gives about 1.59 and 800 by 1500
// about 1.98. Widening begins at 1200, so 1199 still gives 0.
TEST(DocPlotBitmaps, PenWidthsWidenOnLargeBitmaps) {
  EXPECT_FLOAT_EQ(penwidthfactorof(1200, 800), 1200 * 0.35277778f / 266.7f);
  EXPECT_FLOAT_EQ(penwidthfactorof(800, 1500), 1500 * 0.35277778f / 266.7f);
  EXPECT_EQ(penwidthfactorof(1199, 800), 0.0f);
}

TEST(DocPlotBitmaps, TheStretchFlagFillsBothDirections) {
  const zsize_tag extent{0, 10, 0, 10};
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  // Stretching scales each direction by itself: 200 / 10 = 20 across and 100 / 10 = 10 up, so the
  // extent's far corner meets the bitmap's.
  const ztransform_tag s = bitmapplottransform(extent, identity, 0, 0, 200, 100, 0, true);
  EXPECT_FLOAT_EQ(s.m11, 20.0f);
  EXPECT_FLOAT_EQ(s.m22, 10.0f);
  const zcoord_tag corner = apply(s, 10, 10);
  EXPECT_FLOAT_EQ(corner.x, 200.0f);
  EXPECT_FLOAT_EQ(corner.y, 100.0f);
  const ztransform_tag f = bitmapplottransform(extent, identity, 0, 0, 200, 100, 5, false);
  EXPECT_FLOAT_EQ(f.m11, 9.0f);  // (100 - 2 x 5) / 10, the smaller side
  EXPECT_FLOAT_EQ(f.m22, 9.0f);
  // The fit is 90 pixels wide in a bitmap of 200, and its middle lies at 100, so the space left
  // over is shared by both sides.
  EXPECT_FLOAT_EQ(apply(f, 5, 5).x, 100.0f);
}

// Adds drawing into a bitmap target and keeping the resulting files. drawcross draws on whatever
// target is current, so it belongs between beginbitmapplot and finishbitmap.
class BitmapTargetTest : public DocPlotTest {
 protected:
  // A red cross on white drawn through the screen driver, its bars
  // `thick` pixels wide.
  void drawcross(int32_t w, int32_t h, int thick = 1) {
    resetcolors();
    setcolornum(100);
    // The offsets centre the bar on the middle: with h = 48 and thick = 9 the rows run from 24 - 4
    // = 20 to 28. A thickness of 1 gives the middle row and column alone.
    for (int k = 0; k < thick; ++k) {
      addpolysegment(0, h / 2 - thick / 2 + k, w, h / 2 - thick / 2 + k);
      addpolysegment(w / 2 - thick / 2 + k, 0, w / 2 - thick / 2 + k, h);
    }
    // Segments still collected have to reach the bitmap before it is read or written.
    flushpolyline();
  }
  std::string keep(const std::string& file, const char* name) {
    // TearDown deletes the test's folder, so a picture meant to be looked at afterwards is copied
    // out, over the copy of an earlier run.
    const std::string kept = std::string(QB_TEST_OUTPUT_DIR) + "/" + name;
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing);
    return kept;
  }
};

// A width of zero gives the code UPLINI. For the second bitmap, of ten thousand million pixels,
// just the refusal is checked and not its code.
TEST_F(BitmapTargetTest, BitmapsThatCannotBeMadeAreRefused) {
  zbitmapplot bitmap;
  EXPECT_FALSE(beginbitmapplot(0, 10, 2, 0xFFFFFF, &bitmap));
  EXPECT_TRUE(msgis("UPLINI"));
  clearmsg();
  EXPECT_FALSE(beginbitmapplot(100000, 100000, 2, 0xFFFFFF, &bitmap));
  clearmsg();
}

// Each type goes the whole way: name the output, begin the bitmap, draw, finish, then read the
// file back. Beginning makes the bitmap the drawing target, and finishing writes the file,
// releases the bitmap and gives the target back.
TEST_F(BitmapTargetTest, PngJpegAndTiffFilesDecodeWithTheLibraries) {
  const int32_t w = 64, h = 48;
  struct Case {
    int type;
    const char* name;
  } cases[] = {{2, "cross.png"}, {1, "cross.jpg"}, {3, "cross.tif"}};
  for (const Case& c : cases) {
    const std::string file = path(c.name);
    setoutputfilename(file.c_str());
    gwork->bitmapquality = 90;
    zbitmapplot bitmap;
    ASSERT_TRUE(beginbitmapplot(w, h, c.type, qb::rgbcolor(255, 255, 255), &bitmap));
    qb::DeviceContext* target = bitmap.bitmap.get();
    EXPECT_EQ(getoutputdc(), target);
    // Bars nine pixels wide leave flat colour around the sampled point, which lossy JPEG would
    // blur on a line one pixel wide.
    drawcross(w, h, 9);
    EXPECT_EQ(finishbitmap(&bitmap, "a cross"), nullptr);
    setoutputfilename("");
    ASSERT_TRUE(msgok()) << c.name;
    EXPECT_NE(getoutputdc(), target);  // the drawing target is given back
    EXPECT_EQ(bitmap.bitmap, nullptr);
    const std::string kept = keep(file, c.name);
    zimageitem* image = nullptr;
    if (c.type == 3) {
      char code[7] = "      ";
      int cm = 0;
      image = readtiff(kept.c_str(), code, &cm);
    } else {
      image = readimagefile(kept.c_str());
    }
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(image->width, w);
    EXPECT_EQ(image->height, h);
    // Row 24, column 10 lies in the horizontal bar, which covers rows 20 to 28; the other sample,
    // at row 2 and column 2, lies on the background. Rows are stepped by rowbytes, as they may be
    // longer than three bytes a pixel.
    const uint8_t* centre = image->pixels + (h / 2) * image->rowbytes + 3 * 10;
    const uint8_t* corner = image->pixels + 2 * image->rowbytes + 3 * 2;
    // The tolerance of 40 allows for JPEG, which does not give colours back exactly.
    EXPECT_NEAR(centre[0], 255, 40) << c.name;
    EXPECT_NEAR(centre[1], 0, 40) << c.name;
    EXPECT_NEAR(corner[1], 255, 40) << c.name;
    destroyimageitem(&image);
  }
}

// Alpha is found by comparing the same drawing on white and on black. A pixel that looks the same
// on both is opaque; one that takes on each background is clear.
TEST_F(BitmapTargetTest, TransparentPngsKeepTheirAlpha) {
  const int32_t w = 8, h = 4;
  std::vector<uint8_t> onwhite(static_cast<size_t>(w * h * 3), 255), onblack(static_cast<size_t>(w * h * 3), 0);
  // The three bytes of the first pixel are 40 on both backgrounds, so it must come out with that
  // colour and alpha 255. The others stay 255 on one and 0 on the other.
  for (int k = 0; k < 3; ++k) onwhite[static_cast<size_t>(k)] = onblack[static_cast<size_t>(k)] = 40;  // one ink pixel
  std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
  combinergba(onwhite.data(), onblack.data(), nullptr, 0, w, h, rgba.data());
  const std::string file = path("clear.png");
  ASSERT_EQ(writepngrgba(w, h, 0, rgba.data(), file.c_str(), "transparent"), 1);
  const std::string kept = keep(file, "clear.png");
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&img, kept.c_str()), 0);
  // The format is the file's own until the next line replaces it with the one wanted for reading,
  // so the check for alpha has to come first.
  EXPECT_NE(img.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(img));
  ASSERT_NE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr), 0);
  EXPECT_EQ(back[3], 255);
  EXPECT_EQ(back[0], 40);
  // Byte 7 is the alpha of the second pixel, which has no ink; a small remainder is accepted.
  EXPECT_LE(back[7], 3);
}

TEST_F(BitmapTargetTest, TypeSixKeepsTheBitmapAndTypeFourWritesPreviewLines) {
  const std::string file = path("none.png");
  setoutputfilename(file.c_str());
  zbitmapplot bitmap;
  ASSERT_TRUE(beginbitmapplot(10, 10, 6, qb::rgbcolor(255, 255, 255), &bitmap));
  drawcross(10, 10);
  EXPECT_EQ(finishbitmap(&bitmap, nullptr), nullptr);
  // Unlike with the types that write a picture, the bitmap stays with the caller here, and the
  // output file named above is not created.
  EXPECT_NE(bitmap.bitmap, nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));
  zbitmapplot preview;
  ASSERT_TRUE(beginbitmapplot(9, 2, 4, qb::rgbcolor(255, 255, 255), &preview));
  // The preview lines go to a stream that the caller opens and also closes; finishbitmap just
  // writes to it.
  preview.vectorfile = std::fopen(path("lines.eps").c_str(), "w");
  ASSERT_NE(preview.vectorfile, nullptr);
  drawcross(9, 2);
  finishbitmap(&preview, nullptr);
  std::fclose(preview.vectorfile);
  setoutputfilename("");
  std::ifstream in(path("lines.eps"));
  std::string l;
  size_t hex = 0;
  int lines = 0;
  while (std::getline(in, l)) {
    ASSERT_FALSE(l.empty());
    // Every line begins with a percent sign, which is not part of the data and is taken off before
    // the digits are counted.
    EXPECT_EQ(l[0], '%');
    EXPECT_LE(l.size() - 1, 60u);
    hex += l.size() - 1;
    ++lines;
  }
  // 9 x 2 pixels of eight digits make 144, written as lines of 60, 60 and 24.
  EXPECT_EQ(hex, 9u * 2 * 8);  // four bytes a pixel
  EXPECT_EQ(lines, 3);
  // Each pixel is its inverted colour and "00": white is 00000000.
  std::ifstream again(path("lines.eps"));
  std::getline(again, l);
  EXPECT_EQ(l.substr(1, 8), "00000000");
  // Column 4 is the vertical bar, as 9 / 2 = 4, and its digits start after the percent sign and
  // four pixels of eight. Red FF0000 inverted is 00FFFF, followed by 00. The first pixel of this
  // line is white, so it is the row without the horizontal bar.
  EXPECT_EQ(l.substr(1 + 4 * 8, 8), "00FFFF00") << l;  // the red pixel of the cross
}

TEST_F(DocPlotTest, WindowPlotsFitTheExtentAndTilesAreFramed) {
  addline(doc.rootsection, 100, 0, 0, 40, 20);
  auto plot = newdocplot();
  char code[7] = "      ";
  ASSERT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  EXPECT_FLOAT_EQ(plot->extent.xmax, 40.0f);
  // The bitmap starts black and the plot's background is blue, so a blue corner pixel proves that
  // plotting cleared the window.
  qb::RasterDC dc(100, 60, qb::rgbcolor(0, 0, 0));
  zwnddata_tag wnd = window(100, 60);
  wnd.dc = &dc;
  plot->background = qb::rgbcolor(0, 0, 255);
  // The window is cleared, the section painted over the fit and the plot
  // marked.
  EXPECT_EQ(iplotdocplot_impl(plot.get(), 0, &wnd), 1);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(dc.getpixel(99, 0), qb::rgbcolor(0, 0, 255));
  EXPECT_EQ(plot->plotted, 1);
  int lineink = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) lineink += dc.getpixel(x, y) != qb::rgbcolor(0, 0, 255);
  EXPECT_GT(lineink, 50);
  // The width limits the fit: 100 pixels over 40 units is 2.5 a unit, while the height would allow
  // 60 / 20 = 3.
  EXPECT_NEAR(plot->transform.m11, 100 * kPixelMm / 40.0f, 1e-5);
  // Plotting borrows the window's target and must leave none set behind it.
  EXPECT_EQ(getoutputdc(), nullptr);
  const zsize_tag rect{5, 35, 5, 15};
  iplotdocplottilerect_impl(plot.get(), &wnd, "A1", &rect, 1);
  int inked = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) inked += dc.getpixel(x, y) != qb::rgbcolor(0, 0, 255);
  EXPECT_GT(inked, 40);
  closedocplot(plot.get());
}

// A grid of plots writes each caption in the band under its cell.
TEST_F(DocPlotTest, GridCaptionsAreWrittenUnderTheirCells) {
  addline(doc.rootsection, 100, 0, 0, 40, 20);
  auto plot = newdocplot();
  char code[7] = "      ";
  ASSERT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  // Ink in the caption band (rows 108 to 119 of a 100 x 120 single cell
  // whose caption is 6 pixels high) of a grid saved with that caption.
  auto bandink = [&](const char* caption) {
    const std::string file = path("grid.png");
    zdocplot* records[] = {plot.get()};
    const char* captions[] = {caption};
    zdoc_tag* const curdoc = getcurdoc();
    zview_tag* const curview = getcurview();
    // Cleared so that the check after the call shows that the grid itself marked the plot as
    // drawn.
    plot->plotted = 0;
    EXPECT_EQ(isavercdocplot_impl(records, captions, 1, 1, 1, 0, file.c_str(), "", 2, 100, 120), 1)
        << std::string(gwork->messagecode, 6);
    // The cells are drawn in their own context, which is given back.
    EXPECT_EQ(plot->plotted, 1);
    EXPECT_EQ(getcurdoc(), curdoc);
    EXPECT_EQ(getcurview(), curview);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&img, file.c_str()) == 0) return -1;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) == 0) return -1;
    int ink = 0;
    for (uint32_t y = 108; y < 120; ++y)
      for (uint32_t x = 0; x < 100; ++x) ink += rgb[(y * 100 + x) * 3] < 128 ? 1 : 0;
    return ink;
  };
  // An empty caption must leave the band blank. This also shows that the design's own line does
  // not reach into it, so the ink counted for "O8" can only be the caption's.
  EXPECT_EQ(bandink(""), 0);
  EXPECT_GT(bandink("O8"), 10);
  closedocplot(plot.get());
}

// Selecting an item of a drawn plot draws that item again highlighted; the
// other items keep their look.
TEST_F(DocPlotTest, ASelectedItemIsDrawnHighlighted) {
  addline(doc.rootsection, 100, 0, 0, 40, 0);
  addline(doc.rootsection, 200, 0, 20, 40, 20);
  auto plot = newdocplot();
  char code[7] = "      ";
  ASSERT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  const auto blue = qb::rgbcolor(0, 0, 255);
  plot->background = blue;
  qb::RasterDC dc(100, 60, qb::rgbcolor(0, 0, 0));
  zwnddata_tag wnd = window(100, 60);
  wnd.dc = &dc;
  // Not drawn yet: nothing to select in.
  EXPECT_EQ(iselitemdocplot_impl(plot.get(), "(:,1)", &wnd), 0);
  ASSERT_EQ(iplotdocplot_impl(plot.get(), 0, &wnd), 1);
  // Turns a design height into a pixel row. The transform gives millimetres measured upwards,
  // while rows count downwards from 0, so the result is taken from 59, the last of the 60 rows.
  auto row = [&](float y) {
    const ztransform_tag& m = plot->transform;
    return static_cast<int>(std::lround(59 - (m.ty + m.m22 * y) / kPixelMm));
  };
  // Collects the different colours other than the background in the row and its two neighbours,
  // since rounding may put a line one row off. The two lines are 20 units or about 50 rows apart,
  // so neither strays into the other's rows.
  auto inks = [&](int y) {
    std::vector<qb::colorref> seen;
    for (int dy = -1; dy <= 1; ++dy)
      for (int x = 0; x < 100; ++x)
        if (const auto c = dc.getpixel(x, y + dy); c != blue && std::find(seen.begin(), seen.end(), c) == seen.end())
          seen.push_back(c);
    return seen;
  };
  const auto first = inks(row(0)), second = inks(row(20));
  // If the first line had left no ink, the later comparison would pass without showing anything
  // about highlighting.
  ASSERT_FALSE(first.empty());
  // Highlighted items draw in the highlight style: here one that gives
  // lines another pen.
  zplotstyle* style = nullptr;
  newstyle(&style);
  iaddpensel_impl(style, nullptr, 1, 20, 0, 0, 0);
  // The highlight style is shared by the whole program, so it is put back straight after the call
  // and before the style made here is freed; otherwise gplot would point at freed memory.
  zplotstyle* const saved = gplot.highlightstyle;
  gplot.highlightstyle = style;
  EXPECT_EQ(iselitemdocplot_impl(plot.get(), "(:,1)", &wnd), 1);
  gplot.highlightstyle = saved;
  freestyle(&style);
  // The selected line at height 0 has changed its colours, while the one at height 20 is as it
  // was.
  EXPECT_NE(inks(row(0)), first);
  EXPECT_EQ(inks(row(20)), second);
  EXPECT_EQ(iselitemdocplot_impl(plot.get(), "", &wnd), 0) << "no item named: nothing is plotted";
  closedocplot(plot.get());
}

TEST_F(DocPlotTest, SampleTilesAreFramedOverThePlot) {
  addline(doc.rootsection, 100, 0, 0, 40, 20);
  auto plot = newdocplot();
  char code[7] = "      ";
  ASSERT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  // Two tiles 10 by 4 from the origin, 12 apart: one row of two.
  std::ofstream(path("two.txt")) << "PCL\n0 0 10 4\nskip\nskip\n2 0 0 0 0 12 0\n";
  ASSERT_EQ(isetdocplotsamtile_impl(path("two.txt").c_str(), plot.get()), 2);
  const auto blue = qb::rgbcolor(0, 0, 255);
  plot->background = blue;
  zwnddata_tag wnd = window(100, 60);
  // Whether a world point under the plot's fitted transform is inked (its
  // pixel or the one above or below, as rows round either way).
  auto inked = [&](qb::RasterDC& dc, float x, float y) {
    // The fitted transform written out, then millimetres turned into pixels with the rows counted
    // from the top.
    const ztransform_tag& m = plot->transform;
    const float mx = m.tx + m.m11 * x + m.m12 * y, my = m.ty + m.m21 * x + m.m22 * y;
    const int px = static_cast<int>(std::lround(mx / kPixelMm)), py = static_cast<int>(std::lround(59 - my / kPixelMm));
    return dc.getpixel(px, py - 1) != blue || dc.getpixel(px, py) != blue || dc.getpixel(px, py + 1) != blue;
  };
  // The probes avoid the design's diagonal line. At x = 5, for example, it passes y = 2.5, which
  // is 1.5 units or nearly 4 pixels below the tile's upper edge at 4, more than the one row of
  // tolerance.
  struct Probe {
    float x, y;
    bool framed;
  };
  // The side edges of both tiles, the gap between them and the far side
  // of where a third tile would stand.
  const Probe probes[] = {{0, 2.5f, true}, {10, 2.5f, true}, {12, 2.5f, true}, {22, 2.5f, true},
                          {11, 2.5f, false}, {34, 2.5f, false}, {5, 4, true}, {17, 4, true}};
  // The first pass, without tiles, has to find all points blank; this proves that ink found in the
  // second pass comes from the frames and not from the design.
  for (const bool tiles : {false, true}) {
    plot->tiles = tiles ? 1 : 0;
    qb::RasterDC dc(100, 60, qb::rgbcolor(0, 0, 0));
    wnd.dc = &dc;
    ASSERT_EQ(iplotdocplot_impl(plot.get(), 0, &wnd), 1);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    for (const Probe& p : probes)
      EXPECT_EQ(inked(dc, p.x, p.y), tiles && p.framed) << p.x << " " << p.y << " tiles " << tiles;
  }
  closedocplot(plot.get());
}

TEST_F(DocPlotTest, TheChosenStyleDrawsThePlot) {
  addline(doc.rootsection, 100, 0, 0, 40, 20);
  auto plot = newdocplot();
  char code[7] = "      ";
  ASSERT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  // Two styles that draw the line's type with other pens (pen values are
  // the pen number times ten, solid).
  std::vector<zplotstyle*> made;
  // The styles join the user's list so that they can be found by name. That list outlasts this
  // test, so the pointers are kept in made to delete them at the end.
  for (const auto& [name, pen] : {std::pair{"Plot red", 20}, std::pair{"Plot green", 30}}) {
    zplotstyle* s = nullptr;
    inewplotstyle_impl(name, &s);
    iaddpensel_impl(s, nullptr, 1, pen, 0, 0, 0);
    imergeuserplotstyle_impl(s);
    made.push_back(s);
  }
  const auto blue = qb::rgbcolor(0, 0, 255);
  plot->background = blue;
  zwnddata_tag wnd = window(100, 60);
  auto inks = [&](const char* style) {
    isetdocplotstyle_impl(style, plot.get());
    // A new black bitmap for every call, so no colour of an earlier plot is counted. It ends with
    // the call, which is why wnd.dc is set again each time.
    qb::RasterDC dc(100, 60, qb::rgbcolor(0, 0, 0));
    wnd.dc = &dc;
    EXPECT_EQ(iplotdocplot_impl(plot.get(), 0, &wnd), 1);
    std::vector<qb::colorref> seen;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x)
        if (const auto c = dc.getpixel(x, y); c != blue && std::find(seen.begin(), seen.end(), c) == seen.end())
          seen.push_back(c);
    return seen;
  };
  // The second name differs in case from the style made above and must still find it.
  const auto red = inks("Plot red"), green = inks("PLOT GREEN");
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(green.empty());
  EXPECT_NE(red, green) << "each style draws with its own pen";
  // Going back to the first style gives its colours again, so nothing of the green style stays in
  // the plot.
  EXPECT_EQ(inks("Plot red"), red);
  for (zplotstyle* s : made) ideleteuserplotstyle_impl(&s);
  closedocplot(plot.get());
}

// A rendering drawn in the style named for it; without a name in the
// view's own style.
TEST_F(BitmapTargetTest, RenderingsTakeTheStyleNamedForThem) {
  addline(doc.rootsection, 100, 0, 0, 40, 20);
  std::vector<zplotstyle*> made;
  for (const auto& [name, pen] : {std::pair{"Render red", 20}, std::pair{"Render green", 30}}) {
    zplotstyle* s = nullptr;
    inewplotstyle_impl(name, &s);
    iaddpensel_impl(s, nullptr, 1, pen, 0, 0, 0);
    imergeuserplotstyle_impl(s);
    made.push_back(s);
  }
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  const zsize_tag extent{0, 40, 0, 20};
  // Renders the design in the named style and returns the colours found other than white. An image
  // that could not be made gives an empty list, which the check on red below would notice.
  auto inks = [&](const char* style) {
    zimageitem* image = renderdocbitmap(&view, &env, &extent, nullptr, 5, 1, "", 60, 40, 0, 0,
                                        qb::rgbcolor(255, 255, 255), style);
    std::vector<uint32_t> seen;
    if (image == nullptr) return seen;
    std::vector<uint8_t> rgb(static_cast<size_t>(image->width) * 3);
    for (int r = 0; r < image->height; ++r) {
      if (!readimagerow(image, r, rgb.data())) break;
      for (int x = 0; x < image->width; ++x) {
        // Packs three bytes into one number, so that white is 0xFFFFFF and colours can be compared
        // as integers.
        const uint32_t c = (rgb[3 * x] << 16) | (rgb[3 * x + 1] << 8) | rgb[3 * x + 2];
        if (c != 0xFFFFFF && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    }
    // The image belongs to the caller of renderdocbitmap and is released here once its rows have
    // been read.
    destroyimageitem(&image);
    return seen;
  };
  const auto red = inks("Render red"), green = inks("render GREEN");
  ASSERT_FALSE(red.empty());
  EXPECT_NE(red, green);
  zplotstyle* const own = view.viewoptions.plotstyle;
  // made[1] is the green style. With an empty name the rendering has to use the view's style, so
  // it must match the one asked for by name.
  view.viewoptions.plotstyle = made[1];
  EXPECT_EQ(inks(""), green);
  // Put back before the styles are deleted, or the view would keep a pointer to a deleted style.
  view.viewoptions.plotstyle = own;
  for (zplotstyle* s : made) ideleteuserplotstyle_impl(&s);
}

// Writes the same kind of file by two ways, from an opened plot and straight from a document and a
// view.
TEST_F(BitmapTargetTest, RenderingsOfADesignAreWritten) {
  auto plot = newdocplot();
  char code[7] = "      ";
  ASSERT_EQ(iopendocplot_impl(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  const std::string file = path("design.png");
  // Removed before each of the two calls, so that the file found afterwards was written by that
  // call.
  std::filesystem::remove(file);
  EXPECT_EQ(isavedocplot_impl(plot.get(), 0, file.c_str(), "", 2, 100, 100), 1);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove(file);
  EXPECT_EQ(isavebitmap_impl(&doc, &view, 2, 0, file.c_str(), "", 0, 0, "", 100, 100, 0, 0, 0, 0, 0, 80, nullptr,
                             nullptr),
            1);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(std::filesystem::exists(file));
  // Writing to a file switches the output device, and afterwards it must be back at 0.
  EXPECT_EQ(gwork->devicekind, 0);
  closedocplot(plot.get());
}

// A fitted picture takes its sides from the design as drawn: turned a
// quarter when the design's grain is not the one asked for.
TEST_F(BitmapTargetTest, FittedRenderingsFollowTheTurnedDesign) {
  // The line spans 100 by 20 units. Fitted into 200 by 200 pixels the scale is 2, which gives a
  // picture of 200 by 40.
  addline(doc.rootsection, 100, 0, 0, 100, 20);
  // The design's grain is 1. Asking for 0 or 1 therefore leaves it unturned, and asking for 2
  // turns it, which swaps the sides to 40 by 200.
  setrealvarbyname(&doc, "GRAIN", 1.0f);
  const std::string file = path("fitted.png");
  struct Case {
    int grain;
    int32_t width, height;
  } cases[] = {{0, 200, 40}, {1, 200, 40}, {2, 40, 200}};
  for (const Case& c : cases) {
    // Receive the size of the picture really made, which may be smaller than the 200 by 200 passed
    // in.
    int32_t w = 0, h = 0;
    EXPECT_EQ(isavebitmap_impl(&doc, &view, 2, 0, file.c_str(), "", 0, 0, "", 200, 200, 0, 0, c.grain, 0, 1, 80,
                               &w, &h),
              1);
    EXPECT_EQ(w, c.width) << c.grain;
    EXPECT_EQ(h, c.height) << c.grain;
  }
  std::filesystem::remove(file);
}

}  // namespace

// A text found below the plotted section makes the section directly below
// it the plotted one when that section holds lines; an unknown text leaves
// the plot as it was.
TEST_F(DocPlotTest, FindingATextMovesThePlotToItsSection) {
  // The text lies two levels down, in B inside A. The plot should move to A, the section directly
  // below the plotted one, which holds a line, and not to B, which holds the text itself.
  zitemtree* outer = addsection(doc.rootsection, "A", 200);
  addline(outer, 100, 0, 0, 40, 40);
  zitemtree* inner = addsection(outer, "B", 300);
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "HELLO", 5, {3, 4}, ztextsas{5, 0, 0}, 20, &text);
  // The item gets its number before it is added to the section.
  ashdr(text)->itemnum = 100;
  additemnode(&doc, text, inner, nullptr);
  auto plot = newdocplot();
  char code[7] = "xxxxxx";
  ASSERT_EQ(iopendocplotgpdoc_impl(&doc, 1, nullptr, nullptr, nullptr, nullptr, plot.get(), code), 1);
  ASSERT_EQ(plot->env.node, doc.rootsection);
  // Part of a text is not a match: "HELL" finds nothing, and the plot stays at the top section.
  EXPECT_EQ(docplotfindtext(plot.get(), "HELL"), 0);
  EXPECT_EQ(plot->env.node, doc.rootsection);
  EXPECT_EQ(docplotfindtext(plot.get(), "HELLO"), 1);
  EXPECT_EQ(name(plot->env.node), "A");
  EXPECT_TRUE(msgok());
  closedocplot(plot.get());
}
