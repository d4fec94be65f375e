// Image items: row sizes and limits, packing, PackBits rows, grey ramps,
// palettes and the shared store.
#include "core/graphics/images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../fold/foldfixture.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"

namespace {

struct ImageHolder {
  zimageitem* image;
  explicit ImageHolder(zimageitem* i) : image(i) {}
  ~ImageHolder() {
    if (image != nullptr) destroyimageitem(&image);
  }
};

TEST(Images, RowsArePackedToTheByteAndNeverPadded) {
  struct Case {
    int32_t width;
    int format;
    int kind;
    int32_t rowbytes;
  } cases[] = {{3, 1, 0, 1}, {3, 2, 1, 1}, {3, 4, 2, 2}, {3, 8, 3, 3}, {3, 24, 4, 9}, {5, 4 | (5 << 8), 5, 3}};
  for (const Case& c : cases) {
    ImageHolder h(newimage(c.width, 2, c.format, 100, 2));
    ASSERT_NE(h.image, nullptr) << c.format;
    EXPECT_EQ(h.image->rowbytes, c.rowbytes) << c.format;
    EXPECT_EQ(h.image->pixelkind, c.kind) << c.format;
    EXPECT_EQ(h.image->typecode, 14);
  }
}

TEST(Images, SizesBeyondTheLimitsMakeNoImage) {
  EXPECT_EQ(newimage(0, 10, 8, 100, 2), nullptr);
  EXPECT_EQ(newimage(10, -1, 8, 100, 2), nullptr);
  EXPECT_EQ(newimage(18000, 20000, 24, 100, 2), nullptr);   // over the pixel memory limit
  // Rows are as long as the width makes them, also past 54,000 bytes.
  ImageHolder ok(newimage(18001, 1, 24, 100, 2));
  ASSERT_NE(ok.image, nullptr);
  EXPECT_EQ(ok.image->rowbytes, 54003);
}

TEST(Images, NaturalSizeFollowsTheResolutionUnit) {
  ImageHolder h(newimage(254, 100, 8, 254, 2));
  // Per inch: 254 pixels at 254 dpi are 25.4 mm; the image hangs below its origin.
  EXPECT_FLOAT_EQ(h.image->corners[3].x, 25.4f);
  EXPECT_FLOAT_EQ(h.image->corners[0].y, -10.0f);
  setimageunit(1, h.image);
  EXPECT_FLOAT_EQ(h.image->corners[3].x, 10.0f);
}

TEST(Images, PackingRoundTripsEveryWidth) {
  const uint8_t values[] = {1, 0, 3, 2, 15, 7, 0, 9, 4, 11};
  for (int bits : {1, 2, 4}) {
    const int mask = (1 << bits) - 1;
    std::vector<uint8_t> in(10), packed(10), out(10);
    for (int i = 0; i < 10; ++i) in[static_cast<size_t>(i)] = static_cast<uint8_t>(values[i] & mask);
    packrowbits(in.data(), bits, 10, packed.data());
    unpackrowbits(packed.data(), bits, 10, out.data());
    EXPECT_EQ(in, out) << bits;
  }
  // Leftmost pixel in the most significant bits.
  const uint8_t ones[3] = {1, 0, 1};
  uint8_t byte = 0;
  packrowbits(ones, 1, 3, &byte);
  EXPECT_EQ(byte, 0xA0);
  // Another width is refused with the output left as it was.
  for (int bits : {0, 3, 16}) {
    std::vector<uint8_t> out(4, 0x5A);
    testing::internal::CaptureStderr();
    packrowbits(ones, bits, 3, out.data());
    unpackrowbits(ones, bits, 3, out.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "!Unsupported data width\n\n!Unsupported data width\n\n");
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0x5A)) << bits;
  }
}

