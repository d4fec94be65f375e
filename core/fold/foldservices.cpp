#include "core/fold/foldservices.h"

#include "core/fold/foldscene.h"

void new3dstate(z3dstate** state) {
  if (state == nullptr) return;
  delete *state;
  *state = new z3dstate();
}
