// Document plots: a document (opened from a file for the purpose, or one
// already loaded), the section to show, a selection and a transform,
// plotted outside the views into a window, a tile or a bitmap written to a
// file; the transforms that fit, zoom and scroll them; and the bitmap
// targets that renderings draw into.
//
// The opening and plotting entry points hold the core lock: the preview
// worker and the user-interface thread never plot at the same time.
// Messages go back in the caller's code buffer (six characters); the work
// record's message code and stop byte are cleared before returning.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"
#include "korvid/screendraw.h"
#include "platform/base/dc.h"
#include "platform/base/rasterdc.h"

struct zitem;
struct zimageitem;
struct zplotstyle;
struct zoutdevice;
struct zview_tag;

constexpr float kPixelMm = 0.29f;   // millimetres per window pixel
constexpr int kHighlightSize = 256;

struct zdocplot {
  zenviron env;                 // the plotted document and section
  zseldata selection;
  zitem* selecteditems;
  zdoc_tag owndoc;              // the document opened for the plot
  uint8_t ownsdoc;
  zdoc_tag* doc;
  zsize_tag extent;             // of the plotted section under the selection
  int32_t plotkind;             // 4 for a sheet layout
  int32_t filetype;
  uint8_t owntransform;         // 1: the transform is used as it is
  uint8_t mirrored;
  uint8_t ratioflag;
  float ratio;                  // y scale over x scale kept when refitting
  ztransform_tag transform;
  qb::colorref background;      // 0x00BBGGRR, white by default
  uint8_t styleflag;
  zplotstyle* style;
  uint8_t itemnumbers;
  uint8_t plotted;
  uint8_t picture;              // the plot shows an image file
  uint8_t tiles;
  float tilevalues[8];
  int32_t tilecount;
  char highlight[kHighlightSize];
  zitem* highlightitems;
  int32_t plotcount;
  int32_t counters[4];
  uint8_t flag;
  int32_t words[2];
  uint8_t flags2[2];
  zitem* list;
};

// The records are large (an embedded document): callers keep them on the heap.
std::unique_ptr<zdocplot> newdocplot();

// ---- record life
void initdocplot(zdocplot* record);
void closedocplot(zdocplot* record);
void iclosedocplot_impl(zdocplot* record);

// ---- opening and plotting
// What the restore of a plotted file takes besides its name: the import
// tuning of an exchange file (a DXF drawing's tuning file), the two values
// of the file's kind (a PDF file's page and graphics choice; no reader of
// this build takes them yet) and the restore option.
struct zdocplotrestore {
  const char* tuning = nullptr;
  int32_t first = 0;
  int32_t second = 0;
  int32_t option = 0;
};
int iopendocplot_impl(int plotkind, const char* filename, int filetype, zenviron* env, const char* sectionname,
                      const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code,
                      const zdocplotrestore* restore = nullptr);
int iopendocplotgpdoc_impl(zdoc_tag* doc, int plotkind, zenviron* env, const char* sectionname,
                           const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code);
int iplotdocplot_impl(zdocplot* record, int itemnumbers, zwnddata_tag* window);
void iplotdocplottilerect_impl(zdocplot* record, zwnddata_tag* window, const char* text, const zsize_tag* rect,
                               int frame);
int iselitemdocplot_impl(zdocplot* record, const char* text, zwnddata_tag* window);
int isavedocplot_impl(zdocplot* record, int itemnumbers, const char* filename, const char* comment, int filetype,
                      int32_t width, int32_t height);
int isavercdocplot_impl(zdocplot* const* records, const char* const* captions, int count, int captioncount,
                        int columns, int itemnumbers, const char* filename, const char* comment, int filetype,
                        int32_t width, int32_t height);

// ---- options
void isetdocplotbackgroundcolor_impl(qb::colorref colour, zdocplot* record);
void isetdocplotclasssel_impl(const char* classtext, zdocplot* record);
void isetdocplotdocument_impl(zdoc_tag* doc, const zseldata* selection, zdocplot* record);
int isetdocplotsamtile_impl(const char* filename, zdocplot* record);
void isetdocplotstyle_impl(const char* name, zdocplot* record);
void isetdocplottypes_impl(const int flags[6], int show, zdocplot* record);
// The sample tile file: the tile count (0 when unusable) and eight values.
int readsampletiles(const char* filename, float values[8]);

