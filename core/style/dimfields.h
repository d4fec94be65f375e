// Named access to the fields of a dimension item (core/model/item.h keeps
// the record in its stored layout) and the lengths derived from its text
// size and arrowhead class.
//
//   typecode  font number; also the rule type of its exploded lines (at most
//             40, else 20); 99 marks an item the arrangement deletes
//   vals[0]   second number format (alternate units)
//   vals[1]   units: 0 the document's, odd inches, even millimetres, 5..8 as 1..4
//   vals[2]   position type: 0, 1 text with the dimension line, 2 text only
//   vals[3]   rounding denominator of inch values, 0 none
//   vals[4]   radius and diameter suffix choice
//   drawval   stroke width of the dimension lines
//   vals2[0]  arrowhead type
//   vals2[1]  arrowhead size class
//   flags     end marks: 1 no head at P2, 2 none at P1, 4 dot at P2, 8 dot at P1
//   pts.a..h  P1..P4; pts.e1, e2 the signed drawn lengths at P1 and P2
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/lang/dimtext.h"
#include "core/model/item.h"

inline int16_t& dimformat2(zdimitem* d) { return d->vals[0]; }
inline int16_t& dimunits(zdimitem* d) { return d->vals[1]; }
inline int16_t& dimpostype(zdimitem* d) { return d->vals[2]; }
inline int16_t& dimrounding(zdimitem* d) { return d->vals[3]; }
inline int16_t& dimrdsuffix(zdimitem* d) { return d->vals[4]; }
inline int16_t& dimheadtype(zdimitem* d) { return d->vals2[0]; }
inline int16_t& dimheadclass(zdimitem* d) { return d->vals2[1]; }
inline float& dimswidth(zdimitem* d) { return d->drawval; }
inline int dimpostype(const zdimitem* d) { return d->vals[2]; }
inline int dimheadtype(const zdimitem* d) { return d->vals2[0]; }
inline int dimheadclass(const zdimitem* d) { return d->vals2[1]; }
inline int dimformat2(const zdimitem* d) { return d->vals[0]; }
inline int dimunits(const zdimitem* d) { return d->vals[1]; }
inline int dimrounding(const zdimitem* d) { return d->vals[3]; }
inline int dimrdsuffix(const zdimitem* d) { return d->vals[4]; }

constexpr uint16_t kMarkNoHeadP2 = 1;
constexpr uint16_t kMarkNoHeadP1 = 2;
constexpr uint16_t kMarkDotP2 = 4;
constexpr uint16_t kMarkDotP1 = 8;
// Font number written on dimensions the arrangement is to delete.
constexpr int16_t kDimDeleteMark = 99;

// Arrowhead length: the text size times the factor of the head size class.
inline float dimheadlen(const zdimitem* d) { return widthfactor(d->cell.size, dimheadclass(d)); }
// Arrow room and arrow plus clearance.
inline float dimarrowroom(const zdimitem* d) { return 1.6f * dimheadlen(d); }
inline float dimclearance(const zdimitem* d) { return 2.2f * dimheadlen(d); }
inline zcoord_tag dimtextpos(const zdimitem* d) { return zcoord_tag{d->cell.anchorx, d->cell.anchory}; }
inline void setdimtextpos(zdimitem* d, zcoord_tag p) {
  d->cell.anchorx = p.x;
  d->cell.anchory = p.y;
}
// Rule type of a dimension's exploded lines.
inline int16_t dimruletype(const zdimitem* d) { return d->typecode <= 40 ? d->typecode : int16_t{20}; }
