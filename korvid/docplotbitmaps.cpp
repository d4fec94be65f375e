// Bitmap targets: a 24-bit picture in memory made the screen driver's
// output, a document rendered into it, and the picture written as a JPEG,
// PNG or TIFF file, as preview lines of a vector file, or kept as an image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/outdevices.h"
#include "korvid/palette.h"
#include "korvid/plotcore.h"
#include "korvid/rasterimages.h"
#include "korvid/screendraw.h"

namespace {

// Shared by the whole process; beginbitmapplot copies it into the record, so a later change does
// not affect a plot already begun.
std::string outputfilename;

constexpr int64_t kBitmapPixelsMax = kImageBytesMax / 3;

// The picture as rows of red, green, blue, each padded to 4 bytes.
std::vector<uint8_t> paddedrows(const qb::RasterDC& dc, int32_t rowbytes) {
  // The surface's stride may differ from rowbytes, so rows are copied one by one, w * 3 bytes
  // each; the padding keeps its zeros.
  const int32_t w = dc.width(), h = dc.height();
  std::vector<uint8_t> rows(static_cast<size_t>(rowbytes) * static_cast<size_t>(h), 0);
  const qb::rastersurface& s = *dc.surface();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = s.bits() + static_cast<int64_t>(s.stride()) * y;
    std::memcpy(rows.data() + static_cast<int64_t>(rowbytes) * y, src, static_cast<size_t>(w) * 3);
  }
  return rows;
}

void writepreviewlines(std::FILE* f, const std::vector<uint8_t>& rows, int32_t w, int32_t h, int32_t rowbytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string line = "%";
  auto put = [&](uint8_t b) {
    line += kHex[b >> 4];
    line += kHex[b & 15];
    // The leading "%" plus 30 bytes as two digits each make 61 characters, so a line can end in
    // the middle of a four-byte pixel.
    if (line.size() >= 61) {
      line += '\n';
      std::fputs(line.c_str(), f);
      line = "%";
    }
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* r = rows.data() + static_cast<int64_t>(rowbytes) * y;
    for (int32_t x = 0; x < w; ++x) {
      // Each colour is inverted and followed by a zero fourth byte: pure red (255, 0, 0) is
      // written as 00FFFF00.
      for (int c = 0; c < 3; ++c) put(static_cast<uint8_t>(255 - r[3 * x + c]));
      put(0);
    }
  }
  // Writes the unfinished last line; a lone "%" means nothing is left over.
  if (line.size() > 1) {
    line += '\n';
    std::fputs(line.c_str(), f);
  }
}

// The renderer's picture onto the drawing target with its top left corner
// at (x, y).
void drawpictureat(const zimageitem* picture, int32_t x, int32_t y) {
  qb::DeviceContext* dc = getoutputdc();
  if (dc == nullptr || picture->width <= 0 || picture->height <= 0) return;
  const int32_t w = picture->width;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3), bgr(rgb.size());
  for (int32_t r = 0; r < picture->height; ++r) {
    // An unreadable row ends the drawing, and the rows above it stay on the target.
    if (!readimagerow(picture, r, rgb.data())) break;
    for (int32_t i = 0; i < w; ++i) {
      bgr[3 * i] = rgb[3 * i + 2];
      bgr[3 * i + 1] = rgb[3 * i + 1];
      bgr[3 * i + 2] = rgb[3 * i];
    }
    dc->blitbgrrow(x, y + r, bgr.data(), w);
  }
}

}  // namespace

void setoutputfilename(const char* name) { outputfilename = name != nullptr ? std::string(name).substr(0, 260) : ""; }
const char* getoutputfilename() { return outputfilename.c_str(); }

// Sides below 1200 give 0. At 1200 the result is 1200 * 0.35277778 / 266.7, about 1.59, and it
// grows in proportion to the longer side.
float penwidthfactorof(int32_t w, int32_t h) {
  const int32_t side = std::max(w, h);
  return side >= 1200 ? static_cast<float>(side) * 0.35277778f / 266.7f : 0.0f;
}

