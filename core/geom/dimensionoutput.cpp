// The automatic-dimension output stage: the dimensioning record that
// collects the stage's items, and the dimensions it hands on.
#include "core/geom/autodim.h"
#include "core/geom/outputgeom.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/style/plotconvert.h"

void startdimensionoutput(zdoc_tag* doc, zoutstage* stage) {
  zautodim* ad = new zautodim{};
  initautodimtarget(doc, ad);
  stage->data = ad;
  stage->state = 2;
}

void freedimensionoutput(zoutstage* stage) {
  zautodim* ad = static_cast<zautodim*>(stage->data);
  if (ad == nullptr) return;
  freeautodim(ad);
  delete ad;
  stage->data = nullptr;
}

// The outline's own items are only measured: what the stage hands on are the
// dimensions of each outline, once its outermost section has ended.
void autodimstage(zdoc_tag* doc, zoutstage* stage, const zitem* input) {
  zautodim* ad = static_cast<zautodim*>(stage->data);
  if (ad == nullptr || input == nullptr) return;
  autodimitem(doc, ad, input);
  if (!msgok() || !ad->done) return;
  ad->done = 0;
  zitem* made = autodimresults(doc, ad);
  if (made != nullptr) iappitemlist_impl(made, &stage->first);
}
