// Print images of folded designs: which sides are packed, how the atlas is
// laid out and filled, the texture pairs into it, the see-through overlay,
// and whole designs rendered from their faces' print sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/groupimage.h"
#include "3d/render/printimages.h"
#include "3d/render/recordgraphics.h"
#include "3d/render/overlays.h"
#include "core/fold/bitmaps3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/render3d.h"
#include "core/fold/facefills.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/renderrecord.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

zprintcell cell(int cls, float x0, float x1, float y0, float y1) {
  zprintcell c;
  c.cls = cls;
  c.extent[0] = x0, c.extent[1] = x1, c.extent[2] = y0, c.extent[3] = y1;
  c.area = (x1 - x0) * (y1 - y0);
  return c;
}

float total(const std::vector<zprintcell>& cells) {
  float a = 0;
  for (const zprintcell& c : cells) a += c.area;
  return a;
}

TEST(PrintLayout, PacksOnlyWhenAFewFacesCarryPrint) {
  struct row {
    const char* what;
    std::vector<zprintcell> cells;
    bool packed;
  } rows[] = {
      {"a small logo face among plain faces",
       {cell(1, 0, 20, 0, 20), cell(0, 20, 120, 0, 100), cell(0, 120, 220, 0, 100)}, true},
      {"printed faces over 60 % of the area",
       {cell(1, 0, 100, 0, 100), cell(1, 100, 200, 0, 100), cell(0, 200, 300, 0, 50)}, false},
      {"no print at all", {cell(0, 0, 100, 0, 100), cell(0, 100, 200, 0, 100)}, false},
      {"small faces whose strips side by side take too much",
       {cell(1, 0, 10, 0, 100), cell(1, 10, 20, 0, 100), cell(0, 20, 40, 0, 50)}, false},
  };
  for (const row& r : rows) {
    zprintlayout l;
    l.cells = r.cells;
    EXPECT_EQ(packprintlayout(&l, total(r.cells)), r.packed) << r.what;
    EXPECT_EQ(!l.cells.empty(), r.packed) << r.what;
  }
}

TEST(PrintLayout, OneStripForTheLogoAndPlainFacesInTheMiddleOfOneSwatch) {
  zprintlayout l;
  l.cells = {cell(1, 40, 60, 10, 30), cell(0, 100, 200, 0, 100), cell(0, 200, 300, 0, 100)};
  ASSERT_TRUE(packprintlayout(&l, total(l.cells)));
  const float g = l.gap;
  EXPECT_FLOAT_EQ(g, 20.0f / 1024.0f);
  const zprintcell& logo = l.cells[0];
  EXPECT_FLOAT_EQ(logo.atlas[0], 0.0f);
  EXPECT_FLOAT_EQ(logo.atlas[1], 20.0f + 1.6f * g);
  EXPECT_FLOAT_EQ(l.swatchx, logo.atlas[1] + 3.0f * g);
  EXPECT_FLOAT_EQ(l.width, l.swatchx + 45.0f * g);
  EXPECT_FLOAT_EQ(l.height, 20.0f);
  // Both plain faces share the one swatch, and their corners map inside it.
  for (int k : {1, 2}) {
    const zprintcell& c = l.cells[k];
    EXPECT_FLOAT_EQ(c.atlas[2], 0.0f);
    EXPECT_FLOAT_EQ(c.atlas[3], l.height);
    for (float x : {c.extent[0], c.extent[1]})
      for (float y : {c.extent[2], c.extent[3]}) {
        float s, t;
        atlaspoint(l, c, 0, x, y, &s, &t);
        EXPECT_GT(s * l.width, l.swatchx);
        EXPECT_LT(s * l.width, l.swatchx + l.swatchwidth);
        EXPECT_GT(t, 0.3f);
        EXPECT_LT(t, 0.7f);
      }
  }
  // The strip is mirrored on the outside and upright inside.
  float s0, s1, t;
  atlaspoint(l, logo, 0, 40, 10, &s0, &t);
  atlaspoint(l, logo, 1, 40, 10, &s1, &t);
  EXPECT_FLOAT_EQ(s0 * l.width, logo.atlas[1] - 0.8f * g);
  EXPECT_FLOAT_EQ(s1 * l.width, logo.atlas[0] + 0.8f * g);
  EXPECT_FLOAT_EQ(t, 1.0f);
}

TEST(PrintLayout, PrintColourFacesEachTakeASlotOfTheirOwn) {
  zprintlayout l;
  l.cells = {cell(1, 0, 5, 0, 5), cell(1003, 10, 110, 0, 100), cell(0, 110, 210, 0, 100),
             cell(1004, 210, 310, 0, 100)};
  ASSERT_TRUE(packprintlayout(&l, total(l.cells)));
  // The depth is raised to 6 a colour face, with the fixed gap.
  EXPECT_FLOAT_EQ(l.height, 12.0f);
  EXPECT_FLOAT_EQ(l.gap, 0.2f);
  EXPECT_FLOAT_EQ(l.slotheight, 4.0f);
  EXPECT_FLOAT_EQ(l.cells[2].atlas[2], 0.0f);
  EXPECT_FLOAT_EQ(l.cells[1].atlas[2], 4.0f);
  EXPECT_FLOAT_EQ(l.cells[3].atlas[2], 8.0f);
}

