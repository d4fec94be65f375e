// 3D output: scene files and the outside model converter.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

int iisSpatialInstalled_impl(const char* text, int mesh);
int ioutputvrml_impl(const char* path, int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11, int v12, int v13, float scale);

// The output mode of the scene file export: 2 while it writes its file, 0
// otherwise; the crease profiles are drawn thinner inside while it writes.
extern int vrmloutputmode;
