// Painting a section into a raster, the BITMAP plot with its RLE4 file or
// memory block, metafile mode and thumbnails.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "buildpaths.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "korvid/docplots.h"
#include "korvid/plotsetup.h"
#include "platform/base/metafiledc.h"
#include "plot/paint.h"
#include "plot/windowplot.h"
#include "plotfixture.h"

namespace {

namespace fs = std::filesystem;

// Makes the output directory on every call, which does no harm when it already exists. Only that
// directory is made, not a folder named inside the argument, so outpath("no-such-folder/x.bmp")
// gives a path that cannot be opened; the failure tests rely on this.
std::string outpath(const char* name) {
  fs::create_directories(QB_TEST_OUTPUT_DIR);
  return (fs::path(QB_TEST_OUTPUT_DIR) / name).string();
}

// A file that cannot be opened gives an empty vector rather than an error, so it is the caller's
// checks on the content that notice a missing file.
std::vector<uint8_t> readall(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The two lines form one path, (0,0) to (100,0) to (100,50), and the pixel counts and metafile
// extents in the tests follow from these lengths.
class WindowPlotTest : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    addline(doc.rootsection, 100, 0, 0, 100, 0);
    addline(doc.rootsection, 200, 100, 0, 100, 50);
  }
  void TearDown() override {
    // free accepts null, so tests that made no block, or released it themselves, pass through here
    // too. Clearing the pointer and the file name keeps one test's output from reaching the next.
    std::free(coreoutputs->plotblock);
    coreoutputs->plotblock = nullptr;
    coreoutputs->plotblocksize = 0;
    setoutputfilename("");
    PlotTest::TearDown();
  }
  // Offset first, then the matrix: x becomes 50 + 2x and y becomes 100 + 2y. The end (100,50)
  // lands on (250,200), which is row 100 when 300 rows are counted from the top.
  const ztransform_tag scaled{50, 100, 2, 0, 0, 2};
};

TEST_F(WindowPlotTest, BothLinesAreDrawnDarkOnWhite) {
  raster(400, 300);
  paintsection(&doc.workenv, &filter, &scaled);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  // (0,0)-(100,0) runs along row 200 from column 50 to 250, then up to row 100.
  EXPECT_TRUE(dark(150, 200));
  EXPECT_TRUE(dark(250, 150));
  EXPECT_FALSE(dark(150, 150));
  EXPECT_FALSE(dark(20, 20));
  // The path is 200 + 100 = 300 pixels long, so the lower bound allows a few to be missing and the
  // upper one caps the stroke at about four pixels wide.
  EXPECT_GT(darkpixels(), 280);
  EXPECT_LT(darkpixels(), 1200);
}

// REPlot OFF and ON draw the plot as it stands; OFF leaves the view's
// refresh mark alone.
TEST_F(WindowPlotTest, ADrawOnlyReplotDrawsThePlotWithAndWithoutOff) {
  for (const bool off : {true, false}) {
    // A new raster for each pass, so that ink from the OFF pass cannot satisfy the checks of the
    // ON pass.
    raster(400, 300);
    view.disptrans1 = scaled;
    view.refresh = 0;
    clearcmdstate();
    if (off) closekeyword(KEY_OFF);
    redrawplot();
    ASSERT_TRUE(msgok()) << code();
    EXPECT_TRUE(dark(150, 200)) << (off ? "OFF" : "ON");
    EXPECT_GT(darkpixels(), 280);
    EXPECT_EQ(view.refresh, off ? 0 : 1);
  }
  clearcmdstate();
}

