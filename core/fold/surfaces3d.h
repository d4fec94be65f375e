// Services of the 3D surfaces: faces of an unfolded design.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// Adds one 3D design per closed outline of the flat design (unfolded.cpp):
// code 0 and the first new design, or a result code and null. settings: the
// four floats fixing gap, showing gap, crease extension, tolerance (or
// null). errors24 (may be null: then no error items come back) takes the
// error items of rules 2 and 4, errors3 those of rule 3.
zfolddesign* iaddunfolded_impl(zdoc_tag* doc3d, zview_tag* view3d, zview_tag* view2d, int recordfolds, int strict,
                               zdoc_tag* design, int mode, int nofills, float solidvalue, void* settings, int* code,
                               zitem** errors, zitem** errors24, zitem** errors3, char* partflag, int* imageresult);

struct zcreaseprofile;
// Board-layer, plain and special crease profiles of the 3D surfaces.
bool layercreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out);
bool plaincreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out);
bool specialcreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out);
// The board appearance variables ("BRD.") of a design written into the
// target document.
void saveboardvars(zdoc_tag* doc3d, zdoc_tag* target, zfolddesign* design);
void refreshboardlook(zdoc_tag* doc);
struct zselnode3d;
// The design of the 3D selection: 0 none, 1 one design (or copies of one
// master; the master unless given as vertex data), 2 different designs.
int selecteddesign(zdoc_tag* doc, zfolddesign** design, zselnode3d** entry);
