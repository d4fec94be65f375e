// Board texture tiles and the torn-top band along reboard folds.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "buildpaths.h"
#include "core/fold/boardtexture.h"
#include "core/fold/editservices.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldservices.h"
#include "core/fold/unfolded.h"
#include "core/lang/longstr.h"
#include "core/fold/printimages3d.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

#ifndef QB_CORE_TEST_OUTPUT_DIR
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

// The torn-top texture is not shipped: the tests bring a small picture,
// twice as wide as high, written here.
std::string smallpicture() {
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  // Each test its own file: the suite's tests run side by side.
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string path = (dir / ("reboardtorntop-" + name + ".png")).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  const int w = 8, h = 4;
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * 3; ++x) row[static_cast<size_t>(x)] = static_cast<png_byte>((x * 30 + y * 60) & 0xFF);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return path;
}

using BoardTexture = FoldDocTest;

TEST_F(BoardTexture, TileGridsStartAtOrBelowTheBox) {
  zfolddesign* d = design({});
  struct c {
    float xmin;
    bool stagger;
    int count;
    float x;
    int across;
  };
  const c cases[] = {
      {20.0f, false, 0, 20.0f, 2},   // an exact multiple starts there
      {12.0f, true, 2, 2.5f, 2},     // 2.5 to the right of 10, then back by a whole tile
      {13.0f, true, 2, 12.5f, 2},
      {-5.0f, false, 0, -10.0f, 2},
  };
  d->staggeraxis = 1;
  for (const c& k : cases) {
    const zsize_tag box{k.xmin, k.xmin + 10.0f, 0.0f, 5.0f};
    const ztilegrid g = texturegrid(d, k.stagger, k.count, box, 10.0f, 5.0f);
    EXPECT_FLOAT_EQ(g.x, k.x) << k.xmin;
    EXPECT_EQ(g.across, k.across) << k.xmin;
    EXPECT_EQ(g.y, 0.0f);
  }
  EXPECT_TRUE(tilepiecewhole(99.99f, 100.0f));
  EXPECT_FALSE(tilepiecewhole(99.9f, 100.0f));
}

TEST_F(BoardTexture, TheBandFollowsTheSideAndTheReversedFlag) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 3.14159265f);
  f->items = foldtest::outline({{10, 0}, {10, 10}}, 109);
  d->reboardstate = 0;
  // Without the picture the band is off.
  EXPECT_EQ(reboardsetup(doc_, d), 1);
  EXPECT_EQ(d->reboardside[0], 2);
  EXPECT_EQ(d->reboardside[1], 2);
  ASSERT_TRUE(loadreboardtexturefile(d, smallpicture().c_str()));
  d->reboardstate = 0;
  d->reversed = 1;
  reboardsetup(doc_, d);
  EXPECT_EQ(d->reboardside[0], 1);
  EXPECT_EQ(d->reboardside[1], 2);
  EXPECT_EQ(reboardruletype(d, 0), 109);
  const zsize_tag near{9, 11, 2, 8}, far{30, 40, 0, 10};
  EXPECT_EQ(reboardoverlap(doc_, d, 0, near), 1);
  EXPECT_EQ(reboardoverlap(doc_, d, 0, far), 0);
  EXPECT_EQ(reboardoverlap(doc_, d, 1, near), 0);
  d->reboardenabled = 0;
  EXPECT_EQ(reboardoverlap(doc_, d, 0, near), 0);
  d->reboardenabled = 1;
  // The board section with its band.
  d->reals3[1] = 1.0f;
  zitemtree* holder = newnamedtreenode("FACE1");
  zitemtree* board = makeboardsection(doc_, holder, d, 0, 1, zsize_tag{0, 20, 0, 10}, nullptr, true);
  ASSERT_NE(board, nullptr);
  zitemtree* band = findsubsection(board, "REBOARD");
  clearmsg();
  ASSERT_NE(band, nullptr);
  int whole = 0, cut = 0;
  foreachsectionentry(band, [&](zitemtree* e) {
    if (e->kind == TREE_LEAF) ++whole;
    else if (e->header != nullptr && e->header->classcode == kSectionClassImages) ++cut;
  });
  EXPECT_GT(whole + cut, 0);
  EXPECT_GT(cut, 0);  // the box cuts the band's tiles at its edges
  // Lengthened beyond the fold's ends, the band is cut back to its faces
  // within a box that would hold all of it.
  zitemtree* wide = newnamedtreenode("FACE2");
  zitemtree* all = makeboardsection(doc_, wide, d, 0, 1, zsize_tag{-50, 50, -50, 50}, nullptr, true);
  ASSERT_NE(all, nullptr);
  zitemtree* faceband = findsubsection(all, "REBOARD");
  clearmsg();
  ASSERT_NE(faceband, nullptr);
  zsize_tag e{};
  sectionpaintextent(faceband, &e);
  EXPECT_GE(e.ymin, -0.01f);
  EXPECT_LE(e.ymax, 10.01f);
  EXPECT_LT(e.xmin, 10.0f);
  EXPECT_GT(e.xmax, 10.0f);
  ideletetree_impl(&wide);
  ideletetree_impl(&holder);
  EXPECT_TRUE(msgok());
}

