// The pixels of a test window: where its camera puts a world point, and the
// raster written out as an opaque PNG file for a person to look at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "3d/render/camera.h"
#include "core/graphics/imagefiles.h"
#include "platform/base/rasterdc.h"

inline void worldtopixel(const z3dcamera& c, const float p[3], float* x, float* y) {
  float v[3];
  worldtoview3d(&c, p, v);
  z3dcamera k = c;
  viewtopixel3d(&k, v, x, y);
}

// What writepngrgba answers: 1 when the file was written.
inline int writerasterpng(const qb::RasterDC& dc, const std::filesystem::path& file) {
  const int w = dc.width(), h = dc.height();
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = dc.getpixel(x, y);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 255;
    }
  return writepngrgba(w, h, -1, rgba.data(), file.string().c_str(), nullptr);
}
