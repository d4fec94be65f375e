// Automatic dimensioning of a design outline: its line and arc items are fed
// one at a time in outline order and reduced to features (coordinates with
// the edges lying on them, slanted lines, classed arcs); then radius, angle
// and distance dimensions are placed where they collide with nothing, and
// returned as a list of dimension items. Also the fitting of a dimension's
// extension lines to the design geometry.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

struct zdoc_tag;
struct zfont;

struct zdimpos {
  float pos;          // along the other axis
  uint8_t covered;    // the stretch to the next position lies on an edge
  zdimpos* next;
};

struct zdimaxis {
  float value;        // the coordinate
  zdimpos* positions;
  float weight;       // covered length (working copies only)
  zdimaxis* next;
};

struct zdimslant {
  int16_t cls;        // 0 steep (angle from the vertical), 1 flat, 2 odd angle
  float sx, sy, ex, ey;
  float angle;        // degrees
  float xmin, xmax, ymin, ymax;
  zdimslant* next;
};

struct zdimarc {
  int16_t cls;        // 0 to 5
  float cx, cy;
  float radius;
  float start;        // [0, 2 pi)
  float sweep;
  zsize_tag extent;
  zdimarc* next;
};

struct zdimmember {
  zdimitem dim;
  zsize_tag box;
  zdimmember* next;
};

struct zdimgroup {
  zsize_tag box;
  zdimmember* first;
  int16_t count;
  zdimgroup* next;
};

struct zautodim {
  zdimaxis* ylist;
  zdimaxis* xlist;
  zdimslant* slants;
  zdimarc* arcs;
  zdimgroup* groups;
  int16_t depth;
  zgeomline older, prev, cur;
  uint8_t prevsmooth, cursmooth;
  uint8_t olderendex, olderstartex, prevstartex, curstartex;
  uint8_t slots;      // how many of older and previous hold an item (0..2)
  int16_t count;
  float step;         // 2.2 text heights
  uint8_t windowflag;
  zsize_tag window;
  uint8_t pointflag;
  zcoord_tag point;
  float textheight;
  float textangle;    // radians
  float text3;
  int16_t fontnum;
  char formatletter;
  int16_t decimals;
  int16_t headtype;   // the two style values copied into every dimension
  float strokewidth;
  int16_t hcount, vcount, largearcs;
  uint8_t curved;
  uint8_t done;
  // The font the dimension texts are measured with; none: the document's
  // font of the font number, or, with unitwidths set, one unit of the text
  // height per character.
  zfont* font;
  uint8_t unitwidths;
};

zautodim* clearautodim(zautodim* ad);
// The position for the dimension lines given by the automatic dimensioning
// command and the clip window of the output in progress.
struct zautodimcontext {
  uint8_t pointflag;
  zcoord_tag point;
  uint8_t windowflag;
  zsize_tag window;
  // The font and slant a dimensioning line gave, for the records made while
  // it runs; the document's dimension settings hold neither.
  uint8_t fontgiven;
  int16_t fontnum;
  uint8_t slantgiven;
  float slant;
};
extern zautodimcontext gautodimcontext;
// A record for an output target: cleared, its text settings from the
// document's dimension settings, the point and window from the context.
// The dimensioning command (command set) takes the document's dimension
// font and style values whether or not the desktop runs.
void initautodimtarget(zdoc_tag* doc, zautodim* ad, bool command = false);
// A point feature (value on the axis, position along the other one), unless
// the record's window leaves the value out.
void adddimfeature(zautodim* ad, bool xaxis, float value, float pos);
// One item of the outline: section starts and ends nest, lines and arcs
// become features; the outermost section end sets the done flag.
void autodimitem(zdoc_tag* doc, zautodim* ad, const zitem* item);
// The dimensions placed for a finished record, as a new list.
zitem* autodimresults(zdoc_tag* doc, zautodim* ad);
// Frees the record's lists (not the record).
void freeautodim(zautodim* ad);
// The roundness of a length: 25, 20, 15, 8, 6 for metric documents (unit
// scale up to 10) by the whole tens, fives, units, halves and quarters;
// for inch documents 4 per halving of whole 64ths; 1 or 0 otherwise.
int roundnessscore(float length, float unitscale);

// Extension lines: points 3 and 4 of the dimension fitted against the
// geometry of the document's working section. Returns the smaller result
// when the two agree within a tenth of the text height, else -1e-6.
float fitextlines(zdoc_tag* doc, zdimitem* dim, float gap, int directionmode);
float fitextline(zdoc_tag* doc, float textheight, int kind, float gap, int directionmode, zcoord_tag end,
                 zcoord_tag* origin);

// Placement helpers shared by the axis passes.
void applydimstyle(zdoc_tag* doc, zautodim* ad, zdimitem* dim);
void dimboxes(const zdimitem* dim, zsize_tag* linebox, zsize_tag* overall, const zsize_tag* textbox);
bool dimcollides(const zautodim* ad, const zdimitem* dim, const zsize_tag* textbox);
void addplaceddim(zautodim* ad, const zdimitem* dim);
void radiusdims(zdoc_tag* doc, zautodim* ad);
// vertexatstart: the slanted line's start is the vertex, else its end.
bool placeangledim(zdoc_tag* doc, zautodim* ad, const zdimslant* line, bool vertexatstart, zdimitem* dim);
void dimtextbox(const zdimitem* dim, zsize_tag* box);
// The length of the text box through its centre along a direction.
float textboxchord(zcoord_tag direction, const ztextcell* cell);