TEST(Images, PackBitsRowsRoundTripAndRefuseDamage) {
  ImageHolder h(newimage(200, 2, 8, 100, 2));
  std::vector<uint8_t> row(200, 7);
  putimagerow(h.image, 0, row.data(), 200);
  for (int i = 0; i < 200; ++i) row[static_cast<size_t>(i)] = static_cast<uint8_t>(i & 1);
  putimagerow(h.image, 1, row.data(), 200);
  std::vector<uint8_t> packed(400);
  // 200 equal bytes: two repeats of 128 and 72.
  ASSERT_EQ(getpackedrow(h.image, 0, packed.data()), 4);
  EXPECT_EQ(packed[0], 257 - 128);
  EXPECT_EQ(packed[2], 257 - 72);
  // Alternating bytes: literal runs of at most 128.
  const int n = getpackedrow(h.image, 1, packed.data());
  EXPECT_EQ(packed[0], 127);
  EXPECT_EQ(n, 2 + 200);
  ImageHolder copy(newimage(200, 2, 8, 100, 2));
  int32_t used = 0;
  ASSERT_TRUE(putpackedrow(copy.image, 1, packed.data(), n, &used));
  EXPECT_EQ(used, n);
  EXPECT_EQ(std::memcmp(copy.image->pixels + 200, h.image->pixels + 200, 200), 0);
  // Runs past the data or the row are refused.
  EXPECT_FALSE(putpackedrow(copy.image, 1, packed.data(), n - 1, &used));
  const uint8_t toolong[] = {127, 1};
  EXPECT_FALSE(putpackedrow(copy.image, 0, toolong, 2, &used));
  const uint8_t overrow[] = {129, 5, 129, 5};  // 2 x 128 bytes into a row of 200
  EXPECT_FALSE(putpackedrow(copy.image, 0, overrow, 4, &used));
}

// A single byte before each pair of equal bytes is the worst case of the
// packing: four bytes for every three. Callers size their row buffers by the
// bound, so it must hold for every row.
TEST(Images, PackedRowsStayWithinTheirBound) {
  struct Case {
    int32_t width;
    int format;
    int32_t packed;  // what the pattern packs to
  } cases[] = {{300, 8, 400}, {301, 8, 402}, {302, 8, 403}, {1, 8, 2}, {5, 24, 15}};
  for (const Case& c : cases) {
    ImageHolder h(newimage(c.width, 1, c.format, 100, 2));
    ASSERT_NE(h.image, nullptr);
    const int32_t n = h.image->rowbytes;
    for (int32_t i = 0; i < n; ++i) h.image->pixels[i] = static_cast<uint8_t>(i % 3 == 0 ? 1 + i % 5 : 9);
    std::vector<uint8_t> packed(static_cast<size_t>(2 * n + 8));
    EXPECT_EQ(getpackedrow(h.image, 0, packed.data()), c.packed) << c.width;
    EXPECT_LE(c.packed, packedrowbound(h.image)) << c.width;
  }
}

TEST(Images, GreyRampsSaturateWithBrightness) {
  ImageHolder h(newimage(4, 1, 8, 100, 2));
  h.image->brightness = 2.0f;
  makegreypalette(h.image);
  EXPECT_EQ(greytable()[127], 254);
  EXPECT_EQ(greytable()[128], 255);
  imagepolarity(h.image) = 0;
  makegreypalette(h.image);
  EXPECT_EQ(greytable()[127], 255);
  EXPECT_EQ(greytable()[128], 254);
  // One-bit images of polarity 0 show value 1 black.
  ImageHolder bw(newimage(8, 1, 1, 100, 0));
  const uint8_t row = 0x80;
  putimagerow(bw.image, 0, &row, 1);
  uint8_t rgb[3];
  ASSERT_TRUE(getimagepixel(bw.image, 0, 0, rgb));
  EXPECT_EQ(rgb[0], 0);
  ASSERT_TRUE(getimagepixel(bw.image, 0, 1, rgb));
  EXPECT_EQ(rgb[0], 255);
}

