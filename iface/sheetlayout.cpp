#include "iface/sheetlayout.h"

#include "iface/frame.h"

void icalccopytimes(zdoc_tag* doc, zview_tag* view, const zselitemref* oneups, float dx, float dy, zcopytimes* rec) {
  frbracket(doc, view, [&] { icalccopytimes_impl(oneups, dx, dy, rec); });
}

zitem* idragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, int n) {
  return frbracket(doc, view, [&] { return idragcopytimes_impl(rec, n); });
}

int indragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, const float* point) {
  return frbracket(doc, view, [&] { return indragcopytimes_impl(rec, point); });
}
