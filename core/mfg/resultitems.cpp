#include "core/mfg/resultitems.h"

#include <cstdlib>

#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

zstripcom* gpool = nullptr;

}  // namespace

zstripcom* newstripcom() {
  zstripcom* r = gpool;
  if (r != nullptr) {
    gpool = r->next;
  } else {
    r = static_cast<zstripcom*>(std::malloc(sizeof(zstripcom)));
    if (r == nullptr) return nullptr;
  }
  r->blocks = nullptr;
  r->items = nullptr;
  r->next = nullptr;
  return r;
}

void freestripcoms(zstripcom** list) {
  if (list == nullptr) return;
  zstripcom* r = *list;
  while (r != nullptr) {
    zstripcom* next = r->next;
    void* b = r->blocks;
    while (b != nullptr) {
      void* after = *static_cast<void**>(b);
      std::free(b);
      b = after;
    }
    idelitemlist_impl(&r->items);
    r->blocks = nullptr;
    r->next = gpool;
    gpool = r;
    r = next;
  }
  *list = nullptr;
}

int pooledstripcoms() {
  int n = 0;
  for (zstripcom* r = gpool; r != nullptr; r = r->next) ++n;
  return n;
}

void freestripcompool() {
  while (gpool != nullptr) {
    zstripcom* next = gpool->next;
    std::free(gpool);
    gpool = next;
  }
}

int puttempdim(zdoc_tag* doc, zitem* dimension) {
  if (dimension == nullptr) return 0;
  if (doc == nullptr || doc->rootsection == nullptr) {
    ideleteitem_impl(&dimension);
    return 0;
  }
  zitemtree* section = findsection(doc, doc->rootsection, "TEMPDIMS");
  clearmsg();
  int number = 100;
  if (section == nullptr) {
    undosaverangein(nullptr, doc, doc->rootsection, 29300, 29300);
    zitemtree* made = newnamedtreenode("TEMPDIMS");
    made->firstnum = made->lastnum = 29300;
    made->header->classcode = 99;
    ijointree_impl(made, doc->rootsection);
    finditembynum(doc->rootsection, 29300, &section);
    if (section == nullptr) section = made;
  } else {
    int last = 0;
    foreachsectionentry(section, [&](zitemtree* n) { last = n->firstnum > last ? n->firstnum : last; });
    number = last < 100 ? 100 : last + 10;
    if (number > 29990) {
      ideleteitem_impl(&dimension);
      setmsg("UILSPA");
      return 0;
    }
    undosaverangein(nullptr, doc, section, number, number);
  }
  dimension->next = nullptr;
  static_cast<zitemhdr*>(dimension)->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, dimension, section, nullptr);
  if (number == 100) {
    undorecordrangein(nullptr, doc, doc->rootsection, 29300, 29300);
  } else {
    undorecordrangein(nullptr, doc, section, number, number);
  }
  // The view shows the layer from now on; drawing it clears the flag again
  // once the layer is gone.
  if (zview_tag* view = getcurview()) view->plot.tempdims = 1;
  return number;
}

void iFreeImpAttrs_impl(zimpattrlist* list) {
  if (list != nullptr) freeimpattrs(list);
}
