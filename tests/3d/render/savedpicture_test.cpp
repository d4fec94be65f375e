// A 3D document saved as a picture file: the rendering reaches the file in
// the format its type asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "../renderfixture.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"
#include "korvid/docplots.h"
#include "korvid/rasterimages.h"

namespace {

using SavedPicture = RenderDocTest;

TEST_F(SavedPicture, AFoldedCartonIsWrittenAsJpegOrPng) {
  carton();
  window800();
  struct Case {
    int type;
    const char* name;
    unsigned char first;  // the format's first byte
    int colourtype;       // of a PNG file: 2 RGB, 6 with alpha
  } cases[] = {{1, "carton3d.jpg", 0xFF, -1}, {2, "carton3d.png", 0x89, 2}, {7, "carton3dalpha.png", 0x89, 6}};
  for (const Case& c : cases) {
    const std::string file = (outdir() / c.name).string();
    std::filesystem::remove(file);
    clearmsg();
    int32_t w = 0, h = 0;
    EXPECT_EQ(isavebitmap_impl(doc_, view_, c.type, 0, file.c_str(), "", 0, 0, "", 120, 90, 0, 0, 0, 0, 0, 80,
                               &w, &h),
              1)
        << c.name;
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr) << c.name;
    unsigned char head[26] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    ASSERT_EQ(n, sizeof head) << c.name;
    EXPECT_EQ(head[0], c.first) << c.name;
    if (c.colourtype >= 0) { EXPECT_EQ(head[25], c.colourtype) << c.name; }
  }
  // Without a view the document is pictured through a camera of its own.
  const std::string own = (outdir() / "carton3dnoview.png").string();
  std::filesystem::remove(own);
  EXPECT_EQ(isavebitmap_impl(doc_, nullptr, 2, 0, own.c_str(), "", 0, 0, "", 120, 90, 0, 0, 0, 0, 0, 80, nullptr,
                             nullptr),
            1);
  EXPECT_TRUE(std::filesystem::exists(own));
  // With fit the sides keep their total and follow the 3D view's shape.
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  int32_t w = 0, h = 0;
  const std::string file = (outdir() / "carton3dfit.png").string();
  EXPECT_EQ(isavebitmap_impl(doc_, view_, 2, 0, file.c_str(), "", 0, 0, "", 120, 90, 0, 0, 0, 0, 1, 80, &w, &h), 1);
  EXPECT_EQ(w + h, 210);
  float aw = 0, ah = 0;
  ASSERT_EQ(iget3dviewaspect_impl(doc_, view_, &aw, &ah), 1);
  EXPECT_NEAR(static_cast<float>(w) / static_cast<float>(h), aw / ah, 0.05f * aw / ah);
}

// A document plot into a bitmap draws the 3D picture into that bitmap, at
// the corner of the area it was given; outside the area stays as it was.
TEST_F(SavedPicture, ABitmapPlotOfAFoldedCartonHoldsItsPicture) {
  carton();
  window800();
  zview_tag* previous = getcurview();
  setcurview(view_);
  setcurdoc(doc_);
  zbitmapplot bitmap;
  ASSERT_TRUE(beginbitmapplot(160, 100, 6, qb::rgbcolor(255, 255, 255), &bitmap));
  zenviron env;
  initenviron(doc_, doc_->rootsection, &env);
  zseldata selection;
  iinitseldata_impl(&selection);
  const ztransform_tag t{0, 0, 1, 0, 0, 1};
  const zsize_tag extent{0, 335, 0, 40};
  clearmsg();
  EXPECT_EQ(renderplotbitmap(doc_, view_, &env, &selection, &t, 0, &extent, 40, 0, 160, 100, 0.0f, 6, 80, 0), 1);
  finishbitmap(&bitmap, nullptr);
  ASSERT_NE(bitmap.bitmap, nullptr);
  const qb::rastersurface& s = *bitmap.bitmap->surface();
  auto inked = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = s.bits() + static_cast<int64_t>(s.stride()) * y + 3 * x;
        if (p[0] != 255 || p[1] != 255 || p[2] != 255) ++n;
      }
    return n;
  };
  EXPECT_GT(inked(40, 160), 100);
  EXPECT_EQ(inked(0, 40), 0);
  idelseldata_impl(&selection);
  setcurview(previous);
}

}  // namespace
