// The counter-plate sections of a design as the screen shades them: which
// sections hold counter channels, and the closed loops of their channels.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zseldata;
struct zholesec;

// The closed loops of the section's lines that pass the filter (its class
// set for the sub-sections walked into, its rule-type set for the lines);
// included documents are not entered. Open chains are formed into loops;
// the records are the caller's (deletelooplist).
zholesec* holeloops(zdoc_tag* doc, zitemtree* section, const zseldata* filter);
// For a design, the number of its root's sections numbered 101 to 10100 of
// the class code; for a layout whether it holds its one-up layer "L1". No
// layer set narrows a view's sections, so every section counts as shown.
int hascounterlayers(zdoc_tag* doc, zview_tag* view, int code);
