// The process-wide state of plotting: what a plot in progress has switched
// on (pen override, batching, EPSF output, print manager, tile plots), the
// saved message of clipped pieces, the tool-rule pass table and the print
// colours of documents.
//
// The output mode (0 device, 1 screen, 2 metafile, 3 the 100 x 100 bitmap,
// 4 and above other rasters) is the work record's device kind; the highlight
// flag is its highlight-drawing flag.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zplotstyle;
struct zoutdevice;

// One entry of the tool-rule pass table.
struct ztoolpass {
  int16_t kind;          // 0 none, 1..5 multi-pass kinds
  float value;           // driver value 1601
  int16_t widthchoice;   // 1 or 2: the entry's own total depth, else the common entry's
  float total;
  float step;
  char tool[32];
};
constexpr int kToolPassEntries = 31;   // rules 140..169 and a common entry (30)

// The pending chain of one tool rule.
struct ztoolchain {
  zitem* items;
  int16_t rule;          // -1: none
  zcoord_tag end;
};

struct zplotstate {
  uint8_t penoverride;   // every line in pen overridecount * 10 when overridecount > 0
  int16_t overridecount;
  uint8_t batching;      // lines and texts go through the sorting queue
  // EPSF output.
  uint8_t epsfoutput;    // set while a section is plotted to a kind-1 channel
  int16_t epsfdash;      // current dash digit
  int16_t epsfpen;       // current pen, 0 none
  uint8_t epsfstyleactive;
  uint8_t epsfpathopen;
  uint8_t printmanager;  // plotting through the printer driver
  uint8_t tileplot;
  uint8_t penselected;
  char savedmessage[6];  // a code moved aside while clipped pieces are drawn
  double metafilescale;
  int32_t metafilewidth, metafileheight;
  int16_t resample;      // images are resampled when above 0
  // Request hook of the front end (request number, flag) -> 1 when accepted.
  int (*requesthook)(int request, int flag);
  const ztoolpass* passtable;   // installed by tool-path plots, else none
  ztoolchain toolchain;
  int32_t lastfillcolour;
  uint8_t lastfillknown;
  zplotstyle* highlightstyle;
  // The plot device a plot command opened by name: the command's paints go
  // there until its channel is closed.
  zoutdevice* devicechannel;
};

extern zplotstate gplot;

// Back to the start values (tests and the core's end).
void resetplotstate();

// The view's output channel, made (as a screen channel) when it has none.
zoutdevice* viewchannel(zview_tag* view);
// Releases what the view's plot record owns (freeview calls it).
void releaseviewplot(zview_tag* view);

// Moves a pending message into the saved plot message and blanks it.
void saveplotmessage();

// Print colour n of the document ("TYPES.C%d."): its four percentages and,
// with the flag, its name. False when the colour does not exist.
struct zprintcolor {
  char name[20];
  float cyan, magenta, yellow, black;
};
bool getprintcolor(zdoc_tag* doc, bool withname, int n, zprintcolor* out);

// The pen map a view draws with (options, else the view's), the work
// record's highlight style in highlight.
zplotstyle* viewstyle(zview_tag* view);
