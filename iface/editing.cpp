/*
 * Forwards list, zero-length and paste-buffer requests to their _impl functions; the paste query
 * alone runs inside frbracket with the caller's pair, and the zero-length pass answers a null
 * document itself.
 */
#include "iface/editing.h"

#include "iface/frame.h"
#include "core/model/pastebuffer.h"
#include "core/model/selitems.h"

int icopyselitemlst(zselitemref** out, const zselitemref* list, int count, int skip) {
  return icopyselitemlst_impl(out, list, count, skip);
}

zselitemref** idelselitemlst(zselitemref** list) { return idelselitemlst_impl(list); }

int iDeleteZeroLength(zdoc_tag* doc, int flag) { return doc != nullptr ? iDeleteZeroLength_impl(doc, flag) : 0; }

int igetlastpasteitem(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] {
    return igetlastpasteitem_impl(doc);
  });
}
