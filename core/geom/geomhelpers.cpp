// Small services beside the geometry primitives.
#include "core/geom/itemends.h"
#include "core/model/doc.h"
#include "korvid/context.h"

// Unit codes 1 and 3 are inches, 2 and 4 millimetres, 5 to 8 the same four
// again; 0 is the document's dimension unit.
void scaledimvalue(zdimitem* dim, float factor) {
  int c = dim->vals[1];
  float divisor;
  if (c != 0) {
    if (c > 4) c -= 4;
    divisor = c == 1 || c == 3 ? 25.4f : 1.0f;
  } else {
    const zdoc_tag* doc = getcurdoc();
    divisor = doc != nullptr ? doc->unitscale : 25.4f;
  }
  dim->value = dim->value * factor / divisor;
}
