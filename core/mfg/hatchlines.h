// Hatch lines: parallel lines at a spacing and an angle clipped to the
// closed loops of a section tree.
#pragma once

struct zitem;
struct zitemtree;
struct zholesec;

// Spacings below this in size give no hatch lines.
constexpr float kMinHatchSpacing = 0.015f;

// Draws the hatch lines of the loops held by *loops into the target
// section after its highest item number, numbered below 15000 (below 30000
// with cross set); the tree is consumed and the slot cleared. The lines
// take the rule type, pointage and subtype of the first loop item when
// takecodes is set, else the given ones. With a negative spacing only the
// first line is laid. "UILSPA" when the target has no room left.
void hatchlinesinloops(zitemtree** loops, zitemtree* target, float spacing, float angle, float tolerance,
                       bool cross, bool takecodes, int rulecode, int pointage, int subtype);
// The pieces of the lines inside the loop groups (an outer loop with its
// holes per record), group by group; the records are pooled with their
// items freed, the lines consumed.
zitem* cliplinesbyloops(zholesec* groups, zitem* lines);
