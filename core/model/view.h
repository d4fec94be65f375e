// The core view: one window onto a document.
//
// The front end embeds one in each of its view objects, initialises it with
// iinitview and binds it to a document with iinitdocview. Fields without a
// settled meaning keep their places and start values.
#pragma once

#include <cstdint>

#include "core/fold/camera3d.h"
#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"
#include "core/style/bridgemarks.h"
#include "plot/plotoptions.h"

struct zdoc_tag;
struct zitem;
struct zscreenstate;    // pooled screen-state record of the screen driver
struct zplotstyle;
struct zplothints;
struct zdraftaid;
struct zsnappoint;
struct zextendrec;      // extension record of item references

struct zviewoptions {
  uint8_t widelines;      // damage hints of items are widened
  uint8_t redrawall;      // every hint becomes a full redraw
  int16_t keepspecial;    // special rules are not reduced to their base type
  uint8_t dimtext;        // dimension hints include their text
  uint8_t screentext;     // device output sizes unrotated texts for the screen font
  zplotstyle* plotstyle;  // the current plot style
  zplotstyle* plotstyle2; // the second pen map reference of the view
};

// The drawing state of a view's output device: echo and drag drawing switch
// the drawing mode on for one pass; a device that cannot change mode keeps
// its lock set.
struct zdrawdevice {
  uint8_t drawmode;
  int32_t modelock;
};

struct zboxnode;
struct zholesec;
struct zpathlist;
struct zview_tag {
  uint8_t state0;           // cleared by a workspace clear
  uint8_t numberingon;
  uint8_t state2;
  uint8_t refresh;          // 1
  uint8_t display[3];       // paint-area state: 0, 1, 0
  uint8_t byte1;            // 1
  zscreenstate* screenstate;
  void* pickref;            // nearest-item state
  int32_t pickvalues[7];
  zitem* itemlist;
  zitem* labels;            // label texts
  int32_t paintmargins[4];
  int16_t value1;
  zenviron dispenv;         // display environment
  ztransform_tag disptrans1;
  ztransform_tag disptrans2;
  int32_t value2;           // 1 after resetviewstate
  zseldata viewfilter;      // all kinds on, no blocks
  zseldata* pickfilter;     // applied by the nearest-item search; null = none
  int16_t pickvalue;
  zviewoptions viewoptions;
  zcoord_tag lastpoint;     // end of the last item drawn, default text anchor
  float lastangle;          // end direction of the last item drawn; 1e11 = none
  int32_t value3;
  uint16_t curitem;         // current item number
  int16_t itemstep;         // 100
  zenviron workenv;         // the view's working section
  int16_t uprighttext;      // texts keep reading upright under transforms
  uint8_t toolmark;         // set by the construction tools at their start
  uint8_t byte3;
  int16_t defaultstep;      // 100; restored when numbering runs out of room
  zplothints* hintsref;     // hints being collected
  uint8_t byte4;            // 1
  int16_t value4;
  zextendrec* extlist1;
  zextendrec* extlist2;
  // Display state of the screen driver.
  int32_t displaystate[8];
  float scale;              // 1.0
  // The digitised position: lastpoint and lastangle hold it while set.
  uint8_t curpointset;
  uint8_t rezoom;           // the view is to be fitted again
  uint8_t followoption;     // options of the drawing commands
  uint8_t cpoption;
  uint8_t originoption;
  uint8_t compressoption;
  // Switches of the OPTion verb.
  uint8_t quickmode;
  uint8_t fillgraphics;     // graphics are drawn filled
  uint8_t updatefullsection;
  uint8_t graphicsinimage;
  uint8_t highlighting;     // named snap points are drawn
  zitem* snappoints;        // named snap points: text items (SNAPPOINT)
  char stylename[260];      // default plotting style (STYle), empty for none
  float curlength;          // length of the current item (relative drawing)
  int32_t fixedstate[8];    // the display state fixed with the plot transform (FIXplot)
  // Plotting: display settings, output channel and transient displays.
  zviewplot plot;
  zdrawdevice device;
  // COMPPLOT's comparison lines, drawn over the design, and its offset pair.
  zitem* comparelines;
  int16_t comparepair[2];
  // Drafting aids of the front end's tools (newest first) and the centre
  // snap points it offers.
  zdraftaid* draftaids;
  zsnappoint* censnaps;
  // Areas of the overlays' drawings still to repaint; an overlay deleted
  // leaves none behind.
  zboxnode* overlayareas;
  // The camera of a view of a 3D document; all 0 in a new view.
  z3dcamera camera;
  // Laser-process error fills shown in the view (core/mfg/laserreport.h).
  zholesec* laserfills;
  // The waste regions of a layout shown in the view (refreshviewwaste).
  zpathlist* wasteregions;
  // 3D drawing: the drawing size in pixels, how the camera was placed
  // (0 by the user, 1 fitted automatically and refitted when the size or
  // document changes, 2 fitted explicitly) and the high-graphics flag.
  int32_t winwidth;
  int32_t winheight;
  int16_t fitstate;
  uint8_t highgraphics;
  // The camera the last picture of an automatically fitted view was fitted
  // to, with the document, size and angles it holds for, so that the next
  // picture of the same look reuses it.
  z3dcamera fitcamera;
  zdoc_tag* fitdoc;
  int32_t fitwidth;
  int32_t fitheight;
  float fitangles[3];       // azimuth, elevation, roll
  int16_t fitperspective;
  // A view change of the 3D view under way: where it started (startx -1:
  // none), the zoom reached since, the clock of the last turn step and
  // whether a zoom moved the eye; the angles the last fit or view command
  // saved.
  zviewdrag3d drag;
  float zoomfactor;
  uint32_t lastrotatetime;
  int16_t dollyzoom;
  int16_t savedanglesset;
  float savedangles[3];     // azimuth, elevation, roll
  // The section whose die saw a manufacturing view selects (empty: none).
  char diesawsection[260];
  // The two plot values a layout's plot is set up with.
  float mfgplotvalues[2];
  // The nick style the view marks nicks by (its symbol designs the view's
  // own once read) and the name of the style it came from.
  znickmarking nickmarks;
  char nickstylename[260];
  // Tested by the 3D editing operations before they record an undo step;
  // -1 after going to a frame had to reset the perspective.
  int16_t changerecording;
};