TEST(Images, PalettesShowTheHighByteAndAreReused) {
  ImageHolder h(newimage(2, 1, 8 | (6 << 8), 100, 2));
  h.image->palette = inewimagepal_impl(2);
  h.image->palette->entries[3] = 0x12AB;
  const uint8_t row[2] = {1, 0};
  putimagerow(h.image, 0, row, 2);
  uint8_t rgb[3];
  ASSERT_TRUE(getimagepixel(h.image, 0, 0, rgb));
  EXPECT_EQ(rgb[0], 0x12);
  zimagepal* given = h.image->palette;
  freeimage(h.image);
  EXPECT_EQ(inewimagepal_impl(2), given);
  freeimagepal(given);
}

TEST(Images, TheStoreSharesEqualPicturesAndFreesAtTheLastRelease) {
  const int before = imagestorecount();
  zimageitem* a = newimage(4, 4, 24, 100, 2);
  zimageitem* b = newimage(4, 4, 24, 100, 2);
  a->pixels[0] = b->pixels[0] = 9;
  loadimagedata(1, 0, a);
  loadimagedata(1, 0, b);
  EXPECT_EQ(imagestorecount(), before + 1);
  EXPECT_EQ(a->shared, b->shared);
  EXPECT_EQ(a->pixels, b->pixels);
  // Releasing one keeps the pixels for the other.
  releaseimageref(a);
  EXPECT_EQ(imagestorecount(), before + 1);
  EXPECT_EQ(b->pixels[0], 9);
  releaseimageref(b);
  EXPECT_EQ(imagestorecount(), before);
  zitem* ia = a;
  zitem* ib = b;
  ideleteitem_impl(&ia);
  ideleteitem_impl(&ib);
  // Equal pixels under different names are two pictures.
  zimageitem* c = newimage(2, 2, 8, 100, 2);
  zimageitem* d = newimage(2, 2, 8, 100, 2);
  setimageattrs(c, 0, "ONE.PNG", 0, 0);
  setimageattrs(d, 0, "TWO.PNG", 0, 0);
  loadimagedata(1, 0, c);
  loadimagedata(1, 0, d);
  EXPECT_NE(c->shared, d->shared);
  destroyimageitem(&c);
  destroyimageitem(&d);
  EXPECT_EQ(imagestorecount(), before);
}

TEST(Images, AlikeWhenFewerThanOneInAHundredBytesDiffer) {
  ImageHolder a(newimage(100, 100, 24, 100, 2));
  ImageHolder b(newimage(100, 100, 24, 100, 2));
  for (int i = 0; i < 98; ++i) b.image->pixels[i * 7] = 1;
  EXPECT_TRUE(imagesalike(a.image, b.image));
  for (int i = 98; i < 298; ++i) b.image->pixels[i * 7] = 1;
  EXPECT_FALSE(imagesalike(a.image, b.image));
}

// An image entered in the store, compressed only: as a workspace gives it.
zimageitem* compressedonly(const zimageitem* from, int kind) {
  std::vector<uint8_t> bytes;
  char code[7] = "      ";
  const bool ok = kind == 3 ? writejpegimage(from, 90, &bytes, code) : writepngimage(from, &bytes, code);
  if (!ok) return nullptr;
  zitem* item = nullptr;
  allocitem(&item, ITEM_IMAGE);
  zimageitem* im = asimage(item);
  im->width = from->width;
  im->height = from->height;
  im->pixelkind = from->pixelkind;
  im->bits = from->bits;
  im->polarity = from->polarity;
  im->xres = im->yres = 100;
  im->encoding = static_cast<int16_t>(kind);
  im->source = allocimageblock(static_cast<int64_t>(bytes.size()));
  std::memcpy(im->source, bytes.data(), bytes.size());
  im->sourcelen = static_cast<int32_t>(bytes.size());
  newimageentry(im);
  return im;
}

