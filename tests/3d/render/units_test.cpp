// The renderer's arithmetic that needs no context: capability strings, tile
// sizes and grids, image rows, the rendering frame and buffer layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "3d/render/drawdesigns.h"
#include "core/fold/foldscene.h"
#include "3d/render/solidbuffers.h"
#include "3d/render/glcontext.h"
#include "3d/render/offscreen.h"
#include "3d/render/pipeline.h"

namespace {

TEST(RenderCaps, VersionAndVendorStrings) {
  EXPECT_EQ(glversionfromstring("1.2.1"), 12);
  EXPECT_EQ(glversionfromstring("4.5 (Compatibility Profile) Mesa 22.3.6"), 45);
  EXPECT_EQ(glversionfromstring("4"), 0);
  EXPECT_EQ(glversionfromstring(nullptr), 0);
  const struct {
    const char* vendor;
    int code;
  } rows[] = {{"AMD and Intel", 2}, {"Intel Open Source", 3}, {"NVIDIA Corporation", 1}, {"VMware, Inc. NVIDIA", 5},
              {"Parallels and ATI", 4}, {"Mesa", 0}, {nullptr, 0}};
  for (const auto& r : rows) EXPECT_EQ(detectglvendor(r.vendor), r.code) << (r.vendor ? r.vendor : "null");
}

TEST(RenderCaps, ProbeFromStrings) {
  zglcaps c;
  ASSERT_TRUE(capsfromstrings(&c, "4.5 Mesa", "Mesa llvmpipe",
                              "GL_EXT_framebuffer_object GL_EXT_texture_compression_s3tc GL_ARB_vertex_buffer_object",
                              8192, 16.0f));
  EXPECT_EQ(c.maxtexsize, 4096);
  EXPECT_EQ(c.s3tc, 0);  // never on Mesa
  EXPECT_EQ(c.fbo, 1);
  EXPECT_EQ(c.vbo, 1);
  EXPECT_EQ(c.maxanisotropy, 1.0f);
  zglcaps d;
  ASSERT_TRUE(capsfromstrings(&d, "2.1", "NVIDIA", "GL_EXT_texture_compression_s3tc GL_EXT_framebuffer_objectX", 2048,
                              1.0f));
  EXPECT_EQ(d.s3tc, 1);
  EXPECT_EQ(d.fbo, 0);  // a name that only starts the same is not the extension
  zglcaps e;
  EXPECT_FALSE(capsfromstrings(&e, nullptr, "x", "y", 1, 1));
  EXPECT_FALSE(capsfromstrings(&e, "2.1", "x", nullptr, 1, 1));
}

TEST(RenderCaps, SampleSearchStopsAtTheRequestedSamples) {
  // A driver whose accelerated formats go up to 4 samples.
  auto upto4 = [](int want) { return want <= 4 ? want : 0; };
  zglcaps c;
  EXPECT_EQ(searchsamples(&c, 16, upto4), 4);
  EXPECT_EQ(c.maxsamples, 4);
  zglcaps d;
  EXPECT_EQ(searchsamples(&d, 2, upto4), 2);  // a format of 4 is not taken
  zglcaps e;
  EXPECT_EQ(searchsamples(&e, 16, [](int) { return -1; }), 0);
}

TEST(RenderOffscreen, TileSides) {
  zglcaps nvidia;
  nvidia.maxtexsize = 4096;
  nvidia.vendor = 1;
  zglcaps other = nvidia;
  other.vendor = 0;
  const struct {
    const zglcaps* caps;
    int oom, side, tile;
  } rows[] = {{&nvidia, 0, 5000, 4095}, {&nvidia, 0, 3000, 3000}, {&other, 0, 5000, 4096},
              {&other, 1, 2000, 1024}, {&other, 1, 800, 800},     {&other, 0, 4096, 4096}};
  for (const auto& r : rows) EXPECT_EQ(tileside(*r.caps, r.oom, r.side), r.tile) << r.side;
  EXPECT_EQ(texturesidefor(3), 4);
  EXPECT_EQ(texturesidefor(1024), 1024);
  EXPECT_EQ(texturesidefor(1025), 2048);
  const uint8_t white[3] = {255, 255, 255}, offwhite[3] = {255, 255, 254};
  EXPECT_TRUE(testpixelok(white, 255, 255, 255));
  EXPECT_FALSE(testpixelok(offwhite, 255, 255, 255));
}

TEST(RenderPipeline, TileGridsAndRows) {
  const ztilegrid g = tilegrid(3000, 2000, 1024, 1024);
  EXPECT_EQ(g.columns, 3);
  EXPECT_EQ(g.rows, 2);
  EXPECT_EQ(g.lastwidth, 952);
  EXPECT_EQ(g.lastheight, 976);
  const ztilegrid one = tilegrid(800, 600, 800, 600);
  EXPECT_EQ(one.columns * one.rows, 1);
  EXPECT_EQ(tilegrid(0, 10, 4, 4).columns, 0);
  EXPECT_EQ(renderbitmapstride(101), 304);
  EXPECT_EQ(renderbitmapstride(4), 12);
  EXPECT_EQ(renderbitmapstride(3), 12);
}

TEST(RenderPipeline, ViewModeChangesResetOnlyToOrFromThree) {
  for (int a : {0, 1, 2, 4})
    for (int b : {0, 1, 2, 4}) EXPECT_FALSE(viewmodereset(a, b)) << a << b;
  for (int a : {0, 1, 2, 4}) {
    EXPECT_TRUE(viewmodereset(a, 3));
    EXPECT_TRUE(viewmodereset(3, a));
  }
  EXPECT_FALSE(viewmodereset(3, 3));
}

TEST(RenderPipeline, TilesLandBottomUpInTheImage) {
  // A 4 x 3 image from 2 x 2 tiles: the tile of row 0 holds the bottom.
  uint8_t* buffer = new uint8_t[4 * 3 * 3]();
  const uint8_t tile[2 * 2 * 3] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};  // bottom row 1 2, then 3 4
  FinishTiledPass(&buffer, tile, 4, 3, 2, 2, 2, 2, 1, 0);
  EXPECT_EQ(buffer[(2 * 4 + 2) * 3], 1);  // bottom image row, column 2
  EXPECT_EQ(buffer[(2 * 4 + 3) * 3], 2);
  EXPECT_EQ(buffer[(1 * 4 + 2) * 3], 3);
  const uint8_t top[2 * 1 * 3] = {9, 9, 9, 8, 8, 8};
  FinishTiledPass(&buffer, top, 4, 3, 2, 2, 2, 1, 0, 1);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(buffer[3], 8);
  // A lost read-back loses the buffer.
  FinishTiledPass(&buffer, nullptr, 4, 3, 2, 2, 2, 2, 0, 0);
  EXPECT_EQ(buffer, nullptr);
}