TEST_F(WindowPlotTest, BitmapPlotGoesToMemoryWithoutOutputAndToAFileWithIt) {
  // At half scale the path runs from (10,10) to (60,10) to (60,35), about 75 pixels. That is why
  // more than 50 inked pixels are expected below.
  const ztransform_tag fit{10, 10, 0.5f, 0, 0, 0.5f};
  closekeyword(KEY_BITMAP);
  zoutdevice* ch = viewchannel(&view);
  EXPECT_EQ(plottowindow(ch, doc.workenv, &filter, &fit, nullptr, &view.plot.options, false), 1) << code();
  ASSERT_NE(coreoutputs->plotblock, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(coreoutputs->plotblock);
  const zdecodedbmp bmp = decoderle4(bytes, static_cast<size_t>(coreoutputs->plotblocksize));
  ASSERT_EQ(bmp.width, 100);
  ASSERT_EQ(bmp.height, 100);
  ASSERT_EQ(bmp.rows.size(), 100u);
  int inked = 0;
  for (const auto& row : bmp.rows) {
    ASSERT_EQ(row.size(), 100u);
    // Index 15 is the white background, so any other index counts as ink.
    for (int c : row) inked += c != 15;
  }
  EXPECT_GT(inked, 50);
  // The plot's own target is put back.
  EXPECT_EQ(gwork->devicekind, 0);

  // Released and cleared before the second plot; otherwise the null check after it would see the
  // first plot's block.
  std::free(coreoutputs->plotblock);
  coreoutputs->plotblock = nullptr;
  coreoutputs->plotblocksize = 0;
  const std::string file = outpath("bitmapplot.bmp");
  // Removed first, so that a bitmap left by an earlier run cannot pass for this one.
  fs::remove(file);
  clearcmdstate();
  closekeyword(KEY_BITMAP);
  // The name is pushed before OUTPUT is closed, because a keyword takes the values pushed ahead of
  // it.
  pushcmdtext(file.c_str(), static_cast<int>(file.size()));
  closekeyword(KEY_OUTPUT);
  EXPECT_EQ(plottowindow(ch, doc.workenv, &filter, &fit, nullptr, &view.plot.options, false), 1) << code();
  EXPECT_EQ(coreoutputs->plotblock, nullptr);
  const std::vector<uint8_t> written = readall(file);
  EXPECT_EQ(decoderle4(written.data(), written.size()).rows.size(), 100u);
}

TEST_F(WindowPlotTest, ThePlotCommandsPaintOfABitmapPlotGoesThroughTheWindowPlot) {
  const int32_t verb = gwork->parsedcmd.cmdcode;
  gwork->parsedcmd.cmdcode = VERB_PLOT;
  closekeyword(KEY_BITMAP);
  const ztransform_tag fit{10, 10, 0.5f, 0, 0, 0.5f};
  paintsection(&doc.workenv, &filter, &fit);
  // Put back before the first ASSERT, since a failing ASSERT leaves the test at once and would
  // skip the restore.
  gwork->parsedcmd.cmdcode = verb;
  EXPECT_TRUE(msgok()) << code();
  ASSERT_NE(coreoutputs->plotblock, nullptr);
  const zdecodedbmp bmp =
      decoderle4(static_cast<const uint8_t*>(coreoutputs->plotblock), static_cast<size_t>(coreoutputs->plotblocksize));
  EXPECT_EQ(bmp.rows.size(), 100u);
}

TEST_F(WindowPlotTest, EachPixelTakesTheNearestOfTheSixteenColours) {
  qb::RasterDC small(6, 2, qb::rgbcolor(255, 255, 255));
  const struct {
    int x;
    qb::colorref colour;
    int index;
  } cases[] = {{0, qb::rgbcolor(0, 0, 0), 0},       {1, qb::rgbcolor(250, 8, 3), 9},
               {2, qb::rgbcolor(120, 130, 125), 8}, {3, qb::rgbcolor(0, 0, 140), 4},
               {4, qb::rgbcolor(200, 190, 195), 7}, {5, qb::rgbcolor(255, 255, 250), 15}};
  // Only row 0 is coloured. The samples are slightly off the palette: a blue of 140 is 115 short
  // of the full blue at index 12, so it must fall to the darker index 4.
  for (const auto& c : cases) small.setpixel(c.x, 0, c.colour);
  const std::vector<uint8_t> bytes = encoderle4bitmap(small);
  const zdecodedbmp bmp = decoderle4(bytes.data(), bytes.size());
  ASSERT_EQ(bmp.rows.size(), 2u);
  for (const auto& c : cases) EXPECT_EQ(bmp.rows[0][c.x], c.index) << c.x;
  EXPECT_EQ(bmp.rows[1], std::vector<int>(6, 15));
  // Colour table: BGR of index 9 (red) and 12 (blue).
  EXPECT_EQ(bytes[54 + 4 * 9 + 2], 255);
  // The table follows the 14-byte file header and the 40-byte info header, with four bytes an
  // entry and blue first. Blue of index 12 is therefore byte 54 + 48 = 102, while a red lies two
  // bytes further into its entry.
  EXPECT_EQ(bytes[54 + 4 * 12], 255);
}

TEST_F(WindowPlotTest, AnUnwritableBitmapFileFailsAndLeavesNoFile) {
  qb::RasterDC small(4, 4);
  const std::string missing = outpath("no-such-folder/x.bmp");
  EXPECT_FALSE(writebitmap(small, missing.c_str(), false));
  EXPECT_EQ(code(), "UFAOPN");
  clearmsg();
  EXPECT_FALSE(fs::exists(missing));
  // An existing file is replaced whole.
  const std::string file = outpath("replaced.bmp");
  { std::ofstream(file) << std::string(5000, 'x'); }
  EXPECT_TRUE(writebitmap(small, file.c_str(), false));
  const std::vector<uint8_t> bytes = readall(file);
  EXPECT_EQ(decoderle4(bytes.data(), bytes.size()).rows.size(), 4u);
}

// The top byte is made unsigned before the shift, as a promoted int would run into its sign bit.
// The index is not checked: the caller must know that four bytes remain.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST_F(WindowPlotTest, MetafileModeWritesAPlaceableMetafileOfTheLines) {
  raster(50, 50);
  gwork->devicekind = 2;
  zoutdevice* ch = viewchannel(&view);
  // With no output file name set, the plot is refused with a code.
  EXPECT_EQ(plottowindow(ch, doc.workenv, &filter, &scaled, nullptr, nullptr, false), 0);
  EXPECT_EQ(code(), "UIDMIS");
  clearmsg();
  const std::string file = outpath("design.wmf");
  fs::remove(file);
  setoutputfilename(file.c_str());
  EXPECT_EQ(plottowindow(ch, doc.workenv, &filter, &scaled, nullptr, nullptr, false), 1) << code();
  // Nothing reached the window, and its target is back.
  EXPECT_EQ(darkpixels(), 0);
  EXPECT_EQ(gwork->plotscale, 0.0f);
  const std::vector<uint8_t> b = readall(file);
  // The least possible size: 22 bytes of placeable header, 18 of metafile header and the 6-byte
  // closing record.
  ASSERT_GT(b.size(), 22u + 18u + 6u);
  EXPECT_EQ(le32(b, 0), 0x9AC6CDD7u);
  EXPECT_EQ(le16(b, 14), 1000);
  uint16_t sum = 0;
  // The checksum is the exclusive or of the ten words ahead of it, which is why the loop stops at
  // byte 20, where it is stored.
  for (size_t i = 0; i < 20; i += 2) sum ^= le16(b, i);
  EXPECT_EQ(le16(b, 20), sum);
  // The lines span 200 x 100 under the transform: with the margin the
  // picture is 202 x 102 plot units, 100 logical units each.
  EXPECT_EQ(le16(b, 22 + 2), 9);
  EXPECT_EQ(le16(b, 22 + 4), 0x0300);
  // The size field counts 16-bit words and leaves out the placeable header, hence doubling it and
  // adding 22.
  EXPECT_EQ(le32(b, 22 + 6) * 2 + 22, b.size());
  bool sawwindow = false, sawline = false;
  size_t at = 22 + 18, last = at;
  // A record opens with a four-byte size in words and a two-byte function number, so six bytes
  // must remain before either is read.
  while (at + 6 <= b.size()) {
    const uint32_t words = le32(b, at);
    const uint16_t fn = le16(b, at + 4);
    // Three words are the smallest record. Stopping here also keeps a size of zero from holding
    // the walk in place for ever.
    ASSERT_GE(words, 3u);
    if (fn == 0x020C) {
      sawwindow = true;
      // The window extent record stores its height before its width: 102 and 202 plot units at 100
      // each.
      EXPECT_EQ(le16(b, at + 6), 10200);   // height
      EXPECT_EQ(le16(b, at + 8), 20200);   // width
    }
    // Either a polyline record or a line-to record counts as the drawn lines.
    if (fn == 0x0325 || fn == 0x0213) sawline = true;
    last = at;
    at += words * 2;
  }
  EXPECT_EQ(at, b.size());
  EXPECT_TRUE(sawwindow);
  EXPECT_TRUE(sawline);
  // A metafile ends with a record of three words whose function number is 0.
  EXPECT_EQ(le32(b, last), 3u);
  EXPECT_EQ(le16(b, last + 4), 0);
}

