// PNG and JPEG files: how the colour types map onto data kinds, writing
// back, damaged bytes, and files written all or nothing.
#include "core/graphics/imagefiles.h"
#include "core/style/pencolours.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "core/graphics/images.h"
#include "korvid/channels.h"

namespace {

// Exercises the reading and writing of PNG and JPEG pictures, from bytes in memory, named files
// and opened channels. Source pictures are built directly with libpng and libjpeg where a
// particular colour type is needed, and with the writers under test elsewhere; they are then read
// back and compared by data kind, pixels and six-character code. Small holders own the image or
// device and give it back when their scope ends, which also fixes when a written file is closed
// and may be read. Tests that touch the disk run in a temporary folder made anew for each of them.
// Kind 2 means PNG and kind 3 JPEG throughout.
void writepngbytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Must be passed although it does nothing: given a null flush function, libpng may fall back to
// its own, which treats the io pointer as a FILE*, and here it is a vector.
void flushnothing(png_structp) {}

// A small PNG made directly with the library: rows of packed bytes.
std::vector<uint8_t> makepng(int w, int h, int depth, int colour, const std::vector<std::vector<uint8_t>>& rows,
                             int palettecount = 0) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, writepngbytes, flushnothing);
  png_set_IHDR(png, info, w, h, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Holds at least one entry, so data() points at something even for pictures without a palette.
  // Entry k has red k * 10, at most 150 for the 16 entries used here, so the byte does not
  // overflow.
  std::vector<png_color> pal(static_cast<size_t>(std::max(palettecount, 1)));
  for (int k = 0; k < palettecount; ++k) pal[static_cast<size_t>(k)] = png_color{static_cast<png_byte>(k * 10), 1, 2};
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, pal.data(), palettecount);
  png_write_info(png, info);
  // Each inner vector must hold a full packed row for the width, depth and channels in the header,
  // because libpng reads that many bytes without knowing the vector's size.
  for (const auto& r : rows) png_write_row(png, const_cast<png_bytep>(r.data()));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Makes a picture in which all four components of every pixel have the same value. With ycck the
// same input is stored converted to YCCK, so a reader meets both four-component forms.
std::vector<uint8_t> makecmykjpeg(int w, int h, uint8_t value, bool ycck = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer itself and may replace it as it grows; buf and size are final
  // only after jpeg_finish_compress.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  // Has to follow jpeg_set_defaults, which picks the stored colour space from the input one and
  // would undo an earlier choice.
  if (ycck) jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4, value);
  // jpeg_write_scanlines moves next_scanline on, so the one row is handed over h times.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buf, buf + size);
  // jpeg_destroy_compress leaves the memory destination's buffer to the caller, and it came from
  // malloc, hence free after the copy.
  std::free(buf);
  return out;
}

// Reads a picture on construction and destroys it at the end of the scope. After a refused read
// image is null and code holds the reason; code starts as six blanks and a terminator.
struct Read {
  zimageitem* image = nullptr;
  char code[7] = "      ";
  // Callers pass temporaries that are gone after this statement, so the image has to own the
  // pixels the tests look at later.
  Read(const std::vector<uint8_t>& bytes, int kind) { image = readimagebytes(bytes.data(), bytes.size(), kind, code); }
  ~Read() {
    if (image != nullptr) destroyimageitem(&image);
  }
};

