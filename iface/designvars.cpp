#include "iface/designvars.h"

#include <unistd.h>

#include <cstdio>

#include "core/cmds/reshapes.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "iface/frame.h"

namespace {

int readint(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || !varexists(doc, name)) return 0;
  float value = 0.0f;
  getrealvarbyname(doc, name, &value);
  clearmsg();
  return static_cast<int>(value);
}

int exists(zdoc_tag* doc, const char* name) { return doc != nullptr && varexists(doc, name) ? 1 : 0; }

}  // namespace

int iGetDesGrain_impl(zdoc_tag* doc) {
  const int grain = getgrain(doc);
  clearmsg();
  return grain;
}

void iSetDesGrain_impl(zdoc_tag* doc, int grain) {
  if (doc != nullptr) setrealvarbyname(doc, "GRAIN", static_cast<float>(grain));
}

int iIsGrainVarDef_impl(zdoc_tag* doc) { return exists(doc, "GRAIN"); }
const char* iGetGrainVarName_impl() { return "GRAIN"; }
int iGetDesSide_impl(zdoc_tag* doc) { return readint(doc, "SIDE"); }
int iIsSideVarDef_impl(zdoc_tag* doc) { return exists(doc, "SIDE"); }
const char* iGetSideVarName_impl() { return "SIDE"; }
int iGetDieSide_impl(zdoc_tag* doc) { return readint(doc, "DSIDE"); }

int iSetDieSide_impl(zdoc_tag* doc, int side) {
  if (doc == nullptr) return 0;
  return setrealvarbyname(doc, "DSIDE", static_cast<float>(side));
}

int iIsDSideVarDef_impl(zdoc_tag* doc) { return exists(doc, "DSIDE"); }
const char* iGetDSideVarName_impl() { return "DSIDE"; }

int igettempname_impl(char* name) {
  if (name == nullptr) return 0;
  std::snprintf(name, 24, "~DGEOM%d", static_cast<int>(::getpid()));
  return 1;
}

int iGetDesGrain(zdoc_tag* doc) { return frforward([&] { return iGetDesGrain_impl(doc); }); }
void iSetDesGrain(zdoc_tag* doc, int grain) {
  frlocked([&] { iSetDesGrain_impl(doc, grain); });
}
int iIsGrainVarDef(zdoc_tag* doc) { return frforward([&] { return iIsGrainVarDef_impl(doc); }); }
const char* iGetGrainVarName() { return frforward([] { return iGetGrainVarName_impl(); }); }
int iGetDesSide(zdoc_tag* doc) { return frforward([&] { return iGetDesSide_impl(doc); }); }
int iIsSideVarDef(zdoc_tag* doc) { return frforward([&] { return iIsSideVarDef_impl(doc); }); }
const char* iGetSideVarName() { return frforward([] { return iGetSideVarName_impl(); }); }
int iGetDieSide(zdoc_tag* doc) { return frforward([&] { return iGetDieSide_impl(doc); }); }
int iSetDieSide(zdoc_tag* doc, int side) { return frforward([&] { return iSetDieSide_impl(doc, side); }); }
int iIsDSideVarDef(zdoc_tag* doc) { return frforward([&] { return iIsDSideVarDef_impl(doc); }); }
const char* iGetDSideVarName() { return frforward([] { return iGetDSideVarName_impl(); }); }
int igettempname(char* name) { return frforward([&] { return igettempname_impl(name); }); }

int igetrectcoords(const zgeomline* line, float x, float y, zcoord_tag* start, zcoord_tag* end) {
  return frforward([&] {
    if (line == nullptr || start == nullptr || end == nullptr) return 0;
    parallelthrough(line, x, y, start, end);
    return 1;
  });
}
