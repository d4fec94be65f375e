// Conversion of output items by the output's graphics records: the first
// restyles texts and graphics, the second gives dimensions their units and
// arrow style.
//
// Both records come from the front end through untyped pointers, so each
// starts with the number of bytes its caller filled: a field past that size
// is never read and counts as not given.
#pragma once

#include <cstdint>

#include "core/style/dimsettings.h"

struct zdimitem;
struct zdoc_tag;
struct zenviron;

// One output style of the first record. The first entry whose kind and code
// match an item applies to it.
struct zoutgraphicsentry {
  int16_t kind;       // 1 texts, 2 graphics (lines, arcs, Beziers, arrows), 0 both
  int16_t code;       // rule type (graphics) or font number (texts) matched; -1 every
  int16_t newcode;    // the code the item takes; -1 keeps it
  float textsize;     // text height a text takes; 0 or less keeps it
};

// The first graphics record: output styles for texts and graphics.
struct zoutgraphics {
  uint32_t size;      // bytes filled, at least up to `convert`
  uint8_t convert;    // report windows are converted only with this set
  int32_t count;      // entries; none when 0 or less
  const zoutgraphicsentry* entries;
};

// The second graphics record: the dimension style of the output.
struct zoutdimstyle {
  uint32_t size;      // bytes filled, at least up to `format`
  zdimplotformat format;  // units, letters and digits the dimensions take
  int16_t headtype;   // arrowhead type; -1 keeps it
  int16_t headclass;  // arrowhead size class; -1 keeps it
};

// Whether report window content is to be converted: the first record given
// with its conversion flag set, or a second record given.
bool wantsgraphicsconversion(const void* first, const void* second);

// Whether the first record holds output styles.
bool graphicshasentries(const void* first);

// Gives a dimension (not an angle) the second record's units and arrow
// style; true when that changed it. Nothing without a usable record.
bool applyoutputdimstyle(zdoc_tag* doc, const void* second, zdimitem* dim);

// Converts the items of the environment's section and its sub-sections (not
// placed designs) by the two graphics records; nonzero when anything
// changed, 0 when neither record is given. Extents below the section are
// kept right.
int convertoutputgraphics(zenviron* env, const void* first, const void* second);
