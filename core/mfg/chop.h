// The CHOP verb: the waste of a layout broken into stripping rules, stored
// as the sub-sections "S1", "S2", ... of ":STRIP:CHOP".
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zpathlist;

// The parameters of one run (world lengths, radians).
struct zchopparams {
  float stepx;          // "STEp" first value; 76.2
  float stepy;          // "STEp" second value; 76.2
  float atlength;       // "AT" third value; above 0.005 the AT mode
  float corneroffset;   // "OFFset"; 6.35
  float smallradius;    // "RADiuss"; 12.7
  float slant;          // "SLAnt"; 6.35
  float thinlength;     // STRIP.GRID.THINL; 101.6
  float thinwidth;      // STRIP.GRID.THINW; 19.05
  float bend;           // STRIP.GRID.BEND in degrees; 30
  uint8_t use[4];       // STRIP.GRID.USE1..4 given and not 0
  float standard[4];    // STRIP.GRID.SLEN1..4; 25.4, 38.1, 50.8, 76.2
  float hooklength;     // STRIP.GRID.HKLEN; 6.35
  float hookradius;     // STRIP.GRID.HKRAD; 3.175
  zitem* striplines;    // copies of rule 93 of ":STRIP" (owned)
  zitem* diestops;      // copies of rule 174 of ":DIE" (owned)
  zpathlist* thin;      // thin regions of the run (owned)
};

// The defaults, with lengths scaled by the unit factor.
void initchopparams(float unit, zchopparams* params);
// The keywords and the "STRIP.GRID." variables of the current command into
// the block; false, with the keyword's code left, when a value is unfit.
bool readchopparams(zdoc_tag* doc, zchopparams* params);
void freechopparams(zchopparams* params);
// The rule-96 output of earlier runs taken out of ":STRIP" (sections that
// hold nothing else go with it; "GEOM" sections stay), then its empty
// sub-sections other than "GEOM".
void removechoptools(zdoc_tag* doc);
// Runs the stages and stores the result; the sheet box is minimum x,
// maximum x, minimum y, maximum y.
void buildchoptools(zdoc_tag* doc, zchopparams* params, const float box[4]);
