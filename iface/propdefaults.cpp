#include "iface/propdefaults.h"

#include "iface/frame.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "korvid/newdesdoc.h"

namespace {

zpropdefaults* current() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? &doc->propdefaults : nullptr;
}

template <class T>
void getrecord(zdoc_tag* doc, zview_tag* view, T zpropdefaults::*member, T* out) {
  return frbracket(doc, view, [&] {
    if (zpropdefaults* d = current(); d != nullptr && out != nullptr) *out = d->*member;
  });
}

template <class T>
bool setrecord(zdoc_tag* doc, zview_tag* view, T zpropdefaults::*member, const T* in) {
  return frbracket(doc, view, [&] {
    zpropdefaults* d = current();
    if (d == nullptr || in == nullptr) return false;
    d->*member = *in;
    return true;
  });
}

}  // namespace

int inewdesdoc(zdoc_tag* doc) { return inewdesdoc_impl(doc); }

void igetgeompropdefaults(zdoc_tag* doc, zview_tag* view, zgeomprops* out) {
  getrecord(doc, view, &zpropdefaults::geom, out);
}
void isetgeompropdefaults(zdoc_tag* doc, zview_tag* view, const zgeomprops* in) {
  setrecord(doc, view, &zpropdefaults::geom, in);
}
void igethatchpropdefaults(zdoc_tag* doc, zview_tag* view, zhatchprops* out) {
  getrecord(doc, view, &zpropdefaults::hatch, out);
}
void isethatchpropdefaults(zdoc_tag* doc, zview_tag* view, const zhatchprops* in) {
  setrecord(doc, view, &zpropdefaults::hatch, in);
}
void igetdimpropdefaults(zdoc_tag* doc, zview_tag* view, zdimprops* out) {
  getrecord(doc, view, &zpropdefaults::dim, out);
}
int isetdimpropdefaults(zdoc_tag* doc, zview_tag* view, const zdimprops* in) {
  if (!setrecord(doc, view, &zpropdefaults::dim, in)) return 0;
  return frbracket(doc, view, [&] {
    return loaddefaultfont(getcurdoc(), in->fontname, in->fontfile) ? 1 : 0;
  });
}
void igettextpropdefaults(zdoc_tag* doc, zview_tag* view, ztextprops* out) {
  getrecord(doc, view, &zpropdefaults::text, out);
}
int isettextpropdefaults(zdoc_tag* doc, zview_tag* view, const ztextprops* in) {
  if (!setrecord(doc, view, &zpropdefaults::text, in)) return 0;
  return frbracket(doc, view, [&] {
    return loaddefaultfont(getcurdoc(), in->fontname, in->fontfile) ? 1 : 0;
  });
}
void igetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, zarrowprops* out) {
  getrecord(doc, view, &zpropdefaults::arrow, out);
}
void isetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, const zarrowprops* in) {
  setrecord(doc, view, &zpropdefaults::arrow, in);
}
void igetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, zdetailprops* out) {
  getrecord(doc, view, &zpropdefaults::detail, out);
}
void isetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, const zdetailprops* in) {
  setrecord(doc, view, &zpropdefaults::detail, in);
}
void igetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, zgraphicsprops* out) {
  getrecord(doc, view, &zpropdefaults::graphics, out);
}
void isetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, const zgraphicsprops* in) {
  setrecord(doc, view, &zpropdefaults::graphics, in);
}
