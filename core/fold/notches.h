// Notch rules of rigid board in the conversion to 3D: V- and H-notches
// (special rules of the notch kind) become folds, an H-notch moves the cut
// drawn along it by its width, notches that cross or nearly touch are
// joined by short cuts, and notch and recompress folds take their preset
// angles from the rule.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct zseldata;

// The notch items of the design (V-notches first, then H-notches); cut
// lines of the outline section drawn on H-notches are moved, and crossing
// or nearly touching H-notches joined by cuts in a "JOIN" subsection with
// marker circles appended to the markers.
zitem* collectnotches(zdoc_tag* design, zseldata* context, zitemtree* outlinesection, zitem** markers);
// The last cut item of the section on the notch (its midpoint projecting
// onto the notch within 0.005) and its tree node.
zitem* findcutonnotch(zdoc_tag* design, zitemtree* section, const zitem* notch, zitemtree** node);
// The nearest cut or other notch within the notch's width of the end point.
zitem* findnotchgaptarget(zdoc_tag* design, zitemtree* section, const zitem* notches, const zitem* notch,
                          zcoord_tag end, zcoord_tag* target);
// A notch arc of radius under 50 becomes straight.
void straightennotcharc(zitem* item);
// Crease copies of the notches grouped into chains, split where existing
// fold chains end on them, appended to the fold chain groups.
void addnotchcreases(zdoc_tag* design, zitem* notches, float angle, float gap, zitemgroup** groups);
// The folds made from notch and recompress items take the rule's angle
// (negative on the other side; their items rule 8 then, else 2).
void setnotchfoldangles(zdoc_tag* design, const zitem* notches, zfolddesign* design3d);
// Refused items that are side walls of notches leave the list; an empty
// list lifts the refusal (code 0).
void dropnotchspanitems(zdoc_tag* design, const zitem* notches, int* code, zitem** bad);