TEST_F(WindowPlotTest, AMetafileThatCannotBeWrittenLeavesACodeAndNoFile) {
  const std::vector<uint8_t> bits(40000, 0x5A);
  const std::string missing = outpath("no-such-folder/x.wmf");
  EXPECT_FALSE(writemetafilefile(missing.c_str(), 10, 10, bits));
  EXPECT_EQ(code(), "UFAOPN");
  clearmsg();
  EXPECT_FALSE(fs::exists(missing));
  // A target that is a folder: everything is written, the rename fails.
  // It stands in a folder of its own, so that the scratch files of other
  // metafile tests running at the same time are not taken for its own.
  const std::string own = outpath("refused-metafile");
  fs::remove_all(own);
  const std::string folder = own + "/a-folder.wmf";
  fs::create_directories(folder);
  EXPECT_FALSE(writemetafilefile(folder.c_str(), 10, 10, bits));
  EXPECT_EQ(code(), "UIFWRT");
  clearmsg();
  EXPECT_TRUE(fs::is_directory(folder));
  // The scratch file is written beside its target, so a failed rename must not leave one here.
  for (const auto& e : fs::directory_iterator(own))
    EXPECT_EQ(e.path().filename().string().rfind(".qbwmf", 0), std::string::npos) << e.path();
  // Several pieces give the same bytes as the header and the bits at once.
  const std::string file = outpath("pieces.wmf");
  // The extra 77 bytes make the last piece a short one.
  std::vector<uint8_t> big(3 * kMetafilePiece + 77);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(writemetafilefile(file.c_str(), 0x1234, 0x0567, big));
  std::vector<uint8_t> whole = qb::placeableheader(0x1234, 0x0567, 1000);
  whole.insert(whole.end(), big.begin(), big.end());
  EXPECT_EQ(readall(file), whole);
}

TEST_F(WindowPlotTest, AFailedThumbnailKeepsTheCommandStateAndLeavesNoCode) {
  // The plot command itself is not in this library's tests: its failure
  // must leave the caller as it was.
  pushcmdvalue(7.0f);
  closekeyword(KEY_TILE);
  // Both outputs start with values that are neither null nor zero, so the failure branch proves
  // that the call cleared them.
  void* address = reinterpret_cast<void*>(1);
  int32_t size = 5;
  const int r = iDBGetDesignRLEThumbnail_impl(&address, &size);
  if (r == 0) {
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(size, 0);
  } else {
    // Headers and colour table alone take 14 + 40 + 16 * 4 = 118 bytes, so a larger block holds
    // pixel data too. The caller owns the block and frees it.
    EXPECT_GT(size, 118);
    std::free(address);
  }
  EXPECT_TRUE(msgok()) << code();
  EXPECT_TRUE(haskey(KEY_TILE));
  // A BITMAP key left behind would turn the caller's next plot into a bitmap plot.
  EXPECT_FALSE(haskey(KEY_BITMAP));
  EXPECT_EQ(cmdvalue(keyslot(KEY_TILE).firstvalue), 7.0f);
}

}  // namespace
