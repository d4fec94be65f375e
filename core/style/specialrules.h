// Special rules (rule types 41 to 79) expanded into plain geometry.
#pragma once

struct zdoc_tag;
struct zitem;

// The item expanded by the document's special rule of its type for the
// purpose code; a new list in *out.
void expandspecialrule(zdoc_tag* doc, const zitem* item, int code, zitem** out);
