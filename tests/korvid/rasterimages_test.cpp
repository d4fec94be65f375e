// Image files and imports: file types by name, TIFF files (sizes, colours,
// resolution, writing), packed bitmaps, encoded writes, transparency, the
// TIFFREAD verb and damaged files.
#include "korvid/rasterimages.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/model/designfixture.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/model/pastebuffer.h"
#include "korvid/channels.h"
#include "korvid/dib.h"
#include "korvid/docplots.h"
#include "korvid/runcommand.h"

namespace {

// A TIFF with the given tags; rows of the given bytes when rowbyte >= 0.
void maketiff(const std::string& path, uint32_t w, uint32_t h, int bits, int samples, int photometric,
              int rowbyte = 0, float xres = -1.0f) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
  if (xres >= 0.0f) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, xres);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, xres);
  }
  if (rowbyte >= 0) {
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)), static_cast<uint8_t>(rowbyte));
    for (uint32_t r = 0; r < h; ++r) TIFFWriteScanline(t, row.data(), r, 0);
  } else {
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

std::string readcode(const std::string& path, int* cm = nullptr) {
  char code[7] = "      ";
  int c = 0;
  zimageitem* image = readtiff(path.c_str(), code, &c);
  if (cm != nullptr) *cm = c;
  if (image != nullptr) destroyimageitem(&image);
  return std::string(code, 6);
}

void put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) (*b)[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

// A packed bitmap (no file header) of the bits with rows of the given bytes.
zdibblock makedib(int32_t w, int32_t h, int bits, uint32_t compression, const std::vector<uint8_t>& rows,
                  int colours = 0) {
  zdibblock d;
  d.bytes.assign(40, 0);
  put32(&d.bytes, 0, 40);
  put32(&d.bytes, 4, static_cast<uint32_t>(w));
  put32(&d.bytes, 8, static_cast<uint32_t>(h));
  d.bytes[12] = 1;
  d.bytes[14] = static_cast<uint8_t>(bits);
  put32(&d.bytes, 16, compression);
  put32(&d.bytes, 32, static_cast<uint32_t>(colours));
  if (compression == 3) d.bytes.insert(d.bytes.end(), 12, 0);
  d.bytes.insert(d.bytes.end(), static_cast<size_t>(4 * dibcolourcount(d.bytes.data(), 40)), 0);
  d.bytes.insert(d.bytes.end(), rows.begin(), rows.end());
  return d;
}

class RasterImageTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    char tmpl[] = "/tmp/rasterimagesXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    DesignTest::TearDown();
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string run(const std::string& text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text.c_str(), code);
    return std::string(code, 6);
  }
  std::string dir_;
};

TEST_F(RasterImageTest, FileTypesBySignatureThenTheLastExtension) {
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"A.TIF.PNG", 1}, {"a.tiff", 0}, {"b.png", 1},   {"c.Jpg", 2},  {"photo.jpeg", 2}, {"d.pdf", 3},
               {"e.ai", 3},      {"f.bmp", 4},  {"g.dib", 5},   {"x.JPG.tif", 0}, {"noext", 6}};
  for (const Case& c : cases) EXPECT_EQ(imagefiletype(c.name), c.type) << c.name;
  // The bytes win over the name.
  const struct {
    const char* name;
    const char* bytes;
    int type;
  } files[] = {{"picture.png.bak", "\x89PNG\r\n\x1A\n", 1}, {"shot.tif", "\xFF\xD8\xFF\xE0....", 2}};
  for (const auto& f : files) {
    const std::string p = path(f.name);
    std::FILE* out = std::fopen(p.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(f.bytes, 1, 8, out);
    std::fclose(out);
    EXPECT_EQ(imagefiletype(p.c_str()), f.type) << f.name;
  }
}

TEST_F(RasterImageTest, TiffSizesAreCheckedBeforeAnythingIsRead) {
  const std::string big = path("big.tif");
  maketiff(big, 10000, 6000, 1, 1, PHOTOMETRIC_MINISBLACK, 0x0F);
  char code[7] = "      ";
  int cm = 0;
  zimageitem* image = readtiff(big.c_str(), code, &cm);
  ASSERT_NE(image, nullptr) << std::string(code, 6);
  EXPECT_EQ(image->width, 10000);
  EXPECT_EQ(image->pixels[static_cast<size_t>(image->rowbytes) * 5999], 0x0F);
  destroyimageitem(&image);
  struct Case {
    uint32_t w, h;
  } refused[] = {{10001, 10}, {10, 10001}, {8000, 8000}};
  for (const Case& c : refused) {
    const std::string p = path("refused.tif");
    maketiff(p, c.w, c.h, 1, 1, PHOTOMETRIC_MINISBLACK, 0);
    EXPECT_EQ(readcode(p), "TIFSIZ") << c.w << " x " << c.h;
  }
}

