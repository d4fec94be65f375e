// Putting a changed item back into its section (comes with the section
// restructuring services).
#pragma once

struct zitem;
struct zenviron;
struct zitemtree;
struct zdoc_tag;

// The item replaces the item of the same number in the environment's
// section, mapped back by the inverse of the environment's transform; the
// section takes the item.
void replaceitem(zitem* item, const zenviron* env);
// Attaches a design read for inclusion to the include node of a section
// reference, whose item is updated.
void attachinclude(zdoc_tag* doc, zitemtree* node, const char* filename, zitem* item);
