// Board marks and the cornered rectangle every board outline starts from.
#include <cmath>
#include <cstring>

#include "core/geom/fillets.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/stripvars.h"

using stripvars::name;

void readboardmarkparams(zdoc_tag* doc, const char* prefix, zboardmark* mark) {
  mark->kind = stripvars::whole(doc, name("%sCLN", prefix));
  mark->height = stripvars::length(doc, name("%sHGHT", prefix));
  mark->width = stripvars::length(doc, name("%sWID", prefix));
  mark->length = stripvars::length(doc, name("%sMARK", prefix));
  mark->worksheet[0] = '\0';
  if (mark->kind == 4) stripvars::text(doc, name("%sNWS$", prefix), mark->worksheet, 260);
}

void makecorner(zitem* item, zitem* next, int cornerkind, float cornersize) {
  if (item == nullptr || cornerkind < 2 || cornersize < 0.005f) return;
  zitem* a = item;
  zitem* b = next;
  zitem* after = item;
  if (b == nullptr) {
    // The closing corner: from the last item of the list back to its head.
    b = item;
    zitem* last = item;
    while (last->next != nullptr) last = last->next;
    a = last;
    after = last;
  }
  if (a == b || a->type != ITEM_LINE || b->type != ITEM_LINE) return;
  zgeomline ga = asline(a)->geom;
  zgeomline gb = asline(b)->geom;
  zgeomline fillet{};
  if (filletgeomlines(&ga, &gb, cornersize, &fillet) == 0) {
    clearmsg();
    return;
  }
  zlineitem* piece = newlinexy(0, 0, 1, 0);
  piece->typecode = asline(a)->typecode;
  piece->pointage = asline(a)->pointage;
  asline(a)->geom = ga;
  asline(b)->geom = gb;
  piece->geom = fillet;
  if (cornerkind == 3) {
    piece->geom.radius = -1.0f;
    piece->geom.sweep = 0.0f;
    calcgeomlength(&piece->geom);
  }
  piece->next = after->next;
  after->next = piece;
}

zitem* makecorneredrect(float x1, float y1, float x2, float y2, int cornerkind, float cornersize) {
  zitem* chain = makerectchain(x1, y1, x2, y2);
  zitem* sides[4];
  int n = 0;
  for (zitem* it = chain; it != nullptr && n < 4; it = it->next) sides[n++] = it;
  if (n < 4) return chain;
  makecorner(sides[0], sides[1], cornerkind, cornersize);
  makecorner(sides[1], sides[2], cornerkind, cornersize);
  makecorner(sides[2], sides[3], cornerkind, cornersize);
  makecorner(chain, nullptr, cornerkind, cornersize);
  return chain;
}
