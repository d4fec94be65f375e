// The console plots a drawn design to a PNG file, a 100 x 100 RLE4 bitmap
// and an EPSF file whose pen comes from the tuning file beside it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "plotfixture.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so a plot that was not written shows up in
// the size and decoding checks of the callers.
std::vector<uint8_t> bytesof(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ConsolePlots, TwoLinesToPngBitmapAndEpsf) {
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "console";
  // Emptying the folder first keeps a plot left by an earlier run from passing for one of this
  // run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The second command goes on from the end of the first, (100, 0), so the design is a horizontal
  // line of 100 and a vertical one of 50 that share a corner.
  std::ofstream(dir / "plots.cmd") << "FROM 0,0 TO 100,0\nTO 100,50\nPLOt PNG 400 300 OUTput T.PNG\n"
                                      "PLOt BITMAP OUTput T.BMP\nPLOt EPSF OUTput T.EPS\n";
  std::ofstream(dir / "TUNE.EPSF1") << "pen 1 cmyk 0 100 100 0 wid 0.25\n";
  // The program runs inside the folder, so the bare file names resolve there, and it gets a
  // registry folder of its own. With /dev/null as input, a read meets the end of the file instead
  // of waiting.
  const std::string run = "cd '" + dir.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir / "reg").string() + "' '" +
                          QB_KORVID_PROGRAM + "' plots.cmd > out.txt 2>&1 < /dev/null";
  // On a failing exit status the captured output becomes the failure message.
  if (std::system(run.c_str()) != 0) {
    const std::vector<uint8_t> out = bytesof(dir / "out.txt");
    FAIL() << std::string(out.begin(), out.end());
  }
  // PNG: both lines dark on white.
  const std::vector<uint8_t> png = bytesof(dir / "T.PNG");
  char code[7] = "      ";
  zimageitem* im = readimagebytes(png.data(), png.size(), 2, code);
  ASSERT_NE(im, nullptr) << code;
  ASSERT_EQ(im->width, 400);
  int dark = 0, white = 0;
  bool longrow = false, longcolumn = false;
  std::vector<int> columns(400, 0);
  for (int32_t y = 0; y < im->height; ++y) {
    int inrow = 0;
    for (int32_t x = 0; x < im->width; ++x) {
      uint8_t rgb[3];
      ASSERT_TRUE(getimagepixel(im, y, x, rgb));
      // Ink is judged loosely, with each component below 128, so softened line edges may still
      // count; white has to be exact.
      const bool ink = rgb[0] < 128 && rgb[1] < 128 && rgb[2] < 128;
      dark += ink;
      white += rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
      inrow += ink;
      columns[static_cast<size_t>(x)] += ink;
    }
    longrow = longrow || inrow > 300;
  }
  // If the scale is the same in both directions, a 100 unit line of over 300 pixels makes the 50
  // unit line over 150 pixels tall, so 120 leaves some room.
  for (int c : columns) longcolumn = longcolumn || c > 120;
  EXPECT_TRUE(longrow);
  EXPECT_TRUE(longcolumn);
  // That is 108,000 of the 120,000 pixels.
  EXPECT_GT(white, 400 * 300 * 9 / 10);
  destroyimageitem(&im);
  // BMP: 100 x 100, RLE4, with ink.
  const std::vector<uint8_t> bmp = bytesof(dir / "T.BMP");
  // The decoded rows hold colour indices from 0 to 15; index 15 is taken as the background below
  // and any other as ink.
  const zdecodedbmp decoded = decoderle4(bmp.data(), bmp.size());
  ASSERT_EQ(decoded.width, 100);
  ASSERT_EQ(decoded.rows.size(), 100u);
  int inked = 0;
  for (const auto& row : decoded.rows)
    for (int c : row) inked += c != 15;
  EXPECT_GT(inked, 100);
  // EPSF: one path of a move and two lines in the tuned pen.
  std::ifstream eps(dir / "T.EPS");
  std::string line;
  std::getline(eps, line);
  EXPECT_EQ(line, "%!Plenor PostScript(R) Plotter Output");
  int moves = 0, lines = 0, pen = 0;
  while (std::getline(eps, line)) {
    // The size check comes first because size() - 2 would wrap around on a shorter line. The
    // second line starts where the first ends, so one move serves both.
    if (line.size() > 2 && line.compare(line.size() - 2, 2, " m") == 0) ++moves;
    if (line.size() > 2 && line.compare(line.size() - 2, 2, " L") == 0) ++lines;
    // The pen 0 100 100 0 of the tuning file comes out as these fractions, and the colour is to be
    // set just once.
    pen += line == "0.00 1.00 1.00 0.00 K";
  }
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(pen, 1);
}

