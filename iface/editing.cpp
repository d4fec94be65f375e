#include "iface/editing.h"

#include "core/model/pastebuffer.h"
#include "core/model/selitems.h"
#include "korvid/context.h"

namespace {
struct zdocviewbracket {
  zdocviewbracket(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~zdocviewbracket() { isetcurrdocview(nullptr, nullptr); }
  zdocviewbracket(const zdocviewbracket&) = delete;
  zdocviewbracket& operator=(const zdocviewbracket&) = delete;
};
}  // namespace

int icopyselitemlst(zselitemref** out, const zselitemref* list, int count, int skip) {
  return icopyselitemlst_impl(out, list, count, skip);
}

zselitemref** idelselitemlst(zselitemref** list) { return idelselitemlst_impl(list); }

int iDeleteZeroLength(zdoc_tag* doc, int flag) { return doc != nullptr ? iDeleteZeroLength_impl(doc, flag) : 0; }

int igetlastpasteitem(zdoc_tag* doc, zview_tag* view) {
  zdocviewbracket b(doc, view);
  return igetlastpasteitem_impl(doc);
}
