#include "iface/documents.h"

#include "iface/frame.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

zdoc_tag* igetdocdata1(zdoc_tag* doc, const char* filename) {
  return igetdocdata1_impl(doc, filename);
}

zdoc_tag* inewtemporarydesign() { return inewtemporarydesign_impl(); }

void iclosetemporarydesign(zdoc_tag* doc) { iclosetemporarydesign_impl(doc); }

bool igetcurrstate(zdoc_tag* doc, zview_tag* view, bool design) {
  return frbracket(doc, view, [&] {
    return igetcurrstate_impl(doc, view, design);
  });
}

zview_tag* iinitview(zview_tag* view) {
  iinitview_impl(view);
  return view;
}

zview_tag* icopyview(const zview_tag* source, zview_tag* dest) {
  icopyview_impl(source, dest);
  return dest;
}

int icopyenviron(const zenviron* source, zenviron* result) {
  icopyenviron_impl(source, result);
  return 1;
}

zitemtree* ideletetree(zitemtree** slot) {
  ideletetree_impl(slot);
  return *slot;
}

void ijointree(zdoc_tag* doc, zview_tag* view, zitemtree* node, zitemtree* root) {
  return frbracket(doc, view, [&] {
    ijointree_impl(node, root);
  });
}
