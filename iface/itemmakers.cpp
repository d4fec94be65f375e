#include "iface/itemmakers.h"

#include <cstdio>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/style/plotstyles.h"
#include "iface/docvars.h"
#include "iface/frame.h"

void imaketwolines(zcoord_tag a, zcoord_tag b, zcoord_tag c, zitem** out) {
  frinline([&] {
    if (out == nullptr) return;
    zlineitem* first = newplainline(&a, &b);
    zlineitem* second = newplainline(&b, &c);
    first->next = second;
    second->next = nullptr;
    *out = first;
  });
}

int igetBezierInflectC(const zitem* bezier, zcoord_tag* out) {
  return frforward([&] {
    if (bezier == nullptr || out == nullptr || bezier->type != ITEM_BEZIER) return 0;
    return igetBezierInflectC_impl(asbezier(bezier)->p, out);
  });
}

int32_t igettextcolor(zview_tag* view) {
  return frinline([&] { return view != nullptr ? igettextcolor_impl(view) : 0; });
}

zdoc_tag* iLAYGetEmbDocData(zdoc_tag* layout, int n) {
  return frinline([&]() -> zdoc_tag* {
    if (layout == nullptr) return nullptr;
    char var[40];
    std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", n);
    std::vector<char> name(kVarTextSize + 1);
    if (igetitextvar(layout, var, name.data()) == 0 || name[0] == '\0') return nullptr;
    return igetdocdata1_impl(layout, name.data());
  });
}
