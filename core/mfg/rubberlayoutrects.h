// Rectangles of a rubber layout record that the automatic rubbering grows
// and clips with: the working rectangle, the second extent and the gripper
// band below the layout.
#pragma once

#include "core/geom/geomtypes.h"

struct zrubbercontext;

// The layout extent grown by 2 when the layout has one-ups, else the sheet
// extent.
void rubberworkrect(const zrubbercontext* layout, zsize_tag* rect);
// The one-up layer widened by the rules (the tool extent); empty when the
// record holds neither.
void rubbersecondextent(const zrubbercontext* layout, zsize_tag* extent);
// 30 beyond the working extent on either side, from 40 below the layout's
// bottom up to it.
void rubbergripperband(const zrubbercontext* layout, zsize_tag* band);
