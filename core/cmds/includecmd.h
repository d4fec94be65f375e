// Placing design files as include sections.
#pragma once

struct zdoc_tag;

// The embedded document of the file in top's family, restored from the file
// as named (its folder kept) when it is not loaded yet; none with the
// restore's code, the document freed, on failure.
zdoc_tag* loadincludedoc(zdoc_tag* top, const char* filename, int search);
// The base name of the include sections for an array with those index
// digits: the SECtion name, or the file name's last run of points, capitals
// and digits without its last point ("S" before a leading digit), cut to
// leave room for the digits. name: 10 characters, blank-padded; the length.
int includesectionname(const char* filename, int xdigits, int ydigits, char* name);
