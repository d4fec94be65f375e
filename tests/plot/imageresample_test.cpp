// Upright copies of placed pictures for vector outputs that write rasters.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/model/item.h"
#include "plot/imageplot.h"

namespace {

// A picture of 2 x 2 pixels of 1 mm, its top left corner at (0, 2): red and
// white above, white and blue below.
zimageitem* picture() {
  zimageitem* im = newimage(2, 2, (4 << 8) | 24, 254, 1);
  std::memset(im->pixels, 255, static_cast<size_t>(im->rowbytes) * 2);
  im->pixels[1] = im->pixels[2] = 0;
  uint8_t* blue = im->pixels + im->rowbytes + 3;
  blue[0] = blue[1] = 0;
  im->trans = {0, 2, 1, 0, 0, 1};
  setimagecorners(im, 2, 2);
  return im;
}

std::array<int, 3> pixel(const zimageitem* im, int row, int column) {
  uint8_t rgb[3] = {0, 0, 0};
  EXPECT_TRUE(getimagepixel(im, row, column, rgb));
  return {rgb[0], rgb[1], rgb[2]};
}

}  // namespace

TEST(ImageResample, CopiesBlendNeighbouringPixelsAndAreKeptByTheContext) {
  zimageitem* im = picture();
  zimagecache* context = nullptr;
  zimageitem* copy = resampleimage(im, &context, nullptr, 0.5, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 4);
  EXPECT_EQ(copy->height, 4);
  makegreypalette(copy);
  // The corner pixels keep their colours; the ones between them blend the
  // neighbours by nearness instead of stepping from one to the next.
  EXPECT_EQ(pixel(copy, 0, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pixel(copy, 0, 1), (std::array<int, 3>{255, 64, 64}));
  EXPECT_EQ(pixel(copy, 3, 3), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(copy->corners[0].x, 0.0f);
  EXPECT_EQ(copy->corners[3].y, 2.0f);
  // The same picture and area again: the copy already made.
  EXPECT_EQ(resampleimage(im, &context, nullptr, 0.5, nullptr), copy);
  releaseimagecontext(&context);
  EXPECT_EQ(context, nullptr);
  destroyimageitem(&im);
}

TEST(ImageResample, WindowAndClipBoundTheCopy) {
  zimageitem* im = picture();
  zimagecache* context = nullptr;
  // The clip's extent: the lower left millimetre, the blue pixel's column
  // left out.
  zitem* clip = newlinexy(0, 0, 1, 1);
  zimageitem* copy = resampleimage(im, &context, nullptr, 0.5, clip);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 2);
  EXPECT_EQ(copy->height, 2);
  EXPECT_EQ(copy->corners[3].x, 1.0f);
  EXPECT_EQ(copy->corners[3].y, 1.0f);
  // Nothing of the picture inside the window; too many pixels to hold.
  const zsize_tag away{5, 6, 5, 6};
  EXPECT_EQ(resampleimage(im, &context, &away, 0.5, nullptr), nullptr);
  EXPECT_EQ(resampleimage(im, &context, nullptr, 1e-4 * 1.5, nullptr), nullptr);
  ideleteitem_impl(&clip);
  releaseimagecontext(&context);
  destroyimageitem(&im);
}
