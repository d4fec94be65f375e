// The image information record of an image item, as the image property
// page reads it: kind, file, unscaled and placed sizes, resolution.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;

constexpr int kImageInfoPathSize = 262;

// Kinds of the record's type field.
enum : int16_t { kImageInfoPdf = 1, kImageInfoTiff = 2, kImageInfoJpeg = 3, kImageInfoOther = 4 };

struct zimageinfo {
  uint8_t valid;            // type is meaningful
  uint8_t haspath;          // path is meaningful
  uint8_t sizeflags[2];     // both set: width and height are meaningful
  uint8_t placedflags[2];   // both set: the placed size is meaningful
  uint8_t hasresolution;    // resolution is meaningful
  int16_t type;             // kImageInfo...
  char path[kImageInfoPathSize];  // the image's file, terminated
  float width, height;      // unscaled size (pixels over resolution), document units
  float placedwidth, placedheight;  // size on the design, millimetres
  float resolution;         // effective dots per inch along the width
};

// Fills the record from an image item; a record with valid 0 for anything
// else. The document gives the unit (millimetres without one).
void igetimageproperties_impl(zdoc_tag* doc, const zitem* image, zimageinfo* info);
