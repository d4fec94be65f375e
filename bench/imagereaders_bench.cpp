// Reading a 4,000 x 3,000 RGB picture as PNG and as JPEG from memory through
// the image readers, each beside a bare library loop over the same bytes in
// the same run (the readers should stay within 1.3 times the bare loop), and
// the store's search for an equal picture with 100 to 1,600 entries (time
// per entry should stay flat: the search is linear in its entries).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/channels.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// A picture whose bytes vary (not one flat colour the coders shortcut).
zimageitem* samplepicture() {
  zimageitem* image = newimage(kW, kH, 24, 100, 2);
  for (int64_t y = 0; y < kH; ++y)
    for (int64_t x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c)
        image->pixels[y * image->rowbytes + 3 * x + c] =
            static_cast<uint8_t>((x * 7 + y * 3 + c * 50 + (x * y) % 13) & 255);
  return image;
}

const std::vector<uint8_t>& encoded(int kind) {
  static std::vector<uint8_t> png, jpeg;
  std::vector<uint8_t>& out = kind == 3 ? jpeg : png;
  if (out.empty()) {
    startcore();
    zimageitem* image = samplepicture();
    char code[7] = "      ";
    const bool ok = kind == 3 ? writejpegimage(image, 90, &out, code) : writepngimage(image, &out, code);
    destroyimageitem(&image);
    if (!ok) std::abort();
  }
  return out;
}

void BM_ReadPngImage(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encoded(2);
  for (auto _ : state) {
    char code[7] = "      ";
    zimageitem* image = readimagebytes(bytes.data(), bytes.size(), 2, code);
    if (image == nullptr) state.SkipWithError("read failed");
    else destroyimageitem(&image);
  }
}
BENCHMARK(BM_ReadPngImage)->Unit(benchmark::kMillisecond)->Iterations(3);

struct pngmemory {
  const uint8_t* data;
  size_t length, pos;
};

void readpngmemory(png_structp png, png_bytep out, png_size_t n) {
  auto* m = static_cast<pngmemory*>(png_get_io_ptr(png));
  if (n > m->length - m->pos) png_error(png, "end of data");
  std::memcpy(out, m->data + m->pos, n);
  m->pos += n;
}

void BM_ReadPngBareLibpng(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encoded(2);
  for (auto _ : state) {
    pngmemory m{bytes.data(), bytes.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &m, readpngmemory);
    png_read_info(png, info);
    const size_t rowbytes = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    std::vector<uint8_t> pixels(rowbytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 r = 0; r < h; ++r) rows[r] = pixels.data() + rowbytes * r;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ReadPngBareLibpng)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadJpegImage(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encoded(3);
  for (auto _ : state) {
    char code[7] = "      ";
    zimageitem* image = readimagebytes(bytes.data(), bytes.size(), 3, code);
    if (image == nullptr) state.SkipWithError("read failed");
    else destroyimageitem(&image);
  }
}
BENCHMARK(BM_ReadJpegImage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadJpegBareLibjpeg(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encoded(3);
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    const size_t rowbytes = static_cast<size_t>(c.output_width) * static_cast<size_t>(c.output_components);
    std::vector<uint8_t> pixels(rowbytes * c.output_height);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = pixels.data() + rowbytes * c.output_scanline;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ReadJpegBareLibjpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same PNG and JPEG bytes read from a file through a channel (PNG
// straight from it, JPEG gathered first): compare with the memory readers.
void BM_ReadImageChannel(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& bytes = encoded(kind);
  char name[] = "/tmp/imagereadersXXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  if (fd < 0 || !writefileatomic(name, bytes.data(), bytes.size())) {
    state.SkipWithError("no file");
    return;
  }
  for (auto _ : state) {
    zdevice* chan = nullptr;
    newdevice(&chan);
    char code[7] = "      ";
    assignchannel(name, 1, chan, code);
    openchannel(true, false, false, false, chan, code);
    zimageitem* image = readimagechannel(chan, kind, code);
    closechannel(chan, code);
    freedevice(&chan);
    if (image == nullptr) state.SkipWithError("read failed");
    else destroyimageitem(&image);
  }
  std::remove(name);
}
BENCHMARK(BM_ReadImageChannel)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store holds n pictures of one size that differ only in their last
// row; a new picture equal to none of them is looked for and entered, then
// taken out again.
void BM_ImageStoreSearch(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  constexpr int32_t w = 16, h = 16;
  std::vector<zimageitem*> held;
  for (int i = 0; i < n; ++i) {
    zimageitem* image = newimage(w, h, 24, 100, 2);
    std::memset(image->pixels, 7, static_cast<size_t>(image->rowbytes) * h);
    std::memcpy(image->pixels + static_cast<int64_t>(image->rowbytes) * (h - 1), &i, sizeof i);
    loadimagedata(0, 1, image);
    held.push_back(image);
  }
  for (auto _ : state) {
    zimageitem* probe = newimage(w, h, 24, 100, 2);
    std::memset(probe->pixels, 7, static_cast<size_t>(probe->rowbytes) * h);
    probe->pixels[static_cast<size_t>(probe->rowbytes) * h - 1] = 1;
    loadimagedata(1, 0, probe);
    destroyimageitem(&probe);
  }
  state.SetItemsProcessed(state.iterations() * n);
  for (zimageitem*& image : held) destroyimageitem(&image);
}
BENCHMARK(BM_ImageStoreSearch)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

}  // namespace
