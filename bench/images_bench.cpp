// Raster images: reading a 10,000 x 6,000 RGB TIFF beside a bare libtiff
// scan-line loop over the same file, writing a 4,000 x 3,000 PNG beside
// libpng writing the same rows, and vectorising images of 500^2 to 2,000^2
// pixels (time per pixel should stay flat).
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/rasterimages.h"
#include "korvid/vectorise.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// The folder is made on the first call and shared by the benchmarks that write files. The string
// is static, so the captureless exit handler can name it, and it is constructed before the handler
// is registered, so it is still alive when the handler runs.
std::string benchfolder() {
  static std::string dir;
  if (dir.empty()) {
    // mkdtemp overwrites the six X characters in place, so the template must be a writable array.
    char tmpl[] = "/tmp/images_bench_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    std::atexit([] { std::system(("rm -rf '" + dir + "'").c_str()); });
  }
  return dir;
}

// A picture whose bytes vary (not one flat colour the coders shortcut).
uint8_t sample(int64_t x, int64_t y, int c) { return static_cast<uint8_t>((x * 7 + y * 3 + c * 50 + (x * y) % 13) & 255); }

// The file is written once, on the first call, and both TIFF benchmarks call this before their
// timed loops, so they read the same file and its making is not timed.
const std::string& bigtiff() {
  static std::string path;
  if (path.empty()) {
    path = benchfolder() + "/big.tif";
    const int32_t w = 10000, h = 6000;
    // One row rounded up to a multiple of four bytes: 10000 * 24 + 31 is 240031, which gives 7500
    // words or 30000 bytes, exactly 3 per pixel. The buffer is reused for each row.
    std::vector<uint8_t> rows(static_cast<size_t>(((w * 24 + 31) / 32) * 4));
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) rows[static_cast<size_t>(3 * x + c)] = sample(x, y, c);
      TIFFWriteScanline(t, rows.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
  }
  return path;
}

void BM_ReadTiff(benchmark::State& state) {
  startcore();
  const std::string& path = bigtiff();
  for (auto _ : state) {
    char code[7] = "      ";
    int cm = 0;
    zimageitem* image = readtiff(path.c_str(), code, &cm);
    if (image == nullptr) state.SkipWithError("readtiff failed");
    benchmark::DoNotOptimize(image);
    destroyimageitem(&image);
  }
}
BENCHMARK(BM_ReadTiff)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline uses libtiff alone and needs no startcore(). Allocating and zeroing the buffer,
// 30000 * 6000 = 180,000,000 bytes, falls inside the timed loop.
void BM_ReadTiffBareScanlines(benchmark::State& state) {
  const std::string& path = bigtiff();
  for (auto _ : state) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    uint32_t h = 0;
    // libtiff stores the value through an untyped variable argument, so h must be exactly a 32-bit
    // unsigned integer.
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    const tmsize_t line = TIFFScanlineSize(t);
    // The same memory a reader needs: every row kept.
    std::vector<uint8_t> all(static_cast<size_t>(line) * h);
    for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(t, all.data() + static_cast<size_t>(line) * y, y, 0);
    benchmark::DoNotOptimize(all.data());
    TIFFClose(t);
  }
}
BENCHMARK(BM_ReadTiffBareScanlines)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int32_t kPngW = 4000, kPngH = 3000;

// The pixels are built once and shared by both PNG writers. The stride is 12000 bytes for 4000
// pixels, so there is no padding, and it is 64-bit so that offsets are computed in that width.
const std::vector<uint8_t>& pngrows() {
  static std::vector<uint8_t> rows;
  if (rows.empty()) {
    const int64_t stride = ((kPngW * 24 + 31) / 32) * 4;
    rows.resize(static_cast<size_t>(stride * kPngH));
    for (int32_t y = 0; y < kPngH; ++y)
      for (int32_t x = 0; x < kPngW; ++x)
        for (int c = 0; c < 3; ++c) rows[static_cast<size_t>(stride * y + 3 * x + c)] = sample(x, y, c);
  }
  return rows;
}

void BM_WritePng(benchmark::State& state) {
  startcore();
  const std::vector<uint8_t>& rows = pngrows();
  const std::string path = benchfolder() + "/ours.png";
  for (auto _ : state) {
    if (writepngfile(kPngW, kPngH, nullptr, -1, rows.data(), path.c_str(), "") != 1) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WritePngBareLibpng(benchmark::State& state) {
  const std::vector<uint8_t>& rows = pngrows();
  const std::string path = benchfolder() + "/bare.png";
  const int64_t stride = ((kPngW * 24 + 31) / 32) * 4;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Level 9 is zlib's highest, so compression weighs heavily in this baseline; another level
    // would shift what BM_WritePng is compared with.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, kPngW, kPngH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < kPngH; ++y) png_write_row(png, const_cast<png_bytep>(rows.data() + stride * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // png_init_io does not take over the file, so it is closed here, after the last png call.
    // Closing flushes the buffered bytes, still within the timing.
    std::fclose(f);
  }
}
BENCHMARK(BM_WritePngBareLibpng)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_VectoriseImage(benchmark::State& state) {
  startcore();
  const int32_t n = static_cast<int32_t>(state.range(0));
  zimageitem* image = newimage(n, n, 24, 100, 2);
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      // Bright discs on a dark ground.
      const int32_t dx = x % 100 - 50, dy = y % 100 - 50;
      // Each 100 by 100 cell holds a disc centred at (50, 50) with radius 30, as 900 is 30
      // squared. At x = 50, y = 21 gives 841 and is bright, while y = 20 gives 900 and is dark. A
      // side of 500 holds 25 discs and 2000 holds 400, so the shapes grow in step with the pixels.
      const uint8_t v = dx * dx + dy * dy < 900 ? 220 : 20;
      uint8_t* p = image->pixels + static_cast<int64_t>(y) * image->rowbytes + 3 * x;
      p[0] = p[1] = p[2] = v;
    }
  for (auto _ : state) {
    zitem* items = vectoriseimage(image, 0, 50.0f, 1, 2.0f, 8.0f, 0.0f);
    clearmsg();
    // The list is freed in each iteration so that results do not pile up; its release is part of
    // the measured time.
    idelitemlist_impl(&items);
  }
  // An item here is a pixel: a side of 2000 counts 4,000,000 per iteration. The product is widened
  // to 64 bits before the multiplication.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
  destroyimageitem(&image);
}
BENCHMARK(BM_VectoriseImage)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
