// The commands that finish a carton's printed artwork: the bleed outline,
// the varnish areas of chosen panels, and sending an artwork item to the
// bottom of the artwork stack.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zseldata;

// Points a BLEED or VARNISH command takes at most.
constexpr int kMaxArtPoints = 100;

// The rule of varnish items: 213 when the working layer's class is 18,
// else 85.
int varnishrulecode(zdoc_tag* doc);
// The distance by which the varnish regions are shrunk and grown back so
// that slivers drop out: 0.4 times the larger of |d1| and d2, plus 0.0254.
float varnishshrink(float d1, float d2);
// The varnish items of the panels around the points (rule set, bridges by
// the document's rules): 1 with items, 2 when the design has no outline, 0
// otherwise (the code of a failed loop search stays).
int makevarnish(zdoc_tag* doc, const std::vector<zcoord_tag>& points, const zseldata* filter, float d1, float d2,
                zitem** result);
// Varnish items for the points of the text with the view's filter, handed
// back, not added; the message code is cleared.
int imakevarnish_impl(zdoc_tag* doc, zview_tag* view, float d1, float d2, const char* pointtext, zitem** result);
