// Merging the rule types of another design into a document.
#pragma once

struct zdoc_tag;

// The rule types of source that doc lacks are added to doc's table (new
// codes from 41 up, "UITFUL" past 99); "UIVUND" when source defines none.
void appendruletypes(zdoc_tag* doc, zdoc_tag* source);