TEST(ImageFiles, PngColourTypesBecomeDataKinds) {
  struct Case {
    const char* what;
    int depth, colour, palette;
    // Expected results: 16-bit grey is cut to 8 bits, a 2-bit palette is widened to 8-bit indices,
    // a 4-bit palette stays packed, and RGBA loses its alpha to become 24 bits.
    int kind, bits, polarity;
  } cases[] = {
      {"16-bit grey", 16, PNG_COLOR_TYPE_GRAY, 0, 3, 8, 2},
      {"1-bit grey", 1, PNG_COLOR_TYPE_GRAY, 0, 0, 1, 0},
      {"2-bit palette", 2, PNG_COLOR_TYPE_PALETTE, 4, 6, 8, 2},
      {"4-bit palette", 4, PNG_COLOR_TYPE_PALETTE, 16, 5, 4, 2},
      {"RGBA", 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 4, 24, 2},
  };
  for (const Case& c : cases) {
    const int channels = c.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
    // Bits rounded up to whole bytes: six pixels take (6 * 1 + 7) / 8 = 1 byte at one bit, 2 bytes
    // at two bits, 3 at four bits, 12 as 16-bit grey and 24 as RGBA.
    const size_t rowbytes = (static_cast<size_t>(6) * channels * c.depth + 7) / 8;
    // The pattern 0x5A gives indices 1, 1, 2, 2 at two bits and 5, 10 at four bits, all inside the
    // palettes of 4 and 16 entries.
    std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(rowbytes, 0x5A));
    Read r(makepng(6, 3, c.depth, c.colour, rows, c.palette), 2);
    ASSERT_NE(r.image, nullptr) << c.what;
    EXPECT_EQ(r.image->pixelkind, c.kind) << c.what;
    EXPECT_EQ(imagebits(r.image), c.bits) << c.what;
    EXPECT_EQ(imagepolarity(r.image), c.polarity) << c.what;
    // makepng writes no resolution into the file, so this is the value the reader falls back to.
    EXPECT_EQ(r.image->xres, 100) << c.what;
  }
}

TEST(ImageFiles, WritingKeepsOneBitRowsAndRefusesThemAsJpeg) {
  zimageitem* image = newimage(10, 2, 1, 100, 0);
  // Ten one-bit pixels take two bytes a row. 0xC0 sets only pixels 8 and 9 and leaves the six
  // padding bits zero, so whole bytes can be compared after the round trip.
  image->pixels[0] = 0xA5;
  image->pixels[1] = 0xC0;
  std::vector<uint8_t> bytes;
  char code[7] = "      ";
  EXPECT_FALSE(writejpegimage(image, 80, &bytes, code));
  EXPECT_EQ(std::string(code, 6), "JPGERR");
  // Clears the code of the refused JPEG before the next writer gets the same buffer.
  std::memcpy(code, "      ", 6);
  ASSERT_TRUE(writepngimage(image, &bytes, code));
  Read back(bytes, 2);
  ASSERT_NE(back.image, nullptr);
  EXPECT_EQ(back.image->pixelkind, 0);
  EXPECT_EQ(back.image->pixels[0], 0xA5);
  EXPECT_EQ(back.image->pixels[1], 0xC0);
  destroyimageitem(&image);
}

TEST(ImageFiles, GreyOfPolarityZeroIsStoredComplementedAsJpeg) {
  zimageitem* image = newimage(16, 16, 8, 100, 0);
  std::memset(image->pixels, 40, 256);
  std::vector<uint8_t> bytes;
  char code[7] = "      ";
  ASSERT_TRUE(writejpegimage(image, 95, &bytes, code));
  Read back(bytes, 3);
  ASSERT_NE(back.image, nullptr);
  EXPECT_EQ(back.image->pixelkind, 3);
  // 255 - 40 = 215; the margin of 2 allows for JPEG's loss.
  EXPECT_NEAR(back.image->pixels[0], 215, 2);
  destroyimageitem(&image);
}

TEST(ImageFiles, CmykWithoutInkReadsWhite) {
  // Four components stored as YCCK as well: rows hold all four per pixel.
  for (bool ycck : {false, true}) {
    Read r(makecmykjpeg(40, 4, 255, ycck), 3);
    ASSERT_NE(r.image, nullptr) << ycck;
    EXPECT_EQ(r.image->pixelkind, 4) << ycck;
    // 40 pixels of three bytes: the fourth component is gone after reading, otherwise the row
    // would be 160 bytes.
    EXPECT_EQ(r.image->rowbytes, 120) << ycck;
    // Index 479 is the last byte of the fourth row, so a reader that stops early or steps by the
    // wrong row length shows up here.
    for (int i : {0, 1, 2, 3 * 40 * 4 - 1}) EXPECT_NEAR(r.image->pixels[i], 255, 1) << ycck << " " << i;
  }
  // Inked pixels take the colours the document's conversion gives the same
  // percentages.
  Read inked(makecmykjpeg(8, 2, 153), 3);
  ASSERT_NE(inked.image, nullptr);
  // Stored values are inverted, with 255 meaning no ink: (255 - 153) / 2.55 gives 40 percent of
  // each ink.
  const float p = (255 - 153) / 2.55f;
  const int32_t want = iconvcmykrgb_impl(p, p, p, p);
  const uint8_t* px = inked.image->pixels;
  // The conversion packs red in the lowest byte, so the three pixel bytes are joined in that
  // order. The margin of 0 demands an exact match.
  EXPECT_NEAR(px[0] + (px[1] << 8) + (px[2] << 16), want, 0) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
}

