// Punch output: the items of a section sent to a punch device (a sample or
// cutting table behind a punch driver). Each line, arc and Bezier piece goes
// out with its rule type, pen and the two tool flags its rule code selects;
// the device answers a few questions (bridges, texts, the extent of the
// punched items, whether it keeps rule codes 140 to 145). The device
// operations of this system only report success; a device is attached by
// filling the operations record.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zitem;

struct zpunchops {
  void* context = nullptr;
  bool handlesbridges = false, punchestexts = false, wantsextent = false, keepsrulecodes = false;
  // Each leaves the work record's message code (blank when it succeeded).
  void (*beginlevel)(void* context, int level) = nullptr;
  void (*endlevel)(void* context, int level) = nullptr;
  // An item with its pen, the tool its rule code chose (0 none) and the two
  // tool flags.
  void (*send)(void* context, const zitem* item, int pen, int tool, bool low, bool high) = nullptr;
  // A text of a device that punches texts: its whole text (length bytes),
  // where it stands (its anchor) and its pen; the item gives its size and
  // angle.
  void (*sendtext)(void* context, const zitem* item, const char* text, int length, zcoord_tag position,
                   int pen) = nullptr;
  void (*setreal)(void* context, int id, float value) = nullptr;
  // Whether the device wants the design moved onto its origin (and may
  // scale it), and that origin; no answer counts as no.
  bool (*placement)(void* context, bool* autoscale, zcoord_tag* origin) = nullptr;
  // A placed design's level begins with its print item's name (1511), its
  // file name (1512), then as reals its instance (1513: placements of the
  // same design, overlay and placement in their holder share one) and the
  // instance's reference point, the centre of its items (1514, 1515), so
  // that a device can describe each instance once about that point.
  void (*settext)(void* context, int id, const char* text) = nullptr;
};

// The tool of a rule code: codes 140 to 145 (taken modulo 10000) choose
// tool 2, 3 or 4, both flags for even codes and the low flag for odd ones,
// unless the device keeps them; other codes set the high flag below 20000
// and the low flag below 10000 or above 19999. The rule type is the code
// modulo 10000; tool 0 for no tool.
struct zpunchtool {
  int ruletype, tool;
  bool low, high;
};
zpunchtool punchtool(int code, bool keeprulecodes);
struct zplotstyle;
// The pen map of the STYle keyword ("UIDSTY" when there is none of that
// name); none without the keyword.
zplotstyle* punchstyle();
// The full circle of radius r about the design origin through the
// transform, as a geometric line.
zgeomline punchcircle(const ztransform_tag& transform, float r);
// Sends the section's items (the command's selection, the window with
// WINdow) to the device: ORIgin first sends circles of 2.34 and 1.43; rule
// type 215 never goes out. With a pen map an item of pen 0 stays back,
// special rules go out as their pieces and pens are those an output decodes
// from the plot code; without one the pen is the rule type. Placed designs (print items) are
// not entered: after a level has ended each design it places is walked in
// a level of its own, in its own design under its placement (its overlay,
// no window, no item numbers), then the designs placed in it; up to the
// nesting limit of levels (none with WINdow). A design that places itself
// gives "RECINC". A device's message code ends the walk.
constexpr int kPunchNesting = 50;
void punchsection(const zpunchops* device, const ztransform_tag* transform, zseldata* selection,
                  const zenviron* env, int nesting = kPunchNesting);