// The torn-top tiles lie on the grid of the texture's size, not at the
// band's edge: a band about y = 30 takes the row of tiles from y = 24 (the
// texture is 48 x 24).
TEST_F(BoardTexture, BandTilesLieOnTheTextureGrid) {
  zfolddesign* d = design({foldtest::square(0, 0, 20)});
  zfold* f = fold(d, d->facelist, nullptr, 0, 30, 20, 30, 3.14159265f);
  f->items = foldtest::outline({{0, 30}, {20, 30}}, 108);
  d->reals3[1] = 1.0f;
  ASSERT_TRUE(loadreboardtexturefile(d, smallpicture().c_str()));
  d->reboardside[0] = 1;
  zitemtree* holder = newnamedtreenode("FACE1");
  zitemtree* band = makereboardsection(doc_, d, 0, zsize_tag{0, 20, 0, 60}, holder, 1);
  ASSERT_NE(band, nullptr);
  zitemtree* cut = findsubsection(band, "C1");
  clearmsg();
  ASSERT_NE(cut, nullptr);
  zitemtree* leaf = nullptr;
  finditembynum(cut, 200, &leaf);
  ASSERT_NE(leaf, nullptr);
  const zimageitem* tile = static_cast<const zimageitem*>(leaf->item);
  EXPECT_FLOAT_EQ(tile->corners[0].x, 0.0f);
  EXPECT_FLOAT_EQ(tile->corners[0].y, 24.0f);
  EXPECT_FLOAT_EQ(tile->corners[3].y, 48.0f);
  clearmsg();
  ideletetree_impl(&holder);
}

TEST_F(BoardTexture, TilesCoverTheBox) {
  zfolddesign* d = design({});
  ASSERT_TRUE(loadreboardtexturefile(d, smallpicture().c_str()));
  zimageitem* image = static_cast<zimageitem*>(d->torntop);
  zitemtree* holder = newnamedtreenode("FACE1");
  zitemtree* board = makeboardsection(doc_, holder, d, 0, 1, zsize_tag{0, 50, 0, 30}, image, false);
  ASSERT_NE(board, nullptr);
  int tiles = 0;
  foreachsectionentry(board, [&](zitemtree* e) { tiles += e->kind == TREE_LEAF && e->item->type == ITEM_IMAGE; });
  EXPECT_EQ(tiles, 2 * 2);  // 48 x 24 tiles over 50 x 30
  EXPECT_EQ(board->extent.xmax, 50.0f);
  // Nothing to lay: none, the emptied section stays.
  EXPECT_EQ(makeboardsection(doc_, holder, d, 0, 1, zsize_tag{0, 50, 0, 30}, nullptr, false), nullptr);
  EXPECT_NE(findsubsection(holder, "BOARD"), nullptr);
  clearmsg();
  ideletetree_impl(&holder);
}

}  // namespace

