// Services of the folding solver.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

void iSetFoldAngle_impl(zdoc_tag* doc, int kind, float value);
int iCompareDesignFaces_impl(zcomparerec* compare, zdoc_tag* doc);
