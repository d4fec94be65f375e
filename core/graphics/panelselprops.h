// The print area block of a selection's properties, read from panel
// sections and merged over the selection.
#pragma once

#include "core/model/selprintprops.h"

struct zpanelattrs;

// One panel's values with the flags of what a panel section carries; the
// colour, the main-panel mark and the offsets are not kept in the panel,
// so their flags stay clear.
void panelselvalues(const zpanelattrs* attrs, zselprintareaprops* out);
// Merges one panel into the block: the first copies, later ones clear the
// flags of values that differ.
void mergepanelsel(const zselprintareaprops* one, zselprintareaprops* all, bool first);
