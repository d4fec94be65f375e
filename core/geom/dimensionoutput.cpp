// The data of an automatic-dimension output stage: the dimensioning record
// that collects the stage's items.
#include "core/geom/autodim.h"
#include "core/geom/outputgeom.h"
#include "core/model/outstages.h"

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