TEST(Images, AReleaseWhileItemsMoveKeepsTheEntry) {
  const int before = imagestorecount();
  zimageitem* a = newimage(3, 3, 8, 100, 2);
  loadimagedata(1, 0, a);
  const int verb = gwork->parsedcmd.cmdcode;
  gwork->parsedcmd.cmdcode = VERB_TRANSFORM;
  releaseimageref(a);
  gwork->parsedcmd.cmdcode = verb;
  EXPECT_EQ(imagestorecount(), before + 1);
  EXPECT_NE(a->pixels, nullptr);
  destroyimageitem(&a);
  EXPECT_EQ(imagestorecount(), before);
}

TEST(Images, DecodingAPngCopyLeavesTheOtherSharersASoundPicture) {
  ImageHolder original(newimage(6, 5, 8, 100, 2));
  for (int i = 0; i < 30; ++i) original.image->pixels[i] = static_cast<uint8_t>(i * 8);
  zimageitem* a = compressedonly(original.image, 2);
  ASSERT_NE(a, nullptr);
  // A copy of the item points at the same entry and the same PNG bytes.
  zimageitem* b = asimage(icopyitem_impl(a));
  decodeimagedata(a);
  ASSERT_NE(a->pixels, nullptr);
  EXPECT_EQ(a->source, nullptr);  // the PNG copy is gone from the decoded item
  EXPECT_EQ(a->shared->source, nullptr);
  decodeimagedata(b);
  EXPECT_EQ(b->pixels, a->pixels);
  // Saving the other item encodes the picture anew instead of reaching for
  // the dropped bytes.
  ASSERT_TRUE(compressimage(b, 90));
  EXPECT_EQ(b->encoding, 2);
  EXPECT_EQ(b->source, a->shared->source);
  char code[7] = "      ";
  zimageitem* back = readimagebytes(b->source, static_cast<size_t>(b->sourcelen), 2, code);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(back->pixels, original.image->pixels, 30), 0);
  destroyimageitem(&back);
  zitem* ib = b;
  ideleteitem_impl(&ib);
  destroyimageitem(&a);
}

TEST(Images, AJpegCopyStaysAndItsPixelsCanBeUnloaded) {
  ImageHolder original(newimage(8, 8, 24, 100, 2));
  std::memset(original.image->pixels, 200, 192);
  zimageitem* a = compressedonly(original.image, 3);
  ASSERT_NE(a, nullptr);
  uint8_t* jpeg = a->source;
  decodeimagedata(a);
  ASSERT_NE(a->pixels, nullptr);
  EXPECT_EQ(a->source, jpeg);
  EXPECT_EQ(a->shared->pixels, a->pixels);
  // One user: the pixels may go and come back from the JPEG copy.
  a->shared->usecount = 1;
  dropimagepixels(a);
  EXPECT_EQ(a->pixels, nullptr);
  EXPECT_EQ(a->decoded, 0);
  decodeimagedata(a);
  ASSERT_NE(a->pixels, nullptr);
  EXPECT_NEAR(a->pixels[100], 200, 3);
  // Two users: they stay.
  a->shared->usecount = 2;
  uint8_t* kept = a->pixels;
  dropimagepixels(a);
  EXPECT_EQ(a->pixels, kept);
  destroyimageitem(&a);
}

TEST(Images, EqualJpegBytesShareTheEntryWithoutDecoding) {
  ImageHolder original(newimage(8, 8, 8, 100, 2));
  std::memset(original.image->pixels, 90, 64);
  zimageitem* a = compressedonly(original.image, 3);
  ASSERT_NE(a, nullptr);
  zimageitem* b = asimage(icopyitem_impl(a));
  b->shared = nullptr;
  b->source = allocimageblock(a->sourcelen);
  std::memcpy(b->source, a->source, static_cast<size_t>(a->sourcelen));
  loadimagedata(1, 0, b);
  EXPECT_EQ(b->shared, a->shared);
  EXPECT_EQ(b->source, a->source);  // its own equal bytes are given up
  EXPECT_EQ(b->pixels, nullptr);
  EXPECT_EQ(b->decoded, 0);
  zitem* ib = b;
  ideleteitem_impl(&ib);
  destroyimageitem(&a);
}