// Must be paired with finishbitmap, which puts back the target, device kind and colour map saved
// here. On failure the output target has not been switched yet.
bool beginbitmapplot(int32_t width, int32_t height, int filetype, qb::colorref colour, zbitmapplot* record) {
  record->saveddc = getoutputdc();
  record->savedwindow = getoutputwindow();
  record->savedkind = gwork->devicekind;
  record->width = width;
  record->height = height;
  record->filetype = filetype;
  record->bottomup = 0;
  record->vectorfile = nullptr;
  std::snprintf(record->filename, sizeof record->filename, "%s", getoutputfilename());
  record->hasmap = 0;
  record->colourmap.clear();
  // Without a current document the saved map stays empty, and finishbitmap takes that as nothing
  // to restore.
  if (zdoc_tag* doc = getcurdoc()) {
    const zdoccolourmap* map = doccolourmap(doc);
    record->hasmap = map->hasmap;
    record->colourcount = map->count;
    record->colourmap.assign(map->index, map->index + kColourTypes);
  }
  record->bitmap.reset();
  if (width > 0 && height > 0 && static_cast<int64_t>(width) * height <= kBitmapPixelsMax) {
    try {
      record->bitmap = std::make_unique<qb::RasterDC>(width, height, colour, qb::pixelformat::rgb24);
    } catch (const std::bad_alloc&) {
      record->bitmap.reset();
    }
  }
  if (record->bitmap == nullptr) {
    setmsg("UPLINI");
    return false;
  }
  // Padded to 4 bytes: a width of 5 needs 15 bytes and gets (120 + 31) / 32 * 4 = 16.
  record->rowbytes = ((width * 24 + 31) / 32) * 4;
  record->window = zwnddata_tag{};
  record->window.dc = record->bitmap.get();
  record->window.width = width;
  record->window.height = height;
  // The target is given the addresses of the record's own window and bitmap, so the record must
  // stay in place until finishbitmap restores the saved target.
  setoutputtarget(&record->window, record->bitmap.get());
  if (zview_tag* view = getcurview()) {
    zscreenstate* s = viewscreenstate(view);
    s->wnd.width = width;
    s->wnd.height = height;
  }
  return true;
}

// Pending line segments are flushed first, or they would be missing from the copied rows. An image
// is returned only for file types outside 1 to 4 and 6, and type 6 leaves the bitmap in the record
// for the caller.
zimageitem* finishbitmap(zbitmapplot* record, const char* comment) {
  flushpolyline();
  zimageitem* image = nullptr;
  if (record->bitmap != nullptr && record->filetype != 6) {
    const std::vector<uint8_t> rows = paddedrows(*record->bitmap, record->rowbytes);
    const int32_t w = record->width, h = record->height;
    bool written = true;
    switch (record->filetype) {
      case 1: written = writejpegfile(w, h, gwork->bitmapquality, rows.data(), record->filename, comment) != 0; break;
      case 2: written = writepngfile(w, h, nullptr, -1, rows.data(), record->filename, comment) != 0; break;
      case 3: written = writetiff(w, h, rows.data(), record->filename) != 0; break;
      case 4:
        if (record->vectorfile != nullptr) writepreviewlines(record->vectorfile, rows, w, h, record->rowbytes);
        break;
      default: image = rowstoimage(w, h, rows.data()); break;
    }
    // A message already set by the writer is kept rather than replaced by the general one.
    if (!written && msgok()) setmsg("UIFWRT");
  }
  // The old target goes back before the bitmap is released, so output does not point at a
  // destroyed one.
  setoutputtarget(record->savedwindow, record->saveddc);
  if (record->filetype != 6) record->bitmap.reset();
  gwork->devicekind = record->savedkind;
  // The map is written to whichever document is current now, so the same one should be current as
  // at the start.
  if (zdoc_tag* doc = getcurdoc(); doc != nullptr && !record->colourmap.empty()) {
    zdoccolourmap* map = doccolourmap(doc);
    map->hasmap = record->hasmap;
    map->count = record->colourcount;
    std::memcpy(map->index, record->colourmap.data(), kColourTypes);
  }
  return image;
}

