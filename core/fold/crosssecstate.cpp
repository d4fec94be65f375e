/*
 * Returns the cross-section fields of a 3D state to their idle values, freeing the item lists it
 * owns but only clearing the design pointer.
 */
#include "core/fold/crosssection3d.h"

#include "core/fold/foldscene.h"
#include "core/model/itemlist.h"

void freecrosssection(z3dstate* s) {
  if (s == nullptr) return;
  idelitemlist_impl(&s->cseclines);
  idelitemlist_impl(&s->csecpanels);
  for (zitem*& l : s->csecundo) idelitemlist_impl(&l);
  s->csecundo.clear();
  s->csecdesign = nullptr;
  s->csecdragthick = -1.0f;
  for (int i = 0; i < 2; ++i) s->csecdragstart[i] = s->csecdragend[i] = 0.0f;
  s->csecdragtext.clear();
  s->csecthickened.clear();
}