TEST(Images, AFailedEncodingKeepsNoCopyAndSaysWhy) {
  ImageHolder bits(newimage(8, 2, 1, 100, 0));
  bits.image->encoding = 3;  // asked for as JPEG, which one-bit images cannot be
  clearmsg();
  EXPECT_FALSE(compressimage(bits.image, 90));
  EXPECT_EQ(std::string(gwork->messagecode, 6), "JPGERR");
  EXPECT_EQ(bits.image->source, nullptr);
  EXPECT_EQ(bits.image->sourcelen, 0);
  clearmsg();
}

TEST(Images, OldFormRowsDecodeFromTheirPackedForm) {
  ImageHolder original(newimage(300, 3, 8, 100, 2));
  for (int i = 0; i < 900; ++i) original.image->pixels[i] = static_cast<uint8_t>(i < 300 ? 5 : i % 7);
  std::vector<uint8_t> stored;
  std::vector<uint8_t> row(400);
  for (int y = 0; y < 3; ++y) {
    const int n = getpackedrow(original.image, y, row.data());
    stored.push_back(static_cast<uint8_t>(n >> 8));
    stored.push_back(static_cast<uint8_t>(n));
    stored.insert(stored.end(), row.begin(), row.begin() + n);
  }
  for (size_t cut : {stored.size(), stored.size() - 1}) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_IMAGE);
    zimageitem* im = asimage(item);
    im->width = 300;
    im->height = 3;
    im->pixelkind = 3;
    im->bits = 8;
    im->source = stored.data();  // not the store's block: never freed by it
    im->sourcelen = static_cast<int32_t>(cut);
    decodeimagedata(im);
    if (cut == stored.size()) {
      ASSERT_NE(im->pixels, nullptr);
      EXPECT_EQ(std::memcmp(im->pixels, original.image->pixels, 900), 0);
    } else {
      EXPECT_EQ(im->pixels, nullptr);  // a row that runs past the data
    }
    destroyimageitem(&im);
  }
}

TEST(Images, UseCountsHeldAroundACopyFreeWhatNothingHolds) {
  // Entries that earlier work left unheld go at the first release; let them
  // go before counting.
  adjustimageuse(1);
  adjustimageuse(-1);
  const int before = imagestorecount();
  zimageitem* held = newimage(2, 2, 8, 100, 2);
  zimageitem* loose = newimage(3, 2, 8, 100, 2);
  zimageitem* kept = newimage(4, 2, 8, 100, 2);
  loadimagedata(0, 1, held);
  loadimagedata(0, 0, loose);
  loadimagedata(0, 0, kept);
  kept->shared->kept = 1;
  adjustimageuse(1);
  EXPECT_EQ(imagestorecount(), before + 3);
  adjustimageuse(-1);
  EXPECT_EQ(imagestorecount(), before + 2);
  EXPECT_EQ(held->shared->usecount, 1);
  zitem* il = loose;
  ideleteitem_impl(&il);
  destroyimageitem(&held);
  destroyimageitem(&kept);
  EXPECT_EQ(imagestorecount(), before);
}

TEST(Images, TheFailureRecordKeepsTheLowestCode) {
  clearoutputfailure();
  notefailure(70);
  notefailure(65);
  notefailure(80);
  EXPECT_EQ(outputfailure(), 65);
  clearoutputfailure();
  EXPECT_EQ(outputfailure(), 0);
}

