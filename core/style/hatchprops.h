// The hatch property record: every setting of one hatch as the front end
// shows it and keeps it among the property defaults ("PDEF.HATCH.<field>").
#pragma once

#include <cstdint>

#include "core/model/propdefaults.h"
#include "core/model/selhatchprops.h"

struct zenviron;
struct zitem;
struct zitemtree;


// Every field to its default; nothing without a record.
void iinithatchpropdefaults_impl(zhatchprops* rec);
// Whether two records describe the same hatch: names without regard to
// case, the values their own switches make relevant (spacings, scales and
// widths within 0.005), the placement options only with options set. 0
// when either record is missing.
int isamehatchpropdefaults_impl(const zhatchprops* a, const zhatchprops* b, int options);
// The record's values in the selection form (a rule named rather than
// numbered reads 0); the flags are left alone.
void hatchselvalues(const zhatchprops* rec, zselhatchprops* sel);
// One more selected hatch (every value its own): a flag of the block is
// cleared where the hatch differs (numbers by more than 0.005). The first
// hatch is taken whole with every flag set.
void mergehatchsel(const zselhatchprops* one, zselhatchprops* all, bool first);
// Radians to degrees in 0..180, rounded to hundredths.
float roundhatchangle(float radians);
// The record read back from the hatch section of the environment: 1, or 0
// without a current document (the record then only initialised). Missing
// parts leave their defaults and no message.
int gethatchprops(const zenviron* env, zhatchprops* rec);
// Builds the hatch of the boundary items (not consumed) into the hatch
// section node the caller made. 0 when something is missing. With an
// environment, special rules of the shown outline and of the hatch lines are
// drawn out through a search of it whose scale is the size.
int makehatchfromprops(const zhatchprops* rec, const zitem* boundary, float scalefactor, float gap,
                       zitemtree* node, const zenviron* env, float size);
