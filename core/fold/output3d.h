// 3D output: scene files and the outside model converter.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// 1 when the outside converter's script for the use is present in the
// "Spatial" folder of the DRIVERPATH named under the subkey of the
// application's system settings (mesh flag: the mesh script).
int iisSpatialInstalled_impl(const char* subkey, int mesh);
// The text value under "Software\\Plenor\\PlenorCad\\<subkey>" of the system
// settings into a buffer of 256 bytes: 1, or 0 when missing or too long.
int readappregvalue(const char* subkey, const char* name, char* buffer);
// 1 when the file is in the folder (Windows-style names).
int fileinfolderexists(const char* folder, const char* file);
int ioutputvrml_impl(const char* path, int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11, int v12, int v13, float scale);

// The output mode of the scene file export: 2 while it writes its file, 0
// otherwise; the crease profiles are drawn thinner inside while it writes.
extern int vrmloutputmode;
