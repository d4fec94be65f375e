// Merging the rule types of another design into a document.
#pragma once

struct zdoc_tag;

// The rule types of source that doc lacks are added to doc's table.
void appendruletypes(zdoc_tag* doc, zdoc_tag* source);
