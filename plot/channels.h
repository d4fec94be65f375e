// Output channels: every drawing of design items goes through one channel
// record (zoutdevice) whose kind picks the back end: 0 the screen driver (a
// view's window or the bitmap or printer context a plot gives it), 1 EPSF
// plot output, 2 a plot driver, 3 a punch device. The channel applies its own
// transform, and while batched plotting is on lines and texts pass through
// the sorting queue so that a plotter draws them with little pen travel.
//
// Fields of zoutdevice as used here: extent (drawable area, plot units),
// extent2 (the clip extent), flags[0] the negative-pen flag (screen only),
// flags[1] the clip flag, flag4 the pen-digit styles flag, type the kind,
// device the driver handle.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zoutdevice;
struct zview_tag;

inline constexpr int kChannelScreen = 0;
inline constexpr int kChannelEpsf = 1;
inline constexpr int kChannelDriver = 2;
inline constexpr int kChannelPunch = 3;

// A text's placement: height, angle and slant angle.
struct ztextplace {
  float height, angle, slant;
};

// Settings blocks: a device opened under a name takes the transform stored
// for that name.
void setdevicesettings(const char* name, const ztransform_tag* transform);
void cleardevicesettings();

// Opens a channel of the kind; on failure the code is left and *out is none.
void openoutdevice(int kind, const char* name, zoutdevice** out, int* flag);
void closeoutdevice(zoutdevice** slot);
// Finishes what the channel opened (the EPSF trailer, the driver's end of
// plot) and keeps the record.
void finishoutdevice(zoutdevice* ch);
// A fresh screen channel for the current view (the view's extent, clip on).
void newscreendevice();
void newscreendevicefor(zview_tag* view);
void clearplotscreen();

void plotitem(zview_tag* view, zoutdevice* ch, const zgeomline* line, int code);
// A Bezier curve as that many straight chords, each plotted as an item.
void plotbezierchords(zview_tag* view, zoutdevice* ch, const zcoord_tag* q, int pieces, int code);
void plottext(zview_tag* view, zoutdevice* ch, const char* text, int length, zcoord_tag position,
              const ztextplace* place, int code);
void plottextdirect(zview_tag* view, zoutdevice* ch, const char* text, int length, zcoord_tag position,
                    const ztextplace* place, int code);
void flushplotbuffer(zview_tag* view, zoutdevice* ch);
void plotsegment(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen);
void beginfillarea(zoutdevice* ch);
void endfillarea(zoutdevice* ch);
void setlinestyle(zoutdevice* ch, int style, int cap, float width);
void endlinestyle(zoutdevice* ch);
void setplotcolour(zoutdevice* ch, float c, float m, float y, float k);
void resetplotcolour(zoutdevice* ch);

// The decoded pen of a plot code (the override pen under the pen override).
int plotpenof(int code);
// The extent of the view's window in plot units.
zsize_tag viewextent(const zview_tag* view);
