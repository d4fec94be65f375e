// Grouping line and Bezier items into chains that connect end to start: the
// rule paths, outlines and fold lines that later stages work on.
//
// Modes (which items at a joint count, whether a neighbour may be reversed,
// whether the tangents must agree, which items start a chain):
//   0  same rule type and pointage only; reversal allowed; any free item
//   1  as 0 with the tangent test
//   2  other rules count too (so that a joint shared with one stops the
//      chain); reversal allowed
//   3  other rules count; never reversed
//   4  as 3 with the tangent test
//   5  same rule only; never reversed; chains start at lines with nicks
// Special rules whose rule type has the generic type 3, 9, 10, 11 or 12 are
// never reversed. A joint where more than one item joins ends the chain.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;

// The chains of the list as item groups (each with its extent grown by
// 0.005), in the order of their first free items; none for an empty list.
// The items are taken over: on success the list is consumed and *list
// cleared. Tangents must agree within the angle limit (radians) in modes 1
// and 4; a gap above 0.005 lets a line start up to that far from the
// previous end (its start is moved to close it). On failure (a rule type or
// bridge service failing) none is returned and the list is left as it was.
zitemgroup* groupitemchains(zdoc_tag* doc, zitem** list, int mode, float angle, float gap);
// The grouping of the list in a mode with the tolerance as its gap; the list
// is consumed in any case.
zitemgroup* additemstosection(zdoc_tag* doc, zitem* list, int mode, float tolerance);
