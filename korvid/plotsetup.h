// What the plot commands read from their keywords before they draw: the
// target (screen, named device, EPSF, metafile, bitmap, JPEG, PNG or TIFF
// file), its device opened, the paper it offers and where the plot lies on
// it, the grain of the board sent to a plotter; and the view's plot: made
// current, ended, or drawn again as it stands.
//
// The plot target kind lives in the work record (gwork->devicekind while a
// plot is made): 0 a named device, 1 the screen, 2 a metafile, 3 a bitmap,
// 4 a JPEG, 5 a PNG, 6 a TIFF file, 10 a PNG with transparency; it returns
// to 0 after every plot.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zoutdevice;
struct zdevchannel;
struct zseldata;

enum : int16_t {
  kTargetDevice = 0,
  kTargetScreen = 1,
  kTargetMetafile = 2,
  kTargetBitmap = 3,
  kTargetJpeg = 4,
  kTargetPng = 5,
  kTargetTiff = 6,
  kTargetPngAlpha = 10,
};

constexpr int kPlotNameSize = 260;
constexpr int kControlTextMax = 132;

struct zplottarget {
  int16_t devicekind = 0;       // 0 none, 1 EPSF, 2 a named device
  char devicename[kPlotNameSize] = {};
  int16_t devicecount = 0;
  char outputfile[kPlotNameSize] = {};
  uint8_t bitmapsize = 0;       // the bitmap keyword gave values
  int16_t bitmapfirst = 0;      // the first of them (after a JPEG quality)
  int16_t bitmapcount = 0;
  zsize_tag paper{0, 0, 0, 0};  // the paper: x from, x to, y from, y to
  uint8_t reuse = 0;            // the screen plot stays as it is
  zoutdevice* device = nullptr;
  zdevchannel* channel = nullptr;
  int32_t openedtype = 0;       // output-device type of the opened device
};

// The keywords to the target kind (in the work record) and device name.
void readplottarget(zplottarget* target);
// TUNE (a tuning name) and DEVSIZE (a device window) of the command.
void readtunedevsize();
const char* gettunename();
bool getdevsize(zcoord_tag* p1, zcoord_tag* p2);
// Opens the target's device: the screen plot, a bitmap's area, or a named
// device with its control texts.
void openplotdevice(zplottarget* target);
// Closes a device channel; a code that was set before is kept unless the
// closing sets its own.
void closechannelkeepcode(zdevchannel** channel);
// PAPer: an offset (one point) or an origin and a size (two points).
void plotpaperoffset(zplottarget* target);
// The document's grain direction sent to a plot device, swapped when the
// transform turns the design a quarter.
int grainsetting(zdoc_tag* doc, const ztransform_tag* transform);
void plotgrain(zdoc_tag* doc, zoutdevice* device, const ztransform_tag* transform);
// Draws the current view's plot again as it stands.
void redrawplot();
// ":" and the working section's path.
void printworkingpath();

// ---- the view's plot
// Whether the current document is shown with a plot in the current view.
bool viewplotted();
zoutdevice* viewplotdevice();
// Erases the view's drawing and ends its plot.
void resetviewplot();
// Makes the plot (its device record taken over) the current view's.
void setviewplot(zoutdevice* device, const ztransform_tag* transform, zseldata* selection, zitem** items,
                 const zenviron* env);
// Erases the graphics output, unless the window front end drives the core
// and the command layer has no graphics window.
void clearplot();