TEST_F(RasterImageTest, TiffColoursAndResolution) {
  const std::string ycbcr = path("ycbcr.tif");
  maketiff(ycbcr, 8, 8, 8, 3, PHOTOMETRIC_YCBCR, 0);
  EXPECT_EQ(readcode(ycbcr), "TIFYCB");
  const std::string nores = path("nores.tif");
  maketiff(nores, 100, 50, 8, 1, PHOTOMETRIC_MINISBLACK, 9, 0.0f);
  char code[7] = "      ";
  int cm = 0;
  zimageitem* image = readtiff(nores.c_str(), code, &cm);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->xres, 100);
  EXPECT_FLOAT_EQ(image->corners[3].x, 25.4f);  // 100 pixels at 100 per inch
  destroyimageitem(&image);
  // A palette TIFF goes through the library's RGB conversion.
  const std::string pal = path("palette.tif");
  {
    TIFF* t = TIFFOpen(pal.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    r[1] = 65535;
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    const uint8_t row[4] = {1, 1, 0, 0};
    for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(t, const_cast<uint8_t*>(row), y, 0);
    TIFFClose(t);
  }
  image = readtiff(pal.c_str(), code, &cm);
  ASSERT_NE(image, nullptr) << std::string(code, 6);
  EXPECT_EQ(image->pixelkind, 4);
  EXPECT_EQ(image->pixels[0], 255);
  EXPECT_EQ(image->pixels[6], 0);
  destroyimageitem(&image);
}

TEST_F(RasterImageTest, WrittenTiffsReadBackWithTheirTags) {
  const int32_t w = 5, h = 3, stride = 16;
  std::vector<uint8_t> rows(static_cast<size_t>(stride * h));
  for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<uint8_t>(k * 7);
  const std::string p = path("out.tif");
  ASSERT_EQ(writetiff(w, h, rows.data(), p.c_str()), 1);
  TIFF* t = TIFFOpen(p.c_str(), "r");
  ASSERT_NE(t, nullptr);
  uint32_t tw = 0, th = 0;
  uint16_t bits = 0, spp = 0, photo = 0, planar = 0;
  EXPECT_EQ(TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &tw), 1);
  EXPECT_EQ(TIFFGetField(t, TIFFTAG_IMAGELENGTH, &th), 1);
  EXPECT_EQ(TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits), 1);
  EXPECT_EQ(TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp), 1);
  EXPECT_EQ(TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo), 1);
  EXPECT_EQ(TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar), 1);
  float xres = 0;
  EXPECT_EQ(TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres), 0);  // no resolution written
  TIFFClose(t);
  EXPECT_EQ(tw, 5u);
  EXPECT_EQ(th, 3u);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(spp, 3);
  EXPECT_EQ(photo, PHOTOMETRIC_RGB);
  EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
  char code[7] = "      ";
  int cm = 0;
  zimageitem* image = readtiff(p.c_str(), code, &cm);
  ASSERT_NE(image, nullptr);
  for (int32_t r = 0; r < h; ++r)
    EXPECT_EQ(std::memcmp(image->pixels + r * image->rowbytes, rows.data() + r * stride, 15), 0) << r;
  destroyimageitem(&image);
  // A file that cannot be made leaves nothing.
  EXPECT_EQ(writetiff(w, h, rows.data(), path("no/out.tif").c_str()), 0);
}

TEST_F(RasterImageTest, DamagedTiffsGiveTheirCodes) {
  const std::string good = path("good.tif");
  maketiff(good, 64, 64, 8, 3, PHOTOMETRIC_RGB, 3);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string cut = path("cut.tif");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const std::string code = readcode(cut);
  EXPECT_TRUE(code == "TIFINV" || code == "TIFFIL") << code;
  std::ofstream(path("junk.tif"), std::ios::binary) << "II*\x01garbage";
  EXPECT_EQ(readcode(path("junk.tif")), "TIFFIL");
  EXPECT_EQ(readcode(path("missing.tif")), "TIFFIL");
  // The message names the file that would not open.
  char remembered[300] = {0};
  EXPECT_EQ(std::string(getmsgfilename(remembered)), path("missing.tif"));
}

