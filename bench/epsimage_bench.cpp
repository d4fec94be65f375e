// The EPSF image output of a 2000 x 2000 RGB image against hex-encoding
// the same bytes into lines: within 2 times.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "plot/epsimage.h"
#include "plot/vecout.h"

namespace {

// Width and height in pixels; at three bytes a pixel each pass handles 12,000,000 bytes.
constexpr int32_t kSide = 2000;

// Builds the image on the first call, setting up the core if needed, and returns the same one ever
// after. Both benchmarks share it, so a caller must not free or change it.
zimageitem* rgbimage() {
  static zimageitem* im = [] {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    zimageitem* i = newimage(kSide, kSide, 24 | 4 << 8, 150, 0);
    std::vector<uint8_t> row(static_cast<size_t>(kSide) * 3);
    for (int32_t r = 0; r < kSide; ++r) {
      // The cast keeps the low eight bits: k = 40 in row 3 gives 283, stored as 27.
      for (size_t k = 0; k < row.size(); ++k) row[k] = static_cast<uint8_t>(k * 7 + r);
      putimagerow(i, r, row.data(), static_cast<int32_t>(row.size()));
    }
    // 2000 * 25.4 / 150 is about 338.67, the millimetres that 2000 pixels take at 150 to the inch.
    setimagesize(i, kSide * 25.4f / 150, kSide * 25.4f / 150);
    return i;
  }();
  return im;
}

void BM_EpsImage(benchmark::State& state) {
  zimageitem* im = rgbimage();
  // Reaches far beyond the image on all sides.
  const zsize_tag page{-1e5f, 1e5f, -1e5f, 1e5f};
  for (auto _ : state) {
    // Emptied in each pass, so output does not pile up.
    gvecout.bytes.clear();
    gvecout.open = true;
    epsimage(page, nullptr, im);
    benchmark::DoNotOptimize(gvecout.bytes.size());
  }
  gvecout.bytes.clear();
  gvecout.open = false;
  // Counts image bytes, not the characters written, so both benchmarks' rates compare directly.
  state.SetBytesProcessed(state.iterations() * kSide * kSide * 3);
}

void BM_HexLines(benchmark::State& state) {
  zimageitem* im = rgbimage();
  static const char kHex[] = "0123456789abcdef";
  std::vector<uint8_t> row(static_cast<size_t>(kSide) * 3);
  for (auto _ : state) {
    gvecout.bytes.clear();
    gvecout.open = true;
    std::string line;
    for (int32_t r = 0; r < kSide; ++r) {
      getimagerow(im, r, row.data());
      for (uint8_t b : row) {
        line += kHex[b >> 4];
        line += kHex[b & 15];
        // Each byte adds two digits, so a line is written at exactly 78, after 39 bytes. Lines run
        // on across row ends.
        if (line.size() >= 78) {
          writeoutputtext(line.c_str());
          line.clear();
        }
      }
    }
    benchmark::DoNotOptimize(gvecout.bytes.size());
  }
  gvecout.bytes.clear();
  gvecout.open = false;
  state.SetBytesProcessed(state.iterations() * kSide * kSide * 3);
}

BENCHMARK(BM_EpsImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexLines)->Unit(benchmark::kMillisecond);

}  // namespace