// A plotting style gives each rule type its pen: named on the plot, or the
// view's default style (STYle name); a plot to a file leaves the view's own.
TEST(ConsolePlots, PlotsDrawWithTheirStylesPens) {
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "console-style";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The order of the commands matters: PLAIN is plotted after a plot that named S but before S
  // becomes the default, so it also shows that naming a style on one plot does not carry over to
  // the next.
  std::ofstream(dir / "plots.cmd") << "FROM 0,0 TO 100,0\nFROM 0,50 TO 100,50 TYPE 2\n"
                                      "STYLE S PEN 1 TYPES 1\nSTYLE S PEN 18 TYPES 2\n"
                                      "PLOt PNG 400 300 STYLE S OUTput NAMED.PNG\n"
                                      "PLOt PNG 400 300 OUTput PLAIN.PNG\n"
                                      "STYLE S\nPLOt PNG 400 300 OUTput DEFAULT.PNG\n";
  const std::string run = "cd '" + dir.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir / "reg").string() + "' '" +
                          QB_KORVID_PROGRAM + "' plots.cmd > out.txt 2>&1 < /dev/null";
  if (std::system(run.c_str()) != 0) {
    const std::vector<uint8_t> out = bytesof(dir / "out.txt");
    FAIL() << std::string(out.begin(), out.end());
  }
  // Rows of pure black and of pure red ink.
  auto inkrows = [&](const char* name, int* black, int* red) {
    const std::vector<uint8_t> png = bytesof(dir / name);
    char code[7] = "      ";
    // A failed assertion leaves only this lambda, not the test, and does so here before the counts
    // are written.
    zimageitem* im = readimagebytes(png.data(), png.size(), 2, code);
    ASSERT_NE(im, nullptr) << name << " " << code;
    *black = *red = 0;
    for (int32_t y = 0; y < im->height; ++y) {
      int b = 0, r = 0;
      for (int32_t x = 0; x < im->width; ++x) {
        uint8_t rgb[3];
        ASSERT_TRUE(getimagepixel(im, y, x, rgb));
        b += rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
        r += rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0;
      }
      *black += b > 300;
      *red += r > 300;
    }
    destroyimageitem(&im);
  };
  struct {
    const char* file;
    bool styled;
  } cases[] = {{"NAMED.PNG", true}, {"PLAIN.PNG", false}, {"DEFAULT.PNG", true}};
  for (const auto& c : cases) {
    // The counts start at zero because inkrows may return without setting them; the check for
    // black rows then fails as well.
    int black = 0, red = 0;
    inkrows(c.file, &black, &red);
    EXPECT_GT(black, 0) << c.file;
    EXPECT_EQ(red > 0, c.styled) << c.file;
    if (!c.styled) {
      // Without the style both lines are black, and each covers at least one row.
      EXPECT_GE(black, 2) << c.file;
    }
  }
}

