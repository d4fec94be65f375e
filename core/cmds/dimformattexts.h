// Pieces of the command texts of dimensions: the text of a number-format
// code, the FORMAT options of a dimension's units, and the reference of a
// dimension end point to the geometry it sits on.
#pragma once

#include "core/geom/geomtypes.h"

struct zseldata;
struct zdimprops;

constexpr int kDimRefTextSize = 256;

// The command text of a number-format code: the digit count, "." when the
// dot flag is set, then "/" for F, "//" for Q, a backquote for S. out holds
// at least 16 bytes.
void formatcodetext(char letter, int digits, bool dot, char* out);
// The FORMAT options of a dimension for a units code (0 is taken as 1, or
// 2 when alternate, the metric form, is set): " FORMAT %s",
// " FORMAT2 %s FORMAT %s" or " FORMAT %s FORMAT2 %s" of the decimal code
// and the main code. out holds
// at least 64 bytes; empty for a negative units code.
void dimformattext(int unittype, bool alternate, const zdimprops& settings, char* out);
// The reference of the end point p of a dimension of that kind whose other
// defining point is q, searched with the filter and the text size: 0 none,
// 1 an item reference, 2 "START%s", "END%s" or "CORNER%s" of an item, and
// for an angle 3 / 4 when that side runs horizontal / vertical. out holds
// kDimRefTextSize bytes.
int dimpointref(const zseldata* filter, int kind, zcoord_tag p, zcoord_tag q, float size, char* out);
// The dimensions (distance, radius, diameter) among the top-level items
// 100..10100 of the document and below them whose shown text has numbers
// but none within the tolerance of the dimension's value; those below a
// top-level section of class 11 or 13 are passed over. Each is added to the
// list and the number of its top-level item to the record's item-number
// block; the count found.
struct zselitemref;
struct zdoc_tag;
int icheckRoundedDims_impl(zdoc_tag* doc, zseldata* record, zselitemref** list);
