// Typed drawing: a command line that begins with a geometry keyword draws a
// straight line, an arc or circle, or a line joined to a tangent arc in the
// working section of the current view.
//
// The start and the end of what is drawn are read into end descriptors: a
// point (known in x, y or both) or a circle that the geometry must leave or
// reach tangentially. The writers turn the computed geometry into line and
// arc items with the rule attributes and bridges the command asks for.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;
struct zlineitem;

struct zenddesc {
  float x, y;
  int32_t known;      // 0 nothing, 1 x only, 2 y only, 3 the point
  uint8_t circle;     // a tangent circle instead of a point
  int16_t dir;        // +1 counterclockwise, -1 clockwise
  float radius;
  float cx, cy;
  int16_t item;       // the item the circle came from, 0 for values
  zenviron env;       // the section of that item
};

// ---- the handler of the implied drawing verb
void typeddraw();
// The three kinds of typed geometry (each leaves its message code).
void drawtypedline();
void drawtypedarc();
// True when the pair cannot be built from its radius and the arc command is
// to run on the same keywords instead.
bool drawlinearcpair();

// ---- reading
float typedunitscale();
// A length of keyword k (its first value, or value index v) times the unit
// scale; "UILSIZ" beyond 1,000,000 with the keyword shown.
void readkeylength(int k, float* out);
void readvaluelength(int k, int v, float* out);
void readstartdesc(zenddesc* start);
void readenddesc(int* count, const zenddesc* start, zenddesc* end);
void readvaluecircle(int k, zenddesc* d);
void readitemcircle(int k, zenddesc* d);
void readangle(int k, zenddesc* d, bool* given, float* angle);
void readradius(bool* given, float* radius, int* sign, int* count);
void descgeom(const zenddesc* d, zcoord_tag* centre, float* radius, int* dir);
void tangentpoints(zenddesc* s, zenddesc* e);
// Items of the numbering room the command needs ("UILSPA" when none).
void checknumberroom(int count);
// True while the statement runs inside a TRY block.
bool intryblock();
// True while approximate solutions are accepted (RELAX, or inside TRY).
bool relaxedmode();

// ---- writing
void drawdesccircle(zenddesc* d, bool atstart);
void filllinerecord(zlineitem* rec, zcoord_tag s, zcoord_tag e);
void makelineitem(const zenddesc* s, const zenddesc* e);
void fillarcrecord(zlineitem* rec, zcoord_tag s, zcoord_tag e, zcoord_tag c, float radius, float dir, bool full);
void makearcitem(zcoord_tag s, zcoord_tag e, float radius, zcoord_tag c, float dir, bool full, bool bridges);
// Adds a filled record as a new item at the current number (moving the
// current point and direction), records it in the open undo step and, when
// asked, gives it its bridges. The item placed, or null.
zitem* addtypeditem(zlineitem* rec, bool bridges);

// ---- rule attributes and bridges of new lines
// Rule type and pointage from the defaults pair (rule type, pointage), then
// TYPe, SUBTYPE and POIntage of the command.
void readruleattrs(const int16_t* defaults, zlineitem* rec);
// The bridges of a finished line or arc item from BRIdge and WIDth, else
// from the document's automatic bridging.
void readbridgekeys(zdoc_tag* doc, zitem* item);