TEST(ConsolePlots, AnItemReferencePlotDrawsTheReferencedItemsOnly) {
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "console-itemref";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "plots.cmd") << "FROM 0,0 TO 100,0\nFROM 0,50 TO 100,50\n"
                                      "PLOt PNG 400 300 ITEMREF 2 OUTput T.PNG\n";
  const std::string run = "cd '" + dir.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir / "reg").string() + "' '" +
                          QB_KORVID_PROGRAM + "' plots.cmd > out.txt 2>&1 < /dev/null";
  if (std::system(run.c_str()) != 0) {
    const std::vector<uint8_t> out = bytesof(dir / "out.txt");
    FAIL() << std::string(out.begin(), out.end());
  }
  const std::vector<uint8_t> png = bytesof(dir / "T.PNG");
  char code[7] = "      ";
  zimageitem* im = readimagebytes(png.data(), png.size(), 2, code);
  ASSERT_NE(im, nullptr) << code;
  // One long dark row: the second line; the first is not drawn.
  int longrows = 0, lastlong = -10, runs = 0;
  for (int32_t y = 0; y < im->height; ++y) {
    int inrow = 0;
    for (int32_t x = 0; x < im->width; ++x) {
      uint8_t rgb[3];
      ASSERT_TRUE(getimagepixel(im, y, x, rgb));
      inrow += rgb[0] < 128 && rgb[1] < 128 && rgb[2] < 128;
    }
    if (inrow > 300) {
      ++longrows;
      // A thick line covers several adjacent rows, so groups of rows are counted: long rows 10, 11
      // and 12 are one run, while 10 and 200 are two. Starting lastlong at -10 keeps row 0 from
      // looking like the continuation of a run.
      if (y != lastlong + 1) ++runs;
      lastlong = y;
    }
  }
  EXPECT_GT(longrows, 0);
  EXPECT_EQ(runs, 1);
  destroyimageitem(&im);
}

}  // namespace

namespace {

TEST(ConsolePlots, TwoLinesToAPlaceableMetafile) {
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "console-wmf";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "plots.cmd") << "FROM 0,0 TO 100,0\nTO 100,50\nPLOt METAFILE OUTput T.WMF\n";
  const std::string run = "cd '" + dir.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir / "reg").string() + "' '" +
                          QB_KORVID_PROGRAM + "' plots.cmd > out.txt 2>&1 < /dev/null";
  if (std::system(run.c_str()) != 0) {
    const std::vector<uint8_t> out = bytesof(dir / "out.txt");
    FAIL() << std::string(out.begin(), out.end());
  }
  const std::vector<uint8_t> b = bytesof(dir / "T.WMF");
  // The placeable header takes 22 bytes, the metafile header 18 and the closing record 6. Stopping
  // here on a shorter file keeps the fixed offsets below inside the data.
  ASSERT_GT(b.size(), 22u + 18u + 6u);
  // Values are put together from single bytes, low byte first, so neither alignment nor the byte
  // order of the machine matters.
  auto w16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | (b[at + 1] << 8)); };
  auto w32 = [&](size_t at) { return w16(at) | (w16(at + 2) << 16); };
  // These four bytes are the placeable key 0x9AC6CDD7 in little-endian order.
  EXPECT_EQ(b[0], 0xD7);
  EXPECT_EQ(b[1], 0xCD);
  EXPECT_EQ(b[2], 0xC6);
  EXPECT_EQ(b[3], 0x9A);
  EXPECT_EQ(w16(14), 1000u);
  // The header gives its own size in 16-bit words: 9 words are 18 bytes.
  EXPECT_EQ(w16(22 + 2), 9u);
  EXPECT_EQ(w16(22 + 4), 0x0300u);
  // The file size is also in words and leaves out the 22 byte placeable header.
  EXPECT_EQ(w32(22 + 6) * 2 + 22, b.size());
  size_t at = 22 + 18, last = at;
  int lines = 0;
  // Each record starts with its size in words, then its function number. Three words is the
  // smallest record; refusing less also keeps a zero size from looping forever.
  while (at + 6 <= b.size() && w32(at) >= 3) {
    const uint32_t fn = w16(at + 4);
    // Polyline (0x0325) and LineTo (0x0213) both count. One polyline can carry both lines, so the
    // test asks for at least one record.
    lines += fn == 0x0325 || fn == 0x0213;
    last = at;
    at += w32(at) * 2;
  }
  // The walk ends exactly at the end of the file only if the record sizes chain without a gap or
  // an overrun.
  EXPECT_EQ(at, b.size());
  EXPECT_GE(lines, 1);
  // The last record has to be the end record: three words with function 0.
  EXPECT_EQ(last + 6, b.size());
  EXPECT_EQ(w32(last), 3u);
  EXPECT_EQ(w16(last + 4), 0u);
}

}  // namespace

