/*
 * Keeps the single record behind a command drag and converts its definition from world units into
 * pixels of the window being dragged in. Several setters zero the window number, which makes the
 * next pointer move run dragsetwindow again. That function reads the definition without altering
 * it and fills the working fields, so a change of window starts from the defined values, not from
 * rescaled ones. Held rises and angles are flipped on entry because drag units count y downwards.
 */
#include "korvid/dragstate.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/viewfit.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"
#include "korvid/viewdraw.h"

zcmddrag gcmddrag{};

namespace {

// Steps run from coarse to fine and the closing 0 switches length snapping off; dragsnapstep
// relies on both the order and the eighth entry.
const float kHalves[8] = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0f};
const float kDecimals[8] = {1.0f, 0.4f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f, 0.0f};
const float kMetric[8] = {100.0f, 20.0f, 10.0f, 5.0f, 1.0f, 0.5f, 0.25f, 0.0f};

zscreenstate* dragscreen() {
  zview_tag* view = getcurview();
  return view != nullptr ? viewscreenstate(view) : nullptr;
}

// The current document's unit scale and default number format.
void docunitformat(float* unit, char* letter, int16_t* places) {
  const zdoc_tag* doc = getcurdoc();
  *unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  if (coresettings == nullptr) {
    *letter = 'D';
    *places = 2;
  } else if (*unit != 1.0f) {
    *letter = coresettings->inchformat;
    *places = coresettings->inchdecimals;
  } else {
    *letter = coresettings->metricformat;
    *places = coresettings->metricdecimals;
  }
}

void setlabelsize() {
  const zscreenstate* s = dragscreen();
  const int32_t w = s != nullptr ? s->wnd.width : 0, h = s != nullptr ? s->wnd.height : 0;
  const int32_t smaller = w < h ? w : h;
  // A 460 by 600 window gives 20. The capture distance is the floor, so a missing window, which
  // counts as size 0, still yields a label size.
  const int32_t size = smaller / 23;
  gcmddrag.labelsize = size > gcmddrag.capture ? size : gcmddrag.capture;
}

}  // namespace

void initcmddrag() { gcmddrag = zcmddrag{}; }

// An image still on screen is forgotten, not erased, because dragerase returns at once on the
// no-position marks.
void resetdrag() {
  gcmddrag.lastx = kNoDragPosition;
  gcmddrag.lasty = kNoDragPosition;
  gcmddrag.reference = {kNoDragReference, kNoDragReference};
  gcmddrag.savedreference = gcmddrag.reference;
  gcmddrag.window = 0;
}

void refreshdragwindow() {
  gcmddrag.window = 0;
  docunitformat(&gcmddrag.unitscale, &gcmddrag.format, &gcmddrag.places);
  setlabelsize();
}

void clearpromptitems() { gcmddrag.promptcount = 0; }

bool addpromptitem(float row, float column, char format, int code, int width, int places) {
  // The list has room for 16: a 17th item is refused rather than written
  // past its end.
  if (gcmddrag.promptcount >= kPromptItemsMax || gcmddrag.promptcount < 0) return false;
  zpromptitem& p = gcmddrag.prompts[gcmddrag.promptcount++];
  p.code = static_cast<int16_t>(code);
  p.column = column;
  p.row = row;
  p.format = format;
  p.width = width;
  p.places = places;
  return true;
}

void setaxis(int n) { gcmddrag.axis = n; }

void setcapture(int n) { gcmddrag.capture = static_cast<int16_t>(n); }

void setangleincrement(int n, int window) {
  gcmddrag.angleincrement[window == 2 ? 1 : 0] = n;
  gcmddrag.window = 0;
}

void setlengthindex(int n, int window) {
  gcmddrag.lengthindex[window == 2 ? 1 : 0] = n;
  gcmddrag.window = 0;
}

void setoverrun(float length, int mode) {
  gcmddrag.overrunlength = length;
  gcmddrag.overrunmode = static_cast<int16_t>(mode);
}

void setpointsnap(zcoord_tag point) {
  gcmddrag.pointsnap = point;
  gcmddrag.pointsnapset = 1;
  gcmddrag.window = 0;
}

