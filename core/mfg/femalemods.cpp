// Modifier shapes gathered from the female board.
#include "core/mfg/femalemods.h"

#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Each section yields at most one list: its own modifier items are copied in section order into
// one chain, while a nested section recurses and gives an entry of its own, placed before its
// parent's. Included sections are not entered.
void gather(zitemtree* section, const zsize_tag* extent, std::vector<zitem*>* out) {
  zitem* own = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header != nullptr) {
      if (n->kind != TREE_INCLUDE) gather(n, extent, out);
      return;
    }
    const zitem* it = n->item;
    if (it == nullptr || it->type != ITEM_LINE || static_cast<const zlineitem*>(it)->typecode != kRuleBoardMod) return;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&own, c);
  });
  if (own == nullptr) return;
  zsize_tag e{};
  itemlistextent(own, &e);
  // Both tests apply to the section's chain as a whole, so failing either drops all its copies;
  // they are freed here because out never takes them.
  if (!issingleclosedchain(own) || (extent != nullptr && !extentsoverlap(&e, extent))) {
    idelitemlist_impl(&own);
    return;
  }
  out->push_back(own);
}

}  // namespace

std::vector<zitem*> femalemodifiershapes(zdoc_tag* doc, int mode, const zsize_tag* extent) {
  (void)mode;
  std::vector<zitem*> out;
  if (doc == nullptr || doc->rootsection == nullptr) return out;
  for (const char* path : {":FSTRIP:STRIPOUT:DIE:GEOM", ":FSTRIP:MOD", ":FSTRIP:STRIPOUT:DIE:MOD"}) {
    zitemtree* s = findsection(doc, doc->rootsection, path);
    if (s != nullptr) gather(s, extent, &out);
  }
  // A path that finds no section is simply skipped, so no message is left pending.
  clearmsg();
  return out;
}