TEST(PrintLayout, GridSizeKeepsWithinTenThousandCells) {
  struct row {
    float w, h, cell;
    int rows, columns;
    float out;
  } rows[] = {
      {100, 50, 1, 51, 101, 1},
      {10, 200000, 1, 10000, 1, 20},
      {300000, 10, 1, 1, 10000, 30},
  };
  for (const row& r : rows) {
    int nr = 0, nc = 0;
    EXPECT_FLOAT_EQ(gridsize(r.w, r.h, r.cell, &nr, &nc), r.out);
    EXPECT_EQ(nr, r.rows);
    EXPECT_EQ(nc, r.columns);
  }
}

TEST(PrintOverlay, OnlyPixelsAlikeOverWhiteAndBlackComeThroughMirrored) {
  const uint8_t white[] = {10, 20, 30, 255, 255, 255, 1, 2, 3};
  const uint8_t black[] = {10, 20, 30, 0, 0, 0, 1, 2, 4};
  uint8_t out[12];
  std::memset(out, 77, sizeof out);
  overlayopaque(white, black, 3, 1, 12, out);
  const uint8_t want[] = {77, 77, 77, 77, 77, 77, 10, 20, 30, 77, 77, 77};
  EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
}

// Each pixel of a rendered side says where it was: red and blue its column,
// green its row.
zimageitem* codedimage(int w, int h) {
  zimageitem* im = newimage(w, h, 24, 100, 2);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      uint8_t* p = im->pixels + static_cast<size_t>(r) * im->rowbytes + 3 * c;
      p[0] = static_cast<uint8_t>(c & 255), p[1] = static_cast<uint8_t>(r & 255), p[2] = static_cast<uint8_t>(c >> 8);
    }
  return im;
}

class PrintAtlas : public RenderDocTest {
 protected:
  void TearDown() override {
    for (zfolddesign* d : boarded_) d->facesection = nullptr;
    for (zitemtree*& t : trees_) ideletetree_impl(&t);
    RenderDocTest::TearDown();
  }
  // Three flat panels 100 x 100 side by side.
  zfolddesign* threepanels() { return tube({100, 100, 100}, 100, 3.1415927f); }
  // The same with a small logo printed on the middle panel's outside.
  zfolddesign* logocarton() {
    zfolddesign* d = threepanels();
    printbox(d->facelist->next, 0, 140, 40, 160, 60);
    return d;
  }
  // The design's outside board (or the side's: 2 inside, 3 edge): a picture
  // of 8 x 8 pixels standing as a tile 20 x 10 from the origin, its left
  // half of one shade and its right half of another, in a board section the
  // fixture frees; the only side switched on.
  zimageitem* boardpicture(zfolddesign* d, uint8_t left, uint8_t right, int side = 1) {
    zitemtree* section = newnamedtreenode("D1");
    trees_.push_back(section);
    boarded_.push_back(d);
    d->facesection = section;
    zitemtree* board = newnamedtreenode("BOARD");
    addsectionnode(board, "BOARD", 5, section);
    zimageitem* picture = newimage(8, 8, 24, 100, 2);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) std::memset(picture->pixels + r * picture->rowbytes + 3 * c, c < 4 ? left : right, 3);
    picture->fourcorner = 1;
    picture->corners[0] = {0, 0};
    picture->corners[1] = {20, 0};
    picture->corners[2] = {0, 10};
    picture->corners[3] = {20, 10};
    picture->itemnum = static_cast<uint16_t>(100 * side);
    additemnode(doc_, picture, board, nullptr);
    d->texflags = static_cast<int16_t>(1 << (side - 1));
    return picture;
  }
  // The side of the design seen through (rule: the rule of the creases
  // whose band it shows), its first crease, at x 100, the reverse board's;
  // the torn top solid green, laid as it is read, 48 x 24.
  static void seethrough(zfolddesign* d, int side, int16_t rule) {
    zimageitem* torn = newimage(8, 4, 24, 100, 2);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* p = torn->pixels + y * torn->rowbytes + 3 * x;
        p[0] = 0, p[1] = 255, p[2] = 0;
      }
    torn->fourcorner = 1;
    torn->corners[0] = {0, 0};
    torn->corners[1] = {48, 0};
    torn->corners[2] = {0, 24};
    torn->corners[3] = {48, 24};
    d->torntop = torn;
    d->foldlist->items = foldtest::outline({{100, 0}, {100, 100}}, rule);
    d->reboardside[side] = 1;
  }
  static bool tornpixel(const zimageitem* im, int row, int column) {
    uint8_t p[3];
    getimagepixel(im, row, column, p);
    return p[0] < 40 && p[1] > 200 && p[2] < 40;
  }
  // The master's render record, where the images are kept.
  static void giverecord(zfolddesign* d) {
    d->renderrecord = new zrenderrecord;
    d->renderrecord->owner = d;
  }
  static void droprecord(zfolddesign* d) {
    freerenderrecord(d->renderrecord, true);
    delete d->renderrecord;
    d->renderrecord = nullptr;
  }
  std::vector<zitemtree*> trees_;
  std::vector<zfolddesign*> boarded_;
};

