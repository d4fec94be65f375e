// Bridging rules of rule lines: the default bridge count for a rule's length,
// trimming bridges that sit at a line's ends, and tidying explicit bridge
// positions that lie on top of each other.
#pragma once

#include "core/geom/geomtypes.h"

struct zbridgedata;
struct zlineitem;
struct zdoc_tag;
struct zwsstate;

// The bridge count workspace files assume for a rule of that length: fixed
// length thresholds, one set for arcs and one for straight rules.
int defaultbridgecount(bool isarc, float length);
// 1 for a cutting rule, 2 for creases and other rules of kinds 2 to 4, 3 for
// rule kind 8, 0 for everything else (codes outside the table included).
int iisrule_impl(int ruletype);
// 2 for rule codes that carry no pointage (the front end shows "0"), else 0.
int ihaspointage_impl(int ruletype);
// For a kind-3 record with one bridge at the line's start (252), at its end
// (253) or at both (254): shortens the line by the bridge width there and
// gives that count in *count; other lines are left unchanged (*count 0).
void encodeendbridges(const zlineitem* line, zcoord_tag* start, zcoord_tag* end, float* length,
                    int* count);
// Expanded kind-3 record with two or more positions: removes the later
// position of the last pair closer than 0.005 (and its width in a record with
// different bridges) and lowers the count by one. True when one was removed.
bool tidybridgedata(zbridgedata* rec);
// The reverse of encodeendbridges for a line read back: `rec` holds the count
// 252, 253 or 254 and the bridge width; the line is lengthened by the width
// at those ends and `rec` becomes kind 3 with one or two bridges half a
// width from the ends. Other counts change nothing.
void decodeendbridges(zlineitem* line, zbridgedata* rec);
// Gives a line with tack bridges the rule type that describes them for files
// of older revisions (found among the document's rule types or made).
void tackbridgetype(zdoc_tag* doc, const zbridgedata* rec, zwsstate* st, zlineitem* line);
