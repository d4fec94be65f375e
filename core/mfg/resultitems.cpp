#include "core/mfg/resultitems.h"

#include <cstdlib>

#include "core/exchange/importtuning.h"
#include "core/model/itemlist.h"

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

void iFreeImpAttrs_impl(zimpattrlist* list) {
  if (list != nullptr) freeimpattrs(list);
}