TEST_F(PrintAtlas, StripsComeFromTheRenderedRegionAndSwatchesTakeTheSideColour) {
  zfolddesign* d = logocarton();
  zprintlayout l;
  ASSERT_EQ(classifyprint(doc_, d, 0, &l), kPrintItems);
  ASSERT_EQ(l.cells.size(), 3u);
  EXPECT_EQ(l.cells[0].cls, 0);
  EXPECT_EQ(l.cells[1].cls, kPrintItems);
  ASSERT_GT(l.width, 0.0f);
  l.texwidth = 256;
  l.texheight = 128;
  const float ux = l.width / l.texwidth, uy = l.height / l.texheight;
  const int w = static_cast<int>((l.extent[1] - l.extent[0]) / ux + 0.5f);
  const int h = static_cast<int>((l.extent[3] - l.extent[2]) / uy + 0.5f);
  for (int side : {0, 1}) {
    zimageitem* im = codedimage(w, h);
    ASSERT_TRUE(composeatlas(doc_, l, side, im, d, nullptr));
    EXPECT_EQ(im->width, 256);
    EXPECT_EQ(im->height, 128);
    EXPECT_EQ(im->typecode, 199);
    // A point of the printed face finds the rendered pixel of that point.
    for (float x : {5.0f, 50.0f, 95.0f}) {
      const float y = 50.0f;
      float s, t;
      atlaspoint(l, l.cells[1], side, 100 + x, y, &s, &t);
      uint8_t p[3];
      ASSERT_TRUE(getimagepixel(im, static_cast<int>(t * 128), static_cast<int>(s * 256), p));
      const float col = side == 0 ? (l.extent[1] - (100 + x)) / ux : ((100 + x) - l.extent[0]) / ux;
      EXPECT_NEAR(p[0] + 256 * p[2], col, 1.5) << side << " " << x;
      EXPECT_NEAR(p[1], (l.extent[3] - y) / uy, 1.5);
    }
    // The plain faces' swatch is the side's colour.
    float s, t;
    atlaspoint(l, l.cells[0], side, 50, 50, &s, &t);
    uint8_t p[3];
    ASSERT_TRUE(getimagepixel(im, static_cast<int>(t * 128), static_cast<int>(s * 256), p));
    const uint32_t c = (side == 0 ? d->outside : d->inside).diffuse;
    EXPECT_EQ(p[0], c & 0xFF);
    EXPECT_EQ(p[1], (c >> 8) & 0xFF);
    EXPECT_EQ(p[2], (c >> 16) & 0xFF);
    destroyimageitem(&im);
  }
}

TEST_F(PrintAtlas, MarksOnTheEdgeAreNotPrint) {
  zfolddesign* d = tube({100, 100}, 100, 3.1415927f);
  // A notch-sized mark against the first face's outline.
  printbox(d->facelist, 0, 0.1f, 40, 0.3f, 42);
  zprintlayout l;
  EXPECT_EQ(classifyprint(doc_, d, 0, &l), kPrintNone);
  EXPECT_TRUE(l.cells.empty());
  // The inside has no print sections.
  EXPECT_EQ(classifyprint(doc_, d, 1, &l), kPrintNone);
}

// Pixels of the picture that are neither white nor the board's colour.
int printedpixels(const zimageitem* im, uint32_t board) {
  int n = 0;
  for (int r = 0; im != nullptr && r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t p[3];
      getimagepixel(im, r, c, p);
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      const bool plain = p[0] == (board & 0xFF) && p[1] == ((board >> 8) & 0xFF) && p[2] == ((board >> 16) & 0xFF);
      n += !white && !plain;
    }
  return n;
}

TEST_F(PrintAtlas, AWholeDesignGetsItsPackedOutsideImage) {
  zfolddesign* d = logocarton();
  // Without a render record there is nowhere to keep the images.
  EXPECT_EQ(buildprintimages(doc_, d, 2), nullptr);
  giverecord(d);
  zimageitem* im = buildprintimages(doc_, d, 2);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->typecode, 199);
  EXPECT_GE(im->width, 4);
  // The logo's lines reach the strip: some pixels are neither the board's
  // colour nor the white of the atlas.
  EXPECT_GT(printedpixels(im, d->outside.diffuse), 0);
  writepng(im, outdir() / "print-atlas.png");
  // The inside is plain: nothing to render.
  EXPECT_EQ(d->renderrecord->images[1], nullptr);
  // Built once: asked again, the same picture.
  EXPECT_EQ(buildprintimages(doc_, d, 2), im);
  // Released with the record, pixels and all.
  const uint8_t* pixels = im->pixels;
  ASSERT_TRUE(ownsimageblock(pixels));
  freerenderrecord(d->renderrecord, true);
  EXPECT_FALSE(ownsimageblock(pixels));
  droprecord(d);
}

