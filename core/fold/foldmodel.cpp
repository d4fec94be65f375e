/*
 * Hands the freeing of a fold model to the 3D state, and rebuilds an item list by sorting it into
 * loop records and joining copies of their items end to end.
 */
#include "core/fold/foldmodel.h"

#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "korvid/context.h"

void freefoldmodel(zdoc_tag* doc) { free3dstate(doc); }

void rechainitems(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zholesec* loops = nullptr;
  chainstoloops(false, 0, false, *list, &loops);
  // On failure only the loop records are freed; the caller's list has not been touched yet.
  if (!msgok()) {
    CleanUpHoleSecStruct_impl(&loops);
    return;
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    // Copies: the records may share their items with one another.
    zitem* t = nullptr;
    zitem* items = icopyitemlist_impl(r->items, &t);
    if (items == nullptr) continue;
    if (tail == nullptr) head = items;
    else tail->next = items;
    for (tail = items; tail->next != nullptr; tail = tail->next) {
    }
  }
  CleanUpHoleSecStruct_impl(&loops);
  // The originals go only after the copies are joined.
  idelitemlist_impl(list);
  *list = head;
}
