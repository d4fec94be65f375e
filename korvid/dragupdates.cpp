/*
 * Turns pointer positions into the shape, values and label places of a command drag, with
 * gcmddrag, reached through d(), as the shared state. dragmove erases the old image, sets up the
 * window if it changed, draws through dragpaint and echoes the prompt values. An update function
 * typically solves the moved point with snapping, refreshes the fields that depend on it, then
 * draws the element with its marks and label; where no element can be built it sets failure or
 * fallback and returns early. The value functions read the same record and convert pixels and
 * mirrored angles into document units, glyph codes and text. Erasing repeats the last drawing, so
 * the working values must not change in between.
 */
#include "korvid/dragupdates.h"

#include <cmath>
#include <cstring>

#include "core/func/numformat.h"
#include "core/geom/dragconstruct.h"
#include "core/geom/points.h"
#include "core/model/view.h"
#include "core/ws/viewfit.h"
#include "korvid/cmdwindows.h"
#include "korvid/constructarcs.h"
#include "korvid/context.h"
#include "korvid/dragpaint.h"
#include "korvid/dragsolvers.h"
#include "korvid/dragstate.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"
#include "korvid/textwindow.h"

namespace {

// The colour number of the snap marker (yellow).
constexpr int kSnapMarkerColour = 120;
constexpr float kDegree = 0.01745329f;
// A value above this does not fit the echo.
constexpr float kEchoLimit = 100000.0f;

zcmddrag& d() { return gcmddrag; }

float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

zcoord_tag midpoint(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

bool hasreference() { return d().reference.x != kNoDragReference || d().reference.y != kNoDragReference; }

int32_t pixel(float v) { return static_cast<int32_t>(std::lround(v)); }

void line(zcoord_tag a, zcoord_tag b) {
  qb::DeviceContext* dc = getoutputdc();
  if (dc == nullptr) return;
  dc->moveto(pixel(a.x), pixel(a.y));
  dc->lineto(pixel(b.x), pixel(b.y));
}

// The derived values of a line element from S to the moved point.
void derive(zcoord_tag moved, float* angle) {
  derivedvalues(d().start, moved, d().quantity, &d().rise, &d().run, &d().radius, angle);
}

// The centre offsets of the free point unless they are dragged.
void centreoffsets() {
  if (d().quantity != kDragCentreRun) d().cenrun = d().free.x - d().start.x;
  if (d().quantity != kDragCentreRise) d().cenrise = d().free.y - d().start.y;
}

void elementarc() { dragarc(d().free, d().start, d().end, d().radius); }

// Legs of a rectangle-like element from S to E.
void legs() {
  const zcoord_tag corner{d().end.x, d().start.y};
  dragline(d().start, corner, 0);
  dragline(corner, d().end, 0);
}

// The angle difference is brought into one positive turn, and a positive radius takes the
// complementary way round. A difference of pi/2 stays pi/2 for radius -10 and becomes -3 pi/2 for
// radius 10; equal directions give 0 for both.
float arcsweepof(zcoord_tag s, zcoord_tag e, zcoord_tag f, float radius) {
  const float a0 = vecangle(f, s), a1 = vecangle(f, e);
  float sweep = angleinturn(a1 - a0);
  if (radius > 0.0f && sweep > 0.0f) sweep -= TWOPI_F;
  return sweep;
}

}  // namespace

// ---------------------------------------------------------------- pointer

void drawdragfeedback(int32_t x, int32_t y) { dragpaint(x, y); }

// Drawing is exclusive-or, so painting the same position again removes it. That works only while
// the working values are those it was drawn with, so call this before changing them. With no image
// up it does nothing and keeps the saved reference.
void dragerase() {
  if (d().lastx == kNoDragPosition && d().lasty == kNoDragPosition) return;
  drawdragfeedback(d().lastx, d().lasty);
  d().savedreference = lastdraglabel();
  d().lastx = kNoDragPosition;
  d().lasty = kNoDragPosition;
}

void dragredrawclipped(int window, const qb::dcrect& area) {
  if (d().lastx == kNoDragPosition && d().lasty == kNoDragPosition) return;
  if (window == 0 || window != d().window) return;
  qb::DeviceContext* dc = getoutputdc();
  if (dc == nullptr) return;
  // The repaint cleared the image inside the area only: drawing it there
  // again keeps the next exclusive-or erase from leaving its negative.
  flushdrawing();
  const qb::dcrect* before = dc->cliprect();
  const bool hadclip = before != nullptr;
  const qb::dcrect saved = hadclip ? *before : qb::dcrect{};
  dc->setcliprect(&area);
  drawdragfeedback(d().lastx, d().lasty);
  flushdrawing();
  dc->setcliprect(hadclip ? &saved : nullptr);
}

void dragmove(int32_t x, int32_t y, int window) {
  if (window == 0) return;
  // Erase first: dragsetwindow below replaces the working values the old image was drawn from. The
  // early returns that follow then leave no image behind.
  dragerase();
  d().reference = d().savedreference;
  const int kind = grubber.kind;
  if (grubber.constraint != 0 && kind == 0 && window != 1) return;
  if (kind == 3) {
    if (window != d().defwindow && d().defwindow != 0) return;
    if (d().window != window) dragsetwindow(window);
  } else if (window != d().window) {
    dragsetwindow(window);
  }
  drawdragfeedback(x, y);
  d().lastx = x;
  d().lasty = y;
  if (kind != 0 && kind != 1 && kind != 3) echoprompts();
}

// ---------------------------------------------------------------- updates

void followfree(zcoord_tag p) {
  uint8_t snapped = 0;
  zcoord_tag moved = p;
  float angle = 0.0f;
  switch (d().quantity) {
    case kDragStartAngle:
      d().startangle = snapangle(d().start, p, d().first, &d().free, &snapped);
      moved = d().free;
      break;
    case kDragEndAngle:
      d().endangle = snapangle(d().start, p, d().first, &d().end, &snapped);
      moved = d().end;
      break;
    case kDragLength:
      d().free = snappedpoint(d().start, p);
      moved = d().free;
      break;
    case kDragCentreRise:
      d().free = snaprise(d().start, p);
      moved = d().free;
      break;
    case kDragCentreRun:
      d().free = snaprun(d().start, p);
      moved = d().free;
      break;
    default:
      if (d().second == kHoldRun)
        followendrun(p);
      else if (d().second == kHoldRise)
        followendrise(p);
      else
        followend(p);
      return;
  }
  // derive leaves the angle alone when the start angle is dragged or held, so the variable is
  // loaded with the current value first.
  angle = d().quantity == kDragEndAngle ? d().endangle : d().startangle;
  derive(moved, &angle);
  // A dragged angle keeps its snapped value instead of the one measured back from the moved point.
  if (d().quantity != kDragEndAngle && d().quantity != kDragStartAngle) d().startangle = angle;
  const bool atend = d().first == kHoldEndAngle;
  if (!atend) {
    d().cenrun = d().run;
    d().cenrise = d().rise;
  }
  if (d().quantity == kDragStartAngle)
    dragline(d().start, d().free, 0);
  else if (d().quantity == kDragEndAngle)
    dragline(d().start, d().end, 0);
  else
    dragelement(0);
  overrunmarks(atend ? d().end : d().free, d().start);
  draglabel(d().start, moved, snapped);
}

// The end of a drag that holds the rise or the run: the derived values, then
// the line or its legs with their marks and echo.
static void finishheldleg(zcoord_tag s, float angle, uint8_t snapped) {
  derive(d().end, &angle);
  d().startangle = angle;
  if (d().quantity == kDragStartAngle)
    dragline(s, d().end, 0);
  else
    legs();
  overrunmarks(d().end, s);
  draglabel(d().end, s, snapped);
}

// Moves the end with the pointer, snapped in the dragged quantity; quantities without a case take
// the pointer unchanged. The angle starts from the stored one because derive may leave it
// untouched, and is then written back.
void followend(zcoord_tag p) {
  uint8_t snapped = 0;
  float angle = d().startangle;
  switch (d().quantity) {
    case kDragStartAngle:
      angle = snapangle(d().start, p, d().first, &d().end, &snapped);
      d().startangle = angle;
      break;
    case kDragLength:
      d().end = snappedpoint(d().start, p);
      break;
    case kDragRise:
      d().end = snaprise(d().start, p);
      break;
    case kDragRun:
      d().end = snaprun(d().start, p);
      break;
    default:
      d().end = p;
      break;
  }
  derive(d().end, &angle);
  d().startangle = angle;
  if (d().quantity == kDragStartAngle)
    dragline(d().start, d().end, 0);
  else
    dragelement(d().move != 0 ? 3 : 0);
  overrunmarks(d().end, d().start);
  draglabel(d().start, d().end, snapped);
}

void followendrise(zcoord_tag p) {
  uint8_t snapped = 0;
  float angle = d().startangle;
  const zcoord_tag s = d().start;
  switch (d().quantity) {
    case kDragStartAngle: {
      zcoord_tag foot{};
      angle = snapangle(s, p, d().first, &foot, &snapped);
      d().end = pointatvoffset(s, angle, d().rise);
      break;
    }
    case kDragLength: {
      // The pointer is first brought to the held rise, so the length is measured to a point the
      // end can reach. With rise 30 and a snapped length of 50 the end lies 40 to the left or
      // right of the start, on the pointer's side.
      const zcoord_tag level{p.x, s.y + d().rise};
      d().radius = snaplength(dragdist(s, level));
      d().end = circlepointatvoffset(s, d().radius, d().rise, p.x < s.x ? -1.0f : 1.0f);
      break;
    }
    case kDragRun:
      d().run = snaplength(p.x - s.x);
      d().end = {s.x + d().run, s.y + d().rise};
      break;
    default:
      d().end = snaprise(s, p);
      break;
  }
  finishheldleg(s, angle, snapped);
}

// Mirror of followendrise with the axes exchanged: the run is held, and for a dragged length the
// pointer's y picks one of the two possible points.
void followendrun(zcoord_tag p) {
  uint8_t snapped = 0;
  float angle = d().startangle;
  const zcoord_tag s = d().start;
  switch (d().quantity) {
    case kDragStartAngle: {
      zcoord_tag foot{};
      angle = snapangle(s, p, d().first, &foot, &snapped);
      d().end = pointathoffset(s, angle, d().run);
      break;
    }
    case kDragLength: {
      const zcoord_tag level{s.x + d().run, p.y};
      d().radius = snaplength(dragdist(s, level));
      d().end = circlepointathoffset(s, d().radius, d().run, p.y < s.y ? -1.0f : 1.0f);
      break;
    }
    case kDragRise:
      d().rise = snaplength(p.y - s.y);
      d().end = {s.x + d().run, s.y + d().rise};
      break;
    default:
      d().end = snaprun(s, p);
      break;
  }
  finishheldleg(s, angle, snapped);
}

void arcthroughend(zcoord_tag p) {
  d().end = p;
  // The centre is sought on the normal of the start direction, which keeps the arc tangent to that
  // direction at the start. handside supplies the sign: a distance of 25 on the -1 side makes the
  // radius -25.
  d().free = midangpoint(d().start, d().startangle + HALFPI_F, d().end);
  d().radius = dragdist(d().start, d().free) * static_cast<float>(handside(d().startangle, d().start, d().free));
  d().cenrun = d().free.x - d().start.x;
  d().cenrise = d().free.y - d().start.y;
  elementarc();
  overrunmarks(d().end, d().start);
  draglabel(d().start, d().end, 0);
}

void arcfixedradius(zcoord_tag p) {
  // An arc needs a radius of at least half its chord. Radius 50 with tolerance 0.02 accepts a
  // chord of 99 (49.52) and refuses 100 (50.02). On refusal the end and centre keep their former
  // values and nothing is drawn here.
  if (std::fabs(d().radius) < dragdist(d().start, p) / 2.0f + d().tolerance) {
    d().fallback = 1;
    return;
  }
  d().end = p;
  d().free = chordcentre(d().start, d().end, d().radius);
  centreoffsets();
  if (d().quantity != kDragStartAngle) d().startangle = dragnormalangle(d().free, d().radius, d().start);
  if (d().quantity != kDragEndAngle) d().endangle = dragnormalangle(d().free, d().radius, d().end);
  elementarc();
  overrunmarks(d().end, d().start);
  draglabel(d().free, d().end, 0);
}

void arcstartangle(zcoord_tag p) {
  const zcoord_tag f = d().free;
  const float r = dragdist(f, d().start);
  const float along = dragdist(f, p);
  // Projects the pointer onto the circle: centre (0, 0), radius 10 and pointer (30, 40) give (6,
  // 8). A pointer on the centre has no direction, so the start serves as end.
  d().end = along > 0.0f ? zcoord_tag{f.x + r * (p.x - f.x) / along, f.y + r * (p.y - f.y) / along} : d().start;
  // The former radius supplies only the turning sense; its size is replaced by the distance from
  // centre to start.
  const float sign = d().radius < 0.0f ? -1.0f : 1.0f;
  d().radius = sign * r;
  d().startangle = dragnormalangle(f, d().radius, d().start);
  d().cenrun = f.x - d().start.x;
  d().cenrise = f.y - d().start.y;
  elementarc();
  overrunmarks(d().end, d().start);
  draglabel(f, d().end, 0);
}

void arcradiuscentre(zcoord_tag p) {
  // The centre stays on the normal of the start direction: the pointer's
  // foot on it gives the radius, snapped; the end lies toward the pointer.
  const zcoord_tag s = d().start;
  const float normal = d().startangle + HALFPI_F;
  const zcoord_tag foot = iPtPtAng_impl(p, s, normal);
  const float r = snaplength(dragdist(s, foot));
  // Written as a negated comparison so that a radius that is not a number fails as well as one
  // that is too small.
  if (!(r >= d().tolerance)) {
    d().failure = 1;
    return;
  }
  d().free = iPtAngLen_impl(s, normal, r, foot);
  d().radius = r * static_cast<float>(handside(d().startangle, s, d().free));
  const float along = dragdist(d().free, p);
  d().end = along > 0.0f ? zcoord_tag{d().free.x + r * (p.x - d().free.x) / along,
                                      d().free.y + r * (p.y - d().free.y) / along}
                         : s;
  d().cenrun = d().free.x - s.x;
  d().cenrise = d().free.y - s.y;
  d().endangle = dragnormalangle(d().free, d().radius, d().end);
  elementarc();
  overrunmarks(d().end, d().start);
  draglabel(d().start, d().end, 0);
}

namespace {

// The end of an arc about the free point by the held end offset: the point
// of the circle at that rise (run) from the start, on the side the offset
// and the radius's sense give; otherwise the end keeps its direction from
// the centre. False when the circle does not reach the offset.
bool solveheldarcend() {
  const zcoord_tag s = d().start, f = d().free;
  const float r = std::fabs(d().radius);
  if (d().second == kHoldRise) {
    if (std::fabs(d().rise) < d().tolerance) {
      d().end = s;
      return true;
    }
    // The offset is measured from the centre, not the start, hence the shift by f.y; the signs of
    // rise and radius together pick one of the two points at that level.
    d().end = circlepointatvoffset(f, r, s.y + d().rise - f.y, -d().rise * d().radius);
    // With the centre level with the start, radius 20 and rise 30, no point of the circle is far
    // enough away; comparing with the wanted level reports that as false.
    return std::fabs(d().end.y - (s.y + d().rise)) <= d().tolerance;
  }
  if (d().second == kHoldRun) {
    if (std::fabs(d().run) < d().tolerance) {
      d().end = s;
      return true;
    }
    d().end = circlepointathoffset(f, r, s.x + d().run - f.x, d().run * d().radius);
    return std::fabs(d().end.x - (s.x + d().run)) <= d().tolerance;
  }
  const float along = dragdist(f, d().end);
  if (along > 0.0f) d().end = {f.x + r * (d().end.x - f.x) / along, f.y + r * (d().end.y - f.y) / along};
  else d().end = s;
  return true;
}

}  // namespace

// Holds one centre offset and solves the rest in stages: the switch sets the centre and signed
// radius, the checks reject a centre off the held offset, and solveheldarcend places the end
// unless the rise or run case already did. The end angle comes last because it depends on all of
// these.
void archeldcentreoffset(zcoord_tag p) {
  const bool run = d().first == kHoldCentreRun;
  const zcoord_tag s = d().start;
  const float held = run ? d().cenrun : d().cenrise;
  // The centre keeps its run (rise) from the start: it moves on the line at
  // that offset.
  auto offline = [&](zcoord_tag c) { return run ? c.x - s.x : c.y - s.y; };
  auto sidesign = [&]() { return held < 0.0f ? -1.0f : 1.0f; };
  uint8_t snapped = 0;
  bool endsolved = false;
  switch (d().quantity) {
    case kDragStartAngle: {
      zcoord_tag foot{};
      d().startangle = snapangle(s, p, d().first, &foot, &snapped);
      const float normal = d().startangle + HALFPI_F;
      d().free = run ? pointathoffset(s, normal, held) : pointatvoffset(s, normal, held);
      d().radius = dragdist(s, d().free) * static_cast<float>(handside(d().startangle, s, d().free));
      break;
    }
    case kDragLength: {
      float r = snaplength(dragdist(s, p));
      // A circle smaller than the held offset cannot have its centre there: held 30 with a snapped
      // length of 20 is raised to 30, which puts the centre straight along the held axis from the
      // start.
      if (r < std::fabs(held)) r = std::fabs(held);
      d().free = run ? circlepointathoffset(s, r, held, p.y < s.y ? -1.0f : 1.0f)
                     : circlepointatvoffset(s, r, held, p.x < s.x ? -1.0f : 1.0f);
      d().radius = r * sidesign();
      break;
    }
    case kDragRise:
    case kDragRun: {
      // The end follows the pointer in the driven offset (both when no end
      // offset is held); the centre is where the chord's bisector meets the
      // held offset.
      if (d().quantity == kDragRise || d().second != kHoldRise) d().rise = snaplength(p.y - s.y);
      if (d().quantity == kDragRun || d().second != kHoldRun) d().run = snaplength(p.x - s.x);
      d().end = {s.x + d().run, s.y + d().rise};
      // The offsets passed below count from the chord's midpoint, so the one held from the start
      // is shifted: start x 10, held 30 and midpoint x 25 give 15.
      const zcoord_tag m = midpoint(s, d().end);
      const float across = vecangle(s, d().end) + HALFPI_F;
      d().free = run ? pointathoffset(m, across, s.x + held - m.x) : pointatvoffset(m, across, s.y + held - m.y);
      d().radius = dragdist(s, d().free);
      // Chooses the shorter arc: if the positive radius sweeps -3 pi/2, the sign is flipped and
      // the sweep becomes pi/2.
      if (std::fabs(arcsweepof(s, d().end, d().free, d().radius)) > PI_F) d().radius = -d().radius;
      endsolved = true;
      break;
    }
    case kDragCentreRise:
    case kDragCentreRun:
      if (run) d().cenrise = snaplength(p.y - s.y);
      else d().cenrun = snaplength(p.x - s.x);
      d().free = {s.x + d().cenrun, s.y + d().cenrise};
      d().radius = dragdist(s, d().free) * sidesign();
      break;
    default:
      d().fallback = 1;
      return;
  }
  // A normal or bisector parallel to the held line never meets it, so the centre is checked
  // against the offset; the negated comparison also rejects a radius that is not a number.
  if (d().failure != 0 || std::fabs(offline(d().free) - held) > d().tolerance ||
      !(std::fabs(d().radius) >= d().tolerance)) {
    d().failure = 1;
    return;
  }
  if (!endsolved && !solveheldarcend()) {
    d().failure = 1;
    return;
  }
  if (d().second != kHoldRun) d().run = d().end.x - s.x;
  if (d().second != kHoldRise) d().rise = d().end.y - s.y;
  if (d().quantity != kDragStartAngle) d().startangle = dragnormalangle(d().free, d().radius, s);
  d().endangle = dragnormalangle(d().free, d().radius, d().end);
  centreoffsets();
  elementarc();
  overrunmarks(d().end, s);
  draglabel(s, d().end, snapped);
}

// Takes both offsets from the end after snapping, so run and rise agree with the box drawn. For
// quantities other than rise and run the end is the pointer itself.
void boxfollow(zcoord_tag p) {
  const zcoord_tag s = d().start;
  if (d().quantity == kDragRise) {
    d().end = snaprise(s, p);
    d().run = d().end.x - s.x;
    d().rise = d().end.y - s.y;
  } else if (d().quantity == kDragRun) {
    d().end = snaprun(s, p);
    d().run = d().end.x - s.x;
    d().rise = d().end.y - s.y;
  } else {
    d().end = p;
    d().run = p.x - s.x;
    d().rise = p.y - s.y;
  }
  dragrect(s, d().end, 3);
  overrunmarks(d().end, s);
}

void boxrunfixed(zcoord_tag p) {
  const zcoord_tag s = d().start;
  if (d().quantity == kDragRise) {
    boxfollow(p);
    return;
  }
  if (d().quantity == kDragRun)
    d().run = snaplength(p.x - s.x);
  else
    d().rise = p.y - s.y;
  d().end = {s.x + d().run, s.y + d().rise};
  dragrect(s, d().end, 0);
  overrunmarks(d().end, s);
}

void boxrisefixed(zcoord_tag p) {
  const zcoord_tag s = d().start;
  if (d().quantity == kDragRun) {
    boxfollow(p);
    return;
  }
  if (d().quantity == kDragRise)
    d().rise = snaplength(p.y - s.y);
  else
    d().run = p.x - s.x;
  d().end = {s.x + d().run, s.y + d().rise};
  dragrect(s, d().end, 0);
  overrunmarks(d().end, s);
}

void compoundangle(zcoord_tag p) {
  uint8_t snapped = 0;
  zcoord_tag q{};
  const float angle = snapangle(d().end, p, d().first, &q, &snapped);
  // kindcopy decides which field takes the dragged angle, and the other gets the opposite
  // direction: pi/2 in one puts 3 pi/2 in the other. dragvalue swaps the two fields for kFormCS
  // when it reports them.
  if (d().kindcopy == kFormCS) {
    d().startangle = angle;
    d().endangle = angleinturn(angle + PI_F);
  } else {
    d().endangle = angle;
    d().startangle = angleinturn(angle + PI_F);
  }
  d().radius = dragdist(d().end, q);
  dragline(d().end, q, 0);
  draglabel(d().end, q, snapped);
}

void compoundradius(zcoord_tag p) {
  const zcoord_tag s = d().start, e = d().end;
  const zcoord_tag q = snappedpoint(e, p);
  float radius = dragdist(e, q);
  float l = dragdist(e, s);
  const zcoord_tag u = l > 0.0f ? zcoord_tag{(s.x - e.x) / l, (s.y - e.y) / l} : zcoord_tag{0.0f, 0.0f};
  const zcoord_tag v{q.x - e.x, q.y - e.y};
  // The sign depends on the quarter the pointer lies in, seen along the direction to the start:
  // with u (1, 0), v (3, 4) gives 12 and stays positive, (3, -4) gives -12 and turns negative,
  // (-3, -4) gives 12 again.
  if ((u.x * v.x + u.y * v.y) * (u.x * v.y - u.y * v.x) < 0.0f) radius = -radius;
  d().radius = radius;
  d().endangle = angleinturn(vecangle(e, q) + (radius < 0.0f ? HALFPI_F : -HALFPI_F));
  d().failure = 0;
  d().fallback = 0;
  d().third = tangentfrom(s, e, d().endangle, q, radius, &d().free);
  if (d().fallback != 0) {
    // Without a tangent from the start, the arc joins start and end directly, its centre on the
    // chord's bisector. Radius 50 and chord 80 give sqrt(2500 - 1600) = 30 from the midpoint; a
    // radius shorter than half the chord uses distance 0. The junction becomes the start, so no
    // straight part is left.
    const float half = dragdist(s, e) / 2.0f;
    const float rest = radius * radius - half * half;
    d().free = iPtAngLen_impl(midpoint(s, e), vecangle(s, e) + HALFPI_F, rest > 0.0f ? fsqrt(rest) : 0.0f, q);
    d().third = s;
    d().fallback = 0;
  }
  d().startangle = angleinturn(vecangle(s, d().free) + (radius < 0.0f ? HALFPI_F : -HALFPI_F));
  if (d().failure != 0) return;
  dragcircle(d().free, radius, 4);
  overrunmarks(d().free, e);
  draglabel(e, q, 0);
}

void compoundstart(zcoord_tag p) {
  uint8_t snapped = 0;
  zcoord_tag q{};
  const float angle = snapangle(d().start, p, d().first, &q, &snapped);
  // orientangle turns the angle by pi if it points away from the end, so the pointer may be on
  // either side of the start.
  d().startangle = angleinturn(orientangle(d().start, d().end, angle));
  d().endangle = angleinturn(d().startangle + PI_F);
  d().radius = dragdist(d().start, q);
  dragline(d().start, q, 4);
  draglabel(d().start, q, snapped);
}

// ---------------------------------------------------------------- marks

void overrunmarks(zcoord_tag a, zcoord_tag b) {
  if (d().overrunmode == 0) return;
  float direction;
  switch (d().quantity) {
    case kDragLength:
      direction = vecangle(b, a);
      break;
    case kDragRise:
      direction = d().rise > 0.0f ? HALFPI_F : 4.712389f;
      break;
    case kDragRun:
      direction = d().run > 0.0f ? 0.0f : PI_F;
      break;
    case kDragCentreRise:
      direction = d().cenrise > 0.0f ? 0.0f : PI_F;
      break;
    case kDragCentreRun:
      direction = d().cenrun > 0.0f ? 0.0f : PI_F;
      break;
    default:
      // Angles and the point quantities carry no marks.
      return;
  }
  const zcoord_tag u{fcos(direction), fsin(direction)};
  // Bars are 10 pixels long, across the direction. With direction 0, mark 6 and a at (100, 50) one
  // runs from (106, 45) to (106, 55); mode 1 adds its twin at x 94.
  const zcoord_tag across{-u.y * 5.0f, u.x * 5.0f};
  const float m = d().overrunmark;
  xormode();
  for (int side = 0; side < (d().overrunmode == 1 ? 2 : 1); ++side) {
    const float k = side == 0 ? m : -m;
    const zcoord_tag c{a.x + k * u.x, a.y + k * u.y};
    line({c.x - across.x, c.y - across.y}, {c.x + across.x, c.y + across.y});
  }
  if (qb::DeviceContext* dc = getoutputdc()) dc->flush();
}

void snapmarker() {
  qb::DeviceContext* dc = getoutputdc();
  if (dc == nullptr) return;
  flushdrawing();
  // The marker's own pen is for the circle only: what is drawn next keeps
  // the colour it had.
  const qb::colorref before = currentcolorvalue();
  setpenrgb(dc, xorcolor(kSnapMarkerColour));
  const int32_t x = pixel(d().snappoint.x), y = pixel(d().snappoint.y);
  dc->arc(x - 7, y - 7, x + 7, y + 7, x + 7, y, x + 7, y);
  dc->flush();
  setpenrgb(dc, before);
}

// ---------------------------------------------------------------- values

void dragvalue(int code, float* value1, float* value2) {
  zcmddrag& g = d();
  // Values may be asked for before a drag has set up a window, when the scale is still 0 and would
  // spoil the divisions below.
  if (g.scale < 0.005f) {
    g.scale = 1.0f / 0.29f;
    if (getcurview() != nullptr) viewpixelscale(&g.scale);
  }
  if (g.unitscale < 0.005f) refreshdragwindow();
  // Pixels per document unit: scale 3 and unit scale 10 make 30, so a radius of 60 pixels reads as
  // 2.
  const float per = g.scale * g.unitscale;
  *value2 = 0.0f;
  auto point = [&](zcoord_tag p) {
    toworld(g.window, &p);
    *value1 = p.x / g.unitscale;
    *value2 = p.y / g.unitscale;
  };
  // Also normalises the stored angle through the pointer. The reported one is mirrored back to
  // upward y, so a stored 3 pi/2 reads as 90 degrees.
  auto angle = [&](float* a) {
    *a = angleinturn(*a);
    *value1 = mirrorangle(*a) / kDegree;
  };
  switch (code) {
    case 1:
    case 12:
      point(g.start);
      break;
    case 9:
    case 13:
      point(g.free);
      break;
    case 10:
    case 14:
      point(g.end);
      break;
    case 11:
    case 15:
      point(g.third);
      break;
    case 2:
      angle(g.kindcopy == kFormCS ? &g.endangle : &g.startangle);
      break;
    case 3:
      angle(g.kindcopy == kFormCS ? &g.startangle : &g.endangle);
      break;
    // A failed element reports a number above kEchoLimit, which dragformatlabel leaves blank.
    case 4:
      *value1 = g.failure != 0 ? 999999.9f : g.radius / per;
      if (g.failure == 0 && g.kindcopy == kFormCS) *value1 = -*value1;
      break;
    case 5:
      *value1 = -g.rise / per;
      break;
    case 6:
      *value1 = g.run / per;
      break;
    case 7:
      *value1 = -g.cenrise / per;
      break;
    case 8:
      *value1 = g.cenrun / per;
      break;
    case 16:
      *value1 = arcsweepof(g.start, g.end, g.free, g.radius) / kDegree;
      break;
    default:
      *value1 = 0.0f;
      break;
  }
}

bool valueblank(int code) {
  const zcmddrag& g = d();
  const int kind = g.kindcopy;
  if (kind != kFormCircle && kind != kFormArc && kind != kFormSC && kind != kFormCS) return false;
  if (g.failure != 0 && code == kDragLength) return true;
  if (kind == kFormSC || kind == kFormCS) {
    if (g.quantity == kDragRise || g.quantity == kDragRun) return code != kDragRise && code != kDragRun;
    return false;
  }
  if (code == g.quantity) return g.fallback != 0;
  // After a fallback just the held values still count, so a quantity is shown if some constraint
  // fixes it; a held centre fixes the start angle, the radius and both centre offsets.
  if (g.fallback != 0) {
    switch (code) {
      case kDragStartAngle:
        return !(g.first == kHoldStartAngle || g.first == kHoldCentre);
      case kDragEndAngle:
        return !(g.second == kHoldEndAngle || g.second == kHoldRunEndAngle || g.second == kHoldRiseEndAngle);
      case kDragLength:
        return !(g.first == kHoldRadius || g.first == kHoldCentre);
      case kDragRise:
        return !(g.second == kHoldRise || g.second == kHoldRiseEndAngle);
      case kDragRun:
        return !(g.second == kHoldRun || g.second == kHoldRunEndAngle);
      case kDragCentreRise:
        return !(g.first == kHoldCentreRise || g.first == kHoldCentre);
      case kDragCentreRun:
        return !(g.first == kHoldCentreRun || g.first == kHoldCentre);
      default:
        return true;
    }
  }
  const bool firstfree = g.first != kHoldCentre && g.first != kHoldEnd;
  const bool secondfree = g.second != kHoldRunEndAngle && g.second != kHoldRiseEndAngle;
  // Two constraints, or a single one that settles as much, such as kHoldCentre, determine the
  // element, so nothing is blank. The switch below handles drags with less than that.
  if (!(firstfree && secondfree && (g.first == kHoldNone || g.second == kHoldNone))) return false;
  switch (code) {
    case kDragEndAngle:
      return g.second != kHoldEndAngle;
    case kDragRise:
    case kDragRun:
      return !(g.quantity == kDragRise || g.quantity == kDragRun || g.second == kHoldRise ||
               g.second == kHoldRun);
    default:
      return g.first == kHoldNone;
  }
}

// Returns 7 to 14. An angle of 100 degrees is 260 on the screen, sector 5: mode 2 gives 12, while
// other modes map the sector to 4 and give 11.
int dragoctant(float degrees, int mode) {
  // Sectors of the direction turned clockwise on the screen: octants in
  // mode 2, else quadrants.
  const float screen = angleinturn(-degrees * kDegree) / kDegree;
  int sector = static_cast<int>(screen / 45.0f);
  if (sector > 7) sector = 7;
  if (sector < 0) sector = 0;
  if (mode != 2) {
    static const int kQuadrant[8] = {0, 0, 3, 3, 4, 4, 7, 7};
    sector = kQuadrant[sector];
  }
  return 7 + sector;
}

// Picks the marker from the value's sign without changing the value, unlike draglabelcode: an odd
// code for zero and above, the next even one for negatives. Point quantities share 15.
int dragglyphcode(float value, int quantity) {
  switch (quantity) {
    case kDragLength:
      return value >= 0.0f ? 1 : 2;
    case kDragRise:
    case kDragCentreRise:
      return value >= 0.0f ? 3 : 4;
    case kDragRun:
    case kDragCentreRun:
      return value >= 0.0f ? 5 : 6;
    case kDragStartAngle:
    case kDragEndAngle:
      return dragoctant(value, d().axis);
    case 1:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return 15;
    default:
      return 0;
  }
}

// Measures a screen angle from the axis that goes with the code: 260 with code 12 becomes 270 -
// 260 = 10, and with code 11 it becomes 260 - 180 = 80. Code 7 leaves it as it is.
float dragaxisangle(float a, int code) {
  float r = a;
  switch (code) {
    case 8: r = 90.0f - a; break;
    case 9: r = a - 90.0f; break;
    case 10: r = 180.0f - a; break;
    case 11: r = a - 180.0f; break;
    case 12: r = 270.0f - a; break;
    case 13: r = a - 270.0f; break;
    case 14: r = 360.0f - a; break;
    default: break;
  }
  if (std::fabs(r) < 0.1f || std::fabs(r - 360.0f) < 0.1f) r = 0.0f;
  return r;
}

int draglabelcode(float* value, int quantity) {
  const int captured = d().kindcopy;
  // The sign moves from the value into the code: -12 with base 3 becomes 12 and code 4.
  auto sign = [&](int positive) {
    if (*value >= 0.0f) return positive;
    *value = -*value;
    return positive + 1;
  };
  switch (quantity) {
    case 1:
    case 9:
    case 10:
    case 11:
      return 15;
    case kDragStartAngle:
    case kDragEndAngle: {
      // The value is the mathematical angle; its screen twin runs clockwise.
      int code = dragoctant(*value, d().axis);
      const float screen = *value == 0.0f ? 0.0f : 360.0f - *value;
      *value = dragaxisangle(screen, code);
      // Done after dragaxisangle, which needs the code matching the unturned angle; here 12
      // becomes 8 and 8 becomes 12, the opposite direction.
      if (captured == kFormCS) code = code > 10 ? code - 4 : code + 4;
      return code;
    }
    case kDragLength: {
      // sign runs for every form because it also makes the value positive, even where the code is
      // then replaced by 0.
      const int code = sign(1);
      return captured == kFormCircle || captured == kFormValue ? 0 : code;
    }
    case kDragRise:
    case kDragCentreRise:
      return sign(3);
    case kDragRun:
    case kDragCentreRun:
      return sign(5);
    default:
      return 0;
  }
}

void dragformatlabel(int quantity, int width, int places, char letter, char* text, int* length, int* code,
                     bool label) {
  if (width < 1) width = 1;
  if (width > 64) width = 64;
  float v1 = 0.0f, v2 = 0.0f;
  dragvalue(quantity, &v1, &v2);
  *code = label ? draglabelcode(&v1, quantity) : dragglyphcode(v1, quantity);
  // The caller's buffer needs width + 1 characters, at most 65. It is filled with blanks first, so
  // a value that is not shown still yields a full field to write over older text.
  std::memset(text, ' ', static_cast<size_t>(width));
  text[width] = '\0';
  *length = width;
  if (valueblank(quantity)) return;
  if (std::fabs(v1) > kEchoLimit || !std::isfinite(v1)) return;
  char buffer[kNumTextSize];
  int pos = 0;
  formatnumber(v1, letter, width, places, buffer, 0, &pos);
  // Code 15 marks a point: its second coordinate follows a comma, with a field width of 0.
  if (*code == 15 && std::isfinite(v2) && std::fabs(v2) <= kEchoLimit) {
    buffer[pos++] = ',';
    int next = pos;
    formatnumber(v2, letter, 0, places, buffer, pos, &next);
    pos = next;
  }
  // A coordinate pair can outgrow the field; cutting it at the width keeps the copy inside the
  // caller's buffer.
  if (pos > width) pos = width;
  std::memcpy(text, buffer, static_cast<size_t>(pos));
  int trimmed = 0;
  trimleft(text, width, &trimmed);
  *length = trimmed;
}

// ---------------------------------------------------------------- echo

void echoprompts() {
  const zcmddrag& g = d();
  // A drag ended by a button leaves its values to echo while the pointer
  // stays in the graphics window.
  if (g.window == 0 && lastwindowkind() != kWindowGraphics) return;
  for (int i = 0; i < g.promptcount && i < kPromptItemsMax; ++i) {
    const zpromptitem& item = g.prompts[i];
    char letter = item.format;
    int places = item.places;
    if (letter == 'Q') {
      letter = g.format;
      places = g.places;
    }
    if (item.code == kDragStartAngle || item.code == kDragEndAngle) places = 2;
    // Widths outside 1 to 64 are replaced by 15, so the text and its terminator fit the 72
    // characters below.
    const int width = item.width > 0 && item.width <= 64 ? item.width : 15;
    char text[72];
    int length = 0, code = 0;
    dragformatlabel(item.code, width, places, letter, text, &length, &code);
    const int column = static_cast<int>(item.column), row = static_cast<int>(item.row);
    writeat(column, row, text, width, true);
    if (item.code == kDragLong)
      writeat(column + width + 2, row, text, 2, false);
    else
      dragmarker(code, column + width + 2, row);
  }
}

void echoglyphs() {
  const zcmddrag& g = d();
  if (g.window == 0) return;
  for (int i = 0; i < g.promptcount && i < kPromptItemsMax; ++i) {
    const zpromptitem& item = g.prompts[i];
    if (item.code == kDragLong) continue;
    if (item.code == kDragLength && g.kindcopy == kFormValue) continue;
    const int width = item.width > 0 && item.width <= 64 ? item.width : 15;
    char text[72];
    int length = 0, code = 0;
    dragformatlabel(item.code, width, item.places, item.format == 'Q' ? g.format : item.format, text, &length,
                    &code);
    dragmarker(code, static_cast<int>(item.column) + width + 2, static_cast<int>(item.row));
  }
}

// ---------------------------------------------------------------- labels

zcoord_tag labelbeside(zcoord_tag a, zcoord_tag b, float s) {
  // The two candidates lie on opposite sides of a, on an ellipse flattened by 1.5: s 30 gives 30
  // sideways but 20 up or down.
  const float angle = vecangle(b, a);
  const zcoord_tag off{s * fcos(angle), s * fsin(angle) / 1.5f};
  const zcoord_tag p1{a.x + off.x, a.y + off.y}, p2{a.x - off.x, a.y - off.y};
  // When the points nearly coincide, within 20 pixels in a window 1000 wide, their direction
  // swings with each small move; taking the candidate nearer the previous label keeps it from
  // jumping.
  if (dragdist(a, b) <= static_cast<float>(d().width) / 50.0f && hasreference())
    return dragdist(p1, d().reference) < dragdist(p2, d().reference) ? p1 : p2;
  return dragdist(p1, b) >= dragdist(p2, b) ? p1 : p2;
}

zcoord_tag labelonx(zcoord_tag a, float s, float h, float x) {
  if (x <= a.x - s) return {a.x - s, a.y};
  if (x >= a.x + s) return {a.x + s, a.y};
  // Solves an ellipse of half width s and half height s / sqrt(1.5) for y: with s 30 and x equal
  // to a.x, k is sqrt(900 / 1.5), about 24.5.
  const float rest = (s * s - (x - a.x) * (x - a.x)) / 1.5f;
  const float k = rest > 0.0f ? fsqrt(rest) : 0.0f;
  float y = hasreference() && d().reference.y >= a.y ? a.y + k : a.y - k;
  const float r = h / 2.0f;
  // The bottom edge is tested first and the top last, so the top test decides when neither side
  // has room.
  if (y + r > static_cast<float>(d().height)) y = a.y - k;
  if (y - r < 0.0f) y = a.y + k;
  return {x, y};
}

zcoord_tag labelony(zcoord_tag a, float s, float w, float y) {
  const float g = s / fsqrt(1.5f);
  if (y <= a.y - g) return {a.x, a.y + g};
  if (y >= a.y + g) return {a.x, a.y - g};
  // The same ellipse as in labelonx, solved for x: s 30 at 20 pixels above or below a gives
  // sqrt(900 - 600), about 17.3.
  const float rest = s * s - 1.5f * (y - a.y) * (y - a.y);
  const float k = rest > 0.0f ? fsqrt(rest) : 0.0f;
  float x = hasreference() && d().reference.x <= a.x ? a.x - k : a.x + k;
  const float r = w / 2.0f;
  // Here the right edge is tested last and decides when neither side has room.
  if (x - r < 0.0f) x = a.x + k;
  if (x + r > static_cast<float>(d().width)) x = a.x - k;
  return {x, y};
}

// The buffer must hold length + 1 characters, as the terminator is written at text[length]. Freed
// places are filled with blanks: two blanks and "12" with length 4 become "12" and two blanks,
// with a new length of 2. An all-blank text gives 0.
void trimleft(char* text, int length, int* newlength) {
  int first = 0;
  while (first < length && text[first] == ' ') ++first;
  const int rest = length - first;
  if (first > 0 && rest > 0) std::memmove(text, text + first, static_cast<size_t>(rest));
  for (int i = rest; i < length; ++i) text[i] = ' ';
  text[length] = '\0';
  *newlength = rest;
}
