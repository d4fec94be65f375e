// Reading a design file for inclusion in another.
#pragma once

struct zdoc_tag;

// Reads the design file into a new document of the chain; null with the
// message code on failure.
zdoc_tag* readincludedesign(zdoc_tag* chain, const char* filename, int flags);