TEST_F(PrintAtlas, RefreshesBuildWhatIsMissingOrWhatIsSelected) {
  zfolddesign* d = logocarton();
  zfolddesign* other = logocarton();
  // Without a record there is nowhere to keep pictures: nothing is made.
  refreshprintimages(doc_);
  EXPECT_EQ(d->renderrecord, nullptr);
  giverecord(d);
  giverecord(other);
  refreshprintimages(doc_);
  auto outside = [](const zfolddesign* x) { return static_cast<zimageitem*>(x->renderrecord->images[0]); };
  ASSERT_NE(outside(d), nullptr);
  ASSERT_NE(outside(other), nullptr);
  const uint32_t board = d->outside.diffuse;
  const int one = printedpixels(outside(d), board);
  EXPECT_GT(one, 0);
  // More print: what exists stays until the design is refreshed as
  // selected; then only its master's pictures are made again.
  printbox(d->facelist->next, 0, 110, 70, 190, 90);
  printbox(other->facelist->next, 0, 110, 70, 190, 90);
  refreshprintimages(doc_);
  EXPECT_EQ(printedpixels(outside(d), board), one);
  zselnode3d sel;
  sel.design = d;
  state()->designselection = &sel;
  refreshselectedprintimages(doc_);
  state()->designselection = nullptr;
  ASSERT_NE(outside(d), nullptr);
  EXPECT_GT(printedpixels(outside(d), board), one);
  EXPECT_EQ(printedpixels(outside(other), board), one);
  // A new graphic level makes the printed masters' pictures again, and one
  // that had none yet gets its own.
  releasedesignside(doc_, other, 1);
  releasedesignside(doc_, other, 2);
  ASSERT_EQ(outside(other), nullptr);
  setcurdoc(doc_);
  state()->graphicres = 1;
  EXPECT_EQ(iSet3DGraphicRes_impl(2), 1);
  EXPECT_NE(outside(d), nullptr);
  EXPECT_NE(outside(other), nullptr);
  droprecord(d);
  droprecord(other);
}

TEST_F(PrintAtlas, ABoardPictureAloneGivesAtLeast256TexelsEachWay) {
  zfolddesign* d = tube({10, 10}, 10, 3.1415927f);
  zimageitem* picture = boardpicture(d, 90, 90);
  // The side's texture and its file's name.
  makelongstr("board.png", 9, &picture->name);
  std::string file;
  EXPECT_EQ(sidetextureimage(doc_, d, 1, &file), picture);
  EXPECT_EQ(file, "board.png");
  EXPECT_EQ(sidetextureimage(doc_, d, 2, &file), nullptr);
  EXPECT_EQ(file, "");
  zprintlayout l;
  EXPECT_EQ(classifyprint(doc_, d, 0, &l), kPrintBoardOnly);
  EXPECT_EQ(classifyprint(doc_, d, 1, &l), kPrintNone);
  giverecord(d);
  zimageitem* im = buildprintimages(doc_, d, 1);
  ASSERT_NE(im, nullptr);
  EXPECT_GE(im->width, 256);
  EXPECT_GE(im->height, 256);
  droprecord(d);
}

TEST_F(PrintAtlas, TheBoardEdgePictureIsKeptExceptForExports) {
  zfolddesign* d = tube({100, 100}, 100, 3.1415927f, 3.0f);
  // A single-wall board: two liners about one fluted medium.
  d->board.nliners = 2;
  d->board.nmediums = 1;
  d->board.liners[0].caliper = d->board.liners[1].caliper = 0.3f;
  d->board.mediums[0].caliper = 0.2f;
  d->board.flutes[0].height = 2.4f;
  d->board.flutes[0].pitch = 8.0f;
  // Without a record only the export's own picture can be made.
  EXPECT_EQ(buildedgeimage(doc_, 0, d), nullptr);
  giverecord(d);
  zimageitem* kept = buildedgeimage(doc_, 0, d);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(buildedgeimage(doc_, 0, d), kept);
  EXPECT_GE(kept->height, 128);
  EXPECT_EQ(kept->width & (kept->width - 1), 0);
  EXPECT_GT(inked(kept), 0.0);
  zimageitem* exported = buildedgeimage(doc_, 10, d);
  ASSERT_NE(exported, nullptr);
  EXPECT_NE(exported, kept);
  EXPECT_EQ(exported->typecode, 21);
  // Upside down against the kept one.
  uint8_t top[3], bottom[3];
  for (int c = 0; c < kept->width; c += 7) {
    getimagepixel(kept, 0, c, top);
    getimagepixel(exported, exported->height - 1, c, bottom);
    EXPECT_EQ(std::memcmp(top, bottom, 3), 0) << c;
  }
  destroyimageitem(&exported);
  // An edge texture repeating over three flute periods is drawn with about
  // three times the texels across (to a power of two).
  zfolddesign* wide = tube({100, 100}, 100, 3.1415927f, 3.0f);
  wide->board = d->board;
  wide->board.enp = 3;
  giverecord(wide);
  zimageitem* three = buildedgeimage(doc_, 0, wide);
  ASSERT_NE(three, nullptr);
  EXPECT_GE(three->width, 2 * kept->width);
  // The most repeats the setting takes, over an edge picture as long as
  // they are: as wide as a texture may be, not a sliver.
  zfolddesign* most = tube({100, 100}, 100, 3.1415927f, 3.0f);
  most->board = d->board;
  most->board.enp = 32767;
  zimageitem* band = boardpicture(most, 40, 200, 3);
  band->corners[1].x = band->corners[3].x = 32767 * 8.0f;
  band->corners[2].y = band->corners[3].y = 3.0f;
  giverecord(most);
  zimageitem* longest = buildedgeimage(doc_, 0, most);
  ASSERT_NE(longest, nullptr);
  EXPECT_GE(longest->width, three->width);
  droprecord(d);
  droprecord(wide);
  droprecord(most);
}