namespace {

// A 14 x 4 RGB TIFF, uncompressed, 150 dots an inch.
void writergbtiff(const fs::path& p) {
  const uint16_t w = 14, h = 4;
  std::vector<uint8_t> pix(w * h * 3);
  // The values wrap at 256: byte 15 is 270, stored as 14.
  for (size_t i = 0; i < pix.size(); ++i) pix[i] = static_cast<uint8_t>(i * 18);
  // The length is given because the header contains zero bytes, where a plain C string would end.
  // It marks little-endian data and puts the directory at offset 8.
  std::string out("II*\0\x08\0\0\0", 8);
  auto u16 = [&](uint32_t v) { out += static_cast<char>(v & 255), out += static_cast<char>(v >> 8 & 255); };
  auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  struct entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  // The offsets follow the order of the writes below and have to change with it: the directory
  // ends at 158, where the sample sizes go, then the resolutions at 164 and 172 and the pixels at
  // 180.
  const uint32_t n = 12, bps = 8 + 2 + n * 12 + 4, xres = bps + 6, yres = xres + 8, data = yres + 8;
  // TIFF wants the entries in ascending tag order. Values longer than four bytes, here the three
  // sample sizes and the two resolutions, are given by their offset. All four rows form one strip.
  const entry e[n] = {{256, 3, 1, w},    {257, 3, 1, h},   {258, 3, 3, bps},  {259, 3, 1, 1},
                      {262, 3, 1, 2},    {273, 4, 1, data}, {277, 3, 1, 3},   {278, 3, 1, h},
                      {279, 4, 1, static_cast<uint32_t>(pix.size())}, {282, 5, 1, xres}, {283, 5, 1, yres},
                      {296, 3, 1, 2}};
  u16(n);
  for (const entry& x : e) {
    u16(x.tag), u16(x.type), u32(x.count);
    // A single 16-bit value fills the first half of the four byte field and is padded with zero.
    if (x.type == 3 && x.count == 1) u16(x.value), u16(0);
    else u32(x.value);
  }
  // A next-directory offset of zero ends the list of directories.
  u32(0);
  u16(8), u16(8), u16(8);
  u32(150), u32(1), u32(150), u32(1);
  out.append(reinterpret_cast<const char*>(pix.data()), pix.size());
  std::ofstream(p, std::ios::binary) << out;
}

TEST(ConsolePlots, AnImageInAnEpsfPlotIsAColorimage) {
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "console-image";
  fs::remove_all(dir);
  fs::create_directories(dir);
  writergbtiff(dir / "RGB.TIF");
  std::ofstream(dir / "image.cmd") << "TIFFREAD RGB.TIF\nPLOt EPSF OUTput I.EPS\n";
  const std::string run = "cd '" + dir.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir / "reg").string() + "' '" +
                          QB_KORVID_PROGRAM + "' image.cmd > out.txt 2>&1 < /dev/null";
  if (std::system(run.c_str()) != 0) {
    const std::vector<uint8_t> out = bytesof(dir / "out.txt");
    FAIL() << std::string(out.begin(), out.end());
  }
  std::ifstream eps(dir / "I.EPS");
  ASSERT_TRUE(eps.good());
  int colorimage = 0, full = 0, rest = 0;
  for (std::string line; std::getline(eps, line);) {
    colorimage += line == "colorimage";
    // The check for an empty line is needed because the search finds no foreign character in one
    // either, so it would pass as hex.
    const bool hex = !line.empty() && line.find_first_not_of("0123456789abcdef") == std::string::npos;
    // A row is 14 x 3 bytes, or 84 digits, which are split into a line of 78 and one of 6.
    full += hex && line.size() == 78;
    rest += hex && line.size() == 6;
  }
  EXPECT_EQ(colorimage, 1);
  EXPECT_EQ(full, 4) << "each row of 14 RGB pixels: 78 hex digits";
  EXPECT_EQ(rest, 4) << "and 6 more";
}

}  // namespace
