// The packed print image of a side whose printed face is drawn 4096 texels
// high: composing the atlas from the rendered region (strip copied, swatch
// filled) against one nearest-neighbour resampling of the same rendering to
// the atlas size, in the same run (the atlas is to stay within 2 times it).
#include <benchmark/benchmark.h>

#include <cstring>

#include "3d/render/printimages.h"
#include "3d/render/textures.h"
#include "core/fold/foldscene.h"
#include "core/graphics/images.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {

constexpr int kAtlas = 4096;

// One printed face 400 x 400 among eight plain ones of its size.
zprintlayout layout() {
  zprintlayout l;
  for (int i = 0; i < 9; ++i) {
    zprintcell c;
    c.cls = i == 0 ? 1 : 0;
    c.extent[0] = 400.0f * i, c.extent[1] = 400.0f * (i + 1), c.extent[2] = 0, c.extent[3] = 400;
    c.area = 160000;
    l.cells.push_back(c);
  }
  packprintlayout(&l, 9 * 160000.0f);
  l.texwidth = l.texheight = kAtlas;
  return l;
}

// The rendering of the printed region at the atlas density.
zimageitem* rendering(const zprintlayout& l) {
  const float ux = l.width / l.texwidth, uy = l.height / l.texheight;
  const int w = static_cast<int>((l.extent[1] - l.extent[0]) / ux + 0.5f);
  const int h = static_cast<int>((l.extent[3] - l.extent[2]) / uy + 0.5f);
  zimageitem* im = newimage(w, h, 24, 100, 2);
  if (im == nullptr) return nullptr;
  for (int r = 0; r < h; ++r) {
    uint8_t* row = im->pixels + static_cast<size_t>(r) * im->rowbytes;
    for (int c = 0; c < 3 * w; ++c) row[c] = static_cast<uint8_t>(r * 7 + c);
  }
  return im;
}

void start() {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
}

void BM_PrintAtlas(benchmark::State& state) {
  start();
  const zprintlayout l = layout();
  zimageitem* source = rendering(l);
  if (source == nullptr || l.cells.empty()) {
    state.SkipWithError("no layout");
    return;
  }
  zfolddesign design;
  for (auto _ : state) {
    state.PauseTiming();
    zimageitem* im = newimage(source->width, source->height, 24, 100, 2);
    std::memcpy(im->pixels, source->pixels, static_cast<size_t>(source->rowbytes) * source->height);
    state.ResumeTiming();
    composeatlas(nullptr, l, 0, im, &design, nullptr);
    state.PauseTiming();
    destroyimageitem(&im);
    state.ResumeTiming();
  }
  destroyimageitem(&source);
}
BENCHMARK(BM_PrintAtlas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintResample(benchmark::State& state) {
  start();
  const zprintlayout l = layout();
  zimageitem* source = rendering(l);
  if (source == nullptr) {
    state.SkipWithError("no layout");
    return;
  }
  for (auto _ : state) {
    uint8_t* p = resampleimage(source, kAtlas, kAtlas);
    benchmark::DoNotOptimize(p);
    delete[] p;
  }
  destroyimageitem(&source);
}
BENCHMARK(BM_PrintResample)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