ztransform_tag bitmapplottransform(const zsize_tag& extent, const ztransform_tag& transform, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, float margin, bool stretch) {
  const float w = static_cast<float>(x2 - x1), h = static_cast<float>(y2 - y1);
  ztransform_tag linear = transform;
  // Only the size of the transformed extent matters for scaling; the shift is computed afresh at
  // the end.
  linear.tx = linear.ty = 0.0f;
  zsize_tag e;
  itransextent_impl(&linear, &extent, &e);
  const float ew = e.xmax - e.xmin, eh = e.ymax - e.ymin;
  // An extent of almost no width gets 10000, which leaves the other axis to decide the common
  // scale. For a 200 x 100 area with margin 10 and a 60 x 20 extent, sx = 180 / 60 = 3 and sy = 80
  // / 20 = 4, so 3 is used.
  const float sx = ew <= 0.005f ? 10000.0f : (w - 2 * margin) / ew;
  const float sy = eh <= 0.005f ? 10000.0f : (h - 2 * margin) / eh;
  ztransform_tag t = linear;
  if (stretch) {
    t.m11 *= sx;
    t.m12 *= sx;
    t.m21 *= sy;
    t.m22 *= sy;
  } else {
    float s = std::min(sx, sy);
    // In an upright area the larger vertical scale is accepted if the width then overshoots by
    // less than one unit. With w = 100, h = 200, no margin and a 50 x 99.5 extent, sx is 2, sy
    // about 2.01 and the limit 101 / 50 = 2.02, so sy wins.
    if (sy > sx && ew > 0.005f && sy < ((w + 1) - 2 * margin) / ew && w < h) s = sy;
    s = std::min(s, 10000.0f);
    t.m11 *= s;
    t.m12 *= s;
    t.m21 *= s;
    t.m22 *= s;
  }
  // The extent's centre on the centre of the area.
  const float cx = (extent.xmin + extent.xmax) / 2, cy = (extent.ymin + extent.ymax) / 2;
  // With the scale of 3 from above and an extent from 0 to 60, tx = 100 - 3 * 30 = 10, which is
  // exactly the margin.
  t.tx = (x1 + x2) / 2.0f - (t.m11 * cx + t.m12 * cy);
  t.ty = (y1 + y2) / 2.0f - (t.m21 * cx + t.m22 * cy);
  return t;
}

// Draws into the output target already in place. The device kind set here stays set afterwards;
// finishbitmap restores the earlier one.
int renderplotbitmap(zdoc_tag* doc, zview_tag* view, zenviron* env, zseldata* selection,
                     const ztransform_tag* transform, int drawall, const zsize_tag* extent, int32_t x1, int32_t y1,
                     int32_t x2, int32_t y2, float margin, int filetype, int quality, int stretch) {
  zoutdevice* device = nullptr;
  newoutdevice(&device);
  device->name[0] = '\0';
  device->type = 0;
  device->flags[0] = 0;
  device->flags[1] = 1;
  device->transform = ztransform_tag{0, 0, 1, 0, 0, 1};
  device->extent = zsize_tag{static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(y1),
                             static_cast<float>(y2)};
  resetcolors();
  ensurescreenpalette();
  gwork->penwidthfactor = penwidthfactorof(x2 - x1, y2 - y1);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  const zsize_tag none{0, 0, 0, 0};
  ztransform_tag t = bitmapplottransform(extent != nullptr ? *extent : none, transform != nullptr ? *transform : identity,
                                         x1, y1, x2, y2, margin, stretch != 0);
  switch (filetype) {
    case 1:
      gwork->devicekind = 4;
      // Kept in gwork because finishbitmap reads the quality from there when it writes the JPEG.
      gwork->bitmapquality = static_cast<int16_t>(quality);
      break;
    case 2: gwork->devicekind = 5; break;
    case 3: gwork->devicekind = 6; break;
    default: gwork->devicekind = 7; break;
  }
  if (doc != nullptr && doc->docmode == 2 && drawall == 0) {
    zimageitem* picture = render3dimage(doc, view, x2 - x1, y2 - y1, 0);
    if (picture != nullptr) {
      drawpictureat(picture, x1, y1);
      destroyimageitem(&picture);
    }
  } else {
    zview_tag* previous = getcurview();
    // Painting goes through a temporary view that takes over only the plot style, so the caller's
    // view is not used as the drawing channel.
    zview_tag temp{};
    iinitview_impl(&temp);
    if (view != nullptr) temp.viewoptions.plotstyle = view->viewoptions.plotstyle;
    temp.plot.channel = device;
    setcurview(&temp);
    paintsection(env, selection, &t);
    setcurview(previous);
    // The device is detached before the view is freed, since freeoutdevice below releases it.
    temp.plot.channel = nullptr;
    freeview(&temp);
  }
  freeoutdevice(&device);
  gwork->penwidthfactor = 0.0f;
  return msgok() ? 1 : 0;
}
