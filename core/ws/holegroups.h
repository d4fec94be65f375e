// Hole groups: a group (section of class 1000-1999) whose lines, arcs and
// Beziers are arranged into closed loops, each outer loop with the holes
// inside it a sub-section of its own, so that the group fills as regions
// with holes.
//
// Section header codes: class 1000-1999 a group (class number = colour
// index), 2000-2999 a group switched off; stroke code units digit = stroke
// style, 10 + style a hole group, 20 a loop section of a hole group.
// Items taken into a hole group get rule type 14; rule type 99 marks
// generated stroke items, which are never taken.
#pragma once

#include <cstdint>

struct zenviron;
struct zitemtree;

constexpr int16_t kHoleRuleType = 14;
constexpr int16_t kStrokeRuleType = 99;
constexpr int16_t kHoleGroupStroke = 10;
constexpr int16_t kLoopSectionStroke = 20;

// Rebuilds the group as a hole group: its lines, arcs and Beziers (and those
// of its sub-groups of classes 1001-1999, each kept apart) are joined end to
// start into chains within 0.005, open chains joined and small gaps closed
// by new lines, and the loops nested into outer loops and holes. Class c
// (0 keeps the sub-groups' classes) colours the loops. Codes: "UISWRT" for
// an include inside the group, "UILDAT" from splitting a sub-group,
// "UKFEND" when no loop is left (the group is then unchanged).
void formholegroup(const zenviron* group, int c);
// The group's loops become plain sub-groups "P1", "P2" ... again (one per
// continuous run) and the group is switched off (class + 1000). "UILDAT"
// for an item other than a line, arc, Bezier or section; "UILFUL" when the
// runs cannot be numbered (the group is then unchanged).
void splitholegroup(zitemtree* group);
// Forms loops in every bottom-level section of the group through the loop
// engine.
void formbottomholes(zitemtree* group, int c, float tolerance);

// The distance between two points as the loop code measures gaps: the
// difference along one axis when the other is negligible beside it.
float axisdistance(float dx, float dy);