TEST(RenderBuffers, RenderingFrameAndLayouts) {
  const float p[3] = {1, 2, 3};
  float q[3];
  toglframe(p, q);
  EXPECT_EQ(std::vector<float>(q, q + 3), (std::vector<float>{1, 3, -2}));
  const float flipped[3] = {-0.0f, -0.0f, -1.0f};  // (0, 0, 1) turned to the other side
  toglframe(flipped, q);
  EXPECT_EQ(q[1], -1.0f);
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[2], 0.0f);
  const zbufferlayout t = bufferlayout(10, true);
  EXPECT_EQ(t.bytes, 320);
  EXPECT_EQ(t.normals, 120);
  EXPECT_EQ(t.texcoords, 240);
  const zbufferlayout u = bufferlayout(10, false);
  EXPECT_EQ(u.bytes, 240);  // 24 bytes a vertex without textures
  EXPECT_EQ(u.texcoords, -1);
  const uint32_t tri[3] = {5, 6, 7};
  uint32_t rev[3];
  reversetriangle(tri, rev);
  EXPECT_EQ(std::vector<uint32_t>(rev, rev + 3), (std::vector<uint32_t>{7, 6, 5}));
  EXPECT_EQ(indexbytes(65535), 2);
  EXPECT_EQ(indexbytes(70000), 4);
}

TEST(RenderDraw, TransparentEntriesComeAfterOpaqueFarToNear) {
  std::vector<zdrawentry> e(4);
  e[0].alpha = 0.25f;
  e[0].depth = 5;
  e[1].alpha = 1.0f;
  e[1].depth = 1;
  e[2].alpha = 0.25f;
  e[2].depth = 9;
  e[3].alpha = 1.0f;
  e[3].depth = 7;
  sortdrawentries(&e);
  EXPECT_EQ(e[0].depth, 1);
  EXPECT_EQ(e[1].depth, 7);
  EXPECT_EQ(e[2].depth, 9);
  EXPECT_EQ(e[3].depth, 5);
  // The section design goes with the see-through ones, opaque as it is.
  zfolddesign section;
  e[0].design = &section;  // opaque, depth 1
  sortdrawentries(&e, &section);
  EXPECT_EQ(e[0].depth, 7);
  EXPECT_EQ(e[1].depth, 9);
  EXPECT_EQ(e[2].depth, 5);
  EXPECT_EQ(e[3].depth, 1);
}

}  // namespace

