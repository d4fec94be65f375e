// Services of the conversion of unfolded designs to 3D.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

void iSetDimplePercent_impl(zdoc_tag* doc, int percent);
int iGetDimplePercent_impl(zdoc_tag* doc);