TEST(Images, QuadrilateralMapsHitTheCornersAndParallelogramsMapLinearly) {
  ImageHolder h(newimage(10, 10, 8, 100, 2));
  struct Quad {
    const char* what;
    zcoord_tag c[4];  // bottom left, bottom right, top left, top right
  } quads[] = {
      {"parallelogram", {{0, -10}, {20, -10}, {5, 0}, {25, 0}}},
      {"trapezoid", {{0, -10}, {30, -10}, {10, 0}, {20, 0}}},
      {"kite", {{0, -12}, {25, -8}, {2, 1}, {18, 3}}},
  };
  for (const Quad& q : quads) {
    std::memcpy(h.image->corners, q.c, sizeof q.c);
    zquadmap map;
    initquadmap(h.image, &map);
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
      zcoord_tag p;
      quadmappoint(&map, uv[k][0], uv[k][1], &p);
      EXPECT_NEAR(p.x, q.c[k].x, 1e-3) << q.what << k;
      EXPECT_NEAR(p.y, q.c[k].y, 1e-3) << q.what << k;
    }
  }
  std::memcpy(h.image->corners, quads[0].c, sizeof quads[0].c);
  zquadmap map;
  initquadmap(h.image, &map);
  zcoord_tag centre;
  quadmappoint(&map, 0.5f, 0.5f, &centre);
  EXPECT_NEAR(centre.x, 12.5f, 1e-4);
  EXPECT_NEAR(centre.y, -5.0f, 1e-4);
  // A trapezoid's sides meet, its top and bottom do not: rows in
  // perspective, columns linear.
  std::memcpy(h.image->corners, quads[1].c, sizeof quads[1].c);
  initquadmap(h.image, &map);
  EXPECT_EQ(map.hasv, 0);
  EXPECT_EQ(map.hasw, 1);
  zcoord_tag middle;
  quadmappoint(&map, 0.5f, 0.5f, &middle);
  EXPECT_NEAR(middle.x, 15.0f, 1e-4);
  EXPECT_GT(middle.y, -5.0f);  // the short top edge is the far one
}

TEST(Images, CropsCopyTheirRowsAndLieOnTheUncroppedQuadrilateral) {
  zimageitem* image = newimage(8, 40, 24, 254, 2);  // 0.8 x 4 mm
  for (int32_t r = 0; r < 40; ++r)
    for (int32_t i = 0; i < 24; ++i) image->pixels[r * 24 + i] = static_cast<uint8_t>(r * 5 + i);
  setimageattrs(image, 0, nullptr, 0.8f, 4.0f);
  zquadmap before;
  initquadmap(image, &before);
  const int32_t made = imagecount();
  ASSERT_TRUE(cropimage(10, 0, 20, 8, 1, image));
  EXPECT_EQ(imagecount(), made + 1);
  EXPECT_EQ(image->height, 10);
  EXPECT_EQ(image->rowbytes, 24);
  EXPECT_EQ(image->pixels[0], 50);
  EXPECT_EQ(image->pixels[9 * 24 + 23], static_cast<uint8_t>(19 * 5 + 23));
  zcoord_tag top, bottom;
  quadmappoint(&before, 0.0f, 10.0f / 40, &top);
  quadmappoint(&before, 0.0f, 20.0f / 40, &bottom);
  EXPECT_NEAR(image->corners[2].y, top.y, 1e-5);
  EXPECT_NEAR(image->corners[0].y, bottom.y, 1e-5);
  EXPECT_NEAR(image->window[3], 3.0f, 1e-5);
  EXPECT_NEAR(image->window[2], 2.0f, 1e-5);
  ASSERT_NE(image->shared, nullptr);
  EXPECT_FALSE(cropimage(5, 5, 5, 8, 1, image));  // nothing inside
  destroyimageitem(&image);
}

TEST(Images, ClipsKeepThePixelsInsideTheBox) {
  ImageHolder h(newimage(100, 50, 8, 100, 2));
  for (int32_t r = 0; r < 50; ++r) std::memset(h.image->pixels + r * 100, r, 100);
  const zsize_tag extent{0, 100, 0, 50};
  const zsize_tag inside{-1, 101, -1, 51};
  const zsize_tag lower{0, 50, 0, 10};
  zimageitem* same = clipimageitem(&extent, &inside, h.image, 1);
  EXPECT_EQ(same->width, 100);
  EXPECT_EQ(same->pixels, h.image->pixels);
  zitem* s = same;
  ideleteitem_impl(&s);
  for (int topdown : {1, 0}) {
    zimageitem* part = clipimageitem(&extent, &lower, h.image, topdown);
    EXPECT_EQ(part->width, 50) << topdown;
    EXPECT_EQ(part->height, 10) << topdown;
    // Counted from the top, the box's lower rows are the picture's last.
    EXPECT_EQ(part->pixels[0], topdown != 0 ? 40 : 0) << topdown;
    destroyimageitem(&part);
  }
}