// An export takes a design's own edge texture itself: it is lent, so the
// export table that holds it leaves it to the design.
TEST_F(PrintAtlas, AnExportLendsTheDesignsOwnEdgeTexture) {
  zfolddesign* d = tube({100, 100}, 100, 3.1415927f, 3.0f);
  std::strcpy(d->flutecode, "C");
  zimageitem* own = boardpicture(d, 40, 200, 3);
  EXPECT_EQ(buildedgeimage(doc_, 10, d), own);
  EXPECT_EQ(::boardpicture(doc_, 10, d), own);
  EXPECT_NE(own->typecode, 21);
  zimagetable t;
  int index[1];
  ASSERT_EQ(buildboardtable(doc_, &t, index, 1), 1);
  EXPECT_EQ(t.entries[0].picture, own);
  freeimagetable(&t);
  EXPECT_TRUE(ownsimageblock(own->pixels));
  // A picture that carries the drawn pictures' code (a document may give it
  // any) is not lent: the table would free it with the others.
  own->typecode = 21;
  zimageitem* drawn = buildedgeimage(doc_, 10, d);
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(drawn, own);
  destroyimageitem(&drawn);
  ASSERT_EQ(buildboardtable(doc_, &t, index, 1), 1);
  EXPECT_NE(t.entries[0].picture, own);
  freeimagetable(&t);
  EXPECT_TRUE(ownsimageblock(own->pixels));
  own->typecode = 14;
  // Kept for the view it is drawn from the picture, not the picture.
  giverecord(d);
  zimageitem* kept = buildedgeimage(doc_, 0, d);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, own);
  droprecord(d);
}

