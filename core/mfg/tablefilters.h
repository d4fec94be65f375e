// The stages of the cutting-table tool codes (core/mfg/toolstages.h gives
// the codes and the dispatchers): each set-up hangs its record on the stage,
// each handler takes one item of the stream and appends what it makes to the
// stage's output list; a handler that must finish work does so at the
// section end that closes the outermost section it has seen.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zsearch;
struct zoutstage;

// Appends to the stage's output list: a group begin of the ten-character
// name (class code 0), a group end, a whole item list.
void appendgroupbegin(zoutstage* stage, const char* name10);
void appendgroupend(zoutstage* stage);
void appendtolist(zoutstage* stage, zitem* list);

// Reads a process variable of the seven-character name scaled by scale into
// *value; false (and the message "PV...") when it is missing.
bool readtoolvar(zdoc_tag* doc, const char* name7, float scale, float* value);

// TOOl: the sweep outline of every tool path; ACTUAL: the expanded geometry.
void inittooloutline(zdoc_tag* doc, zoutstage* stage);
void tooloutlineitem(zoutstage* stage, const zitem* item);
void freetooloutline(zoutstage* stage);
void actualgeometryitem(zsearch* search, zoutstage* stage, const zitem* item);
// BURN: special rules of lines and Beziers expanded into plain geometry.
void runburnfilter(zsearch* search, zoutstage* stage, const zitem* item);
// TACK: tacks set at the steps of the tack process variables.
void setuptackfilter(zdoc_tag* doc, zoutstage* stage);
void runtackfilter(zoutstage* stage, const zitem* item);

// CONG: each output group repeated over the congruent one-ups of ":L1",
// framed by the process variables "&X1E", "&Y1E", "&X2E", "&Y2E" when all
// four exist; "UWSCUR" without a loaded document.
void repeatstagestart(zdoc_tag* doc, zoutstage* stage);
void repeatstageitem(zoutstage* stage, const zitem* item);
void freecongfilter(zoutstage* stage);

// INSIDE, OUTSIDE, INLOOP, OUTLOOP, ADDLOOP (modes 1 to 5).
void setuploopfilter(zdoc_tag* doc, zoutstage* stage);
void runloopfilter(zdoc_tag* doc, zview_tag* view, zoutstage* stage, int mode, const zitem* item);
void freeloopfilter(zoutstage* stage);

// CC1: router passes along the creases.
void setupcc1(zdoc_tag* doc, zoutstage* stage);
void runcc1(zoutstage* stage, const zitem* item);
void freecc1(zoutstage* stage);
// Every channel of the list replaced by its passes (one pass when the pass
// width covers the channel width).
void channelpasses(zitem** list, int passoption, float width, float passwidth, float overlap);

// CC5: tool paths cut back to the outside of the crease channels plus the
// channel outlines.
void setupcc5(zdoc_tag* doc, zoutstage* stage);
void runcc5(zdoc_tag* doc, zoutstage* stage, const zitem* item);
void freecc5(zoutstage* stage);

// CC4: the counter-cut tool 3 and tool 4 paths.
void setupcc4(zdoc_tag* doc, zoutstage* stage);
void runcc4(zdoc_tag* doc, zoutstage* stage, const zitem* item);
void freecc4(zoutstage* stage);

// FILl: closed regions cleared by offset passes and hatches.
void setupfill(zdoc_tag* doc, zoutstage* stage);
void runfill(zdoc_tag* doc, zoutstage* stage, const zitem* item);
void freefill(zoutstage* stage);

// Pieces of a line or arc that lie outside an oriented rectangle (centre,
// unit direction of its length, length, width): at most five, each longer
// than 0.005, into pieces; their count.
int cutsegmentbyrect(const zgeomline& g, zcoord_tag centre, float length, float width, zcoord_tag dir,
                     zgeomline pieces[5]);

// The loops the inside and outside filters clip by: a section of a
// document's tree that a caller names before its search (none: no loops).
void setclipenvironment(zdoc_tag* doc, struct zitemtree* section);
void getclipenvironment(zdoc_tag** doc, struct zitemtree** section);

// Crease channels: a capsule of half width W around the chord of each
// crease segment, with a grid over their boxes for the near tests.
struct zcreasechannelset;
zcreasechannelset* newcreasechannels(float halfwidth);
// Adds the channel of a line or arc item (its chord).
void addcreasechannel(zcreasechannelset* set, const zitem* item);
int creasechannelcount(const zcreasechannelset* set);
// The path items cut at the channel boundaries, keeping the pieces inside
// (keepinside 1) or outside (0) of every channel that are at least 0.0127
// long; in place, in order along each item.
void clippathstochannels(zcreasechannelset* set, int keepinside, zitem** list);
// The four boundary pieces of every channel as new items of the rule type
// and pointage.
zitem* channeloutlines(const zcreasechannelset* set, int rulecode, int pointage);
void freecreasechannels(zcreasechannelset** set);
