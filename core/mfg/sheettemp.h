// The temporary outline section "KOVATEMP" of a layout's sheet: a closed
// rectangle the front end shows while a sheet area is being chosen.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;

// Item number of the temporary outline section below ":SHEET".
constexpr int kSheetTempNumber = 29200;

// Removes "SHEET:KOVATEMP" (from the working section) with its items and
// rebuilds the sheet: 1 when it was there, 0 (code cleared) when not.
int ideleteKOVASection_impl(zdoc_tag* doc);
// After a change of the sheet size: the current document's ":SHEET" loses
// its edge and usable outlines and is built again from the LAY.SHT1.
// values; nothing (and no code) without a ":SHEET".
void ichangesheetsize_impl();
// Replaces the temporary outline by the rectangle of the two corners below
// ":SHEET" (emptied first with the flag): 1, or 0 with the code cleared
// when the design has no sheet.
int icreateKOVASection_impl(zdoc_tag* doc, zcoord_tag a, zcoord_tag b, int flag);
