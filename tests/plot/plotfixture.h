// A design with a view drawing into a raster of its own (one unit a pixel),
// and a decoder of the RLE4 bitmaps the plots write.
#pragma once

#include <memory>
#include <vector>

#include "../core/model/designfixture.h"
#include "core/model/selfilter.h"
#include "korvid/outdevices.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "plot/channels.h"
#include "plot/plotstate.h"

class PlotTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    iinitseldata_impl(&filter);
    savedkind_ = gwork->devicekind;
    saveddc_ = getoutputdc();
    savedwindow_ = getoutputwindow();
  }
  void TearDown() override {
    setoutputtarget(savedwindow_, saveddc_);
    gwork->devicekind = savedkind_;
    resetplotstate();
    idelseldata_impl(&filter);
    DesignTest::TearDown();
  }
  // The view draws into a fresh w x h raster (device kind 4: pixels).
  qb::RasterDC& raster(int32_t w, int32_t h) {
    dc = std::make_unique<qb::RasterDC>(w, h, qb::rgbcolor(255, 255, 255));
    window = zwnddata_tag{};
    window.dc = dc.get();
    window.width = w;
    window.height = h;
    zscreenstate* s = viewscreenstate(&view);
    s->wnd.width = w;
    s->wnd.height = h;
    setoutputtarget(&window, dc.get());
    gwork->devicekind = 4;
    newscreendevicefor(&view);
    return *dc;
  }
  int darkpixels() const { return pixelsnot(qb::rgbcolor(255, 255, 255)); }
  int pixelsnot(qb::colorref background) const {
    int n = 0;
    for (int32_t y = 0; y < dc->height(); ++y)
      for (int32_t x = 0; x < dc->width(); ++x) n += dc->getpixel(x, y) != background;
    return n;
  }
  bool dark(int32_t x, int32_t y) const { return dc->getpixel(x, y) != qb::rgbcolor(255, 255, 255); }

  zseldata filter{};
  std::unique_ptr<qb::RasterDC> dc;
  zwnddata_tag window{};

 private:
  int16_t savedkind_ = 0;
  qb::DeviceContext* saveddc_ = nullptr;
  zwnddata_tag* savedwindow_ = nullptr;
};

// The colour indexes of an RLE4 bitmap file, top row first; empty when the
// file is not one.
struct zdecodedbmp {
  int32_t width = 0, height = 0;
  std::vector<std::vector<int>> rows;
};
inline zdecodedbmp decoderle4(const uint8_t* p, size_t n) {
  zdecodedbmp out;
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(p[at] | (p[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  if (n < 118 || p[0] != 'B' || p[1] != 'M' || u32(2) != n || u32(10) != 118 || u32(14) != 40 || u16(28) != 4 ||
      u32(30) != 2 || u32(34) != n - 118)
    return out;
  const int32_t w = static_cast<int32_t>(u32(18)), h = static_cast<int32_t>(u32(22));
  std::vector<std::vector<int>> bottomup;
  std::vector<int> row;
  size_t i = 118;
  while (i + 1 < n) {
    const int count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) row.push_back(k % 2 == 0 ? value >> 4 : value & 15);
    } else if (value == 0 || value == 1) {
      bottomup.push_back(row);
      row.clear();
      if (value == 1) break;
    } else {
      return out;  // absolute runs and deltas are not written
    }
  }
  out.width = w;
  out.height = h;
  out.rows.assign(bottomup.rbegin(), bottomup.rend());
  return out;
}
