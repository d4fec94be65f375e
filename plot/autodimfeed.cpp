#include "plot/autodimfeed.h"

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/style/plotconvert.h"

void autodimfeeditem(zdoc_tag* doc, zautodimwork* work, const zitem* item) {
  if (work == nullptr || item == nullptr) return;
  autodimitem(doc, &work->accumulator, item);
  if (!work->accumulator.done) return;
  zitem* made = autodimresults(doc, &work->accumulator);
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

void autodimstage(zdoc_tag* doc, zoutstage* stage, const zitem* input) {
  if (stage == nullptr || input == nullptr) return;
  auto* ad = static_cast<zautodim*>(stage->data);
  if (ad == nullptr) return;
  // A dimension position given to the command rides on the stage.
  if (stage->parameter != 0) {
    ad->pointflag = 1;
    ad->point = {stage->width, stage->height};
  }
  autodimitem(doc, ad, input);
  if (!ad->done) return;
  zitem* made = autodimresults(doc, ad);
  ad->done = 0;
  if (made != nullptr) iappitemlist_impl(made, &stage->first);
}
