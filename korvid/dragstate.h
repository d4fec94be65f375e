// The command drag: one record of the command layer behind every pointer
// drag of the core.
//
// While the core waits for a point in one of its graphics windows, a line or
// arc element follows the pointer: one quantity (an angle, a length, a rise
// or run) is taken from the pointer, the others are held as the DRAG command
// defined them. The element is defined in world units and followed in drag
// units, the pixels of the window being dragged in with y counted down.
// The settings (snap increments, capture distance, overrun marks) stay from
// drag to drag; the definition is replaced by each DRAG command; the working
// values are recomputed when a drag starts in a window and on every pointer
// move. The constructions of the geometry kernel that drags use share the
// tolerance and the two result flags of this record.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

constexpr int kPromptItemsMax = 16;
constexpr int32_t kNoDragPosition = 999999;
constexpr float kNoDragReference = 999999.9f;

// One quantity echoed in the text window while a drag runs.
struct zpromptitem {
  int16_t code;       // the quantity (dragvalue codes)
  float column;       // text-window cell of the label
  float row;
  char format;        // number format letter; 'Q' the document default
  int32_t width;      // field width
  int32_t places;     // decimal places
};

// Dragged quantities.
enum : int16_t {
  kDragNone = 0,
  kDragStartAngle = 2,
  kDragEndAngle = 3,
  kDragLength = 4,
  kDragRise = 5,
  kDragRun = 6,
  kDragCentreRise = 7,
  kDragCentreRun = 8,
  kDragCentreX = 9,
  kDragToX = 10,
  kDragThroughX = 11,
  kDragLong = 16,
};

// Constraint codes.
enum : int16_t {
  kHoldNone = 1,
  kHoldStartAngle = 2,
  kHoldEndAngle = 3,
  kHoldRadius = 4,
  kHoldRise = 5,
  kHoldRun = 6,
  kHoldCentreRun = 7,
  kHoldCentreRise = 8,
  kHoldCentre = 9,
  kHoldEnd = 10,
  kHoldThrough = 11,
  kHoldAngleSnap = 12,
  kHoldRunEndAngle = 13,
  kHoldRiseEndAngle = 14,
};

// Element forms (the drag kind of an element).
enum : int16_t {
  kFormCircle = 6,
  kFormValue = 7,
  kFormRect = 8,
  kFormArc = 9,
  kFormSC = 10,
  kFormCS = 11,
};

struct zcmddrag {
  // ---- settings, kept between drags
  int32_t axis = 1;
  int16_t capture = 10;            // snap capture distance, compared with lengths
  int32_t angleincrement[2] = {15, 1};  // degrees: main window, close-up window
  int32_t lengthindex[2] = {3, 3};
  float overrunlength;             // world units
  int16_t overrunmode;             // 0 none, 1 both sides, 2 one side
  zcoord_tag pointsnap;
  uint8_t pointsnapset;

  // ---- the element as defined (world units)
  zcoord_tag defstart, defend, defthird, deffree;
  float defradius, defrise, defrun, defcenrise, defcenrun;  // rises stored negated
  float defstartangle, defendangle;                          // drag orientation
  int16_t quantity;
  int16_t first = kHoldNone;       // constraint codes
  int16_t second = kHoldNone;
  uint8_t move;                    // the element moves rather than stretches
  int16_t kindcopy;                // the rubber kind when the drag started
  int16_t defwindow;

  // ---- working values (drag units)
  int16_t window;                  // 0 none: the next move starts afresh; 1 main, 2 close-up
  zcoord_tag start, end, third, free;
  float radius, rise, run, cenrise, cenrun;
  float startangle, endangle;
  float scale;                     // pixels per world unit
  float lengthincrement;           // 0: no length snapping
  float tolerance = 1.0f;          // 1.0 before any drag
  float overrunmark;
  int32_t labelsize;
  int32_t width, height;
  int32_t lastx = kNoDragPosition, lasty = kNoDragPosition;
  zcoord_tag reference{kNoDragReference, kNoDragReference};
  zcoord_tag savedreference{kNoDragReference, kNoDragReference};
  float unitscale = 1.0f;
  char format = 'D';               // default number format letter
  int16_t places = 2;
  uint8_t failure;                 // the element cannot be built
  uint8_t fallback;                // a step gave a substitute for a missing solution
  zcoord_tag snappoint;
  zcoord_tag auxpoint;             // second point of an arc-end construction

  // ---- prompt items
  int16_t promptcount;
  zpromptitem prompts[kPromptItemsMax];
};

extern zcmddrag gcmddrag;

// Start values of the whole record (core start-up and tests).
void initcmddrag();

void resetdrag();
void refreshdragwindow();
void clearpromptitems();
// False (nothing stored) when the list already holds 16 items.
bool addpromptitem(float row, float column, char format, int code, int width, int places);
void setaxis(int n);
void setcapture(int n);
void setangleincrement(int n, int window);
void setlengthindex(int n, int window);
void setoverrun(float length, int mode);
void setpointsnap(zcoord_tag point);
void setfixedpoint(zcoord_tag point, int which);
void setfixedvalue(float value, int code);
void startelement(zcoord_tag point, int kind, int quantity, int first, int second, bool move);
void startcurve(int kind, zcoord_tag p0, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3);

// World point to drag units of a window and back; window 0 leaves it.
void topixel(int window, zcoord_tag* point);
void toworld(int window, zcoord_tag* point);
void derivedvalues(zcoord_tag s, zcoord_tag q, int quantity, float* rise, float* run, float* length,
                   float* angle);
bool withintolerance(zcoord_tag p, zcoord_tag q);

// Turns the definition into drag units for the window and sets the scale,
// tolerance, overrun mark length, window size and length increment.
void dragsetwindow(int window);
// The length increment in pixels for an index into a table of eight step
// values (the last 0) at a scale of pixels per unit.
float dragsnapstep(int index, const float table[8], float scale, int32_t windowwidth);

// Angles into [0, 2 pi) and (-pi, pi] by whole turns of the single-precision
// 2 pi; 2 pi - a for a in (0, 2 pi), 0 kept.
float angleinturn(float a);
float angleabout(float a);
float mirrorangle(float a);
