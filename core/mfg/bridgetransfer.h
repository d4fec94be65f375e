// Bridges of die rules carried over to the tool items that run alongside
// them (stripping outlines, blanking tools).
#pragma once

struct zitem;

// Every bridge of the bridged line and arc items of the source chain goes
// to the target item that faces it best (within twice the distance, the
// bridge's footprint fitting, the least overhang plus distance, overhangs
// up to the distance, 15 with mode 0). Facing targets lose their own
// bridges first; targets of rule type 1, and arcs facing a straight rule,
// receive none; a source item takes no more than 100 facing targets (the
// rest keep their bridges). The targets are numbered afresh 100, 200, ...
// (10 or 1 apart for long lists). The number of bridges placed.
int transferbridges(const zitem* source, zitem* targets, int mode, float distance);
// One bridge at position along the source onto the target, held 1.5
// footprints from its ends (its middle when it is shorter than three);
// with a mode above 0, bridge types 1x and 2x take the mode as their tens.
void addfacingbridge(const zitem* source, int mode, float position, float footprint, zitem* target);
// The width of the bridge type's mark for a bridge of width w.
float bridgefootprint(int type, float width);
