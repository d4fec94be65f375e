// Exported raster image services: image files, imports, packed bitmaps,
// renderings saved as files, vectorisation, and the printer's settings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zimageitem;
struct zdibblock;
struct zdevbitmap;
struct zdocplot;
struct zprintdlg;
struct zimageinfo;

int iGetBitmapFileType(const char* name);
// The image information record of an image item (valid 0 for anything
// else).
void igetimageproperties(zdoc_tag* doc, zview_tag* view, const zitem* image, zimageinfo* out);
// 1 with the size, 3 when the file cannot be read, 14 for an unknown kind.
int icalculate_bitmap_size(zdoc_tag* doc, zview_tag* view, const char* name, int32_t* width, int32_t* height);
// 1, 3 not readable, 14 unknown kind, 15 a PDF or Illustrator file refused.
int iimport_bitmap(zdoc_tag* doc, zview_tag* view, const char* name, zcoord_tag corner1, zcoord_tag corner2,
                   float scale);
int iopendocplotimage(zdocplot* record, const char* name);
// Places a packed bitmap in the document's paste section.
int iGetDIBData(const zdibblock* dib, zdoc_tag* doc, zcoord_tag corner, float scale);
// Rows and layout of a packed bitmap: 1, 2 without size (the block is freed
// and the slot cleared), 4 compressed, 3 damaged.
int iGetDIBData1(zdibblock** dib, int32_t* width, int32_t* height, int32_t* bits, int32_t* rowlength,
                 std::vector<uint32_t>* palette, const uint8_t** rows);
// An image of a packed bitmap's rows (none on failure).
zimageitem* iaddbmpimage(zdoc_tag* doc, zview_tag* view, const zdibblock* dib, float targetwidth,
                         float targetheight);
int isavebitmap(zdoc_tag* doc, zview_tag* view, int type, int mode3d, const char* filename, const char* comment,
                int printitem, int classmask, const char* stylename, int32_t width, int32_t height, float margin,
                int side, int grain, int detail, int fit, int quality, int32_t* widthout, int32_t* heightout);
zdibblock* iBitmapToDIB(const zdevbitmap* bitmap, const std::vector<qb::colorref>* palette);
int iDIBWidth(const zdibblock* dib);
int iDIBHeight(const zdibblock* dib);
zitem* ivectoriseimage2(zdoc_tag* doc, zimageitem* image, int colour, float level, int arcs, float gap, float size);

// The plot and punch driver lists (132 characters).
void iGetAvailableDrivers(int kind, char* text);
// Hands over the front end's printer and an output file for the next open
// of the printer driver.
void isetprintdlg(zprintdlg* record, const char* outputfile);
