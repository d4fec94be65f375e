// The screen driver: pens, dashes, polylines, markers, fills and RGB rows.
//
// The plot layer draws every design through these calls with device pixel
// coordinates. One drawing state lives here: the output target, the current
// colour, pen, brush, dash pattern and width, and a buffer of pending
// polyline points. Segments are collected into the buffer and drawn in one
// call when something else needs the device.
// Colour numbers index the 5 x 5 x 5 colour cube: red level x 25 + green
// level x 5 + blue level, levels 0, 64, 128, 192, 255.
#pragma once

#include <cstdint>

#include "core/fold/camera3d.h"
#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"

struct zview_tag;
struct zoutdevice;

// Window data of a drawing window: the front end writes its device context
// here; painting entry points make it the output target.
struct zwnddata_tag {
  qb::DeviceContext* dc;  // the window's device context, null when none
  int32_t width;          // client size in pixels
  int32_t height;
  int32_t dashoriginx;    // dash phase origin of the window
  int32_t dashoriginy;
  uint8_t markerdrawing;
  uint8_t shown;
  int32_t plotdevice;
  float visxmin, visxmax, visymin, visymax;  // visible extent, world units
  uint32_t window;        // the window's id in the window host, 0 when none
  // Design coordinates to window units of 0.29 per pixel (zoom and fit).
  ztransform_tag transform;
  // Written by a desktop window before it paints: the device position of
  // the world origin.
  float originx = 0.0f, originy = 0.0f;
  float spare = 0.0f;
  // Fields the core owns; a desktop window only sets them up.
  // A 3D window's edge tree: the visible edges of its last edge image, in
  // that image's pixels; freed with ideletetree when the window goes.
  struct zitemtree* edgetree = nullptr;
  int16_t panflag = 1;               // cleared by the 3D pan drag
  float corefloat1 = 0.0f;
  float corefloat2 = 10.0f, corefloat3 = 10.0f;
  float corefloat4 = 0.0f;
  int32_t coreword = 0;
  // A 3D window showing a magnified part of its view (0: not zoomed): the
  // magnification, the point it is about (pixels from the window centre),
  // a switch that sets the window's camera up afresh from the view's, the
  // magnification the camera was last brought up to date for, and the
  // window's own camera.
  float zoom = 0.0f;
  int16_t zoompointx = 0, zoompointy = 0;
  int16_t zoomreset = 0;
  float lastzoom = 0.0f;
  z3dcamera zoomcamera{};
  // Whether the window draws the visible edges over its scene in the view
  // modes above 1, and the camera and size of the edge image its tree was
  // traced from (the tree is traced again when the camera moves).
  int16_t wantedges = 0;
  float edgeazimuth = 0.0f, edgeelevation = 0.0f, edgeroll = 0.0f;
  float edgedist = 0.0f, edgefov = 0.0f;
  int16_t edgeperspective = 0;
  int32_t edgewidth = 0, edgeheight = 0;
};

// The position marker of a view: where it was drawn last and where it is to
// go (world units, the angle in radians), whether it is on and whether its
// updates are suspended.
struct zviewmarker {
  float lastx, lasty, lastangle;
  float newx, newy, newangle;
  uint8_t on;
  uint8_t suspended;
};

// The screen driver's per-view record (pooled; the view points at it).
struct zscreenstate {
  zwnddata_tag wnd;
  int16_t fontmode;       // 1 after settextfont, 0 after every drawtext
  uint8_t smallscreenfont;  // texts of 11 pixels and less in the screen font
  uint8_t xordrawing;
  int32_t drawheight;
  zviewmarker marker;
  zsize_tag paintextent;  // plot units
  // The plot the view shows (the plot commands): its output-device record
  // and the window size in world units it was fitted to.
  zoutdevice* plotrecord;
  float plotwidth;
  float plotheight;
  zscreenstate* nextfree;
  zview_tag* owner;  // the view it was taken for
};

// The view's screen-state record, taken from the pool on first use; null for
// a null view.
zscreenstate* viewscreenstate(zview_tag* view);
// The view's record back to the pool, with the plot it showed; the view
// holds none after.
void releasescreenstate(zview_tag* view);
// Returns every pooled record (core end).
void freescreenstates();

// ---- output target
void setoutputtarget(zwnddata_tag* window, qb::DeviceContext* dc);
zwnddata_tag* getoutputwindow();
qb::DeviceContext* getoutputdc();
void setdashorigin(int32_t x, int32_t y);

