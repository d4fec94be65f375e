// Plain allocations of the selected-item references until their pooled
// versions come with the selection lists.
#include "core/model/selitemref.h"

void allocselitemref(zselitemref** out) { *out = new zselitemref; }

zrangenode* allocrangenode() { return new zrangenode{}; }

void appendselitemref(zselitemref* ref, zselitemref** list) {
  ref->next = nullptr;
  while (*list != nullptr) list = &(*list)->next;
  *list = ref;
}

void idelselitemlst_impl(zselitemref** list) {
  zselitemref* ref = *list;
  *list = nullptr;
  while (ref != nullptr) {
    zselitemref* next = ref->next;
    for (zrangenode* r = ref->ranges; r != nullptr;) {
      zrangenode* rn = r->next;
      delete r;
      r = rn;
    }
    delete ref;
    ref = next;
  }
}
