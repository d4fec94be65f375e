#include "iface/designvars.h"

#include "core/cmds/geomtools.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/sidevars.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "iface/frame.h"

int iGetDesGrain(zdoc_tag* doc) { return frforward([&] { return iGetDesGrain_impl(doc); }); }
void iSetDesGrain(zdoc_tag* doc, int grain) {
  frlocked([&] { iSetDesGrain_impl(doc, static_cast<float>(grain)); });
}
int iIsGrainVarDef(zdoc_tag* doc) { return frforward([&] { return iIsGrainVarDef_impl(doc); }); }
const char* iGetGrainVarName() { return frforward([] { return iGetGrainVarName_impl(); }); }
int iGetDesSide(zdoc_tag* doc) { return frforward([&] { return iGetDesSide_impl(doc); }); }
int iIsSideVarDef(zdoc_tag* doc) { return frforward([&] { return iIsSideVarDef_impl(doc); }); }
const char* iGetSideVarName() { return frforward([] { return iGetSideVarName_impl(); }); }
int iGetDieSide(zdoc_tag* doc) { return frforward([&] { return iGetDieSide_impl(doc); }); }
int iSetDieSide(zdoc_tag* doc, int side) {
  return frforward([&] { return iSetDieSide_impl(doc, static_cast<float>(side)); });
}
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
