// Stripping component commands: queries and edits of the components of the
// male stripping layer (sections of ":MSTRIP" of class 700..799; "PIN..."
// a pin, "RULE..." a stripping rule) named by an item reference text
// "(path,number)". Every function answers 0 when the reference names
// nothing.
//
// Section paths are kept in texts of at most 255 characters; a component
// whose path is longer is refused as a whole (result 0, nothing changed),
// never cut to a shorter path that could name another section.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zenviron;

constexpr int kComponentPathSize = 256;
// A component's item reference text fits in this many bytes.
constexpr int kComponentRefSize = 300;
// How far from a strip insert a component's origin may lie and still be
// guided by it.
constexpr float kGuideRadius = 3.0f;

// The section an item reference names (the section holding a referenced
// item); none when it resolves to nothing.
zitemtree* componentsectionof(zdoc_tag* doc, const char* itemref);
// The section's path from the document root (":A:B"); false when it is
// longer than 255 characters.
bool componentpath(const zitemtree* section, char* path);

// 1 and the component's origin (the middle of its reference line, or of
// the lower side of its footprint); 0 when the reference names no section.
int StripComOrigin(zdoc_tag* doc, const char* itemref, zcoord_tag* out);
// The component (the innermost or the outermost section of class 700..799
// around the reference): its own path and its reference in its parent
// (kComponentRefSize bytes); 1 when its origin lies in a strip insert, 2
// when not, 0 when the reference lies in no component.
int StripComItemref(zdoc_tag* doc, const char* itemref, int innermost, char* path, char* refout);
// StripComItemref (outermost) of an item of the environment's section.
int componentkind(const zenviron* env, int itemnum);

// Degrees of the reference line (rule type 203) measured from its end
// nearer to the point (its start without a point).
double StripComAngle(zdoc_tag* doc, const char* itemref, zcoord_tag* point);
// 1 and the centre of the footprint (rule type 190), or of the section.
int StripComCenter(zdoc_tag* doc, const char* itemref, zcoord_tag* out);
// The type names of the components in the section (at most 10 of 260
// characters): "GENERIC" for class 700, else the class's name.
int StripComProperties(zdoc_tag* doc, const char* itemref, char names[][260], int* kind, float* width);
// The sections deleted (with repeats: the component's copies on the other
// one-ups as well).
int StripComDelete(zdoc_tag* doc, zview_tag* view, const char* itemref, int repeats);
// Mode 0 turns by the angle about (0, 0) and moves by the point, 1 turns
// about the point, 2 moves by the distance along the point's direction,
// 3 copies as mode 0 does (text out, kComponentRefSize bytes: the copy's
// reference). The number of
// sections moved or copied.
int StripComMove(zdoc_tag* doc, zview_tag* view, const char* itemref, int repeats, int mode, zcoord_tag* point,
                 double angle, float distance, char* text);
// Replaces the component (with all set: every equally placed component of
// its class, with repeats: its copies) by the component design of the
// file, set on the old component's place and turned to fit its guide; the
// number of sections replaced.
int StripComReplace(zdoc_tag* doc, zview_tag* view, const char* itemref, int all, int repeats, const char* file);

// A component's copy: how it lies relative to the first of its group and
// its section path.
struct zcomponentcopy {
  ztransform_tag transform;
  char path[kComponentPathSize];
};
// The components of ":MSTRIP" of the class grouped by equal placement:
// the same turn, strip inserts of the same size and shape under their
// origins, and their origins at the same place in them. Each group's first
// entry holds the identity. 0 groups without ":MSTRIP" or ":FSTRIP"; a
// component whose path does not fit is left out.
int componentgroups(zdoc_tag* doc, int cls, std::vector<std::vector<zcomponentcopy>>* groups);
// Before a sub-component goes: its reference lines that its parent
// component does not hold already are kept in the "ALIGN" section (class
// 99) of the parent's last other sub-component.
void handoveralign(zdoc_tag* doc, zitemtree* component);