namespace {

using PrintImages = FoldDocTest;

TEST_F(PrintImages, CoveringAndPartialImagesOfAFace) {
  zfolddesign* d = design({});
  zfoldface* f = sectionedface(d, foldtest::square(0, 0, 10));
  zitemtree* holder = f->facesection;
  EXPECT_EQ(classifyfaceprint(doc_, d, 0, false, f, nullptr), 0);
  zitemtree* print = addsubsection(doc_, holder, "PRINT", 300, 0);
  zitemtree* group = addsubsection(doc_, print, "F1", 100, kSectionClassImages);
  zitem* it = nullptr;
  allocitem(&it, ITEM_IMAGE);
  zimageitem* im = static_cast<zimageitem*>(it);
  im->itemnum = 200;
  im->fourcorner = 1;
  additemnode(doc_, im, group, nullptr);
  struct c {
    float width;
    int want;
  };
  // Image areas of 1.2, 1.1, 0.5 and 0.2 times the face.
  for (const c& k : {c{12.0f, 2}, c{11.0f, 1}, c{5.0f, 2}, c{2.0f, 3}}) {
    im->corners[0] = {0, 0};
    im->corners[1] = {k.width, 0};
    im->corners[2] = {0, 10};
    im->corners[3] = {k.width, 10};
    zimageitem* out = nullptr;
    EXPECT_EQ(classifyfaceprint(doc_, d, 0, false, f, &out), k.want) << k.width;
    // The face's picture is the one met, covering or not.
    EXPECT_EQ(out, im) << k.width;
  }
  EXPECT_EQ(largestprintface(doc_, d, false, 1, nullptr, nullptr), f);
  EXPECT_EQ(classifyfaceprint(doc_, d, 0, true, f, nullptr), 0);
  EXPECT_TRUE(msgok());
  dropsectionedface(d);
}

// The picture's size and centre come from the face's image and the
// design's face section, unless the design keeps the tile the print was
// sized to (item 30000 outside, 29999 inside): then from that tile.
TEST_F(PrintImages, PictureDataTakesTheSizingTileWhenTheDesignKeepsOne) {
  zfolddesign* d = design({});
  zfoldface* f = sectionedface(d, foldtest::square(0, 0, 10));
  zitemtree* print = addsubsection(doc_, f->facesection, "PRINT", 300, 0);
  zitemtree* group = addsubsection(doc_, print, "F1", 100, kSectionClassImages);
  zitem* it = nullptr;
  allocitem(&it, ITEM_IMAGE);
  zimageitem* im = static_cast<zimageitem*>(it);
  im->itemnum = 200;
  im->fourcorner = 1;
  im->corners[0] = {0, 0};
  im->corners[1] = {10.5f, 0};
  im->corners[2] = {0, 10};
  im->corners[3] = {10.5f, 10};
  makelongstr("logo.png", 8, &im->name);
  additemnode(doc_, im, group, nullptr);
  d->facesection = newnamedtreenode("D1");
  d->facesection->extent = {0, 10, 0, 10};
  zselnode3d* n = newselnode();
  n->design = d;
  state()->designselection = n;

  z3dimageproperties p{};
  ASSERT_EQ(iGet3dImageData_impl(doc_, false, &p), 5);
  EXPECT_STREQ(p.name, "logo.png");
  EXPECT_FLOAT_EQ(p.width, 10.5f);
  EXPECT_FLOAT_EQ(p.height, 10.0f);
  EXPECT_FLOAT_EQ(p.centrex, 5.0f);

  zitem* t = nullptr;
  allocitem(&t, ITEM_MASK);
  zmaskitem* tile = static_cast<zmaskitem*>(t);
  tile->itemnum = 30000;
  tile->pos = {4, 6};
  tile->width = 8;
  tile->length = 9;
  additemnode(doc_, tile, d->facesection, nullptr);
  ASSERT_EQ(iGet3dImageData_impl(doc_, false, &p), 5);
  EXPECT_FLOAT_EQ(p.width, 8.0f);
  EXPECT_FLOAT_EQ(p.height, 9.0f);
  EXPECT_FLOAT_EQ(p.centrex, 4.0f);
  EXPECT_FLOAT_EQ(p.centrey, 6.0f);
  // An image without a file name keeps an empty name.
  freelongstr(&im->name);
  ASSERT_EQ(iGet3dImageData_impl(doc_, false, &p), 4);
  EXPECT_STREQ(p.name, "");
  // A face printed with something other than a picture still gets the
  // tile's size and place, so that a picture set on it is not empty.
  unlinktreenode(group);
  ideletetree_impl(&group);
  zitemtree* other = addsubsection(doc_, print, "F1", 100, 0);
  for (zitem* i = foldtest::square(0, 0, 2); i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    additemnode(doc_, i, other, nullptr);
    i = next;
  }
  p = z3dimageproperties{};
  ASSERT_EQ(iGet3dImageData_impl(doc_, false, &p), 3);
  EXPECT_STREQ(p.name, "0");
  EXPECT_FLOAT_EQ(p.width, 8.0f);
  EXPECT_FLOAT_EQ(p.centrey, 6.0f);
  clearmsg();
  ideletetree_impl(&d->facesection);
  dropsectionedface(d);
}

// A picture set on a design replaces the print section of each face: the
// faces of the design and of its copies, which the drawing reads their
// print from, must hold the new section (an inside print is new to them).
TEST_F(PrintImages, ASetPictureIsWhatTheFacesOfTheDesignAndItsCopiesHold) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, d));
  zfolddesign* c = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  c->masterp = d;
  sharemasterfacesecs(c);
  zselnode3d* n = newselnode();
  n->design = d;
  state()->designselection = n;
  const std::string picture = smallpicture();
  for (const bool front : {true, false}) {
    EXPECT_EQ(iSet3dImageData_impl(doc_, front, picture.c_str()), 5) << front;
    for (zfolddesign* g : {d, c})
      for (zfoldface* f = g->facelist; f != nullptr; f = f->next) {
        zitemtree* now = findsubsection(f->facesection, front ? "PRINT" : "BACKPRINT");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(front ? f->printitems : f->backprintitems, now) << front << (g == c ? " copy" : " master");
        EXPECT_NE(findsubsection(now, "F1"), nullptr);
      }
    clearmsg();
  }
}

}  // namespace
