// Walking along chains and building small item lists: the item and point at
// a distance along a chain with the tangent there, restarting a closed chain
// at a point or an item, a reference point of a chain; new lines, arcs on a
// chord, half circles and four-sided loops; rule type, pointage, flag and
// bridges given to every item of a list; rule widths, text anchors and two
// decoders of codes held in names.
//
// Items built here without a rule type get the code 14, pointage 0, flag 0
// and no bridges.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zlineitem;
struct ztextitem;
struct zcurvepoint;

constexpr int16_t kBuiltRuleCode = 14;

// The line item in which the distance along the chain falls and the point
// there (the last item and its end past the end); none, the point
// unwritten, for an empty chain.
zitem* pointalongchain(zitem* chain, float distance, zcoord_tag* out);
// Point and unit tangent at a distance from the item's start (a Bezier by
// its expansion). False when the Bezier could not be expanded.
bool pointtangentatdist(zdoc_tag* doc, const zitem* item, float distance, zcurvepoint* out);
// The point at the distance along the list (cut to its end) and the tangent
// there; an empty list gives false and the tangent (1, 0).
bool pointtangentalonglist(zdoc_tag* doc, const zitem* list, float distance, zcoord_tag* point,
                           zcoord_tag* tangent);
// The closed chain restarted at its point nearest to the point; the old list
// is freed. A chain that cannot be split is left as it was.
void splitchainatpoint(zcoord_tag point, zitem** chain);
// The chain turned to start at the item; an item that is not in the chain
// leaves it as it was.
void makefirstitem(zitem* item, zitem** chain);
// A point for the chain: the middle of its first item's extent when it is
// not connected, a point inside it when closed, else the point half way
// along. False with (0, 0) for an empty chain, false without output when
// out is none or no inside point was found.
bool chainrefpoint(const zitem* chain, zcoord_tag* out);

// The arc on the chord of less than a half turn; a negative radius turns it
// clockwise. A radius below half the chord is taken as half the chord (the
// half circle).
zlineitem* newchordarc(float sx, float sy, float ex, float ey, float radius);
// The half circle from p to q, counter-clockwise.
zlineitem* makesemicircle(zcoord_tag p, zcoord_tag q);
// A copy of the line item made into the half circle from p to q, in *out;
// when tail holds an item the copy is linked after it.
void semicirclecopy(zitem** tail, const zitem* item, zcoord_tag p, zcoord_tag q, zitem** out);
// Four straight lines p-q, q-r, r-s, s-p, counter-clockwise, into *out.
// None (with the code) when the loop's area cannot be had.
void makequad(zcoord_tag p, zcoord_tag q, zcoord_tag r, zcoord_tag s, zitem** out);
zitem* appendlineitem(int rulecode, zcoord_tag p, zcoord_tag q, zitem** list);
zitem* appendgeomitem(const zgeomline* g, int rulecode, zitem** list);

// Every line and Bezier item gets the rule type code and pointage (the flag
// byte cleared when asked); line items lose their bridges.
void setlisttype(zitem* list, int pointage, int rulecode, bool clearflag);
// The same for items whose code is not 99; every line item loses its bridges.
void setlisttypekeep99(zitem* list, int pointage, int rulecode, bool clearflag);
void setlisttypeall(zitem* list, int pointage, int rulecode);
// Code, pointage and a cleared flag; straight lines get the document's
// automatic bridges when it bridges automatically, else lose theirs; with
// single set and nothing bridged, the longest item gets one bridge. A
// bridging service that fails leaves the list as it was.
void setlisttypebridged(zdoc_tag* doc, zitem* list, int pointage, int rulecode, bool single);
void setlistattrs(zitem* list, int pointage, int rulecode, int flag);
void setlistflag(zitem* list, int flag);
void clearlistbridges(zitem* list);
// Automatic bridges (or none) for every line item from the document's
// settings; without a document every line item loses its bridges.
void resetlistbridges(zdoc_tag* doc, zitem* list);
int itemruletype(const zitem* item);
int itempointage(const zitem* item);
float rulewidth(int pointage);
void textanchorpoint(const ztextitem* text, bool compact, zcoord_tag* out);
// "S<2-9>A<1-9>C...": the first digit plus 1 with the second in *second;
// 0 and 0 for any other name.
int parselayercode(const char* name, int* second);
// The kind of a variable from its packed name: 1 for a name ending in the
// 37th character, 2 for the 38th, else 0.
int varkindofcode(int32_t packed);
