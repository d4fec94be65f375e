#include "iface/records.h"

#include "core/lang/recordcopy.h"
#include "core/lang/stdvars.h"

int icopyirecvar(zdoc_tag* doc, const char* from, const char* to) { return copyrecvar(doc, from, to); }

int icopyirecvar2doc(zdoc_tag* sourcedoc, zdoc_tag* destdoc, const char* from, const char* to) {
  return icopyirecvar2doc_impl(sourcedoc, destdoc, from, to);
}

int icopyiwsrecvar(zdoc_tag* doc, const char* file, const char* from, const char* to) {
  return icopyiwsrecvar_impl(doc, file, from, to);
}

void iconvvqvars(zdoc_tag* doc, float factor) { iconvvqvars_impl(doc, factor); }

int igetvqvartype2(zdoc_tag* doc, const char* name) { return igetvqvartype2_impl(doc, name); }
