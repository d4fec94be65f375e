#include "iface/docvars.h"

#include "core/lang/varstore.h"
#include "korvid/context.h"

namespace {

struct zbracket {
  zbracket(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~zbracket() { isetcurrdocview(nullptr, nullptr); }
  zbracket(const zbracket&) = delete;
  zbracket& operator=(const zbracket&) = delete;
};

}  // namespace

int igetirealvar(zdoc_tag* doc, const char* name, float* value) {
  zbracket b(doc, nullptr);
  return igetirealvar_impl(getcurdoc(), name, value);
}

int igetitextvar(zdoc_tag* doc, const char* name, char* text) {
  zbracket b(doc, nullptr);
  return igetitextvar_impl(getcurdoc(), name, text, kVarTextSize);
}

int isetirealvar(zdoc_tag* doc, const char* name, float value) {
  zbracket b(doc, nullptr);
  return isetirealvar_impl(getcurdoc(), name, value);
}

int isetitextvar(zdoc_tag* doc, const char* name, const char* text) {
  zbracket b(doc, nullptr);
  return isetitextvar_impl(getcurdoc(), name, text);
}

int icheckvarexists(zdoc_tag* doc, const char* name) {
  zbracket b(doc, nullptr);
  return icheckvarexists_impl(getcurdoc(), name);
}

void ideleteivar(zdoc_tag* doc, const char* name) {
  zbracket b(doc, nullptr);
  ideleteivar_impl(getcurdoc(), name);
}

void isavebridgingformula(zdoc_tag* doc, zview_tag* view, const zbridgeformula* rec) {
  zbracket b(doc, view);
  isavebridgingformula_impl(getcurdoc(), rec);
}

int irestorebridgingformula(zdoc_tag* doc, zview_tag* view, zbridgeformula* rec) {
  zbracket b(doc, view);
  return irestorebridgingformula_impl(getcurdoc(), rec);
}

int isetprintitems(zdoc_tag* doc, const zprintitem* first) {
  zbracket b(doc, nullptr);
  return isetprintitems_impl(getcurdoc(), first);
}

int igetnprintitems(zdoc_tag* doc) {
  zbracket b(doc, nullptr);
  return igetnprintitems_impl(getcurdoc());
}

int igetwsstdfileinfo(const char* file, int selector, zstdfileinfo* out) {
  return igetwsstdfileinfo_impl(file, selector, out);
}
