#include "iface/images.h"

#include "iface/frame.h"
#include "core/graphics/imageinfo.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "korvid/dib.h"
#include "korvid/outdevices.h"
#include "korvid/plotdevice.h"
#include "korvid/rasterimages.h"
#include "korvid/vectorise.h"

int iGetBitmapFileType(const char* name) { return imagefiletype(name); }

int icalculate_bitmap_size(zdoc_tag* doc, zview_tag* view, const char* name, int32_t* width, int32_t* height) {
  return frbracket(doc, view, [&] {
    return imagefilesize(name, width, height);
  });
}

int iimport_bitmap(zdoc_tag* doc, zview_tag* view, const char* name, zcoord_tag corner1, zcoord_tag corner2,
                   float scale) {
  return frbracket(doc, view, [&] {
    return importimagefile(name, doc, corner1, corner2, scale);
  });
}

int iopendocplotimage(zdocplot* record, const char* name) {
  // The preview's worker opens pictures too: the core is its alone meanwhile.
  zcoreguard lock;
  return iopendocplotimage_impl(record, name);
}

int iGetDIBData(const zdibblock* dib, zdoc_tag* doc, zcoord_tag corner, float scale) {
  return placedib(doc, dib, corner, scale, nullptr);
}

int iGetDIBData1(zdibblock** dib, int32_t* width, int32_t* height, int32_t* bits, int32_t* rowlength,
                 std::vector<uint32_t>* palette, const uint8_t** rows) {
  zcoreguard lock;
  const int r = getdibdata(*dib, width, height, bits, rowlength, palette, rows);
  if (r == 2) {
    freedib(*dib);
    *dib = nullptr;
  }
  return r;
}

zimageitem* iaddbmpimage(zdoc_tag* doc, zview_tag* view, const zdibblock* dib, float targetwidth,
                         float targetheight) {
  zcoreguard lock;
  return frbracket(doc, view, [&] {
    int result = 0;
    return dibtoimage(dib, targetwidth, targetheight, &result);
  });
}

int isavebitmap(zdoc_tag* doc, zview_tag* view, int type, int mode3d, const char* filename, const char* comment,
                int printitem, int classmask, const char* stylename, int32_t width, int32_t height, float margin,
                int side, int grain, int detail, int fit, int quality, int32_t* widthout, int32_t* heightout) {
  return isavebitmap_impl(doc, view, type, mode3d, filename, comment, printitem, classmask, stylename, width, height,
                          margin, side, grain, detail, fit, quality, widthout, heightout);
}

zdibblock* iBitmapToDIB(const zdevbitmap* bitmap, const std::vector<qb::colorref>* palette) {
  zcoreguard lock;
  return bitmaptodib(bitmap, palette);
}

int iDIBWidth(const zdibblock* dib) {
  zcoreguard lock;
  return dibwidth(dib);
}

int iDIBHeight(const zdibblock* dib) {
  zcoreguard lock;
  return dibheight(dib);
}

zitem* ivectoriseimage2(zdoc_tag* doc, zimageitem* image, int colour, float level, int arcs, float gap, float size) {
  return frbracket(doc, nullptr, [&] { return ivectoriseimage2_impl(doc, image, colour, level, arcs, gap, size); });
}

void iGetAvailableDrivers(int kind, char* text) { igetavailabledrivers_impl(kind, text); }

void isetprintdlg(zprintdlg* record, const char* outputfile) { isetprintdlg_impl(record, outputfile); }

void igetimageproperties(zdoc_tag* doc, zview_tag* view, const zitem* image, zimageinfo* out) {
  frbracket(doc, view, [&] { igetimageproperties_impl(doc, image, out); });
}
