// The unit formats and the text defaults the options groups exchange with
// the application: reads take the application's current records, writes
// give them back, pass the formats to the core and set the unit factor of
// the application's own core document.
#include "app/formatsettings.h"

#include "app/kmapp.h"
#include "core/model/doc.h"
#include "defaults/catalogue/formats.h"

namespace {

qbunitsrecord fromapp(const unitsandformats& u) {
  qbunitsrecord r;
  r.factor = u.factor;
  r.mmplaces = u.metric.places;
  r.spare1 = u.metric.spare;
  r.mmformat = static_cast<unsigned char>(u.metric.letter);
  r.inplaces = u.inch.places;
  r.spare2 = u.inch.spare;
  r.informat = static_cast<unsigned char>(u.inch.letter);
  r.twentieths = u.twentieths;
  return r;
}

unitsandformats toapp(const qbunitsrecord& r) {
  unitsandformats u;
  u.factor = r.factor;
  u.metric = {r.mmplaces, r.spare1, static_cast<char>(r.mmformat & 0xff)};
  u.inch = {r.inplaces, r.spare2, static_cast<char>(r.informat & 0xff)};
  u.twentieths = r.twentieths;
  return u;
}

}  // namespace

void RegisterFormatTransfers(bool on) {
  qbformatapp& t = FormatAppTransfers();
  if (!on) {
    t = qbformatapp{};
    return;
  }
  t.readunits = [](qbunitsrecord* r) {
    CCadApp* app = GetCadApp();
    if (app == nullptr) return false;
    unitsandformats u;
    app->TransferUnitsFormat(&u, 1);
    *r = fromapp(u);
    return true;
  };
  t.writeunits = [](const qbunitsrecord& r) {
    CCadApp* app = GetCadApp();
    if (app == nullptr) return;
    unitsandformats u = toapp(r);
    app->TransferUnitsFormat(&u, 0);
    app->PushUnitFormats();
    if (zdoc_tag* doc = app->GetCoreDoc()) doc->unitscale = r.factor;
  };
  t.readtext = [](ztextpropdefaults* r) {
    CCadApp* app = GetCadApp();
    if (app == nullptr) return false;
    app->TransferTextDefaults(r, 1, nullptr);
    return true;
  };
  t.writetext = [](const ztextpropdefaults& r) {
    CCadApp* app = GetCadApp();
    if (app == nullptr) return;
    ztextpropdefaults copy = r;
    app->TransferTextDefaults(&copy, 0, nullptr);
  };
}
