// EPSF tuning and colour-map texts on arbitrary bytes: lines that do not
// read are ignored, names stay inside their buffers and every mapped colour
// stays within 0..100.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lang/settingcmds.h"
#include "plot/epsftuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the rest into the tuning text and a colour map.
  const size_t split = size > 0 ? 1 + (size - 1) * data[0] / 255 : 0;
  const char* text = reinterpret_cast<const char*>(data);
  resetepsfsettings();
  // The option on, so that COLORMAP lines reach the name buffer.
  gcolourmap = 1;
  if (split > 1) readepsftuningtext(text + 1, split - 1);
  if (strnlen(gepsf.insertfile, sizeof gepsf.insertfile) >= sizeof gepsf.insertfile ||
      strnlen(gepsf.colourmap, sizeof gepsf.colourmap) >= sizeof gepsf.colourmap)
    __builtin_trap();
  for (int n = 1; n <= kEpsfPens; ++n)
    if (!std::isfinite(gepsf.pens[n].width)) __builtin_trap();
  loadcolourmaptext(text + split, size - split);
  if (colourmapcount() < 16) __builtin_trap();
  static const float kProbes[][4] = {{0, 0, 0, 0},     {100, 100, 100, 100}, {0, 100, 0, 0}, {33, 66, 99, 1},
                                     {-5, 200, 50, 0}, {50, 50, 50, 50},     {1e-6f, 0, 0, 100}};
  for (const auto& p : kProbes) {
    float out[4];
    mapcolour(p[0], p[1], p[2], p[3], &out[0], &out[1], &out[2], &out[3]);
    for (float v : out)
      if (!(v >= 0.0f && v <= 100.0f)) __builtin_trap();
  }
  return 0;
}