TEST(ImageFiles, DamagedBytesGiveTheirCodeAndNoImage) {
  std::vector<std::vector<uint8_t>> rows(8, std::vector<uint8_t>(8 * 3, 77));
  const std::vector<uint8_t> png = makepng(8, 8, 8, PNG_COLOR_TYPE_RGB, rows);
  zimageitem* rgb = newimage(8, 8, 24, 100, 2);
  std::vector<uint8_t> jpeg;
  char code[7] = "      ";
  ASSERT_TRUE(writejpegimage(rgb, 80, &jpeg, code));
  destroyimageitem(&rgb);
  // Cuts leave nothing, the signature alone, half the file, and all but 13 bytes. The closing IEND
  // chunk is 12 bytes long, so the last cut also takes one byte of the chunk before it.
  for (size_t cut : {size_t{0}, size_t{8}, png.size() / 2, png.size() - 13}) {
    Read r(std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(cut)), 2);
    EXPECT_EQ(r.image, nullptr) << cut;
    EXPECT_EQ(std::string(r.code, 6), "PNGERR") << cut;
  }
  // Bytes that end inside the picture are refused, not read as a grey rest.
  for (size_t cut : {size_t{0}, size_t{2}, size_t{40}, jpeg.size() / 2, jpeg.size() - 2}) {
    Read r(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(cut)), 3);
    EXPECT_EQ(r.image, nullptr) << cut;
    EXPECT_EQ(std::string(r.code, 6), "JPGERR") << cut;
  }
  // A header claiming a picture larger than images may be is refused before
  // anything that size is allocated.
  std::vector<uint8_t> huge = makepng(1, 1, 8, PNG_COLOR_TYPE_RGB, {std::vector<uint8_t>(3, 0)});
  // The width follows the 8-byte signature and the chunk's 4-byte length and 4-byte type, so it
  // starts at byte 16, high byte first: 0x7530 is 30,000.
  huge[16] = 0, huge[17] = 0, huge[18] = 0x75, huge[19] = 0x30;  // width 30,000
  huge[20] = 0, huge[21] = 0, huge[22] = 0x75, huge[23] = 0x30;  // height 30,000
  // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
  // at 12 + 17 = 29. Without a matching one the file would be refused for its checksum and the
  // size limit would go untested.
  const uLong crc = crc32(crc32(0, nullptr, 0), huge.data() + 12, 17);
  for (int k = 0; k < 4; ++k) huge[static_cast<size_t>(29 + k)] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  Read r(huge, 2);
  EXPECT_EQ(r.image, nullptr);
}

class ImageFileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/imagefilesXXXXXX";
    // mkdtemp writes the chosen name over the X characters, which is why tmpl is an array and not
    // a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Counts regular files only, so folders and pipes a test makes do not disturb the number, while
  // a leftover temporary file would raise it.
  int entries() const {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_)) n += e.is_regular_file();
    return n;
  }
  std::string dir_;
};

