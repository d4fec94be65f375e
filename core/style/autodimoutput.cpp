// The automatic-dimension output stage: the outline's own items are only
// measured; what the stage hands on are the dimensions of each outline, once
// its outermost section has ended.
#include "core/geom/autodim.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/style/plotconvert.h"

void autodimstage(zdoc_tag* doc, zoutstage* stage, const zitem* input) {
  zautodim* ad = static_cast<zautodim*>(stage->data);
  if (ad == nullptr || input == nullptr) return;
  autodimitem(doc, ad, input);
  if (!msgok() || !ad->done) return;
  zitem* made = autodimresults(doc, ad);
  if (made != nullptr) iappitemlist_impl(made, &stage->first);
  // The next outline of the same search is measured on its own: its
  // dimensions must not take the features of this one again.
  freeautodim(ad);
  const zautodim settings = *ad;
  clearautodim(ad);
  ad->textheight = settings.textheight;
  ad->step = settings.step;
  ad->windowflag = settings.windowflag;
  ad->pointflag = settings.pointflag;
}
