// The tool output of cutting tables and the stretch to a size, as
// conversions of the output stages (core/model/outstages.h): each takes one
// input item (owned by the stage that handed it out) and appends what it
// makes to the stage's output list.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zsearch;
struct zoutstage;

// The tool codes of the cutting table: positive stage kinds.
enum : int16_t {
  TOOL_FILL = 1,
  TOOL_CC1 = 2,
  TOOL_CC4 = 3,
  TOOL_CC5 = 4,
  TOOL_TOOL = 5,
  TOOL_CONG = 6,
  TOOL_INSIDE = 7,
  TOOL_OUTSIDE = 8,
  TOOL_INLOOP = 9,
  TOOL_OUTLOOP = 10,
  TOOL_ADDLOOP = 11,
  TOOL_ACTUAL = 12,
  TOOL_BURN = 13,
  TOOL_TACK = 14,
  TOOL_RESEQ = 15,
  TOOL_CODES = 15,
};

// The name of a tool code, blank-padded to ten characters (capitals: the
// part that must be typed); "**********" above the last code; nothing is
// written for a code of 0 or less.
void toolcodename(int code, char* name);
// Set-up of a tool stage by its code; a required process variable that is
// missing leaves "PV" and the first four letters of its name.
void setuptoolfilter(zdoc_tag* doc, zoutstage* stage);
// One item (or none, when the stage asked for no input) through the tool's
// handler.
void runtoolfilter(zsearch* search, zview_tag* view, zoutstage* stage, const zitem* input);
// Releases the tool's own data.
void freetoolfilter(zoutstage* stage);

// Table output: kinds -5 ("MO") and -6 ("M"). The mask filter keeps a stack
// of the masks in scope in its data cell.
void setupmaskfilter(zoutstage* stage);
void runmaskfilter(zoutstage* stage, const zitem* input);
void runmaskoutline(zoutstage* stage, const zitem* input);
// Frees the stack cell and the masks still on it.
void freemaskfilter(zoutstage* stage);

// Kind -11, the offset filter of copying commands: the lines, arcs and
// Beziers of each outermost section come out as one group offset sideways
// by the stage's parameter. Any other item (or a nested section under KERf
// and TRAnsform) gives "UILDAT".
void setupoffsetfilter(zoutstage* stage);
void runoffsetfilter(zoutstage* stage, const zitem* input);
void freeoffsetfilter(zoutstage* stage);
// Kind -4: the input stretched to the stage's width and height. The first
// section marker with an extent (the plotted section's) fixes the stretch:
// that extent keeps its lower left corner and takes the width and height
// (an extent without width or height scales that way as the other). Items
// before it pass unchanged. Under unequal scales an arc comes out as
// chords within the stage's step of the stretched arc (its bridges are not
// carried over).
void stretchstage(zoutstage* stage, const zitem* input);
void freestretchstage(zoutstage* stage);
