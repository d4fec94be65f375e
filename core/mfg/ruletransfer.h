// Special rule types (codes 41 to 79) of items copied into a layout from
// another document: found in the receiving document by name and definition,
// or copied into its rule type table.
#pragma once

struct zdoc_tag;
struct zenviron;
struct zitem;

// True with the code out when the receiving document has a special rule of
// the source rule's name whose definition agrees in every parameter.
bool findsamespecialrule(zdoc_tag* target, zdoc_tag* source, int code, int* found);
// For COPYC, or DUPlicate into a layout, of items from below the top of
// the source environment's document: every line or Bezier with a special
// rule type takes the current document's code for it, the type copied in
// (code: the new type count plus 40) when it has none. Repeated type names
// are then made unique.
void transferspecialrules(const zenviron* env, zitem* items);
