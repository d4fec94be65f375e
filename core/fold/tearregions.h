// Small steps of cutting faces into regions along tear lines: tear chains
// on curved folds dropped, inside items lying on extra groups or short
// along tear lines dropped, and the tests of how a chain lies against a
// reference list.
#pragma once

struct zfolddesign;
struct zitem;
struct zitemgroup;

// Tear chains within 0.25 of the middle of a curved fold, or whose midpoint
// lies inside a face of a curved fold, are removed and freed.
void droptearsatfolds(const zfolddesign* design, zitemgroup** chains);
// Items of the list whose midpoint lies in the extent of a group with a
// main item of a rule type above 0 and within 0.04 of its items.
void dropitemsonextras(const zitemgroup* groups, zitem** list);
// Items of the list shorter than the length whose midpoint and ends lie on
// the reference (0.005 in x and in y).
void dropshortalong(const zitem* reference, zitem** list, float length);
// The points at a quarter and three quarters along the chain both lie more
// than 0.1 from the reference.
bool awayfrom(const zitem* reference, const zitem* chain);
// Over 80 % of the chain's length lies in items whose midpoints are within
// the distance of the reference.
bool mostlyalong(const zitem* chain, const zitem* reference, float distance);
// Lines, arcs and Beziers of the class removed from the list.
void deleteitemsofclass(int cls, zitem** list);