void setfixedpoint(zcoord_tag point, int which) {
  if (which == 9)
    gcmddrag.deffree = point;
  else if (which == 10)
    gcmddrag.defend = point;
  else if (which == 11)
    gcmddrag.defthird = point;
  gcmddrag.window = 0;
}

// Codes 2 to 8 each store one held value. With y counted down, rises are negated and angles
// mirrored: pi/2 is stored as 3 pi/2. Other codes change no value.
void setfixedvalue(float value, int code) {
  switch (code) {
    case 2:
      gcmddrag.defstartangle = mirrorangle(angleinturn(value));
      break;
    case 3:
      gcmddrag.defendangle = mirrorangle(angleinturn(value));
      break;
    case 4:
      gcmddrag.defradius = value;
      break;
    case 5:
      gcmddrag.defrise = -value;
      break;
    case 6:
      gcmddrag.defrun = value;
      break;
    case 7:
      gcmddrag.defcenrun = value;
      break;
    case 8:
      gcmddrag.defcenrise = -value;
      break;
    default:
      break;
  }
  gcmddrag.window = 0;
}

void startelement(zcoord_tag point, int kind, int quantity, int first, int second, bool move) {
  gcmddrag.defstart = point;
  grubber.kind = static_cast<int16_t>(kind);
  gcmddrag.quantity = static_cast<int16_t>(quantity);
  gcmddrag.first = static_cast<int16_t>(first);
  gcmddrag.second = static_cast<int16_t>(second);
  gcmddrag.move = move ? 1 : 0;
  refreshdragwindow();
}

void startcurve(int kind, zcoord_tag p0, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3) {
  gcmddrag.defstart = p0;
  gcmddrag.defend = p3;
  gcmddrag.deffree = p1;
  gcmddrag.defthird = p2;
  gcmddrag.first = kHoldNone;
  gcmddrag.second = kHoldNone;
  grubber.kind = static_cast<int16_t>(kind);
  // The drag runs in the window being dragged in when there is one, else in
  // the main window.
  const int window = gcmddrag.window != 0 && getoutputdc() != nullptr ? gcmddrag.window : 1;
  gcmddrag.defwindow = static_cast<int16_t>(window);
  // The definition must be complete before this call, which copies it into the working points; the
  // anchor below needs them in pixels. refreshdragwindow then zeroes the window, so the next move
  // converts once more.
  dragsetwindow(window);
  const zcoord_tag a = kind == 4 ? gcmddrag.free : gcmddrag.third;
  grubber.anchorx = static_cast<int32_t>(std::lround(a.x));
  grubber.anchory = static_cast<int32_t>(std::lround(a.y));
  refreshdragwindow();
}

void topixel(int window, zcoord_tag* point) {
  if (window == 0) return;
  zview_tag* view = getcurview();
  zcoord_tag p = *point;
  if (view != nullptr) transpoint(point->x, point->y, &view->disptrans1, &p);
  int32_t x = 0, y = 0;
  worldtoscreen(view, p, &x, &y);
  *point = {static_cast<float>(x), static_cast<float>(y)};
}

void toworld(int window, zcoord_tag* point) {
  if (window == 0) return;
  zview_tag* view = getcurview();
  const float height = static_cast<float>(viewpixelheight(view));
  // Undoes the pixel size of 0.29 and the downward y: in a window 1000 pixels high, y 900 becomes
  // (1000 - 900) * 0.29 = 29 before the view transform is reversed.
  const float px = point->x * 0.29f, py = (height - point->y) * 0.29f;
  if (view != nullptr)
    untranspoint(px, py, &view->disptrans1, point);
  else
    *point = {px, py};
}

// Fills what follows from the line s to q but leaves the dragged quantity alone, so a snapped
// value is not replaced by one measured back from the point. A held radius or start angle is kept
// too, so the caller must preset *angle.
void derivedvalues(zcoord_tag s, zcoord_tag q, int quantity, float* rise, float* run, float* length,
                   float* angle) {
  if (quantity != kDragRun && quantity != kDragCentreRun) *run = q.x - s.x;
  if (quantity != kDragRise && quantity != kDragCentreRise) *rise = q.y - s.y;
  if (quantity != kDragLength && gcmddrag.first != kHoldRadius) *length = pointdistance(s, q);
  if (quantity != kDragStartAngle && gcmddrag.first != kHoldStartAngle) {
    float d = 0.0f;
    distangle(s, q, &d, angle);
  }
}

