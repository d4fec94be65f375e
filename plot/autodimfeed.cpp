/*
 * Passes items one at a time to the accumulator and, whenever a set is complete, links the items
 * made from it to the end of the work record's chain.
 */
#include "plot/autodimfeed.h"

#include "core/model/item.h"

void autodimfeeditem(zdoc_tag* doc, zautodimwork* work, const zitem* item) {
  if (work == nullptr || item == nullptr) return;
  autodimitem(doc, &work->accumulator, item);
  if (!work->accumulator.done) return;
  zitem* made = autodimresults(doc, &work->accumulator);
  // Cleared before the null test, so a set that gave no items does not leave done raised.
  work->accumulator.done = 0;
  if (made == nullptr) return;
  if (work->results == nullptr) {
    work->results = made;
  } else {
    zitem* last = work->resultpos != nullptr ? work->resultpos : work->results;
    while (last->next != nullptr) last = last->next;
    last->next = made;
  }
  // The end is sought from here next time.
  zitem* end = made;
  while (end->next != nullptr) end = end->next;
  work->resultpos = end;
}

void autodimfree(zautodimwork* work) {
  if (work == nullptr) return;
  freeautodim(&work->accumulator);
}