TEST_F(ImageFileFolder, FilesAreReplacedWholeOrLeftAlone) {
  const std::string target = dir_ + "/out.png";
  // The unnamed stream is closed at the end of the statement, so the old content is on disk before
  // it is replaced.
  std::ofstream(target) << "old";
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(writefileatomic(target.c_str(), bytes, 3));
  EXPECT_EQ(std::filesystem::file_size(target), 3u);
  EXPECT_EQ(entries(), 1);
  // A target that cannot be made: nothing is left behind.
  EXPECT_FALSE(writefileatomic((dir_ + "/missing/out.png").c_str(), bytes, 3));
  // A folder already has the target's name, so the finished bytes cannot take its place.
  std::filesystem::create_directory(dir_ + "/taken.png");
  EXPECT_FALSE(writefileatomic((dir_ + "/taken.png").c_str(), bytes, 3));
  EXPECT_EQ(entries(), 1);
  // A pipe (as a device would) is never replaced by a plain file.
  const std::string pipe = dir_ + "/pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(writefileatomic(pipe.c_str(), bytes, 3));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(entries(), 1);
}

TEST_F(ImageFileFolder, ReadersChooseByTheNameAndSaveReportsFailure) {
  zimageitem* image = newimage(3, 2, 24, 100, 2);
  char message[200] = "";
  const std::string jpeg = dir_ + "/photo.jpeg";
  ASSERT_EQ(isavebitmapimage_impl(image, 3, 90, jpeg.c_str(), message, sizeof message), 1);
  // No kind is passed: readimagefile has to find it from the file.
  zimageitem* read = readimagefile(jpeg.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->encoding, 3);  // the JPEG bytes stay as its compressed copy
  EXPECT_GT(read->sourcelen, 0);
  destroyimageitem(&read);
  const std::string png = dir_ + "/picture.png.bak";
  ASSERT_EQ(isavebitmapimage_impl(image, 2, 0, png.c_str(), message, sizeof message), 1);
  read = readimagefile(png.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->width, 3);
  destroyimageitem(&read);
  EXPECT_EQ(isavebitmapimage_impl(image, 2, 0, (dir_ + "/no/such.png").c_str(), message, sizeof message), 0);
  EXPECT_NE(message[0], '\0');
  destroyimageitem(&image);
}