bool withintolerance(zcoord_tag p, zcoord_tag q) { return pointdistance(p, q) < gcmddrag.tolerance; }

// Clamps the index, then goes finer while a step exceeds four window widths, or coarser while it
// is under a pixel. With kMetric, index 4 and scale 0.25, the step 1 gives 0.25 pixel, so 5 is
// taken and 1.25 returned. A window width of 0 ends at the last entry and returns 0.
float dragsnapstep(int index, const float table[8], float scale, int32_t windowwidth) {
  if (index < 0) index = 0;
  if (index > 7) index = 7;
  const float limit = 4.0f * static_cast<float>(windowwidth);
  while (table[index] * scale > limit && index < 7) ++index;
  if (index != 7)
    while (table[index] * scale < 1.0f && index > 0) --index;
  return table[index] * scale;
}

// Order matters: the scale feeds the tolerance, mark length and offsets, and the window width must
// be stored before dragsnapstep uses it as a limit.
void dragsetwindow(int window) {
  zcmddrag& d = gcmddrag;
  d.window = static_cast<int16_t>(window);
  d.kindcopy = grubber.kind;
  d.scale = 1.0f / 0.29f;
  if (getcurview() != nullptr) viewpixelscale(&d.scale);
  if (d.unitscale < 0.005f) docunitformat(&d.unitscale, &d.format, &d.places);
  d.tolerance = 0.005f * d.scale;
  d.overrunmark = d.overrunlength * d.scale;
  if (d.overrunmark != 0.0f && std::fabs(d.overrunmark) < 3.0f) d.overrunmark = d.overrunmark < 0.0f ? -3.0f : 3.0f;
  const zscreenstate* s = dragscreen();
  d.width = s != nullptr ? s->wnd.width : 0;
  d.height = s != nullptr ? s->wnd.height : 0;
  setlabelsize();

  const int index = d.lengthindex[window == 2 ? 1 : 0];
  // The default index 3 picks 10 from kMetric, or 0.25 from kHalves when the unit scale is not 1;
  // index 0 picks 0.4 and -1 picks 0.2 from kDecimals.
  if (d.unitscale == 1.0f)
    d.lengthincrement = dragsnapstep(index - 1, kMetric, d.scale, d.width);
  else if (index < 1)
    d.lengthincrement = dragsnapstep(1 - index, kDecimals, d.scale * d.unitscale, d.width);
  else
    d.lengthincrement = dragsnapstep(index - 1, kHalves, d.scale * d.unitscale, d.width);

  d.start = d.defstart;
  d.end = d.defend;
  d.third = d.defthird;
  d.free = d.deffree;
  topixel(window, &d.start);
  topixel(window, &d.end);
  topixel(window, &d.third);
  topixel(window, &d.free);
  d.radius = d.defradius * d.scale;
  d.rise = d.defrise * d.scale;
  d.run = d.defrun * d.scale;
  d.cenrise = d.defcenrise * d.scale;
  d.cenrun = d.defcenrun * d.scale;
  d.startangle = d.defstartangle;
  d.endangle = d.defendangle;
  d.snappoint = d.pointsnap;
  topixel(window, &d.snappoint);
}

float angleinturn(float a) {
  if (!std::isfinite(a)) return 0.0f;
  if (a >= TWOPI_F || a < 0.0f) a -= TWOPI_F * std::floor(a / TWOPI_F);
  // Adding a turn to a tiny negative angle can round to exactly 2 pi, which must become 0 to stay
  // inside the half-open range.
  if (a >= TWOPI_F) a -= TWOPI_F;
  if (a < 0.0f) a += TWOPI_F;
  return a;
}

float angleabout(float a) {
  a = angleinturn(a);
  if (a > PI_F) a -= TWOPI_F;
  return a;
}

// Angles within 1e-5 of a full turn count as 0, so the mirror of 0 is 0 and not 2 pi.
float mirrorangle(float a) {
  const float t = angleinturn(a);
  if (t < 1e-5f || TWOPI_F - t < 1e-5f) return 0.0f;
  return TWOPI_F - t;
}