// ---- transforms, zoom and scroll
// The transform that fits an extent into a window extent: the largest
// scale, x mirrored when asked, y scale times the ratio, centre on centre.
ztransform_tag fitextent(const zsize_tag& extent, const zsize_tag& window, bool mirrored, float ratio);
zsize_tag windowextent(const zwnddata_tag* window);
// The transform a window plot uses: the record's own, or the extent fitted
// into the window (then kept as the record's).
ztransform_tag docplottransform(zdocplot* record, const zwnddata_tag* window);
void isetpreviewtrans_impl(const zsize_tag* extent, int quarterturn, const ztransform_tag* transform,
                           const zwnddata_tag* window, zdocplot* record);
void isetscaletofit_impl(zdocplot* record);
int isetscrollpos_impl(const zwnddata_tag* window, int axis, int position, int range, zdocplot* record);
void isetzoomrect_impl(const zwnddata_tag* window, zdocplot* record, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t height);
void isetzoomout_impl(const zwnddata_tag* window, zdocplot* record, float factor);
void zoomatpoint(int32_t x, int32_t y, float factor, const zwnddata_tag* window, zdocplot* record);
int docplotscrollpos(const zwnddata_tag* window, int axis, int range, zdocplot* record);

// The ZOOm command's transform: window extent and transform of the view's
// device in, the transform and its scale out; "UIPSCA" for an unusable scale.
struct zzoomrecord {
  zcoord_tag p1, p2;
  uint8_t twopoints;
  uint8_t scalegiven;
  float scale;
  zsize_tag window;
  ztransform_tag windowtransform;
  ztransform_tag result;
  float resultscale;
};
void zoomtransform(zzoomrecord* zoom);
// Repaints the current view's plot with its device extent replaced meanwhile.
void replotwithextent(const zsize_tag* extent, zoutdevice* device);

// ---- bitmap targets
struct zbitmapplot {
  qb::DeviceContext* saveddc;
  zwnddata_tag* savedwindow;
  int16_t savedkind;
  std::unique_ptr<qb::RasterDC> bitmap;  // 24-bit, top row first
  zwnddata_tag window;
  int32_t width, height;
  int32_t rowbytes;             // width x 3 rounded up to 4
  uint8_t bottomup;
  int32_t filetype;             // 1 JPEG, 2 PNG, 3 TIFF, 4 preview lines, 6 no file, 7 image only
  std::FILE* vectorfile;        // type 4
  char filename[261];
  int32_t colourcount;
  uint8_t hasmap;
  std::vector<uint8_t> colourmap;
};
// Makes a width x height bitmap filled with the colour the output; false
// with "UPLINI" when it cannot be made.
bool beginbitmapplot(int32_t width, int32_t height, int filetype, qb::colorref colour, zbitmapplot* record);
// Writes the bitmap by its file type and restores the drawing target; the
// picture as an image for the types that write no file (but 6, which keeps
// the bitmap in the record), else none.
zimageitem* finishbitmap(zbitmapplot* record, const char* comment);
// The pen-width factor of a bitmap of w x h pixels.
float penwidthfactorof(int32_t w, int32_t h);
// The transform that puts the extent (under the transform) into the area
// with a margin, stretched to both sides when asked.
ztransform_tag bitmapplottransform(const zsize_tag& extent, const ztransform_tag& transform, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, float margin, bool stretch);
int renderplotbitmap(zdoc_tag* doc, zview_tag* view, zenviron* env, zseldata* selection,
                     const ztransform_tag* transform, int drawall, const zsize_tag* extent, int32_t x1, int32_t y1,
                     int32_t x2, int32_t y2, float margin, int filetype, int quality, int stretch);

// The file a rendering is written to ("" outside a rendering).
void setoutputfilename(const char* name);
const char* getoutputfilename();

// ---- helpers
int docplotfindtext(zdocplot* record, const char* text);
bool findclassblock(const zseldata* selection, zselblock** found, zselblock** previous);
bool hasfoldedsection(zdoc_tag* doc);
int scannthreal(const char* text, int n, float* value);
