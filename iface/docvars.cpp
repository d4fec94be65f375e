#include "iface/docvars.h"

#include "iface/frame.h"

#include "core/lang/varstore.h"
#include "korvid/context.h"

int igetirealvar(zdoc_tag* doc, const char* name, float* value) {
  return frbracket(doc, nullptr, [&] { return igetirealvar_impl(getcurdoc(), name, value); });
}

int igetitextvar(zdoc_tag* doc, const char* name, char* text) {
  return frbracket(doc, nullptr, [&] { return igetitextvar_impl(getcurdoc(), name, text, kVarTextSize); });
}

int isetirealvar(zdoc_tag* doc, const char* name, float value) {
  return frbracket(doc, nullptr, [&] { return isetirealvar_impl(getcurdoc(), name, value); });
}

int isetitextvar(zdoc_tag* doc, const char* name, const char* text) {
  return frbracket(doc, nullptr, [&] { return isetitextvar_impl(getcurdoc(), name, text); });
}

int icheckvarexists(zdoc_tag* doc, const char* name) {
  return frbracket(doc, nullptr, [&] { return icheckvarexists_impl(getcurdoc(), name); });
}

void ideleteivar(zdoc_tag* doc, const char* name) {
  frbracket(doc, nullptr, [&] { ideleteivar_impl(getcurdoc(), name); });
}

void isavebridgingformula(zdoc_tag* doc, zview_tag* view, const zbridgeformula* rec) {
  frbracket(doc, view, [&] { isavebridgingformula_impl(getcurdoc(), rec); });
}

int irestorebridgingformula(zdoc_tag* doc, zview_tag* view, zbridgeformula* rec) {
  return frbracket(doc, view, [&] { return irestorebridgingformula_impl(getcurdoc(), rec); });
}

int isetprintitems(zdoc_tag* doc, const zprintitem* first) {
  return frbracket(doc, nullptr, [&] { return isetprintitems_impl(getcurdoc(), first); });
}

int igetnprintitems(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return igetnprintitems_impl(getcurdoc()); });
}

int igetwsstdfileinfo(const char* file, int selector, zstdfileinfo* out) {
  return igetwsstdfileinfo_impl(file, selector, out);
}
