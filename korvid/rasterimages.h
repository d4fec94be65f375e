// Raster image files and images placed in designs: recognising image files,
// reading TIFF (libtiff), PNG and JPEG and Windows bitmaps into the paste
// section, writing TIFF files and encoded images, rendering documents into
// pictures and saving them (also with transparency).
//
// Image files come from outside: a damaged file gives its code ("TIFFIL",
// "TIFINV", "TIFVAL", "TIFSIZ", "PNGERR", "JPGERR") or import result (3, 4),
// never a crash or an allocation from a size nobody checked.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zimageitem;
struct zdibblock;
struct zdiblayout;
struct zenviron;
struct zdocplot;

// Image file types: PNG 1 and JPEG 2 by the file's signature, else by the
// last extension of the name: TIF or TIFF 0, PNG 1, JPEG's (as the image
// reader knows them) 2, PDF or AI 3, BMP 4, DIB 5, anything else 6.
int imagefiletype(const char* name);

// A TIFF file as an image (not yet placed); *code gets the failure
// ("TIFFIL", "TIFSIZ", "TIFYCB", "TIFVAL", "TIFINV", or "ZMEXIT" with the
// library's reason as the work record's exit text); *centimetres is set
// when the file counts its resolution per centimetre.
zimageitem* readtiff(const char* name, char* code, int* centimetres);
// The size from the TIFF tags; false when the file does not open.
bool tiffsize(const char* name, int32_t* width, int32_t* height);
// An RGB TIFF of rows padded to 4 bytes (red, green, blue); 1, or 0 when
// the file cannot be made or a row not written (no file is left).
int writetiff(int32_t width, int32_t height, const uint8_t* rows, const char* name);
// The encoded image to a file: PNG for a name ending ".png", JPEG for
// ".jpg", else its own format; 1, or 0 with no file left when it fails.
int writeencoded(zimageitem* image, const char* name);
// The name with the extension of the image's format (".png" or ".jpg").
void setimageextension(const zimageitem* image, char* name, int size);
// A 24-bit image of rows padded to 4 bytes; none when too large.
zimageitem* rowstoimage(int32_t width, int32_t height, const uint8_t* rows);

// ---- packed bitmaps
// An image of the bitmap's rows; result 1, 3 damaged, 4 compressed. With a
// target size (millimetres) the resolution follows it.
zimageitem* dibtoimage(const zdibblock* dib, float targetwidth, float targetheight, int* result);
// Places a packed bitmap in the paste section; the import result.
int placedib(zdoc_tag* doc, const zdibblock* dib, zcoord_tag corner, float scale, zimageitem** placed);
// The rows of a packed bitmap with its layout and colours: 1, 2 without a
// size, 4 compressed, 3 damaged.
int getdibdata(const zdibblock* dib, int32_t* width, int32_t* height, int32_t* bits, int32_t* rowlength,
               std::vector<uint32_t>* palette, const uint8_t** rows);

// ---- imports
// The result of a size query: 1, 3 the file does not open, 14 unknown kind.
int imagefilesize(const char* name, int32_t* width, int32_t* height);
// 1, 3 not readable, 14 unknown kind, 15 PDF or Illustrator refused.
int importimagefile(const char* name, zdoc_tag* doc, zcoord_tag corner1, zcoord_tag corner2, float scale);
// Kinds 1 TIFF, 2 PNG, 3 JPEG, 5 PDF; 1 or 3 with the message text.
int importimage(zdoc_tag* doc, int kind, const char* name, zcoord_tag corner2, zcoord_tag corner1, float scale,
                char* message, int size);
// The import result, the new image item taken out of the paste section.
int pasteimage(zdoc_tag* doc, const char* name, zitem** item, zimageitem** image, int keep);
// The front end's answer to a request of the core (65: may a PDF or
// Illustrator picture be imported, 1 yes); none: refused.
using zcorerequestfn = int (*)(int request, int hasview);
void setcorerequest(zcorerequestfn fn);
// The code of the last failed import.
const char* lastimporterror();
// Opens an image file as the picture of a document plot: the import result.
int iopendocplotimage_impl(zdocplot* record, const char* name);

// ---- renderings
// The picture of a document view (2D through a bitmap target, 3D through
// the renderer), or none.
zimageitem* renderdocbitmap(zview_tag* view, zenviron* env, const zsize_tag* extent, const ztransform_tag* transform,
                            int type, int twod, const char* filename, int32_t width, int32_t height, int detail,
                            int mirror, uint32_t background, const char* stylename);
// Transparent pixels from a rendering on near-white and one on near-black
// (and an overlay when given): RGBA rows from the top.
void combinergba(const uint8_t* onwhite, const uint8_t* onblack, const uint8_t* overlay, int single, int32_t width,
                 int32_t height, uint8_t* rgba);
int renderrgba(zdoc_tag* doc, zview_tag* view, int32_t width, int32_t height, int detail, int single,
               std::vector<uint8_t>* rgba);
int isavebitmap_impl(zdoc_tag* doc, zview_tag* view, int type, int mode3d, const char* filename, const char* comment,
                     int printitem, int classmask, const char* stylename, int32_t width, int32_t height, float margin,
                     int side, int grain, int detail, int fit, int quality, int32_t* widthout, int32_t* heightout);
