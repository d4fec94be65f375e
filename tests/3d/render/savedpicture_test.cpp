// A 3D document saved as a picture file: the rendering reaches the file in
// the format its type asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "../renderfixture.h"
#include "core/lang/message.h"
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
  } cases[] = {{1, "carton3d.jpg", 0xFF}, {2, "carton3d.png", 0x89}};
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
    const int b = std::fgetc(f);
    std::fclose(f);
    EXPECT_EQ(b, c.first) << c.name;
  }
}

}  // namespace