// Drafting aids: kind 1 a point the tools align to (with the expression
// text naming it), 2 the automatic line through such a point parallel to
// the y axis, 3 the one parallel to the x axis.
constexpr int kDraftAidText = 4200;
struct zdraftaid {
  int32_t kind;
  zgeomline geom;
  zcoord_tag point;
  char text[kDraftAidText];
  zdraftaid* next;
};
struct zsnappoint {
  zcoord_tag point;
  zsnappoint* next;
};
void freedraftaids(zdraftaid** list);
void freesnappoints(zsnappoint** list);

constexpr float kNoAngle = 1e11f;

// Fills a view with its start values, the view being current meanwhile.
void iinitview_impl(zview_tag* view);
// Sets the current view up to draw the current document: its display
// environment the document's top section, its display transforms the
// identity and its paint-area state as a fresh view has it.
void setupcurrplot();
// A copy of the whole view with its own filter blocks and screen state.
void icopyview_impl(const zview_tag* source, zview_tag* dest);
// Releases what the view owns (reached as idestroyview).
void freeview(zview_tag* view);
// The view current while it is released (no view current afterwards when it
// was the current one); 0 for none.
int idestroyview_impl(zview_tag* view);
// Resets the display state of a view for a document; returns 1.
int resetviewstate(zdoc_tag* doc, zview_tag* view, bool full);
// Binds the view to the document's top section: its working section becomes
// that section, its step the configured one (100 by default) and its
// current item number the first multiple of the step above the section's
// last item, at least the document's first number (numbering off, 0, when
// none is left); the current point and direction follow the item before
// that number. Nothing happens for a document without a top section.
void bindviewtodoc(zdoc_tag* doc, zview_tag* view);

// Makes the document's top section its working section (the document
// counts as loaded) and binds the view to it (bindviewtodoc).
void resetdocworksection(zdoc_tag* doc, zview_tag* view);
