// Bridging rules of rule lines: the default bridge count for a rule's length,
// trimming bridges that sit at a line's ends, and tidying explicit bridge
// positions that lie on top of each other.
#pragma once

#include "core/geom/geomtypes.h"

struct zbridgedata;
struct zlineitem;

// The bridge count the bridging rules give a rule of that length (arcs by a
// fixed table of thresholds, straight lines by the document's settings).
int defaultbridgecount(bool isarc, float length);
// For a kind-3 record with one bridge at the line's start (252), at its end
// (253) or at both (254): shortens the line by the bridge width there and
// gives that count in *count; other lines are left unchanged (*count 0).
void trimendbridges(const zlineitem* line, zcoord_tag* start, zcoord_tag* end, float* length,
                    int* count);
// Expanded kind-3 record with two or more positions: removes the later
// position of the last pair closer than 0.005 (and its width in a record with
// different bridges) and lowers the count by one. True when one was removed.
bool tidybridgedata(zbridgedata* rec);
