#include "core/model/sectionreplace.h"

#include <cstdio>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

// The include node is kept (its number, name and placement stay); only the
// design it places changes, so a design no other include uses any more is
// let go as a plain removal of the include would.
void attachinclude(zdoc_tag* doc, zitemtree* node, const char* filename, zitem* item) {
  if (node == nullptr || node->header == nullptr || node->header->placement == nullptr || filename == nullptr) {
    setmsg("UFAINC");
    return;
  }
  zdoc_tag* placed = igetdocdata1_impl(doc, filename);
  if (placed == nullptr || placed->rootsection == nullptr) {
    setmsg("UFANEX");
    return;
  }
  zplacement* p = node->header->placement;
  zdoc_tag* old = p->document;
  if (old != placed) {
    ++placed->usecount;
    p->document = placed;
    if (old != nullptr) {
      --old->usecount;
      if (old->usecount <= 0 && old->dockind == 2) deletedoc(old);
    }
  }
  includeextent(placed, node, p);
  if (item != nullptr && item->type == ITEM_SECTION) {
    zsectionitem* s = assection(item);
    std::snprintf(s->u.filename, sizeof s->u.filename, "%s", filename);
    s->extent = node->extent;
  }
}