TEST(RasterImages, PackedBitmapsAndTheirHeaders) {
  uint8_t header[40];
  newdibheader(header, 7, 3, 3);
  EXPECT_EQ(header[14], 4);  // a three-bit device bitmap is kept in four bits
  EXPECT_EQ(dibcolourcount(header, 40), 16);
  newdibheader(header, 7, 3, 24);
  EXPECT_EQ(dibcolourcount(header, 40), 0);
  EXPECT_EQ(dibpalettesize(header, 40), 0);
  zdibblock dib = makedib(2, 1, 24, 0, {1, 2, 3, 4, 5, 6, 0, 0});
  std::vector<qb::colorref> palette;
  EXPECT_FALSE(dibpalette(&dib, &palette));
  // 5-6-5 rows after their masks become 24-bit red, green, blue.
  zdibblock d565 = makedib(2, 1, 16, 3, {0x00, 0xF8, 0x1F, 0x00});
  int result = 0;
  zimageitem* image = dibtoimage(&d565, 0, 0, &result);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(imagebits(image), 24);
  const uint8_t want[6] = {255, 0, 0, 0, 0, 255};
  EXPECT_EQ(std::memcmp(image->pixels, want, 6), 0);
  destroyimageitem(&image);
  // A device bitmap of the screen's format comes back as 24 bits.
  qb::rastersurface s(3, 2, qb::pixelformat::rgb24, qb::rgbcolor(10, 20, 30));
  zdevbitmap bitmap{&s, 1, 24};
  zdibblock* packed = bitmaptodib(&bitmap, nullptr);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(dibwidth(packed), 3);
  EXPECT_EQ(dibheight(packed), 2);
  EXPECT_EQ(dibbits(packed)[0], 30);  // blue first
  freedib(packed);
}

TEST(RasterImages, BitmapsClaimingMoreThanTheirBlockAreRefused) {
  int result = 0;
  zdibblock shortrows = makedib(100, 100, 24, 0, std::vector<uint8_t>(100, 0));
  EXPECT_EQ(dibtoimage(&shortrows, 0, 0, &result), nullptr);
  EXPECT_EQ(result, 3);
  zdibblock table = makedib(2, 2, 8, 0, {}, 200);
  table.bytes.resize(60);  // a colour table of 200 entries does not fit
  EXPECT_EQ(dibtoimage(&table, 0, 0, &result), nullptr);
  zdibblock masks = makedib(2, 2, 32, 3, {});
  masks.bytes.resize(44);  // the masks do not fit
  EXPECT_EQ(dibtoimage(&masks, 0, 0, &result), nullptr);
  zdibblock rle = makedib(2, 2, 8, 1, std::vector<uint8_t>(64, 0));
  EXPECT_EQ(dibtoimage(&rle, 0, 0, &result), nullptr);
  EXPECT_EQ(result, 4);
  zdibblock bigsize = makedib(2, 2, 8, 0, std::vector<uint8_t>(8, 0));
  put32(&bigsize.bytes, 20, 0x7FFFFFF0);  // an image size far beyond the block
  EXPECT_EQ(dibtoimage(&bigsize, 0, 0, &result), nullptr);
  zdibblock tiny;
  tiny.bytes = {40, 0, 0};
  zdiblayout l;
  EXPECT_FALSE(diblayout(&tiny, &l));
  EXPECT_EQ(dibwidth(&tiny), 0);
}