TEST(ImageFiles, TheKindIsTheSignatureBeforeTheLastExtension) {
  const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const uint8_t jpeg[3] = {0xFF, 0xD8, 0xFF};
  // In "shot.jpg.png" the later extension wins, a dot in a folder name does not count, and a name
  // without an extension gives PNG. When bytes are supplied their signature overrules the name, so
  // PNG bytes in "photo.jpg" are kind 2.
  struct Case {
    const char* name;
    const uint8_t* bytes;
    size_t length;
    int kind;
  } cases[] = {
      {"photo.jpeg", nullptr, 0, 3},        {"PHOTO.JPG", nullptr, 0, 3},
      {"picture.png.bak", nullptr, 0, 2},   {"shot.jpg.png", nullptr, 0, 2},
      {"old.jpg/picture", nullptr, 0, 2},   {"plain", nullptr, 0, 2},
      {"photo.jpg", png, sizeof png, 2},    {"picture.png.bak", jpeg, sizeof jpeg, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(imagefiletype(c.name, c.bytes, c.length), c.kind) << c.name;
}

TEST(ImageFiles, RowsAreSizedByTheWidthNotAFixedBuffer) {
  // A row of 60,000 bytes: wider than the row buffers start.
  zimageitem* wide = newimage(20000, 2, 24, 100, 2);
  ASSERT_NE(wide, nullptr);
  // Offset 60,000 is the start of the second row; only the first byte of each pixel is set,
  // wrapping every 256 columns.
  for (int32_t x = 0; x < 20000; ++x) wide->pixels[3 * x + 60000] = static_cast<uint8_t>(x);
  std::vector<uint8_t> bytes;
  char code[7] = "      ";
  ASSERT_TRUE(writepngimage(wide, &bytes, code));
  Read back(bytes, 2);
  ASSERT_NE(back.image, nullptr);
  EXPECT_EQ(std::memcmp(back.image->pixels, wide->pixels, 120000), 0);
  const uint8_t* row = readimagerowpixels(wide, 1);
  ASSERT_NE(row, nullptr);
  // The last pixel of the row: 19,999 modulo 256 is 31.
  EXPECT_EQ(row[3 * 19999], static_cast<uint8_t>(19999));
  destroyimageitem(&wide);
}

TEST_F(ImageFileFolder, FilesReadTwiceShareOneEntryUntilBothGo) {
  zimageitem* image = newimage(5, 4, 24, 100, 2);
  for (int i = 0; i < 60; ++i) image->pixels[i] = static_cast<uint8_t>(i * 4);
  char message[200] = "";
  const std::string png = dir_ + "/a.png", jpeg = dir_ + "/a.jpg";
  ASSERT_EQ(isavebitmapimage_impl(image, 2, 0, png.c_str(), message, sizeof message), 1);
  ASSERT_EQ(isavebitmapimage_impl(image, 3, 90, jpeg.c_str(), message, sizeof message), 1);
  destroyimageitem(&image);
  // The store is shared by the whole process, so counts are compared with this starting value
  // rather than with zero.
  const int before = imagestorecount();
  for (const std::string& name : {png, jpeg}) {
    zimageitem* a = readimagefile(name.c_str());
    zimageitem* b = readimagefile(name.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->shared, b->shared) << name;
    EXPECT_EQ(a->pixels, b->pixels) << name;
    EXPECT_EQ(imagestorecount(), before + 1) << name;
    releaseimageref(a);
    EXPECT_EQ(imagestorecount(), before + 1) << name;
    uint8_t rgb[3];
    // Row 3, column 4 is the last pixel of the 5 x 4 picture; it must still be readable after the
    // other sharer has let go.
    EXPECT_TRUE(getimagepixel(b, 3, 4, rgb)) << name;
    releaseimageref(b);
    EXPECT_EQ(imagestorecount(), before) << name;
    // ideleteitem_impl takes the address of a base item pointer, and a zimageitem* variable cannot
    // be passed as one. Both references are already released at this point.
    zitem* ia = a;
    zitem* ib = b;
    ideleteitem_impl(&ia);
    ideleteitem_impl(&ib);
  }
}

TEST_F(ImageFileFolder, SizesTellAMissingFileFromADamagedOne) {
  zimageitem* image = newimage(7, 3, 8, 100, 2);
  char message[200] = "";
  const std::string png = dir_ + "/s.png", bad = dir_ + "/bad.png";
  ASSERT_EQ(isavebitmapimage_impl(image, 2, 0, png.c_str(), message, sizeof message), 1);
  destroyimageitem(&image);
  std::ofstream(bad) << "not a picture";
  int32_t w = 0, h = 0;
  char code[7] = "      ";
  // Three results are told apart: 1 for a size found, 3 for a file that is there but unreadable as
  // a picture, 0 for no file.
  EXPECT_EQ(getpngsize(png.c_str(), &w, &h, code), 1);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(getpngsize(bad.c_str(), &w, &h, code), 3);
  EXPECT_EQ(std::string(code, 6), "PNGERR");
  EXPECT_EQ(getjpegsize((dir_ + "/none.jpg").c_str(), &w, &h, code), 0);
  EXPECT_EQ(getpngsize((dir_ + "/none.png").c_str(), &w, &h, code), 0);
}

}  // namespace

namespace {

// A channel on a file of the folder, opened for reading or replaced for
// writing.
struct Chan {
  // Owned by the holder. The device has to be made, then given its name, then opened, in that
  // order.
  zdevice* dev = nullptr;
  char code[7] = "      ";
  Chan(const std::string& name, bool write) {
    newdevice(&dev);
    assignchannel(name.c_str(), write ? 0 : 1, dev, code);
    if (write) openchannel(false, true, true, false, dev, code);
    else openchannel(true, false, false, false, dev, code);
  }
  // Closing at scope end matters to the tests: a file written through one holder is read only
  // after that holder's block has ended.
  ~Chan() { close(); }
  void close() {
    if (dev == nullptr) return;
    char c[7] = "      ";
    closechannel(dev, c);
    freedevice(&dev);
  }
};

// Rows of a gradient picture: every pixel differs from its neighbours.
zimageitem* gradient(int w, int h, int bits) {
  zimageitem* image = newimage(w, h, bits, 100, 2);
  // x runs over bytes, not pixels. Values wrap at 256: byte 50 of row 4 in a 17-pixel RGB row is
  // 350 + 52 = 402, stored as 146.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < image->rowbytes; ++x)
      image->pixels[static_cast<size_t>(y) * image->rowbytes + x] = static_cast<uint8_t>(x * 7 + y * 13);
  return image;
}

bool samepixels(const zimageitem* a, const zimageitem* b, int tolerance) {
  // Equal dimensions and row lengths are required first, which keeps the loop below inside both
  // buffers.
  if (a->width != b->width || a->height != b->height || a->rowbytes != b->rowbytes) return false;
  for (int64_t i = 0; i < static_cast<int64_t>(a->rowbytes) * a->height; ++i)
    if (std::abs(a->pixels[i] - b->pixels[i]) > tolerance) return false;
  return true;
}

}  // namespace

// Written through a channel and read back through one: the same pixels, a
// PNG without a compressed copy and a JPEG that keeps its bytes, which the
// raw writer hands on unchanged.
TEST_F(ImageFileFolder, ChannelsCarryImagesBothWays) {
  zimageitem* rgb = gradient(17, 5, 24);
  zimageitem* grey = newimage(16, 16, 8, 100, 2);
  // A flat grey loses almost nothing as JPEG, so a tolerance of 2 is enough when it is read back.
  std::memset(grey->pixels, 90, static_cast<size_t>(grey->rowbytes) * 16);
  const std::string png = dir_ + "/a.png", jpg = dir_ + "/b.jpg", raw = dir_ + "/c.jpg";
  char code[7] = "      ";
  {
    Chan out(png, true);
    ASSERT_TRUE(writepngimage(rgb, code, out.dev));
    Chan out2(jpg, true);
    ASSERT_TRUE(writejpegimage(grey, 95, code, out2.dev));
  }
  Chan in(png, false);
  zimageitem* back = readimagechannel(in.dev, 2, code);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(samepixels(rgb, back, 0));
  EXPECT_EQ(back->encoding, 2);
  EXPECT_EQ(back->source, nullptr);
  destroyimageitem(&back);

  Chan in2(jpg, false);
  zimageitem* photo = readimagechannel(in2.dev, 3, code);
  ASSERT_NE(photo, nullptr);
  EXPECT_TRUE(samepixels(grey, photo, 2));
  EXPECT_EQ(photo->encoding, 3);
  {
    Chan out(raw, true);
    ASSERT_TRUE(writeimagedata(photo, out.dev));
  }
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(readwholefile(jpg.c_str(), &a));
  ASSERT_TRUE(readwholefile(raw.c_str(), &b));
  // Byte equality shows that the kept copy was passed on; decoding and encoding again could alter
  // it.
  EXPECT_EQ(a, b);
  destroyimageitem(&photo);
  // Nothing compressed to hand on.
  Chan out(raw, true);
  // This image was made in memory and never compressed, so it has no source bytes and the writer
  // reports failure.
  EXPECT_FALSE(writeimagedata(rgb, out.dev));
  EXPECT_EQ(std::string(code, 6), "      ");
  destroyimageitem(&rgb);
  destroyimageitem(&grey);
}

// The memory forms by mode: header only, then the pixels into that image;
// a truncated stream or a channel not open gives its code and no image.
TEST_F(ImageFileFolder, ReaderModesAndDamagedSources) {
  zimageitem* rgb = gradient(9, 4, 24);
  for (int kind : {2, 3}) {
    zimagebuffer buf;
    char code[7] = "      ";
    ASSERT_TRUE(kind == 2 ? writepngimage(rgb, code, &buf) : writejpegimage(rgb, 100, code, &buf)) << kind;
    // The small picture fits the first allocation, so the buffer has grown by exactly one step.
    EXPECT_EQ(buf.capacity, kImageBufferStep);
    // Mode 1 gives an image with its size from the header. The two readers take the mode and the
    // image in opposite order.
    zimageitem* head = kind == 2 ? readpngimage(1, nullptr, code, buf.start, buf.used)
                                 : readjpegimage(nullptr, 1, code, buf.start, buf.used);
    ASSERT_NE(head, nullptr) << kind;
    EXPECT_EQ(head->width, 9);
    EXPECT_EQ(head->height, 4);
    if (kind == 3) {
      // The JPEG reader makes the rows an image made from its header lacks.
      freeimageblock(head->pixels);
      // Cleared after the free so that the reader sees missing rows and not a dangling pointer.
      head->pixels = nullptr;
    }
    zimageitem* same = kind == 2 ? readpngimage(2, head, code, buf.start, buf.used)
                                 : readjpegimage(head, 2, code, buf.start, buf.used);
    // Mode 2 fills and returns the image it was given, so head remains the only pointer to
    // destroy.
    EXPECT_EQ(same, head) << kind;
    // PNG must match exactly. The steep gradient suffers in JPEG even at quality 100, hence the
    // wide margin of 24.
    EXPECT_TRUE(samepixels(rgb, head, kind == 2 ? 0 : 24)) << kind;
    destroyimageitem(&head);
    const char* want = kind == 2 ? "PNGERR" : "JPGERR";
    // Mode 0 reads header and pixels in one call; half the stream has to yield no image at all.
    zimageitem* cut = kind == 2 ? readpngimage(0, nullptr, code, buf.start, buf.used / 2)
                                : readjpegimage(nullptr, 0, code, buf.start, buf.used / 2);
    EXPECT_EQ(cut, nullptr) << kind;
    EXPECT_EQ(std::string(code, 6), want);
    // Mode 2 without an image to fill.
    std::memcpy(code, "      ", 6);
    EXPECT_EQ(kind == 2 ? readpngimage(2, nullptr, code, buf.start, buf.used)
                        : readjpegimage(nullptr, 2, code, buf.start, buf.used),
              nullptr);
    EXPECT_EQ(std::string(code, 6), want);
    // A channel that was never opened.
    zdevice* closed = nullptr;
    // The device is given a name but never opened, so the reader must notice that before it asks
    // for bytes.
    newdevice(&closed);
    char c[7] = "      ";
    assignchannel((dir_ + "/none.png").c_str(), 1, closed, c);
    // Blanked again so the code checked below can only come from this call.
    std::memcpy(code, "      ", 6);
    EXPECT_EQ(readimagechannel(closed, kind, code), nullptr);
    EXPECT_EQ(std::string(code, 6), want);
    freedevice(&closed);
    freeimagebuffer(&buf);
  }
  destroyimageitem(&rgb);
}

// Bitmap rows by their form: a palette gives eight-bit indices, a count of
// -1 alone padded RGB rows, any other count four bytes a pixel with alpha.
TEST_F(ImageFileFolder, BitmapRowsAreReadByTheirForm) {
  const uint32_t palette[2] = {0x00302010u, 0x00605040u};
  // Rows are padded to a multiple of four bytes: three indices become 4, nine RGB bytes become 12,
  // and three four-byte pixels need nothing.
  const std::vector<uint8_t> indices = {1, 0, 1, 0};                          // 3 pixels, padded to 4
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};      // padded to 12
  const std::vector<uint8_t> rgba = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};  // 4 bytes a pixel
  struct Case {
    const uint32_t* palette;
    int count;
    const std::vector<uint8_t>* rows;
    int kind;
    std::vector<uint8_t> pixels;
  };
  const Case cases[] = {{palette, 2, &indices, 6, {1, 0, 1}},
                        {nullptr, -1, &rgb, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                        {nullptr, 0, &rgba, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const Case& c : cases) {
    // Names the case by its count when a check fails, since all three write to the same file name.
    SCOPED_TRACE(c.count);
    const std::string name = dir_ + "/rows.png";
    ASSERT_EQ(writepngfile(3, 1, c.palette, c.count, c.rows->data(), name.c_str(), ""), 1);
    zimageitem* read = readimagefile(name.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->pixelkind, c.kind);
    ASSERT_NE(read->pixels, nullptr);
    // Only the first 3 or 9 bytes are compared, the length of one unpadded row, so neither the
    // padding nor the alpha value 99 may appear among them.
    EXPECT_EQ(std::vector<uint8_t>(read->pixels, read->pixels + c.pixels.size()), c.pixels);
    destroyimageitem(&read);
  }
}
