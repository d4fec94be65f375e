// The rule classes the rubber placement tells rule items apart by.
#pragma once

struct zdoc_tag;
struct zitem;

// Class 0..24 of a rule item; special rules (41..79) go by their rule type
// record's kind and generic type, everything else by its rule type code.
int rubberruleclass(zdoc_tag* doc, const zitem* item);
