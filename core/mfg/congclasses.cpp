/*
 * Frees every repeat class together with its members, after setting the caller's list pointer to
 * null.
 */
#include "core/mfg/congruentsections.h"

void freerepeatlist(zrepeatgroup** classes) {
  zrepeatgroup* c = *classes;
  *classes = nullptr;
  while (c != nullptr) {
    zrepeatgroup* next = c->next;
    zrepeatmember* m = c->members;
    while (m != nullptr) {
      zrepeatmember* mn = m->next;
      delete m;
      m = mn;
    }
    delete c;
    c = next;
  }
}
