/*
 * Thin exported wrappers that hand their arguments to the core selection routines. Those given a
 * document run the core call as a lambda inside frbracket, while grafting and the range check call
 * straight through. Results come back as plain ints, with bool answers turned into 1 or 0.
 */
#include "iface/selections.h"

#include "core/style/ltlabels.h"

#include "iface/frame.h"
#include "core/model/doc.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/model/work.h"
#include "core/model/rangesel.h"
#include "core/model/sectioncopy.h"
#include "core/model/view.h"

void igraftsection(zitemtree* source, zitemtree* target) { graftsection(source, target); }

int ioneselrangeok(const char* text) { return ioneselrangeok_impl(text, 1) ? 1 : 0; }

void isetuprangesel(zdoc_tag* doc, zview_tag* view, int kind, const char* text, zselblock** blocks) {
  return frbracket(doc, view, [&] {
    isetuprangesel_impl(kind, text, blocks);
  });
}

int iisallruleselected(zdoc_tag* doc, zview_tag* view, int code, const zselitemref* entries) {
  // The body takes the address of the document's work environment, so a null document is answered
  // before the bracket is entered.
  if (doc == nullptr) return 0;
  return frbracket(doc, view, [&] {
    return iisallruleselected_impl(&doc->workenv, code, entries) ? 1 : 0;
  });
}

void ifixplotitemnums(zdoc_tag* doc, zview_tag* view, const int16_t* itemnumbers) {
  // The filter to change lives inside the view, so without one there is nothing to do.
  if (view == nullptr) return;
  return frbracket(doc, view, [&] {
    ifixplotitemnums_impl(doc, itemnumbers, &view->viewfilter);
  });
}

int igetSecClassSelText(zdoc_tag* doc, zview_tag* view, zselection* selection, int klass, char* text) {
  return frbracket(doc, view, [&] { return igetSecClassSelText_impl(selection, klass, text); });
}
