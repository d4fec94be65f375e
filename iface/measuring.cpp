#include "iface/measuring.h"

#include "core/cmds/measure.h"
#include "iface/frame.h"

int igettrans(const zcoord_tag* from, const zcoord_tag* to, int n, float scale, ztransform_tag* out,
              float* error) {
  // A plain call: a refused point set leaves its code in the work record for
  // the caller's next message fetch.
  return frforward([&] { return igettrans_impl(from, to, n, scale, out, error); });
}

float icalclinelength(zdoc_tag* doc, zview_tag* view, const char* typeset) {
  return frbracket(doc, view, [&] { return icalclinelength_impl(typeset); });
}

float icalcmfglength(zdoc_tag* doc, zview_tag* view, const char* sections, const char* typeset, int options) {
  return frbracket(doc, view, [&] { return icalcmfglength_impl(sections, typeset, options); });
}

float icalcsellength(zdoc_tag* doc, const zselection* selection) {
  return frbracket(doc, nullptr, [&] { return icalcsellength_impl(selection); });
}

int icalcextent(zdoc_tag* doc, zview_tag* view, const char* typeset, zsize_tag* extent) {
  return frbracket(doc, view, [&] { return icalcextent_impl(typeset, extent) ? 1 : 0; });
}
