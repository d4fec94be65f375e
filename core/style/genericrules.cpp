/*
 * Rewrites special rule codes in place along a chain; a record found without a generic type leaves
 * its item's code as it was.
 */
#include "core/style/genericrules.h"

#include "core/model/item.h"
#include "core/style/ruletypes.h"

void specialrulestogeneric(zdoc_tag* doc, zitem* chain) {
  for (zitem* i = chain; i != nullptr; i = i->next) {
    zitemhdr* h = ashdr(i);
    if (!isspecialcode(h->typecode)) continue;
    const zruletype* r = doc != nullptr ? findruletype(doc, h->typecode) : nullptr;
    if (r == nullptr) h->typecode = 1;
    else if (r->gentype != kNoGenericType) h->typecode = r->gentype;
  }
}