namespace {

TEST(RenderLists, EdgeBandsAmbientAndSectionCalipers) {
  const struct {
    int kind;
    float height, caliper, first, second;
  } rows[] = {{3, 4.9f, 5, 0.06f, 1}, {4, 4.9f, 5, 0.94f, 0}, {3, 4.9f, 1, 0.1f, 1}, {2, 1, 5, 1, 0}};
  for (const auto& r : rows) {
    float t[2];
    edgebandt(r.kind, r.height, r.caliper, t);
    EXPECT_NEAR(t[0], r.first, 1e-6f) << r.kind << " " << r.caliper;
    EXPECT_EQ(t[1], r.second);
  }
  EXPECT_EQ(lightenambient(0x00000000u), 0x007F7F7Fu);
  EXPECT_EQ(lightenambient(0x00FF0080u), 0x00FF7FBFu);
  EXPECT_FLOAT_EQ(compilecaliper(0.1f, 10), 0.21f);
  EXPECT_FLOAT_EQ(compilecaliper(0.5f, 10), 0.5f);
}

TEST(RenderLists, ATexturedSurfaceModulatesInGrey) {
  // The brighter of diffuse and ambient becomes white, the other the grey
  // of their ratio; a black material a middle grey ambient.
  const struct {
    uint32_t diffuse, ambient, wantdiffuse, wantambient;
  } rows[] = {{0x808080u, 0x262626u, 0xFFFFFFu, 0x4B4B4Bu},
              {0x202020u, 0x808080u, 0x3F3F3Fu, 0xFFFFFFu},
              {0x00A05020u, 0x00301806u, 0xFFFFFFu, 0x494949u},
              {0u, 0u, 0xFFFFFFu, 0x505050u}};
  for (const auto& r : rows) {
    uint32_t d = r.diffuse, a = r.ambient;
    greymodulation(&d, &a);
    EXPECT_EQ(d, r.wantdiffuse) << std::hex << r.diffuse << " " << r.ambient;
    EXPECT_EQ(a, r.wantambient) << std::hex << r.diffuse << " " << r.ambient;
  }
}

TEST(RenderLists, WhetherAPrintFitsOneTextureOfTheWholeDesign) {
  // A 1,000 wide design: at level 2 the cap is 2,048 texels, so a picture
  // must be coarser than 0.8 x 1000 / 2048 = 0.39 units a pixel; at level
  // 3 the cap is 4,096 unless the device's is lower.
  const struct {
    int faces, level;
    float unitsperpixel;
    int device;
    bool fits;
  } rows[] = {
      {1, 4, 0.01f, 4096, true},  {0, 4, 0.01f, 4096, true},  {6, 1, 0.01f, 4096, true},
      {6, 0, 0.01f, 4096, true},  {6, 2, 0.40f, 4096, true},  {6, 2, 0.38f, 4096, false},
      {6, 3, 0.20f, 4096, true},  {6, 3, 0.19f, 4096, false}, {6, 3, 0.20f, 1024, false},
      {6, 3, 0.79f, 1024, true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(fitsonetexture(r.faces, r.level, r.unitsperpixel, 1000.0f, r.device), r.fits)
        << r.faces << " faces, level " << r.level << ", " << r.unitsperpixel << " a pixel, device " << r.device;
  // A board picture over the design: under five thirds of the device's
  // largest texture (4096 * 5 / 3 = 6826 in whole numbers) on both sides.
  EXPECT_TRUE(boardpicturefits(6825, 100, 4096));
  EXPECT_FALSE(boardpicturefits(6826, 100, 4096));
  EXPECT_FALSE(boardpicturefits(100, 6826, 4096));
  EXPECT_TRUE(boardpicturefits(1705, 1705, 1024));
  EXPECT_FALSE(boardpicturefits(1706, 10, 1024));
}

}  // namespace

#include "3d/render/background.h"
#include "core/graphics/images.h"
#include "core/model/item.h"

namespace {

TEST(RenderBackground, PlacementPaddingAndShadow) {
  const float whole[4] = {0, 1, 0, 1};
  const zbgquad q = backgroundquad(400, 300, 1000, 500, 2, whole);
  EXPECT_EQ(q.left, 166);
  EXPECT_EQ(q.right, 833);
  EXPECT_EQ(q.bottom, 0);
  EXPECT_EQ(q.top, 500);
  const float upper[4] = {0, 1, 0.5f, 1};  // the second of two tile rows
  const zbgquad u = backgroundquad(400, 300, 1000, 500, 2, upper);
  EXPECT_EQ(u.bottom, -250);
  EXPECT_EQ(u.top, 250);
  const zbgquad w = backgroundquad(400, 100, 1000, 500, 1, whole);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.right, 1000);
  EXPECT_EQ(w.bottom, 125);
  std::vector<uint8_t> img(600 * 300 * 3);
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 600; ++c) img[(r * 600 + c) * 3] = static_cast<uint8_t>(c == 599 ? 200 : 1);
  int tw = 0, th = 0;
  const std::vector<uint8_t> tex = padbackground(img.data(), 600, 300, &tw, &th);
  EXPECT_EQ(tw, 1024);
  EXPECT_EQ(th, 512);
  EXPECT_EQ(tex[(0 * 1024 + 1023) * 3], 200);  // the last pixel repeated to the right
  EXPECT_EQ(tex[(511 * 1024 + 10) * 3], 1);    // the last row repeated below
  EXPECT_FALSE(drawsshadow(0x10000u, 1, 0));
  EXPECT_TRUE(drawsshadow(0xFFFFFFu, 1, 0));
  EXPECT_FALSE(drawsshadow(0xFFFFFFu, 0, 0));
  EXPECT_FALSE(drawsshadow(0xFFFFFFu, 1, 1));
}

// A picture 4 x 2 fitted to the height of views 8 and 16 wide: each
// source pixel covers 2 x 2, a wider view fills its sides; a tile sees its
// own part; rows run up from the bottom with flip, down from the top
// without.
TEST(RenderBackground, FittedRowsSampleTheirPartOfThePicture) {
  zimageitem* im = newimage(4, 2, 24, 72, 2);
  ASSERT_NE(im, nullptr);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) {
      uint8_t* p = im->pixels + r * im->rowbytes + 3 * c;
      p[0] = static_cast<uint8_t>(10 * (c + 1)), p[1] = static_cast<uint8_t>(100 * r), p[2] = 7;
    }
  auto red = [](const std::vector<uint8_t>& rows, int rowlength, int i, int j) { return rows[i * rowlength + 3 * j]; };
  auto green = [](const std::vector<uint8_t>& rows, int rowlength, int i, int j) {
    return rows[i * rowlength + 3 * j + 1];
  };
  const uint32_t fill = 0x0000FFu;  // red 255
  const std::vector<uint8_t> whole = fittedimagerows(im, 8, 8, 4, 4, fill, true, 0, 1, 0, 24);
  ASSERT_EQ(whole.size(), 96u);
  struct Case {
    int i, j, red, green;
  } cases[] = {{0, 0, 10, 100}, {0, 7, 40, 100}, {3, 2, 20, 0}, {1, 5, 30, 100}, {2, 5, 30, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(red(whole, 24, k.i, k.j), k.red) << k.i << "," << k.j;
    EXPECT_EQ(green(whole, 24, k.i, k.j), k.green) << k.i << "," << k.j;
  }
  // Without flip the first row is the picture's top.
  const std::vector<uint8_t> down = fittedimagerows(im, 8, 8, 4, 4, fill, false, 0, 1, 0, 24);
  EXPECT_EQ(green(down, 24, 0, 0), 0);
  EXPECT_EQ(green(down, 24, 3, 0), 100);
  // A view twice as wide: four columns of fill on either side.
  const std::vector<uint8_t> wide = fittedimagerows(im, 16, 16, 4, 4, fill, true, 0, 1, 0, 48);
  EXPECT_EQ(red(wide, 48, 0, 3), 255);
  EXPECT_EQ(red(wide, 48, 0, 4), 10);
  EXPECT_EQ(red(wide, 48, 0, 11), 40);
  EXPECT_EQ(red(wide, 48, 0, 12), 255);
  // The right half of the view as a tile, and its upper row of tiles.
  const std::vector<uint8_t> right = fittedimagerows(im, 8, 4, 4, 2, fill, true, 0.5f, 1, 0.5f, 12);
  EXPECT_EQ(red(right, 12, 0, 0), 30);
  EXPECT_EQ(green(right, 12, 0, 0), 0);
  EXPECT_TRUE(fittedimagerows(nullptr, 8, 8, 4, 4, fill, true, 0, 1, 0, 24).empty());
  EXPECT_TRUE(fittedimagerows(im, 8, 8, 0, 4, fill, true, 0, 1, 0, 24).empty());
  destroyimageitem(&im);
}

}  // namespace
