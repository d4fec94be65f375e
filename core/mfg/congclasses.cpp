#include "core/mfg/congruentsections.h"

void freecongclasses(zcongclass** classes) {
  zcongclass* c = *classes;
  *classes = nullptr;
  while (c != nullptr) {
    zcongclass* next = c->next;
    zcongmember* m = c->members;
    while (m != nullptr) {
      zcongmember* mn = m->next;
      delete m;
      m = mn;
    }
    delete c;
    c = next;
  }
}