TEST_F(RasterImageTest, BitmapFilesMustStartBmAndBeAsLongAsTheySay) {
  zdibblock dib = makedib(1, 1, 24, 0, {9, 8, 7, 0});
  std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  file.insert(file.end(), dib.bytes.begin(), dib.bytes.end());
  put32(&file, 2, static_cast<uint32_t>(file.size()));
  auto write = [&](const char* name, const std::vector<uint8_t>& b) {
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
    return path(name);
  };
  zdibblock* read = readdibfile(write("ok.bmp", file).c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(dibwidth(read), 1);
  freedib(read);
  std::vector<uint8_t> notbm = file;
  notbm[0] = 'X';
  EXPECT_EQ(readdibfile(write("x.bmp", notbm).c_str()), nullptr);
  std::vector<uint8_t> shorter = file;
  put32(&shorter, 2, static_cast<uint32_t>(file.size() + 1));
  EXPECT_EQ(readdibfile(write("s.bmp", shorter).c_str()), nullptr);
  int32_t w = 0, h = 0;
  EXPECT_EQ(imagefilesize(path("ok.bmp").c_str(), &w, &h), 1);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(imagefilesize(path("none.bmp").c_str(), &w, &h), 3);
  EXPECT_EQ(imagefilesize("x.doc", &w, &h), 14);
  // Imported into the paste section.
  EXPECT_EQ(importimagefile(path("ok.bmp").c_str(), &doc, {5, 5}, {0, 0}, 1.0f), 1);
  EXPECT_EQ(igetlastpasteitem_impl(&doc), 1);
}

TEST_F(RasterImageTest, PdfPicturesNeedTheFrontEndAndAreNotConverted) {
  std::ofstream(path("a.pdf")) << "%PDF-1.4";
  EXPECT_EQ(importimagefile(path("a.pdf").c_str(), &doc, {0, 0}, {0, 0}, 1.0f), 15);
  setcorerequest([](int request, int) { return request == 65 ? 1 : 0; });
  EXPECT_EQ(importimagefile(path("a.pdf").c_str(), &doc, {0, 0}, {0, 0}, 1.0f), 3);
  EXPECT_STREQ(lastimporterror(), "PDFCNS");
  setcorerequest(nullptr);
}

TEST_F(RasterImageTest, PicturesOfDocumentPlots) {
  zimageitem* image = newimage(20, 10, 24, 100, 2);
  ASSERT_EQ(writeencoded(image, path("pic.png").c_str()), 1);
  destroyimageitem(&image);
  auto plot = newdocplot();
  ASSERT_EQ(iopendocplotimage_impl(plot.get(), path("pic.png").c_str()), 1);
  EXPECT_EQ(plot->picture, 1);
  EXPECT_EQ(name(plot->env.node), "D");
  EXPECT_NEAR(plot->extent.xmax - plot->extent.xmin, 5.08f, 1e-3);
  closedocplot(plot.get());
  // The thumbnail of a ".zae" file goes through a private temporary file
  // that is gone afterwards (archives are read by the exchange formats).
  setenv("TMPDIR", dir_.c_str(), 1);
  std::ofstream(path("model.zae")) << "PK";
  EXPECT_EQ(iopendocplotimage_impl(plot.get(), path("model.zae").c_str()), 3);
  clearmsg();
  unsetenv("TMPDIR");
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find("qbthumb"), std::string::npos) << e.path();
  closedocplot(plot.get());
}

TEST_F(RasterImageTest, EncodedWritesFollowTheNameAndLeaveNoPartialFile) {
  zimageitem* image = newimage(4, 4, 24, 100, 2);
  compressimage(image, 80);
  ASSERT_EQ(image->encoding, 3);  // RGB images are kept as JPEG
  const std::string p = path("X.PNG");
  ASSERT_EQ(writeencoded(image, p.c_str()), 1);
  std::ifstream in(p, std::ios::binary);
  char sig[4] = {};
  in.read(sig, 4);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  const std::string j = path("y.jpg");
  ASSERT_EQ(writeencoded(image, j.c_str()), 1);
  EXPECT_EQ(std::filesystem::file_size(j), static_cast<uintmax_t>(image->sourcelen));
  EXPECT_EQ(writeencoded(image, path("none/y.jpg").c_str()), 0);
  char name[64] = "C:\\pics\\shot.tif";
  setimageextension(image, name, sizeof name);
  EXPECT_STREQ(name, "C:\\pics\\shot.jpg");
  destroyimageitem(&image);
}

TEST(RasterImages, TransparentPixelsCombineTheTwoRenderings) {
  // Pixel 0 background (near white over near white, near black over near
  // black), pixel 1 ink, pixel 2 half-transparent grey.
  const uint8_t onwhite[9] = {255, 255, 254, 10, 20, 30, 200, 200, 200};
  const uint8_t onblack[9] = {0, 0, 1, 10, 20, 30, 100, 100, 100};
  uint8_t rgba[12];
  combinergba(onwhite, onblack, nullptr, 0, 3, 1, rgba);
  EXPECT_LE(rgba[3], 3);  // alpha 3 or less: white
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[2], 255);
  EXPECT_EQ(rgba[7], 255);
  EXPECT_EQ(rgba[4], 10);
  EXPECT_EQ(rgba[11], 255 - (39 + 200) / 3);
  EXPECT_EQ(rgba[8], 200 - 39);
  combinergba(onwhite, nullptr, nullptr, 1, 3, 1, rgba);
  EXPECT_EQ(rgba[3], 255);
  EXPECT_EQ(rgba[2], 254);
}

TEST_F(RasterImageTest, TiffreadPlacesTheImageOrNeedsAWorkspace) {
  const std::string p = path("t.tif");
  maketiff(p, 20, 10, 8, 1, PHOTOMETRIC_MINISBLACK, 50, 200.0f);
  EXPECT_EQ(run("TIFFREAD \"" + p + "\""), "      ");
  EXPECT_EQ(numbers(doc.rootsection), std::vector<int>{100});
  EXPECT_EQ(run("TIFFREAD \"" + path("none.tif") + "\""), "TIFFIL");
  doc.loaded = 0;
  EXPECT_EQ(run("TIFFREAD \"" + p + "\""), "UWSCUR");
}

}  // namespace
