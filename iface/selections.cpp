#include "iface/selections.h"

#include "core/model/doc.h"
#include "core/model/rangesel.h"
#include "core/model/sectioncopy.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

struct zdocviewbracket {
  zdocviewbracket(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~zdocviewbracket() { isetcurrdocview(nullptr, nullptr); }
  zdocviewbracket(const zdocviewbracket&) = delete;
  zdocviewbracket& operator=(const zdocviewbracket&) = delete;
};

}  // namespace

void igraftsection(zitemtree* source, zitemtree* target) { graftsection(source, target); }

int ioneselrangeok(const char* text) { return ioneselrangeok_impl(text, 1) ? 1 : 0; }

void isetuprangesel(zdoc_tag* doc, zview_tag* view, int kind, const char* text, zselblock** blocks) {
  zdocviewbracket b(doc, view);
  isetuprangesel_impl(kind, text, blocks);
}

int iisallruleselected(zdoc_tag* doc, zview_tag* view, int code, const zselitemref* entries) {
  if (doc == nullptr) return 0;
  zdocviewbracket b(doc, view);
  return iisallruleselected_impl(&doc->workenv, code, entries) ? 1 : 0;
}

void ifixplotitemnums(zdoc_tag* doc, zview_tag* view, const int16_t* itemnumbers) {
  if (view == nullptr) return;
  zdocviewbracket b(doc, view);
  ifixplotitemnums_impl(doc, itemnumbers, &view->viewfilter);
}