// ---- colours
// Colour value of a colour number: a palette reference on a palette display
// (display mode 1), else the RGB of the cube levels.
qb::colorref cubecolorref(int number);
// Colour number of a pen number (0..26, larger wrap by 27).
int pencolornumber(int pen);
// While set, the screen gives pens 0 and 1 the colours a printer gives them
// (white paper, black ink), so that a print preview shows the print's
// colours; the other pens are the same on both.
void setprintpencolours(bool on);
bool printpencolours();
// The background colour of the output window (white while the window front
// end runs, else black).
qb::colorref backgroundcolor();
void setbackgroundcolorvalue(qb::colorref value);
// Back to the background of the running mode (tests).
void resetbackgroundcolor();

// ---- colours, pens and brushes
void setbrushrgb(qb::DeviceContext* dc, qb::colorref value);
void setbrushcolor(qb::DeviceContext* dc, int number);
void setpencolor(qb::DeviceContext* dc, int number);
void setpenrgb(qb::DeviceContext* dc, qb::colorref value);
void setcolornum(int number);
// The colour value the pen draws in now.
qb::colorref currentcolorvalue();
void applypenrgb(qb::colorref value);
void setpencolornum(int pen);
void setpen(int pen);
// The next setpen applies its colour even for the pen it had (after a
// colour set behind the pen's back, as the design-text colour is).
void forgetpen();
void setrgbcolor(qb::colorref value);
void setlinewidth(float width);
void setpenshape(int join, int cap, int width);
void setdash(int index);
void resetpen();
void resetbrushmode();
void resetcolors();
void setscreenpalette(const void* palette);
// Selects the driver's current pen and brush again after another user of
// the device context (text output) selected its own.
void reselectdriverobjects(qb::DeviceContext* dc);
// Exclusive-or drawing on (non-zero) or off in the output device context.
void setxordrawing(int flag);

// ---- lines and fills
void addpolysegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void beginpolygon();
void fillpolygon();
void flushpolyline();
void flushdrawing();
void drawdashedpolyline(qb::DeviceContext* dc, const qb::dcpoint* points, int count);
// Cuts one segment into move (kind 0) and draw (kind 1) operations; returns
// their number, or 0 when fewer than the needed entries remain.
struct zdashop {
  int32_t x, y;
  int16_t kind;
};
int dashsegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int pattern, zdashop* ops,
                int capacity);
void fillbackground(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void fillcornerrect(qb::colorref value, int32_t width, int32_t height);
void clearoutput();
void clearoutputrgb(qb::colorref value);
void clearscreen();

// ---- markers
void drawdot(int32_t x, int32_t y);
void drawmarker(int32_t x, int32_t y, int type);
void drawbox5(qb::DeviceContext* dc, int32_t x, int32_t y);

// ---- raster output
void drawrgbscanline(int32_t y, int32_t x, const uint8_t* pixels, int count);
// A device-independent bitmap section: top-down rows, each padded to 4 bytes.
struct zdibsection {
  int32_t width;
  int32_t height;
  int32_t bits;                    // 1, 4, 8, 16 or 32
  qb::colorref colours[256];       // colour table (bits < 9)
  int32_t colourcount;
  uint32_t masks[3];               // red, green, blue bit fields (16 and 32 bits)
  int32_t stride;                  // bytes per row
  uint8_t* pixels;
};
zdibsection* newdibsection(int32_t width, int32_t height, int bits);
void freedibsection(zdibsection* dib);
uint8_t* dibsectionbits(zdibsection* dib);
// A 256-entry palette: entry i = ((i mod 8) x 32, ((i / 8) mod 8) x 32, (i / 64) x 64).
void newrgb332palette(qb::colorref entries[256]);
// A zeroed 40-byte DIB header with room for 125 colours when bits < 9.
struct zscanlineheader {
  uint32_t size;           // 40
  int32_t width;
  int32_t height;
  uint16_t planes;         // 1
  uint16_t bitcount;
  uint32_t compression;
  uint32_t sizeimage;
  int32_t xpelspermeter;
  int32_t ypelspermeter;
  uint32_t clrused;        // 125 when bits < 9, else 0
  uint32_t clrimportant;
  qb::colorref colours[125];
};
zscanlineheader* newscanlineheader(int32_t width, int32_t height, int bits);

// Line-style sample bar of the front end's line-type lists.
// (The body of the export iDrawStyledLine.)
void iDrawStyledLine_impl(qb::DeviceContext* dc, int colour, int style, int width, int32_t x,
                          int32_t y, int32_t length);

// The 4 x 4 ordered dither matrix.
extern const int kDitherMatrix[4][4];
