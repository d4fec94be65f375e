/*
 * Hands the redraw-hint calls to the core. Most go straight through, while deleting the temporary
 * dimensions is bracketed with the document and view because it works on both.
 */
#include "iface/plothints.h"

#include "iface/frame.h"
#include "core/model/plothints.h"
#include "core/model/view.h"

zplothints* iinitplothints(zplothints* hints) { return iinitplothints_impl(hints); }

int iclearplothints(zplothints* hints) { return iclearplothints_impl(hints); }

zboxnode* iaddplothintsextent(zplothints* hints, const zsize_tag* extent) {
  return iaddplothintsextent_impl(hints, extent);
}

int isteplayouthints(zdoc_tag* doc, zplothints* hints, zplothints* out) { return steplayouthints(doc, hints, out); }

int iSetCaliperChanged(zdoc_tag* doc, zplothints* hints, float caliper) {
  return iSetCaliperChanged_impl(doc, hints, caliper);
}

void ideletetempdims(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  // The view's count is reset only after the bracket returns, so the deletion runs before that
  // reset. A null view is allowed and skips it.
  frbracket(doc, view, [&] {
    ideletetempdims_impl(doc, view, hints);
  });
  // With the dimensions gone the view no longer shows any.
  if (view != nullptr) view->plot.tempdims = 0;
}
