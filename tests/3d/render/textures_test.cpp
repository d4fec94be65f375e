// Texture sides from images, levels and the device, faded copies, and the
// halving retry that lowers the device's limit.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/textures.h"
#include "tests/facility.h"

namespace {

// Fills an image with one grey by writing the same row h times, since all three bytes of each
// pixel hold the value. The caller owns the result and frees it with destroyimageitem.
zimageitem* picture(int w, int h, uint8_t value) {
  zimageitem* im = newimage(w, h, 24, 100, 2);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3, value);
  for (int r = 0; r < h; ++r) putimagerow(im, r, row.data(), im->rowbytes);
  return im;
}

TEST(RenderTextureUnits, SidesAndLevels) {
  // Rounds down to a power of two but not below 256: 700 gives 512, an exact 512 stays, and 100
  // comes up to 256.
  EXPECT_EQ(pow2below(1500), 1024);
  EXPECT_EQ(pow2below(700), 512);
  EXPECT_EQ(pow2below(300), 256);
  EXPECT_EQ(pow2below(100), 256);
  EXPECT_EQ(pow2below(512), 512);
  EXPECT_EQ(pow2atleast128(100), 128);
  const struct {
    int wanted, level;
    bool doublecap;
    int devicemax, texels;
  } rows[] = {{3000, 2, true, 0, 2048}, {3000, 2, false, 0, 1024}, {3000, 1, true, 0, 1024},
              {3000, 1, false, 0, 1024}, {3, 1, false, 0, 4},       {5000, 4, false, 2048, 2048},
              {5000, 4, false, 0, 4096}};
  // A device maximum of 0 sets no limit: 5000 at level 4 gives 4096 then, but 2048 under a maximum
  // of 2048. The double cap matters at level 2, where 3000 gives 2048 instead of 1024, and not at
  // level 1.
  for (const auto& r : rows)
    EXPECT_EQ(texturesize(r.wanted, r.level, r.doublecap, r.devicemax), r.texels) << r.wanted << " " << r.level;
  zimageitem* a = picture(1500, 700, 0);
  zimageitem* b = picture(300, 100, 0);
  int w = 0, h = 0;
  // Each side is rounded by itself, so the proportions can change: 300 by 100 becomes a square of
  // 256.
  texturesides(a, -2.0f, 1, false, 4096, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 512);
  texturesides(b, -2.0f, 1, false, 4096, &w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 256);
  destroyimageitem(&a);
  destroyimageitem(&b);
  // The second argument is the percentage of the colour kept, the rest going to white: 255 - (255
  // - 100) * 40 / 100 = 193.
  EXPECT_EQ(fadedchannel(100, 40), 193);
  EXPECT_EQ(fadedchannel(100, 100), 100);
  EXPECT_EQ(fadedchannel(0, 0), 255);
  // The finest filter wants anisotropy of more than one: without it the
  // texture is filtered nearest, not linear.
  EXPECT_EQ(texturefilter(2, true, 16.0f), 2);
  EXPECT_EQ(texturefilter(2, false, 16.0f), 0);
  EXPECT_EQ(texturefilter(2, true, 1.0f), 0);
  EXPECT_EQ(texturefilter(1, false, 1.0f), 1);
  EXPECT_EQ(texturefilter(0, true, 16.0f), 0);
}

TEST(RenderTextureUnits, NearestResampling) {
  zimageitem* im = newimage(2, 1, 24, 100, 2);
  const uint8_t row[6] = {10, 20, 30, 40, 50, 60};
  putimagerow(im, 0, row, im->rowbytes);
  // The height comes before the width: the result is 2 rows of 4 pixels, 3 bytes each, so the
  // second row starts at byte 12. Each source pixel covers two columns, which puts the second one
  // at byte 6.
  uint8_t* px = resampleimage(im, 2, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[3], 10);
  EXPECT_EQ(px[6], 40);
  EXPECT_EQ(px[12], 10);  // second row repeats the first
  delete[] px;
  destroyimageitem(&im);
}

using RenderTextures = RenderDocTest;

TEST_F(RenderTextures, AFailingSideCapsLaterTextures) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0 && createglcontext(), "an EGL display (Mesa)");
  InitialiseOpenGL();
  // The limit is shared render state that this test lowers, so it is put back at the end.
  const int saved = renderstate().caps.maxtexsize;
  doc_->foldmodel->texturelevel = 4;
  zimageitem* im = picture(4096, 2048, 90);
  // Makes uploads with a side above 2048 fail until it is set to 0 again. The 4096 width is halved
  // once, while the height that already fits stays.
  gtextureuploadlimit = 2048;
  ztexture* t = makeTexture(doc_, im, -1.0f, false);
  gtextureuploadlimit = 0;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 2048);
  EXPECT_EQ(t->height, 2048);
  EXPECT_EQ(renderstate().caps.maxtexsize, 2048);
  deletetexture(&t);
  EXPECT_EQ(t, nullptr);
  // A picture taken at its own size beyond the limit, halved until it
  // goes up, never raises the limit.
  renderstate().caps.maxtexsize = 1024;
  gtextureuploadlimit = 2048;
  t = makeTexture(doc_, im, -1.0f, false);
  gtextureuploadlimit = 0;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 2048);
  EXPECT_EQ(renderstate().caps.maxtexsize, 1024);
  deletetexture(&t);
  renderstate().caps.maxtexsize = 2048;
  ztexture* f = fadedtexture(doc_, im, 40);
  ASSERT_NE(f, nullptr);
  deletetexture(&f);
  // Short of memory, only forced textures are made.
  doc_->foldmodel->outofmemory = 1;
  // The last argument forces the texture through despite the memory flag.
  EXPECT_EQ(makeTexture(doc_, im, -2.0f, false), nullptr);
  ztexture* forced = makeTexture(doc_, im, -2.0f, true);
  EXPECT_NE(forced, nullptr);
  deletetexture(&forced);
  doc_->foldmodel->outofmemory = 0;
  renderstate().caps.maxtexsize = saved;
  destroyimageitem(&im);
}

}  // namespace