// A see-through side shows the reverse board's torn top along its folds,
// where the fold is in the side's picture (the outside is mirrored, the
// inside not); a board picture laid over the side hides it.
TEST_F(PrintAtlas, TheReverseBoardShowsThroughASeeThroughSide) {
  struct row {
    const char* what;
    int side;
    int16_t rule;  // the rule of the creases whose band the side shows
    bool board;
    bool shows;
  } rows[] = {
      {"outside", 0, 108, false, true},
      {"inside", 1, 109, false, true},
      {"outside under a board picture", 0, 108, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    zfolddesign* d = threepanels();
    seethrough(d, r.side, r.rule);
    printbox(d->facelist->next->next, r.side, 240, 40, 260, 60);
    if (r.board) boardpicture(d, 90, 90);
    zprintlayout l;
    EXPECT_EQ(classifyprint(doc_, d, r.side, &l), kPrintLinked);
    EXPECT_TRUE(l.cells.empty());
    giverecord(d);
    buildprintimages(doc_, d, 1);
    const auto* im = static_cast<const zimageitem*>(d->renderrecord->images[r.side]);
    ASSERT_NE(im, nullptr);
    zsize_tag e{};
    imageextent(im, &e);
    // The picture's column of a flat x.
    const auto column = [&](float x) {
      const float f = (x - e.xmin) / (e.xmax - e.xmin);
      return static_cast<int>((r.side == 0 ? 1.0f - f : f) * im->width);
    };
    const int row = im->height / 2;
    const auto green = [&](int c) { return tornpixel(im, row, c); };
    EXPECT_EQ(green(column(100)), r.shows);
    EXPECT_FALSE(green(column(200)));
    EXPECT_FALSE(green(column(50)));
    droprecord(d);
  }
}

// A face's own picture stands for the whole design's there: its print over
// the side's laid board picture, or with the reverse board seen through it.
TEST_F(PrintAtlas, AFacePictureHoldsTheBoardUnderItsPrint) {
  struct row {
    const char* what;
    bool board, seen;
  } rows[] = {{"a board picture", true, false}, {"a see-through side", false, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    zfolddesign* d = logocarton();
    zfoldface* f = d->facelist->next;  // 100 to 200 across, the logo in its middle
    if (r.board) boardpicture(d, 90, 90);
    if (r.seen) seethrough(d, 0, 108);
    giverecord(d);
    zimageitem* im = buildfaceprintimages(doc_, d, f, 2);
    ASSERT_NE(im, nullptr);
    EXPECT_GT(printedpixels(im, d->outside.diffuse), 0);
    int grey = 0;
    for (int y = 0; y < im->height; y += 4)
      for (int x = 0; x < im->width; x += 4) {
        uint8_t p[3];
        getimagepixel(im, y, x, p);
        grey += p[0] == 90 && p[1] == 90 && p[2] == 90;
      }
    EXPECT_EQ(grey > 0, r.board);
    // The crease at x 100 is the face's left edge, its image's right edge
    // from the outside.
    zsize_tag e{};
    imageextent(im, &e);
    const int edge = static_cast<int>((e.xmax - 100.4f) / (e.xmax - e.xmin) * im->width);
    EXPECT_EQ(tornpixel(im, im->height / 2, edge), r.seen);
    // The face left of the crease has no print: it gets a picture of the
    // band alone where the band runs along it.
    zfoldface* plain = d->facelist;
    zimageitem* band = buildfaceprintimages(doc_, d, plain, 2);
    EXPECT_EQ(band != nullptr, r.seen);
    if (band != nullptr) {
      imageextent(band, &e);
      const int right = static_cast<int>((e.xmax - 99.6f) / (e.xmax - e.xmin) * band->width);
      EXPECT_TRUE(tornpixel(band, band->height / 2, right));
      EXPECT_FALSE(tornpixel(band, band->height / 2, band->width / 2));
    }
    droprecord(d);
  }
}

// A face drawn alone gets a picture of its own print, placed over its flat
// extent; a plain face none; the pictures go with the face.
TEST_F(PrintAtlas, AFaceGetsAPictureOfItsOwnPrintThatGoesWithIt) {
  zfolddesign* d = logocarton();
  zfoldface* printed = d->facelist->next;
  zimageitem* im = buildfaceprintimages(doc_, d, printed, 2);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(printed->printimages[0], im);
  EXPECT_EQ(printed->printimages[1], nullptr);
  EXPECT_GT(printedpixels(im, d->outside.diffuse), 0);
  zsize_tag e{};
  imageextent(im, &e);
  EXPECT_LE(e.xmin, 100.01f);
  EXPECT_GE(e.xmax, 199.99f);
  EXPECT_EQ(buildfaceprintimages(doc_, d, printed, 2), im);  // kept at its size
  EXPECT_EQ(buildfaceprintimages(doc_, d, d->facelist, 2), nullptr);
  EXPECT_EQ(d->facelist->printimages[0], nullptr);
  // A side's look released takes its face pictures with it, and only
  // that side's; the next build draws them again.
  printed->printimages[1] = newimage(8, 8, 24, 100, 2);
  releasedesignside(doc_, d, 1);
  EXPECT_EQ(printed->printimages[0], nullptr);
  EXPECT_NE(printed->printimages[1], nullptr);
  destroyimageitem(&printed->printimages[1]);
  im = buildfaceprintimages(doc_, d, printed, 2);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(printed->printimages[0], im);
  // A face that goes frees its pictures, pixels and all.
  zfoldface* lone = newfoldface();
  lone->printimages[1] = newimage(8, 8, 24, 100, 2);
  const uint8_t* pixels = lone->printimages[1]->pixels;
  ASSERT_TRUE(ownsimageblock(pixels));
  freefoldface(lone);
  EXPECT_FALSE(ownsimageblock(pixels));
}

// The image maker keeps its template's placement and numbers around new
// pixels; face pictures above 1,024 a side are replaced by halved copies.
TEST_F(PrintAtlas, ImageCopiesAndBoundedFacePictures) {
  zimageitem* t = codedimage(4, 2);
  t->itemnum = 100;
  t->typecode = 7;
  t->fourcorner = 1;
  t->corners[2] = {30, 40};
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  zimageitem* c = imagefromrgb(t, 2, 1, rgb);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->width, 2);
  EXPECT_EQ(c->height, 1);
  EXPECT_EQ(c->bits, 24);
  EXPECT_EQ(c->itemnum, 100);
  EXPECT_EQ(c->typecode, 7);
  EXPECT_EQ(c->fourcorner, 1);
  EXPECT_FLOAT_EQ(c->corners[2].y, 40.0f);
  EXPECT_EQ(std::memcmp(c->pixels, rgb, sizeof rgb), 0);
  EXPECT_EQ(imagefromrgb(t, 2, 1, nullptr), nullptr);
  EXPECT_EQ(imagefromrgb(t, 0, 1, rgb), nullptr);
  destroyimageitem(&c);
  destroyimageitem(&t);

  zfolddesign* d = threepanels();
  zfoldface* big = d->facelist;
  big->printimages[0] = codedimage(2048, 512);
  big->printimages[0]->fourcorner = 1;
  big->printimages[0]->corners[1] = {100, 0};
  d->facelist->next->printimages[1] = codedimage(256, 256);
  const zimageitem* small = d->facelist->next->printimages[1];
  EXPECT_EQ(boundfacepictures(doc_), 1);
  ASSERT_NE(big->printimages[0], nullptr);
  EXPECT_EQ(big->printimages[0]->width, 1024);
  EXPECT_EQ(big->printimages[0]->height, 256);
  EXPECT_FLOAT_EQ(big->printimages[0]->corners[1].x, 100.0f);
  // Column 2k of the copy samples column 4k of the original (red its low byte).
  uint8_t p[3];
  getimagepixel(big->printimages[0], 0, 10, p);
  EXPECT_EQ(p[0], 20);
  EXPECT_EQ(d->facelist->next->printimages[1], small);
  EXPECT_EQ(boundfacepictures(doc_), 0);
}

// A picture group of a face's outside as the print conversion makes it: its
// clip outline x0..x1 by y0..y1 as "CLIP" and the picture as item 200; mode 0
// the background, 1 the outside print.
zitemtree* picturegroup(zdoc_tag* doc, zfoldface* f, zimageitem* im, float x0, float y0, float x1, float y1,
                        int mode = 0) {
  zitemtree* clip = nullptr;
  treeadditems(doc, foldtest::outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}), 1, &clip);
  zitemtree* group = newtreenode();
  addsectionnode(group, "G", 1, nullptr);
  addsectionnode(clip, "CLIP", 100, group);
  clip->header->classcode = kSectionClassOwnExtent;
  im->itemnum = 200;
  zitemtree* node = nullptr;
  additemnode(doc, im, group, &node);
  node->extent = clip->extent;
  group->extent = clip->extent;
  addfill(group, kSectionClassImages, 0, mode, f);
  group->extent = clip->extent;
  return group;
}

zimageitem* placedpicture(int w, int h, int bits, float x0, float y0, float x1, float y1) {
  zimageitem* im = newimage(w, h, bits, 100, 2);
  im->fourcorner = 1;
  im->corners[0] = {x0, y0};
  im->corners[1] = {x1, y0};
  im->corners[2] = {x0, y1};
  im->corners[3] = {x1, y1};
  makelongstr("logo.png", 8, &im->name);
  im->extflag = 1;
  return im;
}

