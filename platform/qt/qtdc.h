// Device contexts of the desktop: the raster's GDI pixel rules on 32-bit
// RGB pictures, with Qt's font engine for texts.
//
// Lines leave out their last pixel, filled shapes their right and bottom
// edges, and exclusive-or drawing of one call touches each pixel once, so
// the same call twice restores the picture, texts included. Nothing is
// antialiased and one pixel is one pixel. Texts handed to a context are in
// the core's code page, as the core and the front end keep them; font faces
// are matched as the desktop has them ("MS Shell Dlg" and the other dialog
// faces of the original platform become a CJK sans).
//
// A memory context draws on a bitmap of its own (or one selected into it),
// for blits onto a window's picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/rasterdc.h"

class QImage;

namespace qb::desk {

using bitmap = std::shared_ptr<rastersurface>;

// A bitmap of the given size in the pixels of window pictures.
bitmap makebitmap(int32_t width, int32_t height, colorref fill = rgbcolor(0, 0, 0));
// The desktop's colour of window backgrounds (what a fresh picture of a
// window is filled with).
colorref windowcolour();
// An image resource as a bitmap, its transparent parts over a background.
bitmap loadbitmap(uint32_t imageid, colorref background);

class QtDC : public RasterDC {
 public:
  // A memory context with a bitmap of its own.
  QtDC(int32_t width, int32_t height, colorref fill = rgbcolor(255, 255, 255));
  // A context on a bitmap or a window's picture, shared.
  explicit QtDC(bitmap surface);

  bool hasfontengine() const override { return true; }
  std::vector<dcfont> enumfonts(const std::string& face, int charset) const override;
  void textout(int32_t x, int32_t y, const char* text, int count) override;
  bool textextent(const char* text, int count, int32_t* width, int32_t* height) const override;
  dctextmetrics textmetrics() const override;

  // The same in UTF-8 (texts of the front end's own resources).
  void textoututf8(int32_t x, int32_t y, const std::string& text);
  bool textextentutf8(const std::string& text, int32_t* width, int32_t* height) const;

  // The pixels as a Qt image sharing them (valid while the bitmap lives).
  QImage image() const;
  // Writes the picture as PNG; false when it cannot be written.
  bool savepng(const std::string& path) const;

 private:
  void drawtext(int32_t x, int32_t y, const std::u32string& text);
};

}  // namespace qb::desk
