// What a view keeps for plotting: its display settings (the plot options
// that every paint of the view reads), its output channel and the transient
// displays drawn over the design (point markers, a pixel-sized symbol).
//
// The records are plain values embedded in the view, so that a copy of a
// view copies its settings; the channel and the lists are the view's own and
// are released with it (releaseviewplot).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zplotstyle;
struct zoutdevice;
struct zitem;

struct zplotoptions {
  // Bridges: all of them shown, and two display options forming a bit mode.
  uint8_t allbridges;
  uint8_t bridgeopt1, bridgeopt2;
  // Section paths drawn along items, in full.
  uint8_t pathlabels, fullpath;
  uint8_t counteroutline;
  // Manufacturing decorations.
  uint8_t bridgegeometry, dieoverlay, stripoverlay, rulepathends;
  uint8_t rubber1, rubber2;
  float rubbertextsize;
  uint8_t rubberfont;
  uint8_t rubberpalette;   // rubber pieces in the palette colour of their element
  uint8_t blankinggrid;
  // One-up labels: 0 none, 1 file names, 2 print-item names.
  int16_t labelmode;
  float labelsize, labelangle;
  uint8_t originmarker, cursormarker;
  // Decorations of lines and curves.
  uint8_t arrows, bigarccentres, endpoints, midpoints, screencentres;
  uint8_t decorations;     // any of path labels, arrows, centres, end points, midpoints
  int16_t rulelabelmode;   // non-zero: rule labels collected and plotted after the walk
  zplotstyle* style;       // pen map; none: the view's
  uint8_t upright;         // texts stay upright under transforms
  // Computed by a paint.
  uint8_t rotated;         // the view transform turns by other than quarter turns
  uint8_t layered;         // a layer set restricts the paint
  zcoord_tag cursor;       // where the cursor marker was drawn last
  float cursorangle;
};

// The blanking overlay a view may hold: the bars of the blanking frame
// (horizontal and vertical, each with its code and spans), hole groups
// (item lists with their code, index and extent), extra items, and how much
// of it to show. Design units; the view owns it (releaseviewplot).
struct zblankbar {
  int16_t code;
  float xmin, xmax, ymin, ymax;
};
struct zblankgroup {
  int16_t code, index;
  zsize_tag extent;
  zitem* items;          // owned
};
struct zblankoverlay {
  zblankbar* hbars;      // owned arrays
  int32_t nhbars;
  zblankbar* vbars;
  int32_t nvbars;
  zblankgroup* groups;
  int32_t ngroups;
  zitem* extra;          // owned
  uint8_t skip24;        // hole groups of codes 2 and 4 are not shown
  uint8_t details;
  uint8_t outercrossings, allcrossings;
};
void freeblankoverlay(zblankoverlay** overlay);

// A node of the view's point list.
struct zplotpoint {
  zcoord_tag point;
  zplotpoint* next;
};

// The plot dialog's option bytes; the seventh marks the nicks of bridged
// lines by the view's nick style.
constexpr int kPlotDialogOptions = 14;
constexpr int kPlotOptionNickStyle = 6;

struct zviewplot {
  zplotoptions options;
  zoutdevice* channel;     // the view's output channel (newscreendevice)
  uint8_t echooff;         // new items are not echoed
  uint8_t decorationsshown;
  zcoord_tag cursor;       // the view's cursor point and angle (1e10 and up: none)
  float cursorangle;
  uint8_t cursormoved;
  uint8_t imageresample;   // magnified images ask for a copy at screen resolution
  uint8_t tempdims;        // temporary dimensions are shown
  uint8_t pendingredraw;
  zplotstyle* selstyle;    // selection-highlight pen map
  uint8_t selstyleactive;  // items are drawn in pen 8 while set
  zplotpoint* points;      // owned
  zitem* symbol;           // owned: items in pixel units
  zblankoverlay* blanking; // owned: the blanking overlay shown, or none
  float symbolx, symboly;  // their pixel sizes
  // Options the front end's plot and manufacturing pages move in and out;
  // their meaning belongs to the pages.
  uint8_t dimformat[16];   // number format of plotted dimensions
  int32_t dimformatvalue;
  int32_t dimformatmode;
  uint8_t rubberfill;
  uint8_t blkgridid;
  float blkgridsize;
  uint8_t rubberelmt[3];
  float rubberelmtsize;
  int32_t markervalue;     // marker of shown directions and end points
  int32_t daoptions;       // drafting-aid option word
  int16_t davalues[2];
  int32_t dastate;
  // The plot dialog's fourteen option bytes, in the dialog's order, and
  // whether its second, fifth or thirteenth option is on.
  uint8_t dialogopts[kPlotDialogOptions];
  uint8_t dialogoptsany;
};
