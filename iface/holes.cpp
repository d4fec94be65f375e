#include "iface/holes.h"

#include "core/mfg/holelines.h"
#include "iface/frame.h"

int FormHolesFromViewLinesOfType(zdoc_tag* doc, zview_tag* view, const char* types, zholesec** holes, int* count) {
  return frinline([&] {
    if (count != nullptr) *count = 0;
    return formholesfromlines(doc, view, types, holes);
  });
}

bool IsLineInsideTheHoles(zholesec* holes, zitem* item) {
  return frinline([&] { return lineinsideholes(holes, item); });
}