// On save a face's whole-face picture is bounded to about 1,600 x 1,600
// pixels, kept whole when smaller, cut to its group (the cut keeping the
// placement of the pixels it keeps) and dropped when its group shows none
// of it; a group short of the face is left as it is.
TEST_F(PrintAtlas, SavedFacePicturesAreBoundedAndCutToTheirGroup) {
  struct row {
    int w, h, bits;
    float x1;            // the picture's right edge; the face and its group end at 100
    float x0 = 0;
    int keptw, kepth;    // 0: the picture goes
    float keptx1;
  } rows[] = {
      {2400, 2000, 24, 100, 0, 2400, 2000, 100},
      {4000, 4000, 24, 100, 0, 1600, 1600, 100},
      {30000, 1000, 8, 100, 0, 8000, 266, 100},
      {400, 100, 24, 200, 0, 200, 100, 100},     // half of it over the face
      {100, 100, 24, 400, 300, 0, 0, 0},         // beside the face
  };
  int designs = 0;  // each row adds one; the earlier ones are bounded again, and stay
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << " x " << r.h << " to " << r.x1);
    ++designs;
    zfolddesign* d = threepanels();
    zfoldface* f = d->facelist;
    zitemtree* group = picturegroup(doc_, f, placedpicture(r.w, r.h, r.bits, r.x0, 0, r.x1, 100), 0, 0, 100, 100);
    printtrees_.push_back(f->printitems);
    // The next face's group covers only half of it.
    zitemtree* half = picturegroup(doc_, f->next, placedpicture(3000, 3000, 8, 100, 0, 200, 100), 100, 0, 150, 100);
    printtrees_.push_back(f->next->printitems);
    EXPECT_EQ(rescalefaceimages(doc_), designs);
    zitemtree* node = nullptr;
    finditembynum(group, 200, &node);
    if (r.keptw == 0) {
      EXPECT_EQ(node, nullptr);
    } else {
      ASSERT_NE(node, nullptr);
      const zimageitem* im = asimage(node->item);
      EXPECT_EQ(im->width, r.keptw);
      EXPECT_EQ(im->height, r.kepth);
      EXPECT_NE(im->pixels, nullptr);
      EXPECT_FLOAT_EQ(im->corners[0].x, 0.0f);
      EXPECT_NEAR(im->corners[3].x, r.keptx1, 0.01f);
      EXPECT_FLOAT_EQ(im->corners[3].y, 100.0f);
      EXPECT_EQ(longstrtext(im->name), "logo.png");
      EXPECT_EQ(im->extflag, 1);
    }
    EXPECT_FLOAT_EQ(group->extent.xmax, 100.0f);
    zitemtree* untouched = nullptr;
    finditembynum(half, 200, &untouched);
    ASSERT_NE(untouched, nullptr);
    EXPECT_EQ(asimage(untouched->item)->width, 3000);
    clearmsg();
  }
}

// A side's board picture is laid tile by tile over the faces from where the
// picture stands, kept on the record, made again once its side is
// released, and what a board-only side's print image is drawn from.
TEST_F(PrintAtlas, ABoardPictureIsLaidTileByTileOverTheFaces) {
  zfolddesign* d = threepanels();
  // Its left half dark, its right half light.
  boardpicture(d, 20, 230);
  EXPECT_EQ(flatboardpicture(doc_, d, 0), nullptr);  // no record to keep it on
  giverecord(d);
  const zimageitem* flat = flatboardpicture(doc_, d, 0);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(d->renderrecord->flatpictures[0], flat);
  EXPECT_EQ(d->renderrecord->flatstate[0], 2);
  EXPECT_EQ(flatboardpicture(doc_, d, 1), nullptr);  // no inside picture
  zsize_tag faces{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
    itemlistextent(f->outlineitems, &e);
    faces.xmin = std::min(faces.xmin, e.xmin), faces.xmax = std::max(faces.xmax, e.xmax);
    faces.ymin = std::min(faces.ymin, e.ymin), faces.ymax = std::max(faces.ymax, e.ymax);
  }
  zsize_tag e{};
  imageextent(flat, &e);
  EXPECT_LE(e.xmin, faces.xmin + 0.01f);
  EXPECT_GE(e.xmax, faces.xmax - 0.01f);
  EXPECT_GE(e.ymax, faces.ymax - 0.01f);
  auto shade = [&](float x, float y) {
    const int c = static_cast<int>((x - e.xmin) / (e.xmax - e.xmin) * flat->width);
    const int r = static_cast<int>((e.ymax - y) / (e.ymax - e.ymin) * flat->height);
    uint8_t p[3];
    getimagepixel(flat, r, c, p);
    return static_cast<int>(p[0]);
  };
  for (const float x : {5.0f, 105.0f, 245.0f}) {
    EXPECT_LT(shade(x, 50), 60) << x;
    EXPECT_GT(shade(x + 10, 50), 180) << x;
  }
  EXPECT_EQ(flatboardpicture(doc_, d, 0), flat);  // kept
  // Released, the side's laid-out picture is made again.
  releasedesignside(doc_, d, 1);
  EXPECT_EQ(d->renderrecord->flatstate[0], 3);
  const zimageitem* again = flatboardpicture(doc_, d, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, flat);
  EXPECT_EQ(d->renderrecord->flatstate[0], 2);
  // The board-only side is drawn from it: over the faces, not the tile.
  zimageitem* im = buildprintimages(doc_, d, 1);
  ASSERT_NE(im, nullptr);
  imageextent(im, &e);
  EXPECT_GE(e.xmax - e.xmin, faces.xmax - faces.xmin - 0.01f);
  droprecord(d);
}

