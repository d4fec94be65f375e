// Rule rays: from a point in a direction to the first rule line the ray
// meets, keeping a clearance from the rules and never beyond the strip base
// box around the die. The blanking and stripping tooling casts them for its
// tools and grid rules; the verbs LOOK and LOOKSRULE (cmdlook, cmdlooksrule
// in handlers.h) give them to macros through variables.
//
// Points and lengths are world units; directions are unit vectors.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;

constexpr int kMaxRayPoints = 8;

// The points (at most kMaxRayPoints) where the line through the item's extent along the
// ray's direction meets the item; the count.
int itemraymeets(zcoord_tag start, zcoord_tag dir, const zitem* item, zcoord_tag points[kMaxRayPoints]);
// The box of the strip base ("STRIP.BASE": 1 the sheet, 2 the one-up, else
// the die) with the margins "STRIP.LEFT", "STRIP.RIGHT", "STRIP.TOP" and
// "STRIP.BOT" (grown for the sheet and the one-up, inset for the die); empty
// when the section has no lines.
void stripbasebox(zdoc_tag* doc, zsize_tag* extent);
// The first strip rule the ray from start meets at the clearance offset (in
// ":L1" with onlyl1, else the working section with the die and strip
// layers), or the side of the box (the strip base box without one): 1 and
// the hit with its point snapped onto the rule, or 0 and start for both.
int stripruleray(zdoc_tag* doc, const zsize_tag* box, bool onlyl1, zcoord_tag start, zcoord_tag dir,
                 float offset, zcoord_tag* hit, zcoord_tag* snapped);
// Where a grid ray at the angle crossing a nearby rule starts so that it
// clears the rule by the offset (mode 0 moved along the rule's normal, mode
// 1 cut with the rule's offsets, start then moved onto the rule).
void gridbendstart(zdoc_tag* doc, int mode, zcoord_tag* start, float angle, float offset, zcoord_tag* raystart);
// A grid ray: gridbendstart, then stripruleray from the ray start; the
// offset result stands only when it agrees with the plain ray from start.
int stripgridbendray(zdoc_tag* doc, int mode, const zsize_tag* box, zcoord_tag* start, float angle, float offset,
                     zcoord_tag* raystart, zcoord_tag* hit, zcoord_tag* snapped);
// As stripruleray in the named section with the rule types of the text and
// no box.
int sectionruleray(zdoc_tag* doc, const char* path, int pathlength, const char* ruletypes, zcoord_tag start,
                   zcoord_tag dir, float offset, zcoord_tag* hit, zcoord_tag* snapped);
int sectionrulerayangle(zdoc_tag* doc, const char* path, int pathlength, const char* ruletypes, zcoord_tag start,
                        float angle, zcoord_tag* hit);
