/*
 * Fills a flat record describing one image item. The record is cleared first, then the path, the
 * kind, the unscaled size and the placed size are worked out in turn. Each group has its own flag,
 * which a reader must test before using the values.
 */
#include "core/graphics/imageinfo.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/graphics/imagefiles.h"
#include "core/lang/longstr.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

float distance(const zcoord_tag& a, const zcoord_tag& b) { return std::hypot(b.x - a.x, b.y - a.y); }

int16_t kindofimage(const zimageitem* im, const char* path) {
  // The extension decides even when the encoding disagrees; encoding 3 counts only when the path
  // has no extension.
  const std::string ext = lastextension(path);
  if (ext == "PDF" || ext == "AI") return kImageInfoPdf;
  if (ext == "TIF" || ext == "TIFF") return kImageInfoTiff;
  if (ext == "JPG" || ext == "JPEG" || ext == "JPE" || ext == "JFIF") return kImageInfoJpeg;
  if (ext.empty() && im->encoding == 3) return kImageInfoJpeg;
  return kImageInfoOther;
}

}  // namespace

void igetimageproperties_impl(zdoc_tag* doc, const zitem* image, zimageinfo* info) {
  if (info == nullptr) return;
  std::memset(info, 0, sizeof *info);
  if (image == nullptr || image->type != ITEM_IMAGE) return;
  const zimageitem* im = static_cast<const zimageitem*>(image);
  // A name too long for the record counts as none rather than a cut path.
  const int n = im->name != nullptr ? copylongtext(im->name, info->path, kImageInfoPathSize - 1) : 0;
  info->path[n > 0 ? n : 0] = '\0';
  info->haspath = info->path[0] != '\0' ? 1 : 0;
  info->type = kindofimage(im, info->path);
  info->valid = 1;
  // Millimetres per resolution unit: per centimetre or per inch.
  const float unit = im->unitflag != 0 ? 10.0f : 25.4f;
  const float scale = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  if (im->xres > 0 && im->yres > 0 && im->width > 0 && im->height > 0) {
    // 600 pixels at 300 per inch give 50.8 mm, which a unitscale of 10 turns into 5.08.
    info->width = im->width * unit / static_cast<float>(im->xres) / scale;
    info->height = im->height * unit / static_cast<float>(im->yres) / scale;
    info->sizeflags[0] = info->sizeflags[1] = 1;
  }
  // Corners: lower left, lower right, upper left, upper right.
  const float pw = distance(im->corners[0], im->corners[1]);
  // Measured between corners, so rotation does not change the size.
  const float ph = distance(im->corners[0], im->corners[2]);
  if (pw > 0.0f && ph > 0.0f) {
    info->placedwidth = pw;
    info->placedheight = ph;
    info->placedflags[0] = info->placedflags[1] = 1;
    if (im->width > 0) {
      // Per inch whatever unitflag says: 600 pixels across 50.8 mm are 300.
      info->resolution = static_cast<float>(im->width) * 25.4f / pw;
      info->hasresolution = 1;
    }
  }
}
