// Dimension layout: where the dimension line, the arrowheads, the extension
// lines and the text of a dimension go, given its defining points, value and
// text. Nothing is drawn: the item's points, text position and drawn lengths
// (ext1, ext2) are rewritten. Failures are message codes.
//
// Modes: 0 re-layout of an edited dimension, 1 a dimension command, 2 a
// refresh without a parsed command, 3 after a transform, 4 a preview.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zdimitem;

// What the keywords of a dimension command ask of the layout.
struct zdimlayoutflags {
  bool extend = false;      // the anchor moves the dimension line (EXTend)
  bool posgiven = false;    // the text position was given (POSition)
  bool reverse = false;     // outside text at the other end (REVerse)
  bool postype = false;     // POSTYPE was given
  bool at = false;          // radius and diameter: the anchor came from an angle (AT)
  bool extgap = false;      // EXTGAP was given
  float extlen = 0.0f;      // extension length (EXTLEN, else the document's)
};

// The flags of the parsed command for a layout in the mode; none are read in
// mode 2 (and for distance dimensions while printing). "UILSIZ" for an
// EXTLEN beyond 1,000,000.
void readdimlayoutflags(zdoc_tag* doc, const zdimitem* dim, int mode, zdimlayoutflags* flags);
// The document's default extension length.
float defaultdimextlen(const zdoc_tag* doc);

// Layout by kind, reading the keyword flags. free: the text goes to its
// default place; a, b, c as for applydimsettings.
void placedistdim(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free, bool a, bool b,
                  bool c);
void placeangledim(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free, bool b, bool c);
void placeradiusdim(zdoc_tag* doc, zcoord_tag anchor, int mode, zdimitem* dim);
// The same with the flags given.
void placedistdimcore(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free,
                      const zdimlayoutflags& flags, bool a, bool b, bool c);
void placeangledimcore(zdoc_tag* doc, zcoord_tag anchor, zdimitem* dim, int mode, bool free,
                       const zdimlayoutflags& flags, bool b, bool c);
void placeradiusdimcore(zdoc_tag* doc, zcoord_tag anchor, int mode, zdimitem* dim, bool anchorflag,
                        bool posgiven);
// Kinds 5 and 6 laid out again in mode 0 without keywords; others untouched.
void relayoutdim(zdoc_tag* doc, zdimitem* dim);

// An angular dimension from two leg lines through P1 and P2 with the given
// normals: "UIDZER" for parallel legs.
void angledimfromlines(zcoord_tag normal1, zcoord_tag normal2, float size, bool radiustop2, bool shortlegs,
                       bool acute, zdimitem* dim);
// From two picked segments, or one and a horizontal (reference 0) or
// vertical (1) reference when reference is not negative; false for a
// segment shorter than 0.1.
bool angledimfrompoints(zcoord_tag a1, zcoord_tag a2, float size, zcoord_tag b1, zcoord_tag b2, int reference,
                        zdimitem* dim);
// Turns a distance dimension to measure along the direction of the angle.
void aligndistdim(zdimitem* dim, bool keeptext, float angle);
// Puts the ends of an angular dimension on its arc about the vertex and
// keeps the leg points clear; the angles of the two legs.
void setarcends(zdimitem* dim, zcoord_tag vertex, float radius, zcoord_tag u1, zcoord_tag u2, float* a1,
                float* a2);
// The leader and arrow of a radius (or diameter) dimension whose text lies
// inside the circle: the text goes onto the radial line through the circle
// point P2 (direction r from the centre, radius o), the arrow end P1 and
// both legs follow from it.
void setinsideradius(zdimitem* dim, zcoord_tag r, float o);
// Sets (d 2) or shortens (d 1) extension line 1 (P1-P3) or 2 (P2-P4).
void limitextension(zdimitem* dim, int which, int d, float length);
