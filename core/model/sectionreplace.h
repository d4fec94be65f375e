// Putting a changed item back into its section and attaching included
// designs.
#pragma once

#include "core/model/sectioncopy.h"  // replaceitem

struct zitem;
struct zenviron;
struct zitemtree;
struct zdoc_tag;

// Attaches a design read for inclusion to the include node of a section
// reference, whose item is updated.
void attachinclude(zdoc_tag* doc, zitemtree* node, const char* filename, zitem* item);
