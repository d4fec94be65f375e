#include "core/model/propdefaults.h"

#include <cstdio>
#include <cstring>

namespace {
void settext(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }
}  // namespace

void setfactorypropdefaults(zpropdefaults* d) {
  std::memset(d, 0, sizeof *d);
  d->geom.type = 1;
  d->geom.pointkind = 2;

  d->hatch.wid = 3.175f;
  d->hatch.angl = 30.0f;
  d->hatch.angc = 120.0f;
  d->hatch.sca = 1.0f;
  d->hatch.crh = 0;  // cross hatching off, outline on
  d->hatch.outl = 1;

  zdimprops& dim = d->dim;
  settext(dim.fontname, sizeof dim.fontname, "Helvetica");
  settext(dim.fontfile, sizeof dim.fontfile, "HELVET.FT");
  dim.size = 5.08f;
  dim.rot = 0.0f;
  dim.format = 'F';
  dim.ndec = 3;
  dim.width = 0.508f;
  dim.headtype = 1;

  ztextpropdefaults& text = d->text;
  settext(text.fontname, sizeof text.fontname, "Helvetica");
  settext(text.fontfile, sizeof text.fontfile, "HELVET.FT");
  text.rot = 0.0f;
  text.size = 5.08f;
  text.ali = 6;
  text.kern = 0.0f;
  text.scale = 1.0f;

  d->arrow.size = 5.08f;
  d->arrow.thick = 0.508f;
  d->arrow.head = 1;

  d->detail.values[0] = 3;
  d->detail.values[1] = 1;
  d->detail.values[2] = 1;
  d->detail.values[3] = 1;
  settext(d->detail.name, sizeof d->detail.name, "Detail");

  d->graphics.fcmyk[1] = 100;
  d->graphics.scmyk[1] = 100;
  d->graphics.wid = 3.5278f;  // 10 points

  zltlabeldefaults& lt = d->ltlabel;
  lt.size = 5.08f;
  lt.scale = 1.0f;
  lt.dfclr = 1;
  lt.extlen = 6.35f;

  d->matelabel.size = 5.08f;
  d->matelabel.shn = 1;
}

void sethatchresetdefaults(zhatchprops* h) {
  std::memset(h, 0, sizeof *h);
  h->sca = 1.0f;
  h->outl = 1;
  h->cus = 1;
  h->layc = 5;
}