TEST(Images, PixelUnpackersFollowTheDataKind) {
  struct Case {
    int format;
    uint8_t byte;
    int column;
    uint8_t red;
  } cases[] = {
      {1, 0x40, 1, 255},            // one bit, value 1 of polarity 2: white
      {2, 0x30, 1, 255},            // two bits, value 3
      {4, 0x08, 1, 136},            // four bits, value 8 at step 17
      {8, 0x7F, 0, 127},            // eight bits
      {4 | (5 << 8), 0x01, 1, 0x12},  // four-bit palette entry 1
  };
  for (const Case& c : cases) {
    ImageHolder h(newimage(4, 1, c.format, 100, 2));
    h.image->pixels[0] = c.byte;
    if (h.image->pixelkind == 5) {
      h.image->palette = inewimagepal_impl(2);
      h.image->palette->entries[3] = 0x12AB;
    }
    makegreypalette(h.image);
    const zpixelunpacker unpack = getpixelunpacker(h.image);
    ASSERT_NE(unpack, nullptr) << c.format;
    uint8_t rgb[3];
    unpack(h.image, 0, c.column, rgb);
    EXPECT_EQ(rgb[0], c.red) << c.format;
    if (h.image->pixelkind == 5) {
      freeimagepal(h.image->palette);
      h.image->palette = nullptr;
    }
  }
  ImageHolder odd(newimage(2, 1, 8, 100, 2));
  odd.image->pixelkind = 9;
  EXPECT_EQ(getpixelunpacker(odd.image), nullptr);
}

TEST(Images, RasterWidthsGiveTheirValuesMaskAndShifts) {
  struct Case {
    int bits, values, mask, shift0, shift1;
  } cases[] = {{1, 2, 1, 7, 6}, {2, 4, 3, 6, 4}, {4, 16, 15, 4, 0}, {8, 16, 15, 4, 0}};
  for (const Case& c : cases) {
    setrasterwidth(c.bits);
    EXPECT_EQ(rasterwidth().values, c.values) << c.bits;
    EXPECT_EQ(rasterwidth().mask, c.mask) << c.bits;
    EXPECT_EQ(rasterwidth().shifts[0], c.shift0) << c.bits;
    EXPECT_EQ(rasterwidth().shifts[1], c.shift1) << c.bits;
  }
}

}  // namespace

class ImagesIn3D : public FoldDocTest {};

// A picture that a face of the 3D model still shows keeps its pixels when
// its entry is released; once no face shows it, they go.
TEST_F(ImagesIn3D, ReleasingAnEntryKeepsWhatAFaceStillShows) {
  const int before = imagestorecount();
  zimageitem* a = newimage(3, 2, 8, 100, 2);
  a->pixels[0] = 77;
  loadimagedata(1, 0, a);
  zimage* entry = a->shared;
  zfolddesign* d = design({});
  d->facesection = newnamedtreenode("FACE1");
  additemnode(doc_, icopyitem_impl(a), d->facesection, nullptr);
  ASSERT_TRUE(msgok());
  releaseimage(entry);
  ASSERT_NE(entry->pixels, nullptr);
  EXPECT_EQ(entry->pixels[0], 77);
  ideletetree_impl(&d->facesection);
  releaseimage(entry);
  EXPECT_EQ(entry->pixels, nullptr);
  a->pixels = nullptr;
  releaseimageref(a);
  EXPECT_EQ(imagestorecount(), before);
  zitem* item = a;
  ideleteitem_impl(&item);
}