// A face whose picture covers it all is drawn no finer than the picture's
// own pixels.
TEST_F(PrintAtlas, AFacePictureIsNotDrawnFinerThanItsPixels) {
  struct row {
    int pixels;
    int most, least;  // the face picture's width
  } rows[] = {{8, 16, 1}, {1024, 4096, 128}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.pixels);
    zfolddesign* d = threepanels();
    zfoldface* f = d->facelist;
    zimageitem* picture = placedpicture(r.pixels, r.pixels, 24, 0, 0, 100, 100);
    std::memset(picture->pixels, 60, static_cast<size_t>(picture->rowbytes) * picture->height);
    picturegroup(doc_, f, picture, 0, 0, 100, 100, 1);  // the outside's print
    printtrees_.push_back(f->printitems);
    zimageitem* im = buildfaceprintimages(doc_, d, f, 2);
    ASSERT_NE(im, nullptr);
    EXPECT_LE(im->width, r.most);
    EXPECT_GE(im->width, r.least);
    EXPECT_GT(printedpixels(im, d->outside.diffuse), 0);
  }
}

// The laid board picture stands as the picture is placed: mirrored for the
// side it is seen from, turned for the grain, or at any turn. Each of its
// quarters shows where the picture drawn by itself shows it, and the next
// tile along the picture's side repeats it.
TEST_F(PrintAtlas, ALaidBoardPictureStandsAsThePictureIsPlaced) {
  struct row {
    const char* what;
    zcoord_tag corners[4];
  } rows[] = {
      {"upright", {{0, 0}, {20, 0}, {0, 10}, {20, 10}}},
      {"mirrored across", {{20, 0}, {0, 0}, {20, 10}, {0, 10}}},
      {"turned a quarter", {{10, 0}, {10, 20}, {0, 0}, {0, 20}}},
      {"turned 30 degrees", {{55, 51.339746f}, {72.320508f, 61.339746f}, {50, 60}, {67.320508f, 70}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    zfolddesign* d = threepanels();
    giverecord(d);
    // Red tells the columns' halves apart, green the rows'.
    zimageitem* picture = newimage(8, 8, 24, 100, 2);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* p = picture->pixels + y * picture->rowbytes + 3 * x;
        p[0] = x < 4 ? 40 : 200, p[1] = y < 4 ? 40 : 200, p[2] = 100;
      }
    picture->fourcorner = 1;
    std::copy(r.corners, r.corners + 4, picture->corners);
    const zimageitem* flat = renderflatboardpicture(doc_, d, picture, 0, true);
    ASSERT_NE(flat, nullptr);
    // The picture drawn by itself over its extent, 8 pixels a unit.
    zsize_tag box{};
    imageextent(picture, &box);
    zitemtree* alone = newnamedtreenode("A");
    zitemtree* held = newnamedtreenode("B");
    zitem* copy = icopyitem_impl(picture);
    copy->next = nullptr;
    static_cast<zimageitem*>(copy)->itemnum = 100;
    additemnode(doc_, copy, held, nullptr);
    addsectionnode(held, "B", 1, alone);
    const int dw = static_cast<int>(8 * (box.xmax - box.xmin)), dh = static_cast<int>(8 * (box.ymax - box.ymin));
    zimageitem* drawn = plotsectionflat(doc_, alone, box, dw, dh, 0xFFFFFFu);
    ideletetree_impl(&alone);
    ASSERT_NE(drawn, nullptr);
    zsize_tag e{};
    imageextent(flat, &e);
    const auto pixel = [](const zimageitem* im, const zsize_tag& b, zcoord_tag q, uint8_t* p) {
      getimagepixel(im, static_cast<int>((b.ymax - q.y) / (b.ymax - b.ymin) * im->height),
                    static_cast<int>((q.x - b.xmin) / (b.xmax - b.xmin) * im->width), p);
    };
    // A point of the picture by its fractions across and down from corner 2.
    const zcoord_tag* c = r.corners;
    const auto at = [&](float a, float b) {
      return zcoord_tag{c[2].x + a * (c[1].x - c[0].x) + b * (c[0].x - c[2].x),
                        c[2].y + a * (c[1].y - c[0].y) + b * (c[0].y - c[2].y)};
    };
    for (const float fa : {0.25f, 0.75f})
      for (const float fb : {0.25f, 0.75f}) {
        uint8_t want[3], got[3], next[3];
        pixel(drawn, box, at(fa, fb), want);
        pixel(flat, e, at(fa, fb), got);
        // The next tile across that lies over the faces.
        const zcoord_tag ahead = at(fa + 1.0f, fb), behind = at(fa - 1.0f, fb);
        pixel(flat, e, ahead.x >= e.xmin && ahead.y >= e.ymin ? ahead : behind, next);
        EXPECT_EQ(got[0], want[0]) << fa << ", " << fb;
        EXPECT_EQ(got[1], want[1]) << fa << ", " << fb;
        EXPECT_EQ(std::memcmp(next, got, 3), 0) << fa << ", " << fb;
      }
    destroyimageitem(&drawn);
    destroyimageitem(&picture);
    droprecord(d);
  }
}

}  // namespace
