// Tuning values: the maximum gap FOLLOW bridges, the screen cursor
// tolerance (the pick aperture), per-device plot scaling and the default
// bridge tables of the document. Given values replace a setting; without
// values it is listed on the console. Lengths are kept in world units and
// listed in the document's unit.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;

constexpr int kDeviceNameSize = 260;

// One entry of the device scaling list (entries are added at the front and
// live until the core ends).
struct zdevicescaling {
  zdevicescaling* next;
  char name[kDeviceNameSize];
  ztransform_tag transform;
};

// Each takes the command's values (already in world units, except the
// scale factors) and their count.
void tunefollowgap(const float* values, int count);
void tunecursortolerance(const float* values, int count);
void tunedevicescaling(const char* device, const float* values, int count);
void tunebridgecounts(zdoc_tag* doc, bool arcs, const float* values, int count);
void tunebridgewidths(zdoc_tag* doc, const float* values, int count);

// The scaling entry of a device (first 260 characters, case-sensitive), or
// null.
const zdevicescaling* finddevicescaling(const char* device);
// The transform a plot on the device draws through: the plot's transform
// followed by the device's scaling (unchanged for a device without one).
ztransform_tag devicescaledtransform(const ztransform_tag& transform, const char* device);
void freedevicescaling();
