// The finishing stages of the chop command's stripping rules: splits at
// crossings and die stops, point sizes and bridges, and hooks at the outer
// ends of rules that run out of the sheet.
#pragma once

struct zdoc_tag;
struct zitemgroup;
struct zchopparams;

// Paths of the first list split where paths of the second cross them (one
// split a pair, more than 0.5 from the item's ends).
void splitpathsatcrossings(zitemgroup* paths, zitemgroup* others);
// Every path split at its first crossing with each die stop.
void splitatdiestops(const zchopparams& params, zitemgroup** paths);
// Point size ("STRIP.POI") and bridges ("STRIP.NBRI", "STRIP.WBRI") of
// every item.
void setchopbridges(zdoc_tag* doc, const zchopparams& params, zitemgroup* paths);
// Hooks at the outer ends of rules with one end on the sheet.
void addchophooks(zdoc_tag* doc, const zchopparams& params, zitemgroup* paths);
// A hook of the length at the end of the path (side mode 1 right, 2 left,
// 3 and 4 by the direction), its corner rounded by the radius.
void makehook(int sidemode, int type, float length, float radius, zitemgroup* path);
// The point-size code of a value (1.5 is 255, others truncated).
int pointsizecode(float value);
