// Plot devices: open a driver by name, ask what it can do, set pens,
// colours, paths and fonts, send lines, arcs, texts and bitmaps, close it.
// The one driver is the printer driver ("PRTMANu"): it draws on a printer
// device context in millimetres with its own pen colours, dash patterns,
// fill and stroke paths and outline or stroke-font text. The front end hands
// over its printer with isetprintdlg; without one the print dialog is asked
// for, and with no front end to show it the dialog counts as cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"
#include "platform/base/printerdc.h"

struct zimageitem;

// The front end's print settings: its printer, on which it has started the
// document already, and the copies it asked for.
struct zprintdlg {
  qb::PrinterDC* dc;
  int16_t copies;
  uint8_t collate;
};

// Body of isetprintdlg: both are read at the next open of the printer
// driver; a null record takes the settings back.
void isetprintdlg_impl(zprintdlg* record, const char* outputfile);
zprintdlg* getprintsettings();
const char* getprintoutputfile();
// The print dialog the front end shows: it fills the record with a printer
// the driver then owns (deletes), or returns false when cancelled.
using zprintdialogfn = bool (*)(zprintdlg* record);
void setprintdialog(zprintdialogfn fn);

struct zplotdevice {
  int16_t driver;         // 0 none, 1 the printer driver
  void* context;
};

// Where a bitmap lands on the page.
struct zbitmapplace {
  int32_t orientation;    // 0..3 quarter turns
  int32_t c0, r0, nc, nr; // source columns and rows
  int32_t dx, dy, dw, dh; // destination in device pixels
};

constexpr int kPlotPens = 26;

struct zprinterdevice {
  zsize_tag page;         // 0, width mm, 0, height mm
  int16_t ppix, ppiy;     // pixels per inch
  int16_t resx, resy;     // page size in pixels
  uint8_t raster;
  qb::PrinterDC* dc;
  qb::dcpen initialpen;
  qb::dcbrush initialbrush;
  int32_t palettesize, numcolours, colourcount;
  uint8_t ownsjob;
  float cmyk[4];
  qb::colorref cmykrgb;
  uint8_t cmykset;
  qb::colorref lastrgb;   // the RGB colour last computed
  qb::colorref pencolour;
  qb::colorref pentable[kPlotPens + 1];
  int16_t pathmode;       // 0 fill path, 1 no path, 2 stroke path
  int32_t fillsegments, strokesegments;
  qb::dcpoint lastend;
  float penwidth;         // millimetres
  int16_t cap, join;
  char face[132];
  int16_t fontstyle;
  float textwidth, textspacing;
  float dashes[4][4];     // line types 1..3: dash, gap, dash, gap (mm)
  zbitmapplace place;
  int32_t unit;
  // Pages of a tiled plot: each handed page after the first starts a new
  // sheet, and the page's lower left corner lands on the sheet's.
  float pagewindow[4];
  int32_t pageshanded;
  float originx, originy;
};

// Request codes.
enum : int {
  kReqPenWidth = 1007,
  kReqCyan = 1014,
  kReqMagenta = 1015,
  kReqYellow = 1016,
  kReqBlack = 1017,
  kReqCmykOff = 1018,
  kReqTextWidth = 1020,   // real; as an integer the font style, as a font the face
  kReqTextSpacing = 1021,
  kReqFillPath = 1100,
  kReqStrokePath = 1200,
  kReqLineCap = 1202,
  kReqLineJoin = 1203,
  kReqPageXmin = 1400,    // the page of a tiled plot, its maximum y last
  kReqPageYmin = 1401,
  kReqPageXmax = 1402,
  kReqPageYmax = 1403,
  kReqRaster = 1411,
  kReqPixelX = 1413,
  kReqPixelY = 1414,
};

// Opens the driver whose name the given one abbreviates (upper-cased first);
// "UDVNAM" for no match. The extent is the page in millimetres, the flag 1.
void opendriverdevice(const char* name, zplotdevice** device, zsize_tag* extent, int* flag, char* code);
void closeplotdevice(zplotdevice** slot, char* code);
// Device-control requests: the printer driver supports none ("UDVCTL").
void plotdevicecontrol(zplotdevice* device, int request, char* code);
int plotdeviceinquireint(zplotdevice* device, int request, int16_t* value);
int plotdeviceinquirereal(zplotdevice* device, int request, float* value);
int plotdevicesetint(zplotdevice* device, int request, int value);
int plotdevicesetreal(zplotdevice* device, int request, float value);
int plotdevicesetfont(zplotdevice* device, int request, const char* face, int value);
// Short forms.
void plotdevicefillpath(zplotdevice* device, int begin);
void plotdevicestrokepath(zplotdevice* device, int begin, int cap, int join);
void plotdevicecmyk(zplotdevice* device, float c, float m, float y, float k);
void plotdevicepenwidth(zplotdevice* device, float width);
// A line or arc with a pen (tens: colour, units: line type).
void plotdeviceitem(zplotdevice* device, const zgeomline* line, int pen, char* code);
// A text at a position with its height (mm) and angle (radians).
void plotdevicetext(zplotdevice* device, const char* text, int length, zcoord_tag position, float height,
                    float angle, int pen, char* code);
// A part of an image onto device pixels (y counted up from the page's foot).
void plotdevicebitmap(zplotdevice* device, zimageitem* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                      int32_t c0, int32_t c1, int32_t r0, int32_t r1);
// One row of n RGB pixels, each w x h device pixels, at a row and column
// index of such pixels.
void plotdevicergbrow(zplotdevice* device, int32_t row, int32_t column, const uint8_t* rgb, int32_t n, int32_t w,
                      int32_t h);

// ---- printer helpers (tests and the plot layer)
zprinterdevice* printerof(zplotdevice* device);
// Millimetres to device pixels by the printer's rounding.
qb::dcpoint printerpoint(const zprinterdevice* p, float x, float y);
void printercmyktorgb(zprinterdevice* p);
// The pen colour of a plot pen number (0 white, 1 black, the 3 x 3 x 3
// colours after).
qb::colorref plotpencolour(int pen);
// The orientation (0..3) of an image by its rotation.
int bitmaporientation(const zimageitem* image);
// The bitmap that plotdevicebitmap hands to the page: its header and rows;
// false when it cannot be made (shown in a message box).
bool buildplotbitmap(zimageitem* image, int orientation, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
                     double pixelspermm, qb::dibinfo* info, std::vector<uint8_t>* rows);
