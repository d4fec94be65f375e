// A lofted body (a bottle or a jar) from its profile, the outline seen from
// the front and symmetric about x = 0, and its cross sections, the outlines
// seen from above drawn beside the profile at the heights they belong to.
// The sections are fitted to the profile's width, further sections are
// made at every corner of the profile, and the whole is triangulated.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/lofttriangulate.h"
#include "core/geom/geomtypes.h"

// Outcomes of makeloftedbody.
enum : int {
  LOFT_OK = 0,
  LOFT_PROFILEAXIS = 3,  // the profile does not cross the axis exactly twice
  LOFT_SECTIONFIT = 5,   // a section cannot be fitted to the profile
};

// The body's colour when the design names no print colour (0x00BBGGRR).
constexpr uint32_t kLoftDefaultColour = 14929791u;

// Builds the body from the profile's lines and arcs and the cross sections
// (each a closed list of lines and arcs). Marker lines inside a section (or
// nearest it) set the section's centre and height by their extent. Drawn
// with "SIDE" 0 or below, all of them are turned over (x becomes -x)
// before anything else. A negative resolution means 0.5.
// On success the model holds vertices, triangles, its sections lowest first
// and its drawable cell in the colour. On failure the model is left empty;
// for a section that does not fit, its items and a horizontal line across
// the profile at its height are added to the error items.
int makeloftedbody(const std::vector<zgeomline>& profile, const std::vector<std::vector<zgeomline>>& sections,
                   const std::vector<zgeomline>& markers, int16_t side, float resolution, uint32_t colour,
                   zloftmodel* model, std::vector<zgeomline>* erroritems);
