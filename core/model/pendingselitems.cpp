// The selected-item lists come with their own work: until then references
// and range nodes are plain allocations, and restricting a search to the
// manufacturing layers answers "NOTIMP".
#include "core/lang/message.h"
#include "core/model/selitems.h"

zselitemref* allocselitemref(zselitemref** out) {
  *out = new zselitemref;
  return *out;
}

zitemrangenode* allocrangenode() { return new zitemrangenode{}; }

zselitemref* makeselitemrefrange(const zenviron* env, int from, int to) {
  zselitemref* ref = nullptr;
  allocselitemref(&ref);
  icopyenviron_impl(env, &ref->env);
  ref->ranges = allocrangenode();
  ref->ranges->from = static_cast<uint16_t>(from);
  ref->ranges->to = static_cast<uint16_t>(to);
  ref->ranges->next = nullptr;
  ref->next = nullptr;
  return ref;
}

void appendselitemref(zselitemref* ref, zselitemref** list) {
  ref->next = nullptr;
  while (*list != nullptr) list = &(*list)->next;
  *list = ref;
}

zselitemref** idelselitemlst_impl(zselitemref** list) {
  zselitemref* ref = *list;
  *list = nullptr;
  while (ref != nullptr) {
    zselitemref* next = ref->next;
    for (zitemrangenode* r = ref->ranges; r != nullptr;) {
      zitemrangenode* rn = r->next;
      delete r;
      r = rn;
    }
    delete ref;
    ref = next;
  }
  return list;
}

void collectdiestriplayers(zdoc_tag*, zsearch*) { setmsg("NOTIMP"); }
