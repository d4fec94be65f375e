// Special rules standing in as their generic types, for geometry that only
// asks whether an edge is a cut, a crease or another plain rule.
#pragma once

struct zdoc_tag;
struct zitem;

// Every item of the chain with a special-rule code (41 to 79) takes its rule
// type record's generic type; 1 (cut) when there is no document or record.
void specialrulestogeneric(zdoc_tag* doc, zitem* chain);
