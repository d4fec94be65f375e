// Items clipped to a rectangle and the open paths it leaves closed along its
// border into closed pieces. Each piece goes out as a section of its own,
// "P1", "P2", ... (section kind 20, a piece class of 1000 to 1999), so that
// it can be filled, hatched or written as a region.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;
struct zenviron;
struct zseldata;
struct zdoc_tag;

// The clip region of a search: its rectangle, a margin, the 2 x 2 terms of
// its transform, its item filter and a count that also asks for the
// whole-window test.
struct zclipregion {
  zsize_tag rect;
  float margin;
  float m11, m12, m21, m22;
  const zseldata* filter;
  int16_t count;
};

// A path between two border crossings (or a closed path).
struct zborderpath {
  zitem* items;
  zcoord_tag start;
  zcoord_tag end;
  float startpos;  // border position of the start, -1 off the border
  float endpos;
  zborderpath* next;
};

struct zclipstate {
  zsize_tag window;           // xmin, xmax, ymin, ymax
  zsize_tag grown;            // the window grown by 0.005
  zclipregion* region;        // none: the window alone
  int16_t level;              // section nesting of the items seen
  int16_t startlevel;         // the level of the clipped section's items
  int16_t piececlass;         // 1000 to 1999
  uint8_t clipmode;           // paths are closed into pieces
  uint8_t savedclipmode;
  uint8_t clipping;           // items are clipped to the window
  zitem* queue;               // clipped items waiting to become pieces
  zitem* queuetail;
  zitem* pending;             // finished output
  zitem* pendingtail;
  zitemtree* windowsection;   // the section whose loops may hold the window
  uint8_t piecespending;
  int16_t piecenumber;        // the last piece made
};

// Distance along the border counter-clockwise from the bottom-left corner,
// or -1 when the point is on no edge (tolerance 0.005, then 0.010).
float borderposition(const zsize_tag* rect, float x, float y);
void borderpositions(const zclipstate* state, zborderpath* nodes);
// A border line from `from` to `to` at the head of the list (header 30100;
// rule type 14 during the duplicate command, else 215); when the points are
// within 0.005 the list's first item starts at `from` instead.
void addborderline(zitem** list, zcoord_tag from, zcoord_tag to);
// The border walk from `from` counter-clockwise to `to` put in front of the
// path's items.
void closealongborder(zcoord_tag from, const zclipstate* state, zcoord_tag to, zitem** list);
void joinpathends(zborderpath** nodes);
void buildpieces(zclipstate* state, zborderpath* nodes);
// A section item "P<n>" of the next piece number.
zitem* newpiecesection(zclipstate* state, int16_t piececlass);
void wholewindowpiece(zclipstate* state);
bool windowinsection(const zclipstate* state);
void windowinsidepiece(bool* made, zclipstate* state);
void closeclippedpaths(zclipstate* state, bool orientation);
void finishwindowpieces(zclipstate* state, bool orientation, bool wholewindow);

// Prepares a state over the window with clipping on.
void startwindowclip(zclipstate* state, const zsize_tag* window, int16_t piececlass, int16_t cliplevel);
// Queues one item of a section walk (the search hook): lines and Beziers
// are clipped into the queue, the end of the clipped section closes the
// queue into pieces; everything made goes to the pending output. The item
// is consumed.
void clipsearchitem(zclipstate* state, zitem* item);
// Detaches the first pending item into *slot (none when the queue is
// empty); its type, 0 also when none (an end marker is type 0 too).
int popclipitem(zclipstate* state, zitem** slot);
// Every item of a marked list (a section start, its items, an end marker)
// run through the clip: the list becomes its section start followed by the
// pieces.
void clipitemlistpieces(zclipstate* state, zitem** list);
// Each item replaced by its pieces inside the state's window.
void cliplisttobox(const zclipstate* state, zitem** list);
// Lines and Beziers of a marked list replaced by their pieces inside the
// rectangle, except inside sections of class 1000 or more and kind above 9.
void clipitemsinbox(const zsize_tag* rect, zitem** list);
// Only the sections of kind 10 or more are kept (made kind 10 of the class).
zitem* keepdeepsections(int16_t classcode, zitem** list);
// The items transformed and cut by the rectangle into closed pieces: a
// marked list "TEST" (class 1000, kind 10), or none.
zitem* clipintopieces(zdoc_tag* doc, const ztransform_tag* transform, const zsize_tag* rect,
                      const zitem* items);
// Releases the pooled path nodes (core shutdown).
void freeborderpaths();
